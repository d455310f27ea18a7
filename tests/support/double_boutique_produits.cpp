/*
 * Describes the shop double's products, combinations, stock rows and supplier links: each function
 * returns a new DescriptionRessource by value. Two of them also carry a hook that receives the
 * shop: a created combination is added to its product's associations, and a modified stock row of
 * a combination brings its product's total up to date. The hooks hold no state and reach resources
 * by name, so those names must be spelled alike in the descriptions and in the hooks.
 */
#include "double_boutique_produits.h"

#include "double_boutique.h"

namespace tests {

namespace {

// Text and optional unless told otherwise, so champProduitDouble("ean13") is an optional text and
// champProduitDouble("price", T::decimal, true) a required decimal. It sets neither lectureSeule
// nor valeurs: fields that need those build their ChampRessource in place.
ChampRessource champProduitDouble(const char* nom, TypeChamp type = TypeChamp::texte, bool requis = false)
{
    return ChampRessource{.nom = QString::fromLatin1(nom), .type = type, .requis = requis};
}

// For a field marked langue. No type is set, so it keeps the one ChampRessource starts with;
// link_rewrite and name are the ones that pass requis.
ChampRessource langueProduitDouble(const char* nom, bool requis = false)
{
    return ChampRessource{.nom = QString::fromLatin1(nom), .langue = true, .requis = requis};
}

} // namespace

// Required are id_category_default, price, active, link_rewrite and name; manufacturer_name and
// quantity are marked read-only. The "combinations" association is the one that the hook of
// ressourceDeclinaisons() fills, so its name must not change on one side alone.
DescriptionRessource ressourceProduits()
{
    using T = TypeChamp;
    return DescriptionRessource{
        .nom = QStringLiteral("products"),
        .singulier = QStringLiteral("product"),
        .classe = QStringLiteral("Product"),
        .champs = {champProduitDouble("id_manufacturer", T::entier), champProduitDouble("id_supplier", T::entier),
                   champProduitDouble("id_category_default", T::entier, true),
                   champProduitDouble("new", T::drapeau), champProduitDouble("cache_default_attribute", T::entier),
                   champProduitDouble("id_default_combination", T::entier),
                   champProduitDouble("id_tax_rules_group", T::entier),
                   ChampRessource{.nom = QStringLiteral("manufacturer_name"), .lectureSeule = true},
                   ChampRessource{.nom = QStringLiteral("quantity"), .type = T::entier, .lectureSeule = true},
                   champProduitDouble("type"), champProduitDouble("id_shop_default", T::entier),
                   champProduitDouble("reference"), champProduitDouble("supplier_reference"),
                   champProduitDouble("location"), champProduitDouble("width", T::decimal),
                   champProduitDouble("height", T::decimal), champProduitDouble("depth", T::decimal),
                   champProduitDouble("weight", T::decimal), champProduitDouble("quantity_discount", T::drapeau),
                   champProduitDouble("ean13"), champProduitDouble("isbn"), champProduitDouble("upc"),
                   champProduitDouble("mpn"), champProduitDouble("cache_is_pack", T::drapeau),
                   champProduitDouble("cache_has_attachments", T::drapeau), champProduitDouble("is_virtual", T::drapeau),
                   champProduitDouble("state", T::entier), champProduitDouble("additional_delivery_times", T::entier),
                   champProduitDouble("product_type"), champProduitDouble("on_sale", T::drapeau),
                   champProduitDouble("online_only", T::drapeau), champProduitDouble("ecotax", T::decimal),
                   champProduitDouble("minimal_quantity", T::entier), champProduitDouble("low_stock_threshold", T::entier),
                   champProduitDouble("low_stock_alert", T::drapeau), champProduitDouble("price", T::decimal, true),
                   champProduitDouble("wholesale_price", T::decimal), champProduitDouble("unity"),
                   champProduitDouble("unit_price_ratio", T::decimal),
                   champProduitDouble("additional_shipping_cost", T::decimal),
                   champProduitDouble("customizable", T::entier), champProduitDouble("text_fields", T::entier),
                   champProduitDouble("uploadable_files", T::entier), champProduitDouble("active", T::drapeau, true),
                   champProduitDouble("redirect_type"), champProduitDouble("id_type_redirected", T::entier),
                   champProduitDouble("available_for_order", T::drapeau), champProduitDouble("available_date", T::date),
                   champProduitDouble("show_condition", T::drapeau),
                   ChampRessource{.nom = QStringLiteral("condition"), .valeurs = {"new", "used", "refurbished"}},
                   champProduitDouble("show_price", T::drapeau), champProduitDouble("indexed", T::drapeau),
                   ChampRessource{.nom = QStringLiteral("visibility"), .valeurs = {"both", "catalog", "search", "none"}},
                   champProduitDouble("advanced_stock_management", T::drapeau),
                   champProduitDouble("date_add", T::dateHeure), champProduitDouble("date_upd", T::dateHeure),
                   champProduitDouble("pack_stock_type", T::entier), langueProduitDouble("meta_description"),
                   langueProduitDouble("meta_keywords"), langueProduitDouble("meta_title"),
                   langueProduitDouble("link_rewrite", true), langueProduitDouble("name", true),
                   langueProduitDouble("description"), langueProduitDouble("description_short"),
                   langueProduitDouble("available_now"), langueProduitDouble("available_later"),
                   langueProduitDouble("delivery_in_stock"), langueProduitDouble("delivery_out_stock")},
        .associations = {{.nom = QStringLiteral("categories"), .element = QStringLiteral("category"), .api = QStringLiteral("categories")},
                         {.nom = QStringLiteral("images"), .element = QStringLiteral("image"), .api = QStringLiteral("images")},
                         {.nom = QStringLiteral("combinations"), .element = QStringLiteral("combination"), .api = QStringLiteral("combinations")},
                         {.nom = QStringLiteral("product_features"), .element = QStringLiteral("product_feature"), .api = QStringLiteral("product_features")},
                         {.nom = QStringLiteral("stock_availables"), .element = QStringLiteral("stock_available"), .api = QStringLiteral("stock_availables")}},
        .images = ImagesRessource::plusieurs,
        .suppressionGroupeZeroEnEchec = true,
    };
}

// Only id_product and minimal_quantity are required. The first matters beyond the combination
// itself: the creation hook reads it to find the product whose list grows.
DescriptionRessource ressourceDeclinaisons()
{
    using T = TypeChamp;
    return DescriptionRessource{
        .nom = QStringLiteral("combinations"),
        .singulier = QStringLiteral("combination"),
        .classe = QStringLiteral("Combination"),
        .champs = {champProduitDouble("id_product", T::entier, true), champProduitDouble("location"),
                   champProduitDouble("ean13"), champProduitDouble("isbn"), champProduitDouble("upc"),
                   champProduitDouble("mpn"), champProduitDouble("reference"), champProduitDouble("supplier_reference"),
                   champProduitDouble("wholesale_price", T::decimal), champProduitDouble("price", T::decimal),
                   champProduitDouble("ecotax", T::decimal), champProduitDouble("weight", T::decimal),
                   champProduitDouble("unit_price_impact", T::decimal),
                   champProduitDouble("minimal_quantity", T::entier, true),
                   champProduitDouble("low_stock_threshold", T::entier), champProduitDouble("low_stock_alert", T::drapeau),
                   champProduitDouble("default_on", T::drapeau), champProduitDouble("available_date", T::date)},
        .associations = {{.nom = QStringLiteral("product_option_values"),
                          .element = QStringLiteral("product_option_value"),
                          .api = QStringLiteral("product_option_values")},
                         {.nom = QStringLiteral("images"), .element = QStringLiteral("image"), .api = QStringLiteral("images")}},
        .suppressionGroupeZeroEnEchec = true,
        // The shop lists a product's combinations among its associations.
        .apresCreation =
            [](DoubleBoutique& boutique, const ElementDoubleBoutique& declinaison) {
                // A combination created with id 12 and id_product 7 adds the row {id: 12} to the
                // "combinations" of product 7. The row holds the id alone, wrapped in a QVariant
                // as a Ligne. toLongLong() gives 0 for a value that is no number, so the product
                // would then be sought under id 0.
                boutique.ajouterAssociation(QStringLiteral("products"),
                                            declinaison.champs.valeur(QStringLiteral("id_product")).toLongLong(),
                                            QStringLiteral("combinations"),
                                            QVariant::fromValue(Ligne{{QStringLiteral("id"), declinaison.id}}));
            },
    };
}

// A row belongs to a product, a combination and a shop; the hook takes id_product_attribute 0 as
// the mark of the product's own row. With POST and DELETE refused, modification is the write after
// which a total has to follow.
DescriptionRessource ressourceStocks()
{
    using T = TypeChamp;
    return DescriptionRessource{
        .nom = QStringLiteral("stock_availables"),
        .singulier = QStringLiteral("stock_available"),
        .classe = QStringLiteral("StockAvailable"),
        .champs = {champProduitDouble("id_product", T::entier, true),
                   champProduitDouble("id_product_attribute", T::entier, true), champProduitDouble("id_shop", T::entier),
                   champProduitDouble("id_shop_group", T::entier), champProduitDouble("quantity", T::entier, true),
                   champProduitDouble("depends_on_stock", T::drapeau, true),
                   champProduitDouble("out_of_stock", T::entier, true), champProduitDouble("location")},
        .methodesRefusees = {QStringLiteral("POST"), QStringLiteral("DELETE")},
        // As the shop's stock save: a combination's row written, the product's own row of that
        // shop takes the sum of its combinations' there.
        .apresModification =
            [](DoubleBoutique& boutique, const ElementDoubleBoutique& stock) {
                // Reads a field of either row as a whole number; a value that is empty or no
                // number reads as 0, so a row with a blank id_product_attribute counts as the
                // product's own.
                const auto entier = [](const ElementDoubleBoutique& e, const char* champ) {
                    return e.champs.valeur(QLatin1String(champ)).toLongLong();
                };
                // The product's own row was written: its quantity stands as given. This also ends
                // the hook at once should the write at its bottom trigger it again, since that
                // write touches a row whose id_product_attribute is 0.
                if (entier(stock, "id_product_attribute") == 0)
                    return;
                // Summed afresh on each run, not adjusted by a difference, so the old quantity
                // need not be known: combination rows of 3 and 5 give 8, and if the 5 becomes 1
                // the next run gives 4.
                qint64 total = 0;
                std::optional<qint64> ligneProduit;
                // The row just written is counted from this list, not from `stock`, so the hook
                // depends on the shop having stored the new quantity before calling it.
                for (const ElementDoubleBoutique& e : boutique.elements(QStringLiteral("stock_availables"))) {
                    // Both ids must match: with product 7 in shops 1 and 2, a write in shop 1
                    // leaves the total of shop 2 alone.
                    if (entier(e, "id_product") != entier(stock, "id_product") || entier(e, "id_shop") != entier(stock, "id_shop"))
                        continue;
                    // The product's own quantity stays out of the sum, or each write would add the
                    // former total to the new one: 3 and 5 would give 16 where the row already
                    // held 8.
                    if (entier(e, "id_product_attribute") == 0)
                        ligneProduit = e.id;
                    else
                        total += entier(e, "quantity");
                }
                // Written after the loop, when the sum is complete. If the product has no row of
                // its own in that shop, the sum is dropped and no row is created.
                if (ligneProduit)
                    boutique.modifierChamp(QStringLiteral("stock_availables"), *ligneProduit, QStringLiteral("quantity"), total);
            },
    };
}

// A link names a product, a combination and a supplier, all three required; currency, reference
// and price are optional. No hook is set, so writing a link changes no other resource from here.
DescriptionRessource ressourceLiensProduitsFournisseurs()
{
    using T = TypeChamp;
    // The shop's DELETE of a supplier leaves these rows, and the products' id_supplier, as they are.
    return DescriptionRessource{
        .nom = QStringLiteral("product_suppliers"),
        .singulier = QStringLiteral("product_supplier"),
        .classe = QStringLiteral("ProductSupplier"),
        .champs = {champProduitDouble("id_product", T::entier, true),
                   champProduitDouble("id_product_attribute", T::entier, true),
                   champProduitDouble("id_supplier", T::entier, true), champProduitDouble("id_currency", T::entier),
                   champProduitDouble("product_supplier_reference"),
                   champProduitDouble("product_supplier_price_te", T::decimal)},
    };
}

} // namespace tests
