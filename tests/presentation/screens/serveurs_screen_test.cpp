// The servers page on the real server state holder and server manager (temporary local
// database), the shop double and the suite's MariaDB database, driven through clicks and keys:
// two connections in quick succession, a failed connection and its retry, importing and
// exporting profile files, the demonstration servers, deleting, no secret on screen, and the
// keyboard.
#include "config/exceptions.h"
#include "support/attente_condition.h"
#include "donnees/workers/sqlite/worker_produit_sqlite.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/selecteur_fichiers.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/serveur_bloc.h"
#include "presentation/screens/serveurs_screen.h"
#include "presentation/widgets/data_display/carte_serveur.h"
#include "presentation/widgets/dialog_confirmation.h"
#include "presentation/widgets/dialogs/dialog_ajout_serveur.h"
#include "presentation/widgets/hote_snackbars.h"
#include "presentation/widgets/widget_etat_vide.h"
#include "services/core/fixture_connexion.h"
#include "services/data_management/service_images_categories.h"
#include "services/data_management/service_images_marques.h"
#include "services/data_management/service_images_produits.h"
#include "services/data_management/service_produits.h"
#include "services/utils/service_shop_tables.h"
#include "services/utils/service_import_export_serveurs.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using tests::attendre;
using tests::ReponseProgrammee;

// Answers the file panels with the paths set here; none is a cancelled panel.
class SelecteurFichiersPage : public SelecteurFichiers {
public:
    // Nothing is awaited, so the task finishes inside the call. The suggested names and filters
    // are ignored: only the member set by the test decides the answer.
    QCoro::Task<std::optional<QString>> choisirFichierEnregistrement(QString, QString, QStringList) override
    {
        // Returning a member copies it, so the same path answers every later save panel until a
        // test sets another.
        co_return enregistrement;
    }
    QCoro::Task<std::optional<QString>> choisirFichierOuverture(QStringList, std::optional<QString>) override
    {
        co_return ouverture;
    }
    // Both paths start without a value, so a test that sets neither gets cancelled panels.
    std::optional<QString> enregistrement;
    std::optional<QString> ouverture;
};

// A test stores its profiles and programs the shop first, then calls ouvrirPage(), then acts
// through clicks and keys. It checks the result on three sides: the cards on the page, the
// profiles read back from the manager, and the recorded lists of states and notices.
class ServeursScreenTest : public tests::ConnexionTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first because the service registered below is built with
        // env.debug.
        ConnexionTest::SetUp();
        categoriesEnBase({1, 2, 3, 4});
        // The fixture and the import and export service share this one object, so a path set in
        // the middle of a test is what the next panel answers.
        selecteur = std::make_shared<SelecteurFichiersPage>();
        LocalisateurServices::instance().enregistrerSingleton<ServiceImportExportServeurs>(
            std::make_shared<ServiceImportExportServeurs>(env.debug, selecteur));
    }

    void TearDown() override
    {
        // The window goes first and takes the page with it, since setCentralWidget() made the page
        // its child. Only then are the state holder's reference and the base fixture's environment
        // released. Deleting a null window does nothing, so a test that stops before ouvrirPage()
        // also ends here correctly.
        delete fenetre;
        bloc.reset();
        ConnexionTest::TearDown();
    }

    // The page in its window, its notices and the holder's states recorded from now on.
    void ouvrirPage()
    {
        bloc = std::make_shared<ServeurBloc>();
        // The listener is attached before the page is built, so the states of the first load are
        // recorded too. The first test relies on this when it expects exactly Chargement then
        // ListeChargee after opening.
        bloc->ecouter(&_contexte, [this](const EtatServeur& e) { genres.append(genre(e)); });
        fenetre = new QMainWindow;
        page = new ServeursScreen(bloc);
        // The window takes ownership of the page here, so the page must not be deleted separately.
        fenetre->setCentralWidget(page);
        fenetre->resize(900, 700);
        fenetre->show();
        // Qt gives the keyboard focus only within an active window, so the tests that press Tab,
        // Space or the menu key depend on this activation and on the wait below.
        fenetre->activateWindow();
        // An ASSERT_ macro returns from the function it stands in, so the helpers using one must
        // return void.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(fenetre));
        tests::attendreFenetreActive(fenetre);
        // Notices come and go on their own, so a timer samples the one on show instead of a test
        // having to look at the right moment.
        _notices = std::make_unique<QTimer>();
        QObject::connect(_notices.get(), &QTimer::timeout, [this] {
            const auto* hote = fenetre->findChild<HoteSnackBars*>();
            QWidget* snack = hote ? hote->snackBarAffichee() : nullptr;
            const QString texte = snack ? snack->findChild<QLabel*>("texteSnackBar")->text().replace(u'\n', u' ') : QString();
            // A notice is recorded when it differs from the last one recorded. One that stays for
            // 3 seconds is sampled about 600 times at 5 ms and still gives one entry; the same
            // text shown twice in a row also gives one.
            if (!texte.isEmpty() && (notices.isEmpty() || notices.last() != texte))
                notices.append(texte);
        });
        _notices->start(5);
    }

    // Turns a state into a short name so that a sequence of states can be compared as a list of
    // strings.
    static QString genre(const EtatServeur& e)
    {
        // The order must follow the alternatives of EtatServeur, since index() picks the name:
        // index 2 gives "ListeChargee". A new alternative there needs its name here at the same
        // position, otherwise the index picks a wrong name or runs past the array.
        static const char* const noms[] = {"Initial", "Chargement", "ListeChargee", "ConnexionReussie", "Erreur", "Operation"};
        return QString::fromLatin1(noms[e.index()]);
    }

    // Polls a condition instead of sleeping for a fixed time, so a test goes on as soon as the
    // page is ready. The default of 10000 ms gives at most 1000 rounds of 10 ms.
    bool attendreQue(const std::function<bool()>& condition, int ms = 10000)
    {
        // The condition is tested before each pause, so one that already holds costs no wait. A
        // limit under 10 ms gives no round at all, just the final check.
        for (int i = 0; i < ms / 10 && !condition(); ++i)
            tests::patienter(std::chrono::milliseconds(10));
        // The condition runs once more here, even after it ended the loop, so it must bear being
        // called repeatedly.
        return condition();
    }

    QList<CarteServeurWidget*> cartes() const
    {
        // findChildren() also returns hidden cards, so they are filtered out. isVisibleTo(page)
        // asks whether a card would show if the page did, which does not depend on the state of
        // the window itself.
        QList<CarteServeurWidget*> visibles;
        for (CarteServeurWidget* c : page->findChildren<CarteServeurWidget*>())
            if (c->isVisibleTo(page))
                visibles.append(c);
        return visibles;
    }
    // Finds the card again on each call. The cards are rebuilt when the holder's state changes, so
    // tests call this after each step rather than keep a pointer across it. The result is null
    // when no visible card has the identifier.
    CarteServeurWidget* carte(const QString& identifiant) const
    {
        for (CarteServeurWidget* c : cartes())
            if (c->serveur().identifiant == identifiant)
                return c;
        return nullptr;
    }
    QWidget* vue(const char* nom) const
    {
        auto* v = page->findChild<QWidget*>(nom);
        // A missing view and a hidden one both give null, so a test can wait for a view to appear
        // with a single null check.
        return v && v->isVisibleTo(page) ? v : nullptr;
    }
    QDialog* dialogue() const
    {
        // A dialog is found only if it is a descendant of the page. A closed one can remain among
        // the children, hence the visibility test.
        for (QDialog* d : page->findChildren<QDialog*>())
            if (d->isVisible())
                return d;
        return nullptr;
    }
    // Waits for the question to appear before clicking, so it can be called straight after the
    // click that raises it. The argument is the object name of the button, not its text, which
    // keeps it independent of the language.
    void repondre(const char* bouton)
    {
        ASSERT_TRUE(attendreQue([this] { return dialogue() != nullptr; }));
        QTest::mouseClick(dialogue()->findChild<QPushButton*>(bouton), Qt::LeftButton);
    }
    bool noticeVue(const QString& texte)
    {
        // The whole history is searched for the exact text, so a notice that has already left the
        // screen still counts. So does an identical one from earlier in the same test.
        return attendreQue([&] { return notices.contains(texte); }, 10000);
    }
    // Reads from the manager rather than from the cards, which lets a test tell what is stored
    // from what is shown.
    QStringList identifiantsStockes() const
    {
        QStringList ids;
        for (const Serveur& s : attendre(env.serveurs->lireServeurs()))
            ids.append(s.identifiant);
        return ids;
    }
    void ecrireFichier(const QString& chemin, const QByteArray& contenu) const
    {
        QFile f(chemin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file is flushed and closed when f goes out of scope, so its content is complete
        // before an import reads it.
        f.write(contenu);
    }

    // The shown editor; a closed one may wait for its deletion.
    DialogAjoutServeur* editeur()
    {
        DialogAjoutServeur* affiche = nullptr;
        // One sighting of a visible editor ends the wait. When a test expects no editor, the full
        // 2 seconds pass before null is returned, and the editor must already be closed when the
        // call starts.
        attendreQue([&] {
            for (DialogAjoutServeur* d : page->findChildren<DialogAjoutServeur*>())
                if (d->isVisible())
                    affiche = d;
            return affiche != nullptr;
        }, 2000);
        return affiche;
    }
    static QLineEdit* champ(DialogAjoutServeur* d, const char* cle)
    {
        // The key is the end of the object name: "nom" finds the field "champ_nom".
        return d->findChild<QLineEdit*>(QStringLiteral("champ_") + QLatin1String(cle));
    }
    static void taper(DialogAjoutServeur* d, const char* cle, const QString& texte)
    {
        QLineEdit* edition = champ(d, cle);
        edition->setFocus();
        // Selecting everything first makes the typed text replace the old content. An empty text
        // sends no key after this, so the field then keeps what it held.
        QTest::keyClick(edition, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edition, texte);
    }
    static void sauvegarder(DialogAjoutServeur* d)
    {
        QTest::mouseClick(d->findChild<QPushButton*>("boutonSauvegarder"), Qt::LeftButton);
    }
    void choisirDansMenu(const QString& identifiant, const char* valeur)
    {
        // The menu is opened through its button because the click further down needs the entries
        // laid out at their place on screen. The card must be on the page, since the lookup is not
        // checked here.
        QTest::mouseClick(carte(identifiant)->boutonMenu(), Qt::LeftButton);
        QMenu* menu = carte(identifiant)->menu();
        for (QAction* a : menu->actions())
            if (a->data().toString() == QLatin1String(valeur))
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
    }
    // The refusal the editor shows; empty while none is shown.
    static QString refus(DialogAjoutServeur* d)
    {
        auto* texte = d->findChild<QLabel*>("refusSauvegarde");
        return texte && texte->isVisible() ? texte->text() : QString();
    }

    std::shared_ptr<SelecteurFichiersPage> selecteur;
    std::shared_ptr<ServeurBloc> bloc;
    // Owned by the fixture and deleted in TearDown(); null until ouvrirPage() has run.
    QMainWindow* fenetre = nullptr;
    // Belongs to the window, so it is valid only as long as the window is.
    ServeursScreen* page = nullptr;
    // Names of the states in order of arrival. Tests clear it before an action to compare just
    // what that action caused.
    QStringList genres;
    QStringList notices;

private:
    QObject _contexte;
    std::unique_ptr<QTimer> _notices;
};

// Starts A against a shop that answers late, then starts B while A still waits. B must end
// connected, and A's late answer must neither add a state nor take the connection back.
TEST_F(ServeursScreenTest, ConnecterAPuisBPendantQueARetientSaReponse)
{
    env.enregistrer(profil("a", "Alpha"));
    env.enregistrer(profil("b", "Bravo"));
    ReponseProgrammee retenue;
    // Matches requests by path alone and must be programmed before A is clicked, so that A's
    // request meets the delay.
    retenue.condition = [](const tests::RequeteRecue& r) { return r.chemin == QLatin1String("/api/categories"); };
    retenue.delai = std::chrono::milliseconds(1500);
    boutique.programmer(retenue);
    ouvrirPage();
    ASSERT_TRUE(attendreQue([this] { return cartes().size() == 2; }));
    EXPECT_EQ(genres, (QStringList{"Chargement", "ListeChargee"}));
    // Created once the list has loaded, so it counts only the requests for the search focus caused
    // by the two connections.
    QSignalSpy focus(page, &ServeursScreen::focusRechercheDemande);
    genres.clear();

    QTest::mouseClick(carte("a")->boutonConnecter(), Qt::LeftButton);
    // Waits until the shop has received A's request, which puts A in the middle of connecting when
    // B is clicked.
    ASSERT_TRUE(attendreQue([this] { return boutique.requetes("/api/categories").size() == 1; }));
    ASSERT_NE(carte("a"), nullptr);
    EXPECT_TRUE(CarteServeurWidget::estEnConnexion(carte("a")->serveur()));
    EXPECT_FALSE(carte("a")->boutonConnecter()->isEnabled());
    // Another card's button stays enabled while a connection runs.
    EXPECT_TRUE(carte("b")->boutonConnecter()->isEnabled());
    QTest::mouseClick(carte("b")->boutonConnecter(), Qt::LeftButton);

    ASSERT_TRUE(attendreQue([this] { return genres.contains("ConnexionReussie"); }));
    // The pause begins after A's request reached the shop, so 1700 ms outlasts the 1500 ms delay
    // by at least 200 ms, leaving time for a late effect to show.
    tests::patienter(std::chrono::milliseconds(1700)); // A's held answer ends meanwhile
    // The two ListeChargee come before the single success. A second ConnexionReussie, or an Erreur
    // from A, would make the lists differ.
    EXPECT_EQ(genres, (QStringList{"ListeChargee", "ListeChargee", "ConnexionReussie"}));
    ASSERT_NE(carte("b"), nullptr);
    EXPECT_TRUE(CarteServeurWidget::estConnecte(carte("b")->serveur()));
    EXPECT_FALSE(carte("b")->boutonConnecter()->isEnabled());
    EXPECT_EQ(carte("a")->serveur().etatConnexion, EtatConnexion::deconnecte);
    // One request for two clicks: the abandoned connection must not ask for the focus as well.
    EXPECT_EQ(focus.size(), 1);
}

// The profile uses the API alone and the shop is stopped before the page opens, so the connection
// has nothing to reach. The retry button must then load the list again without starting another
// connection.
TEST_F(ServeursScreenTest, UneConnexionEchoueeMontreLErreurEtReessayerRecharge)
{
    env.enregistrer(profil("a", "Alpha", ModeConnexion::apiSeul));
    boutique.arreter();
    ouvrirPage();
    ASSERT_TRUE(attendreQue([this] { return carte("a") != nullptr; }));

    QTest::mouseClick(carte("a")->boutonConnecter(), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([this] { return vue("vueErreurServeurs") != nullptr; }));
    // Filling the details with an empty text leaves the fixed part of the message. The search is
    // for that part inside the notices, because the details depend on how the connection failed.
    const QString prefixe = traduire("erreurs.erreur_connexion_details", {{"details", ""}});
    EXPECT_TRUE(attendreQue([&] { return !notices.filter(prefixe.trimmed()).isEmpty(); }, 3000)) << notices.join(" | ").toStdString();

    genres.clear();
    // The cast is unchecked: it relies on this object name belonging to a WidgetEtatVide.
    auto* vueErreur = static_cast<WidgetEtatVide*>(vue("vueErreurServeurs"));
    ASSERT_NE(vueErreur->boutonAction(), nullptr);
    EXPECT_EQ(vueErreur->boutonAction()->text(), traduire("commun.reessayer"));
    QTest::mouseClick(vueErreur->boutonAction(), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([this] { return carte("a") != nullptr; }));
    EXPECT_EQ(genres, (QStringList{"Chargement", "ListeChargee"}));
    // Reloading does not wipe the outcome: the card comes back still marked with the failed
    // connection.
    EXPECT_EQ(carte("a")->serveur().etatConnexion, EtatConnexion::erreurConnexion);
}

TEST_F(ServeursScreenTest, ImportExportEtServeursDeDemonstration)
{
    QTemporaryDir dossier;
    // The demonstration servers fill an empty page.
    ouvrirPage();
    ASSERT_TRUE(attendreQue([this] { return vue("vueVideServeurs") != nullptr; }));
    QTest::mouseClick(page->findChild<QPushButton*>("boutonServeursDemo"), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([this] { return !cartes().isEmpty(); }));
    // The number of demonstration servers is read, not assumed, and later counts are expressed
    // relative to it.
    const QStringList demo = identifiantsStockes();
    ASSERT_FALSE(demo.isEmpty());

    // A file of 3 servers, 1 of them known: the question, then the 2 new ones only, the second
    // under a free name since the first holds its own, and a notice names it.
    const Serveur connu = env.lu(demo.first());
    const QString fichier = dossier.filePath("trois.json");
    // The service's own writer produces the content, so the test follows the file format if it
    // changes. Both new profiles carry the name "Nouveau 1" under different identifiers, which
    // forces the renaming.
    ecrireFichier(fichier, ServiceImportExportServeurs::contenuFichier({connu, profil("n1", "Nouveau 1"), profil("n2", "Nouveau 1")}));
    selecteur->ouverture = fichier;
    QTest::mouseClick(page->findChild<QPushButton*>("boutonImporter"), Qt::LeftButton);
    // The texts are collected while the question is open, before repondre() closes it.
    ASSERT_TRUE(attendreQue([this] { return dialogue() != nullptr; }));
    QStringList textes;
    for (const QLabel* l : dialogue()->findChildren<QLabel*>())
        textes << l->text();
    EXPECT_TRUE(textes.contains(traduire("serveurs.import_certains_existants",
                                         {{"existants", "1"}, {"nouveaux", "2"}, {"total", "3"}})))
        << textes.join(" | ").toStdString();
    repondre(DialogConfirmation::nomBoutonConfirmer);
    // Of the 3 servers in the file, the known one is skipped, so the page grows by exactly 2.
    ASSERT_TRUE(attendreQue([&] { return cartes().size() == demo.size() + 2; }));
    EXPECT_TRUE(identifiantsStockes().contains("n1"));
    EXPECT_EQ(env.lu("n2").nom, "Nouveau 1 (2)");
    EXPECT_TRUE(noticeVue(traduire("serveurs.import_nom_renomme", {{"nom", "Nouveau 1"}, {"nouveau_nom", "Nouveau 1 (2)"}})));

    // Export, then import of the same file: everything exists already, nothing is asked.
    const QString exporte = dossier.filePath("export.json");
    selecteur->enregistrement = exporte;
    QTest::mouseClick(page->findChild<QPushButton*>("boutonExporter"), Qt::LeftButton);
    // The count includes the two servers just imported. It is given to the message under both
    // placeholder names, as a qint64.
    const auto nombre = static_cast<qint64>(demo.size() + 2);
    EXPECT_TRUE(noticeVue(traduire("serveurs.export_succes", {{"count", nombre}, {"nombre", nombre}})));
    selecteur->ouverture = exporte;
    QTest::mouseClick(page->findChild<QPushButton*>("boutonImporter"), Qt::LeftButton);
    EXPECT_TRUE(noticeVue(traduire("serveurs.import_tous_deja_existants")));
    // Checked after the notice has appeared, when the import has reached its result, so a question
    // could no longer be merely late.
    EXPECT_EQ(dialogue(), nullptr);

    // A malformed file: the error notice, nothing added.
    const QString mauvais = dossier.filePath("mauvais.json");
    ecrireFichier(mauvais, "pas du json");
    selecteur->ouverture = mauvais;
    QTest::mouseClick(page->findChild<QPushButton*>("boutonImporter"), Qt::LeftButton);
    EXPECT_TRUE(noticeVue(traduire("serveurs.erreur_import_serveurs")));
    // The stored count is the same as before the malformed file was chosen.
    EXPECT_EQ(identifiantsStockes().size(), demo.size() + 2);
}

// Fills the product store and the image folders by hand, then empties them from the card. The
// refused attempt comes first and must leave everything in place, so the later zeros can only come
// from the confirmed one.
TEST_F(ServeursScreenTest, ViderLesCachesConfirmeRechargeLaListe)
{
    env.enregistrer(profil("a", "Alpha"));
    // Connected directly through the manager, before the page exists, so no state of this
    // connection enters genres.
    attendre(env.serveurs->connecterServeur("a"));
    // A product in the local store and a picture in each of the three image folders.
    auto& localisateur = LocalisateurServices::instance();
    localisateur.enregistrerSingleton<ServiceShopTables>(std::make_shared<ServiceShopTables>());
    // Built on the database of env.worker and kept by the test as well as registered, so the test
    // can count products in the same store that the page empties.
    const auto workerProduits = std::make_shared<WorkerProduitSqlite>(env.worker->database(), env.debug);
    localisateur.enregistrerSingleton<WorkerProduitSqlite>(workerProduits);
    localisateur.enregistrerSingleton<ServiceProduits>(std::make_shared<ServiceProduits>(env.debug, workerProduits));
    const auto imagesMarques = std::make_shared<ServiceImagesMarques>(env.debug);
    const auto imagesCategories = std::make_shared<ServiceImagesCategories>(env.debug);
    const auto imagesProduits = std::make_shared<ServiceImagesProduits>(env.debug);
    localisateur.enregistrerSingleton<ServiceImagesMarques>(imagesMarques);
    localisateur.enregistrerSingleton<ServiceImagesCategories>(imagesCategories);
    localisateur.enregistrerSingleton<ServiceImagesProduits>(imagesProduits);
    Produit produit;
    produit.idProduit = 7;
    produit.nom = QStringLiteral("Tasse");
    produit.shopIds = {1};
    produit.langues = {ProduitLangue{.idProduit = 7, .idLangue = 1, .nom = QStringLiteral("Tasse")}};
    attendre(workerProduits->sauvegarderProduits({produit}));
    // Without this starting count, the zero expected at the end would prove nothing.
    ASSERT_EQ(attendre(workerProduits->compterProduits()), 1);
    const QStringList dossiers{imagesMarques->repertoireEntite(), imagesCategories->repertoireEntite(),
                               imagesProduits->repertoireEntite()};
    // Lists the folders afresh at each call. Only file names are returned, so the three folders
    // give three identical entries "3.jpg" and the size is what counts.
    const auto images = [&dossiers] {
        QStringList fichiers;
        for (const QString& dossier : dossiers)
            fichiers += QDir(dossier).entryList({QStringLiteral("*.jpg")}, QDir::Files);
        return fichiers;
    };
    for (const QString& dossier : dossiers) {
        // mkpath() also succeeds when the folder already exists, so it does not matter whether a
        // service created it.
        ASSERT_TRUE(QDir().mkpath(dossier));
        ecrireFichier(QDir(dossier).filePath(QStringLiteral("3.jpg")), "jpeg");
    }
    ASSERT_EQ(images().size(), 3);
    QSignalSpy cacheVide(env.configuration.get(), &GestionnaireConfiguration::cacheVideStream);
    ouvrirPage();
    ASSERT_TRUE(attendreQue([this] { return carte("a") != nullptr; }));
    ASSERT_NE(carte("a")->boutonViderCaches(), nullptr);

    // Refused: nothing happens.
    QTest::mouseClick(carte("a")->boutonViderCaches(), Qt::LeftButton);
    repondre(DialogConfirmation::nomBoutonRefuser);
    // A refusal produces nothing to wait for, so a fixed pause gives an unwanted clearing time to
    // show before the checks.
    tests::patienter(std::chrono::milliseconds(200));
    EXPECT_EQ(cacheVide.size(), 0);
    EXPECT_EQ(attendre(workerProduits->compterProduits()), 1);
    EXPECT_EQ(images().size(), 3);

    genres.clear();
    QTest::mouseClick(carte("a")->boutonViderCaches(), Qt::LeftButton);
    repondre(DialogConfirmation::nomBoutonConfirmer);
    EXPECT_TRUE(noticeVue(traduire("cache.vidage_reussi"))) << notices.join(" | ").toStdString();
    EXPECT_EQ(cacheVide.size(), 1);
    EXPECT_EQ(attendre(workerProduits->compterProduits()), 0);
    EXPECT_EQ(images(), QStringList());
    // The limit is 20 seconds here, twice the usual one, and the notices are printed if the reload
    // does not come.
    ASSERT_TRUE(attendreQue([this] { return genres.contains("ListeChargee"); }, 20000)) << notices.join(" | ").toStdString();
    EXPECT_EQ(genres.first(), "Chargement");
}

// Deleting the selected server must also clear the selection itself. Adding the same identifier
// again would otherwise bring the highlight back.
TEST_F(ServeursScreenTest, SupprimerLeServeurSelectionneEffaceLaSelection)
{
    env.enregistrer(profil("a", "Alpha"));
    env.enregistrer(profil("b", "Bravo"));
    ouvrirPage();
    ASSERT_TRUE(attendreQue([this] { return cartes().size() == 2; }));

    // The point is in the card's own coordinates. Without one, mouseClick() would aim at the
    // centre of the card.
    QTest::mouseClick(carte("a"), Qt::LeftButton, {}, QPoint(40, 90));
    ASSERT_TRUE(carte("a")->selectionne());
    QTest::mouseClick(carte("a")->boutonMenu(), Qt::LeftButton);
    QMenu* menu = carte("a")->menu();
    ASSERT_NE(menu, nullptr);
    // The entry is picked by position: deleting must remain the last action of the card's menu for
    // this test and the next one.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().last()).center());
    repondre(DialogConfirmation::nomBoutonConfirmer);
    ASSERT_TRUE(attendreQue([this] { return cartes().size() == 1; }));
    EXPECT_EQ(identifiantsStockes(), (QStringList{"b"}));
    EXPECT_FALSE(carte("b")->selectionne());

    // The same profile added back comes without a highlight.
    env.enregistrer(profil("a", "Alpha"));
    // The profile was stored without going through the page, so the list has to be asked to load
    // again.
    bloc->add(ChargerListeServeurs{false});
    ASSERT_TRUE(attendreQue([this] { return cartes().size() == 2; }));
    EXPECT_FALSE(carte("a")->selectionne());
    EXPECT_FALSE(carte("b")->selectionne());
}

TEST_F(ServeursScreenTest, SupprimerUnAutreServeurGardeLaSelection)
{
    env.enregistrer(profil("a", "Alpha"));
    env.enregistrer(profil("b", "Bravo"));
    env.enregistrer(profil("c", "Charlie"));
    ouvrirPage();
    ASSERT_TRUE(attendreQue([this] { return cartes().size() == 3; }));

    QTest::mouseClick(carte("a"), Qt::LeftButton, {}, QPoint(40, 90));
    ASSERT_TRUE(carte("a")->selectionne());
    // Deleting another server: asked, then gone, and A stays selected.
    QTest::mouseClick(carte("b")->boutonMenu(), Qt::LeftButton);
    QMenu* menu = carte("b")->menu();
    ASSERT_NE(menu, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().last()).center());
    repondre(DialogConfirmation::nomBoutonConfirmer);
    ASSERT_TRUE(attendreQue([this] { return cartes().size() == 2; }));
    // The card is looked up again, so this checks the selection on whatever card now stands for A
    // after the deletion.
    EXPECT_TRUE(carte("a")->selectionne());
    EXPECT_TRUE(noticeVue(traduire("serveurs.suppression_serveur_succes")));

    // Refusing deletes nothing; clicking the selected card again ends the highlight.
    QTest::mouseClick(carte("c")->boutonMenu(), Qt::LeftButton);
    menu = carte("c")->menu();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().last()).center());
    repondre(DialogConfirmation::nomBoutonRefuser);
    tests::patienter(std::chrono::milliseconds(200));
    // The order matters in this comparison: A then C, as the manager returns them.
    EXPECT_EQ(identifiantsStockes(), (QStringList{"a", "c"}));
    QTest::mouseClick(carte("a"), Qt::LeftButton, {}, QPoint(40, 90));
    EXPECT_FALSE(carte("a")->selectionne());
}

// One profile per mode, API alone and database alone, puts both kinds of card under the same
// checks.
TEST_F(ServeursScreenTest, AucunSecretEtLeClavierAtteintChaqueCarte)
{
    Serveur api = profil("a", "Alpha", ModeConnexion::apiSeul);
    api.cleApi = "CLE-SECRETE-WS";
    api.clientSecret = "SECRET-CLIENT";
    api.accessToken = "JETON";
    api.motDePasseMysql = "MOT-DE-PASSE";
    env.enregistrer(api);
    Serveur bdd = profil("b", "Bravo", ModeConnexion::bddSeul);
    bdd.motDePasseMysql = "MOT-DE-PASSE";
    env.enregistrer(bdd);
    ouvrirPage();
    ASSERT_TRUE(attendreQue([this] { return cartes().size() == 2; }));

    QStringList textes;
    // Tooltips are collected along with the texts, since a value can be cut on the card and given
    // whole in its tooltip.
    for (const QLabel* l : page->findChildren<QLabel*>())
        textes << l->text() << l->toolTip();
    for (const QAbstractButton* b : page->findChildren<QAbstractButton*>())
        textes << b->text() << b->toolTip();
    // The line break keeps neighbouring texts apart, so a match must lie within one text and
    // cannot be formed across two.
    const QString tout = textes.join(u'\n');
    for (const char* secret : {"CLE-SECRETE-WS", "SECRET-CLIENT", "JETON", "MOT-DE-PASSE"})
        EXPECT_FALSE(tout.contains(QLatin1String(secret))) << secret;
    // A run of 14 asterisks must be present, which shows that a masked value is on the page and
    // that the checks above did not pass merely because nothing was displayed.
    EXPECT_TRUE(tout.contains(QString(14, u'*')));

    // Tab goes through the header buttons, every card and every card's buttons.
    page->findChild<QPushButton*>("boutonImporter")->setFocus();
    ASSERT_TRUE(attendreQue([] { return QApplication::focusWidget() != nullptr; }, 2000));
    QSet<QWidget*> atteints;
    for (int i = 0; i < 20; ++i) {
        // Recorded before Tab is pressed, so the starting button counts too. The set keeps each
        // widget once, so going round the chain more than once does no harm.
        atteints.insert(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    for (const char* nom : {"boutonImporter", "boutonExporter", "boutonAjouter"})
        EXPECT_TRUE(atteints.contains(page->findChild<QPushButton*>(nom))) << nom;
    for (CarteServeurWidget* c : cartes()) {
        EXPECT_TRUE(atteints.contains(c)) << c->serveur().identifiant.toStdString();
        EXPECT_TRUE(atteints.contains(c->boutonConnecter()));
        EXPECT_TRUE(atteints.contains(c->boutonMenu()));
    }

    // Space selects the focused card (which keeps the focus), the menu key opens its menu.
    carte("b")->setFocus();
    QTest::keyClick(carte("b"), Qt::Key_Space);
    ASSERT_TRUE(carte("b")->selectionne());
    // The card is looked up again, so if selecting rebuilt it, the focus must have moved to the
    // new card.
    EXPECT_EQ(QApplication::focusWidget(), carte("b"));
    QTest::keyClick(carte("b"), Qt::Key_Menu);
    ASSERT_NE(carte("b")->menu(), nullptr);
    EXPECT_TRUE(carte("b")->menu()->isVisible());
    // The menu is a popup and would stay open over the window, so it is closed before the fixture
    // deletes everything.
    carte("b")->menu()->hide();
}

// Qt orders Tab by construction by default, so cards rebuilt after a later control would come
// after it. The test builds such a control, forces a rebuild and checks that Tab from the last
// header button still leads to a card.
TEST_F(ServeursScreenTest, LesCartesRebatiesViennentJusteApresLEnTeteAuTab)
{
    env.enregistrer(profil("a", "Alpha", ModeConnexion::apiSeul));
    env.enregistrer(profil("b", "Bravo", ModeConnexion::bddSeul));
    ouvrirPage();
    ASSERT_TRUE(attendreQue([this] { return cartes().size() == 2; }));
    // A control of the window built after the page, as the home screen's search is.
    auto* apres = new QLineEdit(fenetre);
    // A child added to a window already on screen stays hidden until shown, and Tab skips hidden
    // widgets.
    apres->show();
    // Space selects a card: the cards are built again for the holder's new state.
    carte("a")->setFocus();
    QTest::keyClick(carte("a"), Qt::Key_Space);
    // Waits for the selected card to exist, which means the rebuild is over before the Tab order
    // is tried.
    ASSERT_TRUE(attendreQue([this] { return carte("a") && carte("a")->selectionne(); }));
    auto* ajouter = page->findChild<QPushButton*>("boutonAjouter");
    ajouter->setFocus();
    ASSERT_TRUE(attendreQue([&] { return QApplication::focusWidget() == ajouter; }, 2000));
    QTest::keyClick(ajouter, Qt::Key_Tab);
    ASSERT_TRUE(attendreQue([] { return QApplication::focusWidget() != nullptr; }, 2000));
    // The cards' scrolling area first, then the first card.
    if (QApplication::focusWidget()->objectName() == QLatin1String("grilleServeurs"))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* focus = QApplication::focusWidget();
    // The cast gives null both for another kind of widget and for no focus at all; the message
    // prints the class to tell them apart.
    EXPECT_NE(qobject_cast<CarteServeurWidget*>(focus), nullptr)
        << (focus ? focus->metaObject()->className() : "none");
}

// Runs the three ways into the same editor in turn, each told apart by its window title. The
// counts go from 1 card to 2 after adding, stay at 2 after editing and reach 3 after cloning.
TEST_F(ServeursScreenTest, AjouterModifierEtClonerPassentParLEditeur)
{
    env.enregistrer(profil("a", "Alpha"));
    ouvrirPage();
    ASSERT_TRUE(attendreQue([this] { return cartes().size() == 1; }));
    // Add: a new profile stored and shown.
    QTest::mouseClick(page->findChild<QPushButton*>("boutonAjouter"), Qt::LeftButton);
    DialogAjoutServeur* d = editeur();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), traduire("serveurs.ajouter_serveur"));
    taper(d, "nom", "Nouvelle");
    taper(d, "hote", "db.nouvelle.test");
    taper(d, "baseDonnees", "prestashop");
    taper(d, "utilisateur", "gerant");
    taper(d, "motDePasse", "secret");
    taper(d, "urlWebservice", "https://nouvelle.test/api");
    taper(d, "cleWebservice", "CLE");
    sauvegarder(d);
    ASSERT_TRUE(attendreQue([this] { return cartes().size() == 2; }));
    EXPECT_EQ(editeur(), nullptr);
    // The new profile's identifier is not known to the test, so it is found through the name that
    // was typed.
    QString nouvelle;
    for (const Serveur& s : attendre(env.serveurs->lireServeurs()))
        if (s.nom == "Nouvelle")
            nouvelle = s.identifiant;
    ASSERT_FALSE(nouvelle.isEmpty());
    EXPECT_EQ(env.lu(nouvelle).adresse, "db.nouvelle.test");

    // Edit: the same identifier, the new name on its card.
    choisirDansMenu("a", "modifier");
    d = editeur();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), traduire("serveurs.modifier_serveur"));
    taper(d, "nom", "Alpha bis");
    sauvegarder(d);
    // The number of cards does not change on an edit, so the wait is for the new name on the same
    // card.
    ASSERT_TRUE(attendreQue([this] { return carte("a") && carte("a")->serveur().nom == "Alpha bis"; }));
    EXPECT_EQ(env.lu("a").nom, "Alpha bis");

    // Clone: a third profile under a new identifier.
    choisirDansMenu("a", "cloner");
    d = editeur();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), traduire("serveurs.cloner_serveur"));
    // Saved without typing anything: the values the clone starts with must be enough to be
    // accepted.
    sauvegarder(d);
    ASSERT_TRUE(attendreQue([this] { return cartes().size() == 3; }));
    const QStringList ids = identifiantsStockes();
    EXPECT_EQ(ids.size(), 3);
    EXPECT_TRUE(ids.contains("a"));
    EXPECT_TRUE(ids.contains(nouvelle));
}

// The editor stays open until the store holds the server: a taken name, a blank API address in
// an API mode and a keyring that refuses each show their reason in the dialog, in the user's
// language, with every field as typed, and nothing on the page changes; a corrected save then
// closes it. A clone starts under a free name, the second one too.
TEST_F(ServeursScreenTest, LEditeurGardeLaSaisieJusquALEnregistrement)
{
    // Changed before the page is built and before any expected text is computed, so both sides of
    // each comparison use the same language.
    Traductions::instance().changerLangue(QStringLiteral("es"));
    env.enregistrer(profil("a", "Alpha"));
    ouvrirPage();
    ASSERT_TRUE(attendreQue([this] { return cartes().size() == 1; }));

    const QString copie = traduire("serveurs.copie_de", {{"nom", "Alpha"}});
    // The first clone takes the plain copy name. That name is then in use, so the second must be
    // offered with " (2)" added. The cards go from 1 to 2, then to 3.
    for (const QString& nom : {copie, copie + QStringLiteral(" (2)")}) {
        const qsizetype avant = cartes().size();
        choisirDansMenu("a", "cloner");
        DialogAjoutServeur* d = editeur();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(champ(d, "nom")->text(), nom);
        // The values filled in by the editor do not count as the user's changes.
        EXPECT_FALSE(d->aDesModifications());
        sauvegarder(d);
        ASSERT_TRUE(attendreQue([&] { return cartes().size() == avant + 1; })) << refus(d).toStdString();
        EXPECT_EQ(editeur(), nullptr);
    }

    const auto remplir = [](DialogAjoutServeur* d, const QString& nom, const QString& hote, const QString& adresse) {
        taper(d, "nom", nom);
        taper(d, "hote", hote);
        taper(d, "baseDonnees", "prestashop");
        taper(d, "utilisateur", "gerant");
        taper(d, "motDePasse", "secret");
        taper(d, "urlWebservice", adresse);
        taper(d, "cleWebservice", "CLE");
    };
    struct Cas {
        const char* nom;
        const char* hote;
        const char* adresse;
        bool coffreInaccessible;
        QString raison;
    };
    // The reasons are translated as this list is built, so it must come after the change of
    // language. In the first case " alpha " collides with the stored "Alpha": case and surrounding
    // blanks do not make a name different, and the reason quotes it trimmed.
    const QList<Cas> cas{
        {" alpha ", "db.test", "https://boutique.test/api", false, traduire("serveurs.erreur_nom_existe_deja", {{"nom", "alpha"}})},
        {"Gamma", "localhost", "", false, traduire("erreurs.url_api_vide")},
        {"Delta", "db.test", "https://boutique.test/api", true,
         traduire("erreurs.coffre_identifiants_inaccessible", {{"details", "CoffreIdentifiantsMemoire"}})},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const qsizetype avant = cartes().size();
        // Marks where the record of states stands, so the later check looks only at those added by
        // this case.
        const qsizetype etats = genres.size();
        // Set in each round, so just the case that asks for it meets a closed keyring.
        env.base.coffre->definirInaccessible(c.coffreInaccessible);
        QTest::mouseClick(page->findChild<QPushButton*>("boutonAjouter"), Qt::LeftButton);
        DialogAjoutServeur* d = editeur();
        ASSERT_NE(d, nullptr);
        remplir(d, QString::fromUtf8(c.nom), QString::fromUtf8(c.hote), QString::fromUtf8(c.adresse));
        sauvegarder(d);
        ASSERT_TRUE(attendreQue([&] { return !refus(d).isEmpty(); }, 5000));
        EXPECT_EQ(refus(d), c.raison);
        EXPECT_TRUE(d->isVisible());
        // Compared with the text as typed: in the first case the blanks around " alpha " must
        // still be there.
        EXPECT_EQ(champ(d, "nom")->text(), QString::fromUtf8(c.nom));
        EXPECT_EQ(champ(d, "motDePasse")->text(), QStringLiteral("secret"));
        EXPECT_EQ(champ(d, "cleWebservice")->text(), QStringLiteral("CLE"));
        EXPECT_TRUE(d->findChild<QPushButton*>("boutonSauvegarder")->isEnabled());
        EXPECT_EQ(cartes().size(), avant);
        EXPECT_FALSE(genres.mid(etats).contains(QStringLiteral("Erreur")));
        EXPECT_EQ(vue("vueErreurServeurs"), nullptr);

        // Corrected and saved again: stored, and the editor closes.
        env.base.coffre->definirInaccessible(false);
        // The count keeps the corrected names distinct. With 3 cards before the first case, the
        // names are "Corrige 3", "Corrige 4" and "Corrige 5".
        taper(d, "nom", QStringLiteral("Corrige %1").arg(avant));
        taper(d, "urlWebservice", QStringLiteral("https://boutique.test/api"));
        sauvegarder(d);
        ASSERT_TRUE(attendreQue([&] { return cartes().size() == avant + 1; })) << refus(d).toStdString();
        EXPECT_EQ(editeur(), nullptr);
    }
    // Traductions is a single instance for the whole program, so its language would carry over
    // into the tests that follow.
    Traductions::instance().changerLangue(QStringLiteral("fr"));
}

} // namespace
