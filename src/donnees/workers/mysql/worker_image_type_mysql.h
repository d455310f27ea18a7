#pragma once
// The shop's image types, read from the table prefix + "_image_type", where one trailing "_"
// of the prefix is dropped first ("ps" and "ps_" both read ps_image_type). Built for one read
// with the open connection, the table prefix and the debug log; logs under
// "WorkerImageTypeMysql".
#include "donnees/workers/mysql/resultat_mysql.h"
#include "entites/type_image.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>

class ConnexionMysql;
class ServiceDebug;

class WorkerImageTypeMysql {
public:
    WorkerImageTypeMysql(std::shared_ptr<ConnexionMysql> connexion, QString prefixe, std::shared_ptr<ServiceDebug> debug);

    // Every image type by name, whatever it applies to. A failure is logged as
    // "erreurs.erreur_recuperation_donnees" and passed on.
    QCoro::Task<QList<TypeImage>> recupererTypesImagesBDD();

private:
    // Id, width and height must be integers and the name a text (ErreurTypeValeur); each flag
    // is true when its column is 1.
    static TypeImage _mapperVersTypeImage(const LigneResultat& ligne);

    std::shared_ptr<ConnexionMysql> _connexion;
    QString _prefixe;
    std::shared_ptr<ServiceDebug> _debug;
};
