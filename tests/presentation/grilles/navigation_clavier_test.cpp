// Keyboard moves of the grids, by real key presses on the views and their cell editors: Tab
// and Shift+Tab go cell by cell, wrap at the row's edge, keep editing on the next row, never
// extend a selection and leave the grid at its ends (Ctrl+Tab from anywhere); Enter starts and
// ends editing in place.
#include "presentation/grilles/fenetre_grille.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>

namespace tests {
namespace {

class NavigationClavierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OptionsDataGrid options;
        options.evenements.onChanged = [this](const ChangementCellule& c) { changements.append(c); };
        // A control before the grid and one after it, in reading order.
        avant = new QPushButton("Avant");
        ecran.page->layout()->addWidget(avant);
        ecran.montrer(HelperScreen::construireDataGridComplet(true, colonnesExemple(), 1, lignesExemple(3), options));
        apres = new QPushButton("Après");
        ecran.page->layout()->addWidget(apres);
        QApplication::processEvents();
    }
    GrilleDonnees& grille() { return *ecran.grille; }
    PositionCellule courante() { return grille().celluleCourante().value_or(PositionCellule{}); }

    FenetreGrille ecran;
    QPushButton* avant = nullptr;
    QPushButton* apres = nullptr;
    QList<ChangementCellule> changements;
};

TEST_F(NavigationClavierTest, TabAuBoutDUneLigneDuMilieuPasseALaLigneSuivanteEtRestaEnEdition)
{
    const int derniere = grille().colonnesVisiblesOrdonnees().last();
    const int premiere = grille().colonnesVisiblesOrdonnees().first();
    grille().definirCelluleCourante(1, derniere);

    ecran.touche(Qt::Key_Tab);
    EXPECT_EQ(courante(), (PositionCellule{2, premiere}));
    EXPECT_FALSE(grille().estEnEdition());

    // Editing the last cell of the middle row: what was typed is committed, and the first cell
    // of the next row is edited again after the next frame.
    grille().definirCelluleCourante(1, derniere);
    ecran.touche(Qt::Key_Return);
    ASSERT_TRUE(grille().estEnEdition());
    auto* editeur = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editeur, nullptr);
    editeur->selectAll();
    QTest::keyClicks(editeur, "12.5");
    ecran.touche(Qt::Key_Tab);
    EXPECT_EQ(courante(), (PositionCellule{2, premiere}));
    ASSERT_EQ(changements.size(), 1);
    EXPECT_EQ(changements.first().champ, "prix");
    EXPECT_EQ(changements.first().nouvelleValeur.toString(), "12.5");
    EXPECT_EQ(changements.first().ligne.value("id").toInt(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return grille().estEnEdition(); }, 1000));
    EXPECT_EQ(courante(), (PositionCellule{2, premiere}));
}

TEST_F(NavigationClavierTest, LesBoutsDeLaGrillePassentAuControleVoisin)
{
    const QList<int> colonnes = grille().colonnesVisiblesOrdonnees();

    grille().vuePrincipale()->setFocus();
    grille().definirCelluleCourante(2, colonnes.last());
    ecran.touche(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), apres);
    EXPECT_EQ(courante(), (PositionCellule{2, colonnes.last()}));

    // Back into the grid from the control after it, then out before it from the first cell.
    ecran.touche(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(grille().isAncestorOf(QApplication::focusWidget()));
    grille().definirCelluleCourante(0, colonnes.first());
    ecran.touche(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), avant);
    EXPECT_EQ(courante(), (PositionCellule{0, colonnes.first()}));

    // Tab from the control before enters the grid; Shift+Tab at the start of a later row
    // still goes to the previous row's last cell.
    ecran.touche(Qt::Key_Tab);
    EXPECT_TRUE(grille().isAncestorOf(QApplication::focusWidget()));
    grille().definirCelluleCourante(1, colonnes.first());
    ecran.touche(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(courante(), (PositionCellule{0, colonnes.last()}));
    EXPECT_TRUE(grille().isAncestorOf(QApplication::focusWidget()));

    // Ctrl+Tab leaves from any cell, forwards; Ctrl+Shift+Tab backwards.
    grille().definirCelluleCourante(1, colonnes.at(1));
    ecran.touche(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), apres);
    grille().vuePrincipale()->setFocus();
    ecran.touche(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), avant);
}

TEST_F(NavigationClavierTest, TabEnEditionSurLaDerniereCelluleValideEtQuitteLaGrille)
{
    const QList<int> colonnes = grille().colonnesVisiblesOrdonnees();
    grille().vuePrincipale()->setFocus();
    grille().definirCelluleCourante(2, colonnes.last());
    ecran.touche(Qt::Key_Return);
    auto* editeur = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editeur, nullptr);
    editeur->selectAll();
    QTest::keyClicks(editeur, "7");
    ecran.touche(Qt::Key_Tab);
    ASSERT_EQ(changements.size(), 1);
    EXPECT_EQ(changements.first().nouvelleValeur.toString(), "7");
    // The editor does not come back after the next frame to pull the focus into the grid.
    QTest::qWait(50);
    EXPECT_FALSE(grille().estEnEdition());
    EXPECT_EQ(QApplication::focusWidget(), apres);

    // Ctrl+Tab while editing a middle cell commits and leaves as well.
    grille().vuePrincipale()->setFocus();
    grille().definirCelluleCourante(1, 1);
    ecran.touche(Qt::Key_Return);
    editeur = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editeur, nullptr);
    editeur->selectAll();
    QTest::keyClicks(editeur, "Bol");
    ecran.touche(Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(changements.size(), 2);
    EXPECT_EQ(changements.last().nouvelleValeur.toString(), "Bol");
    EXPECT_FALSE(grille().estEnEdition());
    EXPECT_EQ(QApplication::focusWidget(), apres);
}

TEST_F(NavigationClavierTest, TabAvecTroisLignesSelectionneesLesDeselectionne)
{
    QTableView* vue = grille().vuePrincipale();
    vue->selectAll();
    grille().definirCelluleCourante(0, 1);
    ASSERT_EQ(grille().lignesSelectionnees().size(), 3);

    ecran.touche(Qt::Key_Tab);
    EXPECT_TRUE(grille().lignesSelectionnees().isEmpty());
    EXPECT_EQ(courante(), (PositionCellule{0, 2}));
}

TEST_F(NavigationClavierTest, EntreeOuvreEtFermeLEditionSansBouger)
{
    grille().definirCelluleCourante(1, 1);
    ecran.touche(Qt::Key_Return);
    ASSERT_TRUE(grille().estEnEdition());
    auto* editeur = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editeur, nullptr);
    editeur->selectAll();
    QTest::keyClicks(editeur, "Tasse");
    ecran.touche(Qt::Key_Return);
    EXPECT_FALSE(grille().estEnEdition());
    EXPECT_EQ(courante(), (PositionCellule{1, 1}));
    ASSERT_EQ(changements.size(), 1);
    EXPECT_EQ(changements.first().ancienneValeur.toString(), "Produit 2");
    EXPECT_EQ(changements.first().nouvelleValeur.toString(), "Tasse");
    EXPECT_EQ(grille().modele()->ligne(1).value("nom").toString(), "Tasse");

    // Enter again edits the same cell again; Enter leaves it unchanged and reports nothing.
    ecran.touche(Qt::Key_Enter);
    EXPECT_TRUE(grille().estEnEdition());
    ecran.touche(Qt::Key_Enter);
    EXPECT_FALSE(grille().estEnEdition());
    EXPECT_EQ(courante(), (PositionCellule{1, 1}));
    EXPECT_EQ(changements.size(), 1);
}

} // namespace
} // namespace tests
