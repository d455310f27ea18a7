#pragma once
// The method table of the application: for each kind of operation, whether it goes through the
// shop's API or straight to its database, and how products are fetched. Every entity service
// asks it before each read or write. Stored as one JSON text under the setting
// "configuration_methodes", loaded once at start-up, saved whole at every change.
//
//     auto methodes = obtenirInstance<GestionnaireConfigurationMethodes>();
//     const MethodeOperation m = methodes->lireMethode(TypeOperation::modifierProduit);
//     const bool parApi = m == MethodeOperation::api || m == MethodeOperation::apiSeul;
//     co_await methodes->definirMethode(TypeOperation::recupererProduits, MethodeOperation::api);
#include "config/enumerations.h"
#include "entites/configuration_methodes.h"
#include "plateforme/map_ordonnee.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>

class ServiceDebug;
class WorkerConfigSqlite;
class WorkerSqlite;

class GestionnaireConfigurationMethodes {
public:
    // Starts with the default table. Needs the open local database: fails with ErreurSimple
    // "erreurs.base_donnees_non_initialisee" otherwise.
    GestionnaireConfigurationMethodes(std::shared_ptr<ServiceDebug> debug, std::shared_ptr<WorkerSqlite> workerSqlite);
    ~GestionnaireConfigurationMethodes();

    // Start-up: the stored table replaces the default one. Without a stored table the default
    // stays (a warning, nothing written); an unreadable one is logged and the default used.
    // Never fails.
    QCoro::Task<> chargerConfigurationMethodes();

    // The stored method of the operation; without one, the operation's only method when it has
    // exactly one, else `api`.
    MethodeOperation lireMethode(TypeOperation operation) const;
    static QList<MethodeOperation> lireMethodesDisponibles(TypeOperation operation);
    // The products mode, `lazy` when none is stored.
    ModeRecuperationDonnees lireModeRecuperation() const;

    // Sets and saves a method the operation allows; otherwise fails with
    // "erreurs.methode_indisponible". Failures are logged and passed on.
    QCoro::Task<> definirMethode(TypeOperation operation, MethodeOperation methode);
    // Sets and saves the products mode (a failed save fails the call), then copies it onto the
    // server profile in use: the current server, else the one connected most recently. That
    // copy never fails (a warning).
    QCoro::Task<> definirModeRecuperationGlobal(ModeRecuperationDonnees mode);
    // The same with `full` (the global search needs every product).
    QCoro::Task<> definirModeRecuperation();

    // Presets, saved: every operation that allows it through the API; through the database;
    // additions and deletions through the API and the rest through the database (the default).
    QCoro::Task<> configurerApiPourTout();
    QCoro::Task<> configurerBddPourTout();
    QCoro::Task<> configurerModeApiEtBdd();
    // The preset of a connection mode and the products mode, saved. Never fails (logged).
    QCoro::Task<> configurerMethodesSelonServeur(ModeConnexion mode, ModeRecuperationDonnees modeRecuperation);
    // The products mode of the current server's saved profile, saved, the methods kept. Never
    // fails (logged).
    QCoro::Task<> appliquerModeRecuperationServeur(ModeRecuperationDonnees modeRecuperation);

    // Writes the whole table. A failure is logged and passed on as
    // "erreurs.erreur_recuperation_donnees"; the table in memory keeps the change.
    QCoro::Task<> sauvegarderConfiguration();

    // Operations counted per method label: "API", "Base de données", "API seul".
    MapOrdonnee<QString, int> lireStatistiquesUtilisation() const;
    // The operations under the translation key of their entity family, in enumeration order.
    static MapOrdonnee<QString, QList<TypeOperation>> lireOperationsParCategorie();

private:
    // Sets the method of every operation that allows it.
    void appliquerMethodePartout(MethodeOperation methode);
    void appliquerModeApiEtBdd();

    std::shared_ptr<ServiceDebug> _debug;
    std::unique_ptr<WorkerConfigSqlite> _workerConfig;
    ConfigurationMethodes _configuration;
};
