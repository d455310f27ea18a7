#pragma once
// The shop's suppliers through the web service or the Admin API, as WorkerMarqueApi does for
// brands (no image): reads per shop, by id and of ids and names, creation and update, shop
// associations and deletions. The suppliers read carry their addresses, which the owner's
// address reader gives (the address service, above this layer). Built for one operation with
// the debug log and the current server.
#include "donnees/workers/commun/valeur_champ_distant.h"
#include "entites/adresse.h"
#include "entites/fournisseur.h"
#include "entites/serveur.h"
#include "plateforme/map_ordonnee.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class ApiMarquesFournisseurs;
class DetachementFournisseurApi;
class ServiceDebug;

// The outcome of a deletion: the ids the shop refused, and the products whose default
// supplier the deletion changed, each with its new one (0: none).
struct SuppressionFournisseursApi {
    QList<qint64> refuses;
    QHash<qint64, qint64> fournisseursParDefaut;
};

class WorkerFournisseurApi {
public:
    // Every address of the shop, in the address service's order.
    using LecteurAdresses = std::function<QCoro::Task<QList<Adresse>>()>;

    WorkerFournisseurApi(std::shared_ptr<ServiceDebug> debug, Serveur serveur, LecteurAdresses lireAdresses);
    ~WorkerFournisseurApi();

    // Addresses are asked once, and only when the read gave suppliers.
    QCoro::Task<QList<Fournisseur>> recupererFournisseursPourBoutiqueAPI(qint64 idBoutique);
    QCoro::Task<std::optional<Fournisseur>> recupererFournisseurParIdAPI(qint64 idFournisseur);
    // Maps of "id_supplier" and "name".
    QCoro::Task<QList<Ligne>> recupererFournisseursMinimalesAPI();

    // The new id; -1 when the web service confirmed without a readable id.
    QCoro::Task<qint64> ajouterFournisseur(bool active, std::optional<QString> description, QString nom,
                                           std::optional<QList<FournisseurLangue>> traductions);
    // Sent to the supplier's first shop, else to the selected one; the addresses are not part of it.
    QCoro::Task<> modifierFournisseur(Fournisseur fournisseur, std::optional<QList<FournisseurLangue>> traductions);
    // Only these fields of a supplier the local store does not hold (ApiMarquesFournisseurs::modifierChamps).
    QCoro::Task<> modifierChampsFournisseur(qint64 id, QList<ValeurChampDistant> champs, std::optional<qint64> idShop);
    // Never fails: false (logged) when the shop did not take it.
    QCoro::Task<bool> associerFournisseurABoutique(Fournisseur fournisseur, qint64 idBoutique);
    // One DELETE per id, each after what points at the supplier in the shop is undone
    // (DetachementFournisseurApi): a supplier whose links, products or addresses the shop
    // kept is not deleted and counts as refused. Only a configuration failure is raised.
    QCoro::Task<SuppressionFournisseursApi> supprimerFournisseurs(QList<qint64> ids);

    // --- Bodies and parsing (reached by the tests) ---
    QString _construireXmlFournisseurPourCreationOuModification(
        bool active, const std::optional<QString>& description, const QString& nom,
        const std::optional<QList<FournisseurLangue>>& traductions,
        std::optional<qint64> idFournisseur = std::nullopt) const;
    Ligne _construireJsonFournisseur(bool active, const std::optional<QString>& description, const QString& nom,
                                     const std::optional<QList<FournisseurLangue>>& traductions) const;
    // An answer that cannot be decoded is logged and raised. No addresses.
    QList<Fournisseur> _parserFournisseursDepuisJson(const QString& json) const;

private:
    std::unique_ptr<ApiMarquesFournisseurs> _api;
    std::unique_ptr<DetachementFournisseurApi> _detachement;
    std::shared_ptr<ServiceDebug> _debug;
    Serveur _serveur;
    LecteurAdresses _lireAdresses;
};
