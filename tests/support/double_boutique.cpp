/*
 * Runs a local HTTP server that answers like a PrestaShop shop, over its XML/JSON web service and
 * its token-protected admin API. A request enters through traiter(), which records it, applies the
 * first scripted answer that matches and otherwise lets repondre() route it by path. Web service
 * calls then pass the format, the key and the resource's description before they reach the list,
 * item, write or delete code. Reads filter and render the stored elements from that description
 * alone, so a resource must be described before elements are added to it. Scripts, records, tokens
 * and elements belong to the object and not to the server, so they last through arreter() and
 * redemarrer().
 */
#include "double_boutique.h"

#include "double_boutique_commun.h"

#include "entites/lecture_valeurs.h"
#include "plateforme/json_ordonne.h"
#include "plateforme/uuid.h"

#include <QDateTime>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMetaEnum>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>
#include <QTimer>
#include <QXmlStreamWriter>
#include <stdexcept>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tests {

// This key has exactly 32 characters because webservice() checks the length before the value. A
// default of any other length would be answered with code 18 and could never open the web service.
const QString DoubleBoutique::cleParDefaut = QStringLiteral("DBLK3Y0123456789ABCDEFGHIJKLMNOP");
const QString DoubleBoutique::clientIdParDefaut = QStringLiteral("client-double");
const QString DoubleBoutique::clientSecretParDefaut = QStringLiteral("secret-double");

namespace {

// The plus signs are replaced before the percent-decoding, so that an encoded plus survives:
// "a+b%2Bc" gives "a b+c". In the other order the decoded plus would become a blank too.
QString texteDecodeDouble(QByteArray octets)
{
    octets.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(octets));
}

// A query or form body read as PHP reads it: "+" is a blank, then percent-decoding.
QList<QPair<QString, QString>> decoderFormulaireDouble(const QByteArray& brut)
{
    // The body is cut at "&" and "=" while still encoded, so a "%26" inside a value does not start
    // a new pair. Pairs keep their order and their duplicates, and empty parts are skipped:
    // "a=1&&b" gives a with "1", then b with a null text.
    QList<QPair<QString, QString>> paires;
    for (const QByteArray& partie : brut.split('&')) {
        if (partie.isEmpty())
            continue;
        // Only the first "=" separates the name from the value, so "a=b=c" gives a with the value
        // "b=c".
        const qsizetype egal = partie.indexOf('=');
        paires.append({texteDecodeDouble(egal < 0 ? partie : partie.left(egal)),
                       egal < 0 ? QString() : texteDecodeDouble(partie.mid(egal + 1))});
    }
    return paires;
}

// The first pair of that name wins. A missing name and an empty value both come back as an empty
// text, so a caller that must tell them apart asks aParametre() first, as webservice() does for
// "ws_key".
QString valeurPaireDouble(const QList<QPair<QString, QString>>& paires, const QString& nom)
{
    for (const auto& [cle, valeur] : paires) {
        if (cle == nom)
            return valeur;
    }
    return {};
}

// The languages a read gives: one language gives plain values.
struct LanguesEnEffetDouble {
    // The ids stand in the order in which languages are written: the request's order for "[2|1]",
    // the order of the active languages for a range or when nothing is asked.
    QList<qint64> ids;
    bool idsEnTexte = false; // "language=[1|2]" makes the shop write the ids as texts
};

// The text of a stored value as the shop writes it, before JSON typing.
QString texteValeurDouble(const ChampRessource& champ, const QVariant& brute)
{
    // The filters compare against this text as well, so changing a format here also changes what a
    // filter matches. A number that cannot be read falls back to zero, at the column's scale for a
    // decimal: 0 with scale 2 is "0.00".
    switch (champ.type) {
    case TypeChamp::entier:
        return QString::number(lecture::entierStrict(brute).value_or(0));
    case TypeChamp::decimal:
        return QString::number(lecture::reelOptionnel(brute).value_or(0.0), 'f', champ.decimales);
    case TypeChamp::drapeau:
        return lecture::booleenShop(brute, false) ? QStringLiteral("1") : QStringLiteral("0");
    case TypeChamp::date:
        return lecture::estVide(brute) ? QStringLiteral("0000-00-00") : lecture::texte(brute);
    case TypeChamp::dateHeure:
        return lecture::estVide(brute) ? QStringLiteral("0000-00-00 00:00:00") : lecture::texte(brute);
    case TypeChamp::texte:
        break;
    }
    return lecture::texte(brute);
}

// An explicit null stays null in JSON, while an invalid variant goes on to be typed like any other
// value. Integers alone become JSON numbers; decimals and flags remain texts, so 19.9 at scale 6
// is written "19.900000".
QVariant valeurJsonDouble(const ChampRessource& champ, const QVariant& brute)
{
    if (brute.isValid() && brute.typeId() == QMetaType::Nullptr)
        return brute;
    if (champ.type == TypeChamp::entier)
        return QVariant::fromValue<qint64>(lecture::entierStrict(brute).value_or(0));
    return texteValeurDouble(champ, brute);
}

// What PHP's array_filter drops from a single item written without "display".
bool estFalsyDouble(const QVariant& valeur)
{
    if (!valeur.isValid() || valeur.typeId() == QMetaType::Nullptr)
        return true;
    // Only the empty text and the exact text "0" count as false. A flag that is off is therefore
    // dropped, while "0.000000" and "0000-00-00" are kept.
    if (valeur.typeId() == QMetaType::QString)
        return valeur.toString().isEmpty() || valeur.toString() == QLatin1String("0");
    if (valeur.typeId() == QMetaType::Bool)
        return !valeur.toBool();
    if (lecture::estTypeNombre(valeur))
        return valeur.toDouble() == 0.0;
    return false;
}

// Blanks around the number are ignored, and an empty text is not a number. Callers rely on the
// empty optional to switch from comparing numbers to comparing texts.
std::optional<double> nombreFiltreDouble(const QString& texte)
{
    bool ok = false;
    const double valeur = texte.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(valeur) : std::nullopt;
}

// Two numbers are compared by value, so the filter "2" matches a decimal column written
// "2.000000". As soon as one side is not a number, the texts are compared without regard to case.
bool egauxFiltreDouble(const QString& a, const QString& b)
{
    const auto na = nombreFiltreDouble(a);
    const auto nb = nombreFiltreDouble(b);
    if (na && nb)
        return *na == *nb;
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The shop's filter syntax on one value: [a|b], [x,y] (between), [v] or v, %[t]%, [t]%,
// %[t] (like), >[n], <[n], ![a|b]. Read once per request: a list of thousands of ids is then
// checked against every item by a set look-up.
class FiltreDouble {
public:
    // The prefixed forms are recognised first because the bracket expression allows nothing but
    // "%" before "[". Past these tests, "![3]" or ">[3]" would be taken as a plain text to equal.
    explicit FiltreDouble(const QString& filtre)
    {
        static const QRegularExpression entreCrochets(QStringLiteral(R"(^(%?)\[(.*)\](%?)$)"));
        static const QRegularExpression intervalle(QStringLiteral(R"(^[0-9.:\- ]+,[0-9.:\- ]+$)"));
        if (filtre.startsWith(QLatin1String("![")) && filtre.endsWith(u']')) {
            _sorte = Sorte::exclus;
            // Two characters are skipped in front and one dropped at the end: "![3|4]" has 6
            // characters, and the 3 taken from position 2 are "3|4". The same arithmetic serves
            // the ">[" and "<[" forms below.
            lireListe(filtre.mid(2, filtre.size() - 3));
            return;
        }
        if ((filtre.startsWith(QLatin1String(">[")) || filtre.startsWith(QLatin1String("<["))) && filtre.endsWith(u']')) {
            _sorte = filtre.startsWith(u'>') ? Sorte::superieur : Sorte::inferieur;
            // A bound that is not a number leaves _borne empty, and correspond() then matches no
            // value at all.
            _borne = nombreFiltreDouble(filtre.mid(2, filtre.size() - 3));
            return;
        }
        const QRegularExpressionMatch m = entreCrochets.match(filtre);
        if (!m.hasMatch()) {
            _sorte = Sorte::egal;
            _texte = filtre;
            return;
        }
        _texte = m.captured(2);
        const bool debutLibre = !m.captured(1).isEmpty();
        const bool finLibre = !m.captured(3).isEmpty();
        if (debutLibre || finLibre) {
            // A "%" marks the side left free: "[ab]%" keeps the values that begin with "ab",
            // "%[ab]" those that end with it, and "%[ab]%" those that contain it.
            _sorte = debutLibre && finLibre ? Sorte::contient : finLibre ? Sorte::commencePar : Sorte::finitPar;
            return;
        }
        // The expression accepts digits, dots, colons, dashes and blanks around exactly one comma,
        // so the split below has two parts. With other characters, "[a,b]" is not a range and
        // becomes a list holding the single value "a,b".
        if (intervalle.match(_texte).hasMatch()) {
            _sorte = Sorte::entre;
            const QStringList bornes = _texte.split(u',');
            _bas = bornes[0].trimmed();
            _haut = bornes[1].trimmed();
            return;
        }
        _sorte = Sorte::parmi;
        lireListe(_texte);
    }

    bool correspond(const QString& valeur) const
    {
        switch (_sorte) {
        case Sorte::exclus:
            return !dansListe(valeur);
        case Sorte::superieur:
        case Sorte::inferieur: {
            const auto v = nombreFiltreDouble(valeur);
            if (!_borne || !v)
                return false;
            return _sorte == Sorte::superieur ? *v > *_borne : *v < *_borne;
        }
        case Sorte::egal:
            return egauxFiltreDouble(valeur, _texte);
        case Sorte::contient:
            return valeur.contains(_texte, Qt::CaseInsensitive);
        case Sorte::commencePar:
            return valeur.startsWith(_texte, Qt::CaseInsensitive);
        case Sorte::finitPar:
            return valeur.endsWith(_texte, Qt::CaseInsensitive);
        // Both bounds are included. Numbers are compared when the value and both bounds are
        // numeric, otherwise the texts are, which follows time order for dates written year first.
        // With "[2025-01-01,2025-01-31]", "2025-01-15 10:00:00" is kept, but "2025-01-31 10:00:00"
        // is not, since the longer text sorts after the upper bound.
        case Sorte::entre: {
            const auto v = nombreFiltreDouble(valeur);
            const auto bas = nombreFiltreDouble(_bas);
            const auto haut = nombreFiltreDouble(_haut);
            if (v && bas && haut)
                return *v >= *bas && *v <= *haut;
            return valeur >= _bas && valeur <= _haut;
        }
        case Sorte::parmi:
            return dansListe(valeur);
        }
        return false;
    }

private:
    enum class Sorte { exclus, superieur, inferieur, egal, contient, commencePar, finitPar, entre, parmi };

    // The set of numbers is kept only if the whole list is numeric: "1|2|3" fills it, while
    // "1|2|x" drops it and leaves the texts to be compared one by one. An empty list holds one
    // empty text, which matches an empty value.
    void lireListe(const QString& contenu)
    {
        _valeurs = contenu.split(u'|');
        _nombres.emplace();
        for (const QString& v : std::as_const(_valeurs)) {
            const auto n = nombreFiltreDouble(v);
            if (!n) {
                _nombres.reset();
                return;
            }
            _nombres->insert(*n);
        }
    }

    // The set answers when both the list and the value are numeric, so 5 is found whether the
    // value is written "5" or "5.000000". In the other cases each text of the list is compared by
    // egauxFiltreDouble().
    bool dansListe(const QString& valeur) const
    {
        if (_nombres) {
            if (const auto n = nombreFiltreDouble(valeur))
                return _nombres->contains(*n);
        }
        return std::any_of(_valeurs.begin(), _valeurs.end(), [&](const QString& v) { return egauxFiltreDouble(valeur, v); });
    }

    // The kind decides which of the members below have a meaning: _borne for the one-sided
    // comparisons, _bas and _haut for a range, _valeurs and _nombres for the two list forms,
    // _texte for equality and the "%" forms.
    Sorte _sorte = Sorte::egal;
    QString _texte;
    QString _bas;
    QString _haut;
    std::optional<double> _borne;
    QStringList _valeurs;
    // Set when every value of the list is a number.
    std::optional<QSet<double>> _nombres;
};

QByteArray typeMimeJsonDouble() { return QByteArrayLiteral("application/json"); }
QByteArray typeMimeXmlDouble() { return QByteArrayLiteral("text/xml;charset=utf-8"); }

} // namespace

EntetesReponseDouble entetesWebserviceDouble(bool json)
{
    return {{"Content-Type", json ? typeMimeJsonDouble() : typeMimeXmlDouble()},
            {"X-Powered-By", "PrestaShop Webservice"},
            {"PSWS-Version", "9.1.0"}};
}

// The declaration on the root and the href attributes must use this same address, because the XML
// writer finds the "xlink" prefix by it. With a differing address it would make up another prefix.
const QString espaceXlinkDouble = QStringLiteral("http://www.w3.org/1999/xlink");

// The namespace is written before the first element, so it is declared on the root. The root is
// left open: the caller adds its content and calls writeEndDocument(), which closes every element
// still open.
void ouvrirDocumentXmlDouble(QXmlStreamWriter& xml)
{
    xml.setAutoFormatting(true);
    xml.writeStartDocument(QStringLiteral("1.0"));
    xml.writeNamespace(espaceXlinkDouble, QStringLiteral("xlink"));
    xml.writeStartElement(QStringLiteral("prestashop"));
}

void ecrireCdataDouble(QXmlStreamWriter& xml, const QString& nom, const QString& texte)
{
    xml.writeStartElement(nom);
    xml.writeCDATA(texte);
    xml.writeEndElement();
}

// --- Requests ---

bool RequeteRecue::aParametre(const QString& nom) const
{
    return std::any_of(parametres.begin(), parametres.end(), [&](const auto& p) { return p.first == nom; });
}

QString RequeteRecue::parametre(const QString& nom) const
{
    return valeurPaireDouble(parametres, nom);
}

// The name must be given in lower case, since traiter() stores header names that way and the
// comparison is exact.
QString RequeteRecue::entete(const QString& nom) const
{
    return valeurPaireDouble(entetes, nom);
}

// --- Life ---

DoubleBoutique::DoubleBoutique() : _serveur(std::make_unique<QHttpServer>())
{
    // One client exists from the start, whose tokens last 3600 seconds. ajouterClientAdmin() adds
    // others, or replaces this one when given the same id.
    _clientsAdmin.insert(clientIdParDefaut, ClientAdmin{clientSecretParDefaut, 3600});
    // No route is registered on the server, so each request it parses falls to this handler and
    // traiter() sees them all.
    _serveur->setMissingHandler(
        [this](const QHttpServerRequest& requete, QHttpServerResponder&& repondeur) { traiter(requete, std::move(repondeur)); });
    // Port 0 lets the system choose a free port, and a result of 0 means that listening failed.
    // The chosen port is kept so that redemarrer() can return to it and the addresses already
    // handed out stay valid.
    _port = _serveur->listen(QHostAddress::LocalHost, 0);
    if (_port == 0)
        throw std::runtime_error("double de boutique: aucun port libre");
}

DoubleBoutique::~DoubleBoutique()
{
    // Needed when the object goes while stopped: the reserved port is then held by a bare
    // descriptor that nothing else would close.
    libererReservation();
}

void DoubleBoutique::arreter()
{
    // A second stop does nothing, which keeps the reservation made by the first.
    if (!_serveur)
        return;
    // The server goes before the bind below, because its listening socket holds the very port to
    // be reserved.
    _serveur.reset();
    // Bound without listening: a connection to the port is refused. SO_REUSEADDR lets the bind
    // pass the closed connections' TIME_WAIT, and the system still never hands the port out
    // for a bind to port 0 while a socket is bound to it.
    _reservation = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int oui = 1;
    ::setsockopt(_reservation, SOL_SOCKET, SO_REUSEADDR, &oui, sizeof oui);
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_port = htons(_port);
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // One test covers both failures: when socket() failed, the option call above had no effect and
    // the bind is not attempted. The descriptor is released before the exception, so a failed stop
    // leaves nothing open.
    if (_reservation < 0 || ::bind(_reservation, reinterpret_cast<const sockaddr*>(&adresse), sizeof adresse) != 0) {
        libererReservation();
        throw std::runtime_error("double de boutique: port arrêté non retenu");
    }
}

// The descriptor goes back to -1, so calling this twice, or without any reservation, closes
// nothing. Without the reset, a later call could close an unrelated descriptor that was given the
// same number.
void DoubleBoutique::libererReservation()
{
    if (_reservation >= 0)
        ::close(_reservation);
    _reservation = -1;
}

// The reservation must be closed first, or the new server could not listen on the port. The
// handler is installed again because it went with the old server. Getting any other port counts as
// a failure, since clients still hold the old address.
void DoubleBoutique::redemarrer()
{
    libererReservation();
    _serveur = std::make_unique<QHttpServer>();
    _serveur->setMissingHandler(
        [this](const QHttpServerRequest& requete, QHttpServerResponder&& repondeur) { traiter(requete, std::move(repondeur)); });
    if (_serveur->listen(QHostAddress::LocalHost, _port) != _port)
        throw std::runtime_error("double de boutique: port repris par un autre");
}

QString DoubleBoutique::adresse() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(_port);
}

QString DoubleBoutique::urlApi() const
{
    return adresse() + QStringLiteral("/api");
}

Serveur DoubleBoutique::serveurWebservice(const QString& identifiant) const
{
    return serveurWebservice(adresse(), identifiant);
}

// The address parameter goes into the API URL, while the server's own address field receives the
// bare host. The key is the default one, so the result can be used against webservice() as it is.
Serveur DoubleBoutique::serveurWebservice(const QString& adresse, const QString& identifiant)
{
    Serveur serveur;
    serveur.identifiant = identifiant;
    serveur.nom = QStringLiteral("Double ") + identifiant;
    serveur.adresse = QStringLiteral("127.0.0.1");
    serveur.nomBaseDonnees = QStringLiteral("boutique");
    serveur.utilisateurMysql = QStringLiteral("boutique");
    serveur.urlApi = adresse + QStringLiteral("/api");
    serveur.cleApi = cleParDefaut;
    serveur.typeApi = TypeApi::webservice;
    serveur.modeConnexion = ModeConnexion::apiSeul;
    return serveur;
}

// Starts from the web service settings, so the API URL and the key remain filled in. The address
// field, a bare host there, becomes the full address with scheme and port here.
Serveur DoubleBoutique::serveurAdminApi(const QString& identifiant) const
{
    Serveur serveur = serveurWebservice(identifiant);
    serveur.adresse = adresse();
    serveur.typeApi = TypeApi::adminApi;
    serveur.clientId = clientIdParDefaut;
    serveur.clientSecret = clientSecretParDefaut;
    return serveur;
}

// --- Data ---

void DoubleBoutique::ajouterRessource(DescriptionRessource description)
{
    // The name is copied before the description is moved, because it is still needed as a key
    // afterwards.
    const QString nom = description.nom;
    _descriptions.insert(nom, std::move(description));
    // Indexing creates an empty collection if there is none. Describing a resource again replaces
    // its description but keeps the elements it already holds.
    _elements[nom];
}

// Stores an element directly, without running the description's apresCreation. A field the
// description does not know is ignored, an id that cannot be read becomes 0, and an element with
// the same id is replaced. An empty list of shops makes the element visible in every shop scope.
void DoubleBoutique::ajouterElement(const QString& ressource, const Ligne& element, const QList<qint64>& boutiques)
{
    const auto description = _descriptions.constFind(ressource);
    if (description == _descriptions.constEnd())
        throw std::invalid_argument(("double de boutique: ressource inconnue " + ressource).toStdString());
    ElementDoubleBoutique stocke;
    stocke.id = lecture::entierStrict(element.valeur(QStringLiteral("id"))).value_or(0);
    stocke.boutiques = boutiques;
    for (const ChampRessource& champ : description->champs) {
        if (!element.contient(champ.nom))
            continue;
        const QVariant valeur = element.valeur(champ.nom);
        if (!champ.langue) {
            stocke.champs.inserer(champ.nom, valeur);
            continue;
        }
        QMap<qint64, QString>& textes = stocke.textes[champ.nom];
        // A language field comes either as a list of id and value pairs, stored as given, or as
        // one plain value, copied into each language active at this moment. With languages 1 and
        // 2, "Robe" is stored twice. Languages set later by definirLangues() get no copy, so the
        // languages must be set before the elements are added.
        if (valeur.typeId() == QMetaType::QVariantList) {
            for (const QVariant& entree : valeur.toList()) {
                const Ligne langue = entree.value<Ligne>();
                textes.insert(lecture::entier(langue.valeur(QStringLiteral("id"))),
                              lecture::texte(langue.valeur(QStringLiteral("value"))));
            }
        } else {
            for (const qint64 langue : std::as_const(_langues))
                textes.insert(langue, lecture::texte(valeur));
        }
    }
    // The associations are stored as they come, even under names the description does not list;
    // the renderers show only the described ones.
    const Ligne associations = element.valeur(QStringLiteral("associations")).value<Ligne>();
    for (const auto& [nom, liste] : associations)
        stocke.associations.inserer(nom, liste.toList());
    _elements[ressource].insert(stocke.id, stocke);
}

// Reads a JSON object whose keys are resource names and whose values are lists of elements. The
// resources must be described beforehand, since ajouterElement() throws on an unknown name. The
// elements added before such a failure remain stored.
void DoubleBoutique::chargerFixture(const QString& fichier)
{
    QFile source(QStringLiteral(QUORBELIN_SOURCE_DIR "/tests/support/fixtures/") + fichier);
    if (!source.open(QIODevice::ReadOnly))
        throw std::runtime_error(("double de boutique: fixture absente " + fichier).toStdString());
    QString erreur;
    const QVariant contenu = lireJson(source.readAll(), &erreur);
    if (contenu.typeId() != qMetaTypeId<Ligne>())
        throw std::runtime_error(("double de boutique: fixture illisible " + fichier + ": " + erreur).toStdString());
    for (const auto& [ressource, elements] : contenu.value<Ligne>()) {
        for (const QVariant& element : elements.toList()) {
            const Ligne ligne = element.value<Ligne>();
            QList<qint64> boutiques;
            // "_boutiques" carries the ids of the shops that hold the element. An element without
            // it gets an empty list and so belongs to all of them.
            for (const QVariant& boutique : ligne.valeur(QStringLiteral("_boutiques")).toList())
                boutiques.append(lecture::entier(boutique));
            ajouterElement(ressource, ligne, boutiques);
        }
    }
}

void DoubleBoutique::viderRessource(const QString& ressource)
{
    // The description stays, so the resource can still be read and filled: the next access creates
    // an empty collection again.
    _elements.remove(ressource);
}

void DoubleBoutique::definirLangues(const QList<qint64>& langues)
{
    // Reads consult this list for what to show when no language is asked and for which ones may be
    // asked. The texts already stored are not changed. A list of one language turns language
    // fields into plain values in JSON.
    _langues = langues;
}

void DoubleBoutique::ajouterClientAdmin(const QString& clientId, const QString& secret, int dureeVieSecondes)
{
    // The lifetime is in seconds. With 0, a token is already expired when it is first presented,
    // since adminApi() refuses one whose expiry is the present instant.
    _clientsAdmin.insert(clientId, ClientAdmin{secret, dureeVieSecondes});
}

void DoubleBoutique::ajouterCollectionAdmin(const QString& chemin, const QVariantList& elements, const QString& cleTri)
{
    // The path is the part after "/admin-api/", without a leading slash, and adminApi() looks for
    // it exactly. The elements are served in the order given here; the sort key is merely repeated
    // in the answer.
    _collectionsAdmin.insert(chemin, CollectionAdmin{elements, cleTri});
}

// --- Script and record ---

void DoubleBoutique::programmer(ReponseProgrammee reponse)
{
    _programmees.append(std::move(reponse));
}

// The prefix is compared with the path alone, without the query, so "/api/orders" also returns the
// requests to "/api/orders/5". The requests come in the order in which they arrived.
QList<RequeteRecue> DoubleBoutique::requetes(const QString& prefixe) const
{
    QList<RequeteRecue> resultat;
    for (const RequeteRecue& requete : _requetes) {
        if (requete.chemin.startsWith(prefixe))
            resultat.append(requete);
    }
    return resultat;
}

// Answers are tried in the order they were scripted, and one without a condition matches any
// request, so a specific answer must be scripted before a general one. The entry taken is counted
// down and removed at its last use: with fois at 2, the first use leaves 1 and the second removes
// it.
std::optional<ReponseProgrammee> DoubleBoutique::prendreReponseProgrammee(const RequeteRecue& requete)
{
    for (qsizetype i = 0; i < _programmees.size(); ++i) {
        ReponseProgrammee& programmee = _programmees[i];
        if (programmee.condition && !programmee.condition(requete))
            continue;
        // The copy is made before the count changes, because removeAt() would leave the reference
        // dangling.
        const ReponseProgrammee copie = programmee;
        if (programmee.fois != ReponseProgrammee::toujours && --programmee.fois <= 0)
            _programmees.removeAt(i);
        return copie;
    }
    return std::nullopt;
}

namespace {

void ecrireReponseDouble(QHttpServerResponder& repondeur, int statut, const EntetesReponseDouble& entetes, const QByteArray& corps)
{
    // The cast lets a scripted answer use any status number. The order is fixed by HTTP: the
    // status line, then the headers, then the body.
    repondeur.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(statut));
    for (const auto& [nom, valeur] : entetes)
        repondeur.writeHeader(nom, valeur);
    repondeur.writeHeader("Content-Length", QByteArray::number(corps.size()));
    repondeur.writeBody(corps);
    // Out at once, as a real server's answer: left to the event loop, it would wait behind the
    // handling of a request that arrived meanwhile on another connection.
    if (QTcpSocket* socket = repondeur.socket())
        socket->flush();
}

// The status line and headers at once, then the body one byte every `pas`, for as long as
// the client listens; the responder is kept until then, so that it writes nothing of its own.
void ecrireGoutteAGoutteDouble(QObject* contexte, QHttpServerResponder&& repondeur, const ReponseDouble& reponse,
                               std::chrono::milliseconds pas)
{
    // The responder can only be moved, so it is held by a shared pointer that the timer's lambda
    // can capture and keep alive.
    auto partage = std::make_shared<QHttpServerResponder>(std::move(repondeur));
    const QPointer<QTcpSocket> socket = partage->socket();
    QByteArray entete = "HTTP/1.1 " + QByteArray::number(reponse.statut) + " Trickle\r\n";
    for (const auto& [nom, valeur] : reponse.entetes)
        entete += nom + ": " + valeur + "\r\n";
    // The full length is announced at once, so the client knows that bytes are still missing while
    // they trickle in.
    socket->write(entete + "Content-Length: " + QByteArray::number(reponse.corps.size()) + "\r\n\r\n");
    auto* minuterie = new QTimer(contexte);
    auto envoyes = std::make_shared<qsizetype>(0);
    const QByteArray corps = reponse.corps;
    // The end is checked before a byte is written, so the timer stops one tick after the last
    // byte. A 3-byte body at 100 ms sends its bytes at 100, 200 and 300 ms, and the timer is
    // removed at 400 ms. The guarded pointer turns null if the socket is destroyed meanwhile.
    QObject::connect(minuterie, &QTimer::timeout, minuterie, [minuterie, partage, socket, corps, envoyes] {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState || *envoyes >= corps.size()) {
            minuterie->deleteLater();
            return;
        }
        socket->write(corps.constData() + *envoyes, 1);
        ++*envoyes;
    });
    minuterie->start(pas);
}

} // namespace

// The request is recorded before any answer is chosen, so requetes() also shows those that were
// delayed, cut or answered from the script. The content of the answer is settled here, on arrival;
// a delay only postpones sending it.
void DoubleBoutique::traiter(const QHttpServerRequest& requete, QHttpServerResponder&& repondeur)
{
    RequeteRecue recue;
    // The enumeration's key is written like "Get", so it is put in capitals to compare with the
    // "GET", "POST" and "PUT" used elsewhere.
    recue.methode = QString::fromLatin1(QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(
                                            static_cast<int>(requete.method())))
                        .toUpper();
    recue.chemin = requete.url().path();
    // The query is kept encoded until decoderFormulaireDouble() has split it. Decoded earlier, an
    // "&" or "=" inside a value would be taken for a separator.
    recue.requeteBrute = requete.url().query(QUrl::FullyEncoded);
    recue.parametres = decoderFormulaireDouble(recue.requeteBrute.toUtf8());
    for (const auto& [nom, valeur] : requete.headers())
        recue.entetes.append({QString::fromLatin1(nom).toLower(), QString::fromUtf8(valeur)});
    recue.corps = requete.body();
    _requetes.append(recue);

    ReponseDouble reponse;
    std::chrono::milliseconds delai{0};
    std::chrono::milliseconds goutteAGoutte{0};
    bool coupee = false;
    if (const std::optional<ReponseProgrammee> programmee = prendreReponseProgrammee(recue)) {
        delai = programmee->delai;
        if (programmee->uneALaFois) {
            const qint64 maintenant = QDateTime::currentMSecsSinceEpoch();
            // Answers marked uneALaFois queue behind one another through this shared time. With a
            // delay of 100 ms and requests at 0 and 10 ms, the first sets it to 100 and waits 100;
            // the second sets it to 200 and waits 190. Taking the later of the two times keeps an
            // idle period from shortening the next wait.
            _libreUneALaFois = std::max(_libreUneALaFois, maintenant) + delai.count();
            delai = std::chrono::milliseconds(_libreUneALaFois - maintenant);
        }
        goutteAGoutte = programmee->goutteAGoutte;
        coupee = programmee->connexionCoupee;
        // A scripted status replaces the processing altogether, so a write answered this way
        // changes no stored element. Without a status the request is really processed and its body
        // may then be altered, unless the connection is to be cut: then nothing is processed
        // either.
        if (programmee->statut)
            reponse = ReponseDouble{*programmee->statut, programmee->entetes, programmee->corps};
        else if (!coupee) {
            reponse = repondre(recue);
            if (programmee->retoucherCorps)
                reponse.corps = programmee->retoucherCorps(reponse.corps);
        }
    } else {
        reponse = repondre(recue);
    }

    // Trickling takes precedence: the delay and the cut connection of the same scripted answer are
    // not applied to it.
    if (goutteAGoutte.count() > 0) {
        ecrireGoutteAGoutteDouble(this, std::move(repondeur), reponse, goutteAGoutte);
        return;
    }
    if (delai.count() == 0) {
        if (coupee)
            repondeur.socket()->abort();
        else
            ecrireReponseDouble(repondeur, reponse.statut, reponse.entetes, reponse.corps);
        return;
    }
    // Held back: the client may give up meanwhile, and its socket go.
    auto partage = std::make_shared<QHttpServerResponder>(std::move(repondeur));
    // The pointer is guarded because the socket may be destroyed before the timer fires. The
    // answer is copied into the lambda, as the local one is gone by then.
    const QPointer<QTcpSocket> socket = partage->socket();
    QTimer::singleShot(delai, this, [partage, socket, reponse, coupee] {
        if (!socket)
            return;
        if (coupee)
            socket->abort();
        else
            ecrireReponseDouble(*partage, reponse.statut, reponse.entetes, reponse.corps);
    });
}

// The token address is tested before the general admin prefix, which also covers it: adminApi()
// would demand a token from a client that is just asking for one. "/api" is compared whole or with
// its slash, so that "/apis" does not pass for the web service.
ReponseDouble DoubleBoutique::repondre(const RequeteRecue& requete)
{
    if (requete.chemin == QLatin1String("/api") || requete.chemin.startsWith(QLatin1String("/api/")))
        return webservice(requete);
    if (requete.chemin == QLatin1String("/admin-api/access_token"))
        return jetonAdmin(requete);
    if (requete.chemin.startsWith(QLatin1String("/admin-api/")))
        return adminApi(requete);
    if (requete.chemin.startsWith(QLatin1String("/img/")))
        return fichierImage(requete);
    return ReponseDouble{404, {}, {}};
}

// --- Web service ---

ReponseDouble erreurWebserviceDouble(int statut, const QList<ErreurShopDouble>& erreurs, bool json)
{
    // Errors follow the format chosen for the request: in JSON an "errors" list whose codes are
    // numbers, in XML the same pairs as CDATA texts. Several errors may share one answer, as when
    // a key is refused with codes 20 and 21.
    ReponseDouble reponse{statut, entetesWebserviceDouble(json), {}};
    if (json) {
        QVariantList liste;
        for (const auto& [code, message] : erreurs)
            liste.append(QVariant::fromValue(Ligne{{QStringLiteral("code"), QVariant::fromValue<qint64>(code)},
                                                   {QStringLiteral("message"), message}}));
        reponse.corps = ecrireJson(QVariant::fromValue(Ligne{{QStringLiteral("errors"), liste}}));
        return reponse;
    }
    QXmlStreamWriter xml(&reponse.corps);
    ouvrirDocumentXmlDouble(xml);
    xml.writeStartElement(QStringLiteral("errors"));
    for (const auto& [code, message] : erreurs) {
        xml.writeStartElement(QStringLiteral("error"));
        ecrireCdataDouble(xml, QStringLiteral("code"), QString::number(code));
        ecrireCdataDouble(xml, QStringLiteral("message"), message);
        xml.writeEndElement();
    }
    xml.writeEndDocument();
    return reponse;
}

namespace {

// What a read shows: its languages, fields and associations.
struct AffichageDouble {
    LanguesEnEffetDouble langues;
    // This takes precedence over the members below: the renderers write the id and return before
    // looking at fields or associations.
    bool idsSeuls = false;
    QStringList champs; // empty: every field
    bool associations = false;
    bool sansValeursFausses = false; // JSON of a single item without "display"
};

// "language" = N, [a|b] or [a,b] (a range); the shop's error when it cannot be read.
std::optional<ErreurShopDouble> lireLanguesDouble(const QString& parametre, const QList<qint64>& actives, LanguesEnEffetDouble& langues)
{
    // Fills the languages or returns the error to send. On an error the list may already hold some
    // ids, so the caller must give up the request, as both readers do.
    if (parametre.isEmpty()) {
        langues.ids = actives;
        return std::nullopt;
    }
    const ErreurShopDouble malformee{79, QStringLiteral("Language syntax is wrong")};
    const ErreurShopDouble absente{81, QStringLiteral("language is not available")};
    bool ok = false;
    if (const qint64 seule = parametre.toLongLong(&ok); ok) {
        if (!actives.contains(seule))
            return absente;
        langues.ids = {seule};
        return std::nullopt;
    }
    if (!parametre.startsWith(u'[') || !parametre.endsWith(u']'))
        return malformee;
    const QString contenu = parametre.mid(1, parametre.size() - 2);
    // Set for any bracketed form. It has no effect in JSON when one language remains, since the
    // field is then a plain text without ids: "[1]" reads like "1".
    langues.idsEnTexte = true;
    if (contenu.contains(u',')) {
        // A range keeps the active languages within it and passes over the others without an
        // error: "[1,3]" with 1, 2 and 5 active gives 1 and 2. A list, by contrast, fails on the
        // first id that is not active.
        const qint64 bas = contenu.section(u',', 0, 0).toLongLong();
        const qint64 haut = contenu.section(u',', 1, 1).toLongLong();
        for (const qint64 id : actives) {
            if (id >= bas && id <= haut)
                langues.ids.append(id);
        }
        return std::nullopt;
    }
    for (const QString& partie : contenu.split(u'|')) {
        const qint64 id = partie.toLongLong(&ok);
        if (!ok)
            return malformee;
        if (!actives.contains(id))
            return absente;
        langues.ids.append(id);
    }
    return std::nullopt;
}

// "display" = full or [a,b]; without it a list gives ids only.
std::optional<ErreurShopDouble> lireDisplayDouble(const RequeteRecue& requete, const DescriptionRessource& description,
                                      AffichageDouble& affichage)
{
    // This case serves lists. lireElement() handles a missing "display" itself and calls this
    // function only when the parameter is there.
    if (!requete.aParametre(QStringLiteral("display"))) {
        affichage.idsSeuls = true;
        return std::nullopt;
    }
    const QString display = requete.parametre(QStringLiteral("display"));
    if (display == QLatin1String("full")) {
        affichage.associations = true;
        return std::nullopt;
    }
    if (!display.startsWith(u'[') || !display.endsWith(u']'))
        return ErreurShopDouble{36, QStringLiteral("The \"display\" syntax is wrong. You can set 'full' or "
                                             "'[field_1,field_2,field_3,...]'.")};
    // One unknown name refuses the whole request, and so does "[]", whose single name is empty.
    // "id" is let through although it is no described field; the renderers write it in any case.
    // The fields come out in the description's order, not the request's, and associations stay
    // off.
    for (const QString& nom : display.mid(1, display.size() - 2).split(u',')) {
        if (nom != QLatin1String("id") && !description.champ(nom))
            return ErreurShopDouble{35, QStringLiteral("Unable to display this field \"%1\".").arg(nom)};
        affichage.champs.append(nom);
    }
    return std::nullopt;
}

// A language without a stored text gives an empty one and is not left out, so the list has one
// entry for each language in effect.
QVariant texteLangueJsonDouble(const QMap<qint64, QString>& textes, const LanguesEnEffetDouble& langues)
{
    if (langues.ids.size() == 1)
        return textes.value(langues.ids.first());
    QVariantList liste;
    for (const qint64 id : langues.ids) {
        const QVariant idJson = langues.idsEnTexte ? QVariant(QString::number(id)) : QVariant::fromValue<qint64>(id);
        liste.append(
            QVariant::fromValue(Ligne{{QStringLiteral("id"), idJson}, {QStringLiteral("value"), textes.value(id)}}));
    }
    return liste;
}

bool estAfficheDouble(const ChampRessource& champ, const AffichageDouble& affichage)
{
    return affichage.champs.isEmpty() || affichage.champs.contains(champ.nom);
}

// The view is a copy, so commeLu can add to it without touching the stored element. It is made
// just before rendering: the filters of lireListe() see what is stored, not what commeLu adds.
ElementDoubleBoutique commeLuDouble(const DoubleBoutique& boutique, const DescriptionRessource& description,
                                    const ElementDoubleBoutique& element)
{
    return description.commeLu ? description.commeLu(boutique, element) : element;
}

Ligne rendreJsonDouble(const DescriptionRessource& description, const ElementDoubleBoutique& element,
                 const AffichageDouble& affichage)
{
    Ligne ligne{{QStringLiteral("id"), QVariant::fromValue<qint64>(element.id)}};
    if (affichage.idsSeuls)
        return ligne;
    for (const ChampRessource& champ : description.champs) {
        if (!estAfficheDouble(champ, affichage))
            continue;
        const QVariant valeur = champ.langue ? texteLangueJsonDouble(element.textes.value(champ.nom), affichage.langues)
                                             : valeurJsonDouble(champ, element.champs.valeur(champ.nom));
        // The test is made on the value as written, so an integer 0 or a flag "0" disappears from
        // the item, while a decimal "0.000000" stays. A client must take an absent field for its
        // empty value here.
        if (affichage.sansValeursFausses && estFalsyDouble(valeur))
            continue;
        ligne.inserer(champ.nom, valeur);
    }
    if (affichage.associations) {
        Ligne associations;
        for (const AssociationRessource& association : description.associations) {
            // Only described associations are shown, in the description's order. Empty ones are
            // left out, and the "associations" key itself is missing when none has an entry.
            const QVariantList liste = element.associations.valeur(association.nom);
            if (!liste.isEmpty())
                associations.inserer(association.nom, liste);
        }
        if (!associations.estVide())
            ligne.inserer(QStringLiteral("associations"), QVariant::fromValue(associations));
    }
    return ligne;
}

// Unlike the JSON form, this one keeps empty associations and false values: each described
// association has its element even without entries. The item is written inside the element the
// caller has open.
void rendreXmlDouble(QXmlStreamWriter& xml, const DescriptionRessource& description, const ElementDoubleBoutique& element,
               const AffichageDouble& affichage, const QString& urlApi)
{
    const QString id = QString::number(element.id);
    if (affichage.idsSeuls) {
        xml.writeEmptyElement(description.singulier);
        xml.writeAttribute(QStringLiteral("id"), id);
        xml.writeAttribute(espaceXlinkDouble, QStringLiteral("href"), urlApi + u'/' + description.nom + u'/' + id);
        return;
    }
    xml.writeStartElement(description.singulier);
    ecrireCdataDouble(xml, QStringLiteral("id"), id);
    for (const ChampRessource& champ : description.champs) {
        if (!estAfficheDouble(champ, affichage))
            continue;
        if (!champ.langue) {
            const QVariant brute = element.champs.valeur(champ.nom);
            // A null is written as an empty element, whereas an unset value takes the form its
            // type gives, such as "0000-00-00" for a date.
            const bool nul = brute.isValid() && brute.typeId() == QMetaType::Nullptr;
            ecrireCdataDouble(xml, champ.nom, nul ? QString() : texteValeurDouble(champ, brute));
            continue;
        }
        xml.writeStartElement(champ.nom);
        for (const qint64 langue : affichage.langues.ids) {
            xml.writeStartElement(QStringLiteral("language"));
            xml.writeAttribute(QStringLiteral("id"), QString::number(langue));
            xml.writeAttribute(espaceXlinkDouble, QStringLiteral("href"), urlApi + QStringLiteral("/languages/") + QString::number(langue));
            xml.writeCDATA(element.textes.value(champ.nom).value(langue));
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    if (affichage.associations && !description.associations.isEmpty()) {
        xml.writeStartElement(QStringLiteral("associations"));
        for (const AssociationRessource& association : description.associations) {
            xml.writeStartElement(association.nom);
            xml.writeAttribute(QStringLiteral("nodeType"), association.element);
            // An association that names a resource gives it in "api", while one whose rows exist
            // only inside the item is marked as a virtual entity.
            if (association.api.isEmpty())
                xml.writeAttribute(QStringLiteral("virtualEntity"), QStringLiteral("true"));
            else
                xml.writeAttribute(QStringLiteral("api"), association.api);
            for (const QVariant& entree : element.associations.valeur(association.nom)) {
                xml.writeStartElement(association.element);
                for (const auto& [nom, valeur] : entree.value<Ligne>())
                    ecrireCdataDouble(xml, nom, lecture::texte(valeur));
                xml.writeEndElement();
            }
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

} // namespace

ReponseDouble DoubleBoutique::webservice(const RequeteRecue& requete)
{
    // The format: headers first, then the query; only the exact value "JSON" gives JSON.
    QString format = requete.entete(QStringLiteral("io-format"));
    if (format.isEmpty())
        format = requete.entete(QStringLiteral("output-format"));
    if (format.isEmpty())
        format = requete.parametre(QStringLiteral("output_format"));
    if (format.isEmpty())
        format = requete.parametre(QStringLiteral("io_format"));
    const bool json = format == QLatin1String("JSON");

    // The key: the Basic user name first, else "ws_key".
    std::optional<QString> cle;
    const QString autorisation = requete.entete(QStringLiteral("authorization"));
    if (autorisation.startsWith(QLatin1String("Basic "))) {
        // The Basic credentials are "key:password" in base64, of which the part before the first
        // colon is kept. If that part is empty the answer is code 17; "ws_key" is not consulted
        // once a Basic header is present.
        const QString paire = QString::fromUtf8(QByteArray::fromBase64(autorisation.mid(6).toLatin1()));
        cle = paire.section(u':', 0, 0);
    } else if (requete.aParametre(QStringLiteral("ws_key"))) {
        cle = requete.parametre(QStringLiteral("ws_key"));
    }
    // Without any key the answer is plain text with a login challenge, whatever format was asked.
    // The refusals below follow the format, and their order decides the code: empty, then wrong
    // length, then unknown.
    if (!cle)
        return ReponseDouble{401,
                             {{"WWW-Authenticate", "Basic realm=\"Welcome to PrestaShop Webservice, please enter the "
                                                   "authentication key as the login. No password required.\""},
                              {"Content-Type", "text/plain"}},
                             QByteArrayLiteral("401 Unauthorized")};
    if (cle->isEmpty())
        return erreurWebserviceDouble(401, {{17, QStringLiteral("Authentication key is empty")}}, json);
    if (cle->size() != 32)
        return erreurWebserviceDouble(401, {{18, QStringLiteral("Invalid authentication key format")}}, json);
    if (*cle != cleParDefaut)
        return erreurWebserviceDouble(401,
                                {{20, QStringLiteral("Authentification key is not active")},
                                 {21, QStringLiteral("No permission for this authentication key")}},
                                json);

    // "ps_method" stands for the method (a multipart PUT must travel as a POST).
    QString methode = requete.methode;
    // Only a POST can stand for another method. The record made by traiter() still says POST, so a
    // test that looks for such a PUT must read the parameter.
    if (methode == QLatin1String("POST") && requete.aParametre(QStringLiteral("ps_method")))
        methode = requete.parametre(QStringLiteral("ps_method")).toUpper();

    // The five characters of "/api/" are removed: "/api/orders/5" gives "orders" and "5". A bare
    // "/api" gives no segment, so the resource name is empty and the answer is the error that
    // lists the known resources.
    const QStringList segments = requete.chemin.mid(5).split(u'/', Qt::SkipEmptyParts);
    const QString ressource = segments.value(0);
    // Image writes leave before the description is looked up, because "images" need not be a
    // described resource. A GET on it goes on like any other read.
    if (ressource == QLatin1String("images") && methode != QLatin1String("GET"))
        return traiterImage(requete, methode, segments, json);
    const auto description = _descriptions.constFind(ressource);
    if (description == _descriptions.constEnd())
        return erreurWebserviceDouble(400,
                                {{27, QStringLiteral("Resource of type \"%1\" does not exists. The full list is: %2")
                                          .arg(ressource, _descriptions.keys().join(QStringLiteral(", ")))}},
                                json);
    // Refused methods are checked before the dispatch, so they stop reads as well as writes.
    if (description->methodesRefusees.contains(methode))
        return erreurWebserviceDouble(
            405, {{101, QStringLiteral("Method %1 is not allowed for the resource %2").arg(methode, ressource)}}, json);
    if (methode == QLatin1String("POST") || methode == QLatin1String("PUT"))
        return ecrireElement(requete, *description, methode == QLatin1String("POST"), json);
    if (methode == QLatin1String("DELETE"))
        return supprimerElements(requete, *description, segments, json);
    if (methode != QLatin1String("GET"))
        return erreurWebserviceDouble(405,
                                {{25, QStringLiteral("Method %1 is not allowed for the resource %2 with this "
                                                     "authentication key")
                                          .arg(methode, ressource)}},
                                json);
    if (segments.size() == 1)
        return lireListe(requete, *description, json);
    bool ok = false;
    // An id that is not a number, or a path with more segments, gives a 404 with an empty body and
    // not an error document.
    const qint64 id = segments.value(1).toLongLong(&ok);
    if (!ok || segments.size() > 2)
        return ReponseDouble{404, entetesWebserviceDouble(json), {}};
    return lireElement(requete, *description, id, json);
}

ReponseDouble DoubleBoutique::lireListe(const RequeteRecue& requete, const DescriptionRessource& description, bool json)
{
    AffichageDouble affichage;
    // The languages are read first because the filters on language fields below search in those
    // languages.
    if (const auto erreur = lireLanguesDouble(requete.parametre(QStringLiteral("language")), _langues, affichage.langues))
        return erreurWebserviceDouble(400, {*erreur}, json);
    if (const auto erreur = lireDisplayDouble(requete, description, affichage))
        return erreurWebserviceDouble(400, {*erreur}, json);

    // Filters, each on a field of the resource; the dates only with "date=1".
    QList<QPair<QString, FiltreDouble>> filtres;
    static const QRegularExpression nomFiltre(QStringLiteral(R"(^filter\[(.+)\]$)"));
    // All filters must hold together, and two on the same field both apply. The first bad one ends
    // the request: code 32 for an unknown field or a date without "date=1", code 33 for an empty
    // value.
    for (const auto& [nom, valeur] : requete.parametres) {
        const QRegularExpressionMatch m = nomFiltre.match(nom);
        if (!m.hasMatch())
            continue;
        const QString champ = m.captured(1);
        const bool date = champ == QLatin1String("date_add") || champ == QLatin1String("date_upd");
        if ((champ != QLatin1String("id") && !description.champ(champ)) ||
            (date && requete.parametre(QStringLiteral("date")) != QLatin1String("1")))
            return erreurWebserviceDouble(400, {{32, QStringLiteral("This filter does not exist: %1").arg(champ)}}, json);
        if (valeur.isEmpty())
            return erreurWebserviceDouble(400, {{33, QStringLiteral("The filter \"%1\" is malformed.").arg(champ)}}, json);
        filtres.append({champ, FiltreDouble(valeur)});
    }

    // "limit" = n or offset,n, written into the statement's LIMIT: at most n rows from the offset,
    // and none when a negative number fails the statement (the shop then lists nothing).
    qint64 debut = 0;
    std::optional<qint64> nombreMax;
    if (requete.aParametre(QStringLiteral("limit"))) {
        // "5,25" sets the offset to 5 and the maximum to 25, while "10" leaves the offset at 0.
        // The last part is always the maximum, which is why it is read with last().
        const QStringList parties = requete.parametre(QStringLiteral("limit")).split(u',');
        bool okDebut = true;
        bool okNombre = false;
        if (parties.size() == 2)
            debut = parties[0].trimmed().toLongLong(&okDebut);
        if (parties.size() <= 2)
            nombreMax = parties.last().trimmed().toLongLong(&okNombre);
        if (parties.size() > 2 || !okDebut || !okNombre)
            return erreurWebserviceDouble(
                400, {{39, QStringLiteral("The \"limit\" value has to be formed as this example: '5,25' or '10'")}},
                json);
        if (debut < 0 || *nombreMax < 0)
            nombreMax = 0;
    }

    // Shop scope: "id_shop" = N keeps that shop's items; "all" and "id_shop_group" keep all.
    bool boutiqueLue = false;
    // The conversion fails on "all" and on a missing parameter, and boutiqueLue then stays false,
    // which turns the shop test off.
    const qint64 boutique = requete.parametre(QStringLiteral("id_shop")).toLongLong(&boutiqueLue);

    // These pointers lead into the stored elements, so nothing may add or remove an element until
    // the answer is rendered. Iterating over a const view keeps the container from detaching.
    QList<const ElementDoubleBoutique*> retenus;
    for (const ElementDoubleBoutique& element : std::as_const(_elements[description.nom])) {
        if (boutiqueLue && !element.boutiques.isEmpty() && !element.boutiques.contains(boutique))
            continue;
        // A plain field is compared in the text form the shop would write, so a flag is matched as
        // "1" or "0". A language field matches if its text in any one of the languages in effect
        // does.
        const bool garde = std::all_of(filtres.begin(), filtres.end(), [&](const QPair<QString, FiltreDouble>& filtre) {
            if (filtre.first == QLatin1String("id"))
                return filtre.second.correspond(QString::number(element.id));
            const ChampRessource* champ = description.champ(filtre.first);
            if (!champ->langue)
                return filtre.second.correspond(texteValeurDouble(*champ, element.champs.valeur(champ->nom)));
            const QMap<qint64, QString> textes = element.textes.value(champ->nom);
            return std::any_of(affichage.langues.ids.begin(), affichage.langues.ids.end(),
                               [&](qint64 langue) { return filtre.second.correspond(textes.value(langue)); });
        });
        if (garde)
            retenus.append(&element);
    }
    // The limit counts the elements left after the filters and the shop scope. With 40 of them,
    // "5,25" gives those at positions 5 to 29.
    if (nombreMax)
        retenus = retenus.mid(std::max<qint64>(debut, 0), *nombreMax);

    ReponseDouble reponse{200, entetesWebserviceDouble(json), {}};
    if (json) {
        // An empty JSON list is a bare "[]" without the collection key, so a client cannot count
        // on finding that key. In XML the collection element is still written, empty.
        if (retenus.isEmpty()) {
            reponse.corps = QByteArrayLiteral("[]");
            return reponse;
        }
        QVariantList liste;
        for (const ElementDoubleBoutique* element : std::as_const(retenus))
            liste.append(QVariant::fromValue(rendreJsonDouble(description, commeLuDouble(*this, description, *element), affichage)));
        reponse.corps = ecrireJson(QVariant::fromValue(Ligne{{description.nom, liste}}));
        return reponse;
    }
    QXmlStreamWriter xml(&reponse.corps);
    ouvrirDocumentXmlDouble(xml);
    xml.writeStartElement(description.nom);
    for (const ElementDoubleBoutique* element : std::as_const(retenus))
        rendreXmlDouble(xml, description, commeLuDouble(*this, description, *element), affichage, urlApi());
    xml.writeEndDocument();
    return reponse;
}

ReponseDouble DoubleBoutique::lireElement(const RequeteRecue& requete, const DescriptionRessource& description,
                                          qint64 id, bool json)
{
    // Two kinds of absence are told apart: an unknown id gives a 404 with no body, while an item
    // held by other shops gives a 404 with code 131. Both come before the languages and "display"
    // are checked.
    const auto element = _elements[description.nom].constFind(id);
    if (element == _elements[description.nom].constEnd())
        return ReponseDouble{404, entetesWebserviceDouble(json), {}};
    bool boutiqueLue = false;
    const qint64 boutique = requete.parametre(QStringLiteral("id_shop")).toLongLong(&boutiqueLue);
    if (boutiqueLue && !element->boutiques.isEmpty() && !element->boutiques.contains(boutique))
        return erreurWebserviceDouble(
            404, {{131, QStringLiteral("This %1 (%2) does not exists on this shop").arg(description.classe).arg(id)}},
            json);

    AffichageDouble affichage;
    if (const auto erreur = lireLanguesDouble(requete.parametre(QStringLiteral("language")), _langues, affichage.langues))
        return erreurWebserviceDouble(400, {*erreur}, json);
    // Without "display" the item comes whole, under its singular key; with any "display", in a
    // list under the collection key (and, in JSON, with its false values dropped only without).
    const bool sansDisplay = !requete.aParametre(QStringLiteral("display"));
    if (sansDisplay) {
        affichage.associations = true;
        affichage.sansValeursFausses = true;
    } else if (const auto erreur = lireDisplayDouble(requete, description, affichage)) {
        return erreurWebserviceDouble(400, {*erreur}, json);
    }

    ReponseDouble reponse{200, entetesWebserviceDouble(json), {}};
    if (json) {
        const Ligne ligne = rendreJsonDouble(description, commeLuDouble(*this, description, *element), affichage);
        // The wrapping depends on "display": without it the answer is {"order": {...}}, with it
        // {"orders": [{...}]}, even for a single item.
        reponse.corps = sansDisplay ? ecrireJson(QVariant::fromValue(Ligne{{description.singulier, QVariant::fromValue(ligne)}}))
                                    : ecrireJson(QVariant::fromValue(
                                          Ligne{{description.nom, QVariantList{QVariant::fromValue(ligne)}}}));
        return reponse;
    }
    QXmlStreamWriter xml(&reponse.corps);
    ouvrirDocumentXmlDouble(xml);
    rendreXmlDouble(xml, description, commeLuDouble(*this, description, *element), affichage, urlApi());
    xml.writeEndDocument();
    return reponse;
}

// --- Admin API ---

namespace {

// The headers are taken by value so that the content type can be added to the caller's own, such
// as the login challenge. A plain text passed as the body is sent as a JSON string, with its
// quotes.
ReponseDouble reponseJsonAdminDouble(int statut, const QVariant& corps, EntetesReponseDouble entetes = {})
{
    entetes.append(qMakePair(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")));
    return ReponseDouble{statut, entetes, ecrireJson(corps)};
}

} // namespace

ReponseDouble DoubleBoutique::jetonAdmin(const RequeteRecue& requete)
{
    // The checks run from the general to the particular: method, grant type, then client. The form
    // is read from the body, so credentials put in the query are not seen.
    if (requete.methode != QLatin1String("POST"))
        return reponseJsonAdminDouble(405, QStringLiteral("Method Not Allowed"));
    const QList<QPair<QString, QString>> champs = decoderFormulaireDouble(requete.corps);
    if (valeurPaireDouble(champs, QStringLiteral("grant_type")) != QLatin1String("client_credentials"))
        return reponseJsonAdminDouble(
            400, QVariant::fromValue(Ligne{{QStringLiteral("error"), QStringLiteral("unsupported_grant_type")},
                                           {QStringLiteral("error_description"),
                                            QStringLiteral("The authorization grant type is not supported by the "
                                                           "authorization server.")}}));
    const auto client = _clientsAdmin.constFind(valeurPaireDouble(champs, QStringLiteral("client_id")));
    // An unknown client and a wrong secret get the same answer, so a test cannot tell the two
    // apart from the response.
    if (client == _clientsAdmin.constEnd() || client->secret != valeurPaireDouble(champs, QStringLiteral("client_secret")))
        return reponseJsonAdminDouble(
            401, QVariant::fromValue(Ligne{{QStringLiteral("error"), QStringLiteral("invalid_client")},
                                           {QStringLiteral("error_description"), QStringLiteral("Client authentication failed")},
                                           {QStringLiteral("message"), QStringLiteral("Client authentication failed")}}));
    const QString jeton = genererUuidV4() + genererUuidV4();
    // The expiry is kept in milliseconds, so 3600 seconds add 3,600,000. The lifetime is widened
    // before the multiplication, as an int would overflow above about 2.1 million seconds. Issuing
    // a token leaves the earlier ones in force until their own expiry.
    _jetonsAdmin.insert(jeton, QDateTime::currentMSecsSinceEpoch() + qint64(client->dureeVie) * 1000);
    return reponseJsonAdminDouble(200, QVariant::fromValue(Ligne{{QStringLiteral("token_type"), QStringLiteral("Bearer")},
                                                           {QStringLiteral("expires_in"), QVariant::fromValue<qint64>(client->dureeVie)},
                                                           {QStringLiteral("access_token"), jeton}}));
}

ReponseDouble DoubleBoutique::adminApi(const RequeteRecue& requete)
{
    const EntetesReponseDouble defi{{"WWW-Authenticate", "Bearer"}};
    const QString autorisation = requete.entete(QStringLiteral("authorization"));
    if (autorisation.isEmpty())
        return reponseJsonAdminDouble(401, QStringLiteral("No Authorization header provided"), defi);
    if (!autorisation.startsWith(QLatin1String("Bearer ")))
        return reponseJsonAdminDouble(401, QStringLiteral("Bearer token missing"), defi);
    // The seven characters of "Bearer " are skipped and the rest is looked up as it stands. An
    // unknown token and an expired one get the same message, and both are refused before the path
    // is examined, so a wrong path without a valid token gives 401 and not 404.
    const auto expiration = _jetonsAdmin.constFind(autorisation.mid(7));
    if (expiration == _jetonsAdmin.constEnd() || *expiration <= QDateTime::currentMSecsSinceEpoch())
        return reponseJsonAdminDouble(401, QStringLiteral("No authorization server matching your credentials"), defi);

    const QString chemin = requete.chemin.mid(QStringLiteral("/admin-api/").size());
    // The path must equal a registered one exactly. Another method on a known collection is
    // answered like an unknown route.
    const auto collection = _collectionsAdmin.constFind(chemin);
    if (requete.methode != QLatin1String("GET") || collection == _collectionsAdmin.constEnd())
        return reponseJsonAdminDouble(
            404, QVariant::fromValue(Ligne{{QStringLiteral("detail"),
                                            QStringLiteral("No route found for \"%1 %2\"").arg(requete.methode, requete.chemin)}}));

    // The 9.x paginated list: 50 items unless a limit is asked, from "offset".
    bool ok = false;
    qint64 limite = requete.parametre(QStringLiteral("limit")).toLongLong(&ok);
    if (!ok || limite <= 0)
        limite = 50;
    // The cap also applies to the default: with a maximum of 20, a request without a limit gets 20
    // items. The answer states the limit really applied, which is what a client must use to step
    // through the pages.
    if (_limiteMaxAdmin)
        limite = std::min<qint64>(limite, *_limiteMaxAdmin);
    // An offset that is missing, unreadable or negative becomes 0.
    const qint64 decalage = std::max<qint64>(0, requete.parametre(QStringLiteral("offset")).toLongLong());
    // The total counts the whole collection and not the page, so a client can tell when to stop:
    // with 120 items, a limit of 50 and an offset of 100, the last 20 items come with a total of
    // 120. An offset past the end gives an empty list with status 200.
    return reponseJsonAdminDouble(
        200, QVariant::fromValue(Ligne{
                 {QStringLiteral("totalItems"), QVariant::fromValue<qint64>(collection->elements.size())},
                 {QStringLiteral("orderBy"), collection->cleTri},
                 {QStringLiteral("sortOrder"), QStringLiteral("asc")},
                 {QStringLiteral("limit"), QVariant::fromValue<qint64>(limite)},
                 {QStringLiteral("offset"), QVariant::fromValue<qint64>(decalage)},
                 {QStringLiteral("filters"), QVariantList()},
                 {QStringLiteral("items"), collection->elements.mid(decalage, limite)},
             }));
}

} // namespace tests
