#pragma once
// The shop's countries and their names, read from prefix + "country" and prefix +
// "country_lang". Built for one operation with the open connection, the table prefix, used as
// it is, and the debug log; logs under "WorkerPaysMysql". Both reads log their failure and
// pass it on.
#include "donnees/workers/mysql/resultat_mysql.h"
#include "entites/pays.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>

class ConnexionMysql;
class ServiceDebug;

class WorkerPaysMysql {
public:
    WorkerPaysMysql(std::shared_ptr<ConnexionMysql> connexion, QString prefixe, std::shared_ptr<ServiceDebug> debug);

    // Every country with its name in that language, by name then iso code; countries without
    // a name there come first, with an empty name. Failure: "erreurs.worker_pays_recuperation".
    QCoro::Task<QList<Pays>> recupererPaysBDD(qint64 idLangue);
    // Every country name in every language, by country then language; a NULL name is "".
    // `id_country` and `id_lang` must be integers (ErreurTypeValeur otherwise). Failure:
    // "erreurs.worker_pays_recuperation_traductions".
    QCoro::Task<QList<PaysLangue>> recupererTraductionsPaysBDD();

private:
    // Integers read leniently (none gives 0), texts "" when none, flags true when 1, dates
    // the moment of reading when none; no names per language.
    static Pays _mapperVersPays(const LigneResultat& ligne);

    std::shared_ptr<ConnexionMysql> _connexion;
    QString _prefixe;
    std::shared_ptr<ServiceDebug> _debug;
};
