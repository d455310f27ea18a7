// Loaded into the real program by the exit test (LD_PRELOAD): once the start-up has given way to
// the home page, it says so on the standard output (with the process id, the allocator
// settings the program runs with, the window's title and frame, its screen's available area and
// the interface language), chooses the language named in QUORBELIN_ESSAI_LANGUE if there is one,
// as the user would in the settings, and closes the window (half a second later after a change
// of language, or at once, in the same round, when QUORBELIN_ESSAI_FERMETURE_IMMEDIATE is set),
// as a user would. The program then
// ends by itself; its exit code is the test's verdict.
#include "plateforme/traductions.h"

#include <QApplication>
#include <QScreen>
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
        const auto rectangle = [](const QRect& r) {
            return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
        };
        for (QWidget* fenetre : QApplication::topLevelWidgets()) {
            if (!fenetre->isVisible())
                continue;
            std::printf("fenetre %s\ntitre %s\ncadre %s\ninterieur %s\n", fenetre->metaObject()->className(),
                        fenetre->windowTitle().toStdString().c_str(), rectangle(fenetre->frameGeometry()).c_str(),
                        rectangle(fenetre->geometry()).c_str());
            if (const QScreen* ecran = fenetre->screen())
                std::printf("ecran %s\n", rectangle(ecran->availableGeometry()).c_str());
        }
        std::printf("langue %s\n", Traductions::instance().langueActuelle().toStdString().c_str());
        std::fflush(stdout);
        const auto fermer = [] {
            for (QWidget* fenetre : QApplication::topLevelWidgets()) {
                if (fenetre->isVisible())
                    fenetre->close();
            }
        };
        const QString langue = qEnvironmentVariable("QUORBELIN_ESSAI_LANGUE");
        if (langue.isEmpty()) {
            fermer();
            return;
        }
        Traductions::instance().changerLangue(langue);
        if (qEnvironmentVariableIsSet("QUORBELIN_ESSAI_FERMETURE_IMMEDIATE")) {
            fermer();
            return;
        }
        // The user closes the window once the home page shows in the new language.
        QTimer::singleShot(500, QCoreApplication::instance(), fermer);
    });
    minuterie->start(50);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(surveillerAccueil)
