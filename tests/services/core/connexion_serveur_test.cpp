// Connecting a saved server against the shop double and the suite's MariaDB database: the
// current server and its states, the failures and cancellations, the automatic connection,
// the API address taken from the shop's own table, the reference codes' limits, and the
// shared connection closed with a deleted server.
#include "config/exceptions.h"
#include "config/limites_longueur_champs.h"
#include "donnees/workers/mysql/connexion_mysql.h"
#include "fixture_connexion.h"
#include "plateforme/traductions.h"
#include "services/core/travaux_connexion_serveur.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using tests::attendre;
using tests::ReponseProgrammee;

// Drives connection attempts through GestionnaireServeurs and checks what each one leaves behind:
// the current server, the stored states, the published signal, the journal and the column limits.
// A test saves its profiles with env.enregistrer, which also empties the log, connects by
// identifier, then rereads the rows through the worker instead of trusting what the manager holds.
// The limits of the reference codes live outside env and outlast a test, so SetUp resets them
// before each one. Tests that alter ps_product keep a TypesColonnesProduit in scope for as long as
// the altered columns are needed.
class ConnexionServeurTest : public tests::ConnexionTest {
protected:
    void SetUp() override
    {
        // Must come first: it prepares the database that the insertions below go to, and installs
        // env.
        ConnexionTest::SetUp();
        // Same four ids as the base fixture gives the shop double, so the API and database sides
        // of a profile describe the same categories.
        categoriesEnBase({1, 2, 3, 4});
        // Rebuilding env does not touch these limits: without the reset, the ean13 limit of 18 set
        // by one test would still be in place for the next.
        LimitesLongueurChamps::reinitialiserLimitesLongueurChamps();
    }

    // Dereferenced at each call, so it follows a test that replaces env.serveurs with a new
    // manager.
    GestionnaireServeurs& serveurs() { return *env.serveurs; }
    EtatConnexion etat(const QString& identifiant) { return env.lu(identifiant).etatConnexion; }
    // Reads through the worker, so it shows what is stored; nullopt means no server is marked
    // current.
    std::optional<QString> actuel()
    {
        const auto lu = attendre(env.worker->lireServeurActuel());
        return lu ? std::optional<QString>(lu->identifiant) : std::nullopt;
    }

    // The error the connection raised; fails the test when it succeeded.
    template <typename E>
    E echecConnexion(const QString& identifiant)
    {
        try {
            attendre(serveurs().connecterServeur(identifiant));
        } catch (const E& erreur) {
            return erreur;
        }
        ADD_FAILURE() << "connected " << identifiant.toStdString();
        throw std::logic_error("no failure");
    }

    // Column types of ps_product changed for one test, put back afterwards.
    struct TypesColonnesProduit {
        // Kept by reference for the destructor, so the database object must outlive this guard.
        tests::BaseTestMysql& base;
        explicit TypesColonnesProduit(tests::BaseTestMysql& b, const QString& modification) : base(b)
        {
            // MariaDB commits an ALTER TABLE implicitly, so no rollback could undo it; the
            // destructor has to issue the reverse statement.
            base.executer("ALTER TABLE ps_product " + modification);
        }
        // Runs at the end of the scope even when an awaited connection throws, so the next test
        // finds the usual widths of 20, 32 and 12.
        ~TypesColonnesProduit()
        {
            base.executer("ALTER TABLE ps_product MODIFY ean13 varchar(20) DEFAULT NULL, MODIFY isbn varchar(32) DEFAULT NULL, "
                          "MODIFY upc varchar(12) DEFAULT NULL");
        }
    };
};

TEST_F(ConnexionServeurTest, UnServeurDesDeuxModesDevientActuelConnecteEtEstPublieUneFois)
{
    // Bravo starts as the current server so that the test can see Alpha take its place and Bravo
    // end up disconnected.
    env.enregistrer(profil("b", "Bravo"), true);
    env.enregistrer(profil("a", "Alpha"));
    // The default for this operation is api; choosing the other method makes the preset visible
    // when api comes back after the connection.
    attendre(env.methodes->definirMethode(TypeOperation::ajouterProduit, MethodeOperation::baseDonnees));
    // An empty list still has a value, unlike nullopt, so the later has_value() check can tell an
    // emptied cache from one never filled.
    env.configuration->categories = QList<Categorie>();
    QSignalSpy publies(env.serveurs.get(), &GestionnaireServeurs::changementConnexionStream);

    attendre(serveurs().connecterServeur("a"));
    EXPECT_EQ(actuel(), "a");
    EXPECT_EQ(etat("a"), EtatConnexion::connecte);
    EXPECT_EQ(etat("b"), EtatConnexion::deconnecte);
    EXPECT_TRUE(env.lu("a").dateDerniereConnexion.has_value());
    // Fatal on purpose: the next lines index the first signal, which must exist.
    ASSERT_EQ(publies.size(), 1);
    EXPECT_EQ(publies.at(0).at(0).value<Serveur>().identifiant, "a");
    EXPECT_EQ(publies.at(0).at(0).value<Serveur>().etatConnexion, EtatConnexion::connecte);
    EXPECT_TRUE(env.journal(NiveauDebug::succes).contains(traduire("serveurs.connexion_serveur_succes", {{"nom", "Alpha"}})));
    EXPECT_EQ(boutique.requetes("/api/categories").size(), 1);

    // Another server's data was cached: its method preset, and the memory caches emptied.
    EXPECT_EQ(env.methodes->lireMethode(TypeOperation::ajouterProduit), MethodeOperation::api);
    EXPECT_FALSE(env.configuration->categories.has_value());
    // The shop's own column sizes.
    EXPECT_EQ(LimitesLongueurChamps::lire(),
              (QHash<QString, int>{{"ean13", 20}, {"upc", 12}, {"isbn", 32}}));
    // Ordinary reads now reach the connection opened while connecting.
    const auto connexion = attendre(env.mysql->lireConnexion());
    // env.mysql asks the server manager for the current server, hence Alpha's identifier here.
    EXPECT_EQ(connexion->serveur().identifiant, "a");

    // The same server again: its data is the cache's, no preset.
    attendre(env.methodes->definirMethode(TypeOperation::ajouterProduit, MethodeOperation::baseDonnees));
    // Same server as the cached data, so the baseDonnees choice made just above must survive. The
    // spy still counts from the start, so its size of 2 means one signal per connection.
    attendre(serveurs().connecterServeur("a"));
    EXPECT_EQ(env.methodes->lireMethode(TypeOperation::ajouterProduit), MethodeOperation::baseDonnees);
    EXPECT_EQ(publies.size(), 2);
}

TEST_F(ConnexionServeurTest, UnEchecAvantDeDevenirActuelLaisseLePrecedentActuel)
{
    env.enregistrer(profil("b", "Bravo"), true);
    Serveur sansTable = profil("t", "Table absente");
    // The credentials stay valid and only the table prefix is wrong, so the failure comes from the
    // SQL test and not from the login.
    sansTable.prefixeTable = QStringLiteral("zz_");
    env.enregistrer(sansTable);
    Serveur refuse = profil("m", "Mot de passe");
    refuse.motDePasseMysql = QStringLiteral("faux-mot-de-passe-6629");
    env.enregistrer(refuse);
    Serveur apiRefusee = profil("k", "Cle");
    apiRefusee.cleApi = QStringLiteral("ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ");
    env.enregistrer(apiRefusee);
    // Read once before the loop and compared after it, so a cache reset in just one of the three
    // failures would show.
    const int compteurCache = env.configuration->compteurCache();
    QSignalSpy publies(env.serveurs.get(), &GestionnaireServeurs::changementConnexionStream);

    struct Cas {
        const char* nom;
        QString identifiant;
        QString erreur;
    };
    const std::vector<Cas> cas = {
        {"test sql echoue", "t",
         traduire("erreurs.connexion_sql_echouee_details", {{"details", traduire("serveurs.connexion_sql_echouee")}})},
        {"mot de passe refuse a l'ouverture", "m",
         MysqlException(QStringLiteral("Access denied for user '%1'@'127.0.0.1' (using password: YES)").arg(refuse.utilisateurMysql),
                        1045)
             .texte()},
        {"test api echoue", "k",
         traduire("erreurs.connexion_api_echouee_details",
                  {{"details", traduire("messages_services.erreur_http",
                                        {{"erreur", traduire("serveurs.erreur_authentification_api")}, {"code", 401}})}})},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        env.debug->viderMessages();
        try {
            attendre(serveurs().connecterServeur(c.identifiant));
            // Records the failure without throwing, so the state checks below still run for this
            // case.
            ADD_FAILURE() << "connected";
        } catch (const std::exception& erreur) {
            EXPECT_EQ(texteErreur(erreur), c.erreur);
        }
        EXPECT_EQ(actuel(), "b");
        // Being current and being connected are separate: Bravo keeps the first while staying
        // disconnected.
        EXPECT_EQ(etat("b"), EtatConnexion::deconnecte);
        EXPECT_EQ(etat(c.identifiant), EtatConnexion::erreurConnexion);
        EXPECT_TRUE(env.journal(NiveauDebug::erreur).contains(traduire("erreurs.connexion_serveur_echouee", {{"details", c.erreur}})));
        // journalComplet also covers the error texts attached to the messages, so the password is
        // looked for there too.
        EXPECT_FALSE(env.journalComplet().contains(refuse.motDePasseMysql));
    }
    EXPECT_EQ(env.configuration->compteurCache(), compteurCache);
    EXPECT_TRUE(publies.isEmpty());
}

TEST_F(ConnexionServeurTest, UneDemandePendantUneReponseRetenueAnnuleLaPremiere)
{
    env.enregistrer(profil("b", "Bravo"), true);
    env.enregistrer(profil("a", "Alpha"));
    ReponseProgrammee retenue;
    retenue.condition = [](const tests::RequeteRecue& r) { return r.chemin == QLatin1String("/api/categories"); };
    // Holds the categories answer long enough for the cancellation to arrive while the attempt is
    // still waiting.
    retenue.delai = std::chrono::milliseconds(1500);
    boutique.programmer(retenue);

    auto premiere = serveurs().connecterServeur("a");
    // Polls for at most 200 x 50 ms, about 10 seconds, until the shop has received the request;
    // cancelling earlier would not test a held answer.
    for (int attente = 0; attente < 200 && boutique.requetes("/api/categories").isEmpty(); ++attente)
        tests::patienter(std::chrono::milliseconds(50));
    ASSERT_EQ(boutique.requetes("/api/categories").size(), 1);
    EXPECT_EQ(etat("a"), EtatConnexion::connexionEnCours);

    // The screen cancels the running attempt, then sends the new request.
    serveurs().annulerConnexionEnCours();
    EXPECT_THROW(attendre(std::move(premiere)), ConnexionAnnuleeException);
    // A cancellation is not a failure: the state goes back to deconnecte instead of
    // erreurConnexion, and the journal gets an info line but no error.
    EXPECT_EQ(etat("a"), EtatConnexion::deconnecte);
    EXPECT_EQ(actuel(), "b");
    EXPECT_TRUE(env.journal(NiveauDebug::info).contains("Connexion annulée (changement de serveur demandé)"));
    EXPECT_TRUE(env.journal(NiveauDebug::erreur).isEmpty());

    // A new attempt succeeds, so the earlier cancellation does not carry over to it.
    attendre(serveurs().connecterServeur("b"));
    EXPECT_EQ(etat("b"), EtatConnexion::connecte);
}

TEST_F(ConnexionServeurTest, TroisConnexionsAutomatiquesSimultaneesFontUneSeuleConnexion)
{
    env.enregistrer(profil("a", "Alpha"), true);
    attendre(env.worker->deconnecterTousLesServeurs());
    // All three are started before the first is awaited, so they overlap; awaiting each in turn
    // would only test consecutive calls.
    auto premiere = serveurs().assurerConnexion();
    auto deuxieme = serveurs().assurerConnexion();
    auto troisieme = serveurs().assurerConnexion();
    EXPECT_TRUE(attendre(std::move(premiere)));
    EXPECT_TRUE(attendre(std::move(deuxieme)));
    EXPECT_TRUE(attendre(std::move(troisieme)));
    EXPECT_EQ(boutique.requetes("/api/categories").size(), 1);
    EXPECT_EQ(env.journal(NiveauDebug::info).count(traduire("messages.connexion_auto_serveur", {{"nom", "Alpha"}})), 1);
    EXPECT_EQ(etat("a"), EtatConnexion::connecte);

    // A failing one answers false and is logged.
    attendre(env.worker->deconnecterTousLesServeurs());
    // A new manager carries nothing over from the successful attempt, and needs its connection
    // jobs registered again, as the environment's installer does.
    env.serveurs = std::make_shared<GestionnaireServeurs>(env.worker, env.debug, env.testConnexion);
    enregistrerTravauxConnexion(*env.serveurs, env.debug);
    boutique.arreter();
    env.debug->viderMessages();
    EXPECT_FALSE(attendre(env.serveurs->assurerConnexion()));
    // The empty placeholder leaves only the fixed part of the message, which filter() matches
    // whatever the error detail is.
    EXPECT_EQ(env.journal(NiveauDebug::erreur).filter(traduire("erreurs.echec_connexion_auto", {{"erreur", ""}})).size(), 1);
}

TEST_F(ConnexionServeurTest, UneAdresseApiVideEstTireeDuDomaineDeLaBoutique)
{
    // With nothing listening on this port every attempt fails, but the address has already been
    // worked out and saved by then, and that is what the cases compare.
    const quint16 ferme = tests::portFerme();
    const QString hote = QStringLiteral("127.0.0.1:%1").arg(ferme);
    struct Cas {
        const char* nom;
        QString domaine;
        QString domaineSsl;
        QString urlApi; // saved on the profile; "" when none
    };
    const std::vector<Cas> cas = {
        {"domaine seul", hote, "", "https://" + hote + "/api/"},
        {"le domaine ssl d'abord", "autre.invalid", hote, "https://" + hote + "/api/"},
        {"un domaine qui n'est pas un hote", "", "127.0.0.1@evil.invalid/x", ""},
        {"aucune ligne", "", "", ""},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        base().executer("DELETE FROM ps_shop_url");
        // Two empty domains mean no row at all, which is the last case.
        if (!c.domaine.isEmpty() || !c.domaineSsl.isEmpty())
            base().inserer("shop_url", {{"id_shop", 1}, {"domain", c.domaine}, {"domain_ssl", c.domaineSsl},
                                        {"physical_uri", "/"}, {"virtual_uri", ""}, {"main", 1}, {"active", 1}});
        Serveur sansAdresse = profil("a", "Alpha");
        sansAdresse.urlApi = QString();
        env.enregistrer(sansAdresse);
        EXPECT_THROW(attendre(serveurs().connecterServeur("a")), ErreurSimple); // nothing answers there
        EXPECT_EQ(env.lu("a").urlApi, c.urlApi);
        // enregistrer empties the log for each case, so the count is the case's own. A rejected
        // domain gives one warning, a missing row none.
        EXPECT_EQ(env.journal(NiveauDebug::avertissement).filter(traduire("messages_debug.impossible_recuperer_url_shop", {{"erreur", ""}})).size(),
                  std::string(c.nom) == "un domaine qui n'est pas un hote" ? 1 : 0);
    }
}

TEST_F(ConnexionServeurTest, LesLimitesDesCodesSuiventLaTableDesProduits)
{
    env.enregistrer(profil("a", "Alpha", ModeConnexion::bddSeul));
    Serveur api = profil("c", "Charlie", ModeConnexion::apiSeul);
    env.enregistrer(api);
    {
        // Must stay in scope until the limits are read: 24 differs from the usual 20, so the
        // expected value can only come from the altered table.
        const TypesColonnesProduit elargie(base(), "MODIFY ean13 VARCHAR(24) DEFAULT NULL");
        attendre(serveurs().connecterServeur("a"));
        EXPECT_EQ(LimitesLongueurChamps::lire(), (QHash<QString, int>{{"ean13", 24}, {"upc", 12}, {"isbn", 32}}));
    }
    // An API-only profile falls back to the defaults and must not inherit the 24 read for the
    // previous server.
    attendre(serveurs().connecterServeur("c"));
    EXPECT_EQ(LimitesLongueurChamps::lire(), LimitesLongueurChamps::parDefaut());

    // No varchar column: the limits in place stay.
    LimitesLongueurChamps::definirLimitesLongueurChamps({{"ean13", 18}});
    {
        // All three columns become char(13). The limit of 18 matches neither 13 nor the earlier
        // 24, so finding it again shows that nothing replaced it.
        const TypesColonnesProduit fixes(base(), "MODIFY ean13 char(13), MODIFY isbn char(13), MODIFY upc char(13)");
        attendre(serveurs().connecterServeur("a"));
        EXPECT_EQ(LimitesLongueurChamps::lire().value("ean13"), 18);
    }
}

TEST_F(ConnexionServeurTest, SupprimerLeServeurConnecteFermeDAbordLaConnexionPartagee)
{
    env.enregistrer(profil("a", "Alpha", ModeConnexion::bddSeul));
    attendre(serveurs().connecterServeur("a"));
    // Holding the connection keeps the object alive, so it can still be asked whether it is open
    // after the server is deleted.
    const auto connexion = attendre(env.mysql->lireConnexion());
    // If it were not open here, the check after the deletion would pass without proving anything.
    ASSERT_TRUE(connexion->estOuverte());
    // A value set by hand, so that the return to the defaults after the deletion is visible.
    LimitesLongueurChamps::definirLimitesLongueurChamps({{"ean13", 30}});

    attendre(serveurs().supprimerServeur("a"));
    EXPECT_FALSE(connexion->estOuverte());
    EXPECT_FALSE(attendre(serveurs().serveurExiste("a")));
    EXPECT_EQ(LimitesLongueurChamps::lire(), LimitesLongueurChamps::parDefaut());
    // No current server is left to connect to, so asking for the shared connection throws.
    EXPECT_THROW(attendre(env.mysql->lireConnexion()), ErreurSimple);
}

} // namespace
