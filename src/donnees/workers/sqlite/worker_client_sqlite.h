#pragma once
// The local cache of the shop's customers with their group links; each read also computes a
// customer's number of orders and amount spent from the cached orders.
#include "donnees/workers/sqlite/base_sqlite.h"
#include "entites/client.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class ServiceDebug;

class WorkerClientSqlite {
public:
    WorkerClientSqlite(std::shared_ptr<BaseSqlite> base, std::shared_ptr<ServiceDebug> debug);

    // The customers not deleted (of the shop when one is given), by last then first name.
    QCoro::Task<QList<Client>> lireClients(std::optional<qint64> idShop = std::nullopt);
    // The two statements of lireClients: the customers, then the group links of that many
    // customers (one "?" per id).
    static QString instructionClients(std::optional<qint64> idShop);
    static QString instructionGroupesClients(qsizetype nombreClients);
    // Deleted customers included.
    QCoro::Task<std::optional<Client>> lireClientParId(qint64 idClient);
    // Customers not deleted; 0 (logged as a warning) on failure.
    QCoro::Task<qint64> compterClients();
    // The rows and, for each customer that carries group ids, its group links, in one batch.
    QCoro::Task<> sauvegarderClients(QList<Client> clients);
    // Saves the complete set, then deletes the customers (and links) it does not hold.
    QCoro::Task<> synchroniserClients(QList<Client> clients);
    // One column (flags read as 1 or 0) and the update date.
    QCoro::Task<> modifierChampClient(qint64 idClient, QString colonne, QVariant valeur);
    QCoro::Task<> supprimerClients(QList<qint64> idsClients);
    QCoro::Task<> viderTout();

private:
    QCoro::Task<QHash<qint64, QList<qint64>>> prechargerGroupesClients(QList<qint64> idsClients);
    QCoro::Task<QList<qint64>> lireGroupesClient(qint64 idClient);

    std::shared_ptr<BaseSqlite> _base;
    std::shared_ptr<ServiceDebug> _debug;
};
