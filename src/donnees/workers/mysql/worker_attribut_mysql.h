#pragma once
// Attribute groups and attribute values in the shop's database: prefix + "attribute_group",
// "attribute_group_lang", "attribute_group_shop", "attribute", "attribute_lang",
// "attribute_shop". Holds only the debug log; every operation takes the open connection and the
// table prefix (refused unless valid: ErreurSimple, before any statement) and logs its
// statements under "WorkerAttributMysql". Nothing is caught here: a failing statement ends the
// operation with its error (MysqlException for a server error).
#include "entites/groupe_attribut.h"
#include "plateforme/map_ordonnee.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class ConnexionMysql;
class LignesIndexees;
class ServiceDebug;

class WorkerAttributMysql {
public:
    explicit WorkerAttributMysql(std::shared_ptr<ServiceDebug> debug);

    // Every group with its names (by position, then id), and unless `seulementGroupes` every
    // value with its names: two statements at most. Shop ids are left empty (see the shop-link
    // reads).
    QCoro::Task<QList<GroupeAttribut>> recupererGroupesBDD(std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                                           bool seulementGroupes);
    // The groups of these ids with their values; no statement for no ids.
    QCoro::Task<QList<GroupeAttribut>> recupererGroupesParIdsBDD(std::shared_ptr<ConnexionMysql> connexion,
                                                                 QString prefixe, QList<qint64> idsGroupes);
    // The groups owning these values, with all their values; no statement for no ids.
    QCoro::Task<QList<GroupeAttribut>> recupererGroupesDepuisValeursBDD(std::shared_ptr<ConnexionMysql> connexion,
                                                                        QString prefixe, QList<qint64> idsValeurs);
    QCoro::Task<std::optional<GroupeAttribut>> recupererGroupeParIdBDD(std::shared_ptr<ConnexionMysql> connexion,
                                                                       QString prefixe, qint64 idGroupe);
    // Rows of the group statement (id_attribute_group, is_color_group, group_type, position,
    // id_lang, name, public_name) and of the value statement (id_attribute,
    // id_attribute_group, color, position, id_lang, name) to groups: a colour group when
    // is_color_group is 1, "select" for a NULL type, names from the first (lowest language)
    // row, "" without one, a NULL colour kept as none.
    static QList<GroupeAttribut> _parserGroupesEtValeurs(const LignesIndexees& lignesGroupes,
                                                         const LignesIndexees& lignesValeurs);

    // Every link row, as {"id_attribute_group" or "id_attribute", "id_shop"} integers.
    QCoro::Task<QList<Ligne>> recupererAttributeGroupShopBDD(std::shared_ptr<ConnexionMysql> connexion,
                                                             QString prefixe);
    QCoro::Task<QList<Ligne>> recupererAttributeShopBDD(std::shared_ptr<ConnexionMysql> connexion, QString prefixe);

    // One field (HelperWorkerMysql::modifierChampEntite): of a group "is_color_group",
    // "group_type", "position", and per language "name"/"nom", "public_name"; of a value
    // "color", "position", and per language "name"/"nom".
    QCoro::Task<> modifierGroupeParChamp(std::shared_ptr<ConnexionMysql> connexion, QString prefixe, qint64 idGroupe,
                                         QString champ, QString valeur, std::optional<qint64> idLangue,
                                         std::optional<qint64> idShop);
    QCoro::Task<> modifierValeurParChamp(std::shared_ptr<ConnexionMysql> connexion, QString prefixe, qint64 idValeur,
                                         QString champ, QString valeur, std::optional<qint64> idLangue);

    // Links or unlinks the group, shop by shop in list order; the first failure stops.
    QCoro::Task<> associerGroupeABoutiques(std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                           qint64 idGroupe, QList<qint64> idsShops);
    QCoro::Task<> dissocierGroupeDeBoutiques(std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                             qint64 idGroupe, QList<qint64> idsShops);

    // Creations, each one transaction: the base row, its names (their ids replaced by the new
    // one), its shop links; the new id. A group goes to the shops given, shop 1 when none are
    // given (an empty list links none); a value to shop 1, with "" for no colour.
    QCoro::Task<qint64> ajouterGroupe(std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                      std::optional<QList<qint64>> idsShops, bool estGroupeCouleur, qint64 position,
                                      QList<AttributGroupeLangue> traductions, QString typeGroupe);
    QCoro::Task<qint64> ajouterValeur(std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                      std::optional<QString> couleur, qint64 idGroupe, qint64 position,
                                      QList<ValeurAttributLangue> traductions);

    // Deletions, each one transaction; nothing for no ids. Groups go with their values; rows of
    // other tables that refer to them (combinations) are left.
    QCoro::Task<> supprimerGroupes(std::shared_ptr<ConnexionMysql> connexion, QString prefixe, QList<qint64> idsGroupes);
    QCoro::Task<> supprimerValeurs(std::shared_ptr<ConnexionMysql> connexion, QString prefixe, QList<qint64> idsValeurs);

private:
    std::shared_ptr<ServiceDebug> _debug;
};
