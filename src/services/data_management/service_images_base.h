#pragma once
// The image files of one kind of entity (products, brands or categories): one folder under
// the image root, downloads from the shop merged by entity id (every caller asking for an id
// whose download runs shares its outcome), invalidation of one file and of the whole folder.
// The variants choose the folder's code, the URL layout and the best image type.
//
//     auto images = obtenirInstance<ServiceImagesMarques>();
//     const std::optional<QString> chemin = co_await images->lireImageMarque(std::nullopt, marque);
#include "entites/serveur.h"
#include "services/data_management/helper_images.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPromise>
#include <QString>
#include <exception>
#include <memory>
#include <optional>

class GestionnaireConfiguration;
class ServiceDebug;

class ServiceImagesBase {
public:
    virtual ~ServiceImagesBase();
    ServiceImagesBase(const ServiceImagesBase&) = delete;
    ServiceImagesBase& operator=(const ServiceImagesBase&) = delete;

    // The image type name to ask the shop for; none for the original image.
    virtual QCoro::Task<std::optional<QString>> obtenirMeilleurTypeImage() = 0;
    // Takes the configuration manager from the service locator; a failure is logged and
    // passed on (building the service fails).
    virtual void initialiserGestionnaireConfiguration();

    const QString& repertoireEntite() const { return _repertoireEntite; }
    // Throws ErreurSimple for a type name not safe in a file name.
    QString obtenirCheminImage(qint64 id, const std::optional<QString>& nomType = std::nullopt) const;
    bool imageExisteLocalement(qint64 id, const std::optional<QString>& nomType = std::nullopt) const;

    // Downloads the image of the id unless a download of that id runs, whose outcome it then
    // shares (whatever server that one was started for). True when the file is on disk; a
    // failure of obtenirMeilleurTypeImage is passed on.
    QCoro::Task<bool> telechargerImage(Serveur serveur, qint64 id);
    QCoro::Task<std::optional<Serveur>> obtenirServeurActuel();
    // Deletes the file of the id so that the next read downloads it again; never fails.
    QCoro::Task<> invaliderCacheImage(qint64 id);
    // Deletes every ".jpg" file of the folder and forgets the downloads running (they are
    // not cancelled); never fails.
    QCoro::Task<> viderCacheImages();

protected:
    // `code` names the folder and the URL segment, `source` the log lines. The variant's
    // constructor calls _initialiser.
    ServiceImagesBase(std::shared_ptr<ServiceDebug> debug, QString code, QString source);
    // Takes the configuration, then sets the folder and starts its creation.
    void _initialiser();
    // The URL layout; none for "/img/<code>/<id>.jpg".
    virtual HelperImages::ConstructeurUrlImage _constructeurUrl() const { return {}; }
    QCoro::Task<bool> _executerTelechargement(Serveur serveur, qint64 id);

    std::shared_ptr<ServiceDebug> _debug;
    std::shared_ptr<GestionnaireConfiguration> _configuration;
    const QString _code;
    const QString _source;

private:
    struct IssueTelechargement {
        bool telecharge = false;
        std::exception_ptr erreur;
    };

    void _initialiserRepertoires();

    QString _repertoireEntite;
    QHash<qint64, std::shared_ptr<QPromise<IssueTelechargement>>> _telechargementsEnCours;
};
