/*
 * Finds product images on disk by image id and downloads the missing ones. Both readers take the
 * same path: work out the local file, return it if present, otherwise find a server and download.
 * One starts from a product, whose main image id is text, the other from a numeric id.
 */
#include "services/data_management/service_images_produits.h"

#include "plateforme/traductions.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/utils/service_debug.h"

ServiceImagesProduits::ServiceImagesProduits(std::shared_ptr<ServiceDebug> debug)
    : ServiceImagesBase(std::move(debug), QStringLiteral("p"), QStringLiteral("ServiceImagesProduits"))
{
    _initialiser();
}

QCoro::Task<std::optional<QString>> ServiceImagesProduits::obtenirMeilleurTypeImage()
{
    co_return co_await _configuration->lireMeilleurTypeImageProduits();
}

HelperImages::ConstructeurUrlImage ServiceImagesProduits::construireUrlCustom() const
{
    // The helper expects (id, type, base URL) where the builder receives (base URL, id, type), so
    // the lambda only reorders them. It captures nothing and can therefore outlive the service.
    return [](const QString& urlBase, qint64 id, const std::optional<QString>& nomType) {
        return HelperImages::construireUrlImageProduit(id, nomType, urlBase);
    };
}

QCoro::Task<std::optional<QString>> ServiceImagesProduits::lireImageProduit(std::optional<Serveur> serveur, Produit produit)
{
    if (!produit.idImagePrincipale)
        co_return std::nullopt;
    bool entier = false;
    // The product holds the id as text: "123" gives 123, while an empty text or "12a" leaves
    // entier false. Without that test, the 0 of a failed conversion would be used as an image id.
    const qint64 idImage = produit.idImagePrincipale->toLongLong(&entier);
    if (!entier) {
        _debug->erreur(traduire(QStringLiteral("debug.service_images_produits_id_image_invalide"),
                                {{QStringLiteral("nom"), produit.nom}, {QStringLiteral("id"), *produit.idImagePrincipale}}),
                       _source);
        co_return std::nullopt;
    }
    const QString chemin = obtenirCheminImage(idImage);
    if (HelperImages::imageExisteLocalement(chemin))
        co_return chemin;
    if (!serveur)
        serveur = co_await obtenirServeurActuel();
    if (!serveur) {
        _debug->avertissement(
            traduire(QStringLiteral("logs_debug.aucun_serveur_actuel_produit"), {{QStringLiteral("nom"), produit.nom}}),
            _source);
        co_return std::nullopt;
    }
    // A failed download gives none without a message from this method; lireImageParId adds a
    // warning of its own.
    const bool telecharge = co_await telechargerImage(*serveur, idImage);
    co_return telecharge ? std::optional<QString>(chemin) : std::nullopt;
}

QCoro::Task<std::optional<QString>> ServiceImagesProduits::lireImageParId(qint64 idImage)
{
    const QString chemin = obtenirCheminImage(idImage);
    if (HelperImages::imageExisteLocalement(chemin))
        co_return chemin;
    const std::optional<Serveur> serveur = co_await obtenirServeurActuel();
    if (!serveur) {
        _debug->avertissement(
            traduire(QStringLiteral("logs_debug.aucun_serveur_actuel_image_id"), {{QStringLiteral("id"), idImage}}), _source);
        co_return std::nullopt;
    }
    const bool telecharge = co_await telechargerImage(*serveur, idImage);
    if (!telecharge) {
        _debug->avertissement(
            traduire(QStringLiteral("logs_debug.impossible_telecharger_image"), {{QStringLiteral("id"), idImage}}), _source);
        co_return std::nullopt;
    }
    co_return chemin;
}
