/*
 * Builds one graph of local workers and services for each test and gives the tests helpers to seed
 * entities and observe what was sent. SetUp hangs everything on a single SQLite database: workers
 * first, then the services that use them, then the change queue, and TearDown starts again from
 * the queue. The seeding helpers write the same entity to several stores, so that a later
 * difference comes from the edit under test. The observing helpers read either the journal, whose
 * entries settle some time after an edit, or the requests recorded by the shop double.
 */
#pragma once
// The brand, supplier and address services against real peers: the local store, the journal
// and change queue, the shop double (brands, suppliers, addresses in shops 1 and 2, the products
// and their suppliers' links) and the suite's MariaDB database; the services registered as the
// application registers them.
#include "services/data_management/fixture_services.h"

#include "donnees/workers/api/catalogue/fixture_catalogue.h"
#include "donnees/workers/sqlite/base_sqlite.h"
#include "donnees/workers/sqlite/worker_adresse_sqlite.h"
#include "donnees/workers/sqlite/worker_boutique_sqlite.h"
#include "donnees/workers/sqlite/worker_fournisseur_sqlite.h"
#include "donnees/workers/sqlite/worker_journal_sqlite.h"
#include "donnees/workers/sqlite/worker_marque_sqlite.h"
#include "donnees/workers/sqlite/worker_pays_sqlite.h"
#include "entites/boutique.h"
#include "services/core/gestionnaire_queue_modifications.h"
#include "services/data_management/service_adresses.h"
#include "services/data_management/service_fournisseurs.h"
#include "services/data_management/service_images_marques.h"
#include "services/data_management/service_marques.h"
#include "services/data_management/service_pays.h"
#include "services/utils/service_journal.h"
#include "support/double_boutique_produits.h"

#include <QElapsedTimer>

namespace tests {

// The workers stand beside the services as members so that a test can write or read rows directly,
// without the service taking part; both see the same data because they share base_.
class MarquesFournisseursTest : public ServicesTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first: env and boutique are used from the next lines on.
        ServicesTest::SetUp();
        boutique.ajouterRessource(ressourceFournisseurs());
        boutique.ajouterRessource(ressourceAdresses());
        // What a supplier's deletion reads and undoes first.
        boutique.ajouterRessource(ressourceProduits());
        boutique.ajouterRessource(ressourceLiensProduitsFournisseurs());
        auto& localisateur = LocalisateurServices::instance();
        base_ = env.worker->database();
        workerJournal = std::make_shared<WorkerJournalSqlite>(base_);
        localisateur.enregistrerSingleton<WorkerJournalSqlite>(workerJournal);
        // The journal service must be registered before the queue is built, since the queue's
        // construction below fetches it back through obtenirInstance.
        localisateur.enregistrerSingleton<ServiceJournal>(
            std::make_shared<ServiceJournal>(workerJournal, env.configuration, env.debug));
        localisateur.enregistrerSingleton<ServicePays>(
            std::make_shared<ServicePays>(env.debug, std::make_shared<WorkerPaysSqlite>(base_)));
        adresses = std::make_shared<ServiceAdresses>(env.debug, std::make_shared<WorkerAdresseSqlite>(base_));
        localisateur.enregistrerSingleton<ServiceAdresses>(adresses);
        images = std::make_shared<ServiceImagesMarques>(env.debug);
        localisateur.enregistrerSingleton<ServiceImagesMarques>(images);
        marquesLocales = std::make_shared<WorkerMarqueSqlite>(base_, env.debug);
        marques = std::make_shared<ServiceMarques>(env.debug, marquesLocales);
        localisateur.enregistrerSingleton<ServiceMarques>(marques);
        fournisseursLocaux = std::make_shared<WorkerFournisseurSqlite>(base_, env.debug);
        fournisseurs = std::make_shared<ServiceFournisseurs>(base_, env.debug, fournisseursLocaux);
        localisateur.enregistrerSingleton<ServiceFournisseurs>(fournisseurs);
        // With a period of one hour the periodic pass does not come round during a test. An edit
        // leaves through the 100 ms grouping delay, or when a test asks for an immediate pass.
        queue = std::make_shared<GestionnaireQueueModifications>(
            env.debug, workerJournal, obtenirInstance<ServiceJournal>(),
            DelaisQueueModifications{.periode = std::chrono::hours(1), .regroupement = std::chrono::milliseconds(100)});
        localisateur.enregistrerSingleton<GestionnaireQueueModifications>(queue);
    }

    void TearDown() override
    {
        // The queue is stopped while the services it replays entries through still exist; the
        // short wait leaves time for work already under way.
        queue->dispose();
        patienter(std::chrono::milliseconds(50));
        queue.reset();
        marques.reset();
        images.reset();
        fournisseurs.reset();
        adresses.reset();
        ServicesTest::TearDown();
    }

    // The shops the configuration manager holds in memory.
    void boutiquesEnCache(const QList<qint64>& ids)
    {
        QList<Boutique> liste;
        for (const qint64 id : ids)
            liste.append(Boutique{.idShop = id, .nom = QStringLiteral("B%1").arg(id), .idShopGroup = 1, .active = true});
        // Store first, reload second: in the other order the manager would keep the list it had
        // before these rows were written.
        attendre(WorkerBoutiqueSqlite(base_).synchroniserBoutiques(liste));
        attendre(env.configuration->forcerRechargementBoutiques());
    }

    void selectionner(std::optional<int> idShop) { env.configuration->idBoutiqueSelectionnee = idShop; }

    // A brand with texts in languages 1 and 2, in the local store, the double and MariaDB.
    Marque marquePartout(qint64 id, const QString& nom, const QList<qint64>& shops = {1})
    {
        Marque m;
        m.idMarque = id;
        m.nom = nom;
        m.active = true;
        m.shopIds = shops;
        m.dateCreation = DateHeure::maintenant();
        // Language 1 gets d1 and t1, language 2 gets d2 and t2. The double and MariaDB receive the
        // same four texts below, so the three sides start out equal.
        for (const qint64 langue : {1, 2})
            m.langues.append(MarqueLangue{.idMarque = id,
                                          .idLangue = langue,
                                          .description = QStringLiteral("d%1").arg(langue),
                                          .metaTitre = QStringLiteral("t%1").arg(langue)});
        attendre(marquesLocales->sauvegarderMarques({m}));
        attendre(marquesLocales->sauvegarderTraductionsMarques(m.langues));
        QList<Ligne> liens;
        for (const qint64 s : shops)
            liens.append(Ligne{{"id_manufacturer", id}, {"id_shop", s}});
        attendre(marquesLocales->sauvegarderAssociationsShop(liens));
        boutique.ajouterElement(QStringLiteral("manufacturers"),
                                Ligne{{"id", id}, {"name", nom}, {"active", "1"},
                                      {"description", languesDouble({{1, "d1"}, {2, "d2"}})},
                                      {"meta_title", languesDouble({{1, "t1"}, {2, "t2"}})}},
                                shops);
        // base() is the MariaDB database and base_ the local SQLite one; the two names differ by
        // an underscore only.
        base().inserer(QStringLiteral("manufacturer"), {{"id_manufacturer", id}, {"name", nom}, {"active", 1},
                                                        {"date_add", "2025-01-01 00:00:00"},
                                                        {"date_upd", "2025-01-01 00:00:00"}});
        for (const qint64 langue : {1, 2})
            base().inserer(QStringLiteral("manufacturer_lang"),
                           {{"id_manufacturer", id}, {"id_lang", langue}, {"description", QStringLiteral("d%1").arg(langue)},
                            {"meta_title", QStringLiteral("t%1").arg(langue)}});
        for (const qint64 s : shops)
            base().inserer(QStringLiteral("manufacturer_shop"), {{"id_manufacturer", id}, {"id_shop", s}});
        return m;
    }

    // A supplier in the local store and the double, with these addresses stored locally.
    Fournisseur fournisseurLocal(qint64 id, const QString& nom, const QList<Adresse>& adressesLocales = {})
    {
        // MariaDB is left out: a test on the database road inserts its own supplier row.
        Fournisseur f;
        f.idFournisseur = id;
        f.nom = nom;
        f.active = true;
        f.shopIds = {1};
        f.dateCreation = DateHeure::maintenant();
        f.langues = {FournisseurLangue{.idFournisseur = id, .idLangue = 1, .description = QStringLiteral("d1")}};
        attendre(fournisseursLocaux->sauvegarderFournisseurs({f}));
        attendre(fournisseursLocaux->sauvegarderTraductionsFournisseurs(f.langues));
        // These addresses are not given to the double. A test that wants the shop to know them
        // adds them there itself, and one that does not gets an address the shop has lost.
        if (!adressesLocales.isEmpty())
            attendre(adresses->sauvegarderAdresses(adressesLocales));
        boutique.ajouterElement(QStringLiteral("suppliers"), Ligne{{"id", id}, {"name", nom}, {"active", "1"}}, {1});
        // The returned copy carries the addresses too, so it can be passed straight to a remote
        // change.
        f.adresses = adressesLocales;
        return f;
    }

    static Adresse adresseFournisseur(qint64 idAdresse, qint64 idFournisseur, const QString& ville)
    {
        // Only the supplier link is set. A customer's address is made by passing supplier 0 and
        // filling idCustomer afterwards.
        Adresse a;
        a.idAdresse = idAdresse;
        a.idSupplier = idFournisseur;
        a.idCountry = 8;
        a.alias = QStringLiteral("Siège");
        a.lastname = QStringLiteral("-");
        a.firstname = QStringLiteral("-");
        a.address1 = QStringLiteral("1 rue Haute");
        a.city = ville;
        a.active = true;
        return a;
    }

    QList<JournalModification> journal() { return attendre(workerJournal->lireModificationsParStatut({StatutSynchronisation::enAttente})); }
    QList<JournalModification> toutLeJournal() { return attendre(workerJournal->lireModifications()); }

    // Waits until the newest entry leaves the pending states (a few seconds at most).
    JournalModification attendreFinEntree()
    {
        // Polls every 50 ms and looks at the newest entry alone, so older entries may still be
        // waiting when it returns. After 8 seconds it gives back the newest entry in whatever
        // state it is, hence callers check its status.
        QElapsedTimer chrono;
        chrono.start();
        while (chrono.elapsed() < 8000) {
            const QList<JournalModification> entrees = toutLeJournal();
            if (!entrees.isEmpty() && entrees.first().statut != StatutSynchronisation::enAttente
                && entrees.first().statut != StatutSynchronisation::enCours)
                return entrees.first();
            patienter(std::chrono::milliseconds(50));
        }
        // value(0) gives a default entry when the journal is empty, where first() would not be
        // allowed.
        return toutLeJournal().value(0);
    }

    // The requests of one method whose path starts with the prefix.
    QList<RequeteRecue> requetesDe(const QString& methode, const QString& prefixe) const
    {
        // The prefix /api/addresses also matches /api/addresses/99; pass the id as well to single
        // out one element.
        QList<RequeteRecue> resultat;
        for (const RequeteRecue& r : boutique.requetes(prefixe)) {
            if (r.methode == methode)
                resultat.append(r);
        }
        return resultat;
    }

    std::shared_ptr<BaseSqlite> base_;
    std::shared_ptr<WorkerJournalSqlite> workerJournal;
    std::shared_ptr<WorkerMarqueSqlite> marquesLocales;
    std::shared_ptr<WorkerFournisseurSqlite> fournisseursLocaux;
    std::shared_ptr<ServiceAdresses> adresses;
    std::shared_ptr<ServiceImagesMarques> images;
    std::shared_ptr<ServiceMarques> marques;
    std::shared_ptr<ServiceFournisseurs> fournisseurs;
    // Sends the journal's waiting entries; disposed of first in TearDown.
    std::shared_ptr<GestionnaireQueueModifications> queue;
};

} // namespace tests
