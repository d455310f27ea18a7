/*
 * Fills the service locator in two coroutines. The first registers ready instances, lazy
 * singletons, per-request factories and bare reservations; the second, run on the open local
 * database, puts lazy singletons in place of the reservations, preloads the configuration and
 * takes back interrupted journal entries. Construction functions find their dependencies with
 * obtenirInstance when they run, so objects are built in the order they are asked for, not in the
 * order of the rows. What matters is therefore that a dependency has a real registration by the
 * time something asks for it.
 */
#include "config/injection_dependances.h"

#include "config/exceptions.h"
#include "donnees/workers/sqlite/worker_adresse_sqlite.h"
#include "donnees/workers/sqlite/worker_attribut_sqlite.h"
#include "donnees/workers/sqlite/worker_boutique_sqlite.h"
#include "donnees/workers/sqlite/worker_caracteristique_sqlite.h"
#include "donnees/workers/sqlite/worker_categorie_sqlite.h"
#include "donnees/workers/sqlite/worker_client_sqlite.h"
#include "donnees/workers/sqlite/worker_commande_sqlite.h"
#include "donnees/workers/sqlite/worker_fournisseur_sqlite.h"
#include "donnees/workers/sqlite/worker_image_type_sqlite.h"
#include "donnees/workers/sqlite/worker_journal_sqlite.h"
#include "donnees/workers/sqlite/worker_langue_sqlite.h"
#include "donnees/workers/sqlite/worker_marque_sqlite.h"
#include "donnees/workers/sqlite/worker_pays_sqlite.h"
#include "donnees/workers/sqlite/worker_prix_speciaux_sqlite.h"
#include "donnees/workers/sqlite/worker_produit_sqlite.h"
#include "donnees/workers/sqlite/worker_sqlite.h"
#include "donnees/workers/sqlite/worker_taxe_sqlite.h"
#include "plateforme/journal_console.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/attributs_bloc.h"
#include "presentation/blocs/caracteristiques_bloc.h"
#include "presentation/blocs/categorie_bloc.h"
#include "presentation/blocs/clients_bloc.h"
#include "presentation/blocs/commandes_bloc.h"
#include "presentation/blocs/configuration_bloc.h"
#include "presentation/blocs/fournisseurs_bloc.h"
#include "presentation/blocs/marques_bloc.h"
#include "presentation/blocs/serveur_bloc.h"
#include "presentation/widgets/dialogs/dialog_options_export.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/core/gestionnaire_connexion_mysql.h"
#include "services/core/gestionnaire_queue_modifications.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/data_management/service_adresses.h"
#include "services/data_management/service_attributs.h"
#include "services/data_management/service_caracteristiques.h"
#include "services/data_management/service_categories.h"
#include "services/data_management/service_clients.h"
#include "services/data_management/service_commandes.h"
#include "services/core/gestionnaire_synchronisation.h"
#include "services/data_management/service_configuration.h"
#include "services/data_management/service_fournisseurs.h"
#include "services/data_management/service_images_categories.h"
#include "services/data_management/service_images_marques.h"
#include "services/data_management/service_images_produits.h"
#include "services/data_management/service_marques.h"
#include "services/data_management/service_pays.h"
#include "services/data_management/service_prix_speciaux.h"
#include "services/data_management/service_produits.h"
#include "plateforme/selecteur_fichiers.h"
#include "services/utils/service_debug.h"
#include "services/utils/service_import.h"
#include "services/utils/service_import_export_serveurs.h"
#include "services/utils/service_journal.h"
#include "services/utils/service_shop_tables.h"
#include "services/utils/service_navigation_web.h"
#include "services/utils/service_test_connexion.h"
#include "services/core/contexte_serveur_api_services.h"
#include "presentation/screens/initialisation_screen.h"
#include "services/core/travaux_connexion_serveur.h"

#include <QSettings>

// The body never awaits, so no other work of the event loop can come between two registrations.
// Apart from the few ready instances passed to enregistrerSingleton, it only stores functions,
// which is why rows may refer to types registered further down or not before the second phase.
QCoro::Task<> configurerInjectionDependances()
{
    auto& localisateur = LocalisateurServices::instance();

    // One row per type, in this order; each argument is looked up when the construction runs.
    localisateur.enregistrerSingletonParesseux<JournalConsole>([] { return std::make_shared<JournalConsole>(); });
    // Built at once, not on demand. A default-constructed QSettings takes its organisation and
    // application names from QCoreApplication, so these have to be set before this function is
    // called.
    localisateur.enregistrerSingleton<QSettings>(std::make_shared<QSettings>());
    // Most constructions below ask for this service, so the first of them to run also builds it,
    // and the console journal with it.
    localisateur.enregistrerSingletonParesseux<ServiceDebug>(
        [] { return std::make_shared<ServiceDebug>(obtenirInstance<JournalConsole>()); });
    localisateur.enregistrerSingletonParesseux<ServiceNavigationWeb>(
        [] { return std::make_shared<ServiceNavigationWeb>(obtenirInstance<ServiceDebug>()); });
    localisateur.enregistrerSingletonParesseux<ServiceShopTables>([] { return std::make_shared<ServiceShopTables>(); });
    // The platform's file dialogs and the export options dialog: the import and export
    // services look them up, tests register their own.
    localisateur.enregistrerSingleton<SelecteurFichiers>(std::make_shared<SelecteurFichiersDialogues>());
    // The template argument is the type that callers ask for; the concrete dialog class is named
    // only in the construction, which lets another implementation take its place without touching
    // the callers.
    localisateur.enregistrerSingleton<DemandeOptionsExport>(std::make_shared<DemandeOptionsExportDialogue>());
    localisateur.enregistrerSingletonParesseux<ServiceImportExportServeurs>([] {
        return std::make_shared<ServiceImportExportServeurs>(obtenirInstance<ServiceDebug>(),
                                                             obtenirInstance<SelecteurFichiers>());
    });
    // A new reader per request: the import dialog reads each file with its own, whose
    // spreadsheet-failure flag speaks of that file only.
    localisateur.enregistrerFabrique<ServiceImport>([] {
        // Only the reader is new at each request. The debug service, the file selector and the
        // settings passed to it are the registered shared instances.
        return std::make_shared<ServiceImport>(obtenirInstance<ServiceDebug>(), obtenirInstance<SelecteurFichiers>(),
                                               obtenirInstance<QSettings>());
    });
    localisateur.enregistrerSingletonParesseux<ServiceTestConnexion>(
        [] { return std::make_shared<ServiceTestConnexion>(obtenirInstance<ServiceDebug>()); });
    // The connection follows the current server that the server manager holds.
    localisateur.enregistrerSingletonParesseux<GestionnaireConnexionMysql>([] {
        // Building the connection needs the debug service only. The server manager is looked up
        // inside the inner function, each time that function is called, so the connection can be
        // created before the manager exists and the current server is read again at each call
        // instead of being fixed at construction.
        return std::make_shared<GestionnaireConnexionMysql>(obtenirInstance<ServiceDebug>(), [] {
            return obtenirInstance<GestionnaireServeurs>()->lireServeurActuel();
        });
    });
    localisateur.enregistrerSingletonParesseux<WorkerSqlite>(
        [] { return std::make_shared<WorkerSqlite>(obtenirInstance<ServiceDebug>()); });
    // A lazy singleton from the start, on a local worker of its own: it can only be built once
    // the local database is open ("erreurs.base_donnees_non_initialisee" before).
    localisateur.enregistrerSingletonParesseux<ServiceCategories>([] {
        // database() is called when the service is built, not when this row is stored, which is
        // what allows the row to be registered before the database is open. The second phase does
        // not replace this row.
        return std::make_shared<ServiceCategories>(
            obtenirInstance<ServiceDebug>(),
            std::make_shared<WorkerCategorieSqlite>(obtenirInstance<WorkerSqlite>()->database(),
                                                    obtenirInstance<ServiceDebug>()));
    });
    localisateur.enregistrerSingletonParesseux<ServiceImagesMarques>(
        [] { return std::make_shared<ServiceImagesMarques>(obtenirInstance<ServiceDebug>()); });
    // A reservation has no construction function: it holds the type's place under a name until
    // initialiserServices() unregisters it and stores a lazy singleton. Each type reserved in this
    // function has its replacement there, so a new reservation here needs a matching row in the
    // second phase.
    localisateur.enregistrerReservation<ServiceImagesCategories>(QStringLiteral("ServiceImagesCategories"));
    localisateur.enregistrerSingletonParesseux<ServiceImagesProduits>(
        [] { return std::make_shared<ServiceImagesProduits>(obtenirInstance<ServiceDebug>()); });
    localisateur.enregistrerSingletonParesseux<GestionnaireSynchronisation>(
        [] { return std::make_shared<GestionnaireSynchronisation>(obtenirInstance<ServiceDebug>()); });
    localisateur.enregistrerReservation<GestionnaireConfiguration>(QStringLiteral("GestionnaireConfiguration"));
    localisateur.enregistrerReservation<ServiceMarques>(QStringLiteral("ServiceMarques"));
    localisateur.enregistrerReservation<ServiceFournisseurs>(QStringLiteral("ServiceFournisseurs"));
    localisateur.enregistrerReservation<ServiceJournal>(QStringLiteral("ServiceJournal"));
    // Looks up what it needs when built, so only from the second phase on.
    localisateur.enregistrerSingletonParesseux<GestionnaireQueueModifications>(
        [] {
            // WorkerJournalSqlite has no row at all in this phase and ServiceJournal only a
            // reservation; initialiserServices() registers both. The queue receives the same
            // journal worker as ServiceJournal, since both look up the one singleton.
            return std::make_shared<GestionnaireQueueModifications>(
                obtenirInstance<ServiceDebug>(), obtenirInstance<WorkerJournalSqlite>(), obtenirInstance<ServiceJournal>());
        },
        [](GestionnaireQueueModifications& queue) { queue.dispose(); });
    localisateur.enregistrerReservation<ServiceAttributs>(QStringLiteral("ServiceAttributs"));
    localisateur.enregistrerReservation<ServiceCaracteristiques>(QStringLiteral("ServiceCaracteristiques"));
    localisateur.enregistrerReservation<ServiceProduits>(QStringLiteral("ServiceProduits"));
    localisateur.enregistrerReservation<ServicePrixSpeciaux>(QStringLiteral("ServicePrixSpeciaux"));
    // Built on the open database: asked for only from the second phase on.
    localisateur.enregistrerSingletonParesseux<GestionnaireConfigurationMethodes>([] {
        // Takes the WorkerSqlite itself, where the services of the second phase take the database
        // it returns. This row is kept as it is by initialiserServices(), which asks for the
        // instance to load the saved methods.
        return std::make_shared<GestionnaireConfigurationMethodes>(obtenirInstance<ServiceDebug>(),
                                                                   obtenirInstance<WorkerSqlite>());
    });
    localisateur.enregistrerReservation<ServiceAdresses>(QStringLiteral("ServiceAdresses"));
    localisateur.enregistrerReservation<ServicePays>(QStringLiteral("ServicePays"));
    localisateur.enregistrerReservation<ServiceClients>(QStringLiteral("ServiceClients"));
    localisateur.enregistrerReservation<ServiceCommandes>(QStringLiteral("ServiceCommandes"));
    // Provides the context through which web-service requests learn the selected shop and keep a
    // redirected API address; without a registered context they name no shop and save no address.
    ContexteServeurApiServices::enregistrer();
    // Stores the address of the second phase and runs nothing of it. Code that has opened the
    // database can then start that phase through the locator.
    localisateur.enregistrerSingleton<PhaseInitialisationServices>(
        std::make_shared<PhaseInitialisationServices>(PhaseInitialisationServices{&initialiserServices}));
    localisateur.enregistrerSingletonParesseux<GestionnaireServeurs>(
        [] {
            // The lookups run when the manager is first requested. The local worker is passed as
            // an object and its database() is not called here, so this function does not itself
            // require an open database.
            auto gestionnaire = std::make_shared<GestionnaireServeurs>(
                obtenirInstance<WorkerSqlite>(), obtenirInstance<ServiceDebug>(), obtenirInstance<ServiceTestConnexion>());
            // Attached right after construction and before the manager is returned to the locator,
            // so no caller can receive a manager that lacks its connection work.
            enregistrerTravauxConnexion(*gestionnaire, obtenirInstance<ServiceDebug>());
            return gestionnaire;
        },
        [](GestionnaireServeurs& gestionnaire) { gestionnaire.dispose(); });
    // A new holder per request: the root view asks once and hands that one to every page.
    localisateur.enregistrerFabrique<ServeurBloc>([] { return std::make_shared<ServeurBloc>(); });
    // A new holder per request: the category page and the product page each keep their own tree.
    localisateur.enregistrerFabrique<CategorieBloc>(
        [] { return std::make_shared<CategorieBloc>(obtenirInstance<ServiceCategories>()); });
    // A new holder per request: the home screen asks once for its settings page.
    localisateur.enregistrerFabrique<ConfigurationBloc>([] { return std::make_shared<ConfigurationBloc>(); });
    // One holder each for the process: every page showing brands, suppliers, attributes or
    // features sees every state. Their services exist from the second phase on.
    localisateur.enregistrerSingletonParesseux<MarquesBloc>(
        [] { return std::make_shared<MarquesBloc>(obtenirInstance<ServiceMarques>()); });
    // Building a holder looks up its service at once. A request made before the second phase would
    // therefore meet the reservation and not a service, so pages that use these holders must open
    // after initialiserServices() has finished.
    localisateur.enregistrerSingletonParesseux<FournisseursBloc>(
        [] { return std::make_shared<FournisseursBloc>(obtenirInstance<ServiceFournisseurs>()); });
    localisateur.enregistrerSingletonParesseux<AttributsBloc>(
        [] { return std::make_shared<AttributsBloc>(obtenirInstance<ServiceAttributs>()); });
    localisateur.enregistrerSingletonParesseux<CaracteristiquesBloc>(
        [] { return std::make_shared<CaracteristiquesBloc>(obtenirInstance<ServiceCaracteristiques>()); });
    // One holder each for the process: the orders list and the order detail share the orders,
    // the customers list and the customer editor the customers.
    localisateur.enregistrerSingletonParesseux<CommandesBloc>(
        [] { return std::make_shared<CommandesBloc>(obtenirInstance<ServiceCommandes>()); });
    // The lookup of ServiceClients in turn builds the customer service and its worker if nothing
    // has asked for them yet, so the first customers page sets off the whole chain.
    localisateur.enregistrerSingletonParesseux<ClientsBloc>(
        [] { return std::make_shared<ClientsBloc>(obtenirInstance<ServiceClients>()); });
    // With no co_await in the body, this statement is what makes the function a coroutine and lets
    // it return a QCoro::Task.
    co_return;
}

namespace {

// Replaces any earlier registration (a placeholder or a previous run) by a lazy singleton.
template <typename T>
void remplacerParSingletonParesseux(std::function<std::shared_ptr<T>()> construire)
{
    // The presence test is needed because not every type has an earlier row: ServiceMarques
    // replaces a reservation, while ServiceConfiguration or WorkerProduitSqlite is new on a first
    // run. On a repeated run the previous singleton's row is dropped; an instance someone still
    // holds by shared pointer lives on with that holder, while later lookups get a newly built
    // one.
    auto& localisateur = LocalisateurServices::instance();
    if (localisateur.estEnregistre<T>())
        localisateur.desenregistrer<T>();
    localisateur.enregistrerSingletonParesseux<T>(std::move(construire));
}

// The open database at construction time; throws "erreurs.base_donnees_non_initialisee" when none.
std::shared_ptr<BaseSqlite> baseOuverte()
{
    // Nothing is cached here: each call asks the worker again. Called from inside the construction
    // functions, it yields the database open at the time of the first request, not the one open at
    // registration.
    return obtenirInstance<WorkerSqlite>()->database();
}

} // namespace

// The order is fixed by dependencies: check the database, register and preload the configuration,
// then register the services, taking back interrupted journal entries as soon as the journal
// worker has its row. All registrations go through the helper above, so the phase can be run again
// after a failure. A failing step leaves the rows already replaced as they are and the following
// ones untouched.
QCoro::Task<> initialiserServices()
{
    try {
        const auto worker = obtenirInstance<WorkerSqlite>();
        // Every construction below is built on the open database: fail now when there is none.
        worker->database();

        // None of the construction functions in this phase captures a local variable: they may run
        // long after this coroutine's frame is gone, so a reference to one of its locals would
        // dangle. Here one local `base` is given to the four workers, which puts them on the same
        // database.
        remplacerParSingletonParesseux<GestionnaireConfiguration>([] {
            const std::shared_ptr<BaseSqlite> base = baseOuverte();
            return std::make_shared<GestionnaireConfiguration>(
                obtenirInstance<ServiceDebug>(), std::make_shared<WorkerImageTypeSqlite>(base),
                std::make_shared<WorkerLangueSqlite>(base), std::make_shared<WorkerTaxeSqlite>(base),
                std::make_shared<WorkerBoutiqueSqlite>(base), obtenirInstance<WorkerSqlite>());
        });
        // Has no row in the first phase. It gets workers of its own, separate from those of
        // GestionnaireConfiguration, although both sets are of the same four types.
        remplacerParSingletonParesseux<ServiceConfiguration>([] {
            const std::shared_ptr<BaseSqlite> base = baseOuverte();
            return std::make_shared<ServiceConfiguration>(
                obtenirInstance<ServiceDebug>(), std::make_shared<WorkerLangueSqlite>(base),
                std::make_shared<WorkerImageTypeSqlite>(base), std::make_shared<WorkerTaxeSqlite>(base),
                std::make_shared<WorkerBoutiqueSqlite>(base));
        });

        // The saved selections first: without them nothing can start. The lists' own failures
        // leave them empty.
        const auto configuration = obtenirInstance<GestionnaireConfiguration>();
        // Each load ends before the next one starts. They act on the singleton registered above,
        // the same instance that ServiceJournal receives later, so the journal service works with
        // a configuration that is already loaded.
        co_await configuration->prechargerTypesImagesOptimaux();
        co_await configuration->prechargerLangues();
        co_await configuration->prechargerBoutiques();
        co_await configuration->prechargerGroupesTaxes();

        // Uses the row of the first phase. Since the load is awaited here, an exception from it
        // reaches the handler before any of the services below is registered; on a first run their
        // reservations then stay in place.
        const auto methodes = obtenirInstance<GestionnaireConfigurationMethodes>();
        co_await methodes->chargerConfigurationMethodes();

        // Database-bound services, one row per type, in this order.
        remplacerParSingletonParesseux<ServiceMarques>([] {
            // The worker is created for this service and not put in the locator, unlike the
            // journal and product workers, which have rows of their own because several objects or
            // direct lookups use them.
            return std::make_shared<ServiceMarques>(
                obtenirInstance<ServiceDebug>(),
                std::make_shared<WorkerMarqueSqlite>(baseOuverte(), obtenirInstance<ServiceDebug>()));
        });
        // The service takes the database as well as a worker. Both come from the single `base`
        // read here, so they cannot end up on two different databases.
        remplacerParSingletonParesseux<ServiceFournisseurs>([] {
            const std::shared_ptr<BaseSqlite> base = baseOuverte();
            return std::make_shared<ServiceFournisseurs>(
                base, obtenirInstance<ServiceDebug>(),
                std::make_shared<WorkerFournisseurSqlite>(base, obtenirInstance<ServiceDebug>()));
        });
        // Must be registered before the await below, which asks for it at once. ServiceJournal and
        // the change queue use this same instance, so all three work through one journal worker.
        remplacerParSingletonParesseux<WorkerJournalSqlite>(
            [] { return std::make_shared<WorkerJournalSqlite>(baseOuverte()); });
        remplacerParSingletonParesseux<ServiceJournal>([] {
            return std::make_shared<ServiceJournal>(obtenirInstance<WorkerJournalSqlite>(),
                                                    obtenirInstance<GestionnaireConfiguration>(),
                                                    obtenirInstance<ServiceDebug>());
        });
        // Entries a previous process left being sent are sent again: before any pass can run.
        const qint64 reprises = co_await obtenirInstance<WorkerJournalSqlite>()->remettreEnAttenteInterrompues();
        // Nothing is logged when no entry was taken back. With 3 entries, the translated warning
        // receives 3 as its "count".
        if (reprises > 0)
            obtenirInstance<ServiceDebug>()->avertissement(
                traduire(QStringLiteral("service_journal.modifications_en_cours_reprises"), {{QStringLiteral("count"), reprises}}),
                QStringLiteral("injection_dependances"));
        // The debug service is fetched once inside the function and given to both the worker and
        // the service.
        remplacerParSingletonParesseux<ServiceAttributs>([] {
            const auto debug = obtenirInstance<ServiceDebug>();
            return std::make_shared<ServiceAttributs>(debug, std::make_shared<WorkerAttributSqlite>(baseOuverte(), debug));
        });
        remplacerParSingletonParesseux<ServiceCaracteristiques>([] {
            const auto debug = obtenirInstance<ServiceDebug>();
            return std::make_shared<ServiceCaracteristiques>(
                debug, std::make_shared<WorkerCaracteristiqueSqlite>(baseOuverte(), debug));
        });
        // Registered in its own right, so that a direct lookup and ServiceProduits reach one and
        // the same worker.
        remplacerParSingletonParesseux<WorkerProduitSqlite>(
            [] { return std::make_shared<WorkerProduitSqlite>(baseOuverte(), obtenirInstance<ServiceDebug>()); });
        // A separate object from the worker inside ServiceCategories, which creates its own in the
        // first phase and does not look this one up.
        remplacerParSingletonParesseux<WorkerCategorieSqlite>(
            [] { return std::make_shared<WorkerCategorieSqlite>(baseOuverte(), obtenirInstance<ServiceDebug>()); });
        // The registered product worker is shared: the service is built on it.
        remplacerParSingletonParesseux<ServiceProduits>([] {
            return std::make_shared<ServiceProduits>(obtenirInstance<ServiceDebug>(), obtenirInstance<WorkerProduitSqlite>());
        });
        remplacerParSingletonParesseux<ServicePrixSpeciaux>([] {
            return std::make_shared<ServicePrixSpeciaux>(
                obtenirInstance<ServiceDebug>(),
                std::make_shared<WorkerPrixSpeciauxSqlite>(baseOuverte(), obtenirInstance<ServiceDebug>()));
        });
        // Takes the debug service only, no database. It still has to go through the helper,
        // because the first phase left a reservation under this type.
        remplacerParSingletonParesseux<ServiceImagesCategories>(
            [] { return std::make_shared<ServiceImagesCategories>(obtenirInstance<ServiceDebug>()); });
        remplacerParSingletonParesseux<ServiceAdresses>([] {
            return std::make_shared<ServiceAdresses>(obtenirInstance<ServiceDebug>(),
                                                     std::make_shared<WorkerAdresseSqlite>(baseOuverte()));
        });
        remplacerParSingletonParesseux<ServicePays>([] {
            return std::make_shared<ServicePays>(obtenirInstance<ServiceDebug>(),
                                                 std::make_shared<WorkerPaysSqlite>(baseOuverte()));
        });
        remplacerParSingletonParesseux<ServiceClients>([] {
            return std::make_shared<ServiceClients>(
                obtenirInstance<ServiceDebug>(),
                std::make_shared<WorkerClientSqlite>(baseOuverte(), obtenirInstance<ServiceDebug>()));
        });
        // CommandesBloc, registered in the first phase, looks this service up when it is first
        // requested, so the row must exist before an orders page opens.
        remplacerParSingletonParesseux<ServiceCommandes>([] {
            return std::make_shared<ServiceCommandes>(
                obtenirInstance<ServiceDebug>(),
                std::make_shared<WorkerCommandeSqlite>(baseOuverte(), obtenirInstance<ServiceDebug>()));
        });
    } catch (...) {
        // The translated sentence is the general message and `texte` carries the cause, in the
        // text form that texteErreur gives it. C++ allows no co_await inside a handler, so
        // whatever is done here has to be an ordinary call.
        const QString texte = texteErreur(std::current_exception());
        obtenirInstance<ServiceDebug>()->erreur(traduire(QStringLiteral("erreurs.erreur_initialisation_service")),
                                                QStringLiteral("injection_dependances"), std::nullopt, texte);
        // Passes the original exception on to whoever awaits the task. Without it the phase would
        // appear to have succeeded while some types still had only their reservation.
        throw;
    }
}
