#pragma once
// A double of a PrestaShop 9.1 shop for the tests: its web service under /api/ and its Admin
// API under /admin-api/, on QHttpServer, answering as the shop does on the wire (see the peer
// fact sheet): authentication, JSON or XML, list and item shapes, value types, language
// fields, associations, filters, limits, shop scope, errors; the Admin API token and lists.
//
// Each test builds its own: it listens on 127.0.0.1 on a free port until arreter() or its
// destruction. Every request is recorded; a test may queue scripted answers (any status,
// headers and body, a delay, a connection closed without an answer, or the double's own
// answer with its body rewritten).
//
// Writes follow the shop's rules from each resource's description alone: XML bodies under a
// root (a JSON body is 500, code 127); POST creates (201, refused with an <id>: code 91), PUT
// replaces the item of the document's <id> (code 90 without one, 404 code 92 when unknown):
// a field or language it leaves out is blanked, except the other languages of a required
// language field; a missing required field is refused (41, or 84 for a language field), a
// read-only one present too (93); an association present replaces its set. A PUT with
// "id_shop" adds the item to that shop. DELETE answers 200 empty (404, code 87, when unknown);
// a product or combination deleted with "id_shop_group" = "0" is removed, then answered 500
// with an empty body, as the shop does.
// Images of resources declared with them: multipart POST to /api/images/<resource>/<id>
// (file part "image", a real image with an accepted extension, else 400 code 76); with
// "ps_method" = "PUT" (query or form field) it replaces; a second image of a one-image
// resource is refused (65); a product image add answers <image> XML with its id.
//
// Adding a resource (one file per family, tests/support/double_boutique_<famille>.cpp):
//   1. write a function returning its DescriptionRessource (name, singular key, class name,
//      fields with their types, language fields, associations, required and read-only
//      fields, images, refused methods), declared in double_boutique_<famille>.h;
//   2. seed data as a small JSON fixture under tests/support/fixtures/: an object whose
//      members are resource names, each a list of items in the shop's display=full shape
//      (language fields as [{"id", "value"}] or one text for every language; "associations";
//      optionally "_boutiques": the shop ids holding the item, every shop when absent);
//   3. in the test: boutique.ajouterRessource(ressourceX()); boutique.chargerFixture("x.json");
// Nothing in the core changes for a new resource.
#include "description_ressource.h"
#include "entites/serveur.h"
#include "plateforme/map_ordonnee.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;

namespace tests {

// One request as the double received it.
struct RequeteRecue {
    QString methode;       // "GET", "POST"…
    QString chemin;        // decoded path, "/api/orders/5"
    QString requeteBrute;  // the query as sent
    // Query parameters decoded as the shop decodes them ("+" is a blank), in order.
    QList<QPair<QString, QString>> parametres;
    QList<QPair<QString, QString>> entetes; // names in lower case
    QByteArray corps;

    bool aParametre(const QString& nom) const;
    QString parametre(const QString& nom) const; // the first value; "" when absent
    QString entete(const QString& nom) const;    // by lower-case name; "" when absent
};

// An answer queued by a test. It answers the first later request that its condition accepts
// (any request without a condition), as many times as `fois` says.
struct ReponseProgrammee {
    static constexpr int toujours = -1;

    std::function<bool(const RequeteRecue&)> condition;
    std::optional<int> statut; // none: the double's own answer, after the delay
    QList<QPair<QByteArray, QByteArray>> entetes;
    QByteArray corps;
    std::chrono::milliseconds delai{0};
    bool connexionCoupee = false; // the connection is closed without any answer (after the delay)
    // Not zero: the answer's body leaves one byte at this pace after its headers, a peer that
    // never stalls and takes its time to end.
    std::chrono::milliseconds goutteAGoutte{0};
    // Without a status: rewrites the body of the double's own answer (an answer that leaves out
    // what the shop sometimes leaves out, the work itself done all the same).
    std::function<QByteArray(const QByteArray&)> retoucherCorps;
    int fois = 1;
    // A shop that works on one such request at a time: each answer leaves `delai` after the
    // previous one of its kind left (or after its own arrival), a request whose client gave up
    // taking its turn all the same.
    bool uneALaFois = false;
};

// An answer of the double.
struct ReponseDouble {
    int statut = 200;
    QList<QPair<QByteArray, QByteArray>> entetes;
    QByteArray corps;
};

// One stored item of a resource.
struct ElementDoubleBoutique {
    qint64 id = 0;
    Ligne champs;                                 // plain fields by name, as seeded
    QHash<QString, QMap<qint64, QString>> textes; // language fields: language → text
    MapOrdonnee<QString, QVariantList> associations;
    QList<qint64> boutiques;                      // the shops holding it; empty: every shop
};

// A QObject so that held-back answers die with it.
class DoubleBoutique : public QObject {
public:
    // The one web-service key the double accepts (32 characters).
    static const QString cleParDefaut;
    // The Admin API client the double accepts from the start.
    static const QString clientIdParDefaut;
    static const QString clientSecretParDefaut;

    DoubleBoutique();
    ~DoubleBoutique() override;

    quint16 port() const { return _port; }
    QString adresse() const; // "http://127.0.0.1:<port>"
    QString urlApi() const;  // adresse() + "/api"
    // Profiles that reach this double with the default key or client.
    Serveur serveurWebservice(const QString& identifiant = QStringLiteral("double-webservice")) const;
    // The same web-service profile for a double listening at `adresse` (one in another process).
    static Serveur serveurWebservice(const QString& adresse, const QString& identifiant);
    Serveur serveurAdminApi(const QString& identifiant = QStringLiteral("double-admin-api")) const;

    // Closes the port and every open connection: later requests are refused. The port stays
    // held (bound, not listening) until redemarrer() or the end, so that no double of a parallel
    // test process is handed it meanwhile and answers in this one's place.
    void arreter();
    // Listens again on the same port after arreter(), with the data it held.
    void redemarrer();

    // --- Web service data ---
    void ajouterRessource(DescriptionRessource description);
    // One item in the shop's display=full shape, with an "id"; `boutiques` empty: every shop.
    void ajouterElement(const QString& ressource, const Ligne& element, const QList<qint64>& boutiques = {});
    // tests/support/fixtures/<fichier>: {"<resource>": [items…], …}.
    void chargerFixture(const QString& fichier);
    // The active languages of the shop (1 and 2 at the start), in effect without "language".
    void definirLangues(const QList<qint64>& langues);
    // The stored item; nullptr when absent.
    const ElementDoubleBoutique* element(const QString& ressource, qint64 id) const;
    // Every stored item of a resource, by id.
    QList<ElementDoubleBoutique> elements(const QString& ressource) const { return _elements.value(ressource).values(); }
    // Sets one plain field of a stored item; nothing when the item is absent.
    void modifierChamp(const QString& ressource, qint64 id, const QString& champ, const QVariant& valeur);
    // Appends one entry to an association of a stored item; nothing when the item is absent.
    void ajouterAssociation(const QString& ressource, qint64 id, const QString& association, const QVariant& entree);
    // Images of a resource declared with them, by image id; ajouterImage gives the new id.
    qint64 ajouterImage(const QString& ressource, qint64 idElement, const QByteArray& octets);
    QMap<qint64, QByteArray> images(const QString& ressource, qint64 idElement) const;
    // Drops every stored item of a resource: the shop then answers its lists as it does when
    // it holds none.
    void viderRessource(const QString& ressource);

    // --- Public image files under /img/, as the shop's web server serves them ---
    // The file of an image of "p" (a product image id, under its digit folders: 123 is
    // /img/p/1/2/3/123.jpg), "m" or "c"; with a type name "<id>-<type>.jpg". A GET answers
    // it as image/jpeg; an absent file is 404.
    void ajouterFichierImage(const QString& code, qint64 id, const QByteArray& octets, const QString& nomType = {});

    // --- Admin API ---
    void ajouterClientAdmin(const QString& clientId, const QString& secret, int dureeVieSecondes = 3600);
    // A list served at /admin-api/<chemin>, in the 9.1 shape, paged by limit and offset.
    void ajouterCollectionAdmin(const QString& chemin, const QVariantList& elements,
                                const QString& cleTri = QStringLiteral("id"));
    // The largest page an Admin API list gives, whatever limit is asked (none at the start).
    void definirLimiteMaxAdmin(std::optional<int> limite) { _limiteMaxAdmin = limite; }

    // --- Script and record ---
    void programmer(ReponseProgrammee reponse);
    const QList<RequeteRecue>& requetes() const { return _requetes; }
    // The recorded requests whose path starts with `prefixe`.
    QList<RequeteRecue> requetes(const QString& prefixe) const;
    void viderRequetes() { _requetes.clear(); }

private:
    struct ClientAdmin {
        QString secret;
        int dureeVie = 3600;
    };
    struct CollectionAdmin {
        QVariantList elements;
        QString cleTri;
    };

    void traiter(const QHttpServerRequest& requete, QHttpServerResponder&& repondeur);
    std::optional<ReponseProgrammee> prendreReponseProgrammee(const RequeteRecue& requete);
    ReponseDouble repondre(const RequeteRecue& requete);

    ReponseDouble webservice(const RequeteRecue& requete);
    ReponseDouble lireListe(const RequeteRecue& requete, const DescriptionRessource& description, bool json);
    ReponseDouble lireElement(const RequeteRecue& requete, const DescriptionRessource& description, qint64 id, bool json);
    ReponseDouble ecrireElement(const RequeteRecue& requete, const DescriptionRessource& description, bool creation,
                                bool json);
    ReponseDouble supprimerElements(const RequeteRecue& requete, const DescriptionRessource& description,
                                    const QStringList& segments, bool json);
    ReponseDouble traiterImage(const RequeteRecue& requete, const QString& methode, const QStringList& segments,
                               bool json);

    ReponseDouble fichierImage(const RequeteRecue& requete) const;
    ReponseDouble jetonAdmin(const RequeteRecue& requete);
    ReponseDouble adminApi(const RequeteRecue& requete);

    void libererReservation();

    std::unique_ptr<QHttpServer> _serveur;
    quint16 _port = 0;
    int _reservation = -1; // the socket holding the port while stopped
    QList<qint64> _langues{1, 2};
    QMap<QString, DescriptionRessource> _descriptions;
    QHash<QString, QMap<qint64, ElementDoubleBoutique>> _elements;
    QHash<QString, QMap<qint64, QMap<qint64, QByteArray>>> _images; // resource → item → image id → bytes
    qint64 _dernierIdImage = 0;
    QHash<QString, QByteArray> _fichiersImages; // path under /img/ → bytes
    QHash<QString, ClientAdmin> _clientsAdmin;
    QHash<QString, qint64> _jetonsAdmin; // token → expiry (ms since the epoch)
    QHash<QString, CollectionAdmin> _collectionsAdmin;
    std::optional<int> _limiteMaxAdmin;
    QList<ReponseProgrammee> _programmees;
    // When the shop is done with the requests it takes one at a time (ms since the epoch).
    qint64 _libreUneALaFois = 0;
    QList<RequeteRecue> _requetes;
};

} // namespace tests
