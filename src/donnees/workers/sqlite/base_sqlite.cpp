#include "donnees/workers/sqlite/base_sqlite.h"

#include "config/exceptions.h"
#include "donnees/workers/sqlite/lignes_indexees.h"
#include "plateforme/traductions.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QPromise>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QWaitCondition>
#include <algorithm>
#include <atomic>
#include <coroutine>
#include <deque>
#include <limits>
#include <optional>
#include <sqlite3.h>

QString texteErreurInstruction(const QString& texteMoteur, const QString& sql)
{
    QString texte = texteMoteur.trimmed();
    if (texte.isEmpty())
        texte = QStringLiteral("SQLite error");
    const QString instruction = sql.simplified();
    if (instruction.isEmpty())
        return texte;
    constexpr int longueurMax = 200;
    return QStringLiteral("%1 [%2]").arg(texte, instruction.size() > longueurMax
                                                      ? instruction.left(longueurMax) + QStringLiteral("…")
                                                      : instruction);
}

namespace {

// What a job hands back to the awaiting coroutine. Errors travel beside the value, so the
// original exception type reaches the caller intact.
template <typename T>
struct Issue {
    T valeur{};
    std::exception_ptr erreur;
};

QString texteErreurSql(const QSqlError& erreur, const QString& sql)
{
    return texteErreurInstruction(erreur.text(), sql);
}

void lierValeurs(QSqlQuery& q, const QVariantList& valeurs)
{
    for (const QVariant& v : valeurs)
        q.addBindValue(v);
}

// A batch run straight on the driver's handle binds each value as Qt's driver would: these
// are the kinds it binds as themselves. Any other kind goes through the driver.
bool valeurLiableSurPoignee(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::Int:
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return true;
    default:
        return false;
    }
}

bool lotLiableSurPoignee(const QList<Instruction>& instructions)
{
    return std::all_of(instructions.cbegin(), instructions.cend(), [](const Instruction& i) {
        return std::all_of(i.valeurs.cbegin(), i.valeurs.cend(), valeurLiableSurPoignee);
    });
}

// The text Qt's driver gives a failure: the engine's message, then its own.
ErreurSimple erreurSurPoignee(sqlite3* db, const char* texteQt, const QString& sql)
{
    const QString moteur = QString::fromUtf16(static_cast<const char16_t*>(sqlite3_errmsg16(db)));
    return ErreurSimple(
        texteErreurInstruction(moteur + QLatin1Char(' ') + QCoreApplication::translate("QSQLiteResult", texteQt), sql));
}

// As Qt's driver: NULL for a null value, text or bytes; the texts and bytes are read in place
// (the batch outlives the statement's run).
int lierSurPoignee(sqlite3_stmt* instruction, int indice, const QVariant& v)
{
    if (v.isNull())
        return sqlite3_bind_null(instruction, indice);
    switch (v.typeId()) {
    case QMetaType::QString: {
        const auto* texte = static_cast<const QString*>(v.constData());
        if (texte->isNull())
            return sqlite3_bind_null(instruction, indice);
        return sqlite3_bind_text16(instruction, indice, texte->unicode(), static_cast<int>(texte->size() * sizeof(QChar)),
                                   SQLITE_STATIC);
    }
    case QMetaType::QByteArray: {
        const auto* octets = static_cast<const QByteArray*>(v.constData());
        if (octets->isNull())
            return sqlite3_bind_null(instruction, indice);
        return sqlite3_bind_blob(instruction, indice, octets->constData(), static_cast<int>(octets->size()), SQLITE_STATIC);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite3_bind_int(instruction, indice, v.toInt());
    case QMetaType::Double:
        return sqlite3_bind_double(instruction, indice, v.toDouble());
    default:
        return sqlite3_bind_int64(instruction, indice, v.toLongLong());
    }
}

// The statements of one batch, prepared once each on the handle.
struct PrepareesSurPoignee {
    QHash<QString, sqlite3_stmt*> parTexte;
    ~PrepareesSurPoignee()
    {
        for (sqlite3_stmt* instruction : std::as_const(parTexte))
            sqlite3_finalize(instruction);
    }
};

// A batch straight on the handle: Qt's driver copies every bound value and renames every "?"
// at each run, which costs more than the engine's own work on a batch of small rows.
void executerLotSurPoignee(sqlite3* db, const QList<Instruction>& instructions, PrepareesSurPoignee& preparees)
{
    for (const Instruction& i : instructions) {
        sqlite3_stmt*& instruction = preparees.parTexte[i.sql];
        if (!instruction) {
            if (sqlite3_prepare16_v2(db, i.sql.constData(), static_cast<int>(i.sql.size() * sizeof(QChar)), &instruction,
                                     nullptr)
                != SQLITE_OK)
                throw erreurSurPoignee(db, "Unable to execute statement", i.sql);
        }
        if (sqlite3_bind_parameter_count(instruction) != i.valeurs.size())
            throw ErreurSimple(texteErreurInstruction(
                QCoreApplication::translate("QSQLiteResult", "Parameter count mismatch"), i.sql));
        for (qsizetype n = 0; n < i.valeurs.size(); ++n) {
            if (lierSurPoignee(instruction, static_cast<int>(n + 1), i.valeurs.at(n)) != SQLITE_OK)
                throw erreurSurPoignee(db, "Unable to bind parameters", i.sql);
        }
        const int rc = sqlite3_step(instruction);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
            const ErreurSimple erreur = erreurSurPoignee(db, "Unable to fetch row", i.sql);
            sqlite3_reset(instruction);
            throw erreur;
        }
        sqlite3_reset(instruction);
    }
}

// The statements of a batch given in parts, kept from one part to the next.
struct PrepareesLot {
    PrepareesSurPoignee surPoignee;
    QHash<QString, QSqlQuery> parDriver;
};

// The statements kept on the handle from job to job, by text; a few dozen at most (texts with
// ids written in would pile up otherwise: when full, those run once go first). Finalised
// before the connection closes.
class InstructionsGardees {
public:
    sqlite3_stmt* emprunter(sqlite3* db, const QString& sql)
    {
        const auto gardee = _parTexte.find(sql);
        if (gardee != _parTexte.end()) {
            if (gardee->pretee)
                return nullptr;
            gardee->pretee = true;
            ++gardee->utilisations;
            return gardee->instruction;
        }
        if (_parTexte.size() >= maximum)
            liberer(1);
        if (_parTexte.size() >= maximum)
            liberer();
        if (_parTexte.size() >= maximum)
            return nullptr;
        sqlite3_stmt* instruction = nullptr;
        if (sqlite3_prepare16_v3(db, sql.constData(), static_cast<int>(sql.size() * sizeof(QChar)),
                                 SQLITE_PREPARE_PERSISTENT, &instruction, nullptr)
                != SQLITE_OK
            || !instruction) {
            // The caller prepares it again and reports the engine's error.
            sqlite3_finalize(instruction);
            return nullptr;
        }
        _parTexte.insert(sql, Gardee{instruction, true, 1});
        return instruction;
    }

    void rendre(const QString& sql, sqlite3_stmt* instruction)
    {
        sqlite3_reset(instruction);
        sqlite3_clear_bindings(instruction);
        const auto gardee = _parTexte.find(sql);
        if (gardee != _parTexte.end() && gardee->instruction == instruction)
            gardee->pretee = false;
    }

    // The statements not lent (of those run at most `utilisations` times) finalised.
    void liberer(qint64 utilisations = std::numeric_limits<qint64>::max())
    {
        for (auto gardee = _parTexte.begin(); gardee != _parTexte.end();) {
            if (gardee->pretee || gardee->utilisations > utilisations) {
                ++gardee;
                continue;
            }
            sqlite3_finalize(gardee->instruction);
            gardee = _parTexte.erase(gardee);
        }
    }

private:
    static constexpr qsizetype maximum = 64;
    struct Gardee {
        sqlite3_stmt* instruction = nullptr;
        bool pretee = false;
        qint64 utilisations = 1;
    };
    QHash<QString, Gardee> _parTexte;
};

// Owns the connection on the database thread.
class TravailleurSqlite {
public:
    QSqlDatabase db;
    InstructionsGardees instructions;
    // Set while an enclosing transaction is open (BaseSqlite::transactionEnglobante): the
    // jobs that run meanwhile nest in it through savepoints. Read and written on this thread only.
    bool englobante = false;
};

class ConnexionThread : public ConnexionSqlite {
public:
    explicit ConnexionThread(TravailleurSqlite& t) : _db(t.db), _travailleur(t) {}

    QList<Ligne> requete(const QString& sql, const QVariantList& valeurs) override
    {
        return LignesIndexees::lireLignesSur(*this, sql, valeurs);
    }

    ResultatExecution executer(const QString& sql, const QVariantList& valeurs) override
    {
        if (std::optional<ResultatExecution> r = executerGardee(sql, valeurs))
            return *r;
        QSqlQuery q(_db);
        q.setForwardOnly(true);
        preparerEtExecuter(q, sql, valeurs);
        ResultatExecution r{q.numRowsAffected(), q.lastInsertId()};
        q.finish();
        return r;
    }

    // A batch repeats a few statements many times, interleaved (the rows of one entity after
    // the other): each is prepared once and re-executed.
    void lot(const QList<Instruction>& instructions)
    {
        PrepareesLot preparees;
        lot(instructions, preparees);
    }

    // The parts of one batch share their prepared statements.
    void lot(const QList<Instruction>& instructions, PrepareesLot& preparees)
    {
        if (sqlite3* db = LignesIndexees::poigneeDirecte(*this); db && lotLiableSurPoignee(instructions)) {
            executerLotSurPoignee(db, instructions, preparees.surPoignee);
            return;
        }
        QHash<QString, QSqlQuery>& parDriver = preparees.parDriver;
        for (const Instruction& i : instructions) {
            auto preparee = parDriver.find(i.sql);
            if (preparee == parDriver.end()) {
                QSqlQuery nouvelle(_db);
                nouvelle.setForwardOnly(true);
                if (!nouvelle.prepare(i.sql))
                    throw ErreurSimple(texteErreurSql(nouvelle.lastError(), i.sql));
                preparee = parDriver.insert(i.sql, nouvelle);
            }
            QSqlQuery& q = *preparee;
            lierValeurs(q, i.valeurs);
            if (!q.exec())
                throw ErreurSimple(texteErreurSql(q.lastError(), i.sql));
            q.finish();
        }
    }

    QSqlDatabase& qsql() override { return _db; }
    TravailleurSqlite& travailleur() { return _travailleur; }

    // BEGIN, COMMIT or ROLLBACK. Every job runs two of them: on statements the handle keeps,
    // since preparing one anew allocates the engine's whole parser each time. Through the
    // driver when there is no handle or no room to keep them.
    void instructionTransaction(const QString& sql, const char* texteQt)
    {
        sqlite3* db = LignesIndexees::poigneeDirecte(*this);
        if (sqlite3_stmt* instruction = db ? emprunterInstruction(db, sql) : nullptr) {
            const int rc = sqlite3_step(instruction);
            rendreInstruction(sql, instruction);
            if (rc != SQLITE_DONE)
                throw erreurSurPoignee(db, texteQt, sql);
            return;
        }
        QSqlQuery q(_db);
        if (!q.exec(sql))
            throw ErreurSimple(texteErreurInstruction(
                q.lastError().databaseText() + QLatin1Char(' ') + QCoreApplication::translate("QSQLiteDriver", texteQt), sql));
    }

    sqlite3_stmt* emprunterInstruction(sqlite3* db, const QString& sql) override
    {
        return _travailleur.instructions.emprunter(db, sql);
    }

    void rendreInstruction(const QString& sql, sqlite3_stmt* instruction) override
    {
        _travailleur.instructions.rendre(sql, instruction);
    }

private:
    // A change (not a read nor a transaction's own statement, which go through the driver)
    // run on a kept statement, its values bound as the driver binds them; none when it cannot.
    std::optional<ResultatExecution> executerGardee(const QString& sql, const QVariantList& valeurs)
    {
        sqlite3* db = LignesIndexees::poigneeDirecte(*this);
        if (!db || !std::all_of(valeurs.cbegin(), valeurs.cend(), valeurLiableSurPoignee))
            return std::nullopt;
        sqlite3_stmt* instruction = emprunterInstruction(db, sql);
        if (!instruction)
            return std::nullopt;
        struct Rendre {
            ConnexionThread& cx;
            const QString& sql;
            sqlite3_stmt* instruction;
            ~Rendre() { cx.rendreInstruction(sql, instruction); }
        } rendre{*this, sql, instruction};
        if (sqlite3_stmt_readonly(instruction) || sqlite3_bind_parameter_count(instruction) != valeurs.size())
            return std::nullopt;
        for (qsizetype n = 0; n < valeurs.size(); ++n) {
            if (lierSurPoignee(instruction, static_cast<int>(n + 1), valeurs.at(n)) != SQLITE_OK)
                throw erreurSurPoignee(db, "Unable to bind parameters", sql);
        }
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(instruction)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            throw erreurSurPoignee(db, "Unable to fetch row", sql);
        return ResultatExecution{sqlite3_changes(db), QVariant(static_cast<qint64>(sqlite3_last_insert_rowid(db)))};
    }

    void preparerEtExecuter(QSqlQuery& q, const QString& sql, const QVariantList& valeurs)
    {
        if (!q.prepare(sql))
            throw ErreurSimple(texteErreurSql(q.lastError(), sql));
        lierValeurs(q, valeurs);
        if (!q.exec())
            throw ErreurSimple(texteErreurSql(q.lastError(), sql));
    }

    QSqlDatabase& _db;
    TravailleurSqlite& _travailleur;
};

// The database thread: runs the jobs in the order they were posted, every job waiting when it
// wakes up run in one go. A plain queue rather than an event loop: the queue's pass posts a job
// or more per change it sends, and each wake-up through the event loop costs more than most jobs.
class FilSqlite : public QThread {
public:
    void deposer(std::function<void()> travail)
    {
        const QMutexLocker verrou(&_verrou);
        _travaux.push_back(std::move(travail));
        _reveil.wakeOne();
    }

    // Ends the thread once every job posted before has run.
    void arreterApresTravaux()
    {
        const QMutexLocker verrou(&_verrou);
        _arret = true;
        _reveil.wakeOne();
    }

protected:
    void run() override
    {
        for (;;) {
            std::deque<std::function<void()>> lot;
            {
                QMutexLocker verrou(&_verrou);
                while (_travaux.empty() && !_arret)
                    _reveil.wait(&_verrou);
                if (_travaux.empty())
                    return;
                lot.swap(_travaux);
            }
            for (std::function<void()>& travail : lot)
                travail();
        }
    }

private:
    QMutex _verrou;
    QWaitCondition _reveil;
    std::deque<std::function<void()>> _travaux;
    bool _arret = false;
};

// An object of the calling thread, through which a finished job resumes its caller there.
QObject* contexteReprise()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application && QThread::currentThread() == application->thread())
        return application;
    thread_local QObject contexte;
    return &contexte;
}

QString nouveauNomConnexion()
{
    static std::atomic<int> compteur{0};
    return QStringLiteral("quorbelin_sqlite_%1").arg(++compteur);
}

QString cheminCanonique(const QString& chemin)
{
    return QDir::cleanPath(QFileInfo(chemin).absoluteFilePath());
}

// One connection per file in the process: a second open of a path yields the open one.
struct Registre {
    QMutex verrou;
    QHash<QString, std::weak_ptr<BaseSqlite>> ouvertes;

    static Registre& instance()
    {
        static Registre r;
        return r;
    }
};

} // namespace

class BaseSqlite::Impl {
public:
    QString chemin;
    QString nomConnexion = nouveauNomConnexion();
    FilSqlite thread;
    TravailleurSqlite travailleur;
    bool ferme = false;
    // Main-thread side of the enclosing transactions: one open at a time, the others wait
    // their turn in order.
    bool englobanteOuverte = false;
    QList<std::shared_ptr<QPromise<void>>> englobantesEnAttente;

    // The turn of the enclosing transactions, taken and handed on in the callers' thread.
    QCoro::Task<> prendreTour()
    {
        if (englobanteOuverte) {
            auto tour = std::make_shared<QPromise<void>>();
            tour->start();
            englobantesEnAttente.append(tour);
            co_await tour->future();
        }
        englobanteOuverte = true;
    }

    void rendreTour()
    {
        if (englobantesEnAttente.isEmpty()) {
            englobanteOuverte = false;
            return;
        }
        const std::shared_ptr<QPromise<void>> suivante = englobantesEnAttente.takeFirst();
        suivante->finish();
    }

    Impl(QString cheminFichier) : chemin(std::move(cheminFichier))
    {
        thread.setObjectName(QStringLiteral("BaseSqlite"));
        thread.start();
    }

    ~Impl() { arreter(); }

    // A job posted to the database thread, awaited: its result, or its error rethrown. The
    // caller resumes in its own thread, through one queued call.
    template <typename T>
    class Attente {
    public:
        Attente(Impl& impl, std::function<T(ConnexionSqlite&)> travail)
            : _impl(impl), _travail(std::move(travail)), _etat(std::make_shared<Etat>()), _refusee(impl.ferme)
        {
            if (_refusee)
                _etat->issue.erreur = std::make_exception_ptr(
                    ErreurSimple(traduire(QStringLiteral("erreurs.base_donnees_non_initialisee"))));
        }

        bool await_ready() const noexcept { return _refusee; }

        void await_suspend(std::coroutine_handle<> suite)
        {
            _etat->suite = suite;
            QObject* contexte = contexteReprise();
            TravailleurSqlite* t = &_impl.travailleur;
            _impl.thread.deposer([etat = _etat, travail = std::move(_travail), t, contexte]() {
                try {
                    ConnexionThread cx(*t);
                    etat->issue.valeur = travail(cx);
                } catch (...) {
                    etat->issue.erreur = std::current_exception();
                }
                QMetaObject::invokeMethod(contexte, [etat]() { etat->suite.resume(); }, Qt::QueuedConnection);
            });
        }

        T await_resume()
        {
            if (_etat->issue.erreur)
                std::rethrow_exception(_etat->issue.erreur);
            return std::move(_etat->issue.valeur);
        }

    private:
        struct Etat {
            Issue<T> issue;
            std::coroutine_handle<> suite;
        };
        Impl& _impl;
        std::function<T(ConnexionSqlite&)> _travail;
        std::shared_ptr<Etat> _etat;
        bool _refusee;
    };

    template <typename T>
    Attente<T> poster(std::function<T(ConnexionSqlite&)> travail)
    {
        return Attente<T>(*this, std::move(travail));
    }

    // Runs the function on the database thread and waits for it (opening, closing).
    void executerBloquant(const std::function<void()>& travail)
    {
        QMutex verrou;
        QWaitCondition fin;
        bool fait = false;
        thread.deposer([&]() {
            travail();
            const QMutexLocker l(&verrou);
            fait = true;
            fin.wakeOne();
        });
        QMutexLocker l(&verrou);
        while (!fait)
            fin.wait(&verrou);
    }

    void ouvrirConnexion()
    {
        // Runs on the database thread: a QSqlDatabase belongs to the thread that adds it.
        QString erreur;
        const QString nom = nomConnexion;
        const QString fichier = chemin;
        executerBloquant([this, nom, fichier, &erreur]() {
            travailleur.db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nom);
            travailleur.db.setDatabaseName(fichier);
            if (!travailleur.db.open()) {
                erreur = texteErreurSql(travailleur.db.lastError(), QString());
                travailleur.db = QSqlDatabase();
                QSqlDatabase::removeDatabase(nom);
                return;
            }
            // A write-ahead log synchronised at its checkpoints: a commit survives the
            // process being killed, and each one (the queue writes two per change sent)
            // no longer waits for the disk.
            QSqlQuery pragmas(travailleur.db);
            pragmas.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            pragmas.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
            // A catalogue's save is one transaction bigger than the default 2 MB page cache:
            // spilled pages were written to the log mid-transaction, some of them again at
            // commit. 8 MB keeps them in memory until the commit at a bounded cost.
            pragmas.exec(QStringLiteral("PRAGMA cache_size=-8192"));
        });
        if (!erreur.isEmpty())
            throw ErreurSimple(erreur);
    }

    void arreter()
    {
        if (!thread.isRunning())
            return;
        ferme = true;
        const QString nom = nomConnexion;
        // Posted after every job already posted, so those finish first.
        executerBloquant([this, nom]() {
            travailleur.instructions.liberer();
            if (travailleur.db.isOpen())
                travailleur.db.close();
            travailleur.db = QSqlDatabase();
            QSqlDatabase::removeDatabase(nom);
        });
        thread.arreterApresTravaux();
        thread.wait();
    }
};

BaseSqlite::BaseSqlite(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}

BaseSqlite::~BaseSqlite()
{
    fermer();
}

QCoro::Task<std::shared_ptr<BaseSqlite>> BaseSqlite::ouvrir(QString chemin)
{
    const QString canonique = cheminCanonique(chemin);
    {
        Registre& r = Registre::instance();
        QMutexLocker verrou(&r.verrou);
        if (auto existante = r.ouvertes.value(canonique).lock())
            co_return existante;
    }
    auto impl = std::make_unique<Impl>(canonique);
    // Opening a file is quick and must finish before anything can be posted: it runs as a
    // blocking call on the database thread.
    impl->ouvrirConnexion();
    std::shared_ptr<BaseSqlite> base(new BaseSqlite(std::move(impl)));
    {
        Registre& r = Registre::instance();
        QMutexLocker verrou(&r.verrou);
        r.ouvertes.insert(canonique, base);
    }
    co_return base;
}

QCoro::Task<QList<Ligne>> BaseSqlite::requete(QString sql, QVariantList valeurs)
{
    std::function<QList<Ligne>(ConnexionSqlite&)> travail =
        [sql = std::move(sql), valeurs = std::move(valeurs)](ConnexionSqlite& cx) { return cx.requete(sql, valeurs); };
    auto attente = _impl->poster(std::move(travail));
    co_return co_await attente;
}

QCoro::Task<ResultatExecution> BaseSqlite::executer(QString sql, QVariantList valeurs)
{
    std::function<ResultatExecution(ConnexionSqlite&)> travail =
        [sql = std::move(sql), valeurs = std::move(valeurs)](ConnexionSqlite& cx) { return cx.executer(sql, valeurs); };
    auto attente = _impl->poster(std::move(travail));
    co_return co_await attente;
}

namespace {

// Inside an open enclosing transaction a job keeps its own all-or-nothing through a savepoint.
QVariant dansSavepoint(ConnexionSqlite& cx, const std::function<QVariant(ConnexionSqlite&)>& travail)
{
    cx.executer(QStringLiteral("SAVEPOINT travail_base_sqlite"));
    try {
        QVariant resultat = travail(cx);
        cx.executer(QStringLiteral("RELEASE travail_base_sqlite"));
        return resultat;
    } catch (...) {
        try {
            cx.executer(QStringLiteral("ROLLBACK TO travail_base_sqlite"));
            cx.executer(QStringLiteral("RELEASE travail_base_sqlite"));
        } catch (...) {
            // The job's own error is the one to report.
        }
        throw;
    }
}

QVariant dansTransaction(ConnexionSqlite& cx, const std::function<QVariant(ConnexionSqlite&)>& travail)
{
    auto& connexion = static_cast<ConnexionThread&>(cx);
    if (connexion.travailleur().englobante)
        return dansSavepoint(cx, travail);
    connexion.instructionTransaction(QStringLiteral("BEGIN"), "Unable to begin transaction");
    try {
        QVariant resultat = travail(cx);
        connexion.instructionTransaction(QStringLiteral("COMMIT"), "Unable to commit transaction");
        return resultat;
    } catch (...) {
        try {
            connexion.instructionTransaction(QStringLiteral("ROLLBACK"), "Unable to rollback transaction");
        } catch (...) {
            // A failed COMMIT may have ended the transaction already; the job's error is the one to report.
        }
        throw;
    }
}

} // namespace

QCoro::Task<> BaseSqlite::lot(QList<Instruction> instructions)
{
    std::function<QVariant(ConnexionSqlite&)> travail = [instructions = std::move(instructions)](ConnexionSqlite& cx) {
        return dansTransaction(cx, [&instructions](ConnexionSqlite& c) {
            static_cast<ConnexionThread&>(c).lot(instructions);
            return QVariant();
        });
    };
    auto attenteTravail = _impl->poster(std::move(travail));
    co_await attenteTravail;
}

QCoro::Task<> BaseSqlite::lotParParties(std::function<bool(QList<Instruction>&)> partie)
{
    std::function<bool(ConnexionSqlite&, QList<Instruction>&)> avecConnexion =
        [partie = std::move(partie)](ConnexionSqlite&, QList<Instruction>& instructions) { return partie(instructions); };
    co_await lotParParties(std::move(avecConnexion));
}

QCoro::Task<> BaseSqlite::lotParParties(std::function<bool(ConnexionSqlite&, QList<Instruction>&)> partie)
{
    std::function<QVariant(ConnexionSqlite&)> travail = [partie = std::move(partie)](ConnexionSqlite& cx) {
        return dansTransaction(cx, [&partie](ConnexionSqlite& c) {
            PrepareesLot preparees;
            QList<Instruction> instructions;
            while (partie(c, instructions)) {
                static_cast<ConnexionThread&>(c).lot(instructions, preparees);
                instructions.clear();
            }
            return QVariant();
        });
    };
    auto attenteTravail = _impl->poster(std::move(travail));
    co_await attenteTravail;
}

QCoro::Task<QVariant> BaseSqlite::transaction(std::function<QVariant(ConnexionSqlite&)> travail)
{
    std::function<QVariant(ConnexionSqlite&)> enTransaction =
        [travail = std::move(travail)](ConnexionSqlite& cx) { return dansTransaction(cx, travail); };
    auto attente = _impl->poster(std::move(enTransaction));
    co_return co_await attente;
}

QCoro::Task<QVariant> BaseSqlite::transactionEntreEnglobantes(std::function<QVariant(ConnexionSqlite&)> travail)
{
    co_await _impl->prendreTour();
    std::exception_ptr echec;
    QVariant resultat;
    try {
        std::function<QVariant(ConnexionSqlite&)> enTransaction =
            [travail = std::move(travail)](ConnexionSqlite& cx) { return dansTransaction(cx, travail); };
        auto attente = _impl->poster(std::move(enTransaction));
        resultat = co_await attente;
    } catch (...) {
        echec = std::current_exception();
    }
    _impl->rendreTour();
    if (echec)
        std::rethrow_exception(echec);
    co_return resultat;
}

QCoro::Task<QVariant> BaseSqlite::transactionEnglobante(std::function<QCoro::Task<>()> etapes,
                                                        std::function<QVariant(ConnexionSqlite&)> fin)
{
    co_await _impl->prendreTour();
    std::exception_ptr echec;
    QVariant resultat;
    bool ouverte = false;
    try {
        std::function<QVariant(ConnexionSqlite&)> debut = [](ConnexionSqlite& cx) {
            // IMMEDIATE: the write lock is taken now, so the commit cannot fail for a writer
            // that started meanwhile.
            cx.executer(QStringLiteral("BEGIN IMMEDIATE"));
            static_cast<ConnexionThread&>(cx).travailleur().englobante = true;
            return QVariant();
        };
        auto attenteDebut = _impl->poster(std::move(debut));
        co_await attenteDebut;
        ouverte = true;
        co_await etapes();
        std::function<QVariant(ConnexionSqlite&)> finale = [fin = std::move(fin)](ConnexionSqlite& cx) {
            TravailleurSqlite& t = static_cast<ConnexionThread&>(cx).travailleur();
            try {
                QVariant r = fin(cx);
                t.englobante = false;
                cx.executer(QStringLiteral("COMMIT"));
                return r;
            } catch (...) {
                t.englobante = false;
                try {
                    cx.executer(QStringLiteral("ROLLBACK"));
                } catch (...) {
                    // A failed COMMIT may have ended the transaction already.
                }
                throw;
            }
        };
        ouverte = false;
        auto attenteFinale = _impl->poster(std::move(finale));
        resultat = co_await attenteFinale;
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec && ouverte) {
        std::function<QVariant(ConnexionSqlite&)> annulation = [](ConnexionSqlite& cx) {
            static_cast<ConnexionThread&>(cx).travailleur().englobante = false;
            cx.executer(QStringLiteral("ROLLBACK"));
            return QVariant();
        };
        try {
            auto attenteAnnulation = _impl->poster(std::move(annulation));
            co_await attenteAnnulation;
        } catch (...) {
            // The failure of the steps is the one to report; a closed base has nothing to undo.
        }
    }
    _impl->rendreTour();
    if (echec)
        std::rethrow_exception(echec);
    co_return resultat;
}

QCoro::Task<QVariant> BaseSqlite::sansTransaction(std::function<QVariant(ConnexionSqlite&)> travail)
{
    auto attente = _impl->poster(std::move(travail));
    co_return co_await attente;
}

void BaseSqlite::attendreTravauxDeposes()
{
    QList<std::shared_ptr<BaseSqlite>> ouvertes;
    {
        Registre& r = Registre::instance();
        QMutexLocker verrou(&r.verrou);
        for (const std::weak_ptr<BaseSqlite>& base : std::as_const(r.ouvertes)) {
            if (std::shared_ptr<BaseSqlite> ouverte = base.lock())
                ouvertes.append(std::move(ouverte));
        }
    }
    // Jobs run in the order they were posted: an empty one has run once those before it have.
    for (const std::shared_ptr<BaseSqlite>& base : std::as_const(ouvertes)) {
        if (!base->_impl->ferme)
            base->_impl->executerBloquant([] {});
    }
}

void BaseSqlite::fermer()
{
    if (!_impl || _impl->ferme)
        return;
    {
        Registre& r = Registre::instance();
        QMutexLocker verrou(&r.verrou);
        const QString canonique = _impl->chemin;
        auto it = r.ouvertes.find(canonique);
        if (it != r.ouvertes.end()) {
            auto enregistree = it->lock();
            if (!enregistree || enregistree.get() == this)
                r.ouvertes.erase(it);
        }
    }
    _impl->arreter();
}
