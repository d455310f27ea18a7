#pragma once
// The local cache of the shop's brands: minimal rows (id and name) written from the shop's
// list of names, complete rows from full records, texts per language and shop links.
#include "donnees/workers/sqlite/base_sqlite.h"
#include "donnees/workers/sqlite/cache_marques_fournisseurs_sqlite.h"
#include "entites/marque.h"
#include "plateforme/map_ordonnee.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class ServiceDebug;

class WorkerMarqueSqlite {
public:
    // Looks ServiceShopTables up in the service locator.
    WorkerMarqueSqlite(std::shared_ptr<BaseSqlite> base, std::shared_ptr<ServiceDebug> debug);

    // By name, the description in the language (1 when absent), every translation and shop.
    QCoro::Task<QList<Marque>> lireMarques(std::optional<qint64> idLangue = std::nullopt,
                                           std::optional<qint64> idShop = std::nullopt);
    QCoro::Task<std::optional<Marque>> lireMarqueParId(qint64 idMarque);
    QCoro::Task<qint64> compterMarques();

    // Records {id_manufacturer, name}: a row is written only for an id not stored yet.
    QCoro::Task<> sauvegarderMarquesMinimales(QList<Ligne> enregistrements);
    QCoro::Task<> sauvegarderMarques(QList<Marque> marques);
    QCoro::Task<> sauvegarderTraductionsMarques(QList<MarqueLangue> traductions);
    // True when no minimal row is stored.
    QCoro::Task<bool> ontToutesMarquesCompletes();
    // Links {id_manufacturer, id_shop}.
    QCoro::Task<> sauvegarderAssociationsShop(QList<Ligne> liens);
    // Replaces every link with the complete set (an empty set empties the table).
    QCoro::Task<> synchroniserToutesAssociationsShop(QList<Ligne> liens);
    // Saves the complete set and its translations, then deletes the brands it does not hold.
    QCoro::Task<> synchroniserMarques(QList<Marque> marques, QList<MarqueLangue> traductions);

    QCoro::Task<> modifierChampMarque(qint64 idMarque, QString colonne, QVariant valeur);
    QCoro::Task<> modifierChampTraductionMarque(qint64 idLangue, qint64 idMarque, QString colonne, QString valeur);
    QCoro::Task<> modifierShopIdsMarque(qint64 idMarque, QList<qint64> shopIds);

    QCoro::Task<> supprimerMarques(QList<qint64> idsMarques);
    QCoro::Task<> viderTout();

private:
    CacheMarquesFournisseursSqlite _cache;
};
