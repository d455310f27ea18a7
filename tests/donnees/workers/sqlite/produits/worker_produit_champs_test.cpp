// Single-field edits of the product cache: conversions, rows mirrored into shop and stock
// rows, checked column names, and the multi-statement edits that commit as a whole.
#include "donnees/workers/sqlite/worker_produit_sqlite.h"
#include "produits_exemple.h"

#include <functional>

namespace {

using tests::attendre;

class WorkerProduitChampsTest : public tests::CacheTest {
protected:
    void SetUp() override
    {
        tests::CacheTest::SetUp();
        worker = std::make_unique<WorkerProduitSqlite>(base, debug);
        // Product 1 in shops 1 and 2, with two combinations; product 2 without a shop row.
        attendre(worker->sauvegarderProduits({tests::produitComplet(1)}, 1));
        // Saving the same product for a second shop adds rows for shop 2 beside those of shop 1.
        // Combinations 11 and 12 then have a stock row in each shop.
        attendre(worker->sauvegarderProduits({tests::produitComplet(1)}, 2));
        attendre(worker->sauvegarderProduits({tests::produitSimple(2, "B")}));
        // The save above also wrote a shop row for product 2. Removing it prepares the case where
        // a shop list is set on a product that has none.
        executer("DELETE FROM ps_product_shop WHERE id_product = 2");
        // Rows with id_product_attribute 0 hold the stock of the product itself. The quantity test
        // expects these two and the four rows of the combinations, six in all.
        executer("INSERT INTO ps_stock_available (id_product, id_product_attribute, id_shop, quantity) VALUES (1, 0, 1, 5), (1, 0, 2, 5)");
    }

    // QList::value(0) gives an invalid QVariant when the query returns no row, so a missing row
    // fails the comparison instead of reading past the list.
    QVariant valeur(const QString& sql) { return colonne(sql).value(0); }

    std::unique_ptr<WorkerProduitSqlite> worker;
};

TEST_F(WorkerProduitChampsTest, ProductColumnsAreConvertedAndMirroredIntoShopRows)
{
    // valeur is what the caller passes and stocke what the column must hold afterwards.
    // surLesShops says whether the edit must also reach the product's shop rows.
    struct Cas {
        const char* colonne;
        QVariant valeur;
        QVariant stocke;
        bool surLesShops;
    };
    // A bool given for visibility becomes "none" or "both", while text is stored as it is. Flag
    // columns turn "oui", "yes" and 2 into 0, and numeric text becomes a number, so "12.5" is
    // stored as 12.5. The cases run on the same product without a reset, each starting from what
    // the previous one left.
    const QList<Cas> cas{
        {"visibility", false, "none", true},
        {"visibility", true, "both", true},
        {"visibility", "catalog", "catalog", true},
        {"active", "TRUE", 1, true},
        {"active", "oui", 0, true},
        {"available_for_order", 1, 1, true},
        {"show_price", "yes", 0, true},
        {"online_only", "1", 1, true},
        {"price", "12.5", 12.5, true},
        {"id_tax_rules_group", "3", 3, true},
        {"on_sale", "true", 1, false},
        {"is_virtual", 2, 0, false},
        {"reference", "REF-9", "REF-9", false},
        {"condition", "refurbished", "refurbished", false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.colonne) + " = " + c.valeur.toString().toStdString());
        // This snapshot of three shop columns is used when the edited column is not mirrored: the
        // shop rows must then show the same price, visibility and active flag as before.
        const QString avantShops = colonne("SELECT group_concat(price || visibility || active) FROM ps_product_shop").value(0).toString();
        attendre(worker->modifierChampProduit(1, c.colonne, c.valeur));
        EXPECT_EQ(valeur(QStringLiteral("SELECT \"%1\" FROM ps_product WHERE id_product = 1").arg(c.colonne)), c.stocke);
        if (c.surLesShops)
            EXPECT_EQ(colonne(QStringLiteral("SELECT \"%1\" FROM ps_product_shop WHERE id_product = 1 ORDER BY id_shop").arg(c.colonne)),
                      (QVariantList{c.stocke, c.stocke}));
        else
            EXPECT_EQ(colonne("SELECT group_concat(price || visibility || active) FROM ps_product_shop").value(0).toString(),
                      avantShops);
    }
}

TEST_F(WorkerProduitChampsTest, QuantityEditsReachTheirStockRows)
{
    // The product's quantity reaches its own stock rows in both shops, given as text or not. The
    // rows of combinations 11 and 12 keep 4 and 0, the stocks set by produitComplet.
    attendre(worker->modifierChampProduit(1, "quantity", "42"));
    EXPECT_EQ(colonne("SELECT id_product_attribute || ':' || id_shop || ':' || quantity FROM ps_stock_available "
                      "WHERE id_product = 1 ORDER BY id_product_attribute, id_shop"),
              (QVariantList{"0:1:42", "0:2:42", "11:1:4", "11:2:4", "12:1:0", "12:2:0"}));

    // The edit names a combination but no shop, so the new quantity goes to the combination row
    // and to its stock rows in both shops.
    attendre(worker->modifierChampDeclinaison(12, "quantity", 8));
    EXPECT_EQ(colonne("SELECT quantity FROM ps_stock_available WHERE id_product_attribute = 12"), (QVariantList{8, 8}));
    EXPECT_EQ(valeur("SELECT quantity FROM ps_product_attribute WHERE id_product_attribute = 12"), 8);

    // Combination 999 does not exist. The edit must neither throw nor create a stock row, hence
    // the comparison of the whole table in a fixed order.
    const auto avant = requete("SELECT * FROM ps_stock_available ORDER BY id_stock_available");
    attendre(worker->modifierChampDeclinaison(999, "quantity", 3));
    EXPECT_EQ(requete("SELECT * FROM ps_stock_available ORDER BY id_stock_available"), avant) << "combination not cached";
}

TEST_F(WorkerProduitChampsTest, DefaultCombinationFlag)
{
    // In this table zero, as a number or as "0", and the text "NULL" store 0; the text "false" and
    // a null QVariant store 1. This is not the conversion used for product flags, where "oui"
    // gives 0.
    const QList<std::pair<QVariant, int>> cas{
        {"0", 0}, {0, 0}, {"NULL", 0}, {"1", 1}, {"false", 1}, {QVariant(), 1}, {qint64(0), 0}};
    for (const auto& [donnee, stocke] : cas) {
        SCOPED_TRACE(donnee.toString().toStdString());
        // Combination 11 starts as the default one, so the first case has to turn the flag off.
        // The last case follows a stored 1 and has to do so again.
        attendre(worker->modifierChampDeclinaison(11, "default_on", donnee));
        EXPECT_EQ(valeur("SELECT default_on FROM ps_product_attribute WHERE id_product_attribute = 11"), stocke);
    }
}

TEST_F(WorkerProduitChampsTest, ATranslationEditCreatesAMissingRowWithEmptyTexts)
{
    // The product has translations in languages 1 and 2, so none exists for language 3 and the
    // edit has to insert the row itself.
    attendre(worker->modifierChampTraductionProduit(1, 3, 2, "meta_title", "Titre"));
    const auto ligne = requete("SELECT * FROM ps_product_lang WHERE id_product = 1 AND id_lang = 3 AND id_shop = 2");
    ASSERT_EQ(ligne.size(), 1);
    EXPECT_EQ(ligne[0].valeur("meta_title").toString(), QStringLiteral("Titre"));
    EXPECT_EQ(ligne[0].valeur("name").toString(), QStringLiteral(""));
    // toString gives an empty text for NULL as well, so this line is what shows that name was
    // filled. The delivery text, on the contrary, is left without a value.
    EXPECT_FALSE(ligne[0].valeur("name").isNull());
    EXPECT_FALSE(ligne[0].valeur("delivery_in_stock").isValid());

    attendre(worker->modifierChampTraductionProduit(1, 1, 1, "name", "Tasse"));
    // The query names no shop, so the single expected row also means that saving for shops 1 and 2
    // left one translation in language 1.
    EXPECT_EQ(colonne("SELECT name || '|' || description_short FROM ps_product_lang WHERE id_product = 1 AND id_lang = 1"),
              QVariantList{"Tasse|<p>court Mug</p>"}) << "an existing row keeps its other texts";
}

TEST_F(WorkerProduitChampsTest, AColumnOutsideTheTableOrAKeyColumnIsRefusedBeforeAnyWrite)
{
    // The three tables are copied first and compared at the end, which shows that a refused name
    // changed nothing on its way to the exception.
    const auto avant = requete("SELECT * FROM ps_product");
    const auto declinaisonsAvant = requete("SELECT * FROM ps_product_attribute ORDER BY id_product_attribute");
    const auto traductionsAvant = requete("SELECT * FROM ps_product_lang ORDER BY id_product, id_shop, id_lang");
    // The names include a French field name, an SQL fragment, a quoted column and a column of
    // another table. "PRICE" is refused too, although SQLite itself ignores the case of column
    // names: the check wants the exact spelling.
    const QStringList refusees{"prix", "price = 0 --", "\"price\"", "PRICE", "id_image", ""};
    for (const QString& nom : refusees) {
        SCOPED_TRACE(nom.toStdString());
        EXPECT_THROW(attendre(worker->modifierChampProduit(1, nom, 1)), ErreurSimple);
        EXPECT_THROW(attendre(worker->modifierChampDeclinaison(11, nom, 1)), ErreurSimple);
        // Language 7 has no translation yet. If the missing row were created before the name was
        // checked, it would show in the last comparison.
        EXPECT_THROW(attendre(worker->modifierChampTraductionProduit(1, 7, 1, nom, "x")), ErreurSimple);
    }
    // A key column would move the row onto another product, combination or translation.
    const QList<std::pair<const char*, std::function<void()>>> cles{
        {"id_product", [&] { attendre(worker->modifierChampProduit(1, "id_product", 5)); }},
        {"id_product_attribute", [&] { attendre(worker->modifierChampDeclinaison(11, "id_product_attribute", 15)); }},
        {"translation id_product", [&] { attendre(worker->modifierChampTraductionProduit(1, 7, 1, "id_product", "5")); }},
        {"translation id_lang", [&] { attendre(worker->modifierChampTraductionProduit(1, 7, 1, "id_lang", "2")); }},
        {"translation id_shop", [&] { attendre(worker->modifierChampTraductionProduit(1, 7, 1, "id_shop", "2")); }},
    };
    // The edits are wrapped in functions because they go through three methods with different
    // arguments; nom tells which one failed to throw.
    for (const auto& [nom, modifier] : cles)
        EXPECT_THROW(modifier(), ErreurSimple) << nom;
    EXPECT_EQ(requete("SELECT * FROM ps_product"), avant);
    EXPECT_EQ(requete("SELECT * FROM ps_product_attribute ORDER BY id_product_attribute"), declinaisonsAvant);
    EXPECT_EQ(requete("SELECT * FROM ps_product_lang ORDER BY id_product, id_shop, id_lang"), traductionsAvant)
        << "no empty translation row created";
}

// A statement refused by the database half-way through an edit (here a trigger) leaves the
// product, its shop rows and its stock as they were.
TEST_F(WorkerProduitChampsTest, AFailingStatementLeavesTheWholeEditUndone)
{
    // modifier is the edit to run, and tableRefusee the table whose updates the trigger refuses
    // while it runs.
    struct Cas {
        const char* nom;
        const char* tableRefusee;
        std::function<void()> modifier;
    };
    const QList<Cas> cas{
        {"product quantity, stock refused", "ps_stock_available", [&] { attendre(worker->modifierChampProduit(1, "quantity", 99)); }},
        {"product price, shop rows refused", "ps_product_shop", [&] { attendre(worker->modifierChampProduit(1, "price", 99)); }},
        {"combination quantity, stock refused", "ps_stock_available",
         [&] { attendre(worker->modifierChampDeclinaison(11, "quantity", 99)); }},
    };
    // All the values are joined into one text. In SQL, joining with NULL gives NULL, so each table
    // needs at least one row here; otherwise the text before and after would be NULL and the
    // comparison would prove nothing.
    const QString etat = "SELECT (SELECT group_concat(quantity || '/' || price) FROM ps_product) || '|' || "
                         "(SELECT group_concat(quantity || '/' || price) FROM ps_product_attribute) || '|' || "
                         "(SELECT group_concat(price) FROM ps_product_shop) || '|' || "
                         "(SELECT group_concat(quantity) FROM ps_stock_available)";
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const QVariant avant = valeur(etat);
        // RAISE(ABORT) undoes the refused statement but not the earlier ones of the same
        // transaction. The state can therefore stay the same only if the worker rolls back the
        // whole edit.
        executer(QStringLiteral("CREATE TRIGGER refus BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, 'refusé'); END")
                     .arg(c.tableRefusee));
        EXPECT_THROW(c.modifier(), ErreurSimple);
        // The trigger must go before the next case, which creates one with the same name and may
        // need to update this table.
        executer("DROP TRIGGER refus");
        EXPECT_EQ(valeur(etat), avant);
    }
}

TEST_F(WorkerProduitChampsTest, ShopListKeepsTheProductsValuesAndCommitsAsAWhole)
{
    // Shop 2 gets a price and a tax group unlike those of shop 1 (11.0 and 2), so a row that was
    // kept can be told from one that was rewritten.
    executer("UPDATE ps_product_shop SET price = 20.0, id_tax_rules_group = 4 WHERE id_product = 1 AND id_shop = 2");
    // Shop 1 leaves the list, shop 2 stays and shop 3 is new. Shop 3 is expected with 11.0 and 2,
    // the values of shop 1, so they must be taken before that row is deleted; afterwards the first
    // row would be shop 2's, with 20.0 and 4.
    attendre(worker->modifierShopIdsProduit(1, {2, 3}));
    EXPECT_EQ(colonne("SELECT id_shop || ':' || price || ':' || id_tax_rules_group || ':' || visibility FROM ps_product_shop "
                      "WHERE id_product = 1 ORDER BY id_shop"),
              (QVariantList{"2:20.0:4:both", "3:11.0:2:both"}))
        << "shop 2 keeps its row; the new shop copies the product's first shop row, never the defaults";

    // Product 2 has no shop row to copy. Its expected values come from produitSimple: 10.0 + 2 for
    // the price, tax group 1 and purchase price 4.5.
    attendre(worker->modifierShopIdsProduit(2, {1}));
    EXPECT_EQ(colonne("SELECT price || ':' || id_tax_rules_group || ':' || wholesale_price FROM ps_product_shop WHERE id_product = 2"),
              QVariantList{"12.0:1:4.5"}) << "without shop rows, the product row's values";

    const auto avant = requete("SELECT * FROM ps_product_shop ORDER BY id_product, id_shop");
    // The repeated shop makes the edit fail. The rows for shops 2 and 3, which this list would
    // drop, must still be there afterwards.
    EXPECT_THROW(attendre(worker->modifierShopIdsProduit(1, {5, 5})), ErreurSimple);
    EXPECT_EQ(requete("SELECT * FROM ps_product_shop ORDER BY id_product, id_shop"), avant);

    // An empty list is accepted and takes the product out of every shop.
    attendre(worker->modifierShopIdsProduit(1, {}));
    EXPECT_EQ(compter("ps_product_shop", "id_product = 1"), 0);
}

TEST_F(WorkerProduitChampsTest, CategoryListCommitsAsAWhole)
{
    // The former categories are replaced, and positions count from 0 in the order of the list: 8
    // gets 0 and 3 gets 1, with no sorting by id.
    attendre(worker->modifierCategoriesProduit(1, {8, 3}));
    EXPECT_EQ(colonne("SELECT id_category || ':' || position FROM ps_category_product WHERE id_product = 1 ORDER BY position"),
              (QVariantList{"8:0", "3:1"}));

    // Category 4 is given twice, which makes the edit fail. The links from the first edit, 8 then
    // 3, must survive it.
    EXPECT_THROW(attendre(worker->modifierCategoriesProduit(1, {4, 6, 4})), ErreurSimple);
    EXPECT_EQ(colonne("SELECT id_category FROM ps_category_product WHERE id_product = 1 ORDER BY position"),
              (QVariantList{8, 3})) << "the former links stay";

    attendre(worker->modifierCategoriesProduit(1, {}));
    EXPECT_EQ(compter("ps_category_product", "id_product = 1"), 0);
}

TEST_F(WorkerProduitChampsTest, ImageLegendIsStoredForLanguageOne)
{
    // The call takes no language. Image 101 comes from the saved product 1, and the single
    // expected row shows that no other language gets a legend.
    EXPECT_TRUE(attendre(worker->modifierLegendeImage(101, "Vue de face")));
    EXPECT_EQ(colonne("SELECT id_lang || ':' || legend FROM ps_image_lang WHERE id_image = 101"), QVariantList{"1:Vue de face"});
}

} // namespace
