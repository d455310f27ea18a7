// The read-only settings tab (its count chip, its synchronise button, its grid in the select
// mode filling the width over grey cells) and the scroll to a newly added row.
#include "presentation/grilles/fenetre_grille.h"
#include "config/constantes_interface.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/grille/onglet_configuration.h"
#include "presentation/widgets/pictogrammes.h"

#include <QLabel>
#include <QScrollBar>
#include <QToolButton>

namespace tests {
namespace {

// The grid is built inside the tab and reaches the test only through onLoaded. The other widgets
// are found by object name, so renaming "puceCompte" or "boutonSynchroniser" breaks this test
// without any change in behaviour.
TEST(OngletConfiguration, BandeauEtGrilleEnLecture)
{
    FenetreGrille ecran;
    int synchronisations = 0;
    GrilleDonnees* chargee = nullptr;
    OngletConfiguration onglet;
    onglet.colonnes = colonnesExemple();
    onglet.cleCompte = QStringLiteral("messages_debug.messages_copies");
    // The number ends up in the grid's object name, hence "datagrid_4" below.
    onglet.numeroGrille = 4;
    onglet.icone = Pictogramme::serveurs;
    onglet.infobulleSynchroniser = QStringLiteral("Synchroniser");
    // The count is passed apart from the rows. The chip must show the text of cleCompte with its
    // "count" placeholder filled by 3.
    onglet.nombre = 3;
    onglet.onSynchroniser = [&] { ++synchronisations; };
    onglet.lignes = lignesExemple(3);
    onglet.titre = QStringLiteral("Boutiques");
    onglet.onLoaded = [&](GrilleDonnees* g) { chargee = g; };
    QWidget* contenu = HelperScreen::construireOngletConfiguration(onglet);
    ecran.page->layout()->addWidget(contenu);
    ecran.fenetre.show();
    // Clicks and column widths mean something only once the window is laid out and on screen, so
    // nothing is read before this wait.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ecran.fenetre));

    EXPECT_EQ(contenu->findChild<QLabel*>("puceCompte")->text(),
              traduire(QStringLiteral("messages_debug.messages_copies"), {{QStringLiteral("count"), 3}}));
    auto* bouton = contenu->findChild<QToolButton*>("boutonSynchroniser");
    EXPECT_EQ(bouton->toolTip(), "Synchroniser");
    QTest::mouseClick(bouton, Qt::LeftButton);
    EXPECT_EQ(synchronisations, 1);

    // An ASSERT, since each line after it goes through the pointer, which stays null if onLoaded
    // never ran.
    ASSERT_NE(chargee, nullptr);
    EXPECT_EQ(chargee->objectName(), "datagrid_4");
    EXPECT_FALSE(chargee->estEditable());
    // The grid's own switch and the model's item flag are checked apart: the view asks the flag
    // before it opens an editor.
    const QModelIndex cellule = chargee->modele()->index(0, 1);
    EXPECT_FALSE(chargee->modele()->flags(cellule) & Qt::ItemIsEditable);
    EXPECT_EQ(cellule.data(Qt::BackgroundRole).value<QColor>(), ConstantesInterface::couleurGrisTresClair());

    // The columns share the width.
    QTableView* vue = chargee->vuePrincipale();
    int largeurs = 0;
    for (int c = 0; c < 4; ++c)
        largeurs += vue->columnWidth(c);
    // The sum may be up to 4 pixels off either way: a viewport of 800 accepts 796 to 804.
    EXPECT_NEAR(largeurs, vue->viewport()->width(), 4);
}

// Guards the sharing of a shortage when one column has nothing to give. With a viewport of 800,
// for example, the first column keeps 60 and the other three must fit into the remaining 740.
TEST(OngletConfiguration, UneColonneTenueASonMinimumNeFaitPasDeborderLesAutres)
{
    // Wider than the window in all, the first column at its minimum already: the others give
    // up what it keeps, and no scroll bar appears.
    FenetreGrille ecran;
    OngletConfiguration onglet;
    // The wished widths add up to 60 + 500 + 400 + 300 = 1260 and the minimums to 360, so the last
    // three columns have 900 pixels to give up between them.
    onglet.colonnes = {HelperScreen::construireColonne("id", "Id", {.width = 60, .minimumWidth = 60}),
                       HelperScreen::construireColonne("nom", "Nom", {.width = 500, .minimumWidth = 100}),
                       HelperScreen::construireColonne("ref", "Référence", {.width = 400, .minimumWidth = 100}),
                       HelperScreen::construireColonne("prix", "Prix", {.width = 300, .minimumWidth = 100})};
    onglet.cleCompte = QStringLiteral("messages_debug.messages_copies");
    onglet.nombre = 3;
    onglet.lignes = lignesExemple(3);
    GrilleDonnees* chargee = nullptr;
    onglet.onLoaded = [&](GrilleDonnees* g) { chargee = g; };
    ecran.page->layout()->addWidget(HelperScreen::construireOngletConfiguration(onglet));
    ecran.fenetre.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ecran.fenetre));
    ASSERT_NE(chargee, nullptr);

    QTableView* vue = chargee->vuePrincipale();
    // The case exists only if the viewport is narrower than the 1260 pixels wished for; in a wider
    // one no column would have to shrink.
    ASSERT_LT(vue->viewport()->width(), 1260);
    EXPECT_EQ(vue->columnWidth(0), 60);
    int largeurs = 0;
    for (int c = 0; c < 4; ++c)
        largeurs += vue->columnWidth(c);
    // The tolerance below would accept a sum 4 pixels too wide, enough to overflow. Both checks
    // together allow only the range from 4 pixels under the viewport width up to that width.
    EXPECT_LE(largeurs, vue->viewport()->width());
    EXPECT_NEAR(largeurs, vue->viewport()->width(), 4);
    EXPECT_FALSE(vue->horizontalScrollBar()->isVisible());
}

// A single click must select and report the row, while a double click is reported through its own
// callback and must not open an editor.
TEST(ModeSelection, UnClicSelectionneLaLigneEtLeSignale)
{
    FenetreGrille ecran;
    QList<EvenementLigneGrille> selections;
    QList<EvenementLigneGrille> doubles;
    OptionsDataGrid options;
    options.evenements.onSelected = [&](const EvenementLigneGrille& e) { selections.append(e); };
    options.evenements.onRowDoubleTap = [&](const EvenementLigneGrille& e) { doubles.append(e); };
    ecran.montrer(HelperScreen::construireDataGridComplet(false, colonnesExemple(), 1, lignesExemple(3), options));
    QTableView* vue = ecran.grille->vuePrincipale();
    // The rectangle is in viewport coordinates, so the clicks below are sent to the viewport and
    // not to the view around it.
    const QPoint cellule = vue->visualRect(vue->model()->index(2, 1)).center();
    QTest::mouseClick(vue->viewport(), Qt::LeftButton, {}, cellule);
    ASSERT_EQ(selections.size(), 1);
    // Rows count from 0 while the sample names count from 1, so row 2 holds "Produit 3".
    EXPECT_EQ(selections.first().ligne, 2);
    EXPECT_EQ(selections.first().valeurs.value("nom").toString(), "Produit 3");
    EXPECT_EQ(ecran.grille->lignesSelectionnees(), QList<int>{2});
    QTest::mouseDClick(vue->viewport(), Qt::LeftButton, {}, cellule);
    EXPECT_EQ(doubles.size(), 1);
    EXPECT_FALSE(ecran.grille->estEnEdition());
}

// The scroll is delayed, so the test checks the state right after the call, then after the delay,
// then with a grid deleted in between.
TEST(ScrollerVersDerniereLigne, ApresUnAjoutEtSurUneGrilleVide)
{
    FenetreGrille ecran;
    ecran.montrer(HelperScreen::construireDataGridComplet(true, colonnesExemple(), 1, lignesExemple(30), {}));
    // The thirty sample rows have indexes 0 to 29, so the added one is row 30.
    ecran.grille->ajouterLigne({{"id", 31}, {"nom", "Nouveau"}});
    HelperScreen::scrollerVersDerniereLigne(ecran.grille);
    const auto ligneCourante = [](GrilleDonnees* g) { return g->celluleCourante().value_or(PositionCellule{}).ligne; };
    // The current cell must not have moved yet when the call returns; the wait below then runs the
    // event loop until it has.
    EXPECT_NE(ligneCourante(ecran.grille), 30);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ligneCourante(ecran.grille) == 30; }, 1000));
    EXPECT_EQ(ecran.grille->celluleCourante()->colonne, ecran.grille->colonnesVisiblesOrdonnees().first());
    QTableView* vue = ecran.grille->vuePrincipale();
    // Being the current cell is not enough: the centre of the row's first cell must also lie
    // inside the visible part of the view.
    EXPECT_TRUE(vue->viewport()->rect().contains(vue->visualRect(vue->model()->index(30, 0)).center()));

    // An empty grid: nothing; a grid gone before the delay: nothing either.
    FenetreGrille vide;
    vide.montrer(HelperScreen::construireDataGridComplet(true, colonnesExemple(), 2, {}, {}));
    HelperScreen::scrollerVersDerniereLigne(vide.grille);
    // This second request is still pending when the grid is deleted on the next line. The 250 ms
    // wait lets the delayed work come due within the test. The view pointer taken above must not
    // be used after the deletion.
    HelperScreen::scrollerVersDerniereLigne(ecran.grille);
    delete ecran.grille;
    QTest::qWait(250);
    EXPECT_FALSE(vide.grille->celluleCourante().has_value());
}

} // namespace
} // namespace tests
