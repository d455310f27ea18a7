/*
 * Keeps countries and their translated names in two tables, joined again when read. Saves build
 * one batch per table, and a refresh chains both saves before deleting what the new list lacks.
 * Clearing handles the two tables in a single batch.
 */
#include "donnees/workers/sqlite/worker_pays_sqlite.h"

#include "donnees/workers/sqlite/helper_worker_sqlite.h"

QCoro::Task<QList<Pays>> WorkerPaysSqlite::lirePays(qint64 idLangue)
{
    const QVariantList parametres{idLangue};
    // The language test belongs in the ON clause. In a WHERE clause it would drop each country
    // with no name in that language; here such a country is kept with a null name, which SQLite
    // sorts first in ascending order.
    const auto lignes = co_await _base->requete(
        QStringLiteral("SELECT c.*, cl.name FROM ps_country c "
                       "LEFT JOIN ps_country_lang cl ON c.id_country = cl.id_country AND cl.id_lang = ? "
                       "ORDER BY cl.name ASC"),
        parametres);
    QList<Pays> pays;
    pays.reserve(lignes.size());
    for (const Ligne& ligne : lignes)
        pays.append(Pays::depuisMap(ligne));
    co_return pays;
}

QCoro::Task<> WorkerPaysSqlite::sauvegarderPays(QList<Pays> pays)
{
    QList<Instruction> lot;
    lot.reserve(pays.size());
    for (const Pays& p : pays)
        lot.append(HelperWorkerSqlite::insererOuRemplacer(QStringLiteral("ps_country"), p.versMap()));
    co_await _base->lot(lot);
}

QCoro::Task<> WorkerPaysSqlite::sauvegarderTraductionsPays(QList<PaysLangue> traductions)
{
    if (traductions.isEmpty())
        co_return;
    QList<Instruction> lot;
    lot.reserve(traductions.size());
    for (const PaysLangue& t : traductions) {
        const Ligne ligne{{QStringLiteral("id_country"), t.idPays},
                          {QStringLiteral("id_lang"), t.idLangue},
                          {QStringLiteral("name"), t.nom}};
        lot.append(HelperWorkerSqlite::insererOuRemplacer(QStringLiteral("ps_country_lang"), ligne));
    }
    co_await _base->lot(lot);
}

// The three steps are separate calls, not one transaction. A save that throws stops the refresh
// before the deletion, but what an earlier step wrote remains.
QCoro::Task<> WorkerPaysSqlite::synchroniserPays(QList<Pays> pays, QList<PaysLangue> traductions)
{
    co_await sauvegarderPays(pays);
    co_await sauvegarderTraductionsPays(traductions);
    // The ids to keep come from the countries alone: a translation whose country is missing from
    // `pays` does not keep that country.
    QList<qint64> ids;
    for (const Pays& p : pays)
        ids.append(p.idPays);
    // The dependent table is named so that the names of a deleted country go with it.
    const QStringList noms{QStringLiteral("ps_country_lang")};
    co_await HelperWorkerSqlite::supprimerEntitesObsoletes(_base, QStringLiteral("ps_country"), QStringLiteral("id_country"),
                                                           ids, noms);
}

QCoro::Task<qint64> WorkerPaysSqlite::compterPays()
{
    co_return co_await HelperWorkerSqlite::compter(_base, QStringLiteral("SELECT COUNT(*) as count FROM ps_country"));
}

QCoro::Task<> WorkerPaysSqlite::viderTout()
{
    // One transaction, so that no name outlives its country.
    const QList<Instruction> lot{{QStringLiteral("DELETE FROM ps_country"), {}},
                                 {QStringLiteral("DELETE FROM ps_country_lang"), {}}};
    co_await _base->lot(lot);
}
