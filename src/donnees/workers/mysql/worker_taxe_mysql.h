#pragma once
// The shop's active tax rules groups with their rate, read from prefix + "tax_rules_group",
// "tax_rule" and "tax". Built for one read with the open connection, the table prefix ("_"
// appended when it lacks one) and the debug log; logs under "WorkerTaxeMysql".
#include "donnees/workers/mysql/resultat_mysql.h"
#include "entites/groupe_taxes.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>

class ConnexionMysql;
class ServiceDebug;

class WorkerTaxeMysql {
public:
    WorkerTaxeMysql(std::shared_ptr<ConnexionMysql> connexion, QString prefixe, std::shared_ptr<ServiceDebug> debug);

    // The active groups by name. A group's rate (GroupeTaxes::taux) is that of its rule for
    // the shop's default country (WorkerConfigurationMysql) when it has one with an active
    // tax: a group holds one rule per country, and prices with taxes are converted with the
    // shop's own. Else its lowest active rate; no rate when no rule points to an active tax.
    // Any failure is logged as "erreurs.erreur_recuperation_donnees" and passed on.
    QCoro::Task<QList<GroupeTaxes>> recupererGroupesTaxesBDD();

private:
    // Id, name and a rate given as text must read (ErreurTypeValeur); dates read leniently,
    // the moment of reading for a missing creation date.
    static GroupeTaxes _mapperVersGroupeTaxes(const LigneResultat& ligne);

    std::shared_ptr<ConnexionMysql> _connexion;
    QString _prefixe;
    std::shared_ptr<ServiceDebug> _debug;
};
