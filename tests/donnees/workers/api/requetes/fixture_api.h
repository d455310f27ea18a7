#pragma once
// What the tests of the request frame share: a shop double with orders and order states, a
// debug log they read, short time limits (restored afterwards), and, on demand, a local
// database behind the configuration and server managers of the locator.
#include "support/port_ferme.h"
#include "donnees/workers/api/helper_worker_api.h"
#include "donnees/workers/sqlite/base/fixture_worker_sqlite.h"
#include "plateforme/localisateur_services.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/utils/service_debug.h"
#include "services/utils/service_test_connexion.h"
#include "support/configuration_test.h"
#include "support/attente.h"
#include "support/double_boutique.h"
#include "support/double_boutique_commandes.h"
#include "services/core/contexte_serveur_api_services.h"
#include "services/core/travaux_connexion_serveur.h"

#include "support/facteur_instrumentation.h"

#include <QTcpServer>
#include <gtest/gtest.h>
#include <memory>

namespace tests {

class ApiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        _delaisInitiaux = HelperWorkerApi::delais();
        // Short, so that a silent peer fails a test quickly; longer in an instrumented build,
        // where a loaded machine answers a large page more slowly.
        HelperWorkerApi::definirDelais({.attenteMax = std::chrono::milliseconds(2000) * facteurInstrumentation,
                                        .premierePause = std::chrono::milliseconds(10)});
        boutique.ajouterRessource(ressourceCommandes());
        boutique.ajouterRessource(ressourceDevises());
        boutique.ajouterRessource(ressourceEtatsCommandes());
    }

    void TearDown() override
    {
        HelperWorkerApi::definirDelais(_delaisInitiaux);
        auto& localisateur = LocalisateurServices::instance();
        if (localisateur.estEnregistre<GestionnaireConfiguration>())
            localisateur.desenregistrer<GestionnaireConfiguration>();
        if (localisateur.estEnregistre<GestionnaireServeurs>())
            localisateur.desenregistrer<GestionnaireServeurs>();
    }

    // The local database, opened on first use.
    BaseTemporaire& base()
    {
        if (!_base.worker)
            _base.ouvrir();
        return _base;
    }

    // A configuration manager in the locator holding this selected shop.
    void selectionnerBoutique(std::optional<int> idBoutique)
    {
        auto& localisateur = LocalisateurServices::instance();
        if (!localisateur.estEnregistre<GestionnaireConfiguration>())
            localisateur.enregistrerSingleton<GestionnaireConfiguration>(creerGestionnaireConfiguration(debug, *base().worker));
        if (!localisateur.estEnregistre<ContexteServeurApi>())
            ContexteServeurApiServices::enregistrer();
        obtenirInstance<GestionnaireConfiguration>()->idBoutiqueSelectionnee = idBoutique;
    }

    // A server manager in the locator whose current server is this profile, saved.
    std::shared_ptr<GestionnaireServeurs> enregistrerServeurActuel(Serveur serveur)
    {
        WorkerSqlite& worker = *base().worker;
        attendre(worker.insererServeur(serveur));
        attendre(worker.definirServeurActuel(serveur.identifiant));
        const std::shared_ptr<WorkerSqlite> partage(&worker, [](WorkerSqlite*) {});
        auto gestionnaire =
            std::make_shared<GestionnaireServeurs>(partage, debug, std::make_shared<ServiceTestConnexion>(debug));
        enregistrerTravauxConnexion(*gestionnaire, debug);
        LocalisateurServices::instance().enregistrerSingleton<GestionnaireServeurs>(gestionnaire);
        ContexteServeurApiServices::enregistrer();
        return gestionnaire;
    }

    // The log's messages of one level, in order.
    QStringList messages(NiveauDebug niveau) const
    {
        QStringList resultat;
        for (const MessageDebug& m : debug->messages()) {
            if (m.niveau == niveau)
                resultat.append(m.message);
        }
        return resultat;
    }

    // Every text of the log: messages and the error texts of their data.
    QString journalComplet() const
    {
        QStringList lignes;
        for (const MessageDebug& m : debug->messages())
            lignes.append(m.message + u' ' + (m.donnees ? m.donnees->valeur(QStringLiteral("erreur")).toString() : QString()));
        return lignes.join(u'\n');
    }

    std::shared_ptr<ServiceDebug> debug = std::make_shared<ServiceDebug>(nullptr);
    DoubleBoutique boutique;

private:
    BaseTemporaire _base;
    DelaisRequetesApi _delaisInitiaux;
};

// A loopback port with nothing listening on it.
// Runs the task and gives the error it raised, none when it succeeded.
template <typename T>
std::exception_ptr echecDe(QCoro::Task<T> tache)
{
    try {
        attendre(std::move(tache));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

} // namespace tests
