#pragma once
// What points at a supplier in the shop, undone through the web service before the supplier's
// own DELETE, which removes the supplier's rows and nothing else: its product links
// (product_suppliers), the default supplier of the products that name it (another supplier of
// the product where it has one, else none) and its addresses (the shop flags one an order
// uses). The Admin API deletes through the shop's own code and needs none of it.
#include "entites/serveur.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <memory>

class ServiceDebug;

class DetachementFournisseurApi {
public:
    DetachementFournisseurApi(std::shared_ptr<ServiceDebug> debug, Serveur serveur);

    // The products whose default supplier changed, each with its new one (0: none). A step the
    // shop refused fails it: the supplier must not be deleted then.
    QCoro::Task<QHash<qint64, qint64>> detacher(qint64 idFournisseur);

private:
    // The ids and supplier of the collection's items whose `champ` is `valeur` (and not
    // flagged deleted, with `seulementActifs`), every shop's.
    QCoro::Task<QVariantList> _lire(QString ressource, QString champ, qint64 valeur, bool seulementActifs = false);
    // Deletes the items one by one; fails naming the ones the shop kept.
    QCoro::Task<> _supprimer(QString ressource, QString libelle, QList<qint64> ids);

    std::shared_ptr<ServiceDebug> _debug;
    Serveur _serveur;
};
