// The description editor's reading and writing, through the real editor on a shown window: a
// description keeps its vocabulary through an edit and reads back equal; untouched, it comes
// back byte for byte in either mode; markup the page cannot hold comes back verbatim after an
// edit elsewhere; images are boxes and nothing they name is read.
#include "outils_editeur_test.h"

#include "presentation/widgets/editeur_html/document_editeur.h"
#include "presentation/widgets/editeur_html/ecrivain_html.h"
#include "presentation/widgets/editeur_html/lecteur_html.h"
#include "presentation/widgets/editeur_html/operations_editeur.h"
#include "presentation/widgets/editeur_html/vue_editeur_riche.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace outils_editeur;

// Holds every kind of block the tests below expect to see as page content. The blocks follow one
// another without line breaks, unlike what the page writes after an edit. The second cell is empty
// on purpose to the checks: it must still count as a cell. The first "mot" in the text must stay
// the one in the paragraph, since remplacerMot takes the first match.
const QString descriptionComplete = QStringLiteral(
    "<h1>Titre un</h1><h2>Titre deux</h2><h3>Titre trois</h3>"
    "<p>Un mot <strong>gras</strong>, <em>italique</em>, <a href=\"https://boutique.test/p\">lien</a> et "
    "<span style=\"color: #f44336;\">rouge</span>.</p>"
    "<ul><li>puce un</li><li>puce deux</li></ul>"
    "<ol><li>numéro un</li><li>numéro deux</li></ol>"
    "<blockquote>Une citation</blockquote>"
    "<table border=\"1\"><tr><td>a</td><td></td></tr><tr><td>c</td><td>d</td></tr></table>"
    "<p><img src=\"https://boutique.test/img/1.jpg\" width=\"300\" height=\"200\" align=\"center\"></p>");

// Replaces the first occurrence of a word by typing over it, as a user does.
void remplacerMot(VueEditeurRiche* vue, const QString& mot, const QString& nouveau)
{
    const QTextCursor trouve = vue->document()->find(mot);
    // A failed ASSERT leaves only this helper; the calling test carries on with an unedited page.
    ASSERT_FALSE(trouve.isNull()) << mot.toStdString();
    // find returns the match as a selection, so the first key typed replaces the word and the
    // others follow it.
    vue->setTextCursor(trouve);
    QTest::keyClicks(vue, nouveau);
}

// Code or page mode outlives an editor: the next one opens in the mode last chosen. The reset
// before each test makes it open on the page, and the one after keeps a switch made here, even in
// a test that stopped halfway, from reaching other tests.
class DocumentHtmlTest : public ::testing::Test {
protected:
    void SetUp() override { revenirAuModePage(); }
    void TearDown() override { revenirAuModePage(); }
};

// Two checks complete each other. Reading the saved HTML into a second document must give the same
// blocks, and those blocks must also match a written list, because a format lost by the first
// reading would be missing on both sides of the first comparison.
TEST_F(DocumentHtmlTest, UneDescriptionGardeSonVocabulaireApresLaModificationDUnMotEtSeRelitALIdentique)
{
    auto affiche = afficherEditeur(descriptionComplete);
    remplacerMot(affiche->editeur->vue(), QStringLiteral("mot"), QStringLiteral("terme"));
    const QString html = affiche->editeur->obtenirHtml();
    // An untouched description comes back as given, so equality here would mean the typing never
    // reached the page and the rest proves nothing.
    ASSERT_NE(html, descriptionComplete);

    const QStringList apresEdition = decrire(*affiche->editeur->vue()->document());
    DocumentEditeur relu;
    // The second document has no view and starts from the HTML alone, so nothing can survive from
    // the first one except through the text written.
    LecteurHtml::charger(relu, html);
    EXPECT_EQ(decrire(relu), apresEdition) << html.toStdString();

    // One entry for each block, with a quoted run for each change of character format. Cells are
    // given as row then column, from zero: the empty one in the first row is 0,1 and "c" is 1,0.
    const QStringList attendu{
        "heading level=1 \"Titre un\"",
        "heading level=2 \"Titre deux\"",
        "heading level=3 \"Titre trois\"",
        "paragraph \"Un terme \" \"gras\"{bold} \", \" \"italique\"{italic} \", \" \"lien\"{href=https://boutique.test/p}"
        " \" et \" \"rouge\"{color=#f44336} \".\"",
        "bulleted_list \"puce un\"",
        "bulleted_list \"puce deux\"",
        "numbered_list \"numéro un\"",
        "numbered_list \"numéro deux\"",
        "quote \"Une citation\"",
        "paragraph cell=0,0 \"a\"",
        "paragraph cell=0,1",
        "paragraph cell=1,0 \"c\"",
        "paragraph cell=1,1 \"d\"",
        // The block the document always keeps after a table.
        "paragraph",
        "image align=center [img url=https://boutique.test/img/1.jpg width=300 height=200 align=center]",
    };
    EXPECT_EQ(apresEdition, attendu);
    // Reading the HTML does not clear the modified state.
    EXPECT_TRUE(affiche->editeur->contenuModifie());
}

TEST_F(DocumentHtmlTest, SansModificationLesDeuxModesRendentLaDescriptionOctetPourOctet)
{
    // Adds what a rewrite would normalise: line breaks outside blocks, leading and double spaces,
    // and two entities.
    const QString description = descriptionComplete + QStringLiteral("\n<p>  espaces  &amp; entités&nbsp;</p>\n");
    auto affiche = afficherEditeur(description);
    EXPECT_EQ(affiche->editeur->obtenirHtml(), description);
    EXPECT_FALSE(affiche->editeur->contenuModifie());
    affiche->editeur->basculerMode(true);
    EXPECT_EQ(affiche->editeur->vueCode()->toPlainText(), description);
    EXPECT_EQ(affiche->editeur->obtenirHtml(), description);
    affiche->editeur->basculerMode(false);
    EXPECT_EQ(affiche->editeur->obtenirHtml(), description);
    // Switching views and reading are not edits, so the change counter must not move.
    EXPECT_EQ(affiche->changements, 0);
}

TEST_F(DocumentHtmlTest, LeBalisageQueLaPageNeSaitPasTenirRevientTelQuelApresUneModificationAilleurs)
{
    // The inner b must come back as b. In an ordinary paragraph the page would write it as strong,
    // so this shows that the kept block is not rewritten at all.
    const QString bloc = QStringLiteral("<div class=\"row\" style=\"margin: 0 -15px; display:flex\">"
                                        "<div class=\"col-6\"><p>Colonne <b>une</b></p></div></div>");
    const QString video = QStringLiteral("<iframe src=\"https://video.test/embed/1\" width=\"560\" allowfullscreen></iframe>");
    // A span carrying a class and a data attribute, unlike the colour span that the page holds as
    // text format.
    const QString enLigne = QStringLiteral("<span class=\"promo\" data-x=\"1\">-20 %</span>");
    const QString commentaire = QStringLiteral("<!-- gabarit v2 -->");
    auto affiche = afficherEditeur(bloc + QStringLiteral("<p>Texte libre ") + enLigne + QStringLiteral("</p>") + video
                                   + commentaire);
    // The edit falls in the very paragraph that holds the kept span, so that paragraph is written
    // anew around it.
    remplacerMot(affiche->editeur->vue(), QStringLiteral("libre"), QStringLiteral("revu"));
    const QString html = affiche->editeur->obtenirHtml();
    // Each block on a line of its own; the kept markup itself as written.
    EXPECT_EQ(html, bloc + QStringLiteral("\n<p>Texte revu ") + enLigne + QStringLiteral("</p>\n") + video + QStringLiteral("\n")
                        + commentaire);
}

// One cell with a class is enough: the whole table is kept as written, its plain second cell
// included.
TEST_F(DocumentHtmlTest, UnTableauAvecUneCelluleMalFormeeResteEntierCommeBlocOpaque)
{
    const QString tableau = QStringLiteral("<table><tr><td class=\"prix\">12 €</td><td>a</td></tr></table>");
    auto affiche = afficherEditeur(QStringLiteral("<p>Avant</p>") + tableau);
    remplacerMot(affiche->editeur->vue(), QStringLiteral("Avant"), QStringLiteral("Apres"));
    EXPECT_EQ(affiche->editeur->obtenirHtml(), QStringLiteral("<p>Apres</p>\n") + tableau);
}

TEST_F(DocumentHtmlTest, UneImageEstUneBoiteDeSaTailleEtRienDeCeQuElleNommeNEstLu)
{
    // The file really exists and is a valid image. With a missing file the null resources below
    // would prove nothing.
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("locale.png"));
    QImage pixel(4, 4, QImage::Format_RGB32);
    pixel.fill(Qt::red);
    ASSERT_TRUE(pixel.save(chemin));
    const QString adresse = QUrl::fromLocalFile(chemin).toString();
    // The same file is named three ways: as a file URL in an image, as a bare path in another, and
    // as a style sheet import.
    auto affiche = afficherEditeur(QStringLiteral("<p><img src=\"%1\" width=\"300\" height=\"200\"></p>"
                                                  "<p><img src=\"%2\"></p><style>@import url(%1);</style>")
                                       .arg(adresse, chemin));
    // Drawn once, so every resource the page would want has been asked for.
    static_cast<void>(affiche->fenetre->grab());
    auto* document = qobject_cast<DocumentEditeur*>(affiche->editeur->vue()->document());
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->resource(QTextDocument::ImageResource, QUrl(adresse)).isNull());
    EXPECT_TRUE(document->resource(QTextDocument::ImageResource, QUrl(chemin)).isNull());
    EXPECT_TRUE(document->resource(QTextDocument::StyleSheetResource, QUrl(adresse)).isNull());
    QTextCursor image(document->firstBlock());
    // charFormat describes the character before the cursor, so position 1 reads the image at
    // position 0.
    image.setPosition(1);
    // The size comes from the attributes; the file itself is 4 by 4.
    EXPECT_EQ(document->tailleImage(image.charFormat()), QSizeF(300, 200));
}

TEST_F(DocumentHtmlTest, UneImageNePrendQueSaHauteurSurLaPageLueOuInseree)
{
    auto affiche = afficherEditeur(QStringLiteral("<p><img src=\"a.jpg\" width=\"300\" height=\"200\"></p><p>fin</p>"));
    QTextDocument* document = affiche->editeur->vue()->document();
    const auto hauteur = [&](const QTextBlock& bloc) { return document->documentLayout()->blockBoundingRect(bloc).height(); };
    // The 20 % margin leaves room for spacing: the block must stay under 240 for an image 200
    // high.
    EXPECT_LT(hauteur(document->firstBlock()), 200 * 1.2);

    OperationsEditeur::insererImage(QTextCursor(document->lastBlock()), QStringLiteral("b.jpg"));
    // Taken again after the insertion, which must leave the image as the last block.
    const QTextBlock inseree = document->lastBlock();
    ASSERT_EQ(VocabulaireDocument::typeBloc(inseree), TypeBloc::image);
    // No size was given at insertion, so the height to compare with is asked of the document. The
    // cursor lands at the start of the block, where charFormat gives the format of the character
    // that follows, the image.
    const QSizeF taille = qobject_cast<DocumentEditeur*>(document)->tailleImage(
        QTextCursor(document->findBlock(inseree.position() + 1)).charFormat());
    EXPECT_LT(hauteur(inseree), taille.height() * 1.2);
}

TEST_F(DocumentHtmlTest, LesAttributsDesImagesSontReprisDuDernierImgDeChaqueAdresse)
{
    struct Cas {
        const char* nom;
        QString html;
        QHash<QString, QVariantMap> attendu;
    };
    // In the first case the last img has no align, and the "left" of the first one must not
    // remain: the last img replaces the whole entry instead of completing it.
    const QList<Cas> cas{
        {"le dernier img d'une adresse l'emporte",
         "<img src=\"a.png\" width=\"10\" height=\"20\" align=\"left\"><p><img src=\"a.png\" width=\"30\" height=\"40\"></p>",
         {{"a.png", {{"width", 30.0}, {"height", 40.0}}}}},
        {"sans src ou src vide: ignoré", "<img width=\"50\"><img src=\"\" width=\"60\">", {}},
        {"taille avec unité: non reprise, l'alignement si",
         "<img src=\"b.png\" width=\"50%\" height=\"12px\" align=\"right\">",
         {{"b.png", {{"align", "right"}}}}},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(LecteurHtml::lireAttributsImages(c.html), c.attendu) << c.nom;

    // On the page: both blocks of the address take the last sizes; the img without src is left.
    auto affiche = afficherEditeur(QStringLiteral("<p><img src=\"a.png\" width=\"10\" height=\"20\"></p>"
                                                  "<p><img src=\"a.png\" width=\"30\" height=\"40\"></p>"
                                                  "<p><img width=\"50\"></p>"));
    const QStringList blocs = decrire(*affiche->editeur->vue()->document());
    ASSERT_EQ(blocs.size(), 3);
    // This block's own markup says 10 by 20; it shows 30 by 40 because sizes are looked up by
    // address.
    EXPECT_EQ(blocs.at(0), "image [img url=a.png width=30 height=40 align=]");
    EXPECT_EQ(blocs.at(1), "image [img url=a.png width=30 height=40 align=]");
    // Without an address there is nothing to look up: the block keeps its own width, and the
    // missing height reads as 0.
    EXPECT_EQ(blocs.at(2), "image [img url= width=50 height=0 align=]");
}

TEST_F(DocumentHtmlTest, UneDescriptionVideOuvreUnParagrapheQuiTientLeCurseur)
{
    auto affiche = afficherEditeur(QString());
    const QTextDocument* document = affiche->editeur->vue()->document();
    EXPECT_EQ(document->blockCount(), 1);
    EXPECT_EQ(decrire(*document), QStringList{"paragraph"});
    EXPECT_EQ(affiche->editeur->vue()->textCursor().block(), document->firstBlock());
    EXPECT_TRUE(affiche->editeur->vue()->hasFocus());
    // The empty paragraph shown on the page must not turn into markup.
    EXPECT_EQ(affiche->editeur->obtenirHtml(), QString());
}

TEST_F(DocumentHtmlTest, LeCurseurFinitApresLeDernierTexteUneFoisAffiche)
{
    // The last block is an image, so the caret has to stop before it, after the 7 letters of
    // "dernier".
    auto affiche = afficherEditeur(QStringLiteral("<p>premier</p><p>dernier</p><p><img src=\"x.png\"></p>"));
    const QTextCursor curseur = affiche->editeur->vue()->textCursor();
    EXPECT_EQ(curseur.block().text(), "dernier");
    EXPECT_EQ(curseur.positionInBlock(), 7);
    EXPECT_FALSE(curseur.hasSelection());
}

} // namespace

namespace {

using namespace outils_editeur;

TEST_F(DocumentHtmlTest, UneFoisModifieeLaPageSEcritEnHtmlPropre)
{
    struct Cas {
        const char* entree;
        const char* sortie;
    };
    // Pairs of input and expected output. Equal pairs show what the writer leaves alone; the
    // others show its rules: b and i become strong and em, an align attribute becomes a text-align
    // style, and a line break separates blocks, list items and table rows.
    const QList<Cas> cas{
        {"<p>a<br>b&nbsp;c &amp; &lt;d&gt; \"e\"</p>", "<p>a<br>b&nbsp;c &amp; &lt;d&gt; \"e\"</p>"},
        {"<p><b>gras <i>et</i></b> fin</p>", "<p><strong>gras <em>et</em></strong> fin</p>"},
        {"<p align=\"right\">x</p><h4>y</h4><hr><p>z</p>", "<p style=\"text-align: right;\">x</p>\n<h4>y</h4>\n<hr>\n<p>z</p>"},
        {"<ul><li>a<ul><li>b</li><li>b2</li></ul></li><li>c</li></ul>",
         "<ul><li>a<ul><li>b</li>\n<li>b2</li></ul></li>\n<li>c</li></ul>"},
        {"<ol><li>1</li></ol><p>entre</p><ol><li>2</li></ol>", "<ol><li>1</li></ol>\n<p>entre</p>\n<ol><li>2</li></ol>"},
        {"<table><tr><td colspan=\"2\">ab</td></tr><tr><td>a</td><td>b</td></tr></table>",
         "<table><tr><td colspan=\"2\">ab</td></tr>\n<tr><td>a</td><td>b</td></tr></table>"},
        // Nothing is added inside a cell, nor inside a block's own text.
        {"<table><tr><td><p>un</p><ul><li>a</li><li>b</li></ul></td></tr></table><p>x<br>y</p>",
         "<table><tr><td><p>un</p><ul><li>a</li><li>b</li></ul></td></tr></table>\n<p>x<br>y</p>"},
        {"<p><a href=\"/x?a=1&amp;b=2\">lien</a> <s>barré</s> <u>souligné</u> <code>c</code></p>",
         "<p><a href=\"/x?a=1&amp;b=2\">lien</a> <s>barré</s> <u>souligné</u> <code>c</code></p>"},
        {"<p style=\"font-size: 20px\">x</p>", "<p style=\"font-size: 20px\">x</p>"},
        {"<p><img src=\"a.jpg\" alt=\"Vue &quot;face&quot;\" width=\"12.5\"></p>",
         "<p><img src=\"a.jpg\" alt=\"Vue &quot;face&quot;\" width=\"12.5\"></p>"},
    };
    for (const Cas& c : cas) {
        // A new editor for each case, so that no edit or modified state carries over.
        auto affiche = afficherEditeur(QString::fromUtf8(c.entree), false);
        // One edit undone by another: the page counts as edited, its content is the same.
        VueEditeurRiche* vue = affiche->editeur->vue();
        QTextCursor fin(vue->document()->firstBlock());
        fin.movePosition(QTextCursor::EndOfBlock);
        vue->setTextCursor(fin);
        // Without this pair of keys obtenirHtml would hand back the input as it was, and the
        // writer would not be tested.
        QTest::keyClick(vue, Qt::Key_Q);
        QTest::keyClick(vue, Qt::Key_Backspace);
        EXPECT_EQ(affiche->editeur->obtenirHtml(), QString::fromUtf8(c.sortie)) << c.entree;
    }
}

} // namespace
