// Orders, their lines and states read from the shop's real schema, and the change of an
// order's state.
#include "config/exceptions.h"
#include "donnees/workers/mysql/worker_commande_mysql.h"
#include "plateforme/traductions.h"
#include "support/attente.h"
#include "support/base_test_mysql.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Runs WorkerCommandeMysql against a MySQL test database and checks both what it returns and what
// it leaves in the tables. A test first writes its rows through base(), with helpers that each
// fill one table, then calls a worker made by worker() and waits for the answer with
// tests::attendre. Writes are checked by reading the tables back through base(), not through the
// worker. The journal is shared by the whole test: SetUp empties it once the connection is open,
// so requetes() and journal() can be compared with exact counts afterwards.
class WorkerCommandeMysqlTest : public tests::TestMysql {
protected:
    // The order matters: the base fixture first, then the connection, and the journal last, so
    // that nothing logged while connecting counts among the statements of a test.
    void SetUp() override
    {
        TestMysql::SetUp();
        // A fatal gtest assertion leaves just the function it fails in, so a failure inside the
        // base SetUp comes back here as a normal return and has to be tested for.
        if (HasFatalFailure())
            return;
        // Called for its effect alone: the connection is opened now, before the journal is
        // emptied, rather than at the first worker() call.
        connexion();
        viderJournal();
    }

    // Builds a new worker per call. In tests::attendre(worker().x()) the temporary lives until the
    // end of the full expression, so it outlasts the wait; keeping the pending result beyond that
    // statement would outlive the worker.
    WorkerCommandeMysql worker() { return WorkerCommandeMysql(connexion(), QStringLiteral("ps_"), debug()); }

    // The email is derived from the id, so customers with different ids get different emails.
    void insererClient(qint64 id, const QString& prenom, const QString& nom)
    {
        base().inserer(QStringLiteral("customer"), {{QStringLiteral("id_customer"), id},
                                                    {QStringLiteral("id_gender"), 1},
                                                    {QStringLiteral("firstname"), prenom},
                                                    {QStringLiteral("lastname"), nom},
                                                    {QStringLiteral("email"), QStringLiteral("c%1@exemple.fr").arg(id)},
                                                    {QStringLiteral("passwd"), QStringLiteral("x")},
                                                    {QStringLiteral("date_add"), QStringLiteral("2024-01-01 00:00:00")},
                                                    {QStringLiteral("date_upd"), QStringLiteral("2024-01-01 00:00:00")}});
    }

    // Writes the order alone: no customer, state or line is created, so idClient and etat may
    // point at rows that don't exist. The linked ids mostly differ from one another (carrier 4,
    // currency 3, addresses 5 and 6, cart 10 + id) so that a swapped column shows up. The order
    // starts valid and in state 2, which the state change tests rely on.
    void insererCommande(qint64 id, qint64 idClient, const QString& dateAjout,
                         const QString& dateMaj = QStringLiteral("2024-06-01 12:00:00"), qint64 etat = 2)
    {
        base().inserer(QStringLiteral("orders"), {{QStringLiteral("id_order"), id},
                                                  {QStringLiteral("reference"), QStringLiteral("REF%1").arg(id)},
                                                  {QStringLiteral("id_carrier"), 4},
                                                  {QStringLiteral("id_lang"), 2},
                                                  {QStringLiteral("id_customer"), idClient},
                                                  {QStringLiteral("id_cart"), 10 + id},
                                                  {QStringLiteral("id_currency"), 3},
                                                  {QStringLiteral("id_address_delivery"), 5},
                                                  {QStringLiteral("id_address_invoice"), 6},
                                                  {QStringLiteral("current_state"), etat},
                                                  {QStringLiteral("payment"), QStringLiteral("Chèque")},
                                                  {QStringLiteral("conversion_rate"), QStringLiteral("1.5")},
                                                  {QStringLiteral("total_paid_tax_incl"), QStringLiteral("42.5")},
                                                  {QStringLiteral("gift"), 1},
                                                  {QStringLiteral("gift_message"), QStringLiteral("Bon anniversaire")},
                                                  {QStringLiteral("valid"), 1},
                                                  {QStringLiteral("invoice_date"), QStringLiteral("2024-06-01 12:00:00")},
                                                  {QStringLiteral("delivery_date"), QStringLiteral("2024-06-01 12:00:00")},
                                                  {QStringLiteral("date_add"), dateAjout},
                                                  {QStringLiteral("date_upd"), dateMaj}});
    }

    // The colour is a QVariant so that a test can store NULL as well as text that is no colour.
    // The state gets no name here; insererNomEtat adds one per language.
    void insererEtat(qint64 id, const QVariant& couleur, bool supprime = false)
    {
        base().inserer(QStringLiteral("order_state"), {{QStringLiteral("id_order_state"), id},
                                                       {QStringLiteral("color"), couleur},
                                                       {QStringLiteral("unremovable"), 1},
                                                       {QStringLiteral("paid"), 1},
                                                       {QStringLiteral("deleted"), supprime ? 1 : 0}});
    }

    // Names live in their own table, one row per state and language, so a state can be named in
    // one language and not in another.
    void insererNomEtat(qint64 id, qint64 langue, const QString& nom)
    {
        base().inserer(QStringLiteral("order_state_lang"), {{QStringLiteral("id_order_state"), id},
                                                            {QStringLiteral("id_lang"), langue},
                                                            {QStringLiteral("name"), nom},
                                                            {QStringLiteral("template"), QStringLiteral("modele")}});
    }

    // The statements sent, as logged.
    QStringList requetes() const
    {
        // Translating the log message with both values empty leaves its fixed text, used as the
        // prefix to look for. This holds as long as the fixed text all comes before the statement;
        // words placed after it would end up in the prefix and nothing would match.
        const QString debut = traduire(QStringLiteral("logs_debug.requete_mysql"),
                                       {{QStringLiteral("requete"), QString()}, {QStringLiteral("params"), QString()}});
        QStringList resultat;
        for (const MessageDebug& m : messages()) {
            // Cutting the prefix leaves an entry that begins with the SQL itself, possibly
            // followed by its parameters, hence startsWith and contains in the tests rather than
            // equality.
            if (m.message.startsWith(debut))
                resultat.append(m.message.mid(debut.size()));
        }
        return resultat;
    }
};

// Keeps the order of the list, so one comparison checks both which orders came back and how they
// are sorted.
QList<qint64> idsCommandes(const QList<Commande>& commandes)
{
    QList<qint64> ids;
    for (const Commande& c : commandes)
        ids.append(c.idCommande);
    return ids;
}

// Dates are given out of step with the ids: January for 1, March for 2, February for 3. The
// expected 2, 3, 1 is then neither rising nor falling by id, and can't come from a sort on the id.
TEST_F(WorkerCommandeMysqlTest, LesCommandesViennentDeLaPlusRecenteAvecLeNomDuClient)
{
    insererClient(1, QStringLiteral("Jean"), QStringLiteral("Martin"));
    insererCommande(1, 1, QStringLiteral("2024-01-01 10:00:00"));
    insererCommande(2, 1, QStringLiteral("2024-03-01 10:00:00"));
    insererCommande(3, 99, QStringLiteral("2024-02-01 10:00:00")); // its customer row is gone

    const QList<Commande> toutes = tests::attendre(worker().recupererCommandesBDD());
    // Fatal on purpose, since the next lines index into the list.
    ASSERT_EQ(idsCommandes(toutes), (QList<qint64>{2, 3, 1}));
    EXPECT_EQ(toutes[0].nomClient, QStringLiteral("Jean Martin"));
    // An order whose customer is missing stays in the list with no name; a plain inner join on the
    // customer would lose it.
    EXPECT_EQ(toutes[1].nomClient, std::nullopt);

    const Commande& c = toutes[0];
    EXPECT_EQ(c.reference, QStringLiteral("REF2"));
    EXPECT_EQ(c.idCustomer, 1);
    // insererCommande stores 10 + id, so order 2 has cart 12.
    EXPECT_EQ(c.idCart, 12);
    EXPECT_EQ(c.idLang, 2);
    EXPECT_EQ(c.idCurrency, 3);
    EXPECT_EQ(c.idAddressInvoice, 6);
    EXPECT_EQ(c.currentState, 2);
    EXPECT_EQ(c.payment, QStringLiteral("Chèque"));
    EXPECT_DOUBLE_EQ(c.totalPaidTaxIncl, 42.5);
    EXPECT_TRUE(c.valid);
    EXPECT_TRUE(c.gift);
    EXPECT_EQ(c.giftMessage, QStringLiteral("Bon anniversaire"));
    EXPECT_DOUBLE_EQ(c.conversionRate, 1.5); // what the revenue divides the total by
    EXPECT_EQ(c.secureKey, std::nullopt);    // the order's secret is not read
    EXPECT_EQ(c.dateCreation, DateHeure::local(2024, 3, 1, 10));
    // The list leaves lines and state unfilled; reading one order by its id is what brings them.
    EXPECT_TRUE(c.lignes.isEmpty());
    EXPECT_EQ(c.statut, std::nullopt);

    // Order 3 belongs to customer 99 and is left out; the newest still comes first. A customer
    // without orders gives an empty list, not an error.
    EXPECT_EQ(idsCommandes(tests::attendre(worker().recupererCommandesClientBDD(1))), (QList<qint64>{2, 1}));
    EXPECT_TRUE(tests::attendre(worker().recupererCommandesClientBDD(7)).isEmpty());
}

// MySQL's zero date is a stored value, not NULL, and the two columns treat it differently: the
// creation date falls back to the current time, the modification date becomes empty.
TEST_F(WorkerCommandeMysqlTest, UneDateDeCreationNulleDonneMaintenantEtUneDateDeModificationNulleAucune)
{
    insererCommande(1, 1, QStringLiteral("0000-00-00 00:00:00"), QStringLiteral("0000-00-00 00:00:00"));
    // The clock can't be fixed, so the time is taken before and after the read and the creation
    // date must fall between the two, bounds included.
    const DateHeure avant = DateHeure::maintenant();
    const std::optional<Commande> commande = tests::attendre(worker().recupererCommandeParIdBDD(1));
    const DateHeure apres = DateHeure::maintenant();

    ASSERT_TRUE(commande.has_value());
    EXPECT_FALSE(commande->dateCreation.estAvant(avant));
    EXPECT_FALSE(commande->dateCreation.estApres(apres));
    EXPECT_EQ(commande->dateModification, std::nullopt);
}

// The order is in language 2 and its state is named in both languages, so getting "Expédiée" shows
// that the name is taken in language 1 and not in the order's own language.
TEST_F(WorkerCommandeMysqlTest, UneCommandeParIdPorteSesLignesEtSonEtatNommeEnLangue1)
{
    insererClient(1, QStringLiteral("Jean"), QStringLiteral("Martin"));
    insererCommande(5, 1, QStringLiteral("2024-01-01 10:00:00"), QStringLiteral("2024-01-02 10:00:00"), 3);
    insererEtat(3, QStringLiteral("#32CD32"));
    insererNomEtat(3, 1, QStringLiteral("Expédiée"));
    insererNomEtat(3, 2, QStringLiteral("Shipped"));
    const auto ligne = [this](qint64 id, qint64 produit, const QVariant& declinaison, qint64 quantite) {
        base().inserer(QStringLiteral("order_detail"), {{QStringLiteral("id_order_detail"), id},
                                                        {QStringLiteral("id_order"), 5},
                                                        {QStringLiteral("id_shop"), 2},
                                                        {QStringLiteral("product_id"), produit},
                                                        {QStringLiteral("product_attribute_id"), declinaison},
                                                        {QStringLiteral("product_name"), QStringLiteral("Mug %1").arg(id)},
                                                        {QStringLiteral("product_quantity"), quantite},
                                                        {QStringLiteral("product_price"), QStringLiteral("8.25")},
                                                        {QStringLiteral("product_reference"), QStringLiteral("M%1").arg(id)},
                                                        {QStringLiteral("product_weight"), QStringLiteral("0.3")},
                                                        {QStringLiteral("tax_name"), QStringLiteral("TVA")},
                                                        {QStringLiteral("tax_rate"), QStringLiteral("20")},
                                                        {QStringLiteral("total_price_tax_incl"), QStringLiteral("16.5")}});
    };
    ligne(8, 7, 11, 2);
    ligne(4, 9, QVariant(), 1); // no combination
    // A line of order 6, there to be filtered out; without the filter the count of 2 below would
    // be 3.
    base().inserer(QStringLiteral("order_detail"), {{QStringLiteral("id_order"), 6},
                                                    {QStringLiteral("id_shop"), 1},
                                                    {QStringLiteral("product_id"), 1},
                                                    {QStringLiteral("product_name"), QStringLiteral("autre commande")},
                                                    {QStringLiteral("product_weight"), 0},
                                                    {QStringLiteral("tax_name"), QStringLiteral("TVA")}});

    const std::optional<Commande> commande = tests::attendre(worker().recupererCommandeParIdBDD(5));
    ASSERT_TRUE(commande.has_value());
    EXPECT_EQ(commande->nomClient, QStringLiteral("Jean Martin"));
    EXPECT_EQ(commande->dateModification, DateHeure::local(2024, 1, 2, 10));

    ASSERT_EQ(commande->lignes.size(), 2);
    const LigneCommande& premiere = commande->lignes[0];
    const LigneCommande& seconde = commande->lignes[1];
    EXPECT_EQ(premiere.idLigneCommande, 4);
    EXPECT_EQ(premiere.idProduit, 9);
    // A NULL combination is read as 0.
    EXPECT_EQ(premiere.idDeclinaison, 0);
    EXPECT_EQ(seconde.idLigneCommande, 8);
    EXPECT_EQ(seconde.idCommande, 5);
    EXPECT_EQ(seconde.idProduit, 7);
    EXPECT_EQ(seconde.idDeclinaison, 11);
    EXPECT_EQ(seconde.idShop, 2);
    EXPECT_EQ(seconde.nomProduit, QStringLiteral("Mug 8"));
    EXPECT_EQ(seconde.quantite, 2);
    EXPECT_EQ(seconde.reference, QStringLiteral("M8"));
    // The inserted rows give no ean13, and the field comes back empty rather than as an empty
    // string.
    EXPECT_EQ(seconde.ean13, std::nullopt);
    EXPECT_DOUBLE_EQ(seconde.prixProduit, 8.25);
    EXPECT_DOUBLE_EQ(seconde.totalTtc, 16.5);
    EXPECT_DOUBLE_EQ(seconde.poids, 0.3);
    EXPECT_DOUBLE_EQ(seconde.tauxTaxe, 20.0);
    EXPECT_EQ(seconde.nomTaxe, QString()); // not read

    ASSERT_TRUE(commande->statut.has_value());
    EXPECT_EQ(commande->statut->idStatutCommande, 3);
    EXPECT_EQ(commande->statut->nom, QStringLiteral("Expédiée"));
    // rgba() packs the value as AARRGGBB. "#32CD32" carries no alpha, so the colour is opaque and
    // FF leads.
    EXPECT_EQ(commande->statut->couleur.rgba(), 0xFF32CD32u);
}

// The statement count proves the early stop: once the order isn't found, a single query on
// ps_orders has been sent and the lines are not asked for.
TEST_F(WorkerCommandeMysqlTest, UneCommandeAbsenteNeDonneRienEtNeLitPasDeLignes)
{
    EXPECT_EQ(tests::attendre(worker().recupererCommandeParIdBDD(404)), std::nullopt);
    const QStringList envoyees = requetes();
    ASSERT_EQ(envoyees.size(), 1);
    EXPECT_TRUE(envoyees[0].contains(QStringLiteral("`ps_orders`")));
}

// Five states go in and four come out, since the deleted one is dropped. The others cover a normal
// colour, a NULL one, an unreadable one and one with alpha, and a state without a name in the
// requested language.
TEST_F(WorkerCommandeMysqlTest, LesEtatsSontNommesDansLaLangueDemandeeAvecLeurCouleur)
{
    insererEtat(1, QStringLiteral("#3498db"));
    insererEtat(2, QVariant()); // no colour
    insererEtat(3, QStringLiteral("zz"));
    insererEtat(4, QStringLiteral("#000000"), true); // deleted
    insererEtat(5, QStringLiteral("80FF0000"));      // with its alpha
    // State 2 is skipped here and named in language 1 below, so asking for language 2 must keep it
    // with an empty name instead of leaving it out.
    for (qint64 id : {1, 3, 4, 5})
        insererNomEtat(id, 2, QStringLiteral("état %1").arg(id));
    insererNomEtat(2, 1, QStringLiteral("seulement en langue 1"));

    const QList<StatutCommande> statuts = tests::attendre(worker().recupererStatutsCommandeBDD(2));
    struct Cas {
        qint64 id;
        QString nom;
        QRgb couleur;
    };
    // NULL and unreadable colours have separate fallbacks: 888888 for state 2, 9E9E9E for state 3.
    // Eight digits without a # are read alpha first, so "80FF0000" is a red with alpha 80.
    const std::vector<Cas> attendus = {
        {1, QStringLiteral("état 1"), 0xFF3498DBu},
        {2, QString(), 0xFF888888u},
        {3, QStringLiteral("état 3"), 0xFF9E9E9Eu},
        {5, QStringLiteral("état 5"), 0x80FF0000u},
    };
    ASSERT_EQ(statuts.size(), static_cast<qsizetype>(attendus.size()));
    for (size_t i = 0; i < attendus.size(); ++i) {
        // Adds the state's id to any failure message from this pass of the loop.
        SCOPED_TRACE(attendus[i].id);
        EXPECT_EQ(statuts[i].idStatutCommande, attendus[i].id);
        EXPECT_EQ(statuts[i].nom, attendus[i].nom);
        EXPECT_EQ(statuts[i].couleur.rgba(), attendus[i].couleur);
        EXPECT_TRUE(statuts[i].payee);
        EXPECT_FALSE(statuts[i].envoyerEmail);
        EXPECT_FALSE(statuts[i].nonSupprimable); // never, whatever the shop says
    }

    // A single state is named in language 1, and an unknown one gives nothing.
    const std::optional<StatutCommande> seul = tests::attendre(worker().recupererStatutCommandeBDD(2));
    // State 2 had an empty name in language 2 above; read alone it finds its language 1 name.
    ASSERT_TRUE(seul.has_value());
    EXPECT_EQ(seul->nom, QStringLiteral("seulement en langue 1"));
    EXPECT_EQ(tests::attendre(worker().recupererStatutCommandeBDD(9)), std::nullopt);
}

// Two identical orders are stored and one is changed, so the second shows that the update is
// limited to the requested id. Both start valid, and moving order 1 to a state that isn't logable
// turns its valid flag from 1 to 0.
TEST_F(WorkerCommandeMysqlTest, ChangerLEtatEcritLaCommandeEtUneLigneDHistorique)
{
    insererCommande(1, 1, QStringLiteral("2024-01-01 10:00:00"), QStringLiteral("2024-01-01 10:00:00"));
    insererCommande(2, 1, QStringLiteral("2024-01-01 10:00:00"), QStringLiteral("2024-01-01 10:00:00"));
    insererEtat(4, QStringLiteral("#FF0000")); // neither logable nor asking the shop for anything

    EXPECT_TRUE(tests::attendre(worker().modifierStatutCommande(1, 4)).isEmpty());

    const QList<Ligne> commandes =
        base().lire(QStringLiteral("SELECT id_order, current_state, valid, date_upd FROM ps_orders ORDER BY id_order"));
    ASSERT_EQ(commandes.size(), 2);
    EXPECT_EQ(commandes[0].valeur(QStringLiteral("current_state")).toLongLong(), 4);
    EXPECT_EQ(commandes[0].valeur(QStringLiteral("valid")).toLongLong(), 0);
    EXPECT_EQ(commandes[1].valeur(QStringLiteral("valid")).toLongLong(), 1);
    // The time of the change isn't known in advance, so the test just checks that the old date is
    // gone.
    EXPECT_NE(commandes[0].valeur(QStringLiteral("date_upd")).value<DateHeure>(), DateHeure::local(2024, 1, 1, 10));
    EXPECT_EQ(commandes[1].valeur(QStringLiteral("current_state")).toLongLong(), 2);

    const QList<Ligne> historique = base().lire(QStringLiteral("SELECT id_employee, id_order, id_order_state FROM ps_order_history"));
    ASSERT_EQ(historique.size(), 1);
    // The worker is given no employee, and the history row carries 0.
    EXPECT_EQ(historique[0].valeur(QStringLiteral("id_employee")).toLongLong(), 0);
    EXPECT_EQ(historique[0].valeur(QStringLiteral("id_order")).toLongLong(), 1);
    EXPECT_EQ(historique[0].valeur(QStringLiteral("id_order_state")).toLongLong(), 4);

    const QStringList envoyees = requetes();
    // The inserts and reads made through base() don't appear here, so the three entries are the
    // worker's own. Their order counts: a read, then the order, then its history.
    ASSERT_EQ(envoyees.size(), 3);
    EXPECT_TRUE(envoyees[0].startsWith(QStringLiteral("SELECT")));
    EXPECT_TRUE(envoyees[1].startsWith(QStringLiteral("UPDATE `ps_orders`")));
    EXPECT_TRUE(envoyees[2].startsWith(QStringLiteral("INSERT INTO `ps_order_history`")));
}

// The order is updated before the history row is inserted, so a failing insert comes after the
// state has already been changed. Finding state 2 again shows that the update was undone: both
// writes are kept or neither is.
TEST_F(WorkerCommandeMysqlTest, UnHistoriqueRefuseLaisseLaCommandeDansSonEtat)
{
    insererCommande(1, 1, QStringLiteral("2024-01-01 10:00:00"));
    insererEtat(4, QStringLiteral("#FF0000"));
    // Set up after the test rows are in place; from here on an insert into order_history fails.
    base().declencherEchec(QStringLiteral("order_history"), QStringLiteral("BEFORE INSERT"));

    // The failure reaches the caller as an exception through tests::attendre, and is logged as
    // well, as checked below.
    EXPECT_THROW(tests::attendre(worker().modifierStatutCommande(1, 4)), MysqlException);

    EXPECT_EQ(base().lire(QStringLiteral("SELECT current_state FROM ps_orders"))[0].valeur(QStringLiteral("current_state")).toLongLong(), 2);
    EXPECT_EQ(base().compter(QStringLiteral("order_history")), 0);
    // With empty details the translation gives the start of the expected message; the database's
    // own text follows it, which the last check looks for.
    const QString attendu = traduire(QStringLiteral("erreurs.erreur_modification_commande"),
                                     {{QStringLiteral("details"), QString()}});
    // Journal entries start with their level and a bar. The bar must be escaped: left bare it
    // would mean "or nothing" and the filter would keep every entry.
    const QStringList erreurs = journal().filter(QRegularExpression(QStringLiteral("^erreur\\|")));
    // Prints the whole journal on failure, to show what was logged instead.
    ASSERT_EQ(erreurs.size(), 1) << journal().join('\n').toStdString();
    EXPECT_TRUE(erreurs[0].startsWith(QStringLiteral("erreur|") + attendu));
    EXPECT_TRUE(erreurs[0].contains(tests::BaseTestMysql::messageEchec()));
}

} // namespace
