/*
 * Tries a server profile against its shop and turns the outcome into a result with a verdict, a
 * category count, a duration and technical details. The API test branches on the profile's type to
 * the web service or the Admin API, and both count the categories of the JSON answer with the same
 * method; the SQL test opens a connection, counts rows and closes it. Exceptions are kept in an
 * exception_ptr and dealt with after the try block, where their text is searched for known markers
 * to choose a translated verdict. The database thread is the one thing kept from one test to the
 * next.
 */
#include "services/utils/service_test_connexion.h"

#include "config/exceptions.h"
#include "donnees/workers/api/helper_worker_api.h"
#include "donnees/workers/mysql/helper_worker_mysql.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/json_ordonne.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

const QString sourceTestConnexion = QStringLiteral("ServiceTestConnexion");

// The address as stored, trimmed, without one trailing "/".
QString baseAdresseTest(const QString& adresse)
{
    // Callers append paths that begin with "/", so the final one is dropped to avoid doubling it.
    // An address made of "/" alone becomes empty and then counts as missing.
    const QString nette = adresse.trimmed();
    return nette.endsWith(u'/') ? nette.chopped(1) : nette;
}

// Texts of an answer or an error as they may be shown or logged: no web-service key.
QString sansCleTest(const QString& texte)
{
    return HelperWorkerApi::_masquerClesUrl(texte);
}

// The first of the markers that the text holds (case-sensitive), each with its verdict.
QString verdictTestParMarqueur(const QString& texte, const QList<QPair<QString, QString>>& marqueurs, const QString& sinon)
{
    // The order of the list decides: a text that holds two markers gets the verdict of the earlier
    // pair.
    for (const auto& [marqueur, verdict] : marqueurs) {
        if (texte.contains(marqueur))
            return verdict;
    }
    return sinon;
}

bool estObjetJsonTest(const QVariant& valeur)
{
    // lireJson hands a JSON object over as a Ligne. The exact type is compared, so a list, a plain
    // value or an invalid QVariant gives false, and value<Ligne>() may be called once this is
    // true.
    return valeur.typeId() == qMetaTypeId<Ligne>();
}

// A 500 of a shop that answers despite PHP warnings: an "errors" list with such a message.
bool estAvertissementPhp(const Ligne& objet)
{
    // Fragments of PHP messages, matched case-sensitively anywhere in the text. One matching entry
    // is enough, even if the list also holds other errors.
    static const QStringList indices = {QStringLiteral("[PHP Warning"), QStringLiteral("[PHP Notice"),
                                        QStringLiteral("array_filter()"), QStringLiteral("Trying to access array offset")};
    const QVariant erreurs = objet.valeur(QStringLiteral("errors"));
    if (erreurs.typeId() != QMetaType::QVariantList)
        return false;
    for (const QVariant& erreur : erreurs.toList()) {
        // An entry that is not an object has no "message" to read; it is passed over and the
        // search goes on.
        if (!estObjetJsonTest(erreur))
            continue;
        const QString message = lecture::texte(erreur.value<Ligne>().valeur(QStringLiteral("message")));
        for (const QString& indice : indices) {
            if (message.contains(indice))
                return true;
        }
    }
    return false;
}

// The duration is read here, when the result is built, so it covers everything awaited since the
// stopwatch was started. The caller must have started it.
ResultatTestConnexion resultatTestConnexionFait(bool succes, QString message, std::optional<qint64> nombre, const QElapsedTimer& chrono,
                                   QString details)
{
    return ResultatTestConnexion{.succes = succes,
                                 .message = std::move(message),
                                 .nombreCategories = nombre,
                                 .tempsReponseMs = chrono.elapsed(),
                                 .detailsTechniques = std::move(details)};
}

// Says whether a credential is filled in, so that the details can report on it without holding its
// value.
QString etatRenseigneOAuth(bool renseigne)
{
    return renseigne ? QStringLiteral("OK") : QStringLiteral("VIDE");
}

// An absent value and an empty one count alike as missing. The text is not trimmed, so a value
// made of spaces counts as filled in.
bool estRenseigneOAuth(const std::optional<QString>& valeur)
{
    return valeur && !valeur->isEmpty();
}

} // namespace

ServiceTestConnexion::ServiceTestConnexion(std::shared_ptr<ServiceDebug> debug, OptionsConnexionMysql options)
    : _debug(std::move(debug)), _options(options)
{
}

ServiceTestConnexion::~ServiceTestConnexion() = default;

// Checks the profile, sends one request, then decides in this order: an exception fails, a 200
// succeeds, a 500 whose body reports PHP warnings succeeds with a remark, and any other status
// fails with a verdict chosen by its code.
QCoro::Task<ResultatTestConnexion> ServiceTestConnexion::testerConnexionApi(Serveur serveur)
{
    QElapsedTimer chrono;
    chrono.start();
    // The running stopwatch is passed by value; the copy keeps its starting point, so the reported
    // time still counts from the entry into this method.
    if (serveur.typeApi == TypeApi::adminApi)
        co_return co_await _testerConnexionAdminApi(std::move(serveur), chrono);

    const QString base = baseAdresseTest(serveur.urlApi);
    // Stops before any request when the address or the key is missing. The details give the
    // address as it was typed, but of the key just whether it is defined.
    if (base.isEmpty() || serveur.cleApi.isEmpty()) {
        const QString cle = serveur.cleApi.isEmpty() ? traduire(QStringLiteral("serveurs.cle_vide"))
                                                     : traduire(QStringLiteral("serveurs.cle_definie"));
        co_return resultatTestConnexionFait(false, traduire(QStringLiteral("serveurs.url_api_manquante")), std::nullopt, chrono,
                               traduire(QStringLiteral("serveurs.details_url_cle"),
                                        {{QStringLiteral("url"), serveur.urlApi}, {QStringLiteral("cle"), cle}}));
    }

    // The key percent-encoded ("+", "&" or "#" in it stay part of it), and last.
    QUrl url(base + QStringLiteral("/categories"));
    QUrlQuery requete;
    // The PrestaShop web service answers in XML unless JSON is asked for, and the counting below
    // reads JSON.
    requete.addQueryItem(QStringLiteral("output_format"), QStringLiteral("JSON"));
    requete.addQueryItem(QStringLiteral("ws_key"), QString::fromLatin1(QUrl::toPercentEncoding(serveur.cleApi)));
    url.setQuery(requete);
    RequeteHttp demande;
    // FullyEncoded keeps the escapes made above: a key "a+b" leaves as ws_key=a%2Bb. With a bare
    // "+", a server would read a space and refuse the key.
    demande.url = url.toString(QUrl::FullyEncoded);
    // A shop may redirect, for instance from http to https; without this the redirect's own status
    // would be judged below and reported as a failure.
    demande.suivreRedirections = true;

    ReponseHttp reponse;
    std::exception_ptr echec;
    try {
        reponse = co_await HelperWorkerApi::envoyer(demande);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec) {
        // The request address carries the key, so an error text that quotes the address is masked
        // before it is logged, searched or returned.
        const QString texte = sansCleTest(texteErreur(echec));
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_test_connexion_api"), {{QStringLiteral("erreur"), texte}}),
                       sourceTestConnexion, std::nullopt, texte);
        // The verdict rests on the wording of the error text. When no marker is found, the general
        // failure verdict is used, and the masked text still goes into the details.
        const QString verdict = verdictTestParMarqueur(
            texte,
            {{QStringLiteral("SocketException"), traduire(QStringLiteral("serveurs.erreur_serveur_inaccessible"))},
             {QStringLiteral("TimeoutException"), traduire(QStringLiteral("serveurs.erreur_timeout_connexion"))},
             {QStringLiteral("FormatException"), traduire(QStringLiteral("serveurs.erreur_url_invalide"))},
             {QStringLiteral("HandshakeException"), traduire(QStringLiteral("serveurs.erreur_ssl_tls"))}},
            traduire(QStringLiteral("serveurs.connexion_api_echouee")));
        co_return resultatTestConnexionFait(false, verdict, std::nullopt, chrono, texte);
    }

    const QString corps = reponse.texte();
    // The status alone decides the success; the count is information added to it, and may be 0.
    if (reponse.statut == 200) {
        const qint64 nombre = _compterCategoriesApi(corps);
        _debug->succes(traduire(QStringLiteral("erreurs.test_api_categories_trouvees"), {{QStringLiteral("count"), nombre}}),
                       sourceTestConnexion);
        co_return resultatTestConnexionFait(true, traduire(QStringLiteral("serveurs.connexion_api_reussie"),
                                                        {{QStringLiteral("count"), nombre}, {QStringLiteral("nombre"), nombre}}),
                               nombre, chrono, QStringLiteral("HTTP %1 - %2").arg(reponse.statut).arg(reponse.raison));
    }

    // A shop can send its data with a status of 500 when PHP prints warnings, so the body is
    // examined before the answer is refused. A body that cannot be read is logged, and one without
    // a PHP warning is not; both then go on to the ordinary failure below.
    if (reponse.statut == 500 && !corps.isEmpty()) {
        QString erreurLecture;
        const QVariant json = lireJson(reponse.corps, &erreurLecture);
        if (!json.isValid()) {
            _debug->erreur(traduire(QStringLiteral("erreurs.test_api_erreur_decodage_json"), {{QStringLiteral("erreur"), erreurLecture}}),
                           sourceTestConnexion, std::nullopt, erreurLecture);
        } else if (estObjetJsonTest(json) && estAvertissementPhp(json.value<Ligne>())) {
            // Counting depends on a "categories" key here, so a body with nothing but "errors"
            // gives 0 without going through the other shapes the counter knows.
            const qint64 nombre =
                json.value<Ligne>().contient(QStringLiteral("categories")) ? _compterCategoriesApi(corps) : 0;
            _debug->succes(traduire(QStringLiteral("erreurs.test_api_succes_avec_warnings"), {{QStringLiteral("count"), nombre}}),
                           sourceTestConnexion);
            const QString details = traduire(QStringLiteral("serveurs.details_http_500_php"));
            // The API did answer, so this is still a success, but the count is left unset rather
            // than given as 0. With 3 categories the result below carries 3.
            if (nombre < 1)
                co_return resultatTestConnexionFait(true, traduire(QStringLiteral("serveurs.api_accessible_sans_categories")), std::nullopt,
                                       chrono, details);
            co_return resultatTestConnexionFait(true, traduire(QStringLiteral("serveurs.api_accessible_avertissements"),
                                                  {{QStringLiteral("nombre"), nombre}}),
                                   nombre, chrono, details);
        }
    }

    _debug->erreur(traduire(QStringLiteral("erreurs.test_api_erreur_http"), {{QStringLiteral("code"), reponse.statut}}),
                   sourceTestConnexion);
    // Exact codes come first, then the whole range from 500 up. Anything else, such as 429, gets
    // the general verdict. A 500 arrives here when its body was empty, unreadable or free of PHP
    // warnings.
    QString verdict;
    if (reponse.statut == 401)
        verdict = traduire(QStringLiteral("serveurs.erreur_authentification_api"));
    else if (reponse.statut == 404)
        verdict = traduire(QStringLiteral("serveurs.erreur_api_introuvable"));
    else if (reponse.statut == 403)
        verdict = traduire(QStringLiteral("serveurs.erreur_acces_interdit_api"));
    else if (reponse.statut >= 500)
        verdict = traduire(QStringLiteral("serveurs.erreur_serveur_prestashop"));
    else
        verdict = traduire(QStringLiteral("serveurs.connexion_api_echouee"));
    // An error page may repeat the requested address with its key, so the body is masked before it
    // is shown.
    const QString corpsMontre = sansCleTest(corps);
    // Without a body, the reason phrase of the status is all there is to show. A 404 with a body
    // shows that body alone, while a 503 with a body shows the code as well.
    QString details = corps.isEmpty() ? reponse.raison : corpsMontre;
    if (reponse.statut >= 500 && !corps.isEmpty())
        details = traduire(QStringLiteral("serveurs.details_reponse_serveur"),
                           {{QStringLiteral("code"), reponse.statut}, {QStringLiteral("response"), corpsMontre}});
    co_return resultatTestConnexionFait(false,
                           traduire(QStringLiteral("messages_services.erreur_http"),
                                    {{QStringLiteral("erreur"), verdict}, {QStringLiteral("code"), reponse.statut}}),
                           std::nullopt, chrono, details);
}

// Works in two steps, a token and then the categories read with it. A token answer that cannot be
// read sets jetonIllisible; any other exception from either step lands in echec. The stopwatch was
// started by the caller, so the time spent on getting the token is counted.
QCoro::Task<ResultatTestConnexion> ServiceTestConnexion::_testerConnexionAdminApi(Serveur serveur, QElapsedTimer chrono)
{
    // The Admin API lives under the shop's address, where the request frame reaches it.
    const QString base = baseAdresseTest(serveur.adresse);
    // All three values are needed. The details mark each as OK or VIDE, so the user sees which one
    // is missing while no secret is shown.
    if (base.isEmpty() || !estRenseigneOAuth(serveur.clientId) || !estRenseigneOAuth(serveur.clientSecret))
        co_return resultatTestConnexionFait(false, traduire(QStringLiteral("serveurs.erreur_credentials_oauth_manquants")), std::nullopt,
                               chrono,
                               traduire(QStringLiteral("serveurs.details_credentials_oauth"),
                                        {{QStringLiteral("url"), etatRenseigneOAuth(!base.isEmpty())},
                                         {QStringLiteral("client_id"), etatRenseigneOAuth(estRenseigneOAuth(serveur.clientId))},
                                         {QStringLiteral("client_secret"), etatRenseigneOAuth(estRenseigneOAuth(serveur.clientSecret))}}));

    std::exception_ptr echec;
    bool jetonIllisible = false;
    ReponseHttp reponse;
    try {
        _debug->debug(traduire(QStringLiteral("messages_debug.test_oauth_demande_token")), sourceTestConnexion);
        QString jeton;
        // The inner try covers the token request alone. An ErreurFormat thrown by the categories
        // request further down must reach the outer catch, or it would be reported as a token
        // problem.
        try {
            jeton = co_await HelperWorkerApi::obtenirAccessToken(serveur, _debug);
        } catch (const ErreurFormat&) {
            // The shop answered without a token.
            jetonIllisible = true;
        }
        if (!jetonIllisible) {
            _debug->succes(traduire(QStringLiteral("messages_debug.test_oauth_token_obtenu")), sourceTestConnexion);
            RequeteHttp demande;
            demande.url = base + QStringLiteral("/admin-api/categories");
            // The token travels in a header and not in the address, so a text that quotes the
            // address does not contain it.
            demande.entetes = {{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + jeton},
                               {QStringLiteral("Accept"), QStringLiteral("application/json")}};
            demande.suivreRedirections = true;
            reponse = co_await HelperWorkerApi::envoyer(demande);
        }
    } catch (...) {
        echec = std::current_exception();
    }

    // Must come before the status is read: no categories request was sent in this case, and
    // reponse is still in its initial state.
    if (jetonIllisible)
        co_return resultatTestConnexionFait(false, traduire(QStringLiteral("serveurs.erreur_echec_token_oauth")), std::nullopt, chrono,
                               traduire(QStringLiteral("serveurs.details_token_invalide")));
    if (echec) {
        const QString texte = sansCleTest(texteErreur(echec));
        _debug->erreur(traduire(QStringLiteral("messages_debug.erreur_test_admin_api"), {{QStringLiteral("erreur"), texte}}),
                       sourceTestConnexion, std::nullopt, texte);
        QString verdict;
        // A refusal of the credentials is looked for before the network markers, so a text holding
        // both "401" and "TimeoutException" is reported as wrong credentials. "401" is searched
        // anywhere in the text.
        if (texte.contains(QLatin1String("401")) || texte.contains(QLatin1String("Unauthorized")))
            verdict = traduire(QStringLiteral("serveurs.erreur_oauth_credentials_invalides"));
        else
            verdict = verdictTestParMarqueur(
                texte,
                {{QStringLiteral("TimeoutException"), traduire(QStringLiteral("serveurs.erreur_timeout_serveur"))},
                 {QStringLiteral("SocketException"), traduire(QStringLiteral("serveurs.erreur_reseau_serveur"))}},
                traduire(QStringLiteral("serveurs.erreur_connexion_admin_api_echouee")));
        co_return resultatTestConnexionFait(false, verdict, std::nullopt, chrono, texte);
    }

    // Stricter than the web-service test: any status but 200 fails, a 500 with PHP warnings
    // included. The body, masked, becomes the details.
    if (reponse.statut != 200)
        co_return resultatTestConnexionFait(false, traduire(QStringLiteral("serveurs.erreur_api_http"), {{QStringLiteral("code"), reponse.statut}}),
                               std::nullopt, chrono,
                               traduire(QStringLiteral("serveurs.details_requete_api_echouee"),
                                        {{QStringLiteral("body"), sansCleTest(reponse.texte())}}));
    const qint64 nombre = _compterCategoriesApi(reponse.texte());
    _debug->succes(traduire(QStringLiteral("messages_debug.test_admin_api_reussi"), {{QStringLiteral("count"), nombre}}),
                   sourceTestConnexion);
    co_return resultatTestConnexionFait(true,
                           traduire(QStringLiteral("serveurs.connexion_admin_api_reussie"),
                                    {{QStringLiteral("count"), nombre}, {QStringLiteral("nombre"), nombre}}),
                           nombre, chrono,
                           traduire(QStringLiteral("serveurs.details_token_oauth_valide"), {{QStringLiteral("code"), reponse.statut}}));
}

// Tries the known shapes of an answer in turn, and the first that fits gives the count. It does
// not throw on an unexpected shape but returns 0, so the callers can use the number without a
// check.
qint64 ServiceTestConnexion::_compterCategoriesApi(const QString& corps)
{
    QString erreurLecture;
    // lireJson reads bytes, so the decoded text is turned back into UTF-8.
    const QVariant json = lireJson(corps.toUtf8(), &erreurLecture);
    if (!json.isValid()) {
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_analyse_donnees"),
                                {{QStringLiteral("details"), QStringLiteral("réponse API: ") + erreurLecture}}),
                       sourceTestConnexion);
        return 0;
    }
    // A list at the top is counted whole, without looking at ids: a list of 5 entries gives 5,
    // whatever they hold.
    if (json.typeId() == QMetaType::QVariantList)
        return json.toList().size();
    // A bare number or text is valid JSON but holds no categories; it counts 0 and nothing is
    // logged.
    if (!estObjetJsonTest(json))
        return 0;
    const Ligne objet = json.value<Ligne>();
    const QVariant categories = objet.valeur(QStringLiteral("categories"));
    // Once "categories" is a list, its count is final, even when it is 0; "category" is consulted
    // when "categories" is absent or of another type. Ids 1, 2, 3 and 7 give 2.
    if (categories.typeId() == QMetaType::QVariantList) {
        qint64 nombre = 0;
        for (const QVariant& element : categories.toList()) {
            if (!estObjetJsonTest(element))
                continue;
            // The id is read as text and then converted, and toLongLong gives 0 for text that is
            // not a whole number, so an entry without a usable id is left out.
            const QString id = lecture::texte(element.value<Ligne>().valeur(QStringLiteral("id")));
            if (id.toLongLong() > 2)
                ++nombre;
        }
        return nombre;
    }
    const QVariant category = objet.valeur(QStringLiteral("category"));
    if (category.typeId() == QMetaType::QVariantList)
        return category.toList().size();
    return 0;
}

// Opens, counts and closes, then reports. The connection is closed before the outcome is looked
// at, so a failed count goes through the same closing as a successful one.
QCoro::Task<ResultatTestConnexion> ServiceTestConnexion::testerConnexionSql(Serveur serveur)
{
    QElapsedTimer chrono;
    chrono.start();
    // Created once and kept in the service, so that later tests use the same thread instead of
    // starting another.
    if (!_fil)
        _fil = std::make_shared<FilMysql>();

    // Declared outside the try block so that it can still be closed after a failure. The exception
    // is set aside because C++ forbids co_await inside a catch handler, and closing has to be
    // awaited.
    std::shared_ptr<ConnexionMysql> connexion;
    qint64 nombre = 0;
    std::exception_ptr echec;
    try {
        connexion = co_await ConnexionMysql::ouvrir(_fil, serveur, _options);
        nombre = co_await _compterCategoriesSql(connexion, serveur.prefixeTable);
    } catch (...) {
        echec = std::current_exception();
    }
    // Null when the opening itself failed; there is then nothing to close.
    if (connexion)
        co_await connexion->fermer();

    // Used for the success details alone; the query builds its own table name. A prefix "ps_"
    // gives "ps_category".
    const QString table = serveur.prefixeTable + QStringLiteral("category");
    if (!echec) {
        _debug->succes(traduire(QStringLiteral("messages_debug.test_sql_reussi_categories"), {{QStringLiteral("count"), nombre}}),
                       sourceTestConnexion);
        co_return resultatTestConnexionFait(true, traduire(QStringLiteral("serveurs.connexion_sql_reussie"),
                                                        {{QStringLiteral("count"), nombre}, {QStringLiteral("nombre"), nombre}}),
                               nombre, chrono,
                               traduire(QStringLiteral("serveurs.details_connexion_mysql_etablie"), {{QStringLiteral("table"), table}}));
    }

    const QString texte = texteErreur(echec);
    _debug->erreur(traduire(QStringLiteral("erreurs.erreur_test_connexion_sql"), {{QStringLiteral("erreur"), texte}}),
                   sourceTestConnexion, std::nullopt, texte);
    // A time-out is written "timeout" by the client, "TimeoutException" by our own marker.
    const QString verdict = verdictTestParMarqueur(
        texte,
        {{QStringLiteral("Connection refused"), traduire(QStringLiteral("serveurs.erreur_connexion_mysql"))},
         {QStringLiteral("Access denied"), traduire(QStringLiteral("serveurs.erreur_acces_refuse"))},
         {QStringLiteral("Unknown database"), traduire(QStringLiteral("serveurs.erreur_base_donnees_introuvable"))},
         {QStringLiteral("timeout"), traduire(QStringLiteral("serveurs.erreur_timeout_connexion"))},
         {QStringLiteral("TimeoutException"), traduire(QStringLiteral("serveurs.erreur_timeout_connexion"))}},
        traduire(QStringLiteral("serveurs.connexion_sql_echouee")));
    // The details repeat the settings used, so that the user can compare them with the shop's own;
    // the password is deliberately absent from them and must stay so.
    co_return resultatTestConnexionFait(false, verdict, std::nullopt, chrono,
                           traduire(QStringLiteral("serveurs.details_erreur_connexion_sql"),
                                    {{QStringLiteral("serveur"), serveur.adresse + u':' + QString::number(serveur.portMysql)},
                                     {QStringLiteral("base"), serveur.nomBaseDonnees},
                                     {QStringLiteral("utilisateur"), serveur.utilisateurMysql},
                                     {QStringLiteral("prefixe"), serveur.prefixeTable},
                                     {QStringLiteral("erreur"), texte}}));
}

// Runs the count on a connection that the caller opened and will close, whether this returns or
// throws.
QCoro::Task<qint64> ServiceTestConnexion::_compterCategoriesSql(std::shared_ptr<ConnexionMysql> connexion, QString prefixe)
{
    // The limit of 2 is the same as in the count of an API answer, so the root and home categories
    // are left out of both.
    const QString requete = QStringLiteral("SELECT COUNT(*) AS total FROM %1 WHERE id_category > 2")
                                .arg(HelperWorkerMysql::table(prefixe, QStringLiteral("category")));
    ResultatMysql resultat;
    std::exception_ptr echec;
    try {
        resultat = co_await HelperWorkerMysql::executerRequeteAvecLogs(connexion, requete, _debug, sourceTestConnexion);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec) {
        // In lower case, so that the case of the server's message does not matter. MySQL's "Table
        // 'shop.ps_category' doesn't exist" holds both "table" and "exist", and becomes an error
        // that names the expected table, which points to a wrong prefix.
        const QString texte = texteErreur(echec).toLower();
        if (texte.contains(QLatin1String("table"))
            && (texte.contains(QLatin1String("exist")) || texte.contains(QLatin1String("unknown"))))
            throw ErreurSimple(traduire(QStringLiteral("erreurs.table_inexistante_bdd"),
                                        {{QStringLiteral("table"), prefixe + QStringLiteral("category")}}));
        // Other errors go on unchanged, since the caller searches their text for its own markers.
        std::rethrow_exception(echec);
    }
    // COUNT(*) normally gives one row; this guards the reading of the first row against an empty
    // result.
    if (resultat.estVide())
        co_return 0;
    co_return lecture::entier(resultat.premiere().valeur(QStringLiteral("total")));
}
