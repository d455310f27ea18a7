// The orders and customers screen as a full page: opened by its button, its two grids, the
// shops it asks for, the customers loaded once, the cells of an order without reference, name
// or known state, a double-click on a sorted and filtered row, and Escape over the order detail
// and over the customer editor.
#include "fixture_ecrans_ventes.h"
#include "support/attente_condition.h"

#include "presentation/screens/commandes_clients/detail_commande_screen.h"
#include "presentation/screens/commandes_clients/dialog_ajout_client.h"
#include "presentation/blocs/enregistreur_etats.h"
#include "presentation/widgets/grille/vue_grille.h"
#include "support/langue_interface.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

namespace tests {
namespace {

class CommandesClientsScreenTest : public EcransVentesTest {
protected:
    QString stat(int rang) const
    {
        const QWidget* onglet = qobject_cast<QTabWidget*>(ecran->findChild<QTabWidget*>())->currentWidget();
        return onglet->findChild<QLabel*>(QStringLiteral("valeurStat%1").arg(rang))->text();
    }

    void choisirOnglet(int index)
    {
        QTabBar* barre = ecran->findChild<QTabWidget*>()->tabBar();
        QTest::mouseClick(barre, Qt::LeftButton, {}, barre->tabRect(index).center());
        QApplication::processEvents();
    }
};

TEST_F(CommandesClientsScreenTest, LesCommandesSuiventLaBoutiqueChoisie)
{
    struct Cas {
        const char* nom;
        std::optional<int> selectionnee;
        QStringList references;
        const char* chiffre;
    };
    // Order 4 awaits its payment: not in the revenue.
    for (const Cas& cas : {Cas{"toutes les boutiques", 0, {"QWERTYUIO", "XKBKNABJK"}, "19,90 €"},
                           Cas{"boutique 2", 2, {"QWERTYUIO"}, "19,90 €"},
                           Cas{"boutique 3", 3, {}, "0,00 €"}}) {
        SCOPED_TRACE(cas.nom);
        env.configuration->idBoutiqueSelectionnee = cas.selectionnee;
        ouvrirEcran();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(colonneAffichee(grille("grilleCommandes"), QStringLiteral("reference")), cas.references);
        EXPECT_EQ(stat(1), QString::number(cas.references.size()));
        EXPECT_EQ(stat(2), QString::fromUtf8(cas.chiffre));
        delete pile;
        pile = nullptr;
        QApplication::processEvents();
    }
}

TEST_F(CommandesClientsScreenTest, UneCommandeSansReferenceNiNomNiEtatConnu)
{
    Commande commande;
    commande.idCommande = 42;
    commande.idCustomer = 7;
    commande.currentState = 99;
    commande.totalPaidTaxIncl = 12.5;
    commande.valid = true;
    commande.codeDevise = QStringLiteral("EUR");
    commande.dateCreation = DateHeure::local(2025, 3, 4, 17, 5);
    attendre(commandesLocales->sauvegarderCommandes({commande}));
    ouvrirEcran();
    ASSERT_FALSE(HasFatalFailure());

    const LigneGrille ligne = grille("grilleCommandes")->modele()->ligne(0);
    EXPECT_EQ(ligne.value(QStringLiteral("reference")).toString(), QStringLiteral("#42"));
    EXPECT_EQ(ligne.value(QStringLiteral("client")).toString(), QStringLiteral("Client #7"));
    const ModeleGrille* modele = grille("grilleCommandes")->modele();
    EXPECT_EQ(modele->texteCellule(0, modele->indiceColonne(QStringLiteral("total_paid"))), QStringLiteral("12,50 €"));
    EXPECT_EQ(ligne.value(QStringLiteral("date_add")).toString(), QStringLiteral("04/03/2025 17:05"));
    // No state name: the chip reads "Inconnu" on grey.
    EXPECT_FALSE(ligne.contains(QStringLiteral("statut")));
    EXPECT_EQ(static_cast<QRgb>(ligne.value(QStringLiteral("statut_couleur")).toLongLong()), 0xFF9E9E9E);
    EXPECT_EQ(stat(2), QStringLiteral("12,50 €"));
}

// A shop that has taken no order and has no customer yet answers empty lists: both tabs show
// their figures at zero over an empty grid, with no error panel and no error message.
TEST_F(CommandesClientsScreenTest, UneBoutiqueSansCommandeNiClientMontreDesListesVides)
{
    boutique.viderRessource(QStringLiteral("orders"));
    boutique.viderRessource(QStringLiteral("order_details"));
    boutique.viderRessource(QStringLiteral("customers"));
    ouvrirEcran();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(ecran->findChild<QWidget*>(QStringLiteral("erreurVentes")), nullptr);
    EXPECT_EQ(grille("grilleCommandes")->nombreLignes(), 0);
    EXPECT_TRUE(grille("grilleCommandes")->isVisible());
    EXPECT_EQ(stat(1), QStringLiteral("0"));
    EXPECT_EQ(stat(2), QStringLiteral("0,00 €"));

    choisirOnglet(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::holds_alternative<ClientsCharges>(clientsBloc->etat()); }, 8000));
    QApplication::processEvents();
    EXPECT_EQ(ecran->findChild<QWidget*>(QStringLiteral("erreurVentes")), nullptr);
    EXPECT_TRUE(grille("grilleClients")->isVisible());
    EXPECT_EQ(stat(1), QStringLiteral("0"));
    EXPECT_EQ(stat(2), QStringLiteral("0"));
    EXPECT_EQ(texteSnackBar(ecran), QString());
}

// The revenue counts valid orders only, each divided by its currency's rate (order 5: 25.00 USD
// at 1.25 is 20.00), as the shop's statistics do: order 4 awaits its payment, 6 is canceled, 7
// failed its payment. Each order's amount shows in its own currency, in the interface language.
TEST_F(CommandesClientsScreenTest, LeChiffreDAffairesNeCompteQueLesCommandesValides)
{
    boutique.modifierChamp(QStringLiteral("orders"), 5, QStringLiteral("id_currency"), 2);
    boutique.modifierChamp(QStringLiteral("orders"), 5, QStringLiteral("conversion_rate"), QStringLiteral("1.250000"));
    boutique.modifierChamp(QStringLiteral("orders"), 5, QStringLiteral("total_paid_tax_incl"), QStringLiteral("25.000000"));
    for (const CommandeDouble& c : {CommandeDouble{6, 3, false, 99.0, 1, 6}, CommandeDouble{7, 3, false, 40.0, 2, 8},
                                    CommandeDouble{8, 3, true, 10.0, 1, 2}})
        ajouterCommande(c);
    ouvrirEcran();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(stat(2), QStringLiteral("30,00 €"));
    const auto montants = [&] {
        const ModeleGrille* modele = grille("grilleCommandes")->modele();
        const int colonne = modele->indiceColonne(QStringLiteral("total_paid"));
        QStringList textes;
        for (int l = 0; l < modele->rowCount(); ++l)
            textes.append(modele->texteCellule(l, colonne));
        textes.sort();
        return textes;
    };
    EXPECT_EQ(montants(), (QStringList{"10,00 €", "25,00 USD", "40,00 USD", "61,80 €", "99,00 €"}));

    const LangueInterface anglais(QStringLiteral("en"));
    // Widgets hear of the change through an event posted to each window.
    EXPECT_TRUE(QTest::qWaitFor([&] { return stat(2) == QStringLiteral("30.00 €"); }, 2000)) << stat(2).toStdString();
    EXPECT_EQ(montants(), (QStringList{"10.00 €", "25.00 USD", "40.00 USD", "61.80 €", "99.00 €"}));

    // The USD order's detail, opened from its row, in dollars too.
    GrilleDonnees* g = grille("grilleCommandes");
    doubleCliquer(g, static_cast<int>(colonneAffichee(g, QStringLiteral("reference")).indexOf(QStringLiteral("QWERTYUIO"))));
    auto* detail = qobject_cast<DetailCommandeScreen*>(pageCourante());
    ASSERT_NE(detail, nullptr);
    QLabel* total = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (total = detail->findChild<QLabel*>(QStringLiteral("totalTtc"))); }, 8000));
    EXPECT_EQ(total->text(), QStringLiteral("25.00 USD"));
    EXPECT_EQ(detail->findChild<QLabel*>(QStringLiteral("totalProduits"))->text(), QStringLiteral("17.99 USD"));
}

// The shop's zero date ("0000-00-00 00:00:00") of an order and of a customer shows as "-".
TEST_F(CommandesClientsScreenTest, UneDateNulleSAfficheCommeUnTiret)
{
    boutique.modifierChamp(QStringLiteral("orders"), 4, QStringLiteral("date_add"), QStringLiteral("0000-00-00 00:00:00"));
    boutique.modifierChamp(QStringLiteral("customers"), 3, QStringLiteral("date_add"), QStringLiteral("0000-00-00 00:00:00"));
    ouvrirEcran();
    ASSERT_FALSE(HasFatalFailure());
    QStringList dates = colonneAffichee(grille("grilleCommandes"), QStringLiteral("date_add"));
    dates.sort();
    EXPECT_EQ(dates, (QStringList{"-", "31/01/2025 09:58"}));

    choisirOnglet(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::holds_alternative<ClientsCharges>(clientsBloc->etat()); }, 8000));
    QApplication::processEvents();
    GrilleDonnees* clients = grille("grilleClients");
    const QStringList noms = colonneAffichee(clients, QStringLiteral("lastname"));
    const QStringList inscriptions = colonneAffichee(clients, QStringLiteral("date_add"));
    ASSERT_TRUE(noms.contains(QStringLiteral("Dupont")));
    EXPECT_EQ(inscriptions.at(noms.indexOf(QStringLiteral("Dupont"))), QStringLiteral("-"));
    EXPECT_EQ(inscriptions.at(noms.indexOf(QStringLiteral("Martin"))), QStringLiteral("10/01/2025"));
}

TEST_F(CommandesClientsScreenTest, LesClientsSeChargentUneSeuleFoisEtLeBoutonDAjoutSuitLOnglet)
{
    ouvrirEcran();
    ASSERT_FALSE(HasFatalFailure());
    EnregistreurEtats<ClientsBloc> etats(*clientsBloc);
    auto* ajouter = ecran->findChild<QToolButton*>(QStringLiteral("boutonAjouterClient"));
    EXPECT_FALSE(ajouter->isVisible());

    choisirOnglet(1);
    EXPECT_TRUE(ajouter->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::holds_alternative<ClientsCharges>(clientsBloc->etat()); }, 8000));
    choisirOnglet(0);
    EXPECT_FALSE(ajouter->isVisible());
    choisirOnglet(1);
    QTest::qWait(200);

    const auto chargements = std::count_if(etats.etats.cbegin(), etats.etats.cend(), [](const ClientsState& e) {
        return std::holds_alternative<ClientsChargement>(e);
    });
    EXPECT_EQ(chargements, 1);
    // Every shop: customers of both shops; the inactive one is not counted as active.
    EXPECT_EQ(stat(1), QStringLiteral("4"));
    EXPECT_EQ(stat(2), QStringLiteral("3"));
}

TEST_F(CommandesClientsScreenTest, UnDoubleClicSurUneLigneTrieeEtFiltreeOuvreSaCommandeQuEchapRefermeSeule)
{
    ouvrirEcran();
    ASSERT_FALSE(HasFatalFailure());
    GrilleDonnees* g = grille("grilleCommandes");
    auto* entete = static_cast<EnteteGrille*>(g->vuePrincipale()->horizontalHeader());

    // Sorted by amount, the smaller first; then narrowed to the reference "XKB".
    const int colonneMontant = g->modele()->indiceColonne(QStringLiteral("total_paid"));
    QTest::mouseClick(entete->viewport(), Qt::LeftButton, {},
                      QPoint(entete->sectionViewportPosition(colonneMontant) + 20, entete->height() / 4));
    ASSERT_EQ(colonneAffichee(g, QStringLiteral("reference")), (QStringList{"QWERTYUIO", "XKBKNABJK"}));
    const int colonneReference = g->modele()->indiceColonne(QStringLiteral("reference"));
    QTest::mouseClick(entete->viewport(), Qt::LeftButton, {}, entete->zoneFiltre(colonneReference).center());
    auto* champ = qobject_cast<QLineEdit*>(QApplication::activePopupWidget());
    ASSERT_NE(champ, nullptr);
    QTest::keyClicks(champ, "XKB");
    ASSERT_TRUE(QTest::qWaitFor([&] { return g->nombreLignes() == 1; }, 2000));
    QTest::keyClick(champ, Qt::Key_Return);
    tests::attendreAuPlus([] { return QApplication::activePopupWidget() == nullptr; }, 1000);

    doubleCliquer(g, 0);
    auto* detail = qobject_cast<DetailCommandeScreen*>(pageCourante());
    ASSERT_NE(detail, nullptr);
    // Given without its lines, the order is read with them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return detail->findChild<QLabel*>(QStringLiteral("referenceCommande")); }, 8000));
    EXPECT_EQ(detail->findChild<QLabel*>(QStringLiteral("referenceCommande"))->text(), QStringLiteral("XKBKNABJK"));
    EXPECT_EQ(detail->findChild<QLabel*>(QStringLiteral("dateCommande"))->text(), QStringLiteral("30 janvier 2025 à 09:12"));

    taper(Qt::Key_Escape);
    EXPECT_EQ(pageCourante(), ecran);
    QTest::qWait(50);
    taper(Qt::Key_Escape);
    EXPECT_EQ(NavigateurPages::de(pile->widget(0))->profondeur(), 0);
}

TEST_F(CommandesClientsScreenTest, EchapDansLEditeurDeClientNeFermeQueLEditeur)
{
    ouvrirEcran();
    ASSERT_FALSE(HasFatalFailure());
    choisirOnglet(1);
    auto* ajouter = ecran->findChild<QToolButton*>(QStringLiteral("boutonAjouterClient"));
    ajouter->setFocus();
    QTest::keyClick(ajouter, Qt::Key_Space);
    QPointer<DialogAjoutClient> dialogue = ecran->findChild<DialogAjoutClient*>();
    ASSERT_TRUE(dialogue);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogue->isVisible(); }, 2000));

    taper(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialogue || !dialogue->isVisible(); }, 2000));
    EXPECT_EQ(pageCourante(), ecran);
}

} // namespace
} // namespace tests
