// Collection reads against the shop double (batches, shop scope, single items, answers that
// are not 200, the Admin API lists) and the shape helpers of the answers.
#include "config/exceptions.h"
#include "fixture_api.h"
#include "plateforme/json_ordonne.h"
#include "plateforme/traductions.h"

namespace {

using tests::ApiTest;
using tests::attendre;
using tests::DoubleBoutique;
using tests::echecDe;
using tests::ReponseProgrammee;

// Decodes an answer and gives the list held under `cle`. The key check demands that this is the
// sole key at the top; being an EXPECT, it records a mismatch and still returns what it finds, an
// empty list when the value cannot be read as one.
QVariantList itemsDe(const QString& json, const QString& cle)
{
    const QVariant decode = lireJson(json.toUtf8());
    EXPECT_EQ(decode.value<Ligne>().cles(), QList<QString>{cle});
    return decode.value<Ligne>().valeur(cle).toList();
}

// Keeps the order of the items, so callers can check first, last and sequence. An id that does not
// convert to a number comes out as 0 rather than being dropped, which keeps the size equal to that
// of `items`.
QList<qint64> idsDe(const QVariantList& items)
{
    QList<qint64> ids;
    for (const QVariant& item : items)
        ids.append(item.value<Ligne>().valeur(QStringLiteral("id")).toLongLong());
    return ids;
}

// Decodes a literal with the same reader as itemsDe, so the tables further down pass the shape
// helpers values built as those of a real answer.
QVariant jsonLu(const char* texte)
{
    return lireJson(QByteArray(texte));
}

class LecturesCollectionTest : public ApiTest {
protected:
    // Ids start at 1 on each call, so a second call in the same test would add the same ids again.
    // Tests that need more orders afterwards add them with ids of their own.
    void ajouterCommandes(int nombre)
    {
        for (int id = 1; id <= nombre; ++id)
            boutique.ajouterElement(QStringLiteral("orders"),
                                    Ligne{{QStringLiteral("id"), id}, {QStringLiteral("reference"), QStringLiteral("R%1").arg(id)}});
    }

    // Runs one read of "orders" to its end and gives the JSON text; an error raised by the task
    // comes out here as an exception. `chemin` may name the collection or a single item such as
    // "orders/5". A null `serveur` means the webservice profile of the double.
    QString lire(const QString& chemin, OptionsLectureApi options = {}, const Serveur* serveur = nullptr)
    {
        // A local copy, which stays alive until attendre returns, so the task can use it
        // throughout.
        const Serveur cible = serveur ? *serveur : boutique.serveurWebservice();
        return attendre(HelperWorkerApi::executerRequeteGetJson(QStringLiteral("orders"), chemin, cible, debug,
                                                                QStringLiteral("WorkerCommandeApi"), options));
    }

    // Gives the "limit" of each request the double has recorded, in order, as "start,count". The
    // record accumulates, so a test that reads twice calls viderRequetes before the read it wants
    // to count.
    QStringList limitesDemandees() const
    {
        QStringList limites;
        for (const auto& requete : boutique.requetes())
            limites.append(requete.parametre(QStringLiteral("limit")));
        return limites;
    }
};

TEST_F(LecturesCollectionTest, UneCollectionSeLitParLotsDe800)
{
    struct Cas {
        int nombre;
        QStringList limites;
    };
    // The end of the collection is found from a short batch. 799 items fit in one short batch;
    // exactly 800 fill it, so a second request at 800 is needed to learn that nothing follows;
    // 1601 end with a third batch of one item.
    const Cas cas[] = {
        {799, {"0,800"}},
        {800, {"0,800", "800,800"}},
        {1601, {"0,800", "800,800", "1600,800"}},
    };
    // The shop keeps its orders from one case to the next, so each case adds the missing ones
    // alone: 1 to 799, then 800, then 801 to 1601. This relies on the table being in ascending
    // order.
    int dejaAjoutes = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nombre);
        for (int id = dejaAjoutes + 1; id <= c.nombre; ++id)
            boutique.ajouterElement("orders", Ligne{{"id", id}, {"reference", QStringLiteral("R%1").arg(id)}});
        dejaAjoutes = c.nombre;
        // Forgets the requests of the previous case; otherwise their limits would be counted with
        // those of this one.
        boutique.viderRequetes();
        const QVariantList items = itemsDe(lire("orders"), "orders");
        // Must be an ASSERT: first() and last() below may not be called on an empty list.
        ASSERT_EQ(items.size(), c.nombre);
        EXPECT_EQ(idsDe(items).first(), 1);
        EXPECT_EQ(idsDe(items).last(), c.nombre);
        EXPECT_EQ(items.last().value<Ligne>().valeur("reference"), QStringLiteral("R%1").arg(c.nombre));
        EXPECT_EQ(limitesDemandees(), c.limites);
        for (const auto& requete : boutique.requetes()) {
            EXPECT_EQ(requete.parametre("output_format"), "JSON");
            EXPECT_EQ(requete.parametre("display"), "full");
        }
    }
}

// Each batch is handed over on its own, in order, the next one asked at most one ahead: the
// caller never holds the whole answer. The receiver runs off the UI thread, so it only keeps
// plain values.
TEST_F(LecturesCollectionTest, UneLectureParLotsRemetChaqueLotAvantDeDemanderLeSuivant)
{
    // Two full batches and a last one of a single item: 800 + 800 + 1.
    ajouterCommandes(1601);
    QList<QList<qint64>> lots;
    // Captures `lots` by reference, so both must outlive the read; attendre, which waits for the
    // task to finish, ensures it. Ids alone are kept, in one inner list per call.
    const HelperWorkerApi::ReceptionLot recevoir = [&](QVariantList items) { lots.append(idsDe(items)); };
    // The result of the read is the total number of items handed over, not the items, which reach
    // the caller through `recevoir` alone.
    const qsizetype nombre = attendre(HelperWorkerApi::executerRequeteGetElementsJsonParLots(
        QStringLiteral("orders"), QStringLiteral("orders"), boutique.serveurWebservice(), debug,
        QStringLiteral("WorkerCommandeApi"), recevoir));
    EXPECT_EQ(nombre, 1601);
    // Stops here on a wrong count, since `tailles` has three entries and the loop indexes it by
    // batch.
    ASSERT_EQ(lots.size(), 3);
    const qsizetype tailles[] = {800, 800, 1};
    for (qsizetype i = 0; i < lots.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lots[i].size(), tailles[i]);
        // Ids start at 1 and follow each other, so the batches must begin at 1, 801 and 1601. A
        // batch repeated, skipped or delivered out of order would show here.
        EXPECT_EQ(lots[i].first(), i * 800 + 1);
    }
    // No batch asked beyond the last one.
    EXPECT_EQ(boutique.requetes().size(), 3);

    // A later batch that fails fails the read, after the earlier ones were handed over.
    lots.clear();
    boutique.viderRequetes();
    ReponseProgrammee deuxieme;
    // Matches the second batch alone, so the first is still answered from the shop's own orders
    // and the failure comes midway through the read.
    deuxieme.condition = [](const tests::RequeteRecue& r) { return r.parametre("limit") == "800,800"; };
    deuxieme.statut = 500;
    deuxieme.corps = "{}";
    boutique.programmer(deuxieme);
    EXPECT_THROW(attendre(HelperWorkerApi::executerRequeteGetElementsJsonParLots(
                     QStringLiteral("orders"), QStringLiteral("orders"), boutique.serveurWebservice(), debug,
                     QStringLiteral("WorkerCommandeApi"), recevoir)),
                 ApiException);
    // One batch remains: the receiver was not called for the failed one, nor for the 1601st order
    // after it. A caller must therefore expect to have received part of a collection when the read
    // throws.
    ASSERT_EQ(lots.size(), 1);
    EXPECT_EQ(lots[0].size(), 800);
}

TEST_F(LecturesCollectionTest, UneCollectionVideOuUnLotUniqueNeFontQuUneDemande)
{
    // Compares the exact text: an empty shop gives the key with an empty list, in compact form,
    // not an empty object or an error.
    EXPECT_EQ(lire("orders"), R"({"orders":[]})");
    EXPECT_EQ(limitesDemandees(), QStringList{"0,800"});

    // A page longer than the list: one request.
    ajouterCommandes(900);
    boutique.viderRequetes();
    // With the default size, 900 orders would take two requests. A page of 1000 replaces the 800
    // in the limit, and 900 being less than 1000 ends the read at once.
    const OptionsLectureApi grandePage{.taillePage = 1000};
    EXPECT_EQ(itemsDe(lire("orders", grandePage), "orders").size(), 900);
    EXPECT_EQ(limitesDemandees(), QStringList{"0,1000"});
}

TEST_F(LecturesCollectionTest, LesUrlsJournaliseesMasquentLaCleEtLesFiltresArriventEntiers)
{
    boutique.chargerFixture("commandes.json");
    // The first value holds spaces and an "&" on purpose: sent unescaped, the "&" would end the
    // parameter and the shop would filter on a truncated text. The percent signs of the second
    // must likewise arrive as characters, not as the start of an escape.
    const OptionsLectureApi options{.filtres = {{"filter[note]", "[Laisser chez le voisin & merci]"},
                                                {"filter[reference]", "%[werty]%"}}};
    EXPECT_EQ(idsDe(itemsDe(lire("orders", options), "orders")), QList<qint64>{5});

    const auto requete = boutique.requetes().first();
    EXPECT_EQ(requete.parametre("filter[note]"), "[Laisser chez le voisin & merci]");
    EXPECT_EQ(requete.parametre("filter[reference]"), "%[werty]%");
    // The key comes last in the query, which is why the logged address checked below can end with
    // the masked key.
    EXPECT_EQ(requete.parametres.last().first, "ws_key");
    // The parameters above are already decoded, so the raw query is checked too, to prove that the
    // escaping took place on the wire.
    EXPECT_TRUE(requete.requeteBrute.contains("voisin%20%26%20merci")) << requete.requeteBrute.toStdString();

    const QStringList traces = messages(NiveauDebug::debug);
    // ASSERT, because the next line indexes the list.
    ASSERT_EQ(traces.size(), 2);
    EXPECT_TRUE(traces[0].endsWith("ws_key=***")) << traces[0].toStdString();
    // Looks through the whole log, at every level and including the error texts attached to
    // messages, not just the line that shows the address.
    EXPECT_FALSE(journalComplet().contains(DoubleBoutique::cleParDefaut));
}

TEST_F(LecturesCollectionTest, LaBoutiqueChoisieLimiteLaLecture)
{
    boutique.chargerFixture("commandes.json");
    struct Cas {
        std::optional<int> boutique;
        bool ignorer;
        QList<qint64> ids;
    };
    // Shop 1 sees order 4 alone and shop 2 sees both. The same shop 1 gives both orders once the
    // option ignores the selection, and a selected id of 0 does not narrow the read either.
    const Cas cas[] = {{1, false, {4}}, {2, false, {4, 5}}, {1, true, {4, 5}}, {0, false, {4, 5}}};
    for (const auto& c : cas) {
        SCOPED_TRACE(testing::Message() << c.boutique.value_or(-1) << (c.ignorer ? " ignoree" : ""));
        // The first call registers the configuration manager; the following ones just change the
        // selected id in it. Each read must therefore take the current selection, not one
        // remembered from an earlier case.
        selectionnerBoutique(c.boutique);
        const OptionsLectureApi options{.ignorerBoutique = c.ignorer};
        EXPECT_EQ(idsDe(itemsDe(lire("orders", options), "orders")), c.ids);
    }
}

TEST_F(LecturesCollectionTest, UneCommandeSeLitAvecOuSansDisplay)
{
    boutique.chargerFixture("commandes.json");
    for (const bool display : {true, false}) {
        SCOPED_TRACE(display ? "avec display" : "sans display");
        const OptionsLectureApi options{.forcerDisplayFull = display};
        const QVariantList items = itemsDe(lire("orders/5", options), "orders");
        // A single item comes back under the collection's key as a list of one, with or without
        // "display", so callers handle one shape for both kinds of read.
        ASSERT_EQ(items.size(), 1);
        const Ligne commande = items[0].value<Ligne>();
        EXPECT_EQ(commande.valeur("id"), 5);
        EXPECT_EQ(commande.valeur("reference"), "QWERTYUIO");
        EXPECT_EQ(commande.valeur("total_paid"), "19.900000");
        EXPECT_EQ(commande.valeur("associations").value<Ligne>().valeur("order_rows").toList().size(), 1);
        // Without "display" the shop leaves out every false value.
        EXPECT_EQ(commande.contient("gift"), display);
    }
    // An id the shop does not have raises an error; it is not turned into an empty list, unlike an
    // empty collection.
    EXPECT_THROW(lire("orders/99"), ApiException);
}

TEST_F(LecturesCollectionTest, UneReponseNon200EstLueQuandElleTientLaCollection)
{
    ajouterCommandes(3);
    const QByteArray erreurs = R"({"errors":[{"code":97,"message":"Erreur SQL passwd=\"x\""}]})";
    const auto premierLot = [](const tests::RequeteRecue& r) { return r.parametre("limit") == "0,800"; };
    const auto deuxiemeLot = [](const tests::RequeteRecue& r) { return r.parametre("limit") == "800,800"; };
    struct Cas {
        const char* nom;
        std::function<bool(const tests::RequeteRecue&)> condition;
        int statut;
        QByteArray corps;
        // Orders added before the read. With the 3 already there, 800 more give 803, enough to
        // fill the first batch and make the read ask for the second, where the scripted failure
        // waits.
        int commandesEnPlus;
        std::optional<int> code; // none: the read gives `ids`
        QList<qint64> ids;
    };
    // The body decides, not the status alone: a 404 that holds the collection is read as data,
    // while an answer without it raises an error carrying the HTTP status (401, 500), not the code
    // inside the body (20, 97).
    const std::vector<Cas> cas = {
        {"404 avec la collection", premierLot, 404, R"({"orders":[{"id":8}]})", 0, std::nullopt, {8}},
        {"500 sans donnees au premier lot: echec", premierLot, 500, erreurs, 0, 500, {}},
        {"500 sans donnees au deuxieme lot: echec", deuxiemeLot, 500, erreurs, 800, 500, {}},
        {"401 d'une cle refusee", premierLot, 401, R"({"errors":[{"code":20,"message":"x"}]})", 0, 401, {}},
        {"500 vide", premierLot, 500, "", 0, 500, {}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Ids from 1000 up cannot collide with 1 to 3. These orders stay in the shop, which does
        // not disturb the later cases: they fail on the first batch.
        for (int i = 0; i < c.commandesEnPlus; ++i)
            boutique.ajouterElement("orders", Ligne{{"id", 1000 + i}});
        ReponseProgrammee script;
        script.condition = c.condition;
        script.statut = c.statut;
        script.corps = c.corps;
        boutique.programmer(script);
        // Clears the warnings of earlier cases, so that first() below reads one written by this
        // case.
        debug->viderMessages();
        try {
            const QVariantList items = itemsDe(lire("orders"), "orders");
            // Fails a case that expected an error but got data. In the other direction, an
            // unexpected exception fails in the catch block, where its code is compared with an
            // empty `code`.
            EXPECT_FALSE(c.code);
            EXPECT_EQ(idsDe(items), c.ids);
            EXPECT_EQ(messages(NiveauDebug::avertissement).first(),
                      traduire("messages_workers.code_http_recu_tentative_parsing", {{"code", c.statut}}));
        } catch (const ApiException& erreur) {
            EXPECT_EQ(erreur.code(), c.code);
            EXPECT_EQ(erreur.message(), traduire("messages_workers.erreur_api",
                                                 {{"code", c.statut},
                                                  {"message", HelperWorkerApi::masquerSecretsCorps(QString::fromUtf8(c.corps))}}));
        }
    }
}

TEST_F(LecturesCollectionTest, UnCorpsInutilisableEstUneErreurDeFormatEtLesFormesVidesUneListeVide)
{
    struct Cas {
        QByteArray corps;
        bool utilisable;
    };
    // What counts is whether the collection can be recognised: a bare list and an empty object
    // under "orders" both mean no items, whereas "{}" lacks the key and is unusable although the
    // status is 200.
    const std::vector<Cas> cas = {
        {"<html><body>Maintenance</body></html>", false},
        {"{}", false},
        {"null", false},
        {R"({"errors":[{"code":97,"message":"x"}]})", false},
        {R"({"orders":"x"})", false},
        {"[]", true},
        {R"({"orders":[]})", true},
        {R"({"orders":{}})", true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.corps.toStdString());
        ReponseProgrammee reponse;
        reponse.statut = 200;
        reponse.corps = c.corps;
        boutique.programmer(reponse);
        if (c.utilisable)
            EXPECT_EQ(lire("orders"), R"({"orders":[]})");
        else
            EXPECT_THROW(lire("orders"), ErreurFormat);
    }
    // A later batch that is unusable fails the whole read: the first batch alone is not the collection.
    ajouterCommandes(800);
    // With exactly 800 orders the first batch is full, so the read goes on to "800,800", where
    // this script answers.
    ReponseProgrammee deuxieme;
    deuxieme.condition = [](const tests::RequeteRecue& r) { return r.parametre("limit") == "800,800"; };
    deuxieme.statut = 200;
    deuxieme.corps = "{}";
    boutique.programmer(deuxieme);
    EXPECT_THROW(lire("orders"), ErreurFormat);
}

TEST_F(LecturesCollectionTest, UneExceptionPorteAuPlus2000CaracteresDuCorpsSansSecret)
{
    ReponseProgrammee longue;
    longue.statut = 503;
    // The secrets stand at the head of the body and the filler after them, so they fall within the
    // part that is kept. Cutting alone could not remove them.
    longue.corps = R"({"customer":{"passwd":"$2y$10$hash","secure_key":"abc"},"x":")" + QByteArray(3000, 'a') + "\"}";
    boutique.programmer(longue);
    try {
        lire("orders");
        // Without this, a read that wrongly succeeded would skip all the checks in the catch block
        // and pass.
        ADD_FAILURE();
    } catch (const ApiException& erreur) {
        EXPECT_FALSE(erreur.message().contains("$2y$10$hash"));
        EXPECT_FALSE(erreur.message().contains("\"abc\""));
        EXPECT_TRUE(erreur.message().contains(R"("passwd":"***")"));
        // Leaves about a hundred characters for the wording around the 2000 of the body; the uncut
        // body has more than 3000.
        EXPECT_LT(erreur.message().size(), 2100);
    }
}

TEST_F(LecturesCollectionTest, UneListeAdminApiSeLitEntiereAvecUnSeulJeton)
{
    QVariantList langues;
    for (int id = 1; id <= 120; ++id)
        langues.append(QVariant::fromValue(Ligne{{"langId", id}, {"name", QStringLiteral("Langue %1").arg(id)}}));
    boutique.ajouterCollectionAdmin("languages", langues, "langId");
    // The shop may give fewer items a page than asked: the total decides the end.
    boutique.definirLimiteMaxAdmin(50);
    const Serveur serveur = boutique.serveurAdminApi(QStringLiteral("liste-admin"));

    // The second pass reads the same list with the same profile, to show that the token obtained
    // by the first is used again.
    for (int lecture = 0; lecture < 2; ++lecture) {
        const QString json = attendre(HelperWorkerApi::executerRequeteGetJson("languages", "languages", serveur, debug,
                                                                              "WorkerLangueApi"));
        const QVariantList items = itemsDe(json, "languages");
        ASSERT_EQ(items.size(), 120);
        EXPECT_EQ(items.last().value<Ligne>().valeur("name"), "Langue 120");
    }
    EXPECT_EQ(boutique.requetes("/admin-api/access_token").size(), 1);
    const auto lectures = boutique.requetes("/admin-api/languages");
    // 120 items at 50 a page take three requests (50, 50, 20), and there are two reads.
    ASSERT_EQ(lectures.size(), 6);
    QStringList decalages;
    for (int i = 0; i < 3; ++i) {
        decalages.append(lectures[i].parametre("offset"));
        // The size asked stays at 800 although the shop gives 50, so a short page must not end the
        // read. The offset follows the items received, giving 0, 50 and 100; advancing by the size
        // asked would jump to 800 and lose 70 items.
        EXPECT_EQ(lectures[i].parametre("limit"), "800");
        EXPECT_EQ(lectures[i].parametre("itemsPerPage"), "800");
        EXPECT_EQ(lectures[i].parametre("page"), QString::number(i + 1));
        EXPECT_TRUE(lectures[i].entete("authorization").startsWith("Bearer "));
        EXPECT_FALSE(lectures[i].aParametre("output_format"));
    }
    EXPECT_EQ(decalages, (QStringList{"0", "50", "100"}));
}

TEST(FormesDesReponses, LesElementsSontTrouvesDansChaqueFormeEtLeResteEstInutilisable)
{
    struct Cas {
        const char* nom;
        QVariant reponse;
        std::optional<QString> singulier;
        std::optional<QList<qint64>> ids; // none: unusable, never an empty collection
    };
    // Inside an envelope the singular is derived from the collection: "order" is found under
    // "orders" without help. At the top level {"order":{"id":11}} is accepted when the caller
    // names the singular, and is unusable otherwise. A key present with a null, a text or an
    // unknown inner key is unusable too, while an empty list or empty envelope is a valid empty
    // collection.
    const std::vector<Cas> cas = {
        {"liste", jsonLu(R"([{"id":1},{"id":2}])"), std::nullopt, QList<qint64>{1, 2}},
        {"liste vide", jsonLu("[]"), std::nullopt, QList<qint64>{}},
        {"collection Admin API", jsonLu(R"({"hydra:member":[{"id":3}],"@id":"/x"})"), std::nullopt, QList<qint64>{3}},
        {"collection Admin API vide", jsonLu(R"({"hydra:member":[]})"), std::nullopt, QList<qint64>{}},
        {"collection Admin API sans liste", jsonLu(R"({"hydra:member":{"id":3}})"), std::nullopt, std::nullopt},
        {"element Admin API", jsonLu(R"({"@id":"/admin-api/orders/4","id":4})"), std::nullopt, QList<qint64>{4}},
        {"liste Admin API 9.1", jsonLu(R"({"totalItems":2,"items":[{"id":5},{"id":6}]})"), std::nullopt, QList<qint64>{5, 6}},
        {"liste Admin API 9.1 vide", jsonLu(R"({"totalItems":0,"items":[]})"), std::nullopt, QList<qint64>{}},
        {"liste Admin API 9.1 sans liste", jsonLu(R"({"totalItems":0,"items":null})"), std::nullopt, std::nullopt},
        {"collection en liste", jsonLu(R"({"orders":[{"id":7}]})"), std::nullopt, QList<qint64>{7}},
        {"collection vide", jsonLu(R"({"orders":[]})"), std::nullopt, QList<qint64>{}},
        {"collection ni liste ni objet", jsonLu(R"({"orders":"aucune"})"), std::nullopt, std::nullopt},
        {"collection nulle", jsonLu(R"({"orders":null})"), std::nullopt, std::nullopt},
        {"enveloppe, liste au singulier derive", jsonLu(R"({"orders":{"order":[{"id":8},{"id":9}]}})"), std::nullopt,
         QList<qint64>{8, 9}},
        {"enveloppe vide (forme XML)", jsonLu(R"({"orders":{}})"), std::nullopt, QList<qint64>{}},
        {"enveloppe, liste vide au singulier (forme XML)", jsonLu(R"({"orders":{"order":[]}})"), std::nullopt,
         QList<qint64>{}},
        {"enveloppe, objet au singulier donne", jsonLu(R"({"orders":{"commande":{"id":10}}})"), QStringLiteral("commande"),
         QList<qint64>{10}},
        {"enveloppe sans singulier", jsonLu(R"({"orders":{"autre":{"id":10}}})"), std::nullopt, std::nullopt},
        {"element sous le singulier", jsonLu(R"({"order":{"id":11}})"), QStringLiteral("order"), QList<qint64>{11}},
        {"element sans singulier donne", jsonLu(R"({"order":{"id":11}})"), std::nullopt, std::nullopt},
        {"objet vide", jsonLu("{}"), std::nullopt, std::nullopt},
        {"erreurs", jsonLu(R"({"errors":[{"code":97,"message":"x"}]})"), std::nullopt, std::nullopt},
        {"texte", jsonLu(R"("orders")"), std::nullopt, std::nullopt},
        {"rien", QVariant(), std::nullopt, std::nullopt},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const std::optional<QVariantList> trouves = HelperWorkerApi::normaliserReponseJson("orders", c.reponse, c.singulier);
        // Tells "unusable" from "empty" before any id is compared, and makes the dereference of
        // `c.ids` below valid, since both sides then hold a value or neither does.
        ASSERT_EQ(trouves.has_value(), c.ids.has_value());
        if (trouves)
            EXPECT_EQ(idsDe(*trouves), *c.ids);
    }
}

TEST(FormesDesReponses, LeSingulierDeriveNeRetireQuUnS)
{
    // More than a final "s" changes in some cases: "categories" becomes "category", and
    // "addresses" and "taxes" lose "es". "stock_availables" and "product_option_values" must keep
    // their "e", so removing "es" everywhere would break them.
    const QList<QPair<QString, QString>> cas = {
        {"orders", "order"},           {"suppliers", "supplier"},       {"addresses", "address"},
        {"categories", "category"},    {"order_histories", "order_history"}, {"taxes", "tax"},
        {"stock_availables", "stock_available"}, {"product_option_values", "product_option_value"},
    };
    for (const auto& [collection, singulier] : cas)
        EXPECT_EQ(HelperWorkerApi::cleSinguliere(collection), singulier) << collection.toStdString();
}

TEST(FormesDesReponses, UneReponseEstValideQuandElleTientLaCollection)
{
    // Same rule as for the reads: valid JSON is not enough, the collection must be there as a list
    // or an object. A bare "[]" passes without any key; an error answer, a null or a text under
    // "orders" does not.
    const QList<QPair<QString, bool>> cas = {
        {"", false},           {"pas du json", false}, {"[]", true},
        {R"({"orders":[]})", true}, {R"({"orders":{"order":{}}})", true}, {R"({"orders":"x"})", false},
        {R"({"errors":[]})", false}, {"null", false},
    };
    for (const auto& [corps, valide] : cas)
        EXPECT_EQ(HelperWorkerApi::estReponseJsonValide(corps, "orders"), valide) << corps.toStdString();
}

TEST(FormesDesReponses, LesChampsMultilinguesSontRassemblesParLangue)
{
    // Maps each field of the answer to the name it takes in the result, so "name" is stored as
    // "nom".
    const MapOrdonnee<QString, QString> champs{{"name", "nom"}, {"description", "description"}, {"meta", "meta"}};
    struct Cas {
        const char* nom;
        const char* element;
        ChampsMultilingues attendu;
    };
    // The result goes from language id to field to text. In the first case the id "2" given as
    // text and the number 2 are the same language, so "Mug" and "Grand" end up together. A plain
    // text goes to language 1, but the empty "meta" adds nothing. Entries whose id is 0, absent or
    // not a number are skipped, whereas a missing value still yields an empty text.
    const std::vector<Cas> cas = {
        {"deux langues",
         R"({"name":[{"id":1,"value":"Tasse"},{"id":"2","value":"Mug"}],"description":[{"id":2,"value":"Grand"}]})",
         {{1, {{"nom", "Tasse"}}}, {2, {{"nom", "Mug"}, {"description", "Grand"}}}}},
        {"texte simple: langue 1", R"({"name":"Tasse","meta":""})", {{1, {{"nom", "Tasse"}}}}},
        {"un seul objet", R"({"name":{"id":3,"value":7}})", {{3, {{"nom", "7"}}}}},
        {"ids inutilisables ignores", R"({"name":[{"id":0,"value":"a"},{"value":"b"},{"id":"x","value":"c"},"d"]})", {}},
        {"valeur absente: texte vide", R"({"name":[{"id":1}]})", {{1, {{"nom", ""}}}}},
        {"nombre ignore", R"({"name":12})", {}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(HelperWorkerApi::parserChampsMultilingues(champs, jsonLu(c.element).value<Ligne>()), c.attendu);
    }
}

TEST(FormesDesReponses, UnElementOuUneListeDeviennentUneListe)
{
    using Ids = std::optional<QList<qint64>>;
    EXPECT_EQ(HelperWorkerApi::normaliserListeOuElementUnique<qint64>(QVariant::fromValue<qint64>(4)), Ids(QList<qint64>{4}));
    EXPECT_EQ(HelperWorkerApi::normaliserListeOuElementUnique<qint64>(QVariant::fromValue(QList<qint64>{4, 5})),
              Ids(QList<qint64>{4, 5}));
    // An empty list gives no value rather than an empty list, so a caller cannot tell it from an
    // absent or unusable answer.
    EXPECT_EQ(HelperWorkerApi::normaliserListeOuElementUnique<qint64>(QVariant::fromValue(QList<qint64>{})), Ids());
    // The type must match: the text "4" is not converted to a number, and neither is the list of
    // texts below.
    EXPECT_EQ(HelperWorkerApi::normaliserListeOuElementUnique<qint64>(QVariant(QStringLiteral("4"))), Ids());
    EXPECT_EQ(HelperWorkerApi::normaliserListeOuElementUnique<qint64>(QVariant()), Ids());
    EXPECT_EQ(HelperWorkerApi::normaliserListeOuElementUnique<qint64>(QVariant::fromValue(QStringList{"4"})), Ids());
}

TEST(FormesDuJournal, LesSecretsSontMasquesEtLesTextesCoupes)
{
    // The first case shows that parameters after the key survive. In the second the key is
    // followed by free text, and the expected result drops that tail along with it.
    const QList<QPair<QString, QString>> cas = {
        {"https://s.fr/api/x?a=1&ws_key=ABC123&b=2", "https://s.fr/api/x?a=1&ws_key=***&b=2"},
        {"Error transferring https://s.fr/api?ws_key=ABC - server replied: Gone",
         "Error transferring https://s.fr/api?ws_key=***"},
        {"sans cle", "sans cle"},
    };
    for (const auto& [texte, masque] : cas)
        EXPECT_EQ(HelperWorkerApi::_masquerClesUrl(texte), masque);

    // The escaped quote inside the first value must not be taken for its end, or the rest of the
    // secret would stay visible. A null is masked as well, and the spacing around the colon is
    // kept. In the XML form the CDATA wrapper goes with its content, while attributes and the
    // other elements are untouched.
    const QList<QPair<QString, QString>> corps = {
        {R"({"passwd":"$2y$10$x\"y","email":"a@b.fr","secure_key" : "k","reset_password_token":null})",
         R"({"passwd":"***","email":"a@b.fr","secure_key" : "***","reset_password_token":"***"})"},
        {"<customer><passwd><![CDATA[s3cret]]></passwd><secure_key notFilterable=\"true\">k</secure_key>"
         "<lastname>Martin</lastname></customer>",
         "<customer><passwd>***</passwd><secure_key notFilterable=\"true\">***</secure_key>"
         "<lastname>Martin</lastname></customer>"},
    };
    for (const auto& [texte, masque] : corps)
        EXPECT_EQ(HelperWorkerApi::masquerSecretsCorps(texte), masque);

    // The limit is inclusive: 200 characters pass unchanged, and 201 become the first 200 plus
    // three dots, which makes 203.
    EXPECT_EQ(HelperWorkerApi::couper(QString(200, 'a')), QString(200, 'a'));
    EXPECT_EQ(HelperWorkerApi::couper(QString(201, 'a')), QString(200, 'a') + "...");
}

} // namespace
