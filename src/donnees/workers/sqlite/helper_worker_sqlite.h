#pragma once
// Small static helpers shared by the local cache workers: flag conversions, row inserts, id
// values and counts, the shop-filter test of list reads, the deletion of cached rows that a
// complete list no longer holds, and the warning for a failure that is not passed on.
#include "donnees/workers/sqlite/base_sqlite.h"
#include "plateforme/map_ordonnee.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <exception>
#include <memory>
#include <optional>

class ServiceDebug;

class HelperWorkerSqlite {
public:
    HelperWorkerSqlite() = delete;

    // The shop's flag reading (lecture::booleenShop): 1 for true, the integer 1, the text "1"
    // or "true" in any case; 0 for anything else.
    static int convertirBoolVersInt(const QVariant& valeur);
    // The same rule as a boolean; nothing, a real number or another kind gives the default.
    static bool convertirVersBool(const QVariant& valeur, bool defaut);

    // "SELECT COUNT(*) as count FROM <table>"; the table must be one of our own constants.
    static QString instructionCompte(const QString& table);
    // The integer in the first column of the first row of a count statement; 0 without a row.
    static QCoro::Task<qint64> compter(std::shared_ptr<BaseSqlite> base, QString sql);

    // True when a shop id other than 0 is given and the link table holds any row at all
    // (instructionCompte of the table). `tableShop` must be one of our own table-name constants.
    static QCoro::Task<bool> doitAppliquerFiltreShop(std::shared_ptr<BaseSqlite> base, QString tableShop,
                                                     std::optional<qint64> idShop);

    // In one transaction, deletes the rows of each associated table, then of the main table,
    // whose id is not kept (every row when the kept list is empty). Table and column names
    // must be our own constants; the ids are bound.
    static QCoro::Task<> supprimerEntitesObsoletes(std::shared_ptr<BaseSqlite> base, QString table,
                                                   QString colonneId, QList<qint64> idsAConserver,
                                                   QStringList tablesAssociees = {});

    // "<verbe> INTO table ("c1", "c2") VALUES (?, ?)" with the row's values bound, in column
    // order. `verbe` is one of "INSERT", "INSERT OR REPLACE", "INSERT OR IGNORE"; the table and
    // the row's column names must be our own constants.
    static Instruction inserer(const QString& verbe, const QString& table, const Ligne& ligne);
    static Instruction insererOuRemplacer(const QString& table, const Ligne& ligne);

    // Qt binds a null QString as SQL NULL, which NOT NULL text columns refuse: an entity's
    // empty text is bound as '' instead. Absent values (invalid QVariant) stay NULL.
    static QVariant texteNonNul(const QVariant& valeur);
    static void textesNonNuls(QVariantList& valeurs);

    // The ids as values to bind, in list order.
    static QVariantList valeursIds(const QList<qint64>& ids);

    // Logs, as a warning naming the operation, a failure the operation does not pass on. Without
    // a given log, the shared one when it is registered.
    static void signalerEchecIgnore(const QString& source, const QString& operation, const std::exception& erreur,
                                    const std::shared_ptr<ServiceDebug>& debug = {});

    // "?,?,?" for n values.
    static QString marqueurs(qsizetype n);
    // The bound value of "LIKE ? ESCAPE '\'" (the clause every LIKE on a typed term carries)
    // that finds the term anywhere: its own "%", "_" and "\" match only themselves.
    static QString motifContenant(const QString& terme);
    // Throws std::invalid_argument unless the name is a plain SQL identifier.
    static void verifierIdentifiant(const QString& nom);
};
