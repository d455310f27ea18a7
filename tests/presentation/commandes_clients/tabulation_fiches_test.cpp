// The order and customer detail pages by the keyboard alone, as the program sets it up (Enter
// presses a focused button): opened from a grid, the window keeps the activation, Tab and
// Shift+Tab run through every control of the page in reading order, Enter or Space runs each,
// and Escape closes only what it opened.
#include "fixture_ecrans_ventes.h"
#include "support/attente_condition.h"

#include "donnees/workers/sqlite/worker_boutique_sqlite.h"
#include "donnees/workers/sqlite/worker_image_type_sqlite.h"
#include "donnees/workers/sqlite/worker_langue_sqlite.h"
#include "donnees/workers/sqlite/worker_taxe_sqlite.h"
#include "presentation/screens/commandes_clients/detail_client_screen.h"
#include "presentation/screens/commandes_clients/detail_commande_screen.h"
#include "presentation/screens/commandes_clients/dialog_ajout_client.h"
#include "presentation/widgets/clavier_application.h"
#include "presentation/widgets/dialog_confirmation.h"
#include "presentation/widgets/selecteurs/face_selecteur.h"
#include "presentation/widgets/selecteurs/selecteur_langue_prestashop.h"
#include "services/data_management/service_configuration.h"

#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <functional>

namespace tests {
namespace {

class TabulationFichesTest : public EcransVentesTest {
protected:
    void SetUp() override
    {
        EcransVentesTest::SetUp();
        if (HasFatalFailure())
            return;
        installerClavierApplication(*qApp);
        // The shop's languages in the local store, so that the pages' language choosers have a
        // face to reach.
        const std::shared_ptr<BaseSqlite> base = env.worker->database();
        configuration = std::make_shared<ServiceConfiguration>(
            env.debug, std::make_shared<WorkerLangueSqlite>(base), std::make_shared<WorkerImageTypeSqlite>(base),
            std::make_shared<WorkerTaxeSqlite>(base), std::make_shared<WorkerBoutiqueSqlite>(base));
        LocalisateurServices::instance().enregistrerSingleton<ServiceConfiguration>(configuration);
        ASSERT_FALSE(attendre(configuration->obtenirLangues(true)).isEmpty());
        env.configuration->viderCacheMemoire();
    }

    void TearDown() override
    {
        EcransVentesTest::TearDown();
        delete qApp->findChild<QObject*>(QStringLiteral("filtreClavierApplication"), Qt::FindDirectChildrenOnly);
        configuration.reset();
    }

    // The controls the focus visits, Tab after Tab (or Shift+Tab), until it is back on the first
    // one visited; the last entry is null when the focus went nowhere.
    QList<QWidget*> parcourir(Qt::KeyboardModifiers modificateurs) const
    {
        QList<QWidget*> visites;
        for (int i = 0; i < 40; ++i) {
            taper(Qt::Key_Tab, modificateurs);
            QWidget* focus = QApplication::focusWidget();
            if (!visites.isEmpty() && focus == visites.first())
                break;
            visites.append(focus);
            if (!focus)
                break;
        }
        return visites;
    }

    // The full tour of the page forward, then the same tour backward, from its first control.
    void verifierTour(const QList<QWidget*>& attendus) const
    {
        ASSERT_FALSE(attendus.contains(nullptr));
        EXPECT_EQ(QApplication::activeWindow(), pile);
        EXPECT_EQ(parcourir(Qt::NoModifier), attendus);
        ASSERT_EQ(QApplication::focusWidget(), attendus.first());
        QList<QWidget*> arriere = parcourir(Qt::ShiftModifier);
        std::reverse(arriere.begin(), arriere.end());
        EXPECT_EQ(arriere, attendus);
    }

    // The language chooser's face in the page.
    static QWidget* faceLangue(QWidget* page)
    {
        auto* selecteur = page->findChild<SelecteurLanguePrestashop*>();
        return selecteur && !selecteur->enChargement() ? selecteur->face() : nullptr;
    }

    // A control run by a key opens something over the page (a page, a menu, or a dialog: a
    // window of its own); Escape closes that alone and the focus comes back to the control.
    struct Ouverture {
        const char* nom;
        std::function<QWidget*()> controle;
        Qt::Key touche;
        std::function<bool()> ouvert;
        bool fenetre = false;
    };
    void verifierOuvertures(QWidget* page, const QList<Ouverture>& ouvertures)
    {
        for (const Ouverture& o : ouvertures) {
            SCOPED_TRACE(o.nom);
            QWidget* controle = o.controle();
            ASSERT_NE(controle, nullptr);
            ASSERT_TRUE(tabulerJusqua(controle));
            taper(o.touche);
            EXPECT_TRUE(QTest::qWaitFor(o.ouvert, 5000));
            QTest::qWait(50);
            taper(Qt::Key_Escape);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !o.ouvert(); }, 5000));
            EXPECT_EQ(pageCourante(), page);
            if (o.fenetre) {
                // A window system gives the activation back to a closed dialog's owner; the
                // offscreen platform leaves no window active.
                pile->activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(pile));
            }
            EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == controle; }, 3000))
                << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName()) : "nothing");
            QTest::qWait(50);
        }
    }

    // A control of the page by its name; the one of the current body when it was rebuilt.
    template <typename T>
    static T* visible(QWidget* page, const char* nom)
    {
        T* trouve = nullptr;
        for (T* b : page->findChildren<T*>(QLatin1String(nom))) {
            if (b->isVisible())
                trouve = b;
        }
        return trouve;
    }

    // The customer's detail opened by Enter on its row of the customers tab, its orders shown.
    DetailClientScreen* ouvrirFicheParClavier(qint64 idClient)
    {
        ouvrirEcran();
        if (HasFatalFailure())
            return nullptr;
        if (!tabulerJusqua(ecran->findChild<QTabWidget*>()->tabBar()))
            return nullptr;
        taper(Qt::Key_Right);
        GrilleDonnees* g = grille("grilleClients");
        if (!QTest::qWaitFor([&] { return g->nombreLignes() > 0; }, 8000) ||
            !allerALaLigne(g, QStringLiteral("id_customer"), QString::number(idClient)))
            return nullptr;
        taper(Qt::Key_Return);
        auto* fiche = qobject_cast<DetailClientScreen*>(pageCourante());
        if (fiche)
            tests::attendreAuPlus([&] { return visible<QPushButton>(fiche, "commandeClient4") && faceLangue(fiche); }, 8000);
        return fiche;
    }

    std::shared_ptr<ServiceConfiguration> configuration;
};

TEST_F(TabulationFichesTest, LaPageDUneCommandeSeParcourtEtSeCommandeAuClavier)
{
    ouvrirEcran();
    ASSERT_FALSE(HasFatalFailure());
    GrilleDonnees* g = grille("grilleCommandes");
    ASSERT_TRUE(allerALaLigne(g, QStringLiteral("reference"), QStringLiteral("XKBKNABJK")));
    taper(Qt::Key_Return);
    auto* detail = qobject_cast<DetailCommandeScreen*>(pageCourante());
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return visible<QPushButton>(detail, "chipStatut5") && faceLangue(detail); }, 8000));
    QTest::qWait(50);

    // Reading order: the bar, then the body (scrolled by the keyboard from its own stop), its
    // customer link and the state chips.
    verifierTour({detail->findChild<QToolButton*>(QStringLiteral("boutonRetour")),
                  detail->findChild<QToolButton*>(QStringLiteral("boutonVoirClient")),
                  detail->findChild<QToolButton*>(QStringLiteral("boutonActualiserCommande")), faceLangue(detail),
                  detail->findChild<QScrollArea*>(), visible<QPushButton>(detail, "lienClient"),
                  visible<QPushButton>(detail, "chipStatut1"), visible<QPushButton>(detail, "chipStatut2"),
                  visible<QPushButton>(detail, "chipStatut5")});

    const auto ficheClientOuverte = [&] { return qobject_cast<DetailClientScreen*>(pageCourante()) != nullptr; };
    verifierOuvertures(detail, {
        {"customer link, Enter", [&] { return visible<QPushButton>(detail, "lienClient"); }, Qt::Key_Return, ficheClientOuverte},
        {"customer button, Space", [&] { return detail->findChild<QToolButton*>(QStringLiteral("boutonVoirClient")); },
         Qt::Key_Space, ficheClientOuverte},
        {"language chooser, Enter", [&] { return faceLangue(detail); }, Qt::Key_Return,
         [&] { return qobject_cast<FaceSelecteur*>(faceLangue(detail))->menuOuvert() != nullptr; }},
    });

    // A state chip changes the order's state by Enter or Space; the focus stays on that chip.
    struct Changement {
        const char* chip;
        Qt::Key touche;
        const char* statut;
    };
    int envois = 0;
    for (const Changement& c : {Changement{"chipStatut2", Qt::Key_Return, "Paiement accepté"},
                                Changement{"chipStatut5", Qt::Key_Space, "Livré"}}) {
        SCOPED_TRACE(c.chip);
        ASSERT_TRUE(tabulerJusqua(visible<QPushButton>(detail, c.chip)));
        taper(c.touche);
        ++envois;
        EXPECT_TRUE(QTest::qWaitFor([&] { return requetesDe(QStringLiteral("POST"), QStringLiteral("/api/order_histories")).size() == envois; }, 5000));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            auto* chip = visible<QPushButton>(detail, c.chip);
            return chip && chip->isChecked() && QApplication::focusWidget() == chip;
        }, 5000)) << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName()) : "nothing");
        EXPECT_EQ(visible<QLabel>(detail, "badgeStatut")->text(), QString::fromUtf8(c.statut));
    }

    // The back button by Space closes the page and gives the focus back to the grid.
    ASSERT_TRUE(tabulerJusqua(detail->findChild<QToolButton*>(QStringLiteral("boutonRetour"))));
    taper(Qt::Key_Space);
    EXPECT_EQ(pageCourante(), ecran);
    EXPECT_EQ(QApplication::focusWidget(), g->vuePrincipale());
}

TEST_F(TabulationFichesTest, LaFicheDUnClientSeParcourtEtSeCommandeAuClavier)
{
    DetailClientScreen* fiche = ouvrirFicheParClavier(2);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(fiche, nullptr);
    ASSERT_NE(visible<QPushButton>(fiche, "commandeClient4"), nullptr);
    QTest::qWait(50);
    const QList<QWidget*> tour{fiche->findChild<QToolButton*>(QStringLiteral("boutonRetourFicheClient")),
                               fiche->findChild<QToolButton*>(QStringLiteral("boutonModifierClient")),
                               fiche->findChild<QToolButton*>(QStringLiteral("boutonSupprimerClient")),
                               fiche->findChild<QToolButton*>(QStringLiteral("boutonActualiserClient")),
                               faceLangue(fiche),
                               fiche->findChild<QScrollArea*>(),
                               visible<QPushButton>(fiche, "commandeClient4")};
    verifierTour(tour);
    boutique.viderRequetes();

    verifierOuvertures(fiche, {
        {"order row, Enter", [&] { return visible<QPushButton>(fiche, "commandeClient4"); }, Qt::Key_Return,
         [&] { return qobject_cast<DetailCommandeScreen*>(pageCourante()) != nullptr; }},
        {"edit, Enter", [&] { return fiche->findChild<QToolButton*>(QStringLiteral("boutonModifierClient")); }, Qt::Key_Return,
         [&] {
             auto* editeur = fiche->findChild<DialogAjoutClient*>();
             return editeur && editeur->isVisible();
         },
         true},
        {"delete, Space", [&] { return fiche->findChild<QToolButton*>(QStringLiteral("boutonSupprimerClient")); }, Qt::Key_Space,
         [&] {
             auto* confirmer = fiche->findChild<QPushButton*>(QLatin1String(DialogConfirmation::nomBoutonConfirmer));
             return confirmer && confirmer->window()->isVisible();
         },
         true},
        {"language chooser, Space", [&] { return faceLangue(fiche); }, Qt::Key_Space,
         [&] { return qobject_cast<FaceSelecteur*>(faceLangue(fiche))->menuOuvert() != nullptr; }},
    });
    // Nothing was sent to the customer.
    EXPECT_TRUE(requetesDe(QStringLiteral("PUT"), QStringLiteral("/api/customers")).isEmpty());
    EXPECT_TRUE(requetesDe(QStringLiteral("DELETE"), QStringLiteral("/api/customers")).isEmpty());

    // The refresh by Enter reads the customer and its orders again and rebuilds the body; the
    // focus stays on it and the tour is whole again with the new body.
    auto* actualiser = fiche->findChild<QToolButton*>(QStringLiteral("boutonActualiserClient"));
    ASSERT_TRUE(tabulerJusqua(actualiser));
    QPointer<QPushButton> ancienneLigne = visible<QPushButton>(fiche, "commandeClient4");
    taper(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ancienneLigne && visible<QPushButton>(fiche, "commandeClient4"); }, 8000));
    QTest::qWait(100);
    EXPECT_EQ(QApplication::focusWidget(), actualiser);
    QList<QWidget*> nouveauTour = tour;
    nouveauTour[5] = fiche->findChild<QScrollArea*>();
    nouveauTour[6] = visible<QPushButton>(fiche, "commandeClient4");
    ASSERT_TRUE(tabulerJusqua(nouveauTour.last()));
    verifierTour(nouveauTour);

    // The back button by Enter closes the page and gives the focus back to the grid.
    ASSERT_TRUE(tabulerJusqua(tour.first()));
    taper(Qt::Key_Return);
    EXPECT_EQ(pageCourante(), ecran);
    EXPECT_EQ(QApplication::focusWidget(), grille("grilleClients")->vuePrincipale());
}

} // namespace
} // namespace tests
