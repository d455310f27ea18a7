/*
 * Reads the shop's languages and turns each entry into a Langue, filling in a direction and a
 * creation date when the entry gives none. An empty answer gives an empty list with a warning; one
 * that cannot be decoded is logged and raised.
 */
#include "donnees/workers/api/worker_langue_api.h"

#include "config/exceptions.h"
#include "donnees/workers/api/helper_worker_api.h"
#include "donnees/workers/api/lecture_reponse_api.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

namespace {

const QString sourceLangueApi = QStringLiteral("WorkerLangueApi");

Langue langueDepuisJson(const Ligne& item)
{
    const auto texte = [&item](const char* cle) { return lecture::texte(item.valeur(QString::fromLatin1(cle))); };
    Langue langue;
    langue.idLangue = lecture::entier(item.valeur(QStringLiteral("id")));
    langue.nom = texte("name");
    langue.isoCode = texte("iso_code");
    langue.languageCode = texte("language_code");
    langue.active = lecture::booleenShop(item.valeur(QStringLiteral("active")), false);
    // No entry is marked as the default language here, whatever the shop returns; code that needs
    // the default has to determine it separately.
    langue.estParDefaut = false;
    // A missing "is_rtl" counts as false and therefore gives "ltr", so the direction is never
    // empty.
    langue.direction = lecture::booleenShop(item.valeur(QStringLiteral("is_rtl")), false) ? QStringLiteral("rtl")
                                                                                         : QStringLiteral("ltr");
    langue.dateFormatLite = texte("date_format_lite");
    langue.dateFormatFull = texte("date_format_full");
    // A missing or unreadable date becomes the time of the read, so two reads of the same language
    // can give different dates; they should not be compared to detect a change.
    langue.dateAjout = lecture::date(item.valeur(QStringLiteral("date_add"))).value_or(DateHeure::maintenant());
    return langue;
}

} // namespace

QCoro::Task<QList<Langue>> WorkerLangueApi::recupererLanguesAPI()
{
    HelperWorkerApi::validerConfigurationApi(_serveur);
    QVariantList elements;
    try {
        elements = co_await lecture_api::lireElements(QStringLiteral("languages"), QStringLiteral("languages"), _serveur,
                                                      _debug, sourceLangueApi);
    } catch (const ErreurFormat&) {
        const QString texte = lecture_api::texteErreurMasque(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.worker_langue_parsing_json"), {{QStringLiteral("erreur"), texte}}),
                       sourceLangueApi, std::nullopt, texte);
        // The same exception goes on after logging, which keeps an empty list reserved for a shop
        // that returned no language.
        throw;
    }
    if (elements.isEmpty()) {
        _debug->avertissement(traduire(QStringLiteral("erreurs.worker_langue_aucune_langue")), sourceLangueApi);
        co_return QList<Langue>();
    }
    co_return lecture_api::construireElements<Langue>(elements, langueDepuisJson, *_debug, sourceLangueApi,
                                                      QStringLiteral("erreurs.worker_langue_parsing_langue"));
}
