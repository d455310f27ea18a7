// The customer cache on the real schema: round trips with group links, computed order figures,
// shop filter and order, synchronisation, field edits, and secrets kept out of error texts.
#include "donnees/workers/sqlite/catalogue/fixture_worker_cache.h"
#include "donnees/workers/commun/masquage_secrets.h"
#include "donnees/workers/sqlite/worker_client_sqlite.h"

namespace {

using tests::attendre;

// The id goes into the email and the three secrets, so each customer has secret strings of its own
// that can be looked for in an error text. Both dates are fixed, so a customer read back can be
// compared whole with the one saved.
Client client(qint64 id, const QString& prenom, const QString& nom, qint64 idShop = 1, QList<qint64> groupes = {})
{
    Client c;
    c.idClient = id;
    c.prenom = prenom;
    c.nom = nom;
    c.email = QStringLiteral("client%1@exemple.fr").arg(id);
    c.idShop = idShop;
    c.passwd = QStringLiteral("$2y$10$hash-secret-%1").arg(id);
    c.secureKey = QStringLiteral("cle-secrete-%1").arg(id);
    c.resetPasswordToken = QStringLiteral("jeton-secret-%1").arg(id);
    c.dateCreation = DateHeure::local(2024, 1, 2, 3, 4, 5);
    c.dateModification = DateHeure::local(2024, 2, 3, 4, 5, 6);
    c.groupIds = groupes;
    return c;
}

// Ids stay in list order, so one comparison checks both which customers come back and how they are
// sorted.
QList<qint64> ids(const QList<Client>& clients)
{
    QList<qint64> resultat;
    for (const auto& c : clients)
        resultat.append(c.idClient);
    return resultat;
}

class CacheClientsTest : public tests::WorkerCacheTest<WorkerClientSqlite> {
protected:
    // An order of the customer: valid unless told, at that currency rate.
    void commande(qint64 id, qint64 idClient, double total, bool valide = true, double taux = 1.0)
    {
        // Orders go in by direct SQL with the same date and payment, so only the amount, the valid
        // flag and the rate can change a customer's figures.
        executer("INSERT INTO ps_orders (id_order, id_customer, payment, date_add, total_paid_tax_incl, valid, "
                 "conversion_rate) VALUES (?, ?, 'Carte', '2024-01-01T00:00:00.000', ?, ?, ?)",
                 {id, idClient, total, valide ? 1 : 0, taux});
    }
};

TEST_F(CacheClientsTest, CustomersReadBackWithTheirGroupsAndSecretsStoredUnchanged)
{
    const Client jean = client(1, "Jean", "Martin", 1, {3, 1});
    attendre(worker->sauvegarderClients({jean, client(2, "Anne", "Durand")}));

    const auto lu = attendre(worker->lireClientParId(1));
    ASSERT_TRUE(lu.has_value());
    // The groups were saved as {3, 1} and come back as {1, 3}, hence the copy with the sorted
    // list. The secrets are checked again one by one, so the test does not depend on == covering
    // them.
    EXPECT_EQ(*lu, jean.copyWith({.groupIds = QList<qint64>{1, 3}}));
    EXPECT_EQ(lu->secureKey, jean.secureKey);
    EXPECT_EQ(lu->passwd, jean.passwd);
    EXPECT_EQ(lu->resetPasswordToken, jean.resetPasswordToken);
    // Jean is at index 1 because the list is sorted by last name: Durand comes before Martin.
    EXPECT_EQ(attendre(worker->lireClients())[1].groupIds, (QList<qint64>{1, 3}));
    EXPECT_TRUE(attendre(worker->lireClientParId(2))->groupIds.isEmpty());

    // A customer fetched without its groups keeps the cached links; with groups, they replace them.
    attendre(worker->sauvegarderClients({client(1, "Jean", "Martin")}));
    EXPECT_EQ(attendre(worker->lireClientParId(1))->groupIds, (QList<qint64>{1, 3}));
    attendre(worker->sauvegarderClients({client(1, "Jean", "Martin", 1, {2})}));
    EXPECT_EQ(attendre(worker->lireClientParId(1))->groupIds, (QList<qint64>{2}));
    EXPECT_FALSE(attendre(worker->lireClientParId(9)).has_value());
}

TEST_F(CacheClientsTest, OrderFiguresAreComputedFromTheCachedOrders)
{
    attendre(worker->sauvegarderClients({client(1, "Jean", "Martin"), client(2, "Anne", "Durand")}));
    // Spent: the valid orders only, each in the default currency (25 at 1.25 is 20).
    commande(10, 1, 10.5);
    commande(11, 1, 25, true, 1.25);
    commande(12, 1, 99, false);

    // Customer 1 has three orders, the invalid one included, but its 99 stays out of the sum: 10.5
    // + 25 / 1.25 = 30.5. Customer 2 has no order and must read as zeros.
    const struct {
        qint64 id;
        qint64 nombre;
        double total;
    } cas[] = {{1, 3, 30.5}, {2, 0, 0.0}};
    for (const auto& c : cas) {
        const auto lu = attendre(worker->lireClientParId(c.id));
        EXPECT_EQ(lu->nombreCommandes, c.nombre) << c.id;
        EXPECT_DOUBLE_EQ(lu->totalDepense, c.total) << c.id;
    }
    const auto liste = attendre(worker->lireClients());
    // Asserted rather than expected: liste[1] below is valid only if both customers are there.
    ASSERT_EQ(ids(liste), (QList<qint64>{2, 1}));
    EXPECT_EQ(liste[1].nombreCommandes, 3);
    EXPECT_DOUBLE_EQ(liste[1].totalDepense, 30.5);
}

TEST_F(CacheClientsTest, ListsKeepTheShopsLiveCustomersInByteOrderOfNames)
{
    // A customer flagged as deleted stays in the table: the lists and the count skip it, while a
    // read by id still finds it.
    Client supprime = client(5, "Zoé", "Durand", 3);
    supprime.deleted = true;
    attendre(worker->sauvegarderClients({client(1, "Paul", "durand", 3), client(2, "Anne", "Durand", 3),
                                         client(3, "Jean", "Élie", 3), client(4, "Luc", "Zola", 3),
                                         client(6, "Bob", "Durand", 3), client(7, "Max", "Autre", 1), supprime}));

    // Upper case sorts before lower case and accented letters come last: D, Z, d, then É, whose
    // first UTF-8 byte is above the ASCII range. A sort that ignored case would put "durand"
    // before "Zola".
    EXPECT_EQ(ids(attendre(worker->lireClients(3))), (QList<qint64>{2, 6, 4, 1, 3}));
    EXPECT_EQ(ids(attendre(worker->lireClients(1))), (QList<qint64>{7}));
    // Shop 0 is a filter like another and matches nobody; leaving the argument out is what lifts
    // the filter. Seven customers were saved, so six remain without the deleted one.
    EXPECT_TRUE(attendre(worker->lireClients(0)).isEmpty());
    EXPECT_EQ(attendre(worker->lireClients()).size(), 6);
    EXPECT_EQ(attendre(worker->compterClients()), 6);
    EXPECT_TRUE(attendre(worker->lireClientParId(5))->deleted);

    // Without its table the count answers 0 instead of throwing.
    executer("DROP TABLE ps_customer");
    EXPECT_EQ(attendre(worker->compterClients()), 0);
}

TEST_F(CacheClientsTest, SynchronisationAndDeletionTakeTheGroupLinksAlong)
{
    attendre(worker->sauvegarderClients({client(1, "A", "A", 1, {1}), client(2, "B", "B", 1, {1, 2}),
                                         client(3, "C", "C", 1, {4})}));

    // Customer 2 is missing from the list, so it goes with its links to groups 1 and 2. Customers
    // 1 and 3 are given without groups and therefore keep the links they had.
    attendre(worker->synchroniserClients({client(1, "A", "A"), client(3, "C", "C")}));
    EXPECT_EQ(colonne("SELECT id_customer FROM ps_customer ORDER BY 1"), (QVariantList{1, 3}));
    EXPECT_EQ(colonne("SELECT DISTINCT id_customer FROM ps_customer_group ORDER BY 1"), (QVariantList{1, 3}));

    // An empty list deletes nobody; otherwise customer 1 and its link would be gone from the
    // checks below.
    attendre(worker->supprimerClients({}));
    attendre(worker->supprimerClients({3}));
    EXPECT_EQ(colonne("SELECT id_customer FROM ps_customer_group"), (QVariantList{1}));
    EXPECT_EQ(compter("ps_customer"), 1);

    // Here an empty list means that no customer is left, so both tables are emptied, unlike the
    // deletion above.
    attendre(worker->synchroniserClients({}));
    EXPECT_EQ(compter("ps_customer") + compter("ps_customer_group"), 0);

    attendre(worker->sauvegarderClients({client(1, "A", "A", 1, {1})}));
    attendre(worker->viderTout());
    EXPECT_EQ(compter("ps_customer") + compter("ps_customer_group"), 0);
}

TEST_F(CacheClientsTest, FieldEditsStoreFlagsAsOneOrZeroAndRewriteTheUpdateDate)
{
    attendre(worker->sauvegarderClients({client(1, "Jean", "Martin")}));
    // In flag columns "true", "TRUE", "1", 1 and true are stored as 1; the other values tried,
    // such as 2, "oui" and NULL, become 0. The column decides, not the value: "1" in note stays a
    // text.
    const struct {
        QString colonne;
        QVariant valeur;
        QVariant stocke;
    } cas[] = {
        {"active", "true", 1},   {"active", "TRUE", 1},   {"active", "1", 1},        {"active", "oui", 0},
        {"active", QVariant(), 0}, {"newsletter", true, 1}, {"optin", 2, 0},          {"is_guest", 1, 1},
        {"deleted", "false", 0}, {"email", "neuf@exemple.fr", "neuf@exemple.fr"},    {"note", "1", "1"},
    };
    for (const auto& c : cas) {
        // The date is first set to a text that is no date, so a readable date afterwards can only
        // come from this edit.
        executer("UPDATE ps_customer SET date_upd = 'avant'");
        attendre(worker->modifierChampClient(1, c.colonne, c.valeur));
        const Ligne ligne = requete(QStringLiteral("SELECT %1, date_upd FROM ps_customer").arg(c.colonne)).first();
        EXPECT_EQ(ligne.valeurs().first(), c.stocke) << c.colonne.toStdString() << " " << c.valeur.toString().toStdString();
        EXPECT_TRUE(DateHeure::lire(ligne.valeur("date_upd").toString()).has_value());
    }
    attendre(worker->modifierChampClient(99, "note", "x"));   // no such customer: nothing changes

    // A column name cannot be bound like a value, so these must be refused before any SQL runs: a
    // field name whose column is lastname, two texts carrying more SQL, and the key column.
    for (const char* refusee : {"nom", "note = 'x', passwd", "lastname\" = '' --", "id_customer"})
        EXPECT_THROW(attendre(worker->modifierChampClient(1, refusee, "x")), ErreurSimple) << refusee;
    EXPECT_EQ(colonne("SELECT lastname FROM ps_customer"), (QVariantList{"Martin"}));
}

TEST_F(CacheClientsTest, AFailedSaveIsLoggedWithoutSecretsAndKeepsNothing)
{
    // Anne's link to group 1 has nowhere to go, so the save must fail; ps_customer is still there
    // to show what was kept.
    executer("DROP TABLE ps_customer_group");
    const QList<Client> clients{client(1, "Jean", "Martin"), client(2, "Anne", "Durand", 1, {1})};
    // Stays empty if nothing is thrown, so the check after the catch also proves that the save
    // failed.
    QString texte;
    try {
        attendre(worker->sauvegarderClients(clients));
    } catch (const std::exception& e) {
        texte = texteErreur(e);
    }
    EXPECT_FALSE(texte.isEmpty());
    // Neither customer remains, not even Jean, who has no group: the save keeps all or nothing.
    EXPECT_EQ(compter("ps_customer"), 0);
    ASSERT_EQ(messagesJournal().size(), 1);
    const QString journal = messagesJournal().first();
    EXPECT_TRUE(journal.contains("clients: ")) << journal.toStdString();
    for (const Client& c : clients) {
        for (const QString& secret : {*c.passwd, *c.secureKey, *c.resetPasswordToken}) {
            EXPECT_FALSE(journal.contains(secret));
            EXPECT_FALSE(texte.contains(secret));
        }
    }
}

TEST(MasquageSecrets, EverySecretIsMaskedWholeAndEmptyOnesIgnored)
{
    // "abc" begins "abcdef", so masking the short secret first would leave "***def"; the longer
    // one has to be matched first. An empty secret must be skipped, as it would match between all
    // characters.
    const struct {
        QString texte;
        QStringList secrets;
        QString attendu;
    } cas[] = {
        {"UNIQUE failed: abc123", {"abc123"}, "UNIQUE failed: ***"},
        {"k=abc k=abcdef", {"abc", "abcdef"}, "k=*** k=***"},
        {"rien à voir", {"", "zzz"}, "rien à voir"},
        {"a-a-a", {"a"}, "***-***-***"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(MasquageSecrets::masquer(c.texte, c.secrets), c.attendu) << c.texte.toStdString();

    try {
        try {
            throw ErreurSimple("valeur cle-1 refusée");
        } catch (const std::exception& e) {
            // Called inside the handler, it throws again with the text masked; the outer catch
            // shows that the error is still an ErreurSimple.
            MasquageSecrets::relancer(e, {"cle-1"});
        }
    } catch (const ErreurSimple& e) {
        EXPECT_EQ(e.message(), "valeur *** refusée");
    }
}

} // namespace
