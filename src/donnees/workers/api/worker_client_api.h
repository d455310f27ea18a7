#pragma once
// The shop's customers through its API: reads (JSON), creation and update (XML on the web
// service, JSON on the Admin API), deletion. Built for one operation with the debug log and
// the current server; every request and message carries the source "WorkerClientApi".
//
// The shop's password hash of a customer never enters a Client: an update on the web service
// reads it with the item it starts from and sends it back inside that item only.
#include "entites/client.h"
#include "entites/serveur.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class ServiceDebug;

class WorkerClientApi {
public:
    WorkerClientApi(std::shared_ptr<ServiceDebug> debug, Serveur serveur)
        : _debug(std::move(debug)), _serveur(std::move(serveur))
    {
    }

    // Every shop's customers.
    QCoro::Task<QList<Client>> recupererClientsAPI();
    QCoro::Task<std::optional<Client>> recupererClientParIdAPI(qint64 idClient);
    // The new customer's id (-1 when the web service's answer holds none), in `idGroupe` as its
    // default group and its one group.
    QCoro::Task<qint64> ajouterClient(bool actif, std::optional<DateHeure> dateNaissance, QString email, qint64 idGenre,
                                      qint64 idShop, bool newsletter, QString nom, QString motDePasse, QString prenom,
                                      qint64 idGroupe);
    // One field of the customer (a column Client::avecColonne knows, with the editor's text).
    // On the web service the PUT carries the customer as the shop holds it, read just before
    // (password hash, secure key and every other field as they are), with only that field
    // replaced: the shop blanks what a PUT leaves out. On the Admin API the customer's fields as
    // read, that one replaced. A customer the shop does not have: ErreurSimple
    // "erreurs.client_introuvable_boutique", nothing sent.
    QCoro::Task<> modifierChampClient(qint64 idClient, QString colonne, QString valeur);
    // One delete a customer, in order; gives the ids the shop did not delete.
    QCoro::Task<QList<qint64>> supprimerClients(QList<qint64> ids);

private:
    std::shared_ptr<ServiceDebug> _debug;
    Serveur _serveur;
};
