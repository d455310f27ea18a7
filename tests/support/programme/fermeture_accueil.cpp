// Loaded into the real program by the exit test (LD_PRELOAD): once the start-up has given way to
// the home page, it says so on the standard output (with the process id and the allocator
// settings the program runs with) and closes the window, as a user would. The
// program then ends by itself; its exit code is the test's verdict.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

bool accueilAffiche()
{
    bool fenetreVisible = false;
    for (QWidget* fenetre : QApplication::topLevelWidgets())
        fenetreVisible = fenetreVisible || fenetre->isVisible();
    if (!fenetreVisible)
        return false;
    // The initialisation screen leaves the tree once the home page has taken its place.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (qstrcmp(widget->metaObject()->className(), "InitialisationScreen") == 0)
            return false;
    }
    return true;
}

void surveillerAccueil()
{
    auto* minuterie = new QTimer(QCoreApplication::instance());
    QObject::connect(minuterie, &QTimer::timeout, minuterie, [minuterie] {
        if (!accueilAffiche())
            return;
        minuterie->stop();
        // The process the test started, and the allocator settings it runs with.
        const char* reglages = std::getenv("GLIBC_TUNABLES");
        std::printf("accueil affiché\nprocessus %lld\nreglages %s\n", static_cast<long long>(getpid()),
                    reglages ? reglages : "");
        std::fflush(stdout);
        for (QWidget* fenetre : QApplication::topLevelWidgets()) {
            if (fenetre->isVisible())
                fenetre->close();
        }
    });
    minuterie->start(50);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(surveillerAccueil)
