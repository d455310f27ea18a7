/*
 * Converts the shop list of the web service into Boutique objects: the configuration is checked,
 * the list is fetched, then each usable element goes through boutiqueDepuisJson. A list without
 * elements gives a warning and an empty result, not an error.
 */
#include "donnees/workers/api/worker_boutique_api.h"

#include "config/exceptions.h"
#include "donnees/workers/api/helper_worker_api.h"
#include "donnees/workers/api/lecture_reponse_api.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

namespace {

const QString sourceBoutiqueApi = QStringLiteral("WorkerBoutiqueApi");

Boutique boutiqueDepuisJson(const Ligne& item)
{
    Boutique boutique;
    boutique.idShop = lecture::entier(item.valeur(QStringLiteral("id")));
    boutique.idShopGroup = lecture::entier(item.valeur(QStringLiteral("id_shop_group")));
    boutique.nom = lecture::texte(item.valeur(QStringLiteral("name")));
    boutique.active = lecture::booleenShop(item.valeur(QStringLiteral("active")), false);
    return boutique;
}

} // namespace

QCoro::Task<QList<Boutique>> WorkerBoutiqueApi::recupererBoutiquesAPI()
{
    HelperWorkerApi::validerConfigurationApi(_serveur);
    QVariantList elements;
    // Just the fetch is inside the try, and just ErreurFormat is logged here. Another exception,
    // such as one from the configuration check above, reaches the caller without this message.
    try {
        elements = co_await lecture_api::lireElements(QStringLiteral("shops"), QStringLiteral("shops"), _serveur, _debug,
                                                      sourceBoutiqueApi);
    } catch (const ErreurFormat&) {
        // The text comes from the exception in flight, so this call must stay inside the catch
        // block; outside it current_exception() returns null.
        const QString texte = lecture_api::texteErreurMasque(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("workers.erreur_parsing_boutiques"), {{QStringLiteral("erreur"), texte}}),
                       sourceBoutiqueApi, std::nullopt, texte);
        throw;
    }
    if (elements.isEmpty()) {
        _debug->avertissement(traduire(QStringLiteral("workers.aucune_boutique_trouvee")), sourceBoutiqueApi);
        co_return QList<Boutique>();
    }
    co_return lecture_api::construireElements<Boutique>(elements, boutiqueDepuisJson, *_debug, sourceBoutiqueApi,
                                                        QStringLiteral("workers.erreur_parsing_boutique"));
}
