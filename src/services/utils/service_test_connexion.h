#pragma once
// Whether a server profile reaches its shop: through the web service, the Admin API or the
// MySQL database. Each test runs one cheap request that needs valid credentials (reading the
// categories, or counting them in the database), times it, and turns every outcome, failures
// included, into a ResultatTestConnexion: a test never fails. The web-service key, the
// password, the client secret and the token never reach a result or the log.
//
//     auto tests = obtenirInstance<ServiceTestConnexion>();
//     const ResultatTestConnexion api = co_await tests->testerConnexionApi(serveur);
//     const ResultatTestConnexion sql = co_await tests->testerConnexionSql(serveur);
#include "donnees/workers/mysql/connexion_mysql.h"
#include "entites/serveur.h"
#include "services/utils/resultat_test_connexion.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QString>
#include <memory>

class ServiceDebug;

class ServiceTestConnexion {
public:
    // `options`: the bounds of the database test's connection (60 s to connect by default).
    explicit ServiceTestConnexion(std::shared_ptr<ServiceDebug> debug, OptionsConnexionMysql options = {});
    ~ServiceTestConnexion();
    ServiceTestConnexion(const ServiceTestConnexion&) = delete;
    ServiceTestConnexion& operator=(const ServiceTestConnexion&) = delete;

    // Reads the categories through the web service, or through the Admin API for such a
    // profile (its token obtained first), within the request time limit (30 s).
    QCoro::Task<ResultatTestConnexion> testerConnexionApi(Serveur serveur);
    // Counts the categories on a connection of its own, closed afterwards; the shared
    // connection is never touched.
    QCoro::Task<ResultatTestConnexion> testerConnexionSql(Serveur serveur);

private:
    QCoro::Task<ResultatTestConnexion> _testerConnexionAdminApi(Serveur serveur, QElapsedTimer chrono);
    // The categories of an answer: in a "categories" list those whose id is above 2 (the root
    // and home categories left out), else the length of a "category" list or of a top-level
    // list, else 0. An unreadable body is logged and counts 0.
    qint64 _compterCategoriesApi(const QString& corps);
    // "erreurs.table_inexistante_bdd" when the prefix has no category table.
    QCoro::Task<qint64> _compterCategoriesSql(std::shared_ptr<ConnexionMysql> connexion, QString prefixe);

    std::shared_ptr<ServiceDebug> _debug;
    OptionsConnexionMysql _options;
    std::shared_ptr<FilMysql> _fil; // the test connections' database thread, started at the first test
};
