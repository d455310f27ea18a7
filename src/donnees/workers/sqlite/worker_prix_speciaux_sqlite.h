#pragma once
// The local cache of the shop's specific prices (`ps_specific_price`) and of the per-product
// markers saying that a product's prices were fetched (`ps_specific_price_sync_status`).
#include "donnees/workers/sqlite/base_sqlite.h"
#include "entites/prix_special.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <memory>
#include <optional>

class ServiceDebug;

class WorkerPrixSpeciauxSqlite {
public:
    WorkerPrixSpeciauxSqlite(std::shared_ptr<BaseSqlite> base, std::shared_ptr<ServiceDebug> debug)
        : _base(std::move(base)), _debug(std::move(debug))
    {
    }

    // With a shop id, the prices of that shop and those of every shop (0); latest end first.
    // Empty (logged) on failure.
    QCoro::Task<QList<PrixSpecial>> lirePrixSpeciauxProduit(qint64 idProduit, std::optional<qint64> idShop = std::nullopt);
    // Products having a price of their own (not of a combination); empty (logged) on failure.
    QCoro::Task<QSet<qint64>> lireIdsProduitsAvecPrixSpeciaux(std::optional<qint64> idShop);
    // Combinations having a price; empty (logged) on failure.
    QCoro::Task<QSet<qint64>> lireIdsDeclinaisonsAvecPrixSpeciaux(std::optional<qint64> idShop);
    // False (logged as a warning) on failure.
    QCoro::Task<bool> estProduitSynchronise(qint64 idProduit);
    // A failure is logged as a warning, not passed on: the product is fetched again next time.
    QCoro::Task<> marquerProduitSynchronise(qint64 idProduit);
    QCoro::Task<> sauvegarderPrixSpecial(PrixSpecial prix);
    QCoro::Task<> sauvegarderPrixSpeciaux(QList<PrixSpecial> prix);
    QCoro::Task<> supprimerPrixSpecial(qint64 idSpecificPrice);
    QCoro::Task<> viderTout();

private:
    QCoro::Task<QSet<qint64>> lireIds(QString colonne, QString condition, std::optional<qint64> idShop, QString cleErreur);
    void journaliserErreur(const QString& message) const;

    std::shared_ptr<BaseSqlite> _base;
    std::shared_ptr<ServiceDebug> _debug;
};
