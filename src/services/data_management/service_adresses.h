#pragma once
// The postal addresses of the shop's suppliers (no customer's): the last list in the
// configuration manager's memory, read cache-first through the method configured for reading
// suppliers, fetched addresses stored locally, and the addresses the supplier service hands
// over saved. Two instances exist (the locator's and the supplier service's own); both share
// that memory list. The supplier web-service worker takes the locator's and calls
// obtenirAdresses with its defaults.
#include "entites/adresse.h"
#include "services/data_management/helper_service.h"
#include "services/data_management/service_entite_base.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>

class WorkerAdresseApi;
class WorkerAdresseMysql;
class WorkerAdresseSqlite;

class ServiceAdresses : public ServiceEntiteBase {
public:
    using RappelProgression = ::RappelProgression;

    ServiceAdresses(std::shared_ptr<ServiceDebug> debug, std::shared_ptr<WorkerAdresseSqlite> workerLocal);
    ~ServiceAdresses() override;

    QString nomService() const override { return QStringLiteral("ServiceAdresses"); }

    // Every supplier address: the memory list when filled and no synchronisation is forced,
    // else the cache-first read, kept in memory. Failures are logged and raised again.
    virtual QCoro::Task<QList<Adresse>> obtenirAdresses(bool forcerSynchronisation = false,
                                                        RappelProgression onProgression = {});
    // Saved in one batch, then the memory list dropped. A failure is logged and passed on.
    QCoro::Task<> sauvegarderAdresses(QList<Adresse> adresses);
    // The shop's supplier addresses replace the local ones; answer the local list afterwards.
    QCoro::Task<QList<Adresse>> recupererAdressesBDD(RappelProgression onProgression = {});
    QCoro::Task<QList<Adresse>> recupererAdressesAPI(RappelProgression onProgression = {});
    // Empties the local address table; a failure is passed on.
    QCoro::Task<> viderCacheSQLite();

private:
    QCoro::Task<std::shared_ptr<WorkerAdresseApi>> _obtenirWorkerApi();
    QCoro::Task<std::shared_ptr<WorkerAdresseMysql>> _obtenirWorkerMysql();
    // Not `complete`: the addresses are added and updated, none pruned.
    QCoro::Task<> _sauvegarderRecuperation(QList<Adresse> adresses, RappelProgression progression, bool complete);

    std::shared_ptr<WorkerAdresseSqlite> workerLocal;
};
