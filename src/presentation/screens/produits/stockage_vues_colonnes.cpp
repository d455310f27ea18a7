/*
 * Reads and writes a grid's column view as text in the local settings table, through a settings
 * worker built for each call on the shared SQLite worker's database.
 */
#include "presentation/screens/produits/stockage_vues_colonnes.h"

#include "donnees/workers/sqlite/worker_config_sqlite.h"
#include "donnees/workers/sqlite/worker_sqlite.h"
#include "plateforme/localisateur_services.h"

#include <memory>

namespace StockageVuesColonnes {

QCoro::Task<std::optional<QString>> lire(QString cle)
{
    const auto reglages = std::make_shared<WorkerConfigSqlite>(obtenirInstance<WorkerSqlite>()->database());
    std::optional<QString> texte = co_await reglages->lireConfig(cle);
    // An empty stored text becomes none, so callers have a single "no view" case to handle.
    if (texte && texte->isEmpty())
        texte.reset();
    co_return texte;
}

QCoro::Task<> ecrire(QString cle, QByteArray json)
{
    const auto reglages = std::make_shared<WorkerConfigSqlite>(obtenirInstance<WorkerSqlite>()->database());
    const QString texte = QString::fromUtf8(json);
    const QString type = QStringLiteral("json");
    co_await reglages->sauvegarderConfig(cle, texte, type);
}

} // namespace StockageVuesColonnes
