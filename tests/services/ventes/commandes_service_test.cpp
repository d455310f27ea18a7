// Orders: one order fetched with its lines, the states of the selected language, the state
// change through the shop double and MariaDB (refused too), and one customer's orders.
#include "fixture_ventes.h"

#include "plateforme/traductions.h"

#include <QTimeZone>
#include <gmock/gmock.h>

namespace tests {
namespace {

using ::testing::ElementsAre;

// commandes is the service under test and commandesLocales the local store beneath it. The tests
// write to the store directly to choose a starting point, call the service, then compare the store
// with the double or the MariaDB base.
class ServiceCommandesTest : public VentesServicesTest {
protected:
    // An order of the double stored locally as a list read leaves it: without its lines.
    void stockerSansLignes(qint64 idCommande, qint64 idClient, qint64 etat)
    {
        Commande commande;
        commande.idCommande = idCommande;
        commande.idCustomer = idClient;
        commande.currentState = etat;
        // A fixed date, which no check here reads back.
        commande.dateCreation = DateHeure::local(2025, 1, 30, 9, 12);
        attendre(commandesLocales->sauvegarderCommandes({commande}));
    }

    // The service takes the language of the state names from the configuration. The tests that do
    // not call this helper read the store in language 1.
    void selectionnerLangue(qint64 idLangue)
    {
        Langue langue;
        langue.idLangue = idLangue;
        langue.nom = QStringLiteral("Langue %1").arg(idLangue);
        env.configuration->sauvegarderLangueSelectionnee(langue);
    }

    // The orders differ only by id, reference and state, and belong to customer 2; id 4 gets the
    // reference "REF4". The valid column is not set here, so a test that needs it must update it
    // afterwards.
    void insererCommandeEnBase(qint64 id, qint64 etat)
    {
        base().inserer(QStringLiteral("orders"),
                       {{QStringLiteral("id_order"), id}, {QStringLiteral("reference"), QStringLiteral("REF%1").arg(id)},
                        {QStringLiteral("id_carrier"), 1}, {QStringLiteral("id_lang"), 1},
                        {QStringLiteral("id_customer"), 2}, {QStringLiteral("id_cart"), 1},
                        {QStringLiteral("id_currency"), 1}, {QStringLiteral("id_address_delivery"), 1},
                        {QStringLiteral("id_address_invoice"), 1}, {QStringLiteral("current_state"), etat},
                        {QStringLiteral("payment"), QStringLiteral("Chèque")},
                        {QStringLiteral("invoice_date"), QStringLiteral("2024-06-01 12:00:00")},
                        {QStringLiteral("delivery_date"), QStringLiteral("2024-06-01 12:00:00")},
                        {QStringLiteral("date_add"), QStringLiteral("2024-06-01 12:00:00")},
                        {QStringLiteral("date_upd"), QStringLiteral("2024-06-01 12:00:00")}});
    }

    // Defined further down, next to the tests that use it.
    void preparerEtatsEnBase(int valide);

    qint64 etatLocal(qint64 idCommande)
    {
        const std::optional<Commande> commande = attendre(commandesLocales->lireCommandeParId(idCommande, 1));
        // No state here has the id -1, so a missing order fails the comparison instead of passing
        // for a real state.
        return commande ? commande->currentState : -1;
    }
};

// A list read stores orders without their lines, so a stored order is not always a complete one.
// The service must notice this and fetch it, even when no forced read was asked for.
TEST_F(ServiceCommandesTest, UneCommandeStockeeSansLignesEstRelueAvecElles)
{
    connecter(MethodeOperation::api);
    // The double has an order 5 as well, with one line; only the local copy lacks it.
    stockerSansLignes(5, 3, 5);

    const std::optional<Commande> commande = attendre(commandes->lireCommandeParId(5, false));

    ASSERT_TRUE(commande.has_value());
    // Checked before first(), which must not be called on an empty list.
    ASSERT_EQ(commande->lignes.size(), 1);
    EXPECT_EQ(commande->lignes.first().nomProduit, QStringLiteral("Mug"));
    // The line must be in the store and not only in the answer, or each later read would fetch it
    // again.
    EXPECT_EQ(attendre(commandesLocales->lireLignesCommande(5)).size(), 1);

    // Stored with its lines now: no second fetch.
    boutique.viderRequetes();
    EXPECT_EQ(attendre(commandes->lireCommandeParId(5, false))->lignes.size(), 1);
    EXPECT_TRUE(boutique.requetes().isEmpty());
}

TEST_F(ServiceCommandesTest, UneLectureForceeResynchroniseLesEtatsEtSuitLaBoutique)
{
    connecter(MethodeOperation::api);
    // Order 99 exists only in the store; the double does not know it.
    stockerSansLignes(99, 3, 1);

    // The shop no longer has order 99: nothing, even though it is stored.
    EXPECT_FALSE(attendre(commandes->lireCommandeParId(99, true)).has_value());
    // The states are read again from the shop even though the order itself is not found there.
    EXPECT_EQ(requetesDe(QStringLiteral("GET"), QStringLiteral("/api/order_states")).size(), 1);
    EXPECT_EQ(attendre(commandesLocales->lireStatutsCommande(1)).size(), 3);

    // A forced read of an order stored with its lines still asks the shop.
    attendre(commandes->lireCommandeParId(5, false));
    // Cleared so that the GET found below comes from the forced read and not from the one that
    // prepared the store.
    boutique.viderRequetes();
    EXPECT_EQ(attendre(commandes->lireCommandeParId(5, true))->lignes.size(), 1);
    EXPECT_FALSE(requetesDe(QStringLiteral("GET"), QStringLiteral("/api/orders/5")).isEmpty());
}

// Without the shop an incomplete order is better than none: the stored one comes back with the
// failure logged. When nothing is stored there is nothing to fall back on, so the exception goes
// through.
TEST_F(ServiceCommandesTest, SansServeurLaCommandeStockeeRevientSansLignesApresUneErreur)
{
    connecter(MethodeOperation::api);
    stockerSansLignes(5, 3, 5);
    // The shop stops only after the connection is set up and the order is stored, so the failure
    // strikes during the read.
    boutique.arreter();

    const std::optional<Commande> commande = attendre(commandes->lireCommandeParId(5, false));

    ASSERT_TRUE(commande.has_value());
    // The empty list shows that the lines could not be fetched and that none were made up.
    EXPECT_TRUE(commande->lignes.isEmpty());
    EXPECT_FALSE(env.journal(NiveauDebug::erreur).isEmpty());
    // Nothing stored: the failure reaches the caller.
    EXPECT_ANY_THROW(attendre(commandes->lireCommandeParId(6, false)));
}

// State names are stored by language. States stored for language 1 must not be taken as an answer
// for language 2.
TEST_F(ServiceCommandesTest, LesEtatsSontLusDansLaLangueChoisie)
{
    connecter(MethodeOperation::api);
    StatutCommande attente;
    attente.idStatutCommande = 1;
    attente.nom = QStringLiteral("En attente");
    // A single state is stored for language 1, where the shop has three, so an overwritten list
    // would show in the check at the end.
    attendre(commandesLocales->sauvegarderStatutsCommande({attente}, 1));
    selectionnerLangue(2);

    const QList<StatutCommande> statuts = attendre(commandes->obtenirStatutsCommande());

    // Language 2 has nothing stored yet, hence one request, although language 1 already has a
    // state.
    EXPECT_EQ(requetesDe(QStringLiteral("GET"), QStringLiteral("/api/order_states")).size(), 1);
    QStringList noms;
    for (const StatutCommande& s : statuts)
        noms.append(s.nom);
    // ElementsAre also fixes the order of the states, not only their names.
    EXPECT_THAT(noms, ElementsAre("Awaiting check payment", "Payment accepted", "Delivered"));
    EXPECT_EQ(attendre(commandesLocales->lireStatutsCommande(2)).size(), 3);

    // Language 1 keeps what it had; language 2 is now read from the store.
    EXPECT_EQ(attendre(commandesLocales->lireStatutsCommande(1)).first().nom, QStringLiteral("En attente"));
    boutique.viderRequetes();
    EXPECT_EQ(attendre(commandes->obtenirStatutsCommande()).size(), 3);
    EXPECT_TRUE(boutique.requetes().isEmpty());
}

// The service does not edit the order on the web service: it posts a row of order history, and the
// shop moves the order to the new state from it.
TEST_F(ServiceCommandesTest, UnChangementDEtatAjouteUnHistoriqueALaBoutique)
{
    connecter(MethodeOperation::api);
    // The local order starts in state 1, so finding 2 at the end shows that the change was
    // written.
    stockerSansLignes(4, 2, 1);

    attendre(commandes->modifierStatutCommande(4, 2));

    const QList<RequeteRecue> envois = requetesDe(QStringLiteral("POST"), QStringLiteral("/api/order_histories"));
    ASSERT_EQ(envois.size(), 1);
    const QString corps = QString::fromUtf8(envois.first().corps);
    // The tags are part of the searched text, so a 4 elsewhere in the body cannot satisfy the
    // check.
    EXPECT_TRUE(corps.contains(QStringLiteral("<id_order>4</id_order>"))) << corps.toStdString();
    EXPECT_TRUE(corps.contains(QStringLiteral("<id_order_state>2</id_order_state>"))) << corps.toStdString();
    EXPECT_EQ(boutique.element(QStringLiteral("orders"), 4)->champs.valeur(QStringLiteral("current_state")).toLongLong(), 2);
    EXPECT_EQ(etatLocal(4), 2);
    // Compared with the whole list: exactly one success message, with the id and the state filled
    // in.
    EXPECT_EQ(messagesDe(QStringLiteral("ServiceCommandes"), NiveauDebug::succes),
              QStringList{traduire(QStringLiteral("messages_debug.statut_commande_modifie"),
                                   {{QStringLiteral("id"), 4}, {QStringLiteral("statut"), 2}})});
}

// The shop's states on MariaDB: awaiting payment (an e-mail), shipped (invoice, slip, e-mail,
// stock, logable), remote payment accepted (logable only), canceled (nothing); order 4 awaiting
// payment, stored locally too, with `valid` as given.
void ServiceCommandesTest::preparerEtatsEnBase(int valide)
{
    // Each flag is the name of a column of order_state and is set to 1; the columns not named keep
    // their default. A new flag must therefore match a column exactly.
    const struct {
        qint64 id;
        const char* nom;
        QStringList drapeaux;
    } etats[] = {{1, "En attente du paiement par chèque", {"send_email"}},
                 {4, "Expédié", {"send_email", "invoice", "delivery", "shipped", "logable", "paid", "pdf_invoice", "pdf_delivery"}},
                 {10, "Paiement à distance accepté", {"logable", "paid"}},
                 {11, "Annulée", {}}};
    for (const auto& e : etats) {
        Ligne ligne{{QStringLiteral("id_order_state"), e.id}, {QStringLiteral("color"), QStringLiteral("#4169E1")}};
        for (const QString& drapeau : e.drapeaux)
            ligne.inserer(drapeau, 1);
        base().inserer(QStringLiteral("order_state"), ligne);
        // The name is stored in language 1, the one in use here; the refusal message later has to
        // contain it. fromUtf8 is needed for the accents.
        base().inserer(QStringLiteral("order_state_lang"), {{QStringLiteral("id_order_state"), e.id},
                                                            {QStringLiteral("id_lang"), 1},
                                                            {QStringLiteral("name"), QString::fromUtf8(e.nom)},
                                                            {QStringLiteral("template"), QStringLiteral("")}});
    }
    insererCommandeEnBase(4, 1);
    // The insert helper leaves valid out, so it is set in a second step.
    base().executer(QStringLiteral("UPDATE ps_orders SET valid = ? WHERE id_order = 4"), {valide});
    // The same order, customer and state as in the base, so both sides start equal.
    stockerSansLignes(4, 2, 1);
    // Clears the requests and messages of the preparation, so that the tests count only those of
    // the state change.
    boutique.viderRequetes();
    env.debug->viderMessages();
}

// Through the database alone a state is taken as the shop takes it: the history row, the
// current state and `valid` from the state's "logable" flag. A state that asks the shop for an
// invoice, a slip, an e-mail or a stock movement is refused with its reason, nothing changed in
// the shop nor locally.
TEST_F(ServiceCommandesTest, UnChangementDEtatParLaBaseSeuleFaitCeQueFaitLaBoutiqueOuRien)
{
    // The profile is changed and saved again to remove the web service road. With it, the shipped
    // state would be handed to the shop instead of being refused.
    Serveur courant = connecter(MethodeOperation::baseDonnees);
    courant.modeConnexion = ModeConnexion::bddSeul;
    env.enregistrer(courant, true);
    struct Cas {
        const char* nom;
        qint64 etat;
        std::optional<int> valide; // none: refused, the order kept as it was
    };
    // State 10 has the logable flag and makes the order valid; state 11 has no flag and makes it
    // invalid; state 4 asks for work that only the shop can do.
    for (const Cas& c : {Cas{"paiement à distance accepté", 10, 1}, Cas{"annulée sans courriel", 11, 0},
                         Cas{"expédiée", 4, std::nullopt}}) {
        SCOPED_TRACE(c.nom);
        // Each case inserts the same states and the same order 4, so rows left by the case before
        // would collide on their keys.
        base().vider();
        // The order starts with the other validity than the one the state gives.
        const int valideAvant = c.valide ? 1 - *c.valide : 1;
        // State 10 should give 1, so its order starts at 0; state 11 should give 0 and starts at
        // 1. A valid column that was never written is thus noticed. The refused order starts at 1
        // and has to stay there.
        preparerEtatsEnBase(valideAvant);

        std::optional<QString> refus;
        // Caught by hand because the text of the refusal is examined below, and because the
        // accepted cases must not throw at all.
        try {
            attendre(commandes->modifierStatutCommande(4, c.etat));
        } catch (const std::exception& e) {
            refus = texteErreur(e);
        }

        // value(0) gives an empty row when there is none, so a lost order fails the checks on its
        // state instead of ending in a bad access.
        const Ligne commande =
            base().lire(QStringLiteral("SELECT current_state, valid FROM ps_orders WHERE id_order = 4")).value(0);
        const QList<Ligne> historique = base().lire(QStringLiteral("SELECT id_order_state FROM ps_order_history"));
        // Holds for accepted and refused states alike: with the database alone nothing may be
        // posted to the web service.
        EXPECT_TRUE(requetesDe(QStringLiteral("POST"), QStringLiteral("/api/")).isEmpty());
        if (c.valide) {
            EXPECT_FALSE(refus.has_value()) << refus->toStdString();
            EXPECT_EQ(commande.valeur(QStringLiteral("current_state")).toLongLong(), c.etat);
            EXPECT_EQ(commande.valeur(QStringLiteral("valid")).toInt(), *c.valide);
            // Exactly one history row for one change of state.
            ASSERT_EQ(historique.size(), 1);
            EXPECT_EQ(historique[0].valeur(QStringLiteral("id_order_state")).toLongLong(), c.etat);
            EXPECT_EQ(etatLocal(4), c.etat);
            // The checks below are for the refused state only.
            continue;
        }
        ASSERT_TRUE(refus.has_value());
        // The message must name the state as the shop does, so that the user knows which one was
        // refused.
        EXPECT_TRUE(refus->contains(QStringLiteral("Expédié"))) << refus->toStdString();
        // The last part of each translation key is one job that the shipped state asks of the
        // shop; the refusal has to list all four, not just the first.
        for (const char* raison : {"facture", "bon_livraison", "email", "stock"})
            EXPECT_TRUE(refus->contains(traduire(QStringLiteral("commandes_clients.travaux_boutique.") + QLatin1String(raison))))
                << raison;
        EXPECT_EQ(commande.valeur(QStringLiteral("current_state")).toLongLong(), 1);
        EXPECT_EQ(commande.valeur(QStringLiteral("valid")).toInt(), valideAvant);
        // The refusal must come before the first write: a history row without the matching state
        // would leave the order inconsistent.
        EXPECT_TRUE(historique.isEmpty());
        EXPECT_EQ(etatLocal(4), 1);
    }
}

// A profile with a web service hands such a state to the shop through it: the shop does its
// work, the database road writes nothing of its own.
TEST_F(ServiceCommandesTest, UnEtatQuiDemandeLaBoutiquePasseParSonServiceWeb)
{
    // The profile stays as connecter gives it, with its web service, unlike the test above; the
    // same state 4 is now accepted.
    connecter(MethodeOperation::baseDonnees);
    preparerEtatsEnBase(0);

    attendre(commandes->modifierStatutCommande(4, 4));

    EXPECT_EQ(requetesDe(QStringLiteral("POST"), QStringLiteral("/api/order_histories")).size(), 1);
    // The double and the base both have an order 4, so each side can be checked: the change
    // arrives at the double.
    EXPECT_EQ(boutique.element(QStringLiteral("orders"), 4)->champs.valeur(QStringLiteral("current_state")).toLongLong(), 4);
    // The history belongs to the shop here; a row written by the program as well would record the
    // same change twice.
    EXPECT_EQ(base().compter(QStringLiteral("order_history")), 0);
    EXPECT_EQ(etatLocal(4), 4);
}

// Through the database, customer and order dates are the shop's local times (its PS_TIMEZONE),
// as its own code writes them, whatever the database server's zone. Kiritimati is fourteen
// hours ahead of UTC all year.
TEST_F(ServiceCommandesTest, LesDatesEcritesParLaBaseSontALHeureDeLaBoutique)
{
    // The time zone is in place before the connection, so it can be found whenever the service
    // looks for it.
    base().inserer(QStringLiteral("configuration"),
                   {{QStringLiteral("name"), QStringLiteral("PS_TIMEZONE")},
                    {QStringLiteral("value"), QStringLiteral("Pacific/Kiritimati")},
                    {QStringLiteral("date_add"), QStringLiteral("2024-01-01 00:00:00")},
                    {QStringLiteral("date_upd"), QStringLiteral("2024-01-01 00:00:00")}});
    Serveur courant = connecter(MethodeOperation::baseDonnees);
    // With the database alone the program writes the dates itself; no shop code does it in its
    // place.
    courant.modeConnexion = ModeConnexion::bddSeul;
    env.enregistrer(courant, true);
    preparerEtatsEnBase(0);
    // The UTC clock moved forward by fourteen hours shows the time in Kiritimati: 11:00 UTC
    // becomes 01:00 on the next day. The value is still labelled UTC, as are the dates compared
    // with it below.
    const QDateTime avant = QDateTime::currentDateTimeUtc().addSecs(14 * 3600);

    const Client cree = attendre(clients->ajouterClient(true, std::nullopt, QStringLiteral("ana@example.test"), 2, 1,
                                                        false, QStringLiteral("Lopez"), QStringLiteral("secret-5"),
                                                        QStringLiteral("Ana")));
    const QString id = QString::number(cree.idClient);
    // Each write, and the statement reading the date it wrote.
    QList<std::pair<const char*, QString>> lectures{
        {"création du client", QStringLiteral("SELECT date_add AS d FROM ps_customer WHERE id_customer = ") + id}};
    attendre(clients->modifierClientParChamp(QStringLiteral("nom"), cree.idClient, QStringLiteral("Lopes")));
    lectures.append({"modification du client", QStringLiteral("SELECT date_upd AS d FROM ps_customer WHERE id_customer = ") + id});
    // State 10 only has the flags logable and paid, so it is accepted without the shop. The
    // prepared order is dated 2024: a date_upd that was not rewritten falls far below the lower
    // bound.
    attendre(commandes->modifierStatutCommande(4, 10));
    lectures.append({"état de la commande", QStringLiteral("SELECT date_upd AS d FROM ps_orders WHERE id_order = 4")});
    lectures.append({"historique", QStringLiteral("SELECT date_add AS d FROM ps_order_history WHERE id_order = 4")});
    const QDateTime apres = QDateTime::currentDateTimeUtc().addSecs(14 * 3600);

    for (const auto& [nom, requete] : lectures) {
        SCOPED_TRACE(nom);
        // The date is read as text, so no driver can shift it to another zone. Each statement
        // names its column d, and MariaDB requires the alias x on the inner query.
        const QList<Ligne> lu = base().lire(QStringLiteral("SELECT CAST(d AS CHAR) AS d FROM (") + requete + QStringLiteral(") x"));
        ASSERT_EQ(lu.size(), 1);
        // The shop's wall clock read as if it were UTC lies between the two readings.
        QDateTime date = QDateTime::fromString(lu[0].valeur(QStringLiteral("d")).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // setTimeZone keeps the clock reading and changes only the zone. Left in local time, the
        // date would be compared with a shift that depends on the machine.
        date.setTimeZone(QTimeZone::utc());
        // The text has whole seconds only: a write at 10:00:00.7 reads back as 10:00:00, earlier
        // than a start at 10:00:00.5. The second of margin absorbs this.
        EXPECT_GE(date, avant.addSecs(-1)) << date.toString(Qt::ISODate).toStdString();
        EXPECT_LE(date, apres.addSecs(1)) << date.toString(Qt::ISODate).toStdString();
    }
}

// The local state may change only once the shop has accepted the change; otherwise the list would
// show a state that the shop never took.
TEST_F(ServiceCommandesTest, UnChangementDEtatRefuseEstUneErreurEtLeCacheGardeLEtatDeLaBoutique)
{
    connecter(MethodeOperation::api);
    stockerSansLignes(4, 2, 1);
    // The history post is the one request that changes the state, so refusing it is enough to make
    // the change fail.
    refuser(QStringLiteral("POST"), QStringLiteral("/api/order_histories"));

    EXPECT_ANY_THROW(attendre(commandes->modifierStatutCommande(4, 2)));

    EXPECT_EQ(boutique.element(QStringLiteral("orders"), 4)->champs.valeur(QStringLiteral("current_state")).toLongLong(), 1);
    EXPECT_EQ(etatLocal(4), 1);
    EXPECT_TRUE(messagesDe(QStringLiteral("ServiceCommandes"), NiveauDebug::succes).isEmpty());
    const QStringList erreurs = messagesDe(QStringLiteral("ServiceCommandes"), NiveauDebug::erreur);
    ASSERT_EQ(erreurs.size(), 1) << env.journal().join(u'\n').toStdString();
    // The status of the refused answer has to appear in the message, so that the log tells why.
    EXPECT_TRUE(erreurs.first().contains(QStringLiteral("500")));
}

// The first read finds nothing stored and asks the shop; the second is answered by the store.
TEST_F(ServiceCommandesTest, LesCommandesDUnClientSontRecupereesPuisGardees)
{
    connecter(MethodeOperation::api);

    const QList<Commande> recues = attendre(commandes->lireCommandesClient(3));

    ASSERT_EQ(recues.size(), 1);
    EXPECT_EQ(recues.first().idCommande, 5);
    // Read from the store directly, which shows that the order was kept and not only returned.
    EXPECT_EQ(attendre(commandesLocales->lireCommandesClient(3, 1)).size(), 1);
    boutique.viderRequetes();
    EXPECT_EQ(attendre(commandes->lireCommandesClient(3)).size(), 1);
    EXPECT_TRUE(boutique.requetes().isEmpty());

    // A customer without orders anywhere: an empty answer, nothing stored.
    EXPECT_TRUE(attendre(commandes->lireCommandesClient(99)).isEmpty());
}

// Reading the orders also fills what is needed to show them: the customers and the states. A later
// read by shop then works from the store.
TEST_F(ServiceCommandesTest, LaListeSeLitParBoutiqueEtChargeLesClientsAbsents)
{
    connecter(MethodeOperation::api);

    // Called without a list of shops, it gives the orders of both shops.
    const QList<Commande> toutes = attendre(commandes->obtenirCommandes());

    EXPECT_EQ(toutes.size(), 2);
    // The customers were loaded with them, so that the orders are named.
    EXPECT_GT(attendre(clients->compterClients()), 0);
    EXPECT_FALSE(attendre(commandesLocales->lireStatutsCommande(1)).isEmpty());
    boutique.viderRequetes();
    QList<qint64> ids;
    for (const Commande& c : attendre(commandes->obtenirCommandes(QList<qint64>{2})))
        ids.append(c.idCommande);
    // Of the two stored orders only order 5 belongs to shop 2.
    EXPECT_EQ(ids, QList<qint64>{5});
    EXPECT_TRUE(boutique.requetes().isEmpty());
}

// The database road has to choose the language in its own query, since order_state_lang holds one
// row for each language.
TEST_F(ServiceCommandesTest, LaBaseDonneLesCommandesEtLesEtatsDeLaLangueChoisie)
{
    connecter(MethodeOperation::baseDonnees);
    insererCommandeEnBase(1, 2);
    base().inserer(QStringLiteral("order_state"), {{QStringLiteral("id_order_state"), 2}, {QStringLiteral("color"), QStringLiteral("#3498D8")},
                                                   {QStringLiteral("unremovable"), 1}, {QStringLiteral("paid"), 1},
                                                   {QStringLiteral("deleted"), 0}});
    // The same state gets a name in both languages, so a read that ignores the language would give
    // two rows or the wrong name.
    for (const auto& [langue, nom] : {std::pair<qint64, const char*>{1, "Paiement accepté"}, {2, "Payment accepted"}})
        base().inserer(QStringLiteral("order_state_lang"),
                       {{QStringLiteral("id_order_state"), 2}, {QStringLiteral("id_lang"), langue},
                        {QStringLiteral("name"), QString::fromUtf8(nom)}, {QStringLiteral("template"), QStringLiteral("payment")}});
    // Chosen before the orders are read, because that read also stores the states in the selected
    // language.
    selectionnerLangue(2);

    const QList<Commande> lues = attendre(commandes->obtenirCommandes());

    ASSERT_EQ(lues.size(), 1);
    EXPECT_EQ(lues.first().idCommande, 1);
    const QList<StatutCommande> statuts = attendre(commandesLocales->lireStatutsCommande(2));
    // One state, not two: the French name must not come in as a second row.
    ASSERT_EQ(statuts.size(), 1);
    EXPECT_EQ(statuts.first().nom, QStringLiteral("Payment accepted"));
    // Orders and states both came from MariaDB; the web service was not asked.
    EXPECT_TRUE(boutique.requetes().isEmpty());
}

} // namespace
} // namespace tests
