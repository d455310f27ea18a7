/*
 * Builds the services, workers and change queue that the attribute and feature tests share, and
 * gives them ways to wait for and inspect the results. A test picks its road with connecter, then
 * changes something through a service; the change lands in the local store and the journal, and
 * the queue replays it at the shop. Services and workers stand on one local database, so a test
 * can check through a worker what a service wrote. The journal is also the signal of completion:
 * helpers poll it until the newest entry is settled.
 */
#pragma once
// The attribute and feature services against real peers: the local store with languages 1 and
// 2 and shops 1 and 2, the journal and the change queue (300 ms after a change), the shop
// double serving two attribute groups (group 2 in shop 2 only) and one feature with two
// values, and the suite's MariaDB database.
#include "services/data_management/fixture_services.h"

#include "donnees/workers/sqlite/base_sqlite.h"
#include "donnees/workers/sqlite/worker_attribut_sqlite.h"
#include "donnees/workers/sqlite/worker_boutique_sqlite.h"
#include "donnees/workers/sqlite/worker_caracteristique_sqlite.h"
#include "donnees/workers/sqlite/worker_journal_sqlite.h"
#include "donnees/workers/sqlite/worker_langue_sqlite.h"
#include "donnees/workers/sqlite/worker_produit_sqlite.h"
#include "entites/boutique.h"
#include "entites/langue.h"
#include "services/core/gestionnaire_queue_modifications.h"
#include "services/data_management/service_attributs.h"
#include "services/data_management/service_caracteristiques.h"
#include "services/data_management/service_produits.h"
#include "services/utils/service_journal.h"

#include <QElapsedTimer>
#include <QRegularExpression>

namespace tests {

class AttributsTest : public ServicesTest {
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        // The resources are declared before the JSON fixture is loaded, since its elements belong
        // to them.
        boutique.ajouterRessource(ressourceGroupesAttributs());
        boutique.ajouterRessource(ressourceValeursAttributs());
        boutique.ajouterRessource(ressourceCaracteristiques());
        boutique.ajouterRessource(ressourceValeursCaracteristiques());
        boutique.chargerFixture(QStringLiteral("attributs_caracteristiques.json"));

        auto& localisateur = LocalisateurServices::instance();
        baseLocale = env.worker->database();
        // The worker is a temporary; it lives until the end of the full expression, so attendre
        // has finished with it before it is destroyed.
        attendre(WorkerLangueSqlite(baseLocale).sauvegarderLangues(
            {Langue{.idLangue = 1, .nom = QStringLiteral("Français"), .isoCode = QStringLiteral("fr"), .active = true,
                    .estParDefaut = true},
             Langue{.idLangue = 2, .nom = QStringLiteral("English"), .isoCode = QStringLiteral("en"), .active = true}}));
        attendre(WorkerBoutiqueSqlite(baseLocale).sauvegarderBoutiques(
            {Boutique{.idShop = 1, .nom = QStringLiteral("A"), .active = true},
             Boutique{.idShop = 2, .nom = QStringLiteral("B"), .active = true}}));

        workerJournal = std::make_shared<WorkerJournalSqlite>(baseLocale);
        localisateur.enregistrerSingleton<WorkerJournalSqlite>(workerJournal);
        // Registered before the queue is built, because the queue's constructor call fetches this
        // service back with obtenirInstance.
        localisateur.enregistrerSingleton<ServiceJournal>(
            std::make_shared<ServiceJournal>(workerJournal, env.configuration, env.debug));
        workerAttributs = std::make_shared<WorkerAttributSqlite>(baseLocale, env.debug);
        attributs = std::make_shared<ServiceAttributs>(env.debug, workerAttributs);
        localisateur.enregistrerSingleton<ServiceAttributs>(attributs);
        workerCaracteristiques = std::make_shared<WorkerCaracteristiqueSqlite>(baseLocale, env.debug);
        caracteristiques = std::make_shared<ServiceCaracteristiques>(env.debug, workerCaracteristiques);
        localisateur.enregistrerSingleton<ServiceCaracteristiques>(caracteristiques);
        workerProduits = std::make_shared<WorkerProduitSqlite>(baseLocale, env.debug);
        produits = std::make_shared<ServiceProduits>(env.debug, workerProduits);
        localisateur.enregistrerSingleton<ServiceProduits>(produits);
        // An hour between periodic passes keeps them out of a test's way, so a send comes from the
        // 300 ms delay after a change or from an explicit request.
        queue = std::make_shared<GestionnaireQueueModifications>(
            env.debug, workerJournal, obtenirInstance<ServiceJournal>(),
            DelaisQueueModifications{.periode = std::chrono::hours(1), .regroupement = std::chrono::milliseconds(300)});
        localisateur.enregistrerSingleton<GestionnaireQueueModifications>(queue);
    }

    void TearDown() override
    {
        // The queue is stopped first, while the services and the database it works with still
        // exist. The base class is torn down last for the same reason.
        queue->dispose();
        patienter(std::chrono::milliseconds(50));
        queue.reset();
        produits.reset();
        caracteristiques.reset();
        attributs.reset();
        ServicesTest::TearDown();
    }

    // attendreFinEntree takes the first element as the newest entry, so the order of this list
    // matters.
    QList<JournalModification> journal() { return attendre(workerJournal->lireModifications()); }

    // Waits until the newest entry leaves the pending states (a few seconds at most).
    JournalModification attendreFinEntree()
    {
        QElapsedTimer chrono;
        chrono.start();
        while (chrono.elapsed() < 8000) {
            const QList<JournalModification> entrees = journal();
            // Just the newest entry is examined. Await the change before calling: if its entry
            // were not yet in the journal, the finished one before it would be returned at once.
            if (!entrees.isEmpty() && entrees.first().statut != StatutSynchronisation::enAttente
                && entrees.first().statut != StatutSynchronisation::enCours)
                return entrees.first();
            patienter(std::chrono::milliseconds(50));
        }
        // After eight seconds the newest entry is returned as it stands, or a default one if the
        // journal is empty, leaving the caller's status check to report the delay.
        return journal().value(0);
    }

    // Group `id`'s name in language 2 changed with one shop selected (2, 1, or 0 for every
    // shop), sent, then undone with another shop selected: the undo is recorded for the shop
    // of the change, whichever is selected, and `nomPair` (the name as the peer holds it) is
    // the former one again.
    void nomAnnuleDansLaBoutiqueDeLaModification(qint64 id, const std::function<QString()>& nomPair)
    {
        struct Cas {
            int faite;
            int annulee;
        };
        // Numbers the names "Nom 1" to "Nom 3", so each change differs from the name it replaces.
        int numero = 0;
        // In the first case the name is changed with shop 2 selected and undone with shop 1
        // selected; the undo must carry shop 2. In the last, 0 must stay 0 and not become the
        // selected shop 1.
        for (const Cas& c : {Cas{2, 1}, Cas{1, 2}, Cas{0, 1}}) {
            SCOPED_TRACE(c.faite);
            env.configuration->idBoutiqueSelectionnee = c.faite;
            const QString avant = nomPair();
            attendre(attributs->modifierGroupeParChamp(QStringLiteral("name"), id, 2, QStringLiteral("Nom %1").arg(++numero)));
            const JournalModification envoyee = attendreFinEntree();
            // Asserted, not just expected: undoing a change that was never sent would prove
            // nothing about the peer.
            ASSERT_EQ(envoyee.statut, StatutSynchronisation::synchronise) << envoyee.messageErreur.value_or("").toStdString();
            ASSERT_EQ(nomPair(), QStringLiteral("Nom %1").arg(numero));

            env.configuration->idBoutiqueSelectionnee = c.annulee;
            EXPECT_TRUE(attendre(queue->rollbackModification(*envoyee.id)));
            const JournalModification restauree = attendreFinEntree();
            // Without a new entry the wait would return the sent one again; the differing id shows
            // that the undo was journalled separately.
            EXPECT_NE(restauree.id, envoyee.id);
            EXPECT_EQ(restauree.idShop, c.faite);
            EXPECT_EQ(restauree.statut, StatutSynchronisation::synchronise) << restauree.messageErreur.value_or("").toStdString();
            EXPECT_EQ(nomPair(), avant);
        }
    }

    QList<RequeteRecue> requetesVers(const QString& methode, const QString& prefixe) const
    {
        QList<RequeteRecue> retenues;
        for (const RequeteRecue& r : boutique.requetes(prefixe)) {
            if (r.methode == methode)
                retenues.append(r);
        }
        return retenues;
    }

    // The answer of the next creation at `ressource` without its <id> element (the shop did it
    // all the same).
    void creationSansId(const QString& ressource)
    {
        const QString chemin = QStringLiteral("/api/") + ressource;
        // The path is captured by value because the double calls these functions after this method
        // has returned. The retouch alters the answer's body alone, so the creation itself still
        // takes place.
        boutique.programmer(ReponseProgrammee{
            .condition = [chemin](const RequeteRecue& r) { return r.methode == QLatin1String("POST") && r.chemin == chemin; },
            .retoucherCorps = [](const QByteArray& corps) {
                QString texte = QString::fromUtf8(corps);
                // Matches both "<id>12</id>" and the form wrapped in CDATA, and removes every
                // occurrence, nested elements included. Tags such as <id_shop> do not match, as
                // the pattern needs the exact "<id>".
                texte.remove(QRegularExpression(QStringLiteral("<id>[^<]*(<!\\[CDATA\\[[^\\]]*\\]\\]>)?[^<]*</id>")));
                return texte.toUtf8();
            }});
    }

    // Local rows of a shop-link table as "id:shop" texts, sorted.
    QStringList liensLocaux(const QString& table, const QString& colonne)
    {
        const QList<Ligne> lignes =
            attendre(baseLocale->requete(QStringLiteral("SELECT %1, id_shop FROM %2").arg(colonne, table)));
        QStringList textes;
        for (const Ligne& l : lignes)
            textes.append(l.valeur(colonne).toString() + u':' + l.valeur(QStringLiteral("id_shop")).toString());
        // The query sets no order, so the sort makes the result comparable. It sorts text, which
        // puts "10:1" before "2:1"; write expected lists in that order.
        textes.sort();
        return textes;
    }

    std::shared_ptr<BaseSqlite> baseLocale;
    std::shared_ptr<WorkerJournalSqlite> workerJournal;
    std::shared_ptr<WorkerAttributSqlite> workerAttributs;
    std::shared_ptr<ServiceAttributs> attributs;
    std::shared_ptr<WorkerCaracteristiqueSqlite> workerCaracteristiques;
    std::shared_ptr<ServiceCaracteristiques> caracteristiques;
    std::shared_ptr<WorkerProduitSqlite> workerProduits;
    std::shared_ptr<ServiceProduits> produits;
    // Holds timers and pending sends, so it must be disposed of before the services it works with
    // are released.
    std::shared_ptr<GestionnaireQueueModifications> queue;
};

} // namespace tests
