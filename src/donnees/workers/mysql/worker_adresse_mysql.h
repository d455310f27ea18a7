#pragma once
// The addresses of the shop's suppliers, read and created directly in its database. Built
// with the open connection, the table prefix ("_" appended when it lacks one) and the debug
// log; logs under "WorkerAdresseMysql".
#include "donnees/workers/mysql/resultat_mysql.h"
#include "entites/adresse.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class ConnexionMysql;
class ServiceDebug;

class WorkerAdresseMysql {
public:
    WorkerAdresseMysql(std::shared_ptr<ConnexionMysql> connexion, QString prefixe, std::shared_ptr<ServiceDebug> debug);

    // Every address of a supplier that is not deleted and belongs to no customer. Failures pass
    // on (a row that does not read: ErreurTypeValeur).
    QCoro::Task<QList<Adresse>> recupererAdressesBDD();
    // One row: "Adresse principale", "-" as both names, "" for the optional texts, `deleted` 0,
    // the dates of now. Returns the new id; a failure is logged
    // ("workers.erreur_ajout_adresse_mysql") and passed on.
    QCoro::Task<qint64> ajouterAdresse(QString address1, QString city, qint64 idCountry, qint64 idSupplier,
                                       std::optional<QString> phone = std::nullopt,
                                       std::optional<QString> postcode = std::nullopt);

    // A row of the address table as Adresse::depuisMap reads it: ids and flags as integers (0
    // when missing or unreadable), `id_state` only when it reads, every other column as text.
    static Adresse adresseDepuisLigne(const LigneResultat& ligne);

private:
    std::shared_ptr<ConnexionMysql> _connexion;
    QString _prefixe;
    std::shared_ptr<ServiceDebug> _debug;
};
