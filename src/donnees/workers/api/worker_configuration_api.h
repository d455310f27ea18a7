#pragma once
// The shop's default country and its new customers' group, from its configuration entries
// "PS_COUNTRY_DEFAULT" and "PS_CUSTOMER_GROUP". Built for one
// read with the debug log and the current server; its requests and messages carry the source
// "WorkerConfigurationApi". An unusable answer is logged and gives nothing.
#include "entites/serveur.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

class ServiceDebug;

class WorkerConfigurationApi {
public:
    WorkerConfigurationApi(std::shared_ptr<ServiceDebug> debug, Serveur serveur)
        : _debug(std::move(debug)), _serveur(std::move(serveur))
    {
    }

    // The entry's value as the shop gives it; nothing when the shop has no such entry.
    QCoro::Task<std::optional<QString>> recupererConfigurationGeneriqueAPI(
        QString cle = QStringLiteral("PS_COUNTRY_DEFAULT"));
    // That value as a country id; nothing when absent or not a whole number.
    QCoro::Task<std::optional<qint64>> recupererIdPaysParDefautAPI();
    // The group of a new customer ("PS_CUSTOMER_GROUP") as an id; nothing when absent or not one.
    QCoro::Task<std::optional<qint64>> recupererIdGroupeClientsAPI();

private:
    std::shared_ptr<ServiceDebug> _debug;
    Serveur _serveur;
};
