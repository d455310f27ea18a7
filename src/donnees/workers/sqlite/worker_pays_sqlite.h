#pragma once
// The local cache of the shop's countries (`ps_country`) and their names per language
// (`ps_country_lang`). Failures reach the caller.
#include "donnees/workers/sqlite/base_sqlite.h"
#include "entites/pays.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <memory>

class WorkerPaysSqlite {
public:
    explicit WorkerPaysSqlite(std::shared_ptr<BaseSqlite> base) : _base(std::move(base)) {}

    // Every country, active or not, with its name in that language, by name (none first).
    QCoro::Task<QList<Pays>> lirePays(qint64 idLangue = 1);
    QCoro::Task<> sauvegarderPays(QList<Pays> pays);
    QCoro::Task<> sauvegarderTraductionsPays(QList<PaysLangue> traductions);
    // Saves the countries and their names, then deletes the countries (and names) no longer listed.
    QCoro::Task<> synchroniserPays(QList<Pays> pays, QList<PaysLangue> traductions);
    QCoro::Task<qint64> compterPays();
    QCoro::Task<> viderTout();

private:
    std::shared_ptr<BaseSqlite> _base;
};
