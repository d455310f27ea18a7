// The editor's own texts following the interface language, seen where the user meets them: the
// "/" block menu, the placeholder of an empty paragraph and the table-cell menu; the delegate's
// supported languages; and what the two menus do.
#include "outils_editeur_test.h"

#include "plateforme/traductions.h"
#include "presentation/widgets/editeur_html/vue_editeur_riche.h"
#include "services/localisation/editeur_riche_localisation.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTextTable>
#include <gtest/gtest.h>

namespace {

using namespace outils_editeur;

// Each test runs in a fixture that remembers the interface language in SetUp and puts it back in
// TearDown. Traductions is one shared instance, so a language chosen by one test would otherwise
// stay in force for the tests that run after it.
class TextesEditeurTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        revenirAuModePage();
        _langue = Traductions::instance().langueActuelle();
        // This runs before the test body, so the delegate is already following the interface when
        // a test calls changerLangue. The object passed is a member of the fixture and therefore
        // lives until after TearDown has put the language back.
        EditeurRicheLocalisationDelegate::suivreLangueInterface(&_racine);
    }
    void TearDown() override
    {
        Traductions::instance().changerLangue(_langue);
        revenirAuModePage();
    }

    // Types "/" in the empty paragraph and answers with the texts of the menu that opens.
    static QStringList ouvrirMenuBlocs(VueEditeurRiche* vue)
    {
        // The key goes straight to the widget. The menu may appear a little later, so the wait
        // below asks both for a menu and for that menu to be visible. After 2 s without one the
        // answer is an empty list, which shows up as a plain mismatch in the caller's comparison.
        QTest::keyClick(vue, Qt::Key_Slash);
        if (!QTest::qWaitFor([&] { return vue->menuOuvert() && vue->menuOuvert()->isVisible(); }, 2000))
            return {};
        QStringList textes;
        for (const QAction* action : vue->menuOuvert()->actions())
            textes << action->text();
        return textes;
    }

private:
    QObject _racine;
    QString _langue;
};

// Runs one block choice from start to end: placeholder, menu texts, keyboard choice, resulting
// block and saved HTML.
TEST_F(TextesEditeurTest, EnFrancaisLeMenuSlashNommeSesOnzeBlocsEtEnChoisirUnRemplaceLaBarre)
{
    // The language is set before the editor is built, so the first placeholder read is already the
    // French one.
    Traductions::instance().changerLangue(QStringLiteral("fr"));
    auto affiche = afficherEditeur(QString());
    VueEditeurRiche* vue = affiche->editeur->vue();
    EXPECT_EQ(vue->textePlaceholder(), QStringLiteral("Tapez / pour insérer un bloc, ou commencez à écrire"));
    // The comparison covers order as well as wording, and the key presses below count on that
    // order.
    EXPECT_EQ(ouvrirMenuBlocs(vue),
              (QStringList{"Texte", "Titre 1", "Titre 2", "Titre 3", "Image", "Liste à puces", "Liste numérotée",
                           "Case à cocher", "Citation", "Séparateur", "Tableau"}));
    QMenu* menu = vue->menuOuvert();
    // The menu opens with no row active, so the first Down lands on "Texte", the second on "Titre
    // 1" and the third on "Titre 2". Had the first row been active already, three presses would
    // end on "Titre 3" and the check for level 2 would fail.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return vue->menuOuvert() == nullptr; }, 2000));
    // One block in the whole description means the heading took the place of the paragraph that
    // held the "/", and was not added beside it.
    EXPECT_EQ(decrire(*vue->document()), QStringList{"heading level=2"});
    // The typed "/" and the change are one edit each: the "/", then the heading.
    EXPECT_EQ(affiche->changements, 2);
    // The cursor is not moved first, so the text lands in the heading only if choosing the block
    // left the cursor there.
    QTest::keyClicks(vue, QStringLiteral("Titre"));
    EXPECT_EQ(affiche->editeur->obtenirHtml(), QStringLiteral("<h2>Titre</h2>"));
}

// Here the menu is dismissed instead of used, then the language changes while the same editor
// stays open.
TEST_F(TextesEditeurTest, EnAnglaisLEditeurMontreSesTextesDOrigine)
{
    Traductions::instance().changerLangue(QStringLiteral("en"));
    auto affiche = afficherEditeur(QString());
    VueEditeurRiche* vue = affiche->editeur->vue();
    EXPECT_EQ(vue->textePlaceholder(), QStringLiteral("Enter a / to insert a block, or start typing"));
    EXPECT_EQ(ouvrirMenuBlocs(vue), (QStringList{"Text", "H1", "H2", "H3", "Image", "Bulleted List", "Numbered List",
                                                 "Checkbox", "Quote", "Divider", "Table"}));
    QTest::keyClick(vue->menuOuvert(), Qt::Key_Escape);
    // Escaped: the "/" stays as typed text, and no placeholder covers it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return vue->menuOuvert() == nullptr; }, 2000));
    EXPECT_EQ(vue->document()->toPlainText(), QStringLiteral("/"));
    EXPECT_EQ(vue->textePlaceholder(), QString());

    // Spanish once the interface changes, in the same open editor.
    Traductions::instance().changerLangue(QStringLiteral("es"));
    // Deleting the "/" empties the paragraph again, which brings the placeholder back. It must now
    // read in Spanish although the editor was built in English.
    QTest::keyClick(vue, Qt::Key_Backspace);
    EXPECT_EQ(vue->textePlaceholder(), QStringLiteral("Escriba / para insertar un bloque, o empiece a escribir"));
}

TEST_F(TextesEditeurTest, LePlaceholderNeSeMontreNiHorsDUnParagrapheVideNiDansUneCellule)
{
    Traductions::instance().changerLangue(QStringLiteral("en"));
    // Blocks are numbered in document order: "texte" is 0 and the heading 1. Once Enter has been
    // pressed after "texte", the new empty paragraph is 1, the heading 2 and the table cell
    // follows it. The numbers used further down depend on that Enter.
    auto affiche = afficherEditeur(QStringLiteral("<p>texte</p><h2></h2><table><tr><td></td></tr></table><ul><li>puce</li></ul>"));
    VueEditeurRiche* vue = affiche->editeur->vue();
    // find() selects the match, and clearing that selection leaves the cursor at its end. Enter
    // there splits the block after its last letter, so the cursor ends in a new empty block of the
    // same kind. Without Enter the placeholder is read in the filled block.
    const auto placeholderApres = [&](const QString& texte, bool entree) {
        QTextCursor curseur = vue->document()->find(texte);
        curseur.clearSelection();
        vue->setTextCursor(curseur);
        if (entree)
            QTest::keyClick(vue, Qt::Key_Return);
        return vue->textePlaceholder();
    };
    EXPECT_EQ(placeholderApres(QStringLiteral("texte"), false), QString());
    // A new empty paragraph, an empty list item.
    EXPECT_EQ(placeholderApres(QStringLiteral("texte"), true), QStringLiteral("Enter a / to insert a block, or start typing"));
    EXPECT_EQ(placeholderApres(QStringLiteral("puce"), true), QStringLiteral("List item"));
    // An empty heading, an empty cell.
    const QTextBlock titre = vue->document()->findBlockByNumber(2);
    ASSERT_EQ(VocabulaireDocument::typeBloc(titre), TypeBloc::titre);
    vue->setTextCursor(QTextCursor(titre));
    EXPECT_EQ(vue->textePlaceholder(), QString());
    vue->setTextCursor(QTextCursor(titre.next()));
    ASSERT_TRUE(VocabulaireDocument::estDansTableau(vue->textCursor().block()));
    EXPECT_EQ(vue->textePlaceholder(), QString());
    // A selection reaching another block: none.
    QTextCursor selection(vue->document()->findBlockByNumber(1));
    selection.setPosition(2, QTextCursor::KeepAnchor);
    vue->setTextCursor(selection);
    EXPECT_EQ(vue->textePlaceholder(), QString());
}

// Runs four row and cell actions in sequence on one table and compares the HTML after the first
// and after the last.
TEST_F(TextesEditeurTest, LeMenuDUneCelluleAjouteDupliqueColoreEtVide)
{
    Traductions::instance().changerLangue(QStringLiteral("fr"));
    auto affiche = afficherEditeur(QStringLiteral("<table><tr><td>a</td><td>b</td></tr></table>"));
    VueEditeurRiche* vue = affiche->editeur->vue();
    // Selects the text, then sends a keyboard context menu event at the cursor. sendEvent delivers
    // it at once and returns with the menu still open, so the caller can trigger its actions
    // directly.
    const auto menuSur = [&](const QString& texte) -> QMenu* {
        const QTextCursor trouve = vue->document()->find(texte);
        vue->setTextCursor(trouve);
        QContextMenuEvent evenement(QContextMenuEvent::Keyboard, vue->cursorRect().center(),
                                    vue->viewport()->mapToGlobal(vue->cursorRect().center()));
        QApplication::sendEvent(vue->viewport(), &evenement);
        return vue->menuOuvert();
    };
    QMenu* menu = menuSur(QStringLiteral("a"));
    ASSERT_NE(menu, nullptr);
    QStringList textes;
    for (const QAction* action : menu->actions())
        textes << action->text();
    // The empty text at index 6 is the separator. The actions are triggered by index below, so
    // this list also fixes what 1, 3, 4 and 5 stand for.
    EXPECT_EQ(textes, (QStringList{"Ajouter avant", "Ajouter après", "Supprimer", "Dupliquer", "Couleur de fond",
                                   "Effacer le contenu", "", "Colonne"}));
    // trigger() runs the action without a click on the menu, which therefore stays open and has to
    // be closed by hand before the next one is requested.
    menu->actions().at(3)->trigger();
    menu->close();
    EXPECT_EQ(affiche->editeur->obtenirHtml(),
              QStringLiteral("<table><tr><td>a</td><td>b</td></tr>\n<tr><td>a</td><td>b</td></tr></table>"));

    // The row now exists twice. find() searches from the start of the document, so this and the
    // later calls reach the first row, not its copy.
    menu = menuSur(QStringLiteral("b"));
    QMenu* couleurs = menu->actions().at(4)->menu();
    ASSERT_NE(couleurs, nullptr);
    EXPECT_EQ(couleurs->actions().first()->text(), QStringLiteral("Fond gris"));
    couleurs->actions().first()->trigger();
    menu->close();
    menu = menuSur(QStringLiteral("a"));
    menu->actions().at(5)->trigger();
    menu->close();
    menu = menuSur(QStringLiteral("b"));
    menu->actions().at(1)->trigger();
    menu->close();
    // The first row keeps "b" with its colour while "a" is emptied, which shows that both actions
    // touch one cell. The row added after it is blank and takes no colour, and the untouched copy
    // moves down to third place.
    EXPECT_EQ(affiche->editeur->obtenirHtml(),
              QStringLiteral("<table><tr><td></td><td style=\"background-color: #eeeeee;\">b</td></tr>\n"
                             "<tr><td></td><td></td></tr>\n<tr><td>a</td><td>b</td></tr></table>"));
    // Duplicate, colour, clear and add: each counts as a single change.
    EXPECT_EQ(affiche->changements, 4);
}

TEST_F(TextesEditeurTest, LeMenuDeColonneAjouteAvantApresEtSupprime)
{
    Traductions::instance().changerLangue(QStringLiteral("fr"));
    auto affiche = afficherEditeur(QStringLiteral("<table><tr><td>a</td><td>b</td></tr></table>"));
    VueEditeurRiche* vue = affiche->editeur->vue();
    // Opens the cell menu as above and answers with its column submenu, found by object name so
    // that its position in the menu does not matter. The answer is null when no menu opened or it
    // has no such submenu.
    const auto colonneSur = [&](const QString& texte) -> QMenu* {
        vue->setTextCursor(vue->document()->find(texte));
        QContextMenuEvent evenement(QContextMenuEvent::Keyboard, vue->cursorRect().center(),
                                    vue->viewport()->mapToGlobal(vue->cursorRect().center()));
        QApplication::sendEvent(vue->viewport(), &evenement);
        return vue->menuOuvert() ? vue->menuOuvert()->findChild<QMenu*>(QStringLiteral("menuColonne")) : nullptr;
    };
    QMenu* colonne = colonneSur(QStringLiteral("a"));
    ASSERT_NE(colonne, nullptr);
    QStringList textes;
    for (const QAction* action : colonne->actions())
        textes << action->text();
    EXPECT_EQ(textes, (QStringList{"Ajouter avant", "Ajouter après", "Supprimer"}));
    colonne->actions().at(0)->trigger();
    vue->menuOuvert()->close();
    // The table is looked up again through "a", which now sits in the second column. Column 0 is
    // the new one, so the width and line height checked below are those given to an inserted
    // column.
    QTextTable* tableau = vue->document()->find(QStringLiteral("a")).currentTable();
    ASSERT_NE(tableau, nullptr);
    EXPECT_EQ(tableau->format().columnWidthConstraints().value(0), QTextLength(QTextLength::FixedLength, 160));
    // New cells run at the body's line height.
    EXPECT_EQ(tableau->cellAt(0, 0).firstCursorPosition().blockFormat().lineHeight(), 150);
    // From [ ][a][b], adding after "a" gives [ ][a][ ][b], and deleting the column of "b" leaves [
    // ][a][ ], the row compared at the end.
    colonneSur(QStringLiteral("a"))->actions().at(1)->trigger();
    vue->menuOuvert()->close();
    colonneSur(QStringLiteral("b"))->actions().at(2)->trigger();
    vue->menuOuvert()->close();
    EXPECT_EQ(affiche->editeur->obtenirHtml(), QStringLiteral("<table><tr><td></td><td>a</td><td></td></tr></table>"));
    EXPECT_EQ(affiche->changements, 3);
}

// Walks through locales with and without a territory. An unsupported one still loads, and its
// texts fall back to English.
TEST(EditeurRicheLocalisationDelegateTest, LesLanguesPriseEnChargeEtLesTextesDeChaqueJeu)
{
    const EditeurRicheLocalisationDelegate delegue;
    struct Cas {
        const char* locale;
        bool prise;
        const char* citation;
    };
    for (const Cas& c : {Cas{"fr_FR", true, "Citation"}, Cas{"es", true, "Cita"}, Cas{"en_US", true, "Quote"},
                         Cas{"de", false, "Quote"}, Cas{"iw", false, "Quote"}}) {
        const QLocale locale(QString::fromLatin1(c.locale));
        EXPECT_EQ(delegue.isSupported(locale), c.prise) << c.locale;
        const auto textes = delegue.load(locale);
        EXPECT_EQ(textes->texte(QStringLiteral("Quote")), QString::fromUtf8(c.citation)) << c.locale;
        // load() also makes the set it returns the current one, so the shared texts are checked
        // against the same word.
        EXPECT_EQ(EditeurRicheLocalisation::courante().texte(QStringLiteral("Quote")), QString::fromUtf8(c.citation));
        EXPECT_EQ(textes->texte(QStringLiteral("URL")), QStringLiteral("URL")) << c.locale;
        // A text no set replaces keeps its English.
        EXPECT_EQ(textes->texte(QStringLiteral("Strikethrough")), QStringLiteral("Strikethrough"));
    }
    // Replacing the delegate by another instance of the same class does not ask for a reload.
    EXPECT_FALSE(delegue.shouldReload(EditeurRicheLocalisationDelegate()));
}

} // namespace
