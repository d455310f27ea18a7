// Product rows against the shop double and MariaDB: a new product with a new brand, a 20 %
// specific price for 365 days, a journalled feature list replayed to the shop, an image beside
// the file and one from an image site; codes that are not digits; the database road (images
// refused, the percentage stored as a fraction); updates of a missing and an existing product;
// a features item that cannot be read whole; what the shop refuses of a row said on it; an
// update's quantity (written only when it changes, never on a product with combinations) and
// its link rewrite (kept unless the row gives one), by both roads.
#include "fixture_import_lignes.h"

#include "donnees/workers/sqlite/worker_journal_sqlite.h"
#include "support/site_images.h"

#include <QElapsedTimer>

#include <gmock/gmock.h>

namespace tests {
namespace {

using ::testing::Contains;

// Fixture for the product rows on both roads. A test seeds the shop double or the database, calls
// importer for one row, then compares the result with what was really written. The derived
// fixtures add an existing product 8 for updates through the web service, and direct reading of
// the tables for the database road.
class ImportProduitsTest : public ImportLignesTest {
protected:
    // Waits for the import to end before returning, so a test can look at the shop, the tables and
    // the logged messages right after the call. By default the row is a creation with no category
    // coming from the page.
    ResultatImportLigne importer(const DonneesImportLigne& l, bool miseAJour = false,
                                 std::optional<qint64> categoriePage = std::nullopt)
    {
        return attendre(importeur->importerProduit(l, miseAJour, categoriePage));
    }

    // The double's product of that reference.
    const ElementDoubleBoutique* produitDouble(const QString& reference)
    {
        // The double is searched by id, not by reference, so this tries ids 1 to 49 and returns
        // the lowest one that matches. A product with id 50 or more would not be found. The result
        // is null when nothing matches, so callers assert it before reading fields.
        for (qint64 id = 1; id < 50; ++id) {
            const ElementDoubleBoutique* e = boutique.element(QStringLiteral("products"), id);
            if (e && e->champs.valeur("reference").toString() == reference)
                return e;
        }
        return nullptr;
    }

    // The journal's entries once none is waiting or being sent (a few seconds at most).
    QList<JournalModification> journalApresEnvoi()
    {
        const std::shared_ptr<WorkerJournalSqlite> journal = obtenirInstance<WorkerJournalSqlite>();
        QElapsedTimer chrono;
        chrono.start();
        QList<JournalModification> entrees;
        // The pause comes before the reading, so the queue has at least 50 ms to work before the
        // first look. The loop then reads again until no entry is pending or 8 seconds have
        // passed. On a timeout the entries come back as they stand, and an empty journal ends the
        // wait at once, so the caller must look for its own entry and check its status.
        do {
            patienter(std::chrono::milliseconds(50));
            entrees = attendre(journal->lireModifications());
        } while (chrono.elapsed() < 8000 && std::any_of(entrees.cbegin(), entrees.cend(), [](const JournalModification& m) {
                     return m.statut == StatutSynchronisation::enAttente || m.statut == StatutSynchronisation::enCours;
                 }));
        return entrees;
    }

    // Serves images by address and records the paths asked for, which lets a test prove that an
    // image was really fetched from its address.
    SiteImages site;
};

TEST_F(ImportProduitsTest, NouveauProduitCompletParLeServiceWeb)
{
    connecter(MethodeOperation::api);
    arbreDouble();
    // The file has to be in the import folder before the row runs: the row names it as a bare
    // "photo.png", and the folder's path handed to ligne is what that name is resolved against.
    fichierImport(QStringLiteral("photo.png"), essai::imagePng());
    const QString adresse = site.url(QStringLiteral("/a.PNG"));
    // Several values here are wrong on purpose and must not stop the row: "12 34" has a space,
    // category 99 does not exist, the meta title has 140 characters, and the feature "Seul" has no
    // value. The good feature reads as name, value, position and custom flag: Matière, Céramique,
    // 2, 1.
    const DonneesImportLigne l = ligne(
        {{"reference", "MUG-1"},
         {"ean13", "12 34"},
         {"upc", "123456"},
         {"prix", 12.5},
         {"marque", "Faïence du Nord"},
         {"categories", "99, cuisine "},
         {"discountPercent", 20.0},
         {"imagesUrls", "photo.png, " + adresse},
         {"caracteristiques", "Matière:Céramique:2:1, Seul"}},
        {{"nom", "Mug bleu"}, {"metaTitre", QString(140, u'm')}}, dossierImport.path());

    // Taken before the import starts, so the end date of the specific price, which is counted from
    // a later moment, cannot fall short of 365 days from here except by rounding to the second.
    const DateHeure avant = DateHeure::maintenant();
    const ResultatImportLigne r = importer(l, false, 5);
    ASSERT_TRUE(r.succes) << r.erreur.value_or("").toStdString();
    // The warnings are joined with ", " in the order code, category, brand. The category text ends
    // with its own full stop, which is why "introuvable., " appears in the expected string. The
    // creation of a brand is reported here too, although nothing went wrong.
    EXPECT_EQ(r.avertissement,
              QStringLiteral("EAN13 \"12 34\" invalide (chiffres uniquement), Catégorie ID \"99\" introuvable., ")
                  + traduire(QStringLiteral("import.marque_creee"), {{QStringLiteral("nom"), QStringLiteral("Faïence du Nord")}}));

    const ElementDoubleBoutique* produit = produitDouble(QStringLiteral("MUG-1"));
    ASSERT_TRUE(produit);
    // The refused code is left empty rather than sent as given, while the valid UPC of the same
    // row goes through: a bad code costs its own field and not the product.
    EXPECT_TRUE(produit->champs.valeur("ean13").toString().isEmpty());
    EXPECT_EQ(produit->champs.valeur("upc").toString(), QStringLiteral("123456"));
    // The page's category (5) is replaced by the first entry that resolves, by name in any case.
    EXPECT_EQ(produit->champs.valeur("id_category_default").toLongLong(), 7);
    // The 140 characters given are cut to 128, and the cut is silent: the warning checked above
    // does not mention it.
    EXPECT_EQ(produit->textes.value(QStringLiteral("meta_title")).value(1), QString(128, u'm'));
    const qint64 idMarque = produit->champs.valeur("id_manufacturer").toLongLong();
    ASSERT_GT(idMarque, 0);
    EXPECT_EQ(boutique.element(QStringLiteral("manufacturers"), idMarque)->champs.valeur("name").toString(),
              QStringLiteral("Faïence du Nord"));

    // 20 % as the shop keeps it, ending 365 days after the import.
    const ElementDoubleBoutique* prix = boutique.element(QStringLiteral("specific_prices"), 1);
    // Looking up id 1 relies on the double holding no specific price before this import. The
    // id_product check that follows ties the entry to the product just created.
    ASSERT_TRUE(prix);
    EXPECT_EQ(prix->champs.valeur("id_product").toLongLong(), produit->id);
    EXPECT_EQ(prix->champs.valeur("reduction").toString(), QStringLiteral("0.200000"));
    EXPECT_EQ(prix->champs.valeur("reduction_type").toString(), QStringLiteral("percentage"));
    const std::optional<DateHeure> fin = DateHeure::lire(prix->champs.valeur("to").toString());
    ASSERT_TRUE(fin);
    const std::int64_t secondes = fin->secondesDepuisEpoque() - avant.secondesDepuisEpoque();
    // 365 days of 86 400 seconds make 31 536 000. One second less is accepted because times are
    // compared in whole seconds, and up to 60 more because the import runs after the starting time
    // was taken.
    EXPECT_GE(secondes, 31'536'000 - 1);
    EXPECT_LE(secondes, 31'536'000 + 60);

    // The file beside the import file and the address, both sent; no temporary file left.
    EXPECT_EQ(boutique.images(QStringLiteral("products"), produit->id).size(), 2);
    EXPECT_THAT(site.demandes(), Contains(QStringLiteral("/a.PNG")));
    EXPECT_TRUE(fichiersTemporaires().isEmpty()) << fichiersTemporaires().join(u' ').toStdString();

    // The features travel as one journalled change, which the queue sends.
    const QList<JournalModification> journal = journalApresEnvoi();
    // The entry is picked by its changed field, so the test does not depend on its place in the
    // journal or on other entries being there. The assertion on the end iterator must come before
    // the entry is read.
    const auto entree = std::find_if(journal.cbegin(), journal.cend(), [](const JournalModification& m) {
        return m.champModifie == QLatin1String("caracteristiques");
    });
    ASSERT_NE(entree, journal.cend());
    EXPECT_EQ(entree->statut, StatutSynchronisation::synchronise) << entree->messageErreur.value_or("").toStdString();
    // The product is fetched again by id because its feature links are set when the queue sends
    // the change, after the product itself was created.
    const ElementDoubleBoutique* apres = boutique.element(QStringLiteral("products"), produit->id);
    const QVariantList liens = apres->associations.valeur(QStringLiteral("product_features"));
    // Two items were given but one link is expected: "Seul" has no value to link and is dropped
    // without failing the row.
    ASSERT_EQ(liens.size(), 1);
    const qint64 idCaracteristique = liens[0].value<Ligne>().valeur("id").toLongLong();
    const ElementDoubleBoutique* caracteristique = boutique.element(QStringLiteral("product_features"), idCaracteristique);
    ASSERT_TRUE(caracteristique);
    EXPECT_EQ(caracteristique->textes.value(QStringLiteral("name")).value(1), QStringLiteral("Matière"));
    // The third part of "Matière:Céramique:2:1" becomes the position of the feature itself, while
    // the fourth, checked below, marks the value as custom. Swapping the two would still give
    // numbers that look valid, hence one check for each.
    EXPECT_EQ(caracteristique->champs.valeur("position").toLongLong(), 2);
    const qint64 idValeur = liens[0].value<Ligne>().valeur("id_feature_value").toLongLong();
    const ElementDoubleBoutique* valeur = boutique.element(QStringLiteral("product_feature_values"), idValeur);
    ASSERT_TRUE(valeur);
    EXPECT_EQ(valeur->textes.value(QStringLiteral("value")).value(1), QStringLiteral("Céramique"));
    EXPECT_EQ(valeur->champs.valeur("custom").toString(), QStringLiteral("1"));
}

TEST_F(ImportProduitsTest, NomRequisMaisLaMarqueEstDejaCreee)
{
    connecter(MethodeOperation::api);
    const QString requis = traduire(QStringLiteral("import.produit_nom_requis"));
    // The row has a brand but no name. The brand is dealt with before the name is checked, so the
    // failed row leaves a new brand behind: one POST on manufacturers and none on products.
    EXPECT_EQ(importer(ligne({{"marque", "Orpheline"}, {"reference", "X"}})), ResultatImportLigne::echec(requis));
    EXPECT_THAT(messages(NiveauDebug::erreur), Contains(requis));
    EXPECT_TRUE(requetesDe(QStringLiteral("POST"), QStringLiteral("/api/products")).isEmpty());
    EXPECT_EQ(requetesDe(QStringLiteral("POST"), QStringLiteral("/api/manufacturers")).size(), 1);

    // A number names a brand by id: none is created for an unknown one.
    const ResultatImportLigne r = importer(ligne({{"nom", "Bol"}, {"reference", "BOL"}, {"marque", "77"}}));
    EXPECT_EQ(r.avertissement, traduire(QStringLiteral("import.marque_id_introuvable"), {{QStringLiteral("id"), QStringLiteral("77")}}));
    // Still 1 because the recorded requests add up over the test: this is the brand "Orpheline" of
    // the first row, and "77" added none. The product is created all the same, with brand id 0,
    // and the row carries a warning.
    EXPECT_EQ(requetesDe(QStringLiteral("POST"), QStringLiteral("/api/manufacturers")).size(), 1);
    EXPECT_EQ(produitDouble(QStringLiteral("BOL"))->champs.valeur("id_manufacturer").toLongLong(), 0);
}

// A features item that reads only as pieces of several (a bare ":" of a value) fails the row
// before anything is written: no product, no feature made of its pieces.
TEST_F(ImportProduitsTest, UneCaracteristiqueIllisibleRefuseLaLigneAvantToutEcrit)
{
    connecter(MethodeOperation::api);
    // The message must name the whole item as typed. Cut at each colon, "Format:16:9 large:2"
    // gives Format, 16, "9 large" and 2, where the third part should be a position but is not a
    // number.
    const QString illisible = traduire(QStringLiteral("import.caracteristique_illisible"),
                                       {{QStringLiteral("element"), QStringLiteral("Format:16:9 large:2")}});
    // The first item, "Matière:Grès:1", reads well on its own. It is there to show that the list
    // is accepted or refused as a whole: the checks below expect no feature to be sent, not even
    // this one.
    EXPECT_EQ(importer(ligne({{"reference", "BOL"}, {"caracteristiques", "Matière:Grès:1,Format:16:9 large:2"}},
                             {{"nom", "Bol"}})),
              ResultatImportLigne::echec(illisible));
    EXPECT_THAT(messages(NiveauDebug::erreur), Contains(illisible));
    EXPECT_TRUE(requetesDe(QStringLiteral("POST"), QStringLiteral("/api/products")).isEmpty());
    EXPECT_TRUE(requetesDe(QStringLiteral("POST"), QStringLiteral("/api/product_features")).isEmpty());
}

// An answer of the shop refusing a write, with its message.
ReponseProgrammee refusBoutique(QString methode, QString chemin)
{
    // The path is matched by its beginning, so a refusal of a resource also covers addresses with
    // an id after it, as a PUT has. The method and path are captured by copy because the condition
    // is called long after this function has returned.
    return ReponseProgrammee{
        .condition = [methode, chemin](const RequeteRecue& q) { return q.methode == methode && q.chemin.startsWith(chemin); },
        .statut = 400,
        .corps = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><prestashop><errors><error><code><![CDATA[85]]></code>"
                 "<message><![CDATA[Refus de la boutique]]></message></error></errors></prestashop>",
        .fois = ReponseProgrammee::toujours};
}

// A specific price or a feature value the shop refuses leaves the product it created, and the
// row says what was refused.
TEST_F(ImportProduitsTest, CeQueLaBoutiqueRefuseEstDitSurLaLigneDuProduitCree)
{
    connecter(MethodeOperation::api);
    // One refused step: the resource that answers with an error, the reference of the product to
    // create, the row values that lead to that resource, and the translation key of the warning
    // expected.
    struct Cas {
        QString ressource;
        QString reference;
        Ligne valeurs;
        QString cle;
    };
    const QList<Cas> cas{
        {QStringLiteral("/api/specific_prices"), QStringLiteral("PRIX"), {{"discountPercent", 20.0}},
         QStringLiteral("import.discount_echec")},
        {QStringLiteral("/api/product_feature_values"), QStringLiteral("CARAC"), {{"caracteristiques", "Matière:Céramique:1:0"}},
         QStringLiteral("import.caracteristiques_echec")},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.ressource.toStdString());
        // The refusal lasts for the rest of the test, so the one on specific prices is still
        // active during the second case. It does not disturb it, since that row gives no discount.
        boutique.programmer(refusBoutique(QStringLiteral("POST"), c.ressource));
        Ligne valeurs = c.valeurs;
        valeurs.inserer(QStringLiteral("reference"), c.reference);
        const ResultatImportLigne r = importer(ligne(valeurs, {{"nom", "Tasse " + c.reference}}));
        const ElementDoubleBoutique* produit = produitDouble(c.reference);
        ASSERT_TRUE(produit);
        // The row counts as a success because the product exists. The warning carries the
        // product's id, which is known only once the product has been found in the double, and the
        // shop's own message, "Refus de la boutique".
        EXPECT_EQ(r, ResultatImportLigne::succesAvecAvertissement(
                         traduire(c.cle, {{QStringLiteral("id"), produit->id},
                                          {QStringLiteral("erreur"), QStringLiteral("Refus de la boutique")}})));
    }
}

// Fixture for updates through the web service. They need a product known both to the shop double
// and to the local copy, with the same values on both sides, so that a difference found after the
// import comes from the row.
class ImportProduitsMiseAJourTest : public ImportProduitsTest {
protected:
    // Product 8 at the double and in the local copy alike: its own link rewrite in both
    // languages, a quantity of 5 on its stock row, and the combinations' quantities given.
    void produitHuit(const QList<qint64>& quantitesDeclinaisons = {})
    {
        // Combination ids are made up from 80 on, in the order of the quantities: {3, 4} gives
        // combination 80 with 3 and 81 with 4. An empty list makes a product without combinations.
        QList<qint64> ids;
        for (qsizetype i = 0; i < quantitesDeclinaisons.size(); ++i)
            ids.append(80 + i);
        QVariantList declinaisons;
        for (const qint64 id : std::as_const(ids))
            declinaisons.append(QVariant::fromValue(Ligne{{"id", id}}));
        const Ligne associations{{"categories", QVariantList{QVariant::fromValue(Ligne{{"id", 2}})}},
                                 {"combinations", declinaisons}};
        boutique.ajouterElement(
            QStringLiteral("products"),
            Ligne{{"id", 8}, {"id_category_default", 2}, {"price", "10.000000"}, {"active", "1"}, {"state", 1},
                  {"id_shop_default", 1}, {"visibility", "both"}, {"condition", "new"}, {"minimal_quantity", 1},
                  {"reference", "REF-8"}, {"name", languesDouble({{1, "Mug"}, {2, "Mug (en)"}})},
                  {"link_rewrite", languesDouble({{1, "mug-adresse-choisie"}, {2, "mug-chosen-address"}})},
                  {"associations", QVariant::fromValue(associations)}});
        // The stock row stays at 5 even when combinations are given, whose sum may differ, as 3 +
        // 4 = 7 does. A test can thus tell a quantity left alone (5) from one written with the sum
        // (7).
        boutique.ajouterElement(QStringLiteral("stock_availables"),
                                Ligne{{"id", 40}, {"id_product", 8}, {"id_product_attribute", 0}, {"id_shop", 1},
                                      {"id_shop_group", 0}, {"quantity", 5}, {"depends_on_stock", "0"}, {"out_of_stock", 2}});
        Produit p;
        p.idProduit = 8;
        p.nom = QStringLiteral("Mug");
        p.prix = 10;
        p.stock = 5;
        p.reference = QStringLiteral("REF-8");
        p.idCategorieDefaut = 2;
        p.idCategories = {2};
        p.active = true;
        p.dateCreation = DateHeure::local(2025, 1, 1);
        p.langues = {ProduitLangue{.idProduit = 8, .idLangue = 1, .nom = QStringLiteral("Mug"),
                                   .urlReecrite = QStringLiteral("mug-adresse-choisie")},
                     ProduitLangue{.idProduit = 8, .idLangue = 2, .nom = QStringLiteral("Mug (en)"),
                                   .urlReecrite = QStringLiteral("mug-chosen-address")}};
        // The combinations' quantities are given only here, in the local copy; the double's
        // product lists its combinations by id alone.
        for (qsizetype i = 0; i < quantitesDeclinaisons.size(); ++i)
            p.declinaisons.append(DeclinaisonProduit{.idDeclinaison = ids[i], .idProduit = 8, .stock = quantitesDeclinaisons[i]});
        attendre(workerProduits->sauvegarderProduits({p}, 1));
        // Forgets the requests recorded so far, so that a test calling this before each import
        // sees only the requests of that import.
        boutique.viderRequetes();
    }

    // Reads stock row 40 straight from the double, so produitHuit must have run first: the element
    // is used without a null check.
    QString quantiteBoutique() const
    {
        return boutique.element(QStringLiteral("stock_availables"), 40)->champs.valeur("quantity").toString();
    }
};

// A quantity is written only when it changes the shop's, and only on a product without
// combinations (whose quantity the shop keeps as their sum); a refused quantity leaves the
// product's other fields written, and the row says both.
TEST_F(ImportProduitsMiseAJourTest, LaQuantiteNEstEcriteQueSiElleChange)
{
    connecter(MethodeOperation::api);
    const auto declinaisons = [](qint64 quantite, qint64 somme) {
        return traduire(QStringLiteral("import.quantite_declinaisons"),
                        {{QStringLiteral("quantite"), quantite}, {QStringLiteral("somme"), somme}});
    };
    // One update of product 8: the combinations' quantities, the quantity given by the row,
    // whether the shop refuses stock writes, the warning expected, and the quantity expected
    // afterwards in the shop and in the local copy.
    struct Cas {
        QString nom;
        QList<qint64> declinaisons;
        QString quantite;
        bool stockRefuse;
        std::optional<QString> avertissement;
        QString quantiteApres;
    };
    // In the first case the refusal is active although no warning is expected: a needless write of
    // 5 over 5 would show up as a stock error. In the two cases with combinations the row is
    // compared with their sum, 3 + 4 = 7, and not with the stock row's 5, so 7 passes silently
    // while 12 is reported.
    const QList<Cas> cas{
        {QStringLiteral("inchangee"), {}, QStringLiteral("5"), true, std::nullopt, QStringLiteral("5")},
        {QStringLiteral("changee"), {}, QStringLiteral("7"), false, std::nullopt, QStringLiteral("7")},
        {QStringLiteral("refusee"), {}, QStringLiteral("7"), true,
         traduire(QStringLiteral("import.stock_echec"),
                  {{QStringLiteral("id"), 8}, {QStringLiteral("erreur"), QStringLiteral("Refus de la boutique")}}),
         QStringLiteral("5")},
        {QStringLiteral("declinaisons, la somme"), {3, 4}, QStringLiteral("7"), false, std::nullopt, QStringLiteral("5")},
        {QStringLiteral("declinaisons, une autre"), {3, 4}, QStringLiteral("12"), false, declinaisons(12, 7),
         QStringLiteral("5")},
    };
    bool refuserStock = false;
    ReponseProgrammee refus = refusBoutique(QStringLiteral("PUT"), QStringLiteral("/api/stock_availables"));
    // A programmed answer stays for the whole test, so a flag read at each request turns the
    // refusal on or off from case to case. The earlier condition is copied into the new one before
    // being replaced; referring to refus.condition from inside would make it call itself.
    refus.condition = [&refuserStock, condition = refus.condition](const RequeteRecue& q) {
        return refuserStock && condition(q);
    };
    boutique.programmer(refus);
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom.toStdString());
        // Puts product 8 and its stock row back for each case. Without it the 7 written by the
        // second case would still be there in the third, which would then have nothing to write
        // and nothing to be refused.
        ASSERT_NO_FATAL_FAILURE(produitHuit(c.declinaisons));
        refuserStock = c.stockRefuse;
        const ResultatImportLigne r =
            importer(ligne({{"idProduit", 8}, {"prix", "12.5"}, {"stock", c.quantite}}, {{"nom", "Mug"}}), true);
        EXPECT_EQ(r, c.avertissement ? ResultatImportLigne::succesAvecAvertissement(*c.avertissement)
                                     : ResultatImportLigne::reussi())
            << r.erreur.value_or(QString()).toStdString();
        // Holds in the refused case too: the price is written whatever becomes of the quantity.
        EXPECT_EQ(boutique.element(QStringLiteral("products"), 8)->champs.valeur("price").toDouble(), 12.5);
        EXPECT_EQ(quantiteBoutique(), c.quantiteApres);
        const bool ecrite = !requetesDe(QStringLiteral("PUT"), QStringLiteral("/api/stock_availables")).isEmpty();
        // A write here means a PUT that was sent, even if the shop refused it. It is expected when
        // the row's quantity is not 5 and the product has no combinations, which is true of the
        // second and third cases alone.
        EXPECT_EQ(ecrite, c.quantite != QLatin1String("5") && c.declinaisons.isEmpty());
        const std::optional<Produit> local = attendre(service->lireProduitParId(8));
        ASSERT_TRUE(local);
        // The local copy must follow what the shop really holds and not what the row asked for:
        // after a refused 7 it still says 5.
        EXPECT_EQ(local->stock, c.quantiteApres.toLongLong());
        EXPECT_DOUBLE_EQ(local->prix, 12.5);
    }
}

// An update keeps the product's own link rewrite unless the row gives one; a creation makes it
// from the name.
TEST_F(ImportProduitsMiseAJourTest, UneMiseAJourGardeLAdresseDuProduit)
{
    connecter(MethodeOperation::api);
    ASSERT_NO_FATAL_FAILURE(produitHuit());
    // Looks the product up again at each call, so the addresses read are those left by the latest
    // import.
    const auto adresses = [this](qint64 id) { return boutique.element(QStringLiteral("products"), id)->textes.value("link_rewrite"); };
    // The new name would give "mug-today-is-a-good-day", as the creation at the end of this test
    // shows. Changing the name alone must leave the address chosen for the product, in the second
    // language as well.
    ResultatImportLigne r =
        importer(ligne({{"idProduit", 8}, {"stock", "357"}}, {{"nom", "Mug Today is a good day"}}), true);
    EXPECT_EQ(r, ResultatImportLigne::reussi()) << r.erreur.value_or(QString()).toStdString();
    EXPECT_EQ(boutique.element(QStringLiteral("products"), 8)->textes.value("name").value(1), "Mug Today is a good day");
    EXPECT_EQ(adresses(8).value(1), "mug-adresse-choisie");
    EXPECT_EQ(adresses(8).value(2), "mug-chosen-address");

    r = importer(ligne({{"idProduit", 8}}, {{"nom", "Mug"}, {"urlReecrite", "mug-nouvelle-adresse"}}), true);
    EXPECT_EQ(r, ResultatImportLigne::reussi()) << r.erreur.value_or(QString()).toStdString();
    EXPECT_EQ(adresses(8).value(1), "mug-nouvelle-adresse");

    // Same name but no product id and no update flag: with no earlier address to keep, one is made
    // from the name.
    r = importer(ligne({{"reference", "NEUF"}}, {{"nom", "Mug Today is a good day"}}));
    ASSERT_TRUE(r.succes);
    EXPECT_EQ(produitDouble(QStringLiteral("NEUF"))->textes.value("link_rewrite").value(1), "mug-today-is-a-good-day");
}

// Fixture for the database road: results are read straight from the shop's tables, so a check does
// not go through the code that wrote them.
class ImportProduitsBaseTest : public ImportProduitsTest {
protected:
    QList<Ligne> lire(const QString& requete) { return base().lire(requete); }
};

TEST_F(ImportProduitsBaseTest, ImagesRefuseesEtPourcentageEnFraction)
{
    connecter(MethodeOperation::baseDonnees);
    categoriesEnBase({1, 2});
    fichierImport(QStringLiteral("photo.png"), essai::imagePng());

    // The image file exists and could be found, so the warning comes from the road and not from a
    // missing file. It is also the only warning: "12 34", reported through the web service, passes
    // without a word here.
    const ResultatImportLigne r = importer(ligne({{"reference", "TASSE"}, {"ean13", "12 34"}, {"discountPercent", "20"},
                                                  {"imagesUrls", "photo.png"}},
                                                 {{"nom", "Tasse"}}, dossierImport.path()));
    EXPECT_EQ(r, ResultatImportLigne::succesAvecAvertissement(traduire(QStringLiteral("import.image_api_seulement"))));
    const QList<Ligne> produits = lire(QStringLiteral("SELECT id_product, ean13 FROM ps_product WHERE reference = 'TASSE'"));
    ASSERT_EQ(produits.size(), 1);
    const qint64 id = produits[0].valeur("id_product").toLongLong();
    // No digit check on this road: the code is written as the row gives it.
    EXPECT_EQ(produits[0].valeur("ean13").toString(), QStringLiteral("12 34"));
    const QList<Ligne> prix =
        lire(QStringLiteral("SELECT reduction, reduction_type FROM ps_specific_price WHERE id_product = %1").arg(id));
    ASSERT_EQ(prix.size(), 1);
    // The row's 20 is stored as 0.2 in the table, and the service reading it back gives 20 again.
    // Checking both sides catches a conversion missing in one direction, which the round trip
    // alone could hide.
    EXPECT_DOUBLE_EQ(prix[0].valeur("reduction").toDouble(), 0.2);
    const QList<PrixSpecial> relus = attendre(obtenirInstance<ServicePrixSpeciaux>()->obtenirPrixSpeciauxProduit(id));
    ASSERT_EQ(relus.size(), 1);
    EXPECT_DOUBLE_EQ(relus[0].reduction, 20);
    EXPECT_TRUE(boutique.requetes(QStringLiteral("/api/images")).isEmpty());
}

TEST_F(ImportProduitsBaseTest, MiseAJourDUnProduitAbsentEchoueEnNommantLId)
{
    connecter(MethodeOperation::baseDonnees);
    const QString introuvable = traduire(QStringLiteral("erreurs.produit_introuvable"), {{QStringLiteral("id"), 404}});
    // The price and the discount are given so that there would be something to write if the import
    // went on after finding no product 404.
    const ResultatImportLigne r = importer(ligne({{"idProduit", 404}, {"prix", 3.0}, {"discountPercent", 10.0}}, {{"nom", "Fantôme"}}), true);
    EXPECT_EQ(r, ResultatImportLigne::echec(introuvable));
    // The result carries the bare reason, while the logged message wraps the same reason in the
    // text for a failed product.
    EXPECT_THAT(messages(NiveauDebug::erreur),
                Contains(traduire(QStringLiteral("import.produit_echec"), {{QStringLiteral("erreur"), introuvable}})));
    // The later steps do not run: no specific price for a product that is not there.
    EXPECT_TRUE(lire(QStringLiteral("SELECT id_specific_price FROM ps_specific_price")).isEmpty());

    // An update whose id is not a number fails without a text.
    EXPECT_EQ(importer(ligne({{"idProduit", "abc"}}, {{"nom", "Fantôme"}}), true), ResultatImportLigne::echec());
}

TEST_F(ImportProduitsBaseTest, MiseAJourNeChangeQueLesValeursDonnees)
{
    connecter(MethodeOperation::baseDonnees);
    base().inserer(QStringLiteral("product"),
                   {{"id_product", 1}, {"reference", "R1"}, {"price", "10"}, {"weight", "2"}, {"id_category_default", 2},
                    {"active", 1}, {"date_add", "2025-01-01 00:00:00"}, {"date_upd", "2025-01-01 00:00:00"}});
    base().inserer(QStringLiteral("product_shop"),
                   {{"id_product", 1}, {"id_shop", 1}, {"price", "10"}, {"id_category_default", 2}, {"active", 1},
                    {"date_add", "2025-01-01 00:00:00"}, {"date_upd", "2025-01-01 00:00:00"}});
    base().inserer(QStringLiteral("product_lang"),
                   {{"id_product", 1}, {"id_shop", 1}, {"id_lang", 1}, {"name", "Tasse"}, {"link_rewrite", "tasse"}});
    produitLocal(1, QStringLiteral("Tasse"));

    // Three ways for a value to be given or not: "19,9" is read with a decimal comma as 19.9, the
    // empty reference counts as not given and leaves R1, and the weight, absent from the row,
    // stays at 2.
    const ResultatImportLigne r = importer(ligne({{"idProduit", 1}, {"prix", "19,9"}, {"reference", ""}},
                                                 {{"nom", "Tasse"}, {"description", "<p>Neuve</p>"}}),
                                           true);
    EXPECT_EQ(r, ResultatImportLigne::reussi()) << r.erreur.value_or(r.avertissement.value_or("")).toStdString();
    const Ligne produit = lire(QStringLiteral("SELECT reference, weight FROM ps_product WHERE id_product = 1")).value(0);
    EXPECT_EQ(produit.valeur("reference").toString(), QStringLiteral("R1"));
    EXPECT_DOUBLE_EQ(produit.valeur("weight").toDouble(), 2);
    EXPECT_DOUBLE_EQ(lire(QStringLiteral("SELECT price FROM ps_product_shop WHERE id_product = 1")).value(0).valeur("price").toDouble(),
                     19.9);
    const Ligne textes = lire(QStringLiteral("SELECT name, description FROM ps_product_lang WHERE id_product = 1 AND id_lang = 1")).value(0);
    EXPECT_EQ(textes.valeur("name").toString(), QStringLiteral("Tasse"));
    EXPECT_EQ(textes.valeur("description").toString(), QStringLiteral("<p>Neuve</p>"));
}

// On this road too an update keeps the product's own link rewrite unless the row gives one.
TEST_F(ImportProduitsBaseTest, UneMiseAJourGardeLAdresseDuProduit)
{
    connecter(MethodeOperation::baseDonnees);
    base().inserer(QStringLiteral("product"),
                   {{"id_product", 8}, {"reference", "R8"}, {"price", "10"}, {"id_category_default", 2}, {"active", 1},
                    {"date_add", "2025-01-01 00:00:00"}, {"date_upd", "2025-01-01 00:00:00"}});
    base().inserer(QStringLiteral("product_shop"),
                   {{"id_product", 8}, {"id_shop", 1}, {"price", "10"}, {"id_category_default", 2}, {"active", 1},
                    {"date_add", "2025-01-01 00:00:00"}, {"date_upd", "2025-01-01 00:00:00"}});
    base().inserer(QStringLiteral("product_lang"), {{"id_product", 8}, {"id_shop", 1}, {"id_lang", 1}, {"name", "Mug"},
                                                    {"link_rewrite", "mug-adresse-choisie"}});
    // The update also needs the product in the local copy, with the same id as in the tables
    // filled above.
    produitLocal(8, QStringLiteral("Mug"));
    const auto adresse = [this] {
        return lire(QStringLiteral("SELECT link_rewrite FROM ps_product_lang WHERE id_product = 8 AND id_lang = 1"))
            .value(0)
            .valeur("link_rewrite")
            .toString();
    };

    // Only the name is given. The name must change while the address stays, so both are checked:
    // an import that wrote nothing at all would pass the second check alone.
    ResultatImportLigne r = importer(ligne({{"idProduit", 8}}, {{"nom", "Mug Today is a good day"}}), true);
    EXPECT_TRUE(r.succes) << r.erreur.value_or(QString()).toStdString();
    EXPECT_EQ(lire(QStringLiteral("SELECT name FROM ps_product_lang WHERE id_product = 8 AND id_lang = 1")).value(0).valeur("name"),
              QVariant("Mug Today is a good day"));
    EXPECT_EQ(adresse(), "mug-adresse-choisie");

    r = importer(ligne({{"idProduit", 8}}, {{"nom", "Mug"}, {"urlReecrite", "mug-nouvelle-adresse"}}), true);
    EXPECT_TRUE(r.succes) << r.erreur.value_or(QString()).toStdString();
    EXPECT_EQ(adresse(), "mug-nouvelle-adresse");
}

// A product with combinations keeps its stock row at their sum on this road too: the row's
// quantity is not written, and said when it differs.
TEST_F(ImportProduitsBaseTest, LaQuantiteDUnProduitADeclinaisonsResteLeurSomme)
{
    connecter(MethodeOperation::baseDonnees);
    base().inserer(QStringLiteral("product"),
                   {{"id_product", 1}, {"reference", "R1"}, {"price", "10"}, {"id_category_default", 2}, {"active", 1},
                    {"date_add", "2025-01-01 00:00:00"}, {"date_upd", "2025-01-01 00:00:00"}});
    base().inserer(QStringLiteral("product_shop"),
                   {{"id_product", 1}, {"id_shop", 1}, {"price", "10"}, {"id_category_default", 2}, {"active", 1},
                    {"date_add", "2025-01-01 00:00:00"}, {"date_upd", "2025-01-01 00:00:00"}});
    base().inserer(QStringLiteral("product_lang"),
                   {{"id_product", 1}, {"id_shop", 1}, {"id_lang", 1}, {"name", "Pull"}, {"link_rewrite", "pull"}});
    // Attribute 0 is the product's own stock row, set to the sum of its two combinations: 3 + 4 =
    // 7. The local copy saved below repeats the same figures.
    for (const auto& [declinaison, quantite] : QList<std::pair<qint64, qint64>>{{0, 7}, {11, 3}, {12, 4}})
        base().inserer(QStringLiteral("stock_available"),
                       {{"id_product", 1}, {"id_product_attribute", declinaison}, {"id_shop", 1}, {"id_shop_group", 0},
                        {"quantity", quantite}});
    Produit p;
    p.idProduit = 1;
    p.nom = QStringLiteral("Pull");
    p.prix = 10;
    p.stock = 7;
    p.idCategorieDefaut = 2;
    p.idCategories = {2};
    p.dateCreation = DateHeure::local(2025, 1, 1);
    p.langues = {ProduitLangue{.idProduit = 1, .idLangue = 1, .nom = QStringLiteral("Pull"), .urlReecrite = QStringLiteral("pull")}};
    p.declinaisons = {DeclinaisonProduit{.idDeclinaison = 11, .idProduit = 1, .stock = 3},
                      DeclinaisonProduit{.idDeclinaison = 12, .idProduit = 1, .stock = 4}};
    attendre(workerProduits->sauvegarderProduits({p}, 1));
    const auto quantite = [this] {
        return lire(QStringLiteral("SELECT quantity FROM ps_stock_available WHERE id_product = 1 AND id_product_attribute = 0"))
            .value(0)
            .valeur("quantity")
            .toLongLong();
    };

    struct Cas {
        QString quantite;
        std::optional<QString> avertissement;
    };
    // A quantity equal to the sum, 7, has nothing to report. 2400 differs, so the row still
    // succeeds but its warning gives both numbers, 2400 asked and 7 kept.
    const QList<Cas> cas{
        {QStringLiteral("7"), std::nullopt},
        {QStringLiteral("2400"), traduire(QStringLiteral("import.quantite_declinaisons"),
                                          {{QStringLiteral("quantite"), 2400}, {QStringLiteral("somme"), 7}})},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quantite.toStdString());
        const ResultatImportLigne r = importer(ligne({{"idProduit", 1}, {"prix", "11"}, {"stock", c.quantite}}, {{"nom", "Pull"}}), true);
        EXPECT_EQ(r, c.avertissement ? ResultatImportLigne::succesAvecAvertissement(*c.avertissement)
                                     : ResultatImportLigne::reussi())
            << r.erreur.value_or(QString()).toStdString();
        // The stock row stays at 7 in both cases, while the price of the same row is written: the
        // quantity is set aside without holding back the other fields.
        EXPECT_EQ(quantite(), 7);
        EXPECT_DOUBLE_EQ(lire(QStringLiteral("SELECT price FROM ps_product_shop WHERE id_product = 1")).value(0).valeur("price").toDouble(),
                         11);
    }
}

} // namespace
} // namespace tests
