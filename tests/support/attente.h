#pragma once
// Waiting for coroutines in tests. QCoro 0.8's waitFor never returns when the task throws,
// so the task is wrapped in a coroutine that catches, the wrapper is awaited in a local
// event loop with a hard time-out, and the error is thrown again here.
#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>

namespace tests {

struct DelaiDepasse : std::runtime_error {
    DelaiDepasse() : std::runtime_error("attente: délai dépassé") {}
};

namespace detail {
template <typename T>
QCoro::Task<> envelopper(QCoro::Task<T> tache, std::optional<T>* resultat, std::exception_ptr* erreur, bool* fini, QEventLoop* boucle)
{
    try {
        resultat->emplace(co_await std::move(tache));
    } catch (...) {
        *erreur = std::current_exception();
    }
    *fini = true;
    boucle->quit();
}
inline QCoro::Task<> envelopperVide(QCoro::Task<> tache, std::exception_ptr* erreur, bool* fini, QEventLoop* boucle)
{
    try {
        co_await std::move(tache);
    } catch (...) {
        *erreur = std::current_exception();
    }
    *fini = true;
    boucle->quit();
}
inline void tourner(bool& fini, QEventLoop& boucle, std::chrono::milliseconds delai)
{
    if (fini)
        return;
    QTimer minuterie;
    minuterie.setSingleShot(true);
    QObject::connect(&minuterie, &QTimer::timeout, &boucle, &QEventLoop::quit);
    minuterie.start(delai);
    boucle.exec();
    if (!fini)
        throw DelaiDepasse();
}
} // namespace detail

// Runs the event loop until the task ends; returns its result or throws its error.
template <typename T>
T attendre(QCoro::Task<T> tache, std::chrono::milliseconds delai = std::chrono::seconds(20))
{
    std::optional<T> resultat;
    std::exception_ptr erreur;
    bool fini = false;
    QEventLoop boucle;
    auto enveloppe = detail::envelopper<T>(std::move(tache), &resultat, &erreur, &fini, &boucle);
    detail::tourner(fini, boucle, delai);
    if (erreur)
        std::rethrow_exception(erreur);
    return std::move(*resultat);
}

inline void attendre(QCoro::Task<> tache, std::chrono::milliseconds delai = std::chrono::seconds(20))
{
    std::exception_ptr erreur;
    bool fini = false;
    QEventLoop boucle;
    auto enveloppe = detail::envelopperVide(std::move(tache), &erreur, &fini, &boucle);
    detail::tourner(fini, boucle, delai);
    if (erreur)
        std::rethrow_exception(erreur);
}

// Lets queued events and timers run for the given time.
inline void patienter(std::chrono::milliseconds duree)
{
    QEventLoop boucle;
    QTimer::singleShot(duree, &boucle, &QEventLoop::quit);
    boucle.exec();
}

} // namespace tests
