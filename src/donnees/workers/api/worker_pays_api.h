#pragma once
// The shop's countries with their names in every language. An unusable answer is logged and
// passed on.
// Built for one read with the debug log and the current server; its requests and messages
// carry the source "WorkerPaysApi".
#include "entites/pays.h"
#include "entites/serveur.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <memory>

class ServiceDebug;

class WorkerPaysApi {
public:
    WorkerPaysApi(std::shared_ptr<ServiceDebug> debug, Serveur serveur) : _debug(std::move(debug)), _serveur(std::move(serveur)) {}

    QCoro::Task<QList<Pays>> recupererPaysAPI();

private:
    std::shared_ptr<ServiceDebug> _debug;
    Serveur _serveur;
};
