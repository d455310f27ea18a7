/*
 * Empties the cached data in two phases. The table wipes of twelve entity services are started
 * together through a template that looks each service up, and each runs inside a guard that turns
 * its failure into a warning. Once all of them have ended, the later steps run one after the
 * other, each in its own try block: configuration memory, shop selection, synchronisation markers,
 * images, then the configuration memory once more. The only object held between calls is the debug
 * service; the others come from the service locator at each run, so a replaced registration is
 * picked up by the next wipe.
 */
#include "services/core/gestionnaire_synchronisation.h"

#include "config/exceptions.h"
#include "donnees/workers/sqlite/worker_sqlite.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/data_management/service_adresses.h"
#include "services/data_management/service_attributs.h"
#include "services/data_management/service_caracteristiques.h"
#include "services/data_management/service_categories.h"
#include "services/data_management/service_clients.h"
#include "services/data_management/service_commandes.h"
#include "services/data_management/service_configuration.h"
#include "services/data_management/service_fournisseurs.h"
#include "services/data_management/service_images_categories.h"
#include "services/data_management/service_images_marques.h"
#include "services/data_management/service_images_produits.h"
#include "services/data_management/service_marques.h"
#include "services/data_management/service_pays.h"
#include "services/data_management/service_prix_speciaux.h"
#include "services/data_management/service_produits.h"
#include "services/utils/service_debug.h"

#include <QPixmapCache>
#include <vector>

namespace {

const QString sourceGestionnaireSynchronisation = QStringLiteral("GestionnaireSynchronisation");

// The service's local tables emptied; the service looked up now (a missing one is a failure).
template <typename S>
QCoro::Task<> viderCacheLocalService()
{
    // The lookup sits inside the coroutine, so a missing service does not throw at the call: the
    // exception is stored in the task and comes out where the guard awaits it. The local pointer
    // keeps the service alive while the wipe is suspended.
    const std::shared_ptr<S> service = obtenirInstance<S>();
    co_await service->viderCacheSQLite();
}

} // namespace

GestionnaireSynchronisation::GestionnaireSynchronisation(std::shared_ptr<ServiceDebug> debug) : _debug(std::move(debug)) {}

GestionnaireSynchronisation::~GestionnaireSynchronisation() = default;

// Both parameters are taken by value because the coroutine frame must own them across the
// suspension; a reference to the caller's temporary label would dangle by the time the log line is
// written.
QCoro::Task<> GestionnaireSynchronisation::_viderCacheServiceSecurise(QCoro::Task<> action, QString libelle)
{
    // The action was already running before this guard was entered. Even a failure that happened
    // at once waits in the task and is rethrown by the await below, inside the try.
    try {
        co_await std::move(action);
        _debug->succes(traduire(QStringLiteral("cache.cache_local_vide"), {{QStringLiteral("type"), libelle}}),
                       sourceGestionnaireSynchronisation);
    } catch (...) {
        // The failing service keeps its rows, the others go on; the rows left behind belong to
        // the previous server, so the failure is reported.
        _debug->avertissement(traduire(QStringLiteral("cache.echec_vidage_cache_local"),
                                       {{QStringLiteral("type"), libelle},
                                        {QStringLiteral("erreur"), texteErreur(std::current_exception())}}),
                              sourceGestionnaireSynchronisation);
    }
}

QCoro::Task<> GestionnaireSynchronisation::viderTousLesCache()
{
    // Started together (tasks run as soon as they are made), then awaited one by one.
    std::vector<QCoro::Task<>> vidages;
    // The inner call starts the wipe, then the guard starts and suspends on it, so the next line
    // can launch another service before this one has finished. A service added here needs the same
    // wrapping, otherwise its failure would leave the loop below and skip the remaining steps.
    vidages.push_back(_viderCacheServiceSecurise(viderCacheLocalService<ServiceMarques>(), QStringLiteral("Marques")));
    vidages.push_back(
        _viderCacheServiceSecurise(viderCacheLocalService<ServiceFournisseurs>(), QStringLiteral("Fournisseurs")));
    vidages.push_back(_viderCacheServiceSecurise(viderCacheLocalService<ServiceCategories>(), QStringLiteral("Categories")));
    vidages.push_back(_viderCacheServiceSecurise(viderCacheLocalService<ServiceProduits>(), QStringLiteral("Produits")));
    vidages.push_back(_viderCacheServiceSecurise(viderCacheLocalService<ServiceAttributs>(), QStringLiteral("Attributs")));
    vidages.push_back(
        _viderCacheServiceSecurise(viderCacheLocalService<ServiceCaracteristiques>(), QStringLiteral("Caracteristiques")));
    vidages.push_back(_viderCacheServiceSecurise(viderCacheLocalService<ServiceAdresses>(), QStringLiteral("Adresses")));
    vidages.push_back(_viderCacheServiceSecurise(viderCacheLocalService<ServicePays>(), QStringLiteral("Pays")));
    vidages.push_back(
        _viderCacheServiceSecurise(viderCacheLocalService<ServicePrixSpeciaux>(), QStringLiteral("Prix Spéciaux")));
    vidages.push_back(_viderCacheServiceSecurise(viderCacheLocalService<ServiceCommandes>(), QStringLiteral("Commandes")));
    vidages.push_back(_viderCacheServiceSecurise(viderCacheLocalService<ServiceClients>(), QStringLiteral("Clients")));
    vidages.push_back(
        _viderCacheServiceSecurise(viderCacheLocalService<ServiceConfiguration>(), QStringLiteral("Configuration")));
    // Waiting for all the tasks here means the steps below start only when no table wipe is still
    // running.
    for (QCoro::Task<>& vidage : vidages)
        co_await std::move(vidage);

    // Each step on its own guard: a failing one never stops those after it.
    try {
        // This early drop is not enough alone: the steps below suspend, and code running meanwhile
        // may fill the memory again, hence the second drop at the end.
        obtenirInstance<GestionnaireConfiguration>()->viderCacheMemoire();
    } catch (...) {
        // The memory is dropped again at the end.
    }
    // The lookup is inside the try as well, so a missing manager skips this step only.
    try {
        const auto configuration = obtenirInstance<GestionnaireConfiguration>();
        co_await configuration->supprimerBoutiqueSelectionnee();
    } catch (...) {
        // Logged by the configuration manager.
    }
    // The markers are reset after the table wipes have ended, and also when some of those wipes
    // failed.
    try {
        const auto worker = obtenirInstance<WorkerSqlite>();
        co_await worker->resetTousFlagsSync();
    } catch (...) {
        // Logged by the local store.
    }
    // One guard covers the pixmap cache and the three image services, so a failure among them
    // gives a single warning.
    try {
        co_await _viderCachesImages();
    } catch (...) {
        _debug->avertissement(traduire(QStringLiteral("messages_debug.erreur_vidage_cache_images"),
                                       {{QStringLiteral("erreur"), texteErreur(std::current_exception())}}),
                              sourceGestionnaireSynchronisation);
    }
    try {
        reinitialiserTousLesServices();
    } catch (...) {
        // Without a configuration manager there is no memory to drop.
    }
}

QCoro::Task<> GestionnaireSynchronisation::_viderCachesImages()
{
    // Qt's pixmap cache is shared by the whole application and belongs to the main thread, so this
    // must run there. Being first, it is cleared even when one of the lookups below throws.
    QPixmapCache::clear();
    // The three services are looked up before any folder wipe starts: if one is missing, the
    // exception leaves with no folder touched. The pointers stay in the frame and keep the
    // services alive during the awaits.
    const auto marques = obtenirInstance<ServiceImagesMarques>();
    const auto categories = obtenirInstance<ServiceImagesCategories>();
    const auto produits = obtenirInstance<ServiceImagesProduits>();
    // The three folders emptied together.
    QCoro::Task<> videMarques = marques->viderCacheImages();
    QCoro::Task<> videCategories = categories->viderCacheImages();
    QCoro::Task<> videProduits = produits->viderCacheImages();
    co_await std::move(videMarques);
    co_await std::move(videCategories);
    co_await std::move(videProduits);
}

void GestionnaireSynchronisation::reinitialiserTousLesServices()
{
    // There is no guard here: a failed lookup reaches the caller. The full wipe catches it, while
    // a direct caller has to handle it.
    obtenirInstance<GestionnaireConfiguration>()->viderCacheMemoire();
}
