#pragma once
// The local cache of the shop's tax rule groups (`ps_tax_rules_group`). Failures reach the caller.
#include "donnees/workers/sqlite/base_sqlite.h"
#include "entites/groupe_taxes.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <memory>

class WorkerTaxeSqlite {
public:
    explicit WorkerTaxeSqlite(std::shared_ptr<BaseSqlite> base) : _base(std::move(base)) {}

    // Every group, active or not, by name.
    QCoro::Task<QList<GroupeTaxes>> lireGroupesTaxes();
    // Saves the complete list and deletes the groups it does not hold, in one transaction.
    // Adds and updates the groups, deletes none.
    QCoro::Task<> sauvegarderGroupesTaxes(QList<GroupeTaxes> groupes);
    QCoro::Task<> synchroniserGroupesTaxes(QList<GroupeTaxes> groupes);
    QCoro::Task<qint64> compterGroupesTaxes();
    QCoro::Task<> viderToutGroupesTaxes();

private:
    std::shared_ptr<BaseSqlite> _base;
};
