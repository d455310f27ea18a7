#pragma once
// The shop's brands ("manufacturers") through the web service or the Admin API: reads per
// shop, by id and of ids and names, creation and update (XML or JSON by the server's kind of
// API), shop associations, deletions, and the brand's logo. Built for one operation with the
// debug log and the current server.
#include "donnees/workers/commun/valeur_champ_distant.h"
#include "entites/marque.h"
#include "entites/serveur.h"
#include "plateforme/map_ordonnee.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class ApiMarquesFournisseurs;
class ServiceDebug;

class WorkerMarqueApi {
public:
    WorkerMarqueApi(std::shared_ptr<ServiceDebug> debug, Serveur serveur);
    ~WorkerMarqueApi();

    QCoro::Task<QList<Marque>> recupererMarquesPourBoutiqueAPI(qint64 idBoutique);
    QCoro::Task<std::optional<Marque>> recupererMarqueParIdAPI(qint64 idMarque);
    // Maps of "id_manufacturer" and "name".
    QCoro::Task<QList<Ligne>> recupererMarquesMinimalesAPI();

    // The new id; -1 when the web service confirmed without a readable id.
    QCoro::Task<qint64> ajouterMarque(bool active, std::optional<QString> description, QString nom,
                                      std::optional<QList<MarqueLangue>> traductions);
    // Sent to the brand's first shop, else to the selected one; without translations only the
    // id, name and flag are sent, and the shop keeps its texts.
    QCoro::Task<> modifierMarque(Marque marque, std::optional<QList<MarqueLangue>> traductions);
    // Only these fields of a brand the local store does not hold (ApiMarquesFournisseurs::modifierChamps).
    QCoro::Task<> modifierChampsMarque(qint64 id, QList<ValeurChampDistant> champs, std::optional<qint64> idShop);
    // Never fails: false (logged) when the shop did not take it.
    QCoro::Task<bool> associerMarqueABoutique(Marque marque, qint64 idBoutique);
    // One DELETE per id; only a configuration failure is raised. The ids the shop refused.
    QCoro::Task<QList<qint64>> supprimerMarques(QList<qint64> ids);

    // Never fail: false (logged) when the logo could not be sent or deleted.
    QCoro::Task<bool> uploaderImageMarque(qint64 idMarque, QString chemin);
    QCoro::Task<bool> supprimerImageMarque(qint64 idMarque);

    // --- Bodies and parsing (reached by the tests) ---
    QString _construireXmlMarquePourCreationOuModification(bool active, const std::optional<QString>& description,
                                                           const QString& nom,
                                                           const std::optional<QList<MarqueLangue>>& traductions,
                                                           std::optional<qint64> idMarque = std::nullopt) const;
    Ligne _construireJsonMarque(bool active, const std::optional<QString>& description, const QString& nom,
                                const std::optional<QList<MarqueLangue>>& traductions) const;
    // An answer that cannot be decoded gives an empty list.
    QList<Marque> _parserMarquesDepuisJson(const QString& json) const;

private:
    std::shared_ptr<ServiceDebug> _debug;
    Serveur _serveur;
    std::unique_ptr<ApiMarquesFournisseurs> _api;
};
