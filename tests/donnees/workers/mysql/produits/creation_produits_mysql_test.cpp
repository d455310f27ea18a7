// Product creation and deletion, and combination creation, deletion and default, on the shop's
// real schema and on an older shop's columns; each as one transaction.
#include "donnees/workers/mysql/produits/base_produit_mysql.h"

#include "config/exceptions.h"
#include "donnees/workers/mysql/worker_produit_mysql.h"
#include "plateforme/traductions.h"
#include "support/attente.h"
#include "support/base_test_mysql.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

namespace tests_produit_mysql {

namespace {

// Each text carries product id 0, since the real id exists only once the product is inserted.
// shopIds is not set here, so a test that needs given shops must fill it in.
NouveauProduitMysql nouveauProduitCreation()
{
    NouveauProduitMysql p;
    p.nom = QStringLiteral("Bol");
    p.langues = {BaseProduitMysql::langue(0, 1, QStringLiteral("Bol")),
                 BaseProduitMysql::langue(0, 2, QStringLiteral("Bowl"))};
    p.idCategorieDefaut = 3;
    p.prix = 12.5;
    p.prixAchat = 4;
    p.stock = 7;
    p.active = true;
    p.disponibleCommande = true;
    p.visibleCatalogue = true;
    p.visibility = QStringLiteral("search");
    p.reference = QStringLiteral("B1");
    p.condition = QStringLiteral("used");
    // The time of day is not kept by available_date: the creation test reads back 2025-03-04.
    p.dateDisponibilite = DateHeure::local(2025, 3, 4, 10, 0);
    return p;
}

// The rows of product `id` in every table a deletion empties, as "table=count".
QStringList lignesDuProduitCreation(tests::BaseTestMysql& base, qint64 id)
{
    // The tables linking combinations and images are filtered through these subqueries, by
    // combination or image id, where the other tables are filtered directly by id_product.
    const QString declinaisons = QStringLiteral("(SELECT id_product_attribute FROM ps_product_attribute WHERE id_product = %1)").arg(id);
    const QString images = QStringLiteral("(SELECT id_image FROM ps_image WHERE id_product = %1)").arg(id);
    // The order matters: the result is compared position by position with produitAbsentCreation. A
    // table added here needs its entry at the same place there.
    const QList<std::pair<QString, QString>> tables{
        {QStringLiteral("category_product"), QStringLiteral("id_product = %1").arg(id)},
        {QStringLiteral("feature_product"), QStringLiteral("id_product = %1").arg(id)},
        {QStringLiteral("product_attribute_combination"), QStringLiteral("id_product_attribute IN ") + declinaisons},
        {QStringLiteral("product_attribute_image"), QStringLiteral("id_product_attribute IN ") + declinaisons},
        {QStringLiteral("product_attribute_shop"), QStringLiteral("id_product = %1").arg(id)},
        {QStringLiteral("product_attribute"), QStringLiteral("id_product = %1").arg(id)},
        {QStringLiteral("specific_price"), QStringLiteral("id_product = %1").arg(id)},
        {QStringLiteral("stock_available"), QStringLiteral("id_product = %1").arg(id)},
        {QStringLiteral("image_lang"), QStringLiteral("id_image IN ") + images},
        {QStringLiteral("image_shop"), QStringLiteral("id_product = %1").arg(id)},
        {QStringLiteral("image"), QStringLiteral("id_product = %1").arg(id)},
        {QStringLiteral("product_lang"), QStringLiteral("id_product = %1").arg(id)},
        {QStringLiteral("product_shop"), QStringLiteral("id_product = %1").arg(id)},
        {QStringLiteral("product"), QStringLiteral("id_product = %1").arg(id)},
    };
    // Keeping the table name in each entry makes a failed comparison show which table differs, for
    // example "image=1" against "image=0".
    QStringList comptes;
    for (const auto& [table, condition] : tables)
        comptes.append(table + QLatin1Char('=')
                       + base.lire(QStringLiteral("SELECT COUNT(*) AS n FROM ps_%1 WHERE %2").arg(table, condition))
                             .first()
                             .valeur(QStringLiteral("n"))
                             .toString());
    return comptes;
}

// Product `id` of insererProduit with a row in each of the fourteen tables.
void completerProduitCreation(tests::BaseTestMysql& base, qint64 id)
{
    // insererProduit must have run for the same id: it supplies product, product_shop,
    // product_lang and stock_available, and this function adds the ten other tables.
    base.inserer(QStringLiteral("category_product"),
                 {{QStringLiteral("id_category"), 2}, {QStringLiteral("id_product"), id}, {QStringLiteral("position"), 0}});
    base.inserer(QStringLiteral("feature_product"), {{QStringLiteral("id_feature"), 1},
                                                     {QStringLiteral("id_product"), id},
                                                     {QStringLiteral("id_feature_value"), 1}});
    // The generated id is kept because the attribute, shop and image links below all refer to this
    // combination.
    const qint64 declinaison = base.inserer(QStringLiteral("product_attribute"), {{QStringLiteral("id_product"), id}});
    base.inserer(QStringLiteral("product_attribute_combination"),
                 {{QStringLiteral("id_attribute"), 1}, {QStringLiteral("id_product_attribute"), declinaison}});
    base.inserer(QStringLiteral("product_attribute_shop"), {{QStringLiteral("id_product"), id},
                                                            {QStringLiteral("id_product_attribute"), declinaison},
                                                            {QStringLiteral("id_shop"), 1}});
    // The image must exist before its links, since image_lang, image_shop and
    // product_attribute_image all take its generated id.
    const qint64 image = base.inserer(QStringLiteral("image"), {{QStringLiteral("id_product"), id}, {QStringLiteral("position"), 1}});
    base.inserer(QStringLiteral("product_attribute_image"),
                 {{QStringLiteral("id_product_attribute"), declinaison}, {QStringLiteral("id_image"), image}});
    base.inserer(QStringLiteral("image_lang"), {{QStringLiteral("id_image"), image}, {QStringLiteral("id_lang"), 1}});
    base.inserer(QStringLiteral("image_shop"),
                 {{QStringLiteral("id_product"), id}, {QStringLiteral("id_image"), image}, {QStringLiteral("id_shop"), 1}});
    // Plain SQL lets the server compute both dates with NOW(). The column names from and to are
    // reserved words in MySQL, hence the backquotes. The product id is the one bound value.
    base.executer(QStringLiteral("INSERT INTO ps_specific_price (id_specific_price_rule, id_cart, id_product, id_shop, "
                                 "id_shop_group, id_currency, id_country, id_group, id_customer, id_product_attribute, "
                                 "price, from_quantity, reduction, reduction_type, `from`, `to`) "
                                 "VALUES (0, 0, ?, 1, 0, 0, 0, 0, 0, 0, -1, 1, 0.1, 'percentage', NOW(), NOW())"),
                  {id});
}

// What lignesDuProduitCreation returns for a product with no rows left, in the same table order.
const QStringList produitAbsentCreation{
    QStringLiteral("category_product=0"), QStringLiteral("feature_product=0"),
    QStringLiteral("product_attribute_combination=0"), QStringLiteral("product_attribute_image=0"),
    QStringLiteral("product_attribute_shop=0"), QStringLiteral("product_attribute=0"), QStringLiteral("specific_price=0"),
    QStringLiteral("stock_available=0"), QStringLiteral("image_lang=0"), QStringLiteral("image_shop=0"),
    QStringLiteral("image=0"), QStringLiteral("product_lang=0"), QStringLiteral("product_shop=0"),
    QStringLiteral("product=0")};

} // namespace

// --- Creation -----------------------------------------------------------------------------------

TEST_F(WorkerProduitMysqlTest, LaCreationEcritLeProduitDansChaqueBoutique)
{
    // The optional separates "no shops given" from "an empty list given". Both are expected to end
    // in shop 1, but they reach the worker as different values.
    struct Cas {
        const char* nom;
        std::optional<QList<qint64>> shops;
        QString attendu;
    };
    const std::vector<Cas> cas = {
        {"sans boutiques: la boutique 1", std::nullopt, QStringLiteral("1:search:7:Bol,Bowl")},
        {"une liste vide: la boutique 1", QList<qint64>{}, QStringLiteral("1:search:7:Bol,Bowl")},
        {"boutiques 1 et 2: les lignes, le stock et les textes de chacune", QList<qint64>{1, 2},
         QStringLiteral("1:search:7:Bol,Bowl|2:search:7:Bol,Bowl")},
    };
    // Gives one group per shop, as shop:visibility:stock:names, with the names in language order.
    // "1:search:7:Bol,Bowl" is shop 1 with a stock of 7 and languages 1 and 2. The inner join
    // drops a shop whose stock row is absent or has other out_of_stock or depends_on_stock values,
    // so such a fault shows up as a missing group.
    const QString etat = QStringLiteral(
        "SELECT GROUP_CONCAT(CONCAT(ps.id_shop, ':', ps.visibility, ':', sa.quantity, ':', "
        "(SELECT GROUP_CONCAT(pl.name ORDER BY pl.id_lang) FROM ps_product_lang pl "
        "WHERE pl.id_product = ps.id_product AND pl.id_shop = ps.id_shop)) ORDER BY ps.id_shop SEPARATOR '|') "
        "FROM ps_product_shop ps JOIN ps_stock_available sa ON sa.id_product = ps.id_product "
        "AND sa.id_shop = ps.id_shop AND sa.id_product_attribute = 0 AND sa.out_of_stock = 2 AND sa.depends_on_stock = 0");
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        NouveauProduitMysql nouveau = nouveauProduitCreation();
        nouveau.shopIds = c.shops;
        // Kept in a variable because the same worker creates the product and, in the two-shop
        // case, reads it back.
        WorkerProduitMysql w = worker();
        const qint64 id = tests::attendre(w.ajouterProduit(nouveau));
        // Every case expects id 1, which relies on vider() at the end of the loop restarting the
        // numbering.
        EXPECT_EQ(id, 1);
        EXPECT_EQ(texte(etat), c.attendu);
        // The price column prints six decimals, so 12.5 reads as 12.500000. The last three values,
        // 1/1/standard, are not set by nouveauProduitCreation. CONCAT_WS skips NULL, so a NULL
        // column would shorten the string and fail the comparison.
        EXPECT_EQ(texte(QStringLiteral("SELECT CONCAT_WS('/', reference, price, quantity, visibility, `condition`, "
                                       "available_date, id_tax_rules_group, state, product_type) FROM ps_product")),
                  QStringLiteral("B1/12.500000/7/search/used/2025-03-04/1/1/standard"));
        // The default category 3 also becomes a link in category_product. The position is 0
        // because the category holds no other product.
        EXPECT_EQ(texte(QStringLiteral("SELECT CONCAT(id_category, '/', position) FROM ps_category_product "
                                       "WHERE id_product = 1")),
                  QStringLiteral("3/0"));
        // c.shops is tested first because the case without shops holds no list whose size could be
        // read.
        if (c.shops && c.shops->size() == 2) {
            // Shop 2 reads the new product with its name.
            const QList<Produit> lus = tests::attendre(w.recupererProduitsBDD({}, 2));
            // Fatal on purpose: first() on an empty list is undefined behaviour.
            ASSERT_EQ(lus.size(), 1);
            EXPECT_EQ(lus.first().nom, QStringLiteral("Bol"));
        }
        // Empties the tables so that the next case again starts without a product and gets id 1.
        base().vider();
    }
}

TEST_F(WorkerProduitMysqlTest, UneCreationEnEchecNeLaisseAucuneLigne)
{
    // The trigger makes the insertion of the category link fail, so whatever the creation had
    // already written to the other tables has to be rolled back.
    base().declencherEchec(QStringLiteral("category_product"), QStringLiteral("BEFORE INSERT"));
    NouveauProduitMysql nouveau = nouveauProduitCreation();
    nouveau.shopIds = QList<qint64>{1, 2};
    EXPECT_THROW(tests::attendre(worker().ajouterProduit(nouveau)), MysqlException);
    // Two shops were requested, so a partial rollback would leave shop, text or stock rows to be
    // counted here.
    for (const char* table : {"product", "product_lang", "product_shop", "stock_available", "category_product"})
        EXPECT_EQ(base().compter(QString::fromLatin1(table)), 0) << table;
    // The error must be the last line of the log, and must carry both the product name and the
    // message raised by the trigger, so that a user can tell which creation failed and why.
    const QString derniere = journal().last();
    EXPECT_TRUE(derniere.startsWith(QStringLiteral("erreur|"))) << derniere.toStdString();
    EXPECT_TRUE(derniere.contains(QStringLiteral("Bol: ")) && derniere.contains(tests::BaseTestMysql::messageEchec()))
        << derniere.toStdString();
}

TEST_F(WorkerProduitMysqlAncienTest, LaCreationSeRefaitSansLesColonnesQueLaBoutiqueNAPas)
{
    const qint64 id = tests::attendre(worker().ajouterProduit(nouveauProduitCreation()));
    EXPECT_EQ(id, 1);
    // A single row, although the insertion is attempted several times: the refused attempts leave
    // nothing behind.
    EXPECT_EQ(base().compter(QStringLiteral("product")), 1);
    // One value per language: the texts in languages 1 and 2 both carry "mots". The keywords must
    // therefore survive the retries, since this schema has the column.
    EXPECT_EQ(texte(QStringLiteral("SELECT GROUP_CONCAT(meta_keywords) FROM ps_product_lang WHERE id_shop = 1")),
              QStringLiteral("mots,mots"));
    // The five optional columns out one by one: six attempts of the product insert.
    QStringList insertions = requetes().filter(QStringLiteral("INSERT INTO `ps_product` ("));
    // Five refused attempts and the one that passes make six. The check is fatal because last()
    // below needs a non-empty list.
    ASSERT_EQ(insertions.size(), 6);
    // Only the last attempt has to be free of all five columns. The backquotes make the search
    // match a whole column name, so `state` is not found inside a longer one.
    for (const char* colonne : {"state", "product_type", "low_stock_alert", "low_stock_threshold", "pack_stock_type"})
        EXPECT_FALSE(insertions.last().contains(QStringLiteral("`%1`").arg(QLatin1String(colonne)))) << colonne;
}

// --- Deletion -----------------------------------------------------------------------------------

TEST_F(WorkerProduitMysqlTest, LaSuppressionVideLesQuatorzeTablesDuProduit)
{
    // Products 1 and 2 are to be deleted; product 3 is filled in the same way and serves as the
    // control.
    for (const qint64 id : {1, 2, 3}) {
        insererProduit(id);
        completerProduitCreation(base(), id);
    }
    const QStringList produit3 = lignesDuProduitCreation(base(), 3);
    // Guards the control. If every count of product 3 were already 0, the later comparison would
    // pass without showing that its rows were spared.
    ASSERT_FALSE(produit3.filter(QStringLiteral("=0")).size() == produit3.size());
    tests::attendre(worker().supprimerProduits({1, 2}));
    EXPECT_EQ(lignesDuProduitCreation(base(), 1), produitAbsentCreation);
    EXPECT_EQ(lignesDuProduitCreation(base(), 2), produitAbsentCreation);
    EXPECT_EQ(lignesDuProduitCreation(base(), 3), produit3);
    // The products are deleted in the order of the list, so the last success line names product 2.
    EXPECT_EQ(journal().last(), ligneProduitTest(QStringLiteral("succes"), QStringLiteral("messages_workers.entite_supprimee_succes"),
                                                 {{QStringLiteral("entite"), QStringLiteral("Produit (ID: 2)")}}));

    // Nothing to delete: no statement.
    viderJournal();
    tests::attendre(worker().supprimerProduits({}));
    EXPECT_TRUE(requetes().isEmpty());
}

TEST_F(WorkerProduitMysqlTest, UneSuppressionEnEchecLaisseLeProduitEntier)
{
    for (const qint64 id : {1, 2, 3}) {
        insererProduit(id);
        completerProduitCreation(base(), id);
    }
    // The counts are taken before the failed deletion, to be compared with what it leaves.
    const QStringList produit2 = lignesDuProduitCreation(base(), 2);
    const QStringList produit3 = lignesDuProduitCreation(base(), 3);
    // The condition limits the failure to product 2: deleting the texts of products 1 and 3 would
    // succeed.
    base().declencherEchec(QStringLiteral("product_lang"), QStringLiteral("BEFORE DELETE"), QStringLiteral("OLD.id_product = 2"));
    // Each product has its own transaction and the first failure stops the list. Product 1 is
    // already committed and stays deleted, product 2 is rolled back whole, and product 3 keeps its
    // rows.
    EXPECT_THROW(tests::attendre(worker().supprimerProduits({1, 2, 3})), MysqlException);
    EXPECT_EQ(lignesDuProduitCreation(base(), 1), produitAbsentCreation);
    EXPECT_EQ(lignesDuProduitCreation(base(), 2), produit2);
    EXPECT_EQ(lignesDuProduitCreation(base(), 3), produit3);
    EXPECT_TRUE(journal().last().startsWith(QStringLiteral("erreur|")));
}

// --- Combinations -------------------------------------------------------------------------------

TEST_F(WorkerProduitMysqlTest, UneDeclinaisonAjouteeALesLignesDeChaqueBoutiqueDuProduit)
{
    // sansBoutique removes the shop rows of the product before the call, to exercise the fallback
    // to shop 1.
    struct Cas {
        const char* nom;
        bool sansBoutique;
        QString attendu;
    };
    // The expected text is shop:quantity:out_of_stock for each shop, so "1:0:2|2:0:2" means that
    // both shops start the combination with a stock of 0.
    const std::vector<Cas> cas = {
        {"produit des boutiques 1 et 2", false, QStringLiteral("1:0:2|2:0:2")},
        {"produit sans ligne de boutique: la boutique 1", true, QStringLiteral("1:0:2")},
    };
    // The first field is the attribute id: 4 and 9 are the values read back from the combination
    // table below.
    const QList<AttributProduit> attributs{{4, 0, {}, {}, {}, std::nullopt}, {9, 0, {}, {}, {}, std::nullopt}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        insererProduit(1);
        // Just product_shop is emptied. The product, its texts and its own stock rows remain, so
        // the product still exists but belongs to no shop.
        if (c.sansBoutique)
            base().executer(QStringLiteral("DELETE FROM ps_product_shop"));
        viderJournal();
        tests::attendre(worker().ajouterDeclinaisonBDD(attributs, 1));
        // IFNULL is needed because CONCAT_WS silently skips NULL. Without it the expected
        // "1/1/null/1" would come out as "1/1/1" and no longer show that the new combination is
        // not the default.
        EXPECT_EQ(texte(QStringLiteral("SELECT CONCAT_WS('/', id_product_attribute, id_product, IFNULL(default_on, 'null'), "
                                       "minimal_quantity) FROM ps_product_attribute")),
                  QStringLiteral("1/1/null/1"));
        EXPECT_EQ(texte(QStringLiteral("SELECT GROUP_CONCAT(id_attribute ORDER BY id_attribute) FROM "
                                       "ps_product_attribute_combination WHERE id_product_attribute = 1")),
                  QStringLiteral("4,9"));
        // The join on combination and shop leaves out the product's own stock rows, which hold 3
        // under combination 0. A shop lacking either its combination row or its stock row is
        // missing from the result.
        EXPECT_EQ(texte(QStringLiteral(
                      "SELECT GROUP_CONCAT(CONCAT(pas.id_shop, ':', sa.quantity, ':', sa.out_of_stock) ORDER BY pas.id_shop "
                      "SEPARATOR '|') FROM ps_product_attribute_shop pas JOIN ps_stock_available sa "
                      "ON sa.id_product_attribute = pas.id_product_attribute AND sa.id_shop = pas.id_shop "
                      "WHERE pas.id_product = 1 AND pas.default_on IS NULL")),
                  c.attendu);
        // Both numbers count the attributes, not the shops: they stay at 2 in the case where a
        // single shop receives the combination.
        EXPECT_EQ(journal().last(),
                  ligneProduitTest(QStringLiteral("succes"), QStringLiteral("workers.declinaison_ajoutee"),
                                   {{QStringLiteral("count"), 2}, {QStringLiteral("nb_attributs"), 2},
                                    {QStringLiteral("id_produit"), 1}}));
        // The next case needs empty tables, since it inserts product 1 again and expects
        // combination id 1.
        base().vider();
    }
}

TEST_F(WorkerProduitMysqlTest, UneDeclinaisonEnEchecNeLaisseRienDerriereElle)
{
    insererProduit(1);
    // Declared after insererProduit, which itself inserts a stock row for shop 2 and would
    // otherwise hit the trigger. The condition lets a stock row for shop 1 pass, so the worker can
    // fail with part of its work done.
    base().declencherEchec(QStringLiteral("stock_available"), QStringLiteral("BEFORE INSERT"), QStringLiteral("NEW.id_shop = 2"));
    const QList<AttributProduit> attributs{{4, 0, {}, {}, {}, std::nullopt}};
    EXPECT_THROW(tests::attendre(worker().ajouterDeclinaisonBDD(attributs, 1)), MysqlException);
    for (const char* table : {"product_attribute", "product_attribute_combination", "product_attribute_shop"})
        EXPECT_EQ(base().compter(QString::fromLatin1(table)), 0) << table;
    // The two rows left are the product's own stock in shops 1 and 2, written by insererProduit. A
    // third would belong to the failed combination.
    EXPECT_EQ(base().compter(QStringLiteral("stock_available")), 2);
}

TEST_F(WorkerProduitMysqlTest, LaDeclinaisonParDefautResteUniqueEtAppartientAuProduit)
{
    insererProduit(1);
    insererProduit(2);
    // The insertion order fixes the ids used in the expected texts: d1 is 1, d2 is 2 and autre is
    // 3. At the start, 1 is the default of product 1 and 3 that of product 2.
    const qint64 d1 = insererDeclinaison(1, 1);
    const qint64 d2 = insererDeclinaison(1);
    const qint64 autre = insererDeclinaison(2, 1);
    // The default flag is stored twice, on the combination and on its row in each shop. Both
    // levels must agree at the start, because the change is checked on both.
    for (const auto& [declinaison, produit, defaut] :
         {std::tuple<qint64, qint64, QVariant>{d1, 1, 1}, {d2, 1, QVariant()}, {autre, 2, 1}}) {
        for (const qint64 shop : {1, 2})
            base().inserer(QStringLiteral("product_attribute_shop"),
                           {{QStringLiteral("id_product"), produit}, {QStringLiteral("id_product_attribute"), declinaison},
                            {QStringLiteral("id_shop"), shop}, {QStringLiteral("default_on"), defaut}});
    }
    // Left of the bar are the default combinations, right of it the same per shop as id@shop. The
    // initial state would read "1,3|1@1,1@2,3@1,3@2". CONCAT returns NULL if either side has no
    // default at all, which also fails the comparison.
    const QString defauts = QStringLiteral(
        "SELECT CONCAT((SELECT GROUP_CONCAT(id_product_attribute ORDER BY id_product_attribute) FROM ps_product_attribute "
        "WHERE default_on = 1), '|', (SELECT GROUP_CONCAT(CONCAT(id_product_attribute, '@', id_shop) "
        "ORDER BY id_product_attribute, id_shop) FROM ps_product_attribute_shop WHERE default_on = 1))");

    tests::attendre(worker().definirDeclinaisonParDefaut(d2, 1));
    // Combination 2 replaces 1 on the product and in both shops, while 3 stays, because it belongs
    // to product 2. An old flag left in place would show as an extra 1.
    EXPECT_EQ(texte(defauts), QStringLiteral("2,3|2@1,2@2,3@1,3@2"));
    EXPECT_EQ(journal().last(), ligneProduitTest(QStringLiteral("succes"), QStringLiteral("produits.declinaison_defaut_definie"),
                                                 {{QStringLiteral("id"), d2}}));

    // The other product's combination: refused, nothing changed.
    viderJournal();
    // The exception is std::invalid_argument, not MysqlException: the refusal comes from checking
    // which product owns the combination, not from a database error.
    EXPECT_THROW(tests::attendre(worker().definirDeclinaisonParDefaut(autre, 1)), std::invalid_argument);
    EXPECT_EQ(texte(defauts), QStringLiteral("2,3|2@1,2@2,3@1,3@2"));
    // No UPDATE was sent at all, so the refusal precedes the clearing of the current default and
    // does not depend on a rollback.
    EXPECT_TRUE(requetes().filter(QStringLiteral("UPDATE")).isEmpty());
    EXPECT_TRUE(journal().last().startsWith(QStringLiteral("erreur|")));
}

TEST_F(WorkerProduitMysqlTest, SupprimerUneDeclinaisonGardeSesImagesEtUneAbsenteReussit)
{
    insererProduit(1);
    const qint64 declinaison = insererDeclinaison(1);
    const qint64 garde = insererDeclinaison(1);
    // Both combinations get the same rows and share image 5, so any difference afterwards comes
    // from the deletion alone.
    for (const qint64 d : {declinaison, garde}) {
        base().inserer(QStringLiteral("product_attribute_combination"),
                       {{QStringLiteral("id_attribute"), 1}, {QStringLiteral("id_product_attribute"), d}});
        base().inserer(QStringLiteral("product_attribute_shop"), {{QStringLiteral("id_product"), 1},
                                                                  {QStringLiteral("id_product_attribute"), d},
                                                                  {QStringLiteral("id_shop"), 1}});
        base().inserer(QStringLiteral("product_attribute_image"),
                       {{QStringLiteral("id_product_attribute"), d}, {QStringLiteral("id_image"), 5}});
        insererStock(1, d, 1, 4);
    }
    tests::attendre(worker().supprimerDeclinaisonBDD(declinaison));
    // Lists the combination ids left in each table, in the order combination, attributes, shops,
    // stock, images. The stock and image lists are sorted because several rows are expected there.
    const QString reste = QStringLiteral(
        "SELECT CONCAT_WS('/', (SELECT GROUP_CONCAT(id_product_attribute) FROM ps_product_attribute), "
        "(SELECT GROUP_CONCAT(id_product_attribute) FROM ps_product_attribute_combination), "
        "(SELECT GROUP_CONCAT(id_product_attribute) FROM ps_product_attribute_shop), "
        "(SELECT GROUP_CONCAT(id_product_attribute ORDER BY id_product_attribute) FROM ps_stock_available), "
        "(SELECT GROUP_CONCAT(id_product_attribute ORDER BY id_product_attribute) FROM ps_product_attribute_image))");
    // Combination 2 keeps everything. In the stock part, 0,0 are the product's own rows in shops 1
    // and 2. The image part still holds 1, because deleting a combination leaves its image links,
    // whereas deleting a product removes them.
    EXPECT_EQ(texte(reste), QStringLiteral("2/2/2/0,0,2/1,2"));

    // Only combinations 1 and 2 were inserted, so 42 matches no row. The deletion still completes,
    // changes nothing and logs the usual success line, so callers need not check first that the
    // combination exists.
    tests::attendre(worker().supprimerDeclinaisonBDD(42));
    EXPECT_EQ(texte(reste), QStringLiteral("2/2/2/0,0,2/1,2"));
    EXPECT_EQ(journal().last(), ligneProduitTest(QStringLiteral("succes"), QStringLiteral("workers.declinaison_supprimee"),
                                                 {{QStringLiteral("id"), 42}}));
}

} // namespace tests_produit_mysql
