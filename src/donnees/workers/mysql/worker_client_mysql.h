#pragma once
// The shop's customers read, created, changed and deleted directly in its MySQL database. Built
// for one operation on the connection of GestionnaireConnexionMysql::lireConnexion; every
// statement is in the statement log under "WorkerClientMysql". Dates are written by the shop's
// clock (its time zone), as the shop's own code writes them. The stored password hash is never
// read, and a new customer's password reaches the database only as its bcrypt hash.
#include "entites/client.h"
#include "plateforme/map_ordonnee.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class ConnexionMysql;
class ServiceDebug;

class WorkerClientMysql {
public:
    // The prefix is checked (ErreurSimple "erreurs.prefixe_tables_invalide" when refused).
    WorkerClientMysql(std::shared_ptr<ConnexionMysql> connexion, QString prefixe, std::shared_ptr<ServiceDebug> debug);

    // The customers not marked deleted, by last then first name, with their order count (every
    // state and shop) and total spent (valid orders, each divided by its conversion rate, in
    // the shop's default currency); group ids empty. A row of the wrong kinds fails the
    // read with ErreurSimple "erreurs.erreur_recuperation_donnees".
    QCoro::Task<QList<Client>> recupererClientsBDD();
    // The live customer with that id, with count, total and group ids; nothing otherwise.
    QCoro::Task<std::optional<Client>> recupererClientParIdBDD(qint64 idClient);
    // Creates the customer in shop group 1 and language 1, with `idGroupe` as its default group
    // and its one group row, and a fresh random secure key (32 hexadecimal digits), in one
    // transaction; returns its id. The password is stored as its bcrypt hash; hash and key are
    // masked in the statement log. Failures are logged ("erreurs.erreur_ajout_client") and
    // passed on, nothing written.
    QCoro::Task<qint64> ajouterClient(bool active, std::optional<DateHeure> dateNaissance, QString email,
                                      qint64 idGender, qint64 idShop, bool newsletter, QString nom,
                                      QString motDePasse, QString prenom, qint64 idGroupe);
    // Writes one field of the customer and its modification date. `champ` is one of nom or
    // lastname, prenom or firstname, email, active, newsletter, company, siret, ape, note,
    // id_gender, birthday; any other name (passwd among them) throws std::invalid_argument
    // before any statement. Flags take "true" or "1" as 1, anything else as 0; the gender is
    // parsed (0 when it does not read); an empty birthday is written "0000-00-00".
    QCoro::Task<> modifierClientParChamp(qint64 idClient, QString champ, QString valeur);
    // Marks the customers deleted and removes their group links, in one transaction; the rows,
    // addresses, carts and orders stay. Nothing for an empty list. Failures are logged
    // ("erreurs.erreur_suppression_client") and passed on.
    QCoro::Task<> supprimerClients(QList<qint64> ids);

private:
    QString selectionClients() const;
    static Client _mapperVersClient(const Ligne& ligne);
    static std::optional<DateHeure> _parserDate(const QVariant& valeur);
    // The customer's group ids; an empty list when the read fails.
    QCoro::Task<QList<qint64>> _obtenirGroupesClient(qint64 idClient);

    std::shared_ptr<ConnexionMysql> _connexion;
    QString _prefixe;
    std::shared_ptr<ServiceDebug> _debug;
};
