// Customers read, created, changed and deleted on the shop's real schema; the password reaches
// the database only as a hash the shop's login verifies.
#include "config/exceptions.h"
#include "donnees/workers/mysql/worker_client_mysql.h"
#include "plateforme/traductions.h"
#include "support/attente.h"
#include "support/base_test_mysql.h"

#include <QRegularExpression>
#include <crypt.h>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {

// Runs a customer worker against a MySQL test database and compares what it returns, writes and
// logs with rows read back by plain SQL. The fixture inserts known customers, orders and group
// links through base(), while the worker goes through connexion() and is awaited with
// tests::attendre. The journal is shared by the worker and the assertions, so it is emptied before
// a step whose log lines are checked. Failure cases first arm a refusal on one table, then check
// the exception, the logged error and that nothing was left half written.
class WorkerClientMysqlTest : public tests::TestMysql {
protected:
    // A fatal assertion inside the base SetUp only returns from that function, so the failure is
    // tested here before the connection is used. The journal is emptied last, so lines logged
    // during setup cannot upset tests that expect it empty or count its entries.
    void SetUp() override
    {
        TestMysql::SetUp();
        if (HasFatalFailure())
            return;
        connexion();
        viderJournal();
    }

    // Builds a new worker on each call, over the same connection. The temporary lives until the
    // end of the full expression, so the call has to be awaited in the same statement, as every
    // test does. The "ps_" prefix must match the one spelled out in this fixture's SQL.
    WorkerClientMysql worker() { return WorkerClientMysql(connexion(), QStringLiteral("ps_"), debug()); }

    void insererClient(qint64 id, const QString& prenom, const QString& nom, const Ligne& autres = {})
    {
        Ligne ligne{{QStringLiteral("id_customer"), id},
                    {QStringLiteral("id_gender"), 1},
                    {QStringLiteral("firstname"), prenom},
                    {QStringLiteral("lastname"), nom},
                    {QStringLiteral("email"), QStringLiteral("c%1@exemple.fr").arg(id)},
                    {QStringLiteral("passwd"), QStringLiteral("$2y$10$hashstocke")},
                    {QStringLiteral("active"), 1},
                    {QStringLiteral("date_add"), QStringLiteral("2024-01-01 09:00:00")},
                    {QStringLiteral("date_upd"), QStringLiteral("2024-01-01 09:00:00")}};
        // Applied after the defaults so that a column given by the test wins, for example active 0
        // over the default 1.
        for (const auto& [cle, valeur] : autres)
            ligne.inserer(cle, valeur);
        base().inserer(QStringLiteral("customer"), ligne);
    }

    // An order of the customer: valid as a paid one unless told, in the default currency
    // unless another rate is given.
    void insererCommande(qint64 idClient, const QString& total, bool valide = true,
                         const QString& taux = QStringLiteral("1"))
    {
        // The table is named without its prefix here, whereas SQL text given to lire or executer
        // has to spell out ps_. The amount and rate are passed as text.
        base().inserer(QStringLiteral("orders"), {{QStringLiteral("id_carrier"), 1},
                                                  {QStringLiteral("id_lang"), 1},
                                                  {QStringLiteral("id_customer"), idClient},
                                                  {QStringLiteral("id_cart"), 1},
                                                  {QStringLiteral("id_currency"), 1},
                                                  {QStringLiteral("id_address_delivery"), 1},
                                                  {QStringLiteral("id_address_invoice"), 1},
                                                  {QStringLiteral("current_state"), 2},
                                                  {QStringLiteral("payment"), QStringLiteral("Virement")},
                                                  {QStringLiteral("total_paid_tax_incl"), total},
                                                  {QStringLiteral("valid"), valide ? 1 : 0},
                                                  {QStringLiteral("conversion_rate"), taux},
                                                  {QStringLiteral("invoice_date"), QStringLiteral("2024-01-01 00:00:00")},
                                                  {QStringLiteral("delivery_date"), QStringLiteral("2024-01-01 00:00:00")},
                                                  {QStringLiteral("date_add"), QStringLiteral("2024-01-01 00:00:00")},
                                                  {QStringLiteral("date_upd"), QStringLiteral("2024-01-01 00:00:00")}});
    }

    // Writes only the link row; the customer's id_default_group is left alone.
    void lierGroupe(qint64 idClient, qint64 idGroupe)
    {
        base().inserer(QStringLiteral("customer_group"),
                       {{QStringLiteral("id_customer"), idClient}, {QStringLiteral("id_group"), idGroupe}});
    }

    // One column of a customer as the server writes it in text.
    QString colonne(qint64 idClient, const QString& nom)
    {
        // A column name cannot be bound as a parameter, so it is put into the text; pass only
        // literal names from the tests. The cast makes each type comparable as text, including the
        // zero date "0000-00-00", which has no valid date value.
        const QList<Ligne> lignes = base().lire(
            QStringLiteral("SELECT CAST(`%1` AS CHAR) AS v FROM ps_customer WHERE id_customer = ?").arg(nom), {idClient});
        // The marker keeps a missing row apart from a column that is empty.
        return lignes.isEmpty() ? QStringLiteral("<absent>") : lignes[0].valeur(QStringLiteral("v")).toString();
    }

    // Sorted by id so that the result can be compared with a fixed list, whatever order the links
    // were inserted in.
    QList<qint64> groupes(qint64 idClient)
    {
        QList<qint64> ids;
        for (const Ligne& l : base().lire(
                 QStringLiteral("SELECT id_group FROM ps_customer_group WHERE id_customer = ? ORDER BY id_group"), {idClient}))
            ids.append(l.valeur(QStringLiteral("id_group")).toLongLong());
        return ids;
    }

    // Journal lines have the form kind|message. The anchor keeps out lines that merely contain the
    // word, and the bar is escaped because a bare one would add an empty alternative that matches
    // every line.
    QStringList lignesErreur() const { return journal().filter(QRegularExpression(QStringLiteral("^erreur\\|"))); }
};

// Keeps the order of the list, so one comparison checks both which customers came back and how
// they are sorted.
QList<qint64> idsClients(const QList<Client>& clients)
{
    QList<qint64> ids;
    for (const Client& c : clients)
        ids.append(c.idClient);
    return ids;
}

// The shop's check of a password against its stored hash.
bool verifieCommeLaBoutique(const QString& motDePasse, const QString& hache)
{
    // crypt_data is a large structure, hence the heap. make_unique also zeroes it, which crypt
    // needs before its first use.
    auto zone = std::make_unique<crypt_data>();
    const QByteArray texte = motDePasse.toUtf8();
    const QByteArray reglage = hache.toLatin1();
    // The stored hash serves as the setting: its start carries the algorithm, the cost and the
    // salt. Hashing the right password with them gives the same string again. A null result means
    // the setting was refused and counts as no match. The result lies inside zone, so it must be
    // compared before zone is released.
    const char* resultat = crypt_rn(texte.constData(), reglage.constData(), zone.get(), sizeof(crypt_data));
    return resultat && QLatin1String(resultat) == hache;
}

TEST_F(WorkerClientMysqlTest, LaListeDonneLesClientsVivantsParNomAvecLeursCommandes)
{
    insererClient(1, QStringLiteral("Jean"), QStringLiteral("Martin"),
                  {{QStringLiteral("birthday"), QStringLiteral("1990-05-06")},
                   {QStringLiteral("note"), QStringLiteral("fidèle")},
                   {QStringLiteral("company"), QStringLiteral("Atelier")}});
    insererClient(2, QStringLiteral("Zoé"), QStringLiteral("Durand"), {{QStringLiteral("birthday"), QStringLiteral("0000-00-00")}});
    insererClient(3, QStringLiteral("Anne"), QStringLiteral("Martin"), {{QStringLiteral("active"), 0}});
    insererClient(4, QStringLiteral("Paul"), QStringLiteral("Adam"), {{QStringLiteral("deleted"), 1}});
    // Spent: the valid orders only, each brought back to the default currency (20 at 1.25 is 16).
    insererCommande(1, QStringLiteral("10.5"));
    insererCommande(1, QStringLiteral("20"), true, QStringLiteral("1.25"));
    insererCommande(1, QStringLiteral("45"), false);
    insererCommande(4, QStringLiteral("99"));

    const QList<Client> clients = tests::attendre(worker().recupererClientsBDD());
    // Durand comes before Martin, and Anne before Jean within the same last name, which gives 2,
    // 3, 1. Customer 4 is marked deleted and stays out despite having an order, while inactive
    // customer 3 is still listed.
    ASSERT_EQ(idsClients(clients), (QList<qint64>{2, 3, 1}));

    const Client& durand = clients[0];
    // A customer without orders remains in the list, with zeros.
    EXPECT_EQ(durand.nombreCommandes, 0);
    EXPECT_DOUBLE_EQ(durand.totalDepense, 0.0);
    EXPECT_EQ(durand.dateNaissance, std::nullopt); // stored "0000-00-00"
    EXPECT_EQ(durand.company, std::nullopt);
    EXPECT_FALSE(clients[1].active);

    const Client& martin = clients[2];
    EXPECT_EQ(martin.prenom, QStringLiteral("Jean"));
    EXPECT_EQ(martin.nom, QStringLiteral("Martin"));
    EXPECT_EQ(martin.email, QStringLiteral("c1@exemple.fr"));
    // The count includes the order of 45 that is not valid, but the total leaves it out: 10.5 + 16
    // = 26.5.
    EXPECT_EQ(martin.nombreCommandes, 3);
    EXPECT_DOUBLE_EQ(martin.totalDepense, 26.5);
    EXPECT_EQ(martin.dateNaissance, DateHeure::local(1990, 5, 6));
    EXPECT_EQ(martin.note, QStringLiteral("fidèle"));
    EXPECT_EQ(martin.company, QStringLiteral("Atelier"));
    EXPECT_TRUE(martin.active);
    EXPECT_EQ(martin.dateCreation, DateHeure::local(2024, 1, 1, 9));
    EXPECT_TRUE(martin.groupIds.isEmpty());
    for (const Client& c : clients)
        EXPECT_EQ(c.passwd, std::nullopt) << c.idClient; // the stored hash is never read
}

TEST_F(WorkerClientMysqlTest, ParIdLeClientVivantPorteSesGroupes)
{
    insererClient(1, QStringLiteral("Jean"), QStringLiteral("Martin"));
    insererClient(2, QStringLiteral("Paul"), QStringLiteral("Adam"), {{QStringLiteral("deleted"), 1}});
    // Linked as 3 then 1 and expected as 1, 3, so the result must not simply follow the order of
    // insertion.
    lierGroupe(1, 3);
    lierGroupe(1, 1);
    insererCommande(1, QStringLiteral("12"));

    const std::optional<Client> client = tests::attendre(worker().recupererClientParIdBDD(1));
    ASSERT_TRUE(client.has_value());
    EXPECT_EQ(client->groupIds, (QList<qint64>{1, 3}));
    EXPECT_EQ(client->nombreCommandes, 1);
    EXPECT_EQ(client->passwd, std::nullopt);

    // A deleted customer and an id that was never inserted give the same empty result, so a caller
    // cannot tell them apart.
    EXPECT_EQ(tests::attendre(worker().recupererClientParIdBDD(2)), std::nullopt); // marked deleted
    EXPECT_EQ(tests::attendre(worker().recupererClientParIdBDD(9)), std::nullopt);
}

TEST_F(WorkerClientMysqlTest, UnChampModifieEstEcritDansSaColonneConvertie)
{
    // champ is the name handed to the worker and colonne the column where the value must land.
    // They differ for the French aliases: nom goes to lastname and prenom to firstname. attendu is
    // the text that the cast in colonne() yields.
    struct Cas {
        const char* champ;
        QString valeur;
        const char* colonne;
        QString attendu;
    };
    // Flags become 1 for "true", "TRUE" or "1", while "oui" gives 0. A gender that is not a number
    // gives 0, and a null birthday gives the zero date. The note holding SQL must be stored
    // character for character, which shows that it travels as a value and not as part of the
    // statement.
    const std::vector<Cas> cas = {
        {"active", QStringLiteral("true"), "active", QStringLiteral("1")},
        {"active", QStringLiteral("1"), "active", QStringLiteral("1")},
        {"active", QStringLiteral("oui"), "active", QStringLiteral("0")},
        {"newsletter", QStringLiteral("TRUE"), "newsletter", QStringLiteral("1")},
        {"newsletter", QStringLiteral("0"), "newsletter", QStringLiteral("0")},
        {"lastname", QStringLiteral("Dupont"), "lastname", QStringLiteral("Dupont")},
        {"nom", QStringLiteral("Durand"), "lastname", QStringLiteral("Durand")},
        {"firstname", QStringLiteral("Léa"), "firstname", QStringLiteral("Léa")},
        {"prenom", QStringLiteral("Zoé"), "firstname", QStringLiteral("Zoé")},
        {"email", QStringLiteral("neuf@exemple.fr"), "email", QStringLiteral("neuf@exemple.fr")},
        {"id_gender", QStringLiteral("2"), "id_gender", QStringLiteral("2")},
        {"id_gender", QStringLiteral("madame"), "id_gender", QStringLiteral("0")},
        {"birthday", QStringLiteral("1985-02-03"), "birthday", QStringLiteral("1985-02-03")},
        {"birthday", QString(), "birthday", QStringLiteral("0000-00-00")},
        {"note", QStringLiteral("a'; DROP TABLE ps_customer; --"), "note", QStringLiteral("a'; DROP TABLE ps_customer; --")},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.champ) + " = " + c.valeur.toStdString());
        // Ids 1 and 2 are inserted again in each round and would collide with the rows of the
        // previous one.
        base().executer(QStringLiteral("DELETE FROM ps_customer"));
        // The flags start opposite to the value expected of them.
        const int drapeauInitial = c.attendu == QLatin1String("1") ? 0 : 1;
        // For "oui" the expected value is "0", so active starts at 1 and the case passes only if 0
        // is really written. The birthday and the default gender 1 likewise differ from the values
        // expected of them.
        insererClient(1, QStringLiteral("Jean"), QStringLiteral("Martin"),
                      {{QStringLiteral("active"), drapeauInitial},
                       {QStringLiteral("newsletter"), drapeauInitial},
                       {QStringLiteral("birthday"), QStringLiteral("1970-01-01")}});
        // A bystander: its unchanged date_upd shows that the update was limited to customer 1.
        insererClient(2, QStringLiteral("Autre"), QStringLiteral("Client"));
        tests::attendre(worker().modifierClientParChamp(1, QLatin1String(c.champ), c.valeur));
        EXPECT_EQ(colonne(1, QLatin1String(c.colonne)), c.attendu);
        // The time of the update is not known beforehand, so the test only requires that it left
        // the baseline.
        EXPECT_NE(colonne(1, QStringLiteral("date_upd")), QStringLiteral("2024-01-01 09:00:00"));
        EXPECT_EQ(colonne(2, QStringLiteral("date_upd")), QStringLiteral("2024-01-01 09:00:00"));
    }
}

TEST_F(WorkerClientMysqlTest, UnChampHorsDeLaTableEstRefuseSansRienEcrire)
{
    insererClient(1, QStringLiteral("Jean"), QStringLiteral("Martin"));
    // passwd and deleted are real columns, so existing in the table is not enough to be accepted.
    // The fourth entry would also set passwd if the name were pasted into an UPDATE. "Lastname"
    // shows that the match is case-sensitive, and the empty name is refused too.
    for (const char* champ : {"passwd", "secure_key", "deleted", "lastname = 'x', passwd", "", "Lastname"}) {
        SCOPED_TRACE(champ);
        EXPECT_THROW(tests::attendre(worker().modifierClientParChamp(1, QLatin1String(champ), QStringLiteral("secret"))),
                     std::invalid_argument);
    }
    EXPECT_EQ(colonne(1, QStringLiteral("passwd")), QStringLiteral("$2y$10$hashstocke"));
    EXPECT_EQ(colonne(1, QStringLiteral("lastname")), QStringLiteral("Martin"));
    EXPECT_EQ(colonne(1, QStringLiteral("date_upd")), QStringLiteral("2024-01-01 09:00:00"));
    // The customer was inserted after the journal was emptied, so this also relies on base()
    // writing nothing there.
    EXPECT_TRUE(journal().isEmpty()) << journal().join('\n').toStdString(); // no statement sent
}

TEST_F(WorkerClientMysqlTest, UnNouveauClientEstDansLeGroupe1AvecSonMotDePasseHache)
{
    // The spaces and accents matter: verifieCommeLaBoutique hashes the UTF-8 bytes, so the worker
    // has to encode the text the same way for the hashes to agree.
    const QString motDePasse = QStringLiteral("Mot-de-passe tapé 42 é");
    struct Cas {
        const char* nom;
        bool active;
        std::optional<DateHeure> naissance;
        bool newsletter;
        QString anniversaire;
    };
    const std::vector<Cas> cas = {
        {"sans anniversaire", true, std::nullopt, false, QStringLiteral("0000-00-00")},
        {"avec anniversaire", false, DateHeure::local(1990, 5, 6), true, QStringLiteral("1990-05-06")},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Emptied in each round so that the checks at the end of the loop see only this creation's
        // lines.
        viderJournal();
        // The arguments are positional, with the password between the last name and the first
        // name. Both rounds use the same e-mail and both must succeed, so a duplicate address is
        // not refused.
        const qint64 id = tests::attendre(worker().ajouterClient(c.active, c.naissance, QStringLiteral("neuf@exemple.fr"), 2, 3,
                                                                 c.newsletter, QStringLiteral("Martin"), motDePasse,
                                                                 QStringLiteral("Jean"), 3));
        ASSERT_GT(id, 0);
        const QList<Ligne> lignes = base().lire(
            QStringLiteral("SELECT id_shop_group, id_shop, id_gender, id_default_group, id_lang, firstname, lastname, email, "
                           "passwd, CAST(birthday AS CHAR) AS anniversaire, newsletter, active, is_guest, deleted "
                           "FROM ps_customer WHERE id_customer = ?"),
            {id});
        ASSERT_EQ(lignes.size(), 1);
        const Ligne& l = lignes[0];
        // The shop group and the language are not among the arguments; the worker is expected to
        // set both to 1 itself.
        EXPECT_EQ(l.valeur(QStringLiteral("id_shop_group")).toLongLong(), 1);
        EXPECT_EQ(l.valeur(QStringLiteral("id_shop")).toLongLong(), 3);
        EXPECT_EQ(l.valeur(QStringLiteral("id_gender")).toLongLong(), 2);
        EXPECT_EQ(l.valeur(QStringLiteral("id_default_group")).toLongLong(), 3);
        EXPECT_EQ(l.valeur(QStringLiteral("id_lang")).toLongLong(), 1);
        EXPECT_EQ(l.valeur(QStringLiteral("firstname")).toString(), QStringLiteral("Jean"));
        EXPECT_EQ(l.valeur(QStringLiteral("lastname")).toString(), QStringLiteral("Martin"));
        EXPECT_EQ(l.valeur(QStringLiteral("anniversaire")).toString(), c.anniversaire);
        EXPECT_EQ(l.valeur(QStringLiteral("newsletter")).toLongLong(), c.newsletter ? 1 : 0);
        EXPECT_EQ(l.valeur(QStringLiteral("active")).toLongLong(), c.active ? 1 : 0);
        EXPECT_EQ(l.valeur(QStringLiteral("is_guest")).toLongLong(), 0);
        EXPECT_EQ(l.valeur(QStringLiteral("deleted")).toLongLong(), 0);
        EXPECT_EQ(groupes(id), QList<qint64>{3});

        const QString hache = l.valeur(QStringLiteral("passwd")).toString();
        EXPECT_TRUE(hache.startsWith(QStringLiteral("$2y$10$"))) << hache.toStdString();
        EXPECT_TRUE(verifieCommeLaBoutique(motDePasse, hache));
        // The negative check proves that the comparison can fail, so the one above it means
        // something.
        EXPECT_FALSE(verifieCommeLaBoutique(QStringLiteral("autre"), hache));
        for (const QString& ligne : journal()) {
            EXPECT_FALSE(ligne.contains(motDePasse)) << ligne.toStdString();
            EXPECT_FALSE(ligne.contains(hache)) << ligne.toStdString();
        }
        // Without this line an empty journal would satisfy the two checks in the loop; it proves
        // that a statement with a hidden value was logged.
        EXPECT_FALSE(journal().filter(QStringLiteral("***")).isEmpty()); // the masked parameter
    }
}

TEST_F(WorkerClientMysqlTest, UnLienDeGroupeRefuseAnnuleLaCreation)
{
    // Only the group link is made to fail, so a customer row written before it has to be rolled
    // back for the count below to be 0.
    base().declencherEchec(QStringLiteral("customer_group"), QStringLiteral("BEFORE INSERT"));
    EXPECT_THROW(tests::attendre(worker().ajouterClient(true, std::nullopt, QStringLiteral("a@b.fr"), 1, 1, false,
                                                        QStringLiteral("Martin"), QStringLiteral("secret-1"),
                                                        QStringLiteral("Jean"), 3)),
                 MysqlException);
    EXPECT_EQ(base().compter(QStringLiteral("customer")), 0);
    // Exactly one line: the failure must not be logged again on its way up to the caller.
    EXPECT_EQ(lignesErreur().size(), 1) << journal().join('\n').toStdString();
}

TEST_F(WorkerClientMysqlTest, UneCreationRefuseeEstJournaliseeSansLeMotDePasse)
{
    base().declencherEchec(QStringLiteral("customer"), QStringLiteral("BEFORE INSERT"));
    const QString motDePasse = QStringLiteral("secret-tape-99");
    EXPECT_THROW(tests::attendre(worker().ajouterClient(true, std::nullopt, QStringLiteral("a@b.fr"), 1, 1, false,
                                                        QStringLiteral("Martin"), motDePasse, QStringLiteral("Jean"), 3)),
                 MysqlException);
    const QStringList erreurs = lignesErreur();
    ASSERT_EQ(erreurs.size(), 1) << journal().join('\n').toStdString();
    // Translating with empty details gives the fixed start of the message, so the database's own
    // error text need not be known. This works as long as the details come last in the
    // translation.
    EXPECT_TRUE(erreurs[0].startsWith(QStringLiteral("erreur|")
                                      + traduire(QStringLiteral("erreurs.erreur_ajout_client"),
                                                 {{QStringLiteral("details"), QString()}})));
    for (const QString& ligne : journal()) {
        EXPECT_FALSE(ligne.contains(motDePasse)) << ligne.toStdString();
        // No row was stored, so the actual hash cannot be read back; its bcrypt prefix is searched
        // for instead.
        EXPECT_FALSE(ligne.contains(QStringLiteral("$2y$"))) << ligne.toStdString();
    }
    EXPECT_EQ(base().compter(QStringLiteral("customer_group")), 0);
}

TEST_F(WorkerClientMysqlTest, SupprimerMarqueLesClientsEtRetireLeursGroupes)
{
    for (qint64 id : {1, 2, 3}) {
        insererClient(id, QStringLiteral("P%1").arg(id), QStringLiteral("N%1").arg(id));
        lierGroupe(id, 1);
        lierGroupe(id, 2);
    }

    // Customer 2 is left out as a witness, and the ids are given out of order so that the order of
    // the success messages can be checked further down.
    tests::attendre(worker().supprimerClients({3, 1}));

    // The rows stay in the table: deletion sets a flag, and only the group links are really
    // removed.
    EXPECT_EQ(base().compter(QStringLiteral("customer")), 3);
    EXPECT_EQ(colonne(1, QStringLiteral("deleted")), QStringLiteral("1"));
    EXPECT_EQ(colonne(3, QStringLiteral("deleted")), QStringLiteral("1"));
    EXPECT_EQ(colonne(2, QStringLiteral("deleted")), QStringLiteral("0"));
    EXPECT_TRUE(groupes(1).isEmpty());
    EXPECT_TRUE(groupes(3).isEmpty());
    EXPECT_EQ(groupes(2), (QList<qint64>{1, 2}));

    const QStringList succes = journal().filter(QRegularExpression(QStringLiteral("^succes\\|")));
    const auto message = [](qint64 id) {
        return QStringLiteral("succes|")
               + traduire(QStringLiteral("messages_workers.entite_supprimee_succes"),
                          {{QStringLiteral("entite"), QStringLiteral("Client (ID: %1)").arg(id)}});
    };
    // One message for each customer, in the order of the ids passed in: 3, then 1.
    EXPECT_EQ(succes, (QStringList{message(3), message(1)}));

    viderJournal();
    // An empty list is accepted without an exception and leaves no trace in the journal.
    tests::attendre(worker().supprimerClients({}));
    EXPECT_TRUE(journal().isEmpty()) << journal().join('\n').toStdString();
}

TEST_F(WorkerClientMysqlTest, UneDeliaisonRefuseeLaisseLesClientsIntacts)
{
    insererClient(1, QStringLiteral("Jean"), QStringLiteral("Martin"));
    // The link is needed for the failure to occur: MySQL triggers fire once per affected row, so a
    // DELETE that matched no link would not be refused.
    lierGroupe(1, 1);
    base().declencherEchec(QStringLiteral("customer_group"), QStringLiteral("BEFORE DELETE"));

    EXPECT_THROW(tests::attendre(worker().supprimerClients({1})), MysqlException);

    // Flag and links change together or not at all, whichever the worker touches first: the
    // customer is still live and still in group 1.
    EXPECT_EQ(colonne(1, QStringLiteral("deleted")), QStringLiteral("0"));
    EXPECT_EQ(groupes(1), QList<qint64>{1});
    const QStringList erreurs = lignesErreur();
    ASSERT_EQ(erreurs.size(), 1) << journal().join('\n').toStdString();
    EXPECT_TRUE(erreurs[0].startsWith(QStringLiteral("erreur|")
                                      + traduire(QStringLiteral("erreurs.erreur_suppression_client"),
                                                 {{QStringLiteral("details"), QString()}})));
}

} // namespace
