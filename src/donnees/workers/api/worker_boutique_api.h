#pragma once
// The shops of the installation. An unusable answer is logged and raised.
// Built for one read with the debug log and the current server; its requests and messages
// carry the source "WorkerBoutiqueApi".
#include "entites/boutique.h"
#include "entites/serveur.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <memory>

class ServiceDebug;

class WorkerBoutiqueApi {
public:
    WorkerBoutiqueApi(std::shared_ptr<ServiceDebug> debug, Serveur serveur) : _debug(std::move(debug)), _serveur(std::move(serveur)) {}

    QCoro::Task<QList<Boutique>> recupererBoutiquesAPI();

private:
    std::shared_ptr<ServiceDebug> _debug;
    Serveur _serveur;
};
