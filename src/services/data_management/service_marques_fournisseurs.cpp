/*
 * Implements one service template for two entity kinds; the description type D supplies the worker
 * calls, column maps and message keys, and the two last lines instantiate it. List reads start
 * from the local store and, through HelperService, fall back on an API or a MySQL fetch, whose
 * result is saved locally before the changes still waiting in the journal are written back over
 * it. Field edits and deletions hand HelperService a local writer and remote writers and let it
 * run them. Creation and import offer smaller steps that the caller chains: read back, link to
 * shops, store. The methods share workerLocal, while remote workers are requested anew when
 * needed.
 */
#include "services/data_management/service_marques_fournisseurs.h"

#include "config/exceptions.h"
#include "entites/boutique.h"
#include "plateforme/traductions.h"
#include "donnees/workers/mysql/helper_worker_mysql.h"
#include "donnees/workers/sqlite/worker_sqlite.h"
#include "plateforme/localisateur_services.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/data_management/reapplication_modifications.h"
#include "services/data_management/service_fournisseurs.h"
#include "services/data_management/service_marques.h"
#include "services/utils/service_debug.h"

#include <QStringList>
#include <QVariant>
#include <exception>

namespace {

// Keeps the order received: 4 and 7 give "4, 7", and an empty list gives an empty string. The
// refusal messages below use it to name the ids concerned.
QString listeIdsMarquesFournisseurs(const QList<qint64>& ids)
{
    QStringList textes;
    for (const qint64 id : ids)
        textes.append(QString::number(id));
    return textes.join(QStringLiteral(", "));
}

// Awaits every started task, then raises the first failure among them.
QCoro::Task<> attendreTachesMarquesFournisseurs(QList<std::shared_ptr<QCoro::Task<>>> taches)
{
    // QCoro tasks start running when they are created, so leaving at the first failure would
    // abandon writes still in progress. The failure is therefore set aside and the loop goes on.
    // "First" means first in list order, not in time: if tasks 1 and 3 fail, the error of task 1
    // is raised and that of task 3 is dropped. The list is taken by value so that this coroutine
    // keeps the tasks alive while it waits.
    std::exception_ptr premier;
    for (const std::shared_ptr<QCoro::Task<>>& tache : taches) {
        try {
            co_await *tache;
        } catch (...) {
            if (!premier)
                premier = std::current_exception();
        }
    }
    if (premier)
        std::rethrow_exception(premier);
}

} // namespace

template <typename D>
ServiceMarquesFournisseurs<D>::ServiceMarquesFournisseurs(std::shared_ptr<ServiceDebug> debug,
                                                          std::shared_ptr<Local> local)
    : ServiceEntiteBase(std::move(debug)), workerLocal(std::move(local))
{
}

template <typename D>
ServiceMarquesFournisseurs<D>::~ServiceMarquesFournisseurs() = default;

// The callback is optional. Without this test an empty one would be called, and retrouverParNom
// does pass an empty one.
template <typename D>
void ServiceMarquesFournisseurs<D>::signalerEtape(const RappelProgression& progression, int pourcentage,
                                                  const QString& cle) const
{
    if (progression)
        progression(pourcentage, traduire(cle));
}

// Needed where this class picks the remote route itself, as in chargerNomsSiManquants and
// modifierChampsDistantsSansLigne. Elsewhere both routes are handed to HelperService with the
// operation.
template <typename D>
bool ServiceMarquesFournisseurs<D>::parApi(TypeOperation operation) const
{
    return HelperService::methodeParApi(serviceMethodes, operation);
}

// No worker is kept in a member, so two steps of one operation may each ask for their own. The
// factory is a named local because it must last until the awaited call has finished; the MySQL
// variant below follows the same pattern.
template <typename D>
QCoro::Task<std::shared_ptr<typename D::Api>> ServiceMarquesFournisseurs<D>::_obtenirWorkerApi()
{
    const HelperService::FabriqueApi<Api> fabrique = [](std::shared_ptr<ServiceDebug> debug, Serveur serveur) {
        return D::creerApi(std::move(debug), std::move(serveur));
    };
    const std::shared_ptr<Api> worker = co_await HelperService::creerWorkerApi<Api>(fabrique);
    co_return worker;
}

template <typename D>
QCoro::Task<std::shared_ptr<typename D::Mysql>> ServiceMarquesFournisseurs<D>::_obtenirWorkerMysql()
{
    const HelperService::FabriqueMysql<Mysql> fabrique =
        [](std::shared_ptr<ConnexionMysql> connexion, QString prefixe, std::shared_ptr<ServiceDebug> debug) {
            return D::creerMysql(std::move(connexion), std::move(prefixe), std::move(debug));
        };
    const std::shared_ptr<Mysql> worker = co_await HelperService::creerWorkerMysql<Mysql>(fabrique);
    co_return worker;
}

// Keeps the order given by the configuration service. Callers that link a new entity to all shops
// depend on this list, so an empty one means no link beyond those they add themselves.
template <typename D>
QCoro::Task<QList<qint64>> ServiceMarquesFournisseurs<D>::boutiquesEnCache()
{
    const QList<Boutique> boutiques = co_await serviceConfiguration->obtenirBoutiques();
    QList<qint64> ids;
    for (const Boutique& b : boutiques)
        ids.append(b.idShop);
    co_return ids;
}

// --- Reads ---

template <typename D>
QCoro::Task<bool> ServiceMarquesFournisseurs<D>::ontDonneesCompletes()
{
    const bool completes = co_await D::ontCompletes(*workerLocal);
    co_return completes;
}

// Settles first whether the local rows can be used at all, then leaves the choice between local
// read, API and database to HelperService. The lambdas capture this, so the service must outlive
// the returned task.
template <typename D>
QCoro::Task<QList<typename D::Entite>> ServiceMarquesFournisseurs<D>::obtenirListe(bool forcerSynchronisation,
                                                                                   RappelProgression onProgression)
{
    const qint64 idLangue = serviceConfiguration->lireIdLangueSelectionnee();
    const std::optional<int> filtre = idShopPourFiltre();
    // Widens the shop id from int to qint64 while keeping "no shop" as an empty optional, rather
    // than turning it into a number.
    const std::optional<qint64> idShop = filtre ? std::optional<qint64>(*filtre) : std::nullopt;
    bool forcer = forcerSynchronisation;
    if (!forcer) {
        // Stays 0 if the count throws, which skips the completeness check and leaves forcer as it
        // was.
        qint64 nombre = 0;
        try {
            nombre = co_await D::compter(*workerLocal);
        } catch (...) {
            // The cache-first read below counts again and reports the failure.
        }
        // Having rows does not prove that the store is full, since chargerNomsSiManquants also
        // saves rows from a minimal read. With 12 incomplete rows forcer becomes true and a remote
        // read follows; with 0 rows there is nothing to check and forcer stays false.
        if (nombre > 0) {
            const bool completes = co_await ontDonneesCompletes();
            if (!completes) {
                _debug->info(traduire(QStringLiteral("logs_debug.mode_limite_detecte_rechargement"),
                                      {{QStringLiteral("entite"), D::entiteRechargement}}),
                             nomService());
                forcer = true;
            }
        }
    }
    // The lambdas hold their own shared pointer, so the local worker stays alive as long as one of
    // them does.
    const std::shared_ptr<Local> local = workerLocal;
    const HelperService::Compteur compter = [local] { return D::compter(*local); };
    const HelperService::LectureLocale<Entite> lireLocal = [local](std::optional<qint64> langue,
                                                                   std::optional<qint64> shop) {
        return D::lire(*local, langue, shop);
    };
    // The argument is dropped because the fetch methods take only the progress callback; language
    // and shop matter to the local read alone.
    const HelperService::Recuperation<Entite> api = [this, onProgression](std::optional<qint64>) {
        return recupererListeAPI(onProgression);
    };
    const HelperService::Recuperation<Entite> bdd = [this, onProgression](std::optional<qint64>) {
        return recupererListeBDD(onProgression);
    };
    const QList<Entite> liste = co_await HelperService::recupererAvecConfiguration<Entite>(
        D::cleType, compter, forcer, lireLocal, api, bdd, D::recuperer, idLangue, idShop);
    co_return liste;
}

template <typename D>
QCoro::Task<std::optional<typename D::Entite>> ServiceMarquesFournisseurs<D>::lireParId(qint64 id)
{
    const std::optional<Entite> entite = co_await D::lireParId(*workerLocal, id);
    co_return entite;
}

// Default hook for work to be run beside the main read. The empty pointer tells
// recupererAvecPreparation that there is nothing to wait for.
template <typename D>
QCoro::Task<typename ServiceMarquesFournisseurs<D>::TacheParallele>
ServiceMarquesFournisseurs<D>::preparerRecuperation(RappelProgression)
{
    co_return TacheParallele();
}

// Default hook that stores nothing. It is still called after a fetch and after a creation, so a
// variant that has addresses to save needs no change in those paths.
template <typename D>
QCoro::Task<> ServiceMarquesFournisseurs<D>::sauvegarderAdressesDe(QList<Entite>)
{
    co_return;
}

// Flattens the translations of all entities into one list, in entity order. An entity without
// translations adds nothing.
template <typename D>
QList<typename D::Langue> ServiceMarquesFournisseurs<D>::traductionsDe(const QList<Entite>& entites)
{
    QList<Langue> traductions;
    for (const Entite& e : entites)
        traductions.append(e.langues);
    return traductions;
}

// Builds one row per pair of entity and shop: id 5 with shops 1 and 3 gives the rows (5, 1) and
// (5, 3). An entity with an empty shopIds gives no row at all, which is why enregistrerCree fills
// the list before calling this.
template <typename D>
QList<Ligne> ServiceMarquesFournisseurs<D>::liensDepuisEntites(const QList<Entite>& entites)
{
    QList<Ligne> liens;
    for (const Entite& e : entites) {
        for (const qint64 shop : e.shopIds)
            liens.append(Ligne{{D::colonneId, D::id(e)}, {QStringLiteral("id_shop"), shop}});
    }
    return liens;
}

// Common end of both fetch routes. The order matters: store the rows, wait for every write, then
// replay the pending changes. The last progress step is signalled only if all of that succeeded.
template <typename D>
QCoro::Task<> ServiceMarquesFournisseurs<D>::sauvegarderRecuperation(QList<Entite> entites,
                                                                     RappelProgression progression, QList<Ligne> liens,
                                                                     DateHeure debutLecture, bool complete)
{
    signalerEtape(progression, 100, D::cleEtape);
    signalerEtape(progression, 100, QStringLiteral("sync_etapes.traductions"));
    signalerEtape(progression, 50, QStringLiteral("sync_etapes.sauvegarde"));
    // Three writes of different tables, started together. A read that set items aside only
    // adds and updates: what it did not bring may still be in the shop.
    QList<std::shared_ptr<QCoro::Task<>>> taches;
    if (complete) {
        taches = {std::make_shared<QCoro::Task<>>(D::synchroniser(*workerLocal, entites, traductionsDe(entites))),
                  std::make_shared<QCoro::Task<>>(D::synchroniserLiens(*workerLocal, liens))};
    } else {
        // Here entities, translations and links form a single task that writes them one after
        // another, unlike the two synchronisations above, which run side by side.
        taches = {std::make_shared<QCoro::Task<>>(sauvegarderIncomplete(entites, liens))};
    }
    taches.append(std::make_shared<QCoro::Task<>>(sauvegarderAdressesDe(entites)));
    // The replay must not start before these writes are over, or a fetched row could land on top
    // of a change just put back. If a write fails, its error leaves here and nothing is replayed.
    co_await attendreTachesMarquesFournisseurs(taches);
    // The shop's rows replaced the local ones: the changes not sent yet go back over them.
    const std::optional<DateHeure> depuis = debutLecture;
    co_await reappliquerModificationsEnAttente(std::nullopt, depuis);
    signalerEtape(progression, 100, QStringLiteral("sync_etapes.sauvegarde"));
}

// Writes the entity rows first, then what refers to them; a failure in one step prevents the next
// ones. The lists are taken by value because the task is started before anyone awaits it and needs
// its own copies.
template <typename D>
QCoro::Task<> ServiceMarquesFournisseurs<D>::sauvegarderIncomplete(QList<Entite> entites, QList<Ligne> liens)
{
    co_await D::sauvegarder(*workerLocal, entites);
    co_await D::sauvegarderTraductions(*workerLocal, traductionsDe(entites));
    co_await D::sauvegarderLiens(*workerLocal, liens);
}

// Wraps either fetch route: announces the connection, starts the optional side task, runs the main
// read, then waits for both before returning or throwing.
template <typename D>
QCoro::Task<QList<typename D::Entite>>
ServiceMarquesFournisseurs<D>::recupererAvecPreparation(RappelProgression onProgression,
                                                        std::function<QCoro::Task<QList<Entite>>()> recuperer)
{
    signalerEtape(onProgression, 100, QStringLiteral("sync_etapes.connexion"));
    // This wait yields the handle of the side task, not its end; the side task may go on while
    // recuperer runs.
    const TacheParallele preparation = co_await preparerRecuperation(onProgression);
    signalerEtape(onProgression, 0, D::cleEtape);
    QList<Entite> liste;
    // The error is kept instead of being let through, so that the side task is awaited even when
    // the main read fails. The wait also has to stand outside the handler, because C++ does not
    // allow co_await inside a catch block.
    std::exception_ptr echec;
    try {
        liste = co_await recuperer();
    } catch (...) {
        echec = std::current_exception();
    }
    // Runs before echec is looked at, so if both the side task and the main read fail, the error
    // of the side task is the one the caller receives.
    if (preparation) {
        const QList<TacheParallele> restantes{preparation};
        co_await attendreTachesMarquesFournisseurs(restantes);
    }
    if (echec)
        std::rethrow_exception(echec);
    signalerEtape(onProgression, 100, QStringLiteral("sync_etapes.termine"));
    co_return liste;
}

// Assembles the pieces of the MySQL route. Nothing is read while they are being built: recuperer
// is called later by recupererAvecPreparation, after the connection step.
template <typename D>
QCoro::Task<QList<typename D::Entite>> ServiceMarquesFournisseurs<D>::recupererListeBDD(RappelProgression onProgression)
{
    const HelperService::SourceWorker<Mysql> source = [this] { return _obtenirWorkerMysql(); };
    const std::function<QCoro::Task<QList<Entite>>(std::shared_ptr<Mysql>)> lire = [](std::shared_ptr<Mysql> worker) {
        return D::lireToutMysql(*worker);
    };
    // Must come before the remote read: debutLecture is the time the replay in
    // sauvegarderRecuperation works from, and a later time would not cover changes made during the
    // read. The lecture object itself lives until this coroutine ends, so it spans the read and
    // the save.
    const ReapplicationModifications::Lecture lecture(D::typeEntite);
    const DateHeure debutLecture = lecture.debut();
    // The links come from a read of their own here, whereas the API route derives them from
    // shopIds. This route passes true for complete, so the save synchronises the local tables
    // instead of only adding to them.
    const HelperService::Sauvegarde<Entite> sauvegarder = [this, debutLecture](QList<Entite> entites,
                                                                               RappelProgression rappel) -> QCoro::Task<> {
        const std::shared_ptr<Mysql> worker = co_await _obtenirWorkerMysql();
        const QList<Ligne> liens = co_await D::lireLiensMysql(*worker);
        co_await sauvegarderRecuperation(entites, rappel, liens, debutLecture, true);
    };
    const std::function<QCoro::Task<QList<Entite>>()> recuperer = [source, onProgression, lire, sauvegarder]() {
        return HelperService::recupererDepuisBDDAvecProgression<Entite, Mysql>(D::cleType, source, onProgression, lire,
                                                                               sauvegarder);
    };
    const QList<Entite> liste = co_await recupererAvecPreparation(onProgression, recuperer);
    co_return liste;
}

// Assembles the API route, which reads shop by shop and then merges. As in the MySQL route, the
// start time is taken before recuperer is run.
template <typename D>
QCoro::Task<QList<typename D::Entite>> ServiceMarquesFournisseurs<D>::recupererListeAPI(RappelProgression onProgression)
{
    // Each read concerns one shop, so an entity cannot tell by itself all the shops it belongs to.
    // The list given here replaces its shopIds: entity 5 with shops 1 and 3 comes out as one copy
    // holding both.
    const std::function<Entite(const Entite&, QList<qint64>)> combiner = [](const Entite& e, QList<qint64> shops) {
        Entite copie = e;
        copie.shopIds = shops;
        return copie;
    };
    const std::function<qint64(const Entite&)> lireId = [](const Entite& e) { return D::id(e); };
    const std::function<QCoro::Task<QList<qint64>>()> sourceBoutiques = [this] { return boutiquesEnCache(); };
    const HelperService::SourceWorker<Api> source = [this] { return _obtenirWorkerApi(); };
    const std::function<QCoro::Task<QList<Entite>>(std::shared_ptr<Api>, qint64)> lireBoutique =
        [](std::shared_ptr<Api> worker, qint64 idBoutique) -> QCoro::Task<QList<Entite>> {
        const QList<Entite> entites = co_await D::lirePourBoutique(*worker, idBoutique);
        co_return entites;
    };
    const ReapplicationModifications::Lecture lecture(D::typeEntite);
    const DateHeure debutLecture = lecture.debut();
    // The links are built from the shopIds set by combiner, so the merge must be done first. The
    // complete flag is passed on as received: a false value selects the save that removes nothing
    // locally.
    const HelperService::SauvegardeLecture<Entite> sauvegarder =
        [this, debutLecture](QList<Entite> entites, RappelProgression rappel, bool complete) -> QCoro::Task<> {
        co_await sauvegarderRecuperation(entites, rappel, liensDepuisEntites(entites), debutLecture, complete);
    };
    const std::function<QCoro::Task<QList<Entite>>()> recuperer = [combiner, lireId, sourceBoutiques, source,
                                                                  onProgression, lireBoutique, sauvegarder]() {
        return HelperService::recupererDepuisAPIToutesBoutiques<Entite, Api>(
            D::cleType, {D::collectionApi}, combiner, lireId, sourceBoutiques, source, onProgression, lireBoutique,
            sauvegarder);
    };
    const QList<Entite> liste = co_await recupererAvecPreparation(onProgression, recuperer);
    co_return liste;
}

// A best-effort load of minimal rows: any failure is logged as a warning and goes no further, so
// the caller cannot learn of it from an exception. It does nothing when the local store already
// holds rows.
template <typename D>
QCoro::Task<> ServiceMarquesFournisseurs<D>::chargerNomsSiManquants()
{
    try {
        const qint64 nombre = co_await D::compter(*workerLocal);
        if (nombre > 0)
            co_return;
        // The count alone is not enough: if the shop has no entity, it stays at 0 after a
        // successful load. The marker records that the load took place and prevents the same
        // remote read on each call.
        const std::shared_ptr<WorkerSqlite> marqueurs = obtenirInstance<WorkerSqlite>();
        const bool dejaCharge = co_await marqueurs->estEntiteVerifiee(D::marqueurMinimal);
        if (dejaCharge)
            co_return;
        // Both database methods read the database: a database-only server has no web service.
        const bool parBdd = !parApi(D::recuperer);
        QList<Ligne> lignes;
        if (parBdd) {
            const std::shared_ptr<Mysql> bdd = co_await _obtenirWorkerMysql();
            lignes = co_await D::lireMinimalesMysql(*bdd);
        } else {
            const std::shared_ptr<Api> api = co_await _obtenirWorkerApi();
            lignes = co_await D::lireMinimalesApi(*api);
        }
        co_await D::sauvegarderMinimales(*workerLocal, lignes);
        // Set after the save on purpose. If the read or the save throws, the marker is not set and
        // the next call tries again.
        co_await marqueurs->marquerEntiteVerifiee(D::marqueurMinimal,
                                                  parBdd ? QStringLiteral("bdd") : QStringLiteral("api"));
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->avertissement(traduire(D::cleMinimalIgnore, {{QStringLiteral("erreur"), texte}}), nomService());
    }
}

// --- Field changes ---

template <typename D>
ServiceEntiteBase::TraitementSpecifique ServiceMarquesFournisseurs<D>::traitementChampLocal(qint64)
{
    // Default hook: an empty handler means that no field gets special treatment in
    // modifierLocalement.
    return {};
}

// Writes one field to the local store. It offers three writers bound to this id (plain column,
// translated column, shop list) and lets modifierChampLocalement choose from the field name and
// D's column maps. User edits and journal replays both pass through here.
template <typename D>
QCoro::Task<> ServiceMarquesFournisseurs<D>::modifierLocalement(Entite entite, QString champ, QString nouvelleValeur,
                                                                std::optional<qint64> idLangue)
{
    const std::shared_ptr<Local> local = workerLocal;
    const qint64 id = D::id(entite);
    // These lambdas are coroutines, and their captures live in the lambda object rather than in
    // the coroutine frame. Keeping them as named locals makes them last until the co_await below
    // is finished.
    const EcritureColonne ecrireColonne = [local, id](QString colonne, QVariant valeur) -> QCoro::Task<> {
        co_await D::modifierChamp(*local, id, colonne, valeur);
    };
    const EcritureLangue ecrireLangue = [local, id](qint64 langue, QString colonne, QVariant valeur) -> QCoro::Task<> {
        co_await D::modifierChampLangue(*local, id, langue, colonne, valeur.toString());
    };
    const EcritureBoutiques ecrireBoutiques = [local, id](QList<qint64> shopIds) -> QCoro::Task<> {
        co_await D::modifierShopIds(*local, id, shopIds);
    };
    co_await modifierChampLocalement(champ, idLangue, D::colonnes(), D::colonnesLangue(), ecrireColonne, ecrireLangue,
                                     ecrireBoutiques, nouvelleValeur, {}, traitementChampLocal(id));
}

// Entry point for a user's edit. The entity must exist locally, because its name and current shops
// are needed before anything is written; otherwise the call throws and changes nothing.
template <typename D>
QCoro::Task<bool> ServiceMarquesFournisseurs<D>::modifierParChamp(QString champ, std::optional<qint64> idLangue,
                                                                  qint64 id, QString nouvelleValeur,
                                                                  std::optional<QString> ancienneValeur,
                                                                  std::optional<BoutiqueJournal> boutique)
{
    const std::optional<Entite> lue = co_await lireParId(id);
    if (!lue)
        throw ErreurSimple(traduire(D::cleIntrouvable, {{QStringLiteral("id"), id}}));
    const Entite entite = *lue;
    // Checks, from the cached shops, whether the new shop list may be applied. When the check
    // returns a value, that value is passed on as the old one, ahead of what the caller supplied.
    const std::optional<QString> boutiquesActuelles =
        HelperService::verifierRetraitBoutiquesAutorise(champ, nouvelleValeur, entite.shopIds, D::modifier);
    const std::optional<QString> ancienne = boutiquesActuelles ? boutiquesActuelles : ancienneValeur;
    // The local write is handed over as a function, so HelperService decides when it runs relative
    // to the rest of the edit.
    const HelperService::EcritureLocale ecriture = [this, entite, champ, nouvelleValeur,
                                                    idLangue]() -> QCoro::Task<> {
        co_await modifierLocalement(entite, champ, nouvelleValeur, idLangue);
    };
    const bool connecte = co_await HelperService::modifierAvecSynchronisation(
        champ, id, ecriture, entite.nom, nouvelleValeur, D::typeEntite, D::modifier, ancienne, idLangue, std::nullopt,
        boutique);
    co_return connecte;
}

// Sends one change to the remote side. A shop list takes its own path through the API, one
// association per shop; other fields go through the helper, which receives an API writer and a
// database writer.
template <typename D>
QCoro::Task<> ServiceMarquesFournisseurs<D>::modifierDistant(Entite entite, QString champ,
                                                             std::optional<qint64> idLangue, QString nouvelleValeur,
                                                             std::optional<QList<Langue>> traductions)
{
    if (champ == QLatin1String("shopIds")) {
        const QList<qint64> boutiques = HelperService::lireListeBoutiques(nouvelleValeur);
        // With no shop to add there is nothing to send, so it returns before a worker is created.
        if (boutiques.isEmpty())
            co_return;
        const std::shared_ptr<Api> api = co_await _obtenirWorkerApi();
        // Refusals are collected instead of stopping the loop, so one refusal does not hold back
        // the other shops. For shops 2, 3 and 4 with 3 refused, 2 and 4 are associated and the
        // error names "3".
        QList<qint64> refusees;
        for (const qint64 boutique : boutiques) {
            const bool associee = co_await D::associerApi(*api, entite, boutique);
            if (!associee)
                refusees.append(boutique);
        }
        // The queue keeps the change to send again: the shop did not take it.
        if (!refusees.isEmpty())
            throw ApiException(traduire(D::cleAssociationsRefusees,
                                        {{QStringLiteral("id"), D::id(entite)},
                                         {QStringLiteral("boutiques"), listeIdsMarquesFournisseurs(refusees)}}));
        co_return;
    }
    const std::function<QCoro::Task<>(Entite, std::optional<QList<Langue>>)> ecritureApi =
        [this, champ, idLangue, nouvelleValeur](Entite e, std::optional<QList<Langue>> langues) -> QCoro::Task<> {
        std::optional<QList<Langue>> envoyees = langues;
        // The new text is merged into the translations only when there is both a language and a
        // list to merge into. Otherwise the list goes out as received, possibly absent.
        if (idLangue && langues)
            envoyees = HelperService::appliquerModificationTraduction(champ, *idLangue, nouvelleValeur, *langues);
        const std::shared_ptr<Api> api = co_await _obtenirWorkerApi();
        co_await D::modifierApi(*api, e, envoyees);
    };
    // The arguments are ignored and the captured entity is written whole. This writer therefore
    // sends the new value only if entite already carries it when modifierDistant is called.
    const HelperService::EcritureBdd ecritureBdd = [this, entite](QString, QString, std::optional<qint64>,
                                                                  std::optional<qint64>) -> QCoro::Task<> {
        const std::shared_ptr<Mysql> bdd = co_await _obtenirWorkerMysql();
        co_await D::modifierCompletMysql(*bdd, entite);
    };
    co_await HelperService::helperModifierEntiteDistante(champ, entite, idLangue, std::nullopt, ecritureApi,
                                                         ecritureBdd, nouvelleValeur, traductions, serviceMethodes,
                                                         D::modifier);
}

// Sends journal entries using only the id, for the case where no entity is at hand. All entries
// are translated into columns before the first remote call, so an unknown field throws with
// nothing sent. Entries are kept in order, and two changes to the same field stay two entries.
template <typename D>
QCoro::Task<> ServiceMarquesFournisseurs<D>::modifierChampsDistantsSansLigne(qint64 id,
                                                                             QList<JournalModification> modifications,
                                                                             std::optional<qint64> idShop)
{
    QList<ValeurChampDistant> champs;
    for (const JournalModification& m : std::as_const(modifications)) {
        ValeurChampDistant champ;
        // Plain columns are tried first. A translated field also needs a language: an entry for
        // such a field without idLangue matches neither branch and ends in the error.
        if (D::colonnes().contains(m.champModifie)) {
            champ.colonne = D::colonnes().value(m.champModifie);
        } else if (m.idLangue && D::colonnesLangue().contains(m.champModifie)) {
            champ.colonne = D::colonnesLangue().value(m.champModifie);
            champ.idLangue = m.idLangue;
        } else {
            throw ErreurSimple(traduire(D::cleIntrouvable, {{QStringLiteral("id"), id}}));
        }
        // Comes after the column is chosen because the conversion depends on it. A missing new
        // value is treated as an empty string.
        champ.valeur = HelperWorkerMysql::normaliserValeurPourBdd(champ.colonne, m.nouvelleValeur.value_or(QString()));
        champs.append(champ);
    }
    // idShop has an effect on the API route only; the database call below does not receive it.
    if (parApi(D::modifier)) {
        const std::shared_ptr<Api> api = co_await _obtenirWorkerApi();
        co_await D::modifierChampsApi(*api, id, champs, idShop);
        co_return;
    }
    const std::shared_ptr<Mysql> bdd = co_await _obtenirWorkerMysql();
    co_await D::modifierChampsMysql(*bdd, id, champs);
}

// Writes the links in the remote database only; the local links are left as they are, so the
// caller has to update them if needed. The same holds for the removal below.
template <typename D>
QCoro::Task<> ServiceMarquesFournisseurs<D>::associerBoutiquesMysql(qint64 id, QList<qint64> shopIds)
{
    const std::shared_ptr<Mysql> bdd = co_await _obtenirWorkerMysql();
    co_await D::associerMysql(*bdd, id, shopIds);
}

template <typename D>
QCoro::Task<> ServiceMarquesFournisseurs<D>::dissocierBoutiquesMysql(qint64 id, QList<qint64> shopIds)
{
    const std::shared_ptr<Mysql> bdd = co_await _obtenirWorkerMysql();
    co_await D::dissocierMysql(*bdd, id, shopIds);
}

template <typename D>
QCoro::Task<> ServiceMarquesFournisseurs<D>::reappliquerModificationsEnAttente(std::optional<QList<qint64>> ids,
                                                                               std::optional<DateHeure> lectureDepuis)
{
    // The row is read again for each entry, so an entry sees what the previous ones wrote. If the
    // entity is no longer in the local store, the entry is skipped without an error. Going through
    // modifierLocalement rather than modifierParChamp keeps the replay out of the synchronised
    // edit path.
    const ReapplicationModifications::Ecriture ecrire = [this](JournalModification entree) -> QCoro::Task<> {
        const std::optional<Entite> entite = co_await lireParId(entree.idEntite);
        if (!entite)
            co_return;
        co_await modifierLocalement(*entite, entree.champModifie, entree.nouvelleValeur.value_or(QString()),
                                    entree.idLangue);
    };
    co_await ReapplicationModifications::reappliquer(D::typeEntite, ids, lectureDepuis, ecrire, nomService());
}

template <typename D>
QCoro::Task<> ServiceMarquesFournisseurs<D>::viderCacheSQLite()
{
    co_await D::viderTout(*workerLocal);
}

// --- Deletion ---

template <typename D>
QCoro::Task<> ServiceMarquesFournisseurs<D>::supprimerListe(QList<qint64> ids,
                                                            std::shared_ptr<DrapeauObservable> annulation,
                                                            RappelParId parId)
{
    // An empty selection is not an error: it leaves a warning and returns before any deletion
    // function is built.
    if (ids.isEmpty()) {
        _debug->avertissement(traduire(QStringLiteral("debug.service_liste_ids_vide")), nomService());
        co_return;
    }
    const std::shared_ptr<Local> local = workerLocal;
    const HelperService::SuppressionIds suppressionLocale = [local](QList<qint64> liste) -> QCoro::Task<> {
        co_await D::supprimerLocal(*local, liste);
    };
    // The ids the shop refused keep their local rows, and the deletion fails.
    const HelperService::SuppressionIds suppressionApi = [this, local](QList<qint64> liste) -> QCoro::Task<> {
        const std::shared_ptr<Api> api = co_await _obtenirWorkerApi();
        const QList<qint64> refusees = co_await D::supprimerApi(*api, *local, liste);
        if (refusees.isEmpty())
            co_return;
        // Accepted ids are already gone from the shop, so their local rows must be removed before
        // the throw, or they would linger in the store. For 4, 7 and 9 with 7 refused, rows 4 and
        // 9 are deleted and the error names "7". When nothing is refused, this function deletes no
        // local row itself.
        QList<qint64> acceptees;
        for (const qint64 id : liste) {
            if (!refusees.contains(id))
                acceptees.append(id);
        }
        // Avoids a deletion with an empty list when every id was refused.
        if (!acceptees.isEmpty())
            co_await D::supprimerLocal(*local, acceptees);
        throw ApiException(traduire(D::cleSuppressionRefusee,
                                    {{QStringLiteral("ids"), listeIdsMarquesFournisseurs(refusees)}}));
    };
    const HelperService::SuppressionIds suppressionBdd = [this](QList<qint64> liste) -> QCoro::Task<> {
        const std::shared_ptr<Mysql> bdd = co_await _obtenirWorkerMysql();
        co_await D::supprimerMysql(*bdd, liste);
    };
    // The three functions are passed together with D::supprimer, which identifies the operation
    // whose remote route applies; the cancellation flag and the per-id callback are simply
    // forwarded.
    co_await HelperService::supprimerEntites(ids, parId, suppressionLocale, suppressionApi, suppressionBdd, D::supprimer,
                                             annulation);
}

// --- Creation ---

template <typename D>
QCoro::Task<typename ServiceMarquesFournisseurs<D>::CreationLue>
ServiceMarquesFournisseurs<D>::lireCreeParApi(qint64 id)
{
    // Reads a new entity back through the API, then links it to the other shops unless one shop is
    // selected. The entity must be found, otherwise nothing is linked.
    const std::shared_ptr<Api> api = co_await _obtenirWorkerApi();
    const std::optional<Entite> lue = co_await D::lireParIdApi(*api, id);
    if (!lue)
        throw ErreurSimple(traduire(D::cleCreeApiIntrouvable, {{QStringLiteral("id"), id}}));
    CreationLue resultat{.entite = *lue, .refusees = {}};
    // A selected shop other than 0 ends the work here, with the entity as read. No selection, or
    // 0, means all shops.
    const std::optional<int> selection = serviceConfiguration->idBoutiqueSelectionnee;
    if (selection && *selection != 0)
        co_return resultat;
    const QList<qint64> boutiques = co_await boutiquesEnCache();
    QList<qint64> liees;
    qsizetype autres = 0;
    for (const qint64 boutique : boutiques) {
        // Shop 1 counts as linked without a call; it is also the shop boutiqueCreation falls back
        // on. With shops 1, 2 and 3 and a refusal from 3, liees ends as {1, 2} and refusees as
        // {3}. Refusals are returned with the entity instead of thrown, so the created entity is
        // not lost to the caller; exigerAssociations can raise them later.
        if (boutique == 1) {
            liees.append(boutique);
            continue;
        }
        ++autres;
        const bool associee = co_await D::associerApi(*api, *lue, boutique);
        if (associee)
            liees.append(boutique);
        else
            resultat.refusees.append(boutique);
    }
    if (autres > 0)
        _debug->succes(traduire(D::cleAssociationBoutiques, {{QStringLiteral("nombre"), static_cast<qint64>(autres + 1)},
                                                             {QStringLiteral("methode"), QStringLiteral("API")}}),
                       nomService());
    // The cached links are the shops that hold it now.
    resultat.entite.shopIds = liees;
    co_return resultat;
}

// Finds an entity by name when its id is not known. The list is forced to be read again, since the
// local rows may predate the creation.
template <typename D>
QCoro::Task<typename D::Entite> ServiceMarquesFournisseurs<D>::retrouverParNom(QString nom)
{
    const QList<Entite> liste = co_await obtenirListe(true, {});
    std::optional<Entite> choisie;
    for (const Entite& e : liste) {
        // Names are not assumed to be unique: between ids 4 and 12 with the same name, 12 wins,
        // the higher id being taken as the later creation. The comparison is exact, including
        // case.
        if (e.nom == nom && (!choisie || D::id(e) > D::id(*choisie)))
            choisie = e;
    }
    if (!choisie)
        throw ErreurSimple(traduire(D::cleNonTrouveApresSync, {{QStringLiteral("nom"), nom}}));
    _debug->succes(traduire(D::cleRecupereApresSync, {{QStringLiteral("nom"), nom}, {QStringLiteral("id"), D::id(*choisie)}}),
                   nomService());
    co_return *choisie;
}

// Chooses the shop in which to create: the first requested id, else the filter's shop, else 1. A
// request for {3, 5} gives 3; an empty list counts as no request.
template <typename D>
qint64 ServiceMarquesFournisseurs<D>::boutiqueCreation(const std::optional<QList<qint64>>& boutiquesIds) const
{
    if (boutiquesIds && !boutiquesIds->isEmpty())
        return boutiquesIds->first();
    const std::optional<int> selection = idShopPourFiltre();
    return selection ? *selection : 1;
}

// Links a new entity to its remaining shops in the database and returns all its shops, with
// creation first. creation is taken as linked already and is never sent again.
template <typename D>
QCoro::Task<QList<qint64>> ServiceMarquesFournisseurs<D>::lierCreationBdd(qint64 id, qint64 creation,
                                                                          std::optional<QList<qint64>> boutiquesIds)
{
    QList<qint64> liees{creation};
    QList<qint64> autres;
    qsizetype nombreAnnonce = 0;
    // Three cases: several requested shops are used as given; no request and no shop filter means
    // all shops; anything else leaves only creation. An empty list therefore differs from an
    // absent one: it never widens to all shops.
    if (boutiquesIds && boutiquesIds->size() > 1) {
        for (const qint64 b : *boutiquesIds) {
            // Leaves out creation and repeated ids so that no link is sent twice: with creation 3
            // and the request {3, 5, 5, 7}, autres becomes {5, 7}.
            if (b != creation && !autres.contains(b))
                autres.append(b);
        }
        nombreAnnonce = boutiquesIds->size();
    } else if (!boutiquesIds && !idShopPourFiltre()) {
        const QList<qint64> boutiques = co_await boutiquesEnCache();
        for (const qint64 b : boutiques) {
            if (b != creation && !autres.contains(b))
                autres.append(b);
        }
        nombreAnnonce = autres.size() + 1;
    }
    // Returns before a database worker is requested when there is nothing to add.
    if (autres.isEmpty())
        co_return liees;
    const std::shared_ptr<Mysql> bdd = co_await _obtenirWorkerMysql();
    co_await D::associerMysql(*bdd, id, autres);
    _debug->succes(traduire(D::cleAssociationBoutiques, {{QStringLiteral("nombre"), static_cast<qint64>(nombreAnnonce)},
                                                         {QStringLiteral("methode"), QStringLiteral("MySQL")}}),
                   nomService());
    liees.append(autres);
    co_return liees;
}

// Stores one created entity locally, row first and links last. It uses the saving calls and not
// the synchronising ones, because a list of one entity must not be taken for the full content of
// the store.
template <typename D>
QCoro::Task<> ServiceMarquesFournisseurs<D>::enregistrerCree(Entite entite)
{
    const QList<Entite> entites{entite};
    co_await D::sauvegarder(*workerLocal, entites);
    if (!entite.langues.isEmpty())
        co_await D::sauvegarderTraductions(*workerLocal, entite.langues);
    co_await sauvegarderAdressesDe(entites);
    QList<qint64> boutiques = entite.shopIds;
    // Without this step an entity with no shop would get no link row. The filter's shop is used if
    // there is one, otherwise all known shops.
    if (boutiques.isEmpty()) {
        const std::optional<int> selection = idShopPourFiltre();
        if (selection)
            boutiques = {*selection};
        else
            boutiques = co_await boutiquesEnCache();
    }
    Entite liee = entite;
    liee.shopIds = boutiques;
    const QList<Entite> liees{liee};
    co_await D::sauvegarderLiens(*workerLocal, liensDepuisEntites(liees));
}

// Turns collected refusals into an exception and does nothing when there are none. Since it
// throws, whatever must be kept locally has to be stored before this call.
template <typename D>
void ServiceMarquesFournisseurs<D>::exigerAssociations(const Entite& entite, const QList<qint64>& refusees) const
{
    if (refusees.isEmpty())
        return;
    throw ApiException(traduire(D::cleAssociationsRefusees, {{QStringLiteral("id"), D::id(entite)},
                                                             {QStringLiteral("boutiques"), listeIdsMarquesFournisseurs(refusees)}}));
}

// --- Import ---

template <typename D>
typename D::Entite ServiceMarquesFournisseurs<D>::appliquerImport(Entite entite, std::optional<QString> nom,
                                                                  std::optional<bool> active,
                                                                  std::optional<QList<Langue>> traductions)
{
    // An absent value leaves the field alone, whereas a present one replaces it even when empty:
    // an empty translation list clears entite.langues. The entity is a copy, and nothing is stored
    // until enregistrerImport is called.
    if (nom)
        entite.nom = *nom;
    if (active)
        entite.active = *active;
    if (traductions)
        entite.langues = *traductions;
    return entite;
}

// Stores an imported entity without touching its shop links. The translations saved are those of
// the argument, not entite.langues, so leaving it out keeps the stored translations out of this
// write.
template <typename D>
QCoro::Task<> ServiceMarquesFournisseurs<D>::enregistrerImport(Entite entite, std::optional<QList<Langue>> traductions)
{
    const QList<Entite> entites{entite};
    co_await D::sauvegarder(*workerLocal, entites);
    if (traductions)
        co_await D::sauvegarderTraductions(*workerLocal, *traductions);
}

// The member bodies are in this source file, so other units can link only against the
// instantiations listed here. A new description type needs its own line.
template class ServiceMarquesFournisseurs<DescriptionMarques>;
template class ServiceMarquesFournisseurs<DescriptionFournisseurs>;
