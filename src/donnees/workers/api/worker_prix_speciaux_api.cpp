/*
 * Translates special prices between PrixSpecial and the shop's "specific_prices" resource, and
 * runs the four operations on it. Reads turn JSON objects into prices through
 * _construirePrixSpecialDepuisJson. Writes pick a JSON or an XML body by the server's typeApi, and
 * both builders share the same type check, percentage conversion and date text. Each operation
 * begins with the configuration check, and the writes log their outcome and raise their failures
 * again, whereas recupererPrixSpeciauxProduitAPI hides a failure behind an empty list.
 */
#include "donnees/workers/api/worker_prix_speciaux_api.h"

#include "config/exceptions.h"
#include "donnees/workers/api/document_xml_api.h"
#include "donnees/workers/api/helper_worker_api.h"
#include "donnees/workers/api/lecture_reponse_api.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

namespace {

const QString sourcePrixSpecialApi = QStringLiteral("WorkerPrixSpecialApi");
const QString typePourcentage = QStringLiteral("percentage");
const QString typeMontant = QStringLiteral("amount");
const QString texteDateZeroPrix = QStringLiteral("0000-00-00 00:00:00");
// 30 days × 86,400 seconds = 2,592,000: the length given to a price whose end date is missing or
// unreadable.
constexpr qint64 secondesTrenteJours = 2592000;

// "yyyy-MM-dd HH:mm:ss" in local time; the zero date as the shop writes it.
QString texteDatePrixSpecial(const DateHeure& date)
{
    // Tested before the conversion to local time, because the zero date is a marker and must be
    // written unchanged, not shifted by a time zone.
    if (PrixSpecial::estDateZero(date))
        return texteDateZeroPrix;
    const DateHeure locale = date.versLocale();
    // Pads to two digits, so 7 becomes "07".
    const auto deux = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    // All six parts are passed in a single arg call, which replaces the markers in one pass. 5
    // March 2024 at 9:07:02 local time gives "2024-03-05 09:07:02".
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(QStringLiteral("%1").arg(locale.annee(), 4, 10, QLatin1Char('0')), deux(locale.mois()),
             deux(locale.jour()), deux(locale.heure()), deux(locale.minute()), deux(locale.seconde()));
}

// The zero date is an open side; a missing or unreadable one takes the fallback.
DateHeure bornePrixSpecial(const QVariant& valeur, const DateHeure& repli)
{
    // This test comes before the parse so that an open side cannot take the fallback, which would
    // put a limit on a period that has none.
    if (lecture::estDateZero(valeur))
        return PrixSpecial::dateZero();
    return lecture::date(valeur).value_or(repli);
}

// Only the shop's two types travel: anything else would be stored as an unknown type.
void verifierTypeReduction(const PrixSpecial& prix)
{
    // The comparison is exact, so an empty type or "Percentage" with a capital is refused. Both
    // body builders call this first, hence no request leaves for a refused type.
    if (prix.reductionType != typePourcentage && prix.reductionType != typeMontant)
        throw ValidationException(traduire(QStringLiteral("erreurs.type_reduction_invalide"),
                                           {{QStringLiteral("type"), prix.reductionType}}),
                                  QStringLiteral("reduction_type"));
}

// Reverses the multiplication made in _construirePrixSpecialDepuisJson: 12.5 percent leaves as
// 0.125, while an amount of 5 stays 5. The two must change together, or a price read and saved
// again would drift.
double reductionVersBoutique(const PrixSpecial& prix)
{
    return prix.reductionType == typePourcentage ? prix.reduction / 100.0 : prix.reduction;
}

} // namespace

// Missing fields do not reject a price: ids fall back to 0, the quantity to 1, and the type,
// amount and dates to the values chosen below.
PrixSpecial WorkerPrixSpeciauxApi::_construirePrixSpecialDepuisJson(const Ligne& element)
{
    const auto entier = [&element](const char* cle, qint64 defaut) {
        return lecture::entier(element.valeur(QString::fromLatin1(cle)), defaut);
    };
    PrixSpecial prix;
    prix.idSpecificPrice = entier("id", 0);
    prix.idProduit = entier("id_product", 0);
    prix.idDeclinaison = entier("id_product_attribute", 0);
    prix.idShop = entier("id_shop", 0);
    prix.idCurrency = entier("id_currency", 0);
    prix.idCountry = entier("id_country", 0);
    prix.idGroup = entier("id_group", 0);
    prix.idCustomer = entier("id_customer", 0);
    // A missing price becomes -1 and not 0, which keeps it distinct from a price that is really
    // zero.
    prix.price = lecture::reelOptionnel(element.valeur(QStringLiteral("price"))).value_or(-1.0);
    prix.fromQuantity = entier("from_quantity", 1);
    const QVariant type = element.valeur(QStringLiteral("reduction_type"));
    // The type must be settled before the reduction is read, since it decides the scale. An empty
    // type counts as a percentage, so its 0.15 becomes 15.
    prix.reductionType = lecture::estVide(type) ? typePourcentage : type.toString();
    const double reduction = lecture::reelOptionnel(element.valeur(QStringLiteral("reduction"))).value_or(0.0);
    prix.reduction = prix.reductionType == typePourcentage ? reduction * 100.0 : reduction;
    prix.reductionTax = lecture_api::drapeauUn(element.valeur(QStringLiteral("reduction_tax")));
    // Both bounds start from one reading of the clock: when neither date is usable, the period
    // runs exactly 30 days from now.
    const DateHeure maintenant = DateHeure::maintenant();
    prix.from = bornePrixSpecial(element.valeur(QStringLiteral("from")), maintenant);
    prix.to = bornePrixSpecial(element.valeur(QStringLiteral("to")), maintenant.ajouterSecondes(secondesTrenteJours));
    return prix;
}

// avecId separates an update, whose document names the price, from a creation, where any id
// already held by prix is left out.
QString WorkerPrixSpeciauxApi::_construireXmlPrixSpecial(const PrixSpecial& prix, bool avecId)
{
    verifierTypeReduction(prix);
    DocumentXmlApi document(QStringLiteral("specific_price"));
    if (avecId)
        document.entier(QStringLiteral("id"), prix.idSpecificPrice);
    // These fields match those of _construireJsonPrixSpecial; a field added to one builder has to
    // be added to the other, or the two kinds of server would store different prices. The cart id
    // is fixed at 0.
    document.entier(QStringLiteral("id_product"), prix.idProduit)
        .entier(QStringLiteral("id_product_attribute"), prix.idDeclinaison)
        .entier(QStringLiteral("id_shop"), prix.idShop)
        .entier(QStringLiteral("id_cart"), 0)
        .entier(QStringLiteral("id_currency"), prix.idCurrency)
        .entier(QStringLiteral("id_country"), prix.idCountry)
        .entier(QStringLiteral("id_group"), prix.idGroup)
        .entier(QStringLiteral("id_customer"), prix.idCustomer)
        .decimal(QStringLiteral("price"), prix.price)
        .entier(QStringLiteral("from_quantity"), prix.fromQuantity)
        .decimal(QStringLiteral("reduction"), reductionVersBoutique(prix))
        .valeurEchappee(QStringLiteral("reduction_type"), prix.reductionType)
        .drapeau(QStringLiteral("reduction_tax"), prix.reductionTax)
        .valeurEchappee(QStringLiteral("from"), texteDatePrixSpecial(prix.from))
        .valeurEchappee(QStringLiteral("to"), texteDatePrixSpecial(prix.to));
    return document.xml();
}

// The body holds no id, even for an update: modifierPrixSpecial passes it to the request
// separately.
Ligne WorkerPrixSpeciauxApi::_construireJsonPrixSpecial(const PrixSpecial& prix)
{
    verifierTypeReduction(prix);
    // Gives every integer the same 64-bit type in the map, including the literal 0 and the flag,
    // which would otherwise be plain ints.
    const auto entier = [](qint64 n) { return QVariant::fromValue<qint64>(n); };
    // reduction_tax travels as the number 1 or 0, as a bool in the map would be written true or
    // false.
    return Ligne{{QStringLiteral("id_product"), entier(prix.idProduit)},
                 {QStringLiteral("id_product_attribute"), entier(prix.idDeclinaison)},
                 {QStringLiteral("id_shop"), entier(prix.idShop)},
                 {QStringLiteral("id_cart"), entier(0)},
                 {QStringLiteral("id_currency"), entier(prix.idCurrency)},
                 {QStringLiteral("id_country"), entier(prix.idCountry)},
                 {QStringLiteral("id_group"), entier(prix.idGroup)},
                 {QStringLiteral("id_customer"), entier(prix.idCustomer)},
                 {QStringLiteral("price"), prix.price},
                 {QStringLiteral("from_quantity"), entier(prix.fromQuantity)},
                 {QStringLiteral("reduction"), reductionVersBoutique(prix)},
                 {QStringLiteral("reduction_type"), prix.reductionType},
                 {QStringLiteral("reduction_tax"), entier(prix.reductionTax ? 1 : 0)},
                 {QStringLiteral("from"), texteDatePrixSpecial(prix.from)},
                 {QStringLiteral("to"), texteDatePrixSpecial(prix.to)}};
}

QCoro::Task<QList<PrixSpecial>> WorkerPrixSpeciauxApi::lirePrixSpeciauxProduitAPI(qint64 idProduit)
{
    HelperWorkerApi::validerConfigurationApi(_serveur);
    // The filter puts the id in brackets: product 42 is asked for as "[42]".
    const OptionsLectureApi options{
        .filtres = {{QStringLiteral("filter[id_product]"), QStringLiteral("[%1]").arg(idProduit)}}};
    const QVariantList elements = co_await lecture_api::lireElements(
        QStringLiteral("specific_prices"), QStringLiteral("specific_prices"), _serveur, _debug, sourcePrixSpecialApi,
        options);
    QList<PrixSpecial> prix;
    for (const QVariant& element : elements) {
        // An element that is not an object fails the whole read. Skipping it would return a
        // shorter list that looks complete, and callers use this method to know what the shop
        // really holds.
        if (!lecture_api::estObjet(element))
            throw ErreurFormat(traduire(QStringLiteral("erreurs.element_json_invalide")));
        prix.append(_construirePrixSpecialDepuisJson(element.value<Ligne>()));
    }
    co_return prix;
}

// The configuration check happens inside the awaited read, so its failure also ends here as a log
// entry and an empty list.
QCoro::Task<QList<PrixSpecial>> WorkerPrixSpeciauxApi::recupererPrixSpeciauxProduitAPI(qint64 idProduit)
{
    QList<PrixSpecial> prix;
    try {
        prix = co_await lirePrixSpeciauxProduitAPI(idProduit);
    } catch (...) {
        _debug->erreur(traduire(QStringLiteral("workers.erreur_recuperation_prix_speciaux_produit_api"),
                                {{QStringLiteral("id"), idProduit},
                                 {QStringLiteral("erreur"), lecture_api::texteErreurMasque(std::current_exception())}}),
                       sourcePrixSpecialApi);
        prix.clear();
    }
    co_return prix;
}

QCoro::Task<qint64> WorkerPrixSpeciauxApi::ajouterPrixSpecial(PrixSpecial prix)
{
    try {
        // Inside the try so that a configuration failure is logged as a failed creation before it
        // is raised.
        HelperWorkerApi::validerConfigurationApi(_serveur);
        const QString entite = QStringLiteral("Prix spécial");
        qint64 id = -1;
        // The Admin API receives the JSON map and the helper is given the resource name; the web
        // service receives XML at a URL built here.
        if (_serveur.typeApi == TypeApi::adminApi) {
            const Ligne corps = _construireJsonPrixSpecial(prix);
            id = co_await HelperWorkerApi::executerRequetePostPutJson(QStringLiteral("specific_prices"), corps, "POST",
                                                                      entite, _serveur, _debug, sourcePrixSpecialApi);
        } else {
            const QString xml = _construireXmlPrixSpecial(prix, false);
            const QString url = HelperWorkerApi::construireUrlApi(_serveur, QStringLiteral("specific_prices"));
            id = co_await HelperWorkerApi::executerRequetePostPutXml("POST", entite, _debug, sourcePrixSpecialApi, url,
                                                                     xml);
        }
        // Reached whenever the request did not throw, so the message can carry -1 when the shop
        // confirmed without a readable id.
        _debug->succes(traduire(QStringLiteral("workers.prix_special_cree_api"), {{QStringLiteral("id"), id}}),
                       sourcePrixSpecialApi);
        co_return id;
    } catch (...) {
        _debug->erreur(traduire(QStringLiteral("workers.erreur_creation_prix_special_api"),
                                {{QStringLiteral("erreur"), lecture_api::texteErreurMasque(std::current_exception())}}),
                       sourcePrixSpecialApi);
        throw;
    }
}

QCoro::Task<> WorkerPrixSpeciauxApi::modifierPrixSpecial(PrixSpecial prix)
{
    // The same id serves the label, the target of the request and both log messages. For 15 they
    // use "Prix spécial #15" and, on the web service, "specific_prices/15".
    const qint64 id = prix.idSpecificPrice;
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
        const QString entite = QStringLiteral("Prix spécial #") + QString::number(id);
        // The id takes a different way in each branch: a separate argument beside the JSON body,
        // or both the URL and the document in XML.
        if (_serveur.typeApi == TypeApi::adminApi) {
            const Ligne corps = _construireJsonPrixSpecial(prix);
            co_await HelperWorkerApi::executerRequetePostPutJson(QStringLiteral("specific_prices"), corps, "PUT", entite,
                                                                 _serveur, _debug, sourcePrixSpecialApi, id);
        } else {
            const QString xml = _construireXmlPrixSpecial(prix, true);
            const QString url =
                HelperWorkerApi::construireUrlApi(_serveur, QStringLiteral("specific_prices/") + QString::number(id));
            co_await HelperWorkerApi::executerRequetePostPutXml("PUT", entite, _debug, sourcePrixSpecialApi, url, xml,
                                                                true);
        }
        _debug->succes(traduire(QStringLiteral("workers.prix_special_modifie_api"), {{QStringLiteral("id"), id}}),
                       sourcePrixSpecialApi);
    } catch (...) {
        _debug->erreur(traduire(QStringLiteral("workers.erreur_modification_prix_special_api"),
                                {{QStringLiteral("id"), id},
                                 {QStringLiteral("erreur"), lecture_api::texteErreurMasque(std::current_exception())}}),
                       sourcePrixSpecialApi);
        throw;
    }
}

// A deletion has no body, so there is no choice between JSON and XML here. A false result is
// returned as it is, and an exception is logged and raised again, which keeps a refusal apart from
// a configuration failure.
QCoro::Task<bool> WorkerPrixSpeciauxApi::supprimerPrixSpecial(qint64 idPrixSpecial)
{
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
        const QString url = HelperWorkerApi::construireUrlApi(
            _serveur, QStringLiteral("specific_prices/") + QString::number(idPrixSpecial), {}, true);
        const bool supprime = co_await HelperWorkerApi::executerRequeteDelete(
            QStringLiteral("Prix spécial #") + QString::number(idPrixSpecial), _debug, sourcePrixSpecialApi, url);
        // The success message depends on the shop's answer, not merely on the absence of an
        // exception.
        if (supprime)
            _debug->succes(
                traduire(QStringLiteral("workers.prix_special_supprime_api"), {{QStringLiteral("id"), idPrixSpecial}}),
                sourcePrixSpecialApi);
        co_return supprime;
    } catch (...) {
        _debug->erreur(traduire(QStringLiteral("workers.erreur_suppression_prix_special_api"),
                                {{QStringLiteral("id"), idPrixSpecial},
                                 {QStringLiteral("erreur"), lecture_api::texteErreurMasque(std::current_exception())}}),
                       sourcePrixSpecialApi);
        throw;
    }
}
