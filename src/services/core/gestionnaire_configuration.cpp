#include "services/core/gestionnaire_configuration.h"

#include "config/exceptions.h"
#include "donnees/workers/worker_config_sqlite.h"
#include "donnees/workers/worker_sqlite.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

namespace {
const QString sourceGestionnaireConfiguration = QStringLiteral("GestionnaireConfiguration");
}

GestionnaireConfiguration::GestionnaireConfiguration(std::shared_ptr<ServiceDebug> debug,
                                                     std::shared_ptr<WorkerSqlite> workerSqlite, QObject* parent)
    : QObject(parent), _debug(std::move(debug)),
      _workerConfig(std::make_unique<WorkerConfigSqlite>(workerSqlite->database()))
{
}

GestionnaireConfiguration::~GestionnaireConfiguration() = default;

QCoro::Task<std::optional<int>> GestionnaireConfiguration::lireIdBoutiqueSelectionnee()
{
    if (idBoutiqueSelectionnee)
        co_return *idBoutiqueSelectionnee;
    try {
        const std::optional<int> lu = co_await _workerConfig->lireIdBoutiqueSelectionnee();
        if (lu)
            idBoutiqueSelectionnee = lu;
        co_return lu;
    } catch (...) {
        _debug->erreur(traduire(QStringLiteral("debug.gestionnaire_config_erreur_recuperation_id_boutique"),
                                {{QStringLiteral("erreur"), texteErreur(std::current_exception())}}),
                       sourceGestionnaireConfiguration);
    }
    co_return std::nullopt;
}
