// A shop that works on one stock list at a time, each taking two fifths of the client's time
// limit: the page's first synchronisation of the whole catalogue reads it to the end, asks each
// list once (no retry waits behind its own first try), and its progress card shows the stock
// step moving while the lists come.
#include "fixture_page_produits.h"

#include "donnees/workers/api/helper_worker_api.h"
#include "support/facteur_instrumentation.h"

#include <QElapsedTimer>
#include <QSet>

namespace tests {
namespace {

using BoutiqueLentePageTest = PageProduitsTest;

TEST_F(BoutiqueLentePageTest, UneBoutiqueQuiRepondSesStocksUnParUnEstLueJusquAuBout)
{
    // 2,400 more products in "Maison" (5), each with its stock row: with the fixture's three,
    // four slices of stock rows, all waiting at the shop together.
    QHash<qint64, qint64> attendus;
    for (qint64 id = 10; id < 2410; ++id) {
        produitBoutique(id, QStringLiteral("Produit %1").arg(id), 5);
        attendus.insert(id, 1 + id % 50);
        boutique.ajouterElement(QStringLiteral("stock_availables"),
                                Ligne{{"id", id}, {"id_product", id}, {"id_product_attribute", 0}, {"id_shop", 1},
                                      {"id_shop_group", 0}, {"quantity", attendus.value(id)},
                                      {"depends_on_stock", "0"}, {"out_of_stock", 2}});
    }
    attendre(env.methodes->definirModeRecuperationGlobal(ModeRecuperationDonnees::full));
    // A second of the shop's time: a limit of 30, stock lists of 12 each, one after the other.
    const std::chrono::milliseconds seconde = std::chrono::milliseconds(40) * facteurInstrumentation;
    HelperWorkerApi::definirDelais({.attenteMax = 30 * seconde, .premierePause = seconde / 4});
    ReponseProgrammee stocks;
    stocks.condition = [](const RequeteRecue& q) { return q.chemin.startsWith(QStringLiteral("/api/stock_availables")); };
    stocks.delai = 12 * seconde;
    stocks.uneALaFois = true;
    stocks.fois = ReponseProgrammee::toujours;
    boutique.programmer(stocks);

    ASSERT_NO_FATAL_FAILURE(ouvrir(false));
    const QString etapeStocks = traduire(QStringLiteral("sync_etapes.stocks"));
    QList<double> avanceesStocks;
    QElapsedTimer duree;
    duree.start();
    while (!(std::holds_alternative<ProduitsCharges>(blocProduits->etat()) && !page->feedback().etatActuel().estEnCours)
           && !std::holds_alternative<ProduitsErreur>(blocProduits->etat())
           && duree.elapsed() < delaiAjuste(std::chrono::milliseconds(60000)).count()) {
        const EtatSynchronisation carte = page->feedback().etatActuel();
        if (carte.estEnCours && carte.message == etapeStocks) {
            const double fraction = carte.progressionEtapes.value(etapeStocks);
            if (avanceesStocks.isEmpty() || avanceesStocks.constLast() != fraction)
                avanceesStocks.append(fraction);
        }
        QTest::qWait(10);
    }
    ASSERT_TRUE(attendreChargementFini()) << "the synchronisation did not end with the products";

    // Each stock list asked once.
    const QList<RequeteRecue> lectures = boutique.requetes(QStringLiteral("/api/stock_availables"));
    QSet<QString> distinctes;
    for (const RequeteRecue& q : lectures)
        distinctes.insert(q.requeteBrute);
    EXPECT_EQ(lectures.size(), 4);
    EXPECT_EQ(distinctes.size(), lectures.size()) << "a list was asked again";

    // The card moved through the stock step, list after list.
    EXPECT_GE(avanceesStocks.size(), 3) << "stock step as shown: " << avanceesStocks.size() << " values";
    EXPECT_TRUE(std::is_sorted(avanceesStocks.cbegin(), avanceesStocks.cend()));

    // Every product's stock, as the shop holds it, in the local store.
    QHash<qint64, qint64> stockes;
    for (const Ligne& l : attendre(env.worker->database()->requete(QStringLiteral(
             "SELECT id_product, quantity FROM ps_stock_available WHERE id_product_attribute = 0 AND id_product >= 10"))))
        stockes.insert(l.valeur("id_product").toLongLong(), l.valeur("quantity").toLongLong());
    EXPECT_EQ(stockes, attendus);
}

} // namespace
} // namespace tests
