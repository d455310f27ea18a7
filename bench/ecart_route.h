#pragma once
// The longest gap of the UI thread while one road of a screen runs, and the wait for a road that
// ends off the UI thread.
#include "support/ecart_defilement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <functional>

namespace bench {

// The UI thread's processor time of `road` and of what it queued, and its longest gap between two
// ticks of a 5 ms heartbeat; the road runs from the event loop, which turns until `fini` holds,
// then 100 ms more.
struct Ecart {
    qint64 fil = 0;
};

inline Ecart ecartPendant(const std::function<void()>& route, const std::function<bool()>& fini)
{
    Ecart ecart;
    qint64 precedent = tests::tempsFilMs();
    QTimer battement;
    battement.setTimerType(Qt::PreciseTimer);
    battement.setInterval(5);
    QEventLoop boucle;
    QElapsedTimer apresFin;
    QElapsedTimer depuis;
    depuis.start();
    QObject::connect(&battement, &QTimer::timeout, [&] {
        const qint64 fil = tests::tempsFilMs();
        ecart.fil = std::max(ecart.fil, fil - precedent);
        precedent = fil;
        if (!apresFin.isValid() && fini())
            apresFin.start();
        if ((apresFin.isValid() && apresFin.elapsed() >= 100) || depuis.elapsed() > 60000)
            boucle.quit();
    });
    QTimer::singleShot(0, route);
    battement.start();
    boucle.exec();
    return ecart;
}

// Runs the event loop until `fini` holds (our side of a road that ends off the UI thread).
inline void attendreQue(const std::function<bool()>& fini)
{
    QElapsedTimer depuis;
    depuis.start();
    while (!fini() && depuis.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    QApplication::processEvents();
}

inline bool dansLesTemps(const char* route, const Ecart& ecart, bool petit, qint64 limite = 50)
{
    std::printf("%s: plus long ecart du fil d'interface: %lld ms de processeur\n", route,
                static_cast<long long>(ecart.fil));
    if (petit || ecart.fil <= limite)
        return true;
    std::fprintf(stderr, "%s: %lld ms of UI thread processor time between two ticks (%lld at most)\n", route,
                 static_cast<long long>(ecart.fil), static_cast<long long>(limite));
    return false;
}

} // namespace bench
