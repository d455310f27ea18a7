// The table controls on a shown editor, by mouse and keyboard: the add buttons beside and under
// the table add a column or a row at the end as one edit; the handle of a column sets its width
// when dragged or moved with the arrows, never below 40.
#include "outils_editeur_test.h"

#include "presentation/widgets/editeur_html/controles_tableau.h"
#include "presentation/widgets/editeur_html/vue_editeur_riche.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using namespace outils_editeur;

const QString tableauDeuxColonnes = QStringLiteral("<p>Début</p><table><tr><td>alpha une</td><td>beta deux</td></tr>"
                                                   "<tr><td>gamma</td><td>delta</td></tr></table><p>Fin</p>");

class TableauEditeurTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        revenirAuModePage();
        affiche = afficherEditeur(tableauDeuxColonnes);
        vue = affiche->editeur->vue();
        controles = vue->controlesTableau();
    }
    void TearDown() override { revenirAuModePage(); }

    QTextTable* tableau() const { return vue->document()->find(QStringLiteral("alpha")).currentTable(); }
    QTextLength contrainte(int colonne) const { return tableau()->format().columnWidthConstraints().value(colonne); }
    bool controlesVisibles() const { return controles->boutonAjouterColonne()->isVisible(); }
    void survolerTableau()
    {
        const QRectF cadre = geometrieTableau(vue, tableau()).cadre;
        QTest::mouseMove(vue->viewport(), cadre.center().toPoint());
        ASSERT_TRUE(QTest::qWaitFor([&] { return controlesVisibles(); }, 1000));
    }
    // Goes onto the control the way a pointer does, then clicks it.
    void cliquerSurControle(QWidget* controle)
    {
        QTest::mouseMove(vue->viewport(), controle->geometry().center());
        QTest::qWait(20);
        ASSERT_TRUE(controle->isVisible());
        QTest::mouseClick(controle, Qt::LeftButton);
    }
    // The handle moves with the pointer: each point is taken from where the drag began on screen.
    void glisser(PoigneeColonne* poignee, int dx)
    {
        const QPoint depart = poignee->mapToGlobal(poignee->rect().center());
        QTest::mousePress(poignee, Qt::LeftButton, {}, poignee->mapFromGlobal(depart));
        // Several steps, as a hand moves: the table changes once, on release.
        for (int pas = 1; pas <= 4; ++pas) {
            const QPoint global = depart + QPoint(dx * pas / 4, 0);
            QMouseEvent deplacement(QEvent::MouseMove, poignee->mapFromGlobal(global), global, Qt::NoButton,
                                    Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(poignee, &deplacement);
        }
        QTest::mouseRelease(poignee, Qt::LeftButton, {}, poignee->mapFromGlobal(depart + QPoint(dx, 0)));
    }

    std::unique_ptr<EditeurAffiche> affiche;
    VueEditeurRiche* vue = nullptr;
    ControlesTableau* controles = nullptr;
};

TEST_F(TableauEditeurTest, LesBoutonsDAjoutAjoutentUneColonneEtUneLigneALaFinALaSouris)
{
    QTest::mouseMove(vue->viewport(), QPoint(5, 5));
    QTest::qWait(20);
    EXPECT_FALSE(controlesVisibles());
    survolerTableau();
    const QRectF cadre = geometrieTableau(vue, tableau()).cadre;
    EXPECT_GE(controles->boutonAjouterColonne()->x(), cadre.right());
    EXPECT_GE(controles->boutonAjouterLigne()->y(), cadre.bottom());
    EXPECT_EQ(controles->boutonAjouterColonne()->iconSize(), QSize(20, 20));
    EXPECT_EQ(controles->poignees().size(), 2);

    cliquerSurControle(controles->boutonAjouterColonne());
    EXPECT_EQ(affiche->changements, 1);
    EXPECT_EQ(tableau()->columns(), 3);
    EXPECT_EQ(contrainte(2), QTextLength(QTextLength::FixedLength, VocabulaireDocument::largeurNouvelleColonne));
    cliquerSurControle(controles->boutonAjouterLigne());
    EXPECT_EQ(affiche->changements, 2);
    EXPECT_EQ(affiche->editeur->obtenirHtml(),
              QStringLiteral("<p>Début</p>\n<table><tr><td>alpha une</td><td>beta deux</td><td></td></tr>\n<tr><td>gamma</td>"
                             "<td>delta</td><td></td></tr>\n<tr><td></td><td></td><td></td></tr></table>\n<p>Fin</p>"));
    // The new column has its handle.
    EXPECT_TRUE(QTest::qWaitFor([&] { return controles->poignees().size() == 3; }, 1000));

    // Each was one edit.
    QTest::keyClick(vue, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(tableau()->rows(), 2);
    EXPECT_EQ(tableau()->columns(), 3);

    // Off the table, with the caret out of it, they go.
    QTextCursor debut(vue->document()->firstBlock());
    vue->setTextCursor(debut);
    QTest::mouseMove(vue->viewport(), QPoint(vue->viewport()->width() - 5, vue->viewport()->height() - 5));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !controlesVisibles(); }, 1000));
}

// The add-row button stands in the room left under the table: it covers neither the table nor
// whatever block comes next, whatever its kind.
TEST(ControlesTableauPlacementTest, LeBoutonDAjoutDeLigneNeCouvreNiLeTableauNiLeBlocSuivant)
{
    const QString tableau = QStringLiteral("<table border=\"1\"><tr><td>alpha</td><td>beta</td></tr></table>");
    const QList<QString> suites{
        QStringLiteral("<p>Fin</p>"),
        QStringLiteral("<h2>Fin</h2>"),
        QStringLiteral("<ul><li>Fin</li></ul>"),
        QStringLiteral("<div class=\"row promo\" style=\"margin: 0 -15px\"><p>Fin</p></div>"),
        QStringLiteral("<table><tr><td>Fin de la fiche, sur toute la largeur</td></tr></table>"),
    };
    revenirAuModePage();
    for (const QString& suite : suites) {
        SCOPED_TRACE(suite.toStdString());
        const auto affiche = afficherEditeur(tableau + suite, false);
        VueEditeurRiche* vue = affiche->editeur->vue();
        QTextDocument* document = vue->document();
        QTextTable* premier = document->find(QStringLiteral("alpha")).currentTable();
        ASSERT_NE(premier, nullptr);
        const QRectF cadre = geometrieTableau(vue, premier).cadre;
        // From off the table, as the previous editor left the pointer where this table stands.
        QTest::mouseMove(vue->viewport(), QPoint(vue->viewport()->width() - 5, vue->viewport()->height() - 5));
        QTest::mouseMove(vue->viewport(), cadre.center().toPoint());
        QToolButton* ajouterLigne = vue->controlesTableau()->boutonAjouterLigne();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ajouterLigne->isVisible(); }, 1000));

        // What follows the table in the page, as drawn: the next table's grid, or the next block
        // with something in it (Qt keeps an empty block after a table).
        QTextFrame::iterator element = document->rootFrame()->begin();
        while (!element.atEnd() && element.currentFrame() != premier)
            ++element;
        ASSERT_FALSE(element.atEnd());
        do
            ++element;
        while (!element.atEnd() && !element.currentFrame() && element.currentBlock().text().isEmpty());
        ASSERT_FALSE(element.atEnd());
        QRectF bloc;
        if (auto* second = qobject_cast<QTextTable*>(element.currentFrame()))
            bloc = geometrieTableau(vue, second).cadre;
        else
            bloc = document->documentLayout()
                       ->blockBoundingRect(element.currentBlock())
                       .translated(0, -vue->verticalScrollBar()->value());
        ASSERT_FALSE(bloc.isEmpty());
        const QRectF bouton = ajouterLigne->geometry();
        EXPECT_FALSE(bouton.intersects(cadre));
        EXPECT_FALSE(bouton.intersects(bloc)) << "button bottom " << bouton.bottom() << ", next block top " << bloc.top();
    }
}

TEST_F(TableauEditeurTest, GlisserLaPoigneeDUneColonneFixeSaLargeurSansDescendreSous40)
{
    survolerTableau();
    PoigneeColonne* premiere = controles->poignees().value(0);
    ASSERT_NE(premiere, nullptr);
    EXPECT_EQ(premiere->colonne(), 0);
    // The handle stands on the column's right border.
    const GeometrieTableau avant = geometrieTableau(vue, tableau());
    EXPECT_NEAR(premiere->geometry().center().x(), avant.droite(0), 2);
    // The last one on the table's right edge, at the last cell's right border.
    const QTextTableCell derniere = tableau()->cellAt(0, 1);
    const qreal bordDroit = vue->document()->documentLayout()->blockBoundingRect(derniere.firstCursorPosition().block()).right()
                            + tableau()->format().cellPadding() - vue->horizontalScrollBar()->value();
    EXPECT_NEAR(controles->poignees().value(1)->geometry().center().x(), bordDroit, 2);

    const qreal largeur = largeurColonne(vue, tableau(), 0);
    const qreal secondeAvant = largeurColonne(vue, tableau(), 1);
    glisser(premiere, 60);
    EXPECT_EQ(affiche->changements, 1);
    EXPECT_EQ(contrainte(0), QTextLength(QTextLength::FixedLength, qRound(largeur + 60)));
    EXPECT_NEAR(largeurColonne(vue, tableau(), 1), secondeAvant, 1);
    // The page is laid out at the new width and the handle follows the border.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return qAbs(premiere->geometry().center().x() - geometrieTableau(vue, tableau()).droite(0)) <= 2;
    }, 1000));
    EXPECT_NEAR(geometrieTableau(vue, tableau()).droite(0) - avant.droite(0), 60, 2);

    glisser(premiere, -400);
    EXPECT_EQ(contrainte(0), QTextLength(QTextLength::FixedLength, VocabulaireDocument::largeurMinimaleColonne));
    EXPECT_EQ(affiche->changements, 2);

    // Pressed and let go where it was: nothing changes.
    glisser(premiere, 0);
    EXPECT_EQ(affiche->changements, 2);
}

TEST_F(TableauEditeurTest, AuClavierLeCurseurDansLeTableauMontreSesControlesQueTabAtteint)
{
    QTextCursor cellule = vue->document()->find(QStringLiteral("delta"));
    cellule.clearSelection();
    vue->setTextCursor(cellule);
    vue->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controlesVisibles(); }, 1000));

    QTest::keyClick(vue, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), controles->boutonAjouterColonne());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(tableau()->columns(), 3);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), controles->boutonAjouterLigne());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(tableau()->rows(), 3);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), controles->poignees().value(0));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    auto* seconde = qobject_cast<PoigneeColonne*>(QApplication::focusWidget());
    ASSERT_NE(seconde, nullptr);
    EXPECT_EQ(seconde->colonne(), 1);

    // Right widens by one step; Left narrows down to 40 and no further; each press is one edit.
    const qreal largeur = largeurColonne(vue, tableau(), 1);
    QTest::keyClick(seconde, Qt::Key_Right);
    EXPECT_EQ(contrainte(1), QTextLength(QTextLength::FixedLength, qRound(largeur + PoigneeColonne::pasClavier)));
    const int changements = affiche->changements;
    for (int i = 0; i < 40; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), seconde);
    EXPECT_EQ(contrainte(1), QTextLength(QTextLength::FixedLength, VocabulaireDocument::largeurMinimaleColonne));
    EXPECT_GT(affiche->changements, changements);
    EXPECT_LT(affiche->changements, changements + 40);
    // Undone: the last step before the narrowest.
    QTest::keyClick(vue, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_GT(contrainte(1).rawValue(), VocabulaireDocument::largeurMinimaleColonne);
    EXPECT_LE(contrainte(1).rawValue(), VocabulaireDocument::largeurMinimaleColonne + PoigneeColonne::pasClavier);
}

} // namespace
