#pragma once
// The shop's MySQL database in tests, on the private MariaDB server of
// scripts/serveur_mariadb_test.sh (scripts/executer_ctest.sh starts it around ctest; by hand:
// eval "$(bash scripts/serveur_mariadb_test.sh start)", then ... stop).
//
// Each test suite gets a database of its own, t_<suite>, loaded once per test program with the
// shop's schema (tables prefixed ps_, no rows), or with the older shop's columns on request
// (tests/support/mysql/variante_ancienne.sql). After each test the tables that changed are
// emptied (AUTO_INCREMENT back to 1) and the test triggers dropped. Suite names must be unique
// across test programs: programs run in parallel on the one server.
//
//     class WorkerMarqueMysqlTest : public tests::TestMysql {};
//     class WorkerMarqueMysqlAncienTest : public tests::TestMysql {
//     public:
//         WorkerMarqueMysqlAncienTest() : TestMysql(tests::SchemaMysql::ancien) {}
//     };
//
//     TEST_F(WorkerMarqueMysqlTest, ...)
//     {
//         base().inserer("lang", {{"id_lang", 1}, {"name", "Français"}, ...}); // as root, ps_lang
//         WorkerMarqueMysql worker(connexion(), QStringLiteral("ps_"), debug());
//         tests::attendre(worker.ajouterMarque(...));
//         const QList<Ligne> lignes = base().lire("SELECT name FROM ps_manufacturer");
//         base().declencherEchec("manufacturer_shop", "BEFORE INSERT");   // next insert fails
//         base().tuerConnexions();                                         // the server drops them
//     }
//
// The code under test connects over TCP as the test user (serveur(), connexion(), gestionnaire());
// the fixture's own statements go through a root client on the socket. Without the
// QUORBELIN_MYSQL_* variables every test of the suite fails, naming the script.
#include "entites/serveur.h"
#include "plateforme/map_ordonnee.h"
#include "services/utils/service_debug.h"
#include "support/impression_qt.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

class ConnexionMysql;
class GestionnaireConnexionMysql;

namespace tests {

enum class SchemaMysql {
    actuel, // the shop's 9.1 schema
    ancien  // with the columns of an older shop
};

// One test database and the root client that fills, reads and empties it.
class BaseTestMysql {
public:
    // The database t_<suite>, created and loaded at the first call of the program (dropped
    // first if an earlier run left it). Throws std::runtime_error naming the script when the
    // test server's variables are missing, or when loading fails.
    static BaseTestMysql& obtenir(const QString& suite, SchemaMysql schema = SchemaMysql::actuel);

    QString nom() const { return _nom; }
    // A saved server profile, current and connected, for this database: 127.0.0.1, the
    // server's port, the test user and password, prefix "ps_".
    Serveur serveur() const;

    // Root statements in this database, values bound; failures throw std::runtime_error.
    void executer(const QString& sql, const QVariantList& valeurs = {});
    // Rows typed as the code under test reads them (ResultatMysql).
    QList<Ligne> lire(const QString& sql, const QVariantList& valeurs = {});
    // Inserts one row into ps_<table> (the table named without prefix); the insert id.
    qint64 inserer(const QString& table, const Ligne& ligne);
    // The number of rows of ps_<table>.
    qint64 compter(const QString& table);

    // A trigger on ps_<table> that fails the statement with SIGNAL SQLSTATE '45000' and
    // messageEchec() whenever `condition` holds for the row (NEW.… or OLD.…). `moment` is
    // "BEFORE INSERT", "AFTER UPDATE", …. Dropped after the test.
    void declencherEchec(const QString& table, const QString& moment, const QString& condition = QStringLiteral("TRUE"));
    static QString messageEchec() { return QStringLiteral("echec de test"); }

    // KILLs every connection of the test user to this database, as a server drops them.
    void tuerConnexions();

    // Empties the tables changed since the last call and drops the test triggers.
    void vider();

private:
    BaseTestMysql(QString nom, SchemaMysql schema);
    void charger(SchemaMysql schema);
    QHash<QString, qint64> lignesModifiees();

    QString _nom;
    SchemaMysql _schema;
    QSqlDatabase _racine;
    QHash<QString, qint64> _modificationsVues; // table → rows changed, as last seen
    int _declencheurs = 0;
};

// The gtest fixture: the suite's database (named after the suite), a fresh debug log and, on
// demand, a connection manager whose current server is serveur().
class TestMysql : public ::testing::Test {
protected:
    explicit TestMysql(SchemaMysql schema = SchemaMysql::actuel);
    ~TestMysql() override;

    void SetUp() override;
    void TearDown() override;

    // Throws when SetUp found no server: a fixture's own SetUp then fails with that message
    // instead of reaching a null database.
    BaseTestMysql& base()
    {
        if (!_base)
            throw std::runtime_error("the MariaDB test server is not running");
        return *_base;
    }
    Serveur serveur() const { return _base->serveur(); }
    std::shared_ptr<ServiceDebug> debug() const { return _debug; }
    // Built at the first call, closed after the test.
    std::shared_ptr<GestionnaireConnexionMysql> gestionnaire();
    // The manager's connection (lireConnexion).
    std::shared_ptr<ConnexionMysql> connexion();
    // Empties the debug log: messages() and journal() then hold only what follows.
    void viderJournal();
    QList<MessageDebug> messages() const;
    // The same as "niveau|message" lines.
    QStringList journal() const;

private:
    SchemaMysql _schema;
    BaseTestMysql* _base = nullptr;
    std::shared_ptr<ServiceDebug> _debug;
    std::shared_ptr<GestionnaireConnexionMysql> _gestionnaire;
    QString _avisVidage; // id of the log's own notice that it was emptied
};

} // namespace tests
