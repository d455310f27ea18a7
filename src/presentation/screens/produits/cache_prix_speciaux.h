#pragma once
// The products page's markers of specific prices: the ids of the products and of the
// combinations that have one, read once and kept until emptied. Callers that ask while a read
// runs wait for that same read; a failed read leaves both sets empty, and counts as done.
//
//     co_await cache.precharger();
//     if (cache.produitAPrixSpecial(12)) …
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QSet>
#include <QtGlobal>
#include <memory>
#include <optional>

class ServicePrixSpeciaux;

class CachePrixSpeciaux {
public:
    explicit CachePrixSpeciaux(std::shared_ptr<ServicePrixSpeciaux> service);

    // Both sets emptied; a running read is no longer remembered and its result is dropped.
    void invalider();
    // Reads the sets unless they are loaded; shares a running read.
    QCoro::Task<> precharger();

    bool estCharge() const { return _etat->charge; }
    bool produitAPrixSpecial(qint64 idProduit) const { return _etat->produits.contains(idProduit); }
    bool declinaisonAPrixSpecial(qint64 idDeclinaison) const { return _etat->declinaisons.contains(idDeclinaison); }

private:
    // Shared with a running read, which may end after the page.
    struct Etat {
        QSet<qint64> produits;
        QSet<qint64> declinaisons;
        bool charge = false;
        std::optional<QFuture<void>> chargement;
        quint64 generation = 0;
    };
    static QCoro::Task<> _charger(std::shared_ptr<ServicePrixSpeciaux> service, std::shared_ptr<Etat> etat,
                                  quint64 generation, std::shared_ptr<QPromise<void>> promesse);

    std::shared_ptr<ServicePrixSpeciaux> _service;
    std::shared_ptr<Etat> _etat;
};
