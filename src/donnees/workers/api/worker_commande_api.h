#pragma once
// The shop's orders, their lines and the order states through its API, and the change of an
// order's state (a new entry of its history). Built for one operation with the debug log and
// the current server; every request and message carries the source "WorkerCommandeApi".
#include "entites/commande.h"
#include "entites/serveur.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <memory>
#include <optional>

class ServiceDebug;

class WorkerCommandeApi {
public:
    WorkerCommandeApi(std::shared_ptr<ServiceDebug> debug, Serveur serveur)
        : _debug(std::move(debug)), _serveur(std::move(serveur))
    {
    }

    // Every shop's orders, each with its currency's ISO code.
    QCoro::Task<QList<Commande>> recupererCommandesAPI();
    // The customer's orders in the selected shop.
    QCoro::Task<QList<Commande>> recupererCommandesClientAPI(qint64 idClient);
    // The order with its lines (a second request); nothing when the shop gives none.
    QCoro::Task<std::optional<Commande>> recupererCommandeParIdAPI(qint64 idCommande);
    QCoro::Task<QList<LigneCommande>> recupererLignesCommandeAPI(qint64 idCommande);
    // The states, named in that language (else the first name the shop gives).
    QCoro::Task<QList<StatutCommande>> recupererStatutsCommandeAPI(qint64 idLangue);
    // Adds the state to the order's history, which makes it the order's current state.
    QCoro::Task<> modifierStatutCommande(qint64 idCommande, qint64 idStatut);
    // Whether the profile reaches the shop's web service (not database-only, address and key
    // set) to write through.
    bool aServiceWeb() const;

private:
    // The orders with the ISO code of their currency (one read of the shop's currencies); a
    // failed read leaves the codes out and is logged as a warning.
    QCoro::Task<QList<Commande>> avecDevises(QList<Commande> commandes);
    QCoro::Task<QVariantList> lire(QString cleCollection, QString chemin, MapOrdonnee<QString, QString> filtres,
                                   bool ignorerBoutique);

    std::shared_ptr<ServiceDebug> _debug;
    Serveur _serveur;
};
