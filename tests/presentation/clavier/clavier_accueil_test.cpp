// The home screen with the application's look, by the keyboard alone: every Tab stop of the
// servers page shows where the focus is, and a user goes from the menu to the actions of the
// servers page and of the waiting list (Enter presses a button as Space does)
// and back out to the menu.
#include "presentation/accueil/fixture_accueil.h"

#include "presentation/theme_application.h"
#include "presentation/widgets/clavier_application.h"
#include "presentation/widgets/data_display/carte_serveur.h"
#include "presentation/widgets/dialogs/dialog_ajout_serveur.h"
#include "presentation/widgets/menu/bouton_section.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QToolButton>

namespace tests {
namespace {

class ClavierAccueilTest : public AccueilTest {
protected:
    void SetUp() override
    {
        AccueilTest::SetUp();
        appliquerThemeApplication(*qApp);
        // The real pages of every section.
        serveurBloc = std::make_shared<ServeurBloc>();
        accueil = new AccueilScreen(serveurBloc);
        accueil->resize(1400, 800);
        accueil->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(accueil));
        accueil->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(accueil));
    }

    BoutonSection* boutonMenu(SectionMenu section) const
    {
        for (BoutonSection* bouton : accueil->findChildren<BoutonSection*>())
            if (bouton->section() == section && bouton->isVisible())
                return bouton;
        return nullptr;
    }

    static QWidget* focus() { return QApplication::focusWidget(); }

    // Tab (or Shift+Tab) until the focus is on a widget that passes, at most `pas` presses.
    template <typename Predicat>
    bool tabulerJusqua(Predicat predicat, bool arriere = false, int pas = 40)
    {
        for (int i = 0; i < pas; ++i) {
            QTest::keyClick(focus(), Qt::Key_Tab, arriere ? Qt::ShiftModifier : Qt::NoModifier);
            QApplication::processEvents();
            if (focus() && predicat(focus()))
                return true;
        }
        return false;
    }

    // The demonstration servers, chosen by keys in the empty page (they stay in the local store
    // for the next tests of this program).
    void serveursDeDemonstration()
    {
        QTest::qWait(100);
        if (accueil->findChildren<CarteServeurWidget*>().size() >= 2)
            return;
        QPushButton* demo = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            demo = accueil->findChild<QPushButton*>(QStringLiteral("boutonServeursDemo"));
            return demo && demo->isVisible();
        }, 5000));
        demo->setFocus(Qt::TabFocusReason);
        QTest::keyClick(demo, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return accueil->findChildren<CarteServeurWidget*>().size() >= 2; }, 10000));
        QApplication::processEvents();
    }

    // The window around a widget, drawn as it is now.
    QImage autourDe(QWidget* widget) const
    {
        const QRect zone(widget->mapTo(accueil, QPoint(0, 0)), widget->size());
        return accueil->grab(zone.adjusted(-3, -3, 3, 3)).toImage();
    }
};

TEST_F(ClavierAccueilTest, ChaqueArretDeTabulationMontreLeFocus)
{
    serveursDeDemonstration();
    BoutonSection* premier = boutonMenu(SectionMenu::serveurs);
    ASSERT_NE(premier, nullptr);
    premier->setFocus(Qt::TabFocusReason);
    QList<QWidget*> arrets;
    QStringList invisibles;
    for (int i = 0; i < 80; ++i) {
        QWidget* ici = focus();
        ASSERT_NE(ici, nullptr);
        if (arrets.contains(ici))
            break;
        arrets.append(ici);
        const QImage avecFocus = autourDe(ici);
        ici->clearFocus();
        QApplication::processEvents();
        const QImage sansFocus = autourDe(ici);
        ici->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        if (avecFocus == sansFocus)
            invisibles.append(QString::fromLatin1(ici->metaObject()->className()) + QLatin1Char('#') + ici->objectName());
        QTest::keyClick(ici, Qt::Key_Tab);
        QApplication::processEvents();
    }
    // The menu, the page's header buttons, every card's buttons, the status bar.
    EXPECT_GE(arrets.size(), 15);
    EXPECT_TRUE(invisibles.isEmpty()) << invisibles.join(u' ').toStdString();
    EXPECT_TRUE(anneauFocusDessine(accueil->findChild<QPushButton*>(QStringLiteral("boutonAjouter"))));
}

TEST_F(ClavierAccueilTest, DuMenuAuxActionsDeLaPageEtRetour)
{
    BoutonSection* serveurs = boutonMenu(SectionMenu::serveurs);
    ASSERT_NE(serveurs, nullptr);
    serveurs->setFocus(Qt::TabFocusReason);
    // Enter on a section button chooses it, as Space does.
    QTest::keyClick(serveurs, Qt::Key_Return);
    EXPECT_EQ(accueil->sectionActuelle(), SectionMenu::serveurs);

    // Into the page: its add button, pressed with Enter, opens the server editor.
    ASSERT_TRUE(tabulerJusqua([](QWidget* w) { return w->objectName() == QLatin1String("boutonAjouter"); }));
    QTest::keyClick(focus(), Qt::Key_Return);
    DialogAjoutServeur* dialogue = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        dialogue = accueil->findChild<DialogAjoutServeur*>();
        return dialogue && dialogue->isVisible();
    }, 5000));
    // Escape leaves it, and the focus comes back to the page.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialogue));
    ASSERT_TRUE(QTest::qWaitFor([&] { return focus() && dialogue->isAncestorOf(focus()); }, 2000));
    QTest::keyClick(focus(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogue || !dialogue->isVisible(); }, 5000));
    // The window manager gives the window back its activation; the add button has the focus again.
    accueil->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(accueil));
    EXPECT_EQ(focus(), accueil->findChild<QPushButton*>(QStringLiteral("boutonAjouter")));

    // The demonstration servers by Enter, then a card's connect button is reached by Tab.
    serveursDeDemonstration();
    auto* carte = accueil->findChildren<CarteServeurWidget*>().value(0);
    ASSERT_NE(carte, nullptr);
    accueil->findChild<QPushButton*>(QStringLiteral("boutonAjouter"))->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(tabulerJusqua([](QWidget* w) { return w->objectName() == QLatin1String("boutonConnecter"); }));

    // And back out to the menu with Shift+Tab.
    EXPECT_TRUE(tabulerJusqua([](QWidget* w) { return qobject_cast<BoutonSection*>(w) != nullptr; }, true));
}

TEST_F(ClavierAccueilTest, DuMenuAuxFiltresDeLaListeDAttenteEtRetour)
{
    BoutonSection* section = boutonMenu(SectionMenu::listeAttente);
    ASSERT_NE(section, nullptr);
    section->setFocus(Qt::TabFocusReason);
    QTest::keyClick(section, Qt::Key_Return);
    EXPECT_EQ(accueil->sectionActuelle(), SectionMenu::listeAttente);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        auto* vide = accueil->findChild<QWidget*>(QStringLiteral("listeAttenteVide"));
        return vide && vide->isVisible();
    }, 5000));

    // The failed-changes chip, pressed with Enter, is chosen (drawn as the chosen one); Enter
    // again clears the filter.
    ASSERT_TRUE(tabulerJusqua([](QWidget* w) { return w->objectName() == QLatin1String("chip_echec"); }));
    QWidget* chip = focus();
    const QString libre = chip->styleSheet();
    QTest::keyClick(chip, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chip->styleSheet() != libre; }, 2000));
    QTest::keyClick(chip, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return chip->styleSheet() == libre; }, 2000));
    EXPECT_EQ(focus(), chip);

    // And out to the menu with Shift+Tab.
    ASSERT_TRUE(QTest::qWaitFor([&] { return focus() != nullptr; }, 2000));
    EXPECT_TRUE(tabulerJusqua([](QWidget* w) { return qobject_cast<BoutonSection*>(w) != nullptr; }, true));
}

} // namespace
} // namespace tests
