// How columns are declared: their width (given, from the width map, else 100, never below the
// minimum), whether they may be edited, and what a grid that is not editable takes away from
// them (moving and the column menu), by mouse on the real header.
#include "presentation/grilles/fenetre_grille.h"

namespace tests {
namespace {

struct CasColonne {
    const char* nom;
    OptionsColonne options;
    int largeur;
    bool lectureSeule;
};

TEST(Colonnes, LargeurEtEditionSelonLesOptions)
{
    const QHash<QString, int> largeurs{{"nom", 220}};
    const QList<CasColonne> cas{
        {"width l'emporte sur la table", {.width = 150, .largeurMap = largeurs}, 150, false},
        {"la table sans width", {.largeurMap = largeurs}, 220, false},
        {"ni l'un ni l'autre", {}, 100, false},
        {"la table sans ce champ", {.largeurMap = QHash<QString, int>{{"autre", 300}}}, 100, false},
        {"sous le minimum", {.width = 30}, 60, false},
        {"minimum donné", {.width = 30, .minimumWidth = 40}, 40, false},
        {"readOnly malgré allowEditing", {.readOnly = true, .allowEditing = true}, 100, true},
        {"allowEditing faux", {.allowEditing = false}, 100, true},
    };
    for (const CasColonne& c : cas) {
        SCOPED_TRACE(c.nom);
        const ColonneGrille colonne = HelperScreen::construireColonne("nom", "Nom", c.options);
        EXPECT_EQ(colonne.largeur, c.largeur);
        EXPECT_EQ(colonne.lectureSeule, c.lectureSeule);

        // The grid draws the width and refuses the edit of a read-only column.
        FenetreGrille ecran;
        ecran.montrer(HelperScreen::construireDataGridComplet(true, {colonne}, 1, lignesExemple(1), {}));
        EXPECT_EQ(ecran.grille->vuePrincipale()->columnWidth(0), c.largeur);
        const bool editable = ecran.grille->modele()->flags(ecran.grille->modele()->index(0, 0)) & Qt::ItemIsEditable;
        EXPECT_EQ(editable, !c.lectureSeule);
    }
}

TEST(Colonnes, UneGrilleNonEditableNeDeplaceNiNOffreDeMenu)
{
    for (const bool editable : {true, false}) {
        SCOPED_TRACE(editable ? "editable" : "non editable");
        FenetreGrille ecran;
        ecran.montrer(HelperScreen::construireDataGridComplet(editable, colonnesExemple(), 2, lignesExemple(2), {}));
        EXPECT_EQ(ecran.grille->objectName(), "datagrid_2");
        QHeaderView* entete = ecran.grille->vuePrincipale()->horizontalHeader();
        EXPECT_EQ(entete->sectionsMovable(), editable);
        EXPECT_EQ(ecran.grille->colonne("nom")->menuColonne, editable);
        EXPECT_EQ(ecran.grille->colonne("nom")->deplacable, editable);

        // A right click on a title opens the column menu only on the editable grid.
        const QPoint titre(entete->sectionViewportPosition(1) + 20, entete->height() / 2);
        QTest::mouseClick(entete->viewport(), Qt::RightButton, {}, titre);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !entreesMenuOuvert().isEmpty() == editable; }, 1000));
        if (auto* menu = QApplication::activePopupWidget())
            menu->close();
        QApplication::processEvents();

        // Dragging the title away moves the column only on the editable grid.
        const QPoint depart(entete->sectionViewportPosition(1) + 20, entete->height() / 2);
        const QPoint arrivee(entete->sectionViewportPosition(3) + entete->sectionSize(3) - 10, entete->height() / 2);
        QTest::mousePress(entete->viewport(), Qt::LeftButton, {}, depart);
        for (int pas = 1; pas <= 10; ++pas) {
            QMouseEvent deplacement(QEvent::MouseMove, depart + (arrivee - depart) * pas / 10, entete->viewport()->mapToGlobal(depart + (arrivee - depart) * pas / 10),
                                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(entete->viewport(), &deplacement);
        }
        QTest::mouseRelease(entete->viewport(), Qt::LeftButton, {}, arrivee);
        EXPECT_EQ(entete->visualIndex(1) != 1, editable);
    }
}

TEST(Colonnes, UnTitrePersonnaliseNAPasDeMenu)
{
    OptionsColonne options;
    options.titleRenderer = [](QPainter&, const QRect&) {};
    EXPECT_FALSE(HelperScreen::construireColonne("nom", "Nom", options).menuColonne);
    EXPECT_TRUE(HelperScreen::construireColonne("nom", "Nom").menuColonne);
}

} // namespace
} // namespace tests
