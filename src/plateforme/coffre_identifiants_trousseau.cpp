#include "plateforme/coffre_identifiants_trousseau.h"

#include "config/exceptions.h"
#include "plateforme/traductions.h"

#include <QCoro/QCoroSignal>
#include <memory>
#include <qt6keychain/keychain.h>

namespace {

// A job is deleted later, never from inside its own finished signal.
struct SuppressionDifferee {
    void operator()(QKeychain::Job* job) const { job->deleteLater(); }
};
template <typename J>
using JobPossede = std::unique_ptr<J, SuppressionDifferee>;

template <typename J>
JobPossede<J> creerJob(const QString& service, const QString& cle)
{
    JobPossede<J> job(new J(service));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(cle);
    return job;
}

QCoro::Task<> executer(QKeychain::Job* job)
{
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}

// The keyring's own explanation never holds the secret, only the failure.
[[noreturn]] void echouerTrousseau(const QKeychain::Job& job)
{
    throw ErreurSimple(traduire(QStringLiteral("erreurs.coffre_identifiants_inaccessible"),
                                {{QStringLiteral("details"), job.errorString()}}));
}

} // namespace

QCoro::Task<std::optional<QString>> CoffreIdentifiantsTrousseau::lire(QString service, QString cle)
{
    auto job = creerJob<QKeychain::ReadPasswordJob>(service, cle);
    co_await executer(job.get());
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        echouerTrousseau(*job);
    co_return job->textData();
}

QCoro::Task<> CoffreIdentifiantsTrousseau::ecrire(QString service, QString cle, QString valeur)
{
    auto job = creerJob<QKeychain::WritePasswordJob>(service, cle);
    job->setTextData(valeur);
    co_await executer(job.get());
    if (job->error() != QKeychain::NoError)
        echouerTrousseau(*job);
}

QCoro::Task<> CoffreIdentifiantsTrousseau::supprimer(QString service, QString cle)
{
    auto job = creerJob<QKeychain::DeletePasswordJob>(service, cle);
    co_await executer(job.get());
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        echouerTrousseau(*job);
}
