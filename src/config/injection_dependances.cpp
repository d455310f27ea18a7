#include "config/injection_dependances.h"

#include "config/exceptions.h"
#include "donnees/workers/worker_sqlite.h"
#include "plateforme/journal_console.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

#include <QSettings>

QCoro::Task<> configurerInjectionDependances()
{
    auto& localisateur = LocalisateurServices::instance();

    // One row per type, in this order; each argument is looked up when the construction runs.
    localisateur.enregistrerSingletonParesseux<JournalConsole>([] { return std::make_shared<JournalConsole>(); });
    localisateur.enregistrerSingleton<QSettings>(std::make_shared<QSettings>());
    localisateur.enregistrerSingletonParesseux<ServiceDebug>(
        [] { return std::make_shared<ServiceDebug>(obtenirInstance<JournalConsole>()); });
    localisateur.enregistrerSingletonParesseux<WorkerSqlite>(
        [] { return std::make_shared<WorkerSqlite>(obtenirInstance<ServiceDebug>()); });
    co_return;
}

QCoro::Task<> initialiserServices()
{
    try {
        const auto worker = obtenirInstance<WorkerSqlite>();
        // Every construction below is built on the open database: fail now when there is none.
        worker->database();
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        obtenirInstance<ServiceDebug>()->erreur(traduire(QStringLiteral("erreurs.erreur_initialisation_service")),
                                                QStringLiteral("injection_dependances"), std::nullopt, texte);
        throw;
    }
    co_return;
}
