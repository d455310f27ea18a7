// The status bar on the real server state holder and server manager, beside the real servers
// page: the connection zone at start and through a connection made on the page, the notices of
// connection changes (a lost connection found by the change queue against a stopped shop), the
// last log message, and the first check that gives the search field the focus.
#include "presentation/widgets/core/barre_statut.h"

#include "fixture_statut.h"
#include "plateforme/traductions.h"
#include "presentation/screens/serveurs_screen.h"
#include "presentation/widgets/core/indicateur_connexion.h"
#include "presentation/widgets/data_display/carte_serveur.h"
#include "presentation/widgets/recherche/champ_recherche_globale.h"

#include <QLineEdit>
#include <QPushButton>

namespace tests {
namespace {

using namespace std::chrono_literals;

class BarreStatutTest : public StatutTest {
protected:
    void TearDown() override
    {
        Traductions::instance().changerLangue(QStringLiteral("fr"));
        StatutTest::TearDown();
    }

    QString nom() const { return barre->findChild<QLabel*>("nomServeurStatut")->toolTip(); }
    QString etat() const { return barre->findChild<QLabel*>("etatServeurStatut")->text(); }
    QString couleurEtat() const { return barre->findChild<QLabel*>("etatServeurStatut")->styleSheet(); }
    QString dernierMessage() const { return barre->findChild<QLabel*>("dernierMessageStatut")->toolTip(); }
    IndicateurConnexionWidget* indicateur() const
    {
        return barre->findChild<IndicateurConnexionWidget*>("indicateurConnexionStatut");
    }
    bool champAuFocus() const { return QApplication::focusWidget() == barre->champRecherche()->champTexte(); }

    BarreStatut* barre = nullptr;
};

TEST_F(BarreStatutTest, LaZoneMontreLeServeurActuelPuisUneConnexionFaiteSurLaPageServeurs)
{
    env.enregistrer(profil("a", "Alpha"));
    Serveur actuel = profil("b", "Bravo");
    actuel.estActuel = true;
    env.enregistrer(actuel);
    ASSERT_EQ(env.lu("b").etatConnexion, EtatConnexion::deconnecte);

    auto* page = new ServeursScreen(creerBloc());
    barre = new BarreStatut(bloc, nullptr, 300ms);
    ouvrirFenetre({page, barre});
    ASSERT_TRUE(attendreQue([&] { return nom() == "Bravo"; }));
    EXPECT_EQ(etat(), traduire("statut.deconnecte"));
    EXPECT_TRUE(couleurEtat().contains("#ff9800")) << couleurEtat().toStdString();
    EXPECT_EQ(indicateur()->etat(), EtatConnexion::deconnecte);
    EXPECT_EQ(indicateur()->taille(), 12);
    // A current server, though not connected: the first check gives the field the focus.
    EXPECT_TRUE(attendreQue([&] { return champAuFocus(); }, 2000));

    // Focus elsewhere, then connect Bravo from its card.
    CarteServeurWidget* carte = nullptr;
    for (CarteServeurWidget* c : page->findChildren<CarteServeurWidget*>())
        if (c->serveur().identifiant == "b")
            carte = c;
    ASSERT_NE(carte, nullptr);
    carte->boutonConnecter()->setFocus();
    QList<EtatConnexion> vus;
    QTimer releve;
    QObject::connect(&releve, &QTimer::timeout, [&] {
        if (vus.isEmpty() || vus.last() != barre->etatAffiche())
            vus.append(barre->etatAffiche());
    });
    releve.start(2);
    QTest::mouseClick(carte->boutonConnecter(), Qt::LeftButton);
    ASSERT_TRUE(noticeVue(traduire("serveurs.connexion_serveur_succes", {{"nom", "Bravo"}})));
    ASSERT_TRUE(attendreQue([&] { return barre->etatAffiche() == EtatConnexion::connecte; }));
    releve.stop();
    const qsizetype bleu = vus.indexOf(EtatConnexion::connexionEnCours);
    ASSERT_GE(bleu, 0) << "the dot never turned blue";
    EXPECT_GT(vus.indexOf(EtatConnexion::connecte), bleu);
    EXPECT_EQ(nom(), "Bravo");
    EXPECT_EQ(etat(), traduire("statut.connecte"));
    EXPECT_TRUE(couleurEtat().contains("#4caf50"));
    EXPECT_TRUE(attendreQue([&] { return champAuFocus(); }, 2000));
}

TEST_F(BarreStatutTest, UneConnexionPerdueParLaQueueEstAnnonceeEnRouge)
{
    const Serveur serveur = connecter(MethodeOperation::api);
    produitLocal(7, "Tasse");
    barre = new BarreStatut(creerBloc(), nullptr, 50ms);
    ouvrirFenetre({new QWidget, barre});
    bloc->add(ChargerListeServeurs{});
    ASSERT_TRUE(attendreQue([&] { return barre->etatAffiche() == EtatConnexion::connecte; }));

    // The shop stops while a price change waits in the queue.
    boutique.arreter();
    attendre(service->modifierProduitParChamp(QStringLiteral("price"), 7, QStringLiteral("12")));
    env.queue->traiterModificationsEnAttenteMaintenant();
    ASSERT_TRUE(noticeVue(traduire("serveurs.connexion_perdue_auto", {{"nom", serveur.nom}}), 15000)) << notices.join(" | ").toStdString();
    // The list is read again: the zone turns red.
    ASSERT_TRUE(attendreQue([&] { return barre->etatAffiche() == EtatConnexion::erreurConnexion; }));
    EXPECT_EQ(etat(), traduire("statut.erreur_connexion"));
    EXPECT_TRUE(couleurEtat().contains("#e53935"));
}

TEST_F(BarreStatutTest, SansServeurLeDernierMessageEtAucunFocus)
{
    auto* autre = new QLineEdit;
    barre = new BarreStatut(creerBloc(), nullptr, 50ms);
    ouvrirFenetre({autre, barre});
    autre->setFocus();
    bloc->add(ChargerListeServeurs{});
    ASSERT_TRUE(attendreQue([&] { return std::holds_alternative<EtatServeurListeChargee>(bloc->etat()); }));
    QApplication::processEvents();
    EXPECT_EQ(nom(), traduire("erreurs.aucun_serveur_connecte"));
    EXPECT_EQ(etat(), traduire("statut.deconnecte"));
    EXPECT_EQ(indicateur()->etat(), EtatConnexion::deconnecte);

    // Starts from its own text; a loaded list already put a success in the log after it.
    env.debug->info(QStringLiteral("Catalogue relu"), QStringLiteral("Test"));
    EXPECT_EQ(dernierMessage(), "Catalogue relu");
    env.debug->debug(QStringLiteral("détail technique"), QStringLiteral("Test"));
    EXPECT_EQ(dernierMessage(), "Catalogue relu");
    env.debug->avertissement(QStringLiteral("Stock bas"), QStringLiteral("Test"));
    EXPECT_EQ(dernierMessage(), "Stock bas");

    // No current server: the first check leaves the focus where it is.
    patienter(400ms);
    EXPECT_EQ(QApplication::focusWidget(), autre);
}

// The server's name reads whole while the bar has room, the last message giving way first; a
// narrow bar cuts it, the search field and the debug button still whole.
TEST_F(BarreStatutTest, LeNomDuServeurSeLitEnEntierTantQueLaBarreALaPlace)
{
    Serveur actuel = profil("b", "Boutique de démonstration Saint-Étienne");
    actuel.estActuel = true;
    env.enregistrer(actuel);
    barre = new BarreStatut(creerBloc(), nullptr, 50ms);
    ouvrirFenetre({barre}, {1100, 120});
    bloc->add(ChargerListeServeurs{});
    ASSERT_TRUE(attendreQue([&] { return nom() == actuel.nom; }));
    env.debug->info(QStringLiteral("Lecture des produits de la catégorie « Arts de la table »"), QStringLiteral("Test"));
    // Read once the bar is laid out again: the name (its tooltip at once) and the message each
    // take a few rounds of the event loop to reach their width, more in a slow build.
    auto* libelle = barre->findChild<QLabel*>("nomServeurStatut");
    EXPECT_TRUE(attendreQue([&] { return libelle->text() == actuel.nom; }, 2000)) << libelle->text().toStdString();

    fenetre->resize(560, 120);
    EXPECT_TRUE(attendreQue([&] { return libelle->text().endsWith(QChar(0x2026)); }, 2000)) << libelle->text().toStdString();
    EXPECT_NE(libelle->text(), actuel.nom);
    const QRect champ(barre->champRecherche()->mapTo(barre, QPoint()), barre->champRecherche()->size());
    EXPECT_LE(champ.right(), barre->width());
    EXPECT_GE(champ.left(), libelle->mapTo(barre, QPoint()).x() + libelle->width());
}

TEST_F(BarreStatutTest, ApresUnChangementDeLangueLaNouvelleBarreFaitSaPropreVerification)
{
    Serveur actuel = profil("b", "Bravo");
    actuel.estActuel = true;
    env.enregistrer(actuel);
    auto* autre = new QLineEdit;
    barre = new BarreStatut(creerBloc(), nullptr, 50ms);
    EXPECT_EQ(dernierMessage(), traduire("statut.application_demarree"));
    ouvrirFenetre({autre, barre});
    ASSERT_TRUE(attendreQue([&] { return champAuFocus(); }, 2000));
    env.debug->info(QStringLiteral("Un message"), QStringLiteral("Test"));

    // The home screen puts a new bar in place of the old one.
    Traductions::instance().changerLangue(QStringLiteral("en"));
    autre->setFocus();
    QLayout* colonne = fenetre->centralWidget()->layout();
    delete barre;
    barre = new BarreStatut(bloc, nullptr, 50ms);
    barre->laisserLeFocus();
    EXPECT_EQ(dernierMessage(), QStringLiteral("Application started successfully"));
    colonne->addWidget(barre);
    bloc->add(ChargerListeServeurs{.silencieux = true});
    ASSERT_TRUE(attendreQue([&] { return nom() == "Bravo"; }));
    EXPECT_EQ(etat(), QStringLiteral("Disconnected"));
    // The user works elsewhere: the new bar's check leaves the focus there.
    patienter(std::chrono::milliseconds(400));
    EXPECT_FALSE(champAuFocus());
    EXPECT_TRUE(autre->hasFocus());
}

} // namespace
} // namespace tests
