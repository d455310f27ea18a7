#pragma once
// The web-service work shared by the brand and supplier workers, whose shop resources
// ("manufacturers", "suppliers") have one shape: reads per shop, by id and of ids and names,
// creations and updates (XML or JSON by the server's kind of API), shop associations and
// deletions. Each worker describes its resource once and turns its entities into the neutral
// records below and back.
#include "donnees/workers/commun/valeur_champ_distant.h"
#include "entites/serveur.h"
#include "plateforme/date_heure.h"
#include "plateforme/map_ordonnee.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class ServiceDebug;

// The texts of one language (brands also have a short description).
struct TextesMarqueFournisseurApi {
    qint64 idLangue = 1;
    QString description;
    QString descriptionCourte;
    QString metaTitre;
    QString metaDescription;
    QString metaMotsCles;
};

// One brand or supplier as the shop gives it.
struct MarqueFournisseurApi {
    qint64 id = 0;
    QString nom;
    bool active = false;
    DateHeure dateCreation;
    DateHeure dateModification;
    QList<TextesMarqueFournisseurApi> langues;
    QList<qint64> shopIds;
};

struct RessourceMarquesFournisseursApi {
    QString source;             // "WorkerMarqueApi": log source and request label
    QString ressource;          // "manufacturers"
    QString singulier;          // "manufacturer"
    QString cleIdMinimale;      // "id_manufacturer"
    bool descriptionCourte;     // the short description is read and written
    bool lectureParChemin;      // read by id at "<ressource>/<id>", else with "filter[id]"
    bool echecParsingLeve;      // an undecodable answer is logged and raised, else empty
    QString libelle;            // "Marque": the entity label
    QString motAssociation;     // "marque": in the association failure
    QString cleAjout;           // "erreurs.erreur_ajout_marque"
    QString cleModification;    // "erreurs.erreur_modification_marque"
    QString cleSuppression;     // the configuration failure of a deletion…
    QString parametreSuppression; // …its parameter…
    QString prefixeSuppression; // …and the text before the error's
};

class ApiMarquesFournisseurs {
public:
    ApiMarquesFournisseurs(RessourceMarquesFournisseursApi description, std::shared_ptr<ServiceDebug> debug,
                           Serveur serveur);

    QCoro::Task<QList<MarqueFournisseurApi>> lirePourBoutique(qint64 idBoutique);
    QCoro::Task<std::optional<MarqueFournisseurApi>> lireParId(qint64 id);
    // Maps of the id (under cleIdMinimale) and "name"; an item without a positive integer id
    // is skipped with a warning; every failure passes on.
    QCoro::Task<QList<Ligne>> lireMinimales();

    QCoro::Task<qint64> ajouter(bool active, std::optional<QString> description, QString nom,
                                std::optional<QList<TextesMarqueFournisseurApi>> traductions);
    // Sent to the first of `shopIds`, else to the selected shop.
    QCoro::Task<> modifier(qint64 id, bool active, QString nom, QList<qint64> shopIds,
                           std::optional<QList<TextesMarqueFournisseurApi>> traductions);
    // Only these fields, laid over the entity as the shop holds it (read before the PUT): for
    // an entity the local store does not hold. In shop `idShop` when above 0, else in the
    // selected shop's context; the texts of either table are not kept per shop.
    QCoro::Task<> modifierChamps(qint64 id, QList<ValeurChampDistant> champs, std::optional<qint64> idShop);
    // Never fails: false (logged) when the shop did not take it.
    QCoro::Task<bool> associer(qint64 id, bool active, std::optional<QString> description, QString nom,
                               QList<TextesMarqueFournisseurApi> langues, qint64 idBoutique);
    // One DELETE per id; only a configuration failure is raised. The ids the shop refused.
    QCoro::Task<QList<qint64>> supprimer(QList<qint64> ids);

    // Translations, when given and not empty, write every language; else a description gives
    // language 1 (whole, short at 200, the name at 128 as meta title, cleaned at 255 as meta
    // description); else no language element.
    QString construireXml(bool active, const std::optional<QString>& description, const QString& nom,
                          const std::optional<QList<TextesMarqueFournisseurApi>>& traductions,
                          std::optional<qint64> id = std::nullopt) const;
    Ligne construireJson(bool active, const std::optional<QString>& description, const QString& nom,
                         const std::optional<QList<TextesMarqueFournisseurApi>>& traductions) const;
    QList<MarqueFournisseurApi> parser(const QString& json) const;

    const RessourceMarquesFournisseursApi& description() const { return _description; }

private:
    // The language texts a body carries, by the three cases of construireXml.
    QList<TextesMarqueFournisseurApi> languesCorps(const std::optional<QString>& description, const QString& nom,
                                                   const std::optional<QList<TextesMarqueFournisseurApi>>& traductions) const;
    QString entite(const QString& nom) const;

    RessourceMarquesFournisseursApi _description;
    std::shared_ptr<ServiceDebug> _debug;
    Serveur _serveur;
};
