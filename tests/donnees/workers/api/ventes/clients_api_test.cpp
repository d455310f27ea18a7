// Customers against the shop double: reads, the bodies of a creation and an update, the stored
// password hash sent back without ever being logged, deletions.
#include "config/exceptions.h"
#include "donnees/workers/api/worker_client_api.h"
#include "fixture_ventes.h"
#include "plateforme/json_ordonne.h"
#include "plateforme/traductions.h"

#include <QRegularExpression>

namespace {

using tests::attendre;
using tests::echecDe;
using tests::ReponseProgrammee;
using tests::RequeteRecue;

// Expected in the body sent for customer 2 and forbidden in the log; the text has to match what
// the double stores for that customer.
const QString hashJeanne = QStringLiteral("$2y$10$Qm1zWl9kb3VibGVfaGFzaF9kZV90ZXN0X3VuaXF1ZQ");

class ClientsApiTest : public tests::VentesApiTest {
protected:
    // Uses debug and serveur as they stand at the call, so a test that changes serveur does it
    // before asking for a worker.
    WorkerClientApi worker() const { return WorkerClientApi(debug, serveur); }

    // Reads what the double holds now, not what the worker returned. The customer has to exist:
    // element() gives a null pointer for a deleted one, and it is dereferenced here.
    QString champDouble(qint64 id, const QString& champ) const
    {
        return boutique.element(QStringLiteral("customers"), id)->champs.valeur(champ).toString();
    }
};

TEST_F(ClientsApiTest, LesClientsDeToutesLesBoutiquesSontLusSansLeurSecret)
{
    // A shop is selected to show that the read is not narrowed to it: the request checked at the
    // end carries group 0 and no id_shop.
    selectionnerBoutique(1);
    WorkerClientApi w = worker();
    const QList<Client> clients = attendre(w.recupererClientsAPI());

    // Stops the test here if the count is wrong, since the indexed accesses below need two
    // customers.
    ASSERT_EQ(clients.size(), 2);
    const Client& jeanne = clients[0];
    EXPECT_EQ(jeanne.idClient, 2);
    EXPECT_EQ(jeanne.idShopGroup, 1);
    EXPECT_EQ(jeanne.idGender, 2);
    EXPECT_EQ(jeanne.idDefaultGroup, 3);
    EXPECT_EQ(jeanne.nom, QStringLiteral("Martin"));
    EXPECT_EQ(jeanne.prenom, QStringLiteral("Jeanne"));
    EXPECT_EQ(jeanne.company, QStringLiteral("Atelier Martin"));
    EXPECT_EQ(jeanne.note, QStringLiteral("Cliente fidèle, livrer le matin"));
    EXPECT_EQ(jeanne.dateNaissance, DateHeure::local(1985, 4, 12));
    EXPECT_TRUE(jeanne.newsletter);
    EXPECT_TRUE(jeanne.active);
    EXPECT_FALSE(jeanne.optIn); // never read from the shop
    EXPECT_EQ(jeanne.maxPaymentDays, 60);
    // The order of the groups is checked too: 3 comes before 1.
    EXPECT_EQ(jeanne.groupIds, (QList<qint64>{3, 1}));
    // Both secrets are optionals left empty by the list read, which differs from holding an empty
    // text.
    EXPECT_FALSE(jeanne.passwd.has_value());
    EXPECT_FALSE(jeanne.secureKey.has_value());
    EXPECT_FALSE(clients[1].dateNaissance.has_value()); // "0000-00-00"
    EXPECT_TRUE(clients[1].groupIds.isEmpty());

    const RequeteRecue lecture = boutique.requetes(QStringLiteral("/api/customers")).first();
    EXPECT_EQ(lecture.parametre(QStringLiteral("id_shop_group")), QStringLiteral("0"));
    EXPECT_FALSE(lecture.aParametre(QStringLiteral("id_shop")));
}

TEST_F(ClientsApiTest, LesValeursDUnClientSuiventLeursReglesDeLecture)
{
    // Five entries go in and two come out: id "0", a missing id and the unreadable "x" are dropped
    // without failing the whole read, so only 20 and 21 remain.
    servirJson(QStringLiteral("/api/customers"), R"({"customers": [
        {"id": "0", "lastname": "Zéro"},
        {"lastname": "Sans id"},
        {"id": "x"},
        {"id": 20, "active": true, "date_add": "pas une date", "date_upd": "pas une date",
         "associations": {"groups": {"id": 3}}},
        {"id": 21, "active": 1, "newsletter": "1", "is_guest": "1", "associations": {"groups": [{"id": "4"}]}}
    ]})");
    // Taken before the read, so that a date replaced by the current time can't be earlier than it.
    const DateHeure avant = DateHeure::maintenant();
    WorkerClientApi w = worker();
    const QList<Client> clients = attendre(w.recupererClientsAPI());

    ASSERT_EQ(clients.size(), 2);
    EXPECT_FALSE(clients[0].active); // a JSON true is not "1"
    // An unreadable creation date falls back to the time of reading, whereas an unreadable
    // modification date in the next check stays empty.
    EXPECT_FALSE(clients[0].dateCreation.estAvant(avant));
    EXPECT_FALSE(clients[0].dateModification.has_value());
    // The groups came as a single object instead of an array, which gives no group at all.
    // Customer 21 has an array, and its text id "4" is read as 4.
    EXPECT_TRUE(clients[0].groupIds.isEmpty());
    // Shop and language are absent from the JSON and both default to 1, while a missing name
    // becomes an empty text.
    EXPECT_EQ(clients[0].idShop, 1);
    EXPECT_EQ(clients[0].idLang, 1);
    EXPECT_EQ(clients[0].nom, QString());
    EXPECT_TRUE(clients[1].active);
    EXPECT_TRUE(clients[1].newsletter);
    EXPECT_TRUE(clients[1].isGuest);
    EXPECT_EQ(clients[1].groupIds, (QList<qint64>{4}));
}

TEST_F(ClientsApiTest, UnClientParSonId)
{
    WorkerClientApi w = worker();
    const std::optional<Client> client = attendre(w.recupererClientParIdAPI(3));
    ASSERT_TRUE(client.has_value());
    EXPECT_EQ(client->email, QStringLiteral("luc.dupont@example.test"));
    EXPECT_EQ(client->idLang, 2);
}

// The worker has no partial update to rely on here: it reads the whole customer, changes one value
// and sends everything back. A field lost on the way would be caught by the comparison with the
// earlier copy.
TEST_F(ClientsApiTest, UneModificationRenvoieLeClientLuAvecLeSeulChampChange)
{
    selectionnerBoutique(1);
    WorkerClientApi w = worker();
    // A copy rather than a pointer into the double, because the PUT below changes the stored
    // record.
    const Ligne avant = boutique.element(QStringLiteral("customers"), 2)->champs;
    attendre(w.modifierChampClient(2, QStringLiteral("firstname"), QStringLiteral("Jeanne-Marie")));

    const QList<RequeteRecue> requetes = boutique.requetes(QStringLiteral("/api/"));
    ASSERT_EQ(requetes.size(), 2);
    EXPECT_EQ(requetes[0].methode, QStringLiteral("GET"));
    EXPECT_EQ(requetes[0].chemin, QStringLiteral("/api/customers/2"));
    EXPECT_FALSE(requetes[0].aParametre(QStringLiteral("output_format"))); // the shop's XML
    EXPECT_EQ(requetes[1].methode, QStringLiteral("PUT"));
    const QString corps = QString::fromUtf8(requetes[1].corps);
    // The hash must return exactly as it was read, inside CDATA; the secure key and the password
    // date are checked in the same body.
    EXPECT_TRUE(corps.contains(QStringLiteral("<passwd><![CDATA[") + hashJeanne + QStringLiteral("]]></passwd>")));
    EXPECT_TRUE(corps.contains(QStringLiteral("0a1b2c3d4e5f60718293a4b5c6d7e8f9")));
    EXPECT_TRUE(corps.contains(QStringLiteral("<last_passwd_gen>")));

    // Every field stays as the shop held it, but the first name.
    const Ligne apres = boutique.element(QStringLiteral("customers"), 2)->champs;
    // Walks the fields held before the update, comparing them as text, so a number that comes back
    // as its text form still matches. The name of the field is added to the message on failure.
    for (const auto& [champ, valeur] : avant) {
        const QString attendu = champ == QLatin1String("firstname") ? QStringLiteral("Jeanne-Marie") : valeur.toString();
        EXPECT_EQ(apres.valeur(champ).toString(), attendu) << champ.toStdString();
    }
    // The secrets had to be in the request body, yet they must be absent from the whole log,
    // whatever the level.
    EXPECT_FALSE(journalComplet().contains(hashJeanne));
    EXPECT_FALSE(journalComplet().contains(QStringLiteral("0a1b2c3d4e5f60718293a4b5c6d7e8f9")));
    EXPECT_EQ(messages(NiveauDebug::succes).size(), 1);
}

// The PUT needs the record returned by the GET, so a failed read has to stop the operation before
// anything is written.
TEST_F(ClientsApiTest, SansLectureDuClientLaModificationNEnvoieRien)
{
    ReponseProgrammee panne;
    panne.condition = [](const RequeteRecue& q) { return q.methode == "GET"; };
    panne.statut = 500;
    panne.corps = "Internal Server Error";
    // The answer stays in force, so a repeated GET would meet the same 500 and couldn't let the
    // update through.
    panne.fois = ReponseProgrammee::toujours;
    boutique.programmer(panne);
    WorkerClientApi w = worker();

    EXPECT_THROW(attendre(w.modifierChampClient(2, QStringLiteral("lastname"), QStringLiteral("Autre"))), ApiException);
    EXPECT_TRUE(requetesDe(QStringLiteral("PUT"), QStringLiteral("/api/")).isEmpty());
    // Confirms from the stored data, and not just from the list of requests, that the name is
    // unchanged.
    EXPECT_EQ(champDouble(2, QStringLiteral("lastname")), QStringLiteral("Martin"));
    EXPECT_EQ(messages(NiveauDebug::erreur).size(), 1);
    EXPECT_TRUE(messages(NiveauDebug::debug).last().startsWith(QStringLiteral("⚠️ Impossible de récupérer le passwd")));
}

TEST_F(ClientsApiTest, UneCreationEnvoieLeMotDePasseSansLeJournaliser)
{
    const QString motDePasse = QStringLiteral("m0t-de-passe-Secret");
    WorkerClientApi w = worker();
    // The password goes in as plain text and is looked for in three places below: stored by the
    // double, present in the request, absent from the log.
    const qint64 id = attendre(w.ajouterClient(true, DateHeure::local(1990, 2, 3), QStringLiteral("ana@example.test"), 1,
                                               1, false, QStringLiteral("Durand"), motDePasse, QStringLiteral("Ana"), 3));

    // The double already holds customers 2 and 3, so the new one gets 4.
    EXPECT_EQ(id, 4);
    const QString corps =
        QString::fromUtf8(requetesDe(QStringLiteral("POST"), QStringLiteral("/api/customers")).first().corps);
    // The newline and exactly four spaces single out an id of the customer itself. The group's id
    // is indented by ten spaces and doesn't match.
    EXPECT_FALSE(corps.contains(QRegularExpression(QStringLiteral("\n    <id>")))); // no id of its own
    EXPECT_TRUE(corps.contains(QStringLiteral("<groups>\n        <group>\n          <id>3</id>")));
    // One continuous extract pins the order of these five elements as well as their values.
    EXPECT_TRUE(corps.contains(QStringLiteral("<id_shop_group>1</id_shop_group>\n    <id_shop>1</id_shop>\n"
                                              "    <id_gender>1</id_gender>\n    <id_default_group>3</id_default_group>\n"
                                              "    <id_lang>1</id_lang>")));
    EXPECT_TRUE(corps.contains(QStringLiteral("<birthday>1990-02-03</birthday>")));
    EXPECT_EQ(champDouble(4, QStringLiteral("passwd")), motDePasse);
    EXPECT_FALSE(journalComplet().contains(motDePasse));

    // Without a password no element is sent, and the shop requires one.
    EXPECT_THROW(attendre(w.ajouterClient(true, std::nullopt, QStringLiteral("b@example.test"), 1, 1, false,
                                          QStringLiteral("B"), QString(), QStringLiteral("C"), 3)),
                 ApiException);
    // The double records refused requests as well, so last() is the creation that has just failed.
    // Its body leaves out both the password and the birthday, which was passed as nullopt.
    const QString sansMotDePasse =
        QString::fromUtf8(requetesDe(QStringLiteral("POST"), QStringLiteral("/api/customers")).last().corps);
    EXPECT_FALSE(sansMotDePasse.contains(QStringLiteral("passwd")));
    EXPECT_FALSE(sansMotDePasse.contains(QStringLiteral("birthday")));
    // The first creation logged no error, so the single one belongs to the refusal.
    EXPECT_EQ(messages(NiveauDebug::erreur).size(), 1);
}

TEST_F(ClientsApiTest, SurLAdminApiUneModificationNEnvoieNiBoutiqueNiMotDePasse)
{
    // Must precede worker(), which is built from serveur.
    serveur = boutique.serveurAdminApi();
    ReponseProgrammee acceptee;
    // Only the PUT is answered by this programmed reply; the reading of the customer is served by
    // the collection added below.
    acceptee.condition = [](const RequeteRecue& q) { return q.methode == "PUT"; };
    acceptee.statut = 200;
    acceptee.entetes = {{"Content-Type", "application/json"}};
    acceptee.corps = R"({"id": 2})";
    boutique.programmer(acceptee);
    // The record contains a passwd on purpose, which makes its absence from the body a real check.
    // It has no active or newsletter, though both are expected in the update.
    boutique.ajouterCollectionAdmin(
        QStringLiteral("customers/2"),
        {QVariant::fromValue(Ligne{{QStringLiteral("id"), 2}, {QStringLiteral("lastname"), QStringLiteral("Martin")},
                                   {QStringLiteral("firstname"), QStringLiteral("Jeanne")},
                                   {QStringLiteral("email"), QStringLiteral("jeanne.martin@example.test")},
                                   {QStringLiteral("passwd"), QStringLiteral("ne-doit-pas-partir")},
                                   {QStringLiteral("id_gender"), 2}, {QStringLiteral("id_default_group"), 3}})});
    WorkerClientApi w = worker();
    attendre(w.modifierChampClient(2, QStringLiteral("firstname"), QStringLiteral("Jeanne")));

    const QList<RequeteRecue> ecritures = requetesDe(QStringLiteral("PUT"), QStringLiteral("/admin-api/customers"));
    ASSERT_EQ(ecritures.size(), 1);
    EXPECT_EQ(ecritures.first().chemin, QStringLiteral("/admin-api/customers/2"));
    const Ligne corps = lireJson(ecritures.first().corps).value<Ligne>();
    // Compares the full list of keys in order, so an extra key such as a shop or a password fails
    // as surely as a missing one.
    EXPECT_EQ(corps.cles(), (QStringList{"lastname", "firstname", "email", "active", "newsletter", "id_gender",
                                         "id_default_group"}));
    // This API receives a JSON boolean, not the text "1" found in the other resource's data.
    EXPECT_EQ(corps.valeur(QStringLiteral("active")).typeId(), QMetaType::Bool);
    EXPECT_EQ(corps.valeur(QStringLiteral("id_default_group")).toLongLong(), 3);
}

TEST_F(ClientsApiTest, LesSuppressionsContinuentApresUnRefusEtLeSignalent)
{
    selectionnerBoutique(1);
    WorkerClientApi w = worker();
    // An empty list returns at once with no refusal and no request.
    EXPECT_TRUE(attendre(w.supprimerClients({})).isEmpty());
    EXPECT_TRUE(boutique.requetes().isEmpty());

    // The unknown id 99 sits between two existing ones: customer 2 can only disappear if the loop
    // goes on after the refusal.
    const QList<qint64> refuses = attendre(w.supprimerClients({3, 99, 2}));

    // The result holds the refused ids alone, and a refusal is reported this way rather than by an
    // exception.
    EXPECT_EQ(refuses, (QList<qint64>{99}));
    EXPECT_EQ(boutique.element(QStringLiteral("customers"), 2), nullptr);
    EXPECT_EQ(boutique.element(QStringLiteral("customers"), 3), nullptr);
    const QList<RequeteRecue> suppressions = requetesDe(QStringLiteral("DELETE"), QStringLiteral("/api/customers"));
    // One DELETE per id, in the order given, hence 99 at index 1.
    ASSERT_EQ(suppressions.size(), 3);
    EXPECT_EQ(suppressions[1].chemin, QStringLiteral("/api/customers/99"));
    // Shop 1 is selected, yet each deletion is addressed to group 0.
    for (const RequeteRecue& suppression : suppressions)
        EXPECT_EQ(suppression.parametre(QStringLiteral("id_shop_group")), QStringLiteral("0"));
}

} // namespace
