// Category rows against the shop double: the parent by id or, given by name, the home
// category; the records per language with their generated link rewrite; an update that keeps
// the link rewrite a language already has; the category image from the import's folder; a refused
// update that leaves the local copy as the shop holds it.
#include "fixture_import_lignes.h"

#include <gmock/gmock.h>

namespace tests {
namespace {

class ImportCategoriesTest : public ImportLignesTest {
protected:
    ResultatImportLigne importer(const DonneesImportLigne& l, bool miseAJour)
    {
        return attendre(importeur->importerCategorie(l, miseAJour));
    }
    // The category of that name in language 1 at the double.
    const ElementDoubleBoutique* categorieDouble(const QString& nom)
    {
        for (qint64 id = 1; id < 100; ++id) {
            const ElementDoubleBoutique* e = boutique.element(QStringLiteral("categories"), id);
            if (e && e->textes.value(QStringLiteral("name")).value(1) == nom)
                return e;
        }
        return nullptr;
    }
};

TEST_F(ImportCategoriesTest, ParentParIdOuAccueilQuandIlEstDonneParSonNom)
{
    connecter(MethodeOperation::api);
    arbreDouble();
    fichierImport(QStringLiteral("vitrine.png"), essai::imagePng());

    const ResultatImportLigne parNom = importer(
        ligne({{"categorieParente", "Maison"}, {"imageUrl", "vitrine.png"}}, {{"nom", "Jardin d'été"}}, dossierImport.path()),
        false);
    ASSERT_EQ(parNom, ResultatImportLigne::reussi()) << parNom.erreur.value_or(parNom.avertissement.value_or("")).toStdString();
    const ElementDoubleBoutique* jardin = categorieDouble(QStringLiteral("Jardin d'été"));
    ASSERT_TRUE(jardin);
    EXPECT_EQ(jardin->champs.valeur("id_parent").toLongLong(), 2);
    EXPECT_EQ(jardin->textes.value(QStringLiteral("link_rewrite")).value(2), QStringLiteral("jardin-dete"));
    EXPECT_EQ(boutique.images(QStringLiteral("categories"), jardin->id).size(), 1);

    ASSERT_TRUE(importer(ligne({{"categorieParente", 5}, {"nom", "Véranda"}}), false).succes);
    const ElementDoubleBoutique* veranda = categorieDouble(QStringLiteral("Véranda"));
    ASSERT_TRUE(veranda);
    EXPECT_EQ(veranda->champs.valeur("id_parent").toLongLong(), 5);
}

TEST_F(ImportCategoriesTest, MiseAJourGardeLaReecritureDUneLangueExistante)
{
    connecter(MethodeOperation::api);
    arbreDouble();

    const ResultatImportLigne r =
        importer(ligne({{"idCategorie", 7}}, {{"nom", "Cuisines"}, {"urlReecrite", "autre-adresse"}}), true);
    ASSERT_EQ(r, ResultatImportLigne::reussi()) << r.erreur.value_or("").toStdString();
    const ElementDoubleBoutique* cuisine = boutique.element(QStringLiteral("categories"), 7);
    EXPECT_EQ(cuisine->textes.value(QStringLiteral("name")).value(1), QStringLiteral("Cuisines"));
    EXPECT_EQ(cuisine->textes.value(QStringLiteral("name")).value(2), QStringLiteral("Cuisines"));
    EXPECT_EQ(cuisine->textes.value(QStringLiteral("link_rewrite")).value(1), QStringLiteral("cuisine"));
    EXPECT_EQ(cuisine->textes.value(QStringLiteral("link_rewrite")).value(2), QStringLiteral("cuisine-en"));
    EXPECT_THAT(messages(NiveauDebug::succes),
                ::testing::Contains(traduire(QStringLiteral("import.categorie_modifiee"),
                                             {{QStringLiteral("id"), 7}, {QStringLiteral("nom"), QStringLiteral("Cuisines")}})));

    // Without any name the row fails before anything is written.
    boutique.viderRequetes();
    EXPECT_EQ(importer(ligne({{"idCategorie", 7}, {"active", false}}), true),
              ResultatImportLigne::echec(traduire(QStringLiteral("import.categorie_nom_vide"))));
    EXPECT_TRUE(requetesDe(QStringLiteral("PUT"), QStringLiteral("/api/categories")).isEmpty());
}

// An update the shop refuses fails the row and leaves the local copy as the shop holds it.
TEST_F(ImportCategoriesTest, MiseAJourRefuseeLaisseLaCopieLocaleEgaleALaBoutique)
{
    connecter(MethodeOperation::api);
    arbreDouble();
    const std::shared_ptr<ServiceCategories> service = obtenirInstance<ServiceCategories>();
    attendre(service->obtenirCategories(true));
    const std::optional<Categorie> avant = attendre(service->lireCategorieParId(7));
    ASSERT_TRUE(avant.has_value());
    ReponseProgrammee refus;
    refus.condition = [](const RequeteRecue& r) { return r.methode == QLatin1String("PUT"); };
    refus.statut = 400;
    refus.corps = "<?xml version=\"1.0\"?><prestashop><errors><error><code>85</code>"
                  "<message>Nom invalide</message></error></errors></prestashop>";
    refus.fois = ReponseProgrammee::toujours;
    boutique.programmer(refus);

    EXPECT_EQ(importer(ligne({{"idCategorie", 7}, {"active", false}}, {{"nom", "Cuisines<>"}}), true),
              ResultatImportLigne::echec(QStringLiteral("Nom invalide")));
    const std::optional<Categorie> apres = attendre(service->lireCategorieParId(7));
    ASSERT_TRUE(apres.has_value());
    EXPECT_EQ(apres->lireNom(1), avant->lireNom(1));
    EXPECT_EQ(apres->lireNom(2), avant->lireNom(2));
    EXPECT_EQ(apres->active, avant->active);
}

TEST_F(ImportCategoriesTest, MessageSimpleDeLaBoutiqueSurUneCreationRefusee)
{
    connecter(MethodeOperation::api);
    arbreDouble();
    ReponseProgrammee refus;
    refus.condition = [](const RequeteRecue& r) {
        return r.methode == QLatin1String("POST") && r.chemin == QLatin1String("/api/categories");
    };
    refus.statut = 500;
    refus.corps = "<?xml version=\"1.0\"?><prestashop><errors><error><code>3</code>"
                  "<message> Parent inaccessible </message></error></errors></prestashop>";
    boutique.programmer(refus);

    // The name comes from the languages: the log says "?" for the row's absent "nom" value.
    EXPECT_EQ(importer(ligne({}, {{"nom", "Atelier"}}), false), ResultatImportLigne::echec(QStringLiteral("Parent inaccessible")));
    EXPECT_THAT(messages(NiveauDebug::erreur),
                ::testing::Contains(traduire(QStringLiteral("import.categorie_echec_details"),
                                             {{QStringLiteral("nom"), QStringLiteral("?")},
                                              {QStringLiteral("erreur"), QStringLiteral("Parent inaccessible")}})));
}

} // namespace
} // namespace tests
