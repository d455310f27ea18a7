#pragma once
// One open connection to a shop's MySQL database, through Qt's QMYSQL driver. A QSqlDatabase
// belongs to the thread that opened it, so every connection of the process lives on one
// database thread (FilMysql): each statement, or each group of statements that must run
// together, is one job posted there and co_awaited. Jobs run one after another, so nothing
// interleaves with a transaction.
//
// Workers do not call this directly: they run their statements through HelperWorkerMysql
// (logged, silent, optional-column retry, transaction jobs) with the connection that
// GestionnaireConnexionMysql::lireConnexion hands out.
#include "donnees/workers/mysql/lignes_brutes_mysql.h"
#include "donnees/workers/mysql/resultat_mysql.h"
#include "entites/serveur.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class ColonnesAbsentes;
class HorlogeBoutique;

// A statement parameter holding a secret (a password or its hash, a key, a token): bound as its
// value, written "***" in statement logs and masked in error texts. Built by
// HelperWorkerMysql::secret.
struct ValeurSecrete {
    QVariant valeur;
};
Q_DECLARE_METATYPE(ValeurSecrete)

struct OptionsConnexionMysql {
    // The bound on reaching the server and logging in (the client counts whole seconds).
    std::chrono::milliseconds delaiConnexion{60000};
    // The bound on each wait for an answer: a connection that the server no longer answers
    // fails instead of hanging the statements queued behind it.
    std::chrono::seconds delaiLecture{120};
};

// The database thread. Created by the connection manager; every connection keeps it alive.
// Destroying it closes the connections still open once the jobs already posted have run.
class FilMysql {
public:
    FilMysql();
    ~FilMysql();
    FilMysql(const FilMysql&) = delete;
    FilMysql& operator=(const FilMysql&) = delete;

    class Impl;
    Impl& impl() { return *_impl; }

private:
    std::unique_ptr<Impl> _impl;
};

// Synchronous statements inside one job, on the database thread.
class AccesMysql {
public:
    virtual ~AccesMysql() = default;
    // Prepared with positional "?" placeholders when values are given (released afterwards,
    // also on failure), else sent as plain text. Failures: MysqlException with the server's
    // message and code (client errors keep their client code), ReseauException when the
    // connection itself failed (client codes 2002, 2003, 2005, 2006, 2013: the marker of its
    // kind, echec_reseau.h, then the client's text in parentheses), ErreurSimple for the
    // driver's own errors; the texts of secret values are masked.
    virtual ResultatMysql executer(const QString& requete, const QVariantList& parametres = {}) = 0;
};

class ConnexionMysql {
public:
    // Opens a connection to the server's database (host `adresse`, `portMysql`, user,
    // password, `nomBaseDonnees`): plain TCP, utf8mb4 with utf8mb4_general_ci, affected rows
    // counting changed rows only, DECIMAL read as text. Failures, password masked:
    //   socket failure (unreachable host, refused, reset) → ReseauException with the marker of
    //     its kind (echec_reseau.h) and "erreurs.connexion_mysql_refusee" in parentheses,
    //     "serveur" = adresse:port;
    //   the connection bound running out → ReseauException with the time-out's marker and
    //     "erreurs.timeout_connexion_mysql";
    //   another failure whose text holds "timeout", "refused" or "connection" → ReseauException
    //     with that text;
    //   any other (a refused log-in, an unknown database) → the failure itself (MysqlException).
    static QCoro::Task<std::shared_ptr<ConnexionMysql>> ouvrir(std::shared_ptr<FilMysql> fil, Serveur serveur,
                                                               OptionsConnexionMysql options);
    // Closes the connection if it is still open, without waiting.
    ~ConnexionMysql();
    ConnexionMysql(const ConnexionMysql&) = delete;
    ConnexionMysql& operator=(const ConnexionMysql&) = delete;

    // The server this connection belongs to.
    const Serveur& serveur() const { return _serveur; }
    // Its table prefix, "ps_" when it has none.
    QString prefixeTable() const;
    // False once closed (here or by a new connection of the manager).
    bool estOuverte() const { return !_fermee; }

    // One statement as one job (see AccesMysql::executer). On a closed connection: ErreurSimple
    // with "erreurs.connexion_mysql_non_disponible".
    QCoro::Task<ResultatMysql> executer(QString requete, QVariantList parametres = {});
    // A read of many rows as one job, taken straight from the client library under Qt's driver:
    // a plain text statement without values, a server-side prepared one with the integer
    // values bound otherwise. Failures as executer's.
    QCoro::Task<LignesBrutesMysql> lireLignesBrutes(QString requete, QList<qint64> valeurs = {});
    // Runs the function as one job on the database thread; in a transaction when asked
    // (committed when it returns, rolled back when it throws, the error passed on).
    QCoro::Task<> executerTravail(std::function<void(AccesMysql&)> travail, bool enTransaction);
    // Sends the client's quit command and closes; jobs posted before still run, later ones fail.
    QCoro::Task<> fermer();

    // The missing optional columns found by workers of that kind (their class name) on this
    // connection; the same set for every worker of the kind.
    std::shared_ptr<ColonnesAbsentes> colonnesAbsentes(const QString& typeWorker);
    // The shop's clock (its `PS_TIMEZONE`), as the connection manager read it when it opened
    // this connection; the system's zone until then. Set and read on the UI thread.
    const HorlogeBoutique& horlogeBoutique() const { return *_horloge; }
    void definirHorlogeBoutique(const HorlogeBoutique& horloge);

private:
    ConnexionMysql(std::shared_ptr<FilMysql> fil, QString nom, Serveur serveur);

    std::shared_ptr<FilMysql> _fil;
    QString _nom; // the QSqlDatabase connection name on the database thread
    Serveur _serveur;
    std::atomic<bool> _fermee{false};
    QHash<QString, std::shared_ptr<ColonnesAbsentes>> _colonnesAbsentes; // by worker kind; UI thread
    std::shared_ptr<const HorlogeBoutique> _horloge;
};
