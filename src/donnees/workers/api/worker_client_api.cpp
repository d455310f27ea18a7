/*
 * Reads, creates, updates and deletes the shop's customers over its API, converting between the
 * shop's items and Client values. Reads fetch raw items with lireElements, and clientsDepuisJson
 * turns them into clients, leaving out those without an id. Creation and update branch on the
 * server's typeApi: the Admin API receives the body built by jsonClient, any other kind an XML
 * document. The configuration is checked before a request goes out. A failure in one of the three
 * writing methods is logged through journaliserEchecClientApi and then raised again, so the caller
 * still sees it; the reads raise without logging here.
 */
#include "donnees/workers/api/worker_client_api.h"

#include "config/exceptions.h"
#include "donnees/workers/api/document_xml_api.h"
#include "donnees/workers/api/element_xml_boutique.h"
#include "donnees/workers/api/helper_api_catalogue.h"
#include "donnees/workers/api/helper_worker_api.h"
#include "donnees/workers/api/lecture_reponse_api.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

#include <exception>
#include <functional>

namespace {

const QString sourceClientApi = QStringLiteral("WorkerClientApi");

// Member names are passed as plain Latin-1 literals, so the converters below can name a column
// without wrapping it in a QString each time.
QVariant membreClient(const Ligne& item, const char* nom)
{
    return item.valeur(QString::fromLatin1(nom));
}

// A whole number from the member's text; the default when absent or unreadable.
qint64 entierClient(const Ligne& item, const char* nom, qint64 defaut)
{
    return lecture::entier(membreClient(item, nom), defaut);
}

// The ids under associations.groups. The result is an empty list when "associations" is no object
// or "groups" is no list, so a customer without that part still converts.
QList<qint64> groupesClient(const Ligne& item)
{
    QList<qint64> ids;
    const QVariant associations = membreClient(item, "associations");
    if (!lecture_api::estObjet(associations))
        return ids;
    const QVariant groupes = associations.value<Ligne>().valeur(QStringLiteral("groups"));
    if (groupes.typeId() != QMetaType::QVariantList)
        return ids;
    for (const QVariant& groupe : groupes.toList()) {
        // An entry that is no object counts as id 0 and is dropped by the test below, as are zero
        // and negative ids: entries with ids 3, 0 and 5 give [3, 5].
        const qint64 id =
            lecture_api::estObjet(groupe) ? lecture::entier(groupe.value<Ligne>().valeur(QStringLiteral("id"))) : 0;
        if (id > 0)
            ids.append(id);
    }
    return ids;
}

// One customer from one item of the answer. No client comes out when the element is no object or
// when its id is missing, unreadable or 0, since later updates and deletions address the customer
// by that id.
std::optional<Client> clientDepuisJson(const QVariant& element)
{
    if (!lecture_api::estObjet(element))
        return std::nullopt;
    const Ligne item = element.value<Ligne>();
    Client c;
    c.idClient = entierClient(item, "id", 0);
    if (c.idClient == 0)
        return std::nullopt;
    // Shop, default group and language fall back to 1 when the item lacks them, while the gender
    // falls back to 0.
    c.idShop = entierClient(item, "id_shop", 1);
    c.idGender = entierClient(item, "id_gender", 0);
    c.idDefaultGroup = entierClient(item, "id_default_group", 1);
    c.idLang = entierClient(item, "id_lang", 1);
    c.company = lecture_api::texteOptionnel(membreClient(item, "company"));
    c.siret = lecture_api::texteOptionnel(membreClient(item, "siret"));
    c.nom = lecture::texte(membreClient(item, "lastname"));
    c.prenom = lecture::texte(membreClient(item, "firstname"));
    c.email = lecture::texte(membreClient(item, "email"));
    c.dateNaissance = lecture_api::dateOptionnelle(membreClient(item, "birthday"));
    c.newsletter = lecture_api::drapeauUn(membreClient(item, "newsletter"));
    c.note = lecture_api::texteOptionnel(membreClient(item, "note"));
    c.active = lecture_api::drapeauUn(membreClient(item, "active"));
    c.isGuest = lecture_api::drapeauUn(membreClient(item, "is_guest"));
    c.deleted = lecture_api::drapeauUn(membreClient(item, "deleted"));
    // A creation date that cannot be read becomes the current time, because the field must hold a
    // date; the modification date below may stay empty instead.
    c.dateCreation = lecture::date(membreClient(item, "date_add")).value_or(DateHeure::maintenant());
    c.dateModification = lecture::date(membreClient(item, "date_upd"));
    c.groupIds = groupesClient(item);
    return c;
}

// Keeps the order of the answer. An unusable element is skipped and does not fail the whole list,
// so the result can be shorter than `elements`.
QList<Client> clientsDepuisJson(const QVariantList& elements)
{
    QList<Client> clients;
    for (const QVariant& element : elements) {
        if (std::optional<Client> client = clientDepuisJson(element))
            clients.append(*client);
    }
    return clients;
}

// The year-month-day of a birth date.
QString texteNaissanceClient(const DateHeure& date)
{
    // Cuts the ISO text at its first T: "1990-05-17T00:00:00" gives "1990-05-17".
    return date.versIso8601().section(u'T', 0, 0);
}

// A new customer's body, from id_shop_group to its group.
struct CorpsXmlClient {
    // ajouterClient does not set this field, so a customer created through XML goes out with shop
    // group 1.
    qint64 idShopGroup = 1;
    qint64 idShop = 1;
    qint64 idGender = 0;
    qint64 idDefaultGroup = 1;
    qint64 idLang = 1;
    QString nom{};
    QString prenom{};
    QString email{};
    std::optional<QString> motDePasse{};
    std::optional<DateHeure> dateNaissance{};
    bool newsletter = false;
    bool actif = false;
};

// Builds the creation document in one pass: the plain fields first, then the optional ones, then
// the nested group association. An optional field without a value produces no element at all.
QString xmlClient(const CorpsXmlClient& corps)
{
    DocumentXmlApi document(QStringLiteral("customer"));
    document.entier(QStringLiteral("id_shop_group"), corps.idShopGroup)
        .entier(QStringLiteral("id_shop"), corps.idShop)
        .entier(QStringLiteral("id_gender"), corps.idGender)
        .entier(QStringLiteral("id_default_group"), corps.idDefaultGroup)
        .entier(QStringLiteral("id_lang"), corps.idLang)
        .texte(QStringLiteral("lastname"), corps.nom)
        .texte(QStringLiteral("firstname"), corps.prenom)
        .texte(QStringLiteral("email"), corps.email);
    // ajouterClient passes a plain QString, so the optional is always filled on that path; the
    // emptiness test is what keeps an empty passwd element out of the body.
    if (corps.motDePasse && !corps.motDePasse->isEmpty())
        document.texte(QStringLiteral("passwd"), *corps.motDePasse);
    if (corps.dateNaissance)
        document.valeurEchappee(QStringLiteral("birthday"), texteNaissanceClient(*corps.dateNaissance));
    document.drapeau(QStringLiteral("newsletter"), corps.newsletter).drapeau(QStringLiteral("active"), corps.actif);
    // Its one group is its default group, as the shop's own sign-up gives it.
    document.ouvrir(QStringLiteral("associations")).ouvrir(QStringLiteral("groups")).ouvrir(QStringLiteral("group"));
    // The three fermer() calls match the three ouvrir() calls above, closing group, groups and
    // associations in that order. Adding a level means adding one on each side.
    document.entier(QStringLiteral("id"), corps.idDefaultGroup).fermer().fermer().fermer();
    return document.xml();
}

// The Admin API body, used for both creation and update. The three optional fields are left out of
// the body when unset: an update gives neither a shop nor a password, so neither is sent.
struct CorpsJsonClient {
    QString nom{};
    QString prenom{};
    QString email{};
    bool actif = false;
    bool newsletter = false;
    qint64 idGender = 0;
    qint64 idDefaultGroup = 1;
    std::optional<qint64> idShop{};
    std::optional<QString> motDePasse{};
    std::optional<DateHeure> dateNaissance{};
};

Ligne jsonClient(const CorpsJsonClient& corps)
{
    // The flags go in as booleans here, unlike the XML body, which writes them through drapeau().
    // The ids are stored explicitly as 64-bit integers.
    Ligne ligne{{QStringLiteral("lastname"), corps.nom},
                {QStringLiteral("firstname"), corps.prenom},
                {QStringLiteral("email"), corps.email},
                {QStringLiteral("active"), corps.actif},
                {QStringLiteral("newsletter"), corps.newsletter},
                {QStringLiteral("id_gender"), QVariant::fromValue<qint64>(corps.idGender)},
                {QStringLiteral("id_default_group"), QVariant::fromValue<qint64>(corps.idDefaultGroup)}};
    if (corps.idShop)
        ligne.inserer(QStringLiteral("id_shop"), QVariant::fromValue<qint64>(*corps.idShop));
    // Same rule as in xmlClient: an absent or empty password adds no passwd member.
    if (corps.motDePasse && !corps.motDePasse->isEmpty())
        ligne.inserer(QStringLiteral("passwd"), *corps.motDePasse);
    if (corps.dateNaissance)
        ligne.inserer(QStringLiteral("birthday"), texteNaissanceClient(*corps.dateNaissance));
    return ligne;
}

// The text the shop stores for an editable column, from the editor's text: flags as 1 or 0,
// the gender as a number; a birthday and the other texts as they are.
QString texteChampClient(const QString& colonne, const QString& valeur)
{
    // The comparison is exact and case-sensitive: "true" and "1" give "1", and every other text,
    // "True" or "yes" included, gives "0".
    if (colonne == QLatin1String("active") || colonne == QLatin1String("newsletter"))
        return (valeur == QLatin1String("true") || valeur == QLatin1String("1")) ? QStringLiteral("1")
                                                                                  : QStringLiteral("0");
    // A text that does not read as a whole number gives "0", the same value the reader uses for a
    // missing gender.
    if (colonne == QLatin1String("id_gender"))
        return QString::number(lecture::entierStrict(QVariant(valeur)).value_or(0));
    return valeur;
}

// The name under which a customer appears in the log messages: Jean Dupont gives Client "Jean
// Dupont".
QString libelleClient(const QString& nomComplet)
{
    return QStringLiteral("Client \"") + nomComplet + u'"';
}

// A failed write: an error line under `cle` with "details" = "via API: " and the error's text.
void journaliserEchecClientApi(ServiceDebug& debug, const QString& cle, std::exception_ptr erreur)
{
    const QString details = QStringLiteral("via API: ") + lecture_api::texteErreurMasque(erreur);
    debug.erreur(traduire(cle, {{QStringLiteral("details"), details}}), sourceClientApi);
}

} // namespace

// An answer that cannot be used raises here, unlike in recupererClientParIdAPI, so a broken answer
// is not mistaken for a shop without customers.
QCoro::Task<QList<Client>> WorkerClientApi::recupererClientsAPI()
{
    HelperWorkerApi::validerConfigurationApi(_serveur);
    OptionsLectureApi options;
    // Without this the read would not be spread over every shop's customers, which is what this
    // method promises.
    options.ignorerBoutique = true;
    const QVariantList elements = co_await lecture_api::lireElements(
        QStringLiteral("customers"), QStringLiteral("customers"), _serveur, _debug, sourceClientApi, options);
    co_return clientsDepuisJson(elements);
}

// Empty when the shop gives no usable customer for the id. The single item is read through the
// same list conversion as the full read, and the first client is taken.
QCoro::Task<std::optional<Client>> WorkerClientApi::recupererClientParIdAPI(qint64 idClient)
{
    HelperWorkerApi::validerConfigurationApi(_serveur);
    QVariantList elements;
    // Only ErreurFormat is absorbed, leaving `elements` empty. Any other failure goes on to the
    // caller, so an empty result does not stand for those errors.
    try {
        elements = co_await lecture_api::lireElements(QStringLiteral("customers"),
                                                      QStringLiteral("customers/") + QString::number(idClient),
                                                      _serveur, _debug, sourceClientApi);
    } catch (const ErreurFormat&) {
        // An unusable answer reads as no customer.
    }
    const QList<Client> clients = clientsDepuisJson(elements);
    if (clients.isEmpty())
        co_return std::nullopt;
    co_return clients.first();
}

QCoro::Task<qint64> WorkerClientApi::ajouterClient(bool actif, std::optional<DateHeure> dateNaissance, QString email,
                                                   qint64 idGenre, qint64 idShop, bool newsletter, QString nom,
                                                   QString motDePasse, QString prenom, qint64 idGroupe)
{
    // The configuration check sits inside the try as well, so a bad configuration is logged as a
    // failed creation before it is raised.
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
        const QString entite = libelleClient((prenom + u' ' + nom));
        if (_serveur.typeApi == TypeApi::adminApi) {
            const Ligne corps = jsonClient({.nom = nom,
                                            .prenom = prenom,
                                            .email = email,
                                            .actif = actif,
                                            .newsletter = newsletter,
                                            .idGender = idGenre,
                                            .idDefaultGroup = idGroupe,
                                            .idShop = idShop,
                                            .motDePasse = motDePasse,
                                            .dateNaissance = dateNaissance});
            // The result is awaited inside the try; returning the task without awaiting it would
            // let a failed request escape the catch below.
            co_return co_await HelperWorkerApi::executerRequetePostPutJson(QStringLiteral("customers"), corps, "POST",
                                                                           entite, _serveur, _debug, sourceClientApi);
        }
        // The same values as the JSON body, plus what CorpsXmlClient adds: the default shop group,
        // the default language 1 and the group association.
        const QString xml = xmlClient({.idShop = idShop,
                                       .idGender = idGenre,
                                       .idDefaultGroup = idGroupe,
                                       .nom = nom,
                                       .prenom = prenom,
                                       .email = email,
                                       .motDePasse = motDePasse,
                                       .dateNaissance = dateNaissance,
                                       .newsletter = newsletter,
                                       .actif = actif});
        const QString url = HelperWorkerApi::construireUrlApi(_serveur, QStringLiteral("customers"));
        co_return co_await HelperWorkerApi::executerRequetePostPutXml("POST", entite, _debug, sourceClientApi, url, xml);
    } catch (...) {
        // The exception is captured for the log line, then rethrown unchanged, so callers can
        // still tell its type.
        journaliserEchecClientApi(*_debug, QStringLiteral("erreurs.erreur_ajout_client"), std::current_exception());
        throw;
    }
}

// Both branches read the customer first and change one field of what was read. A change made in
// the shop between that read and the PUT can therefore be overwritten.
QCoro::Task<> WorkerClientApi::modifierChampClient(qint64 idClient, QString colonne, QString valeur)
{
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
        if (_serveur.typeApi == TypeApi::adminApi) {
            // The Admin API body is made from typed fields, so the current values have to be read
            // before one can be replaced. An unusable answer also reads as no customer and ends in
            // the error below.
            const std::optional<Client> lu = co_await recupererClientParIdAPI(idClient);
            if (!lu)
                throw ErreurSimple(traduire(QStringLiteral("erreurs.client_introuvable_boutique"),
                                            {{QStringLiteral("id"), idClient}}));
            const Client client = lu->avecColonne(colonne, valeur);
            // No shop and no password are given, so jsonClient leaves both members out of the
            // update.
            const Ligne corps = jsonClient({.nom = client.nom,
                                            .prenom = client.prenom,
                                            .email = client.email,
                                            .actif = client.active,
                                            .newsletter = client.newsletter,
                                            .idGender = client.idGender,
                                            .idDefaultGroup = client.idDefaultGroup,
                                            .dateNaissance = client.dateNaissance});
            // The label uses the name after the change, so renaming a customer logs the new name
            // here.
            co_await HelperWorkerApi::executerRequetePostPutJson(QStringLiteral("customers"), corps, "PUT",
                                                                 libelleClient(client.nomComplet()), _serveur, _debug,
                                                                 sourceClientApi, client.idClient);
            co_return;
        }

        // The customer as the shop holds it: the PUT sends it back whole, the one field replaced.
        const QString url =
            HelperWorkerApi::construireUrlApi(_serveur, QStringLiteral("customers/") + QString::number(idClient));
        // Declared outside the inner try because the PUT at the end needs it.
        ElementXmlBoutique actuel;
        try {
            actuel = co_await HelperWorkerApi::lireElementXml(url, _debug, sourceClientApi);
        } catch (...) {
            // This debug line tells that the preliminary read failed. The rethrow then reaches the
            // outer catch, so such a failure leaves a debug line and an error line.
            _debug->debug(traduire(QStringLiteral("debug.mot_de_passe_client_illisible"),
                                   {{QStringLiteral("id"), idClient},
                                    {QStringLiteral("erreur"), lecture_api::texteErreurMasque(std::current_exception())}}),
                          sourceClientApi);
            throw;
        }
        // Checked before the body is built, so nothing is sent for a customer the shop does not
        // have. The throw is also logged by the outer catch.
        if (!actuel.existe())
            throw ErreurSimple(traduire(QStringLiteral("erreurs.client_introuvable_boutique"),
                                        {{QStringLiteral("id"), idClient}}));
        // The editor's text is converted to the stored form first, for example "true" to "1" for
        // "active". These columns have no language, hence the empty idLangue.
        const QList<ValeurChampDistant> champs{{.colonne = colonne, .idLangue = std::nullopt,
                                                .valeur = texteChampClient(colonne, valeur)}};
        // This document names the customer's id and the changed field only. The rest of the
        // customer comes from `actuel`, which must be passed along with it to the PUT below.
        const QString xml = DocumentXmlApi::champsSeuls(QStringLiteral("customer"), idClient, champs);
        // The log label uses the names as read before the change; a name missing from the element
        // counts as empty.
        const QString entite = libelleClient(actuel.champ(QStringLiteral("firstname")).value_or(QString()) + u' '
                                             + actuel.champ(QStringLiteral("lastname")).value_or(QString()));
        co_await HelperWorkerApi::executerRequetePostPutXml("PUT", entite.trimmed(), _debug, sourceClientApi, url, xml,
                                                            true, actuel);
    } catch (...) {
        journaliserEchecClientApi(*_debug, QStringLiteral("erreurs.erreur_modification_client"), std::current_exception());
        throw;
    }
}

QCoro::Task<QList<qint64>> WorkerClientApi::supprimerClients(QList<qint64> ids)
{
    QList<qint64> refuses;
    // An empty list returns before the configuration check, so it succeeds even on a server that
    // is not configured.
    if (ids.isEmpty())
        co_return refuses;
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
        // Deletion labels customers by id, since only ids are given here and no name is read for
        // them.
        const std::function<QString(qint64)> entite = [](qint64 id) {
            return QStringLiteral("Client (ID: ") + QString::number(id) + u')';
        };
        // Ids the shop refuses come back as a result, not as an exception. What does raise from
        // here is logged and passed on, and the list of refused ids is then lost to the caller.
        refuses = co_await HelperApiCatalogue::supprimerUnParUn(QStringLiteral("customers"), ids, entite, _serveur,
                                                                _debug, sourceClientApi);
    } catch (...) {
        journaliserEchecClientApi(*_debug, QStringLiteral("erreurs.erreur_suppression_client"), std::current_exception());
        throw;
    }
    co_return refuses;
}
