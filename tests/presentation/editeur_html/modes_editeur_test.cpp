// The editor's two modes and its change calls, on a shown window: a switch through code mode
// and back, the remembered mode of the next editor, the quiet first 500 ms, one call per edit
// and none for a switch, Escape going on to the dialog, and the mode switch of the owners.
#include "outils_editeur_test.h"

#include "plateforme/traductions.h"
#include "presentation/widgets/editeur_html/ecrivain_html.h"
#include "presentation/widgets/editeur_html/vue_editeur_riche.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using namespace outils_editeur;

class ModesEditeurTest : public ::testing::Test {
protected:
    void SetUp() override { revenirAuModePage(); }
    void TearDown() override { revenirAuModePage(); }
};

TEST_F(ModesEditeurTest, CodePuisPagePuisUneModificationPuisCodeDonneLaConversion)
{
    auto premier = afficherEditeur(QStringLiteral("<p>avant</p>"));
    premier->editeur->basculerMode(true);
    EXPECT_TRUE(EditeurHtmlRiche::modeCodeMemorise());

    // A second editor opens in code mode, with the description as given.
    const QString code = QStringLiteral("<div>\n  <p>Bonjour</p>\n</div>");
    auto affiche = afficherEditeur(code);
    EditeurHtmlRiche* editeur = affiche->editeur;
    ASSERT_TRUE(editeur->modeCode());
    EXPECT_TRUE(editeur->vueCode()->isVisible());
    EXPECT_EQ(editeur->vueCode()->textCursor().position(), code.size());

    editeur->basculerMode(false);
    EXPECT_TRUE(editeur->vue()->isVisible());
    QTest::qWait(EditeurHtmlRiche::delaiEcouteMs + 300);
    QTest::keyClicks(editeur->vue(), QStringLiteral(" !"));
    editeur->basculerMode(true);
    const QString conversion = editeur->vueCode()->toPlainText();
    EXPECT_EQ(conversion, QStringLiteral("<p>Bonjour !</p>"));
    EXPECT_EQ(editeur->obtenirHtml(), conversion);
    EXPECT_EQ(affiche->changements, 2);
}

TEST_F(ModesEditeurTest, DemanderLeModeCourantNeFaitRien)
{
    auto affiche = afficherEditeur(QStringLiteral("<p>a</p>"));
    EditeurHtmlRiche* editeur = affiche->editeur;
    editeur->basculerMode(true);
    QTest::qWait(50);
    QTest::keyClicks(editeur->vueCode(), QStringLiteral("<b>"));
    QTextCursor curseur = editeur->vueCode()->textCursor();
    curseur.setPosition(2);
    editeur->vueCode()->setTextCursor(curseur);
    const int changements = affiche->changements;

    editeur->basculerMode(true);
    QTest::qWait(50);
    EXPECT_EQ(editeur->vueCode()->toPlainText(), QStringLiteral("<p>a</p><b>"));
    EXPECT_EQ(editeur->vueCode()->textCursor().position(), 2);
    EXPECT_EQ(affiche->changements, changements);
}

TEST_F(ModesEditeurTest, LesChangementsSontAppelesUneFoisParModificationApresLeDelaiEtJamaisPourUneBascule)
{
    auto affiche = afficherEditeur(QStringLiteral("<p>un</p>"), false);
    EditeurHtmlRiche* editeur = affiche->editeur;
    QTest::keyClick(editeur->vue(), Qt::Key_X);
    EXPECT_EQ(affiche->changements, 0);
    QTest::qWait(EditeurHtmlRiche::delaiEcouteMs + 300);
    QTest::keyClick(editeur->vue(), Qt::Key_Y);
    QTest::keyClick(editeur->vue(), Qt::Key_Z);
    EXPECT_EQ(affiche->changements, 2);
    // An edit made in the first 500 ms still counts as an edit of the content.
    EXPECT_TRUE(editeur->obtenirHtml().contains(QStringLiteral("unxyz")));

    editeur->basculerMode(true);
    editeur->basculerMode(false);
    QTest::qWait(EditeurHtmlRiche::delaiEcouteMs + 300);
    EXPECT_EQ(affiche->changements, 2);
    editeur->basculerMode(true);
    QTest::keyClick(editeur->vueCode(), Qt::Key_A);
    EXPECT_EQ(affiche->changements, 3);
}

TEST_F(ModesEditeurTest, EchapEffaceLaSelectionEtParvientAuDialogue)
{
    QDialog dialogue;
    auto* editeur = new EditeurHtmlRiche(QStringLiteral("<p>du texte</p>"), Qt::blue, {}, &dialogue);
    dialogue.resize(700, 500);
    editeur->resize(700, 500);
    dialogue.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialogue));
    QTest::qWait(50);
    editeur->vue()->selectAll();
    ASSERT_TRUE(editeur->vue()->textCursor().hasSelection());
    QTest::keyClick(editeur->vue(), Qt::Key_Escape);
    EXPECT_FALSE(editeur->vue()->textCursor().hasSelection());
    EXPECT_FALSE(dialogue.isVisible());
    EXPECT_EQ(dialogue.result(), QDialog::Rejected);
}

TEST_F(ModesEditeurTest, LeSelecteurDeModeAppelleLActionDeChaqueSegmentMemeActif)
{
    QStringList appels;
    std::unique_ptr<QWidget> selecteur(EditeurHtmlRiche::construireToggleMode(
        Qt::blue, false, [&] { appels << "code"; }, [&] { appels << "page"; }));
    selecteur->show();
    auto* page = selecteur->findChild<QPushButton*>(QStringLiteral("segmentWysiwyg"));
    auto* code = selecteur->findChild<QPushButton*>(QStringLiteral("segmentCode"));
    ASSERT_TRUE(page && code);
    EXPECT_LT(page->x(), code->x());
    EXPECT_EQ(page->text(), traduire(QStringLiteral("commun.wysiwyg")));
    EXPECT_EQ(code->text(), traduire(QStringLiteral("commun.code")));
    QTest::mouseClick(page, Qt::LeftButton);
    QTest::mouseClick(code, Qt::LeftButton);
    code->setFocus();
    QTest::keyClick(code, Qt::Key_Space);
    EXPECT_EQ(appels, (QStringList{"page", "code", "code"}));
}

} // namespace
