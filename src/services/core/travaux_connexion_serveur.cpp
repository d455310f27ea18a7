/*
 * Supplies the work the server manager runs around a connection, as free functions placed in its
 * set of steps, so that the manager itself never names the services involved. Most steps look up
 * one service and forward the call, letting a failure pass to the manager. The configuration step
 * is the elaborate one: it starts its reads together, waits for all of them, and only then chooses
 * image types from the result. The retry of failed changes is not a step: it is started by the
 * manager's reconnection signal, runs detached, and therefore catches its own failures.
 */
#include "services/core/travaux_connexion_serveur.h"

#include "config/exceptions.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/core/gestionnaire_queue_modifications.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/core/gestionnaire_synchronisation.h"
#include "services/data_management/service_categories.h"
#include "services/data_management/service_configuration.h"
#include "services/data_management/service_pays.h"
#include "services/utils/service_debug.h"

#include <vector>

namespace {

// Log lines written here appear under the server manager's name.
const QString sourceTravauxConnexion = QStringLiteral("GestionnaireServeurs");

// How a task ended: its failure, none when it succeeded (a task cannot carry an exception_ptr).
struct IssueTacheServeurs {
    // Null means success, which is also its default value.
    std::exception_ptr echec;
};

// Turns a failure into a value, so that several running tasks can be awaited in turn without the
// first exception skipping the others. The task's own result is dropped, so a task whose value is
// needed has to be awaited directly.
template <typename T>
QCoro::Task<IssueTacheServeurs> issueTacheServeurs(QCoro::Task<T> tache)
{
    IssueTacheServeurs issue;
    try {
        co_await std::move(tache);
    } catch (...) {
        issue.echec = std::current_exception();
    }
    co_return issue;
}

// Each step looks its manager or service up when it runs (registrations may be replaced while
// the application runs) and holds it until it ends.

QCoro::Task<> configurerMethodesConnexion(ModeConnexion mode, ModeRecuperationDonnees recuperation)
{
    const auto methodes = obtenirInstance<GestionnaireConfigurationMethodes>();
    co_await methodes->configurerMethodesSelonServeur(mode, recuperation);
}

QCoro::Task<> appliquerModeRecuperationConnexion(ModeRecuperationDonnees recuperation)
{
    const auto methodes = obtenirInstance<GestionnaireConfigurationMethodes>();
    co_await methodes->appliquerModeRecuperationServeur(recuperation);
}

QCoro::Task<> viderCachesConnexion()
{
    const auto synchronisation = obtenirInstance<GestionnaireSynchronisation>();
    co_await synchronisation->viderTousLesCache();
}

void reinitialiserServicesConnexion()
{
    obtenirInstance<GestionnaireSynchronisation>()->reinitialiserTousLesServices();
}

QCoro::Task<> reprendreQueueConnexion()
{
    const auto queue = obtenirInstance<GestionnaireQueueModifications>();
    // The entries are read again before the pass is started, so that the pass works on the current
    // ones. If the reading fails, the exception leaves here and no pass starts.
    co_await queue->actualiser();
    queue->traiterModificationsEnAttenteMaintenant();
}

QCoro::Task<> lireConfigurationConnexion()
{
    // Both services are looked up before the first read starts, so a missing one throws while
    // nothing is running yet.
    const auto service = obtenirInstance<ServiceConfiguration>();
    const auto pays = obtenirInstance<ServicePays>();
    // The five reads run together; all are awaited before the image types are chosen.
    QCoro::Task<QList<Langue>> langues = service->obtenirLangues(true);
    QCoro::Task<QList<TypeImage>> typesImages = service->obtenirTypesImages(true);
    QCoro::Task<QList<GroupeTaxes>> groupesTaxes = service->obtenirGroupesTaxes(true);
    QCoro::Task<QList<Boutique>> boutiques = service->obtenirBoutiques(true);
    QCoro::Task<QList<Pays>> listePays = pays->obtenirPays(true);
    // Each awaited even when another failed: none is left running unobserved.
    const IssueTacheServeurs issueLangues = co_await issueTacheServeurs(std::move(langues));
    // From here on the first failure in await order is kept, not the first in time: if the image
    // types and the countries both fail, the image types' error is the one passed on, even if the
    // countries failed earlier.
    std::exception_ptr echec = issueLangues.echec;
    QList<TypeImage> types;
    try {
        // Awaited directly rather than through the helper, because the list itself is needed
        // below.
        types = co_await std::move(typesImages);
    } catch (...) {
        echec = echec ? echec : std::current_exception();
    }
    const IssueTacheServeurs echecTaxes = co_await issueTacheServeurs(std::move(groupesTaxes));
    const IssueTacheServeurs echecBoutiques = co_await issueTacheServeurs(std::move(boutiques));
    const IssueTacheServeurs echecPays = co_await issueTacheServeurs(std::move(listePays));
    for (const std::exception_ptr& autre : std::vector<std::exception_ptr>{echecTaxes.echec, echecBoutiques.echec, echecPays.echec})
        echec = echec ? echec : autre;
    // Any failed read stops here, even one unrelated to images such as the countries. No choice is
    // then computed, in particular not from the empty list that a failed image type read leaves
    // behind.
    if (echec)
        std::rethrow_exception(echec);

    const auto configuration = obtenirInstance<GestionnaireConfiguration>();
    // The three choices run together on the same list, which stays in this frame until all three
    // have been awaited.
    QCoro::Task<std::optional<QString>> categories = configuration->calculerEtSauvegarderMeilleurTypeImage(types);
    QCoro::Task<std::optional<QString>> marques = configuration->calculerEtSauvegarderMeilleurTypeImageMarques(types);
    QCoro::Task<std::optional<QString>> produits = configuration->calculerEtSauvegarderMeilleurTypeImageProduits(types);
    const IssueTacheServeurs echecCategories = co_await issueTacheServeurs(std::move(categories));
    const IssueTacheServeurs echecMarques = co_await issueTacheServeurs(std::move(marques));
    const IssueTacheServeurs echecProduits = co_await issueTacheServeurs(std::move(produits));
    // Rethrown only now that all three have ended; with several failures, the categories' comes
    // before the brands', and the brands' before the products'.
    for (const std::exception_ptr& autre : std::vector<std::exception_ptr>{echecCategories.echec, echecMarques.echec, echecProduits.echec}) {
        if (autre)
            std::rethrow_exception(autre);
    }
}

QCoro::Task<> lireCategoriesConnexion()
{
    const auto categories = obtenirInstance<ServiceCategories>();
    // The returned list is not used: the call is made for the reading itself, and a failure goes
    // to the caller.
    co_await categories->obtenirCategories(true);
}

// The change queue retries the changes that failed for want of a connection; a failure is
// logged. Runs detached.
QCoro::Task<> retenterModificationsConnexion(std::shared_ptr<ServiceDebug> debug)
{
    // Nobody awaits this task, so an exception leaving it would reach no one; the lookup is inside
    // the try for the same reason.
    try {
        const auto queue = obtenirInstance<GestionnaireQueueModifications>();
        co_await queue->retryModificationsConnexion();
    } catch (...) {
        debug->erreur(traduire(QStringLiteral("debug.serveur_erreur_retry"),
                               {{QStringLiteral("erreur"), texteErreur(std::current_exception())}}),
                      sourceTravauxConnexion);
    }
}

} // namespace

void enregistrerTravauxConnexion(GestionnaireServeurs& serveurs, std::shared_ptr<ServiceDebug> debug)
{
    // The whole set is built first and handed over at once, since setting it replaces the previous
    // one entirely. A step left out here would stay empty and be skipped.
    EtapesConnexion etapes;
    etapes.configurerMethodes = &configurerMethodesConnexion;
    etapes.appliquerModeRecuperation = &appliquerModeRecuperationConnexion;
    etapes.viderCaches = &viderCachesConnexion;
    etapes.reinitialiserServices = &reinitialiserServicesConnexion;
    etapes.reprendreQueue = &reprendreQueueConnexion;
    etapes.lireConfiguration = &lireConfigurationConnexion;
    etapes.lireCategories = &lireCategoriesConnexion;
    serveurs.definirEtapesConnexion(std::move(etapes));
    // Registered again, the retry stays one.
    QObject::disconnect(&serveurs, &GestionnaireServeurs::reconnexionEtablie, nullptr, nullptr);
    // The disconnection above removes every receiver of this signal, not just this lambda, so any
    // other listener must be connected after this function has run. With the manager as context
    // object, the connection ends when it is destroyed. The coroutine receives its own copy of the
    // debug pointer, so a retry still running does not depend on the lambda's capture.
    QObject::connect(&serveurs, &GestionnaireServeurs::reconnexionEtablie, &serveurs,
                     [debug = std::move(debug)] { demarrerDetache(retenterModificationsConnexion(debug)); });
}
