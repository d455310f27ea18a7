/*
 * Fits the shared service for groups and their values to attribute groups. `TraitsAttributs`
 * supplies ids, names, old values and message keys, and the underscore methods supply the worker
 * calls for the local store, the web service and the shop's database. Creations, the local side of
 * a journalled change and the completion of missing values are written out here. A creation writes
 * to the shop first, then saves the group locally when it has one, then drops the memory list held
 * by the configuration manager, which would otherwise go on answering without the new entry.
 */
#include "services/data_management/service_attributs.h"

#include "donnees/workers/api/worker_attribut_api.h"
#include "donnees/workers/mysql/worker_attribut_mysql.h"
#include "donnees/workers/sqlite/worker_attribut_sqlite.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/date_heure.h"
#include "plateforme/map_ordonnee.h"
#include "services/data_management/service_groupes_valeurs_impl.h"

#include <QVariant>

// Explicit instantiation: the member bodies from the implementation header are compiled here for
// these traits, so code that sees only the template's declaration can link against them.
template class ServiceGroupesValeurs<TraitsAttributs>;

namespace {

const QString sourceServiceAttributs = QStringLiteral("ServiceAttributs");

// The fields sent as a change of the group itself rather than of one of its values.
bool estChampGroupeAttribut(const QString& champ)
{
    // `name` and `position` exist on values as well, so this answer counts only when the change
    // came without a value id. Both remote writes test that first.
    return champ == QLatin1String("name") || champ == QLatin1String("public_name")
        || champ == QLatin1String("group_type") || champ == QLatin1String("is_color_group")
        || champ == QLatin1String("position");
}

} // namespace

// --- Traits ---

QString TraitsAttributs::source() { return sourceServiceAttributs; }
QString TraitsAttributs::cleType() { return QStringLiteral("commun.entites.groupe_attribut"); }
// Groups and their values are two separate collections of the web service, so both are named.
QStringList TraitsAttributs::collectionsApi() { return {QStringLiteral("product_options"), QStringLiteral("product_option_values")}; }
QString TraitsAttributs::libelleValeurs() { return QStringLiteral("commun.colonnes.attributs"); }
QString TraitsAttributs::cleValeurIntrouvable() { return QStringLiteral("erreurs.valeur_attribut_introuvable"); }
qint64 TraitsAttributs::id(const GroupeAttribut& groupe) { return groupe.idGroupeAttribut; }

GroupeAttribut TraitsAttributs::avecBoutiques(const GroupeAttribut& groupe, QList<qint64> shopIds)
{
    // The group received is const: the answer is a changed copy, with the shop ids as the only
    // change asked for.
    GroupeAttribut::Changements changements;
    changements.shopIds = shopIds;
    return groupe.copyWith(changements);
}

QStringList TraitsAttributs::nomsGroupe(const GroupeAttribut& groupe)
{
    // The group's own name comes first, then one per language. Equal names are not merged, so the
    // same text can appear several times.
    QStringList noms{groupe.nomGroupe};
    for (const AttributGroupeLangue& l : groupe.languesGroupe)
        noms.append(l.nom);
    return noms;
}

std::optional<QString> TraitsAttributs::nomValeur(const GroupeAttribut& groupe, qint64 idValeur)
{
    for (const ValeurAttribut& v : groupe.valeurs) {
        if (v.idValeurAttribut == idValeur)
            return v.nom;
    }
    // Unset means that the group does not hold this value, which is not the same as a value with
    // an empty name.
    return std::nullopt;
}

QList<std::pair<qint64, QStringList>> TraitsAttributs::textesValeurs(const GroupeAttribut& groupe)
{
    QList<std::pair<qint64, QStringList>> resultat;
    for (const ValeurAttribut& v : groupe.valeurs) {
        // The value's own name leads here too: value 7 named "Red", with "Red" and "Rouge" as
        // translations, gives 7 with "Red", "Red", "Rouge".
        QStringList textes{v.nom};
        for (const ValeurAttributLangue& l : v.languesValeur)
            textes.append(l.nom);
        resultat.append({v.idValeurAttribut, textes});
    }
    return resultat;
}

std::optional<QString> TraitsAttributs::ancienneValeur(const GroupeAttribut& groupe, qint64 idValeur, const QString& champ,
                                                       std::optional<qint64> idLangue)
{
    // The search stops at the value with this id. The answer is unset in two cases: the group does
    // not hold the value, or the field has no old value to give, such as a `name` asked without a
    // language.
    for (const ValeurAttribut& v : groupe.valeurs) {
        if (v.idValeurAttribut != idValeur)
            continue;
        if (champ == QLatin1String("name") && idLangue)
            return v.lireNomValeur(*idLangue);
        if (champ == QLatin1String("color"))
            return v.couleur;
        // Numbers are given as text, as the other fields are: position 4 becomes "4".
        if (champ == QLatin1String("position"))
            return QString::number(v.position);
        return std::nullopt;
    }
    return std::nullopt;
}

std::pair<QString, QString> TraitsAttributs::erreurSuppressionApi(bool groupes)
{
    // Groups and values have a message key each; the second item is the same for both.
    return {groupes ? QStringLiteral("workers.erreur_suppression_groupes_attributs_api")
                    : QStringLiteral("workers.erreur_suppression_attributs_api"),
            QStringLiteral("erreur")};
}

// --- Service ---

ServiceAttributs::ServiceAttributs(std::shared_ptr<ServiceDebug> debug, std::shared_ptr<WorkerAttributSqlite> worker)
    : ServiceGroupesValeurs<TraitsAttributs>(std::move(debug), std::move(worker))
{
}

ServiceAttributs::~ServiceAttributs() = default;

QCoro::Task<QList<GroupeAttribut>> ServiceAttributs::obtenirGroupes(OptionsLecture options)
{
    // `onProgression` and `seulementGroupes` travel with the filters, so a read limited to some
    // groups goes through the same frame as a full one.
    const QList<GroupeAttribut> groupes = co_await _obtenir(options.forcerSynchronisation, options.idLangue,
                                                            options.idsGroupes, options.onProgression,
                                                            options.seulementGroupes);
    co_return groupes;
}

QCoro::Task<std::optional<GroupeAttribut>> ServiceAttributs::lireGroupeAttributParId(qint64 idGroupe)
{
    const std::optional<GroupeAttribut> groupe = co_await _lireParId(idGroupe);
    co_return groupe;
}

// --- Worker calls of the shared frame ---

QCoro::Task<qint64> ServiceAttributs::_compterLocal()
{
    const qint64 nombre = co_await workerLocal->compterGroupes();
    co_return nombre;
}

QCoro::Task<QList<GroupeAttribut>> ServiceAttributs::_lireLocal(std::optional<qint64> idLangue,
                                                                std::optional<qint64> idShop)
{
    const QList<GroupeAttribut> groupes = co_await workerLocal->lireGroupes(idLangue, idShop);
    co_return groupes;
}

QCoro::Task<std::optional<GroupeAttribut>> ServiceAttributs::_lireLocalParId(qint64 id)
{
    const std::optional<GroupeAttribut> groupe = co_await workerLocal->lireGroupeParId(id);
    co_return groupe;
}

QCoro::Task<bool> ServiceAttributs::_tousMarques()
{
    const bool tous = co_await workerLocal->sontTousGroupesSynchronises();
    co_return tous;
}

QCoro::Task<bool> ServiceAttributs::_sontMarques(QList<qint64> ids)
{
    const bool marques = co_await workerLocal->sontGroupesSynchronises(ids);
    co_return marques;
}

QCoro::Task<> ServiceAttributs::_marquer(QList<qint64> ids)
{
    co_await workerLocal->marquerGroupesSynchronises(ids);
}

QCoro::Task<> ServiceAttributs::_demarquer(qint64 id)
{
    co_await workerLocal->demarquerGroupesSynchronises(id);
}

QCoro::Task<> ServiceAttributs::_synchroniserLocal(QList<GroupeAttribut> groupes)
{
    co_await workerLocal->synchroniserGroupes(groupes);
}

QCoro::Task<> ServiceAttributs::_sauvegarderLocal(QList<GroupeAttribut> groupes)
{
    co_await workerLocal->sauvegarderGroupes(groupes);
}

std::optional<QList<GroupeAttribut>>& ServiceAttributs::_cacheMemoire()
{
    // This is a reference to the list shared through the configuration manager, not a copy.
    // Writing to it changes what other users of the manager see, and its content may differ after
    // a suspension because `_invaliderCacheMemoire` acts on the same cache.
    return serviceConfiguration->groupesAttributs;
}

void ServiceAttributs::_invaliderCacheMemoire()
{
    serviceConfiguration->invaliderCacheAttributs();
}

QCoro::Task<QList<GroupeAttribut>> ServiceAttributs::_recupererBDD(std::shared_ptr<WorkerAttributMysql> worker,
                                                                   std::shared_ptr<ConnexionMysql> connexion,
                                                                   QString prefixe, bool seulementGroupes)
{
    const QList<GroupeAttribut> groupes = co_await worker->recupererGroupesBDD(connexion, prefixe, seulementGroupes);
    co_return groupes;
}

QCoro::Task<> ServiceAttributs::_synchroniserLiensBDD(std::shared_ptr<WorkerAttributMysql> worker,
                                                      std::shared_ptr<ConnexionMysql> connexion, QString prefixe)
{
    // Both link tables are read from the shop before the first local write, so a failed read
    // leaves the two local tables as they were.
    const QList<Ligne> liensValeurs = co_await worker->recupererAttributeShopBDD(connexion, prefixe);
    const QList<Ligne> liensGroupes = co_await worker->recupererAttributeGroupShopBDD(connexion, prefixe);
    co_await workerLocal->synchroniserAttributeShop(liensValeurs);
    co_await workerLocal->synchroniserAttributeGroupShop(liensGroupes);
}

QCoro::Task<QList<GroupeAttribut>> ServiceAttributs::_recupererBoutiqueAPI(std::shared_ptr<WorkerAttributApi> worker,
                                                                           qint64 idBoutique, bool seulementGroupes)
{
    const QList<GroupeAttribut> groupes = co_await worker->recupererAttributsPourBoutiqueAPI(idBoutique, seulementGroupes);
    co_return groupes;
}

QCoro::Task<bool> ServiceAttributs::_associerBoutiqueAPI(std::shared_ptr<WorkerAttributApi> worker, GroupeAttribut groupe,
                                                     qint64 idBoutique)
{
    const bool associee = co_await worker->associerGroupeAttributABoutique(groupe, idBoutique);
    co_return associee;
}

QCoro::Task<> ServiceAttributs::_synchroniserAssociationsShop(QList<GroupeAttribut> groupes)
{
    // Builds the link rows from the groups themselves, for reads that bring no link tables. Group
    // 3 in shops 1 and 2 with values 10 and 11 gives two group rows and four value rows.
    QList<Ligne> liensGroupes;
    QList<Ligne> liensValeurs;
    for (const GroupeAttribut& g : groupes) {
        // A group without shop ids adds no row at all, neither for itself nor for its values.
        for (const qint64 idShop : g.shopIds) {
            liensGroupes.append(Ligne{{QStringLiteral("id_attribute_group"), g.idGroupeAttribut},
                                      {QStringLiteral("id_shop"), idShop}});
            // Values take the shops of their group; no shop list of their own is consulted here.
            for (const ValeurAttribut& v : g.valeurs)
                liensValeurs.append(Ligne{{QStringLiteral("id_attribute"), v.idValeurAttribut},
                                          {QStringLiteral("id_shop"), idShop}});
        }
    }
    // Both calls are made even with empty lists. The rows have the same columns as those
    // `_synchroniserLiensBDD` gets from the shop, apart from which id they carry.
    co_await workerLocal->synchroniserAttributeGroupShop(liensGroupes);
    co_await workerLocal->synchroniserAttributeShop(liensValeurs);
}

QCoro::Task<> ServiceAttributs::_ecrireDistantApi(GroupeAttribut groupe, QString champ, std::optional<qint64> idLangue,
                                                  QString valeur, std::optional<qint64> idValeur)
{
    // The web service is sent the whole group or the whole value, not one field, so the unchanged
    // fields are filled from `groupe`. `valeur` is used for translated texts only: for any other
    // field `groupe` must already hold the new value when this is called.
    const std::shared_ptr<WorkerAttributApi> worker = co_await _obtenirWorkerApi();
    if (!idValeur && estChampGroupeAttribut(champ)) {
        QList<AttributGroupeLangue> traductions = groupe.languesGroupe;
        // The new text is put into the translations for its one language. Without a language they
        // are sent as `groupe` holds them.
        if (idLangue && (champ == QLatin1String("name") || champ == QLatin1String("public_name")))
            traductions = HelperService::appliquerModificationTraduction(champ, *idLangue, valeur, traductions);
        QString type = groupe.typeGroupe;
        // The flag and the type must agree in what is sent. A group switched to colour goes out as
        // "color"; switched back it goes out as "radio", whatever type it had before. A change of
        // `group_type` itself sends the group's own type.
        if (champ == QLatin1String("is_color_group"))
            type = groupe.estGroupeCouleur ? QStringLiteral("color") : QStringLiteral("radio");
        co_await worker->modifierGroupeAttribut(groupe.estGroupeCouleur, groupe.nomGroupe, groupe.nomPublicGroupe,
                                                groupe.positionGroupe, traductions, type, groupe.idGroupeAttribut);
        co_return;
    }
    // Without a value id only the group fields are possible, so another field, such as `color`,
    // stops here before anything is sent.
    if (!idValeur)
        throw ErreurSimple(traduire(QStringLiteral("erreurs.modification_valeur_necessite_id")));
    std::optional<ValeurAttribut> trouvee;
    // The value's other fields have to be sent as well, so the value is looked up in `groupe`. One
    // that the group does not hold is an error, not a creation.
    for (const ValeurAttribut& v : groupe.valeurs) {
        if (v.idValeurAttribut == *idValeur)
            trouvee = v;
    }
    if (!trouvee)
        throw ErreurSimple(traduire(QStringLiteral("erreurs.valeur_attribut_introuvable"), {{QStringLiteral("id"), *idValeur}}));
    QList<ValeurAttributLangue> traductions = trouvee->languesValeur;
    if (idLangue && champ == QLatin1String("name"))
        traductions = HelperService::appliquerModificationTraduction(champ, *idLangue, valeur, traductions);
    // Colour and position come from the value found in the group, never from `valeur`.
    co_await worker->modifierValeurAttribut(trouvee->couleur, groupe.idGroupeAttribut, trouvee->nom, trouvee->position,
                                            traductions, trouvee->idValeurAttribut);
}

QCoro::Task<> ServiceAttributs::_ecrireDistantBdd(GroupeAttribut groupe, QString champ, QString valeur,
                                                  std::optional<qint64> idLangue, std::optional<qint64> idShop,
                                                  std::optional<qint64> idValeur)
{
    // Unlike the web-service write, this one changes a single field and takes the new content from
    // `valeur`; `groupe` only gives the id.
    const std::shared_ptr<WorkerAttributMysql> worker = co_await _obtenirWorkerMysql();
    const std::shared_ptr<ConnexionMysql> connexion = co_await gestionnaireConnexion->lireConnexion();
    const Serveur serveur = co_await _obtenirServeur();
    if (!idValeur && estChampGroupeAttribut(champ)) {
        co_await worker->modifierGroupeParChamp(connexion, serveur.prefixeTable, groupe.idGroupeAttribut, champ, valeur,
                                                idLangue, idShop);
        // The colour flag has a second column that depends on it. A text read as true also writes
        // "color" to `group_type`, another text writes "radio", so that the two do not contradict
        // each other.
        if (champ == QLatin1String("is_color_group")) {
            const QString type = lecture::estTexteVrai(valeur) ? QStringLiteral("color") : QStringLiteral("radio");
            co_await worker->modifierGroupeParChamp(connexion, serveur.prefixeTable, groupe.idGroupeAttribut,
                                                    QStringLiteral("group_type"), type, std::nullopt, idShop);
        }
        co_return;
    }
    // The same rule as for the web service: a field that is not the group's needs the id of a
    // value.
    if (!idValeur)
        throw ErreurSimple(traduire(QStringLiteral("erreurs.modification_valeur_necessite_id")));
    // The shop id is not passed on here; it matters for group fields only.
    co_await worker->modifierValeurParChamp(connexion, serveur.prefixeTable, *idValeur, champ, valeur, idLangue);
}

QCoro::Task<> ServiceAttributs::_lierBoutiquesBDD(std::shared_ptr<WorkerAttributMysql> worker,
                                                  std::shared_ptr<ConnexionMysql> connexion, QString prefixe, qint64 id,
                                                  QList<qint64> shopIds, bool associer)
{
    // One method serves both directions, so adding links and removing them get the same
    // connection, prefix and shop ids.
    if (associer)
        co_await worker->associerGroupeABoutiques(connexion, prefixe, id, shopIds);
    else
        co_await worker->dissocierGroupeDeBoutiques(connexion, prefixe, id, shopIds);
}

QCoro::Task<QList<qint64>> ServiceAttributs::_supprimerApi(std::shared_ptr<WorkerAttributApi> worker,
                                                           QList<qint64> ids, bool groupes)
{
    // The ids handed back by the worker are passed on to the shared frame. The database deletion
    // below answers nothing, so it can report a failure only by an exception.
    QList<qint64> refuses;
    if (groupes)
        refuses = co_await worker->supprimerGroupesAttributs(ids);
    else
        refuses = co_await worker->supprimerValeursAttributs(ids);
    co_return refuses;
}

QCoro::Task<> ServiceAttributs::_supprimerBDD(std::shared_ptr<WorkerAttributMysql> worker,
                                              std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                              QList<qint64> ids, bool groupes)
{
    if (groupes)
        co_await worker->supprimerGroupes(connexion, prefixe, ids);
    else
        co_await worker->supprimerValeurs(connexion, prefixe, ids);
}

QCoro::Task<> ServiceAttributs::_supprimerLocal(QList<qint64> ids, bool groupes)
{
    // `groupes` tells what the ids are. Group ids and value ids are plain numbers of the same
    // type, so a wrong flag would address other rows without any error from the compiler.
    if (groupes)
        co_await workerLocal->supprimerGroupes(ids);
    else
        co_await workerLocal->supprimerValeurs(ids);
}

// --- Creations ---

QCoro::Task<qint64> ServiceAttributs::ajouterGroupe(bool estGroupeCouleur, QString nom, QString nomPublic,
                                                    qint64 position, QString typeGroupe,
                                                    std::optional<QList<AttributGroupeLangue>> traductions,
                                                    std::optional<QList<qint64>> boutiquesIds)
{
    // Three paths. `api` writes through the web service and reads all groups again; `apiSeul`
    // writes there and leaves the local store alone; any other method writes to the database and
    // reads back just the new group. All of them answer the id of the group.
    try {
        // The languages are those of the shop, so that the list of translations can be completed
        // for each of them and not only for those the caller filled in.
        const QList<qint64> langues = co_await _idsLanguesBoutique();
        // Three callbacks let the shared completion work on this type: build a translation from
        // the plain names, read its text, and copy it to another language. The group id is 0
        // because the group does not exist yet.
        const std::function<AttributGroupeLangue(qint64)> nouvelle = [nom, nomPublic](qint64 idLangue) {
            return AttributGroupeLangue{.idGroupe = 0, .idLangue = idLangue, .nom = nom, .nomPublic = nomPublic};
        };
        const std::function<QString(const AttributGroupeLangue&)> texte = [](const AttributGroupeLangue& t) { return t.nom; };
        const std::function<AttributGroupeLangue(const AttributGroupeLangue&, qint64)> copier =
            [](const AttributGroupeLangue& t, qint64 idLangue) {
                // The language is the one field that changes in the copy; both names are taken
                // over.
                return AttributGroupeLangue{.idGroupe = t.idGroupe, .idLangue = idLangue, .nom = t.nom, .nomPublic = t.nomPublic};
            };
        const QList<AttributGroupeLangue> completes = completerTraductionsNouvelles<AttributGroupeLangue>(
            traductions, langues, _idLangueReference(), nouvelle, texte, copier);

        const MethodeOperation methode = serviceMethodes->lireMethode(TypeOperation::ajouterAttribut);
        qint64 idGroupe = 0;
        std::optional<GroupeAttribut> groupe;
        if (methode == MethodeOperation::api || methode == MethodeOperation::apiSeul) {
            const std::shared_ptr<WorkerAttributApi> worker = co_await _obtenirWorkerApi();
            idGroupe = co_await worker->ajouterGroupeAttribut(estGroupeCouleur, nom, nomPublic, position, completes,
                                                              typeGroupe);
            // With `apiSeul` this block is skipped and `groupe` stays unset, so nothing is saved
            // locally further down.
            if (methode == MethodeOperation::api) {
                const OptionsLecture toutRelire{.forcerSynchronisation = true};
                const QList<GroupeAttribut> tous = co_await obtenirGroupes(toutRelire);
                // An answer without the new id: the group of that name read back.
                groupe = _groupeCree(tous, idGroupe, nom);
                // An id given by the web service is kept. The id of the group found by name is
                // used only when the answer had none, for example 0.
                if (idGroupe <= 0)
                    idGroupe = groupe->idGroupeAttribut;
            }
        } else {
            const std::shared_ptr<WorkerAttributMysql> worker = co_await _obtenirWorkerMysql();
            const std::shared_ptr<ConnexionMysql> connexion = co_await gestionnaireConnexion->lireConnexion();
            const Serveur serveur = co_await _obtenirServeur();
            // `nom` and `nomPublic` are not passed here: they reach the database inside
            // `completes`.
            idGroupe = co_await worker->ajouterGroupe(connexion, serveur.prefixeTable, boutiquesIds, estGroupeCouleur,
                                                      position, completes, typeGroupe);
            // Read back so that the local copy holds what the database stored. When the caller
            // named no shop, the copy is linked to shop 1.
            groupe = co_await worker->recupererGroupeParIdBDD(connexion, serveur.prefixeTable, idGroupe);
            // The database read leaves shop links out: the local copy gets the ones just written.
            if (groupe && groupe->shopIds.isEmpty())
                groupe->shopIds = boutiquesIds.value_or(QList<qint64>{1});
        }
        // Unset after `apiSeul`, or when the database read finds no group. The success message and
        // the id are still given then.
        if (groupe) {
            const QList<GroupeAttribut> aSauver{*groupe};
            co_await workerLocal->sauvegarderGroupes(aSauver);
        }
        _debug->succes(traduire(QStringLiteral("service_attributs.groupe_ajoute_succes"),
                                {{QStringLiteral("nom"), nom}, {QStringLiteral("id"), idGroupe}}),
                       sourceServiceAttributs);
        // Dropped after the local save, so the next read that fills the memory list again can find
        // the new group.
        _invaliderCacheMemoire();
        co_return idGroupe;
    } catch (...) {
        // An exception from here does not mean that the shop has no new group: the read or the
        // local save that follows the creation may be what failed.
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("service_attributs.erreur_ajout_groupe"), {{QStringLiteral("erreur"), texte}}),
                       sourceServiceAttributs, std::nullopt, texte);
        throw;
    }
}

QCoro::Task<ServiceAttributs::ValeurAjoutee> ServiceAttributs::ajouterValeur(
    std::optional<QString> couleur, qint64 idGroupe, QString nom, qint64 position,
    std::optional<QList<ValeurAttributLangue>> traductions)
{
    // Follows the same choice of method as `ajouterGroupe`, but has to bring an existing group up
    // to date. The answer carries the new id and the group with the value added, when that group
    // could be obtained.
    try {
        const QList<qint64> langues = co_await _idsLanguesBoutique();
        // The value id is 0 for the same reason as in `ajouterGroupe`: the shop has not given one
        // yet.
        const std::function<ValeurAttributLangue(qint64)> nouvelle = [nom](qint64 idLangue) {
            return ValeurAttributLangue{.idValeur = 0, .idLangue = idLangue, .nom = nom};
        };
        const std::function<QString(const ValeurAttributLangue&)> texte = [](const ValeurAttributLangue& t) { return t.nom; };
        const std::function<ValeurAttributLangue(const ValeurAttributLangue&, qint64)> copier =
            [](const ValeurAttributLangue& t, qint64 idLangue) {
                return ValeurAttributLangue{.idValeur = t.idValeur, .idLangue = idLangue, .nom = t.nom};
            };
        const QList<ValeurAttributLangue> completes = completerTraductionsNouvelles<ValeurAttributLangue>(
            traductions, langues, _idLangueReference(), nouvelle, texte, copier);

        // Values are added under the method configured for `ajouterAttribut`, the same one that
        // governs the creation of groups.
        const MethodeOperation methode = serviceMethodes->lireMethode(TypeOperation::ajouterAttribut);
        qint64 idValeur = 0;
        std::optional<GroupeAttribut> groupe;
        if (methode == MethodeOperation::api || methode == MethodeOperation::apiSeul) {
            const std::shared_ptr<WorkerAttributApi> worker = co_await _obtenirWorkerApi();
            idValeur = co_await worker->ajouterValeurAttribut(couleur, idGroupe, nom, position, completes);
            if (idValeur <= 0) {
                // Created without its id in the answer: the shop's own id, never a placeholder.
                const std::pair<GroupeAttribut, qint64> resolue = co_await _resoudreValeurCreee(idGroupe, nom);
                groupe = resolue.first;
                idValeur = resolue.second;
            } else {
                // With a known id the shop is not read again: the new value is appended to the
                // local copy of the group.
                const std::optional<GroupeAttribut> local = co_await workerLocal->lireGroupeParId(idGroupe);
                if (local) {
                    ValeurAttribut valeur;
                    valeur.idValeurAttribut = idValeur;
                    valeur.idGroupe = idGroupe;
                    valeur.nom = nom;
                    valeur.position = position;
                    // The worker answered an id and nothing else, so the date is the time of this
                    // machine, not one read from the shop.
                    valeur.dateCreation = DateHeure::maintenant();
                    valeur.couleur = couleur.value_or(QString());
                    valeur.languesValeur = completes;
                    // The list is copied before the value is appended because `local` is const.
                    // The whole list then goes into the changes: passing the new value alone would
                    // leave the group with that one value.
                    QList<ValeurAttribut> valeurs = local->valeurs;
                    valeurs.append(valeur);
                    GroupeAttribut::Changements changements;
                    changements.valeurs = valeurs;
                    groupe = local->copyWith(changements);
                } else {
                    // Without a local group there is nothing to append to, and a group made of
                    // this one value would look complete. The group is read from the shop instead,
                    // limited to its id.
                    _debug->avertissement(traduire(QStringLiteral("service_attributs.groupe_absent_cache_rechargement"),
                                                   {{QStringLiteral("id"), idGroupe}}),
                                          sourceServiceAttributs);
                    const QList<qint64> ids{idGroupe};
                    const OptionsLecture relire{.forcerSynchronisation = true, .idsGroupes = ids};
                    const QList<GroupeAttribut> relus = co_await obtenirGroupes(relire);
                    // If the group is not among those read, `groupe` stays unset: nothing is saved
                    // and the caller gets the id without a group.
                    for (const GroupeAttribut& g : relus) {
                        if (g.idGroupeAttribut == idGroupe)
                            groupe = g;
                    }
                }
            }
        } else {
            const std::shared_ptr<WorkerAttributMysql> worker = co_await _obtenirWorkerMysql();
            const std::shared_ptr<ConnexionMysql> connexion = co_await gestionnaireConnexion->lireConnexion();
            const Serveur serveur = co_await _obtenirServeur();
            // As for groups, the name reaches the database inside `completes`.
            idValeur = co_await worker->ajouterValeur(connexion, serveur.prefixeTable, couleur, idGroupe, position,
                                                      completes);
            // Read after the insertion, so the group comes back with the new value among the
            // others.
            groupe = co_await worker->recupererGroupeParIdBDD(connexion, serveur.prefixeTable, idGroupe);
            // The database read leaves shop links out: keep the group's local ones.
            if (groupe && groupe->shopIds.isEmpty()) {
                const std::optional<GroupeAttribut> local = co_await workerLocal->lireGroupeParId(idGroupe);
                if (local)
                    groupe->shopIds = local->shopIds;
            }
        }
        if (groupe) {
            const QList<GroupeAttribut> aSauver{*groupe};
            co_await workerLocal->sauvegarderGroupes(aSauver);
        }
        // The mark is removed even though the group was just saved, since its local copy may have
        // been put together here rather than read from the shop. It is also removed when there was
        // no group to save.
        co_await workerLocal->demarquerGroupesSynchronises(idGroupe);
        _invaliderCacheMemoire();
        _debug->succes(traduire(QStringLiteral("service_attributs.valeur_ajoutee_succes"),
                                {{QStringLiteral("nom"), nom}, {QStringLiteral("id"), idValeur}}),
                       sourceServiceAttributs);
        // `groupeModifie` can be unset, so a caller has to test it before use; `idValeur` is given
        // in either case.
        co_return ValeurAjoutee{.groupeModifie = groupe, .idValeur = idValeur};
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("service_attributs.erreur_ajout_valeur"), {{QStringLiteral("erreur"), texte}}),
                       sourceServiceAttributs, std::nullopt, texte);
        throw;
    }
}

// --- Journalled changes ---

QCoro::Task<> ServiceAttributs::modifierGroupeParChamp(QString champ, qint64 idGroupe, std::optional<qint64> idLangue,
                                                       QString nouvelleValeur, std::optional<BoutiqueJournal> boutique)
{
    // The group is read before anything is written, since the values to be replaced are taken from
    // it further down. An unknown group ends the call with nothing changed.
    const std::optional<GroupeAttribut> lu = co_await lireGroupeAttributParId(idGroupe);
    if (!lu)
        throw ErreurSimple(traduire(QStringLiteral("erreurs.groupe_attribut_introuvable"), {{QStringLiteral("id"), idGroupe}}));
    const GroupeAttribut groupe = *lu;
    // For a change of shops this check may already give the old value, and it may refuse by
    // throwing. The fields below are looked at only when it gave none.
    std::optional<QString> ancienne = HelperService::verifierRetraitBoutiquesAutorise(
        champ, nouvelleValeur, groupe.shopIds, TypeOperation::modifierAttribut);
    // The value it replaces, so that the change can be undone.
    if (!ancienne) {
        // Old values take the text form in which new ones arrive: the flag as "1" or "0", position
        // 4 as "4". A `name` or `public_name` without a language matches no branch and leaves the
        // old value unset.
        if (champ == QLatin1String("name") && idLangue)
            ancienne = groupe.lireNomGroupe(*idLangue);
        else if (champ == QLatin1String("public_name") && idLangue)
            ancienne = groupe.lireNomPublicGroupe(*idLangue);
        else if (champ == QLatin1String("is_color_group"))
            ancienne = groupe.estGroupeCouleur ? QStringLiteral("1") : QStringLiteral("0");
        else if (champ == QLatin1String("group_type"))
            ancienne = groupe.typeGroupe;
        else if (champ == QLatin1String("position"))
            ancienne = QString::number(groupe.positionGroupe);
    }
    _invaliderCacheMemoire();
    // The local write is only prepared here and is run by the helper. No value id is passed, so
    // `modifierEntiteLocalement` treats the change as one of the group. The closure captures
    // copies and `this`, and it outlives the call awaited below.
    const HelperService::EcritureLocale ecriture = [this, groupe, champ, idLangue, nouvelleValeur]() -> QCoro::Task<> {
        co_await modifierEntiteLocalement(groupe, champ, idLangue, nouvelleValeur);
    };
    // The helper receives the old text, the new text and the language together: a change of one
    // translation could not be undone without knowing which language it touched.
    co_await HelperService::modifierAvecSynchronisation(champ, idGroupe, ecriture, groupe.nomGroupe, nouvelleValeur,
                                                        TypeEntite::attributGroupe, TypeOperation::modifierAttribut,
                                                        ancienne, idLangue, std::nullopt, boutique);
}

QCoro::Task<> ServiceAttributs::modifierEntiteLocalement(GroupeAttribut groupe, QString champ,
                                                         std::optional<qint64> idLangue, QString nouvelleValeur,
                                                         std::optional<qint64> parametresSupplementaires)
{
    // `parametresSupplementaires` is the id of a value; when it is unset the change is one of the
    // group. Shops are tested before that split, because their new value is a list of ids written
    // as text and goes to a method of its own.
    if (champ == QLatin1String("shopIds")) {
        const QList<qint64> shopIds = HelperService::lireListeBoutiques(nouvelleValeur);
        co_await workerLocal->modifierShopIdsGroupe(groupe.idGroupeAttribut, shopIds);
        co_return;
    }
    if (!parametresSupplementaires) {
        if (champ == QLatin1String("name") || champ == QLatin1String("public_name")) {
            // Translated texts are stored per language, so without one there is no row to write
            // to. This is logged and the method returns normally: the caller gets no exception.
            if (!idLangue) {
                _debug->erreur(traduire(QStringLiteral("commun.modification_necessite_langue"),
                                        {{QStringLiteral("champ"), champ}}),
                               sourceServiceAttributs);
                co_return;
            }
            co_await workerLocal->modifierChampTraductionGroupe(groupe.idGroupeAttribut, *idLangue, champ,
                                                                QVariant(nouvelleValeur));
            co_return;
        }
        // The flag is turned from text into the number 1 or 0 before it is stored; every other
        // field of the group goes in as the text received.
        const QVariant valeur = champ == QLatin1String("is_color_group")
            ? QVariant(lecture::estTexteVrai(nouvelleValeur) ? 1 : 0)
            : QVariant(nouvelleValeur);
        co_await workerLocal->modifierChampGroupe(groupe.idGroupeAttribut, champ, valeur);
        co_return;
    }
    // From here on the change is one of a value. Only a `name` with a language goes to the
    // translations: a `name` without one falls through to the value's own row, where a group would
    // have been refused.
    if (champ == QLatin1String("name") && idLangue) {
        co_await workerLocal->modifierChampTraductionValeur(*idLangue, *parametresSupplementaires, champ,
                                                            QVariant(nouvelleValeur));
        co_return;
    }
    co_await workerLocal->modifierChampValeur(*parametresSupplementaires, champ, QVariant(nouvelleValeur));
}

QCoro::Task<> ServiceAttributs::supprimerGroupes(QList<qint64> ids, std::shared_ptr<DrapeauObservable> annulation,
                                                 HelperService::RappelSuppression parId)
{
    // The cancellation flag and the callback are handed to the shared frame, which calls back
    // `_supprimerApi`, `_supprimerBDD` and `_supprimerLocal` for the work on attributes.
    co_await _supprimerGroupes(ids, annulation, parId);
}

// --- Lazy completion ---

QCoro::Task<> ServiceAttributs::verifierEtChargerValeursManquantes(QList<qint64> idsValeurs)
{
    if (idsValeurs.isEmpty())
        co_return;
    // Two stages: first the values missing from the local store are fetched with their groups,
    // then the groups found without translations are read again. The second runs even when no
    // value was missing.
    try {
        const QList<qint64> manquantes = co_await workerLocal->lireValeursAttributsManquantes(idsValeurs);
        if (!manquantes.isEmpty()) {
            QList<GroupeAttribut> groupes;
            // The source follows the method configured for changing attributes, although this is a
            // read.
            if (HelperService::methodeParApi(serviceMethodes, TypeOperation::modifierAttribut)) {
                const std::shared_ptr<WorkerAttributApi> worker = co_await _obtenirWorkerApi();
                groupes = co_await worker->recupererGroupesDepuisValeursAPI(manquantes);
            } else {
                const std::shared_ptr<WorkerAttributMysql> worker = co_await _obtenirWorkerMysql();
                const std::shared_ptr<ConnexionMysql> connexion = co_await gestionnaireConnexion->lireConnexion();
                const Serveur serveur = co_await _obtenirServeur();
                groupes = co_await worker->recupererGroupesDepuisValeursBDD(connexion, serveur.prefixeTable, manquantes);
            }
            if (!groupes.isEmpty()) {
                // The total serves the log line only, while the ids collected in the same loop are
                // needed for the marks below.
                qsizetype nombreValeurs = 0;
                QList<qint64> ids;
                for (const GroupeAttribut& g : groupes) {
                    nombreValeurs += g.valeurs.size();
                    ids.append(g.idGroupeAttribut);
                }
                _debug->debug(traduire(QStringLiteral("debug.attributs_groupes_lus"),
                                       {{QStringLiteral("groupes"), groupes.size()}, {QStringLiteral("valeurs"), nombreValeurs}}),
                              sourceServiceAttributs);
                // Saved before being marked: in the other order a failed save would leave marks on
                // groups that are not in the local store.
                co_await workerLocal->sauvegarderGroupes(groupes);
                co_await workerLocal->marquerGroupesSynchronises(ids);
            }
        }
        // Starts again from all the ids asked for, not from `manquantes`. With values 5, 6 and 7
        // asked and only 7 missing, the groups of all three are checked, including the one just
        // saved.
        const QList<qint64> idsGroupes = co_await workerLocal->lireIdsGroupesDepuisValeursAttributs(idsValeurs);
        if (idsGroupes.isEmpty())
            co_return;
        const QList<qint64> sansTraductions = co_await workerLocal->lireGroupesSansTraductions(idsGroupes);
        if (sansTraductions.isEmpty())
            co_return;
        // The read is forced because these groups are already stored locally, and a cache-first
        // read could give them back as they are, still without translations. It is limited to
        // their ids so that the other groups are not fetched.
        const OptionsLecture recharger{.forcerSynchronisation = true, .idsGroupes = sansTraductions};
        co_await obtenirGroupes(recharger);
    } catch (...) {
        // Unlike the creations, this does not raise the error again: the completion is an extra,
        // and the caller goes on with what the local store holds.
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("service_attributs.erreur_chargement_complement"),
                                {{QStringLiteral("erreur"), texte}}),
                       sourceServiceAttributs, std::nullopt, texte);
    }
}
