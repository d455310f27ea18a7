#pragma once
// How smoothly a view scrolls: the view scrolled page by page from its top to its bottom, each
// step drawn, while a timer of `periode` ticks on the UI thread. Two figures:
// - on the wall clock, the longest time between two ticks, the stretch after the last one
//   included;
// - as the UI thread's own processor time, the costliest step. A loaded machine that leaves the
//   thread waiting for a core does not stretch it; but a virtual machine whose host takes the
//   processor away for a moment (this one reports no stolen time) charges that moment to the
//   thread that was running. So the few costliest steps are drawn twice more, each from the
//   page before it as the first time, and a step costs the least of its three draws: a step
//   that is slow in itself is slow each time, the host's moment is not.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

namespace tests {

struct EcartsDefilement {
    qint64 murale = 0;  // ms
    qint64 fil = 0;     // ms of the UI thread's processor time
};

inline qint64 tempsFilMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<qint64>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

inline qint64 tempsFilUs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<qint64>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

inline EcartsDefilement ecartsDefilement(QAbstractScrollArea& vue, std::chrono::milliseconds periode)
{
    QScrollBar* barre = vue.verticalScrollBar();
    QElapsedTimer depuis;
    EcartsDefilement ecarts;
    QTimer battement;
    battement.setTimerType(Qt::PreciseTimer);
    battement.setInterval(periode);
    QObject::connect(&battement, &QTimer::timeout, [&] { ecarts.murale = std::max(ecarts.murale, depuis.restart()); });

    struct Pas {
        int depart;   // the scroll value the step starts from
        int arrivee;  // the value it draws
        qint64 coutUs;
    };
    std::vector<Pas> pas;
    // One step: scrolled to the value, then everything it brought run, as the event loop does.
    const auto dessiner = [&](int valeur) {
        const qint64 avant = tempsFilUs();
        barre->setValue(valeur);
        QApplication::processEvents();
        return tempsFilUs() - avant;
    };
    depuis.start();
    battement.start();
    int precedente = barre->value();
    for (int valeur = 0; valeur <= barre->maximum(); valeur += std::max(1, vue.viewport()->height())) {
        pas.push_back({precedente, valeur, dessiner(valeur)});
        precedente = valeur;
    }
    pas.push_back({precedente, barre->maximum(), dessiner(barre->maximum())});
    battement.stop();
    ecarts.murale = std::max(ecarts.murale, depuis.elapsed());

    constexpr std::size_t pasRedessines = 5;
    const auto plusCouteux = [](const Pas& a, const Pas& b) { return a.coutUs > b.coutUs; };
    const std::size_t nombre = std::min(pasRedessines, pas.size());
    std::partial_sort(pas.begin(), pas.begin() + static_cast<std::ptrdiff_t>(nombre), pas.end(), plusCouteux);
    for (std::size_t i = 0; i < nombre; ++i) {
        for (int fois = 0; fois < 2; ++fois) {
            dessiner(pas[i].depart);
            pas[i].coutUs = std::min(pas[i].coutUs, dessiner(pas[i].arrivee));
        }
    }
    // The view is left at the bottom, as the scroll ended.
    dessiner(barre->maximum());
    for (const Pas& p : pas)
        ecarts.fil = std::max(ecarts.fil, (p.coutUs + 999) / 1000);
    return ecarts;
}

// The wall-clock figure alone.
inline qint64 ecartMaxDefilement(QAbstractScrollArea& vue, std::chrono::milliseconds periode)
{
    return ecartsDefilement(vue, periode).murale;
}

} // namespace tests
