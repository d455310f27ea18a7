#pragma once
// The shop's orders, their lines and the order states, read directly from its MySQL database,
// and the change of an order's state there. Built for one operation on the connection of
// GestionnaireConnexionMysql::lireConnexion; every statement is in the statement log under
// "WorkerCommandeMysql".
#include "entites/commande.h"
#include "plateforme/map_ordonnee.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class ConnexionMysql;
class ServiceDebug;

class WorkerCommandeMysql {
public:
    // The prefix is checked (ErreurSimple "erreurs.prefixe_tables_invalide" when refused).
    WorkerCommandeMysql(std::shared_ptr<ConnexionMysql> connexion, QString prefixe, std::shared_ptr<ServiceDebug> debug);

    // Every order of every shop, newest first, with its customer's "first last" name (none when
    // the customer row is gone) and its currency's ISO code; lines and state empty. A row that cannot be read fails the
    // whole read with ErreurSimple "erreurs.erreur_recuperation_donnees" (logged).
    QCoro::Task<QList<Commande>> recupererCommandesBDD();
    // The same for one customer's orders.
    QCoro::Task<QList<Commande>> recupererCommandesClientBDD(qint64 idClient);
    // The order with its lines and its current state (named in language 1), or nothing; the
    // lines are read only when the order exists.
    QCoro::Task<std::optional<Commande>> recupererCommandeParIdBDD(qint64 idCommande);
    // The order's lines by line id.
    QCoro::Task<QList<LigneCommande>> recupererLignesCommandeBDD(qint64 idCommande);
    // The state named in language 1, or nothing. A row whose id or flags are not integers
    // fails with ErreurTypeValeur.
    QCoro::Task<std::optional<StatutCommande>> recupererStatutCommandeBDD(qint64 idStatut);
    // The states not deleted, named in that language ("" without a translation), by id.
    QCoro::Task<QList<StatutCommande>> recupererStatutsCommandeBDD(qint64 idLangue);
    // Gives the order the state as the shop would, or not at all, in one transaction. A state
    // whose flags ask the shop for an invoice, a delivery slip, an e-mail or a stock movement
    // (work the database alone cannot do as the shop does it) writes nothing and gives the
    // translation keys of that work. Otherwise the order takes the state, `valid` from the
    // state's "logable" flag, and its history row (employee 0), dated by the shop's clock; an empty list.
    // An unknown or deleted state: ErreurSimple "erreurs.statut_commande_inconnu". Failures are
    // logged ("erreurs.erreur_modification_commande") and passed on.
    QCoro::Task<QStringList> modifierStatutCommande(qint64 idCommande, qint64 idStatut);

private:
    QCoro::Task<QList<Commande>> lireCommandes(QString requete, QVariantList parametres);
    QString selectionCommandes() const;
    QString selectionStatuts() const;

    Commande _mapperVersCommande(const Ligne& ligne) const;
    static LigneCommande _mapperVersLigneCommande(const Ligne& ligne);
    static StatutCommande _mapperVersStatutCommande(const Ligne& ligne);

    std::shared_ptr<ConnexionMysql> _connexion;
    QString _prefixe;
    std::shared_ptr<ServiceDebug> _debug;
};
