/*
 * Turns a kind of entity and a list of ids into INSERT OR REPLACE or DELETE statements on the
 * matching shop link table. Insertion and deletion look the table up in one fixed map, build one
 * statement per id and hand the whole list to the database in a single lot call. An unknown kind
 * stops an insertion with an exception, while a deletion passes over it.
 */
#include "services/utils/service_shop_tables.h"

#include "donnees/workers/sqlite/helper_worker_sqlite.h"

#include <QHash>
#include <stdexcept>

namespace {

const QHash<QString, QString>& tablesParEntite()
{
    static const QHash<QString, QString> tables{
        {QStringLiteral("manufacturer"), QStringLiteral("ps_manufacturer_shop")},
        {QStringLiteral("supplier"), QStringLiteral("ps_supplier_shop")},
        {QStringLiteral("attribute"), QStringLiteral("ps_attribute_shop")},
        {QStringLiteral("attribute_group"), QStringLiteral("ps_attribute_group_shop")},
        {QStringLiteral("feature"), QStringLiteral("ps_feature_shop")},
        {QStringLiteral("image"), QStringLiteral("ps_image_shop")},
        {QStringLiteral("product"), QStringLiteral("ps_product_shop")},
        {QStringLiteral("category"), QStringLiteral("ps_category_shop")},
    };
    return tables;
}

} // namespace

std::optional<QString> ServiceShopTables::tableShop(const QString& entite)
{
    // Both calls return the same static hash, so the iterator and the end it is compared with
    // belong together; a map returned by value would break this.
    const auto it = tablesParEntite().constFind(entite);
    if (it == tablesParEntite().constEnd())
        return std::nullopt;
    return *it;
}

QString ServiceShopTables::colonneId(const QString& entite)
{
    return QStringLiteral("id_") + entite;
}

QCoro::Task<> ServiceShopTables::insererAssociationsShop(std::shared_ptr<BaseSqlite> base, QString entite,
                                                         QList<qint64> ids, qint64 idShop,
                                                         Ligne colonnesSupplementaires)
{
    // Tested before the kind, so an unknown kind with no ids returns quietly instead of throwing.
    if (ids.isEmpty())
        co_return;
    const auto table = tableShop(entite);
    if (!table)
        throw std::invalid_argument(QStringLiteral("Entité \"%1\" non supportée").arg(entite).toStdString());

    QList<Instruction> lot;
    lot.reserve(ids.size());
    for (qint64 id : ids) {
        Ligne ligne;
        ligne.inserer(colonneId(entite), id);
        ligne.inserer(QStringLiteral("id_shop"), idShop);
        for (const auto& [colonne, valeur] : colonnesSupplementaires)
            ligne.inserer(colonne, valeur);
        lot.append(HelperWorkerSqlite::insererOuRemplacer(*table, ligne));
    }
    co_await base->lot(lot);
}

QCoro::Task<> ServiceShopTables::supprimerAssociationsShop(std::shared_ptr<BaseSqlite> base, QString entite,
                                                           QList<qint64> ids)
{
    const auto table = tableShop(entite);
    if (ids.isEmpty() || !table)
        co_return;
    // Names cannot be bound as parameters, so they go into the text; the kind has already matched
    // a key of the map. For "product" this gives DELETE FROM ps_product_shop WHERE id_product = ?,
    // with no id_shop condition, so the rows of all shops go.
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(*table, colonneId(entite));
    QList<Instruction> lot;
    lot.reserve(ids.size());
    for (qint64 id : ids)
        lot.append({sql, {id}});
    co_await base->lot(lot);
}
