/*
 * Serves four families of shop settings (languages, image types, tax groups, shops) with one
 * shared mechanism. A `Famille` value carries what is particular to a family; `lire` does the
 * cache-first read with it and `route` does a fetch from the shop. A public read builds the family
 * and two callbacks, and `lire` lets the helper choose between the local store and one of them. A
 * chosen callback leads through a `_recuperer...` method to `route`, which reads through a shop
 * worker and updates the local table. After a forced read that returned rows,
 * `GestionnaireConfiguration` is told to reload, except for image types.
 */
#include "services/data_management/service_configuration.h"

#include "config/enumerations.h"
#include "config/exceptions.h"
#include "donnees/workers/mysql/connexion_mysql.h"
#include "donnees/workers/api/worker_boutique_api.h"
#include "donnees/workers/mysql/worker_boutique_mysql.h"
#include "donnees/workers/sqlite/worker_boutique_sqlite.h"
#include "donnees/workers/api/worker_image_type_api.h"
#include "donnees/workers/mysql/worker_image_type_mysql.h"
#include "donnees/workers/sqlite/worker_image_type_sqlite.h"
#include "donnees/workers/api/worker_langue_api.h"
#include "donnees/workers/mysql/worker_langue_mysql.h"
#include "donnees/workers/sqlite/worker_langue_sqlite.h"
#include "donnees/workers/api/worker_taxe_api.h"
#include "donnees/workers/mysql/worker_taxe_mysql.h"
#include "donnees/workers/sqlite/worker_taxe_sqlite.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/utils/service_debug.h"

#include <algorithm>

namespace famille_configuration {

// Origin given to the log entries. Methods further down have locals named `source` and `lire` too,
// which is why they write the namespace out.
const QString source = QStringLiteral("ServiceConfiguration");

// What differs between the four families.
template <typename T>
struct Famille {
    // The four builders below fill this struct by position. The first three members are all
    // strings, so swapping two of them would still compile and only show as wrong labels or log
    // texts.
    QString cleType;   // "commun.entites.langue"
    QString etape;     // the step label of progress reports
    QString cleErreur; // the failure's log key
    // The count of stored rows, handed to the cache-first helper along with the local read.
    HelperService::Compteur compter;
    std::function<QCoro::Task<QList<T>>()> lireLocal;
    // Brings the table in line with the list, so rows missing from it go away. `sauvegarder` has
    // the same signature but not this effect: mixing them up would compile.
    std::function<QCoro::Task<>(QList<T>)> synchroniser;
    // An empty fetch keeps the local rows (a shop always has at least one language and shop).
    bool garderSiVide = false;
    QString collection; // the shop's collection ("languages")
    // Adds and updates, deletes nothing: the save of a read that set items aside.
    std::function<QCoro::Task<>(QList<T>)> sauvegarder;
};

void signalerEtape(const RappelProgression& progression, int pourcentage, const QString& cle)
{
    // The callback may be empty, and calling an empty `std::function` throws; with this test
    // callers need not supply one.
    if (progression)
        progression(pourcentage, traduire(cle));
}

// One backend road: the progress frame of the database or of the API around the worker's
// read, then the local table brought in line with what came back.
template <typename T, typename W, bool parApi>
QCoro::Task<QList<T>> route(Famille<T> famille, HelperService::SourceWorker<W> sourceWorker,
                            std::function<QCoro::Task<QList<T>>(std::shared_ptr<W>)> lire, RappelProgression progression)
{
    // For languages, the reports made in this function run: connexion 100, commun.langues 0, then
    // after the read commun.langues 100, sauvegarde 50, sauvegarde 100, and termine 100. A read or
    // save that throws ends the sequence early, without the last one.
    signalerEtape(progression, 100, QStringLiteral("sync_etapes.connexion"));
    signalerEtape(progression, 0, famille.etape);
    // The family is captured by value, and the closure stays in this frame until the fetch is
    // over: the coroutine lambda reads `famille` through it after each suspension.
    const HelperService::SauvegardeLecture<T> sauvegarder = [famille](QList<T> liste, RappelProgression rappel,
                                                                      bool complete) -> QCoro::Task<> {
        signalerEtape(rappel, 100, famille.etape);
        signalerEtape(rappel, 50, QStringLiteral("sync_etapes.sauvegarde"));
        // Tested before the empty case: an incomplete read says nothing about the rows it lacks,
        // so it must not reach `synchroniser`, even with an empty list.
        if (!complete) {
            co_await famille.sauvegarder(liste);
        } else if (liste.isEmpty() && famille.garderSiVide) {
            // Only a warning: the fetch still succeeds and returns its empty list, while the local
            // rows stay as they were.
            obtenirInstance<ServiceDebug>()->avertissement(
                traduire(QStringLiteral("service_configuration.reponse_vide_cache_conserve"),
                         {{QStringLiteral("type"), HelperService::libelleType(famille.cleType, 2)}}),
                source);
        } else {
            // Also taken by an empty list when the family does not set `garderSiVide`: a complete
            // reply without image types empties their table.
            co_await famille.synchroniser(liste);
        }
        signalerEtape(rappel, 100, QStringLiteral("sync_etapes.sauvegarde"));
    };
    QList<T> liste;
    // Decided at compile time, so only the chosen branch is instantiated and `W` has to fit that
    // road alone.
    if constexpr (parApi) {
        // Tells the helper which collection is read, so that it can pass `complete` as false when
        // items of it were set aside.
        const QStringList collections{famille.collection};
        liste = co_await HelperService::recupererDepuisAPIAvecProgression<T, W>(famille.cleType, collections,
                                                                              sourceWorker, progression, lire,
                                                                              sauvegarder);
    } else {
        // The database helper takes a save without the `complete` flag. This adapter supplies
        // `true`: a list read from the database is treated as whole, so `sauvegarder` of the
        // family is not used on this road.
        const HelperService::Sauvegarde<T> complete = [sauvegarder](QList<T> lus, RappelProgression rappel) {
            return sauvegarder(std::move(lus), std::move(rappel), true);
        };
        liste = co_await HelperService::recupererDepuisBDDAvecProgression<T, W>(famille.cleType, sourceWorker,
                                                                              progression, lire, complete);
    }
    signalerEtape(progression, 100, QStringLiteral("sync_etapes.termine"));
    co_return liste;
}

template <typename W>
HelperService::SourceWorker<W> sourceMysql()
{
    // Returns a function and not a worker: no connection is asked for until the helper calls it,
    // so a read answered by the local store opens none. `W` needs a constructor taking connection,
    // prefix and log service, in that order.
    return [] {
        const HelperService::FabriqueMysql<W> fabrique = [](std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                                            std::shared_ptr<ServiceDebug> debug) {
            return std::make_shared<W>(std::move(connexion), std::move(prefixe), std::move(debug));
        };
        return HelperService::creerWorkerMysql<W>(fabrique);
    };
}

template <typename W>
HelperService::SourceWorker<W> sourceApi()
{
    // The web service counterpart, equally deferred. Here `W` is built from the log service and
    // the server.
    return [] {
        const HelperService::FabriqueApi<W> fabrique = [](std::shared_ptr<ServiceDebug> debug, Serveur serveur) {
            return std::make_shared<W>(std::move(debug), std::move(serveur));
        };
        return HelperService::creerWorkerApi<W>(fabrique);
    };
}

// The cache-first read of a family; its failure logged under the family's key and passed on.
template <typename T>
QCoro::Task<QList<T>> lire(Famille<T> famille, bool forcer, HelperService::Recuperation<T> api,
                           HelperService::Recuperation<T> bdd, std::shared_ptr<ServiceDebug> debug)
{
    try {
        // The language and shop arguments are dropped: these four lists are read whole, whatever
        // is selected.
        const HelperService::LectureLocale<T> lireLocal = [famille](std::optional<qint64>, std::optional<qint64>) {
            return famille.lireLocal();
        };
        // All four families share the operation `recupererConfiguration`, so one configured method
        // decides the road for them together.
        const QList<T> liste = co_await HelperService::recupererAvecConfiguration<T>(
            famille.cleType, famille.compter, forcer, lireLocal, api, bdd, TypeOperation::recupererConfiguration);
        co_return liste;
    } catch (...) {
        // Covers the local read, the fetch and the save alike, so the public methods need no
        // handler of their own for these. The placeholder is `erreur` here, and the texts behind
        // `cleErreur` have to use that name.
        const QString texte = texteErreur(std::current_exception());
        debug->erreur(traduire(famille.cleErreur, {{QStringLiteral("erreur"), texte}}), source, std::nullopt, texte);
        throw;
    }
}

// The worker comes by reference, but the lambdas capture a copy of the pointer, so the returned
// family stays usable by itself. `true` is `garderSiVide`: an empty reply leaves the stored
// languages alone.
Famille<Langue> langues(const std::shared_ptr<WorkerLangueSqlite>& worker)
{
    return {QStringLiteral("commun.entites.langue"), QStringLiteral("commun.langues"),
            QStringLiteral("erreurs.erreur_recuperation_langues"), [worker] { return worker->compterLangues(); },
            [worker] { return worker->lireLangues(); },
            [worker](QList<Langue> liste) { return worker->synchroniserLangues(std::move(liste)); }, true,
            QStringLiteral("languages"),
            [worker](QList<Langue> liste) { return worker->sauvegarderLangues(std::move(liste)); }};
}

// `false` for `garderSiVide`: having no image types is accepted as a real answer, and a complete
// empty reply clears the stored ones.
Famille<TypeImage> typesImages(const std::shared_ptr<WorkerImageTypeSqlite>& worker)
{
    return {QStringLiteral("commun.entites.type_image"), QStringLiteral("sync_etapes.types_images"),
            QStringLiteral("erreurs.erreur_recuperation_types_images"), [worker] { return worker->compterTypesImages(); },
            [worker] { return worker->lireTypesImages(); },
            [worker](QList<TypeImage> liste) { return worker->synchroniserTypesImages(std::move(liste)); }, false,
            QStringLiteral("image_types"),
            [worker](QList<TypeImage> liste) { return worker->sauvegarderTypesImages(std::move(liste)); }};
}

// As for image types, an empty complete reply is taken at its word and clears the stored groups.
Famille<GroupeTaxes> groupesTaxes(const std::shared_ptr<WorkerTaxeSqlite>& worker)
{
    return {QStringLiteral("commun.entites.groupetaxes"), QStringLiteral("commun.taxes"),
            QStringLiteral("service_taxes.erreur_recuperation_groupes_taxes"),
            [worker] { return worker->compterGroupesTaxes(); }, [worker] { return worker->lireGroupesTaxes(); },
            [worker](QList<GroupeTaxes> liste) { return worker->synchroniserGroupesTaxes(std::move(liste)); }, false,
            QStringLiteral("tax_rule_groups"),
            [worker](QList<GroupeTaxes> liste) { return worker->sauvegarderGroupesTaxes(std::move(liste)); }};
}

// `true` for `garderSiVide`, as for languages: an empty reply only gives a warning and the stored
// shops remain.
Famille<Boutique> boutiques(const std::shared_ptr<WorkerBoutiqueSqlite>& worker)
{
    return {QStringLiteral("commun.entites.boutique"), QStringLiteral("commun.colonnes.boutiques"),
            QStringLiteral("debug.service_boutiques_erreur_recuperation"), [worker] { return worker->compterBoutiques(); },
            [worker] { return worker->lireBoutiques(); },
            [worker](QList<Boutique> liste) { return worker->synchroniserBoutiques(std::move(liste)); }, true,
            QStringLiteral("shops"),
            [worker](QList<Boutique> liste) { return worker->sauvegarderBoutiques(std::move(liste)); }};
}

} // namespace famille_configuration

// Takes the local workers only, one for each family; the shop workers are built per fetch by the
// sources above.
ServiceConfiguration::ServiceConfiguration(std::shared_ptr<ServiceDebug> debug,
                                           std::shared_ptr<WorkerLangueSqlite> workerLangue,
                                           std::shared_ptr<WorkerImageTypeSqlite> workerImageType,
                                           std::shared_ptr<WorkerTaxeSqlite> workerTaxe,
                                           std::shared_ptr<WorkerBoutiqueSqlite> workerBoutique)
    : _debug(std::move(debug)),
      _workerLangue(std::move(workerLangue)),
      _workerImageType(std::move(workerImageType)),
      _workerTaxe(std::move(workerTaxe)),
      _workerBoutique(std::move(workerBoutique))
{
}

ServiceConfiguration::~ServiceConfiguration() = default;

QCoro::Task<QList<Langue>> ServiceConfiguration::obtenirLangues(bool forcer, RappelProgression onProgression)
{
    // Only the two roads hold the progress callback, so a read answered by the local store reports
    // nothing. They also hold a bare `this`: the service has to live until the task has ended.
    const HelperService::Recuperation<Langue> api = [this, onProgression](std::optional<qint64>) {
        return _recupererLanguesAPI(onProgression);
    };
    const HelperService::Recuperation<Langue> bdd = [this, onProgression](std::optional<qint64>) {
        return _recupererLanguesBDD(onProgression);
    };
    // The `_recuperer...` method builds the same family again for its save. Both are made over
    // `_workerLangue`, so the count, the read and the save work on the same store.
    const famille_configuration::Famille<Langue> famille = famille_configuration::langues(_workerLangue);
    const QList<Langue> liste = co_await famille_configuration::lire(famille, forcer, api, bdd, _debug);
    // Comes after the read, when the new rows are already stored. An unforced read skips it, even
    // one that had to go to the shop, and so does an empty result. An error raised here is not
    // logged by `lire`, which has already finished.
    if (forcer && !liste.isEmpty())
        co_await obtenirInstance<GestionnaireConfiguration>()->forcerRechargementLangues();
    co_return liste;
}

QCoro::Task<QList<TypeImage>> ServiceConfiguration::obtenirTypesImages(bool forcer, RappelProgression onProgression)
{
    const HelperService::Recuperation<TypeImage> api = [this, onProgression](std::optional<qint64>) {
        return _recupererTypesImagesAPI(onProgression);
    };
    const HelperService::Recuperation<TypeImage> bdd = [this, onProgression](std::optional<qint64>) {
        return _recupererTypesImagesBDD(onProgression);
    };
    // The one family without a reload afterwards: the list is simply returned, forced or not.
    const famille_configuration::Famille<TypeImage> famille = famille_configuration::typesImages(_workerImageType);
    const QList<TypeImage> liste = co_await famille_configuration::lire(famille, forcer, api, bdd, _debug);
    co_return liste;
}

QCoro::Task<QList<GroupeTaxes>> ServiceConfiguration::obtenirGroupesTaxes(bool forcer, RappelProgression onProgression)
{
    const HelperService::Recuperation<GroupeTaxes> api = [this, onProgression](std::optional<qint64>) {
        return _recupererGroupesTaxesAPI(onProgression);
    };
    const HelperService::Recuperation<GroupeTaxes> bdd = [this, onProgression](std::optional<qint64>) {
        return _recupererGroupesTaxesBDD(onProgression);
    };
    const famille_configuration::Famille<GroupeTaxes> famille = famille_configuration::groupesTaxes(_workerTaxe);
    const QList<GroupeTaxes> liste = co_await famille_configuration::lire(famille, forcer, api, bdd, _debug);
    // Same conditions as for languages: the caller forced the read and at least one group came
    // back.
    if (forcer && !liste.isEmpty())
        co_await obtenirInstance<GestionnaireConfiguration>()->forcerRechargementGroupesTaxes();
    co_return liste;
}

QCoro::Task<QList<Boutique>> ServiceConfiguration::obtenirBoutiques(bool forcer, RappelProgression onProgression)
{
    const HelperService::Recuperation<Boutique> api = [this, onProgression](std::optional<qint64>) {
        return _recupererBoutiquesAPI(onProgression);
    };
    const HelperService::Recuperation<Boutique> bdd = [this, onProgression](std::optional<qint64>) {
        return _recupererBoutiquesBDD(onProgression);
    };
    const famille_configuration::Famille<Boutique> famille = famille_configuration::boutiques(_workerBoutique);
    QList<Boutique> liste = co_await famille_configuration::lire(famille, forcer, api, bdd, _debug);
    // Whatever the road, the caller gets the shops by rising id: 3, 1, 2 becomes 1, 2, 3. Only the
    // returned list is sorted, the store is not touched.
    std::stable_sort(liste.begin(), liste.end(),
                     [](const Boutique& a, const Boutique& b) { return a.idShop < b.idShop; });
    // The sort has no bearing on this reload, which is not given the list.
    if (forcer && !liste.isEmpty())
        co_await obtenirInstance<GestionnaireConfiguration>()->forcerRechargementBoutiques();
    co_return liste;
}

QCoro::Task<> ServiceConfiguration::viderCacheSQLite()
{
    // The four tables are emptied one after the other, not as a unit: if the image types fail, the
    // languages are already gone while the taxes and shops are still there. The error is logged,
    // then raised.
    try {
        co_await _workerLangue->viderTout();
        co_await _workerImageType->viderTout();
        // Clears the tax groups through a method of their own; the other three workers are emptied
        // with `viderTout`.
        co_await _workerTaxe->viderToutGroupesTaxes();
        co_await _workerBoutique->viderTout();
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("service_configuration.erreur_vidage_cache"),
                                {{QStringLiteral("erreur"), texte}}),
                       famille_configuration::source, std::nullopt, texte);
        throw;
    }
}

QCoro::Task<QList<Langue>> ServiceConfiguration::_recupererLanguesBDD(RappelProgression progression)
{
    // This method and the seven after it follow one pattern: name the worker's read, build the
    // family, choose the source, and pass all three to `route`.
    const std::function<QCoro::Task<QList<Langue>>(std::shared_ptr<WorkerLangueMysql>)> lire =
        [](std::shared_ptr<WorkerLangueMysql> worker) { return worker->recupererLanguesBDD(); };
    const famille_configuration::Famille<Langue> famille = famille_configuration::langues(_workerLangue);
    const HelperService::SourceWorker<WorkerLangueMysql> source = famille_configuration::sourceMysql<WorkerLangueMysql>();
    const QList<Langue> liste =
        co_await famille_configuration::route<Langue, WorkerLangueMysql, false>(famille, source, lire, progression);
    co_return liste;
}

QCoro::Task<QList<Langue>> ServiceConfiguration::_recupererLanguesAPI(RappelProgression progression)
{
    // The lambda only says which read to call; obtaining the worker is left to the source, and
    // saving to `route`.
    const std::function<QCoro::Task<QList<Langue>>(std::shared_ptr<WorkerLangueApi>)> lire =
        [](std::shared_ptr<WorkerLangueApi> worker) { return worker->recupererLanguesAPI(); };
    const famille_configuration::Famille<Langue> famille = famille_configuration::langues(_workerLangue);
    const HelperService::SourceWorker<WorkerLangueApi> source = famille_configuration::sourceApi<WorkerLangueApi>();
    const QList<Langue> liste =
        co_await famille_configuration::route<Langue, WorkerLangueApi, true>(famille, source, lire, progression);
    co_return liste;
}

QCoro::Task<QList<TypeImage>> ServiceConfiguration::_recupererTypesImagesBDD(RappelProgression progression)
{
    const std::function<QCoro::Task<QList<TypeImage>>(std::shared_ptr<WorkerImageTypeMysql>)> lire =
        [](std::shared_ptr<WorkerImageTypeMysql> worker) { return worker->recupererTypesImagesBDD(); };
    // The family is built by the same function on both roads, so the two save under the same rules
    // and into the same table.
    const famille_configuration::Famille<TypeImage> famille = famille_configuration::typesImages(_workerImageType);
    const HelperService::SourceWorker<WorkerImageTypeMysql> source = famille_configuration::sourceMysql<WorkerImageTypeMysql>();
    const QList<TypeImage> liste =
        co_await famille_configuration::route<TypeImage, WorkerImageTypeMysql, false>(famille, source, lire, progression);
    co_return liste;
}

QCoro::Task<QList<TypeImage>> ServiceConfiguration::_recupererTypesImagesAPI(RappelProgression progression)
{
    const std::function<QCoro::Task<QList<TypeImage>>(std::shared_ptr<WorkerImageTypeApi>)> lire =
        [](std::shared_ptr<WorkerImageTypeApi> worker) { return worker->recupererTypesImagesAPI(); };
    const famille_configuration::Famille<TypeImage> famille = famille_configuration::typesImages(_workerImageType);
    // Unlike the database road, a read here may be reported incomplete; the image types are then
    // added and updated, and none is deleted.
    const HelperService::SourceWorker<WorkerImageTypeApi> source = famille_configuration::sourceApi<WorkerImageTypeApi>();
    const QList<TypeImage> liste =
        co_await famille_configuration::route<TypeImage, WorkerImageTypeApi, true>(famille, source, lire, progression);
    co_return liste;
}

QCoro::Task<QList<GroupeTaxes>> ServiceConfiguration::_recupererGroupesTaxesBDD(RappelProgression progression)
{
    const std::function<QCoro::Task<QList<GroupeTaxes>>(std::shared_ptr<WorkerTaxeMysql>)> lire =
        [](std::shared_ptr<WorkerTaxeMysql> worker) { return worker->recupererGroupesTaxesBDD(); };
    // Carries both the save and the step label, so the progress reports of this fetch show
    // `commun.taxes`.
    const famille_configuration::Famille<GroupeTaxes> famille = famille_configuration::groupesTaxes(_workerTaxe);
    const HelperService::SourceWorker<WorkerTaxeMysql> source = famille_configuration::sourceMysql<WorkerTaxeMysql>();
    const QList<GroupeTaxes> liste =
        co_await famille_configuration::route<GroupeTaxes, WorkerTaxeMysql, false>(famille, source, lire, progression);
    co_return liste;
}

QCoro::Task<QList<GroupeTaxes>> ServiceConfiguration::_recupererGroupesTaxesAPI(RappelProgression progression)
{
    const std::function<QCoro::Task<QList<GroupeTaxes>>(std::shared_ptr<WorkerTaxeApi>)> lire =
        [](std::shared_ptr<WorkerTaxeApi> worker) { return worker->recupererGroupesTaxesAPI(); };
    const famille_configuration::Famille<GroupeTaxes> famille = famille_configuration::groupesTaxes(_workerTaxe);
    const HelperService::SourceWorker<WorkerTaxeApi> source = famille_configuration::sourceApi<WorkerTaxeApi>();
    // Errors are not caught here: they go up through the helper to `lire`, which logs them under
    // the key of the tax groups.
    const QList<GroupeTaxes> liste =
        co_await famille_configuration::route<GroupeTaxes, WorkerTaxeApi, true>(famille, source, lire, progression);
    co_return liste;
}

QCoro::Task<QList<Boutique>> ServiceConfiguration::_recupererBoutiquesBDD(RappelProgression progression)
{
    const std::function<QCoro::Task<QList<Boutique>>(std::shared_ptr<WorkerBoutiqueMysql>)> lire =
        [](std::shared_ptr<WorkerBoutiqueMysql> worker) { return worker->recupererBoutiquesBDD(); };
    // Brings `garderSiVide` along: if the database returns no shop, the stored ones survive and
    // this method returns an empty list.
    const famille_configuration::Famille<Boutique> famille = famille_configuration::boutiques(_workerBoutique);
    const HelperService::SourceWorker<WorkerBoutiqueMysql> source = famille_configuration::sourceMysql<WorkerBoutiqueMysql>();
    const QList<Boutique> liste =
        co_await famille_configuration::route<Boutique, WorkerBoutiqueMysql, false>(famille, source, lire, progression);
    co_return liste;
}

QCoro::Task<QList<Boutique>> ServiceConfiguration::_recupererBoutiquesAPI(RappelProgression progression)
{
    const std::function<QCoro::Task<QList<Boutique>>(std::shared_ptr<WorkerBoutiqueApi>)> lire =
        [](std::shared_ptr<WorkerBoutiqueApi> worker) { return worker->recupererBoutiquesAPI(); };
    const famille_configuration::Famille<Boutique> famille = famille_configuration::boutiques(_workerBoutique);
    const HelperService::SourceWorker<WorkerBoutiqueApi> source = famille_configuration::sourceApi<WorkerBoutiqueApi>();
    const QList<Boutique> liste =
        co_await famille_configuration::route<Boutique, WorkerBoutiqueApi, true>(famille, source, lire, progression);
    // In the order the worker gave; `obtenirBoutiques` does the sorting, after either road.
    co_return liste;
}
