// Registration of the entity services and of the server tools in the two start-up phases:
// placeholders until the local database is open, one instance per service afterwards, and
// the local workers each service is built on (shared or its own).
#include "config/exceptions.h"
#include "config/injection_dependances.h"
#include "donnees/workers/sqlite/worker_categorie_sqlite.h"
#include "donnees/workers/sqlite/worker_journal_sqlite.h"
#include "donnees/workers/sqlite/worker_produit_sqlite.h"
#include "donnees/workers/sqlite/worker_sqlite.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_queue_modifications.h"
#include "services/core/gestionnaire_synchronisation.h"
#include "services/data_management/service_adresses.h"
#include "services/data_management/service_attributs.h"
#include "services/data_management/service_caracteristiques.h"
#include "services/data_management/service_categories.h"
#include "services/data_management/service_clients.h"
#include "services/data_management/service_commandes.h"
#include "services/data_management/service_fournisseurs.h"
#include "services/data_management/service_images_categories.h"
#include "services/data_management/service_marques.h"
#include "services/data_management/service_pays.h"
#include "services/data_management/service_prix_speciaux.h"
#include "services/data_management/service_produits.h"
#include "services/utils/service_import_export_serveurs.h"
#include "support/attente.h"

#include <gtest/gtest.h>

namespace {

// Runs the first registration phase on an empty locator before each test and empties it again
// afterwards. The second phase is left to the tests, which call ouvrirBaseEtInitialiser when they
// want it, so one test can look at the same service before and after the database opens.
class EnregistrementServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The locator is shared by the whole process, so registrations left by an earlier test
        // would otherwise still be there.
        LocalisateurServices::instance().reinitialiser();
        tests::attendre(configurerInjectionDependances());
    }
    void TearDown() override
    {
        // The queue is disposed while the services around it are still registered. A test may have
        // stopped after the first phase, where obtaining an instance can throw; the catch keeps
        // such an exception from skipping the reset below.
        if (LocalisateurServices::instance().estEnregistre<GestionnaireQueueModifications>()) {
            try {
                obtenirInstance<GestionnaireQueueModifications>()->dispose();
            } catch (...) {
            }
        }
        LocalisateurServices::instance().reinitialiser();
    }

    // Turns a failed lookup into a value: the text of the exception, or an empty string when T was
    // obtained. Exceptions that do not derive from std::exception pass through and fail the test.
    template <typename T>
    static QString erreurObtention()
    {
        try {
            obtenirInstance<T>();
        } catch (const std::exception& erreur) {
            return texteErreur(erreur);
        }
        return {};
    }

    // Rebuilds the placeholder's message from its translation key, so the tests compare with the
    // current translation and not with a fixed wording.
    static QString reservation(const QString& service)
    {
        return traduire(QStringLiteral("erreurs.service_doit_etre_initialise_apres_bdd"),
                        {{QStringLiteral("service"), service}});
    }

    // The order matters: the second phase sets up what works on the local database, so the
    // database must be open before it starts.
    static void ouvrirBaseEtInitialiser()
    {
        tests::attendre(obtenirInstance<WorkerSqlite>()->initialiserBaseSQLite());
        tests::attendre(initialiserServices());
    }
};

// One row for services of unrelated types: the type is hidden behind two closures, so a single
// loop can check them all.
struct ServiceAttendu {
    QString nom;
    std::function<QString()> erreur;
    // A shared_ptr<void> still shares ownership, and two of them made from the same object compare
    // equal.
    std::function<std::shared_ptr<void>()> obtenir;
};

// Both closures query the locator when called, not when the row is built, so the same row gives an
// error before the second phase and an instance after it.
template <typename T>
ServiceAttendu serviceAttendu(const char* nom)
{
    return {QString::fromLatin1(nom),
            [] {
                try {
                    obtenirInstance<T>();
                } catch (const std::exception& erreur) {
                    return texteErreur(erreur);
                }
                return QString();
            },
            [] { return std::static_pointer_cast<void>(obtenirInstance<T>()); }};
}

TEST_F(EnregistrementServicesTest, LesServicesSurLaBaseSontReservesJusquALaSecondePhase)
{
    // Each name must be spelled as the placeholder reports it, because the whole message is
    // compared.
    const std::vector<ServiceAttendu> reserves = {
        serviceAttendu<ServiceMarques>("ServiceMarques"),
        serviceAttendu<ServiceFournisseurs>("ServiceFournisseurs"),
        serviceAttendu<ServiceAttributs>("ServiceAttributs"),
        serviceAttendu<ServiceCaracteristiques>("ServiceCaracteristiques"),
        serviceAttendu<ServiceProduits>("ServiceProduits"),
        serviceAttendu<ServicePrixSpeciaux>("ServicePrixSpeciaux"),
        serviceAttendu<ServiceImagesCategories>("ServiceImagesCategories"),
        serviceAttendu<ServiceAdresses>("ServiceAdresses"),
        serviceAttendu<ServicePays>("ServicePays"),
        serviceAttendu<ServiceClients>("ServiceClients"),
        serviceAttendu<ServiceCommandes>("ServiceCommandes"),
    };
    // Registered by the second phase only.
    const std::vector<ServiceAttendu> absents = {
        serviceAttendu<WorkerJournalSqlite>("WorkerJournalSqlite"),
        serviceAttendu<WorkerProduitSqlite>("WorkerProduitSqlite"),
        serviceAttendu<WorkerCategorieSqlite>("WorkerCategorieSqlite"),
    };
    for (const ServiceAttendu& s : reserves)
        EXPECT_EQ(s.erreur(), reservation(s.nom)) << s.nom.toStdString();
    for (const ServiceAttendu& s : absents) {
        // Both checks are needed: an empty text would pass the second one alone, and a
        // placeholder's message would pass the first.
        EXPECT_FALSE(s.erreur().isEmpty()) << s.nom.toStdString();
        EXPECT_NE(s.erreur(), reservation(s.nom)) << s.nom.toStdString();
    }

    ouvrirBaseEtInitialiser();
    for (const std::vector<ServiceAttendu>* liste : {&reserves, &absents}) {
        for (const ServiceAttendu& s : *liste) {
            SCOPED_TRACE(s.nom.toStdString());
            // Kept alive during the second lookup, so a service rebuilt on each request could not
            // reuse the freed address and look like the same instance.
            const auto premiere = s.obtenir();
            ASSERT_NE(premiere, nullptr);
            EXPECT_EQ(s.obtenir(), premiere);
        }
    }
}

TEST_F(EnregistrementServicesTest, LesOutilsDesServeursSontDesSingletonsDesLaPremierePhase)
{
    // The database is not opened in this test, so both tools must be obtainable from the first
    // phase alone.
    const auto fichiers = obtenirInstance<ServiceImportExportServeurs>();
    ASSERT_NE(fichiers, nullptr);
    EXPECT_EQ(obtenirInstance<ServiceImportExportServeurs>(), fichiers);
    const auto synchronisation = obtenirInstance<GestionnaireSynchronisation>();
    ASSERT_NE(synchronisation, nullptr);
    EXPECT_EQ(obtenirInstance<GestionnaireSynchronisation>(), synchronisation);
}

// The category service is a lazy singleton from the first phase, built once the database is open.
TEST_F(EnregistrementServicesTest, LeServiceCategoriesAttendLOuvertureDeLaBase)
{
    // The error is the one for an unopened database, not the placeholder's, and this early failure
    // must not prevent the lookup below from succeeding.
    EXPECT_EQ(erreurObtention<ServiceCategories>(), traduire(QStringLiteral("erreurs.base_donnees_non_initialisee")));
    ouvrirBaseEtInitialiser();
    const auto service = obtenirInstance<ServiceCategories>();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(obtenirInstance<ServiceCategories>(), service);
}

// The registered product worker is the one inside the product service: building the service
// takes one more hold on it. The registered category worker is not the category service's.
TEST_F(EnregistrementServicesTest, SeulLeServiceProduitsPartageLeWorkerEnregistre)
{
    ouvrirBaseEtInitialiser();
    const std::shared_ptr<WorkerProduitSqlite> produits = obtenirInstance<WorkerProduitSqlite>();
    // The count is read before the service is first requested here, as the extra hold only shows
    // if the service is built in between. With a count of 2, for example, 3 is expected next.
    const long avantProduits = produits.use_count();
    const auto serviceProduits = obtenirInstance<ServiceProduits>();
    EXPECT_EQ(produits.use_count(), avantProduits + 1);

    const std::shared_ptr<WorkerCategorieSqlite> categories = obtenirInstance<WorkerCategorieSqlite>();
    const long avantCategories = categories.use_count();
    // The service is held in a variable, so a worker shared with it would still be counted on the
    // next line.
    const auto serviceCategories = obtenirInstance<ServiceCategories>();
    EXPECT_EQ(categories.use_count(), avantCategories);
}

} // namespace
