#include "config/injection_dependances.h"

#include "config/exceptions.h"
#include "donnees/workers/worker_categorie_sqlite.h"
#include "donnees/workers/worker_produit_sqlite.h"
#include "donnees/workers/worker_sqlite.h"
#include "plateforme/journal_console.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_connexion_mysql.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/utils/service_debug.h"
#include "services/utils/service_shop_tables.h"

#include <QSettings>

QCoro::Task<> configurerInjectionDependances()
{
    auto& localisateur = LocalisateurServices::instance();

    // One row per type, in this order; each argument is looked up when the construction runs.
    localisateur.enregistrerSingletonParesseux<JournalConsole>([] { return std::make_shared<JournalConsole>(); });
    localisateur.enregistrerSingleton<QSettings>(std::make_shared<QSettings>());
    localisateur.enregistrerSingletonParesseux<ServiceDebug>(
        [] { return std::make_shared<ServiceDebug>(obtenirInstance<JournalConsole>()); });
    localisateur.enregistrerSingletonParesseux<ServiceShopTables>([] { return std::make_shared<ServiceShopTables>(); });
    localisateur.enregistrerSingletonParesseux<WorkerSqlite>(
        [] { return std::make_shared<WorkerSqlite>(obtenirInstance<ServiceDebug>()); });
    // The connection follows the current server that the server manager holds.
    localisateur.enregistrerSingletonParesseux<GestionnaireConnexionMysql>([] {
        return std::make_shared<GestionnaireConnexionMysql>(obtenirInstance<ServiceDebug>(), [] {
            return obtenirInstance<GestionnaireServeurs>()->lireServeurActuel();
        });
    });
    localisateur.enregistrerReservation<GestionnaireConfiguration>(QStringLiteral("GestionnaireConfiguration"));
    localisateur.enregistrerSingletonParesseux<GestionnaireServeurs>([] {
        return std::make_shared<GestionnaireServeurs>(obtenirInstance<WorkerSqlite>(), obtenirInstance<ServiceDebug>());
    });
    co_return;
}

namespace {

// Replaces any earlier registration (a placeholder or a previous run) by a lazy singleton.
template <typename T>
void remplacerParSingletonParesseux(std::function<std::shared_ptr<T>()> construire)
{
    auto& localisateur = LocalisateurServices::instance();
    if (localisateur.estEnregistre<T>())
        localisateur.desenregistrer<T>();
    localisateur.enregistrerSingletonParesseux<T>(std::move(construire));
}

// The open database at construction time; throws "erreurs.base_donnees_non_initialisee" when none.
std::shared_ptr<BaseSqlite> baseOuverte()
{
    return obtenirInstance<WorkerSqlite>()->database();
}

} // namespace

QCoro::Task<> initialiserServices()
{
    try {
        const auto worker = obtenirInstance<WorkerSqlite>();
        // Every construction below is built on the open database: fail now when there is none.
        worker->database();

        // Database-bound services, one row per type, in this order.
        remplacerParSingletonParesseux<GestionnaireConfiguration>([] {
            return std::make_shared<GestionnaireConfiguration>(obtenirInstance<ServiceDebug>(),
                                                               obtenirInstance<WorkerSqlite>());
        });
        remplacerParSingletonParesseux<WorkerProduitSqlite>(
            [] { return std::make_shared<WorkerProduitSqlite>(baseOuverte(), obtenirInstance<ServiceDebug>()); });
        remplacerParSingletonParesseux<WorkerCategorieSqlite>(
            [] { return std::make_shared<WorkerCategorieSqlite>(baseOuverte(), obtenirInstance<ServiceDebug>()); });
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        obtenirInstance<ServiceDebug>()->erreur(traduire(QStringLiteral("erreurs.erreur_initialisation_service")),
                                                QStringLiteral("injection_dependances"), std::nullopt, texte);
        throw;
    }
    co_return;
}
