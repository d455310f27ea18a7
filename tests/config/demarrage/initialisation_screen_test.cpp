// The start-up screens on the offscreen platform: the initialisation screen's success and
// failure paths, a credential store that keeps it waiting, its disappearance while it works,
// and the root window's placement.
#include "application.h"
#include "config/enumerations.h"
#include "config/exceptions.h"
#include "config/injection_dependances.h"
#include "donnees/workers/sqlite/worker_sqlite.h"
#include "plateforme/coffre_identifiants_memoire.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "presentation/screens/accueil_screen.h"
#include "presentation/screens/application_quorbelin.h"
#include "presentation/screens/initialisation_screen.h"
#include "presentation/widgets/menu/bouton_section.h"
#include "services/utils/service_debug.h"
#include "support/attente.h"

#include <QDir>
#include <QFile>
#include <QCoro/QCoroFuture>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPromise>
#include <QScreen>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Upper bound in milliseconds for each wait. QTest::qWaitFor() returns as soon as its condition
// holds, so the full delay is spent only by a test that is failing.
constexpr int delaiMaximal = 15000;

// Runs only the first registration phase: opening the database and running the second phase are
// left to the screen, which is what these tests watch.
class InitialisationScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LocalisateurServices::instance().reinitialiser();
        tests::attendre(configurerInjectionDependances());
    }
    void TearDown() override
    {
        // Lets a deferred deletion or a fade still running end, then the loads the home's pages
        // started end as at the program's exit, before their services go.
        tests::patienter(std::chrono::milliseconds(50));
        terminerTachesEnAttente();
        LocalisateurServices::instance().reinitialiser();
    }

    // The labels of the menu buttons, each once, in the order of the menu.
    static QStringList libellesAccueil(const QWidget* accueil)
    {
        QStringList libelles;
        // The search covers descendants at any depth. When several buttons carry the same label,
        // the first one found sets its place in the list.
        for (const BoutonSection* bouton : accueil->findChildren<BoutonSection*>()) {
            if (!libelles.contains(bouton->text()))
                libelles.append(bouton->text());
        }
        return libelles;
    }
    // The expected labels come from the enumeration itself, so a section added to it is expected
    // in the menu without a change here.
    static QStringList libellesSections()
    {
        QStringList libelles;
        for (const SectionMenu section : valeursEnum<SectionMenu>())
            libelles.append(traduire(cleLibelleSection(section)));
        return libelles;
    }
};

TEST_F(InitialisationScreenTest, OuvreLaBasePuisCedeSaPlaceALAccueilEnFondu)
{
    QStackedWidget pile;
    // The screen is destroyed once the home has taken its place. The QPointer then becomes null,
    // which keeps the failure message below from reading a dead object and lets the end of the
    // test wait for the deletion.
    QPointer<InitialisationScreen> ecran = new InitialisationScreen;
    // Read before the event loop has run, so this is the text set at construction, not one from
    // the work that follows.
    EXPECT_EQ(ecran->messageStatut(), QStringLiteral("Initialisation..."));
    pile.addWidget(ecran);
    pile.show();

    // The wait runs the event loop, without which the start-up coroutines would not advance. If it
    // times out, the last status shown by the screen tells how far the start-up got.
    ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<AccueilScreen*>(pile.currentWidget()) != nullptr; },
                                delaiMaximal))
        << (ecran ? ecran->messageStatut().toStdString() : std::string("screen gone"));
    auto* accueil = qobject_cast<AccueilScreen*>(pile.currentWidget());
    // One page means that the home replaced the screen instead of being added beside it, even if
    // the deletion of the screen is still to come.
    EXPECT_EQ(pile.count(), 1);
    EXPECT_EQ(libellesAccueil(accueil), libellesSections());
    EXPECT_EQ(accueil->findChild<QStackedWidget*>()->count(), 9);

    // The home fades in from transparent, then is drawn without the effect.
    auto* fondu = qobject_cast<QGraphicsOpacityEffect*>(accueil->graphicsEffect());
    // Read as soon as the home appears, while the fade is still running. The effect belongs to the
    // widget and is deleted when it is taken off, so fondu must not be used after the next wait.
    ASSERT_NE(fondu, nullptr);
    EXPECT_LT(fondu->opacity(), 1.0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return accueil->graphicsEffect() == nullptr; }, delaiMaximal));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ecran.isNull(); }, delaiMaximal));

    const QString fichier = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                            + QStringLiteral("/Quorbelin/Quorbelin-DATA.db");
    EXPECT_TRUE(QFile::exists(fichier)) << fichier.toStdString();
}

// HOME is pointed at a folder whose "Documents" is a file, so the database folder cannot exist.
TEST_F(InitialisationScreenTest, UneBaseImpossibleAOuvrirLaisseLErreurAffichee)
{
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    QFile documents(dossier.filePath(QStringLiteral("Documents")));
    // Opening for writing creates the empty file that takes the place of the folder.
    ASSERT_TRUE(documents.open(QIODevice::WriteOnly));
    documents.close();
    const QByteArray homePrecedent = qgetenv("HOME");
    qputenv("HOME", dossier.path().toUtf8());
    // The destructor puts HOME back even when an ASSERT leaves the test early; otherwise the
    // following tests would look for their database in a folder already removed.
    struct Restauration {
        QByteArray home;
        ~Restauration() { qputenv("HOME", home); }
    } restauration{homePrecedent};

    QStackedWidget pile;
    auto* ecran = new InitialisationScreen;
    pile.addWidget(ecran);
    pile.show();

    const QString prefixe = QStringLiteral("Erreur d'initialisation: ");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ecran->messageStatut().startsWith(prefixe); }, delaiMaximal))
        << ecran->messageStatut().toStdString();
    // What follows the prefix is the bare error text: "Erreur d'initialisation: X" gives "X". The
    // journal entry checked below must carry the same text. From here on the variable hides the
    // function texteErreur().
    const QString texteErreur = ecran->messageStatut().mid(prefixe.size());
    EXPECT_FALSE(texteErreur.isEmpty());
    EXPECT_EQ(pile.currentWidget(), ecran);
    const auto* indicateur = ecran->findChild<QProgressBar*>();
    ASSERT_NE(indicateur, nullptr);
    EXPECT_TRUE(indicateur->isVisible());
    // Qt draws a bar whose minimum and maximum are both 0 as a busy indicator, with no percentage.
    EXPECT_EQ(indicateur->maximum(), 0);

    // The list is kept in a variable because the iterators of the search, and the entry read
    // through them afterwards, must belong to one container that stays alive.
    const auto messages = obtenirInstance<ServiceDebug>()->messages();
    // Finds the first message from this source, so the checks below also require that the screen
    // logged nothing before its error.
    const auto trouve = std::find_if(messages.cbegin(), messages.cend(), [](const MessageDebug& m) {
        return m.source == QStringLiteral("InitialisationScreen");
    });
    ASSERT_NE(trouve, messages.cend());
    EXPECT_EQ(trouve->niveau, NiveauDebug::erreur);
    EXPECT_EQ(trouve->message, traduire(QStringLiteral("erreurs.erreur_initialisation_service"),
                                        {{QStringLiteral("details"), texteErreur}}));
    // An ASSERT, since the next line dereferences the optional.
    ASSERT_TRUE(trouve->donnees.has_value());
    EXPECT_EQ(trouve->donnees->valeur(QStringLiteral("erreur")).toString(), texteErreur);

    // No retry: the screen stays on its error.
    tests::patienter(std::chrono::milliseconds(300));
    EXPECT_TRUE(ecran->messageStatut().startsWith(prefixe));
    EXPECT_EQ(pile.currentWidget(), ecran);
}

// A credential store that answers nothing until told to, then fails as a keyring left locked: the
// desktop waiting on the user for a keyring password.
class CoffreEnAttente : public CoffreIdentifiants {
public:
    // Marks the future as running: whoever awaits it stays suspended until repondre() finishes the
    // promise.
    CoffreEnAttente() { _reponse.start(); }

    QCoro::Task<std::optional<QString>> lire(QString, QString) override
    {
        co_await attendreReponse();
        // Not reached, since attendreReponse() ends by throwing, but a coroutine that returns a
        // value needs this statement.
        co_return std::nullopt;
    }
    QCoro::Task<> ecrire(QString, QString, QString) override { co_await attendreReponse(); }
    QCoro::Task<> etiqueter(QString, QString, QString) override { co_await attendreReponse(); }
    QCoro::Task<> supprimer(QString, QString) override { co_await attendreReponse(); }

    // Releases all the waiting calls at once, as they share one promise. The future stays
    // finished, so later calls fail without waiting.
    void repondre() { _reponse.finish(); }

private:
    // The four operations go through here. The exception leaves through the awaited task, so the
    // caller of lire() or ecrire() meets it at its own co_await, as with a real store that
    // refuses.
    QCoro::Task<> attendreReponse()
    {
        co_await _reponse.future();
        throw ErreurSimple(QStringLiteral("trousseau verrouillé"));
    }

    QPromise<void> _reponse;
};

TEST_F(InitialisationScreenTest, LAccueilNAttendPasLeTrousseauPourDeplacerDesSecretsEnClair)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray homePrecedent = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    // Declared after the temporary folder, hence destroyed before it: HOME is put back before the
    // folder is removed.
    struct Restauration {
        QByteArray home;
        ~Restauration() { qputenv("HOME", home); }
    } restauration{homePrecedent};

    // A saved server whose secrets an earlier build left in clear.
    const QString dossier = QDir(home.path()).filePath(QStringLiteral("Documents/Quorbelin"));
    // Same folder and file name as the application's own database under HOME, so the screen will
    // open the one prepared here.
    ASSERT_TRUE(QDir().mkpath(dossier));
    {
        // The block ends the life of this worker before the application opens the same file. Its
        // in-memory store answers at once, so the preparation does not wait on a keyring.
        WorkerSqlite ancien(std::make_shared<ServiceDebug>(nullptr), std::make_shared<CoffreIdentifiantsMemoire>());
        ancien.definirCheminBaseDonnees(dossier + QStringLiteral("/Quorbelin-DATA.db"));
        tests::attendre(ancien.initialiserBaseSQLite());
        Serveur serveur;
        serveur.identifiant = QStringLiteral("s1");
        serveur.nom = QStringLiteral("Boutique Lune");
        serveur.dateCreation = DateHeure::maintenant();
        tests::attendre(ancien.insererServeur(serveur));
        // Written straight into the column, past the worker and its credential store, to leave a
        // secret in clear in the table.
        tests::attendre(ancien.database()->executer(QStringLiteral("UPDATE serveurs SET mot_de_passe = 'mdp-clair'")));
        ancien.database()->fermer();
    }

    auto coffre = std::make_shared<CoffreEnAttente>();
    auto& localisateur = LocalisateurServices::instance();
    // The swap comes before the screen is created, so that the database is opened by a worker
    // whose credential store does not answer.
    localisateur.desenregistrer<WorkerSqlite>();
    localisateur.enregistrerSingleton<WorkerSqlite>(std::make_shared<WorkerSqlite>(obtenirInstance<ServiceDebug>(), coffre));

    QStackedWidget pile;
    pile.addWidget(new InitialisationScreen);
    pile.show();
    // The promise is still unfinished here, so reaching the home shows that the start-up does not
    // wait for the secrets to be moved.
    ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<AccueilScreen*>(pile.currentWidget()) != nullptr; },
                                delaiMaximal))
        << "the home page waited on the credential store";
    const auto base = obtenirInstance<WorkerSqlite>()->database();
    const QString motDePasse = QStringLiteral("SELECT mot_de_passe FROM serveurs WHERE identifiant = 's1'");
    // The secret is still in clear: nothing leaves the table before the store has answered.
    EXPECT_EQ(tests::attendre(base->requete(motDePasse)).first().valeur(QStringLiteral("mot_de_passe")), "mdp-clair");

    // The keyring stays locked: a warning names the server, whose secrets stay where they are.
    coffre->repondre();
    // Reads the journal again at each poll, because the failure only reaches it once the event
    // loop has resumed the suspended coroutine.
    auto avertissement = [] {
        for (const MessageDebug& m : obtenirInstance<ServiceDebug>()->messages()) {
            if (m.niveau == NiveauDebug::avertissement && m.message.contains(QStringLiteral("Boutique Lune")))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor(avertissement, delaiMaximal));
    // A failed move must not lose the password: the row keeps it as it was.
    EXPECT_EQ(tests::attendre(base->requete(motDePasse)).first().valeur(QStringLiteral("mot_de_passe")), "mdp-clair");
}

TEST_F(InitialisationScreenTest, UnEcranDetruitPendantLInitialisationNeNaviguePas)
{
    QStackedWidget pile;
    QPointer<InitialisationScreen> ecran = new InitialisationScreen;
    pile.addWidget(ecran);
    pile.show();
    const QString ouverture = traduire(QStringLiteral("messages_services_config.initialisation_base_donnees"));
    // This status shows that the work has begun and has reached the opening of the database, so
    // the deletion falls in the middle of it and not before it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ecran->messageStatut() == ouverture; }, delaiMaximal));
    // Destroying a widget also takes it out of the stack, which is why the page count expected
    // below is 0.
    delete ecran;

    // The work goes on without its screen; the stack must never receive the home.
    ASSERT_TRUE(QTest::qWaitFor(
        [] {
            // database() throws while the database is closed. Here that only means "not yet", so
            // the wait goes on.
            try {
                return obtenirInstance<WorkerSqlite>()->database() != nullptr;
            } catch (const std::exception&) {
                return false;
            }
        },
        delaiMaximal));
    // The absence of a navigation can only be observed over a period: this leaves time for the
    // steps that follow the opening.
    tests::patienter(std::chrono::milliseconds(500));
    EXPECT_EQ(pile.count(), 0);
    // Also catches a home created as a child of the stack without having been added as a page.
    EXPECT_TRUE(pile.findChildren<AccueilScreen*>().isEmpty());
}

TEST_F(InitialisationScreenTest, LaFenetreRevientALEtatNormalCentreeAvantDEtreMontree)
{
    // The last case combines two flags: leaving the minimised state alone would still leave the
    // window maximised.
    const std::vector<std::pair<const char*, Qt::WindowStates>> etats = {
        {"normal", Qt::WindowNoState},
        {"plein écran", Qt::WindowFullScreen},
        {"maximisée", Qt::WindowMaximized},
        {"réduite", Qt::WindowMinimized},
        {"maximisée et réduite", Qt::WindowMaximized | Qt::WindowMinimized},
    };
    for (const auto& [nom, etat] : etats) {
        SCOPED_TRACE(nom);
        // One start-up per window, as in the application.
        LocalisateurServices::instance().reinitialiser();
        tests::attendre(configurerInjectionDependances());
        ApplicationQuorbelin fenetre;
        // Set before the window is shown, so afficherFenetre() has a state to undo in every case
        // but the first.
        fenetre.setWindowState(etat);
        fenetre.afficherFenetre();

        EXPECT_EQ(fenetre.windowState(), Qt::WindowNoState);
        EXPECT_TRUE(fenetre.isVisible());
        EXPECT_EQ(fenetre.size(), QSize(1000, 700));
        EXPECT_EQ(fenetre.minimumSize(), QSize(750, 700));
        EXPECT_EQ(fenetre.windowTitle(), QStringLiteral("Quorbelin"));
        EXPECT_FALSE(fenetre.testAttribute(Qt::WA_TranslucentBackground));
        // The frame's decorations are unknown until the window is shown: a few pixels of slack.
        const QPoint ecart = fenetre.geometry().center() - fenetre.screen()->availableGeometry().center();
        EXPECT_LE(ecart.manhattanLength(), 10) << "off centre by " << ecart.x() << "," << ecart.y();
        // Beyond checking that the home arrives, this lets the start-up get that far before the
        // window is destroyed and the next turn empties the locator the start-up relies on.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const auto* pile = qobject_cast<QStackedWidget*>(fenetre.centralWidget());
                return pile && qobject_cast<AccueilScreen*>(pile->currentWidget()) != nullptr;
            },
            delaiMaximal));
    }
}

} // namespace
