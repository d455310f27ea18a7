/*
 * Reads and writes the `ps_lang` cache through the shared database object, turning rows into
 * `Langue` objects and back. A refresh goes through synchroniserLangues, which reuses the plain
 * save before it prunes.
 */
#include "donnees/workers/sqlite/worker_langue_sqlite.h"

#include "donnees/workers/sqlite/helper_worker_sqlite.h"

QCoro::Task<QList<Langue>> WorkerLangueSqlite::lireLangues()
{
    // Inactive languages are stored too and only filtered out here, so compterLangues, which has
    // no such filter, can exceed the size of this list.
    const QVariantList actives{1};
    const auto lignes =
        co_await _base->requete(QStringLiteral("SELECT * FROM ps_lang WHERE active = ? ORDER BY id_lang ASC, name ASC"), actives);
    QList<Langue> langues;
    langues.reserve(lignes.size());
    for (const Ligne& ligne : lignes)
        langues.append(Langue::depuisMap(ligne));
    co_return langues;
}

QCoro::Task<> WorkerLangueSqlite::sauvegarderLangues(QList<Langue> langues)
{
    if (langues.isEmpty())
        co_return;
    QList<Instruction> lot;
    lot.reserve(langues.size());
    for (const Langue& langue : langues)
        lot.append(HelperWorkerSqlite::insererOuRemplacer(QStringLiteral("ps_lang"), langue.versMap()));
    co_await _base->lot(lot);
}

QCoro::Task<> WorkerLangueSqlite::synchroniserLangues(QList<Langue> langues)
{
    // Saving comes first: if it throws, the deletion is never reached and the languages already
    // stored stay. With 1, 2 and 3 stored and a list of 1 and 3, only 2 goes.
    co_await sauvegarderLangues(langues);
    QList<qint64> ids;
    for (const Langue& langue : langues)
        ids.append(langue.idLangue);
    co_await HelperWorkerSqlite::supprimerEntitesObsoletes(_base, QStringLiteral("ps_lang"), QStringLiteral("id_lang"), ids);
}

QCoro::Task<qint64> WorkerLangueSqlite::compterLangues()
{
    co_return co_await HelperWorkerSqlite::compter(_base, QStringLiteral("SELECT COUNT(*) as total FROM ps_lang"));
}

QCoro::Task<> WorkerLangueSqlite::viderTout()
{
    co_await _base->executer(QStringLiteral("DELETE FROM ps_lang"));
}
