#pragma once
// The specific prices of products and combinations. Creations, changes and deletions go to the
// shop at once through the configured backend (nothing is journalled), then into the local
// store; the prices of one product grouped by combination are kept in the configuration
// manager's memory (`prixSpeciaux`) and dropped for the product after each write.
//
//     auto service = obtenirInstance<ServicePrixSpeciaux>();
//     const PrixSpeciauxParDeclinaison groupes = co_await service->obtenirTousPrixSpeciauxProduit(12);
//     const qint64 id = co_await service->ajouterPrixSpecial(prix);
#include "entites/prix_special.h"
#include "services/data_management/service_entite_base.h"

#include <QCoro/QCoroTask>
#include <exception>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

class WorkerPrixSpeciauxApi;
class WorkerPrixSpeciauxMysql;
class WorkerPrixSpeciauxSqlite;

class ServicePrixSpeciaux : public ServiceEntiteBase {
public:
    ServicePrixSpeciaux(std::shared_ptr<ServiceDebug> debug, std::shared_ptr<WorkerPrixSpeciauxSqlite> workerLocal);
    ~ServicePrixSpeciaux() override;

    QString nomService() const override { return QStringLiteral("ServicePrixSpeciaux"); }

    // Combination id (0: the whole product) → its prices in the order read, groups in the
    // order of first appearance. The memory group when there is one; else the local store
    // (the selected shop and every shop when a shop is selected), fetched from the shop first
    // when the product was never loaded and has no local price. The product counts as loaded
    // only once a fetch succeeded. Never fails: an error is logged and gives an empty map,
    // which is not kept.
    QCoro::Task<PrixSpeciauxParDeclinaison> obtenirTousPrixSpeciauxProduit(qint64 idProduit);
    // The same for a screen that shows the list: a failed read or fetch is passed on (logged),
    // never answered as an empty list.
    QCoro::Task<PrixSpeciauxParDeclinaison> lireTousPrixSpeciauxProduit(qint64 idProduit);
    // The product's prices from the shop (the method of the product fetch), saved locally when
    // there are any. Never fails: an error is logged and gives an empty list.
    QCoro::Task<QList<PrixSpecial>> recupererPrixSpeciauxProduit(qint64 idProduit);

    // Products with a price of their own and combinations with a price (of the selected shop
    // and of every shop when a shop is selected): the local store on the web-service method,
    // the shop database otherwise. Never fail: an error is logged and gives an empty set.
    QCoro::Task<QSet<qint64>> recupererIdsProduitsAvecPrixSpeciaux();
    QCoro::Task<QSet<qint64>> recupererIdsDeclinaisonsAvecPrixSpeciaux();
    // Every shop's prices of the product from the local store, latest end first; empty
    // (logged) on failure.
    QCoro::Task<QList<PrixSpecial>> obtenirPrixSpeciauxProduit(qint64 idProduit);

    // Each writes the shop first (the method of the product creation, change or deletion),
    // then the local store, then drops the product's memory group. Failures are logged and
    // passed on; a refused deletion is one.
    QCoro::Task<qint64> ajouterPrixSpecial(PrixSpecial prix);
    QCoro::Task<> modifierPrixSpecial(PrixSpecial prix);
    QCoro::Task<> supprimerPrixSpecial(qint64 idSpecificPrice, qint64 idProduit);

    // Empties the local tables and the memory groups; a failure is passed on.
    QCoro::Task<> viderCacheSQLite();

private:
    // On the current server as it stands: neither getter connects it. Without one, an error
    // "erreurs.aucun_serveur_connecte".
    QCoro::Task<std::shared_ptr<WorkerPrixSpeciauxApi>> _obtenirWorkerApi();
    QCoro::Task<std::shared_ptr<WorkerPrixSpeciauxMysql>> _obtenirWorkerMysql();
    // A fetch of a product's prices: `complet` false when the shop's answer held items the read
    // set aside (the product then does not count as loaded).
    struct PrixRecuperes {
        QList<PrixSpecial> prix;
        bool complet = true;
    };
    // The fetch and its save; none (logged) when the fetch failed, its error then in `erreur`
    // when given (as thrown: the screens tell a refusal from an unreachable shop by its kind).
    QCoro::Task<std::optional<PrixRecuperes>> _recupererEtSauvegarder(qint64 idProduit,
                                                                      std::shared_ptr<std::exception_ptr> erreur = {});
    // The body of both list reads: a failed fetch gives what the local store holds, its error
    // in `echec` when given; a local read's failure is passed on.
    QCoro::Task<PrixSpeciauxParDeclinaison> _lireTous(qint64 idProduit, std::shared_ptr<std::exception_ptr> echec);
    // The id of the price the shop created without naming it: the product's prices read again
    // from the shop through the road of the creation (and saved), the newest one of the same
    // rule. An error when there is none.
    QCoro::Task<qint64> _retrouverIdCree(PrixSpecial prix, bool parApi);
    void _oublierGroupe(qint64 idProduit);

    std::shared_ptr<WorkerPrixSpeciauxSqlite> workerLocal;
};
