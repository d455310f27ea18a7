// The category service's members, its workers and its reads: the list of the selected shop,
// the two synchronisations of the whole tree, the read of one category and of a subtree.
#include "services/data_management/service_categories.h"

#include "config/exceptions.h"
#include "donnees/workers/api/worker_categorie_api.h"
#include "donnees/workers/mysql/worker_categorie_mysql.h"
#include "donnees/workers/sqlite/worker_categorie_sqlite.h"
#include "entites/boutique.h"
#include "entites/langue.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/data_management/helper_service.h"
#include "services/data_management/reapplication_modifications.h"
#include "services/data_management/service_images_categories.h"
#include "services/utils/rechargement_images.h"
#include "services/utils/service_debug.h"

#include <QCoro/QCoroFuture>
#include <QHash>
#include <QPromise>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <exception>

namespace {

const QString sourceServiceCategories = QStringLiteral("ServiceCategories");
// Handed to HelperService::libelleType together with a count, so that log messages name the entity
// in the number that fits, and to the fetch helpers as the type they are working on.
const QString cleTypeCategorie = QStringLiteral("commun.entites.categorie");

// An empty callback is accepted, so the synchronisations can report each step without testing it,
// and the key is translated only when someone listens.
void progressionCategories(const RappelProgression& progression, int pourcentage, const QString& cle)
{
    if (progression)
        progression(pourcentage, traduire(cle));
}

// For the logs: ids 3 and 7 give "[3, 7]", and an empty list gives "[]".
QString listeIdsCategories(const QList<qint64>& ids)
{
    QStringList textes;
    for (const qint64 id : ids)
        textes.append(QString::number(id));
    return QLatin1Char('[') + textes.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// The tree's order: the first level first, then by nested set when either side has one, else
// by parent, position and id.
bool avantDansLArbre(const Categorie& a, const Categorie& b)
{
    const bool aPremier = a.niveauProfondeur == 1;
    const bool bPremier = b.niveauProfondeur == 1;
    if (aPremier != bPremier)
        return aPremier;
    // The nested set decides as soon as one side has it: nleft 0 against 5 puts the 0 first.
    // Parent, position and id are compared only when both sides are 0. Two rows with the same
    // non-zero nleft count as equal, and the stable sort in _charger leaves them in the order they
    // were read.
    if (a.nleft != 0 || b.nleft != 0)
        return a.nleft < b.nleft;
    if (a.idParent != b.idParent)
        return a.idParent < b.idParent;
    if (a.position != b.position)
        return a.position < b.position;
    return a.idCategorie < b.idCategorie;
}

// Depth-first below `idParent`, in list order; a category is descended into once, so a tree
// that loops still ends.
void collecterDescendantsCategories(const QList<Categorie>& categories, qint64 idParent, QSet<qint64>& vus,
                                    QList<qint64>& resultat)
{
    for (const Categorie& c : categories) {
        // A category that is its own parent is passed over, as is an id already collected, whether
        // it comes from a loop or a duplicate row. With 5 and 6 under 2, and 9 under 5, starting
        // from 2 appends 5, 9, 6: a branch is finished before its sibling. The whole list is
        // scanned again for each category found.
        if (c.idParent != idParent || c.idCategorie == c.idParent || vus.contains(c.idCategorie))
            continue;
        // Marked before going down, so that a descendant pointing back to this category finds it
        // already seen and the recursion stops.
        vus.insert(c.idCategorie);
        resultat.append(c.idCategorie);
        collecterDescendantsCategories(categories, c.idCategorie, vus, resultat);
    }
}

} // namespace

ServiceCategories::ServiceCategories(std::shared_ptr<ServiceDebug> debug, std::shared_ptr<WorkerCategorieSqlite> worker)
    : ServiceEntiteBase(std::move(debug)),
      workerLocal(std::move(worker)),
      _serviceImages(obtenirInstance<ServiceImagesCategories>())
{
}

ServiceCategories::~ServiceCategories() = default;

// HelperService supplies the debug service and the server, and the factory merely builds the
// worker from them. A failure goes to the caller as it is, without the log entry that
// _obtenirWorkerMysql writes.
QCoro::Task<std::shared_ptr<WorkerCategorieApi>> ServiceCategories::_obtenirWorkerApi()
{
    const HelperService::FabriqueApi<WorkerCategorieApi> fabrique = [](std::shared_ptr<ServiceDebug> d, Serveur s) {
        return std::make_shared<WorkerCategorieApi>(std::move(d), std::move(s));
    };
    const std::shared_ptr<WorkerCategorieApi> worker = co_await HelperService::creerWorkerApi(fabrique);
    co_return worker;
}

// Works like _obtenirWorkerApi with a connection and a table prefix in place of the server. A
// failure is logged here and then thrown again, so callers still have to handle it.
QCoro::Task<std::shared_ptr<WorkerCategorieMysql>> ServiceCategories::_obtenirWorkerMysql()
{
    const HelperService::FabriqueMysql<WorkerCategorieMysql> fabrique =
        [](std::shared_ptr<ConnexionMysql> c, QString prefixe, std::shared_ptr<ServiceDebug> d) {
            return std::make_shared<WorkerCategorieMysql>(std::move(c), std::move(prefixe), std::move(d));
        };
    std::exception_ptr echec;
    try {
        const std::shared_ptr<WorkerCategorieMysql> worker = co_await HelperService::creerWorkerMysql(fabrique);
        co_return worker;
    } catch (...) {
        echec = std::current_exception();
    }
    const QString texte = texteErreur(echec);
    _debug->erreur(traduire(QStringLiteral("debug.service_categories_erreur_worker_mysql"), {{QStringLiteral("erreur"), texte}}),
                   sourceServiceCategories, std::nullopt, texte);
    std::rethrow_exception(echec);
}

// The cached image is dropped and awaited before the reload is asked for, otherwise the reload
// could pick up the old one. The reload covers all category images, not just this one; if the
// invalidation throws, it is not requested.
QCoro::Task<> ServiceCategories::_rafraichirImage(qint64 idCategorie)
{
    co_await _serviceImages->invaliderCacheImage(idCategorie);
    forcerRechargementToutesImagesCategories();
}

bool ServiceCategories::_parApi(TypeOperation operation) const
{
    return HelperService::methodeParApi(serviceMethodes, operation);
}

// --- The list ---

QCoro::Task<QList<Categorie>> ServiceCategories::obtenirCategories(bool forcerSynchronisation,
                                                                   RappelProgression onProgression)
{
    // Stays empty when no language is selected or the reading throws. It matters only to the fetch
    // branch of _charger, which hands it to HelperService; the local reads of this service go by
    // shop and not by language.
    std::optional<qint64> idLangue;
    try {
        const std::optional<Langue> langue = serviceConfiguration->lireLangueSelectionnee();
        if (langue)
            idLangue = langue->idLangue;
    } catch (...) {
        // The read then goes without a language.
    }
    if (forcerSynchronisation)
        serviceConfiguration->invaliderCacheCategories();

    // The kept list is the one _charger left: already filtered for the shop selected at that time,
    // and sorted. It is therefore right only as long as it is dropped whenever that selection
    // changes.
    if (!forcerSynchronisation && serviceConfiguration->categories) {
        const QList<Categorie> enMemoire = *serviceConfiguration->categories;
        _debug->info(traduire(QStringLiteral("logs_debug.chargement_depuis_cache"),
                              {{QStringLiteral("type"), HelperService::libelleType(cleTypeCategorie, enMemoire.size())},
                               {QStringLiteral("count"), static_cast<qint64>(enMemoire.size())}}),
                     sourceServiceCategories);
        co_return enMemoire;
    }

    // A caller arriving during a load waits for that load's result instead of starting a second
    // one. Its own onProgression is not called in that case.
    if (_chargementEnCours) {
        // Copied before suspending: the load that owns the field resets it when it ends, possibly
        // before this caller resumes.
        const QFuture<QList<Categorie>> enCours = *_chargementEnCours;
        // Awaited without its value: a load dropped with its service ends with no list, which
        // reading at once would take from an empty store.
        QFuture<void> fin(enCours);
        co_await fin;
        // A load that succeeds with no categories still stores one result, an empty list. A count
        // of 0 therefore means that the load failed or was abandoned, not that there is nothing to
        // show.
        if (enCours.resultCount() == 0) {
            fin.waitForFinished();  // the load's own failure, thrown again here
            // Reached when the future finished without a result and without a stored exception,
            // which is how a promise destroyed before its end leaves it.
            throw ErreurSimple(traduire(QStringLiteral("erreurs.erreur_recuperation_donnees"),
                                        {{QStringLiteral("details"), QStringLiteral("-")}}));
        }
        co_return enCours.result();
    }

    // Started and published in the field before the first suspension of the load, so that a call
    // entering while this one waits finds it and joins it.
    QPromise<QList<Categorie>> promesse;
    promesse.start();
    _chargementEnCours = promesse.future();
    // Identifies this load. If load 4 is suspended while the cache is emptied and load 5 starts,
    // load 4 later compares 4 with 5 and leaves the field alone.
    const quint64 numero = ++_numeroChargement;

    QList<Categorie> liste;
    std::exception_ptr echec;
    try {
        liste = co_await _charger(forcerSynchronisation, onProgression, idLangue);
    } catch (...) {
        // Kept rather than handled on the spot, so that the field is released on success and on
        // failure alike before the outcome is passed on.
        echec = std::current_exception();
    }
    // Emptied meanwhile (viderCacheSQLite), the field may hold a newer load: left to it.
    if (_numeroChargement == numero)
        _chargementEnCours.reset();
    if (echec) {
        const QString texte = texteErreur(echec);
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_recuperation_donnees"), {{QStringLiteral("details"), texte}}),
                       sourceServiceCategories, std::nullopt, texte);
        // The exception has to be stored before finish(), which wakes the waiting callers; they
        // then find it through waitForFinished(). The rethrow below serves the caller that started
        // the load.
        promesse.setException(echec);
        promesse.finish();
        std::rethrow_exception(echec);
    }
    // Same order as for a failure: the result first, then finish(), so that whoever wakes up reads
    // a count of 1.
    promesse.addResult(liste);
    promesse.finish();
    co_return liste;
}

// Reads the categories from the local store or fetches them, logs oddities in the tree, narrows
// the list to the selected shop, sorts it and keeps it in memory. Called by obtenirCategories,
// which makes sure that simultaneous callers share one run.
QCoro::Task<QList<Categorie>> ServiceCategories::_charger(bool forcer, RappelProgression onProgression,
                                                          std::optional<qint64> idLangue)
{
    QList<Categorie> toutes;
    // True from the start, so a forced load takes the fetch branch without counting the local
    // rows. Otherwise cacheEstVide decides, and an empty store leads to a fetch as well.
    bool vide = true;
    if (!forcer)
        vide = co_await cacheEstVide();
    if (!vide) {
        const std::optional<int> selection = co_await serviceConfiguration->lireIdBoutiqueSelectionnee();
        const std::optional<qint64> idShop = selection ? std::optional<qint64>(*selection) : std::nullopt;
        toutes = co_await _obtenirCategoriesDepuisSqlite(idShop);
    } else {
        const std::shared_ptr<WorkerCategorieSqlite> worker = workerLocal;
        const HelperService::Compteur compter = [worker]() { return worker->compterCategories(); };
        // The language argument is ignored here, as it is in the two fetches below: the local read
        // is narrowed by shop alone, and the fetches bring the whole tree.
        const HelperService::LectureLocale<Categorie> lireLocal = [this](std::optional<qint64>,
                                                                         std::optional<qint64> idShop) {
            return _obtenirCategoriesDepuisSqlite(idShop);
        };
        const HelperService::Recuperation<Categorie> parApi = [this, onProgression](std::optional<qint64>) {
            return recupererCategoriesAPI(onProgression);
        };
        const HelperService::Recuperation<Categorie> parBdd = [this, onProgression](std::optional<qint64>) {
            return recupererCategoriesBDD(onProgression);
        };
        const std::optional<int> selection = serviceConfiguration->idBoutiqueSelectionnee;
        // A selection below 1 counts as no shop: 0 gives an empty optional, 3 gives shop 3.
        const std::optional<qint64> idShop =
            selection && *selection >= 1 ? std::optional<qint64>(*selection) : std::nullopt;
        toutes = co_await HelperService::recupererAvecConfiguration<Categorie>(
            cleTypeCategorie, compter, forcer, lireLocal, parApi, parBdd, TypeOperation::recupererCategories, idLangue,
            idShop);
    }

    // The tree's checks: a root, and no category whose parent is missing.
    const auto racine = std::find_if(toutes.cbegin(), toutes.cend(), [](const Categorie& c) { return c.estCategorieRacine; });
    const auto sansParent = std::find_if(toutes.cbegin(), toutes.cend(), [](const Categorie& c) { return c.idParent == 0; });
    // A category with parent 0 is accepted as a root even without the root flag, so the warning
    // needs both searches to fail. It also appears for an empty list. Nothing is stopped; the load
    // goes on.
    if (racine == toutes.cend() && sansParent == toutes.cend())
        _debug->avertissement(traduire(QStringLiteral("logs_debug.aucune_categorie_racine_trouvee")), sourceServiceCategories);
    // Gathered from the whole read, including the levels dropped just below. If category 1 is at
    // level 0 and category 2 has 1 as parent, 1 leaves the list but 2 must not be reported as an
    // orphan.
    QSet<qint64> idsConnus;
    for (const Categorie& c : std::as_const(toutes))
        idsConnus.insert(c.idCategorie);
    QList<Categorie> travail;
    QStringList orphelines;
    for (const Categorie& c : std::as_const(toutes)) {
        // Categories at level 0 or below serve the checks above but never reach the returned list.
        if (c.niveauProfondeur <= 0)
            continue;
        travail.append(c);
        // An orphan is reported and still kept in the list. Parent 0 means no parent, so it is not
        // looked up.
        if (c.idParent != 0 && !idsConnus.contains(c.idParent))
            orphelines.append(QString::number(c.idCategorie));
    }
    if (!orphelines.isEmpty())
        _debug->avertissement(traduire(QStringLiteral("logs_debug.categories_orphelines"),
                                       {{QStringLiteral("count"), static_cast<qint64>(orphelines.size())},
                                        {QStringLiteral("ids"), orphelines.join(QStringLiteral(", "))}}),
                              sourceServiceCategories);

    // The selected shop's own rows, with that shop's texts.
    const std::optional<int> boutique = co_await serviceConfiguration->lireIdBoutiqueSelectionnee();
    // Without a valid shop the list stays as first read. With one, the rows are read again for
    // that shop and replace the first ones, which may come from a fetch that merged several shops.
    if (boutique && *boutique > 0) {
        QSet<qint64> retenues;
        for (const Categorie& c : std::as_const(travail))
            retenues.insert(c.idCategorie);
        const QList<Categorie> deLaBoutique = co_await workerLocal->lireCategories(*boutique);
        travail.clear();
        for (const Categorie& c : deLaBoutique) {
            // The ids retained earlier limit the second read, so a category absent from the first
            // one cannot slip in. The level is tested again because these are different rows from
            // those filtered above.
            if (c.niveauProfondeur > 0 && retenues.contains(c.idCategorie))
                travail.append(c);
        }
    }

    std::stable_sort(travail.begin(), travail.end(), avantDansLArbre);
    // Filled only once the whole load has succeeded: an exception in any step above leaves the
    // field as it was.
    serviceConfiguration->categories = travail;
    _debug->succes(traduire(QStringLiteral("messages.recuperation_reussie_categories"),
                            {{QStringLiteral("count"), static_cast<qint64>(travail.size())},
                             {QStringLiteral("entite"), HelperService::libelleType(cleTypeCategorie, travail.size())},
                             {QStringLiteral("total"), static_cast<qint64>(toutes.size())}}),
                   sourceServiceCategories);
    co_return travail;
}

QCoro::Task<QList<Categorie>> ServiceCategories::_obtenirCategoriesDepuisSqlite(std::optional<qint64> idShop)
{
    const std::shared_ptr<WorkerCategorieSqlite> worker = workerLocal;
    const std::function<QCoro::Task<QList<Categorie>>()> lire = [worker, idShop]() { return worker->lireCategories(idShop); };
    const QList<Categorie> categories = co_await HelperService::obtenirEntites(lire);
    co_return categories;
}

// A true answer sends _charger to the shop. Answering true after a failure thus leads to a new
// fetch instead of an empty list shown as if it were the real one.
QCoro::Task<bool> ServiceCategories::cacheEstVide()
{
    // The worker counts 0 on a failed read; a failure escaping it counts as empty too.
    std::exception_ptr echec;
    try {
        const qint64 nombre = co_await workerLocal->compterCategories();
        co_return nombre == 0;
    } catch (...) {
        echec = std::current_exception();
    }
    const QString texte = texteErreur(echec);
    _debug->erreur(traduire(QStringLiteral("erreurs.erreur_verification_donnees"), {{QStringLiteral("details"), texte}}),
                   sourceServiceCategories, std::nullopt, texte);
    co_return true;
}

// Goes straight to the local store, bypassing the list in memory and the level and shop filters of
// _charger. A category missing from obtenirCategories may therefore still be found here.
QCoro::Task<std::optional<Categorie>> ServiceCategories::lireCategorieParId(qint64 idCategorie)
{
    const std::shared_ptr<WorkerCategorieSqlite> worker = workerLocal;
    const std::function<QCoro::Task<std::optional<Categorie>>()> lire = [worker, idCategorie]() {
        return worker->lireCategorieParId(idCategorie);
    };
    const std::optional<Categorie> categorie = co_await HelperService::obtenirEntiteParId(lire);
    co_return categorie;
}

// Returns the category itself first, then its descendants depth-first. It works on the list of
// obtenirCategories, so it may start a load, and it sees just the descendants that belong to that
// filtered list.
QCoro::Task<QList<qint64>> ServiceCategories::lireIdsSousCategories(qint64 idCategorie)
{
    std::exception_ptr echec;
    try {
        const QList<Categorie> categories = co_await obtenirCategories();
        QList<qint64> resultat{idCategorie};
        // The starting id counts as seen from the outset, so a loop leading back to it does not
        // add it twice.
        QSet<qint64> vus{idCategorie};
        collecterDescendantsCategories(categories, idCategorie, vus, resultat);
        co_return resultat;
    } catch (...) {
        echec = std::current_exception();
    }
    _debug->erreur(traduire(QStringLiteral("messages_debug.erreur_recuperation_sous_categories"),
                            {{QStringLiteral("erreur"), texteErreur(echec)}}),
                   sourceServiceCategories);
    // After a failure the caller still gets the category itself, so the result is never empty, but
    // a lone id does not prove that there are no subcategories.
    co_return QList<qint64>{idCategorie};
}

QCoro::Task<> ServiceCategories::viderCacheSQLite()
{
    co_await workerLocal->viderTout();
    // Lets the next call start a fresh load instead of joining one begun before the store was
    // emptied. The older load runs on, and its number stops it from resetting a newer one.
    _chargementEnCours.reset();
}

// --- Synchronisations ---

QCoro::Task<QList<Categorie>> ServiceCategories::recupererCategoriesBDD(RappelProgression onProgression)
{
    // The connection step is closed at once and the categories step opened at 0; the save function
    // closes the latter when it receives the rows.
    progressionCategories(onProgression, 100, QStringLiteral("sync_etapes.connexion"));
    progressionCategories(onProgression, 0, QStringLiteral("commun.categories"));

    const HelperService::SourceWorker<WorkerCategorieMysql> source = [this]() { return _obtenirWorkerMysql(); };
    const std::function<QCoro::Task<QList<Categorie>>(std::shared_ptr<WorkerCategorieMysql>)> lire =
        [](std::shared_ptr<WorkerCategorieMysql> worker) -> QCoro::Task<QList<Categorie>> {
        const QList<Categorie> categories = co_await worker->recupererCategoriesBDD();
        co_return categories;
    };
    // Created before the first row is read from the shop and kept until this coroutine ends. The
    // start time it gives is passed to the replay of pending changes, so it must not be taken
    // after the read.
    const ReapplicationModifications::Lecture lecture(TypeEntite::categorie);
    const std::optional<DateHeure> debutLecture = lecture.debut();
    // The captures belong to the function object and not to the coroutine's frame, so that object
    // has to outlive the save. As a local of the awaiting coroutine, it does.
    const HelperService::Sauvegarde<Categorie> sauvegarder = [this, debutLecture](QList<Categorie> categories,
                                                                                  RappelProgression progression) -> QCoro::Task<> {
        progressionCategories(progression, 100, QStringLiteral("commun.categories"));
        progressionCategories(progression, 100, QStringLiteral("sync_etapes.traductions"));
        progressionCategories(progression, 50, QStringLiteral("sync_etapes.sauvegarde"));
        // The categories go in first, then the shop links and the texts that refer to them. The
        // replay of pending changes has to stay last, or one of these writes could cover it again.
        co_await workerLocal->synchroniserCategories(categories);
        // The worker that read the categories stays inside the fetch helper, so the links and the
        // translations are read through one obtained here.
        const std::shared_ptr<WorkerCategorieMysql> worker = co_await _obtenirWorkerMysql();
        const QList<Ligne> liens = co_await worker->recupererCategoryShopBDD();
        co_await workerLocal->synchroniserCategoryShop(liens);
        const QList<CategorieLang> traductions = co_await worker->recupererToutesTraductionsCategoriesBDD();
        co_await workerLocal->synchroniserToutesTraductionsCategories(traductions);
        // The shop's rows replaced the local ones: the changes not sent yet go back over them.
        co_await reappliquerModificationsEnAttente(std::nullopt, debutLecture);
        progressionCategories(progression, 100, QStringLiteral("sync_etapes.sauvegarde"));
    };
    const QList<Categorie> categories = co_await HelperService::recupererDepuisBDDAvecProgression<Categorie, WorkerCategorieMysql>(
        cleTypeCategorie, source, onProgression, lire, sauvegarder);
    // Reported only when the fetch and the save have both gone through; an exception leaves before
    // it.
    progressionCategories(onProgression, 100, QStringLiteral("sync_etapes.termine"));
    co_return categories;
}

QCoro::Task<QList<Categorie>> ServiceCategories::recupererCategoriesAPI(RappelProgression onProgression)
{
    progressionCategories(onProgression, 100, QStringLiteral("sync_etapes.connexion"));
    progressionCategories(onProgression, 0, QStringLiteral("commun.categories"));
    // Every shop's texts, collected as each shop answers.
    const auto traductions = std::make_shared<QList<CategorieLang>>();

    // Turns a category and the shops it was found in into one record: category 5 with shops 1 and
    // 2 becomes a copy whose shopIds holds 1 and 2. The shop links saved later are built from that
    // field.
    const std::function<Categorie(const Categorie&, QList<qint64>)> combiner = [](const Categorie& c, QList<qint64> shops) {
        Categorie copie = c;
        copie.shopIds = shops;
        return copie;
    };
    const std::function<qint64(const Categorie&)> lireId = [](const Categorie& c) { return c.idCategorie; };
    const std::function<QCoro::Task<QList<qint64>>()> boutiques = [this]() -> QCoro::Task<QList<qint64>> {
        const QList<Boutique> liste = co_await serviceConfiguration->obtenirBoutiques();
        QList<qint64> ids;
        for (const Boutique& b : liste)
            ids.append(b.idShop);
        _debug->debug(traduire(QStringLiteral("debug.categories_boutiques_parcourues"),
                               {{QStringLiteral("nombre"), ids.size()}, {QStringLiteral("ids"), listeIdsCategories(ids)}}),
                      sourceServiceCategories);
        co_return ids;
    };
    const HelperService::SourceWorker<WorkerCategorieApi> source = [this]() { return _obtenirWorkerApi(); };
    const std::function<QCoro::Task<QList<Categorie>>(std::shared_ptr<WorkerCategorieApi>, qint64)> lireBoutique =
        [](std::shared_ptr<WorkerCategorieApi> worker, qint64 idShop) -> QCoro::Task<QList<Categorie>> {
        const QList<Categorie> categories = co_await worker->recupererCategoriesPourBoutiqueAPI(idShop);
        co_return categories;
    };
    const std::function<void(const Categorie&, qint64)> collecter = [traductions](const Categorie& c, qint64 idShop) {
        for (const CategorieLang& t : c.traductions.valeurs()) {
            CategorieLang copie = t;
            // The shop is stamped on each text because the merged category no longer tells whose
            // text it holds. Category 5 in one language, read from shops 1 and 2, gives two
            // records instead of one overwriting the other.
            copie.idShop = idShop;
            traductions->append(copie);
        }
    };
    const ReapplicationModifications::Lecture lecture(TypeEntite::categorie);
    const std::optional<DateHeure> debutLecture = lecture.debut();
    // The flag `complete` tells whether the read brought everything. It decides, for the rows and
    // for the links, between a synchronisation and a plain save.
    const HelperService::SauvegardeLecture<Categorie> sauvegarder =
        [this, traductions, debutLecture](QList<Categorie> categories, RappelProgression progression,
                                          bool complete) -> QCoro::Task<> {
        progressionCategories(progression, 100, QStringLiteral("commun.categories"));
        progressionCategories(progression, 100, QStringLiteral("sync_etapes.traductions"));
        progressionCategories(progression, 50, QStringLiteral("sync_etapes.sauvegarde"));
        // A read that set items aside only adds and updates: the rest may still be in the shop.
        if (complete)
            co_await workerLocal->synchroniserCategories(categories);
        else
            co_await workerLocal->sauvegarderCategories(categories);
        // When no shop returned any text, the stored translations are left as they are instead of
        // being synchronised with an empty list.
        if (!traductions->isEmpty()) {
            const QList<CategorieLang> toutes = *traductions;
            co_await workerLocal->synchroniserToutesTraductionsCategories(toutes);
        }
        // The links follow the same rule as the rows: a link absent from a partial read must not
        // be taken for one removed in the shop.
        if (complete)
            co_await _synchroniserAssociationsShop(categories);
        else
            co_await workerLocal->sauvegarderAssociationsShop(liensBoutiquesCategories(categories));
        // The shop's rows replaced the local ones: the changes not sent yet go back over them.
        co_await reappliquerModificationsEnAttente(std::nullopt, debutLecture);
        progressionCategories(progression, 100, QStringLiteral("sync_etapes.sauvegarde"));
    };
    const QStringList collections{QStringLiteral("categories")};
    const QList<Categorie> categories =
        co_await HelperService::recupererDepuisAPIToutesBoutiques<Categorie, WorkerCategorieApi>(
            cleTypeCategorie, collections, combiner, lireId, boutiques, source, onProgression,
            lireBoutique, sauvegarder, collecter);
    progressionCategories(onProgression, 100, QStringLiteral("sync_etapes.termine"));
    co_return categories;
}

// Makes one row per category and shop: category 5 at position 3 in shops 1 and 2 gives two rows,
// both with position 3. A category with an empty shopIds gives none.
QList<Ligne> ServiceCategories::liensBoutiquesCategories(const QList<Categorie>& categories)
{
    QList<Ligne> liens;
    for (const Categorie& c : categories) {
        for (const qint64 idShop : c.shopIds)
            liens.append(Ligne{{QStringLiteral("id_category"), c.idCategorie},
                               {QStringLiteral("id_shop"), idShop},
                               {QStringLiteral("position"), c.position}});
    }
    return liens;
}

// Meant for a complete list with shopIds filled in, since the links are synchronised as a whole. A
// partial read goes through sauvegarderAssociationsShop instead.
QCoro::Task<> ServiceCategories::_synchroniserAssociationsShop(QList<Categorie> categories)
{
    co_await workerLocal->synchroniserCategoryShop(liensBoutiquesCategories(categories));
}
