/*
 * Gives a test two independent sides to fill: what the shop double answers and what the local
 * store holds. SetUp builds one product worker and one product service on the base frame's
 * database and registers them, with their neighbour services, in LocalisateurServices. Suites then
 * seed either side through the builders and call the service. Nothing copies between the sides by
 * itself, so a product is in both only when a test builds it twice under one id.
 */
#pragma once
// The product service against real peers: the service frame of the entity services, the
// product, combination and stock resources on the shop double, the local product cache, and
// builders of products as the shop double and the suite's MariaDB database hold them.
#include "services/data_management/fixture_services.h"

#include "donnees/workers/api/catalogue/fixture_catalogue.h"
#include "donnees/workers/sqlite/worker_attribut_sqlite.h"
#include "donnees/workers/sqlite/worker_boutique_sqlite.h"
#include "donnees/workers/sqlite/worker_caracteristique_sqlite.h"
#include "donnees/workers/sqlite/worker_categorie_sqlite.h"
#include "donnees/workers/sqlite/worker_fournisseur_sqlite.h"
#include "donnees/workers/sqlite/worker_marque_sqlite.h"
#include "donnees/workers/sqlite/worker_produit_sqlite.h"
#include "entites/boutique.h"
#include "services/data_management/service_attributs.h"
#include "services/data_management/service_caracteristiques.h"
#include "services/data_management/service_categories.h"
#include "services/data_management/service_fournisseurs.h"
#include "services/data_management/service_marques.h"
#include "services/data_management/service_images_categories.h"
#include "services/data_management/service_images_marques.h"
#include "services/data_management/service_produits.h"
#include "support/double_boutique_produits.h"

#include <QPair>

namespace tests {

class ProduitsServiceTest : public ServicesTest {
protected:
    // The base frame goes first, because everything below builds on its shop double, database and
    // debug service. Suites that need more resources, such as attributes or features, add them
    // after calling this SetUp.
    void SetUp() override
    {
        ServicesTest::SetUp();
        boutique.ajouterRessource(ressourceProduits());
        boutique.ajouterRessource(ressourceDeclinaisons());
        boutique.ajouterRessource(ressourceStocks());
        auto& localisateur = LocalisateurServices::instance();
        // The worker shares the frame's database object, so a raw query on env.worker->database()
        // sees the rows it wrote. The same worker goes to the locator and into the service, so
        // tests seed and inspect the very cache the service reads.
        workerProduits = std::make_shared<WorkerProduitSqlite>(env.worker->database(), env.debug);
        localisateur.enregistrerSingleton<WorkerProduitSqlite>(workerProduits);
        service = std::make_shared<ServiceProduits>(env.debug, workerProduits);
        localisateur.enregistrerSingleton<ServiceProduits>(service);
        localisateur.enregistrerSingleton<ServiceImagesCategories>(std::make_shared<ServiceImagesCategories>(env.debug));
        // Kept as a member as well as registered, so a test can ask for the categories through the
        // same instance the locator gives out.
        categories = std::make_shared<ServiceCategories>(
            env.debug, std::make_shared<WorkerCategorieSqlite>(env.worker->database(), env.debug));
        localisateur.enregistrerSingleton<ServiceCategories>(categories);
        const std::shared_ptr<BaseSqlite> base = env.worker->database();
        localisateur.enregistrerSingleton<ServiceAttributs>(
            std::make_shared<ServiceAttributs>(env.debug, std::make_shared<WorkerAttributSqlite>(base, env.debug)));
        localisateur.enregistrerSingleton<ServiceCaracteristiques>(std::make_shared<ServiceCaracteristiques>(
            env.debug, std::make_shared<WorkerCaracteristiqueSqlite>(base, env.debug)));
        localisateur.enregistrerSingleton<ServiceImagesMarques>(std::make_shared<ServiceImagesMarques>(env.debug));
        localisateur.enregistrerSingleton<ServiceMarques>(
            std::make_shared<ServiceMarques>(env.debug, std::make_shared<WorkerMarqueSqlite>(base, env.debug)));
        localisateur.enregistrerSingleton<ServiceFournisseurs>(std::make_shared<ServiceFournisseurs>(
            base, env.debug, std::make_shared<WorkerFournisseurSqlite>(base, env.debug)));
    }
    void TearDown() override
    {
        // The fixture lets go of its two services before the base frame is taken down, so these
        // members no longer hold them during that teardown.
        service.reset();
        categories.reset();
        ServicesTest::TearDown();
    }

    // The shops the application knows (the local store), the selection left unset; each in the
    // shop group at its position in `groupes` (none given: a group the shop list did not say).
    void boutiquesConnues(const QList<qint64>& ids, const QList<qint64>& groupes = {})
    {
        QList<Boutique> boutiques;
        for (qsizetype i = 0; i < ids.size(); ++i) {
            const qint64 id = ids[i];
            Boutique b;
            b.idShop = id;
            // QList::value falls back to 0 past the end of the list: ids {1, 2} with groups {5}
            // put shop 1 in group 5 and shop 2 in group 0.
            b.idShopGroup = groupes.value(i, 0);
            b.nom = QStringLiteral("Boutique %1").arg(id);
            b.active = true;
            boutiques.append(b);
        }
        // The rows are written before the configuration is told to reload; the other way round, it
        // would reload the list as it was before this call.
        attendre(WorkerBoutiqueSqlite(env.worker->database()).sauvegarderBoutiques(boutiques));
        attendre(env.configuration->forcerRechargementBoutiques());
    }

    // A product as the shop double lists it, in category `categorie` (its default one), sold in
    // `boutiques` (every shop when empty), listing the combinations `declinaisons`.
    void produitBoutique(qint64 id, const QString& nom, qint64 categorie = 2, const QList<qint64>& boutiques = {},
                         const QString& prix = QStringLiteral("10.000000"), const QList<qint64>& declinaisons = {})
    {
        // The one category serves both as the default and as the sole category association.
        Ligne associations{{"categories", QVariantList{QVariant::fromValue(Ligne{{"id", categorie}})}}};
        QVariantList liens;
        for (const qint64 d : declinaisons)
            liens.append(QVariant::fromValue(Ligne{{"id", d}}));
        // Without combinations the key is left out altogether, rather than sent as an empty list.
        if (!liens.isEmpty())
            associations.inserer("combinations", liens);
        // For id 7 and "Tasse" this gives reference REF-7, link p-7, and the names "Tasse" in
        // language 1 and "Tasse (en)" in language 2. The default shop stays 1 even when
        // `boutiques` leaves shop 1 out.
        boutique.ajouterElement(QStringLiteral("products"),
                                Ligne{{"id", id}, {"id_category_default", categorie}, {"price", prix}, {"active", "1"},
                                      {"state", 1}, {"id_shop_default", 1}, {"visibility", "both"}, {"condition", "new"},
                                      {"minimal_quantity", 1}, {"reference", "REF-" + QString::number(id)},
                                      {"name", languesDouble({{1, nom}, {2, nom + " (en)"}})},
                                      {"link_rewrite", languesDouble({{1, "p-" + QString::number(id)}})},
                                      {"associations", QVariant::fromValue(associations)}},
                                boutiques);
    }

    // A product of the local store only, in category `categorie`, sold in `boutiques`.
    void produitLocal(qint64 id, const QString& nom, qint64 categorie = 2, const QList<qint64>& boutiques = {1})
    {
        Produit p;
        p.idProduit = id;
        p.nom = nom;
        // Differs from the default 10.000000 of produitBoutique, so the price can tell a local
        // product from one read from the shop.
        p.prix = 5;
        p.idCategorieDefaut = categorie;
        p.idCategories = {categorie};
        p.dateCreation = DateHeure::local(2025, 1, 1);
        p.langues = {ProduitLangue{.idProduit = id, .idLangue = 1, .nom = nom}};
        // The save files the product under a single shop, the first of `boutiques`, and the next
        // call then sets the whole list. With {2} both steps name shop 2; with an empty list the
        // save falls back to shop 1.
        attendre(workerProduits->sauvegarderProduits({p}, boutiques.value(0, 1)));
        attendre(workerProduits->modifierShopIdsProduit(id, boutiques));
    }

    // The (product, shop) rows of the local store, in order.
    QList<QPair<qint64, qint64>> lignesProductShop()
    {
        // Read straight from the table, since a Produit gathers its shops in one shopIds list. The
        // ORDER BY lets tests compare the result with a literal list.
        QList<QPair<qint64, qint64>> lignes;
        const QList<Ligne> lues = attendre(env.worker->database()->requete(
            QStringLiteral("SELECT id_product, id_shop FROM ps_product_shop ORDER BY id_product, id_shop")));
        for (const Ligne& l : lues)
            lignes.append({l.valeur("id_product").toLongLong(), l.valeur("id_shop").toLongLong()});
        return lignes;
    }

    // Keeps the order and any duplicates, so a test can check either one.
    static QList<qint64> ids(const QList<Produit>& produits)
    {
        QList<qint64> resultat;
        for (const Produit& p : produits)
            resultat.append(p.idProduit);
        return resultat;
    }

    std::shared_ptr<WorkerProduitSqlite> workerProduits;
    std::shared_ptr<ServiceProduits> service;
    std::shared_ptr<ServiceCategories> categories;
};

} // namespace tests
