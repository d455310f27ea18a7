/*
 * Reads, creates, updates, associates and deletes shop categories and their images over HTTP, for
 * the one server and debug log held by the object. Reads fetch JSON, decode it into items and
 * build Categorie values from them, on pool threads when a whole shop is asked for. Writes build
 * an XML body, or a JSON one for a creation through the Admin API. Updates go out as one PUT per
 * shop, in sequence. Failed creations and updates are logged and raised again, whereas a failed
 * association is logged and answered with false.
 */
#include "donnees/workers/api/worker_categorie_api.h"

#include "config/exceptions.h"
#include "donnees/workers/api/document_xml_api.h"
#include "donnees/workers/api/helper_api_catalogue.h"
#include "donnees/workers/api/lecture_reponse_api.h"
#include "donnees/workers/api/helper_worker_api.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "services/utils/helper_texte.h"
#include "services/utils/service_debug.h"

#include <QSet>

namespace {

const QString sourceWorkerCategorieApi = QStringLiteral("WorkerCategorieApi");
// Serves both as the path in request URLs and as the name the decoder is given for the answer, so
// both uses change together.
const QString ressourceCategoriesApi = QStringLiteral("categories");

// The products the category holds directly, as its answer lists them (its product links, as
// the database road counts them).
qint64 nombreProduitsCategorieApi(const Ligne& item)
{
    // An item without a nested associations object counts as holding zero products; that is not an
    // error.
    const QVariant associations = item.valeur(QStringLiteral("associations"));
    if (associations.typeId() != qMetaTypeId<Ligne>())
        return 0;
    // A set, so that a product listed twice counts once: ids 4, 7 and 4 give 2. Entries with an
    // empty id are not counted.
    QSet<QString> ids;
    for (const Ligne& produit :
         HelperApiCatalogue::elementsListe(associations.value<Ligne>().valeur(QStringLiteral("products")), QStringLiteral("product"))) {
        const QString id = lecture::texte(produit.valeur(QStringLiteral("id")));
        if (!id.isEmpty())
            ids.insert(id);
    }
    return ids.size();
}

// The translations a body may carry: those with a non-blank name, in order.
QList<CategorieLang> traductionsUtilisablesCategorie(const TraductionsCategorie& traductions)
{
    QList<CategorieLang> resultat;
    for (const auto& [idLangue, traduction] : traductions) {
        // The trimming serves the test only: a name made of spaces drops its whole translation,
        // other texts included, while a kept name goes on untrimmed.
        if (!traduction.nom.trimmed().isEmpty())
            resultat.append(traduction);
    }
    return resultat;
}

using TexteCategorieLang = QString (*)(const CategorieLang&);

// Pairs each language id with one text of its translation, keeping the order of the list. The
// reader is a plain function pointer, so only lambdas without captures can be passed.
QList<QPair<qint64, QString>> languesCategorie(const QList<CategorieLang>& traductions, TexteCategorieLang texte)
{
    QList<QPair<qint64, QString>> resultat;
    for (const CategorieLang& t : traductions)
        resultat.append({t.idLangue, texte(t)});
    return resultat;
}

// The answer's items; an unusable answer is logged and raised.
QVariantList elementsCategories(const HelperApiCatalogue::ReponseDecodee& reponse, const QString& json, ServiceDebug& debug)
{
    try {
        // The decoded answer and the raw JSON are both handed over; whatever is raised here is
        // logged below before it leaves.
        return HelperApiCatalogue::elementsDecodes(reponse, json, ressourceCategoriesApi);
    } catch (...) {
        const QString texte = lecture_api::texteErreurMasque(std::current_exception());
        debug.erreur(traduire(QStringLiteral("workers.erreur_parsing_categories"), {{QStringLiteral("erreur"), texte}}),
                     sourceWorkerCategorieApi, std::nullopt, texte);
        // A bare throw passes on the original exception with its own type; the text above is only
        // for the log.
        throw;
    }
}

// The categories of an answer's items, their translations carrying `idShop`. Touches nothing
// tied to a thread.
QList<Categorie> categoriesDepuisElements(const QVariantList& elements, qint64 idShop)
{
    // Left, the field names of the answer; right, the keys under which the texts are looked up
    // when a CategorieLang is filled below. A key renamed on one side only would no longer find
    // its text.
    const MapOrdonnee<QString, QString> champs{{QStringLiteral("name"), QStringLiteral("nom")},
                                               {QStringLiteral("description"), QStringLiteral("description")},
                                               {QStringLiteral("link_rewrite"), QStringLiteral("urlReecrite")},
                                               {QStringLiteral("meta_title"), QStringLiteral("metaTitre")},
                                               {QStringLiteral("meta_description"), QStringLiteral("metaDescription")},
                                               {QStringLiteral("meta_keywords"), QStringLiteral("metaMotsCles")}};
    // Taken once, before the loop, so that all the categories of one answer bear the same dates.
    // They tell when the answer was read, not when the shop created or changed the category.
    const DateHeure maintenant = DateHeure::maintenant();
    QList<Categorie> resultat;
    resultat.reserve(elements.size());
    for (const QVariant& element : elements) {
        // Items that are not objects are passed over, and so are those whose id is below 1 further
        // down: the result can be shorter than the answer, and the order of the kept ones is
        // unchanged.
        if (element.typeId() != qMetaTypeId<Ligne>())
            continue;
        const Ligne item = element.value<Ligne>();
        Categorie categorie;
        categorie.idCategorie = lecture::entier(item.valeur(QStringLiteral("id")));
        if (categorie.idCategorie < 1)
            continue;
        categorie.idParent = lecture::entier(item.valeur(QStringLiteral("id_parent")));
        categorie.niveauProfondeur = lecture::entier(item.valeur(QStringLiteral("level_depth")));
        categorie.position = lecture::entier(item.valeur(QStringLiteral("position")));
        categorie.active = lecture::drapeauEntier(item.valeur(QStringLiteral("active")));
        categorie.estCategorieRacine = lecture::drapeauEntier(item.valeur(QStringLiteral("is_root_category")));
        // Fixed at 1 whatever shop was read; the shop asked for is carried by the translations
        // alone, through idShop.
        categorie.idBoutiqueDefaut = 1;
        categorie.nombreProduits = nombreProduitsCategorieApi(item);
        categorie.dateAjout = maintenant;
        categorie.dateMiseAJour = maintenant;
        // The texts come back grouped by language, then by the right-hand keys of champs. Each
        // language gives one translation, its id being both the map key and the idLangue of the
        // value.
        const ChampsMultilingues textes = HelperWorkerApi::parserChampsMultilingues(champs, item);
        for (auto it = textes.constBegin(); it != textes.constEnd(); ++it)
            categorie.traductions.inserer(
                it.key(), CategorieLang{.idCategorie = categorie.idCategorie,
                                        .idShop = idShop,
                                        .idLangue = it.key(),
                                        .nom = it.value().value(QStringLiteral("nom")),
                                        .description = it.value().value(QStringLiteral("description")),
                                        .urlReecrite = it.value().value(QStringLiteral("urlReecrite")),
                                        .metaTitre = it.value().value(QStringLiteral("metaTitre")),
                                        .metaDescription = it.value().value(QStringLiteral("metaDescription")),
                                        .metaMotsCles = it.value().value(QStringLiteral("metaMotsCles"))});
        resultat.append(categorie);
    }
    return resultat;
}

} // namespace

// The log must not be null: the parsers and modifierCategorie dereference it without a test.
WorkerCategorieApi::WorkerCategorieApi(std::shared_ptr<ServiceDebug> debug, Serveur serveur)
    : _debug(std::move(debug)), _serveur(std::move(serveur))
{
}

// --- Reads ---

QCoro::Task<QList<Categorie>> WorkerCategorieApi::recupererCategoriesPourBoutiqueAPI(qint64 idBoutique)
{
    HelperWorkerApi::validerConfigurationApi(_serveur);
    OptionsLectureApi options;
    // The shop is named by this filter and ignorerBoutique is set along with it, as in
    // categorieDansBoutique. recupererCategorieParIdAPI sets neither.
    options.filtres.inserer(QStringLiteral("id_shop"), QString::number(idBoutique));
    options.ignorerBoutique = true;
    const QString json = co_await HelperWorkerApi::executerRequeteGetJson(
        ressourceCategoriesApi, ressourceCategoriesApi, _serveur, _debug, sourceWorkerCategorieApi, options);
    // Parsed away from the calling thread because the answer holds a whole shop; the reads of a
    // single id use the direct parser.
    co_return co_await _parserCategoriesHorsFil(json, idBoutique);
}

QCoro::Task<std::optional<Categorie>> WorkerCategorieApi::recupererCategorieParIdAPI(qint64 idCategorie)
{
    HelperWorkerApi::validerConfigurationApi(_serveur);
    OptionsLectureApi options;
    // Asks for the list filtered on one id, so that the answer can go through the same list parser
    // as the other reads. No usable item then gives nullopt, while a failed request raises.
    options.filtres.inserer(QStringLiteral("filter[id]"), HelperApiCatalogue::filtreIds({idCategorie}));
    const QString json = co_await HelperWorkerApi::executerRequeteGetJson(
        ressourceCategoriesApi, ressourceCategoriesApi, _serveur, _debug, sourceWorkerCategorieApi, options);
    // No shop is named in this read, so the translations are marked with shop 1.
    const QList<Categorie> categories = _parserCategoriesDepuisJson(json, 1);
    if (categories.isEmpty())
        co_return std::nullopt;
    co_return categories.first();
}

// Membership is deduced from a read: the category is asked for by id within the shop, and it
// belongs there when at least one valid category comes out of the answer. Nothing is caught here,
// so a failed request or an unusable answer raises and is not mistaken for "not in this shop".
QCoro::Task<bool> WorkerCategorieApi::categorieDansBoutique(qint64 idCategorie, qint64 idBoutique)
{
    HelperWorkerApi::validerConfigurationApi(_serveur);
    OptionsLectureApi options;
    options.filtres.inserer(QStringLiteral("filter[id]"), HelperApiCatalogue::filtreIds({idCategorie}));
    options.filtres.inserer(QStringLiteral("id_shop"), QString::number(idBoutique));
    options.ignorerBoutique = true;
    const QString json = co_await HelperWorkerApi::executerRequeteGetJson(
        ressourceCategoriesApi, ressourceCategoriesApi, _serveur, _debug, sourceWorkerCategorieApi, options);
    co_return !_parserCategoriesDepuisJson(json, idBoutique).isEmpty();
}

// Decodes and builds on the calling thread, which suits the short answers of reads by id. An
// unusable answer is logged and raised by elementsCategories, so an empty list means that no valid
// category was found.
QList<Categorie> WorkerCategorieApi::_parserCategoriesDepuisJson(const QString& json, qint64 idShop) const
{
    const QString singulier = QStringLiteral("category");
    return categoriesDepuisElements(
        elementsCategories(HelperApiCatalogue::decoderReponse(json, ressourceCategoriesApi, singulier), json, *_debug), idShop);
}

// A shop's whole tree (20,000 categories) decodes for longer than the UI thread may be held: the
// answer is decoded, its categories built and what was decoded freed on pool threads.
QCoro::Task<QList<Categorie>> WorkerCategorieApi::_parserCategoriesHorsFil(QString json, qint64 idShop) const
{
    // Capturing by reference is sound because json is a by-value parameter: it lives in the
    // coroutine's frame, which outlasts the awaited calculation.
    const auto decoder = [&json] {
        return HelperApiCatalogue::decoderReponse(json, ressourceCategoriesApi, QStringLiteral("category"));
    };
    HelperApiCatalogue::ReponseDecodee reponse = co_await calculerHorsFil(decoder);
    // Done between the two pool calculations, not inside one, because this step may write to the
    // debug log.
    QVariantList elements = elementsCategories(reponse, json, *_debug);
    // The order matters: the categories are built from elements before anything is cleared. The
    // two assignments then free the decoded data inside the pool task; left to the end of the
    // coroutine, that release would fall on the thread finishing it. Both are cleared because Qt
    // containers share their data, and a copy left in either could keep it alive.
    const auto construire = [&reponse, &elements, idShop] {
        QList<Categorie> categories = categoriesDepuisElements(elements, idShop);
        elements = QVariantList();
        reponse = HelperApiCatalogue::ReponseDecodee();
        return categories;
    };
    co_return co_await calculerHorsFil(construire);
}

// --- Bodies ---

QString WorkerCategorieApi::_construireXmlCategoriePourCreationOuModification(
    bool active, const std::optional<QString>& description, qint64 idParent, const QString& nom,
    const TraductionsCategorie& traductions, std::optional<qint64> idCategorie, std::optional<qint64> position,
    std::optional<bool> estCategorieRacine)
{
    // One builder for both uses: a given idCategorie makes it an update body, none a creation
    // body. The optional root flag and position are left out when absent, as ajouterCategorie
    // does, so nothing is sent in their place.
    DocumentXmlApi document(QStringLiteral("category"));
    if (idCategorie)
        document.entier(QStringLiteral("id"), *idCategorie);
    document.entier(QStringLiteral("id_parent"), idParent).drapeau(QStringLiteral("active"), active);
    if (estCategorieRacine)
        document.drapeau(QStringLiteral("is_root_category"), *estCategorieRacine);
    if (position)
        document.entier(QStringLiteral("position"), *position);

    const QList<CategorieLang> utilisables = traductionsUtilisablesCategorie(traductions);
    if (!utilisables.isEmpty()) {
        const CategorieLang& premiere = utilisables.first();
        // The address used for languages that have none: that of the first usable translation, or
        // a slug of its name. With language 1 "Chaises" at "chaises" and language 2 "Chairs"
        // without address, both languages are sent "chaises".
        const QString urlRepli =
            premiere.urlReecrite.isEmpty() ? HelperTexte::genererSlug(premiere.nom) : premiere.urlReecrite;
        QList<QPair<qint64, QString>> urls;
        for (const CategorieLang& t : utilisables)
            urls.append({t.idLangue, t.urlReecrite.isEmpty() ? urlRepli : t.urlReecrite});
        // The six fields are built from the same filtered list, so they carry the same languages
        // in the same order. Only the address has a fallback: an empty description or meta text is
        // sent empty.
        document.languesEnOrdre(QStringLiteral("name"), languesCategorie(utilisables, [](const CategorieLang& t) { return t.nom; }))
            .languesEnOrdre(QStringLiteral("description"),
                            languesCategorie(utilisables, [](const CategorieLang& t) { return t.description; }))
            .languesEnOrdre(QStringLiteral("link_rewrite"), urls)
            .languesEnOrdre(QStringLiteral("meta_title"),
                            languesCategorie(utilisables, [](const CategorieLang& t) { return t.metaTitre; }))
            .languesEnOrdre(QStringLiteral("meta_description"),
                            languesCategorie(utilisables, [](const CategorieLang& t) { return t.metaDescription; }))
            .languesEnOrdre(QStringLiteral("meta_keywords"),
                            languesCategorie(utilisables, [](const CategorieLang& t) { return t.metaMotsCles; }));
        return document.xml();
    }
    // An update without texts of its own leaves the shop's: placeholders would overwrite them.
    if (idCategorie)
        return document.xml();

    // Reached only by a creation without any usable translation: the plain name then stands in,
    // for language 1 alone.
    QList<QPair<qint64, QString>> nomLangue1{{1, nom}};
    document.languesEnOrdre(QStringLiteral("name"), nomLangue1);
    // The description element is omitted when the text is absent or empty. The meta description
    // below differs: it takes the name when the description is absent, but stays empty when the
    // description is given and empty.
    if (description && !description->isEmpty())
        document.languesEnOrdre(QStringLiteral("description"), {{1, *description}});
    document.languesEnOrdre(QStringLiteral("link_rewrite"), {{1, HelperTexte::genererSlug(nom)}})
        .languesEnOrdre(QStringLiteral("meta_title"), nomLangue1)
        .languesEnOrdre(QStringLiteral("meta_description"), {{1, description.value_or(nom)}})
        .languesEnOrdre(QStringLiteral("meta_keywords"), {{1, QString()}});
    return document.xml();
}

// Body of a creation through the Admin API, with texts keyed by language id written as a string.
// It has no position, root flag or meta texts, unlike the XML body.
Ligne WorkerCategorieApi::_construireJsonCategorie(bool active, const std::optional<QString>& description,
                                                   qint64 idParent, const QString& nom,
                                                   const TraductionsCategorie& traductions)
{
    Ligne noms;
    Ligne descriptions;
    Ligne urls;
    // Only an entirely empty map falls back to language 1; a map whose names are all empty still
    // goes through the loop.
    if (traductions.estVide()) {
        noms.inserer(QStringLiteral("1"), nom);
        descriptions.inserer(QStringLiteral("1"), description.value_or(QString()));
        urls.inserer(QStringLiteral("1"), HelperTexte::genererSlug(nom));
    } else {
        // Each language is kept and its gaps are filled from the plain arguments, where the XML
        // body drops languages without a name. With nom "Chaises" and a language 2 whose name is
        // empty, name is sent for language 2 as "Chaises". A missing address is the slug of nom,
        // not of the translation's own name.
        for (const auto& [idLangue, t] : traductions) {
            const QString langue = QString::number(idLangue);
            noms.inserer(langue, t.nom.isEmpty() ? nom : t.nom);
            descriptions.inserer(langue, t.description.isEmpty() ? description.value_or(QString()) : t.description);
            urls.inserer(langue, t.urlReecrite.isEmpty() ? HelperTexte::genererSlug(nom) : t.urlReecrite);
        }
    }
    // The inner rows are wrapped in QVariant so that they nest as objects, one entry per language.
    return Ligne{{QStringLiteral("active"), active},
                 {QStringLiteral("parentId"), idParent},
                 {QStringLiteral("name"), QVariant::fromValue(noms)},
                 {QStringLiteral("description"), QVariant::fromValue(descriptions)},
                 {QStringLiteral("linkRewrite"), QVariant::fromValue(urls)}};
}

// --- Writes ---

QCoro::Task<qint64> WorkerCategorieApi::ajouterCategorie(bool active, std::optional<QString> description,
                                                         qint64 idParent, QString nom, TraductionsCategorie traductions)
{
    const QString entite = QStringLiteral("Catégorie \"%1\"").arg(nom);
    std::exception_ptr echec;
    try {
        // Inside the try, so that a configuration failure is logged like a failed request before
        // it is raised.
        HelperWorkerApi::validerConfigurationApi(_serveur);
        // Only creation branches on the kind of API here; the updates and associations below send
        // XML in either case.
        if (_serveur.typeApi == TypeApi::adminApi) {
            const Ligne corps = _construireJsonCategorie(active, description, idParent, nom, traductions);
            co_return co_await HelperWorkerApi::executerRequetePostPutJson(ressourceCategoriesApi, corps, "POST", entite,
                                                                           _serveur, _debug, sourceWorkerCategorieApi);
        }
        // No id, position or root flag is passed, which makes this a creation body and allows the
        // language 1 fallback.
        const QString xml =
            _construireXmlCategoriePourCreationOuModification(active, description, idParent, nom, traductions);
        const QString url = HelperWorkerApi::construireUrlApi(_serveur, ressourceCategoriesApi);
        co_return co_await HelperWorkerApi::executerRequetePostPutXml("POST", entite, _debug, sourceWorkerCategorieApi,
                                                                      url, xml);
    } catch (...) {
        echec = std::current_exception();
    }
    HelperApiCatalogue::journaliserEchec(_debug, sourceWorkerCategorieApi, QStringLiteral("commun.erreur_ajout_categorie"),
                                         QStringLiteral("details"), QStringLiteral("via API: "), echec);
    // Both successful paths have already returned from inside the try, so echec is set whenever
    // this line runs, as rethrow_exception requires.
    std::rethrow_exception(echec);
}

QCoro::Task<> WorkerCategorieApi::modifierCategorie(Categorie categorie, std::optional<qint64> idShop,
                                                    std::optional<TraductionsCategorie> nouvellesTraductions)
{
    std::exception_ptr echec;
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
        // Used for the label of the request only in effect: with an id given, the builder returns
        // before its language 1 fallback, so this name never replaces the shop's texts.
        const QString nom = categorie.lireNom(1);
        // nouvellesTraductions replaces the category's translations as a whole, without merging.
        // Given but without any usable name, it yields a body with no texts at all, and the
        // category's own are not used instead.
        const QString xml = _construireXmlCategoriePourCreationOuModification(
            categorie.active, categorie.lireDescription(1), categorie.idParent, nom,
            nouvellesTraductions.value_or(categorie.traductions), categorie.idCategorie, categorie.position,
            categorie.estCategorieRacine);
        _debug->debug(traduire(QStringLiteral("debug.modification_categorie_api"),
                               {{QStringLiteral("id"), categorie.idCategorie},
                                {QStringLiteral("position"), categorie.position},
                                {QStringLiteral("parent"), categorie.idParent}}),
                      sourceWorkerCategorieApi);
        // An explicit non-zero shop wins, then the category's own shops, then shop 1. With shopIds
        // 2 and 3, idShop 5 updates shop 5 only, while idShop 0 or none updates 2 and 3.
        QList<qint64> boutiques{1};
        if (idShop && *idShop != 0)
            boutiques = {*idShop};
        else if (!categorie.shopIds.isEmpty())
            boutiques = categorie.shopIds;
        const QString libelle = QStringLiteral("Catégorie \"%1\"").arg(nom);
        co_await _envoyerParBoutique(categorie.idCategorie, xml, libelle, boutiques);
        co_return;
    } catch (...) {
        echec = std::current_exception();
    }
    HelperApiCatalogue::journaliserEchec(_debug, sourceWorkerCategorieApi,
                                         QStringLiteral("erreurs.erreur_modification_categorie"),
                                         QStringLiteral("details"), QStringLiteral("via API: "), echec);
    std::rethrow_exception(echec);
}

// Sends the same body to each shop in turn, waiting for one answer before the next request. The
// first failure raises and ends the loop, with no undoing: for shops 2, 3 and 4 with a failure at
// 3, shop 2 is already updated and 4 is not contacted. An empty list sends nothing and succeeds.
QCoro::Task<> WorkerCategorieApi::_envoyerParBoutique(qint64 idCategorie, QString xml, QString libelle,
                                                      QList<qint64> boutiques)
{
    for (const qint64 boutique : std::as_const(boutiques)) {
        ParametresApi parametres;
        parametres.inserer(QStringLiteral("id_shop"), QString::number(boutique));
        // The category id goes in the path and the shop in the query; only the latter changes from
        // one turn to the next.
        const QString url = HelperWorkerApi::construireUrlApi(
            _serveur, ressourceCategoriesApi + u'/' + QString::number(idCategorie), parametres, true);
        // The shop is added to the label so that the requests, otherwise alike, can be told apart.
        const QString entite = libelle + QStringLiteral(" (shop %1)").arg(boutique);
        co_await HelperWorkerApi::executerRequetePostPutXml("PUT", entite, _debug, sourceWorkerCategorieApi, url, xml,
                                                            true);
    }
}

QCoro::Task<> WorkerCategorieApi::modifierChampsCategorie(qint64 idCategorie, QList<ValeurChampDistant> champs,
                                                          QList<qint64> boutiques)
{
    std::exception_ptr echec;
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
        // The body is built from the given fields alone, with no Categorie at hand. Unlike
        // modifierCategorie there is no default shop: the caller's list is used as it is, and an
        // empty one results in no request.
        const QString xml = DocumentXmlApi::champsSeuls(QStringLiteral("category"), idCategorie, champs);
        const QString libelle = QStringLiteral("Catégorie %1").arg(idCategorie);
        co_await _envoyerParBoutique(idCategorie, xml, libelle, boutiques);
        co_return;
    } catch (...) {
        echec = std::current_exception();
    }
    HelperApiCatalogue::journaliserEchec(_debug, sourceWorkerCategorieApi,
                                         QStringLiteral("erreurs.erreur_modification_categorie"),
                                         QStringLiteral("details"), QStringLiteral("via API: "), echec);
    std::rethrow_exception(echec);
}

// Association is an update of the existing category addressed to the target shop: the full body,
// with its id, position, root flag and usable translations, is PUT with id_shop set to idBoutique.
// Configuration, body and request failures all end as a logged false, so a caller working through
// several shops has to test the result.
QCoro::Task<bool> WorkerCategorieApi::associerCategorieABoutique(Categorie categorie, qint64 idBoutique)
{
    const QString entite =
        QStringLiteral("Association catégorie %1 → boutique %2").arg(categorie.idCategorie).arg(idBoutique);
    std::exception_ptr echec;
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
        const QString xml = _construireXmlCategoriePourCreationOuModification(
            categorie.active, categorie.lireDescription(1), categorie.idParent, categorie.lireNom(1),
            categorie.traductions, categorie.idCategorie, categorie.position, categorie.estCategorieRacine);
        ParametresApi parametres;
        parametres.inserer(QStringLiteral("id_shop"), QString::number(idBoutique));
        const QString url = HelperWorkerApi::construireUrlApi(
            _serveur, ressourceCategoriesApi + u'/' + QString::number(categorie.idCategorie), parametres, true);
        co_await HelperWorkerApi::executerRequetePostPutXml("PUT", entite, _debug, sourceWorkerCategorieApi, url, xml,
                                                            true);
        co_return true;
    } catch (...) {
        echec = std::current_exception();
    }
    // The prefix names the category and the shop, since the caller receives only false and the log
    // holds the details.
    HelperApiCatalogue::journaliserEchec(
        _debug, sourceWorkerCategorieApi, QStringLiteral("erreurs.erreur_association_boutique"), QStringLiteral("details"),
        QStringLiteral("catégorie %1 → shop %2: ").arg(categorie.idCategorie).arg(idBoutique), echec);
    co_return false;
}

QCoro::Task<QList<qint64>> WorkerCategorieApi::supprimerCategories(QList<qint64> ids)
{
    // Tested before the configuration: an empty list succeeds even on a server that is not
    // configured.
    if (ids.isEmpty())
        co_return QList<qint64>();
    try {
        // Checked once before the first deletion, so that a bad configuration is logged and raised
        // with nothing yet deleted.
        HelperWorkerApi::validerConfigurationApi(_serveur);
    } catch (...) {
        HelperApiCatalogue::journaliserEchec(_debug, sourceWorkerCategorieApi,
                                             QStringLiteral("erreurs.erreur_suppression_categorie"),
                                             QStringLiteral("details"), QStringLiteral("via API: "),
                                             std::current_exception());
        throw;
    }
    const std::function<QString(qint64)> entite = [](qint64 id) { return QStringLiteral("Catégorie (ID: %1)").arg(id); };
    // The list returned is the helper's, passed on unchanged; the label function gives it a text
    // for each id.
    co_return co_await HelperApiCatalogue::supprimerUnParUn(ressourceCategoriesApi, ids, entite, _serveur, _debug,
                                                            sourceWorkerCategorieApi);
}

QCoro::Task<bool> WorkerCategorieApi::uploaderImageCategorie(qint64 idCategorie, QString chemin)
{
    // The configuration is not checked here, unlike in the other writes: the server goes straight
    // to the helper, whose result is returned as it is.
    co_return co_await HelperApiCatalogue::uploaderImageUnique(QStringLiteral("images/categories"), idCategorie, chemin,
                                                               _serveur, _debug, sourceWorkerCategorieApi);
}

QCoro::Task<bool> WorkerCategorieApi::supprimerImageCategorie(qint64 idCategorie)
{
    const QString entite = QStringLiteral("Image catégorie (ID: %1)").arg(idCategorie);
    // Uses the same image path as the upload, so both act on the same resource of the category.
    co_return co_await HelperApiCatalogue::supprimerImageUnique(QStringLiteral("images/categories"), idCategorie, entite,
                                                                _serveur, _debug, sourceWorkerCategorieApi);
}
