/*
 * Describes orders and what surrounds them: currencies, order states, order lines and state
 * histories. Each function returns a description without items, to be registered with
 * ajouterRessource. The resources refer to one another by plain ids, and a single hook links two
 * of them: creating a history writes its state into the order. A test that follows an order
 * through its states therefore needs both "orders" and "order_histories" registered, with the
 * order stored first.
 */
#include "double_boutique_commandes.h"

#include "double_boutique.h"

namespace tests {

// Fourteen fields are required, among them the seven ids from address to carrier, the module and
// payment texts, and the main totals. No hook computes an amount: total_paid and the others stay
// as they were seeded or sent, so a fixture must hold figures that agree with each other.
DescriptionRessource ressourceCommandes()
{
    const auto entier = [](const char* nom, bool requis = false) {
        return ChampRessource{.nom = QString::fromLatin1(nom), .type = TypeChamp::entier, .requis = requis};
    };
    // Amounts take six decimals unless told otherwise. The count is the third argument, so a field
    // with its own precision must also spell out requis, as carrier_tax_rate does with false, 3.
    const auto decimal = [](const char* nom, bool requis = false, int decimales = 6) {
        return ChampRessource{.nom = QString::fromLatin1(nom), .type = TypeChamp::decimal, .requis = requis,
                              .decimales = decimales};
    };
    const auto drapeau = [](const char* nom) {
        return ChampRessource{.nom = QString::fromLatin1(nom), .type = TypeChamp::drapeau};
    };
    const auto dateHeure = [](const char* nom) {
        return ChampRessource{.nom = QString::fromLatin1(nom), .type = TypeChamp::dateHeure};
    };
    const auto texte = [](const char* nom, bool requis = false) {
        return ChampRessource{.nom = QString::fromLatin1(nom), .type = TypeChamp::texte, .requis = requis};
    };
    // current_state is optional because it also changes from outside the order: the creation hook
    // of order_histories overwrites it. The order_rows association names no api, so that member
    // keeps its default.
    return DescriptionRessource{
        .nom = QStringLiteral("orders"),
        .singulier = QStringLiteral("order"),
        .classe = QStringLiteral("Order"),
        .champs = {entier("id_address_delivery", true), entier("id_address_invoice", true), entier("id_cart", true),
                   entier("id_currency", true), entier("id_lang", true), entier("id_customer", true),
                   entier("id_carrier", true), entier("current_state"), texte("module", true),
                   entier("invoice_number"), dateHeure("invoice_date"), entier("delivery_number"),
                   dateHeure("delivery_date"), drapeau("valid"), dateHeure("date_add"), dateHeure("date_upd"),
                   texte("shipping_number"), texte("note"), entier("id_shop_group"), entier("id_shop"),
                   texte("secure_key"), texte("payment", true), drapeau("recyclable"), drapeau("gift"),
                   texte("gift_message"), drapeau("mobile_theme"), decimal("total_discounts"),
                   decimal("total_discounts_tax_incl"), decimal("total_discounts_tax_excl"),
                   decimal("total_paid", true), decimal("total_paid_tax_incl"), decimal("total_paid_tax_excl"),
                   decimal("total_paid_real", true), decimal("total_products", true),
                   decimal("total_products_wt", true), decimal("total_shipping"), decimal("total_shipping_tax_incl"),
                   decimal("total_shipping_tax_excl"), decimal("carrier_tax_rate", false, 3),
                   decimal("total_wrapping"), decimal("total_wrapping_tax_incl"), decimal("total_wrapping_tax_excl"),
                   entier("round_mode"), entier("round_type"), decimal("conversion_rate", true),
                   texte("reference")},
        .associations = {{.nom = QStringLiteral("order_rows"), .element = QStringLiteral("order_row")}},
    };
}

// Only iso_code and conversion_rate are required. Despite its plural, names is a plain text here
// and not a language field, so it holds one value whatever the language.
DescriptionRessource ressourceDevises()
{
    // This builder has no argument for decimals: conversion_rate takes the default count of
    // ChampRessource, whereas the orders' field of the same name asks for six explicitly.
    const auto champ = [](const char* nom, TypeChamp type, bool requis = false) {
        return ChampRessource{.nom = QString::fromLatin1(nom), .type = type, .requis = requis};
    };
    return DescriptionRessource{
        .nom = QStringLiteral("currencies"),
        .singulier = QStringLiteral("currency"),
        .classe = QStringLiteral("Currency"),
        .champs = {champ("names", TypeChamp::texte), champ("iso_code", TypeChamp::texte, true),
                   champ("numeric_iso_code", TypeChamp::texte), champ("precision", TypeChamp::entier),
                   champ("conversion_rate", TypeChamp::decimal, true), champ("deleted", TypeChamp::drapeau),
                   champ("active", TypeChamp::drapeau)},
    };
}

// The flags, such as paid, shipped or invoice, are data for the client to read. Nothing in these
// descriptions acts on them: an order that enters a state flagged paid does not get its valid flag
// or its invoice number changed.
DescriptionRessource ressourceEtatsCommandes()
{
    const auto drapeau = [](const char* nom) {
        return ChampRessource{.nom = QString::fromLatin1(nom), .type = TypeChamp::drapeau};
    };
    // Both name and template are language fields, but only the name is required. The fields
    // module_name and color give no type and take the default one.
    return DescriptionRessource{
        .nom = QStringLiteral("order_states"),
        .singulier = QStringLiteral("order_state"),
        .classe = QStringLiteral("OrderState"),
        .champs = {drapeau("unremovable"), drapeau("delivery"), drapeau("hidden"), drapeau("send_email"),
                   ChampRessource{.nom = QStringLiteral("module_name")}, drapeau("invoice"),
                   ChampRessource{.nom = QStringLiteral("color")}, drapeau("logable"), drapeau("shipped"),
                   drapeau("paid"), drapeau("pdf_delivery"), drapeau("pdf_invoice"), drapeau("deleted"),
                   ChampRessource{.nom = QStringLiteral("name"), .langue = true, .requis = true},
                   ChampRessource{.nom = QStringLiteral("template"), .langue = true}},
    };
}

// An order line copies what it needs from the product: the name, quantity and price are required,
// while product_id is optional, so a line can outlive its product or never have had one. The other
// required fields are id_order, id_warehouse and id_shop.
DescriptionRessource ressourceLignesCommandes()
{
    const auto champ = [](const char* nom, TypeChamp type, bool requis = false) {
        return ChampRessource{.nom = QString::fromLatin1(nom), .type = type, .requis = requis};
    };
    // Local names for the three commonest types; they hide nothing, since the enumerators are
    // always reached through TypeChamp.
    const TypeChamp entier = TypeChamp::entier;
    const TypeChamp decimal = TypeChamp::decimal;
    const TypeChamp texte = TypeChamp::texte;
    // Lines and the order_rows of an order are stored apart, and no hook keeps them in step.
    // Creating a line with id_order 5 leaves the order_rows of order 5 unchanged, so a fixture
    // must seed both when a test compares them. Totals are not derived from quantity and unit
    // price either.
    return DescriptionRessource{
        .nom = QStringLiteral("order_details"),
        .singulier = QStringLiteral("order_detail"),
        .classe = QStringLiteral("OrderDetail"),
        .champs = {champ("id_order", entier, true), champ("product_id", entier),
                   champ("product_attribute_id", entier), champ("product_quantity_reinjected", entier),
                   champ("group_reduction", decimal), champ("discount_quantity_applied", entier),
                   champ("download_hash", texte), champ("download_deadline", TypeChamp::dateHeure),
                   champ("id_order_invoice", entier), champ("id_warehouse", entier, true),
                   champ("id_shop", entier, true), champ("id_customization", entier),
                   champ("product_name", texte, true), champ("product_quantity", entier, true),
                   champ("product_quantity_in_stock", entier), champ("product_quantity_return", entier),
                   champ("product_quantity_refunded", entier), champ("product_price", decimal, true),
                   champ("reduction_percent", decimal), champ("reduction_amount", decimal),
                   champ("reduction_amount_tax_incl", decimal), champ("reduction_amount_tax_excl", decimal),
                   champ("product_quantity_discount", decimal), champ("product_ean13", texte),
                   champ("product_isbn", texte), champ("product_upc", texte), champ("product_mpn", texte),
                   champ("product_reference", texte), champ("product_supplier_reference", texte),
                   champ("product_weight", decimal), champ("tax_computation_method", entier),
                   champ("id_tax_rules_group", entier), champ("ecotax", decimal), champ("ecotax_tax_rate", decimal),
                   champ("download_nb", entier), champ("unit_price_tax_incl", decimal),
                   champ("unit_price_tax_excl", decimal), champ("total_price_tax_incl", decimal),
                   champ("total_price_tax_excl", decimal), champ("total_shipping_price_tax_excl", decimal),
                   champ("total_shipping_price_tax_incl", decimal), champ("purchase_supplier_price", decimal),
                   champ("original_product_price", decimal), champ("original_wholesale_price", decimal),
                   champ("total_refunded_tax_excl", decimal), champ("total_refunded_tax_incl", decimal)},
    };
}

// The order and the state are required because the creation hook needs both. There is no hook for
// a modification: changing a history later leaves the order in the state it had.
DescriptionRessource ressourceHistoriquesCommandes()
{
    return DescriptionRessource{
        .nom = QStringLiteral("order_histories"),
        .singulier = QStringLiteral("order_history"),
        .classe = QStringLiteral("OrderHistory"),
        .champs = {ChampRessource{.nom = QStringLiteral("id_employee"), .type = TypeChamp::entier},
                   ChampRessource{.nom = QStringLiteral("id_order_state"), .type = TypeChamp::entier, .requis = true},
                   ChampRessource{.nom = QStringLiteral("id_order"), .type = TypeChamp::entier, .requis = true},
                   ChampRessource{.nom = QStringLiteral("date_add"), .type = TypeChamp::dateHeure}},
        .apresCreation =
            [](DoubleBoutique& boutique, const ElementDoubleBoutique& historique) {
                // Creating a history with id_order 5 and id_order_state 3 sets current_state of
                // order 5 to 3. The last history created wins, whatever its date_add says. Ids are
                // converted to numbers because the store is keyed by qint64 and current_state is
                // an integer field. When the order is absent, modifierChamp changes nothing, and
                // the state id is not looked up in order_states.
                boutique.modifierChamp(QStringLiteral("orders"),
                                       historique.champs.valeur(QStringLiteral("id_order")).toLongLong(),
                                       QStringLiteral("current_state"),
                                       historique.champs.valeur(QStringLiteral("id_order_state")).toLongLong());
            },
    };
}

} // namespace tests
