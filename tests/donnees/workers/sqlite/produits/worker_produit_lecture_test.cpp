// Product cache reads: what a save stores reads back equal, the shop filter and shop values,
// values of the wrong kind, the search options, the category ids and the legends.
#include "donnees/workers/sqlite/worker_produit_sqlite.h"
#include "entites/lecture_valeurs.h"
#include "produits_exemple.h"

namespace {

using tests::attendre;

// Unlike the fixture of the field edits, this one saves nothing, so each test starts from an empty
// cache and stores what it needs.
class WorkerProduitLectureTest : public tests::CacheTest {
protected:
    void SetUp() override
    {
        tests::CacheTest::SetUp();
        worker = std::make_unique<WorkerProduitSqlite>(base, debug);
    }

    std::unique_ptr<WorkerProduitSqlite> worker;
};

TEST_F(WorkerProduitLectureTest, EmptyCacheReadsNothing)
{
    // An empty cache is not an error: the reads give an empty list, a count of 0 or no product,
    // without throwing.
    EXPECT_TRUE(attendre(worker->lireProduits()).isEmpty());
    EXPECT_EQ(attendre(worker->compterProduits()), 0);
    EXPECT_FALSE(attendre(worker->lireProduitParId(1)).has_value());
    EXPECT_FALSE(attendre(worker->lireProduitComplet(1)).has_value());
}

TEST_F(WorkerProduitLectureTest, ASavedProductReadsBackEqual)
{
    // The names must be in the cache before the list read, since the expected product carries its
    // brand, supplier, category, attribute and feature names.
    tests::insererNomsCaches(*this);
    const Produit complet = tests::produitComplet(7);
    // The simple product has the lower id and is saved first, but "ZZZ" sorts after "MUG-7". The
    // expected order therefore tells a sort by reference from one by id or by insertion.
    const Produit simple = tests::produitSimple(3, QStringLiteral("ZZZ"));
    attendre(worker->sauvegarderProduits({simple, complet}));

    const auto produits = attendre(worker->lireProduits(1, 1));
    ASSERT_EQ(produits.size(), 2);
    EXPECT_EQ(produits[0], complet) << "by ascending reference";
    EXPECT_EQ(produits[1], simple);
    // No language or shop is given, yet the joined names are expected, so this read falls back on
    // language 1 and shop 1.
    EXPECT_EQ(attendre(worker->lireProduitParId(7)), complet);
    EXPECT_EQ(attendre(worker->compterProduits()), 2);

    // From its own rows: no joined names, and the translations carry no delivery texts; its
    // shops come along (a change made for every shop is sent to each).
    Produit attendu = complet.copyWith({.nom = QString(), .langues = QList<ProduitLangue>()});
    attendu.descriptionCourte.reset();
    attendu.description.reset();
    attendu.nomMarque.reset();
    attendu.nomFournisseur.reset();
    attendu.nomCategorieDefaut.reset();
    // Each translation is rebuilt without three of its stock and delivery texts. Of those four,
    // texteDisponible alone is expected back.
    for (ProduitLangue l : complet.langues)
        attendu.langues.append(l.copyWith({.texteIndisponible = QString(), .delaiLivraisonStock = QString(),
                                           .delaiLivraisonRupture = QString()}));
    EXPECT_EQ(attendre(worker->lireProduitComplet(7)), attendu);
}

TEST_F(WorkerProduitLectureTest, ShopFilterAndShopValues)
{
    Produit a = tests::produitSimple(1, QStringLiteral("A"));
    Produit b = tests::produitSimple(2, QStringLiteral("B"));
    // Without a shop argument the products are saved for shop 1, with prices 11.0 and 12.0 and a
    // stock of 7.
    attendre(worker->sauvegarderProduits({a, b}));
    // Shop 2 sells A at another price; B has no shop row at all.
    executer("INSERT INTO ps_product_shop (id_product, id_shop, price, active, visibility) VALUES (1, 2, 99.0, 0, 'search')");
    executer("DELETE FROM ps_product_shop WHERE id_product = 2");
    // Product 2 loses its shop row and its stock row, so the 50.0 and 5 written here can come from
    // nowhere but its ps_product row. For product 1, the stock row says 9 while the product row
    // still says 7, which shows which of the two was read.
    executer("UPDATE ps_product SET price = 50.0, quantity = 5 WHERE id_product = 2");
    executer("UPDATE ps_stock_available SET quantity = 9 WHERE id_product = 1");
    executer("DELETE FROM ps_stock_available WHERE id_product = 2");

    struct Cas {
        const char* nom;
        std::optional<qint64> shop;
        QList<qint64> ids;
        QList<double> prix;
        QList<qint64> stocks;
        QStringList noms;
    };
    // With no shop, product 1 takes shop 1's values and product 2 stays listed with its own row.
    // For shop 2, product 1 has the price 99.0 but no stock row, hence the product row's 7, and no
    // translation, hence an empty name. Shop 0 joins nothing and reads both products from their
    // own rows. Shop 3 has no link, and as the link table is not empty the filter removes every
    // product.
    const QList<Cas> cas{
        {"no shop: shop 1, no filter", std::nullopt, {1, 2}, {11.0, 50.0}, {9, 5}, {"Produit 1", "Produit 2"}},
        {"shop 2: filtered, its own values", 2, {1}, {99.0}, {7}, {""}},
        {"shop 0: no filter, nothing of any shop joins", 0, {1, 2}, {11.0, 50.0}, {7, 5}, {"", ""}},
        {"shop 3: filtered, no product", 3, {}, {}, {}, {}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const auto produits = attendre(worker->lireProduits(std::nullopt, c.shop));
        QList<qint64> ids;
        QList<double> prix;
        QList<qint64> stocks;
        QStringList noms;
        for (const Produit& p : produits) {
            ids.append(p.idProduit);
            prix.append(p.prix);
            stocks.append(p.stock);
            noms.append(p.nom);
        }
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(prix, c.prix);
        EXPECT_EQ(stocks, c.stocks) << "the shop's product-level stock, else the product row's quantity";
        EXPECT_EQ(noms, c.noms);
        // The translations do not follow the shop filter: even where nom is empty because the shop
        // has no text, the product still carries its one translation.
        for (const Produit& p : produits)
            EXPECT_EQ(p.langues.size(), 1) << "every translation row, whatever the shop";
    }
    // The active flag and visibility come from shop 2's row, not from the product row, and
    // "search" makes the product invisible in the catalogue. shopIds still lists every shop of the
    // product, not just the one asked for.
    const auto duShop2 = attendre(worker->lireProduits(1, 2));
    ASSERT_EQ(duShop2.size(), 1);
    EXPECT_FALSE(duShop2[0].active);
    EXPECT_EQ(duShop2[0].visibility, QStringLiteral("search"));
    EXPECT_FALSE(duShop2[0].visibleCatalogue);
    EXPECT_EQ(duShop2[0].shopIds, (QList<qint64>{1, 2}));
}

// The list read takes each value straight from its row, as strictly as the rows kept whole: a
// NULL is absent, a value of another kind fails the read and names its column.
TEST_F(WorkerProduitLectureTest, ListReadValuesOfTheWrongKind)
{
    tests::insererNomsCaches(*this);
    attendre(worker->sauvegarderProduits({tests::produitComplet(7)}));
    // Both columns held a value after the save, so the absent fields read below come from the
    // NULLs.
    executer("UPDATE ps_product SET ean13 = NULL, id_manufacturer = NULL WHERE id_product = 7");
    const auto lus = attendre(worker->lireProduits(1, 1));
    ASSERT_EQ(lus.size(), 1);
    EXPECT_FALSE(lus[0].ean13.has_value());
    EXPECT_FALSE(lus[0].idMarque.has_value());

    struct Cas {
        const char* nom;
        const char* modification;
        QString colonne;
        ErreurTypeValeur::Attendu attendu;
    };
    // SQLite stores text that is not a number in a numeric column, and a blob in a text column, so
    // such values can really be present. The read refuses them instead of turning 'abc' into 0.
    // The last two cases reach the columns through the combinations.
    const QList<Cas> cas{
        {"text in an id", "UPDATE ps_product SET id_manufacturer = 'abc'", "id_manufacturer", ErreurTypeValeur::Attendu::entier},
        {"text in an amount", "UPDATE ps_product SET weight = 'lourd'", "weight", ErreurTypeValeur::Attendu::reel},
        {"bytes in a text", "UPDATE ps_product SET reference = X'41'", "reference", ErreurTypeValeur::Attendu::texte},
        {"a combination's text", "UPDATE ps_product_attribute SET reference = X'41'", "reference", ErreurTypeValeur::Attendu::texte},
        {"a combination's quantity", "UPDATE ps_product_attribute SET minimal_quantity = 'un'", "minimal_quantity",
         ErreurTypeValeur::Attendu::entier},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // The cache is emptied and refilled for each case; otherwise the wrong value of the
        // previous one would still be there and could fail the read first.
        attendre(worker->viderTout());
        attendre(worker->sauvegarderProduits({tests::produitComplet(7)}));
        executer(QString::fromUtf8(c.modification));
        try {
            attendre(worker->lireProduits(1, 1));
            // ADD_FAILURE records the failure and goes on, so the remaining cases still run.
            ADD_FAILURE() << "the read succeeded";
        } catch (const ErreurTypeValeur& e) {
            EXPECT_EQ(e.colonne(), c.colonne);
            EXPECT_EQ(e.attendu(), c.attendu);
        }
    }
}

TEST_F(WorkerProduitLectureTest, SearchOptions)
{
    tests::insererNomsCaches(*this);
    // Ids 12 and 120 share their first digits, which separates an exact id search from a partial
    // one. Combinations 121 and 122 belong to product 12.
    Produit mug = tests::produitComplet(12);
    Produit verre = tests::produitSimple(120, QStringLiteral("VERRE"));
    verre.langues = {tests::traduction(120, 1, QStringLiteral("Verre à eau"))};
    Produit sansNom = tests::produitSimple(5, QStringLiteral("SN"));
    // This product has no translation at all. A search that required one would miss it, even when
    // looking in a column of the product itself.
    sansNom.langues.clear();
    sansNom.nom.clear();
    sansNom.supplierReference = QStringLiteral("FOUR-9");
    attendre(worker->sauvegarderProduits({mug, verre, sansNom}));

    using Options = WorkerProduitSqlite::Options;
    struct Cas {
        const char* nom;
        Options options;
        bool exacte;
        QString terme;
        QVariantList ids;
    };
    // "VERRE À" finds nothing because SQLite's LIKE ignores case for ASCII letters only, so À does
    // not match à. Combination 121 is 12 * 10 + 1 and leads to product 12. "F-" matches the
    // product and both its combinations, yet the id is expected once. Read as wildcards, "MUG_1"
    // and "M%2" would match "MUG-12", and so would the backslash term if the backslash were taken
    // as an escape character.
    const QList<Cas> cas{
        {"blank term", {{"nom", true}}, false, "   ", {}},
        {"every option off searches the name", {}, false, "mug", {12}},
        {"partial name ignores ASCII case", {{"nom", true}}, false, "VERRE À", {}},
        {"partial name", {{"nom", true}}, false, "verre", {120}},
        {"exact id", {{"id_produit", true}}, true, "12", {12}},
        {"partial id", {{"id_produit", true}}, false, "12", {12, 120}},
        {"reference", {{"reference", true}, {"nom", false}}, true, "VERRE", {120}},
        {"combination id joins combinations", {{"id_declinaison", true}}, true, "121", {12}},
        {"supplier reference of product or combination", {{"ref_fournisseur", true}}, false, "F-", {12}},
        {"supplier reference, product without a name first", {{"ref_fournisseur", true}}, false, "four", {5}},
        {"short description", {{"description_courte", true}}, false, "court verre", {120}},
        {"several options are OR'd", {{"ean13", true}, {"reference", true}}, false, "3700", {12}},
        {"term with quotes is bound", {{"nom", true}}, false, "x' OR '1'='1", {}},
        {"'_' typed is no wildcard", {{"reference", true}}, false, "MUG_1", {}},
        {"'%' typed is no wildcard", {{"reference", true}}, false, "M%2", {}},
        {"'\\' typed is itself", {{"reference", true}}, false, "MUG\\-12", {}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        QVariantList ids;
        // The ids are collected as returned, with their order and any repetition, so a join that
        // multiplied a product by its combinations would fail the comparison.
        for (const Ligne& l : attendre(worker->rechercherProduits(c.options, c.exacte, c.terme, 1, 1)))
            ids.append(l.valeur("id_product"));
        EXPECT_EQ(ids, c.ids);
    }
    // The names of the language and shop asked; of any shop without one, each product once.
    const auto idsTrouves = [&](qint64 langue, std::optional<qint64> shop) {
        QVariantList ids;
        for (const Ligne& l : attendre(worker->rechercherProduits({{"nom", true}}, false, "(en)", langue, shop)))
            ids.append(l.valeur("id_product"));
        return ids;
    };
    // "(en)" appears only in the name saved in language 2 for shop 1. Asking for language 1 or for
    // shop 2 finds nothing, while leaving the shop out finds the product.
    EXPECT_EQ(idsTrouves(2, 1), QVariantList{12});
    EXPECT_EQ(idsTrouves(1, 1), QVariantList{});
    EXPECT_EQ(idsTrouves(2, 2), QVariantList{});
    EXPECT_EQ(idsTrouves(2, std::nullopt), QVariantList{12});

    // With no option given, the exact search also falls back on the name, and "Mug" matches the
    // whole name in language 1.
    const auto lignes = attendre(worker->rechercherProduits({}, true, "Mug", 1, 1));
    ASSERT_EQ(lignes.size(), 1);
    // The comparison covers the order of the columns as well as their names.
    EXPECT_EQ(lignes[0].cles(),
              (QList<QString>{"id_product", "nom", "reference", "ean13", "id_category_default", "nom_categorie", "id_image"}));
    EXPECT_EQ(lignes[0].valeur("nom_categorie").toString(), QStringLiteral("Tasses"));
    EXPECT_EQ(lignes[0].valeur("id_image").toLongLong(), 101) << "the cover image";
}

TEST_F(WorkerProduitLectureTest, ProductIdsOfCategoriesAndImageLegends)
{
    Produit a = tests::produitSimple(4, "A");
    a.idCategories = {10, 11};
    Produit b = tests::produitSimple(30, "B");
    b.idCategories = {11};
    b.idsImages = {"7", "8", "9"};
    attendre(worker->sauvegarderProduits({a, b}));
    // Category 11 is asked twice and product 4 is in both categories, but each product comes back
    // once. The ids are texts in numeric order; sorted as text, "30" would come before "4".
    EXPECT_EQ(attendre(worker->lireIdsProduitsParCategories({11, 10, 11})), (QStringList{"4", "30"}));
    EXPECT_TRUE(attendre(worker->lireIdsProduitsParCategories({})).isEmpty());

    // Image 7 gets legends in two languages. The read takes no language and is expected to return
    // the one of language 1.
    attendre(worker->sauvegarderLegendesImages({{7, {{1, "Face"}, {2, "Front"}}}}));
    // A NULL legend and a missing row give different results: image 8 is in the map with an empty
    // text, while image 9 is left out. The UPDATE relies on the save having created a legend row
    // for image 8.
    executer("UPDATE ps_image_lang SET legend = NULL WHERE id_image = 8");
    executer("DELETE FROM ps_image_lang WHERE id_image = 9");
    const QMap<qint64, QString> attendu{{7, "Face"}, {8, ""}};
    EXPECT_EQ(attendre(worker->lireLegendesImages({7, 8, 9})), attendu);
    EXPECT_TRUE(attendre(worker->lireLegendesImages({})).isEmpty());
}

} // namespace
