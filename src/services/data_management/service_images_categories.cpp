/*
 * Serves category images from disk, downloading one when its file is absent, and turns failures
 * into an empty result. Unlike the base class, it tolerates a missing configuration manager: the
 * pointer stays null and the image type is then left unspecified. Reading an image goes from the
 * local path to the current server, then to the shared download of the base class.
 */
#include "services/data_management/service_images_categories.h"

#include "config/exceptions.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/utils/service_debug.h"

ServiceImagesCategories::ServiceImagesCategories(std::shared_ptr<ServiceDebug> debug)
    : ServiceImagesBase(std::move(debug), QStringLiteral("c"), QStringLiteral("ServiceImagesCategories"))
{
    // Called from this constructor so that the override below runs; during the base constructor,
    // the virtual call would reach the base version, which rethrows.
    _initialiser();
}

void ServiceImagesCategories::initialiserGestionnaireConfiguration()
{
    try {
        _configuration = obtenirInstance<GestionnaireConfiguration>();
    } catch (const std::exception& erreur) {
        _debug->avertissement(traduire(QStringLiteral("messages_debug.service_configuration_non_disponible"),
                                       {{QStringLiteral("erreur"), texteErreur(erreur)}}),
                              _source);
    }
}

QCoro::Task<std::optional<QString>> ServiceImagesCategories::obtenirMeilleurTypeImage()
{
    if (!_configuration)
        co_return std::nullopt;
    std::optional<QString> nomType;
    try {
        nomType = co_await _configuration->lireMeilleurTypeImageCategories();
    } catch (...) {
        // A failed lookup counts as no type name, so it does not make the download fail.
        nomType.reset();
    }
    co_return nomType;
}

QCoro::Task<std::optional<QString>> ServiceImagesCategories::lireImageCategorie(Categorie categorie)
{
    const qint64 id = categorie.idCategorie;
    std::optional<QString> echec;
    try {
        const QString chemin = obtenirCheminImage(id);
        // A file already on disk is returned without asking for the server.
        if (HelperImages::imageExisteLocalement(chemin))
            co_return chemin;
        const std::optional<Serveur> serveur = co_await obtenirServeurActuel();
        if (!serveur) {
            _debug->avertissement(traduire(QStringLiteral("logs_debug.aucun_serveur_telechargement_image_categorie"),
                                           {{QStringLiteral("id"), id}}),
                                  _source);
            co_return std::nullopt;
        }
        const bool telecharge = co_await telechargerImage(*serveur, id);
        // False gives an empty result without a log line from this method; exceptions are logged
        // below.
        if (telecharge)
            co_return chemin;
        co_return std::nullopt;
    } catch (...) {
        echec = texteErreur(std::current_exception());
    }
    // Reached only through the catch, since each path of the try block returns; echec therefore
    // holds a value here.
    _debug->erreur(traduire(QStringLiteral("erreurs.erreur_telechargement_image"),
                            {{QStringLiteral("details"),
                              QStringLiteral("catégorie ") + QString::number(id) + QStringLiteral(": ") + *echec}}),
                   _source, std::nullopt, *echec);
    co_return std::nullopt;
}
