// The order cache on the real schema: orders with lines, states and customer names, state
// colours and flags, state changes with their history, synchronisation and emptying.
#include "donnees/workers/sqlite/catalogue/fixture_worker_cache.h"
#include "donnees/workers/sqlite/worker_client_sqlite.h"
#include "donnees/workers/sqlite/worker_commande_sqlite.h"

namespace {

using tests::attendre;

// The stored customer name differs from any name the tests cache, so a read shows which of the two
// it used. The secret key carries the id, and the state is 2 unless told otherwise.
Commande commande(qint64 id, qint64 idClient, qint64 idShop, const DateHeure& date, qint64 etat = 2)
{
    Commande c;
    c.idCommande = id;
    c.idCustomer = idClient;
    c.idShop = idShop;
    c.currentState = etat;
    c.payment = QStringLiteral("Carte");
    c.totalPaid = 42.5;
    c.totalPaidTaxIncl = 42.5;
    c.dateCreation = date;
    c.reference = QStringLiteral("REF%1").arg(id);
    c.secureKey = QStringLiteral("cle-commande-secrete-%1").arg(id);
    c.nomClient = QStringLiteral("Nom enregistré");
    return c;
}

// The product id is derived from the line id, 12 giving 112, so a read that mixed up the two
// columns would fail the comparison.
LigneCommande ligne(qint64 id, qint64 idCommande, const QString& produit, qint64 quantite)
{
    LigneCommande l;
    l.idLigneCommande = id;
    l.idCommande = idCommande;
    l.idProduit = 100 + id;
    l.nomProduit = produit;
    l.quantite = quantite;
    l.nomTaxe = QStringLiteral("TVA");
    return l;
}

// The flags and the email template are set to values other than false and empty, so a column lost
// on the way to the cache or back shows up.
StatutCommande statut(qint64 id, const QString& nom, const QString& couleur)
{
    StatutCommande s;
    s.idStatutCommande = id;
    s.nom = nom;
    s.couleur = QColor(couleur);
    s.payee = true;
    s.logable = true;
    s.modeleEmail = QStringLiteral("payment");
    return s;
}

QList<qint64> ids(const QList<Commande>& commandes)
{
    QList<qint64> resultat;
    for (const auto& c : commandes)
        resultat.append(c.idCommande);
    return resultat;
}

using CacheCommandesTest = tests::WorkerCacheTest<WorkerCommandeSqlite>;

TEST_F(CacheCommandesTest, AnOrderReadsBackWithItsLinesStateAndTheCachedCustomerName)
{
    Client client;
    client.idClient = 7;
    client.prenom = QStringLiteral("Jean");
    client.nom = QStringLiteral("Martin");
    client.email = QStringLiteral("jean@exemple.fr");
    // The customer worker shares the database of the order worker, which is how the order read
    // finds customer 7. The temporary lives until the end of the statement, after attendre has
    // returned.
    attendre(WorkerClientSqlite(base, debug).sauvegarderClients({client}));

    const Commande avecClient = commande(1, 7, 1, DateHeure::local(2024, 3, 1, 9, 0, 0));
    // Customer 8 is never cached, so this order has only its stored name to show.
    const Commande sansClient = commande(2, 8, 1, DateHeure::local(2024, 3, 2, 9, 0, 0));
    attendre(worker->sauvegarderCommandes({avecClient, sansClient}));
    // Saved as 12 then 11, the lines are expected back in id order.
    attendre(worker->sauvegarderLignesCommandes({ligne(12, 1, "Mug", 2), ligne(11, 1, "Tasse", 1)}));
    attendre(worker->sauvegarderStatutsCommande({statut(2, "Paiement accepté", "#32cd32")}, 1));

    const auto lue = attendre(worker->lireCommandeParId(1, 1));
    ASSERT_TRUE(lue.has_value());
    // The expected copy has no state and still holds the stored name, while the order read has its
    // state and "Jean Martin". The comparison can hold only if == leaves these two out, so they
    // have their own checks.
    EXPECT_EQ(*lue, avecClient.copyWith({.lignes = QList<LigneCommande>{ligne(11, 1, "Tasse", 1), ligne(12, 1, "Mug", 2)}}));
    ASSERT_TRUE(lue->statut.has_value());
    EXPECT_EQ(*lue->statut, statut(2, "Paiement accepté", "#32cd32"));
    EXPECT_TRUE(lue->statut->payee);
    EXPECT_EQ(lue->statut->modeleEmail, QStringLiteral("payment"));
    EXPECT_EQ(lue->secureKey, avecClient.secureKey);

    // The cached customer's name wins over the one stored with the order; without a cached
    // customer the stored one is kept.
    EXPECT_EQ(lue->nomClient, QStringLiteral("Jean Martin"));
    EXPECT_EQ(attendre(worker->lireCommandeParId(2, 1))->nomClient, QStringLiteral("Nom enregistré"));
    const auto liste = attendre(worker->lireCommandes(1));
    // Order 2 is a day newer and comes first, which puts order 1 at index 1. In the list an order
    // has its state and customer name but not its lines; those come with the read by id.
    ASSERT_EQ(ids(liste), (QList<qint64>{2, 1}));
    EXPECT_EQ(liste[1].nomClient, QStringLiteral("Jean Martin"));
    EXPECT_TRUE(liste[1].lignes.isEmpty());
    EXPECT_EQ(liste[1].statut->nom, "Paiement accepté");

    EXPECT_FALSE(attendre(worker->lireCommandeParId(99, 1)).has_value());
    EXPECT_EQ(attendre(worker->compterCommandes()), 2);
}

TEST_F(CacheCommandesTest, ListsFilterByShopOrCustomerNewestFirst)
{
    // Order 4 is dated one second before order 1, across the year's end, so the sort must use the
    // whole date and time.
    attendre(worker->sauvegarderCommandes({commande(1, 5, 2, DateHeure::local(2024, 1, 1)),
                                           commande(2, 5, 1, DateHeure::local(2024, 2, 1)),
                                           commande(3, 6, 2, DateHeure::local(2024, 3, 1)),
                                           commande(4, 5, 2, DateHeure::local(2023, 12, 31, 23, 59, 59))}));
    // Shop 2 has orders 3, 1 and 4, newest first; without a shop all four come back. Shop 0 is a
    // real filter that matches nothing, not a way to ask for all.
    const struct {
        std::optional<qint64> idShop;
        QList<qint64> attendus;
    } cas[] = {{2, {3, 1, 4}}, {std::nullopt, {3, 2, 1, 4}}, {0, {}}};
    // The first argument is the language of the state names; -1 only labels a failure of the case
    // without a shop.
    for (const auto& c : cas)
        EXPECT_EQ(ids(attendre(worker->lireCommandes(1, c.idShop))), c.attendus) << c.idShop.value_or(-1);
    // The customer's orders come from both shops; order 3 is left out because it belongs to
    // customer 6.
    EXPECT_EQ(ids(attendre(worker->lireCommandesClient(5, 1))), (QList<qint64>{2, 1, 4}));
}

TEST_F(CacheCommandesTest, StatesReadTheirColourNamesAndFlags)
{
    // The leading # is optional and may be doubled, three digits are each repeated, and six digits
    // get an opaque alpha. Eight digits start with the alpha: 80112233 reads as 0x80112233. An
    // unreadable text and NULL each have a grey of their own.
    const struct {
        QVariant couleur;
        quint32 argb;
    } cas[] = {
        {"#1a2b3c", 0xFF1A2B3C}, {"1a2b3c", 0xFF1A2B3C}, {"#abc", 0xFFAABBCC}, {"80112233", 0x80112233},
        {"rouge", 0xFF9E9E9E},   {QVariant(), 0xFF888888}, {"##1a2b3c", 0xFF1A2B3C},
    };
    qint64 id = 0;
    // A braced list is evaluated from left to right, so id % 3 sees the id already raised: states
    // 1 to 7 get paid = 1, 2, 0, 1, 2, 0, 1.
    for (const auto& c : cas)
        executer("INSERT INTO ps_order_state (id_order_state, color, paid) VALUES (?, ?, ?)", {++id, c.couleur, id % 3});
    // Only state 1 has a name, and only in language 2. The other states must still be listed, with
    // an empty name, and the NULL template must read as no value.
    executer("INSERT INTO ps_order_state_lang (id_order_state, id_lang, name, template) VALUES (1, 2, 'Payée', NULL)");

    const auto statuts = attendre(worker->lireStatutsCommande(2));
    ASSERT_EQ(statuts.size(), std::size(cas));
    // The states come back in id order, so index i is state i + 1 and can be matched with its
    // case.
    for (size_t i = 0; i < std::size(cas); ++i) {
        EXPECT_EQ(statuts[i].couleur.rgba(), cas[i].argb) << cas[i].couleur.toString().toStdString();
        EXPECT_EQ(statuts[i].payee, (i + 1) % 3 == 1) << i;   // only 1 is paid, 2 is not
    }
    EXPECT_EQ(statuts[0].nom, "Payée");
    EXPECT_EQ(statuts[0].modeleEmail, std::nullopt);
    EXPECT_EQ(statuts[1].nom, "");   // no name in that language
    EXPECT_EQ(attendre(worker->lireStatutCommande(1, 2))->nom, "Payée");
    EXPECT_FALSE(attendre(worker->lireStatutCommande(99, 2)).has_value());

    // A flag that is no integer fails the state reads; a list of orders then reads without states.
    attendre(worker->sauvegarderCommandes({commande(1, 5, 1, DateHeure::local(2024, 1, 1), 1),
                                           commande(2, 5, 1, DateHeure::local(2024, 1, 2), 42)}));
    EXPECT_TRUE(attendre(worker->lireCommandes(2))[1].statut.has_value());
    EXPECT_FALSE(attendre(worker->lireCommandes(2))[0].statut.has_value());   // state 42 is not stored
    // SQLite keeps 'oui' as a text even in an integer column, so this single row makes the read of
    // all states throw.
    executer("UPDATE ps_order_state SET paid = 'oui' WHERE id_order_state = 1");
    EXPECT_ANY_THROW(attendre(worker->lireStatutsCommande(2)));
    EXPECT_FALSE(attendre(worker->lireCommandes(2))[1].statut.has_value());
}

TEST_F(CacheCommandesTest, StatesAreSavedPerLanguageAndAFailureIsPassedOn)
{
    // An empty list is accepted and stores nothing.
    attendre(worker->sauvegarderStatutsCommande({}, 1));
    attendre(worker->sauvegarderStatutsCommande({statut(2, "Paiement accepté", "#32cd32")}, 1));
    attendre(worker->sauvegarderStatutsCommande({statut(2, "Payment accepted", "#32cd32")}, 2));
    EXPECT_EQ(attendre(worker->lireStatutCommande(2, 1))->nom, "Paiement accepté");
    EXPECT_EQ(attendre(worker->lireStatutCommande(2, 2))->nom, "Payment accepted");
    // Both languages share one state row; only the names are kept per language.
    EXPECT_EQ(compter("ps_order_state"), 1);

    executer("DROP TABLE ps_order_state_lang");
    // The name of state 3 cannot be stored, so its row in ps_order_state must be undone too: the
    // count stays at 1.
    EXPECT_ANY_THROW(attendre(worker->sauvegarderStatutsCommande({statut(3, "Expédiée", "#8a2be2")}, 1)));
    EXPECT_EQ(compter("ps_order_state"), 1);
    ASSERT_EQ(messagesJournal().size(), 1);
    EXPECT_TRUE(messagesJournal().first().contains("order_state: "));

    // Orders still read without their state names, with a warning rather than an error.
    attendre(worker->sauvegarderCommandes({commande(1, 5, 1, DateHeure::local(2024, 1, 1))}));
    const auto commandes = attendre(worker->lireCommandes(1));
    ASSERT_EQ(ids(commandes), QList<qint64>{1});
    EXPECT_FALSE(commandes.first().statut.has_value());
    // Still the one error of the failed save above: the order read adds a warning only.
    EXPECT_EQ(messagesJournal().size(), 1);
    ASSERT_EQ(messagesJournal(NiveauDebug::avertissement).size(), 1);
    EXPECT_TRUE(messagesJournal(NiveauDebug::avertissement).first().contains("prechargerStatuts"));
}

TEST_F(CacheCommandesTest, AStateChangeUpdatesTheOrderAndAddsOneHistoryRowEachTime)
{
    attendre(worker->sauvegarderCommandes({commande(1, 5, 1, DateHeure::local(2024, 1, 1))}));
    attendre(worker->modifierStatutCommande(1, 4));
    // Setting the state the order already has is not skipped: it adds a second history row.
    attendre(worker->modifierStatutCommande(1, 4));
    // No order 99 exists, so no order changes, yet the history row is written all the same.
    attendre(worker->modifierStatutCommande(99, 5));

    const Ligne commandeLue = requete("SELECT current_state, date_upd FROM ps_orders").first();
    EXPECT_EQ(commandeLue.valeur("current_state").toLongLong(), 4);
    EXPECT_TRUE(DateHeure::lire(commandeLue.valeur("date_upd").toString()).has_value());
    // Each row is joined into one text of order, state and employee, so "1-4-0" is order 1 put in
    // state 4 by employee 0. The history id gives the order in which the changes were made.
    EXPECT_EQ(colonne("SELECT id_order || '-' || id_order_state || '-' || id_employee FROM ps_order_history "
                      "ORDER BY id_order_history"),
              (QVariantList{"1-4-0", "1-4-0", "99-5-0"}));
    // Each underscore stands for one character, so this checks the shape of the date, with its T
    // and three decimals, without knowing the time of the run.
    EXPECT_EQ(compter("ps_order_history", "date_add LIKE '____-__-__T__:__:__.___%'"), 3);
}

TEST_F(CacheCommandesTest, SynchronisationAndEmptyingKeepWhatTheyMust)
{
    attendre(worker->sauvegarderCommandes({commande(1, 5, 1, DateHeure::local(2024, 1, 1)),
                                           commande(2, 5, 1, DateHeure::local(2024, 1, 2))}));
    attendre(worker->sauvegarderLignesCommandes({ligne(10, 1, "A", 1), ligne(20, 2, "B", 1)}));
    attendre(worker->sauvegarderStatutsCommande({statut(2, "Payée", "#00ff00")}, 1));
    // The history row is given to order 2, the one the synchronisation is about to remove, to show
    // that history outlives its order.
    attendre(worker->modifierStatutCommande(2, 2));

    attendre(worker->synchroniserCommandes({commande(1, 5, 1, DateHeure::local(2024, 1, 1))}));
    EXPECT_EQ(colonne("SELECT id_order FROM ps_orders"), (QVariantList{1}));
    EXPECT_EQ(colonne("SELECT id_order FROM ps_order_detail"), (QVariantList{1}));
    EXPECT_EQ(compter("ps_order_history"), 1);

    // An empty list removes the remaining order and its line, but still not the history.
    attendre(worker->synchroniserCommandes({}));
    EXPECT_EQ(compter("ps_orders") + compter("ps_order_detail"), 0);
    EXPECT_EQ(compter("ps_order_history"), 1);

    // Emptying clears the history as well, but leaves the states: one state row and one name make
    // 2.
    attendre(worker->viderTout());
    EXPECT_EQ(compter("ps_order_history"), 0);
    EXPECT_EQ(compter("ps_order_state") + compter("ps_order_state_lang"), 2);

    // Without the table the count falls back to 0, while a save throws and logs one error.
    executer("DROP TABLE ps_orders");
    EXPECT_EQ(attendre(worker->compterCommandes()), 0);
    EXPECT_ANY_THROW(attendre(worker->sauvegarderCommandes({commande(3, 5, 1, DateHeure::local(2024, 1, 1))})));
    ASSERT_EQ(messagesJournal().size(), 1);
    EXPECT_TRUE(messagesJournal().first().contains("commandes: "));
    // Only the common start of the secret keys is searched for, which finds the key of order 3
    // without building it again.
    EXPECT_FALSE(messagesJournal().first().contains("cle-commande-secrete"));
}

} // namespace
