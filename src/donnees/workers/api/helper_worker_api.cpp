#include "donnees/workers/api/helper_worker_api.h"

#include "config/exceptions.h"
#include "donnees/workers/api/contexte_serveur_api.h"
#include "donnees/workers/api/lecture_anticipee_api.h"
#include "donnees/workers/api/suivi_elements_ecartes.h"
#include "donnees/workers/commun/echec_reseau.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/date_heure.h"
#include "plateforme/json_ordonne.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

#include <QCryptographicHash>
#include <QCoreApplication>
#include <QHttpMultiPart>
#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace {

const QString sourceHelperWorkerApi = QStringLiteral("HelperWorkerApi");

// The frame's state, on the UI thread only.
DelaisRequetesApi delaisRequetesApi;

struct JetonAdminApi {
    QString jeton;
    DateHeure expiration;
    // What the token was obtained for: a profile that now names another shop or client must
    // not send it there, and one whose secret changed must prove the new one (a connection
    // test with a wrong secret must not pass on a token of the right one). The secret is kept
    // as its digest only.
    QString adresse;
    QString clientId;
    QByteArray empreinteSecret;
};

QByteArray empreinteSecretAdminApi(const Serveur& serveur)
{
    return QCryptographicHash::hash(serveur.clientSecret.value_or(QString()).toUtf8(), QCryptographicHash::Sha256);
}

QHash<QString, JetonAdminApi>& jetonsAdminApi()
{
    static QHash<QString, JetonAdminApi> jetons;
    return jetons;
}

QPointer<QNetworkAccessManager>& gestionnaireReseauApiProcessus()
{
    static QPointer<QNetworkAccessManager> gestionnaire;
    return gestionnaire;
}

void supprimerGestionnaireReseauApi()
{
    delete gestionnaireReseauApiProcessus().data();
}

// One manager for the process. It goes first in the application's teardown: as a child of
// the application it would go only once the application's own state is gone, while its HTTP
// thread may still deliver an event through it.
QNetworkAccessManager* gestionnaireReseauApi()
{
    QPointer<QNetworkAccessManager>& gestionnaire = gestionnaireReseauApiProcessus();
    if (!gestionnaire) {
        gestionnaire = new QNetworkAccessManager;
        qAddPostRoutine(supprimerGestionnaireReseauApi);
    }
    return gestionnaire;
}

struct SuppressionDiffereeReponse {
    void operator()(QNetworkReply* reponse) const { reponse->deleteLater(); }
};

// Query names and values: everything but letters, digits, "-._~" and the characters that
// keep filters readable is percent-encoded, so a value never adds or splits a parameter.
QString encoderComposantRequete(const QString& texte)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(texte, QByteArrayLiteral("[]|,:")));
}

QString sansBarreFinaleApi(const QString& adresse)
{
    return adresse.endsWith(u'/') ? adresse.chopped(1) : adresse;
}

QString joindreParametresApi(const ParametresApi& parametres)
{
    QStringList paires;
    for (const auto& [nom, valeur] : parametres)
        paires.append(encoderComposantRequete(nom) + u'=' + encoderComposantRequete(valeur));
    return paires.join(u'&');
}

// The selected shop as the application holds it in memory; nothing when no context is
// registered yet or it cannot tell.
std::optional<int> boutiqueSelectionneeEnMemoire()
{
    if (!LocalisateurServices::instance().estEnregistre<ContexteServeurApi>())
        return std::nullopt;
    return obtenirInstance<ContexteServeurApi>()->boutiqueSelectionnee();
}

// A token's announced life in seconds, within 0 … dureeJetonMaxSecondes: any JSON number,
// whole or not (3600.0, 1e13, 2^63), or a text holding one; none when it is neither.
std::optional<qint64> dureeJetonAnnonceeApi(const QVariant& valeur)
{
    std::optional<double> secondes;
    if (const std::optional<qint64> entier = lecture::entierStrict(valeur))
        return std::clamp<qint64>(*entier, 0, HelperWorkerApi::dureeJetonMaxSecondes);
    if (valeur.typeId() == QMetaType::Double || valeur.typeId() == QMetaType::QString)
        secondes = lecture::reelOptionnel(valeur);
    // NaN compares false both ways: refused with the texts that are no number.
    if (!secondes || !(*secondes == *secondes))
        return std::nullopt;
    return static_cast<qint64>(
        std::clamp<double>(*secondes, 0, static_cast<double>(HelperWorkerApi::dureeJetonMaxSecondes)));
}

bool estObjetJsonApi(const QVariant& valeur)
{
    return valeur.typeId() == qMetaTypeId<Ligne>();
}

bool estListeJsonApi(const QVariant& valeur)
{
    return valeur.typeId() == QMetaType::QVariantList;
}

constexpr int tailleMaxCorpsException = 2000;

bool estJetonDuServeur(const JetonAdminApi& jeton, const Serveur& serveur)
{
    return jeton.adresse == serveur.adresse && jeton.clientId == serveur.clientId.value_or(QString())
           && jeton.empreinteSecret == empreinteSecretAdminApi(serveur);
}

} // namespace

// --- Profile, URLs, headers ---

void HelperWorkerApi::validerConfigurationApi(const Serveur& serveur)
{
    if (serveur.typeApi == TypeApi::adminApi) {
        const bool complet = !serveur.adresse.isEmpty() && serveur.clientId && !serveur.clientId->isEmpty() &&
                             serveur.clientSecret && !serveur.clientSecret->isEmpty();
        if (!complet)
            throw ConfigurationException(traduire(QStringLiteral("erreurs.configuration_admin_api_manquante")));
        return;
    }
    if (serveur.urlApi.isEmpty() || serveur.cleApi.isEmpty())
        throw ConfigurationException(traduire(QStringLiteral("erreurs.configuration_api_manquante")));
}

QString HelperWorkerApi::construireUrlApi(const Serveur& serveur, const QString& chemin, const ParametresApi& params,
                                          bool ignorerBoutique)
{
    ParametresApi parametres = params;
    if (ignorerBoutique) {
        if (!parametres.contient(QStringLiteral("id_shop")))
            parametres.inserer(QStringLiteral("id_shop_group"), QStringLiteral("0"));
    } else if (const std::optional<int> boutique = boutiqueSelectionneeEnMemoire(); boutique && *boutique != 0) {
        parametres.inserer(QStringLiteral("id_shop"), QString::number(*boutique));
    }
    return construireUrlApiSansBoutique(serveur, chemin, parametres);
}

QString HelperWorkerApi::construireUrlApiSansBoutique(const Serveur& serveur, const QString& chemin,
                                                      const ParametresApi& parametres)
{
    if (serveur.typeApi == TypeApi::adminApi) {
        QString url = sansBarreFinaleApi(serveur.adresse) + QStringLiteral("/admin-api/") + chemin;
        if (!parametres.estVide())
            url += u'?' + joindreParametresApi(parametres);
        return url;
    }
    QString url = sansBarreFinaleApi(serveur.urlApi) + u'/' + chemin + u'?';
    if (!parametres.estVide())
        url += joindreParametresApi(parametres) + u'&';
    return url + QStringLiteral("ws_key=") + encoderComposantRequete(serveur.cleApi);
}

QString HelperWorkerApi::construireUrlGetJson(const Serveur& serveur, const QString& chemin,
                                              const ParametresApi& params, bool displayFull, bool ignorerBoutique)
{
    if (serveur.typeApi == TypeApi::adminApi)
        return construireUrlApi(serveur, chemin, params, ignorerBoutique);
    ParametresApi parametres{{QStringLiteral("output_format"), QStringLiteral("JSON")}};
    if (displayFull)
        parametres.inserer(QStringLiteral("display"), QStringLiteral("full"));
    for (const auto& [nom, valeur] : params)
        parametres.inserer(nom, valeur);
    return construireUrlApi(serveur, chemin, parametres, ignorerBoutique);
}

EntetesHttp HelperWorkerApi::headersXml()
{
    return {{QStringLiteral("Content-Type"), QStringLiteral("application/xml")}};
}

EntetesHttp HelperWorkerApi::headersJson()
{
    return {{QStringLiteral("Accept"), QStringLiteral("application/json")}};
}

QCoro::Task<EntetesHttp> HelperWorkerApi::construireHeaders(Serveur serveur, std::shared_ptr<ServiceDebug> debug)
{
    if (serveur.typeApi != TypeApi::adminApi)
        co_return headersJson();
    const QString jeton = co_await obtenirAccessToken(serveur, debug);
    co_return EntetesHttp{{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + jeton},
                          {QStringLiteral("Content-Type"), QStringLiteral("application/json")},
                          {QStringLiteral("Accept"), QStringLiteral("application/json")}};
}

QCoro::Task<QString> HelperWorkerApi::obtenirAccessToken(Serveur serveur, std::shared_ptr<ServiceDebug> debug)
{
    // The frame's own token for this server, unless the profile now names another shop or
    // client; while the frame has none, the one the profile holds.
    std::optional<JetonAdminApi> connu;
    const auto it = jetonsAdminApi().constFind(serveur.identifiant);
    if (it != jetonsAdminApi().constEnd()) {
        if (estJetonDuServeur(*it, serveur))
            connu = *it;
    } else if (serveur.accessToken && serveur.tokenExpiration) {
        connu = JetonAdminApi{*serveur.accessToken, *serveur.tokenExpiration, {}, {}, {}};
    }
    if (connu && connu->expiration > DateHeure::maintenant().ajouterSecondes(margeJetonSecondes))
        co_return connu->jeton;

    debug->debug(traduire(QStringLiteral("messages_debug.demande_token_oauth")), sourceHelperWorkerApi);
    try {
        const QByteArray formulaire =
            "client_id=" + QUrl::toPercentEncoding(serveur.clientId.value_or(QString())) + "&client_secret=" +
            QUrl::toPercentEncoding(serveur.clientSecret.value_or(QString())) + "&grant_type=client_credentials";
        const RequeteHttp requete{
            .methode = "POST",
            .url = serveur.adresse + QStringLiteral("/admin-api/access_token"),
            .entetes = {{QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded")}},
            .corps = formulaire,
        };
        const QString libelle = QStringLiteral("HelperWorkerApi.obtenirAccessToken");
        const ReponseHttp reponse = co_await executerRequete(requete, debug, libelle);
        if (reponse.statut != 200)
            throw ApiException(traduire(QStringLiteral("erreurs.erreur_oauth_http"),
                                        {{QStringLiteral("code"), reponse.statut},
                                         {QStringLiteral("body"), _corpsPourJournal(reponse.texte(), 200)}}),
                               reponse.statut);

        const QVariant json = lireJson(reponse.corps);
        const Ligne objet = estObjetJsonApi(json) ? json.value<Ligne>() : Ligne();
        const QVariant jeton = objet.valeur(QStringLiteral("access_token"));
        // Whatever the answer says, a token is kept at most a year; a negative life is an
        // expired token, good for this call only.
        const std::optional<qint64> dureeAnnoncee = dureeJetonAnnonceeApi(objet.valeur(QStringLiteral("expires_in")));
        if (jeton.typeId() != QMetaType::QString || jeton.toString().isEmpty() || !dureeAnnoncee)
            throw ErreurFormat(traduire(QStringLiteral("erreurs.reponse_token_oauth_invalide")));
        const qint64 duree = *dureeAnnoncee;

        jetonsAdminApi().insert(serveur.identifiant,
                                JetonAdminApi{jeton.toString(), DateHeure::maintenant().ajouterSecondes(duree),
                                              serveur.adresse, serveur.clientId.value_or(QString()),
                                              empreinteSecretAdminApi(serveur)});
        debug->succes(traduire(QStringLiteral("messages_debug.token_oauth_obtenu"), {{QStringLiteral("expires"), duree}}),
                      sourceHelperWorkerApi);
        co_return jeton.toString();
    } catch (...) {
        debug->erreur(traduire(QStringLiteral("messages_debug.erreur_obtention_token_oauth"),
                               {{QStringLiteral("erreur"), _masquerClesUrl(texteErreur(std::current_exception()))}}),
                      sourceHelperWorkerApi);
        throw;
    }
}

QString HelperWorkerApi::_corpsPourJournal(const QString& corps, int max)
{
    // Only the start is kept: a large answer is masked on its start alone, with room beyond
    // the cut for a secret that begins before it to be recognised whole.
    const qsizetype marge = 4096;
    const QString debut = corps.size() > max + marge ? corps.left(max + marge) : corps;
    return couper(_masquerClesUrl(masquerSecretsCorps(debut)), max);
}

QString HelperWorkerApi::_corpsPourJournal(const QByteArray& corps, int max)
{
    // A UTF-16 unit takes at most three bytes: that many bytes (and a cut sequence's own)
    // decode to at least the start the text form keeps.
    const qsizetype unites = max + qsizetype(4096);
    const QString debut = QString::fromUtf8(corps.left(3 * unites + 4)).left(unites);
    return _corpsPourJournal(debut, max);
}

qsizetype HelperWorkerApi::longueurTexteUtf8(const QByteArray& corps)
{
    // Every byte that starts a sequence gives one unit, a four-byte sequence two. Counted
    // without a branch, so that the compiler takes many bytes at once: every answer's first
    // batch is measured for its log line.
    qsizetype longueur = 0;
    for (const char c : corps) {
        const auto octet = static_cast<unsigned char>(c);
        longueur += qsizetype((octet & 0xC0) != 0x80) + qsizetype(octet >= 0xF0);
    }
    return longueur;
}

// --- Exchanges ---

namespace {

constexpr int redirectionsSuiviesMax = 5;

// The body of a creation, read once: once any byte of it was taken it cannot be rewound, so
// the network layer, which sends a request again on a connection closed before the answer,
// fails it instead (ContentReSendError) and the shop never receives the creation twice. A
// connection found closed before any of the body was read may still send it: nothing had left.
class CorpsEnvoiUnique : public QIODevice {
public:
    CorpsEnvoiUnique(QByteArray octets, QObject* parent) : QIODevice(parent), _octets(std::move(octets))
    {
        open(QIODevice::ReadOnly);
    }
    qint64 size() const override { return _octets.size(); }
    bool reset() override { return !_lu && QIODevice::reset(); }
    bool seek(qint64 position) override { return (!_lu || position == pos()) && QIODevice::seek(position); }

protected:
    qint64 readData(char* donnees, qint64 max) override
    {
        const qint64 nombre = std::min<qint64>(max, _octets.size() - pos());
        if (nombre <= 0)
            return 0;
        std::memcpy(donnees, _octets.constData() + pos(), static_cast<size_t>(nombre));
        _lu = true;
        return nombre;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray _octets;
    bool _lu = false;
};

// The multipart form of a request; its file part is read once, as a creation's body.
QHttpMultiPart* formulaireMultipartApi(const FormulaireHttp& formulaire)
{
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    // Names and file names quoted as browsers do: a quote or a line break in a file name
    // cannot end the header or add one.
    const auto entreGuillemetsMultipart = [](QString nom) {
        nom.replace(u'"', QStringLiteral("%22")).replace(u'\r', QStringLiteral("%0D")).replace(u'\n', QStringLiteral("%0A"));
        return u'"' + nom + u'"';
    };
    for (const auto& [nom, valeur] : formulaire.champs) {
        QHttpPart champ;
        champ.setHeader(QNetworkRequest::ContentDispositionHeader,
                        QStringLiteral("form-data; name=") + entreGuillemetsMultipart(nom));
        champ.setBody(valeur.toUtf8());
        multipart->append(champ);
    }
    QHttpPart fichier;
    fichier.setHeader(QNetworkRequest::ContentDispositionHeader,
                      QStringLiteral("form-data; name=") + entreGuillemetsMultipart(formulaire.champFichier) +
                          QStringLiteral("; filename=") + entreGuillemetsMultipart(formulaire.nomFichier));
    fichier.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    fichier.setBodyDevice(new CorpsEnvoiUnique(formulaire.octets, multipart));
    multipart->append(fichier);
    return multipart;
}

// How long one attempt may take: a form's time grows with its file.
std::chrono::milliseconds limiteTentativeApi(const RequeteHttp& requete)
{
    if (!requete.formulaire)
        return delaisRequetesApi.attenteMax;
    constexpr qint64 megaOctet = 1024 * 1024;
    return delaisRequetesApi.attenteMax +
           std::chrono::milliseconds(delaisRequetesApi.parMegaOctetEnvoye.count() * requete.formulaire->octets.size() /
                                     megaOctet);
}

// How many limits a request may wait in the network layer's queue before it is sent.
constexpr int attentesFileMax = 4;

// The time limits of the requests waiting for their answer, by the shop they went to (scheme,
// host, port). A shop that answers one of them has taken up the next one it holds: a shop that
// works on one request at a time would otherwise see those waiting behind in its own queue
// expire, and their retries join that queue behind their first tries.
QHash<QString, QList<QTimer*>>& limitesEnAttenteParBoutique()
{
    static QHash<QString, QList<QTimer*>> limites;
    return limites;
}

QString origineRequeteApi(const QUrl& url)
{
    const QString schema = url.scheme().toLower();
    return schema + QStringLiteral("://") + url.host().toLower() + u':'
           + QString::number(url.port(schema == QLatin1String("https") ? 443 : 80));
}

// One request's limit among those of its shop, while it waits.
class LimiteEnAttente {
public:
    LimiteEnAttente(QString origine, QTimer* minuterie) : _origine(std::move(origine)), _minuterie(minuterie)
    {
        limitesEnAttenteParBoutique()[_origine].append(_minuterie);
    }
    ~LimiteEnAttente()
    {
        auto& limites = limitesEnAttenteParBoutique();
        const auto it = limites.find(_origine);
        if (it == limites.end())
            return;
        it->removeOne(_minuterie);
        if (it->isEmpty())
            limites.erase(it);
    }
    LimiteEnAttente(const LimiteEnAttente&) = delete;
    LimiteEnAttente& operator=(const LimiteEnAttente&) = delete;

    // The shop answered this request: every other one waiting on it counts its limit anew.
    void repondue() const
    {
        for (QTimer* autre : limitesEnAttenteParBoutique().value(_origine)) {
            if (autre != _minuterie && autre->isActive())
                autre->start();
        }
    }

private:
    QString _origine;
    QTimer* _minuterie;
};

// One request and its answer, without following anything, bounded by `limite` from its sending.
QCoro::Task<ReponseHttp> echangerUneFois(RequeteHttp requete, std::chrono::milliseconds limite)
{
    const QUrl url(requete.url);
    const QString schema = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (schema != QLatin1String("http") && schema != QLatin1String("https")))
        throw EchecReseau(NatureEchecReseau::adresseInvalide, HelperWorkerApi::_masquerClesUrl(requete.url));

    QNetworkRequest demande(url);
    for (const auto& [nom, valeur] : requete.entetes)
        demande.setRawHeader(nom.toUtf8(), valeur.toUtf8());
    // Redirects are the frame's to judge; the shop's data is always read fresh.
    demande.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    demande.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    demande.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);

    QNetworkAccessManager* gestionnaire = gestionnaireReseauApi();
    QNetworkReply* envoi = nullptr;
    if (requete.formulaire) {
        // A stalled upload ends long before its whole limit.
        demande.setTransferTimeout(static_cast<int>(delaisRequetesApi.sansProgresMax.count()));
        QHttpMultiPart* multipart = formulaireMultipartApi(*requete.formulaire);
        envoi = gestionnaire->sendCustomRequest(demande, requete.methode, multipart);
        multipart->setParent(envoi);
    } else if (requete.creation) {
        auto* corps = new CorpsEnvoiUnique(requete.corps, nullptr);
        envoi = gestionnaire->sendCustomRequest(demande, requete.methode, corps);
        corps->setParent(envoi);
    } else if (requete.methode == "GET" && requete.corps.isEmpty()) {
        envoi = gestionnaire->get(demande);
    } else {
        envoi = gestionnaire->sendCustomRequest(demande, requete.methode, requete.corps);
    }
    std::unique_ptr<QNetworkReply, SuppressionDiffereeReponse> reponse(envoi);
    QNetworkReply* brute = reponse.get();
    // The reads ahead go once a write's body has gone: the shop has it whole before them.
    if (requete.methode != "GET")
        QObject::connect(brute, &QNetworkReply::uploadProgress, brute, [](qint64 envoyes, qint64 total) {
            if (envoyes == total)
                LectureAnticipeeApi::ecritureEnvoyee();
        });

    // Owned by the reply: the abort can end this coroutine inside the timer's own signal. A
    // peer that sends or takes a byte now and then never stalls: only this ends it. The limit
    // counts from the moment the request leaves the network layer's queue (its connection
    // opening, or its sending on an open one), and again from each answer the shop gives to
    // another request: a request waiting behind others to the same shop, in the network
    // layer's queue or in the shop's, is not late. Until its sending it may wait a few limits.
    bool delaiDepasse = false;
    auto* minuterie = new QTimer(brute);
    minuterie->setSingleShot(true);
    QObject::connect(minuterie, &QTimer::timeout, brute, [brute, &delaiDepasse] {
        delaiDepasse = true;
        brute->abort();
    });
    const auto delai = static_cast<int>(limite.count());
    auto partie = std::make_shared<bool>(false);
    const auto demarrer = [minuterie, delai, partie] {
        if (*partie)
            return;
        *partie = true;
        minuterie->start(delai);
    };
    QObject::connect(brute, &QNetworkReply::socketStartedConnecting, minuterie, demarrer);
    QObject::connect(brute, &QNetworkReply::requestSent, minuterie, demarrer);
    minuterie->start(delai * attentesFileMax);
    const LimiteEnAttente attente(origineRequeteApi(url), minuterie);

    co_await brute;
    minuterie->stop();
    if (!delaiDepasse && brute->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        attente.repondue();

    if (delaiDepasse)
        throw EchecReseau(NatureEchecReseau::delaiDepasse,
                          QStringLiteral("aucune réponse après %1 ms").arg(limite.count()));
    const QVariant statut = brute->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A form is aborted by the network layer itself once it stalls.
    if (!statut.isValid() && requete.formulaire && brute->error() == QNetworkReply::OperationCanceledError)
        throw EchecReseau(NatureEchecReseau::delaiDepasse,
                          QStringLiteral("aucun progrès pendant %1 ms").arg(delaisRequetesApi.sansProgresMax.count()));
    if (!statut.isValid())
        throw EchecReseau(natureEchecReseau(brute->error()), HelperWorkerApi::_masquerClesUrl(brute->errorString()));

    ReponseHttp resultat;
    resultat.statut = statut.toInt();
    resultat.raison = brute->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    for (const auto& [nom, valeur] : brute->rawHeaderPairs()) {
        const QString cle = QString::fromLatin1(nom).toLower();
        const QString texte = QString::fromUtf8(valeur);
        resultat.entetes.insert(cle, resultat.entetes.contains(cle) ? resultat.entetes.value(cle) + QStringLiteral(", ") + texte
                                                                    : texte);
    }
    resultat.corps = brute->readAll();
    co_return resultat;
}

// Where a followed redirect leads: its "location", resolved against the URL that answered,
// when the rule allows it from the URL first requested.
std::optional<QString> redirectionSuivie(const ReponseHttp& reponse, const QString& urlRepondue, const QUrl& origine)
{
    static const QList<int> statutsSuivis = {301, 302, 303, 307, 308};
    const QString location = reponse.entete(QStringLiteral("location"));
    if (!statutsSuivis.contains(reponse.statut) || location.isEmpty())
        return std::nullopt;
    const QUrl cible = QUrl(urlRepondue).resolved(QUrl(location));
    if (!HelperWorkerApi::estRedirectionAutorisee(origine, cible))
        return std::nullopt;
    return cible.toString(QUrl::FullyEncoded);
}

} // namespace

QCoro::Task<ReponseHttp> HelperWorkerApi::envoyer(RequeteHttp requete)
{
    const QUrl origine(requete.url);
    const std::chrono::milliseconds limite = limiteTentativeApi(requete);
    for (int redirection = 0;; ++redirection) {
        const RequeteHttp essai = requete;
        const bool ecriture = essai.methode != "GET";
        if (ecriture)
            LectureAnticipeeApi::avantEcriture(essai.url);
        ReponseHttp reponse;
        try {
            reponse = co_await echangerUneFois(essai, limite);
        } catch (...) {
            if (ecriture)
                LectureAnticipeeApi::ecritureTerminee(essai.url);
            throw;
        }
        if (ecriture)
            LectureAnticipeeApi::ecritureTerminee(essai.url);
        const std::optional<QString> cible =
            requete.suivreRedirections && redirection < redirectionsSuiviesMax
                ? redirectionSuivie(reponse, requete.url, origine)
                : std::nullopt;
        if (!cible)
            co_return reponse;
        requete.url = *cible;
    }
}

QCoro::Task<ReponseHttp> HelperWorkerApi::executerRequete(RequeteHttp requete, std::shared_ptr<ServiceDebug> debug,
                                                          QString libelle)
{
    const std::function<QCoro::Task<ReponseHttp>()> tentative = [requete] { return envoyer(requete); };
    const bool creation = requete.creation || requete.formulaire.has_value();
    co_return co_await executerAvecRetry<ReponseHttp>(tentative, debug, libelle, creation);
}

bool HelperWorkerApi::_estErreurReseauRecuperable(const std::exception& erreur)
{
    if (const auto* echec = dynamic_cast<const EchecReseau*>(&erreur); echec && echec->estRecuperable())
        return true;
    if (dynamic_cast<const ExceptionQuorbelin*>(&erreur) && !dynamic_cast<const EchecReseau*>(&erreur))
        return false;
    static const QStringList mots = {
        QStringLiteral("connection refused"),     QStringLiteral("connection reset"),
        QStringLiteral("connection closed"),      QStringLiteral("network is unreachable"),
        QStringLiteral("no route to host"),       QStringLiteral("connection timed out"),
    };
    const QString texte = texteErreur(erreur).toLower();
    for (const QString& mot : mots) {
        if (texte.contains(mot))
            return true;
    }
    return false;
}

bool HelperWorkerApi::_estEchecAvantEnvoi(const std::exception& erreur)
{
    const auto* echec = dynamic_cast<const EchecReseau*>(&erreur);
    if (!echec)
        return false;
    switch (echec->nature()) {
    case NatureEchecReseau::connexionRefusee:
    case NatureEchecReseau::hoteIntrouvable:
    case NatureEchecReseau::poigneeTls:
        return true;
    default:
        return false;
    }
}

std::chrono::milliseconds HelperWorkerApi::_pauseApresEchec(std::exception_ptr echec, int tentative, bool creation,
                                                            const std::shared_ptr<ServiceDebug>& debug,
                                                            const QString& libelle)
{
    QString texte;
    bool dernier = tentative >= tentativesMax;
    try {
        std::rethrow_exception(echec);
    } catch (const std::exception& erreur) {
        if (!_estErreurReseauRecuperable(erreur))
            throw;
        texte = _masquerClesUrl(texteErreur(erreur));
        // The shop may have received it: sent again, a creation could create a duplicate.
        if (creation && !_estEchecAvantEnvoi(erreur))
            dernier = true;
    }
    if (dernier) {
        debug->erreur(traduire(QStringLiteral("messages_workers.echec_apres_tentatives"),
                               {{QStringLiteral("count"), tentative}, {QStringLiteral("erreur"), texte}}),
                      libelle);
        throw ReseauException(texte, tentative);
    }
    const std::chrono::milliseconds pause = delaisRequetesApi.premierePause * (1 << (tentative - 1));
    debug->info(traduire(QStringLiteral("messages_workers.erreur_reseau_nouvel_essai"),
                         {{QStringLiteral("tentative"), tentative},
                          {QStringLiteral("maximum"), tentativesMax},
                          {QStringLiteral("delai"), static_cast<qint64>(pause.count())}}),
                libelle);
    return pause;
}

// --- Redirects ---

bool HelperWorkerApi::estRedirectionAutorisee(const QUrl& origine, const QUrl& cible)
{
    const QString schemaOrigine = origine.scheme().toLower();
    const QString schemaCible = cible.scheme().toLower();
    if (!cible.isValid() || cible.host().isEmpty() ||
        (schemaCible != QLatin1String("http") && schemaCible != QLatin1String("https")))
        return false;
    const auto portEffectif = [](const QUrl& url, const QString& schema) {
        return url.port(schema == QLatin1String("https") ? 443 : 80);
    };
    const int portOrigine = portEffectif(origine, schemaOrigine);
    const int portCible = portEffectif(cible, schemaCible);
    const QString hoteOrigine = origine.host().toLower();
    const QString hoteCible = cible.host().toLower();
    if (schemaOrigine == schemaCible) {
        const auto sansWww = [](const QString& hote) {
            return hote.startsWith(QLatin1String("www.")) ? hote.mid(4) : hote;
        };
        return sansWww(hoteOrigine) == sansWww(hoteCible) && portOrigine == portCible;
    }
    // The move of a site to TLS, and nothing more.
    return schemaOrigine == QLatin1String("http") && schemaCible == QLatin1String("https") && portOrigine == 80 &&
           portCible == 443 && hoteOrigine == hoteCible;
}

std::optional<QString> HelperWorkerApi::_construireUrlRedirection(const ReponseHttp& reponse, const QString& urlDemandee)
{
    static const QList<int> statutsRedirection = {301, 302, 307, 308};
    if (!statutsRedirection.contains(reponse.statut))
        return std::nullopt;
    const QUrl demandee(urlDemandee);
    QString cible;
    const QString location = reponse.entete(QStringLiteral("location"));
    if (!location.isEmpty()) {
        cible = location.startsWith(QLatin1String("http://")) || location.startsWith(QLatin1String("https://"))
                    ? location
                    : demandee.resolved(QUrl(location)).toString(QUrl::FullyEncoded);
    } else {
        const QString hote = demandee.host();
        if (hote.isEmpty() || hote.startsWith(QLatin1String("www.")))
            return std::nullopt;
        const QString avant = QStringLiteral("://") + hote;
        const qsizetype position = urlDemandee.indexOf(avant, 0, Qt::CaseInsensitive);
        if (position < 0)
            return std::nullopt;
        cible = urlDemandee;
        cible.replace(position, avant.size(), QStringLiteral("://www.") + hote);
    }
    if (!estRedirectionAutorisee(demandee, QUrl(cible)))
        return std::nullopt;
    return cible;
}

QCoro::Task<> HelperWorkerApi::_persisterCorrectionUrlApi(std::shared_ptr<ServiceDebug> debug, QString urlRedirection)
{
    if (!LocalisateurServices::instance().estEnregistre<ContexteServeurApi>())
        co_return;
    const std::shared_ptr<ContexteServeurApi> contexte = obtenirInstance<ContexteServeurApi>();
    co_await contexte->corrigerUrlApi(std::move(debug), std::move(urlRedirection));
}

// --- Collection reads ---

QCoro::Task<QString> HelperWorkerApi::executerRequeteGetJson(QString cleCollection, QString chemin, Serveur serveur,
                                                             std::shared_ptr<ServiceDebug> debug, QString libelle,
                                                             OptionsLectureApi options)
{
    QVariantList elements =
        co_await executerRequeteGetElementsJson(cleCollection, chemin, serveur, debug, libelle, options);
    // A large collection is written back for longer than the UI thread may be held.
    co_return co_await calculerHorsFil([&elements, &cleCollection] {
        Ligne combine;
        combine.inserer(cleCollection, std::exchange(elements, QVariantList()));
        return QString::fromUtf8(ecrireJson(QVariant::fromValue(combine)));
    });
}

QCoro::Task<QVariantList> HelperWorkerApi::executerRequeteGetElementsJson(QString cleCollection, QString chemin,
                                                                          Serveur serveur,
                                                                          std::shared_ptr<ServiceDebug> debug,
                                                                          QString libelle, OptionsLectureApi options)
{
    QVariantList elements;
    const ReceptionLot recevoir = [&elements](QVariantList lus) { elements.append(std::move(lus)); };
    co_await executerRequeteGetElementsJsonParLots(cleCollection, chemin, serveur, debug, libelle, recevoir, options);
    co_return elements;
}

namespace {

// One batch's answer as decoded: its items (none when it holds no form of the collection), the
// total a list gives, or why it does not read as JSON.
struct LotDecode {
    std::optional<QVariantList> elements;
    std::optional<qint64> total;
    bool illisible = false;
    QString erreurLecture;
};

LotDecode decoderLot(const QByteArray& corps, const QString& cleCollection, const QString& cleSingulier)
{
    LotDecode lot;
    QString erreur;
    const QVariant decode = lireJson(corps, &erreur);
    if (!decode.isValid()) {
        lot.illisible = true;
        lot.erreurLecture = erreur;
        return lot;
    }
    lot.elements = HelperWorkerApi::normaliserReponseJson(cleCollection, decode, cleSingulier);
    if (estObjetJsonApi(decode))
        lot.total = lecture::entierStrict(decode.value<Ligne>().valeur(QStringLiteral("totalItems")));
    return lot;
}

} // namespace

QCoro::Task<qsizetype> HelperWorkerApi::executerRequeteGetElementsJsonParLots(QString cleCollection, QString chemin,
                                                                              Serveur serveur,
                                                                              std::shared_ptr<ServiceDebug> debug,
                                                                              QString libelle, ReceptionLot recevoir,
                                                                              OptionsLectureApi options)
{
    const EntetesHttp entetes = co_await construireHeaders(serveur, debug);
    const bool adminApi = serveur.typeApi == TypeApi::adminApi;
    const QString cleSingulier = cleSinguliere(cleCollection);
    qsizetype dejaLus = 0;
    bool lotsEpuises = true;
    // The request of a batch, its items starting after those already read.
    const auto requeteLot = [&](int lot, qsizetype debut) {
        ParametresApi parametres = options.filtres;
        if (adminApi) {
            // Asked both ways: by page (older Admin API) and by offset (9.x lists, 50 a page
            // unless a limit is given).
            parametres.inserer(QStringLiteral("page"), QString::number(lot));
            parametres.inserer(QStringLiteral("itemsPerPage"), QString::number(options.taillePage));
            parametres.inserer(QStringLiteral("limit"), QString::number(options.taillePage));
            parametres.inserer(QStringLiteral("offset"), QString::number(debut));
        } else {
            parametres.inserer(QStringLiteral("limit"), QStringLiteral("%1,%2").arg(debut).arg(options.taillePage));
        }
        RequeteHttp requete;
        requete.url = construireUrlGetJson(serveur, chemin, parametres, options.forcerDisplayFull, options.ignorerBoutique);
        requete.entetes = entetes;
        requete.suivreRedirections = true;
        return requete;
    };
    // The next batch's request, sent once the current answer says one follows and before its
    // items are handed over: the shop prepares it meanwhile. Never more than one ahead.
    std::optional<QCoro::Task<ReponseHttp>> suivante;

    for (int lot = 1; lot <= lotsMax; ++lot) {
        ReponseHttp reponse;
        if (suivante) {
            QCoro::Task<ReponseHttp> envoi = std::move(*suivante);
            suivante.reset();
            reponse = co_await std::move(envoi);
        } else {
            const RequeteHttp requete = requeteLot(lot, dejaLus);
            if (lot == 1)
                debug->debug(traduire(QStringLiteral("logs_debug.requete_get_json"),
                                      {{QStringLiteral("url"), couper(_masquerClesUrl(requete.url))}}),
                             sourceHelperWorkerApi);
            reponse = co_await executerRequete(requete, debug, libelle);
        }
        // The body stays bytes: only the start the log keeps is decoded.
        if (lot == 1)
            debug->debug(traduire(QStringLiteral("logs_debug.reponse_json"),
                                  {{QStringLiteral("code"), reponse.statut},
                                   {QStringLiteral("taille"), longueurTexteUtf8(reponse.corps)},
                                   {QStringLiteral("body"), _corpsPourJournal(reponse.corps, 200)}}),
                         sourceHelperWorkerApi);
        else if (reponse.statut != 200)
            debug->debug(traduire(QStringLiteral("logs_debug.reponse_json_batch"),
                                  {{QStringLiteral("batch"), lot},
                                   {QStringLiteral("code"), reponse.statut},
                                   {QStringLiteral("body"), _corpsPourJournal(reponse.corps, 200)}}),
                         sourceHelperWorkerApi);

        if (reponse.statut != 200) {
            debug->avertissement(traduire(QStringLiteral("messages_workers.code_http_recu_tentative_parsing"),
                                          {{QStringLiteral("code"), reponse.statut}}),
                                 libelle);
            // Anything else is a failure, a 500 holding "errors" included (the shop's own
            // failure, which says nothing about the collection): read as an empty list, it
            // would empty the cache of what the shop still holds.
            if (!estReponseJsonValide(reponse.corps, cleCollection))
                throw ApiException(traduire(QStringLiteral("messages_workers.erreur_api"),
                                            {{QStringLiteral("code"), reponse.statut},
                                             {QStringLiteral("message"), _corpsPourJournal(reponse.corps, tailleMaxCorpsException)}}),
                                   reponse.statut);
        }

        // A batch of a large catalogue decodes for longer than the UI thread may be held.
        const QByteArray corps = std::exchange(reponse.corps, QByteArray());
        LotDecode decode = co_await calculerHorsFil([&corps, &cleCollection, &cleSingulier] {
            return decoderLot(corps, cleCollection, cleSingulier);
        });
        if (decode.illisible)
            throw ErreurFormat(traduire(QStringLiteral("erreurs.reponse_json_illisible"),
                                        {{QStringLiteral("erreur"), decode.erreurLecture}}));
        std::optional<QVariantList> trouves = std::move(decode.elements);
        // A body that holds none of the collection's forms is no answer: never "the shop has none".
        if (!trouves)
            throw ErreurFormat(traduire(QStringLiteral("erreurs.reponse_collection_inutilisable"),
                                        {{QStringLiteral("collection"), cleCollection},
                                         {QStringLiteral("body"), _corpsPourJournal(corps, 200)}}));
        const qsizetype nombre = trouves->size();
        if (nombre == 0) {
            lotsEpuises = false;
            break;
        }
        dejaLus += nombre;
        // A list that gives its total is read up to it, whatever its page size.
        const std::optional<qint64> total = decode.total;
        const bool dernier = total ? dejaLus >= *total : nombre < options.taillePage;
        if (!dernier && lot < lotsMax)
            suivante.emplace(executerRequete(requeteLot(lot + 1, dejaLus), debug, libelle));
        // Every web-service item has its id; an Admin API item names it after its kind.
        if (!adminApi)
            SuiviElementsEcartes::signalerLot(cleCollection, *trouves);
        co_await executerHorsFil([&recevoir, &trouves] { recevoir(std::move(*trouves)); });
        trouves.reset();
        if (dernier) {
            lotsEpuises = false;
            break;
        }
    }
    if (lotsEpuises)
        debug->avertissement(traduire(QStringLiteral("messages_workers.limite_batches_atteinte"),
                                      {{QStringLiteral("max"), QString::number(lotsMax)}}),
                             libelle);
    co_return dejaLus;
}

bool HelperWorkerApi::estReponseJsonValide(const QString& corps, const QString& cleCollection)
{
    return estReponseJsonValide(corps.toUtf8(), cleCollection);
}

bool HelperWorkerApi::estReponseJsonValide(const QByteArray& corps, const QString& cleCollection)
{
    if (corps.isEmpty())
        return false;
    const QVariant decode = lireJson(corps);
    if (estListeJsonApi(decode))
        return true;
    if (!estObjetJsonApi(decode))
        return false;
    const QVariant membre = decode.value<Ligne>().valeur(cleCollection);
    return estListeJsonApi(membre) || estObjetJsonApi(membre);
}

std::optional<QVariantList> HelperWorkerApi::normaliserReponseJson(const QString& cleCollection,
                                                                   const QVariant& reponse,
                                                                   const std::optional<QString>& cleSingulier)
{
    if (estListeJsonApi(reponse))
        return reponse.toList();
    if (!estObjetJsonApi(reponse))
        return std::nullopt;
    const Ligne objet = reponse.value<Ligne>();

    if (objet.contient(QStringLiteral("hydra:member"))) {
        const QVariant membres = objet.valeur(QStringLiteral("hydra:member"));
        return estListeJsonApi(membres) ? std::optional<QVariantList>(membres.toList()) : std::nullopt;
    }
    if (objet.contient(QStringLiteral("@id")))
        return QVariantList{reponse};
    if (objet.contient(QStringLiteral("items")) && objet.contient(QStringLiteral("totalItems"))) {
        const QVariant items = objet.valeur(QStringLiteral("items"));
        return estListeJsonApi(items) ? std::optional<QVariantList>(items.toList()) : std::nullopt;
    }

    if (objet.contient(cleCollection)) {
        const QVariant collection = objet.valeur(cleCollection);
        if (estListeJsonApi(collection))
            return collection.toList();
        if (!estObjetJsonApi(collection))
            return std::nullopt;
        const Ligne enveloppe = collection.value<Ligne>();
        // The XML form of an empty collection: the wrapper holds nothing.
        if (enveloppe.estVide())
            return QVariantList();
        const QVariant interieur = enveloppe.valeur(cleSingulier.value_or(cleSinguliere(cleCollection)));
        if (estListeJsonApi(interieur))
            return interieur.toList();
        if (estObjetJsonApi(interieur))
            return QVariantList{interieur};
        return std::nullopt;
    }
    if (cleSingulier) {
        const QVariant unique = objet.valeur(*cleSingulier);
        if (estObjetJsonApi(unique))
            return QVariantList{unique};
    }
    return std::nullopt;
}

ChampsMultilingues HelperWorkerApi::parserChampsMultilingues(const MapOrdonnee<QString, QString>& champs,
                                                             const Ligne& element)
{
    ChampsMultilingues resultat;
    const auto lireLangue = [&resultat](const QVariant& entree, const QString& champ) {
        if (!estObjetJsonApi(entree))
            return;
        const Ligne langue = entree.value<Ligne>();
        const qint64 idLangue = lecture::entierStrict(langue.valeur(QStringLiteral("id"))).value_or(0);
        if (idLangue < 1)
            return;
        resultat[idLangue].insert(champ, lecture::texte(langue.valeur(QStringLiteral("value"))));
    };
    for (const auto& [cleJson, champ] : champs) {
        if (!element.contient(cleJson))
            continue;
        const QVariant valeur = element.valeur(cleJson);
        if (estListeJsonApi(valeur)) {
            for (const QVariant& entree : valeur.toList())
                lireLangue(entree, champ);
        } else if (estObjetJsonApi(valeur)) {
            lireLangue(valeur, champ);
        } else if (valeur.typeId() == QMetaType::QString && !valeur.toString().isEmpty()) {
            resultat[1].insert(champ, valeur.toString());
        }
    }
    return resultat;
}

QString HelperWorkerApi::cleSinguliere(const QString& cleCollection)
{
    if (cleCollection.endsWith(QLatin1String("ies")))
        return cleCollection.chopped(3) + u'y';
    if (cleCollection.endsWith(QLatin1String("sses")) || cleCollection.endsWith(QLatin1String("xes")))
        return cleCollection.chopped(2);
    if (cleCollection.endsWith(u's'))
        return cleCollection.chopped(1);
    return cleCollection;
}

// --- Log forms ---

QString HelperWorkerApi::_masquerClesUrl(QString texte)
{
    // Every request and answer logged passes here: a text without the key's name is left
    // without running the expression over it.
    if (!texte.contains(QLatin1String("ws_key=")))
        return texte;
    static const QRegularExpression cle(QStringLiteral("ws_key=[^&]+"));
    return texte.replace(cle, QStringLiteral("ws_key=***"));
}

QString HelperWorkerApi::masquerSecretsCorps(QString corps)
{
    static const QRegularExpression membreJson(
        QStringLiteral(R"re(("(?:passwd|secure_key|reset_password_token)"\s*:\s*)("(?:[^"\\]|\\.)*"|[^,}\]\s]+))re"));
    static const QRegularExpression elementXml(
        QStringLiteral(R"re((<(passwd|secure_key|reset_password_token)(?:\s[^>]*)?>)(.*?)(</\2\s*>))re"),
        QRegularExpression::DotMatchesEverythingOption);
    // A body naming none of these fields, as most do, is left without running the expressions.
    if (!corps.contains(QLatin1String("passwd")) && !corps.contains(QLatin1String("secure_key"))
        && !corps.contains(QLatin1String("reset_password_token")))
        return corps;
    corps.replace(membreJson, QStringLiteral("\\1\"***\""));
    corps.replace(elementXml, QStringLiteral("\\1***\\4"));
    return corps;
}

QString HelperWorkerApi::couper(const QString& texte, int max)
{
    return texte.size() > max ? texte.left(max) + QStringLiteral("...") : texte;
}

// --- Tests ---

void HelperWorkerApi::definirDelais(DelaisRequetesApi delais)
{
    delaisRequetesApi = delais;
}

DelaisRequetesApi HelperWorkerApi::delais()
{
    return delaisRequetesApi;
}
