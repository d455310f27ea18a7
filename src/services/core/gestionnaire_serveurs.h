#pragma once
// The saved server profiles, which of them is current and in which connection state each one
// is; connecting one (database and API tests, then it becomes current), the automatic
// connection every service asks for before reaching the shop, the detection of lost
// connections from error texts, and disconnecting. Connection changes are published on
// changementConnexionStream.
//
//     auto serveurs = obtenirInstance<GestionnaireServeurs>();
//     co_await serveurs->ajouterServeur(profil);            // validated; bad input stores nothing
//     serveurs->annulerConnexionEnCours();                  // stops a running connection at its next checkpoint
//     co_await serveurs->connecterServeur(profil.identifiant);
//     const bool connecte = co_await serveurs->assurerConnexion(); // before any request to the shop
//     co_await serveurs->signalerErreurConnexion(texteErreur(erreur)); // after a failed one
#include "entites/serveur.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class ConnexionMysql;
class ServiceDebug;
class ServiceTestConnexion;
class WorkerSqlite;

// The work around a connection that belongs to the managers and services beside this one (the
// methods' presets, the caches, the change queue, the shop's configuration and categories):
// the wiring registers it, so that this manager does not depend on them. An empty step is
// skipped.
struct EtapesConnexion {
    // The methods' preset of a connection mode with a products mode; a products mode alone.
    std::function<QCoro::Task<>(ModeConnexion, ModeRecuperationDonnees)> configurerMethodes;
    std::function<QCoro::Task<>(ModeRecuperationDonnees)> appliquerModeRecuperation;
    // Every cache wiped (another server's data was cached); the memory caches reset.
    std::function<QCoro::Task<>()> viderCaches;
    std::function<void()> reinitialiserServices;
    // The change queue reads its entries again and starts a pass at once.
    std::function<QCoro::Task<>()> reprendreQueue;
    // The shop's configuration lists read again, then the best image types chosen; throws
    // the first failure once every read ended.
    std::function<QCoro::Task<>()> lireConfiguration;
    // The categories read again from the shop.
    std::function<QCoro::Task<>()> lireCategories;
};

class GestionnaireServeurs : public QObject {
    Q_OBJECT
public:
    GestionnaireServeurs(std::shared_ptr<WorkerSqlite> workerSqlite, std::shared_ptr<ServiceDebug> debug,
                         std::shared_ptr<ServiceTestConnexion> testConnexion, QObject* parent = nullptr);
    ~GestionnaireServeurs() override;

    // --- Saved profiles ---

    // Every profile by name, the one whose data the local cache holds marked
    // possedeDonneesLocales. A failure is logged and passed on.
    QCoro::Task<QList<Serveur>> lireServeurs();
    // The profile, or nothing (also on a failure, logged).
    QCoro::Task<std::optional<Serveur>> lireServeurParId(QString identifiant);
    QCoro::Task<bool> serveurExiste(QString identifiant);
    // The saved profile marked current, or nothing. Kept in memory once found (while none is
    // current, every call reads the store again); callers that arrive while a read runs share
    // it. A failed read is logged and passed on to every waiting caller.
    QCoro::Task<std::optional<Serveur>> lireServeurActuel();

    // Validates and saves a new profile; an identifier or a name already saved is refused
    // (names compare trimmed and case-blind: the journal sends changes by name). Failures are
    // logged and passed on, and store nothing.
    QCoro::Task<> ajouterServeur(Serveur serveur);
    // Validates and saves a profile that exists (a new name another profile holds is
    // refused, as on adding), keeping which server is current and its
    // connection state. For the current server the memory copy is dropped; a new connection
    // mode applies its method preset, a new products mode only that mode (the per-operation
    // methods the user set stay). A failure is logged and passed on.
    QCoro::Task<> modifierServeur(Serveur serveur);
    // Saves the API address the shop itself redirected the current profile to: the same shop
    // at a new address, so the local data stays its own and the connection goes on.
    QCoro::Task<> corrigerAdresseApi(Serveur serveur);
    // Deletes a profile, disconnecting it first when it is connected. Failures logged, passed on.
    QCoro::Task<> supprimerServeur(QString identifiant);
    // The name a clone of a profile so named starts with: the first free "Copie de …".
    QCoro::Task<QString> nomCopieLibre(QString nomSource);

    // Ends the connection stream: nothing is published afterwards.
    void dispose();

    // The steps run around a connection (replacing those set before).
    void definirEtapesConnexion(EtapesConnexion etapes);

    // --- Connecting ---

    // Connects a saved server: tests its database and API as its connection mode asks, then
    // makes it current and `connecte` and publishes it. A failure leaves it `erreurConnexion`
    // (the previous current server stays current) and is passed on; a cancelled attempt leaves
    // it `deconnecte` and throws ConnexionAnnuleeException.
    QCoro::Task<> connecterServeur(QString identifiant);
    // Stops the running connection attempts at their next checkpoint.
    void annulerConnexionEnCours();
    // Whether the current server is connected, connecting it when it is not. One attempt at a
    // time: callers arriving meanwhile share its answer. Never fails.
    QCoro::Task<bool> assurerConnexion();
    // After a failed operation: when its text is a connection error and the current server is
    // not already in error, that server becomes `erreurConnexion` and is published. Never fails.
    QCoro::Task<> signalerErreurConnexion(QString texte);
    // Closes the shared database connection, resets the field limits and the memory caches,
    // and sets the server `deconnecte` (`connexionPerdue` when a step fails, the failure
    // passed on). Publishes nothing.
    QCoro::Task<> deconnecterServeur(QString identifiant);

    // After a connection to another server than the one whose data the cache held: the shop's
    // languages, image types, tax rules groups, shops and countries read again together, then
    // the best image types chosen. Only with `change` and a current server; never fails.
    QCoro::Task<> synchroniserDonneesConfiguration(bool change);
    // The categories read again from the shop. Only with a current server; never fails.
    QCoro::Task<> synchroniserCategoriesEnArrierePlan();
    // Called by the change queue after a successful replay: a current server in
    // `erreurConnexion` becomes `connecte`, is published, and the changes that failed for want
    // of a connection are retried in the background. Never fails.
    QCoro::Task<> signalerReconnexionReussie();

    // True when the text holds one of the connection-error markers (case-sensitive); the change
    // queue judges its failures with the same list.
    static bool _estErreurConnexion(const QString& texte);
    // The saved server whose data the local cache holds: the latest last connection (a strictly
    // later one wins, so of equal dates the first of the list); none when none ever connected.
    static std::optional<Serveur> serveurDonneesLocales(const QList<Serveur>& serveurs);
    // What identifies the shop a profile reaches (connection mode, API kind and address, key or
    // client, database host, port, name and table prefix), as a SHA-256 in hex: no secret in it.
    // Another value for the same profile means another shop, whose data the cache does not hold.
    static QString empreinteBoutique(const Serveur& serveur);
    // The shop a profile reaches as people read it: the API's host, port and path, or the
    // database's host, port and name. No secret in it.
    static QString libelleBoutique(const Serveur& serveur);
    // The identity of the shop the current profile names; none without a current profile.
    QCoro::Task<std::optional<QString>> empreinteBoutiqueActuelle();

Q_SIGNALS:
    // A connection change: after a connection, and after a lost one is detected.
    void changementConnexionStream(const Serveur& serveur);
    // The current server is reachable again after being disconnected or in error: the changes
    // that failed for want of a connection may be retried.
    void reconnexionEtablie();

private:
    // A name, then the database host or the API address its connection mode needs; a text of
    // blanks counts as empty. Throws a plain error carrying the translated message.
    void _validerServeur(const Serveur& serveur) const;
    // A plain error naming the name when another saved profile holds it.
    QCoro::Task<> _refuserNomPris(Serveur serveur);
    QCoro::Task<> _mettreAJourEtatConnexion(QString identifiant, EtatConnexion etat);
    QCoro::Task<> _definirServeurActuel(QString identifiant);
    QCoro::Task<> _deconnecterTousLesServeurs();
    void _invaliderCache();
    void _publier(const Serveur& serveur);

    // What an attempt did so far, for its failure path.
    struct SuiviConnexion {
        // Set once this server was made current for another server's cached data, cleared
        // once that data was wiped: in between the cache does not hold this server's data.
        bool effacementAttendu = false;
    };
    // Steps 4 to 19 of a connection; `ticket` is the cancellation count at its start.
    QCoro::Task<> _etapesConnexion(Serveur serveur, quint64 ticket, std::shared_ptr<SuiviConnexion> suivi);
    // Throws ConnexionAnnuleeException when a cancellation came after the attempt started.
    void _pointDeControle(quint64 ticket) const;
    QCoro::Task<bool> _connecterAutomatiquement();
    // "https://<domain>/api/" from the main shop URL of shop 1; none when it has no plain
    // domain or on failure (logged).
    QCoro::Task<std::optional<QString>> _recupererUrlSiteDepuisShopUrl(std::shared_ptr<ConnexionMysql> connexion);
    // The reference codes' limits from the product table's varchar columns.
    QCoro::Task<> _detecterLimitesColonnesIdentifiants(std::shared_ptr<ConnexionMysql> connexion);
    // Once, at the connection of a profile that left the shop of that identity: its changes
    // typed for that shop and still waiting are held, said as an important warning.
    QCoro::Task<> _annoncerModificationsRetenues(QString nomServeur, QString empreinteQuittee);
    // The method preset of the server's connection mode when another server's data was cached.
    QCoro::Task<> _appliquerModeRecuperationServeur(Serveur serveur, bool change);
    // Every cache wiped when the server changed, else the memory caches reset; a failure is
    // only a warning.
    QCoro::Task<> _reinitialiserTousLesServices(bool change);

    std::shared_ptr<WorkerSqlite> _workerSqlite;
    std::shared_ptr<ServiceDebug> _debug;
    std::shared_ptr<ServiceTestConnexion> _testConnexion;
    EtapesConnexion _etapes;
    std::optional<Serveur> _serveurActuel;
    std::optional<QFuture<std::optional<Serveur>>> _lectureEnCours;
    // Tells a read that ends after the cache was dropped not to fill it again.
    quint64 _generationCache = 0;
    std::optional<QFuture<bool>> _connexionAutoEnCours;
    // Raised by annulerConnexionEnCours; an attempt is cancelled once it moved past its start.
    quint64 _annulations = 0;
    bool _dispose = false;
};
