#pragma once
// The specific-price, customer and order services against their real peers: the shop double
// with specific prices, customers, orders with their lines, order states and histories, the
// suite's MariaDB database, and a local store in a temporary folder. The customer service is
// also in the locator, where the order service looks it up.
#include "services/data_management/fixture_services.h"

#include "donnees/workers/sqlite/worker_client_sqlite.h"
#include "donnees/workers/sqlite/worker_commande_sqlite.h"
#include "donnees/workers/sqlite/worker_prix_speciaux_sqlite.h"
#include "services/data_management/service_clients.h"
#include "services/data_management/service_commandes.h"
#include "services/data_management/service_prix_speciaux.h"
#include "support/double_boutique_clients.h"
#include "support/double_boutique_commandes.h"
#include "support/double_boutique_prix_speciaux.h"

namespace tests {

class VentesServicesTest : public ServicesTest {
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        if (HasFatalFailure())
            return;
        for (DescriptionRessource description :
             {ressourcePrixSpeciaux(), ressourceClients(), ressourceCommandes(), ressourceDevises(), ressourceEtatsCommandes(),
              ressourceLignesCommandes(), ressourceHistoriquesCommandes()})
            boutique.ajouterRessource(std::move(description));
        for (const char* fixture : {"prix_speciaux.json", "clients.json", "commandes.json", "details_commandes.json"})
            boutique.chargerFixture(QString::fromLatin1(fixture));

        const std::shared_ptr<BaseSqlite> base = env.worker->database();
        prixLocaux = std::make_shared<WorkerPrixSpeciauxSqlite>(base, env.debug);
        clientsLocaux = std::make_shared<WorkerClientSqlite>(base, env.debug);
        commandesLocales = std::make_shared<WorkerCommandeSqlite>(base, env.debug);
        prix = std::make_shared<ServicePrixSpeciaux>(env.debug, prixLocaux);
        clients = std::make_shared<ServiceClients>(env.debug, clientsLocaux);
        commandes = std::make_shared<ServiceCommandes>(env.debug, commandesLocales);
        LocalisateurServices::instance().enregistrerSingleton<ServiceClients>(clients);
    }

    void TearDown() override
    {
        prix.reset();
        clients.reset();
        commandes.reset();
        ServicesTest::TearDown();
    }

    // The recorded requests of one method whose path starts with the prefix.
    QList<RequeteRecue> requetesDe(const QString& methode, const QString& prefixe) const
    {
        QList<RequeteRecue> resultat;
        for (const RequeteRecue& q : boutique.requetes(prefixe)) {
            if (q.methode == methode)
                resultat.append(q);
        }
        return resultat;
    }

    // The messages of one level written under that source, in order.
    QStringList messagesDe(const QString& source, NiveauDebug niveau) const
    {
        QStringList resultat;
        for (const MessageDebug& m : env.debug->messages()) {
            if (m.source == source && m.niveau == niveau)
                resultat.append(m.message);
        }
        return resultat;
    }

    // The next requests matching the method and path prefix answered with this status.
    void refuser(const QString& methode, const QString& prefixe, int statut = 500, int fois = 1)
    {
        ReponseProgrammee reponse;
        reponse.condition = [methode, prefixe](const RequeteRecue& q) {
            return q.methode == methode && q.chemin.startsWith(prefixe);
        };
        reponse.statut = statut;
        reponse.corps = "Internal Server Error";
        reponse.fois = fois;
        boutique.programmer(reponse);
    }

    std::shared_ptr<WorkerPrixSpeciauxSqlite> prixLocaux;
    std::shared_ptr<WorkerClientSqlite> clientsLocaux;
    std::shared_ptr<WorkerCommandeSqlite> commandesLocales;
    std::shared_ptr<ServicePrixSpeciaux> prix;
    std::shared_ptr<ServiceClients> clients;
    std::shared_ptr<ServiceCommandes> commandes;
};

} // namespace tests
