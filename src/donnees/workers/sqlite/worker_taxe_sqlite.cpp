/*
 * Keeps tax rule groups in ps_tax_rules_group, turning rows into GroupeTaxes with depuisMap and
 * back with versMap. Both writers build their list of instructions first and send it over the
 * shared connection as one batch. Saving only inserts or replaces, while synchronising ends the
 * same batch with a deletion of the groups the given list lacks.
 */
#include "donnees/workers/sqlite/worker_taxe_sqlite.h"

#include "donnees/workers/sqlite/helper_worker_sqlite.h"

#include <QStringList>

QCoro::Task<QList<GroupeTaxes>> WorkerTaxeSqlite::lireGroupesTaxes()
{
    const auto lignes = co_await _base->requete(QStringLiteral("SELECT * FROM ps_tax_rules_group ORDER BY name ASC"));
    QList<GroupeTaxes> groupes;
    groupes.reserve(lignes.size());
    for (const Ligne& ligne : lignes)
        groupes.append(GroupeTaxes::depuisMap(ligne));
    co_return groupes;
}

QCoro::Task<> WorkerTaxeSqlite::sauvegarderGroupesTaxes(QList<GroupeTaxes> groupes)
{
    QList<Instruction> lot;
    for (const GroupeTaxes& groupe : groupes)
        lot.append(HelperWorkerSqlite::insererOuRemplacer(QStringLiteral("ps_tax_rules_group"), groupe.versMap()));
    // An empty list leaves nothing to write, so no batch is sent.
    if (!lot.isEmpty())
        co_await _base->lot(lot);
}

QCoro::Task<> WorkerTaxeSqlite::synchroniserGroupesTaxes(QList<GroupeTaxes> groupes)
{
    QList<Instruction> lot;
    // With ids 3 and 8 the closing instruction reads NOT IN (3,8). An empty list gives the
    // unconditional DELETE instead, so synchronising with nothing clears the table.
    QStringList ids;
    for (const GroupeTaxes& groupe : groupes) {
        lot.append(HelperWorkerSqlite::insererOuRemplacer(QStringLiteral("ps_tax_rules_group"), groupe.versMap()));
        ids.append(QString::number(groupe.id));
    }
    // The ids are integers, written in decimal.
    lot.append({groupes.isEmpty() ? QStringLiteral("DELETE FROM ps_tax_rules_group")
                                  : QStringLiteral("DELETE FROM ps_tax_rules_group WHERE id_tax_rules_group NOT IN (%1)")
                                        .arg(ids.join(QLatin1Char(','))),
                {}});
    co_await _base->lot(lot);
}

QCoro::Task<qint64> WorkerTaxeSqlite::compterGroupesTaxes()
{
    co_return co_await HelperWorkerSqlite::compter(_base, QStringLiteral("SELECT COUNT(*) as count FROM ps_tax_rules_group"));
}

QCoro::Task<> WorkerTaxeSqlite::viderToutGroupesTaxes()
{
    co_await _base->executer(QStringLiteral("DELETE FROM ps_tax_rules_group"));
}
