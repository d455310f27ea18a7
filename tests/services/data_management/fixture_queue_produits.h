/*
 * Puts the journal, the product store, the product service and the queue on one SQLite database,
 * then seeds products for them to work on. An edit made through the service becomes a journal
 * entry, which the queue later sends to the shop by the current method. `installerQueueProduits`
 * must come after the parent's set-up and before any product is seeded, because seeding uses the
 * product worker and the resources it installs. The seeded copies must agree with each other, or a
 * test would start from a difference it did not create.
 */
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

// The pointers below stay null until `installerQueueProduits` has run; a derived fixture has to
// call it in its own set-up and dispose of the queue in its tear-down.
class QueueProduitsTest : public ServicesTest {
protected:
    // The order matters: each object receives those built before it, and the queue looks up the
    // journal service in the locator, so that service must already be registered. `regroupement`
    // is the wait before an edit is sent.
    void installerQueueProduits(std::chrono::milliseconds regroupement)
    {
        boutique.ajouterRessource(ressourceProduits());
        boutique.ajouterRessource(ressourceDeclinaisons());
        boutique.ajouterRessource(ressourceStocks());
        auto& localisateur = LocalisateurServices::instance();
        // One database handle for both workers: journal entries and product rows live in the same
        // local store.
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

    // A product (price 10, shop 1, category 2) in the local store and at the shop double.
    void produitLocalEtBoutique(qint64 id, const QString& nom = QStringLiteral("Tasse"))
    {
        Produit p;
        p.idProduit = id;
        p.nom = nom;
        p.prix = 10;
        p.active = true;
        p.idCategorieDefaut = 2;
        p.idCategories = {2};
        p.shopIds = {1};
        // The name is held twice, on the product and in its language 1 record, and both must
        // match.
        p.langues = {ProduitLangue{.idProduit = id, .idLangue = 1, .nom = nom}};
        attendre(workerProduits->sauvegarderProduits({p}));
        const Ligne associations{{"categories", QVariantList{QVariant::fromValue(Ligne{{"id", 2}})}}};
        // The shop's form of the same product: the price is text with six decimals, and name and
        // link are lists by language. The link is the name in lower case, "Tasse" giving "tasse".
        boutique.ajouterElement(QStringLiteral("products"),
                                Ligne{{"id", id}, {"id_category_default", 2}, {"price", "10.000000"}, {"active", "1"},
                                      {"state", 1}, {"id_shop_default", 1}, {"visibility", "both"},
                                      {"condition", "new"}, {"minimal_quantity", 1},
                                      {"name", languesDouble({{1, nom}})},
                                      {"link_rewrite", languesDouble({{1, nom.toLower()}})},
                                      {"associations", QVariant::fromValue(associations)}});
    }

    // The product ("Tasse", price 10, shop 1, category 2) in the local store, at the shop
    // double and in the shop's database.
    void produitPartout(qint64 id = 7)
    {
        // Relies on the default name, because the database rows below hold "Tasse" and "tasse" as
        // fixed text.
        produitLocalEtBoutique(id);
        const QString date = QStringLiteral("2025-01-01 00:00:00");
        base().inserer(QStringLiteral("product"), {{"id_product", id}, {"id_tax_rules_group", 1}, {"price", "10"},
                                                   {"id_category_default", 2}, {"date_add", date}, {"date_upd", date}});
        // The price is stored both on the product and on its shop row, so the two start at 10 and
        // a test can check that a send changes both.
        base().inserer(QStringLiteral("product_shop"),
                       {{"id_product", id}, {"id_shop", 1}, {"id_tax_rules_group", 1}, {"price", "10"},
                        {"id_category_default", 2}, {"date_add", date}, {"date_upd", date}});
        base().inserer(QStringLiteral("product_lang"), {{"id_product", id}, {"id_shop", 1}, {"id_lang", 1},
                                                        {"name", "Tasse"}, {"link_rewrite", "tasse"}});
    }

    std::shared_ptr<WorkerJournalSqlite> workerJournal;
    std::shared_ptr<WorkerProduitSqlite> workerProduits;
    std::shared_ptr<ServiceProduits> service;
    std::shared_ptr<GestionnaireQueueModifications> queue;
};

} // namespace tests
