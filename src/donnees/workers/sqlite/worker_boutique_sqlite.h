#pragma once
// The local cache of the installation's shops (`ps_shop`). Failures reach the caller.
#include "donnees/workers/sqlite/base_sqlite.h"
#include "entites/boutique.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <memory>

class WorkerBoutiqueSqlite {
public:
    explicit WorkerBoutiqueSqlite(std::shared_ptr<BaseSqlite> base) : _base(std::move(base)) {}

    // The active shops by name.
    QCoro::Task<QList<Boutique>> lireBoutiques();
    QCoro::Task<> sauvegarderBoutiques(QList<Boutique> boutiques);
    // Saves the complete list, then deletes the shops it does not hold.
    QCoro::Task<> synchroniserBoutiques(QList<Boutique> boutiques);
    QCoro::Task<qint64> compterBoutiques();
    QCoro::Task<> viderTout();

private:
    std::shared_ptr<BaseSqlite> _base;
};
