#pragma once
// Owner of the one connection to the local database: finds the file, opens it at schema
// version 4 (creating or upgrading it), checks it at every open and hands it to every local
// worker. It also keeps the saved servers, whose four secrets live in the secure credential
// store and never in the table, and the load markers.
#include "config/enumerations.h"
#include "donnees/workers/sqlite/base_sqlite.h"
#include "entites/serveur.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class CoffreIdentifiants;
class ServiceDebug;

class WorkerSqlite : public QObject {
    Q_OBJECT
public:
    static constexpr int versionSchema = 4;

    // Without a store, the desktop keyring is used.
    explicit WorkerSqlite(std::shared_ptr<ServiceDebug> debug, std::shared_ptr<CoffreIdentifiants> coffre = {},
                          QObject* parent = nullptr);
    ~WorkerSqlite() override;

    // Replaces the file in the documents folder by another (tests, or a chosen location);
    // takes effect at the next initialiserBaseSQLite.
    void definirCheminBaseDonnees(const QString& chemin);

    // Opens (creating or upgrading) the file; never waits on the credential store.
    QCoro::Task<> initialiserBaseSQLite();

    // Moves secrets a file written before they were protected still holds in clear into the
    // credential store. The store may wait on the user (a keyring to unlock): it runs once the
    // home window shows. A server whose secrets cannot be moved keeps them in its row, still
    // usable, with a warning naming it; the next start tries again.
    QCoro::Task<> protegerIdentifiantsEnClair();

    // The open connection; throws "erreurs.base_donnees_non_initialisee" while none is open.
    std::shared_ptr<BaseSqlite> database() const;
    bool estOuverte() const { return _base != nullptr; }

    // "<Documents>/Quorbelin/Quorbelin-DATA.db" (the folder created private when missing), or
    // the path given to definirCheminBaseDonnees.
    QString obtenirCheminBaseDonnees();

    // Saved servers. A save writes the row, then the secrets; when the secrets cannot be
    // stored, the row and the store's entries are put back as they were.
    QCoro::Task<QList<Serveur>> lireServeurs();
    QCoro::Task<std::optional<Serveur>> lireServeurParId(QString identifiant);
    QCoro::Task<std::optional<Serveur>> lireServeurActuel();
    QCoro::Task<> definirServeurActuel(QString identifiant);
    QCoro::Task<> insererServeur(Serveur serveur);
    QCoro::Task<> mettreAJourEtatConnexionServeur(QString identifiant, EtatConnexion etat);
    QCoro::Task<> deconnecterTousLesServeurs();
    // Puts a last-connection date back (none: never connected); the rest of the row is kept.
    QCoro::Task<> retablirDerniereConnexionServeur(QString identifiant, std::optional<DateHeure> date);
    QCoro::Task<> supprimerServeur(QString identifiant);

    // Load markers: a kind of data loaded once into the cache.
    QCoro::Task<> marquerEntiteVerifiee(QString cle, QString syncMode = QStringLiteral("api"));
    QCoro::Task<bool> estEntiteVerifiee(QString cle);
    QCoro::Task<> resetTousFlagsSync();

private:
    QCoro::Task<> ouvrir();
    QCoro::Task<> verifierTables(std::shared_ptr<BaseSqlite> base);
    // Column of a secret → its value, nothing for none.
    using SecretsServeur = QHash<QString, std::optional<QString>>;

    void restreindreAcces(const QString& chemin);
    QCoro::Task<> protegerServeur(std::shared_ptr<BaseSqlite> base, Ligne ligne);
    QCoro::Task<> attendreProtection();
    QCoro::Task<Serveur> versServeur(Ligne ligne);
    QCoro::Task<> ecrireSecret(QString identifiant, QString nomServeur, QString colonne, std::optional<QString> valeur);
    QCoro::Task<> etiqueterEntree(QString cle, QString nomServeur, QString colonne);
    QCoro::Task<> annulerSauvegarde(std::shared_ptr<BaseSqlite> base, Serveur serveur, std::optional<Ligne> precedente,
                                    SecretsServeur anciens, QStringList ecrits);
    void signalerRestaurationImpossible(const QString& nomServeur);

    std::shared_ptr<ServiceDebug> _debug;
    std::shared_ptr<CoffreIdentifiants> _coffre;
    QString _cheminImpose;
    std::shared_ptr<BaseSqlite> _base;
    QFuture<void> _protection;
};
