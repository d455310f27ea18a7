// The products page's specific-price markers on the local store: two quick preloads share one
// read, and emptying the cache makes the next preload read again.
#include "fixture_page_produits.h"

#include "plateforme/taches.h"
#include "presentation/screens/produits/cache_prix_speciaux.h"

namespace tests {
namespace {

class CachePrixSpeciauxTest : public PageProduitsTest {
protected:
    void prixSpecial(qint64 id, qint64 idProduit)
    {
        attendre(env.worker->database()->executer(
            QStringLiteral("INSERT INTO ps_specific_price (id_specific_price, id_product, \"from\", \"to\") VALUES (?, ?, '', '')"),
            {id, idProduit}));
    }
};

TEST_F(CachePrixSpeciauxTest, DeuxPrechargementsRapidesPartagentUneLecture)
{
    produitLocal(1, QStringLiteral("Fauteuil"));
    produitLocal(2, QStringLiteral("Lampe"));
    prixSpecial(1, 1);
    CachePrixSpeciaux cache(obtenirInstance<ServicePrixSpeciaux>());

    bool premierFini = false;
    bool secondFini = false;
    demarrerDetache([](CachePrixSpeciaux* c, bool* fini) -> QCoro::Task<> {
        co_await c->precharger();
        *fini = true;
    }(&cache, &premierFini));
    // Written after the first read was queued: a second read of its own would see it.
    demarrerDetache([](std::shared_ptr<BaseSqlite> base) -> QCoro::Task<> {
        co_await base->executer(QStringLiteral("INSERT INTO ps_specific_price (id_specific_price, id_product, \"from\", \"to\") "
                                               "VALUES (2, 2, '', '')"));
    }(env.worker->database()));
    demarrerDetache([](CachePrixSpeciaux* c, bool* fini) -> QCoro::Task<> {
        co_await c->precharger();
        *fini = true;
    }(&cache, &secondFini));
    ASSERT_TRUE(QTest::qWaitFor([&] { return premierFini && secondFini; }, 5000));
    EXPECT_TRUE(cache.estCharge());
    EXPECT_TRUE(cache.produitAPrixSpecial(1));
    EXPECT_FALSE(cache.produitAPrixSpecial(2));

    // Emptied: the next preload reads again.
    cache.invalider();
    EXPECT_FALSE(cache.estCharge());
    EXPECT_FALSE(cache.produitAPrixSpecial(1));
    attendre(cache.precharger());
    EXPECT_TRUE(cache.produitAPrixSpecial(1));
    EXPECT_TRUE(cache.produitAPrixSpecial(2));
}

} // namespace
} // namespace tests
