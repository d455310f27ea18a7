// The product list read on the shop's real schema and on an older shop's columns: the assembly
// of products from the main statement and the bulk preloads, the statements it costs, and the
// read of one product.
#include "donnees/workers/mysql/produits/base_produit_mysql.h"

#include "donnees/workers/mysql/worker_produit_mysql.h"
#include "plateforme/traductions.h"
#include "support/attente.h"
#include "support/base_test_mysql.h"

#include <gtest/gtest.h>
#include <vector>

namespace tests_produit_mysql {

namespace {

// Options for a full read: each key turned on asks for its part of the product. Tests that pass an
// empty map instead pay only for the main statement, plus the id lookup when a category filters.
const WorkerProduitMysql::OptionsLecture toutesLesOptionsLecture{{QStringLiteral("categorie"), true},
                                                                 {QStringLiteral("logo"), true},
                                                                 {QStringLiteral("caracteristiques"), true},
                                                                 {QStringLiteral("attributs"), true},
                                                                 {QStringLiteral("stock"), true},
                                                                 {QStringLiteral("reference"), true}};

// Product `id` of insererProduit with everything a full read brings: in category 3 ("Tasses",
// position `id`) beside its default category 2, two languages in shop 1 (the second without a
// name), two images (the cover at position 2) with legends, two features and two combinations
// with attribute values, an image and stock in both shops.
void completerProduitLecture(tests::BaseTestMysql& base, qint64 id)
{
    // Only the row of shop 1 moves to 15. The base price stays apart from it, so a test can tell
    // which of the two was read.
    base.executer(QStringLiteral("UPDATE ps_product_shop SET price = 15, visibility = 'catalog', active = 1 "
                                 "WHERE id_product = ? AND id_shop = 1"),
                  {id});
    // The statement names no language, so it touches the rows that exist at this point. It has to
    // run before the insert below, or the language 2 row would get the same texts.
    base.executer(QStringLiteral("UPDATE ps_product_lang SET description = 'Longue', meta_title = 'Titre' "
                                 "WHERE id_product = ? AND id_shop = 1"),
                  {id});
    // The empty name is the point of this row: the read must leave it out, so a completed product
    // still ends up with one translation.
    base.inserer(QStringLiteral("product_lang"),
                 {{QStringLiteral("id_product"), id}, {QStringLiteral("id_shop"), 1}, {QStringLiteral("id_lang"), 2},
                  {QStringLiteral("name"), QStringLiteral("")}, {QStringLiteral("link_rewrite"), QStringLiteral("x")}});
    // In category 3 the position equals the product id, which puts product 1 before product 2 by
    // position. The full read expects 2 first, so ascending position is not the order of the list.
    for (const qint64 categorie : {2, 3})
        base.inserer(QStringLiteral("category_product"), {{QStringLiteral("id_category"), categorie},
                                                          {QStringLiteral("id_product"), id},
                                                          {QStringLiteral("position"), categorie == 3 ? id : 0}});
    // The cover is the second image inserted, so neither insertion order nor position gives the
    // expected list: only putting the cover first does. The other image stores NULL, as PrestaShop
    // does for images that are not a cover.
    for (const qint64 position : {1, 2}) {
        // The id comes from the table's counter and ties the legend to its image. On empty tables
        // the first product completed gets images 1 and 2 and the next one 3 and 4, and the tests
        // compare these ids literally.
        const qint64 image = base.inserer(QStringLiteral("image"),
                                          {{QStringLiteral("id_product"), id}, {QStringLiteral("position"), position},
                                           {QStringLiteral("cover"), position == 2 ? QVariant(1) : QVariant()}});
        base.inserer(QStringLiteral("image_lang"), {{QStringLiteral("id_image"), image},
                                                    {QStringLiteral("id_lang"), 1},
                                                    {QStringLiteral("legend"), QStringLiteral("Vue %1").arg(position)}});
    }
    // The value id is derived from the feature id, 7 giving 70 and 8 giving 80, so a swapped pair
    // shows up. No names are inserted for either.
    for (const qint64 feature : {7, 8})
        base.inserer(QStringLiteral("feature_product"), {{QStringLiteral("id_feature"), feature},
                                                         {QStringLiteral("id_product"), id},
                                                         {QStringLiteral("id_feature_value"), feature * 10}});
    // The two combinations differ in every value the tests use to tell them apart: references D1
    // and D2, the default flag on the first only, and distinct attributes, images and stocks.
    for (const qint64 n : {1, 2}) {
        const qint64 declinaison =
            base.inserer(QStringLiteral("product_attribute"),
                         {{QStringLiteral("id_product"), id}, {QStringLiteral("reference"), QStringLiteral("D%1").arg(n)},
                          {QStringLiteral("price"), QStringLiteral("1.5")},
                          {QStringLiteral("default_on"), n == 1 ? QVariant(1) : QVariant()},
                          {QStringLiteral("available_date"), QStringLiteral("2025-03-04")}});
        // Combination 1 gets attributes 21 and 30, combination 2 gets 22 and 30: one of its own
        // and one shared. The cast on 30 is required, because a braced list in a range loop must
        // have a single element type.
        for (const qint64 attribut : {n + 20, qint64(30)})
            base.inserer(QStringLiteral("product_attribute_combination"),
                         {{QStringLiteral("id_attribute"), attribut}, {QStringLiteral("id_product_attribute"), declinaison}});
        // Image ids 101 and 102 exist only in this link table, with no matching image row, so they
        // cannot be confused with the product's own images.
        base.inserer(QStringLiteral("product_attribute_image"),
                     {{QStringLiteral("id_product_attribute"), declinaison}, {QStringLiteral("id_image"), 100 + n}});
        // The quantity encodes its origin: combination 1 has 11 in shop 1 and 12 in shop 2,
        // combination 2 has 21 and 22. A read that mixes up shops or combinations gives a
        // recognisable wrong number.
        for (const qint64 shop : {1, 2})
            base.inserer(QStringLiteral("stock_available"),
                         {{QStringLiteral("id_product"), id}, {QStringLiteral("id_product_attribute"), declinaison},
                          {QStringLiteral("id_shop"), shop}, {QStringLiteral("id_shop_group"), 0},
                          {QStringLiteral("quantity"), n * 10 + shop}});
    }
}

// Writes only the name row, for shop 1 and language 1. Category names read for another shop or
// language would not find it.
void insererCategorieLecture(tests::BaseTestMysql& base, qint64 id, const QString& nom)
{
    base.inserer(QStringLiteral("category_lang"), {{QStringLiteral("id_category"), id},
                                                   {QStringLiteral("id_shop"), 1},
                                                   {QStringLiteral("id_lang"), 1},
                                                   {QStringLiteral("name"), nom},
                                                   {QStringLiteral("link_rewrite"), nom.toLower()}});
}

// `nombre` products in category 3 and shop 1, with names, in a few statements.
void insererProduitsEnSerieLecture(tests::BaseTestMysql& base, int nombre)
{
    // seq_1_to_N is a virtual table of MariaDB's Sequence engine, with one column, seq, running
    // from 1 to N. The server must provide that engine. Ids always start at 1, so the tables must
    // not already hold these products.
    const QString seq = QStringLiteral("seq_1_to_%1").arg(nombre);
    base.executer(QStringLiteral("INSERT INTO ps_product (id_product, id_category_default, id_tax_rules_group, reference, price, date_add, "
                                 "date_upd) SELECT seq, 3, 1, CONCAT('R', seq), 10, NOW(), NOW() FROM %1")
                      .arg(seq));
    base.executer(QStringLiteral("INSERT INTO ps_product_shop (id_product, id_shop, id_category_default, id_tax_rules_group, price, "
                                 "date_add, date_upd) SELECT seq, 1, 3, 1, 10, NOW(), NOW() FROM %1")
                      .arg(seq));
    base.executer(QStringLiteral("INSERT INTO ps_product_lang (id_product, id_shop, id_lang, name, link_rewrite) "
                                 "SELECT seq, 1, 1, CONCAT('P', seq), 'p' FROM %1")
                      .arg(seq));
    // Every product goes into category 3, the one the caller filters on, so the whole series comes
    // back from the read.
    base.executer(QStringLiteral("INSERT INTO ps_category_product (id_category, id_product, position) "
                                 "SELECT 3, seq, seq FROM %1")
                      .arg(seq));
    // One combination and one cover image per product give the preloads rows that grow with the
    // series. Stock and features stay empty.
    base.executer(QStringLiteral("INSERT INTO ps_product_attribute (id_product, price) SELECT seq, 1 FROM %1").arg(seq));
    base.executer(QStringLiteral("INSERT INTO ps_image (id_product, position, cover) SELECT seq, 1, 1 FROM %1").arg(seq));
}

} // namespace

// Products 1 and 2 are completed and product 3 is kept out of the category, then one read with all
// options is compared field by field. The statements and log lines it produced come next, and a
// second worker shows what the connection has learned.
TEST_F(WorkerProduitMysqlTest, LaLectureCompleteAssembleChaqueProduitDeSesLignesEtDeSesPrechargements)
{
    insererCategorieLecture(base(), 2, QStringLiteral("Accueil"));
    insererCategorieLecture(base(), 3, QStringLiteral("Tasses"));
    for (const qint64 id : {1, 2, 3})
        insererProduit(id);
    completerProduitLecture(base(), 1);
    completerProduitLecture(base(), 2);
    // Product 3 still exists and is still linked to the shop, so only the category filter can keep
    // it out of the result.
    base().executer(QStringLiteral("DELETE FROM ps_category_product WHERE id_product = 3"));
    // Product 2: a shop price of 0, hidden from the catalogue, never dated.
    base().executer(QStringLiteral("UPDATE ps_product_shop SET price = 0, visibility = 'search' WHERE id_product = 2 AND id_shop = 1"));
    // Zero dates stand for a product that was never dated. The session must accept them, since a
    // strict sql_mode with NO_ZERO_DATE refuses this update.
    base().executer(QStringLiteral("UPDATE ps_product SET date_add = '0000-00-00 00:00:00', date_upd = '0000-00-00 00:00:00' "
                                   "WHERE id_product = 2"));
    // Emptied after the set-up so that the counts and the first and last entries checked below
    // belong to the read alone.
    viderJournal();

    WorkerProduitMysql w = worker();
    // Lower bound for the creation date of product 2, which is taken from the clock during the
    // read. It must be captured before the call.
    const DateHeure avant = DateHeure::maintenant();
    const QList<qint64> categories{3};
    const QList<Produit> produits = tests::attendre(w.recupererProduitsBDD(toutesLesOptionsLecture, 1, categories));

    // A fatal check, because the two accesses by index that follow need both products.
    ASSERT_EQ(produits.size(), 2);
    const Produit& p2 = produits.at(0);
    const Produit& p1 = produits.at(1);
    EXPECT_EQ(p2.idProduit, 2);
    EXPECT_EQ(p1.idProduit, 1);

    EXPECT_EQ(p1.nom, QStringLiteral("Tasse"));
    // 15 is the shop price, not the base price of 10. The price with tax is the same figure here,
    // so no tax is added for this product.
    EXPECT_EQ(p1.prix, 15.0);
    EXPECT_EQ(p1.prixTtc, 15.0);
    EXPECT_TRUE(p1.active);
    EXPECT_TRUE(p1.visibleCatalogue);
    EXPECT_EQ(p1.visibility, QStringLiteral("catalog"));
    EXPECT_EQ(p1.reference, QStringLiteral("R1"));
    EXPECT_EQ(p1.description, QStringLiteral("Longue"));
    EXPECT_FALSE(p1.descriptionCourte.has_value());
    EXPECT_EQ(p1.dateCreation, DateHeure::lire(dateProduitTest).value());
    EXPECT_EQ(p1.idCategorieDefaut, 2);
    EXPECT_EQ(p1.nomCategorieDefaut, QStringLiteral("Accueil"));
    EXPECT_EQ(p1.idTaxRulesGroup, 1);
    // The product's own quantity in shop 1, not the sum of its combinations, which would be 11 +
    // 21 = 32.
    EXPECT_EQ(p1.stock, 3);
    // Ids and names are parallel lists: the name at an index belongs to the id at the same index.
    EXPECT_EQ(p1.idCategories, (QList<qint64>{2, 3}));
    EXPECT_EQ(p1.nomsCategories, (QList<QString>{QStringLiteral("Accueil"), QStringLiteral("Tasses")}));
    // Only ids are filled in: the two names of each feature stay empty after this read.
    EXPECT_EQ(p1.caracteristiques, (QList<CaracteristiqueProduit>{{7, QString(), 70, QString()}, {8, QString(), 80, QString()}}));
    // Images: the cover (inserted second, position 2) first.
    EXPECT_EQ(p1.idsImages, (QList<QString>{QStringLiteral("2"), QStringLiteral("1")}));
    EXPECT_EQ(p1.idImagePrincipale, QStringLiteral("2"));
    // Legends are held by the worker rather than the product, keyed by image id and then language
    // id. The size of 4 covers the two images of both products.
    EXPECT_EQ(w.legendesImagesPrechargees().value(2).value(1), QStringLiteral("Vue 2"));
    EXPECT_EQ(w.legendesImagesPrechargees().size(), 4);
    // Translations: the one without a name is dropped.
    ASSERT_EQ(p1.langues.size(), 1);
    EXPECT_EQ(p1.langues.first().idLangue, 1);
    EXPECT_EQ(p1.langues.first().metaTitre, QStringLiteral("Titre"));
    EXPECT_EQ(p1.langues.first().urlReecrite, QStringLiteral("tasse"));
    // Combinations with their attribute ids, image ids and the stock of shop 1.
    ASSERT_EQ(p1.declinaisons.size(), 2);
    const DeclinaisonProduit& d1 = p1.declinaisons.at(0);
    const DeclinaisonProduit& d2 = p1.declinaisons.at(1);
    EXPECT_EQ(d1.idProduit, 1);
    EXPECT_EQ(d1.reference, QStringLiteral("D1"));
    EXPECT_EQ(d1.prixAjout, 1.5);
    EXPECT_TRUE(d1.estParDefaut);
    EXPECT_FALSE(d2.estParDefaut);
    // 11 is 1 * 10 + 1 and 21 is 2 * 10 + 1, the quantities of shop 1. Rows of shop 2 would give
    // 12 and 22.
    EXPECT_EQ(d1.stock, 11);
    EXPECT_EQ(d2.stock, 21);
    EXPECT_EQ(d1.dateDisponibilite, DateHeure::local(2025, 3, 4));
    // Only the attribute ids are gathered, so the comparison does not depend on the other fields
    // of an attribute.
    QList<qint64> attributs;
    for (const AttributProduit& a : d2.attributs)
        attributs.append(a.idAttribut);
    EXPECT_EQ(attributs, (QList<qint64>{22, 30}));
    EXPECT_EQ(d2.idsImages, (QList<QString>{QStringLiteral("102")}));

    // Product 2: the base price, not in the catalogue, created now.
    EXPECT_EQ(p2.prix, 10.0);
    EXPECT_FALSE(p2.visibleCatalogue);
    EXPECT_EQ(p2.visibility, QStringLiteral("search"));
    EXPECT_GE(p2.dateCreation, avant);
    EXPECT_LE(p2.dateCreation, DateHeure::maintenant());
    EXPECT_FALSE(p2.dateModification.has_value());
    EXPECT_EQ(p2.declinaisons.size(), 2);

    // One id lookup, seven preloads (the combinations' followed by their shop rows) and the main
    // statement, whose first attempt meets the missing meta_keywords of this shop.
    const QStringList lignes = requetes();
    // 1 id lookup, 8 preload statements and 2 attempts of the main statement make 11. The
    // statements are joined into the failure message so that an extra one can be identified.
    ASSERT_EQ(lignes.size(), 11) << lignes.join(QLatin1Char('\n')).toStdString();
    // The lookup comes first because the later statements work on the ids it returns. DISTINCT
    // keeps a product that is in several of the requested categories from appearing twice.
    EXPECT_TRUE(lignes.first().startsWith(QStringLiteral("SELECT DISTINCT cp.`id_product` FROM `ps_category_product` cp")));
    EXPECT_EQ(journal().filter(QStringLiteral("Colonne meta_keywords absente")).size(), 1);
    // The totals follow from the set-up: 2 products with 2 combinations each make 4, and 2
    // attributes per combination make 8.
    EXPECT_EQ(journal().last(), QStringLiteral("debug|📊 Assemblage: 2 produits, 4 déclinaison(s), 8 attribut(s)"));

    // The next worker on the connection leaves the column out from the start.
    viderJournal();
    WorkerProduitMysql suivant = worker();
    EXPECT_EQ(tests::attendre(suivant.recupererProduitsBDD({}, 1, categories)).size(), 2);
    // With no option there is no preload: what remains is the id lookup and a single attempt of
    // the main statement.
    EXPECT_EQ(requetes().size(), 2);
    EXPECT_TRUE(journal().filter(QStringLiteral("absente")).isEmpty());
}

TEST_F(WorkerProduitMysqlTest, LesFiltresDecidentDesProduitsLus)
{
    for (const qint64 id : {1, 2, 3})
        insererProduit(id);
    // Product 2 is the only one in category 3, and the delete below leaves product 3 out of shop
    // 2. Each filter therefore gives a different list.
    base().inserer(QStringLiteral("category_product"),
                   {{QStringLiteral("id_category"), 3}, {QStringLiteral("id_product"), 2}, {QStringLiteral("position"), 0}});
    base().executer(QStringLiteral("DELETE FROM ps_product_shop WHERE id_product = 3 AND id_shop = 2"));
    // One row of the table: the filters passed to the read, then the ids expected in order and the
    // statements expected. An absent filter and an empty list are separate cases.
    struct Cas {
        const char* nom;
        std::optional<qint64> shop;
        std::optional<QList<qint64>> categories;
        std::optional<QList<qint64>> produits;
        QList<qint64> attendus;
        int requetes;
    };
    // In the case with both filters, category 3 alone would give product 2, yet ids 1 and 3 are
    // returned, so the category is ignored. For category 99 the lookup finds nothing and the main
    // statement is not sent, hence one statement.
    const std::vector<Cas> cas = {
        {"sans filtre: tous, par id décroissant", std::nullopt, std::nullopt, std::nullopt, {3, 2, 1}, 1},
        {"une boutique: ceux qui y sont liés", 2, std::nullopt, std::nullopt, {2, 1}, 1},
        {"une catégorie sans produit: une requête, aucun produit", 1, QList<qint64>{99}, std::nullopt, {}, 1},
        {"une liste de catégories vide: aucun filtre", std::nullopt, QList<qint64>{}, std::nullopt, {3, 2, 1}, 1},
        {"les ids décident devant les catégories", std::nullopt, QList<qint64>{3}, QList<qint64>{1, 3}, {3, 1}, 1},
        {"une liste d'ids vide: la catégorie filtre", std::nullopt, QList<qint64>{3}, QList<qint64>{}, {2}, 1},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        viderJournal();
        WorkerProduitMysql w = worker();
        // meta_keywords is learned by the first case; the others need one attempt.
        const QList<Produit> produits = tests::attendre(w.recupererProduitsBDD({}, c.shop, c.categories, c.produits));
        QList<qint64> ids;
        for (const Produit& p : produits)
            ids.append(p.idProduit);
        EXPECT_EQ(ids, c.attendus);
        // The first case is recognised by its address, which works only because the loop takes
        // each case by reference. Its count is left unchecked, as it may include the extra attempt
        // for the missing column.
        if (&c != &cas.front())
            EXPECT_EQ(requetes().size(), c.requetes) << requetes().join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(WorkerProduitMysqlTest, LeNombreDeRequetesNeDependPasDuNombreDeProduits)
{
    // The connection learns first which optional column this shop lacks.
    tests::attendre(worker().recupererProduitsBDD({}));
    // One count per series size. A statement issued per product would make the second count far
    // larger than the first, since 300 products replace 30.
    QList<qsizetype> nombres;
    for (const int nombre : {30, 300}) {
        SCOPED_TRACE(nombre);
        insererProduitsEnSerieLecture(base(), nombre);
        viderJournal();
        WorkerProduitMysql w = worker();
        const QList<qint64> categories{3};
        const QList<Produit> produits = tests::attendre(w.recupererProduitsBDD(toutesLesOptionsLecture, 1, categories));
        ASSERT_EQ(produits.size(), nombre);
        // The highest id comes first, so the first product carries the number of products
        // inserted.
        EXPECT_EQ(produits.first().idProduit, nombre);
        EXPECT_EQ(produits.first().declinaisons.size(), 1);
        nombres.append(requetes().size());
        // The next series starts again at id 1, so the rows of this one must go first or the
        // inserts would hit duplicate keys.
        base().vider();
    }
    // The id lookup, seven preloads (one of two statements) and the main statement, whatever
    // the number of products.
    EXPECT_EQ(nombres, (QList<qsizetype>{10, 10}));
}

TEST_F(WorkerProduitMysqlTest, LireUnIdLitLaBoutique1OuRien)
{
    insererProduit(1);
    // The two shops now hold different names, Tasse in shop 1 and Bol in shop 2, so the name shows
    // which shop was read.
    base().executer(QStringLiteral("UPDATE ps_product_lang SET name = 'Bol' WHERE id_shop = 2"));
    WorkerProduitMysql w = worker();
    const std::optional<Produit> produit = tests::attendre(w.recupererProduitParIdBDD(1, toutesLesOptionsLecture));
    ASSERT_TRUE(produit.has_value());
    EXPECT_EQ(produit->nom, QStringLiteral("Tasse"));
    EXPECT_EQ(produit->stock, 3);
    // An unknown id gives an empty optional rather than a product with default values.
    EXPECT_FALSE(tests::attendre(w.recupererProduitParIdBDD(42, toutesLesOptionsLecture)).has_value());
}

TEST_F(WorkerProduitMysqlTest, UnPrechargementEnEchecLaisseLesProduitsSansCeCote)
{
    insererProduit(1);
    completerProduitLecture(base(), 1);
    // The feature table gone: its preload fails and is logged, the rest is read.
    base().executer(QStringLiteral("RENAME TABLE ps_feature_product TO ps_feature_product_cachee"));
    viderJournal();
    WorkerProduitMysql w = worker();
    // Declared outside the try block so that the result can be checked once the table has its name
    // back.
    QList<Produit> produits;
    // A rename is a schema change that no rollback undoes, so the table must be restored on both
    // paths. The exception is rethrown afterwards so that the test still fails.
    try {
        produits = tests::attendre(w.recupererProduitsBDD(toutesLesOptionsLecture));
    } catch (...) {
        base().executer(QStringLiteral("RENAME TABLE ps_feature_product_cachee TO ps_feature_product"));
        throw;
    }
    // Restored before any check: a failing ASSERT leaves the test at once and would skip the
    // rename.
    base().executer(QStringLiteral("RENAME TABLE ps_feature_product_cachee TO ps_feature_product"));
    ASSERT_EQ(produits.size(), 1);
    EXPECT_TRUE(produits.first().caracteristiques.isEmpty());
    EXPECT_EQ(produits.first().declinaisons.size(), 2);
    // Entries start with their level followed by a bar, so this counts warnings. Exactly one means
    // that the other preloads went through.
    EXPECT_EQ(journal().filter(QStringLiteral("avertissement|")).size(), 1);
}

TEST_F(WorkerProduitMysqlTest, LesLignesProduitBoutiqueSontLuesAvecLeursValeurs)
{
    insererProduit(1);
    // Only the row of shop 2 changes, so the values checked on the second line cannot come from
    // shop 1.
    base().executer(QStringLiteral("UPDATE ps_product_shop SET visibility = 'none', price = 7.25 WHERE id_shop = 2"));
    const QList<Ligne> lignes = tests::attendre(worker().recupererProductShopBDD());
    ASSERT_EQ(lignes.size(), 2);
    EXPECT_EQ(lignes.at(1).valeur(QStringLiteral("id_shop")).toLongLong(), 2);
    EXPECT_EQ(lignes.at(1).valeur(QStringLiteral("visibility")).toString(), QStringLiteral("none"));
    EXPECT_EQ(lignes.at(1).valeur(QStringLiteral("price")).toDouble(), 7.25);
    EXPECT_EQ(lignes.at(1).valeur(QStringLiteral("id_tax_rules_group")).toLongLong(), 1);
    EXPECT_EQ(lignes.at(0).cles().size(), 11);
}

TEST_F(WorkerProduitMysqlAncienTest, UneAncienneBoutiqueSeLitSansSesColonnesAbsentes)
{
    insererCategorieLecture(base(), 3, QStringLiteral("Tasses"));
    insererProduit(1);
    completerProduitLecture(base(), 1);
    // This column exists on the older schema, whereas the other fixture's shop lacks it. The text
    // must therefore come through to the translation here.
    base().executer(QStringLiteral("UPDATE ps_product_lang SET meta_keywords = 'mots' WHERE id_shop = 1"));
    // Builds a different location per combination, such as Allée D1 for the first, to check that
    // each value stays with its own combination.
    base().executer(QStringLiteral("UPDATE ps_product_attribute SET location = CONCAT('Allée ', reference)"));
    viderJournal();

    WorkerProduitMysql w = worker();
    const QList<Produit> produits = tests::attendre(w.recupererProduitsBDD(toutesLesOptionsLecture, 1));
    ASSERT_EQ(produits.size(), 1);
    const Produit& p = produits.first();
    // A field whose column is absent keeps its empty value: no threshold, no alert, and empty
    // texts for the delivery delay and mpn further down.
    EXPECT_FALSE(p.lowStockThreshold.has_value());
    EXPECT_FALSE(p.lowStockAlert);
    ASSERT_EQ(p.langues.size(), 1);
    EXPECT_EQ(p.langues.first().metaMotsCles, QStringLiteral("mots"));
    EXPECT_TRUE(p.langues.first().delaiLivraisonStock.isEmpty());
    ASSERT_EQ(p.declinaisons.size(), 2);
    EXPECT_EQ(p.declinaisons.at(0).emplacement, QStringLiteral("Allée D1"));
    EXPECT_EQ(p.declinaisons.at(1).stock, 21);
    EXPECT_TRUE(p.declinaisons.at(0).mpn.isEmpty());
    // Four columns missing: four more attempts of the main statement.
    EXPECT_EQ(journal().filter(QStringLiteral("absente (PS ancienne version), retry sans")).size(), 4);

    // The second read uses the same worker, so everything the first one learned must already
    // apply, without any retry.
    viderJournal();
    // No category is given, so there is no id lookup: 8 preload statements and the main one make
    // the 9 expected below.
    EXPECT_EQ(tests::attendre(w.recupererProduitsBDD(toutesLesOptionsLecture, 1)).size(), 1);
    EXPECT_TRUE(journal().filter(QStringLiteral("absente")).isEmpty());
    // The stock preload without location, learned once by the worker, and the main statement.
    EXPECT_EQ(requetes().size(), 9);
}

} // namespace tests_produit_mysql
