/*
 * Manages the shop's suppliers across the local SQLite store, the shop's web service and its MySQL
 * database. The first half adapts the supplier workers to the static steps that the shared
 * ServiceMarquesFournisseurs template uses; the second adds what suppliers need beyond it, above
 * all a main address held as a record of its own. Creations and edits reach the shop by the web
 * service or the database, as parApi answers for the operation. An address known only locally has
 * a negative id, and the address steps replace it in the local store once the shop has given a
 * real one.
 */
#include "services/data_management/service_fournisseurs.h"

#include "config/exceptions.h"
#include "donnees/workers/sqlite/base_sqlite.h"
#include "donnees/workers/mysql/connexion_mysql.h"
#include "donnees/workers/api/worker_adresse_api.h"
#include "donnees/workers/mysql/worker_adresse_mysql.h"
#include "donnees/workers/sqlite/worker_adresse_sqlite.h"
#include "donnees/workers/api/worker_fournisseur_api.h"
#include "donnees/workers/mysql/worker_fournisseur_mysql.h"
#include "donnees/workers/sqlite/worker_fournisseur_sqlite.h"
#include "donnees/workers/sqlite/worker_pays_sqlite.h"
#include "plateforme/date_heure.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/data_management/service_adresses.h"
#include "services/data_management/service_pays.h"
#include "services/utils/service_debug.h"

#include <QStringList>
#include <QVariant>

// --- How the shared steps reach the supplier workers ---

const QHash<QString, QString>& DescriptionFournisseurs::colonnes()
{
    // Both "nom" and "name" lead to the name column, so either spelling writes the same place. The
    // function-local static is built on the first call and lasts until the program ends, which is
    // what allows a reference to be returned.
    static const QHash<QString, QString> colonnes{{QStringLiteral("nom"), QStringLiteral("name")},
                                                  {QStringLiteral("name"), QStringLiteral("name")},
                                                  {QStringLiteral("active"), QStringLiteral("active")}};
    return colonnes;
}

const QHash<QString, QString>& DescriptionFournisseurs::colonnesLangue()
{
    // In ServiceEntiteBase::modifierChampLocalement the language map is consulted before the
    // entity map, so a field listed in a language map is not written without a language id.
    static const QHash<QString, QString> colonnes{{QStringLiteral("description"), QStringLiteral("description")},
                                                  {QStringLiteral("metaTitre"), QStringLiteral("meta_title")},
                                                  {QStringLiteral("metaMotsCles"), QStringLiteral("meta_keywords")},
                                                  {QStringLiteral("metaDescription"), QStringLiteral("meta_description")}};
    return colonnes;
}

// The adapters that only forward are plain functions, not coroutines: they hand back the worker's
// own task, so the caller awaits the worker directly and its exceptions come through unchanged.
QCoro::Task<qint64> DescriptionFournisseurs::compter(Local& local) { return local.compterFournisseurs(); }
QCoro::Task<QList<Fournisseur>> DescriptionFournisseurs::lire(Local& local, std::optional<qint64> idLangue,
                                                    std::optional<qint64> idShop)
{
    return local.lireFournisseurs(idLangue, idShop);
}
QCoro::Task<std::optional<Fournisseur>> DescriptionFournisseurs::lireParId(Local& local, qint64 id)
{
    return local.lireFournisseurParId(id);
}
QCoro::Task<bool> DescriptionFournisseurs::ontCompletes(Local& local) { return local.ontTousFournisseursComplets(); }
QCoro::Task<> DescriptionFournisseurs::sauvegarderMinimales(Local& local, QList<Ligne> lignes)
{
    return local.sauvegarderFournisseursMinimales(std::move(lignes));
}
QCoro::Task<> DescriptionFournisseurs::sauvegarder(Local& local, QList<Fournisseur> fournisseurs)
{
    return local.sauvegarderFournisseurs(std::move(fournisseurs));
}
QCoro::Task<> DescriptionFournisseurs::sauvegarderTraductions(Local& local, QList<FournisseurLangue> traductions)
{
    return local.sauvegarderTraductionsFournisseurs(std::move(traductions));
}
QCoro::Task<> DescriptionFournisseurs::sauvegarderLiens(Local& local, QList<Ligne> liens)
{
    return local.sauvegarderAssociationsShop(std::move(liens));
}
QCoro::Task<> DescriptionFournisseurs::synchroniserLiens(Local& local, QList<Ligne> liens)
{
    return local.synchroniserSupplierShop(std::move(liens));
}
QCoro::Task<> DescriptionFournisseurs::synchroniser(Local& local, QList<Fournisseur> fournisseurs, QList<FournisseurLangue> traductions)
{
    return local.synchroniserFournisseurs(std::move(fournisseurs), std::move(traductions));
}
QCoro::Task<> DescriptionFournisseurs::modifierChamp(Local& local, qint64 id, QString colonne, QVariant valeur)
{
    return local.modifierChampFournisseur(id, std::move(colonne), std::move(valeur));
}
QCoro::Task<> DescriptionFournisseurs::modifierChampLangue(Local& local, qint64 id, qint64 idLangue, QString colonne,
                                                      QString valeur)
{
    return local.modifierChampTraductionFournisseur(id, idLangue, std::move(colonne), std::move(valeur));
}
QCoro::Task<> DescriptionFournisseurs::modifierShopIds(Local& local, qint64 id, QList<qint64> shopIds)
{
    return local.modifierShopIdsFournisseur(id, std::move(shopIds));
}
QCoro::Task<> DescriptionFournisseurs::supprimerLocal(Local& local, QList<qint64> ids)
{
    return local.supprimerFournisseurs(std::move(ids));
}
QCoro::Task<> DescriptionFournisseurs::viderTout(Local& local) { return local.viderTout(); }

// The worker receives a callback for the address list rather than the list itself. The lambda
// captures nothing, so a later call depends on no object of this one.
std::shared_ptr<WorkerFournisseurApi> DescriptionFournisseurs::creerApi(std::shared_ptr<ServiceDebug> debug, Serveur serveur)
{
    // The address service is looked up when the addresses are needed, as registered then.
    return std::make_shared<WorkerFournisseurApi>(std::move(debug), std::move(serveur),
                                                  [] { return obtenirInstance<ServiceAdresses>()->obtenirAdresses(); });
}
QCoro::Task<QList<Fournisseur>> DescriptionFournisseurs::lirePourBoutique(Api& api, qint64 idBoutique)
{
    return api.recupererFournisseursPourBoutiqueAPI(idBoutique);
}
QCoro::Task<std::optional<Fournisseur>> DescriptionFournisseurs::lireParIdApi(Api& api, qint64 id)
{
    return api.recupererFournisseurParIdAPI(id);
}
QCoro::Task<QList<Ligne>> DescriptionFournisseurs::lireMinimalesApi(Api& api) { return api.recupererFournisseursMinimalesAPI(); }
QCoro::Task<> DescriptionFournisseurs::modifierApi(Api& api, Fournisseur fournisseur, std::optional<QList<FournisseurLangue>> traductions)
{
    return api.modifierFournisseur(std::move(fournisseur), std::move(traductions));
}
QCoro::Task<> DescriptionFournisseurs::modifierChampsApi(Api& api, qint64 id, QList<ValeurChampDistant> champs,
                                                         std::optional<qint64> idShop)
{
    return api.modifierChampsFournisseur(id, std::move(champs), idShop);
}
QCoro::Task<bool> DescriptionFournisseurs::associerApi(Api& api, Fournisseur fournisseur, qint64 idBoutique)
{
    return api.associerFournisseurABoutique(std::move(fournisseur), idBoutique);
}
// Has work left after the remote call, so it is a coroutine unlike the forwarding adapters. The
// default-supplier replacements in the result go into the local store before the refused ids are
// returned; if the web service call throws, the local store is not touched here.
QCoro::Task<QList<qint64>> DescriptionFournisseurs::supprimerApi(Api& api, Local& local, QList<qint64> ids)
{
    const SuppressionFournisseursApi suppression = co_await api.supprimerFournisseurs(std::move(ids));
    co_await local.remplacerFournisseursParDefaut(suppression.fournisseursParDefaut);
    co_return suppression.refuses;
}

std::shared_ptr<WorkerFournisseurMysql> DescriptionFournisseurs::creerMysql(std::shared_ptr<ConnexionMysql> connexion,
                                                                  QString prefixe, std::shared_ptr<ServiceDebug> debug)
{
    return std::make_shared<WorkerFournisseurMysql>(std::move(connexion), std::move(prefixe), std::move(debug));
}
QCoro::Task<QList<Ligne>> DescriptionFournisseurs::lireMinimalesMysql(Mysql& bdd) { return bdd.recupererFournisseursMinimalesBDD(); }
QCoro::Task<QList<Fournisseur>> DescriptionFournisseurs::lireToutMysql(Mysql& bdd) { return bdd.recupererFournisseursBDD(); }
QCoro::Task<QList<Ligne>> DescriptionFournisseurs::lireLiensMysql(Mysql& bdd) { return bdd.recupererSupplierShopBDD(); }
QCoro::Task<> DescriptionFournisseurs::associerMysql(Mysql& bdd, qint64 id, QList<qint64> shopIds)
{
    return bdd.associerFournisseurABoutiques(id, std::move(shopIds));
}
QCoro::Task<> DescriptionFournisseurs::dissocierMysql(Mysql& bdd, qint64 id, QList<qint64> shopIds)
{
    return bdd.dissocierFournisseurDeBoutiques(id, std::move(shopIds));
}
QCoro::Task<> DescriptionFournisseurs::supprimerMysql(Mysql& bdd, QList<qint64> ids) { return bdd.supprimerFournisseurs(std::move(ids)); }
QCoro::Task<> DescriptionFournisseurs::modifierCompletMysql(Mysql& bdd, Fournisseur fournisseur)
{
    // Both values are copied out before the supplier is moved. The order in which function
    // arguments are evaluated is not fixed, so reading them inside the call could meet an object
    // already emptied by the move.
    const std::optional<Adresse> principale = fournisseur.lireAdressePrincipale();
    const QList<FournisseurLangue> langues = fournisseur.langues;
    return bdd.modifierFournisseurComplet(std::move(fournisseur), principale, langues);
}
QCoro::Task<> DescriptionFournisseurs::modifierChampsMysql(Mysql& bdd, qint64 id, QList<ValeurChampDistant> champs)
{
    return bdd.modifierChampsFournisseur(id, std::move(champs));
}

// --- The supplier service ---

namespace {

// These five names decide whether a change concerns the address rather than the supplier. They
// must agree with the branches of adresseModifieeFournisseur: a name added here alone would be
// treated as an address field while changing nothing but the date there.
const QStringList& champsAdresseFournisseur()
{
    static const QStringList champs{QStringLiteral("telephone"), QStringLiteral("adresse"), QStringLiteral("ville"),
                                    QStringLiteral("codePostal"), QStringLiteral("pays")};
    return champs;
}

// Written on the addresses created from the supplier form and compared again in
// adresseFournisseurEnBoutique. With another text, addresses already created under this one would
// be found only when they happen to be the supplier's first.
const QString aliasAdressePrincipale = QStringLiteral("Adresse principale");

// The address with one field of the supplier form replaced, dated now.
Adresse adresseModifieeFournisseur(const Adresse& adresse, const QString& champ, const QString& valeur)
{
    // Works on a copy, so the caller keeps the previous address to compare or replace. A field
    // outside the five changes only the date. "pays" carries a country id as text: " 8 " becomes
    // 8, and text that is no number becomes 0.
    Adresse copie = adresse;
    if (champ == QLatin1String("telephone"))
        copie.phone = valeur;
    else if (champ == QLatin1String("adresse"))
        copie.address1 = valeur;
    else if (champ == QLatin1String("ville"))
        copie.city = valeur;
    else if (champ == QLatin1String("codePostal"))
        copie.postcode = valeur;
    else if (champ == QLatin1String("pays"))
        copie.idCountry = valeur.trimmed().toLongLong();
    copie.dateUpd = DateHeure::maintenant();
    return copie;
}

// An address the local store created for a field change, which the shop does not hold yet
// (the shop's ids are positive).
bool adresseSeulementLocale(const Adresse& adresse)
{
    // The sign of the id is the whole test: -3 is local only, 42 belongs to the shop, and 0 does
    // not count as local only. The steps below use it to choose between creating an address and
    // updating one.
    return adresse.idAdresse < 0;
}

// The address worker on the shop's database.
QCoro::Task<std::shared_ptr<WorkerAdresseMysql>> workerAdressesMysqlFournisseur()
{
    // HelperService supplies the connection, the table prefix and the log service; the factory
    // only says which worker to build from them.
    const HelperService::FabriqueMysql<WorkerAdresseMysql> fabrique =
        [](std::shared_ptr<ConnexionMysql> connexion, QString prefixe, std::shared_ptr<ServiceDebug> debug) {
            return std::make_shared<WorkerAdresseMysql>(std::move(connexion), std::move(prefixe), std::move(debug));
        };
    const std::shared_ptr<WorkerAdresseMysql> worker = co_await HelperService::creerWorkerMysql(fabrique);
    co_return worker;
}

// The address with the values an import gives, dated now.
Adresse adresseImporteeFournisseur(const Adresse& adresse, const std::optional<QString>& codePostal,
                                   const std::optional<QString>& telephone, std::optional<qint64> idPays,
                                   const std::optional<QString>& rue, const std::optional<QString>& ville)
{
    // An absent value keeps what the address had, while a present but empty text replaces it: an
    // import giving an empty city clears the city, and one giving no city leaves it alone.
    Adresse copie = adresse;
    copie.postcode = codePostal ? codePostal : copie.postcode;
    copie.phone = telephone ? telephone : copie.phone;
    copie.idCountry = idPays.value_or(copie.idCountry);
    copie.address1 = rue.value_or(copie.address1);
    copie.city = ville.value_or(copie.city);
    copie.dateUpd = DateHeure::maintenant();
    return copie;
}

// An address update through the web service; false when the shop no longer has the address
// ("404" or "Invalid ID" in the error's text), any other failure raised.
QCoro::Task<bool> adresseModifieeDansBoutique(WorkerAdresseApi* api, Adresse adresse)
{
    bool absente = false;
    try {
        co_await api->modifierAdresse(adresse);
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        // Both markers must be missing for the error to be raised again. The callers answer false
        // by creating the address anew, so any other failure has to go up to them, or it would
        // lead to a second address.
        if (!texte.contains(QLatin1String("404")) && !texte.contains(QLatin1String("Invalid ID")))
            throw;
        absente = true;
    }
    co_return !absente;
}

// The supplier's main address as the shop holds it, if any: the one named as main first, else
// its first. A creation whose answer gave no id left no trace in the local store but one in
// the shop.
QCoro::Task<std::optional<Adresse>> adresseFournisseurEnBoutique(WorkerAdresseApi* api, qint64 idFournisseur)
{
    // Reads the shop's whole address list and filters it here, so each call costs a full read.
    const QList<Adresse> adresses = co_await api->recupererAdressesAPI();
    std::optional<Adresse> trouvee;
    for (const Adresse& a : adresses) {
        // Skips the addresses of other suppliers, the deleted ones and those without a positive
        // id, since the callers go on to update or cache the address by that id.
        if (a.idSupplier != idFournisseur || a.deleted || a.idAdresse <= 0)
            continue;
        // The alias match ends the search at once, while the first other address is only
        // remembered. With address 12 under another alias followed by 15 named "Adresse
        // principale", the answer is 15; without 15 it is 12; with neither it is empty.
        if (a.alias == aliasAdressePrincipale)
            co_return a;
        if (!trouvee)
            trouvee = a;
    }
    co_return trouvee;
}

// A supplier address as the shop now holds it, for the local store.
Adresse adresseFournisseurCreee(qint64 idAdresse, qint64 idFournisseur, const QString& alias, qint64 idPays,
                                const QString& address1, const QString& ville, const std::optional<QString>& telephone,
                                const std::optional<QString>& codePostal, const QString& prenom, const QString& nom)
{
    // One instant serves both dates, so a new address starts with equal creation and update dates.
    // The id may be 0 for a draft: ecrireAdressePrincipaleApi builds one that way and fills in the
    // id once the shop has answered.
    const DateHeure maintenant = DateHeure::maintenant();
    Adresse a;
    a.idAdresse = idAdresse;
    a.idCountry = idPays;
    a.idSupplier = idFournisseur;
    a.alias = alias;
    a.lastname = nom;
    a.firstname = prenom;
    a.address1 = address1;
    a.postcode = codePostal;
    a.city = ville;
    a.phone = telephone;
    a.dateAdd = maintenant;
    a.dateUpd = maintenant;
    a.active = true;
    a.deleted = false;
    return a;
}

} // namespace

// debug is copied to the base class rather than moved because the address service built next needs
// it too. That address service is the supplier service's own, on the same local database as the
// country worker, and is not the one the service locator returns.
ServiceFournisseurs::ServiceFournisseurs(std::shared_ptr<BaseSqlite> base, std::shared_ptr<ServiceDebug> debug,
                                         std::shared_ptr<WorkerFournisseurSqlite> local)
    : ServiceMarquesFournisseurs<DescriptionFournisseurs>(debug, std::move(local)),
      _serviceAdresses(std::make_shared<ServiceAdresses>(debug, std::make_shared<WorkerAdresseSqlite>(base))),
      _paysLocaux(std::make_shared<WorkerPaysSqlite>(base))
{
}

bool ServiceFournisseurs::estChampAdresse(const QString& champ)
{
    return champsAdresseFournisseur().contains(champ);
}

ServiceFournisseurs::~ServiceFournisseurs() = default;

QCoro::Task<QList<Fournisseur>> ServiceFournisseurs::obtenirFournisseurs(bool forcerSynchronisation,
                                                                         RappelProgression onProgression)
{
    // This method and the next three only give supplier names to steps inherited from
    // ServiceMarquesFournisseurs. A change in how suppliers are fetched or cached belongs there or
    // in DescriptionFournisseurs.
    const QList<Fournisseur> fournisseurs = co_await obtenirListe(forcerSynchronisation, onProgression);
    co_return fournisseurs;
}

QCoro::Task<QList<Fournisseur>> ServiceFournisseurs::recupererFournisseursBDD(RappelProgression onProgression)
{
    const QList<Fournisseur> fournisseurs = co_await recupererListeBDD(onProgression);
    co_return fournisseurs;
}

QCoro::Task<QList<Fournisseur>> ServiceFournisseurs::recupererFournisseursAPI(RappelProgression onProgression)
{
    const QList<Fournisseur> fournisseurs = co_await recupererListeAPI(onProgression);
    co_return fournisseurs;
}

QCoro::Task<std::optional<Fournisseur>> ServiceFournisseurs::lireFournisseurParId(qint64 idFournisseur)
{
    const std::optional<Fournisseur> fournisseur = co_await lireParId(idFournisseur);
    co_return fournisseur;
}

// Without any country stored, the countries are loaded beside the supplier fetch.
QCoro::Task<ServiceFournisseurs::TacheParallele> ServiceFournisseurs::preparerRecuperation(RappelProgression onProgression)
{
    // The progress callback is optional, and calling an empty std::function throws, hence the test
    // before both reports.
    if (onProgression)
        onProgression(0, traduire(QStringLiteral("sync_etapes.pays")));
    const qint64 nombre = co_await _paysLocaux->compterPays();
    TacheParallele chargement;
    // A QCoro task starts running as soon as it is called, so the load is under way from here, and
    // the shared pointer lets the caller await its end later. A null result means there is nothing
    // to wait for. A single stored country is enough to skip the load.
    if (nombre == 0)
        chargement = std::make_shared<QCoro::Task<>>(chargerPays());
    // The 100 says that the check is over and the load, if needed, has been started; the load
    // itself may still be running.
    if (onProgression)
        onProgression(100, traduire(QStringLiteral("sync_etapes.pays")));
    co_return chargement;
}

QCoro::Task<> ServiceFournisseurs::chargerPays()
{
    // The service answered by the locator is a temporary that lasts until the end of the full
    // expression, so it is held through the await.
    co_await obtenirInstance<ServicePays>()->obtenirPays(true);
}

QCoro::Task<> ServiceFournisseurs::sauvegarderAdressesDe(QList<Fournisseur> fournisseurs)
{
    // The addresses of all the suppliers are gathered into one list and saved with one call
    // instead of one per supplier. When no supplier has an address, the address service is not
    // called.
    QList<Adresse> adresses;
    for (const Fournisseur& f : fournisseurs)
        adresses.append(f.adresses);
    if (!adresses.isEmpty())
        co_await _serviceAdresses->sauvegarderAdresses(adresses);
}

ServiceEntiteBase::TraitementSpecifique ServiceFournisseurs::traitementChampLocal(qint64 id)
{
    // The lambda captures the worker and the id instead of this, so it does not depend on the
    // service object. A coroutine lambda's captures live in the closure and not in the coroutine's
    // frame, so the closure must outlive the task; modifierChampLocalement meets this by holding
    // the function as a by-value parameter while it awaits.
    const std::shared_ptr<WorkerFournisseurSqlite> local = workerLocal;
    return [local, id](QString champ, QString valeur) -> QCoro::Task<bool> {
        // false hands the field back to the dispatcher's ordinary routes, and true ends the
        // dispatch. Without this test, a field such as "nom" would be sent to the address write.
        if (!champsAdresseFournisseur().contains(champ))
            co_return false;
        co_await local->modifierFournisseurParChamp(id, champ, valeur);
        co_return true;
    };
}

// Creates the supplier in the shop first and saves it locally last, so the cached supplier carries
// the id the shop gave. In between it is read back, then completed with translations and an
// address. Any failure that comes out of these steps is logged with the supplier's name and raised
// again; what the shop has created by then stays there.
QCoro::Task<Fournisseur> ServiceFournisseurs::ajouterFournisseur(bool active, QString nom,
                                                                 std::optional<QString> description,
                                                                 std::optional<QList<FournisseurLangue>> traductions,
                                                                 std::optional<QList<qint64>> boutiquesIds,
                                                                 std::optional<qint64> idPays,
                                                                 std::optional<QString> ville,
                                                                 std::optional<QString> adresse,
                                                                 std::optional<QString> telephone,
                                                                 std::optional<QString> codePostal)
{
    try {
        std::optional<Fournisseur> cree;
        QList<qint64> refusees;
        qint64 idReponse = 0;
        // Decided once and kept, because the translation and address steps further down must
        // follow the same route as the creation.
        const bool parWebService = parApi(TypeOperation::ajouterFournisseur);
        std::shared_ptr<WorkerFournisseurMysql> bdd;
        if (parWebService) {
            const std::shared_ptr<WorkerFournisseurApi> api = co_await _obtenirWorkerApi();
            // The translations travel inside this call, which is why the separate translation step
            // below runs for the database route only.
            idReponse = co_await api->ajouterFournisseur(active, description, nom, traductions);
            if (idReponse != -1) {
                // The supplier is read back by its id, together with the list of refusals that
                // exigerAssociations receives at the very end.
                const CreationLue lue = co_await lireCreeParApi(idReponse);
                cree = lue.entite;
                refusees = lue.refusees;
            } else {
                // An answer of -1 means the shop gave no id, so the supplier is looked up by its
                // name instead. The warning marks the creation as only partly confirmed.
                _debug->avertissement(traduire(QStringLiteral("messages_debug.creation_api_succes_partiel")), nomService());
                bool introuvable = false;
                try {
                    cree = co_await retrouverParNom(nom);
                } catch (...) {
                    const QString texte = texteErreur(std::current_exception());
                    _debug->erreur(traduire(QStringLiteral("messages_synchronisation.erreur_synchronisation_apres_creation"),
                                            {{QStringLiteral("erreur"), texte}}),
                                   nomService(), std::nullopt, texte);
                    // The cause is logged here, and the flag lets a more general error be raised
                    // once this handler is over. That error then reaches the outer handler, which
                    // logs it with the supplier's name.
                    introuvable = true;
                }
                if (introuvable)
                    throw ErreurSimple(traduire(QStringLiteral("erreurs.echec_recuperation_fournisseur_apres_creation")));
            }
        } else {
            // The insert takes a single shop. lierCreationBdd then receives that shop together
            // with all the requested ones, and the list it answers becomes the supplier's shopIds,
            // over whatever the read by id put there.
            const qint64 creation = boutiqueCreation(boutiquesIds);
            bdd = co_await _obtenirWorkerMysql();
            const Fournisseur nouveau = co_await bdd->ajouterFournisseur(nom, description, active, creation);
            idReponse = nouveau.idFournisseur;
            const QList<qint64> liees = co_await lierCreationBdd(idReponse, creation, boutiquesIds);
            cree = co_await bdd->recupererFournisseurParIdBDD(idReponse);
            if (cree)
                cree->shopIds = liees;
        }
        // Reached on both routes, when neither the lookup by name nor the read by id found a
        // supplier. After a lookup by name, the id shown in the message is -1.
        if (!cree)
            throw ErreurSimple(traduire(DescriptionFournisseurs::cleImpossibleRecuperer, {{QStringLiteral("id"), idReponse}}));
        Fournisseur fournisseur = *cree;

        // On the database route the translations can only be saved once the supplier has an id, so
        // each copy takes the new one in place of the id it came with. bdd is set on this route
        // alone, which the last test guarantees.
        if (traductions && !traductions->isEmpty() && !parWebService) {
            QList<FournisseurLangue> copies;
            for (const FournisseurLangue& t : *traductions)
                copies.append(t.copyWith({.idFournisseur = fournisseur.idFournisseur}));
            co_await bdd->sauvegarderTraductionsFournisseurs(copies);
            const std::optional<Fournisseur> relu = co_await bdd->recupererFournisseurParIdBDD(fournisseur.idFournisseur);
            if (relu) {
                // The second reading replaces the whole object, so the shop list settled above is
                // set aside first and put back afterwards. When nothing is read, the supplier from
                // the first reading is kept.
                const QList<qint64> shops = fournisseur.shopIds;
                fournisseur = *relu;
                fournisseur.shopIds = shops;
            }
        }
        // Country, city and street are all needed for an address. A telephone or a postal code
        // alone creates none, and neither does a city without a country.
        if (idPays && ville && adresse)
            fournisseur = co_await creerAdresseCreation(fournisseur, parWebService, *idPays, *ville, *adresse, telephone,
                                                        codePostal);

        co_await enregistrerCree(fournisseur);
        _debug->succes(traduire(DescriptionFournisseurs::cleAjoutSucces, {{QStringLiteral("nom"), nom}}), nomService());
        // Stays after the local save and the success line: whatever it raises about the refused
        // shops, the supplier is then already cached.
        exigerAssociations(fournisseur, refusees);
        co_return fournisseur;
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("messages_debug.erreur_ajout_fournisseur"), {{QStringLiteral("nom"), nom}}),
                       nomService(), std::nullopt, texte);
        throw;
    }
}

// Answers the supplier that ajouterFournisseur will cache: the one read back after the address was
// added, or the one received when no server is selected, when the read finds nothing or when a
// step throws. The caller therefore goes on in each of these cases.
QCoro::Task<Fournisseur> ServiceFournisseurs::creerAdresseCreation(Fournisseur fournisseur, bool parWebService,
                                                                   qint64 idPays, QString ville, QString adresse,
                                                                   std::optional<QString> telephone,
                                                                   std::optional<QString> codePostal)
{
    const qint64 id = fournisseur.idFournisseur;
    // A failed address step leaves the supplier created, as it was; the failure is reported.
    try {
        if (parWebService) {
            const std::optional<Serveur> serveur = co_await gererServeurs->lireServeurActuel();
            if (!serveur)
                co_return fournisseur;
            WorkerAdresseApi api(_debug, *serveur);
            const qint64 idAdresse = co_await api.ajouterAdresse(adresse, aliasAdressePrincipale, ville, idPays, id,
                                                                 telephone, codePostal);
            const std::shared_ptr<WorkerFournisseurApi> fournisseurs = co_await _obtenirWorkerApi();
            const std::optional<Fournisseur> relu = co_await fournisseurs->recupererFournisseurParIdAPI(id);
            if (!relu)
                co_return fournisseur;
            // The supplier just read replaces the one received, except for its shop list, which
            // was settled during the creation.
            Fournisseur resultat = *relu;
            resultat.shopIds = fournisseur.shopIds;
            // Without its id the address cannot be cached; the next load brings it.
            if (idAdresse > 0)
                resultat.adresses.append(adresseFournisseurCreee(idAdresse, id, aliasAdressePrincipale, idPays, adresse,
                                                                 ville, telephone, codePostal, QStringLiteral("-"),
                                                                 QStringLiteral("-")));
            co_return resultat;
        }
        const std::shared_ptr<WorkerAdresseMysql> adresses = co_await workerAdressesMysqlFournisseur();
        // The database route adds no address to the result itself, unlike the web service route:
        // it answers the supplier as read after the insert, with the shop list put back.
        co_await adresses->ajouterAdresse(adresse, ville, idPays, id, telephone, codePostal);
        const std::shared_ptr<WorkerFournisseurMysql> bdd = co_await _obtenirWorkerMysql();
        const std::optional<Fournisseur> relu = co_await bdd->recupererFournisseurParIdBDD(id);
        if (!relu)
            co_return fournisseur;
        Fournisseur resultat = *relu;
        resultat.shopIds = fournisseur.shopIds;
        co_return resultat;
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->avertissement(traduire(QStringLiteral("messages_services.erreur_creation_adresse"),
                                       {{QStringLiteral("erreur"), texte}}),
                              nomService());
    }
    co_return fournisseur;
}

QCoro::Task<bool> ServiceFournisseurs::modifierFournisseurParChamp(QString champ, qint64 idFournisseur,
                                                                   std::optional<qint64> idLangue, QString nouvelleValeur,
                                                                   std::optional<QString> ancienneValeur,
                                                                   std::optional<BoutiqueJournal> boutique)
{
    const bool connecte =
        co_await modifierParChamp(champ, idLangue, idFournisseur, nouvelleValeur, ancienneValeur, boutique);
    co_return connecte;
}

QCoro::Task<> ServiceFournisseurs::modifierEntiteLocalement(Fournisseur fournisseur, QString champ,
                                                            QString nouvelleValeur, std::optional<qint64> idLangue)
{
    co_await modifierLocalement(fournisseur, champ, nouvelleValeur, idLangue);
}

QCoro::Task<qint64> ServiceFournisseurs::compterProduitsUtilisant(QList<qint64> idsFournisseurs)
{
    // The count comes from the local store, so it covers only the products held there.
    const qint64 nombre = co_await workerLocal->compterProduitsDesFournisseurs(std::move(idsFournisseurs));
    co_return nombre;
}

QCoro::Task<> ServiceFournisseurs::supprimerFournisseurs(QList<qint64> ids, std::shared_ptr<DrapeauObservable> annulation,
                                                         RappelParId parId)
{
    co_await supprimerListe(ids, annulation, parId);
}

// Sends one edited field to the shop. On the database route, an address the shop already holds
// goes along with the supplier. On the web service route the supplier is written first and an
// address field follows as a separate request. The shop id parameter is left unnamed because
// nothing here uses it.
QCoro::Task<> ServiceFournisseurs::modifierEntiteDistante(Fournisseur fournisseur, QString champ,
                                                          std::optional<qint64> idLangue, std::optional<qint64>,
                                                          std::optional<QString> nouvelleValeur,
                                                          std::optional<QList<FournisseurLangue>> traductions)
{
    const QString valeur = nouvelleValeur.value_or(QString());
    const bool champAdresse = champsAdresseFournisseur().contains(champ);
    const bool parWebService = parApi(TypeOperation::modifierFournisseur);
    const std::optional<Adresse> principale = fournisseur.lireAdressePrincipale();
    // The copy is what gets sent. The original is kept whole because the address steps still need
    // its local-only address.
    Fournisseur envoye = fournisseur;
    // On the database the address travels inside the whole supplier; one the shop does not
    // hold yet is inserted first, so that the update never names an address it has not.
    if (principale && adresseSeulementLocale(*principale)) {
        // Drops the address with the negative id on both routes. This relies on the main address
        // being the first of the list, and removeFirst needs a list that is not empty. On the
        // database, a supplier whose address is -3 is thus sent without it, while the values of -3
        // are inserted under a new id when an address field changed.
        envoye.adresses.removeFirst();
        if (champAdresse && !parWebService)
            co_await creerAdresseLocaleEnBase(fournisseur, *principale);
    }
    // Goes before the address request below: if it throws, that request is not sent.
    co_await modifierDistant(envoye, champ, idLangue, valeur, traductions);
    if (champAdresse && parWebService)
        co_await ecrireAdressePrincipaleApi(fournisseur, champ, valeur);
}

// Carries an address field to the shop in one of three ways: update the address the shop holds,
// adopt one the shop has but the local store does not know, or create one. When an address is
// adopted or created, the local copy follows through remplacerAdresseLocale.
QCoro::Task<> ServiceFournisseurs::ecrireAdressePrincipaleApi(Fournisseur fournisseur, QString champ,
                                                              QString nouvelleValeur)
{
    try {
        const std::optional<Adresse> principale = fournisseur.lireAdressePrincipale();
        const std::optional<Serveur> serveur = co_await gererServeurs->lireServeurActuel();
        if (!serveur)
            throw ErreurSimple(traduire(QStringLiteral("erreurs.aucun_serveur_selectionne")));
        WorkerAdresseApi api(_debug, *serveur);
        const qint64 id = fournisseur.idFournisseur;
        if (!principale || adresseSeulementLocale(*principale)) {
            // An address only the local store holds already carries the change.
            const auto valeurPour = [&champ, &nouvelleValeur](const char* nom) {
                // Gives the new value for the edited field and nothing for the others. For "ville"
                // with the value Lyon, the draft below gets the city Lyon, "-" as its street, and
                // no telephone or postal code.
                return champ == QLatin1String(nom) ? std::optional<QString>(nouvelleValeur) : std::nullopt;
            };
            // The shop is asked before anything is created, which costs a read of its address list
            // but prevents a duplicate.
            const std::optional<Adresse> enBoutique = co_await adresseFournisseurEnBoutique(&api, id);
            if (enBoutique) {
                // Created already by an earlier change: it takes this one instead of a second
                // address; a local-only address holds every value typed since.
                Adresse base = principale ? *principale : *enBoutique;
                // With a local address -5 and the shop's address 42, base holds the values of -5
                // under the id 42. The shop's country fills in when the local one is not positive,
                // then 42 is updated, and the local store marks -5 deleted and keeps 42.
                base.idAdresse = enBoutique->idAdresse;
                if (base.idCountry <= 0)
                    base.idCountry = enBoutique->idCountry;
                // When base is the shop's own copy, this is where the new value enters it. When it
                // came from the local address, the same value is set again and only the date
                // changes.
                const Adresse modifiee = adresseModifieeFournisseur(base, champ, nouvelleValeur);
                co_await api.modifierAdresse(modifiee);
                co_await remplacerAdresseLocale(principale, modifiee);
                co_return;
            }
            // A local address is taken over with every value it has. Otherwise a draft starts with
            // id 0 and country 0, both filled in below, and "-" stands for texts that have no
            // value yet.
            Adresse creee = principale ? *principale
                                       : adresseFournisseurCreee(0, id, aliasAdressePrincipale, 0,
                                                                 valeurPour("adresse").value_or(QStringLiteral("-")),
                                                                 valeurPour("ville").value_or(QStringLiteral("-")),
                                                                 valeurPour("telephone"), valeurPour("codePostal"),
                                                                 QStringLiteral("-"), QStringLiteral("-"));
            // Also set on an address taken from the local store, because
            // adresseFournisseurEnBoutique prefers this name when it later searches the shop.
            creee.alias = aliasAdressePrincipale;
            // Only a fresh draft needs this, since a local address already has the chosen country.
            if (!principale && champ == QLatin1String("pays"))
                creee.idCountry = nouvelleValeur.trimmed().toLongLong();
            // The country must be settled before the creation call: a draft made by a telephone
            // change still has 0 here, as does one whose country text was no number.
            if (creee.idCountry <= 0)
                creee.idCountry = co_await paysParDefautOuHuit();
            creee.idAdresse = co_await api.ajouterAdresse(creee.address1, creee.alias, creee.city, creee.idCountry, id,
                                                          creee.phone, creee.postcode);
            if (creee.idAdresse <= 0) {
                // The answer gave no id: the shop's own copy is read back, so that it is cached.
                const std::optional<Adresse> relue = co_await adresseFournisseurEnBoutique(&api, id);
                // If the read finds no address either, the id stays unusable and
                // remplacerAdresseLocale below changes nothing.
                if (relue)
                    creee.idAdresse = relue->idAdresse;
            }
            _debug->succes(traduire(QStringLiteral("messages_services.adresse_creee_succes_api"),
                                    {{QStringLiteral("nom"), fournisseur.nom}}),
                           nomService());
            co_await remplacerAdresseLocale(principale, creee);
            co_return;
        }
        // From here the main address is not a local-only one, so it is updated under its own id.
        // On success nothing is cached here; the local write of an address field belongs to
        // traitementChampLocal.
        const Adresse copie = adresseModifieeFournisseur(*principale, champ, nouvelleValeur);
        const bool modifiee = co_await adresseModifieeDansBoutique(&api, copie);
        if (!modifiee) {
            // The shop has lost the address, so it is created again with the changed values. If 42
            // comes back as 57, the local store marks 42 deleted and keeps 57.
            Adresse recreee = copie;
            recreee.idAdresse = co_await api.ajouterAdresse(copie.address1, copie.alias, copie.city, copie.idCountry, id,
                                                            copie.phone, copie.postcode, copie.address2, copie.firstname,
                                                            copie.lastname, copie.phoneMobile);
            co_await remplacerAdresseLocale(principale, recreee);
        }
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("messages_services.erreur_creation_adresse"),
                                {{QStringLiteral("erreur"), texte}}),
                       nomService(), std::nullopt, texte);
        // Raised again, unlike in creerAdresseCreation, so the caller learns that the change did
        // not fully reach the shop.
        throw;
    }
}

// Gives a country to an address that has none. The default country wins; without one, the fixed id
// 8 is answered and a warning is logged, so the creation can still go ahead.
QCoro::Task<qint64> ServiceFournisseurs::paysParDefautOuHuit()
{
    const std::optional<int> paysDefaut = co_await obtenirInstance<ServicePays>()->lirePaysParDefaut();
    if (paysDefaut)
        co_return *paysDefaut;
    _debug->avertissement(traduire(QStringLiteral("service_pays.aucun_pays_defaut")), nomService());
    co_return 8;
}

QCoro::Task<> ServiceFournisseurs::remplacerAdresseLocale(std::optional<Adresse> remplacee, Adresse creee)
{
    // Without its id the address cannot be cached; the next load brings it.
    if (creee.idAdresse <= 0)
        co_return;
    QList<Adresse> adressesLocales;
    // The old copy is marked deleted only when its id differs. Replacing -5 by 42 saves two
    // addresses, -5 as deleted and 42 as live; replacing 42 by 42 saves only the new values, since
    // the same id would otherwise be both deleted and live in one list.
    if (remplacee && remplacee->idAdresse != creee.idAdresse) {
        Adresse ancienne = *remplacee;
        ancienne.deleted = true;
        adressesLocales.append(ancienne);
    }
    adressesLocales.append(creee);
    // Both addresses go in one call, the deleted one ahead of its replacement.
    co_await _serviceAdresses->sauvegarderAdresses(adressesLocales);
}

QCoro::Task<> ServiceFournisseurs::creerAdresseLocaleEnBase(Fournisseur fournisseur, Adresse locale)
{
    Adresse creee = locale;
    // The database insert below is given no alias, so the name is set here for the local copy.
    creee.alias = aliasAdressePrincipale;
    if (creee.idCountry <= 0)
        creee.idCountry = co_await paysParDefautOuHuit();
    const std::shared_ptr<WorkerAdresseMysql> adressesBdd = co_await workerAdressesMysqlFournisseur();
    creee.idAdresse = co_await adressesBdd->ajouterAdresse(creee.address1, creee.city, creee.idCountry,
                                                           fournisseur.idFournisseur, creee.phone, creee.postcode);
    // The locale parameter still has the negative id, which is how the local copy is found and
    // marked deleted. If the insert gave no positive id, nothing is saved and the local-only
    // address remains.
    co_await remplacerAdresseLocale(locale, creee);
}

// Applies the values an import gives to an existing supplier; an absent address value keeps the
// current one. The web service takes the supplier and its address in separate requests, with the
// local save between them. The database takes both in one call, and the local save follows.
QCoro::Task<> ServiceFournisseurs::modifierFournisseurImport(Fournisseur fournisseur, std::optional<QString> codePostal,
                                                             std::optional<QString> nom, std::optional<QString> telephone,
                                                             std::optional<bool> active, std::optional<qint64> idPays,
                                                             std::optional<QString> adresse, std::optional<QString> ville,
                                                             std::optional<QList<FournisseurLangue>> traductions)
{
    const Fournisseur copie = appliquerImport(fournisseur, nom, active, traductions);
    // An address only the local store holds is none for the shop.
    std::optional<Adresse> principale = fournisseur.lireAdressePrincipale();
    // Splits the main address in two, so that at most one side is set. With id -4, locale holds it
    // and principale is emptied; with id 42, principale holds it and locale is empty.
    const std::optional<Adresse> locale =
        principale && adresseSeulementLocale(*principale) ? principale : std::nullopt;
    if (locale)
        principale.reset();
    // Tests whether a value was given, not what it contains: an empty text counts as given and
    // starts the address step.
    const bool valeurAdresse = telephone || adresse || ville || codePostal || idPays;
    if (parApi(TypeOperation::modifierFournisseur)) {
        const std::shared_ptr<WorkerFournisseurApi> api = co_await _obtenirWorkerApi();
        co_await api->modifierFournisseur(copie, traductions);
        // Saved before the address request, so a failure there does not lose supplier changes the
        // shop has already taken.
        co_await enregistrerImport(copie, traductions);
        if (valeurAdresse)
            co_await ecrireAdresseImportApi(copie, principale, locale, codePostal, telephone, idPays, adresse, ville);
        co_return;
    }
    // Given address values are dropped when the supplier has no address.
    std::optional<Adresse> adresseModifiee;
    // principale was emptied above for a local-only address, so on the database route such an
    // address receives no import values either.
    if (valeurAdresse && principale)
        adresseModifiee = adresseImporteeFournisseur(*principale, codePostal, telephone, idPays, adresse, ville);
    const std::shared_ptr<WorkerFournisseurMysql> bdd = co_await _obtenirWorkerMysql();
    // The local save waits for this call to finish: if the database refuses the change, the
    // exception leaves the local store as it was.
    co_await bdd->modifierFournisseurComplet(copie, adresseModifiee, traductions);
    co_await enregistrerImport(copie, traductions);
}

// Writes the imported address through the web service. Without an address in the shop it creates
// one; otherwise it updates it, and creates it again if the shop no longer has it. An exception is
// not caught here and goes up through modifierFournisseurImport, after the supplier itself was
// saved.
QCoro::Task<> ServiceFournisseurs::ecrireAdresseImportApi(Fournisseur fournisseur, std::optional<Adresse> principale,
                                                          std::optional<Adresse> locale, std::optional<QString> codePostal,
                                                          std::optional<QString> telephone, std::optional<qint64> idPays,
                                                          std::optional<QString> adresse, std::optional<QString> ville)
{
    const std::optional<Serveur> serveur = co_await gererServeurs->lireServeurActuel();
    if (!serveur)
        throw ErreurSimple(traduire(QStringLiteral("erreurs.aucun_serveur_selectionne")));
    WorkerAdresseApi api(_debug, *serveur);
    const qint64 id = fournisseur.idFournisseur;
    // A created address is cached too: the next import then updates it instead of creating
    // another one.
    if (!principale) {
        // The defaults differ from those of a single-field edit: missing texts are empty instead
        // of "-", a missing country is 1 instead of the default country, and the supplier's name
        // serves as alias, first name and last name. A later search by alias therefore finds such
        // an address only as the supplier's first one.
        const QString address1 = adresse.value_or(QString());
        const QString city = ville.value_or(QString());
        const qint64 pays = idPays.value_or(1);
        const std::optional<QString> phone = telephone.value_or(QString());
        const std::optional<QString> postcode = codePostal.value_or(QString());
        const qint64 idAdresse = co_await api.ajouterAdresse(address1, fournisseur.nom, city, pays, id, phone, postcode,
                                                             std::nullopt, fournisseur.nom, fournisseur.nom);
        // locale is the address to retire. When set, it is marked deleted beside the new one; when
        // empty, only the new address is saved. Without a positive id from the shop, neither
        // happens.
        co_await remplacerAdresseLocale(locale, adresseFournisseurCreee(idAdresse, id, fournisseur.nom, pays, address1,
                                                                        city, phone, postcode, fournisseur.nom,
                                                                        fournisseur.nom));
        co_return;
    }
    const Adresse copie = adresseImporteeFournisseur(*principale, codePostal, telephone, idPays, adresse, ville);
    const bool modifiee = co_await adresseModifieeDansBoutique(&api, copie);
    // The local store receives the new values only once the shop has accepted them.
    if (modifiee) {
        const QList<Adresse> modifiees{copie};
        co_await _serviceAdresses->sauvegarderAdresses(modifiees);
        co_return;
    }
    // The address the shop lost is no longer the supplier's: the new one takes its place.
    Adresse nouvelle = copie;
    // Only nouvelle takes the new id. principale keeps the old one, which lets
    // remplacerAdresseLocale tell them apart and mark the old address deleted.
    nouvelle.idAdresse = co_await api.ajouterAdresse(copie.address1, copie.alias, copie.city, copie.idCountry, id,
                                                     copie.phone, copie.postcode, std::nullopt, copie.firstname,
                                                     copie.lastname);
    // The update date was set when the import values were applied. Reusing it as the creation date
    // gives the new address two equal dates instead of the creation date of the one it replaces.
    nouvelle.dateAdd = copie.dateUpd;
    co_await remplacerAdresseLocale(principale, nouvelle);
}
