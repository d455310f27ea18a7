/*
 * Reads, creates, updates and deletes product features and their values, and links features to a
 * shop. A read fetches features and values separately, then _parserCaracteristiquesDepuisJson
 * joins them by feature id. A creation or update checks the configuration, sends a JSON body to
 * the Admin API or an XML body otherwise, and logs a failure before raising it again; the shop
 * association returns false instead. The tasks reach _serveur and _debug through this, so the
 * worker must stay alive until they finish.
 */
#include "donnees/workers/api/worker_caracteristique_api.h"

#include "config/exceptions.h"
#include "donnees/workers/api/document_xml_api.h"
#include "donnees/workers/api/helper_api_catalogue.h"
#include "donnees/workers/api/helper_worker_api.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

#include <QHash>

namespace {

const QString sourceWorkerCaracteristiqueApi = QStringLiteral("WorkerCaracteristiqueApi");
// This name and the next serve both as the resource in request URLs and as the collection key
// under which elements are looked up in an answer, so changing one affects requests and parsing
// alike.
const QString ressourceCaracteristiques = QStringLiteral("product_features");
const QString ressourceValeursCaracteristiques = QStringLiteral("product_feature_values");

// Tests for the exact stored type, with no conversion: a string, a number or a null entry in the
// list gives false, and the parser then skips it.
bool estObjetCaracteristiqueApi(const QVariant& valeur)
{
    return valeur.typeId() == qMetaTypeId<Ligne>();
}

// One language element per translation, its text by the fallback rule when `repli`, else as
// it is; without translations one element for language 1 holding the argument.
QList<QPair<qint64, QString>> languesCaracteristique(const QList<QPair<qint64, QString>>& traductions,
                                                     const QString& argument, bool repli)
{
    // The argument is used directly only here: with no translations, the name "Taille" becomes the
    // single pair (1, "Taille").
    if (traductions.isEmpty())
        return {{1, argument}};
    // Without the fallback an empty translation is returned empty, and the argument plays no part
    // as soon as one translation exists.
    if (!repli)
        return traductions;
    // The fallback helper takes the whole list of texts and an index, so the texts are gathered
    // before the first one is resolved.
    QStringList textes;
    for (const auto& traduction : traductions)
        textes.append(traduction.second);
    // Language ids and order are those of the input; only the texts can change, so two
    // translations always give two pairs.
    QList<QPair<qint64, QString>> resultat;
    for (qsizetype i = 0; i < traductions.size(); ++i)
        resultat.append({traductions[i].first, HelperApiCatalogue::texteAvecRepli(textes, i, argument)});
    return resultat;
}

// Reduces feature translations to pairs of language id and text, the form languesCaracteristique
// accepts for features and values alike. The feature id held in each translation is left out.
QList<QPair<qint64, QString>> nomsCaracteristique(const QList<CaracteristiqueLangue>& traductions)
{
    QList<QPair<qint64, QString>> resultat;
    for (const CaracteristiqueLangue& t : traductions)
        resultat.append({t.idLangue, t.nom});
    return resultat;
}

// The same reduction for values, with the text taken from valeur; an empty list stays empty and so
// triggers the single element for language 1.
QList<QPair<qint64, QString>> textesValeurCaracteristique(const QList<ValeurCaracteristiqueLangue>& traductions)
{
    QList<QPair<qint64, QString>> resultat;
    for (const ValeurCaracteristiqueLangue& t : traductions)
        resultat.append({t.idLangue, t.valeur});
    return resultat;
}

} // namespace

WorkerCaracteristiqueApi::WorkerCaracteristiqueApi(std::shared_ptr<ServiceDebug> debug, Serveur serveur)
    : _debug(std::move(debug)), _serveur(std::move(serveur))
{
}

// --- Reads ---

QCoro::Task<QList<GroupeCaracteristique>>
WorkerCaracteristiqueApi::recupererCaracteristiquesPourBoutiqueAPI(qint64 idBoutique, bool seulementGroupes)
{
    // This check runs outside any try block here, so a configuration failure goes to the caller
    // without the log entry that the writes add.
    HelperWorkerApi::validerConfigurationApi(_serveur);
    // Both requests share these options, so features and values are filtered on the same shop:
    // idBoutique 3 sends the filter id_shop with "3" each time.
    OptionsLectureApi options;
    options.filtres.inserer(QStringLiteral("id_shop"), QString::number(idBoutique));
    options.ignorerBoutique = true;
    const QString caracteristiques = co_await HelperWorkerApi::executerRequeteGetJson(
        ressourceCaracteristiques, ressourceCaracteristiques, _serveur, _debug, sourceWorkerCaracteristiqueApi, options);
    // Starts as an empty collection so that the parser still gets an answer in the expected shape
    // when the values are not requested; every feature then ends up with an empty list of values.
    QString valeurs = HelperApiCatalogue::reponseCollection(ressourceValeursCaracteristiques, {});
    if (!seulementGroupes)
        valeurs = co_await HelperWorkerApi::executerRequeteGetJson(ressourceValeursCaracteristiques,
                                                                   ressourceValeursCaracteristiques, _serveur, _debug,
                                                                   sourceWorkerCaracteristiqueApi, options);
    co_return _parserCaracteristiquesDepuisJson(caracteristiques, valeurs, seulementGroupes);
}

// Reads features by their ids, and their values by the feature they belong to. No shop filter is
// set here, unlike in the read per shop.
QCoro::Task<QList<GroupeCaracteristique>>
WorkerCaracteristiqueApi::recupererGroupesCaracteristiquesParIdsAPI(QList<qint64> idsCaracteristiques)
{
    // Returns before the configuration check, so an empty list sends no request and succeeds even
    // with an unusable configuration.
    if (idsCaracteristiques.isEmpty())
        co_return QList<GroupeCaracteristique>();
    HelperWorkerApi::validerConfigurationApi(_serveur);
    // Feature ids go 800 to a request, as every read by ids does.
    const QStringList reponsesCaracteristiques = co_await HelperApiCatalogue::lireParTranches(
        ressourceCaracteristiques, QStringLiteral("filter[id]"), idsCaracteristiques, HelperWorkerApi::tailleLot,
        _serveur, _debug, sourceWorkerCaracteristiqueApi);
    // Values are looked up by owning feature, in slices of 200 ids and not the larger slice used
    // above, since one feature id can bring back many values. With 1000 feature ids this makes
    // five slices.
    const QStringList reponsesValeurs = co_await HelperApiCatalogue::lireParTranches(
        ressourceValeursCaracteristiques, QStringLiteral("filter[id_feature]"), idsCaracteristiques, 200, _serveur,
        _debug, sourceWorkerCaracteristiqueApi);
    // The parser takes one JSON text for the values, so the elements of all slices are unpacked
    // into one list and wrapped again as a single collection below.
    QVariantList valeurs;
    for (const QString& reponse : reponsesValeurs)
        valeurs += HelperApiCatalogue::elementsReponse(reponse, ressourceValeursCaracteristiques,
                                                       QStringLiteral("product_feature_value"));
    // value(0) gives an empty string if there is no answer at all, where an index access would be
    // out of range.
    QString caracteristiques = reponsesCaracteristiques.value(0);
    // A single answer goes to the parser as received. Only when the ids filled several slices are
    // the answers unpacked, joined in slice order and wrapped again.
    if (reponsesCaracteristiques.size() > 1) {
        QVariantList toutes;
        for (const QString& reponse : reponsesCaracteristiques)
            toutes += HelperApiCatalogue::elementsReponse(reponse, ressourceCaracteristiques,
                                                          QStringLiteral("product_feature"));
        caracteristiques = HelperApiCatalogue::reponseCollection(ressourceCaracteristiques, toutes);
    }
    co_return _parserCaracteristiquesDepuisJson(
        caracteristiques, HelperApiCatalogue::reponseCollection(ressourceValeursCaracteristiques, valeurs));
}

// Works in two passes: the values are first grouped by feature id, then each feature collects its
// own group. A feature without values is kept with an empty list, while a value whose feature is
// not in the answer never reaches the result.
QList<GroupeCaracteristique> WorkerCaracteristiqueApi::_parserCaracteristiquesDepuisJson(
    const QString& jsonCaracteristiques, const QString& jsonValeurs, bool seulementGroupes) const
{
    try {
        // Taken once, so all features and values of one call carry the same creation date. It is
        // the time of the reading, not a date sent by the shop.
        const DateHeure maintenant = DateHeure::maintenant();
        const QVariantList valeurs = HelperApiCatalogue::elementsReponse(jsonValeurs, ressourceValeursCaracteristiques,
                                                                         QStringLiteral("product_feature_value"));
        // Maps the shop's field name to the key used below: the text of "value" is found again
        // under "valeur". The two spellings must match the lookups further down.
        const MapOrdonnee<QString, QString> champsValeur{{QStringLiteral("value"), QStringLiteral("valeur")}};
        // Filled before the features are read, so the order in which the shop lists features and
        // values does not matter to the join.
        QHash<qint64, QList<_ValeurCaracteristique>> valeursParCaracteristique;
        for (const QVariant& element : valeurs) {
            if (!estObjetCaracteristiqueApi(element))
                continue;
            const Ligne item = element.value<Ligne>();
            _ValeurCaracteristique valeur;
            valeur.id = lecture::entier(item.valeur(QStringLiteral("id")));
            const qint64 idCaracteristique = lecture::entier(item.valeur(QStringLiteral("id_feature")));
            // A value needs its own id and that of its feature, both at least 1. One with id 12
            // and feature 0 is skipped, as it could not be attached to anything.
            if (valeur.id < 1 || idCaracteristique < 1)
                continue;
            valeur.estPersonnalisee = lecture::drapeauEntier(item.valeur(QStringLiteral("custom")));
            // With groups only, the texts are not parsed; a value present in the answer would
            // still be kept, with its id and custom flag but no text.
            if (!seulementGroupes) {
                const ChampsMultilingues textes = HelperWorkerApi::parserChampsMultilingues(champsValeur, item);
                // The main text is that of the first language in the container's order, whichever
                // language that is. first() needs a non-empty container, hence the test; without
                // languages the text stays at its default.
                if (!textes.isEmpty())
                    valeur.valeur = textes.first().value(QStringLiteral("valeur"));
                // Every language is kept, including the one already copied into the main text. For
                // value 12 with texts in languages 1 and 2, this adds two entries, both with
                // idValeur 12.
                for (auto it = textes.constBegin(); it != textes.constEnd(); ++it)
                    valeur.langues.append(ValeurCaracteristiqueLangue{.idValeur = valeur.id,
                                                                      .idLangue = it.key(),
                                                                      .valeur = it.value().value(QStringLiteral("valeur"))});
            }
            // operator[] creates the list for the first value of a feature; later ones are
            // appended, so values keep the order of the answer.
            valeursParCaracteristique[idCaracteristique].append(valeur);
        }

        const QVariantList caracteristiques = HelperApiCatalogue::elementsReponse(
            jsonCaracteristiques, ressourceCaracteristiques, QStringLiteral("product_feature"));
        // The same mapping for features: the shop's "name" is read back under "nom".
        const MapOrdonnee<QString, QString> champsCaracteristique{{QStringLiteral("name"), QStringLiteral("nom")}};
        QList<GroupeCaracteristique> resultat;
        for (const QVariant& element : caracteristiques) {
            if (!estObjetCaracteristiqueApi(element))
                continue;
            const Ligne item = element.value<Ligne>();
            GroupeCaracteristique caracteristique;
            caracteristique.idCaracteristique = lecture::entier(item.valeur(QStringLiteral("id")));
            // A feature without a usable id is dropped together with its values, since nothing
            // else could identify it in a later update or deletion.
            if (caracteristique.idCaracteristique < 1)
                continue;
            caracteristique.position = lecture::entier(item.valeur(QStringLiteral("position")));
            const ChampsMultilingues noms = HelperWorkerApi::parserChampsMultilingues(champsCaracteristique, item);
            // As for values, the first language found supplies the main name, and the full set
            // follows in languesCaracteristique.
            if (!noms.isEmpty())
                caracteristique.nomCaracteristique = noms.first().value(QStringLiteral("nom"));
            for (auto it = noms.constBegin(); it != noms.constEnd(); ++it)
                caracteristique.languesCaracteristique.append(
                    CaracteristiqueLangue{.idCaracteristique = caracteristique.idCaracteristique,
                                          .idLangue = it.key(),
                                          .nom = it.value().value(QStringLiteral("nom"))});
            // value() returns an empty list for a feature without values and adds nothing to the
            // hash. It also leaves the group in place, so a feature listed twice in the answer
            // gets its values both times.
            for (const _ValeurCaracteristique& valeur :
                 valeursParCaracteristique.value(caracteristique.idCaracteristique))
                caracteristique.valeurs.append(ValeurCaracteristique{.idValeurCaracteristique = valeur.id,
                                                                     .idCaracteristique = caracteristique.idCaracteristique,
                                                                     .valeur = valeur.valeur,
                                                                     .languesValeur = valeur.langues,
                                                                     .estPersonnalisee = valeur.estPersonnalisee,
                                                                     .dateCreation = maintenant});
            caracteristique.dateCreation = maintenant;
            resultat.append(caracteristique);
        }
        return resultat;
    } catch (...) {
        HelperApiCatalogue::journaliserEchec(_debug, sourceWorkerCaracteristiqueApi,
                                             QStringLiteral("workers.erreur_parsing_caracteristiques_api"),
                                             QStringLiteral("erreur"), QString(), std::current_exception());
        return {};
    }
}

// --- Bodies ---

QString WorkerCaracteristiqueApi::_construireXmlCaracteristiquePourCreationOuModification(
    const QString& nom, qint64 position, const QList<CaracteristiqueLangue>& traductions)
{
    // Creation body: it has no id element, and the fallback rule is applied to the names (last
    // argument true), so that a blank translation can be filled.
    DocumentXmlApi document(QStringLiteral("product_feature"));
    document.entier(QStringLiteral("position"), position)
        .languesEnOrdre(QStringLiteral("name"), languesCaracteristique(nomsCaracteristique(traductions), nom, true));
    return document.xml();
}

// Creation body of a value. It names its feature through id_feature but has no id of its own, and
// its texts go through the fallback rule.
QString WorkerCaracteristiqueApi::_construireXmlValeurCaracteristiquePourCreationOuModification(
    bool estPersonnalisee, qint64 idCaracteristique, const QList<ValeurCaracteristiqueLangue>& traductions,
    const QString& valeur)
{
    DocumentXmlApi document(QStringLiteral("product_feature_value"));
    document.entier(QStringLiteral("id_feature"), idCaracteristique)
        .drapeau(QStringLiteral("custom"), estPersonnalisee)
        .languesEnOrdre(QStringLiteral("value"),
                        languesCaracteristique(textesValeurCaracteristique(traductions), valeur, true));
    return document.xml();
}

// Update body: unlike the creation body it carries the id and sends the translations as given,
// without the fallback. The association to a shop uses it too.
QString WorkerCaracteristiqueApi::_construireXmlModificationCaracteristique(
    qint64 idCaracteristique, const QString& nom, qint64 position, const QList<CaracteristiqueLangue>& traductions)
{
    DocumentXmlApi document(QStringLiteral("product_feature"));
    document.entier(QStringLiteral("id"), idCaracteristique)
        .entier(QStringLiteral("position"), position)
        .languesEnOrdre(QStringLiteral("name"), languesCaracteristique(nomsCaracteristique(traductions), nom, false));
    return document.xml();
}

// Update body of a value. It carries both the value's id and the feature's id, in that order; both
// are plain integers, so swapping them would compile. The texts are sent without the fallback.
QString WorkerCaracteristiqueApi::_construireXmlModificationValeurCaracteristique(
    qint64 idValeur, bool estPersonnalisee, qint64 idCaracteristique,
    const QList<ValeurCaracteristiqueLangue>& traductions, const QString& valeur)
{
    DocumentXmlApi document(QStringLiteral("product_feature_value"));
    document.entier(QStringLiteral("id"), idValeur)
        .entier(QStringLiteral("id_feature"), idCaracteristique)
        .drapeau(QStringLiteral("custom"), estPersonnalisee)
        .languesEnOrdre(QStringLiteral("value"),
                        languesCaracteristique(textesValeurCaracteristique(traductions), valeur, false));
    return document.xml();
}

// One body for both creation and update through the Admin API, which is why it holds no id: an
// update hands the id to the request helper separately. Names are taken without the fallback, even
// for a creation.
Ligne WorkerCaracteristiqueApi::_construireJsonCaracteristique(const QString& nom, qint64 position,
                                                               const QList<CaracteristiqueLangue>& traductions)
{
    return Ligne{{QStringLiteral("position"), position},
                 {QStringLiteral("name"), HelperApiCatalogue::languesJson(
                                              languesCaracteristique(nomsCaracteristique(traductions), nom, false))}};
}

// Serves creation and update of a value in the same way, without the value's own id. The custom
// flag is written as the number 1 or 0, not as a boolean.
Ligne WorkerCaracteristiqueApi::_construireJsonValeurCaracteristique(
    qint64 idCaracteristique, bool estPersonnalisee, const QList<ValeurCaracteristiqueLangue>& traductions,
    const QString& valeur)
{
    return Ligne{{QStringLiteral("id_feature"), idCaracteristique},
                 {QStringLiteral("custom"), qint64(estPersonnalisee ? 1 : 0)},
                 {QStringLiteral("value"), HelperApiCatalogue::languesJson(languesCaracteristique(
                                               textesValeurCaracteristique(traductions), valeur, false))}};
}

// --- Writes ---

QCoro::Task<qint64> WorkerCaracteristiqueApi::ajouterCaracteristique(QString nom, qint64 position,
                                                                     QList<CaracteristiqueLangue> traductions)
{
    // A readable label for the request helpers. The feature has no id yet, so its name identifies
    // it.
    const QString entite = QStringLiteral("Caractéristique \"%1\"").arg(nom);
    // Keeps the failure beyond the catch block, so that logging and rethrowing happen after the
    // try. Every success path leaves by co_return, so the code after the block runs only with this
    // pointer set.
    std::exception_ptr echec;
    // The configuration check is inside the try, so its failure is logged like a refused request.
    // The co_await must stay inside as well: an exception of the request surfaces there, when the
    // coroutine resumes.
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
        if (_serveur.typeApi == TypeApi::adminApi) {
            const Ligne corps = _construireJsonCaracteristique(nom, position, traductions);
            co_return co_await HelperWorkerApi::executerRequetePostPutJson(ressourceCaracteristiques, corps, "POST",
                                                                           entite, _serveur, _debug,
                                                                           sourceWorkerCaracteristiqueApi);
        }
        const QString xml = _construireXmlCaracteristiquePourCreationOuModification(nom, position, traductions);
        const QString url = HelperWorkerApi::construireUrlApi(_serveur, ressourceCaracteristiques, {}, true);
        co_return co_await HelperWorkerApi::executerRequetePostPutXml("POST", entite, _debug,
                                                                      sourceWorkerCaracteristiqueApi, url, xml);
    } catch (...) {
        echec = std::current_exception();
    }
    HelperApiCatalogue::journaliserEchec(_debug, sourceWorkerCaracteristiqueApi,
                                         QStringLiteral("erreurs.erreur_ajout_caracteristique"),
                                         QStringLiteral("details"), QStringLiteral("via API: "), echec);
    // Raises the original exception again with its type intact, so the caller can still tell a
    // configuration failure from a request failure.
    std::rethrow_exception(echec);
}

// Follows the same path as ajouterCaracteristique, on the values resource. The arguments are taken
// by value because they must live in the coroutine across its suspension; a reference to a
// caller's temporary could dangle.
QCoro::Task<qint64> WorkerCaracteristiqueApi::ajouterValeurCaracteristique(qint64 idCaracteristique, QString valeur,
                                                                           bool estPersonnalisee,
                                                                           QList<ValeurCaracteristiqueLangue> traductions)
{
    const QString entite = QStringLiteral("Valeur caractéristique \"%1\"").arg(valeur);
    std::exception_ptr echec;
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
        if (_serveur.typeApi == TypeApi::adminApi) {
            const Ligne corps =
                _construireJsonValeurCaracteristique(idCaracteristique, estPersonnalisee, traductions, valeur);
            co_return co_await HelperWorkerApi::executerRequetePostPutJson(ressourceValeursCaracteristiques, corps,
                                                                           "POST", entite, _serveur, _debug,
                                                                           sourceWorkerCaracteristiqueApi);
        }
        // The XML builder takes the flag before the feature id, the JSON builder above the
        // reverse. As bool and qint64 convert into each other, a swapped call would compile and
        // send wrong data.
        const QString xml = _construireXmlValeurCaracteristiquePourCreationOuModification(
            estPersonnalisee, idCaracteristique, traductions, valeur);
        const QString url = HelperWorkerApi::construireUrlApi(_serveur, ressourceValeursCaracteristiques, {}, true);
        co_return co_await HelperWorkerApi::executerRequetePostPutXml("POST", entite, _debug,
                                                                      sourceWorkerCaracteristiqueApi, url, xml);
    } catch (...) {
        echec = std::current_exception();
    }
    HelperApiCatalogue::journaliserEchec(_debug, sourceWorkerCaracteristiqueApi,
                                         QStringLiteral("erreurs.erreur_ajout_valeur_caracteristique"),
                                         QStringLiteral("details"), QStringLiteral("via API: "), echec);
    std::rethrow_exception(echec);
}

// Replaces position and names together: both bodies write every field, so the caller must pass the
// current value of whatever should stay unchanged.
QCoro::Task<> WorkerCaracteristiqueApi::modifierCaracteristique(qint64 idCaracteristique, QString nom,
                                                                qint64 position,
                                                                QList<CaracteristiqueLangue> traductions)
{
    const QString entite = QStringLiteral("Caractéristique ID %1").arg(idCaracteristique);
    std::exception_ptr echec;
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
        if (_serveur.typeApi == TypeApi::adminApi) {
            const Ligne corps = _construireJsonCaracteristique(nom, position, traductions);
            // The JSON body has no id, so the last argument tells the helper which feature to
            // update.
            co_await HelperWorkerApi::executerRequetePostPutJson(ressourceCaracteristiques, corps, "PUT", entite,
                                                                 _serveur, _debug, sourceWorkerCaracteristiqueApi,
                                                                 idCaracteristique);
            co_return;
        }
        // The XML route needs the id twice, in the body and at the end of the URL: feature 7 gives
        // product_features/7 and an id element holding 7. Both come from the same variable and
        // must agree.
        const QString xml = _construireXmlModificationCaracteristique(idCaracteristique, nom, position, traductions);
        const QString url = HelperWorkerApi::construireUrlApi(
            _serveur, ressourceCaracteristiques + u'/' + QString::number(idCaracteristique));
        co_await HelperWorkerApi::executerRequetePostPutXml("PUT", entite, _debug, sourceWorkerCaracteristiqueApi, url,
                                                            xml, true);
        co_return;
    } catch (...) {
        echec = std::current_exception();
    }
    // The id variant of the logging helper is used, as an existing feature can be named by its id
    // where a creation had only a text.
    HelperApiCatalogue::journaliserEchecId(_debug, sourceWorkerCaracteristiqueApi,
                                           QStringLiteral("workers.erreur_modification_caracteristique_api"), idCaracteristique, echec);
    std::rethrow_exception(echec);
}

// Updates one value. idValeur selects the value to change, while idCaracteristique only fills the
// id_feature field, so a mix-up of the two would address another value.
QCoro::Task<> WorkerCaracteristiqueApi::modifierValeurCaracteristique(bool estPersonnalisee, qint64 idCaracteristique,
                                                                      qint64 idValeur,
                                                                      QList<ValeurCaracteristiqueLangue> traductions,
                                                                      QString valeur)
{
    const QString entite = QStringLiteral("Valeur de caractéristique ID %1").arg(idValeur);
    std::exception_ptr echec;
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
        if (_serveur.typeApi == TypeApi::adminApi) {
            const Ligne corps =
                _construireJsonValeurCaracteristique(idCaracteristique, estPersonnalisee, traductions, valeur);
            // The value's id travels as the last argument; idCaracteristique is already inside the
            // body.
            co_await HelperWorkerApi::executerRequetePostPutJson(ressourceValeursCaracteristiques, corps, "PUT",
                                                                 entite, _serveur, _debug,
                                                                 sourceWorkerCaracteristiqueApi, idValeur);
            co_return;
        }
        const QString xml = _construireXmlModificationValeurCaracteristique(idValeur, estPersonnalisee,
                                                                            idCaracteristique, traductions, valeur);
        // The path ends with the value's id, not the feature's: value 12 of feature 7 is updated
        // at product_feature_values/12.
        const QString url = HelperWorkerApi::construireUrlApi(
            _serveur, ressourceValeursCaracteristiques + u'/' + QString::number(idValeur));
        co_await HelperWorkerApi::executerRequetePostPutXml("PUT", entite, _debug, sourceWorkerCaracteristiqueApi, url,
                                                            xml, true);
        co_return;
    } catch (...) {
        echec = std::current_exception();
    }
    HelperApiCatalogue::journaliserEchecId(_debug, sourceWorkerCaracteristiqueApi,
                                           QStringLiteral("workers.erreur_modification_valeur_caracteristique_api"), idValeur, echec);
    std::rethrow_exception(echec);
}

// Links a feature to a shop by sending the feature again as an update, with the shop named in the
// URL. Failures of all kinds, including a bad configuration, are logged and become false, so a
// caller that ignores the result misses them.
QCoro::Task<bool> WorkerCaracteristiqueApi::associerCaracteristiqueABoutique(GroupeCaracteristique caracteristique,
                                                                             qint64 idBoutique)
{
    const QString entite = QStringLiteral("Association caractéristique %1 → boutique %2")
                               .arg(caracteristique.idCaracteristique)
                               .arg(idBoutique);
    std::exception_ptr echec;
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
        ParametresApi parametres;
        // The shop appears only as a URL parameter, id_shop; the body below says nothing about it.
        parametres.inserer(QStringLiteral("id_shop"), QString::number(idBoutique));
        const QString url = HelperWorkerApi::construireUrlApi(
            _serveur, ressourceCaracteristiques + u'/' + QString::number(caracteristique.idCaracteristique), parametres,
            true);
        // The body is a full update, so position and names are written from the caller's object;
        // an outdated copy would send outdated data. The feature's values are not part of it. If
        // there are no translations, nomCaracteristique goes out for language 1.
        const QString xml = _construireXmlModificationCaracteristique(
            caracteristique.idCaracteristique, caracteristique.nomCaracteristique, caracteristique.position,
            caracteristique.languesCaracteristique);
        co_await HelperWorkerApi::executerRequetePostPutXml("PUT", entite, _debug, sourceWorkerCaracteristiqueApi, url,
                                                            xml, true);
        // Reached only when the request raised nothing, which is all that true means here.
        co_return true;
    } catch (...) {
        echec = std::current_exception();
    }
    HelperApiCatalogue::journaliserEchec(
        _debug, sourceWorkerCaracteristiqueApi, QStringLiteral("erreurs.erreur_association_boutique"),
        QStringLiteral("details"),
        QStringLiteral("caractéristique %1 → shop %2: ").arg(caracteristique.idCaracteristique).arg(idBoutique), echec);
    co_return false;
}

// Deletes features one at a time through the shared helper and returns its list unchanged.
QCoro::Task<QList<qint64>> WorkerCaracteristiqueApi::supprimerCaracteristiques(QList<qint64> ids)
{
    // Nothing to delete ends the task before the configuration is looked at, so an empty list can
    // neither fail nor log.
    if (ids.isEmpty())
        co_return QList<qint64>();
    // Checked once before the loop of deletions, so that a bad configuration is logged and raised
    // a single time, before any deletion is sent.
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
    } catch (...) {
        HelperApiCatalogue::journaliserEchec(_debug, sourceWorkerCaracteristiqueApi,
                                             QStringLiteral("erreurs.erreur_recuperation_donnees"),
                                             QStringLiteral("details"), QString(), std::current_exception());
        throw;
    }
    // Builds the label of each deletion from its id, for example "Caractéristique (ID: 7)". It
    // captures nothing, so it holds no reference that could expire while the task is suspended.
    const std::function<QString(qint64)> entite = [](qint64 id) {
        return QStringLiteral("Caractéristique (ID: %1)").arg(id);
    };
    co_return co_await HelperApiCatalogue::supprimerUnParUn(ressourceCaracteristiques, ids, entite, _serveur, _debug,
                                                            sourceWorkerCaracteristiqueApi);
}

// The same sequence for values, with its own message key for a configuration failure. The ids must
// be value ids: a feature id passed here would be taken for the value with that number.
QCoro::Task<QList<qint64>> WorkerCaracteristiqueApi::supprimerValeursCaracteristiques(QList<qint64> ids)
{
    if (ids.isEmpty())
        co_return QList<qint64>();
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
    } catch (...) {
        HelperApiCatalogue::journaliserEchec(_debug, sourceWorkerCaracteristiqueApi,
                                             QStringLiteral("workers.erreur_suppression_valeurs_caracteristiques_api"),
                                             QStringLiteral("erreur"), QString(), std::current_exception());
        throw;
    }
    const std::function<QString(qint64)> entite = [](qint64 id) {
        return QStringLiteral("Valeur caractéristique (ID: %1)").arg(id);
    };
    co_return co_await HelperApiCatalogue::supprimerUnParUn(ressourceValeursCaracteristiques, ids, entite, _serveur,
                                                            _debug, sourceWorkerCaracteristiqueApi);
}
