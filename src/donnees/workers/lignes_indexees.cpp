/*
 * Runs a statement through the SQLite C API on Qt's own open connection and gathers the values
 * into one flat list. The job given by lire prepares, binds, then copies the column names and the
 * cells row after row into a LignesIndexees shared with the coroutine, which moves it out at the
 * end. lireParIds only prepares the id placeholders and their values, then hands over to lire.
 * SQLite's failures leave as ErreurSimple.
 */
#include "donnees/workers/lignes_indexees.h"

#include "config/exceptions.h"
#include "donnees/workers/helper_worker_sqlite.h"
#include "entites/lecture_valeurs.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <sqlite3.h>

namespace {

// The driver's SQLite handle. Statements go straight to it: Qt turns every "?" into a named
// placeholder, and SQLite looks named placeholders up linearly, so an IN list of 10,000 ids
// costs seconds through QSqlQuery and milliseconds here.
sqlite3* poignee(ConnexionSqlite& connexion)
{
    const QVariant h = connexion.qsql().driver()->handle();
    // The type name is checked first because the cast below reads the QVariant's storage as a
    // sqlite3 pointer.
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        throw ErreurSimple(QStringLiteral("SQLite handle unavailable"));
    sqlite3* db = *static_cast<sqlite3* const*>(h.constData());
    if (!db)
        throw ErreurSimple(QStringLiteral("SQLite handle unavailable"));
    return db;
}

// The engine's text only: bound values may be secrets.
[[noreturn]] void echouerSqlite(sqlite3* db)
{
    throw ErreurSimple(QString::fromUtf8(sqlite3_errmsg(db)));
}

void lierValeurSqlite(sqlite3* db, sqlite3_stmt* instruction, int indice, const QVariant& v)
{
    int rc = SQLITE_OK;
    // The null test comes before the type tests, so a null value is bound as NULL whatever its
    // type. Flags go in as 1 or 0, and a type that fits no branch goes in as Qt's text for it.
    if (lecture::estNul(v)) {
        rc = sqlite3_bind_null(instruction, indice);
    } else if (v.typeId() == QMetaType::Bool || lecture::estTypeEntier(v)) {
        rc = sqlite3_bind_int64(instruction, indice, v.toLongLong());
    } else if (lecture::estTypeNombre(v)) {
        rc = sqlite3_bind_double(instruction, indice, v.toDouble());
    } else if (v.typeId() == QMetaType::QByteArray) {
        const QByteArray octets = v.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call; the local array is gone
        // before the statement is stepped.
        rc = sqlite3_bind_blob(instruction, indice, octets.constData(), static_cast<int>(octets.size()),
                               SQLITE_TRANSIENT);
    } else {
        const QByteArray texte = v.toString().toUtf8();
        rc = sqlite3_bind_text(instruction, indice, texte.constData(), static_cast<int>(texte.size()),
                               SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK)
        echouerSqlite(db);
}

QVariant valeurColonne(sqlite3_stmt* instruction, int colonne)
{
    switch (sqlite3_column_type(instruction, colonne)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(instruction, colonne)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(instruction, colonne));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(instruction, colonne)),
                                          sqlite3_column_bytes(instruction, colonne)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(instruction, colonne)),
                                   sqlite3_column_bytes(instruction, colonne)));
    default:
        return QVariant();
    }
}

// Frees the statement on each way out of the job, exceptions included. A failed prepare leaves a
// null pointer, which sqlite3_finalize accepts.
struct Finaliser {
    sqlite3_stmt* instruction = nullptr;
    ~Finaliser() { sqlite3_finalize(instruction); }
};

} // namespace

QCoro::Task<LignesIndexees> LignesIndexees::lire(std::shared_ptr<BaseSqlite> base, QString sql, QVariantList valeurs)
{
    auto resultat = std::make_shared<LignesIndexees>();
    std::function<QVariant(ConnexionSqlite&)> travail = [resultat, sql, valeurs](ConnexionSqlite& connexion) -> QVariant {
        sqlite3* db = poignee(connexion);
        Finaliser f;
        const QByteArray texte = sql.toUtf8();
        if (sqlite3_prepare_v2(db, texte.constData(), static_cast<int>(texte.size()), &f.instruction, nullptr) != SQLITE_OK)
            echouerSqlite(db);
        // SQLite numbers parameters from 1, the list from 0. A value too many makes the bind fail;
        // a placeholder left without a value reads as NULL.
        for (qsizetype i = 0; i < valeurs.size(); ++i)
            lierValeurSqlite(db, f.instruction, static_cast<int>(i + 1), valeurs.at(i));

        const int nombre = sqlite3_column_count(f.instruction);
        resultat->_nombreColonnes = nombre;
        resultat->_colonnes.reserve(nombre);
        for (int i = 0; i < nombre; ++i)
            resultat->_colonnes.append(QString::fromUtf8(sqlite3_column_name(f.instruction, i)));
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(f.instruction)) == SQLITE_ROW) {
            for (int i = 0; i < nombre; ++i)
                resultat->_valeurs.append(valeurColonne(f.instruction, i));
        }
        // The loop also stops on an error in mid-read; without this test the rows read so far
        // would pass for the full result.
        if (rc != SQLITE_DONE)
            echouerSqlite(db);
        return {};
    };
    // Named: a closure temporary inside co_await is destroyed twice by GCC 12.
    co_await base->sansTransaction(std::move(travail));
    co_return std::move(*resultat);
}

QCoro::Task<LignesIndexees> LignesIndexees::lireParIds(std::shared_ptr<BaseSqlite> base, QString sql, QList<qint64> ids,
                                                       QVariantList avant)
{
    // Values are bound by position, so the placeholders for `avant` must stand before "%1" in the
    // text: avant {5} with ids {7, 9} binds 5, 7, 9.
    avant.append(HelperWorkerSqlite::valeursIds(ids));
    co_return co_await lire(std::move(base), sql.arg(HelperWorkerSqlite::marqueurs(ids.size())), std::move(avant));
}
