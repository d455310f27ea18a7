// Registration of the entity services and of the server tools in the two start-up phases:
// placeholders until the local database is open, one instance per service afterwards, and
// the local workers each service is built on (shared or its own).
#include "config/exceptions.h"
#include "config/injection_dependances.h"
#include "donnees/workers/worker_categorie_sqlite.h"
#include "donnees/workers/worker_produit_sqlite.h"
#include "donnees/workers/worker_sqlite.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_queue_modifications.h"
#include "services/core/gestionnaire_synchronisation.h"
#include "services/data_management/service_pays.h"
#include "services/data_management/service_produits.h"
#include "services/utils/service_import_export_serveurs.h"
#include "support/attente.h"

#include <gtest/gtest.h>

namespace {

class EnregistrementServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LocalisateurServices::instance().reinitialiser();
        tests::attendre(configurerInjectionDependances());
    }
    void TearDown() override
    {
        if (LocalisateurServices::instance().estEnregistre<GestionnaireQueueModifications>()) {
            try {
                obtenirInstance<GestionnaireQueueModifications>()->dispose();
            } catch (...) {
            }
        }
        LocalisateurServices::instance().reinitialiser();
    }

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

    static QString reservation(const QString& service)
    {
        return traduire(QStringLiteral("erreurs.service_doit_etre_initialise_apres_bdd"),
                        {{QStringLiteral("service"), service}});
    }

    static void ouvrirBaseEtInitialiser()
    {
        tests::attendre(obtenirInstance<WorkerSqlite>()->initialiserBaseSQLite());
        tests::attendre(initialiserServices());
    }
};

TEST_F(EnregistrementServicesTest, LesServicesSurLaBaseSontReservesJusquALaSecondePhase)
{
    struct Cas {
        QString service;
        std::function<QString()> erreur;
        std::function<std::shared_ptr<void>()> obtenir;
    };
    const std::vector<Cas> cas = {
        {QStringLiteral("ServiceProduits"), [] { return erreurObtention<ServiceProduits>(); },
         [] { return obtenirInstance<ServiceProduits>(); }},
        {QStringLiteral("ServicePays"), [] { return erreurObtention<ServicePays>(); },
         [] { return obtenirInstance<ServicePays>(); }},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(c.erreur(), reservation(c.service)) << c.service.toStdString();

    ouvrirBaseEtInitialiser();
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.service.toStdString());
        const auto premiere = c.obtenir();
        ASSERT_NE(premiere, nullptr);
        EXPECT_EQ(c.obtenir(), premiere);
    }
}

TEST_F(EnregistrementServicesTest, LesOutilsDesServeursSontDesSingletonsDesLaPremierePhase)
{
    const auto fichiers = obtenirInstance<ServiceImportExportServeurs>();
    ASSERT_NE(fichiers, nullptr);
    EXPECT_EQ(obtenirInstance<ServiceImportExportServeurs>(), fichiers);
    const auto synchronisation = obtenirInstance<GestionnaireSynchronisation>();
    ASSERT_NE(synchronisation, nullptr);
    EXPECT_EQ(obtenirInstance<GestionnaireSynchronisation>(), synchronisation);
}

// The registered product worker is the one inside the product service: building the service
// takes one more hold on it. The registered category worker is not the category service's.
TEST_F(EnregistrementServicesTest, LeServiceProduitsPartageLeWorkerEnregistre)
{
    ouvrirBaseEtInitialiser();
    const std::shared_ptr<WorkerProduitSqlite> worker = obtenirInstance<WorkerProduitSqlite>();
    const long avant = worker.use_count();
    const auto service = obtenirInstance<ServiceProduits>();
    EXPECT_EQ(worker.use_count(), avant + 1);
}

} // namespace
