/*
 * Describes categories by their fields and associations alone, with no images and no hooks. A test
 * passes the returned description to ajouterRessource; level_depth and nb_products_recursive then
 * show what was seeded, since nothing here computes them, and the products listed are the
 * category's own links.
 */
#include "double_boutique_categories.h"

namespace tests {

DescriptionRessource ressourceCategories()
{
    // The second argument differs between these builders: in entier it means read-only, in drapeau
    // and langue it means required. So entier("level_depth", true) refuses a written depth, while
    // drapeau("active", true) demands the flag.
    const auto entier = [](const char* nom, bool lectureSeule = false) {
        return ChampRessource{.nom = QString::fromLatin1(nom), .type = TypeChamp::entier, .lectureSeule = lectureSeule};
    };
    const auto drapeau = [](const char* nom, bool requis = false) {
        return ChampRessource{.nom = QString::fromLatin1(nom), .type = TypeChamp::drapeau, .requis = requis};
    };
    const auto dateHeure = [](const char* nom) {
        return ChampRessource{.nom = QString::fromLatin1(nom), .type = TypeChamp::dateHeure};
    };
    const auto langue = [](const char* nom, bool requis = false) {
        return ChampRessource{.nom = QString::fromLatin1(nom), .langue = true, .requis = requis};
    };
    return DescriptionRessource{
        .nom = QStringLiteral("categories"),
        .singulier = QStringLiteral("category"),
        .classe = QStringLiteral("Category"),
        .champs = {entier("id_parent"), entier("level_depth", true), entier("nb_products_recursive", true),
                   drapeau("active", true), entier("id_shop_default"), drapeau("is_root_category"), entier("position"),
                   dateHeure("date_add"), dateHeure("date_upd"), langue("name", true), langue("link_rewrite", true),
                   langue("description"), langue("additional_description"), langue("meta_title"),
                   langue("meta_description")},
        .associations = {{.nom = QStringLiteral("categories"), .element = QStringLiteral("category"),
                          .api = QStringLiteral("categories")},
                         {.nom = QStringLiteral("products"), .element = QStringLiteral("product"),
                          .api = QStringLiteral("products")}},
    };
}

} // namespace tests
