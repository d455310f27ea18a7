#pragma once
// The shop's countries with their names in every language, and the shop's default country.
// The list lives in the configuration manager's memory (`pays`) and in the local store; the
// method configured for fetching suppliers also fetches their countries.
//
//     auto service = obtenirInstance<ServicePays>();
//     const QList<Pays> pays = co_await service->obtenirPays();            // names in language 1
//     const std::optional<int> idPays = co_await service->lirePaysParDefaut();
#include "entites/pays.h"
#include "services/data_management/helper_service.h"
#include "services/data_management/service_entite_base.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <memory>
#include <optional>

class WorkerConfigurationMysql;
class WorkerPaysApi;
class WorkerPaysMysql;
class WorkerPaysSqlite;

class ServicePays : public ServiceEntiteBase {
public:
    ServicePays(std::shared_ptr<ServiceDebug> debug, std::shared_ptr<WorkerPaysSqlite> workerLocal);
    ~ServicePays() override;

    QString nomService() const override { return QStringLiteral("ServicePays"); }

    // The memory list when there is one (even empty) and no refresh is forced; otherwise the
    // cache-first read (language 1), kept in memory. A failure is passed on, the memory list
    // left as it was.
    QCoro::Task<QList<Pays>> obtenirPays(bool forcerSynchronisation = false, RappelProgression onProgression = {});
    // The fetch from the shop's database (names in that language, 1 when none) saved with every
    // name of every language; answers the local list in language 1.
    QCoro::Task<QList<Pays>> recupererPaysBDD(std::optional<qint64> idLangue = std::nullopt,
                                              RappelProgression onProgression = {});
    // The same through the shop's API, the names taken from the countries themselves.
    QCoro::Task<QList<Pays>> recupererPaysAPI(RappelProgression onProgression = {});
    // The memory value, else the shop's "PS_COUNTRY_DEFAULT" through the method configured for
    // `recupererConfiguration`, stored. Never fails: a failure is logged and gives none.
    QCoro::Task<std::optional<int>> lirePaysParDefaut();
    // Deletes every local country and country name; a failure is passed on.
    QCoro::Task<> viderCacheSQLite();

private:
    QCoro::Task<std::shared_ptr<WorkerPaysMysql>> _obtenirWorkerMysql();
    QCoro::Task<std::shared_ptr<WorkerPaysApi>> _obtenirWorkerApi();
    // Through the open connection of the connected server; nothing connects it here.
    QCoro::Task<std::optional<qint64>> _recupererIdPaysDepuisBDD();
    // Fails with "erreurs.aucun_serveur_connecte" unless the current server is connected.
    QCoro::Task<std::optional<qint64>> _recupererIdPaysDepuisAPI();

    std::shared_ptr<WorkerPaysSqlite> workerLocal;
};
