// Product writes of WorkerProduitApi: the product document and the Admin API creation body,
// the text sanitisers, creation, full update, shop association, features and deletions.
#include "donnees/workers/api/worker_produit_api.h"

#include "config/exceptions.h"
#include "donnees/workers/api/contexte_serveur_api.h"
#include "donnees/workers/api/document_xml_api.h"
#include "donnees/workers/api/element_xml_boutique.h"
#include "donnees/workers/api/helper_api_catalogue.h"
#include "donnees/workers/api/helper_worker_api.h"
#include "donnees/workers/api/lecture_anticipee_api.h"
#include "donnees/workers/api/worker_caracteristique_api.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/utils/helper_texte.h"
#include "services/utils/service_debug.h"

#include <QRegularExpression>
#include <QStringList>
#include <exception>
#include <functional>

namespace {

// Label given to the debug service and to the request helpers in this file, so that log entries of
// these writes share one source name.
const QString sourceEcrituresProduitApi = QStringLiteral("WorkerProduitApi");

// The visibility is written outside any CDATA section: only the shop's four values pass.
QString visibiliteProduitApi(const Produit& produit)
{
    // The visible-in-catalogue flag is passed along with the visibility, and what is checked below
    // is the value drawn from both, not the raw field. An empty visibility is therefore not
    // refused by itself.
    const QString visibilite = Produit::visibiliteOuDrapeau(produit.visibility, produit.visibleCatalogue);
    static const QStringList connues{QStringLiteral("both"), QStringLiteral("catalog"), QStringLiteral("search"),
                                     QStringLiteral("none")};
    // The message shows at most 40 characters of the refused value, while the field name goes both
    // into the text and into the exception, where a caller can read it.
    if (!connues.contains(visibilite))
        throw ValidationException(traduire(QStringLiteral("erreurs.valeur_champ_invalide_api"),
                                           {{QStringLiteral("champ"), QStringLiteral("visibility")},
                                            {QStringLiteral("valeur"), HelperWorkerApi::couper(visibilite, 40)}}),
                                  QStringLiteral("visibility"));
    return visibilite;
}

// The rewritten URL of a language: its own, else the slug of its name (or of the product's);
// "produit-" before a result that is empty or only digits and hyphens.
QString urlReecriteProduitApi(const QString& urlReecrite, const QString& nom)
{
    // A URL given by the caller is kept as it is and not turned into a slug; only an empty one is
    // derived from the name.
    QString url = urlReecrite.isEmpty() ? HelperTexte::genererSlug(nom) : urlReecrite;
    static const QRegularExpression chiffresTirets(QStringLiteral("^[0-9-]+$"));
    // The pattern needs at least one character, so the empty case has its own test. For example
    // "12-34" becomes "produit-12-34", while "12-a" is left alone because of its letter.
    if (url.isEmpty() || chiffresTirets.match(url).hasMatch())
        url.prepend(QStringLiteral("produit-"));
    return url;
}

// Writes the date as year-month-day with month and day padded to two digits: 7 March 2024 gives
// "2024-03-07". No date, or a year up to 1900, gives an empty string, so placeholder dates do not
// reach the shop.
QString dateDisponibiliteProduitApi(const std::optional<DateHeure>& date)
{
    if (!date || date->annee() <= 1900)
        return QString();
    return QStringLiteral("%1-%2-%3")
        .arg(date->annee())
        .arg(date->mois(), 2, 10, QLatin1Char('0'))
        .arg(date->jour(), 2, 10, QLatin1Char('0'));
}

// Copies a creation request into a Produit so that creations and updates share one XML builder.
// The texts per language are not copied: ajouterProduit hands them to the builder as a separate
// argument. A field added to NouveauProduitApi must be added here too, or the XML route will not
// send it.
Produit produitDepuisNouveauProduitApi(const NouveauProduitApi& n)
{
    Produit p;
    p.nom = n.nom;
    p.reference = n.reference;
    p.ean13 = n.ean13;
    p.upc = n.upc;
    p.prix = n.prix;
    p.prixAchat = n.prixAchat;
    p.poids = n.poids;
    p.largeur = n.largeur;
    p.hauteur = n.hauteur;
    p.profondeur = n.profondeur;
    p.ecotax = n.ecotax;
    p.additionalShippingCost = n.additionalShippingCost;
    p.unitPriceRatio = n.unitPriceRatio;
    p.unity = n.unity;
    p.active = n.active;
    p.disponibleCommande = n.disponibleCommande;
    p.visibleCatalogue = n.visibleCatalogue;
    // No visibility becomes an empty string; visibiliteProduitApi then works from it together with
    // the catalogue flag copied just above.
    p.visibility = n.visibility.value_or(QString());
    p.enLigne = n.enLigne;
    p.condition = n.condition;
    p.dateDisponibilite = n.dateDisponibilite;
    p.location = n.location;
    p.outOfStock = n.outOfStock;
    p.lowStockThreshold = n.lowStockThreshold;
    p.lowStockAlert = n.lowStockAlert;
    p.isVirtual = n.isVirtual;
    p.customizable = n.customizable;
    p.uploadableFiles = n.uploadableFiles;
    p.textFields = n.textFields;
    p.advancedStockManagement = n.advancedStockManagement;
    p.idCategorieDefaut = n.idCategorieDefaut;
    // No category list and an empty one become the same thing here; the builder then falls back on
    // the default category.
    p.idCategories = n.idCategories.value_or(QList<qint64>());
    p.idMarque = n.idMarque;
    p.idFournisseur = n.idFournisseur;
    p.idTaxRulesGroup = n.idTaxRulesGroup;
    // What a creation always sends.
    p.minimalQuantity = 1;
    p.onSale = false;
    p.showPrice = true;
    p.isbn = std::nullopt;
    p.supplierReference = std::nullopt;
    return p;
}

// The product as the user knows it in the grid: its name in the language the catalogue is read
// in (a product read from the shop carries its names per language, not one of its own).
QString nomProduitMessages(const Produit& produit)
{
    // Language 1 serves when no server context is registered. The registration is tested first so
    // that the context is requested only when it exists.
    qint64 langue = 1;
    if (LocalisateurServices::instance().estEnregistre<ContexteServeurApi>())
        langue = obtenirInstance<ContexteServeurApi>()->langueSelectionnee();
    return produit.lireNom(langue);
}

} // namespace

// --- Sanitisers ---

QString WorkerProduitApi::_tronquer(const QString& texte)
{
    // Keeps the first 64 characters and drops the rest without an error; a text of exactly 64 is
    // returned whole.
    return texte.size() > 64 ? texte.left(64) : texte;
}

// Removes blanks and hyphens wherever they stand: "376-0123 456789" becomes "3760123456789".
// Neither the length nor the check digit is verified. The builder uses it for the UPC as well, and
// _sanitiserIsbn starts from its result.
QString WorkerProduitApi::_sanitiserEan13(const QString& texte)
{
    if (texte.isEmpty())
        return texte;
    // The hyphen comes last in the brackets, so it stands for itself and not for a range.
    static const QRegularExpression blancsTirets(QStringLiteral("[\\s-]"));
    return QString(texte).remove(blancsTirets);
}

// Strips separators, then pads with zeros on the left up to the next ISBN length, 10 or 13. Nine
// digits "123456789" give "0123456789", and eleven digits gain two zeros. Lengths of 10, 13 or
// more are kept, and an empty text stays empty instead of becoming a row of zeros.
QString WorkerProduitApi::_sanitiserIsbn(const QString& texte)
{
    if (texte.isEmpty())
        return texte;
    const QString propre = _sanitiserEan13(texte);
    if (propre.size() < 10)
        return propre.rightJustified(10, QLatin1Char('0'));
    if (propre.size() == 11 || propre.size() == 12)
        return propre.rightJustified(13, QLatin1Char('0'));
    return propre;
}

// Cleans a meta text by removing tags, then the characters < > = { }, and cuts what is left to
// longueurMax.
QString WorkerProduitApi::_sanitiserMeta(const QString& texte, qsizetype longueurMax)
{
    if (texte.isEmpty())
        return texte;
    static const QRegularExpression balise(QStringLiteral("<[^>]*>"));
    static const QRegularExpression interdits(QStringLiteral("[<>={}]"));
    // Whole tags must go before the single characters: with "<b>A=1</b>" this order gives "A1",
    // while the reverse would remove the brackets first and leave the tag names in the text. The
    // cut comes last so that removed markup does not use up the allowed length.
    QString propre = QString(texte).remove(balise).remove(interdits);
    if (propre.size() > longueurMax)
        propre.truncate(longueurMax);
    return propre;
}

// --- Bodies ---

QString WorkerProduitApi::_construireXmlProduitPourCreationOuModification(
    const Produit& v, const std::optional<QList<ProduitLangue>>& langues, std::optional<qint64> idProduit,
    const std::optional<QList<CaracteristiqueProduit>>& caracteristiques, qint64 idShopDefault)
{
    // Checked before the document is started, so an invalid visibility throws without leaving a
    // half-built body.
    const QString visibilite = visibiliteProduitApi(v);
    // Category 2 stands in when the product has no default category. The same value goes into
    // id_category_default and, if the product lists no categories, into the associations.
    const qint64 categorieDefaut = v.idCategorieDefaut.value_or(2);
    DocumentXmlApi d(QStringLiteral("product"));
    // The presence of idProduit separates an update from a creation throughout this method: it
    // also decides the redirection and, when there are no texts, which language blocks are
    // written.
    if (idProduit)
        d.entier(QStringLiteral("id"), *idProduit);
    // Missing texts are written as empty and missing links as 0, so an update sends these values
    // too instead of leaving the fields out. The two fields written with valeurEchappee have a
    // narrow form: the visibility is one of four words, and the date holds only digits and hyphens
    // or nothing.
    d.texte(QStringLiteral("reference"), _tronquer(v.reference.value_or(QString())))
        .texte(QStringLiteral("ean13"), _sanitiserEan13(v.ean13.value_or(QString())))
        .texte(QStringLiteral("upc"), _sanitiserEan13(v.upc.value_or(QString())))
        .texte(QStringLiteral("isbn"), _sanitiserIsbn(v.isbn.value_or(QString())))
        .texte(QStringLiteral("supplier_reference"), v.supplierReference.value_or(QString()))
        .entier(QStringLiteral("minimal_quantity"), v.minimalQuantity)
        .drapeau(QStringLiteral("on_sale"), v.onSale)
        .drapeau(QStringLiteral("show_price"), v.showPrice)
        .decimal(QStringLiteral("price"), v.prix)
        .decimal(QStringLiteral("wholesale_price"), v.prixAchat)
        .decimal(QStringLiteral("weight"), v.poids)
        .drapeau(QStringLiteral("active"), v.active)
        .drapeau(QStringLiteral("available_for_order"), v.disponibleCommande)
        .valeurEchappee(QStringLiteral("visibility"), visibilite)
        .drapeau(QStringLiteral("online_only"), v.enLigne)
        .entier(QStringLiteral("id_category_default"), categorieDefaut)
        .entier(QStringLiteral("id_manufacturer"), v.idMarque.value_or(0))
        .entier(QStringLiteral("id_supplier"), v.idFournisseur.value_or(0))
        .entier(QStringLiteral("id_tax_rules_group"), v.idTaxRulesGroup.value_or(0))
        .entier(QStringLiteral("state"), 1)
        .entier(QStringLiteral("id_shop_default"), idShopDefault)
        .decimal(QStringLiteral("width"), v.largeur)
        .decimal(QStringLiteral("height"), v.hauteur)
        .decimal(QStringLiteral("depth"), v.profondeur)
        .decimal(QStringLiteral("ecotax"), v.ecotax)
        .decimal(QStringLiteral("additional_shipping_cost"), v.additionalShippingCost)
        .texte(QStringLiteral("unity"), v.unity.value_or(QString()))
        .decimal(QStringLiteral("unit_price_ratio"), v.unitPriceRatio)
        .entier(QStringLiteral("low_stock_threshold"), v.lowStockThreshold.value_or(0))
        .drapeau(QStringLiteral("low_stock_alert"), v.lowStockAlert)
        .texte(QStringLiteral("location"), v.location.value_or(QString()))
        .entier(QStringLiteral("out_of_stock"), v.outOfStock)
        .drapeau(QStringLiteral("is_virtual"), v.isVirtual)
        .entier(QStringLiteral("customizable"), v.customizable)
        .entier(QStringLiteral("uploadable_files"), v.uploadableFiles)
        .entier(QStringLiteral("text_fields"), v.textFields)
        .drapeau(QStringLiteral("advanced_stock_management"), v.advancedStockManagement)
        .valeurEchappee(QStringLiteral("available_date"), dateDisponibiliteProduitApi(v.dateDisponibilite))
        .texte(QStringLiteral("condition"), v.condition);
    // A product created without it has an empty redirection, which the shop's own forms never
    // leave: "404", as they give a new product. An update keeps the shop's.
    if (!idProduit)
        d.valeurEchappee(QStringLiteral("redirect_type"), QStringLiteral("404"));

    // Blocks nest by call order: what is written after ouvrir belongs to that block until the
    // matching fermer, so each early exit or new branch must keep the pairs balanced.
    d.ouvrir(QStringLiteral("associations")).ouvrir(QStringLiteral("categories"));
    // A filled list is sent as given, so the default category is in it only if the caller put it
    // there. With no list and default category 5, the body holds the single category 5.
    const QList<qint64> categories = v.idCategories.isEmpty() ? QList<qint64>{categorieDefaut} : v.idCategories;
    for (const qint64 id : categories)
        d.ouvrir(QStringLiteral("category")).entier(QStringLiteral("id"), id).fermer();
    // Closes categories only; associations stays open so that product_features, if written,
    // becomes its sibling.
    d.fermer();
    // Without a list of features the block is left out altogether. This is the case for creations,
    // for modifierProduit and for the shop association; only modifierCaracteristiquesProduit
    // passes a list.
    if (caracteristiques && !caracteristiques->isEmpty()) {
        d.ouvrir(QStringLiteral("product_features"));
        for (const CaracteristiqueProduit& c : *caracteristiques)
            d.ouvrir(QStringLiteral("product_feature"))
                .entier(QStringLiteral("id"), c.idFeature)
                .entier(QStringLiteral("id_feature_value"), c.idValeurFeature)
                .fermer();
        d.fermer();
    }
    d.fermer();

    if (langues && !langues->isEmpty()) {
        using TexteLangueProduit = std::function<QString(const ProduitLangue&)>;
        // Builds one block per field by applying the given function to each language in list
        // order, so the blocks below cover the same languages in the same order. It holds
        // references to the document and to the texts, so it must not outlive this call.
        const auto bloc = [&d, &langues](const QString& nom, const TexteLangueProduit& texte) {
            QList<QPair<qint64, QString>> textes;
            for (const ProduitLangue& l : *langues)
                textes.append({l.idLangue, texte(l)});
            d.languesEnOrdre(nom, textes);
        };
        // A language without a name takes the product's. The link_rewrite block uses the same
        // function, so a URL derived from a name follows the name really sent: an empty one on
        // product "Lampe" gives "Lampe" as name and as source of the slug.
        const auto nomLangue = [&v](const ProduitLangue& l) { return l.nom.isEmpty() ? v.nom : l.nom; };
        bloc(QStringLiteral("name"), nomLangue);
        bloc(QStringLiteral("description_short"), [](const ProduitLangue& l) { return l.descriptionCourte; });
        bloc(QStringLiteral("description"), [](const ProduitLangue& l) { return l.description; });
        bloc(QStringLiteral("link_rewrite"),
             [&nomLangue](const ProduitLangue& l) { return urlReecriteProduitApi(l.urlReecrite, nomLangue(l)); });
        // The limits, 255 here and 512 for the description and keywords, count characters after
        // cleaning.
        bloc(QStringLiteral("meta_title"), [](const ProduitLangue& l) { return _sanitiserMeta(l.metaTitre, 255); });
        bloc(QStringLiteral("meta_description"),
             [](const ProduitLangue& l) { return _sanitiserMeta(l.metaDescription, 512); });
        bloc(QStringLiteral("meta_keywords"), [](const ProduitLangue& l) { return _sanitiserMeta(l.metaMotsCles, 512); });
        bloc(QStringLiteral("available_now"), [](const ProduitLangue& l) { return l.texteDisponible; });
        bloc(QStringLiteral("available_later"), [](const ProduitLangue& l) { return l.texteIndisponible; });
        bloc(QStringLiteral("delivery_in_stock"), [](const ProduitLangue& l) { return l.delaiLivraisonStock; });
        bloc(QStringLiteral("delivery_out_stock"), [](const ProduitLangue& l) { return l.delaiLivraisonRupture; });
        return d.xml();
    }

    // Without texts per language only the product's own name is known, and it is written for
    // language 1.
    const QList<QPair<qint64, QString>> nomLangue1{{1, v.nom}};
    d.languesEnOrdre(QStringLiteral("name"), nomLangue1);
    // An update without texts leaves the shop's: empty blocks and the name as meta title
    // would overwrite them.
    if (idProduit)
        return d.xml();
    // From here on this is a creation without texts. It gets the same eleven language blocks as
    // the branch above, with the name reused for the URL and the meta title and the other texts
    // empty.
    const QList<QPair<qint64, QString>> vide{{1, QString()}};
    const QList<QPair<qint64, QString>> url{{1, urlReecriteProduitApi(QString(), v.nom)}};
    d.languesEnOrdre(QStringLiteral("description_short"), vide)
        .languesEnOrdre(QStringLiteral("description"), vide)
        .languesEnOrdre(QStringLiteral("link_rewrite"), url)
        .languesEnOrdre(QStringLiteral("meta_title"), nomLangue1);
    for (const char* nom : {"meta_description", "meta_keywords", "available_now", "available_later",
                            "delivery_in_stock", "delivery_out_stock"})
        d.languesEnOrdre(QString::fromLatin1(nom), vide);
    return d.xml();
}

// Builds the Admin API counterpart of the XML body, for creations only. Texts per language are
// nested objects keyed by language id; with ids 1 and 2 and no name for 2, the names are the text
// of language 1 and, under "2", the product's own name.
Ligne WorkerProduitApi::_construireJsonProduit(const NouveauProduitApi& n)
{
    Ligne noms;
    Ligne descriptionsCourtes;
    Ligne descriptions;
    if (n.langues && !n.langues->isEmpty()) {
        for (const ProduitLangue& l : *n.langues) {
            // JSON object keys are strings, hence the id written as text.
            const QString langue = QString::number(l.idLangue);
            noms.inserer(langue, l.nom.isEmpty() ? n.nom : l.nom);
            descriptionsCourtes.inserer(langue, l.descriptionCourte);
            descriptions.inserer(langue, l.description);
        }
    } else {
        // Without texts, language 1 receives the product's name and empty descriptions, as in the
        // XML body.
        noms.inserer(QStringLiteral("1"), n.nom);
        descriptionsCourtes.inserer(QStringLiteral("1"), QString());
        descriptions.inserer(QStringLiteral("1"), QString());
    }
    QVariantList categories;
    // A missing list and an empty one are treated alike: the default category becomes the only
    // entry, the same fallback as in the XML body.
    if (n.idCategories && !n.idCategories->isEmpty()) {
        for (const qint64 id : *n.idCategories)
            categories.append(QVariant::fromValue(id));
    } else {
        categories.append(QVariant::fromValue(n.idCategorieDefaut));
    }
    // Real numbers are sent as text through lecture::texteReel, and a missing manufacturer,
    // supplier or tax group is sent as 0.
    return Ligne{{QStringLiteral("reference"), n.reference.value_or(QString())},
                 {QStringLiteral("ean13"), n.ean13.value_or(QString())},
                 {QStringLiteral("upc"), n.upc.value_or(QString())},
                 {QStringLiteral("price"), lecture::texteReel(n.prix)},
                 {QStringLiteral("wholesalePrice"), lecture::texteReel(n.prixAchat)},
                 {QStringLiteral("weight"), lecture::texteReel(n.poids)},
                 {QStringLiteral("active"), n.active},
                 {QStringLiteral("availableForOrder"), n.disponibleCommande},
                 {QStringLiteral("visibility"), Produit::visibiliteOuDrapeau(n.visibility, n.visibleCatalogue)},
                 {QStringLiteral("onlineOnly"), n.enLigne},
                 {QStringLiteral("defaultCategoryId"), QVariant::fromValue(n.idCategorieDefaut)},
                 {QStringLiteral("manufacturerId"), QVariant::fromValue(n.idMarque.value_or(0))},
                 {QStringLiteral("supplierId"), QVariant::fromValue(n.idFournisseur.value_or(0))},
                 {QStringLiteral("taxRulesGroupId"), QVariant::fromValue(n.idTaxRulesGroup.value_or(0))},
                 {QStringLiteral("state"), QVariant::fromValue<qint64>(1)},
                 {QStringLiteral("lowStockAlert"), QVariant::fromValue<qint64>(0)},
                 {QStringLiteral("name"), QVariant::fromValue(noms)},
                 {QStringLiteral("descriptionShort"), QVariant::fromValue(descriptionsCourtes)},
                 {QStringLiteral("description"), QVariant::fromValue(descriptions)},
                 {QStringLiteral("categories"), categories}};
}

// --- Writes ---

QCoro::Task<qint64> WorkerProduitApi::ajouterProduit(NouveauProduitApi produit)
{
    // Built before the try so that the XML and JSON routes name the product in the same way.
    const QString entite = QStringLiteral("Produit \"%1\"").arg(produit.nom);
    // The handler only stores the exception; logging and rethrowing follow after the try. The
    // success paths return inside it, so the code below the handler runs only after a failure. The
    // other writes here use the same pattern.
    std::exception_ptr echec;
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
        // Only a warning: the creation goes on, and the tax group is sent as 0.
        if (!produit.idTaxRulesGroup)
            _debug->avertissement(traduire(QStringLiteral("workers.produit_cree_sans_groupe_taxes"),
                                           {{QStringLiteral("nom"), produit.nom}}),
                                  sourceEcrituresProduitApi);
        // The server's API type chooses the route: a JSON body for the Admin API, otherwise the
        // XML web service. Both requests are awaited inside the try; returning the task without
        // awaiting it would let its failure escape the handler and the log.
        if (_serveur.typeApi == TypeApi::adminApi) {
            const Ligne corps = _construireJsonProduit(produit);
            co_return co_await HelperWorkerApi::executerRequetePostPutJson(QStringLiteral("products"), corps, "POST",
                                                                           entite, _serveur, _debug,
                                                                           sourceEcrituresProduitApi);
        }
        // No idProduit is passed, which puts the builder in creation mode.
        const QString xml =
            _construireXmlProduitPourCreationOuModification(produitDepuisNouveauProduitApi(produit), produit.langues);
        const QString url = HelperWorkerApi::construireUrlApi(_serveur, QStringLiteral("products"));
        co_return co_await HelperWorkerApi::executerRequetePostPutXml("POST", entite, _debug, sourceEcrituresProduitApi,
                                                                      url, xml);
    } catch (...) {
        echec = std::current_exception();
    }
    // The failure is logged first, then the same exception is thrown again, so the caller still
    // sees its original type.
    HelperApiCatalogue::journaliserEchec(_debug, sourceEcrituresProduitApi, QStringLiteral("erreurs.erreur_ajout_produit"),
                                         QStringLiteral("details"), QStringLiteral("via API: "), echec);
    std::rethrow_exception(echec);
}

// Chooses the shop an update is addressed to: the one given, else the first of the product's
// shops, else none, in which case no id_shop is added here. With shops 3 and 5 and no idShop the
// URL carries id_shop=3; with idShop 5 it carries 5.
QString WorkerProduitApi::_urlModificationProduit(const Produit& produit, std::optional<qint64> idShop) const
{
    const QString chemin = QStringLiteral("products/") + QString::number(produit.idProduit);
    if (!idShop && produit.shopIds.isEmpty())
        return HelperWorkerApi::construireUrlApi(_serveur, chemin);
    ParametresApi parametres;
    // The fallback is evaluated even when idShop is set, possibly on an empty list. value(0) then
    // returns 0, where first() or an index would read outside the list.
    parametres.inserer(QStringLiteral("id_shop"), QString::number(idShop.value_or(produit.shopIds.value(0))));
    return HelperWorkerApi::construireUrlApi(_serveur, chemin, parametres, true);
}

// Starts reading the product ahead of an update. The URL comes from the same method as the
// update's, so for the same positive shop both use one address; a change to how that URL is built
// must stay in that method.
void WorkerProduitApi::anticiperLectureModification(qint64 idProduit, qint64 idShop) const
{
    // The read an update starts from is the web service's XML item.
    if (_serveur.typeApi == TypeApi::adminApi)
        return;
    // The id is enough here: the shop is given, so the product's own list of shops is not needed
    // for the URL.
    Produit produit;
    produit.idProduit = idProduit;
    LectureAnticipeeApi::anticiper(_urlModificationProduit(produit, idShop));
}

// Common path of the full update, the shop association and the feature update: read the product at
// the URL, build the whole body, then PUT it to the same URL. The parameters are taken by value
// because a coroutine keeps its own copies across suspensions, while references could outlive
// their caller's objects.
QCoro::Task<> WorkerProduitApi::_envoyerProduit(Produit produit, std::optional<QList<ProduitLangue>> langues,
                                                std::optional<QList<CaracteristiqueProduit>> caracteristiques,
                                                QString url, QString entite)
{
    // The result is not used. The builder makes the same check later, but here an invalid
    // visibility fails before any request is sent.
    visibiliteProduitApi(produit);
    // One read serves the update step and the shop's own default shop.
    const ElementXmlBoutique actuel = co_await HelperWorkerApi::lireElementXml(url, _debug, sourceEcrituresProduitApi);
    // Shop 1 remains when the field is missing, is not an integer or is not positive: "3" gives 3,
    // "0" gives 1. The default shop is read because the body always sends one, and a fixed value
    // would replace the shop's.
    qint64 idShopDefault = 1;
    if (const std::optional<QString> texte = actuel.champ(QStringLiteral("id_shop_default"))) {
        const std::optional<qint64> id = lecture::entierStrict(*texte);
        if (id && *id > 0)
            idShopDefault = *id;
    }
    // Passing the product's id selects update mode in the builder, so the redirection is left out
    // and, without texts, so are the blocks other than the name.
    const QString xml = _construireXmlProduitPourCreationOuModification(produit, langues, produit.idProduit,
                                                                        caracteristiques, idShopDefault);
    // Read and write share one URL, so the state handed over belongs to the same shop context as
    // the one being written.
    co_await HelperWorkerApi::executerRequetePostPutXml("PUT", entite, _debug, sourceEcrituresProduitApi, url, xml, true,
                                                        actuel);
}

// Updates the whole product in one shop or several. A positive idShop gives one PUT to that shop,
// and none gives one PUT whose URL picks the product's first shop. With 0 and shops 1 and 4, there
// are two PUTs, with id_shop=1 and id_shop=4.
QCoro::Task<> WorkerProduitApi::modifierProduit(Produit produit, std::optional<QList<ProduitLangue>> langues,
                                                std::optional<qint64> idShop)
{
    std::exception_ptr echec;
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
        // Texts given as an argument win; the product's own serve only when the argument is
        // absent. With neither, the builder sends just the name.
        std::optional<QList<ProduitLangue>> textes = langues;
        if (!textes && !produit.langues.isEmpty())
            textes = produit.langues;
        const QString entite = QStringLiteral("Produit \"%1\"").arg(nomProduitMessages(produit));
        // Shop 0 is "every shop": a PUT writes the shop-specific values of one shop only.
        QList<std::optional<qint64>> boutiques{idShop && *idShop > 0 ? idShop : std::nullopt};
        // Shop 0 with no known shops keeps the single entry without a shop, so one PUT is still
        // sent, with no id_shop added.
        if (idShop && *idShop == 0 && !produit.shopIds.isEmpty()) {
            boutiques.clear();
            for (const qint64 shop : std::as_const(produit.shopIds))
                boutiques.append(shop);
        }
        // Shops are written one after the other, each awaited before the next. A failure leaves
        // the loop, so the shops after it are not tried.
        for (const std::optional<qint64>& shop : std::as_const(boutiques))
            co_await _envoyerProduit(produit, textes, std::nullopt, _urlModificationProduit(produit, shop), entite);
        co_return;
    } catch (...) {
        echec = std::current_exception();
    }
    HelperApiCatalogue::journaliserEchec(_debug, sourceEcrituresProduitApi,
                                         QStringLiteral("erreurs.erreur_modification_produit"),
                                         QStringLiteral("details"), QStringLiteral("via API: "), echec);
    std::rethrow_exception(echec);
}

// Writes only the given fields of a product. Since the caller gives an id and not a product, shop
// 0 needs a read to learn which shops to write, unlike modifierProduit.
QCoro::Task<> WorkerProduitApi::modifierChampsProduit(qint64 idProduit, QList<ValeurChampDistant> champs,
                                                      std::optional<qint64> idShop)
{
    std::exception_ptr echec;
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
        // The body depends only on the id and the fields, so it is built once and sent unchanged
        // to each shop.
        const QString xml = DocumentXmlApi::champsSeuls(QStringLiteral("product"), idProduit, champs);

        // Serves only to build URLs. Its list of shops is empty, so without a positive idShop no
        // id_shop is added.
        Produit produit;
        produit.idProduit = idProduit;
        QList<std::optional<qint64>> boutiques{idShop && *idShop > 0 ? idShop : std::nullopt};
        if (idShop && *idShop == 0) {
            const std::optional<Produit> distant = co_await recupererProduitParIdAPI(idProduit);
            // Thrown inside the try, so an unknown product is logged and rethrown like a failed
            // request, before any PUT.
            if (!distant)
                throw ErreurSimple(traduire(QStringLiteral("erreurs.produit_introuvable"), {{QStringLiteral("id"), idProduit}}));
            // A product read without shops keeps the single entry set above and gets one PUT.
            if (!distant->shopIds.isEmpty()) {
                boutiques.clear();
                for (const qint64 shop : distant->shopIds)
                    boutiques.append(shop);
            }
        }
        const QString entite = QStringLiteral("Produit %1").arg(idProduit);
        // Each PUT reads the shop's product first: the fields not given keep the shop's values.
        for (const std::optional<qint64>& shop : std::as_const(boutiques))
            co_await HelperWorkerApi::executerRequetePostPutXml("PUT", entite, _debug, sourceEcrituresProduitApi,
                                                                _urlModificationProduit(produit, shop), xml, true);
        co_return;
    } catch (...) {
        echec = std::current_exception();
    }
    HelperApiCatalogue::journaliserEchec(_debug, sourceEcrituresProduitApi,
                                         QStringLiteral("erreurs.erreur_modification_produit"),
                                         QStringLiteral("details"), QStringLiteral("via API: "), echec);
    std::rethrow_exception(echec);
}

// Associates the product by a full update addressed to the target shop. Failures do not reach the
// caller as exceptions: they are logged and returned as false, so the result must be tested.
QCoro::Task<bool> WorkerProduitApi::associerProduitABoutique(Produit produit, qint64 idBoutique)
{
    std::exception_ptr echec;
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
        ParametresApi parametres;
        // The target shop is named only in the URL; the body holds no list of shops, and its
        // default shop comes from what was read.
        parametres.inserer(QStringLiteral("id_shop"), QString::number(idBoutique));
        const QString url = HelperWorkerApi::construireUrlApi(
            _serveur, QStringLiteral("products/") + QString::number(produit.idProduit), parametres, true);
        // An empty list becomes "no texts", so the builder sends the name alone and the shop keeps
        // its other texts.
        const std::optional<QList<ProduitLangue>> textes =
            produit.langues.isEmpty() ? std::nullopt : std::optional<QList<ProduitLangue>>(produit.langues);
        const QString entite = QStringLiteral("Association produit %1 → boutique %2").arg(produit.idProduit).arg(idBoutique);
        co_await _envoyerProduit(produit, textes, std::nullopt, url, entite);
        co_return true;
    } catch (...) {
        echec = std::current_exception();
    }
    HelperApiCatalogue::journaliserEchec(
        _debug, sourceEcrituresProduitApi, QStringLiteral("erreurs.erreur_association_boutique"), QStringLiteral("details"),
        QStringLiteral("produit %1 → shop %2: ").arg(produit.idProduit).arg(idBoutique), echec);
    co_return false;
}

// Gives each feature value an id, creating custom values where needed, then sends the whole
// product with its features. The PUT starts only once the complete list is ready, so a refused
// value stops the update before it.
QCoro::Task<> WorkerProduitApi::modifierCaracteristiquesProduit(QList<CaracteristiqueProduit> caracteristiques,
                                                                Produit produit)
{
    std::exception_ptr echec;
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
        // Done before the loop because the loop may create values in the shop; an invalid
        // visibility must fail before that.
        visibiliteProduitApi(produit);
        // A value without an id of the shop (a negative one, or a creation whose answer held
        // none) would link "-1": the update fails instead.
        const auto refuserSansIdValeur = [](const CaracteristiqueProduit& c) {
            throw ErreurSimple(traduire(QStringLiteral("erreurs.valeur_caracteristique_sans_id"),
                                        {{QStringLiteral("feature"), c.idFeature},
                                         {QStringLiteral("valeur"), c.valeurFeature}}));
        };
        QList<CaracteristiqueProduit> aEnvoyer;
        for (const CaracteristiqueProduit& c : std::as_const(caracteristiques)) {
            // An entry with an id, or without text, is not created: id 12 is sent as it is and id
            // -1 is refused. Id 0 with the text "Bleu nuit" goes on to the creation below.
            if (c.idValeurFeature != 0 || c.valeurFeature.isEmpty()) {
                if (c.idValeurFeature < 0)
                    refuserSansIdValeur(c);
                aEnvoyer.append(c);
                continue;
            }
            // A custom text the shop does not know yet: its value is created first.
            WorkerCaracteristiqueApi worker(_debug, _serveur);
            // Each creation is awaited before the next entry, as its id is needed for the link.
            const qint64 idValeur = co_await worker.ajouterValeurCaracteristique(c.idFeature, c.valeurFeature);
            if (idValeur < 1)
                refuserSansIdValeur(c);
            // The entry is rebuilt with the new id and the received list stays unchanged. Each
            // input entry adds exactly one to aEnvoyer, so the count in the success message below
            // fits both lists.
            aEnvoyer.append(CaracteristiqueProduit{.idFeature = c.idFeature,
                                                   .nomFeature = c.nomFeature,
                                                   .idValeurFeature = idValeur,
                                                   .valeurFeature = c.valeurFeature});
        }
        const std::optional<QList<ProduitLangue>> textes =
            produit.langues.isEmpty() ? std::nullopt : std::optional<QList<ProduitLangue>>(produit.langues);
        const QString entite = QStringLiteral("Produit \"%1\" (caractéristiques)").arg(nomProduitMessages(produit));
        co_await _envoyerProduit(produit, textes, aEnvoyer, _urlModificationProduit(produit), entite);
        // Reached only after the PUT has completed, since a failure there goes to the handler.
        _debug->succes(traduire(QStringLiteral("workers.caracteristiques_produit_synchronisees_api"),
                                {{QStringLiteral("id_produit"), QString::number(produit.idProduit)},
                                 {QStringLiteral("nb_caracteristiques"), QString::number(caracteristiques.size())}}),
                       sourceEcrituresProduitApi);
        co_return;
    } catch (...) {
        echec = std::current_exception();
    }
    HelperApiCatalogue::journaliserEchec(_debug, sourceEcrituresProduitApi,
                                         QStringLiteral("workers.erreur_synchronisation_caracteristiques_api"),
                                         QStringLiteral("erreur"), QString(), echec);
    std::rethrow_exception(echec);
}

// Builds a deletion URL that names no single shop. With group 2 it adds id_shop_group=2; without a
// group it adds no parameter.
QString WorkerProduitApi::_urlSuppressionDansGroupe(const QString& chemin, std::optional<qint64> idGroupeBoutiques) const
{
    ParametresApi parametres;
    if (idGroupeBoutiques)
        parametres.inserer(QStringLiteral("id_shop_group"), QString::number(*idGroupeBoutiques));
    return HelperWorkerApi::construireUrlApiSansBoutique(_serveur, chemin, parametres);
}

// Deletes the products one by one, each awaited. For ids 4, 7 and 9, a failure on 7 comes after 4
// has been handled and leaves 9 untried.
QCoro::Task<> WorkerProduitApi::supprimerProduits(QList<qint64> ids, std::optional<qint64> idGroupeBoutiques)
{
    // Nothing to delete is a success: it returns before the configuration check, so an empty list
    // cannot raise a configuration error.
    if (ids.isEmpty())
        co_return;
    std::exception_ptr echec;
    try {
        HelperWorkerApi::validerConfigurationApi(_serveur);
        for (const qint64 id : std::as_const(ids)) {
            const QString url =
                _urlSuppressionDansGroupe(QStringLiteral("products/") + QString::number(id), idGroupeBoutiques);
            const QString entite = QStringLiteral("Produit (ID: %1)").arg(id);
            const bool supprime = co_await HelperWorkerApi::executerRequeteDelete(entite, _debug,
                                                                                  sourceEcrituresProduitApi, url);
            // A refusal reported as false is turned into an exception naming the id, so it takes
            // the same path as a request that throws: logged, then passed on to the caller.
            if (!supprime)
                throw ErreurSimple(traduire(QStringLiteral("erreurs.suppression_produit_api_echec"),
                                            {{QStringLiteral("id"), QString::number(id)}}));
        }
        co_return;
    } catch (...) {
        echec = std::current_exception();
    }
    HelperApiCatalogue::journaliserEchec(_debug, sourceEcrituresProduitApi,
                                         QStringLiteral("erreurs.erreur_suppression_produit"), QStringLiteral("details"),
                                         QString(), echec);
    std::rethrow_exception(echec);
}
