// The editor's two modes and its change calls, on a shown window: a switch through code mode
// and back, the remembered mode of the next editor, the quiet first 500 ms, one call per edit
// and none for a switch, Escape going on to the dialog, and the mode switch of the owners. A
// big edited page goes to code in slices, with its progress; the code comes back exactly as
// given until it is edited.
#include "outils_editeur_test.h"
#include "support/ecart_defilement.h"
#include "support/facteur_instrumentation.h"

#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/editeur_html/ecrivain_html.h"
#include "presentation/widgets/editeur_html/vue_editeur_riche.h"

#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <limits>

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

// About `taille` characters of blocks of every kind, ending with "Fin".
QString grandePage(qsizetype taille)
{
    QString description;
    for (int i = 0; description.size() < taille; ++i)
        description += QStringLiteral(
                           "<h2>Partie %1</h2>\n<p>Un <strong>paragraphe</strong> avec un "
                           "<a href=\"https://boutique.test/%1\">lien</a> et <span style=\"color: #f44336;\">rouge</span>.</p>\n"
                           "<ul><li>Poids &lt; 5 kg</li><li>Taille %1 cm</li></ul>\n"
                           "<table border=\"1\"><tr><td>Garantie</td><td>%1 ans</td></tr><tr><td>a</td><td>b</td></tr></table>\n"
                           "<p><img src=\"https://boutique.test/img/%1.jpg\" width=\"300\" height=\"160\"></p>\n"
                           "<div class=\"promo\"><p>Offre %1</p></div>\n")
                           .arg(i);
    return description + QStringLiteral("<p>Fin</p>");
}

// Types one letter after "Fin": the page is edited, its HTML must be written.
void modifierLaFin(EditeurHtmlRiche* editeur)
{
    QTextCursor curseur(editeur->vue()->document());
    curseur.movePosition(QTextCursor::End);
    editeur->vue()->setTextCursor(curseur);
    QTest::keyClick(editeur->vue(), Qt::Key_X);
    ASSERT_TRUE(editeur->vue()->document()->isModified());
}

TEST_F(ModesEditeurTest, UneGrandePageModifieePasseEnCodeParTranchesSansBloquerLInterface)
{
    // The bound checked: between two ticks of a 10 ms timer, at most 50 ms of the interface
    // thread's CPU, from the switch until the code view holds the whole text. Written at once,
    // this page held the thread for well over that. The longest stretch is taken at its best of
    // three switches of the page edited again: a loaded machine lengthens one stretch of one
    // switch, never the same in three.
    constexpr qint64 ecartMaxMs = 50 * tests::facteurInstrumentation;
    constexpr int bascules = 3;
    auto affiche = afficherEditeur(grandePage(400 * 1024));
    EditeurHtmlRiche* editeur = affiche->editeur;
    ASSERT_FALSE(editeur->modeCode());
    auto* progression = editeur->findChild<QProgressBar*>(QStringLiteral("progressionCode"));
    ASSERT_NE(progression, nullptr);
    qint64 meilleurEcartMs = std::numeric_limits<qint64>::max();
    QString attendu;
    int changements = 0;
    QList<int> avancement;
    for (int bascule = 0; bascule < bascules && meilleurEcartMs >= ecartMaxMs; ++bascule) {
        SCOPED_TRACE(bascule);
        if (bascule > 0)
            editeur->basculerMode(false);
        ASSERT_FALSE(editeur->modeCode());
        modifierLaFin(editeur);
        attendu = EcrivainHtml::ecrire(*editeur->vue()->document());
        changements = affiche->changements;

        qint64 ecartMs = 0;
        qint64 filPrecedent = tests::tempsFilMs();
        QTimer battement;
        battement.setTimerType(Qt::PreciseTimer);
        battement.setInterval(10);
        QObject::connect(&battement, &QTimer::timeout, [&] {
            const qint64 fil = tests::tempsFilMs();
            ecartMs = std::max(ecartMs, fil - filPrecedent);
            filPrecedent = fil;
        });
        battement.start();
        editeur->basculerMode(true);
        EXPECT_TRUE(editeur->modeCode());
        EXPECT_TRUE(EditeurHtmlRiche::modeCodeMemorise());
        EXPECT_TRUE(editeur->vueCode()->isVisible());
        ASSERT_TRUE(editeur->conversionEnCours());
        EXPECT_TRUE(progression->isVisible());
        EXPECT_TRUE(editeur->vueCode()->isReadOnly());
        EXPECT_TRUE(progression->format().startsWith(traduire("editeur.html_ecriture_code")));
        // The view is empty until its text comes: its hint would show through under the bar.
        EXPECT_TRUE(editeur->vueCode()->placeholderText().isEmpty());
        avancement.clear();
        const QMetaObject::Connection suivi =
            QObject::connect(progression, &QProgressBar::valueChanged, [&](int valeur) { avancement.append(valeur); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return !editeur->conversionEnCours(); }, 60000));
        const qint64 filFin = tests::tempsFilMs();
        battement.stop();
        QObject::disconnect(suivi);
        meilleurEcartMs = std::min(meilleurEcartMs, std::max(ecartMs, filFin - filPrecedent));
    }
    EXPECT_LT(meilleurEcartMs, ecartMaxMs);

    // The same text as written at once, in the view whole, and no edit reported.
    EXPECT_TRUE(editeur->obtenirHtml() == attendu);
    EXPECT_TRUE(editeur->vueCode()->toPlainText() == attendu);
    EXPECT_FALSE(progression->isVisible());
    EXPECT_FALSE(editeur->vueCode()->isReadOnly());
    EXPECT_EQ(editeur->vueCode()->placeholderText(), traduire(QStringLiteral("dialogs.produit.hint_html")));
    EXPECT_GT(avancement.size(), 2);
    EXPECT_TRUE(std::is_sorted(avancement.begin(), avancement.end()));
    EXPECT_EQ(affiche->changements, changements);
    QTest::qWait(50);
    EXPECT_EQ(editeur->vueCode()->textCursor().position(), editeur->vueCode()->document()->characterCount() - 1);
    EXPECT_TRUE(editeur->vueCode()->hasFocus());

    // Typed in the code, it is the description; undo reaches the typing, never the filling.
    QTest::keyClicks(editeur->vueCode(), QStringLiteral("<p>ajout</p>"));
    EXPECT_TRUE(editeur->obtenirHtml() == attendu + QStringLiteral("<p>ajout</p>"));
    EXPECT_EQ(affiche->changements, changements + 12);
    editeur->vueCode()->undo();
    EXPECT_TRUE(editeur->obtenirHtml() == attendu);
}

QCoro::Task<> lireDans(EditeurHtmlRiche* editeur, std::optional<std::optional<QString>>* sortie)
{
    std::optional<QString> html = co_await editeur->lireHtml();
    *sortie = std::move(html);
}

// The HTML of a big edited page, read as its owner saves it: written between the interface's
// events, the page taking no typing meanwhile; a page changed by a command during the read
// comes back as changed; an editor destroyed during the read gives nothing.
TEST_F(ModesEditeurTest, UneGrandePageModifieeSeLitParTranchesSansBloquerLInterface)
{
    // Between two ticks of a 10 ms timer, at most this much of the interface thread's CPU from
    // the read's start to its end. Written at once, this page took well over it. The longest
    // stretch is taken at its best of three reads of the same page: a loaded machine lengthens
    // one stretch of one read, never the same in three; a read that holds the thread does so
    // every time.
    constexpr qint64 ecartMaxMs = 50 * tests::facteurInstrumentation;
    constexpr int lectures = 3;
    auto affiche = afficherEditeur(grandePage(400 * 1024));
    EditeurHtmlRiche* editeur = affiche->editeur;
    modifierLaFin(editeur);
    QTextDocument* page = editeur->vue()->document();
    const QString attendu = EcrivainHtml::ecrire(*page);
    const int revision = page->revision();

    qint64 meilleurEcartMs = std::numeric_limits<qint64>::max();
    std::optional<std::optional<QString>> lu;
    for (int lecture = 0; lecture < lectures && meilleurEcartMs >= ecartMaxMs; ++lecture) {
        SCOPED_TRACE(lecture);
        qint64 ecartMs = 0;
        qint64 filPrecedent = tests::tempsFilMs();
        QTimer battement;
        battement.setTimerType(Qt::PreciseTimer);
        battement.setInterval(10);
        QObject::connect(&battement, &QTimer::timeout, [&] {
            const qint64 fil = tests::tempsFilMs();
            ecartMs = std::max(ecartMs, fil - filPrecedent);
            filPrecedent = fil;
        });
        battement.start();
        lu.reset();
        demarrerDetache(lireDans(editeur, &lu));
        ASSERT_FALSE(lu.has_value());
        EXPECT_TRUE(editeur->vue()->isReadOnly());
        QTest::keyClick(editeur->vue(), Qt::Key_W);
        EXPECT_EQ(page->revision(), revision);
        ASSERT_TRUE(QTest::qWaitFor([&] { return lu.has_value(); }, 60000));
        const qint64 filFin = tests::tempsFilMs();
        battement.stop();
        meilleurEcartMs = std::min(meilleurEcartMs, std::max(ecartMs, filFin - filPrecedent));
        ASSERT_TRUE(lu->has_value());
        EXPECT_TRUE(**lu == attendu);
        EXPECT_FALSE(editeur->vue()->isReadOnly());
    }
    EXPECT_LT(meilleurEcartMs, ecartMaxMs);
    // Typing is taken again.
    QTest::keyClick(editeur->vue(), Qt::Key_W);
    EXPECT_NE(page->revision(), revision);

    // Changed by a command while it is read: the text as it ends up.
    lu.reset();
    demarrerDetache(lireDans(editeur, &lu));
    ASSERT_FALSE(lu.has_value());
    QTextCursor fin(page);
    fin.movePosition(QTextCursor::End);
    fin.insertText(QStringLiteral("Z"));
    const QString change = EcrivainHtml::ecrire(*page);
    ASSERT_TRUE(change.contains(QStringLiteral("Z</p>")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return lu.has_value(); }, 60000));
    ASSERT_TRUE(lu->has_value());
    EXPECT_TRUE(**lu == change);

    // Gone while it is read.
    lu.reset();
    demarrerDetache(lireDans(editeur, &lu));
    ASSERT_FALSE(lu.has_value());
    affiche.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lu.has_value(); }, 5000));
    EXPECT_FALSE(lu->has_value());
}

TEST_F(ModesEditeurTest, PendantLePassageEnCodeLireLeHtmlLeTermineEtRevenirALaPageLaGarde)
{
    auto affiche = afficherEditeur(grandePage(400 * 1024));
    EditeurHtmlRiche* editeur = affiche->editeur;
    modifierLaFin(editeur);
    QTextDocument* page = editeur->vue()->document();
    const QString attendu = EcrivainHtml::ecrire(*page);

    // Read while it is written: all of it at once, and the view holds it.
    editeur->basculerMode(true);
    ASSERT_TRUE(editeur->conversionEnCours());
    EXPECT_TRUE(editeur->obtenirHtml() == attendu);
    EXPECT_FALSE(editeur->conversionEnCours());
    EXPECT_TRUE(editeur->vueCode()->toPlainText() == attendu);
    EXPECT_FALSE(editeur->vueCode()->isReadOnly());
    EXPECT_TRUE(editeur->contenuModifie());

    // Back to the page, then to code again and back before the code is whole: the page is the
    // one edited, not read again, with the caret where the user left it.
    editeur->basculerMode(false);
    ASSERT_FALSE(editeur->modeCode());
    page = editeur->vue()->document();
    QTextCursor curseur(page->firstBlock());
    editeur->vue()->setTextCursor(curseur);
    QTest::keyClick(editeur->vue(), Qt::Key_Y);
    const QString modifie = EcrivainHtml::ecrire(*page);
    editeur->basculerMode(true);
    ASSERT_TRUE(editeur->conversionEnCours());
    QTest::qWait(20);
    editeur->basculerMode(false);
    EXPECT_FALSE(editeur->modeCode());
    EXPECT_FALSE(EditeurHtmlRiche::modeCodeMemorise());
    EXPECT_FALSE(editeur->conversionEnCours());
    EXPECT_EQ(editeur->vue()->document(), page);
    EXPECT_TRUE(editeur->vue()->isVisible());
    EXPECT_EQ(editeur->vue()->textCursor().position(), 1);
    EXPECT_TRUE(editeur->obtenirHtml() == modifie);
    QTest::qWait(100);
    EXPECT_EQ(editeur->vue()->textCursor().position(), 1);

    // Edits on the page after it are reported again.
    QTest::qWait(EditeurHtmlRiche::delaiEcouteMs + 300);
    const int changements = affiche->changements;
    QTest::keyClick(editeur->vue(), Qt::Key_Z);
    EXPECT_EQ(affiche->changements, changements + 1);
}

TEST_F(ModesEditeurTest, LeCodeRevientTelQueDonneTantQuIlNEstPasModifie)
{
    // Qt's plain text turns these characters into others: a description merely opened in code
    // would come back changed, and its owner would save it.
    struct Cas {
        const char* nom;
        QString html;
    };
    const QList<Cas> cas{
        {"espaces insécables", QStringLiteral("<p>Livraison dès 80\u00A0€ : 190\u00A0×\u00A062 cm</p>")},
        {"fins de ligne CR LF", QStringLiteral("<h2>Titre</h2>\r\n<p>Texte</p>\r\n")},
        {"retour chariot seul", QStringLiteral("<p>a</p>\r<p>b</p>")},
        {"séparateurs de ligne et de paragraphe", QStringLiteral("<p>a\u2028b\u2029c</p>")},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        {
            // Opened in code.
            EditeurHtmlRiche code(QString(), Qt::blue, {});
            code.basculerMode(true);
        }
        auto enCode = afficherEditeur(c.html, false);
        ASSERT_TRUE(enCode->editeur->modeCode());
        EXPECT_TRUE(enCode->editeur->obtenirHtml() == c.html);
        EXPECT_FALSE(enCode->editeur->contenuModifie());
        revenirAuModePage();

        // Opened on the page and switched to code untouched.
        auto enPage = afficherEditeur(c.html, false);
        enPage->editeur->basculerMode(true);
        EXPECT_FALSE(enPage->editeur->conversionEnCours());
        EXPECT_TRUE(enPage->editeur->obtenirHtml() == c.html);
        EXPECT_FALSE(enPage->editeur->contenuModifie());
        revenirAuModePage();
    }

    // Edited in code: each line ends with "\n", non-breaking spaces stay.
    auto affiche = afficherEditeur(QStringLiteral("<p>80\u00A0€</p>\r\n<p>b</p>"), false);
    affiche->editeur->basculerMode(true);
    QTest::keyClick(affiche->editeur->vueCode(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(affiche->editeur->vueCode(), QStringLiteral("!"));
    EXPECT_TRUE(affiche->editeur->obtenirHtml() == QStringLiteral("<p>80\u00A0€</p>\n<p>b</p>!"));
}

} // namespace
