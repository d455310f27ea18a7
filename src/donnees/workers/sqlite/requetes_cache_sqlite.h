#pragma once
// Statement building blocks shared by the local cache workers: the preload of many entities'
// rows in one statement, the single-field and link edits, and whole-table replacements.
// Table and id-column names passed here are our own constants; a column name that comes from
// a caller is checked against the table's fixed column list before it reaches a statement.
#include "donnees/workers/sqlite/base_sqlite.h"
#include "plateforme/map_ordonnee.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class RequetesCacheSqlite {
public:
    RequetesCacheSqlite() = delete;

    // The column quoted for an edit statement; throws ErreurSimple when it is not one of
    // `colonnes`, or when it is one of the row's key columns `cles`: an edit never rewrites a key.
    static QString colonneAutorisee(const QString& table, const QStringList& colonnes, const QStringList& cles,
                                    const QString& colonne);

    // Runs `sql` (whose IN list the caller wrote with one "?" per id) and groups the rows by the
    // integer of column `cle`, in row order. A failure ends the preload with a warning in the
    // shared log: the groups gathered so far are returned.
    static QCoro::Task<QHash<qint64, QList<Ligne>>> prechargerParCle(std::shared_ptr<BaseSqlite> base, QString sql,
                                                                      QList<qint64> ids, QString cle);

    // UPDATE table SET "colonne" = ? WHERE colonneId = ?; the id column itself is refused.
    static QCoro::Task<> modifierChamp(std::shared_ptr<BaseSqlite> base, QString table, QStringList colonnes,
                                       QString colonneId, qint64 id, QString colonne, QVariant valeur);

    // The translation row created empty before one of its columns is set: the key columns of
    // `cles`, then every other column of `colonnes` as "".
    static Ligne ligneTraductionVide(const QStringList& colonnes, const Ligne& cles);

    // In one transaction: INSERT OR IGNORE of `ligneVide` (which holds the key columns), then the
    // update of the one column on the row matching every key column of `cles`, which are refused
    // as the column to set.
    static QCoro::Task<> modifierChampTraduction(std::shared_ptr<BaseSqlite> base, QString table,
                                                 QStringList colonnes, Ligne cles, Ligne ligneVide, QString colonne,
                                                 QVariant valeur);

    // In one transaction: the entity's link rows are deleted, then one plain INSERT per shop
    // (with the further columns), so a failure keeps the former links.
    static QCoro::Task<> remplacerShopIds(std::shared_ptr<BaseSqlite> base, QString table, QString colonneId,
                                          qint64 id, QList<qint64> shopIds, Ligne colonnesSupplementaires = {});

    // In one transaction: every row of the table is deleted, then each given row is written with
    // INSERT OR REPLACE over `colonnes` (a missing or NULL value takes the default of `defauts`).
    static QCoro::Task<> remplacerTable(std::shared_ptr<BaseSqlite> base, QString table, QStringList colonnes,
                                        QList<Ligne> lignes, Ligne defauts = {});

    // In one transaction, every row of each table, in the given order.
    static QCoro::Task<> viderTables(std::shared_ptr<BaseSqlite> base, QStringList tables);
};
