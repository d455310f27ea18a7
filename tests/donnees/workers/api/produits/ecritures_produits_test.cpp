/*
 * Checks how the product worker writes products, stock quantities, features and deletions to a
 * shop double. Most tests seed the double, call the worker, then compare the stored rows, the
 * requests in their order and the logged messages. Others call the worker's static builders and
 * text cleaners directly, with no request involved. Several tests check that invalid input or a
 * refused step stops the sequence before a later write goes out.
 */
#include "config/exceptions.h"
#include "fixture_produits.h"

namespace tests {
namespace {

class EcrituresProduitsApiTest : public ProduitsApiTest {
protected:
    // The names of the item element's children in a sent document, in order.
    static QStringList elementsEnvoyes(const QByteArray& corps)
    {
        QStringList noms;
        const std::optional<DocumentXmlApi> document = DocumentXmlApi::lire(QString::fromUtf8(corps));
        // A document that cannot be parsed gives an empty list, so a comparison with expected
        // names fails instead of crashing.
        if (document) {
            for (const ElementXmlApi& e : document->element().enfants)
                noms.append(e.nom);
        }
        return noms;
    }

    // Builds a product whose texts hit the awkward cases: language 1 has a description containing
    // the CDATA end mark, and language 2 has an empty name and a link made only of digits. No tax
    // rules group is set, which triggers the creation warning.
    static NouveauProduitApi nouveauMug()
    {
        NouveauProduitApi n;
        n.nom = "Mug";
        n.reference = "MUG-1";
        n.prix = 19.9;
        n.idCategorieDefaut = 5;
        n.langues = QList<ProduitLangue>{ProduitLangue{.idLangue = 1, .nom = "Mug", .description = "a ]]> b"},
                                         ProduitLangue{.idLangue = 2, .nom = "", .urlReecrite = "2024"}};
        return n;
    }
};

TEST_F(EcrituresProduitsApiTest, UneCreationDonneSonIdPuisLeStockVaSurSaLigneDuProduit)
{
    const qint64 id = attendre(worker().ajouterProduit(nouveauMug()));
    ASSERT_GT(id, 0);
    const ElementDoubleBoutique* cree = boutique.element("products", id);
    ASSERT_TRUE(cree);
    // Written raw, the three characters would end the CDATA section early and break the document.
    // The stored text must equal the input exactly.
    EXPECT_EQ(cree->textes.value("description").value(1), "a ]]> b");
    EXPECT_EQ(cree->textes.value("name").value(2), "Mug") << "an empty language name takes the product's";
    // A link without letters gets a prefix, so 2024 is stored as produit-2024.
    EXPECT_EQ(cree->textes.value("link_rewrite").value(2), "produit-2024");
    EXPECT_EQ(cree->champs.valeur("state").toString(), "1");
    EXPECT_EQ(cree->champs.valeur("redirect_type").toString(), "404") << "the shop stores what the creation omits empty";
    // Without a tax rules group the shop gets 0: an untaxed product, said before it is created.
    EXPECT_EQ(cree->champs.valeur("id_tax_rules_group").toString(), "0");
    EXPECT_EQ(messages(NiveauDebug::avertissement),
              QStringList{traduire("workers.produit_cree_sans_groupe_taxes", {{"nom", "Mug"}})});

    // The comparison covers the order as well as the names: an element added, dropped or moved in
    // the builder fails here, and this list then has to change with it.
    const QStringList attendus{
        "reference", "ean13", "upc", "isbn", "supplier_reference", "minimal_quantity", "on_sale", "show_price", "price",
        "wholesale_price", "weight", "active", "available_for_order", "visibility", "online_only", "id_category_default",
        "id_manufacturer", "id_supplier", "id_tax_rules_group", "state", "id_shop_default", "width", "height", "depth",
        "ecotax", "additional_shipping_cost", "unity", "unit_price_ratio", "low_stock_threshold", "low_stock_alert",
        "location", "out_of_stock", "is_virtual", "customizable", "uploadable_files", "text_fields",
        "advanced_stock_management", "available_date", "condition", "redirect_type", "associations", "name",
        "description_short",
        "description", "link_rewrite", "meta_title", "meta_description", "meta_keywords", "available_now",
        "available_later", "delivery_in_stock", "delivery_out_stock"};
    EXPECT_EQ(elementsEnvoyes(requetesDe("POST", "/api/products").value(0).corps), attendus);

    // The shop keeps a row for the product and one for a combination.
    boutique.ajouterElement("stock_availables", stockDouble(40, id, 6, 1));
    // The product's own row, with combination 0, is added after the row of combination 6. Code
    // that simply took the first row of the product would write to 40 and fail the checks below.
    boutique.ajouterElement("stock_availables", stockDouble(41, id, 0, 0, "Quai"));
    // Without a third argument the product's own row is the target. Row 41 goes from 0 to 25 and
    // keeps its location, while row 40 stays at 1.
    attendre(worker().modifierStockProduit(id, 25));
    EXPECT_EQ(boutique.element("stock_availables", 41)->champs.valeur("quantity").toString(), "25");
    EXPECT_EQ(boutique.element("stock_availables", 41)->champs.valeur("location").toString(), "Quai");
    EXPECT_EQ(boutique.element("stock_availables", 40)->champs.valeur("quantity").toString(), "1");

    // A combination's own row.
    attendre(worker().modifierStockProduit(id, 8, 6));
    EXPECT_EQ(boutique.element("stock_availables", 40)->champs.valeur("quantity").toString(), "8");
}

TEST_F(EcrituresProduitsApiTest, SansLigneDeStockLaQuantiteEchoueApresLAvertissement)
{
    // The product exists but has no stock row, so the worker warns, tries one POST to create the
    // row, gets a 405, warns again and finally throws.
    boutique.ajouterElement("products", produitDouble(7, "Mug"));
    const std::exception_ptr echec = echecDe(worker().modifierStockProduit(7, 3));
    ASSERT_NE(echec, nullptr);
    EXPECT_TRUE(texteErreur(echec).contains("#7"));
    const QStringList avertissements = messages(NiveauDebug::avertissement);
    // The size is asserted, not merely expected, because the next lines index both entries.
    ASSERT_EQ(avertissements.size(), 2);
    EXPECT_TRUE(avertissements[0].startsWith("⚠️ Stock introuvable pour le produit #7, déclinaison #0"));
    EXPECT_TRUE(avertissements[1].contains("(405)"));
    EXPECT_EQ(requetesDe("POST", "/api/stock_availables").size(), 1);
    EXPECT_EQ(messages(NiveauDebug::erreur).size(), 1);
}

TEST_F(EcrituresProduitsApiTest, UneMiseAJourGardeCeQueLeProduitLocalNeConnaitPas)
{
    // The stored product knows more than the local one below: an mpn, a default shop and texts in
    // a second language. An update must read it first and overlay only what the local product
    // carries.
    Ligne stocke = produitDouble(7, "Mug", {}, {2, 5});
    stocke.inserer("mpn", "MPN-1");
    stocke.inserer("id_shop_default", 3);
    stocke.inserer("description", languesDouble({{1, "Blanc"}, {2, "Weiss"}}));
    boutique.ajouterElement("products", stocke, {3, 1});

    Produit local;
    local.idProduit = 7;
    local.nom = "Mug";
    local.prix = 21;
    local.idCategorieDefaut = 5;
    local.idCategories = {5};
    local.shopIds = {3, 1};
    // Only language 1 is supplied. Language 2 must therefore keep its stored name and description,
    // and must not be emptied or overwritten with language 1.
    local.langues = {ProduitLangue{.idProduit = 7, .idLangue = 1, .nom = "Mug blanc", .description = "Blanc mat"}};
    // Selecting shop 1 while the product lists 3 first separates the two possible sources of
    // id_shop; with the same shop in both, the check on the request could not tell them apart.
    selectionnerBoutique(1);
    attendre(worker().modifierProduit(local));

    const ElementDoubleBoutique* apres = boutique.element("products", 7);
    EXPECT_EQ(apres->textes.value("name").value(1), "Mug blanc");
    EXPECT_EQ(apres->textes.value("name").value(2), "Mug (2)");
    EXPECT_EQ(apres->textes.value("description").value(2), "Weiss");
    EXPECT_EQ(apres->champs.valeur("mpn").toString(), "MPN-1");
    EXPECT_EQ(apres->champs.valeur("id_shop_default").toString(), "3");
    // Prices are sent with six decimals, so 21 becomes 21.000000.
    EXPECT_EQ(apres->champs.valeur("price").toString(), "21.000000");
    const QList<RequeteRecue> envois = requetesDe("PUT", "/api/products/7");
    ASSERT_EQ(envois.size(), 1);
    EXPECT_EQ(envois[0].parametre("id_shop"), "3") << "the product's first shop, not the selected one";

    // A shop association adds the product to the shop, texts kept.
    EXPECT_TRUE(attendre(worker().associerProduitABoutique(local, 4)));
    EXPECT_TRUE(boutique.element("products", 7)->boutiques.contains(4));
    EXPECT_EQ(boutique.element("products", 7)->textes.value("name").value(2), "Mug (2)");

    // Without texts of its own, only the language-1 name is written.
    local.langues.clear();
    local.nom = "Mug mat";
    attendre(worker().modifierProduit(local));
    // The document is built directly to look at the text elements: one name entry, and name as the
    // last child, so no empty description or link follows that could erase stored texts.
    const QString document = WorkerProduitApi::_construireXmlProduitPourCreationOuModification(local, std::nullopt, 7);
    EXPECT_EQ(languesEnvoyees(document.toUtf8(), "name").size(), 1);
    EXPECT_EQ(elementsEnvoyes(document.toUtf8()).last(), "name");
    // The pointer is fetched again after the update, so the checks read the element as the double
    // holds it now.
    apres = boutique.element("products", 7);
    EXPECT_EQ(apres->textes.value("name").value(1), "Mug mat");
    EXPECT_EQ(apres->textes.value("description").value(1), "Blanc mat");
    EXPECT_EQ(apres->textes.value("description").value(2), "Weiss");
    EXPECT_EQ(apres->textes.value("meta_title").value(1), "");
}

TEST_F(EcrituresProduitsApiTest, UneMiseAJourNommeLeProduitDansLaLangueLue)
{
    boutique.ajouterElement("products", produitDouble(7, "Mug", {}, {1}), {1});
    // As read from the shop: names per language, none of its own.
    Produit lu;
    lu.idProduit = 7;
    lu.shopIds = {1};
    lu.langues = {ProduitLangue{.idProduit = 7, .idLangue = 1, .nom = "Mug blanc"},
                  ProduitLangue{.idProduit = 7, .idLangue = 2, .nom = "White mug"}};
    selectionnerBoutique(1);
    Langue anglais;
    anglais.idLangue = 2;
    anglais.isoCode = "en";
    // The language is saved after shop 1 is selected and before the update. The log should then
    // use the name of language 2, although language 1 comes first in the list.
    obtenirInstance<GestionnaireConfiguration>()->sauvegarderLangueSelectionnee(anglais);
    attendre(worker().modifierProduit(lu));
    const QString journal = journalComplet();
    EXPECT_TRUE(journal.contains(QStringLiteral("Produit \"White mug\""))) << qPrintable(journal);
    // The product's own name was left empty, so a message built from that field alone would show
    // empty quotes.
    EXPECT_FALSE(journal.contains(QStringLiteral("Produit \"\""))) << qPrintable(journal);
}

TEST_F(EcrituresProduitsApiTest, LesTextesSontNettoyesAvantEnvoi)
{
    // One input with the result expected from each of the two cleaners, which share the removal of
    // non-digits but differ in padding.
    struct Cas {
        QString entree;
        QString ean;
        QString isbn;
    };
    // The EAN cleaner keeps the digits as they are. The ISBN cleaner also pads with leading zeros:
    // up to 10 digits for shorter input, so 8 digits gain two zeros, and up to 13 for 11 or 12
    // digits. Lengths 10, 13 and 14 are unchanged, and empty input stays empty.
    const QList<Cas> cas{{"", "", ""},
                         {"978-2 1234", "97821234", "0097821234"},
                         {"123456789", "123456789", "0123456789"},
                         {"12345678901", "12345678901", "0012345678901"},
                         {"123456789012", "123456789012", "0123456789012"},
                         {"12345-67890", "1234567890", "1234567890"},
                         {"1234567890123", "1234567890123", "1234567890123"},
                         {"12345678901234", "12345678901234", "12345678901234"}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.entree.toStdString());
        EXPECT_EQ(WorkerProduitApi::_sanitiserEan13(c.entree), c.ean);
        EXPECT_EQ(WorkerProduitApi::_sanitiserIsbn(c.entree), c.isbn);
    }
    // The default limit is 64 characters: 70 are cut to 64, and exactly 64 pass untouched.
    EXPECT_EQ(WorkerProduitApi::_tronquer(QString(70, 'r')), QString(64, 'r'));
    EXPECT_EQ(WorkerProduitApi::_tronquer(QString(64, 'r')), QString(64, 'r'));
    // Whole tags go first, then the leftover characters: the braces, the equals sign and the
    // unclosed angle bracket disappear while the text around them stays.
    EXPECT_EQ(WorkerProduitApi::_sanitiserMeta("<b>Mug</b> {a=b} <c", 255), "Mug ab c");
    const QString long300 = "<p>" + QString(300, 'm') + "</p>";
    // Tags must be removed before the cut. Cutting first would spend three of the 255 characters
    // on the opening tag and leave only 252 letters.
    EXPECT_EQ(WorkerProduitApi::_sanitiserMeta(long300, 255), QString(255, 'm'));
    EXPECT_EQ(WorkerProduitApi::_sanitiserMeta(QString(600, 'd'), 512).size(), 512);

    Produit p;
    p.nom = "";
    // Two dates a year apart show the boundary: a date in 1900 is sent as an empty element, one in
    // 1901 is sent in full.
    p.dateDisponibilite = DateHeure::local(1900, 6, 1);
    const QString xml = WorkerProduitApi::_construireXmlProduitPourCreationOuModification(
        p, QList<ProduitLangue>{ProduitLangue{.idLangue = 1, .urlReecrite = "12-34"}});
    EXPECT_TRUE(xml.contains("<available_date></available_date>"));
    EXPECT_TRUE(xml.contains("<![CDATA[produit-12-34]]>"));
    // No default category was set on the product, and the builder falls back to 2.
    EXPECT_TRUE(xml.contains("<id_category_default>2</id_category_default>"));
    p.dateDisponibilite = DateHeure::local(1901, 6, 1);
    EXPECT_TRUE(WorkerProduitApi::_construireXmlProduitPourCreationOuModification(p, std::nullopt)
                    .contains("<available_date>1901-06-01</available_date>"));
}

TEST_F(EcrituresProduitsApiTest, UneValeurHorsCdataInconnueEstRefuseeSansRequete)
{
    boutique.ajouterElement("products", produitDouble(7, "Mug"));
    Produit p;
    p.idProduit = 7;
    p.nom = "Mug";
    // Visibility is written outside CDATA. Inserted unchecked, this value would close its element
    // and add a second active element to the document.
    p.visibility = "both</visibility><active>0</active><visibility>both";
    EXPECT_THROW(attendre(worker().modifierProduit(p)), ValidationException);
    // The same invalid product is reported differently here: associating a shop returns false,
    // whereas the update and the feature change throw.
    EXPECT_FALSE(attendre(worker().associerProduitABoutique(p, 2)));
    const QList<CaracteristiqueProduit> caracteristiques{{.idFeature = 3, .valeurFeature = "Lin"}};
    EXPECT_THROW(attendre(worker().modifierCaracteristiquesProduit(caracteristiques, p)), ValidationException);

    // Texts of a stock row copied back must be digits.
    ReponseProgrammee ligne;
    ligne.condition = [](const RequeteRecue& q) { return q.chemin == "/api/stock_availables"; };
    ligne.statut = 200;
    // The programmed row is valid JSON but carries markup in depends_on_stock, a field the worker
    // copies back when it changes only the quantity.
    ligne.corps = R"({"stock_availables":[{"id":4,"id_product":7,"id_product_attribute":0,"id_shop":"1",
                      "id_shop_group":"0","quantity":2,"depends_on_stock":"0</depends_on_stock><x>","out_of_stock":2}]})";
    boutique.programmer(ligne);
    EXPECT_THROW(attendre(worker().modifierStockProduit(7, 5)), ValidationException);

    EXPECT_TRUE(requetesDe("PUT", "/api/").isEmpty());
    EXPECT_TRUE(requetesDe("POST", "/api/").isEmpty());
    // No product was even read, so the product's values are checked before the first request. The
    // stock case does issue a GET, since its bad value comes from the shop's answer.
    EXPECT_TRUE(requetesDe("GET", "/api/products").isEmpty());

    // A combination's minimal quantity copied from the shop, and its default flag read as 1 or 0.
    EXPECT_THROW(WorkerProduitApi::_construireXmlCombination({}, 5, Ligne{{"minimal_quantity", "1<x/>"}}),
                 ValidationException);
    // A null default flag becomes 0, and a minimal quantity absent from the row becomes 1.
    const QString xml = WorkerProduitApi::_construireXmlCombination({}, 5, Ligne{{"default_on", QVariant::fromValue(nullptr)}});
    EXPECT_TRUE(xml.contains("<default_on>0</default_on>"));
    EXPECT_TRUE(xml.contains("<minimal_quantity>1</minimal_quantity>"));
}

TEST_F(EcrituresProduitsApiTest, UnTexteDeCaracteristiqueNouveauEstCreeAvantLeProduit)
{
    boutique.ajouterElement("product_features", Ligne{{"id", 3}, {"name", "Matière"}});
    boutique.ajouterElement("product_feature_values", Ligne{{"id", 9}, {"id_feature", 3}, {"value", "Coton"}});
    boutique.ajouterElement("products", produitDouble(7, "Mug"));
    Produit p;
    p.idProduit = 7;
    p.nom = "Mug";
    // The three links cover a value already known by id 9, a text without an id, and a feature
    // with neither. Only the second needs a value created in the shop.
    const QList<CaracteristiqueProduit> caracteristiques{{.idFeature = 3, .idValeurFeature = 9, .valeurFeature = "Coton"},
                                                         {.idFeature = 3, .valeurFeature = "Lin"},
                                                         {.idFeature = 4}};
    attendre(worker().modifierCaracteristiquesProduit(caracteristiques, p));

    QStringList ordre;
    // Reads are left out, so the list shows just the writes. The POST has to come first because
    // the product document must contain the id it returns.
    for (const RequeteRecue& q : boutique.requetes("/api/")) {
        if (q.methode != "GET")
            ordre.append(q.methode + ' ' + q.chemin);
    }
    EXPECT_EQ(ordre, (QStringList{"POST /api/product_feature_values", "PUT /api/products/7"}));
    // The double already holds value 9, so the new one becomes 10. The second link must carry that
    // id.
    const ElementDoubleBoutique* valeur = boutique.element("product_feature_values", 10);
    ASSERT_TRUE(valeur);
    EXPECT_EQ(valeur->textes.value("value").value(1), "Lin");
    const QVariantList liens = boutique.element("products", 7)->associations.valeur("product_features");
    ASSERT_EQ(liens.size(), 3);
    EXPECT_EQ(lecture::texte(liens[1].value<Ligne>().valeur("id_feature_value")), "10");
    // A feature without a value is still sent as a link, with 0 as its value id, and is not
    // dropped from the list.
    EXPECT_EQ(lecture::texte(liens[2].value<Ligne>().valeur("id_feature_value")), "0");
}

TEST_F(EcrituresProduitsApiTest, UneValeurDeCaracteristiqueSansIdentifiantNEstJamaisLiee)
{
    boutique.ajouterElement("product_features", Ligne{{"id", 3}, {"name", "Matière"}});
    boutique.ajouterElement("products", produitDouble(7, "Mug"));
    Produit p;
    p.idProduit = 7;
    p.nom = "Mug";
    // The shop takes the new value but its answer names no id.
    ReponseProgrammee sansId;
    // Only the creation of a feature value is intercepted; other requests still reach the double's
    // normal handling.
    sansId.condition = [](const RequeteRecue& q) { return q.methode == "POST" && q.chemin == "/api/product_feature_values"; };
    sansId.statut = 201;
    sansId.entetes = {{"Content-Type", "text/xml"}};
    // The answer is well-formed and its status is 201, so the missing id is the only thing that
    // can make the worker give up.
    sansId.corps = "<?xml version=\"1.0\"?><prestashop><product_feature_value><value/></product_feature_value></prestashop>";
    boutique.programmer(sansId);
    // The first case depends on the programmed answer above. The second already carries a value
    // id, but a negative one, and has to end in the same error message.
    const QList<QPair<const char*, CaracteristiqueProduit>> cas{
        {"created without an id", {.idFeature = 3, .valeurFeature = "Lin"}},
        {"a negative value id", {.idFeature = 3, .idValeurFeature = -1, .valeurFeature = "Lin"}},
    };
    for (const auto& [nom, lien] : cas) {
        SCOPED_TRACE(nom);
        boutique.viderRequetes();
        const std::exception_ptr echec = echecDe(worker().modifierCaracteristiquesProduit({lien}, p));
        ASSERT_NE(echec, nullptr);
        EXPECT_EQ(texteErreur(echec), traduire("erreurs.valeur_caracteristique_sans_id", {{"feature", 3}, {"valeur", "Lin"}}));
        EXPECT_TRUE(requetesDe("PUT", "/api/products/7").isEmpty()) << "the product is not sent";
        // Both cases share product 7, so its feature list must still be empty after each pass.
        EXPECT_TRUE(boutique.element("products", 7)->associations.valeur("product_features").isEmpty());
    }
}

TEST_F(EcrituresProduitsApiTest, UneSuppressionRefuseeArreteLaListe)
{
    for (const qint64 id : {1, 2, 3})
        boutique.ajouterElement("products", produitDouble(id, "P"));
    ReponseProgrammee refus;
    // Only product 2 is refused. Products are deleted one at a time in list order: 1 is gone, 2
    // raises the error, and 3 is never requested.
    refus.condition = [](const RequeteRecue& q) { return q.methode == "DELETE" && q.chemin == "/api/products/2"; };
    refus.statut = 500;
    refus.corps = R"({"errors":[{"code":88,"message":"Id(s) wasn't deleted: 2"}]})";
    boutique.programmer(refus);

    const std::exception_ptr echec = echecDe(worker().supprimerProduits({1, 2, 3}, 1));
    ASSERT_NE(echec, nullptr);
    EXPECT_EQ(texteErreur(echec), traduire("erreurs.suppression_produit_api_echec", {{"id", "2"}}));
    EXPECT_FALSE(boutique.element("products", 1));
    EXPECT_TRUE(boutique.element("products", 2));
    EXPECT_TRUE(boutique.element("products", 3));
    EXPECT_TRUE(requetesDe("DELETE", "/api/products/3").isEmpty());

    boutique.viderRequetes();
    // The change is made on a copy, leaving the fixture's server as it was. An empty list
    // completes normally and sends nothing.
    Serveur incomplet = serveur;
    incomplet.cleApi.clear();
    WorkerProduitApi sansCle(debug, incomplet);
    attendre(sansCle.supprimerProduits({}, 1));
    EXPECT_TRUE(boutique.requetes().isEmpty());
}

TEST_F(EcrituresProduitsApiTest, UneSuppressionNommeLeGroupeDesBoutiquesOuAucuneBoutique)
{
    // The expected parameter text sits beside the optional group, so that an absent group can be
    // told from a present one.
    struct Cas {
        const char* nom;
        std::optional<qint64> groupe;
        QString idShopGroup;
    };
    const QList<Cas> cas{{"the shops' group", 2, "2"}, {"no shop known", std::nullopt, ""}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Each pass deletes product 4, so it is added again before the next one, and the requests
        // are cleared to make index 0 belong to the current pass.
        boutique.ajouterElement("products", produitDouble(4, "P"));
        boutique.viderRequetes();

        attendre(worker().supprimerProduits({4}, c.groupe));

        EXPECT_FALSE(boutique.element("products", 4));
        const RequeteRecue suppression = requetesDe("DELETE", "/api/products/4").value(0);
        // Presence is checked separately from the value, because a missing parameter also reads as
        // an empty string. Without a group the name must not appear in the request at all.
        EXPECT_EQ(suppression.aParametre("id_shop_group"), c.groupe.has_value());
        EXPECT_EQ(suppression.parametre("id_shop_group"), c.idShopGroup);
        EXPECT_FALSE(suppression.aParametre("id_shop"));
    }

    // Group 0 is what the shop takes as invalid: it removes the product, then answers 500.
    boutique.ajouterElement("products", produitDouble(5, "P"));
    // An error here does not mean that nothing happened: the product is gone although the call
    // fails. No known group must therefore be passed as an empty optional, not as 0.
    EXPECT_NE(echecDe(worker().supprimerProduits({5}, 0)), nullptr);
    EXPECT_FALSE(boutique.element("products", 5));
}

TEST_F(EcrituresProduitsApiTest, LaCreationSurLAdminApiEnvoieLeCorpsJson)
{
    NouveauProduitApi n = nouveauMug();
    // The flag and the explicit visibility disagree on purpose, to show which of the two decides.
    n.visibleCatalogue = false;
    n.visibility = "search";
    n.lowStockAlert = true;
    const Ligne corps = WorkerProduitApi::_construireJsonProduit(n);
    // The keys are compared in order. This body uses other names than the XML document, such as
    // defaultCategoryId for id_category_default, and carries fewer fields.
    EXPECT_EQ(corps.cles(), (QList<QString>{"reference", "ean13", "upc", "price", "wholesalePrice", "weight", "active",
                                            "availableForOrder", "visibility", "onlineOnly", "defaultCategoryId",
                                            "manufacturerId", "supplierId", "taxRulesGroupId", "state", "lowStockAlert",
                                            "name", "descriptionShort", "description", "categories"}));
    EXPECT_EQ(corps.valeur("visibility").toString(), "search") << "the given visibility wins over the flag";
    EXPECT_EQ(corps.valeur("lowStockAlert").toLongLong(), 0);
    // Decimals travel as text in their short form here, 19.9 and not 19.900000, and a zero keeps
    // one decimal as 0.0.
    EXPECT_EQ(corps.valeur("price").toString(), "19.9");
    EXPECT_EQ(corps.valeur("wholesalePrice").toString(), "0.0");
    // Names are keyed by the language id as text. Language 2 has an empty name and takes the
    // product's, as in the XML creation.
    EXPECT_EQ(corps.valeur("name").value<Ligne>().valeur("2").toString(), "Mug");
    // The product lists no categories of its own, so the default category 5 is the single entry.
    EXPECT_EQ(corps.valeur("categories").toList(), QVariantList{QVariant::fromValue<qint64>(5)});
}

} // namespace
} // namespace tests
