/*
 * Turns keychain jobs into coroutines: each operation creates a job, awaits its finished signal,
 * then maps its error code to a value, an absence or an exception. Labelling goes around the
 * keychain library and talks to the Secret Service over D-Bus: it searches for the matching items,
 * then sets the label of each one found. Where that service is not compiled in, labelling does
 * nothing.
 */
#include "plateforme/coffre_identifiants_trousseau.h"

#include "config/exceptions.h"
#include "plateforme/traductions.h"

#include <QCoro/QCoroSignal>
#include <memory>
#include <qt6keychain/keychain.h>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
#include <QCoro/QCoroDBusPendingCall>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#define QUORBELIN_SECRET_SERVICE
#endif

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
    // By default the library deletes a job once it has finished. The caller still reads its error
    // and data at that point, and the owning pointer would then delete it a second time.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(cle);
    return job;
}

// Never reports a failed job itself: the caller must look at job->error() afterwards. The caller's
// frame owns the job and keeps it alive during the wait.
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

#ifdef QUORBELIN_SECRET_SERVICE
const QString serviceSecrets = QStringLiteral("org.freedesktop.secrets");
// Applies to each D-Bus call separately: a search followed by three renamings may wait up to 4 x 5
// = 20 seconds.
constexpr int delaiSecretsMs = 5000;

// The keyring's own explanation: it never holds a secret.
[[noreturn]] void echouerEtiquette(const QDBusMessage& reponse)
{
    throw ErreurSimple(reponse.errorName() + QStringLiteral(": ") + reponse.errorMessage());
}
#endif

} // namespace

QCoro::Task<std::optional<QString>> CoffreIdentifiantsTrousseau::lire(QString service, QString cle)
{
    auto job = creerJob<QKeychain::ReadPasswordJob>(service, cle);
    co_await executer(job.get());
    // Must come before the general error test, which would turn an absent entry into an exception.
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

QCoro::Task<> CoffreIdentifiantsTrousseau::etiqueter(QString service, QString cle, QString libelle)
{
#ifdef QUORBELIN_SECRET_SERVICE
    // QtDBus can only send the attribute map once its type is registered. The static initialiser
    // does that on the first call and is skipped afterwards.
    static const bool typesEnregistres = [] {
        qDBusRegisterMetaType<QMap<QString, QString>>();
        return true;
    }();
    Q_UNUSED(typesEnregistres);

    // The keyring library files an entry under these two attributes, with the service as label.
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage recherche = QDBusMessage::createMethodCall(serviceSecrets, QStringLiteral("/org/freedesktop/secrets"),
                                                            QStringLiteral("org.freedesktop.Secret.Service"),
                                                            QStringLiteral("SearchItems"));
    const QMap<QString, QString> attributs{{QStringLiteral("server"), service}, {QStringLiteral("user"), cle}};
    recherche << QVariant::fromValue(attributs);
    // A service that stays silent past the delay also comes back as an error message, so the test
    // below covers it.
    const QDBusMessage trouves = co_await bus.asyncCall(recherche, delaiSecretsMs);
    if (trouves.type() == QDBusMessage::ErrorMessage) {
        // No Secret Service on the bus: the keyring in use (KWallet) names entries by key.
        if (trouves.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown"))
            co_return;
        echouerEtiquette(trouves);
    }
    // When nothing matches, the list is empty and the loop does not run: labelling a missing entry
    // succeeds silently.
    const auto chemins = qdbus_cast<QList<QDBusObjectPath>>(trouves.arguments().value(0));
    for (const QDBusObjectPath& chemin : chemins) {
        QDBusMessage nommage = QDBusMessage::createMethodCall(serviceSecrets, chemin.path(),
                                                              QStringLiteral("org.freedesktop.DBus.Properties"),
                                                              QStringLiteral("Set"));
        // The property setter takes a variant as its third argument. Without the QDBusVariant
        // wrapper the label would travel as a plain string and the call's signature would not
        // match.
        nommage << QStringLiteral("org.freedesktop.Secret.Item") << QStringLiteral("Label")
                << QVariant::fromValue(QDBusVariant(libelle));
        // Items are renamed one after another. The first refusal throws, leaving earlier items
        // renamed and later ones untouched.
        const QDBusMessage reponse = co_await bus.asyncCall(nommage, delaiSecretsMs);
        if (reponse.type() == QDBusMessage::ErrorMessage)
            echouerEtiquette(reponse);
    }
#else
    Q_UNUSED(service);
    Q_UNUSED(cle);
    Q_UNUSED(libelle);
    // Keeps this branch a coroutine: without any co_ keyword the body would be an ordinary
    // function returning no task.
    co_return;
#endif
}
