/*
 * Reads the shop's image types, with their sizes and the kinds of object they serve, and turns
 * each entry into a TypeImage. The configuration is checked first, then the entries are fetched
 * and passed one by one to typeImageDepuisJson by the shared builder. An empty answer is a warning
 * and an empty list, whereas an undecodable one is logged and raised.
 */
#include "donnees/workers/api/worker_image_type_api.h"

#include "config/exceptions.h"
#include "donnees/workers/api/helper_worker_api.h"
#include "donnees/workers/api/lecture_reponse_api.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

namespace {

const QString sourceImageTypeApi = QStringLiteral("WorkerImageTypeApi");

TypeImage typeImageDepuisJson(const Ligne& item)
{
    // The second argument makes false the fallback, so a type whose entry lacks "stores" is not
    // taken as one for stores.
    const auto drapeau = [&item](const char* cle) {
        return lecture::booleenShop(item.valeur(QString::fromLatin1(cle)), false);
    };
    TypeImage type;
    type.id = lecture::entier(item.valeur(QStringLiteral("id")));
    type.nom = lecture::texte(item.valeur(QStringLiteral("name")));
    type.width = lecture::entier(item.valeur(QStringLiteral("width")));
    type.height = lecture::entier(item.valeur(QStringLiteral("height")));
    type.categories = drapeau("categories");
    type.products = drapeau("products");
    type.manufacturers = drapeau("manufacturers");
    type.suppliers = drapeau("suppliers");
    type.stores = drapeau("stores");
    return type;
}

} // namespace

QCoro::Task<QList<TypeImage>> WorkerImageTypeApi::recupererTypesImagesAPI()
{
    HelperWorkerApi::validerConfigurationApi(_serveur);
    QVariantList elements;
    try {
        elements = co_await lecture_api::lireElements(QStringLiteral("image_types"), QStringLiteral("image_types"),
                                                      _serveur, _debug, sourceImageTypeApi);
    } catch (const ErreurFormat&) {
        const QString texte = lecture_api::texteErreurMasque(std::current_exception());
        _debug->erreur(
            traduire(QStringLiteral("erreurs.worker_image_type_parsing_json"), {{QStringLiteral("erreur"), texte}}),
            sourceImageTypeApi, std::nullopt, texte);
        // Raised again after logging, so the caller can tell an unreadable answer from a shop
        // without image types and does not take the failure for an empty list.
        throw;
    }
    if (elements.isEmpty()) {
        _debug->avertissement(traduire(QStringLiteral("erreurs.worker_image_type_aucun_type")), sourceImageTypeApi);
        co_return QList<TypeImage>();
    }
    // The log is dereferenced here, so the worker must be built with a non-null one.
    co_return lecture_api::construireElements<TypeImage>(elements, typeImageDepuisJson, *_debug, sourceImageTypeApi,
                                                         QStringLiteral("erreurs.worker_image_type_parsing_type"));
}
