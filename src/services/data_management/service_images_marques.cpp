/*
 * Finds a brand's logo on disk or fetches it from a shop server, relying on the shared base for
 * paths, server lookup and download.
 */
#include "services/data_management/service_images_marques.h"

#include "plateforme/traductions.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/utils/service_debug.h"

ServiceImagesMarques::ServiceImagesMarques(std::shared_ptr<ServiceDebug> debug)
    : ServiceImagesBase(std::move(debug), QStringLiteral("m"), QStringLiteral("ServiceImagesMarques"))
{
    _initialiser();
}

QCoro::Task<std::optional<QString>> ServiceImagesMarques::obtenirMeilleurTypeImage()
{
    // _configuration is dereferenced without a test, so it must be set before this is called.
    co_return co_await _configuration->lireMeilleurTypeImageMarques();
}

QCoro::Task<std::optional<QString>> ServiceImagesMarques::lireImageMarque(std::optional<Serveur> serveur, Marque marque)
{
    const QString chemin = obtenirCheminImage(marque.idMarque);
    if (HelperImages::imageExisteLocalement(chemin))
        co_return chemin;
    // The server is looked up only after the disk check, so a logo already stored is found without
    // any server.
    if (!serveur)
        serveur = co_await obtenirServeurActuel();
    if (!serveur) {
        _debug->avertissement(
            traduire(QStringLiteral("messages_debug.aucun_serveur_actuel_marque"), {{QStringLiteral("nom"), marque.nom}}),
            _source);
        co_return std::nullopt;
    }
    const bool telecharge = co_await telechargerImage(*serveur, marque.idMarque);
    co_return telecharge ? std::optional<QString>(chemin) : std::nullopt;
}
