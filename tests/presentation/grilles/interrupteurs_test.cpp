// The two-click boolean cells of a grid, by clicks on the real view: the first click arms
// (and enlarges) the switch, a click on another switch moves the arming there, a second click
// on the armed switch confirms once; a cell that is not active ignores clicks.
#include "presentation/grilles/fenetre_grille.h"
#include "presentation/widgets/grille/toggle_booleen.h"

namespace tests {
namespace {

class InterrupteursTest : public ::testing::Test {
protected:
    void construire(std::function<bool(const LigneGrille&)> actif = {})
    {
        armee = std::make_shared<CelluleArmee>();
        ToggleBoolSecurise toggle;
        toggle.valeur = [](const LigneGrille& l) { return l.value("actif").toBool(); };
        toggle.onArmer = [this](const LigneGrille& l) { armements.append(l.value("id").toInt()); };
        toggle.onConfirmer = [this](const LigneGrille& l) { confirmations.append(l.value("id").toInt()); };
        toggle.actif = std::move(actif);
        toggle.cleCellule = [](const LigneGrille& l) {
            return HelperScreen::genererCleCellule(TypeEntite::produit, l.value("id").toLongLong(), "active");
        };
        toggle.celluleArmee = armee;
        QList<LigneGrille> lignes;
        for (int id = 1; id <= 3; ++id)
            lignes.append({{"id", id}, {"actif", id % 2 == 1}});
        ecran.montrer(HelperScreen::construireDataGridComplet(
            true,
            {HelperScreen::construireColonne("id", "Id"),
             HelperScreen::construireColonne("actif", "Actif", {.type = TypeColonne::booleen, .renderer = toggle.rendu()})},
            1, lignes, {}));
    }
    void cliquer(int ligne)
    {
        QTableView* vue = ecran.grille->vuePrincipale();
        QTest::mouseClick(vue->viewport(), Qt::LeftButton, {}, vue->visualRect(vue->model()->index(ligne, 1)).center());
        QApplication::processEvents();
    }
    static QString cle(int id) { return HelperScreen::genererCleCellule(TypeEntite::produit, id, "active"); }

    FenetreGrille ecran;
    std::shared_ptr<CelluleArmee> armee;
    QList<int> armements;
    QList<int> confirmations;
};

TEST_F(InterrupteursTest, PremierClicArmeDeuxiemeConfirme)
{
    construire();
    cliquer(0);
    EXPECT_EQ(armee->cle(), cle(1));
    EXPECT_EQ(armements, QList<int>{1});
    EXPECT_TRUE(confirmations.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return armee->echelle(cle(1)) == 1.25; }, 1000));

    cliquer(1);
    EXPECT_EQ(armee->cle(), cle(2));
    EXPECT_EQ(armements, (QList<int>{1, 2}));
    EXPECT_TRUE(confirmations.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return armee->echelle(cle(1)) == 1.0 && armee->echelle(cle(2)) == 1.25; }, 1000));

    cliquer(1);
    EXPECT_EQ(armee->cle(), std::nullopt);
    EXPECT_EQ(confirmations, QList<int>{2});
    EXPECT_EQ(armements.size(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return armee->echelle(cle(2)) == 1.0; }, 1000));

    // The next click arms again rather than confirming twice.
    cliquer(1);
    EXPECT_EQ(confirmations, QList<int>{2});
    EXPECT_EQ(armee->cle(), cle(2));
}

TEST_F(InterrupteursTest, EspaceArmePuisConfirmeCommeDeuxClics)
{
    construire();
    QTableView* vue = ecran.grille->vuePrincipale();
    ecran.grille->definirCelluleCourante(1, 1);
    ecran.touche(Qt::Key_Space);
    EXPECT_EQ(armee->cle(), cle(2));
    EXPECT_EQ(armements, QList<int>{2});
    EXPECT_TRUE(confirmations.isEmpty());
    ecran.touche(Qt::Key_Space);
    EXPECT_EQ(confirmations, QList<int>{2});
    EXPECT_EQ(armee->cle(), std::nullopt);
    // Enter runs the cell's click too, and Space never selected rows on the way.
    ecran.touche(Qt::Key_Return);
    EXPECT_EQ(armee->cle(), cle(2));
    EXPECT_TRUE(vue->selectionModel()->selectedRows().isEmpty());
    // On a plain cell Space does what it always did: no click anywhere.
    ecran.grille->definirCelluleCourante(0, 0);
    ecran.touche(Qt::Key_Space);
    EXPECT_EQ(armements, (QList<int>{2, 2}));
    EXPECT_EQ(confirmations, QList<int>{2});
}

TEST_F(InterrupteursTest, InactifIgnoreLesClics)
{
    construire([](const LigneGrille& l) { return l.value("id").toInt() != 2; });
    cliquer(1);
    cliquer(1);
    EXPECT_TRUE(armements.isEmpty());
    EXPECT_TRUE(confirmations.isEmpty());
    EXPECT_EQ(armee->cle(), std::nullopt);
    // The hand pointer only over the cells that react.
    QTableView* vue = ecran.grille->vuePrincipale();
    QTest::mouseMove(vue->viewport(), vue->visualRect(vue->model()->index(1, 1)).center());
    EXPECT_NE(vue->viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(vue->viewport(), vue->visualRect(vue->model()->index(0, 1)).center());
    EXPECT_EQ(vue->viewport()->cursor().shape(), Qt::PointingHandCursor);
}

TEST(ToggleBooleen, GlisseEn200Ms)
{
    std::unique_ptr<ToggleBooleen> toggle(HelperScreen::construireToggleBooleen(false));
    EXPECT_EQ(toggle->size(), QSize(36, 20));
    toggle->show();
    const auto vert = [&] {
        const QColor c = toggle->grab().toImage().pixelColor(8, 10);
        return c.green() > 150 && c.red() < 120;
    };
    EXPECT_FALSE(vert());
    toggle->definirValeur(true);
    EXPECT_TRUE(toggle->valeur());
    EXPECT_FALSE(vert());
    EXPECT_TRUE(QTest::qWaitFor(vert, 1000));
}

} // namespace
} // namespace tests
