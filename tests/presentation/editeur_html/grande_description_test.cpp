// Big descriptions (300 KB and 1 MB) through the editor as its owners save them: once the page
// is shown whole, the text untouched comes back byte for byte, and one letter typed at the end
// is saved with every block before it; so is a letter typed at once, while the page is still
// being laid out, and one typed in the code view.
#include "outils_editeur_test.h"

#include "application.h"

#include "plateforme/taches.h"
#include "presentation/widgets/editeur_html/document_editeur.h"
#include "presentation/widgets/editeur_html/lecteur_html.h"
#include "presentation/widgets/editeur_html/vue_editeur_riche.h"

#include <QPlainTextEdit>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace {

using namespace outils_editeur;

class GrandeDescriptionTest : public ::testing::Test {
protected:
    void SetUp() override { revenirAuModePage(); }
    void TearDown() override
    {
        revenirAuModePage();
        terminerTachesEnAttente();
    }
};

// Sections of every kind a shop writes, numbered, up to about `taille` characters, then "Fin".
QString descriptionNumerotee(qsizetype taille, int* sections)
{
    QString description;
    int i = 0;
    for (; description.size() < taille; ++i)
        description += QStringLiteral(
                           "<h2>Partie %1</h2>\n<p>Un <strong>paragraphe</strong> de <em>texte</em> avec un "
                           "<a href=\"https://boutique.test/%1\">lien</a> et <span style=\"color: #f44336;\">rouge</span>.</p>\n"
                           "<ul><li>Poids &lt; 5 kg</li><li>Taille %1 cm</li></ul>\n"
                           "<table border=\"1\"><tr><td>Garantie</td><td>%1 ans</td></tr></table>\n"
                           "<p><img src=\"https://boutique.test/img/%1.jpg\" width=\"300\" height=\"160\"></p>\n"
                           "<div class=\"promo\"><p>Offre %1</p></div>\n")
                           .arg(i);
    *sections = i;
    return description + QStringLiteral("<p>Fin</p>");
}

QCoro::Task<> lireVers(EditeurHtmlRiche* editeur, std::optional<std::optional<QString>>* sortie)
{
    std::optional<QString> html = co_await editeur->lireHtml();
    *sortie = std::move(html);
}

// What the owner's save reads: lireHtml, waited for.
std::optional<QString> lireCommeALEnregistrement(EditeurHtmlRiche* editeur)
{
    std::optional<std::optional<QString>> lu;
    demarrerDetache(lireVers(editeur, &lu));
    if (!QTest::qWaitFor([&] { return lu.has_value(); }, 120000))
        return std::nullopt;
    return *lu;
}

// The saved HTML read again: every section in order, then the last paragraph as given.
void verifierToutesLesSections(const QString& html, int sections, const QString& dernier)
{
    DocumentEditeur relu;
    ASSERT_EQ(LecteurHtml::charger(relu, html), LecteurHtml::Lecture::lue);
    int suivante = 0;
    for (QTextBlock bloc = relu.begin(); bloc.isValid(); bloc = bloc.next()) {
        if (VocabulaireDocument::typeBloc(bloc) != TypeBloc::titre)
            continue;
        ASSERT_EQ(bloc.text(), QStringLiteral("Partie %1").arg(suivante));
        ++suivante;
    }
    EXPECT_EQ(suivante, sections);
    EXPECT_EQ(relu.lastBlock().text(), dernier);
}

bool pageDisposee(const QTextDocument* document)
{
    return document->lastBlock().layout()->lineCount() > 0;
}

struct Taille {
    const char* nom;
    qsizetype caracteres;
};
const QList<Taille> taillesTestees{{"300 Ko", 300 * 1024}, {"1 Mo", 1024 * 1024}};

TEST_F(GrandeDescriptionTest, UneFoisAfficheeEnEntierLaDescriptionRevientIntacteEtUneLettreTapeeALaFinEstGardee)
{
    for (const Taille& taille : taillesTestees) {
        SCOPED_TRACE(taille.nom);
        int sections = 0;
        const QString description = descriptionNumerotee(taille.caracteres, &sections);
        auto affiche = afficherEditeur(description, false);
        EditeurHtmlRiche* editeur = affiche->editeur;
        ASSERT_FALSE(editeur->modeCode());
        VueEditeurRiche* vue = editeur->vue();
        // As a user sees the end of loading: the whole page laid out, the caret after "Fin".
        ASSERT_TRUE(QTest::qWaitFor([&] { return pageDisposee(vue->document()) && vue->textCursor().block().text() == "Fin"; },
                                    120000));
        EXPECT_TRUE(editeur->obtenirHtml() == description);
        EXPECT_FALSE(editeur->contenuModifie());
        const std::optional<QString> intact = lireCommeALEnregistrement(editeur);
        ASSERT_TRUE(intact.has_value());
        EXPECT_TRUE(*intact == description);

        QTest::keyClicks(vue, QStringLiteral("Z"));
        EXPECT_TRUE(editeur->contenuModifie());
        const std::optional<QString> modifie = lireCommeALEnregistrement(editeur);
        ASSERT_TRUE(modifie.has_value());
        EXPECT_TRUE(modifie->endsWith(QStringLiteral("<p>FinZ</p>")));
        verifierToutesLesSections(*modifie, sections, QStringLiteral("FinZ"));
        EXPECT_TRUE(editeur->obtenirHtml() == *modifie);
    }
}

TEST_F(GrandeDescriptionTest, UneLettreTapeeALaFinPendantLaMiseEnPageEstEnregistreeAvecToutLeTexte)
{
    for (const Taille& taille : taillesTestees) {
        SCOPED_TRACE(taille.nom);
        int sections = 0;
        const QString description = descriptionNumerotee(taille.caracteres, &sections);
        auto affiche = afficherEditeur(description, false);
        EditeurHtmlRiche* editeur = affiche->editeur;
        VueEditeurRiche* vue = editeur->vue();
        ASSERT_FALSE(pageDisposee(vue->document()));
        vue->setFocus();
        QTest::keyClick(vue, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(vue, QStringLiteral("Z"));
        // Saved at once, the page still being laid out.
        const std::optional<QString> html = lireCommeALEnregistrement(editeur);
        ASSERT_TRUE(html.has_value());
        verifierToutesLesSections(*html, sections, QStringLiteral("FinZ"));
    }
}

TEST_F(GrandeDescriptionTest, OuverteEnCodeLaDescriptionRevientIntacteEtUneLettreTapeeALaFinEstGardee)
{
    for (const Taille& taille : taillesTestees) {
        SCOPED_TRACE(taille.nom);
        {
            EditeurHtmlRiche code(QString(), Qt::blue, {});
            code.basculerMode(true);
        }
        int sections = 0;
        const QString description = descriptionNumerotee(taille.caracteres, &sections);
        auto affiche = afficherEditeur(description, false);
        EditeurHtmlRiche* editeur = affiche->editeur;
        ASSERT_TRUE(editeur->modeCode());
        const std::optional<QString> intact = lireCommeALEnregistrement(editeur);
        ASSERT_TRUE(intact.has_value());
        EXPECT_TRUE(*intact == description);

        QPlainTextEdit* code = editeur->vueCode();
        code->setFocus();
        QTest::keyClick(code, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(code, QStringLiteral("<p>Ajout</p>"));
        const std::optional<QString> modifie = lireCommeALEnregistrement(editeur);
        ASSERT_TRUE(modifie.has_value());
        EXPECT_TRUE(*modifie == description + QStringLiteral("<p>Ajout</p>"));
        verifierToutesLesSections(*modifie, sections, QStringLiteral("Ajout"));
        revenirAuModePage();
    }
}

} // namespace
