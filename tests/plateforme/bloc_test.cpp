#include "plateforme/bloc.h"

#include "config/exceptions.h"
#include "support/attente.h"
#include "capture_messages.h"

#include <QCoro/QCoroTimer>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

struct Sequentiel {
    QString nom;
    int ms;
};
struct Concurrent {
    QString nom;
    int ms;
};
struct Echec {};
// Emits the given states one after the other, at once.
struct Suite {
    QStringList etats;
};
using EvenementTest = std::variant<Sequentiel, Concurrent, Echec, Suite>;

class BlocDeTest : public Bloc<EvenementTest, QString> {
public:
    BlocDeTest() : Bloc(QStringLiteral("initial"))
    {
        on<Sequentiel>(&BlocDeTest::_sequentiel, Traitement::sequentiel);
        on<Concurrent>(&BlocDeTest::_concurrent, Traitement::concurrent);
        on<Echec>(&BlocDeTest::_echec, Traitement::sequentiel);
        on<Suite>(&BlocDeTest::_suite, Traitement::sequentiel);
    }

private:
    static QCoro::Task<> _deroulement(QString nom, int ms, Emetteur emettre)
    {
        emettre(QStringLiteral("début ") + nom);
        co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
        emettre(QStringLiteral("fin ") + nom);
    }
    QCoro::Task<> _sequentiel(Sequentiel e, Emetteur emettre) { return _deroulement(e.nom, e.ms, emettre); }
    QCoro::Task<> _concurrent(Concurrent e, Emetteur emettre) { return _deroulement(e.nom, e.ms, emettre); }
    QCoro::Task<> _echec(Echec, Emetteur)
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        throw ErreurSimple(QStringLiteral("panne du gestionnaire"));
    }
    QCoro::Task<> _suite(Suite e, Emetteur emettre)
    {
        for (const auto& etat : e.etats)
            emettre(etat);
        co_return;
    }
};

void attendreQue(const std::function<bool()>& condition)
{
    for (int i = 0; i < 400 && !condition(); ++i)
        tests::patienter(std::chrono::milliseconds(5));
    ASSERT_TRUE(condition());
}

TEST(Bloc, OrdreDesGestionnaires)
{
    struct Cas {
        const char* nom;
        std::vector<EvenementTest> evenements;
        QStringList attendus;
    };
    const Cas cas[] = {
        {"séquentiel: un à la fois, dans l'ordre d'arrivée",
         {Sequentiel{"1", 40}, Sequentiel{"2", 0}, Sequentiel{"3", 10}},
         {"début 1", "fin 1", "début 2", "fin 2", "début 3", "fin 3"}},
        {"concurrent: tous démarrent aussitôt",
         {Concurrent{"1", 60}, Concurrent{"2", 0}},
         {"début 1", "début 2", "fin 2", "fin 1"}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        BlocDeTest bloc;
        QObject contexte;
        QStringList etats;
        bloc.ecouter(&contexte, [&etats](const QString& etat) { etats.append(etat); });
        for (const auto& e : c.evenements)
            bloc.add(e);
        // add() only queues: nothing has run yet.
        EXPECT_TRUE(etats.isEmpty());
        EXPECT_EQ(bloc.etat(), "initial");
        attendreQue([&] { return etats.size() == c.attendus.size(); });
        EXPECT_EQ(etats, c.attendus);
        EXPECT_EQ(bloc.etat(), c.attendus.last());
    }
}

TEST(Bloc, UneErreurDeGestionnaireEstSignaleeEtLaSuiteContinue)
{
    messagesCritiques.clear();
    const auto ancien = qInstallMessageHandler(capturer);
    BlocDeTest bloc;
    QObject contexte;
    QStringList etats;
    bloc.ecouter(&contexte, [&etats](const QString& etat) { etats.append(etat); });
    bloc.add(Echec{});
    bloc.add(Echec{});
    bloc.add(Sequentiel{"après", 0});
    // The failing handler and the other one run side by side: wait for both outcomes.
    const auto rapports = [] {
        return messagesCritiques.filter(QStringLiteral("💥 Erreur non gérée: panne du gestionnaire")).size();
    };
    attendreQue([&] { return etats.size() == 2 && rapports() == 2; });
    qInstallMessageHandler(ancien);
    EXPECT_EQ(etats, (QStringList{"début après", "fin après"}));
    EXPECT_EQ(rapports(), 2);
}

TEST(Bloc, UnEtatEgalAuCourantNEstPasEmis)
{
    BlocDeTest bloc;
    QObject contexte;
    QStringList etats;
    bloc.ecouter(&contexte, [&etats](const QString& etat) { etats.append(etat); });
    // The initial state counts as the current one; only a change is heard, and a value seen
    // before is heard again once something else came in between.
    bloc.add(Suite{{"initial", "a", "a", "b", "a", "a"}});
    bloc.add(Suite{{"fin"}});
    attendreQue([&] { return etats.contains("fin"); });
    EXPECT_EQ(etats, (QStringList{"a", "b", "a", "fin"}));
}

TEST(Bloc, DestructionPendantUnGestionnaire)
{
    auto bloc = std::make_unique<BlocDeTest>();
    QObject contexte;
    QStringList etats;
    bloc->ecouter(&contexte, [&etats](const QString& etat) { etats.append(etat); });
    // The handler sleeps long enough that a loaded machine still destroys the holder before
    // it ends; the wait afterwards lets its timer fire on the destroyed holder.
    bloc->add(Sequentiel{"long", 400});
    bloc->add(Sequentiel{"jamais", 0});
    attendreQue([&] { return !etats.isEmpty(); });
    bloc.reset();
    tests::patienter(std::chrono::milliseconds(600));
    EXPECT_EQ(etats, QStringList{"début long"});

    // An event queued on a state holder destroyed before the event loop runs is dropped.
    auto autre = std::make_unique<BlocDeTest>();
    autre->add(Sequentiel{"perdu", 0});
    autre.reset();
    tests::patienter(std::chrono::milliseconds(10));
}

} // namespace
