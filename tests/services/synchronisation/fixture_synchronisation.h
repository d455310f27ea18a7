/*
 * Builds a connected set of services on top of ServicesTest and registers it in the service
 * locator, where the services find one another by lookup. The workers share one local database,
 * and the objects that tests handle directly are also kept as members. SetUp prepares the shop
 * side first, then registers each peer before the service that needs it at construction; TearDown
 * stops the queue before releasing the rest. The other methods either prepare products, image
 * files and journal entries, or read back what a run left behind: rows, files, log lines and
 * conditions that come true after a delay.
 */
#pragma once
// The work a connection does around the rest of the application, against real peers: the
// server services, the cache wipe, the configuration and country services, the product
// service, the journal and the change queue on a local database in a temporary folder, with
// the shop double and the suite's MariaDB database holding the shop's reference data.
#include "services/data_management/fixture_services.h"

#include "donnees/workers/api/catalogue/fixture_catalogue.h"
#include "donnees/workers/sqlite/base_sqlite.h"
#include "donnees/workers/sqlite/worker_boutique_sqlite.h"
#include "donnees/workers/sqlite/worker_image_type_sqlite.h"
#include "donnees/workers/sqlite/worker_journal_sqlite.h"
#include "donnees/workers/sqlite/worker_fournisseur_sqlite.h"
#include "donnees/workers/sqlite/worker_langue_sqlite.h"
#include "donnees/workers/sqlite/worker_marque_sqlite.h"
#include "donnees/workers/sqlite/worker_pays_sqlite.h"
#include "donnees/workers/sqlite/worker_produit_sqlite.h"
#include "donnees/workers/sqlite/worker_taxe_sqlite.h"
#include "services/core/gestionnaire_queue_modifications.h"
#include "services/core/gestionnaire_synchronisation.h"
#include "donnees/workers/sqlite/worker_adresse_sqlite.h"
#include "donnees/workers/sqlite/worker_attribut_sqlite.h"
#include "donnees/workers/sqlite/worker_caracteristique_sqlite.h"
#include "donnees/workers/sqlite/worker_categorie_sqlite.h"
#include "donnees/workers/sqlite/worker_client_sqlite.h"
#include "donnees/workers/sqlite/worker_commande_sqlite.h"
#include "donnees/workers/sqlite/worker_prix_speciaux_sqlite.h"
#include "services/data_management/service_adresses.h"
#include "services/data_management/service_attributs.h"
#include "services/data_management/service_caracteristiques.h"
#include "services/data_management/service_categories.h"
#include "services/data_management/service_clients.h"
#include "services/data_management/service_commandes.h"
#include "services/data_management/service_configuration.h"
#include "services/data_management/service_fournisseurs.h"
#include "services/data_management/service_marques.h"
#include "services/data_management/service_images_categories.h"
#include "services/data_management/service_images_marques.h"
#include "services/data_management/service_images_produits.h"
#include "services/data_management/service_pays.h"
#include "services/data_management/service_prix_speciaux.h"
#include "services/data_management/service_produits.h"
#include "services/utils/service_journal.h"
#include "support/double_boutique_produits.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

namespace tests {

// The members are null until SetUp has run, so a derived fixture with its own SetUp must call this
// one before using them. Each of them is also held by the locator, so resetting a member does not
// by itself destroy the object.
class SynchronisationTest : public ServicesTest {
protected:
    void SetUp() override
    {
        // The parent goes first because the lines below use the environment, the shop double and
        // the database it prepares.
        ServicesTest::SetUp();
        // Category 2 is needed among these: the shop row and the products made by
        // produitLocalEtDouble both refer to it.
        categoriesEnBase({1, 2, 3, 4});
        // The double is given its resources before any test adds elements to them, as
        // produitLocalEtDouble does with "products".
        boutique.ajouterRessource(ressourceProduits());
        boutique.ajouterRessource(ressourceDeclinaisons());
        boutique.ajouterRessource(ressourceStocks());
        referenceEnBase();

        auto& localisateur = LocalisateurServices::instance();
        // The workers below all use this one database object, so what one service writes can be
        // read through another or counted by compterLocal.
        const std::shared_ptr<BaseSqlite> base = env.worker->database();
        // The same env.debug goes to each service built here, which lets cachesVides find their
        // messages in a single log.
        localisateur.enregistrerSingleton<GestionnaireSynchronisation>(std::make_shared<GestionnaireSynchronisation>(env.debug));
        // The image services first: the services with images take theirs when built.
        imagesMarques = std::make_shared<ServiceImagesMarques>(env.debug);
        imagesCategories = std::make_shared<ServiceImagesCategories>(env.debug);
        imagesProduits = std::make_shared<ServiceImagesProduits>(env.debug);
        localisateur.enregistrerSingleton<ServiceImagesMarques>(imagesMarques);
        localisateur.enregistrerSingleton<ServiceImagesCategories>(imagesCategories);
        localisateur.enregistrerSingleton<ServiceImagesProduits>(imagesProduits);
        // The configuration spans four local workers: languages, image types, taxes and shops.
        localisateur.enregistrerSingleton<ServiceConfiguration>(std::make_shared<ServiceConfiguration>(
            env.debug, std::make_shared<WorkerLangueSqlite>(base), std::make_shared<WorkerImageTypeSqlite>(base),
            std::make_shared<WorkerTaxeSqlite>(base), std::make_shared<WorkerBoutiqueSqlite>(base)));
        localisateur.enregistrerSingleton<ServicePays>(
            std::make_shared<ServicePays>(env.debug, std::make_shared<WorkerPaysSqlite>(base)));
        localisateur.enregistrerSingleton<ServiceMarques>(
            std::make_shared<ServiceMarques>(env.debug, std::make_shared<WorkerMarqueSqlite>(base, env.debug)));
        // Unlike its neighbours, this service takes the database itself as its first argument, in
        // addition to the worker built on it.
        localisateur.enregistrerSingleton<ServiceFournisseurs>(
            std::make_shared<ServiceFournisseurs>(base, env.debug, std::make_shared<WorkerFournisseurSqlite>(base, env.debug)));
        localisateur.enregistrerSingleton<ServiceAdresses>(
            std::make_shared<ServiceAdresses>(env.debug, std::make_shared<WorkerAdresseSqlite>(base)));
        localisateur.enregistrerSingleton<ServiceAttributs>(
            std::make_shared<ServiceAttributs>(env.debug, std::make_shared<WorkerAttributSqlite>(base, env.debug)));
        localisateur.enregistrerSingleton<ServiceCaracteristiques>(
            std::make_shared<ServiceCaracteristiques>(env.debug, std::make_shared<WorkerCaracteristiqueSqlite>(base, env.debug)));
        localisateur.enregistrerSingleton<ServicePrixSpeciaux>(
            std::make_shared<ServicePrixSpeciaux>(env.debug, std::make_shared<WorkerPrixSpeciauxSqlite>(base, env.debug)));
        localisateur.enregistrerSingleton<ServiceClients>(
            std::make_shared<ServiceClients>(env.debug, std::make_shared<WorkerClientSqlite>(base, env.debug)));
        localisateur.enregistrerSingleton<ServiceCommandes>(
            std::make_shared<ServiceCommandes>(env.debug, std::make_shared<WorkerCommandeSqlite>(base, env.debug)));
        // One worker serves the fixture, the locator and the product service, so a product saved
        // through the member is stored by the very object the service works with.
        workerProduits = std::make_shared<WorkerProduitSqlite>(base, env.debug);
        localisateur.enregistrerSingleton<WorkerProduitSqlite>(workerProduits);
        produits = std::make_shared<ServiceProduits>(env.debug, workerProduits);
        localisateur.enregistrerSingleton<ServiceProduits>(produits);
        // The journal service, the queue and the tests share this worker, so an entry written by
        // sauverEntree is in the journal the queue works on.
        workerJournal = std::make_shared<WorkerJournalSqlite>(base);
        localisateur.enregistrerSingleton<WorkerJournalSqlite>(workerJournal);
        localisateur.enregistrerSingleton<ServiceJournal>(
            std::make_shared<ServiceJournal>(workerJournal, env.configuration, env.debug));
        // The category worker is created in place and not registered: a test that looks up
        // WorkerCategorieSqlite will not get it from this fixture.
        localisateur.enregistrerSingleton<ServiceCategories>(
            std::make_shared<ServiceCategories>(env.debug, std::make_shared<WorkerCategorieSqlite>(base, env.debug)));
        // Built last because it looks up ServiceJournal, which must be registered by then. The
        // one-hour period keeps the periodic pass from firing during a test, and the 100 ms
        // grouping keeps the wait after a change short.
        queue = std::make_shared<GestionnaireQueueModifications>(
            env.debug, workerJournal, obtenirInstance<ServiceJournal>(),
            DelaisQueueModifications{.periode = std::chrono::hours(1), .regroupement = std::chrono::milliseconds(100)});
        localisateur.enregistrerSingleton<GestionnaireQueueModifications>(queue);
    }

    void TearDown() override
    {
        // Stopped before anything else is released, so that the queue starts no new work while its
        // peers go away.
        queue->dispose();
        // Leaves time for work already under way to finish while the services it uses still exist.
        patienter(std::chrono::milliseconds(100));
        queue.reset();
        produits.reset();
        imagesMarques.reset();
        imagesCategories.reset();
        imagesProduits.reset();
        // The parent comes last, in the reverse of the set-up order, after the fixture has let go
        // of the queue and the services above.
        ServicesTest::TearDown();
    }

    // The shop's languages, shops, image types, tax rules group and countries in MariaDB, which
    // the database road of the configuration reads.
    void referenceEnBase()
    {
        // Language 1 is the one used by the country name below and by the names of the products
        // the fixture creates.
        base().inserer(QStringLiteral("lang"),
                       {{QStringLiteral("id_lang"), 1}, {QStringLiteral("name"), QStringLiteral("Français")},
                        {QStringLiteral("active"), 1}, {QStringLiteral("iso_code"), QStringLiteral("fr")},
                        {QStringLiteral("language_code"), QStringLiteral("fr")}, {QStringLiteral("locale"), QStringLiteral("fr")},
                        {QStringLiteral("date_format_lite"), QStringLiteral("d/m/Y")},
                        {QStringLiteral("date_format_full"), QStringLiteral("d/m/Y H:i:s")}, {QStringLiteral("is_rtl"), 0}});
        // Shop 1 is the shop the test products belong to, and category 2 is their default
        // category.
        base().inserer(QStringLiteral("shop"),
                       {{QStringLiteral("id_shop"), 1}, {QStringLiteral("id_shop_group"), 1}, {QStringLiteral("name"), QStringLiteral("Principale")},
                        {QStringLiteral("color"), QStringLiteral("")}, {QStringLiteral("id_category"), 2},
                        {QStringLiteral("theme_name"), QStringLiteral("classic")}, {QStringLiteral("active"), 1},
                        {QStringLiteral("deleted"), 0}});
        // The three numbers are the flags for categories, products and brands, in that order. Each
        // type carries a single flag, so it applies to one kind of image only: "home_default" with
        // 0, 1, 0 is for products.
        const QList<std::tuple<QString, int, int, int>> types = {
            {QStringLiteral("category_default"), 1, 0, 0}, {QStringLiteral("home_default"), 0, 1, 0},
            {QStringLiteral("brand_default"), 0, 0, 1}};
        // The columns are written with products before categories, unlike the tuple, so the names
        // in the binding decide which flag goes where.
        for (const auto& [nom, categories, produitsType, marques] : types)
            base().inserer(QStringLiteral("image_type"),
                           {{QStringLiteral("name"), nom}, {QStringLiteral("width"), 250}, {QStringLiteral("height"), 250},
                            {QStringLiteral("products"), produitsType}, {QStringLiteral("categories"), categories},
                            {QStringLiteral("manufacturers"), marques}, {QStringLiteral("suppliers"), 0}, {QStringLiteral("stores"), 0}});
        base().inserer(QStringLiteral("tax_rules_group"),
                       {{QStringLiteral("name"), QStringLiteral("TVA 20")}, {QStringLiteral("active"), 1},
                        {QStringLiteral("deleted"), 0}, {QStringLiteral("date_add"), QStringLiteral("2024-02-03 04:05:06")},
                        {QStringLiteral("date_upd"), QStringLiteral("2024-02-03 04:05:06")}});
        // The country and its name are two rows linked by id_country 8; the name is stored per
        // language, here for language 1.
        base().inserer(QStringLiteral("country"), {{QStringLiteral("id_country"), 8}, {QStringLiteral("id_zone"), 1},
                                                   {QStringLiteral("iso_code"), QStringLiteral("FR")},
                                                   {QStringLiteral("display_tax_label"), 1}});
        base().inserer(QStringLiteral("country_lang"), {{QStringLiteral("id_country"), 8}, {QStringLiteral("id_lang"), 1},
                                                        {QStringLiteral("name"), QStringLiteral("France")}});
    }

    // A product ("Tasse", price 10, shop 1) in the local store and at the shop double.
    void produitLocalEtDouble(qint64 id)
    {
        // The local copy and the shop's copy agree on name, price, shop and category, so a test
        // starts from two matching sides and makes its own difference.
        Produit p;
        p.idProduit = id;
        p.nom = QStringLiteral("Tasse");
        p.prix = 10;
        p.active = true;
        p.idCategorieDefaut = 2;
        p.idCategories = {2};
        p.shopIds = {1};
        p.langues = {ProduitLangue{.idProduit = id, .idLangue = 1, .nom = QStringLiteral("Tasse")}};
        // Waits for the save to end, so the caller can rely on the local row as soon as this
        // method returns.
        attendre(workerProduits->sauvegarderProduits({p}));
        // A product already at the double is left as it is and only the local one is saved, so a
        // test can prepare its own shop version beforehand or call this twice with the same id.
        if (boutique.element(QStringLiteral("products"), id))
            return;
        // Nested rows have to be wrapped with fromValue to be stored inside a QVariant. The list
        // holds category 2 alone, like idCategories on the local side.
        const Ligne associations{{"categories", QVariantList{QVariant::fromValue(Ligne{{"id", 2}})}}};
        boutique.ajouterElement(QStringLiteral("products"),
                                Ligne{{"id", id}, {"id_category_default", 2}, {"price", "10.000000"}, {"active", "1"},
                                      {"state", 1}, {"id_shop_default", 1}, {"visibility", "both"},
                                      {"condition", "new"}, {"minimal_quantity", 1},
                                      {"name", languesDouble({{1, "Tasse"}})},
                                      {"link_rewrite", languesDouble({{1, "tasse"}})},
                                      {"associations", QVariant::fromValue(associations)}});
    }

    // An image file in each of the three image folders.
    void imagesSurDisque()
    {
        for (const ServiceImagesBase* images : imagesEnDossiers()) {
            // Opening a file for writing does not create its folder, so the folder is made first;
            // mkpath also succeeds when it already exists.
            QDir().mkpath(images->repertoireEntite());
            // The service itself gives the path for id 5, so the file lies where that service
            // would look for it.
            QFile fichier(images->obtenirCheminImage(5));
            // A failed assertion leaves only this method: the test is marked as failed, but its
            // caller carries on.
            ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
            fichier.write("jpg");
        }
    }
    // The image files left in the three folders.
    qsizetype imagesRestantes() const
    {
        qsizetype n = 0;
        // A folder that no longer exists adds 0, so a wipe that removes the folder counts the same
        // as one that empties it. Only names ending in .jpg are counted.
        for (const ServiceImagesBase* images : imagesEnDossiers())
            n += QDir(images->repertoireEntite()).entryList({QStringLiteral("*.jpg")}, QDir::Files).size();
        return n;
    }
    // Raw pointers to the services held by the members, valid between SetUp and TearDown; the list
    // owns nothing.
    QList<const ServiceImagesBase*> imagesEnDossiers() const
    {
        return {imagesMarques.get(), imagesCategories.get(), imagesProduits.get()};
    }

    qint64 compterLocal(const QString& table)
    {
        // A table name cannot be a bound parameter of a query, hence the concatenation.
        const QList<Ligne> lignes = attendre(env.worker->database()->requete(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table));
        // value(0) returns a default row when the result is empty, where an index would be out of
        // range.
        return lignes.value(0).valeur(QStringLiteral("n")).toLongLong();
    }

    // Reads the journal from the database again at each call, so the result shows what the queue
    // has changed since.
    QList<JournalModification> entrees() { return attendre(workerJournal->lireModifications()); }
    // Stores the entry; its id.
    qint64 sauverEntree(const JournalModification& e)
    {
        attendre(workerJournal->sauvegarderModification(e));
        // The save does not hand back the id here, so the highest one in the journal is taken.
        // With entries 1 and 2 already stored and the new one numbered 3, the result is 3. This
        // holds as long as ids grow and nothing else adds an entry between the save and the read.
        // An empty journal gives 0.
        qint64 id = 0;
        for (const JournalModification& lue : entrees())
            id = std::max(id, lue.id.value_or(0));
        return id;
    }
    std::optional<JournalModification> entree(qint64 id) { return attendre(workerJournal->lireModificationParId(id)); }

    // Waits (a few seconds at most) until the condition holds; answers whether it did.
    static bool attendreQue(const std::function<bool()>& condition, int millisecondes = 8000)
    {
        QElapsedTimer chrono;
        chrono.start();
        // The condition is tested before each 50 ms pause, so one that already holds returns at
        // once. The limit is checked between tests only: a slow condition can make the wait longer
        // than asked.
        while (chrono.elapsed() < millisecondes) {
            if (condition())
                return true;
            patienter(std::chrono::milliseconds(50));
        }
        // One last test after the limit, for a condition that came true during the final pause.
        // With a limit of 0 this is the only test made.
        return condition();
    }

    // The types named in the success "cache.cache_local_vide" lines of the log.
    QStringList cachesVides() const
    {
        QStringList types;
        // Each message is compared with the full translated line of each label. A type is added
        // once per matching message, so a cache wiped twice appears twice and the list then
        // differs from cachesTousVides.
        for (const MessageDebug& m : env.debug->messages()) {
            for (const QString& type : libellesCaches()) {
                // The level is checked along with the text, so the same wording logged at another
                // level does not count as a wipe.
                if (m.niveau == NiveauDebug::succes
                    && m.message == traduire(QStringLiteral("cache.cache_local_vide"), {{QStringLiteral("type"), type}}))
                    types.append(type);
            }
        }
        // Sorted because the order in which the wipes end is not part of what is checked;
        // cachesTousVides sorts its list the same way.
        types.sort();
        return types;
    }
    // Every service wipe, as the log names them once each succeeded, sorted.
    static QStringList cachesTousVides()
    {
        QStringList types = libellesCaches();
        types.sort();
        return types;
    }
    // The labels must match the log to the letter, since whole messages are compared: "Categories"
    // has no accent while "Prix Spéciaux" has one. Both lists above come from here, so a cache
    // logged under a label missing from this list goes unnoticed by cachesVides.
    static QStringList libellesCaches()
    {
        return {QStringLiteral("Marques"),    QStringLiteral("Fournisseurs"),     QStringLiteral("Categories"),
                QStringLiteral("Produits"),   QStringLiteral("Attributs"),        QStringLiteral("Caracteristiques"),
                QStringLiteral("Adresses"),   QStringLiteral("Pays"),             QStringLiteral("Prix Spéciaux"),
                QStringLiteral("Commandes"),  QStringLiteral("Clients"),          QStringLiteral("Configuration")};
    }

    // The three image services are the same objects as in the locator, so the folders filled and
    // counted by the fixture are those the registered services use.
    std::shared_ptr<ServiceImagesMarques> imagesMarques;
    std::shared_ptr<ServiceImagesCategories> imagesCategories;
    std::shared_ptr<ServiceImagesProduits> imagesProduits;
    std::shared_ptr<WorkerProduitSqlite> workerProduits;
    std::shared_ptr<ServiceProduits> produits;
    std::shared_ptr<WorkerJournalSqlite> workerJournal;
    // Must be disposed before it is released, as TearDown does; a test that replaces it has to
    // dispose the old one itself.
    std::shared_ptr<GestionnaireQueueModifications> queue;
};

} // namespace tests
