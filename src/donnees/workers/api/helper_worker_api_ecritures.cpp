// The write side of the request frame: XML and JSON writes, deletes, image uploads, and the
// read an update starts from.
#include "donnees/workers/api/helper_worker_api.h"

#include "config/exceptions.h"
#include "donnees/workers/api/lecture_anticipee_api.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/json_ordonne.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

#include <QCoro/QCoroFuture>
#include <QRegularExpression>

namespace {

// Sends the shop's write requests and turns the answers into an id, a yes or no, or an exception.
// XML, JSON, delete and image calls build a RequeteHttp and hand it to
// _envoyerSuivantUneRedirection, which chooses how attempts are made and follows one redirection
// by hand. An XML update first needs the present element, either given by the caller or read by
// lireElementXml, because the body sent is built from it. The helpers of the anonymous namespace
// then find the id in the answer. Failures leave as ApiException or as the error of the send,
// except in the delete, which logs them and returns false.
const QString sourceEcrituresApi = QStringLiteral("HelperWorkerApi");

// Wider than the lists of codes the write methods accept: it only decides whether a redirected
// address is worth keeping, so 202 counts here although the XML write would throw on it.
bool estSuccesHttpEcriture(int statut)
{
    return statut >= 200 && statut < 300;
}

// A body as an exception carries it: whole, secrets and keys masked.
QString corpsEntierMasqueApi(const QString& corps)
{
    return HelperWorkerApi::_masquerClesUrl(HelperWorkerApi::masquerSecretsCorps(corps));
}

// The id in a write's answer: the first `id` element holding nothing but a CDATA section of
// digits, else, when `chiffresNus`, the first holding nothing but digits.
std::optional<qint64> idReponseXmlApi(const QString& corps, bool chiffresNus)
{
    // The match is exact: <id><![CDATA[42]]></id> gives 42, while an id tag with an attribute, or
    // with blanks around the digits, is passed over.
    static const QRegularExpression enCdata(QStringLiteral(R"(<id><!\[CDATA\[(\d+)\]\]></id>)"));
    static const QRegularExpression nus(QStringLiteral(R"(<id>(\d+)</id>)"));
    QRegularExpressionMatch trouve = enCdata.match(corps);
    // Bare digits are tried only when the whole body has no CDATA id, so form wins over position:
    // <id>7</id> followed by <id><![CDATA[42]]></id> gives 42, not 7.
    if (!trouve.hasMatch() && chiffresNus)
        trouve = nus.match(corps);
    if (!trouve.hasMatch())
        return std::nullopt;
    // The pattern sets no limit on the number of digits. A number too large for qint64 leaves ok
    // false and gives no id, instead of the 0 that toLongLong returns on failure.
    bool ok = false;
    const qint64 id = trouve.captured(1).toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

// What the shop's PHP prints when it saved the item but warned on the way.
bool estAvertissementPhpApi(const QString& corps)
{
    // Looks for text only and says nothing of whether the write succeeded. The caller pairs it
    // with status 500 and then looks for an id.
    return corps.contains(QLatin1String("[PHP Notice")) || corps.contains(QLatin1String("[PHP Warning")) ||
           corps.contains(QLatin1String("Trying to access array offset"));
}

// The id of an Admin API answer: its "id", else the digits ending its "@id", else the id the
// update was sent for. Throws ApiException when there is none.
qint64 idReponseJsonAdminApi(const QByteArray& corps, std::optional<qint64> idExistant)
{
    const QVariant decode = lireJson(corps);
    // The answer has to be a JSON object. An array, a lone number or text that does not decode to
    // a Ligne stops here, before a field is looked up.
    if (decode.typeId() != qMetaTypeId<Ligne>())
        throw ApiException(traduire(QStringLiteral("erreurs.format_reponse_admin_api_inattendu")));
    const Ligne objet = decode.value<Ligne>();
    if (const std::optional<qint64> id = lecture::entierStrict(objet.valeur(QStringLiteral("id"))))
        return *id;
    if (objet.contient(QStringLiteral("@id"))) {
        // Takes the last path segment when it is all digits: "/api/products/42" gives 42. With
        // "/api/products/42/" nothing matches, the capture is empty and ok stays false.
        static const QRegularExpression finale(QStringLiteral(R"(/(\d+)$)"));
        const QString atId = lecture::texte(objet.valeur(QStringLiteral("@id")));
        bool ok = false;
        const qint64 id = finale.match(atId).captured(1).toLongLong(&ok);
        // An "@id" that is present but unreadable is an error even when idExistant is known. The
        // fallback below serves only answers that have no "@id" at all.
        if (!ok)
            throw ApiException(
                traduire(QStringLiteral("erreurs.impossible_extraire_id_atid"), {{QStringLiteral("atId"), atId}}));
        return id;
    }
    if (idExistant)
        return *idExistant;
    throw ApiException(traduire(QStringLiteral("erreurs.pas_id_reponse_admin_api")));
}

// The URL with its shop parameters replaced by "id_shop_group" = "0" (every shop), before
// the key.
QString urlToutesBoutiquesApi(const QString& url)
{
    // With "?id_shop=2&ws_key=K&display=full" the result is
    // "?id_shop_group=0&ws_key=K&display=full". A URL that already has this form comes back
    // unchanged, which lets lireElementXml see that a second read would be the same request.
    const qsizetype debutRequete = url.indexOf(u'?');
    if (debutRequete < 0)
        return url + QStringLiteral("?id_shop_group=0");
    QStringList parties = url.mid(debutRequete + 1).split(u'&', Qt::SkipEmptyParts);
    // The "=" is part of both prefixes, so "id_shop=" does not cover "id_shop_group=" and each
    // needs its own test. Other parameters keep their order.
    parties.removeIf([](const QString& partie) {
        return partie.startsWith(QLatin1String("id_shop=")) || partie.startsWith(QLatin1String("id_shop_group="));
    });
    // Starts at the end of the list, so a query without ws_key gets the new parameter last.
    qsizetype position = parties.size();
    for (qsizetype i = 0; i < parties.size(); ++i) {
        if (parties[i].startsWith(QLatin1String("ws_key="))) {
            position = i;
            break;
        }
    }
    parties.insert(position, QStringLiteral("id_shop_group=0"));
    return url.left(debutRequete + 1) + parties.join(u'&');
}

// The URL of an image replacement: "ps_method" = "PUT" first in the query, where the shop's
// dispatcher reads it.
QString urlRemplacementImageApi(const QString& url)
{
    // Three cases: no query gives "?ps_method=PUT", a bare trailing "?" gets the parameter without
    // a dangling "&", and "?ws_key=K" becomes "?ps_method=PUT&ws_key=K".
    const qsizetype debutRequete = url.indexOf(u'?');
    if (debutRequete < 0)
        return url + QStringLiteral("?ps_method=PUT");
    const QString requete = url.mid(debutRequete + 1);
    return url.left(debutRequete + 1) + QStringLiteral("ps_method=PUT") +
           (requete.isEmpty() ? QString() : u'&' + requete);
}

// One attempt, noting in `perdue` a failure after which the shop may have done the work.
QCoro::Task<ReponseHttp> envoyerNotantUnePerteApi(RequeteHttp requete, std::shared_ptr<bool> perdue)
{
    try {
        co_return co_await HelperWorkerApi::envoyer(requete);
    } catch (const std::exception& erreur) {
        // The flag is only ever raised, not cleared by a later attempt, so it still tells of an
        // earlier loss when the final answer arrives. The error is rethrown unchanged so that the
        // retry around this call sees it as it was.
        if (!HelperWorkerApi::_estEchecAvantEnvoi(erreur))
            *perdue = true;
        throw;
    }
}

} // namespace

// Makes one round of sending, plus a second if the answer points to another address. The second
// answer is returned as it is, even if it is a redirection again, so there is no chain to follow.
// With uneFois each address gets a single attempt, but a redirection still leads to a second send.
// Passing reponsePerdue lets the caller learn that an attempt failed after the request may have
// reached the shop.
QCoro::Task<ReponseHttp> HelperWorkerApi::_envoyerSuivantUneRedirection(RequeteHttp requete,
                                                                        std::shared_ptr<ServiceDebug> debug,
                                                                        QString libelle, QString sourceTrace,
                                                                        bool uneFois, std::shared_ptr<bool> reponsePerdue)
{
    // The captured references point to this coroutine's own parameters, which live in its frame.
    // That holds because both calls of tenter are awaited before the coroutine ends.
    const auto tenter = [&debug, &libelle, &reponsePerdue, uneFois](const RequeteHttp& essai) {
        // Tested first, so uneFois bypasses the retry and leaves reponsePerdue untouched even if
        // one was given.
        if (uneFois)
            return envoyer(essai);
        if (!reponsePerdue)
            return executerRequete(essai, debug, libelle);
        // The request and the flag are captured by value: the function may be called several
        // times, and each attempt must send the same request and raise the same shared flag.
        const std::function<QCoro::Task<ReponseHttp>()> tentative = [essai, reponsePerdue] {
            return envoyerNotantUnePerteApi(essai, reponsePerdue);
        };
        return executerAvecRetry<ReponseHttp>(tentative, debug, libelle, essai.creation || essai.formulaire.has_value());
    };
    ReponseHttp reponse = co_await tenter(requete);
    const std::optional<QString> cible = _construireUrlRedirection(reponse, requete.url);
    // No target, or a target equal to the address just used, ends the exchange. Without the second
    // test the same write would be sent again to the same place.
    if (!cible || *cible == requete.url)
        co_return reponse;

    debug->info(traduire(QStringLiteral("messages_workers.redirection_nouvel_essai"),
                         {{QStringLiteral("statut"), reponse.statut}, {QStringLiteral("url"), _masquerClesUrl(*cible)}}),
                sourceTrace);
    // Only the address changes. Method, headers and body go out again as they were, so a
    // redirected POST remains a POST with its body.
    requete.url = *cible;
    reponse = co_await tenter(requete);
    // Only an address that has just served the request is worth saving.
    if (estSuccesHttpEcriture(reponse.statut))
        demarrerDetache(_persisterCorrectionUrlApi(debug, *cible));
    co_return reponse;
}

// --- XML writes ---

QCoro::Task<ElementXmlBoutique> HelperWorkerApi::lireElementXml(QString url, std::shared_ptr<ServiceDebug> debug,
                                                                QString libelle)
{
    debug->debug(traduire(QStringLiteral("logs_debug.lecture_avant_modification"),
                          {{QStringLiteral("url"), couper(_masquerClesUrl(url))}}),
                 sourceEcrituresApi);
    // A read started earlier for this same URL is taken in place of a new request. If it ends
    // without an element, the ordinary read below runs as if there had been none.
    if (std::optional<LectureAnticipeeApi::Lecture> anticipee = LectureAnticipeeApi::prendre(url)) {
        std::optional<ElementXmlBoutique> lu = co_await *anticipee;
        if (lu)
            co_return std::move(*lu);
    }
    RequeteHttp requete;
    requete.url = url;
    // This read lets the transport follow redirections itself, unlike the writes, which go through
    // _envoyerSuivantUneRedirection.
    requete.suivreRedirections = true;
    ReponseHttp reponse = co_await executerRequete(requete, debug, libelle);
    // An item may not be in the shop of the request yet (a shop association adds it there).
    if (reponse.statut == 404) {
        // For an address with "id_shop=2", the retry asks with "id_shop_group=0" instead. If the
        // address already asked for every shop, the 404 stands and no second request is made.
        const QString toutesBoutiques = urlToutesBoutiquesApi(url);
        if (toutesBoutiques != url) {
            requete.url = toutesBoutiques;
            reponse = co_await executerRequete(requete, debug, libelle);
        }
    }
    // Not found in either read gives an empty element, not an error, so the update goes on and
    // completes its XML from nothing.
    if (reponse.statut == 404)
        co_return ElementXmlBoutique();
    // Any status but 200 or 404 stops the update here, before an error body could be taken for the
    // element and written back.
    if (reponse.statut != 200)
        throw ApiException(traduire(QStringLiteral("erreurs.erreur_api_details"),
                                    {{QStringLiteral("code"), reponse.statut},
                                     {QStringLiteral("details"), corpsEntierMasqueApi(reponse.texte())}}),
                           reponse.statut);
    co_return ElementXmlBoutique(reponse.texte());
}

// Returns the id read in the answer, or -1 when the shop answered as for a saved item but no id
// could be read. So -1 does not mean that the write failed, and sending it again could create a
// second item. Other answers throw an ApiException that carries the status.
QCoro::Task<qint64> HelperWorkerApi::executerRequetePostPutXml(QByteArray methode, QString entite,
                                                               std::shared_ptr<ServiceDebug> debug, QString libelle,
                                                               QString url, QString xml, bool estModification,
                                                               std::optional<ElementXmlBoutique> elementLu)
{
    // The method alone decides whether the element is read and merged and whether the request
    // counts as a creation. estModification only chooses the wording of the success message.
    const bool modification = methode == "PUT";
    QString document = xml;
    if (modification) {
        // An element the caller has already read saves a request. It must be the present state of
        // the item at this URL, since the body is built on it.
        ElementXmlBoutique actuel;
        if (elementLu)
            actuel = *elementLu;
        else
            actuel = co_await lireElementXml(url, debug, libelle);
        document = actuel.completer(xml);
    }

    const ParametresTraduction parametresUrl{{QStringLiteral("url"), couper(_masquerClesUrl(url))}};
    debug->debug(modification ? traduire(QStringLiteral("logs_debug.requete_put_xml"), parametresUrl)
                              : traduire(QStringLiteral("logs_debug.requete_post_xml"), parametresUrl),
                 sourceEcrituresApi);
    debug->debug(
        traduire(QStringLiteral("logs_debug.xml_envoye"), {{QStringLiteral("taille"), document.size()},
                                                           {QStringLiteral("xml"), _corpsPourJournal(document, 200)}}),
        sourceEcrituresApi);

    RequeteHttp requete;
    requete.methode = methode;
    requete.url = url;
    requete.entetes = headersXml();
    requete.corps = document.toUtf8();
    requete.creation = !modification;
    const ReponseHttp reponse =
        co_await _envoyerSuivantUneRedirection(requete, debug, libelle, sourceEcrituresApi, false);
    const QString corps = reponse.texte();
    debug->debug(
        traduire(QStringLiteral("logs_debug.reponse_xml"), {{QStringLiteral("code"), reponse.statut},
                                                            {QStringLiteral("taille"), corps.size()},
                                                            {QStringLiteral("body"), _corpsPourJournal(corps, 200)}}),
        sourceEcrituresApi);

    const auto journaliserSucces = [&](qint64 id) {
        const ParametresTraduction parametres{{QStringLiteral("entite"), entite}, {QStringLiteral("id"), id}};
        debug->succes(estModification
                          ? traduire(QStringLiteral("messages_workers.entite_modifiee_succes_id"), parametres)
                          : traduire(QStringLiteral("messages_workers.entite_creee_succes_id"), parametres),
                      libelle);
    };

    if (reponse.statut == 200 || reponse.statut == 201) {
        if (const std::optional<qint64> id = idReponseXmlApi(corps, true)) {
            journaliserSucces(*id);
            co_return *id;
        }
        debug->erreur(traduire(QStringLiteral("messages_workers.aucun_pattern_id_trouve")), libelle);
        debug->avertissement(
            traduire(QStringLiteral("messages_workers.entite_creee_impossible_extraire_id"),
                     {{QStringLiteral("entite"), entite},
                      {QStringLiteral("erreur"), traduire(QStringLiteral("erreurs.extraction_id_xml_impossible"))}}),
            libelle);
        co_return -1;
    }

    // The shop saved the item, but its PHP printed a notice on the way.
    if (reponse.statut == 500 && estAvertissementPhpApi(corps)) {
        debug->avertissement(
            traduire(QStringLiteral("messages.entite_creee_malgre_erreur_500"), {{QStringLiteral("entite"), entite}}),
            libelle);
        // The inner lookahead stops the capture at the first "]]>", so it cannot run on into a
        // later message, and the dot option lets a message span several lines.
        static const QRegularExpression messageCdata(
            QStringLiteral(R"(<message><!\[CDATA\[((?:(?!\]\]>).)*)\]\]></message>)"),
            QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch message = messageCdata.match(corps);
        const QString texte = message.hasMatch() ? _masquerClesUrl(message.captured(1))
                                                 : traduire(QStringLiteral("erreurs.erreur_inconnue"));
        debug->avertissement(
            traduire(QStringLiteral("messages_workers.warning_php_detecte"), {{QStringLiteral("message"), texte}}),
            libelle);
        const std::optional<qint64> id = idReponseXmlApi(corps, true);
        // Without an id the warning above is the last trace: no success is logged, and the caller
        // gets the same -1 as for an unreadable 200.
        if (!id)
            co_return -1;
        journaliserSucces(*id);
        co_return *id;
    }

    throw ApiException(
        traduire(QStringLiteral("erreurs.erreur_api_details"),
                 {{QStringLiteral("code"), reponse.statut}, {QStringLiteral("details"), corpsEntierMasqueApi(corps)}}),
        reponse.statut);
}

// --- JSON writes ---

QCoro::Task<qint64> HelperWorkerApi::executerRequetePostPutJson(QString chemin, Ligne corps, QByteArray methode,
                                                                QString entite, Serveur serveur,
                                                                std::shared_ptr<ServiceDebug> debug, QString libelle,
                                                                std::optional<qint64> idExistant,
                                                                std::optional<qint64> idShopForce)
{
    ParametresApi parametres;
    if (idShopForce)
        parametres.inserer(QStringLiteral("id_shop"), QString::number(*idShopForce));
    QString cheminComplet = chemin;
    bool ignorerBoutique = false;
    // An update adds the id to the path, so "products" with 42 becomes "products/42". Only here
    // does a forced shop set ignorerBoutique; a creation passes false even when idShopForce is
    // given.
    if (idExistant) {
        cheminComplet += u'/' + QString::number(*idExistant);
        ignorerBoutique = idShopForce.has_value();
    }
    const QString url = construireUrlApi(serveur, cheminComplet, parametres, ignorerBoutique);
    debug->debug(QStringLiteral("🌐 [") + QString::fromLatin1(methode) + QStringLiteral(" JSON] ") +
                     couper(_masquerClesUrl(url)),
                 sourceEcrituresApi);
    const QByteArray json = ecrireJson(QVariant::fromValue(corps));
    debug->debug(traduire(QStringLiteral("debug.json_envoye"),
                          {{QStringLiteral("taille"), json.size()},
                           {QStringLiteral("corps"), _corpsPourJournal(QString::fromUtf8(json), 200)}}),
                 sourceEcrituresApi);

    RequeteHttp requete;
    requete.methode = methode;
    requete.url = url;
    requete.entetes = co_await construireHeaders(serveur, debug);
    requete.corps = json;
    // Set for POST only, whether or not an existing id was given.
    requete.creation = methode == "POST";
    const ReponseHttp reponse =
        co_await _envoyerSuivantUneRedirection(requete, debug, libelle, sourceEcrituresApi, false);
    const QString texte = reponse.texte();
    debug->debug(traduire(QStringLiteral("debug.reponse_json"),
                          {{QStringLiteral("statut"), reponse.statut},
                           {QStringLiteral("taille"), reponse.corps.size()},
                           {QStringLiteral("corps"), _corpsPourJournal(texte, 200)}}),
                 sourceEcrituresApi);

    // Unlike the XML write, 204 is accepted here, since an empty answer can still be resolved
    // through idExistant.
    if (reponse.statut != 200 && reponse.statut != 201 && reponse.statut != 204)
        throw ApiException(traduire(QStringLiteral("erreurs.erreur_admin_api_http"),
                                    {{QStringLiteral("code"), reponse.statut},
                                     {QStringLiteral("body"), _corpsPourJournal(texte, 200)}}),
                           reponse.statut);

    // A body of blanks or line breaks counts as empty and so does not reach the JSON reader, which
    // would reject it.
    const bool vide = reponse.corps.trimmed().isEmpty();
    qint64 id = 0;
    if (!vide) {
        // The status has already been accepted at this point, so an error here concerns reading
        // the id, not the write itself. It is logged for context and passed on.
        try {
            id = idReponseJsonAdminApi(reponse.corps, idExistant);
        } catch (...) {
            debug->erreur(traduire(QStringLiteral("messages_debug.erreur_parsing_reponse_admin_api"),
                                   {{QStringLiteral("erreur"), texteErreur(std::current_exception())}}),
                          libelle);
            throw;
        }
    } else if (idExistant) {
        id = *idExistant;
    } else {
        throw ApiException(traduire(QStringLiteral("erreurs.reponse_vide_sans_id")));
    }
    const ParametresTraduction parametresSucces{{QStringLiteral("entite"), entite}, {QStringLiteral("id"), id}};
    // An empty answer is reported as a modification even for a POST, because that path is reached
    // only with an id known beforehand.
    debug->succes(methode == "POST" && !vide
                      ? traduire(QStringLiteral("messages_debug.entite_cree_succes"), parametresSucces)
                      : traduire(QStringLiteral("messages_debug.entite_modifie_succes"), parametresSucces),
                  libelle);
    co_return id;
}

// --- Deletes ---

QCoro::Task<bool> HelperWorkerApi::executerRequeteDelete(QString entite, std::shared_ptr<ServiceDebug> debug,
                                                         QString libelle, QString url, bool accepter404,
                                                         EntetesHttp headers)
{
    // The whole exchange is inside the try, so a network error or an exhausted retry ends as
    // false, like a refusal by the shop. Callers find the difference only in the log.
    try {
        debug->debug(
            traduire(QStringLiteral("logs_debug.requete_delete"), {{QStringLiteral("url"), _masquerClesUrl(url)}}),
            sourceEcrituresApi);
        RequeteHttp requete;
        requete.methode = "DELETE";
        requete.url = url;
        requete.entetes = headers;
        // Shared, because the attempts run in their own coroutines and the value is read here
        // after they have finished.
        const auto reponsePerdue = std::make_shared<bool>(false);
        const ReponseHttp reponse =
            co_await _envoyerSuivantUneRedirection(requete, debug, libelle, sourceEcrituresApi, false, reponsePerdue);
        const QString corps = reponse.texte();
        debug->debug(traduire(QStringLiteral("logs_debug.reponse_delete"),
                              {{QStringLiteral("code"), reponse.statut},
                               {QStringLiteral("body"),
                                corps.isEmpty() ? QStringLiteral("(vide)") : _corpsPourJournal(corps, 200)}}),
                     sourceEcrituresApi);

        // An attempt whose answer was lost may have deleted the item: gone now, it was deleted.
        const bool supprimeeSansReponse = reponse.statut == 404 && *reponsePerdue;
        // Example: the first attempt deletes the item but its answer is lost, the flag is raised,
        // and the retry gets 404. That counts as success even when accepter404 is false. A 404
        // with no lost attempt goes on to the next test.
        if (reponse.statut == 200 || reponse.statut == 204 || supprimeeSansReponse) {
            debug->succes(traduire(QStringLiteral("messages_workers.entite_supprimee_succes"),
                                   {{QStringLiteral("entite"), entite}}),
                          libelle);
            co_return true;
        }
        if (accepter404 && reponse.statut == 404)
            co_return true;
        // An image missing on disk is reported as a 500, not a 404. The text is what tells it from
        // other server errors, which still give false.
        if (accepter404 && reponse.statut == 500 &&
            corps.contains(QLatin1String("This image does not exist on disk"))) {
            debug->info(traduire(QStringLiteral("messages_workers.entite_inexistante_404"),
                                 {{QStringLiteral("entite"), entite}}),
                        libelle);
            co_return true;
        }
        debug->erreur(traduire(QStringLiteral("messages_workers.erreur_api_suppression"),
                               {{QStringLiteral("code"), reponse.statut},
                                {QStringLiteral("body"), _corpsPourJournal(corps, 200)}}),
                      libelle);
        co_return false;
    } catch (...) {
        const QString texte = _masquerClesUrl(texteErreur(std::current_exception()));
        debug->erreur(
            traduire(QStringLiteral("messages_workers.erreur_suppression"), {{QStringLiteral("erreur"), texte}}),
            libelle, std::nullopt, texte);
        co_return false;
    }
}

// --- Image uploads ---

QCoro::Task<std::optional<qint64>> HelperWorkerApi::uploaderImage(QByteArray octets, QString nomFichier, bool remplacer,
                                                                  Serveur serveur, std::shared_ptr<ServiceDebug> debug,
                                                                  QString libelle, QString url)
{
    try {
        RequeteHttp requete;
        // A replacement is sent as a POST too. It is marked by ps_method in the URL and again in
        // the form field below, while an addition carries neither.
        requete.methode = "POST";
        requete.url = remplacer ? urlRemplacementImageApi(url) : url;
        // HTTP Basic authentication with the key as user name and an empty password, hence the ":"
        // added before the Base64 encoding.
        requete.entetes = {
            {QStringLiteral("Authorization"),
             QStringLiteral("Basic ") + QString::fromLatin1((serveur.cleApi + u':').toUtf8().toBase64())}};
        FormulaireHttp formulaire;
        if (remplacer)
            formulaire.champs.inserer(QStringLiteral("ps_method"), QStringLiteral("PUT"));
        formulaire.champFichier = QStringLiteral("image");
        formulaire.nomFichier = nomFichier;
        formulaire.octets = octets;
        requete.formulaire = formulaire;

        debug->debug(
            traduire(QStringLiteral("logs_debug.requete_post_multipart"),
                     {{QStringLiteral("url"), _masquerClesUrl(requete.url)},
                      {QStringLiteral("methode"), remplacer ? QStringLiteral(" + ps_method=PUT") : QString()}}),
            libelle);
        debug->debug(traduire(QStringLiteral("logs_debug.image_envoyee"),
                              {{QStringLiteral("nomFichier"), nomFichier},
                               {QStringLiteral("taille"), octets.size()},
                               {QStringLiteral("mode"),
                                remplacer ? QStringLiteral("[REPLACE MODE]") : QStringLiteral("[ADD MODE]")}}),
                     libelle);

        // Sent once: a second upload would add a second image.
        const ReponseHttp reponse = co_await _envoyerSuivantUneRedirection(requete, debug, libelle, libelle, true);
        const QString corps = reponse.texte();
        // The start of the body decides two things: whether its text is logged or just its size,
        // as it may be binary, and whether an id is looked for.
        const bool xml = corps.trimmed().startsWith(QLatin1String("<?xml"));
        if (xml)
            debug->debug(traduire(QStringLiteral("logs_debug.reponse_multipart"),
                                  {{QStringLiteral("code"), reponse.statut},
                                   {QStringLiteral("taille"), corps.size()},
                                   {QStringLiteral("body"), _corpsPourJournal(corps, 200)}}),
                         libelle);
        else
            debug->debug(
                traduire(QStringLiteral("logs_debug.reponse_multipart_binaire"),
                         {{QStringLiteral("code"), reponse.statut}, {QStringLiteral("taille"), reponse.corps.size()}}),
                libelle);

        if (reponse.statut != 200 && reponse.statut != 201) {
            // The body is masked before it is cut to 300 characters. Cutting first could split a
            // secret so that the masking no longer recognised it.
            debug->erreur(traduire(QStringLiteral("erreurs.erreur_upload_image_http"),
                                   {{QStringLiteral("code"), reponse.statut},
                                    {QStringLiteral("reponse"), corpsEntierMasqueApi(corps).left(300)}}),
                          libelle);
            // Thrown inside the try, so the catch below logs it as well: a refused upload leaves
            // two error entries, the first with the body and the second with the exception's text.
            throw ApiException(traduire(QStringLiteral("erreurs.erreur_http"),
                                        {{QStringLiteral("erreur"), QStringLiteral("Upload image")},
                                         {QStringLiteral("code"), reponse.statut}}),
                               reponse.statut);
        }
        // Only the CDATA form is accepted here, so bare digits give no id. An empty result means
        // the upload was accepted but its id is unknown; failures throw.
        co_return xml ? idReponseXmlApi(corps, false) : std::nullopt;
    } catch (...) {
        const QString texte = _masquerClesUrl(texteErreur(std::current_exception()));
        debug->erreur(traduire(QStringLiteral("erreurs.erreur_upload_image"), {{QStringLiteral("details"), texte}}),
                      libelle, std::nullopt, texte);
        // Unlike the delete, the upload passes the original exception on, so the caller must
        // handle it.
        throw;
    }
}
