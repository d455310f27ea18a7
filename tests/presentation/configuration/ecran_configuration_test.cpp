// The settings page inside the home screen, driven by mouse and keys, on the real settings
// state holder, configuration manager and services, the shop double and a local store.
#include "presentation/configuration/fixture_configuration.h"
#include "support/attente_condition.h"

#include "donnees/workers/sqlite/worker_attribut_sqlite.h"
#include "donnees/workers/sqlite/worker_caracteristique_sqlite.h"
#include "donnees/workers/sqlite/worker_categorie_sqlite.h"
#include "donnees/workers/sqlite/worker_fournisseur_sqlite.h"
#include "donnees/workers/sqlite/worker_marque_sqlite.h"
#include "donnees/workers/sqlite/worker_prix_speciaux_sqlite.h"
#include "donnees/workers/sqlite/worker_produit_sqlite.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/attributs_bloc.h"
#include "presentation/blocs/caracteristiques_bloc.h"
#include "presentation/blocs/categorie_bloc.h"
#include "presentation/blocs/fournisseurs_bloc.h"
#include "presentation/blocs/marques_bloc.h"
#include "presentation/blocs/serveur_bloc.h"
#include "presentation/screens/accueil_screen.h"
#include "presentation/screens/configuration/ecran_configuration.h"
#include "presentation/screens/configuration_methodes_screen.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/grille/modele_grille.h"
#include "presentation/widgets/hote_snackbars.h"
#include "presentation/widgets/menu/bouton_section.h"
#include "presentation/widgets/selecteurs/selecteur_boutique_prestashop.h"
#include "presentation/widgets/widget_etat_vide.h"
#include "services/data_management/service_attributs.h"
#include "services/data_management/service_caracteristiques.h"
#include "services/data_management/service_categories.h"
#include "services/data_management/service_fournisseurs.h"
#include "services/data_management/service_images_categories.h"
#include "services/data_management/service_images_marques.h"
#include "services/data_management/service_marques.h"
#include "services/data_management/service_prix_speciaux.h"
#include "services/data_management/service_produits.h"
#include "services/utils/service_import_export_serveurs.h"
#include "services/utils/service_navigation_web.h"
#include "support/reponses_inutilisables.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <gmock/gmock.h>

namespace tests {
namespace {

using ::testing::ElementsAre;

// The tests compare a cell's background with this colour by exact equality, so a change of the
// highlight shade in the grid must be made here too. The literal does not fit a signed int, which
// makes it pick QColor's QRgb constructor.
const QColor surlignage(0xFFE8F5E8);

// Adds to the settings fixture the services the whole home screen asks for, then the helpers that
// act on it as a user would. A test sets up the shop and the store first and calls
// ouvrirConfiguration() next, because accueil and ecran are null until then.
class EcranConfigurationTest : public ConfigurationTest {
protected:
    void SetUp() override
    {
        // The base must run first: it prepares env and the shop double, and everything registered
        // below is built on env.debug and env.worker.
        ConfigurationTest::SetUp();
        // The translation object is shared by the whole process and one test switches it to
        // English, so each test starts by putting French back.
        Traductions::instance().changerLangue(QStringLiteral("fr"));
        // Messages last 150 ms, short enough for the tests that wait for several and long enough
        // for the 5 ms polling of _relever() to see each one.
        HoteSnackBars::definirDureeParDefaut(std::chrono::milliseconds(150));
        // What the home screen's other parts (servers page, status bar) ask for.
        auto& localisateur = LocalisateurServices::instance();
        localisateur.enregistrerFabrique<ServeurBloc>([] { return std::make_shared<ServeurBloc>(); });
        // Registered before ServiceCategories, whose construction below fetches this worker from
        // the locator at once.
        localisateur.enregistrerSingleton<WorkerCategorieSqlite>(
            std::make_shared<WorkerCategorieSqlite>(env.worker->database(), env.debug));
        localisateur.enregistrerSingleton<ServiceNavigationWeb>(std::make_shared<ServiceNavigationWeb>(env.debug));
        localisateur.enregistrerSingleton<ServiceImportExportServeurs>(
            std::make_shared<ServiceImportExportServeurs>(env.debug, nullptr));
        // What the products page asks for: the catalogue services and their state holders.
        const std::shared_ptr<BaseSqlite> base = env.worker->database();
        localisateur.enregistrerSingleton<ServiceImagesCategories>(std::make_shared<ServiceImagesCategories>(env.debug));
        localisateur.enregistrerSingleton<ServiceImagesMarques>(std::make_shared<ServiceImagesMarques>(env.debug));
        localisateur.enregistrerSingleton<ServiceProduits>(
            std::make_shared<ServiceProduits>(env.debug, std::make_shared<WorkerProduitSqlite>(base, env.debug)));
        localisateur.enregistrerSingleton<ServiceCategories>(
            std::make_shared<ServiceCategories>(env.debug, obtenirInstance<WorkerCategorieSqlite>()));
        localisateur.enregistrerSingleton<ServicePrixSpeciaux>(
            std::make_shared<ServicePrixSpeciaux>(env.debug, std::make_shared<WorkerPrixSpeciauxSqlite>(base, env.debug)));
        // The lambda looks the service up only when a state holder is asked for, and each call
        // builds a new one. The brands, suppliers, attributes and features below are instead built
        // here, once, and shared.
        localisateur.enregistrerFabrique<CategorieBloc>(
            [] { return std::make_shared<CategorieBloc>(obtenirInstance<ServiceCategories>()); });
        localisateur.enregistrerSingleton<MarquesBloc>(std::make_shared<MarquesBloc>(
            std::make_shared<ServiceMarques>(env.debug, std::make_shared<WorkerMarqueSqlite>(base, env.debug))));
        localisateur.enregistrerSingleton<FournisseursBloc>(std::make_shared<FournisseursBloc>(std::make_shared<ServiceFournisseurs>(
            base, env.debug, std::make_shared<WorkerFournisseurSqlite>(base, env.debug))));
        localisateur.enregistrerSingleton<AttributsBloc>(std::make_shared<AttributsBloc>(
            std::make_shared<ServiceAttributs>(env.debug, std::make_shared<WorkerAttributSqlite>(base, env.debug))));
        localisateur.enregistrerSingleton<CaracteristiquesBloc>(std::make_shared<CaracteristiquesBloc>(
            std::make_shared<ServiceCaracteristiques>(env.debug, std::make_shared<WorkerCaracteristiqueSqlite>(base, env.debug))));
    }

    void TearDown() override
    {
        // The screen goes before the base dismantles the services it uses. Its deletion also
        // clears the ecran pointer, so a late tick of the timer finds nothing to read. When a test
        // never opened the screen, this deletes a null pointer, which does nothing.
        delete accueil;
        QApplication::processEvents();
        // The duration is a static setting that would outlive this test, so one second is put back
        // for whatever runs next in the process.
        HoteSnackBars::definirDureeParDefaut(std::chrono::seconds(1));
        Traductions::instance().changerLangue(QStringLiteral("fr"));
        ConfigurationTest::TearDown();
    }

    // The home screen shown, then its settings section chosen by a click.
    void ouvrirConfiguration()
    {
        // The fixture owns this window, which has no parent, and TearDown() deletes it. The ASSERT
        // macros below return from the function they stand in, so this helper has to stay void.
        accueil = new AccueilScreen(obtenirInstance<ServeurBloc>());
        accueil->resize(1400, 800);
        accueil->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(accueil));
        // Key events and focus checks depend on the window being the active one, hence the wait
        // after the request.
        accueil->activateWindow();
        tests::attendreFenetreActive(accueil);
        ecran = accueil->findChild<EcranConfiguration*>();
        ASSERT_NE(ecran, nullptr);
        // The recording starts before the click on the settings section, so that messages raised
        // by the very first load are not missed.
        QObject::connect(&_minuterie, &QTimer::timeout, &_minuterie, [this] { _relever(); });
        _minuterie.start(5);
        visiter();
    }

    // Clicks the first visible settings button and stops there, so that one call is exactly one
    // visit. Tests call it again to come back to the page. Hidden buttons of the same section are
    // passed over, since a click on them would not be a user's.
    void visiter()
    {
        for (BoutonSection* b : accueil->findChildren<BoutonSection*>())
            if (b->section() == SectionMenu::configuration && b->isVisible()) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "no settings button";
    }

    // The click goes to the tab bar because tabRect() is expressed in its coordinates. The indexes
    // are 0 languages, 1 taxes, 2 images, 3 shops, 4 addresses, 5 countries and 6 methods.
    void cliquerOnglet(int index)
    {
        QTabBar* barre = ecran->onglets()->tabBar();
        QTest::mouseClick(barre, Qt::LeftButton, {}, barre->tabRect(index).center());
    }

    // The tab's grid as it stands now (a rebuilt grid replaces the old one).
    GrilleDonnees* grille(int onglet)
    {
        // A widget given to deleteLater() remains a child until its deferred deletion is
        // delivered. Delivering it now keeps findChild() from returning the outgoing grid. The
        // result is null when the tab shows a panel instead, and it should be asked for again
        // after any wait rather than kept.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return ecran->onglets()->widget(onglet)->findChild<GrilleDonnees*>();
    }

    // Looks the grid up again at each poll, since it may be absent or replaced while the data
    // arrives. Gives false after 8 seconds without the exact number of rows.
    bool attendreLignes(int onglet, int nombre)
    {
        return QTest::qWaitFor([&] { return grille(onglet) && grille(onglet)->nombreLignes() == nombre; }, 8000);
    }

    bool attendreQue(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 8000); }

    // Reads the colour from the model, not from the painted pixels, so the row is a model row. A
    // cell without a background gives an invalid QColor, which equals neither the highlight nor
    // white.
    QColor fond(int onglet, int ligne, int colonne)
    {
        return grille(onglet)->modele()->data(grille(onglet)->modele()->index(ligne, colonne), Qt::BackgroundRole).value<QColor>();
    }

    // Background of one column for every row from top to bottom, which lets a test prove that a
    // single row is highlighted and the others are not.
    QList<QColor> fondsColonne(int onglet, int colonne)
    {
        QList<QColor> fonds;
        for (int i = 0; i < grille(onglet)->nombreLignes(); ++i)
            fonds.append(fond(onglet, i, colonne));
        return fonds;
    }

    // Clicks the cell of that row and column of the tab's grid.
    void cliquerCellule(int onglet, int ligne, int colonne)
    {
        // The grid may show its columns in different views, so the one holding this column is
        // asked for. The click is sent to its viewport because visualRect() is relative to that,
        // not to the view with its headers.
        QTableView* vue = grille(onglet)->vuePourColonne(colonne);
        const QModelIndex index = vue->model()->index(ligne, colonne);
        QTest::mouseClick(vue->viewport(), Qt::LeftButton, {}, vue->visualRect(index).center());
    }

    // Makes the row current and opens its menu with the menu key; the entries' values.
    QStringList ouvrirMenuClavier(int onglet, int ligne)
    {
        // The menu stays open on return: the caller must choose an entry or press Escape before
        // opening another, otherwise the old popup would be the one found.
        GrilleDonnees* g = grille(onglet);
        g->definirCelluleCourante(ligne, 1);
        g->vuePrincipale()->setFocus();
        QTest::keyClick(g->vuePrincipale(), Qt::Key_Menu);
        QStringList valeurs;
        // A row without a menu is an expected case, so the wait is only half a second and ends in
        // an empty list rather than a failure.
        if (!QTest::qWaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }, 500))
            return valeurs;
        for (QAction* a : qobject_cast<QMenu*>(QApplication::activePopupWidget())->actions())
            valeurs.append(a->data().toString());
        return valeurs;
    }

    // Needs the popup left open by ouvrirMenuClavier(). Down moves the selection onto the first
    // entry, and Return triggers it and closes the menu.
    void choisirPremiereEntree()
    {
        QWidget* menu = QApplication::activePopupWidget();
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    }

    // Empties the manager's in-memory shop before reading, so that the answer has to come from the
    // store, then puts the memory back as it was. Without this, a choice kept in memory but never
    // saved would look saved.
    std::optional<int> idBoutiqueStocke()
    {
        const std::optional<int> memoire = env.configuration->idBoutiqueSelectionnee;
        env.configuration->idBoutiqueSelectionnee.reset();
        const std::optional<int> stocke = attendre(env.configuration->lireIdBoutiqueSelectionnee());
        env.configuration->idBoutiqueSelectionnee = memoire;
        return stocke;
    }

    // Number of requests the double received for that path. Tests take it before an action and
    // compare after, so they do not depend on how many reads the rest of the screen made.
    int requetes(const QString& chemin) const { return static_cast<int>(boutique.requetes(chemin).size()); }

    AccueilScreen* accueil = nullptr;
    // Belongs to accueil and dies with it; the guarded pointer then turns null, which _relever()
    // checks.
    QPointer<EcranConfiguration> ecran;
    // Every snackbar shown, in order.
    QStringList snackbars;

private:
    // Runs at each tick and notes a message only when the widget on show differs from the last one
    // seen. A message on screen for 150 ms is thus seen at many ticks but listed once, while the
    // same text shown again in a new widget is listed twice.
    void _relever()
    {
        if (!ecran)
            return;
        QWidget* s = HoteSnackBars::pour(ecran)->snackBarAffichee();
        if (s && s != _derniere) {
            _derniere = s;
            if (auto* texte = s->findChild<QLabel*>(QStringLiteral("texteSnackBar")))
                snackbars.append(texte->text());
        }
    }

    QTimer _minuterie;
    // Guarded so that it turns null when the snackbar is destroyed. A later snackbar allocated at
    // the same address is then still taken as a new one.
    QPointer<QWidget> _derniere;
};

TEST_F(EcranConfigurationTest, PremiereVisiteOngletsParesseuxEtSynchronisationDUnOnglet)
{
    connecter(MethodeOperation::api);
    ouvrirConfiguration();

    ASSERT_TRUE(attendreLignes(0, 3));
    // The exact number of reads is not fixed by the test, only that there was at least one. The
    // value serves as the reference for the later comparisons.
    const int languesLues = requetes(QStringLiteral("/api/languages"));
    EXPECT_GE(languesLues, 1);
    // The taxes tab has not been opened yet, so its data must not have been asked for.
    EXPECT_EQ(requetes(QStringLiteral("/api/tax_rule_groups")), 0);

    cliquerOnglet(1);
    ASSERT_TRUE(attendreLignes(1, 2));
    // The group without a rule has no rate.
    const LigneGrille sansRegle = grille(1)->modele()->ligne(1);
    EXPECT_EQ(sansRegle.value(QStringLiteral("nom")).toString(), QStringLiteral("Sans règle"));
    EXPECT_TRUE(sansRegle.value(QStringLiteral("taux")).isNull());

    // Back to the languages: loaded already, nothing asked; its button asks the shop again.
    cliquerOnglet(0);
    // The absence of a request gives no condition to wait for, so a fixed delay leaves time for an
    // unwanted one to arrive.
    QTest::qWait(200);
    EXPECT_EQ(requetes(QStringLiteral("/api/languages")), languesLues);
    auto* bouton = ecran->onglets()->widget(0)->findChild<QToolButton*>(QStringLiteral("boutonSynchroniser"));
    ASSERT_NE(bouton, nullptr);
    QTest::mouseClick(bouton, Qt::LeftButton);
    EXPECT_TRUE(attendreQue([&] { return requetes(QStringLiteral("/api/languages")) > languesLues; }));
    EXPECT_TRUE(attendreLignes(0, 3));

    // A shop that now has no language: the rows stay.
    const std::shared_ptr<bool> vide =
        repondreAuxLectures(boutique, QStringLiteral("/api/languages"), 200, QByteArrayLiteral("[]"));
    // Counted again just before the click, so that the wait below can only be ended by a request
    // that receives the empty list.
    const int avant = requetes(QStringLiteral("/api/languages"));
    QTest::mouseClick(ecran->onglets()->widget(0)->findChild<QToolButton*>(QStringLiteral("boutonSynchroniser")),
                      Qt::LeftButton);
    EXPECT_TRUE(attendreQue([&] { return requetes(QStringLiteral("/api/languages")) > avant; }));
    // The count rises when the double receives the request, before the page has dealt with the
    // answer. The pause lets an unwanted clearing of the rows happen before they are counted.
    QTest::qWait(300);
    *vide = false;
    EXPECT_EQ(grille(0)->nombreLignes(), 3);
}

// No call to connecter() here, so there is no current server. Tabs that need the shop report it,
// while a tab with locally stored rows still shows them.
TEST_F(EcranConfigurationTest, SansServeurActuelLErreurDeuxFoisEtLesBoutiquesDuStockage)
{
    Boutique a;
    a.idShop = 1;
    a.nom = QStringLiteral("Principale");
    a.active = true;
    attendre(WorkerBoutiqueSqlite(env.worker->database()).sauvegarderBoutiques({a}));
    ouvrirConfiguration();

    const QString erreur = traduire(QStringLiteral("erreurs.aucun_serveur_connecte"));
    // Waits for the same text listed twice, which works because _relever() compares widgets and
    // not texts. The joined list is printed on failure to show what did appear.
    EXPECT_TRUE(attendreQue([&] { return snackbars.count(erreur) == 2; })) << snackbars.join(u'|').toStdString();
    // No rows: the empty-state panel stands for the grid, and its button, by keys, asks again.
    EXPECT_EQ(grille(0), nullptr);
    ASSERT_NE(ecran->onglets()->widget(0)->findChild<WidgetEtatVide*>(), nullptr);
    auto* recuperer = ecran->onglets()->widget(0)->findChild<QPushButton*>(QStringLiteral("boutonSynchroniserOngletVide"));
    ASSERT_NE(recuperer, nullptr);
    recuperer->setFocus();
    QTest::keyClick(recuperer, Qt::Key_Space);
    // The count goes from 2 to 3, which shows that the button started a new attempt and that the
    // earlier messages are not being counted again.
    EXPECT_TRUE(attendreQue([&] { return snackbars.count(erreur) == 3; })) << snackbars.join(u'|').toStdString();

    cliquerOnglet(3);
    // The single row is the shop saved at the start of the test, so it comes from the local store
    // and not from a server.
    EXPECT_TRUE(attendreLignes(3, 1));
    EXPECT_EQ(ecran->onglets()->widget(3)->findChild<WidgetEtatVide*>(), nullptr);
}

TEST_F(EcranConfigurationTest, UnChargementEchoueMontreSonErreurEtSaRelancePasLePanneauVide)
{
    connecter(MethodeOperation::api);
    // Shared by the test and the condition stored in the double, which both keep it alive. It is
    // atomic so that it can be changed while the double is answering on another thread.
    auto refuser = std::make_shared<std::atomic<bool>>(true);
    ReponseProgrammee refus;
    // Refuses only the language reads, and only while the flag is true. Once it is false the
    // condition no longer matches and the double gives its usual answer.
    refus.condition = [refuser](const RequeteRecue& r) { return *refuser && r.chemin.contains(QLatin1String("/api/languages")); };
    refus.statut = 500;
    refus.corps = "refus";
    // The refusal must not be used up by the first read, as the number of language reads made by
    // the screen is not known here.
    refus.fois = ReponseProgrammee::toujours;
    boutique.programmer(refus);
    ouvrirConfiguration();

    const QString erreur = traduire(QStringLiteral("erreurs.erreur_chargement_langues"));
    ASSERT_TRUE(attendreQue([&] { return snackbars.contains(erreur); })) << snackbars.join(u'|').toStdString();
    QWidget* onglet = ecran->onglets()->widget(0);
    // The message and the panel need not come at the same moment, so the panel is waited for too.
    // Deferred deletions are delivered at each poll so that only the tab's current content is
    // searched.
    ASSERT_TRUE(attendreQue([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return onglet->findChild<WidgetEtatVide*>(QStringLiteral("erreurOngletConfiguration")) != nullptr;
    }));
    auto* panneau = onglet->findChild<WidgetEtatVide*>(QStringLiteral("erreurOngletConfiguration"));
    EXPECT_EQ(panneau->findChild<QLabel*>(QStringLiteral("titreEtatVide"))->text(), erreur);
    // Not the offer to fetch an empty list.
    EXPECT_EQ(onglet->findChild<QPushButton*>(QStringLiteral("boutonSynchroniserOngletVide")), nullptr);
    ASSERT_NE(panneau->boutonAction(), nullptr);
    EXPECT_EQ(panneau->boutonAction()->text(), traduire(QStringLiteral("commun.reessayer")));

    // The shop answers again: the retry, by keys, loads the tab.
    *refuser = false;
    panneau->boutonAction()->setFocus();
    QTest::keyClick(panneau->boutonAction(), Qt::Key_Space);
    ASSERT_TRUE(attendreLignes(0, 3));
    // The wait just above goes through grille(), which delivers deferred deletions, so an error
    // panel already replaced cannot be found here by mistake.
    EXPECT_EQ(onglet->findChild<WidgetEtatVide*>(QStringLiteral("erreurOngletConfiguration")), nullptr);
}

TEST_F(EcranConfigurationTest, AuClavierDuMenuAuChoixDUneLangueEtRetour)
{
    connecter(MethodeOperation::api);
    ouvrirConfiguration();
    ASSERT_TRUE(attendreLignes(0, 3));
    // A function and not a stored pointer, because the focused widget changes with each key.
    const auto focus = [] { return QApplication::focusWidget(); };
    // Presses Tab, with the given modifiers, until the focused widget satisfies the predicate. The
    // starting widget is not tested, only those reached by a key. The limit of 40 keeps a focus
    // chain that never gets there from looping for ever.
    const auto tabuler = [&](auto predicat, Qt::KeyboardModifiers modificateurs) {
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(focus(), Qt::Key_Tab, modificateurs);
            QApplication::processEvents();
            if (focus() && predicat(focus()))
                return true;
        }
        return false;
    };

    // The settings button of the menu, pressed with Space, shows the page again.
    BoutonSection* menu = nullptr;
    for (BoutonSection* b : accueil->findChildren<BoutonSection*>())
        if (b->section() == SectionMenu::configuration && b->isVisible())
            menu = b;
    ASSERT_NE(menu, nullptr);
    menu->setFocus(Qt::TabFocusReason);
    QTest::keyClick(menu, Qt::Key_Space);
    EXPECT_EQ(accueil->sectionActuelle(), SectionMenu::configuration);

    // Tab reaches the languages grid; the choice cell of the second language, Space chooses it.
    ASSERT_TRUE(tabuler([&](QWidget* w) { return grille(0) && grille(0)->isAncestorOf(w); }, Qt::NoModifier));
    // Home goes to the first column and Down to the next row, which gives row 1, column 0: the
    // choice cell of the second language.
    QTest::keyClick(focus(), Qt::Key_Home);
    QTest::keyClick(focus(), Qt::Key_Down);
    ASSERT_EQ(grille(0)->celluleCourante().value_or(PositionCellule{}), (PositionCellule{1, 0}));
    // The displayed row is converted to a model row before reading. The name is taken before Space
    // is pressed, since the choice rebuilds the grid.
    const QString nom = grille(0)->modele()->ligne(grille(0)->ligneModele(1)).value(QStringLiteral("nom")).toString();
    QTest::keyClick(focus(), Qt::Key_Space);
    const QString choisie = traduire(QStringLiteral("configuration.langue_selectionnee"), {{QStringLiteral("nom"), nom}});
    EXPECT_TRUE(attendreQue([&] { return snackbars.contains(choisie); })) << snackbars.join(u'|').toStdString();
    EXPECT_EQ(env.configuration->lireIdLangueSelectionnee(), 2);

    // Ctrl+Tab leaves the (rebuilt) grid, and Shift+Tab goes back up to the menu.
    ASSERT_TRUE(attendreQue([&] { return grille(0) != nullptr; }));
    grille(0)->vuePrincipale()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(focus(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_FALSE(grille(0)->isAncestorOf(focus()));
    EXPECT_TRUE(tabuler([](QWidget* w) { return qobject_cast<BoutonSection*>(w) != nullptr; }, Qt::ShiftModifier));
}

TEST_F(EcranConfigurationTest, ChoixDeBoutiqueParLaCelluleLeBoutonEtLeMenu)
{
    connecter(MethodeOperation::api);
    ouvrirConfiguration();
    ASSERT_TRUE(attendreLignes(0, 3));
    cliquerOnglet(3);
    ASSERT_TRUE(attendreLignes(3, 3));
    // The products page's shop selector asked the manager before the tab stored the shops: the
    // manager reads the stored list again, as a synchronisation of the shops has it do.
    attendre(env.configuration->forcerRechargementBoutiques());
    // Created after the reload, so that it counts only what the choices below emit.
    QSignalSpy boutiques(env.configuration.get(), &GestionnaireConfiguration::changementBoutiqueStream);
    // Another screen's shop selector, on screen beside the page.
    SelecteurBoutiquePrestashop selecteur;
    selecteur.show();
    // The selector loads its shops by itself, so its three shops must be there before its reaction
    // to a choice can be checked.
    ASSERT_TRUE(attendreQue([&] { return !selecteur.enChargement() && selecteur.boutiques().size() == 3; }));

    // Shop 2 by its choice cell.
    cliquerCellule(3, 1, 0);
    // Row 1 is shop 2. Waiting for its highlight first means the choice has gone through the page
    // before the store is read.
    ASSERT_TRUE(attendreQue([&] { return fond(3, 1, 2) == surlignage; }));
    EXPECT_EQ(idBoutiqueStocke(), 2);
    // One click must announce one change; a second emission would make every listener reload
    // twice.
    EXPECT_EQ(boutiques.count(), 1);
    EXPECT_TRUE(attendreQue([&] { return selecteur.boutiqueAffichee() && selecteur.boutiqueAffichee()->idShop == 2; }));
    EXPECT_THAT(fondsColonne(3, 2), ElementsAre(QColor(Qt::white), surlignage, QColor(Qt::white)));

    // All shops by the header button: 0 stored, no row highlighted.
    QTest::mouseClick(ecran->onglets()->widget(3)->findChild<QPushButton*>(QStringLiteral("boutonToutesBoutiques")),
                      Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return fond(3, 1, 2) == QColor(Qt::white); }));
    EXPECT_EQ(idBoutiqueStocke(), 0);
    EXPECT_TRUE(attendreQue([&] { return !selecteur.boutiqueAffichee().has_value(); }));

    // Shop 3 from its menu, by keys; then all shops from the chosen row's menu.
    EXPECT_THAT(ouvrirMenuClavier(3, 2), ElementsAre("definir"));
    choisirPremiereEntree();
    // Row 2 is shop 3, whose menu offered only to choose it. Once it is highlighted, the same row
    // offers only the return to all shops.
    ASSERT_TRUE(attendreQue([&] { return fond(3, 2, 2) == surlignage; }));
    EXPECT_EQ(idBoutiqueStocke(), 3);
    EXPECT_THAT(ouvrirMenuClavier(3, 2), ElementsAre("toutes"));
    choisirPremiereEntree();
    ASSERT_TRUE(attendreQue([&] { return fond(3, 2, 2) == QColor(Qt::white); }));
    EXPECT_EQ(idBoutiqueStocke(), 0);
}

TEST_F(EcranConfigurationTest, TaxeParDefautParLeMenuEtLangueDeTravailSansMenu)
{
    connecter(MethodeOperation::api);
    // The session knows its languages (a connection reads them): language 1 works.
    attendre(service->obtenirLangues(true));
    ouvrirConfiguration();
    ASSERT_TRUE(attendreLignes(0, 3));
    // The working language (id 1, the first row) has no menu; the others offer to choose it.
    EXPECT_TRUE(attendreQue([&] { return fond(0, 0, 2) == surlignage; }));
    // The empty list means that no popup came within the half second ouvrirMenuClavier() allows.
    EXPECT_TRUE(ouvrirMenuClavier(0, 0).isEmpty());
    EXPECT_THAT(ouvrirMenuClavier(0, 2), ElementsAre("definir"));
    choisirPremiereEntree();
    ASSERT_TRUE(attendreQue([&] { return fond(0, 2, 2) == surlignage; }));
    EXPECT_EQ(env.configuration->lireLangueSelectionnee()->idLangue, 3);

    cliquerOnglet(1);
    ASSERT_TRUE(attendreLignes(1, 2));
    EXPECT_THAT(ouvrirMenuClavier(1, 0), ElementsAre("definir"));
    choisirPremiereEntree();
    ASSERT_TRUE(attendreQue([&] { return fond(1, 0, 2) == surlignage; }));
    EXPECT_EQ(attendre(env.configuration->lireMeilleurGroupeTaxeProduits()), 1);

    // The same row now offers the opposite action, since it is the default group. Removing it
    // leaves no stored group at all, read as nullopt and not as 0.
    EXPECT_THAT(ouvrirMenuClavier(1, 0), ElementsAre("retirer"));
    choisirPremiereEntree();
    ASSERT_TRUE(attendreQue([&] { return fond(1, 0, 2) == QColor(Qt::white); }));
    EXPECT_EQ(attendre(env.configuration->lireMeilleurGroupeTaxeProduits()), std::nullopt);
    EXPECT_THAT(ouvrirMenuClavier(1, 0), ElementsAre("definir"));
    // The entry is only looked at, so the menu is closed without a choice before the next one is
    // opened.
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    EXPECT_THAT(ouvrirMenuClavier(1, 1), ElementsAre("definir"));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
}

TEST_F(EcranConfigurationTest, MeilleurTypeDImageSansSonDrapeauNiSurligneNiVert)
{
    connecter(MethodeOperation::api);
    // The products' best type is "category_default", whose products flag is false.
    attendre(env.configuration->sauvegarderMeilleurTypeImageProduits(QStringLiteral("category_default")));
    attendre(env.configuration->sauvegarderMeilleurTypeImageCategories(QStringLiteral("category_default")));
    ouvrirConfiguration();
    ASSERT_TRUE(attendreLignes(0, 3));
    cliquerOnglet(2);
    ASSERT_TRUE(attendreLignes(2, 2));
    // Row 1 is category_default: its categories cell is highlighted, its products cell is not.
    EXPECT_EQ(grille(2)->modele()->ligne(1).value(QStringLiteral("nom")).toString(), QStringLiteral("category_default"));
    // The expected highlight is waited for first. Once it is there the highlights have been
    // applied, and the checks that the products cells have none mean something.
    EXPECT_TRUE(attendreQue([&] { return fond(2, 1, 5) == surlignage; }));
    EXPECT_NE(fond(2, 1, 4), surlignage);
    EXPECT_NE(fond(2, 0, 4), surlignage);
}

TEST_F(EcranConfigurationTest, ChaqueVisiteRechargeLesMethodesEtLaLangueRetraduitTout)
{
    connecter(MethodeOperation::api);
    ouvrirConfiguration();
    ASSERT_TRUE(attendreLignes(0, 3));
    ASSERT_NE(ecran->ongletMethodes(), nullptr);
    EXPECT_EQ(ecran->onglets()->widget(6), ecran->ongletMethodes());
    // Created after the first visit, so that the two redraws expected below are not owed to the
    // opening of the page.
    QSignalSpy redessins(ecran->ongletMethodes(), &EcranConfigurationMethodes::redessine);
    visiter();
    visiter();
    EXPECT_TRUE(attendreQue([&] { return redessins.count() >= 2; }));

    Traductions::instance().changerLangue(QStringLiteral("en"));
    QApplication::processEvents();
    QStringList libelles;
    for (int i = 0; i < ecran->onglets()->count(); ++i)
        libelles.append(ecran->onglets()->tabText(i));
    EXPECT_THAT(libelles, ElementsAre("Languages", "Taxes", "Images", "Shops", "Addresses", "Countries", "Methods"));
    // The change of language must translate the tabs and headers without losing the rows already
    // loaded.
    EXPECT_EQ(grille(0)->nombreLignes(), 3);
    EXPECT_EQ(grille(0)->modele()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Name"));
}

// The methods tab is drawn when it shows, not with the page: hidden through the visits, it
// shows its rows once the user opens it.
TEST_F(EcranConfigurationTest, LOngletDesMethodesSeDessineQuandIlSAffiche)
{
    connecter(MethodeOperation::api);
    ouvrirConfiguration();
    ASSERT_TRUE(attendreLignes(0, 3));
    EcranConfigurationMethodes* methodes = ecran->ongletMethodes();
    QSignalSpy redessins(methodes, &EcranConfigurationMethodes::redessine);
    visiter();
    ASSERT_TRUE(attendreQue([&] { return !redessins.isEmpty(); }));
    // The redraw signal has been emitted, yet the button does not exist: a hidden tab keeps its
    // widgets undrawn until it is shown.
    EXPECT_EQ(methodes->findChild<QPushButton*>(QStringLiteral("boutonApiPourTout")), nullptr);

    cliquerOnglet(6);
    // Looked up without a wait, so the tab has to be drawn by the time the click returns.
    const auto* preset = methodes->findChild<QPushButton*>(QStringLiteral("boutonApiPourTout"));
    ASSERT_NE(preset, nullptr);
    EXPECT_TRUE(preset->isVisible());
    EXPECT_FALSE(methodes->findChildren<QWidget*>(QStringLiteral("badgeMethode")).isEmpty());

    // By keys: Tab from the tab bar enters the tab at its first preset, and Space asks to apply it.
    QTabBar* barre = ecran->onglets()->tabBar();
    barre->setFocus(Qt::TabFocusReason);
    QTest::keyClick(barre, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), preset);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QDialog* question = nullptr;
    ASSERT_TRUE(attendreQue([&] {
        // The search keeps only a visible dialog, as hidden ones may also be children of the page.
        for (QDialog* d : ecran->findChildren<QDialog*>())
            if (d->isVisible())
                question = d;
        return question != nullptr;
    }));
    // Escape rejects the dialog, so the preset is not applied and no window is left open for the
    // teardown.
    QTest::keyClick(question, Qt::Key_Escape);
}

TEST_F(EcranConfigurationTest, ToutSynchroniserMontreLaProgressionPuisLesDonnees)
{
    connecter(MethodeOperation::api);
    ouvrirConfiguration();
    ASSERT_TRUE(attendreLignes(0, 3));
    QStackedWidget* pile = ecran->findChild<QStackedWidget*>();
    bool progressionVue = false;
    // The progress page, index 1, may come and go between two polls. Listening to the signal from
    // before the click, and keeping the flag once set, catches it however short it is.
    QObject::connect(pile, &QStackedWidget::currentChanged, pile, [&](int index) { progressionVue |= index == 1; });
    // A fourth language is added to the shop so that 4 rows instead of 3 prove a new read, which
    // an unchanged list could not show.
    boutique.ajouterElement(QStringLiteral("languages"),
                            Ligne{{QStringLiteral("id"), 4}, {QStringLiteral("name"), QStringLiteral("Deutsch (German)")},
                                  {QStringLiteral("iso_code"), QStringLiteral("de")}, {QStringLiteral("locale"), QStringLiteral("de-DE")},
                                  {QStringLiteral("language_code"), QStringLiteral("de")}, {QStringLiteral("active"), QStringLiteral("1")},
                                  {QStringLiteral("is_rtl"), QStringLiteral("0")},
                                  {QStringLiteral("date_format_lite"), QStringLiteral("d.m.Y")},
                                  {QStringLiteral("date_format_full"), QStringLiteral("d.m.Y H:i:s")}});

    QTest::mouseClick(ecran->findChild<QToolButton*>(QStringLiteral("boutonSynchroniserTout")), Qt::LeftButton);
    EXPECT_TRUE(attendreLignes(0, 4));
    EXPECT_TRUE(progressionVue);
    EXPECT_EQ(pile->currentIndex(), 0);

    // A failing full load: the old rows and the error.
    const std::shared_ptr<bool> panne = repondreAuxLectures(boutique, QStringLiteral("/api/languages"), 500, QByteArrayLiteral("panne"));
    QTest::mouseClick(ecran->findChild<QToolButton*>(QStringLiteral("boutonSynchroniserTout")), Qt::LeftButton);
    const QString erreur = traduire(QStringLiteral("erreurs.erreur_synchronisation_configuration"));
    EXPECT_TRUE(attendreQue([&] { return snackbars.contains(erreur); })) << snackbars.join(u'|').toStdString();
    *panne = false;
    EXPECT_EQ(pile->currentIndex(), 0);
    // The 4 rows from the successful load must survive the failed one, and the pile must be back
    // on the data page, index 0.
    EXPECT_EQ(grille(0)->nombreLignes(), 4);
}

} // namespace
} // namespace tests
