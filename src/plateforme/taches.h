#pragma once
// Starting a coroutine without waiting for it. A QCoro task nobody awaits swallows its error,
// so every detached start goes through here: an escaping error is printed, never lost.
#include <QCoro/QCoroTask>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

// Runs the task to its end without waiting; an error escaping it is reported by
// signalerErreurNonGeree.
void demarrerDetache(QCoro::Task<> tache);

// Prints "💥 Erreur non gérée: " followed by the error's text, then a line with the stack at
// the point of report, as one message of the toolkit's message printer (every build).
void signalerErreurNonGeree(std::exception_ptr erreur);

// Drops `valeur` on a worker thread: a large structure of plain values (a grid's rows, their
// index) whose freeing would hold the UI thread. It must hold no object tied to a thread.
void libererHorsFil(std::shared_ptr<void> valeur);

// Runs `travail` on a pool thread and resumes once it ended; an error it throws is thrown here,
// as it was. For work over plain values (a decoded answer, a product list) long enough to hold
// the UI thread; it must touch no object tied to a thread.
QCoro::Task<> executerHorsFil(std::function<void()> travail);

// The same for work that gives a value.
template <typename F>
QCoro::Task<std::invoke_result_t<F&>> calculerHorsFil(F travail)
{
    std::optional<std::invoke_result_t<F&>> resultat;
    co_await executerHorsFil([&resultat, &travail] { resultat.emplace(travail()); });
    co_return std::move(*resultat);
}
