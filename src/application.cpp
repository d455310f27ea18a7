#include "application.h"

#include "config/exceptions.h"
#include "config/injection_dependances.h"
#include "donnees/workers/sqlite/base_sqlite.h"
#include "plateforme/allocation_memoire.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/screens/application_quorbelin.h"
#include "presentation/theme_application.h"

#include <QApplication>
#include <QThreadPool>
#include <cstdio>
#include <memory>

namespace {

// Straight to stderr: these lines must not come back through Qt's message handler.
void imprimerConsole(const QString& texte)
{
    const QByteArray octets = (texte + u'\n').toUtf8();
    std::fwrite(octets.constData(), 1, static_cast<size_t>(octets.size()), stderr);
    std::fflush(stderr);
}

QtMessageHandler gestionnaireQtParDefaut = nullptr;

// Qt's own errors: Qt's handler writes them first, then they get the start-up's marker line and
// the place they were reported from. The unhandled-error report of detached tasks is already
// one "💥" message with its stack and passes through unmarked.
void gestionnaireMessagesQt(QtMsgType type, const QMessageLogContext& contexte, const QString& message)
{
    if (gestionnaireQtParDefaut)
        gestionnaireQtParDefaut(type, contexte, message);
    if (type != QtCriticalMsg && type != QtFatalMsg)
        return;
    if (message.startsWith(QStringLiteral("💥 ")))
        return;
    const QString libelle = type == QtFatalMsg ? QStringLiteral("QtFatal") : QStringLiteral("QtCritical");
    imprimerConsole(QStringLiteral("💥 ") + libelle + QStringLiteral(": ") + message);
    imprimerConsole(contexte.file ? QStringLiteral("%1:%2 (%3)")
                                        .arg(QString::fromUtf8(contexte.file))
                                        .arg(contexte.line)
                                        .arg(QString::fromUtf8(contexte.function ? contexte.function : ""))
                                  : QStringLiteral("null"));
}

void imprimerErreurPlateforme(std::exception_ptr erreur)
{
    imprimerConsole(QStringLiteral("💥 PlatformError: ") + texteErreur(erreur));
    imprimerConsole(QStringLiteral("null"));
}

// An exception escaping an event handler is printed and the event counts as handled, so the
// application keeps running.
class ApplicationProtegee : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* destinataire, QEvent* evenement) override
    {
        try {
            return QApplication::notify(destinataire, evenement);
        } catch (...) {
            imprimerErreurPlateforme(std::current_exception());
            return false;
        }
    }
};

// Counts the events handed out on the main thread: a delivery round that brought nothing more
// ends the program's last rounds.
class CompteurEvenements : public QObject {
public:
    quint64 livres() const { return _livres; }

    bool eventFilter(QObject*, QEvent*) override
    {
        ++_livres;
        return false;
    }

private:
    quint64 _livres = 0;
};

QCoro::Task<> demarrer(std::unique_ptr<ApplicationQuorbelin>* racine)
{
    Traductions::instance().initialiser();
    co_await configurerInjectionDependances();
    appliquerThemeApplication(*qApp);
    *racine = std::make_unique<ApplicationQuorbelin>();
    (*racine)->afficherFenetre();
}

} // namespace

// The window gone, the tasks it left waiting end before the services go: a read of the local
// database started while the home page was built resumes through an event posted to the
// application, and left suspended it would hold the services it uses past the end. Bounded: a
// task that keeps posting cannot hold the exit.
void terminerTachesEnAttente()
{
    constexpr int toursMaximum = 100;
    constexpr int attentePoolMs = 10000;
    CompteurEvenements compteur;
    QCoreApplication::instance()->installEventFilter(&compteur);
    for (int tour = 0; tour < toursMaximum; ++tour) {
        BaseSqlite::attendreTravauxDeposes();
        // Work on pool threads (an answer decoded, statements built) resumes its task by a
        // posted event too. Such work touches nothing of this thread, so it ends on its own.
        QThreadPool::globalInstance()->waitForDone(attentePoolMs);
        const quint64 avant = compteur.livres();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (compteur.livres() == avant)
            break;
    }
    QCoreApplication::instance()->removeEventFilter(&compteur);
}

int lancerApplication(int argc, char** argv)
{
    reglerAllocationMemoire();
    gestionnaireQtParDefaut = qInstallMessageHandler(gestionnaireMessagesQt);
    try {
        ApplicationProtegee application(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Quorbelin"));
        QApplication::setOrganizationName(QStringLiteral("Quorbelin"));
        QApplication::setApplicationDisplayName(QStringLiteral("Quorbelin"));

        std::unique_ptr<ApplicationQuorbelin> racine;
        demarrerDetache(demarrer(&racine));
        const int code = application.exec();
        // The window first, then what it left waiting, then every service, newest first, while
        // the application object and everything the services use (the database's connection
        // registry) still exist.
        racine.reset();
        terminerTachesEnAttente();
        LocalisateurServices::instance().reinitialiser();
        return code;
    } catch (...) {
        imprimerErreurPlateforme(std::current_exception());
        return 1;
    }
}
