/*
 * Reads, creates and updates the supplier addresses of a shop over HTTP. A read sends one GET,
 * turns the JSON answer into Adresse values item by item, then keeps only those that name a
 * supplier. A write checks the server's configuration first, then picks the body by the kind of
 * API: a Ligne sent as JSON for the Admin API, an XML document otherwise. A failed write is logged
 * and rethrown to the awaiting caller, whereas an unreadable answer to a read is logged and gives
 * an empty list. The log and the server set in the constructor are the state these steps share.
 */
#include "donnees/workers/api/worker_adresse_api.h"

#include "config/exceptions.h"
#include "donnees/workers/api/document_xml_api.h"
#include "donnees/workers/api/helper_api_catalogue.h"
#include "donnees/workers/api/lecture_reponse_api.h"
#include "donnees/workers/api/helper_worker_api.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

namespace {

const QString sourceWorkerAdresseApi = QStringLiteral("WorkerAdresseApi");
// Used both to address the requests and to find the list inside the JSON answer, so the two cannot
// drift apart.
const QString ressourceAdressesApi = QStringLiteral("addresses");

// Null and empty text count alike as "nothing to send". Both body builders use this to decide
// whether an optional field goes into the body.
bool estRempliAdresse(const std::optional<QString>& valeur)
{
    // The presence test must come first: dereferencing an empty optional is undefined behaviour.
    return valeur && !valeur->isEmpty();
}

// A text field that may be absent: nothing for a missing or null value.
std::optional<QString> texteOptionnelAdresse(const Ligne& item, const QString& cle)
{
    const QVariant valeur = item.valeur(cle);
    // Settled before the conversion to text, so that a missing field stays nullopt instead of
    // becoming whatever text a null converts to.
    if (lecture::estNul(valeur))
        return std::nullopt;
    return lecture::texte(valeur);
}

// The shop's "2025-01-31 10:00:00" or ISO-8601; the time of reading otherwise.
DateHeure dateAdresseApi(const QVariant& valeur)
{
    // Only text is handed to the date reader: a number, a null or a zero date gets the current
    // time at once.
    if (valeur.typeId() != QMetaType::QString || lecture::estDateZero(valeur))
        return DateHeure::maintenant();
    // Text that cannot be read as a date also falls back to now, so the two dates of an address
    // are always filled. A caller cannot tell such a fallback from a date the shop really sent.
    return DateHeure::lire(valeur.toString()).value_or(DateHeure::maintenant());
}

// Converts one element of the answer, and raises an error rather than returning a half-read
// address. _parserAdressesDepuisJson catches per element, so throwing here costs that one address
// and not the list.
Adresse adresseDepuisItemApi(const QVariant& element)
{
    // Without this test, value<Ligne>() on another type would quietly give an empty Ligne, and the
    // bad element would go unreported.
    if (element.typeId() != qMetaTypeId<Ligne>())
        throw ErreurFormat(traduire(QStringLiteral("erreurs.element_adresse_illisible")));
    const Ligne item = element.value<Ligne>();
    Adresse adresse;
    adresse.idAdresse = lecture::entier(item.valeur(QStringLiteral("id")));
    adresse.idCountry = lecture::entier(item.valeur(QStringLiteral("id_country")));
    const QVariant etat = item.valeur(QStringLiteral("id_state"));
    // A missing state becomes 0, not nullopt. Unlike the other ids, a state that is present goes
    // through the strict conversion.
    adresse.idState = lecture::estNul(etat) ? std::optional<qint64>(0) : lecture::entierStrict(etat);
    adresse.idCustomer = lecture::entier(item.valeur(QStringLiteral("id_customer")));
    adresse.idManufacturer = lecture::entier(item.valeur(QStringLiteral("id_manufacturer")));
    adresse.idSupplier = lecture::entier(item.valeur(QStringLiteral("id_supplier")));
    adresse.idWarehouse = lecture::entier(item.valeur(QStringLiteral("id_warehouse")));
    adresse.alias = lecture::texte(item.valeur(QStringLiteral("alias")));
    // Fields held as optionals keep "absent" apart from a text; the names, first line and city are
    // plain strings and have no such distinction.
    adresse.company = texteOptionnelAdresse(item, QStringLiteral("company"));
    adresse.lastname = lecture::texte(item.valeur(QStringLiteral("lastname")));
    adresse.firstname = lecture::texte(item.valeur(QStringLiteral("firstname")));
    adresse.address1 = lecture::texte(item.valeur(QStringLiteral("address1")));
    adresse.address2 = texteOptionnelAdresse(item, QStringLiteral("address2"));
    adresse.postcode = texteOptionnelAdresse(item, QStringLiteral("postcode"));
    adresse.city = lecture::texte(item.valeur(QStringLiteral("city")));
    adresse.other = texteOptionnelAdresse(item, QStringLiteral("other"));
    adresse.phone = texteOptionnelAdresse(item, QStringLiteral("phone"));
    adresse.phoneMobile = texteOptionnelAdresse(item, QStringLiteral("phone_mobile"));
    adresse.vatNumber = texteOptionnelAdresse(item, QStringLiteral("vat_number"));
    adresse.dni = texteOptionnelAdresse(item, QStringLiteral("dni"));
    adresse.dateAdd = dateAdresseApi(item.valeur(QStringLiteral("date_add")));
    adresse.dateUpd = dateAdresseApi(item.valeur(QStringLiteral("date_upd")));
    // Compared as text with "1": any other text, such as "0" or "true", reads as false. The
    // deleted flag below follows the same rule.
    adresse.active = lecture::texte(item.valeur(QStringLiteral("active"))) == QLatin1String("1");
    adresse.deleted = lecture::texte(item.valeur(QStringLiteral("deleted"))) == QLatin1String("1");
    return adresse;
}

} // namespace

// The server is taken by value and moved in, so a later change to the caller's copy does not reach
// this worker. The log is shared with its other owners.
WorkerAdresseApi::WorkerAdresseApi(std::shared_ptr<ServiceDebug> debug, Serveur serveur)
    : _debug(std::move(debug)), _serveur(std::move(serveur))
{
}

// A configuration or request error passes straight to the awaiting caller without being logged
// here. The coroutine uses the members after it resumes, so the worker must outlive the task.
QCoro::Task<QList<Adresse>> WorkerAdresseApi::recupererAdressesAPI()
{
    HelperWorkerApi::validerConfigurationApi(_serveur);
    OptionsLectureApi options;
    // The brackets ask for an exact match: customer 0 leaves out the customers' addresses, and
    // deleted 0 the removed ones.
    options.filtres.inserer(QStringLiteral("filter[id_customer]"), QStringLiteral("[0]"));
    options.filtres.inserer(QStringLiteral("filter[deleted]"), QStringLiteral("[0]"));
    const QString json = co_await HelperWorkerApi::executerRequeteGetJson(ressourceAdressesApi, ressourceAdressesApi,
                                                                          _serveur, _debug, sourceWorkerAdresseApi,
                                                                          options);
    QList<Adresse> resultat;
    for (const Adresse& adresse : _parserAdressesDepuisJson(json)) {
        // The request does not filter on the supplier, so addresses of brands or warehouses can
        // still arrive. An address with supplier 7 and customer 0 is kept; one with supplier 0 and
        // manufacturer 3 is dropped.
        if (adresse.idSupplier != 0 && adresse.idCustomer == 0)
            resultat.append(adresse);
    }
    co_return resultat;
}

// Handles failure at two levels: an unreadable answer ends the parse, an unreadable element only
// loses itself. With three elements of which the second is plain text, the result is the first and
// third addresses, in order, plus one warning.
QList<Adresse> WorkerAdresseApi::_parserAdressesDepuisJson(const QString& json) const
{
    QVariantList elements;
    try {
        elements = HelperApiCatalogue::elementsReponse(json, ressourceAdressesApi, QStringLiteral("address"));
    } catch (...) {
        HelperApiCatalogue::journaliserEchec(_debug, sourceWorkerAdresseApi,
                                             QStringLiteral("messages_workers.erreur_parsing_json_adresses"),
                                             QStringLiteral("details"), QString(), std::current_exception());
        // The caller gets the same empty list as for a shop without addresses; only the log tells
        // the two cases apart.
        return {};
    }
    // A readable answer with no element is not an error, hence a warning and not the failure entry
    // above.
    if (elements.isEmpty()) {
        _debug->avertissement(traduire(QStringLiteral("messages_workers.aucune_donnee_adresse_json")),
                              sourceWorkerAdresseApi);
        return {};
    }
    QList<Adresse> resultat;
    // The list is not const because it is assigned inside the try; as_const keeps the loop from
    // detaching, and so copying, the shared Qt list.
    for (const QVariant& element : std::as_const(elements)) {
        try {
            const Adresse adresse = adresseDepuisItemApi(element);
            // An address whose id is 0 or negative is dropped without a warning, since no later
            // update could name it.
            if (adresse.idAdresse >= 1)
                resultat.append(adresse);
        } catch (...) {
            _debug->avertissement(
                traduire(QStringLiteral("messages_workers.erreur_parsing_adresse"),
                         {{QStringLiteral("details"), lecture_api::texteErreurMasque(std::current_exception())}}),
                sourceWorkerAdresseApi);
        }
    }
    return resultat;
}

// The presence of idAdresse alone chooses between the two forms. With phone empty, a creation has
// no phone element, while an update of address 12 has an id element of 12 and an empty phone
// element.
QString WorkerAdresseApi::_construireXmlAdressePourCreationOuModification(
    qint64 idCountry, qint64 idSupplier, const QString& alias, const QString& lastname, const QString& firstname,
    const QString& address1, const std::optional<QString>& address2, const std::optional<QString>& postcode,
    const QString& city, const std::optional<QString>& phone, const std::optional<QString>& phoneMobile,
    std::optional<qint64> idAdresse)
{
    // The shop blanks an element a write leaves out, but an update would get the old value
    // back from the update step: an update writes these always, empty when cleared.
    const bool modification = idAdresse.has_value();
    DocumentXmlApi document(QStringLiteral("address"));
    if (idAdresse)
        document.entier(QStringLiteral("id"), *idAdresse);
    // Customer 0 together with the supplier's id is also what recupererAdressesAPI looks for, so
    // changing these values would hide written addresses from the read.
    document.entier(QStringLiteral("id_country"), idCountry)
        .entier(QStringLiteral("id_customer"), 0)
        .entier(QStringLiteral("id_manufacturer"), 0)
        .entier(QStringLiteral("id_supplier"), idSupplier)
        .entier(QStringLiteral("id_warehouse"), 0)
        .texte(QStringLiteral("alias"), alias)
        .texte(QStringLiteral("lastname"), lastname)
        .texte(QStringLiteral("firstname"), firstname)
        .texte(QStringLiteral("address1"), address1);
    // On an update nullopt and empty text both write an empty element. A caller who wants to keep
    // the second line, the postcode or a phone must therefore pass its current value.
    if (modification || estRempliAdresse(address2))
        document.texte(QStringLiteral("address2"), address2.value_or(QString()));
    if (modification || estRempliAdresse(postcode))
        document.texte(QStringLiteral("postcode"), postcode.value_or(QString()));
    document.texte(QStringLiteral("city"), city);
    if (modification || estRempliAdresse(phone))
        document.texte(QStringLiteral("phone"), phone.value_or(QString()));
    if (modification || estRempliAdresse(phoneMobile))
        document.texte(QStringLiteral("phone_mobile"), phoneMobile.value_or(QString()));
    // Written on updates too, so updating an address through this body marks it active whatever
    // Adresse::active holds.
    document.drapeau(QStringLiteral("active"), true).drapeau(QStringLiteral("deleted"), false);
    return document.xml();
}

// The address id has no key here: modifierAdresse hands it to the request separately, which lets
// one body serve both writes.
Ligne WorkerAdresseApi::_construireJsonAdresse(qint64 idCountry, qint64 idSupplier, const QString& alias,
                                               const QString& lastname, const QString& firstname,
                                               const QString& address1, const std::optional<QString>& address2,
                                               const std::optional<QString>& postcode, const QString& city,
                                               const std::optional<QString>& phone,
                                               const std::optional<QString>& phoneMobile)
{
    // The casts give the constants the same 64-bit type as the ids beside them; a bare 0 would be
    // stored as an int. The two flags travel as 1 and 0, not as booleans.
    Ligne corps{{QStringLiteral("id_country"), idCountry},
                {QStringLiteral("id_customer"), qint64(0)},
                {QStringLiteral("id_manufacturer"), qint64(0)},
                {QStringLiteral("id_supplier"), idSupplier},
                {QStringLiteral("id_warehouse"), qint64(0)},
                {QStringLiteral("alias"), alias},
                {QStringLiteral("lastname"), lastname},
                {QStringLiteral("firstname"), firstname},
                {QStringLiteral("address1"), address1},
                {QStringLiteral("city"), city},
                {QStringLiteral("active"), qint64(1)},
                {QStringLiteral("deleted"), qint64(0)}};
    if (estRempliAdresse(address2))
        corps.inserer(QStringLiteral("address2"), *address2);
    if (estRempliAdresse(postcode))
        corps.inserer(QStringLiteral("postcode"), *postcode);
    if (estRempliAdresse(phone))
        corps.inserer(QStringLiteral("phone"), *phone);
    if (estRempliAdresse(phoneMobile))
        corps.inserer(QStringLiteral("phone_mobile"), *phoneMobile);
    return corps;
}

// The arguments are taken by value because the coroutine may suspend: its frame then owns them,
// while a reference to a caller's temporary could dangle.
QCoro::Task<qint64> WorkerAdresseApi::ajouterAdresse(QString address1, QString alias, QString city, qint64 idCountry,
                                                     qint64 idSupplier, std::optional<QString> phone,
                                                     std::optional<QString> postcode, std::optional<QString> address2,
                                                     QString firstname, QString lastname,
                                                     std::optional<QString> phoneMobile)
{
    const QString entite = QStringLiteral("Adresse fournisseur %1").arg(idSupplier);
    // Filled only by the catch below. Each successful path must leave with co_return, since
    // rethrowing a null exception_ptr is undefined behaviour.
    std::exception_ptr echec;
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
        if (_serveur.typeApi == TypeApi::adminApi) {
            const Ligne corps = _construireJsonAdresse(idCountry, idSupplier, alias, lastname, firstname, address1,
                                                       address2, postcode, city, phone, phoneMobile);
            co_return co_await HelperWorkerApi::executerRequetePostPutJson(ressourceAdressesApi, corps, "POST", entite,
                                                                           _serveur, _debug, sourceWorkerAdresseApi);
        }
        // The last argument, the id, is left out, which selects the creation form of the document.
        const QString xml = _construireXmlAdressePourCreationOuModification(
            idCountry, idSupplier, alias, lastname, firstname, address1, address2, postcode, city, phone, phoneMobile);
        const QString url = HelperWorkerApi::construireUrlApi(_serveur, ressourceAdressesApi);
        co_return co_await HelperWorkerApi::executerRequetePostPutXml("POST", entite, _debug, sourceWorkerAdresseApi,
                                                                      url, xml);
    } catch (...) {
        echec = std::current_exception();
    }
    HelperApiCatalogue::journaliserEchec(_debug, sourceWorkerAdresseApi, QStringLiteral("erreurs.erreur_ajout_adresse"),
                                         QStringLiteral("details"), QStringLiteral("via API: "), echec);
    // Rethrows the stored exception itself, so the caller can still catch it by its original type.
    std::rethrow_exception(echec);
}

QCoro::Task<> WorkerAdresseApi::modifierAdresse(Adresse adresse)
{
    // Labels the request with the id, where ajouterAdresse uses the supplier's because no address
    // id exists yet.
    const QString entite = QStringLiteral("Adresse ID %1").arg(adresse.idAdresse);
    std::exception_ptr echec;
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
        if (_serveur.typeApi == TypeApi::adminApi) {
            const Ligne corps = _construireJsonAdresse(adresse.idCountry, adresse.idSupplier, adresse.alias,
                                                       adresse.lastname, adresse.firstname, adresse.address1,
                                                       adresse.address2, adresse.postcode, adresse.city, adresse.phone,
                                                       adresse.phoneMobile);
            // The id goes as the final argument because the JSON body does not carry it.
            co_await HelperWorkerApi::executerRequetePostPutJson(ressourceAdressesApi, corps, "PUT", entite, _serveur,
                                                                 _debug, sourceWorkerAdresseApi, adresse.idAdresse);
            co_return;
        }
        const QString xml = _construireXmlAdressePourCreationOuModification(
            adresse.idCountry, adresse.idSupplier, adresse.alias, adresse.lastname, adresse.firstname,
            adresse.address1, adresse.address2, adresse.postcode, adresse.city, adresse.phone, adresse.phoneMobile,
            adresse.idAdresse);
        // The id appears twice in an XML update, in the path and in the document: address 12 is
        // sent to "addresses/12" with an id element of 12. Both come from the same field and must
        // stay equal.
        const QString url =
            HelperWorkerApi::construireUrlApi(_serveur, ressourceAdressesApi + u'/' + QString::number(adresse.idAdresse));
        co_await HelperWorkerApi::executerRequetePostPutXml("PUT", entite, _debug, sourceWorkerAdresseApi, url, xml,
                                                            true);
        // Needed although nothing is returned: falling out of the try would reach the logging and
        // the rethrow with an empty echec.
        co_return;
    } catch (...) {
        echec = std::current_exception();
    }
    HelperApiCatalogue::journaliserEchec(_debug, sourceWorkerAdresseApi,
                                         QStringLiteral("erreurs.erreur_modification_adresse"),
                                         QStringLiteral("details"), QStringLiteral("via API: "), echec);
    std::rethrow_exception(echec);
}
