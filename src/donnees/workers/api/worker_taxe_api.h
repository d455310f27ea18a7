#pragma once
// The shop's tax rule groups, each with the rate of its rule for the shop's default country
// (PS_COUNTRY_DEFAULT), else of its first rule. An unusable rule or tax answer is logged and
// raised.
// Built for one read with the debug log and the current server; its requests and messages
// carry the source "WorkerTaxeApi".
#include "entites/groupe_taxes.h"
#include "entites/serveur.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <memory>

class ServiceDebug;

class WorkerTaxeApi {
public:
    WorkerTaxeApi(std::shared_ptr<ServiceDebug> debug, Serveur serveur) : _debug(std::move(debug)), _serveur(std::move(serveur)) {}

    QCoro::Task<QList<GroupeTaxes>> recupererGroupesTaxesAPI();

private:
    std::shared_ptr<ServiceDebug> _debug;
    Serveur _serveur;
};
