// The top menu at both sides of 1400 px: one row of nine buttons and the 90 px selector in a
// 60 px band, or two rows of five columns in an 80 px band with the waiting list over the compact
// selector; the move between them animated. The selectors' entries in English.
#include "fixture_accueil.h"
#include "support/horloge_animations.h"

#include "presentation/widgets/menu/bouton_section.h"
#include "presentation/widgets/menu/menu_horizontal.h"
#include "presentation/widgets/menu/selecteur_langue.h"

#include <QSet>
#include <algorithm>

namespace {

using tests::AccueilTest;
using tests::HorlogeAnimations;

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

    // Across 1400 px the band moves to 60 px over 400 ms, on a clock the test moves.
    HorlogeAnimations horloge;
    accueil->resize(1400, 800);
    EXPECT_TRUE(menu->estSurUneRangee());
    EXPECT_EQ(menu->height(), 80);
    horloge.avancer(std::chrono::milliseconds(200));
    EXPECT_GT(menu->height(), 60);
    EXPECT_LT(menu->height(), 80);
    EXPECT_TRUE(compact->isVisible());
    // The old content fades out, then goes.
    horloge.avancer(std::chrono::milliseconds(250));
    EXPECT_EQ(menu->height(), 60);
    EXPECT_FALSE(compact->isVisible());
    auto* selecteur = menu->findChild<SelecteurLangueWidget*>();
    EXPECT_TRUE(selecteur->isVisible());
    EXPECT_EQ(selecteur->width(), 90);
    const QList<BoutonSection*> uneRangee = boutonsVisibles(menu);
    ASSERT_EQ(uneRangee.size(), 9);
    for (int i = 0; i < uneRangee.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(uneRangee.at(i)->section(), static_cast<SectionMenu>(i));
        EXPECT_EQ(dansLeMenu(menu, uneRangee.at(i)).y(), dansLeMenu(menu, uneRangee.first()).y());
        if (i > 0)
            EXPECT_GT(dansLeMenu(menu, uneRangee.at(i)).x(), dansLeMenu(menu, uneRangee.at(i - 1)).x());
    }
    EXPECT_GT(dansLeMenu(menu, selecteur).x(), dansLeMenu(menu, uneRangee.last()).right());
}

// From 1400 px every label reads whole in each language, and which section is current (its
// label in bold) moves no button: the layout follows the width alone.
TEST_F(AccueilTest, AMilleQuatreCentsPixelsChaqueLibelleSeLitEnEntier)
{
    ouvrir(1400);
    auto* menu = accueil->findChild<MenuHorizontal*>();
    ASSERT_TRUE(menu->estSurUneRangee());
    for (const char* langue : {"fr", "en", "es"}) {
        SCOPED_TRACE(langue);
        Traductions::instance().changerLangue(QString::fromLatin1(langue));
        // The new labels reach the buttons, then their sizes the layout.
        QApplication::processEvents();
        QApplication::processEvents();
        menu = accueil->findChild<MenuHorizontal*>();
        const QList<BoutonSection*> boutons = boutonsVisibles(menu);
        ASSERT_EQ(boutons.size(), 9);
        QList<QRect> places;
        for (BoutonSection* b : boutons) {
            EXPECT_EQ(b->libelleAffiche(), b->text());
            places.append(dansLeMenu(menu, b));
        }
        for (const SectionMenu section : {SectionMenu::caracteristiques, SectionMenu::listeAttente}) {
            const auto bouton = std::find_if(boutons.cbegin(), boutons.cend(),
                                             [section](BoutonSection* b) { return b->section() == section; });
            QTest::mouseClick(*bouton, Qt::LeftButton);
            QApplication::processEvents();
            QApplication::processEvents();
            for (int i = 0; i < boutons.size(); ++i) {
                EXPECT_EQ(dansLeMenu(menu, boutons.at(i)), places.at(i)) << i;
                EXPECT_EQ(boutons.at(i)->libelleAffiche(), boutons.at(i)->text()) << i;
            }
        }
    }
    Traductions::instance().changerLangue(QStringLiteral("fr"));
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
    // Each language named in its own language, whatever the interface's.
    EXPECT_EQ(entreesCompactes, (QStringList{"Français", "English", "Español"}));
}

} // namespace
