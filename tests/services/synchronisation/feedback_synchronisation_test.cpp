// The progress a page shows while it synchronises: step fractions that never go back, the
// overall percentage with and without planned steps, the states a start, an end or a hide
// leave, the console traces, and a disposed manager that ignores everything.
#include "plateforme/journal_console.h"
#include "services/feedback/gestionnaire_feedback_synchronisation.h"

#include <gtest/gtest.h>

namespace {

// Keeps the debug lines in the order they were written, so that tests can compare their full text
// and check which one came last.
class ConsoleFeedbackObservee : public JournalConsole {
public:
    void debug(const QString& texte) override { traces.append(texte); }
    QStringList traces;
};

// Each test gets a new manager and two ways to observe it: etatActuel for the state at that
// moment, and recus for each state announced on the way, including those replaced at once by the
// next.
class FeedbackSynchronisationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The value is copied at each signal, so a state that lasts only until the next change is
        // still recorded.
        QObject::connect(&feedback.notifierEtat, &SignalValeurObservable::valeurChangee,
                         [this] { recus.append(feedback.notifierEtat.valeur()); });
    }

    // Puts each text under "message", the shape in which planned steps are given to
    // demarrerSynchronisation. The same text is then the step's key in progressionEtapes.
    static QList<QVariantMap> etapes(const QStringList& textes)
    {
        QList<QVariantMap> liste;
        for (const QString& texte : textes)
            liste.append(QVariantMap{{QStringLiteral("message"), texte}});
        return liste;
    }

    // Declared before the manager because members are initialised in declaration order and the
    // manager receives this pointer.
    std::shared_ptr<ConsoleFeedbackObservee> console = std::make_shared<ConsoleFeedbackObservee>();
    GestionnaireFeedbackSynchronisation feedback{console};
    QList<EtatSynchronisation> recus;
};

TEST_F(FeedbackSynchronisationTest, AvecDesEtapesPrevuesNiUneEtapeNiLeTotalNeReculent)
{
    feedback.demarrerSynchronisation(TypeSynchronisation::produits, QStringLiteral("Produits"), etapes({"A", "B"}));
    EXPECT_EQ(console->traces.last(), QStringLiteral("🔔 [FEEDBACK] ▶️ START TypeSynchronisation.produits (2 étapes)"));

    // The first two fields are the arguments of the call, the last two the state expected after
    // it. The rows build on one another, so their order counts.
    struct Cas {
        const char* etape;
        int pourcentage;
        int global;
        const char* message;
    };
    // The totals match a step that counts half once started and whole at 100, over two steps: A at
    // 30 gives 0.5/2 = 25, A at 100 gives 1/2 = 50, and B at 10 gives 1.5/2 = 75.
    const std::vector<Cas> cas = {
        {"A", 30, 25, "A"},
        {"A", 100, 50, "A"},
        {"B", 10, 75, "B"},
        {"A", 40, 75, "B"},  // refused: A keeps 1.00, the message stays B's
        {"X", 90, 75, "X"},  // a step that was not planned moves only the message
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.etape) + " " + std::to_string(c.pourcentage));
        feedback.mettreAJourProgression(QString::fromUtf8(c.etape), c.pourcentage);
        const EtatSynchronisation etat = feedback.etatActuel();
        EXPECT_EQ(etat.pourcentage, c.global);
        EXPECT_EQ(etat.message, QString::fromUtf8(c.message));
        EXPECT_TRUE(etat.estEnCours);
    }
    EXPECT_DOUBLE_EQ(feedback.etatActuel().progressionEtapes.value("A"), 1.0);
    EXPECT_DOUBLE_EQ(feedback.etatActuel().progressionEtapes.value("B"), 0.1);
    EXPECT_TRUE(console->traces.contains(QStringLiteral("🔔 [FEEDBACK] ⏸️ ANTI-RECUL \"A\" 1.00>=0.40")));
    // A refused update still writes its progress line, with the percentage asked for (40) and the
    // unchanged total (75).
    EXPECT_TRUE(console->traces.contains(QStringLiteral("🔔 [FEEDBACK] 🟠🟡 ⏸️ 40%→G75% \"A\"")));
    EXPECT_TRUE(console->traces.contains(QStringLiteral("🔔 [FEEDBACK] 🟡⚪ ✅ 30%→G25% \"A\"")));
}

TEST_F(FeedbackSynchronisationTest, SansEtapePrevueLeTotalEstLePourcentageDonne)
{
    feedback.demarrerSynchronisation(TypeSynchronisation::categories, QStringLiteral("Catégories"), {});
    feedback.mettreAJourProgression(QStringLiteral("X"), 80);
    feedback.mettreAJourProgression(QStringLiteral("X"), 50);
    // The total follows the last call down from 80 to 50, while the step's own fraction stays at
    // 0.8: without planned steps only the fraction is protected.
    EXPECT_EQ(feedback.etatActuel().pourcentage, 50);
    EXPECT_EQ(feedback.etatActuel().message, QStringLiteral("X"));
    EXPECT_DOUBLE_EQ(feedback.etatActuel().progressionEtapes.value("X"), 0.8);

    // Beyond 100: the fraction is capped, the percentage shown as given.
    feedback.mettreAJourProgression(QStringLiteral("Y"), 150);
    EXPECT_EQ(feedback.etatActuel().pourcentage, 150);
    EXPECT_DOUBLE_EQ(feedback.etatActuel().progressionEtapes.value("Y"), 1.0);
}

TEST_F(FeedbackSynchronisationTest, UnDemarrageEnCoursEstIgnoreEtLesFinsRamenentAuRepos)
{
    // Before any start, progress changes nothing.
    feedback.mettreAJourProgression(QStringLiteral("A"), 50);
    EXPECT_TRUE(recus.isEmpty());

    feedback.demarrerSynchronisation(TypeSynchronisation::marques, QStringLiteral("Marques"), etapes({"A", "B"}));
    feedback.demarrerSynchronisation(TypeSynchronisation::fournisseurs, QStringLiteral("Fournisseurs"), etapes({"Z"}));
    EXPECT_EQ(console->traces.last(), QStringLiteral("🔔 [FEEDBACK] ⛔ START IGNORÉ (déjà en cours)"));
    EXPECT_EQ(feedback.etatActuel().type, TypeSynchronisation::marques);
    EXPECT_EQ(feedback.etatActuel().titre, QStringLiteral("Marques"));
    EXPECT_EQ(feedback.etatActuel().etapesVisuelles.size(), 2);
    // Only the accepted start was announced; neither the early progress nor the refused start
    // reached the listeners.
    ASSERT_EQ(recus.size(), 1);

    // Success: the listeners get the completed state, then at once the idle one.
    feedback.mettreAJourProgression(QStringLiteral("A"), 20);
    // Drops the states from the start and the progress, so the indexes below refer to the ending
    // alone.
    recus.clear();
    feedback.terminerAvecSucces(QStringLiteral("Terminé"));
    ASSERT_EQ(recus.size(), 2);
    EXPECT_TRUE(recus[0].estSucces);
    EXPECT_FALSE(recus[0].estEnCours);
    EXPECT_EQ(recus[0].pourcentage, 100);
    EXPECT_EQ(recus[0].message, QStringLiteral("Terminé"));
    // Success fills in each planned step: A had only reached 20 and B had never started.
    EXPECT_EQ(recus[0].progressionEtapes, (QMap<QString, double>{{"A", 1.0}, {"B", 1.0}}));
    EXPECT_FALSE(recus[1].estVisible);
    EXPECT_FALSE(recus[1].estSucces);
    EXPECT_EQ(recus[1].titre, QString());
    // After the end, progress changes nothing.
    feedback.mettreAJourProgression(QStringLiteral("A"), 90);
    EXPECT_EQ(recus.size(), 2);

    // Error: the percentage and steps kept, then idle.
    feedback.demarrerSynchronisation(TypeSynchronisation::marques, QStringLiteral("Marques"), etapes({"A", "B"}));
    feedback.mettreAJourProgression(QStringLiteral("A"), 100);
    recus.clear();
    feedback.terminerAvecErreur(QStringLiteral("Boutique injoignable"));
    ASSERT_EQ(recus.size(), 2);
    EXPECT_TRUE(recus[0].estErreur);
    EXPECT_EQ(recus[0].message, QStringLiteral("Boutique injoignable"));
    // One of the two steps is complete, hence 50, and the error leaves it there where a success
    // shows 100.
    EXPECT_EQ(recus[0].pourcentage, 50);
    EXPECT_FALSE(recus[1].estVisible);
    EXPECT_TRUE(console->traces.contains(QStringLiteral("🔔 [FEEDBACK] ❌ ERREUR: Boutique injoignable")));
    // The return to idle goes through the hide, which therefore writes the last trace.
    EXPECT_EQ(console->traces.last(), QStringLiteral("🔔 [FEEDBACK] 🔒 MASQUER"));
}

TEST_F(FeedbackSynchronisationTest, ApresDisposeToutAppelEstSansEffet)
{
    feedback.demarrerSynchronisation(TypeSynchronisation::attributs, QStringLiteral("Attributs"), etapes({"A"}));
    // Leaves a visible, running state with progress, so the idle values checked after the dispose
    // cannot simply be those of a manager that was never started.
    feedback.mettreAJourProgression(QStringLiteral("A"), 40);
    feedback.dispose();
    // Counted after the dispose, so anything the dispose itself writes is not held against the
    // later calls.
    const qsizetype traces = console->traces.size();
    recus.clear();

    // The idle state is answered, and no call reaches a listener or the console.
    EXPECT_FALSE(feedback.etatActuel().estVisible);
    EXPECT_EQ(feedback.etatActuel().pourcentage, 0);
    feedback.demarrerSynchronisation(TypeSynchronisation::attributs, QStringLiteral("Attributs"), etapes({"A"}));
    feedback.mettreAJourProgression(QStringLiteral("A"), 90);
    feedback.terminerAvecSucces();
    feedback.terminerAvecErreur(QStringLiteral("x"));
    feedback.masquer();
    EXPECT_TRUE(recus.isEmpty());
    EXPECT_EQ(console->traces.size(), traces);
    // The start made after the dispose must not have set the manager running again.
    EXPECT_FALSE(feedback.etatActuel().estEnCours);
}

} // namespace
