#pragma once
// The entity-service frame against real peers: the server services of the application on a
// local database in a temporary folder, the shop double (reference data, brands) and the
// suite's MariaDB database, with one saved profile reaching both that can be made current.
#include "services/core/fixture_connexion.h"
#include "services/utils/service_shop_tables.h"
#include "support/double_boutique_catalogue.h"
#include "support/double_boutique_reference.h"

namespace tests {

class ServicesTest : public ConnexionTest {
protected:
    void SetUp() override
    {
        ConnexionTest::SetUp();
        LocalisateurServices::instance().enregistrerSingleton<ServiceShopTables>(std::make_shared<ServiceShopTables>());
        for (const DescriptionRessource& ressource : ressourcesReference())
            boutique.ajouterRessource(ressource);
        boutique.ajouterRessource(ressourceMarques());
        boutique.chargerFixture(QStringLiteral("reference.json"));
        HelperWorkerApi::definirDelais({.attenteMax = std::chrono::milliseconds(2000),
                                        .premierePause = std::chrono::milliseconds(10)});
    }

    // The profile, saved current and connected, with every read and write through `methode`.
    Serveur connecter(MethodeOperation methode)
    {
        Serveur s = profil(QStringLiteral("srv-a"), QStringLiteral("Boutique A"));
        s.estActuel = true;
        s.etatConnexion = EtatConnexion::connecte;
        env.enregistrer(s, true);
        if (methode == MethodeOperation::api)
            attendre(env.methodes->configurerApiPourTout());
        else
            attendre(env.methodes->configurerBddPourTout());
        env.debug->viderMessages();
        return s;
    }
};

} // namespace tests
