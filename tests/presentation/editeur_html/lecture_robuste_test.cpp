// The description editor on descriptions as shops really hold them: a "<" written as text
// reads back as the browser shows it after an edit elsewhere; markup that would take the
// parser unbounded time or memory opens in code mode, unchanged, with its notice, within a
// stated bound; so does misnested markup the page cannot hold as written; sloppy but real
// markup still opens as a page; a big description loads in a time that follows Qt's own reader.
#include "outils_editeur_test.h"
#include "support/attente_condition.h"

#include "plateforme/traductions.h"
#include "presentation/widgets/editeur_html/document_editeur.h"
#include "presentation/widgets/editeur_html/lecteur_html.h"
#include "presentation/widgets/editeur_html/vue_editeur_riche.h"
#include "support/facteur_instrumentation.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>
#include <QTextLayout>
#include <gtest/gtest.h>
#include <limits>
#include <time.h>

namespace {

using namespace outils_editeur;

class LectureRobusteTest : public ::testing::Test {
protected:
    void SetUp() override { revenirAuModePage(); }
    void TearDown() override { revenirAuModePage(); }
};

// CPU time of the interface thread, in ms: what another process's load does not change.
double tempsFilMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

qint64 champStatutKo(const QByteArray& champ)
{
    QFile statut(QStringLiteral("/proc/self/status"));
    if (!statut.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& ligne : statut.readAll().split('\n'))
        if (ligne.startsWith(champ + ':'))
            return ligne.mid(champ.size() + 1).trimmed().split(' ').first().toLongLong();
    return -1;
}

// The process's peak memory starts again from what it holds now.
void remettrePicMemoire()
{
    QFile effacer(QStringLiteral("/proc/self/clear_refs"));
    if (effacer.open(QIODevice::WriteOnly))
        effacer.write("5");
}

// Types one letter at the end of the block holding `mot`.
void taperApres(VueEditeurRiche* vue, const QString& mot)
{
    QTextCursor curseur = vue->document()->find(mot);
    ASSERT_FALSE(curseur.isNull()) << mot.toStdString();
    curseur.clearSelection();
    curseur.movePosition(QTextCursor::EndOfBlock);
    vue->setTextCursor(curseur);
    QTest::keyClick(vue, Qt::Key_X);
}

TEST_F(LectureRobusteTest, UnChevronEcritCommeTexteSeRelitCommeLeNavigateurLeMontre)
{
    struct Cas {
        QString html;
        QString montre;
    };
    const QList<Cas> cas{
        {"<p>Poids < 5 kg et > 2 kg</p>", "Poids < 5 kg et > 2 kg"},
        {"<p>ligne 2 < 3</p>", "ligne 2 < 3"},
        {"<p><<>>&&amp;</p>", "<<>>&&"},
        {"<p>de <b>1<2</b> et 3>1 &lt;b&gt;</p>", "de 1<2 et 3>1 <b>"},
        {"<h2>Taille <40 cm</h2>", "Taille <40 cm"},
        {"<ul><li>a < b</li></ul>", "a < b"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.html.toStdString());
        auto affiche = afficherEditeur(c.html + QStringLiteral("<p>fin</p>"), false);
        VueEditeurRiche* vue = affiche->editeur->vue();
        EXPECT_EQ(vue->document()->firstBlock().text(), c.montre);
        taperApres(vue, QStringLiteral("fin"));
        const QString html = affiche->editeur->obtenirHtml();
        DocumentEditeur relu;
        LecteurHtml::charger(relu, html);
        EXPECT_EQ(relu.firstBlock().text(), c.montre) << html.toStdString();
        EXPECT_EQ(relu.lastBlock().text(), QStringLiteral("finx"));
    }
}

TEST_F(LectureRobusteTest, UnBalisageHostileSOuvreEnCodeInchangeEnTempsEtMemoireBornes)
{
    // The bound this test checks, for each text: the editor opens, shown, within 3 s of the
    // interface thread's CPU (in the plain build) and 200 MB of memory above what the process
    // held before.
    constexpr double tempsMaxMs = 3000.0 * tests::facteurInstrumentation;
    constexpr qint64 memoireMaxKo = 200 * 1024;
    const auto repete = [](const QString& motif, int fois) { return motif.repeated(fois); };
    QString attributs = QStringLiteral("<p");
    for (int i = 0; i < 20000; ++i)
        attributs += QStringLiteral(" a%1=1").arg(i);
    attributs += QStringLiteral(">x</p>");
    QString reouvertures;
    for (int i = 0; i < 3000; ++i)
        reouvertures += QStringLiteral("<div><b class=\"k%1\">x</div>").arg(i);
    struct Cas {
        const char* nom;
        QString html;
    };
    const QList<Cas> cas{
        {"10 000 span non fermés", repete(QStringLiteral("<span>x"), 10000)},
        {"50 000 span non fermés", repete(QStringLiteral("<span>x"), 50000)},
        {"50 000 div imbriqués", repete(QStringLiteral("<div>"), 50000)},
        {"listes imbriquées sans fin", repete(QStringLiteral("<ul><li>"), 20000)},
        {"span qu'un bloc empêche de fermer", repete(QStringLiteral("<span><div></span>"), 20000)},
        {"mise en forme rouverte à chaque bloc", reouvertures},
        {"20 000 attributs", attributs},
        {"commentaire fermé tôt", QStringLiteral("<!----!>") + repete(QStringLiteral("<div>"), 20000) + "-->"},
        {"plus de 4 Mo", repete(QStringLiteral("<p>Description de plus de quatre mégaoctets.</p>\n"), 100000)},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        remettrePicMemoire();
        const qint64 avantKo = champStatutKo("VmRSS");
        const double debut = tempsFilMs();
        auto affiche = afficherEditeur(c.html, false);
        const double tempsMs = tempsFilMs() - debut;
        const qint64 picKo = champStatutKo("VmHWM");
        EXPECT_LT(tempsMs, tempsMaxMs);
        if (avantKo > 0 && picKo > 0)
            EXPECT_LT(picKo - avantKo, memoireMaxKo);

        EditeurHtmlRiche* editeur = affiche->editeur;
        EXPECT_TRUE(editeur->modeCode());
        EXPECT_TRUE(editeur->avisCodeSeul()->isVisible());
        EXPECT_EQ(editeur->avisCodeSeul()->text(), traduire("editeur.html_code_seul"));
        EXPECT_TRUE(editeur->obtenirHtml() == c.html);
        EXPECT_FALSE(editeur->contenuModifie());
        // Forced for this text only: the next editor still opens on the page.
        EXPECT_FALSE(EditeurHtmlRiche::modeCodeMemorise());
        // Asking for the page again keeps the code and its notice.
        editeur->basculerMode(false);
        EXPECT_TRUE(editeur->modeCode());
        EXPECT_TRUE(editeur->avisCodeSeul()->isVisible());
        EXPECT_TRUE(editeur->vueCode()->toPlainText() == c.html);
    }
}

TEST_F(LectureRobusteTest, UnBalisageMalImbriqueQueLaPageNePeutTenirSOuvreEnCodeSansRienPerdre)
{
    // Formatting the page keeps as written, left open across blocks: the parser would write it
    // twice, so it cannot come back verbatim from the page. A blank page in its place lost the
    // whole description at the first letter typed.
    const QList<QString> cas{
        QStringLiteral("<p><font color=\"red\">Promo</p><p>Suite du texte</p>"),
        QStringLiteral("<p><small>Mention</p><p>Autre paragraphe</p>"),
        QStringLiteral("<p><a href=\"/promo\" class=\"bouton\">Voir</p><p>la suite</p>"),
        QStringLiteral("<h2><font face=\"Arial\">Titre</h2><ul><li>puce</li></ul>"),
    };
    for (const QString& html : cas) {
        SCOPED_TRACE(html.toStdString());
        auto affiche = afficherEditeur(html);
        EditeurHtmlRiche* editeur = affiche->editeur;
        ASSERT_TRUE(editeur->modeCode());
        EXPECT_TRUE(editeur->vueCode()->isVisible());
        EXPECT_TRUE(editeur->avisCodeSeul()->isVisible());
        EXPECT_EQ(editeur->avisCodeSeul()->text(), traduire("editeur.html_code_illisible"));
        EXPECT_EQ(editeur->obtenirHtml(), html);
        EXPECT_FALSE(editeur->contenuModifie());
        EXPECT_FALSE(EditeurHtmlRiche::modeCodeMemorise());

        // What the user types goes into the description as written.
        QTest::keyClick(editeur->vueCode(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(editeur->vueCode(), QStringLiteral("<p>ajout</p>"));
        EXPECT_EQ(editeur->obtenirHtml(), html + QStringLiteral("<p>ajout</p>"));
        EXPECT_TRUE(editeur->contenuModifie());
        EXPECT_EQ(affiche->changements, 12);

        // The page stays out of reach until the markup is mended in the code.
        editeur->basculerMode(false);
        EXPECT_TRUE(editeur->modeCode());
        EXPECT_TRUE(editeur->avisCodeSeul()->isVisible());
        EXPECT_EQ(editeur->obtenirHtml(), html + QStringLiteral("<p>ajout</p>"));
        editeur->vueCode()->selectAll();
        QTest::keyClicks(editeur->vueCode(), QStringLiteral("<p><b>Promo</b></p><p>Suite</p>"));
        editeur->basculerMode(false);
        EXPECT_FALSE(editeur->modeCode());
        EXPECT_FALSE(editeur->avisCodeSeul()->isVisible());
        EXPECT_EQ(editeur->vue()->document()->lastBlock().text(), QStringLiteral("Suite"));
        EXPECT_EQ(editeur->obtenirHtml(), QStringLiteral("<p><b>Promo</b></p><p>Suite</p>"));
    }
}

TEST_F(LectureRobusteTest, UnBalisageNegligeMaisReelSOuvreEnPage)
{
    QString profond;
    for (int i = 0; i < 40; ++i)
        profond += QStringLiteral("<ul><li>niveau %1").arg(i);
    struct Cas {
        const char* nom;
        QString html;
    };
    const QList<Cas> cas{
        {"gras jamais fermé dans chaque paragraphe", QStringLiteral("<p><b>gras</p><p>texte</p>").repeated(3000)},
        {"paragraphes sans fin", QStringLiteral("<p>un<p>deux").repeated(3000)},
        {"éléments de liste sans fin", QStringLiteral("<ul><li>a<li>b<li>c</ul>").repeated(1000)},
        {"cellules sans fin", QStringLiteral("<table><tr><td>a<td>b<tr><td>c<td>d</table>").repeated(300)},
        {"listes imbriquées sur 40 niveaux", profond},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        auto affiche = afficherEditeur(c.html, false);
        EXPECT_FALSE(affiche->editeur->modeCode());
        EXPECT_FALSE(affiche->editeur->avisCodeSeul()->isVisible());
        EXPECT_GT(affiche->editeur->vue()->document()->blockCount(), 10);
    }
}

TEST_F(LectureRobusteTest, UneGrandeDescriptionSeChargeAuRythmeDuLecteurDeQt)
{
    // About 300 KB of blocks of every kind, read once by the editor and once by Qt's own reader
    // with its HTML written back: the editor's extra work grows with the text, not faster.
    QString description;
    for (int i = 0; description.size() < 300 * 1024; ++i)
        description += QStringLiteral(
                           "<h2>Partie %1</h2><p>Un <strong>paragraphe</strong> de <em>texte</em> avec un "
                           "<a href=\"https://boutique.test/%1\">lien</a> et <span style=\"color: #f44336;\">rouge</span>.</p>"
                           "<ul><li>Poids < 5 kg</li><li>Taille %1 cm</li></ul>"
                           "<table><tr><td>a</td><td>b</td></tr></table>"
                           "<p><img src=\"https://boutique.test/img/%1.jpg\" width=\"300\" height=\"200\"></p>"
                           "<div class=\"promo\"><p>Offre %1</p></div>\n")
                           .arg(i);
    double debut = tempsFilMs();
    {
        QWidget fenetre;
        auto* reference = new QTextEdit(&fenetre);
        reference->resize(900, 600);
        fenetre.resize(900, 600);
        reference->setHtml(description);
        fenetre.show();
        tests::attendreFenetreExposee(&fenetre);
        QApplication::processEvents();
        static_cast<void>(reference->toHtml());
    }
    const double qtMs = tempsFilMs() - debut;
    debut = tempsFilMs();
    auto affiche = afficherEditeur(description, false);
    const double editeurMs = tempsFilMs() - debut;
    EXPECT_FALSE(affiche->editeur->modeCode());
    EXPECT_LT(editeurMs, 8 * qtMs) << editeurMs << " ms against " << qtMs << " ms";
}

// A description as shops write them, of about `taille` characters, ending with "Fin".
QString grandeDescription(qsizetype taille)
{
    QString description;
    for (int i = 0; description.size() < taille; ++i)
        description += QStringLiteral(
                           "<h2>Partie %1</h2>\n<p>Un <strong>paragraphe</strong> de <em>texte</em> avec un "
                           "<a href=\"https://boutique.test/%1\">lien</a> et <span style=\"color: #f44336;\">rouge</span>.</p>\n"
                           "<ul><li>Poids < 5 kg</li><li>Taille %1 cm</li></ul>\n"
                           "<table border=\"1\"><tr><td>Garantie</td><td>%1 ans</td></tr></table>\n"
                           "<p><img src=\"https://boutique.test/img/%1.jpg\" width=\"300\" height=\"160\"></p>\n"
                           "<div class=\"promo\"><p>Offre %1</p></div>\n")
                           .arg(i);
    return description + QStringLiteral("<p>Fin</p>");
}

bool pageFinie(const QTextDocument* document)
{
    return document->lastBlock().layout()->lineCount() > 0;
}

TEST_F(LectureRobusteTest, UneGrandePageSeMetEnPageParTranchesPuisLeCurseurVaALaFin)
{
    // Shown as code, then switched to the page: once read (the load itself is not counted),
    // the page is laid out while a 10 ms timer keeps ticking, with no stretch of the interface
    // thread's CPU over 50 ms without a tick (in the plain build: see facteurInstrumentation).
    // Laid out at once (for the caret put at the end), 400 KB held this thread several hundred ms.
    // The longest stretch is taken at its best of three layouts: a page fault or a cache flushed
    // by another process lengthens one stretch of one run, never the same in three; a layout
    // that holds the thread does so in every run.
    constexpr qint64 ecartMaxMs = 50 * tests::facteurInstrumentation;
    constexpr int tirages = 3;
    const QString description = grandeDescription(400 * 1024);
    qint64 meilleurEcartMs = std::numeric_limits<qint64>::max();
    std::unique_ptr<EditeurAffiche> affiche;
    for (int tirage = 0; tirage < tirages && meilleurEcartMs >= ecartMaxMs; ++tirage) {
        SCOPED_TRACE(tirage);
        affiche.reset();
        {
            EditeurHtmlRiche code(QString(), Qt::blue, {});
            code.basculerMode(true);
        }
        affiche = afficherEditeur(description, false);
        EditeurHtmlRiche* editeur = affiche->editeur;
        ASSERT_TRUE(editeur->modeCode());
        VueEditeurRiche* vue = editeur->vue();
        qint64 ecartMs = 0;
        qint64 filPrecedent = 0;
        QTimer battement;
        battement.setTimerType(Qt::PreciseTimer);
        battement.setInterval(10);
        QObject::connect(&battement, &QTimer::timeout, [&] {
            const auto fil = static_cast<qint64>(tempsFilMs());
            ecartMs = std::max(ecartMs, fil - filPrecedent);
            filPrecedent = fil;
        });
        editeur->basculerMode(false);
        const QTextDocument* document = vue->document();
        filPrecedent = static_cast<qint64>(tempsFilMs());
        battement.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return vue->textCursor().block() == document->lastBlock(); }, 60000));
        QTest::qWait(50);
        battement.stop();
        EXPECT_TRUE(pageFinie(document));
        meilleurEcartMs = std::min(meilleurEcartMs, ecartMs);
    }
    EXPECT_LT(meilleurEcartMs, ecartMaxMs);

    // The caret ends after the last text, on screen, at the bottom of the whole page.
    VueEditeurRiche* vue = affiche->editeur->vue();
    EXPECT_EQ(vue->textCursor().block().text(), QStringLiteral("Fin"));
    EXPECT_EQ(vue->textCursor().positionInBlock(), 3);
    EXPECT_TRUE(vue->viewport()->rect().intersects(vue->cursorRect()));
    EXPECT_GT(vue->verticalScrollBar()->value(), vue->verticalScrollBar()->maximum() - vue->viewport()->height());
}

TEST_F(LectureRobusteTest, UnClicPendantLaMiseEnPageGardeLeCurseurOuLUtilisateurLAMis)
{
    auto affiche = afficherEditeur(grandeDescription(400 * 1024), false);
    VueEditeurRiche* vue = affiche->editeur->vue();
    const QTextDocument* document = vue->document();
    ASSERT_FALSE(pageFinie(document));
    const QTextBlock titre = document->firstBlock();
    const QPoint dansLeTitre = vue->cursorRect(QTextCursor(titre)).center() + QPoint(20, 0);
    QTest::mouseClick(vue->viewport(), Qt::LeftButton, {}, dansLeTitre);
    const int position = vue->textCursor().position();
    EXPECT_EQ(vue->textCursor().block(), titre);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pageFinie(document); }, 60000));
    QTest::qWait(50);
    EXPECT_EQ(vue->textCursor().position(), position);
    EXPECT_EQ(vue->verticalScrollBar()->value(), 0);
}

} // namespace
