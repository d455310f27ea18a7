// Saving, synchronising, deleting and marking of the product cache.
#include "donnees/workers/sqlite/worker_produit_sqlite.h"

#include "config/exceptions.h"
#include "donnees/workers/sqlite/helper_worker_sqlite.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/date_heure.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "services/utils/helper_texte.h"
#include "services/utils/service_debug.h"
#include "services/utils/service_shop_tables.h"

#include <QSet>
#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Source label given with the debug message and with the ignored failures this code reports.
const QString sourceSauvegardeProduit = QStringLiteral("WorkerProduitSqlite");

// REPLACE removes the row that has the same key and inserts a new one, so a column left out of
// this list falls back to its default instead of keeping its old value. The values are bound by
// position: preparerProduit must supply all 41 in exactly this order, and a column added here
// needs its mark and its value at the same rank.
const QString insertionProduit = QStringLiteral(
    "INSERT OR REPLACE INTO ps_product (id_product, id_supplier, id_manufacturer, id_category_default, "
    "id_tax_rules_group, ean13, upc, quantity, price, wholesale_price, reference, weight, width, height, depth, "
    "ecotax, unity, unit_price_ratio, additional_shipping_cost, low_stock_threshold, low_stock_alert, location, "
    "out_of_stock, active, available_for_order, online_only, on_sale, available_date, date_add, date_upd, "
    "visibility, condition, show_price, is_virtual, customizable, uploadable_files, text_fields, "
    "advanced_stock_management, isbn, supplier_reference, minimal_quantity) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

// Two callers bind to this text by position: preparerProduit, from a product, and
// synchroniserProductShop, from raw rows. Changing the column order means changing both.
const QString insertionProduitShop = QStringLiteral(
    "INSERT OR REPLACE INTO ps_product_shop (id_product, id_shop, active, visibility, available_for_order, show_price, "
    "online_only, price, wholesale_price, id_tax_rules_group) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

// One row per product, shop and language. preparerProduit binds shop 1 here whatever shop is being
// saved.
const QString insertionTraduction = QStringLiteral(
    "INSERT OR REPLACE INTO ps_product_lang (id_product, id_shop, id_lang, name, description_short, description, "
    "link_rewrite, meta_description, meta_keywords, meta_title, available_now, available_later, delivery_in_stock, "
    "delivery_out_stock) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

// The order of these columns is the order of the list returned by valeursDeclinaison; the two have
// to change together.
const QString insertionDeclinaison = QStringLiteral(
    "INSERT OR REPLACE INTO ps_product_attribute (id_product_attribute, id_product, reference, ean13, upc, isbn, mpn, "
    "price, wholesale_price, weight, ecotax, unit_price_impact, default_on, quantity, supplier_reference, location, "
    "minimal_quantity, low_stock_threshold, low_stock_alert, available_date) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

const QString insertionAttributDeclinaison = QStringLiteral(
    "INSERT OR REPLACE INTO ps_product_attribute_combination (id_product_attribute, id_attribute) VALUES (?, ?)");

// Clears a single combination, by its own id. The plural form further down clears those of a whole
// product through a subquery, so it only reaches combinations the cache already ties to that
// product.
const QString suppressionAttributsDeclinaison =
    QStringLiteral("DELETE FROM ps_product_attribute_combination WHERE id_product_attribute = ?");

// Used for both kinds of stock: with id_product_attribute 0 for a product without combinations,
// and with the combination's id otherwise.
const QString insertionStock = QStringLiteral(
    "INSERT OR REPLACE INTO ps_stock_available (id_product, id_product_attribute, id_shop, id_shop_group, quantity, "
    "depends_on_stock, out_of_stock, location) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");

// These two subqueries find child rows through the parent table, so a deletion built on them must
// run before the parent rows go: once ps_image is emptied for the product, its legends and shop
// links can no longer be found. They must also stay defined above the constants that concatenate
// them, since constants of one source file are initialised in the order they are written.
const QString imagesDuProduit = QStringLiteral("(SELECT id_image FROM ps_image WHERE id_product = ?)");
const QString declinaisonsDuProduit =
    QStringLiteral("(SELECT id_product_attribute FROM ps_product_attribute WHERE id_product = ?)");

// The statements every product repeats, written once: the batch then carries one shared text.
const QString suppressionLegendesImages = QStringLiteral("DELETE FROM ps_image_lang WHERE id_image IN ") + imagesDuProduit;
const QString suppressionImagesBoutique = QStringLiteral("DELETE FROM ps_image_shop WHERE id_image IN ") + imagesDuProduit;
const QString suppressionImages = QStringLiteral("DELETE FROM ps_image WHERE id_product = ?");
const QString insertionImage =
    QStringLiteral("INSERT OR REPLACE INTO ps_image (id_image, id_product, position, cover) VALUES (?, ?, ?, ?)");
// IGNORE rather than REPLACE: a legend row already present for this image and language wins, which
// is how the legends spared by preparerProduit survive a new save. sauvegarderLegendesImages uses
// REPLACE because there the new text must win.
const QString insertionLegendeImage =
    QStringLiteral("INSERT OR IGNORE INTO ps_image_lang (id_image, id_lang, legend) VALUES (?, ?, ?)");
const QString suppressionAttributsDeclinaisons =
    QStringLiteral("DELETE FROM ps_product_attribute_combination WHERE id_product_attribute IN ") + declinaisonsDuProduit;
const QString suppressionImagesDeclinaisons =
    QStringLiteral("DELETE FROM ps_product_attribute_image WHERE id_product_attribute IN ") + declinaisonsDuProduit;
// "id_product_attribute > 0" leaves out the product's own stock row, which is stored under 0.
const QString suppressionStockDeclinaisonsBoutique = QStringLiteral(
    "DELETE FROM ps_stock_available WHERE id_product = ? AND id_product_attribute > 0 AND id_shop = ?");
const QString suppressionDeclinaisons = QStringLiteral("DELETE FROM ps_product_attribute WHERE id_product = ?");
const QString insertionImageDeclinaison = QStringLiteral(
    "INSERT OR REPLACE INTO ps_product_attribute_image (id_product_attribute, id_image) VALUES (?, ?)");

// Option key of a product fetch → flag column of its category marker, in the order they are checked.
const QList<std::pair<QString, QString>>& optionsMarqueurs()
{
    // The order is part of the contract: marquerCategoriesSynchronisees appends one flag per entry
    // and its INSERT names the flag columns in this same order. Inserting or moving an entry
    // without changing that statement would store flags in the wrong columns.
    // sontCategoriesSynchronisees reads by column name and doesn't depend on the order.
    static const QList<std::pair<QString, QString>> options{
        {QStringLiteral("categorie"), QStringLiteral("has_categories")},
        {QStringLiteral("logo"), QStringLiteral("has_images")},
        {QStringLiteral("attributs"), QStringLiteral("has_attributes")},
        {QStringLiteral("caracteristiques"), QStringLiteral("has_features")},
        {QStringLiteral("quantity"), QStringLiteral("has_stock")},
    };
    return options;
}

// Image ids arrive as text. The whole text must be a base 10 number: "12" gives 12, while "12a"
// gives nullopt and the callers skip that image instead of binding a false id 0.
std::optional<qint64> idDecimal(const QString& texte)
{
    bool ok = false;
    const qint64 id = texte.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

// The values of insertionDeclinaison, in its column order. The product id is passed in because it
// comes from the owning product, not from the combination.
QVariantList valeursDeclinaison(const DeclinaisonProduit& d, qint64 idProduit)
{
    return {d.idDeclinaison,
            idProduit,
            d.reference,
            d.ean13,
            d.upc,
            d.isbn,
            d.mpn,
            d.prixAjout,
            d.prixAchat,
            d.poids,
            d.ecotax,
            d.impactPrixUnitaire,
            lecture::ecrire(d.estParDefaut),
            d.stock,
            d.referenceFournisseur,
            d.emplacement,
            d.quantiteMinimale,
            d.seuilStockBas,
            lecture::ecrire(d.alerteStockBas),
            lecture::ecrire(d.dateDisponibilite)};
}

// Fallback for a missing link_rewrite, made from the reference and not from the name. A product
// without a reference passes a null text to the slug helper.
QString slugReference(const Produit& p)
{
    return HelperTexte::genererSlug(p.reference.value_or(QString()));
}

// An image and its product, kept while the statements are built so that sauvegarderProduits can
// write the shop association once the products have been stored. cover is 1 for the main image and
// 0 for the others.
struct LienImage {
    qint64 idImage;
    qint64 idProduit;
    int cover;
};

// Whether a product may hold images, and combinations, in the cache when its statements run:
// without any, the deletions that look them up would find nothing and are left out.
struct LignesEnCache {
    // True is the cautious default: a needless deletion finds nothing, whereas a deletion wrongly
    // left out would leave old rows behind. Set a flag to false only when the cache is known to
    // hold no such rows.
    bool images = true;
    bool declinaisons = true;
};

// The products among `ids` that hold rows in `table` (ps_image or ps_product_attribute) now.
QSet<qint64> produitsAvecLignesEnCache(ConnexionSqlite& connexion, const QString& table, const QList<qint64>& ids)
{
    // The table name is put into the text because SQL can't bind an identifier, so `table` must
    // come from the code, never from data. The ids are bound. DISTINCT returns a product once
    // however many images or combinations it has.
    const QList<Ligne> lignes =
        connexion.requete(QStringLiteral("SELECT DISTINCT id_product FROM %1 WHERE id_product IN (%2)")
                              .arg(table, HelperWorkerSqlite::marqueurs(ids.size())),
                          HelperWorkerSqlite::valeursIds(ids));
    QSet<qint64> avec;
    for (const Ligne& ligne : lignes)
        avec.insert(ligne.valeur(QStringLiteral("id_product")).toLongLong());
    return avec;
}

// Queues the statements of one product (row, shop row, translations, images, combinations and
// stock) and remembers its image shop links.
void preparerProduit(const Produit& p, qint64 idShop, LignesEnCache enCache, QList<Instruction>& lot,
                     QList<LienImage>& liens)
{
    const QVariant id = p.idProduit;
    // The same value goes into ps_product and ps_product_shop, so both agree that a missing tax
    // rule group is stored as 0, not NULL.
    const qint64 taxe = p.idTaxRulesGroup.value_or(0);
    // The table requires a modification date: a product read without one takes its creation
    // date, so that it cannot make the whole batch fail.
    const DateHeure modification = p.dateModification.value_or(p.dateCreation);

    lot.append({insertionProduit,
                {id,
                 lecture::ecrire(p.idFournisseur),
                 lecture::ecrire(p.idMarque),
                 lecture::ecrire(p.idCategorieDefaut),
                 taxe,
                 lecture::ecrire(p.ean13),
                 lecture::ecrire(p.upc),
                 p.stock,
                 p.prix,
                 p.prixAchat,
                 lecture::ecrire(p.reference),
                 p.poids,
                 p.largeur,
                 p.hauteur,
                 p.profondeur,
                 p.ecotax,
                 lecture::ecrire(p.unity),
                 p.unitPriceRatio,
                 p.additionalShippingCost,
                 lecture::ecrire(p.lowStockThreshold),
                 lecture::ecrire(p.lowStockAlert),
                 lecture::ecrire(p.location),
                 p.outOfStock,
                 lecture::ecrire(p.active),
                 lecture::ecrire(p.disponibleCommande),
                 lecture::ecrire(p.enLigne),
                 lecture::ecrire(p.onSale),
                 lecture::ecrire(p.dateDisponibilite),
                 p.dateCreation.versIso8601(),
                 modification.versIso8601(),
                 p.visibility,
                 p.condition,
                 lecture::ecrire(p.showPrice),
                 lecture::ecrire(p.isVirtual),
                 p.customizable,
                 p.uploadableFiles,
                 p.textFields,
                 lecture::ecrire(p.advancedStockManagement),
                 lecture::ecrire(p.isbn),
                 lecture::ecrire(p.supplierReference),
                 p.minimalQuantity}});

    // Repeats the shop-dependent fields for idShop. Saving the same product for another shop adds
    // a row here, while the ps_product row is replaced by the latest save.
    lot.append({insertionProduitShop,
                {id, idShop, lecture::ecrire(p.active), p.visibility, lecture::ecrire(p.disponibleCommande),
                 lecture::ecrire(p.showPrice), lecture::ecrire(p.enLigne), p.prix, p.prixAchat, taxe}});

    // Translations always go under shop 1.
    if (!p.langues.isEmpty()) {
        // The same for every language that lacks its own: made once.
        std::optional<QString> slug;
        for (const ProduitLangue& l : p.langues) {
            // A language without a name is skipped and no row is written for it. If every language
            // lacks a name, no translation is queued at all: the fallback on p.nom applies only
            // when the list of languages is empty.
            if (l.nom.isEmpty())
                continue;
            // The slug is computed at the first language that needs it and reused. With French
            // "chaise" and no rewrite for English and German, it is made once at English and read
            // again at German. The test must stay the same as the one in the bound values, or
            // *slug would be read while empty.
            if (l.urlReecrite.isEmpty() && !slug)
                slug = slugReference(p);
            lot.append({insertionTraduction,
                        {id, 1, l.idLangue, l.nom, l.descriptionCourte, l.description,
                         l.urlReecrite.isEmpty() ? *slug : l.urlReecrite, l.metaDescription, l.metaMotsCles,
                         l.metaTitre, l.texteDisponible, l.texteIndisponible, l.delaiLivraisonStock,
                         l.delaiLivraisonRupture}});
        }
    } else if (!p.nom.isEmpty()) {
        const QString vide;
        // Without per-language data, the product's own texts are stored for language 1 in shop 1.
        lot.append({insertionTraduction,
                    {id, 1, 1, p.nom, p.descriptionCourte.value_or(vide), p.description.value_or(vide), slugReference(p),
                     vide, vide, vide, vide, vide, vide, vide}});
    }

    // Images: the legends of images the product still has are kept.
    QList<qint64> idsImages;
    // Only readable ids are collected, so the NOT IN list below has exactly one mark per bound
    // value.
    for (const QString& texte : p.idsImages) {
        if (const auto idImage = idDecimal(texte))
            idsImages.append(*idImage);
    }
    if (enCache.images) {
        // With no image left, every legend of the product's cached images goes, and the statement
        // needs no list of exceptions.
        if (idsImages.isEmpty()) {
            lot.append({suppressionLegendesImages, {id}});
        } else {
            // The product id comes first because the subquery's mark precedes those of the NOT IN
            // list. For product 7 keeping images 12 and 15, the values are 7, 12, 15: legends of
            // the product's other cached images are deleted.
            QVariantList valeurs{id};
            valeurs.append(HelperWorkerSqlite::valeursIds(idsImages));
            lot.append({suppressionLegendesImages
                            + QStringLiteral(" AND id_image NOT IN (%1)").arg(HelperWorkerSqlite::marqueurs(idsImages.size())),
                        valeurs});
        }
        lot.append({suppressionImagesBoutique, {id}});
    }
    // Must stay after the legend and shop link deletions, whose subquery reads ps_image. It runs
    // without looking at enCache.images and clears the way for the current list, so an image
    // removed from the product disappears.
    lot.append({suppressionImages, {id}});
    // Goes through the raw list by index because the position comes from it. An unreadable id
    // leaves a gap: "12", "x", "15" store image 12 at position 1 and image 15 at position 3.
    for (qsizetype i = 0; i < p.idsImages.size(); ++i) {
        const auto idImage = idDecimal(p.idsImages.at(i));
        if (!idImage)
            continue;
        // The ids are compared as text, before conversion. Without a main image every cover is 0.
        const int cover = p.idImagePrincipale && *p.idImagePrincipale == p.idsImages.at(i) ? 1 : 0;
        lot.append({insertionImage, {*idImage, id, i + 1, cover}});
        // Adds a legend row for language 1 only where none exists, so an image whose legend was
        // kept above isn't overwritten.
        lot.append({insertionLegendeImage, {*idImage, 1, QStringLiteral("")}});
        // The shop association can't be queued here, as it goes through the shop table service;
        // the link is kept until the batch has run.
        liens.append({*idImage, p.idProduit, cover});
    }

    // Both deletions look the combinations up in ps_product_attribute, so they have to be queued
    // before suppressionDeclinaisons below.
    if (enCache.declinaisons) {
        lot.append({suppressionAttributsDeclinaisons, {id}});
        lot.append({suppressionImagesDeclinaisons, {id}});
    }
    // This shop's combination stock is written again below. The product is saved once per
    // shop, so the other shops keep the stock of the combinations the product still has; the
    // stock of the combinations it no longer has goes in every shop.
    lot.append({suppressionStockDeclinaisonsBoutique, {id, idShop}});
    // The product id, then the combinations to keep. For product 7 with combinations 31 and 32 the
    // values are 7, 31, 32, so the stock of an old combination 30 is deleted in every shop. With
    // no combination only 7 is bound, and SQLite takes an empty NOT IN list as true for every row:
    // all the combination stock goes.
    QVariantList restantes{id};
    for (const DeclinaisonProduit& d : p.declinaisons)
        restantes.append(d.idDeclinaison);
    lot.append({QStringLiteral("DELETE FROM ps_stock_available WHERE id_product = ? AND id_product_attribute > 0 "
                               "AND id_product_attribute NOT IN (%1)")
                    .arg(HelperWorkerSqlite::marqueurs(p.declinaisons.size())),
                restantes});
    // Removes the combinations themselves once their child rows are gone; the current ones are
    // inserted again below.
    lot.append({suppressionDeclinaisons, {id}});

    // A product without combinations carries its stock in one row under combination 0 and is then
    // finished. The deletions above have already been queued, so a product that has just lost its
    // combinations leaves none behind.
    if (p.declinaisons.isEmpty()) {
        lot.append({insertionStock, {id, 0, idShop, 0, p.stock, 0, 2, p.location.value_or(QString())}});
        return;
    }
    for (const DeclinaisonProduit& d : p.declinaisons) {
        // The combination ids come from the product data and are not generated here, so the
        // attribute, image and stock rows that follow can refer to them directly.
        lot.append({insertionDeclinaison, valeursDeclinaison(d, p.idProduit)});
        // Attribute rows left by an earlier owner of this combination go too.
        lot.append({suppressionAttributsDeclinaison, {d.idDeclinaison}});
        for (const AttributProduit& a : d.attributs)
            lot.append({insertionAttributDeclinaison, {d.idDeclinaison, a.idAttribut}});
        for (const QString& texte : d.idsImages) {
            if (const auto idImage = idDecimal(texte))
                lot.append({insertionImageDeclinaison, {d.idDeclinaison, *idImage}});
        }
        lot.append({insertionStock, {id, d.idDeclinaison, idShop, 0, d.stock, 0, 2, d.emplacement}});
    }
}

// The rows of one product, deleted in the given table order ("id_product = ?" unless stated).
void supprimerLignesProduit(ConnexionSqlite& connexion, const QStringList& instructions, qint64 idProduit)
{
    // The order of the list matters: texts that use a subquery on ps_image or ps_product_attribute
    // must come before the one that empties that table. Each text takes exactly one bound value,
    // the product id.
    for (const QString& sql : instructions)
        connexion.executer(sql, {idProduit});
}

QStringList instructionsSuppressionSynchronisation()
{
    // Children first, then their parents, with ps_product last. This list clears ps_product_shop
    // itself, because synchroniserProduits runs it directly on the connection, inside one
    // transaction, without the shop table service.
    return {QStringLiteral("DELETE FROM ps_category_product WHERE id_product = ?"),
            QStringLiteral("DELETE FROM ps_feature_product WHERE id_product = ?"),
            QStringLiteral("DELETE FROM ps_product_attribute_combination WHERE id_product_attribute IN ") + declinaisonsDuProduit,
            QStringLiteral("DELETE FROM ps_product_attribute_image WHERE id_product_attribute IN ") + declinaisonsDuProduit,
            QStringLiteral("DELETE FROM ps_product_attribute WHERE id_product = ?"),
            QStringLiteral("DELETE FROM ps_image_lang WHERE id_image IN ") + imagesDuProduit,
            QStringLiteral("DELETE FROM ps_image_shop WHERE id_image IN ") + imagesDuProduit,
            QStringLiteral("DELETE FROM ps_image WHERE id_product = ?"),
            QStringLiteral("DELETE FROM ps_stock_available WHERE id_product = ?"),
            QStringLiteral("DELETE FROM ps_product_lang WHERE id_product = ?"),
            QStringLiteral("DELETE FROM ps_product_shop WHERE id_product = ?"),
            QStringLiteral("DELETE FROM ps_product WHERE id_product = ?")};
}

QStringList instructionsSuppressionProduit()
{
    // The same principle as above, but without ps_product_shop: supprimerProduits calls
    // supprimerAssociationsShop for "product" after these statements.
    return {QStringLiteral("DELETE FROM ps_category_product WHERE id_product = ?"),
            QStringLiteral("DELETE FROM ps_feature_product WHERE id_product = ?"),
            QStringLiteral("DELETE FROM ps_product_attribute_combination WHERE id_product_attribute IN ") + declinaisonsDuProduit,
            QStringLiteral("DELETE FROM ps_product_attribute_image WHERE id_product_attribute IN ") + declinaisonsDuProduit,
            QStringLiteral("DELETE FROM ps_product_attribute WHERE id_product = ?"),
            QStringLiteral("DELETE FROM ps_stock_available WHERE id_product = ?"),
            QStringLiteral("DELETE FROM ps_image_lang WHERE id_image IN ") + imagesDuProduit,
            QStringLiteral("DELETE FROM ps_image_shop WHERE id_image IN ") + imagesDuProduit,
            QStringLiteral("DELETE FROM ps_image WHERE id_product = ?"),
            QStringLiteral("DELETE FROM ps_product_lang WHERE id_product = ?"),
            QStringLiteral("DELETE FROM ps_product WHERE id_product = ?")};
}

} // namespace

// Works in three steps: the product statements in parts, then categories and features, then the
// shop association of each image. The last two are outside the transaction of the first. A failure
// in any step is logged and thrown again, so a caller such as synchroniserProduits stops before
// deleting anything.
QCoro::Task<> WorkerProduitSqlite::sauvegarderProduits(QList<Produit> produits, qint64 idShop)
{
    try {
        // The statements go to the database a few products at a time, all in one transaction:
        // those of a whole catalogue are never held at once.
        constexpr qsizetype produitsParPartie = 100;
        // Shared ownership, because the closure is moved into the database call while this
        // coroutine still has to read the links. They are read only after lotParParties has been
        // awaited, when the closure no longer fills them.
        const auto liens = std::make_shared<QList<LienImage>>();
        // Start of the next part. The closure captures a copy and, being mutable, advances that
        // copy from call to call; this local variable stays at 0.
        qsizetype suivant = 0;
        std::function<bool(ConnexionSqlite&, QList<Instruction>&)> partie =
            [produits, idShop, liens, suivant](ConnexionSqlite& connexion, QList<Instruction>& lot) mutable {
            // False tells the caller there are no more parts. With 250 products the calls queue
            // 100, 100 and 50 products, and the fourth returns false. An empty list stops at the
            // first call.
            if (suivant >= produits.size())
                return false;
            const qsizetype fin = std::min(suivant + produitsParPartie, produits.size());
            // A product gets images and combinations in the cache from its own statements only:
            // one without any as the part starts, and not met earlier in the part, has none at
            // its turn either (a fresh cache, a product that never had any).
            QList<qint64> ids;
            for (qsizetype i = suivant; i < fin; ++i)
                ids.append(produits.at(i).idProduit);
            // Looked up once per part rather than once per product, and on the connection that
            // runs the batch, so rows written by earlier parts are seen.
            const QSet<qint64> avecImages = produitsAvecLignesEnCache(connexion, QStringLiteral("ps_image"), ids);
            const QSet<qint64> avecDeclinaisons =
                produitsAvecLignesEnCache(connexion, QStringLiteral("ps_product_attribute"), ids);
            // Ids already met in this part. The lookups above ran before any statement of the
            // part, so they can't show what an earlier copy of the same product is about to
            // insert.
            QSet<qint64> vus;
            for (; suivant < fin; ++suivant) {
                const Produit& p = produits.at(suivant);
                const bool dejaVu = vus.contains(p.idProduit);
                vus.insert(p.idProduit);
                // If product 7 appears twice in a part and wasn't in the cache, its first turn
                // skips the lookup deletions. Its second turn has dejaVu true and queues them, so
                // what the first turn inserted is cleaned up before the second version is written.
                const LignesEnCache enCache{.images = dejaVu || avecImages.contains(p.idProduit),
                                            .declinaisons = dejaVu || avecDeclinaisons.contains(p.idProduit)};
                preparerProduit(p, idShop, enCache, lot, *liens);
            }
            // Done after all the products of the part are queued, so that every bound value goes
            // through the helper whichever branch produced it.
            for (Instruction& instruction : lot)
                HelperWorkerSqlite::textesNonNuls(instruction.valeurs);
            return true;
        };
        co_await _base->lotParParties(std::move(partie));
        co_await _insererRelationsProduits(produits);
        // One call per image, since the extra columns (product and cover) differ from image to
        // image. The association is written for shop 1, like the translations, not for idShop.
        for (const LienImage& lien : std::as_const(*liens)) {
            const QList<qint64> ids{lien.idImage};
            const Ligne colonnes{{QStringLiteral("id_product"), lien.idProduit}, {QStringLiteral("cover"), lien.cover}};
            co_await _serviceShopTables->insererAssociationsShop(_base, QStringLiteral("image"), ids, 1, colonnes);
        }
    } catch (const std::exception& e) {
        journaliserErreur(traduire(QStringLiteral("erreurs.erreur_recuperation_donnees"),
                                   {{QStringLiteral("details"), texteErreur(e)}}));
        throw;
    }
}

// Rewrites the category and feature links of each product from scratch. An error is logged here
// and thrown again, and sauvegarderProduits then logs it too with its own message.
QCoro::Task<> WorkerProduitSqlite::_insererRelationsProduits(QList<Produit> produits)
{
    // Built on the database thread a few hundred products at a time: a catalogue's statements
    // would hold the UI thread, and never all at once.
    constexpr qsizetype produitsParPartie = 500;
    qsizetype suivant = 0;
    // Same protocol as in sauvegarderProduits: the closure keeps its own position between calls
    // and returns false once everything is queued. Here 1200 products make parts of 500, 500 and
    // 200.
    std::function<bool(QList<Instruction>&)> partie = [produits, suivant](QList<Instruction>& lot) mutable {
        if (suivant >= produits.size())
            return false;
        const qsizetype fin = std::min(suivant + produitsParPartie, produits.size());
        for (; suivant < fin; ++suivant) {
            const Produit& p = produits.at(suivant);
            const QVariant id = p.idProduit;
            // Both deletions come before the insertions so that a category or feature the product
            // has lost disappears. A product with empty lists ends up with no links.
            lot.append({QStringLiteral("DELETE FROM ps_category_product WHERE id_product = ?"), {id}});
            lot.append({QStringLiteral("DELETE FROM ps_feature_product WHERE id_product = ?"), {id}});
            // The position is the rank in the product's category list, counted from 0, unlike
            // image positions, which start at 1.
            for (qsizetype i = 0; i < p.idCategories.size(); ++i)
                lot.append({QStringLiteral("INSERT OR REPLACE INTO ps_category_product (id_category, id_product, position) VALUES (?, ?, ?)"),
                            {p.idCategories.at(i), id, i}});
            for (const CaracteristiqueProduit& c : p.caracteristiques)
                lot.append({QStringLiteral("INSERT OR REPLACE INTO ps_feature_product (id_feature, id_product, id_feature_value) VALUES (?, ?, ?)"),
                            {c.idFeature, id, c.idValeurFeature}});
        }
        for (Instruction& instruction : lot)
            HelperWorkerSqlite::textesNonNuls(instruction.valeurs);
        return true;
    };
    try {
        co_await _base->lotParParties(std::move(partie));
    } catch (const std::exception& e) {
        journaliserErreur(traduire(QStringLiteral("workers.erreur_insertion_relations"),
                                   {{QStringLiteral("erreur"), texteErreur(e)}}));
        throw;
    }
}

QCoro::Task<> WorkerProduitSqlite::synchroniserProduits(QList<Produit> produits, qint64 idShop,
                                                        std::optional<QList<qint64>> idsCategories)
{
    // No list and an empty list mean the same from here on: the comparison covers the whole cache
    // instead of some categories.
    const QList<qint64> categories = idsCategories.value_or(QList<qint64>());
    try {
        // Saving first means the category links are up to date when the candidates are read below.
        // If it throws, nothing is deleted.
        co_await sauvegarderProduits(produits, idShop);

        std::function<QVariant(ConnexionSqlite&)> travail = [categories, produits](ConnexionSqlite& connexion) -> QVariant {
            // Products just received; none of them may be deleted, whatever the candidate query
            // returns.
            QSet<qint64> conserves;
            conserves.reserve(produits.size());
            for (const Produit& p : produits)
                conserves.insert(p.idProduit);
            // With categories, only products linked to them are considered. If category 3 holds
            // 10, 11 and 12 in the cache and 10 and 12 were received, 11 is deleted. Without
            // categories, every cached product missing from `produits` goes, so an empty list of
            // products then empties the cache of products.
            const QList<Ligne> candidats =
                categories.isEmpty()
                    ? connexion.requete(QStringLiteral("SELECT id_product FROM ps_product"))
                    : connexion.requete(QStringLiteral("SELECT DISTINCT id_product FROM ps_category_product WHERE id_category IN (%1)")
                                            .arg(HelperWorkerSqlite::marqueurs(categories.size())),
                                        HelperWorkerSqlite::valeursIds(categories));
            const QStringList instructions = instructionsSuppressionSynchronisation();
            for (const Ligne& ligne : candidats) {
                const qint64 id = ligne.valeur(QStringLiteral("id_product")).toLongLong();
                // The deletion is complete, not limited to the category: a product that is also
                // linked to other categories loses those links and all its rows.
                if (!conserves.contains(id))
                    supprimerLignesProduit(connexion, instructions, id);
            }
            return {};
        };
        // Named: a closure temporary inside co_await is destroyed twice by GCC 12.
        co_await _base->transaction(std::move(travail));
    } catch (const std::exception& e) {
        journaliserErreur(traduire(QStringLiteral("erreurs.erreur_synchronisation"),
                                   {{QStringLiteral("details"), texteErreur(e)}}));
        throw;
    }
    // Only a synchronisation by category is logged, and only when a debug service is present.
    if (!categories.isEmpty() && _debug) {
        const auto nombreProduits = produits.size();
        const auto nombreCategories = categories.size();
        const QString partieProduits = traduire(QStringLiteral("logs_debug.sync_produits_categories_produits"),
                                                {{QStringLiteral("count"), nombreProduits}});
        const QString partieCategories =
            traduire(QStringLiteral("logs_debug.sync_produits_categories_categories"),
                     {{QStringLiteral("count"), nombreCategories}, {QStringLiteral("categories"), nombreCategories}});
        _debug->debug(traduire(QStringLiteral("logs_debug.sync_produits_categories"),
                               {{QStringLiteral("partie_produits"), partieProduits},
                                {QStringLiteral("partie_categories"), partieCategories}}),
                      sourceSauvegardeProduit);
    }
}

QCoro::Task<> WorkerProduitSqlite::synchroniserProductShop(QList<Ligne> lignes)
{
    // Nothing to write, so neither the worker thread nor the database is used.
    if (lignes.isEmpty())
        co_return;
    // Column → value used when the row lacks it or holds NULL.
    static const QList<std::pair<QString, QVariant>> colonnes{
        {QStringLiteral("active"), 1},
        {QStringLiteral("visibility"), QStringLiteral("both")},
        {QStringLiteral("available_for_order"), 1},
        {QStringLiteral("show_price"), 1},
        {QStringLiteral("online_only"), 0},
        {QStringLiteral("price"), 0.0},
        {QStringLiteral("wholesale_price"), 0.0},
        {QStringLiteral("id_tax_rules_group"), 0},
    };
    // A catalogue's rows: built off the UI thread.
    QList<Instruction> lot = co_await calculerHorsFil([&lignes] {
        // `lignes` is captured by reference, which holds because it lives in the coroutine's frame
        // and the coroutine is suspended until this work ends.
        QList<Instruction> instructions;
        instructions.reserve(lignes.size());
        for (const Ligne& ligne : std::as_const(lignes)) {
            // The two keys have no default. The values that follow come in the order of
            // `colonnes`, which has to match the rest of insertionProduitShop.
            QVariantList valeurs{ligne.valeur(QStringLiteral("id_product")), ligne.valeur(QStringLiteral("id_shop"))};
            for (const auto& [colonne, defaut] : colonnes) {
                const QVariant v = ligne.valeur(colonne);
                // A missing column gives an invalid value and a NULL one a null value; both take
                // the default. A row without visibility is stored as "both", while an active of 0
                // is a real value and stays 0.
                valeurs.append(v.isValid() && !v.isNull() ? v : defaut);
            }
            HelperWorkerSqlite::textesNonNuls(valeurs);
            instructions.append({insertionProduitShop, valeurs});
        }
        // Drops the source rows here, on the worker thread, rather than leaving their release to
        // the end of the coroutine.
        lignes.clear();
        return instructions;
    });
    try {
        co_await _base->lot(lot);
    } catch (const std::exception& e) {
        // The error is logged and not thrown again: the caller can't tell from the return that the
        // rows were not written.
        journaliserErreur(traduire(QStringLiteral("erreurs.erreur_synchronisation"),
                                   {{QStringLiteral("details"), QStringLiteral("product_shop: ") + texteErreur(e)}}));
    }
}

// Takes products out of one shop only: its shop rows and its stock rows go, while ps_product and
// the rows of other shops are not touched. There is no catch here, so a database error reaches the
// caller.
QCoro::Task<> WorkerProduitSqlite::retirerProduitsDeBoutique(QList<qint64> idsProduits, qint64 idShop)
{
    if (idsProduits.isEmpty())
        co_return;
    QList<Instruction> lot;
    // A few hundred ids a statement, well under the engine's limit on bound values.
    for (qsizetype debut = 0; debut < idsProduits.size(); debut += 500) {
        // mid stops at the end of the list, so the last slice may be shorter: 1200 ids give slices
        // of 500, 500 and 200, hence six statements in one batch.
        const QList<qint64> tranche = idsProduits.mid(debut, 500);
        // idShop comes first to match "id_shop = ?", ahead of the ids. The same values serve both
        // deletions.
        QVariantList valeurs{idShop};
        valeurs.append(HelperWorkerSqlite::valeursIds(tranche));
        const QString marqueurs = HelperWorkerSqlite::marqueurs(tranche.size());
        lot.append({QStringLiteral("DELETE FROM ps_product_shop WHERE id_shop = ? AND id_product IN (%1)").arg(marqueurs),
                    valeurs});
        lot.append({QStringLiteral("DELETE FROM ps_stock_available WHERE id_shop = ? AND id_product IN (%1)").arg(marqueurs),
                    valeurs});
    }
    co_await _base->lot(lot);
}

// Records, for each category, which kinds of data the fetch included. sontCategoriesSynchronisees
// reads these rows later.
QCoro::Task<> WorkerProduitSqlite::marquerCategoriesSynchronisees(QList<qint64> idsCategories, Options options)
{
    if (idsCategories.isEmpty())
        co_return;
    // Read once, so all the categories of a call carry the same time.
    const qint64 maintenant = DateHeure::maintenantUtc().millisecondesDepuisEpoque();
    QList<Instruction> lot;
    lot.reserve(idsCategories.size());
    for (qint64 id : idsCategories) {
        QVariantList valeurs{id, maintenant, QStringLiteral("api")};
        // An option that is absent counts as false. As the row is replaced, flags don't add up:
        // marking a category with "logo" and later with "quantity" only leaves has_images at 0 and
        // has_stock at 1.
        for (const auto& [cle, colonne] : optionsMarqueurs())
            valeurs.append(options.value(cle, false) ? 1 : 0);
        lot.append({QStringLiteral("INSERT OR REPLACE INTO ps_category_sync_status (id_category, last_sync_timestamp, "
                                   "sync_mode, has_categories, has_images, has_attributes, has_features, has_stock) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                    valeurs});
    }
    try {
        co_await _base->lot(lot);
    } catch (const std::exception& e) {
        // A missing marker only means the categories are fetched again next time.
        HelperWorkerSqlite::signalerEchecIgnore(sourceSauvegardeProduit, QStringLiteral("marquerCategoriesSynchronisees"), e, _debug);
    }
}

// True only if every category has a marker and every option asked for is flagged in it. An option
// that isn't asked for is ignored, so a marker holding more than requested is accepted.
QCoro::Task<bool> WorkerProduitSqlite::sontCategoriesSynchronisees(QList<qint64> idsCategories, Options options)
{
    // No category means nothing is known to be loaded, hence false rather than true.
    if (idsCategories.isEmpty())
        co_return false;
    try {
        const auto lignes = co_await _base->requete(
            QStringLiteral("SELECT * FROM ps_category_sync_status WHERE id_category IN (%1)")
                .arg(HelperWorkerSqlite::marqueurs(idsCategories.size())),
            HelperWorkerSqlite::valeursIds(idsCategories));
        // Fewer rows than ids means some category was never marked. The ids must be distinct: IN
        // returns a row once, so a repeated id would also make the sizes differ.
        if (lignes.size() != idsCategories.size())
            co_return false;
        for (const Ligne& ligne : lignes) {
            for (const auto& [cle, colonne] : optionsMarqueurs()) {
                // Anything other than exactly 1 in the flag column counts as not loaded.
                if (options.value(cle, false) && lecture::entierStrict(ligne.valeur(colonne)) != 1)
                    co_return false;
            }
        }
        co_return true;
    } catch (const std::exception& e) {
        // Unknown means not loaded: the caller fetches again.
        HelperWorkerSqlite::signalerEchecIgnore(sourceSauvegardeProduit, QStringLiteral("sontCategoriesSynchronisees"), e, _debug);
    }
    co_return false;
}

// Queues the whole deletion list for each product in one batch, then has the shop table service
// remove the associations. An error in the batch goes to the caller, and that second step is then
// not reached.
QCoro::Task<> WorkerProduitSqlite::supprimerProduits(QList<qint64> idsProduits)
{
    if (idsProduits.isEmpty())
        co_return;
    const QStringList instructions = instructionsSuppressionProduit();
    QList<Instruction> lot;
    // One statement per product and per table: two products make 22 statements with the 11 texts
    // of the list.
    lot.reserve(idsProduits.size() * instructions.size());
    for (qint64 id : idsProduits) {
        // The texts of one product stay together and in order, because the subqueries need its
        // images and combinations to be still present.
        for (const QString& sql : instructions)
            lot.append({sql, {id}});
    }
    co_await _base->lot(lot);
    co_await _serviceShopTables->supprimerAssociationsShop(_base, QStringLiteral("product"), idsProduits);
}

QCoro::Task<> WorkerProduitSqlite::viderTout()
{
    // No subquery is involved here, so the order doesn't matter. The synchronisation markers must
    // go along with the products: otherwise sontCategoriesSynchronisees would still answer true
    // for categories whose products have just been erased.
    static const QStringList tables{
        QStringLiteral("ps_category_product"), QStringLiteral("ps_feature_product"),
        QStringLiteral("ps_product_attribute_combination"), QStringLiteral("ps_product_attribute"),
        QStringLiteral("ps_product_attribute_image"), QStringLiteral("ps_image_lang"), QStringLiteral("ps_image_shop"),
        QStringLiteral("ps_image"), QStringLiteral("ps_stock_available"), QStringLiteral("ps_product_lang"),
        QStringLiteral("ps_product_shop"), QStringLiteral("ps_product"), QStringLiteral("ps_category_sync_status")};
    QList<Instruction> lot;
    for (const QString& table : tables)
        lot.append({QStringLiteral("DELETE FROM ") + table, {}});
    co_await _base->lot(lot);
}

QCoro::Task<> WorkerProduitSqlite::sauvegarderLegendesImages(LegendesImages legendes)
{
    if (legendes.isEmpty())
        co_return;
    QList<Instruction> lot;
    // One statement per image and language; an image with no language adds nothing.
    for (auto image = legendes.cbegin(); image != legendes.cend(); ++image) {
        for (auto langue = image->cbegin(); langue != image->cend(); ++langue)
            lot.append({QStringLiteral("INSERT OR REPLACE INTO ps_image_lang (id_image, id_lang, legend) VALUES (?, ?, ?)"),
                        {image.key(), langue.key(), HelperWorkerSqlite::texteNonNul(langue.value())}});
    }
    try {
        co_await _base->lot(lot);
    } catch (const std::exception& e) {
        // Kept in a variable because it is used twice, inside the translated message and as a
        // separate argument. The error stops here: legends that can't be saved don't make the
        // caller fail.
        const QString texte = texteErreur(e);
        journaliserErreur(traduire(QStringLiteral("erreurs.erreur_sauvegarde_legendes_images"),
                                   {{QStringLiteral("erreur"), texte}}),
                          texte);
    }
}
