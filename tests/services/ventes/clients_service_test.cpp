// Customers: the list by shop, creation on both roads with the password kept out of the cache
// and the logs, the change of one field, the refused field names, and deletions the shop refuses.
#include "fixture_ventes.h"

#include "config/exceptions.h"
#include "plateforme/traductions.h"

#include <QRegularExpression>
#include <gmock/gmock.h>

namespace tests {
namespace {

using ::testing::UnorderedElementsAreArray;

// Has no character that XML escapes, so the same text can be searched for as it is in a request
// body, in the log and in the local rows.
const QString motDePasseSaisi = QStringLiteral("Tr3s-Secret!Saisi");

// Keeps the order of the list: a caller that does not care about order must compare with an
// unordered matcher.
QList<qint64> idsClients(const QList<Client>& liste)
{
    QList<qint64> ids;
    for (const Client& c : liste)
        ids.append(c.idClient);
    return ids;
}

// The tests prepare up to three places and compare them afterwards: the shop double, the MariaDB
// base and the local cache. Each test picks its road with connecter, directly or through
// chargerClients, before it calls the service.
class ServiceClientsTest : public VentesServicesTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the double is used right after it.
        VentesServicesTest::SetUp();
        // A fatal failure inside the base SetUp only leaves that function. Without this check the
        // next lines would run on a fixture that is only half prepared.
        if (HasFatalFailure())
            return;
        // A customer of shop 2 beside the two of shop 1.
        boutique.ajouterElement(QStringLiteral("customers"),
                                Ligne{{QStringLiteral("id"), 4}, {QStringLiteral("lastname"), QStringLiteral("Zola")},
                                      {QStringLiteral("firstname"), QStringLiteral("Emile")},
                                      {QStringLiteral("email"), QStringLiteral("emile@example.test")},
                                      {QStringLiteral("passwd"), QStringLiteral("$2y$10$aGFzaF9kdV9jbGllbnRfZGVfbGFfYm91dGlxdWUy")},
                                      {QStringLiteral("active"), QStringLiteral("1")}, {QStringLiteral("id_shop"), 2},
                                      {QStringLiteral("id_shop_group"), 1}, {QStringLiteral("id_default_group"), 3},
                                      {QStringLiteral("id_lang"), 1}, {QStringLiteral("id_gender"), 1}});
    }

    // The customers of the double, stored locally.
    void chargerClients()
    {
        // Connects through the web service itself, so a test that calls this helper needs no
        // connecter of its own.
        connecter(MethodeOperation::api);
        // With true the customers are read from the shop; later reads with false can then be
        // answered by the local store.
        attendre(clients->obtenirClients(true));
        // Requests and messages are cleared last, so that a later check for "no request" or "one
        // message" counts only what the test itself caused.
        boutique.viderRequetes();
        env.debug->viderMessages();
    }

    // One column of the local customer row, as stored.
    QVariant colonneLocale(qint64 idClient, const QString& colonne)
    {
        // A column name cannot be a bound parameter in SQL, so it is pasted into the text while
        // the id is bound. The alias v lets one lookup serve whichever column was asked for.
        const QList<Ligne> lignes = attendre(env.worker->database()->requete(
            QStringLiteral("SELECT %1 AS v FROM ps_customer WHERE id_customer = ?").arg(colonne), {idClient}));
        // A missing row gives an invalid QVariant, which reads as empty text or 0 instead of
        // failing. A check that expects one of these values does not by itself prove that the row
        // exists.
        return lignes.isEmpty() ? QVariant() : lignes.first().valeur(QStringLiteral("v"));
    }

    // Every text the local customer tables hold.
    QString contenuLocal()
    {
        // Reads the columns with * rather than by name, so a password that landed in an unexpected
        // column of ps_customer is found too.
        QStringList textes;
        for (const Ligne& l : attendre(env.worker->database()->requete(QStringLiteral("SELECT * FROM ps_customer"), {}))) {
            for (const auto& [cle, valeur] : l)
                textes.append(valeur.toString());
        }
        // The newline keeps neighbouring values apart: a searched text cannot appear by chance
        // across the end of one cell and the start of the next.
        return textes.join(u'\n');
    }
};

// Three ways of asking are told apart: a list of shops, an empty list, and no list at all. Only
// the last one looks at the shop selected in the configuration.
TEST_F(ServiceClientsTest, LaListeSeFiltreParBoutique)
{
    chargerClients();
    struct Cas {
        const char* nom;
        // nullopt means that no list is given and the selected shop decides; an empty list means
        // no restriction.
        std::optional<QList<qint64>> boutiques;
        // The value 0 stands for all shops, not for a shop with that id.
        std::optional<int> selectionnee;
        QList<qint64> ids;
    };
    // Customers 2 and 3 belong to shop 1, customer 4 to shop 2. With shop 1 selected, the list [2]
    // still gives 4, the empty list gives all three, and no list gives 2 and 3.
    const QList<Cas> cas{
        {"liste [2], boutique 1 choisie", QList<qint64>{2}, 1, {4}},
        {"liste vide", QList<qint64>{}, 1, {2, 3, 4}},
        {"sans liste, boutique 1 choisie", std::nullopt, 1, {2, 3}},
        {"sans liste, toutes les boutiques", std::nullopt, 0, {2, 3, 4}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // The selection lives in the shared configuration, so each case sets it again rather than
        // inherit the one before.
        env.configuration->idBoutiqueSelectionnee = c.selectionnee;
        EXPECT_THAT(idsClients(attendre(clients->obtenirClients(false, c.boutiques))),
                    UnorderedElementsAreArray(c.ids));
    }
    // The four reads above were answered by the local store alone.
    EXPECT_TRUE(boutique.requetes().isEmpty());

    // A first read of an empty store keeps only the listed shops of what the shop sends.
    attendre(clients->viderCacheSQLite());
    // The store has just been emptied, so this read has to ask the shop even with false. The
    // selection is still 0 from the last case, so it is the list that drops customers 2 and 3.
    EXPECT_EQ(idsClients(attendre(clients->obtenirClients(false, QList<qint64>{2}))), QList<qint64>{4});
}

// On this road the program writes the row itself, so it must hash the password before the insert.
// The test looks at each place the clear text could remain: the shop's row, the log and the cache.
TEST_F(ServiceClientsTest, UneCreationParLaBaseStockeUnHashEtMasqueLeMotDePasse)
{
    connecter(MethodeOperation::baseDonnees);

    const Client cree = attendre(clients->ajouterClient(true, DateHeure::local(1990, 6, 15), QStringLiteral("ana@example.test"),
                                                        2, 1, false, QStringLiteral("Lopez"), motDePasseSaisi,
                                                        QStringLiteral("Ana")));

    EXPECT_EQ(cree.nom, QStringLiteral("Lopez"));
    // The hash is read straight from the shop's table, because the returned client does not show
    // what was really stored.
    const QList<Ligne> lignes =
        base().lire(QStringLiteral("SELECT passwd FROM ps_customer WHERE id_customer = ?"), {cree.idClient});
    // Stops here when the row is missing, since lignes[0] would otherwise read past the end.
    ASSERT_EQ(lignes.size(), 1);
    const QString hache = lignes[0].valeur(QStringLiteral("passwd")).toString();
    // "$2y$" is the prefix of the bcrypt hashes that PHP's password functions produce.
    EXPECT_TRUE(hache.startsWith(QStringLiteral("$2y$"))) << hache.toStdString();
    // A prefix simply put before the clear password would pass the check above; this one catches
    // it.
    EXPECT_FALSE(hache.contains(motDePasseSaisi));

    // The logged insert shows the password masked; no log line, nor the cache, holds it.
    EXPECT_TRUE(env.journalComplet().contains(QStringLiteral("***"))) << env.journalComplet().toStdString();
    EXPECT_FALSE(env.journalComplet().contains(motDePasseSaisi));
    // Proves that the new customer did reach the cache. Otherwise the next check would also
    // succeed on an empty table.
    EXPECT_TRUE(attendre(clients->lireClientParId(cree.idClient)).has_value());
    EXPECT_FALSE(contenuLocal().contains(motDePasseSaisi));
    // filter keeps the messages that contain the text, so the success message may say more, but
    // exactly one may name the new customer.
    EXPECT_EQ(env.journal(NiveauDebug::succes).filter(QStringLiteral("Ana Lopez")).size(), 1);
}

// Here the clear password has to travel to the shop in the request body, where the database road
// sends a hash. The log and the cache must still not hold it.
TEST_F(ServiceClientsTest, UneCreationParLeServiceWebEnvoieLeMotDePasseMasqueDansLeJournal)
{
    connecter(MethodeOperation::api);

    const Client cree = attendre(clients->ajouterClient(true, std::nullopt, QStringLiteral("ana@example.test"), 2, 1,
                                                        true, QStringLiteral("Lopez"), motDePasseSaisi,
                                                        QStringLiteral("Ana")));

    const QList<RequeteRecue> envois = requetesDe(QStringLiteral("POST"), QStringLiteral("/api/customers"));
    ASSERT_EQ(envois.size(), 1);
    EXPECT_TRUE(QString::fromUtf8(envois.first().corps).contains(QStringLiteral("<passwd>")));
    EXPECT_TRUE(QString::fromUtf8(envois.first().corps).contains(motDePasseSaisi));
    // The double already holds customers 2, 3 and 4, the last one added in SetUp. Changing the
    // customers of the fixture can shift this id.
    EXPECT_EQ(cree.idClient, 5);
    EXPECT_EQ(cree.email, QStringLiteral("ana@example.test"));
    // The sixth argument of the call was true; it must come back on the returned client.
    EXPECT_TRUE(cree.newsletter);
    EXPECT_FALSE(env.journalComplet().contains(motDePasseSaisi)) << env.journalComplet().toStdString();
    EXPECT_FALSE(contenuLocal().contains(motDePasseSaisi));
    EXPECT_TRUE(attendre(clients->lireClientParId(5)).has_value());
}

// Changing one field sends a PUT that carries more than that field, so the hash has to go back
// exactly as the shop holds it.
TEST_F(ServiceClientsTest, UnNomChangeParLeServiceWebGardeLeHashDeLaBoutique)
{
    chargerClients();

    // The service takes its own field name, "nom", and writes the column lastname.
    attendre(clients->modifierClientParChamp(QStringLiteral("nom"), 2, QStringLiteral("Durand")));

    EXPECT_EQ(colonneLocale(2, QStringLiteral("lastname")).toString(), QStringLiteral("Durand"));
    const QList<RequeteRecue> envois = requetesDe(QStringLiteral("PUT"), QStringLiteral("/api/customers/2"));
    ASSERT_EQ(envois.size(), 1);
    const QString corps = QString::fromUtf8(envois.first().corps);
    EXPECT_TRUE(corps.contains(QStringLiteral("Durand")));
    // Checks what was sent; the comparison with the double below checks what the shop kept. The
    // hash must be the same in both, neither dropped nor hashed again.
    EXPECT_TRUE(corps.contains(QStringLiteral("$2y$10$Qm1zWl9kb3VibGVfaGFzaF9kZV90ZXN0X3VuaXF1ZQ")));
    const ElementDoubleBoutique* client = boutique.element(QStringLiteral("customers"), 2);
    // The pointer is null when the double has no such customer, so it is checked before it is
    // followed.
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->champs.valeur(QStringLiteral("passwd")).toString(),
              QStringLiteral("$2y$10$Qm1zWl9kb3VibGVfaGFzaF9kZV90ZXN0X3VuaXF1ZQ"));
    // count on a string list compares whole strings, so the message must match exactly, unlike a
    // search with filter.
    EXPECT_EQ(env.journal(NiveauDebug::succes)
                  .count(traduire(QStringLiteral("messages_debug.client_modifie_succes"), {{QStringLiteral("champ"), QStringLiteral("nom")}})),
              1);
}

TEST_F(ServiceClientsTest, UnChampChangeParLeServiceWebRenvoieLeClientTelQueLaBoutiqueLeTient)
{
    chargerClients();
    // Fields the shop holds empty stay empty; the key, the password date and the hash stay.
    boutique.modifierChamp(QStringLiteral("customers"), 2, QStringLiteral("website"), QString());
    // These fields are emptied after the local copy was loaded. A PUT built from the local row
    // could therefore bring old values back, and the comparison below would show it.
    boutique.modifierChamp(QStringLiteral("customers"), 2, QStringLiteral("ape"), QString());
    // A copy, not a reference: the double's own row changes with each PUT, and this one must stay
    // as it was.
    const Ligne avant = boutique.element(QStringLiteral("customers"), 2)->champs;
    struct Cas {
        const char* champ;
        const char* valeur;
        const char* colonne;
        const char* enBoutique;
    };
    // The expected row gathers the changes of the loop. After the second pass it has firstname
    // "Jeanne-Marie", newsletter "0" and the rest as before, so a PUT that undoes an earlier
    // change is caught.
    Ligne attendu = avant;
    // "false" has to arrive as "0", and an empty note must stay empty rather than be left out or
    // replaced.
    for (const Cas& c : {Cas{"prenom", "Jeanne-Marie", "firstname", "Jeanne-Marie"},
                         Cas{"newsletter", "false", "newsletter", "0"}, Cas{"note", "", "note", ""},
                         Cas{"birthday", "1986-05-13", "birthday", "1986-05-13"}}) {
        SCOPED_TRACE(c.champ);
        attendre(clients->modifierClientParChamp(QString::fromLatin1(c.champ), 2, QString::fromLatin1(c.valeur)));
        attendu.inserer(QString::fromLatin1(c.colonne), QString::fromLatin1(c.enBoutique));
        // The element is looked up again on each pass, to compare what the double holds after this
        // PUT.
        const Ligne apres = boutique.element(QStringLiteral("customers"), 2)->champs;
        for (const auto& [colonne, valeur] : attendu)
            EXPECT_EQ(apres.valeur(colonne).toString(), valeur.toString()) << colonne.toStdString();
    }
    // The loop compares with a snapshot of the double; this literal also makes sure that the
    // snapshot held a key at all.
    EXPECT_EQ(boutique.element(QStringLiteral("customers"), 2)->champs.valeur(QStringLiteral("secure_key")).toString(),
              QStringLiteral("0a1b2c3d4e5f60718293a4b5c6d7e8f9"));
    // The key travels in the PUT, never in the log.
    EXPECT_FALSE(env.journalComplet().contains(QStringLiteral("0a1b2c3d4e5f60718293a4b5c6d7e8f9")));
}

TEST_F(ServiceClientsTest, UnNouveauClientEstDansLeGroupeDesClientsDeLaBoutique)
{
    // A shop whose group for new customers is 4, not the installation's 3.
    boutique.ajouterElement(QStringLiteral("configurations"),
                            Ligne{{QStringLiteral("id"), 9}, {QStringLiteral("name"), QStringLiteral("PS_CUSTOMER_GROUP")},
                                  {QStringLiteral("value"), QStringLiteral("4")}});
    // Each road reads the group from its own source: the web service from the double's
    // configurations, the database from ps_configuration. The value 4 is therefore set up in both
    // places.
    for (const MethodeOperation methode : {MethodeOperation::api, MethodeOperation::baseDonnees}) {
        SCOPED_TRACE(methode == MethodeOperation::api ? "service web" : "base");
        connecter(methode);
        // The row has to be there before ajouterClient runs, since that call looks the group up.
        if (methode == MethodeOperation::baseDonnees)
            base().executer(QStringLiteral("INSERT INTO ps_configuration (name, value, date_add, date_upd) "
                                           "VALUES ('PS_CUSTOMER_GROUP', '4', NOW(), NOW())"));

        const Client cree = attendre(clients->ajouterClient(true, std::nullopt, QStringLiteral("ana@example.test"), 2, 1,
                                                            false, QStringLiteral("Lopez"), motDePasseSaisi,
                                                            QStringLiteral("Ana")));

        EXPECT_EQ(cree.idDefaultGroup, 4);
        // The list holds group 4 alone: the usual 3 must not be kept beside it.
        EXPECT_EQ(cree.groupIds, QList<qint64>{4});
        // The proof lies in different places: a field of the customer on the double, a row of the
        // link table ps_customer_group in the base.
        if (methode == MethodeOperation::api) {
            const ElementDoubleBoutique* client = boutique.element(QStringLiteral("customers"), cree.idClient);
            ASSERT_NE(client, nullptr);
            EXPECT_EQ(client->champs.valeur(QStringLiteral("id_default_group")).toString(), QStringLiteral("4"));
        } else {
            const QList<Ligne> groupes = base().lire(
                QStringLiteral("SELECT id_group FROM ps_customer_group WHERE id_customer = ?"), {cree.idClient});
            ASSERT_EQ(groupes.size(), 1);
            EXPECT_EQ(groupes[0].valeur(QStringLiteral("id_group")).toLongLong(), 4);
        }
    }
}

// On the database road no shop code fills secure_key, so the program has to produce it.
TEST_F(ServiceClientsTest, UnClientCreeDansLaBaseRecoitUneCleDeSecuriteAleatoire)
{
    connecter(MethodeOperation::baseDonnees);
    QStringList cles;
    // Both customers share name and password and differ only by e-mail, so a key built from those
    // shared values alone would come out twice.
    for (const char* email : {"ana@example.test", "luc@example.test"}) {
        const Client cree = attendre(clients->ajouterClient(true, std::nullopt, QString::fromLatin1(email), 1, 1, false,
                                                            QStringLiteral("Lopez"), motDePasseSaisi,
                                                            QStringLiteral("Ana")));
        const QList<Ligne> lignes =
            base().lire(QStringLiteral("SELECT secure_key FROM ps_customer WHERE id_customer = ?"), {cree.idClient});
        ASSERT_EQ(lignes.size(), 1);
        cles.append(lignes[0].valeur(QStringLiteral("secure_key")).toString());
    }
    static const QRegularExpression hexa(QStringLiteral("^[0-9a-f]{32}$"));
    // as_const keeps the loop from detaching the Qt list, which a range-for over a non-const list
    // may do.
    for (const QString& cle : std::as_const(cles)) {
        EXPECT_TRUE(hexa.match(cle).hasMatch()) << cle.toStdString();
        EXPECT_FALSE(env.journalComplet().contains(cle));
    }
    // Both entries exist here: a missing row would already have ended the test at the ASSERT in
    // the loop.
    EXPECT_NE(cles[0], cles[1]);
}

// Only the exact texts "true" and "1" raise a flag. "True" with a capital gives 0, so the
// comparison is case-sensitive.
TEST_F(ServiceClientsTest, LesDrapeauxSontEcritsUnOuZeroDansLeCache)
{
    chargerClients();
    struct Cas {
        const char* champ;
        const char* valeur;
        qint64 attendu;
    };
    // The two values of each field differ, so the second change has to be written really: active
    // goes from 0 to 1, newsletter from 1 to 0.
    for (const Cas& c : {Cas{"active", "True", 0}, Cas{"active", "true", 1}, Cas{"newsletter", "1", 1},
                         Cas{"newsletter", "0", 0}}) {
        SCOPED_TRACE(std::string(c.champ) + "=" + c.valeur);
        attendre(clients->modifierClientParChamp(QString::fromLatin1(c.champ), 3, QString::fromLatin1(c.valeur)));
        // For these two fields the service's name and the column name are the same, so one text
        // serves for both.
        EXPECT_EQ(colonneLocale(3, QString::fromLatin1(c.champ)).toLongLong(), c.attendu);
    }
}

TEST_F(ServiceClientsTest, UnChampChangeDansLaBaseEcritLeCacheEtLaBoutique)
{
    connecter(MethodeOperation::baseDonnees);
    // Id 6 is not used by the double, so a local row 6 can only come from the database.
    base().inserer(QStringLiteral("customer"),
                   {{QStringLiteral("id_customer"), 6}, {QStringLiteral("id_gender"), 1},
                    {QStringLiteral("firstname"), QStringLiteral("Ana")}, {QStringLiteral("lastname"), QStringLiteral("Lopez")},
                    {QStringLiteral("email"), QStringLiteral("a@b.c")}, {QStringLiteral("passwd"), QStringLiteral("$2y$10$x")},
                    {QStringLiteral("birthday"), QStringLiteral("1990-06-15")}, {QStringLiteral("active"), 1},
                    {QStringLiteral("date_add"), QStringLiteral("2024-01-01 09:00:00")},
                    {QStringLiteral("date_upd"), QStringLiteral("2024-01-01 09:00:00")}});
    // Brings customer 6 into the cache, so that the local checks at the end have a row to read.
    attendre(clients->obtenirClients());
    struct Cas {
        const char* champ;
        const char* valeur;
        const char* colonne;
        const char* enBase;
    };
    // An empty birthday becomes MariaDB's zero date "0000-00-00" in the shop's table, while the
    // local row keeps it empty. "false" becomes 0 in both.
    for (const Cas& c : {Cas{"nom", "Durand", "lastname", "Durand"}, Cas{"birthday", "", "birthday", "0000-00-00"},
                         Cas{"active", "false", "active", "0"}}) {
        SCOPED_TRACE(c.champ);
        attendre(clients->modifierClientParChamp(QString::fromLatin1(c.champ), 6, QString::fromLatin1(c.valeur)));
        // The cast gives text for the name, the date and the flag alike, so a zero date is
        // compared as written and not through a date type.
        const QList<Ligne> lu = base().lire(
            QStringLiteral("SELECT CAST(`%1` AS CHAR) AS v FROM ps_customer WHERE id_customer = 6").arg(QLatin1String(c.colonne)));
        ASSERT_EQ(lu.size(), 1);
        EXPECT_EQ(lu[0].valeur(QStringLiteral("v")).toString(), QString::fromLatin1(c.enBase));
    }
    EXPECT_EQ(colonneLocale(6, QStringLiteral("lastname")).toString(), QStringLiteral("Durand"));
    EXPECT_EQ(colonneLocale(6, QStringLiteral("active")).toLongLong(), 0);
    EXPECT_EQ(colonneLocale(6, QStringLiteral("birthday")).toString(), QString());
    // The database road must not use the web service as well.
    EXPECT_TRUE(boutique.requetes().isEmpty());
}

// The field name ends up as a column name, so only known names may pass. The refusal has to come
// before the local row or the shop is touched.
TEST_F(ServiceClientsTest, UnChampHorsDeLaTableEstRefuseAvantToutEcriture)
{
    chargerClients();
    const QString nomAvant = colonneLocale(2, QStringLiteral("lastname")).toString();
    // The first four are real columns that may not be changed this way. The fifth would add a
    // second assignment if it were pasted into an UPDATE, "Lastname" shows that case counts, and
    // the empty name is refused too.
    for (const char* champ : {"passwd", "secure_key", "deleted", "id_shop", "lastname = 'x', passwd", "Lastname", ""}) {
        SCOPED_TRACE(champ);
        EXPECT_THROW(attendre(clients->modifierClientParChamp(QString::fromLatin1(champ), 2, QStringLiteral("x"))),
                     ValidationException);
    }
    EXPECT_EQ(colonneLocale(2, QStringLiteral("lastname")).toString(), nomAvant);
    EXPECT_EQ(colonneLocale(2, QStringLiteral("active")).toLongLong(), 1);
    EXPECT_TRUE(boutique.requetes().isEmpty());
    EXPECT_TRUE(messagesDe(QStringLiteral("ServiceClients"), NiveauDebug::succes).isEmpty());
}

// The cache may still show a customer that the shop has deleted. A change to such a customer must
// fail with a message and leave the local row alone.
TEST_F(ServiceClientsTest, UnClientQueLaBoutiqueNAPlusEstUneErreur)
{
    chargerClients();
    // Stored locally, gone from the shop.
    Client parti;
    parti.idClient = 77;
    parti.nom = QStringLiteral("Parti");
    parti.prenom = QStringLiteral("Pierre");
    // Saved through the local store directly, without the service, so the double never hears of
    // customer 77.
    attendre(clientsLocaux->sauvegarderClients({parti}));
    {
        env.debug->viderMessages();
        // The kind of exception is left open; what the user is told is checked through the log
        // below.
        EXPECT_ANY_THROW(attendre(clients->modifierClientParChamp(QStringLiteral("prenom"), 77, QStringLiteral("Paul"))));

        EXPECT_TRUE(requetesDe(QStringLiteral("PUT"), QStringLiteral("/api/customers")).isEmpty());
        EXPECT_TRUE(messagesDe(QStringLiteral("ServiceClients"), NiveauDebug::succes).isEmpty());
        const QStringList erreurs = messagesDe(QStringLiteral("ServiceClients"), NiveauDebug::erreur);
        // Exactly one error: the same failure must not be logged again on its way up to the
        // caller.
        ASSERT_EQ(erreurs.size(), 1) << env.journal().join(u'\n').toStdString();
        EXPECT_TRUE(erreurs.first().contains(
            traduire(QStringLiteral("erreurs.client_introuvable_boutique"), {{QStringLiteral("id"), 77}})))
            << erreurs.first().toStdString();
        // Nothing the shop did not take reaches the local row.
        EXPECT_EQ(colonneLocale(77, QStringLiteral("firstname")).toString(), QStringLiteral("Pierre"));
    }
}

TEST_F(ServiceClientsTest, UneSuppressionRefuseeGardeLeClientLocal)
{
    chargerClients();
    // Only the path of customer 3 is refused, so the call below succeeds for one customer and
    // fails for the other.
    refuser(QStringLiteral("DELETE"), QStringLiteral("/api/customers/3"), 500, ReponseProgrammee::toujours);

    // The caller gets the exception even though customer 2 was deleted; a partial success is not
    // reported as a success.
    EXPECT_THROW(attendre(clients->supprimerClients({2, 3})), ApiException);

    EXPECT_EQ(boutique.element(QStringLiteral("customers"), 2), nullptr);
    EXPECT_NE(boutique.element(QStringLiteral("customers"), 3), nullptr);
    // The cache follows the shop customer by customer: 2 is gone from both, 3 remains in both.
    EXPECT_FALSE(attendre(clients->lireClientParId(2)).has_value());
    EXPECT_TRUE(attendre(clients->lireClientParId(3)).has_value());

    // Without refusal every customer leaves the cache; an empty list does nothing.
    attendre(clients->supprimerClients({4}));
    EXPECT_FALSE(attendre(clients->lireClientParId(4)).has_value());
    // Clears the traces of the deletions above, so that the empty list is judged on its own.
    boutique.viderRequetes();
    env.debug->viderMessages();
    attendre(clients->supprimerClients({}));
    EXPECT_TRUE(boutique.requetes().isEmpty());
    EXPECT_TRUE(env.journal().isEmpty());
}

// On the database road a deletion is a mark: the row stays in the shop's table with deleted at 1,
// while the cache stops giving the customer.
TEST_F(ServiceClientsTest, UneSuppressionDansLaBaseMarqueLeClientSupprime)
{
    connecter(MethodeOperation::baseDonnees);
    base().inserer(QStringLiteral("customer"),
                   {{QStringLiteral("id_customer"), 6}, {QStringLiteral("id_gender"), 1}, {QStringLiteral("firstname"), QStringLiteral("Ana")},
                    {QStringLiteral("lastname"), QStringLiteral("Lopez")}, {QStringLiteral("email"), QStringLiteral("a@b.c")},
                    {QStringLiteral("passwd"), QStringLiteral("$2y$10$x")}, {QStringLiteral("active"), 1},
                    {QStringLiteral("date_add"), QStringLiteral("2024-01-01 09:00:00")},
                    {QStringLiteral("date_upd"), QStringLiteral("2024-01-01 09:00:00")}});
    // Exactly customer 6: the double's customers 2, 3 and 4 must not come in on this road.
    EXPECT_EQ(idsClients(attendre(clients->obtenirClients())), QList<qint64>{6});

    attendre(clients->supprimerClients({6}));

    const QList<Ligne> lignes = base().lire(QStringLiteral("SELECT deleted FROM ps_customer WHERE id_customer = 6"));
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_EQ(lignes[0].valeur(QStringLiteral("deleted")).toLongLong(), 1);
    EXPECT_FALSE(attendre(clients->lireClientParId(6)).has_value());
    // Customer 6 was the only one stored, so the count must also leave it out.
    EXPECT_EQ(attendre(clients->compterClients()), 0);
}

} // namespace
} // namespace tests
