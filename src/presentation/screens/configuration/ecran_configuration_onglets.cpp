// The six data tabs of the settings page: columns, cell drawings, highlights, row menus and
// the three choices (working language, default product tax group, selected shop).
#include "presentation/screens/configuration/ecran_configuration.h"

#include "config/exceptions.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/grille/onglet_configuration.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/pictogrammes.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/utils/service_debug.h"

#include <QMenu>
#include <QPainter>
#include <QPushButton>

namespace {

// The hex literals are read as 0xAARRGGBB, and this QColor constructor ignores the alpha byte, so
// the colours are opaque whatever the first two digits say. This one is the background of a chosen
// row, and of a best image type cell in the image types tab.
const QColor surlignageConfiguration(0xFFE8F5E8);
const QColor bleuPageConfiguration(0xFF1565C0);
const QColor vertMeilleurConfiguration(0xFF388E3C);
// The source name given to the debug service with each message logged from here.
const QString sourceEcranConfiguration = QStringLiteral("ConfigurationScreen");

// Draws the icon at a fixed 20 by 20 around the middle of the cell, whatever the cell's size. A
// zone at (0, 0) of 60 by 40 has its centre at (29, 19), so the icon starts at (19, 9). In a zone
// smaller than 20 pixels the icon goes past the edges.
void peindreIconeConfiguration(QPainter& p, const QRect& zone, Pictogramme icone, const QColor& couleur)
{
    const QRect cible(zone.center().x() - 10, zone.center().y() - 10, 20, 20);
    Pictogrammes::icone(icone, couleur).paint(&p, cible);
}

// The value as text, medium weight.
RenduCellule renduIdentifiantConfiguration()
{
    return {.peindre = [](QPainter& p, const ContexteCellule& c) {
        // Works on a copy of the painter's font, so the family and size already set are kept and
        // only the weight changes.
        QFont police = p.font();
        police.setWeight(QFont::Medium);
        p.setFont(police);
        p.drawText(c.zone, Qt::AlignCenter, c.valeur.isNull() ? QString() : c.valeur.toString());
    }};
}

// Draws a flag as a green tick or a red cross. A null value converts to false and so shows the
// cross, with no third look for "unknown".
RenduCellule renduDrapeauConfiguration()
{
    return {.peindre = [](QPainter& p, const ContexteCellule& c) {
        const bool vrai = c.valeur.toBool();
        peindreIconeConfiguration(p, c.zone, vrai ? Pictogramme::succes : Pictogramme::annuler,
                                  vrai ? QColor(Qt::darkGreen) : QColor(Qt::red));
    }};
}

// Appends the unit at drawing time only, so the row keeps the bare number: 250 in the row is drawn
// as "250px".
RenduCellule renduPixelsConfiguration()
{
    return {.peindre = [](QPainter& p, const ContexteCellule& c) {
        p.setFont(QFont(QStringLiteral("monospace")));
        p.drawText(c.zone, Qt::AlignCenter, c.valeur.toString() + QStringLiteral("px"));
    }};
}

RenduCellule renduTauxConfiguration()
{
    return {.peindre = [](QPainter& p, const ContexteCellule& c) {
        if (c.valeur.isNull()) {
            p.drawText(c.zone, Qt::AlignCenter, QStringLiteral("-"));
            return;
        }
        QFont police = p.font();
        police.setBold(true);
        p.setFont(police);
        p.setPen(bleuPageConfiguration);
        // The default QLocale picks the decimal separator. Format 'g' with 6 keeps at most six
        // significant digits and drops trailing zeros: 20.0 gives "20%", and 5.5 gives "5.5%" or
        // "5,5%" depending on the locale.
        p.drawText(c.zone, Qt::AlignCenter, QLocale().toString(c.valeur.toDouble(), 'g', 6) + QLatin1Char('%'));
    }};
}

// A radio mark, filled on the current choice; a click chooses the row.
RenduCellule renduChoixConfiguration(std::function<bool(const LigneGrille&)> estChoisie,
                                     std::function<void(const LigneGrille&)> choisir)
{
    return {.peindre =
                [estChoisie](QPainter& p, const ContexteCellule& c) {
                    // The predicate is asked again at each paint, but it answers from the id it
                    // captured when the tab was built, so the mark moves only once the tab is
                    // rebuilt.
                    const bool choisie = estChoisie(c.ligne);
                    peindreIconeConfiguration(p, c.zone, choisie ? Pictogramme::radioCoche : Pictogramme::radioVide,
                                              choisie ? bleuPageConfiguration : QColor(Qt::gray));
                },
            .surClic = std::move(choisir)};
}

// True only when there is a choice and the cell holds that id. The null test matters because a
// null QVariant converts to 0 and would otherwise match a chosen id of 0. With no choice made, no
// row matches.
bool memeIdConfiguration(const QVariant& valeur, const std::optional<qint64>& id)
{
    return id && !valeur.isNull() && valeur.toLongLong() == *id;
}

// An absent text becomes an empty string rather than a null QVariant, so the cell holds a string
// either way.
QVariant optionnelConfiguration(const std::optional<QString>& texte)
{
    return texte.value_or(QString());
}

// Orange goes with the menu entries that set a choice, red with the one that removes the default
// tax group.
const QColor orangeMenuConfiguration(0xFFFF9800);
const QColor rougeMenuConfiguration(0xFFE53935);
constexpr Qt::Alignment gaucheConfiguration = Qt::AlignLeft | Qt::AlignVCenter;

// Every column of these tabs is read-only and, unless said otherwise, centred and sortable.
ColonneGrille colonneTexteConfiguration(const QString& cle, const QString& titre, int largeur, int minimum,
                                        Qt::Alignment alignement = Qt::AlignCenter)
{
    return HelperScreen::construireColonne(cle, titre,
                                           {.width = largeur, .minimumWidth = minimum, .textAlign = alignement, .readOnly = true});
}

// Unlike the text columns, this one is declared as a number and has its own drawing. The 60 pixel
// minimum is shared by the tabs; only the width varies.
ColonneGrille colonneIdentifiantConfiguration(const QString& cle, const QString& titre, int largeur)
{
    return HelperScreen::construireColonne(cle, titre,
                                           {.type = TypeColonne::nombre, .width = largeur, .minimumWidth = 60,
                                            .readOnly = true, .renderer = renduIdentifiantConfiguration()});
}

// The "active" flag of a row.
ColonneGrille colonneActifConfiguration(const QString& cle, int largeur)
{
    return HelperScreen::construireColonne(cle, traduire(QStringLiteral("commun.actif")),
                                           {.width = largeur, .minimumWidth = 80, .readOnly = true,
                                            .renderer = renduDrapeauConfiguration()});
}

// The radio column. Its key is "selection", under which the rows store their id and not whether
// they are chosen. Sorting is turned off because it would order the rows by that id, which says
// nothing about the choice.
ColonneGrille colonneChoixConfiguration(const QString& titre, int largeur, int minimum,
                                        std::function<bool(const LigneGrille&)> estChoisie,
                                        std::function<void(const LigneGrille&)> choisir)
{
    return HelperScreen::construireColonne(QStringLiteral("selection"), titre,
                                           {.width = largeur, .minimumWidth = minimum, .readOnly = true,
                                            .allowSorting = false,
                                            .renderer = renduChoixConfiguration(std::move(estChoisie), std::move(choisir))});
}

// The chosen row highlighted, and made current when the grid is loaded.
void surlignerChoixConfiguration(OngletConfiguration& o, const std::function<bool(const LigneGrille&)>& estChoisie)
{
    // Rows that are not chosen get an explicit white instead of no colour. The callback owns a
    // copy of the predicate, so it stays valid after the function that built the tab has returned.
    o.rowColorCallback = [estChoisie](const LigneGrille& l) -> std::optional<QColor> {
        return estChoisie(l) ? surlignageConfiguration : QColor(Qt::white);
    };
    // The rows are copied here, so this must run after o.lignes has been filled; on an empty tab
    // description the loop would find nothing. The predicate only reads values, so the copy and
    // the grid have to hold the rows in the same order.
    o.onLoaded = [estChoisie, lignes = o.lignes](GrilleDonnees* grille) {
        for (int i = 0; i < static_cast<int>(lignes.size()); ++i)
            if (estChoisie(lignes.at(i))) {
                // Column 0 is the radio mark in the tabs that use this, so the current cell is put
                // on column 1, the id. The search stops at the first match; with no choice the
                // current cell is left as it is.
                grille->definirCelluleCourante(i, 1);
                return;
            }
    };
}

} // namespace

// Builds the part the data tabs have in common: title, counter key, icon, rows, stored error, and
// the synchronise and retry callbacks. Callers then add what is their own, such as highlights, a
// row menu or extra buttons, before handing the result to HelperScreen.
OngletConfiguration EcranConfiguration::_ongletDonnees(Onglet index, QList<ColonneGrille> colonnes,
                                                       QList<LigneGrille> lignes)
{
    struct EnTete {
        const char* cleTitre;
        const char* cleCompte;
        Pictogramme icone;
    };
    // Indexed directly by the Onglet value, so the lines must stay in the order of the
    // enumeration. The value methodes gives the array its size, which means the data tabs come
    // before it. A new data tab needs its line at the matching place, or the tabs after it take
    // the wrong titles.
    static const std::array<EnTete, methodes> entetes{{
        {"commun.langues", "configuration.compteur_langues", Pictogramme::langue},
        {"commun.taxes", "configuration.compteur_taxes", Pictogramme::pourcentage},
        {"configuration.titre_types_images", "configuration.compteur_types_images", Pictogramme::image},
        {"commun.colonnes.boutiques", "configuration.compteur_boutiques", Pictogramme::boutique},
        {"commun.adresses", "commun.compteur_adresses", Pictogramme::localisation},
        {"commun.colonnes.pays", "configuration.compteur_pays", Pictogramme::globe},
    }};
    const EnTete& e = entetes.at(static_cast<std::size_t>(index));
    // The callbacks below can be called after the screen is gone. The QPointer becomes null when
    // the screen is destroyed, and each callback tests it before touching a member.
    QPointer<EcranConfiguration> moi(this);
    OngletConfiguration o;
    o.colonnes = std::move(colonnes);
    o.cleCompte = QString::fromLatin1(e.cleCompte);
    // Gives each tab a different number at each rebuild. The index is below 10, so the ranges do
    // not overlap: tab 2 is 32 when the counter is 3, and 42 when it is 4.
    o.numeroGrille = _compteurReconstruction * 10 + index;
    o.icone = e.icone;
    // The taxes tab's tooltip is left untranslated, as its label.
    o.infobulleSynchroniser = index == taxes ? QStringLiteral("Synchroniser") : traduire(QStringLiteral("commun.synchroniser"));
    // Counted before the rows are moved into o.lignes below; after the move the local list could
    // no longer be relied on for its size.
    o.nombre = static_cast<int>(lignes.size());
    o.onSynchroniser = [moi, index] {
        if (moi)
            moi->_chargerOuSynchroniser(index, true);
    };
    o.titre = traduire(QString::fromLatin1(e.cleTitre));
    o.lignes = std::move(lignes);
    // The error stored for this tab, copied at build time. A later error shows only after another
    // build.
    o.erreur = _erreursOnglets.at(static_cast<std::size_t>(index));
    o.onReessayer = [moi, index] {
        if (moi)
            moi->_lancerChargement(index);
    };
    return o;
}

// Opens a menu of one entry at the place of the click and returns at once, without waiting for a
// choice. The action therefore runs later and must capture what it needs by value, with a guarded
// pointer to the screen.
void EcranConfiguration::_ouvrirMenuLigne(const EvenementLigneGrille& evenement, Pictogramme icone, const QColor& couleur,
                                          const QString& texte, const QString& valeur, std::function<void()> action)
{
    auto* menu = new QMenu(this);
    // As popup() does not block, the menu has to outlive this method. It deletes itself when
    // closed, and its parent deletes it if the screen goes first.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* entree = HelperScreen::construireActionMenu(menu, icone, texte, valeur);
    // Replaces the entry's icon with the same one in the colour the caller asked for.
    entree->setIcon(Pictogrammes::icone(icone, couleur));
    // The signal is the menu's and not the entry's: whichever entry is triggered runs the action.
    // This is right only as long as the menu has a single entry.
    connect(menu, &QMenu::triggered, this, [action = std::move(action)](QAction*) { action(); });
    menu->popup(evenement.positionGlobale);
}

QWidget* EcranConfiguration::_construireOngletLangues()
{
    QList<LigneGrille> lignes;
    // The keys must match those of the columns below. The id is stored twice, under "selection"
    // for the radio column and under "idLang", which the highlight, the click and the row menu
    // read.
    for (const Langue& l : _langues)
        lignes.append({{QStringLiteral("selection"), l.idLangue}, {QStringLiteral("idLang"), l.idLangue},
                       {QStringLiteral("nom"), l.nom}, {QStringLiteral("isoCode"), l.isoCode},
                       {QStringLiteral("codeLangue"), l.languageCode}, {QStringLiteral("active"), l.active},
                       {QStringLiteral("formatDate"), l.dateFormatLite}});
    // The choice is copied, so the marks and highlights of this tab stay as they were at build
    // time. Changing _idLangueSelectionnee alone does not move them; _reconstruire() has to
    // follow.
    const std::optional<qint64> choisie = _idLangueSelectionnee;
    const auto estChoisie = [choisie](const LigneGrille& l) { return memeIdConfiguration(l.value(QStringLiteral("idLang")), choisie); };
    QPointer<EcranConfiguration> moi(this);
    // The click looks the language up again by id in the current list instead of keeping a copy of
    // it. If the list no longer holds that id, nothing happens.
    const auto choisir = [moi](const LigneGrille& ligne) {
        if (!moi)
            return;
        for (const Langue& l : moi->_langues)
            if (l.idLangue == ligne.value(QStringLiteral("idLang")).toLongLong())
                demarrerDetache(moi->_selectionnerLangue(l));
    };
    OngletConfiguration o = _ongletDonnees(
        langues,
        {colonneChoixConfiguration(QString(), 60, 60, estChoisie, choisir),
         colonneIdentifiantConfiguration(QStringLiteral("idLang"), traduire(QStringLiteral("commun.colonnes.id")), 110),
         colonneTexteConfiguration(QStringLiteral("nom"), traduire(QStringLiteral("commun.colonnes.nom")), 260, 150,
                                   gaucheConfiguration),
         colonneTexteConfiguration(QStringLiteral("isoCode"), traduire(QStringLiteral("commun.colonnes.code_iso")), 150, 80),
         colonneTexteConfiguration(QStringLiteral("codeLangue"), traduire(QStringLiteral("commun.colonnes.code_langue")), 170, 80),
         colonneActifConfiguration(QStringLiteral("active"), 110),
         colonneTexteConfiguration(QStringLiteral("formatDate"), traduire(QStringLiteral("commun.colonnes.format_date")), 200,
                                   100)},
        std::move(lignes));
    // Needs the rows that _ongletDonnees has just put in o, so it cannot come before that call.
    surlignerChoixConfiguration(o, estChoisie);
    o.onRowSecondaryTap = [moi](const EvenementLigneGrille& e) {
        if (moi)
            moi->_menuLangue(e);
    };
    return HelperScreen::construireOngletConfiguration(std::move(o));
}

// Offers to make the clicked language the working one. With no working language yet, the empty
// optional equals no id, so each row gets the menu.
void EcranConfiguration::_menuLangue(const EvenementLigneGrille& e)
{
    const qint64 id = e.valeurs.value(QStringLiteral("idLang")).toLongLong();
    // The working language cannot be chosen again: its row has no menu.
    if (_idLangueSelectionnee == id)
        return;
    QPointer<EcranConfiguration> moi(this);
    _ouvrirMenuLigne(e, Pictogramme::etoile, orangeMenuConfiguration,
                     traduire(QStringLiteral("configuration.definir_langue_par_defaut")), QStringLiteral("definir"), [moi, id] {
                         if (!moi)
                             return;
                         // Only the id is kept while the menu is open; the language itself is read
                         // from the list as it stands when the entry is triggered.
                         for (const Langue& l : moi->_langues)
                             if (l.idLangue == id)
                                 demarrerDetache(moi->_selectionnerLangue(l));
                     });
}

// Saves the choice first, and changes the screen only if the save did not throw. On failure the
// old language stays marked and the user sees the error. The language is taken by value, so the
// coroutine owns it and does not depend on the list it came from.
QCoro::Task<> EcranConfiguration::_selectionnerLangue(Langue langue)
{
    QPointer<EcranConfiguration> moi(this);
    try {
        // A direct call, not awaited, unlike the saves of the tax group and the shop. This is why
        // the error can be reported inside the catch block.
        _configuration->sauvegarderLangueSelectionnee(langue);
    } catch (const std::exception& e) {
        HelperScreen::afficherSnackBarErreur(this, traduire(QStringLiteral("configuration.erreur_selection_langue"),
                                                            {{QStringLiteral("erreur"), texteErreur(e)}}));
        co_return;
    }
    if (!moi)
        co_return;
    // The id must be set before the rebuild, since the new tab copies it to decide which row is
    // marked.
    _idLangueSelectionnee = langue.idLangue;
    _reconstruire();
    const QString texte = traduire(QStringLiteral("configuration.langue_selectionnee"), {{QStringLiteral("nom"), langue.nom}});
    HelperScreen::afficherSnackBarInfo(this, texte);
    _debug->info(texte, sourceEcranConfiguration);
}

QWidget* EcranConfiguration::_construireOngletTaxes()
{
    QList<LigneGrille> lignes;
    // A group without a rate gets a null QVariant rather than 0, so the rate column draws a dash
    // and a real rate of zero stays distinct as "0%".
    for (const GroupeTaxes& g : _groupesTaxes)
        lignes.append({{QStringLiteral("selection"), g.id}, {QStringLiteral("idTaxRulesGroup"), g.id},
                       {QStringLiteral("nom"), g.nom}, {QStringLiteral("taux"), g.taux ? QVariant(*g.taux) : QVariant()},
                       {QStringLiteral("active"), g.active}});
    // Copied for the closures like the working language: a new default shows only after a rebuild.
    const std::optional<qint64> defaut = _idGroupeTaxeParDefaut;
    const auto estChoisie = [defaut](const LigneGrille& l) {
        return memeIdConfiguration(l.value(QStringLiteral("idTaxRulesGroup")), defaut);
    };
    QPointer<EcranConfiguration> moi(this);
    const auto choisir = [moi](const LigneGrille& ligne) {
        if (!moi)
            return;
        // The radio mark goes through _selectionnerTaxe, which shows an error message on failure.
        // The row menu goes through _definirTaxeParDefaut, which shows none.
        for (const GroupeTaxes& g : moi->_groupesTaxes)
            if (g.id == ligne.value(QStringLiteral("idTaxRulesGroup")).toLongLong())
                demarrerDetache(moi->_selectionnerTaxe(g));
    };
    OngletConfiguration o = _ongletDonnees(
        taxes,
        {colonneChoixConfiguration(QString(), 50, 50, estChoisie, choisir),
         // "ID" reads the same in every language.
         colonneIdentifiantConfiguration(QStringLiteral("idTaxRulesGroup"), QStringLiteral("ID"), 120),
         colonneTexteConfiguration(QStringLiteral("nom"), traduire(QStringLiteral("commun.colonnes.nom")), 350, 200,
                                   gaucheConfiguration),
         HelperScreen::construireColonne(QStringLiteral("taux"), traduire(QStringLiteral("commun.colonnes.taux")),
                                         {.type = TypeColonne::nombre, .width = 130, .minimumWidth = 80, .readOnly = true,
                                          .renderer = renduTauxConfiguration()}),
         colonneActifConfiguration(QStringLiteral("active"), 110)},
        std::move(lignes));
    // Called once o holds its rows, because the function copies them to find the row to make
    // current.
    surlignerChoixConfiguration(o, estChoisie);
    o.onRowSecondaryTap = [moi](const EvenementLigneGrille& e) {
        if (moi)
            moi->_menuTaxe(e);
    };
    return HelperScreen::construireOngletConfiguration(std::move(o));
}

// The menu depends on the row. With group 3 as the default, row 3 offers to remove it, while row 5
// offers to become the default in its place. With no default, each row offers to be set.
void EcranConfiguration::_menuTaxe(const EvenementLigneGrille& e)
{
    const qint64 id = e.valeurs.value(QStringLiteral("idTaxRulesGroup")).toLongLong();
    QPointer<EcranConfiguration> moi(this);
    if (_idGroupeTaxeParDefaut == id) {
        _ouvrirMenuLigne(e, Pictogramme::effacer, rougeMenuConfiguration,
                         traduire(QStringLiteral("configuration.retirer_taxe_par_defaut")), QStringLiteral("retirer"), [moi] {
                             if (moi)
                                 demarrerDetache(moi->_retirerTaxeParDefaut());
                         });
        return;
    }
    _ouvrirMenuLigne(e, Pictogramme::etoile, orangeMenuConfiguration,
                     traduire(QStringLiteral("configuration.definir_taxe_par_defaut")), QStringLiteral("definir"), [moi, id] {
                         if (moi)
                             demarrerDetache(moi->_definirTaxeParDefaut(id));
                     });
}

// Saves the group picked by its radio mark, then marks it and announces it. The group is passed by
// value because the coroutine may be suspended while the list of groups changes.
QCoro::Task<> EcranConfiguration::_selectionnerTaxe(GroupeTaxes groupe)
{
    // Kept in the coroutine's own frame, so it can still be tested after the await even if the
    // screen, and its members with it, has been destroyed meanwhile.
    QPointer<EcranConfiguration> moi(this);
    // The exception is stored instead of being handled in the catch block, so that success and
    // failure both pass the test on moi before anything of the screen is used.
    std::exception_ptr echec;
    try {
        // The id is converted to int for this call, so it has to fit in that type.
        co_await _configuration->sauvegarderMeilleurGroupeTaxeProduits(static_cast<int>(groupe.id));
    } catch (...) {
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    if (echec) {
        HelperScreen::afficherSnackBarErreur(this, traduire(QStringLiteral("configuration.erreur_selection_taxe"),
                                                            {{QStringLiteral("details"), texteErreur(echec)}}));
        co_return;
    }
    // Reached only after a successful save: the mark on screen does not run ahead of the saved
    // setting.
    _idGroupeTaxeParDefaut = groupe.id;
    _reconstruire();
    HelperScreen::afficherSnackBarInfo(this, traduire(QStringLiteral("configuration.taxe_selectionnee"),
                                                      {{QStringLiteral("nom"), groupe.nom}}));
}

// The row menu's way to set the default, knowing only the id. A failure leaves the old default
// marked and shows no message.
QCoro::Task<> EcranConfiguration::_definirTaxeParDefaut(qint64 idGroupe)
{
    QPointer<EcranConfiguration> moi(this);
    bool echec = false;
    try {
        co_await _configuration->sauvegarderMeilleurGroupeTaxeProduits(static_cast<int>(idGroupe));
    } catch (...) {
        // The session settings logged it.
        echec = true;
    }
    // The test on moi guards the members used below, as the screen may have been closed during the
    // save. On failure there is nothing to undo, since no member has been changed yet.
    if (!moi || echec)
        co_return;
    _idGroupeTaxeParDefaut = idGroupe;
    _reconstruire();
    // The name is needed only for the message. If the group is no longer in the list, the default
    // is still set and saved, but nothing is announced.
    for (const GroupeTaxes& g : _groupesTaxes)
        if (g.id == idGroupe)
            HelperScreen::afficherSnackBarInfo(this, traduire(QStringLiteral("configuration.taxe_selectionnee"),
                                                              {{QStringLiteral("nom"), g.nom}}));
}

// Clears the saved default, then the one on screen, with the same silent failure as
// _definirTaxeParDefaut.
QCoro::Task<> EcranConfiguration::_retirerTaxeParDefaut()
{
    QPointer<EcranConfiguration> moi(this);
    bool echec = false;
    try {
        co_await _configuration->retirerMeilleurGroupeTaxeProduits();
    } catch (...) {
        // The session settings logged it.
        echec = true;
    }
    if (!moi || echec)
        co_return;
    // With the optional empty, memeIdConfiguration refuses every id, so the rebuilt tab has no
    // filled radio mark and no highlighted row.
    _idGroupeTaxeParDefaut.reset();
    _reconstruire();
    HelperScreen::afficherSnackBarInfo(this, traduire(QStringLiteral("configuration.taxe_retiree")));
}

// Compares by name, not by id. An entity missing from the map and one stored without a best type
// both give an empty optional, hence false; an empty type name is refused too.
bool EcranConfiguration::_estMeilleurTypePourEntite(const QString& nomType, const QString& cleEntite) const
{
    const std::optional<QString> meilleur = _meilleursTypesParEntite.value(cleEntite, std::nullopt);
    return !nomType.isEmpty() && meilleur && *meilleur == nomType;
}

QWidget* EcranConfiguration::_construireOngletTypesImages()
{
    QList<LigneGrille> lignes;
    for (const TypeImage& t : _typesImages)
        lignes.append({{QStringLiteral("idImageType"), t.id}, {QStringLiteral("nom"), t.nom},
                       {QStringLiteral("largeur"), t.width}, {QStringLiteral("hauteur"), t.height},
                       {QStringLiteral("produits"), t.products}, {QStringLiteral("categories"), t.categories},
                       {QStringLiteral("marques"), t.manufacturers}, {QStringLiteral("fournisseurs"), t.suppliers}});
    // A copy, because the drawing and colour callbacks use it after this method has returned.
    const MeilleursTypesParEntite meilleurs = _meilleursTypesParEntite;
    // Stricter than _estMeilleurTypePourEntite: the type must also be enabled for the entity in
    // this row. If the best type for "produits" is named "large", the row "large" counts as best
    // only when its "produits" flag is true; otherwise it shows a plain red cross.
    const auto estMeilleure = [meilleurs](const LigneGrille& l, const QString& cle) {
        const QString nom = l.value(QStringLiteral("nom")).toString();
        const std::optional<QString> meilleur = meilleurs.value(cle, std::nullopt);
        return l.value(cle).toBool() && !nom.isEmpty() && meilleur && *meilleur == nom;
    };
    // Takes estMeilleure by reference, which is fine because this lambda is called only while the
    // columns are being built here. The drawing inside outlives the method, so it captures its own
    // copies of the predicate and the key.
    const auto colonneMeilleure = [&estMeilleure](const QString& cle, const QString& titre, int largeur) {
        RenduCellule rendu{.peindre = [estMeilleure, cle](QPainter& p, const ContexteCellule& c) {
            const bool vrai = c.valeur.toBool();
            // The best type gets a different green from the other enabled types. This colour is
            // used only when the flag is true; a false flag is drawn in red.
            const QColor vert = estMeilleure(c.ligne, cle) ? vertMeilleurConfiguration : QColor(Qt::darkGreen);
            peindreIconeConfiguration(p, c.zone, vrai ? Pictogramme::succes : Pictogramme::annuler,
                                      vrai ? vert : QColor(Qt::red));
        }};
        return HelperScreen::construireColonne(cle, titre, {.width = largeur, .minimumWidth = 80, .readOnly = true,
                                                            .renderer = std::move(rendu)});
    };
    OngletConfiguration o = _ongletDonnees(
        typesImages,
        {colonneIdentifiantConfiguration(QStringLiteral("idImageType"), traduire(QStringLiteral("commun.colonnes.id")), 100),
         colonneTexteConfiguration(QStringLiteral("nom"), traduire(QStringLiteral("commun.colonnes.nom")), 220, 150,
                                   gaucheConfiguration),
         HelperScreen::construireColonne(QStringLiteral("largeur"), traduire(QStringLiteral("commun.colonnes.largeur")),
                                         {.type = TypeColonne::nombre, .width = 130, .minimumWidth = 80, .readOnly = true,
                                          .renderer = renduPixelsConfiguration()}),
         HelperScreen::construireColonne(QStringLiteral("hauteur"), traduire(QStringLiteral("commun.colonnes.hauteur")),
                                         {.type = TypeColonne::nombre, .width = 140, .minimumWidth = 80, .readOnly = true,
                                          .renderer = renduPixelsConfiguration()}),
         colonneMeilleure(QStringLiteral("produits"), traduire(QStringLiteral("commun.produits")), 140),
         colonneMeilleure(QStringLiteral("categories"), traduire(QStringLiteral("commun.categories")), 160),
         colonneMeilleure(QStringLiteral("marques"), traduire(QStringLiteral("commun.colonnes.fabricants")), 150),
         colonneMeilleure(QStringLiteral("fournisseurs"), traduire(QStringLiteral("commun.fournisseurs")), 170)},
        std::move(lignes));
    // Highlights single cells and not rows, as one type can be the best for products and not for
    // categories. Fields outside the four entities, such as the name or the width, get no colour
    // from here.
    o.cellColorCallback = [estMeilleure](const LigneGrille& l, const QString& champ) -> std::optional<QColor> {
        static const QStringList entites{QStringLiteral("produits"), QStringLiteral("categories"), QStringLiteral("marques"),
                                         QStringLiteral("fournisseurs")};
        if (entites.contains(champ) && estMeilleure(l, champ))
            return surlignageConfiguration;
        return std::nullopt;
    };
    return HelperScreen::construireOngletConfiguration(std::move(o));
}

QWidget* EcranConfiguration::_construireOngletBoutiques()
{
    QList<LigneGrille> lignes;
    for (const Boutique& b : _boutiques)
        lignes.append({{QStringLiteral("selection"), b.idShop}, {QStringLiteral("idShop"), b.idShop},
                       {QStringLiteral("nom"), b.nom}, {QStringLiteral("idGroupe"), b.idShopGroup},
                       {QStringLiteral("active"), b.active}});
    // Empty stands for all shops: no row is then marked, and the button below is the tab's way to
    // come back to that state.
    const std::optional<qint64> choisie = _idBoutiqueSelectionnee;
    const auto estChoisie = [choisie](const LigneGrille& l) { return memeIdConfiguration(l.value(QStringLiteral("idShop")), choisie); };
    QPointer<EcranConfiguration> moi(this);
    const auto choisir = [moi](const LigneGrille& ligne) {
        if (!moi)
            return;
        // Finds the shop in the current list by its id, so a click on a row whose shop has since
        // left the list does nothing.
        for (const Boutique& b : moi->_boutiques)
            if (b.idShop == ligne.value(QStringLiteral("idShop")).toLongLong())
                demarrerDetache(moi->_selectionnerBoutique(b));
    };
    // Created without a parent, then handed to the tab through boutonsSupplementaires further
    // down.
    auto* toutes = new QPushButton(Pictogrammes::icone(Pictogramme::toutEffacer, bleuPageConfiguration),
                                   traduire(QStringLiteral("commun.toutes_boutiques")));
    toutes->setObjectName(QStringLiteral("boutonToutesBoutiques"));
    // Outlined: the choice it makes is a reset, not the tab's main action.
    toutes->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %1;"
                                         " border-radius: 8px; padding: 5px 14px; } QPushButton:focus { border-width: 2px; }")
                              .arg(bleuPageConfiguration.name()));
    connect(toutes, &QPushButton::clicked, this, [moi] {
        // An empty optional means all shops, and follows the same path as a single shop.
        if (moi)
            demarrerDetache(moi->_selectionnerBoutique(std::nullopt));
    });
    OngletConfiguration o = _ongletDonnees(
        boutiques,
        {colonneChoixConfiguration(traduire(QStringLiteral("configuration.choix_boutique")), 80, 60, estChoisie, choisir),
         colonneIdentifiantConfiguration(QStringLiteral("idShop"), traduire(QStringLiteral("commun.colonnes.id")), 80),
         colonneTexteConfiguration(QStringLiteral("nom"), traduire(QStringLiteral("commun.colonnes.nom")), 250, 150,
                                   gaucheConfiguration),
         colonneTexteConfiguration(QStringLiteral("idGroupe"), traduire(QStringLiteral("commun.colonnes.groupe_boutique")), 100,
                                   80),
         colonneActifConfiguration(QStringLiteral("active"), 100)},
        std::move(lignes));
    // Must be set before o is moved into the helper that builds the tab.
    o.boutonsSupplementaires = {toutes};
    surlignerChoixConfiguration(o, estChoisie);
    o.onRowSecondaryTap = [moi](const EvenementLigneGrille& e) {
        if (moi)
            moi->_menuBoutique(e);
    };
    return HelperScreen::construireOngletConfiguration(std::move(o));
}

// The selected shop's row offers to go back to all shops, where the row of the working language
// has no menu at all. The other rows offer to select their shop.
void EcranConfiguration::_menuBoutique(const EvenementLigneGrille& e)
{
    const qint64 id = e.valeurs.value(QStringLiteral("idShop")).toLongLong();
    QPointer<EcranConfiguration> moi(this);
    if (_idBoutiqueSelectionnee == id) {
        _ouvrirMenuLigne(e, Pictogramme::toutEffacer, bleuPageConfiguration, traduire(QStringLiteral("commun.toutes_boutiques")),
                         QStringLiteral("toutes"), [moi] {
                             if (moi)
                                 demarrerDetache(moi->_selectionnerBoutique(std::nullopt));
                         });
        return;
    }
    _ouvrirMenuLigne(e, Pictogramme::etoile, orangeMenuConfiguration,
                     traduire(QStringLiteral("configuration.definir_boutique_par_defaut")), QStringLiteral("definir"), [moi, id] {
                         if (!moi)
                             return;
                         // The shop is looked up when the entry is triggered, as the list may have
                         // changed while the menu was open.
                         for (const Boutique& b : moi->_boutiques)
                             if (b.idShop == id)
                                 demarrerDetache(moi->_selectionnerBoutique(b));
                     });
}

// Handles both a single shop and the return to all shops, given as an empty optional. As with the
// tax group, the save comes first, then the test that the screen still exists, then the error or
// the update.
QCoro::Task<> EcranConfiguration::_selectionnerBoutique(std::optional<Boutique> boutique)
{
    QPointer<EcranConfiguration> moi(this);
    std::exception_ptr echec;
    try {
        co_await _configuration->definirBoutiqueSelectionnee(boutique);
    } catch (...) {
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    // On failure the selected shop and the tab are left untouched, so the screen goes on showing
    // the previous choice.
    if (echec) {
        HelperScreen::afficherSnackBarErreur(this, traduire(QStringLiteral("configuration.erreur_selection_boutique"),
                                                            {{QStringLiteral("details"), texteErreur(echec)}}));
        co_return;
    }
    // Shop 4 gives 4; all shops gives an empty optional, which unmarks every row at the rebuild
    // that follows.
    _idBoutiqueSelectionnee = boutique ? std::optional<qint64>(boutique->idShop) : std::nullopt;
    _reconstruire();
    const QString texte = boutique ? traduire(QStringLiteral("configuration.boutique_selectionnee"),
                                              {{QStringLiteral("nom"), boutique->nom}})
                                   : traduire(QStringLiteral("commun.toutes_boutiques_selectionnees"));
    // The same text goes to the user and to the debug log, as for the working language. The tax
    // group changes only tell the user.
    HelperScreen::afficherSnackBarInfo(this, texte);
    _debug->info(texte, sourceEcranConfiguration);
}

// A tab for reading only: no radio column, highlight or row menu. The company and the postcode may
// be absent and are then stored as empty strings.
QWidget* EcranConfiguration::_construireOngletAdresses()
{
    QList<LigneGrille> lignes;
    for (const Adresse& a : _adresses)
        lignes.append({{QStringLiteral("idAdresse"), a.idAdresse}, {QStringLiteral("idSupplier"), a.idSupplier},
                       {QStringLiteral("alias"), a.alias}, {QStringLiteral("company"), optionnelConfiguration(a.company)},
                       {QStringLiteral("address1"), a.address1}, {QStringLiteral("postcode"), optionnelConfiguration(a.postcode)},
                       {QStringLiteral("city"), a.city}, {QStringLiteral("idCountry"), a.idCountry}});
    // With no callbacks to add, the description goes straight from _ongletDonnees to the helper,
    // without the intermediate variable the tabs with a choice need.
    return HelperScreen::construireOngletConfiguration(_ongletDonnees(
        adresses,
        {colonneIdentifiantConfiguration(QStringLiteral("idAdresse"), traduire(QStringLiteral("commun.colonnes.id")), 80),
         colonneTexteConfiguration(QStringLiteral("idSupplier"), traduire(QStringLiteral("commun.colonnes.id_fournisseur")), 120,
                                   100),
         colonneTexteConfiguration(QStringLiteral("alias"), traduire(QStringLiteral("commun.colonnes.alias")), 150, 100,
                                   gaucheConfiguration),
         colonneTexteConfiguration(QStringLiteral("company"), traduire(QStringLiteral("commun.colonnes.entreprise")), 200, 150,
                                   gaucheConfiguration),
         colonneTexteConfiguration(QStringLiteral("address1"), traduire(QStringLiteral("commun.adresse")), 250, 200,
                                   gaucheConfiguration),
         colonneTexteConfiguration(QStringLiteral("postcode"), traduire(QStringLiteral("commun.colonnes.code_postal")), 120, 80),
         colonneTexteConfiguration(QStringLiteral("city"), traduire(QStringLiteral("commun.colonnes.ville")), 150, 100,
                                   gaucheConfiguration),
         colonneTexteConfiguration(QStringLiteral("idCountry"), traduire(QStringLiteral("commun.colonnes.id_pays")), 100, 80)},
        std::move(lignes)));
}

// Also for reading only. The flag's key here is "actif", not "active" as in the languages, taxes
// and shops tabs; the row and the column must use the same spelling for the tick to be drawn from
// the right value.
QWidget* EcranConfiguration::_construireOngletPays()
{
    QList<LigneGrille> lignes;
    for (const Pays& p : _pays)
        lignes.append({{QStringLiteral("idPays"), p.idPays}, {QStringLiteral("nom"), p.nom},
                       {QStringLiteral("codeIso"), p.isoCode}, {QStringLiteral("prefixeAppel"), p.callPrefix},
                       {QStringLiteral("actif"), p.actif}});
    return HelperScreen::construireOngletConfiguration(_ongletDonnees(
        pays,
        {colonneIdentifiantConfiguration(QStringLiteral("idPays"), traduire(QStringLiteral("commun.colonnes.id")), 80),
         colonneTexteConfiguration(QStringLiteral("nom"), traduire(QStringLiteral("commun.colonnes.nom")), 200, 150,
                                   gaucheConfiguration),
         colonneTexteConfiguration(QStringLiteral("codeIso"), traduire(QStringLiteral("commun.colonnes.code_iso")), 120, 80),
         colonneTexteConfiguration(QStringLiteral("prefixeAppel"), traduire(QStringLiteral("commun.colonnes.prefixe_appel")), 120,
                                   80),
         colonneActifConfiguration(QStringLiteral("actif"), 100)},
        std::move(lignes)));
}
