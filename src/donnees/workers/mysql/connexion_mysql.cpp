/*
 * Runs MySQL work on a dedicated thread and brings results or errors back to the awaiting
 * coroutine. FilMysql owns the thread and the table of open QSqlDatabase objects, while a
 * ConnexionMysql knows its connection by name, so its calls post jobs that look the name up there.
 * ouvrir comes first: it opens and sets up the session before a ConnexionMysql exists. Jobs run
 * one at a time in posting order, which keeps other jobs out of a transaction and makes a close
 * wait for earlier work. Database errors are sorted into network, server and driver ones by their
 * code.
 */
#include "donnees/workers/mysql/connexion_mysql.h"

#include "config/exceptions.h"
#include "donnees/workers/mysql/colonnes_absentes.h"
#include "donnees/workers/mysql/horloge_boutique.h"
#include "donnees/workers/commun/echec_reseau.h"
#include "donnees/workers/commun/masquage_secrets.h"
#include "plateforme/traductions.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <mysql.h>
#include <string>
#include <vector>

namespace {

// What a job hands back to the awaiting coroutine: its error, or that its connection was
// closed before it ran. Errors travel beside the value so that their type reaches the caller.
struct IssueJobMysql {
    std::exception_ptr erreur;
    bool fermee = false;
};

// Lives on the database thread and owns the connections there, by connection name.
class TravailleurMysql : public QObject {
public:
    // Touched only from jobs on the database thread, so it needs no lock. Qt also requires a
    // connection to be used on the thread that opened it.
    QHash<QString, QSqlDatabase> connexions;
};

QString nouveauNomConnexionMysql()
{
    // Qt's connection registry is shared by the whole process, and adding a name twice replaces
    // the first connection. The counter gives each open its own name, starting with
    // quorbelin_mysql_1.
    static std::atomic<int> compteur{0};
    return QStringLiteral("quorbelin_mysql_%1").arg(++compteur);
}

// The session's sql_mode: the server's own, strictness kept, without the three modes that
// refuse what a shop writes and reads. The shop stores "0000-00-00" for a customer without a
// birthday and for an open bound of a specific price (NO_ZERO_DATE, NO_ZERO_IN_DATE: error
// 1292 on MySQL 5.7/8), and the category reads select columns outside their GROUP BY, which
// MariaDB allows and MySQL 8 refuses (ONLY_FULL_GROUP_BY).
std::optional<QSqlError> adapterModeSqlSession(QSqlDatabase& db)
{
    static const QStringList modesRetires{QStringLiteral("NO_ZERO_DATE"), QStringLiteral("NO_ZERO_IN_DATE"),
                                          QStringLiteral("ONLY_FULL_GROUP_BY")};
    QSqlQuery lecture(db);
    if (!lecture.exec(QStringLiteral("SELECT @@SESSION.sql_mode")) || !lecture.next())
        return lecture.lastError();
    QStringList gardes;
    // "STRICT_TRANS_TABLES,NO_ZERO_DATE,ONLY_FULL_GROUP_BY" leaves "STRICT_TRANS_TABLES". Names
    // are compared without regard to case, and the kept ones stay in the server's order.
    for (const QString& mode : lecture.value(0).toString().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (!modesRetires.contains(mode.trimmed(), Qt::CaseInsensitive))
            gardes.append(mode.trimmed());
    }
    QSqlQuery ecriture(db);
    if (!ecriture.prepare(QStringLiteral("SET SESSION sql_mode = ?")))
        return ecriture.lastError();
    ecriture.addBindValue(gardes.join(QLatin1Char(',')));
    if (!ecriture.exec())
        return ecriture.lastError();
    return std::nullopt;
}

QStringList secretsParametresMysql(const QVariantList& parametres)
{
    QStringList secrets;
    for (const QVariant& v : parametres) {
        if (v.typeId() == qMetaTypeId<ValeurSecrete>())
            secrets.append(v.value<ValeurSecrete>().valeur.toString());
    }
    return secrets;
}

// The value bound for a parameter: a secret's own value, a flag as 1 or 0, and an empty text as
// '' (Qt binds a null QString as NULL, which NOT NULL text columns refuse). An absent value
// (an invalid QVariant) stays NULL.
QVariant valeurALierMysql(const QVariant& valeur)
{
    QVariant v = valeur;
    // Unwrapped first, so the flag and empty-text rules below apply to a secret's inner value as
    // well.
    if (v.typeId() == qMetaTypeId<ValeurSecrete>())
        v = v.value<ValeurSecrete>().valeur;
    if (v.typeId() == QMetaType::Bool)
        return QVariant(v.toBool() ? 1 : 0);
    // Only a null QString needs the swap; an empty but non-null one is already bound as ''.
    if (v.typeId() == QMetaType::QString && v.toString().isNull())
        return QVariant(QStringLiteral(""));
    return v;
}

struct ErreurMysqlLue {
    int code = 0; // 0: the driver's own error, without a client or server code
    QString message;
};

ErreurMysqlLue lireErreurMysql(const QSqlError& erreur, const QStringList& secrets)
{
    ErreurMysqlLue lue;
    bool ok = false;
    const int code = erreur.nativeErrorCode().toInt(&ok);
    const QString message = erreur.databaseText().trimmed();
    // A code counts only when it is a positive number with a database text beside it. Otherwise
    // the code stays 0 and the error's full text is used. Both branches mask the secrets before
    // the message goes further.
    if (ok && code > 0 && !message.isEmpty()) {
        lue.code = code;
        lue.message = MasquageSecrets::masquer(message, secrets);
    } else {
        lue.message = MasquageSecrets::masquer(erreur.text().trimmed(), secrets);
    }
    return lue;
}

// Chooses the exception type from the code: 0 gives ErreurSimple, a code for an unreachable or
// lost server gives ReseauException with the marker in front, and the rest, such as 1054 for an
// unknown column, gives MysqlException, which keeps the code for callers that react to it.
[[noreturn]] void lancerErreurMysql(const ErreurMysqlLue& erreur)
{
    if (erreur.code == 0)
        throw ErreurSimple(erreur.message);
    if (estCodeEchecReseauMysql(erreur.code))
        throw ReseauException(texteEchecReseau(natureEchecReseauMysql(erreur.code, erreur.message), erreur.message));
    throw MysqlException(erreur.message, erreur.code);
}

[[noreturn]] void lancerErreurMysql(const QSqlError& erreur, const QStringList& secrets)
{
    lancerErreurMysql(lireErreurMysql(erreur, secrets));
}

// The failure of an open, classified as the connection manager reports it.
[[noreturn]] void lancerErreurOuvertureMysql(const QSqlError& erreur, const Serveur& serveur)
{
    const ErreurMysqlLue lue = lireErreurMysql(erreur, {serveur.motDePasseMysql});
    if (estCodeEchecReseauMysql(lue.code)) {
        const ParametresTraduction parametres{
            {QStringLiteral("serveur"), serveur.adresse + QLatin1Char(':') + QString::number(serveur.portMysql)}};
        // The client's own text serves only to choose the kind; the exception carries the marker
        // and a translated sentence with the address and port.
        const NatureEchecReseau nature = natureEchecReseauMysql(lue.code, lue.message);
        const QString cle = nature == NatureEchecReseau::delaiDepasse ? QStringLiteral("erreurs.timeout_connexion_mysql")
                                                                       : QStringLiteral("erreurs.connexion_mysql_refusee");
        throw ReseauException(texteEchecReseau(nature, traduire(cle, parametres)));
    }
    // Catches failures that only their wording shows to be about the connection: server error
    // 1040, "Too many connections", contains "connection" and becomes a ReseauException. A text
    // with none of the three words goes on to the general sorting by code.
    const QString minuscules = lue.message.toLower();
    if (minuscules.contains(QLatin1String("timeout")) || minuscules.contains(QLatin1String("refused"))
        || minuscules.contains(QLatin1String("connection")))
        throw ReseauException(lue.message);
    lancerErreurMysql(lue);
}

// Runs statements directly on the open connection, from inside a job. It borrows the QSqlDatabase,
// so it must not outlive that job.
class AccesMysqlFil : public AccesMysql {
public:
    explicit AccesMysqlFil(QSqlDatabase& db) : _db(db) {}

    ResultatMysql executer(const QString& requete, const QVariantList& parametres) override
    {
        const QStringList secrets = secretsParametresMysql(parametres);
        // Destroyed on leaving, which releases a prepared statement also when it failed.
        QSqlQuery q(_db);
        // Must be set before the statement runs: it lets the driver stream the rows instead of
        // holding them all, and they can then be read only once, from first to last.
        q.setForwardOnly(true);
        // Asks for exact numbers as text, so a price such as 19.990000 is not rounded through a
        // double.
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        // Without values the text is executed directly and a "?" in it is sent as it stands; with
        // values, each one fills the next placeholder in list order.
        if (parametres.isEmpty()) {
            if (!q.exec(requete))
                lancerErreurMysql(q.lastError(), secrets);
        } else {
            if (!q.prepare(requete))
                lancerErreurMysql(q.lastError(), secrets);
            for (const QVariant& v : parametres)
                q.addBindValue(valeurALierMysql(v));
            if (!q.exec())
                lancerErreurMysql(q.lastError(), secrets);
        }
        return ResultatMysql::depuisResultSet(q);
    }

private:
    QSqlDatabase& _db;
};

// --- Rows read straight from the client library ---

// The client's handle under Qt's driver. Between jobs it holds no pending result: every
// QSqlQuery of a job is gone when the job ends.
MYSQL* clientSousPiloteMysql(QSqlDatabase& db)
{
    const QVariant poignee = db.driver()->handle();
    MYSQL* client = nullptr;
    // The driver's metatype is named after the struct behind the typedef.
    const char* type = poignee.typeName();
    // The type name is checked because the next line reads the QVariant's storage as a MYSQL
    // pointer. The handle still belongs to the driver and must not be closed by its users.
    if (poignee.isValid() && (qstrcmp(type, "st_mysql*") == 0 || qstrcmp(type, "MYSQL*") == 0))
        client = *static_cast<MYSQL* const*>(poignee.constData());
    if (!client)
        throw ErreurSimple(traduire(QStringLiteral("erreurs.connexion_mysql_non_disponible")));
    return client;
}

[[noreturn]] void lancerErreurClientMysql(unsigned code, const char* message)
{
    ErreurMysqlLue lue;
    lue.code = static_cast<int>(code);
    lue.message = QString::fromUtf8(message).trimmed();
    lancerErreurMysql(lue);
}

QStringList colonnesBrutesMysql(MYSQL_RES* description)
{
    const unsigned nombre = mysql_num_fields(description);
    const MYSQL_FIELD* champs = mysql_fetch_fields(description);
    QStringList colonnes;
    colonnes.reserve(nombre);
    for (unsigned i = 0; i < nombre; ++i)
        colonnes.append(QString::fromUtf8(champs[i].name, champs[i].name_length));
    return colonnes;
}

// A plain statement, its rows read as they stream in.
LignesBrutesMysql lireTexteBrutMysql(MYSQL* client, const QByteArray& sql)
{
    if (mysql_real_query(client, sql.constData(), static_cast<unsigned long>(sql.size())) != 0)
        lancerErreurClientMysql(mysql_errno(client), mysql_error(client));
    // Rows are streamed rather than stored, so the handle accepts no other statement until they
    // are all read or freed.
    MYSQL_RES* resultat = mysql_use_result(client);
    // No result set is normal for a statement such as an UPDATE; the error number tells that case
    // from a failure.
    if (!resultat) {
        if (mysql_errno(client) != 0)
            lancerErreurClientMysql(mysql_errno(client), mysql_error(client));
        return {};
    }
    // Freeing the result also reads off the rows left over when something throws, so the next job
    // does not find a pending result.
    const std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> garde(resultat, &mysql_free_result);
    LignesBrutesMysql lignes(colonnesBrutesMysql(resultat));
    const unsigned nombre = mysql_num_fields(resultat);
    while (MYSQL_ROW ligne = mysql_fetch_row(resultat)) {
        // The lengths belong to the current row and must be asked for after each fetch. They keep
        // a value with zero bytes inside whole, which reading it as a C string would cut.
        const unsigned long* longueurs = mysql_fetch_lengths(resultat);
        for (unsigned i = 0; i < nombre; ++i) {
            if (ligne[i])
                lignes.ajouterValeur(ligne[i], longueurs[i]);
            else
                lignes.ajouterNul();
        }
    }
    // mysql_fetch_row gives null both at the end and on a failure, so the error number decides
    // whether the rows are complete.
    if (mysql_errno(client) != 0)
        lancerErreurClientMysql(mysql_errno(client), mysql_error(client));
    return lignes;
}

// A prepared statement with its integer values bound; every column is fetched as the
// client's text of it, each buffer growing to the longest value met.
LignesBrutesMysql lirePrepareBrutMysql(MYSQL* client, const QByteArray& sql, const QList<qint64>& valeurs)
{
    const std::unique_ptr<MYSQL_STMT, decltype(&mysql_stmt_close)> garde(mysql_stmt_init(client), &mysql_stmt_close);
    MYSQL_STMT* requete = garde.get();
    if (!requete)
        lancerErreurClientMysql(mysql_errno(client), mysql_error(client));
    const auto echec = [requete]() { lancerErreurClientMysql(mysql_stmt_errno(requete), mysql_stmt_error(requete)); };
    if (mysql_stmt_prepare(requete, sql.constData(), static_cast<unsigned long>(sql.size())) != 0)
        echec();
    // Checked here because the client reads one bind per placeholder from the array: with 2 values
    // for 3 placeholders it would read past the end.
    if (mysql_stmt_param_count(requete) != static_cast<unsigned long>(valeurs.size()))
        throw ErreurSimple(QStringLiteral("MySQL: %1 value(s) given for %2 placeholder(s)")
                               .arg(valeurs.size())
                               .arg(mysql_stmt_param_count(requete)));
    // The binds hold addresses into this vector, so it is filled first and must not change size
    // before the statement has run.
    std::vector<long long> nombres(valeurs.begin(), valeurs.end());
    std::vector<MYSQL_BIND> parametres(nombres.size());
    for (std::size_t i = 0; i < nombres.size(); ++i) {
        parametres[i].buffer_type = MYSQL_TYPE_LONGLONG;
        parametres[i].buffer = &nombres[i];
    }
    if (mysql_stmt_bind_param(requete, parametres.data()) != 0 || mysql_stmt_execute(requete) != 0)
        echec();
    MYSQL_RES* description = mysql_stmt_result_metadata(requete);
    if (!description) {
        if (mysql_stmt_errno(requete) != 0)
            echec();
        return {};
    }
    const std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> gardeDescription(description, &mysql_free_result);
    LignesBrutesMysql lignes(colonnesBrutesMysql(description));
    const unsigned nombre = mysql_num_fields(description);
    const MYSQL_FIELD* champs = mysql_fetch_fields(description);
    // These arrays share the column index and the binds point into them, so their sizes stay fixed
    // from here on. Only a single column's text buffer may grow, and its bind is then updated.
    std::vector<std::string> tampons(nombre);
    std::vector<MYSQL_BIND> sorties(nombre);
    std::vector<unsigned long> longueurs(nombre);
    std::vector<my_bool> nuls(nombre), tronques(nombre);
    for (unsigned i = 0; i < nombre; ++i) {
        // Starts between 32 and 1024 bytes whatever the declared width: a length of 11 gives 32,
        // and a length of 65,535 gives 1024, which grows only if a longer value turns up.
        tampons[i].resize(std::clamp<unsigned long>(champs[i].length + 1, 32, 1024));
        sorties[i].buffer_type = MYSQL_TYPE_STRING;
        sorties[i].buffer = tampons[i].data();
        sorties[i].buffer_length = static_cast<unsigned long>(tampons[i].size());
        sorties[i].length = &longueurs[i];
        sorties[i].is_null = &nuls[i];
        sorties[i].error = &tronques[i];
    }
    if (mysql_stmt_bind_result(requete, sorties.data()) != 0)
        echec();
    for (;;) {
        const int etat = mysql_stmt_fetch(requete);
        if (etat == MYSQL_NO_DATA)
            break;
        // The fetch may also report truncated data. That is no failure: the length check below
        // finds the columns concerned.
        if (etat == 1)
            echec();
        bool agrandi = false;
        for (unsigned i = 0; i < nombre; ++i) {
            if (nuls[i]) {
                lignes.ajouterNul();
                continue;
            }
            // The length is that of the full value even when the buffer was too small: 3000 bytes
            // against a buffer of 1024 resize it to 3001, and the column is fetched again from
            // offset 0.
            if (longueurs[i] > sorties[i].buffer_length) {
                tampons[i].resize(longueurs[i] + 1);
                sorties[i].buffer = tampons[i].data();
                sorties[i].buffer_length = static_cast<unsigned long>(tampons[i].size());
                if (mysql_stmt_fetch_column(requete, &sorties[i], i, 0) != 0)
                    echec();
                agrandi = true;
            }
            lignes.ajouterValeur(tampons[i].data(), longueurs[i]);
        }
        // The statement keeps its own copy of the binds; without binding again, the next fetch
        // would write into the old buffers, already freed. The new sizes stay for later rows.
        if (agrandi && mysql_stmt_bind_result(requete, sorties.data()) != 0)
            echec();
    }
    return lignes;
}

void fermerConnexionSurFilMysql(TravailleurMysql& travailleur, const QString& nom)
{
    // An unknown name is ignored, so closing twice does no harm. The object leaves the table
    // before removeDatabase, which expects no live QSqlDatabase of that name.
    auto it = travailleur.connexions.find(nom);
    if (it == travailleur.connexions.end())
        return;
    it->close(); // the client's quit command
    travailleur.connexions.erase(it);
    QSqlDatabase::removeDatabase(nom);
}

} // namespace

class FilMysql::Impl {
public:
    QThread thread;
    TravailleurMysql* travailleur = nullptr;

    Impl()
    {
        thread.setObjectName(QStringLiteral("FilMysql"));
        travailleur = new TravailleurMysql;
        travailleur->moveToThread(&thread);
        QObject::connect(&thread, &QThread::finished, travailleur, &QObject::deleteLater);
        thread.start();
    }

    ~Impl()
    {
        // Queued after every job already posted, so those finish first.
        TravailleurMysql* t = travailleur;
        // Waits until the connections are closed on their own thread. This destructor must run on
        // a different thread, since a blocking call to one's own thread never returns.
        QMetaObject::invokeMethod(
            t,
            [t]() {
                // A copy of the names, because each close erases an entry from the table.
                const QStringList noms = t->connexions.keys();
                for (const QString& nom : noms)
                    fermerConnexionSurFilMysql(*t, nom);
            },
            Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }

    void poster(std::function<void(TravailleurMysql&)> travail)
    {
        // The function must not let an exception out into the thread's event loop; jobs hand their
        // errors back through a promise instead.
        TravailleurMysql* t = travailleur;
        QMetaObject::invokeMethod(
            t, [t, travail = std::move(travail)]() { travail(*t); }, Qt::QueuedConnection);
    }
};

FilMysql::FilMysql() : _impl(std::make_unique<Impl>()) {}

FilMysql::~FilMysql() = default;

namespace {

// Runs the function on the database thread with the named connection, as one job.
QCoro::Task<> executerSurFilMysql(std::shared_ptr<FilMysql> fil, QString nom,
                                  std::function<void(QSqlDatabase&)> travail)
{
    auto promesse = std::make_shared<QPromise<IssueJobMysql>>();
    QFuture<IssueJobMysql> futur = promesse->future();
    promesse->start();
    fil->impl().poster([promesse, nom, travail = std::move(travail)](TravailleurMysql& t) {
        IssueJobMysql issue;
        // Looked up when the job runs, not when it is posted: a close queued in between is noticed
        // here, and the caller gets an error instead of a dead connection.
        auto it = t.connexions.find(nom);
        if (it == t.connexions.end()) {
            issue.fermee = true;
        } else {
            try {
                travail(*it);
            } catch (...) {
                issue.erreur = std::current_exception();
            }
        }
        promesse->addResult(std::move(issue));
        promesse->finish();
    });
    const IssueJobMysql issue = co_await futur;
    if (issue.fermee)
        throw ErreurSimple(traduire(QStringLiteral("erreurs.connexion_mysql_non_disponible")));
    if (issue.erreur)
        std::rethrow_exception(issue.erreur);
}

} // namespace

ConnexionMysql::ConnexionMysql(std::shared_ptr<FilMysql> fil, QString nom, Serveur serveur)
    : _fil(std::move(fil)), _nom(std::move(nom)), _serveur(std::move(serveur)),
      _horloge(std::make_shared<const HorlogeBoutique>())
{
}

void ConnexionMysql::definirHorlogeBoutique(const HorlogeBoutique& horloge)
{
    // Replaces the object rather than changing it, so a shared pointer taken earlier keeps the
    // earlier clock.
    _horloge = std::make_shared<const HorlogeBoutique>(horloge);
}

ConnexionMysql::~ConnexionMysql()
{
    // fermer sets the same flag, and whichever comes first posts the close.
    if (_fermee.exchange(true))
        return;
    // The job may run after this object is gone, so it takes a copy of the name and nothing of
    // `this`. A destructor cannot await, hence no wait for the close.
    const QString nom = _nom;
    _fil->impl().poster([nom](TravailleurMysql& t) { fermerConnexionSurFilMysql(t, nom); });
}

QCoro::Task<std::shared_ptr<ConnexionMysql>> ConnexionMysql::ouvrir(std::shared_ptr<FilMysql> fil, Serveur serveur,
                                                                    OptionsConnexionMysql options)
{
    const QString nom = nouveauNomConnexionMysql();
    const auto secondes = [](std::chrono::milliseconds duree) {
        // The client's time-outs are whole seconds. Rounding up with a floor of 1 turns 1500 ms
        // into 2, and 200 ms or 0 into 1.
        return qMax<qint64>(1, static_cast<qint64>(std::ceil(duree.count() / 1000.0)));
    };
    const QString optionsClient = QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1;MYSQL_OPT_READ_TIMEOUT=%2")
                                      .arg(secondes(options.delaiConnexion))
                                      .arg(secondes(options.delaiLecture));

    auto promesse = std::make_shared<QPromise<std::optional<QSqlError>>>();
    QFuture<std::optional<QSqlError>> futur = promesse->future();
    promesse->start();
    fil->impl().poster([promesse, nom, serveur, optionsClient](TravailleurMysql& t) {
        std::optional<QSqlError> erreur;
        {
            // The inner block ends the life of db and of its query before removeDatabase is called
            // below on failure.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), nom);
            db.setHostName(serveur.adresse);
            db.setPort(static_cast<int>(serveur.portMysql));
            db.setUserName(serveur.utilisateurMysql);
            db.setPassword(serveur.motDePasseMysql);
            db.setDatabaseName(serveur.nomBaseDonnees);
            db.setConnectOptions(optionsClient);
            db.setNumericalPrecisionPolicy(QSql::HighPrecision);
            if (!db.open()) {
                erreur = db.lastError();
            } else {
                QSqlQuery q(db);
                if (!q.exec(QStringLiteral("SET NAMES utf8mb4 COLLATE utf8mb4_general_ci")))
                    erreur = q.lastError();
                else
                    erreur = adapterModeSqlSession(db);
            }
            // Stored only once the whole session set-up has succeeded; the copy in the table keeps
            // the connection open after db goes out of scope.
            if (erreur)
                db.close();
            else
                t.connexions.insert(nom, db);
        }
        if (erreur)
            QSqlDatabase::removeDatabase(nom);
        promesse->addResult(erreur);
        promesse->finish();
    });
    const std::optional<QSqlError> erreur = co_await futur;
    if (erreur)
        lancerErreurOuvertureMysql(*erreur, serveur);
    co_return std::shared_ptr<ConnexionMysql>(new ConnexionMysql(std::move(fil), nom, std::move(serveur)));
}

QString ConnexionMysql::prefixeTable() const
{
    return _serveur.prefixeTable.isEmpty() ? QStringLiteral("ps_") : _serveur.prefixeTable;
}

QCoro::Task<ResultatMysql> ConnexionMysql::executer(QString requete, QVariantList parametres)
{
    // An early refusal; a close posted after this test but before the job is still caught by the
    // name lookup on the database thread.
    if (_fermee)
        throw ErreurSimple(traduire(QStringLiteral("erreurs.connexion_mysql_non_disponible")));
    auto resultat = std::make_shared<ResultatMysql>();
    std::function<void(QSqlDatabase&)> travail = [resultat, requete = std::move(requete),
                                                  parametres = std::move(parametres)](QSqlDatabase& db) {
        AccesMysqlFil acces(db);
        *resultat = acces.executer(requete, parametres);
    };
    co_await executerSurFilMysql(_fil, _nom, std::move(travail));
    co_return std::move(*resultat);
}

QCoro::Task<LignesBrutesMysql> ConnexionMysql::lireLignesBrutes(QString requete, QList<qint64> valeurs)
{
    if (_fermee)
        throw ErreurSimple(traduire(QStringLiteral("erreurs.connexion_mysql_non_disponible")));
    // Shared by the job and the coroutine; the coroutine reads it only after the job has ended, so
    // no lock is needed.
    auto lignes = std::make_shared<LignesBrutesMysql>();
    std::function<void(QSqlDatabase&)> travail = [lignes, requete = std::move(requete),
                                                  valeurs = std::move(valeurs)](QSqlDatabase& db) {
        MYSQL* client = clientSousPiloteMysql(db);
        const QByteArray sql = requete.toUtf8();
        *lignes = valeurs.isEmpty() ? lireTexteBrutMysql(client, sql) : lirePrepareBrutMysql(client, sql, valeurs);
    };
    co_await executerSurFilMysql(_fil, _nom, std::move(travail));
    co_return std::move(*lignes);
}

QCoro::Task<> ConnexionMysql::executerTravail(std::function<void(AccesMysql&)> travail, bool enTransaction)
{
    if (_fermee)
        throw ErreurSimple(traduire(QStringLiteral("erreurs.connexion_mysql_non_disponible")));
    std::function<void(QSqlDatabase&)> job = [travail = std::move(travail), enTransaction](QSqlDatabase& db) {
        AccesMysqlFil acces(db);
        // Without a transaction, statements that ran before a throw are not undone here.
        if (!enTransaction) {
            travail(acces);
            return;
        }
        if (!db.transaction())
            lancerErreurMysql(db.lastError(), {});
        try {
            travail(acces);
        } catch (...) {
            // Undone before the error travels on, so the next job on this connection does not
            // start inside a transaction left open.
            db.rollback();
            throw;
        }
        if (!db.commit()) {
            // Saved first, because the rollback may overwrite the connection's last error.
            const QSqlError erreur = db.lastError();
            db.rollback();
            lancerErreurMysql(erreur, {});
        }
    };
    co_await executerSurFilMysql(_fil, _nom, std::move(job));
}

QCoro::Task<> ConnexionMysql::fermer()
{
    // A second call returns at once, without waiting for a close still in progress.
    if (_fermee.exchange(true))
        co_return;
    auto promesse = std::make_shared<QPromise<void>>();
    QFuture<void> futur = promesse->future();
    promesse->start();
    const QString nom = _nom;
    _fil->impl().poster([promesse, nom](TravailleurMysql& t) {
        fermerConnexionSurFilMysql(t, nom);
        promesse->finish();
    });
    // Jobs posted before the close have finished by the time this resumes.
    co_await futur;
}

std::shared_ptr<ColonnesAbsentes> ConnexionMysql::colonnesAbsentes(const QString& typeWorker)
{
    // The lookup adds a null pointer for a new kind of worker, filled just below. Later workers of
    // that kind get the same set, so a column one of them finds missing is known to the others.
    auto& colonnes = _colonnesAbsentes[typeWorker];
    if (!colonnes)
        colonnes = std::make_shared<ColonnesAbsentes>();
    return colonnes;
}
