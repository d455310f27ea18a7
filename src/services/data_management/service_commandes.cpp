/*
 * Answers reads of orders and order states from the local store first, and turns to the shop when
 * the store cannot answer or the caller forces it, through the web service or the database. The
 * local worker is the one field these methods share; shop workers are obtained when a road is
 * taken. The public reads store what the shop sent before they return it, so that a later read
 * finds it locally. A state change runs the other way: the shop is written first and the local row
 * follows once the shop has accepted.
 */
#include "services/data_management/service_commandes.h"

#include "config/enumerations.h"
#include "config/exceptions.h"
#include "donnees/workers/mysql/connexion_mysql.h"
#include "donnees/workers/api/worker_commande_api.h"
#include "donnees/workers/mysql/worker_commande_mysql.h"
#include "donnees/workers/sqlite/worker_commande_sqlite.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/data_management/helper_service.h"
#include "services/data_management/lecture_element_boutique.h"
#include "services/data_management/service_clients.h"
#include "services/utils/service_debug.h"

#include <QSet>
#include <algorithm>
#include <exception>

namespace {

// Translation key of the entity type; it tells the shared helper which kind of item a list read or
// a count of set-aside items is about.
const QString cleTypeCommande = QStringLiteral("commun.entites.commande");

} // namespace

// Parameter and member share a name: in the initialiser the outer `workerLocal` is the member and
// the inner one the parameter. After the move the parameter is empty, so code added to the body
// would have to write `this->workerLocal`.
ServiceCommandes::ServiceCommandes(std::shared_ptr<ServiceDebug> debug, std::shared_ptr<WorkerCommandeSqlite> workerLocal)
    : ServiceEntiteBase(std::move(debug)), workerLocal(std::move(workerLocal))
{
}

ServiceCommandes::~ServiceCommandes() = default;

QCoro::Task<QList<Commande>> ServiceCommandes::obtenirCommandes(std::optional<QList<qint64>> idsBoutiques,
                                                                bool forcerSynchronisation)
{
    // Stays empty when no shop is selected, and also when the caller gave a list: the selected
    // shop is not looked up then, even if that list is empty.
    std::optional<qint64> idShop;
    if (!idsBoutiques) {
        const std::optional<int> filtre = idShopPourFiltre();
        if (filtre)
            idShop = *filtre;
    }
    // The lambdas below capture this copy of the pointer, so they hold the local worker themselves
    // and do not reach it through `this`.
    const std::shared_ptr<WorkerCommandeSqlite> local = workerLocal;
    const HelperService::Compteur compter = [local] { return local->compterCommandes(); };
    // Language 1: the list names states as the shop's first language does.
    const HelperService::LectureLocale<Commande> lireLocal = [local](std::optional<qint64>, std::optional<qint64> shop) {
        return local->lireCommandes(1, shop);
    };
    // Both roads drop their argument and are not told the shop, so `idShop` can only act on the
    // local read. They hold a bare `this`: the service has to live until the returned task has
    // ended.
    const HelperService::Recuperation<Commande> api = [this](std::optional<qint64>) { return recupererCommandesAPI(); };
    const HelperService::Recuperation<Commande> bdd = [this](std::optional<qint64>) { return recupererCommandesBDD(); };
    const QList<Commande> commandes = co_await HelperService::recupererAvecConfiguration<Commande>(
        cleTypeCommande, compter, forcerSynchronisation, lireLocal, api, bdd, TypeOperation::recupererCommandes,
        std::nullopt, idShop);
    // An empty list restricts nothing. Given an empty list, the caller gets the orders of all
    // shops; given none, the local read is still limited to the selected shop.
    if (!idsBoutiques || idsBoutiques->isEmpty())
        co_return commandes;
    const QSet<qint64> boutiques(idsBoutiques->cbegin(), idsBoutiques->cend());
    QList<Commande> filtrees;
    // Keeps the order of the list: with shops {2, 3} asked for and orders of shops 1, 2, 3, 2
    // read, the orders of shops 2, 3, 2 come back.
    for (const Commande& c : commandes) {
        if (boutiques.contains(c.idShop))
            filtrees.append(c);
    }
    co_return filtrees;
}

QCoro::Task<QList<Commande>> ServiceCommandes::recupererCommandesBDD()
{
    const std::shared_ptr<WorkerCommandeSqlite> local = workerLocal;
    const std::shared_ptr<GestionnaireConfiguration> configuration = serviceConfiguration;
    const HelperService::SourceWorker<WorkerCommandeMysql> source = [this] { return _obtenirWorkerMysql(); };
    const std::function<QCoro::Task<QList<Commande>>(std::shared_ptr<WorkerCommandeMysql>)> lire =
        [](std::shared_ptr<WorkerCommandeMysql> worker) { return worker->recupererCommandesBDD(); };
    // A coroutine lambda reads its captures through the closure object, so the closure has to
    // outlive the task. Kept in a named local, it stays in this frame until the awaited fetch is
    // over.
    const HelperService::Sauvegarde<Commande> sauvegarder =
        [this, local, configuration](QList<Commande> commandes, RappelProgression) -> QCoro::Task<> {
        // Orders go first, in a step of their own: if the states cannot be fetched afterwards, the
        // error goes up but the orders are already stored.
        co_await local->synchroniserCommandes(commandes);
        const qint64 idLangue = configuration->lireIdLangueSelectionnee();
        // `false` keeps the states on the database road, like the orders. This obtains a second
        // worker, since the one that read the orders is not passed to the save.
        const QList<StatutCommande> statuts = co_await _recupererStatuts(false, idLangue);
        co_await local->sauvegarderStatutsCommande(statuts, idLangue);
    };
    // The callback given is empty: no progress is reported for orders.
    const QList<Commande> commandes =
        co_await HelperService::recupererDepuisBDDAvecProgression<Commande, WorkerCommandeMysql>(
            cleTypeCommande, source, RappelProgression(), lire, sauvegarder);
    co_return commandes;
}

QCoro::Task<QList<Commande>> ServiceCommandes::recupererCommandesAPI()
{
    try {
        const std::shared_ptr<WorkerCommandeApi> worker = co_await _obtenirWorkerApi();
        // Created before the read and asked after it, so that it covers the orders set aside in
        // between.
        const SuiviElementsEcartes suivi({QStringLiteral("orders")});
        const QList<Commande> commandes = co_await worker->recupererCommandesAPI();
        // A read that set items aside only adds and updates: the rest may still be in the shop.
        if (suivi.nombre() > 0) {
            HelperService::journaliserElementsEcartes(cleTypeCommande, HelperService::boutiqueLue(), suivi.nombre());
            co_await workerLocal->sauvegarderCommandes(commandes);
        } else {
            co_await workerLocal->synchroniserCommandes(commandes);
        }
        // The customer list is not used here; the call is made to fill the local store, and only
        // when the count is zero. With a single customer stored, nothing is fetched.
        const std::shared_ptr<ServiceClients> clients = obtenirInstance<ServiceClients>();
        const qint64 nombreClients = co_await clients->compterClients();
        if (nombreClients == 0)
            co_await clients->obtenirClients();
        const qint64 idLangue = serviceConfiguration->lireIdLangueSelectionnee();
        // The worker that read the orders serves again for the states, so no second one is
        // obtained on this road.
        const QList<StatutCommande> statuts = co_await worker->recupererStatutsCommandeAPI(idLangue);
        co_await workerLocal->sauvegarderStatutsCommande(statuts, idLangue);
        co_return commandes;
    } catch (...) {
        // One handler covers the orders, the customers and the states. Nothing is undone: when a
        // later step fails, the orders saved above stay in the store although the caller gets an
        // error.
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_recuperation_commandes"),
                                {{QStringLiteral("details"), texte}}),
                       nomService(), std::nullopt, texte);
        throw;
    }
}

QCoro::Task<std::optional<Commande>> ServiceCommandes::lireCommandeParId(qint64 idCommande, bool forcerSynchronisation)
{
    const qint64 idLangue = serviceConfiguration->lireIdLangueSelectionnee();
    // Filled by an unforced read only. After a forced one it is still empty below, so a failed
    // fetch is rethrown and an order the shop does not return gives nothing.
    std::optional<Commande> locale;
    if (!forcerSynchronisation) {
        locale = co_await workerLocal->lireCommandeParId(idCommande, idLangue);
        // An order stored without lines counts as incomplete and goes on to the shop: the list
        // reads above save orders without a separate save of their lines. The incomplete copy is
        // kept as a fallback.
        if (locale && !locale->lignes.isEmpty())
            co_return locale;
    }
    std::exception_ptr echec;
    try {
        const bool parApi = HelperService::methodeParApi(serviceMethodes, TypeOperation::recupererCommandes);
        // Cannot make this read fail: `_synchroniserStatuts` logs its own errors and returns, and
        // the order is then fetched all the same.
        if (forcerSynchronisation)
            co_await _synchroniserStatuts(parApi);
        std::optional<Commande> distante;
        if (parApi) {
            const std::shared_ptr<WorkerCommandeApi> worker = co_await _obtenirWorkerApi();
            const std::function<QCoro::Task<std::optional<Commande>>()> lire = [worker, idCommande] {
                return worker->recupererCommandeParIdAPI(idCommande);
            };
            distante = co_await lireElementBoutique<Commande>(lire);
        } else {
            const std::shared_ptr<WorkerCommandeMysql> worker = co_await _obtenirWorkerMysql();
            distante = co_await worker->recupererCommandeParIdBDD(idCommande);
        }
        // The shop has no such order: the stored copy without lines is returned if there was one,
        // and the local row is not deleted.
        if (!distante)
            co_return locale;
        // A list of one, for the save that adds and updates. `synchroniserCommandes` would be
        // wrong here, as it brings the whole table in line with the list it gets.
        const QList<Commande> commandes{*distante};
        co_await workerLocal->sauvegarderCommandes(commandes);
        co_await workerLocal->sauvegarderLignesCommandes(distante->lignes);
        // Read back and not returned as fetched, so that the caller gets what an unforced call in
        // the selected language would give.
        const std::optional<Commande> relue = co_await workerLocal->lireCommandeParId(idCommande, idLangue);
        co_return relue;
    } catch (...) {
        // Only kept here; whether it is raised depends on the stored copy, which is looked at
        // after the error is logged.
        echec = std::current_exception();
    }
    const QString texte = texteErreur(echec);
    _debug->erreur(traduire(QStringLiteral("erreurs.erreur_recuperation_commande"), {{QStringLiteral("details"), texte}}),
                   nomService(), std::nullopt, texte);
    if (!locale)
        std::rethrow_exception(echec);
    co_return locale;
}

QCoro::Task<QList<StatutCommande>> ServiceCommandes::obtenirStatutsCommande()
{
    const qint64 idLangue = serviceConfiguration->lireIdLangueSelectionnee();
    // An empty store needs no case of its own: no state is named in an empty list, so the fetch
    // below follows. One named state is enough to return the stored list.
    QList<StatutCommande> statuts = co_await workerLocal->lireStatutsCommande(idLangue);
    // The store lists every state it holds, named or not in this language: states stored only
    // for another language come back without any name, and are fetched for this one.
    const bool nommes = std::any_of(statuts.cbegin(), statuts.cend(),
                                    [](const StatutCommande& s) { return !s.nom.isEmpty(); });
    if (nommes)
        co_return statuts;
    const bool parApi = HelperService::methodeParApi(serviceMethodes, TypeOperation::recupererCommandes);
    statuts = co_await _recupererStatuts(parApi, idLangue);
    // An empty reply is returned but not stored, so the next call asks the shop again.
    if (!statuts.isEmpty())
        co_await workerLocal->sauvegarderStatutsCommande(statuts, idLangue);
    co_return statuts;
}

QCoro::Task<> ServiceCommandes::modifierStatutCommande(qint64 idCommande, qint64 idStatut)
{
    try {
        if (HelperService::methodeParApi(serviceMethodes, TypeOperation::modifierCommande)) {
            const std::shared_ptr<WorkerCommandeApi> worker = co_await _obtenirWorkerApi();
            co_await worker->modifierStatutCommande(idCommande, idStatut);
        } else {
            const std::shared_ptr<WorkerCommandeMysql> worker = co_await _obtenirWorkerMysql();
            // Returns the translation keys of the work this state calls for. An empty list means
            // the database worker has made the change itself.
            const QStringList travaux = co_await worker->modifierStatutCommande(idCommande, idStatut);
            // The shop's own work for that state (invoice, slip, e-mail, stock) is done by the
            // shop, through its web service, or the change is not made at all.
            if (!travaux.isEmpty()) {
                const std::shared_ptr<WorkerCommandeApi> api = co_await _obtenirWorkerApi();
                if (!api->aServiceWeb()) {
                    QStringList textes;
                    for (const QString& cle : travaux)
                        textes.append(traduire(cle));
                    const std::optional<StatutCommande> statut = co_await worker->recupererStatutCommandeBDD(idStatut);
                    // A state unknown to the shop or without a name is shown by its number: state
                    // 4 gives "4".
                    const QString nom = statut && !statut->nom.isEmpty() ? statut->nom : QString::number(idStatut);
                    // Thrown inside the try, so it passes through the handler below: it is logged
                    // as a failed change, then reaches the caller with its own type.
                    throw ErreurSimple(traduire(QStringLiteral("erreurs.statut_commande_exige_service_web"),
                                                {{QStringLiteral("statut"), nom},
                                                 {QStringLiteral("travaux"), textes.join(QStringLiteral(", "))}}));
                }
                co_await api->modifierStatutCommande(idCommande, idStatut);
            }
        }
        // Once the shop holds it: a refused change leaves the local order as the shop has it.
        co_await workerLocal->modifierStatutCommande(idCommande, idStatut);
        _debug->succes(traduire(QStringLiteral("messages_debug.statut_commande_modifie"),
                                {{QStringLiteral("id"), idCommande}, {QStringLiteral("statut"), idStatut}}),
                       nomService());
    } catch (...) {
        // Also reached when the local write fails after the shop has accepted; the caller then
        // gets an error although the shop holds the new state.
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_modification_commande"),
                                {{QStringLiteral("details"), texte}}),
                       nomService(), std::nullopt, texte);
        throw;
    }
}

QCoro::Task<QList<Commande>> ServiceCommandes::lireCommandesClient(qint64 idClient)
{
    const qint64 idLangue = serviceConfiguration->lireIdLangueSelectionnee();
    const QList<Commande> locales = co_await workerLocal->lireCommandesClient(idClient, idLangue);
    // A single stored order is enough to answer without the shop; the shop is asked only when the
    // store has none for this customer.
    if (!locales.isEmpty())
        co_return locales;
    QList<Commande> recues;
    if (HelperService::methodeParApi(serviceMethodes, TypeOperation::recupererCommandes)) {
        const std::shared_ptr<WorkerCommandeApi> worker = co_await _obtenirWorkerApi();
        recues = co_await worker->recupererCommandesClientAPI(idClient);
    } else {
        const std::shared_ptr<WorkerCommandeMysql> worker = co_await _obtenirWorkerMysql();
        recues = co_await worker->recupererCommandesClientBDD(idClient);
    }
    // Saved by adding and updating, which leaves the orders of other customers in place. The list
    // is returned as the shop sent it, without being read back.
    if (!recues.isEmpty())
        co_await workerLocal->sauvegarderCommandes(recues);
    co_return recues;
}

QCoro::Task<> ServiceCommandes::viderCacheSQLite()
{
    co_await workerLocal->viderTout();
}

QCoro::Task<QList<StatutCommande>> ServiceCommandes::_recupererStatuts(bool parApi, qint64 idLangue)
{
    // Fetches and stores nothing: the callers save the result themselves, under the same
    // `idLangue` they pass here.
    QList<StatutCommande> statuts;
    if (parApi) {
        const std::shared_ptr<WorkerCommandeApi> worker = co_await _obtenirWorkerApi();
        statuts = co_await worker->recupererStatutsCommandeAPI(idLangue);
    } else {
        const std::shared_ptr<WorkerCommandeMysql> worker = co_await _obtenirWorkerMysql();
        statuts = co_await worker->recupererStatutsCommandeBDD(idLangue);
    }
    co_return statuts;
}

QCoro::Task<> ServiceCommandes::_synchroniserStatuts(bool parApi)
{
    // The error stops here on purpose of the forced order read, which can still succeed when the
    // states cannot be refreshed.
    try {
        const qint64 idLangue = serviceConfiguration->lireIdLangueSelectionnee();
        const QList<StatutCommande> statuts = co_await _recupererStatuts(parApi, idLangue);
        co_await workerLocal->sauvegarderStatutsCommande(statuts, idLangue);
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_synchronisation_statuts"),
                                {{QStringLiteral("details"), texte}}),
                       nomService(), std::nullopt, texte);
    }
}

QCoro::Task<std::shared_ptr<WorkerCommandeApi>> ServiceCommandes::_obtenirWorkerApi()
{
    // The factory only builds the worker; the helper supplies the log service and the server to
    // use.
    const HelperService::FabriqueApi<WorkerCommandeApi> fabrique = [](std::shared_ptr<ServiceDebug> debug,
                                                                      Serveur serveur) {
        return std::make_shared<WorkerCommandeApi>(std::move(debug), std::move(serveur));
    };
    const std::shared_ptr<WorkerCommandeApi> worker = co_await HelperService::creerWorkerApi<WorkerCommandeApi>(fabrique);
    co_return worker;
}

QCoro::Task<std::shared_ptr<WorkerCommandeMysql>> ServiceCommandes::_obtenirWorkerMysql()
{
    // Same division of work for the database: the helper supplies the connection and the table
    // prefix, and the factory hands them to the worker.
    const HelperService::FabriqueMysql<WorkerCommandeMysql> fabrique =
        [](std::shared_ptr<ConnexionMysql> connexion, QString prefixe, std::shared_ptr<ServiceDebug> debug) {
            return std::make_shared<WorkerCommandeMysql>(std::move(connexion), std::move(prefixe), std::move(debug));
        };
    const std::shared_ptr<WorkerCommandeMysql> worker =
        co_await HelperService::creerWorkerMysql<WorkerCommandeMysql>(fabrique);
    co_return worker;
}
