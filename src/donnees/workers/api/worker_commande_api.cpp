/*
 * Reads orders, their lines and the order states from the shop's API, and changes the state of an
 * order. The reads share one path: lire checks the configuration and fetches raw items, then
 * convertirElementsCommande applies the converter of the wanted type and drops items without an
 * id. Orders take a further step through avecDevises, which looks up the currency codes in a
 * second request. A state change does not edit the order: modifierStatutCommande posts a new
 * order_histories entry in XML.
 */
#include "donnees/workers/api/worker_commande_api.h"

#include "config/exceptions.h"
#include "donnees/workers/api/document_xml_api.h"
#include "donnees/workers/api/helper_worker_api.h"
#include "donnees/workers/api/lecture_reponse_api.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

#include <QColor>
#include <QHash>

namespace {

const QString sourceCommandeApi = QStringLiteral("WorkerCommandeApi");

QString cleCommande(const char* nom)
{
    return QString::fromLatin1(nom);
}

// The default serves both a missing and an unreadable member; callers that give none get 0, which
// the converters treat as "no id".
qint64 entierCommande(const Ligne& item, const char* nom, qint64 defaut = 0)
{
    return lecture::entier(item.valeur(cleCommande(nom)), defaut);
}

// A missing or unreadable amount becomes 0.0, so it cannot be told apart afterwards from an amount
// that really is zero.
double decimalCommande(const Ligne& item, const char* nom)
{
    return lecture::reelOptionnel(item.valeur(cleCommande(nom))).value_or(0.0);
}

std::optional<QString> texteCommande(const Ligne& item, const char* nom)
{
    return lecture_api::texteOptionnel(item.valeur(cleCommande(nom)));
}

bool drapeauCommande(const Ligne& item, const char* nom)
{
    return lecture_api::drapeauUn(item.valeur(cleCommande(nom)));
}

// One order from one item, or nothing when its id is 0 or missing. The order's lines and its
// currency code are not set here: recupererCommandeParIdAPI adds the lines and avecDevises the
// code.
std::optional<Commande> commandeDepuisJson(const Ligne& item)
{
    Commande c;
    c.idCommande = entierCommande(item, "id");
    if (c.idCommande == 0)
        return std::nullopt;
    // Shop, language and currency default to 1; the other ids default to 0, meaning the item named
    // none.
    c.idShop = entierCommande(item, "id_shop", 1);
    c.idCarrier = entierCommande(item, "id_carrier");
    c.idLang = entierCommande(item, "id_lang", 1);
    c.idCustomer = entierCommande(item, "id_customer");
    c.idCart = entierCommande(item, "id_cart");
    c.idCurrency = entierCommande(item, "id_currency", 1);
    c.idAddressDelivery = entierCommande(item, "id_address_delivery");
    c.idAddressInvoice = entierCommande(item, "id_address_invoice");
    c.currentState = entierCommande(item, "current_state");
    // The payment label is a plain text, so an absent one becomes empty, while the module name and
    // the other optional texts keep the difference between absent and present.
    c.payment = texteCommande(item, "payment").value_or(QString());
    c.moduleName = texteCommande(item, "module");
    c.recyclable = drapeauCommande(item, "recyclable");
    c.gift = drapeauCommande(item, "gift");
    c.giftMessage = texteCommande(item, "gift_message");
    c.shippingNumber = texteCommande(item, "shipping_number");
    c.totalDiscounts = decimalCommande(item, "total_discounts");
    c.totalDiscountsTaxIncl = decimalCommande(item, "total_discounts_tax_incl");
    c.totalDiscountsTaxExcl = decimalCommande(item, "total_discounts_tax_excl");
    c.totalPaid = decimalCommande(item, "total_paid");
    c.totalPaidTaxIncl = decimalCommande(item, "total_paid_tax_incl");
    c.totalPaidTaxExcl = decimalCommande(item, "total_paid_tax_excl");
    c.totalPaidReal = decimalCommande(item, "total_paid_real");
    c.totalProducts = decimalCommande(item, "total_products");
    c.totalProductsWt = decimalCommande(item, "total_products_wt");
    c.totalShipping = decimalCommande(item, "total_shipping");
    c.totalShippingTaxIncl = decimalCommande(item, "total_shipping_tax_incl");
    c.totalShippingTaxExcl = decimalCommande(item, "total_shipping_tax_excl");
    c.totalWrapping = decimalCommande(item, "total_wrapping");
    c.totalWrappingTaxIncl = decimalCommande(item, "total_wrapping_tax_incl");
    c.totalWrappingTaxExcl = decimalCommande(item, "total_wrapping_tax_excl");
    // The rate of the order's currency against the shop's default one: what its totals are
    // divided by to be added to other orders'. A missing or zero rate is the default currency's.
    if (const double taux = decimalCommande(item, "conversion_rate"); taux > 0.0)
        c.conversionRate = taux;
    c.invoiceDate = lecture_api::dateOptionnelle(item.valeur(cleCommande("invoice_date")));
    c.deliveryDate = lecture_api::dateOptionnelle(item.valeur(cleCommande("delivery_date")));
    c.valid = drapeauCommande(item, "valid");
    // As the creation date must hold a value, an unreadable one becomes the current time; the
    // modification date stays empty in that case.
    c.dateCreation = lecture::date(item.valeur(cleCommande("date_add"))).value_or(DateHeure::maintenant());
    c.dateModification = lecture::date(item.valeur(cleCommande("date_upd")));
    c.reference = texteCommande(item, "reference");
    return c;
}

// One order line from one order_details item, or nothing without an id. The product's name, price
// and references are those held by the line itself, so no product is read.
std::optional<LigneCommande> ligneDepuisJson(const Ligne& item)
{
    LigneCommande l;
    l.idLigneCommande = entierCommande(item, "id");
    if (l.idLigneCommande == 0)
        return std::nullopt;
    l.idCommande = entierCommande(item, "id_order");
    l.idProduit = entierCommande(item, "product_id");
    // 0 when the line names no combination of the product.
    l.idDeclinaison = entierCommande(item, "product_attribute_id");
    l.nomProduit = texteCommande(item, "product_name").value_or(QString());
    l.quantite = entierCommande(item, "product_quantity");
    l.prixProduit = decimalCommande(item, "product_price");
    l.ean13 = texteCommande(item, "product_ean13");
    l.reference = texteCommande(item, "product_reference");
    l.totalTtc = decimalCommande(item, "total_price_tax_incl");
    l.totalHt = decimalCommande(item, "total_price_tax_excl");
    l.prixUnitaireTtc = decimalCommande(item, "unit_price_tax_incl");
    l.prixUnitaireHt = decimalCommande(item, "unit_price_tax_excl");
    return l;
}

// The name in the language asked for, else the first name that is not empty.
QString nomStatutEnLangue(const QVariant& nom, qint64 idLangue)
{
    // The name comes either as one plain text, used whatever the language asked for, or as a list
    // of objects with "id" and "value". Any other shape gives an empty name.
    if (nom.typeId() == QMetaType::QString)
        return nom.toString();
    if (nom.typeId() != QMetaType::QVariantList)
        return {};
    const QVariantList langues = nom.toList();
    // Language ids are compared as texts, so the number asked for is turned into text once, before
    // the loop.
    const QString idTexte = QString::number(idLangue);
    for (const QVariant& entree : langues) {
        // QVariant::value gives a default-built Ligne when the entry holds another type; the
        // estObjet test on the next line then rules that entry out.
        const Ligne langue = entree.value<Ligne>();
        if (lecture_api::estObjet(entree) && lecture::texte(langue.valeur(QStringLiteral("id"))) == idTexte)
            return lecture::texte(langue.valeur(QStringLiteral("value")));
    }
    // Reached only when no entry has the language asked for. With language 3 asked and entries 1
    // (empty) and 2 ("Shipped"), the result is "Shipped".
    for (const QVariant& entree : langues) {
        const QString valeur =
            lecture_api::estObjet(entree) ? lecture::texte(entree.value<Ligne>().valeur(QStringLiteral("value"))) : QString();
        if (!valeur.isEmpty())
            return valeur;
    }
    return {};
}

// "#RRGGBB" is opaque; eight digits carry their own alpha; what does not read is grey.
QColor couleurStatutDepuisTexte(const QVariant& valeur)
{
    // A missing colour starts as #888888 and follows the same path as a given one; a text that is
    // present but unreadable ends as the other grey, 9E9E9E.
    QString texte = lecture::estNul(valeur) ? QStringLiteral("#888888") : valeur.toString();
    texte.remove(u'#');
    // Six digits carry no alpha, so full opacity is put in front: "#32CD32" becomes "FF32CD32".
    // Without it the value would read with alpha 0, a fully transparent colour.
    if (texte.size() == 6)
        texte.prepend(QStringLiteral("FF"));
    bool ok = false;
    const uint argb = texte.toUInt(&ok, 16);
    // fromRgba keeps the alpha byte, whereas building a QColor directly from the number would
    // ignore it.
    return QColor::fromRgba(ok ? argb : 0xFF9E9E9Eu);
}

// One order state, or nothing without an id. `idLangue` only affects the name; the flags and the
// colour are the same in every language.
std::optional<StatutCommande> statutDepuisJson(const Ligne& item, qint64 idLangue)
{
    StatutCommande s;
    s.idStatutCommande = entierCommande(item, "id");
    if (s.idStatutCommande == 0)
        return std::nullopt;
    s.nom = nomStatutEnLangue(item.valeur(QStringLiteral("name")), idLangue);
    s.envoyerEmail = drapeauCommande(item, "send_email");
    s.facture = drapeauCommande(item, "invoice");
    s.livraison = drapeauCommande(item, "delivery");
    s.expediee = drapeauCommande(item, "shipped");
    s.payee = drapeauCommande(item, "paid");
    s.supprime = drapeauCommande(item, "deleted");
    s.logable = drapeauCommande(item, "logable");
    s.couleur = couleurStatutDepuisTexte(item.valeur(QStringLiteral("color")));
    return s;
}

// Items in answer order; an item that is no object or has no id is left out.
template <typename T, typename Conversion>
QList<T> convertirElementsCommande(const QVariantList& elements, Conversion conversion)
{
    // `conversion` takes a Ligne and returns an optional T; an empty optional skips the item. This
    // is how the orders, lines and states share one loop.
    QList<T> resultat;
    for (const QVariant& element : elements) {
        if (!lecture_api::estObjet(element))
            continue;
        if (std::optional<T> converti = conversion(element.value<Ligne>()))
            resultat.append(*converti);
    }
    return resultat;
}

} // namespace

// The single entry point for this class's reads. The parameters are taken by value because a
// coroutine may suspend, and references to the callers' temporaries could then outlive them.
QCoro::Task<QVariantList> WorkerCommandeApi::lire(QString cleCollection, QString chemin,
                                                  MapOrdonnee<QString, QString> filtres, bool ignorerBoutique)
{
    HelperWorkerApi::validerConfigurationApi(_serveur);
    // forcerDisplayFull is set for every read, as the converters need far more members than the
    // id. `ignorerBoutique` is left to each caller.
    const OptionsLectureApi options{.filtres = filtres, .forcerDisplayFull = true, .ignorerBoutique = ignorerBoutique};
    co_return co_await lecture_api::lireElements(cleCollection, chemin, _serveur, _debug, sourceCommandeApi, options);
}

// Puts the currency's ISO code on the orders. It fetches the currencies once for the whole list
// and matches them by id, so the cost is one extra request however many orders there are.
QCoro::Task<QList<Commande>> WorkerCommandeApi::avecDevises(QList<Commande> commandes)
{
    // No orders means no currency request.
    if (commandes.isEmpty())
        co_return commandes;
    QHash<qint64, QString> codes;
    // A failure here is logged and not raised: the code is an addition to orders already read, and
    // losing it must not lose them.
    try {
        const QVariantList devises =
            co_await lire(QStringLiteral("currencies"), QStringLiteral("currencies"), {}, true);
        for (const QVariant& devise : devises) {
            if (!lecture_api::estObjet(devise))
                continue;
            const Ligne item = devise.value<Ligne>();
            const QString code = lecture::texte(item.valeur(QStringLiteral("iso_code")));
            // Currencies without a code stay out of the table, so their orders are treated like
            // those with an unknown currency.
            if (!code.isEmpty())
                codes.insert(lecture::entier(item.valeur(QStringLiteral("id"))), code);
        }
    } catch (...) {
        // The orders still show, their amounts without a currency.
        lecture_api::journaliserEchecElement(*_debug, sourceCommandeApi, QStringLiteral("erreurs.devises_illisibles"),
                                             std::current_exception());
    }
    // After a failed read the table is empty and this loop changes nothing. An id that is not in
    // the table leaves the order's codeDevise untouched.
    for (Commande& c : commandes) {
        const auto code = codes.constFind(c.idCurrency);
        if (code != codes.constEnd())
            c.codeDevise = *code;
    }
    co_return commandes;
}

// Reads with ignorerBoutique set, unlike the reads by customer or by id below.
QCoro::Task<QList<Commande>> WorkerCommandeApi::recupererCommandesAPI()
{
    const QVariantList elements = co_await lire(QStringLiteral("orders"), QStringLiteral("orders"), {}, true);
    co_return co_await avecDevises(convertirElementsCommande<Commande>(elements, commandeDepuisJson));
}

QCoro::Task<QList<Commande>> WorkerCommandeApi::recupererCommandesClientAPI(qint64 idClient)
{
    // The shop does the filtering: customer 12 is sent as filter[id_customer] = 12, so the answer
    // needs no sorting out here.
    const MapOrdonnee<QString, QString> filtres{{QStringLiteral("filter[id_customer]"), QString::number(idClient)}};
    const QVariantList elements = co_await lire(QStringLiteral("orders"), QStringLiteral("orders"), filtres, false);
    co_return co_await avecDevises(convertirElementsCommande<Commande>(elements, commandeDepuisJson));
}

// Makes up to three reads in turn: the order, the currencies, then the order's lines. An order
// that is not found stops after the first one.
QCoro::Task<std::optional<Commande>> WorkerCommandeApi::recupererCommandeParIdAPI(qint64 idCommande)
{
    const QVariantList elements =
        co_await lire(QStringLiteral("orders"), QStringLiteral("orders/") + QString::number(idCommande), {}, false);
    const QList<Commande> commandes =
        co_await avecDevises(convertirElementsCommande<Commande>(elements, commandeDepuisJson));
    if (commandes.isEmpty())
        co_return std::nullopt;
    // Unlike the currencies, the lines are required: a failure of this read is raised, and no
    // order without its lines is returned.
    const QList<LigneCommande> lignes = co_await recupererLignesCommandeAPI(idCommande);
    // Only `lignes` is set among the changes, so copyWith gives back the order with its lines and
    // its other fields as read.
    Commande::Changements avecLignes;
    avecLignes.lignes = lignes;
    co_return commandes.first().copyWith(avecLignes);
}

// Usable on its own as well as from recupererCommandeParIdAPI. Lines come from their own
// collection, filtered by order id, and an order without lines gives an empty list.
QCoro::Task<QList<LigneCommande>> WorkerCommandeApi::recupererLignesCommandeAPI(qint64 idCommande)
{
    const MapOrdonnee<QString, QString> filtres{{QStringLiteral("filter[id_order]"), QString::number(idCommande)}};
    const QVariantList elements =
        co_await lire(QStringLiteral("order_details"), QStringLiteral("order_details"), filtres, false);
    co_return convertirElementsCommande<LigneCommande>(elements, ligneDepuisJson);
}

QCoro::Task<QList<StatutCommande>> WorkerCommandeApi::recupererStatutsCommandeAPI(qint64 idLangue)
{
    const QVariantList elements = co_await lire(QStringLiteral("order_states"), QStringLiteral("order_states"), {}, true);
    // The lambda holds the language, since convertirElementsCommande calls its converter with the
    // item alone.
    const auto conversion = [idLangue](const Ligne& item) { return statutDepuisJson(item, idLangue); };
    co_return convertirElementsCommande<StatutCommande>(elements, conversion);
}

bool WorkerCommandeApi::aServiceWeb() const
{
    // Looks only at the stored settings and sends nothing: it tells that a web service is
    // configured, not that it answers. All four conditions must hold, so a server on the Admin API
    // or in database-only mode gives false.
    return _serveur.modeConnexion != ModeConnexion::bddSeul && _serveur.typeApi == TypeApi::webservice
           && !_serveur.urlApi.isEmpty() && !_serveur.cleApi.isEmpty();
}

// The new state is recorded by adding an entry to the order's history, so it is a POST even though
// the order already exists. Calling it twice sends two entries.
QCoro::Task<> WorkerCommandeApi::modifierStatutCommande(qint64 idCommande, qint64 idStatut)
{
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
        DocumentXmlApi document(QStringLiteral("order_history"));
        document.entier(QStringLiteral("id_order"), idCommande).entier(QStringLiteral("id_order_state"), idStatut);
        const QString xml = document.xml();
        const QString url = HelperWorkerApi::construireUrlApi(_serveur, QStringLiteral("order_histories"));
        const QString entite =
            traduire(QStringLiteral("detail_commande.historique_commande"), {{QStringLiteral("id"), idCommande}});
        co_await HelperWorkerApi::executerRequetePostPutXml("POST", entite, _debug, sourceCommandeApi, url, xml);
        // Written only once the request has completed without raising; a refused change goes to
        // the catch instead.
        _debug->succes(traduire(QStringLiteral("messages_debug.statut_commande_modifie"),
                                {{QStringLiteral("id"), idCommande}, {QStringLiteral("statut"), idStatut}}),
                       sourceCommandeApi);
    } catch (...) {
        // The error's text is made once and used twice, inside the translated message after
        // "statut: " and as the log entry's own detail. The exception is then rethrown for the
        // caller.
        const QString texte = lecture_api::texteErreurMasque(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_modification_commande"),
                                {{QStringLiteral("details"), QStringLiteral("statut: ") + texte}}),
                       sourceCommandeApi, std::nullopt, texte);
        throw;
    }
}
