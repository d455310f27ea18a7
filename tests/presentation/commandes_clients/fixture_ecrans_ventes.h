#pragma once
// The orders and customers screens against real peers: the order and customer services on the
// shop double (orders 4 of shop 1 and 5 of shop 2 with their lines, three states, customers 2
// and 3 of shop 1, 8 of shop 2 and 9 whose address ends in ".online") and the suite's MariaDB
// database, their holders fresh in the locator, and a window whose stack of pages holds a home
// page with the orders button.
#include "services/ventes/fixture_ventes.h"

#include "plateforme/traductions.h"
#include "presentation/blocs/clients_bloc.h"
#include "presentation/blocs/commandes_bloc.h"
#include "presentation/screens/commandes_clients/bouton_commandes_widget.h"
#include "presentation/screens/commandes_clients/commandes_clients_screen.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/grille/modele_grille.h"
#include "presentation/widgets/hote_snackbars.h"
#include "presentation/widgets/navigation/navigateur_pages.h"
#include "support/attente.h"

#include <QApplication>
#include <QLabel>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

namespace tests {

class EcransVentesTest : public VentesServicesTest {
protected:
    void SetUp() override
    {
        VentesServicesTest::SetUp();
        if (HasFatalFailure())
            return;
        boutique.chargerFixture(QStringLiteral("clients_autres_boutiques.json"));
        Traductions::instance().changerLangue(QStringLiteral("fr"));
        auto& localisateur = LocalisateurServices::instance();
        localisateur.enregistrerSingleton<ServiceCommandes>(commandes);
        commandesBloc = std::make_shared<CommandesBloc>(commandes);
        clientsBloc = std::make_shared<ClientsBloc>(clients);
        localisateur.enregistrerSingleton<CommandesBloc>(commandesBloc);
        localisateur.enregistrerSingleton<ClientsBloc>(clientsBloc);
        HoteSnackBars::definirDureeParDefaut(std::chrono::milliseconds(1500));
        connecter(MethodeOperation::api);
        env.configuration->idBoutiqueSelectionnee = 0;
    }

    void TearDown() override
    {
        // A load still reading the shop would resume after the services it uses are gone.
        EXPECT_TRUE(QTest::qWaitFor([this] {
            return !(clientsBloc && std::holds_alternative<ClientsChargement>(clientsBloc->etat()))
                   && !(commandesBloc && std::holds_alternative<CommandesChargement>(commandesBloc->etat()));
        }, 8000));
        delete pile;
        pile = nullptr;
        QApplication::processEvents();
        commandesBloc.reset();
        clientsBloc.reset();
        HoteSnackBars::definirDureeParDefaut(std::chrono::milliseconds(1000));
        VentesServicesTest::TearDown();
    }

    // The window with its home page, shown and active.
    void ouvrirAccueil()
    {
        pile = new QStackedWidget;
        new NavigateurPages(pile);
        auto* accueil = new QWidget;
        auto* colonne = new QVBoxLayout(accueil);
        colonne->addStretch(1);
        bouton = new BoutonCommandesWidget;
        colonne->addWidget(bouton, 0, Qt::AlignRight);
        pile->addWidget(accueil);
        pile->resize(1400, 850);
        pile->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pile));
        QApplication::setActiveWindow(pile);
        ASSERT_TRUE(QTest::qWaitForWindowActive(pile));
    }

    // The orders screen opened by its button from the keyboard, its orders shown.
    void ouvrirEcran()
    {
        ouvrirAccueil();
        if (HasFatalFailure())
            return;
        // The holder outlives the screens: the load of this opening is awaited, not a former one.
        bool charge = false;
        QObject contexte;
        commandesBloc->ecouter(&contexte, [&charge](const CommandesState& etat) {
            charge = charge || std::holds_alternative<CommandesChargees>(etat);
        });
        bouton->setFocus();
        QTest::keyClick(bouton, Qt::Key_Space);
        ecran = qobject_cast<CommandesClientsScreen*>(pageCourante());
        ASSERT_NE(ecran, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return charge; }, 8000));
        QApplication::processEvents();
    }

    // An order of the double: its customer, validity, total with tax, currency (1 EUR, 2 USD
    // at 1.25) and state (1 awaiting payment, 2 paid, 5 delivered; another is unknown).
    struct CommandeDouble {
        qint64 id;
        qint64 client;
        bool valide;
        double total;
        qint64 devise;
        qint64 etat;
    };
    void ajouterCommande(const CommandeDouble& c)
    {
        boutique.ajouterElement(
            QStringLiteral("orders"),
            Ligne{{QStringLiteral("id"), c.id}, {QStringLiteral("id_customer"), c.client},
                  {QStringLiteral("valid"), c.valide ? QStringLiteral("1") : QStringLiteral("0")},
                  {QStringLiteral("total_paid"), c.total}, {QStringLiteral("total_paid_tax_incl"), c.total},
                  {QStringLiteral("id_currency"), c.devise},
                  {QStringLiteral("conversion_rate"), c.devise == 2 ? QStringLiteral("1.250000") : QStringLiteral("1.000000")},
                  {QStringLiteral("current_state"), c.etat}, {QStringLiteral("id_shop"), 1},
                  {QStringLiteral("id_shop_group"), 1}, {QStringLiteral("payment"), QStringLiteral("Carte")},
                  {QStringLiteral("reference"), QStringLiteral("REF%1").arg(c.id)},
                  {QStringLiteral("date_add"), QStringLiteral("2025-02-%1 10:00:00").arg(c.id, 2, 10, QLatin1Char('0'))}});
    }

    QWidget* pageCourante() const { return NavigateurPages::de(pile->widget(0))->pageCourante(); }

    GrilleDonnees* grille(const char* nom) const { return ecran->findChild<GrilleDonnees*>(QLatin1String(nom)); }

    // The cells of a grid's shown rows for one field, in the shown order.
    static QStringList colonneAffichee(GrilleDonnees* g, const QString& champ)
    {
        QStringList textes;
        for (int l = 0; l < g->nombreLignes(); ++l)
            textes.append(g->modele()->ligne(g->ligneModele(l)).value(champ).toString());
        return textes;
    }

    // Double-click on the shown row `ligne` of the grid, as the user does.
    static void doubleCliquer(GrilleDonnees* g, int ligne)
    {
        QTableView* vue = g->vuePrincipale();
        const QModelIndex index = vue->model()->index(ligne, g->colonnesVisiblesOrdonnees().first());
        vue->scrollTo(index);
        const QPoint centre = vue->visualRect(index).center();
        QTest::mouseClick(vue->viewport(), Qt::LeftButton, {}, centre);
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QTest::mouseDClick(vue->viewport(), Qt::LeftButton, {}, centre);
    }

    // The texts of the snackbar shown over the page, empty when none.
    static QString texteSnackBar(QWidget* page)
    {
        const QWidget* snack = HoteSnackBars::pour(page)->snackBarAffichee();
        if (!snack)
            return {};
        QStringList textes;
        for (const QLabel* l : snack->findChildren<QLabel*>())
            textes.append(l->text());
        return textes.join(u'\n');
    }

    // One key press to the widget with the focus, as the keyboard sends it.
    void taper(Qt::Key touche, Qt::KeyboardModifiers modificateurs = Qt::NoModifier) const
    {
        // An open menu, then a modal dialog, takes the keys, as its window is the active one.
        QWidget* cible = QApplication::activePopupWidget();
        if (!cible)
            cible = QApplication::activeModalWidget();
        if (cible && cible->focusWidget())
            cible = cible->focusWidget();
        if (!cible)
            cible = QApplication::focusWidget() ? QApplication::focusWidget() : pile;
        QTest::keyClick(cible, touche, modificateurs);
    }

    // Tab until `cible` has the focus, as a user looks for a control; false when Tab never
    // reaches it.
    bool tabulerJusqua(const QWidget* cible, int maximum = 80) const
    {
        for (int i = 0; i < maximum && QApplication::focusWidget() != cible; ++i)
            taper(Qt::Key_Tab);
        return QApplication::focusWidget() == cible;
    }

    // The grid's current row moved by the arrow keys onto the row whose field holds `valeur`.
    bool allerALaLigne(GrilleDonnees* g, const QString& champ, const QString& valeur) const
    {
        const int cible = static_cast<int>(colonneAffichee(g, champ).indexOf(valeur));
        if (cible < 0 || !tabulerJusqua(g->vuePrincipale()))
            return false;
        taper(Qt::Key_Home);
        taper(Qt::Key_Up);
        for (int l = 0; l < cible; ++l)
            taper(Qt::Key_Down);
        return g->celluleCourante() && g->celluleCourante()->ligne == cible;
    }

    std::shared_ptr<CommandesBloc> commandesBloc;
    std::shared_ptr<ClientsBloc> clientsBloc;
    QStackedWidget* pile = nullptr;
    BoutonCommandesWidget* bouton = nullptr;
    CommandesClientsScreen* ecran = nullptr;
};

} // namespace tests
