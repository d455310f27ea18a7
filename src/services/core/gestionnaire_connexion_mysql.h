#pragma once
// The one connection of the process to the MySQL database of the current server (the saved
// profile that is current and connected). Every direct-database operation asks for it just
// before use: it is opened on first need, reopened when the current server changes, probed
// ("SELECT 1") at every hand-out and reopened when the probe fails. Concurrent callers share
// one creation (and one reconnection); statements of all callers go over the one connection
// one after another, on the database thread this manager owns.
#include "donnees/workers/mysql/connexion_mysql.h"
#include "entites/serveur.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class ServiceDebug;

class GestionnaireConnexionMysql {
public:
    // The current server, or none (GestionnaireServeurs::lireServeurActuel).
    using LecteurServeurActuel = std::function<QCoro::Task<std::optional<Serveur>>()>;

    GestionnaireConnexionMysql(std::shared_ptr<ServiceDebug> debug, LecteurServeurActuel lireServeurActuel,
                               OptionsConnexionMysql options = {});
    // Closes the connection and stops the database thread once no connection is held.
    ~GestionnaireConnexionMysql();
    GestionnaireConnexionMysql(const GestionnaireConnexionMysql&) = delete;
    GestionnaireConnexionMysql& operator=(const GestionnaireConnexionMysql&) = delete;

    // The open connection of the current server. Fails with ErreurSimple
    // "erreurs.connexion_mysql_non_disponible" when there is no current server or it is not
    // `connecte` (nothing is opened then), and with the creation's failure (see
    // ConnexionMysql::ouvrir); every failure is logged as "erreurs.erreur_obtention_worker_mysql".
    QCoro::Task<std::shared_ptr<ConnexionMysql>> lireConnexion();
    // Opens a fresh connection to the server (the server manager connecting it, before it is
    // `connecte`) and hands it over; fails as the creation does.
    QCoro::Task<std::shared_ptr<ConnexionMysql>> initialiserConnexion(Serveur serveur);
    // Closes the open connection, if any, and forgets it; never fails.
    QCoro::Task<> fermerConnexion();

private:
    // Closes the current connection, opens one to the server, logs the shop's version, reads
    // its time zone and logs the success; a failure is logged as
    // "erreurs.erreur_creation_connexion_mysql" and passed on.
    QCoro::Task<> _creerNouvelleConnexion(Serveur serveur);
    QCoro::Task<bool> _verifierConnexion(std::shared_ptr<ConnexionMysql> connexion);
    // Logs the shop's version and gives the connection the shop's clock (`PS_TIMEZONE` of its
    // configuration); an unread configuration or an unknown zone is logged and leaves the
    // system's zone.
    QCoro::Task<> _lireConfigurationBoutique(std::shared_ptr<ConnexionMysql> connexion);

    QCoro::Task<std::shared_ptr<ConnexionMysql>> lireConnexionSansJournal();
    // A creation that the callers arriving meanwhile wait for instead of starting their own.
    QCoro::Task<> creerPartagee(Serveur serveur);
    // Waits for the pending creation; its failure is the caller's.
    QCoro::Task<> attendreCreation();
    // The open connection; ErreurSimple "erreurs.connexion_mysql_non_disponible" when none.
    std::shared_ptr<ConnexionMysql> connexionOuverte() const;

    std::shared_ptr<ServiceDebug> _debug;
    LecteurServeurActuel _lireServeurActuel;
    OptionsConnexionMysql _options;
    std::shared_ptr<FilMysql> _fil;
    std::shared_ptr<ConnexionMysql> _connexion; // with its server (ConnexionMysql::serveur)
    std::optional<QFuture<std::exception_ptr>> _creationEnCours;
};
