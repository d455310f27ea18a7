#pragma once
// The products of the local store as the product screens, the change queue and the rollback
// use them: reads by id, the local write of one changed field, the journalled changes of a
// field, of the categories and of the attributes, their replay to the shop through the
// configured backend, and the shop links in the shop's database.
//
//     auto service = obtenirInstance<ServiceProduits>();
//     const bool connecte = co_await service->modifierProduitParChamp(QStringLiteral("price"), 7, QStringLiteral("19.9"));
#include "entites/produit.h"
#include "services/data_management/service_entite_base.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <variant>

class WorkerProduitApi;
class WorkerProduitMysql;
class WorkerProduitSqlite;

class ServiceProduits : public ServiceEntiteBase {
public:
    // What the replay passes along with a change: a combination id, or the product's records.
    using ParametreProduit = std::variant<std::monostate, qint64, QList<ProduitLangue>>;

    ServiceProduits(std::shared_ptr<ServiceDebug> debug, std::shared_ptr<WorkerProduitSqlite> workerLocal);
    ~ServiceProduits() override;

    QString nomService() const override { return QStringLiteral("ServiceProduits"); }

    // The local product; with a tax group, its price with taxes computed.
    QCoro::Task<std::optional<Produit>> lireProduitParId(qint64 idProduit);
    // The local product with every detail; none on failure (logged).
    QCoro::Task<std::optional<Produit>> lireProduitComplet(qint64 idProduit);
    QCoro::Task<QMap<qint64, QString>> lireLegendesImages(QList<qint64> idsImages);
    QCoro::Task<> viderCacheSQLite();

    // Writes one changed field into the local store; `idDeclinaison` names the combination of
    // a "declinaison_…" or "quantity" field.
    QCoro::Task<> modifierEntiteLocalement(Produit produit, QString champ, QString nouvelleValeur,
                                           std::optional<qint64> idLangue = std::nullopt,
                                           std::optional<qint64> idDeclinaison = std::nullopt);

    // The journalled change of one field: the local write, a pending journal entry and a pass
    // of the queue when connected. "erreurs.produit_introuvable" for a product not stored;
    // LimitationApiException for a shop removal through the web service. Answers whether a
    // server is connected.
    QCoro::Task<bool> modifierProduitParChamp(QString champ, qint64 idProduit, QString nouvelleValeur,
                                              std::optional<QString> ancienneValeur = std::nullopt,
                                              std::optional<qint64> idDeclinaison = std::nullopt,
                                              std::optional<qint64> idLangue = std::nullopt);
    QCoro::Task<> modifierCategoriesProduit(qint64 idCategorieDefaut, qint64 idProduit, QList<qint64> idsCategories);
    QCoro::Task<> modifierAttributsProduit(QList<AttributProduit> attributs, std::optional<qint64> idDeclinaison,
                                           qint64 idProduit);
    // Feature links typed as new text (no value id) first get a value of their feature created
    // in the shop, then the links are journalled with those ids.
    QCoro::Task<> modifierCaracteristiquesProduit(QList<CaracteristiqueProduit> caracteristiques, qint64 idProduit,
                                                  std::optional<qint64> idDeclinaison = std::nullopt);

    // Sends one journalled change to the shop, then writes what the shop now holds locally.
    QCoro::Task<> modifierEntiteDistante(Produit produit, QString champ, std::optional<qint64> idLangue,
                                         std::optional<qint64> idShop, std::optional<QString> nouvelleValeur,
                                         ParametreProduit parametresSupplementaires,
                                         std::optional<QSet<QString>> champsModifiesBatch = std::nullopt);
    QCoro::Task<> associerBoutiquesMysql(qint64 idProduit, QList<qint64> shopIds);
    QCoro::Task<> dissocierBoutiquesMysql(qint64 idProduit, QList<qint64> shopIds);

    // Takes the shop's combinations into the local copy, keeping every other local value
    // (changes not yet sent included). The local product; never fails (logged).
    QCoro::Task<std::optional<Produit>> obtenirProduitParIdAvecSync(qint64 idProduit);

private:
    QCoro::Task<std::shared_ptr<WorkerProduitApi>> _obtenirWorkerApi();
    QCoro::Task<std::shared_ptr<WorkerProduitMysql>> _obtenirWorkerMysql();
    bool _parApi() const;
    QCoro::Task<Produit> _exigerProduit(qint64 idProduit);

    std::shared_ptr<WorkerProduitSqlite> workerLocal;
};
