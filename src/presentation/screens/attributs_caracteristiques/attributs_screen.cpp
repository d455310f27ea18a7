#include "presentation/screens/attributs_caracteristiques/attributs_screen.h"

#include "config/constantes_interface.h"
#include "config/enumerations.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/attributs_bloc.h"
#include "presentation/screens/attributs_caracteristiques/colonnes_groupes_valeurs.h"
#include "presentation/widgets/changement_cellule.h"
#include "presentation/widgets/dialogs/dialog_ajout_attribut.h"
#include "presentation/widgets/dialogs/dialog_ajout_groupe_attribut.h"
#include "presentation/widgets/grille/colonne_grille.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/grille/marques_cellules.h"
#include "presentation/widgets/grille/toggle_booleen.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/pictogrammes.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_configuration_methodes.h"

#include <QPainter>

namespace {

PageGroupesValeurs::Parametres parametresAttributs()
{
    return {.nomObjet = QStringLiteral("attributsScreen"),
            .icone = Pictogramme::reglages,
            .cleTitre = QStringLiteral("attributs.gestion_titre"),
            .cleTitreGroupes = QStringLiteral("commun.groupes_attributs"),
            .cleCompteurGroupes = QStringLiteral("attributs.compteur_groupes"),
            .cleAjouterGroupe = QStringLiteral("attributs.ajouter_groupe"),
            .cleSupprimerGroupe = QStringLiteral("attributs.menu_supprimer_groupe"),
            .cleSupprimerGroupes = QStringLiteral("attributs.menu_supprimer_groupes_multiple"),
            .cleTitreValeurs = QStringLiteral("commun.colonnes.attributs"),
            .cleAfficherTout = QStringLiteral("commun.afficher_tous_attributs"),
            .cleCompteurValeurs = QStringLiteral("attributs.compteur_attributs"),
            .cleAjouterValeur = QStringLiteral("commun.ajouter_attribut"),
            .cleSelectionnerPourAjouter = QStringLiteral("attributs.selectionner_groupe_pour_ajouter"),
            .cleSupprimerValeur = QStringLiteral("attributs.menu_supprimer_attribut"),
            .cleSupprimerValeurs = QStringLiteral("attributs.menu_supprimer_attributs_multiple"),
            .cleEtatVideTitre = QStringLiteral("attributs.etat_vide_titre"),
            .cleEtatVideDescription = QStringLiteral("attributs.etat_vide_description"),
            .cleChargement = QStringLiteral("messages_synchronisation.chargement_attributs"),
            .typeCompte = QStringLiteral("attributs"),
            .type = TypeSynchronisation::attributs,
            .cleEtapeValeurs = QStringLiteral("commun.colonnes.attributs"),
            .iconeEtapeValeurs = Pictogramme::listeCaracteristiques,
            .chargerAuPremierPassage = true,
            .boutiqueSuivieCommeVue = false};
}

const QStringList ordreGroupesInitial{QStringLiteral("Filtrer"),         QStringLiteral("id_attribute_group"),
                                      QStringLiteral("name"),            QStringLiteral("public_name"),
                                      QStringLiteral("is_color_group"),  QStringLiteral("group_type"),
                                      QStringLiteral("position"),        QStringLiteral("nombreAttributs"),
                                      QStringLiteral("boutiques")};
const QStringList ordreValeursAttributsInitial{QStringLiteral("id_attribute"), QStringLiteral("id_attribute_group"),
                                      QStringLiteral("name"), QStringLiteral("color"), QStringLiteral("position")};

// The record of the language: the first with its id, else the first of all.
const AttributGroupeLangue* langueGroupeAttribut(const GroupeAttribut& groupe, qint64 idLangue)
{
    for (const AttributGroupeLangue& l : groupe.languesGroupe) {
        if (l.idLangue == idLangue)
            return &l;
    }
    return groupe.languesGroupe.isEmpty() ? nullptr : &groupe.languesGroupe.first();
}

QString nomValeurAttribut(const ValeurAttribut& valeur, qint64 idLangue)
{
    for (const ValeurAttributLangue& l : valeur.languesValeur) {
        if (l.idLangue == idLangue)
            return l.nom;
    }
    return valeur.languesValeur.isEmpty() ? valeur.nom : valeur.languesValeur.first().nom;
}

QString texteTypeGroupe(const QString& type)
{
    if (type == QLatin1String("radio"))
        return traduire(QStringLiteral("commun.group_type.radio"));
    if (type == QLatin1String("color"))
        return traduire(QStringLiteral("commun.group_type.color"));
    return traduire(QStringLiteral("commun.group_type.select"));
}

} // namespace

AttributsScreen::AttributsScreen(std::shared_ptr<AttributsBloc> bloc, QWidget* parent)
    : PageGroupesValeurs(parametresAttributs(), parent),
      _bloc(std::move(bloc)),
      _celluleArmee(std::make_shared<CelluleArmee>())
{
    *_ordreGroupes = ordreGroupesInitial;
    *_ordreValeurs = ordreValeursAttributsInitial;
    // The reset of the reorganisation dialog leaves the filter column out.
    _ordreGroupesDefaut = ordreGroupesInitial.mid(1);
    _ordreValeursDefaut = ordreValeursAttributsInitial;
    for (const QString& champ : ordreGroupesInitial)
        _visibiliteGroupes->insert(champ, true);
    for (const QString& champ : ordreValeursAttributsInitial)
        _visibiliteValeurs->insert(champ, true);
    if (const auto* charge = std::get_if<AttributsChargees>(&_bloc->etat()))
        _groupes = charge->groupes;
    _initialiser();
}

AttributsScreen::~AttributsScreen() = default;

EtatGroupesValeurs AttributsScreen::_etatCourant() const
{
    using Genre = EtatGroupesValeurs::Genre;
    return std::visit(
        [](const auto& e) -> EtatGroupesValeurs {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, AttributsChargement>)
                return {Genre::chargement, {}, {}};
            else if constexpr (std::is_same_v<T, AttributsChargees>)
                return {Genre::chargees, {}, e.idGroupeSelectionne};
            else if constexpr (std::is_same_v<T, AttributsErreur>)
                return {Genre::erreur, e.message, {}};
            else if constexpr (std::is_same_v<T, AttributsAvertissement>)
                return {Genre::avertissement, e.message, {}};
            else if constexpr (std::is_same_v<T, AttributsOperationReussie>)
                return {Genre::reussie, e.message, {}};
            else if constexpr (std::is_same_v<T, SuppressionGroupeAttributProgressive>)
                return {Genre::progressiveGroupe, {}, {}};
            else if constexpr (std::is_same_v<T, SuppressionValeurAttributProgressive>)
                return {Genre::progressiveValeur, {}, {}};
            else
                return {Genre::initial, {}, {}};
        },
        _bloc->etat());
}

void AttributsScreen::_ecouterBloc(std::function<void()> surEtat)
{
    _bloc->ecouter(this, [this, surEtat = std::move(surEtat)](const AttributsState& etat) {
        // The list first: the frame redraws from it.
        if (const auto* e = std::get_if<AttributsChargees>(&etat))
            _groupes = e->groupes;
        else if (const auto* e = std::get_if<AttributsAvertissement>(&etat))
            _groupes = e->groupes;
        else if (const auto* e = std::get_if<SuppressionGroupeAttributProgressive>(&etat))
            _groupes = e->groupes;
        else if (const auto* e = std::get_if<SuppressionValeurAttributProgressive>(&etat))
            _groupes = e->groupes;
        surEtat();
    });
}

void AttributsScreen::_envoyerChargement(bool forcer, RappelProgression progression)
{
    _bloc->add(ChargerAttributs{.forcerSynchronisation = forcer, .onProgression = std::move(progression)});
}

void AttributsScreen::_envoyerSelection(std::optional<qint64> id)
{
    _bloc->add(SelectionnerGroupeAttribut{.idGroupe = id});
}

void AttributsScreen::_listeRechargee()
{
    _couleursBasculees.clear();
    _celluleArmee->definir(std::nullopt);
}

int AttributsScreen::_nombreValeurs() const
{
    const auto selection = _idSelectionne();
    int nombre = 0;
    for (const GroupeAttribut& g : _groupes) {
        if (!selection || g.idGroupeAttribut == *selection)
            nombre += static_cast<int>(g.valeurs.size());
    }
    return nombre;
}

QList<LigneGrille> AttributsScreen::_lignesGroupes(qint64 idLangue) const
{
    QList<LigneGrille> lignes;
    lignes.reserve(_groupes.size());
    for (const GroupeAttribut& g : _groupes) {
        const AttributGroupeLangue* langue = langueGroupeAttribut(g, idLangue);
        QStringList boutiques;
        for (qint64 id : g.shopIds)
            boutiques.append(QString::number(id));
        lignes.append({{QStringLiteral("Filtrer"), g.idGroupeAttribut},
                       {QStringLiteral("id_attribute_group"), g.idGroupeAttribut},
                       {QStringLiteral("name"), langue ? langue->nom : g.nomGroupe},
                       {QStringLiteral("public_name"), langue ? langue->nomPublic : g.nomPublicGroupe},
                       {QStringLiteral("is_color_group"), g.estGroupeCouleur},
                       {QStringLiteral("group_type"), g.typeGroupe},
                       {QStringLiteral("position"), g.positionGroupe},
                       {QStringLiteral("nombreAttributs"), static_cast<qint64>(g.valeurs.size())},
                       {QStringLiteral("boutiques"), boutiques.join(QLatin1Char(','))}});
    }
    return lignes;
}

QList<LigneGrille> AttributsScreen::_lignesValeurs(qint64 idLangue) const
{
    const auto selection = _idSelectionne();
    QList<LigneGrille> lignes;
    for (const GroupeAttribut& g : _groupes) {
        if (selection && g.idGroupeAttribut != *selection)
            continue;
        for (const ValeurAttribut& v : g.valeurs)
            lignes.append({{QStringLiteral("id_attribute"), v.idValeurAttribut},
                           {QStringLiteral("id_attribute_group"), g.idGroupeAttribut},
                           {QStringLiteral("name"), nomValeurAttribut(v, idLangue)},
                           {QStringLiteral("color"), v.couleur.value_or(QString())},
                           {QStringLiteral("position"), v.position}});
    }
    return lignes;
}

QString AttributsScreen::_nomColonne(bool groupes, const QString& champ) const
{
    static const QHash<QString, QString> titresGroupes{
        {QStringLiteral("id_attribute_group"), QStringLiteral("commun.colonnes.id_groupe")},
        {QStringLiteral("name"), QStringLiteral("commun.colonnes.nom")},
        {QStringLiteral("public_name"), QStringLiteral("commun.colonnes.nom_public")},
        {QStringLiteral("is_color_group"), QStringLiteral("commun.colonnes.groupe_couleur")},
        {QStringLiteral("group_type"), QStringLiteral("commun.colonnes.type")},
        {QStringLiteral("position"), QStringLiteral("commun.colonnes.position")},
        {QStringLiteral("nombreAttributs"), QStringLiteral("commun.colonnes.nb_attributs")},
        {QStringLiteral("boutiques"), QStringLiteral("commun.colonnes.boutiques")}};
    static const QHash<QString, QString> titresValeurs{
        {QStringLiteral("id_attribute"), QStringLiteral("commun.colonnes.id_valeur")},
        {QStringLiteral("id_attribute_group"), QStringLiteral("commun.colonnes.id_groupe")},
        {QStringLiteral("name"), QStringLiteral("commun.colonnes.nom")},
        {QStringLiteral("color"), QStringLiteral("commun.colonnes.couleur")},
        {QStringLiteral("position"), QStringLiteral("commun.colonnes.position")}};
    const auto& titres = groupes ? titresGroupes : titresValeurs;
    return titres.contains(champ) ? traduire(titres.value(champ)) : champ;
}

QList<ColonneGrille> AttributsScreen::_colonnesGroupes()
{
    const bool multiBoutique = _configurationSession().estMultiBoutique();
    QPointer<AttributsScreen> moi(this);
    const auto cle = [](const QString& champ) {
        return [champ](const LigneGrille& ligne) {
            return HelperScreen::genererCleCellule(TypeEntite::attributGroupe,
                                                   ligne.value(QStringLiteral("id_attribute_group")).toLongLong(), champ);
        };
    };
    const auto couleurActuelle = [moi, cle](const LigneGrille& ligne) {
        const QString k = cle(QStringLiteral("is_color_group"))(ligne);
        if (moi && moi->_couleursBasculees.contains(k))
            return moi->_couleursBasculees.value(k);
        return ligne.value(QStringLiteral("is_color_group")).toBool();
    };
    QList<ColonneGrille> colonnes;
    for (const QString& champ : std::as_const(*_ordreGroupes)) {
        if (champ == QLatin1String("boutiques") && !multiBoutique)
            continue;
        if (!_visibiliteGroupes->value(champ))
            continue;
        const bool editable = champ == QLatin1String("name") || champ == QLatin1String("public_name")
                              || champ == QLatin1String("group_type") || champ == QLatin1String("position");
        const bool aGauche = champ == QLatin1String("name") || champ == QLatin1String("public_name")
                             || champ == QLatin1String("group_type");
        OptionsColonne options{.type = champ == QLatin1String("position") ? TypeColonne::nombre : TypeColonne::texte,
                               .width = largeurColonneGroupeValeur(champ),
                               .minimumWidth = champ == QLatin1String("Filtrer") ? 50 : 60,
                               .textAlign = aGauche ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter,
                               .readOnly = !editable,
                               .allowEditing = editable,
                               .allowSorting = champ != QLatin1String("Filtrer"),
                               .allowFiltering = champ != QLatin1String("Filtrer")};
        if (champ == QLatin1String("Filtrer")) {
            options.renderer = celluleFiltre(ConstantesInterface::couleurOrangeFonce(), [moi](const LigneGrille& ligne) {
                if (!moi)
                    return;
                const qint64 id = ligne.value(QStringLiteral("id_attribute_group")).toLongLong();
                const auto selection = moi->_idSelectionne();
                moi->_chargerValeursGroupe(selection == id ? std::nullopt : std::optional<qint64>(id));
            });
            options.titleRenderer = titreFiltre();
        } else if (champ == QLatin1String("is_color_group")) {
            options.renderer = ToggleBoolSecurise{.valeur = couleurActuelle,
                                                  .onConfirmer =
                                                      [moi, couleurActuelle, cle](const LigneGrille& ligne) {
                                                          if (!moi)
                                                              return;
                                                          const bool nouvelle = !couleurActuelle(ligne);
                                                          moi->_couleursBasculees.insert(
                                                              cle(QStringLiteral("is_color_group"))(ligne), nouvelle);
                                                          moi->_modifierGroupeAttributParChamp(
                                                              ligne.value(QStringLiteral("id_attribute_group")).toLongLong(),
                                                              QStringLiteral("is_color_group"), nouvelle);
                                                      },
                                                  .onArmer = {},
                                                  .actif = {},
                                                  .cleCellule = cle(QStringLiteral("is_color_group")),
                                                  .celluleArmee = _celluleArmee}
                                   .rendu();
        } else if (champ == QLatin1String("boutiques")) {
            options.selecteurBoutiques = true;
        } else if (champ == QLatin1String("group_type")) {
            options.type = TypeColonne::selection;
            for (const char* type : {"select", "radio", "color"})
                options.choix.append({QString::fromLatin1(type), texteTypeGroupe(QString::fromLatin1(type))});
            // The type shown by its label; the grid's list still edits the stored value.
            options.renderer = RenduCellule{.peindre =
                                                [](QPainter& p, const ContexteCellule& c) {
                                                    p.drawText(c.zone, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                                                               texteTypeGroupe(c.valeur.toString()));
                                                },
                                            .editable = true};
        }
        if (champ != QLatin1String("Filtrer") && champ != QLatin1String("boutiques"))
            options = HelperScreen::wrapperCelluleCombinee(options, _marques(), cle(champ),
                                                           champ != QLatin1String("id_attribute_group")
                                                               && champ != QLatin1String("nombreAttributs"));
        colonnes.append(HelperScreen::construireColonne(
            champ, champ == QLatin1String("Filtrer") ? QString() : _nomColonne(true, champ), options));
    }
    return colonnes;
}

QList<ColonneGrille> AttributsScreen::_colonnesValeurs()
{
    QList<ColonneGrille> colonnes;
    for (const QString& champ : std::as_const(*_ordreValeurs)) {
        if (!_visibiliteValeurs->value(champ))
            continue;
        const bool aGauche = champ == QLatin1String("name");
        colonnes.append(HelperScreen::construireColonne(
            champ, _nomColonne(false, champ),
            OptionsColonne{.width = largeurColonneGroupeValeur(champ),
                           .textAlign = aGauche ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter,
                           .readOnly = true,
                           .allowEditing = false}));
    }
    return colonnes;
}

void AttributsScreen::_grilleGroupesChargee(GrilleDonnees* grille)
{
    connect(grille, &GrilleDonnees::destroyed, _celluleArmee.get(), [armee = _celluleArmee] { armee->definir(std::nullopt); });
    if (!_groupeAjoute)
        return;
    _groupeAjoute = false;
    grille->trier(QStringLiteral("id_attribute_group"), Qt::AscendingOrder);
    HelperScreen::scrollerVersDerniereLigne(grille);
}

void AttributsScreen::_grilleValeursChargee(GrilleDonnees* grille)
{
    if (!_valeurAjoutee)
        return;
    _valeurAjoutee = false;
    grille->trier(QStringLiteral("id_attribute"), Qt::AscendingOrder);
    HelperScreen::scrollerVersDerniereLigne(grille);
}

// --- Adding ---

void AttributsScreen::_ouvrirDialogueAjoutGroupe()
{
    _definirDialogueOuvert(true);
    qint64 maximum = 0;
    for (const GroupeAttribut& g : std::as_const(_groupes))
        maximum = std::max(maximum, g.positionGroupe);
    QPointer<AttributsScreen> moi(this);
    auto* dialogue = new DialogAjoutGroupeAttribut(
        ParametresDialogGroupeAttribut{.onValider =
                                           [moi](QVariantMap resultat) {
                                               if (moi)
                                                   moi->_gererAjoutGroupe(resultat);
                                           },
                                       .langueInitiale = _configurationSession().lireLangueSelectionnee(),
                                       .positionMaximale = maximum},
        this);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialogue, &QDialog::finished, this, [this] { _definirDialogueOuvert(false); });
    dialogue->open();
}

void AttributsScreen::_gererAjoutGroupe(const QVariantMap& resultat)
{
    _groupeAjoute = true;
    std::optional<QList<AttributGroupeLangue>> traductions;
    const auto lues = resultat.value(QStringLiteral("traductions")).value<QList<AttributGroupeLangue>>();
    if (!lues.isEmpty())
        traductions = lues;
    std::optional<QList<qint64>> boutiques;
    if (resultat.contains(QStringLiteral("boutiques_ids")))
        boutiques = resultat.value(QStringLiteral("boutiques_ids")).value<QList<qint64>>();
    _bloc->add(AjouterGroupeAttribut{.nom = resultat.value(QStringLiteral("nom")).toString(),
                                     .nomPublic = resultat.value(QStringLiteral("nomPublic")).toString(),
                                     .estGroupeCouleur = resultat.value(QStringLiteral("estGroupeCouleur")).toBool(),
                                     .typeGroupe = resultat.value(QStringLiteral("typeGroupe")).toString(),
                                     .position = resultat.value(QStringLiteral("position")).toLongLong(),
                                     .traductions = traductions,
                                     .boutiquesIds = boutiques});
}

void AttributsScreen::_ouvrirDialogueAjoutValeur()
{
    if (_groupes.isEmpty()) {
        HelperScreen::afficherSnackBarInfo(this, traduire(QStringLiteral("attributs.aucun_groupe_disponible")));
        return;
    }
    const auto* charge = std::get_if<AttributsChargees>(&_bloc->etat());
    const std::optional<qint64> idGroupe = charge ? charge->idGroupeSelectionne : std::nullopt;
    if (!idGroupe) {
        HelperScreen::afficherSnackBarInfo(this, traduire(QStringLiteral("attributs.selectionner_groupe_pour_ajouter")));
        return;
    }
    _definirDialogueOuvert(true);
    ParametresDialogAttribut parametres{.idGroupe = *idGroupe};
    for (const GroupeAttribut& g : charge->groupes) {
        if (g.idGroupeAttribut != *idGroupe)
            continue;
        parametres.nomGroupe = g.nomGroupe;
        parametres.estGroupeCouleur = g.estGroupeCouleur;
        parametres.typeGroupe = g.typeGroupe;
        for (const ValeurAttribut& v : g.valeurs)
            parametres.positionMaximale = std::max(parametres.positionMaximale, v.position);
        break;
    }
    QPointer<AttributsScreen> moi(this);
    parametres.onValider = [moi](QVariantMap resultat) {
        if (moi)
            moi->_gererAjoutValeur(resultat);
    };
    parametres.langueInitiale = _configurationSession().lireLangueSelectionnee();
    auto* dialogue = new DialogAjoutAttribut(std::move(parametres), this);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialogue, &QDialog::finished, this, [this] { _definirDialogueOuvert(false); });
    dialogue->open();
}

void AttributsScreen::_gererAjoutValeur(const QVariantMap& resultat)
{
    _valeurAjoutee = true;
    const QVariant couleur = resultat.value(QStringLiteral("couleur"));
    std::optional<QList<ValeurAttributLangue>> traductions;
    if (resultat.contains(QStringLiteral("traductions")))
        traductions = resultat.value(QStringLiteral("traductions")).value<QList<ValeurAttributLangue>>();
    _bloc->add(AjouterAttribut{.idGroupeAttribut = resultat.value(QStringLiteral("idGroupeAttribut")).toLongLong(),
                               .nom = resultat.value(QStringLiteral("nom")).toString(),
                               .couleur = couleur.isNull() ? std::nullopt : std::optional<QString>(couleur.toString()),
                               .position = resultat.value(QStringLiteral("position")).toLongLong(),
                               .traductions = traductions});
}

// --- Group edits ---

void AttributsScreen::_modifierGroupeAttributParChamp(qint64 idGroupe, const QString& champ, const QVariant& valeur)
{
    _marques()->ajouterCleOptimiste(HelperScreen::genererCleCellule(TypeEntite::attributGroupe, idGroupe, champ));
    demarrerDetache(_envoyerModificationGroupe(QPointer<AttributsScreen>(this), idGroupe, champ, valeur));
}

QCoro::Task<> AttributsScreen::_envoyerModificationGroupe(QPointer<AttributsScreen> page, qint64 idGroupe, QString champ,
                                                          QVariant valeur)
{
    // Only the names are written per language.
    std::optional<qint64> idLangue;
    if (champ == QLatin1String("name") || champ == QLatin1String("public_name")) {
        const auto langue = page->_configurationSession().lireLangueSelectionnee();
        idLangue = langue ? std::optional<qint64>(langue->idLangue) : std::nullopt;
    }
    if (!page)
        co_return;
    page->_bloc->add(ModifierGroupeAttributParChamp{.idGroupeAttribut = idGroupe, .champ = champ, .valeur = valeur,
                                                    .idLangue = idLangue});
}

void AttributsScreen::_modifierBoutiquesGroupeAttribut(qint64 idGroupe, const QList<qint64>& ids)
{
    const auto it = std::find_if(_groupes.begin(), _groupes.end(),
                                 [idGroupe](const GroupeAttribut& g) { return g.idGroupeAttribut == idGroupe; });
    if (it == _groupes.end())
        return;
    const bool retrait = std::any_of(it->shopIds.begin(), it->shopIds.end(), [&ids](qint64 id) { return !ids.contains(id); });
    const MethodeOperation methode = obtenirInstance<GestionnaireConfigurationMethodes>()->lireMethode(TypeOperation::modifierAttribut);
    const bool parApi = methode == MethodeOperation::api || methode == MethodeOperation::apiSeul;
    // Through the web service a shop cannot be taken away: the holder warns and the old list stays.
    if (!retrait || !parApi)
        *it = it->copyWith({.shopIds = ids});
    QStringList texte;
    for (qint64 id : ids)
        texte.append(QString::number(id));
    _bloc->add(ModifierGroupeAttributParChamp{.idGroupeAttribut = idGroupe,
                                              .champ = QStringLiteral("shopIds"),
                                              .valeur = texte.join(QLatin1Char(','))});
}

void AttributsScreen::_surChangementCellule(bool groupes, const ChangementCellule& changement)
{
    // The values grid is read-only here.
    if (!groupes)
        return;
    const qint64 id = changement.ligne.value(QStringLiteral("id_attribute_group")).toLongLong();
    if (changement.champ == QLatin1String("boutiques")) {
        QList<qint64> ids;
        for (int b : GrilleDonnees::lireIdsBoutiques(changement.nouvelleValeur))
            ids.append(b);
        _modifierBoutiquesGroupeAttribut(id, ids);
        return;
    }
    _modifierGroupeAttributParChamp(id, changement.champ, changement.nouvelleValeur);
}

void AttributsScreen::_surClicDroit(bool groupes, qint64 id, const QPoint& position)
{
    if (groupes)
        _gererClicDroitGroupe(id, position);
}

void AttributsScreen::_gererClicDroitGroupe(qint64, const QPoint& position)
{
    if (!grilleGroupes())
        return;
    QPointer<AttributsScreen> moi(this);
    const auto supprimer = [](bool multiple, int nombre) {
        return EntreeMenu{.icone = Pictogramme::supprimer,
                          .libelle = multiple ? traduire(QStringLiteral("attributs.menu_supprimer_groupes_multiple"),
                                                         {{QStringLiteral("count"), nombre}})
                                              : traduire(QStringLiteral("attributs.menu_supprimer_groupe")),
                          .valeur = QStringLiteral("supprimer")};
    };
    // The group editor comes with the group actions; here the menu offers the deletion.
    demarrerDetache(HelperScreen::afficherMenuContextuel(
        supprimer, {}, this,
        [moi](QString valeur) {
            if (moi && valeur == QLatin1String("supprimer"))
                moi->_supprimerSelection(true);
        },
        position, grilleGroupes()));
}

PageGroupesValeurs::TextesSuppression AttributsScreen::_textesSuppression(bool groupes) const
{
    if (groupes)
        return {QStringLiteral("attributs.aucun_groupe_disponible"), QStringLiteral("commun.entites.groupe_attribut"),
                QStringLiteral("name"), TypeEntite::attributGroupe};
    return {QStringLiteral("attributs.aucun_groupe_disponible"), QStringLiteral("commun.entites.valeur_attribut"),
            QStringLiteral("name"), TypeEntite::attributValeur};
}

void AttributsScreen::_envoyerSuppression(bool groupes, QList<qint64> ids, std::shared_ptr<DrapeauObservable> annulation,
                                          std::function<void(int, int)> progression)
{
    if (groupes)
        _bloc->add(SupprimerGroupesAttributs{.ids = std::move(ids), .annulation = std::move(annulation),
                                             .onProgression = std::move(progression)});
    else
        _bloc->add(SupprimerAttributs{.ids = std::move(ids), .annulation = std::move(annulation),
                                      .onProgression = std::move(progression)});
}
