// The page shortcuts (Ctrl or Cmd with N, F, Z) and Escape over a selection, as a table of key
// events, and the export feedback: an empty list warns without exporting, a success shows its
// plural text, a failure is logged and shown with the screen's error text.
#include "presentation/grilles/fenetre_grille.h"
#include "presentation/widgets/grille/cles_export.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/hote_snackbars.h"
#include "services/utils/service_debug.h"
#include "support/attente.h"

#include <QKeyEvent>
#include <QLabel>
#include <stdexcept>

namespace tests {
namespace {

// One row of the table: a key event and the state of the page first, then the two expected
// results, traite for the returned value and action for the callback that ran.
struct CasRaccourci {
    // Shown by the trace when the case fails, so that the failing row can be told from the others.
    const char* nom;
    QEvent::Type type;
    Qt::Key touche;
    Qt::KeyboardModifiers modificateurs;
    bool pageActive;
    bool dialogueOuvert;
    bool enEdition;
    // When false, an empty std::function is passed in place of the filter callback, and Ctrl+F
    // must then be left unhandled.
    bool avecCtrlF;
    bool traite;
    const char* action;   // "ajouter", "filtres", "rollback" or ""
};

// Calls the handler directly with hand-made events, so neither focus nor a window plays a part.
TEST(Raccourcis, TableDesRaccourcisDePage)
{
    // Each refused case differs from an accepted one by a single input. "page inactive" is the
    // Ctrl+N case with pageActive turned off, and "autre touche" is the Ctrl+F case with K. A
    // failure thus points at one condition; keep this when adding rows.
    const QList<CasRaccourci> cas{
        {"Ctrl+N ajoute", QEvent::KeyPress, Qt::Key_N, Qt::ControlModifier, true, false, false, false, true, "ajouter"},
        {"Ctrl+Z annule", QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, true, false, false, false, true, "rollback"},
        {"Ctrl+F efface les filtres", QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier, true, false, false, true, true, "filtres"},
        {"Ctrl+F sans action", QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier, true, false, false, false, false, ""},
        {"page inactive", QEvent::KeyPress, Qt::Key_N, Qt::ControlModifier, false, false, false, false, false, ""},
        {"dialogue ouvert", QEvent::KeyPress, Qt::Key_N, Qt::ControlModifier, true, true, false, false, false, ""},
        {"cellule en édition", QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, true, false, true, false, false, ""},
        {"sans Ctrl", QEvent::KeyPress, Qt::Key_N, Qt::NoModifier, true, false, false, false, false, ""},
        {"relâchement", QEvent::KeyRelease, Qt::Key_N, Qt::ControlModifier, true, false, false, false, false, ""},
        {"autre touche", QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier, true, false, false, true, false, ""},
    };
    for (const CasRaccourci& c : cas) {
        SCOPED_TRACE(c.nom);
        // Declared inside the loop so that each case starts with no action recorded.
        QString action;
        QKeyEvent evenement(c.type, c.touche, c.modificateurs);
        // The flags are plain bools at both ends of the argument list: dialog open and cell in
        // edit before the event, page active after the two callbacks. Swapping two of them would
        // still compile.
        const bool traite = HelperScreen::gererRaccourcisGlobaux(
            c.dialogueOuvert, c.enEdition, &evenement, [&] { action = "ajouter"; }, [&] { action = "rollback"; },
            c.pageActive, c.avecCtrlF ? std::function<void()>([&] { action = "filtres"; }) : std::function<void()>());
        EXPECT_EQ(traite, c.traite);
        EXPECT_EQ(action, QString(c.action));
    }
}

// Either of the two flags is enough for Escape to clear the selection. Escape with neither flag,
// and another key with both, must do nothing.
TEST(Raccourcis, EchapSeulementAvecUneSelection)
{
    int effacements = 0;
    QKeyEvent echap(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QKeyEvent autre(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    EXPECT_FALSE(HelperScreen::gererEchapSelection(&echap, false, false, [&] { ++effacements; }));
    EXPECT_FALSE(HelperScreen::gererEchapSelection(&autre, true, true, [&] { ++effacements; }));
    // Checked halfway so that a wrong call among the refused cases cannot be hidden in the final
    // total of 2.
    EXPECT_EQ(effacements, 0);
    EXPECT_TRUE(HelperScreen::gererEchapSelection(&echap, false, true, [&] { ++effacements; }));
    EXPECT_TRUE(HelperScreen::gererEchapSelection(&echap, true, false, [&] { ++effacements; }));
    EXPECT_EQ(effacements, 2);
}

// Runs the export feedback against a real window and a registered journal. The default snackbar
// duration and the service locator are shared by the whole process, so TearDown puts the first
// back and removes the service from the second.
class ExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The snackbar texts are compared with French literals, so the language must be set before
        // the export.
        Traductions::instance().changerLangue("fr");
        debug = std::make_shared<ServiceDebug>(nullptr);
        LocalisateurServices::instance().enregistrerSingleton<ServiceDebug>(debug);
        // Read before it is overwritten on the next line; the other way round, TearDown would
        // restore the test's own five seconds.
        _duree = HoteSnackBars::dureeParDefaut();
        HoteSnackBars::definirDureeParDefaut(std::chrono::seconds(5));
        ecran.fenetre.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&ecran.fenetre));
    }
    void TearDown() override
    {
        HoteSnackBars::definirDureeParDefaut(_duree);
        LocalisateurServices::instance().desenregistrer<ServiceDebug>();
    }
    // Gives an empty string when no snackbar is on screen, so a missing message fails the
    // comparison instead of crashing.
    QString snackBar()
    {
        QWidget* snack = HoteSnackBars::pour(ecran.page)->snackBarAffichee();
        return snack ? snack->findChild<QLabel*>("texteSnackBar")->text() : QString();
    }
    // Waits for the whole export coroutine and gives back its result. Lambdas that capture a
    // test's locals by reference are therefore fine: the locals outlive the call.
    bool exporter(QList<QString> elements, std::function<QCoro::Task<bool>(QList<QString>, QWidget*)> rappel)
    {
        constexpr ClesExport cles = ClesExport::marques();
        return attendre(HelperScreen::exporterAvecFeedback<QString>(cles.cleErreur, cles.cleSucces, cles.cleListeVide,
                                                                    ecran.page, std::move(rappel), std::move(elements),
                                                                    cles.source, cles.entite));
    }

    FenetreGrille ecran;
    std::shared_ptr<ServiceDebug> debug;

private:
    std::chrono::milliseconds _duree{};
};

// The callback would answer true, so the expected false can come only from the empty list stopping
// the export earlier.
TEST_F(ExportTest, ListeVideAvertitSansExporter)
{
    int appels = 0;
    EXPECT_FALSE(exporter({}, [&](QList<QString>, QWidget*) -> QCoro::Task<bool> {
        ++appels;
        co_return true;
    }));
    EXPECT_EQ(appels, 0);
    EXPECT_EQ(snackBar(), "Aucune marque à exporter");
}

TEST_F(ExportTest, UnSuccesAfficheLeNombre)
{
    QList<QString> recus;
    EXPECT_TRUE(exporter({"a", "b", "c"}, [&](QList<QString> elements, QWidget*) -> QCoro::Task<bool> {
        // Copied so that the content and the order handed to the callback can be compared
        // afterwards.
        recus = elements;
        co_return true;
    }));
    EXPECT_EQ(recus, (QList<QString>{"a", "b", "c"}));
    EXPECT_EQ(snackBar(), "3 marques exportées (Excel/CSV/JSON)");
}

TEST_F(ExportTest, UnEchecEstJournaliseEtAffiche)
{
    // Emptied so that the last message read below can only come from this export.
    debug->viderMessages();
    EXPECT_FALSE(exporter({"a"}, [](QList<QString>, QWidget*) -> QCoro::Task<bool> {
        throw std::runtime_error("disque plein");
        // Never reached, but its co_return makes the lambda a coroutine: the exception is then
        // stored in the task and comes out when it is awaited. Without it, the throw would happen
        // in the plain call.
        co_return true;
    }));
    const QList<MessageDebug> messages = debug->messages();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last().niveau, NiveauDebug::erreur);
    EXPECT_EQ(messages.last().source, "MarquesScreen");
    EXPECT_EQ(messages.last().message,
              traduire("erreurs.erreur_export_helper_screen", {{"type", "marques"}, {"erreur", "disque plein"}}));
    // The equality above would also hold if both sides had lost the error text; this proves that
    // the exception's own words reach the journal.
    EXPECT_TRUE(messages.last().message.contains("disque plein"));
    // The user sees the screen's own wording, built from cleErreur, which is not the journal's
    // text.
    EXPECT_EQ(snackBar(), "Erreur lors de l'export des marques :\ndisque plein");
}

} // namespace
} // namespace tests
