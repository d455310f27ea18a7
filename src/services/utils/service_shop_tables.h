#pragma once
// Which shop link table belongs to each kind of entity, and the insertion and deletion of
// link rows. Holds no state besides the fixed table.
#include "donnees/workers/sqlite/base_sqlite.h"
#include "plateforme/map_ordonnee.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class ServiceShopTables {
public:
    // The link table of an entity kind ("product" → "ps_product_shop"), nothing for an unknown kind.
    static std::optional<QString> tableShop(const QString& entite);
    // "id_" followed by the kind.
    static QString colonneId(const QString& entite);

    // One INSERT OR REPLACE per id into the kind's link table (id column, id_shop, then the
    // further columns, which replace same-named ones), committed as one batch. An empty list
    // does nothing; an unknown kind throws std::invalid_argument and writes nothing.
    // The further columns' names must be our own constants.
    QCoro::Task<> insererAssociationsShop(std::shared_ptr<BaseSqlite> base, QString entite, QList<qint64> ids,
                                          qint64 idShop, Ligne colonnesSupplementaires = {});

    // Deletes every link row of the ids in one transaction; an empty list or an unknown kind
    // does nothing.
    QCoro::Task<> supprimerAssociationsShop(std::shared_ptr<BaseSqlite> base, QString entite, QList<qint64> ids);
};
