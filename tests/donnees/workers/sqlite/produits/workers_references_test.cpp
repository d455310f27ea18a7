// The reference data caches: languages, countries, tax rule groups, shops and image types.
#include "donnees/workers/sqlite/worker_boutique_sqlite.h"
#include "donnees/workers/sqlite/worker_image_type_sqlite.h"
#include "donnees/workers/sqlite/worker_langue_sqlite.h"
#include "donnees/workers/sqlite/worker_pays_sqlite.h"
#include "donnees/workers/sqlite/worker_taxe_sqlite.h"
#include "fixture_cache.h"

namespace {

using tests::attendre;

// The codes come from the name: "Français" gives "fr". The default-language flag is not set here,
// so a true value read back does not come from this helper.
Langue langue(qint64 id, const QString& nom, bool active)
{
    Langue l;
    l.idLangue = id;
    l.nom = nom;
    l.isoCode = nom.left(2).toLower();
    l.languageCode = l.isoCode;
    l.active = active;
    l.direction = QStringLiteral("ltr");
    l.dateFormatLite = QStringLiteral("d/m/Y");
    l.dateFormatFull = QStringLiteral("d/m/Y H:i:s");
    return l;
}

// Its postcode format stays empty: stored as '' in a NOT NULL column, not as NULL.
Pays pays(qint64 id, bool actif)
{
    // The name is left out because the cache receives names separately, as translations. A test
    // comparing a whole country has to fill it in first.
    Pays p;
    p.idPays = id;
    p.isoCode = QStringLiteral("P%1").arg(id);
    p.actif = actif;
    p.dateAdd = DateHeure::local(2024, 1, 2, 3, 4, 5);
    p.dateUpd = DateHeure::local(2024, 6, 7, 8, 9, 10);
    return p;
}

// The dates and the rate are fixed, so two calls with the same arguments give equal groups and a
// test can compare what it reads with a new call.
GroupeTaxes groupe(qint64 id, const QString& nom, bool active)
{
    GroupeTaxes g;
    g.id = id;
    g.nom = nom;
    g.active = active;
    g.taux = 20.0;
    g.dateAdd = DateHeure::local(2023, 5, 1);
    return g;
}

// Adds nothing to the shared fixture; it only gives these tests their own suite name.
class WorkersReferencesTest : public tests::CacheTest {};

TEST_F(WorkersReferencesTest, LanguagesReadActiveOnesByIdAndSynchroniseToTheShopList)
{
    WorkerLangueSqlite worker(base);
    // Given in the order 3, 1, 2 with 2 inactive. Reading must return 1 then 3, whereas the count
    // further down includes the inactive language and gives 3.
    attendre(worker.sauvegarderLangues({langue(3, "Español", true), langue(1, "Français", true), langue(2, "English", false)}));
    const auto lues = attendre(worker.lireLangues());
    ASSERT_EQ(lues.size(), 2);
    EXPECT_EQ(lues[0].idLangue, 1);
    // Set by the reading, since the saved language did not carry it.
    EXPECT_TRUE(lues[0].estParDefaut);
    EXPECT_EQ(lues[1].nom, QStringLiteral("Español"));
    EXPECT_EQ(attendre(worker.compterLangues()), 3);

    // Unlike a save, a synchronisation deletes what its list lacks, so an empty list empties the
    // table.
    attendre(worker.synchroniserLangues({langue(1, "Français", true)}));
    EXPECT_EQ(colonne("SELECT id_lang FROM ps_lang"), QVariantList{1});
    attendre(worker.synchroniserLangues({}));
    EXPECT_EQ(attendre(worker.compterLangues()), 0);
}

TEST_F(WorkersReferencesTest, CountriesJoinTheirNameInTheAskedLanguageAndLoseItWithTheCountry)
{
    WorkerPaysSqlite worker(base);
    EXPECT_EQ(attendre(worker.compterPays()), 0);
    // Country 30 has no name in any language, 21 is inactive, and 8 has names in two languages but
    // must be read only once.
    attendre(worker.synchroniserPays({pays(8, true), pays(21, false), pays(30, true)},
                                     {{8, 1, "France"}, {21, 1, "Allemagne"}, {8, 2, "France (en)"}}));

    const auto enFrancais = attendre(worker.lirePays());
    ASSERT_EQ(enFrancais.size(), 3) << "inactive countries are read too";
    // The order follows the name: empty for 30, then Allemagne for 21, then France for 8.
    EXPECT_EQ(enFrancais[0].idPays, 30) << "no name sorts first";
    EXPECT_EQ(enFrancais[0].nom, QString());
    EXPECT_EQ(enFrancais[1].nom, QStringLiteral("Allemagne"));
    // Compares the whole country, dates included. The lambda is called on the spot to build the
    // expected value with its name.
    EXPECT_EQ(enFrancais[2], [] {
        Pays p = pays(8, true);
        p.nom = QStringLiteral("France");
        return p;
    }());

    // No name exists in language 5, and the missing translation is read as an empty name.
    for (const Pays& p : attendre(worker.lirePays(5)))
        EXPECT_EQ(p.nom, QString());

    // Countries 8 and 21 are absent and go with all their names. Country 30 never had one, so the
    // name table ends empty.
    attendre(worker.synchroniserPays({pays(30, true)}, {}));
    EXPECT_EQ(colonne("SELECT id_country FROM ps_country"), QVariantList{30});
    EXPECT_EQ(compter("ps_country_lang"), 0);
    EXPECT_EQ(attendre(worker.compterPays()), 1);
}

TEST_F(WorkersReferencesTest, TaxGroupsListInactiveOnesAndAnEmptySynchronisationEmptiesThem)
{
    WorkerTaxeSqlite worker(base);
    attendre(worker.synchroniserGroupesTaxes({groupe(1, "TVA 20", true), groupe(2, "Ancienne", false), groupe(9, "A", true)}));
    const auto groupes = attendre(worker.lireGroupesTaxes());
    ASSERT_EQ(groupes.size(), 3);
    // Sorted by name, not by id: A is group 9, and the inactive group 2 sits between the two
    // active ones.
    EXPECT_EQ(groupes[0].nom, QStringLiteral("A"));
    EXPECT_EQ(groupes[2], groupe(1, "TVA 20", true));

    attendre(worker.synchroniserGroupesTaxes({groupe(2, "Ancienne", false)}));
    EXPECT_EQ(colonne("SELECT id_tax_rules_group FROM ps_tax_rules_group"), QVariantList{2});
    attendre(worker.synchroniserGroupesTaxes({}));
    EXPECT_EQ(attendre(worker.compterGroupesTaxes()), 0);
}

TEST_F(WorkersReferencesTest, ShopsReadActiveOnesByName)
{
    WorkerBoutiqueSqlite worker(base);
    attendre(worker.synchroniserBoutiques({{1, "Zeta", 1, true}, {2, "Alpha", 1, true}, {3, "Fermée", 2, false}}));
    // The closed shop is left out of the reading but is still counted below, so the count can
    // exceed the size of the list.
    const auto boutiques = attendre(worker.lireBoutiques());
    ASSERT_EQ(boutiques.size(), 2);
    EXPECT_EQ(boutiques[0], (Boutique{2, "Alpha", 1, true}));
    EXPECT_EQ(boutiques[1].nom, QStringLiteral("Zeta"));
    EXPECT_EQ(attendre(worker.compterBoutiques()), 3);

    attendre(worker.synchroniserBoutiques({{2, "Alpha", 1, true}}));
    EXPECT_EQ(attendre(worker.compterBoutiques()), 1);
}

TEST_F(WorkersReferencesTest, ImageTypeFlagsRoundTrip)
{
    WorkerImageTypeSqlite worker(base);
    const TypeImage aucun{4, "small", 98, 98, false, false, false, false, false};
    const TypeImage produits{7, "home", 250, 250, false, true, false, false, true};
    attendre(worker.synchroniserTypesImages({produits, aucun}));
    // Adding a NULL would make the sum NULL, so a result of 0 shows that the five flags are stored
    // as real zeros.
    EXPECT_EQ(colonne("SELECT categories + products + manufacturers + suppliers + stores FROM ps_image_type WHERE id_image_type = 4"),
              QVariantList{0});
    // Type 7 comes before type 4, so the reading does not follow the ids.
    EXPECT_EQ(attendre(worker.lireTypesImages()), (QList<TypeImage>{produits, aucun}));

    attendre(worker.viderTout());
    EXPECT_EQ(attendre(worker.compterTypesImages()), 0);
}

} // namespace
