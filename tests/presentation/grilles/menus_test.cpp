// The column menu and what it does on a live grid (freeze at the start or the end, unfreeze,
// fit, hide), the row menu by right click and by the menu key, the reorganisation dialog by
// clicks on its eyes, and a saved sort across a rebuild of the grid.
#include "presentation/grilles/fenetre_grille.h"
#include "support/attente_condition.h"
#include "presentation/widgets/grille/dialogue_reorganisation_colonnes.h"
#include "presentation/widgets/grille/etat_data_grid.h"
#include "presentation/widgets/grille/vue_grille.h"
#include "presentation/widgets/pictogrammes.h"
#include "support/attente.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>

namespace tests {
namespace {

// Runs the task while `pendant` works on the open menu; waits for the task's end.
void avecMenu(QCoro::Task<> tache, const std::function<void()>& pendant)
{
    // Shared between this function and the wrapper coroutine, whose frame holds its own reference,
    // so the flag is still valid memory if the wait below times out and the task ends later.
    auto fini = std::make_shared<bool>(false);
    // The lambda captures nothing and takes the task and the flag as parameters. Coroutine
    // parameters are moved into the frame, whereas captures would stay in this temporary lambda
    // and dangle at the first suspension.
    auto enveloppe = [](QCoro::Task<> t, std::shared_ptr<bool> f) -> QCoro::Task<> {
        co_await std::move(t);
        *f = true;
    }(std::move(tache), fini);
    // The callbacks use activePopupWidget() directly, so the menu has to be open before `pendant`
    // runs.
    tests::attendreAuPlus([] { return QApplication::activePopupWidget() != nullptr; }, 2000);
    pendant();
    // Waiting runs the event loop, which lets the coroutine resume. `pendant` has to close the
    // menu or choose an entry: otherwise the task never ends and this fails after two seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return *fini; }, 2000));
}

// Fixture with one live grid of five rows. The grid only reports secondary taps into `lignesMenu`;
// the tests open the row menu themselves from the recorded event, as a screen would.
class MenusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QList<ColonneGrille> colonnes = colonnesExemple();
        // Six more columns of 200 add 1200 to the content width, which gives the main view
        // something to scroll. "f" also ends up as the last scrolling column, which the Tab check
        // relies on.
        for (const char* champ : {"a", "b", "c", "d", "e", "f"})
            colonnes.append(HelperScreen::construireColonne(champ, QString(champ).toUpper(), {.width = 200}));
        OptionsDataGrid options;
        options.evenements.onRowSecondaryTap = [this](const EvenementLigneGrille& e) { lignesMenu.append(e); };
        ecran.montrer(HelperScreen::construireDataGridComplet(true, colonnes, 1, lignesExemple(5), options));
    }
    GrilleDonnees* grille() { return ecran.grille; }
    // Opens the column menu, notes its entries and closes it without a choice. Without
    // `avecGrille` the menu gets a null grid. Capturing `vues` by reference works because avecMenu
    // returns only after the callback has run.
    QStringList entreesEntete(const QString& champ, bool avecGrille)
    {
        QStringList vues;
        avecMenu(HelperScreen::afficherMenuContextuelHeader(ecran.page, QPoint(100, 100), true, champ, {}, {},
                                                            avecGrille ? grille() : nullptr),
                 [&] {
                     // Read before closing: afterwards there is no open menu left to list.
                     vues = entreesMenuOuvert();
                     QApplication::activePopupWidget()->close();
                 });
        return vues;
    }

    FenetreGrille ecran;
    QList<EvenementLigneGrille> lignesMenu;
};

TEST_F(MenusTest, EntreesDuMenuDeColonne)
{
    // A free column offers both freezes; frozen at either end, these two give way to a single
    // "unfreeze", so five entries become four. Without a grid just "toggle" and "config" remain,
    // although "nom" is still frozen at the end by then.
    EXPECT_EQ(entreesEntete("nom", true), (QStringList{"freeze_start", "freeze_end", "autofit", "toggle", "config"}));
    grille()->definirPositionFigee("nom", PositionFigee::debut);
    EXPECT_EQ(entreesEntete("nom", true), (QStringList{"unfreeze", "autofit", "toggle", "config"}));
    grille()->definirPositionFigee("nom", PositionFigee::fin);
    EXPECT_EQ(entreesEntete("nom", true), (QStringList{"unfreeze", "autofit", "toggle", "config"}));
    EXPECT_EQ(entreesEntete("nom", false), (QStringList{"toggle", "config"}));
}

TEST_F(MenusTest, LesChoixDuMenuDeColonneAgissentSurLaGrille)
{
    int basculements = 0;
    int reorganisations = 0;
    // Goes through one whole menu: open, choose `valeur`, wait for the task's end. The effects can
    // therefore be checked as soon as it returns.
    const auto choisir = [&](const QString& champ, const QString& valeur) {
        avecMenu(HelperScreen::afficherMenuContextuelHeader(
                     ecran.page, QPoint(100, 100), true, champ, [&] { ++reorganisations; }, [&] { ++basculements; },
                     grille()),
                 [&] { EXPECT_TRUE(choisirDansMenuOuvert(valeur)); });
    };
    // A model index, not a position on screen. It stays the same when the column is frozen and
    // applies to the main and the frozen views alike, which differ in the columns they hide.
    const int prix = grille()->modele()->indiceColonne("prix");

    // Frozen at the end: it stays in sight while the scrolling columns go right.
    choisir("prix", "freeze_end");
    EXPECT_EQ(grille()->colonne("prix")->figee, PositionFigee::fin);
    // Delivers the pending layout and show events, so that the visibility and geometry read below
    // are up to date.
    QApplication::processEvents();
    QTableView* fin = grille()->vueFin();
    EXPECT_TRUE(fin->isVisible());
    EXPECT_FALSE(fin->isColumnHidden(prix));
    EXPECT_TRUE(grille()->vuePrincipale()->isColumnHidden(prix));
    QScrollBar* barre = grille()->vuePrincipale()->horizontalScrollBar();
    // Stops the test if there is nothing to scroll, since the checks after the scroll would then
    // prove nothing.
    ASSERT_GT(barre->maximum(), 0);
    barre->setValue(barre->maximum());
    QApplication::processEvents();
    // visualRect() answers in viewport coordinates, so the cell is mapped to the grid before being
    // compared with the grid's rect. The second check is in the viewport's own coordinates and
    // catches a cell cut off by the frozen view itself.
    const QRect cellule = fin->visualRect(fin->model()->index(0, prix));
    const QRect dansGrille(fin->viewport()->mapTo(grille(), cellule.topLeft()), cellule.size());
    EXPECT_TRUE(grille()->rect().contains(dansGrille)) << dansGrille.x() << "," << dansGrille.y();
    EXPECT_TRUE(fin->viewport()->rect().contains(cellule));
    // Tab goes from the last scrolling column into the frozen one.
    grille()->definirCelluleCourante(0, grille()->modele()->indiceColonne("f"));
    // "prix" was declared before "f" but now comes after it on screen: Tab follows the displayed
    // order, not the model's.
    ecran.touche(Qt::Key_Tab);
    EXPECT_EQ(grille()->celluleCourante()->colonne, prix);

    choisir("prix", "unfreeze");
    EXPECT_EQ(grille()->colonne("prix")->figee, PositionFigee::aucune);
    EXPECT_FALSE(grille()->vuePrincipale()->isColumnHidden(prix));
    // "prix" was the one column frozen at the end, so the whole container of that view disappears
    // with it.
    EXPECT_FALSE(fin->parentWidget()->isVisible());

    choisir("nom", "freeze_start");
    EXPECT_FALSE(grille()->vueDebut()->isColumnHidden(grille()->modele()->indiceColonne("nom")));

    // Widened first so that fitting has something to shrink: the result must lie from 60 up to,
    // but not including, 300.
    grille()->vuePrincipale()->horizontalHeader()->resizeSection(grille()->modele()->indiceColonne("ref"), 300);
    choisir("ref", "autofit");
    EXPECT_LT(grille()->largeurColonne("ref"), 300);
    EXPECT_GE(grille()->largeurColonne("ref"), 60);

    choisir("ref", "toggle");
    choisir("ref", "config");
    // One call each also shows that the four earlier choices, the freezes, "unfreeze" and
    // "autofit", called neither callback.
    EXPECT_EQ(basculements, 1);
    EXPECT_EQ(reorganisations, 1);

    // Closed without a choice: nothing.
    avecMenu(HelperScreen::afficherMenuContextuelHeader(ecran.page, QPoint(100, 100), true, "ref",
                                                        [&] { ++reorganisations; }, [&] { ++basculements; }, grille()),
             [] { QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape); });
    EXPECT_EQ(basculements, 1);
    EXPECT_EQ(reorganisations, 1);
}

TEST_F(MenusTest, MenuDeLigneSelonLaSelection)
{
    const QList<EntreeMenu> simples{{Pictogramme::modifier, "Modifier", "modifier"}};
    const QList<EntreeMenu> multiples{{Pictogramme::cloner, "Exporter", "exporter"}};
    QList<QPair<bool, int>> construits;
    // Builds the delete entry, last in the menu, and records the arguments it was given. For
    // example (true, 3) gives "Supprimer 3", while (false, 1) gives plain "Supprimer".
    const auto derniere = [&](bool multiple, int nombre) {
        construits.append({multiple, nombre});
        return EntreeMenu{Pictogramme::supprimer, multiple ? QStringLiteral("Supprimer %1").arg(nombre) : "Supprimer",
                          "supprimer"};
    };
    QStringList actions;
    QTableView* vue = grille()->vuePrincipale();

    // Right click on a row: the grid reports it; the screen opens the row menu there.
    QTest::mouseClick(vue->viewport(), Qt::LeftButton, {}, vue->visualRect(vue->model()->index(1, 1)).center());
    const QPoint point = vue->visualRect(vue->model()->index(1, 1)).center();
    // QTest's mouse clicks do not produce a context menu event, so it is built by hand with both
    // the viewport and the global position. sendEvent() delivers it synchronously, hence no wait
    // before the checks.
    QContextMenuEvent clic(QContextMenuEvent::Mouse, point, vue->viewport()->mapToGlobal(point));
    QApplication::sendEvent(vue->viewport(), &clic);
    ASSERT_EQ(lignesMenu.size(), 1);
    EXPECT_EQ(lignesMenu.first().ligne, 1);
    EXPECT_EQ(lignesMenu.first().champ, "nom");
    avecMenu(HelperScreen::afficherMenuContextuel(derniere, simples, ecran.page,
                                                  [&](QString a) { actions.append(a); }, lignesMenu.first().positionGlobale,
                                                  grille(), multiples),
             [&] {
                 EXPECT_EQ(entreesMenuOuvert(), (QStringList{"modifier", "supprimer"}));
                 QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
             });
    EXPECT_TRUE(actions.isEmpty());

    // Three rows selected, the menu key: the rows' entries and the plural delete entry.
    vue->selectionModel()->select(QItemSelection(vue->model()->index(0, 0), vue->model()->index(2, 0)),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ecran.touche(Qt::Key_Menu);
    // The second report comes from the key, so last() below gives the position the grid chose for
    // it. A size of 1 would mean reusing the right click's event.
    ASSERT_EQ(lignesMenu.size(), 2);
    avecMenu(HelperScreen::afficherMenuContextuel(derniere, simples, ecran.page,
                                                  [&](QString a) { actions.append(a); }, lignesMenu.last().positionGlobale,
                                                  grille(), multiples),
             [&] {
                 EXPECT_EQ(entreesMenuOuvert(), (QStringList{"exporter", "supprimer"}));
                 EXPECT_TRUE(choisirDansMenuOuvert("supprimer"));
             });
    EXPECT_EQ(actions, QStringList{"supprimer"});
    // One call per menu opened: the dismissed one for a single row, then the one for rows 0 to 2,
    // selected as whole rows.
    EXPECT_EQ(construits, (QList<QPair<bool, int>>{{false, 1}, {true, 3}}));

    // Shift and the menu key: the current column's menu, the grid's own when nobody listens.
    grille()->definirCelluleCourante(0, grille()->modele()->indiceColonne("ref"));
    QString champMenu;
    // The handle is kept so that this one listener can be removed below, which is what makes the
    // grid fall back to its own menu.
    auto connexion = QObject::connect(grille(), &GrilleDonnees::menuColonneDemande,
                                      [&](const QString& champ, const QPoint&) { champMenu = champ; });
    ecran.touche(Qt::Key_Menu, Qt::ShiftModifier);
    EXPECT_EQ(champMenu, "ref");
    QObject::disconnect(connexion);
    ecran.touche(Qt::Key_Menu, Qt::ShiftModifier);
    // The grid opens its own menu with no task for the test to await, so both the menu and its
    // effect on the column are polled.
    ASSERT_TRUE(QTest::qWaitFor([] { return !entreesMenuOuvert().isEmpty(); }, 1000));
    EXPECT_TRUE(choisirDansMenuOuvert("toggle"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return grille()->colonne("ref")->masquee; }, 1000));
}

TEST_F(MenusTest, DialogueDeReorganisation)
{
    // The map and the list are shared with the dialogue, which writes into them directly. The test
    // reads the results here rather than through the callbacks, which carry no values.
    auto visibilite = std::make_shared<QHash<QString, bool>>(QHash<QString, bool>{{"nom", true}, {"ref", false}});
    auto ordre = std::make_shared<QStringList>(QStringList{"nom", "ref", "prix"});
    int changements = 0;
    int reinitialisations = 0;
    auto fini = std::make_shared<bool>(false);
    // Same wrapper as in avecMenu, written out because the test needs the dialogue open across
    // many steps. A QCoro task starts running at once, so the dialogue can be looked up right
    // after this call.
    auto tache = [](QCoro::Task<> t, std::shared_ptr<bool> f) -> QCoro::Task<> {
        co_await std::move(t);
        *f = true;
    }(HelperScreen::afficherDialogueReorganisationColonnes(
          visibilite, ecran.page, [](const QString& champ) { return champ.toUpper(); }, [&] { ++changements; },
          [&] { ++reinitialisations; }, ordre),
      fini);
    auto* dialogue = ecran.fenetre.findChild<DialogueReorganisationColonnes*>();
    ASSERT_NE(dialogue, nullptr);
    // Clicks and eye zones need a window that is really shown and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialogue));
    QListWidget* liste = dialogue->liste();
    EXPECT_EQ(liste->size(), QSize(400, 500));
    ASSERT_EQ(liste->count(), 3);
    // The text comes from the label function, "prix" becoming "PRIX". The item keeps the field
    // name under UserRole and its visibility under UserRole + 1.
    EXPECT_EQ(liste->item(2)->text(), "PRIX");
    // "prix" is missing from the map: hidden, and shown at the first click on its eye.
    EXPECT_FALSE(liste->item(2)->data(Qt::UserRole + 1).toBool());
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, dialogue->zoneOeil(2).center());
    EXPECT_TRUE(visibilite->value("prix"));
    EXPECT_EQ(changements, 1);
    EXPECT_TRUE(liste->item(2)->data(Qt::UserRole + 1).toBool());
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, dialogue->zoneOeil(0).center());
    EXPECT_FALSE(visibilite->value("nom"));
    EXPECT_EQ(changements, 2);

    // A row dropped lower moves its field in the caller's list.
    dialogue->deplacer(0, 2);
    // The target is the index after removal: taking "nom" out leaves ref, prix, and index 2 then
    // puts it last.
    EXPECT_EQ(*ordre, (QStringList{"ref", "prix", "nom"}));
    EXPECT_EQ(liste->item(0)->text(), "REF");

    dialogue->findChild<QPushButton*>("boutonOrdreParDefaut")->click();
    EXPECT_EQ(reinitialisations, 1);
    // Restoring the default order calls back but leaves the dialogue open; the task ends with the
    // close button.
    EXPECT_FALSE(*fini);
    dialogue->findChild<QPushButton*>("boutonFermer")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return *fini; }, 2000));
}

TEST_F(MenusTest, LeDialogueDeReorganisationSeConduitAuClavier)
{
    auto visibilite = std::make_shared<QHash<QString, bool>>(QHash<QString, bool>{{"nom", true}, {"ref", true}, {"prix", true}});
    auto ordre = std::make_shared<QStringList>(QStringList{"nom", "ref", "prix"});
    int changements = 0;
    auto fini = std::make_shared<bool>(false);
    auto tache = [](QCoro::Task<> t, std::shared_ptr<bool> f) -> QCoro::Task<> {
        co_await std::move(t);
        *f = true;
    }(HelperScreen::afficherDialogueReorganisationColonnes(
          visibilite, ecran.page, [](const QString& champ) { return champ; }, [&] { ++changements; }, {}, ordre),
      fini);
    auto* dialogue = ecran.fenetre.findChild<DialogueReorganisationColonnes*>();
    ASSERT_NE(dialogue, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialogue));
    QListWidget* liste = dialogue->liste();
    // Focus arrives through the event loop once the window is active. The keys below count on the
    // list having it without any click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == liste; }, 1000));
    const auto courant = [&] { return liste->currentItem() ? liste->currentItem()->data(Qt::UserRole).toString() : QString(); };
    EXPECT_EQ(courant(), "nom");

    // Each key on the current column, then the order, the column still current and the changes.
    struct Cas {
        Qt::Key touche;
        Qt::KeyboardModifiers modificateurs;
        QStringList ordre;
        const char* courant;
        // The running total since the dialogue opened, not the change made by this one key.
        int changements;
    };
    // The cases depend on their order, as each starts from the state the previous one left. Up
    // without a modifier goes from "nom" at row 2 to "prix" at row 1, which is why the next case
    // moves "prix" above "ref".
    const QList<Cas> cas{
        {Qt::Key_Down, Qt::AltModifier, {"ref", "nom", "prix"}, "nom", 1},
        {Qt::Key_Down, Qt::ControlModifier, {"ref", "prix", "nom"}, "nom", 2},
        {Qt::Key_Down, Qt::AltModifier, {"ref", "prix", "nom"}, "nom", 2},  // already last
        {Qt::Key_Up, Qt::NoModifier, {"ref", "prix", "nom"}, "prix", 2},    // only moves the focus
        {Qt::Key_Up, Qt::AltModifier, {"prix", "ref", "nom"}, "prix", 3},
        {Qt::Key_Up, Qt::ControlModifier, {"prix", "ref", "nom"}, "prix", 3}, // already first
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.ordre.join(QLatin1Char(',')).toStdString());
        QTest::keyClick(liste, c.touche, c.modificateurs);
        EXPECT_EQ(*ordre, c.ordre);
        EXPECT_EQ(courant(), c.courant);
        EXPECT_EQ(changements, c.changements);
        // The rows shown must follow too, not just the caller's list.
        EXPECT_EQ(liste->item(0)->data(Qt::UserRole).toString(), c.ordre.first());
    }

    // Space switches the current column's eye.
    QTest::keyClick(liste, Qt::Key_Space);
    EXPECT_FALSE(visibilite->value("prix"));
    EXPECT_FALSE(liste->currentItem()->data(Qt::UserRole + 1).toBool());

    // The buttons: "up" is off on the first row, Tab reaches "down", Space moves the column.
    auto* monter = dialogue->findChild<QPushButton*>("boutonMonterColonne");
    auto* descendre = dialogue->findChild<QPushButton*>("boutonDescendreColonne");
    // "prix" is current on row 0, so it cannot go up. Tab skips a disabled button, which is why
    // the next stop is "down".
    EXPECT_FALSE(monter->isEnabled());
    QTest::keyClick(liste, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), descendre);
    QTest::keyClick(descendre, Qt::Key_Space);
    EXPECT_EQ(*ordre, (QStringList{"ref", "prix", "nom"}));
    // "prix" went from row 0 to row 1, so there is again a row above it.
    EXPECT_TRUE(monter->isEnabled());
    // The focus stayed on the button: Shift+Tab reaches the one before.
    QTest::keyClick(descendre, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), monter);
    QTest::keyClick(monter, Qt::Key_Space);
    EXPECT_EQ(*ordre, (QStringList{"prix", "ref", "nom"}));

    QTest::keyClick(dialogue, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return *fini; }, 2000));
}

TEST_F(MenusTest, UnTriSauveSurvitALaReconstruction)
{
    // Two clicks on the title: descending.
    QHeaderView* entete = grille()->vuePrincipale()->horizontalHeader();
    const int prix = grille()->modele()->indiceColonne("prix");
    // Ten in from the section's left edge, at mid-height, to stay off the border, where a press
    // could start a resize instead of a sort.
    const QPoint titre(entete->sectionViewportPosition(prix) + 10, entete->height() / 2);
    QTest::mouseClick(entete->viewport(), Qt::LeftButton, {}, titre);
    QTest::mouseClick(entete->viewport(), Qt::LeftButton, {}, titre);
    const EtatDataGrid etat = HelperScreen::sauvegarderEtatDataGrid(grille());
    EXPECT_EQ(etat.champTrie, "prix");
    EXPECT_EQ(etat.ordre, Qt::DescendingOrder);

    OptionsDataGrid options;
    // The state is restored from the grid's own loaded event, once the grid exists. `etat` is
    // captured by reference and therefore has to outlive the grids built with these options.
    options.evenements.onLoaded = [&](GrilleDonnees* g) { HelperScreen::restaurerEtatDataGrid(g, etat); };
    FenetreGrille autre;
    autre.montrer(HelperScreen::construireDataGridComplet(true, colonnesExemple(), 2, lignesExemple(5), options));
    // The index from the first grid still fits: the sample columns come first there, with the
    // extra ones appended after them. Descending order puts the price 14 on top.
    EXPECT_EQ(autre.grille->vuePrincipale()->model()->index(0, prix).data(Qt::EditRole).toDouble(), 14.0);
    EXPECT_EQ(autre.grille->champTrie(), "prix");

    // Its column gone: nothing is sorted.
    FenetreGrille sansPrix;
    // Same options, so the restore runs here too, with a saved field this grid does not have.
    sansPrix.montrer(HelperScreen::construireDataGridComplet(
        true, {HelperScreen::construireColonne("id", "Id"), HelperScreen::construireColonne("nom", "Nom")}, 3,
        lignesExemple(5), options));
    EXPECT_EQ(sansPrix.grille->champTrie(), std::nullopt);
    EXPECT_EQ(sansPrix.grille->vuePrincipale()->model()->index(0, 0).data().toInt(), 1);
    // Saving again gives an empty state: the missing "prix" is not carried along.
    EXPECT_EQ(HelperScreen::sauvegarderEtatDataGrid(sansPrix.grille), EtatDataGrid{});
}

TEST_F(MenusTest, LeFiltreDeColonneSAppliqueApres300Ms)
{
    QHeaderView* entete = grille()->vuePrincipale()->horizontalHeader();
    const int nom = grille()->modele()->indiceColonne("nom");
    // zoneFiltre() belongs to EnteteGrille, so the cast relies on the main view using that class
    // for its header; static_cast does not check it.
    auto* enteteGrille = static_cast<EnteteGrille*>(entete);
    QTest::mouseClick(entete->viewport(), Qt::LeftButton, {}, enteteGrille->zoneFiltre(nom).center());
    auto* champ = qobject_cast<QLineEdit*>(QApplication::activePopupWidget());
    ASSERT_NE(champ, nullptr);
    // Text from the middle of "Produit 3": the filter looks inside the value, not just at its
    // start, and one of the five rows matches.
    QTest::keyClicks(champ, "duit 3");
    QTest::qWait(150);
    // Halfway through the delay the five rows are still there; the wait below then leaves ample
    // time for the filter to apply.
    EXPECT_EQ(grille()->nombreLignes(), 5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return grille()->nombreLignes() == 1; }, 1000));
    // The filter leaves the model whole, so displayed row 0 has to be translated into its model
    // row before reading the id.
    EXPECT_EQ(grille()->modele()->ligne(grille()->ligneModele(0)).value("id").toInt(), 3);
}

} // namespace
} // namespace tests
