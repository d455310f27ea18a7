// A product send as the shop's own save: whole or not at all on the database road, the stock
// total after a combination's stock on either road, and what the journal, the local copy and
// the shop hold afterwards.
#include "services/data_management/fixture_queue_produits.h"

#include "donnees/workers/sqlite/worker_journal_sqlite.h"
#include "donnees/workers/sqlite/worker_produit_sqlite.h"
#include "services/core/gestionnaire_queue_modifications.h"
#include "services/data_management/service_produits.h"

#include <QElapsedTimer>

namespace tests {
namespace {

class EnvoiBaseDonneesTest : public QueueProduitsTest {
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        installerQueueProduits(std::chrono::milliseconds(300));
    }
    void TearDown() override
    {
        if (queue)
            queue->dispose();
        patienter(std::chrono::milliseconds(50));
        queue.reset();
        service.reset();
        ServicesTest::TearDown();
    }

    QList<JournalModification> journal() { return attendre(workerJournal->lireModifications()); }
    // Waits (8 s at most) until no entry is pending or being sent.
    QList<JournalModification> attendreEntreesReglees()
    {
        QElapsedTimer chrono;
        chrono.start();
        while (chrono.elapsed() < 8000) {
            bool enCours = false;
            for (const JournalModification& e : journal())
                enCours = enCours || e.statut == StatutSynchronisation::enAttente || e.statut == StatutSynchronisation::enCours;
            if (!enCours)
                break;
            patienter(std::chrono::milliseconds(50));
        }
        return journal();
    }
    QString colonneBase(const QString& sql) { return base().lire(sql).value(0).entrees().value(0).second.toString(); }
};

// A price and a name typed together go out in one send; the shop's database refuses the text
// (here a trigger of its own on the texts' table): nothing of that send stays in the shop, the
// name's entry fails and the price, which the refusal does not block, reaches the shop on its
// own. The journal, the local copy and the shop agree.
TEST_F(EnvoiBaseDonneesTest, UnTexteRefuseLaisseLaBoutiqueCommeLeJournal)
{
    connecter(MethodeOperation::baseDonnees);
    produitPartout(7);
    for (const char* moment : {"BEFORE INSERT", "BEFORE UPDATE"})
        base().declencherEchec(QStringLiteral("product_lang"), QLatin1String(moment));
    attendre(service->modifierProduitParChamp(QStringLiteral("price"), 7, QStringLiteral("13"), QStringLiteral("10")));
    attendre(service->modifierProduitParChamp(QStringLiteral("nom"), 7, QStringLiteral("Grande tasse"), QStringLiteral("Tasse"),
                                              std::nullopt, 1));

    const QList<JournalModification> entrees = attendreEntreesReglees();
    ASSERT_EQ(entrees.size(), 2);
    for (const JournalModification& e : entrees)
        EXPECT_EQ(e.statut, e.champModifie == QLatin1String("nom") ? StatutSynchronisation::echec
                                                                   : StatutSynchronisation::synchronise)
            << e.champModifie.toStdString();

    EXPECT_EQ(colonneBase(QStringLiteral("SELECT CONCAT_WS('/', p.price, s.price, l.name) FROM ps_product p "
                                         "JOIN ps_product_shop s ON s.id_product = p.id_product "
                                         "JOIN ps_product_lang l ON l.id_product = p.id_product WHERE p.id_product = 7")),
              QStringLiteral("13.000000/13.000000/Tasse"));
    const auto local = [&] { return attendre(service->lireProduitComplet(7)).value(); };
    QElapsedTimer chrono;
    chrono.start();
    while (local().langues.value(0).nom != QStringLiteral("Tasse") && chrono.elapsed() < 5000)
        patienter(std::chrono::milliseconds(20));
    EXPECT_DOUBLE_EQ(local().prix, 13.0);
    ASSERT_EQ(local().langues.size(), 1);
    EXPECT_EQ(local().langues.first().nom, QStringLiteral("Tasse"));
}

// Product 8, two combinations of 300 (total 600), in the local copy, the shop double and the
// database: combination 12 set to 77 by the road given, the product's total in the local copy
// is the shop's 377, the value the products grid and the export show.
class StockDeclinaisonTest : public EnvoiBaseDonneesTest {
protected:
    void verifierTotal(MethodeOperation methode)
    {
        connecter(methode);
        produitPartout(8);
        Produit local = attendre(workerProduits->lireProduitParId(8)).value();
        local.stock = 600;
        for (const qint64 d : {11, 12}) {
            DeclinaisonProduit declinaison;
            declinaison.idDeclinaison = d;
            declinaison.idProduit = 8;
            declinaison.stock = 300;
            local.declinaisons.append(declinaison);
            base().inserer(QStringLiteral("product_attribute"),
                           {{QStringLiteral("id_product_attribute"), d}, {QStringLiteral("id_product"), 8}});
        }
        attendre(workerProduits->sauvegarderProduits({local}));
        attendre(service->modifierEntiteLocalement(local, QStringLiteral("quantity"), QStringLiteral("600")));
        for (const qint64 d : {11, 12})
            attendre(service->modifierEntiteLocalement(local, QStringLiteral("quantity"), QStringLiteral("300"), std::nullopt, d));
        qint64 idStock = 0;
        for (const auto& [declinaison, quantite] : QList<std::pair<qint64, qint64>>{{0, 600}, {11, 300}, {12, 300}}) {
            base().inserer(QStringLiteral("stock_available"),
                           {{QStringLiteral("id_product"), 8}, {QStringLiteral("id_product_attribute"), declinaison},
                            {QStringLiteral("id_shop"), 1}, {QStringLiteral("id_shop_group"), 0},
                            {QStringLiteral("quantity"), quantite}});
            boutique.ajouterElement(QStringLiteral("stock_availables"),
                                    Ligne{{"id", ++idStock}, {"id_product", 8}, {"id_product_attribute", declinaison},
                                          {"id_shop", 1}, {"id_shop_group", 0}, {"quantity", quantite},
                                          {"depends_on_stock", "0"}, {"out_of_stock", 2}});
        }
        const Produit avant = attendre(service->lireProduitComplet(8)).value();
        ASSERT_EQ(avant.stock, 600);
        ASSERT_EQ(avant.declinaisons.size(), 2);

        attendre(service->modifierProduitParChamp(QStringLiteral("declinaison_stock"), 8, QStringLiteral("77"),
                                                  QStringLiteral("300"), 12));
        const QList<JournalModification> entrees = attendreEntreesReglees();
        ASSERT_EQ(entrees.size(), 1);
        EXPECT_EQ(entrees.first().statut, StatutSynchronisation::synchronise)
            << entrees.first().messageErreur.value_or(QString()).toStdString();

        const Produit apres = attendre(service->lireProduitComplet(8)).value();
        EXPECT_EQ(apres.stock, 377);
        for (const DeclinaisonProduit& d : apres.declinaisons)
            EXPECT_EQ(d.stock, d.idDeclinaison == 12 ? 77 : 300) << d.idDeclinaison;
    }
};

TEST_F(StockDeclinaisonTest, ParLaBaseDeDonnees)
{
    verifierTotal(MethodeOperation::baseDonnees);
}

TEST_F(StockDeclinaisonTest, ParLeServiceWeb)
{
    verifierTotal(MethodeOperation::api);
}

} // namespace
} // namespace tests
