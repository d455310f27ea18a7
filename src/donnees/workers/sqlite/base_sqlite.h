#pragma once
// The one connection to the local SQLite database. A QSqlDatabase is bound to the thread that
// opened it, so the connection lives on a worker thread of its own: every statement, batch or
// transaction is posted there as one job and callers co_await its result. A transaction is one
// job, so transactions are serialised and nothing interleaves with them.
#include "plateforme/map_ordonnee.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class QSqlDatabase;
struct sqlite3;
struct sqlite3_stmt;

// The text of a failed statement: the engine's text and the statement (cut at 200 characters),
// never the bound values, which may be secrets.
QString texteErreurInstruction(const QString& texteMoteur, const QString& sql);

struct Instruction {
    QString sql;
    QVariantList valeurs;
};

struct ResultatExecution {
    qint64 lignesAffectees = 0;
    QVariant dernierId;
};

// Synchronous access handed to a job running on the database thread.
class ConnexionSqlite {
public:
    virtual ~ConnexionSqlite() = default;
    // Runs a statement with bound values; throws ErreurSimple with the driver's text on failure.
    virtual QList<Ligne> requete(const QString& sql, const QVariantList& valeurs = {}) = 0;
    virtual ResultatExecution executer(const QString& sql, const QVariantList& valeurs = {}) = 0;
    virtual QSqlDatabase& qsql() = 0;
    // The statement of that text prepared on the driver's handle `db` and kept from job to job
    // (parsing costs more than most small statements); nullptr when none can be lent (the same
    // text in use by an enclosing read, too many kept, or no keeping): prepare it yourself.
    // Give it back with rendreInstruction, which resets it.
    virtual sqlite3_stmt* emprunterInstruction(sqlite3*, const QString&) { return nullptr; }
    virtual void rendreInstruction(const QString&, sqlite3_stmt*) {}
};

class BaseSqlite {
public:
    // Opens (creating when needed) the file on a new worker thread; throws on failure.
    static QCoro::Task<std::shared_ptr<BaseSqlite>> ouvrir(QString chemin);
    ~BaseSqlite();

    QCoro::Task<QList<Ligne>> requete(QString sql, QVariantList valeurs = {});
    QCoro::Task<ResultatExecution> executer(QString sql, QVariantList valeurs = {});
    // Every instruction in one transaction, no results; rolled back and rethrown on failure.
    QCoro::Task<> lot(QList<Instruction> instructions);
    // The same, for a batch too big to hold at once: `partie` runs on the database thread,
    // fills the (empty) list with the next instructions and answers false once none are left.
    // Inside a coroutine, pass a named std::function (see transaction).
    QCoro::Task<> lotParParties(std::function<bool(QList<Instruction>&)> partie);
    // The same, `partie` given the connection too: it may read what the transaction holds so far.
    QCoro::Task<> lotParParties(std::function<bool(ConnexionSqlite&, QList<Instruction>&)> partie);
    // Runs the function on the database thread inside one transaction (committed when it
    // returns, rolled back when it throws). Inside a coroutine, pass a named std::function:
    // GCC 12 destroys the captures of a lambda temporary in a co_await expression twice.
    QCoro::Task<QVariant> transaction(std::function<QVariant(ConnexionSqlite&)> travail);
    // As transaction, but never inside an enclosing transaction: it waits for the one open, and
    // the next one begins after it. A job reading the journal and laying its values on local
    // rows thus never runs between a change's local write and its entry.
    QCoro::Task<QVariant> transactionEntreEnglobantes(std::function<QVariant(ConnexionSqlite&)> travail);
    // A change that spans several jobs, all or nothing: opens a transaction, runs `etapes`
    // (which may post any number of jobs), then `fin` on the database thread, and commits
    // only when `fin` returns; a failure of either, or a process ended before the commit,
    // leaves none of it. One is open at a time (others wait their turn). The connection is
    // shared: jobs posted by anyone while it is open run inside it (a transaction or batch as
    // a savepoint, still all or nothing on its own) and share its commit or rollback, so keep
    // `etapes` to local writes. Answers what `fin` returns.
    QCoro::Task<QVariant> transactionEnglobante(std::function<QCoro::Task<>()> etapes,
                                                std::function<QVariant(ConnexionSqlite&)> fin);
    // Runs the function on the database thread without a transaction (pragmas, VACUUM…).
    QCoro::Task<QVariant> sansTransaction(std::function<QVariant(ConnexionSqlite&)> travail);

    void fermer();

    // Returns once every open database has run the jobs posted to it so far: the callers'
    // resumes are then posted to their threads. For the program's end, before its last events
    // are delivered.
    static void attendreTravauxDeposes();

    class Impl;

private:
    explicit BaseSqlite(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> _impl;
};
