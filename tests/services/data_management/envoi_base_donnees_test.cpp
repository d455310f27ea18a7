// A product send as the shop's own save: whole or not at all on the database road, and what the
// journal, the local copy and the shop hold afterwards.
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
// (here a trigger of its own on the texts' table): the shop keeps its price, the journal says
// both failed, and the local copy holds the shop's values again.
TEST_F(EnvoiBaseDonneesTest, UnTexteRefuseLaisseLePrixDeLaBoutique)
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
        EXPECT_EQ(e.statut, StatutSynchronisation::echec) << e.champModifie.toStdString();

    EXPECT_EQ(colonneBase(QStringLiteral("SELECT CONCAT_WS('/', p.price, s.price, l.name) FROM ps_product p "
                                         "JOIN ps_product_shop s ON s.id_product = p.id_product "
                                         "JOIN ps_product_lang l ON l.id_product = p.id_product WHERE p.id_product = 7")),
              QStringLiteral("10.000000/10.000000/Tasse"));
    const auto local = [&] { return attendre(service->lireProduitComplet(7)).value(); };
    QElapsedTimer chrono;
    chrono.start();
    while ((local().prix != 10.0 || local().langues.value(0).nom != QStringLiteral("Tasse")) && chrono.elapsed() < 5000)
        patienter(std::chrono::milliseconds(20));
    EXPECT_DOUBLE_EQ(local().prix, 10.0);
    ASSERT_EQ(local().langues.size(), 1);
    EXPECT_EQ(local().langues.first().nom, QStringLiteral("Tasse"));
}

} // namespace
} // namespace tests
