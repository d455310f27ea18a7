// Writes, deletes and image uploads of the request frame against the shop double: ids read
// from the answers, statuses, what a creation or an update sends, retries, redirects, logs.
#include "config/exceptions.h"
#include "donnees/workers/api/document_xml_api.h"
#include "donnees/workers/api/lecture_anticipee_api.h"
#include "donnees/workers/commun/echec_reseau.h"
#include "fixture_api.h"
#include "plateforme/json_ordonne.h"
#include "plateforme/traductions.h"
#include "ressources_essai.h"

#include "entites/lecture_valeurs.h"

#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <functional>
#include <variant>

namespace {

using tests::ApiTest;
using tests::attendre;
using tests::DoubleBoutique;
using tests::echecDe;
using tests::ReponseProgrammee;
using tests::RequeteRecue;

// The source label handed to the helper. Tests compare it with the source of logged messages, so a
// helper that dropped or replaced its label argument would be noticed.
const QString libelleEssai = QStringLiteral("WorkerProduitApi");

// Shared ground of the write tests: a shop double holding product 7, brand 3 and the fixture's
// orders, with a Serveur that points at it. Tests script answers on the double, run a helper call
// to its end with attendre or echecDe, then look at three things: the requests received, the items
// the double holds afterwards and the messages logged.
class EcrituresApiTest : public ApiTest {
protected:
    // Product 7 is the highest product id the double knows, which is why the tests expect a first
    // creation to return 8. Brand 3 is the one product 7 refers to.
    void SetUp() override
    {
        ApiTest::SetUp();
        boutique.ajouterRessource(essai::ressourceProduitsEssai());
        boutique.ajouterRessource(essai::ressourceMarquesEssai());
        boutique.chargerFixture("commandes.json");
        // The last argument places the product in shop 1 alone. The test that selects shop 2
        // depends on this: the product must be missing from that shop for the second, wider read
        // to take place.
        boutique.ajouterElement("products", essai::produitEssai(), {1});
        boutique.ajouterElement("manufacturers", Ligne{{"id", 3}, {"name", "Maison"}, {"active", "1"}});
        serveur = boutique.serveurWebservice();
    }

    // The address is built from the current value of serveur and carries the key as ws_key, so
    // tests that compare or log addresses have to count on that parameter.
    QString url(const QString& chemin) const { return HelperWorkerApi::construireUrlApi(serveur, chemin); }

    // Runs an XML write the way a worker would. The last argument is true for PUT alone and marks
    // an update, which makes the helper read the item first and complete the document; a POST is
    // sent as it stands.
    QCoro::Task<qint64> ecrireXml(QByteArray methode, const QString& chemin, const QString& xml)
    {
        return HelperWorkerApi::executerRequetePostPutXml(methode, QStringLiteral("Produit"), debug, libelleEssai,
                                                          url(chemin), xml, methode == "PUT");
    }

    // Scripted answers for one method only (the update's read, a token request… pass by).
    void programmerPour(const QString& methode, ReponseProgrammee reponse)
    {
        // Any condition already set on the caller's answer is replaced. The method is captured by
        // value because the double calls the condition later, after this function has returned.
        reponse.condition = [methode](const RequeteRecue& q) { return q.methode == methode; };
        boutique.programmer(reponse);
    }

    // Requests received with one HTTP method, in the order they came. The default prefix keeps
    // Admin API and token traffic out of the counts, since those paths do not begin with /api/.
    QList<RequeteRecue> requetesDe(const QString& methode, const QString& prefixe = QStringLiteral("/api/")) const
    {
        QList<RequeteRecue> resultat;
        for (const RequeteRecue& q : boutique.requetes(prefixe)) {
            if (q.methode == methode)
                resultat.append(q);
        }
        return resultat;
    }

    // The smallest document the tests send: a price and a name in language 1, with no id. Tests
    // that use it for an update and need the id in the body prepend it themselves.
    static DocumentXmlApi produit()
    {
        DocumentXmlApi document(QStringLiteral("product"));
        document.decimal(QStringLiteral("price"), 12.5).langues(QStringLiteral("name"), {{1, QStringLiteral("Bol")}});
        return document;
    }

    Serveur serveur;
};

// Creates a product whose reference tries to break out of its CDATA section, then checks the
// returned id, the stored text, the bytes sent and the log.
TEST_F(EcrituresApiTest, UneCreationDonneLIdEtLeTexteArriveIntact)
{
    // The text holds the CDATA end mark followed by a second id element. If the writer copied it
    // raw, the section would close after "a" and the shop would read 9 as an id. The test
    // therefore expects the reference back unchanged, the new id to be 8 and no product 9.
    const QString piege = QStringLiteral("a]]></reference><id>9</id><reference><![CDATA[b");
    DocumentXmlApi document = produit();
    document.texte(QStringLiteral("reference"), piege).drapeau(QStringLiteral("active"), true);

    EXPECT_EQ(attendre(ecrireXml("POST", "products", document.xml())), 8);

    const tests::ElementDoubleBoutique* cree = boutique.element("products", 8);
    ASSERT_TRUE(cree);
    EXPECT_EQ(cree->champs.valeur("reference"), piege);
    EXPECT_EQ(cree->textes.value("name").value(1), "Bol");
    EXPECT_FALSE(boutique.element("products", 9));
    const auto envois = requetesDe("POST");
    ASSERT_EQ(envois.size(), 1);
    // A creation sends the document byte for byte: with no existing item to complete it from, the
    // body has to equal what the builder produced.
    EXPECT_EQ(envois[0].corps, document.xml().toUtf8());
    EXPECT_EQ(envois[0].entete("content-type"), "application/xml");

    // The address as it has to appear in the log, with the key replaced by three stars. The last
    // check of this test makes sure the real key is nowhere in the journal.
    const QString masquee = boutique.urlApi() + "/products?ws_key=***";
    // The order of the debug messages is part of what is checked: first the request, then the XML
    // with its size and its text passed through couper, then a third one that carries the answer's
    // status.
    EXPECT_EQ(messages(NiveauDebug::debug).mid(0, 2),
              (QStringList{traduire("logs_debug.requete_post_xml", {{"url", masquee}}),
                           traduire("logs_debug.xml_envoye", {{"taille", document.xml().size()},
                                                              {"xml", HelperWorkerApi::couper(document.xml())}})}));
    ASSERT_EQ(messages(NiveauDebug::debug).size(), 3);
    EXPECT_TRUE(messages(NiveauDebug::debug)[2].contains("[201]"));
    EXPECT_EQ(messages(NiveauDebug::succes),
              QStringList{traduire("messages_workers.entite_creee_succes_id", {{"entite", "Produit"}, {"id", 8}})});
    EXPECT_EQ(debug->messages().last().source, libelleEssai);
    EXPECT_FALSE(journalComplet().contains(DoubleBoutique::cleParDefaut));
}

// Feeds one scripted answer per case to a creation and checks how it is read: a positive id, -1
// when the item counts as created but its id can't be read, or an ApiException.
TEST_F(EcrituresApiTest, LesReponsesDUneEcritureXmlDonnentLIdOuLEchec)
{
    // A PHP notice printed ahead of the XML, with an errors block and a product id in the same
    // answer. The case that uses it comes with status 500 and still has to give id 43, along with
    // the notice's text, which spans two lines.
    const QByteArray avertissement =
        "<br /><b>[PHP Notice #8]</b> Undefined index: id_shop<br />\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<prestashop><errors><error><code><![CDATA[2]]></code><message><![CDATA[Undefined index: id_shop\n"
        "(line 12)]]></message></error></errors><product><id><![CDATA[43]]></id></product></prestashop>";
    struct Cas {
        const char* nom;
        int statut;
        QByteArray corps;
        QList<QPair<QByteArray, QByteArray>> entetes;
        std::optional<qint64> id; // none: an ApiException of code `statut`
        QStringList avertissements;
    };
    const QString inconnue = traduire("erreurs.erreur_inconnue");
    // The id is accepted bare or in CDATA, and under product as well as order_history. Blanks
    // around the CDATA section make it unreadable and give -1. A 500 counts as a creation when the
    // body has a PHP notice or warning mark; the same status without that mark is an error.
    const std::vector<Cas> cas = {
        {"201, id en CDATA", 201, "<prestashop><product><id><![CDATA[42]]></id></product></prestashop>", {}, 42, {}},
        {"200, id nu", 200, "<prestashop><order_history><id>42</id></order_history></prestashop>", {}, 42, {}},
        {"201 sans id",
         201,
         "<prestashop><product></product></prestashop>",
         {},
         -1,
         {traduire("messages_workers.entite_creee_impossible_extraire_id",
                   {{"entite", "Produit"}, {"erreur", traduire("erreurs.extraction_id_xml_impossible")}})}},
        {"201, id entoure de blancs",
         201,
         "<prestashop><product><id> <![CDATA[42]]> </id></product></prestashop>",
         {},
         -1,
         {traduire("messages_workers.entite_creee_impossible_extraire_id",
                   {{"entite", "Produit"}, {"erreur", traduire("erreurs.extraction_id_xml_impossible")}})}},
        {"500 avec un avis PHP et un id",
         500,
         avertissement,
         {},
         43,
         {traduire("messages.entite_creee_malgre_erreur_500", {{"entite", "Produit"}}),
          traduire("messages_workers.warning_php_detecte", {{"message", "Undefined index: id_shop\n(line 12)"}})}},
        {"500 avec un avertissement PHP sans id",
         500,
         "[PHP Warning #2] Trying to access array offset on null",
         {},
         -1,
         {traduire("messages.entite_creee_malgre_erreur_500", {{"entite", "Produit"}}),
          traduire("messages_workers.warning_php_detecte", {{"message", inconnue}})}},
        {"500 sans marqueur",
         500,
         "<prestashop><errors><error><code><![CDATA[46]]></code><message><![CDATA[Unable to save resource]]></message>"
         "</error></errors></prestashop>",
         {},
         std::nullopt,
         {}},
        {"400",
         400,
         "<prestashop><errors><error><code><![CDATA[85]]></code></error></errors></prestashop>",
         {},
         std::nullopt,
         {}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Messages and requests are emptied for each case, because the counts below are exact and
        // would otherwise add up from one case to the next.
        debug->viderMessages();
        boutique.viderRequetes();
        ReponseProgrammee reponse;
        reponse.statut = c.statut;
        reponse.corps = c.corps;
        programmerPour("POST", reponse);
        const QString document = produit().xml();
        if (c.id) {
            EXPECT_EQ(attendre(ecrireXml("POST", "products", document)), *c.id);
            EXPECT_EQ(messages(NiveauDebug::avertissement), c.avertissements);
            // The conditional covers the whole expression: one error is expected when the id is -1
            // and the status isn't 500. So "201 sans id" logs one error beside its warning, while
            // the 500 with a PHP warning also gives -1 but logs two warnings and no error.
            EXPECT_EQ(messages(NiveauDebug::erreur).size(), *c.id == -1 && c.statut != 500 ? 1 : 0);
        } else {
            try {
                attendre(ecrireXml("POST", "products", document));
                ADD_FAILURE();
            } catch (const ApiException& erreur) {
                EXPECT_EQ(erreur.code(), c.statut);
                // The exception's message carries the raw body of the answer, so the caller can
                // see the shop's own error code.
                EXPECT_EQ(erreur.message(), traduire("erreurs.erreur_api_details",
                                                     {{"code", c.statut}, {"details", QString::fromUtf8(c.corps)}}));
            }
        }
        // One request per case, the 500 included: an answered creation isn't sent again, as a
        // second POST could create a second item.
        EXPECT_EQ(boutique.requetes().size(), 1);
    }
}

// A redirected creation is sent again once, and only if the target differs from the address just
// used. The same address, or a second redirect, ends in an ApiException that carries the
// redirect's status.
TEST_F(EcrituresApiTest, UneRedirectionVersLaMemeAdresseEstUneErreurUneAutreEstSuivieUneFois)
{
    // The key belongs in the relative targets: without it they would differ from the address sent,
    // and the "meme adresse" case would no longer test an identical one.
    const QString cle = "?ws_key=" + DoubleBoutique::cleParDefaut;
    struct Cas {
        const char* nom;
        int statut;
        QString location;
        int redirections;         // answers scripted: the retry may be redirected again
        std::optional<qint64> id; // none: an ApiException of code `statut`
    };
    // The cases run against the same double, so their order counts. The first two create nothing,
    // which leaves 8 as the id for the followed one. The last gives its 302 twice, to the first
    // POST and to its retry, and creates nothing either.
    const std::vector<Cas> cas = {
        {"absolue, meme adresse", 301, url("products"), 1, std::nullopt},
        {"relative, meme adresse", 307, "/api/products" + cle, 1, std::nullopt},
        {"relative, autre adresse du meme hote", 308, "/api/products" + cle + "&suivie=1", 1, 8},
        {"redirigee encore", 302, "/api/products" + cle + "&suivie=1", 2, std::nullopt},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        boutique.viderRequetes();
        ReponseProgrammee redirection;
        redirection.statut = c.statut;
        redirection.entetes = {{"Location", c.location.toUtf8()}};
        redirection.fois = c.redirections;
        programmerPour("POST", redirection);
        const auto echec = echecDe(ecrireXml("POST", "products", produit().xml()));
        // The added suivie parameter both makes the target a different address and marks the
        // second request, so the expected number of POSTs follows from it: 2 with the mark, 1
        // without.
        const bool suivie = c.location.contains("suivie");
        EXPECT_EQ(requetesDe("POST").size(), suivie ? 2 : 1);
        if (suivie)
            EXPECT_EQ(requetesDe("POST").last().parametre("suivie"), "1");
        if (c.id) {
            EXPECT_FALSE(echec);
            EXPECT_TRUE(boutique.element("products", *c.id));
            continue;
        }
        ASSERT_TRUE(echec);
        try {
            std::rethrow_exception(echec);
        } catch (const ApiException& erreur) {
            EXPECT_EQ(erreur.code(), c.statut);
        }
    }
}

// When the connection drops after the request has gone, nobody can tell whether the shop acted on
// it. Repeating a PUT gives the same item, so it is tried three times; repeating a POST could
// create a duplicate, so it is tried once.
TEST_F(EcrituresApiTest, UneCreationCoupeeApresEnvoiNEstPasRenvoyee)
{
    struct Cas {
        const char* nom;
        QByteArray methode;
        int tentatives;
    };
    const Cas cas[] = {{"creation", "POST", 1}, {"modification", "PUT", 3}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        boutique.viderRequetes();
        // A first exchange leaves a connection open for the write to reuse.
        attendre(HelperWorkerApi::envoyer(RequeteHttp{.url = url("orders")}));
        ReponseProgrammee coupee;
        coupee.connexionCoupee = true;
        // Each retry must be cut as well, otherwise the PUT would succeed on its second attempt
        // and its count of 3 would never be reached. The read before the PUT is a GET and isn't
        // touched by this script.
        coupee.fois = ReponseProgrammee::toujours;
        programmerPour(QString::fromLatin1(c.methode), coupee);
        DocumentXmlApi document = produit();
        // An update names its item in the body as well as in the address, and the shared document
        // has no id, so one is placed first.
        if (c.methode == "PUT")
            document.element().enfants.prepend(ElementXmlApi{.nom = "id", .texte = "7"});
        try {
            attendre(ecrireXml(c.methode, c.methode == "PUT" ? "products/7" : "products", document.xml()));
            ADD_FAILURE();
        } catch (const ReseauException& erreur) {
            EXPECT_EQ(erreur.tentatives(), c.tentatives);
            EXPECT_TRUE(erreur.message().startsWith("SocketException: Connection reset"))
                << erreur.message().toStdString();
        }
        // A POST has to be seen exactly once by the double. For a PUT the check is a minimum,
        // which leaves room for the network layer to resend on its own within one counted attempt.
        const qsizetype envois = requetesDe(QString::fromLatin1(c.methode)).size();
        if (c.methode == "POST")
            EXPECT_EQ(envois, 1);
        else
            EXPECT_GE(envois, 3);
    }
}

// The counterpart of the cut connection: when the request can't have left, even a creation may be
// tried again. First the whole path is run against a closed port, then the rule that decides is
// checked kind by kind.
TEST_F(EcrituresApiTest, UneCreationEstRetenteeQuandRienNEstParti)
{
    // A copy is changed, so the fixture's own serveur keeps pointing at the double.
    Serveur ferme = serveur;
    ferme.urlApi = QStringLiteral("http://127.0.0.1:%1/api").arg(tests::portFerme());
    const auto echec = echecDe(HelperWorkerApi::executerRequetePostPutXml(
        "POST", "Produit", debug, libelleEssai, HelperWorkerApi::construireUrlApi(ferme, "products"), produit().xml()));
    ASSERT_TRUE(echec);
    try {
        std::rethrow_exception(echec);
    } catch (const ReseauException& erreur) {
        EXPECT_EQ(erreur.tentatives(), 3);
    }
    // Three attempts have two waits between them, and each retry is announced by one info message.
    EXPECT_EQ(messages(NiveauDebug::info).size(), 2);

    struct Cas {
        NatureEchecReseau nature;
        bool avantEnvoi;
    };
    // Refused connection, unknown host and failed TLS handshake come before any byte of the HTTP
    // request. An interruption, a timeout or a protocol error may come after it. An unreachable
    // network is also placed on the cautious side, so a creation isn't repeated for it.
    const Cas cas[] = {{NatureEchecReseau::connexionRefusee, true},   {NatureEchecReseau::hoteIntrouvable, true},
                       {NatureEchecReseau::poigneeTls, true},         {NatureEchecReseau::connexionInterrompue, false},
                       {NatureEchecReseau::delaiDepasse, false},      {NatureEchecReseau::protocoleHttp, false},
                       {NatureEchecReseau::reseauInaccessible, false}};
    for (const auto& c : cas) {
        SCOPED_TRACE(marqueurEchecReseau(c.nature).toStdString());
        EXPECT_EQ(HelperWorkerApi::_estEchecAvantEnvoi(EchecReseau(c.nature, "")), c.avantEnvoi);
    }
    // The type of the exception decides, not its wording: a plain runtime_error that says
    // "connection refused" doesn't allow a second try.
    EXPECT_FALSE(HelperWorkerApi::_estEchecAvantEnvoi(std::runtime_error("connection refused")));
}

// An update may be redirected within the same host and port. Towards another host name or port it
// isn't followed, because the request carries the key, and the saved shop address must stay as it
// was in every case.
TEST_F(EcrituresApiTest, UneRedirectionDEcritureSuitLaRegleEtNeChangeLePortNiLHote)
{
    // A second double on its own port plays the other site. It knows product 7 too, so a write
    // that wrongly reached it would find its item, and its request list would show it.
    DoubleBoutique ailleurs;
    ailleurs.ajouterRessource(essai::ressourceProduitsEssai());
    ailleurs.ajouterElement("products", essai::produitEssai());
    // Registers serveur as the current one and keeps the manager, so that the saved address can be
    // read back after each redirect and compared.
    const auto gestionnaire = enregistrerServeurActuel(serveur);
    const QString cheminCle = "/api/products/7?ws_key=" + DoubleBoutique::cleParDefaut;

    struct Cas {
        const char* nom;
        QString location;
        std::optional<int> statutCible; // none: the double's own answer
        bool suivie;
        std::optional<int> code; // none: the write succeeds
    };
    const std::vector<Cas> cas = {
        {"nom d'hote different", "http://localhost:" + QString::number(ailleurs.port()) + cheminCle, std::nullopt,
         false, 302},
        {"autre port", ailleurs.adresse() + cheminCle, std::nullopt, false, 302},
        {"meme adresse, la cible echoue", boutique.adresse() + cheminCle + "&suivie=1", 500, true, 500},
        {"meme adresse", boutique.adresse() + cheminCle + "&suivie=1", std::nullopt, true, std::nullopt},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        debug->viderMessages();
        boutique.viderRequetes();
        ReponseProgrammee redirection;
        redirection.statut = 302;
        redirection.entetes = {{"Location", c.location.toUtf8()}};
        programmerPour("PUT", redirection);
        // Answers for the same method are used in the order they were scripted: the first PUT gets
        // the 302, the second one gets this status. The read made before the PUT is a GET and
        // takes neither.
        if (c.statutCible) {
            ReponseProgrammee echec;
            echec.statut = *c.statutCible;
            programmerPour("PUT", echec);
        }
        DocumentXmlApi document = produit();
        document.element().enfants.prepend(ElementXmlApi{.nom = "id", .texte = "7"});
        const auto echec = echecDe(ecrireXml("PUT", "products/7", document.xml()));

        // Checked for the followed cases too: the other double must have received no request
        // whatever, since one would already have handed it the key.
        EXPECT_TRUE(ailleurs.requetes().isEmpty());
        const auto envois = requetesDe("PUT");
        ASSERT_EQ(envois.size(), c.suivie ? 2 : 1);
        if (c.suivie) {
            // The followed request is still a PUT with the same body, although many HTTP clients
            // turn a 302 into a GET without a body. Losing either would leave the item unchanged
            // while the call looked successful.
            EXPECT_EQ(envois[1].parametre("suivie"), "1");
            EXPECT_EQ(envois[1].corps, envois[0].corps);
            // The log names the new address with the key masked, and with the rest of the query
            // kept so that the target can still be recognised.
            EXPECT_TRUE(messages(NiveauDebug::info)
                            .contains("🔄 Redirection 302, nouvel essai vers " + boutique.adresse() +
                                      "/api/products/7?ws_key=***&suivie=1"));
        }
        if (c.code) {
            ASSERT_TRUE(echec);
            try {
                std::rethrow_exception(echec);
            } catch (const ApiException& erreur) {
                EXPECT_EQ(erreur.code(), c.code);
            }
        } else {
            EXPECT_FALSE(echec);
        }
        // Nothing of the target's port or host reaches the saved address.
        QTest::qWait(50);
        EXPECT_EQ(attendre(gestionnaire->lireServeurActuel())->urlApi, serveur.urlApi);
    }

    // An Admin API bearer token goes no more to another port than the key does.
    const Serveur admin = boutique.serveurAdminApi();
    ReponseProgrammee redirection;
    // Matching on the path lets the token request go by; the redirect is meant for the write
    // itself, whose address is /admin-api/manufacturers/9.
    redirection.condition = [](const RequeteRecue& q) { return q.chemin.startsWith("/admin-api/manufacturers"); };
    redirection.statut = 307;
    redirection.entetes = {{"Location", (ailleurs.adresse() + "/admin-api/manufacturers/9").toUtf8()}};
    boutique.programmer(redirection);
    const Ligne corps{{"name", "Maison"}};
    const auto echecAdmin = echecDe(HelperWorkerApi::executerRequetePostPutJson("manufacturers", corps, "PUT", "Marque",
                                                                                admin, debug, "WorkerMarqueApi", 9));
    ASSERT_TRUE(echecAdmin);
    try {
        std::rethrow_exception(echecAdmin);
    } catch (const ApiException& erreur) {
        EXPECT_EQ(erreur.code(), 307);
    }
    EXPECT_TRUE(ailleurs.requetes().isEmpty());
    QTest::qWait(50);
    EXPECT_EQ(attendre(gestionnaire->lireServeurActuel())->urlApi, serveur.urlApi);
}

// The shop's PUT replaces the whole item, so an update first reads it and fills in what the
// document leaves out. This test sends four fields and checks both what was kept and what must not
// be sent back.
TEST_F(EcrituresApiTest, UneModificationGardeLesChampsEtLanguesQuElleNEnvoiePas)
{
    DocumentXmlApi document(QStringLiteral("product"));
    // Sending an empty mpn is not the same as leaving it out: the empty text has to clear the
    // stored value, while the reference, which isn't mentioned, has to stay REF-7. The name is
    // given in language 1 alone.
    document.entier(QStringLiteral("id"), 7)
        .decimal(QStringLiteral("price"), 25)
        .texte(QStringLiteral("mpn"), QString())
        .langues(QStringLiteral("name"), {{1, QStringLiteral("Grand mug")}});
    EXPECT_EQ(attendre(ecrireXml("PUT", "products/7", document.xml())), 7);

    const tests::ElementDoubleBoutique* apres = boutique.element("products", 7);
    ASSERT_TRUE(apres);
    // Languages are merged one by one: "Grand mug" comes from the document for language 1 and
    // "Tasse" from the read for language 2. Replacing the field as a whole would have lost the
    // second.
    EXPECT_EQ(apres->textes.value("name"), (QMap<qint64, QString>{{1, "Grand mug"}, {2, "Tasse"}}));
    EXPECT_EQ(apres->textes.value("description"), (QMap<qint64, QString>{{1, "<p>Beau</p>"}, {2, "<p>Belle</p>"}}));
    EXPECT_EQ(apres->champs.valeur("price"), "25.000000");
    EXPECT_EQ(apres->champs.valeur("mpn"), "");
    EXPECT_EQ(apres->champs.valeur("reference"), "REF-7");
    EXPECT_EQ(apres->champs.valeur("id_manufacturer"), "3");
    EXPECT_EQ(apres->champs.valeur("active"), "1");
    // The category survives although the PUT carries no associations element, as checked further
    // down: leaving them out is what keeps them unchanged.
    const QVariantList categories = apres->associations.valeur("categories");
    ASSERT_EQ(categories.size(), 1);
    EXPECT_EQ(lecture::texte(categories[0].value<Ligne>().valeur("id")), "4");

    // The item was read from the PUT's own URL, as XML, and nothing read-only went back.
    const auto lectures = requetesDe("GET");
    ASSERT_EQ(lectures.size(), 1);
    EXPECT_EQ(lectures[0].chemin, "/api/products/7");
    EXPECT_FALSE(lectures[0].aParametre("display"));
    EXPECT_FALSE(lectures[0].aParametre("output_format"));
    // Taking value(0) gives an empty request instead of a crash if no PUT was sent. The fields
    // looked for are ones the read returns but the shop doesn't accept in a write.
    const QByteArray envoye = requetesDe("PUT").value(0).corps;
    EXPECT_FALSE(envoye.contains("manufacturer_name"));
    EXPECT_FALSE(envoye.contains("<quantity>"));
    EXPECT_FALSE(envoye.contains("associations"));
    EXPECT_EQ(messages(NiveauDebug::succes),
              QStringList{traduire("messages_workers.entite_modifiee_succes_id", {{"entite", "Produit"}, {"id", 7}})});
}

// With shop 2 selected, the product isn't found there and has to be read a second time across all
// shops. Without that second read there would be nothing to complete the update from, and the
// other fields would be lost.
TEST_F(EcrituresApiTest, UneModificationLitLElementDeToutesLesBoutiquesSIlNEstPasDansLaSienne)
{
    selectionnerBoutique(2);
    DocumentXmlApi document(QStringLiteral("product"));
    document.entier(QStringLiteral("id"), 7).decimal(QStringLiteral("price"), 21);
    EXPECT_EQ(attendre(ecrireXml("PUT", "products/7", document.xml())), 7);

    const auto lectures = requetesDe("GET");
    ASSERT_EQ(lectures.size(), 2);
    // The two reads differ in their scope parameter alone: id_shop=2 is replaced by
    // id_shop_group=0, not joined to it. The write then goes back to shop 2, and the product ends
    // up in both shops.
    EXPECT_EQ(lectures[0].requeteBrute, "id_shop=2&ws_key=" + DoubleBoutique::cleParDefaut);
    EXPECT_EQ(lectures[1].requeteBrute, "id_shop_group=0&ws_key=" + DoubleBoutique::cleParDefaut);
    EXPECT_EQ(requetesDe("PUT").value(0).parametre("id_shop"), "2");
    EXPECT_EQ(boutique.element("products", 7)->boutiques, (QList<qint64>{1, 2}));
    // This name was never sent by the caller, so finding it afterwards shows that the second read
    // really was merged into the PUT.
    EXPECT_EQ(boutique.element("products", 7)->textes.value("name").value(2), "Tasse");
}

// Two ways for the read to give no item, with different outcomes. An item that doesn't exist lets
// the PUT go, and the shop's own refusal is reported. A read that failed stops everything, since
// an incomplete PUT would overwrite fields the helper never saw.
TEST_F(EcrituresApiTest, UneModificationDUnElementAbsentOuIllisibleEchoueSansRienEcraser)
{
    struct Cas {
        const char* nom;
        qint64 id;
        std::optional<int> statutLecture; // none: the double's own answer
        int code;
        QString extrait;
        int envois;
    };
    const std::vector<Cas> cas = {
        {"inconnu: la boutique dit Invalid ID", 99, std::nullopt, 404, "Invalid ID", 1},
        {"lecture en erreur: rien n'est envoye", 7, 500, 500, "HTTP 500", 0},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        boutique.viderRequetes();
        // Without a script the double answers the read itself, and for id 99 it finds nothing.
        // With one, the GET fails while a PUT would still have been accepted, so the count of 0
        // proves that the helper stopped by itself.
        if (c.statutLecture) {
            ReponseProgrammee lecture;
            lecture.statut = *c.statutLecture;
            programmerPour("GET", lecture);
        }
        DocumentXmlApi document = produit();
        document.element().enfants.prepend(ElementXmlApi{.nom = "id", .texte = QString::number(c.id)});
        try {
            attendre(ecrireXml("PUT", "products/" + QString::number(c.id), document.xml()));
            ADD_FAILURE();
        } catch (const ApiException& erreur) {
            EXPECT_EQ(erreur.code(), c.code);
            EXPECT_TRUE(erreur.message().contains(c.extrait)) << erreur.message().toStdString();
        }
        EXPECT_EQ(requetesDe("PUT").size(), c.envois);
    }
    EXPECT_EQ(boutique.element("products", 7)->champs.valeur("reference"), "REF-7");
}

TEST_F(EcrituresApiTest, UnElementLuTropProfondEstRefuseSansRienEnvoyer)
{
    // About 350 KB nested 50,000 levels deep, as the read before an update.
    constexpr int niveaux = 50000;
    // The answer is well formed and has status 200, so its depth is the one reason left to refuse
    // it. Each level takes seven characters, opening and closing tags together.
    ReponseProgrammee lecture;
    lecture.statut = 200;
    lecture.entetes = {{"Content-Type", "text/xml;charset=utf-8"}};
    lecture.corps = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<prestashop><product><id><![CDATA[7]]></id><mpn>" +
                    QByteArray("<a>").repeated(niveaux) + QByteArray("</a>").repeated(niveaux) +
                    "</mpn></product></prestashop>";
    programmerPour("GET", lecture);

    DocumentXmlApi document(QStringLiteral("product"));
    document.entier(QStringLiteral("id"), 7).decimal(QStringLiteral("price"), 30);
    // The refusal has to arrive as an ErreurFormat the caller can catch, not as an exhausted
    // stack. It isn't retried either, as the single GET shows, and the stored mpn stays MPN-7
    // because no PUT follows.
    EXPECT_THROW(attendre(ecrireXml("PUT", "products/7", document.xml())), ErreurFormat);
    EXPECT_EQ(requetesDe("GET").size(), 1);
    EXPECT_TRUE(requetesDe("PUT").isEmpty());
    EXPECT_EQ(boutique.element("products", 7)->champs.valeur("mpn"), "MPN-7");
}

// A caller that already holds the item passes it along with the update, which saves a request. The
// fields left out are then completed from that copy.
TEST_F(EcrituresApiTest, UnElementDejaLuNEstPasRelu)
{
    const ElementXmlBoutique lu = attendre(HelperWorkerApi::lireElementXml(url("products/7"), debug, libelleEssai));
    ASSERT_TRUE(lu.existe());
    EXPECT_EQ(lu.champ("reference"), "REF-7");
    boutique.viderRequetes();

    DocumentXmlApi document(QStringLiteral("product"));
    document.entier(QStringLiteral("id"), 7).decimal(QStringLiteral("price"), 30);
    EXPECT_EQ(attendre(HelperWorkerApi::executerRequetePostPutXml("PUT", "Produit", debug, libelleEssai,
                                                                  url("products/7"), document.xml(), true, lu)),
              7);
    // The list was emptied after the first read, so the one request left is the PUT. The mpn kept
    // below can only have come from the item handed over.
    EXPECT_EQ(boutique.requetes().size(), 1);
    EXPECT_EQ(boutique.element("products", 7)->champs.valeur("mpn"), "MPN-7");
}

// The read of an item started ahead for its coming update goes only once the next write has
// gone, serves that update instead of a second read, and is never used past a write to the
// item itself, a failure or the end of its series.
TEST_F(EcrituresApiTest, UneLectureAnticipeeSertLaModificationSaufApresUneEcritureDeLElement)
{
    // Sends a PUT straight through envoyer, with no read before it and no completion. The GETs
    // counted in this test therefore come from the read ahead or from the update under test, never
    // from this writer.
    const auto ecrireBrut = [this](const QString& chemin, const QByteArray& corps) {
        RequeteHttp requete;
        requete.methode = "PUT";
        requete.url = url(chemin);
        requete.entetes = HelperWorkerApi::headersXml();
        requete.corps = corps;
        return attendre(HelperWorkerApi::envoyer(requete)).statut;
    };
    // Counts the reads of product 7 whatever their query, because chemin holds the path without
    // its parameters.
    const auto lecturesDe7 = [this] {
        return static_cast<int>(std::ranges::count_if(requetesDe("GET"), [](const RequeteRecue& q) {
            return q.chemin == QLatin1String("/api/products/7");
        }));
    };
    // The shop's PUT replaces the whole item: this one leaves product 7 with its new mpn and
    // only what the shop requires, so an update completed from a read made before it would
    // bring MPN-7 back.
    DocumentXmlApi remplacement(QStringLiteral("product"));
    remplacement.entier(QStringLiteral("id"), 7)
        .decimal(QStringLiteral("price"), 10)
        .langues(QStringLiteral("name"), {{1, QStringLiteral("Mug")}})
        .texte(QStringLiteral("mpn"), QStringLiteral("NOUVEAU"));
    // The action placed between the read ahead and the update decides whether that read may still
    // be used: 1 read in all if it is, 2 if the update has to read again. The mpn found at the end
    // shows which version of the item completed it.
    struct Cas {
        const char* nom;
        std::function<void()> entreLectureEtModification;
        int lectures;
        const char* mpn;
    };
    const QList<Cas> cas{
        {"another item of the resource written: the read serves the update", [] {}, 1, "MPN-7"},
        {"the item itself written: read again",
         [&] { EXPECT_EQ(ecrireBrut("products/7", remplacement.xml().toUtf8()), 200); }, 2, "NOUVEAU"},
        {"the series ended: read again", [] { LectureAnticipeeApi::abandonner(); }, 2, "MPN-7"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Adding the product again puts it back to its starting state; the second case leaves
        // NOUVEAU behind, and the third expects MPN-7.
        boutique.ajouterElement("products", essai::produitEssai(), {1});
        boutique.viderRequetes();
        LectureAnticipeeApi::anticiper(url("products/7"));
        // Gives a read that was wrongly started at once the chance to leave, so that the count of
        // 0 below means something.
        QCoreApplication::processEvents();
        EXPECT_EQ(lecturesDe7(), 0) << "read before any write";
        // Any write releases the waiting read, whatever its outcome: this one has an empty body
        // and a product that doesn't exist, and its status is ignored. It must not aim at product
        // 7, since that would make the read unusable.
        ecrireBrut("products/8", QByteArray());
        // The read leaves on its own after the write, so the test waits for the double to receive
        // it before going on. Going on earlier could place the next action ahead of the read.
        ASSERT_TRUE(QTest::qWaitFor([&] { return lecturesDe7() == 1; }, 5000));
        c.entreLectureEtModification();

        DocumentXmlApi document(QStringLiteral("product"));
        document.entier(QStringLiteral("id"), 7).decimal(QStringLiteral("price"), 31);
        EXPECT_EQ(attendre(ecrireXml("PUT", "products/7", document.xml())), 7);
        EXPECT_EQ(lecturesDe7(), c.lectures);
        EXPECT_EQ(boutique.element("products", 7)->champs.valeur("mpn").toString(), c.mpn);
        EXPECT_EQ(boutique.element("products", 7)->champs.valeur("price").toString(), "31.000000");
    }

    // Asked while a write to the item is in flight, no read is made ahead: it could see the item
    // before that write.
    boutique.ajouterElement("products", essai::produitEssai(), {1});
    boutique.viderRequetes();
    // Only a delay is set, so the double still carries out the PUT and answers as usual, 200 ms
    // later. That leaves a window in which the write is known to have been received but not yet
    // answered.
    programmerPour(QStringLiteral("PUT"), ReponseProgrammee{.delai = std::chrono::milliseconds(200)});
    RequeteHttp ecriture;
    ecriture.methode = "PUT";
    ecriture.url = url("products/7");
    ecriture.entetes = HelperWorkerApi::headersXml();
    ecriture.corps = remplacement.xml().toUtf8();
    // The task is kept and not awaited yet: the request leaves while the test goes on, and its
    // result is collected further down.
    QCoro::Task<ReponseHttp> enVol = HelperWorkerApi::envoyer(ecriture);
    ASSERT_TRUE(QTest::qWaitFor([&] { return requetesDe("PUT").size() == 1; }, 5000));
    LectureAnticipeeApi::anticiper(url("products/7"));
    EXPECT_EQ(attendre(std::move(enVol)).statut, 200);
    QTest::qWait(50);
    EXPECT_EQ(lecturesDe7(), 0) << "read ahead during a write to the item";
    DocumentXmlApi prix(QStringLiteral("product"));
    prix.entier(QStringLiteral("id"), 7).decimal(QStringLiteral("price"), 32);
    EXPECT_EQ(attendre(ecrireXml("PUT", "products/7", prix.xml())), 7);
    // This one read belongs to the update itself and was made after the write had ended, which is
    // why the new mpn is kept and not MPN-7.
    EXPECT_EQ(lecturesDe7(), 1);
    EXPECT_EQ(boutique.element("products", 7)->champs.valeur("mpn").toString(), "NOUVEAU");

    // A read ahead the shop refused is no read: the update reads again, with nothing reported.
    boutique.ajouterElement("products", essai::produitEssai(), {1});
    boutique.viderRequetes();
    // The error is given once, so it meets the read ahead; the second GET, made by the update,
    // gets the double's normal answer.
    programmerPour(QStringLiteral("GET"), ReponseProgrammee{.statut = 500, .corps = "<erreur/>"});
    LectureAnticipeeApi::anticiper(url("products/7"));
    ecrireBrut("products/8", QByteArray());
    ASSERT_TRUE(QTest::qWaitFor([&] { return lecturesDe7() == 1; }, 5000));
    // Receiving the request isn't the end of it: this pause lets the refusal come back before the
    // update asks for the item.
    QTest::qWait(50);
    EXPECT_EQ(attendre(ecrireXml("PUT", "products/7", produit().xml())), 7);
    EXPECT_EQ(lecturesDe7(), 2);
    EXPECT_EQ(boutique.element("products", 7)->champs.valeur("reference").toString(), "REF-7");
    EXPECT_TRUE(messages(NiveauDebug::erreur).isEmpty());
}

// An Admin API write finds its id in the answer's @id or id, and falls back on the id the caller
// asked to change. A creation has no such fallback, so an answer without a usable id is an error
// even with a success status.
TEST_F(EcrituresApiTest, UneEcritureJsonDonneLIdDeLaReponseOuDeLaDemande)
{
    const Serveur admin = boutique.serveurAdminApi();
    const QString vide = traduire("erreurs.reponse_vide_sans_id");
    struct Cas {
        const char* nom;
        QByteArray methode;
        std::optional<qint64> idExistant;
        int statut;
        QByteArray corps;
        std::variant<qint64, QString> attendu; // the id, or the ApiException's message
        std::optional<int> code;
        bool erreurJournalisee = false;
    };
    // From "/admin-api/manufacturers/31" the id is the final number, 31; ending in "x" it gives an
    // error. An id sent as the text "12" is converted. An ApiException raised on a success status
    // has no code, while the 422 refusal carries its own and its body.
    const std::vector<Cas> cas = {
        {"modification 204 vide", "PUT", 9, 204, "", qint64(9), std::nullopt},
        {"creation avec @id", "POST", std::nullopt, 201, R"({"@id":"/admin-api/manufacturers/31","name":"X"})",
         qint64(31), std::nullopt},
        {"creation avec id en texte", "POST", std::nullopt, 201, R"({"id":"12"})", qint64(12), std::nullopt},
        {"modification sans id dans la reponse", "PUT", 5, 200, R"({"name":"X"})", qint64(5), std::nullopt},
        {"creation 204 vide", "POST", std::nullopt, 204, "", vide, std::nullopt},
        {"reponse qui n'est pas un objet", "POST", std::nullopt, 200, "[1]",
         traduire("erreurs.format_reponse_admin_api_inattendu"), std::nullopt, true},
        {"@id sans chiffres", "POST", std::nullopt, 201, R"({"@id":"/admin-api/manufacturers/x"})",
         traduire("erreurs.impossible_extraire_id_atid", {{"atId", "/admin-api/manufacturers/x"}}), std::nullopt, true},
        {"aucun id", "POST", std::nullopt, 201, R"({"name":"X"})", traduire("erreurs.pas_id_reponse_admin_api"),
         std::nullopt, true},
        {"refus", "POST", std::nullopt, 422, R"([{"propertyPath":"name","message":"vide"}])",
         traduire("erreurs.erreur_admin_api_http",
                  {{"code", 422}, {"body", R"([{"propertyPath":"name","message":"vide"}])"}}),
         422},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        debug->viderMessages();
        ReponseProgrammee reponse;
        // The prefix matches both addresses used here, the collection for a creation and the
        // item's path for an update, and leaves the token request to the double.
        reponse.condition = [](const RequeteRecue& q) { return q.chemin.startsWith("/admin-api/manufacturers"); };
        reponse.statut = c.statut;
        reponse.corps = c.corps;
        boutique.programmer(reponse);
        const Ligne corps{{"name", "Maison"}};
        auto tache = HelperWorkerApi::executerRequetePostPutJson("manufacturers", corps, c.methode, "Marque", admin,
                                                                 debug, "WorkerMarqueApi", c.idExistant);
        // The type held by the variant chooses the branch: a number is the expected id, a text is
        // the message of the expected exception.
        if (const auto* id = std::get_if<qint64>(&c.attendu)) {
            EXPECT_EQ(attendre(std::move(tache)), *id);
            const bool creee = c.methode == "POST" && !c.corps.isEmpty();
            EXPECT_EQ(messages(NiveauDebug::succes).last(),
                      traduire(creee ? "messages_debug.entite_cree_succes" : "messages_debug.entite_modifie_succes",
                               {{"entite", "Marque"}, {"id", *id}}));
            continue;
        }
        try {
            attendre(std::move(tache));
            ADD_FAILURE();
        } catch (const ApiException& erreur) {
            EXPECT_EQ(erreur.message(), std::get<QString>(c.attendu));
            EXPECT_EQ(erreur.code(), c.code);
        }
        // An answer that can't be understood is logged as an error by the helper before it throws.
        // A refusal and an empty answer are only thrown, so this level has to stay empty for them.
        EXPECT_EQ(messages(NiveauDebug::erreur).size(), c.erreurJournalisee ? 1 : 0);
    }
}

// A shop given with the call wins over the selected one. Shop 3 is selected; the first write
// imposes 2 and the second imposes none, so the queries have to be id_shop=2 and then id_shop=3.
TEST_F(EcrituresApiTest, UneEcritureJsonVisePourUneModificationLaBoutiqueImposee)
{
    selectionnerBoutique(3);
    const Serveur admin = boutique.serveurAdminApi();
    ReponseProgrammee reponse;
    reponse.condition = [](const RequeteRecue& q) { return q.chemin.startsWith("/admin-api/manufacturers"); };
    reponse.statut = 204;
    // Two writes follow, and a script good for one answer would leave the second to the double
    // itself.
    reponse.fois = ReponseProgrammee::toujours;
    boutique.programmer(reponse);
    const Ligne corps{{"name", "Maison"}, {"enabled", true}};

    attendre(
        HelperWorkerApi::executerRequetePostPutJson("manufacturers", corps, "PUT", "Marque", admin, debug, "W", 9, 2));
    attendre(
        HelperWorkerApi::executerRequetePostPutJson("manufacturers", corps, "PUT", "Marque", admin, debug, "W", 9));
    const auto envois = boutique.requetes("/admin-api/manufacturers");
    ASSERT_EQ(envois.size(), 2);
    EXPECT_EQ(envois[0].chemin, "/admin-api/manufacturers/9");
    EXPECT_EQ(envois[0].requeteBrute, "id_shop=2");
    EXPECT_EQ(envois[1].requeteBrute, "id_shop=3");
    EXPECT_EQ(envois[0].methode, "PUT");
    // The body is compared as text, so the keys must leave in the order of the Ligne, name before
    // enabled, and the boolean must stay a JSON boolean.
    EXPECT_EQ(envois[0].corps, R"({"name":"Maison","enabled":true})");
    EXPECT_TRUE(envois[0].entete("authorization").startsWith("Bearer "));
    EXPECT_EQ(envois[0].entete("content-type"), "application/json");
    EXPECT_TRUE(messages(NiveauDebug::debug)
                    .contains("🌐 [PUT JSON] " + boutique.adresse() + "/admin-api/manufacturers/9?id_shop=2"));
}

// A deletion reports its outcome as a boolean and through the level of its last message. An item
// that is already gone counts as deleted only if the caller accepts it; a refusal or an
// unreachable shop gives false, with no exception to catch.
TEST_F(EcrituresApiTest, UneSuppressionRepondVraiOuFauxSansJamaisEchouer)
{
    const QString disque =
        R"(<prestashop><errors><error><message><![CDATA[This image does not exist on disk]]></message>)"
        R"(</error></errors></prestashop>)";
    struct Cas {
        const char* nom;
        QString chemin;
        bool accepter404;
        std::optional<int> statut; // scripted; none: the double's own answer
        QString corps;
        bool attendu;
        NiveauDebug niveau; // of the outcome's message
    };
    // For an image, the shop reports a missing file as a 500 with a text about the disk, not as a
    // 404. The same answer therefore gives true or false depending on accepter404, as a real 404
    // does for the orders.
    const std::vector<Cas> cas = {
        {"existante", "orders/4", false, std::nullopt, "", true, NiveauDebug::succes},
        {"absente", "orders/99", false, std::nullopt, "", false, NiveauDebug::erreur},
        {"absente, acceptee", "orders/98", true, std::nullopt, "", true, NiveauDebug::debug},
        {"image absente du disque, acceptee", "images/products/7/5", true, 500, disque, true, NiveauDebug::info},
        {"image absente du disque", "images/products/7/5", false, 500, disque, false, NiveauDebug::erreur},
        {"refusee", "manufacturers/3", false, std::nullopt, "", false, NiveauDebug::erreur},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        if (c.statut) {
            ReponseProgrammee reponse;
            reponse.statut = *c.statut;
            reponse.corps = c.corps.toUtf8();
            boutique.programmer(reponse);
        }
        // The journal isn't emptied between cases, so the messages of this call are those added
        // after this position.
        const qsizetype avant = debug->messages().size();
        EXPECT_EQ(attendre(HelperWorkerApi::executerRequeteDelete("Commande", debug, "WorkerCommandeApi", url(c.chemin),
                                                                  c.accepter404)),
                  c.attendu);
        const QList<MessageDebug> tous = debug->messages().mid(avant);
        // An accepted 404 has two messages in all, the request and a closing one at debug level.
        // The other outcomes have three, the last at the level given by the case.
        ASSERT_EQ(tous.size(), c.niveau == NiveauDebug::debug ? 2 : 3);
        EXPECT_EQ(tous.last().niveau, c.niveau);
        EXPECT_EQ(tous[0].message,
                  traduire("logs_debug.requete_delete", {{"url", boutique.urlApi() + "/" + c.chemin + "?ws_key=***"}}));
    }
    EXPECT_FALSE(boutique.element("orders", 4));
    EXPECT_TRUE(boutique.element("manufacturers", 3));

    // Headers go with the request; a failure to reach the shop is a false, logged.
    Serveur ferme = serveur;
    ferme.urlApi = QStringLiteral("http://127.0.0.1:%1/api").arg(tests::portFerme());
    debug->viderMessages();
    // The port is closed, so no answer ever comes. The result has to be a plain false, and the
    // comparison below uses the beginning of the translated message because the failure's own text
    // depends on the system.
    EXPECT_FALSE(attendre(HelperWorkerApi::executerRequeteDelete(
        "Commande", debug, "WorkerCommandeApi", HelperWorkerApi::construireUrlApi(ferme, "orders/5"))));
    ASSERT_FALSE(messages(NiveauDebug::erreur).isEmpty());
    EXPECT_TRUE(messages(NiveauDebug::erreur)
                    .last()
                    .startsWith(traduire("messages_workers.erreur_suppression", {{"erreur", ""}})));
    EXPECT_FALSE(journalComplet().contains(DoubleBoutique::cleParDefaut));
    EXPECT_TRUE(attendre(
        HelperWorkerApi::executerRequeteDelete("Commande", debug, "W", url("orders/5"), false, {{"X-Essai", "oui"}})));
    EXPECT_EQ(boutique.requetes().last().entete("x-essai"), "oui");
}

// A deletion may be repeated, but its second answer needs care: if the first one was carried out
// and its answer lost, the retry finds a 404, which means success here. A 404 on the very first
// attempt remains a failure.
TEST_F(EcrituresApiTest, UneSuppressionDontLaReponseSEstPerdueEstFaiteQuandLaBoutiqueRepond404)
{
    // Short limits make the scenario quick: the helper gives up on an answer after 300 ms, and the
    // double holds it back for 2000 ms, so the first attempt is certain to time out.
    HelperWorkerApi::definirDelais({.attenteMax = std::chrono::milliseconds(300),
                                    .premierePause = std::chrono::milliseconds(10)});
    struct Cas {
        const char* nom;
        QString chemin;
        bool reponsePerdue; // the first DELETE is done by the shop, its answer never arrives
        bool attendu;
    };
    const Cas cas[] = {
        {"reponse perdue puis 404", "orders/4", true, true},
        {"404 d'emblee", "orders/99", false, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        debug->viderMessages();
        boutique.viderRequetes();
        if (c.reponsePerdue) {
            ReponseProgrammee perdue;
            perdue.condition = [](const RequeteRecue& q) { return q.methode == "DELETE"; };
            // Without a status of its own, the script lets the double really delete order 4 and
            // merely holds its answer back. That is what makes the second DELETE meet a 404.
            perdue.delai = std::chrono::milliseconds(2000);
            boutique.programmer(perdue);
        }
        EXPECT_EQ(attendre(HelperWorkerApi::executerRequeteDelete("Commande", debug, "WorkerCommandeApi", url(c.chemin))),
                  c.attendu);
        // Two requests show that the true came from the retry. The number of messages then shows
        // that it is reported as one success, with no error left over from the lost answer.
        EXPECT_EQ(requetesDe("DELETE").size(), c.reponsePerdue ? 2 : 1);
        EXPECT_EQ(messages(NiveauDebug::succes).size(), c.attendu ? 1 : 0);
        EXPECT_EQ(messages(NiveauDebug::erreur).size(), c.attendu ? 0 : 1);
    }
    EXPECT_FALSE(boutique.element("orders", 4));
}

// Sends an image once as an addition and once as a replacement, and checks the multipart body, the
// key in both the query and the Basic header, and the id returned.
TEST_F(EcrituresApiTest, UneImageAjouteeOuRemplaceeArriveEnMultipartAvecLaCle)
{
    // Basic authentication with the key as user name and an empty password, hence the colon at the
    // end before the Base64 encoding.
    const QString basic = "Basic " + (DoubleBoutique::cleParDefaut + ":").toUtf8().toBase64();
    const QByteArray image = essai::imagePng();

    const std::optional<qint64> id = attendre(HelperWorkerApi::uploaderImage(image, "mug.png", false, serveur, debug,
                                                                             libelleEssai, url("images/products/7")));
    const QMap<qint64, QByteArray> images = boutique.images("products", 7);
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(id, images.firstKey());
    EXPECT_EQ(images.first(), image);
    const RequeteRecue ajout = boutique.requetes().last();
    EXPECT_EQ(ajout.methode, "POST");
    EXPECT_EQ(ajout.entete("authorization"), basic);
    EXPECT_FALSE(ajout.aParametre("ps_method"));
    EXPECT_TRUE(ajout.entete("content-type").startsWith("multipart/form-data"));
    EXPECT_TRUE(ajout.corps.contains("Content-Disposition: form-data; name=\"image\"; filename=\"mug.png\""));
    EXPECT_TRUE(ajout.corps.contains("Content-Type: application/octet-stream"));
    // The image's bytes must sit between the blank line that ends the part's headers and the next
    // boundary, with no conversion on the way; any text encoding would alter a PNG.
    EXPECT_TRUE(ajout.corps.contains("\r\n\r\n" + image + "\r\n--"));
    EXPECT_EQ(messages(NiveauDebug::debug).mid(0, 2),
              (QStringList{traduire("logs_debug.requete_post_multipart",
                                    {{"url", boutique.urlApi() + "/images/products/7?ws_key=***"}, {"methode", ""}}),
                           traduire("logs_debug.image_envoyee",
                                    {{"nomFichier", "mug.png"}, {"taille", image.size()}, {"mode", "[ADD MODE]"}})}));
    EXPECT_EQ(debug->messages().first().source, libelleEssai);

    // A brand's logo replaced: still a POST, the method as a form field and in the query.
    boutique.ajouterImage("manufacturers", 3, "ancien");
    debug->viderMessages();
    // The true argument asks for a replacement. No id is returned in this mode, unlike an
    // addition, which gives the id of the new image.
    EXPECT_EQ(attendre(HelperWorkerApi::uploaderImage(image, "logo \"1\".png", true, serveur, debug, libelleEssai,
                                                      url("images/manufacturers/3"))),
              std::nullopt);
    EXPECT_EQ(boutique.images("manufacturers", 3).values(), QList<QByteArray>{image});
    const RequeteRecue remplacement = boutique.requetes().last();
    EXPECT_EQ(remplacement.methode, "POST");
    EXPECT_EQ(remplacement.requeteBrute, "ps_method=PUT&ws_key=" + DoubleBoutique::cleParDefaut);
    EXPECT_EQ(remplacement.entete("authorization"), basic);
    EXPECT_TRUE(remplacement.corps.contains("Content-Disposition: form-data; name=\"ps_method\"\r\n\r\nPUT\r\n"));
    // A raw quote would end the filename value in the part's header, so the two quotes become %22.
    // The log still shows the name as the user gave it.
    EXPECT_TRUE(remplacement.corps.contains("filename=\"logo %221%22.png\""));
    EXPECT_EQ(messages(NiveauDebug::debug).value(1),
              traduire("logs_debug.image_envoyee",
                       {{"nomFichier", "logo \"1\".png"}, {"taille", image.size()}, {"mode", "[REPLACE MODE]"}}));
    // The shop answers a replacement with the image itself, so the log notes its size instead of
    // writing binary data.
    EXPECT_EQ(messages(NiveauDebug::debug).value(2),
              traduire("logs_debug.reponse_multipart_binaire", {{"code", 200}, {"taille", image.size()}}));
}

// An upload that fails is sent once and never repeated, whether it was refused, cut or too slow.
// The failure is thrown to the caller and logged with the same text.
TEST_F(EcrituresApiTest, UnEnvoiDImageRefuseCoupeOuBloqueEchoueUneFoisJournalise)
{
    // Two separate limits are set: 300 ms without any progress and 1000 ms in total. The silent
    // shop is stopped by the first, the one that answers drop by drop by the second.
    HelperWorkerApi::definirDelais({.attenteMax = std::chrono::milliseconds(1000),
                                    .premierePause = std::chrono::milliseconds(10),
                                    .sansProgresMax = std::chrono::milliseconds(300)});
    boutique.ajouterImage("manufacturers", 3, essai::imagePng());
    struct Cas {
        const char* nom;
        QString chemin;
        QByteArray octets;
        std::optional<ReponseProgrammee> script;
        std::variant<int, NatureEchecReseau> attendu; // the ApiException's code, or the network failure
    };
    // The three scripts stand for three network failures. As the double isn't left to answer by
    // itself in these cases, it stores no image, which the last check of the test relies on.
    ReponseProgrammee coupee;
    coupee.connexionCoupee = true;
    ReponseProgrammee bloquee;
    bloquee.statut = 200;
    bloquee.delai = std::chrono::milliseconds(3000);
    // A byte of its body every 100 ms: never a stall, 10 s to end.
    ReponseProgrammee goutteAGoutte;
    goutteAGoutte.statut = 201;
    goutteAGoutte.corps = QByteArray(100, 'x');
    goutteAGoutte.goutteAGoutte = std::chrono::milliseconds(100);
    // Adding over a logo that already exists and sending bytes that aren't an image are both
    // refused with 400 by the double itself. These two have no script, so a real refusal is
    // exercised.
    const std::vector<Cas> cas = {
        {"logo deja present", "images/manufacturers/3", essai::imagePng(), std::nullopt, 400},
        {"pas une image", "images/products/7", "pas une image", std::nullopt, 400},
        {"connexion coupee", "images/products/7", essai::imagePng(), coupee, NatureEchecReseau::connexionInterrompue},
        {"boutique muette", "images/products/7", essai::imagePng(), bloquee, NatureEchecReseau::delaiDepasse},
        {"boutique au compte-gouttes", "images/products/7", essai::imagePng(), goutteAGoutte,
         NatureEchecReseau::delaiDepasse},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        debug->viderMessages();
        boutique.viderRequetes();
        if (c.script)
            programmerPour("POST", *c.script);
        QElapsedTimer chrono;
        chrono.start();
        const auto echec = echecDe(
            HelperWorkerApi::uploaderImage(c.octets, "image.png", false, serveur, debug, libelleEssai, url(c.chemin)));
        ASSERT_TRUE(echec);
        QString texte;
        try {
            std::rethrow_exception(echec);
        } catch (const ApiException& erreur) {
            ASSERT_TRUE(std::holds_alternative<int>(c.attendu));
            EXPECT_EQ(erreur.code(), std::get<int>(c.attendu));
            // Both refusals in the table have status 400, so it is written out here; a case with
            // another code would need this line and the next check changed as well.
            EXPECT_EQ(erreur.message(), traduire("erreurs.erreur_http", {{"erreur", "Upload image"}, {"code", 400}}));
            EXPECT_TRUE(
                messages(NiveauDebug::erreur)
                    .value(0)
                    .startsWith(traduire("erreurs.erreur_upload_image_http", {{"code", 400}, {"reponse", ""}})));
            texte = erreur.texte();
        } catch (const EchecReseau& erreur) {
            ASSERT_TRUE(std::holds_alternative<NatureEchecReseau>(c.attendu));
            EXPECT_EQ(erreur.nature(), std::get<NatureEchecReseau>(c.attendu));
            // Below the 3000 ms the silent shop waits and the 10 s of the slow one, so passing
            // proves that a limit ended the call and not the shop's answer.
            EXPECT_LT(chrono.elapsed(), 2500);
            texte = erreur.texte();
        }
        // A refusal logs two errors, first the shop's answer and then this general one; a network
        // failure has the general one as its last too. The exception's text is also attached to
        // the message as data under "erreur".
        EXPECT_EQ(messages(NiveauDebug::erreur).last(), traduire("erreurs.erreur_upload_image", {{"details", texte}}));
        EXPECT_EQ(debug->messages().last().donnees->valeur("erreur"), texte);
        EXPECT_EQ(requetesDe("POST").size(), 1);
    }
    EXPECT_EQ(boutique.images("products", 7).size(), 0);
}

// A passwd field has to be masked in both directions: the document sent holds it in clear, and the
// answer returns a hash of it in CDATA.
TEST_F(EcrituresApiTest, LeMotDePasseNeParaitJamaisDansLeJournal)
{
    ReponseProgrammee reponse;
    reponse.statut = 201;
    // The answer is scripted so that it is certain to contain a passwd element, with a value
    // different from the one sent; each can then be searched for separately in the journal.
    reponse.corps = "<prestashop><customer><id><![CDATA[5]]></id><passwd><![CDATA[$2y$10$hash]]></passwd></customer>"
                    "</prestashop>";
    programmerPour("POST", reponse);
    DocumentXmlApi client(QStringLiteral("customer"));
    client.texte(QStringLiteral("passwd"), QStringLiteral("motdepasse")).texte(QStringLiteral("email"), "a@b.fr");
    EXPECT_EQ(attendre(HelperWorkerApi::executerRequetePostPutXml("POST", "Client", debug, "WorkerClientApi",
                                                                  url("customers"), client.xml())),
              5);
    const QString journal = journalComplet();
    // The mask has to be present, which shows that the XML was logged at all. Without this check,
    // an empty journal would pass the two that follow.
    EXPECT_TRUE(journal.contains("<passwd>***</passwd>"));
    EXPECT_FALSE(journal.contains("motdepasse"));
    EXPECT_FALSE(journal.contains("$2y$10$hash"));
}

} // namespace
