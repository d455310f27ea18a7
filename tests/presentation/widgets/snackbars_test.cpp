// The floating snackbars on a real window, offscreen: the error text broken after each ": ",
// one at a time in the order asked, none for a page destroyed meanwhile, and the persistent
// one that waits for its "OK", by mouse or by keyboard.
#include "presentation/widgets/helper_screen.h"
#include "support/attente_condition.h"
#include "presentation/widgets/hote_snackbars.h"

#include <QApplication>
#include <QColor>
#include <QLineEdit>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class SnackBarsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        _dureeInitiale = HoteSnackBars::dureeParDefaut();
        HoteSnackBars::definirDureeParDefaut(150ms);
        fenetre.resize(900, 600);
        page = new QWidget;
        fenetre.setCentralWidget(page);
        fenetre.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenetre));
    }
    void TearDown() override { HoteSnackBars::definirDureeParDefaut(_dureeInitiale); }

    QWidget* affichee() const
    {
        const auto* hote = fenetre.findChild<HoteSnackBars*>();
        return hote ? hote->snackBarAffichee() : nullptr;
    }
    QString texteAffiche() const
    {
        QWidget* snack = affichee();
        return snack ? snack->findChild<QLabel*>("texteSnackBar")->text() : QString();
    }

    QMainWindow fenetre;
    QWidget* page = nullptr;

private:
    std::chrono::milliseconds _dureeInitiale{};
};

TEST_F(SnackBarsTest, UneErreurPasseALaLigneApresChaqueDeuxPointsPuisDisparait)
{
    HelperScreen::afficherSnackBarErreur(page, "a: b");
    ASSERT_NE(affichee(), nullptr);
    EXPECT_EQ(texteAffiche(), "a:\nb");
    EXPECT_EQ(affichee()->width(), 450);
    EXPECT_TRUE(affichee()->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return affichee() == nullptr; }, 2000));

    // Six causes: five lines shown, the last one marked as cut.
    HelperScreen::afficherSnackBarErreur(page, "1: 2: 3: 4: 5: 6");
    EXPECT_EQ(texteAffiche(), "1:\n2:\n3:\n4:\n5:…");
}

TEST_F(SnackBarsTest, LesSnackBarsPassentChacuneASonTourEtJamaisPourUnePageDetruite)
{
    auto* autrePage = new QWidget(page);
    HelperScreen::afficherSnackBarInfo(page, "premiere");
    HelperScreen::afficherSnackBarWarning(autrePage, "jamais");
    HelperScreen::afficherSnackBarSucces(page, "seconde");
    delete autrePage;

    QStringList vues;
    tests::attendreAuPlus(
        [&] {
            const QString texte = texteAffiche();
            if (!texte.isEmpty() && (vues.isEmpty() || vues.last() != texte))
                vues.append(texte);
            return vues.size() == 2 && affichee() == nullptr;
        },
        3000);
    EXPECT_EQ(vues, (QStringList{"premiere", "seconde"}));

    // Nothing at all for a page already gone.
    HelperScreen::afficherSnackBarInfo(nullptr, "rien");
    EXPECT_EQ(affichee(), nullptr);
}

TEST_F(SnackBarsTest, UneSnackBarAvecActionResteJusquASonOk)
{
    int appels = 0;
    HelperScreen::afficherSnackBarAvecAction(page, "a lire", QColor(0xFFFF9800), 50ms, [&] { ++appels; });
    HelperScreen::afficherSnackBarInfo(page, "ensuite");
    QTest::qWait(300);
    ASSERT_NE(affichee(), nullptr);
    EXPECT_EQ(texteAffiche(), "a lire");

    QTest::mouseClick(affichee()->findChild<QPushButton*>("actionSnackBar"), Qt::LeftButton);
    EXPECT_EQ(appels, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return texteAffiche() == "ensuite"; }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return affichee() == nullptr; }, 2000));

    // By keyboard: Tab from the page's field reaches "OK", Space presses it.
    auto* saisie = new QLineEdit(page);
    saisie->show();
    saisie->setFocus();
    HelperScreen::afficherSnackBarAvecAction(page, "encore", QColor(0xFFE53935), 50ms, [&] { ++appels; });
    auto* ok = affichee()->findChild<QPushButton*>("actionSnackBar");
    for (int i = 0; i < 5 && QApplication::focusWidget() != ok; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), ok);
    QTest::keyClick(ok, Qt::Key_Space);
    EXPECT_EQ(appels, 2);

    // Dismissed: its action does not run.
    HelperScreen::afficherSnackBarAvecAction(page, "ignoree", QColor(0xFFE53935), 50ms, [&] { ++appels; });
    tests::attendreAuPlus([&] { return texteAffiche() == "ignoree"; }, 2000);
    QTest::mouseClick(affichee()->findChild<QToolButton*>("fermerSnackBar"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return affichee() == nullptr; }, 2000));
    EXPECT_EQ(appels, 2);
}

} // namespace
