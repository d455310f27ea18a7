/*
 * Reads, creates, updates, associates and deletes one kind of shop entity, the description given
 * at construction supplying its names, options and error keys. Full reads pass their answer to
 * parser, which turns rows into neutral records, while lireMinimales decodes its own. Full writes
 * go the other way: languesCorps settles the texts, construireXml or construireJson lays them out,
 * and HelperWorkerApi sends the body. Each operation validates the server configuration before its
 * request. Creations and updates log a failure and raise it again, while associer logs it and
 * answers false.
 */
#include "donnees/workers/api/marques_fournisseurs_api.h"

#include "config/exceptions.h"
#include "donnees/workers/api/document_xml_api.h"
#include "donnees/workers/api/helper_api_catalogue.h"
#include "donnees/workers/api/lecture_reponse_api.h"
#include "donnees/workers/api/helper_worker_api.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/json_ordonne.h"
#include "plateforme/traductions.h"
#include "services/utils/helper_texte.h"
#include "services/utils/service_debug.h"

namespace {

bool estObjetMarqueFournisseur(const QVariant& valeur)
{
    return valeur.typeId() == qMetaTypeId<Ligne>();
}

// The shop's "2025-01-31 10:00:00" or ISO-8601; the time of reading otherwise.
DateHeure dateMarqueFournisseur(const QVariant& valeur)
{
    // The type is tested first, so a missing member or a number takes the current time without any
    // attempt to parse it. A date obtained this way differs from one read to the next, so it
    // cannot serve to detect a change in the shop.
    if (valeur.typeId() != QMetaType::QString || lecture::estDateZero(valeur))
        return DateHeure::maintenant();
    return DateHeure::lire(valeur.toString()).value_or(DateHeure::maintenant());
}

using TexteMarqueFournisseur = QString (*)(const TextesMarqueFournisseurApi&);

// Pairs each language id with the one text that `texte` picks, in the order of the list. The
// picker is a plain function pointer, so the lambdas passed here cannot capture anything.
QList<QPair<qint64, QString>> languesMarqueFournisseur(const QList<TextesMarqueFournisseurApi>& langues,
                                                       TexteMarqueFournisseur texte)
{
    QList<QPair<qint64, QString>> resultat;
    for (const TextesMarqueFournisseurApi& l : langues)
        resultat.append({l.idLangue, texte(l)});
    return resultat;
}

} // namespace

// The tasks started on this object go on using its members after they resume from a request, so it
// must outlive them. Their own parameters are taken by value, which keeps them in the coroutine's
// frame across each suspension.
ApiMarquesFournisseurs::ApiMarquesFournisseurs(RessourceMarquesFournisseursApi description,
                                               std::shared_ptr<ServiceDebug> debug, Serveur serveur)
    : _description(std::move(description)), _debug(std::move(debug)), _serveur(std::move(serveur))
{
}

QString ApiMarquesFournisseurs::entite(const QString& nom) const
{
    return QStringLiteral("%1 \"%2\"").arg(_description.libelle, nom);
}

// --- Reads ---

QCoro::Task<QList<MarqueFournisseurApi>> ApiMarquesFournisseurs::lirePourBoutique(qint64 idBoutique)
{
    HelperWorkerApi::validerConfigurationApi(_serveur);
    OptionsLectureApi options;
    // The shop comes from the argument, not from the server's settings, hence the explicit filter
    // together with ignorerBoutique.
    options.filtres.inserer(QStringLiteral("id_shop"), QString::number(idBoutique));
    options.ignorerBoutique = true;
    const QString json = co_await HelperWorkerApi::executerRequeteGetJson(
        _description.ressource, _description.ressource, _serveur, _debug, _description.source, options);
    co_return parser(json);
}

QCoro::Task<std::optional<MarqueFournisseurApi>> ApiMarquesFournisseurs::lireParId(qint64 id)
{
    HelperWorkerApi::validerConfigurationApi(_serveur);
    OptionsLectureApi options;
    QString chemin = _description.ressource;
    // For id 7 of "manufacturers" the path becomes "manufacturers/7"; without lectureParChemin the
    // path stays "manufacturers" and the id travels in the filter.
    if (_description.lectureParChemin)
        chemin += u'/' + QString::number(id);
    else
        options.filtres.inserer(QStringLiteral("filter[id]"), HelperApiCatalogue::filtreIds({id}));
    const QString json = co_await HelperWorkerApi::executerRequeteGetJson(_description.ressource, chemin, _serveur,
                                                                          _debug, _description.source, options);
    const QList<MarqueFournisseurApi> lus = parser(json);
    // Both ways of asking end in a list, so one test serves them. When echecParsingLeve is false,
    // parser also gives an empty list for an undecodable answer, and the caller then gets nothing,
    // just as for an id without a row.
    if (lus.isEmpty())
        co_return std::nullopt;
    co_return lus.first();
}

QCoro::Task<QList<Ligne>> ApiMarquesFournisseurs::lireMinimales()
{
    HelperWorkerApi::validerConfigurationApi(_serveur);
    OptionsLectureApi options;
    options.filtres.inserer(QStringLiteral("display"), QStringLiteral("[id,name]"));
    // Goes with the display filter above: this read wants two members per row, not the full rows
    // that parser needs.
    options.forcerDisplayFull = false;
    const QString json = co_await HelperWorkerApi::executerRequeteGetJson(
        _description.ressource, _description.ressource, _serveur, _debug, _description.source, options);
    QString erreurLecture;
    const QVariant decode = lireJson(json.toUtf8(), &erreurLecture);
    // Tested whatever echecParsingLeve says: an answer whose root is not an object raises here, so
    // a caller never takes it for an empty collection.
    if (!estObjetMarqueFournisseur(decode))
        throw ErreurFormat(traduire(QStringLiteral("erreurs.reponse_json_illisible"),
                                    {{QStringLiteral("erreur"), erreurLecture}}));
    const QVariant membre = decode.value<Ligne>().valeur(_description.ressource);
    QList<Ligne> resultat;
    // An object that holds no list under the resource's name counts as no items, not as a failure.
    if (membre.typeId() != QMetaType::QVariantList)
        co_return resultat;
    for (const QVariant& element : membre.toList()) {
        // An item that is not an object is replaced by an empty row, so it goes through the same
        // id test as the others instead of needing a branch of its own.
        const Ligne item = estObjetMarqueFournisseur(element) ? element.value<Ligne>() : Ligne();
        const QVariant valeurId = item.valeur(QStringLiteral("id"));
        const qint64 id = lecture::entier(valeurId);
        // As in a full read: a row without a usable id would name nothing in the shop.
        if (id < 1) {
            // The warning quotes the id as text, as the shop gave it, because the converted number
            // would no longer show what was wrong with it.
            _debug->avertissement(traduire(QStringLiteral("messages_workers.element_id_invalide_ignore"),
                                           {{QStringLiteral("ressource"), _description.ressource},
                                            {QStringLiteral("id"), lecture::texte(valeurId)}}),
                                  _description.source);
            continue;
        }
        // With cleIdMinimale "id_manufacturer", an item of id 7 comes out as a row holding
        // "id_manufacturer" = 7 and its "name". The id is stored as a number, whatever form it had
        // in the answer.
        resultat.append(Ligne{{_description.cleIdMinimale, id},
                              {QStringLiteral("name"), lecture::texte(item.valeur(QStringLiteral("name")))}});
    }
    co_return resultat;
}

// Works in two stages: the whole answer is decoded first, and only a failure there can be raised
// or turned into an empty list by echecParsingLeve. The rows are then read one by one, outside
// that try, and an unusable row is dropped without losing its neighbours.
QList<MarqueFournisseurApi> ApiMarquesFournisseurs::parser(const QString& json) const
{
    QVariantList elements;
    try {
        elements = HelperApiCatalogue::elementsReponse(json, _description.ressource, _description.singulier);
    } catch (...) {
        // This resource prefers an empty list, and nothing is logged here, so the caller cannot
        // tell this case from a collection without items.
        if (!_description.echecParsingLeve)
            return {};
        // Masked once and used twice below, in the translated message and as the separate detail,
        // so neither carries the raw text.
        const QString texte = lecture_api::texteErreurMasque(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("workers.erreur_parsing_fournisseurs_api"),
                                {{QStringLiteral("erreur"), texte}}),
                       _description.source, std::nullopt, texte);
        // Rethrows the exception being handled, not a new one, so callers can still tell its type.
        throw;
    }
    // Maps the shop's member names to the keys looked up again when the language records are
    // filled below. The two spellings of a key must stay identical: "metaTitre" here has to be
    // "metaTitre" there.
    MapOrdonnee<QString, QString> champs{{QStringLiteral("description"), QStringLiteral("description")}};
    if (_description.descriptionCourte)
        champs.inserer(QStringLiteral("short_description"), QStringLiteral("descriptionCourte"));
    champs.inserer(QStringLiteral("meta_title"), QStringLiteral("metaTitre"));
    champs.inserer(QStringLiteral("meta_description"), QStringLiteral("metaDescription"));
    champs.inserer(QStringLiteral("meta_keywords"), QStringLiteral("metaMotsCles"));

    QList<MarqueFournisseurApi> resultat;
    for (const QVariant& element : std::as_const(elements)) {
        if (!estObjetMarqueFournisseur(element))
            continue;
        const Ligne item = element.value<Ligne>();
        MarqueFournisseurApi lu;
        lu.id = lecture::entier(item.valeur(QStringLiteral("id")));
        // Skipped without a warning, unlike in lireMinimales. The test also ensures that a record
        // in the result has an id of at least 1, so the default 0 of the struct never leaves this
        // method.
        if (lu.id < 1)
            continue;
        lu.nom = lecture::texte(item.valeur(QStringLiteral("name")));
        // Compared as text, so the exact text "1" is needed: "0", an empty text or "true" all read
        // as inactive.
        lu.active = lecture::texte(item.valeur(QStringLiteral("active"))) == QLatin1String("1");
        lu.dateCreation = dateMarqueFournisseur(item.valeur(QStringLiteral("date_add")));
        lu.dateModification = dateMarqueFournisseur(item.valeur(QStringLiteral("date_upd")));
        const ChampsMultilingues textes = HelperWorkerApi::parserChampsMultilingues(champs, item);
        // The map is keyed by language id, so a language has one record holding all its texts.
        // When short_description was not asked for above, the lookup of descriptionCourte has no
        // entry from it.
        for (auto it = textes.constBegin(); it != textes.constEnd(); ++it)
            lu.langues.append(TextesMarqueFournisseurApi{
                .idLangue = it.key(),
                .description = it.value().value(QStringLiteral("description")),
                .descriptionCourte = it.value().value(QStringLiteral("descriptionCourte")),
                .metaTitre = it.value().value(QStringLiteral("metaTitre")),
                .metaDescription = it.value().value(QStringLiteral("metaDescription")),
                .metaMotsCles = it.value().value(QStringLiteral("metaMotsCles"))});
        const QVariant associations = item.valeur(QStringLiteral("associations"));
        // Each level is tested before it is opened. A row without associations, or whose "shops"
        // is not a list, is still kept, with an empty shopIds.
        if (estObjetMarqueFournisseur(associations)) {
            const QVariant boutiques = associations.value<Ligne>().valeur(QStringLiteral("shops"));
            if (boutiques.typeId() == QMetaType::QVariantList) {
                for (const QVariant& boutique : boutiques.toList()) {
                    if (!estObjetMarqueFournisseur(boutique))
                        continue;
                    const qint64 idBoutique = lecture::entier(boutique.value<Ligne>().valeur(QStringLiteral("id")));
                    // Shop ids 2, 0 and 5 give {2, 5}: the order is kept, and a repeated id would
                    // be kept twice.
                    if (idBoutique > 0)
                        lu.shopIds.append(idBoutique);
                }
            }
        }
        resultat.append(lu);
    }
    return resultat;
}

// --- Bodies ---

QList<TextesMarqueFournisseurApi> ApiMarquesFournisseurs::languesCorps(
    const std::optional<QString>& description, const QString& nom,
    const std::optional<QList<TextesMarqueFournisseurApi>>& traductions) const
{
    // Translations win outright: the description is then ignored, not merged in. An empty list
    // counts as none given and falls through to the description, which associer relies on since it
    // always passes a list.
    if (traductions && !traductions->isEmpty())
        return *traductions;
    // An empty description is treated like a missing one, so it does not blank the texts in the
    // shop's language 1: the body simply carries no text.
    if (!description || description->isEmpty())
        return {};
    // The meta description is cut first and cleaned afterwards, so the limit of 255 applies to the
    // raw description. A description of 230 characters therefore stays whole there, but is cut for
    // the short description, whose limit is 200.
    return {TextesMarqueFournisseurApi{.idLangue = 1,
                                       .description = *description,
                                       .descriptionCourte = HelperTexte::tronquer(*description, 200),
                                       .metaTitre = HelperTexte::tronquer(nom, 128),
                                       .metaDescription =
                                           HelperTexte::nettoyerPourMeta(HelperTexte::tronquer(*description, 255)),
                                       .metaMotsCles = QString()}};
}

QString ApiMarquesFournisseurs::construireXml(bool active, const std::optional<QString>& description,
                                              const QString& nom,
                                              const std::optional<QList<TextesMarqueFournisseurApi>>& traductions,
                                              std::optional<qint64> id) const
{
    DocumentXmlApi document(_description.singulier);
    // Present for updates and associations, whose body names the entity as their URL does; a
    // creation leaves it out.
    if (id)
        document.entier(QStringLiteral("id"), *id);
    document.texte(QStringLiteral("name"), nom).drapeau(QStringLiteral("active"), active);
    const QList<TextesMarqueFournisseurApi> langues = languesCorps(description, nom, traductions);
    // Without texts the document ends here with the name, the active flag and, if given, the id.
    // No empty language element is written.
    if (langues.isEmpty())
        return document.xml();
    // All the text elements below are built from the same `langues`, so they list the same
    // languages in the same order, even where a text is empty.
    document.languesEnOrdre(QStringLiteral("description"),
                            languesMarqueFournisseur(langues, [](const TextesMarqueFournisseurApi& l) { return l.description; }));
    if (_description.descriptionCourte)
        document.languesEnOrdre(QStringLiteral("short_description"),
                                languesMarqueFournisseur(langues, [](const TextesMarqueFournisseurApi& l) {
                                    return l.descriptionCourte;
                                }));
    document
        .languesEnOrdre(QStringLiteral("meta_title"),
                        languesMarqueFournisseur(langues, [](const TextesMarqueFournisseurApi& l) { return l.metaTitre; }))
        .languesEnOrdre(QStringLiteral("meta_description"),
                        languesMarqueFournisseur(langues,
                                                 [](const TextesMarqueFournisseurApi& l) { return l.metaDescription; }))
        .languesEnOrdre(QStringLiteral("meta_keywords"),
                        languesMarqueFournisseur(langues,
                                                 [](const TextesMarqueFournisseurApi& l) { return l.metaMotsCles; }));
    return document.xml();
}

Ligne ApiMarquesFournisseurs::construireJson(bool active, const std::optional<QString>& description,
                                             const QString& nom,
                                             const std::optional<QList<TextesMarqueFournisseurApi>>& traductions) const
{
    // The JSON counterpart of construireXml, with the same cases and member names. It holds no id:
    // modifier hands that to the request separately. The active flag is a real boolean here, not
    // the XML document's flag element.
    Ligne corps{{QStringLiteral("name"), nom}, {QStringLiteral("active"), active}};
    const QList<TextesMarqueFournisseurApi> langues = languesCorps(description, nom, traductions);
    if (langues.isEmpty())
        return corps;
    corps.inserer(QStringLiteral("description"),
                  HelperApiCatalogue::languesJson(languesMarqueFournisseur(
                      langues, [](const TextesMarqueFournisseurApi& l) { return l.description; })));
    // Same switch as in parser and construireXml: a resource without short descriptions must
    // neither read nor send this member.
    if (_description.descriptionCourte)
        corps.inserer(QStringLiteral("short_description"),
                      HelperApiCatalogue::languesJson(languesMarqueFournisseur(
                          langues, [](const TextesMarqueFournisseurApi& l) { return l.descriptionCourte; })));
    corps.inserer(QStringLiteral("meta_title"),
                  HelperApiCatalogue::languesJson(languesMarqueFournisseur(
                      langues, [](const TextesMarqueFournisseurApi& l) { return l.metaTitre; })));
    corps.inserer(QStringLiteral("meta_description"),
                  HelperApiCatalogue::languesJson(languesMarqueFournisseur(
                      langues, [](const TextesMarqueFournisseurApi& l) { return l.metaDescription; })));
    corps.inserer(QStringLiteral("meta_keywords"),
                  HelperApiCatalogue::languesJson(languesMarqueFournisseur(
                      langues, [](const TextesMarqueFournisseurApi& l) { return l.metaMotsCles; })));
    return corps;
}

// --- Writes ---

QCoro::Task<qint64> ApiMarquesFournisseurs::ajouter(bool active, std::optional<QString> description, QString nom,
                                                    std::optional<QList<TextesMarqueFournisseurApi>> traductions)
{
    // Filled only by the catch. Success leaves through a co_return inside the try, so the code
    // after the handler runs for failures alone.
    std::exception_ptr echec;
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
        // The admin API takes a JSON body, any other kind of API the XML document. Building the
        // body is inside the try too, so its failures are logged like those of the request.
        if (_serveur.typeApi == TypeApi::adminApi) {
            const Ligne corps = construireJson(active, description, nom, traductions);
            co_return co_await HelperWorkerApi::executerRequetePostPutJson(_description.ressource, corps, "POST",
                                                                           entite(nom), _serveur, _debug,
                                                                           _description.source);
        }
        const QString xml = construireXml(active, description, nom, traductions);
        const QString url = HelperWorkerApi::construireUrlApi(_serveur, _description.ressource);
        co_return co_await HelperWorkerApi::executerRequetePostPutXml("POST", entite(nom), _debug, _description.source,
                                                                      url, xml);
    } catch (...) {
        echec = std::current_exception();
    }
    HelperApiCatalogue::journaliserEchec(_debug, _description.source, _description.cleAjout, QStringLiteral("details"),
                                         QStringLiteral("via API: "), echec);
    // The caller receives the original exception, once it has been logged.
    std::rethrow_exception(echec);
}

QCoro::Task<> ApiMarquesFournisseurs::modifier(qint64 id, bool active, QString nom, QList<qint64> shopIds,
                                               std::optional<QList<TextesMarqueFournisseurApi>> traductions)
{
    std::exception_ptr echec;
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
        // With shopIds {3, 5} this single request addresses shop 3, and shop 5 is not sent
        // anything. An empty list is tested first because first() needs an element.
        const std::optional<qint64> boutique =
            shopIds.isEmpty() ? std::nullopt : std::optional<qint64>(shopIds.first());
        if (_serveur.typeApi == TypeApi::adminApi) {
            // No description is passed, so without translations the body holds only the name and
            // the active flag, and languesCorps adds no text derived from the name.
            const Ligne corps = construireJson(active, std::nullopt, nom, traductions);
            co_await HelperWorkerApi::executerRequetePostPutJson(_description.ressource, corps, "PUT", entite(nom),
                                                                 _serveur, _debug, _description.source, id, boutique);
            co_return;
        }
        const QString xml = construireXml(active, std::nullopt, nom, traductions, id);
        ParametresApi parametres;
        if (boutique)
            parametres.inserer(QStringLiteral("id_shop"), QString::number(*boutique));
        // The last argument is true exactly when id_shop was added to the parameters; keep the two
        // in step.
        const QString url = HelperWorkerApi::construireUrlApi(
            _serveur, _description.ressource + u'/' + QString::number(id), parametres, boutique.has_value());
        co_await HelperWorkerApi::executerRequetePostPutXml("PUT", entite(nom), _debug, _description.source, url, xml,
                                                            true);
        co_return;
    } catch (...) {
        echec = std::current_exception();
    }
    HelperApiCatalogue::journaliserEchec(_debug, _description.source, _description.cleModification,
                                         QStringLiteral("details"), QStringLiteral("via API: "), echec);
    std::rethrow_exception(echec);
}

QCoro::Task<> ApiMarquesFournisseurs::modifierChamps(qint64 id, QList<ValeurChampDistant> champs,
                                                     std::optional<qint64> idShop)
{
    std::exception_ptr echec;
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
        const QString xml = DocumentXmlApi::champsSeuls(_description.singulier, id, champs);
        // Missing, 0 and negative ids all mean that no shop is named. The presence test comes
        // first, since an empty optional must not be dereferenced.
        const bool boutique = idShop && *idShop > 0;
        ParametresApi parametres;
        if (boutique)
            parametres.inserer(QStringLiteral("id_shop"), QString::number(*idShop));
        const QString url = HelperWorkerApi::construireUrlApi(
            _serveur, _description.ressource + u'/' + QString::number(id), parametres, boutique);
        // No name is known here, so the request is labelled by id, for example "Marque 12".
        const QString libelle = QStringLiteral("%1 %2").arg(_description.libelle).arg(id);
        co_await HelperWorkerApi::executerRequetePostPutXml("PUT", libelle, _debug, _description.source, url, xml, true);
        co_return;
    } catch (...) {
        echec = std::current_exception();
    }
    HelperApiCatalogue::journaliserEchec(_debug, _description.source, _description.cleModification,
                                         QStringLiteral("details"), QStringLiteral("via API: "), echec);
    std::rethrow_exception(echec);
}

QCoro::Task<bool> ApiMarquesFournisseurs::associer(qint64 id, bool active, std::optional<QString> description,
                                                   QString nom, QList<TextesMarqueFournisseurApi> langues,
                                                   qint64 idBoutique)
{
    // Built before the try because it only labels the request; for brand 7 and shop 2 it reads
    // "Association marque 7 → boutique 2".
    const QString entiteAssociation =
        QStringLiteral("Association %1 %2 → boutique %3").arg(_description.motAssociation).arg(id).arg(idBoutique);
    std::exception_ptr echec;
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
        // `langues` becomes an optional that always holds a list. If that list is empty,
        // languesCorps falls back to the description, so the association can still carry texts.
        const QString xml = construireXml(active, description, nom, langues, id);
        ParametresApi parametres;
        parametres.inserer(QStringLiteral("id_shop"), QString::number(idBoutique));
        // Here id_shop is always set, so the last argument is a constant true, where the updates
        // compute it.
        const QString url = HelperWorkerApi::construireUrlApi(
            _serveur, _description.ressource + u'/' + QString::number(id), parametres, true);
        co_await HelperWorkerApi::executerRequetePostPutXml("PUT", entiteAssociation, _debug, _description.source, url,
                                                            xml, true);
        co_return true;
    } catch (...) {
        echec = std::current_exception();
    }
    HelperApiCatalogue::journaliserEchec(
        _debug, _description.source, QStringLiteral("erreurs.erreur_association_boutique"), QStringLiteral("details"),
        QStringLiteral("%1 %2 → shop %3: ").arg(_description.motAssociation).arg(id).arg(idBoutique), echec);
    // The failure stops here: a caller associating several shops can go on after a refusal, but
    // must look at the result to notice it.
    co_return false;
}

QCoro::Task<QList<qint64>> ApiMarquesFournisseurs::supprimer(QList<qint64> ids)
{
    // Returns before the configuration is checked, so an empty request neither fails nor logs
    // anything on a badly configured server.
    if (ids.isEmpty())
        co_return QList<qint64>();
    try {
        // Checked once for the whole batch, before any deletion, so a configuration failure is
        // raised while nothing has been deleted yet.
        HelperWorkerApi::validerConfigurationApi(_serveur);
    } catch (...) {
        HelperApiCatalogue::journaliserEchec(_debug, _description.source, _description.cleSuppression,
                                             _description.parametreSuppression, _description.prefixeSuppression,
                                             std::current_exception());
        throw;
    }
    const QString libelle = _description.libelle;
    // Labels each deletion, for example "Marque (ID: 7)". It captures its own copy of the label,
    // not `this`, and the named function object stays in this coroutine's frame until the awaited
    // deletions end.
    const std::function<QString(qint64)> entiteSuppression = [libelle](qint64 id) {
        return QStringLiteral("%1 (ID: %2)").arg(libelle).arg(id);
    };
    co_return co_await HelperApiCatalogue::supprimerUnParUn(_description.ressource, ids, entiteSuppression, _serveur,
                                                            _debug, _description.source);
}
