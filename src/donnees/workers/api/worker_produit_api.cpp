/*
 * Reads products from the shop and completes them with their combinations, stock and locations.
 * Product answers become a ProduitsLus, which keeps the products beside the combination ids each
 * one names; _enrichirProduitsAvecDeclinaisons then reads those combinations and the stock rows in
 * batches and joins them by id. The list read can narrow by category and cuts the ids found into
 * slices, with a bounded number of reads under way. The read by id uses the same parser and join,
 * but fetches the product's own stock itself and tolerates its failure. Large conversions run off
 * the UI thread.
 */
#include "donnees/workers/api/worker_produit_api.h"

#include "config/exceptions.h"
#include "donnees/workers/api/helper_api_catalogue.h"
#include "donnees/workers/api/lecture_reponse_api.h"
#include "donnees/workers/api/helper_worker_api.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

#include <QSet>
#include <algorithm>
#include <exception>
#include <vector>

namespace {

const QString sourceWorkerProduitApi = QStringLiteral("WorkerProduitApi");

// An exact type test: a null, a list or a plain value is not an object, and callers skip it
// instead of converting it into an empty map.
bool estObjetProduitApi(const QVariant& valeur)
{
    return valeur.typeId() == qMetaTypeId<Ligne>();
}

// A missing or unreadable number becomes 0.0, so these fields cannot show that the shop left them
// out.
double decimalProduitApi(const Ligne& item, const QString& cle)
{
    return lecture::reelOptionnel(item.valeur(cle)).value_or(0.0);
}

// Keeps absence visible where 0 has its own meaning: a missing low stock threshold stays unset and
// does not become 0.
std::optional<qint64> entierOptionnelProduitApi(const Ligne& item, const QString& cle)
{
    return lecture::entierStrict(item.valeur(cle));
}

// Only a null gives none. An empty string sent by the shop is kept as a set but empty text.
std::optional<QString> texteOptionnelProduitApi(const Ligne& item, const QString& cle)
{
    const QVariant valeur = item.valeur(cle);
    if (lecture::estNul(valeur))
        return std::nullopt;
    return lecture::texte(valeur);
}

// "1" or 1.
bool drapeauProduitApi(const Ligne& item, const QString& cle)
{
    return lecture::texte(item.valeur(cle)) == QLatin1String("1");
}

// A date, or a date and time, as the shop writes it; none for "", the zero date or a text
// that does not read.
std::optional<DateHeure> dateProduitApi(const QVariant& valeur)
{
    if (lecture::estVide(valeur) || lecture::estDateZero(valeur))
        return std::nullopt;
    return DateHeure::lire(lecture::texte(valeur));
}

// Ids stay in the order of the answer, which matters to the product parser: it takes the first one
// as the main image.
QList<QString> idsImagesProduitApi(const QVariant& images)
{
    QList<QString> ids;
    for (const Ligne& image : HelperApiCatalogue::elementsListe(images, QStringLiteral("image"))) {
        const QString id = lecture::texte(image.valeur(QStringLiteral("id")));
        if (!id.isEmpty())
            ids.append(id);
    }
    return ids;
}

// A combination of a "combinations" answer, its stock not set; none when its id or product id
// is missing.
std::optional<DeclinaisonProduit> declinaisonDepuisJsonProduitApi(const Ligne& item)
{
    DeclinaisonProduit d;
    d.idDeclinaison = lecture::entier(item.valeur(QStringLiteral("id")));
    d.idProduit = lecture::entier(item.valeur(QStringLiteral("id_product")));
    // The reads above give 0 for a missing id, and the join needs the combination id as its key,
    // so such a row is dropped before the other fields are read.
    if (d.idDeclinaison == 0 || d.idProduit == 0)
        return std::nullopt;
    d.reference = lecture::texte(item.valeur(QStringLiteral("reference")));
    d.ean13 = lecture::texte(item.valeur(QStringLiteral("ean13")));
    d.upc = lecture::texte(item.valeur(QStringLiteral("upc")));
    d.isbn = lecture::texte(item.valeur(QStringLiteral("isbn")));
    d.mpn = lecture::texte(item.valeur(QStringLiteral("mpn")));
    d.referenceFournisseur = lecture::texte(item.valeur(QStringLiteral("supplier_reference")));
    d.prixAjout = decimalProduitApi(item, QStringLiteral("price"));
    d.prixAchat = decimalProduitApi(item, QStringLiteral("wholesale_price"));
    d.poids = decimalProduitApi(item, QStringLiteral("weight"));
    d.ecotax = decimalProduitApi(item, QStringLiteral("ecotax"));
    d.impactPrixUnitaire = decimalProduitApi(item, QStringLiteral("unit_price_impact"));
    d.estParDefaut = lecture::entier(item.valeur(QStringLiteral("default_on"))) == 1;
    // A missing minimal quantity counts as 1, the product parser's default too.
    d.quantiteMinimale = lecture::entier(item.valeur(QStringLiteral("minimal_quantity")), 1);
    d.seuilStockBas = lecture::entier(item.valeur(QStringLiteral("low_stock_threshold")));
    d.alerteStockBas = lecture::entier(item.valeur(QStringLiteral("low_stock_alert"))) == 1;
    d.dateDisponibilite = dateProduitApi(item.valeur(QStringLiteral("available_date")));
    const QVariant associations = item.valeur(QStringLiteral("associations"));
    // When the associations are not an object, the combination is kept with no attributes and no
    // images.
    if (estObjetProduitApi(associations)) {
        const Ligne liens = associations.value<Ligne>();
        for (const Ligne& valeur :
             HelperApiCatalogue::elementsListe(liens.valeur(QStringLiteral("product_option_values")), QStringLiteral("product_option_value"))) {
            const qint64 id = lecture::entier(valeur.valeur(QStringLiteral("id")));
            // The answer names attribute values by id alone, so the other fields of the attribute
            // keep their defaults.
            if (id >= 1)
                d.attributs.append(AttributProduit{.idAttribut = id});
        }
        d.idsImages = idsImagesProduitApi(liens.valeur(QStringLiteral("images")));
    }
    return d;
}

// A stock row as the products keep it: the product or combination it counts, its quantity
// and, when the row gives one, its location.
struct StockLuProduitApi {
    qint64 id = 0;
    qint64 quantite = 0;
    std::optional<QString> emplacement;
};

// A combination's stock row; none without a combination.
std::optional<StockLuProduitApi> stockDeclinaisonProduitApi(const Ligne& ligne)
{
    // The location is set even when the row has none, as an empty text, because the join copies
    // quantity and location together onto the combination. stockProduitProduitApi differs on this
    // point: it leaves a missing location unset so that the product keeps the one it already has.
    const qint64 id = lecture::entier(ligne.valeur(QStringLiteral("id_product_attribute")));
    if (id < 1)
        return std::nullopt;
    return StockLuProduitApi{id, lecture::entier(ligne.valeur(QStringLiteral("quantity"))),
                             lecture::texte(ligne.valeur(QStringLiteral("location")))};
}

// A product's own stock row; none for a combination's.
std::optional<StockLuProduitApi> stockProduitProduitApi(const Ligne& ligne)
{
    // entierStrict returns an optional, and an empty optional differs from 0. A row whose
    // combination id is missing or unreadable is therefore rejected along with the rows of real
    // combinations.
    if (lecture::entierStrict(ligne.valeur(QStringLiteral("id_product_attribute"))) != 0)
        return std::nullopt;
    const qint64 id = lecture::entier(ligne.valeur(QStringLiteral("id_product")));
    if (id < 1)
        return std::nullopt;
    return StockLuProduitApi{id, lecture::entier(ligne.valeur(QStringLiteral("quantity"))),
                             texteOptionnelProduitApi(ligne, QStringLiteral("location"))};
}

// Every item of a collection read, page after page, decoded once.
QCoro::Task<QVariantList> lireElementsProduitApi(QString cle, ParametresApi filtres, qsizetype taillePage,
                                                 Serveur serveur, std::shared_ptr<ServiceDebug> debug)
{
    // The parameters are copies held by the coroutine frame, so a caller's filters may disappear
    // while pages are still being read.
    OptionsLectureApi options;
    options.filtres = filtres;
    options.taillePage = taillePage;
    co_return co_await HelperWorkerApi::executerRequeteGetElementsJson(cle, cle, serveur, debug, sourceWorkerProduitApi,
                                                                       options);
}

// What a read keeps of each object of one answer, taken as soon as the answer is decoded: the
// batches under way at once never hold their decoded answers together.
template <typename T>
QCoro::Task<QList<T>> extraireElementsProduitApi(QCoro::Task<QVariantList> lecture,
                                                 std::optional<T> (*extraire)(const Ligne&))
{
    // A QCoro task starts when it is created, so the read is already under way when it arrives
    // here; this line only waits for its result.
    QVariantList elements = co_await std::move(lecture);
    // The lambda may refer to elements because this coroutine stays suspended, with its frame
    // alive, until the calculation has finished.
    co_return co_await calculerHorsFil([&elements, extraire] {
        QList<T> extraits;
        extraits.reserve(elements.size());
        for (const QVariant& element : std::as_const(elements)) {
            // Elements that are not objects and those the extractor refuses are left out, so the
            // result can be shorter than the answer.
            if (!estObjetProduitApi(element))
                continue;
            if (std::optional<T> extrait = extraire(element.value<Ligne>()))
                extraits.append(std::move(*extrait));
        }
        // Emptied inside the calculation so that the decoded answer is freed there, not later on
        // the thread that resumes the coroutine.
        elements.clear();
        return extraits;
    });
}

// The batches of one kind answered so far, out of all of them.
struct SuiviLotsProduitApi {
    // Shared because every batch holds its own copy of this structure. With a plain int each copy
    // would count alone and report 1 each time.
    std::shared_ptr<int> termines = std::make_shared<int>(0);
    int total = 0;
    QString type;
    WorkerProduitApi::ProgressionLots progression;

    // The counter has no lock, so calls must come from one thread. With a total of 3 the callback
    // receives 1, 2 and 3 in the order the batches end, whichever they are.
    void avancer() const
    {
        ++*termines;
        if (progression)
            progression(*termines, total, type);
    }
};

// One batch read by a filter, then its progress call once its answer (or failure) is in.
QCoro::Task<QVariantList> lotAvecProgressionProduitApi(QString cle, ParametresApi filtres, SuiviLotsProduitApi suivi,
                                                       Serveur serveur, std::shared_ptr<ServiceDebug> debug)
{
    // The failure is set aside and not raised at once, so that avancer runs exactly once whether
    // the batch succeeded or failed. It is raised again just after, and the batch is not mistaken
    // for an empty one.
    std::exception_ptr echec;
    QVariantList reponse;
    try {
        reponse = co_await lireElementsProduitApi(cle, filtres, HelperWorkerApi::taillePageTranche, serveur, debug);
    } catch (...) {
        echec = std::current_exception();
    }
    suivi.avancer();
    if (echec)
        std::rethrow_exception(echec);
    co_return reponse;
}

// What one batch of a product read gives: the combinations, their stock rows or the products'
// own stock rows.
struct LotLuProduitApi {
    // A batch fills one of these lists and leaves the others empty. The common type lets
    // combinations and both kinds of stock share one vector of reads, and so one limit on how many
    // run at once.
    QList<DeclinaisonProduit> declinaisons;
    QList<StockLuProduitApi> stocksDeclinaisons;
    QList<StockLuProduitApi> stocksProduits;
};

QCoro::Task<LotLuProduitApi> declinaisonsLotProduitApi(QCoro::Task<QList<DeclinaisonProduit>> lecture)
{
    LotLuProduitApi lot;
    lot.declinaisons = co_await std::move(lecture);
    co_return lot;
}

// The flag decides which list receives the rows. The kinds must stay apart because their ids come
// from different sequences: product 12 and combination 12 are unrelated.
QCoro::Task<LotLuProduitApi> stocksLotProduitApi(QCoro::Task<QList<StockLuProduitApi>> lecture, bool produits)
{
    QList<StockLuProduitApi> lignes = co_await std::move(lecture);
    LotLuProduitApi lot;
    if (produits)
        lot.stocksProduits = std::move(lignes);
    else
        lot.stocksDeclinaisons = std::move(lignes);
    co_return lot;
}

// Expects decimal texts, as produced by QString::number in the category read; toLongLong gives 0
// for a text that is not a number.
QList<qint64> idsDepuisTextesProduitApi(const QStringList& textes)
{
    QList<qint64> ids;
    ids.reserve(textes.size());
    for (const QString& texte : textes)
        ids.append(texte.toLongLong());
    return ids;
}

} // namespace

WorkerProduitApi::WorkerProduitApi(std::shared_ptr<ServiceDebug> debug, Serveur serveur)
    : _debug(std::move(debug)), _serveur(std::move(serveur))
{
}

// --- List read ---

QCoro::Task<QList<Produit>> WorkerProduitApi::recupererProduitsPourBoutiqueAPI(std::optional<qint64> idCategorie,
                                                                             qint64 idBoutique,
                                                                             std::optional<QList<qint64>> idsCategories,
                                                                             ProgressionLots onBatchProgression)
{
    // Runs before any request and outside the logged block of _recupererProduitsParIds, so this
    // failure reaches the caller directly.
    HelperWorkerApi::validerConfigurationApi(_serveur);
    std::optional<QList<qint64>> categories;
    // A non-empty list wins over the single category, and an empty list counts as absent. With an
    // empty list and category 4 the read covers category 4; with neither, it covers the whole
    // shop.
    if (idsCategories && !idsCategories->isEmpty())
        categories = *idsCategories;
    else if (idCategorie)
        categories = QList<qint64>{*idCategorie};
    // The shop says which products its categories hold: ids taken from the local copy would
    // leave out every product it has not seen yet, and the categories would then be marked
    // loaded without them.
    co_return co_await _recupererProduitsParIds(QStringList(), categories, idBoutique, onBatchProgression);
}

// Settles which products to ask for, reads them and then adds combinations and stock. Explicit ids
// come first, then the ids found through the categories, then a filter alone. A failure at any of
// these steps is logged and raised again, so no partial list is returned.
QCoro::Task<QList<Produit>> WorkerProduitApi::_recupererProduitsParIds(QStringList idsProduits,
                                                                      std::optional<QList<qint64>> idsCategories,
                                                                      qint64 idBoutique,
                                                                      ProgressionLots onBatchProgression)
{
    try {
        ParametresApi filtres;
        // The shop asked for travels as a request parameter, since _lireProduitsParLots sets
        // ignorerBoutique on the same requests.
        filtres.inserer(QStringLiteral("id_shop"), QString::number(idBoutique));
        QStringList ids = idsProduits;
        if (ids.isEmpty() && idsCategories && !idsCategories->isEmpty()) {
            ids = co_await _recupererIdsProduitsDansCategoriesDepuisAPI(*idsCategories);
            // An empty result means either that the categories list no product or that their read
            // failed, as that method returns an empty list in both cases. Filtering on the default
            // category keeps the request within these categories; without it the next step would
            // read every product of the shop.
            if (ids.isEmpty())
                filtres.inserer(QStringLiteral("filter[id_category_default]"), HelperApiCatalogue::filtreIds(*idsCategories));
        }

        ProduitsLus lus;
        if (ids.isEmpty()) {
            lus = co_await _lireProduitsParLots(filtres, HelperWorkerApi::tailleLot);
        } else {
            // 800 ids a request, a few under way at once; the products joined in order.
            std::vector<std::function<QCoro::Task<ProduitsLus>()>> lectures;
            for (const QList<qint64>& tranche :
                 HelperApiCatalogue::tranches(idsDepuisTextesProduitApi(ids), HelperWorkerApi::tailleLot)) {
                ParametresApi filtresTranche = filtres;
                filtresTranche.inserer(QStringLiteral("filter[id]"), HelperApiCatalogue::filtreIds(tranche));
                // Stores a function, not a task, because a task would start its request as soon as
                // it was created and executerBornees could no longer limit how many run together.
                // The filter is captured by copy since filtresTranche ends with this turn of the
                // loop.
                lectures.push_back([this, filtresTranche] {
                    return _lireProduitsParLots(filtresTranche, HelperWorkerApi::taillePageTranche);
                });
            }
            QList<ProduitsLus> tranches = co_await HelperApiCatalogue::executerBornees(std::move(lectures));
            // A catalogue's products are moved into one list off the UI thread.
            co_await executerHorsFil([&lus, &tranches] {
                // Ids found through the categories are unique, so a product falls into one slice
                // and merging the tables of combination ids does not replace an entry.
                for (ProduitsLus& tranche : tranches) {
                    lus.produits.append(std::move(tranche.produits));
                    lus.idsDeclinaisons.insert(tranche.idsDeclinaisons);
                }
                tranches.clear();
            });
        }
        co_return co_await _enrichirProduitsAvecDeclinaisons(std::move(lus), onBatchProgression, true);
    } catch (...) {
        HelperApiCatalogue::journaliserEchec(_debug, sourceWorkerProduitApi,
                                             QStringLiteral("workers.erreur_recuperation_produits_ids"),
                                             QStringLiteral("erreur"), QString(), std::current_exception());
        throw;
    }
}

// Collects the products of the categories as unique ids in ascending order. A failure becomes a
// warning and an empty list, which the caller answers with a filter on the default category.
QCoro::Task<QStringList> WorkerProduitApi::_recupererIdsProduitsDansCategoriesDepuisAPI(QList<qint64> idsCategories)
{
    try {
        const QStringList reponses = co_await HelperApiCatalogue::lireParTranches(
            QStringLiteral("categories"), QStringLiteral("filter[id]"), idsCategories, HelperWorkerApi::tailleLot,
            _serveur, _debug, sourceWorkerProduitApi);
        // The answers list every product of the categories: read off the UI thread.
        co_return co_await calculerHorsFil([&reponses] {
            QSet<qint64> vus;
            QList<qint64> ids;
            for (const QString& json : reponses) {
                const QVariantList categories =
                    HelperApiCatalogue::elementsReponse(json, QStringLiteral("categories"), QStringLiteral("category"));
                for (const QVariant& categorie : categories) {
                    if (!estObjetProduitApi(categorie))
                        continue;
                    // A category without an object of associations contributes no product, and the
                    // others are still read.
                    const QVariant associations = categorie.value<Ligne>().valeur(QStringLiteral("associations"));
                    if (!estObjetProduitApi(associations))
                        continue;
                    for (const Ligne& produit : HelperApiCatalogue::elementsListe(
                             associations.value<Ligne>().valeur(QStringLiteral("products")), QStringLiteral("product"))) {
                        const QString texte = lecture::texte(produit.valeur(QStringLiteral("id")));
                        if (texte.isEmpty())
                            continue;
                        bool ok = false;
                        const qint64 id = texte.toLongLong(&ok);
                        // One unreadable id, such as "12a", gives up the whole reading; the
                        // handler below then returns no ids at all. Skipping it would leave a
                        // product out of a list that seems complete. The text is cut to 40
                        // characters to keep the message short.
                        if (!ok)
                            throw ErreurFormat(QStringLiteral("id de produit illisible : %1").arg(HelperWorkerApi::couper(texte, 40)));
                        // A product can belong to several categories: when 3 and 5 both list
                        // product 12, it is kept once.
                        if (!vus.contains(id)) {
                            vus.insert(id);
                            ids.append(id);
                        }
                    }
                }
            }
            // Sorted as numbers before the change to text, which puts 9 before 10; sorting the
            // texts would put "10" first.
            std::sort(ids.begin(), ids.end());
            QStringList textes;
            for (const qint64 id : std::as_const(ids))
                textes.append(QString::number(id));
            return textes;
        });
    } catch (...) {
        const QString texte = lecture_api::texteErreurMasque(std::current_exception());
        _debug->avertissement(traduire(QStringLiteral("workers.erreur_recuperation_ids_produits_categories_api"),
                                       {{QStringLiteral("erreur"), texte}}),
                              sourceWorkerProduitApi);
    }
    co_return QStringList();
}

// Converts the answer as its parts arrive, so the decoded JSON of a large catalogue is not held
// whole beside the products built from it.
QCoro::Task<WorkerProduitApi::ProduitsLus> WorkerProduitApi::_lireProduitsParLots(ParametresApi filtres,
                                                                                 qsizetype taillePage)
{
    OptionsLectureApi options;
    options.filtres = std::move(filtres);
    options.taillePage = taillePage;
    options.ignorerBoutique = true;
    ProduitsLus lus;
    // The callback can refer to lus because the read that calls it is awaited before lus is
    // returned.
    const HelperWorkerApi::ReceptionLot construire = [this, &lus](QVariantList elements) {
        ProduitsLus lot = _parserProduitsDepuisElements(elements);
        // The raw elements are released as soon as they are parsed, before the next part is
        // received.
        elements.clear();
        lus.produits.append(std::move(lot.produits));
        lus.idsDeclinaisons.insert(lot.idsDeclinaisons);
    };
    const QString cle = QStringLiteral("products");
    co_await HelperWorkerApi::executerRequeteGetElementsJsonParLots(cle, cle, _serveur, _debug, sourceWorkerProduitApi,
                                                                     construire, options);
    co_return lus;
}

// Entry point for an answer held as text. Only the decoding is logged here; the conversion that
// follows is the one the paged reads use.
WorkerProduitApi::ProduitsLus WorkerProduitApi::_parserProduitsDepuisJson(const QString& json) const
{
    QVariantList items;
    try {
        items = HelperApiCatalogue::elementsReponse(json, QStringLiteral("products"), QStringLiteral("product"));
    } catch (...) {
        HelperApiCatalogue::journaliserEchec(_debug, sourceWorkerProduitApi,
                                             QStringLiteral("workers.erreur_parsing_produits_api"),
                                             QStringLiteral("erreur"), QString(), std::current_exception());
        throw;
    }
    return _parserProduitsDepuisElements(items);
}

// Builds the products and, beside them, a table from product id to combination ids. The
// combinations themselves are not in a product's answer, so the table is what the enrichment step
// works from.
WorkerProduitApi::ProduitsLus WorkerProduitApi::_parserProduitsDepuisElements(const QVariantList& items) const
{
    // Left is the shop's field, right the key used to find its text again below. The order counts:
    // the languages are ranked by going through these fields from the first, beginning with the
    // name.
    const MapOrdonnee<QString, QString> champs{
        {QStringLiteral("name"), QStringLiteral("nom")},
        {QStringLiteral("description_short"), QStringLiteral("descriptionCourte")},
        {QStringLiteral("description"), QStringLiteral("description")},
        {QStringLiteral("link_rewrite"), QStringLiteral("urlReecrite")},
        {QStringLiteral("meta_title"), QStringLiteral("metaTitre")},
        {QStringLiteral("meta_description"), QStringLiteral("metaDescription")},
        {QStringLiteral("meta_keywords"), QStringLiteral("metaMotsCles")},
        {QStringLiteral("available_now"), QStringLiteral("texteDisponible")},
        {QStringLiteral("available_later"), QStringLiteral("texteIndisponible")},
        {QStringLiteral("delivery_in_stock"), QStringLiteral("delaiLivraisonStock")},
        {QStringLiteral("delivery_out_stock"), QStringLiteral("delaiLivraisonRupture")}};

    ProduitsLus lus;
    lus.produits.reserve(items.size());
    for (const QVariant& element : std::as_const(items)) {
        if (!estObjetProduitApi(element))
            continue;
        const Ligne item = element.value<Ligne>();
        Produit p;
        p.idProduit = lecture::entier(item.valeur(QStringLiteral("id")));
        // A product without a positive id cannot be matched with stock or combinations, so it is
        // dropped before the rest is read.
        if (p.idProduit < 1)
            continue;
        p.reference = lecture::texte(item.valeur(QStringLiteral("reference")));
        p.ean13 = lecture::texte(item.valeur(QStringLiteral("ean13")));
        p.upc = lecture::texte(item.valeur(QStringLiteral("upc")));
        p.isbn = texteOptionnelProduitApi(item, QStringLiteral("isbn"));
        p.supplierReference = texteOptionnelProduitApi(item, QStringLiteral("supplier_reference"));
        p.prix = decimalProduitApi(item, QStringLiteral("price"));
        // No tax is computed at this point: for a price of 10.0 both fields hold 10.0.
        p.prixTtc = p.prix;
        p.prixAchat = decimalProduitApi(item, QStringLiteral("wholesale_price"));
        p.poids = decimalProduitApi(item, QStringLiteral("weight"));
        p.largeur = decimalProduitApi(item, QStringLiteral("width"));
        p.hauteur = decimalProduitApi(item, QStringLiteral("height"));
        p.profondeur = decimalProduitApi(item, QStringLiteral("depth"));
        p.ecotax = decimalProduitApi(item, QStringLiteral("ecotax"));
        p.unitPriceRatio = decimalProduitApi(item, QStringLiteral("unit_price_ratio"));
        p.additionalShippingCost = decimalProduitApi(item, QStringLiteral("additional_shipping_cost"));
        p.active = drapeauProduitApi(item, QStringLiteral("active"));
        p.disponibleCommande = drapeauProduitApi(item, QStringLiteral("available_for_order"));
        p.enLigne = drapeauProduitApi(item, QStringLiteral("online_only"));
        p.onSale = drapeauProduitApi(item, QStringLiteral("on_sale"));
        p.isVirtual = drapeauProduitApi(item, QStringLiteral("is_virtual"));
        p.advancedStockManagement = drapeauProduitApi(item, QStringLiteral("advanced_stock_management"));
        p.lowStockAlert = drapeauProduitApi(item, QStringLiteral("low_stock_alert"));
        const QVariant prixAffiche = item.valeur(QStringLiteral("show_price"));
        // Only the text "0" hides the price, so an answer without this field leaves it shown.
        p.showPrice = !(prixAffiche.typeId() == QMetaType::QString && prixAffiche.toString() == QLatin1String("0"));
        // The default applies when the key is missing. A key that is present is read as it stands,
        // even if its text is empty; visibility follows the same rule with "both".
        p.condition = item.contient(QStringLiteral("condition")) ? lecture::texte(item.valeur(QStringLiteral("condition")))
                                                                 : QStringLiteral("new");
        p.visibility = item.contient(QStringLiteral("visibility"))
                           ? lecture::texte(item.valeur(QStringLiteral("visibility")))
                           : QStringLiteral("both");
        // The shop sends no catalogue flag: its visibility says it.
        p.visibleCatalogue = Produit::visibleDansCatalogue(p.visibility);
        p.idCategorieDefaut = lecture::entier(item.valeur(QStringLiteral("id_category_default")));
        p.idMarque = lecture::entier(item.valeur(QStringLiteral("id_manufacturer")));
        p.idFournisseur = lecture::entier(item.valeur(QStringLiteral("id_supplier")));
        p.idTaxRulesGroup = lecture::entier(item.valeur(QStringLiteral("id_tax_rules_group")));
        p.nomMarque = texteOptionnelProduitApi(item, QStringLiteral("manufacturer_name"));
        p.nomFournisseur = texteOptionnelProduitApi(item, QStringLiteral("supplier_name"));
        p.unity = texteOptionnelProduitApi(item, QStringLiteral("unity"));
        p.location = texteOptionnelProduitApi(item, QStringLiteral("location"));
        // Stays unset when missing, unlike the counters around it, so a threshold of 0 can be told
        // from none.
        p.lowStockThreshold = entierOptionnelProduitApi(item, QStringLiteral("low_stock_threshold"));
        p.outOfStock = lecture::entier(item.valeur(QStringLiteral("out_of_stock")), 2);
        p.customizable = lecture::entier(item.valeur(QStringLiteral("customizable")));
        p.uploadableFiles = lecture::entier(item.valeur(QStringLiteral("uploadable_files")));
        p.textFields = lecture::entier(item.valeur(QStringLiteral("text_fields")));
        p.minimalQuantity = lecture::entier(item.valeur(QStringLiteral("minimal_quantity")), 1);
        // A missing creation date takes the present time, and a missing modification date takes
        // the creation date. With neither, both fields hold the same instant, so the modification
        // is not placed before the creation.
        p.dateCreation = dateProduitApi(item.valeur(QStringLiteral("date_add"))).value_or(DateHeure::maintenant());
        p.dateModification = dateProduitApi(item.valeur(QStringLiteral("date_upd"))).value_or(p.dateCreation);
        p.dateDisponibilite = dateProduitApi(item.valeur(QStringLiteral("available_date")));

        const ChampsMultilingues textes = HelperWorkerApi::parserChampsMultilingues(champs, item);
        // Languages in the order they were first met, fields in the order of the table.
        QList<qint64> ordreLangues;
        for (const auto& champ : champs) {
            for (const Ligne& entree : HelperApiCatalogue::elementsListe(item.valeur(champ.first), QStringLiteral("language"))) {
                const qint64 langue = lecture::entier(entree.valeur(QStringLiteral("id")));
                // A language is ranked the first time it appears, and only if the parser kept
                // texts for it. If the name lists languages 2 then 1, the order is 2, 1 whatever
                // the later fields say.
                if (textes.contains(langue) && !ordreLangues.contains(langue))
                    ordreLangues.append(langue);
            }
        }
        // Languages the parser found but the loop above did not meet go to the end, so no parsed
        // text is lost.
        for (auto it = textes.constBegin(); it != textes.constEnd(); ++it) {
            if (!ordreLangues.contains(it.key()))
                ordreLangues.append(it.key());
        }
        for (const qint64 langue : std::as_const(ordreLangues)) {
            const QHash<QString, QString>& t = textes[langue];
            p.langues.append(ProduitLangue{.idProduit = p.idProduit,
                                           .idLangue = langue,
                                           .nom = t.value(QStringLiteral("nom")),
                                           .descriptionCourte = t.value(QStringLiteral("descriptionCourte")),
                                           .description = t.value(QStringLiteral("description")),
                                           .urlReecrite = t.value(QStringLiteral("urlReecrite")),
                                           .metaTitre = t.value(QStringLiteral("metaTitre")),
                                           .metaDescription = t.value(QStringLiteral("metaDescription")),
                                           .metaMotsCles = t.value(QStringLiteral("metaMotsCles")),
                                           .texteDisponible = t.value(QStringLiteral("texteDisponible")),
                                           .texteIndisponible = t.value(QStringLiteral("texteIndisponible")),
                                           .delaiLivraisonStock = t.value(QStringLiteral("delaiLivraisonStock")),
                                           .delaiLivraisonRupture = t.value(QStringLiteral("delaiLivraisonRupture"))});
        }
        // The main name is that of the first language in the order set above, so that order
        // decides what a single-language display shows.
        p.nom = p.langues.isEmpty() ? QString() : p.langues.first().nom;

        const QVariant associations = item.valeur(QStringLiteral("associations"));
        if (estObjetProduitApi(associations)) {
            const Ligne liens = associations.value<Ligne>();
            p.idsImages = idsImagesProduitApi(liens.valeur(QStringLiteral("images")));
            // The first image listed is taken as the main one.
            if (!p.idsImages.isEmpty())
                p.idImagePrincipale = p.idsImages.first();
            QList<qint64> declinaisons;
            for (const Ligne& d : HelperApiCatalogue::elementsListe(liens.valeur(QStringLiteral("combinations")), QStringLiteral("combination"))) {
                const qint64 id = lecture::entier(d.valeur(QStringLiteral("id")));
                if (id > 0)
                    declinaisons.append(id);
            }
            // Products without combinations get no entry at all. The read by id tests for the
            // entry to decide whether any combination has to be fetched, and the join uses it to
            // pass over simple products.
            if (!declinaisons.isEmpty())
                lus.idsDeclinaisons.insert(p.idProduit, declinaisons);
            for (const Ligne& c : HelperApiCatalogue::elementsListe(liens.valeur(QStringLiteral("product_features")),
                                                       QStringLiteral("product_feature"))) {
                const qint64 idFeature = lecture::entier(c.valeur(QStringLiteral("id")));
                const qint64 idValeur = lecture::entier(c.valeur(QStringLiteral("id_feature_value")));
                // A feature needs both its own id and the id of its value; a pair with one of them
                // missing is dropped.
                if (idFeature >= 1 && idValeur >= 1)
                    p.caracteristiques.append(CaracteristiqueProduit{.idFeature = idFeature, .idValeurFeature = idValeur});
            }
            for (const Ligne& c : HelperApiCatalogue::elementsListe(liens.valeur(QStringLiteral("categories")), QStringLiteral("category"))) {
                const qint64 id = lecture::entier(c.valeur(QStringLiteral("id")));
                if (id > 0)
                    p.idCategories.append(id);
            }
        }
        lus.produits.append(std::move(p));
    }
    return lus;
}

// Fetches the combinations named in lus and their stock, joins them to the products and returns
// the products in their original order and number. With stocksProduits, each product's own stock
// row is read too; the read by id passes false because it makes that request itself.
QCoro::Task<QList<Produit>> WorkerProduitApi::_enrichirProduitsAvecDeclinaisons(ProduitsLus lus,
                                                                               ProgressionLots onBatchProgression,
                                                                               bool stocksProduits)
{
    // Keeps each combination id once, in the order of the products, so that none is requested
    // twice.
    const QList<qint64> idsDeclinaisons = co_await calculerHorsFil([&lus] {
        QList<qint64> ids;
        QSet<qint64> vus;
        for (const Produit& p : std::as_const(lus.produits)) {
            for (const qint64 id : lus.idsDeclinaisons.value(p.idProduit)) {
                if (!vus.contains(id)) {
                    vus.insert(id);
                    ids.append(id);
                }
            }
        }
        return ids;
    });
    QList<qint64> idsProduits;
    if (stocksProduits) {
        idsProduits.reserve(lus.produits.size());
        for (const Produit& p : std::as_const(lus.produits))
            idsProduits.append(p.idProduit);
    }
    // Without ids there is nothing to filter on, so the products go back unchanged and no request
    // is made.
    if (idsDeclinaisons.isEmpty() && idsProduits.isEmpty())
        co_return lus.produits;

    // With slices of 800, 1,700 combinations make 3 batches and 1,000 products make 2. Progress
    // then runs to 3 for "combination" and to 3 + 2 = 5 for "stock", since every combination batch
    // also has a stock batch.
    const QList<QList<qint64>> lots = HelperApiCatalogue::tranches(idsDeclinaisons, HelperWorkerApi::tailleLot);
    const QList<QList<qint64>> tranchesProduits = HelperApiCatalogue::tranches(idsProduits, HelperWorkerApi::tailleLot);
    const SuiviLotsProduitApi suiviDeclinaisons{.total = int(lots.size()),
                                                .type = QStringLiteral("combination"),
                                                .progression = onBatchProgression};
    // The combinations' stock rows, then the products' own: one count of stock batches.
    const SuiviLotsProduitApi suiviStock{.total = int(lots.size() + tranchesProduits.size()),
                                         .type = QStringLiteral("stock"),
                                         .progression = onBatchProgression};
    // Each batch's rows read to the last page: a slice of ids may hold more rows than ids (a
    // product's stock in several shops, a row per combination).
    std::vector<std::function<QCoro::Task<LotLuProduitApi>()>> lectures;
    // A read of stock rows: the combinations' (`propres` false) or the products' own.
    const auto lectureStocks = [&suiviStock, this](const ParametresApi& filtres,
                                                   std::optional<StockLuProduitApi> (*lire)(const Ligne&), bool propres) {
        // The returned function runs after this lambda's call has ended, so it holds its own
        // copies. The copied suiviStock still points to the common counter, and the copied _debug
        // keeps the log alive.
        return [filtres, lire, propres, suiviStock, serveur = _serveur, debug = _debug] {
            return stocksLotProduitApi(
                extraireElementsProduitApi<StockLuProduitApi>(
                    lotAvecProgressionProduitApi(QStringLiteral("stock_availables"), filtres, suiviStock, serveur, debug),
                    lire),
                propres);
        };
    };
    // Each slice gives two independent reads, the combinations and their stock rows. Their order
    // of arrival does not matter, because the join starts once all of them are in.
    for (const QList<qint64>& lot : lots) {
        ParametresApi filtresDeclinaisons;
        filtresDeclinaisons.inserer(QStringLiteral("filter[id]"), HelperApiCatalogue::filtreIds(lot));
        // The nested calls form a chain: read the batch and count it, extract the combinations off
        // the UI thread, then wrap them in the common batch type.
        lectures.push_back([filtresDeclinaisons, suiviDeclinaisons, serveur = _serveur, debug = _debug] {
            return declinaisonsLotProduitApi(extraireElementsProduitApi<DeclinaisonProduit>(
                lotAvecProgressionProduitApi(QStringLiteral("combinations"), filtresDeclinaisons, suiviDeclinaisons,
                                             serveur, debug),
                &declinaisonDepuisJsonProduitApi));
        });
        ParametresApi filtresStock;
        filtresStock.inserer(QStringLiteral("filter[id_product_attribute]"), HelperApiCatalogue::filtreIds(lot));
        lectures.push_back(lectureStocks(filtresStock, &stockDeclinaisonProduitApi, false));
    }
    // Does nothing when stocksProduits is false, as idsProduits is then empty.
    for (const QList<qint64>& tranche : tranchesProduits) {
        ParametresApi filtres;
        filtres.inserer(QStringLiteral("filter[id_product]"), HelperApiCatalogue::filtreIds(tranche));
        // The products' own rows only: their combinations' rows come with the combinations.
        filtres.inserer(QStringLiteral("filter[id_product_attribute]"), QStringLiteral("[0]"));
        lectures.push_back(lectureStocks(filtres, &stockProduitProduitApi, true));
    }
    // A few batches under way at once. A failed batch fails the read: products without their
    // combinations, or with a stock the shop did not give, would be taken for what it holds.
    QList<LotLuProduitApi> reponses = co_await HelperApiCatalogue::executerBornees(std::move(lectures));

    // Joined off the UI thread: a catalogue's combinations take longer than it may be held.
    co_return co_await calculerHorsFil([&lus, &reponses] {
        // The tables are keyed by different ids: the first two by combination, the third by
        // product. Merging them would mix the stock of a product with that of a combination
        // bearing the same number. When several rows share an id, the last one inserted stays.
        QHash<qint64, qint64> quantites;
        QHash<qint64, QString> emplacements;
        QHash<qint64, StockLuProduitApi> stocksProduits;
        for (const LotLuProduitApi& lot : std::as_const(reponses)) {
            for (const StockLuProduitApi& ligne : lot.stocksDeclinaisons) {
                quantites.insert(ligne.id, ligne.quantite);
                emplacements.insert(ligne.id, ligne.emplacement.value_or(QString()));
            }
            for (const StockLuProduitApi& ligne : lot.stocksProduits)
                stocksProduits.insert(ligne.id, ligne);
        }
        // A second pass is needed because a batch of combinations can precede its stock rows in
        // reponses; the tables above must be complete before any combination looks up its
        // quantity.
        QHash<qint64, DeclinaisonProduit> index;
        for (LotLuProduitApi& lot : reponses) {
            for (DeclinaisonProduit& d : lot.declinaisons) {
                // Only a row the shop sent gives a value.
                if (const auto quantite = quantites.constFind(d.idDeclinaison); quantite != quantites.constEnd()) {
                    d.stock = *quantite;
                    d.emplacement = emplacements.value(d.idDeclinaison);
                }
                index.insert(d.idDeclinaison, std::move(d));
            }
        }
        // The combinations now live in index, so the batches are released here, still off the UI
        // thread, before the products are completed.
        reponses.clear();

        QList<Produit> produits = std::move(lus.produits);
        for (Produit& p : produits) {
            // Every product, combinations or not, takes its own stock row: the product's total,
            // as the read by id and the database give it.
            if (const auto stock = stocksProduits.constFind(p.idProduit); stock != stocksProduits.constEnd()) {
                p.stock = stock->quantite;
                // The location from the product's answer is replaced only when the stock row gives
                // one.
                if (stock->emplacement)
                    p.location = *stock->emplacement;
            }
            const auto ids = lus.idsDeclinaisons.constFind(p.idProduit);
            if (ids == lus.idsDeclinaisons.constEnd())
                continue;
            p.declinaisons.clear();
            // Follows the product's own list, so its combinations keep the shop's order whatever
            // order the batches came in. An id without a matching combination is passed over: a
            // list of 7, 9, 8 with no answer for 9 gives 7, 8.
            for (const qint64 id : *ids) {
                const auto d = index.constFind(id);
                if (d != index.constEnd())
                    p.declinaisons.append(*d);
            }
        }
        return produits;
    });
}

// --- Read by id ---

QCoro::Task<std::optional<Produit>> WorkerProduitApi::recupererProduitParIdAPI(qint64 idProduit)
{
    HelperWorkerApi::validerConfigurationApi(_serveur);
    ParametresApi filtres;
    // The product is read as a filtered list of one id, so an answer without products leads to
    // nullopt and needs no error handling of its own.
    filtres.inserer(QStringLiteral("filter[id]"), HelperApiCatalogue::filtreIds({idProduit}));
    const QVariantList elements =
        co_await lireElementsProduitApi(QStringLiteral("products"), filtres, HelperWorkerApi::tailleLot, _serveur, _debug);
    ProduitsLus lus = _parserProduitsDepuisElements(elements);
    if (lus.produits.isEmpty())
        co_return std::nullopt;
    // Copied out before lus is moved into the enrichment, because it remains the result when the
    // product has no combinations.
    Produit produit = lus.produits.first();
    if (lus.idsDeclinaisons.contains(produit.idProduit)) {
        // No progress callback is passed, and false avoids reading the product's stock twice. The
        // returned list has as many products as the one given, so first() has an element to
        // return.
        const QList<Produit> enrichis = co_await _enrichirProduitsAvecDeclinaisons(std::move(lus), {}, false);
        produit = enrichis.first();
    }
    // Unlike the list read, a stock failure here only leaves a warning: the product is still
    // returned, with the stock and location it had before this block.
    try {
        ParametresApi filtresStock;
        // This filter names the product alone, so the rows of its combinations come back as well
        // and the loop has to pick out the product's own.
        filtresStock.inserer(QStringLiteral("filter[id_product]"), HelperApiCatalogue::filtreIds({idProduit}));
        const QVariantList lignes =
            co_await lireElementsProduitApi(QStringLiteral("stock_availables"), filtresStock, HelperWorkerApi::tailleLot,
                                           _serveur, _debug);
        for (const QVariant& element : lignes) {
            if (!estObjetProduitApi(element))
                continue;
            const Ligne ligne = element.value<Ligne>();
            // The empty optional of a missing or unreadable combination id also differs from 0, so
            // such a row is skipped like a combination's.
            if (lecture::entierStrict(ligne.valeur(QStringLiteral("id_product_attribute"))) != 0)
                continue;
            produit.stock = lecture::entier(ligne.valeur(QStringLiteral("quantity")));
            if (const auto location = texteOptionnelProduitApi(ligne, QStringLiteral("location")))
                produit.location = *location;
            // The first row of the product itself decides, and any later one is ignored.
            break;
        }
    } catch (...) {
        const QString texte = lecture_api::texteErreurMasque(std::current_exception());
        _debug->avertissement(traduire(QStringLiteral("workers.erreur_recuperation_stock_disponible"),
                                       {{QStringLiteral("erreur"), texte}}),
                              sourceWorkerProduitApi);
    }
    co_return produit;
}
