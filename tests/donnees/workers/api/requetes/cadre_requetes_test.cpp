// The request frame against the shop double: profile checks, URLs, headers, the Admin API
// token, attempts and their limits, redirects and the correction of the saved API address.
#include "config/exceptions.h"
#include "donnees/workers/commun/echec_reseau.h"
#include "fixture_api.h"
#include "plateforme/traductions.h"
#include "support/langue_interface.h"

namespace {

using tests::ApiTest;
using tests::attendre;
using tests::DoubleBoutique;
using tests::echecDe;
using tests::portFerme;
using tests::ReponseProgrammee;

// No API type is set, so these profiles rely on the default of Serveur. The URLs expected below,
// with ws_key and no /admin-api, hold only while that default is the web service.
Serveur serveurWebservice(const QString& urlApi, const QString& cle = QStringLiteral("CLE"))
{
    Serveur serveur;
    serveur.identifiant = QStringLiteral("ws");
    serveur.nom = QStringLiteral("Boutique");
    serveur.urlApi = urlApi;
    serveur.cleApi = cle;
    return serveur;
}

Serveur serveurAdmin(const QString& adresse)
{
    Serveur serveur;
    serveur.identifiant = QStringLiteral("admin");
    serveur.nom = QStringLiteral("Boutique");
    serveur.typeApi = TypeApi::adminApi;
    serveur.adresse = adresse;
    serveur.clientId = QStringLiteral("client");
    serveur.clientSecret = QStringLiteral("secret");
    return serveur;
}

// Adds nothing to ApiTest but a suite name of its own. The shop double, the debug log and the shop
// selection used below are inherited. The tests of pure functions further down use plain TEST, as
// they need none of these.
class CadreRequetesTest : public ApiTest {};

TEST_F(CadreRequetesTest, UnProfilIncompletEstRefuseSelonSonTypeDApi)
{
    // The expected texts go through the same translation as the code under test, so the comparison
    // does not depend on the wording of one language.
    const QString manqueWs = traduire(QStringLiteral("erreurs.configuration_api_manquante"));
    const QString manqueAdmin = traduire(QStringLiteral("erreurs.configuration_admin_api_manquante"));
    struct Cas {
        const char* nom;
        Serveur serveur;
        QString erreur; // "" when the profile passes
    };
    Serveur sansCle = serveurWebservice("https://s.fr/api", "");
    Serveur sansSecret = serveurAdmin("https://s.fr");
    // Two ways of being absent are tried: the secret is there but empty, while the client
    // identifier is reset and holds nothing. Both must be refused with the same message.
    sansSecret.clientSecret = QString();
    Serveur sansClient = serveurAdmin("https://s.fr");
    sansClient.clientId.reset();
    Serveur adminSansUrlApi = serveurAdmin("https://s.fr");
    const std::vector<Cas> cas = {
        {"web service complet", serveurWebservice("https://s.fr/api"), ""},
        {"web service sans adresse", serveurWebservice(""), manqueWs},
        {"web service sans cle", sansCle, manqueWs},
        {"admin complet, sans adresse du web service", adminSansUrlApi, ""},
        {"admin sans adresse", serveurAdmin(""), manqueAdmin},
        {"admin avec un secret vide", sansSecret, manqueAdmin},
        {"admin sans identifiant client", sansClient, manqueAdmin},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Both outcomes share this block. A profile that passes must have an empty expected text;
        // one that is refused must carry exactly the expected message, so a complete profile
        // wrongly refused fails on the comparison. Any other exception type leaves the block and
        // fails the test.
        try {
            HelperWorkerApi::validerConfigurationApi(c.serveur);
            EXPECT_TRUE(c.erreur.isEmpty());
        } catch (const ConfigurationException& erreur) {
            EXPECT_EQ(erreur.message(), c.erreur);
        }
    }
}

TEST_F(CadreRequetesTest, LesUrlsPortentLaBoutiqueChoisieEtLaCleEnDernier)
{
    const Serveur ws = serveurWebservice(QStringLiteral("https://s.fr/api"));
    // The list has an id_shop of its own, in first place, to show who wins: a selected shop 3
    // overwrites the value where it stands (id_shop=3&limit=0,800), while a request for all shops
    // keeps the caller's id_shop=1 and then adds no id_shop_group.
    const ParametresApi idShop1{{QStringLiteral("id_shop"), QStringLiteral("1")},
                                {QStringLiteral("limit"), QStringLiteral("0,800")}};
    struct Cas {
        const char* nom;
        std::optional<int> boutique; // none: no configuration manager registered
        Serveur serveur;
        QString chemin;
        ParametresApi params;
        bool ignorerBoutique;
        QString attendu;
    };
    const std::vector<Cas> cas = {
        {"sans parametre ni boutique", std::nullopt, ws, "products", {}, false, "https://s.fr/api/products?ws_key=CLE"},
        {"adresse finie par une barre", std::nullopt, serveurWebservice("https://s.fr/api/"), "orders/5", {}, false,
         "https://s.fr/api/orders/5?ws_key=CLE"},
        {"adresse finie par deux barres", std::nullopt, serveurWebservice("https://s.fr/api//"), "orders", {}, false,
         "https://s.fr/api//orders?ws_key=CLE"},
        {"boutique 3 remplace l'id_shop donne, a sa place", 3, ws, "orders", idShop1, false,
         "https://s.fr/api/orders?id_shop=3&limit=0,800&ws_key=CLE"},
        {"boutique 3 ajoutee", 3, ws, "orders", {}, false, "https://s.fr/api/orders?id_shop=3&ws_key=CLE"},
        {"boutique 0: toutes", 0, ws, "orders", {}, false, "https://s.fr/api/orders?ws_key=CLE"},
        {"aucune boutique lue", std::optional<int>(), ws, "orders", {}, false, "https://s.fr/api/orders?ws_key=CLE"},
        {"toutes les boutiques", 3, ws, "orders", {}, true, "https://s.fr/api/orders?id_shop_group=0&ws_key=CLE"},
        {"toutes les boutiques, id_shop donne", 3, ws, "orders", idShop1, true,
         "https://s.fr/api/orders?id_shop=1&limit=0,800&ws_key=CLE"},
        {"admin sans parametre", std::nullopt, serveurAdmin("https://s.fr/"), "products", {}, false,
         "https://s.fr/admin-api/products"},
        {"admin avec boutique", 2, serveurAdmin("https://s.fr"), "products", {}, false,
         "https://s.fr/admin-api/products?id_shop=2"},
        {"noms et valeurs encodes",
         std::nullopt,
         ws,
         "customers",
         {{QStringLiteral("filter[email]"), QStringLiteral("a&b=c#d+e%f g\u00e9\n")},
          {QStringLiteral("filter[id]"), QStringLiteral("[1|2]")},
          {QStringLiteral("ws_key"), QStringLiteral("x")}},
         false,
         "https://s.fr/api/customers?filter[email]=a%26b%3Dc%23d%2Be%25f%20g%C3%A9%0A&filter[id]=[1|2]"
         "&ws_key=x&ws_key=CLE"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Two kinds of row hold an empty shop. Most of them skip the selection altogether; the one
        // named here passes the empty value to it. The row is found by its name, so renaming it in
        // the table without changing this line would silently turn it into a copy of the first
        // kind.
        if (c.boutique.has_value() || std::string(c.nom) == "aucune boutique lue")
            selectionnerBoutique(c.boutique);
        EXPECT_EQ(HelperWorkerApi::construireUrlApi(c.serveur, c.chemin, c.params, c.ignorerBoutique), c.attendu);
        // The next row may need to start with no configuration manager. Left registered, shop 3 of
        // the row before would add an id_shop to "admin sans parametre", which expects none.
        if (LocalisateurServices::instance().estEnregistre<GestionnaireConfiguration>())
            LocalisateurServices::instance().desenregistrer<GestionnaireConfiguration>();
    }
}

// Fixes the order of the whole query: output_format, then display, the caller's parameters, the
// shop and, for the web service, the key. The last two arguments ask for display=full and for all
// shops.
TEST_F(CadreRequetesTest, UneUrlDeLectureDemandeLeJsonAuWebServiceSeulement)
{
    selectionnerBoutique(2);
    const ParametresApi params{{QStringLiteral("filter[id_customer]"), QStringLiteral("7")},
                               {QStringLiteral("limit"), QStringLiteral("0,800")}};
    EXPECT_EQ(HelperWorkerApi::construireUrlGetJson(serveurWebservice("https://s.fr/api"), "orders", params, true, false),
              "https://s.fr/api/orders?output_format=JSON&display=full&filter[id_customer]=7&limit=0,800&id_shop=2"
              "&ws_key=CLE");
    // Shop 2 is still selected here, yet id_shop_group=0 takes its place because all shops are
    // asked for. Without the display flag, no display parameter is written.
    EXPECT_EQ(HelperWorkerApi::construireUrlGetJson(serveurWebservice("https://s.fr/api"), "orders", {}, false, true),
              "https://s.fr/api/orders?output_format=JSON&id_shop_group=0&ws_key=CLE");
    // The display flag is true, as in the first call, but the Admin API gets neither output_format
    // nor display. The selected shop is still sent.
    EXPECT_EQ(HelperWorkerApi::construireUrlGetJson(serveurAdmin("https://s.fr"), "orders", params, true, false),
              "https://s.fr/admin-api/orders?filter[id_customer]=7&limit=0,800&id_shop=2");
}

TEST_F(CadreRequetesTest, LesEntetesSuiventLeTypeDApi)
{
    EXPECT_EQ(HelperWorkerApi::headersXml(), (EntetesHttp{{"Content-Type", "application/xml"}}));
    EXPECT_EQ(HelperWorkerApi::headersJson(), (EntetesHttp{{"Accept", "application/json"}}));
    // A web service profile gets the plain JSON headers: its key travels in the URL, as ws_key,
    // and so no Authorization header is expected.
    EXPECT_EQ(attendre(HelperWorkerApi::construireHeaders(boutique.serveurWebservice(), debug)),
              HelperWorkerApi::headersJson());

    // Building these headers obtains a token first, which is why the call is awaited and needs the
    // shop double to answer. The list of names is compared in order, so moving a header fails the
    // test.
    const EntetesHttp admin = attendre(HelperWorkerApi::construireHeaders(boutique.serveurAdminApi(), debug));
    EXPECT_EQ(admin.cles(), (QList<QString>{"Authorization", "Content-Type", "Accept"}));
    EXPECT_TRUE(admin.valeur("Authorization").startsWith("Bearer "));
    // "Bearer " takes 7 characters, so a size above 20 means a token of at least 14: the prefix
    // alone, with an empty token behind it, would not pass.
    EXPECT_GT(admin.valeur("Authorization").size(), 20);
    EXPECT_EQ(admin.valeur("Content-Type"), "application/json");
    EXPECT_EQ(admin.valeur("Accept"), "application/json");
}

TEST_F(CadreRequetesTest, LeJetonEstDemandeUneFoisPuisReutilise)
{
    // A profile identifier used by no other test here, so the number of token requests counted
    // below depends on this test's own calls.
    const Serveur serveur = boutique.serveurAdminApi(QStringLiteral("jeton-reutilise"));
    const QString premier = attendre(HelperWorkerApi::obtenirAccessToken(serveur, debug));
    const QString second = attendre(HelperWorkerApi::obtenirAccessToken(serveur, debug));
    EXPECT_EQ(second, premier);

    const auto demandes = boutique.requetes("/admin-api/access_token");
    // ASSERT and not EXPECT: the lines after it read demandes[0], which must not be touched when
    // the list is empty.
    ASSERT_EQ(demandes.size(), 1);
    EXPECT_EQ(demandes[0].methode, "POST");
    EXPECT_EQ(demandes[0].entete("content-type"), "application/x-www-form-urlencoded");
    // The form is compared as raw text, so the order of the three fields counts as well as their
    // values.
    EXPECT_EQ(demandes[0].corps, "client_id=client-double&client_secret=secret-double&grant_type=client_credentials");
    EXPECT_EQ(messages(NiveauDebug::debug), QStringList{traduire("messages_debug.demande_token_oauth")});
    EXPECT_EQ(messages(NiveauDebug::succes),
              QStringList{traduire("messages_debug.token_oauth_obtenu", {{"expires", 3600}})});
    // Neither the token received nor the secret sent may appear at any level of the log, although
    // both steps of the exchange are logged.
    EXPECT_FALSE(journalComplet().contains(premier));
    EXPECT_FALSE(journalComplet().contains(DoubleBoutique::clientSecretParDefaut));

    // The token was obtained for this shop and client: a profile changed to another client
    // (or address) asks anew instead of sending it elsewhere.
    boutique.ajouterClientAdmin(QStringLiteral("autre"), QStringLiteral("secret"));
    // The copy keeps the identifier of the profile and changes only the client and its secret. A
    // token looked up by identifier alone would be found again here and the test would fail.
    Serveur autreClient = serveur;
    autreClient.clientId = QStringLiteral("autre");
    autreClient.clientSecret = QStringLiteral("secret");
    EXPECT_NE(attendre(HelperWorkerApi::obtenirAccessToken(autreClient, debug)), premier);
    EXPECT_EQ(boutique.requetes("/admin-api/access_token").size(), 2);

    // Nor does the right secret's token cover a changed one: the changed secret must prove
    // itself (a connection test with a wrong secret must fail).
    Serveur autreSecret = serveur;
    autreSecret.clientSecret = QStringLiteral("mauvais-secret");
    EXPECT_ANY_THROW(attendre(HelperWorkerApi::obtenirAccessToken(autreSecret, debug)));
    // The requests are never cleared in this test, so the counts add up: 1 for the first two
    // calls, 2 after the other client, 3 now. The third shows that the wrong secret was really put
    // to the shop, and put to it once: a refusal is not retried.
    EXPECT_EQ(boutique.requetes("/admin-api/access_token").size(), 3);
}

TEST_F(CadreRequetesTest, UnJetonDuProfilEstGardeSaufA300SecondesDeSonExpiration)
{
    struct Cas {
        const char* nom;
        qint64 secondesRestantes;
        bool reutilise;
    };
    // The limit is tried from both sides. A little time passes between setting the expiry and
    // reading it: 301 s then leaves just over 300 and the token is kept, while 300 s leaves no
    // more than 300 and a new one is requested. A token already expired takes the same path.
    const Cas cas[] = {{"301 s", 301, true}, {"300 s", 300, false}, {"expire", -10, false}};
    int numero = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        boutique.viderRequetes();
        // A new identifier for each row, so that the token obtained in the "300 s" row cannot
        // answer for the "expire" row, which must make its own request.
        Serveur serveur = boutique.serveurAdminApi(QStringLiteral("profil-%1").arg(++numero));
        serveur.accessToken = QStringLiteral("jeton-du-profil");
        serveur.tokenExpiration = DateHeure::maintenant().ajouterSecondes(c.secondesRestantes);
        const QString jeton = attendre(HelperWorkerApi::obtenirAccessToken(serveur, debug));
        EXPECT_EQ(jeton == "jeton-du-profil", c.reutilise);
        // No path is given, so every request counts: reusing the profile's token must cause no
        // traffic of any kind.
        EXPECT_EQ(boutique.requetes().size(), c.reutilise ? 0 : 1);
    }
}

TEST_F(CadreRequetesTest, UneDureeDeJetonHorsNormeEstRameneeEntreZeroEtUnAn)
{
    struct Cas {
        const char* nom;
        QByteArray expiresIn;
        qint64 duree;   // as logged
        int demandes;   // token requests for two calls
    };
    // Lives above the maximum are cut to it and negative ones raised to 0. With -100 the token is
    // expired as soon as it arrives, so the second call asks again and two requests are seen; with
    // 3600 the second call finds the first token. A text is read as a number after trimming, and
    // the fraction is dropped: " 5400.5 " gives 5400.
    const Cas cas[] = {
        {"2^63-1", "9223372036854775807", HelperWorkerApi::dureeJetonMaxSecondes, 1},
        {"10^13", "10000000000000", HelperWorkerApi::dureeJetonMaxSecondes, 1},
        {"negative: expire", "-100", 0, 2},
        // Any JSON number is a life, whatever its form.
        {"3600.0", "3600.0", 3600, 1},
        {"1e13", "1e13", HelperWorkerApi::dureeJetonMaxSecondes, 1},
        {"2^63, past 64 bits", "9223372036854775808", HelperWorkerApi::dureeJetonMaxSecondes, 1},
        {"-1e300", "-1e300", 0, 2},
        {"numeric texts", "\"7200\"", 7200, 1},
        {"decimal text", "\" 5400.5 \"", 5400, 1},
    };
    int numero = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        boutique.viderRequetes();
        debug->viderMessages();
        ReponseProgrammee reponse;
        // Restricts the scripted answer to the token address, so no other request can use it up.
        reponse.condition = [](const tests::RequeteRecue& q) { return q.chemin == "/admin-api/access_token"; };
        reponse.statut = 200;
        // The value is pasted into the JSON as raw text. A JSON writer could turn 3600.0 or 1e13
        // into another form, and the row would no longer test the form it names.
        reponse.corps = R"({"token_type":"Bearer","access_token":"jeton-essai","expires_in":)" + c.expiresIn + "}";
        reponse.fois = c.demandes;
        boutique.programmer(reponse);
        const Serveur serveur = boutique.serveurAdminApi(QStringLiteral("duree-%1").arg(++numero));
        EXPECT_EQ(attendre(HelperWorkerApi::obtenirAccessToken(serveur, debug)), "jeton-essai");
        // The same call a second time: it shows whether the life just received allows reuse. The
        // token text is the same either way, so only the request count below tells the two cases
        // apart.
        EXPECT_EQ(attendre(HelperWorkerApi::obtenirAccessToken(serveur, debug)), "jeton-essai");
        EXPECT_EQ(boutique.requetes("/admin-api/access_token").size(), c.demandes);
        // Only the first success message is read, as the rows with two requests log a second one.
        // value(0) returns an empty text when there is none, so a missing message is a failed
        // comparison and not an access out of range.
        EXPECT_EQ(messages(NiveauDebug::succes).value(0),
                  traduire("messages_debug.token_oauth_obtenu", {{"expires", c.duree}}));
    }
}

TEST_F(CadreRequetesTest, UnJetonRefuseOuIllisibleEchoueEtEstJournalise)
{
    Serveur mauvaisSecret = boutique.serveurAdminApi(QStringLiteral("mauvais-secret"));
    mauvaisSecret.clientSecret = QStringLiteral("pas-le-bon-secret");
    // The failure is kept as an exception pointer and rethrown below, so that its type, code and
    // text can all be checked. An exception of another type is not caught there and fails the
    // test.
    const auto refus = echecDe(HelperWorkerApi::obtenirAccessToken(mauvaisSecret, debug));
    ASSERT_TRUE(refus);
    try {
        std::rethrow_exception(refus);
    } catch (const ApiException& erreur) {
        EXPECT_EQ(erreur.code(), 401);
        // invalid_client is the error name from the shop's answer; it must reach the message, so
        // that the user can tell a bad secret from another refusal.
        EXPECT_TRUE(erreur.message().contains("invalid_client")) << erreur.message().toStdString();
    }
    ASSERT_EQ(messages(NiveauDebug::erreur).size(), 1);
    EXPECT_TRUE(messages(NiveauDebug::erreur)[0].contains("ApiException [401]"));
    EXPECT_FALSE(journalComplet().contains("pas-le-bon-secret"));

    // No condition is set here, so the answer goes to the next request received, which is the
    // token request made just after. Its status is 200: the failure must come from the missing
    // access_token field.
    ReponseProgrammee sansJeton;
    sansJeton.statut = 200;
    sansJeton.corps = R"({"token_type":"Bearer","expires_in":3600})";
    boutique.programmer(sansJeton);
    EXPECT_THROW(attendre(HelperWorkerApi::obtenirAccessToken(boutique.serveurAdminApi("sans-jeton"), debug)),
                 ErreurFormat);
    // The log is not cleared between the steps: one error from the refused secret and one from the
    // answer without a token.
    EXPECT_EQ(messages(NiveauDebug::erreur).size(), 2);

    // A life that is no number at all is still refused.
    for (const QByteArray& duree : {QByteArray("\"bientôt\""), QByteArray("true"), QByteArray("null")}) {
        SCOPED_TRACE(duree.toStdString());
        ReponseProgrammee sansDuree;
        sansDuree.statut = 200;
        sansDuree.corps = R"({"token_type":"Bearer","access_token":"jeton-essai","expires_in":)" + duree + "}";
        boutique.programmer(sansDuree);
        EXPECT_THROW(attendre(HelperWorkerApi::obtenirAccessToken(boutique.serveurAdminApi("sans-duree"), debug)),
                     ErreurFormat);
    }
}

// The attempts are told in the interface's language: they reach the status bar.
TEST_F(CadreRequetesTest, UnPortFermeEchoueApresTroisTentativesEspacees)
{
    // Puts back the default delays, which other tests shorten: the expected messages quote pauses
    // of 500 and then 1000 ms.
    HelperWorkerApi::definirDelais({});
    // Nothing listens on this port, so every attempt is refused at once and no time limit comes
    // into play. The key has a text of its own, easy to search for in the log afterwards.
    const Serveur serveur = serveurWebservice(QStringLiteral("http://127.0.0.1:%1/api").arg(portFerme()),
                                              QStringLiteral("CLESECRETE"));
    const RequeteHttp requete{.url = HelperWorkerApi::construireUrlApi(serveur, "orders")};
    struct Cas {
        QString langue;
        QStringList nouveauxEssais;
        QString echec;
        QString exception;
    };
    // Three attempts give only two retry messages, because no pause follows the last failure. The
    // pause doubles, from 500 to 1000 ms. Only the words around the failure are translated; the
    // "SocketException: Connection refused" marker is the same in the three languages.
    const std::vector<Cas> cas = {
        {"fr",
         {"🔄 Erreur réseau (tentative 1/3), nouvel essai dans 500 ms...",
          "🔄 Erreur réseau (tentative 2/3), nouvel essai dans 1000 ms..."},
         "❌ Échec après 3 tentatives: ", "ReseauException (après 3 tentatives): "},
        {"en",
         {"🔄 Network error (attempt 1/3), retrying in 500 ms...", "🔄 Network error (attempt 2/3), retrying in 1000 ms..."},
         "❌ Failed after 3 attempts: ", "ReseauException (after 3 attempts): "},
        {"es",
         {"🔄 Error de red (intento 1/3), nuevo intento en 500 ms...",
          "🔄 Error de red (intento 2/3), nuevo intento en 1000 ms..."},
         "❌ Fallo tras 3 intentos: ", "ReseauException (tras 3 intentos): "},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.langue.toStdString());
        // Must live until the end of the row: the messages are put into words while the attempts
        // run, so the language has to be in force for the whole request.
        const tests::LangueInterface langue(c.langue);
        // The log keeps growing from one language to the next. Only the messages after this index
        // belong to the current row; counting from the start would find two failures in the second
        // row.
        const qsizetype debut = debug->messages().size();
        const auto echec = echecDe(HelperWorkerApi::executerRequete(requete, debug, QStringLiteral("WorkerCommandeApi")));
        ASSERT_TRUE(echec);
        try {
            std::rethrow_exception(echec);
        } catch (const ReseauException& erreur) {
            EXPECT_EQ(erreur.tentatives(), 3);
            // texte() carries the translated prefix with the number of attempts. The next test
            // reads message(), which starts directly with the marker.
            EXPECT_TRUE(erreur.texte().startsWith(c.exception + "SocketException: Connection refused"))
                << erreur.texte().toStdString();
        }
        QStringList essais;
        QStringList echecs;
        // The levels separate the two kinds of message: a coming retry is logged as information,
        // the final failure as an error.
        for (const MessageDebug& m : debug->messages().mid(debut)) {
            if (m.niveau == NiveauDebug::info)
                essais.append(m.message);
            else if (m.niveau == NiveauDebug::erreur)
                echecs.append(m.message);
        }
        EXPECT_EQ(essais, c.nouveauxEssais);
        ASSERT_EQ(echecs.size(), 1);
        EXPECT_TRUE(echecs[0].startsWith(c.echec + "SocketException: Connection refused")) << echecs[0].toStdString();
        EXPECT_FALSE(journalComplet().contains("CLESECRETE"));
        EXPECT_EQ(debug->messages().last().source, "WorkerCommandeApi");
    }
}

TEST_F(CadreRequetesTest, SeulsLesEchecsReseauSontRetentes)
{
    // Short delays, so that three timeouts take well under a second or so. The slow answer below
    // is set at 400 ms, twice the 200 ms limit, and so cannot arrive in time.
    HelperWorkerApi::definirDelais({.attenteMax = std::chrono::milliseconds(200),
                                    .premierePause = std::chrono::milliseconds(10)});
    struct Cas {
        const char* nom;
        ReponseProgrammee script;
        QString marqueur; // "": the answer comes back after one request
    };
    ReponseProgrammee erreur500;
    erreur500.statut = 500;
    erreur500.corps = R"({"errors":[{"code":46,"message":"Unable to save resource"}]})";
    ReponseProgrammee tropLente;
    tropLente.statut = 200;
    tropLente.delai = std::chrono::milliseconds(400);
    // The script must outlast the first attempt. If it applied only once, the second attempt would
    // get an ordinary answer and the expected failure after three would not happen.
    tropLente.fois = ReponseProgrammee::toujours;
    ReponseProgrammee coupee;
    coupee.connexionCoupee = true;
    coupee.fois = ReponseProgrammee::toujours;
    const std::vector<Cas> cas = {
        {"une erreur 500 revient aussitot", erreur500, ""},
        {"une reponse trop lente est un echec reseau", tropLente, "TimeoutException"},
        {"une connexion coupee sans reponse", coupee, "SocketException: Connection reset"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // A shop double for each row: a script that answers for ever, or requests counted in one
        // row, cannot reach the next.
        DoubleBoutique locale;
        locale.programmer(c.script);
        const RequeteHttp requete{.url = locale.urlApi() + QStringLiteral("/orders")};
        try {
            const ReponseHttp reponse = attendre(HelperWorkerApi::executerRequete(requete, debug, "Essai"));
            EXPECT_TRUE(c.marqueur.isEmpty());
            // An HTTP error status is an answer and not a network failure: it comes back as a
            // normal response with its body untouched, after a single request. Turning it into an
            // error is left to the caller.
            EXPECT_EQ(reponse.statut, 500);
            EXPECT_EQ(reponse.corps, c.script.corps);
            EXPECT_EQ(locale.requetes().size(), 1);
        } catch (const ReseauException& erreur) {
            EXPECT_FALSE(c.marqueur.isEmpty());
            EXPECT_EQ(erreur.tentatives(), 3);
            EXPECT_TRUE(erreur.message().startsWith(c.marqueur)) << erreur.message().toStdString();
            // Qt itself may send a request again once on a connection closed under it.
            EXPECT_GE(locale.requetes().size(), 3);
        }
    }
}

// The network layer sends six requests at a time to one shop: those behind them wait their
// turn, and their time limit counts from their own sending, not from the queue.
TEST_F(CadreRequetesTest, UneRequeteEnFileDerriereDesLentesNExpirePas)
{
    // The limit and the answer's delay are multiplied by the same factor, so their ratio stays the
    // same when an instrumented build needs longer times. Unscaled, the rounds end at about 600,
    // 1200 and 1800 ms: a limit counted from the common start would cut off the third at 1500.
    HelperWorkerApi::definirDelais({.attenteMax = std::chrono::milliseconds(1500) * tests::facteurInstrumentation,
                                    .premierePause = std::chrono::milliseconds(10)});
    DoubleBoutique locale;
    ReponseProgrammee lente;
    lente.statut = 200;
    lente.corps = "{}";
    lente.delai = std::chrono::milliseconds(600) * tests::facteurInstrumentation;
    lente.fois = ReponseProgrammee::toujours;
    locale.programmer(lente);
    // Three rounds of six: the last ones end well after one limit from their start.
    std::vector<QCoro::Task<ReponseHttp>> envois;
    // A QCoro task starts running when it is created, so all 18 requests are under way before the
    // first one is awaited. Creating each inside the waiting loop would send them one by one, and
    // no queue would form.
    for (int i = 0; i < 18; ++i)
        envois.push_back(HelperWorkerApi::envoyer(RequeteHttp{.url = locale.urlApi() + QStringLiteral("/orders")}));
    int reussies = 0;
    for (QCoro::Task<ReponseHttp>& envoi : envois) {
        try {
            if (attendre(std::move(envoi)).statut == 200)
                ++reussies;
        } catch (const std::exception& erreur) {
            // Recorded without leaving the loop, so the remaining tasks are still awaited before
            // the shop double they talk to is destroyed.
            ADD_FAILURE() << erreur.what();
        }
    }
    EXPECT_EQ(reussies, 18);
}

// A shop that works on one request at a time, each taking two fifths of the limit: the requests
// waiting behind in its own queue count their limit from its last answer, so none expires and
// none is sent again behind its own first try.
TEST_F(CadreRequetesTest, UneBoutiqueQuiRepondUneRequeteALaFoisEstAttendueJusquAuBout)
{
    // Each answer takes 200 ms of a 500 ms limit, before scaling, so the five end at about 200,
    // 400, 600, 800 and 1000 ms. Counted from its own sending, the third would already expire;
    // counted from the last answer, each waits only about 200.
    const std::chrono::milliseconds limite = std::chrono::milliseconds(500) * tests::facteurInstrumentation;
    HelperWorkerApi::definirDelais({.attenteMax = limite, .premierePause = std::chrono::milliseconds(10)});
    DoubleBoutique locale;
    ReponseProgrammee uneALaFois;
    uneALaFois.statut = 200;
    uneALaFois.corps = "{}";
    uneALaFois.delai = limite * 2 / 5;
    uneALaFois.uneALaFois = true;
    uneALaFois.fois = ReponseProgrammee::toujours;
    locale.programmer(uneALaFois);
    std::vector<QCoro::Task<ReponseHttp>> envois;
    // Five stays under the six requests sent at a time to one shop, so all of them wait in the
    // shop's queue and none in the client's. The number n gives each its own URL.
    for (int i = 0; i < 5; ++i)
        envois.push_back(HelperWorkerApi::executerRequete(
            RequeteHttp{.url = locale.urlApi() + QStringLiteral("/orders?n=") + QString::number(i)}, debug,
            QStringLiteral("Essai")));
    int reussies = 0;
    for (QCoro::Task<ReponseHttp>& envoi : envois) {
        try {
            if (attendre(std::move(envoi)).statut == 200)
                ++reussies;
        } catch (const std::exception& erreur) {
            ADD_FAILURE() << erreur.what();
        }
    }
    EXPECT_EQ(reussies, 5);
    // Success alone would not be enough: a request that expired and then passed on a second try
    // would also give 200. Only the count shows it.
    EXPECT_EQ(locale.requetes().size(), 5) << "a request was sent again";
}

TEST_F(CadreRequetesTest, UnEchecNonReseauPasseAussitotEtSansCle)
{
    int appels = 0;
    // The co_return is never reached, but it makes the lambda a coroutine. The exception is then
    // stored in the task and comes out when it is awaited, as with a real request, instead of
    // being thrown by the call itself.
    const std::function<QCoro::Task<int>()> refusee = [&appels]() -> QCoro::Task<int> {
        ++appels;
        // The text contains "connection refused" on purpose of the case: the exception's type
        // decides, so words that look like a network failure must not cause a retry.
        throw ApiException(QStringLiteral("connection refused par la boutique"), 400);
        co_return 0;
    };
    EXPECT_THROW(attendre(HelperWorkerApi::executerAvecRetry<int>(refusee, debug, "Essai")), ApiException);
    EXPECT_EQ(appels, 1);

    // An address that cannot be requested fails at once, its key masked.
    const RequeteHttp requete{.url = QStringLiteral("ftp://s.fr/api/orders?ws_key=CLESECRETE")};
    try {
        attendre(HelperWorkerApi::executerRequete(requete, debug, "Essai"));
        ADD_FAILURE();
    } catch (const EchecReseau& erreur) {
        // The failure arrives as a plain EchecReseau and not as the ReseauException that ends a
        // series of attempts, which shows that no retry took place.
        EXPECT_EQ(erreur.nature(), NatureEchecReseau::adresseInvalide);
        EXPECT_EQ(erreur.texte(), "FormatException: Invalid URL (ftp://s.fr/api/orders?ws_key=***)");
    }
    // Covers both parts of the test, as nothing clears the log in between: failures that are not
    // retried leave no message here.
    EXPECT_TRUE(debug->messages().isEmpty());
}

TEST_F(CadreRequetesTest, LesEchecsRecuperablesSontReconnus)
{
    struct Cas {
        const char* nom;
        // Held through the base class so that unrelated types fit in one table. The check receives
        // a reference to the object, which keeps its real type; a copy as std::exception would
        // lose it.
        std::shared_ptr<std::exception> erreur;
        bool recuperable;
    };
    // For a network failure the nature decides, and the text counts only when the nature is
    // "autre": "No route to host" is retried, "Operation canceled" is not. Exceptions from outside
    // the application are judged by their text, whose capitals do not matter ("Connection Reset").
    // The application's own errors are never retried in these rows, even when their text names a
    // closed or refused connection.
    const std::vector<Cas> cas = {
        {"connexion refusee", std::make_shared<EchecReseau>(NatureEchecReseau::connexionRefusee, ""), true},
        {"hote introuvable", std::make_shared<EchecReseau>(NatureEchecReseau::hoteIntrouvable, ""), true},
        {"delai", std::make_shared<EchecReseau>(NatureEchecReseau::delaiDepasse, ""), true},
        {"tls", std::make_shared<EchecReseau>(NatureEchecReseau::poigneeTls, ""), true},
        {"protocole http", std::make_shared<EchecReseau>(NatureEchecReseau::protocoleHttp, ""), true},
        {"adresse invalide", std::make_shared<EchecReseau>(NatureEchecReseau::adresseInvalide, ""), false},
        {"autre, texte parlant", std::make_shared<EchecReseau>(NatureEchecReseau::autre, "No route to host"), true},
        {"autre", std::make_shared<EchecReseau>(NatureEchecReseau::autre, "Operation canceled"), false},
        {"erreur externe parlante", std::make_shared<std::runtime_error>("Connection Reset by peer"), true},
        {"erreur externe", std::make_shared<std::runtime_error>("bad_alloc"), false},
        {"erreur de l'application", std::make_shared<ApiException>("Connection refused", 503), false},
        {"format", std::make_shared<ErreurFormat>("connection closed"), false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(HelperWorkerApi::_estErreurReseauRecuperable(*c.erreur), c.recuperable);
    }
}

TEST(ClassementEchecsReseau, ChaqueErreurQtDonneSonMarqueur)
{
    struct Cas {
        QNetworkReply::NetworkError erreur;
        QString texte;
    };
    // Several Qt errors share one marker, for instance a closed connection and content that must
    // be sent again. These texts are the ones the attempt tests above look for, so changing one
    // here means changing it there as well. An unknown protocol gives the invalid URL seen with
    // the ftp address.
    const Cas cas[] = {
        {QNetworkReply::ConnectionRefusedError, "SocketException: Connection refused"},
        {QNetworkReply::HostNotFoundError, "SocketException: Failed host lookup"},
        {QNetworkReply::UnknownNetworkError, "SocketException: Network is unreachable"},
        {QNetworkReply::TemporaryNetworkFailureError, "SocketException: Network is unreachable"},
        {QNetworkReply::RemoteHostClosedError, "SocketException: Connection reset by peer"},
        {QNetworkReply::ContentReSendError, "SocketException: Connection reset by peer"},
        {QNetworkReply::TimeoutError, "TimeoutException"},
        {QNetworkReply::SslHandshakeFailedError, "HandshakeException: TLS handshake failed"},
        {QNetworkReply::ProtocolFailure, "HttpException: Invalid HTTP answer"},
        {QNetworkReply::ProtocolUnknownError, "FormatException: Invalid URL"},
        {QNetworkReply::OperationCanceledError, "ClientException"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.texte.toStdString());
        // Goes through both steps, from the Qt code to the nature and from the nature to the text.
        // Qt's own detail is kept in brackets after the marker, so the start of the text stays
        // fixed whatever Qt says.
        const EchecReseau echec(natureEchecReseau(c.erreur), QStringLiteral("détail de Qt"));
        EXPECT_EQ(echec.texte(), c.texte + " (détail de Qt)");
    }
}

TEST(Redirections, LaCibleResteSurLeMemeHoteOuSonJumeauWwwEtLeMemePort)
{
    struct Cas {
        const char* nom;
        int statut;
        QString location;
        QString demandee;
        // None means that the redirection is not followed.
        std::optional<QString> cible;
    };
    const QString api = QStringLiteral("https://shop.fr/api/products/3?ws_key=K");
    const std::vector<Cas> cas = {
        {"absolue, meme hote", 301, "https://shop.fr/boutique/api/products/3", api,
         QStringLiteral("https://shop.fr/boutique/api/products/3")},
        {"absolue, jumeau www", 308, "https://www.shop.fr/api/products/3?ws_key=K", api,
         QStringLiteral("https://www.shop.fr/api/products/3?ws_key=K")},
        {"de www vers le domaine nu", 302, "https://shop.fr/api/x", "https://www.shop.fr/api/x",
         QStringLiteral("https://shop.fr/api/x")},
        {"autre port du meme hote", 307, "http://127.0.0.1:8081/api/x", "http://127.0.0.1:8080/api/x", std::nullopt},
        {"jumeau www sur un autre port", 301, "https://www.shop.fr:8443/api/x", api, std::nullopt},
        {"meme port, explicite d'un cote", 302, "https://shop.fr:443/api/x", api,
         QStringLiteral("https://shop.fr:443/api/x")},
        {"meme port non standard", 302, "http://www.shop.fr:8080/api/y", "http://shop.fr:8080/api/x",
         QStringLiteral("http://www.shop.fr:8080/api/y")},
        {"relative avec requete", 302, "/fr/api/products/3?ws_key=K", api,
         QStringLiteral("https://shop.fr/fr/api/products/3?ws_key=K")},
        {"sans location, hote nu", 301, "", api, QStringLiteral("https://www.shop.fr/api/products/3?ws_key=K")},
        {"sans location, hote www", 301, "", "https://www.shop.fr/api/x", std::nullopt},
        {"autre hote", 302, "https://ailleurs.fr/api/products/3", api, std::nullopt},
        {"hote prolonge", 302, "https://shop.fr.ailleurs.fr/api", api, std::nullopt},
        {"https vers http", 301, "http://shop.fr/api/products/3", api, std::nullopt},
        {"http vers https", 301, "https://shop.fr/api/x", "http://shop.fr/api/x", QStringLiteral("https://shop.fr/api/x")},
        {"http vers https, ports par defaut explicites", 301, "https://shop.fr:443/api/x", "http://shop.fr:80/api/x",
         QStringLiteral("https://shop.fr:443/api/x")},
        {"http vers https depuis un autre port", 301, "https://shop.fr/api/x", "http://shop.fr:8080/api/x",
         std::nullopt},
        {"http vers https sur un autre port", 301, "https://shop.fr:8443/api/x", "http://shop.fr/api/x", std::nullopt},
        {"http vers https et vers le jumeau www", 301, "https://www.shop.fr/api/x", "http://shop.fr/api/x",
         std::nullopt},
        {"pas une redirection", 200, "https://shop.fr/api/x", api, std::nullopt},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        ReponseHttp reponse;
        reponse.statut = c.statut;
        // An empty text in the table stands for a header that is absent, not for one sent with an
        // empty value.
        if (!c.location.isEmpty())
            reponse.entetes.insert(QStringLiteral("location"), c.location);
        EXPECT_EQ(HelperWorkerApi::_construireUrlRedirection(reponse, c.demandee), c.cible);
    }
}

TEST_F(CadreRequetesTest, UneLectureNeSuitPasUneRedirectionVersUnAutreHote)
{
    boutique.chargerFixture("commandes.json");
    // A second shop with the same resources and the same orders, on a port of its own. Had the
    // redirection been followed, the read would have had valid data to find, so the request count
    // and the failure both point to the refusal.
    DoubleBoutique ailleurs;
    ailleurs.ajouterRessource(tests::ressourceCommandes());
    ailleurs.ajouterRessource(tests::ressourceDevises());
    ailleurs.ajouterRessource(tests::ressourceEtatsCommandes());
    ailleurs.chargerFixture("commandes.json");

    struct Cas {
        const char* nom;
        QString location;
        int demandesAilleurs;
        std::optional<int> code; // none: the read succeeds
        int fois = 1;
        int demandesIci = 1;
    };
    // A followed redirection makes two requests here, the first and its target. In the loop, the
    // first request and five followed ones make 6; the sixth answer is again a 302 and is reported
    // as the error.
    const std::vector<Cas> cas = {
        {"meme hote et port", boutique.urlApi() + "/orders?output_format=JSON&suivie=1&ws_key=" + DoubleBoutique::cleParDefaut,
         0, std::nullopt, 1, 2},
        {"meme hote, autre port", ailleurs.urlApi() + "/orders?output_format=JSON&ws_key=" + DoubleBoutique::cleParDefaut,
         0, 302},
        {"autre nom du meme hote",
         "http://localhost:" + QString::number(ailleurs.port()) + "/api/orders?ws_key=" + DoubleBoutique::cleParDefaut,
         0, 302},
        {"boucle: suivie cinq fois", "/api/orders", 0, 302, ReponseProgrammee::toujours, 6},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        ailleurs.viderRequetes();
        ReponseProgrammee redirection;
        redirection.statut = 302;
        redirection.entetes = {{"Location", c.location.toUtf8()}};
        redirection.fois = c.fois;
        boutique.programmer(redirection);
        // Clears the record of requests received, not the scripted answers: the redirection
        // programmed just before is still served to the read below.
        boutique.viderRequetes();
        const OptionsLectureApi options{.forcerDisplayFull = false};
        const auto echec = echecDe(HelperWorkerApi::executerRequeteGetJson("orders", "orders", boutique.serveurWebservice(),
                                                                           debug, "Essai", options));
        EXPECT_EQ(ailleurs.requetes().size(), c.demandesAilleurs);
        EXPECT_EQ(boutique.requetes().size(), c.demandesIci);
        if (!c.code) {
            EXPECT_FALSE(echec);
            continue;
        }
        ASSERT_TRUE(echec);
        try {
            std::rethrow_exception(echec);
        } catch (const ApiException& erreur) {
            // A redirection that is not followed surfaces with its own status, 302, as an API
            // error, not as a network failure to be retried.
            EXPECT_EQ(erreur.code(), c.code);
        }
    }
}

TEST_F(CadreRequetesTest, LAdresseDeLApiEstCorrigeeApresUneRedirection)
{
    Serveur serveur = boutique.serveurWebservice(QStringLiteral("corrige"));
    // The address has a path and an unusual port, so that the rows can show which parts a
    // correction replaces and which it keeps.
    serveur.urlApi = QStringLiteral("http://shop.fr:8080/boutique/api");
    const auto gestionnaire = enregistrerServeurActuel(serveur);
    debug->viderMessages();

    struct Cas {
        const char* nom;
        QString redirection;
        QString urlApi;
        bool journalise;
    };
    const std::vector<Cas> cas = {
        {"meme schema, hote et port: rien", "http://shop.fr:8080/ailleurs/orders", "http://shop.fr:8080/boutique/api",
         false},
        {"sans port: le port garde", "https://www.shop.fr/boutique/api/orders?ws_key=K",
         "https://www.shop.fr:8080/boutique/api", true},
        {"avec port", "https://www.shop.fr:8443/x", "https://www.shop.fr:8443/boutique/api", true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        debug->viderMessages();
        attendre(HelperWorkerApi::_persisterCorrectionUrlApi(debug, c.redirection));
        // Read back through the manager and not from the local profile, which is only the copy
        // used to register it: the correction must have reached the saved server.
        EXPECT_EQ(attendre(gestionnaire->lireServeurActuel())->urlApi, c.urlApi);
        EXPECT_EQ(messages(NiveauDebug::info).contains(traduire("messages_debug.url_api_corrigee", {{"url", c.urlApi}})),
                  c.journalise);
    }

    // Nothing registered, or no current server: nothing happens and nothing fails.
    LocalisateurServices::instance().desenregistrer<GestionnaireServeurs>();
    EXPECT_NO_THROW(attendre(HelperWorkerApi::_persisterCorrectionUrlApi(debug, "https://autre.fr/api")));
}

} // namespace
