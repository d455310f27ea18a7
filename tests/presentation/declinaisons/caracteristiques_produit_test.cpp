// The feature cell of the products page opens the feature dialog; its result goes down the
// grid's edit road: a custom text becomes a value created at the shop double and the change
// is journalled.
#include "presentation/produits/fixture_page_produits.h"

#include "donnees/workers/sqlite/worker_journal_sqlite.h"
#include "presentation/screens/declinaisons/dialog_selection_features.h"
#include "presentation/screens/produits/colonnes_produits.h"
#include "presentation/screens/produits/grille_produits.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/grille/modele_grille.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace tests {
namespace {

// Plays one edit from end to end on the products page: the feature column is shown, its cell
// clicked, a text typed in the dialog, and the result looked for in the journal and among the
// requests the shop double received. The helpers do the clicking and the picking from drop-downs,
// and the test reads the page again after each step. What follows a click comes later, so each
// step waits on a condition before the next one relies on it. ASSERT macros in a helper leave only
// that helper, so the test body goes on after one fails.
class CaracteristiquesProduitTest : public PageProduitsTest {
protected:
    void SetUp() override
    {
        PageProduitsTest::SetUp();
        // The feature "Matière" (3) with "Coton" and "Laine".
        boutique.chargerFixture(QStringLiteral("attributs_caracteristiques.json"));
    }

    // Asked for at each use instead of being kept, because the test rebuilds the grid between two
    // uses; the waits check it for null first.
    GrilleDonnees* grille() const { return page->grilleProduits()->grille(); }

    void cliquerCellule(int ligne, const QString& champ)
    {
        // A column that is not shown gives a negative index, and the click stops here instead of
        // landing on another column.
        const int c = grille()->modele()->indiceColonne(champ);
        ASSERT_GE(c, 0) << champ.toStdString();
        QTableView* v = grille()->vuePourColonne(c);
        const QModelIndex index = v->model()->index(ligne, c);
        // visualRect() is in viewport coordinates, so a cell out of sight would put the click
        // outside the viewport.
        v->scrollTo(index);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(index).center());
    }

    static void choisir(QComboBox* liste, const QString& texte)
    {
        ASSERT_NE(liste, nullptr);
        const int indice = liste->findText(texte);
        ASSERT_GE(indice, 0) << texte.toStdString();
        liste->setFocus();
        // Space opens the list of a focused drop-down; the entry can only be clicked once the
        // popup view is visible.
        QTest::keyClick(liste, Qt::Key_Space);
        QAbstractItemView* vue = liste->view();
        ASSERT_TRUE(QTest::qWaitFor([&] { return vue->isVisible(); }, 2000));
        const QModelIndex index = vue->model()->index(indice, liste->modelColumn());
        QTest::mouseClick(vue->viewport(), Qt::LeftButton, {}, vue->visualRect(index).center());
        QApplication::processEvents();
    }
};

TEST_F(CaracteristiquesProduitTest, UnTextePersonnaliseEstCreeALaBoutiqueEtJournalise)
{
    ouvrir();
    cliquer(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chargeDe(5) && grille() && grille()->vuePrincipale()->model()->rowCount() == 1; },
                                10000));
    // The column model alone changes nothing on screen: the column appears with the rebuild below,
    // hence the wait for it.
    page->grilleProduits()->modeleColonnes().colonnesVisibles[QStringLiteral("caracteristiques")] = true;
    page->grilleProduits()->reconstruire();
    ASSERT_TRUE(QTest::qWaitFor([&] { return grille() && grille()->colonne(QStringLiteral("caracteristiques")); }, 5000));

    cliquerCellule(0, QStringLiteral("caracteristiques"));
    DialogSelectionFeatures* d = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            d = page->findChild<DialogSelectionFeatures*>();
            return d && d->isVisible() && !d->enChargement();
        },
        10000));
    choisir(d->listeAjout(), QStringLiteral("Matière"));
    ASSERT_NE(d->champPersonnalise(3), nullptr);
    QTest::keyClicks(d->champPersonnalise(3), QStringLiteral("Soie"));
    // Drops the requests recorded so far, so that a POST found further down can only come from
    // validating the dialog.
    boutique.viderRequetes();
    QTest::mouseClick(d->boutonValider(), Qt::LeftButton);

    WorkerJournalSqlite journal(env.worker->database());
    std::optional<JournalModification> entree;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The journal is read again at each try, since the entry is written some time after
            // the click.
            for (const JournalModification& e : attendre(journal.lireModifications())) {
                if (e.champModifie == QLatin1String("caracteristiques") && e.idEntite == 1)
                    entree = e;
            }
            return entree.has_value();
        },
        10000));
    EXPECT_TRUE(entree->nouvelleValeur.value_or(QString()).contains(QStringLiteral("Soie")))
        << entree->nouvelleValeur.value_or(QString()).toStdString();
    bool creee = false;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Once true, `creee` stays true; the body must hold "Soie", so the creation of some
            // other value does not count.
            for (const RequeteRecue& r : boutique.requetes(QStringLiteral("/api/product_feature_values")))
                creee = creee || (r.methode == QLatin1String("POST") && QString::fromUtf8(r.corps).contains(QStringLiteral("Soie")));
            return creee;
        },
        10000));
    // The cell's dialog is over: the cell opens it again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->findChild<DialogSelectionFeatures*>(); }, 3000));
    cliquerCellule(0, QStringLiteral("caracteristiques"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->findChild<DialogSelectionFeatures*>() != nullptr; }, 3000));
}

} // namespace
} // namespace tests
