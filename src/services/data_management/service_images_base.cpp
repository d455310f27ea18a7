/*
 * Keeps one folder of images on disk and makes sure that concurrent requests for the same id cause
 * a single download. The setup step takes the configuration first, then fixes the folder that the
 * path, download and deletion methods work on. A download passes through a table of running
 * promises keyed by id: the first caller does the work, later ones wait on its promise. The file
 * work itself is left to HelperImages.
 */
#include "services/data_management/service_images_base.h"

#include "config/exceptions.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/utils/service_debug.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFuture>

ServiceImagesBase::ServiceImagesBase(std::shared_ptr<ServiceDebug> debug, QString code, QString source)
    : _debug(std::move(debug)), _code(std::move(code)), _source(std::move(source))
{
}

ServiceImagesBase::~ServiceImagesBase() = default;

void ServiceImagesBase::_initialiser()
{
    // A throw here leaves the folder unset and its creation unstarted, as the next step is not
    // reached.
    initialiserGestionnaireConfiguration();
    _initialiserRepertoires();
}

void ServiceImagesBase::initialiserGestionnaireConfiguration()
{
    try {
        _configuration = obtenirInstance<GestionnaireConfiguration>();
    } catch (const std::exception& erreur) {
        _debug->erreur(traduire(QStringLiteral("debug.service_images_erreur_init_config"),
                                {{QStringLiteral("erreur"), texteErreur(erreur)}}),
                       _source, std::nullopt, texteErreur(erreur));
        // Rethrows the same exception after logging it; one not derived from std::exception passes
        // through without a log line.
        throw;
    }
}

// The folder is the image root joined with the code: root "/images" and code "c" give "/images/c".
// The path is set before the detached creation starts, so it can be used at once.
void ServiceImagesBase::_initialiserRepertoires()
{
    // Set once; every download creates the folder too, should this creation not be done yet.
    _repertoireEntite = QDir(HelperImages::lireRepertoireRacineImages()).filePath(_code);
    demarrerDetache(HelperImages::creerRepertoiresNecessaires(_repertoireEntite, _debug, _source));
}

QString ServiceImagesBase::obtenirCheminImage(qint64 id, const std::optional<QString>& nomType) const
{
    return HelperImages::obtenirCheminImageLocale(id, _repertoireEntite, nomType);
}

bool ServiceImagesBase::imageExisteLocalement(qint64 id, const std::optional<QString>& nomType) const
{
    return HelperImages::imageExisteLocalement(obtenirCheminImage(id, nomType));
}

QCoro::Task<bool> ServiceImagesBase::telechargerImage(Serveur serveur, qint64 id)
{
    if (const auto enCours = _telechargementsEnCours.constFind(id); enCours != _telechargementsEnCours.constEnd()) {
        // The future is taken before suspending, because the table may change during the wait and
        // the iterator must not be used afterwards.
        QFuture<IssueTelechargement> attente = enCours.value()->future();
        const IssueTelechargement issue = co_await attente;
        if (issue.erreur)
            std::rethrow_exception(issue.erreur);
        co_return issue.telecharge;
    }

    auto promesse = std::make_shared<QPromise<IssueTelechargement>>();
    promesse->start();
    // Nothing suspends between the lookup and this insertion, so a second call for id 7 arriving
    // during the download finds the promise and waits on it.
    _telechargementsEnCours.insert(id, promesse);
    IssueTelechargement issue;
    try {
        issue.telecharge = co_await _executerTelechargement(std::move(serveur), id);
    } catch (...) {
        // The exception is stored as part of the result, so that the clean-up below still runs and
        // waiters receive the same failure as this caller.
        issue.erreur = std::current_exception();
    }
    // Emptying the folder meanwhile forgot this download; a later one of the id may be running.
    if (const auto entree = _telechargementsEnCours.constFind(id);
        entree != _telechargementsEnCours.constEnd() && entree.value() == promesse)
        _telechargementsEnCours.erase(entree);
    // Published after the entry is removed: a waiter that resumes and asks for the id again starts
    // a new download instead of joining a finished one.
    promesse->addResult(issue);
    promesse->finish();
    if (issue.erreur)
        std::rethrow_exception(issue.erreur);
    co_return issue.telecharge;
}

QCoro::Task<bool> ServiceImagesBase::_executerTelechargement(Serveur serveur, qint64 id)
{
    // A throw here ends the attempt before any download starts and reaches the callers through the
    // stored result.
    const std::optional<QString> nomType = co_await obtenirMeilleurTypeImage();
    const QString urlBase = HelperImages::lireUrlBaseImages(serveur);
    const HelperImages::ConstructeurUrlImage constructeur = _constructeurUrl();
    co_return co_await HelperImages::executerTelechargementAvecFallback(constructeur, id, _repertoireEntite, _debug,
                                                                        _source, _code, nomType, urlBase);
}

QCoro::Task<std::optional<Serveur>> ServiceImagesBase::obtenirServeurActuel()
{
    co_return co_await HelperImages::lireServeurActuel(_debug, _source);
}

QCoro::Task<> ServiceImagesBase::invaliderCacheImage(qint64 id)
{
    std::optional<QString> echec;
    try {
        co_await HelperImages::supprimerFichiersImageEnEchec(id, _repertoireEntite, _debug, _source);
    } catch (...) {
        echec = texteErreur(std::current_exception());
    }
    if (echec)
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_invalidation_cache"),
                                {{QStringLiteral("details"),
                                  _source + u' ' + QString::number(id) + QStringLiteral(": ") + *echec}}),
                       _source, std::nullopt, *echec);
}

QCoro::Task<> ServiceImagesBase::viderCacheImages()
{
    // Cleared before the deletion suspends, so a request made meanwhile starts its own download.
    // The running ones hold their promise themselves and still answer their waiters.
    _telechargementsEnCours.clear();
    co_await HelperImages::viderCacheImages(_repertoireEntite, _debug, _source);
}
