#pragma once
// How smoothly a view scrolls: the view scrolled page by page from its top to its bottom, each
// step drawn, while a timer of `periode` ticks on the UI thread. The longest time between two
// ticks, the stretch after the last tick included, twice: on the wall clock, and as the UI
// thread's own processor time, which a loaded machine that leaves the thread waiting for a core
// does not stretch.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <ctime>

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

inline EcartsDefilement ecartsDefilement(QAbstractScrollArea& vue, std::chrono::milliseconds periode)
{
    QScrollBar* barre = vue.verticalScrollBar();
    QElapsedTimer depuis;
    qint64 filPrecedent = 0;
    EcartsDefilement ecarts;
    const auto releve = [&] {
        ecarts.murale = std::max(ecarts.murale, depuis.restart());
        const qint64 fil = tempsFilMs();
        ecarts.fil = std::max(ecarts.fil, fil - filPrecedent);
        filPrecedent = fil;
    };
    QTimer battement;
    battement.setTimerType(Qt::PreciseTimer);
    battement.setInterval(periode);
    QObject::connect(&battement, &QTimer::timeout, releve);
    depuis.start();
    filPrecedent = tempsFilMs();
    battement.start();
    for (int valeur = 0; valeur <= barre->maximum(); valeur += std::max(1, vue.viewport()->height())) {
        barre->setValue(valeur);
        QApplication::processEvents();
    }
    barre->setValue(barre->maximum());
    QApplication::processEvents();
    battement.stop();
    releve();
    return ecarts;
}

// The wall-clock figure alone.
inline qint64 ecartMaxDefilement(QAbstractScrollArea& vue, std::chrono::milliseconds periode)
{
    return ecartsDefilement(vue, periode).murale;
}

} // namespace tests
