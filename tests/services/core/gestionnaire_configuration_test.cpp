// The configuration manager: lists loaded once from the local store, the selections and their
// signals, the memory caches and counters, the best image types and the tax conversions.
#include "config/exceptions.h"
#include "donnees/workers/sqlite/worker_boutique_sqlite.h"
#include "donnees/workers/sqlite/worker_config_sqlite.h"
#include "donnees/workers/sqlite/worker_image_type_sqlite.h"
#include "donnees/workers/sqlite/worker_langue_sqlite.h"
#include "donnees/workers/sqlite/worker_taxe_sqlite.h"
#include "plateforme/traductions.h"
#include "services/core/environnement_serveurs.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using tests::attendre;

// Every text is derived from the id, so a test can recognise a row by it: id 2 gives the name
// "Langue 2" and the iso code "l2".
Langue langueConfig(qint64 id)
{
    Langue l;
    l.idLangue = id;
    l.nom = QStringLiteral("Langue %1").arg(id);
    l.isoCode = QStringLiteral("l%1").arg(id);
    l.languageCode = QStringLiteral("l%1-xx").arg(id);
    l.active = true;
    l.direction = QStringLiteral("ltr");
    l.dateFormatLite = QStringLiteral("d/m/Y");
    l.dateFormatFull = QStringLiteral("d/m/Y H:i:s");
    return l;
}

// Only the id and the name vary; the group is 1 and the shop is active in every case here.
Boutique boutiqueConfig(qint64 id, const QString& nom)
{
    return Boutique{.idShop = id, .nom = nom, .idShopGroup = 1, .active = true};
}

// An empty rate is not a rate of 0.0: the conversion test expects a warning for the first and a
// plain rounding for the second.
GroupeTaxes groupeConfig(qint64 id, const QString& nom, std::optional<double> taux)
{
    GroupeTaxes g;
    g.id = id;
    g.nom = nom;
    g.active = true;
    g.taux = taux;
    g.dateAdd = DateHeure::local(2025, 1, 1);
    return g;
}

// The two flags decide which choice a type can take part in. The products flag defaults to false,
// so a type made with four arguments is not offered for products.
TypeImage typeImageConfig(const QString& nom, qint64 largeur, qint64 hauteur, bool categories, bool produits = false)
{
    // The counter lives as long as the process and each call takes the next value, so no two types
    // share an id. The values depend on which tests ran before; a test must compare names, not
    // ids.
    static qint64 id = 0;
    return TypeImage{.id = ++id, .nom = nom, .width = largeur, .height = hauteur, .categories = categories,
                     .products = produits};
}

// Runs the manager on a real local database. The helpers write through the workers, behind the
// manager's back, and that is how a test tells what the manager holds in memory from what is
// stored.
class ConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.installer();
        // This is the database the manager itself works on, so it can only be fetched once the
        // environment is installed. Rows written through it are seen by the manager's next read,
        // and closing it makes the manager's own reads and writes fail.
        base = env.worker->database();
        reglages = std::make_unique<WorkerConfigSqlite>(base);
    }
    void TearDown() override { env.retirer(); }

    GestionnaireConfiguration& configuration() { return *env.configuration; }
    // Keeps the order of the ids given, so a test can store them unsorted and check that the
    // choice does not depend on their position.
    void langues(const QList<qint64>& ids)
    {
        QList<Langue> liste;
        for (const qint64 id : ids)
            liste.append(langueConfig(id));
        attendre(WorkerLangueSqlite(base).synchroniserLangues(liste));
    }
    void boutiques(const QList<Boutique>& liste) { attendre(WorkerBoutiqueSqlite(base).synchroniserBoutiques(liste)); }
    // Gives the raw stored text, so ids come back as strings such as "2". An absent key gives an
    // empty optional, which differs from a stored "0".
    std::optional<QString> reglage(const QString& cle) { return attendre(reglages->lireConfig(cle)); }
    // Fills the shop-bound caches with one item each.
    void remplirCaches()
    {
        // Default-built items are enough: the tests only look at whether each optional holds a
        // value. The countries are filled along with the rest as a counter-example, since they
        // must outlive a change of shop.
        configuration().categories = QList<Categorie>{Categorie{}};
        configuration().groupesAttributs = QList<GroupeAttribut>{GroupeAttribut{}};
        configuration().caracteristiques = QList<GroupeCaracteristique>{GroupeCaracteristique{}};
        configuration().prixSpeciaux = PrixSpeciauxParProduit{{5, {{0, {PrixSpecial{}}}}}};
        configuration().pays = QList<Pays>{Pays{}};
    }

    // Declared first and so destroyed last, after the settings worker and the database pointer
    // below have let go.
    tests::EnvironnementServeurs env;
    std::shared_ptr<BaseSqlite> base;
    std::unique_ptr<WorkerConfigSqlite> reglages;
};

TEST(GestionnaireConfigurationSansBase, LaConstructionDemandeLaBaseOuverte)
{
    tests::BaseTemporaire b;
    // The worker is handed over without any database having been opened through it, which is the
    // condition under test.
    WorkerSqlite& worker = b.nouveauWorker();
    try {
        tests::creerGestionnaireConfiguration(b.debug, worker);
        // Without this line a constructor that throws nothing would let the test pass.
        ADD_FAILURE() << "built without an open database";
    } catch (const ErreurSimple& erreur) {
        EXPECT_EQ(erreur.message(), traduire("erreurs.base_donnees_non_initialisee"));
    }
}

TEST_F(ConfigurationTest, LeChoixDeBoutiqueEstStockeEtSignaleSeulementQuandIlChange)
{
    // Stored with shop 2 first, so finding shop 1 at the head of the list shows that the order
    // comes from the load and not from the insertion.
    boutiques({boutiqueConfig(2, "Deux"), boutiqueConfig(1, "Une")});
    // The answer comes from the list in memory: it is false although two shops are stored, and
    // turns true once the list has been read.
    EXPECT_FALSE(configuration().estMultiBoutique()); // not loaded yet
    EXPECT_EQ(attendre(configuration().obtenirBoutiques()).first().idShop, 1);
    EXPECT_TRUE(configuration().estMultiBoutique());

    QSignalSpy changements(&configuration(), &GestionnaireConfiguration::changementBoutiqueStream);
    // A listener finds the shop-bound caches already dropped.
    bool cachesVides = false;
    // Without a receiver object the lambda runs directly while the signal is being emitted. It
    // therefore records the caches as a listener would find them; a check made after the call
    // could not tell whether they were dropped before or after the signal.
    QObject::connect(&configuration(), &GestionnaireConfiguration::changementBoutiqueStream, [this, &cachesVides] {
        cachesVides = !configuration().categories && !configuration().groupesAttributs && !configuration().caracteristiques &&
                      !configuration().prixSpeciaux;
    });

    remplirCaches();
    attendre(configuration().definirBoutiqueSelectionnee(boutiqueConfig(2, "Deux")));
    EXPECT_EQ(reglage("id_boutique_selectionnee"), "2");
    ASSERT_EQ(changements.size(), 1);
    // Taking the signal out empties the spy, so the later checks count only what came after this
    // point.
    EXPECT_EQ(changements.takeFirst().at(0).toInt(), 2);
    EXPECT_TRUE(cachesVides);
    EXPECT_TRUE(configuration().pays.has_value()); // not bound to a shop
    EXPECT_EQ(configuration().compteurBoutique(), 1);
    EXPECT_EQ(configuration().lireBoutiqueSelectionnee()->nom, "Deux");

    // The same shop again: written again, nothing else.
    remplirCaches();
    // The stored value is removed directly, while the manager still remembers shop 2. Its return
    // below proves that the same choice is written even though it neither signals, counts nor
    // drops a cache.
    attendre(reglages->supprimerBoutiqueSelectionnee());
    attendre(configuration().definirBoutiqueSelectionnee(boutiqueConfig(2, "Deux")));
    EXPECT_EQ(reglage("id_boutique_selectionnee"), "2");
    EXPECT_TRUE(changements.isEmpty());
    EXPECT_EQ(configuration().compteurBoutique(), 1);
    EXPECT_TRUE(configuration().categories.has_value());
    EXPECT_TRUE(configuration().prixSpeciaux.has_value());

    // Every shop: stored as 0, no shop selected.
    attendre(configuration().definirBoutiqueSelectionnee(std::nullopt));
    // Choosing every shop leaves a "0" in the store, and the signal carries 0 too. Removing the
    // selection, at the end of this test, leaves no key at all.
    EXPECT_EQ(reglage("id_boutique_selectionnee"), "0");
    ASSERT_EQ(changements.size(), 1);
    EXPECT_EQ(changements.takeFirst().at(0).toInt(), 0);
    EXPECT_FALSE(configuration().lireBoutiqueSelectionnee().has_value());

    // After the memory is emptied, the same choice counts as a change.
    configuration().viderCacheMemoire();
    // This counter follows the emptying of the memory and is separate from the shop counter, which
    // moves with the choices.
    EXPECT_EQ(configuration().compteurCache(), 1);
    attendre(configuration().definirBoutiqueSelectionnee(std::nullopt));
    EXPECT_EQ(changements.size(), 1);
    // One step for each signalled change: shop 2, then every shop, then every shop again after the
    // emptying. The repeated choice of shop 2 added nothing.
    EXPECT_EQ(configuration().compteurBoutique(), 3);

    attendre(configuration().supprimerBoutiqueSelectionnee());
    EXPECT_FALSE(reglage("id_boutique_selectionnee").has_value());
    EXPECT_FALSE(attendre(configuration().lireIdBoutiqueSelectionnee()).has_value());
}

TEST_F(ConfigurationTest, LaLangueParDefautEstChoisieAuChargementSansSignal)
{
    // One spy watches all three cases, so a single signal sent by any of the loads would fail the
    // check after the loop.
    QSignalSpy changements(&configuration(), &GestionnaireConfiguration::changementLangueStream);
    struct Cas {
        const char* nom;
        QList<qint64> langues;
        std::optional<qint64> choisie;
    };
    const std::vector<Cas> cas = {
        {"aucune langue active", {}, std::nullopt},
        {"2 et 3, aucune par defaut", {3, 2}, 2},
        {"la langue 1 est celle par defaut", {3, 1, 2}, 1},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        langues(c.langues);
        // Without this the languages and the choice of the previous case would still be in memory,
        // and the new rows would not be looked at.
        configuration().viderCacheMemoire();
        attendre(configuration().prechargerLangues());
        EXPECT_EQ(attendre(configuration().obtenirLangues()).size(), c.langues.size());
        const std::optional<Langue> choisie = configuration().lireLangueSelectionnee();
        EXPECT_EQ(choisie ? std::optional<qint64>(choisie->idLangue) : std::nullopt, c.choisie);
        // With no language at all the id still reads 1 while the language itself is empty. The id
        // alone therefore does not tell whether language 1 is really selected.
        EXPECT_EQ(configuration().lireIdLangueSelectionnee(), c.choisie.value_or(1));
    }
    EXPECT_TRUE(changements.isEmpty());

    // A choice signals once; a forced reload keeps it and signals the reload.
    QSignalSpy rechargees(&configuration(), &GestionnaireConfiguration::languesRechargeesStream);
    // The last case left language 1 selected, so the first call is a real change and the second,
    // with the same language, is not.
    configuration().sauvegarderLangueSelectionnee(langueConfig(3));
    configuration().sauvegarderLangueSelectionnee(langueConfig(3));
    EXPECT_EQ(changements.size(), 1);
    attendre(configuration().forcerRechargementLangues());
    // Language 1 is stored and would be picked on a fresh load, so reading 3 shows that the reload
    // respects the earlier choice.
    EXPECT_EQ(configuration().lireIdLangueSelectionnee(), 3);
    EXPECT_EQ(rechargees.size(), 1);

    EXPECT_EQ(attendre(configuration().lireLangueParId(2))->nom, "Langue 2");
    env.debug->viderMessages();
    // An unknown id is reported in the journal and answered with an empty optional; nothing is
    // thrown to the caller.
    EXPECT_FALSE(attendre(configuration().lireLangueParId(9)).has_value());
    EXPECT_EQ(env.journal(NiveauDebug::erreur),
              QStringList{traduire("erreurs.erreur_recuperation_donnees",
                                   {{"details", "langue ID 9: " + traduire("erreurs.langue_introuvable", {{"id", 9}})}})});
}

TEST_F(ConfigurationTest, UnChargementEchoueLaisseUneListeVideJusquALInvalidation)
{
    boutiques({boutiqueConfig(1, "Une")});
    // Renaming the table makes the read fail but keeps the shop's row, so undoing it brings back a
    // readable list without storing anything again.
    env.base.requete("ALTER TABLE ps_shop RENAME TO ps_shop_cache");
    EXPECT_TRUE(attendre(configuration().obtenirBoutiques()).isEmpty());
    env.base.requete("ALTER TABLE ps_shop_cache RENAME TO ps_shop");
    EXPECT_TRUE(attendre(configuration().obtenirBoutiques()).isEmpty()); // no new read
    // Two calls but one error: the empty list left by the failure counts as loaded, so the second
    // call does not reach the database even though the table is back.
    EXPECT_EQ(env.journal(NiveauDebug::erreur).size(), 1);
    EXPECT_TRUE(env.journal(NiveauDebug::erreur).first().startsWith(
        traduire("erreurs.erreur_prechargement_boutiques", {{"details", ""}})));

    // Only this lets the manager read again; the same call then finds the one shop that was there
    // all along.
    configuration().invaliderCacheBoutiques();
    EXPECT_EQ(attendre(configuration().obtenirBoutiques()).size(), 1);
    // The first non-empty load is told once for the process.
    const QString charge = traduire("logs_debug.chargement_depuis_cache",
                                    {{"type", traduire("commun.entites.boutique_pluriel")}, {"count", 1}});
    QSignalSpy rechargees(&configuration(), &GestionnaireConfiguration::boutiquesRechargeesStream);
    // Written directly and not through the manager, so the id found in its field below can only
    // come from the forced reload.
    attendre(reglages->sauvegarderIdBoutiqueSelectionnee(1));
    attendre(configuration().forcerRechargementBoutiques());
    EXPECT_EQ(env.journal(NiveauDebug::info).count(charge), 1);
    EXPECT_TRUE(env.journal(NiveauDebug::succes).contains("🏪 Cache boutiques rechargé: 1 boutique(s) [1]"));
    EXPECT_EQ(configuration().idBoutiqueSelectionnee, 1);
    EXPECT_EQ(rechargees.size(), 1);
}

TEST_F(ConfigurationTest, LesReglagesSontPrechargesEtLeGroupeDeTaxeSurvitAuVidage)
{
    // The settings are all stored before the start-up read, which must bring them into memory in
    // one go.
    attendre(reglages->sauvegarderMeilleurTypeImageCategories("cat_default"));
    attendre(reglages->sauvegarderMeilleurTypeImageProduits("home_default"));
    attendre(reglages->sauvegarderMeilleurGroupeTaxeProduits(4));
    attendre(reglages->sauvegarderIdBoutiqueSelectionnee(2));
    attendre(reglages->sauvegarderIdPaysParDefaut(8));
    attendre(configuration().prechargerTypesImagesOptimaux());
    // These two fields are read without going through a getter, so it is the start-up read that
    // has filled them.
    EXPECT_EQ(configuration().idBoutiqueSelectionnee, 2);
    EXPECT_EQ(configuration().idPaysParDefaut, 8);
    EXPECT_EQ(env.journal(NiveauDebug::succes), QStringList{traduire("messages_services_config.service_configuration_initialise")});

    // Changed behind the manager's back: what it holds in memory wins until emptied.
    attendre(reglages->sauvegarderMeilleurTypeImageCategories("small_default"));
    attendre(reglages->sauvegarderMeilleurGroupeTaxeProduits(6));
    EXPECT_EQ(attendre(configuration().lireMeilleurTypeImageCategories()), "cat_default");
    // No type was ever stored for brands, and that gives an empty answer, not a default name.
    EXPECT_FALSE(attendre(configuration().lireMeilleurTypeImageMarques()).has_value());
    configuration().viderCacheMemoire();
    EXPECT_FALSE(configuration().idPaysParDefaut.has_value());
    EXPECT_EQ(attendre(configuration().lireMeilleurTypeImageCategories()), "small_default");
    // The store says 6 and the memory has been emptied, yet 4 is still returned: the emptying
    // spares the tax group, while the image type just above was read again.
    EXPECT_EQ(attendre(configuration().lireMeilleurGroupeTaxeProduits()), 4);
    EXPECT_EQ(attendre(configuration().lireIdBoutiqueSelectionnee()), 2);

    // Saving signals every time, also the same id; withdrawing signals none.
    QSignalSpy taxes(&configuration(), &GestionnaireConfiguration::changementTaxeStream);
    attendre(configuration().sauvegarderMeilleurGroupeTaxeProduits(4));
    attendre(configuration().sauvegarderMeilleurGroupeTaxeProduits(4));
    attendre(configuration().retirerMeilleurGroupeTaxeProduits());
    // Two saves of 4 and one withdrawal make three signals. The withdrawal does signal, with an
    // empty value in place of an id.
    ASSERT_EQ(taxes.size(), 3);
    EXPECT_EQ(taxes.at(0).at(0).value<std::optional<int>>(), 4);
    EXPECT_FALSE(taxes.at(2).at(0).value<std::optional<int>>().has_value());
    EXPECT_FALSE(reglage("meilleur_groupe_taxe_produits").has_value());

    // A failing start-up read is logged and stops the start-up.
    env.worker->database()->fermer();
    env.debug->viderMessages();
    // The error reaches the caller here, unlike a failed load of the shop list, which is turned
    // into an empty list.
    EXPECT_ANY_THROW(attendre(configuration().prechargerTypesImagesOptimaux()));
    EXPECT_EQ(env.journal(NiveauDebug::erreur).size(), 1);
}

// Closeness is the gap between areas, not between sides. Against 150² = 22500, the product types
// of 6400, 4200 and 5600 are 16100, 18300 and 16900 away, so b_80 wins. The 98² type, at 12896,
// would be closer but is not flagged for products, which shows that the flag filters first.
TEST_F(ConfigurationTest, LeMeilleurTypeDImageEstLePlusProcheDeLaTailleVisee)
{
    // 45², 80² and 98² are 2875, 1500 and 4704 away from 70²; 70×60 and 70×80 tie at 700.
    const QList<TypeImage> types = {typeImageConfig("a_45", 45, 45, true), typeImageConfig("b_80", 80, 80, true, true),
                                    typeImageConfig("c_98", 98, 98, true), typeImageConfig("d_70x60", 70, 60, false, true),
                                    typeImageConfig("e_70x80", 70, 80, false, true)};
    // The first three types are those flagged for categories; with a target of 4900, 80² = 6400 is
    // the nearest of them.
    EXPECT_EQ(attendre(configuration().calculerEtSauvegarderMeilleurTypeImage(types.mid(0, 3))), "b_80");
    EXPECT_EQ(reglage("meilleur_type_image_categories"), "b_80");
    EXPECT_EQ(env.journal(NiveauDebug::succes).last(),
              traduire("messages_debug.meilleur_type_image_calcule_sauvegarde", {{"type", "b_80"}, {"largeur", 80}, {"hauteur", 80}}));

    // For products (150²): 80² is the closest of the three product types.
    EXPECT_EQ(attendre(configuration().calculerEtSauvegarderMeilleurTypeImageProduits(types)), "b_80");
    const QList<TypeImage> egaux = {typeImageConfig("x_70x60", 70, 60, true), typeImageConfig("y_70x80", 70, 80, true)};
    // 4200 and 5600 are both 700 away from 4900, and the first of the list is kept. This also
    // stores x_70x60, the name the end of the test expects to find again.
    EXPECT_EQ(attendre(configuration().calculerEtSauvegarderMeilleurTypeImage(egaux)), "x_70x60");

    // No type for brands: a warning, the stored name kept.
    attendre(configuration().sauvegarderMeilleurTypeImageMarques("marque_default"));
    env.debug->viderMessages();
    // None of the types is flagged for brands, so there is nothing to compare and nothing is
    // written over the stored name.
    EXPECT_FALSE(attendre(configuration().calculerEtSauvegarderMeilleurTypeImageMarques(types)).has_value());
    EXPECT_EQ(env.journal(NiveauDebug::avertissement),
              QStringList{traduire("messages_services_config.aucun_type_image_trouve", {{"entity", "marques/fabricants"}})});
    EXPECT_EQ(attendre(configuration().lireMeilleurTypeImageMarques()), "marque_default");

    // A failed write: logged by the writer, then by the choice; nothing returned.
    env.worker->database()->fermer();
    env.debug->viderMessages();
    // The choice itself would succeed and give b_80; it is the write that fails, and the caller
    // gets an empty answer so as not to take an unsaved name for a saved one.
    EXPECT_FALSE(attendre(configuration().calculerEtSauvegarderMeilleurTypeImage(types)).has_value());
    const QStringList erreurs = env.journal(NiveauDebug::erreur);
    ASSERT_EQ(erreurs.size(), 2);
    EXPECT_TRUE(erreurs[0].startsWith(traduire("erreurs.erreur_sauvegarde_donnees", {{"details", "meilleur type image: "}})));
    EXPECT_TRUE(erreurs[1].startsWith(traduire("erreurs.erreur_calcul_donnees", {{"details", "meilleur type image: "}})));
    // Answered from memory, as the database is closed. It is still the last name that was really
    // saved, so the failed choice of b_80 did not replace it.
    EXPECT_EQ(attendre(configuration().lireMeilleurTypeImageCategories()), "x_70x60");
}

TEST_F(ConfigurationTest, LesPrixSeConvertissentAuTauxDuGroupe)
{
    // The same price is converted both ways: taken as net to get ttc, then taken as gross to get
    // ht. At 20 %, 10.0 gives 12.0 one way and about 8.333333 the other.
    struct Cas {
        const char* nom;
        QList<GroupeTaxes> groupes;
        qint64 idGroupe;
        double prix;
        double ttc;
        double ht;
        bool avertissement;
    };
    // A zero rate still rounds to six decimals, so 1.23456789 becomes 1.234568. An unknown group
    // or one without a rate returns the price as it is with a warning, whereas an empty list of
    // groups returns it silently.
    const std::vector<Cas> cas = {
        {"20 %", {groupeConfig(1, "FR 20", 20.0)}, 1, 10.0, 12.0, 10.0 / 1.2, false},
        {"taux nul: arrondi", {groupeConfig(1, "Zéro", 0.0)}, 1, 1.23456789, 1.234568, 1.234568, false},
        {"groupe inconnu", {groupeConfig(1, "FR 20", 20.0)}, 7, 10.0, 10.0, 10.0, true},
        {"groupe sans taux", {groupeConfig(1, "Sans", std::nullopt)}, 1, 10.0, 10.0, 10.0, true},
        {"aucun groupe", {}, 1, 10.0, 10.0, 10.0, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        attendre(WorkerTaxeSqlite(base).synchroniserGroupesTaxes(c.groupes));
        // The groups are kept in memory once loaded, so each case must force a reload to be seen.
        attendre(configuration().forcerRechargementGroupesTaxes());
        // Cleared after the reload, so that only messages from the two conversions are counted.
        env.debug->viderMessages();
        EXPECT_DOUBLE_EQ(attendre(configuration().calculerPrixTTC(c.idGroupe, c.prix)), c.ttc);
        // The tolerance leaves room for a result rounded to six decimals: 8.333333 is about 3.3e-7
        // away from 10.0 / 1.2.
        EXPECT_NEAR(attendre(configuration().calculerPrixHT(c.idGroupe, c.prix)), c.ht, 1e-6);
        // Two warnings, as each of the two conversions gives its own.
        EXPECT_EQ(env.journal(NiveauDebug::avertissement).size(), c.avertissement ? 2 : 0);
    }
    attendre(WorkerTaxeSqlite(base).synchroniserGroupesTaxes({groupeConfig(1, "FR 20", 20.0)}));
    attendre(configuration().forcerRechargementGroupesTaxes());
    // The way back of the first case: 12.0 with tax returns to exactly 10.0 without.
    EXPECT_DOUBLE_EQ(attendre(configuration().calculerPrixHT(1, 12.0)), 10.0);
}

} // namespace
