// The toolbar and the image menu driven with the mouse and the keyboard on a shown editor:
// block kinds and their toggles, one undo step and one change call per action, the colours
// written "#rrggbb", the image and link dialogs, the image menu, clearing, and the order in
// which Tab reaches the 19 controls.
#include "outils_editeur_test.h"
#include "support/attente_condition.h"

#include "plateforme/traductions.h"
#include "presentation/widgets/editeur_html/barre_outils_editeur.h"
#include "presentation/widgets/editeur_html/dialogs_editeur.h"
#include "presentation/widgets/editeur_html/menu_image_flottant.h"
#include "presentation/widgets/editeur_html/vue_editeur_riche.h"
#include "presentation/widgets/hote_snackbars.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using namespace outils_editeur;

// Every test starts by calling ouvrir(), which shows an editor and fills the three members; the
// helpers dereference them unchecked, so none may run before it. Actions go through real mouse and
// key events. Results are read in three ways: blocs() for the document structure, obtenirHtml()
// for the written page, and affiche->changements for the number of change calls since opening.
class BarreOutilsTest : public ::testing::Test {
protected:
    // Called on both sides of a test, because googletest runs TearDown even after a failed ASSERT
    // has cut the body short.
    void SetUp() override { revenirAuModePage(); }
    void TearDown() override { revenirAuModePage(); }

    // May be called several times in one test, as the colour test does. Each call replaces the
    // previous editor and refreshes vue and barre, so a pointer taken from an earlier editor must
    // not be used afterwards.
    void ouvrir(const QString& html)
    {
        affiche = afficherEditeur(html);
        vue = affiche->editeur->vue();
        barre = affiche->editeur->barreOutils();
    }
    void cliquer(const char* cle)
    {
        // The key is both the button's lookup name and its translation key. The ASSERT below
        // leaves only this helper, not the calling test, which goes on after the failure is
        // recorded.
        QToolButton* bouton = barre->bouton(QString::fromLatin1(cle));
        ASSERT_NE(bouton, nullptr) << cle;
        QTest::mouseClick(bouton, Qt::LeftButton);
    }
    void placerDans(const QString& texte)
    {
        // The search starts at the top of the document and returns the first match, so the text
        // given must be unique or come first.
        const QTextCursor trouve = vue->document()->find(texte);
        ASSERT_FALSE(trouve.isNull()) << texte.toStdString();
        QTextCursor curseur(trouve);
        // find() leaves its match selected with the position at its end; clearing the selection
        // keeps that position. "titre" in "Un titre" therefore puts a bare caret after the last
        // letter, and block actions apply to that one block.
        curseur.clearSelection();
        vue->setTextCursor(curseur);
    }
    // One string per block, such as "heading level=2 "Un titre"", taken from the document itself,
    // so a failure here points at the editing and not at the HTML writing.
    QStringList blocs() const { return decrire(*vue->document()); }
    // Types the address into the open address dialog and confirms with Enter.
    void repondreAdresse(const QString& adresse)
    {
        QDialog* dialogue = dialogueOuvert();
        ASSERT_NE(dialogue, nullptr);
        auto* champ = dialogue->findChild<QLineEdit*>(QLatin1String(DialogsEditeur::nomChampAdresse));
        ASSERT_NE(champ, nullptr);
        // The dialog must open with the caret already in the address field, so that a user can
        // type at once.
        EXPECT_EQ(dialogue->focusWidget(), champ);
        // When an image is replaced the field already holds the current address; without this the
        // typed one would be added to it.
        champ->clear();
        QTest::keyClicks(champ, adresse);
        QTest::keyClick(champ, Qt::Key_Return);
        attendreFermeture();
    }
    // Waits at most two seconds and reports nothing when the time runs out, so a test for which
    // closing matters has to check it itself. The extra 20 ms keep the event loop turning, so that
    // work queued by the closing is done before the document is read.
    static void attendreFermeture()
    {
        tests::attendreAuPlus([] { return QApplication::activeModalWidget() == nullptr; }, 2000);
        QTest::qWait(20);
    }

    // Keeps the shown editor alive for the test; vue and barre are plain pointers obtained from it
    // and own nothing.
    std::unique_ptr<EditeurAffiche> affiche;
    VueEditeurRiche* vue = nullptr;
    BarreOutilsEditeur* barre = nullptr;
};

TEST_F(BarreOutilsTest, LesTitresSeBasculentEtChangentDeNiveau)
{
    ouvrir(QStringLiteral("<p>Un titre</p>"));
    placerDans(QStringLiteral("titre"));
    cliquer("editeur.toolbar.header_h2");
    EXPECT_EQ(blocs(), QStringList{"heading level=2 \"Un titre\""});
    // Another level replaces the current one: level 2 becomes level 1 in a single click, without
    // passing through a paragraph.
    cliquer("editeur.toolbar.header_h1");
    EXPECT_EQ(blocs(), QStringList{"heading level=1 \"Un titre\""});
    // The same button a second time takes the heading off, back to a paragraph.
    cliquer("editeur.toolbar.header_h1");
    EXPECT_EQ(blocs(), QStringList{"paragraph \"Un titre\""});
    EXPECT_EQ(affiche->editeur->obtenirHtml(), QStringLiteral("<p>Un titre</p>"));
    cliquer("editeur.toolbar.header_h2");
    EXPECT_EQ(affiche->editeur->obtenirHtml(), QStringLiteral("<h2>Un titre</h2>"));
}

TEST_F(BarreOutilsTest, LesListesSeRemplacentEtSeBasculent)
{
    ouvrir(QStringLiteral("<ol><li>élément</li></ol>"));
    placerDans(QStringLiteral("élément"));
    // The other list kind converts the item in place, with no nesting; only a click on the kind
    // already set, as further down, turns it back into a paragraph.
    cliquer("editeur.toolbar.bullet_list");
    EXPECT_EQ(blocs(), QStringList{"bulleted_list \"élément\""});
    EXPECT_EQ(affiche->editeur->obtenirHtml(), QStringLiteral("<ul><li>élément</li></ul>"));
    cliquer("editeur.toolbar.bullet_list");
    EXPECT_EQ(blocs(), QStringList{"paragraph \"élément\""});
}

TEST_F(BarreOutilsTest, TroisParagraphesDeviennentDesCitationsEnUnSeulPasDAnnulationEtUnSeulAppel)
{
    ouvrir(QStringLiteral("<p>un</p><p>deux</p><p>trois</p>"));
    QTest::keyClick(vue, Qt::Key_A, Qt::ControlModifier);
    cliquer("editeur.toolbar.block_quote");
    EXPECT_EQ(blocs(), (QStringList{"quote \"un\"", "quote \"deux\"", "quote \"trois\""}));
    // Three blocks changed but a single call: the action is grouped, whatever the number of blocks
    // it covers.
    EXPECT_EQ(affiche->changements, 1);
    // Written anew from the document, the blocks are joined by a newline. The loaded text had
    // none, which is how the last check of this test can tell the original description from a
    // rewritten one.
    EXPECT_EQ(affiche->editeur->obtenirHtml(),
              QStringLiteral("<blockquote>un</blockquote>\n<blockquote>deux</blockquote>\n<blockquote>trois</blockquote>"));
    // A single Ctrl+Z must bring back all three paragraphs; one undo step per block would leave
    // two quotes.
    QTest::keyClick(vue, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(blocs(), (QStringList{"paragraph \"un\"", "paragraph \"deux\"", "paragraph \"trois\""}));
    // Undone to the page as loaded: the description as given.
    EXPECT_EQ(affiche->editeur->obtenirHtml(), QStringLiteral("<p>un</p><p>deux</p><p>trois</p>"));
}

TEST_F(BarreOutilsTest, LAlignementEtLeTableauSontChacunUneSeuleModification)
{
    ouvrir(QStringLiteral("<p>un</p><p>deux</p>"));
    QTest::keyClick(vue, Qt::Key_A, Qt::ControlModifier);
    cliquer("editeur.toolbar.align_center");
    EXPECT_EQ(affiche->changements, 1);
    // The caret goes back to the first paragraph and drops the whole-page selection, so the table
    // is expected between "un" and "deux".
    placerDans(QStringLiteral("un"));
    cliquer("editeur.toolbar.add_table");
    // The counter runs from the opening of the editor: one for the alignment, one for the table,
    // although the table brings nine cells.
    EXPECT_EQ(affiche->changements, 2);
    EXPECT_EQ(affiche->editeur->obtenirHtml(),
              QStringLiteral("<p style=\"text-align: center;\">un</p>\n<table><tr><td></td><td></td><td></td></tr>\n"
                             "<tr><td></td><td></td><td></td></tr>\n<tr><td></td><td></td><td></td></tr></table>\n"
                             "<p style=\"text-align: center;\">deux</p>"));
}

TEST_F(BarreOutilsTest, LesCouleursDeLaPaletteSEcriventEnHexadecimalMinuscule)
{
    struct Cas {
        // Zero-based position of the colour in the menu.
        int rang;
        const char* attendu;
    };
    for (const Cas& c : {Cas{0, "#000000"}, Cas{7, "#ffffff"}, Cas{1, "#f44336"}}) {
        // A fresh editor for each colour, so that one case never starts from text coloured by the
        // case before.
        ouvrir(QStringLiteral("<p>couleur</p>"));
        QTest::keyClick(vue, Qt::Key_A, Qt::ControlModifier);
        // The menu runs its own loop: it is answered from the keyboard once it shows.
        QTimer::singleShot(100, [rang = c.rang] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // Without an open menu there is nothing to answer; the text then stays uncoloured and
            // the HTML check below fails.
            if (!menu)
                return;
            // The menu opens with no entry highlighted, so the first Down reaches entry 0. Rank 0
            // takes one press and rank 7 takes eight, hence the "<=".
            for (int i = 0; i <= rang; ++i)
                QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        // This click returns only once the menu has closed, which is why the timer that answers it
        // has to be armed beforehand.
        cliquer("editeur.toolbar.font_color");
        tests::attendreAuPlus([] { return QApplication::activePopupWidget() == nullptr; }, 2000);
        EXPECT_EQ(affiche->editeur->obtenirHtml(),
                  QStringLiteral("<p><span style=\"color: %1;\">couleur</span></p>").arg(QLatin1String(c.attendu)))
            << c.attendu;
    }
}

TEST_F(BarreOutilsTest, UneImageRemplaceUnParagrapheVideEtSuitUnParagrapheDeTexte)
{
    ouvrir(QStringLiteral("<p>texte</p><p></p>"));
    // The caret sits in the empty last paragraph, which the image must take over instead of
    // leaving a blank line above itself.
    vue->setTextCursor(QTextCursor(vue->document()->lastBlock()));
    cliquer("editeur.toolbar.insert_image");
    // The spaces around the address are there to be trimmed; the block description that follows
    // shows the bare address.
    repondreAdresse(QStringLiteral("  https://boutique.test/a.jpg  "));
    EXPECT_EQ(blocs(), (QStringList{"paragraph \"texte\"", "image [img url=https://boutique.test/a.jpg width=0 height=0 align=]"}));
    EXPECT_EQ(affiche->changements, 1);

    placerDans(QStringLiteral("texte"));
    cliquer("editeur.toolbar.insert_image");
    repondreAdresse(QStringLiteral("b.jpg"));
    // Inserted from a paragraph holding text, the image goes right after that paragraph, hence
    // before a.jpg, and the text is left whole. Width and height are 0 because only an address was
    // given.
    EXPECT_EQ(blocs(), (QStringList{"paragraph \"texte\"", "image [img url=b.jpg width=0 height=0 align=]",
                                    "image [img url=https://boutique.test/a.jpg width=0 height=0 align=]"}));

    // An address of spaces inserts nothing.
    cliquer("editeur.toolbar.insert_image");
    repondreAdresse(QStringLiteral("    "));
    EXPECT_EQ(blocs().size(), 3);
    // Still two, one for each image really inserted: the blank address must not trigger a change
    // call either.
    EXPECT_EQ(affiche->changements, 2);
}

TEST_F(BarreOutilsTest, LeLienSePoseSurLaSelectionEtSonTexteLaRemplace)
{
    ouvrir(QStringLiteral("<p>voir la fiche</p>"));
    // Unlike placerDans(), this keeps the match selected, since the link applies to the selection.
    const QTextCursor fiche = vue->document()->find(QStringLiteral("fiche"));
    vue->setTextCursor(fiche);
    cliquer("editeur.toolbar.hyperlink");
    QDialog* dialogue = dialogueOuvert();
    ASSERT_NE(dialogue, nullptr);
    auto* texte = dialogue->findChild<QLineEdit*>(QLatin1String(DialogsEditeur::nomChampTexte));
    auto* adresse = dialogue->findChild<QLineEdit*>(QLatin1String(DialogsEditeur::nomChampAdresse));
    ASSERT_TRUE(texte && adresse);
    // The text field starts with the selected words, so giving only an address links them
    // unchanged.
    EXPECT_EQ(texte->text(), QStringLiteral("fiche"));
    QTest::keyClicks(adresse, QStringLiteral("https://boutique.test/fiche"));
    QTest::keyClick(adresse, Qt::Key_Return);
    attendreFermeture();
    EXPECT_EQ(affiche->editeur->obtenirHtml(),
              QStringLiteral("<p>voir la <a href=\"https://boutique.test/fiche\">fiche</a></p>"));

    // Cancelled: nothing changes; another text replaces the selected one.
    vue->setTextCursor(vue->document()->find(QStringLiteral("voir")));
    cliquer("editeur.toolbar.hyperlink");
    QTest::mouseClick(dialogueOuvert()->findChild<QPushButton*>(QStringLiteral("annulerDialog")), Qt::LeftButton);
    attendreFermeture();
    // Cancelling left "voir" selected, so the button can be clicked again without selecting anew.
    // The dialog and its fields are then looked up again, the earlier pointers belonging to a
    // dialog already closed.
    cliquer("editeur.toolbar.hyperlink");
    dialogue = dialogueOuvert();
    texte = dialogue->findChild<QLineEdit*>(QLatin1String(DialogsEditeur::nomChampTexte));
    // The field already contains "voir"; selecting it makes the typed "Lire" replace it.
    texte->selectAll();
    QTest::keyClicks(texte, QStringLiteral("Lire"));
    QTest::keyClicks(dialogue->findChild<QLineEdit*>(QLatin1String(DialogsEditeur::nomChampAdresse)), QStringLiteral("/lire"));
    // Enter confirms from the text field as well as from the address field.
    QTest::keyClick(texte, Qt::Key_Return);
    attendreFermeture();
    EXPECT_EQ(affiche->editeur->obtenirHtml(),
              QStringLiteral("<p><a href=\"/lire\">Lire</a> la <a href=\"https://boutique.test/fiche\">fiche</a></p>"));
}

TEST_F(BarreOutilsTest, UnLienNAccepteQueLesAdressesDUnePageDeBoutiqueEtDitPourquoiIlRefuse)
{
    ouvrir(QStringLiteral("<p>voir la fiche</p>"));
    const QString initial = affiche->editeur->obtenirHtml();
    // Pasted into the address field, then Enter.
    const auto proposer = [&](const QString& adresse) -> QPointer<QDialog> {
        // The word is selected again at each call, so every address is tried on the same "fiche".
        vue->setTextCursor(vue->document()->find(QStringLiteral("fiche")));
        cliquer("editeur.toolbar.hyperlink");
        QDialog* dialogue = dialogueOuvert();
        if (!dialogue)
            return nullptr;
        auto* champ = dialogue->findChild<QLineEdit*>(QLatin1String(DialogsEditeur::nomChampAdresse));
        champ->setFocus();
        // The paste must replace whatever the field holds, not be added to it.
        champ->selectAll();
        // Going through the clipboard lets the tab inside " java\tscript:" arrive as text; sent as
        // a key, it could move the focus instead.
        QApplication::clipboard()->setText(adresse);
        QTest::keyClick(champ, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(champ, Qt::Key_Return);
        QApplication::processEvents();
        // Handed back as a QPointer, which turns null if the dialog is destroyed, so the caller
        // can test it after the dialog has closed.
        return dialogue;
    };
    // The expected message is built from the same translation key as the dialog's, so the test
    // checks the reason and the scheme named, not a fixed wording.
    const auto refusSchema = [](const char* schema) {
        return traduire("editeur.lien_schema_refuse", {{"schema", QString::fromLatin1(schema)}});
    };
    const auto incomplete = [](const char* adresse) {
        return traduire("editeur.lien_incomplet", {{"adresse", QString::fromLatin1(adresse)}});
    };
    // Each address with the reason expected. The scheme is named in its plain form: "JavaScript:"
    // and " java\tscript:" are both reported as "javascript", whatever their case, leading space
    // or inner tab. The last two have an accepted scheme but nothing after it, so they are
    // incomplete and the message quotes the whole address.
    const QList<QPair<QString, QString>> refusees{
        {"javascript:alert(1)", refusSchema("javascript")},
        {"JavaScript:alert(document.cookie)", refusSchema("javascript")},
        {" java\tscript:alert(1)", refusSchema("javascript")},
        {"data:text/html,<script>alert(1)</script>", refusSchema("data")},
        {"vbscript:msgbox(1)", refusSchema("vbscript")},
        {"file:///etc/passwd", refusSchema("file")},
        {"https://", incomplete("https://")},
        {"mailto:", incomplete("mailto:")},
    };
    for (const auto& [adresse, raison] : refusees) {
        SCOPED_TRACE(adresse.toStdString());
        const QPointer<QDialog> dialogue = proposer(adresse);
        // Still open, the reason under the address, what was typed kept.
        ASSERT_TRUE(dialogue && dialogue->isVisible());
        auto* motif = dialogue->findChild<QLabel*>(QLatin1String(DialogsEditeur::nomRaisonRefus));
        ASSERT_NE(motif, nullptr);
        EXPECT_TRUE(motif->isVisible());
        EXPECT_EQ(motif->text(), raison);
        // The field keeps the text exactly as pasted, leading space and tab included, although the
        // check looked at a normalised scheme.
        EXPECT_EQ(dialogue->findChild<QLineEdit*>(QLatin1String(DialogsEditeur::nomChampAdresse))->text(),
                  adresse);
        QTest::mouseClick(dialogue->findChild<QPushButton*>(QStringLiteral("annulerDialog")), Qt::LeftButton);
        attendreFermeture();
        // A refusal followed by Cancel must leave the page as it was, which also lets the next
        // address start from the same text.
        EXPECT_EQ(affiche->editeur->obtenirHtml(), initial);
    }

    // Full web addresses, mail and telephone, then forms without a scheme: a path, a file with an
    // anchor, an anchor alone and a "//" address that takes the page's scheme.
    const QStringList acceptees{"https://boutique.test/fiche?a=1&b=2", "http://boutique.test", "mailto:contact@boutique.test",
                                "tel:+33102030405", "/contact", "fiche.html#haut", "#haut", "//cdn.boutique.test/x"};
    for (const QString& adresse : acceptees) {
        SCOPED_TRACE(adresse.toStdString());
        // The dialog is not needed here: once the address is accepted it should be gone, which is
        // checked just below.
        static_cast<void>(proposer(adresse));
        attendreFermeture();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // The cursor stands at the end of the match and charFormat() describes the character
        // before it, the "e" of "fiche", so this reads the link set on the word.
        const QTextCursor lien = vue->document()->find(QStringLiteral("fiche"));
        EXPECT_EQ(lien.charFormat().anchorHref(), adresse);
    }
}

TEST_F(BarreOutilsTest, NettoyerUnTexteGrasRougeEtLieLaisseDuTexteSimpleDansLeMemeBloc)
{
    ouvrir(QStringLiteral("<blockquote style=\"text-align: center;\">avant <a href=\"https://x.test\"><strong><u>"
                          "<span style=\"color: #f44336;\">rouge</span></u></strong></a> <code>code</code></blockquote>"));
    QTest::keyClick(vue, Qt::Key_A, Qt::ControlModifier);
    cliquer("editeur.toolbar.clear_format");
    // Bold, underline, colour and link go, while the quote, its alignment and the inline code
    // stay: clearing touches neither the kind of block nor the code mark.
    EXPECT_EQ(affiche->editeur->obtenirHtml(),
              QStringLiteral("<blockquote style=\"text-align: center;\">avant rouge <code>code</code></blockquote>"));
    EXPECT_EQ(affiche->changements, 1);
}

TEST_F(BarreOutilsTest, LesBoutonsDeFormatSuiventLaSelection)
{
    ouvrir(QStringLiteral("<p>un <strong>gras</strong> et <em>penché</em></p>"));
    // The caret lands just after the "s" of "gras". The format at a caret is that of the character
    // before it, so Bold must show as checked even with nothing selected.
    placerDans(QStringLiteral("ras"));
    EXPECT_TRUE(barre->bouton(QStringLiteral("editeur.toolbar.bold"))->isChecked());
    EXPECT_FALSE(barre->bouton(QStringLiteral("editeur.toolbar.italic"))->isChecked());
    vue->setTextCursor(vue->document()->find(QStringLiteral("penché")));
    EXPECT_FALSE(barre->bouton(QStringLiteral("editeur.toolbar.bold"))->isChecked());
    EXPECT_TRUE(barre->bouton(QStringLiteral("editeur.toolbar.italic"))->isChecked());
    // The selection survives the click, so the button follows the new format at once and the
    // strikethrough further down applies to the same word.
    cliquer("editeur.toolbar.italic");
    EXPECT_FALSE(barre->bouton(QStringLiteral("editeur.toolbar.italic"))->isChecked());
    cliquer("editeur.toolbar.strikethrough");
    EXPECT_EQ(affiche->editeur->obtenirHtml(), QStringLiteral("<p>un <strong>gras</strong> et <s>penché</s></p>"));
}

TEST_F(BarreOutilsTest, LeMenuDImageSuitLeCurseurEtAgitSurLImage)
{
    ouvrir(QStringLiteral("<p>texte</p><p><img src=\"https://boutique.test/a.jpg\" width=\"300\" height=\"200\"></p><p>fin</p>"));
    MenuImageFlottant* menu = vue->menuImage();
    placerDans(QStringLiteral("texte"));
    // Leaves a menu that would wrongly appear the time to do so before its absence is checked.
    QTest::qWait(20);
    EXPECT_FALSE(menu->isVisible());
    // The pointer on the image shows it, off the image hides it again.
    const QRectF survol = vue->rectImage(vue->document()->findBlockByNumber(1));
    QTest::mouseMove(vue->viewport(), survol.center().toPoint());
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 1000));
    // 40 pixels to the right of the image and 20 below it, clear of both the image and the menu
    // laid over its corner.
    QTest::mouseMove(vue->viewport(), QPoint(qRound(survol.right()) + 40, qRound(survol.bottom()) + 20));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }, 1000));
    // The caret on the image's block is enough to show the menu, with the pointer still away from
    // it.
    vue->setTextCursor(QTextCursor(vue->document()->findBlockByNumber(1)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 1000));
    const QRectF image = vue->rectImage(vue->document()->findBlockByNumber(1));
    // QRect::right() is the last pixel inside the rectangle, one less than the true edge, hence
    // the + 1. The menu stays 8 pixels inside the image: for an image ending at x = 310, right()
    // is 301.
    EXPECT_EQ(menu->geometry().right() + 1, qRound(image.right()) - 8);
    EXPECT_EQ(menu->y(), qRound(image.top()) + 8);

    // From the page, Tab reaches the menu; Space presses the button.
    vue->setFocus();
    QTest::keyClick(vue, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), menu->bouton(QStringLiteral("editeur.toolbar.align_left")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), menu->bouton(QStringLiteral("editeur.toolbar.align_center")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // The alignment is written twice, as the paragraph's style and as the image's own align
    // attribute.
    EXPECT_EQ(affiche->editeur->obtenirHtml(),
              QStringLiteral("<p>texte</p>\n<p style=\"text-align: center;\"><img src=\"https://boutique.test/a.jpg\" "
                             "width=\"300\" height=\"200\" align=\"center\"></p>\n<p>fin</p>"));

    QTest::mouseClick(menu->bouton(QStringLiteral("commun.remplacer_image")), Qt::LeftButton);
    QDialog* dialogue = dialogueOuvert();
    ASSERT_NE(dialogue, nullptr);
    EXPECT_EQ(dialogue->findChild<QLineEdit*>(QLatin1String(DialogsEditeur::nomChampAdresse))->text(),
              QStringLiteral("https://boutique.test/a.jpg"));
    // The flag holds while the dialog opened from the menu is up, and must be dropped once it is
    // answered.
    EXPECT_TRUE(menu->estForce());
    repondreAdresse(QStringLiteral("https://boutique.test/b.jpg"));
    EXPECT_FALSE(menu->estForce());
    // Only the address changes; the size and the alignment set just before are carried over to the
    // new image.
    EXPECT_EQ(blocs().at(1), "image align=center [img url=https://boutique.test/b.jpg width=300 height=200 align=center]");

    QTest::mouseClick(menu->bouton(QStringLiteral("commun.supprimer_image")), Qt::LeftButton);
    // The image's whole block goes, with no empty paragraph left between the two texts.
    EXPECT_EQ(blocs(), (QStringList{"paragraph \"texte\"", "paragraph \"fin\""}));
    // Alignment, replacement and removal, one each; hovering and moving the caret count for
    // nothing.
    EXPECT_EQ(affiche->changements, 3);
}

TEST_F(BarreOutilsTest, CopierLAdresseDUneImageSansAdresseDonneUnTexteVideEtLeSignale)
{
    ouvrir(QStringLiteral("<p>texte</p><p><img width=\"120\" height=\"80\"></p>"));
    // A known earlier content tells an empty copy, which erases it, from a click that copied
    // nothing.
    QGuiApplication::clipboard()->setText(QStringLiteral("ancien"));
    vue->setTextCursor(QTextCursor(vue->document()->lastBlock()));
    MenuImageFlottant* menu = vue->menuImage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 1000));
    QTest::mouseClick(menu->bouton(QStringLiteral("editeur.copier_url")), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
    auto* hote = affiche->fenetre->findChild<HoteSnackBars*>();
    ASSERT_NE(hote, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hote->snackBarAffichee() != nullptr; }, 2000));
    // The message is the ordinary one for a copied address, even though the text copied is empty.
    EXPECT_EQ(hote->snackBarAffichee()->findChild<QLabel*>(QStringLiteral("texteSnackBar"))->text(),
              traduire(QStringLiteral("editeur.url_copiee")));
}

TEST_F(BarreOutilsTest, TabAtteintLesDixNeufControlesDansLOrdreEtEspaceLesActive)
{
    ouvrir(QStringLiteral("<p>au clavier</p>"));
    const QStringList ordre{
        "editeur.toolbar.bold",        "editeur.toolbar.italic",        "editeur.toolbar.underline",
        "editeur.toolbar.strikethrough", "editeur.toolbar.header_h1",   "editeur.toolbar.header_h2",
        "editeur.toolbar.header_h3",   "editeur.toolbar.bullet_list",   "editeur.toolbar.numbered_list",
        "editeur.toolbar.block_quote", "editeur.toolbar.align_left",    "editeur.toolbar.align_center",
        "editeur.toolbar.align_right", "editeur.toolbar.font_color",    "editeur.toolbar.background_color",
        "editeur.toolbar.hyperlink",   "editeur.toolbar.add_table",     "editeur.toolbar.insert_image",
        "editeur.toolbar.clear_format"};
    barre->bouton(ordre.first())->setFocus();
    QStringList atteints;
    for (int i = 0; i < ordre.size(); ++i) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // A button's object name is its key, so the same name serves to check the order and to
        // find the expected tooltip.
        atteints << focus->objectName();
        EXPECT_EQ(qobject_cast<QToolButton*>(focus)->toolTip(), traduire(focus->objectName()));
        // Sent to the widget that has the focus, so each turn moves one step; the press of the
        // last turn leaves the toolbar.
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    EXPECT_EQ(atteints, ordre);
    // The page comes next in the chain.
    EXPECT_EQ(QApplication::focusWidget(), vue);

    // The caret is placed before the button takes the focus: the heading must apply to the caret's
    // block even while the page itself is not focused.
    placerDans(QStringLiteral("clavier"));
    QToolButton* titre = barre->bouton(QStringLiteral("editeur.toolbar.header_h3"));
    titre->setFocus();
    QTest::keyClick(titre, Qt::Key_Space);
    EXPECT_EQ(blocs(), QStringList{"heading level=3 \"au clavier\""});
}

} // namespace
