#include "double_boutique_commandes.h"

namespace tests {

DescriptionRessource ressourceCommandes()
{
    const auto entier = [](const char* nom, bool requis = false) {
        return ChampRessource{.nom = QString::fromLatin1(nom), .type = TypeChamp::entier, .requis = requis};
    };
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

DescriptionRessource ressourceEtatsCommandes()
{
    const auto drapeau = [](const char* nom) {
        return ChampRessource{.nom = QString::fromLatin1(nom), .type = TypeChamp::drapeau};
    };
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

} // namespace tests
