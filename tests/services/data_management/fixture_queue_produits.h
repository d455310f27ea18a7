#pragma once
// The product service and the change queue on the frame's local store and shop double: what a
// test of product edits travelling through the queue needs. The queue never ticks by itself
// (one-hour period); an edit is sent once its grouping delay has passed.
#include "services/data_management/fixture_services.h"

#include "donnees/workers/api/catalogue/fixture_catalogue.h"
#include "donnees/workers/sqlite/base_sqlite.h"
#include "donnees/workers/sqlite/worker_journal_sqlite.h"
#include "donnees/workers/sqlite/worker_produit_sqlite.h"
#include "services/core/gestionnaire_queue_modifications.h"
#include "services/data_management/service_produits.h"
#include "services/utils/service_journal.h"
#include "support/double_boutique_produits.h"

#include <chrono>

namespace tests {

class QueueProduitsTest : public ServicesTest {
protected:
    void installerQueueProduits(std::chrono::milliseconds regroupement)
    {
        boutique.ajouterRessource(ressourceProduits());
        boutique.ajouterRessource(ressourceDeclinaisons());
        boutique.ajouterRessource(ressourceStocks());
        auto& localisateur = LocalisateurServices::instance();
        const std::shared_ptr<BaseSqlite> base = env.worker->database();
        workerJournal = std::make_shared<WorkerJournalSqlite>(base);
        localisateur.enregistrerSingleton<WorkerJournalSqlite>(workerJournal);
        localisateur.enregistrerSingleton<ServiceJournal>(
            std::make_shared<ServiceJournal>(workerJournal, env.configuration, env.debug));
        workerProduits = std::make_shared<WorkerProduitSqlite>(base, env.debug);
        localisateur.enregistrerSingleton<WorkerProduitSqlite>(workerProduits);
        service = std::make_shared<ServiceProduits>(env.debug, workerProduits);
        localisateur.enregistrerSingleton<ServiceProduits>(service);
        queue = std::make_shared<GestionnaireQueueModifications>(
            env.debug, workerJournal, obtenirInstance<ServiceJournal>(),
            DelaisQueueModifications{.periode = std::chrono::hours(1), .regroupement = regroupement});
        localisateur.enregistrerSingleton<GestionnaireQueueModifications>(queue);
    }

    std::shared_ptr<WorkerJournalSqlite> workerJournal;
    std::shared_ptr<WorkerProduitSqlite> workerProduits;
    std::shared_ptr<ServiceProduits> service;
    std::shared_ptr<GestionnaireQueueModifications> queue;
};

} // namespace tests
