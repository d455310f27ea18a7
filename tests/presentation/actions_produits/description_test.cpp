// The description editor opened from a description cell of the products grid: languages switched
// through its selector, each keeping its text; saving journals only the languages whose text
// changed, each with its language, and shows the row language's text in the cell at once. Once
// changed (a typed text or a mode switch), Escape no longer closes it.
#include "fixture_actions_produits.h"

#include "donnees/workers/sqlite/worker_boutique_sqlite.h"
#include "donnees/workers/sqlite/worker_image_type_sqlite.h"
#include "donnees/workers/sqlite/worker_langue_sqlite.h"
#include "donnees/workers/sqlite/worker_taxe_sqlite.h"
#include "presentation/screens/produits/dialog_description_produit.h"
#include "services/data_management/service_configuration.h"
#include "presentation/widgets/editeur_html/ecrivain_html.h"
#include "presentation/widgets/editeur_html/editeur_html_riche.h"
#include "presentation/widgets/editeur_html/vue_editeur_riche.h"
#include "presentation/widgets/selecteurs/face_selecteur.h"
#include "presentation/widgets/selecteurs/selecteur_langues_popup.h"

#include <QPointer>
#include <QPlainTextEdit>
#include <QToolButton>

namespace tests {
namespace {

class DescriptionPageTest : public ActionsProduitsTest {
protected:
    void SetUp() override
    {
        ActionsProduitsTest::SetUp();
        boutique.ajouterElement(QStringLiteral("languages"),
                                Ligne{{"id", 3}, {"name", "Español (Spanish)"}, {"iso_code", "es"}, {"locale", "es-ES"},
                                      {"language_code", "es"}, {"active", "1"}, {"is_rtl", "0"}, {"date_format_lite", "d/m/Y"},
                                      {"date_format_full", "d/m/Y H:i:s"}});
        boutique.definirLangues({1, 2, 3});
        const std::shared_ptr<BaseSqlite> base = env.worker->database();
        const auto configuration = std::make_shared<ServiceConfiguration>(
            env.debug, std::make_shared<WorkerLangueSqlite>(base), std::make_shared<WorkerImageTypeSqlite>(base),
            std::make_shared<WorkerTaxeSqlite>(base), std::make_shared<WorkerBoutiqueSqlite>(base));
        LocalisateurServices::instance().enregistrerSingleton<ServiceConfiguration>(configuration);
        // The shop's three languages cached, as a connection leaves them.
        ASSERT_EQ(attendre(configuration->obtenirLangues(true)).size(), 3);
        env.configuration->viderCacheMemoire();
    }
    DialogEditionDescription* ouvrirDescription(const QString& texteLangue1 = QStringLiteral("<p>Un</p>"))
    {
        ouvrir();
        cliquer(5);
        EXPECT_TRUE(QTest::qWaitFor([&] { return chargeDe(5) && grille() && vue()->model()->rowCount() == 1; }, 10000));
        // The product's texts in languages 1 and 2; none of its own in language 3.
        for (const auto& [langue, texte] : {std::pair{1, texteLangue1}, std::pair{2, QStringLiteral("<p>Two</p>")}})
            attendre(env.worker->database()->executer(
                QStringLiteral("UPDATE ps_product_lang SET description = ? WHERE id_product = 1 AND id_lang = ?"),
                {texte, langue}));
        return cliquerDescription();
    }
    DialogEditionDescription* cliquerDescription()
    {
        const QModelIndex cellule = vue()->model()->index(ligne(1), grille()->modele()->indiceColonne("description"));
        vue()->scrollTo(cellule);
        QTest::mouseClick(vue()->viewport(), Qt::LeftButton, {}, vue()->visualRect(cellule).center());
        suivreSnackBars();
        auto* d = dialogue<DialogEditionDescription>();
        EXPECT_NE(d, nullptr);
        if (d)
            EXPECT_TRUE(QTest::qWaitFor([d] { return d->langueActive() && d->editeur(); }, 10000)) << textesSnackBars.join("|").toStdString();
        return d;
    }
    static void choisirLangue(DialogEditionDescription* d, int bas)
    {
        auto* face = d->findChild<SelecteurLanguesPopup*>(DialogEditionDescription::nomSelecteurLangues)->face();
        ASSERT_TRUE(QTest::qWaitFor([face] { return face->isVisible(); }, 5000));
        face->setFocus();
        QTest::keyClick(face, Qt::Key_Space);
        QPointer<QMenu> menu = face->menuOuvert();
        ASSERT_NE(menu, nullptr);
        QApplication::processEvents();
        for (int i = 0; i < bas; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        QApplication::processEvents();
    }
    static void passerEnCode(DialogEditionDescription* d)
    {
        if (d->modeCodeActif())
            return;
        QTest::mouseClick(d->findChild<QPushButton*>("segmentCode"), Qt::LeftButton);
        QApplication::processEvents();
    }
    static void remplacerCode(DialogEditionDescription* d, const QString& html)
    {
        QPlainTextEdit* code = d->editeur()->vueCode();
        code->setFocus();
        QTest::keyClick(code, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(code, html);
    }
};

TEST_F(DescriptionPageTest, DeuxLanguesChangeesSurTroisDonnentDeuxChangementsEtLaCelluleMontreLaLangueDeLaLigne)
{
    DialogEditionDescription* d = ouvrirDescription();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->langueActive());
    ASSERT_EQ(d->langueActive()->idLangue, 1);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Édition Description - Fauteuil"));
    passerEnCode(d);
    remplacerCode(d, "<p>Un modifie</p>");

    // Language 2, edited, then back to 1: its edited text is still there.
    choisirLangue(d, 1);
    ASSERT_EQ(d->langueActive()->idLangue, 2);
    ASSERT_TRUE(d->modeCodeActif());
    EXPECT_EQ(d->editeur()->obtenirHtml(), QStringLiteral("<p>Two</p>"));
    remplacerCode(d, "<p>Two modified</p>");
    // Language 3 has no text of its own: it starts from the first record's, and left so it is
    // no change.
    choisirLangue(d, 2);
    ASSERT_EQ(d->langueActive()->idLangue, 3);
    EXPECT_EQ(d->editeur()->obtenirHtml(), QStringLiteral("<p>Un</p>"));
    choisirLangue(d, 0);
    ASSERT_EQ(d->langueActive()->idLangue, 1);
    EXPECT_EQ(d->editeur()->obtenirHtml(), QStringLiteral("<p>Un modifie</p>"));

    QTest::keyClick(d, Qt::Key_Escape);
    EXPECT_TRUE(d->isVisible());
    QTest::mouseClick(d->findChild<QPushButton*>(DialogEditionDescription::nomBoutonEnregistrer), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !d->isVisible(); }, 5000));

    // The row language's text at once; two changes, each in its language; language 3 untouched.
    EXPECT_EQ(cellules()->valeursModifiees().value(CellulesProduits::cleCellule(1, "description")), QStringLiteral("<p>Un modifie</p>"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return journal().size() == 2; }, 10000));
    using Entree = std::tuple<QString, qint64, QString>;
    EXPECT_EQ(journal(), (QList<Entree>{{"description", 1, "<p>Un modifie</p>"}, {"description", 2, "<p>Two modified</p>"}}));
}

TEST_F(DescriptionPageTest, EchapFermeTantQueRienNAChangeMaisPlusApresUnChangementDeMode)
{
    DialogEditionDescription* d = ouvrirDescription();
    ASSERT_NE(d, nullptr);
    QTest::keyClick(d, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !d->isVisible(); }, 2000));

    d = cliquerDescription();
    ASSERT_NE(d, nullptr);
    QTest::mouseClick(d->findChild<QPushButton*>(d->modeCodeActif() ? "segmentWysiwyg" : "segmentCode"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(d->modifie());
    QTest::keyClick(d, Qt::Key_Escape);
    patienter(std::chrono::milliseconds(50));
    EXPECT_TRUE(d->isVisible());
    QTest::mouseClick(d->findChild<QToolButton*>(DialogEditionDescription::nomBoutonFermer), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !d->isVisible(); }, 2000));
    patienter(std::chrono::milliseconds(100));
    EXPECT_TRUE(journal().isEmpty());
}

// A big description edited on the page is written a slice at a time when the language changes
// and when it is saved: the language left keeps its edited text, and the save hands over the
// page as written, the added letters included.
TEST_F(DescriptionPageTest, UneGrandeDescriptionModifieeGardeSonTexteAuChangementDeLangueEtALEnregistrement)
{
    QString grande;
    for (int i = 0; grande.size() < 200 * 1024; ++i)
        grande += QStringLiteral("<h2>Partie %1</h2>\n<p>Un <strong>paragraphe</strong> et un "
                                 "<a href=\"https://boutique.test/%1\">lien</a>.</p>\n<ul><li>Poids %1 kg</li></ul>\n")
                      .arg(i);
    DialogEditionDescription* d = ouvrirDescription(grande);
    ASSERT_NE(d, nullptr);
    if (d->modeCodeActif()) {
        QTest::mouseClick(d->findChild<QPushButton*>("segmentWysiwyg"), Qt::LeftButton);
        QApplication::processEvents();
    }
    ASSERT_FALSE(d->editeur()->modeCode());
    VueEditeurRiche* page = d->editeur()->vue();
    QTextCursor(page->document()->firstBlock()).insertText(QStringLiteral("X"));
    const QString modifie = EcrivainHtml::ecrire(*page->document());
    ASSERT_TRUE(modifie.contains(QStringLiteral("XPartie 0<")));

    choisirLangue(d, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->langueActive()->idLangue == 2; }, 10000));
    EXPECT_EQ(d->editeur()->obtenirHtml(), QStringLiteral("<p>Two</p>"));
    choisirLangue(d, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->langueActive()->idLangue == 1; }, 10000));
    EXPECT_TRUE(d->editeur()->obtenirHtml() == modifie);

    // Edited again, then saved.
    page = d->editeur()->vue();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->isVisible(); }, 5000));
    QTextCursor(page->document()->firstBlock()).insertText(QStringLiteral("Y"));
    const QString enregistre = EcrivainHtml::ecrire(*page->document());
    ASSERT_TRUE(enregistre.contains(QStringLiteral("YXPartie 0<")));
    // The saved dialog closes and goes: it is watched through a guard.
    const QPointer<DialogEditionDescription> garde(d);
    QTest::mouseClick(d->findChild<QPushButton*>(DialogEditionDescription::nomBoutonEnregistrer), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !garde || !garde->isVisible(); }, 10000));
    EXPECT_TRUE(cellules()->valeursModifiees().value(CellulesProduits::cleCellule(1, "description")) == enregistre);
    ASSERT_TRUE(QTest::qWaitFor([&] { return journal().size() == 1; }, 10000));
    EXPECT_EQ(std::get<1>(journal().first()), 1);
    EXPECT_TRUE(std::get<2>(journal().first()) == enregistre);
}

// Big descriptions saved from the dialog as a user does it: opened, left untouched until loaded,
// saving records no change (the text came back byte for byte); a letter typed at the end and
// saved at once, the page still being laid out, is saved with every section before it.
class GrandeDescriptionPageTest : public DescriptionPageTest, public ::testing::WithParamInterface<qsizetype> {};

TEST_P(GrandeDescriptionPageTest, IntacteElleNeChangeRienEtUneLettreTapeeALaFinEstEnregistreeAvecToutLeTexte)
{
    QString grande;
    int sections = 0;
    for (; grande.size() < GetParam(); ++sections)
        grande += QStringLiteral("<h2>Partie %1</h2>\n<p>Un <strong>paragraphe</strong> et un "
                                 "<a href=\"https://boutique.test/%1\">lien</a>.</p>\n<ul><li>Poids &lt; %1 kg</li></ul>\n"
                                 "<table border=\"1\"><tr><td>Garantie</td><td>%1 ans</td></tr></table>\n"
                                 "<div class=\"promo\"><p>Offre %1</p></div>\n")
                      .arg(sections);
    grande += QStringLiteral("<p>Fin</p>");
    DialogEditionDescription* d = ouvrirDescription(grande);
    ASSERT_NE(d, nullptr);
    if (d->modeCodeActif()) {
        QTest::mouseClick(d->findChild<QPushButton*>("segmentWysiwyg"), Qt::LeftButton);
        QApplication::processEvents();
    }
    // The end of loading as a user sees it: the caret after the last word, in the editor shown
    // first, which stays when the language selector, once loaded, names the language shown.
    const QPointer<EditeurHtmlRiche> premier(d->editeur());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !premier || premier->vue()->textCursor().block().text() == QStringLiteral("Fin"); },
                                120000));
    patienter(std::chrono::milliseconds(100));
    ASSERT_TRUE(premier);
    EXPECT_EQ(d->editeur(), premier.data());
    QPointer<DialogEditionDescription> garde(d);
    QTest::mouseClick(d->findChild<QPushButton*>(DialogEditionDescription::nomBoutonEnregistrer), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !garde || !garde->isVisible(); }, 60000));
    patienter(std::chrono::milliseconds(200));
    EXPECT_TRUE(journal().isEmpty());

    d = cliquerDescription();
    ASSERT_NE(d, nullptr);
    ASSERT_FALSE(d->modeCodeActif());
    VueEditeurRiche* page = d->editeur()->vue();
    page->setFocus();
    QTest::keyClick(page, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(page, QStringLiteral("Z"));
    garde = d;
    QTest::mouseClick(d->findChild<QPushButton*>(DialogEditionDescription::nomBoutonEnregistrer), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !garde || !garde->isVisible(); }, 60000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return journal().size() == 1; }, 10000));
    const QString enregistre = std::get<2>(journal().first());
    EXPECT_TRUE(enregistre.endsWith(QStringLiteral("<p>FinZ</p>")));
    EXPECT_EQ(enregistre.count(QStringLiteral("<h2>Partie ")), sections);
    EXPECT_TRUE(enregistre.contains(QStringLiteral("<h2>Partie %1</h2>").arg(sections - 1)));
    // The change then goes to the shop; the test ends once it has, not with the send half done.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return attendre(env.worker->database()->requete(QStringLiteral(
                   "SELECT id FROM journal_modifications WHERE statut IN ('enAttente', 'enCours')"))).isEmpty();
    }, 30000));
}

INSTANTIATE_TEST_SUITE_P(Tailles, GrandeDescriptionPageTest, ::testing::Values(qsizetype{300 * 1024}, qsizetype{1024 * 1024}));

} // namespace
} // namespace tests
