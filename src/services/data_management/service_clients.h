#pragma once
// The shop's customers: the cache-first list, the count of stored customers, creation, the
// change of one field and deletion. Nothing is journalled: a change is written to the local
// store, then to the shop at once through the configured backend.
//
//     auto service = obtenirInstance<ServiceClients>();
//     const QList<Client> clients = co_await service->obtenirClients(false, QList<qint64>{2});
//     co_await service->modifierClientParChamp(QStringLiteral("lastname"), 7, QStringLiteral("Martin"));
#include "entites/client.h"
#include "services/data_management/service_entite_base.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class WorkerClientApi;
class WorkerClientMysql;
class WorkerClientSqlite;

class ServiceClients : public ServiceEntiteBase {
public:
    ServiceClients(std::shared_ptr<ServiceDebug> debug, std::shared_ptr<WorkerClientSqlite> workerLocal);
    ~ServiceClients() override;

    QString nomService() const override { return QStringLiteral("ServiceClients"); }

    // The cache-first list under the method of `recupererClients`. Without a shop list, the
    // local read keeps the selected shop's customers when a shop is selected; with a non-empty
    // one, only the customers of those shops come back, in their order.
    QCoro::Task<QList<Client>> obtenirClients(bool forcerSynchronisation = false,
                                              std::optional<QList<qint64>> idsBoutiques = std::nullopt);
    // Fetch every customer from the shop and replace the local ones with them; the fetched list.
    QCoro::Task<QList<Client>> recupererClientsBDD();
    QCoro::Task<QList<Client>> recupererClientsAPI();
    QCoro::Task<qint64> compterClients();

    // Creates the customer in the shop (the web service hashes the password itself; the
    // database road stores its bcrypt hash), in the shop's group for new customers
    // ("PS_CUSTOMER_GROUP", read then; group 3 when the shop has none) as its default and only
    // group, reads it back, stores it locally and returns it.
    // The typed password reaches neither the local store nor any log.
    QCoro::Task<Client> ajouterClient(bool active, std::optional<DateHeure> dateNaissance, QString email,
                                      qint64 idGender, qint64 idShop, bool newsletter, QString nom, QString motDePasse,
                                      QString prenom);
    // Writes one field locally, then to the shop. Only the customer editor's fields and
    // "nom", "prenom", "company", "siret", "note": any other name (the password among them)
    // is refused before anything is written. A shop that refuses, or no longer has the
    // customer, raises the error; the local row keeps the new value.
    QCoro::Task<> modifierClientParChamp(QString champ, qint64 idClient, QString nouvelleValeur);
    // Deletes in the shop, then locally; customers the shop refused to delete stay local and
    // the deletion fails.
    QCoro::Task<> supprimerClients(QList<qint64> idsClients);

    // From the local store only.
    QCoro::Task<std::optional<Client>> lireClientParId(qint64 idClient);
    QCoro::Task<> viderCacheSQLite();

    // The column a field name writes; none for a name that may not be changed.
    static std::optional<QString> colonneClient(const QString& champ);

private:
    QCoro::Task<std::shared_ptr<WorkerClientApi>> _obtenirWorkerApi();
    QCoro::Task<std::shared_ptr<WorkerClientMysql>> _obtenirWorkerMysql();

    std::shared_ptr<WorkerClientSqlite> workerLocal;
};
