// The order detail and the customer detail with its editor, as the user reaches them: a state
// chip sends one state change and shows its success; the discount row only above 0; a
// newsletter-only edit sends one change (also for an address the strict rule would refuse);
// a cleared birthday; a deletion hands the id back and the list drops the customer.
#include "fixture_ecrans_ventes.h"
#include "support/attente_condition.h"
#include "support/espion_snackbars.h"
#include "support/langue_interface.h"

#include "presentation/screens/commandes_clients/detail_client_screen.h"
#include "presentation/screens/commandes_clients/detail_commande_screen.h"
#include "presentation/screens/commandes_clients/dialog_ajout_client.h"
#include "presentation/widgets/dialog_confirmation.h"
#include "presentation/widgets/interrupteur_formulaire.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

namespace tests {
namespace {

// The helpers play the user's part with mouse and key events on the fixture's screen, and find
// widgets by object name. Two of them return a pointer, so they report failure with nullptr and
// the calling test must assert on it before going on.
class FichesVentesTest : public EcransVentesTest {
protected:
    // The customers tab, loaded, then the customer's detail by a double-click on its row.
    DetailClientScreen* ouvrirFicheClient(qint64 idClient)
    {
        // A fatal assertion ends only the function it stands in, so a failure inside ouvrirEcran
        // has to be looked for here. This helper returns a pointer and can't use ASSERT_ itself,
        // which needs a void function.
        ouvrirEcran();
        if (HasFatalFailure())
            return nullptr;
        // The click goes to the tab bar itself, at the centre of tab 1, since the bar is the
        // widget that receives mouse events for its tabs.
        QTabBar* barre = ecran->findChild<QTabWidget*>()->tabBar();
        QTest::mouseClick(barre, Qt::LeftButton, {}, barre->tabRect(1).center());
        GrilleDonnees* g = grille("grilleClients");
        // The rows arrive through the event loop, which qWaitFor keeps running for up to 8
        // seconds. Searching the column before that would find no customer.
        if (!QTest::qWaitFor([&] { return g->nombreLignes() > 0; }, 8000))
            return nullptr;
        // The id is compared as text, as the grid shows it, and its position in the displayed
        // column is the row to double-click. A customer who is not shown gives -1, which becomes
        // nullptr below.
        const int ligne = static_cast<int>(
            colonneAffichee(g, QStringLiteral("id_customer")).indexOf(QString::number(idClient)));
        if (ligne < 0)
            return nullptr;
        doubleCliquer(g, ligne);
        auto* fiche = qobject_cast<DetailClientScreen*>(pageCourante());
        // The page is there before its data: the e-mail label is taken as the sign that the
        // customer's body has been drawn. The page is returned after the wait whatever its
        // outcome, so a test that needs a label still looks for it.
        if (fiche)
            tests::attendreAuPlus([&] { return fiche->findChild<QLabel*>(QStringLiteral("emailClient")) != nullptr; }, 8000);
        return fiche;
    }

    // The editor opened from the detail's edit button.
    DialogAjoutClient* ouvrirEditeur(DetailClientScreen* fiche)
    {
        // The click is handled before mouseClick returns, so the editor can be searched for at
        // once among the children of the detail. Only its appearance on screen is waited for.
        auto* modifier = fiche->findChild<QToolButton*>(QStringLiteral("boutonModifierClient"));
        QTest::mouseClick(modifier, Qt::LeftButton);
        auto* dialogue = fiche->findChild<DialogAjoutClient*>();
        if (dialogue)
            tests::attendreAuPlus([&] { return dialogue->isVisible(); }, 2000);
        return dialogue;
    }

    // The editor opened from the detail, its newsletter switch flipped by Space and confirmed,
    // then closed.
    void basculerNewsletter(DetailClientScreen* fiche)
    {
        // The assertions below stop this helper, not the test that calls it, which is why its
        // callers wrap it in ASSERT_NO_FATAL_FAILURE.
        DialogAjoutClient* dialogue = ouvrirEditeur(fiche);
        ASSERT_NE(dialogue, nullptr);
        auto* newsletter = dialogue->findChild<InterrupteurFormulaire*>(QStringLiteral("interrupteurNewsletter"));
        newsletter->setFocus();
        QTest::keyClick(newsletter, Qt::Key_Space);
        QTest::mouseClick(dialogue->findChild<QPushButton*>(QStringLiteral("boutonConfirmerClient")), Qt::LeftButton);
        // The editor may be gone or just hidden when the change is written. The search comes first
        // so that a deleted dialog is never dereferenced; the message is evaluated only on
        // failure, when the dialog is still there and its e-mail error may tell why.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !fiche->findChild<DialogAjoutClient*>() || !dialogue->isVisible(); }, 8000))
            << dialogue->findChild<QLabel*>(QStringLiteral("erreurEmail"))->text().toStdString();
    }

    // Read afresh from the shop's record at each call, so a test empties that record just before
    // the edit it wants to count. An edit carries the customer's id at the end of its path, as in
    // /api/customers/2.
    QList<RequeteRecue> puts() const { return requetesDe(QStringLiteral("PUT"), QStringLiteral("/api/customers")); }
};

TEST_F(FichesVentesTest, UnePucheDEtatEnvoieUnSeulChangementEtMontreSonSucces)
{
    // The order used here has id 4 and starts in state 1. The test goes from the list to its
    // detail, then clicks the chip of state 1 and the chip of state 2.
    ouvrirEcran();
    ASSERT_FALSE(HasFatalFailure());
    GrilleDonnees* g = grille("grilleCommandes");
    doubleCliquer(g, static_cast<int>(colonneAffichee(g, QStringLiteral("reference")).indexOf(QStringLiteral("XKBKNABJK"))));
    auto* detail = qobject_cast<DetailCommandeScreen*>(pageCourante());
    ASSERT_NE(detail, nullptr);
    // The chips come with the loaded order, so the one for state 2 also tells that the detail is
    // ready to be clicked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return detail->findChild<QPushButton*>(QStringLiteral("chipStatut2")); }, 8000));
    // Whatever was requested while opening the pages is dropped, so the count below covers the two
    // chip clicks alone.
    boutique.viderRequetes();

    // The chip of the current state does nothing; another one changes the state.
    QTest::mouseClick(detail->findChild<QPushButton*>(QStringLiteral("chipStatut1")), Qt::LeftButton);
    // Both clicks are made before anything is counted: the single request expected below proves at
    // once that the current state's chip sent nothing and that this one sent its change.
    QTest::mouseClick(detail->findChild<QPushButton*>(QStringLiteral("chipStatut2")), Qt::LeftButton);
    // The expected message is built from the same translation key with its two parameters, order 4
    // and state 2, so it holds in whatever language the test runs.
    const QString attendu = traduire(QStringLiteral("messages_debug.statut_commande_modifie"),
                                     {{QStringLiteral("id"), QStringLiteral("4")}, {QStringLiteral("statut"), QStringLiteral("2")}});
    EXPECT_TRUE(QTest::qWaitFor([&] { return texteSnackBar(detail).contains(attendu); }, 5000)) << texteSnackBar(detail).toStdString();
    EXPECT_EQ(requetesDe(QStringLiteral("POST"), QStringLiteral("/api/order_histories")).size(), 1);
    // The chip is searched for again at each turn, and not kept in a variable, because a redraw of
    // the detail may replace the button that was clicked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return detail->findChild<QPushButton*>(QStringLiteral("chipStatut2")) &&
                                             detail->findChild<QPushButton*>(QStringLiteral("chipStatut2"))->isChecked(); }, 3000));
    EXPECT_EQ(detail->findChild<QLabel*>(QStringLiteral("badgeStatut"))->text(), QStringLiteral("Paiement accepté"));
}

// The totals block of an order, every line with tax and in the order's currency, adds up to
// its total; the wrapping and discount lines only above zero.
TEST_F(FichesVentesTest, LeBlocDesTotauxSAdditionneDansLaDeviseDeLaCommande)
{
    // No order is read from the shop here: each case builds its own in memory and hands it to the
    // detail, so the amounts are fully under the test's control.
    ouvrirAccueil();
    ASSERT_FALSE(HasFatalFailure());
    // The entries of attendus follow the order of noms below; the two lists are read with the same
    // index.
    struct Cas {
        const char* nom;
        std::optional<QString> devise;
        double produitsTtc, livraisonHt, livraisonTtc, emballageTtc, remiseTtc, total;
        QStringList attendus; // products, shipping, wrapping, discounts, total ("" for no line)
    };
    // The totals add up from the amounts with tax: 12.90 + 8.40 = 21.30 in the first case, and
    // 50.00 + 4.90 + 2.00 - 5.00 = 51.90 in the second, where the discount is given as a positive
    // amount and shown with a minus sign.
    const QList<Cas> cas{
        {"euros, livraison taxée", QStringLiteral("EUR"), 12.9, 7.0, 8.4, 0.0, 0.0, 21.3,
         {"12,90 €", "8,40 €", "", "", "21,30 €"}},
        {"dollars, emballage et remise", QStringLiteral("USD"), 50.0, 4.0, 4.9, 2.0, 5.0, 51.9,
         {"50,00 USD", "4,90 USD", "2,00 USD", "-5,00 USD", "51,90 USD"}},
    };
    for (const Cas& c : cas) {
        // Names the case in the message of a failure, since the assertions below are shared by
        // both.
        SCOPED_TRACE(c.nom);
        Commande commande;
        commande.idCommande = 70;
        commande.reference = QStringLiteral("REM70");
        commande.codeDevise = c.devise;
        // The amounts without tax are set to other values than those with tax, here 12.90 / 1.2 =
        // 10.75, so that a line drawn from the wrong field shows a figure the test does not
        // expect.
        commande.totalProducts = c.produitsTtc / 1.2;
        commande.totalProductsWt = c.produitsTtc;
        // This field gets the amount without tax too: a shipping line drawn from it would read
        // 7,00 € where 8,40 € is expected.
        commande.totalShipping = c.livraisonHt;
        commande.totalShippingTaxExcl = c.livraisonHt;
        commande.totalShippingTaxIncl = c.livraisonTtc;
        commande.totalWrappingTaxIncl = c.emballageTtc;
        commande.totalDiscounts = c.remiseTtc / 1.2;
        commande.totalDiscountsTaxIncl = c.remiseTtc;
        commande.totalPaidTaxIncl = c.total;
        LigneCommande ligne;
        ligne.nomProduit = QStringLiteral("Bol");
        ligne.quantite = 2;
        // Two units share the products total, so that the line agrees with it: 12.90 / 2 = 6.45
        // each in the first case.
        ligne.prixUnitaireTtc = c.produitsTtc / 2;
        ligne.totalTtc = c.produitsTtc;
        commande.lignes = {ligne};
        auto* detail = new DetailCommandeScreen(70, commande);
        // The page goes on the navigator of the pile's first page, as an opened order would. Its
        // labels are then read without a wait, since the order was given to the constructor.
        NavigateurPages::de(pile->widget(0))->empiler(detail);
        const QStringList noms{"totalProduits", "totalLivraison", "totalEmballage", "totalRemises", "totalTtc"};
        for (int i = 0; i < noms.size(); ++i) {
            // A line that is not drawn has no label and reads as a null QString, which Qt holds
            // equal to the empty text in attendus. This is how the missing wrapping and discount
            // lines of the first case are checked.
            const auto* valeur = detail->findChild<QLabel*>(noms[i]);
            EXPECT_EQ(valeur ? valeur->text() : QString(), c.attendus[i]) << noms[i].toStdString();
        }
        // Popped before the next case, so that the second detail is not laid over the first.
        NavigateurPages::de(pile->widget(0))->depiler(detail);
        QApplication::processEvents();
    }
}

// A customer's total spent counts its valid orders only, each at its currency's rate (25.00 USD
// at 1.25 is 20.00): order 4 awaits its payment, 6 is canceled, 7 failed its payment. Its orders
// list each amount in its own currency.
TEST_F(FichesVentesTest, LeTotalDepenseNeCompteQueLesCommandesValides)
{
    // The values are the order's id, its customer, whether it is valid, its amount, its currency
    // (1 for euros, 2 for dollars) and its state. Orders 6 and 9 are valid, 7 and 8 are not. They
    // are added before the page opens, so that its first load finds them.
    for (const CommandeDouble& c : {CommandeDouble{6, 2, true, 25.0, 2, 2}, CommandeDouble{7, 2, false, 99.0, 1, 6},
                                    CommandeDouble{8, 2, false, 40.0, 2, 8}, CommandeDouble{9, 2, true, 10.0, 1, 5}})
        ajouterCommande(c);
    DetailClientScreen* fiche = ouvrirFicheClient(2);
    ASSERT_NE(fiche, nullptr);
    QLabel* total = nullptr;
    // The lambda keeps the label it finds in total, so the pointer can be used once the wait has
    // succeeded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (total = fiche->findChild<QLabel*>(QStringLiteral("statDepenseValeur"))); }, 8000));
    // Order 6 brings 25.00 / 1.25 = 20.00 and order 9 brings 10.00. The 99.00 and 40.00 of orders
    // 7 and 8 are left out, as is the 61.80 of the order the shop already held.
    EXPECT_EQ(total->text(), QStringLiteral("30,00 €"));
    QStringList montants;
    // The list is emptied at each turn, or the amounts of several turns would pile up. Five are
    // awaited: the four orders added above and the one that was there.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        montants.clear();
        for (const QLabel* l : fiche->findChildren<QLabel*>(QStringLiteral("montantCommande")))
            montants.append(l->text());
        return montants.size() == 5;
    }, 8000)) << montants.join(u'|').toStdString();
    // Sorted as text, so that the comparison holds whatever the order of the rows on the page.
    montants.sort();
    EXPECT_EQ(montants, (QStringList{"10,00 €", "25,00 USD", "40,00 USD", "61,80 €", "99,00 €"}));
}

// The order's date in the words of the interface language, never French month names in English.
TEST_F(FichesVentesTest, LaDateDeLaCommandeSuitLaLangueDeLInterface)
{
    ouvrirEcran();
    ASSERT_FALSE(HasFatalFailure());
    // One order and one instant for the three languages: the day, month, year and time stay the
    // same, and just the words and their arrangement may differ.
    const struct {
        const char* langue;
        QString attendu;
    } cas[] = {{"fr", QStringLiteral("30 janvier 2025 à 09:12")},
               {"en", QStringLiteral("30 January 2025 at 09:12")},
               {"es", QStringLiteral("30 de enero de 2025, 09:12")}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.langue);
        // The language is set before the page is opened, so the date is drawn in it from the
        // start; changing it under an open page is tested further down.
        const LangueInterface langue(QString::fromLatin1(c.langue));
        GrilleDonnees* g = grille("grilleCommandes");
        doubleCliquer(g, static_cast<int>(colonneAffichee(g, QStringLiteral("reference")).indexOf(QStringLiteral("XKBKNABJK"))));
        auto* detail = qobject_cast<DetailCommandeScreen*>(pageCourante());
        ASSERT_NE(detail, nullptr);
        QLabel* date = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (date = detail->findChild<QLabel*>(QStringLiteral("dateCommande"))); }, 8000));
        EXPECT_EQ(date->text(), c.attendu);
        // The detail is popped so that the order list is the current page again and the next turn
        // can double-click the same row.
        NavigateurPages::de(detail)->depiler(detail);
        QApplication::processEvents();
    }
}

// Customer 2 and customer 9, whose address ends in ".online" and holds a "+": switching only
// the newsletter sends that one field, and the detail then the list show the edited customer.
TEST_F(FichesVentesTest, NeChangerQueLaNewsletterEnvoieUnSeulChamp)
{
    // Each customer goes through the whole path: open, edit, read the detail, go back, read the
    // list.
    for (const qint64 idClient : {2, 9}) {
        SCOPED_TRACE(idClient);
        DetailClientScreen* fiche = ouvrirFicheClient(idClient);
        ASSERT_NE(fiche, nullptr);
        // The starting value is read from the page, not assumed: the two customers need not start
        // alike, and what is expected below is the opposite of this one.
        const bool avant = fiche->findChild<QLabel*>(QStringLiteral("newsletterClient"))->text() == traduire(QStringLiteral("commun.oui"));
        // Emptied after the page has loaded and before the editor opens, so that the count of
        // changes covers this edit alone.
        boutique.viderRequetes();
        ASSERT_NO_FATAL_FAILURE(basculerNewsletter(fiche));

        // Asserted before first() is called, which must not be used on an empty list.
        ASSERT_EQ(puts().size(), 1);
        const QString corps = QString::fromUtf8(puts().first().corps);
        // A customer who had the newsletter must be sent with 0, one who had not with 1. The value
        // may be written bare or in a CDATA section, which mean the same in XML, so both are
        // accepted.
        EXPECT_TRUE(corps.contains(avant ? QStringLiteral("<newsletter>0</newsletter>") : QStringLiteral("<newsletter>1</newsletter>"))
                    || corps.contains(avant ? QStringLiteral("<newsletter><![CDATA[0]]></newsletter>")
                                            : QStringLiteral("<newsletter><![CDATA[1]]></newsletter>")))
            << corps.toStdString();
        // The body is rebuilt: the former one goes once the event loop runs.
        const QString nouveau = traduire(avant ? QStringLiteral("commun.non") : QStringLiteral("commun.oui"));
        // While two bodies exist, a single search could return the label of the old one. The wait
        // therefore ends when one label is left and it holds the new word.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const auto labels = fiche->findChildren<QLabel*>(QStringLiteral("newsletterClient"));
            return labels.size() == 1 && labels.first()->text() == nouveau;
        }, 3000));

        // Back: the list holds the edited customer.
        QTest::mouseClick(fiche->findChild<QToolButton*>(QStringLiteral("boutonRetourFicheClient")), Qt::LeftButton);
        EXPECT_EQ(pageCourante(), ecran);
        // Read from the customers' bloc, by id, not from the grid's text. A customer missing from
        // it counts as a failure, as the loop then falls through to false.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (const Client& c : clientsBloc->clients()) {
                if (c.idClient == idClient)
                    return c.newsletter != avant;
            }
            return false;
        }, 3000));
        // ouvrirFicheClient opens the screen again at the next turn, so this turn's pages are
        // removed first. The pointer belongs to the fixture and is cleared so that it does not
        // dangle.
        delete pile;
        pile = nullptr;
        QApplication::processEvents();
    }
}

// While the change is written the confirm button turns a spinner in place of its text, both
// buttons are disabled and Escape is refused: the dialog closes with the written customer.
TEST_F(FichesVentesTest, PendantLEnregistrementLEditeurMontreSonIndicateurEtRefuseEchap)
{
    // The test needs to look at the editor between the click and the shop's answer, so it makes
    // that answer slow and checks the state during the delay.
    DetailClientScreen* fiche = ouvrirFicheClient(2);
    ASSERT_NE(fiche, nullptr);
    const QString avant = fiche->findChild<QLabel*>(QStringLiteral("newsletterClient"))->text();
    // A QPointer turns null when the dialog is deleted, which lets the waits below ask whether it
    // still exists without touching freed memory.
    QPointer<DialogAjoutClient> dialogue = ouvrirEditeur(fiche);
    ASSERT_TRUE(dialogue);
    // The answer to the PUT is held back for 1.2 seconds, which leaves time for the checks. It has
    // to be programmed before the confirm button is clicked.
    ReponseProgrammee lente;
    lente.condition = [](const RequeteRecue& q) { return q.methode == QStringLiteral("PUT"); };
    lente.delai = std::chrono::milliseconds(1200);
    boutique.programmer(lente);
    auto* newsletter = dialogue->findChild<InterrupteurFormulaire*>(QStringLiteral("interrupteurNewsletter"));
    newsletter->setFocus();
    QTest::keyClick(newsletter, Qt::Key_Space);
    auto* confirmer = dialogue->findChild<QPushButton*>(QStringLiteral("boutonConfirmerClient"));
    QTest::mouseClick(confirmer, Qt::LeftButton);

    // Searched for right after the click, without a wait: the editor must enter its saving state
    // while it handles the click, so that no second click can slip in.
    auto* indicateur = dialogue->findChild<QWidget*>(QStringLiteral("indicateurEnregistrementClient"));
    ASSERT_NE(indicateur, nullptr);
    EXPECT_TRUE(indicateur->isVisible());
    EXPECT_TRUE(confirmer->text().isEmpty());
    EXPECT_FALSE(confirmer->isEnabled());
    EXPECT_FALSE(dialogue->findChild<QPushButton*>(QStringLiteral("boutonAnnulerClient"))->isEnabled());
    taper(Qt::Key_Escape);
    // The event loop runs for 100 ms so that a close started by Escape would have time to show.
    // This stays well under the 1200 ms of the answer, so the dialog cannot have closed because
    // the write ended.
    QTest::qWait(100);
    ASSERT_TRUE(dialogue);
    EXPECT_TRUE(dialogue->isVisible());

    // Now the answer arrives and the dialog closes by itself. The null test comes first, as the
    // dialog may be deleted and not just hidden.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogue || !dialogue->isVisible(); }, 8000));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const auto labels = fiche->findChildren<QLabel*>(QStringLiteral("newsletterClient"));
        return labels.size() == 1 && labels.first()->text() != avant;
    }, 3000));
}

// What the shop holds is shown as written: a name that looks like markup keeps its signs.
TEST_F(FichesVentesTest, UnNomQuiRessembleADuBalisageSAfficheTelQuel)
{
    // Changed in the shop before the page is opened, so that the name reaches the screen by the
    // ordinary load.
    boutique.modifierChamp(QStringLiteral("customers"), 3, QStringLiteral("firstname"), QStringLiteral("<i>Zoé</i>"));
    DetailClientScreen* fiche = ouvrirFicheClient(3);
    ASSERT_NE(fiche, nullptr);
    for (const char* nom : {"titrePage", "nomClient"}) {
        SCOPED_TRACE(nom);
        const auto* etiquette = fiche->findChild<QLabel*>(QLatin1String(nom));
        ASSERT_NE(etiquette, nullptr);
        // The space at the end of the expected start shows that the last name follows. This alone
        // does not prove the display, because text() gives back the raw string even when a label
        // draws it as rich text.
        ASSERT_TRUE(etiquette->text().startsWith(QStringLiteral("<i>Zoé</i> ")));
        // Drawn as markup the tags would take no room.
        EXPECT_GE(etiquette->sizeHint().width(), QFontMetrics(etiquette->font()).horizontalAdvance(etiquette->text()));
    }
}

// On the database road the same edit writes the shop's table directly: of the customer's row,
// only the newsletter and the time of the change move, and the shop's web service hears nothing.
TEST_F(FichesVentesTest, NeChangerQueLaNewsletterParLaBaseNeChangeQueCetteColonne)
{
    // The connection is chosen before any screen is opened, so that the reading and the writing
    // both go by the database.
    connecter(MethodeOperation::baseDonnees);
    // The row is written straight into the table. Its newsletter starts at 0 and its date of
    // change lies in the past, so both columns are sure to differ after the edit.
    base().inserer(QStringLiteral("customer"),
                   {{QStringLiteral("id_customer"), 6}, {QStringLiteral("id_shop"), 1}, {QStringLiteral("id_gender"), 2},
                    {QStringLiteral("firstname"), QStringLiteral("Ana")}, {QStringLiteral("lastname"), QStringLiteral("Lopez")},
                    {QStringLiteral("email"), QStringLiteral("ana+boutique@atelier.online")},
                    {QStringLiteral("passwd"), QStringLiteral("$2y$10$aGFzaF9kZV9sYV9iYXNlX2RlX3Rlc3Q")},
                    {QStringLiteral("birthday"), QStringLiteral("1990-06-15")}, {QStringLiteral("newsletter"), 0},
                    {QStringLiteral("active"), 1}, {QStringLiteral("date_add"), QStringLiteral("2024-01-01 09:00:00")},
                    {QStringLiteral("date_upd"), QStringLiteral("2024-01-01 09:00:00")}});
    // Read whole, not just the newsletter, so that a change in a column nobody thought of is seen
    // too.
    const QString lecture = QStringLiteral("SELECT * FROM ps_customer WHERE id_customer = 6");
    const QList<Ligne> avant = base().lire(lecture);
    ASSERT_EQ(avant.size(), 1);

    DetailClientScreen* fiche = ouvrirFicheClient(6);
    ASSERT_NE(fiche, nullptr);
    // What was requested before the edit is dropped, so the empty record checked below speaks of
    // the edit alone.
    boutique.viderRequetes();
    ASSERT_NO_FATAL_FAILURE(basculerNewsletter(fiche));

    const QList<Ligne> apres = base().lire(lecture);
    ASSERT_EQ(apres.size(), 1);
    QStringList changees;
    // The two readings are compared column by column, by name. The names of those that moved are
    // gathered in the order of the row, which is also the order of the expected list.
    for (const auto& [colonne, valeur] : avant[0]) {
        if (apres[0].valeur(colonne) != valeur)
            changees.append(colonne);
    }
    EXPECT_EQ(changees, (QStringList{QStringLiteral("newsletter"), QStringLiteral("date_upd")}));
    EXPECT_EQ(apres[0].valeur(QStringLiteral("newsletter")).toLongLong(), 1);
    EXPECT_TRUE(boutique.requetes().isEmpty());
    // The row began with 0, so the page must end on the word for yes, in a single label once the
    // old body is gone.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const auto labels = fiche->findChildren<QLabel*>(QStringLiteral("newsletterClient"));
        return labels.size() == 1 && labels.first()->text() == traduire(QStringLiteral("commun.oui"));
    }, 3000));
}

// A customer created from the customers tab, its address tagged with "+": a password of 4
// characters is refused under its field and nothing is sent; with 5 the shop receives the
// customer, the editor closes and the list, read again, shows it.
TEST_F(FichesVentesTest, UnClientCreeDepuisLOngletArriveDansLaListe)
{
    ouvrirEcran();
    ASSERT_FALSE(HasFatalFailure());
    QTabBar* barre = ecran->findChild<QTabWidget*>()->tabBar();
    QTest::mouseClick(barre, Qt::LeftButton, {}, barre->tabRect(1).center());
    GrilleDonnees* g = grille("grilleClients");
    // The list has to be loaded before the record is emptied, or its own requests could be counted
    // among those of the creation.
    ASSERT_TRUE(QTest::qWaitFor([&] { return g->nombreLignes() > 0; }, 8000));
    boutique.viderRequetes();

    QTest::mouseClick(ecran->findChild<QToolButton*>(QStringLiteral("boutonAjouterClient")), Qt::LeftButton);
    // The dialog may be deleted once it closes, hence a QPointer that the waits below can test.
    QPointer<DialogAjoutClient> dialogue = ecran->findChild<DialogAjoutClient*>();
    ASSERT_TRUE(dialogue);
    // Each call searches the open editor by the field's name. It goes through dialogue without a
    // test, so it is to be called only while the editor exists.
    const auto champ = [&](const char* nom) { return dialogue->findChild<QLineEdit*>(QLatin1String(nom)); };
    QTest::keyClicks(champ("champPrenom"), QStringLiteral("Ines"));
    QTest::keyClicks(champ("champNom"), QStringLiteral("Garcia"));
    QTest::keyClicks(champ("champEmail"), QStringLiteral("ines.garcia+boutique@example.test"));
    QTest::keyClicks(champ("champMotDePasse"), QStringLiteral("abcd"));
    // Enter in the first name confirms, as the button does.
    QTest::keyClick(champ("champPrenom"), Qt::Key_Return);
    // The password is checked while Enter is handled, so the error is expected at once, with no
    // wait.
    auto* erreur = dialogue->findChild<QLabel*>(QStringLiteral("erreurMotDePasse"));
    EXPECT_TRUE(erreur->isVisible());
    EXPECT_EQ(erreur->text(), traduire(QStringLiteral("dialog_client.mot_de_passe_trop_court")));
    ASSERT_TRUE(dialogue->isVisible());

    // Enter in the last field typed confirms too.
    QTest::keyClicks(champ("champMotDePasse"), QStringLiteral("e"));
    QTest::keyClick(champ("champMotDePasse"), Qt::Key_Return);
    // The e-mail error is read only if the wait fails, and then the dialog is still there to be
    // asked.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialogue || !dialogue->isVisible(); }, 8000))
        << dialogue->findChild<QLabel*>(QStringLiteral("erreurEmail"))->text().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return colonneAffichee(g, QStringLiteral("email")).contains(QStringLiteral("ines.garcia+boutique@example.test"));
    }, 8000));
    // The record was emptied before the editor opened, so a single POST over both attempts proves
    // that the refused password sent nothing.
    EXPECT_EQ(requetesDe(QStringLiteral("POST"), QStringLiteral("/api/customers")).size(), 1);
}

// The shop's answer to a write it refuses, as its web service gives it.
ReponseProgrammee refusDeLaBoutique(const char* methode, const QString& chemin, const char* raison)
{
    // The condition is called after this function has returned, so it captures by value. Of
    // methode only the pointer is copied: the text must outlive the answer, as a string literal
    // does.
    ReponseProgrammee refus;
    // The path is compared whole: a creation is matched by /api/customers, while an edit needs the
    // id as well, as in /api/customers/2.
    refus.condition = [methode, chemin](const RequeteRecue& q) { return q.methode == methode && q.chemin == chemin; };
    refus.statut = 500;
    refus.entetes = {{"Content-Type", "text/xml;charset=utf-8"}};
    // The reason goes into a CDATA section, so signs such as & or < need no escaping; it must just
    // not hold "]]>", which would end the section.
    refus.corps = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<prestashop xmlns:xlink=\"http://www.w3.org/1999/xlink\">\n"
                             "<errors>\n<error>\n<code><![CDATA[141]]></code>\n<message><![CDATA[")
                  + raison + "]]></message>\n</error>\n</errors>\n</prestashop>\n";
    return refus;
}

// A creation the shop refuses keeps the editor open with every typed value, and tells the
// shop's reason over it; the same values sent again create the customer.
TEST_F(FichesVentesTest, UneCreationRefuseeGardeLEditeurEtSesSaisies)
{
    // The same dialog is confirmed twice with the same values: the first POST meets the programmed
    // refusal, the second gets the shop's ordinary answer.
    ouvrirEcran();
    ASSERT_FALSE(HasFatalFailure());
    QTabBar* barre = ecran->findChild<QTabWidget*>()->tabBar();
    QTest::mouseClick(barre, Qt::LeftButton, {}, barre->tabRect(1).center());
    GrilleDonnees* g = grille("grilleClients");
    ASSERT_TRUE(QTest::qWaitFor([&] { return g->nombreLignes() > 0; }, 8000));
    const char* raison = "The email is already used, please choose another one";
    // The refusal serves for one request: the second confirmation below is answered normally
    // without anything being removed.
    boutique.programmer(refusDeLaBoutique("POST", QStringLiteral("/api/customers"), raison));

    QTest::mouseClick(ecran->findChild<QToolButton*>(QStringLiteral("boutonAjouterClient")), Qt::LeftButton);
    QPointer<DialogAjoutClient> dialogue = ecran->findChild<DialogAjoutClient*>();
    ASSERT_TRUE(dialogue);
    const auto champ = [&](const char* nom) { return dialogue->findChild<QLineEdit*>(QLatin1String(nom)); };
    // Kept in a list so that the very values typed are those compared after the refusal.
    const QList<std::pair<const char*, QString>> saisies{{"champPrenom", QStringLiteral("Zoe")},
                                                          {"champNom", QStringLiteral("Lefevre")},
                                                          {"champEmail", QStringLiteral("zoe+tag@example.com")},
                                                          {"champMotDePasse", QStringLiteral("abcde1")}};
    for (const auto& [nom, texte] : saisies)
        QTest::keyClicks(champ(nom), texte);
    auto* confirmer = dialogue->findChild<QPushButton*>(QStringLiteral("boutonConfirmerClient"));
    // The spy must exist before the click to catch the message when it appears. It keeps the
    // texts, so one that has already left the screen can still be found.
    const EspionSnackBars snackbars(dialogue);
    QTest::mouseClick(confirmer, Qt::LeftButton);

    ASSERT_TRUE(QTest::qWaitFor([&] { return snackbars.textes.join(u' ').contains(QLatin1String(raison)); }, 8000))
        << snackbars.textes.join(u'|').toStdString();
    ASSERT_TRUE(dialogue && dialogue->isVisible());
    for (const auto& [nom, texte] : saisies)
        EXPECT_EQ(champ(nom)->text(), texte) << nom;
    // The button was disabled during the write; it must come back, or the values could not be sent
    // again.
    EXPECT_TRUE(confirmer->isEnabled());

    // The created customer brings a reload from the shop: awaited, or it would end in the next test.
    bool enCours = false;
    // Two flags are needed: a loaded state seen before any loading says nothing about the reload.
    // recharge turns true only when a loaded or failed state comes after a loading one.
    bool recharge = false;
    // The callback writes into local variables, so the object tied to the listener is local too.
    // Declared after the flags, it is destroyed before them.
    QObject contexte;
    // An error ends the wait as well as a success: what matters here is that no load is left
    // running. Whether the list is right is checked afterwards.
    clientsBloc->ecouter(&contexte, [&](const ClientsState& etat) {
        enCours = enCours || std::holds_alternative<ClientsChargement>(etat);
        recharge = recharge
                   || (enCours && (std::holds_alternative<ClientsCharges>(etat) || std::holds_alternative<ClientsErreur>(etat)));
    });
    // Nothing is typed again, so this confirmation also shows that the values kept by the editor
    // are fit to be sent.
    QTest::mouseClick(confirmer, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialogue || !dialogue->isVisible(); }, 8000));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return colonneAffichee(g, QStringLiteral("email")).contains(QStringLiteral("zoe+tag@example.com"));
    }, 8000));
    // One refused creation and one accepted, both counted because the record is not emptied
    // between them.
    EXPECT_EQ(requetesDe(QStringLiteral("POST"), QStringLiteral("/api/customers")).size(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return recharge; }, 8000));
    // Checked a second time after the reload: the customer must come from the shop's own list too,
    // and not just from what the editor handed over.
    EXPECT_TRUE(colonneAffichee(g, QStringLiteral("email")).contains(QStringLiteral("zoe+tag@example.com")));
}

// An edit the shop refuses keeps the editor open with what was typed, and tells the shop's reason.
TEST_F(FichesVentesTest, UneModificationRefuseeGardeLEditeurEtMontreLaRaison)
{
    DetailClientScreen* fiche = ouvrirFicheClient(2);
    ASSERT_NE(fiche, nullptr);
    QPointer<DialogAjoutClient> dialogue = ouvrirEditeur(fiche);
    ASSERT_TRUE(dialogue);
    const char* raison = "The email is already used, please choose another one";
    // Programmed once the editor is open and before it is confirmed. The id in the path limits the
    // refusal to an edit of customer 2.
    boutique.programmer(refusDeLaBoutique("PUT", QStringLiteral("/api/customers/2"), raison));
    auto* email = dialogue->findChild<QLineEdit*>(QStringLiteral("champEmail"));
    // With the old address selected, the first key replaces it; otherwise the new text would be
    // inserted into it.
    email->selectAll();
    QTest::keyClicks(email, QStringLiteral("luc.dupont@example.test"));
    const EspionSnackBars snackbars(dialogue);
    QTest::mouseClick(dialogue->findChild<QPushButton*>(QStringLiteral("boutonConfirmerClient")), Qt::LeftButton);

    ASSERT_TRUE(QTest::qWaitFor([&] { return snackbars.textes.join(u' ').contains(QLatin1String(raison)); }, 8000))
        << snackbars.textes.join(u'|').toStdString();
    ASSERT_TRUE(dialogue && dialogue->isVisible());
    EXPECT_EQ(email->text(), QStringLiteral("luc.dupont@example.test"));
    // The shop must still hold the address it had, which also proves that the refusal took place
    // before anything was written.
    EXPECT_EQ(boutique.element(QStringLiteral("customers"), 2)->champs.valeur(QStringLiteral("email")).toString(),
              QStringLiteral("jeanne.martin@example.test"));
    // The local copy keeps what the shop holds, for the lists and the next opening.
    const QList<Ligne> locales = attendre(env.worker->database()->requete(
        QStringLiteral("SELECT email FROM ps_customer WHERE id_customer = ?"), {2}));
    ASSERT_EQ(locales.size(), 1);
    EXPECT_EQ(locales.first().valeur(QStringLiteral("email")).toString(), QStringLiteral("jeanne.martin@example.test"));
}

// The shop's e-mail rule: what it takes is taken, what it refuses is refused before anything goes.
TEST(RegleEmailClient, AccepteCeQueLaBoutiqueAccepte)
{
    // The longest part allowed before the @ sign: these 64 characters are accepted, and the same
    // with one more "a", 65 in all, are refused.
    const QString local64(64, u'a');
    // The accepted addresses come first, with signs, an accented letter, a hyphen inside a domain
    // and a long ending. The refused ones then break one side or the other: misplaced dots, a
    // space, a second @, quotes, a domain without a dot, a hyphen at the edge of a domain label,
    // or an empty side.
    const QList<std::pair<QString, bool>> cas{
        {QStringLiteral("zoe+tag@example.com"), true},
        {QStringLiteral("jean.paul.martin@example.fr"), true},
        {QStringLiteral("o'brien@example.ie"), true},
        {QStringLiteral("a!#$%&*/=?^_`{|}~-b@example.org"), true},
        {QStringLiteral("chloé@exemple.fr"), true},
        {QStringLiteral("x@sous-domaine.example.technology"), true},
        {local64 + QStringLiteral("@example.com"), true},
        {local64 + QStringLiteral("a@example.com"), false},
        {QStringLiteral(".zoe@example.com"), false},
        {QStringLiteral("zoe.@example.com"), false},
        {QStringLiteral("zo..e@example.com"), false},
        {QStringLiteral("zoe tag@example.com"), false},
        {QStringLiteral("zoe@tag@example.com"), false},
        {QStringLiteral("\"zoe\"@example.com"), false},
        {QStringLiteral("zoe@example"), false},
        {QStringLiteral("zoe@-example.com"), false},
        {QStringLiteral("zoe@example-.com"), false},
        {QStringLiteral("zoe@example..com"), false},
        {QStringLiteral("zoe@[192.168.0.1]"), false},
        {QStringLiteral("@example.com"), false},
        {QStringLiteral("zoe@"), false},
    };
    // The rule is a static function of the editor, so the table is run without a screen or a shop.
    // The address is added to the message to tell which one failed.
    for (const auto& [adresse, acceptee] : cas)
        EXPECT_EQ(DialogAjoutClient::emailValide(adresse), acceptee) << adresse.toStdString();
}

TEST_F(FichesVentesTest, UneDateDeNaissanceEffaceeEnvoieUnTexteVideEtRevientAbsente)
{
    DetailClientScreen* fiche = ouvrirFicheClient(2);
    ASSERT_NE(fiche, nullptr);
    // Customer 2 must have a birthday at the start, or its absence at the end would prove nothing.
    ASSERT_NE(fiche->findChild<QLabel*>(QStringLiteral("naissanceClient")), nullptr);
    boutique.viderRequetes();
    DialogAjoutClient* dialogue = ouvrirEditeur(fiche);
    ASSERT_NE(dialogue, nullptr);
    // Empty until the editor emits its signal, so it serves both as the sign that the write has
    // ended and as the customer to examine.
    std::optional<Client> rendu;
    // Connected before the confirmation, since a signal emitted earlier would be lost.
    QObject::connect(dialogue, &DialogAjoutClient::clientModifie, [&rendu](const Client& c) { rendu = c; });
    QTest::mouseClick(dialogue->findChild<QToolButton*>(QStringLiteral("boutonEffacerDateNaissance")), Qt::LeftButton);
    QTest::mouseClick(dialogue->findChild<QPushButton*>(QStringLiteral("boutonConfirmerClient")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rendu.has_value(); }, 8000));

    // The birthday comes back as an empty optional, not as an empty or invalid date that other
    // code would take for a value.
    EXPECT_FALSE(rendu->dateNaissance.has_value());
    ASSERT_EQ(puts().size(), 1);
    const QString corps = QString::fromUtf8(puts().first().corps);
    // The element has to be present and empty: leaving it out would not tell the shop to erase the
    // date. XML has several ways to write an empty element, and three are accepted.
    EXPECT_TRUE(corps.contains(QStringLiteral("<birthday></birthday>")) || corps.contains(QStringLiteral("<birthday/>"))
                || corps.contains(QStringLiteral("<birthday><![CDATA[]]></birthday>")))
        << corps.toStdString();
    // The e-mail label is counted to be sure that the old body is gone. The missing birthday is
    // then that of the new body, which draws no such line without a date.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fiche->findChildren<QLabel*>(QStringLiteral("emailClient")).size() == 1 &&
                                             !fiche->findChild<QLabel*>(QStringLiteral("naissanceClient")); }, 3000));
}

TEST_F(FichesVentesTest, UneSuppressionRendLIdentifiantEtLaListeLeRetire)
{
    // The detail's delete button asks for a confirmation first, so two clicks are needed before
    // the shop is called.
    DetailClientScreen* fiche = ouvrirFicheClient(3);
    ASSERT_NE(fiche, nullptr);
    QTest::mouseClick(fiche->findChild<QToolButton*>(QStringLiteral("boutonSupprimerClient")), Qt::LeftButton);
    QPushButton* confirmer = nullptr;
    // The button is kept by the lambda and must also be visible, since a click on a dialog not yet
    // shown would not be the user's gesture.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        confirmer = fiche->findChild<QPushButton*>(QLatin1String(DialogConfirmation::nomBoutonConfirmer));
        return confirmer && confirmer->isVisible();
    }, 3000));
    QTest::mouseClick(confirmer, Qt::LeftButton);

    // Nobody clicks the back button: the detail has to leave by itself once the deletion has
    // succeeded, which puts the sales screen on top again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pageCourante() == ecran; }, 8000));
    EXPECT_EQ(requetesDe(QStringLiteral("DELETE"), QStringLiteral("/api/customers")).size(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        // The ids are compared as whole entries, so a customer 13 or 30 in the list would not be
        // mistaken for customer 3.
        return !colonneAffichee(grille("grilleClients"), QStringLiteral("id_customer")).contains(QStringLiteral("3"));
    }, 3000));
}

// The interface language changed while an order, then a customer, is open: each page draws
// itself again in the new language (titles, labels, tooltips, amounts and dates), as the pages
// under it do.
TEST_F(FichesVentesTest, LesFichesOuvertesSuiventUnChangementDeLangue)
{
    // Declared before the pages so that the test starts in French whatever ran before. The later
    // changes go through Traductions directly, under pages that are already open.
    LangueInterface langue(QStringLiteral("fr"));
    ouvrirEcran();
    ASSERT_FALSE(HasFatalFailure());
    GrilleDonnees* g = grille("grilleCommandes");
    doubleCliquer(g, static_cast<int>(colonneAffichee(g, QStringLiteral("reference")).indexOf(QStringLiteral("XKBKNABJK"))));
    auto* commande = qobject_cast<DetailCommandeScreen*>(pageCourante());
    ASSERT_NE(commande, nullptr);
    // A label that is not there reads as empty text, so the waits can go on polling while a page
    // is redrawn instead of dereferencing null.
    const auto label = [](QWidget* page, const char* nom) {
        auto* l = page->findChild<QLabel*>(QLatin1String(nom));
        return l ? l->text() : QString();
    };
    const auto infobulle = [](QWidget* page, const char* nom) {
        auto* b = page->findChild<QToolButton*>(QLatin1String(nom));
        return b ? b->toolTip() : QString();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return label(commande, "dateCommande") == QStringLiteral("30 janvier 2025 à 09:12"); }, 8000));
    const QString totalFr = label(commande, "totalTtc");
    // The comparison after the change swaps the decimal comma for a point. Without a comma here it
    // would pass on an amount that was never redrawn.
    ASSERT_TRUE(totalFr.contains(u','));
    EXPECT_EQ(infobulle(commande, "boutonVoirClient"), traduire("detail_commande.voir_client"));
    // Taken while the interface is still in French, because traduire answers in the language of
    // the moment; it is needed later to show that the old title has gone.
    const QString titreStatutFr = traduire("detail_commande.modifier_statut");

    Traductions::instance().changerLangue(QStringLiteral("en"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return label(commande, "dateCommande") == QStringLiteral("30 January 2025 at 09:12"); }, 3000))
        << label(commande, "dateCommande").toStdString();
    // The same amount with just its decimal sign changed, as from 61,80 € to 61.80 €: the currency
    // sign and its place stay as they were.
    EXPECT_EQ(label(commande, "totalTtc"), QString(totalFr).replace(u',', u'.'));
    EXPECT_EQ(infobulle(commande, "boutonVoirClient"), traduire("detail_commande.voir_client"));
    EXPECT_EQ(infobulle(commande, "boutonActualiserCommande"), traduire("commun.actualiser"));
    EXPECT_EQ(infobulle(commande, "boutonRetour"), traduire("commun.retour"));
    // Widgets given to deleteLater stay among the page's children until that event is handled. It
    // is forced here, or the search below could still find the French titles.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The card titles are searched for by their text among the labels of the page, instead of by
    // an object name.
    const QStringList titresCartes = [&] {
        QStringList titres;
        for (const QLabel* l : commande->findChildren<QLabel*>())
            titres.append(l->text());
        return titres;
    }();
    EXPECT_TRUE(titresCartes.contains(traduire("detail_commande.modifier_statut")));
    EXPECT_FALSE(titresCartes.contains(titreStatutFr));

    // Its customer, opened from it, then the language changed again.
    QTest::mouseClick(commande->findChild<QToolButton*>(QStringLiteral("boutonVoirClient")), Qt::LeftButton);
    auto* client = qobject_cast<DetailClientScreen*>(pageCourante());
    ASSERT_NE(client, nullptr);
    // The customer's page fills after it opens. A status that is no longer empty means that its
    // labels can be read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !label(client, "statutClient").isEmpty(); }, 8000));
    // Kept to be compared after the next change: the date must be written otherwise in Spanish,
    // whatever it is.
    const QString inscriptionEn = label(client, "inscriptionClient");
    EXPECT_EQ(label(client, "statutClient"), traduire("commun.actif"));

    Traductions::instance().changerLangue(QStringLiteral("es"));
    // The expected word is translated inside the wait, once Spanish is set, so the page has to
    // catch up with the new language.
    EXPECT_TRUE(QTest::qWaitFor([&] { return label(client, "statutClient") == traduire("commun.actif"); }, 3000))
        << label(client, "statutClient").toStdString();
    EXPECT_NE(label(client, "inscriptionClient"), inscriptionEn);
    EXPECT_EQ(infobulle(client, "boutonModifierClient"), traduire("dialog_client.modifier_titre"));
    EXPECT_EQ(infobulle(client, "boutonRetourFicheClient"), traduire("commun.retour"));
}

// The customer editor open over the detail when the language changes: its texts and the error
// it shows follow, what the user typed stays.
TEST_F(FichesVentesTest, LEditeurDuClientSuitUnChangementDeLangueSansPerdreLesSaisies)
{
    LangueInterface langue(QStringLiteral("fr"));
    DetailClientScreen* fiche = ouvrirFicheClient(2);
    ASSERT_NE(fiche, nullptr);
    DialogAjoutClient* dialogue = ouvrirEditeur(fiche);
    ASSERT_NE(dialogue, nullptr);
    auto* prenom = dialogue->findChild<QLineEdit*>(QStringLiteral("champPrenom"));
    auto* email = dialogue->findChild<QLineEdit*>(QStringLiteral("champEmail"));
    prenom->setFocus();
    prenom->selectAll();
    QTest::keyClicks(prenom, QStringLiteral("Zoeline"));
    // "zoe@" is one of the addresses the e-mail rule refuses, so confirming shows the error and
    // leaves the editor open, as this test needs.
    email->setFocus();
    email->selectAll();
    QTest::keyClicks(email, QStringLiteral("zoe@"));
    QTest::mouseClick(dialogue->findChild<QPushButton*>(QStringLiteral("boutonConfirmerClient")), Qt::LeftButton);
    auto* erreur = dialogue->findChild<QLabel*>(QStringLiteral("erreurEmail"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return erreur->isVisible(); }, 3000));

    // The texts are read from the widgets at each call, in the same order as attendus gives the
    // translations, so the two lists can be compared as they are.
    const auto textes = [&] {
        return QStringList{dialogue->windowTitle(), prenom->placeholderText(), erreur->text(),
                           dialogue->findChild<QPushButton*>(QStringLiteral("boutonConfirmerClient"))->text(),
                           dialogue->findChild<QPushButton*>(QStringLiteral("boutonAnnulerClient"))->text(),
                           dialogue->findChild<QPushButton*>(QStringLiteral("genre1"))->text(),
                           dialogue->findChild<InterrupteurFormulaire*>(QStringLiteral("interrupteurActif"))->text()};
    };
    // A function and not a fixed list: each call translates into the language then in use, which
    // gives the French texts now and the English ones after the change.
    const auto attendus = [] {
        return QStringList{traduire("dialog_client.modifier_titre"), traduire("commun.colonnes.prenom"),
                           traduire("commun.email_invalide"), traduire("commun.modifier"), traduire("commun.annuler"),
                           traduire("dialog_client.genre_homme"), traduire("dialog_client.actif")};
    };
    const QStringList enFrancais = attendus();
    ASSERT_EQ(textes(), enFrancais);

    Traductions::instance().changerLangue(QStringLiteral("en"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogue->windowTitle() == traduire("dialog_client.modifier_titre"); }, 3000));
    const QStringList enAnglais = attendus();
    // First makes sure that each English text differs from the French one. If two were equal, the
    // comparison below could pass on a widget that had kept its old text.
    for (qsizetype i = 0; i < enAnglais.size(); ++i)
        EXPECT_NE(enAnglais[i], enFrancais[i]) << enAnglais[i].toStdString();
    EXPECT_EQ(textes(), enAnglais);
    // Both fields hold what was typed, and not the customer's stored values, which a form filled
    // again from the customer would bring back.
    EXPECT_EQ(prenom->text(), QStringLiteral("Zoeline"));
    EXPECT_EQ(email->text(), QStringLiteral("zoe@"));
    EXPECT_TRUE(erreur->isVisible());
}

} // namespace
} // namespace tests
