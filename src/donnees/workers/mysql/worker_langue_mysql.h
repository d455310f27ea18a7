#pragma once
// The shop's active languages, read from prefix + "lang". Built for one read with the open
// connection, the table prefix ("_" appended when it lacks one) and the debug log; logs under
// "WorkerLangueMysql".
#include "entites/langue.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>

class ConnexionMysql;
class ServiceDebug;

class WorkerLangueMysql {
public:
    WorkerLangueMysql(std::shared_ptr<ConnexionMysql> connexion, QString prefixe, std::shared_ptr<ServiceDebug> debug);

    // The active languages by name (Langue::depuisMap: language 1 is the default one). Any
    // failure is logged as "erreurs.erreur_recuperation_donnees" and gives an empty list.
    QCoro::Task<QList<Langue>> recupererLanguesBDD();

private:
    std::shared_ptr<ConnexionMysql> _connexion;
    QString _prefixe;
    std::shared_ptr<ServiceDebug> _debug;
};
