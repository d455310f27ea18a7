// Keyboard moves of the grids, by real key presses on the views and their cell editors: Tab
// and Shift+Tab go cell by cell, wrap at the row's edge, keep editing on the next row, never
// extend a selection and stay at the grid's ends; Enter starts and ends editing in place.
#include "presentation/grilles/fenetre_grille.h"

#include <QItemSelectionModel>
#include <QLineEdit>

namespace tests {
namespace {

class NavigationClavierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OptionsDataGrid options;
        options.evenements.onChanged = [this](const ChangementCellule& c) { changements.append(c); };
        ecran.montrer(HelperScreen::construireDataGridComplet(true, colonnesExemple(), 1, lignesExemple(3), options));
    }
    GrilleDonnees& grille() { return *ecran.grille; }
    PositionCellule courante() { return grille().celluleCourante().value_or(PositionCellule{}); }

    FenetreGrille ecran;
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

TEST_F(NavigationClavierTest, LesBoutsDeLaGrilleRetiennentLaCellule)
{
    const QList<int> colonnes = grille().colonnesVisiblesOrdonnees();
    grille().definirCelluleCourante(2, colonnes.last());
    ecran.touche(Qt::Key_Tab);
    EXPECT_EQ(courante(), (PositionCellule{2, colonnes.last()}));
    EXPECT_EQ(QApplication::focusWidget(), grille().vuePrincipale());

    grille().definirCelluleCourante(0, colonnes.first());
    ecran.touche(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(courante(), (PositionCellule{0, colonnes.first()}));
    EXPECT_EQ(QApplication::focusWidget(), grille().vuePrincipale());

    // Shift+Tab at the start of a later row goes to the previous row's last cell.
    grille().definirCelluleCourante(1, colonnes.first());
    ecran.touche(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(courante(), (PositionCellule{0, colonnes.last()}));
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
