// The brand, supplier and address services in the two registration phases: placeholders
// naming the brand and supplier services until the database is open, then one instance each.
#include "config/exceptions.h"
#include "config/injection_dependances.h"
#include "donnees/workers/sqlite/worker_sqlite.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/data_management/service_adresses.h"
#include "services/data_management/service_fournisseurs.h"
#include "services/data_management/service_marques.h"
#include "support/attente.h"

#include <gtest/gtest.h>

namespace {

// Stops after the first phase, with the database closed, so that the test can look at the
// placeholders before it runs the second phase itself.
class EnregistrementMarquesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LocalisateurServices::instance().reinitialiser();
        tests::attendre(configurerInjectionDependances());
    }
    void TearDown() override { LocalisateurServices::instance().reinitialiser(); }
};

TEST_F(EnregistrementMarquesTest, ReserveesPuisUneInstanceChacun)
{
    // Gives the text of the exception, or an empty string when the service is handed out. A
    // service available too early therefore fails the comparison with the expected text instead of
    // passing unnoticed.
    const auto erreur = [](const std::function<void()>& obtenir) {
        try {
            obtenir();
        } catch (const std::exception& e) {
            return texteErreur(e);
        }
        return QString();
    };
    // The expected text goes through the same translation key as the placeholder's, so the test
    // holds whatever the wording, provided the service name matches.
    const auto reservation = [](const char* service) {
        return traduire(QStringLiteral("erreurs.service_doit_etre_initialise_apres_bdd"),
                        {{QStringLiteral("service"), QString::fromLatin1(service)}});
    };
    // These lookups have to come before initialiserServices(), which puts the real services in
    // place of the placeholders.
    EXPECT_EQ(erreur([] { obtenirInstance<ServiceMarques>(); }), reservation("ServiceMarques"));
    EXPECT_EQ(erreur([] { obtenirInstance<ServiceFournisseurs>(); }), reservation("ServiceFournisseurs"));
    EXPECT_EQ(erreur([] { obtenirInstance<ServiceAdresses>(); }), reservation("ServiceAdresses"));

    tests::attendre(obtenirInstance<WorkerSqlite>()->initialiserBaseSQLite());
    tests::attendre(initialiserServices());
    // The first pointers are kept to be compared with a second lookup: equal addresses mean that
    // the second phase registered shared instances, not factories.
    const auto marques = obtenirInstance<ServiceMarques>();
    const auto fournisseurs = obtenirInstance<ServiceFournisseurs>();
    const auto adresses = obtenirInstance<ServiceAdresses>();
    EXPECT_EQ(obtenirInstance<ServiceMarques>(), marques);
    EXPECT_EQ(obtenirInstance<ServiceFournisseurs>(), fournisseurs);
    EXPECT_EQ(obtenirInstance<ServiceAdresses>(), adresses);
    EXPECT_EQ(marques->nomService(), QStringLiteral("ServiceMarques"));
    EXPECT_EQ(fournisseurs->nomService(), QStringLiteral("ServiceFournisseurs"));
    EXPECT_EQ(adresses->nomService(), QStringLiteral("ServiceAdresses"));
}

} // namespace
