#pragma once
// The shop's orders and order states: the cache-first list, one order with its lines, the
// states in the selected language, one customer's orders, and the change of an order's state,
// written to the local store and then to the shop at once (nothing is journalled).
//
//     auto service = obtenirInstance<ServiceCommandes>();
//     const std::optional<Commande> commande = co_await service->lireCommandeParId(42, false);
//     co_await service->modifierStatutCommande(42, 4);
#include "entites/commande.h"
#include "services/data_management/service_entite_base.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class WorkerCommandeApi;
class WorkerCommandeMysql;
class WorkerCommandeSqlite;

class ServiceCommandes : public ServiceEntiteBase {
public:
    ServiceCommandes(std::shared_ptr<ServiceDebug> debug, std::shared_ptr<WorkerCommandeSqlite> workerLocal);
    ~ServiceCommandes() override;

    QString nomService() const override { return QStringLiteral("ServiceCommandes"); }

    // The cache-first list (newest first) under the method of `recupererCommandes`. Without a
    // shop list, the local read keeps the selected shop's orders when a shop is selected; with
    // a non-empty one, only the orders of those shops come back, in their order.
    QCoro::Task<QList<Commande>> obtenirCommandes(std::optional<QList<qint64>> idsBoutiques = std::nullopt,
                                                  bool forcerSynchronisation = false);
    // Every order from the shop replacing the local ones, and the states of the selected
    // language; the fetched orders. The web service also loads the customers when none is
    // stored, so that the orders can be named.
    QCoro::Task<QList<Commande>> recupererCommandesBDD();
    QCoro::Task<QList<Commande>> recupererCommandesAPI();
    // The stored order with its lines; fetched from the shop (and stored) when forced, not
    // stored, or stored without lines. A failed fetch is logged and gives the stored copy
    // when there is one, else it is raised.
    QCoro::Task<std::optional<Commande>> lireCommandeParId(qint64 idCommande, bool forcerSynchronisation);
    // The states stored for the selected language, fetched and stored first when none is named
    // in it.
    QCoro::Task<QList<StatutCommande>> obtenirStatutsCommande();
    // Writes the new state to the shop, then locally (with a history row). On the database road
    // a state that needs the shop's own work (invoice, delivery slip, e-mail, stock) goes
    // through the web service when the profile has one, else it is refused with the reason
    // (ErreurSimple "erreurs.statut_commande_exige_service_web"), nothing written. A refusal is
    // raised; the local order keeps the state the shop has.
    QCoro::Task<> modifierStatutCommande(qint64 idCommande, qint64 idStatut);
    // The customer's stored orders; when there are none, the shop's, stored and returned.
    QCoro::Task<QList<Commande>> lireCommandesClient(qint64 idClient);
    // Empties the orders, their lines and history; a failure is passed on.
    QCoro::Task<> viderCacheSQLite();

private:
    QCoro::Task<std::shared_ptr<WorkerCommandeApi>> _obtenirWorkerApi();
    QCoro::Task<std::shared_ptr<WorkerCommandeMysql>> _obtenirWorkerMysql();
    // The states of that language from the shop, through the road given.
    QCoro::Task<QList<StatutCommande>> _recupererStatuts(bool parApi, qint64 idLangue);
    // Fetches and stores the states of the selected language; a failure is only logged.
    QCoro::Task<> _synchroniserStatuts(bool parApi);

    std::shared_ptr<WorkerCommandeSqlite> workerLocal;
};
