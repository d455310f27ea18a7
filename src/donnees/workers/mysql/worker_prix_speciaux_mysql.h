#pragma once
// The shop's specific prices read and written directly in its MySQL database. Built for one
// operation on the connection of GestionnaireConnexionMysql::lireConnexion; messages go out under
// "WorkerPrixSpecialMysql". The reads are in the statement log; creation, change and deletion
// are not, and log their outcome instead.
#include "entites/prix_special.h"
#include "plateforme/map_ordonnee.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

class ConnexionMysql;
class ServiceDebug;

class WorkerPrixSpeciauxMysql {
public:
    // The prefix is checked (ErreurSimple "erreurs.prefixe_tables_invalide" when refused).
    WorkerPrixSpeciauxMysql(std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                            std::shared_ptr<ServiceDebug> debug);

    // The prices of the product and of its combinations, latest start first. A failure is
    // logged and gives an empty list.
    QCoro::Task<QList<PrixSpecial>> recupererPrixSpeciauxProduitBDD(qint64 idProduit);
    // The same read, its failure passed on (the statement's own log lines only).
    QCoro::Task<QList<PrixSpecial>> lirePrixSpeciauxProduitBDD(qint64 idProduit);
    // The products with a product-level price, and the combinations with a price: of that
    // shop and of every shop (id_shop 0) when a shop is given, else of all. A failure is logged
    // and gives an empty set.
    QCoro::Task<QSet<qint64>> recupererIdsProduitsAvecPrixSpeciauxBDD(std::optional<qint64> idShop);
    QCoro::Task<QSet<qint64>> recupererIdsDeclinaisonsAvecPrixSpeciauxBDD(std::optional<qint64> idShop);
    // Creates the price (its id is not used; no price rule, cart or shop group) and returns the
    // new id. An open start or end is written as the shop's zero date, a percentage reduction
    // as the shop's fraction (15 % as 0.15; read back as 15). Failures are logged and
    // passed on, as for the change and the deletion.
    QCoro::Task<qint64> ajouterPrixSpecial(PrixSpecial prix);
    QCoro::Task<> modifierPrixSpecial(PrixSpecial prix);
    // Deleting an id that has no row succeeds.
    QCoro::Task<> supprimerPrixSpecial(qint64 idPrixSpecial);

private:
    QCoro::Task<QSet<qint64>> lireIds(QString colonne, QString condition, std::optional<qint64> idShop,
                                      QString cleErreur);

    // A row read leniently: ids and quantities that do not read are 0 (the quantity 1), the
    // type "percentage" and the tax flag set when missing; a zero start or end is kept as
    // PrixSpecial::dateZero(), a missing one is now, or now + 30 days for the end.
    static PrixSpecial _construirePrixSpecial(const Ligne& ligne);
    // A real, an integer or a numeric text; 0 for anything else.
    static double _convertirDecimal(const QVariant& valeur);

    std::shared_ptr<ConnexionMysql> _connexion;
    QString _prefixe;
    std::shared_ptr<ServiceDebug> _debug;
};
