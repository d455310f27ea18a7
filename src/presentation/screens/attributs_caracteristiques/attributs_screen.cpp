/*
 * Supplies what is particular to attributes in a two-grid page of groups and their values:
 * columns, rows, dialogs, edits, deletions and exports, on top of PageGroupesValeurs. The holder
 * _bloc publishes states, _ecouterBloc takes their groups into _groupes, and the rows are built
 * from that list; user actions go back to the holder as events. A change of shops may also update
 * _groupes at once, ahead of the holder. Column and dialog callbacks that reach the page hold a
 * QPointer and test it, since they may run after the page is gone.
 */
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
#include "presentation/screens/attributs_caracteristiques/enregistrements_langue.h"
#include "presentation/screens/attributs_caracteristiques/etat_groupes_valeurs.h"
#include "presentation/widgets/grille/cles_export.h"
#include "presentation/widgets/grille/colonne_grille.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/grille/marques_cellules.h"
#include "presentation/widgets/grille/toggle_booleen.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/pictogrammes.h"
#include "presentation/widgets/selecteur_couleur.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/utils/service_export.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

// Gives the shared page the translation keys, icons and loading switches for attributes.
// Designated initialisers must follow the order in which Parametres declares its fields, so a new
// entry cannot be put just anywhere.
PageGroupesValeurs::Parametres parametresAttributs()
{
    return {.nomObjet = QStringLiteral("attributsScreen"),
            .icone = Pictogramme::reglages,
            .cleTitre = QStringLiteral("attributs.gestion_titre"),
            .cleTitreGroupes = QStringLiteral("commun.groupes_attributs"),
            .cleCompteurGroupes = QStringLiteral("attributs.compteur_groupes"),
            .cleAjouterGroupe = QStringLiteral("attributs.ajouter_groupe"),
            .cleModifierGroupe = QStringLiteral("attributs.menu_modifier_groupe"),
            .cleSupprimerGroupe = QStringLiteral("attributs.menu_supprimer_groupe"),
            .cleSupprimerGroupes = QStringLiteral("attributs.menu_supprimer_groupes_multiple"),
            .cleTitreValeurs = QStringLiteral("commun.colonnes.attributs"),
            .cleAfficherTout = QStringLiteral("commun.afficher_tous_attributs"),
            .cleCompteurValeurs = QStringLiteral("attributs.compteur_attributs"),
            .cleAjouterValeur = QStringLiteral("commun.ajouter_attribut"),
            .cleSelectionnerPourAjouter = QStringLiteral("attributs.selectionner_groupe_pour_ajouter"),
            .cleModifierValeur = QStringLiteral("commun.menu_modifier_valeur"),
            .cleSupprimerValeur = QStringLiteral("attributs.menu_supprimer_attribut"),
            .cleSupprimerValeurs = QStringLiteral("attributs.menu_supprimer_attributs_multiple"),
            .cleEtatVideTitre = QStringLiteral("attributs.etat_vide_titre"),
            .cleEtatVideDescription = QStringLiteral("attributs.etat_vide_description"),
            .cleChargement = QStringLiteral("messages_synchronisation.chargement_attributs"),
            .cleChargementValeurs = QStringLiteral("attributs.chargement_valeurs"),
            .clePuceSelection = {},
            .typeCompte = QStringLiteral("attributs"),
            .type = TypeSynchronisation::attributs,
            .cleEtapeValeurs = QStringLiteral("commun.colonnes.attributs"),
            .iconeEtapeValeurs = Pictogramme::listeCaracteristiques,
            .chargerAuPremierPassage = true,
            .boutiqueSuivieCommeVue = false};
}

// The filter column must stay first: the constructor drops the first entry to get the order that a
// reset restores.
const QStringList ordreGroupesInitial{QStringLiteral("Filtrer"),         QStringLiteral("id_attribute_group"),
                                      QStringLiteral("name"),            QStringLiteral("public_name"),
                                      QStringLiteral("is_color_group"),  QStringLiteral("group_type"),
                                      QStringLiteral("position"),        QStringLiteral("nombreAttributs"),
                                      QStringLiteral("boutiques")};
// The position column must stay last: the constructor keeps the first five entries as the order
// that a reset restores.
const QStringList ordreValeursAttributsInitial{QStringLiteral("id_attribute"), QStringLiteral("id_attribute_group"),
                                               QStringLiteral("id_lang"),      QStringLiteral("name"),
                                               QStringLiteral("color"),        QStringLiteral("position")};

// The name from the language record that enregistrementAffiche picks for this language, or the
// value's own name when it finds none.
QString nomValeurAttribut(const ValeurAttribut& valeur, qint64 idLangue)
{
    const ValeurAttributLangue* langue = enregistrementAffiche(valeur.languesValeur, idLangue);
    return langue ? langue->nom : valeur.nom;
}

// The starting width of a value column; a field outside the table gets 100.
int largeurColonneValeurAttribut(const QString& champ)
{
    static const QHash<QString, int> largeurs{{QStringLiteral("id_attribute"), 130}, {QStringLiteral("id_attribute_group"), 130},
                                              {QStringLiteral("id_lang"), 110},      {QStringLiteral("name"), 200},
                                              {QStringLiteral("color"), 150},        {QStringLiteral("position"), 110}};
    return largeurs.value(champ, 100);
}

// A swatch and the colour text, or a grey dash without a colour.
void peindreCelluleCouleur(QPainter& p, const ContexteCellule& c)
{
    const QString texte = c.valeur.toString();
    // The painter belongs to the caller, so each way out of this function, the early return
    // included, must restore it.
    p.save();
    QFont police = p.font();
    if (texte.isEmpty()) {
        police.setPixelSize(13);
        p.setFont(police);
        p.setPen(ConstantesInterface::couleurGrisFonce());
        p.drawText(c.zone, Qt::AlignCenter, QStringLiteral("\u2014"));
        p.restore();
        return;
    }
    police.setPixelSize(11);
    p.setFont(police);
    constexpr int cote = 16;
    constexpr int ecart = 6;
    const int largeurTexte = QFontMetrics(police).horizontalAdvance(texte);
    // Swatch and text are centred as one block. In a zone 150 wide with a text of 50, the block is
    // 16 + 6 + 50 = 72 wide and starts 39 from the left. A longer text caps the block at the
    // zone's width, so it starts at the left edge and the text is cut short below.
    const int largeur = std::min(c.zone.width(), cote + ecart + largeurTexte);
    const int gauche = c.zone.left() + (c.zone.width() - largeur) / 2;
    const QRect pastille(gauche, c.zone.center().y() - cote / 2, cote, cote);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ConstantesInterface::couleurGrisFonce(), 1));
    p.setBrush(AttributsScreen::couleurPeinte(texte));
    // A radius of half the side turns the square into a disc.
    p.drawRoundedRect(pastille, cote / 2.0, cote / 2.0);
    p.setPen(QColor(0x21, 0x21, 0x21));
    // The text takes what is left after the swatch. In the example above, from a zone starting at
    // 0, the swatch covers 39 to 54, since the right edge of a QRect is its left plus its width
    // minus one; the text then starts at 60 and has 149 - 54 - 6 = 89 to fill.
    const QRect zoneTexte(pastille.right() + ecart, c.zone.top(), c.zone.right() - pastille.right() - ecart, c.zone.height());
    p.drawText(zoneTexte, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetrics(police).elidedText(texte, Qt::ElideRight, zoneTexte.width()));
    p.restore();
}

// Any type other than radio and color, an empty or unknown one included, is shown as select.
QString texteTypeGroupe(const QString& type)
{
    if (type == QLatin1String("radio"))
        return traduire(QStringLiteral("commun.group_type.radio"));
    if (type == QLatin1String("color"))
        return traduire(QStringLiteral("commun.group_type.color"));
    return traduire(QStringLiteral("commun.group_type.select"));
}

} // namespace

// Fills the orders, visibilities and groups first and calls _initialiser last, so that the shared
// page starts from complete data.
AttributsScreen::AttributsScreen(std::shared_ptr<AttributsBloc> bloc, QWidget* parent)
    : PageGroupesValeurs(parametresAttributs(), parent),
      _bloc(std::move(bloc)),
      _celluleArmee(std::make_shared<CelluleArmee>())
{
    *_ordreGroupes = ordreGroupesInitial;
    *_ordreValeurs = ordreValeursAttributsInitial;
    // The reset of the reorganisation dialog leaves the filter column out.
    _ordreGroupesDefaut = ordreGroupesInitial.mid(1);
    // ... and the position column.
    _ordreValeursDefaut = ordreValeursAttributsInitial.mid(0, 5);
    // Every column starts visible. A field left out of the map would read as hidden, since the
    // lookup then gives the default value, false.
    for (const QString& champ : ordreGroupesInitial)
        _visibiliteGroupes->insert(champ, true);
    for (const QString& champ : ordreValeursAttributsInitial)
        _visibiliteValeurs->insert(champ, true);
    // The holder may already be loaded when the page is built; its groups are then taken at once
    // instead of waiting for a new state.
    if (const auto* charge = std::get_if<AttributsChargees>(&_bloc->etat()))
        _groupes = charge->groupes;
    _initialiser();
}

AttributsScreen::~AttributsScreen() = default;

// Brings the holder's state to the form shared by the group-and-value pages; the lambda tells
// where a state keeps the selected group.
EtatGroupesValeurs AttributsScreen::_etatCourant() const
{
    return lireEtatGroupesValeurs<DescriptionBlocAttributs>(_bloc->etat(), [](const auto& e) { return e.idGroupeSelectionne; });
}

// Keeps surEtat in the listener, because it is called again at each state the holder publishes and
// not just once.
void AttributsScreen::_ecouterBloc(std::function<void()> surEtat)
{
    _bloc->ecouter(this, [this, surEtat = std::move(surEtat)](const AttributsState& etat) {
        // The list first: the frame redraws from it.
        prendreListeGroupesValeurs<DescriptionBlocAttributs>(etat, _groupes, [](const auto& e) { return e.groupes; });
        surEtat();
    });
}

void AttributsScreen::_envoyerChargement(bool forcer, RappelProgression progression)
{
    _bloc->add(ChargerAttributs{.forcerSynchronisation = forcer, .onProgression = std::move(progression)});
}

// No identifier means no selected group, which the count and the rows below read as the values of
// every group.
void AttributsScreen::_envoyerSelection(std::optional<qint64> id)
{
    _bloc->add(SelectionnerGroupeAttribut{.idGroupe = id});
}

// Drops what the page remembers on top of the loaded list. Once the rows are fresh, a colour
// toggle left in _couleursBasculees would hide the loaded flag, because couleurActuelle prefers it
// to the row.
void AttributsScreen::_listeRechargee()
{
    _couleursBasculees.clear();
    _celluleArmee->definir(std::nullopt);
}

// Counts the values the second grid covers. With two groups of 4 and 6 values it gives 10 without
// a selection and 6 with the second group selected; a selected identifier missing from the list
// gives 0.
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
    return convertirGroupesEnRows(_groupes, idLangue);
}

// Each row is filled by position, so the numbers given to definirA must match the order of the
// names below. A field added in the middle shifts all the numbers after it.
QList<LigneGrille> AttributsScreen::convertirGroupesEnRows(const QList<GroupeAttribut>& groupes, qint64 idLangue)
{
    // The rows of one build share their field names, in this order.
    const auto champs = ChampsLigne::creer({QStringLiteral("Filtrer"), QStringLiteral("id_attribute_group"),
                                            QStringLiteral("name"), QStringLiteral("public_name"),
                                            QStringLiteral("is_color_group"), QStringLiteral("group_type"),
                                            QStringLiteral("position"), QStringLiteral("nombreAttributs"),
                                            QStringLiteral("boutiques")});
    QList<LigneGrille> lignes;
    lignes.reserve(groupes.size());
    for (const GroupeAttribut& g : groupes) {
        // Null when no language record fits; the group's own names are then used for both name
        // columns.
        const AttributGroupeLangue* langue = enregistrementAffiche(g.languesGroupe, idLangue);
        QStringList boutiques;
        for (qint64 id : g.shopIds)
            boutiques.append(QString::number(id));
        LigneGrille ligne(champs);
        // The filter cell holds the group's identifier too, as the next cell does.
        ligne.definirA(0, g.idGroupeAttribut);
        ligne.definirA(1, g.idGroupeAttribut);
        ligne.definirA(2, langue ? langue->nom : g.nomGroupe);
        ligne.definirA(3, langue ? langue->nomPublic : g.nomPublicGroupe);
        ligne.definirA(4, g.estGroupeCouleur);
        ligne.definirA(5, g.typeGroupe);
        ligne.definirA(6, g.positionGroupe);
        // Stored as a number, like the position, and not as text.
        ligne.definirA(7, static_cast<qint64>(g.valeurs.size()));
        // Shops 1 and 3 give the text 1,3, and a group without shops gives an empty text.
        ligne.definirA(8, boutiques.join(QLatin1Char(',')));
        lignes.append(std::move(ligne));
    }
    return lignes;
}

QList<LigneGrille> AttributsScreen::_lignesValeurs(qint64 idLangue) const
{
    return convertirAttributsEnRows(_groupes, idLangue, _idSelectionne());
}

// Makes one row per value, for a single group when idGroupe is set and for every group otherwise.
// An identifier that matches no group gives an empty list.
QList<LigneGrille> AttributsScreen::convertirAttributsEnRows(const QList<GroupeAttribut>& groupes, qint64 idLangue,
                                                             std::optional<qint64> idGroupe)
{
    const auto champs = ChampsLigne::creer({QStringLiteral("id_attribute"), QStringLiteral("id_attribute_group"),
                                            QStringLiteral("id_lang"), QStringLiteral("name"), QStringLiteral("color"),
                                            QStringLiteral("position")});
    // A first pass counts the rows so that the list is allocated once; it must apply the same
    // group test as the loop that fills it.
    qsizetype nombre = 0;
    // The conditional operator binds less tightly than ||, so the whole condition decides between
    // the group's size and zero.
    for (const GroupeAttribut& g : groupes)
        nombre += !idGroupe || g.idGroupeAttribut == *idGroupe ? g.valeurs.size() : 0;
    QList<LigneGrille> lignes;
    lignes.reserve(nombre);
    for (const GroupeAttribut& g : groupes) {
        if (idGroupe && g.idGroupeAttribut != *idGroupe)
            continue;
        for (const ValeurAttribut& v : g.valeurs) {
            LigneGrille ligne(champs);
            ligne.definirA(0, v.idValeurAttribut);
            ligne.definirA(1, g.idGroupeAttribut);
            // This is the language asked for, even when the name beside it is the fallback because
            // that language has no record.
            ligne.definirA(2, idLangue);
            ligne.definirA(3, nomValeurAttribut(v, idLangue));
            // A value without a colour becomes an empty text, which peindreCelluleCouleur draws as
            // a dash.
            ligne.definirA(4, v.couleur.value_or(QString()));
            ligne.definirA(5, v.position);
            lignes.append(std::move(ligne));
        }
    }
    return lignes;
}

// The tables are built once and hold translation keys, not texts, so each call follows the current
// language. A field without a key, such as the filter column, comes back under its own name.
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
        {QStringLiteral("id_attribute"), QStringLiteral("commun.colonnes.id_attribute")},
        {QStringLiteral("id_attribute_group"), QStringLiteral("commun.colonnes.id_groupe")},
        {QStringLiteral("id_lang"), QStringLiteral("commun.colonnes.id_lang")},
        {QStringLiteral("name"), QStringLiteral("commun.colonnes.nom")},
        {QStringLiteral("color"), QStringLiteral("commun.colonnes.couleur")},
        {QStringLiteral("position"), QStringLiteral("commun.colonnes.position")}};
    const auto& titres = groupes ? titresGroupes : titresValeurs;
    return titres.contains(champ) ? traduire(titres.value(champ)) : champ;
}

QList<ColonneGrille> AttributsScreen::_colonnesGroupes()
{
    // Read each time the columns are built; with a single shop the shops column is left out below,
    // whatever its visibility says.
    const bool multiBoutique = _configurationSession().estMultiBoutique();
    QPointer<AttributsScreen> moi(this);
    // The key joins the entity type, the group and the field. It identifies a toggle in
    // _couleursBasculees in the same form as the cell's marks.
    const auto cleCouleur = [](const LigneGrille& ligne) {
        return HelperScreen::genererCleCellule(TypeEntite::attributGroupe,
                                               ligne.value(QStringLiteral("id_attribute_group")).toLongLong(),
                                               QStringLiteral("is_color_group"));
    };
    // A toggle made on this page wins over the row, whose data may still be the old one. With a
    // row at false, a first toggle gives true and a second one false again; reading the row alone
    // would send true twice.
    const auto couleurActuelle = [moi, cleCouleur](const LigneGrille& ligne) {
        const QString k = cleCouleur(ligne);
        if (moi && moi->_couleursBasculees.contains(k))
            return moi->_couleursBasculees.value(k);
        return ligne.value(QStringLiteral("is_color_group")).toBool();
    };
    const RappelsColonneGroupe rappels{
        .surFiltre =
            [moi](const LigneGrille& ligne) {
                if (!moi)
                    return;
                const qint64 id = ligne.value(QStringLiteral("id_attribute_group")).toLongLong();
                const auto selection = moi->_idSelectionne();
                // Clicking the filter of the group already selected clears the selection; clicking
                // another one selects it.
                moi->_chargerValeursGroupe(selection == id ? std::nullopt : std::optional<qint64>(id));
            },
        .couleurActuelle = couleurActuelle,
        .surBasculeCouleur =
            [moi, couleurActuelle, cleCouleur](const LigneGrille& ligne) {
                if (!moi)
                    return;
                // Must be worked out before the insertion below, since couleurActuelle reads the
                // very map that it changes.
                const bool nouvelle = !couleurActuelle(ligne);
                moi->_couleursBasculees.insert(cleCouleur(ligne), nouvelle);
                moi->_modifierGroupeAttributParChamp(ligne.value(QStringLiteral("id_attribute_group")).toLongLong(),
                                                     QStringLiteral("is_color_group"), nouvelle);
            },
        .celluleArmee = _celluleArmee};
    QList<ColonneGrille> colonnes;
    // The user's order decides the sequence and the visibility map which fields appear, so hiding
    // a column does not lose its place.
    for (const QString& champ : std::as_const(*_ordreGroupes)) {
        if (champ == QLatin1String("boutiques") && !multiBoutique)
            continue;
        if (_visibiliteGroupes->value(champ))
            colonnes.append(colonneGroupeAttribut(champ, _nomColonne(true, champ), _marques(), rappels));
    }
    return colonnes;
}

// Builds one column of the groups grid from its field name alone. It is static and reaches the
// page only through the callbacks in rappels, so it can be used without a page.
ColonneGrille AttributsScreen::colonneGroupeAttribut(const QString& champ, const QString& titre, MarquesCellules* marques,
                                                     const RappelsColonneGroupe& rappels)
{
    // Returns a function for the grid to call later: the field is fixed now, while the row comes
    // at each call.
    const auto cle = [](const QString& champ) {
        return [champ](const LigneGrille& ligne) {
            return HelperScreen::genererCleCellule(TypeEntite::attributGroupe,
                                                   ligne.value(QStringLiteral("id_attribute_group")).toLongLong(), champ);
        };
    };
    // The shops cell opens its check menu only on an editable column.
    const bool editable = champ == QLatin1String("name") || champ == QLatin1String("public_name")
                          || champ == QLatin1String("group_type") || champ == QLatin1String("position")
                          || champ == QLatin1String("boutiques");
    // The texts read from the left; numbers, toggles and the other cells are centred.
    const bool aGauche = champ == QLatin1String("name") || champ == QLatin1String("public_name")
                         || champ == QLatin1String("group_type");
    // These are the common settings; the branches below adjust them for the columns that draw or
    // edit their cells in a special way.
    OptionsColonne options{.type = champ == QLatin1String("position") ? TypeColonne::nombre : TypeColonne::texte,
                           .width = largeurColonneGroupeValeur(champ),
                           .minimumWidth = champ == QLatin1String("Filtrer") ? 50 : 60,
                           .textAlign = aGauche ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter,
                           .readOnly = !editable,
                           .allowEditing = editable,
                           .allowSorting = champ != QLatin1String("Filtrer"),
                           .allowFiltering = champ != QLatin1String("Filtrer")};
    if (champ == QLatin1String("Filtrer")) {
        options.renderer = celluleFiltre(ConstantesInterface::couleurOrangeFonce(), rappels.surFiltre);
        options.titleRenderer = titreFiltre();
    } else if (champ == QLatin1String("is_color_group")) {
        options.renderer = ToggleBoolSecurise{.valeur = rappels.couleurActuelle,
                                              .onConfirmer = rappels.surBasculeCouleur,
                                              .onArmer = {},
                                              .actif = {},
                                              .cleCellule = cle(QStringLiteral("is_color_group")),
                                              .celluleArmee = rappels.celluleArmee}
                               .rendu();
    } else if (champ == QLatin1String("boutiques")) {
        options.selecteurBoutiques = true;
    } else if (champ == QLatin1String("group_type")) {
        // Replaces the text type set above, so that the cell is edited from a list. Each choice
        // pairs the stored code with its label, translated when the column is built.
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
    // Wraps the options as they stand, so it must come after the branches that set the type and
    // the renderer. The filter and shops columns stay outside the wrapper, and the last argument
    // is false for the identifier and the count, which cannot be edited here.
    if (champ != QLatin1String("Filtrer") && champ != QLatin1String("boutiques"))
        options = HelperScreen::wrapperCelluleCombinee(options, marques, cle(champ),
                                                       champ != QLatin1String("id_attribute_group")
                                                           && champ != QLatin1String("nombreAttributs"));
    // The filter column has no title text, since its heading is drawn by titleRenderer.
    return HelperScreen::construireColonne(champ, champ == QLatin1String("Filtrer") ? QString() : titre, options);
}

QList<ColonneGrille> AttributsScreen::_colonnesValeurs()
{
    // The click callback is kept by the grid's column, so it holds a guard instead of the page
    // itself.
    QPointer<AttributsScreen> moi(this);
    const auto surClicCouleur = [moi](const LigneGrille& ligne) {
        if (moi)
            demarrerDetache(_gererClicCouleurAttributParId(moi, ligne.value(QStringLiteral("id_attribute")).toLongLong(),
                                                           ligne.value(QStringLiteral("color")).toString()));
    };
    QList<ColonneGrille> colonnes;
    for (const QString& champ : std::as_const(*_ordreValeurs)) {
        if (_visibiliteValeurs->value(champ))
            colonnes.append(colonneValeurAttribut(champ, _nomColonne(false, champ), _marques(), surClicCouleur));
    }
    return colonnes;
}

// Builds one column of the values grid. surClicCouleur is used for the colour column only; for any
// other field it is dropped.
ColonneGrille AttributsScreen::colonneValeurAttribut(const QString& champ, const QString& titre, MarquesCellules* marques,
                                                     std::function<void(const LigneGrille&)> surClicCouleur)
{
    static const QHash<QString, int> minimums{{QStringLiteral("id_attribute_group"), 80},
                                              {QStringLiteral("id_lang"), 80},
                                              {QStringLiteral("name"), 120},
                                              {QStringLiteral("color"), 80}};
    // The name and the colour are texts; the identifiers, the language and the position are
    // declared as numbers.
    const bool texte = champ == QLatin1String("name") || champ == QLatin1String("color");
    // The colour is absent here on purpose of the grid's own editor, which would accept free text;
    // its click callback handles the change.
    const bool editable = champ == QLatin1String("name") || champ == QLatin1String("position");
    OptionsColonne options{.type = texte ? TypeColonne::texte : TypeColonne::nombre,
                           .width = largeurColonneValeurAttribut(champ),
                           .minimumWidth = minimums.value(champ, 60),
                           .textAlign = champ == QLatin1String("name") ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter,
                           .readOnly = !editable,
                           .allowEditing = editable};
    // The colour is changed through the picker only, opened by the primary button or Enter.
    if (champ == QLatin1String("color"))
        options.renderer = RenduCellule{.peindre = peindreCelluleCouleur, .surClic = std::move(surClicCouleur)};
    // The colour counts among the marked columns although it is read-only in the grid, because a
    // choice in the picker marks its cell through _modifierValeurAttributParChamp.
    const bool decoree = champ == QLatin1String("name") || champ == QLatin1String("position") || champ == QLatin1String("color");
    options = HelperScreen::wrapperCelluleCombinee(
        options, marques,
        [champ](const LigneGrille& ligne) {
            return HelperScreen::genererCleCellule(TypeEntite::attributValeur,
                                                   ligne.value(QStringLiteral("id_attribute")).toLongLong(), champ);
        },
        decoree);
    return HelperScreen::construireColonne(champ, titre, options);
}

void AttributsScreen::_grilleGroupesChargee(GrilleDonnees* grille)
{
    // Clears the armed cell when the grid goes, since its key would otherwise outlive the cell.
    // The lambda's own shared pointer keeps the object alive until then, even if the page has let
    // go of it.
    connect(grille, &GrilleDonnees::destroyed, _celluleArmee.get(), [armee = _celluleArmee] { armee->definir(std::nullopt); });
    if (!_groupeAjoute)
        return;
    // The flag raised by _gererAjoutGroupe serves once; left up, it would sort and scroll the grid
    // again at every later load.
    _groupeAjoute = false;
    // In ascending order the group with the highest identifier comes last, and that last row is
    // then scrolled into view.
    grille->trier(QStringLiteral("id_attribute_group"), Qt::AscendingOrder);
    HelperScreen::scrollerVersDerniereLigne(grille);
}

// Does for an added value what _grilleGroupesChargee does for a group, with the flag raised by
// _gererAjoutValeur.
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
    // The highest position among the loaded groups is given to the dialog: positions 0, 3 and 1
    // give 3, and an empty list gives 0.
    qint64 maximum = 0;
    for (const GroupeAttribut& g : std::as_const(_groupes))
        maximum = std::max(maximum, g.positionGroupe);
    QPointer<AttributsScreen> moi(this);
    _ouvrirDialogue(new DialogAjoutGroupeAttribut(
        ParametresDialogGroupeAttribut{.onValider =
                                           [moi](QVariantMap resultat) {
                                               if (moi)
                                                   moi->_gererAjoutGroupe(resultat);
                                           },
                                       .langueInitiale = _configurationSession().lireLangueSelectionnee(),
                                       .positionMaximale = maximum},
        this));
}

void AttributsScreen::_gererAjoutGroupe(const QVariantMap& resultat)
{
    // Raised before the event is added, so that it is already set whenever the grid is next
    // loaded.
    _groupeAjoute = true;
    std::optional<QList<AttributGroupeLangue>> traductions;
    const auto lues = resultat.value(QStringLiteral("traductions")).value<QList<AttributGroupeLangue>>();
    // An empty list of translations is passed on as none at all.
    if (!lues.isEmpty())
        traductions = lues;
    std::optional<QList<qint64>> boutiques;
    // Only a missing key means that no shops were given; a list that is present but empty is sent
    // as an empty list.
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

// A value belongs to a group, so the dialog opens only when one is selected. Without any group, or
// without a selection, a message tells the user and nothing else happens.
void AttributsScreen::_ouvrirDialogueAjoutValeur()
{
    if (_groupes.isEmpty()) {
        HelperScreen::afficherSnackBarInfo(this, traduire(QStringLiteral("attributs.aucun_groupe_disponible")));
        return;
    }
    // Null when the holder is not in its loaded state. That reads as no selection and returns just
    // below, so charge can be used without another test after that point.
    const auto* charge = std::get_if<AttributsChargees>(&_bloc->etat());
    const std::optional<qint64> idGroupe = charge ? charge->idGroupeSelectionne : std::nullopt;
    if (!idGroupe) {
        HelperScreen::afficherSnackBarInfo(this, traduire(QStringLiteral("attributs.selectionner_groupe_pour_ajouter")));
        return;
    }
    ParametresDialogAttribut parametres{.idGroupe = *idGroupe};
    // Finds the selected group to describe it to the dialog. If it is not in the list, the dialog
    // gets the identifier and the default values.
    for (const GroupeAttribut& g : charge->groupes) {
        if (g.idGroupeAttribut != *idGroupe)
            continue;
        parametres.nomGroupe = g.nomGroupe;
        parametres.estGroupeCouleur = g.estGroupeCouleur;
        parametres.typeGroupe = g.typeGroupe;
        // Keeps the highest position in the group: 1, 4 and 2 give 4, unless the parameter's
        // default is higher.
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
    _ouvrirDialogue(new DialogAjoutAttribut(std::move(parametres), this));
}

// Turns the dialog's answer into an event. Translations count as given as soon as their key is
// present, even with an empty list, unlike in _gererAjoutGroupe.
void AttributsScreen::_gererAjoutValeur(const QVariantMap& resultat)
{
    _valeurAjoutee = true;
    const QVariant couleur = resultat.value(QStringLiteral("couleur"));
    std::optional<QList<ValeurAttributLangue>> traductions;
    if (resultat.contains(QStringLiteral("traductions")))
        traductions = resultat.value(QStringLiteral("traductions")).value<QList<ValeurAttributLangue>>();
    // A missing or null colour is sent as no colour, while an empty text would be sent as a text.
    _bloc->add(AjouterAttribut{.idGroupeAttribut = resultat.value(QStringLiteral("idGroupeAttribut")).toLongLong(),
                               .nom = resultat.value(QStringLiteral("nom")).toString(),
                               .couleur = couleur.isNull() ? std::nullopt : std::optional<QString>(couleur.toString()),
                               .position = resultat.value(QStringLiteral("position")).toLongLong(),
                               .traductions = traductions});
}

// --- Edits ---

void AttributsScreen::_modifierGroupeAttributParChamp(qint64 idGroupe, const QString& champ, const QVariant& valeur)
{
    // Marks the cell before the event goes out. The key is made as in colonneGroupeAttribut, so
    // the mark falls on the cell that shows this field.
    _marques()->ajouterCleOptimiste(HelperScreen::genererCleCellule(TypeEntite::attributGroupe, idGroupe, champ));
    // Only the names are written per language.
    const bool parLangue = champ == QLatin1String("name") || champ == QLatin1String("public_name");
    // The language goes with the two names only; for the other fields it is left empty, as the
    // change holds for all languages.
    _bloc->add(ModifierGroupeAttributParChamp{.idGroupeAttribut = idGroupe, .champ = champ, .valeur = valeur,
                                              .idLangue = parLangue ? _idLangueSelectionnee() : std::nullopt});
}

// The counterpart for a value. Of its fields only the name is tied to the selected language.
void AttributsScreen::_modifierValeurAttributParChamp(qint64 idValeur, const QString& champ, const QVariant& valeur)
{
    _marques()->ajouterCleOptimiste(HelperScreen::genererCleCellule(TypeEntite::attributValeur, idValeur, champ));
    _bloc->add(ModifierValeurAttributParChamp{
        .idValeurAttribut = idValeur, .champ = champ, .valeur = valeur,
        .idLangue = champ == QLatin1String("name") ? _idLangueSelectionnee() : std::nullopt});
}

// Sends the new shops of a group, and first updates the page's own list unless the change will be
// refused. An identifier that is not in _groupes ends the call without an event.
void AttributsScreen::_modifierBoutiquesGroupeAttribut(qint64 idGroupe, const QList<qint64>& ids)
{
    const auto it = std::find_if(_groupes.begin(), _groupes.end(),
                                 [idGroupe](const GroupeAttribut& g) { return g.idGroupeAttribut == idGroupe; });
    if (it == _groupes.end())
        return;
    // A removal is an old shop missing from the new list, whatever the sizes: going from 1,2 to
    // 2,3 is one, because shop 1 is gone, while going from 1 to 1,2 is not.
    const bool retrait = std::any_of(it->shopIds.begin(), it->shopIds.end(), [&ids](qint64 id) { return !ids.contains(id); });
    const MethodeOperation methode = obtenirInstance<GestionnaireConfigurationMethodes>()->lireMethode(TypeOperation::modifierAttribut);
    // Both methods that go through the web service count, the exclusive one as well as the other.
    const bool parApi = methode == MethodeOperation::api || methode == MethodeOperation::apiSeul;
    // Through the web service a shop cannot be taken away: the holder warns and the old list stays.
    if (!retrait || !parApi)
        *it = it->copyWith({.shopIds = ids});
    // The holder takes the shops as one text, such as 1,3, under the field name shopIds and not
    // under the grid's boutiques. The event is sent even when the local list was left alone, so
    // that the holder can answer.
    QStringList texte;
    for (qint64 id : ids)
        texte.append(QString::number(id));
    _bloc->add(ModifierGroupeAttributParChamp{.idGroupeAttribut = idGroupe,
                                              .champ = QStringLiteral("shopIds"),
                                              .valeur = texte.join(QLatin1Char(','))});
}

// Sends a cell edited in either grid to the method that handles it. The values grid has no special
// case; in the groups grid the shops cell goes apart, because its text holds a list of
// identifiers.
void AttributsScreen::_surChangementCellule(bool groupes, const ChangementCellule& changement)
{
    if (!groupes) {
        _modifierValeurAttributParChamp(changement.ligne.value(QStringLiteral("id_attribute")).toLongLong(), changement.champ,
                                        changement.nouvelleValeur);
        return;
    }
    const qint64 id = changement.ligne.value(QStringLiteral("id_attribute_group")).toLongLong();
    if (changement.champ == QLatin1String("boutiques")) {
        QList<qint64> ids;
        // The cell's text is read back into numbers, widened here to the 64-bit identifiers used
        // by the groups.
        for (int b : GrilleDonnees::lireIdsBoutiques(changement.nouvelleValeur))
            ids.append(b);
        _modifierBoutiquesGroupeAttribut(id, ids);
        return;
    }
    _modifierGroupeAttributParChamp(id, changement.champ, changement.nouvelleValeur);
}

// The colour of the swatch for a stored text. #FF8800 reads as 0x00FF8800, and adding 0xFF000000
// gives 0xFFFF8800, an opaque orange. A text without the leading #, or one that is not
// hexadecimal, gives grey.
QColor AttributsScreen::couleurPeinte(const QString& texte)
{
    bool lu = false;
    const quint32 nombre = texte.startsWith(QLatin1Char('#')) ? texte.mid(1).toUInt(&lu, 16) : 0;
    // Six digits give an opaque colour; shorter texts are not read as shorthands.
    return lu ? QColor::fromRgba(nombre + 0xFF000000u) : QColor(Qt::gray);
}

// The colour the picker opens on. It is read differently from the swatch: the # is optional, but
// exactly six digits must remain, otherwise the picker starts on white. FF8800 becomes FFFF8800,
// opaque orange, while the swatch shows the same text in grey.
QColor AttributsScreen::couleurInitialeSelecteur(const QString& texte)
{
    QString chiffres = texte;
    chiffres.remove(QLatin1Char('#'));
    bool lu = false;
    const quint32 argb = chiffres.size() == 6 ? (QStringLiteral("FF") + chiffres).toUInt(&lu, 16) : 0;
    return lu ? QColor::fromRgba(argb) : QColor(Qt::white);
}

// Opens the picker and sends the chosen colour as an edit. The caller has just tested the page,
// and a QCoro task runs at once up to its first suspension, so the guard needs testing only after
// the picker returns.
QCoro::Task<> AttributsScreen::_gererClicCouleurAttributParId(QPointer<AttributsScreen> page, qint64 idValeur, QString texte)
{
    const QColor initiale = couleurInitialeSelecteur(texte);
    page->_definirDialogueOuvert(true);
    QWidget* parent = page;
    const std::optional<QColor> choisie = co_await SelecteurCouleur::afficher(parent, initiale);
    // The page may have been destroyed while the picker was open; nothing of it may be touched
    // before this test.
    if (!page)
        co_return;
    // Comes before the test for a cancelled choice, so that the page stops counting a dialog as
    // open in that case too.
    page->_definirDialogueOuvert(false);
    if (!choisie)
        co_return;
    // Drops the alpha and pads to six digits, so that small components keep their zeros: red 0,
    // green 10 and blue 255 give #000AFF.
    const QString nouvelle =
        QLatin1Char('#') + QStringLiteral("%1").arg(choisie->rgb() & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
    page->_modifierValeurAttributParChamp(idValeur, QStringLiteral("color"), nouvelle);
}

// --- Editors ---

void AttributsScreen::_ouvrirEdition(bool groupes, qint64 id)
{
    if (groupes)
        _ouvrirDialogueEditionGroupeAttribut(id);
    else
        _ouvrirDialogueEditionAttribut(id);
}

// Takes the group from the holder's state and not from _groupes, which may be ahead of it after a
// change of shops. Nothing opens when the state is not the loaded one or the group is no longer
// there.
void AttributsScreen::_ouvrirDialogueEditionGroupeAttribut(qint64 idGroupe)
{
    const auto* charge = std::get_if<AttributsChargees>(&_bloc->etat());
    if (!charge)
        return;
    const auto it = std::find_if(charge->groupes.begin(), charge->groupes.end(),
                                 [idGroupe](const GroupeAttribut& g) { return g.idGroupeAttribut == idGroupe; });
    if (it == charge->groupes.end())
        return;
    QPointer<AttributsScreen> moi(this);
    _ouvrirDialogue(new DialogAjoutGroupeAttribut(
        ParametresDialogGroupeAttribut{.onValider =
                                           [moi](QVariantMap resultat) {
                                               if (moi)
                                                   moi->_gererEditionGroupeAttribut(resultat);
                                           },
                                       .langueInitiale = _configurationSession().lireLangueSelectionnee(),
                                       .positionMaximale = 0,
                                       .groupeExistant = *it},
        this));
}

// Sends one event per field, each with its own mark, and turns the dialog's keys into the field
// names of the grid, as typeGroupe into group_type.
void AttributsScreen::_gererEditionGroupeAttribut(const QVariantMap& resultat)
{
    const qint64 id = resultat.value(QStringLiteral("idGroupeAttribut")).toLongLong();
    // The fields without language first, unchanged ones too; then the selected language's
    // own names, never another language's.
    _modifierGroupeAttributParChamp(id, QStringLiteral("position"), resultat.value(QStringLiteral("position")).toLongLong());
    _modifierGroupeAttributParChamp(id, QStringLiteral("group_type"), resultat.value(QStringLiteral("typeGroupe")).toString());
    _modifierGroupeAttributParChamp(id, QStringLiteral("is_color_group"),
                                    resultat.value(QStringLiteral("estGroupeCouleur")).toBool());
    const auto traductions = resultat.value(QStringLiteral("traductions")).value<QList<AttributGroupeLangue>>();
    const std::optional<qint64> idLangue = _idLangueSelectionnee();
    // Without a selected language, or without a record for it in the answer, the names are left as
    // they are.
    const AttributGroupeLangue* langue = idLangue ? enregistrementDeLangue(traductions, *idLangue) : nullptr;
    if (!langue)
        return;
    // An empty name is not sent, so clearing the box keeps the stored name; the same holds for the
    // public name.
    if (!langue->nom.isEmpty())
        _modifierGroupeAttributParChamp(id, QStringLiteral("name"), langue->nom);
    if (!langue->nomPublic.isEmpty())
        _modifierGroupeAttributParChamp(id, QStringLiteral("public_name"), langue->nomPublic);
}

// Only the value's identifier is known, so each group is searched until one holds it; that group
// then supplies its name, its type and its colour flag to the dialog. If none holds it, nothing
// opens.
void AttributsScreen::_ouvrirDialogueEditionAttribut(qint64 idValeur)
{
    const auto* charge = std::get_if<AttributsChargees>(&_bloc->etat());
    if (!charge)
        return;
    for (const GroupeAttribut& g : charge->groupes) {
        const auto valeur = std::find_if(g.valeurs.begin(), g.valeurs.end(),
                                         [idValeur](const ValeurAttribut& v) { return v.idValeurAttribut == idValeur; });
        if (valeur == g.valeurs.end())
            continue;
        ParametresDialogAttribut parametres{.nomGroupe = g.nomGroupe,
                                            .idGroupe = g.idGroupeAttribut,
                                            .estGroupeCouleur = g.estGroupeCouleur,
                                            .typeGroupe = g.typeGroupe,
                                            .valeurExistante = *valeur};
        // The value being edited is counted too, so the maximum is at least its own position.
        for (const ValeurAttribut& v : g.valeurs)
            parametres.positionMaximale = std::max(parametres.positionMaximale, v.position);
        QPointer<AttributsScreen> moi(this);
        parametres.onValider = [moi](QVariantMap resultat) {
            if (moi)
                moi->_gererEditionAttribut(resultat);
        };
        parametres.langueInitiale = _configurationSession().lireLangueSelectionnee();
        _ouvrirDialogue(new DialogAjoutAttribut(std::move(parametres), this));
        return;
    }
}

void AttributsScreen::_gererEditionAttribut(const QVariantMap& resultat)
{
    // Without the identifier there is nothing to apply the changes to.
    if (!resultat.contains(QStringLiteral("idValeurAttribut")))
        return;
    const qint64 id = resultat.value(QStringLiteral("idValeurAttribut")).toLongLong();
    // Only the fields the user changed are sent, told against the value as the holder has it
    // now: an untouched field would journal a change that undoes nothing.
    std::optional<ValeurAttribut> actuelle;
    // The value is copied, not pointed to, so the comparisons below keep the same reference
    // whatever the events sent in between do to the holder's state. It stays empty when the value
    // is not found, and then each field given is sent.
    if (const auto* charge = std::get_if<AttributsChargees>(&_bloc->etat())) {
        for (const GroupeAttribut& g : charge->groupes)
            for (const ValeurAttribut& v : g.valeurs)
                if (v.idValeurAttribut == id)
                    actuelle = v;
    }
    const QVariant couleur = resultat.value(QStringLiteral("couleur"));
    // A missing or null colour sends nothing, so the stored one stays. A value without a colour
    // compares as an empty text, so an empty answer for it is no change.
    if (!couleur.isNull() && (!actuelle || actuelle->couleur.value_or(QString()) != couleur.toString()))
        _modifierValeurAttributParChamp(id, QStringLiteral("color"), couleur.toString());
    const QVariant position = resultat.value(QStringLiteral("position"));
    // Compared as numbers but sent as text, as opposed to the group's position, which is sent as a
    // number.
    if (!position.isNull() && (!actuelle || actuelle->position != position.toLongLong()))
        _modifierValeurAttributParChamp(id, QStringLiteral("position"), QString::number(position.toLongLong()));
    // The name entered for the selected language: with language 2 selected, language 1's
    // record must not overwrite language 2's name.
    QString nom = resultat.value(QStringLiteral("nom")).toString();
    // The value's own name is the reference until a record for the selected language is found
    // below.
    QString nomActuel = actuelle ? actuelle->nom : QString();
    const auto traductions = resultat.value(QStringLiteral("traductions")).value<QList<ValeurAttributLangue>>();
    // With translations, both sides of the comparison move to the selected language. With language
    // 2 selected and Red stored for it, entering Crimson there sends Crimson, while a change to
    // language 1 alone sends nothing.
    if (!traductions.isEmpty()) {
        const std::optional<qint64> idLangue = _idLangueSelectionnee();
        const ValeurAttributLangue* langue = idLangue ? enregistrementDeLangue(traductions, *idLangue) : nullptr;
        // Empty when the answer has no record for the selected language, which the last test turns
        // into no change.
        nom = langue ? langue->nom : QString();
        const ValeurAttributLangue* propre =
            actuelle && idLangue ? enregistrementDeLangue(actuelle->languesValeur, *idLangue) : nullptr;
        // When the stored value has no record in that language, the comparison stays with its own
        // name.
        if (propre)
            nomActuel = propre->nom;
    }
    // An empty name is skipped, so a name cannot be erased from this dialog.
    if (!nom.isEmpty() && (!actuelle || nom != nomActuel))
        _modifierValeurAttributParChamp(id, QStringLiteral("name"), nom);
}

// --- Exports ---

void AttributsScreen::_exporter(bool groupes)
{
    // The export runs detached, so this call returns without waiting for it to end.
    demarrerDetache(_exporterListe(QPointer<AttributsScreen>(this), groupes));
}

// Exports the groups or the values from the holder's loaded state; in any other state it ends
// without a message. The page is read only before the first suspension, while the caller still
// holds it.
QCoro::Task<> AttributsScreen::_exporterListe(QPointer<AttributsScreen> page, bool groupes)
{
    const auto* charge = std::get_if<AttributsChargees>(&page->_bloc->etat());
    if (!charge)
        co_return;
    // Language 1 is used when none is selected.
    const qint64 idLangue = page->_idLangueSelectionnee().value_or(1);
    QWidget* parent = page;
    if (groupes) {
        constexpr ClesExport cles = ClesExport::groupesAttributs();
        const ServiceExport definition = ServiceExport::pourGroupesAttributs(idLangue);
        // The lambda keeps its own copy of the definition, so the function does not depend on a
        // local variable.
        const std::function<QCoro::Task<bool>(QList<GroupeAttribut>, QWidget*)> exporter =
            [definition](QList<GroupeAttribut> liste, QWidget* contexte) { return definition.exporter(liste, contexte); };
        // A copy, because charge points into the holder's state, which may be replaced while the
        // export is suspended.
        const QList<GroupeAttribut> liste = charge->groupes;
        co_await HelperScreen::exporterAvecFeedback<GroupeAttribut>(
            QString::fromLatin1(cles.cleErreur), QString::fromLatin1(cles.cleSucces), QString::fromLatin1(cles.cleListeVide),
            parent, exporter, liste, QString::fromLatin1(cles.source), QString::fromLatin1(cles.entite));
        co_return;
    }
    // Every group's values, group after group: the selection and the filters play no part.
    QList<ValeurAttribut> valeurs;
    for (const GroupeAttribut& g : charge->groupes)
        valeurs.append(g.valeurs);
    constexpr ClesExport cles = ClesExport::valeursAttributs();
    const ServiceExport definition = ServiceExport::pourValeursAttributs(idLangue);
    const std::function<QCoro::Task<bool>(QList<ValeurAttribut>, QWidget*)> exporter =
        [definition](QList<ValeurAttribut> liste, QWidget* contexte) { return definition.exporter(liste, contexte); };
    co_await HelperScreen::exporterAvecFeedback<ValeurAttribut>(
        QString::fromLatin1(cles.cleErreur), QString::fromLatin1(cles.cleSucces), QString::fromLatin1(cles.cleListeVide),
        parent, exporter, valeurs, QString::fromLatin1(cles.source), QString::fromLatin1(cles.entite));
}

// Gives the keys and the entity type for the deletion texts of either grid. Both use the same
// first key and the name field; they differ in the entity's label and type.
PageGroupesValeurs::TextesSuppression AttributsScreen::_textesSuppression(bool groupes) const
{
    if (groupes)
        return {QStringLiteral("attributs.aucun_groupe_disponible"), QStringLiteral("commun.entites.groupe_attribut"),
                QStringLiteral("name"), TypeEntite::attributGroupe};
    return {QStringLiteral("attributs.aucun_groupe_disponible"), QStringLiteral("commun.entites.valeur_attribut"),
            QStringLiteral("name"), TypeEntite::attributValeur};
}

// The cancel flag is shared, not copied, so the caller and the holder look at the same object
// while the deletion runs. The identifiers and the progress callback are moved, which is sound
// because only one branch runs.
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
