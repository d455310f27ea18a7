// The settings store: one row per key, integers parsed leniently, texts kept exactly.
#include "donnees/workers/sqlite/worker_config_sqlite.h"
#include "fixture_worker_sqlite.h"

namespace {

using tests::attendre;

// The tests write settings through the typed methods of the store, then check them twice: read
// back through the store, and with plain SQL on the config table. SetUp opens a new database in
// its own temporary folder for each test, so no row carries over from one to the next. The plain
// SQL matters because a missing row and an unreadable value look the same through the typed reads.
class ConfigSqlite : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The open must come first: database() throws while the base is closed.
        _b.ouvrir();
        _config = std::make_unique<WorkerConfigSqlite>(_b.worker->database());
    }

    // Declared before _config, so it is destroyed after it and the store goes before the worker it
    // was built on.
    tests::BaseTemporaire _b;
    std::unique_ptr<WorkerConfigSqlite> _config;
};

TEST_F(ConfigSqlite, IntegerSettingsRoundTripAndUnparsableTextsReadAsNothing)
{
    attendre(_config->sauvegarderIdPaysParDefaut(8));
    attendre(_config->sauvegarderMeilleurGroupeTaxeProduits(-3));
    EXPECT_EQ(attendre(_config->lireIdPaysParDefaut()), 8);
    EXPECT_EQ(attendre(_config->lireMeilleurGroupeTaxeProduits()), -3);
    // The number is kept as text, and the type column says how it was meant.
    const auto ligne = _b.requete("SELECT valeur, type FROM config WHERE cle = 'id_pays_par_defaut'").first();
    EXPECT_EQ(ligne.valeur("valeur").toString(), "8");
    EXPECT_EQ(ligne.valeur("type").toString(), "int");

    struct Cas {
        const char* stocke;
        std::optional<int> lu;
    };
    // The whole text must be a decimal number: "12abc" is not cut to 12 and "0x10" is not read as
    // 16. Spaces around it are accepted, so " 7 " gives 7.
    for (const Cas& c : QList<Cas>{{"abc", std::nullopt}, {"", std::nullopt}, {"12abc", std::nullopt}, {"1.5", std::nullopt},
                                   {"0x10", std::nullopt}, {"42", 42}, {" 7 ", 7}}) {
        attendre(_config->sauvegarderConfig("id_pays_par_defaut", c.stocke, "int"));
        EXPECT_EQ(attendre(_config->lireIdPaysParDefaut()), c.lu) << c.stocke;
    }
}

TEST_F(ConfigSqlite, SelectedShopIsRemovedByNothing)
{
    EXPECT_EQ(attendre(_config->lireIdBoutiqueSelectionnee()), std::nullopt);
    attendre(_config->sauvegarderIdBoutiqueSelectionnee(2));
    EXPECT_EQ(attendre(_config->lireIdBoutiqueSelectionnee()), 2);
    attendre(_config->sauvegarderIdBoutiqueSelectionnee(std::nullopt));
    EXPECT_EQ(attendre(_config->lireIdBoutiqueSelectionnee()), std::nullopt);
    // Read from the table itself, since a row left with an empty text would also read as nothing.
    EXPECT_TRUE(_b.requete("SELECT * FROM config WHERE cle = 'id_boutique_selectionnee'").isEmpty());

    attendre(_config->sauvegarderIdBoutiqueSelectionnee(3));
    attendre(_config->supprimerBoutiqueSelectionnee());
    EXPECT_EQ(attendre(_config->lireIdBoutiqueSelectionnee()), std::nullopt);
    EXPECT_NO_THROW(attendre(_config->supprimerConfig("jamais_ecrite")));
}

TEST_F(ConfigSqlite, TextSettingsAreKeptExactlyAndASecondSaveReplacesTheRow)
{
    // An empty text is a value: it must read back as "" and not as an absent setting.
    attendre(_config->sauvegarderMeilleurTypeImageProduits(""));
    attendre(_config->sauvegarderMeilleurTypeImageMarques("medium_default"));
    attendre(_config->sauvegarderMeilleurTypeImageCategories("catégorie « large »"));
    EXPECT_EQ(attendre(_config->lireMeilleurTypeImageProduits()), QString(""));
    EXPECT_EQ(attendre(_config->lireMeilleurTypeImageMarques()), QString("medium_default"));
    EXPECT_EQ(attendre(_config->lireMeilleurTypeImageCategories()), QString("catégorie « large »"));
    EXPECT_EQ(_b.requete("SELECT type FROM config WHERE cle = 'meilleur_type_image_marques'").first().valeur("type").toString(),
              "string");

    attendre(_config->sauvegarderConfig("produits_vue_defaut", R"({"colonnes":["nom"]})", "json"));
    // Marks the first row, so that the second save shows whether the creation date survives. It
    // does not: both dates come out equal.
    attendre(_b.worker->database()->executer("UPDATE config SET date_creation = 'ancienne' WHERE cle = 'produits_vue_defaut'"));
    attendre(_config->sauvegarderConfig("produits_vue_defaut", R"({"colonnes":["prix"]})", "json"));
    const auto lignes = _b.requete("SELECT * FROM config WHERE cle = 'produits_vue_defaut'");
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_EQ(lignes.first().valeur("valeur").toString(), R"({"colonnes":["prix"]})");
    EXPECT_EQ(lignes.first().valeur("date_creation"), lignes.first().valeur("date_modification"));
    EXPECT_NE(lignes.first().valeur("date_creation").toString(), "ancienne");
    EXPECT_EQ(attendre(_config->lireConfig("absente")), std::nullopt);

    // A null text is stored as the empty text: the value column refuses NULL.
    attendre(_config->sauvegarderMeilleurTypeImageMarques(QString()));
    EXPECT_EQ(attendre(_config->lireMeilleurTypeImageMarques()), QString(""));
}

} // namespace
