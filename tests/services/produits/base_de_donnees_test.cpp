// The product service against the suite's MariaDB database: the list read with image legends
// and product-to-shop rows, combinations, and the import write of each import key.
#include "fixture_produits_service.h"

#include "config/exceptions.h"
#include "services/utils/service_debug.h"

#include <gmock/gmock.h>

namespace tests {
namespace {

// The seeded product and shop rows share this fixed value for both date columns, so seeding never
// depends on the clock.
const QString dateProduitBdd = QStringLiteral("2025-01-01 00:00:00");

// The tests seed rows straight into MariaDB through base(), have the service read them so that the
// SQLite cache fills, then run a service call and check both sides: the database through colonne()
// or base().lire(), the cache through workerProduits. A value wrong on one side alone therefore
// shows which half of the service failed.
class ProduitsBaseDeDonneesTest : public ProduitsServiceTest {
protected:
    // The parent's SetUp has to be called by hand because this override replaces it, and it comes
    // first so that the fixture is ready when the connection method is chosen.
    void SetUp() override
    {
        ProduitsServiceTest::SetUp();
        connecter(MethodeOperation::baseDonnees);
    }

    // Product `id` in MariaDB: price 10, category `categorie` (default and link), sold in `shops`
    // with its name in language 1 and a stock of 3 there.
    void produitEnBase(qint64 id, const QString& nom, const QList<qint64>& shops, qint64 categorie = 2)
    {
        // The reference is built from the id, so product 1 gets "R1", the value the import tests
        // compare with to prove a reference was left alone. Visibility is not set here; a test
        // that needs it must write it itself.
        base().inserer(QStringLiteral("product"),
                       {{QStringLiteral("id_product"), id}, {QStringLiteral("id_tax_rules_group"), 0},
                        {QStringLiteral("reference"), QStringLiteral("R%1").arg(id)}, {QStringLiteral("price"), QStringLiteral("10")},
                        {QStringLiteral("id_category_default"), categorie}, {QStringLiteral("active"), 1},
                        {QStringLiteral("date_add"), dateProduitBdd}, {QStringLiteral("date_upd"), dateProduitBdd}});
        // The category is held twice, as the default on the product and as this link row. Both
        // take the same value, so the product belongs to the category whichever of the two is
        // followed.
        base().inserer(QStringLiteral("category_product"),
                       {{QStringLiteral("id_category"), categorie}, {QStringLiteral("id_product"), id}, {QStringLiteral("position"), 0}});
        // Each shop gets its own settings, text and stock rows. An empty list would leave a
        // product that no shop sells.
        for (const qint64 shop : shops) {
            // Price, tax group, category and active flag are repeated per shop because the shop
            // row holds its own copy. Price checks in this suite read this copy and not the one in
            // ps_product.
            base().inserer(QStringLiteral("product_shop"),
                           {{QStringLiteral("id_product"), id}, {QStringLiteral("id_shop"), shop},
                            {QStringLiteral("id_tax_rules_group"), 0}, {QStringLiteral("price"), QStringLiteral("10")},
                            {QStringLiteral("id_category_default"), categorie}, {QStringLiteral("active"), 1},
                            {QStringLiteral("date_add"), dateProduitBdd}, {QStringLiteral("date_upd"), dateProduitBdd}});
            base().inserer(QStringLiteral("product_lang"),
                           {{QStringLiteral("id_product"), id}, {QStringLiteral("id_shop"), shop}, {QStringLiteral("id_lang"), 1},
                            {QStringLiteral("name"), nom}, {QStringLiteral("link_rewrite"), QStringLiteral("p-%1").arg(id)},
                            {QStringLiteral("description"), QStringLiteral("<p>Texte</p>")}});
            // In the stock table, combination 0 stands for the product as a whole; a real
            // combination would have its own id here.
            base().inserer(QStringLiteral("stock_available"),
                           {{QStringLiteral("id_product"), id}, {QStringLiteral("id_product_attribute"), 0},
                            {QStringLiteral("id_shop"), shop}, {QStringLiteral("id_shop_group"), 0}, {QStringLiteral("quantity"), 3}});
        }
    }

    // An image takes three rows: the image, its legend in language 1 and its link to shop 1. Call
    // it once per product, since each call marks its image as the cover at position 1.
    void imageEnBase(qint64 idImage, qint64 idProduit, const QString& legende)
    {
        base().inserer(QStringLiteral("image"), {{QStringLiteral("id_image"), idImage}, {QStringLiteral("id_product"), idProduit},
                                                 {QStringLiteral("position"), 1}, {QStringLiteral("cover"), 1}});
        base().inserer(QStringLiteral("image_lang"),
                       {{QStringLiteral("id_image"), idImage}, {QStringLiteral("id_lang"), 1}, {QStringLiteral("legend"), legende}});
        base().inserer(QStringLiteral("image_shop"), {{QStringLiteral("id_product"), idProduit}, {QStringLiteral("id_image"), idImage},
                                                      {QStringLiteral("id_shop"), 1}, {QStringLiteral("cover"), 1}});
    }

    // Returns the id the insert produced, as none is passed in; the shop row and attribute links
    // below need it. A combination that is not the default stores NULL rather than 0 in
    // default_on: PrestaShop has a unique index on product and default mark, where NULL may repeat
    // but 0 may not.
    qint64 declinaisonEnBase(qint64 produit, bool defaut, const QList<qint64>& attributs)
    {
        const qint64 id = base().inserer(QStringLiteral("product_attribute"),
                                         {{QStringLiteral("id_product"), produit}, {QStringLiteral("reference"), QStringLiteral("D")},
                                          {QStringLiteral("price"), QStringLiteral("1")},
                                          {QStringLiteral("default_on"), defaut ? QVariant(1) : QVariant()}});
        // The combination is linked to shop 1 alone, whatever shops the product itself was seeded
        // in.
        base().inserer(QStringLiteral("product_attribute_shop"),
                       {{QStringLiteral("id_product"), produit}, {QStringLiteral("id_product_attribute"), id}, {QStringLiteral("id_shop"), 1},
                        {QStringLiteral("price"), QStringLiteral("1")}, {QStringLiteral("default_on"), defaut ? QVariant(1) : QVariant()}});
        // One link row per attribute value: {1} makes a combination of a single attribute, while
        // two ids would describe one combination with two attributes.
        for (const qint64 a : attributs)
            base().inserer(QStringLiteral("product_attribute_combination"),
                           {{QStringLiteral("id_attribute"), a}, {QStringLiteral("id_product_attribute"), id}});
        return id;
    }

    // Reads one column of one product. Table and column names are pasted into the text because SQL
    // cannot bind identifiers; the id is bound. Rows are sorted by the value itself, so with
    // several shop rows the smallest value comes back, not that of a chosen shop: call it while
    // the product has one row, or when all rows should agree.
    QVariant colonne(const QString& table, const QString& nom, qint64 idProduit = 1)
    {
        const QList<Ligne> lignes = base().lire(
            QStringLiteral("SELECT `%1` AS v FROM ps_%2 WHERE id_product = ? ORDER BY 1").arg(nom, table), {idProduit});
        // Without a row the result is an invalid QVariant, which reads as 0 or as empty text. A
        // comparison with a real value then fails instead of crashing.
        return lignes.isEmpty() ? QVariant() : lignes.first().valeur("v");
    }

    // The local product 1 as the cache holds it after its database read.
    Produit produitLocal1()
    {
        // This list read is what puts the product in the cache, so it must finish before the
        // lookup. Product 1 has to be seeded in category 2 beforehand, otherwise value() throws on
        // the empty optional.
        attendre(service->obtenirProduits(ServiceProduits::optionsCompletes(), true, QVariant::fromValue<qint64>(2)));
        return attendre(workerProduits->lireProduitParId(1)).value();
    }
};

TEST_F(ProduitsBaseDeDonneesTest, LectureAvecLegendesEtLignesProduitBoutique)
{
    boutiquesConnues({1, 2});
    // Product 1 meets both conditions of the read. Product 2 is in category 2 but sold in shop 2
    // alone, and product 3 is sold in shop 1 but sits in category 3.
    produitEnBase(1, QStringLiteral("Tasse"), {1, 2});
    produitEnBase(2, QStringLiteral("Bol de la boutique 2"), {2});
    produitEnBase(3, QStringLiteral("Ailleurs"), {1}, 3);
    imageEnBase(11, 1, QStringLiteral("Tasse de face"));

    const QList<Produit> lus =
        attendre(service->obtenirProduits(ServiceProduits::optionsCompletes(), false, QVariant::fromValue<qint64>(2)));

    // Category alone would give products 1 and 2; product 2 drops out because of its shop.
    EXPECT_THAT(ids(lus), ::testing::ElementsAre(1));
    // Legends are looked up by image id, so image 11 must have reached the cache along with its
    // product.
    EXPECT_EQ(attendre(workerProduits->lireLegendesImages({11})).value(11), QStringLiteral("Tasse de face"));
    // The product-to-shop rows cover more than the returned list: products 2 and 3 have theirs
    // too, and product 1 has one for each of its shops.
    EXPECT_EQ(lignesProductShop(), (QList<QPair<qint64, qint64>>{{1, 1}, {1, 2}, {2, 2}, {3, 1}}));
    // The read also leaves category 2 marked as synchronised for the same set of options.
    EXPECT_TRUE(attendre(workerProduits->sontCategoriesSynchronisees({2}, ServiceProduits::optionsCompletes())));
}

TEST_F(ProduitsBaseDeDonneesTest, LaVisibiliteDeLaBoutiqueSurvitALaLectureEtAUneModificationDePrix)
{
    boutiquesConnues({1, 2});
    // The order matters: the first two values are the ones shown in the catalogue, and the check
    // on the flag below relies on index 0 and 1 being those.
    const QStringList visibilites{"both", "catalog", "search", "none"};
    for (qsizetype i = 0; i < visibilites.size(); ++i) {
        produitEnBase(i + 1, QStringLiteral("Produit %1").arg(i + 1), {1});
        // The seeding helper leaves visibility out and sets tax group 0, so both tables are
        // corrected here. Group 5 differs from the seeded 0, which lets the later check tell a
        // copied group from a blank one.
        base().executer(QStringLiteral("UPDATE ps_product p JOIN ps_product_shop ps ON ps.id_product = p.id_product "
                                       "SET p.visibility = ?, ps.visibility = ?, p.id_tax_rules_group = 5, "
                                       "ps.id_tax_rules_group = 5 WHERE p.id_product = ?"),
                        {visibilites[i], visibilites[i], i + 1});
    }
    // A single read after the loop loads the four products together, since they share category 2.
    attendre(service->obtenirProduits(ServiceProduits::optionsCompletes(), true, QVariant::fromValue<qint64>(2)));

    for (qsizetype i = 0; i < visibilites.size(); ++i) {
        const qint64 id = i + 1;
        SCOPED_TRACE(visibilites[i].toStdString());
        // The price is changed in the cache first and the product read back, so the object sent to
        // the shop below is a complete one that has been through SQLite. Here the key is the
        // column name "price", while the service call uses "prix".
        attendre(workerProduits->modifierChampProduit(id, QStringLiteral("price"), 12.5));
        const Produit local = attendre(workerProduits->lireProduitParId(id)).value();
        EXPECT_EQ(local.visibility, visibilites[i]);
        // Indexes 0 and 1, "both" and "catalog", give true; 2 and 3, "search" and "none", give
        // false.
        EXPECT_EQ(local.visibleCatalogue, i < 2) << "the catalogue flag follows the visibility";

        // The whole product is handed over but one field is named, so the shop's visibility must
        // come out unchanged.
        attendre(service->modifierEntiteDistante(local, QStringLiteral("prix"), std::nullopt, std::nullopt,
                                                 QStringLiteral("12.5"), std::monostate{}));

        EXPECT_DOUBLE_EQ(colonne(QStringLiteral("product_shop"), QStringLiteral("price"), id).toDouble(), 12.5);
        // The product still has one shop row at this point, so colonne() can read no other. Once
        // shop 2 is linked, further down, there are two.
        EXPECT_EQ(colonne(QStringLiteral("product_shop"), QStringLiteral("visibility"), id).toString(), visibilites[i]);

        // Sold in shop 2 too: the new shop row takes the product's visibility and tax rules group.
        attendre(service->associerBoutiquesMysql(id, {2}));
        const QList<Ligne> shop2 = base().lire(
            QStringLiteral("SELECT visibility, id_tax_rules_group FROM ps_product_shop WHERE id_product = ? AND id_shop = 2"),
            {id});
        // Stops the test here if the row is missing, because first() on an empty list is
        // undefined.
        ASSERT_EQ(shop2.size(), 1);
        EXPECT_EQ(shop2.first().valeur("visibility").toString(), visibilites[i]);
        EXPECT_EQ(shop2.first().valeur("id_tax_rules_group").toLongLong(), 5);
    }
}

TEST_F(ProduitsBaseDeDonneesTest, Declinaisons)
{
    produitEnBase(1, QStringLiteral("Tee-shirt"), {1});
    // The red combination is the default one and the blue one is not. Blue is inserted last and so
    // has the highest id, which the search for the new combination uses as its lower bound.
    const qint64 rouge = declinaisonEnBase(1, true, {1});
    const qint64 bleu = declinaisonEnBase(1, false, {2});
    Produit local = produitLocal1();
    ASSERT_EQ(local.declinaisons.size(), 2);
    // A price change not yet sent to the shop.
    attendre(workerProduits->modifierChampProduit(1, QStringLiteral("price"), 15.0));

    // Two attributes for one combination: the call must create a single row with two links, not
    // two rows.
    const QList<AttributProduit> vertTailleM{AttributProduit{.idAttribut = 3}, AttributProduit{.idAttribut = 7}};
    attendre(service->ajouterDeclinaison(vertTailleM, 1));
    const QList<Ligne> nouvelles = base().lire(
        QStringLiteral("SELECT id_product_attribute FROM ps_product_attribute WHERE id_product = 1 AND id_product_attribute > ?"),
        {bleu});
    // Exactly one id above the blue one must exist; its value is then used for the rest of the
    // test.
    ASSERT_EQ(nouvelles.size(), 1);
    const qint64 vert = nouvelles.first().valeur("id_product_attribute").toLongLong();
    // GROUP_CONCAT with its own ORDER BY gives "3,7" in whatever order the links were written.
    EXPECT_EQ(base().lire(QStringLiteral("SELECT GROUP_CONCAT(id_attribute ORDER BY id_attribute) AS a FROM "
                                         "ps_product_attribute_combination WHERE id_product_attribute = ?"),
                          {vert})
                  .first()
                  .valeur("a")
                  .toString(),
              QStringLiteral("3,7"));
    local = attendre(workerProduits->lireProduitParId(1)).value();
    EXPECT_EQ(local.declinaisons.size(), 3);
    // The database still holds 10, so 15 proves that refreshing the combinations did not overwrite
    // the pending local price. The same check follows the deletion.
    EXPECT_DOUBLE_EQ(local.prix, 15.0);

    attendre(service->supprimerDeclinaison(bleu, 1));
    EXPECT_EQ(base().lire(QStringLiteral("SELECT 1 FROM ps_product_attribute WHERE id_product_attribute = ?"), {bleu}).size(), 0);
    local = attendre(workerProduits->lireProduitParId(1)).value();
    // Ids are collected and compared without order, as the order in which the cache returns
    // combinations is not part of what is tested.
    QList<qint64> restantes;
    for (const DeclinaisonProduit& d : local.declinaisons)
        restantes.append(d.idDeclinaison);
    EXPECT_THAT(restantes, ::testing::UnorderedElementsAre(rouge, vert));
    EXPECT_DOUBLE_EQ(local.prix, 15.0);

    // Without the former default named, every other local default mark goes.
    attendre(service->definirDeclinaisonParDefaut(std::nullopt, vert, 1));
    // Red held the default mark until now. Its row must have lost it for the new combination to be
    // the one found here.
    EXPECT_EQ(base().lire(QStringLiteral("SELECT id_product_attribute FROM ps_product_attribute WHERE id_product = 1 "
                                         "AND default_on = 1"))
                  .first()
                  .valeur("id_product_attribute")
                  .toLongLong(),
              vert);
    local = attendre(workerProduits->lireProduitParId(1)).value();
    // The comparison runs both ways: the new combination must carry the mark and any other must
    // not, so a leftover mark on red fails as well.
    for (const DeclinaisonProduit& d : local.declinaisons)
        EXPECT_EQ(d.estParDefaut, d.idDeclinaison == vert) << d.idDeclinaison;

    // An unknown product fails before the shop is asked anything.
    EXPECT_THROW(attendre(service->ajouterDeclinaison(vertTailleM, 99)), ErreurSimple);
}

TEST_F(ProduitsBaseDeDonneesTest, ImportDUnSeulPrix)
{
    produitEnBase(1, QStringLiteral("Tasse"), {1});
    const Produit local = produitLocal1();
    // Seeding and the first read have logged statements of their own; clearing them leaves only
    // what the import writes for the filter below.
    env.debug->viderMessages();

    // One key, no translations, and the product as the cache knew it before the import.
    attendre(service->modifierProduitImport(Ligne{{"prix", 19.9}}, std::nullopt, local));

    EXPECT_DOUBLE_EQ(colonne(QStringLiteral("product_shop"), QStringLiteral("price")).toDouble(), 19.9);
    EXPECT_EQ(colonne(QStringLiteral("product"), QStringLiteral("reference")).toString(), QStringLiteral("R1"));
    // One field written: every statement run names the price, but the product's date that the
    // shop's own save sets along.
    const QStringList ecritures = env.journal(NiveauDebug::debug).filter(QStringLiteral("UPDATE"));
    // Without this check an empty journal would let the loop below pass with nothing examined.
    ASSERT_FALSE(ecritures.isEmpty());
    for (const QString& e : ecritures)
        EXPECT_TRUE(e.contains(QStringLiteral("`price`")) || e.contains(QStringLiteral("SET `date_upd` = ? WHERE")))
            << e.toStdString();
    const Produit apres = attendre(workerProduits->lireProduitParId(1)).value();
    // The cache gets the new price while reference and name keep their earlier values, so the
    // import did not rebuild the local product from its single key.
    EXPECT_DOUBLE_EQ(apres.prix, 19.9);
    EXPECT_EQ(apres.reference, local.reference);
    EXPECT_EQ(apres.nom, QStringLiteral("Tasse"));
}

// The database takes the price, then refuses a reference longer than its column: the local
// copy holds what the database holds, the price and not the reference.
TEST_F(ProduitsBaseDeDonneesTest, UnImportRefuseEnChemin)
{
    produitEnBase(1, QStringLiteral("Tasse"), {1});
    const Produit local = produitLocal1();

    // Both keys go in one call and the 200 letters are refused by the column. The exception must
    // reach the caller even though part of the import was written.
    EXPECT_ANY_THROW(attendre(service->modifierProduitImport(
        Ligne{{"prix", 19.9}, {"reference", QString(200, u'R')}}, std::nullopt, local)));

    // The price written before the refusal stays: the import is not undone as a whole.
    EXPECT_DOUBLE_EQ(colonne(QStringLiteral("product_shop"), QStringLiteral("price")).toDouble(), 19.9);
    EXPECT_EQ(colonne(QStringLiteral("product"), QStringLiteral("reference")).toString(), QStringLiteral("R1"));
    const Produit apres = attendre(workerProduits->lireProduitParId(1)).value();
    // A cache left at 10 would now disagree with the database, and one holding the long reference
    // would too.
    EXPECT_DOUBLE_EQ(apres.prix, 19.9);
    EXPECT_EQ(apres.reference, local.reference);
}

TEST_F(ProduitsBaseDeDonneesTest, ChaqueCleDImportArriveDansSaColonne)
{
    produitEnBase(1, QStringLiteral("Tasse"), {1});
    const Produit local = produitLocal1();
    // One import key with the value sent, the table and column where it must land, and the text
    // expected back. Decimal columns return their full scale, so 4.5 is expected as "4.500000",
    // and booleans come back as "0" or "1".
    struct Cas {
        const char* cle;
        QVariant valeur;
        const char* table;
        const char* colonne;
        QString attendu;
    };
    // Several keys are named unlike their column, for instance "actionRupture" for out_of_stock,
    // and some are checked in the shop row rather than the product row. A new import key needs a
    // line here with the table that must hold it.
    const QList<Cas> cas{
        {"active", false, "product_shop", "active", "0"},
        {"reference", QStringLiteral("R-IMP"), "product", "reference", "R-IMP"},
        {"ean13", QStringLiteral("3700000000017"), "product", "ean13", "3700000000017"},
        {"upc", QStringLiteral("123456789012"), "product", "upc", "123456789012"},
        {"prixAchat", 4.5, "product_shop", "wholesale_price", "4.500000"},
        {"poids", 0.75, "product", "weight", "0.750000"},
        {"stock", qint64(42), "product", "quantity", "42"},
        {"largeur", 11.5, "product", "width", "11.500000"},
        {"hauteur", 12.5, "product", "height", "12.500000"},
        {"profondeur", 13.5, "product", "depth", "13.500000"},
        {"ecotax", 0.25, "product_shop", "ecotax", "0.250000"},
        {"fraisLivraisonSupp", 2.5, "product", "additional_shipping_cost", "2.500000"},
        {"unite", QStringLiteral("kg"), "product", "unity", "kg"},
        {"prixUnitaire", 3.25, "product", "unit_price_ratio", "3.250000"},
        {"seuilStockBas", qint64(4), "product", "low_stock_threshold", "4"},
        {"alerteStockBas", true, "product", "low_stock_alert", "1"},
        {"emplacement", QStringLiteral("Allée 3"), "product", "location", "Allée 3"},
        {"actionRupture", qint64(1), "product", "out_of_stock", "1"},
        {"produitVirtuel", true, "product", "is_virtual", "1"},
        {"personnalisable", qint64(2), "product", "customizable", "2"},
        {"fichiersUpload", qint64(3), "product", "uploadable_files", "3"},
        {"champsTexte", qint64(5), "product", "text_fields", "5"},
        {"gestionStockAvancee", true, "product", "advanced_stock_management", "1"},
        {"dateDisponibilite", QVariant::fromValue(DateHeure::local(2026, 3, 4)), "product", "available_date", "2026-03-04"},
        {"condition", QStringLiteral("used"), "product_shop", "condition", "used"},
        {"visibilite", QStringLiteral("search"), "product_shop", "visibility", "search"},
        {"marque", qint64(6), "product", "id_manufacturer", "6"},
        {"fournisseur", qint64(8), "product", "id_supplier", "8"},
    };
    Ligne valeurs;
    // All keys travel in one import, so a key that wrote into another's column would be caught as
    // well as one that was dropped.
    for (const Cas& c : cas)
        valeurs.inserer(QString::fromLatin1(c.cle), c.valeur);

    attendre(service->modifierProduitImport(valeurs, std::nullopt, local));

    for (const Cas& c : cas) {
        const QVariant lu = colonne(QString::fromLatin1(c.table), QString::fromLatin1(c.colonne));
        // A date column comes back as a DateHeure, which QVariant cannot be counted on to turn
        // into text. Its ISO form is cut to ten characters, leaving the day "2026-03-04".
        const QString texte = lu.metaType() == QMetaType::fromType<DateHeure>() ? lu.value<DateHeure>().versIso8601().left(10)
                                                                                 : lu.toString();
        EXPECT_EQ(texte, c.attendu) << c.cle;
    }
    const Produit apres = attendre(workerProduits->lireProduitParId(1)).value();
    // A sample of the cache: an accented text, a decimal and an integer must have arrived there
    // too.
    EXPECT_EQ(apres.location, QStringLiteral("Allée 3"));
    EXPECT_DOUBLE_EQ(apres.unitPriceRatio, 3.25);
    EXPECT_EQ(apres.textFields, 5);
}

TEST_F(ProduitsBaseDeDonneesTest, ImportAvecTraductionsEtCleInconnue)
{
    produitEnBase(1, QStringLiteral("Tasse"), {1});
    const Produit local = produitLocal1();

    // A key the database does not know fails before the cache is written.
    EXPECT_THROW(attendre(service->modifierProduitImport(Ligne{{"prix", 30.0}, {"couleurInconnue", QStringLiteral("x")}},
                                                         std::nullopt, local)),
                 ValidationException);
    // The valid price of 30 in the same call is not kept either: an unknown key refuses the whole
    // import up front, unlike a value the database rejects halfway.
    EXPECT_DOUBLE_EQ(attendre(workerProduits->lireProduitParId(1))->prix, local.prix);
    EXPECT_DOUBLE_EQ(colonne(QStringLiteral("product_shop"), QStringLiteral("price")).toDouble(), 10.0);

    // An empty text is not written; an empty description does not clear the shop's.
    const QList<ProduitLangue> traductions{
        ProduitLangue{.idProduit = 1, .idLangue = 1, .nom = QStringLiteral("Grande tasse"), .description = QString()}};
    // The only plain field is empty, so the translated name is the one thing left to write.
    attendre(service->modifierProduitImport(Ligne{{"reference", QString()}}, traductions, local));
    EXPECT_EQ(colonne(QStringLiteral("product_lang"), QStringLiteral("name")).toString(), QStringLiteral("Grande tasse"));
    // This is the text put there by the seeding, still in place after the translation was saved
    // with no description.
    EXPECT_EQ(colonne(QStringLiteral("product_lang"), QStringLiteral("description")).toString(), QStringLiteral("<p>Texte</p>"));
    EXPECT_EQ(colonne(QStringLiteral("product"), QStringLiteral("reference")).toString(), QStringLiteral("R1"));
}

} // namespace
} // namespace tests
