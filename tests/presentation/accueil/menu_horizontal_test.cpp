// The top menu at both sides of 1400 px: one row of nine buttons and the 90 px selector in a
// 60 px band, or two rows of five columns in an 80 px band with the waiting list over the compact
// selector; the move between them animated. The selectors' entries in English.
#include "fixture_accueil.h"

#include "presentation/widgets/menu/bouton_section.h"
#include "presentation/widgets/menu/menu_horizontal.h"
#include "presentation/widgets/menu/selecteur_langue.h"

#include <QSet>
#include <algorithm>

namespace {

using tests::AccueilTest;

QList<BoutonSection*> boutonsVisibles(QWidget* menu)
{
    QList<BoutonSection*> boutons;
    for (BoutonSection* bouton : menu->findChildren<BoutonSection*>())
        if (bouton->isVisible())
            boutons.append(bouton);
    return boutons;
}

QRect dansLeMenu(QWidget* menu, QWidget* w)
{
    return QRect(w->mapTo(menu, QPoint(0, 0)), w->size());
}

TEST_F(AccueilTest, LeMenuPasseDeDeuxRangeesAUneA1400Pixels)
{
    ouvrir(1399);
    auto* menu = accueil->findChild<MenuHorizontal*>();
    EXPECT_FALSE(menu->estSurUneRangee());
    EXPECT_EQ(menu->height(), 80);
    auto* compact = menu->findChild<SelecteurLangueColonneWidget*>();
    EXPECT_TRUE(compact->isVisible());
    EXPECT_FALSE(menu->findChild<SelecteurLangueWidget*>()->isVisible());
    const QList<BoutonSection*> deuxRangees = boutonsVisibles(menu);
    ASSERT_EQ(deuxRangees.size(), 9);
    BoutonSection* attente = nullptr;
    QSet<int> colonnes;
    for (BoutonSection* b : deuxRangees) {
        colonnes.insert(dansLeMenu(menu, b).x());
        if (b->section() == SectionMenu::listeAttente)
            attente = b;
    }
    EXPECT_EQ(colonnes.size(), 5);
    const QRect rectAttente = dansLeMenu(menu, attente);
    const QRect rectCompact = dansLeMenu(menu, compact);
    EXPECT_EQ(rectAttente.x(), rectCompact.x());
    EXPECT_LT(rectAttente.bottom(), rectCompact.top());

    // Across 1400 px the band moves to 60 px over 400 ms.
    accueil->resize(1400, 800);
    EXPECT_TRUE(menu->estSurUneRangee());
    EXPECT_EQ(menu->height(), 80);
    QSet<int> hauteurs;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            hauteurs.insert(menu->height());
            return menu->height() == 60;
        },
        3000));
    EXPECT_TRUE(std::any_of(hauteurs.cbegin(), hauteurs.cend(), [](int h) { return h > 60 && h < 80; }));
    // The old content fades out, then goes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !compact->isVisible(); }, 2000));
    auto* selecteur = menu->findChild<SelecteurLangueWidget*>();
    EXPECT_TRUE(selecteur->isVisible());
    EXPECT_EQ(selecteur->width(), 90);
    const QList<BoutonSection*> uneRangee = boutonsVisibles(menu);
    ASSERT_EQ(uneRangee.size(), 9);
    for (int i = 0; i < uneRangee.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(uneRangee.at(i)->section(), static_cast<SectionMenu>(i));
        EXPECT_EQ(dansLeMenu(menu, uneRangee.at(i)).y(), dansLeMenu(menu, uneRangee.first()).y());
        EXPECT_LE(qAbs(uneRangee.at(i)->width() - uneRangee.first()->width()), 1);
        if (i > 0)
            EXPECT_GT(dansLeMenu(menu, uneRangee.at(i)).x(), dansLeMenu(menu, uneRangee.at(i - 1)).x());
    }
    EXPECT_GT(dansLeMenu(menu, selecteur).x(), dansLeMenu(menu, uneRangee.last()).right());
}

TEST_F(AccueilTest, EnAnglaisLesSelecteursListentLesLanguesAvecLeursDrapeaux)
{
    Traductions::instance().changerLangue(QStringLiteral("en"));
    ouvrir(1400);
    auto* selecteur = accueil->findChild<SelecteurLangueWidget*>();
    auto* compact = accueil->findChild<SelecteurLangueColonneWidget*>();
    EXPECT_EQ(selecteur->currentData().toString(), QStringLiteral("en"));
    EXPECT_EQ(compact->currentData().toString(), QStringLiteral("en"));
    QStringList entrees;
    QStringList entreesCompactes;
    for (int i = 0; i < 3; ++i) {
        entrees.append(selecteur->itemText(i));
        entreesCompactes.append(compact->itemText(i));
        EXPECT_FALSE(selecteur->itemIcon(i).pixmap(16, 16).isNull()) << i;
        EXPECT_FALSE(compact->itemIcon(i).pixmap(16, 16).isNull()) << i;
    }
    EXPECT_EQ(entrees, (QStringList{"Français", "English", "Español"}));
    EXPECT_EQ(entreesCompactes, (QStringList{traduire("menu.francais"), traduire("menu.anglais"), traduire("menu.espagnol")}));
    EXPECT_EQ(entreesCompactes.first(), QStringLiteral("French"));
}

} // namespace
