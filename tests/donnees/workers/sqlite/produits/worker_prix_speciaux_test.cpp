// The specific price cache: the shop condition, the order of a product's prices, the ids
// having a price, the per-product markers and the emptying.
#include "donnees/workers/sqlite/worker_prix_speciaux_sqlite.h"
#include "fixture_cache.h"

namespace {

using tests::attendre;

// A declinaison of 0 puts the price on the product itself, and a shop of 0 makes it valid in every
// shop. moisFin is the month of 2025 in which the price ends, which decides its place in the
// reads.
PrixSpecial prix(qint64 id, qint64 produit, qint64 declinaison, qint64 shop, int moisFin)
{
    PrixSpecial p;
    p.idSpecificPrice = id;
    p.idProduit = produit;
    p.idDeclinaison = declinaison;
    p.idShop = shop;
    p.reduction = 10.0;
    p.from = DateHeure::local(2025, 1, 1);
    p.to = DateHeure::local(2025, moisFin, 1);
    return p;
}

class WorkerPrixSpeciauxTest : public tests::CacheTest {
protected:
    void SetUp() override
    {
        tests::CacheTest::SetUp();
        worker = std::make_unique<WorkerPrixSpeciauxSqlite>(base, debug);
        // Product 7 has a price for every shop ending in March, one for shop 2 ending in September
        // and one for combination 70 in shop 1 ending in June. Product 8 is priced through
        // combination 80 alone, and product 9 in shop 2 alone.
        attendre(worker->sauvegarderPrixSpeciaux({prix(1, 7, 0, 0, 3), prix(2, 7, 0, 2, 9), prix(3, 7, 70, 1, 6),
                                                  prix(4, 8, 80, 0, 2), prix(5, 9, 0, 2, 2)}));
    }

    // Order and duplicates are kept, so comparing the result also checks the sort and that no
    // price comes back twice.
    static QList<qint64> ids(const QList<PrixSpecial>& liste)
    {
        QList<qint64> resultat;
        for (const PrixSpecial& p : liste)
            resultat.append(p.idSpecificPrice);
        return resultat;
    }

    std::unique_ptr<WorkerPrixSpeciauxSqlite> worker;
};

TEST_F(WorkerPrixSpeciauxTest, PricesOfAProductWithTheShopCondition)
{
    // attendus is an ordered list for product 7, while the two sets cover the whole cache and have
    // no order.
    struct Cas {
        const char* nom;
        std::optional<qint64> shop;
        QList<qint64> attendus;
        QSet<qint64> produits;
        QSet<qint64> declinaisons;
    };
    // For shop 1, product 7 keeps price 3 (June) and price 1 (March, every shop), hence {3, 1}.
    // Product 9 drops out because its price belongs to shop 2. Product 8 never appears among the
    // products, since its price is on a combination. An absent shop lifts the condition, whereas
    // shop 0 keeps just the prices stored with shop 0.
    const QList<Cas> cas{
        {"no shop: every price, latest end first", std::nullopt, {2, 3, 1}, {7, 9}, {70, 80}},
        {"shop 2 and every shop", 2, {2, 1}, {7, 9}, {80}},
        {"shop 1 and every shop", 1, {3, 1}, {7}, {70, 80}},
        {"shop 0: prices of every shop only", 0, {1}, {7}, {80}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(ids(attendre(worker->lirePrixSpeciauxProduit(7, c.shop))), c.attendus);
        EXPECT_EQ(attendre(worker->lireIdsProduitsAvecPrixSpeciaux(c.shop)), c.produits);
        EXPECT_EQ(attendre(worker->lireIdsDeclinaisonsAvecPrixSpeciaux(c.shop)), c.declinaisons);
    }
    // Price 1 comes last because it ends in March, before price 3. The comparison covers the whole
    // object, not just its id.
    EXPECT_EQ(attendre(worker->lirePrixSpeciauxProduit(7, 1)).last(), prix(1, 7, 0, 0, 3)) << "row map round trip";
}

TEST_F(WorkerPrixSpeciauxTest, SavingReplacesDeletingAndMarkers)
{
    // The copy keeps id 1 and shop 0, so the save must overwrite the row: the read for shop 0
    // returns one price, not two.
    PrixSpecial modifie = prix(1, 7, 0, 0, 3).copyWith({.price = 19.9, .reductionType = QStringLiteral("amount")});
    attendre(worker->sauvegarderPrixSpecial(modifie));
    EXPECT_EQ(attendre(worker->lirePrixSpeciauxProduit(7, 0)), QList<PrixSpecial>{modifie});

    attendre(worker->supprimerPrixSpecial(1));
    // Deleting an id that is already gone must pass without an error.
    attendre(worker->supprimerPrixSpecial(1));
    EXPECT_EQ(ids(attendre(worker->lirePrixSpeciauxProduit(7))), (QList<qint64>{2, 3}));

    EXPECT_FALSE(attendre(worker->estProduitSynchronise(40)));
    attendre(worker->marquerProduitSynchronise(40));
    EXPECT_TRUE(attendre(worker->estProduitSynchronise(40)));
    // The marker tells a product loaded without any price from one never loaded; the empty list
    // alone cannot.
    EXPECT_TRUE(attendre(worker->lirePrixSpeciauxProduit(40)).isEmpty()) << "marked without prices";

    attendre(worker->viderTout());
    EXPECT_EQ(compter("ps_specific_price"), 0);
    EXPECT_FALSE(attendre(worker->estProduitSynchronise(40)));
}

TEST_F(WorkerPrixSpeciauxTest, EmptyingIsAllOrNothing)
{
    // A marker must never outlive its prices: the product would read as loaded without them.
    executer("DROP TABLE ps_specific_price_sync_status");
    // Without the marker table the emptying cannot complete. The five prices still present show
    // that their deletion does not stand on its own.
    EXPECT_THROW(attendre(worker->viderTout()), ErreurSimple);
    EXPECT_EQ(compter("ps_specific_price"), 5);
}

TEST_F(WorkerPrixSpeciauxTest, Failures)
{
    // Once the database is closed, the three list reads log an error and return an empty result
    // instead of throwing. A caller cannot tell this from an empty cache by the result alone.
    base->fermer();
    // Journal entries are looked up by this source name, which is not spelled like the class.
    const QString source = QStringLiteral("WorkerPrixSpecialSqlite");
    EXPECT_TRUE(attendre(worker->lirePrixSpeciauxProduit(7)).isEmpty());
    EXPECT_TRUE(attendre(worker->lireIdsProduitsAvecPrixSpeciaux(1)).isEmpty());
    EXPECT_TRUE(attendre(worker->lireIdsDeclinaisonsAvecPrixSpeciaux(1)).isEmpty());
    EXPECT_EQ(erreursJournal(source).size(), 3);
    EXPECT_FALSE(attendre(worker->estProduitSynchronise(7)));
    attendre(worker->marquerProduitSynchronise(7));
    EXPECT_EQ(erreursJournal(source).size(), 3);
    EXPECT_EQ(avertissementsJournal(source).size(), 2) << "markers fail with a warning only";

    // Writes, by contrast, both log and throw. The four calls bring the errors from 3 to 7.
    EXPECT_THROW(attendre(worker->sauvegarderPrixSpecial(prix(1, 7, 0, 0, 3))), ErreurSimple);
    EXPECT_THROW(attendre(worker->sauvegarderPrixSpeciaux({prix(1, 7, 0, 0, 3)})), ErreurSimple);
    EXPECT_THROW(attendre(worker->supprimerPrixSpecial(1)), ErreurSimple);
    EXPECT_THROW(attendre(worker->viderTout()), ErreurSimple);
    EXPECT_EQ(erreursJournal(source).size(), 7);
    // Index 4 is the fifth error: three reads, the single save, then the batch save. Its message
    // carries the number of prices and the translated cause.
    EXPECT_EQ(erreursJournal(source).at(4),
              traduire("workers.erreur_sauvegarde_batch_prix_speciaux_sqlite",
                       {{"nombre", 1}, {"erreur", traduire("erreurs.base_donnees_non_initialisee")}}));
}

} // namespace
