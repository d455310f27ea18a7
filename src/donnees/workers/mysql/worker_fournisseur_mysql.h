#pragma once
// The shop's suppliers and their addresses, read and written directly in its database. Built
// for one operation with the open connection, the table prefix and the debug log; logs under
// "WorkerFournisseurMysql". The twin of the brand worker (MarquesFournisseursMysql), with
// lenient ids and addresses.
#include "donnees/workers/mysql/marques_fournisseurs_mysql.h"
#include "entites/fournisseur.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class ConnexionMysql;
class ServiceDebug;

class WorkerFournisseurMysql {
public:
    // A refused prefix: ErreurSimple "erreurs.prefixe_tables_invalide".
    WorkerFournisseurMysql(std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                           std::shared_ptr<ServiceDebug> debug);

    // Maps of `id_supplier` (0 when it does not read) and `name`, by name.
    QCoro::Task<QList<Ligne>> recupererFournisseursMinimalesBDD();
    // Every supplier with its translations, shop ids and live supplier addresses (none of a
    // customer), by name.
    QCoro::Task<QList<Fournisseur>> recupererFournisseursBDD();
    // The supplier with its translations and its addresses that are not deleted; nothing
    // when no row has that id.
    QCoro::Task<std::optional<Fournisseur>> recupererFournisseurParIdBDD(qint64 idFournisseur);
    // Maps of `id_supplier` and `id_shop`.
    QCoro::Task<QList<Ligne>> recupererSupplierShopBDD();
    // One transaction: the base row (an insert id of 0 fails with
    // "erreurs.id_fournisseur_cree_impossible"), one language-1 row from a non-empty
    // description, the link to the shop. Returns the supplier as created; a failure is logged
    // ("erreurs.erreur_ajout_fournisseur") and passed on.
    QCoro::Task<Fournisseur> ajouterFournisseur(QString nom, std::optional<QString> description, bool active,
                                                qint64 idShop);
    // One transaction: translations, shop links, then the suppliers; their addresses stay.
    QCoro::Task<> supprimerFournisseurs(QList<qint64> ids);

    // One transaction: name, flag and date, the translations when some are given, the
    // address's phone, street, city, postcode and country when one is given.
    QCoro::Task<> modifierFournisseurComplet(Fournisseur fournisseur, std::optional<Adresse> adresse = std::nullopt,
                                             std::optional<QList<FournisseurLangue>> traductions = std::nullopt);
    // Only these fields of a supplier the local store does not hold (MarquesFournisseursMysql::modifierChamps).
    QCoro::Task<> modifierChampsFournisseur(qint64 id, QList<ValeurChampDistant> champs);
    QCoro::Task<> sauvegarderTraductionsFournisseurs(QList<FournisseurLangue> traductions);
    QCoro::Task<> associerFournisseurABoutiques(qint64 idFournisseur, QList<qint64> shopIds);
    QCoro::Task<> dissocierFournisseurDeBoutiques(qint64 idFournisseur, QList<qint64> shopIds);

private:
    // The supplier's addresses that are not deleted, by id.
    QCoro::Task<QList<Adresse>> _obtenirAdressesFournisseur(qint64 idFournisseur);

    std::shared_ptr<ConnexionMysql> _connexion;
    QString _prefixe;
    std::shared_ptr<ServiceDebug> _debug;
    MarquesFournisseursMysql _tables;
};
