#pragma once
// The services of servers and configuration as the application wires them, on a local
// database in a temporary folder (in-memory credential store): the server, method and
// configuration managers, the connection test, the shared MySQL connection, the cache reset,
// the journal and the change queue (no periodic pass), registered in the service locator,
// which is emptied afterwards.
#include "application.h"
#include "donnees/workers/sqlite/base/fixture_worker_sqlite.h"
#include "plateforme/localisateur_services.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "donnees/workers/sqlite/worker_journal_sqlite.h"
#include "services/core/gestionnaire_connexion_mysql.h"
#include "services/core/gestionnaire_queue_modifications.h"
#include "services/core/gestionnaire_synchronisation.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/utils/service_journal.h"
#include "services/utils/service_test_connexion.h"
#include "support/configuration_test.h"
#include "services/core/contexte_serveur_api_services.h"
#include "services/core/travaux_connexion_serveur.h"

#include <memory>

namespace tests {

struct EnvironnementServeurs {
    BaseTemporaire base;
    std::shared_ptr<ServiceDebug> debug = base.debug;
    std::shared_ptr<WorkerSqlite> worker;
    std::shared_ptr<ServiceTestConnexion> testConnexion;
    std::shared_ptr<GestionnaireServeurs> serveurs;
    std::shared_ptr<GestionnaireConfigurationMethodes> methodes;
    std::shared_ptr<GestionnaireConfiguration> configuration;
    std::shared_ptr<GestionnaireConnexionMysql> mysql;
    std::shared_ptr<GestionnaireQueueModifications> queue;

    void installer()
    {
        auto& localisateur = LocalisateurServices::instance();
        localisateur.reinitialiser();
        base.ouvrir();
        worker = std::shared_ptr<WorkerSqlite>(base.worker.get(), [](WorkerSqlite*) {});
        testConnexion = std::make_shared<ServiceTestConnexion>(debug);
        serveurs = std::make_shared<GestionnaireServeurs>(worker, debug, testConnexion);
        methodes = std::make_shared<GestionnaireConfigurationMethodes>(debug, worker);
        configuration = creerGestionnaireConfiguration(debug, *worker);
        GestionnaireServeurs* gestionnaire = serveurs.get();
        mysql = std::make_shared<GestionnaireConnexionMysql>(debug, [gestionnaire] { return gestionnaire->lireServeurActuel(); });
        localisateur.enregistrerSingleton<ServiceDebug>(debug);
        localisateur.enregistrerSingleton<WorkerSqlite>(worker);
        localisateur.enregistrerSingleton<ServiceTestConnexion>(testConnexion);
        enregistrerTravauxConnexion(*serveurs, debug);
        localisateur.enregistrerSingleton<GestionnaireServeurs>(serveurs);
        ContexteServeurApiServices::enregistrer();
        localisateur.enregistrerSingleton<GestionnaireConfigurationMethodes>(methodes);
        localisateur.enregistrerSingleton<GestionnaireConfiguration>(configuration);
        localisateur.enregistrerSingleton<GestionnaireConnexionMysql>(mysql);
        localisateur.enregistrerSingleton<GestionnaireSynchronisation>(std::make_shared<GestionnaireSynchronisation>(debug));
        const auto journal = std::make_shared<WorkerJournalSqlite>(worker->database());
        localisateur.enregistrerSingleton<WorkerJournalSqlite>(journal);
        localisateur.enregistrerSingleton<ServiceJournal>(std::make_shared<ServiceJournal>(journal, configuration, debug));
        queue = std::make_shared<GestionnaireQueueModifications>(
            debug, journal, obtenirInstance<ServiceJournal>(),
            DelaisQueueModifications{.periode = std::chrono::hours(24), .regroupement = std::chrono::milliseconds(300)});
        localisateur.enregistrerSingleton<GestionnaireQueueModifications>(queue);
        debug->viderMessages();
    }

    // The managers go before the database they write to.
    void retirer()
    {
        if (queue)
            queue->dispose();
        // What the test left running ends first, as at the program's exit: a re-application
        // still in a database job would otherwise resume in the next test, on freed services.
        terminerTachesEnAttente();
        LocalisateurServices::instance().reinitialiser();
        queue.reset();
        mysql.reset();
        serveurs.reset();
        testConnexion.reset();
        methodes.reset();
        configuration.reset();
    }

    // Saved as it is, made current (and connected) when asked; the log emptied afterwards.
    void enregistrer(const Serveur& serveur, bool actuel = false)
    {
        attendre(worker->insererServeur(serveur));
        if (actuel)
            attendre(worker->definirServeurActuel(serveur.identifiant));
        debug->viderMessages();
    }

    Serveur lu(const QString& identifiant) { return attendre(worker->lireServeurParId(identifiant)).value(); }

    // The log as "niveau|message" lines, without the notice that it was emptied.
    QStringList journal() const
    {
        QStringList lignes = base.journal();
        lignes.removeAll(QStringLiteral("info|") + traduire(QStringLiteral("debug.messages_vides")));
        return lignes;
    }
    QStringList journal(NiveauDebug niveau) const
    {
        const QString prefixe = nomValeur(niveau) + QLatin1Char('|');
        QStringList lignes;
        for (const QString& ligne : journal()) {
            if (ligne.startsWith(prefixe))
                lignes.append(ligne.mid(prefixe.size()));
        }
        return lignes;
    }
    // Every text of the log: messages and the error texts of their data.
    QString journalComplet() const
    {
        QStringList lignes;
        for (const MessageDebug& m : debug->messages())
            lignes.append(m.message + u' ' + (m.donnees ? m.donnees->valeur(QStringLiteral("erreur")).toString() : QString()));
        return lignes.join(u'\n');
    }
};

// A saved profile of the given connection mode, not current, disconnected; its database and
// API fields filled with placeholders.
inline Serveur profilServeur(const QString& identifiant, const QString& nom,
                             ModeConnexion mode = ModeConnexion::apiEtBdd)
{
    Serveur s;
    s.identifiant = identifiant;
    s.nom = nom;
    s.adresse = QStringLiteral("db.exemple.fr");
    s.nomBaseDonnees = QStringLiteral("boutique");
    s.utilisateurMysql = QStringLiteral("admin");
    s.motDePasseMysql = QStringLiteral("mdp-") + identifiant;
    s.urlApi = QStringLiteral("https://exemple.fr/api");
    s.cleApi = QStringLiteral("CLE-") + identifiant;
    s.modeConnexion = mode;
    return s;
}

} // namespace tests
