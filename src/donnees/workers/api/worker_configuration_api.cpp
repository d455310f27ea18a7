/*
 * Asks the shop's web service for one configuration entry by its name and gives the value as text,
 * or as a whole number for the country and customer group. Both id readers go through the generic
 * one, so an undecodable answer, an empty one and a missing entry all reach them as nothing, told
 * apart only in the log. Failures other than ErreurFormat, such as an unusable configuration, go
 * on to the caller.
 */
#include "donnees/workers/api/worker_configuration_api.h"

#include "config/exceptions.h"
#include "donnees/workers/api/helper_worker_api.h"
#include "donnees/workers/api/lecture_reponse_api.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

namespace {

const QString sourceConfigurationApi = QStringLiteral("WorkerConfigurationApi");

} // namespace

QCoro::Task<std::optional<QString>> WorkerConfigurationApi::recupererConfigurationGeneriqueAPI(QString cle)
{
    HelperWorkerApi::validerConfigurationApi(_serveur);
    // The brackets are the web service's syntax for a literal value: the default argument gives
    // filter[name]=[PS_COUNTRY_DEFAULT].
    const OptionsLectureApi options{.filtres = {{QStringLiteral("filter[name]"), u'[' + cle + u']'}}};
    QVariantList elements;
    try {
        elements = co_await lecture_api::lireElements(QStringLiteral("configurations"), QStringLiteral("configurations"),
                                                      _serveur, _debug, sourceConfigurationApi, options);
    } catch (const ErreurFormat&) {
        const QString texte = lecture_api::texteErreurMasque(std::current_exception());
        _debug->erreur(
            traduire(QStringLiteral("worker_configuration_api.erreur_parsing_json"), {{QStringLiteral("erreur"), texte}}),
            sourceConfigurationApi, std::nullopt, texte);
        co_return std::nullopt;
    }
    if (elements.isEmpty()) {
        _debug->avertissement(traduire(QStringLiteral("worker_configuration_api.aucune_configuration_trouvee")),
                              sourceConfigurationApi);
        co_return std::nullopt;
    }
    // The name is compared again, exactly and with its case, so an entry the filter let through
    // under another name is passed over. The first match wins.
    for (const QVariant& element : std::as_const(elements)) {
        if (!lecture_api::estObjet(element))
            continue;
        const Ligne item = element.value<Ligne>();
        if (lecture::texte(item.valeur(QStringLiteral("name"))) == cle)
            co_return lecture::texte(item.valeur(QStringLiteral("value")));
    }
    _debug->avertissement(traduire(QStringLiteral("worker_configuration_api.configuration_non_trouvee"),
                                   {{QStringLiteral("cle"), cle}}),
                          sourceConfigurationApi);
    co_return std::nullopt;
}

QCoro::Task<std::optional<qint64>> WorkerConfigurationApi::recupererIdPaysParDefautAPI()
{
    const std::optional<QString> valeur = co_await recupererConfigurationGeneriqueAPI();
    if (!valeur)
        co_return std::nullopt;
    // A value "8" gives 8; text that is not a whole number ends as nothing, like an absent entry.
    co_return lecture::entierStrict(*valeur);
}

QCoro::Task<std::optional<qint64>> WorkerConfigurationApi::recupererIdGroupeClientsAPI()
{
    const std::optional<QString> valeur = co_await recupererConfigurationGeneriqueAPI(QStringLiteral("PS_CUSTOMER_GROUP"));
    if (!valeur)
        co_return std::nullopt;
    co_return lecture::entierStrict(*valeur);
}
