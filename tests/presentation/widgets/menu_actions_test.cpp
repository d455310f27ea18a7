// The entries of action menus: value, icon size, the tooltip of a disabled entry, the delete
// entry drawn in red while the others keep the menu's colour, the edit icon in blue, and the
// entry's layout (48 px high, the 20 px icon 12 px from the edge, a 14 px label).
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/pictogrammes.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QStyle>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Pixels of the entry's label area that are clearly red.
int pixelsRouges(QMenu& menu, QAction* action)
{
    const QImage image = menu.grab().toImage();
    const QRect zone = menu.actionGeometry(action).adjusted(30, 0, 0, 0);
    int rouges = 0;
    for (int y = zone.top(); y <= zone.bottom(); ++y)
        for (int x = zone.left(); x <= zone.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 120 && c.blue() < 120)
                ++rouges;
        }
    return rouges;
}

TEST(MenuActions, ValeurIconeInfobulleEtSupprimerEnRouge)
{
    QMenu menu;
    QAction* modifier = HelperScreen::construireActionMenu(&menu, Pictogramme::modifier, "Modifier", "modifier");
    QAction* cloner = HelperScreen::construireActionMenu(&menu, Pictogramme::cloner, "Cloner", "cloner", false, "Pas maintenant");
    QAction* supprimer = HelperScreen::construireActionMenu(&menu, Pictogramme::supprimer, "Supprimer", "supprimer");
    EXPECT_EQ(menu.actions(), (QList<QAction*>{modifier, cloner, supprimer}));
    EXPECT_EQ(modifier->data().toString(), "modifier");
    EXPECT_TRUE(modifier->isEnabled());
    EXPECT_FALSE(cloner->isEnabled());
    EXPECT_EQ(cloner->toolTip(), "Pas maintenant");
    EXPECT_TRUE(menu.toolTipsVisible());
    EXPECT_EQ(menu.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &menu), 20);

    menu.ensurePolished();
    menu.adjustSize();
    EXPECT_GT(pixelsRouges(menu, supprimer), 0);
    EXPECT_EQ(pixelsRouges(menu, modifier), 0);
}

TEST(MenuActions, EntreeDe48PixelsIconePuisLibelleEtModifierEnBleu)
{
    QMenu menu;
    QAction* modifier = HelperScreen::construireActionMenu(&menu, Pictogramme::modifier, "Modifier", "modifier");
    QAction* cloner = HelperScreen::construireActionMenu(&menu, Pictogramme::cloner, "Cloner", "cloner");
    menu.ensurePolished();
    menu.adjustSize();
    EXPECT_EQ(menu.font().pixelSize(), 14);
    for (QAction* action : {modifier, cloner})
        EXPECT_EQ(menu.actionGeometry(action).height(), 48) << action->text().toStdString();

    // The blue edit icon inside its 20 px box, 12 px from the entry's left edge.
    const QImage image = menu.grab().toImage();
    const QRect entree = menu.actionGeometry(modifier);
    int bleus = 0;
    int gauche = entree.width();
    int droite = -1;
    for (int y = entree.top(); y <= entree.bottom(); ++y)
        for (int x = entree.left(); x <= entree.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > 180 && c.red() < 100 && c.green() > 100 && c.green() < 160) {
                ++bleus;
                gauche = std::min(gauche, x - entree.left());
                droite = std::max(droite, x - entree.left());
            }
        }
    EXPECT_GT(bleus, 0);
    EXPECT_GE(gauche, 12);
    EXPECT_LT(droite, 32);
}

} // namespace
