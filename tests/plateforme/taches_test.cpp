/*
 * Checks what becomes of a coroutine started with demarrerDetache, which nobody awaits: an
 * escaping exception gives one critical message, a success gives none. Each test installs capturer
 * as Qt's message handler, starts the task, waits in steps of 5 ms for at most 200 rounds, and
 * restores the former handler before checking.
 */
#include "plateforme/taches.h"

#include "config/exceptions.h"
#include "support/attente.h"
#include "capture_messages.h"

#include <QCoro/QCoroTimer>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// texte is taken by value so that the coroutine owns a copy when it resumes after the wait.
QCoro::Task<> echouerPlusTard(int ms, QString texte)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
    throw ErreurSimple(texte);
}

// The unreachable co_return makes this a coroutine: without it the exception would leave the call
// itself instead of being held by the task.
QCoro::Task<> echouerAussitot() { throw std::runtime_error("échec immédiat"); co_return; }

QCoro::Task<> reussir(bool* fini)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    *fini = true;
}

TEST(Taches, UneErreurDeTacheDetacheeEstImprimee)
{
    struct Cas {
        const char* nom;
        // A function and not a task, because a QCoro task starts running when created, and the
        // handler must be installed by then.
        std::function<QCoro::Task<>()> tache;
        QString ligne;
    };
    const Cas cas[] = {
        {"après une attente", [] { return echouerPlusTard(5, QStringLiteral("connexion perdue")); },
         QStringLiteral("💥 Erreur non gérée: connexion perdue")},
        {"avant toute attente", [] { return echouerAussitot(); },
         QStringLiteral("💥 Erreur non gérée: échec immédiat")},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        messagesCritiques.clear();
        const auto ancien = qInstallMessageHandler(capturer);
        demarrerDetache(c.tache());
        for (int i = 0; i < 200 && messagesCritiques.isEmpty(); ++i)
            tests::patienter(std::chrono::milliseconds(5));
        qInstallMessageHandler(ancien);
        ASSERT_EQ(messagesCritiques.size(), 1);
        const QStringList lignes = messagesCritiques[0].split(u'\n');
        ASSERT_EQ(lignes.size(), 2);
        EXPECT_EQ(lignes[0], c.ligne);
        EXPECT_FALSE(lignes[1].isEmpty());
    }
}

TEST(Taches, UneTacheReussieNImprimeRien)
{
    messagesCritiques.clear();
    const auto ancien = qInstallMessageHandler(capturer);
    bool fini = false;
    demarrerDetache(reussir(&fini));
    for (int i = 0; i < 200 && !fini; ++i)
        tests::patienter(std::chrono::milliseconds(5));
    qInstallMessageHandler(ancien);
    EXPECT_TRUE(fini);
    EXPECT_TRUE(messagesCritiques.isEmpty());
}

} // namespace
