#include "presentation/screens/produits/cache_prix_speciaux.h"

#include "plateforme/taches.h"
#include "services/data_management/service_prix_speciaux.h"

#include <QCoro/QCoroFuture>

CachePrixSpeciaux::CachePrixSpeciaux(std::shared_ptr<ServicePrixSpeciaux> service)
    : _service(std::move(service)), _etat(std::make_shared<Etat>())
{
}

void CachePrixSpeciaux::invalider()
{
    _etat->produits.clear();
    _etat->declinaisons.clear();
    _etat->charge = false;
    _etat->chargement.reset();
    ++_etat->generation;
}

QCoro::Task<> CachePrixSpeciaux::precharger()
{
    if (_etat->charge)
        co_return;
    if (!_etat->chargement) {
        auto promesse = std::make_shared<QPromise<void>>();
        promesse->start();
        _etat->chargement = promesse->future();
        // The read runs on its own: a caller that goes away does not stop it for the others.
        demarrerDetache(_charger(_service, _etat, _etat->generation, promesse));
    }
    const QFuture<void> enCours = *_etat->chargement;
    co_await enCours;
}

QCoro::Task<> CachePrixSpeciaux::_charger(std::shared_ptr<ServicePrixSpeciaux> service, std::shared_ptr<Etat> etat,
                                          quint64 generation, std::shared_ptr<QPromise<void>> promesse)
{
    QSet<qint64> produits;
    QSet<qint64> declinaisons;
    bool echec = false;
    try {
        produits = co_await service->recupererIdsProduitsAvecPrixSpeciaux();
        declinaisons = co_await service->recupererIdsDeclinaisonsAvecPrixSpeciaux();
    } catch (...) {
        // The markers are only a hint: without them the grid shows none.
        echec = true;
    }
    // Emptied meanwhile: this read's result is no longer wanted.
    if (etat->generation == generation) {
        etat->produits = echec ? QSet<qint64>{} : produits;
        etat->declinaisons = echec ? QSet<qint64>{} : declinaisons;
        etat->charge = true;
        etat->chargement.reset();
    }
    promesse->finish();
}
