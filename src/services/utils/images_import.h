#pragma once
// The images an import file names are outside input: a path (absolute, or relative to the
// file's folder) or an http(s) address. Only a regular file (links resolved) of at most
// 5,242,880 bytes that decodes as an image is handed on; an address is downloaded under the
// same bounds (30 s in all, at most 5 redirects, never from https to http) into a file created
// exclusively in our own temporary folder, "quorbelin_import" (0700, refused when it is a link
// or another user's).
//
//     TelechargementImageImport telechargement;
//     const QString chemin = co_await telechargement.telecharger(QStringLiteral("https://…/a.png"));
//     const QString verifie = co_await ImagesImport::verifierFichier(ImagesImport::cheminFichier(entree, dossier));
#include "config/exceptions.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QUrl;

// A path that names no file: its own warning ("import.image_fichier_introuvable").
class ImageIntrouvable : public ExceptionQuorbelin {
public:
    explicit ImageIntrouvable(QString chemin) : _chemin(std::move(chemin)) {}
    const QString& chemin() const { return _chemin; }
    QString texte() const override;

private:
    QString _chemin;
};

class ImagesImport {
public:
    ImagesImport() = delete;

    static constexpr qint64 tailleMax = 5'242'880;
    static constexpr int redirectionsMax = 5;

    // An absolute path unchanged; a relative one joined to the import file's folder (unchanged
    // without one).
    static QString cheminFichier(const QString& entree, const std::optional<QString>& dossier);
    // The resolved path of a regular file within the size that decodes as an image (checked
    // on a pool thread). ImageIntrouvable when nothing is there; ErreurSimple with the reason
    // otherwise.
    static QCoro::Task<QString> verifierFichier(QString chemin);
    // "quorbelin_import" in the system's temporary folder, created 0700 when missing; an
    // ErreurSimple when it is a link, not a folder or not ours.
    static QString dossierTemporaire();
    // The extension a downloaded file keeps: the URL path's own when it is an image one
    // (its case kept), else ".jpg".
    static QString extensionTelechargement(const QUrl& url);
    // A redirect is followed only to http or https, and never from https down to http.
    static bool redirectionAcceptee(const QUrl& depuis, const QUrl& vers);
};

// Downloads one image at a time; one network manager for the import's life.
class TelechargementImageImport {
public:
    TelechargementImageImport();
    ~TelechargementImageImport();

    // The path of the downloaded file, created exclusively in ImagesImport::dossierTemporaire()
    // as "import_<ms>_XXXXXX<extension>"; the caller deletes it. Any failure ("HTTP 404", a
    // refused address or redirect, the time-out, a body too large or not an image) throws an
    // ErreurSimple with its reason and leaves no file.
    QCoro::Task<QString> telecharger(QString url);

    // The whole download's time limit (30 s); tests shorten it.
    static std::chrono::milliseconds delai();
    static void definirDelai(std::chrono::milliseconds delai);

private:
    std::unique_ptr<QNetworkAccessManager> _reseau;
};
