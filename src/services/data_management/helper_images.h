#pragma once
// Image files of products, brands and categories kept on disk, and their download from the
// shop's public image addresses. Everything is static; the caller gives the debug log and the
// source its lines are logged under.
//
// Files live in "<documents>/Quorbelin/Images/<code>" ("p", "m", "c"): "<id>.jpg", or
// "<id>-<type>.jpg" for the typed existence checks. Downloads always write "<id>.jpg".
//
// Image type names come from the shop: only letters, digits, "_" and "-" make a file name,
// and they are percent-encoded in URLs. The image folders are created 0700 and a download is
// never written through a symbolic link.
#include "entites/serveur.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class ServiceDebug;

class HelperImages {
public:
    HelperImages() = delete;

    // The URL of an image from (base URL, id, type name or none).
    using ConstructeurUrlImage = std::function<QString(const QString&, qint64, const std::optional<QString>&)>;

    // HOME joined with "Documents"; "/tmp" stands for HOME when it is not set.
    static QString lireRepertoireDocuments();
    // The documents folder joined with "Quorbelin" and "Images".
    static QString lireRepertoireRacineImages();

    // Creates the folder and its missing parents; a failure is logged, not passed on.
    static QCoro::Task<> creerRepertoiresNecessaires(QString dossier, std::shared_ptr<ServiceDebug> debug, QString source);

    // "<dossier>/<id>.jpg", or "<dossier>/<id>-<nomType>.jpg" for a type name that is given
    // and not empty. Throws ErreurSimple for a type name that is not safe in a file name.
    static QString obtenirCheminImageLocale(qint64 id, const QString& dossier,
                                            const std::optional<QString>& nomType = std::nullopt);
    static bool imageExisteLocalement(const QString& chemin);
    // Only letters, digits, "_" and "-", at least one.
    static bool estNomTypeImageSur(const QString& nomType);

    // Deletes the untyped file of the id; a failure is logged as a warning, not passed on.
    static QCoro::Task<> supprimerFichiersImageEnEchec(qint64 id, QString dossier, std::shared_ptr<ServiceDebug> debug,
                                                       QString source);
    // Deletes the files of the folder whose name ends with ".jpg" (sub-folders and other
    // files stay), on a pool thread; a failure is logged, not passed on.
    static QCoro::Task<> viderCacheImages(QString dossier, std::shared_ptr<ServiceDebug> debug, QString source);

    // The server's API address when not blank, else "https://" and its address when not
    // blank, else "".
    static QString lireUrlBaseImages(const Serveur& serveur);
    // The URL without a trailing "/api" or "/api/".
    static QString lireUrlBaseSansApi(const QString& url);
    // "<base>/img/<code>/<id>[-<type>].jpg" (brands and categories).
    static QString construireUrlImageSimple(qint64 id, const QString& code, const QString& urlBase,
                                            const std::optional<QString>& nomType = std::nullopt);
    // "<base>/img/p/<digit folders>/<id>[-<type>].jpg" (product images).
    static QString construireUrlImageProduit(qint64 id, const std::optional<QString>& nomType, const QString& urlBase);
    // Each decimal digit of the id a path segment: 123 gives "1/2/3".
    static QString _construireCheminDossiersImage(qint64 id);

    // Downloads the image of the id into the folder's untyped file: the typed URL first when a
    // type name is given, then the untyped one. True when the file is on disk. Never throws:
    // a request that fails leaves no file of the id behind.
    static QCoro::Task<bool> executerTelechargementAvecFallback(ConstructeurUrlImage constructeurUrl, qint64 id,
                                                                QString dossier, std::shared_ptr<ServiceDebug> debug,
                                                                QString source, QString code,
                                                                std::optional<QString> nomType, QString urlBase);

    // The current server; none when there is none or the read fails (logged).
    static QCoro::Task<std::optional<Serveur>> lireServeurActuel(std::shared_ptr<ServiceDebug> debug, QString source);
};
