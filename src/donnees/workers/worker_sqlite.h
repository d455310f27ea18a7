#pragma once
// Owner of the one connection to the local database: finds the file, opens it at schema
// version 2 (creating or upgrading it), checks it at every open and hands it to every local
// worker. It also keeps the saved servers, whose four secrets live in the secure credential
// store and never in the table, and the load markers.
#include "config/enumerations.h"
#include "donnees/workers/base_sqlite.h"
#include "entites/serveur.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class CoffreIdentifiants;
class ServiceDebug;

class WorkerSqlite : public QObject {
    Q_OBJECT
public:
    static constexpr int versionSchema = 2;

    // Without a store, the desktop keyring is used.
    explicit WorkerSqlite(std::shared_ptr<ServiceDebug> debug, std::shared_ptr<CoffreIdentifiants> coffre = {},
                          QObject* parent = nullptr);
    ~WorkerSqlite() override;

    // Replaces the file in the documents folder by another (tests, or a chosen location);
    // takes effect at the next initialiserBaseSQLite.
    void definirCheminBaseDonnees(const QString& chemin);

    QCoro::Task<> initialiserBaseSQLite();

    // The open connection; throws "erreurs.base_donnees_non_initialisee" while none is open.
    std::shared_ptr<BaseSqlite> database() const;
    bool estOuverte() const { return _base != nullptr; }

    // "<Documents>/Quorbelin/Quorbelin-DATA.db" (the folder created private when missing), or
    // the path given to definirCheminBaseDonnees.
    QString obtenirCheminBaseDonnees();

    // Saved servers.
    QCoro::Task<QList<Serveur>> lireServeurs();
    QCoro::Task<std::optional<Serveur>> lireServeurParId(QString identifiant);
    QCoro::Task<std::optional<Serveur>> lireServeurActuel();
    QCoro::Task<> definirServeurActuel(QString identifiant);
    QCoro::Task<> insererServeur(Serveur serveur);
    QCoro::Task<> mettreAJourEtatConnexionServeur(QString identifiant, EtatConnexion etat);
    QCoro::Task<> deconnecterTousLesServeurs();
    QCoro::Task<> supprimerServeur(QString identifiant);

    // Load markers: a kind of data loaded once into the cache.
    QCoro::Task<> marquerEntiteVerifiee(QString cle, QString syncMode = QStringLiteral("api"));
    QCoro::Task<bool> estEntiteVerifiee(QString cle);
    QCoro::Task<> resetTousFlagsSync();

private:
    QCoro::Task<> ouvrir();
    QCoro::Task<> verifierTables(std::shared_ptr<BaseSqlite> base);
    QCoro::Task<> proteger(std::shared_ptr<BaseSqlite> base);
    QCoro::Task<Serveur> versServeur(Ligne ligne);
    QCoro::Task<Ligne> rangerSecrets(Ligne ligne);

    std::shared_ptr<ServiceDebug> _debug;
    std::shared_ptr<CoffreIdentifiants> _coffre;
    QString _cheminImpose;
    std::shared_ptr<BaseSqlite> _base;
};
