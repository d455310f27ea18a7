// The shop double answers as the shop does on the wire (peer fact sheet): key, format, shapes
// and types of lists and items, filters, errors, the Admin API; and its scripted answers.
#include "donnees/workers/commun/echec_reseau.h"
#include "fixture_api.h"
#include "plateforme/json_ordonne.h"

#include <QElapsedTimer>

namespace {

using tests::ApiTest;
using tests::attendre;
using tests::DoubleBoutique;
using tests::ReponseProgrammee;

// Tests here read from a shop holding orders 4 and 5 and the order states of the fixture file, and
// add what else they need themselves. Requests go through get, which supplies a key, or through
// envoyer, which sends the request untouched when the key or the address is what matters.
class DoubleBoutiqueTest : public ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        boutique.chargerFixture("commandes.json");
    }

    // A GET of /api/<chemin>; the default key is added unless the query names one.
    ReponseHttp get(const QString& chemin, EntetesHttp entetes = {})
    {
        QString url = boutique.urlApi() + u'/' + chemin;
        if (!chemin.contains(QLatin1String("ws_key=")))
            url += (chemin.contains(u'?') ? u'&' : u'?') + QStringLiteral("ws_key=") + DoubleBoutique::cleParDefaut;
        return envoyer(RequeteHttp{.url = url, .entetes = entetes});
    }

    // Sends the request exactly as built and waits for the answer, adding no key.
    ReponseHttp envoyer(RequeteHttp requete) { return attendre(HelperWorkerApi::envoyer(std::move(requete))); }

    // Reads a JSON body whose top level is an object, keeping access to its fields by name.
    static Ligne objet(const ReponseHttp& reponse) { return lireJson(reponse.corps).value<Ligne>(); }
};

// Tries missing, malformed, unknown and valid keys, in the query and in the Basic header. Requests
// bypass get, which would add the default key to the row that must have none.
TEST_F(DoubleBoutiqueTest, LaCleEstLueDansBasicPuisDansWsKey)
{
    // Basic authentication encodes "user:password"; the key stands as the user and the password is
    // left empty, hence the lone colon.
    const QString basic = "Basic " + (DoubleBoutique::cleParDefaut + ":").toUtf8().toBase64();
    struct Cas {
        const char* nom;
        QString chemin;
        EntetesHttp entetes;
        int statut;
        QByteArray corps; // a part of the body
    };
    // An empty key, one that is too short and one that is unknown give different codes: 17, 18,
    // then 20 together with 21. In the last row the query key ABC would be refused with 18 by
    // itself, but the valid key of the header decides and the answer is 200.
    const std::vector<Cas> cas = {
        {"aucune cle", "orders", {}, 401, "401 Unauthorized"},
        {"cle vide", "orders?output_format=JSON&ws_key=", {}, 401, R"({"code":17,)"},
        {"cle trop courte", "orders?output_format=JSON&ws_key=ABC", {}, 401, R"({"code":18,)"},
        {"cle inconnue", "orders?output_format=JSON&ws_key=ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ", {}, 401,
         R"([{"code":20,"message":"Authentification key is not active"},{"code":21,)"},
        {"basic l'emporte", "orders?output_format=JSON&ws_key=ABC", {{"Authorization", basic}}, 200, R"({"orders":[)"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const QString url = boutique.urlApi() + u'/' + c.chemin;
        const ReponseHttp reponse = envoyer(RequeteHttp{.url = url, .entetes = c.entetes});
        EXPECT_EQ(reponse.statut, c.statut);
        EXPECT_TRUE(reponse.corps.contains(c.corps)) << reponse.corps.toStdString();
    }
    // A refusal for want of a key also carries the Basic challenge header.
    EXPECT_TRUE(envoyer(RequeteHttp{.url = boutique.urlApi() + "/orders"}).entete("www-authenticate").startsWith("Basic realm="));
}

// Checks which requests get JSON and which fall back to XML, for answers and for errors alike.
TEST_F(DoubleBoutiqueTest, SeulLaValeurExacteJSONDonneDuJson)
{
    struct Cas {
        const char* nom;
        QString chemin;
        EntetesHttp entetes;
        bool json;
    };
    // Lower case json is not recognised and gives XML. When header and query disagree, the
    // Output-Format header decides, so a query asking for JSON still gets XML. An unknown resource
    // reports its error in the format that was asked for.
    const std::vector<Cas> cas = {
        {"JSON", "orders?output_format=JSON", {}, true},
        {"json en minuscules", "orders?output_format=json", {}, false},
        {"rien", "orders", {}, false},
        {"io_format", "orders?io_format=JSON", {}, true},
        {"l'entete l'emporte", "orders?output_format=JSON", {{"Output-Format", "XML"}}, false},
        {"erreur en XML", "inconnue", {}, false},
        {"erreur en JSON", "inconnue?output_format=JSON", {}, true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const ReponseHttp reponse = get(c.chemin, c.entetes);
        // Header and body are checked separately, so a JSON body announced as XML, or the reverse,
        // fails. The version header is expected in both formats.
        EXPECT_EQ(reponse.entete("content-type").startsWith("application/json"), c.json);
        EXPECT_EQ(reponse.corps.startsWith("<?xml"), !c.json) << reponse.corps.toStdString();
        EXPECT_EQ(reponse.entete("psws-version"), "9.1.0");
    }
}

// Compares whole bodies where the exact text matters, then single values and their types, for
// lists, full items and single reads.
TEST_F(DoubleBoutiqueTest, LesListesEtLesElementsOntLaFormeEtLesTypesDeLaBoutique)
{
    EXPECT_EQ(get("orders?output_format=JSON").corps, R"({"orders":[{"id":4},{"id":5}]})");
    // An empty result is a bare array, without the "orders" key that a filled list has; a reader
    // that expects an object must cope with this.
    EXPECT_EQ(get("orders?output_format=JSON&filter[id]=[9]").corps, "[]");
    // Fields come back in the resource's own order, not in the order asked: reference was named
    // second and arrives last.
    EXPECT_EQ(get("orders?output_format=JSON&display=[id,reference,total_paid,valid]").corps,
              R"({"orders":[{"id":4,"valid":"0","total_paid":"61.800000","reference":"XKBKNABJK"},)"
              R"({"id":5,"valid":"1","total_paid":"19.900000","reference":"QWERTYUIO"}]})");

    // Asking for display=full puts even a single order in a list under the plural key, with zero
    // and empty values kept.
    const Ligne complete = objet(get("orders/4?output_format=JSON&display=full")).valeur("orders").toList()[0].value<Ligne>();
    // Types follow the field and not its content: an id is a number, while a rate, an amount or a
    // flag is text. A null note stays null, which is distinct from the empty text of the shipping
    // number.
    EXPECT_EQ(complete.valeur("id_customer").typeId(), QMetaType::LongLong);
    EXPECT_EQ(complete.valeur("carrier_tax_rate"), "20.000");
    EXPECT_EQ(complete.valeur("invoice_date"), "0000-00-00 00:00:00");
    EXPECT_EQ(complete.valeur("date_add"), "2025-01-30 09:12:00");
    EXPECT_EQ(complete.valeur("gift"), "0");
    EXPECT_EQ(complete.valeur("note").typeId(), QMetaType::Nullptr);
    EXPECT_EQ(complete.valeur("shipping_number"), "");
    EXPECT_FALSE(complete.contient("associations")); // its only association is empty

    // One item without "display": under the singular key, false values left out.
    const Ligne seule = objet(get("orders/4?output_format=JSON")).valeur("order").value<Ligne>();
    EXPECT_TRUE(seule.contient("id_customer"));
    // Null, empty and "0" values count as false and disappear from a single read.
    for (const char* absent : {"gift", "note", "invoice_number", "shipping_number", "valid"})
        EXPECT_FALSE(seule.contient(absent)) << absent;
    // The text "0.000000" is neither empty nor "0", so a zero amount stays where a zero flag was
    // dropped.
    EXPECT_EQ(seule.valeur("total_paid_real"), "0.000000");

    // An id that does not exist gives a 404 with no body at all, whereas an order that exists but
    // belongs to another shop gives a 404 with error 131. A caller can tell the two apart only by
    // the body.
    const ReponseHttp inconnue = get("orders/99?output_format=JSON");
    EXPECT_EQ(inconnue.statut, 404);
    EXPECT_TRUE(inconnue.corps.isEmpty());
    const ReponseHttp autreBoutique = get("orders/5?output_format=JSON&id_shop=1");
    EXPECT_EQ(autreBoutique.statut, 404);
    EXPECT_TRUE(autreBoutique.corps.contains(R"("code":131)"));
}

// Reads the name of an order state under several language choices, then again in a shop reduced to
// one language.
TEST_F(DoubleBoutiqueTest, LesChampsDeLangueSuiventLesLanguesDemandees)
{
    // Returns the name field alone, written back as JSON so that its shape can be compared as
    // text. The argument is appended to an existing query, so it must begin with &.
    const auto nom = [this](const QString& requete) {
        return ecrireJson(objet(get("order_states?output_format=JSON&display=[id,name]&filter[id]=[2]" + requete))
                              .valeur("order_states")
                              .toList()[0]
                              .value<Ligne>()
                              .valeur("name"));
    };
    // Without a choice, all languages come as a list whose ids are numbers. One language gives a
    // plain text, and a list of languages gives a list again, but with ids as text.
    EXPECT_EQ(nom(""), R"([{"id":1,"value":"Paiement accepté"},{"id":2,"value":"Payment accepted"}])");
    EXPECT_EQ(nom("&language=2"), R"("Payment accepted")");
    EXPECT_EQ(nom("&language=[1|2]"), R"([{"id":"1","value":"Paiement accepté"},{"id":"2","value":"Payment accepted"}])");
    // A language the shop does not have is an error, not an empty name.
    EXPECT_TRUE(get("order_states?output_format=JSON&language=7").corps.contains(R"("code":81)"));
    // With a single language left, the name becomes plain text although the request names no
    // language. A reader must therefore accept both shapes for the same request.
    boutique.definirLangues({1});
    EXPECT_EQ(nom(""), R"("Paiement accepté")");

    // XML does not collapse in the same way: the language element is still there with one
    // language. An empty field is written as an empty CDATA section.
    const QByteArray xml = get("order_states/5").corps;
    EXPECT_TRUE(xml.contains(R"(<language id="1" xlink:href=")")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<![CDATA[Livré]]>"));
    EXPECT_TRUE(xml.contains("<module_name><![CDATA[]]></module_name>"));
}

// Filters a known set of orders by value, list, range, comparison, pattern and date, then cuts the
// result with limits, valid or not.
TEST_F(DoubleBoutiqueTest, LesFiltresEtLaLimiteChoisissentLesElements)
{
    // Adds orders 10 to 19 to the two of the fixture. Odd ids get the reference IMPAIR and even
    // ones pair, and the amount equals the id, so expected results can be worked out from the id
    // alone.
    for (int id = 10; id < 20; ++id)
        boutique.ajouterElement("orders", Ligne{{"id", id}, {"reference", id % 2 ? "IMPAIR" : "pair"}, {"total_paid", id}});
    // Gives the ids in the order of the answer. An empty result, sent as a bare array, yields an
    // empty list, and so would an error body; that is why error cases below look for their code
    // instead.
    const auto ids = [this](const QString& requete) {
        QList<qint64> resultat;
        const QByteArray corps = get("orders?output_format=JSON&" + requete).corps;
        for (const QVariant& item : lireJson(corps).value<Ligne>().valeur("orders").toList())
            resultat.append(item.value<Ligne>().valeur("id").toLongLong());
        return resultat;
    };
    // A bar separates values to pick, and the absent 99 is skipped without error. A comma makes a
    // range with both ends included.
    EXPECT_EQ(ids("filter[id]=[4|12|99]"), (QList<qint64>{4, 12}));
    EXPECT_EQ(ids("filter[id]=[11,13]"), (QList<qint64>{11, 12, 13}));
    // The comparison is strict, so 17 is left out. Orders 4 and 5 pass with their fixture amounts
    // of 61.80 and 19.90.
    EXPECT_EQ(ids("filter[total_paid]=>[17]"), (QList<qint64>{4, 5, 18, 19}));
    // Percent signs on both sides search inside the text without regard to case: "mpai" is found
    // in IMPAIR but not in pair.
    EXPECT_EQ(ids("filter[reference]=%[mpai]%&limit=2"), (QList<qint64>{11, 13}));
    // Two numbers mean offset then count. The matches are 10, 12, 14, 16 and 18; skipping one and
    // taking two gives 12 and 14.
    EXPECT_EQ(ids("filter[reference]=[pair]&limit=1,2"), (QList<qint64>{12, 14}));
    // Filters on different fields must all hold, and the limit applies to what remains.
    EXPECT_EQ(ids("filter[id]=![4|5]&filter[reference]=[IMPAIR]&limit=1"), QList<qint64>{11});
    EXPECT_TRUE(get("orders?output_format=JSON&filter[inconnu]=[1]").corps.contains(R"("code":32)"));
    // Filtering on a date field is refused like an unknown field unless date=1 is also given, as
    // the next request does.
    EXPECT_TRUE(get("orders?output_format=JSON&filter[date_add]=[2025-01-30]").corps.contains(R"("code":32)"));
    EXPECT_EQ(ids("date=1&filter[date_add]=[2025-01-31 00:00:00,2025-02-01 00:00:00]"), QList<qint64>{5});
    EXPECT_TRUE(get("orders?output_format=JSON&limit=1,2,3").corps.contains(R"("code":39)"));
    // The limit goes into the statement as it is: a page past the end is empty, and a negative
    // number fails the statement, which the shop answers with an empty list.
    EXPECT_EQ(ids("filter[reference]=[pair]&limit=4,2"), QList<qint64>{18});
    // There are five matches, so an offset of 4 still finds the last one, 18, and an offset of 5
    // finds none.
    EXPECT_EQ(ids("filter[reference]=[pair]&limit=5,2"), QList<qint64>{});
    EXPECT_EQ(ids("limit=0"), QList<qint64>{});
    EXPECT_EQ(ids("limit=-1"), QList<qint64>{});
    EXPECT_EQ(ids("limit=-2,5"), QList<qint64>{});
    EXPECT_EQ(ids("limit=2,-1"), QList<qint64>{});
}

// Scripts three kinds of answer in turn, a fixed one, a delayed one and a cut connection, and ends
// with the record of requests. The cut comes last because it applies to all later requests.
TEST_F(DoubleBoutiqueTest, LesReponsesProgrammeesRemplacentLaReponseDuDouble)
{
    ReponseProgrammee teapot;
    // Limits the scripted answer to one path; the request for order 4 below is answered normally
    // and does not use up either of the two uses.
    teapot.condition = [](const tests::RequeteRecue& r) { return r.chemin.endsWith("/orders/5"); };
    teapot.statut = 418;
    teapot.entetes = {{"X-Essai", "oui"}};
    teapot.corps = "programmee";
    teapot.fois = 2;
    boutique.programmer(teapot);

    EXPECT_EQ(get("orders/4").statut, 200);
    for (int i = 0; i < 2; ++i) {
        const ReponseHttp reponse = get("orders/5");
        EXPECT_EQ(reponse.statut, 418);
        EXPECT_EQ(reponse.entete("x-essai"), "oui");
        EXPECT_EQ(reponse.corps, "programmee");
    }
    // Both uses are spent, so the third request for the same order gets the double's own answer.
    EXPECT_EQ(get("orders/5").statut, 200);

    // Held back: the double's own answer, later.
    ReponseProgrammee retenue;
    retenue.delai = std::chrono::milliseconds(300);
    boutique.programmer(retenue);
    QElapsedTimer chrono;
    chrono.start();
    EXPECT_EQ(get("orders/4?output_format=JSON").statut, 200);
    // The bound is 20 ms under the delay asked for, which leaves room for timer imprecision while
    // still ruling out an immediate answer.
    EXPECT_GE(chrono.elapsed(), 280);

    // A dropped connection: the socket closes without any answer.
    ReponseProgrammee coupee;
    coupee.connexionCoupee = true;
    // Stays in force for every later request, so that a repeated attempt would be cut as well.
    coupee.fois = ReponseProgrammee::toujours;
    boutique.programmer(coupee);
    // Caught by hand rather than with a throw assertion so that the nature of the failure can be
    // examined; returning normally is itself a failure.
    try {
        get("orders");
        ADD_FAILURE();
    } catch (const EchecReseau& echec) {
        EXPECT_EQ(echec.nature(), NatureEchecReseau::connexionInterrompue);
    }

    // Every request was recorded, with its decoded query and headers.
    const tests::RequeteRecue premiere = boutique.requetes().first();
    EXPECT_EQ(premiere.methode, "GET");
    EXPECT_EQ(premiere.chemin, "/api/orders/4");
    EXPECT_EQ(premiere.parametre("ws_key"), DoubleBoutique::cleParDefaut);
    EXPECT_FALSE(premiere.entete("host").isEmpty());
}

// Follows the Admin API from a refused token request to an accepted one, then uses the token on a
// paginated list.
TEST_F(DoubleBoutiqueTest, LAdminApiDelivreUnJetonEtDesListesPaginees)
{
    boutique.ajouterCollectionAdmin("products", {QVariant::fromValue(Ligne{{"productId", 1}}),
                                                 QVariant::fromValue(Ligne{{"productId", 2}}),
                                                 QVariant::fromValue(Ligne{{"productId", 3}})},
                                    "productId");
    // Posts the form to the token address. The Admin API lies beside the web service address, so
    // neither this nor the list below uses get or its key.
    const auto jeton = [this](const QByteArray& formulaire) {
        return envoyer(RequeteHttp{.methode = "POST",
                                   .url = boutique.adresse() + "/admin-api/access_token",
                                   .entetes = {{"Content-Type", "application/x-www-form-urlencoded"}},
                                   .corps = formulaire});
    };
    const ReponseHttp refus = jeton("grant_type=client_credentials&client_id=client-double&client_secret=faux");
    EXPECT_EQ(refus.statut, 401);
    EXPECT_EQ(objet(refus).valeur("error"), "invalid_client");

    const ReponseHttp accorde = jeton("grant_type=client_credentials&client_id=client-double&client_secret=secret-double");
    // Stops the test here on failure, since everything after needs the token.
    ASSERT_EQ(accorde.statut, 200);
    EXPECT_EQ(objet(accorde).valeur("expires_in"), 3600);
    const QString valeur = objet(accorde).valeur("access_token").toString();

    // An empty authorization leaves the header out altogether instead of sending it empty, which
    // is what the first refused row needs.
    const auto lister = [this](const QString& autorisation, const QString& requete = {}) {
        EntetesHttp entetes;
        if (!autorisation.isEmpty())
            entetes.inserer("Authorization", autorisation);
        return envoyer(RequeteHttp{.url = boutique.adresse() + "/admin-api/products" + requete, .entetes = entetes});
    };
    struct Cas {
        const char* nom;
        QString autorisation;
        QByteArray corps;
    };
    // The scheme name is case-sensitive: a valid token behind a lower case "bearer" is reported as
    // missing. The error bodies are bare JSON strings, not objects, so they are compared whole.
    const std::vector<Cas> refusees = {
        {"sans entete", "", R"("No Authorization header provided")"},
        {"bearer en minuscules", "bearer " + valeur, R"("Bearer token missing")"},
        {"jeton inconnu", "Bearer inconnu", R"("No authorization server matching your credentials")"},
    };
    for (const auto& c : refusees) {
        SCOPED_TRACE(c.nom);
        const ReponseHttp reponse = lister(c.autorisation);
        EXPECT_EQ(reponse.statut, 401);
        EXPECT_EQ(reponse.corps, c.corps);
        EXPECT_EQ(reponse.entete("www-authenticate"), "Bearer");
    }
    // Offset 1 skips the first product and the limit takes the next two, while totalItems still
    // counts all three.
    EXPECT_EQ(lister("Bearer " + valeur, "?limit=2&offset=1").corps,
              R"({"totalItems":3,"orderBy":"productId","sortOrder":"asc","limit":2,"offset":1,"filters":[],)"
              R"("items":[{"productId":2},{"productId":3}]})");
    // Without a limit in the query, the answer states the default of 50.
    EXPECT_EQ(objet(lister("Bearer " + valeur)).valeur("limit"), 50);
}

} // namespace
