// Specific prices against the shop double: reading, the two body forms, open periods, deletes.
#include "config/exceptions.h"
#include "donnees/workers/api/worker_prix_speciaux_api.h"
#include "fixture_ventes.h"
#include "plateforme/json_ordonne.h"
#include "plateforme/traductions.h"

namespace {

using tests::attendre;
using tests::echecDe;
using tests::ReponseProgrammee;
using tests::RequeteRecue;

// Drives WorkerPrixSpeciauxApi end to end: a test sets up the shop double, awaits the worker's
// call, then checks the returned values, the recorded requests and the logged messages. The
// inherited SetUp points serveur at the web service. Tests of the Admin API replace serveur before
// they build their worker and program the write answers themselves through accepterEcritureAdmin.
class PrixSpeciauxApiTest : public tests::VentesApiTest {
protected:
    // Builds a new worker from the current debug and serveur, so a test that changes serveur does
    // so before this call and calls it again for the other server.
    WorkerPrixSpeciauxApi worker() const { return WorkerPrixSpeciauxApi(debug, serveur); }

    // Reads the whole list of the product through the worker and picks one price by id, so a write
    // is checked by the same path that normal reads take.
    PrixSpecial lirePrix(qint64 idProduit, qint64 idPrix)
    {
        WorkerPrixSpeciauxApi w = worker();
        for (const PrixSpecial& prix : attendre(w.recupererPrixSpeciauxProduitAPI(idProduit))) {
            if (prix.idSpecificPrice == idPrix)
                return prix;
        }
        // ADD_FAILURE marks the test as failed but doesn't stop it: the caller goes on with a
        // default price, and its later expectations may fail as a result.
        ADD_FAILURE() << "prix absent " << idPrix;
        return {};
    }

    // An Admin API write answered as the shop does; the request is recorded.
    void accepterEcritureAdmin(const QString& methode, const QByteArray& reponse)
    {
        ReponseProgrammee p;
        // The method is captured by value because the condition is stored in the answer and runs
        // later, after this function has returned. The prefix test covers both the collection path
        // of a POST and the path ending in an id of a PUT.
        p.condition = [methode](const RequeteRecue& q) {
            return q.methode == methode && q.chemin.startsWith(QLatin1String("/admin-api/specific_prices"));
        };
        p.statut = methode == QLatin1String("POST") ? 201 : 200;
        p.entetes = {{"Content-Type", "application/json"}};
        p.corps = reponse;
        boutique.programmer(p);
    }
};

TEST_F(PrixSpeciauxApiTest, LesPrixDUnProduitSontLusAvecLeursPeriodesOuvertes)
{
    WorkerPrixSpeciauxApi w = worker();
    // Product 12 has two seeded prices, one percentage open at its end and one amount open at its
    // start, so both sides of a period are covered.
    const QList<PrixSpecial> prix = attendre(w.recupererPrixSpeciauxProduitAPI(12));

    ASSERT_EQ(prix.size(), 2);
    const PrixSpecial& pourcentage = prix[0];
    EXPECT_EQ(pourcentage.idSpecificPrice, 1);
    EXPECT_EQ(pourcentage.reductionType, QStringLiteral("percentage"));
    // A percentage is held in points in PrixSpecial but travels as a fraction: this 25.0 goes out
    // as 0.250000 in the modification test below. An amount, such as the 5.0 of the second price,
    // isn't scaled.
    EXPECT_DOUBLE_EQ(pourcentage.reduction, 25.0);
    EXPECT_DOUBLE_EQ(pourcentage.price, -1.0);
    EXPECT_TRUE(pourcentage.reductionTax);
    EXPECT_EQ(pourcentage.from, DateHeure::local(2025, 1, 1));
    // An open bound stays the zero date in memory. It is not turned into a default date, which
    // would close the period on the next write.
    EXPECT_TRUE(PrixSpecial::estDateZero(pourcentage.to));

    const PrixSpecial& montant = prix[1];
    EXPECT_EQ(montant.reductionType, QStringLiteral("amount"));
    EXPECT_DOUBLE_EQ(montant.reduction, 5.0);
    EXPECT_FALSE(montant.reductionTax);
    EXPECT_EQ(montant.idDeclinaison, 4);
    EXPECT_EQ(montant.idShop, 1);
    EXPECT_EQ(montant.idCurrency, 1);
    EXPECT_EQ(montant.idCountry, 8);
    EXPECT_EQ(montant.idGroup, 3);
    EXPECT_EQ(montant.fromQuantity, 3);
    EXPECT_TRUE(PrixSpecial::estDateZero(montant.from));
    EXPECT_EQ(montant.to, DateHeure::local(2025, 12, 31, 23, 59, 59));

    const RequeteRecue lecture = boutique.requetes(QStringLiteral("/api/specific_prices")).first();
    EXPECT_EQ(lecture.parametre(QStringLiteral("filter[id_product]")), QStringLiteral("[12]"));

    // A product without prices: an empty list, no message.
    EXPECT_TRUE(attendre(w.recupererPrixSpeciauxProduitAPI(99)).isEmpty());
    EXPECT_TRUE(messages(NiveauDebug::erreur).isEmpty());
}

TEST_F(PrixSpeciauxApiTest, LesValeursAbsentesOuIllisiblesPrennentLeursDefauts)
{
    // The item leaves out price, from_quantity, reduction_type and to, and gives an unreadable
    // from, so one read covers the default of each.
    servirJson(QStringLiteral("/api/specific_prices"), R"({"specific_prices": [
        {"id": 7, "id_product": 12, "reduction": "0.1", "reduction_tax": "true", "from": "pas une date"}
    ]})");
    // The defaults depend on the clock, so the read is framed by two timestamps: from must lie
    // between them, and to between the same two moved on by 30 days.
    const DateHeure avant = DateHeure::maintenant();
    WorkerPrixSpeciauxApi w = worker();
    const QList<PrixSpecial> prix = attendre(w.recupererPrixSpeciauxProduitAPI(12));
    const DateHeure apres = DateHeure::maintenant();

    ASSERT_EQ(prix.size(), 1);
    const PrixSpecial& p = prix.first();
    EXPECT_DOUBLE_EQ(p.price, -1.0);
    EXPECT_EQ(p.fromQuantity, 1);
    EXPECT_EQ(p.reductionType, QStringLiteral("percentage"));
    // The missing type becomes percentage, and the reduction is scaled accordingly: "0.1" gives
    // 10.0 points.
    EXPECT_DOUBLE_EQ(p.reduction, 10.0);
    // The text "true" doesn't count as set for this flag.
    EXPECT_FALSE(p.reductionTax);
    EXPECT_FALSE(p.from.estAvant(avant));
    EXPECT_FALSE(p.from.estApres(apres));
    EXPECT_FALSE(p.to.estAvant(avant.ajouterJours(30)));
    EXPECT_FALSE(p.to.estApres(apres.ajouterJours(30)));
}

TEST_F(PrixSpeciauxApiTest, UneLectureEnEchecEstJournaliseeEtDonneUneListeVide)
{
    // The first item is a valid object, yet the 5 after it makes the whole answer unusable: the
    // expected result is an empty list, not a list of one.
    servirJson(QStringLiteral("/api/specific_prices"), R"({"specific_prices": [{"id": 1}, 5]})");
    ReponseProgrammee panne;
    // Matching on the product filter rather than the path keeps this 503 away from the read of
    // product 12, which must get the JSON body above.
    panne.condition = [](const RequeteRecue& q) { return q.parametre(QStringLiteral("filter[id_product]")) == "[13]"; };
    panne.statut = 503;
    panne.corps = "Service Unavailable";
    boutique.programmer(panne);
    WorkerPrixSpeciauxApi w = worker();

    EXPECT_TRUE(attendre(w.recupererPrixSpeciauxProduitAPI(12)).isEmpty()); // one item is no object
    EXPECT_TRUE(attendre(w.recupererPrixSpeciauxProduitAPI(13)).isEmpty());
    // One error for each failed read. The caller gets the same empty list as for a product without
    // prices, so the log is what tells the two apart.
    EXPECT_EQ(messages(NiveauDebug::erreur).size(), 2);
}

TEST_F(PrixSpeciauxApiTest, UnePeriodeOuverteResteOuverteApresUneModification)
{
    selectionnerBoutique(1);
    const PrixSpecial lu = lirePrix(12, 1);
    WorkerPrixSpeciauxApi w = worker();
    // Only fromQuantity changes. The other fields go back as they were read, so a loss in either
    // conversion shows up in the body or in the second read.
    attendre(w.modifierPrixSpecial(lu.copyWith({.fromQuantity = 2})));

    const QList<RequeteRecue> envois = requetesDe(QStringLiteral("PUT"), QStringLiteral("/api/specific_prices/1"));
    ASSERT_EQ(envois.size(), 1);
    const QString corps = QString::fromUtf8(envois.first().corps);
    // The expected text includes line breaks and indentation, so this also fixes the order of the
    // first elements and the layout of the XML.
    EXPECT_TRUE(corps.contains(QStringLiteral("<specific_price>\n    <id>1</id>\n    <id_product>12</id_product>")));
    EXPECT_TRUE(corps.contains(QStringLiteral("<id_cart>0</id_cart>")));
    EXPECT_TRUE(corps.contains(QStringLiteral("<price>-1.000000</price>")));
    EXPECT_TRUE(corps.contains(QStringLiteral("<reduction>0.250000</reduction>")));
    EXPECT_TRUE(corps.contains(QStringLiteral("<reduction_tax>1</reduction_tax>")));
    EXPECT_TRUE(corps.contains(QStringLiteral("<from>2025-01-01 00:00:00</from>")));
    // The open end must be written as the zero date. If it were sent as a real date, a change of
    // quantity alone would give the price an end.
    EXPECT_TRUE(corps.contains(QStringLiteral("<to>0000-00-00 00:00:00</to>")));

    const PrixSpecial relu = lirePrix(12, 1);
    EXPECT_TRUE(PrixSpecial::estDateZero(relu.to));
    EXPECT_EQ(relu.fromQuantity, 2);
    // The full round trip is 25.0 to 0.250000 and back to 25.0, so the factor of 100 is applied
    // once in each direction.
    EXPECT_DOUBLE_EQ(relu.reduction, 25.0);
    EXPECT_TRUE(messages(NiveauDebug::succes)
                    .contains(traduire(QStringLiteral("workers.prix_special_modifie_api"), {{QStringLiteral("id"), 1}})));
}

TEST_F(PrixSpeciauxApiTest, UneCreationSurLeServiceWebEnvoieLeCorpsSansId)
{
    PrixSpecial prix;
    prix.idSpecificPrice = 55; // ignored
    prix.idProduit = 13;
    prix.reduction = 5;
    prix.reductionType = QStringLiteral("amount");
    prix.reductionTax = false;
    prix.from = DateHeure::local(2025, 6, 1, 8, 30);
    prix.to = PrixSpecial::dateZero();
    WorkerPrixSpeciauxApi w = worker();
    const qint64 id = attendre(w.ajouterPrixSpecial(prix));

    // The id comes from the shop's answer, not from the 55 set on the object.
    EXPECT_EQ(id, 4);
    const QString corps =
        QString::fromUtf8(requetesDe(QStringLiteral("POST"), QStringLiteral("/api/specific_prices")).first().corps);
    // The closing bracket matters: "<id>" doesn't match "<id_product>" or the other elements whose
    // names begin with id.
    EXPECT_FALSE(corps.contains(QStringLiteral("<id>")));
    EXPECT_TRUE(corps.contains(QStringLiteral("<reduction>5.000000</reduction>\n    <reduction_type>amount</reduction_type>\n"
                                              "    <reduction_tax>0</reduction_tax>\n    <from>2025-06-01 08:30:00</from>")));
    const tests::ElementDoubleBoutique* cree = boutique.element(QStringLiteral("specific_prices"), 4);
    // Stops the test here if the element is missing, since the next line dereferences the pointer.
    ASSERT_NE(cree, nullptr);
    EXPECT_EQ(cree->champs.valeur(QStringLiteral("to")).toString(), QStringLiteral("0000-00-00 00:00:00"));
}

TEST_F(PrixSpeciauxApiTest, SurLAdminApiLeCorpsJsonPorteLaFractionEtJamaisLId)
{
    // Must come before worker(), which passes on the serveur of that moment.
    serveur = boutique.serveurAdminApi();
    accepterEcritureAdmin(QStringLiteral("POST"), R"({"id": 31})");
    accepterEcritureAdmin(QStringLiteral("PUT"), R"({"id": 1})");
    // The id is set on purpose: the PUT needs it for its path, while neither body may contain it.
    const PrixSpecial prix = PrixSpecial{}.copyWith({.idSpecificPrice = 1,
                                                     .idProduit = 12,
                                                     .reduction = 25.0,
                                                     .reductionType = QStringLiteral("percentage"),
                                                     .from = DateHeure::local(2025, 1, 1),
                                                     .to = PrixSpecial::dateZero()});
    WorkerPrixSpeciauxApi w = worker();
    EXPECT_EQ(attendre(w.ajouterPrixSpecial(prix)), 31);
    attendre(w.modifierPrixSpecial(prix));

    const QList<RequeteRecue> ecritures = boutique.requetes(QStringLiteral("/admin-api/specific_prices"));
    ASSERT_EQ(ecritures.size(), 2);
    EXPECT_EQ(ecritures[1].chemin, QStringLiteral("/admin-api/specific_prices/1"));
    for (const RequeteRecue& ecriture : ecritures) {
        const Ligne corps = lireJson(ecriture.corps).value<Ligne>();
        // Comparing lists checks the order of the keys as well as their presence, and an extra
        // "id" key would fail here.
        EXPECT_EQ(corps.cles(), (QStringList{"id_product", "id_product_attribute", "id_shop", "id_cart", "id_currency",
                                             "id_country", "id_group", "id_customer", "price", "from_quantity",
                                             "reduction", "reduction_type", "reduction_tax", "from", "to"}));
        EXPECT_DOUBLE_EQ(corps.valeur(QStringLiteral("reduction")).toDouble(), 0.25);
        EXPECT_EQ(corps.valeur(QStringLiteral("reduction_tax")).toLongLong(), 1);
        EXPECT_EQ(corps.valeur(QStringLiteral("to")).toString(), QStringLiteral("0000-00-00 00:00:00"));
        EXPECT_EQ(corps.valeur(QStringLiteral("from")).toString(), QStringLiteral("2025-01-01 00:00:00"));
    }
    EXPECT_TRUE(ecritures[0].corps.contains("\"reduction\":0.25"));
}

TEST_F(PrixSpeciauxApiTest, UnTypeDeReductionInconnuEstRefuseAvantToutEnvoi)
{
    // The value begins with a valid type and goes on with markup, so a check of the beginning
    // alone would let it into the XML body.
    const PrixSpecial prix = PrixSpecial{}.copyWith({.idSpecificPrice = 1, .idProduit = 12,
                                                     .reductionType = QStringLiteral("amount</reduction_type><x>")});
    WorkerPrixSpeciauxApi w = worker();
    EXPECT_THROW(attendre(w.ajouterPrixSpecial(prix)), ValidationException);
    EXPECT_THROW(attendre(w.modifierPrixSpecial(prix)), ValidationException);
    serveur = boutique.serveurAdminApi();
    WorkerPrixSpeciauxApi admin = worker();
    EXPECT_THROW(attendre(admin.ajouterPrixSpecial(prix)), ValidationException);

    // Covers both servers: the three calls are refused before a request leaves, and each one logs
    // a single error.
    EXPECT_TRUE(boutique.requetes().isEmpty());
    EXPECT_EQ(messages(NiveauDebug::erreur).size(), 3);
}

TEST_F(PrixSpeciauxApiTest, UneSuppressionDitSiLaBoutiqueLAFaiteEtNeNommeAucuneBoutique)
{
    selectionnerBoutique(1);
    WorkerPrixSpeciauxApi w = worker();

    EXPECT_TRUE(attendre(w.supprimerPrixSpecial(3)));
    EXPECT_EQ(boutique.element(QStringLiteral("specific_prices"), 3), nullptr);
    const RequeteRecue suppression = requetesDe(QStringLiteral("DELETE"), QStringLiteral("/api/specific_prices/3")).first();
    // Shop 1 is selected above, yet the delete carries a group of 0 and no id_shop.
    EXPECT_EQ(suppression.parametre(QStringLiteral("id_shop_group")), QStringLiteral("0"));
    EXPECT_FALSE(suppression.aParametre(QStringLiteral("id_shop")));
    const auto succes = [](qint64 id) {
        // The expected text is built from the same translation key and id, so the check follows
        // the wording of the translations and still tells one price from another.
        return traduire(QStringLiteral("workers.prix_special_supprime_api"), {{QStringLiteral("id"), id}});
    };
    EXPECT_TRUE(messages(NiveauDebug::succes).contains(succes(3)));

    // Refused: reported to the caller, no success line, no exception.
    EXPECT_FALSE(attendre(w.supprimerPrixSpecial(99)));
    EXPECT_FALSE(messages(NiveauDebug::succes).contains(succes(99)));
    EXPECT_FALSE(messages(NiveauDebug::erreur).isEmpty());
    // Price 1 is among the seeded ones, so the false that follows comes from the stopped server
    // and not from a missing price. A failed connection is reported like a refusal, without an
    // exception.
    boutique.arreter();
    EXPECT_FALSE(attendre(w.supprimerPrixSpecial(1)));
}

} // namespace
