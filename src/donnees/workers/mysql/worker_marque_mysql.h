#pragma once
// The shop's brands (its manufacturers), read and written directly in its database. Built for
// one operation with the open connection, the table prefix and the debug log; logs under
// "WorkerMarqueMysql". The supplier worker is its twin (MarquesFournisseursMysql).
#include "donnees/workers/mysql/marques_fournisseurs_mysql.h"
#include "entites/marque.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class ConnexionMysql;
class ServiceDebug;

class WorkerMarqueMysql {
public:
    // A refused prefix: ErreurSimple "erreurs.prefixe_tables_invalide".
    WorkerMarqueMysql(std::shared_ptr<ConnexionMysql> connexion, QString prefixe, std::shared_ptr<ServiceDebug> debug);

    // Maps of `id_manufacturer` (an integer, else ErreurTypeValeur) and `name`, by name.
    QCoro::Task<QList<Ligne>> recupererMarquesMinimalesBDD();
    // Every brand with its translations in language order, the description of the lowest
    // language and its shop ids, by name. Statement failures pass on; a row that does not read:
    // ErreurSimple "erreurs.erreur_recuperation_donnees".
    QCoro::Task<QList<Marque>> recupererMarquesBDD();
    // The brand with its translations, no shop ids; nothing when no row has that id.
    QCoro::Task<std::optional<Marque>> recupererMarqueParIdBDD(qint64 idMarque);
    // Maps of `id_manufacturer` and `id_shop`.
    QCoro::Task<QList<Ligne>> recupererManufacturerShopBDD();
    // One transaction: the base row, the translations (copies of the given ones with the new
    // id, else one language-1 row from a non-empty description), the link to the shop. Returns
    // the new id; a failure is logged ("erreurs.erreur_ajout_marque") and passed on.
    QCoro::Task<qint64> ajouterMarque(QString nom, std::optional<QString> description, bool active, qint64 idShop,
                                      QList<MarqueLangue> traductions = {});
    // One transaction: translations, shop links, then the brands; products keep their brand
    // id. Nothing for no ids.
    QCoro::Task<> supprimerMarques(QList<qint64> ids);

    // One transaction: name, flag and date, then the translations when some are given.
    QCoro::Task<> modifierMarqueComplet(Marque marque, std::optional<QList<MarqueLangue>> traductions = std::nullopt);
    // Only these fields of a brand the local store does not hold (MarquesFournisseursMysql::modifierChamps).
    QCoro::Task<> modifierChampsMarque(qint64 id, QList<ValeurChampDistant> champs);
    // One upsert of manufacturer_lang; `meta_keywords` is left out when the shop lacks it.
    QCoro::Task<> sauvegarderTraductionsMarques(QList<MarqueLangue> traductions);
    // One shop link per shop, in order; a failure stops there and is passed on.
    QCoro::Task<> associerMarqueABoutiques(qint64 idMarque, QList<qint64> shopIds);
    QCoro::Task<> dissocierMarqueDeBoutiques(qint64 idMarque, QList<qint64> shopIds);

private:
    // The reads, the translation reads of one or all brands and the row mapper are the shared
    // ones of MarquesFournisseursMysql.
    MarquesFournisseursMysql _tables;
};
