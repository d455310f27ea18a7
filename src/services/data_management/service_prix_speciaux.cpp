/*
 * Specific prices are kept at three levels: groups per product in the configuration manager's
 * memory, rows in the local store, and the shop itself. A grouped read goes down these levels and
 * stores its result on the way back. A write goes to the shop first, then to the local store, and
 * finally drops the product's groups from memory so that the next grouped read rebuilds them. The
 * route to the shop, API or database, follows the method configured for the matching product
 * operation. Reads mostly log a failure and answer empty, with one variant that throws; writes log
 * it and throw it again.
 */
#include "services/data_management/service_prix_speciaux.h"

#include "config/enumerations.h"
#include "config/exceptions.h"
#include "donnees/workers/mysql/connexion_mysql.h"
#include "donnees/workers/api/worker_prix_speciaux_api.h"
#include "donnees/workers/mysql/worker_prix_speciaux_mysql.h"
#include "donnees/workers/sqlite/worker_prix_speciaux_sqlite.h"
#include "entites/serveur.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_connexion_mysql.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/data_management/helper_service.h"
#include "services/utils/service_debug.h"

#include <exception>

namespace {

// Same product, combination, scope and quantity step: what tells one price rule from another.
bool memeReglePrixSpecial(const PrixSpecial& a, const PrixSpecial& b)
{
    // The id is left out because this serves to find a new price whose id is unknown. All nine
    // fields must match: two prices of one product that differ only by `fromQuantity`, 1 and 10,
    // are two rules.
    return a.idProduit == b.idProduit && a.idDeclinaison == b.idDeclinaison && a.idShop == b.idShop
        && a.idCurrency == b.idCurrency && a.idCountry == b.idCountry && a.idGroup == b.idGroup
        && a.idCustomer == b.idCustomer && a.fromQuantity == b.fromQuantity && a.reductionType == b.reductionType;
}

// The first price of a combination creates its list, and the order received is kept within each
// list. A combination without a price has no key at all, and no prices give an empty map.
PrixSpeciauxParDeclinaison grouperPrixSpeciaux(const QList<PrixSpecial>& prix)
{
    PrixSpeciauxParDeclinaison groupes;
    for (const PrixSpecial& p : prix)
        groupes[p.idDeclinaison].append(p);
    return groupes;
}

} // namespace

ServicePrixSpeciaux::ServicePrixSpeciaux(std::shared_ptr<ServiceDebug> debug,
                                         std::shared_ptr<WorkerPrixSpeciauxSqlite> workerLocal)
    : ServiceEntiteBase(std::move(debug)), workerLocal(std::move(workerLocal))
{
}

ServicePrixSpeciaux::~ServicePrixSpeciaux() = default;

// The tolerant read. Without a holder for the error, a failed fetch is logged further down and
// whatever the local store gave is answered. Any other failure is logged here and gives an empty
// map, so an empty answer does not prove that the product has no price.
QCoro::Task<PrixSpeciauxParDeclinaison> ServicePrixSpeciaux::obtenirTousPrixSpeciauxProduit(qint64 idProduit)
{
    try {
        const PrixSpeciauxParDeclinaison groupes = co_await _lireTous(idProduit, nullptr);
        co_return groupes;
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("workers.erreur_obtention_prix_speciaux_produit_batch"),
                                {{QStringLiteral("erreur"), texte}}),
                       nomService(), std::nullopt, texte);
    }
    co_return PrixSpeciauxParDeclinaison();
}

// The strict read, for callers that must tell "no price" from "could not read". Errors arrive in
// two ways: thrown by `_lireTous`, or left in `echec` by the fetch, which swallows its own
// exceptions.
QCoro::Task<PrixSpeciauxParDeclinaison> ServicePrixSpeciaux::lireTousPrixSpeciauxProduit(qint64 idProduit)
{
    // Shared ownership lets the coroutines below write into the holder while this one is
    // suspended.
    const auto echec = std::make_shared<std::exception_ptr>();
    PrixSpeciauxParDeclinaison groupes;
    try {
        groupes = co_await _lireTous(idProduit, echec);
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("workers.erreur_obtention_prix_speciaux_produit_batch"),
                                {{QStringLiteral("erreur"), texte}}),
                       nomService(), std::nullopt, texte);
        throw;
    }
    // Rethrown outside the `try` on purpose: the fetch has already logged this error, and the
    // handler above would log it a second time.
    if (*echec)
        std::rethrow_exception(*echec);
    co_return groupes;
}

// Tries memory, then the local rows, and asks the shop only when the product is not marked as
// loaded and has no row for the shop filter. `echec` may be null; it is merely passed on to the
// fetch.
QCoro::Task<PrixSpeciauxParDeclinaison> ServicePrixSpeciaux::_lireTous(qint64 idProduit,
                                                                       std::shared_ptr<std::exception_ptr> echec)
{
    // An empty map found in memory is a valid answer: it records a product known to have no price
    // and spares further reads. The groups are copied before any suspension, so the iterator
    // cannot be invalidated by another task.
    if (serviceConfiguration->prixSpeciaux) {
        const auto enMemoire = serviceConfiguration->prixSpeciaux->constFind(idProduit);
        if (enMemoire != serviceConfiguration->prixSpeciaux->constEnd())
            co_return PrixSpeciauxParDeclinaison(*enMemoire);
    }
    const std::optional<int> filtre = idShopPourFiltre();
    // Only the integer type changes here; no filter stays no filter.
    const std::optional<qint64> idShop = filtre ? std::optional<qint64>(*filtre) : std::nullopt;
    const bool charge = co_await workerLocal->estProduitSynchronise(idProduit);
    QList<PrixSpecial> prix = co_await workerLocal->lirePrixSpeciauxProduit(idProduit, idShop);
    if (!charge) {
        // Starts true for the case where local rows exist and no fetch is needed. It turns false
        // when the fetch failed (no value) or when elements were discarded (`complet` false).
        bool recupere = true;
        if (prix.isEmpty()) {
            const std::optional<PrixRecuperes> recus = co_await _recupererEtSauvegarder(idProduit, echec);
            recupere = recus && recus->complet;
            // The fetch takes no shop, so its rows may concern several. Reading them back from the
            // local store applies `idShop`.
            if (recus)
                prix = co_await workerLocal->lirePrixSpeciauxProduit(idProduit, idShop);
        }
        // A failed or incomplete fetch leaves the product unloaded and its groups out of
        // memory: the next call fetches again.
        if (!recupere)
            co_return grouperPrixSpeciaux(prix);
        // The mark lets a product without any price be answered locally next time instead of being
        // fetched again. It comes before the write to memory, so if marking fails nothing is kept
        // there.
        co_await workerLocal->marquerProduitSynchronise(idProduit);
    }
    const PrixSpeciauxParDeclinaison groupes = grouperPrixSpeciaux(prix);
    // Tested again because the memory may have been reset during the waits above, as
    // `viderCacheSQLite` does.
    if (!serviceConfiguration->prixSpeciaux)
        serviceConfiguration->prixSpeciaux = PrixSpeciauxParProduit();
    serviceConfiguration->prixSpeciaux->insert(idProduit, groupes);
    co_return groupes;
}

// Goes straight to the shop whatever is cached, and saves the rows locally. It neither marks the
// product as loaded nor touches its groups in memory. A failure, already logged, gives the same
// empty list as a product without prices.
QCoro::Task<QList<PrixSpecial>> ServicePrixSpeciaux::recupererPrixSpeciauxProduit(qint64 idProduit)
{
    const std::optional<PrixRecuperes> recus = co_await _recupererEtSauvegarder(idProduit);
    co_return recus ? recus->prix : QList<PrixSpecial>();
}

// The result has three meanings: no value when the fetch failed, a value with `complet` false when
// some elements were discarded, and otherwise the full list, which may be empty. It does not throw
// fetch errors; a caller that needs the exception passes `erreur`.
QCoro::Task<std::optional<ServicePrixSpeciaux::PrixRecuperes>>
ServicePrixSpeciaux::_recupererEtSauvegarder(qint64 idProduit, std::shared_ptr<std::exception_ptr> erreur)
{
    try {
        PrixRecuperes recus;
        if (HelperService::methodeParApi(serviceMethodes, TypeOperation::recupererProduits)) {
            const std::shared_ptr<WorkerPrixSpeciauxApi> worker = co_await _obtenirWorkerApi();
            // Must exist before the request, so that elements discarded while reading are counted.
            // With ten prices of which one is discarded, the count is 1, `complet` becomes false
            // and the nine others are still saved.
            const SuiviElementsEcartes suivi({QStringLiteral("specific_prices")});
            recus.prix = co_await worker->lirePrixSpeciauxProduitAPI(idProduit);
            recus.complet = suivi.nombre() == 0;
            if (!recus.complet)
                HelperService::journaliserElementsEcartes(QStringLiteral("commun.entites.prix_special"),
                                                          HelperService::boutiqueLue(), suivi.nombre());
        } else {
            // Only the API route sets `complet`; here it keeps the initial value of the structure.
            const std::shared_ptr<WorkerPrixSpeciauxMysql> worker = co_await _obtenirWorkerMysql();
            recus.prix = co_await worker->lirePrixSpeciauxProduitBDD(idProduit);
        }
        // An empty answer is a success with nothing to write, and is still returned as a value.
        if (!recus.prix.isEmpty())
            co_await workerLocal->sauvegarderPrixSpeciaux(recus.prix);
        co_return recus;
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("workers.erreur_recuperation_prix_speciaux_produit"),
                                {{QStringLiteral("id"), idProduit}, {QStringLiteral("erreur"), texte}}),
                       nomService(), std::nullopt, texte);
        // The exception must be captured inside the handler, since outside it there is no current
        // exception to take.
        if (erreur)
            *erreur = std::current_exception();
    }
    co_return std::nullopt;
}

// The source depends on the configured method, and so does the meaning of the answer: through the
// API only products whose prices are already stored locally appear, while the database is asked
// directly. A failure gives an empty set.
QCoro::Task<QSet<qint64>> ServicePrixSpeciaux::recupererIdsProduitsAvecPrixSpeciaux()
{
    try {
        const std::optional<int> filtre = idShopPourFiltre();
        const std::optional<qint64> idShop = filtre ? std::optional<qint64>(*filtre) : std::nullopt;
        QSet<qint64> ids;
        if (HelperService::methodeParApi(serviceMethodes, TypeOperation::recupererProduits)) {
            ids = co_await workerLocal->lireIdsProduitsAvecPrixSpeciaux(idShop);
        } else {
            const std::shared_ptr<WorkerPrixSpeciauxMysql> worker = co_await _obtenirWorkerMysql();
            ids = co_await worker->recupererIdsProduitsAvecPrixSpeciauxBDD(idShop);
        }
        co_return ids;
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("workers.erreur_recuperation_ids_produits_prix_speciaux"),
                                {{QStringLiteral("erreur"), texte}}),
                       nomService(), std::nullopt, texte);
    }
    co_return QSet<qint64>();
}

// Follows the same split as the product ids: local rows when the method is the API, a direct query
// otherwise, with an empty set on failure.
QCoro::Task<QSet<qint64>> ServicePrixSpeciaux::recupererIdsDeclinaisonsAvecPrixSpeciaux()
{
    try {
        const std::optional<int> filtre = idShopPourFiltre();
        const std::optional<qint64> idShop = filtre ? std::optional<qint64>(*filtre) : std::nullopt;
        QSet<qint64> ids;
        if (HelperService::methodeParApi(serviceMethodes, TypeOperation::recupererProduits)) {
            ids = co_await workerLocal->lireIdsDeclinaisonsAvecPrixSpeciaux(idShop);
        } else {
            const std::shared_ptr<WorkerPrixSpeciauxMysql> worker = co_await _obtenirWorkerMysql();
            ids = co_await worker->recupererIdsDeclinaisonsAvecPrixSpeciauxBDD(idShop);
        }
        co_return ids;
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("workers.erreur_recuperation_ids_declinaisons_prix_speciaux"),
                                {{QStringLiteral("erreur"), texte}}),
                       nomService(), std::nullopt, texte);
    }
    co_return QSet<qint64>();
}

// Reads the local rows only, with no shop filter, no memory and no fetch: a product whose prices
// were never stored gives an empty list.
QCoro::Task<QList<PrixSpecial>> ServicePrixSpeciaux::obtenirPrixSpeciauxProduit(qint64 idProduit)
{
    try {
        const QList<PrixSpecial> prix = co_await workerLocal->lirePrixSpeciauxProduit(idProduit);
        co_return prix;
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("workers.erreur_obtention_prix_speciaux_produit"),
                                {{QStringLiteral("id"), idProduit}, {QStringLiteral("erreur"), texte}}),
                       nomService(), std::nullopt, texte);
    }
    co_return QList<PrixSpecial>();
}

// The shop is written first because it assigns the id under which the local row is saved. If it
// throws, the local store and the memory are left as they were.
QCoro::Task<qint64> ServicePrixSpeciaux::ajouterPrixSpecial(PrixSpecial prix)
{
    try {
        qint64 id = -1;
        // Kept in a variable because the search for a missing id must use the same route as the
        // creation.
        const bool parApi = HelperService::methodeParApi(serviceMethodes, TypeOperation::ajouterProduit);
        if (parApi) {
            const std::shared_ptr<WorkerPrixSpeciauxApi> worker = co_await _obtenirWorkerApi();
            id = co_await worker->ajouterPrixSpecial(prix);
        } else {
            const std::shared_ptr<WorkerPrixSpeciauxMysql> worker = co_await _obtenirWorkerMysql();
            id = co_await worker->ajouterPrixSpecial(prix);
        }
        // An answer without id: the shop's own list names the new price (and is stored), so no
        // row is ever cached under -1.
        if (id < 1)
            id = co_await _retrouverIdCree(prix, parApi);
        else
            co_await workerLocal->sauvegarderPrixSpecial(prix.copyWith({.idSpecificPrice = id}));
        // Comes after the local write: dropped earlier, the groups could be rebuilt from the old
        // rows by a read running during the wait.
        _oublierGroupe(prix.idProduit);
        // The message keys ending in `_mysql` serve both routes, so such a message does not tell
        // that the database was used.
        _debug->succes(traduire(QStringLiteral("workers.prix_special_ajoute_mysql"), {{QStringLiteral("id"), id}}),
                       nomService());
        co_return id;
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("workers.erreur_ajout_prix_special_mysql"),
                                {{QStringLiteral("erreur"), texte}}),
                       nomService(), std::nullopt, texte);
        throw;
    }
}

// Reads the product's prices back from the shop and looks for the rule just created. The whole
// list is saved, which also stores the new price under its real id.
QCoro::Task<qint64> ServicePrixSpeciaux::_retrouverIdCree(PrixSpecial prix, bool parApi)
{
    QList<PrixSpecial> lus;
    if (parApi) {
        const std::shared_ptr<WorkerPrixSpeciauxApi> worker = co_await _obtenirWorkerApi();
        lus = co_await worker->lirePrixSpeciauxProduitAPI(prix.idProduit);
    } else {
        const std::shared_ptr<WorkerPrixSpeciauxMysql> worker = co_await _obtenirWorkerMysql();
        lus = co_await worker->lirePrixSpeciauxProduitBDD(prix.idProduit);
    }
    qint64 id = -1;
    for (const PrixSpecial& lu : lus) {
        // Several prices may share one rule, and the highest id is taken as the newest. With
        // matches 12 and 31, and 40 for another quantity, the answer is 31.
        if (memeReglePrixSpecial(lu, prix) && lu.idSpecificPrice > id)
            id = lu.idSpecificPrice;
    }
    // Thrown before the local save, so a failed search leaves the local store unchanged.
    if (id < 1)
        throw ErreurSimple(traduire(QStringLiteral("erreurs.prix_special_cree_introuvable"),
                                    {{QStringLiteral("id"), prix.idProduit}}));
    co_await workerLocal->sauvegarderPrixSpeciaux(lus);
    co_return id;
}

// `prix` must carry its id and all its fields, since it is saved locally as given, not merged with
// the stored row. The local write waits for the shop's answer, so a change the shop rejects with
// an exception does not reach the cache.
QCoro::Task<> ServicePrixSpeciaux::modifierPrixSpecial(PrixSpecial prix)
{
    const qint64 id = prix.idSpecificPrice;
    try {
        if (HelperService::methodeParApi(serviceMethodes, TypeOperation::modifierProduit)) {
            const std::shared_ptr<WorkerPrixSpeciauxApi> worker = co_await _obtenirWorkerApi();
            co_await worker->modifierPrixSpecial(prix);
        } else {
            const std::shared_ptr<WorkerPrixSpeciauxMysql> worker = co_await _obtenirWorkerMysql();
            co_await worker->modifierPrixSpecial(prix);
        }
        co_await workerLocal->sauvegarderPrixSpecial(prix);
        _oublierGroupe(prix.idProduit);
        _debug->succes(traduire(QStringLiteral("workers.prix_special_modifie_mysql"), {{QStringLiteral("id"), id}}),
                       nomService());
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("workers.erreur_modification_prix_special_mysql"),
                                {{QStringLiteral("id"), id}, {QStringLiteral("erreur"), texte}}),
                       nomService(), std::nullopt, texte);
        throw;
    }
}

// The deletion uses `idSpecificPrice` alone; `idProduit` only selects the groups to drop from
// memory. It must therefore be the product that owns the price, or the deleted price would stay
// visible in that product's groups.
QCoro::Task<> ServicePrixSpeciaux::supprimerPrixSpecial(qint64 idSpecificPrice, qint64 idProduit)
{
    try {
        if (HelperService::methodeParApi(serviceMethodes, TypeOperation::supprimerProduit)) {
            const std::shared_ptr<WorkerPrixSpeciauxApi> worker = co_await _obtenirWorkerApi();
            // The API worker reports a refusal as `false`. Turning it into an exception sends it
            // through the same logging and rethrow as any other failure.
            const bool supprime = co_await worker->supprimerPrixSpecial(idSpecificPrice);
            // A refusal keeps the local row: the shop still has the price.
            if (!supprime)
                throw ApiException(traduire(QStringLiteral("erreurs.suppression_prix_special_refusee"),
                                            {{QStringLiteral("id"), idSpecificPrice}}));
        } else {
            const std::shared_ptr<WorkerPrixSpeciauxMysql> worker = co_await _obtenirWorkerMysql();
            // No result is examined on this route: only an exception prevents the local deletion.
            co_await worker->supprimerPrixSpecial(idSpecificPrice);
        }
        co_await workerLocal->supprimerPrixSpecial(idSpecificPrice);
        _oublierGroupe(idProduit);
        _debug->succes(traduire(QStringLiteral("workers.prix_special_supprime_mysql"),
                                {{QStringLiteral("id"), idSpecificPrice}}),
                       nomService());
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("workers.erreur_suppression_prix_special_mysql"),
                                {{QStringLiteral("id"), idSpecificPrice}, {QStringLiteral("erreur"), texte}}),
                       nomService(), std::nullopt, texte);
        throw;
    }
}

// The local store is emptied first, so a failure there leaves the memory in place. Resetting the
// memory to no value, rather than removing one product, makes every product go back to the lower
// levels.
QCoro::Task<> ServicePrixSpeciaux::viderCacheSQLite()
{
    co_await workerLocal->viderTout();
    serviceConfiguration->prixSpeciaux = std::nullopt;
}

// Does nothing when no groups are held for the product. The loaded mark is left alone, so a
// product already marked is rebuilt from its local rows without a new fetch.
void ServicePrixSpeciaux::_oublierGroupe(qint64 idProduit)
{
    if (serviceConfiguration->prixSpeciaux)
        serviceConfiguration->prixSpeciaux->remove(idProduit);
}

// A worker is built on each call from the server selected at that moment, so a change of server
// takes effect at the next operation. Only the absence of a server is refused here; its connection
// state is not examined.
QCoro::Task<std::shared_ptr<WorkerPrixSpeciauxApi>> ServicePrixSpeciaux::_obtenirWorkerApi()
{
    const std::optional<Serveur> serveur = co_await gererServeurs->lireServeurActuel();
    if (!serveur)
        throw ErreurSimple(traduire(QStringLiteral("erreurs.aucun_serveur_connecte")));
    co_return std::make_shared<WorkerPrixSpeciauxApi>(_debug, *serveur);
}

// The server is checked before the connection is requested, so a missing selection gives its own
// message. The table prefix comes from the server's settings, the connection from the connection
// manager.
QCoro::Task<std::shared_ptr<WorkerPrixSpeciauxMysql>> ServicePrixSpeciaux::_obtenirWorkerMysql()
{
    const std::optional<Serveur> serveur = co_await gererServeurs->lireServeurActuel();
    if (!serveur)
        throw ErreurSimple(traduire(QStringLiteral("erreurs.aucun_serveur_connecte")));
    const std::shared_ptr<ConnexionMysql> connexion = co_await gestionnaireConnexion->lireConnexion();
    co_return std::make_shared<WorkerPrixSpeciauxMysql>(connexion, serveur->prefixeTable, _debug);
}
