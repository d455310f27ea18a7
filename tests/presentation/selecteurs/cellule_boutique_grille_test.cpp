// The shop column of a real data grid on the real configuration manager: each row drawn as the
// shop face of its own ids, the check menu of a cell opened by a click, Space or Enter, the
// choices written to that row, the menu following the row when the screen changes it, and the
// static chip without menu when the shop has a single shop.
#include "fixture_selecteurs.h"

#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/grille/modele_grille.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/selecteurs/cellule_boutique_selecteur.h"

#include <QMainWindow>
#include <QPainter>
#include <QTableView>

namespace tests {
namespace {

class CelluleBoutiqueGrilleTest : public SelecteursTest {
protected:
    void TearDown() override
    {
        fenetre.reset();
        SelecteursTest::TearDown();
    }

    // An editable grid of rows (id, shop ids) whose "shopIds" column is the shop column.
    GrilleDonnees* montrerGrille(const QList<QString>& ids)
    {
        QList<LigneGrille> lignes;
        for (qsizetype i = 0; i < ids.size(); ++i)
            lignes.append({{"id", static_cast<int>(i + 1)}, {"shopIds", ids.at(i)}});
        fenetre = std::make_unique<QMainWindow>();
        grille = HelperScreen::construireDataGridComplet(
            true,
            {HelperScreen::construireColonne("id", "Id", {.width = 60}),
             HelperScreen::construireColonne("shopIds", "Boutiques", {.width = 160, .selecteurBoutiques = true})},
            1, lignes, {.evenements = {.onChanged = [this](const ChangementCellule& c) { changements.append(c); }}});
        fenetre->setCentralWidget(grille);
        fenetre->resize(500, 300);
        fenetre->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(fenetre.get()));
        activer(fenetre.get());
        EXPECT_NE(grille->celluleBoutiques(), nullptr);
        EXPECT_TRUE(attendreQue([this] { return !grille->celluleBoutiques()->enChargement(); }));
        return grille;
    }

    QTableView* vue() const { return grille->vuePrincipale(); }
    QRect cadre(int ligne) const { return vue()->visualRect(vue()->model()->index(ligne, 1)); }
    QString valeur(int ligne) const { return grille->modele()->ligne(ligne).value("shopIds").toString(); }
    QMenu* menu() const { return grille->celluleBoutiques()->menuOuvert(); }
    // The ticked shops of the open menu (its rows 2.. are the shops).
    QList<int> coches() const
    {
        QList<int> ids;
        for (qsizetype i = 2; i < menu()->actions().size(); ++i)
            if (menu()->actions().at(i)->isChecked())
                ids.append(static_cast<int>(i - 1));
        return ids;
    }
    void cliquerCellule(int ligne)
    {
        activer(fenetre.get());
        QTest::mouseClick(vue()->viewport(), Qt::LeftButton, {}, cadre(ligne).center());
        QApplication::processEvents();
    }
    void cliquerEntree(int entree)
    {
        ASSERT_NE(menu(), nullptr);
        QTest::mouseClick(menu(), Qt::LeftButton, {}, menu()->actionGeometry(menu()->actions().at(entree)).center());
        ASSERT_TRUE(attendreQue([this] { return menu() == nullptr; }));
    }

    std::unique_ptr<QMainWindow> fenetre;
    GrilleDonnees* grille = nullptr;
    QList<ChangementCellule> changements;
};

TEST_F(CelluleBoutiqueGrilleTest, ChaqueLigneDessineeCommeLaFaceDeSesBoutiques)
{
    remplirCache();
    montrerGrille({"1,3", "1,2,3", ""});
    grille->effacerCelluleCourante();
    grille->effacerSelection();
    QApplication::processEvents();
    const QImage image = vue()->viewport()->grab().toImage();
    QFont police = vue()->font();
    police.setPixelSize(13);
    for (int ligne = 0; ligne < 3; ++ligne) {
        const QRect r = cadre(ligne);
        // The face alone on the cell's own background.
        QImage attendue(r.size(), image.format());
        attendue.fill(image.pixelColor(r.left() + 1, r.top() + 1));
        {
            QPainter p(&attendue);
            FaceSelecteur::dessiner(p, QRect(QPoint(0, 0), r.size()).adjusted(4, 4, -4, -4),
                                    CelluleBoutiqueSelecteur::contenu(GrilleDonnees::lireIdsBoutiques(valeur(ligne)),
                                                                      grille->celluleBoutiques()->boutiques()),
                                    police, false, false);
        }
        const QRect interieur = QRect(QPoint(0, 0), r.size()).adjusted(2, 2, -2, -3);
        EXPECT_EQ(image.copy(r).copy(interieur), attendue.copy(interieur)) << "row " << ligne;
    }
}

TEST_F(CelluleBoutiqueGrilleTest, ClicEspaceEtEntreeOuvrentLeMenuDeLaLigne)
{
    remplirCache();
    montrerGrille({"1,3", "1,2,3", ""});

    // A click: the row's ticks; shop 2 added and written to that row only.
    cliquerCellule(0);
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(coches(), (QList<int>{1, 3}));
    cliquerEntree(3);
    EXPECT_EQ(valeur(0), "1,3,2");
    EXPECT_EQ(valeur(1), "1,2,3");
    ASSERT_EQ(changements.size(), 1);
    EXPECT_EQ(changements.first().champ, "shopIds");
    EXPECT_EQ(changements.first().nouvelleValeur.toString(), "1,3,2");

    // Space on the empty row: nothing ticked; all shops chosen.
    grille->definirCelluleCourante(2, 1);
    vue()->setFocus();
    activer(fenetre.get());
    QTest::keyClick(vue(), Qt::Key_Space);
    ASSERT_NE(menu(), nullptr);
    EXPECT_TRUE(coches().isEmpty());
    cliquerEntree(0);
    EXPECT_EQ(valeur(2), "1,2,3");

    // Enter on the second row opens its menu, not a text editor; Escape writes nothing.
    grille->definirCelluleCourante(1, 1);
    vue()->setFocus();
    activer(fenetre.get());
    QTest::keyClick(vue(), Qt::Key_Return);
    ASSERT_NE(menu(), nullptr);
    EXPECT_FALSE(grille->estEnEdition());
    EXPECT_EQ(coches(), (QList<int>{1, 2, 3}));
    QTest::keyClick(menu(), Qt::Key_Escape);
    ASSERT_TRUE(attendreQue([this] { return menu() == nullptr; }));
    EXPECT_EQ(changements.size(), 2);

    // The screen changes the row under an open menu: the choice follows; new rows close it.
    cliquerCellule(0);
    ASSERT_NE(menu(), nullptr);
    grille->modele()->setData(grille->modele()->index(0, 1), "2", Qt::EditRole);
    EXPECT_EQ(grille->celluleBoutiques()->boutiquesChoisies(), QList<int>{2});
    grille->definirLignes({{{"id", 9}, {"shopIds", "1"}}});
    EXPECT_TRUE(attendreQue([this] { return menu() == nullptr; }));
}

TEST_F(CelluleBoutiqueGrilleTest, UneSeuleBoutiqueUnePuceSansMenu)
{
    remplirCache();
    boutiquesLocales({1});
    montrerGrille({"1"});
    EXPECT_EQ(CelluleBoutiqueSelecteur::contenu({1}, grille->celluleBoutiques()->boutiques()).texte, "Toutes");
    cliquerCellule(0);
    EXPECT_EQ(menu(), nullptr);
    grille->definirCelluleCourante(0, 1);
    vue()->setFocus();
    QTest::keyClick(vue(), Qt::Key_Space);
    EXPECT_EQ(menu(), nullptr);
    EXPECT_TRUE(changements.isEmpty());
}

} // namespace
} // namespace tests
