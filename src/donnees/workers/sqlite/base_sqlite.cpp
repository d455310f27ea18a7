#include "donnees/workers/sqlite/base_sqlite.h"

#include "config/exceptions.h"
#include "donnees/workers/sqlite/lignes_indexees.h"
#include "plateforme/traductions.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPromise>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <algorithm>
#include <atomic>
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

// What a job hands back to the awaiting coroutine. Errors travel beside the value rather than
// through QFuture's exception store, so the original exception type reaches the caller intact.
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

// Lives on the database thread and owns the connection there.
class TravailleurSqlite : public QObject {
public:
    QSqlDatabase db;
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

private:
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
    QThread thread;
    TravailleurSqlite* travailleur = nullptr;
    bool ferme = false;
    // Main-thread side of the enclosing transactions: one open at a time, the others wait
    // their turn in order.
    bool englobanteOuverte = false;
    QList<std::shared_ptr<QPromise<void>>> englobantesEnAttente;

    Impl(QString cheminFichier) : chemin(std::move(cheminFichier))
    {
        thread.setObjectName(QStringLiteral("BaseSqlite"));
        travailleur = new TravailleurSqlite;
        travailleur->moveToThread(&thread);
        QObject::connect(&thread, &QThread::finished, travailleur, &QObject::deleteLater);
        thread.start();
    }

    ~Impl() { arreter(); }

    // Posts the function to the database thread; the future gives its result or its error.
    template <typename T>
    QFuture<Issue<T>> poster(std::function<T(ConnexionSqlite&)> travail)
    {
        auto promesse = std::make_shared<QPromise<Issue<T>>>();
        QFuture<Issue<T>> futur = promesse->future();
        promesse->start();
        if (ferme) {
            Issue<T> issue;
            issue.erreur = std::make_exception_ptr(
                ErreurSimple(traduire(QStringLiteral("erreurs.base_donnees_non_initialisee"))));
            promesse->addResult(std::move(issue));
            promesse->finish();
            return futur;
        }
        TravailleurSqlite* t = travailleur;
        QMetaObject::invokeMethod(
            t,
            [promesse, travail = std::move(travail), t]() {
                Issue<T> issue;
                try {
                    ConnexionThread cx(*t);
                    issue.valeur = travail(cx);
                } catch (...) {
                    issue.erreur = std::current_exception();
                }
                promesse->addResult(std::move(issue));
                promesse->finish();
            },
            Qt::QueuedConnection);
        return futur;
    }

    void ouvrirConnexion()
    {
        // Runs on the database thread: a QSqlDatabase belongs to the thread that adds it.
        QString erreur;
        const QString nom = nomConnexion;
        const QString fichier = chemin;
        QMetaObject::invokeMethod(
            travailleur,
            [this, nom, fichier, &erreur]() {
                travailleur->db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nom);
                travailleur->db.setDatabaseName(fichier);
                if (!travailleur->db.open()) {
                    erreur = texteErreurSql(travailleur->db.lastError(), QString());
                    travailleur->db = QSqlDatabase();
                    QSqlDatabase::removeDatabase(nom);
                    return;
                }
                // A write-ahead log synchronised at its checkpoints: a commit survives the
                // process being killed, and each one (the queue writes two per change sent)
                // no longer waits for the disk.
                QSqlQuery pragmas(travailleur->db);
                pragmas.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
                pragmas.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
            },
            Qt::BlockingQueuedConnection);
        if (!erreur.isEmpty())
            throw ErreurSimple(erreur);
    }

    void arreter()
    {
        if (!thread.isRunning())
            return;
        ferme = true;
        const QString nom = nomConnexion;
        TravailleurSqlite* t = travailleur;
        // Queued after every job already posted, so those finish first.
        QMetaObject::invokeMethod(
            t,
            [t, nom]() {
                if (t->db.isOpen())
                    t->db.close();
                t->db = QSqlDatabase();
                QSqlDatabase::removeDatabase(nom);
            },
            Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
};

namespace {

template <typename T>
QCoro::Task<T> attendreIssue(QFuture<Issue<T>> futur)
{
    Issue<T> issue = co_await futur;
    if (issue.erreur)
        std::rethrow_exception(issue.erreur);
    co_return std::move(issue.valeur);
}

} // namespace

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
    auto futur = _impl->poster<QList<Ligne>>(
        [sql = std::move(sql), valeurs = std::move(valeurs)](ConnexionSqlite& cx) { return cx.requete(sql, valeurs); });
    co_return co_await attendreIssue(std::move(futur));
}

QCoro::Task<ResultatExecution> BaseSqlite::executer(QString sql, QVariantList valeurs)
{
    auto futur = _impl->poster<ResultatExecution>(
        [sql = std::move(sql), valeurs = std::move(valeurs)](ConnexionSqlite& cx) { return cx.executer(sql, valeurs); });
    co_return co_await attendreIssue(std::move(futur));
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
    if (static_cast<ConnexionThread&>(cx).travailleur().englobante)
        return dansSavepoint(cx, travail);
    QSqlDatabase& db = cx.qsql();
    if (!db.transaction())
        throw ErreurSimple(texteErreurSql(db.lastError(), QStringLiteral("BEGIN")));
    try {
        QVariant resultat = travail(cx);
        if (!db.commit())
            throw ErreurSimple(texteErreurSql(db.lastError(), QStringLiteral("COMMIT")));
        return resultat;
    } catch (...) {
        db.rollback();
        throw;
    }
}

} // namespace

QCoro::Task<> BaseSqlite::lot(QList<Instruction> instructions)
{
    auto futur = _impl->poster<QVariant>([instructions = std::move(instructions)](ConnexionSqlite& cx) {
        return dansTransaction(cx, [&instructions](ConnexionSqlite& c) {
            static_cast<ConnexionThread&>(c).lot(instructions);
            return QVariant();
        });
    });
    co_await attendreIssue(std::move(futur));
}

QCoro::Task<> BaseSqlite::lotParParties(std::function<bool(QList<Instruction>&)> partie)
{
    auto futur = _impl->poster<QVariant>([partie = std::move(partie)](ConnexionSqlite& cx) {
        return dansTransaction(cx, [&partie](ConnexionSqlite& c) {
            PrepareesLot preparees;
            QList<Instruction> instructions;
            while (partie(instructions)) {
                static_cast<ConnexionThread&>(c).lot(instructions, preparees);
                instructions.clear();
            }
            return QVariant();
        });
    });
    co_await attendreIssue(std::move(futur));
}

QCoro::Task<QVariant> BaseSqlite::transaction(std::function<QVariant(ConnexionSqlite&)> travail)
{
    auto futur = _impl->poster<QVariant>(
        [travail = std::move(travail)](ConnexionSqlite& cx) { return dansTransaction(cx, travail); });
    co_return co_await attendreIssue(std::move(futur));
}

QCoro::Task<QVariant> BaseSqlite::transactionEnglobante(std::function<QCoro::Task<>()> etapes,
                                                        std::function<QVariant(ConnexionSqlite&)> fin)
{
    if (_impl->englobanteOuverte) {
        auto tour = std::make_shared<QPromise<void>>();
        tour->start();
        _impl->englobantesEnAttente.append(tour);
        co_await tour->future();
    }
    _impl->englobanteOuverte = true;
    std::exception_ptr echec;
    QVariant resultat;
    bool ouverte = false;
    try {
        auto debut = _impl->poster<QVariant>([](ConnexionSqlite& cx) {
            // IMMEDIATE: the write lock is taken now, so the commit cannot fail for a writer
            // that started meanwhile.
            cx.executer(QStringLiteral("BEGIN IMMEDIATE"));
            static_cast<ConnexionThread&>(cx).travailleur().englobante = true;
            return QVariant();
        });
        co_await attendreIssue(std::move(debut));
        ouverte = true;
        co_await etapes();
        auto finale = _impl->poster<QVariant>([fin = std::move(fin)](ConnexionSqlite& cx) {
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
        });
        ouverte = false;
        resultat = co_await attendreIssue(std::move(finale));
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec && ouverte) {
        auto annulation = _impl->poster<QVariant>([](ConnexionSqlite& cx) {
            static_cast<ConnexionThread&>(cx).travailleur().englobante = false;
            cx.executer(QStringLiteral("ROLLBACK"));
            return QVariant();
        });
        try {
            co_await attendreIssue(std::move(annulation));
        } catch (...) {
            // The failure of the steps is the one to report; a closed base has nothing to undo.
        }
    }
    if (_impl->englobantesEnAttente.isEmpty()) {
        _impl->englobanteOuverte = false;
    } else {
        const std::shared_ptr<QPromise<void>> suivante = _impl->englobantesEnAttente.takeFirst();
        suivante->finish();
    }
    if (echec)
        std::rethrow_exception(echec);
    co_return resultat;
}

QCoro::Task<QVariant> BaseSqlite::sansTransaction(std::function<QVariant(ConnexionSqlite&)> travail)
{
    auto futur = _impl->poster<QVariant>(std::move(travail));
    co_return co_await attendreIssue(std::move(futur));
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
