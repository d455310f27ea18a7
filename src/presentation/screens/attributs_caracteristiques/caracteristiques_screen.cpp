/*
 * Shows features and their values in two linked grids, keeping a local feature list that follows
 * the state of a shared bloc. Each state received refreshes that list before the frame redraws,
 * and the conversion functions then turn it into rows and columns, the value side narrowed to the
 * selected feature if there is one. Edits, additions, deletions and selections travel the other
 * way, as events added to the bloc, and their outcome returns through the same listener. Cell
 * edits also mark their cell under a key that the column builders compute alike. After an
 * addition, a pending reveal request waits until the matching grid reports that it has loaded.
 */
#include "presentation/screens/attributs_caracteristiques/caracteristiques_screen.h"

#include "config/constantes_interface.h"
#include "config/enumerations.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/caracteristiques_bloc.h"
#include "plateforme/localisateur_services.h"
#include "presentation/screens/attributs_caracteristiques/colonnes_groupes_valeurs.h"
#include "presentation/screens/attributs_caracteristiques/enregistrements_langue.h"
#include "presentation/screens/attributs_caracteristiques/etat_groupes_valeurs.h"
#include "presentation/widgets/changement_cellule.h"
#include "presentation/widgets/dialogs/dialog_ajout_caracteristique.h"
#include "presentation/widgets/dialogs/dialog_ajout_valeur_caracteristique.h"
#include "presentation/widgets/grille/cles_export.h"
#include "presentation/widgets/grille/colonne_grille.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/grille/modele_grille.h"
#include "presentation/widgets/grille/toggle_booleen.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/pictogrammes.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/utils/service_export.h"

#include <QPainter>

namespace {

// Hands the shared frame all that is particular to this page, as data: object name, icons,
// translation keys, synchronisation type and two behaviour flags. The initialisers are designated,
// so C++ requires them in the order in which Parametres declares its fields; a new one has to go
// in at its declared place.
PageGroupesValeurs::Parametres parametresCaracteristiques()
{
    return {.nomObjet = QStringLiteral("caracteristiquesScreen"),
            .icone = Pictogramme::listeCaracteristiques,
            .cleTitre = QStringLiteral("caracteristiques.gestion_titre"),
            .cleTitreGroupes = QStringLiteral("commun.caracteristiques"),
            .cleCompteurGroupes = QStringLiteral("caracteristiques.compteur_caracteristiques"),
            .cleAjouterGroupe = QStringLiteral("caracteristiques.ajouter_caracteristique"),
            .cleModifierGroupe = QStringLiteral("caracteristiques.menu_modifier_caracteristique"),
            .cleSupprimerGroupe = QStringLiteral("caracteristiques.menu_supprimer"),
            .cleSupprimerGroupes = QStringLiteral("caracteristiques.menu_supprimer_multiple"),
            .cleTitreValeurs = QStringLiteral("commun.valeurs"),
            .cleAfficherTout = QStringLiteral("commun.afficher_toutes_valeurs"),
            .cleCompteurValeurs = QStringLiteral("caracteristiques.compteur_valeurs"),
            .cleAjouterValeur = QStringLiteral("caracteristiques.ajouter_valeur"),
            .cleSelectionnerPourAjouter = QStringLiteral("caracteristiques.selectionner_pour_ajouter_valeur"),
            .cleModifierValeur = QStringLiteral("commun.menu_modifier_valeur"),
            .cleSupprimerValeur = QStringLiteral("caracteristiques.menu_supprimer_valeur"),
            .cleSupprimerValeurs = QStringLiteral("caracteristiques.menu_supprimer_valeurs_multiple"),
            .cleEtatVideTitre = QStringLiteral("caracteristiques.etat_vide_titre"),
            .cleEtatVideDescription = QStringLiteral("caracteristiques.etat_vide_description"),
            .cleChargement = QStringLiteral("messages_synchronisation.chargement_caracteristiques"),
            .cleChargementValeurs = QStringLiteral("caracteristiques.chargement_valeurs"),
            .clePuceSelection = QStringLiteral("caracteristiques.titre_caracteristique"),
            .typeCompte = QStringLiteral("caracteristiques"),
            .type = TypeSynchronisation::caracteristiques,
            .cleEtapeValeurs = QStringLiteral("commun.valeurs"),
            .iconeEtapeValeurs = Pictogramme::listeCaracteristiques,
            .chargerAuPremierPassage = false,
            .boutiqueSuivieCommeVue = true};
}

// Serves three purposes in the constructor: the starting column order, the default order and the
// set of fields made visible. A field added here also needs a cell in
// convertirCaracteristiquesEnRows and a title in _nomColonne, or its column has no data and shows
// its raw field name.
const QStringList ordreCaracteristiquesInitial{QStringLiteral("Filtrer"), QStringLiteral("id_feature"),
                                               QStringLiteral("position"), QStringLiteral("id_lang"),
                                               QStringLiteral("name"),    QStringLiteral("boutiques")};
// The same role for the values grid, whose rows come from convertirValeursEnRows. The owning
// feature's id is among the fields because without a selection the grid mixes the values of
// several features.
const QStringList ordreValeursCaracteristiquesInitial{QStringLiteral("id_feature_value"), QStringLiteral("id_feature"),
                                      QStringLiteral("custom"), QStringLiteral("id_lang"), QStringLiteral("value")};

// Name to display for a feature: the language record picked by enregistrementAffiche, else the
// name carried by the feature itself. The fallback depends on a missing record, not on an empty
// text, so a record with an empty name displays as empty.
QString nomCaracteristiqueLangue(const GroupeCaracteristique& c, qint64 idLangue)
{
    const CaracteristiqueLangue* langue = enregistrementAffiche(c.languesCaracteristique, idLangue);
    return langue ? langue->nom : c.nomCaracteristique;
}

// Same rule as for feature names: the value's own text is used only when no language record is
// found for display.
QString texteValeurCaracteristique(const ValeurCaracteristique& v, qint64 idLangue)
{
    const ValeurCaracteristiqueLangue* langue = enregistrementAffiche(v.languesValeur, idLangue);
    return langue ? langue->valeur : v.valeur;
}

} // namespace

// The column settings and the list have to be in place before _initialiser runs, which is why it
// comes last.
CaracteristiquesScreen::CaracteristiquesScreen(std::shared_ptr<CaracteristiquesBloc> bloc, QWidget* parent)
    : PageGroupesValeurs(parametresCaracteristiques(), parent),
      _bloc(std::move(bloc))
{
    *_ordreGroupes = ordreCaracteristiquesInitial;
    *_ordreValeurs = ordreValeursCaracteristiquesInitial;
    // The order behind the pointer is the one the column builders read; this one is a separate
    // copy, so changing the current order leaves the default intact.
    _ordreGroupesDefaut = ordreCaracteristiquesInitial;
    _ordreValeursDefaut = ordreValeursCaracteristiquesInitial;
    // Each field is entered explicitly: the column builders look visibility up with value(), which
    // gives false for an absent field and would drop its column.
    for (const QString& champ : ordreCaracteristiquesInitial)
        _visibiliteGroupes->insert(champ, true);
    for (const QString& champ : ordreValeursCaracteristiquesInitial)
        _visibiliteValeurs->insert(champ, true);
    // The bloc is shared and may have loaded before this page exists, in which case its list is
    // taken at once. In any other state get_if gives null and the list starts empty.
    if (const auto* charge = std::get_if<CaracteristiquesChargees>(&_bloc->etat()))
        _caracteristiques = charge->caracteristiques;
    // Done here and not in the base constructor because virtual calls reach this class's overrides
    // only once the base part is built.
    _initialiser();
}

CaracteristiquesScreen::~CaracteristiquesScreen() = default;

// Translates the bloc's state into the form the frame understands, through the template shared by
// pages of this kind. The lambda supplies the one thing the template cannot name itself: the field
// holding the selected id.
EtatGroupesValeurs CaracteristiquesScreen::_etatCourant() const
{
    return lireEtatGroupesValeurs<DescriptionBlocCaracteristiques>(_bloc->etat(), [](const auto& e) { return e.idCaracteristiqueSelectionnee; });
}

void CaracteristiquesScreen::_ecouterBloc(std::function<void()> surEtat)
{
    // The callback is moved into the listener because it is called for each later state, long
    // after this method has returned.
    _bloc->ecouter(this, [this, surEtat = std::move(surEtat)](const CaracteristiquesState& etat) {
        // The list first: the frame redraws from it.
        prendreListeGroupesValeurs<DescriptionBlocCaracteristiques>(etat, _caracteristiques, [](const auto& e) { return e.caracteristiques; });
        surEtat();
    });
}

// Only posts the request. The loaded list arrives later through the listener set up in
// _ecouterBloc, so nothing can be read from _caracteristiques right after this call on the
// assumption that it is new.
void CaracteristiquesScreen::_envoyerChargement(bool forcer, RappelProgression progression)
{
    _bloc->add(ChargerCaracteristiques{.forcerSynchronisation = forcer, .onProgression = std::move(progression)});
}

// An empty id is a meaningful request: it clears the selection, after which the values of all
// features are listed.
void CaracteristiquesScreen::_envoyerSelection(std::optional<qint64> id)
{
    _bloc->add(SelectionnerCaracteristique{.idCaracteristique = id});
}

// The one place where the selection narrows the list. The value count and the value rows both go
// through it, so they agree. Without a selection it gives the whole list; with a selected id that
// is no longer in the list it gives an empty one, hence no values.
QList<GroupeCaracteristique> CaracteristiquesScreen::_caracteristiquesFiltrees() const
{
    const auto selection = _idSelectionne();
    if (!selection)
        return _caracteristiques;
    QList<GroupeCaracteristique> filtrees;
    for (const GroupeCaracteristique& c : _caracteristiques) {
        if (c.idCaracteristique == *selection)
            filtrees.append(c);
    }
    return filtrees;
}

// Sums the values of the filtered features. With two features holding 3 and 5 values the result is
// 8 without a selection and 5 when the second one is selected.
int CaracteristiquesScreen::_nombreValeurs() const
{
    int nombre = 0;
    for (const GroupeCaracteristique& c : _caracteristiquesFiltrees())
        nombre += static_cast<int>(c.valeurs.size());
    return nombre;
}

// Uses the full list on purpose: a selection narrows the values grid only, and the other features
// must stay visible so that one of them can be chosen.
QList<LigneGrille> CaracteristiquesScreen::_lignesGroupes(qint64 idLangue) const
{
    return convertirCaracteristiquesEnRows(_caracteristiques, idLangue);
}

// Builds one row per feature, in list order. Cells are written by index, so the numbers given to
// definirA must follow the order of the field names in champs; inserting a name in the middle
// shifts all the indexes after it.
QList<LigneGrille> CaracteristiquesScreen::convertirCaracteristiquesEnRows(
    const QList<GroupeCaracteristique>& caracteristiques, qint64 idLangue)
{
    // The rows of one build share their field names, in this order.
    const auto champs = ChampsLigne::creer({QStringLiteral("Filtrer"), QStringLiteral("id_feature"),
                                            QStringLiteral("position"), QStringLiteral("id_lang"),
                                            QStringLiteral("name"), QStringLiteral("boutiques")});
    QList<LigneGrille> lignes;
    lignes.reserve(caracteristiques.size());
    for (const GroupeCaracteristique& c : caracteristiques) {
        QStringList boutiques;
        for (qint64 id : c.shopIds)
            boutiques.append(QString::number(id));
        LigneGrille ligne(champs);
        // The id is stored twice: under "Filtrer" for the filter cell and under "id_feature" for
        // the id column, which is also where the callbacks and cell keys read it.
        ligne.definirA(0, c.idCaracteristique);
        ligne.definirA(1, c.idCaracteristique);
        ligne.definirA(2, c.position);
        // This is the language asked for, even when the name beside it had to come from a
        // fallback.
        ligne.definirA(3, idLangue);
        ligne.definirA(4, nomCaracteristiqueLangue(c, idLangue));
        // Shops travel as one text in the cell: ids 1 and 3 give "1,3", and a feature without
        // shops gives an empty text.
        ligne.definirA(5, boutiques.join(QLatin1Char(',')));
        lignes.append(std::move(ligne));
    }
    return lignes;
}

// Flattens the features into one row per value, feature after feature. It applies no selection
// itself: the caller passes an already filtered list when only one feature is wanted. As with the
// feature rows, the indexes follow the order of champs.
QList<LigneGrille> CaracteristiquesScreen::convertirValeursEnRows(const QList<GroupeCaracteristique>& caracteristiques,
                                                                  qint64 idLangue)
{
    const auto champs = ChampsLigne::creer({QStringLiteral("id_feature_value"), QStringLiteral("id_feature"),
                                            QStringLiteral("custom"), QStringLiteral("id_lang"),
                                            QStringLiteral("value")});
    // A first pass counts the values so that the row list is allocated once.
    qsizetype nombre = 0;
    for (const GroupeCaracteristique& c : caracteristiques)
        nombre += c.valeurs.size();
    QList<LigneGrille> lignes;
    lignes.reserve(nombre);
    for (const GroupeCaracteristique& c : caracteristiques) {
        for (const ValeurCaracteristique& v : c.valeurs) {
            LigneGrille ligne(champs);
            ligne.definirA(0, v.idValeurCaracteristique);
            // The owner's id comes from the feature being walked, not from the value.
            ligne.definirA(1, c.idCaracteristique);
            // Stays a boolean in the cell, since the toggle painter reads it back with toBool().
            ligne.definirA(2, v.estPersonnalisee);
            ligne.definirA(3, idLangue);
            ligne.definirA(4, texteValeurCaracteristique(v, idLangue));
            lignes.append(std::move(ligne));
        }
    }
    return lignes;
}

QList<LigneGrille> CaracteristiquesScreen::_lignesValeurs(qint64 idLangue) const
{
    return convertirValeursEnRows(_caracteristiquesFiltrees(), idLangue);
}

// The tables hold translation keys, built once, while the translation is made at each call and so
// follows a change of language. A field without an entry is returned as it is; that happens for
// "Filtrer", whose title colonneCaracteristique then discards.
QString CaracteristiquesScreen::_nomColonne(bool groupes, const QString& champ) const
{
    static const QHash<QString, QString> titresGroupes{{QStringLiteral("id_feature"), QStringLiteral("commun.colonnes.id_feature")},
                                                       {QStringLiteral("position"), QStringLiteral("commun.colonnes.position")},
                                                       {QStringLiteral("id_lang"), QStringLiteral("commun.colonnes.id_lang")},
                                                       {QStringLiteral("name"), QStringLiteral("commun.colonnes.nom")},
                                                       {QStringLiteral("boutiques"), QStringLiteral("commun.colonnes.boutiques")}};
    static const QHash<QString, QString> titresValeurs{
        {QStringLiteral("id_feature_value"), QStringLiteral("commun.colonnes.id_valeur")},
        {QStringLiteral("id_feature"), QStringLiteral("commun.colonnes.id_feature")},
        {QStringLiteral("custom"), QStringLiteral("commun.colonnes.custom")},
        {QStringLiteral("id_lang"), QStringLiteral("commun.colonnes.id_lang")},
        {QStringLiteral("value"), QStringLiteral("commun.colonnes.valeur")}};
    const auto& titres = groupes ? titresGroupes : titresValeurs;
    return titres.contains(champ) ? traduire(titres.value(champ)) : champ;
}

// Rebuilds the columns from the current order, keeping the visible ones. The shops column has an
// extra condition, the multi-shop setting, which is read anew at each build.
QList<ColonneGrille> CaracteristiquesScreen::_colonnesGroupes()
{
    const bool multiBoutique = _configurationSession().estMultiBoutique();
    // The callback lives on inside the column's renderer, so it holds a guarded pointer and does
    // nothing once the page is destroyed.
    QPointer<CaracteristiquesScreen> moi(this);
    const auto surFiltre = [moi](const LigneGrille& ligne) {
        if (!moi)
            return;
        const qint64 id = ligne.value(QStringLiteral("id_feature")).toLongLong();
        // A tap on the selected feature's filter cell removes the selection; a tap on any other
        // selects it. With 7 selected, tapping 7 sends an empty id and tapping 9 sends 9. With
        // nothing selected the comparison is false, so the tap always selects.
        moi->_chargerValeursGroupe(moi->_idSelectionne() == id ? std::nullopt : std::optional<qint64>(id));
    };
    QList<ColonneGrille> colonnes;
    for (const QString& champ : std::as_const(*_ordreGroupes)) {
        // Skipped whatever its visibility says; the visibility entry itself is not changed, so the
        // column is back as soon as the setting allows it.
        if (champ == QLatin1String("boutiques") && !multiBoutique)
            continue;
        if (_visibiliteGroupes->value(champ))
            colonnes.append(colonneCaracteristique(champ, _nomColonne(true, champ), _marques(), surFiltre));
    }
    return colonnes;
}

// Builds one of three kinds of column: the filter column with its tap callback, the shops column
// with its selector, and the ordinary ones wrapped with the cell marks. Being static, it depends
// on its arguments alone and needs no page.
ColonneGrille CaracteristiquesScreen::colonneCaracteristique(const QString& champ, const QString& titre,
                                                             MarquesCellules* marques,
                                                             std::function<void(const LigneGrille&)> surFiltre)
{
    const bool filtre = champ == QLatin1String("Filtrer");
    // The shops cell opens its check menu only on an editable column.
    const bool editable = champ == QLatin1String("name") || champ == QLatin1String("position")
                          || champ == QLatin1String("boutiques");
    // Name, shops and filter cells are text; the ids and the position are numbers, so they are
    // typed apart from the rest. readOnly and allowEditing both derive from the same flag and must
    // stay opposites. Sorting is refused for shops, whose cell is a joined list of ids, but
    // filtering is still allowed there.
    OptionsColonne options{.type = champ == QLatin1String("name") || champ == QLatin1String("boutiques") || filtre
                                       ? TypeColonne::texte
                                       : TypeColonne::nombre,
                           .width = largeurColonneGroupeValeur(champ),
                           .minimumWidth = filtre ? 50 : (champ == QLatin1String("name") ? 150 : 60),
                           .textAlign = champ == QLatin1String("name") ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter,
                           .readOnly = !editable,
                           .allowEditing = editable,
                           .allowSorting = !filtre && champ != QLatin1String("boutiques"),
                           .allowFiltering = !filtre};
    if (filtre) {
        options.renderer = celluleFiltre(ConstantesInterface::couleurVioletFonce(), std::move(surFiltre));
        options.titleRenderer = titreFiltre();
    } else if (champ == QLatin1String("boutiques")) {
        // This column does not go through the marks wrapper below, unlike the ordinary ones.
        options.selecteurBoutiques = true;
    } else {
        // The key is made of entity type, feature id and field. It has to be built exactly as in
        // _modifierCaracteristiqueParChamp, otherwise the mark set there would match no cell here.
        options = HelperScreen::wrapperCelluleCombinee(options, marques, [champ](const LigneGrille& ligne) {
            return HelperScreen::genererCleCellule(TypeEntite::caracteristiqueGroupe,
                                                   ligne.value(QStringLiteral("id_feature")).toLongLong(), champ);
        });
    }
    // The filter column gets an empty title because its header is drawn by titleRenderer.
    return HelperScreen::construireColonne(champ, filtre ? QString() : titre, options);
}

// Same reading of order and visibility as for the features, with no dependence on the multi-shop
// setting.
QList<ColonneGrille> CaracteristiquesScreen::_colonnesValeurs()
{
    QList<ColonneGrille> colonnes;
    for (const QString& champ : std::as_const(*_ordreValeurs)) {
        if (_visibiliteValeurs->value(champ))
            colonnes.append(colonneValeurCaracteristique(champ, _nomColonne(false, champ), _marques()));
    }
    return colonnes;
}

// Only the text of a value can be edited in its cell. The custom flag is drawn as a toggle but its
// column is read-only; it changes through the value's editor, handled in
// _gererEditionValeurCaracteristique.
ColonneGrille CaracteristiquesScreen::colonneValeurCaracteristique(const QString& champ, const QString& titre,
                                                                   MarquesCellules* marques)
{
    OptionsColonne options{.type = champ == QLatin1String("value")    ? TypeColonne::texte
                                   : champ == QLatin1String("custom") ? TypeColonne::booleen
                                                                      : TypeColonne::nombre,
                           .width = largeurColonneGroupeValeur(champ),
                           .minimumWidth = champ == QLatin1String("value") ? 150 : 80,
                           .textAlign = champ == QLatin1String("value") ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter,
                           .readOnly = champ != QLatin1String("value"),
                           .allowEditing = champ == QLatin1String("value")};
    if (champ == QLatin1String("custom"))
        options.renderer = RenduCellule{.peindre = [](QPainter& p, const ContexteCellule& c) {
            // A 36 by 20 toggle centred in the cell, hence the offsets of 18 and 10, half of each
            // side. For a cell centred on (100, 15) it covers x from 82 to 118 and y from 5 to 25.
            const QRectF zone(c.zone.center().x() - 18, c.zone.center().y() - 10, 36, 20);
            peindreToggleBooleen(p, zone, c.valeur.toBool() ? 1 : 0);
        }};
    // Comes after the toggle renderer is set, because the wrapper works from the options as it
    // receives them. The key must match the one made in _modifierValeurCaracteristiqueParChamp.
    options = HelperScreen::wrapperCelluleCombinee(options, marques, [champ](const LigneGrille& ligne) {
        return HelperScreen::genererCleCellule(TypeEntite::caracteristiqueValeur,
                                               ligne.value(QStringLiteral("id_feature_value")).toLongLong(), champ);
    });
    return HelperScreen::construireColonne(champ, titre, options);
}

// Serves a pending reveal request once the grid has its rows. Without a request it returns before
// sorting, so an ordinary reload does not disturb the user's sort order or current cell.
void CaracteristiquesScreen::_grilleGroupesChargee(GrilleDonnees* grille)
{
    if (!_caracteristiqueAReveler)
        return;
    // The request is cleared as it is read, so that a later load does not repeat it.
    const qint64 id = *std::exchange(_caracteristiqueAReveler, std::nullopt);
    grille->trier(QStringLiteral("id_feature"), Qt::AscendingOrder);
    // A new feature (-1) has no row to bring into view.
    for (int ligne = 0; ligne < grille->nombreLignes(); ++ligne) {
        // After the sort, displayed rows and model rows no longer line up: ligneModele converts
        // the displayed index before the id is read, while definirCelluleCourante takes the
        // displayed index itself.
        if (grille->modele()->ligne(grille->ligneModele(ligne)).value(QStringLiteral("id_feature")).toLongLong() == id) {
            grille->definirCelluleCourante(ligne, 0);
            break;
        }
    }
}

void CaracteristiquesScreen::_grilleValeursChargee(GrilleDonnees* grille)
{
    // Reads and resets the request in one step: the sort and scroll happen for the first load
    // after an addition and not for the following ones.
    if (!std::exchange(_revelerDerniereValeur, false))
        return;
    // The new value has the highest id: last once sorted by id.
    grille->trier(QStringLiteral("id_feature_value"), Qt::AscendingOrder);
    HelperScreen::scrollerVersDerniereLigne(grille);
}

// --- Adding ---

void CaracteristiquesScreen::_ouvrirDialogueAjoutGroupe()
{
    // Highest position among the listed features, given to the dialog. Positions 2, 7 and 4 give
    // 7; an empty list gives 0.
    qint64 maximum = 0;
    for (const GroupeCaracteristique& c : std::as_const(_caracteristiques))
        maximum = std::max(maximum, c.position);
    QPointer<CaracteristiquesScreen> moi(this);
    _ouvrirDialogue(new DialogAjoutCaracteristique(
        ParametresDialogCaracteristique{.onValider =
                                            [moi](QVariantMap resultat) {
                                                // The dialog calls back later, so the page may have
                                                // been destroyed in between; the result is then
                                                // dropped.
                                                if (moi)
                                                    moi->_gererAjoutCaracteristique(resultat);
                                            },
                                        .langueInitiale = _configurationSession().lireLangueSelectionnee(),
                                        .positionMaximale = maximum},
        this));
}

// Turns the dialog's result into an add event. Optional parts stay empty when the dialog gave
// nothing, which lets the bloc tell "not given" from a given list.
void CaracteristiquesScreen::_gererAjoutCaracteristique(const QVariantMap& resultat)
{
    // Set before the event is added, so that the request is already waiting if the bloc's answer
    // reloads the grid at once.
    _caracteristiqueAReveler = -1;
    std::optional<QList<CaracteristiqueLangue>> traductions;
    const auto lues = resultat.value(QStringLiteral("traductions")).value<QList<CaracteristiqueLangue>>();
    // An empty list of translations counts as none given. For the shops below, the presence of the
    // key decides instead, so an empty shop list is passed on as an empty list.
    if (!lues.isEmpty())
        traductions = lues;
    std::optional<QList<qint64>> boutiques;
    if (resultat.contains(QStringLiteral("boutiques_ids")))
        boutiques = resultat.value(QStringLiteral("boutiques_ids")).value<QList<qint64>>();
    _bloc->add(AjouterCaracteristique{.nom = resultat.value(QStringLiteral("nom")).toString(),
                                      .position = resultat.value(QStringLiteral("position")).toLongLong(),
                                      .traductions = traductions,
                                      .boutiquesIds = boutiques});
}

// A value must belong to a feature, so without a selection the user gets a message and no dialog
// opens.
void CaracteristiquesScreen::_ouvrirDialogueAjoutValeur()
{
    const auto selection = _idSelectionne();
    if (!selection) {
        HelperScreen::afficherSnackBarInfo(this, traduire(QStringLiteral("caracteristiques.selectionner_pour_ajouter_valeur")));
        return;
    }
    // Used only as the name shown to the dialog, in the display language. It stays empty if the
    // selected id is not in the list; the id itself is what links the new value to its feature.
    QString nom;
    for (const GroupeCaracteristique& c : std::as_const(_caracteristiques)) {
        if (c.idCaracteristique == *selection)
            nom = nomCaracteristiqueLangue(c, _idLangue());
    }
    QPointer<CaracteristiquesScreen> moi(this);
    _ouvrirDialogue(new DialogAjoutValeurCaracteristique(
        ParametresDialogValeurCaracteristique{.nomCaracteristique = nom,
                                              .idCaracteristique = *selection,
                                              .onValider =
                                                  [moi](QVariantMap resultat) {
                                                      if (moi)
                                                          moi->_gererAjoutValeur(resultat);
                                                  },
                                              .langueInitiale = _configurationSession().lireLangueSelectionnee()},
        this));
}

void CaracteristiquesScreen::_gererAjoutValeur(const QVariantMap& resultat)
{
    // Has to precede the event, for the same reason as with a new feature: _grilleValeursChargee
    // consumes it at the next load.
    _revelerDerniereValeur = true;
    std::optional<QList<ValeurCaracteristiqueLangue>> traductions;
    // Here the presence of the key decides, so an empty list of translations is forwarded as such,
    // unlike for a new feature.
    if (resultat.contains(QStringLiteral("traductions")))
        traductions = resultat.value(QStringLiteral("traductions")).value<QList<ValeurCaracteristiqueLangue>>();
    // The owner is read from the dialog's result and not from the page's selection at this moment.
    _bloc->add(AjouterValeurCaracteristique{.idCaracteristique = resultat.value(QStringLiteral("idCaracteristique")).toLongLong(),
                                            .valeur = resultat.value(QStringLiteral("valeur")).toString(),
                                            .custom = resultat.value(QStringLiteral("custom")).toBool(),
                                            .traductions = traductions});
}

// --- Deletion and menus ---

PageGroupesValeurs::TextesSuppression CaracteristiquesScreen::_textesSuppression(bool groupes) const
{
    // Both results are filled by position, so the order of the four items must follow the
    // declaration of TextesSuppression. The third names the field holding the text of the row,
    // "name" or "value" depending on the grid.
    if (groupes)
        return {QStringLiteral("caracteristiques.aucune_caracteristique_disponible"),
                QStringLiteral("commun.entites.caracteristique"), QStringLiteral("name"), TypeEntite::caracteristiqueGroupe};
    return {QStringLiteral("caracteristiques.aucune_caracteristique_disponible"),
            QStringLiteral("commun.entites.valeur_caracteristique"), QStringLiteral("value"),
            TypeEntite::caracteristiqueValeur};
}

// Sends the whole batch as a single event. The cancellation flag is shared with the caller, which
// can raise it while the batch runs, and the progress callback goes along with it. Both branches
// move the arguments, but only one of them runs.
void CaracteristiquesScreen::_envoyerSuppression(bool groupes, QList<qint64> ids,
                                                 std::shared_ptr<DrapeauObservable> annulation,
                                                 std::function<void(int, int)> progression)
{
    if (groupes)
        _bloc->add(SupprimerCaracteristiques{.ids = std::move(ids), .annulation = std::move(annulation),
                                             .onProgression = std::move(progression)});
    else
        _bloc->add(SupprimerValeursCaracteristiques{.ids = std::move(ids), .annulation = std::move(annulation),
                                                    .onProgression = std::move(progression)});
}

// --- Edits ---

void CaracteristiquesScreen::_surChangementCellule(bool groupes, const ChangementCellule& changement)
{
    // The row's identity sits under a different field in each grid. A row without that field is
    // ignored: toLongLong() on a missing value gives 0, and the edit would be sent for id 0.
    const QString champId = groupes ? QStringLiteral("id_feature") : QStringLiteral("id_feature_value");
    if (!changement.ligne.contains(champId))
        return;
    const qint64 id = changement.ligne.value(champId).toLongLong();
    if (!groupes) {
        _modifierValeurCaracteristiqueParChamp(id, changement.champ, changement.nouvelleValeur);
        return;
    }
    // Shops leave the common path because the cell's value must first be parsed into ids, and the
    // event uses the field name "shopIds" instead of the column's.
    if (changement.champ == QLatin1String("boutiques")) {
        QList<qint64> ids;
        for (int b : GrilleDonnees::lireIdsBoutiques(changement.nouvelleValeur))
            ids.append(b);
        _modifierBoutiquesCaracteristique(id, ids);
        return;
    }
    _modifierCaracteristiqueParChamp(id, changement.champ, changement.nouvelleValeur);
}

// Common path for a single-field edit, used by the cells and by the editor. The cell is marked
// first and the event added after, so the mark is there before any resulting state arrives.
void CaracteristiquesScreen::_modifierCaracteristiqueParChamp(qint64 id, const QString& champ, const QVariant& valeur)
{
    _marques()->ajouterCleOptimiste(HelperScreen::genererCleCellule(TypeEntite::caracteristiqueGroupe, id, champ));
    // A language goes along only with the name. The position does not depend on a language, so its
    // event carries none.
    _bloc->add(ModifierCaracteristiqueParChamp{
        .idCaracteristique = id, .champ = champ, .valeur = valeur,
        .idLangue = champ == QLatin1String("name") ? _idLangueSelectionnee() : std::nullopt});
}

// Counterpart for values, with the same order of mark then event. Only the text carries a
// language; the custom flag is sent without one.
void CaracteristiquesScreen::_modifierValeurCaracteristiqueParChamp(qint64 id, const QString& champ, const QVariant& valeur)
{
    _marques()->ajouterCleOptimiste(HelperScreen::genererCleCellule(TypeEntite::caracteristiqueValeur, id, champ));
    _bloc->add(ModifierValeurCaracteristiqueParChamp{
        .idValeurCaracteristique = id, .champ = champ, .valeur = valeur,
        .idLangue = champ == QLatin1String("value") ? _idLangueSelectionnee() : std::nullopt});
}

// Applies the new shop list to the page's own copy when the change can go through, then sends the
// event. An id missing from the list ends the method before anything is sent.
void CaracteristiquesScreen::_modifierBoutiquesCaracteristique(qint64 id, const QList<qint64>& ids)
{
    const auto it = std::find_if(_caracteristiques.begin(), _caracteristiques.end(),
                                 [id](const GroupeCaracteristique& c) { return c.idCaracteristique == id; });
    if (it == _caracteristiques.end())
        return;
    // True as soon as one current shop is absent from the new list. From 1,2,3 to 1,3 shop 2 is
    // missing, so it is a removal; from 1 to 1,2 nothing is lost, and neither does a mere change
    // of order count.
    const bool retrait = std::any_of(it->shopIds.begin(), it->shopIds.end(), [&ids](qint64 b) { return !ids.contains(b); });
    // Read at each call, so a change of method in the settings applies to the next edit.
    const MethodeOperation methode =
        obtenirInstance<GestionnaireConfigurationMethodes>()->lireMethode(TypeOperation::modifierCaracteristique);
    const bool parApi = methode == MethodeOperation::api || methode == MethodeOperation::apiSeul;
    // Through the web service a shop cannot be taken away: the holder warns and the old list stays.
    if (!retrait || !parApi)
        *it = it->copyWith({.shopIds = ids});
    QStringList texte;
    for (qint64 b : ids)
        texte.append(QString::number(b));
    // Sent even when the local copy was left alone, since the warning is up to the receiver. The
    // ids go as text, for example "1,3".
    _bloc->add(ModifierCaracteristiqueParChamp{.idCaracteristique = id,
                                               .champ = QStringLiteral("shopIds"),
                                               .valeur = texte.join(QLatin1Char(','))});
}

// --- Editors ---

void CaracteristiquesScreen::_ouvrirEdition(bool groupes, qint64 id)
{
    if (groupes)
        _ouvrirDialogueEditionCaracteristique(id);
    else
        _ouvrirDialogueEditionValeurCaracteristique(id);
}

// Reads the feature from the bloc's state and not from the page's list, which may already hold a
// shop change made ahead of the bloc. If nothing is loaded or the id is gone, no editor opens.
void CaracteristiquesScreen::_ouvrirDialogueEditionCaracteristique(qint64 id)
{
    const auto* charge = std::get_if<CaracteristiquesChargees>(&_bloc->etat());
    if (!charge)
        return;
    const auto it = std::find_if(charge->caracteristiques.begin(), charge->caracteristiques.end(),
                                 [id](const GroupeCaracteristique& c) { return c.idCaracteristique == id; });
    if (it == charge->caracteristiques.end())
        return;
    QPointer<CaracteristiquesScreen> moi(this);
    _ouvrirDialogue(new DialogAjoutCaracteristique(
        ParametresDialogCaracteristique{.onValider =
                                            [moi](QVariantMap resultat) {
                                                if (moi)
                                                    moi->_gererEditionCaracteristique(resultat);
                                            },
                                        .langueInitiale = _configurationSession().lireLangueSelectionnee(),
                                        .positionMaximale = 0,
                                        .caracteristiqueExistante = *it},
        this));
}

// Breaks the editor's result into single-field edits, so each gets its own mark and its own event.
// With no selected language, or with an empty name in it, only the position is sent.
void CaracteristiquesScreen::_gererEditionCaracteristique(const QVariantMap& resultat)
{
    const qint64 id = resultat.value(QStringLiteral("idCaracteristique")).toLongLong();
    // The selected language's own name, never another language's; the position always.
    const auto traductions = resultat.value(QStringLiteral("traductions")).value<QList<CaracteristiqueLangue>>();
    const std::optional<qint64> idLangue = _idLangueSelectionnee();
    const CaracteristiqueLangue* langue = idLangue ? enregistrementDeLangue(traductions, *idLangue) : nullptr;
    if (langue && !langue->nom.isEmpty())
        _modifierCaracteristiqueParChamp(id, QStringLiteral("name"), langue->nom);
    _modifierCaracteristiqueParChamp(id, QStringLiteral("position"), resultat.value(QStringLiteral("position")).toLongLong());
}

// Looks for the value across all features, because only its id is known. The owner found on the
// way supplies the name and id the dialog needs.
void CaracteristiquesScreen::_ouvrirDialogueEditionValeurCaracteristique(qint64 id)
{
    const auto* charge = std::get_if<CaracteristiquesChargees>(&_bloc->etat());
    if (!charge)
        return;
    for (const GroupeCaracteristique& c : charge->caracteristiques) {
        const auto valeur = std::find_if(c.valeurs.begin(), c.valeurs.end(),
                                         [id](const ValeurCaracteristique& v) { return v.idValeurCaracteristique == id; });
        if (valeur == c.valeurs.end())
            continue;
        QPointer<CaracteristiquesScreen> moi(this);
        _ouvrirDialogue(new DialogAjoutValeurCaracteristique(
            ParametresDialogValeurCaracteristique{.nomCaracteristique = nomCaracteristiqueLangue(c, _idLangue()),
                                                  .idCaracteristique = c.idCaracteristique,
                                                  .onValider =
                                                      [moi](QVariantMap resultat) {
                                                          if (moi)
                                                              moi->_gererEditionValeurCaracteristique(resultat);
                                                      },
                                                  .langueInitiale = _configurationSession().lireLangueSelectionnee(),
                                                  .valeurExistante = *valeur},
            this));
        // Stops at the first match, so at most one dialog opens.
        return;
    }
}

void CaracteristiquesScreen::_gererEditionValeurCaracteristique(const QVariantMap& resultat)
{
    const qint64 id = resultat.value(QStringLiteral("idValeurCaracteristique")).toLongLong();
    // Only the fields the user changed are sent, told against the value as the holder has it
    // now: an untouched field would journal a change that undoes nothing.
    std::optional<ValeurCaracteristique> actuelle;
    // Keeps a copy of the value, not a pointer into the state: the events sent further down may
    // replace that state before the custom flag is compared.
    if (const auto* charge = std::get_if<CaracteristiquesChargees>(&_bloc->etat())) {
        for (const GroupeCaracteristique& c : charge->caracteristiques)
            for (const ValeurCaracteristique& v : c.valeurs)
                if (v.idValeurCaracteristique == id)
                    actuelle = v;
    }
    const auto traductions = resultat.value(QStringLiteral("traductions")).value<QList<ValeurCaracteristiqueLangue>>();
    const std::optional<qint64> idLangue = _idLangueSelectionnee();
    const ValeurCaracteristiqueLangue* langue = idLangue ? enregistrementDeLangue(traductions, *idLangue) : nullptr;
    const ValeurCaracteristiqueLangue* propre =
        actuelle && idLangue ? enregistrementDeLangue(actuelle->languesValeur, *idLangue) : nullptr;
    // The reference text is the record of the selected language, else the value's own text, so a
    // value without a record in that language is compared with its general text.
    const QString texteActuel = propre ? propre->valeur : (actuelle ? actuelle->valeur : QString());
    // If the current text is "Red", an unchanged "Red" sends nothing and "Dark red" sends one
    // edit. An empty text is never sent. When the value is no longer in the state there is nothing
    // to compare with, so the edit goes out.
    if (langue && !langue->valeur.isEmpty() && (!actuelle || langue->valeur != texteActuel))
        _modifierValeurCaracteristiqueParChamp(id, QStringLiteral("value"), langue->valeur);
    const bool personnalisee = resultat.value(QStringLiteral("custom")).toBool();
    // Judged apart from the text, so changing both produces two events and changing neither
    // produces none.
    if (!actuelle || actuelle->estPersonnalisee != personnalisee)
        _modifierValeurCaracteristiqueParChamp(id, QStringLiteral("custom"), personnalisee);
}

// --- Exports ---

void CaracteristiquesScreen::_exporter(bool groupes)
{
    // The export runs on its own while the interface goes on. The coroutine is static and takes a
    // guarded pointer by value, so its frame does not rely on an implicit this.
    demarrerDetache(_exporterListe(QPointer<CaracteristiquesScreen>(this), groupes));
}

QCoro::Task<> CaracteristiquesScreen::_exporterListe(QPointer<CaracteristiquesScreen> page, bool groupes)
{
    // Points into the bloc's state, which may be replaced while the export is suspended. It is
    // therefore used only before the co_await, and the lists to export are copied out of it first.
    const auto* charge = std::get_if<CaracteristiquesChargees>(&page->_bloc->etat());
    if (!charge)
        co_return;
    // Without a selected language the export uses language id 1.
    const qint64 idLangue = page->_idLangueSelectionnee().value_or(1);
    QWidget* parent = page;
    if (groupes) {
        constexpr ClesExport cles = ClesExport::groupesCaracteristiques();
        const ServiceExport definition = ServiceExport::pourGroupesCaracteristiques(idLangue);
        // The definition is captured by value, and this function object is a local of the
        // coroutine, so both last until the awaited export has finished.
        const std::function<QCoro::Task<bool>(QList<GroupeCaracteristique>, QWidget*)> exporter =
            [definition](QList<GroupeCaracteristique> liste, QWidget* contexte) { return definition.exporter(liste, contexte); };
        // Own copy of the list, independent of later states. Qt's implicit sharing keeps it cheap
        // until one side is modified.
        const QList<GroupeCaracteristique> liste = charge->caracteristiques;
        co_await HelperScreen::exporterAvecFeedback<GroupeCaracteristique>(
            QString::fromLatin1(cles.cleErreur), QString::fromLatin1(cles.cleSucces), QString::fromLatin1(cles.cleListeVide),
            parent, exporter, liste, QString::fromLatin1(cles.source), QString::fromLatin1(cles.entite));
        // Ends the feature export here; what follows concerns the values only.
        co_return;
    }
    // Every feature's values, feature after feature: the selection plays no part.
    QList<ValeurCaracteristique> valeurs;
    for (const GroupeCaracteristique& c : charge->caracteristiques)
        valeurs.append(c.valeurs);
    // The keys come as plain character strings, hence the fromLatin1 conversions in the call
    // below.
    constexpr ClesExport cles = ClesExport::valeursCaracteristiques();
    const ServiceExport definition = ServiceExport::pourValeursCaracteristiques(idLangue);
    const std::function<QCoro::Task<bool>(QList<ValeurCaracteristique>, QWidget*)> exporter =
        [definition](QList<ValeurCaracteristique> liste, QWidget* contexte) { return definition.exporter(liste, contexte); };
    co_await HelperScreen::exporterAvecFeedback<ValeurCaracteristique>(
        QString::fromLatin1(cles.cleErreur), QString::fromLatin1(cles.cleSucces), QString::fromLatin1(cles.cleListeVide),
        parent, exporter, valeurs, QString::fromLatin1(cles.source), QString::fromLatin1(cles.entite));
}
