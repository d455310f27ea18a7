// The orders and customers screens by the keyboard: Tab reaches the grids, Enter on a row opens
// it, and Escape closes one thing at a time: the dialog open over a page, else the top page only.
#include "fixture_ecrans_ventes.h"

#include "presentation/screens/commandes_clients/detail_client_screen.h"
#include "presentation/screens/commandes_clients/detail_commande_screen.h"
#include "presentation/screens/commandes_clients/dialog_ajout_client.h"
#include "presentation/widgets/dialog_confirmation.h"

#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <functional>

namespace tests {
namespace {

class ClavierVentesTest : public EcransVentesTest {
protected:
    int profondeur() const { return NavigateurPages::de(pile->widget(0))->profondeur(); }
};

TEST_F(ClavierVentesTest, UneCommandeSOuvreParEntreeEtEchapFermeUnePageALaFois)
{
    ouvrirEcran();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(tabulerJusqua(ecran->findChild<QToolButton*>(QStringLiteral("boutonActualiserVentes"))));
    GrilleDonnees* g = grille("grilleCommandes");
    ASSERT_TRUE(allerALaLigne(g, QStringLiteral("reference"), QStringLiteral("XKBKNABJK")));

    taper(Qt::Key_Return);
    auto* detail = qobject_cast<DetailCommandeScreen*>(pageCourante());
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return detail->findChild<QLabel*>(QStringLiteral("referenceCommande")); }, 8000));
    EXPECT_EQ(detail->findChild<QLabel*>(QStringLiteral("referenceCommande"))->text(), QStringLiteral("XKBKNABJK"));

    for (const int attendue : {1, 0}) {
        SCOPED_TRACE(attendue);
        QTest::qWait(50);
        taper(Qt::Key_Escape);
        EXPECT_EQ(profondeur(), attendue);
    }
}

TEST_F(ClavierVentesTest, LaFicheDUnClientSOuvreParEntreeEtEchapFermeDAbordSesDialogues)
{
    ouvrirEcran();
    ASSERT_FALSE(HasFatalFailure());
    // The customers tab, from the tab bar's arrows.
    QTabBar* barre = ecran->findChild<QTabWidget*>()->tabBar();
    ASSERT_TRUE(tabulerJusqua(barre));
    taper(Qt::Key_Right);
    GrilleDonnees* g = grille("grilleClients");
    ASSERT_TRUE(QTest::qWaitFor([&] { return g->nombreLignes() > 0; }, 8000));
    ASSERT_TRUE(allerALaLigne(g, QStringLiteral("id_customer"), QStringLiteral("2")));
    taper(Qt::Key_Return);
    auto* fiche = qobject_cast<DetailClientScreen*>(pageCourante());
    ASSERT_NE(fiche, nullptr);
    QPushButton* ligneCommande = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (ligneCommande = fiche->findChild<QPushButton*>(QStringLiteral("commandeClient4"))); }, 8000));
    boutique.viderRequetes();

    // Escape over the deletion's question and over the editor closes them, not the page.
    struct Cas {
        const char* bouton;
        std::function<QWidget*()> dialogue;
    };
    for (const Cas& cas : {Cas{"boutonSupprimerClient",
                               [&]() -> QWidget* {
                                   auto* b = fiche->findChild<QPushButton*>(QLatin1String(DialogConfirmation::nomBoutonConfirmer));
                                   return b ? b->window() : nullptr;
                               }},
                           Cas{"boutonModifierClient", [&]() -> QWidget* { return fiche->findChild<DialogAjoutClient*>(); }}}) {
        SCOPED_TRACE(cas.bouton);
        QTest::mouseClick(fiche->findChild<QToolButton*>(QLatin1String(cas.bouton)), Qt::LeftButton);
        QPointer<QWidget> dialogue;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (dialogue = cas.dialogue()) && dialogue->isVisible(); }, 3000));
        taper(Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialogue || !dialogue->isVisible(); }, 3000));
        EXPECT_EQ(pageCourante(), fiche);
        QTest::qWait(50);
    }
    EXPECT_TRUE(boutique.requetes(QStringLiteral("/api/customers")).isEmpty());

    // One of the customer's orders; Escape closes it alone.
    QTest::mouseClick(fiche->findChild<QPushButton*>(QStringLiteral("commandeClient4")), Qt::LeftButton);
    ASSERT_NE(qobject_cast<DetailCommandeScreen*>(pageCourante()), nullptr);
    QTest::qWait(50);
    taper(Qt::Key_Escape);
    EXPECT_EQ(pageCourante(), fiche);

    // Then the customer's page, with nothing changed: the list keeps the customer.
    QTest::qWait(50);
    taper(Qt::Key_Escape);
    EXPECT_EQ(pageCourante(), ecran);
    QTest::qWait(50);
    EXPECT_TRUE(colonneAffichee(g, QStringLiteral("id_customer")).contains(QStringLiteral("2")));
    taper(Qt::Key_Escape);
    EXPECT_EQ(profondeur(), 0);
}

} // namespace
} // namespace tests
