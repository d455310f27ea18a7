#pragma once
// The request machinery of every web-service worker, for the shop's web service (key in the
// URL, JSON reads) and its Admin API (bearer token, JSON): profile check, URLs, headers, the
// Admin API token, one HTTP exchange bounded by our own timer, retries of network failures,
// redirects, collection reads in batches and the shapes of the answers.
//
// Everything is static. What the frame keeps lives in its .cpp, on the UI thread: one network
// access manager for the process, the Admin API tokens by server identifier (checked against
// the address and client they were obtained for) and the time limits, which tests shorten.
//
// Calling order of a worker's operation: validerConfigurationApi, then the URL
// (construireUrlApi or construireUrlGetJson), the headers (construireHeaders) and the exchange
// (executerRequete, or executerRequeteGetJson for reads; executerRequetePostPutXml,
// executerRequetePostPutJson, executerRequeteDelete and uploaderImage for writes, which log,
// follow one redirect and map the shop's answers themselves).
//
// Compiler note (GCC 12): never write a lambda or a braced initializer directly inside a
// co_await expression; put it in a named variable first:
//     const OptionsLectureApi options{.filtres = filtres, .ignorerBoutique = true};
//     const QString json = co_await HelperWorkerApi::executerRequeteGetJson(
//         QStringLiteral("orders"), QStringLiteral("orders"), serveur, debug, libelle, options);
#include "donnees/workers/api/element_xml_boutique.h"
#include "entites/serveur.h"
#include "plateforme/map_ordonnee.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class ServiceDebug;

// Query parameters and headers, in the order they are written.
using ParametresApi = MapOrdonnee<QString, QString>;
using EntetesHttp = MapOrdonnee<QString, QString>;
// Language id → field name → text.
using ChampsMultilingues = QMap<qint64, QHash<QString, QString>>;

// A multipart form: its text fields, then one file part (application/octet-stream).
struct FormulaireHttp {
    ParametresApi champs;
    QString champFichier;
    QString nomFichier;
    QByteArray octets;
};

// One HTTP exchange to make.
struct RequeteHttp {
    QByteArray methode = "GET";
    QString url;
    EntetesHttp entetes;
    QByteArray corps;
    // Sent instead of `corps` (image uploads). Such a request has a time limit that grows with
    // the file (delais().attenteMax plus delais().parMegaOctetEnvoye a megabyte), and fails
    // sooner after delais().sansProgresMax without any byte going either way.
    std::optional<FormulaireHttp> formulaire;
    // True (reads): up to 5 redirects are followed with their "location", within the rule of
    // estRedirectionAutorisee; a refused one comes back as the redirect answer. False: every
    // redirect answer comes back to the caller.
    bool suivreRedirections = false;
    // A creation (POST of a new item, image upload): the shop must not receive it twice. Its
    // body is read once, so the network layer never sends it again on a connection closed
    // under it, and executerRequete tries it again only after a failure before anything was
    // sent (_estEchecAvantEnvoi). A form is always sent this way.
    bool creation = false;
};

// The shop's answer: any status, never a failure.
struct ReponseHttp {
    int statut = 0;
    QString raison; // the status line's reason phrase ("OK"), as the peer sent it
    QHash<QString, QString> entetes; // by lower-case name
    QByteArray corps;

    QString texte() const { return QString::fromUtf8(corps); }
    // The header of that lower-case name; "" when absent.
    QString entete(const QString& nom) const { return entetes.value(nom); }
};

// The named options of executerRequeteGetJson.
struct OptionsLectureApi {
    ParametresApi filtres;          // first in the query ("filter[id]" = "[1|2]"…)
    bool forcerDisplayFull = true;  // "display" = "full" on the web service
    bool ignorerBoutique = false;   // every shop instead of the selected one
    // Rows a request asks; the list goes on until a page comes back shorter.
    qsizetype taillePage = 800;
};

// How long one attempt may take, answer included, counted from its sending and again from each
// answer its shop gives to another request meanwhile; and the first pause between attempts
// (doubled before each later attempt).
struct DelaisRequetesApi {
    std::chrono::milliseconds attenteMax{30000};
    std::chrono::milliseconds premierePause{500};
    // A form (image upload) fails after this long without progress…
    std::chrono::milliseconds sansProgresMax{120000};
    // …and, however it trickles, once it took attenteMax plus this long a megabyte of its file
    // (20 s: an upload slower than 50 KB/s).
    std::chrono::milliseconds parMegaOctetEnvoye{20000};
};

class HelperWorkerApi {
public:
    HelperWorkerApi() = delete;

    static constexpr int tentativesMax = 3;
    static constexpr int tailleLot = 800;
    // The page of a read filtered by a slice of ids: a row for each id, the usual case, fits in
    // one request instead of a full page followed by an empty one.
    static constexpr qsizetype taillePageTranche = tailleLot + tailleLot / 4;
    static constexpr int lotsMax = 100;
    // A token is replaced once its expiry is this close.
    static constexpr int margeJetonSecondes = 300;
    // The longest life a token is given, whatever "expires_in" says (a year).
    static constexpr qint64 dureeJetonMaxSecondes = 365LL * 24 * 3600;

    // --- Profile, URLs, headers ---

    // Throws ConfigurationException when the profile lacks what its kind of API needs.
    static void validerConfigurationApi(const Serveur& serveur);

    // The URL of a resource path ("products", "orders/5"). Names and values of the query are
    // percent-encoded (brackets, "|", "," and ":" kept readable); the web service's key comes
    // last. The selected shop is added as "id_shop" unless `ignorerBoutique`, which asks for
    // every shop ("id_shop_group" = "0") unless the caller gave an "id_shop".
    static QString construireUrlApi(const Serveur& serveur, const QString& chemin, const ParametresApi& params = {},
                                    bool ignorerBoutique = false);
    // The same URL with exactly the given query: no shop parameter is added.
    static QString construireUrlApiSansBoutique(const Serveur& serveur, const QString& chemin,
                                                const ParametresApi& parametres = {});
    // The read URL: on the web service "output_format" = "JSON" and, when asked,
    // "display" = "full" come before the given parameters.
    static QString construireUrlGetJson(const Serveur& serveur, const QString& chemin, const ParametresApi& params,
                                        bool displayFull, bool ignorerBoutique);

    static EntetesHttp headersXml();  // "Content-Type": "application/xml"
    static EntetesHttp headersJson(); // "Accept": "application/json"
    // The headers of a JSON request: headersJson on the web service; on the Admin API the
    // bearer token (obtained when needed), "Content-Type" and "Accept" JSON.
    static QCoro::Task<EntetesHttp> construireHeaders(Serveur serveur, std::shared_ptr<ServiceDebug> debug);

    // The Admin API token of the server: the one held while it expires more than 300 s from
    // now, else a new one from "<adresse>/admin-api/access_token" (client-credentials grant),
    // kept for the next calls ("expires_in" taken between 0 and dureeJetonMaxSecondes). Failures are logged and passed on: ApiException for a status
    // other than 200, ErreurFormat for an answer without the token, ReseauException.
    static QCoro::Task<QString> obtenirAccessToken(Serveur serveur, std::shared_ptr<ServiceDebug> debug);

    // --- Exchanges ---

    // One attempt (with the redirects it follows), bounded by the time limit, the whole answer
    // included: our own timer aborts it. An answer of any status is returned; a failure to get one throws EchecReseau,
    // whose text starts with the marker of its kind and holds Qt's text, masked.
    static QCoro::Task<ReponseHttp> envoyer(RequeteHttp requete);

    // `requete` tried at most 3 times: a failure that _estErreurReseauRecuperable accepts is
    // logged and retried after 500 then 1000 ms (with the default limits), and ends as
    // ReseauException (masked text, 3 attempts) after the third; any other failure is passed
    // on at once. `libelle` (the calling worker's class name) is the source of these messages.
    // A creation is tried again only after a failure that _estEchecAvantEnvoi accepts; another
    // network failure ends it as ReseauException with the attempts made.
    template <typename T>
    static QCoro::Task<T> executerAvecRetry(std::function<QCoro::Task<T>()> requete, std::shared_ptr<ServiceDebug> debug,
                                            QString libelle, bool creation = false);

    // envoyer through executerAvecRetry (a creation as RequeteHttp::creation says).
    static QCoro::Task<ReponseHttp> executerRequete(RequeteHttp requete, std::shared_ptr<ServiceDebug> debug,
                                                    QString libelle);

    // Network failures worth another attempt: refused, reset or closed connections, host
    // lookups, unreachable networks, time-outs, HTTP protocol and TLS handshake errors, and any
    // error from outside the application whose text names one of those.
    static bool _estErreurReseauRecuperable(const std::exception& erreur);
    // Failures before any byte of the request left: a refused connection, a host lookup, a TLS
    // handshake. Only these are tried again for a creation.
    static bool _estEchecAvantEnvoi(const std::exception& erreur);

    // --- Writes (each follows one redirect, then corrects the saved API address once the
    //     retried request answered 2xx) ---

    // Sends an XML document by POST (a creation) or PUT (an update, to the URL of the item)
    // and gives the id of the item from the answer, or -1 when a success holds none. A 500
    // whose body shows a PHP notice still counts as saved. Any other status is an
    // ApiException whose code is the status; a network failure a ReseauException.
    // A PUT first goes through the update step: the item is read (lireElementXml, or
    // `elementLu` when the worker has read it already) and the document completed with what
    // the shop holds and the document leaves out (ElementXmlBoutique::completer).
    static QCoro::Task<qint64> executerRequetePostPutXml(QByteArray methode, QString entite,
                                                         std::shared_ptr<ServiceDebug> debug, QString libelle,
                                                         QString url, QString xml, bool estModification = false,
                                                         std::optional<ElementXmlBoutique> elementLu = std::nullopt);

    // The item an update starts from: a GET of the PUT's URL (no "display", so the shop's
    // XML with every language); a 404 is asked once more for every shop ("id_shop_group" =
    // "0"), and a second 404 gives an absent item. Another status is an ApiException, an
    // answer that is not an item an ErreurFormat. The item read ahead for this URL
    // (LectureAnticipeeApi) is taken instead when that read gave it.
    static QCoro::Task<ElementXmlBoutique> lireElementXml(QString url, std::shared_ptr<ServiceDebug> debug,
                                                          QString libelle);

    // Sends a JSON body (Admin API) by POST or PUT to `chemin` ("/" and `idExistant` for an
    // update; "id_shop" = `idShopForce`, which then also leaves the selected shop out of an
    // update's URL) and gives the id from the answer's "id", the digits ending its "@id", or
    // `idExistant`. Failures are ApiException (an unusable answer, or a status other than
    // 200, 201 and 204) or ReseauException.
    static QCoro::Task<qint64> executerRequetePostPutJson(QString chemin, Ligne corps, QByteArray methode, QString entite,
                                                          Serveur serveur, std::shared_ptr<ServiceDebug> debug,
                                                          QString libelle, std::optional<qint64> idExistant = std::nullopt,
                                                          std::optional<qint64> idShopForce = std::nullopt);

    // Deletes the resource of the URL: true for 200 or 204, for a 404 after an attempt whose
    // answer was lost (that attempt deleted it), and, with `accepter404`, for 404 or a 500
    // saying the image is not on disk; false for anything else, failures included, each
    // logged. Never fails.
    static QCoro::Task<bool> executerRequeteDelete(QString entite, std::shared_ptr<ServiceDebug> debug, QString libelle,
                                                   QString url, bool accepter404 = false, EntetesHttp headers = {});

    // Uploads an image as a multipart POST (file part "image", the key as Basic user name),
    // sent once; `remplacer` replaces the item's image ("ps_method" = "PUT", as a form field
    // and in the query). Gives the id of a product image from the shop's XML answer, none
    // otherwise. A status other than 200 and 201 is an ApiException; every failure is logged
    // and passed on.
    static QCoro::Task<std::optional<qint64>> uploaderImage(QByteArray octets, QString nomFichier, bool remplacer,
                                                            Serveur serveur, std::shared_ptr<ServiceDebug> debug,
                                                            QString libelle, QString url);

    // --- Redirects ---

    // A redirect may only lead to the requested host or its "www." twin on the same scheme and
    // port, or from http to https on the same host with both default ports: the key, a token
    // or a body never reach another host or another server of the same host.
    static bool estRedirectionAutorisee(const QUrl& origine, const QUrl& cible);
    // For a redirect answer: the "location" target (resolved against the requested URL when
    // relative), else the requested URL with "www." before its host (none when it already has
    // it). None too when estRedirectionAutorisee refuses the target.
    static std::optional<QString> _construireUrlRedirection(const ReponseHttp& reponse, const QString& urlDemandee);
    // Puts the scheme, host (and port, when it names one) of a redirect target into the current
    // server's saved API address. Never fails; start it with demarrerDetache.
    static QCoro::Task<> _persisterCorrectionUrlApi(std::shared_ptr<ServiceDebug> debug, QString urlRedirection);

    // --- Collection reads ---

    // Reads a whole collection in pages of options.taillePage rows (at most 100) and gives one
    // JSON object whose only member, `cleCollection`, holds every item read. A non-200 answer is
    // read when its body is valid for the collection; anything else is an ApiException. An
    // answer that is not JSON, or holds none of the forms normaliserReponseJson knows (`{}`,
    // `null`, an "errors" object, a collection member that is a text), raises ErreurFormat: an
    // unusable answer is never an empty collection.
    // On the Admin API the batches are asked by page and by offset, and a list that gives its
    // total is read until that total.
    static QCoro::Task<QString> executerRequeteGetJson(QString cleCollection, QString chemin, Serveur serveur,
                                                       std::shared_ptr<ServiceDebug> debug, QString libelle,
                                                       OptionsLectureApi options = {});
    // The same read giving the items themselves (decoded once, not written back as text).
    static QCoro::Task<QVariantList> executerRequeteGetElementsJson(QString cleCollection, QString chemin, Serveur serveur,
                                                                    std::shared_ptr<ServiceDebug> debug, QString libelle,
                                                                    OptionsLectureApi options = {});
    // The same read handing each batch's items to `recevoir`, in order, as soon as the batch is
    // decoded, and keeping none: a caller that builds its entities batch by batch never holds
    // the whole answer. Gives the number of items read. A failure of a later batch is passed
    // on as above, after the earlier batches were handed over. Decoding and `recevoir` run on a
    // pool thread, one batch at a time, while the read waits: `recevoir` touches no object tied
    // to a thread.
    using ReceptionLot = std::function<void(QVariantList)>;
    static QCoro::Task<qsizetype> executerRequeteGetElementsJsonParLots(QString cleCollection, QString chemin,
                                                                        Serveur serveur,
                                                                        std::shared_ptr<ServiceDebug> debug,
                                                                        QString libelle, ReceptionLot recevoir,
                                                                        OptionsLectureApi options = {});

    // True for a JSON array, or an object whose member `cleCollection` is an array or object.
    static bool estReponseJsonValide(const QString& corps, const QString& cleCollection);
    static bool estReponseJsonValide(const QByteArray& corps, const QString& cleCollection);

    // The items of a decoded answer (ordered JSON: objects are Ligne): a list; an Admin API
    // collection ("hydra:member", or "items" beside "totalItems", each an array); one Admin API
    // item ("@id"); the collection's member as a list, an empty wrapper object (the XML form
    // of an empty collection), or its singular member inside it; or, without the collection's
    // member, the one item under the singular key. None when the answer holds none of these
    // forms: it is unusable, not empty.
    static std::optional<QVariantList> normaliserReponseJson(const QString& cleCollection, const QVariant& reponse,
                                                             const std::optional<QString>& cleSingulier = std::nullopt);

    // The texts of an item's language fields: for each JSON key → field name, a list of
    // {"id", "value"} (or one such object) gives one text per language id of 1 or more; a
    // plain non-empty text counts as language 1.
    static ChampsMultilingues parserChampsMultilingues(const MapOrdonnee<QString, QString>& champs, const Ligne& element);

    // One value of type T gives a list of one; a non-empty QList<T> is kept; anything else
    // (nothing, an empty list, another type) gives none. The value must hold exactly T
    // (QVariant::fromValue<qint64>(5), not QVariant(5)).
    template <typename T>
    static std::optional<QList<T>> normaliserListeOuElementUnique(const QVariant& valeur);

    // The singular key of a collection key when none is given: "categories" → "category",
    // "addresses" → "address", "taxes" → "tax", "orders" → "order".
    static QString cleSinguliere(const QString& cleCollection);

    // --- Log forms ---

    // Every "ws_key=" value replaced by "***".
    static QString _masquerClesUrl(QString texte);
    // The values of "passwd", "secure_key" and "reset_password_token" (JSON members and XML
    // elements) replaced by "***".
    static QString masquerSecretsCorps(QString corps);
    // The first `max` characters followed by "..." when longer.
    static QString couper(const QString& texte, int max = 200);

    // --- Tests ---

    static void definirDelais(DelaisRequetesApi delais);
    static DelaisRequetesApi delais();

private:
    // After failed attempt n: the pause before the next one (logged), or the failure to throw.
    static std::chrono::milliseconds _pauseApresEchec(std::exception_ptr echec, int tentative, bool creation,
                                                      const std::shared_ptr<ServiceDebug>& debug, const QString& libelle);
    // A body logged or carried by an exception: secrets and keys masked, then cut to `max`.
    static QString _corpsPourJournal(const QString& corps, int max);
    // The same from the bytes of an answer, decoding only the start it keeps: a large body is
    // never turned into text as a whole.
    static QString _corpsPourJournal(const QByteArray& corps, int max);
    // The length, in UTF-16 units, the UTF-8 bytes have as text (what QString::size gives).
    static qsizetype longueurTexteUtf8(const QByteArray& corps);
    // The request (sent once when `uneFois`, else through executerRequete); for a redirect
    // whose target differs, logged under `sourceTrace`, the same request once more to the
    // target, then the correction of the saved API address when that one answered 2xx.
    // `reponsePerdue`, when given, is set once an attempt failed after the request may have
    // reached the shop.
    static QCoro::Task<ReponseHttp> _envoyerSuivantUneRedirection(RequeteHttp requete, std::shared_ptr<ServiceDebug> debug,
                                                                  QString libelle, QString sourceTrace, bool uneFois,
                                                                  std::shared_ptr<bool> reponsePerdue = nullptr);
};

template <typename T>
QCoro::Task<T> HelperWorkerApi::executerAvecRetry(std::function<QCoro::Task<T>()> requete,
                                                  std::shared_ptr<ServiceDebug> debug, QString libelle, bool creation)
{
    for (int tentative = 1;; ++tentative) {
        std::exception_ptr echec;
        try {
            co_return co_await requete();
        } catch (...) {
            echec = std::current_exception();
        }
        const std::chrono::milliseconds pause = _pauseApresEchec(echec, tentative, creation, debug, libelle);
        co_await QCoro::sleepFor(pause);
    }
}

template <typename T>
std::optional<QList<T>> HelperWorkerApi::normaliserListeOuElementUnique(const QVariant& valeur)
{
    if (valeur.metaType() == QMetaType::fromType<T>())
        return QList<T>{valeur.value<T>()};
    if (valeur.metaType() == QMetaType::fromType<QList<T>>()) {
        QList<T> liste = valeur.value<QList<T>>();
        if (!liste.isEmpty())
            return liste;
    }
    return std::nullopt;
}
