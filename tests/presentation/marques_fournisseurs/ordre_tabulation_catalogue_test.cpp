// Tab on the brand and supplier pages in reading order: the grid, built once the list came,
// comes right after the page's own controls, before the controls the window holds after the
// page (the home screen's search, its buttons).
#include "fixture_pages_catalogue.h"

#include "presentation/widgets/grille/grille_donnees.h"

#include <QLineEdit>

namespace tests {
namespace {

class OrdreTabulationCatalogueTest : public PagesCatalogueTest {
protected:
    // Tab from the page's menu button until the focus enters the grid or reaches `apres`.
    bool grilleAtteinteAvant(QWidget* apres)
    {
        auto* menu = page->findChild<QWidget*>(QStringLiteral("menuPage"));
        if (!menu)
            return false;
        menu->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 20; ++i) {
            QWidget* focus = QApplication::focusWidget();
            if (!focus || focus == apres)
                return false;
            if (grille()->isAncestorOf(focus))
                return true;
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        return false;
    }
};

TEST_F(OrdreTabulationCatalogueTest, LaGrilleDesMarquesVientAvantLesControlesDeLaFenetreApresLaPage)
{
    connecter(MethodeOperation::api);
    boutiquesEnCache({1});
    marquePartout(1, QStringLiteral("Acme"));
    ASSERT_NO_FATAL_FAILURE(ouvrirMarques(false));
    // Built after the page and before its grid, as the home screen's search is.
    auto* apres = new QLineEdit(fenetre);
    fenetre->layout()->addWidget(apres);
    apres->show();
    fenetre->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fenetre));
    ASSERT_TRUE(attendreCharge());
    EXPECT_TRUE(grilleAtteinteAvant(apres));
}

} // namespace
} // namespace tests
