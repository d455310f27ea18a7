#pragma once
// Waiting for coroutines in tests. QCoro 0.8's waitFor never returns when the task throws,
// so the task is wrapped in a coroutine that catches, the wrapper is awaited in a local
// event loop with a hard time-out, and the error is thrown again here.
#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QPointer>
#include <QtGlobal>
#include <QTimer>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tests {

struct DelaiDepasse : std::runtime_error {
    DelaiDepasse() : std::runtime_error("attente: délai dépassé") {}
};

// Slow builds (sanitizers, a loaded machine) may stretch every time-out of a wait by the whole
// factor in QUORBELIN_FACTEUR_DELAIS.
inline std::chrono::milliseconds delaiAjuste(std::chrono::milliseconds delai)
{
    bool lu = false;
    const int facteur = qEnvironmentVariableIntValue("QUORBELIN_FACTEUR_DELAIS", &lu);
    return lu && facteur > 1 ? delai * facteur : delai;
}

namespace detail {
// What a wrapper shares with the function waiting for it. A task that outlives its time-out
// goes on running; it then ends on this state, still alive, not on the waiting function's gone
// frame, and quits no event loop that is no longer there.
struct EtatAttente {
    std::exception_ptr erreur;
    bool fini = false;
    QPointer<QEventLoop> boucle;
};
template <typename T>
struct EtatAttenteResultat : EtatAttente {
    std::optional<T> resultat;
};

template <typename T>
QCoro::Task<> envelopper(QCoro::Task<T> tache, std::shared_ptr<EtatAttenteResultat<T>> etat)
{
    try {
        etat->resultat.emplace(co_await std::move(tache));
    } catch (...) {
        etat->erreur = std::current_exception();
    }
    etat->fini = true;
    if (etat->boucle)
        etat->boucle->quit();
}
inline QCoro::Task<> envelopperVide(QCoro::Task<> tache, std::shared_ptr<EtatAttente> etat)
{
    try {
        co_await std::move(tache);
    } catch (...) {
        etat->erreur = std::current_exception();
    }
    etat->fini = true;
    if (etat->boucle)
        etat->boucle->quit();
}

inline void tourner(EtatAttente& etat, QEventLoop& boucle, std::chrono::milliseconds delai)
{
    if (etat.fini)
        return;
    etat.boucle = &boucle;
    QTimer minuterie;
    minuterie.setSingleShot(true);
    QObject::connect(&minuterie, &QTimer::timeout, &boucle, &QEventLoop::quit);
    minuterie.start(delaiAjuste(delai));
    boucle.exec();
    if (!etat.fini)
        throw DelaiDepasse();
}
} // namespace detail

// Runs the event loop until the task ends; returns its result or throws its error.
template <typename T>
T attendre(QCoro::Task<T> tache, std::chrono::milliseconds delai = std::chrono::seconds(20))
{
    auto etat = std::make_shared<detail::EtatAttenteResultat<T>>();
    QEventLoop boucle;
    auto enveloppe = detail::envelopper<T>(std::move(tache), etat);
    detail::tourner(*etat, boucle, delai);
    if (etat->erreur)
        std::rethrow_exception(etat->erreur);
    return std::move(*etat->resultat);
}

inline void attendre(QCoro::Task<> tache, std::chrono::milliseconds delai = std::chrono::seconds(20))
{
    auto etat = std::make_shared<detail::EtatAttente>();
    QEventLoop boucle;
    auto enveloppe = detail::envelopperVide(std::move(tache), etat);
    detail::tourner(*etat, boucle, delai);
    if (etat->erreur)
        std::rethrow_exception(etat->erreur);
}

// Lets queued events and timers run for the given time.
inline void patienter(std::chrono::milliseconds duree)
{
    QEventLoop boucle;
    QTimer::singleShot(duree, &boucle, &QEventLoop::quit);
    boucle.exec();
}

} // namespace tests
