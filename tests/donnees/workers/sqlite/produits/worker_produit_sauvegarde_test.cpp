// Product cache saving, synchronisation, deletion, markers and failure handling.
#include "donnees/workers/sqlite/worker_produit_sqlite.h"
#include "produits_exemple.h"

namespace {

using tests::attendre;

// The parent SetUp has to run first, because the worker is constructed from base and debug, which
// this class does not create itself. Each test gets a fresh fixture, so nothing cached by one test
// reaches the next.
class WorkerProduitSauvegardeTest : public tests::CacheTest {
protected:
    void SetUp() override
    {
        tests::CacheTest::SetUp();
        worker = std::make_unique<WorkerProduitSqlite>(base, debug);
    }

    // Sorted by id, so the expected lists do not depend on the order in which the rows were
    // written.
    QVariantList idsProduits() { return colonne("SELECT id_product FROM ps_product ORDER BY id_product"); }

    // Held by pointer because it can only be built inside SetUp, once its constructor arguments
    // are ready.
    std::unique_ptr<WorkerProduitSqlite> worker;
};

TEST_F(WorkerProduitSauvegardeTest, RowsWrittenByASave)
{
    // The second argument is the reference, which serves here as the source of a slug: "Éléphant
    // Rose" must come out as "elephant-rose", without accents, capitals or spaces.
    Produit p = tests::produitSimple(1, QStringLiteral("Éléphant Rose"));
    // Three translations with three outcomes. Language 3 has an empty name and gets no row.
    // Language 1 loses its own link_rewrite just below and takes the slug of the reference.
    // Language 2 keeps its "url-2".
    p.langues = {tests::traduction(1, 1, "Un"), tests::traduction(1, 3, ""), tests::traduction(1, 2, "Deux")};
    p.langues[0].urlReecrite.clear();
    // "x" is not a number, so it gets no row, yet it still uses up a position: 11 is stored at 1
    // and 13 at 3, not 2.
    p.idsImages = {"11", "x", "13"};
    // The main image is not in the list, so neither of the two stored images is marked as cover.
    p.idImagePrincipale = "99";
    // Category 5 comes twice and its last place wins. Positions are indexes from zero here, so 5
    // ends at 2 and 6 at 1, whereas image positions start at 1.
    p.idCategories = {5, 6, 5};
    // The same feature 8 is given two values, and only the later one, 81, remains after the save.
    p.caracteristiques = {{8, "", 80, ""}, {8, "", 81, ""}};
    p.location = "R-2";
    p.outOfStock = 0;
    // Stands for a language the product does not carry. The save must leave this row alone, so it
    // may not clear all the translations of the product before writing its own.
    executer("INSERT INTO ps_product_lang (id_product, id_shop, id_lang, name) VALUES (1, 1, 4, 'Autre')");
    // The second argument is the shop. It decides the ps_product_shop and stock rows, while
    // translations and ps_image_shop rows are written for shop 1 even here.
    attendre(worker->sauvegarderProduits({p}, 2));

    // COALESCE matters because joining a NULL with || would turn the whole text into NULL, and the
    // row of language 4 was inserted without a link_rewrite.
    EXPECT_EQ(colonne("SELECT id_lang || ':' || id_shop || ':' || name || ':' || COALESCE(link_rewrite, '') FROM ps_product_lang ORDER BY id_lang"),
              (QVariantList{"1:1:Un:elephant-rose", "2:1:Deux:url-2", "4:1:Autre:"}))
        << "empty names skipped, shop 1 always, other languages kept, slug of the reference";
    EXPECT_EQ(colonne("SELECT id_shop FROM ps_product_shop"), QVariantList{2});
    EXPECT_EQ(colonne("SELECT id_image || ':' || position || ':' || cover FROM ps_image ORDER BY id_image"),
              (QVariantList{"11:1:0", "13:3:0"}));
    EXPECT_EQ(colonne("SELECT id_image || ':' || id_shop || ':' || cover FROM ps_image_shop ORDER BY id_image"),
              (QVariantList{"11:1:0", "13:1:0"}));
    EXPECT_EQ(colonne("SELECT legend FROM ps_image_lang WHERE id_lang = 1 ORDER BY id_image"), (QVariantList{"", ""}));
    EXPECT_EQ(colonne("SELECT id_category || ':' || position FROM ps_category_product ORDER BY id_category"),
              (QVariantList{"5:2", "6:1"}));
    EXPECT_EQ(colonne("SELECT id_feature_value FROM ps_feature_product"), QVariantList{81});
    // Read in column order, "0:2:0:7:0:2:R-2" is no combination, shop 2, shop group 0, quantity 7,
    // depends_on_stock 0, out_of_stock 2 and location R-2. The out_of_stock of 2 is what the row
    // holds for a product whose outOfStock was set to 0.
    EXPECT_EQ(colonne("SELECT id_product_attribute || ':' || id_shop || ':' || id_shop_group || ':' || quantity || ':' || "
                      "depends_on_stock || ':' || out_of_stock || ':' || location FROM ps_stock_available"),
              QVariantList{"0:2:0:7:0:2:R-2"});

    // Combinations replace the product-level stock row of a former save without removing it.
    p.declinaisons = tests::produitComplet(1).declinaisons;
    attendre(worker->sauvegarderProduits({p}, 2));
    // Row 0 keeps the quantity 7 of the first save. Combinations 11 and 12 add rows with their own
    // quantities, 4 and 0, so a zero quantity is stored too.
    EXPECT_EQ(colonne("SELECT id_product_attribute || ':' || quantity FROM ps_stock_available ORDER BY id_product_attribute"),
              (QVariantList{"0:7", "11:4", "12:0"}));
    // Saved again for shop 1: shop 2's combination stock stays.
    attendre(worker->sauvegarderProduits({p}, 1));
    // Row 0 still exists for shop 2 only: a product with combinations writes no product-level
    // stock, so saving for shop 1 does not create a "0:1".
    EXPECT_EQ(colonne("SELECT id_product_attribute || ':' || id_shop FROM ps_stock_available "
                      "ORDER BY id_product_attribute, id_shop"),
              (QVariantList{"0:2", "11:1", "11:2", "12:1", "12:2"}));
    // Combination 11 has two attributes and 12 has one, which makes three links. Saving the
    // product twice with the same combinations must not double them.
    EXPECT_EQ(compter("ps_product_attribute_combination"), 3);
    // A combination removed and the product saved for shop 1: its stock goes in every shop.
    p.declinaisons.removeLast();
    // Only shop 1 is saved, but combination 12 no longer exists for the product, so its row for
    // shop 2 goes as well. The row of 11 for shop 2 stays because 11 is still there.
    attendre(worker->sauvegarderProduits({p}, 1));
    EXPECT_EQ(colonne("SELECT id_product_attribute || ':' || id_shop FROM ps_stock_available "
                      "ORDER BY id_product_attribute, id_shop"),
              (QVariantList{"0:2", "11:1", "11:2"}));

    // A save without a name or translations writes no translation row; an empty list changes nothing.
    Produit anonyme = tests::produitSimple(2, "R");
    // Both sources of a translation are emptied, the product's own name and its list of
    // translations, so nothing is left from which to write a row.
    anonyme.nom.clear();
    anonyme.langues.clear();
    attendre(worker->sauvegarderProduits({anonyme}));
    attendre(worker->sauvegarderProduits({}));
    EXPECT_EQ(compter("ps_product_lang", "id_product = 2"), 0);
    // The nameless product is cached all the same, and the save with an empty list has removed
    // nothing.
    EXPECT_EQ(idsProduits(), (QVariantList{1, 2}));
}

TEST_F(WorkerProduitSauvegardeTest, AProductWithoutModificationDateIsSavedWithItsCreationDate)
{
    Produit sansDate = tests::produitSimple(1, "A");
    // dateModification is optional, so a product can arrive without one.
    sansDate.dateModification.reset();
    // The undated product comes after a normal one. As a save is all or nothing, a failure on the
    // second would also take product 2 out of the cache.
    attendre(worker->sauvegarderProduits({tests::produitSimple(2, "B"), sansDate}));
    EXPECT_EQ(idsProduits(), (QVariantList{1, 2})) << "one product cannot make the whole batch fail";
    const auto lu = attendre(worker->lireProduitParId(1));
    ASSERT_TRUE(lu);
    // The reader gets a real date back, equal to the creation date, and not an empty optional.
    EXPECT_EQ(lu->dateModification, sansDate.dateCreation);
}

TEST_F(WorkerProduitSauvegardeTest, ASaveKeepsTheLegendsOfImagesThatRemain)
{
    Produit p = tests::produitSimple(1, "A");
    p.idsImages = {"11", "12"};
    attendre(worker->sauvegarderProduits({p}));
    // Legends go by image, then by language, and are saved apart from the product. The product
    // saved next does not carry these texts, so it could not restore them if it deleted them.
    attendre(worker->sauvegarderLegendesImages({{11, {{1, "Face"}, {2, "Front"}}}, {12, {{1, "Dos"}}}}));

    // 11 stays, 12 leaves and 13 is new. The texts of 11 must survive in both languages, the one
    // of 12 must go with its image, and 13 starts with an empty legend for language 1.
    p.idsImages = {"11", "13"};
    attendre(worker->sauvegarderProduits({p}));
    EXPECT_EQ(colonne("SELECT id_image || ':' || id_lang || ':' || legend FROM ps_image_lang ORDER BY id_image, id_lang"),
              (QVariantList{"11:1:Face", "11:2:Front", "13:1:"}));
}

// A product given twice in one save into an empty cache ends as its last copy: the second copy
// removes the combination rows and image legends the first one wrote and it no longer has.
TEST_F(WorkerProduitSauvegardeTest, AProductGivenTwiceInOneSaveEndsAsItsLastCopy)
{
    // The full copy goes first and the reduced one second, so every row that only the first copy
    // has must be removed within the same save.
    const Produit complet = tests::produitComplet(1);
    Produit reduit = complet;
    reduit.idsImages = {"101", "102"};
    reduit.declinaisons = {complet.declinaisons.first()};
    // The remaining combination loses its image links, so ps_product_attribute_image must end
    // empty: a single row there would be left over from the first copy.
    reduit.declinaisons.first().idsImages.clear();

    attendre(worker->sauvegarderProduits({complet, reduit}));

    EXPECT_EQ(colonne("SELECT id_product_attribute FROM ps_product_attribute"), QVariantList{11});
    // Combination 11 keeps its attributes 30 and 31, each once, although both copies wrote them.
    EXPECT_EQ(colonne("SELECT id_product_attribute || ':' || id_attribute FROM ps_product_attribute_combination "
                      "ORDER BY id_attribute"),
              (QVariantList{"11:30", "11:31"}));
    EXPECT_EQ(compter("ps_product_attribute_image"), 0);
    EXPECT_EQ(colonne("SELECT id_image FROM ps_image ORDER BY id_image"), (QVariantList{101, 102}));
    // DISTINCT because an image can have one legend row per language, and only the set of images
    // matters here.
    EXPECT_EQ(colonne("SELECT DISTINCT id_image FROM ps_image_lang ORDER BY id_image"), (QVariantList{101, 102}));
}

// A catalogue is written a few products at a time, still as one whole: a product refused far
// into it leaves none of the others and the products cached before as they were.
TEST_F(WorkerProduitSauvegardeTest, ALargeSaveIsAllOrNothing)
{
    // Product 1 is also in the large list, under the reference REF-1. Finding "AVANT" after the
    // failure therefore shows that updates are undone too, not just insertions.
    attendre(worker->sauvegarderProduits({tests::produitSimple(1, "AVANT")}));
    QList<Produit> produits;
    for (qint64 id = 1; id <= 250; ++id)
        produits.append(tests::produitSimple(id, QStringLiteral("REF-%1").arg(id)));
    // The trigger refuses product 240 of 250, so many products have been written by then. In
    // SQLite, RAISE(ABORT) undoes only the current statement, so the earlier ones disappear only
    // if the worker rolls back a transaction spanning the whole list.
    executer("CREATE TRIGGER refus BEFORE INSERT ON ps_product WHEN NEW.id_product = 240 "
             "BEGIN SELECT RAISE(ABORT, 'refus'); END");
    EXPECT_THROW(attendre(worker->synchroniserProduits(produits, 1)), ErreurSimple);
    // A single row must remain, the one from before. Committing each small group of products
    // separately would leave other ids here.
    EXPECT_EQ(colonne("SELECT id_product || ':' || reference FROM ps_product"), QVariantList{"1:AVANT"});
    EXPECT_EQ(colonne("SELECT COUNT(*) FROM ps_product_lang"), QVariantList{1});

    executer("DROP TRIGGER refus");
    attendre(worker->synchroniserProduits(produits, 1));
    // MIN compares text. "AVANT" would sort before any "REF-" value, and "REF-1" sorts before the
    // other references, so this one value shows that the old reference has been replaced.
    EXPECT_EQ(colonne("SELECT COUNT(*) || ':' || MIN(reference) FROM ps_product"), QVariantList{"250:REF-1"});
    EXPECT_EQ(colonne("SELECT COUNT(*) FROM ps_stock_available"), QVariantList{250});
}

TEST_F(WorkerProduitSauvegardeTest, SynchronisationDeletesOnlyWithinItsScope)
{
    // Ids are derived from the product id: product 2 has image 200 and combinations 21 and 22. A
    // leftover row in a table without id_product can thus be traced to its owner.
    auto produit = [](qint64 id, QList<qint64> categories) {
        Produit p = tests::produitSimple(id, QString::number(id));
        p.idCategories = categories;
        p.idsImages = {QString::number(id * 100)};
        p.declinaisons = tests::produitComplet(id).declinaisons;
        return p;
    };
    attendre(worker->sauvegarderProduits({produit(1, {10}), produit(2, {10, 20}), produit(3, {20}), produit(4, {30})}));
    // A marker for a category inside the scope synchronised below, to show that deleting its
    // products does not remove it.
    attendre(worker->marquerCategoriesSynchronisees({10}, {{"categorie", true}}));
    // A price for product 2, which is about to be deleted. The names from and to are SQL keywords
    // and need the double quotes.
    executer("INSERT INTO ps_specific_price (id_specific_price, id_product, \"from\", \"to\") VALUES (1, 2, '', '')");

    // Categories 10 and 20: 2 is linked to 10 and absent from the list, so it goes although
    // linked to 20 too; 4 is outside the scope and stays.
    attendre(worker->synchroniserProduits({produit(1, {10})}, 1, QList<qint64>{10, 20}));
    // Product 3 goes as well, through category 20. Product 1 is in the scope and in the list, so
    // it stays.
    EXPECT_EQ(idsProduits(), (QVariantList{1, 4}));
    for (const char* table : {"ps_product_lang", "ps_product_shop", "ps_stock_available", "ps_image", "ps_image_shop",
                              "ps_category_product", "ps_product_attribute"})
        EXPECT_EQ(compter(table, "id_product IN (2, 3)"), 0) << table;
    // These two tables have no id_product column to filter on, so the deleted products are
    // recognised by their image and combination ids.
    EXPECT_EQ(compter("ps_image_lang", "id_image IN (200, 300)"), 0);
    EXPECT_EQ(compter("ps_product_attribute_combination", "id_product_attribute IN (21, 22, 31, 32)"), 0);
    EXPECT_EQ(compter("ps_category_sync_status"), 1) << "markers stay";
    EXPECT_EQ(compter("ps_specific_price"), 1) << "specific prices stay";
    // The counts are those of the request, one product given and two categories in the scope, not
    // the number of products deleted. The message must be the last one logged by the
    // synchronisation.
    EXPECT_EQ(debug->messages().last().message,
              traduire("logs_debug.sync_produits_categories",
                       {{"partie_produits", traduire("logs_debug.sync_produits_categories_produits", {{"count", 1}})},
                        {"partie_categories",
                         traduire("logs_debug.sync_produits_categories_categories", {{"count", 2}, {"categories", 2}})}}));
    EXPECT_EQ(debug->messages().last().niveau, NiveauDebug::debug);

    // An empty list still has a meaning: within the scope {30} it deletes product 4 and leaves
    // product 1, which is linked to 10. The next call has no scope and so empties the cache of
    // products.
    attendre(worker->synchroniserProduits({}, 1, QList<qint64>{30}));
    EXPECT_EQ(idsProduits(), QVariantList{1});
    attendre(worker->synchroniserProduits({}, 1));
    EXPECT_TRUE(idsProduits().isEmpty());
}

TEST_F(WorkerProduitSauvegardeTest, ShopRowsDeletionAndEmptying)
{
    attendre(worker->sauvegarderProduits({tests::produitSimple(1, "A"), tests::produitSimple(2, "B")}));
    // Raw shop rows are added to those already there. Null or absent columns take defaults: active
    // is null here and is stored as 1, a missing price becomes 0.0. Product 9 is not in
    // ps_product, and its row is accepted even so.
    attendre(worker->synchroniserProductShop({Ligne{{"id_product", 1}, {"id_shop", 3}, {"price", 5.5}, {"active", QVariant()}},
                                              Ligne{{"id_product", 9}, {"id_shop", 1}, {"visibility", "none"}}}));
    // The rows "1:1" and "2:1" come from the save above, with their prices 11.0 and 12.0, and show
    // that the call does not remove shop rows missing from its list.
    EXPECT_EQ(colonne("SELECT id_product || ':' || id_shop || ':' || active || ':' || visibility || ':' || available_for_order "
                      "|| ':' || show_price || ':' || online_only || ':' || price || ':' || wholesale_price || ':' || "
                      "id_tax_rules_group FROM ps_product_shop ORDER BY id_product, id_shop"),
              (QVariantList{"1:1:1:both:1:1:0:11.0:4.5:1", "1:3:1:both:1:1:0:5.5:0.0:0", "2:1:1:both:1:1:0:12.0:4.5:1",
                            "9:1:1:none:1:1:0:0.0:0.0:0"}));

    attendre(worker->marquerCategoriesSynchronisees({5}, {{"logo", true}}));
    attendre(worker->supprimerProduits({1}));
    EXPECT_EQ(idsProduits(), QVariantList{2});
    // Product 1 had rows for shops 1 and 3, and deleting it must clear both.
    EXPECT_EQ(compter("ps_product_shop", "id_product = 1"), 0);
    EXPECT_EQ(compter("ps_category_sync_status"), 1);

    // Emptying goes further than deletion: it also clears the category markers, which
    // supprimerProduits leaves in place.
    attendre(worker->viderTout());
    for (const char* table : {"ps_product", "ps_product_shop", "ps_product_lang", "ps_stock_available", "ps_image",
                              "ps_image_lang", "ps_image_shop", "ps_category_product", "ps_category_sync_status"})
        EXPECT_EQ(compter(table), 0) << table;
}

TEST_F(WorkerProduitSauvegardeTest, CategoryMarkers)
{
    const WorkerProduitSqlite::Options toutes{
        {"categorie", true}, {"logo", true}, {"attributs", true}, {"caracteristiques", true}, {"quantity", true}};
    attendre(worker->marquerCategoriesSynchronisees({1, 2}, toutes));
    // A false option is stored like an absent one, as 0.
    attendre(worker->marquerCategoriesSynchronisees({3}, {{"logo", true}, {"quantity", false}}));
    // After the mode "api" come five flags in column order. The logo option sets has_images, the
    // second of them, which gives "01000".
    EXPECT_EQ(colonne("SELECT sync_mode || has_categories || has_images || has_attributes || has_features || has_stock "
                      "FROM ps_category_sync_status WHERE id_category = 3"),
              QVariantList{"api01000"});

    struct Cas {
        const char* nom;
        QList<qint64> ids;
        WorkerProduitSqlite::Options options;
        bool attendu;
    };
    // The answer is true only when each category is marked and has the options asked as true. A
    // repeated id gives false even though category 1 is marked, so callers must pass distinct ids.
    // {1, 3} fails with quantity because 3 was marked without it.
    const QList<Cas> cas{
        {"empty list", {}, {}, false},
        {"all options marked", {1, 2}, toutes, true},
        {"repeated id", {1, 1}, {}, false},
        {"no option asked", {1, 3}, {}, true},
        {"an asked option not marked", {1, 3}, {{"logo", true}, {"quantity", true}}, false},
        {"an option asked false", {3}, {{"logo", true}, {"quantity", false}}, true},
        {"unmarked category", {1, 4}, {}, false},
    };
    for (const auto& c : cas) {
        // Adds the name of the case to a failure, since all the cases share the same assertion
        // line.
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(attendre(worker->sontCategoriesSynchronisees(c.ids, c.options)), c.attendu);
    }

    // A later marking with fewer options clears the others.
    attendre(worker->marquerCategoriesSynchronisees({1}, {{"logo", true}}));
    // A marking replaces the former flags and is not merged with them: category 1 had all five and
    // now keeps only the logo.
    EXPECT_FALSE(attendre(worker->sontCategoriesSynchronisees({1}, toutes)));
}

TEST_F(WorkerProduitSauvegardeTest, FailuresAreLoggedSwallowedOrPassedOnAsEachOperationSays)
{
    // With the database closed, each call below fails for the same reason, so the differences seen
    // come from how each operation handles a failure.
    base->fermer();
    const QString source = QStringLiteral("WorkerProduitSqlite");
    // Reads the journal again at each call, so the counts below are running totals since the start
    // of the test.
    auto erreurs = [&]() { return erreursJournal(source); };

    // Logged and swallowed: the caller receives 0, which it cannot tell from an empty cache
    // without the journal.
    EXPECT_EQ(attendre(worker->compterProduits()), 0);
    EXPECT_EQ(erreurs().last(), traduire("erreurs.erreur_recuperation_donnees",
                                         {{"details", traduire("erreurs.base_donnees_non_initialisee")}}));
    // The search both logs and throws, unlike the count just above.
    EXPECT_THROW(attendre(worker->rechercherProduits({}, false, "x", 1, 1)), std::exception);
    EXPECT_TRUE(erreurs().last().startsWith(QStringLiteral("❌ Erreur recherche produits: ")));
    EXPECT_TRUE(attendre(worker->lireLegendesImages({1})).isEmpty());
    EXPECT_FALSE(attendre(worker->modifierLegendeImage(4, "x")));
    // No return value and no exception, so the journal is the only trace that these rows were not
    // written.
    attendre(worker->synchroniserProductShop({Ligne{{"id_product", 1}, {"id_shop", 1}}}));
    EXPECT_TRUE(erreurs().last().contains(QStringLiteral("product_shop: ")));
    attendre(worker->sauvegarderLegendesImages({{1, {{1, "a"}}}}));
    // One message for each of the six calls so far, including the search that throws.
    EXPECT_EQ(erreurs().size(), 6);

    // Swallowed: a warning naming the operation and the error, no error message.
    attendre(worker->marquerCategoriesSynchronisees({1}, {}));
    EXPECT_FALSE(attendre(worker->sontCategoriesSynchronisees({1}, {})));
    EXPECT_FALSE(attendre(worker->lireProduitComplet(1)).has_value());
    EXPECT_EQ(erreurs().size(), 6);
    const QString fermee = traduire("erreurs.base_donnees_non_initialisee");
    // The list is compared whole, so it also checks the order of the three warnings and that the
    // six earlier calls added none.
    EXPECT_EQ(avertissementsJournal(source),
              (QStringList{traduire("workers.echec_ignore", {{"operation", "marquerCategoriesSynchronisees"}, {"erreur", fermee}}),
                           traduire("workers.echec_ignore", {{"operation", "sontCategoriesSynchronisees"}, {"erreur", fermee}}),
                           traduire("workers.echec_ignore", {{"operation", "lireProduitComplet"}, {"erreur", fermee}})}));

    // Passed on: the save logs, then the synchronisation logs around its save.
    EXPECT_THROW(attendre(worker->sauvegarderProduits({tests::produitSimple(1, "A")})), ErreurSimple);
    EXPECT_THROW(attendre(worker->synchroniserProduits({}, 1)), ErreurSimple);
    // Six, plus one for the failed save, plus two for the synchronisation: one from the save it
    // runs, even for an empty list, and one of its own.
    EXPECT_EQ(erreurs().size(), 9);
    // Passed on without a message here.
    EXPECT_THROW(attendre(worker->lireProduits()), ErreurSimple);
    EXPECT_THROW(attendre(worker->supprimerProduits({1})), ErreurSimple);
    EXPECT_THROW(attendre(worker->viderTout()), ErreurSimple);
    EXPECT_THROW(attendre(worker->modifierChampProduit(1, "price", 2)), ErreurSimple);
    // The exception is the only signal from these operations, so it is up to their callers to
    // report it.
    EXPECT_EQ(erreurs().size(), 9);
}

} // namespace
