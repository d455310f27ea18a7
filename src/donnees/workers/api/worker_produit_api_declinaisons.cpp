// Combination writes, stock rows and product images of WorkerProduitApi.
#include "donnees/workers/api/worker_produit_api.h"

#include "config/exceptions.h"
#include "donnees/workers/api/document_xml_api.h"
#include "donnees/workers/api/helper_api_catalogue.h"
#include "donnees/workers/api/helper_worker_api.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <exception>
#include <utility>

namespace {

// The source name handed to each log entry and request helper in this namespace and the methods
// below, so their messages carry the same origin as the class name.
const QString sourceDeclinaisonsProduitApi = QStringLiteral("WorkerProduitApi");

// A value copied from the shop and written outside any CDATA section: digits only.
QString chiffresDeclinaisonApi(const QString& valeur, const QString& champ)
{
    // Built once and reused. At least one digit is required: "12" passes, while an empty text,
    // "-1" and "1.5" do not. A negative number or a decimal therefore cannot go through this
    // helper.
    static const QRegularExpression chiffres(QStringLiteral("^[0-9]+$"));
    // The exception stops the document from being built, so nothing is sent. It names the field
    // and carries the refused value shortened by couper, called with 40, so that a long text from
    // the shop does not fill the message.
    if (!chiffres.match(valeur).hasMatch())
        throw ValidationException(traduire(QStringLiteral("erreurs.valeur_champ_invalide_api"),
                                           {{QStringLiteral("champ"), champ},
                                            {QStringLiteral("valeur"), HelperWorkerApi::couper(valeur, 40)}}),
                                  champ);
    return valeur;
}

// The text of a value as the shop gave it, `defaut` when missing or null.
QString texteOuDefautDeclinaisonApi(const Ligne& ligne, const QString& cle, const QString& defaut)
{
    // The default stands in for a missing or null value. A value that is there goes through
    // lecture::texte and is not checked here; callers that write it outside CDATA pass the result
    // to chiffresDeclinaisonApi.
    const QVariant valeur = ligne.valeur(cle);
    return lecture::estNul(valeur) ? defaut : lecture::texte(valeur);
}

// The one-field update's elements after id and id_product: the combination field names that
// change each one, and the value written when the shop gives none.
struct ElementDeclinaisonApi {
    // Serves twice: as the name of the XML element written, and as the key under which the current
    // value is read from the combination the shop gave.
    QString element;
    // The accepted names for this element. A lookup succeeds on any one of them, so "prixAjout"
    // and "price" both lead to the price element. A name must not appear in two entries, as the
    // first match wins.
    QStringList champs;
    // Used for an element that is not the one being changed, when the shop's value is missing or
    // null. It never replaces the value passed by the caller.
    QString defaut;
};

// Returns the one shared list, not a copy. modifierDeclinaisonParChamp compares the addresses of
// its entries, which works because each call here gives the same objects.
const QList<ElementDeclinaisonApi>& elementsDeclinaisonApi()
{
    // The order of the entries is the order of the elements in the document sent. An element
    // absent from this table is not written by the one-field update, except id and id_product,
    // which are written before it. definirDeclinaisonParDefaut relies on "default_on" being an
    // accepted name.
    static const QList<ElementDeclinaisonApi> elements{
        {QStringLiteral("reference"), {QStringLiteral("reference")}, QString()},
        {QStringLiteral("ean13"), {QStringLiteral("ean13")}, QString()},
        {QStringLiteral("upc"), {QStringLiteral("upc")}, QString()},
        {QStringLiteral("isbn"), {QStringLiteral("isbn")}, QString()},
        {QStringLiteral("mpn"), {QStringLiteral("mpn")}, QString()},
        {QStringLiteral("price"), {QStringLiteral("prixAjout"), QStringLiteral("price")}, QStringLiteral("0.000000")},
        {QStringLiteral("wholesale_price"), {QStringLiteral("prixAchat"), QStringLiteral("wholesale_price")},
         QStringLiteral("0.000000")},
        {QStringLiteral("weight"), {QStringLiteral("poids"), QStringLiteral("weight")}, QStringLiteral("0.000000")},
        {QStringLiteral("ecotax"), {QStringLiteral("ecotax")}, QStringLiteral("0.000000")},
        {QStringLiteral("unit_price_impact"), {QStringLiteral("impactPrixUnitaire"), QStringLiteral("unit_price_impact")},
         QStringLiteral("0.000000")},
        {QStringLiteral("supplier_reference"), {QStringLiteral("referenceFournisseur"), QStringLiteral("supplier_reference")},
         QString()},
        {QStringLiteral("location"), {QStringLiteral("emplacement"), QStringLiteral("location")}, QString()},
        {QStringLiteral("minimal_quantity"), {QStringLiteral("quantiteMinimale"), QStringLiteral("minimal_quantity")},
         QStringLiteral("1")},
        {QStringLiteral("low_stock_threshold"), {QStringLiteral("seuilStockBas"), QStringLiteral("low_stock_threshold")},
         QStringLiteral("0")},
        {QStringLiteral("low_stock_alert"), {QStringLiteral("alerteStockBas"), QStringLiteral("low_stock_alert")},
         QStringLiteral("0")},
        {QStringLiteral("available_date"), {QStringLiteral("dateDisponibilite"), QStringLiteral("available_date")},
         QString()},
        {QStringLiteral("default_on"), {QStringLiteral("estParDefaut"), QStringLiteral("default_on")}, QStringLiteral("0")},
    };
    return elements;
}

// Appends the attribute values to a combination document that is still open at its root. Each
// attribute gives one product_option_value holding its idAttribut.
void associationsValeursDeclinaisonApi(DocumentXmlApi& document, const QList<AttributProduit>& attributs)
{
    document.ouvrir(QStringLiteral("associations")).ouvrir(QStringLiteral("product_option_values"));
    // The element opened for an attribute is closed in the same pass, so the next one becomes its
    // sibling and not its child. With an empty list, the two enclosing elements are still written,
    // with nothing in them.
    for (const AttributProduit& a : attributs)
        document.ouvrir(QStringLiteral("product_option_value")).entier(QStringLiteral("id"), a.idAttribut).fermer();
    // Closes product_option_values, then associations, which puts the document back at the level
    // where the caller left it.
    document.fermer().fermer();
}

// Chooses the log form: with an id, the message is built around that id; without one, the error
// text goes in under the "erreur" placeholder. The translation behind `cle` has to match the form
// chosen. It logs and does not rethrow: that is left to the caller.
void journaliserEchecDeclinaisonApi(const std::shared_ptr<ServiceDebug>& debug, const QString& cle,
                                    std::optional<qint64> id, std::exception_ptr erreur)
{
    if (id)
        HelperApiCatalogue::journaliserEchecId(debug, sourceDeclinaisonsProduitApi, cle, *id, erreur);
    else
        HelperApiCatalogue::journaliserEchec(debug, sourceDeclinaisonsProduitApi, cle, QStringLiteral("erreur"),
                                             QString(), erreur);
}

} // namespace

// --- Bodies ---

QString WorkerProduitApi::_formaterDatePourApi(const QString& texte)
{
    // These three texts stand for "no date" and give an empty string, which the callers write as
    // an empty element.
    if (texte.isEmpty() || texte == QLatin1String("-") || texte == QLatin1String("0000-00-00"))
        return QString();
    // Text already shaped as year, month and day is returned untouched. The pattern looks at the
    // digits and dashes, not at the calendar.
    static const QRegularExpression anneeMoisJour(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (anneeMoisJour.match(texte).hasMatch())
        return texte;
    // The day comes first in this form: "05/03/2024" is 5 March and not 3 May. The ISO forms below
    // are tried in turn, each one only while no valid date has been found.
    QDate date = QDate::fromString(texte, QStringLiteral("dd/MM/yyyy"));
    if (!date.isValid())
        date = QDate::fromString(texte, Qt::ISODate);
    if (!date.isValid())
        date = QDateTime::fromString(texte, Qt::ISODate).date();
    // Text that none of the forms could read ends up like a missing date, as an empty string. No
    // error is raised, so a caller cannot tell the two apart.
    if (!date.isValid())
        return QString();
    // Month and day are padded to two digits, so "05/03/2024" comes out as "2024-03-05" and not
    // "2024-3-5".
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

// Builds the body that changes a combination's attributes. The attribute list comes from the
// caller, and the plain fields come from `actuelle`, the combination as _lireDeclinaison has just
// read it, so that they go back with the shop's own values.
QString WorkerProduitApi::_construireXmlCombination(const QList<AttributProduit>& attributs, qint64 idDeclinaison,
                                                    const Ligne& actuelle)
{
    DocumentXmlApi d(QStringLiteral("combination"));
    // A price or weight that cannot be read is written as 0. The default flag is set for the exact
    // text "1" and cleared for anything else. A missing minimal quantity becomes "1", while one
    // that is not made of digits throws here, before any request is sent.
    d.entier(QStringLiteral("id"), idDeclinaison)
        .entier(QStringLiteral("id_product"), lecture::entier(actuelle.valeur(QStringLiteral("id_product"))))
        .texte(QStringLiteral("reference"), lecture::texte(actuelle.valeur(QStringLiteral("reference"))))
        .texte(QStringLiteral("ean13"), lecture::texte(actuelle.valeur(QStringLiteral("ean13"))))
        .decimal(QStringLiteral("price"), lecture::reelOptionnel(actuelle.valeur(QStringLiteral("price"))).value_or(0.0))
        .valeurEchappee(QStringLiteral("weight"),
                        lecture::texteReel(lecture::reelOptionnel(actuelle.valeur(QStringLiteral("weight"))).value_or(0.0)))
        .drapeau(QStringLiteral("default_on"), lecture::texte(actuelle.valeur(QStringLiteral("default_on"))) == QLatin1String("1"))
        .valeurEchappee(QStringLiteral("minimal_quantity"),
                        chiffresDeclinaisonApi(texteOuDefautDeclinaisonApi(actuelle, QStringLiteral("minimal_quantity"),
                                                                           QStringLiteral("1")),
                                               QStringLiteral("minimal_quantity")));
    associationsValeursDeclinaisonApi(d, attributs);
    return d.xml();
}

// The shared body of the stock writes: location change, row creation and quantity or out-of-stock
// update. The shop ids and the two flags arrive as text because they are usually copied from a row
// the shop gave.
QString WorkerProduitApi::_construireXmlStockAvailable(qint64 idStock, qint64 idProduit, qint64 idDeclinaison,
                                                       const QString& idShop, const QString& idShopGroup,
                                                       qint64 quantite, const QString& dependsOnStock,
                                                       const QString& outOfStock, const QString& location)
{
    DocumentXmlApi d(QStringLiteral("stock_available"));
    // The four text values are written through valeurEchappee and so must be digits; an
    // out-of-stock value of "-1", for example, throws. The quantity is a real integer and may be
    // negative. The location is free text and goes through texte instead.
    d.entier(QStringLiteral("id"), idStock)
        .entier(QStringLiteral("id_product"), idProduit)
        .entier(QStringLiteral("id_product_attribute"), idDeclinaison)
        .valeurEchappee(QStringLiteral("id_shop"), chiffresDeclinaisonApi(idShop, QStringLiteral("id_shop")))
        .valeurEchappee(QStringLiteral("id_shop_group"), chiffresDeclinaisonApi(idShopGroup, QStringLiteral("id_shop_group")))
        .entier(QStringLiteral("quantity"), quantite)
        .valeurEchappee(QStringLiteral("depends_on_stock"),
                        chiffresDeclinaisonApi(dependsOnStock, QStringLiteral("depends_on_stock")))
        .valeurEchappee(QStringLiteral("out_of_stock"), chiffresDeclinaisonApi(outOfStock, QStringLiteral("out_of_stock")))
        .texte(QStringLiteral("location"), location);
    return d.xml();
}

// --- Combinations ---

QCoro::Task<Ligne> WorkerProduitApi::_lireDeclinaison(qint64 idDeclinaison)
{
    // The id is part of the path, so a single combination is asked for and not a filtered list.
    const QString chemin = QStringLiteral("combinations/") + QString::number(idDeclinaison);
    const QString json = co_await HelperWorkerApi::executerRequeteGetJson(QStringLiteral("combinations"), chemin, _serveur,
                                                                         _debug, sourceDeclinaisonsProduitApi);
    const QVariantList elements =
        HelperApiCatalogue::elementsReponse(json, QStringLiteral("combinations"), QStringLiteral("combination"));
    // The type is checked because QVariant::value gives a default-built Ligne when the content is
    // something else. Without this test, an unexpected answer would pass for a combination whose
    // fields are missing, and the methods that write it back would send defaults over the shop's
    // values.
    if (elements.isEmpty() || elements.first().typeId() != qMetaTypeId<Ligne>())
        throw ErreurSimple(traduire(QStringLiteral("workers.erreur_declinaison_introuvable"),
                                    {{QStringLiteral("id"), QString::number(idDeclinaison)}}));
    co_return elements.first().value<Ligne>();
}

// Reads the combination's stock row, then writes the whole row back with the new location. Two
// cases end early without a write, both when emptying: no row at all, or a row whose location is
// already empty. A failure is logged, then passed on to the caller.
QCoro::Task<> WorkerProduitApi::_modifierLocationDeclinaisonViaStockAvailable(qint64 idDeclinaison, QString location,
                                                                               bool effacement)
{
    // Holds the error once the handler is left. Each success path returns inside the try block, so
    // the code after the handler runs for failures alone.
    std::exception_ptr echec;
    try {
        OptionsLectureApi options;
        // Filtering on the combination id is enough here; the product id is taken from the row
        // that comes back. The first row of the answer is the one used.
        options.filtres.inserer(QStringLiteral("filter[id_product_attribute]"), HelperApiCatalogue::filtreIds({idDeclinaison}));
        const QString json = co_await HelperWorkerApi::executerRequeteGetJson(
            QStringLiteral("stock_availables"), QStringLiteral("stock_availables"), _serveur, _debug,
            sourceDeclinaisonsProduitApi, options);
        const QVariantList lignes =
            HelperApiCatalogue::elementsReponse(json, QStringLiteral("stock_availables"), QStringLiteral("stock_available"));
        if (lignes.isEmpty() || lignes.first().typeId() != qMetaTypeId<Ligne>()) {
            // Nothing to empty where the shop keeps no row.
            if (effacement)
                co_return;
            throw ErreurSimple(traduire(QStringLiteral("workers.stock_introuvable_declinaison"),
                                        {{QStringLiteral("id"), QString::number(idDeclinaison)}}));
        }
        const Ligne ligne = lignes.first().value<Ligne>();
        // Emptying a location that is already empty would change nothing, so the PUT is spared.
        if (effacement && lecture::texte(ligne.valeur(QStringLiteral("location"))).isEmpty())
            co_return;
        // The id is needed to address the row in the URL. 0 is treated as no id, and stopping here
        // avoids a PUT to "stock_availables/0".
        const qint64 idStock = lecture::entier(ligne.valeur(QStringLiteral("id")));
        if (idStock == 0)
            throw ErreurSimple(traduire(QStringLiteral("workers.stock_id_invalide_declinaison"),
                                        {{QStringLiteral("id"), QString::number(idDeclinaison)}}));
        // The location is the one new value. The quantity and the other fields are sent back as
        // just read: a row with 12 pieces is written with 12 again. When the row lacks them, shop
        // "1", group "0", no dependence on stock and out-of-stock value "2" are used.
        const QString xml = _construireXmlStockAvailable(
            idStock, lecture::entier(ligne.valeur(QStringLiteral("id_product"))),
            idDeclinaison, texteOuDefautDeclinaisonApi(ligne, QStringLiteral("id_shop"), QStringLiteral("1")),
            texteOuDefautDeclinaisonApi(ligne, QStringLiteral("id_shop_group"), QStringLiteral("0")),
            lecture::entier(ligne.valeur(QStringLiteral("quantity"))),
            texteOuDefautDeclinaisonApi(ligne, QStringLiteral("depends_on_stock"), QStringLiteral("0")),
            texteOuDefautDeclinaisonApi(ligne, QStringLiteral("out_of_stock"), QStringLiteral("2")), location);
        const QString url =
            HelperWorkerApi::construireUrlApi(_serveur, QStringLiteral("stock_availables/") + QString::number(idStock));
        const QString entite = QStringLiteral("Stock déclinaison #%1").arg(idDeclinaison);
        co_await HelperWorkerApi::executerRequetePostPutXml("PUT", entite, _debug, sourceDeclinaisonsProduitApi, url, xml,
                                                            true);
        _debug->succes(traduire(QStringLiteral("workers.declinaison_champ_modifie_api"),
                                {{QStringLiteral("id"), QString::number(idDeclinaison)},
                                 {QStringLiteral("champ"), QStringLiteral("location")}}),
                       sourceDeclinaisonsProduitApi);
        co_return;
    } catch (...) {
        echec = std::current_exception();
    }
    // modifierDeclinaisonComplete catches the same error and logs it too, so one failed location
    // change leaves two entries in the log.
    journaliserEchecDeclinaisonApi(_debug, QStringLiteral("workers.erreur_modification_declinaison_api"), idDeclinaison,
                                   echec);
    std::rethrow_exception(echec);
}

// Writes the combination from the values of `declinaison` without reading the shop's version
// first, unlike modifierDeclinaisonParChamp. Each listed field is therefore overwritten, and the
// caller must pass a fully filled object. Two writes can take place, the stock row and then the
// combination; if the first fails, the second is not sent.
QCoro::Task<> WorkerProduitApi::modifierDeclinaisonComplete(DeclinaisonProduit declinaison)
{
    std::exception_ptr echec;
    try {
        // Checked before the first request, so that a configuration it rejects stops the operation
        // while the shop is still untouched.
        HelperWorkerApi::validerConfigurationApi(_serveur);
        // The location lives in the stock row: set there first; an emptied one is emptied there.
        co_await _modifierLocationDeclinaisonViaStockAvailable(declinaison.idDeclinaison, declinaison.emplacement,
                                                               declinaison.emplacement.isEmpty());
        DocumentXmlApi d(QStringLiteral("combination"));
        // Amounts are written with six decimals and a dot, whatever the system's locale: 2.5
        // becomes "2.500000". The reference and the codes pass through the class's sanitisers
        // first. A date is padded with zeros, so 5 March 2024 gives "2024-03-05", and no date
        // gives an empty element. No associations are written here.
        d.entier(QStringLiteral("id"), declinaison.idDeclinaison)
            .entier(QStringLiteral("id_product"), declinaison.idProduit)
            .texte(QStringLiteral("reference"), _tronquer(declinaison.reference))
            .texte(QStringLiteral("ean13"), _sanitiserEan13(declinaison.ean13))
            .texte(QStringLiteral("upc"), _sanitiserEan13(declinaison.upc))
            .texte(QStringLiteral("isbn"), _sanitiserIsbn(declinaison.isbn))
            .texte(QStringLiteral("mpn"), declinaison.mpn)
            .texte(QStringLiteral("price"), QString::number(declinaison.prixAjout, 'f', 6))
            .texte(QStringLiteral("wholesale_price"), QString::number(declinaison.prixAchat, 'f', 6))
            .texte(QStringLiteral("weight"), QString::number(declinaison.poids, 'f', 6))
            .texte(QStringLiteral("ecotax"), QString::number(declinaison.ecotax, 'f', 6))
            .texte(QStringLiteral("unit_price_impact"), QString::number(declinaison.impactPrixUnitaire, 'f', 6))
            .texte(QStringLiteral("supplier_reference"), declinaison.referenceFournisseur)
            .texte(QStringLiteral("location"), declinaison.emplacement)
            .texte(QStringLiteral("minimal_quantity"), QString::number(declinaison.quantiteMinimale))
            .texte(QStringLiteral("low_stock_threshold"), QString::number(declinaison.seuilStockBas))
            .texte(QStringLiteral("low_stock_alert"), declinaison.alerteStockBas ? QStringLiteral("1") : QStringLiteral("0"))
            .valeurEchappee(QStringLiteral("available_date"),
                            declinaison.dateDisponibilite
                                ? QStringLiteral("%1-%2-%3")
                                      .arg(declinaison.dateDisponibilite->annee(), 4, 10, QLatin1Char('0'))
                                      .arg(declinaison.dateDisponibilite->mois(), 2, 10, QLatin1Char('0'))
                                      .arg(declinaison.dateDisponibilite->jour(), 2, 10, QLatin1Char('0'))
                                : QString())
            .texte(QStringLiteral("default_on"), declinaison.estParDefaut ? QStringLiteral("1") : QStringLiteral("0"));
        const QString url = HelperWorkerApi::construireUrlApi(
            _serveur, QStringLiteral("combinations/") + QString::number(declinaison.idDeclinaison));
        const QString entite = QStringLiteral("Déclinaison #%1").arg(declinaison.idDeclinaison);
        const QString xml = d.xml();
        co_await HelperWorkerApi::executerRequetePostPutXml("PUT", entite, _debug, sourceDeclinaisonsProduitApi, url, xml,
                                                            true);
        // "complete" takes the place of the field name, since the message is shared with the
        // one-field update.
        _debug->succes(traduire(QStringLiteral("workers.declinaison_champ_modifie_api"),
                                {{QStringLiteral("id"), QString::number(declinaison.idDeclinaison)},
                                 {QStringLiteral("champ"), QStringLiteral("complete")}}),
                       sourceDeclinaisonsProduitApi);
        co_return;
    } catch (...) {
        echec = std::current_exception();
    }
    journaliserEchecDeclinaisonApi(_debug, QStringLiteral("workers.erreur_modification_declinaison_api"),
                                   declinaison.idDeclinaison, echec);
    std::rethrow_exception(echec);
}

// Sets the attributes of a combination in three steps: read it, build a body from what was read
// plus the new list, and PUT that body. The list given is the full set to write, not an addition
// to the present one.
QCoro::Task<> WorkerProduitApi::modifierAttributsDeclinaison(QList<AttributProduit> attributs, qint64 idDeclinaison)
{
    std::exception_ptr echec;
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
        // The read has to come first: it gives the product id and the plain fields that the body
        // needs. If the shop has no such combination, the error is thrown here and nothing is
        // written.
        const Ligne actuelle = co_await _lireDeclinaison(idDeclinaison);
        const QString xml = _construireXmlCombination(attributs, idDeclinaison, actuelle);
        const QString url =
            HelperWorkerApi::construireUrlApi(_serveur, QStringLiteral("combinations/") + QString::number(idDeclinaison));
        const QString entite = QStringLiteral("Déclinaison (ID: %1)").arg(idDeclinaison);
        co_await HelperWorkerApi::executerRequetePostPutXml("PUT", entite, _debug, sourceDeclinaisonsProduitApi, url, xml,
                                                            true);
        _debug->succes(traduire(QStringLiteral("workers.attributs_declinaison_synchronises"),
                                {{QStringLiteral("id_declinaison"), QString::number(idDeclinaison)},
                                 {QStringLiteral("nb_attributs"), QString::number(attributs.size())}}),
                       sourceDeclinaisonsProduitApi);
        co_return;
    } catch (...) {
        echec = std::current_exception();
    }
    // Logged without an id, so this message carries the error text alone, unlike the one-field and
    // complete updates, which name the combination.
    journaliserEchecDeclinaisonApi(_debug, QStringLiteral("workers.erreur_synchronisation_attributs_declinaison"),
                                   std::nullopt, echec);
    std::rethrow_exception(echec);
}

// Moves the default flag with two one-field updates, each of which reads its combination and
// writes it back. Going from 12 to 15, combination 12 gets "0" and then 15 gets "1".
QCoro::Task<> WorkerProduitApi::definirDeclinaisonParDefaut(std::optional<qint64> idAncienne, qint64 idNouvelle)
{
    std::exception_ptr echec;
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
        // The old default is cleared first: the new one is not set when that fails.
        if (idAncienne && *idAncienne != idNouvelle)
            co_await modifierDeclinaisonParChamp(*idAncienne, QStringLiteral("default_on"), QStringLiteral("0"));
        // The sole write when there is no old default or when it is the same combination.
        // Otherwise the two updates are separate requests: if this one fails, the old default
        // stays cleared.
        co_await modifierDeclinaisonParChamp(idNouvelle, QStringLiteral("default_on"), QStringLiteral("1"));
        _debug->succes(traduire(QStringLiteral("produits.declinaison_defaut_definie"),
                                {{QStringLiteral("id"), QString::number(idNouvelle)}}),
                       sourceDeclinaisonsProduitApi);
        co_return;
    } catch (...) {
        echec = std::current_exception();
    }
    // The failed update has already logged its own error with the combination's id. This second
    // entry says that the change of default as a whole did not succeed.
    journaliserEchecDeclinaisonApi(_debug, QStringLiteral("workers.erreur_definition_declinaison_defaut"), std::nullopt,
                                   echec);
    std::rethrow_exception(echec);
}

// Changes one field by sending the combination again with the table's other elements filled from
// the shop. With `champ` "prixAjout" and `valeur` "2.50", the price element gets "2.50", while the
// weight and the rest keep what _lireDeclinaison has read.
QCoro::Task<> WorkerProduitApi::modifierDeclinaisonParChamp(qint64 idDeclinaison, QString champ, QString valeur)
{
    std::exception_ptr echec;
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
        const Ligne actuelle = co_await _lireDeclinaison(idDeclinaison);
        const QList<ElementDeclinaisonApi>& elements = elementsDeclinaisonApi();
        // Searches the accepted names of each entry, so the caller may use either the entity's
        // field name or the web service's.
        const auto change = std::find_if(elements.begin(), elements.end(),
                                         [&champ](const ElementDeclinaisonApi& e) { return e.champs.contains(champ); });
        // Must come before `change` is dereferenced in the loop. An unknown name ends the update
        // after the read but before any write.
        if (change == elements.end())
            throw ErreurSimple(traduire(QStringLiteral("workers.erreur_champ_non_reconnu_declinaison"),
                                        {{QStringLiteral("champ"), champ}}));

        DocumentXmlApi d(QStringLiteral("combination"));
        // The product id is copied from the shop's answer and not given by the caller. It is
        // written outside CDATA, hence the digits check, which also stops the update when the
        // answer has no usable product id.
        d.entier(QStringLiteral("id"), idDeclinaison)
            .valeurEchappee(QStringLiteral("id_product"),
                            chiffresDeclinaisonApi(lecture::texte(actuelle.valeur(QStringLiteral("id_product"))),
                                                   QStringLiteral("id_product")));
        // Goes through the whole table and not just the changed entry, so the body states a value
        // for each element.
        for (const ElementDeclinaisonApi& e : elements) {
            QString texte;
            // Comparing addresses is enough because `change` and `e` point into the same static
            // list. A copy of the list, or a loop taking its entries by value, would make this
            // test fail for each entry and the new value would be lost.
            if (&e == &*change) {
                // The new value is sent as the caller gave it, apart from a date, which is brought
                // to the web service's form: "05/03/2024" is sent as "2024-03-05".
                texte = e.element == QLatin1String("available_date") ? _formaterDatePourApi(valeur) : valeur;
            } else {
                // A value that is merely kept comes from the shop, or from the entry's default
                // when missing. The reference and codes among them get the same sanitising as in
                // the complete update.
                texte = texteOuDefautDeclinaisonApi(actuelle, e.element, e.defaut);
                if (e.element == QLatin1String("reference"))
                    texte = _tronquer(texte);
                else if (e.element == QLatin1String("ean13") || e.element == QLatin1String("upc"))
                    texte = _sanitiserEan13(texte);
                else if (e.element == QLatin1String("isbn"))
                    texte = _sanitiserIsbn(texte);
            }
            // The date is the one table element written with valeurEchappee, as in
            // modifierDeclinaisonComplete; the others go through texte.
            if (e.element == QLatin1String("available_date"))
                d.valeurEchappee(e.element, texte);
            else
                d.texte(e.element, texte);
        }
        const QString url =
            HelperWorkerApi::construireUrlApi(_serveur, QStringLiteral("combinations/") + QString::number(idDeclinaison));
        const QString entite = QStringLiteral("Déclinaison #%1").arg(idDeclinaison);
        const QString xml = d.xml();
        co_await HelperWorkerApi::executerRequetePostPutXml("PUT", entite, _debug, sourceDeclinaisonsProduitApi, url, xml,
                                                            true);
        _debug->succes(traduire(QStringLiteral("workers.declinaison_champ_modifie_api"),
                                {{QStringLiteral("id"), QString::number(idDeclinaison)}, {QStringLiteral("champ"), champ}}),
                       sourceDeclinaisonsProduitApi);
        co_return;
    } catch (...) {
        echec = std::current_exception();
    }
    journaliserEchecDeclinaisonApi(_debug, QStringLiteral("workers.erreur_modification_declinaison_api"), idDeclinaison,
                                   echec);
    std::rethrow_exception(echec);
}

// Creates a combination of the product from its attributes alone. The new id is not returned, so a
// caller that needs it has to read the product's combinations again.
QCoro::Task<> WorkerProduitApi::ajouterDeclinaisonAPI(QList<AttributProduit> attributs, qint64 idProduit)
{
    std::exception_ptr echec;
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
        DocumentXmlApi d(QStringLiteral("combination"));
        // No id is written, since the shop assigns it. The rest are neutral starting values: empty
        // codes, no effect on price or weight, not the default, and a minimal quantity of 1.
        d.entier(QStringLiteral("id_product"), idProduit)
            .texte(QStringLiteral("reference"), QString())
            .texte(QStringLiteral("ean13"), QString())
            .entier(QStringLiteral("price"), 0)
            .entier(QStringLiteral("weight"), 0)
            .entier(QStringLiteral("default_on"), 0)
            .entier(QStringLiteral("minimal_quantity"), 1);
        associationsValeursDeclinaisonApi(d, attributs);
        const QString url = HelperWorkerApi::construireUrlApi(_serveur, QStringLiteral("combinations"));
        const QString entite = QStringLiteral("Déclinaison pour produit %1").arg(idProduit);
        const QString xml = d.xml();
        co_await HelperWorkerApi::executerRequetePostPutXml("POST", entite, _debug, sourceDeclinaisonsProduitApi, url, xml);
        _debug->succes(traduire(QStringLiteral("workers.declinaison_ajoutee"),
                                {{QStringLiteral("count"), QString::number(attributs.size())},
                                 {QStringLiteral("nb_attributs"), QString::number(attributs.size())},
                                 {QStringLiteral("id_produit"), QString::number(idProduit)}}),
                       sourceDeclinaisonsProduitApi);
        co_return;
    } catch (...) {
        echec = std::current_exception();
    }
    journaliserEchecDeclinaisonApi(_debug, QStringLiteral("workers.erreur_ajout_declinaison"), std::nullopt, echec);
    std::rethrow_exception(echec);
}

// Deletes in two stages: the URL is prepared under a try block, where an error is logged and
// turned into false, and then the request's own result is returned.
QCoro::Task<bool> WorkerProduitApi::supprimerDeclinaisonAPI(qint64 idDeclinaison, std::optional<qint64> idGroupeBoutiques)
{
    // Declared outside the try block because the request that uses it is sent after it.
    QString url;
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
        url = _urlSuppressionDansGroupe(QStringLiteral("combinations/") + QString::number(idDeclinaison),
                                        idGroupeBoutiques);
    } catch (...) {
        journaliserEchecDeclinaisonApi(_debug, QStringLiteral("workers.erreur_suppression_declinaison"), std::nullopt,
                                       std::current_exception());
        co_return false;
    }
    const QString entite = QStringLiteral("Déclinaison %1").arg(idDeclinaison);
    const bool supprimee = co_await HelperWorkerApi::executerRequeteDelete(entite, _debug, sourceDeclinaisonsProduitApi, url);
    // Success is logged for a confirmed deletion only; on false, nothing is added here and the
    // caller gets the result as it is.
    if (supprimee)
        _debug->succes(traduire(QStringLiteral("workers.declinaison_supprimee"),
                                {{QStringLiteral("id"), QString::number(idDeclinaison)}}),
                       sourceDeclinaisonsProduitApi);
    co_return supprimee;
}

// --- Stock ---

QCoro::Task<bool> WorkerProduitApi::_creerStockAvailableApi(qint64 idDeclinaison, qint64 idProduit, qint64 quantite)
{
    // Takes in the white space on both sides of the element, so that removing it leaves no blank
    // lines. "id_product" and the other longer names cannot match, because the tag must be exactly
    // id.
    static const QRegularExpression elementId(QStringLiteral("\\s*<id>0</id>\\s*"));
    // The shared builder always writes an id, so 0 is passed and then cut out of the text. The new
    // row starts in shop "1" and group "0", independent of advanced stock, with "2" for the
    // out-of-stock value, which means the shop's default.
    QString xml = _construireXmlStockAvailable(0, idProduit, idDeclinaison, QStringLiteral("1"), QStringLiteral("0"),
                                               quantite, QStringLiteral("0"), QStringLiteral("2"));
    const QRegularExpressionMatch trouve = elementId.match(xml);
    // Only the id is removed, and a line break is put in its place. This depends on the builder
    // writing it exactly as "<id>0</id>"; otherwise the body would be sent with the id still in
    // it.
    if (trouve.hasMatch())
        xml.replace(trouve.capturedStart(), trouve.capturedLength(), QStringLiteral("\n"));
    const QString url = HelperWorkerApi::construireUrlApi(_serveur, QStringLiteral("stock_availables"));
    const QString entite =
        QStringLiteral("Création stock_available (produit=#%1, decli=#%2)").arg(idProduit).arg(idDeclinaison);
    // Of the HTTP refusals, 405 alone is turned into false. Other codes are thrown again, and
    // errors of another type are not caught here at all, so they reach modifierStockProduit.
    try {
        co_await HelperWorkerApi::executerRequetePostPutXml("POST", entite, _debug, sourceDeclinaisonsProduitApi, url, xml);
        co_return true;
    } catch (const ApiException& e) {
        if (e.code() != 405)
            throw;
    }
    // Placed after the handler, so it is reached for the 405 case alone. The caller decides what
    // the refusal means; this method merely reports it.
    _debug->avertissement(
        traduire(QStringLiteral("workers.stock_creation_refusee_405"), {{QStringLiteral("id"), idProduit}}),
        sourceDeclinaisonsProduitApi);
    co_return false;
}

// Finds the row to read or write for a product or one of its combinations. "None" is an ordinary
// result, logged as a warning, while request errors are thrown.
QCoro::Task<std::optional<Ligne>> WorkerProduitApi::_lireLigneStockApi(qint64 idProduit, qint64 declinaison)
{
    OptionsLectureApi options;
    options.filtres.inserer(QStringLiteral("filter[id_product]"), HelperApiCatalogue::filtreIds({idProduit}));
    // Without this second filter, the answer holds the product's own row together with those of
    // its combinations, which is why the rows are sorted out further down.
    if (declinaison > 0)
        options.filtres.inserer(QStringLiteral("filter[id_product_attribute]"), HelperApiCatalogue::filtreIds({declinaison}));
    const QString json = co_await HelperWorkerApi::executerRequeteGetJson(
        QStringLiteral("stock_availables"), QStringLiteral("stock_availables"), _serveur, _debug,
        sourceDeclinaisonsProduitApi, options);
    // Elements that are not rows are dropped, so the tests below count usable rows and each one
    // can be read safely as a Ligne.
    QList<Ligne> lignes;
    for (const QVariant& element :
         HelperApiCatalogue::elementsReponse(json, QStringLiteral("stock_availables"), QStringLiteral("stock_available"))) {
        if (element.typeId() == qMetaTypeId<Ligne>())
            lignes.append(element.value<Ligne>());
    }
    if (lignes.isEmpty()) {
        _debug->avertissement(traduire(QStringLiteral("workers.stock_declinaison_introuvable"),
                                       {{QStringLiteral("produit"), idProduit},
                                        {QStringLiteral("declinaison"), declinaison}}),
                              sourceDeclinaisonsProduitApi);
        co_return std::nullopt;
    }
    // For a combination, the filter has already done the choosing. For a product, a lone row is
    // taken without a look at its combination id.
    if (declinaison != 0 || lignes.size() < 2)
        co_return lignes.first();
    // Among several rows, the product's own is the one with combination id 0: from 0, 31 and 32,
    // the first is returned. A missing or unreadable id counts as -1, so it cannot be mistaken for
    // 0.
    for (const Ligne& l : std::as_const(lignes)) {
        if (lecture::entierStrict(l.valeur(QStringLiteral("id_product_attribute"))).value_or(-1) == 0)
            co_return l;
    }
    // Reached when the product has several rows but none of its own. The result is the same as for
    // no rows at all, with a different warning.
    _debug->avertissement(
        traduire(QStringLiteral("workers.stock_produit_introuvable"), {{QStringLiteral("id"), idProduit}}),
        sourceDeclinaisonsProduitApi);
    co_return std::nullopt;
}

// Sends a row obtained from _lireLigneStockApi back to the shop. The caller supplies the quantity
// and the out-of-stock value, so each of the two stock methods passes the one it changes and
// copies the other from the row. Errors are left to the caller to log.
QCoro::Task<> WorkerProduitApi::_ecrireLigneStockApi(Ligne ligne, qint64 idProduit, qint64 declinaison, qint64 quantite,
                                                      QString rupture)
{
    // The row's id gives both the document's id and the URL. 0 is refused here, before a request
    // is built.
    const qint64 idStock = lecture::entier(ligne.valeur(QStringLiteral("id")));
    if (idStock == 0)
        throw ErreurSimple(traduire(QStringLiteral("erreurs.id_stock_available_invalide")));
    // The product and combination ids are those the caller asked for. The location has to be sent
    // back as well, or a change of quantity would write an empty one over it.
    const QString xml = _construireXmlStockAvailable(
        idStock, idProduit, declinaison, texteOuDefautDeclinaisonApi(ligne, QStringLiteral("id_shop"), QStringLiteral("1")),
        texteOuDefautDeclinaisonApi(ligne, QStringLiteral("id_shop_group"), QStringLiteral("0")), quantite,
        texteOuDefautDeclinaisonApi(ligne, QStringLiteral("depends_on_stock"), QStringLiteral("0")), rupture,
        texteOuDefautDeclinaisonApi(ligne, QStringLiteral("location"), QString()));
    const QString url = HelperWorkerApi::construireUrlApi(_serveur, QStringLiteral("stock_availables/") + QString::number(idStock));
    // A label for the request's messages, closed after the optional part: "Stock produit (ID: 7)"
    // for a product, "Stock produit (ID: 7, déclinaison: 31)" for a combination.
    QString entite = QStringLiteral("Stock produit (ID: %1").arg(idProduit);
    if (declinaison > 0)
        entite += QStringLiteral(", déclinaison: %1").arg(declinaison);
    entite += u')';
    co_await HelperWorkerApi::executerRequetePostPutXml("PUT", entite, _debug, sourceDeclinaisonsProduitApi, url, xml, true);
}

// Updates the stock row if the shop has one, else tries to create it. A normal return means that
// one of the two requests went through; each failure is logged and thrown.
QCoro::Task<> WorkerProduitApi::modifierStockProduit(qint64 idProduit, qint64 quantite, std::optional<qint64> idDeclinaison)
{
    std::exception_ptr echec;
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
        // 0 stands for the product itself, both in the row search and as the id_product_attribute
        // of the row written.
        const qint64 declinaison = idDeclinaison.value_or(0);
        const std::optional<Ligne> ligne = co_await _lireLigneStockApi(idProduit, declinaison);
        if (!ligne) {
            // The shop refuses such creations: the quantity did not reach it, and the change
            // must stay pending.
            if (!co_await _creerStockAvailableApi(declinaison, idProduit, quantite))
                throw ErreurSimple(traduire(QStringLiteral("erreurs.stock_non_ecrit_api"),
                                            {{QStringLiteral("id"), QString::number(idProduit)}}));
            co_return;
        }
        // The quantity is set to the value given, not added to the present one. The out-of-stock
        // choice is taken from the row, so that a stock change does not reset it.
        co_await _ecrireLigneStockApi(*ligne, idProduit, declinaison, quantite,
                                      texteOuDefautDeclinaisonApi(*ligne, QStringLiteral("out_of_stock"), QStringLiteral("2")));
        co_return;
    } catch (...) {
        echec = std::current_exception();
    }
    HelperApiCatalogue::journaliserEchec(_debug, sourceDeclinaisonsProduitApi,
                                         QStringLiteral("erreurs.erreur_modification_stock"), QStringLiteral("details"),
                                         QStringLiteral("via API: "), echec);
    std::rethrow_exception(echec);
}

// Has no handler of its own: a configuration or request error goes to the caller without an entry
// from this method.
QCoro::Task<std::optional<qint64>> WorkerProduitApi::lireQuantiteProduit(qint64 idProduit)
{
    HelperWorkerApi::validerConfigurationApi(_serveur);
    const std::optional<Ligne> ligne = co_await _lireLigneStockApi(idProduit, 0);
    if (!ligne)
        co_return std::nullopt;
    // The strict reading also gives none for a quantity that is not a valid integer, so an
    // unreadable value is not reported as a stock of 0.
    co_return lecture::entierStrict(ligne->valeur(QStringLiteral("quantity")));
}

// The counterpart of modifierStockProduit on the same row: here the out-of-stock value changes and
// the quantity is kept.
QCoro::Task<> WorkerProduitApi::modifierRuptureStockProduit(qint64 idProduit, int rupture)
{
    std::exception_ptr echec;
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
        // The shop keeps what a product does out of stock on its stock row, not on the product.
        const std::optional<Ligne> ligne = co_await _lireLigneStockApi(idProduit, 0);
        // A missing row is an error here and is not created, because there would be no known
        // quantity to put in it.
        if (!ligne)
            throw ErreurSimple(traduire(QStringLiteral("erreurs.stock_non_ecrit_api"), {{QStringLiteral("id"), QString::number(idProduit)}}));
        // The quantity just read is sent back with the new choice. The number becomes text and
        // passes the digits check of the document builder, so a negative `rupture` throws before
        // the PUT.
        co_await _ecrireLigneStockApi(*ligne, idProduit, 0, lecture::entier(ligne->valeur(QStringLiteral("quantity"))),
                                      QString::number(rupture));
        co_return;
    } catch (...) {
        echec = std::current_exception();
    }
    HelperApiCatalogue::journaliserEchec(_debug, sourceDeclinaisonsProduitApi,
                                         QStringLiteral("erreurs.erreur_modification_stock"), QStringLiteral("details"),
                                         QStringLiteral("via API: "), echec);
    std::rethrow_exception(echec);
}

// --- Images ---

QCoro::Task<std::optional<qint64>> WorkerProduitApi::uploaderImageProduit(qint64 idProduit, QString chemin)
{
    // Kept for the log entry after the handler. Unlike in the stock writes, it is not thrown
    // again: the caller learns of the failure from the empty result.
    std::exception_ptr echec;
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
        // The image is read in full before anything is sent, so a file that cannot be read costs
        // no request. The key passed is the message for an unsupported format.
        const std::pair<QString, QByteArray> fichierImage =
            HelperApiCatalogue::lireFichierImage(chemin, QStringLiteral("erreurs.format_image_non_supporte"));
        const QString url =
            HelperWorkerApi::construireUrlApi(_serveur, QStringLiteral("images/products/") + QString::number(idProduit));
        // Awaiting inside the try block matters: an error during the upload is raised here and
        // caught below, so it too ends as none.
        co_return co_await HelperWorkerApi::uploaderImage(fichierImage.second, fichierImage.first, false, _serveur, _debug,
                                                          sourceDeclinaisonsProduitApi, url);
    } catch (...) {
        echec = std::current_exception();
    }
    HelperApiCatalogue::journaliserEchec(_debug, sourceDeclinaisonsProduitApi, QStringLiteral("erreurs.erreur_upload_image"),
                                         QStringLiteral("details"), QString(), echec);
    co_return std::nullopt;
}

// Follows the same two stages as supprimerDeclinaisonAPI: an error while preparing the URL is
// logged and gives false, and after that the request's result is the answer.
QCoro::Task<bool> WorkerProduitApi::supprimerImageProduit(qint64 idProduit, qint64 idImage)
{
    QString url;
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
        // The product comes first in the path: image 15 of product 7 is "images/products/7/15".
        url = HelperWorkerApi::construireUrlApi(
            _serveur, QStringLiteral("images/products/%1/%2").arg(idProduit).arg(idImage));
    } catch (...) {
        HelperApiCatalogue::journaliserEchec(_debug, sourceDeclinaisonsProduitApi,
                                             QStringLiteral("erreurs.erreur_suppression_image"), QStringLiteral("details"),
                                             QString(), std::current_exception());
        co_return false;
    }
    // This deletion passes its own headers, which the combination deletion does not do.
    EntetesHttp entetes;
    entetes.inserer(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    const QString entite = QStringLiteral("Image produit (ID produit: %1, ID image: %2)").arg(idProduit).arg(idImage);
    co_return co_await HelperWorkerApi::executerRequeteDelete(entite, _debug, sourceDeclinaisonsProduitApi, url, true,
                                                              entetes);
}
