/*
 * Builds the description of one resource of the shop double as a plain value: its names, and its
 * fields in a list. Nothing is kept between calls, so each caller gets a copy of its own, with no
 * association, image or hook set.
 */
#include "double_boutique_prix_speciaux.h"

namespace tests {

DescriptionRessource ressourcePrixSpeciaux()
{
    // The name arrives as a pointer, which QStringLiteral cannot take, hence the conversion at run
    // time; champ("price", decimal, true) gives a required decimal field.
    const auto champ = [](const char* nom, TypeChamp type, bool requis) {
        return ChampRessource{.nom = QString::fromLatin1(nom), .type = type, .requis = requis};
    };
    const TypeChamp entier = TypeChamp::entier;
    const TypeChamp decimal = TypeChamp::decimal;
    const TypeChamp dateHeure = TypeChamp::dateHeure;
    return DescriptionRessource{
        .nom = QStringLiteral("specific_prices"),
        .singulier = QStringLiteral("specific_price"),
        .classe = QStringLiteral("SpecificPrice"),
        .champs = {champ("id_shop_group", entier, false), champ("id_shop", entier, true), champ("id_cart", entier, true),
                   champ("id_product", entier, true), champ("id_product_attribute", entier, false),
                   champ("id_currency", entier, true), champ("id_country", entier, true),
                   champ("id_group", entier, true), champ("id_customer", entier, true),
                   champ("id_specific_price_rule", entier, false), champ("price", decimal, true),
                   champ("from_quantity", entier, true), champ("reduction", decimal, true),
                   champ("reduction_tax", TypeChamp::drapeau, true), champ("reduction_type", TypeChamp::texte, true),
                   champ("from", dateHeure, true), champ("to", dateHeure, true)},
    };
}

} // namespace tests
