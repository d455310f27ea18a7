// A long list in the product grid (its rows built off the UI thread, then handed to a new grid a
// turn after it is built): what waits for the rows (a product to select, the sort kept across a
// deletion, the sort by id after an import, an added product) lands on them, even when asked
// the moment the new grid shows, before it holds its rows.
#include "fixture_page_produits.h"
#include "presentation/produits/produits_exemple.h"

#include "presentation/screens/produits/grille_produits.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/grille/marques_cellules.h"
#include "presentation/widgets/grille/modele_grille.h"

#include <QMainWindow>
#include <QPointer>
#include <QTableView>

#include <algorithm>

namespace tests {
namespace {

// Enough products for their rows to be built off the UI thread.
constexpr qint64 nombreProduits = 3000;

class GrilleLongueProduitsTest : public PageProduitsTest {
protected:
    void SetUp() override
    {
        PageProduitsTest::SetUp();
        // The products in reverse id order, each with one combination in three.
        auto liste = std::make_shared<QList<Produit>>();
        for (qint64 id = nombreProduits; id >= 1; --id) {
            Produit p = produitExemple(id, QStringLiteral("Produit %1").arg(id, 5, 10, QLatin1Char('0')), 10, 1);
            if (id % 3 == 0)
                p.declinaisons = {declinaisonExemple(id * 10, id, "S", 0, 1), declinaisonExemple(id * 10 + 1, id, "M", 0, 1)};
            liste->append(p);
        }
        produits = liste;
        fenetreGrille = new QMainWindow;
        fenetreGrille->resize(1400, 600);
        zone = new GrilleProduits(&marques, GrilleProduits::Rappels{}, fenetreGrille);
        fenetreGrille->setCentralWidget(zone);
        fenetreGrille->show();
        zone->afficherProduits(produits);
        ASSERT_TRUE(QTest::qWaitFor([&] { return zone->grille() && zone->grille()->modele()->rowCount() == nombreProduits; },
                                    30000));
    }
    void TearDown() override
    {
        delete fenetreGrille;
        PageProduitsTest::TearDown();
    }

    // The product and combination of the current row, once the rows of a new grid are shown.
    std::pair<qint64, qint64> ligneCourante() const
    {
        const GrilleDonnees* grille = zone->grille();
        const std::optional<PositionCellule> courante = grille->celluleCourante();
        if (!courante)
            return {0, 0};
        const LigneGrille& ligne = grille->modele()->ligne(grille->ligneModele(courante->ligne));
        return {ligne.value("id_produit").toLongLong(), ligne.value("idDeclinaison").toLongLong()};
    }
    // Whether the current row shows in the grid's viewport.
    bool courantEnVue() const
    {
        const QTableView* vue = zone->grille()->vuePrincipale();
        const QModelIndex courant = vue->selectionModel()->currentIndex();
        if (!courant.isValid())
            return false;
        const int y = vue->rowViewportPosition(courant.row());
        return y >= 0 && y + vue->rowHeight(courant.row()) <= vue->viewport()->height();
    }
    QList<qint64> idsAffiches() const
    {
        const GrilleDonnees* grille = zone->grille();
        QList<qint64> ids;
        for (int r = 0; r < grille->nombreLignes(); ++r)
            ids.append(grille->modele()->ligne(grille->ligneModele(r)).value("id_produit").toLongLong());
        return ids;
    }

    MarquesCellules marques;
    std::shared_ptr<const QList<Produit>> produits;
    QMainWindow* fenetreGrille = nullptr;
    GrilleProduits* zone = nullptr;
};

// Each road builds a new grid; the product asked for the moment that grid shows (still empty)
// is made current once its rows are there, on its first row, in view, and the sort asked for holds.
TEST_F(GrilleLongueProduitsTest, CeQuiAttendLesLignesDUneNouvelleGrilleYArrive)
{
    struct Cas {
        const char* nom;
        std::function<void()> route;
        qint64 lignes;
        qint64 produit;
        qint64 declinaison;   // the first row of the product
        bool trierAvant;   // the former grid sorted by id
        bool trieParId;
    };
    const qint64 avecDeclinaisons = nombreProduits + nombreProduits / 3;
    const QList<Cas> cas{
        {"declinaisons",
         [&] {
             zone->modeleColonnes().definirModeAffichage(ColonnesProduits::modeDeclinaisons);
             zone->reconstruire();
         },
         avecDeclinaisons, 1500, 15000, false, false},
        {"suppression", [&] { zone->produitSupprime(); }, avecDeclinaisons, 2002, 0, true, true},
        {"import", [&] { zone->reconstruireTrieParId(); }, avecDeclinaisons, 2999, 0, false, true},
        {"produits",
         [&] {
             zone->modeleColonnes().definirModeAffichage(QStringLiteral("produits"));
             zone->reconstruire();
         },
         nombreProduits, 7, 0, false, false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        if (c.trierAvant)
            zone->grille()->trier("id_produit", Qt::AscendingOrder);
        const QPointer<GrilleDonnees> avant(zone->grille());
        c.route();
        ASSERT_TRUE(QTest::qWaitFor([&] { return zone->grille() && (avant.isNull() || zone->grille() != avant.data()); }, 30000));
        EXPECT_TRUE(zone->selectionnerProduit(c.produit));
        ASSERT_TRUE(QTest::qWaitFor([&] { return zone->grille()->modele()->rowCount() == c.lignes; }, 30000));
        QApplication::processEvents();
        if (c.trieParId) {
            // A long list is placed once its keys are ordered, off the UI thread.
            EXPECT_TRUE(QTest::qWaitFor([&] { return std::ranges::is_sorted(idsAffiches()); }, 30000));
        } else {
            EXPECT_FALSE(std::ranges::is_sorted(idsAffiches()));
        }
        EXPECT_EQ(ligneCourante(), std::make_pair(c.produit, c.declinaison));
        EXPECT_TRUE(courantEnVue());
    }
}

// A product added: the next grid, sorted by id, makes it current once its rows are there.
TEST_F(GrilleLongueProduitsTest, UnProduitAjouteEstRenduCourantDansLesLignesDeLaNouvelleGrille)
{
    const QPointer<GrilleDonnees> avant(zone->grille());
    zone->produitAjoute(1234);
    ASSERT_TRUE(QTest::qWaitFor([&] { return zone->grille() && (avant.isNull() || zone->grille() != avant.data()); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return zone->grille()->modele()->rowCount() == nombreProduits; }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::ranges::is_sorted(idsAffiches()); }, 30000));
    EXPECT_EQ(ligneCourante(), std::make_pair(qint64{1234}, qint64{0}));
    EXPECT_TRUE(courantEnVue());
}

// A new state of the same long list (its products compared off the UI thread): the changed
// products' rows take their values and the current cell stays; of two states given in a row the
// last one shows; a list in another order is shown in its own order.
TEST_F(GrilleLongueProduitsTest, UnNouvelEtatDeLaListeMontreSesValeurs)
{
    const auto avecStock = [&](qint64 stock, bool inverse) {
        auto liste = std::make_shared<QList<Produit>>(*produits);
        for (qsizetype i = 0; i < 1000; ++i)
            (*liste)[i].stock = stock;
        if (inverse)
            std::ranges::reverse(*liste);
        return std::shared_ptr<const QList<Produit>>(liste);
    };
    const auto stockDe = [&](qint64 idProduit) {
        const ModeleGrille* modele = zone->grille()->modele();
        for (int r = 0; r < modele->rowCount(); ++r) {
            if (modele->ligne(r).value("id_produit").toLongLong() == idProduit)
                return modele->ligne(r).value("quantity").toLongLong();
        }
        return qint64{-1};
    };
    zone->grille()->definirCelluleCourante(5, 2);

    zone->afficherProduits(avecStock(77, false));
    // The first 1,000 products, from 3000 down; one in three shows its combinations' stock.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stockDe(2999) == 77; }, 30000));
    EXPECT_EQ(stockDe(2002), 77);
    EXPECT_EQ(stockDe(2000), 1);
    EXPECT_EQ(zone->grille()->celluleCourante()->ligne, 5);
    EXPECT_EQ(zone->grille()->celluleCourante()->colonne, 2);

    zone->afficherProduits(avecStock(55, false));
    zone->afficherProduits(avecStock(66, false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return stockDe(2999) == 66; }, 30000));
    QTest::qWait(300);
    EXPECT_EQ(stockDe(2999), 66);

    zone->afficherProduits(avecStock(88, true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return zone->grille()->modele()->ligne(0).value("id_produit").toLongLong() == 1; }, 30000));
    EXPECT_EQ(zone->grille()->modele()->ligne(0).value("quantity").toLongLong(), 1);
    EXPECT_EQ(stockDe(2999), 88);
}

} // namespace
} // namespace tests
