/*
 * Builds products in memory together with the cache rows their joined names come from, so that a
 * test can save a product, read it and compare whole objects. The complete product starts from the
 * simple one and overrides fields, and both take their texts from the same translation builder.
 * The ids and names set on the product must match the rows inserted by insererNomsCaches, so a
 * change on one side needs the same change on the other. Those rows must be in the cache before a
 * read whose joined names are compared.
 */
#pragma once
// Products as the shop readers build them, and the cached names (brand, supplier, category,
// attribute values, features) their reads join.
#include "entites/produit.h"
#include "fixture_cache.h"

namespace tests {

// The name and both descriptions derive from nom and the rewritten URL from the language, so "Mug"
// in language 1 gives "<p>court Mug</p>" and "url-1". The other texts are the same in every
// translation and cannot reveal a mix-up between languages.
inline ProduitLangue traduction(qint64 idProduit, qint64 idLangue, const QString& nom)
{
    ProduitLangue l;
    l.idProduit = idProduit;
    l.idLangue = idLangue;
    l.nom = nom;
    l.descriptionCourte = QStringLiteral("<p>court %1</p>").arg(nom);
    l.description = QStringLiteral("<p>long %1</p>").arg(nom);
    l.urlReecrite = QStringLiteral("url-%1").arg(idLangue);
    l.metaTitre = QStringLiteral("titre");
    l.metaDescription = QStringLiteral("meta");
    l.metaMotsCles = QStringLiteral("mots");
    l.texteDisponible = QStringLiteral("en stock");
    l.texteIndisponible = QStringLiteral("bientôt");
    l.delaiLivraisonStock = QStringLiteral("2 jours");
    l.delaiLivraisonRupture = QStringLiteral("2 semaines");
    return l;
}

// A plain product without combinations, as a list read gives it back.
inline Produit produitSimple(qint64 id, const QString& reference)
{
    Produit p;
    p.idProduit = id;
    p.nom = QStringLiteral("Produit %1").arg(id);
    p.prixAchat = 4.5;
    // The price follows the id, 11.0 for product 1 and 12.0 for product 2. Tests on shop rows
    // spell out these results, so changing the formula breaks them.
    p.prix = 10.0 + id;
    // The price with tax equals the price because the reads are compared with this object as a
    // whole and give both the same value.
    p.prixTtc = p.prix;
    p.poids = 0.3;
    p.stock = 7;
    p.reference = reference;
    p.active = true;
    p.disponibleCommande = true;
    p.visibleCatalogue = true;
    p.dateCreation = DateHeure::local(2024, 3, 1, 10, 0, 0);
    p.dateModification = DateHeure::local(2024, 3, 2, 11, 30, 0, 250);
    p.idTaxRulesGroup = 1;
    p.langues = {traduction(id, 1, p.nom)};
    // The product's own descriptions are those of its first translation, so language 1 must stay
    // first in the list.
    p.descriptionCourte = p.langues.first().descriptionCourte;
    p.description = p.langues.first().description;
    // Saving without naming a shop links the product to shop 1, which is what a read then returns
    // here.
    p.shopIds = {1};
    return p;
}

// The names that a read joins for produitComplet.
inline void insererNomsCaches(CacheTest& t)
{
    t.executer("INSERT INTO ps_manufacturer (id_manufacturer, name) VALUES (3, 'Marque')");
    t.executer("INSERT INTO ps_supplier (id_supplier, name) VALUES (4, 'Fournisseur')");
    // The category name exists for shop 1 and language 1 only, so a read for another shop or
    // language finds no name. Categories 2 and 40 of produitComplet have no name row.
    t.executer("INSERT INTO ps_category_lang (id_category, id_shop, id_lang, name, link_rewrite) VALUES (12, 1, 1, 'Tasses', 'tasses')");
    // Attributes 31 and 32 have a NULL color, which corresponds to the absent couleur that
    // attribut gives by default.
    t.executer("INSERT INTO ps_attribute (id_attribute, id_attribute_group, color) VALUES (30, 2, '#ff0000'), (31, 1, NULL), (32, 1, NULL)");
    t.executer("INSERT INTO ps_attribute_lang (id_attribute, id_lang, name) VALUES (30, 1, 'Rouge'), (31, 1, 'S'), (32, 1, 'M')");
    // Group 1 has two different names, so swapping them would show. Group 2 has an empty public
    // name, and produitComplet expects it to come back empty, not replaced by 'Couleur'.
    t.executer("INSERT INTO ps_attribute_group_lang (id_attribute_group, id_lang, name, public_name) "
                "VALUES (1, 1, 'Size', 'Taille'), (2, 1, 'Couleur', '')");
    t.executer("INSERT INTO ps_feature (id_feature) VALUES (5), (6)");
    t.executer("INSERT INTO ps_feature_lang (id_feature, id_lang, name) VALUES (5, 1, 'Matière'), (6, 1, 'Contenance')");
    t.executer("INSERT INTO ps_feature_value (id_feature_value, id_feature) VALUES (50, 5), (60, 6)");
    t.executer("INSERT INTO ps_feature_value_lang (id_feature_value, id_lang, value) VALUES (50, 1, 'Céramique'), (60, 1, '33 cl')");
}

inline AttributProduit attribut(qint64 id, qint64 groupe, const QString& nomGroupe, const QString& publicGroupe,
                                const QString& nom, std::optional<QString> couleur = std::nullopt)
{
    return {id, groupe, nomGroupe, publicGroupe, nom, couleur};
}

// A product with everything a product carries, as a list read in language 1, shop 1 gives
// it back once insererNomsCaches has run.
inline Produit produitComplet(qint64 id)
{
    Produit p = produitSimple(id, QStringLiteral("MUG-%1").arg(id));
    // The second translation has a different name, which lets a search for "(en)" match in
    // language 2 alone.
    p.langues = {traduction(id, 1, QStringLiteral("Mug")), traduction(id, 2, QStringLiteral("Mug (en)"))};
    p.nom = QStringLiteral("Mug");
    p.descriptionCourte = p.langues.first().descriptionCourte;
    p.description = p.langues.first().description;
    p.ean13 = QStringLiteral("3700000000001");
    p.upc = QStringLiteral("012345678905");
    p.largeur = 8.0;
    p.hauteur = 10.0;
    p.profondeur = 8.5;
    p.onSale = true;
    p.condition = QStringLiteral("used");
    p.dateDisponibilite = DateHeure::local(2024, 9, 1, 0, 0, 0, 0, 123);
    p.idMarque = 3;
    p.nomMarque = QStringLiteral("Marque");
    p.idFournisseur = 4;
    p.nomFournisseur = QStringLiteral("Fournisseur");
    p.idTaxRulesGroup = 2;
    p.idCategorieDefaut = 12;
    p.nomCategorieDefaut = QStringLiteral("Tasses");
    p.idCategories = {12, 2, 40};
    p.caracteristiques = {{5, QStringLiteral("Matière"), 50, QStringLiteral("Céramique")},
                          {6, QStringLiteral("Contenance"), 60, QStringLiteral("33 cl")}};
    // The first image is also the main one. Combinations refer to images of this list by the same
    // text ids.
    p.idsImages = {QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("103")};
    p.idImagePrincipale = QStringLiteral("101");
    p.ecotax = 0.1;
    p.unity = QStringLiteral("pièce");
    p.unitPriceRatio = 2.0;
    p.additionalShippingCost = 1.5;
    p.lowStockThreshold = 3;
    p.lowStockAlert = true;
    p.location = QStringLiteral("A-12");
    p.outOfStock = 1;
    p.customizable = 1;
    p.uploadableFiles = 2;
    p.textFields = 3;
    p.advancedStockManagement = true;
    p.isbn = QStringLiteral("978-3-16-148410-0");
    p.supplierReference = QStringLiteral("F-MUG");
    p.minimalQuantity = 2;

    DeclinaisonProduit petite;
    // Combination ids derive from the product id: product 1 has 11 and 12, product 12 has 121 and
    // 122. Several tests use these numbers directly.
    petite.idDeclinaison = id * 10 + 1;
    petite.idProduit = id;
    petite.reference = QStringLiteral("MUG-S");
    petite.ean13 = QStringLiteral("3700000000002");
    petite.prixAjout = 1.5;
    petite.prixAchat = 2.0;
    petite.poids = 0.1;
    petite.estParDefaut = true;
    petite.stock = 4;
    petite.referenceFournisseur = QStringLiteral("F-S");
    petite.emplacement = QStringLiteral("B-1");
    petite.quantiteMinimale = 1;
    petite.seuilStockBas = 2;
    petite.alerteStockBas = true;
    petite.dateDisponibilite = DateHeure::local(2024, 10, 1);
    petite.attributs = {attribut(31, 1, "Size", "Taille", "S"), attribut(30, 2, "Couleur", "", "Rouge", "#ff0000")};
    petite.idsImages = {QStringLiteral("102")};

    // The copy keeps every field not set below, such as the EAN, the added price 1.5 and the
    // supplier reference "F-S". A change to petite therefore reaches moyenne as well.
    DeclinaisonProduit moyenne = petite;
    moyenne.idDeclinaison = id * 10 + 2;
    moyenne.reference = QStringLiteral("MUG-M");
    moyenne.estParDefaut = false;
    moyenne.stock = 0;
    moyenne.dateDisponibilite = std::nullopt;
    moyenne.attributs = {attribut(32, 1, "Size", "Taille", "M")};
    moyenne.idsImages = {};
    p.declinaisons = {petite, moyenne};
    return p;
}

} // namespace tests
