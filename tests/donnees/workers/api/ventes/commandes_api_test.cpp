// Orders, order lines, order states and the change of an order's state against the shop double.
#include "config/exceptions.h"
#include "donnees/workers/api/worker_commande_api.h"
#include "fixture_ventes.h"
#include "plateforme/traductions.h"

#include <QColor>

namespace {

using tests::attendre;
using tests::echecDe;
using tests::ReponseProgrammee;
using tests::RequeteRecue;

class CommandesApiTest : public tests::VentesApiTest {
protected:
    // Takes the fixture's debug and serveur at the time of the call, so changes to the profile
    // come first.
    WorkerCommandeApi worker() const { return WorkerCommandeApi(debug, serveur); }
};

// The filter is sent to the shop and the full display brings every checked field, so one request
// is enough for the list.
TEST_F(CommandesApiTest, LesCommandesDUnClientViennentParLeFiltreDuClient)
{
    WorkerCommandeApi w = worker();
    const QList<Commande> commandes = attendre(w.recupererCommandesClientAPI(3));

    ASSERT_EQ(commandes.size(), 1);
    const Commande& c = commandes.first();
    EXPECT_EQ(c.idCommande, 5);
    EXPECT_EQ(c.idShop, 2);
    EXPECT_EQ(c.idLang, 2);
    EXPECT_EQ(c.idAddressInvoice, 6);
    EXPECT_EQ(c.currentState, 5);
    EXPECT_TRUE(c.valid);
    EXPECT_DOUBLE_EQ(c.totalPaid, 19.9);
    // The six decimals of the shop are kept; the amount isn't rounded to cents.
    EXPECT_DOUBLE_EQ(c.totalPaidTaxExcl, 16.583333);
    EXPECT_EQ(c.payment, QStringLiteral("Virement"));
    EXPECT_EQ(c.moduleName, QStringLiteral("ps_wirepayment"));
    EXPECT_EQ(c.reference, QStringLiteral("QWERTYUIO"));
    // Guards the dereference on the next line, which would be undefined on an empty optional.
    ASSERT_TRUE(c.invoiceDate.has_value());
    EXPECT_EQ(*c.invoiceDate, DateHeure::local(2025, 1, 31, 10));
    EXPECT_FALSE(c.deliveryDate.has_value()); // the shop's zero date
    EXPECT_EQ(c.dateCreation, DateHeure::local(2025, 1, 31, 9, 58, 41));
    // What the order list never carries.
    EXPECT_FALSE(c.secureKey.has_value());
    EXPECT_FALSE(c.note.has_value());
    EXPECT_TRUE(c.lignes.isEmpty());

    const QList<RequeteRecue> lectures = boutique.requetes(QStringLiteral("/api/orders"));
    ASSERT_EQ(lectures.size(), 1);
    EXPECT_EQ(lectures.first().parametre(QStringLiteral("filter[id_customer]")), QStringLiteral("3"));
    EXPECT_EQ(lectures.first().parametre(QStringLiteral("display")), QStringLiteral("full"));
}

TEST_F(CommandesApiTest, LaLectureDeToutesLesCommandesDemandeChaqueBoutique)
{
    selectionnerBoutique(1);
    WorkerCommandeApi w = worker();
    const QList<Commande> commandes = attendre(w.recupererCommandesAPI());

    ASSERT_EQ(commandes.size(), 2); // order 5 lives in shop 2 only
    const RequeteRecue lecture = boutique.requetes(QStringLiteral("/api/orders")).first();
    // Shop 1 is selected but must not appear in the request; group 0 is what widens the read.
    EXPECT_FALSE(lecture.aParametre(QStringLiteral("id_shop")));
    EXPECT_EQ(lecture.parametre(QStringLiteral("id_shop_group")), QStringLiteral("0"));
}

TEST_F(CommandesApiTest, UneCommandeParSonIdVientAvecSesLignesDansUneSecondeRequete)
{
    WorkerCommandeApi w = worker();
    const std::optional<Commande> commande = attendre(w.recupererCommandeParIdAPI(5));

    ASSERT_TRUE(commande.has_value());
    EXPECT_EQ(commande->idCommande, 5);
    // The lines are filled in here, unlike in the list read, where lignes stays empty.
    ASSERT_EQ(commande->lignes.size(), 1);
    const LigneCommande& l = commande->lignes.first();
    EXPECT_EQ(l.idLigneCommande, 7);
    EXPECT_EQ(l.idCommande, 5);
    EXPECT_EQ(l.idProduit, 12);
    EXPECT_EQ(l.idShop, 1);
    EXPECT_EQ(l.nomProduit, QStringLiteral("Mug"));
    EXPECT_EQ(l.quantite, 1);
    EXPECT_DOUBLE_EQ(l.prixProduit, 14.99);
    EXPECT_DOUBLE_EQ(l.totalTtc, 17.99);
    EXPECT_DOUBLE_EQ(l.prixUnitaireHt, 14.99);
    EXPECT_EQ(l.ean13, QStringLiteral("3700000000012"));
    EXPECT_EQ(l.reference, QStringLiteral("MUG-01"));
    EXPECT_FALSE(l.supplierReference.has_value());
    EXPECT_FALSE(l.isbn.has_value());

    const QList<RequeteRecue> requetes = boutique.requetes(QStringLiteral("/api/"));
    // Order matters: the order itself, then the currencies, then the lines filtered by the order's
    // id.
    ASSERT_EQ(requetes.size(), 3);
    EXPECT_EQ(requetes[0].chemin, QStringLiteral("/api/orders/5"));
    EXPECT_EQ(requetes[1].chemin, QStringLiteral("/api/currencies"));
    EXPECT_EQ(requetes[2].chemin, QStringLiteral("/api/order_details"));
    EXPECT_EQ(requetes[2].parametre(QStringLiteral("filter[id_order]")), QStringLiteral("5"));

    // An answer without the order: none, and no second request.
    boutique.viderRequetes();
    servirJson(QStringLiteral("/api/orders/99"), R"({"orders": []})");
    EXPECT_FALSE(attendre(w.recupererCommandeParIdAPI(99)).has_value());
    EXPECT_EQ(boutique.requetes(QStringLiteral("/api/")).size(), 1);
}

TEST_F(CommandesApiTest, LesValeursDUneCommandeSuiventLeursReglesDeLecture)
{
    // Of seven entries, four are dropped: no id, "abc", 0 and a plain text instead of an object.
    // Orders 10, 11 and 12 remain, in that order.
    servirJson(QStringLiteral("/api/orders"), R"({"orders": [
        {"id_shop": 1, "reference": "SANS-ID"},
        {"id": "abc"},
        {"id": 0},
        {"id": 10, "valid": "0", "invoice_date": "0000-00-00 00:00:00", "date_add": "pas une date"},
        {"id": "11", "valid": "true", "invoice_date": "", "date_upd": "2025-02-03T04:05:06"},
        {"id": 12, "valid": 1, "total_paid": "abc", "id_currency": "x"},
        "pas un objet"
    ]})");
    // Lower bound for the creation date of order 10, whose text can't be read.
    const DateHeure avant = DateHeure::maintenant();
    WorkerCommandeApi w = worker();
    const QList<Commande> commandes = attendre(w.recupererCommandesAPI());

    ASSERT_EQ(commandes.size(), 3);
    const Commande& dix = commandes[0];
    EXPECT_EQ(dix.idCommande, 10);
    // The shop, currency and language are missing from this entry, and each takes the value 1.
    EXPECT_EQ(dix.idShop, 1);
    EXPECT_EQ(dix.idCurrency, 1);
    EXPECT_EQ(dix.idLang, 1);
    EXPECT_FALSE(dix.valid);
    // The zero date gives no invoice date, and the empty text of order 11 gives the same result.
    EXPECT_FALSE(dix.invoiceDate.has_value());
    EXPECT_FALSE(dix.dateCreation.estAvant(avant)); // unreadable: the time of reading
    EXPECT_FALSE(dix.dateModification.has_value());
    EXPECT_EQ(dix.payment, QString());
    EXPECT_FALSE(dix.reference.has_value());

    EXPECT_EQ(commandes[1].idCommande, 11);
    // The text "true" doesn't count as valid, whereas the number 1 of order 12 does.
    EXPECT_FALSE(commandes[1].valid);
    EXPECT_FALSE(commandes[1].invoiceDate.has_value());
    // The form with a "T" and no zone is accepted and taken as local time.
    EXPECT_EQ(commandes[1].dateModification, DateHeure::local(2025, 2, 3, 4, 5, 6));

    EXPECT_TRUE(commandes[2].valid);
    // Unreadable numbers don't reject the order: "abc" becomes an amount of 0, and the currency
    // "x" falls back to 1.
    EXPECT_DOUBLE_EQ(commandes[2].totalPaid, 0.0);
    EXPECT_EQ(commandes[2].idCurrency, 1);
}

TEST_F(CommandesApiTest, UneReponseInutilisableEstUneErreurDeFormatEtJamaisUneListeVide)
{
    WorkerCommandeApi w = worker();
    // Each body arrives with status 200, so the failure has to come from reading the content. An
    // empty list in its place would look like a shop without orders. The cases cover text that
    // isn't JSON, an object without "orders", null, an error object and "orders" of the wrong
    // type.
    for (const QByteArray corps : {QByteArray("<html>maintenance</html>"), QByteArray("{}"), QByteArray("null"),
                                   QByteArray(R"({"errors":[{"code":3,"message":"x"}]})"), QByteArray(R"({"orders":"x"})")}) {
        // Shows in a failure message which of the bodies was being tried.
        SCOPED_TRACE(corps.toStdString());
        ReponseProgrammee reponse;
        reponse.statut = 200;
        reponse.corps = corps;
        boutique.programmer(reponse);
        EXPECT_THROW(attendre(w.recupererCommandesAPI()), ErreurFormat);
    }
    // The contrast to the loop: a bare empty array is a proper answer meaning no orders, so it
    // must not throw.
    servirJson(QStringLiteral("/api/orders"), "[]");
    EXPECT_TRUE(attendre(w.recupererCommandesAPI()).isEmpty());
}

TEST_F(CommandesApiTest, LesEtatsPrennentLeNomDeLaLangueDemandeeSinonLePremierNonVide)
{
    WorkerCommandeApi w = worker();
    const QList<StatutCommande> anglais = attendre(w.recupererStatutsCommandeAPI(2));
    // Language 3 has no name in the double's states, which forces the fallback to the first
    // non-empty name, here the French one.
    const QList<StatutCommande> absente = attendre(w.recupererStatutsCommandeAPI(3));

    ASSERT_EQ(anglais.size(), 3);
    EXPECT_EQ(anglais[0].nom, QStringLiteral("Awaiting check payment"));
    EXPECT_EQ(anglais[1].nom, QStringLiteral("Payment accepted"));
    EXPECT_TRUE(anglais[1].payee);
    EXPECT_TRUE(anglais[1].facture);
    EXPECT_TRUE(anglais[1].logable);
    EXPECT_FALSE(anglais[1].pdfFacture); // never read from the shop
    EXPECT_FALSE(anglais[1].modeleEmail.has_value());
    // rgba() is ordered alpha, red, green, blue, so the leading FF means the colour is fully
    // opaque.
    EXPECT_EQ(anglais[0].couleur.rgba(), 0xFF34209Eu);
    ASSERT_EQ(absente.size(), 3);
    EXPECT_EQ(absente[0].nom, QStringLiteral("En attente du paiement par chèque"));
    EXPECT_EQ(absente[2].nom, QStringLiteral("Livré"));

    const RequeteRecue lecture = boutique.requetes(QStringLiteral("/api/order_states")).first();
    EXPECT_EQ(lecture.parametre(QStringLiteral("id_shop_group")), QStringLiteral("0"));
}

TEST_F(CommandesApiTest, NomsEtCouleursDesEtatsSelonLaForme)
{
    // Each state covers one form of name together with one form of colour; language 2 is the one
    // requested below.
    servirJson(QStringLiteral("/api/order_states"), R"({"order_states": [
        {"id": 1, "color": "#01B887", "name": "Texte seul"},
        {"id": 2, "color": "80FF0000", "name": [{"id": "1", "value": "Un"}, {"id": "2", "value": ""}]},
        {"id": 3, "color": "vert", "name": [{"id": 1, "value": ""}, {"id": 3, "value": "Trois"}]},
        {"id": 4, "name": 42},
        {"id": 5, "color": "#", "name": [{"id": 1}]}
    ]})");
    WorkerCommandeApi w = worker();
    const QList<StatutCommande> etats = attendre(w.recupererStatutsCommandeAPI(2));

    struct Attendu {
        QString nom;
        QRgb couleur;
    };
    // Same order as the JSON above, since both are compared by index. Six digits get an opaque
    // alpha, so "#01B887" gives 0xFF01B887; eight digits without "#" carry their own, so
    // "80FF0000" gives 0x80FF0000. State 3 has no entry for language 2, so the empty first name is
    // skipped and "Trois" is taken.
    const QList<Attendu> attendus = {
        {QStringLiteral("Texte seul"), 0xFF01B887u},
        {QString(), 0x80FF0000u},            // the language's own name, even empty
        {QStringLiteral("Trois"), 0xFF9E9E9Eu}, // not hexadecimal: grey
        {QString(), 0xFF888888u},            // no colour: the shop's grey
        {QString(), 0xFF9E9E9Eu},            // nothing left after "#"
    };
    // Must hold before the loop, which indexes etats with the size of attendus.
    ASSERT_EQ(etats.size(), attendus.size());
    for (qsizetype i = 0; i < attendus.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(etats[i].nom, attendus[i].nom);
        EXPECT_EQ(etats[i].couleur.rgba(), attendus[i].couleur);
    }
}

TEST_F(CommandesApiTest, ChangerLEtatAjouteUnHistoriqueQuiDevientLEtatDeLaCommande)
{
    // Starts in state 2, so the 4 read back at the end can only come from the change.
    boutique.ajouterElement(QStringLiteral("orders"),
                            Ligne{{"id", 12}, {"id_customer", 2}, {"current_state", 2}, {"payment", "Chèque"}});
    selectionnerBoutique(1);
    WorkerCommandeApi w = worker();
    // The worker doesn't rewrite the order: it posts a history entry, and the double then moves
    // the order to that state.
    attendre(w.modifierStatutCommande(12, 4));

    const QList<RequeteRecue> envois = requetesDe(QStringLiteral("POST"), QStringLiteral("/api/order_histories"));
    ASSERT_EQ(envois.size(), 1);
    // Unlike the reads of orders and states, this write targets the selected shop.
    EXPECT_EQ(envois.first().parametre(QStringLiteral("id_shop")), QStringLiteral("1"));
    // The whole body is compared, spaces and line ends included, so a change in the XML writer's
    // layout fails here too.
    EXPECT_EQ(QString::fromUtf8(envois.first().corps),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<prestashop xmlns:xlink=\"http://www.w3.org/1999/xlink\">\n"
                             "  <order_history>\n"
                             "    <id_order>12</id_order>\n"
                             "    <id_order_state>4</id_order_state>\n"
                             "  </order_history>\n"
                             "</prestashop>\n"));
    EXPECT_EQ(boutique.element(QStringLiteral("orders"), 12)->champs.valeur(QStringLiteral("current_state")).toLongLong(), 4);
    EXPECT_TRUE(messages(NiveauDebug::succes)
                    .contains(traduire(QStringLiteral("messages_debug.statut_commande_modifie"),
                                       {{QStringLiteral("id"), 12}, {QStringLiteral("statut"), 4}})));
}

TEST_F(CommandesApiTest, UnChangementDEtatRefuseEstJournaliseEtTransmis)
{
    ReponseProgrammee refus;
    refus.condition = [](const RequeteRecue& q) { return q.methode == "POST"; };
    refus.statut = 400;
    refus.corps = R"({"errors":[{"code":41,"message":"parameter \"id_order_state\" required"}]})";
    boutique.programmer(refus);
    WorkerCommandeApi w = worker();

    // The failure is kept as a pointer so that its code can be examined, which EXPECT_THROW alone
    // doesn't allow.
    const std::exception_ptr echec = echecDe(w.modifierStatutCommande(12, 4));
    ASSERT_TRUE(echec);
    try {
        // Another exception type would not be caught below and would fail the test.
        std::rethrow_exception(echec);
    } catch (const ApiException& e) {
        EXPECT_EQ(e.code(), 400);
    }
    const QStringList erreurs = messages(NiveauDebug::erreur);
    ASSERT_FALSE(erreurs.isEmpty());
    // The refusal is both logged and passed on to the caller; the last error is the one that
    // mentions the state.
    EXPECT_TRUE(erreurs.last().contains(QStringLiteral("statut: ")));
    EXPECT_TRUE(messages(NiveauDebug::succes).isEmpty());
}

TEST_F(CommandesApiTest, UnProfilIncompletArreteChaqueOperationAvantToutEnvoi)
{
    // Clearing the key before the worker is built makes the profile incomplete for both
    // operations.
    serveur.cleApi.clear();
    WorkerCommandeApi w = worker();
    EXPECT_THROW(attendre(w.recupererCommandesAPI()), ConfigurationException);
    EXPECT_THROW(attendre(w.modifierStatutCommande(12, 4)), ConfigurationException);
    // Both calls threw before reaching the network, so the double saw no request of any kind.
    EXPECT_TRUE(boutique.requetes().isEmpty());
    EXPECT_EQ(messages(NiveauDebug::erreur).size(), 1); // the state change logs it
}

} // namespace
