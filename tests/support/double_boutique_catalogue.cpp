/*
 * Builds the descriptions from which the double serves the catalogue's side resources, with the
 * hooks that give categories their derived values. Small builders turn a name and a few flags into
 * a field, and each resource function assembles such fields into a DescriptionRessource returned
 * by value, for a test to hand to ajouterRessource. The descriptions hold no items: those come
 * from fixtures, ajouterElement or writes. The category hooks reach back into the double: one
 * writes the depth into the stored item, the other adds linked products to a copy and leaves the
 * store as it is.
 */
#include "double_boutique_catalogue.h"
#include "double_boutique.h"

#include <QSet>
#include <algorithm>

namespace tests {

namespace {

// Field names pass through fromLatin1, so they must stay within Latin-1. Members not named in the
// initializer, such as langue or lectureSeule, keep the defaults of ChampRessource, and the
// designators must follow the order of its declaration or the code does not compile.
ChampRessource entierCatalogueDouble(const char* nom, bool requis = false)
{
    return ChampRessource{.nom = QString::fromLatin1(nom), .type = TypeChamp::entier, .requis = requis};
}

ChampRessource drapeauCatalogueDouble(const char* nom, bool requis = false)
{
    return ChampRessource{.nom = QString::fromLatin1(nom), .type = TypeChamp::drapeau, .requis = requis};
}

// No type is given here: the field takes the default type of ChampRessource, so changing that
// default changes each field built this way.
ChampRessource texteCatalogueDouble(const char* nom, bool requis = false)
{
    return ChampRessource{.nom = QString::fromLatin1(nom), .requis = requis};
}

ChampRessource dateHeureCatalogueDouble(const char* nom)
{
    return ChampRessource{.nom = QString::fromLatin1(nom), .type = TypeChamp::dateHeure};
}

// Marks the value as one text per language. The same name can be a language field in one resource
// and a plain one in another: link_rewrite is per language for categories but a single text for
// manufacturers.
ChampRessource langueCatalogueDouble(const char* nom, bool requis = false)
{
    return ChampRessource{.nom = QString::fromLatin1(nom), .langue = true, .requis = requis};
}

// The shop places a category one level under its parent at each save (its own depth only:
// the shop's renumbering of a moved subtree is not played here).
void placerCategorieSousParent(DoubleBoutique& boutique, const ElementDoubleBoutique& categorie)
{
    // A blank or non-numeric id_parent converts to 0, which then finds no parent unless an item 0
    // is stored.
    const qint64 idParent = categorie.champs.valeur(QStringLiteral("id_parent")).toLongLong();
    const ElementDoubleBoutique* parent = boutique.element(QStringLiteral("categories"), idParent);
    // Under a parent of depth 2 the category gets 3; with no such parent it gets 1. The parent's
    // depth is read as stored, so parents must be placed before their children for the numbers to
    // add up.
    const qint64 profondeur = parent ? parent->champs.valeur(QStringLiteral("level_depth")).toLongLong() + 1 : 1;
    boutique.modifierChamp(QStringLiteral("categories"), categorie.id, QStringLiteral("level_depth"), profondeur);
}

// As the shop's category_product table: a category lists the products linked to it, from
// its own links or from the products' (a product's categories are the same table).
ElementDoubleBoutique produitsDeLaCategorie(const DoubleBoutique& boutique, const ElementDoubleBoutique& categorie)
{
    // Work on a copy: the links found below are recomputed at each call and must not pile up in
    // the stored category.
    ElementDoubleBoutique lue = categorie;
    QVariantList produits = categorie.associations.valeur(QStringLiteral("products"));
    // Ids are compared as text here, so an own link holding the number 3 and one holding "3" count
    // as the same product.
    QSet<QString> vus;
    for (const QVariant& produit : std::as_const(produits))
        vus.insert(produit.value<Ligne>().valeur(QStringLiteral("id")).toString());
    // Own links come first in their own order, then the missing products by ascending id. For
    // category 5 with an own link to 3, and products 3 and 7 both linked to 5, the result is 3, 7.
    // If no "products" resource holds items, the loop is empty and the own links remain alone.
    for (const ElementDoubleBoutique& produit : boutique.elements(QStringLiteral("products"))) {
        const QVariantList liens = produit.associations.valeur(QStringLiteral("categories"));
        // The link's id is converted to a number, so a text id from XML or a fixture matches the
        // qint64 id of the category.
        const bool lie = std::any_of(liens.begin(), liens.end(), [&categorie](const QVariant& lien) {
            return lien.value<Ligne>().valeur(QStringLiteral("id")).toLongLong() == categorie.id;
        });
        if (lie && !vus.contains(QString::number(produit.id))) {
            vus.insert(QString::number(produit.id));
            produits.append(QVariant::fromValue(Ligne{{QStringLiteral("id"), QString::number(produit.id)}}));
        }
    }
    // With no product at all, the association stays as it was stored: one that was absent is not
    // turned into an empty list.
    if (!produits.isEmpty())
        lue.associations.inserer(QStringLiteral("products"), produits);
    return lue;
}

} // namespace

// A group needs its type and both names. Its values are listed by an association, and no hook
// fills it from the id_attribute_group of the values, so a fixture must seed both sides when a
// test reads both.
DescriptionRessource ressourceGroupesAttributs()
{
    return DescriptionRessource{
        .nom = QStringLiteral("product_options"),
        .singulier = QStringLiteral("product_option"),
        .classe = QStringLiteral("AttributeGroup"),
        .champs = {drapeauCatalogueDouble("is_color_group"), texteCatalogueDouble("group_type", true),
                   entierCatalogueDouble("position"), langueCatalogueDouble("name", true),
                   langueCatalogueDouble("public_name", true)},
        .associations = {{.nom = QStringLiteral("product_option_values"),
                          .element = QStringLiteral("product_option_value"),
                          .api = QStringLiteral("product_option_values")}},
    };
}

// The group id is required, while color and position may be left out.
DescriptionRessource ressourceValeursAttributs()
{
    return DescriptionRessource{
        .nom = QStringLiteral("product_option_values"),
        .singulier = QStringLiteral("product_option_value"),
        .classe = QStringLiteral("Attribute"),
        .champs = {entierCatalogueDouble("id_attribute_group", true), texteCatalogueDouble("color"),
                   entierCatalogueDouble("position"), langueCatalogueDouble("name", true)},
    };
}

// There is no association towards the values: they point to their feature through id_feature.
DescriptionRessource ressourceCaracteristiques()
{
    return DescriptionRessource{
        .nom = QStringLiteral("product_features"),
        .singulier = QStringLiteral("product_feature"),
        .classe = QStringLiteral("Feature"),
        .champs = {entierCatalogueDouble("position"), langueCatalogueDouble("name", true)},
    };
}

// The text itself is the required language field, named "value" rather than "name"; custom is an
// optional flag.
DescriptionRessource ressourceValeursCaracteristiques()
{
    return DescriptionRessource{
        .nom = QStringLiteral("product_feature_values"),
        .singulier = QStringLiteral("product_feature_value"),
        .classe = QStringLiteral("FeatureValue"),
        .champs = {entierCatalogueDouble("id_feature", true), drapeauCatalogueDouble("custom"),
                   langueCatalogueDouble("value", true)},
    };
}

// The two read-only fields cannot come from a client's write, which is why the depth is set
// through modifierChamp by the hook. That hook runs after a change as well as after a creation,
// because a PUT can move the category under another id_parent. nb_products_recursive has no hook
// and keeps its stored value.
DescriptionRessource ressourceCategories()
{
    return DescriptionRessource{
        .nom = QStringLiteral("categories"),
        .singulier = QStringLiteral("category"),
        .classe = QStringLiteral("Category"),
        .champs = {entierCatalogueDouble("id_parent"),
                   ChampRessource{.nom = QStringLiteral("level_depth"), .type = TypeChamp::entier, .lectureSeule = true},
                   ChampRessource{.nom = QStringLiteral("nb_products_recursive"),
                                  .type = TypeChamp::entier,
                                  .lectureSeule = true},
                   drapeauCatalogueDouble("active", true), entierCatalogueDouble("id_shop_default"),
                   drapeauCatalogueDouble("is_root_category"), entierCatalogueDouble("position"),
                   dateHeureCatalogueDouble("date_add"), dateHeureCatalogueDouble("date_upd"),
                   langueCatalogueDouble("name", true), langueCatalogueDouble("link_rewrite", true),
                   langueCatalogueDouble("description"), langueCatalogueDouble("additional_description"),
                   langueCatalogueDouble("meta_title"), langueCatalogueDouble("meta_description")},
        .associations = {{.nom = QStringLiteral("categories"),
                          .element = QStringLiteral("category"),
                          .api = QStringLiteral("categories")},
                         {.nom = QStringLiteral("products"),
                          .element = QStringLiteral("product"),
                          .api = QStringLiteral("products")}},
        .images = ImagesRessource::une,
        .apresCreation = placerCategorieSousParent,
        .apresModification = placerCategorieSousParent,
        .commeLu = produitsDeLaCategorie,
    };
}

// The name is a single text shared by all languages, unlike that of a category, and link_rewrite
// is read-only, so a client must drop it before sending a brand back.
DescriptionRessource ressourceMarques()
{
    return DescriptionRessource{
        .nom = QStringLiteral("manufacturers"),
        .singulier = QStringLiteral("manufacturer"),
        .classe = QStringLiteral("Manufacturer"),
        .champs = {drapeauCatalogueDouble("active"),
                   ChampRessource{.nom = QStringLiteral("link_rewrite"), .lectureSeule = true},
                   texteCatalogueDouble("name", true), dateHeureCatalogueDouble("date_add"),
                   dateHeureCatalogueDouble("date_upd"), langueCatalogueDouble("description"),
                   langueCatalogueDouble("short_description"), langueCatalogueDouble("meta_title"),
                   langueCatalogueDouble("meta_description")},
        .associations = {{.nom = QStringLiteral("addresses"),
                          .element = QStringLiteral("address"),
                          .api = QStringLiteral("addresses")}},
        .images = ImagesRessource::une,
    };
}

// Only the name is required, again as one text for all languages.
DescriptionRessource ressourceFournisseurs()
{
    return DescriptionRessource{
        .nom = QStringLiteral("suppliers"),
        .singulier = QStringLiteral("supplier"),
        .classe = QStringLiteral("Supplier"),
        .champs = {texteCatalogueDouble("name", true),
                   drapeauCatalogueDouble("active"), dateHeureCatalogueDouble("date_add"),
                   dateHeureCatalogueDouble("date_upd"), langueCatalogueDouble("description"),
                   langueCatalogueDouble("meta_title"), langueCatalogueDouble("meta_description")},
        .images = ImagesRessource::une,
    };
}

// The customer, manufacturer and supplier ids are all optional, so an address can be created
// without an owner. Six fields are required: id_country, alias, lastname, firstname, address1 and
// city. The deleted flag is a plain field with no hook behind it.
DescriptionRessource ressourceAdresses()
{
    return DescriptionRessource{
        .nom = QStringLiteral("addresses"),
        .singulier = QStringLiteral("address"),
        .classe = QStringLiteral("Address"),
        .champs = {entierCatalogueDouble("id_customer"), entierCatalogueDouble("id_manufacturer"),
                   entierCatalogueDouble("id_supplier"), entierCatalogueDouble("id_warehouse"),
                   entierCatalogueDouble("id_country", true), entierCatalogueDouble("id_state"),
                   texteCatalogueDouble("alias", true), texteCatalogueDouble("company"),
                   texteCatalogueDouble("lastname", true), texteCatalogueDouble("firstname", true),
                   texteCatalogueDouble("vat_number"), texteCatalogueDouble("address1", true),
                   texteCatalogueDouble("address2"), texteCatalogueDouble("postcode"),
                   texteCatalogueDouble("city", true), texteCatalogueDouble("other"), texteCatalogueDouble("phone"),
                   texteCatalogueDouble("phone_mobile"), texteCatalogueDouble("dni"),
                   drapeauCatalogueDouble("deleted"), dateHeureCatalogueDouble("date_add"),
                   dateHeureCatalogueDouble("date_upd")},
    };
}

} // namespace tests
