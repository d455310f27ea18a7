#pragma once
// Features and feature values in the shop's database: prefix + "feature", "feature_lang",
// "feature_shop", "feature_value", "feature_value_lang" (values have no shop table). Holds only
// the debug log; every operation takes the open connection and the table prefix (refused unless
// valid: ErreurSimple, before any statement) and logs its statements under
// "WorkerCaracteristiqueMysql". Reads and writes end with the failing statement's error
// (MysqlException for a server error); the deletions log theirs first.
#include "entites/groupe_caracteristique.h"
#include "plateforme/map_ordonnee.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class ConnexionMysql;
class LignesIndexees;
class ServiceDebug;

class WorkerCaracteristiqueMysql {
public:
    explicit WorkerCaracteristiqueMysql(std::shared_ptr<ServiceDebug> debug);

    // Every feature with its names (by position, then id), and unless `seulementGroupes` every
    // value with its texts: two statements at most. Shop ids are left empty; no value reads as
    // custom (the column is not read).
    QCoro::Task<QList<GroupeCaracteristique>> recupererCaracteristiquesBDD(std::shared_ptr<ConnexionMysql> connexion,
                                                                           QString prefixe, bool seulementGroupes);
    // The features of these ids with their values, in position order; no statement for no ids.
    QCoro::Task<QList<GroupeCaracteristique>> recupererCaracteristiquesParIdsBDD(
        std::shared_ptr<ConnexionMysql> connexion, QString prefixe, QList<qint64> idsCaracteristiques);
    QCoro::Task<std::optional<GroupeCaracteristique>> recupererCaracteristiqueParIdBDD(
        std::shared_ptr<ConnexionMysql> connexion, QString prefixe, qint64 idCaracteristique);
    // Rows of the feature statement (id_feature, position, id_lang, name) and of the value
    // statement (id_feature_value, id_feature, id_lang, value) to features, by the attribute
    // groups' rule.
    static QList<GroupeCaracteristique> _parserCaracteristiquesEtValeurs(const LignesIndexees& lignesCaracteristiques,
                                                                          const LignesIndexees& lignesValeurs);

    // Every link row, as {"id_feature", "id_shop"} integers.
    QCoro::Task<QList<Ligne>> recupererFeatureShopBDD(std::shared_ptr<ConnexionMysql> connexion, QString prefixe);

    // One field (HelperWorkerMysql::modifierChampEntite): of a feature "position", and per
    // language "name"/"nom"; of a value "position", "custom" (1 or 0), and per language "value".
    // A value's position is left out, with a warning the first time, on a shop whose
    // `feature_value` has no `position` (before 9.x); the connection remembers it.
    QCoro::Task<> modifierCaracteristiqueParChamp(std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                                  qint64 idCaracteristique, QString champ, QString valeur,
                                                  std::optional<qint64> idLangue, std::optional<qint64> idShop);
    QCoro::Task<> modifierValeurParChamp(std::shared_ptr<ConnexionMysql> connexion, QString prefixe, qint64 idValeur,
                                         QString champ, QString valeur, std::optional<qint64> idLangue,
                                         std::optional<qint64> idShop);

    // Links or unlinks the feature, shop by shop in list order; the first failure stops.
    QCoro::Task<> associerCaracteristiqueABoutiques(std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                                    qint64 idCaracteristique, QList<qint64> idsShops);
    QCoro::Task<> dissocierCaracteristiqueDeBoutiques(std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                                      qint64 idCaracteristique, QList<qint64> idsShops);

    // Creations, each one transaction: the base row, its names (their ids replaced by the new
    // one) and, for a feature, its shop links (the shops given, shop 1 when none are given, none
    // for an empty list); the new id.
    QCoro::Task<qint64> ajouterCaracteristique(std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                               std::optional<QList<qint64>> idsShops, qint64 position,
                                               QList<CaracteristiqueLangue> traductions);
    QCoro::Task<qint64> ajouterValeur(std::shared_ptr<ConnexionMysql> connexion, QString prefixe, bool personnalisee,
                                      qint64 idCaracteristique, QList<ValeurCaracteristiqueLangue> traductions);

    // Deletions, each one transaction; nothing for no ids. Features go with their values; rows
    // of other tables that refer to them (products' features) are left. A failure is logged
    // ("workers.erreur_suppression_caracteristiques", "…_valeurs_caracteristiques") and passed on.
    QCoro::Task<> supprimerCaracteristiques(std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                            QList<qint64> idsCaracteristiques);
    QCoro::Task<> supprimerValeurs(std::shared_ptr<ConnexionMysql> connexion, QString prefixe, QList<qint64> idsValeurs);

private:
    std::shared_ptr<ServiceDebug> _debug;
};
