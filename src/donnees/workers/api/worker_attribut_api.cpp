/*
 * Reads, writes and deletes the attribute groups of a shop ("product_options") and their values
 * ("product_option_values"). A read fetches the two collections separately, then joins them in one
 * parser by the group id that each value carries. Creations and updates build JSON for the Admin
 * API and XML otherwise, and rethrow a failure after logging it; associating a group with a shop
 * uses XML and reports failure as false. Translations travel as parallel lists of languages and
 * texts, so the order in those lists matters throughout. The log and the server kept by the
 * constructor are shared by all these paths.
 */
#include "donnees/workers/api/worker_attribut_api.h"

#include "config/exceptions.h"
#include "donnees/workers/api/document_xml_api.h"
#include "donnees/workers/api/helper_api_catalogue.h"
#include "donnees/workers/api/helper_worker_api.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

#include <QSet>

namespace {

const QString sourceWorkerAttributApi = QStringLiteral("WorkerAttributApi");
// The two resource names also serve as the collection keys when answers are read or rebuilt, so
// request and parser must use the same one.
const QString ressourceGroupesAttributs = QStringLiteral("product_options");
const QString ressourceValeursAttributs = QStringLiteral("product_option_values");

// The group types the shop knows; the type is written outside any CDATA section.
void verifierTypeGroupeAttribut(const QString& typeGroupe)
{
    // Built once, on the first call. The comparison is case-sensitive, so "Color" is refused where
    // "color" passes.
    static const QStringList typesConnus{QStringLiteral("select"), QStringLiteral("radio"), QStringLiteral("color")};
    if (!typesConnus.contains(typeGroupe))
        throw ValidationException(traduire(QStringLiteral("erreurs.type_groupe_attribut_invalide"),
                                           {{QStringLiteral("type"), typeGroupe}}),
                                  QStringLiteral("group_type"));
}

// To be called before value<Ligne>(), which would turn any other type into an empty Ligne without
// an error. Elements that fail are skipped, not reported.
bool estObjetAttributApi(const QVariant& valeur)
{
    return valeur.typeId() == qMetaTypeId<Ligne>();
}

// One language element per translation, each text by the fallback rule; without translations
// one element for language 1 holding the argument.
QList<QPair<qint64, QString>> languesAvecRepliAttribut(const QList<qint64>& langues, const QStringList& textes,
                                                       const QString& argument)
{
    // Keeps the document from going out without any language element when the caller has no
    // translations.
    if (langues.isEmpty())
        return {{1, argument}};
    QList<QPair<qint64, QString>> resultat;
    // Position i must mean the same language in both lists. The argument is the replacement text
    // handed to the fallback rule: for languages 1 and 2 the rule runs twice, once with each
    // position.
    for (qsizetype i = 0; i < langues.size(); ++i)
        resultat.append({langues[i], HelperApiCatalogue::texteAvecRepli(textes, i, argument)});
    return resultat;
}

// The same, texts unchanged (JSON bodies).
QList<QPair<qint64, QString>> languesTellesAttribut(const QList<qint64>& langues, const QStringList& textes,
                                                    const QString& argument)
{
    if (langues.isEmpty())
        return {{1, argument}};
    QList<QPair<qint64, QString>> resultat;
    // Indexes without a bounds check, so there must be at least as many texts as languages. The
    // body builders ensure this by filling the lists in one loop.
    for (qsizetype i = 0; i < langues.size(); ++i)
        resultat.append({langues[i], textes[i]});
    return resultat;
}

QString numeroAttribut(qint64 id)
{
    return QString::number(id);
}

} // namespace

// Takes its own copy of the server, so the worker keeps one configuration for its whole life. As
// the coroutines below read these members after suspension, the worker must outlive their tasks.
WorkerAttributApi::WorkerAttributApi(std::shared_ptr<ServiceDebug> debug, Serveur serveur)
    : _debug(std::move(debug)), _serveur(std::move(serveur))
{
}

// --- Reads ---

QCoro::Task<QList<GroupeAttribut>> WorkerAttributApi::recupererAttributsPourBoutiqueAPI(qint64 idBoutique,
                                                                                        bool seulementGroupes)
{
    HelperWorkerApi::validerConfigurationApi(_serveur);
    OptionsLectureApi options;
    // The shop is the one given by the caller, and the same options serve both requests, so groups
    // and values are read for the same shop.
    options.filtres.inserer(QStringLiteral("id_shop"), numeroAttribut(idBoutique));
    options.ignorerBoutique = true;
    // The requests run one after the other: if reading the groups fails, the values are never
    // asked for.
    const QString groupes = co_await HelperWorkerApi::executerRequeteGetJson(
        ressourceGroupesAttributs, ressourceGroupesAttributs, _serveur, _debug, sourceWorkerAttributApi, options);
    // Starts as an empty collection in the form of a real answer, so the parser needs no special
    // case when only the groups are wanted and the second request is skipped.
    QString valeurs = HelperApiCatalogue::reponseCollection(ressourceValeursAttributs, {});
    if (!seulementGroupes)
        valeurs = co_await HelperWorkerApi::executerRequeteGetJson(ressourceValeursAttributs, ressourceValeursAttributs,
                                                                   _serveur, _debug, sourceWorkerAttributApi, options);
    // An unreadable answer raises an exception here after being logged; an empty list means that
    // no usable group was found.
    co_return _parserAttributsDepuisJson(groupes, valeurs, seulementGroupes);
}

// Works backwards from values to groups: reads the values, collects the group ids they name, reads
// those groups, then joins the two. Each group returned therefore holds only those of its values
// that were asked for, not its full set.
QCoro::Task<QList<GroupeAttribut>> WorkerAttributApi::recupererGroupesDepuisValeursAPI(QList<qint64> idsValeurs)
{
    // Returns before the configuration check, so an empty list succeeds even with a server that is
    // not configured.
    if (idsValeurs.isEmpty())
        co_return QList<GroupeAttribut>();
    HelperWorkerApi::validerConfigurationApi(_serveur);
    // Value ids go 200 to a request: 450 ids make three requests of 200, 200 and 50. The answers
    // come back as separate JSON texts, merged below.
    const QStringList reponsesValeurs =
        co_await HelperApiCatalogue::lireParTranches(ressourceValeursAttributs, QStringLiteral("filter[id]"), idsValeurs,
                                                     200, _serveur, _debug, sourceWorkerAttributApi);
    QVariantList valeurs;
    QList<qint64> idsGroupes;
    try {
        // The set answers "already seen", while the list keeps the order of first appearance:
        // values of groups 3, 1 and 3 give the ids 3, 1.
        QSet<qint64> vus;
        for (const QString& reponse : reponsesValeurs) {
            const QVariantList elements = HelperApiCatalogue::elementsReponse(reponse, ressourceValeursAttributs,
                                                                              QStringLiteral("product_option_value"));
            for (const QVariant& element : elements) {
                // Kept before any check, because the final parser applies its own tests and skips
                // what is not an object.
                valeurs.append(element);
                if (!estObjetAttributApi(element))
                    continue;
                const qint64 idGroupe = lecture::entier(element.value<Ligne>().valeur(QStringLiteral("id_attribute_group")));
                // A value without a valid group adds no id to read; it finds no group in the final
                // join either and so drops out.
                if (idGroupe > 0 && !vus.contains(idGroupe)) {
                    vus.insert(idGroupe);
                    idsGroupes.append(idGroupe);
                }
            }
        }
    } catch (...) {
        HelperApiCatalogue::journaliserEchec(_debug, sourceWorkerAttributApi,
                                             QStringLiteral("workers.erreur_parsing_valeurs_attributs"),
                                             QStringLiteral("erreur"), QString(), std::current_exception());
        // Unreadable values end in an empty list, whereas unreadable groups further down raise an
        // exception. Callers have to expect both outcomes.
        co_return QList<GroupeAttribut>();
    }
    // Without a group id there is nothing to ask for, so the second round of requests is skipped.
    if (idsGroupes.isEmpty())
        co_return QList<GroupeAttribut>();

    // Group ids go 800 to a request, as every read by ids does.
    const QStringList reponsesGroupes =
        co_await HelperApiCatalogue::lireParTranches(ressourceGroupesAttributs, QStringLiteral("filter[id]"), idsGroupes,
                                                     HelperWorkerApi::tailleLot, _serveur, _debug, sourceWorkerAttributApi);
    // value(0) gives an empty string when the list has no answer, where an index would be out of
    // range.
    QString groupes = reponsesGroupes.value(0);
    // One answer goes to the parser untouched. Several, as with 900 groups read as 800 and 100,
    // are first merged, because the parser takes a single JSON text.
    if (reponsesGroupes.size() > 1) {
        QVariantList tous;
        try {
            for (const QString& reponse : reponsesGroupes)
                tous += HelperApiCatalogue::elementsReponse(reponse, ressourceGroupesAttributs,
                                                            QStringLiteral("product_option"));
        } catch (...) {
            HelperApiCatalogue::journaliserEchec(_debug, sourceWorkerAttributApi,
                                                 QStringLiteral("workers.erreur_parsing_attributs_api"),
                                                 QStringLiteral("erreur"), QString(), std::current_exception());
            // Logged here because the parser, which logs its own failures, is not reached on this
            // path.
            throw;
        }
        groupes = HelperApiCatalogue::reponseCollection(ressourceGroupesAttributs, tous);
    }
    // The values gathered from all the answers are wrapped again as one collection, so both reads
    // share the same parser.
    co_return _parserAttributsDepuisJson(groupes, HelperApiCatalogue::reponseCollection(ressourceValeursAttributs, valeurs));
}

// Joins groups and values with a nested loop: for each group it goes through the whole list of
// values, so the work grows with the product of the two counts. Elements that are not objects or
// have no positive id are skipped, but an exception on any element abandons the whole result.
QList<GroupeAttribut> WorkerAttributApi::_parserAttributsDepuisJson(const QString& jsonGroupes,
                                                                    const QString& jsonValeurs,
                                                                    bool seulementGroupes) const
{
    try {
        const QVariantList groupes = HelperApiCatalogue::elementsReponse(jsonGroupes, ressourceGroupesAttributs,
                                                                         QStringLiteral("product_option"));
        // Tested before the values are parsed, so an unreadable values answer raises no error when
        // there is no group.
        if (groupes.isEmpty())
            return {};
        const QVariantList valeurs = HelperApiCatalogue::elementsReponse(jsonValeurs, ressourceValeursAttributs,
                                                                         QStringLiteral("product_option_value"));
        // Maps the shop's field names to the keys used in the parsed texts. The lookups of "nom"
        // and "nomPublic" below depend on these exact spellings.
        const MapOrdonnee<QString, QString> champsGroupe{{QStringLiteral("name"), QStringLiteral("nom")},
                                                         {QStringLiteral("public_name"), QStringLiteral("nomPublic")}};
        const MapOrdonnee<QString, QString> champsValeur{{QStringLiteral("name"), QStringLiteral("nom")}};
        // Taken once so that every group and value of one read carries the same creation date. It
        // is the time of reading, not a date from the shop.
        const DateHeure maintenant = DateHeure::maintenant();

        QList<GroupeAttribut> resultat;
        for (const QVariant& elementGroupe : groupes) {
            if (!estObjetAttributApi(elementGroupe))
                continue;
            const Ligne item = elementGroupe.value<Ligne>();
            GroupeAttribut groupe;
            groupe.idGroupeAttribut = lecture::entier(item.valeur(QStringLiteral("id")));
            if (groupe.idGroupeAttribut < 1)
                continue;
            const QVariant type = item.valeur(QStringLiteral("group_type"));
            // A group without a type counts as "select", one of the types the XML builder accepts,
            // so it can be written back.
            groupe.typeGroupe = lecture::estNul(type) ? QStringLiteral("select") : lecture::texte(type);
            // Derived from the type and not from the shop's own is_color_group field, so it must
            // follow the line that settles the default type.
            groupe.estGroupeCouleur = groupe.typeGroupe == QLatin1String("color");
            groupe.positionGroupe = lecture::entier(item.valeur(QStringLiteral("position")));
            const ChampsMultilingues textes = HelperWorkerApi::parserChampsMultilingues(champsGroupe, item);
            // The first entry supplies the group's main names. The test matters because first()
            // must not be called on an empty map; without translations the names keep their
            // defaults.
            if (!textes.isEmpty()) {
                groupe.nomGroupe = textes.first().value(QStringLiteral("nom"));
                groupe.nomPublicGroupe = textes.first().value(QStringLiteral("nomPublic"));
            }
            // Every language is kept as well, the first included, since these entries are what
            // associerGroupeAttributABoutique sends back as translations.
            for (auto it = textes.constBegin(); it != textes.constEnd(); ++it)
                groupe.languesGroupe.append(AttributGroupeLangue{.idGroupe = groupe.idGroupeAttribut,
                                                                 .idLangue = it.key(),
                                                                 .nom = it.value().value(QStringLiteral("nom")),
                                                                 .nomPublic = it.value().value(QStringLiteral("nomPublic"))});
            for (const QVariant& elementValeur : valeurs) {
                if (!estObjetAttributApi(elementValeur))
                    continue;
                const Ligne itemValeur = elementValeur.value<Ligne>();
                // A mismatch is normal: the value is picked up when its own group comes round. A
                // value whose group is not in the answer appears nowhere in the result.
                if (lecture::entier(itemValeur.valeur(QStringLiteral("id_attribute_group"))) != groupe.idGroupeAttribut)
                    continue;
                ValeurAttribut valeur;
                valeur.idValeurAttribut = lecture::entier(itemValeur.valeur(QStringLiteral("id")));
                if (valeur.idValeurAttribut < 1)
                    continue;
                valeur.idGroupe = groupe.idGroupeAttribut;
                const QVariant couleur = itemValeur.valeur(QStringLiteral("color"));
                // Left unset when the shop gives none, so that a missing colour is not confused
                // with a text.
                if (!lecture::estNul(couleur))
                    valeur.couleur = lecture::texte(couleur);
                valeur.position = lecture::entier(itemValeur.valeur(QStringLiteral("position")));
                valeur.dateCreation = maintenant;
                // In groups-only mode values would get neither a name nor translations.
                // recupererAttributsPourBoutiqueAPI passes an empty collection in that mode, so
                // the inner loop does not run for it.
                if (!seulementGroupes) {
                    const ChampsMultilingues noms = HelperWorkerApi::parserChampsMultilingues(champsValeur, itemValeur);
                    if (!noms.isEmpty())
                        valeur.nom = noms.first().value(QStringLiteral("nom"));
                    for (auto it = noms.constBegin(); it != noms.constEnd(); ++it)
                        valeur.languesValeur.append(ValeurAttributLangue{.idValeur = valeur.idValeurAttribut,
                                                                         .idLangue = it.key(),
                                                                         .nom = it.value().value(QStringLiteral("nom"))});
                }
                groupe.valeurs.append(valeur);
            }
            groupe.dateCreation = maintenant;
            resultat.append(groupe);
        }
        return resultat;
    } catch (...) {
        HelperApiCatalogue::journaliserEchec(_debug, sourceWorkerAttributApi,
                                             QStringLiteral("workers.erreur_parsing_attributs_api"),
                                             QStringLiteral("erreur"), QString(), std::current_exception());
        // Unlike the per-item skips above, a failure here reaches the caller, who can then tell a
        // bad answer from a shop without groups.
        throw;
    }
}

// --- Bodies ---

QString WorkerAttributApi::_construireXmlGroupeAttributPourCreationOuModification(
    bool estGroupeCouleur, const QString& nom, const QString& nomPublic, qint64 position,
    const QList<AttributGroupeLangue>& traductions, const QString& typeGroupe, std::optional<qint64> idGroupe)
{
    // Checked before the document is begun, so an unknown type stops the write before any request
    // is sent.
    verifierTypeGroupeAttribut(typeGroupe);
    QList<qint64> langues;
    QStringList noms;
    QStringList nomsPublics;
    // Filling the three lists in one pass keeps index i on the same language in each, which the
    // language helpers rely on.
    for (const AttributGroupeLangue& t : traductions) {
        langues.append(t.idLangue);
        noms.append(t.nom);
        nomsPublics.append(t.nomPublic);
    }
    DocumentXmlApi document(QStringLiteral("product_option"));
    // The id element marks an update; a creation has no id to give.
    if (idGroupe)
        document.entier(QStringLiteral("id"), *idGroupe);
    document.drapeau(QStringLiteral("is_color_group"), estGroupeCouleur)
        .valeurEchappee(QStringLiteral("group_type"), typeGroupe)
        .entier(QStringLiteral("position"), position)
        .languesEnOrdre(QStringLiteral("name"), languesAvecRepliAttribut(langues, noms, nom))
        .languesEnOrdre(QStringLiteral("public_name"), languesAvecRepliAttribut(langues, nomsPublics, nomPublic));
    return document.xml();
}

// Builds both forms, chosen by idAttribut. With no colour, a creation has no color element, while
// an update of value 9 writes an empty one. idGroupe is the parent group and idAttribut the value
// itself; both are plain integers, so the compiler will not notice a swap.
QString WorkerAttributApi::_construireXmlValeurAttributPourCreationOuModification(
    const std::optional<QString>& couleur, qint64 idGroupe, const QString& nom, qint64 position,
    const QList<ValeurAttributLangue>& traductions, std::optional<qint64> idAttribut)
{
    QList<qint64> langues;
    QStringList noms;
    for (const ValeurAttributLangue& t : traductions) {
        langues.append(t.idLangue);
        noms.append(t.nom);
    }
    DocumentXmlApi document(QStringLiteral("product_option_value"));
    if (idAttribut)
        document.entier(QStringLiteral("id"), *idAttribut);
    document.entier(QStringLiteral("id_attribute_group"), idGroupe).entier(QStringLiteral("position"), position);
    // An update leaving the colour out would get the shop's back from the update step.
    if (idAttribut || (couleur && !couleur->isEmpty()))
        document.valeurEchappee(QStringLiteral("color"), couleur.value_or(QString()));
    document.languesEnOrdre(QStringLiteral("name"), languesAvecRepliAttribut(langues, noms, nom));
    return document.xml();
}

// Takes translated texts as they stand, with no fallback for an empty one: languages 1 and 2 with
// "Taille" and "" send exactly those two texts. The group's id is not part of the body; an update
// gives it to the request instead.
Ligne WorkerAttributApi::_construireJsonGroupeAttribut(bool estGroupeCouleur, const QString& nom,
                                                       const QString& nomPublic, qint64 position,
                                                       const QList<AttributGroupeLangue>& traductions,
                                                       const QString& typeGroupe)
{
    QList<qint64> langues;
    QStringList noms;
    QStringList nomsPublics;
    for (const AttributGroupeLangue& t : traductions) {
        langues.append(t.idLangue);
        noms.append(t.nom);
        nomsPublics.append(t.nomPublic);
    }
    // The colour flag goes out as the integer 1 or 0, cast to the same 64-bit type as the
    // position.
    return Ligne{{QStringLiteral("group_type"), typeGroupe},
                 {QStringLiteral("is_color_group"), qint64(estGroupeCouleur ? 1 : 0)},
                 {QStringLiteral("position"), position},
                 {QStringLiteral("name"), HelperApiCatalogue::languesJson(languesTellesAttribut(langues, noms, nom))},
                 {QStringLiteral("public_name"),
                  HelperApiCatalogue::languesJson(languesTellesAttribut(langues, nomsPublics, nomPublic))}};
}

// The parent group's id is in the body, but the value's own id is not: modifierValeurAttribut
// passes it to the request beside the body.
Ligne WorkerAttributApi::_construireJsonValeurAttribut(const std::optional<QString>& couleur, qint64 idGroupe,
                                                       const QString& nom, qint64 position,
                                                       const QList<ValeurAttributLangue>& traductions)
{
    QList<qint64> langues;
    QStringList noms;
    for (const ValeurAttributLangue& t : traductions) {
        langues.append(t.idLangue);
        noms.append(t.nom);
    }
    Ligne corps{{QStringLiteral("id_attribute_group"), idGroupe}, {QStringLiteral("position"), position}};
    // Null is tested before the text is read, and an empty colour is treated like a missing one.
    if (couleur && !couleur->isEmpty())
        corps.inserer(QStringLiteral("color"), *couleur);
    corps.inserer(QStringLiteral("name"), HelperApiCatalogue::languesJson(languesTellesAttribut(langues, noms, nom)));
    return corps;
}

// --- Writes ---

QCoro::Task<qint64> WorkerAttributApi::ajouterGroupeAttribut(bool estGroupeCouleur, QString nom, QString nomPublic,
                                                             qint64 position, QList<AttributGroupeLangue> traductions,
                                                             QString typeGroupe)
{
    const QString entite = QStringLiteral("Groupe attribut \"%1\"").arg(nom);
    // Stays null unless the catch runs. The branches in the try must all end in co_return, or the
    // rethrow at the end would be reached with nothing to throw.
    std::exception_ptr echec;
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
        // Only the Admin API takes the JSON body; any other kind of server falls through to XML.
        // Configuration is checked first, so neither body is built for a server that fails the
        // check.
        if (_serveur.typeApi == TypeApi::adminApi) {
            const Ligne corps =
                _construireJsonGroupeAttribut(estGroupeCouleur, nom, nomPublic, position, traductions, typeGroupe);
            co_return co_await HelperWorkerApi::executerRequetePostPutJson(ressourceGroupesAttributs, corps, "POST",
                                                                           entite, _serveur, _debug,
                                                                           sourceWorkerAttributApi);
        }
        // Without the final id argument this is a creation. An unknown group type throws from
        // here, inside the try, and so is logged like a failed request.
        const QString xml = _construireXmlGroupeAttributPourCreationOuModification(estGroupeCouleur, nom, nomPublic,
                                                                                   position, traductions, typeGroupe);
        // The creations and the shop association set the last argument to true, while the two
        // updates leave it at its default.
        const QString url = HelperWorkerApi::construireUrlApi(_serveur, ressourceGroupesAttributs, {}, true);
        co_return co_await HelperWorkerApi::executerRequetePostPutXml("POST", entite, _debug, sourceWorkerAttributApi,
                                                                      url, xml);
    } catch (...) {
        echec = std::current_exception();
    }
    HelperApiCatalogue::journaliserEchec(_debug, sourceWorkerAttributApi, QStringLiteral("erreurs.erreur_ajout_groupe_attribut"),
                                         QStringLiteral("details"), QStringLiteral("via API: "), echec);
    std::rethrow_exception(echec);
}

// Arguments come by value, so the coroutine's frame keeps the texts and translations alive across
// its suspensions.
QCoro::Task<qint64> WorkerAttributApi::ajouterValeurAttribut(std::optional<QString> couleur, qint64 idGroupe,
                                                             QString nom, qint64 position,
                                                             QList<ValeurAttributLangue> traductions)
{
    const QString entite = QStringLiteral("Attribut \"%1\"").arg(nom);
    std::exception_ptr echec;
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
        if (_serveur.typeApi == TypeApi::adminApi) {
            const Ligne corps = _construireJsonValeurAttribut(couleur, idGroupe, nom, position, traductions);
            co_return co_await HelperWorkerApi::executerRequetePostPutJson(ressourceValeursAttributs, corps, "POST",
                                                                           entite, _serveur, _debug,
                                                                           sourceWorkerAttributApi);
        }
        // idGroupe says which group the new value belongs to; it does not make this an update, as
        // only the omitted last argument would.
        const QString xml =
            _construireXmlValeurAttributPourCreationOuModification(couleur, idGroupe, nom, position, traductions);
        const QString url = HelperWorkerApi::construireUrlApi(_serveur, ressourceValeursAttributs, {}, true);
        co_return co_await HelperWorkerApi::executerRequetePostPutXml("POST", entite, _debug, sourceWorkerAttributApi,
                                                                      url, xml);
    } catch (...) {
        echec = std::current_exception();
    }
    HelperApiCatalogue::journaliserEchec(_debug, sourceWorkerAttributApi, QStringLiteral("erreurs.erreur_ajout_attribut"),
                                         QStringLiteral("details"), QStringLiteral("via API: "), echec);
    std::rethrow_exception(echec);
}

QCoro::Task<> WorkerAttributApi::modifierGroupeAttribut(bool estGroupeCouleur, QString nom, QString nomPublic,
                                                        qint64 position, QList<AttributGroupeLangue> traductions,
                                                        QString typeGroupe, qint64 idGroupe)
{
    const QString entite = QStringLiteral("Groupe d'attributs ID %1").arg(idGroupe);
    std::exception_ptr echec;
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
        if (_serveur.typeApi == TypeApi::adminApi) {
            const Ligne corps =
                _construireJsonGroupeAttribut(estGroupeCouleur, nom, nomPublic, position, traductions, typeGroupe);
            // The JSON body was built without an id, so the group to change is named by this last
            // argument alone.
            co_await HelperWorkerApi::executerRequetePostPutJson(ressourceGroupesAttributs, corps, "PUT", entite,
                                                                 _serveur, _debug, sourceWorkerAttributApi, idGroupe);
            co_return;
        }
        // Passing idGroupe puts the id element in the document, and it has to match the id in the
        // path built next.
        const QString xml = _construireXmlGroupeAttributPourCreationOuModification(
            estGroupeCouleur, nom, nomPublic, position, traductions, typeGroupe, idGroupe);
        // Group 5 is addressed as "product_options/5"; a creation uses the bare resource name.
        const QString url =
            HelperWorkerApi::construireUrlApi(_serveur, ressourceGroupesAttributs + u'/' + numeroAttribut(idGroupe));
        co_await HelperWorkerApi::executerRequetePostPutXml("PUT", entite, _debug, sourceWorkerAttributApi, url, xml,
                                                            true);
        // Leaves the coroutine before the failure steps, which expect a stored exception.
        co_return;
    } catch (...) {
        echec = std::current_exception();
    }
    // Updates log with the id of the object, where creations, having none yet, log with a text
    // prefix.
    HelperApiCatalogue::journaliserEchecId(_debug, sourceWorkerAttributApi,
                                           QStringLiteral("workers.erreur_modification_groupe_attributs_api"), idGroupe, echec);
    std::rethrow_exception(echec);
}

QCoro::Task<> WorkerAttributApi::modifierValeurAttribut(std::optional<QString> couleur, qint64 idGroupe, QString nom,
                                                        qint64 position, QList<ValeurAttributLangue> traductions,
                                                        qint64 idAttribut)
{
    const QString entite = QStringLiteral("Attribut ID %1").arg(idAttribut);
    std::exception_ptr echec;
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
        if (_serveur.typeApi == TypeApi::adminApi) {
            const Ligne corps = _construireJsonValeurAttribut(couleur, idGroupe, nom, position, traductions);
            // The last argument is the value's id, not idGroupe, which is already in the body as
            // the parent.
            co_await HelperWorkerApi::executerRequetePostPutJson(ressourceValeursAttributs, corps, "PUT", entite,
                                                                 _serveur, _debug, sourceWorkerAttributApi, idAttribut);
            co_return;
        }
        // Here too an absent colour is written as an empty element, so a caller keeping the colour
        // has to pass it again.
        const QString xml = _construireXmlValeurAttributPourCreationOuModification(couleur, idGroupe, nom, position,
                                                                                   traductions, idAttribut);
        const QString url =
            HelperWorkerApi::construireUrlApi(_serveur, ressourceValeursAttributs + u'/' + numeroAttribut(idAttribut));
        co_await HelperWorkerApi::executerRequetePostPutXml("PUT", entite, _debug, sourceWorkerAttributApi, url, xml,
                                                            true);
        co_return;
    } catch (...) {
        echec = std::current_exception();
    }
    HelperApiCatalogue::journaliserEchecId(_debug, sourceWorkerAttributApi,
                                           QStringLiteral("workers.erreur_modification_attribut_api"), idAttribut, echec);
    std::rethrow_exception(echec);
}

// Associates by rewriting the whole group with a PUT that names the shop, so the group passed in
// must be complete: its names, type, position and translations are all sent. The body is XML
// whatever the kind of API. Any failure, even of the configuration check, gives false instead of
// an exception.
QCoro::Task<bool> WorkerAttributApi::associerGroupeAttributABoutique(GroupeAttribut groupe, qint64 idBoutique)
{
    const QString entite = QStringLiteral("Association groupe attribut %1 → boutique %2")
                               .arg(groupe.idGroupeAttribut)
                               .arg(idBoutique);
    std::exception_ptr echec;
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
        ParametresApi parametres;
        // The shop is named only in the URL; the document itself holds nothing about it.
        parametres.inserer(QStringLiteral("id_shop"), numeroAttribut(idBoutique));
        const QString url = HelperWorkerApi::construireUrlApi(
            _serveur, ressourceGroupesAttributs + u'/' + numeroAttribut(groupe.idGroupeAttribut), parametres, true);
        // If languesGroupe is empty, the names go out under language 1 alone, taken from nomGroupe
        // and nomPublicGroupe.
        const QString xml = _construireXmlGroupeAttributPourCreationOuModification(
            groupe.estGroupeCouleur, groupe.nomGroupe, groupe.nomPublicGroupe, groupe.positionGroupe,
            groupe.languesGroupe, groupe.typeGroupe, groupe.idGroupeAttribut);
        co_await HelperWorkerApi::executerRequetePostPutXml("PUT", entite, _debug, sourceWorkerAttributApi, url, xml,
                                                            true);
        // True means that no step raised an exception; the value returned by the request is not
        // examined.
        co_return true;
    } catch (...) {
        echec = std::current_exception();
    }
    // The prefix names both ends, for instance "groupe attribut 5 → shop 2: ", because the caller
    // receives only false and the log holds the cause.
    HelperApiCatalogue::journaliserEchec(
        _debug, sourceWorkerAttributApi, QStringLiteral("erreurs.erreur_association_boutique"), QStringLiteral("details"),
        QStringLiteral("groupe attribut %1 → shop %2: ").arg(groupe.idGroupeAttribut).arg(idBoutique), echec);
    co_return false;
}

QCoro::Task<QList<qint64>> WorkerAttributApi::supprimerGroupesAttributs(QList<qint64> ids)
{
    // An empty list ends here, before the configuration check, so it cannot fail.
    if (ids.isEmpty())
        co_return QList<qint64>();
    // Only the configuration check is covered by this try. An exception leaving the deletions
    // themselves passes to the caller without this log entry.
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
    } catch (...) {
        HelperApiCatalogue::journaliserEchec(_debug, sourceWorkerAttributApi,
                                             QStringLiteral("workers.erreur_suppression_groupes_attributs_api"),
                                             QStringLiteral("erreur"), QString(), std::current_exception());
        throw;
    }
    // Makes the label for each id. As a named local it lives in the coroutine's frame until the
    // awaited deletions end, even if the helper only keeps a reference to it.
    const std::function<QString(qint64)> entite = [](qint64 id) {
        return QStringLiteral("Groupe attribut (ID: %1)").arg(id);
    };
    co_return co_await HelperApiCatalogue::supprimerUnParUn(ressourceGroupesAttributs, ids, entite, _serveur, _debug,
                                                            sourceWorkerAttributApi);
}

// Follows the same steps as supprimerGroupesAttributs on the values' resource, with its own
// message and label; a change to the order of checks in one should be made in both.
QCoro::Task<QList<qint64>> WorkerAttributApi::supprimerValeursAttributs(QList<qint64> ids)
{
    if (ids.isEmpty())
        co_return QList<qint64>();
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
    } catch (...) {
        HelperApiCatalogue::journaliserEchec(_debug, sourceWorkerAttributApi,
                                             QStringLiteral("workers.erreur_suppression_attributs_api"),
                                             QStringLiteral("erreur"), QString(), std::current_exception());
        // A bare throw passes on the exception being handled, with its original type, once it has
        // been logged.
        throw;
    }
    const std::function<QString(qint64)> entite = [](qint64 id) { return QStringLiteral("Attribut (ID: %1)").arg(id); };
    co_return co_await HelperApiCatalogue::supprimerUnParUn(ressourceValeursAttributs, ids, entite, _serveur, _debug,
                                                            sourceWorkerAttributApi);
}
