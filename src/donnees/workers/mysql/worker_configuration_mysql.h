#pragma once
// The shop's default country and its new customers' group, read from its configuration table (prefix + "configuration").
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

    // The value text of the entry, "PS_COUNTRY_DEFAULT" by default (the first row the server returns), or nothing:
    // no row logs the warning "erreurs.worker_configuration_mysql_configuration_non_trouvee",
    // a NULL or empty value "erreurs.worker_configuration_mysql_configuration_vide" (cle), any
    // failure the error "erreurs.erreur_recuperation_donnees" (details). Never throws.
    QCoro::Task<std::optional<QString>> recupererConfigurationGeneriqueBDD(
        QString cle = QStringLiteral("PS_COUNTRY_DEFAULT"));
    // That text as a decimal integer; nothing when there is none or it is not one.
    QCoro::Task<std::optional<qint64>> recupererIdPaysParDefautBDD();
    // The group of a new customer ("PS_CUSTOMER_GROUP") as an id; nothing when absent or not one.
    QCoro::Task<std::optional<qint64>> recupererIdGroupeClientsBDD();

private:
    std::shared_ptr<ConnexionMysql> _connexion;
    QString _prefixe;
    std::shared_ptr<ServiceDebug> _debug;
};
