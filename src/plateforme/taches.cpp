#include "plateforme/taches.h"

#include "config/exceptions.h"

#include <QDebug>
#include <QStringList>
#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <execinfo.h>

namespace {

// The stack of the reporting point (an exception carries none), one frame per entry.
QString pileActuelle()
{
    void* adresses[64];
    const int nombre = backtrace(adresses, 64);
    char** symboles = backtrace_symbols(adresses, nombre);
    if (!symboles)
        return QStringLiteral("null");
    QStringList cadres;
    // The first two frames are this function and signalerErreurNonGeree.
    for (int i = 2; i < nombre; ++i)
        cadres.append(QStringLiteral("#%1 %2").arg(i - 2).arg(QString::fromLocal8Bit(symboles[i])));
    std::free(symboles);
    return cadres.isEmpty() ? QStringLiteral("null") : cadres.join(QStringLiteral(" | "));
}

QCoro::Task<> garder(QCoro::Task<> tache)
{
    try {
        co_await std::move(tache);
    } catch (...) {
        signalerErreurNonGeree(std::current_exception());
    }
}

} // namespace

void signalerErreurNonGeree(std::exception_ptr erreur)
{
    // One message of two lines, so the report cannot be split by another message in between.
    qCritical().noquote() << QStringLiteral("💥 Erreur non gérée: ") + texteErreur(erreur) + u'\n' + pileActuelle();
}

void demarrerDetache(QCoro::Task<> tache)
{
    // The wrapper keeps running after its Task handle is dropped here.
    garder(std::move(tache));
}

void libererHorsFil(std::shared_ptr<void> valeur)
{
    if (!valeur)
        return;
    // The task owns the last reference; the future is not needed.
    (void)QtConcurrent::run([valeur = std::move(valeur)]() mutable { valeur.reset(); });
}

QCoro::Task<> executerHorsFil(std::function<void()> travail)
{
    // The pool's future would wrap a foreign error: it is carried across as it is.
    std::exception_ptr echec;
    co_await QtConcurrent::run([&travail, &echec] {
        try {
            travail();
        } catch (...) {
            echec = std::current_exception();
        }
    });
    if (echec)
        std::rethrow_exception(echec);
}
