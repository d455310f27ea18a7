/*
 * Supplies the feature-specific half of a generic service that keeps product features and their
 * values in step between a shop and a local SQLite store. The traits tell the shared template how
 * to read names, texts and old values out of a feature, and the underscore methods translate its
 * generic steps into calls on the SQLite, MySQL or API worker. Creations choose their route from
 * the configured method, write to the shop first and then save the result locally. Field changes
 * go through a helper that receives the local write as a callback. The in-memory list belongs to
 * the shared configuration and is dropped when a feature is added or edited.
 */
#include "services/data_management/service_caracteristiques.h"

#include "donnees/workers/api/worker_caracteristique_api.h"
#include "donnees/workers/mysql/worker_caracteristique_mysql.h"
#include "donnees/workers/sqlite/worker_caracteristique_sqlite.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/date_heure.h"
#include "plateforme/map_ordonnee.h"
#include "services/data_management/service_groupes_valeurs_impl.h"

#include <QVariant>

// Generates the template's members for these traits in this translation unit. The definitions must
// be visible at this point, which is why the _impl header is included above.
template class ServiceGroupesValeurs<TraitsCaracteristiques>;

namespace {

// Passed as the source of each log entry written below and returned by the traits, so entries from
// the shared template and from this class can carry the same label.
const QString sourceServiceCaracteristiques = QStringLiteral("ServiceCaracteristiques");

// The fields of the feature itself ("name" and "position"), whatever value id comes with them.
bool estChampCaracteristique(const QString& champ)
{
    return champ == QLatin1String("name") || champ == QLatin1String("position");
}

} // namespace

// --- Traits ---

QString TraitsCaracteristiques::source() { return sourceServiceCaracteristiques; }
QString TraitsCaracteristiques::cleType() { return QStringLiteral("commun.entites.groupe_caracteristique"); }
QStringList TraitsCaracteristiques::collectionsApi() { return {QStringLiteral("product_features"), QStringLiteral("product_feature_values")}; }
QString TraitsCaracteristiques::libelleValeurs() { return QStringLiteral("commun.valeurs"); }
QString TraitsCaracteristiques::cleValeurIntrouvable() { return QStringLiteral("erreurs.valeur_caracteristique_introuvable"); }
qint64 TraitsCaracteristiques::id(const GroupeCaracteristique& caracteristique) { return caracteristique.idCaracteristique; }

// Fills in nothing but shopIds in the change set and returns a new feature. The argument is const
// and stays as it was, so the caller has to use the returned copy.
GroupeCaracteristique TraitsCaracteristiques::avecBoutiques(const GroupeCaracteristique& caracteristique,
                                                            QList<qint64> shopIds)
{
    GroupeCaracteristique::Changements changements;
    changements.shopIds = shopIds;
    return caracteristique.copyWith(changements);
}

// The default name comes first, then one entry per translation, with duplicates kept. A feature
// named "Color" with translations "Color" and "Couleur" gives three entries.
QStringList TraitsCaracteristiques::nomsGroupe(const GroupeCaracteristique& caracteristique)
{
    QStringList noms{caracteristique.nomCaracteristique};
    for (const CaracteristiqueLangue& l : caracteristique.languesCaracteristique)
        noms.append(l.nom);
    return noms;
}

// Gives the value's default text, not a translation. An unknown id gives nullopt, which callers
// can tell apart from a value whose text is empty.
std::optional<QString> TraitsCaracteristiques::nomValeur(const GroupeCaracteristique& caracteristique, qint64 idValeur)
{
    for (const ValeurCaracteristique& v : caracteristique.valeurs) {
        if (v.idValeurCaracteristique == idValeur)
            return v.valeur;
    }
    return std::nullopt;
}

// Pairs each value id with its default text followed by its translated ones, in the order the
// feature holds its values. A value without translations still gets a list of one text.
QList<std::pair<qint64, QStringList>> TraitsCaracteristiques::textesValeurs(const GroupeCaracteristique& caracteristique)
{
    QList<std::pair<qint64, QStringList>> resultat;
    for (const ValeurCaracteristique& v : caracteristique.valeurs) {
        QStringList textes{v.valeur};
        for (const ValeurCaracteristiqueLangue& l : v.languesValeur)
            textes.append(l.valeur);
        resultat.append({v.idValeurCaracteristique, textes});
    }
    return resultat;
}

// Finds the text a change is about to replace. An unknown value id, an unsupported field, or
// "value" without a language all give nullopt, meaning that no old value is known rather than that
// it was empty.
std::optional<QString> TraitsCaracteristiques::ancienneValeur(const GroupeCaracteristique& caracteristique,
                                                              qint64 idValeur, const QString& champ,
                                                              std::optional<qint64> idLangue)
{
    for (const ValeurCaracteristique& v : caracteristique.valeurs) {
        if (v.idValeurCaracteristique != idValeur)
            continue;
        if (champ == QLatin1String("value") && idLangue)
            return v.lireValeur(*idLangue);
        // Written as "1" or "0" to match the 1 or 0 that modifierEntiteLocalement stores for this
        // field.
        if (champ == QLatin1String("custom"))
            return v.estPersonnalisee ? QStringLiteral("1") : QStringLiteral("0");
        // The id matched but the field is not one of the two handled, so the search stops here
        // instead of going through the remaining values.
        return std::nullopt;
    }
    return std::nullopt;
}

std::pair<QString, QString> TraitsCaracteristiques::erreurSuppressionApi(bool groupes)
{
    if (groupes)
        return {QStringLiteral("erreurs.erreur_recuperation_donnees"), QStringLiteral("details")};
    return {QStringLiteral("workers.erreur_suppression_valeurs_caracteristiques_api"), QStringLiteral("erreur")};
}

// --- Service ---

ServiceCaracteristiques::ServiceCaracteristiques(std::shared_ptr<ServiceDebug> debug,
                                                 std::shared_ptr<WorkerCaracteristiqueSqlite> worker)
    : ServiceGroupesValeurs<TraitsCaracteristiques>(std::move(debug), std::move(worker))
{
}

ServiceCaracteristiques::~ServiceCaracteristiques() = default;

// Unpacks the options structure into the positional arguments of _obtenir. A new option has no
// effect until it is also passed on here, in the position the template expects.
QCoro::Task<QList<GroupeCaracteristique>> ServiceCaracteristiques::obtenirCaracteristiques(OptionsLecture options)
{
    const QList<GroupeCaracteristique> liste = co_await _obtenir(options.forcerSynchronisation, options.idLangue,
                                                                 options.idsCaracteristiques, options.onProgression,
                                                                 options.seulementGroupes);
    co_return liste;
}

QCoro::Task<std::optional<GroupeCaracteristique>> ServiceCaracteristiques::lireCaracteristiqueParId(qint64 idCaracteristique)
{
    const std::optional<GroupeCaracteristique> caracteristique = co_await _lireParId(idCaracteristique);
    co_return caracteristique;
}

// --- Worker calls of the shared frame ---

QCoro::Task<qint64> ServiceCaracteristiques::_compterLocal()
{
    const qint64 nombre = co_await workerLocal->compterCaracteristiques();
    co_return nombre;
}

QCoro::Task<QList<GroupeCaracteristique>> ServiceCaracteristiques::_lireLocal(std::optional<qint64> idLangue,
                                                                              std::optional<qint64> idShop)
{
    const QList<GroupeCaracteristique> liste = co_await workerLocal->lireCaracteristiques(idLangue, idShop);
    co_return liste;
}

QCoro::Task<std::optional<GroupeCaracteristique>> ServiceCaracteristiques::_lireLocalParId(qint64 id)
{
    const std::optional<GroupeCaracteristique> caracteristique = co_await workerLocal->lireCaracteristiqueParId(id);
    co_return caracteristique;
}

QCoro::Task<bool> ServiceCaracteristiques::_tousMarques()
{
    const bool tous = co_await workerLocal->sontToutesCaracteristiquesSynchronisees();
    co_return tous;
}

QCoro::Task<bool> ServiceCaracteristiques::_sontMarques(QList<qint64> ids)
{
    const bool marques = co_await workerLocal->sontCaracteristiquesSynchronisees(ids);
    co_return marques;
}

// The synchronised mark is also set directly through workerLocal after a lazy load, and withdrawn
// the same way after a value is added. A change to its meaning has to cover those places too.
QCoro::Task<> ServiceCaracteristiques::_marquer(QList<qint64> ids)
{
    co_await workerLocal->marquerCaracteristiquesSynchronisees(ids);
}

QCoro::Task<> ServiceCaracteristiques::_demarquer(qint64 id)
{
    co_await workerLocal->demarquerCaracteristiquesSynchronisees(id);
}

QCoro::Task<> ServiceCaracteristiques::_synchroniserLocal(QList<GroupeCaracteristique> caracteristiques)
{
    co_await workerLocal->synchroniserCaracteristiques(caracteristiques);
}

// Creations here pass a single feature to the same worker call, and the lazy load passes a partial
// list. The list must therefore not be read as the complete set of features.
QCoro::Task<> ServiceCaracteristiques::_sauvegarderLocal(QList<GroupeCaracteristique> caracteristiques)
{
    co_await workerLocal->sauvegarderCaracteristiques(caracteristiques);
}

// Returns a reference to the list held by serviceConfiguration, so assigning through it changes
// the shared state directly. An empty optional and an optional holding an empty list are two
// different states.
std::optional<QList<GroupeCaracteristique>>& ServiceCaracteristiques::_cacheMemoire()
{
    return serviceConfiguration->caracteristiques;
}

void ServiceCaracteristiques::_invaliderCacheMemoire()
{
    serviceConfiguration->invaliderCacheCaracteristiques();
}

QCoro::Task<QList<GroupeCaracteristique>> ServiceCaracteristiques::_recupererBDD(
    std::shared_ptr<WorkerCaracteristiqueMysql> worker, std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
    bool seulementGroupes)
{
    const QList<GroupeCaracteristique> liste =
        co_await worker->recupererCaracteristiquesBDD(connexion, prefixe, seulementGroupes);
    co_return liste;
}

// Copies the feature-to-shop rows from the remote database into the local store without changing
// them. They are read separately because the feature read leaves shop links out.
QCoro::Task<> ServiceCaracteristiques::_synchroniserLiensBDD(std::shared_ptr<WorkerCaracteristiqueMysql> worker,
                                                             std::shared_ptr<ConnexionMysql> connexion, QString prefixe)
{
    const QList<Ligne> liens = co_await worker->recupererFeatureShopBDD(connexion, prefixe);
    co_await workerLocal->synchroniserFeatureShop(liens);
}

QCoro::Task<QList<GroupeCaracteristique>> ServiceCaracteristiques::_recupererBoutiqueAPI(
    std::shared_ptr<WorkerCaracteristiqueApi> worker, qint64 idBoutique, bool seulementGroupes)
{
    const QList<GroupeCaracteristique> liste =
        co_await worker->recupererCaracteristiquesPourBoutiqueAPI(idBoutique, seulementGroupes);
    co_return liste;
}

QCoro::Task<bool> ServiceCaracteristiques::_associerBoutiqueAPI(std::shared_ptr<WorkerCaracteristiqueApi> worker,
                                                            GroupeCaracteristique caracteristique, qint64 idBoutique)
{
    const bool associee = co_await worker->associerCaracteristiqueABoutique(caracteristique, idBoutique);
    co_return associee;
}

// Rebuilds the feature-to-shop rows from the features themselves, using the id_feature and id_shop
// columns. Feature 7 with shops 1 and 2 gives the rows (7, 1) and (7, 2), while a feature without
// shops adds no row.
QCoro::Task<> ServiceCaracteristiques::_synchroniserAssociationsShop(QList<GroupeCaracteristique> caracteristiques)
{
    QList<Ligne> liens;
    for (const GroupeCaracteristique& c : caracteristiques) {
        for (const qint64 idShop : c.shopIds)
            liens.append(Ligne{{QStringLiteral("id_feature"), c.idCaracteristique}, {QStringLiteral("id_shop"), idShop}});
    }
    // Runs even when no row was built, so the worker has to cope with an empty list.
    co_await workerLocal->synchroniserFeatureShop(liens);
}

// Sends a whole record to the API, not just the changed field: the untouched names, texts and
// flags are taken from the feature passed in. That feature must therefore be current, or old
// content goes out along with the change.
QCoro::Task<> ServiceCaracteristiques::_ecrireDistantApi(GroupeCaracteristique caracteristique, QString champ,
                                                         std::optional<qint64> idLangue, QString valeur,
                                                         std::optional<qint64> idValeur)
{
    const std::shared_ptr<WorkerCaracteristiqueApi> worker = co_await _obtenirWorkerApi();
    // The value id is tested as well as the field name. As soon as a value id is given, the change
    // goes down the value path, whatever the field is called.
    if (!idValeur && estChampCaracteristique(champ)) {
        // Works on a copy of the translations, so the languages that were not edited are sent back
        // with their existing texts.
        QList<CaracteristiqueLangue> traductions = caracteristique.languesCaracteristique;
        if (idLangue && champ == QLatin1String("name"))
            traductions = HelperService::appliquerModificationTraduction(champ, *idLangue, valeur, traductions);
        co_await worker->modifierCaracteristique(caracteristique.idCaracteristique, caracteristique.nomCaracteristique,
                                                 caracteristique.position, traductions);
        co_return;
    }
    // What gets here targets a value, so an id is required. A field that is neither "name" nor
    // "position" and comes without an id, such as "shopIds", also ends in this error.
    if (!idValeur)
        throw ErreurSimple(traduire(QStringLiteral("erreurs.modification_valeur_necessite_id")));
    // The value is looked up in the feature that was passed in, not read again. If it is not
    // there, the method throws before anything is sent.
    std::optional<ValeurCaracteristique> trouvee;
    for (const ValeurCaracteristique& v : caracteristique.valeurs) {
        if (v.idValeurCaracteristique == *idValeur)
            trouvee = v;
    }
    if (!trouvee)
        throw ErreurSimple(traduire(QStringLiteral("erreurs.valeur_caracteristique_introuvable"),
                                    {{QStringLiteral("id"), *idValeur}}));
    ValeurCaracteristique envoyee = *trouvee;
    // The flag is changed on the copy that will be sent, whereas a translated text is changed in
    // the separate list below. Both are needed because the worker takes the flag and the
    // translations as separate arguments.
    if (champ == QLatin1String("custom"))
        envoyee = HelperService::appliquerModificationChamp(champ, envoyee, idLangue, valeur);
    QList<ValeurCaracteristiqueLangue> traductions = envoyee.languesValeur;
    if (idLangue && champ == QLatin1String("value"))
        traductions = HelperService::appliquerModificationTraduction(champ, *idLangue, valeur, traductions);
    co_await worker->modifierValeurCaracteristique(envoyee.estPersonnalisee, caracteristique.idCaracteristique,
                                                   envoyee.idValeurCaracteristique, traductions, envoyee.valeur);
}

// Unlike the API variant, hands the worker just the field, its new text and the ids. No
// translation list is rebuilt, and the value id is not checked against the feature's own values.
QCoro::Task<> ServiceCaracteristiques::_ecrireDistantBdd(GroupeCaracteristique caracteristique, QString champ,
                                                         QString valeur, std::optional<qint64> idLangue,
                                                         std::optional<qint64> idShop, std::optional<qint64> idValeur)
{
    const std::shared_ptr<WorkerCaracteristiqueMysql> worker = co_await _obtenirWorkerMysql();
    const std::shared_ptr<ConnexionMysql> connexion = co_await gestionnaireConnexion->lireConnexion();
    const Serveur serveur = co_await _obtenirServeur();
    if (!idValeur && estChampCaracteristique(champ)) {
        co_await worker->modifierCaracteristiqueParChamp(connexion, serveur.prefixeTable,
                                                         caracteristique.idCaracteristique, champ, valeur, idLangue,
                                                         idShop);
        co_return;
    }
    // The same rule as on the API route: without a value id, a change that is not to "name" or
    // "position" stops here, before any write.
    if (!idValeur)
        throw ErreurSimple(traduire(QStringLiteral("erreurs.modification_valeur_necessite_id")));
    co_await worker->modifierValeurParChamp(connexion, serveur.prefixeTable, *idValeur, champ, valeur, idLangue, idShop);
}

QCoro::Task<> ServiceCaracteristiques::_lierBoutiquesBDD(std::shared_ptr<WorkerCaracteristiqueMysql> worker,
                                                         std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                                         qint64 id, QList<qint64> shopIds, bool associer)
{
    if (associer)
        co_await worker->associerCaracteristiqueABoutiques(connexion, prefixe, id, shopIds);
    else
        co_await worker->dissocierCaracteristiqueDeBoutiques(connexion, prefixe, id, shopIds);
}

// The flag decides what the ids mean: feature ids when groupes is true, value ids otherwise.
// Mixing them up would delete unrelated records that happen to share the numbers. The worker's
// list is handed back as the refused ids, whereas the database variant returns nothing and can
// report trouble only by throwing.
QCoro::Task<QList<qint64>> ServiceCaracteristiques::_supprimerApi(std::shared_ptr<WorkerCaracteristiqueApi> worker,
                                                                  QList<qint64> ids, bool groupes)
{
    QList<qint64> refuses;
    if (groupes)
        refuses = co_await worker->supprimerCaracteristiques(ids);
    else
        refuses = co_await worker->supprimerValeursCaracteristiques(ids);
    co_return refuses;
}

QCoro::Task<> ServiceCaracteristiques::_supprimerBDD(std::shared_ptr<WorkerCaracteristiqueMysql> worker,
                                                     std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                                     QList<qint64> ids, bool groupes)
{
    if (groupes)
        co_await worker->supprimerCaracteristiques(connexion, prefixe, ids);
    else
        co_await worker->supprimerValeurs(connexion, prefixe, ids);
}

// Follows the same convention as the two remote variants, so the ids and the flag must be passed
// on together and unchanged.
QCoro::Task<> ServiceCaracteristiques::_supprimerLocal(QList<qint64> ids, bool groupes)
{
    if (groupes)
        co_await workerLocal->supprimerCaracteristiques(ids);
    else
        co_await workerLocal->supprimerValeursCaracteristiques(ids);
}

// --- Creations ---

QCoro::Task<qint64> ServiceCaracteristiques::ajouterCaracteristique(QString nom, qint64 position,
                                                                    std::optional<QList<CaracteristiqueLangue>> traductions,
                                                                    std::optional<QList<qint64>> boutiquesIds)
{
    // The language lookup is inside the try as well, so a failure there is logged in the same way
    // as a failed creation.
    try {
        // The shop's languages are needed before the route is chosen, because both the API and the
        // database receive the completed translations.
        const QList<qint64> langues = co_await _idsLanguesBoutique();
        // Builds the row for one language from the plain name. The feature id is 0 because the
        // feature does not exist yet at this point.
        const std::function<CaracteristiqueLangue(qint64)> nouvelle = [nom](qint64 idLangue) {
            return CaracteristiqueLangue{.idCaracteristique = 0, .idLangue = idLangue, .nom = nom};
        };
        const std::function<QString(const CaracteristiqueLangue&)> texte = [](const CaracteristiqueLangue& t) { return t.nom; };
        // Carries an existing row over to another language: the text and feature id stay, and only
        // the language id changes.
        const std::function<CaracteristiqueLangue(const CaracteristiqueLangue&, qint64)> copier =
            [](const CaracteristiqueLangue& t, qint64 idLangue) {
                return CaracteristiqueLangue{.idCaracteristique = t.idCaracteristique, .idLangue = idLangue, .nom = t.nom};
            };
        const QList<CaracteristiqueLangue> completes = completerTraductionsNouvelles<CaracteristiqueLangue>(
            traductions, langues, _idLangueReference(), nouvelle, texte, copier);

        const MethodeOperation methode = serviceMethodes->lireMethode(TypeOperation::ajouterCaracteristique);
        // Zero stands for no id yet. The API branch relies on this by treating any id of zero or
        // less as missing from the answer.
        qint64 idCaracteristique = 0;
        std::optional<GroupeCaracteristique> caracteristique;
        // Both API methods create the feature remotely, but only the plain api method reads it
        // back. With apiSeul the optional stays empty, nothing is saved locally, and the worker's
        // id is returned as it came.
        if (methode == MethodeOperation::api || methode == MethodeOperation::apiSeul) {
            const std::shared_ptr<WorkerCaracteristiqueApi> worker = co_await _obtenirWorkerApi();
            idCaracteristique = co_await worker->ajouterCaracteristique(nom, position, completes);
            if (methode == MethodeOperation::api) {
                // Forces a new synchronisation, since a list loaded before the creation could not
                // contain the new feature. No id filter is set, because the id may still be
                // unknown.
                const OptionsLecture toutRelire{.forcerSynchronisation = true};
                const QList<GroupeCaracteristique> toutes = co_await obtenirCaracteristiques(toutRelire);
                // An answer without the new id: the group of that name read back.
                caracteristique = _groupeCree(toutes, idCaracteristique, nom);
                // A positive id from the API is kept. If the answer gave 0 and the feature read
                // back has id 42, then 42 is what gets logged and returned.
                if (idCaracteristique <= 0)
                    idCaracteristique = caracteristique->idCaracteristique;
            }
        } else {
            const std::shared_ptr<WorkerCaracteristiqueMysql> worker = co_await _obtenirWorkerMysql();
            const std::shared_ptr<ConnexionMysql> connexion = co_await gestionnaireConnexion->lireConnexion();
            const Serveur serveur = co_await _obtenirServeur();
            // No separate name is passed here: on this route the names reach the database only
            // inside the completed translations.
            idCaracteristique = co_await worker->ajouterCaracteristique(connexion, serveur.prefixeTable, boutiquesIds,
                                                                        position, completes);
            // Reads the stored feature back under its new id so that the local copy reflects what
            // the database holds. If it has no shops, it receives boutiquesIds, or shop 1 when the
            // caller gave none.
            caracteristique =
                co_await worker->recupererCaracteristiqueParIdBDD(connexion, serveur.prefixeTable, idCaracteristique);
            // The database read leaves shop links out: the local copy gets the ones just written.
            if (caracteristique && caracteristique->shopIds.isEmpty())
                caracteristique->shopIds = boutiquesIds.value_or(QList<qint64>{1});
        }
        // Empty after an apiSeul creation, in which case the local store is left alone.
        if (caracteristique) {
            const QList<GroupeCaracteristique> aSauver{*caracteristique};
            co_await workerLocal->sauvegarderCaracteristiques(aSauver);
        }
        _debug->succes(traduire(QStringLiteral("service_caracteristiques.caracteristique_ajoutee_succes"),
                                {{QStringLiteral("nom"), nom}, {QStringLiteral("id"), idCaracteristique}}),
                       sourceServiceCaracteristiques);
        // Comes after the local save, so that a list cached before or during the creation is not
        // served without the new feature.
        _invaliderCacheMemoire();
        co_return idCaracteristique;
    } catch (...) {
        // The error text is extracted without awaiting anything, because C++ does not allow
        // co_await inside a catch handler. Any asynchronous clean-up would have to go after the
        // handler.
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("service_caracteristiques.erreur_ajout"), {{QStringLiteral("erreur"), texte}}),
                       sourceServiceCaracteristiques, std::nullopt, texte);
        // Rethrows the original exception with its type intact. The caller gets the error and no
        // id, even if the shop had already accepted the feature when a later step failed.
        throw;
    }
}

// The counterpart for values of the completion done in ajouterCaracteristique. It is a coroutine
// because the shop's languages have to be awaited first.
QCoro::Task<QList<ValeurCaracteristiqueLangue>> ServiceCaracteristiques::_completerTraductionsValeurCaracteristique(
    std::optional<QList<ValeurCaracteristiqueLangue>> traductions, QString valeur)
{
    const QList<qint64> langues = co_await _idsLanguesBoutique();
    // The value id is 0 because the translations are prepared before the value is created. The
    // text is captured by copy, so the builder does not depend on the parameter.
    const std::function<ValeurCaracteristiqueLangue(qint64)> nouvelle = [valeur](qint64 idLangue) {
        return ValeurCaracteristiqueLangue{.idValeur = 0, .idLangue = idLangue, .valeur = valeur};
    };
    const std::function<QString(const ValeurCaracteristiqueLangue&)> texte = [](const ValeurCaracteristiqueLangue& t) {
        return t.valeur;
    };
    const std::function<ValeurCaracteristiqueLangue(const ValeurCaracteristiqueLangue&, qint64)> copier =
        [](const ValeurCaracteristiqueLangue& t, qint64 idLangue) {
            return ValeurCaracteristiqueLangue{.idValeur = t.idValeur, .idLangue = idLangue, .valeur = t.valeur};
        };
    co_return completerTraductionsNouvelles<ValeurCaracteristiqueLangue>(traductions, langues, _idLangueReference(),
                                                                         nouvelle, texte, copier);
}

// Returns the new value's id together with the feature that now contains it. The feature is
// optional: it can be absent even though the value was created, so callers must test it.
QCoro::Task<ServiceCaracteristiques::ValeurAjoutee> ServiceCaracteristiques::ajouterValeur(
    qint64 idCaracteristique, QString valeur, bool estPersonnalisee,
    std::optional<QList<ValeurCaracteristiqueLangue>> traductions)
{
    try {
        const QList<ValeurCaracteristiqueLangue> completes =
            co_await _completerTraductionsValeurCaracteristique(traductions, valeur);
        // The method configured for adding a feature also governs adding a value to one.
        const MethodeOperation methode = serviceMethodes->lireMethode(TypeOperation::ajouterCaracteristique);
        qint64 idValeur = 0;
        std::optional<GroupeCaracteristique> caracteristique;
        if (methode == MethodeOperation::api || methode == MethodeOperation::apiSeul) {
            // The lambda is kept in a named local, which lives in the coroutine frame across the
            // co_await. The source therefore remains valid while the worker is being obtained.
            const HelperService::SourceWorker<WorkerCaracteristiqueApi> source = [this]() { return _obtenirWorkerApi(); };
            const std::shared_ptr<WorkerCaracteristiqueApi> worker = co_await HelperService::obtenirWorker(source);
            idValeur = co_await worker->ajouterValeurCaracteristique(idCaracteristique, valeur, estPersonnalisee, completes);
            if (idValeur <= 0) {
                // Created without its id in the answer: the shop's own id, never a placeholder.
                const std::pair<GroupeCaracteristique, qint64> resolue =
                    co_await _resoudreValeurCreee(idCaracteristique, valeur);
                caracteristique = resolue.first;
                idValeur = resolue.second;
            } else {
                // With a usable id, the new value can be added to the local copy of the feature,
                // which avoids reading the feature again from the shop.
                const std::optional<GroupeCaracteristique> local =
                    co_await workerLocal->lireCaracteristiqueParId(idCaracteristique);
                if (local) {
                    ValeurCaracteristique nouvelle;
                    nouvelle.idValeurCaracteristique = idValeur;
                    nouvelle.idCaracteristique = idCaracteristique;
                    nouvelle.valeur = valeur;
                    nouvelle.estPersonnalisee = estPersonnalisee;
                    nouvelle.languesValeur = completes;
                    // The creation date is taken from the clock here, not read back from the shop.
                    nouvelle.dateCreation = DateHeure::maintenant();
                    // The existing values are copied and extended because the change set replaces
                    // the whole list. Passing the new value alone would drop the others from the
                    // copy.
                    QList<ValeurCaracteristique> valeurs = local->valeurs;
                    valeurs.append(nouvelle);
                    GroupeCaracteristique::Changements changements;
                    changements.valeurs = valeurs;
                    caracteristique = local->copyWith(changements);
                } else {
                    _debug->avertissement(
                        traduire(QStringLiteral("service_caracteristiques.caracteristique_absente_cache_rechargement"),
                                 {{QStringLiteral("id"), idCaracteristique}}),
                        sourceServiceCaracteristiques);
                    // The feature is not stored locally, so there is nothing to extend. A forced
                    // read limited to this id fetches it, new value included.
                    const QList<qint64> ids{idCaracteristique};
                    const OptionsLecture relire{.forcerSynchronisation = true, .idsCaracteristiques = ids};
                    const QList<GroupeCaracteristique> relues = co_await obtenirCaracteristiques(relire);
                    // Picks the feature by id instead of taking the first result. If it is not in
                    // the answer, the optional stays empty and the save below is skipped.
                    for (const GroupeCaracteristique& c : relues) {
                        if (c.idCaracteristique == idCaracteristique) {
                            caracteristique = c;
                            break;
                        }
                    }
                }
            }
        } else {
            const HelperService::SourceWorker<WorkerCaracteristiqueMysql> source = [this]() { return _obtenirWorkerMysql(); };
            const std::shared_ptr<WorkerCaracteristiqueMysql> worker = co_await HelperService::obtenirWorker(source);
            const std::shared_ptr<ConnexionMysql> connexion = co_await gestionnaireConnexion->lireConnexion();
            const Serveur serveur = co_await _obtenirServeur();
            // The plain text is not passed on this route: it reaches the database through the
            // completed translations.
            idValeur = co_await worker->ajouterValeur(connexion, serveur.prefixeTable, estPersonnalisee,
                                                      idCaracteristique, completes);
            caracteristique =
                co_await worker->recupererCaracteristiqueParIdBDD(connexion, serveur.prefixeTable, idCaracteristique);
            // The database read leaves shop links out: keep the feature's local ones.
            if (caracteristique && caracteristique->shopIds.isEmpty()) {
                // Without this step, saving the feature would replace its known shops with an
                // empty list. If there is no local copy either, the list stays empty.
                const std::optional<GroupeCaracteristique> local =
                    co_await workerLocal->lireCaracteristiqueParId(idCaracteristique);
                if (local)
                    caracteristique->shopIds = local->shopIds;
            }
        }
        if (caracteristique) {
            const QList<GroupeCaracteristique> aSauver{*caracteristique};
            co_await workerLocal->sauvegarderCaracteristiques(aSauver);
        }
        // Runs on each successful route, even when there was no feature to save. It follows the
        // save, so the feature ends up unmarked whatever the save did to its mark.
        co_await workerLocal->demarquerCaracteristiquesSynchronisees(idCaracteristique);
        _debug->succes(traduire(QStringLiteral("service_caracteristiques.valeur_ajoutee_succes"),
                                {{QStringLiteral("valeur"), valeur}, {QStringLiteral("id"), idValeur}}),
                       sourceServiceCaracteristiques);
        co_return ValeurAjoutee{.caracteristiqueModifiee = caracteristique, .idValeur = idValeur};
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("service_caracteristiques.erreur_ajout_valeur"),
                                {{QStringLiteral("erreur"), texte}}),
                       sourceServiceCaracteristiques, std::nullopt, texte);
        throw;
    }
}

// --- Journalled changes ---

QCoro::Task<> ServiceCaracteristiques::modifierCaracteristiqueParChamp(QString champ, qint64 idCaracteristique,
                                                                       std::optional<qint64> idLangue,
                                                                       QString nouvelleValeur)
{
    // Dropped before the feature is looked up, so the cached list is gone even if the id turns out
    // to be unknown and the call throws.
    _invaliderCacheMemoire();
    const std::optional<GroupeCaracteristique> lue = co_await lireCaracteristiqueParId(idCaracteristique);
    if (!lue)
        throw ErreurSimple(traduire(QStringLiteral("erreurs.caracteristique_introuvable"),
                                    {{QStringLiteral("id"), idCaracteristique}}));
    const GroupeCaracteristique caracteristique = *lue;
    // Checks the change against the feature's current shops before any write. If it returns a
    // text, that text is used as the previous value and the lookup below is skipped.
    std::optional<QString> ancienne = HelperService::verifierRetraitBoutiquesAutorise(
        champ, nouvelleValeur, caracteristique.shopIds, TypeOperation::modifierCaracteristique);
    // The value it replaces, kept with the change.
    if (!ancienne) {
        // A name has an old value only for a given language, so without one the previous value
        // stays empty. A position is turned into text, for example 3 into "3".
        if (champ == QLatin1String("name") && idLangue)
            ancienne = caracteristique.lireNomCaracteristique(*idLangue);
        else if (champ == QLatin1String("position"))
            ancienne = QString::number(caracteristique.position);
    }
    // A lambda coroutine reads its captures from the closure object, not from its own frame.
    // Keeping the closure in this local until the awaited call below has finished is what keeps
    // those captures alive. They are copies, so the write does not depend on the parameters.
    const HelperService::EcritureLocale ecriture = [this, caracteristique, champ, idLangue,
                                                    nouvelleValeur]() -> QCoro::Task<> {
        co_await modifierEntiteLocalement(caracteristique, champ, idLangue, nouvelleValeur);
    };
    // The local write is not run directly: the helper receives it as a callback, along with the
    // old and new texts, the entity type and the operation.
    co_await HelperService::modifierAvecSynchronisation(champ, idCaracteristique, ecriture,
                                                        caracteristique.nomCaracteristique, nouvelleValeur,
                                                        TypeEntite::caracteristiqueGroupe,
                                                        TypeOperation::modifierCaracteristique, ancienne, idLangue);
}

// The last parameter is the id of a value and is needed only for value fields. When a required
// language or value id is missing, the method logs an error and returns without writing or
// throwing, so a normal return does not prove that something was stored.
QCoro::Task<> ServiceCaracteristiques::modifierEntiteLocalement(GroupeCaracteristique caracteristique, QString champ,
                                                                std::optional<qint64> idLangue, QString nouvelleValeur,
                                                                std::optional<qint64> parametresSupplementaires)
{
    // Must come first: "shopIds" is not one of the feature's own two fields, so further down it
    // would be treated as a value field and stopped for lack of a value id.
    if (champ == QLatin1String("shopIds")) {
        const QList<qint64> shopIds = HelperService::lireListeBoutiques(nouvelleValeur);
        co_await workerLocal->modifierShopIdsCaracteristique(caracteristique.idCaracteristique, shopIds);
        co_return;
    }
    if (estChampCaracteristique(champ)) {
        // The position is the same in all languages, so it is handled before the language check.
        // The text is passed on as it is, without being converted to a number here.
        if (champ == QLatin1String("position")) {
            co_await workerLocal->modifierChampCaracteristique(caracteristique.idCaracteristique, champ,
                                                               QVariant(nouvelleValeur));
            co_return;
        }
        // Only "name" can get this far, and its text is stored per language.
        if (!idLangue) {
            _debug->erreur(traduire(QStringLiteral("commun.modification_necessite_langue"), {{QStringLiteral("champ"), champ}}),
                           sourceServiceCaracteristiques);
            co_return;
        }
        co_await workerLocal->modifierChampTraductionCaracteristique(caracteristique.idCaracteristique, *idLangue,
                                                                     nouvelleValeur);
        co_return;
    }
    if (!parametresSupplementaires) {
        _debug->erreur(traduire(QStringLiteral("commun.modification_necessite_id_valeur")), sourceServiceCaracteristiques);
        co_return;
    }
    // With a language, the translated text is changed. Without one, "value" falls through to the
    // last call, which writes the field on the value itself.
    if (champ == QLatin1String("value") && idLangue) {
        co_await workerLocal->modifierChampTraductionValeurCaracteristique(*idLangue, *parametresSupplementaires,
                                                                           nouvelleValeur);
        co_return;
    }
    // The flag is stored as the number 1 or 0: any text that estTexteVrai does not accept as true
    // becomes 0. Other fields keep their text form.
    const QVariant valeur = champ == QLatin1String("custom")
        ? QVariant(lecture::estTexteVrai(nouvelleValeur) ? 1 : 0)
        : QVariant(nouvelleValeur);
    co_await workerLocal->modifierChampValeurCaracteristique(*parametresSupplementaires, champ, valeur);
}

QCoro::Task<> ServiceCaracteristiques::supprimerCaracteristiques(QList<qint64> ids,
                                                                 std::shared_ptr<DrapeauObservable> annulation,
                                                                 HelperService::RappelSuppression parId)
{
    co_await _supprimerGroupes(ids, annulation, parId);
}

// --- Lazy completion ---

QCoro::Task<> ServiceCaracteristiques::verifierEtChargerValeursManquantes(QList<qint64> idsCaracteristiques)
{
    // Without ids there is nothing to complete, and the local store is not even queried.
    if (idsCaracteristiques.isEmpty())
        co_return;
    try {
        // Narrows the request to features whose translations are missing locally. If 5, 8 and 9
        // are asked for and only 8 lacks them, just 8 is fetched from the shop.
        const QList<qint64> aCharger = co_await workerLocal->lireCaracteristiquesSansTraductions(idsCaracteristiques);
        if (aCharger.isEmpty())
            co_return;
        QList<GroupeCaracteristique> liste;
        // The route follows the method set for modifying features, not the one used for creations.
        if (HelperService::methodeParApi(serviceMethodes, TypeOperation::modifierCaracteristique)) {
            const std::shared_ptr<WorkerCaracteristiqueApi> worker = co_await _obtenirWorkerApi();
            liste = co_await worker->recupererGroupesCaracteristiquesParIdsAPI(aCharger);
        } else {
            const std::shared_ptr<WorkerCaracteristiqueMysql> worker = co_await _obtenirWorkerMysql();
            const std::shared_ptr<ConnexionMysql> connexion = co_await gestionnaireConnexion->lireConnexion();
            const Serveur serveur = co_await _obtenirServeur();
            liste = co_await worker->recupererCaracteristiquesParIdsBDD(connexion, serveur.prefixeTable, aCharger);
        }
        // An empty answer leaves the features unmarked and the local store unchanged, so a later
        // call can try them again.
        if (liste.isEmpty())
            co_return;
        qsizetype nombreValeurs = 0;
        QList<qint64> ids;
        // The ids to mark come from the answer, not from the request. If 5 and 8 were requested
        // and only 5 came back, 8 is not marked as synchronised.
        for (const GroupeCaracteristique& c : liste) {
            nombreValeurs += c.valeurs.size();
            ids.append(c.idCaracteristique);
        }
        // Saving comes before marking: if the save throws, the marking is skipped and no feature
        // is recorded as complete without its data.
        co_await workerLocal->sauvegarderCaracteristiques(liste);
        co_await workerLocal->marquerCaracteristiquesSynchronisees(ids);
        _debug->succes(traduire(QStringLiteral("service_caracteristiques.complement_charge"),
                                {{QStringLiteral("groupes"), static_cast<qint64>(liste.size())},
                                 {QStringLiteral("valeurs"), static_cast<qint64>(nombreValeurs)}}),
                       sourceServiceCaracteristiques);
    } catch (...) {
        // Unlike the creations, this handler does not rethrow. A failed completion is logged and
        // the caller carries on with what is stored locally.
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("workers.erreur_chargement_lazy_traductions_caracteristiques"),
                                {{QStringLiteral("erreur"), texte}}),
                       sourceServiceCaracteristiques, std::nullopt, texte);
    }
}
