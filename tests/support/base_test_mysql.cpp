/*
 * Prepares one MariaDB database per test suite and gives each test a fixture over it. On the first
 * request for a suite the database is created over a root connection, filled by the mariadb
 * client, and kept in a table that lasts as long as the process; later requests return the same
 * object. Tests write and read as root, while the code under test connects with the ordinary test
 * user through the connection manager. After each test the manager must go first, then the
 * triggers are dropped and the tables whose change counter moved since the last look are
 * truncated. The counters remembered between tests decide which tables are emptied, so they are
 * taken once right after loading.
 */
#include "support/base_test_mysql.h"

#include "donnees/workers/mysql/resultat_mysql.h"
#include "services/core/gestionnaire_connexion_mysql.h"
#include "services/utils/service_debug.h"
#include "support/attente.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <stdexcept>

namespace tests {

namespace {

// Named in the error of lireVariablesServeurMysql, so that a failed test says which script to
// start.
const char* const scriptServeurMysql = "scripts/serveur_mariadb_test.sh";

struct VariablesServeurMysql {
    QString socket;
    // An unset or non-numeric variable comes out of toLongLong as 0, which
    // lireVariablesServeurMysql refuses along with negative ports.
    qint64 port = 0;
    QString utilisateur;
    QString motDePasse;
    QString schema;
};

// Reads the environment anew on each call, from charger, serveur and tuerConnexions, so nothing is
// cached between them.
VariablesServeurMysql lireVariablesServeurMysql()
{
    VariablesServeurMysql v;
    v.socket = qEnvironmentVariable("QUORBELIN_MYSQL_SOCKET");
    v.port = qEnvironmentVariable("QUORBELIN_MYSQL_PORT").toLongLong();
    v.utilisateur = qEnvironmentVariable("QUORBELIN_MYSQL_UTILISATEUR");
    v.motDePasse = qEnvironmentVariable("QUORBELIN_MYSQL_MOT_DE_PASSE");
    v.schema = qEnvironmentVariable("QUORBELIN_MYSQL_SCHEMA");
    // The password is left out of this check: an empty one is accepted, while a missing socket,
    // port, user or schema ends the test.
    if (v.socket.isEmpty() || v.port <= 0 || v.utilisateur.isEmpty() || v.schema.isEmpty())
        throw std::runtime_error(
            std::string("The MariaDB test server is not running (QUORBELIN_MYSQL_* unset): start it with "
                        "eval \"$(bash ")
            + scriptServeurMysql + " start)\", or run the tests through scripts/lancer_tests.sh");
    return v;
}

// Being noreturn, it lets callers use their query straight after the failure branch without an
// else.
[[noreturn]] void echecSqlTest(const QString& quoi, const QSqlError& erreur)
{
    throw std::runtime_error((quoi + QStringLiteral(": ") + erreur.text()).toStdString());
}

// Names go into the SQL text between backticks, where values cannot be bound, so only letters,
// digits and underscores pass. With at most 60 characters, a table name still fits the server's
// limit of 64 once inserer puts ps_ before it.
void verifierNomTest(const QString& nom)
{
    static const QRegularExpression motif(QStringLiteral("^[A-Za-z0-9_]{1,60}$"));
    if (!motif.match(nom).hasMatch())
        throw std::invalid_argument("not a plain test database or table name: " + nom.toStdString());
}

// Runs the mariadb client on the socket with the file as its input.
void executerFichierSql(const VariablesServeurMysql& v, const QString& base, const QString& fichier)
{
    QProcess client;
    // The SQL file becomes the client's input directly; no shell takes part, so paths need no
    // quoting.
    client.setStandardInputFile(fichier);
    client.start(QStringLiteral("mariadb"), {QStringLiteral("--no-defaults"), QStringLiteral("--socket=") + v.socket,
                                              QStringLiteral("-uroot"), base});
    // Covers a client that cannot start, runs over two minutes, crashes or returns an error. The
    // message joins the client's own error output with Qt's text, since the first is empty when
    // the program did not start.
    if (!client.waitForFinished(120000) || client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0)
        throw std::runtime_error(("loading " + fichier + " into " + base + " failed: "
                                  + QString::fromLocal8Bit(client.readAllStandardError()) + client.errorString())
                                     .toStdString());
}

} // namespace

BaseTestMysql& BaseTestMysql::obtenir(const QString& suite, SchemaMysql schema)
{
    // Never destroyed: the root connections end with the process.
    static auto* bases = new QHash<QString, BaseTestMysql*>();
    const QString nom = QStringLiteral("t_") + suite;
    if (BaseTestMysql* base = bases->value(nom)) {
        // One suite cannot use both schemas: the second request would otherwise get tables with
        // the wrong columns without notice.
        if (base->_schema != schema)
            throw std::logic_error("test database " + nom.toStdString() + " already loaded with another schema");
        return *base;
    }
    verifierNomTest(nom);
    auto* base = new BaseTestMysql(nom, schema);
    // Registered only after construction succeeded. When loading throws, no entry remains and the
    // next test of the suite tries again.
    bases->insert(nom, base);
    return *base;
}

BaseTestMysql::BaseTestMysql(QString nom, SchemaMysql schema) : _nom(std::move(nom)), _schema(schema)
{
    charger(schema);
}

void BaseTestMysql::charger(SchemaMysql schema)
{
    const VariablesServeurMysql v = lireVariablesServeurMysql();
    // The connection name carries the database name, so several suites of one program keep
    // separate entries in Qt's connection registry.
    _racine = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("racine_") + _nom);
    _racine.setUserName(QStringLiteral("root"));
    _racine.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + v.socket);
    _racine.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!_racine.open())
        echecSqlTest(QStringLiteral("root connection on ") + v.socket, _racine.lastError());

    QSqlQuery q(_racine);
    // The tables changed by a test are found through the server's per-table statistics. The
    // fixture writes as the shop does, in its installer's sql_mode (zero dates allowed): only
    // the code under test meets the server's strict default.
    const QStringList preparation = {
        QStringLiteral("SET GLOBAL userstat = 1"),
        QStringLiteral("SET SESSION sql_mode = ''"),
        QStringLiteral("SET NAMES utf8mb4 COLLATE utf8mb4_general_ci"),
        QStringLiteral("SET SESSION lock_wait_timeout = 20"),
        QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(_nom),
        QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci").arg(_nom),
        QStringLiteral("USE `%1`").arg(_nom),
    };
    // The order counts: the old database goes before the new one is created, and USE comes last so
    // that later statements can name tables without the database.
    for (const QString& sql : preparation) {
        if (!q.exec(sql))
            echecSqlTest(sql, q.lastError());
    }
    // The client opens a session of its own, so the SET SESSION lines above do not reach it.
    executerFichierSql(v, _nom, v.schema);
    if (schema == SchemaMysql::ancien)
        executerFichierSql(v, _nom, QStringLiteral(QUORBELIN_SOURCE_DIR "/tests/support/mysql/variante_ancienne.sql"));
    // The loading itself changed rows; taking the counters here keeps the first vider from
    // treating those changes as the test's.
    _modificationsVues = lignesModifiees();
}

Serveur BaseTestMysql::serveur() const
{
    const VariablesServeurMysql v = lireVariablesServeurMysql();
    Serveur s;
    s.identifiant = QStringLiteral("test-") + _nom;
    s.nom = QStringLiteral("Serveur de test ") + _nom;
    s.adresse = QStringLiteral("127.0.0.1");
    s.portMysql = v.port;
    s.nomBaseDonnees = _nom;
    s.utilisateurMysql = v.utilisateur;
    s.motDePasseMysql = v.motDePasse;
    s.prefixeTable = QStringLiteral("ps_");
    s.estActuel = true;
    s.etatConnexion = EtatConnexion::connecte;
    return s;
}

void BaseTestMysql::executer(const QString& sql, const QVariantList& valeurs)
{
    // Goes through lire to share its binding and its error path; the rows, if any, are dropped.
    lire(sql, valeurs);
}

QList<Ligne> BaseTestMysql::lire(const QString& sql, const QVariantList& valeurs)
{
    QSqlQuery q(_racine);
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    bool ok = false;
    // A statement without values is run as it stands, with no prepare step. If prepare fails, ok
    // stays false and the same error branch reports it.
    if (valeurs.isEmpty()) {
        ok = q.exec(sql);
    } else if (q.prepare(sql)) {
        for (const QVariant& v : valeurs)
            q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok)
        echecSqlTest(sql, q.lastError());
    return ResultatMysql::depuisResultSet(q).lignesResultat();
}

qint64 BaseTestMysql::inserer(const QString& table, const Ligne& ligne)
{
    verifierNomTest(table);
    QStringList colonnes;
    QStringList marqueurs;
    QVariantList valeurs;
    // Column names are checked because they enter the text, values are bound. A row {id_lang: 1,
    // name: x} for lang gives INSERT INTO `ps_lang` (`id_lang`, `name`) VALUES (?, ?).
    for (const auto& [colonne, valeur] : ligne) {
        verifierNomTest(colonne);
        colonnes.append(QLatin1Char('`') + colonne + QLatin1Char('`'));
        marqueurs.append(QStringLiteral("?"));
        valeurs.append(valeur);
    }
    const QString sql = QStringLiteral("INSERT INTO `ps_%1` (%2) VALUES (%3)")
                            .arg(table, colonnes.join(QStringLiteral(", ")), marqueurs.join(QStringLiteral(", ")));
    QSqlQuery q(_racine);
    if (!q.prepare(sql))
        echecSqlTest(sql, q.lastError());
    for (const QVariant& v : valeurs)
        q.addBindValue(v);
    if (!q.exec())
        echecSqlTest(sql, q.lastError());
    return q.lastInsertId().toLongLong();
}

qint64 BaseTestMysql::compter(const QString& table)
{
    verifierNomTest(table);
    return lire(QStringLiteral("SELECT COUNT(*) AS n FROM `ps_%1`").arg(table)).first().valeur(QStringLiteral("n")).toLongLong();
}

void BaseTestMysql::declencherEchec(const QString& table, const QString& moment, const QString& condition)
{
    verifierNomTest(table);
    // The moment is pasted into the statement, so just the six combinations of BEFORE or AFTER
    // with INSERT, UPDATE or DELETE are let through.
    static const QRegularExpression momentValide(QStringLiteral("^(BEFORE|AFTER) (INSERT|UPDATE|DELETE)$"));
    if (!momentValide.match(moment).hasMatch())
        throw std::invalid_argument("trigger moment: " + moment.toStdString());
    // The counter is not reset by vider, so trigger names of one database keep growing:
    // echec_test_1, echec_test_2 and so on.
    const QString nom = QStringLiteral("echec_test_%1").arg(++_declencheurs);
    executer(QStringLiteral("CREATE TRIGGER `%1` %2 ON `ps_%3` FOR EACH ROW BEGIN IF (%4) THEN "
                            "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = '%5'; END IF; END")
                 .arg(nom, moment, table, condition, messageEchec()));
}

void BaseTestMysql::tuerConnexions()
{
    const VariablesServeurMysql v = lireVariablesServeurMysql();
    // The fixture's own connection logs in as root and so is not in this list.
    const QList<Ligne> connexions =
        lire(QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST WHERE USER = ? AND DB = ?"),
             {v.utilisateur, _nom});
    for (const Ligne& c : connexions)
        executer(QStringLiteral("KILL CONNECTION %1").arg(c.valeur(QStringLiteral("ID")).toLongLong()));
}

QHash<QString, qint64> BaseTestMysql::lignesModifiees()
{
    QHash<QString, qint64> modifiees;
    const QList<Ligne> lignes = lire(
        QStringLiteral("SELECT TABLE_NAME, ROWS_CHANGED FROM information_schema.TABLE_STATISTICS WHERE TABLE_SCHEMA = ?"),
        {_nom});
    for (const Ligne& l : lignes)
        modifiees.insert(l.valeur(QStringLiteral("TABLE_NAME")).toString(), l.valeur(QStringLiteral("ROWS_CHANGED")).toLongLong());
    return modifiees;
}

void BaseTestMysql::vider()
{
    // Asks the server for the triggers instead of remembering them, so one that a test made
    // through executer is dropped too.
    const QList<Ligne> declencheurs =
        lire(QStringLiteral("SELECT TRIGGER_NAME FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = ?"), {_nom});
    for (const Ligne& d : declencheurs)
        executer(QStringLiteral("DROP TRIGGER `%1`").arg(d.valeur(QStringLiteral("TRIGGER_NAME")).toString()));

    const QHash<QString, qint64> modifiees = lignesModifiees();
    for (auto it = modifiees.cbegin(); it != modifiees.cend(); ++it) {
        // A table missing from the remembered counters counts as 0. If ps_lang stood at 6 and now
        // stands at 9, it is truncated; if it still stands at 6, it is left alone.
        if (_modificationsVues.value(it.key(), 0) != it.value())
            executer(QStringLiteral("TRUNCATE TABLE `%1`").arg(it.key()));
    }
    _modificationsVues = modifiees;
}

TestMysql::TestMysql(SchemaMysql schema) : _schema(schema), _debug(std::make_shared<ServiceDebug>(nullptr)) {}

TestMysql::~TestMysql() = default;

void TestMysql::SetUp()
{
    // A parameterised suite's name holds its prefix and a "/": one database per suite still.
    const QString suite = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name())
                              .replace(QLatin1Char('/'), QLatin1Char('_'));
    try {
        _base = &BaseTestMysql::obtenir(suite, _schema);
    } catch (const std::exception& erreur) {
        // Ends SetUp with _base still null; base() then throws and TearDown skips the emptying.
        GTEST_FAIL() << erreur.what();
    }
}

void TestMysql::TearDown()
{
    // The manager's thread closes its connections as it stops, before the tables are emptied.
    _gestionnaire.reset();
    if (_base)
        _base->vider();
}

std::shared_ptr<GestionnaireConnexionMysql> TestMysql::gestionnaire()
{
    if (!_gestionnaire) {
        // The profile is copied into the provider below, so the manager does not depend on this
        // local.
        const Serveur s = serveur();
        _gestionnaire = std::make_shared<GestionnaireConnexionMysql>(
            _debug, [s]() -> QCoro::Task<std::optional<Serveur>> { co_return std::optional<Serveur>(s); });
    }
    return _gestionnaire;
}

std::shared_ptr<ConnexionMysql> TestMysql::connexion()
{
    // Runs an event loop until the connection is there, for up to 20 seconds before the delay
    // factor, and throws the task's error.
    return attendre(gestionnaire()->lireConnexion());
}

void TestMysql::viderJournal()
{
    _debug->viderMessages();
    const QList<MessageDebug> restants = _debug->messages();
    // Whatever the log holds right after being emptied is its own notice; its id lets messages()
    // leave it out.
    _avisVidage = restants.isEmpty() ? QString() : restants.first().id;
}

QList<MessageDebug> TestMysql::messages() const
{
    QList<MessageDebug> lus = _debug->messages();
    // The notice is removed only while it is still first and has the remembered id, so a real
    // message in that place stays.
    if (!lus.isEmpty() && !_avisVidage.isEmpty() && lus.first().id == _avisVidage)
        lus.removeFirst();
    return lus;
}

QStringList TestMysql::journal() const
{
    QStringList lignes;
    for (const MessageDebug& m : messages())
        lignes.append(nomValeur(m.niveau) + QLatin1Char('|') + m.message);
    return lignes;
}

} // namespace tests
