#pragma once
// A configuration manager on an open local database, with its four reference workers, as the
// second registration phase builds it.
#include "donnees/workers/sqlite/worker_boutique_sqlite.h"
#include "donnees/workers/sqlite/worker_image_type_sqlite.h"
#include "donnees/workers/sqlite/worker_langue_sqlite.h"
#include "donnees/workers/sqlite/worker_sqlite.h"
#include "donnees/workers/sqlite/worker_taxe_sqlite.h"
#include "services/core/gestionnaire_configuration.h"

#include <memory>

namespace tests {

// The worker must outlive the manager.
inline std::shared_ptr<GestionnaireConfiguration> creerGestionnaireConfiguration(std::shared_ptr<ServiceDebug> debug,
                                                                                 WorkerSqlite& worker)
{
    const std::shared_ptr<WorkerSqlite> partage(&worker, [](WorkerSqlite*) {});
    const std::shared_ptr<BaseSqlite> base = worker.database();
    return std::make_shared<GestionnaireConfiguration>(
        std::move(debug), std::make_shared<WorkerImageTypeSqlite>(base), std::make_shared<WorkerLangueSqlite>(base),
        std::make_shared<WorkerTaxeSqlite>(base), std::make_shared<WorkerBoutiqueSqlite>(base), partage);
}

} // namespace tests
