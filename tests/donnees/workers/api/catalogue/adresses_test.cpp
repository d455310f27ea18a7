// Supplier addresses against the shop double: the read keeps supplier addresses, creations
// and updates write a supplier's address, an update keeps what it does not write and clears
// what was emptied.
#include "config/exceptions.h"
#include "donnees/workers/api/worker_adresse_api.h"
#include "fixture_catalogue.h"

namespace {

using tests::attendre;
using tests::echecDe;
using tests::RequeteRecue;

// Adds to the shared catalogue fixture a worker bound to its server and journal, and a way to put
// addresses in the shop double.
class AdressesApiTest : public tests::CatalogueApiTest {
protected:
    // Builds a new worker for each call. As a temporary it lives until the end of the full
    // expression, so attendre or echecDe has to see the operation through within that same
    // expression.
    WorkerAdresseApi worker() const { return WorkerAdresseApi(debug, serveur); }

    void ajouterAdresse(qint64 id, qint64 fournisseur, qint64 client, const Ligne& autres = {})
    {
        Ligne adresse{{"id", id}, {"id_country", 8}, {"id_customer", client}, {"id_supplier", fournisseur},
                      {"alias", "Siège"}, {"lastname", "Durand"}, {"firstname", "Anne"}, {"address1", "1 rue Haute"},
                      {"city", "Lyon"}, {"deleted", "0"}};
        // Applied after the defaults, so a test can replace one of them, as address 4 below does
        // with deleted.
        for (const auto& [cle, valeur] : autres)
            adresse.inserer(cle, valeur);
        boutique.ajouterElement("addresses", adresse);
    }
};

TEST_F(AdressesApiTest, LaLectureGardeLesAdressesDeFournisseurs)
{
    ajouterAdresse(1, 7, 0, {{"company", "ACME"}, {"date_add", "2024-05-01 08:00:00"}});
    ajouterAdresse(2, 0, 0);
    ajouterAdresse(3, 7, 5);
    ajouterAdresse(4, 9, 0, {{"deleted", "1"}});
    const QList<Adresse> lues = attendre(worker().recupererAdressesAPI());
    // One address out of four remains: 2 has no supplier, 3 belongs to customer 5 and 4 is marked
    // deleted.
    ASSERT_EQ(lues.size(), 1);
    EXPECT_EQ(lues[0].idAdresse, 1);
    EXPECT_EQ(lues[0].company, std::optional<QString>("ACME"));
    EXPECT_EQ(lues[0].dateAdd, DateHeure::local(2024, 5, 1, 8));
    // The customer and deleted conditions are sent to the shop as filters, so those addresses are
    // excluded by the request itself.
    const RequeteRecue lecture = boutique.requetes("/api/addresses").value(0);
    EXPECT_EQ(lecture.parametre("filter[id_customer]"), "[0]");
    EXPECT_EQ(lecture.parametre("filter[deleted]"), "[0]");

    const QList<Adresse> etats = worker()._parserAdressesDepuisJson(QStringLiteral(
        R"({"addresses":[{"id":1,"id_supplier":7},{"id":2,"id_supplier":7,"id_state":"x"},{"id":"0"},{"id_supplier":7},)"
        R"("pas un objet",{"id":3,"id_supplier":7,"id_state":null,"active":1,"phone":null}]})"));
    // Six items give three addresses: the id "0", the missing id and the bare string are dropped.
    // An unreadable id_state does not cost the address its place. It gives no value, while an
    // absent or null one gives 0.
    ASSERT_EQ(etats.size(), 3);
    EXPECT_EQ(etats[0].idState, std::optional<qint64>(0));
    EXPECT_EQ(etats[1].idState, std::nullopt);
    EXPECT_EQ(etats[2].idState, std::optional<qint64>(0));
    EXPECT_TRUE(etats[2].active);
    EXPECT_EQ(etats[2].phone, std::nullopt);
    EXPECT_EQ(messages(NiveauDebug::avertissement).size(), 1); // the item that is not an object
    // An answer that is not JSON gives an empty list and one logged error, without an exception.
    EXPECT_TRUE(worker()._parserAdressesDepuisJson(QStringLiteral("<xml/>")).isEmpty());
    EXPECT_EQ(messages(NiveauDebug::erreur).size(), 1);
}

TEST_F(AdressesApiTest, UneCreationEcritUneAdresseDeFournisseur)
{
    // The call receives neither a contact name nor any customer, manufacturer or warehouse; the
    // worker has to fill these in by itself.
    const qint64 id = attendre(worker().ajouterAdresse("2 rue Basse", "Dépôt", "Nantes", 8, 7, QString(), std::nullopt));
    const QByteArray corps = requetesDe("POST", "/api/addresses").value(0).corps;
    // The zero ids leave the supplier as the sole owner of the address, and the two contact names
    // go out as a dash.
    for (const auto& [champ, valeur] : QList<QPair<QString, QString>>{{"id_customer", "0"}, {"id_manufacturer", "0"},
                                                                      {"id_warehouse", "0"}, {"id_supplier", "7"},
                                                                      {"firstname", "-"}, {"lastname", "-"},
                                                                      {"active", "1"}, {"deleted", "0"}})
        EXPECT_EQ(champEnvoye(corps, champ), valeur) << champ.toStdString();
    // No value here means the element is absent from the body, which is different from being
    // present and empty. Texts that were not given are left out on creation.
    for (const QString& absent : {"phone", "postcode", "address2", "phone_mobile", "id"})
        EXPECT_EQ(champEnvoye(corps, absent), std::nullopt) << absent.toStdString();
    EXPECT_EQ(boutique.element("addresses", id)->champs.valeur("city").toString(), "Nantes");
    const Ligne json = WorkerAdresseApi::_construireJsonAdresse(8, 7, "a", "l", "f", "1", QString(), "69000", "c",
                                                                std::nullopt, std::nullopt);
    // Keys keep their insertion order. The null complement adds no address2 key, and postcode
    // closes the list because the two missing values at the end add nothing.
    EXPECT_EQ(json.cles().last(), "postcode");
    EXPECT_FALSE(json.contient("address2"));
}

TEST_F(AdressesApiTest, UneModificationGardeSocieteEtTvaEtEffaceUnComplementVide)
{
    // These stored values are the ones the update must either keep, clear or overwrite.
    ajouterAdresse(12, 7, 0, {{"company", "ACME"}, {"vat_number", "FR123"}, {"address2", "Bât B"},
                              {"phone", "0102030405"}, {"id_manufacturer", 3}});
    Adresse adresse = worker()._parserAdressesDepuisJson(QStringLiteral(
                                                             R"({"addresses":[{"id":12,"id_country":8,"id_supplier":7,)"
                                                             R"("alias":"Siège","lastname":"Durand","firstname":"Anne",)"
                                                             R"("address1":"1 rue Haute","city":"Lyon"}]})"))
                          .value(0);
    // The company and VAT number are changed on purpose: the update must not write them. The empty
    // address2 is a deliberate clearing and has to reach the shop.
    adresse = adresse.copyWith({.company = QString("Autre"), .address2 = QString(""), .city = QString("Lille"),
                                .phone = QString("0600000000"), .vatNumber = QString("X")});
    attendre(worker().modifierAdresse(adresse));
    const QByteArray corps = requetesDe("PUT", "/api/addresses/12").value(0).corps;
    // The stored manufacturer 3 is replaced by 0, since the address belongs to a supplier.
    EXPECT_EQ(champEnvoye(corps, "id_manufacturer"), "0");
    EXPECT_EQ(champEnvoye(corps, "company"), "ACME"); // the shop's, brought by the update step
    // Looked up after the update, so the fields below are what the shop holds once the request has
    // been handled.
    const tests::ElementDoubleBoutique* element = boutique.element("addresses", 12);
    EXPECT_EQ(element->champs.valeur("company").toString(), "ACME");
    EXPECT_EQ(element->champs.valeur("vat_number").toString(), "FR123");
    EXPECT_EQ(element->champs.valeur("address2").toString(), "");
    EXPECT_EQ(element->champs.valeur("city").toString(), "Lille");
    EXPECT_EQ(element->champs.valeur("phone").toString(), "0600000000");
    EXPECT_EQ(element->champs.valeur("id_manufacturer").toLongLong(), 0);

    // A missing address: the shop's own refusal, which the supplier service reads.
    const auto echec = echecDe(worker().modifierAdresse(adresse.copyWith({.idAdresse = 99})));
    ASSERT_TRUE(echec);
    const QString texte = texteErreur(echec);
    // Both the HTTP status and the shop's own wording have to survive in the error text.
    EXPECT_TRUE(texte.contains("404")) << texte.toStdString();
    EXPECT_TRUE(texte.contains("Invalid ID")) << texte.toStdString();
    // One failure gives one logged error. The successful update earlier in the test must not have
    // added another.
    EXPECT_EQ(messages(NiveauDebug::erreur).filter("via API: ").size(), 1);
}

} // namespace
