/*
 * Maps image ids to local ".jpg" files and shop URLs, and moves the bytes from one to the other. A
 * download goes from the base URL to a built address, then through one HTTP GET to a temporary
 * file that is renamed into place, after the target folder has been created and checked. Path and
 * folder problems are raised as exceptions by the inner helpers; the coroutines turn them into
 * debug log lines and a plain result. No state is kept in memory, so the files on disk are the
 * only thing that calls share.
 */
#include "services/data_management/helper_images.h"

#include "config/exceptions.h"
#include "donnees/workers/api/helper_worker_api.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/utils/service_debug.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryFile>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString agentUtilisateurImages = QStringLiteral("Quorbelin/1.0");

// strerror answers in the encoding of the locale, hence fromLocal8Bit rather than UTF-8.
QString texteErrnoImages(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// The folder under which every component is ours to create and check: the documents folder,
// or "/tmp" when HOME is not set (then "Documents" itself lies in a folder every user can
// write to).
QString baseDeConfianceImages()
{
    return qEnvironmentVariableIsSet("HOME") ? HelperImages::lireRepertoireDocuments() : QStringLiteral("/tmp");
}

// Creates the folder with its missing parents, mode 0700. Below the trusted base each
// component must be a plain folder of ours: a symbolic link, or a folder another user could
// swap, would send the files elsewhere.
void creerDossierImagesSansLien(const QString& dossier)
{
    // Cleaning removes ".." and doubled separators first, so the prefix test and the split below
    // work on the real components.
    const QString cible = QDir::cleanPath(QDir(dossier).absolutePath());
    QString base = QDir::cleanPath(baseDeConfianceImages());
    // The added slash keeps a sibling such as "Documents2" from passing as a folder below
    // "Documents". A target outside the base, or the base itself, takes its own parent as base, so
    // only its last component is checked.
    if (!cible.startsWith(base + u'/'))
        base = QFileInfo(cible).path();
    if (!QDir().mkpath(base))
        throw ErreurSimple(base + QStringLiteral(": ") + texteErrnoImages(errno));
    QString courant = base;
    // With base "/home/u/Documents" and target "/home/u/Documents/Quorbelin/Images/p", the
    // segments are "Quorbelin", "Images" and "p", each created and checked in that order.
    const QStringList segments = cible.mid(base.size() + 1).split(u'/', Qt::SkipEmptyParts);
    for (const QString& segment : segments) {
        courant += u'/' + segment;
        const QByteArray chemin = QFile::encodeName(courant);
        struct stat etat {};
        // lstat describes a link itself, where stat would follow it; a link to a folder therefore
        // fails the S_ISDIR test below.
        if (::lstat(chemin.constData(), &etat) != 0) {
            // EEXIST is accepted because another thread or process may create the folder between
            // lstat and mkdir. The second lstat then reads whatever is there now, so the type and
            // owner test covers new and existing folders alike.
            if (errno != ENOENT || (::mkdir(chemin.constData(), 0700) != 0 && errno != EEXIST) ||
                ::lstat(chemin.constData(), &etat) != 0)
                throw ErreurSimple(courant + QStringLiteral(": ") + texteErrnoImages(errno));
        }
        if (!S_ISDIR(etat.st_mode) || etat.st_uid != ::geteuid())
            throw ErreurSimple(
                traduire(QStringLiteral("erreurs.repertoire_images_non_sur"), {{QStringLiteral("repertoire"), courant}}));
    }
}

// Writes the bytes into a new file of the folder, then renames it over the target: a
// symbolic link at the target is replaced, never followed, and a reader never sees half a file.
void ecrireFichierImageSansLien(const QString& chemin, const QByteArray& octets)
{
    // The temporary file sits in the target's own folder because rename cannot cross file systems.
    // For "42.jpg" the template is ".42.jpg.XXXXXX"; the finished name does not end in ".jpg", so
    // viderCacheImages passes over it.
    QTemporaryFile temporaire(QFileInfo(chemin).path() + QStringLiteral("/.") + QFileInfo(chemin).fileName() +
                              QStringLiteral(".XXXXXX"));
    // A short write counts as a failure, and the flush empties Qt's buffer before the rename, so
    // the final name never shows a file still waiting for bytes.
    const bool ecrit = temporaire.open() && temporaire.write(octets) == octets.size() && temporaire.flush();
    if (!ecrit || ::rename(QFile::encodeName(temporaire.fileName()).constData(), QFile::encodeName(chemin).constData()) != 0)
        throw ErreurSimple(traduire(QStringLiteral("erreurs.ecriture_image_impossible"),
                                    {{QStringLiteral("fichier"), chemin},
                                     {QStringLiteral("erreur"), ecrit ? texteErrnoImages(errno) : temporaire.errorString()}}));
    // Until here the destructor deletes the temporary file, which clears it when the throw above
    // is taken. After the rename that name is no longer this object's to delete.
    temporaire.setAutoRemove(false);
}

// One GET of the image; on 200 the body is written to the file. False for any other status.
QCoro::Task<bool> telechargerVersFichierImage(QString url, QString chemin)
{
    // The URL and path are taken by value because the coroutine may outlive the caller's strings
    // while the request is pending.
    RequeteHttp requete;
    requete.url = url;
    requete.entetes.inserer(QStringLiteral("User-Agent"), agentUtilisateurImages);
    requete.suivreRedirections = true;
    // One attempt, bounded by the exchange's time limit (30 s).
    const ReponseHttp reponse = co_await HelperWorkerApi::envoyer(requete);
    // A refusal by the shop is an answer, not an exception, so the caller can tell it from a
    // network or disk failure, which passes through as a throw.
    if (reponse.statut != 200)
        co_return false;
    ecrireFichierImageSansLien(chemin, reponse.corps);
    co_return true;
}

// Code "p", id 42 and error "timeout" give "p 42: timeout".
QString detailsTelechargementImage(const QString& code, qint64 id, const QString& erreur)
{
    return code + u' ' + QString::number(id) + QStringLiteral(": ") + erreur;
}

// "small" gives "-small"; no name or an empty one gives "". Encoding leaves names accepted by
// estNomTypeImageSur unchanged and matters for callers that use the URL builders directly.
QString suffixeTypeImage(const std::optional<QString>& nomType)
{
    if (!nomType || nomType->isEmpty())
        return {};
    return u'-' + QString::fromLatin1(QUrl::toPercentEncoding(*nomType));
}

} // namespace

QString HelperImages::lireRepertoireDocuments()
{
    // baseDeConfianceImages makes the same test on HOME. The two must change together, or the
    // checks would start from a folder that does not contain the documents folder.
    const QString home = qEnvironmentVariableIsSet("HOME") ? qEnvironmentVariable("HOME") : QStringLiteral("/tmp");
    return QDir(home).filePath(QStringLiteral("Documents"));
}

QString HelperImages::lireRepertoireRacineImages()
{
    return QDir(lireRepertoireDocuments()).filePath(QStringLiteral("Quorbelin/Images"));
}

// Runs without suspending. The caller gets no result to test, so a folder that could not be made
// shows up only in the log and in later writes.
QCoro::Task<> HelperImages::creerRepertoiresNecessaires(QString dossier, std::shared_ptr<ServiceDebug> debug, QString source)
{
    try {
        creerDossierImagesSansLien(dossier);
    } catch (const std::exception& erreur) {
        const QString texte = texteErreur(erreur);
        debug->erreur(traduire(QStringLiteral("erreurs.erreur_creation_repertoire"),
                               {{QStringLiteral("repertoire"), dossier}, {QStringLiteral("e"), texte}}),
                      source, std::nullopt, texte);
    }
    co_return;
}

bool HelperImages::estNomTypeImageSur(const QString& nomType)
{
    static const QRegularExpression autorise(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return autorise.match(nomType).hasMatch();
}

// An empty type name counts as none, giving "42.jpg" rather than "42-.jpg". Type names are refused
// here instead of being altered, so two different names cannot end up on one file.
QString HelperImages::obtenirCheminImageLocale(qint64 id, const QString& dossier, const std::optional<QString>& nomType)
{
    QString nom = QString::number(id);
    if (nomType && !nomType->isEmpty()) {
        if (!estNomTypeImageSur(*nomType))
            throw ErreurSimple(traduire(QStringLiteral("erreurs.type_image_invalide"), {{QStringLiteral("nom"), *nomType}}));
        nom += u'-' + *nomType;
    }
    // Both sides are cleaned before they are compared, so a trailing slash in the given folder
    // does not look like another folder.
    const QString chemin = QDir(dossier).filePath(nom + QStringLiteral(".jpg"));
    // The file must stay directly in its folder, whatever the name holds.
    if (QDir::cleanPath(QFileInfo(chemin).path()) != QDir::cleanPath(dossier))
        throw ErreurSimple(traduire(QStringLiteral("erreurs.type_image_invalide"), {{QStringLiteral("nom"), nom}}));
    return chemin;
}

bool HelperImages::imageExisteLocalement(const QString& chemin)
{
    return QFileInfo::exists(chemin);
}

// The file removed may come from an earlier successful download: after a failed refresh the older
// copy goes too. A file that is already absent is passed over without a log line.
QCoro::Task<> HelperImages::supprimerFichiersImageEnEchec(qint64 id, QString dossier, std::shared_ptr<ServiceDebug> debug,
                                                          QString source)
{
    const QString chemin = obtenirCheminImageLocale(id, dossier);
    QFile fichier(chemin);
    if (QFileInfo(chemin).exists() && !fichier.remove())
        debug->avertissement(traduire(QStringLiteral("logs_debug.erreur_suppression_fichiers"),
                                      {{QStringLiteral("id"), id}, {QStringLiteral("erreur"), fichier.errorString()}}),
                             source);
    co_return;
}

namespace {

// Deletes the folder's ".jpg" files, stopping at the first that resists; its path and the
// reason, or nothing. Runs on a pool thread: a large cache takes a while to delete.
std::optional<QString> supprimerFichiersJpgDossier(const QString& dossier)
{
    const QDir repertoire(dossier);
    if (!repertoire.exists())
        return std::nullopt;
    const QFileInfoList entrees = repertoire.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& entree : entrees) {
        // The comparison is case-sensitive, so "42.JPG" stays.
        if (!entree.fileName().endsWith(QLatin1String(".jpg")))
            continue;
        QFile fichier(entree.filePath());
        if (!fichier.remove())
            return entree.filePath() + QStringLiteral(": ") + fichier.errorString();
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<> HelperImages::viderCacheImages(QString dossier, std::shared_ptr<ServiceDebug> debug, QString source)
{
    // The pool function gets its own copy of the folder name and returns only text; the debug
    // service is used after the await, outside the pool function.
    QFuture<std::optional<QString>> suppression = QtConcurrent::run(supprimerFichiersJpgDossier, dossier);
    const std::optional<QString> echec = co_await suppression;
    if (echec)
        debug->erreur(traduire(QStringLiteral("erreurs.erreur_recuperation_donnees"), {{QStringLiteral("details"), *echec}}),
                      source, std::nullopt, *echec);
}

QString HelperImages::lireUrlBaseImages(const Serveur& serveur)
{
    // Trimming serves the test only; the stored value is returned with its spaces. An empty result
    // makes executerTelechargementAvecFallback answer false without sending a request.
    if (!serveur.urlApi.trimmed().isEmpty())
        return serveur.urlApi;
    if (!serveur.adresse.trimmed().isEmpty())
        return QStringLiteral("https://") + serveur.adresse;
    return {};
}

// Image addresses hang from the shop's root, not from its web service. Only one suffix is removed,
// and the longer form needs its own test because of the final slash.
QString HelperImages::lireUrlBaseSansApi(const QString& url)
{
    if (url.endsWith(QLatin1String("/api")))
        return url.chopped(4);
    if (url.endsWith(QLatin1String("/api/")))
        return url.chopped(5);
    return url;
}

// With base "B/api", code "m", id 7 and type "small", the result is "B/img/m/7-small.jpg".
QString HelperImages::construireUrlImageSimple(qint64 id, const QString& code, const QString& urlBase,
                                               const std::optional<QString>& nomType)
{
    return lireUrlBaseSansApi(urlBase) + QStringLiteral("/img/") + code + u'/' + QString::number(id) +
           suffixeTypeImage(nomType) + QStringLiteral(".jpg");
}

// With base "B/api", id 123 and no type, the result is "B/img/p/1/2/3/123.jpg".
QString HelperImages::construireUrlImageProduit(qint64 id, const std::optional<QString>& nomType, const QString& urlBase)
{
    return lireUrlBaseSansApi(urlBase) + QStringLiteral("/img/p/") + _construireCheminDossiersImage(id) + u'/' +
           QString::number(id) + suffixeTypeImage(nomType) + QStringLiteral(".jpg");
}

QString HelperImages::_construireCheminDossiersImage(qint64 id)
{
    QStringList chiffres;
    for (const QChar chiffre : QString::number(id))
        chiffres.append(QString(chiffre));
    return chiffres.join(u'/');
}

// Makes at most two requests, both aimed at the same untyped file, so a typed success ends the
// work and the untyped image never overwrites it.
QCoro::Task<bool> HelperImages::executerTelechargementAvecFallback(ConstructeurUrlImage constructeurUrl, qint64 id,
                                                                   QString dossier, std::shared_ptr<ServiceDebug> debug,
                                                                   QString source, QString code,
                                                                   std::optional<QString> nomType, QString urlBase)
{
    if (urlBase.trimmed().isEmpty())
        co_return false;
    // A type name the shop gave that is not safe is not asked for: the untyped image is.
    if (nomType && !nomType->isEmpty() && !estNomTypeImageSur(*nomType)) {
        debug->avertissement(traduire(QStringLiteral("logs_debug.type_image_refuse"), {{QStringLiteral("nom"), *nomType}}),
                             source);
        nomType.reset();
    }
    // Without a builder from the caller the brand and category address is used; product images
    // need construireUrlImageProduit passed in.
    const auto urlImage = [&](const std::optional<QString>& type) {
        return constructeurUrl ? constructeurUrl(urlBase, id, type) : construireUrlImageSimple(id, code, urlBase, type);
    };

    if (nomType && !nomType->isEmpty()) {
        QString url;
        QString chemin;
        // The error text is carried out of the handler because C++ forbids co_await inside a catch
        // block, and the clean-up below awaits.
        std::optional<QString> echecPreparation;
        try {
            url = urlImage(nomType);
            chemin = obtenirCheminImageLocale(id, dossier);
            creerDossierImagesSansLien(dossier);
        } catch (...) {
            echecPreparation = texteErreur(std::current_exception());
        }
        // A failed preparation ends the whole call: the untyped attempt would need the same path
        // and folder.
        if (echecPreparation) {
            debug->erreur(traduire(QStringLiteral("erreurs.erreur_telechargement_image"),
                                   {{QStringLiteral("details"), detailsTelechargementImage(code, id, *echecPreparation)}}),
                          source, std::nullopt, *echecPreparation);
            co_await supprimerFichiersImageEnEchec(id, dossier, debug, source);
            co_return false;
        }
        // Any failure of the typed request leads to the untyped one, silently.
        bool telecharge = false;
        // A disk failure is swallowed here as well; if it persists, the untyped attempt meets it
        // again and logs it.
        try {
            telecharge = co_await telechargerVersFichierImage(url, chemin);
        } catch (...) {
        }
        if (telecharge)
            co_return true;
    }

    // Stays empty when the shop answers with another status, which separates a missing image from
    // a real failure. Both cases reach the file removal at the end.
    std::optional<QString> echec;
    try {
        const QString url = urlImage(std::nullopt);
        const QString chemin = obtenirCheminImageLocale(id, dossier);
        creerDossierImagesSansLien(dossier);
        const bool telecharge = co_await telechargerVersFichierImage(url, chemin);
        if (telecharge)
            co_return true;
    } catch (...) {
        echec = texteErreur(std::current_exception());
    }
    // Another status than 200 is not an error worth a line: the shop has no such image.
    if (echec)
        debug->erreur(traduire(QStringLiteral("erreurs.erreur_telechargement_image"),
                               {{QStringLiteral("details"), detailsTelechargementImage(code, id, *echec)}}),
                      source, std::nullopt, *echec);
    co_await supprimerFichiersImageEnEchec(id, dossier, debug, source);
    co_return false;
}

QCoro::Task<std::optional<Serveur>> HelperImages::lireServeurActuel(std::shared_ptr<ServiceDebug> debug, QString source)
{
    std::optional<QString> echec;
    try {
        // The lookup sits inside the try so that its failure is logged like a failed read. A
        // manager that answers none is passed on without a log line.
        const std::shared_ptr<GestionnaireServeurs> serveurs = obtenirInstance<GestionnaireServeurs>();
        co_return co_await serveurs->lireServeurActuel();
    } catch (...) {
        echec = texteErreur(std::current_exception());
    }
    debug->erreur(traduire(QStringLiteral("erreurs.erreur_recuperation_donnees"), {{QStringLiteral("details"), *echec}}),
                  source, std::nullopt, *echec);
    co_return std::nullopt;
}
