#pragma once
// The local cache of the suppliers' addresses (rows of ps_address owned by a supplier and by
// no customer). Logs nothing: every failure reaches the caller.
#include "donnees/workers/sqlite/base_sqlite.h"
#include "entites/adresse.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <memory>

class WorkerAdresseSqlite {
public:
    explicit WorkerAdresseSqlite(std::shared_ptr<BaseSqlite> base);

    // The live supplier addresses, by ascending supplier id.
    QCoro::Task<QList<Adresse>> lireAdresses();
    // One batch of whole-row replacements.
    QCoro::Task<> sauvegarderAdresses(QList<Adresse> adresses);
    // Saves the complete set, then deletes the supplier addresses it does not hold (deleted
    // ones included); other rows of the table are never touched.
    QCoro::Task<> synchroniserAdresses(QList<Adresse> adresses);
    QCoro::Task<qint64> compterAdresses();
    // Every row of the table.
    QCoro::Task<> viderTout();

private:
    std::shared_ptr<BaseSqlite> _base;
};
