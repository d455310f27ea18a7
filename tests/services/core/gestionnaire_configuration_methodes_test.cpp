// The method table: its default, the stored JSON read leniently and written whole, the presets,
// the refusals, the counts, and the products mode copied onto the profile in use.
#include "config/exceptions.h"
#include "plateforme/json_ordonne.h"
#include "plateforme/traductions.h"
#include "services/core/environnement_serveurs.h"
#include "services/core/travaux_connexion_serveur.h"

#include <gtest/gtest.h>

namespace {

using tests::attendre;
using O = TypeOperation;
using M = MethodeOperation;

class MethodesTest : public ::testing::Test {
protected:
    void SetUp() override { env.installer(); }
    void TearDown() override { env.retirer(); }

    // Bypasses the manager; an empty list means that nothing has been saved yet.
    QList<Ligne> ligneStockee()
    {
        return env.base.requete(QStringLiteral("SELECT valeur, type FROM config WHERE cle = 'configuration_methodes'"));
    }
    void stocker(const QString& texte)
    {
        // REPLACE lets a test plant one text after another under the same key without deleting the
        // previous one.
        env.base.requete(QStringLiteral("INSERT OR REPLACE INTO config (cle, valeur, type, date_creation, date_modification) "
                                        "VALUES ('configuration_methodes', ?, 'json', '', '')"),
                         {texte});
    }
    // A manager built as at start-up, on what the table holds now.
    std::unique_ptr<GestionnaireConfigurationMethodes> recharger()
    {
        // Loading is explicit, so its messages land in the shared log at this point; env.methodes
        // keeps its own table untouched.
        auto methodes = std::make_unique<GestionnaireConfigurationMethodes>(env.debug, env.worker);
        attendre(methodes->chargerConfigurationMethodes());
        return methodes;
    }
    // The figures expected in these tests add up to 33 operations each time, for example 14 + 18 +
    // 1 or 0 + 32 + 1.
    static MapOrdonnee<QString, int> statistiques(int api, int bdd, int apiSeul)
    {
        return {{QStringLiteral("API"), api}, {QStringLiteral("Base de données"), bdd}, {QStringLiteral("API seul"), apiSeul}};
    }

    tests::EnvironnementServeurs env;
};

TEST_F(MethodesTest, UnPremierDemarrageSuitLaTableParDefautSansRienEcrire)
{
    const auto methodes = recharger();
    EXPECT_EQ(methodes->lireMethode(O::recupererProduits), M::baseDonnees);
    EXPECT_EQ(methodes->lireMethode(O::ajouterProduit), M::api);
    EXPECT_EQ(methodes->lireModeRecuperation(), ModeRecuperationDonnees::lazy);
    EXPECT_EQ(methodes->lireStatistiquesUtilisation(), statistiques(14, 18, 1));
    // Falling back to the defaults must not save them: the row appears only once something is
    // changed.
    EXPECT_TRUE(ligneStockee().isEmpty());
    // Compares the whole log in order, so an extra message would fail the test too. The installer
    // emptied it beforehand, and journal() drops the notice that this leaves.
    EXPECT_EQ(env.journal(),
              QStringList({"avertissement|" + traduire("messages_services_config.aucune_configuration_trouvee_utilisation_defaut"),
                           "succes|" + traduire("messages_services_config.service_configuration_methodes_initialise")}));
}

TEST_F(MethodesTest, UnPresetEstEcritEnJsonEtRetrouveAuRedemarrage)
{
    attendre(env.methodes->configurerApiPourTout());
    const QList<Ligne> lignes = ligneStockee();
    // Fatal because the following lines index the first row.
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_EQ(lignes[0].valeur("type").toString(), "json");
    const QString texte = lignes[0].valeur("valeur").toString();
    EXPECT_FALSE(texte.contains(u'\n'));
    const Ligne json = lireJson(texte.toUtf8()).value<Ligne>();
    EXPECT_EQ(json.valeur("methodes").value<Ligne>().valeur("recupererProduits").toString(), "api");
    // The preset asks for the API everywhere, yet this operation keeps its own apiSeul value.
    EXPECT_EQ(json.valeur("methodes").value<Ligne>().valeur("gestionImages").toString(), "apiSeul");
    EXPECT_EQ(json.valeur("modes_recuperation").value<Ligne>().valeur("produits").toString(), "lazy");

    // Even with the API for everything, one operation stays under the database label: 31 + 1 + 1.
    // The database preset gives 0 + 32 + 1, and the mixed one returns to the default 14 + 18 + 1.
    EXPECT_EQ(recharger()->lireStatistiquesUtilisation(), statistiques(31, 1, 1));
    attendre(env.methodes->configurerBddPourTout());
    EXPECT_EQ(recharger()->lireStatistiquesUtilisation(), statistiques(0, 32, 1));
    attendre(env.methodes->configurerModeApiEtBdd());
    EXPECT_EQ(recharger()->lireStatistiquesUtilisation(), statistiques(14, 18, 1));
}

TEST_F(MethodesTest, LaTableStockeeEstLueSansCompleterCeQuiManque)
{
    struct Cas {
        const char* nom;
        QString stocke;
        // Only the operations worth checking; an empty list leaves just the products mode to
        // verify.
        std::vector<std::pair<O, M>> attendues;
        ModeRecuperationDonnees mode;
        bool erreur; // unreadable: the default table, an error logged
    };
    // In the first case only recupererProduits is stored, and the others do not fall back to the
    // default table: they read as api, except the two image operations with their exclusive
    // methods. An unknown method such as "ftp" also reads as api, and an unknown mode as lazy.
    // Text that cannot be used as a table brings the defaults back, so recupererProduits reads
    // baseDonnees.
    const std::vector<Cas> cas = {
        {"une seule operation", R"({"methodes":{"recupererProduits":"api"}})",
         {{O::recupererProduits, M::api}, {O::recupererCategories, M::api}, {O::modifierCommande, M::api},
          {O::gestionImages, M::apiSeul}, {O::legendesImages, M::bddSeul}},
         ModeRecuperationDonnees::lazy, false},
        {"methode inconnue", R"({"methodes":{"recupererMarques":"ftp"},"modes_recuperation":{"produits":"full"}})",
         {{O::recupererMarques, M::api}}, ModeRecuperationDonnees::full, false},
        {"forme plate", R"({"recupererClients":"baseDonnees"})", {{O::recupererClients, M::baseDonnees}},
         ModeRecuperationDonnees::lazy, false},
        {"mode inconnu", R"({"methodes":{},"modes_recuperation":{"produits":"tout"}})", {}, ModeRecuperationDonnees::lazy, false},
        {"pas du json", "{methodes", {{O::recupererProduits, M::baseDonnees}, {O::ajouterProduit, M::api}},
         ModeRecuperationDonnees::lazy, true},
        {"une liste", "[1,2]", {{O::recupererProduits, M::baseDonnees}}, ModeRecuperationDonnees::lazy, true},
        {"methodes en texte", R"({"methodes":"api"})", {{O::recupererProduits, M::baseDonnees}},
         ModeRecuperationDonnees::lazy, true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        stocker(c.stocke);
        // Emptied before the reload, so the error count below belongs to this case alone.
        env.debug->viderMessages();
        const auto methodes = recharger();
        for (const auto& [operation, methode] : c.attendues)
            EXPECT_EQ(methodes->lireMethode(operation), methode) << nomValeur(operation).toStdString();
        EXPECT_EQ(methodes->lireModeRecuperation(), c.mode);
        EXPECT_EQ(env.journal(NiveauDebug::erreur).size(), c.erreur ? 1 : 0);
        if (c.erreur)
            EXPECT_TRUE(env.journal(NiveauDebug::erreur).first().startsWith(
                traduire("erreurs.erreur_chargement", {{"details", ""}})));
        // Initialisation ends with its success message even after an unreadable text, because the
        // default table takes over.
        EXPECT_EQ(env.journal(NiveauDebug::succes).last(),
                  traduire("messages_services_config.service_configuration_methodes_initialise"));
    }
}

TEST_F(MethodesTest, UneMethodeQueLOperationNAdmetPasEstRefusee)
{
    // An accepted change away from the baseDonnees default, which the refusals below must leave in
    // place.
    attendre(env.methodes->definirMethode(O::recupererProduits, M::api));
    EXPECT_EQ(recharger()->lireMethode(O::recupererProduits), M::api);

    const QString refus = traduire("erreurs.methode_indisponible");
    // Each pair is refused for its operation, not for the method itself: api is accepted for
    // recupererProduits just above, yet not for gestionImages.
    for (const auto& [operation, methode] : {std::pair{O::gestionImages, M::api}, std::pair{O::recupererProduits, M::bddSeul}}) {
        env.debug->viderMessages();
        try {
            attendre(env.methodes->definirMethode(operation, methode));
            ADD_FAILURE() << "accepted " << nomValeur(methode).toStdString();
        } catch (const ErreurSimple& erreur) {
            EXPECT_EQ(erreur.message(), refus);
        }
        // Compares the full log: a refusal leaves exactly one error line, with the reason in its
        // details.
        EXPECT_EQ(env.journal(), QStringList{"erreur|" + traduire("erreurs.erreur_chargement", {{"details", refus}})});
    }
    // The memory is checked as well: a refused call must not change the table before it throws.
    EXPECT_EQ(env.methodes->lireMethode(O::gestionImages), M::apiSeul);
    EXPECT_EQ(env.methodes->lireMethode(O::recupererProduits), M::api);
}

TEST_F(MethodesTest, LePresetDUnModeDeConnexionRemplaceLaTableEtNEchoueJamais)
{
    // Starts from an all-API table, so that the mixed preset has something to replace.
    attendre(env.methodes->configurerApiPourTout());
    attendre(env.methodes->configurerMethodesSelonServeur(ModeConnexion::apiEtBdd, ModeRecuperationDonnees::full));
    const auto methodes = recharger();
    // Walks every value of the enum against a freshly built default table, so an operation added
    // later is covered without touching this test.
    for (const O operation : valeursEnum<O>())
        EXPECT_EQ(methodes->lireMethode(operation), ConfigurationMethodes().lireMethode(operation));
    EXPECT_EQ(methodes->lireModeRecuperation(), ModeRecuperationDonnees::full);

    // A failed save: the preset and its caller go on, the error logged twice (save, preset).
    env.worker->database()->fermer();
    env.debug->viderMessages();
    EXPECT_NO_THROW(attendre(env.methodes->configurerMethodesSelonServeur(ModeConnexion::apiSeul, ModeRecuperationDonnees::lazy)));
    const QStringList erreurs = env.journal(NiveauDebug::erreur);
    // Fatal because the second entry is indexed next.
    ASSERT_EQ(erreurs.size(), 2);
    EXPECT_TRUE(erreurs[1].startsWith(traduire("erreurs.erreur_configuration_methodes", {{"erreur", ""}})));
    // It was baseDonnees under the previous preset, so api can only come from the call whose save
    // failed.
    EXPECT_EQ(env.methodes->lireMethode(O::recupererProduits), M::api); // the table keeps the change
    // Unlike the preset tied to a connection mode, this one passes the failed save on to its
    // caller.
    EXPECT_THROW(attendre(env.methodes->configurerBddPourTout()), ErreurSimple);
}

TEST_F(MethodesTest, LesOperationsSontGroupeesParFamilleDansLOrdre)
{
    const auto familles = GestionnaireConfigurationMethodes::lireOperationsParCategorie();
    QStringList cles;
    QList<qsizetype> tailles;
    // Keys and sizes are collected in the map's own order, so the two lists compared below line up
    // by position.
    for (const auto& [cle, operations] : familles) {
        cles.append(cle);
        tailles.append(operations.size());
    }
    EXPECT_EQ(cles, QStringList({"commun.categories", "commun.produits", "commun.marques", "commun.fournisseurs",
                                 "commun.colonnes.attributs", "commun.colonnes.caracteristiques", "commun.clients",
                                 "commun.commandes", "commun.configuration", "commun.images"}));
    // Seven families of 4, then 2, 1 and 2: 33 operations, the same total as the usage counts.
    EXPECT_EQ(tailles, QList<qsizetype>({4, 4, 4, 4, 4, 4, 4, 2, 1, 2}));
    EXPECT_EQ(familles.valeur("commun.images"), QList<O>({O::gestionImages, O::legendesImages}));
}

// The products mode follows the profile in use, which keeps the user's routing.
TEST_F(MethodesTest, LeModeDesProduitsEstCopieSurLeProfilEnGardantLesMethodes)
{
    env.enregistrer(tests::profilServeur("a", "Alpha"), true);
    // Not the default for this operation, so a mode change that rebuilt the table would be
    // noticed.
    attendre(env.methodes->definirMethode(O::ajouterProduit, M::baseDonnees));
    attendre(env.methodes->definirModeRecuperation());
    EXPECT_EQ(env.lu("a").modeRecuperation, ModeRecuperationDonnees::full);
    EXPECT_EQ(env.methodes->lireModeRecuperation(), ModeRecuperationDonnees::full);
    EXPECT_EQ(env.methodes->lireMethode(O::ajouterProduit), M::baseDonnees);
    EXPECT_TRUE(env.journal(NiveauDebug::info).contains(traduire("messages_debug.mode_serveur_synchronise", {{"mode", "full"}})));

    // Without a current server: the one connected most recently.
    Serveur b = tests::profilServeur("b", "Bravo");
    // Bravo has the later date but is saved first, so choosing the last row inserted would pick
    // Charlie and fail.
    b.dateDerniereConnexion = DateHeure::local(2025, 3, 1);
    Serveur c = tests::profilServeur("c", "Charlie");
    c.dateDerniereConnexion = DateHeure::local(2025, 2, 1);
    env.enregistrer(b);
    env.enregistrer(c);
    // Alpha loses both its current mark and its date, so it cannot be chosen by either rule.
    env.base.requete("UPDATE serveurs SET est_actuel = 0, derniere_connexion = NULL WHERE identifiant = 'a'");
    // The rows were changed directly in the database, so a new manager is built on them.
    env.serveurs = std::make_shared<GestionnaireServeurs>(env.worker, env.debug, env.testConnexion);
    enregistrerTravauxConnexion(*env.serveurs, env.debug);
    // The method manager finds the server manager through the locator, so replacing env.serveurs
    // alone would not reach it.
    LocalisateurServices::instance().enregistrerSingleton<GestionnaireServeurs>(env.serveurs);
    attendre(env.methodes->definirModeRecuperationGlobal(ModeRecuperationDonnees::full));
    EXPECT_EQ(env.lu("b").modeRecuperation, ModeRecuperationDonnees::full);
    // Charlie keeps its lazy mode: the copy goes to a single profile, not to all of them.
    EXPECT_EQ(env.lu("c").modeRecuperation, ModeRecuperationDonnees::lazy);

    // No server manager: the mode is still set, the copy only warned about.
    LocalisateurServices::instance().desenregistrer<GestionnaireServeurs>();
    // Leaves only the messages of the next call, so the single warning counted below is its own.
    env.debug->viderMessages();
    EXPECT_NO_THROW(attendre(env.methodes->definirModeRecuperationGlobal(ModeRecuperationDonnees::lazy)));
    EXPECT_EQ(env.methodes->lireModeRecuperation(), ModeRecuperationDonnees::lazy);
    EXPECT_EQ(env.journal(NiveauDebug::avertissement).size(), 1);
}

} // namespace
