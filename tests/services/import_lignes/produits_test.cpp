// Product rows against the shop double and MariaDB: a new product with a new brand, a 20 %
// specific price for 365 days, a journalled feature list replayed to the shop, an image beside
// the file and one from an image site; codes that are not digits; the database road (images
// refused, the percentage stored as a fraction); updates of a missing and an existing product;
// a features item that cannot be read whole.
#include "fixture_import_lignes.h"

#include "donnees/workers/sqlite/worker_journal_sqlite.h"
#include "support/site_images.h"

#include <QElapsedTimer>

#include <gmock/gmock.h>

namespace tests {
namespace {

using ::testing::Contains;

class ImportProduitsTest : public ImportLignesTest {
protected:
    ResultatImportLigne importer(const DonneesImportLigne& l, bool miseAJour = false,
                                 std::optional<qint64> categoriePage = std::nullopt)
    {
        return attendre(importeur->importerProduit(l, miseAJour, categoriePage));
    }

    // The double's product of that reference.
    const ElementDoubleBoutique* produitDouble(const QString& reference)
    {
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
        do {
            patienter(std::chrono::milliseconds(50));
            entrees = attendre(journal->lireModifications());
        } while (chrono.elapsed() < 8000 && std::any_of(entrees.cbegin(), entrees.cend(), [](const JournalModification& m) {
                     return m.statut == StatutSynchronisation::enAttente || m.statut == StatutSynchronisation::enCours;
                 }));
        return entrees;
    }

    SiteImages site;
};

TEST_F(ImportProduitsTest, NouveauProduitCompletParLeServiceWeb)
{
    connecter(MethodeOperation::api);
    arbreDouble();
    fichierImport(QStringLiteral("photo.png"), essai::imagePng());
    const QString adresse = site.url(QStringLiteral("/a.PNG"));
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

    const DateHeure avant = DateHeure::maintenant();
    const ResultatImportLigne r = importer(l, false, 5);
    ASSERT_TRUE(r.succes) << r.erreur.value_or("").toStdString();
    EXPECT_EQ(r.avertissement,
              QStringLiteral("EAN13 \"12 34\" invalide (chiffres uniquement), Catégorie ID \"99\" introuvable., ")
                  + traduire(QStringLiteral("import.marque_creee"), {{QStringLiteral("nom"), QStringLiteral("Faïence du Nord")}}));

    const ElementDoubleBoutique* produit = produitDouble(QStringLiteral("MUG-1"));
    ASSERT_TRUE(produit);
    EXPECT_TRUE(produit->champs.valeur("ean13").toString().isEmpty());
    EXPECT_EQ(produit->champs.valeur("upc").toString(), QStringLiteral("123456"));
    // The page's category (5) is replaced by the first entry that resolves, by name in any case.
    EXPECT_EQ(produit->champs.valeur("id_category_default").toLongLong(), 7);
    EXPECT_EQ(produit->textes.value(QStringLiteral("meta_title")).value(1), QString(128, u'm'));
    const qint64 idMarque = produit->champs.valeur("id_manufacturer").toLongLong();
    ASSERT_GT(idMarque, 0);
    EXPECT_EQ(boutique.element(QStringLiteral("manufacturers"), idMarque)->champs.valeur("name").toString(),
              QStringLiteral("Faïence du Nord"));

    // 20 % as the shop keeps it, ending 365 days after the import.
    const ElementDoubleBoutique* prix = boutique.element(QStringLiteral("specific_prices"), 1);
    ASSERT_TRUE(prix);
    EXPECT_EQ(prix->champs.valeur("id_product").toLongLong(), produit->id);
    EXPECT_EQ(prix->champs.valeur("reduction").toString(), QStringLiteral("0.200000"));
    EXPECT_EQ(prix->champs.valeur("reduction_type").toString(), QStringLiteral("percentage"));
    const std::optional<DateHeure> fin = DateHeure::lire(prix->champs.valeur("to").toString());
    ASSERT_TRUE(fin);
    const std::int64_t secondes = fin->secondesDepuisEpoque() - avant.secondesDepuisEpoque();
    EXPECT_GE(secondes, 31'536'000 - 1);
    EXPECT_LE(secondes, 31'536'000 + 60);

    // The file beside the import file and the address, both sent; no temporary file left.
    EXPECT_EQ(boutique.images(QStringLiteral("products"), produit->id).size(), 2);
    EXPECT_THAT(site.demandes(), Contains(QStringLiteral("/a.PNG")));
    EXPECT_TRUE(fichiersTemporaires().isEmpty()) << fichiersTemporaires().join(u' ').toStdString();

    // The features travel as one journalled change, which the queue sends.
    const QList<JournalModification> journal = journalApresEnvoi();
    const auto entree = std::find_if(journal.cbegin(), journal.cend(), [](const JournalModification& m) {
        return m.champModifie == QLatin1String("caracteristiques");
    });
    ASSERT_NE(entree, journal.cend());
    EXPECT_EQ(entree->statut, StatutSynchronisation::synchronise) << entree->messageErreur.value_or("").toStdString();
    const ElementDoubleBoutique* apres = boutique.element(QStringLiteral("products"), produit->id);
    const QVariantList liens = apres->associations.valeur(QStringLiteral("product_features"));
    ASSERT_EQ(liens.size(), 1);
    const qint64 idCaracteristique = liens[0].value<Ligne>().valeur("id").toLongLong();
    const ElementDoubleBoutique* caracteristique = boutique.element(QStringLiteral("product_features"), idCaracteristique);
    ASSERT_TRUE(caracteristique);
    EXPECT_EQ(caracteristique->textes.value(QStringLiteral("name")).value(1), QStringLiteral("Matière"));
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
    EXPECT_EQ(importer(ligne({{"marque", "Orpheline"}, {"reference", "X"}})), ResultatImportLigne::echec(requis));
    EXPECT_THAT(messages(NiveauDebug::erreur), Contains(requis));
    EXPECT_TRUE(requetesDe(QStringLiteral("POST"), QStringLiteral("/api/products")).isEmpty());
    EXPECT_EQ(requetesDe(QStringLiteral("POST"), QStringLiteral("/api/manufacturers")).size(), 1);

    // A number names a brand by id: none is created for an unknown one.
    const ResultatImportLigne r = importer(ligne({{"nom", "Bol"}, {"reference", "BOL"}, {"marque", "77"}}));
    EXPECT_EQ(r.avertissement, traduire(QStringLiteral("import.marque_id_introuvable"), {{QStringLiteral("id"), QStringLiteral("77")}}));
    EXPECT_EQ(requetesDe(QStringLiteral("POST"), QStringLiteral("/api/manufacturers")).size(), 1);
    EXPECT_EQ(produitDouble(QStringLiteral("BOL"))->champs.valeur("id_manufacturer").toLongLong(), 0);
}

// A features item that reads only as pieces of several (a bare ":" of a value) fails the row
// before anything is written: no product, no feature made of its pieces.
TEST_F(ImportProduitsTest, UneCaracteristiqueIllisibleRefuseLaLigneAvantToutEcrit)
{
    connecter(MethodeOperation::api);
    const QString illisible = traduire(QStringLiteral("import.caracteristique_illisible"),
                                       {{QStringLiteral("element"), QStringLiteral("Format:16:9 large:2")}});
    EXPECT_EQ(importer(ligne({{"reference", "BOL"}, {"caracteristiques", "Matière:Grès:1,Format:16:9 large:2"}},
                             {{"nom", "Bol"}})),
              ResultatImportLigne::echec(illisible));
    EXPECT_THAT(messages(NiveauDebug::erreur), Contains(illisible));
    EXPECT_TRUE(requetesDe(QStringLiteral("POST"), QStringLiteral("/api/products")).isEmpty());
    EXPECT_TRUE(requetesDe(QStringLiteral("POST"), QStringLiteral("/api/product_features")).isEmpty());
}

class ImportProduitsBaseTest : public ImportProduitsTest {
protected:
    QList<Ligne> lire(const QString& requete) { return base().lire(requete); }
};

TEST_F(ImportProduitsBaseTest, ImagesRefuseesEtPourcentageEnFraction)
{
    connecter(MethodeOperation::baseDonnees);
    categoriesEnBase({1, 2});
    fichierImport(QStringLiteral("photo.png"), essai::imagePng());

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
    const ResultatImportLigne r = importer(ligne({{"idProduit", 404}, {"prix", 3.0}, {"discountPercent", 10.0}}, {{"nom", "Fantôme"}}), true);
    EXPECT_EQ(r, ResultatImportLigne::echec(introuvable));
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

} // namespace
} // namespace tests
