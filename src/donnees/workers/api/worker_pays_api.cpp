/*
 * Reads the shop's countries and turns each JSON object into a Pays with one name per language.
 * recupererPaysAPI checks the configuration, awaits the collection and gives its elements one by
 * one to paysDepuisJson, which returns nothing for an element it cannot use. Such an element is
 * left out, while an answer that is badly formed as a whole is logged and raised again.
 */
#include "donnees/workers/api/worker_pays_api.h"

#include "config/exceptions.h"
#include "donnees/workers/api/helper_worker_api.h"
#include "donnees/workers/api/lecture_reponse_api.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

namespace {

const QString sourcePaysApi = QStringLiteral("WorkerPaysApi");

// Strict: the text or the number 1 only (a JSON true is not).
bool drapeauPays(const Ligne& item, const char* cle)
{
    return lecture_api::drapeauUn(item.valeur(QString::fromLatin1(cle)));
}

// Rejects an element that is not an object or whose id is below 1, before any other field is read.
// Other missing fields do not reject the country.
std::optional<Pays> paysDepuisJson(const QVariant& element)
{
    if (!lecture_api::estObjet(element))
        return std::nullopt;
    const Ligne item = element.value<Ligne>();
    const auto entier = [&item](const char* cle) { return lecture::entier(item.valeur(QString::fromLatin1(cle))); };
    Pays pays;
    pays.idPays = entier("id");
    if (pays.idPays < 1)
        return std::nullopt;
    pays.idZone = entier("id_zone");
    pays.idCurrency = entier("id_currency");
    pays.isoCode = lecture::texte(item.valeur(QStringLiteral("iso_code")));
    pays.callPrefix = entier("call_prefix");
    pays.actif = drapeauPays(item, "active");
    pays.containsStates = drapeauPays(item, "contains_states");
    pays.needIdentificationNumber = drapeauPays(item, "need_identification_number");
    pays.needZipCode = drapeauPays(item, "need_zip_code");
    pays.zipCodeFormat = lecture::texte(item.valeur(QStringLiteral("zip_code_format")));
    pays.displayTaxLabel = drapeauPays(item, "display_tax_label");
    // The clock is read once, so a country lacking both dates gets the same instant for creation
    // and update.
    const DateHeure maintenant = DateHeure::maintenant();
    pays.dateAdd = lecture::date(item.valeur(QStringLiteral("date_add"))).value_or(maintenant);
    pays.dateUpd = lecture::date(item.valeur(QStringLiteral("date_upd"))).value_or(maintenant);
    // The table maps the shop's field to the key under which the parsed text is found again in the
    // loop.
    const MapOrdonnee<QString, QString> champs{{QStringLiteral("name"), QStringLiteral("nom")}};
    const ChampsMultilingues noms = HelperWorkerApi::parserChampsMultilingues(champs, item);
    for (auto it = noms.constBegin(); it != noms.constEnd(); ++it) {
        const QString nom = it.value().value(QStringLiteral("nom"));
        pays.langues.append(PaysLangue{.idPays = pays.idPays, .idLangue = it.key(), .nom = nom});
        // The main name is the first non-empty one met: with "" and then "France" it becomes
        // "France", and later languages do not replace it.
        if (pays.nom.isEmpty())
            pays.nom = nom;
    }
    return pays;
}

} // namespace

QCoro::Task<QList<Pays>> WorkerPaysApi::recupererPaysAPI()
{
    // Placed before the try, so a configuration failure reaches the caller without being logged as
    // a parsing error.
    HelperWorkerApi::validerConfigurationApi(_serveur);
    QList<Pays> pays;
    try {
        const QVariantList elements = co_await lecture_api::lireElements(
            QStringLiteral("countries"), QStringLiteral("countries"), _serveur, _debug, sourcePaysApi);
        for (const QVariant& element : elements) {
            if (std::optional<Pays> lu = paysDepuisJson(element))
                pays.append(*lu);
        }
    } catch (const ErreurFormat&) {
        const QString texte = lecture_api::texteErreurMasque(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("workers.erreur_parsing_pays_api"), {{QStringLiteral("erreur"), texte}}),
                       sourcePaysApi, std::nullopt, texte);
        // Never read as no country: the synchronising save would empty the cached countries.
        throw;
    }
    co_return pays;
}
