// The home screen with stand-in pages: the nine pages built once, what each section choice asks
// of the pages (by mouse and by keyboard), the servers page's quiet reloads, the navigation
// forwarders, and what a change of interface language rebuilds and what it keeps.
#include "fixture_accueil.h"

#include "plateforme/taches.h"
#include "presentation/screens/serveurs_screen.h"
#include "presentation/widgets/hote_snackbars.h"
#include "presentation/widgets/menu/bouton_section.h"
#include "presentation/widgets/menu/menu_horizontal.h"
#include "presentation/widgets/menu/selecteur_langue.h"
#include "services/utils/service_navigation.h"

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QSettings>
#include <QStackedWidget>

namespace {

using namespace std::chrono_literals;
using tests::AccueilTest;
using tests::PageTemoin;

BoutonSection* boutonVisible(QWidget* accueil, SectionMenu section)
{
    for (BoutonSection* bouton : accueil->findChildren<BoutonSection*>()) {
        if (bouton->section() == section && bouton->isVisible())
            return bouton;
    }
    return nullptr;
}

QStringList desactivationsSauf(SectionMenu choisie)
{
    QStringList attendu;
    for (const SectionMenu s : {SectionMenu::marques, SectionMenu::fournisseurs, SectionMenu::categories,
                                SectionMenu::produits, SectionMenu::attributs, SectionMenu::caracteristiques}) {
        if (s != choisie)
            attendu.append(QStringLiteral("desactiver:") + nomValeur(s));
    }
    return attendu;
}

TEST_F(AccueilTest, ChaqueSectionChoisieALaSourisPrevientLesPagesDansLOrdre)
{
    ouvrir();
    EXPECT_EQ(accueil->findChild<QStackedWidget*>()->count(), 9);
    EXPECT_EQ(temoins.size(), 7);
    EXPECT_EQ(accueil->findChildren<ServeursScreen*>().size(), 1);
    EXPECT_EQ(accueil->sectionActuelle(), SectionMenu::serveurs);
    EXPECT_TRUE(qobject_cast<ServeursScreen*>(accueil->pageActuelle()));
    // Nothing is told at start.
    EXPECT_TRUE(journal.isEmpty()) << journal.join(u' ').toStdString();

    struct Cas {
        SectionMenu section;
        QStringList notifications;
    };
    const QList<Cas> cas{
        {SectionMenu::produits, desactivationsSauf(SectionMenu::produits) + QStringList{"visible:produits"}},
        {SectionMenu::listeAttente, desactivationsSauf(SectionMenu::listeAttente)},
        {SectionMenu::configuration, desactivationsSauf(SectionMenu::configuration) + QStringList{"visible:configuration"}},
        {SectionMenu::marques, desactivationsSauf(SectionMenu::marques) + QStringList{"visible:marques"}},
        // The current section again runs every step again.
        {SectionMenu::marques, desactivationsSauf(SectionMenu::marques) + QStringList{"visible:marques"}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(nomValeur(c.section).toStdString());
        journal.clear();
        const int journalDebug = obtenirInstance<ServiceDebug>()->messages().size();
        const SectionMenu ancienne = accueil->sectionActuelle();
        QTest::mouseClick(boutonVisible(accueil, c.section), Qt::LeftButton);

        EXPECT_EQ(journal, c.notifications + QStringList{"compteur_produits"});
        EXPECT_EQ(accueil->sectionActuelle(), c.section);
        EXPECT_EQ(accueil->findChild<QStackedWidget*>()->currentIndex(), static_cast<int>(c.section));
        if (temoins.contains(c.section))
            EXPECT_EQ(accueil->pageActuelle(), temoins.value(c.section));
        EXPECT_TRUE(boutonVisible(accueil, c.section)->estActuel());
        const auto messages = obtenirInstance<ServiceDebug>()->messages().mid(journalDebug);
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_EQ(messages.first().source, QStringLiteral("AccueilScreen"));
        EXPECT_EQ(messages.first().niveau, NiveauDebug::debug);
        EXPECT_EQ(messages.first().message,
                  traduire(QStringLiteral("logs_debug.changement_section"),
                           {{QStringLiteral("ancienne"), texteEnum(ancienne)}, {QStringLiteral("nouvelle"), texteEnum(c.section)}}));
    }
    EXPECT_EQ(temoins.size(), 7) << "a page was built again";
}

TEST_F(AccueilTest, LesServeursChoisisDeuxFoisSeRechargentDeuxFoisSansEtatDeChargement)
{
    ouvrir();
    QStringList etats;
    QObject contexte;
    serveurBloc->ecouter(&contexte, [&](const EtatServeur& e) { etats.append(QString::number(e.index())); });

    QTest::mouseClick(boutonVisible(accueil, SectionMenu::serveurs), Qt::LeftButton);
    QTest::mouseClick(boutonVisible(accueil, SectionMenu::serveurs), Qt::LeftButton);

    EXPECT_TRUE(QTest::qWaitFor([] { return chargementsListeServeurs() == 3; }, 10000));
    tests::patienter(100ms);
    EXPECT_EQ(chargementsListeServeurs(), 3);
    EXPECT_FALSE(std::holds_alternative<EtatServeurChargement>(serveurBloc->etat()));
    EXPECT_FALSE(etats.contains(QString::number(EtatServeur(EtatServeurChargement{}).index())));
    // Only the six entity pages hear of it, each deactivated.
    EXPECT_EQ(journal, desactivationsSauf(SectionMenu::serveurs) + QStringList{"compteur_produits"}
                           + desactivationsSauf(SectionMenu::serveurs) + QStringList{"compteur_produits"});
}

TEST_F(AccueilTest, LeClavierParcourtLeMenuEtChoisitAvecEspace)
{
    ouvrir();
    BoutonSection* premier = boutonVisible(accueil, SectionMenu::serveurs);
    premier->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return premier->hasFocus(); }, 2000));
    // From the servers: settings, brands, suppliers, categories, products.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    auto* focalise = qobject_cast<BoutonSection*>(QApplication::focusWidget());
    ASSERT_NE(focalise, nullptr);
    EXPECT_EQ(focalise->section(), SectionMenu::produits);
    QTest::keyClick(focalise, Qt::Key_Space);

    EXPECT_EQ(accueil->sectionActuelle(), SectionMenu::produits);
    EXPECT_EQ(journal, desactivationsSauf(SectionMenu::produits) + QStringList({"visible:produits", "compteur_produits"}));
}

// A request of the global search: counts its end.
QCoro::Task<> demanderProduit(qint64 idProduit, std::optional<qint64> idCategorie, int* finis)
{
    co_await ServiceNavigationProduit::instance().naviguerVersProduit(idProduit, idCategorie);
    ++*finis;
}

TEST_F(AccueilTest, UneDemandeDeProduitMontreLesProduitsPuisAtteintLaPageApresLAttente)
{
    ouvrir(1400, 150ms);
    int fini = 0;
    QElapsedTimer chrono;
    chrono.start();
    demarrerDetache(demanderProduit(42, std::nullopt, &fini));
    // The section is shown at once; the page is asked only after the wait.
    EXPECT_EQ(accueil->sectionActuelle(), SectionMenu::produits);
    EXPECT_EQ(journal, desactivationsSauf(SectionMenu::produits) + QStringList({"visible:produits", "compteur_produits"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fini == 1; }, 3000));
    // A coarse timer may end up to 5 % early.
    EXPECT_GE(chrono.elapsed(), 142);
    EXPECT_EQ(journal.last(), QStringLiteral("produit:42:aucune"));

    // Two requests in a row reach the page in their order, each after its own section change.
    journal.clear();
    int finis = 0;
    for (qint64 id : {7, 8})
        demarrerDetache(demanderProduit(id, 3, &finis));
    ASSERT_TRUE(QTest::qWaitFor([&] { return finis == 2; }, 3000));
    QStringList produits;
    for (const QString& ligne : journal)
        if (ligne.startsWith(QStringLiteral("produit:")))
            produits.append(ligne);
    EXPECT_EQ(produits, (QStringList{"produit:7:3", "produit:8:3"}));
    EXPECT_EQ(journal.count(QStringLiteral("visible:produits")), 2);

    // A category request goes the same way.
    journal.clear();
    tests::attendre(ServiceNavigationCategorie::instance().naviguerVersCategorie(5));
    EXPECT_EQ(journal.last(), QStringLiteral("categorie:5"));

    // The page's error reaches the caller; the section change stays.
    QTest::mouseClick(boutonVisible(accueil, SectionMenu::marques), Qt::LeftButton);
    EXPECT_THROW(tests::attendre(ServiceNavigationProduit::instance().naviguerVersProduit(-1)), std::runtime_error);
    EXPECT_EQ(accueil->sectionActuelle(), SectionMenu::produits);
}

// The language is chosen in the list of each selector as a user would: open it, click the entry.
void choisirDansLaListe(QComboBox* selecteur, const QString& code)
{
    selecteur->showPopup();
    QAbstractItemView* liste = selecteur->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return liste->isVisible(); }, 2000));
    const QModelIndex entree = liste->model()->index(selecteur->findData(code), 0);
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualRect(entree).center());
}

QString snackBarAffichee(QWidget* page)
{
    QWidget* snack = HoteSnackBars::pour(page)->snackBarAffichee();
    const auto* texte = snack ? snack->findChild<QLabel*>(QStringLiteral("texteSnackBar")) : nullptr;
    return texte ? texte->text() : QString();
}

TEST_F(AccueilTest, LeChangementDeLangueReconstruitServeursEtBandeEtGardeLesAutresPages)
{
    HoteSnackBars::definirDureeParDefaut(300ms);
    ouvrir();
    QTest::mouseClick(boutonVisible(accueil, SectionMenu::produits), Qt::LeftButton);
    PageTemoin* produits = temoins.value(SectionMenu::produits);
    ASSERT_EQ(produits->visites, 1);
    QPointer<ServeursScreen> serveurs = accueil->findChild<ServeursScreen*>();
    QPointer<QWidget> bande = accueil->bandeInferieure();
    EXPECT_EQ(bande->objectName(), QStringLiteral("barre_statut_fr"));

    auto* selecteur = accueil->findChild<SelecteurLangueWidget*>();
    ASSERT_TRUE(selecteur->isVisible());
    choisirDansLaListe(selecteur, QStringLiteral("es"));

    EXPECT_EQ(QSettings().value(QStringLiteral("locale")).toString(), QStringLiteral("es"));
    EXPECT_EQ(Traductions::instance().langueActuelle(), QStringLiteral("es"));
    const QString attendu = QStringLiteral("ES - ") + traduire(QStringLiteral("messages.langue_changee"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return snackBarAffichee(selecteur) == attendu; }, 3000)) << attendu.toStdString();

    // Rebuilt: the servers page (its list read again) and the bottom band.
    ASSERT_TRUE(QTest::qWaitFor([&] { return serveurs.isNull(); }, 2000));
    EXPECT_TRUE(bande.isNull());
    EXPECT_EQ(accueil->findChildren<ServeursScreen*>().size(), 1);
    EXPECT_EQ(accueil->bandeInferieure()->objectName(), QStringLiteral("barre_statut_es"));
    EXPECT_TRUE(QTest::qWaitFor([] { return chargementsListeServeurs() == 2; }, 10000));
    // Kept: the pages with a contract, the products page still shown, redrawn in Spanish.
    EXPECT_EQ(temoins.size(), 7);
    EXPECT_EQ(accueil->pageActuelle(), produits);
    EXPECT_EQ(produits->visites, 1);
    EXPECT_EQ(produits->changementsLangue, 1);
    EXPECT_EQ(boutonVisible(accueil, SectionMenu::produits)->text(), QStringLiteral("Productos"));

    // The compact selector of the two-row menu changes the language without a snackbar.
    ASSERT_TRUE(QTest::qWaitFor([&] { return snackBarAffichee(selecteur).isEmpty(); }, 3000));
    accueil->resize(1200, 800);
    auto* compact = accueil->findChild<SelecteurLangueColonneWidget*>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return compact->isVisible(); }, 2000));
    choisirDansLaListe(compact, QStringLiteral("en"));
    EXPECT_EQ(QSettings().value(QStringLiteral("locale")).toString(), QStringLiteral("en"));
    tests::patienter(200ms);
    EXPECT_TRUE(snackBarAffichee(compact).isEmpty());
    EXPECT_EQ(accueil->bandeInferieure()->objectName(), QStringLiteral("barre_statut_en"));
    EXPECT_EQ(boutonVisible(accueil, SectionMenu::produits)->text(), QStringLiteral("Products"));
    EXPECT_EQ(produits->changementsLangue, 2);
}

TEST_F(AccueilTest, LesFlechesSurLeSelecteurDeLangueChangentLaLangueEtGardentLeFocus)
{
    HoteSnackBars::definirDureeParDefaut(300ms);
    // A current server: the status bar's first check gives the search field the focus.
    Serveur actuel;
    actuel.identifiant = QStringLiteral("b");
    actuel.nom = QStringLiteral("Bravo");
    actuel.urlApi = QStringLiteral("http://127.0.0.1:1/api");
    tests::attendre(obtenirInstance<WorkerSqlite>()->insererServeur(actuel));
    tests::attendre(obtenirInstance<WorkerSqlite>()->definirServeurActuel(actuel.identifiant));
    ouvrir();
    auto* selecteur = accueil->findChild<SelecteurLangueWidget*>();
    ASSERT_TRUE(selecteur->isVisible());
    // The first check over: the field had the focus, the user goes to the selector.
    tests::patienter(800ms);
    selecteur->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(selecteur->hasFocus());
    for (const QString& langue : {QStringLiteral("en"), QStringLiteral("es")}) {
        QTest::keyClick(selecteur, Qt::Key_Down);
        ASSERT_EQ(Traductions::instance().langueActuelle(), langue);
        // The servers page and the bottom band rebuilt, the focus stays where the user is.
        ASSERT_TRUE(QTest::qWaitFor([&] { return chargementsListeServeurs() >= 2; }, 10000));
        tests::patienter(300ms);
        EXPECT_EQ(QApplication::focusWidget(), selecteur) << langue.toStdString() << " "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    }
}

} // namespace
