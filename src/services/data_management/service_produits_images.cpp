// The product images: uploads and deletions go to the shop's web service whatever the method
// of the other product writes, the product is then read back so that the local store knows its
// image ids; captions are stored locally only.
#include "services/data_management/service_produits.h"

#include "config/exceptions.h"
#include "donnees/workers/api/worker_produit_api.h"
#include "donnees/workers/mysql/worker_produit_mysql.h"
#include "donnees/workers/sqlite/worker_produit_sqlite.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/data_management/service_images_produits.h"
#include "services/utils/rechargement_images.h"
#include "services/utils/service_debug.h"

namespace {

// Source label passed with each message this file logs; QStringLiteral builds its data at compile
// time, so sharing one constant costs no allocation per call.
const QString sourceImagesProduits = QStringLiteral("ServiceProduits");

} // namespace

// Returns the product as it was read, not the merged copy that gets saved. An empty result means
// the read found no product, and the local store is then left untouched. Nothing is caught here:
// an exception from the read or from a save goes to the caller, and both callers catch it so that
// a finished upload or deletion is not reported through this step's error.
QCoro::Task<std::optional<Produit>> ServiceProduits::_relireImagesProduit(std::shared_ptr<WorkerProduitApi> api,
                                                                        qint64 idProduit)
{
    // Built before either read, because both saves receive its debut(): moved below a co_await, it
    // would begin after the data had been fetched.
    const ReapplicationModifications::Lecture lecture(TypeEntite::produit);
    // The reading method follows the configuration even though the write has just gone through the
    // API. When products are read from the database, the api argument is not used.
    if (HelperService::methodeParApi(serviceMethodes, TypeOperation::recupererProduits)) {
        const std::optional<Produit> lu = co_await api->recupererProduitParIdAPI(idProduit);
        if (lu)
            co_await _sauvegarderLuDeLaBoutique(*lu, lecture.debut());
        co_return lu;
    }
    // The database gives the product with its images alone: saved as read, it would leave the
    // local copy without its categories, features, combinations and stock. Only its images and
    // their captions are taken.
    const std::shared_ptr<WorkerProduitMysql> bdd = co_await _obtenirWorkerMysql();
    const WorkerProduitMysql::OptionsLecture options{{QStringLiteral("logo"), true}};
    const std::optional<Produit> lu = co_await bdd->recupererProduitParIdBDD(idProduit, options);
    if (!lu)
        co_return lu;
    // A product missing from the local store is saved as read. Otherwise the local copy is the
    // base and only two fields are replaced: with local images 3 and 5 and 3, 5 and 8 in the
    // database, the saved product keeps its local price or stock and gets 3, 5 and 8.
    Produit aSauver = *lu;
    if (const std::optional<Produit> local = co_await workerLocal->lireProduitParId(idProduit)) {
        aSauver = *local;
        aSauver.idsImages = lu->idsImages;
        aSauver.idImagePrincipale = lu->idImagePrincipale;
    }
    co_await _sauvegarderLuDeLaBoutique(std::move(aSauver), lecture.debut());
    // The captions are taken from the same worker object that did the read above, after that read,
    // so this line must stay below it and must not use another worker.
    co_await workerLocal->sauvegarderLegendesImages(bdd->legendesImagesPrechargees());
    co_return lu;
}

// The parameters are taken by value because the coroutine suspends: a reference could outlive the
// caller's object. False covers both a refused upload and an exception; no exception from the
// upload or the read-back reaches the caller.
QCoro::Task<bool> ServiceProduits::uploaderImageProduit(Produit produit, QString chemin)
{
    std::shared_ptr<WorkerProduitApi> api;
    // The handlers only store the exception and it is dealt with after the block, since C++
    // forbids co_await inside a catch.
    std::exception_ptr echec;
    try {
        api = co_await _obtenirWorkerApi();
        const std::optional<qint64> idImage = co_await api->uploaderImageProduit(produit.idProduit, chemin);
        // No image id means a refusal without an exception: it is logged as a warning, not an
        // error, and neither the read-back nor the reload takes place.
        if (!idImage) {
            _debug->avertissement(traduire(QStringLiteral("debug.service_produits_upload_image_echec"),
                                           {{QStringLiteral("nom"), produit.nom}}),
                                  sourceImagesProduits);
            co_return false;
        }
        _debug->succes(traduire(QStringLiteral("debug.service_produits_upload_image_succes"),
                                {{QStringLiteral("nom"), produit.nom}}),
                       sourceImagesProduits);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec) {
        const QString texte = texteErreur(echec);
        _debug->erreur(traduire(QStringLiteral("debug.service_produits_upload_image_erreur"),
                                {{QStringLiteral("nom"), produit.nom}, {QStringLiteral("erreur"), texte}}),
                       sourceImagesProduits, std::nullopt, texte);
        co_return false;
    }
    // A separate block, so that a failure here cannot turn the result into false and lead a caller
    // to send the same image twice. echec is empty at this point, the check above having returned
    // otherwise, so it can be reused.
    try {
        co_await _relireImagesProduit(api, produit.idProduit);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec) {
        // The image is in the shop: the upload stands, the local ids wait for the next read.
        const QString texte = texteErreur(echec);
        _debug->erreur(traduire(QStringLiteral("debug.service_produits_maj_sqlite_apres_upload"),
                                {{QStringLiteral("nom"), produit.nom}, {QStringLiteral("erreur"), texte}}),
                       sourceImagesProduits, std::nullopt, texte);
    }
    // Reached even when the read-back failed, because the shop's images have changed in either
    // case.
    forcerRechargementToutesImagesProduits();
    co_return true;
}

// An empty result does not prove that the image is still in the shop: it is returned for a
// refusal, for an error, and also when the deletion succeeded but the product could not be read
// back.
QCoro::Task<std::optional<Produit>> ServiceProduits::supprimerImageProduit(Produit produit, qint64 idImage)
{
    std::shared_ptr<WorkerProduitApi> api;
    std::exception_ptr echec;
    try {
        api = co_await _obtenirWorkerApi();
        const bool supprimee = co_await api->supprimerImageProduit(produit.idProduit, idImage);
        // A refusal (logged by the request) changes nothing here.
        if (!supprimee)
            co_return std::nullopt;
        // Done only once the shop has accepted the deletion, so a refusal leaves the cached image
        // in place.
        co_await obtenirInstance<ServiceImagesProduits>()->invaliderCacheImage(idImage);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec) {
        const QString texte = texteErreur(echec);
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_suppression_image"), {{QStringLiteral("details"), texte}}),
                       sourceImagesProduits, std::nullopt, texte);
        co_return std::nullopt;
    }
    std::optional<Produit> relu;
    try {
        relu = co_await _relireImagesProduit(api, produit.idProduit);
    } catch (...) {
        // The local product keeps its former image ids until its next read.
        relu.reset();
    }
    forcerRechargementToutesImagesProduits();
    co_return relu;
}

QCoro::Task<std::optional<QString>> ServiceProduits::lireImageProduit(Produit produit)
{
    // Success returns from inside the try, so the code after it runs only with echec set and needs
    // no check.
    std::exception_ptr echec;
    try {
        const std::optional<QString> chemin =
            co_await obtenirInstance<ServiceImagesProduits>()->lireImageProduit(std::nullopt, produit);
        co_return chemin;
    } catch (...) {
        echec = std::current_exception();
    }
    const QString texte = texteErreur(echec);
    _debug->erreur(traduire(QStringLiteral("erreurs.erreur_telechargement_image"),
                            {{QStringLiteral("details"), QStringLiteral("produit ") + produit.nom + QStringLiteral(": ") + texte}}),
                   sourceImagesProduits, std::nullopt, texte);
    co_return std::nullopt;
}

QCoro::Task<bool> ServiceProduits::imageProduitExisteLocalement(Produit produit)
{
    // Files are named by image id: the cover image's file is the product's.
    bool lu = false;
    // A product without a cover gives an empty string, which toLongLong rejects: "42" yields 42
    // with lu true, while an absent or non-numeric id sets lu to false and the answer is false.
    const qint64 idImage = produit.idImagePrincipale.value_or(QString()).toLongLong(&lu);
    if (!lu)
        co_return false;
    const std::shared_ptr<ServiceImagesProduits> images = obtenirInstance<ServiceImagesProduits>();
    std::exception_ptr echec;
    try {
        // The preferred image type is checked first. If it is absent or empty, if no file exists
        // for it, or if reading it throws, the check without a type at the end decides, so a
        // configuration error is logged but does not settle the answer.
        const std::optional<QString> type = co_await serviceConfiguration->lireMeilleurTypeImageProduits();
        if (type && !type->isEmpty() && images->imageExisteLocalement(idImage, type))
            co_return true;
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec) {
        const QString texte = texteErreur(echec);
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_verification_existence"),
                                {{QStringLiteral("details"),
                                  QStringLiteral("image produit ") + produit.nom + QStringLiteral(": ") + texte}}),
                       sourceImagesProduits, std::nullopt, texte);
    }
    co_return images->imageExisteLocalement(idImage);
}

// Returns the local worker's result as it is. Unlike the image operations above, it catches
// nothing, so the caller must handle an exception from the local store.
QCoro::Task<bool> ServiceProduits::modifierLegendeImage(qint64 idImage, QString legende)
{
    const bool stockee = co_await workerLocal->modifierLegendeImage(idImage, legende);
    co_return stockee;
}
