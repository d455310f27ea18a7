/*
 * Connects the generic brand and supplier logic to the brand workers, and adds what is particular
 * to brands. DescriptionMarques is a set of static forwarders and name tables handed to
 * ServiceMarquesFournisseurs as its template argument; ServiceMarques inherits the loading, field
 * change and deletion steps from that base. Creation and import are written out here: they choose
 * between the web service and the shop's database with parApi, write to the shop first and touch
 * the local store only afterwards. Logos go through the web service, and a change to one must also
 * drop the file held by the image service.
 */
#include "services/data_management/service_marques.h"

#include "config/exceptions.h"
#include "donnees/workers/api/worker_marque_api.h"
#include "donnees/workers/mysql/worker_marque_mysql.h"
#include "donnees/workers/sqlite/worker_marque_sqlite.h"
#include "plateforme/date_heure.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/data_management/service_images_marques.h"
#include "services/utils/rechargement_images.h"
#include "services/utils/service_debug.h"

#include <QVariant>

// --- How the shared steps reach the brand workers ---

const QHash<QString, QString>& DescriptionMarques::colonnes()
{
    // Two field names lead to the same column: "nom" and "name" both give "name". The table is
    // built on the first call and lives until the program ends, so the returned reference stays
    // valid.
    static const QHash<QString, QString> colonnes{{QStringLiteral("nom"), QStringLiteral("name")},
                                                  {QStringLiteral("name"), QStringLiteral("name")},
                                                  {QStringLiteral("active"), QStringLiteral("active")}};
    return colonnes;
}

const QHash<QString, QString>& DescriptionMarques::colonnesLangue()
{
    // Columns that hold one value per language, such as "descriptionCourte" giving
    // "short_description". No key is shared with colonnes(), so a field name belongs to one table
    // at most.
    static const QHash<QString, QString> colonnes{{QStringLiteral("description"), QStringLiteral("description")},
                                                  {QStringLiteral("descriptionCourte"), QStringLiteral("short_description")},
                                                  {QStringLiteral("metaTitre"), QStringLiteral("meta_title")},
                                                  {QStringLiteral("metaMotsCles"), QStringLiteral("meta_keywords")},
                                                  {QStringLiteral("metaDescription"), QStringLiteral("meta_description")}};
    return colonnes;
}

// None of the forwarders to the local, web service and database workers is a coroutine: each
// returns the worker's own task. The worker is only borrowed by reference, so the caller has to
// keep it alive until the task has finished. Lists and texts received by value are moved on, not
// copied again.
QCoro::Task<qint64> DescriptionMarques::compter(Local& local) { return local.compterMarques(); }
QCoro::Task<QList<Marque>> DescriptionMarques::lire(Local& local, std::optional<qint64> idLangue,
                                                    std::optional<qint64> idShop)
{
    return local.lireMarques(idLangue, idShop);
}
QCoro::Task<std::optional<Marque>> DescriptionMarques::lireParId(Local& local, qint64 id)
{
    return local.lireMarqueParId(id);
}
QCoro::Task<bool> DescriptionMarques::ontCompletes(Local& local) { return local.ontToutesMarquesCompletes(); }
QCoro::Task<> DescriptionMarques::sauvegarderMinimales(Local& local, QList<Ligne> lignes)
{
    return local.sauvegarderMarquesMinimales(std::move(lignes));
}
QCoro::Task<> DescriptionMarques::sauvegarder(Local& local, QList<Marque> marques)
{
    return local.sauvegarderMarques(std::move(marques));
}
QCoro::Task<> DescriptionMarques::sauvegarderTraductions(Local& local, QList<MarqueLangue> traductions)
{
    return local.sauvegarderTraductionsMarques(std::move(traductions));
}
QCoro::Task<> DescriptionMarques::sauvegarderLiens(Local& local, QList<Ligne> liens)
{
    return local.sauvegarderAssociationsShop(std::move(liens));
}
QCoro::Task<> DescriptionMarques::synchroniserLiens(Local& local, QList<Ligne> liens)
{
    return local.synchroniserToutesAssociationsShop(std::move(liens));
}
QCoro::Task<> DescriptionMarques::synchroniser(Local& local, QList<Marque> marques, QList<MarqueLangue> traductions)
{
    return local.synchroniserMarques(std::move(marques), std::move(traductions));
}
QCoro::Task<> DescriptionMarques::modifierChamp(Local& local, qint64 id, QString colonne, QVariant valeur)
{
    return local.modifierChampMarque(id, std::move(colonne), std::move(valeur));
}
QCoro::Task<> DescriptionMarques::modifierChampLangue(Local& local, qint64 id, qint64 idLangue, QString colonne,
                                                      QString valeur)
{
    // The worker wants the language before the brand, the reverse of this signature. Both are
    // qint64, so the compiler would accept a swap: for brand 3 in language 1 the call must read
    // (1, 3, ...), otherwise it targets brand 1 in language 3.
    return local.modifierChampTraductionMarque(idLangue, id, std::move(colonne), std::move(valeur));
}
QCoro::Task<> DescriptionMarques::modifierShopIds(Local& local, qint64 id, QList<qint64> shopIds)
{
    return local.modifierShopIdsMarque(id, std::move(shopIds));
}
QCoro::Task<> DescriptionMarques::supprimerLocal(Local& local, QList<qint64> ids)
{
    return local.supprimerMarques(std::move(ids));
}
QCoro::Task<> DescriptionMarques::viderTout(Local& local) { return local.viderTout(); }

std::shared_ptr<WorkerMarqueApi> DescriptionMarques::creerApi(std::shared_ptr<ServiceDebug> debug, Serveur serveur)
{
    return std::make_shared<WorkerMarqueApi>(std::move(debug), std::move(serveur));
}
QCoro::Task<QList<Marque>> DescriptionMarques::lirePourBoutique(Api& api, qint64 idBoutique)
{
    return api.recupererMarquesPourBoutiqueAPI(idBoutique);
}
QCoro::Task<std::optional<Marque>> DescriptionMarques::lireParIdApi(Api& api, qint64 id)
{
    return api.recupererMarqueParIdAPI(id);
}
QCoro::Task<QList<Ligne>> DescriptionMarques::lireMinimalesApi(Api& api) { return api.recupererMarquesMinimalesAPI(); }
QCoro::Task<> DescriptionMarques::modifierApi(Api& api, Marque marque, std::optional<QList<MarqueLangue>> traductions)
{
    return api.modifierMarque(std::move(marque), std::move(traductions));
}
QCoro::Task<> DescriptionMarques::modifierChampsApi(Api& api, qint64 id, QList<ValeurChampDistant> champs,
                                                    std::optional<qint64> idShop)
{
    return api.modifierChampsMarque(id, std::move(champs), idShop);
}
QCoro::Task<bool> DescriptionMarques::associerApi(Api& api, Marque marque, qint64 idBoutique)
{
    return api.associerMarqueABoutique(std::move(marque), idBoutique);
}
QCoro::Task<QList<qint64>> DescriptionMarques::supprimerApi(Api& api, Local&, QList<qint64> ids)
{
    return api.supprimerMarques(std::move(ids));
}

std::shared_ptr<WorkerMarqueMysql> DescriptionMarques::creerMysql(std::shared_ptr<ConnexionMysql> connexion,
                                                                  QString prefixe, std::shared_ptr<ServiceDebug> debug)
{
    return std::make_shared<WorkerMarqueMysql>(std::move(connexion), std::move(prefixe), std::move(debug));
}
QCoro::Task<QList<Ligne>> DescriptionMarques::lireMinimalesMysql(Mysql& bdd) { return bdd.recupererMarquesMinimalesBDD(); }
QCoro::Task<QList<Marque>> DescriptionMarques::lireToutMysql(Mysql& bdd) { return bdd.recupererMarquesBDD(); }
QCoro::Task<QList<Ligne>> DescriptionMarques::lireLiensMysql(Mysql& bdd) { return bdd.recupererManufacturerShopBDD(); }
QCoro::Task<> DescriptionMarques::associerMysql(Mysql& bdd, qint64 id, QList<qint64> shopIds)
{
    return bdd.associerMarqueABoutiques(id, std::move(shopIds));
}
QCoro::Task<> DescriptionMarques::dissocierMysql(Mysql& bdd, qint64 id, QList<qint64> shopIds)
{
    return bdd.dissocierMarqueDeBoutiques(id, std::move(shopIds));
}
QCoro::Task<> DescriptionMarques::supprimerMysql(Mysql& bdd, QList<qint64> ids) { return bdd.supprimerMarques(std::move(ids)); }
QCoro::Task<> DescriptionMarques::modifierCompletMysql(Mysql& bdd, Marque marque)
{
    // The records are copied out before the brand is moved. Writing marque.langues next to
    // std::move(marque) in the same call would depend on the order in which arguments are
    // evaluated, which C++ leaves open, and could pass an emptied list.
    const QList<MarqueLangue> langues = marque.langues;
    return bdd.modifierMarqueComplet(std::move(marque), langues);
}
QCoro::Task<> DescriptionMarques::modifierChampsMysql(Mysql& bdd, qint64 id, QList<ValeurChampDistant> champs)
{
    return bdd.modifierChampsMarque(id, std::move(champs));
}

// --- The brand service ---

ServiceMarques::ServiceMarques(std::shared_ptr<ServiceDebug> debug, std::shared_ptr<WorkerMarqueSqlite> local)
    : ServiceMarquesFournisseurs<DescriptionMarques>(std::move(debug), std::move(local)),
      _serviceImages(obtenirInstance<ServiceImagesMarques>())
{
}

ServiceMarques::~ServiceMarques() = default;

// This method and the next three only put brand names on the shared loads and reads of the base
// class. A change to how loading behaves belongs in ServiceMarquesFournisseurs, where it affects
// suppliers as well.
QCoro::Task<QList<Marque>> ServiceMarques::obtenirMarques(bool forcerSynchronisation, RappelProgression onProgression)
{
    const QList<Marque> marques = co_await obtenirListe(forcerSynchronisation, onProgression);
    co_return marques;
}

QCoro::Task<QList<Marque>> ServiceMarques::recupererMarquesBDD(RappelProgression onProgression)
{
    const QList<Marque> marques = co_await recupererListeBDD(onProgression);
    co_return marques;
}

QCoro::Task<QList<Marque>> ServiceMarques::recupererMarquesAPI(RappelProgression onProgression)
{
    const QList<Marque> marques = co_await recupererListeAPI(onProgression);
    co_return marques;
}

QCoro::Task<std::optional<Marque>> ServiceMarques::lireMarqueParId(qint64 idMarque)
{
    const std::optional<Marque> marque = co_await lireParId(idMarque);
    co_return marque;
}

// Each branch leaves the brand as read back in creee, or sets provisoire when the search by name
// failed. The end is common to both: placeholder, error, or local storing followed by the check of
// the shop links. For example, a web service answer of 12 reads brand 12 back, stores it and then
// checks the refused shops, while an answer of -1 goes through the search by name.
QCoro::Task<Marque> ServiceMarques::ajouterMarque(bool active, QString nom, std::optional<QString> description,
                                                  std::optional<QList<MarqueLangue>> traductions,
                                                  std::optional<QList<qint64>> boutiquesIds)
{
    try {
        std::optional<Marque> creee;
        // Filled only when the web service returned an id; on the other paths it stays empty and
        // the final check receives an empty list.
        QList<qint64> refusees;
        qint64 idReponse = 0;
        bool provisoire = false;
        if (parApi(TypeOperation::ajouterMarque)) {
            const std::shared_ptr<WorkerMarqueApi> api = co_await _obtenirWorkerApi();
            idReponse = co_await api->ajouterMarque(active, description, nom, traductions);
            // -1 marks a creation that was answered without an id, not a failure, hence the
            // warning and the search below.
            if (idReponse != -1) {
                _debug->succes(traduire(QStringLiteral("messages_debug.creation_api_terminee_succes"),
                                        {{QStringLiteral("id"), idReponse}}),
                               nomService());
                // The brand is read back so that the local copy holds what the shop recorded
                // rather than what was asked for.
                const CreationLue lue = co_await lireCreeParApi(idReponse);
                creee = lue.entite;
                refusees = lue.refusees;
            } else {
                _debug->avertissement(traduire(QStringLiteral("messages_debug.creation_api_succes_partiel")), nomService());
                // An error in this search must not reach the outer handler, which would report the
                // whole creation as failed although the shop has accepted it. It is logged here,
                // and the flag leads to the placeholder.
                try {
                    creee = co_await retrouverParNom(nom);
                } catch (...) {
                    const QString texte = texteErreur(std::current_exception());
                    _debug->erreur(traduire(QStringLiteral("erreurs.erreur_synchronisation"),
                                            {{QStringLiteral("details"), texte}}),
                                   nomService(), std::nullopt, texte);
                    provisoire = true;
                }
            }
        } else {
            // One shop is picked from the requested ones and used twice, for the insertion and
            // then for the linking. Both calls must receive the same value, since the second
            // completes the links from where the first left them.
            const qint64 creation = boutiqueCreation(boutiquesIds);
            const std::shared_ptr<WorkerMarqueMysql> bdd = co_await _obtenirWorkerMysql();
            // The database worker takes a plain list, so absent translations and an empty list are
            // the same to it. The web service worker receives the optional itself and can tell the
            // two apart.
            idReponse = co_await bdd->ajouterMarque(nom, description, active, creation,
                                                    traductions.value_or(QList<MarqueLangue>()));
            _debug->succes(traduire(QStringLiteral("messages_debug.creation_mysql_terminee_succes"),
                                    {{QStringLiteral("id"), idReponse}}),
                           nomService());
            // The linking comes before the read, and its answer then replaces shopIds in the brand
            // read back. The stored brand thus carries the shops reported by the linking step,
            // whatever the read put there.
            const QList<qint64> liees = co_await lierCreationBdd(idReponse, creation, boutiquesIds);
            creee = co_await bdd->recupererMarqueParIdBDD(idReponse);
            if (creee)
                creee->shopIds = liees;
        }
        if (provisoire) {
            // The shop has the brand under an id nobody knows: the next load brings it, so
            // this stand-in is neither cached nor linked.
            const DateHeure maintenant = DateHeure::maintenant();
            // Built only from the arguments, with one clock reading for both dates so that they
            // are equal. Callers can recognise it by its id of 0 and must not use that id to
            // address a brand in the shop.
            Marque marque;
            marque.idMarque = 0;
            marque.nom = nom;
            marque.description = description;
            marque.active = active;
            marque.dateCreation = maintenant;
            marque.dateModification = maintenant;
            marque.langues = traductions.value_or(QList<MarqueLangue>());
            co_return marque;
        }
        // Reached when reading back by id found nothing. Nothing has been stored locally at this
        // point, although the shop may already hold the brand; the message carries the id that was
        // answered.
        if (!creee)
            throw ErreurSimple(traduire(DescriptionMarques::cleImpossibleRecuperer, {{QStringLiteral("id"), idReponse}}));
        // Storing comes before the check of the refused shops. If that check throws, the caller
        // sees a failure but the brand, which does exist in the shop, is already in the local
        // store.
        co_await enregistrerCree(*creee);
        _debug->succes(traduire(DescriptionMarques::cleAjoutSucces, {{QStringLiteral("nom"), nom}}), nomService());
        exigerAssociations(*creee, refusees);
        co_return *creee;
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("messages_debug.erreur_ajout_marque"), {{QStringLiteral("nom"), nom}}),
                       nomService(), std::nullopt, texte);
        // The bare throw passes on the original exception with its type intact, so callers can
        // still tell one kind of error from another. The errors raised above for a missing brand
        // or refused shops are logged here too.
        throw;
    }
}

QCoro::Task<bool> ServiceMarques::modifierMarqueParChamp(QString champ, std::optional<qint64> idLangue, qint64 idMarque,
                                                         QString nouvelleValeur, std::optional<QString> ancienneValeur,
                                                         std::optional<BoutiqueJournal> boutique)
{
    const bool connecte = co_await modifierParChamp(champ, idLangue, idMarque, nouvelleValeur, ancienneValeur, boutique);
    co_return connecte;
}

QCoro::Task<> ServiceMarques::modifierEntiteLocalement(Marque marque, QString champ, QString nouvelleValeur,
                                                       std::optional<qint64> idLangue)
{
    co_await modifierLocalement(marque, champ, nouvelleValeur, idLangue);
}

// The shop is written first: if its worker throws, enregistrerImport is not reached and the local
// copy keeps its earlier state. There is no handler here, so the error goes to the caller without
// being logged by this method.
QCoro::Task<> ServiceMarques::modifierMarqueImport(Marque marque, std::optional<QString> nom, std::optional<bool> active,
                                                   std::optional<QList<MarqueLangue>> traductions)
{
    const Marque copie = appliquerImport(marque, nom, active, traductions);
    // An import has no setting of its own: it follows the method configured for modifying brands.
    if (parApi(TypeOperation::modifierMarque)) {
        const std::shared_ptr<WorkerMarqueApi> api = co_await _obtenirWorkerApi();
        // Neither branch moves copie or traductions, because both are needed again for the local
        // write after the shop has accepted the change.
        co_await api->modifierMarque(copie, traductions);
    } else {
        const std::shared_ptr<WorkerMarqueMysql> bdd = co_await _obtenirWorkerMysql();
        co_await bdd->modifierMarqueComplet(copie, traductions);
    }
    co_await enregistrerImport(copie, traductions);
}

QCoro::Task<> ServiceMarques::supprimerMarques(QList<qint64> ids, std::shared_ptr<DrapeauObservable> annulation,
                                               RappelParId parId)
{
    co_await supprimerListe(ids, annulation, parId);
}

// The shop id is left unnamed because this method makes no use of it. A missing new value becomes
// a null QString, which compares equal to an empty text, so the shared step cannot rely on that
// comparison to tell "no value" from "cleared".
QCoro::Task<> ServiceMarques::modifierEntiteDistante(Marque marque, QString champ, std::optional<qint64> idLangue,
                                                     std::optional<qint64>, std::optional<QString> nouvelleValeur,
                                                     std::optional<QList<MarqueLangue>> traductions)
{
    co_await modifierDistant(marque, champ, idLangue, nouvelleValeur.value_or(QString()), traductions);
}

// --- Logos ---

namespace {

// "marque "Acme": <error>", the details of a failed logo operation.
QString detailsLogoMarque(const Marque& marque, const QString& erreur)
{
    // Both texts go into a single arg call, which replaces the two markers in one pass. With two
    // chained calls, a brand named "A%2" would have its own "%2" replaced by the error text.
    return QStringLiteral("marque \"%1\": %2").arg(marque.nom, erreur);
}

} // namespace

// Two kinds of failure end in false: a refusal answered by the web service, logged with the
// brand's name, and an exception, logged with its text. On a refusal the cached file is left alone
// and no reload is asked for.
QCoro::Task<bool> ServiceMarques::uploaderImageMarque(Marque marque, QString chemin)
{
    try {
        const std::shared_ptr<WorkerMarqueApi> api = co_await _obtenirWorkerApi();
        const bool envoye = co_await api->uploaderImageMarque(marque.idMarque, chemin);
        if (!envoye) {
            _debug->erreur(traduire(QStringLiteral("messages_debug.echec_upload_image_marque"),
                                    {{QStringLiteral("nom"), marque.nom}}),
                           nomService());
            co_return false;
        }
        _debug->succes(traduire(QStringLiteral("produits.image_uploadee")), nomService());
        // The cached file has to go before the reload is requested. lireImageMarque returns a file
        // found on disk without asking the server, so views reloading earlier could pick up the
        // old logo again.
        co_await _serviceImages->invaliderCacheImage(marque.idMarque);
        forcerRechargementToutesImagesMarques();
        co_return true;
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_upload_image"),
                                {{QStringLiteral("details"), detailsLogoMarque(marque, texte)}}),
                       nomService(), std::nullopt, texte);
    }
    co_return false;
}

// Follows the same steps as uploaderImageMarque, with the same rule for the answer: true only once
// the shop has deleted the logo, the cached file is dropped and the reload is requested.
QCoro::Task<bool> ServiceMarques::supprimerImageMarque(Marque marque)
{
    try {
        const std::shared_ptr<WorkerMarqueApi> api = co_await _obtenirWorkerApi();
        const bool supprime = co_await api->supprimerImageMarque(marque.idMarque);
        if (!supprime) {
            _debug->erreur(traduire(QStringLiteral("logs_debug.echec_suppression_image_marque"),
                                    {{QStringLiteral("nom"), marque.nom}}),
                           nomService());
            co_return false;
        }
        _debug->succes(traduire(QStringLiteral("logs_debug.image_supprimee_succes_marque"),
                                {{QStringLiteral("nom"), marque.nom}}),
                       nomService());
        // Without this step the deleted logo would still be served from disk, since a local file
        // is returned before the shop is consulted.
        co_await _serviceImages->invaliderCacheImage(marque.idMarque);
        forcerRechargementToutesImagesMarques();
        co_return true;
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_suppression_image"),
                                {{QStringLiteral("details"), detailsLogoMarque(marque, texte)}}),
                       nomService(), std::nullopt, texte);
    }
    co_return false;
}

QCoro::Task<std::optional<QString>> ServiceMarques::lireImageMarque(Marque marque)
{
    try {
        // Passing no server makes the image service look up the current one, and only if the file
        // is not on disk. A missing server or a failed download comes back as an empty answer;
        // only an exception reaches the handler below.
        const std::optional<QString> chemin = co_await _serviceImages->lireImageMarque(std::nullopt, marque);
        co_return chemin;
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_telechargement_image"),
                                {{QStringLiteral("details"), QStringLiteral("marque %1: %2").arg(marque.nom, texte)}}),
                       nomService(), std::nullopt, texte);
    }
    co_return std::nullopt;
}

// Checks the disk in two steps and downloads nothing. If the configured type has no file, the
// untyped one still counts: a brand with only the untyped file on disk answers true.
QCoro::Task<bool> ServiceMarques::imageMarqueExisteLocalement(Marque marque)
{
    try {
        const std::optional<QString> type = co_await serviceConfiguration->lireMeilleurTypeImageMarques();
        // An unset or empty type skips the typed check, leaving the answer to the untyped file.
        if (type && !type->isEmpty() && _serviceImages->imageExisteLocalement(marque.idMarque, type))
            co_return true;
    } catch (...) {
        // Failing to read the configuration is logged but does not settle the answer: control
        // continues to the untyped check below, which needs no type.
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_verification_existence"),
                                {{QStringLiteral("details"), QStringLiteral("image marque %1: %2").arg(marque.nom, texte)}}),
                       nomService(), std::nullopt, texte);
    }
    co_return _serviceImages->imageExisteLocalement(marque.idMarque);
}
