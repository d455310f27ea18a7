// The connection test against the shop double and the suite's MariaDB database: verdicts,
// counts, technical details, and no key, password or secret anywhere.
#include "config/exceptions.h"
#include "fixture_connexion.h"
#include "plateforme/traductions.h"

#include <QThread>
#include <gtest/gtest.h>

namespace {

using tests::attendre;
using tests::DoubleBoutique;
using tests::ReponseProgrammee;

// Fixture that turns the two connection tests into blocking calls, so each test can compare a
// plain result with the texts `traduire` gives in the current language. The normal order is to
// queue an answer at the double, call `api` or `sql`, then read the result, the requests received
// and the journal.
class TestConnexionServiceTest : public tests::ConnexionTest {
protected:
    // Serves web service and Admin API profiles alike: the profile passed in decides which
    // protocol is exercised.
    ResultatTestConnexion api(const Serveur& s) { return attendre(env.testConnexion->testerConnexionApi(s)); }
    ResultatTestConnexion sql(const Serveur& s) { return attendre(env.testConnexion->testerConnexionSql(s)); }
    // Must run before the `api` call it is meant for. Condition, delay and repetition keep their
    // defaults, so only status and body vary.
    void repondre(int statut, const QByteArray& corps)
    {
        ReponseProgrammee reponse;
        reponse.statut = statut;
        reponse.corps = corps;
        reponse.entetes = {{"Content-Type", "application/json"}};
        boutique.programmer(reponse);
    }
};

TEST_F(TestConnexionServiceTest, LeWebServiceEstLuALAdresseNettoyeeEtLaCleNeSortJamais)
{
    Serveur s = profil("ws", "Web", ModeConnexion::apiSeul);
    // Blanks around the address and a trailing slash, as a user might paste them. The path checked
    // below is `/api/categories`: without trimming and slash removal, the request would go to a
    // malformed address or to `/api//categories`.
    s.urlApi = "  " + boutique.urlApi() + "/  ";
    // The double's own answer, held 200 ms: the time measured covers the wait, within the limit.
    boutique.programmer(ReponseProgrammee{.delai = std::chrono::milliseconds(200)});
    const ResultatTestConnexion r = api(s);
    EXPECT_TRUE(r.succes);
    EXPECT_EQ(r.message, traduire("serveurs.connexion_api_reussie", {{"nombre", 2}}));
    EXPECT_EQ(r.nombreCategories, 2);
    EXPECT_EQ(r.detailsTechniques, "HTTP 200 - OK");
    // The lower bound holds because the answer is held for 200 ms. The upper bound is read from
    // the delays in force, so it follows any change of the limit.
    EXPECT_GE(r.tempsReponseMs, 200);
    EXPECT_LT(r.tempsReponseMs, HelperWorkerApi::delais().attenteMax.count());
    const auto requetes = boutique.requetes();
    // An assertion rather than an expectation, since the next lines index the list. It also proves
    // that one test costs the shop one request.
    ASSERT_EQ(requetes.size(), 1);
    EXPECT_EQ(requetes[0].chemin, "/api/categories");
    // The raw query is compared undecoded, which fixes the order of the parameters as well as
    // their values.
    EXPECT_EQ(requetes[0].requeteBrute, "output_format=JSON&ws_key=" + DoubleBoutique::cleParDefaut);
    EXPECT_EQ(env.journal(NiveauDebug::succes), QStringList{traduire("erreurs.test_api_categories_trouvees", {{"count", 2}})});

    // A key that the URL's syntax would break reaches the shop whole, and shows nowhere.
    boutique.viderRequetes();
    // Each special character would do damage unescaped: `&` ends the parameter, `#` starts a
    // fragment, `+` can be read as a space and `%h` is no valid escape.
    s.cleApi = QStringLiteral("a+b&c=d#e f/g%h");
    const ResultatTestConnexion refuse = api(s);
    ASSERT_EQ(boutique.requetes().size(), 1);
    EXPECT_EQ(boutique.requetes()[0].parametre("ws_key"), s.cleApi);
    // The key must be the last parameter. If its `&` had been left raw, the query would have been
    // split there and the last name would be `c`, from `c=d`, instead of `ws_key`.
    EXPECT_EQ(boutique.requetes()[0].parametres.last().first, "ws_key");
    EXPECT_FALSE(refuse.succes);
    // The message is built in two stages: the verdict for a 401 is translated first, then inserted
    // with the code into the general HTTP error text.
    EXPECT_EQ(refuse.message, traduire("messages_services.erreur_http",
                                       {{"erreur", traduire("serveurs.erreur_authentification_api")}, {"code", 401}}));
    // The journal is not emptied between the two calls, so this searches the traces of the
    // accepted key and of the refused one.
    for (const QString& texte : {refuse.message, refuse.detailsTechniques, r.detailsTechniques, env.journalComplet()}) {
        EXPECT_FALSE(texte.contains(s.cleApi)) << texte.toStdString();
        EXPECT_FALSE(texte.contains(DoubleBoutique::cleParDefaut)) << texte.toStdString();
    }
}

TEST_F(TestConnexionServiceTest, ChaqueReponseDuWebServiceDonneSonVerdict)
{
    const QString notice = R"j({"errors":[{"code":0,"message":"[PHP Notice #8] Undefined index: id (x.php, line 3)"}]})j";
    struct Cas {
        const char* nom;
        int statut;
        QByteArray corps;
        bool succes;
        QString message;
        // An absent count means that no number could be given, which is not the same as a count of
        // 0.
        std::optional<qint64> nombre;
        QString details;
    };
    const QString http = "messages_services.erreur_http";
    // Builds the expected message of a refused answer, for instance the "not found" verdict
    // together with 404.
    const auto echec = [&http](const char* verdict, int code) {
        return traduire(http, {{"erreur", traduire(verdict)}, {"code", code}});
    };
    // A 500 still counts as reachable when its errors carry a PHP notice; the error "Fatal" does
    // not qualify. In the second row, three categories, one with a text id, give a count of 2, so
    // the count is not the length of the array. An empty body leaves the reason phrase as details,
    // such as "Forbidden", and 409, which has no verdict of its own, takes the general failure
    // text.
    const std::vector<Cas> cas = {
        {"500 avec notice php", 500, notice.toUtf8(), true, traduire("serveurs.api_accessible_sans_categories"), std::nullopt,
         traduire("serveurs.details_http_500_php")},
        {"500 avec notice et categories", 500,
         R"({"categories":[{"id":1},{"id":3},{"id":"7"}],"errors":[{"message":"Trying to access array offset on null"}]})", true,
         traduire("serveurs.api_accessible_avertissements", {{"nombre", 2}}), 2, traduire("serveurs.details_http_500_php")},
        {"500 vide", 500, "", false, echec("serveurs.erreur_serveur_prestashop", 500), std::nullopt, "Internal Server Error"},
        {"500 sans notice", 500, R"({"errors":[{"message":"Fatal"}]})", false, echec("serveurs.erreur_serveur_prestashop", 500),
         std::nullopt, traduire("serveurs.details_reponse_serveur", {{"code", 500}, {"response", R"({"errors":[{"message":"Fatal"}]})"}})},
        {"401", 401, R"({"errors":[]})", false, echec("serveurs.erreur_authentification_api", 401), std::nullopt, R"({"errors":[]})"},
        {"403", 403, "", false, echec("serveurs.erreur_acces_interdit_api", 403), std::nullopt, "Forbidden"},
        {"404", 404, "", false, echec("serveurs.erreur_api_introuvable", 404), std::nullopt, "Not Found"},
        {"409", 409, "", false, echec("serveurs.connexion_api_echouee", 409), std::nullopt, "Conflict"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // The answer has to be queued before the call, and the journal emptied, so that the count
        // of error lines below belongs to this row alone.
        repondre(c.statut, c.corps);
        env.debug->viderMessages();
        const ResultatTestConnexion r = api(profil("ws", "Web"));
        EXPECT_EQ(r.succes, c.succes);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.nombreCategories, c.nombre);
        EXPECT_EQ(r.detailsTechniques, c.details);
        // A 500 judged a success must log no error, while a refusal logs exactly one.
        EXPECT_EQ(env.journal(NiveauDebug::erreur).size(), c.succes ? 0 : 1);
    }

    // An answer that is not JSON is logged as such, then judged by its status.
    repondre(500, "<html>panne</html>");
    env.debug->viderMessages();
    EXPECT_FALSE(api(profil("ws", "Web")).succes);
    // Two error lines are expected here instead of one: the unreadable body and then the verdict
    // on the status.
    EXPECT_EQ(env.journal(NiveauDebug::erreur).size(), 2);
}

TEST_F(TestConnexionServiceTest, UnEchecDuReseauOuUnProfilIncompletDonneSonVerdictSansEchouer)
{
    struct Cas {
        const char* nom;
        QString urlApi;
        QString cle;
        QString message;
    };
    // A closed port and an unknown scheme fail with different texts. An address made of blanks is
    // treated as absent and shares its message with the missing key, so that message alone does
    // not tell which one is lacking.
    const std::vector<Cas> cas = {
        {"port ferme", QStringLiteral("http://127.0.0.1:%1/api").arg(tests::portFerme()), DoubleBoutique::cleParDefaut,
         traduire("serveurs.erreur_serveur_inaccessible")},
        {"schema inconnu", "ftp://127.0.0.1/api", DoubleBoutique::cleParDefaut, traduire("serveurs.erreur_url_invalide")},
        {"sans cle", boutique.urlApi(), "", traduire("serveurs.url_api_manquante")},
        {"adresse de blancs", "  ", DoubleBoutique::cleParDefaut, traduire("serveurs.url_api_manquante")},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        Serveur s = profil("ws", "Web");
        s.urlApi = c.urlApi;
        s.cleApi = c.cle;
        const ResultatTestConnexion r = api(s);
        EXPECT_FALSE(r.succes);
        EXPECT_EQ(r.message, c.message);
        EXPECT_FALSE(r.detailsTechniques.contains(DoubleBoutique::cleParDefaut));
    }
    // The details make that distinction: they give the address and a fixed label in place of the
    // empty key.
    Serveur sansCle = profil("ws", "Web");
    sansCle.cleApi.clear();
    EXPECT_EQ(api(sansCle).detailsTechniques,
              traduire("serveurs.details_url_cle", {{"url", boutique.urlApi()}, {"cle", traduire("serveurs.cle_vide")}}));

    // An answer held back beyond the time limit.
    HelperWorkerApi::definirDelais({.attenteMax = std::chrono::milliseconds(300), .premierePause = std::chrono::milliseconds(10)});
    // Held for 2000 ms against the limit of 300 ms just set, a gap wide enough for a slow machine
    // not to change the outcome.
    ReponseProgrammee lente;
    lente.delai = std::chrono::milliseconds(2000);
    boutique.programmer(lente);
    const ResultatTestConnexion r = api(profil("ws", "Web"));
    EXPECT_EQ(r.message, traduire("serveurs.erreur_timeout_connexion"));
    EXPECT_TRUE(r.detailsTechniques.startsWith("TimeoutException")) << r.detailsTechniques.toStdString();
}

TEST_F(TestConnexionServiceTest, LAdminApiDemandeSesIdentifiantsPuisUnJeton)
{
    Serveur sansSecret = boutique.serveurAdminApi();
    // An absent secret must be noticed before anything is sent. The details then say only which
    // fields are filled, "OK" or "VIDE", and the double has received no request.
    sansSecret.clientSecret.reset();
    const ResultatTestConnexion incomplet = api(sansSecret);
    EXPECT_FALSE(incomplet.succes);
    EXPECT_EQ(incomplet.message, traduire("serveurs.erreur_credentials_oauth_manquants"));
    EXPECT_EQ(incomplet.detailsTechniques,
              traduire("serveurs.details_credentials_oauth", {{"url", "OK"}, {"client_id", "OK"}, {"client_secret", "VIDE"}}));
    EXPECT_TRUE(boutique.requetes().isEmpty());

    boutique.ajouterCollectionAdmin("categories", {QVariant::fromValue(Ligne{{"categoryId", 3}})});
    const ResultatTestConnexion r = api(boutique.serveurAdminApi());
    EXPECT_TRUE(r.succes) << r.detailsTechniques.toStdString();
    EXPECT_EQ(r.detailsTechniques, traduire("serveurs.details_token_oauth_valide", {{"code", 200}}));
    // The incomplete profile sent nothing, so the list holds the requests of this call alone: the
    // token first, then the collection read with it.
    QStringList chemins;
    for (const auto& requete : boutique.requetes())
        chemins.append(requete.chemin);
    EXPECT_EQ(chemins, QStringList({"/admin-api/access_token", "/admin-api/categories"}));

    // Another identifier keeps this profile distinct from the one that has just obtained a token,
    // so its wrong secret is really put to the test.
    Serveur mauvais = boutique.serveurAdminApi(QStringLiteral("admin-mauvais"));
    mauvais.clientSecret = QStringLiteral("secret-errone-4471");
    const ResultatTestConnexion refuse = api(mauvais);
    EXPECT_FALSE(refuse.succes);
    EXPECT_EQ(refuse.message, traduire("serveurs.erreur_oauth_credentials_invalides"));
    EXPECT_FALSE((refuse.detailsTechniques + env.journalComplet()).contains(*mauvais.clientSecret));
}

TEST_F(TestConnexionServiceTest, LaBaseEstTesteeSurUneConnexionQuiLuiEstPropre)
{
    categoriesEnBase({1, 2, 3, 4});
    const Serveur s = profil("bdd", "Base", ModeConnexion::bddSeul);
    const ResultatTestConnexion r = sql(s);
    EXPECT_TRUE(r.succes) << r.detailsTechniques.toStdString();
    // Ids 1 to 4 were given to the database and 2 are expected: the result is not a plain count of
    // those ids.
    EXPECT_EQ(r.nombreCategories, 2);
    EXPECT_EQ(r.message, traduire("serveurs.connexion_sql_reussie", {{"nombre", 2}}));
    EXPECT_EQ(r.detailsTechniques, traduire("serveurs.details_connexion_mysql_etablie", {{"table", "ps_category"}}));
    // Its connection is closed once the test is done.
    const QString sqlConnexions = QStringLiteral("SELECT COUNT(*) AS n FROM information_schema.PROCESSLIST WHERE USER = ? AND DB = ?");
    // Bound in the order of the placeholders, user then database. The query itself runs on a
    // connection listed by the server, so 0 can be reached only because that connection differs
    // from the profile's in user or database.
    const QVariantList valeurs{s.utilisateurMysql, s.nomBaseDonnees};
    // Starts at a value other than 0 so that the loop reads at least once.
    qint64 ouvertes = -1;
    // The server may list a connection for a moment after the client has closed it. Fifty reads,
    // 20 ms apart, leave it about one second before the check fails.
    for (int essai = 0; essai < 50 && ouvertes != 0; ++essai) {
        ouvertes = base().lire(sqlConnexions, valeurs).first().valeur("n").toLongLong();
        if (ouvertes != 0)
            QThread::msleep(20);
    }
    EXPECT_EQ(ouvertes, 0);
}

TEST_F(TestConnexionServiceTest, UnEchecDeLaBaseNommeLeServeurSansLeMotDePasse)
{
    // Applies one change to a fresh, otherwise valid profile, so each row of the table fails for a
    // single reason.
    const auto avec = [this](auto changer) {
        Serveur s = profil("bdd", "Base", ModeConnexion::bddSeul);
        changer(s);
        return s;
    };
    struct Cas {
        const char* nom;
        Serveur serveur;
        QString message;
        QString erreur; // a part of the error text in the details
    };
    // The missing table is named with its prefix: `zz_` gives `zz_category`. The other rows expect
    // a fragment of the error raised by the server or the socket, since the rest of that text may
    // vary.
    const std::vector<Cas> cas = {
        {"mauvais mot de passe", avec([](Serveur& s) { s.motDePasseMysql = "mot-de-passe-faux-3391"; }),
         traduire("serveurs.erreur_acces_refuse"), "Access denied"},
        {"prefixe sans table category", avec([](Serveur& s) { s.prefixeTable = "zz_"; }), traduire("serveurs.connexion_sql_echouee"),
         traduire("erreurs.table_inexistante_bdd", {{"table", "zz_category"}})},
        {"base inconnue", avec([](Serveur& s) { s.nomBaseDonnees = "t_absente_7731"; }),
         traduire("serveurs.erreur_base_donnees_introuvable"), "Unknown database"},
        {"port ferme", avec([](Serveur& s) { s.portMysql = tests::portFerme(); }), traduire("serveurs.erreur_connexion_mysql"),
         "SocketException: Connection refused"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        env.debug->viderMessages();
        const ResultatTestConnexion r = sql(c.serveur);
        EXPECT_FALSE(r.succes);
        EXPECT_EQ(r.message, c.message);
        EXPECT_TRUE(r.detailsTechniques.contains(c.erreur)) << r.detailsTechniques.toStdString();
        // Whatever the cause, the details must let the user recognise the profile: host with port,
        // database, user and prefix.
        for (const QString& partie : {"127.0.0.1:" + QString::number(c.serveur.portMysql), c.serveur.nomBaseDonnees,
                                      c.serveur.utilisateurMysql, c.serveur.prefixeTable})
            EXPECT_TRUE(r.detailsTechniques.contains(partie)) << partie.toStdString();
        // The password sought is the one of the row's own profile, so the first row looks for the
        // wrong password and the others for the valid one.
        EXPECT_FALSE((r.detailsTechniques + env.journalComplet()).contains(c.serveur.motDePasseMysql));
        EXPECT_EQ(env.journal(NiveauDebug::erreur).size(), 1);
    }
}

} // namespace
