/*
 * Answers the supplier addresses from memory or the local table, or fetches them from the shop by
 * web service or database. `obtenirAdresses` only builds callbacks and leaves the choice between
 * these sources to `HelperService`. Both fetch methods store through `_sauvegarderRecuperation`
 * and then read the local table again, so their answer is what was stored, not what was received.
 * The workers for the shop are obtained through factories given to the helper.
 */
#include "services/data_management/service_adresses.h"

#include "config/exceptions.h"
#include "donnees/workers/mysql/connexion_mysql.h"
#include "donnees/workers/api/worker_adresse_api.h"
#include "donnees/workers/mysql/worker_adresse_mysql.h"
#include "donnees/workers/sqlite/worker_adresse_sqlite.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/utils/service_debug.h"

namespace {

const QString cleTypeAdresses = QStringLiteral("commun.entites.adresse");

void signalerEtapeAdresses(const RappelProgression& progression, int pourcentage, const QString& cle)
{
    // The callback is optional: the public methods default it to an empty one, which must not be
    // called.
    if (progression)
        progression(pourcentage, traduire(cle));
}

} // namespace

ServiceAdresses::ServiceAdresses(std::shared_ptr<ServiceDebug> debug, std::shared_ptr<WorkerAdresseSqlite> local)
    : ServiceEntiteBase(std::move(debug)), workerLocal(std::move(local))
{
}

ServiceAdresses::~ServiceAdresses() = default;

QCoro::Task<QList<Adresse>> ServiceAdresses::obtenirAdresses(bool forcerSynchronisation, RappelProgression onProgression)
{
    // The pointers are copied so that the callbacks needing only the worker or the configuration
    // hold them by themselves. `charger` still captures `this`, so the service has to outlive the
    // awaited read.
    const std::shared_ptr<WorkerAdresseSqlite> local = workerLocal;
    const std::shared_ptr<GestionnaireConfiguration> configuration = serviceConfiguration;
    // The optional keeps "nothing loaded yet" apart from a loaded list that happens to be empty.
    const std::function<std::optional<QList<Adresse>>()> lireMemoire = [configuration] { return configuration->adresses; };
    const std::function<void(QList<Adresse>)> ecrireMemoire = [configuration](QList<Adresse> adresses) {
        configuration->adresses = std::move(adresses);
    };
    const std::function<QCoro::Task<QList<Adresse>>()> charger = [this, local, forcerSynchronisation, onProgression] {
        const HelperService::Compteur compter = [local] { return local->compterAdresses(); };
        // The two optional arguments belong to the helper's common signature and are ignored: the
        // address list is read whole.
        const HelperService::LectureLocale<Adresse> lireLocal = [local](std::optional<qint64>, std::optional<qint64>) {
            return local->lireAdresses();
        };
        const HelperService::Recuperation<Adresse> api = [this, onProgression](std::optional<qint64>) {
            return recupererAdressesAPI(onProgression);
        };
        const HelperService::Recuperation<Adresse> bdd = [this, onProgression](std::optional<qint64>) {
            return recupererAdressesBDD(onProgression);
        };
        return HelperService::recupererAvecConfiguration<Adresse>(cleTypeAdresses, compter, forcerSynchronisation,
                                                                  lireLocal, api, bdd,
                                                                  TypeOperation::recupererFournisseurs);
    };
    // The force flag goes to both layers, here and inside `charger`. Given to this one only, a
    // forced call would pass over the memory list and could still be answered from the local
    // table.
    const QList<Adresse> adresses = co_await HelperService::recupererAvecCacheMemoire<QList<Adresse>>(
        forcerSynchronisation, lireMemoire, charger, ecrireMemoire);
    co_return adresses;
}

QCoro::Task<> ServiceAdresses::sauvegarderAdresses(QList<Adresse> adresses)
{
    try {
        co_await workerLocal->sauvegarderAdresses(adresses);
        // Reached only when the save succeeded: after a failed save the memory list stays as it
        // was.
        serviceConfiguration->invaliderCacheAdresses();
        // An empty list goes through the save and drops the memory list too, but no success
        // message is shown for it.
        if (!adresses.isEmpty())
            _debug->succes(traduire(QStringLiteral("messages.recuperation_reussie"),
                                    {{QStringLiteral("type"), HelperService::libelleType(cleTypeAdresses, adresses.size())},
                                     {QStringLiteral("count"), static_cast<qint64>(adresses.size())}}),
                           nomService());
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_insertion_adresse"), {{QStringLiteral("erreur"), texte}}),
                       nomService(), std::nullopt, texte);
        throw;
    }
}

QCoro::Task<> ServiceAdresses::_sauvegarderRecuperation(QList<Adresse> adresses, RappelProgression progression,
                                                        bool complete)
{
    // The fetch step is closed before the save step opens at 50. The save step reaches 100 only
    // after the write, so a failed write leaves it at 50.
    signalerEtapeAdresses(progression, 100, QStringLiteral("commun.adresses"));
    signalerEtapeAdresses(progression, 50, QStringLiteral("sync_etapes.sauvegarde"));
    // Only a complete list may prune. With five addresses stored and three received from a partial
    // read, synchronising would remove the two others although the shop may still have them.
    if (complete)
        co_await workerLocal->synchroniserAdresses(adresses);
    else
        co_await workerLocal->sauvegarderAdresses(adresses);
    signalerEtapeAdresses(progression, 100, QStringLiteral("sync_etapes.sauvegarde"));
}

QCoro::Task<QList<Adresse>> ServiceAdresses::recupererAdressesBDD(RappelProgression onProgression)
{
    signalerEtapeAdresses(onProgression, 100, QStringLiteral("sync_etapes.connexion"));
    signalerEtapeAdresses(onProgression, 0, QStringLiteral("commun.adresses"));
    const HelperService::SourceWorker<WorkerAdresseMysql> source = [this] { return _obtenirWorkerMysql(); };
    const std::function<QCoro::Task<QList<Adresse>>(std::shared_ptr<WorkerAdresseMysql>)> lire =
        [](std::shared_ptr<WorkerAdresseMysql> worker) { return worker->recupererAdressesBDD(); };
    const HelperService::Sauvegarde<Adresse> sauvegarder = [this](QList<Adresse> adresses, RappelProgression rappel) {
        // A read from the database is passed as complete, so local addresses missing from it are
        // removed.
        return _sauvegarderRecuperation(std::move(adresses), std::move(rappel), true);
    };
    co_await HelperService::recupererDepuisBDDAvecProgression<Adresse, WorkerAdresseMysql>(cleTypeAdresses, source,
                                                                                           onProgression, lire,
                                                                                           sauvegarder);
    signalerEtapeAdresses(onProgression, 100, QStringLiteral("sync_etapes.termine"));
    // Read again from the local table after the save, so the caller gets the rows as stored.
    const QList<Adresse> adresses = co_await workerLocal->lireAdresses();
    co_return adresses;
}

QCoro::Task<QList<Adresse>> ServiceAdresses::recupererAdressesAPI(RappelProgression onProgression)
{
    signalerEtapeAdresses(onProgression, 100, QStringLiteral("sync_etapes.connexion"));
    signalerEtapeAdresses(onProgression, 0, QStringLiteral("commun.adresses"));
    const HelperService::SourceWorker<WorkerAdresseApi> source = [this] { return _obtenirWorkerApi(); };
    const std::function<QCoro::Task<QList<Adresse>>(std::shared_ptr<WorkerAdresseApi>)> lire =
        [](std::shared_ptr<WorkerAdresseApi> worker) { return worker->recupererAdressesAPI(); };
    // Unlike the database path, this save callback receives `complete` from the helper, and a
    // partial answer of the web service then adds and updates without pruning.
    const HelperService::SauvegardeLecture<Adresse> sauvegarder =
        [this](QList<Adresse> adresses, RappelProgression rappel, bool complete) {
            return _sauvegarderRecuperation(std::move(adresses), std::move(rappel), complete);
        };
    const QStringList collections{QStringLiteral("addresses")};
    co_await HelperService::recupererDepuisAPIAvecProgression<Adresse, WorkerAdresseApi>(
        cleTypeAdresses, collections, source, onProgression, lire, sauvegarder);
    signalerEtapeAdresses(onProgression, 100, QStringLiteral("sync_etapes.termine"));
    // After a partial read this answer can hold more addresses than were received, since the local
    // ones not received are still there.
    const QList<Adresse> adresses = co_await workerLocal->lireAdresses();
    co_return adresses;
}

QCoro::Task<> ServiceAdresses::viderCacheSQLite()
{
    // Only the local table is emptied. The memory list is left alone, so a filled one goes on
    // answering reads that are not forced.
    co_await workerLocal->viderTout();
}

QCoro::Task<std::shared_ptr<WorkerAdresseApi>> ServiceAdresses::_obtenirWorkerApi()
{
    // The helper supplies the logging service and the server; the factory only settles which
    // worker class is built from them.
    const HelperService::FabriqueApi<WorkerAdresseApi> fabrique = [](std::shared_ptr<ServiceDebug> debug,
                                                                     Serveur serveur) {
        return std::make_shared<WorkerAdresseApi>(std::move(debug), std::move(serveur));
    };
    const std::shared_ptr<WorkerAdresseApi> worker = co_await HelperService::creerWorkerApi<WorkerAdresseApi>(fabrique);
    co_return worker;
}

QCoro::Task<std::shared_ptr<WorkerAdresseMysql>> ServiceAdresses::_obtenirWorkerMysql()
{
    // The database worker takes an open connection and a table prefix where the web-service worker
    // takes a server, hence a factory of another shape.
    const HelperService::FabriqueMysql<WorkerAdresseMysql> fabrique =
        [](std::shared_ptr<ConnexionMysql> connexion, QString prefixe, std::shared_ptr<ServiceDebug> debug) {
            return std::make_shared<WorkerAdresseMysql>(std::move(connexion), std::move(prefixe), std::move(debug));
        };
    const std::shared_ptr<WorkerAdresseMysql> worker =
        co_await HelperService::creerWorkerMysql<WorkerAdresseMysql>(fabrique);
    co_return worker;
}
