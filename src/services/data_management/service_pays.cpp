/*
 * Country reads go through three layers: the list in the configuration manager's memory, the local
 * store, then the shop through its API or its database. The shop route is picked by the shared
 * helper, which receives both fetches as callbacks. Each fetch saves what it read locally and then
 * answers from the local store, not from the rows received. The default country takes a shorter
 * path: the value in memory, else one read from the shop whose result is stored in the
 * configuration. Failures of the list pass through to the caller, while those of the default
 * country are caught and logged.
 */
#include "services/data_management/service_pays.h"

#include "config/enumerations.h"
#include "config/exceptions.h"
#include "donnees/workers/mysql/connexion_mysql.h"
#include "donnees/workers/api/worker_configuration_api.h"
#include "donnees/workers/mysql/worker_configuration_mysql.h"
#include "donnees/workers/api/worker_pays_api.h"
#include "donnees/workers/mysql/worker_pays_mysql.h"
#include "donnees/workers/sqlite/worker_pays_sqlite.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/core/gestionnaire_connexion_mysql.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/utils/service_debug.h"

namespace {

// An empty callback is legal, since the public methods default to one, and calling an empty
// function object would throw; hence the test. The percentage belongs to the step named by `cle`,
// not to the whole fetch.
void signalerEtapePays(const RappelProgression& progression, int pourcentage, const QString& cle)
{
    if (progression)
        progression(pourcentage, traduire(cle));
}

const QString cleTypePays = QStringLiteral("commun.entites.pays");

} // namespace

// Inside this constructor the name `workerLocal` means the parameter, which the move leaves empty.
// Code added to the body would have to write `this->workerLocal`.
ServicePays::ServicePays(std::shared_ptr<ServiceDebug> debug, std::shared_ptr<WorkerPaysSqlite> workerLocal)
    : ServiceEntiteBase(std::move(debug)), workerLocal(std::move(workerLocal))
{
}

ServicePays::~ServicePays() = default;

QCoro::Task<QList<Pays>> ServicePays::obtenirPays(bool forcerSynchronisation, RappelProgression onProgression)
{
    // The worker and the configuration are copied as shared pointers so that the callbacks below
    // own them while the read is suspended.
    const std::shared_ptr<WorkerPaysSqlite> local = workerLocal;
    const std::shared_ptr<GestionnaireConfiguration> configuration = serviceConfiguration;
    // The memory list is optional, so "never loaded" (no value) stays distinct from "loaded and
    // empty" (an empty list).
    const std::function<std::optional<QList<Pays>>()> lireMemoire = [configuration] { return configuration->pays; };
    const std::function<void(QList<Pays>)> ecrireMemoire = [configuration](QList<Pays> pays) {
        configuration->pays = std::move(pays);
    };
    // Used when memory cannot answer or a refresh is forced. It only assembles the callbacks and
    // returns the helper's task; `forcerSynchronisation` is passed on so that a forced call is not
    // answered by the local store either.
    const std::function<QCoro::Task<QList<Pays>>()> charger = [this, local, forcerSynchronisation, onProgression] {
        const HelperService::Compteur compter = [local] { return local->compterPays(); };
        // The second argument of the local read is ignored: countries are read by language alone,
        // language 1 when none is given.
        const HelperService::LectureLocale<Pays> lireLocal = [local](std::optional<qint64> idLangue,
                                                                     std::optional<qint64>) {
            return local->lirePays(idLangue.value_or(1));
        };
        // The language is dropped on this route, because the countries read through the API carry
        // their names in `langues`.
        const HelperService::Recuperation<Pays> api = [this, onProgression](std::optional<qint64>) {
            return recupererPaysAPI(onProgression);
        };
        const HelperService::Recuperation<Pays> bdd = [this, onProgression](std::optional<qint64> idLangue) {
            return recupererPaysBDD(idLangue, onProgression);
        };
        // The operation given is the suppliers' one, so changing the method configured for
        // suppliers also changes where countries are read.
        return HelperService::recupererAvecConfiguration<Pays>(cleTypePays, compter, forcerSynchronisation, lireLocal,
                                                               api, bdd, TypeOperation::recupererFournisseurs,
                                                               std::nullopt, std::nullopt, false);
    };
    const QList<Pays> pays =
        co_await HelperService::recupererAvecCacheMemoire<QList<Pays>>(forcerSynchronisation, lireMemoire, charger,
                                                                        ecrireMemoire);
    co_return pays;
}

// `idLangue` only steers the read of the countries in the shop's database. With language 2, that
// read uses 2, the names of the other languages are saved as well, and the list answered is still
// the one in language 1.
QCoro::Task<QList<Pays>> ServicePays::recupererPaysBDD(std::optional<qint64> idLangue, RappelProgression onProgression)
{
    // Each step has its own scale: the countries go from 0 to 100, then the save from 50 to 100,
    // and the final step is sent once at 100.
    signalerEtapePays(onProgression, 100, QStringLiteral("sync_etapes.connexion"));
    signalerEtapePays(onProgression, 0, QStringLiteral("sync_etapes.pays"));
    const qint64 langue = idLangue.value_or(1);
    const std::shared_ptr<WorkerPaysSqlite> local = workerLocal;
    const HelperService::SourceWorker<WorkerPaysMysql> source = [this] { return _obtenirWorkerMysql(); };
    const std::function<QCoro::Task<QList<Pays>>(std::shared_ptr<WorkerPaysMysql>)> lire =
        [langue](std::shared_ptr<WorkerPaysMysql> worker) { return worker->recupererPaysBDD(langue); };
    // This lambda is a coroutine that uses its captures after suspending, so its closure must
    // outlive the save. Keep it in a named local awaited by this method.
    const HelperService::Sauvegarde<Pays> sauvegarder = [this, local](QList<Pays> pays,
                                                                      RappelProgression rappel) -> QCoro::Task<> {
        signalerEtapePays(rappel, 100, QStringLiteral("sync_etapes.pays"));
        signalerEtapePays(rappel, 50, QStringLiteral("sync_etapes.sauvegarde"));
        // The callback receives only the countries, so it obtains a worker itself to read the
        // names. That read comes before the local write: if it fails, this callback has written
        // nothing.
        const std::shared_ptr<WorkerPaysMysql> worker = co_await _obtenirWorkerMysql();
        const QList<PaysLangue> noms = co_await worker->recupererTraductionsPaysBDD();
        co_await local->synchroniserPays(pays, noms);
        signalerEtapePays(rappel, 100, QStringLiteral("sync_etapes.sauvegarde"));
    };
    // An exception from here skips the final step and the local read below, so "termine" is
    // reported only after a fetch that did not throw.
    co_await HelperService::recupererDepuisBDDAvecProgression<Pays, WorkerPaysMysql>(cleTypePays, source, onProgression,
                                                                                     lire, sauvegarder);
    signalerEtapePays(onProgression, 100, QStringLiteral("sync_etapes.termine"));
    const QList<Pays> pays = co_await workerLocal->lirePays(1);
    co_return pays;
}

QCoro::Task<QList<Pays>> ServicePays::recupererPaysAPI(RappelProgression onProgression)
{
    signalerEtapePays(onProgression, 100, QStringLiteral("sync_etapes.connexion"));
    signalerEtapePays(onProgression, 0, QStringLiteral("sync_etapes.pays"));
    const std::shared_ptr<WorkerPaysSqlite> local = workerLocal;
    const HelperService::SourceWorker<WorkerPaysApi> source = [this] { return _obtenirWorkerApi(); };
    const std::function<QCoro::Task<QList<Pays>>(std::shared_ptr<WorkerPaysApi>)> lire =
        [](std::shared_ptr<WorkerPaysApi> worker) { return worker->recupererPaysAPI(); };
    // `complete` tells whether the read can stand for the shop's full list. Only then are
    // countries and names handed over together for synchronisation. A partial read is simply
    // saved, since a country missing from it may still exist in the shop.
    const HelperService::SauvegardeLecture<Pays> sauvegarder =
        [local](QList<Pays> pays, RappelProgression rappel, bool complete) -> QCoro::Task<> {
        signalerEtapePays(rappel, 100, QStringLiteral("sync_etapes.pays"));
        signalerEtapePays(rappel, 50, QStringLiteral("sync_etapes.sauvegarde"));
        // Flattens the names of all countries into one list: two countries with three names each
        // give six entries, and a country without names adds none.
        QList<PaysLangue> noms;
        for (const Pays& p : pays)
            noms.append(p.langues);
        if (complete) {
            co_await local->synchroniserPays(pays, noms);
        } else {
            // The countries are saved before the names that belong to them.
            co_await local->sauvegarderPays(pays);
            co_await local->sauvegarderTraductionsPays(noms);
        }
        signalerEtapePays(rappel, 100, QStringLiteral("sync_etapes.sauvegarde"));
    };
    const QStringList collections{QStringLiteral("countries")};
    co_await HelperService::recupererDepuisAPIAvecProgression<Pays, WorkerPaysApi>(cleTypePays, collections, source,
                                                                                   onProgression, lire, sauvegarder);
    signalerEtapePays(onProgression, 100, QStringLiteral("sync_etapes.termine"));
    const QList<Pays> pays = co_await workerLocal->lirePays(1);
    co_return pays;
}

// A value in memory ends the call without contacting the shop. Otherwise everything runs inside
// the `try`, and the handler only logs, so that a failure falls through to the last `co_return`.
QCoro::Task<std::optional<int>> ServicePays::lirePaysParDefaut()
{
    const std::optional<int> enMemoire = serviceConfiguration->idPaysParDefaut;
    if (enMemoire)
        co_return enMemoire;
    try {
        const MethodeOperation methode = serviceMethodes->lireMethode(TypeOperation::recupererConfiguration);
        std::optional<qint64> id;
        // Both API settings lead to the web service; any other method reads the database.
        if (methode == MethodeOperation::api || methode == MethodeOperation::apiSeul)
            id = co_await _recupererIdPaysDepuisAPI();
        else
            id = co_await _recupererIdPaysDepuisBDD();
        // A shop without a default country is a warning, not an error. Nothing is stored, so a
        // later call asks the shop again.
        if (!id) {
            _debug->avertissement(traduire(QStringLiteral("service_pays.aucun_pays_defaut")), nomService());
            co_return std::nullopt;
        }
        _debug->succes(traduire(QStringLiteral("service_pays.recuperation_reussie_pays_defaut"),
                                {{QStringLiteral("id"), *id}}),
                       nomService());
        // The id is read as 64 bits but the configuration holds an `int`, hence the casts. A save
        // that throws also ends in the handler and answers none.
        co_await serviceConfiguration->sauvegarderIdPaysParDefaut(static_cast<int>(*id));
        co_return static_cast<int>(*id);
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("service_pays.erreur_recuperation_pays_defaut"),
                                {{QStringLiteral("erreur"), texte}}),
                       nomService(), std::nullopt, texte);
    }
    co_return std::nullopt;
}

QCoro::Task<> ServicePays::viderCacheSQLite()
{
    co_await workerLocal->viderTout();
}

QCoro::Task<std::shared_ptr<WorkerPaysMysql>> ServicePays::_obtenirWorkerMysql()
{
    // The helper supplies the connection, the table prefix and the log; this factory only names
    // the worker type to build.
    const HelperService::FabriqueMysql<WorkerPaysMysql> fabrique =
        [](std::shared_ptr<ConnexionMysql> connexion, QString prefixe, std::shared_ptr<ServiceDebug> debug) {
            return std::make_shared<WorkerPaysMysql>(std::move(connexion), std::move(prefixe), std::move(debug));
        };
    const std::shared_ptr<WorkerPaysMysql> worker = co_await HelperService::creerWorkerMysql<WorkerPaysMysql>(fabrique);
    co_return worker;
}

QCoro::Task<std::shared_ptr<WorkerPaysApi>> ServicePays::_obtenirWorkerApi()
{
    const HelperService::FabriqueApi<WorkerPaysApi> fabrique = [](std::shared_ptr<ServiceDebug> debug, Serveur serveur) {
        return std::make_shared<WorkerPaysApi>(std::move(debug), std::move(serveur));
    };
    const std::shared_ptr<WorkerPaysApi> worker = co_await HelperService::creerWorkerApi<WorkerPaysApi>(fabrique);
    co_return worker;
}

QCoro::Task<std::optional<qint64>> ServicePays::_recupererIdPaysDepuisBDD()
{
    const std::shared_ptr<ConnexionMysql> connexion = co_await gestionnaireConnexion->lireConnexion();
    // The worker is a local of the coroutine, so it lives in its frame and survives the wait on
    // the query. Its table prefix comes from the connection itself.
    WorkerConfigurationMysql worker(connexion, connexion->prefixeTable(), _debug);
    const std::optional<qint64> id = co_await worker.recupererIdPaysParDefautBDD();
    // Only a found id is logged here; the missing one is reported by `lirePaysParDefaut`, which
    // avoids two messages for one event.
    if (id)
        _debug->succes(traduire(QStringLiteral("service_pays.recuperation_mysql_reussie_pays_defaut"),
                                {{QStringLiteral("id"), *id}}),
                       nomService());
    co_return id;
}

QCoro::Task<std::optional<qint64>> ServicePays::_recupererIdPaysDepuisAPI()
{
    const std::optional<Serveur> serveur = co_await gererServeurs->lireServeurActuel();
    // The empty case is tested first, so the state is never read from a missing server. The
    // exception does not reach the users of the service: `lirePaysParDefaut` catches it, logs it
    // and answers none.
    if (!serveur || serveur->etatConnexion != EtatConnexion::connecte)
        throw ErreurSimple(traduire(QStringLiteral("erreurs.aucun_serveur_connecte")));
    WorkerConfigurationApi worker(_debug, *serveur);
    const std::optional<qint64> id = co_await worker.recupererIdPaysParDefautAPI();
    if (id)
        _debug->succes(traduire(QStringLiteral("service_pays.recuperation_api_reussie_pays_defaut"),
                                {{QStringLiteral("id"), *id}}),
                       nomService());
    co_return id;
}
