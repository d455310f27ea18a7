#pragma once
// The shop's default country, read from its configuration table (prefix + "configuration").
// Built for one read with the open connection, the table prefix ("_" appended when it lacks
// one) and the debug log; logs under "WorkerConfigurationMysql".
#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

class ConnexionMysql;
class ServiceDebug;

class WorkerConfigurationMysql {
public:
    WorkerConfigurationMysql(std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                             std::shared_ptr<ServiceDebug> debug);

    // The value text of "PS_COUNTRY_DEFAULT" (the first row the server returns), or nothing:
    // no row logs the warning "erreurs.worker_configuration_mysql_configuration_non_trouvee",
    // a NULL or empty value "erreurs.worker_configuration_mysql_configuration_vide" (cle), any
    // failure the error "erreurs.erreur_recuperation_donnees" (details). Never throws.
    QCoro::Task<std::optional<QString>> recupererConfigurationGeneriqueBDD();
    // That text as a decimal integer; nothing when there is none or it is not one.
    QCoro::Task<std::optional<qint64>> recupererIdPaysParDefautBDD();

private:
    std::shared_ptr<ConnexionMysql> _connexion;
    QString _prefixe;
    std::shared_ptr<ServiceDebug> _debug;
};
