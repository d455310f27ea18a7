/*
 * Describes the shop double's reference data, one function per resource, and gathers the
 * descriptions into the list that ressourcesReference() returns. Each description is data alone:
 * no hook, association or refused method is set. Resources refer to each other by id fields, as a
 * tax rule does to its group, country and tax. Plural, singular and class are all spelled out,
 * since they do not follow from each other by one rule: "taxes" and "tax", but "countries" and
 * "country".
 */
#include "double_boutique_reference.h"

namespace tests {

namespace {

// Text and optional by default. Fields with a value per language, or with a set number of
// decimals, do not fit these three arguments and build their ChampRessource in place.
ChampRessource champReference(const char* nom, TypeChamp type = TypeChamp::texte, bool requis = false)
{
    return ChampRessource{.nom = QString::fromLatin1(nom), .type = type, .requis = requis};
}

} // namespace

DescriptionRessource ressourceLangues()
{
    const TypeChamp drapeau = TypeChamp::drapeau;
    return DescriptionRessource{
        .nom = QStringLiteral("languages"),
        .singulier = QStringLiteral("language"),
        .classe = QStringLiteral("Language"),
        .champs = {champReference("name", TypeChamp::texte, true), champReference("iso_code", TypeChamp::texte, true),
                   champReference("locale"), champReference("language_code"), champReference("active", drapeau),
                   champReference("is_rtl", drapeau), champReference("date_format_lite", TypeChamp::texte, true),
                   champReference("date_format_full", TypeChamp::texte, true)},
    };
}

// The name is marked langue, unlike that of a language or a shop, so it is built in place. Three
// of the flags are required; active and need_zip_code are not.
DescriptionRessource ressourcePays()
{
    const TypeChamp drapeau = TypeChamp::drapeau;
    const TypeChamp entier = TypeChamp::entier;
    return DescriptionRessource{
        .nom = QStringLiteral("countries"),
        .singulier = QStringLiteral("country"),
        .classe = QStringLiteral("Country"),
        .champs = {champReference("id_zone", entier, true), champReference("id_currency", entier),
                   champReference("call_prefix", entier), champReference("iso_code", TypeChamp::texte, true),
                   champReference("active", drapeau), champReference("contains_states", drapeau, true),
                   champReference("need_identification_number", drapeau, true),
                   champReference("need_zip_code", drapeau), champReference("zip_code_format"),
                   champReference("display_tax_label", drapeau, true),
                   ChampRessource{.nom = QStringLiteral("name"), .langue = true, .requis = true}},
    };
}

DescriptionRessource ressourceBoutiques()
{
    return DescriptionRessource{
        .nom = QStringLiteral("shops"),
        .singulier = QStringLiteral("shop"),
        .classe = QStringLiteral("Shop"),
        .champs = {champReference("id_shop_group", TypeChamp::entier, true),
                   champReference("id_category", TypeChamp::entier, true), champReference("active", TypeChamp::drapeau),
                   champReference("deleted", TypeChamp::drapeau), champReference("name", TypeChamp::texte, true),
                   champReference("theme_name")},
    };
}

// The name and both dimensions are required. The five optional flags are independent of each
// other, so one type can be marked for products and categories at once.
DescriptionRessource ressourceTypesImages()
{
    const TypeChamp drapeau = TypeChamp::drapeau;
    return DescriptionRessource{
        .nom = QStringLiteral("image_types"),
        .singulier = QStringLiteral("image_type"),
        .classe = QStringLiteral("ImageType"),
        .champs = {champReference("name", TypeChamp::texte, true), champReference("width", TypeChamp::entier, true),
                   champReference("height", TypeChamp::entier, true), champReference("categories", drapeau),
                   champReference("products", drapeau), champReference("manufacturers", drapeau),
                   champReference("suppliers", drapeau), champReference("stores", drapeau)},
    };
}

// The class is TaxRulesGroup although the resource is tax_rule_groups, and the rules refer to it
// as id_tax_rules_group: keep each spelling as it is when changing another.
DescriptionRessource ressourceGroupesTaxes()
{
    return DescriptionRessource{
        .nom = QStringLiteral("tax_rule_groups"),
        .singulier = QStringLiteral("tax_rule_group"),
        .classe = QStringLiteral("TaxRulesGroup"),
        .champs = {champReference("name", TypeChamp::texte, true), champReference("active", TypeChamp::drapeau),
                   champReference("deleted", TypeChamp::drapeau), champReference("date_add", TypeChamp::dateHeure),
                   champReference("date_upd", TypeChamp::dateHeure)},
    };
}

// Joins the tax resources: a rule requires a group, a country and a tax, so the way from a group
// to a rate goes through the rule for the country to its id_tax, then to the rate in
// ressourceTaxes().
DescriptionRessource ressourceReglesTaxes()
{
    const TypeChamp entier = TypeChamp::entier;
    return DescriptionRessource{
        .nom = QStringLiteral("tax_rules"),
        .singulier = QStringLiteral("tax_rule"),
        .classe = QStringLiteral("TaxRule"),
        .champs = {champReference("id_tax_rules_group", entier, true), champReference("id_state", entier),
                   champReference("id_country", entier, true), champReference("zipcode_from"),
                   champReference("zipcode_to"), champReference("id_tax", entier, true),
                   champReference("behavior", entier), champReference("description")},
    };
}

// rate is the only field here with decimales set, to 3, and is built in place for that reason, as
// is name for its langue mark.
DescriptionRessource ressourceTaxes()
{
    return DescriptionRessource{
        .nom = QStringLiteral("taxes"),
        .singulier = QStringLiteral("tax"),
        .classe = QStringLiteral("Tax"),
        .champs = {ChampRessource{.nom = QStringLiteral("rate"), .type = TypeChamp::decimal, .requis = true, .decimales = 3},
                   champReference("active", TypeChamp::drapeau), champReference("deleted", TypeChamp::drapeau),
                   ChampRessource{.nom = QStringLiteral("name"), .langue = true, .requis = true}},
    };
}

// Only name is required. value is text whatever the setting holds, since the one field serves all
// entries.
DescriptionRessource ressourceConfigurations()
{
    return DescriptionRessource{
        .nom = QStringLiteral("configurations"),
        .singulier = QStringLiteral("configuration"),
        .classe = QStringLiteral("Configuration"),
        .champs = {champReference("value"), champReference("name", TypeChamp::texte, true),
                   champReference("id_shop_group", TypeChamp::entier), champReference("id_shop", TypeChamp::entier),
                   champReference("date_add", TypeChamp::dateHeure), champReference("date_upd", TypeChamp::dateHeure)},
    };
}

// Calls each function once, so the list holds fresh copies. A resource added to this file reaches
// the users of this list only when it is added here as well.
QList<DescriptionRessource> ressourcesReference()
{
    return {ressourceLangues(),      ressourcePays(),        ressourceBoutiques(), ressourceTypesImages(),
            ressourceGroupesTaxes(), ressourceReglesTaxes(), ressourceTaxes(),     ressourceConfigurations()};
}

} // namespace tests
