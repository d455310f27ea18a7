#pragma once
// The local cache of the shop's languages (`ps_lang`). Failures reach the caller.
#include "donnees/workers/sqlite/base_sqlite.h"
#include "entites/langue.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <memory>

class WorkerLangueSqlite {
public:
    explicit WorkerLangueSqlite(std::shared_ptr<BaseSqlite> base) : _base(std::move(base)) {}

    // The active languages by id.
    QCoro::Task<QList<Langue>> lireLangues();
    QCoro::Task<> sauvegarderLangues(QList<Langue> langues);
    // Saves the shop's complete list, then deletes the languages it no longer has.
    QCoro::Task<> synchroniserLangues(QList<Langue> langues);
    QCoro::Task<qint64> compterLangues();
    QCoro::Task<> viderTout();

private:
    std::shared_ptr<BaseSqlite> _base;
};
