/*
 * Keeps the shop's customers and the local SQLite copy in step, and serves reads, additions, field
 * edits and deletions. The shop is reached by web API or by MySQL; each operation asks the helpers
 * for its shop worker, while the local worker is a member shared by all of them. Reads hand
 * HelperService a local reader and two fetch routes and let it choose between them. Additions and
 * edits go to the shop first and reach the local store only once the shop call has returned.
 * Failures in the API fetch, additions and edits are logged here and then rethrown, so callers
 * still have to handle them.
 */
#include "services/data_management/service_clients.h"

#include "config/enumerations.h"
#include "config/exceptions.h"
#include "donnees/workers/mysql/connexion_mysql.h"
#include "donnees/workers/api/worker_client_api.h"
#include "donnees/workers/api/worker_configuration_api.h"
#include "donnees/workers/mysql/worker_client_mysql.h"
#include "donnees/workers/mysql/worker_configuration_mysql.h"
#include "donnees/workers/sqlite/worker_client_sqlite.h"
#include "plateforme/traductions.h"
#include "services/data_management/helper_service.h"
#include "services/utils/service_debug.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <exception>

namespace {

// The same key goes to the configured read, the database fetch and the log of set-aside items, so
// all three name the entity alike.
const QString cleTypeClient = QStringLiteral("commun.entites.client");

// The names a customer field may be changed under and the column each writes. The password
// and the shop's other columns are not among them.
const QHash<QString, QString>& colonnesClientModifiables()
{
    // Built on the first call and kept until the program ends, so the returned reference and
    // iterators into it stay valid. Two names may share a column: "nom" and "lastname" both write
    // lastname.
    static const QHash<QString, QString> colonnes{
        {QStringLiteral("nom"), QStringLiteral("lastname")},
        {QStringLiteral("lastname"), QStringLiteral("lastname")},
        {QStringLiteral("prenom"), QStringLiteral("firstname")},
        {QStringLiteral("firstname"), QStringLiteral("firstname")},
        {QStringLiteral("email"), QStringLiteral("email")},
        {QStringLiteral("active"), QStringLiteral("active")},
        {QStringLiteral("newsletter"), QStringLiteral("newsletter")},
        {QStringLiteral("company"), QStringLiteral("company")},
        {QStringLiteral("siret"), QStringLiteral("siret")},
        {QStringLiteral("note"), QStringLiteral("note")},
        {QStringLiteral("id_gender"), QStringLiteral("id_gender")},
        {QStringLiteral("birthday"), QStringLiteral("birthday")},
    };
    // Returning a reference to the one table matters to colonneClient, which compares an iterator
    // from one call with the end from another; with copies the two would belong to different
    // containers.
    return colonnes;
}

// A shop without its "PS_CUSTOMER_GROUP" entry: the group the shop installs under it, "Customer".
constexpr qint64 groupeClientsInstallation = 3;

} // namespace

ServiceClients::ServiceClients(std::shared_ptr<ServiceDebug> debug, std::shared_ptr<WorkerClientSqlite> workerLocal)
    : ServiceEntiteBase(std::move(debug)), workerLocal(std::move(workerLocal))
{
}

ServiceClients::~ServiceClients() = default;

// Turns a caller's field name into a column, and doubles as the filter on what may be edited.
// "prenom" gives "firstname", while a name missing from the table gives nullopt. The lookup is
// case-sensitive, so "Nom" is refused too.
std::optional<QString> ServiceClients::colonneClient(const QString& champ)
{
    const auto colonne = colonnesClientModifiables().constFind(champ);
    if (colonne == colonnesClientModifiables().constEnd())
        return std::nullopt;
    return *colonne;
}

// The shop list has three meanings. Absent, the service's own shop filter applies, if there is
// one; present but empty, no shop filter applies at all; filled, the read is asked for without a
// shop and the result is narrowed afterwards. With {2}, only customers whose idShop is 2 are
// returned.
QCoro::Task<QList<Client>> ServiceClients::obtenirClients(bool forcerSynchronisation,
                                                          std::optional<QList<qint64>> idsBoutiques)
{
    std::optional<qint64> idShop;
    if (!idsBoutiques) {
        const std::optional<int> filtre = idShopPourFiltre();
        if (filtre)
            idShop = *filtre;
    }
    // The local lambdas hold their own shared pointer to the worker. The two fetch lambdas capture
    // this instead, so the service must stay alive until the awaited read has finished.
    const std::shared_ptr<WorkerClientSqlite> local = workerLocal;
    const HelperService::Compteur compter = [local] { return local->compterClients(); };
    // The first argument is ignored because customers are narrowed by shop only, which is the
    // second one.
    const HelperService::LectureLocale<Client> lireLocal = [local](std::optional<qint64>, std::optional<qint64> shop) {
        return local->lireClients(shop);
    };
    const HelperService::Recuperation<Client> api = [this](std::optional<qint64>) { return recupererClientsAPI(); };
    const HelperService::Recuperation<Client> bdd = [this](std::optional<qint64>) { return recupererClientsBDD(); };
    const QList<Client> clients = co_await HelperService::recupererAvecConfiguration<Client>(
        cleTypeClient, compter, forcerSynchronisation, lireLocal, api, bdd, TypeOperation::recupererClients,
        std::nullopt, idShop);
    if (!idsBoutiques || idsBoutiques->isEmpty())
        co_return clients;
    // A set makes each membership test cheap on a long customer list and absorbs duplicate shop
    // ids. The loop keeps the order in which the customers were read.
    const QSet<qint64> boutiques(idsBoutiques->cbegin(), idsBoutiques->cend());
    QList<Client> filtres;
    for (const Client& c : clients) {
        if (boutiques.contains(c.idShop))
            filtres.append(c);
    }
    co_return filtres;
}

// Database route of obtenirClients: the helper receives a way to get the worker, a way to read and
// a way to store. Unlike the API route, storing here is always a full synchronisation. The
// progress callback is passed empty, and the storing lambda ignores the one it is given.
QCoro::Task<QList<Client>> ServiceClients::recupererClientsBDD()
{
    const std::shared_ptr<WorkerClientSqlite> local = workerLocal;
    const HelperService::SourceWorker<WorkerClientMysql> source = [this] { return _obtenirWorkerMysql(); };
    const std::function<QCoro::Task<QList<Client>>(std::shared_ptr<WorkerClientMysql>)> lire =
        [](std::shared_ptr<WorkerClientMysql> worker) { return worker->recupererClientsBDD(); };
    const HelperService::Sauvegarde<Client> sauvegarder = [local](QList<Client> clients, RappelProgression) {
        return local->synchroniserClients(std::move(clients));
    };
    const QList<Client> clients = co_await HelperService::recupererDepuisBDDAvecProgression<Client, WorkerClientMysql>(
        cleTypeClient, source, RappelProgression(), lire, sauvegarder);
    co_return clients;
}

// API route of obtenirClients, which stores what it read before returning it. The way of storing
// depends on whether the read was complete: if 3 of 200 customers were set aside, the other 197
// are added or updated, and the 3 keep any local row they had.
QCoro::Task<QList<Client>> ServiceClients::recupererClientsAPI()
{
    try {
        const std::shared_ptr<WorkerClientApi> worker = co_await _obtenirWorkerApi();
        // Created before the read and consulted after it, so that it is in place while the worker
        // is setting items aside.
        const SuiviElementsEcartes suivi({QStringLiteral("customers")});
        const QList<Client> clients = co_await worker->recupererClientsAPI();
        // A read that set items aside only adds and updates: the rest may still be in the shop.
        if (suivi.nombre() > 0) {
            HelperService::journaliserElementsEcartes(cleTypeClient, HelperService::boutiqueLue(), suivi.nombre());
            co_await workerLocal->sauvegarderClients(clients);
        } else {
            co_await workerLocal->synchroniserClients(clients);
        }
        co_return clients;
    } catch (...) {
        // C++ forbids co_await inside a handler, so this block only logs. The bare throw then
        // passes on the original exception with its type intact.
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_recuperation_clients"),
                                {{QStringLiteral("details"), texte}}),
                       nomService(), std::nullopt, texte);
        throw;
    }
}

// Counts the local copy without contacting the shop, so the figure is as recent as the last write
// to that copy.
QCoro::Task<qint64> ServiceClients::compterClients()
{
    const qint64 nombre = co_await workerLocal->compterClients();
    co_return nombre;
}

// Creates the customer in the shop, reads it back by its new id and stores that version locally.
// Saving the read-back record rather than the arguments gives the local copy the values the shop
// really holds. Both routes follow the same order: group, creation, read-back.
QCoro::Task<Client> ServiceClients::ajouterClient(bool active, std::optional<DateHeure> dateNaissance, QString email,
                                                  qint64 idGender, qint64 idShop, bool newsletter, QString nom,
                                                  QString motDePasse, QString prenom)
{
    try {
        std::optional<Client> cree;
        // Placeholder only: both branches overwrite it before it is used in the read-back or in
        // the error text.
        qint64 id = -1;
        if (HelperService::methodeParApi(serviceMethodes, TypeOperation::ajouterClient)) {
            const HelperService::FabriqueApi<WorkerConfigurationApi> fabrique =
                [](std::shared_ptr<ServiceDebug> debug, Serveur serveur) {
                    return std::make_shared<WorkerConfigurationApi>(std::move(debug), std::move(serveur));
                };
            const std::shared_ptr<WorkerConfigurationApi> configuration =
                co_await HelperService::creerWorkerApi<WorkerConfigurationApi>(fabrique);
            // The group is looked up before the creation because it is one of its arguments. If
            // the shop gives 5, the customer is created with 5; if it gives nothing, value_or
            // supplies 3.
            const std::optional<qint64> groupe = co_await configuration->recupererIdGroupeClientsAPI();
            const std::shared_ptr<WorkerClientApi> worker = co_await _obtenirWorkerApi();
            id = co_await worker->ajouterClient(active, dateNaissance, email, idGender, idShop, newsletter, nom,
                                                motDePasse, prenom, groupe.value_or(groupeClientsInstallation));
            cree = co_await worker->recupererClientParIdAPI(id);
        } else {
            const HelperService::FabriqueMysql<WorkerConfigurationMysql> fabrique =
                [](std::shared_ptr<ConnexionMysql> connexion, QString prefixe, std::shared_ptr<ServiceDebug> debug) {
                    return std::make_shared<WorkerConfigurationMysql>(std::move(connexion), std::move(prefixe),
                                                                      std::move(debug));
                };
            const std::shared_ptr<WorkerConfigurationMysql> configuration =
                co_await HelperService::creerWorkerMysql<WorkerConfigurationMysql>(fabrique);
            const std::optional<qint64> groupe = co_await configuration->recupererIdGroupeClientsBDD();
            const std::shared_ptr<WorkerClientMysql> worker = co_await _obtenirWorkerMysql();
            id = co_await worker->ajouterClient(active, dateNaissance, email, idGender, idShop, newsletter, nom,
                                                motDePasse, prenom, groupe.value_or(groupeClientsInstallation));
            cree = co_await worker->recupererClientParIdBDD(id);
        }
        // An empty read-back stops here, before anything is written locally. The shop has already
        // returned an id by then, so the message carries it to let the customer be found.
        if (!cree)
            throw ErreurSimple(traduire(QStringLiteral("erreurs.impossible_recuperer_client_cree"),
                                        {{QStringLiteral("id"), id}}));
        const Client client = *cree;
        const QList<Client> aSauver{client};
        co_await workerLocal->sauvegarderClients(aSauver);
        _debug->succes(traduire(QStringLiteral("messages_debug.client_ajoute_succes"),
                                {{QStringLiteral("nom"), client.prenom + u' ' + client.nom}}),
                       nomService());
        co_return client;
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_ajout_client"), {{QStringLiteral("details"), texte}}),
                       nomService(), std::nullopt, texte);
        throw;
    }
}

// The field name is checked before any worker is requested, so an unsupported one fails without
// contacting the shop. For "prenom", the API worker and the local store receive the column
// firstname, while the MySQL worker receives "prenom" as the caller gave it.
QCoro::Task<> ServiceClients::modifierClientParChamp(QString champ, qint64 idClient, QString nouvelleValeur)
{
    try {
        const std::optional<QString> colonne = colonneClient(champ);
        if (!colonne)
            throw ValidationException(traduire(QStringLiteral("erreurs.champ_non_supporte"),
                                               {{QStringLiteral("champ"), champ}}),
                                      champ);
        // Applies to the local copy only; the shop workers receive the text as entered. The two
        // flags become the integer 1 or 0, as decided by Client::drapeauSaisi, and other columns
        // keep the text unchanged.
        QVariant valeurLocale = nouvelleValeur;
        if (*colonne == QLatin1String("active") || *colonne == QLatin1String("newsletter"))
            valeurLocale = Client::drapeauSaisi(nouvelleValeur) ? 1 : 0;
        if (HelperService::methodeParApi(serviceMethodes, TypeOperation::modifierClient)) {
            const std::shared_ptr<WorkerClientApi> worker = co_await _obtenirWorkerApi();
            co_await worker->modifierChampClient(idClient, *colonne, nouvelleValeur);
        } else {
            const std::shared_ptr<WorkerClientMysql> worker = co_await _obtenirWorkerMysql();
            co_await worker->modifierClientParChamp(idClient, champ, nouvelleValeur);
        }
        // Only what the shop took reaches the local copy: a refused value is never shown as its own.
        co_await workerLocal->modifierChampClient(idClient, *colonne, valeurLocale);
        _debug->succes(traduire(QStringLiteral("messages_debug.client_modifie_succes"),
                                {{QStringLiteral("champ"), champ}}),
                       nomService());
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_modification_client"),
                                {{QStringLiteral("details"), texte}}),
                       nomService(), std::nullopt, texte);
        throw;
    }
}

// Prepares one local deletion and two shop deletions, then lets the helper pick the route for this
// operation type. An empty list returns at once, without asking for a worker or a connection.
QCoro::Task<> ServiceClients::supprimerClients(QList<qint64> idsClients)
{
    if (idsClients.isEmpty())
        co_return;
    const std::shared_ptr<WorkerClientSqlite> local = workerLocal;
    const HelperService::SuppressionIds suppressionLocale = [local](QList<qint64> ids) {
        return local->supprimerClients(std::move(ids));
    };
    // The shop may refuse part of a batch. With ids 4, 5 and 6 and a refusal of 5, customers 4 and
    // 6 are removed locally, then an error naming 5 is thrown. With no refusal it returns without
    // touching the local store, leaving that to suppressionLocale. A coroutine lambda's captures
    // live in the closure, not in its frame, so the closure must outlast the call; the named local
    // ensures this.
    const HelperService::SuppressionIds suppressionApi = [this, local](QList<qint64> ids) -> QCoro::Task<> {
        const std::shared_ptr<WorkerClientApi> worker = co_await _obtenirWorkerApi();
        const QList<qint64> refuses = co_await worker->supprimerClients(ids);
        if (refuses.isEmpty())
            co_return;
        // The customers the shop deleted leave the local store; the refused ones stay there.
        QList<qint64> supprimes;
        for (const qint64 id : ids) {
            if (!refuses.contains(id))
                supprimes.append(id);
        }
        // Has to come before the throw below, which ends this lambda. It is skipped when every id
        // was refused, as nothing was deleted.
        if (!supprimes.isEmpty())
            co_await local->supprimerClients(supprimes);
        QStringList texteIds;
        for (const qint64 id : refuses)
            texteIds.append(QString::number(id));
        const QString message = traduire(QStringLiteral("erreurs.suppression_clients_refusee"),
                                         {{QStringLiteral("ids"), texteIds.join(QStringLiteral(", "))}});
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_suppression_client"),
                                {{QStringLiteral("details"), message}}),
                       nomService());
        throw ApiException(message);
    };
    // This worker returns no list of refused ids, so the batch has a single outcome: it completes,
    // or an exception leaves the lambda.
    const HelperService::SuppressionIds suppressionBdd = [this](QList<qint64> ids) -> QCoro::Task<> {
        const std::shared_ptr<WorkerClientMysql> worker = co_await _obtenirWorkerMysql();
        co_await worker->supprimerClients(ids);
    };
    co_await HelperService::supprimerEntites(idsClients, HelperService::RappelSuppression(), suppressionLocale,
                                             suppressionApi, suppressionBdd, TypeOperation::supprimerClient);
}

// Looks in the local copy only, so a customer added directly in the shop is not found until a
// fetch has stored it.
QCoro::Task<std::optional<Client>> ServiceClients::lireClientParId(qint64 idClient)
{
    const std::optional<Client> client = co_await workerLocal->lireClientParId(idClient);
    co_return client;
}

// Calls the local worker alone, so the shop's own customers are not affected.
QCoro::Task<> ServiceClients::viderCacheSQLite()
{
    co_await workerLocal->viderTout();
}

// The helper supplies the debug service and the server settings; the factory only says which class
// to build from them. Keeping it in a named local makes it last until the awaited creation is
// done.
QCoro::Task<std::shared_ptr<WorkerClientApi>> ServiceClients::_obtenirWorkerApi()
{
    const HelperService::FabriqueApi<WorkerClientApi> fabrique = [](std::shared_ptr<ServiceDebug> debug, Serveur serveur) {
        return std::make_shared<WorkerClientApi>(std::move(debug), std::move(serveur));
    };
    const std::shared_ptr<WorkerClientApi> worker = co_await HelperService::creerWorkerApi<WorkerClientApi>(fabrique);
    co_return worker;
}

// MySQL counterpart of the method above: the factory receives an open-ended set of nothing more
// than the connection, the table prefix and the debug service, and moves all three into the
// worker.
QCoro::Task<std::shared_ptr<WorkerClientMysql>> ServiceClients::_obtenirWorkerMysql()
{
    const HelperService::FabriqueMysql<WorkerClientMysql> fabrique =
        [](std::shared_ptr<ConnexionMysql> connexion, QString prefixe, std::shared_ptr<ServiceDebug> debug) {
            return std::make_shared<WorkerClientMysql>(std::move(connexion), std::move(prefixe), std::move(debug));
        };
    const std::shared_ptr<WorkerClientMysql> worker =
        co_await HelperService::creerWorkerMysql<WorkerClientMysql>(fabrique);
    co_return worker;
}
