#pragma once
// The shop's active shops, read from prefix + "shop". Built for one read with the open
// connection, the table prefix ("_" appended when it lacks one) and the debug log; logs under
// "WorkerBoutiqueMysql".
#include "entites/boutique.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>

class ConnexionMysql;
class ServiceDebug;

class WorkerBoutiqueMysql {
public:
    WorkerBoutiqueMysql(std::shared_ptr<ConnexionMysql> connexion, QString prefixe, std::shared_ptr<ServiceDebug> debug);

    // The active shops by name. Any failure is logged as "erreurs.erreur_recuperation_donnees"
    // and gives an empty list.
    QCoro::Task<QList<Boutique>> recupererBoutiquesBDD();

private:
    std::shared_ptr<ConnexionMysql> _connexion;
    QString _prefixe;
    std::shared_ptr<ServiceDebug> _debug;
};
