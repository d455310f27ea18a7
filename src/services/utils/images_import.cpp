/*
 * Checks image files and downloads images so that an import only receives files that really
 * decode. A download walks its redirects one request at a time, writes the final body to a private
 * temporary folder, then passes it through the same file check as a local path. Refusals travel as
 * exceptions carrying translated text. The time limit is one variable shared by all downloads in
 * the process, and a single deadline computed from it spans every redirect of a download.
 */
#include "services/utils/images_import.h"

#include "plateforme/date_heure.h"
#include "plateforme/traductions.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

std::chrono::milliseconds delaiTelechargement{30'000};

QString raisonImage(const QString& cle, const ParametresTraduction& parametres = {})
{
    return traduire(cle, parametres);
}

// What the check finds of a file; the text of a refusal, or none when it may be sent.
struct ExamenFichier {
    // Kept apart from `refus` because a missing file gets its own exception type, while every
    // other refusal is a plain error with a reason.
    bool existe = false;
    QString cheminResolu;
    std::optional<QString> refus;
};

// Runs on a pool thread: the decoding of a 5 MB image must not hold the interface.
ExamenFichier examinerFichier(const QString& chemin)
{
    ExamenFichier examen;
    const QFileInfo info(chemin);
    // exists() follows links: a dangling link names nothing.
    if (!info.exists())
        return examen;
    examen.existe = true;
    // From here on the checks, and the path finally handed back, concern the link's target and not
    // the link.
    examen.cheminResolu = info.canonicalFilePath();
    const QFileInfo cible(examen.cheminResolu);
    // Must precede the decoding: opening something like a named pipe could block the pool thread.
    if (!cible.isFile()) {
        examen.refus = raisonImage(QStringLiteral("import.image_pas_un_fichier"));
        return examen;
    }
    // The bound is inclusive: a file of exactly 5,242,880 bytes passes, one byte more is refused
    // before anything is decoded.
    if (cible.size() > ImagesImport::tailleMax) {
        examen.refus = raisonImage(QStringLiteral("import.image_trop_volumineuse"),
                              {{QStringLiteral("max"), ImagesImport::tailleMax}});
        return examen;
    }
    QImageReader lecteur(examen.cheminResolu);
    // The content decides, not the name. Downloads depend on this, since one without a known
    // extension is stored as ".jpg" whatever its real format.
    lecteur.setDecideFormatFromContent(true);
    // Reads the pixels instead of only probing the header, so a file that merely starts like an
    // image can still be refused.
    if (lecteur.read().isNull())
        examen.refus = raisonImage(QStringLiteral("import.image_non_decodable"));
    return examen;
}

// Other 3xx codes, 304 for instance, count as final answers and are then refused by the caller for
// not being 200.
bool estRedirection(int statut)
{
    return statut == 301 || statut == 302 || statut == 303 || statut == 307 || statut == 308;
}

struct ReponseImage {
    int statut = 0;
    QString location;
    QByteArray corps;
};

// One GET, its redirect left to the caller. The body is cut off past the cap and the whole
// exchange past the deadline, each with its reason.
QCoro::Task<ReponseImage> obtenirUneFois(QNetworkAccessManager* reseau, QUrl url, QDeadlineTimer echeance)
{
    QNetworkRequest requete(url);
    // Without this Qt would follow redirects itself, and the caller could neither count nor judge
    // them.
    requete.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reponse(reseau->get(requete), [](QNetworkReply* r) {
        // The handlers below hold this frame's locals.
        QObject::disconnect(r, nullptr, nullptr, nullptr);
        // Deferred deletion, because the coroutine may be resumed from inside one of the reply's
        // own signals, where deleting it at once would be unsafe.
        r->deleteLater();
    });
    QNetworkReply* brute = reponse.get();

    std::optional<QString> refus;
    // The size the server announces, then what actually arrives: nothing past the cap is kept.
    const auto tropGros = [brute, &refus](qint64 octets) {
        if (octets > ImagesImport::tailleMax && !refus) {
            // The reason is stored before abort(), which makes the reply finish and may resume the
            // coroutine straight away. The `!refus` test keeps the first reason and avoids a
            // second abort.
            refus = raisonImage(QStringLiteral("import.image_trop_volumineuse"), {{QStringLiteral("max"), ImagesImport::tailleMax}});
            brute->abort();
        }
    };
    QObject::connect(brute, &QNetworkReply::metaDataChanged, brute, [brute, tropGros] {
        const QVariant longueur = brute->header(QNetworkRequest::ContentLengthHeader);
        // A server may leave the length out, as with chunked transfer; the progress handler below
        // then does the counting.
        if (longueur.isValid())
            tropGros(longueur.toLongLong());
    });
    QObject::connect(brute, &QNetworkReply::downloadProgress, brute, [tropGros](qint64 recus, qint64) { tropGros(recus); });
    // A total limit: a server sending a byte now and then never stalls.
    auto* minuterie = new QTimer(brute);
    minuterie->setSingleShot(true);
    QObject::connect(minuterie, &QTimer::timeout, brute, [brute, &refus] {
        // A size refusal already recorded wins over the time-out. The limit is shown in seconds
        // with its fraction: 30000 ms gives "30", 1500 ms gives "1.5".
        if (!refus)
            refus = raisonImage(QStringLiteral("import.image_delai_depasse"),
                           {{QStringLiteral("secondes"), QString::number(delaiTelechargement.count() / 1000.0)}});
        brute->abort();
    });
    // Only the time left over from earlier redirects is granted. When none is left, 0 makes the
    // timer fire on the next pass of the event loop.
    minuterie->start(std::max<qint64>(0, echeance.remainingTime()));

    co_await brute;
    minuterie->stop();

    // Tested before the reply's own error, which after an abort would only say that the operation
    // was cancelled.
    if (refus)
        throw ErreurSimple(*refus);
    const QVariant statut = brute->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means no HTTP answer was received, for example after a failed name lookup or
    // connection. A 404 does have a status and is returned for the caller to judge.
    if (!statut.isValid())
        throw ErreurSimple(brute->errorString());
    ReponseImage resultat;
    resultat.statut = statut.toInt();
    resultat.location = QString::fromUtf8(brute->rawHeader("Location"));
    resultat.corps = brute->readAll();
    // A final check on the bytes actually held, independent of what the signals reported along the
    // way.
    if (resultat.corps.size() > ImagesImport::tailleMax)
        throw ErreurSimple(raisonImage(QStringLiteral("import.image_trop_volumineuse"), {{QStringLiteral("max"), ImagesImport::tailleMax}}));
    co_return resultat;
}

} // namespace

QString ImageIntrouvable::texte() const
{
    return traduire(QStringLiteral("import.image_fichier_introuvable"), {{QStringLiteral("chemin"), _chemin}});
}

QString ImagesImport::cheminFichier(const QString& entree, const std::optional<QString>& dossier)
{
    if (QDir::isAbsolutePath(entree) || !dossier || dossier->isEmpty())
        return entree;
    // With folder "/data/imports", the entry "img/a.png" gives "/data/imports/img/a.png". The file
    // is not looked up here; that is left to verifierFichier.
    return QDir(*dossier).filePath(entree);
}

QCoro::Task<QString> ImagesImport::verifierFichier(QString chemin)
{
    QFuture<ExamenFichier> travail = QtConcurrent::run(examinerFichier, chemin);
    const ExamenFichier examen = co_await travail;
    // Has to come first: a missing file carries no refusal, so without this test an empty path
    // would be returned as if it were valid.
    if (!examen.existe)
        throw ImageIntrouvable(chemin);
    if (examen.refus)
        throw ErreurSimple(*examen.refus);
    co_return examen.cheminResolu;
}

QString ImagesImport::dossierTemporaire()
{
    const QString chemin = QDir(QDir::tempPath()).filePath(QStringLiteral("quorbelin_import"));
    const QByteArray natif = QFile::encodeName(chemin);
    // Creates the parent only. The folder itself is left to mkdir below, which sets its mode at
    // creation and tells whether the name was already taken.
    QDir().mkpath(QDir::tempPath());
    // mkdir, then lstat: a folder planted meanwhile under that name is judged as found, never
    // followed through a link.
    if (::mkdir(natif.constData(), 0700) != 0 && errno != EEXIST)
        throw ErreurSimple(raisonImage(QStringLiteral("import.dossier_temporaire_refuse"), {{QStringLiteral("chemin"), chemin}}));
    struct stat etat {};
    if (::lstat(natif.constData(), &etat) != 0 || !S_ISDIR(etat.st_mode) || etat.st_uid != ::getuid())
        throw ErreurSimple(raisonImage(QStringLiteral("import.dossier_temporaire_refuse"), {{QStringLiteral("chemin"), chemin}}));
    // Tightens a folder of ours found with wider rights, 0755 for instance, and also corrects a
    // mode narrowed by the umask.
    if ((etat.st_mode & 0777) != 0700 && ::chmod(natif.constData(), 0700) != 0)
        throw ErreurSimple(raisonImage(QStringLiteral("import.dossier_temporaire_refuse"), {{QStringLiteral("chemin"), chemin}}));
    return chemin;
}

QString ImagesImport::extensionTelechargement(const QUrl& url)
{
    // path() leaves out the query, so "/img/a.PNG?v=2" gives "a.PNG" and the extension ".PNG".
    const QString nom = url.path().section(u'/', -1);
    const qsizetype point = nom.lastIndexOf(u'.');
    const QString extension = point < 0 ? QString() : nom.mid(point);
    static const QStringList acceptees{QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png"),
                                       QStringLiteral(".gif"), QStringLiteral(".webp")};
    return acceptees.contains(extension.toLower()) ? extension : QStringLiteral(".jpg");
}

bool ImagesImport::redirectionAcceptee(const QUrl& depuis, const QUrl& vers)
{
    const QString schema = vers.scheme().toLower();
    if (schema != QLatin1String("http") && schema != QLatin1String("https"))
        return false;
    // Judges a single step: http to https is accepted, https to http is not. The caller has to
    // apply it to each redirect in turn.
    return !(depuis.scheme().toLower() == QLatin1String("https") && schema == QLatin1String("http"));
}

TelechargementImageImport::TelechargementImageImport() : _reseau(std::make_unique<QNetworkAccessManager>()) {}

// Defined here because the header only forward-declares QNetworkAccessManager, and unique_ptr
// needs the complete type to destroy it.
TelechargementImageImport::~TelechargementImageImport() = default;

std::chrono::milliseconds TelechargementImageImport::delai()
{
    return delaiTelechargement;
}

// Affects downloads started afterwards in every instance; one already running keeps the deadline
// it computed at its start.
void TelechargementImageImport::definirDelai(std::chrono::milliseconds delai)
{
    delaiTelechargement = delai;
}

QCoro::Task<QString> TelechargementImageImport::telecharger(QString url)
{
    const QUrl adresse(url);
    const QString schema = adresse.scheme().toLower();
    // The scheme must be checked explicitly, since QNetworkAccessManager also accepts others such
    // as "file".
    if (!adresse.isValid() || (schema != QLatin1String("http") && schema != QLatin1String("https")))
        throw ErreurSimple(raisonImage(QStringLiteral("import.image_adresse_refusee")));

    // Redirects are followed here, one request each, so that every step is judged: the
    // count, the scheme and no step down from https. One time limit covers them all.
    const QDeadlineTimer echeance(delaiTelechargement);
    QUrl courante = adresse;
    ReponseImage reponse;
    for (int redirections = 0;; ++redirections) {
        reponse = co_await obtenirUneFois(_reseau.get(), courante, echeance);
        // A redirect status without a Location leaves the loop too and ends below as an error such
        // as "HTTP 302".
        if (!estRedirection(reponse.statut) || reponse.location.isEmpty())
            break;
        // Tested before following: with a maximum of 5, up to six requests are made, and the sixth
        // answer must not be another redirect.
        if (redirections == ImagesImport::redirectionsMax)
            throw ErreurSimple(raisonImage(QStringLiteral("import.image_trop_de_redirections"),
                                      {{QStringLiteral("max"), ImagesImport::redirectionsMax}}));
        // Location may be relative; "/b.png" is completed with the scheme and host of the address
        // just requested, not of the first one.
        const QUrl cible = courante.resolved(QUrl(reponse.location));
        if (!ImagesImport::redirectionAcceptee(courante, cible))
            throw ErreurSimple(
                raisonImage(QStringLiteral("import.image_redirection_refusee"), {{QStringLiteral("url"), cible.toString()}}));
        courante = cible;
    }
    if (reponse.statut != 200)
        throw ErreurSimple(QStringLiteral("HTTP ") + QString::number(reponse.statut));
    const QByteArray& corps = reponse.corps;

    const QString dossier = ImagesImport::dossierTemporaire();
    // QTemporaryFile replaces the XXXXXX with a unique part, so two downloads in the same
    // millisecond do not collide. The extension comes from the address first asked for, not from
    // the redirect target.
    QTemporaryFile fichier(QDir(dossier).filePath(QStringLiteral("import_%1_XXXXXX%2")
                                                      .arg(DateHeure::maintenant().millisecondesDepuisEpoque())
                                                      .arg(ImagesImport::extensionTelechargement(adresse))));
    fichier.setAutoRemove(true);
    // Writes are buffered, so a full disk may only show at flush(); a short write counts as a
    // failure as well.
    if (!fichier.open() || fichier.write(corps) != corps.size() || !fichier.flush())
        throw ErreurSimple(fichier.errorString());
    const QString chemin = fichier.fileName();
    // Closing does not delete the file; it lets the check reopen it by path while automatic
    // removal is still armed.
    fichier.close();
    // A body that is not an image leaves with `fichier`, which removes it.
    co_await ImagesImport::verifierFichier(chemin);
    // Ownership passes to the caller only now. An exception at any earlier point destroys
    // `fichier` with removal still on.
    fichier.setAutoRemove(false);
    co_return chemin;
}
