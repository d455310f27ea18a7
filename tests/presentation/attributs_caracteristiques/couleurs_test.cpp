// The colour picker: the conversions between a colour, its text and its hue, saturation and
// lightness, then the picker driven by keys and the mouse, offscreen.
#include "presentation/widgets/glissiere_degrade.h"
#include "presentation/widgets/selecteur_couleur.h"
#include "support/attente.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Pins both directions of the text conversion. Writing gives upper case with a leading "#";
// reading ignores case, does without the "#", and falls back to white when the text does not hold
// exactly six hexadecimal digits.
TEST(ConversionsCouleur, TexteVersCouleurEtRetour)
{
    EXPECT_EQ(SelecteurCouleur::couleurVersHex(Qt::white), QStringLiteral("#FFFFFF"));
    EXPECT_EQ(SelecteurCouleur::couleurVersHex(QColor(10, 176, 60)), QStringLiteral("#0AB03C"));
    // Alpha is dropped on the way to text: the same channels at alpha 20 give the same seven
    // characters as the opaque colour.
    EXPECT_EQ(SelecteurCouleur::couleurVersHex(QColor(10, 176, 60, 20)), QStringLiteral("#0AB03C"));

    struct Cas {
        const char* texte;
        QColor attendue;
    };
    const QColor blanc(Qt::white);
    // The rejected texts sit close to accepted ones. "##12345" is seven characters long, as a good
    // text is, but has five digits. "#+12345" and "# 12345" have six characters after the "#",
    // which a number parser tolerant of signs or spaces would take.
    const Cas cas[] = {
        {"#0AB03C", QColor(10, 176, 60)},
        {"#0ab03c", QColor(10, 176, 60)},
        {"0ab03c", QColor(10, 176, 60)},
        {"##0AB03C", QColor(10, 176, 60)},
        {"#ff0000", QColor(255, 0, 0)},
        {"#FFF", blanc},
        {"", blanc},
        {"##12345", blanc},
        {"#12345G", blanc},
        {"#+12345", blanc},
        {"# 12345", blanc},
        {"#1234567", blanc},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.texte);
        const QColor couleur = SelecteurCouleur::hexVersCouleur(QString::fromUtf8(c.texte));
        EXPECT_EQ(couleur, c.attendue);
        EXPECT_EQ(couleur.alpha(), 255);
    }

    // Any opaque colour survives its text; the text is always seven characters long.
    QRandomGenerator hasard(42);
    // The fixed seed gives the same 500 colours on each run, so a failure can be reproduced.
    // bounded(256) stops at 255, the top of a channel, and ASSERT ends the test at the first
    // mismatch instead of reporting up to 500 of them.
    for (int i = 0; i < 500; ++i) {
        const QColor couleur(hasard.bounded(256), hasard.bounded(256), hasard.bounded(256));
        const QString texte = SelecteurCouleur::couleurVersHex(couleur);
        ASSERT_EQ(texte.size(), 7);
        ASSERT_EQ(SelecteurCouleur::hexVersCouleur(texte), couleur) << texte.toStdString();
    }
}

// Hue is in degrees, saturation and lightness run from 0 to 1. The test fixes known values one
// way, then checks that going there and back loses nothing.
TEST(ConversionsCouleur, TeinteSaturationLuminosite)
{
    struct Cas {
        QColor couleur;
        double teinte, saturation, luminosite;
    };
    // The last row shows the wrap below 360: with red at 1, green at 0 and blue at 128/255, the
    // hue is 360 - 60 * 128/255 = 329.88, and the lightness is (1 + 0) / 2 = 0.5.
    const Cas cas[] = {
        {Qt::white, 0, 0, 1},
        {Qt::black, 0, 0, 0},
        {QColor(255, 0, 0), 0, 1, 0.5},
        {QColor(0, 255, 0), 120, 1, 0.5},
        {QColor(0, 0, 255), 240, 1, 0.5},
        // Greys have hue 0, where the toolkit says -1.
        {QColor(128, 128, 128), 0, 0, 128 / 255.0},
        {QColor(255, 0, 128), 329.88, 1, 0.5},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(SelecteurCouleur::couleurVersHex(c.couleur).toStdString());
        const CouleurTsl tsl = SelecteurCouleur::versTsl(c.couleur);
        // The looser tolerance on the hue is there because the table writes 329.88 with two
        // decimals; the other two values are exact up to floating point.
        EXPECT_NEAR(tsl.teinte, c.teinte, 0.01);
        EXPECT_NEAR(tsl.saturation, c.saturation, 1e-9);
        EXPECT_NEAR(tsl.luminosite, c.luminosite, 1e-9);
    }
    // And back, rounded to the nearest on each channel.
    QRandomGenerator hasard(7);
    // A conversion that truncated instead of rounding could land one step lower on a channel,
    // which exact equality over many colours would catch.
    for (int i = 0; i < 500; ++i) {
        const QColor couleur(hasard.bounded(256), hasard.bounded(256), hasard.bounded(256));
        ASSERT_EQ(SelecteurCouleur::depuisTsl(SelecteurCouleur::versTsl(couleur)), couleur)
            << SelecteurCouleur::couleurVersHex(couleur).toStdString();
    }
    // The two ends of the ranges: at lightness 1 hue and saturation no longer count, and hue 360
    // is the same red as hue 0.
    EXPECT_EQ(SelecteurCouleur::depuisTsl({200, 0.7, 1}), QColor(Qt::white));
    EXPECT_EQ(SelecteurCouleur::depuisTsl({360, 1, 0.5}), QColor(255, 0, 0));
}

class SelecteurCouleurTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent.resize(500, 400);
        parent.show();
        // The keyboard focus tests need a window that is really shown. A fatal failure here keeps
        // the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    }

    // Opens the picker and finds its dialog.
    QCoro::Task<std::optional<QColor>> ouvrir(QColor initiale)
    {
        // The task stands for the user's answer, so it is not awaited here: the caller keeps it,
        // acts on the dialog, then waits for it. Awaiting it at this point would block with nobody
        // to close the dialog.
        auto tache = SelecteurCouleur::afficher(&parent, initiale);
        // Polls for up to 100 turns of 10 ms, about a second. The loop ends as soon as dialogue is
        // set, so a test that opens a second picker must clear that pointer first.
        for (int i = 0; i < 100 && !dialogue; ++i) {
            for (QDialog* d : parent.findChildren<QDialog*>())
                if (d->isVisible())
                    dialogue = d;
            if (!dialogue)
                tests::patienter(std::chrono::milliseconds(10));
        }
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value. The callers therefore check selecteur before using it.
        EXPECT_TRUE(dialogue);
        if (dialogue) {
            selecteur = dialogue->findChild<SelecteurCouleur*>();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(dialogue));
        }
        return tache;
    }

    // Types through key events, so that the field's own filtering applies to each character. The
    // field is emptied first and passes through incomplete texts on the way to the full one.
    void taperHex(const QString& texte)
    {
        QLineEdit* hex = selecteur->champHex();
        hex->setFocus();
        hex->selectAll();
        QTest::keyClick(hex, Qt::Key_Delete);
        QTest::keyClicks(hex, texte);
    }

    // The three sliders' positions, as the user sees them.
    QList<int> positions() const
    {
        return {selecteur->glissiereTeinte()->value(), selecteur->glissiereSaturation()->value(),
                selecteur->glissiereLuminosite()->value()};
    }

    QWidget parent;
    // Guarded pointers: they become null if the dialog is destroyed, rather than dangling between
    // two openings.
    QPointer<QDialog> dialogue;
    QPointer<SelecteurCouleur> selecteur;
};

TEST_F(SelecteurCouleurTest, UnTexteCompletDeplaceLesCurseursEtEntreeValide)
{
    auto reponse = ouvrir(Qt::white);
    ASSERT_TRUE(selecteur);
    EXPECT_EQ(dialogue->width(), 400);
    EXPECT_EQ(selecteur->champHex()->text(), QStringLiteral("#FFFFFF"));
    // White is hue 0, saturation 0, lightness 1; the last two are shown on a scale of 0 to 1000.
    EXPECT_EQ(positions(), (QList<int>{0, 0, 1000}));
    EXPECT_TRUE(selecteur->champHex()->hasFocus());

    // Only hexadecimal digits and "#", seven at most.
    taperHex(QStringLiteral("#zz0a0B0c9"));
    // The two "z" are refused, "#0a0B0c" fills the seven places and the final "9" no longer fits.
    // The case stays as typed.
    EXPECT_EQ(selecteur->champHex()->text(), QStringLiteral("#0a0B0c"));
    taperHex(QStringLiteral("#ff0000"));
    EXPECT_EQ(selecteur->champHex()->text(), QStringLiteral("#ff0000"));
    EXPECT_EQ(selecteur->couleurSelectionnee(), QColor(255, 0, 0));
    EXPECT_EQ(positions(), (QList<int>{0, 1000, 500}));

    // Six characters change nothing: the colour stays the last complete one.
    taperHex(QStringLiteral("#00ff0"));
    EXPECT_EQ(selecteur->couleurSelectionnee(), QColor(255, 0, 0));
    EXPECT_EQ(positions(), (QList<int>{0, 1000, 500}));
    // The complete text is put back so that Return is pressed on a valid colour.
    taperHex(QStringLiteral("#ff0000"));

    QTest::keyClick(selecteur->champHex(), Qt::Key_Return);
    const std::optional<QColor> choisie = tests::attendre(std::move(reponse));
    ASSERT_TRUE(choisie);
    EXPECT_EQ(*choisie, QColor(255, 0, 0));
    EXPECT_EQ(choisie->alpha(), 255);
}

TEST_F(SelecteurCouleurTest, LesCurseursReecriventLeTexte)
{
    auto reponse = ouvrir(QColor(10, 176, 60));
    ASSERT_TRUE(selecteur);
    // A "#" typed twice in front of five digits gives white.
    taperHex(QStringLiteral("##12345"));
    EXPECT_EQ(selecteur->couleurSelectionnee(), QColor(Qt::white));
    taperHex(QStringLiteral("#0AB03C"));
    // Taken after the typing, as the reference for the hue: about 138 degrees for this green.
    const QList<int> depart = positions();

    // Saturation to 0 with the keyboard: a grey, the hue slider where it was.
    GlissiereDegrade* saturation = selecteur->glissiereSaturation();
    QTest::keyClick(selecteur->champHex(), Qt::Key_Tab);
    // The second Tab goes to whichever widget received the first, as it would for a user; the
    // assertion below then requires the saturation slider.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), saturation);
    QTest::keyClick(saturation, Qt::Key_Home);
    const QColor gris = selecteur->couleurSelectionnee();
    EXPECT_TRUE(gris.red() == gris.green() && gris.green() == gris.blue());
    // A grey converts to hue 0, so recomputing the sliders from the colour would lose the user's
    // hue.
    EXPECT_EQ(selecteur->glissiereTeinte()->value(), depart.at(0));
    EXPECT_EQ(selecteur->champHex()->text(), SelecteurCouleur::couleurVersHex(gris));
    QTest::keyClick(saturation, Qt::Key_Right);
    EXPECT_EQ(saturation->value(), 10);

    // Lightness dragged to its right end: white, whatever the hue.
    GlissiereDegrade* luminosite = selecteur->glissiereLuminosite();
    const int y = luminosite->height() / 2;
    QTest::mousePress(luminosite, Qt::LeftButton, {}, QPoint(luminosite->width() / 3, y));
    QTest::mouseMove(luminosite, QPoint(luminosite->width() - 2, y));
    // The release falls 40 pixels beyond the right edge: the value must stop at 1000.
    QTest::mouseRelease(luminosite, Qt::LeftButton, {}, QPoint(luminosite->width() + 40, y));
    EXPECT_EQ(luminosite->value(), 1000);
    EXPECT_EQ(selecteur->champHex()->text(), QStringLiteral("#FFFFFF"));
    EXPECT_EQ(selecteur->glissiereTeinte()->value(), depart.at(0));

    QTest::mouseClick(dialogue->findChild<QPushButton*>(SelecteurCouleur::nomBoutonValider), Qt::LeftButton);
    EXPECT_EQ(tests::attendre(std::move(reponse)), std::optional<QColor>(Qt::white));
}

TEST_F(SelecteurCouleurTest, SansValidationRienNEstRendu)
{
    struct Cas {
        const char* nom;
        std::function<void(QDialog&)> fermer;
    };
    const Cas cas[] = {
        {"annuler", [](QDialog& d) { QTest::mouseClick(d.findChild<QPushButton*>(SelecteurCouleur::nomBoutonAnnuler), Qt::LeftButton); }},
        {"Échap", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"fermeture", [](QDialog& d) { d.close(); }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Without this, ouvrir could keep the dialog of the previous turn and never look for the
        // new one.
        dialogue.clear();
        auto reponse = ouvrir(Qt::white);
        ASSERT_TRUE(selecteur);
        // A complete colour other than the initial one, so that an answer leaking out on cancel
        // would show.
        taperHex(QStringLiteral("#123456"));
        c.fermer(*dialogue);
        EXPECT_EQ(tests::attendre(std::move(reponse)), std::nullopt);
        // The parent under it stays.
        EXPECT_TRUE(parent.isVisible());
        // Lets the events left by the closed dialog run before the next one opens.
        QApplication::processEvents();
    }
}

} // namespace
