/*
 * Reads and changes products in three places that must agree: the local SQLite store, the journal
 * of pending changes, and the shop, reached by web service or MySQL. A user change is checked,
 * then handed with its local write to the synchronisation helper; the replay later sends it from
 * the product and its journalled text. Values reach the journal as text, so the parsers here turn
 * lists, stocks and switches back into typed data. After a read from the shop or a successful
 * send, pending changes are written over the local row again, so a stale shop value does not hide
 * them. Lookup tables translate the screens' field names into columns, and the table holding a
 * name also decides how it is written.
 */
#include "services/data_management/service_produits.h"

#include "config/exceptions.h"
#include "donnees/workers/api/lecture_anticipee_api.h"
#include "donnees/workers/api/worker_produit_api.h"
#include "donnees/workers/mysql/helper_worker_mysql.h"
#include "donnees/workers/mysql/worker_produit_mysql.h"
#include "donnees/workers/sqlite/worker_journal_sqlite.h"
#include "donnees/workers/sqlite/worker_produit_sqlite.h"
#include "entites/serveur.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/data_management/helper_service.h"
#include "services/data_management/reapplication_modifications.h"
#include "services/data_management/service_attributs.h"
#include "services/data_management/service_caracteristiques.h"
#include "services/utils/service_debug.h"

#include <QHash>
#include <QPair>
#include <algorithm>
#include <QStringList>
#include <QVariant>

namespace {

const QString sourceServiceProduits = QStringLiteral("ServiceProduits");

// Several names lead to one column: "prix" and "price" both give price. Membership matters as much
// as the value, because the re-application takes a name found here as a plain column that needs no
// product read. A new entry therefore changes the road of its field as well as its column.
const QHash<QString, QString>& colonnesProduitService()
{
    // Built at the first call and kept for the life of the program. Callers hold iterators and
    // compare them with constEnd() from a second call, which is valid because both calls return
    // the same object.
    static const QHash<QString, QString> colonnes{
        {QStringLiteral("reference"), QStringLiteral("reference")},
        {QStringLiteral("ean13"), QStringLiteral("ean13")},
        {QStringLiteral("price"), QStringLiteral("price")},
        {QStringLiteral("prix"), QStringLiteral("price")},
        {QStringLiteral("wholesale_price"), QStringLiteral("wholesale_price")},
        {QStringLiteral("prixAchat"), QStringLiteral("wholesale_price")},
        {QStringLiteral("quantity"), QStringLiteral("quantity")},
        {QStringLiteral("weight"), QStringLiteral("weight")},
        {QStringLiteral("poids"), QStringLiteral("weight")},
        {QStringLiteral("active"), QStringLiteral("active")},
        {QStringLiteral("actif"), QStringLiteral("active")},
        {QStringLiteral("id_category_default"), QStringLiteral("id_category_default")},
        {QStringLiteral("id_manufacturer"), QStringLiteral("id_manufacturer")},
        {QStringLiteral("marque"), QStringLiteral("id_manufacturer")},
        {QStringLiteral("id_supplier"), QStringLiteral("id_supplier")},
        {QStringLiteral("fournisseur"), QStringLiteral("id_supplier")},
        {QStringLiteral("on_sale"), QStringLiteral("on_sale")},
        {QStringLiteral("condition"), QStringLiteral("condition")},
        {QStringLiteral("show_price"), QStringLiteral("show_price")},
        {QStringLiteral("available_for_order"), QStringLiteral("available_for_order")},
        {QStringLiteral("visibility"), QStringLiteral("visibility")},
        {QStringLiteral("visibleCatalogue"), QStringLiteral("visibility")},
        {QStringLiteral("online_only"), QStringLiteral("online_only")},
        {QStringLiteral("upc"), QStringLiteral("upc")},
        {QStringLiteral("isbn"), QStringLiteral("isbn")},
        {QStringLiteral("supplierReference"), QStringLiteral("supplier_reference")},
        {QStringLiteral("minimalQuantity"), QStringLiteral("minimal_quantity")},
        {QStringLiteral("largeur"), QStringLiteral("width")},
        {QStringLiteral("hauteur"), QStringLiteral("height")},
        {QStringLiteral("profondeur"), QStringLiteral("depth")},
        {QStringLiteral("ecotax"), QStringLiteral("ecotax")},
        {QStringLiteral("unity"), QStringLiteral("unity")},
        {QStringLiteral("additionalShippingCost"), QStringLiteral("additional_shipping_cost")},
        {QStringLiteral("lowStockThreshold"), QStringLiteral("low_stock_threshold")},
        {QStringLiteral("lowStockAlert"), QStringLiteral("low_stock_alert")},
        {QStringLiteral("out_of_stock"), QStringLiteral("out_of_stock")},
        {QStringLiteral("outOfStock"), QStringLiteral("out_of_stock")},
        {QStringLiteral("location"), QStringLiteral("location")},
        {QStringLiteral("isVirtual"), QStringLiteral("is_virtual")},
        {QStringLiteral("advancedStockManagement"), QStringLiteral("advanced_stock_management")},
        {QStringLiteral("id_tax_rules_group"), QStringLiteral("id_tax_rules_group")}};
    return colonnes;
}

// The catalogue switch is the shop's visibility: a visibility the shop knows stays (an undo
// writes one back), a switch's true or false becomes "both" or "none".
QString visibiliteCatalogueService(const QString& valeur)
{
    // The words that pass through unchanged. With "search" the result is "search"; a text outside
    // this list is read as a switch, so the result is one of these four words in either case.
    static const QStringList connues{QStringLiteral("both"), QStringLiteral("catalog"), QStringLiteral("search"),
                                     QStringLiteral("none")};
    if (connues.contains(valeur))
        return valeur;
    return lecture::estTexteVrai(valeur) ? QStringLiteral("both") : QStringLiteral("none");
}

// Fields stored per language and per shop, so a write needs both besides the product. A name found
// here also makes the re-application check that the product exists, since writing a text could
// create a row for a product the store does not hold.
const QHash<QString, QString>& colonnesLangueProduitService()
{
    static const QHash<QString, QString> colonnes{
        {QStringLiteral("name"), QStringLiteral("name")},
        {QStringLiteral("description"), QStringLiteral("description")},
        {QStringLiteral("description_short"), QStringLiteral("description_short")},
        {QStringLiteral("descriptionCourte"), QStringLiteral("description_short")},
        {QStringLiteral("link_rewrite"), QStringLiteral("link_rewrite")},
        {QStringLiteral("meta_title"), QStringLiteral("meta_title")},
        {QStringLiteral("metaTitre"), QStringLiteral("meta_title")},
        {QStringLiteral("meta_description"), QStringLiteral("meta_description")},
        {QStringLiteral("metaDescription"), QStringLiteral("meta_description")},
        {QStringLiteral("meta_keywords"), QStringLiteral("meta_keywords")},
        {QStringLiteral("metaMotsCles"), QStringLiteral("meta_keywords")},
        {QStringLiteral("texteDisponible"), QStringLiteral("available_now")},
        {QStringLiteral("texteIndisponible"), QStringLiteral("available_later")},
        {QStringLiteral("delaiLivraisonStock"), QStringLiteral("delivery_in_stock")},
        {QStringLiteral("delaiLivraisonRupture"), QStringLiteral("delivery_out_stock")}};
    return colonnes;
}

// Keys are what remains of a field name once "declinaison_" is cut: "declinaison_poids" becomes
// "poids" and gives weight. Quantity is left out because a combination's stock has its own branch,
// with its own check.
const QHash<QString, QString>& colonnesDeclinaisonService()
{
    static const QHash<QString, QString> colonnes{
        {QStringLiteral("reference"), QStringLiteral("reference")},
        {QStringLiteral("ean13"), QStringLiteral("ean13")},
        {QStringLiteral("upc"), QStringLiteral("upc")},
        {QStringLiteral("isbn"), QStringLiteral("isbn")},
        {QStringLiteral("mpn"), QStringLiteral("mpn")},
        {QStringLiteral("prixAjout"), QStringLiteral("price")},
        {QStringLiteral("price"), QStringLiteral("price")},
        {QStringLiteral("prixAchat"), QStringLiteral("wholesale_price")},
        {QStringLiteral("wholesale_price"), QStringLiteral("wholesale_price")},
        {QStringLiteral("poids"), QStringLiteral("weight")},
        {QStringLiteral("weight"), QStringLiteral("weight")},
        {QStringLiteral("ecotax"), QStringLiteral("ecotax")},
        {QStringLiteral("impactPrixUnitaire"), QStringLiteral("unit_price_impact")},
        {QStringLiteral("unit_price_impact"), QStringLiteral("unit_price_impact")},
        {QStringLiteral("referenceFournisseur"), QStringLiteral("supplier_reference")},
        {QStringLiteral("supplier_reference"), QStringLiteral("supplier_reference")},
        {QStringLiteral("emplacement"), QStringLiteral("location")},
        {QStringLiteral("location"), QStringLiteral("location")},
        {QStringLiteral("quantiteMinimale"), QStringLiteral("minimal_quantity")},
        {QStringLiteral("minimal_quantity"), QStringLiteral("minimal_quantity")},
        {QStringLiteral("seuilStockBas"), QStringLiteral("low_stock_threshold")},
        {QStringLiteral("low_stock_threshold"), QStringLiteral("low_stock_threshold")},
        {QStringLiteral("alerteStockBas"), QStringLiteral("low_stock_alert")},
        {QStringLiteral("low_stock_alert"), QStringLiteral("low_stock_alert")},
        {QStringLiteral("dateDisponibilite"), QStringLiteral("available_date")},
        {QStringLiteral("available_date"), QStringLiteral("available_date")},
        {QStringLiteral("estParDefaut"), QStringLiteral("default_on")},
        {QStringLiteral("default_on"), QStringLiteral("default_on")}};
    return colonnes;
}

// A stock value must be a whole number: anything else would set the shop's stock to 0.
qint64 quantiteProduitService(const QString& valeur)
{
    bool ok = false;
    // Surrounding spaces are accepted, so " 12 " gives 12. An empty text, "12.5" or a number too
    // large for 64 bits leaves ok false and is refused.
    const qint64 quantite = valeur.trimmed().toLongLong(&ok);
    if (!ok)
        throw ValidationException(traduire(QStringLiteral("erreurs.quantite_invalide"), {{QStringLiteral("valeur"), valeur}}),
                                  QStringLiteral("quantity"));
    return quantite;
}

// The parameter is a variant: it carries either a combination's id or something else, such as the
// list of translations read further down in modifierEntiteDistante. When it holds another
// alternative the result is empty, which callers take as a change of the product itself.
std::optional<qint64> declinaisonParametreService(const ServiceProduits::ParametreProduit& parametre)
{
    if (const qint64* id = std::get_if<qint64>(&parametre))
        return *id;
    return std::nullopt;
}

// Returns a copy, so changing the result does not change the product. An unknown id throws, which
// some callers rely on purely as an existence check.
DeclinaisonProduit declinaisonDuProduitService(const Produit& produit, qint64 idDeclinaison)
{
    for (const DeclinaisonProduit& d : produit.declinaisons) {
        if (d.idDeclinaison == idDeclinaison)
            return d;
    }
    throw ErreurSimple(traduire(QStringLiteral("workers.erreur_declinaison_introuvable"), {{QStringLiteral("id"), idDeclinaison}}));
}

// "[3, 12]", "3,12" or "12": the ids of a product's category list or default category. Text
// that is no list of ids is refused rather than written as an empty list.
QList<qint64> idsListeProduitService(const QString& texte)
{
    QString interieur = texte.trimmed();
    // The brackets go only as a pair: "[3, 12]" becomes "3, 12", while "[3" keeps its bracket and
    // is refused below as no number.
    if (interieur.startsWith(QLatin1Char('[')) && interieur.endsWith(QLatin1Char(']')))
        interieur = interieur.mid(1, interieur.size() - 2);
    QList<qint64> ids;
    // Empty parts are skipped, so "[]" and an empty text both give an empty list, a legitimate
    // value for a product without categories. A part made of spaces is not empty and is refused.
    for (const QString& piece : interieur.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = piece.trimmed().toLongLong(&ok);
        // Zero and negative numbers are refused like letters. One bad part rejects the whole text:
        // "3,x" does not become the list holding 3.
        if (!ok || id <= 0)
            throw ValidationException(traduire(QStringLiteral("erreurs.liste_ids_invalide"), {{QStringLiteral("valeur"), texte}}),
                                      QStringLiteral("categories"));
        ids.append(id);
    }
    return ids;
}

// "Groupe: Valeur" pieces of a list shown as text, split at ", " (and " / " between combinations).
QList<QPair<QString, QString>> piecesListeProduitService(const QString& texte)
{
    QList<QPair<QString, QString>> pieces;
    // "Taille: M, Couleur: Bleu" gives the pairs (Taille, M) and (Couleur, Bleu). Blocks are
    // flattened here and empty ones vanish, so a caller that needs one block per combination must
    // split at " / " itself and pass the blocks one at a time.
    for (const QString& bloc : texte.split(QStringLiteral(" / "), Qt::SkipEmptyParts)) {
        for (const QString& piece : bloc.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
            // The first ": " separates name and value, so a value may itself contain ": ". With
            // "Note: a: b" the name is "Note" and the value "a: b".
            const qsizetype deuxPoints = piece.indexOf(QStringLiteral(": "));
            if (deuxPoints < 0)
                throw ValidationException(traduire(QStringLiteral("erreurs.liste_texte_invalide"),
                                                   {{QStringLiteral("valeur"), texte}}),
                                          QStringLiteral("valeur"));
            pieces.append({piece.left(deuxPoints).trimmed(), piece.mid(deuxPoints + 2).trimmed()});
        }
    }
    return pieces;
}

// A set has no defined order, so the names are sorted to give the same list for the same fields.
// An absent set gives an empty list here; the callers test for absence first, so that "no list of
// fields" stays distinct from "a list with no field".
QStringList listeChampsService(const std::optional<QSet<QString>>& champs)
{
    if (!champs)
        return {};
    QStringList liste(champs->cbegin(), champs->cend());
    liste.sort();
    return liste;
}

// Once the shop has taken a value, the product's values still waiting are laid again: the
// one just sent, or the newer one the user typed while it travelled, never the sent one over it.
QCoro::Task<> reappliquerApresEnvoiProduit(ServiceProduits& service, qint64 idProduit)
{
    // The list holds this one product, which keeps a single send from rewriting the pending values
    // of the others.
    const std::optional<QList<qint64>> ids = QList<qint64>{idProduit};
    co_await service.reappliquerModificationsEnAttente(ids);
}

} // namespace

// The local store's worker is shared: the write lambdas below copy this pointer, so it stays alive
// while one of them is suspended.
ServiceProduits::ServiceProduits(std::shared_ptr<ServiceDebug> debug, std::shared_ptr<WorkerProduitSqlite> worker)
    : ServiceEntiteBase(std::move(debug)), workerLocal(std::move(worker))
{
}

ServiceProduits::~ServiceProduits() = default;

// The factory says how to build the worker; the helper supplies the server and the log. The worker
// is asked for again at each operation and is not stored here, so a method needing several calls
// keeps the returned pointer for its own duration.
QCoro::Task<std::shared_ptr<WorkerProduitApi>> ServiceProduits::_obtenirWorkerApi()
{
    const HelperService::FabriqueApi<WorkerProduitApi> fabrique = [](std::shared_ptr<ServiceDebug> d, Serveur s) {
        return std::make_shared<WorkerProduitApi>(std::move(d), std::move(s));
    };
    const std::shared_ptr<WorkerProduitApi> worker = co_await HelperService::creerWorkerApi(fabrique);
    co_return worker;
}

// As for the web service, except that the helper supplies an open connection and the table prefix
// of the shop.
QCoro::Task<std::shared_ptr<WorkerProduitMysql>> ServiceProduits::_obtenirWorkerMysql()
{
    const HelperService::FabriqueMysql<WorkerProduitMysql> fabrique =
        [](std::shared_ptr<ConnexionMysql> c, QString prefixe, std::shared_ptr<ServiceDebug> d) {
            return std::make_shared<WorkerProduitMysql>(std::move(c), std::move(prefixe), std::move(d));
        };
    const std::shared_ptr<WorkerProduitMysql> worker = co_await HelperService::creerWorkerMysql(fabrique);
    co_return worker;
}

// The method set for the product update decides for all callers, including those that read: the
// total stock after a send and the read of obtenirProduitParIdAvecSync take the same road as a
// write.
bool ServiceProduits::_parApi() const
{
    return HelperService::methodeParApi(serviceMethodes, TypeOperation::modifierProduit);
}

// --- Reads ---

QCoro::Task<std::optional<Produit>> ServiceProduits::lireProduitParId(qint64 idProduit)
{
    std::optional<Produit> produit = co_await workerLocal->lireProduitParId(idProduit);
    // The price with tax is computed at each read from the price without tax. A missing tax group
    // counts as 0, and without a positive group prixTtc stays as the store gave it. A failure here
    // is passed on, unlike in lireProduitComplet.
    if (produit && produit->idTaxRulesGroup.value_or(0) > 0)
        produit->prixTtc = co_await serviceConfiguration->calculerPrixTTC(*produit->idTaxRulesGroup, produit->prix);
    co_return produit;
}

// An empty result means either that the product is unknown or that the read failed; only the log
// tells them apart. Use lireProduitParId where a failure must stop the caller.
QCoro::Task<std::optional<Produit>> ServiceProduits::lireProduitComplet(qint64 idProduit)
{
    try {
        const std::optional<Produit> produit = co_await workerLocal->lireProduitComplet(idProduit);
        co_return produit;
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("debug.service_produits_erreur_recuperation_produit"),
                                {{QStringLiteral("erreur"), texte}}),
                       sourceServiceProduits, std::nullopt, texte);
    }
    co_return std::nullopt;
}

QCoro::Task<QMap<qint64, QString>> ServiceProduits::lireLegendesImages(QList<qint64> idsImages)
{
    const QMap<qint64, QString> legendes = co_await workerLocal->lireLegendesImages(idsImages);
    co_return legendes;
}

QCoro::Task<> ServiceProduits::viderCacheSQLite()
{
    co_await workerLocal->viderTout();
}

// Turns an absent product into an error. The journalled changes call it first, so an unknown id
// stops them before a local write or a journal entry is made.
QCoro::Task<Produit> ServiceProduits::_exigerProduit(qint64 idProduit)
{
    const std::optional<Produit> produit = co_await lireProduitParId(idProduit);
    if (!produit)
        throw ErreurSimple(traduire(QStringLiteral("erreurs.produit_introuvable"), {{QStringLiteral("id"), idProduit}}));
    co_return *produit;
}

// --- Local write ---

QCoro::Task<> ServiceProduits::modifierEntiteLocalement(Produit produit, QString champ, QString nouvelleValeur,
                                                        std::optional<qint64> idLangue,
                                                        std::optional<qint64> idDeclinaison,
                                                        std::optional<qint64> boutique)
{
    // The lambdas below capture this copy rather than the service, so the worker they use outlives
    // their suspensions.
    const std::shared_ptr<WorkerProduitSqlite> worker = workerLocal;
    const qint64 idProduit = produit.idProduit;
    const std::optional<int> selection = serviceConfiguration->idBoutiqueSelectionnee;
    // An explicit shop wins over the selected one, and 1 is used when neither exists: shop 3 given
    // while 2 is selected writes in 3. The result serves the text rows alone; the column writes do
    // not take a shop.
    const qint64 idShop = boutique ? *boutique : selection ? *selection : 1;

    // The product-level lists: their text is read back into what the product holds.
    if (champ == QLatin1String("categorie")) {
        // The default category travels as an id list too, and its first id is taken: "5" and "[5]"
        // both write 5. An empty text has no first id and writes 0.
        co_await worker->modifierChampProduit(idProduit, QStringLiteral("id_category_default"),
                                              QVariant(idsListeProduitService(nouvelleValeur).value(0)));
        co_return;
    }
    // Only the list is replaced; the default category is a separate field with its own journal
    // entry.
    if (champ == QLatin1String("categories")) {
        co_await worker->modifierCategoriesProduit(idProduit, idsListeProduitService(nouvelleValeur));
        co_return;
    }
    if (champ == QLatin1String("attributs") || champ == QLatin1String("caracteristiques")) {
        // The whole product, its links and combinations included, is saved back.
        const std::optional<Produit> complet = co_await worker->lireProduitComplet(idProduit);
        // The caller's product may be a partial read, and saving it back could lose what it lacks,
        // hence the complete read just before. The caller's copy serves only when the store does
        // not have the product. Text that cannot be resolved throws here, before the save.
        const Produit modifie =
            co_await _produitAvecListeTexte(complet.value_or(produit), champ, nouvelleValeur, idDeclinaison);
        const QList<Produit> produits{modifie};
        co_await worker->sauvegarderProduits(produits);
        co_return;
    }

    const EcritureColonne ecrireColonne = [worker, idProduit](QString colonne, QVariant valeur) -> QCoro::Task<> {
        co_await worker->modifierChampProduit(idProduit, colonne, valeur);
    };
    // Language and column come from the base class at the time of the call, while product and shop
    // are fixed here. The value goes down as text, whatever type it arrived in.
    const EcritureLangue ecrireLangue = [worker, idProduit, idShop](qint64 langue, QString colonne,
                                                                    QVariant valeur) -> QCoro::Task<> {
        co_await worker->modifierChampTraductionProduit(idProduit, langue, idShop, colonne, valeur.toString());
    };
    const EcritureBoutiques ecrireBoutiques = [worker, idProduit](QList<qint64> ids) -> QCoro::Task<> {
        co_await worker->modifierShopIdsProduit(idProduit, ids);
    };
    // Takes the fields the generic tables cannot write. True means the field was dealt with here;
    // false is returned for the names the column, text or shop writers take. The product is
    // captured by value, so the save at the end uses the state the caller passed in.
    const TraitementSpecifique traitement = [worker, produit, idDeclinaison](QString nom,
                                                                             QString valeur) -> QCoro::Task<bool> {
        if (nom.startsWith(QLatin1String("declinaison_")) && idDeclinaison) {
            // "declinaison_prixAjout" becomes "prixAjout", which the table turns into price on the
            // combination's row. A remainder unknown to the table writes nothing but still counts
            // as dealt with, so it does not fall through to the save of the whole product.
            const QString reste = nom.mid(QStringLiteral("declinaison_").size());
            const auto colonne = colonnesDeclinaisonService().constFind(reste);
            if (colonne != colonnesDeclinaisonService().constEnd())
                co_await worker->modifierChampDeclinaison(*idDeclinaison, *colonne, QVariant(valeur));
            co_return true;
        }
        // With a combination the stock goes to that combination's row. Without one the test fails
        // and "quantity" continues as an ordinary product column, through the conversion declared
        // below, so both roads refuse a stock that is no whole number.
        if (nom == QLatin1String("quantity") && idDeclinaison) {
            const qint64 quantite = quantiteProduitService(valeur);
            co_await worker->modifierChampDeclinaison(*idDeclinaison, QStringLiteral("quantity"), QVariant(quantite));
            co_return true;
        }
        if (colonnesLangueProduitService().contains(nom) || colonnesProduitService().contains(nom)
            || nom == QLatin1String("shopIds"))
            co_return false;
        // A name known to no table has no column to aim at, so the product is saved whole. What is
        // written is the product as received: the text of the value is not read on this road.
        const QList<Produit> produits{produit};
        co_await worker->sauvegarderProduits(produits);
        co_return true;
    };
    // A stock that is no whole number would leave a row the store can no longer read.
    const QHash<QString, ConversionChamp> conversions{
        {QStringLiteral("quantity"), [](const QString& v) { return QVariant(quantiteProduitService(v)); }}};
    co_await modifierChampLocalement(champ, idLangue, colonnesProduitService(), colonnesLangueProduitService(),
                                     ecrireColonne, ecrireLangue, ecrireBoutiques, nouvelleValeur, conversions, traitement);
}

// Builds the modified product in memory and writes nothing. Each piece is looked for first among
// what the product already holds, then in the shop's lists; one that fits neither throws, so the
// caller does not save a half-read list.
QCoro::Task<Produit> ServiceProduits::_produitAvecListeTexte(Produit produit, QString champ, QString texte,
                                                             std::optional<qint64> idDeclinaison)
{
    const QList<QPair<QString, QString>> pieces = piecesListeProduitService(texte);
    // Returns the error instead of throwing it, so the throw stays visible where the search gives
    // up. The message names both the missing piece and the whole text.
    const auto introuvable = [texte](const QPair<QString, QString>& piece) {
        return ValidationException(traduire(QStringLiteral("erreurs.element_liste_introuvable"),
                                            {{QStringLiteral("element"), piece.first + QStringLiteral(": ") + piece.second},
                                             {QStringLiteral("valeur"), texte}}),
                                   QStringLiteral("valeur"));
    };
    Produit modifie = produit;
    if (champ == QLatin1String("caracteristiques")) {
        // Loaded at the first piece the product does not already have, then reused for the next
        // ones. A text that repeats or shortens the current list costs no call to the feature
        // service.
        std::optional<QList<GroupeCaracteristique>> groupes;
        QList<CaracteristiqueProduit> liens;
        for (const QPair<QString, QString>& piece : pieces) {
            // Both the feature's name and the value must match. The existing link is reused as it
            // is, which keeps its ids even when the value is a personal one that the search below
            // would pass over.
            const auto connu = std::find_if(produit.caracteristiques.cbegin(), produit.caracteristiques.cend(),
                                            [&piece](const CaracteristiqueProduit& c) {
                                                return c.nomFeature == piece.first && c.valeurFeature == piece.second;
                                            });
            if (connu != produit.caracteristiques.cend()) {
                liens.append(*connu);
                continue;
            }
            if (!groupes)
                groupes = co_await obtenirInstance<ServiceCaracteristiques>()->obtenirCaracteristiques();
            const auto groupe = std::find_if(groupes->cbegin(), groupes->cend(), [&piece](const GroupeCaracteristique& g) {
                return g.nomCaracteristique == piece.first;
            });
            if (groupe == groupes->cend())
                throw introuvable(piece);
            CaracteristiqueProduit lien{.idFeature = groupe->idCaracteristique, .nomFeature = piece.first,
                                        .idValeurFeature = 0, .valeurFeature = piece.second};
            // A text no value of the feature holds stays typed: its value is created when sent.
            for (const ValeurCaracteristique& v : groupe->valeurs) {
                // A personalised value with the same text is not taken, so the link keeps the id 0
                // set above. That zero is what marks a value as typed and not yet created.
                if (v.valeur == piece.second && !v.estPersonnalisee) {
                    lien.idValeurFeature = v.idValeurCaracteristique;
                    break;
                }
            }
            liens.append(lien);
        }
        // The list replaces the former one: a feature missing from the text is removed, and an
        // empty text removes them all.
        modifie.caracteristiques = liens;
        co_return modifie;
    }

    // The values of all the combinations are pooled with the product's own, so giving one
    // combination a value another already has is resolved without calling the attribute service.
    QList<AttributProduit> connus = produit.attributs;
    for (const DeclinaisonProduit& d : produit.declinaisons)
        connus.append(d.attributs);
    std::optional<QList<GroupeAttribut>> groupes;
    // One block per combination, in the product's order; a combination without values leaves
    // its block empty, which keeps the blocks in step with the combinations.
    QList<QList<AttributProduit>> blocs;
    // Empty parts are kept here, unlike in piecesListeProduitService: "Taille: S /  / Taille: L"
    // gives three blocks, the second one empty. An empty text gives one empty block, so there is
    // at least one block after the loop.
    for (const QString& bloc : texte.split(QStringLiteral(" / "))) {
        QList<AttributProduit> attributs;
        for (const QPair<QString, QString>& piece : piecesListeProduitService(bloc)) {
            const auto connu = std::find_if(connus.cbegin(), connus.cend(), [&piece](const AttributProduit& a) {
                // The public name is the one shown, and the internal one stands in when it is
                // empty. The text being read was written for display, so the comparison has to
                // follow the same choice.
                const QString& groupe = a.nomPublicGroupe.isEmpty() ? a.nomGroupeAttribut : a.nomPublicGroupe;
                return groupe == piece.first && a.nomAttribut == piece.second;
            });
            if (connu != connus.cend()) {
                attributs.append(*connu);
                continue;
            }
            if (!groupes)
                groupes = co_await obtenirInstance<ServiceAttributs>()->obtenirGroupes();
            std::optional<AttributProduit> trouve;
            for (const GroupeAttribut& g : std::as_const(*groupes)) {
                const QString& nom = g.nomPublicGroupe.isEmpty() ? g.nomGroupe : g.nomPublicGroupe;
                // A group of the shop's list may match by its shown name or its internal one. If
                // it matches without holding the value, the search goes on to the next group,
                // since two groups can bear the same name.
                if (nom != piece.first && g.nomGroupe != piece.first)
                    continue;
                for (const ValeurAttribut& v : g.valeurs) {
                    if (v.nom == piece.second) {
                        trouve = AttributProduit{.idAttribut = v.idValeurAttribut, .idGroupeAttribut = g.idGroupeAttribut,
                                                 .nomGroupeAttribut = g.nomGroupe, .nomPublicGroupe = g.nomPublicGroupe,
                                                 .nomAttribut = v.nom, .couleur = v.couleur};
                        break;
                    }
                }
                if (trouve)
                    break;
            }
            if (!trouve)
                throw introuvable(piece);
            attributs.append(*trouve);
        }
        blocs.append(attributs);
    }
    if (idDeclinaison) {
        // Called for its error alone: without it, an unknown combination would match nothing in
        // the loop below and the change would be lost silently.
        declinaisonDuProduitService(produit, *idDeclinaison);
        // The change of one combination is journalled with the text of all of them: its own
        // block is the one at its place, not the first combination's.
        const bool parDeclinaison = blocs.size() == modifie.declinaisons.size();
        // With combinations 7, 8 and 9, three blocks and a change of 8, the second block is used.
        // When the counts differ, as with a text holding just the changed combination's values,
        // the first block is used. The other combinations keep their attributes.
        for (qsizetype i = 0; i < modifie.declinaisons.size(); ++i) {
            if (modifie.declinaisons.at(i).idDeclinaison == *idDeclinaison)
                modifie.declinaisons[i].attributs = blocs.value(parDeclinaison ? i : 0);
        }
    } else if (produit.declinaisons.isEmpty()) {
        // Without combinations the text describes the product itself, and the first block is the
        // one used.
        modifie.attributs = blocs.value(0);
    } else {
        // The text of a product with combinations lists each combination's attributes in turn.
        if (blocs.size() != produit.declinaisons.size())
            throw ValidationException(traduire(QStringLiteral("erreurs.liste_texte_invalide"), {{QStringLiteral("valeur"), texte}}),
                                      QStringLiteral("valeur"));
        // Blocks are matched to combinations by position alone, which is why the counts were
        // compared first: with two combinations, three blocks are refused rather than partly
        // applied.
        for (qsizetype i = 0; i < blocs.size(); ++i)
            modifie.declinaisons[i].attributs = blocs.at(i);
    }
    co_return modifie;
}

QCoro::Task<> ServiceProduits::reappliquerModificationsEnAttente(std::optional<QList<qint64>> idsProduits,
                                                                  std::optional<DateHeure> lectureDepuis)
{
    // Writes one journal entry back into the store through modifierEntiteLocalement, as when the
    // user made it; which entries are replayed, and since when, is decided by
    // ReapplicationModifications. The lambda uses this service, so it must not outlive the awaited
    // call below.
    const ReapplicationModifications::Ecriture ecrire = [this](JournalModification entree) -> QCoro::Task<> {
        // A column or a text of the product is written by its id: the row's presence is all it
        // needs, not the product read whole (a backlog pays that read once per change). A column
        // is an update of the product's rows, which writes nothing where there is none: it needs
        // no look first; a text would create its row.
        const QString& champ = entree.champModifie;
        const bool texte = colonnesLangueProduitService().contains(champ);
        // Three roads follow. A column goes straight to its write, a text first checks that the
        // product exists, and a list or a change of a combination reads the product because its
        // write starts from it.
        const bool parColonne = !entree.idDeclinaison && (colonnesProduitService().contains(champ) || texte);
        std::optional<Produit> produit;
        if (!parColonne) {
            produit = co_await workerLocal->lireProduitParId(entree.idEntite);
        } else if (!texte || co_await workerLocal->contientProduit(entree.idEntite)) {
            // A product with nothing but its id is enough on this road, because
            // modifierEntiteLocalement then uses the id alone. Sending a list or an unknown field
            // down here would save an almost empty product.
            Produit parId;
            parId.idProduit = entree.idEntite;
            produit = parId;
        }
        // The store does not hold the product: nothing is written for this entry, and the others
        // go on.
        if (!produit)
            co_return;
        // The text rows of the shop the change was made in, as when it was typed.
        co_await modifierEntiteLocalement(*produit, entree.champModifie, entree.nouvelleValeur.value_or(QString()),
                                          entree.idLangue, entree.idDeclinaison, entree.idShop.value_or(1));
    };
    co_await ReapplicationModifications::reappliquer(TypeEntite::produit, idsProduits, lectureDepuis, ecrire,
                                                     sourceServiceProduits);
}

namespace {

// The column of the product row a pending change is laid again into, and the value written
// there, as modifierEntiteLocalement writes them; none for a change written any other way (a
// text, a list, a combination's field). A stock that is no whole number fails.
std::optional<std::pair<QString, QVariant>> colonneReappliqueeProduit(const JournalModification& entree)
{
    const QString& champ = entree.champModifie;
    const auto colonne = colonnesProduitService().constFind(champ);
    // A single exclusion is enough to send the caller back to the slower road, so a field belongs
    // here only if one update of the product's row writes it completely.
    if (entree.idDeclinaison || colonne == colonnesProduitService().constEnd()
        || colonnesLangueProduitService().contains(champ))
        return std::nullopt;
    const QString valeur = entree.nouvelleValeur.value_or(QString());
    if (champ == QLatin1String("quantity"))
        return std::pair<QString, QVariant>(*colonne, QVariant(quantiteProduitService(valeur)));
    // Stored as 1 or 0 whatever spelling the journal holds; a text that cannot be read as a
    // boolean counts as false.
    if (champ == QLatin1String("active"))
        return std::pair<QString, QVariant>(*colonne, QVariant(lecture::booleenShop(QVariant(valeur), false) ? 1 : 0));
    return std::pair<QString, QVariant>(*colonne, QVariant(valeur));
}

} // namespace

// Gives the product to send with the pending changes its row already carries, both read together
// so that they describe the same state. A quick road does it all on one connection; a slower one,
// change by change, takes over when the quick one cannot.
QCoro::Task<LecturePourEnvoi<Produit>> ServiceProduits::lireProduitPourEnvoi(qint64 idProduit)
{
    const std::optional<Serveur> actuel = co_await obtenirInstance<GestionnaireServeurs>()->lireServeurActuel();
    LecturePourEnvoi<Produit> lecture;
    // Without a current server no change is pending for it: the row as it is.
    if (!actuel) {
        lecture.entite = co_await lireProduitComplet(idProduit);
        co_return lecture;
    }
    const QString serveur = actuel->nom;
    // Shared between this method and the two callbacks, which the store runs on its own
    // connection. Each read assigns the whole list instead of adding to it, so the second road
    // does not repeat the entries of the first.
    auto enAttente = std::make_shared<QList<JournalModification>>();
    const std::function<void(ConnexionSqlite&)> lireEnAttente = [idProduit, serveur, enAttente](ConnexionSqlite& cx) {
        *enAttente = WorkerJournalSqlite::lireModificationsEnAttenteEntitesSur(cx, TypeEntite::produit,
                                                                              QList<qint64>{idProduit}, serveur);
    };
    // Two levels of absence: the outer one is empty when the quick road was not taken or gave up,
    // the inner one when the product is not in the store. Only the first leads to the second road.
    std::optional<std::optional<Produit>> lu;
    // While a read from the shop runs, the re-application also lays again what was sent since
    // it began: the change by change road below does that.
    if (ReapplicationModifications::marqueSansLecture(TypeEntite::produit)) {
        // It works through the connection it is given and static functions, without the service,
        // so the writes and the read that follows happen in one go on that connection.
        const std::function<bool(ConnexionSqlite&)> reappliquer = [idProduit, enAttente, lireEnAttente](ConnexionSqlite& cx) {
            lireEnAttente(cx);
            // The writes are gathered first and made after the loop. A text or a list found third
            // returns false while the first two columns are still unwritten.
            QList<std::pair<QString, QVariant>> colonnes;
            for (const JournalModification& e : std::as_const(*enAttente)) {
                // Creations, deletions, entries without a value and refused ones are not written
                // on the row. They do stay in the list returned to the caller.
                if (e.typeModification != TypeModification::modification || !e.nouvelleValeur
                    || ReapplicationModifications::estRefusee(e))
                    continue;
                // A pending stock that is no whole number throws here; the catch below then hands
                // the product over to the slower road.
                const std::optional<std::pair<QString, QVariant>> colonne = colonneReappliqueeProduit(e);
                if (!colonne)
                    return false;
                colonnes.append(*colonne);
            }
            // Oldest first: the latest value of a column is the one left.
            for (const auto& [nom, valeur] : std::as_const(colonnes))
                WorkerProduitSqlite::modifierChampProduitSur(cx, idProduit, nom, valeur);
            return true;
        };
        try {
            lu = co_await workerLocal->lireProduitCompletApres(idProduit, reappliquer);
        } catch (...) {
            // Nothing was kept: the change by change road below writes, logs and reads it.
        }
    }
    if (!lu) {
        const std::optional<QList<qint64>> ids = QList<qint64>{idProduit};
        co_await reappliquerModificationsEnAttente(ids);
        // A change recorded since the re-application wrote its value on the row itself: the
        // changes are read again with the row, so that none is carried without being named.
        const std::function<bool(ConnexionSqlite&)> lireAvecLaLigne = [lireEnAttente](ConnexionSqlite& cx) {
            lireEnAttente(cx);
            return true;
        };
        // The callback returns true in every case, so this read goes through even when nothing is
        // pending. An error is no longer caught from here on and reaches the caller.
        lu = co_await workerLocal->lireProduitCompletApres(idProduit, lireAvecLaLigne);
    }
    // Flattens the two levels: a read that gave nothing and a product missing from the store both
    // become an empty entity, to be tested before sending.
    lecture.entite = lu.value_or(std::nullopt);
    lecture.enAttente = *enAttente;
    co_return lecture;
}

// --- Journalled changes ---

QCoro::Task<bool> ServiceProduits::modifierProduitParChamp(QString champ, qint64 idProduit, QString nouvelleValeur,
                                                           std::optional<QString> ancienneValeur,
                                                           std::optional<qint64> idDeclinaison,
                                                           std::optional<qint64> idLangue,
                                                           std::optional<BoutiqueJournal> boutique)
{
    // Read before the change: the row supplies the product's name and current shops to the calls
    // below, and the captured copy is what the local write starts from.
    const Produit produit = co_await _exigerProduit(idProduit);
    // Converted before the local write and the journal entry are prepared, so both hold the same
    // word. The old value is converted too, so an undo writes back a visibility such as "both"
    // instead of a switch's text.
    if (champ == QLatin1String("visibleCatalogue")) {
        nouvelleValeur = visibiliteCatalogueService(nouvelleValeur);
        if (ancienneValeur)
            ancienneValeur = visibiliteCatalogueService(*ancienneValeur);
    }
    const std::optional<QString> boutiquesActuelles = HelperService::verifierRetraitBoutiquesAutorise(
        champ, nouvelleValeur, produit.shopIds, TypeOperation::modifierProduit);
    // When the shop check returns the current shops, they replace the old value given by the
    // caller, since they come from the stored row.
    const std::optional<QString> ancienne = boutiquesActuelles ? boutiquesActuelles : ancienneValeur;
    const std::optional<qint64> boutiqueLocale = boutique ? boutique->idShop : std::nullopt;
    // The write is handed over as a function and not run here, so the helper can make its checks
    // before the row changes. Everything it needs is captured by value; without a given shop,
    // modifierEntiteLocalement chooses one.
    const HelperService::EcritureLocale ecriture = [this, produit, champ, nouvelleValeur, idLangue, idDeclinaison,
                                                    boutiqueLocale]() -> QCoro::Task<> {
        co_await modifierEntiteLocalement(produit, champ, nouvelleValeur, idLangue, idDeclinaison, boutiqueLocale);
    };
    const bool connecte = co_await HelperService::modifierAvecSynchronisation(
        champ, idProduit, ecriture, produit.nom, nouvelleValeur, TypeEntite::produit, TypeOperation::modifierProduit,
        ancienne, idLangue, idDeclinaison, boutique);
    co_return connecte;
}

QCoro::Task<> ServiceProduits::modifierCategoriesProduit(qint64 idCategorieDefaut, qint64 idProduit,
                                                         QList<qint64> idsCategories)
{
    const Produit produit = co_await _exigerProduit(idProduit);
    // Each local write goes with its own entry, after the check that a server will take it.
    const std::shared_ptr<WorkerProduitSqlite> worker = workerLocal;
    const HelperService::EcritureLocale ecrireCategories = [worker, idProduit, idsCategories]() -> QCoro::Task<> {
        co_await worker->modifierCategoriesProduit(idProduit, idsCategories);
    };
    const HelperService::EcritureLocale ecrireDefaut = [worker, idProduit, idCategorieDefaut]() -> QCoro::Task<> {
        co_await worker->modifierChampProduit(idProduit, QStringLiteral("id_category_default"), QVariant(idCategorieDefaut));
    };
    // The ids 3 and 12 are journalled as "[3, 12]", the form idsListeProduitService reads back on
    // re-application. The two must change together.
    QStringList ids;
    for (const qint64 id : idsCategories)
        ids.append(QString::number(id));
    co_await HelperService::modifierAvecSynchronisation(
        QStringLiteral("categories"), idProduit, ecrireCategories, produit.nom,
        QLatin1Char('[') + ids.join(QStringLiteral(", ")) + QLatin1Char(']'), TypeEntite::produit,
        TypeOperation::modifierProduit);
    // A second entry, made once the first call has succeeded: an error on the category list leaves
    // the default category untouched. Its value is a bare number, which the id list parser also
    // accepts.
    co_await HelperService::modifierAvecSynchronisation(QStringLiteral("categorie"), idProduit, ecrireDefaut, produit.nom,
                                                        QString::number(idCategorieDefaut), TypeEntite::produit,
                                                        TypeOperation::modifierProduit);
}

QCoro::Task<> ServiceProduits::modifierAttributsProduit(QList<AttributProduit> attributs,
                                                        std::optional<qint64> idDeclinaison, qint64 idProduit)
{
    const Produit produit = co_await _exigerProduit(idProduit);
    Produit modifie = produit;
    if (!idDeclinaison) {
        modifie.attributs = attributs;
    } else {
        // An unknown combination throws here, before the local write and the journal entry are
        // prepared.
        DeclinaisonProduit declinaison = declinaisonDuProduitService(produit, *idDeclinaison);
        declinaison.attributs = attributs;
        for (DeclinaisonProduit& d : modifie.declinaisons) {
            if (d.idDeclinaison == *idDeclinaison) {
                d = declinaison;
                break;
            }
        }
    }
    const std::shared_ptr<WorkerProduitSqlite> worker = workerLocal;
    const HelperService::EcritureLocale ecriture = [worker, modifie]() -> QCoro::Task<> {
        const QList<Produit> produits{modifie};
        co_await worker->sauvegarderProduits(produits);
    };
    // The journal receives the attributes as shown for the whole product, and the combination's id
    // says which part changed. _produitAvecListeTexte relies on this to pick the right block when
    // it reads the text back.
    co_await HelperService::modifierAvecSynchronisation(QStringLiteral("attributs"), idProduit, ecriture, produit.nom,
                                                        modifie.formaterAttributsPourAffichage(), TypeEntite::produit,
                                                        TypeOperation::modifierProduit, std::nullopt, std::nullopt,
                                                        idDeclinaison);
}

QCoro::Task<> ServiceProduits::modifierCaracteristiquesProduit(QList<CaracteristiqueProduit> caracteristiques,
                                                               qint64 idProduit, std::optional<qint64> idDeclinaison)
{
    const Produit produit = co_await _exigerProduit(idProduit);
    QList<CaracteristiqueProduit> resolues;
    for (const CaracteristiqueProduit& lien : caracteristiques) {
        // A link with an id already points to a value, and one without text has nothing to create.
        // Only an id of 0 with a text goes on to ajouterValeur: "Coton" typed for a feature
        // becomes a value with its own id.
        if (lien.idValeurFeature != 0 || lien.valeurFeature.isEmpty()) {
            resolues.append(lien);
            continue;
        }
        const auto service = obtenirInstance<ServiceCaracteristiques>();
        const ServiceCaracteristiques::ValeurAjoutee creee =
            co_await service->ajouterValeur(lien.idFeature, lien.valeurFeature);
        resolues.append(CaracteristiqueProduit{.idFeature = lien.idFeature,
                                               .nomFeature = lien.nomFeature,
                                               .idValeurFeature = creee.idValeur,
                                               .valeurFeature = lien.valeurFeature});
    }
    QStringList textes;
    for (const CaracteristiqueProduit& lien : resolues)
        textes.append(lien.toString());
    // The given list replaces the product's features entirely, so a caller that changes one link
    // must pass the others as well.
    Produit modifie = produit;
    modifie.caracteristiques = resolues;
    const std::shared_ptr<WorkerProduitSqlite> worker = workerLocal;
    const HelperService::EcritureLocale ecriture = [worker, modifie]() -> QCoro::Task<> {
        const QList<Produit> produits{modifie};
        co_await worker->sauvegarderProduits(produits);
    };
    // The combination's id, when given, only travels with the entry: the local write is the same
    // with or without it, as features belong to the product.
    co_await HelperService::modifierAvecSynchronisation(QStringLiteral("caracteristiques"), idProduit, ecriture,
                                                        produit.nom, textes.join(QStringLiteral(", ")),
                                                        TypeEntite::produit, TypeOperation::modifierProduit,
                                                        std::nullopt, std::nullopt, idDeclinaison);
}

// --- Replay ---

QCoro::Task<> ServiceProduits::modifierEntiteDistante(Produit produit, QString champ, std::optional<qint64> idLangue,
                                                      std::optional<qint64> idShop, std::optional<QString> nouvelleValeur,
                                                      ParametreProduit parametresSupplementaires,
                                                      std::optional<QSet<QString>> champsModifiesBatch)
{
    // Special fields are dealt with first, each branch returning on its own; what remains goes to
    // the general update at the end. The order counts, because a field that slips past its branch
    // would be sent as an ordinary column.
    const std::optional<qint64> idDeclinaison = declinaisonParametreService(parametresSupplementaires);
    const QString valeur = nouvelleValeur.value_or(QString());

    if (champ == QLatin1String("shopIds")) {
        // A text that gives no shop ends the send without contacting anything.
        const QList<qint64> ids = HelperService::lireListeBoutiques(valeur);
        if (ids.isEmpty())
            co_return;
        // This field goes through the web service whichever method is configured for the product
        // update.
        const std::shared_ptr<WorkerProduitApi> api = co_await _obtenirWorkerApi();
        // A refusal keeps the change pending: the shop does not have the product there.
        for (const qint64 id : ids) {
            // Shops are associated one after the other. If the second is refused, the first stays
            // associated and the error stops the loop; a later attempt starts again from the
            // first.
            if (!co_await api->associerProduitABoutique(produit, id))
                throw ErreurSimple(traduire(QStringLiteral("erreurs.association_produit_boutique_refusee"),
                                            {{QStringLiteral("id"), produit.idProduit}, {QStringLiteral("shop"), id}}));
        }
        co_return;
    }

    if (champ == QLatin1String("attributs") && idDeclinaison) {
        // The attributes are taken from the product as read for the send, not from the journalled
        // text. Without a combination this branch is skipped and the field follows the general
        // update.
        const DeclinaisonProduit declinaison = declinaisonDuProduitService(produit, *idDeclinaison);
        if (_parApi()) {
            const std::shared_ptr<WorkerProduitApi> api = co_await _obtenirWorkerApi();
            co_await api->modifierAttributsDeclinaison(declinaison.attributs, *idDeclinaison);
        } else {
            const std::shared_ptr<WorkerProduitMysql> bdd = co_await _obtenirWorkerMysql();
            co_await bdd->modifierAttributsDeclinaison(declinaison.attributs, *idDeclinaison);
        }
        co_await reappliquerApresEnvoiProduit(*this, produit.idProduit);
        co_return;
    }

    // Stock is excluded although it bears the same prefix, because it is written to the stock and
    // not to the combination's row. A "declinaison_" field without a combination's id does not
    // enter here.
    if (champ.startsWith(QLatin1String("declinaison_")) && champ != QLatin1String("declinaison_stock") && idDeclinaison) {
        const DeclinaisonProduit declinaison = declinaisonDuProduitService(produit, *idDeclinaison);
        if (_parApi()) {
            const std::shared_ptr<WorkerProduitApi> api = co_await _obtenirWorkerApi();
            co_await api->modifierDeclinaisonComplete(declinaison);
        } else {
            const std::shared_ptr<WorkerProduitMysql> bdd = co_await _obtenirWorkerMysql();
            // Absent and empty differ: no batch means no restriction is passed, while a batch
            // names the fields changed together. The web service road has no such list and sends
            // the whole combination.
            const std::optional<QStringList> champs =
                champsModifiesBatch ? std::optional<QStringList>(listeChampsService(champsModifiesBatch)) : std::nullopt;
            co_await bdd->modifierDeclinaisonComplete(declinaison, champs, idShop);
        }
        co_await reappliquerApresEnvoiProduit(*this, produit.idProduit);
        co_return;
    }

    // The links come from the product, already updated locally, so the journalled text is not
    // parsed again here.
    if (champ == QLatin1String("caracteristiques")) {
        if (_parApi()) {
            const std::shared_ptr<WorkerProduitApi> api = co_await _obtenirWorkerApi();
            co_await api->modifierCaracteristiquesProduit(produit.caracteristiques, produit);
        } else {
            const std::shared_ptr<WorkerProduitMysql> bdd = co_await _obtenirWorkerMysql();
            co_await bdd->modifierCaracteristiquesProduit(produit.caracteristiques, produit.idProduit);
        }
        co_await reappliquerApresEnvoiProduit(*this, produit.idProduit);
        co_return;
    }

    if (champ == QLatin1String("quantity") || champ == QLatin1String("stock")
        || champ == QLatin1String("declinaison_stock")) {
        // Checked before either road is chosen, so a bad text stops the send with the shop's stock
        // unchanged.
        const qint64 quantite = quantiteProduitService(valeur);
        // A combination's stock changes the product's total in the shop (its sum of the
        // combinations): the local copy takes the shop's.
        std::optional<qint64> total;
        if (_parApi()) {
            const std::shared_ptr<WorkerProduitApi> api = co_await _obtenirWorkerApi();
            co_await api->modifierStockProduit(produit.idProduit, quantite, idDeclinaison);
            if (idDeclinaison)
                total = co_await _lireTotalStock(api, nullptr, produit.idProduit);
        } else {
            const std::shared_ptr<WorkerProduitMysql> bdd = co_await _obtenirWorkerMysql();
            if (idDeclinaison) {
                co_await bdd->modifierStockDeclinaison(*idDeclinaison, produit.idProduit, quantite);
                total = co_await _lireTotalStock(nullptr, bdd, produit.idProduit);
            } else {
                co_await bdd->modifierProduitParChamp(produit.idProduit, champ, valeur, idLangue);
            }
        }
        // The local write comes after the shop has accepted. It uses "quantity" whatever name the
        // change had, so "stock" and "declinaison_stock" reach the same column; the combination's
        // id decides whose row it is.
        co_await modifierEntiteLocalement(produit, QStringLiteral("quantity"), QString::number(quantite), std::nullopt,
                                          idDeclinaison);
        // Combinations holding 5 and 3 make a total of 8. Raising 3 to 4 writes 4 on the
        // combination above, then 9 here, with no combination given so that the product's own row
        // is the target.
        if (total)
            co_await modifierEntiteLocalement(produit, QStringLiteral("quantity"), QString::number(*total));
        co_return;
    }

    // The web service keeps it on the product's stock row, which a product update leaves alone.
    if ((champ == QLatin1String("outOfStock") || champ == QLatin1String("out_of_stock")) && !idDeclinaison && _parApi()) {
        // Only the product itself on the web service comes here; with MySQL the field continues to
        // the general update.
        const std::shared_ptr<WorkerProduitApi> api = co_await _obtenirWorkerApi();
        co_await api->modifierRuptureStockProduit(produit.idProduit, valeur.toInt());
        co_return;
    }

    // The same variant that can carry a combination's id: when it holds translations,
    // idDeclinaison is empty, so the two do not meet in one call.
    const QList<ProduitLangue>* traductions = std::get_if<QList<ProduitLangue>>(&parametresSupplementaires);
    const std::optional<QList<ProduitLangue>> langues =
        traductions ? std::optional<QList<ProduitLangue>>(*traductions) : std::nullopt;

    // The roads start from different sources: the web service sends the product, whose categories
    // were already changed locally, while MySQL writes the list from the journalled text.
    if (champ == QLatin1String("categories")) {
        if (_parApi()) {
            const std::shared_ptr<WorkerProduitApi> api = co_await _obtenirWorkerApi();
            co_await api->modifierProduit(produit, langues);
        } else {
            const std::shared_ptr<WorkerProduitMysql> bdd = co_await _obtenirWorkerMysql();
            co_await bdd->modifierProduitParChamp(produit.idProduit, QStringLiteral("categories"), valeur);
        }
        co_return;
    }

    const std::function<QCoro::Task<>(Produit, std::optional<QList<ProduitLangue>>)> ecritureApi =
        [this, champ, idLangue, idShop, valeur](Produit p, std::optional<QList<ProduitLangue>> l) -> QCoro::Task<> {
        std::optional<QList<ProduitLangue>> envoyees = l;
        // The changed text is put into the translations only when both a language and a list are
        // known. Otherwise the translations go as received, or not at all.
        if (idLangue && l)
            envoyees = HelperService::appliquerModificationTraduction(champ, *idLangue, valeur, *l);
        const std::shared_ptr<WorkerProduitApi> api = co_await _obtenirWorkerApi();
        co_await api->modifierProduit(p, envoyees, idShop);
    };
    // The field, value and language passed by the helper are ignored: the values come from the
    // captured product, and the batch restricts which fields are written. The shop is the one the
    // helper gives.
    const HelperService::EcritureBdd ecritureBdd = [this, produit, champsModifiesBatch](
                                                       QString, QString, std::optional<qint64>,
                                                       std::optional<qint64> shop) -> QCoro::Task<> {
        const std::shared_ptr<WorkerProduitMysql> bdd = co_await _obtenirWorkerMysql();
        const std::optional<QStringList> champs =
            champsModifiesBatch ? std::optional<QStringList>(listeChampsService(champsModifiesBatch)) : std::nullopt;
        co_await bdd->modifierProduitComplet(produit, champs, shop);
    };
    // Both writers are prepared and the helper runs the one matching the configured method, so
    // neither opens a connection before it is chosen.
    co_await HelperService::helperModifierEntiteDistante(champ, produit, idLangue, idShop, ecritureApi, ecritureBdd, valeur,
                                                         langues, serviceMethodes, TypeOperation::modifierProduit);
}

// Exactly one of the two workers must be given: the web service one is tested first, and the other
// is used without a test when it is absent. An empty result tells the caller to leave the local
// total alone.
QCoro::Task<std::optional<qint64>> ServiceProduits::_lireTotalStock(std::shared_ptr<WorkerProduitApi> api,
                                                                   std::shared_ptr<WorkerProduitMysql> bdd, qint64 idProduit)
{
    // The write itself succeeded: a failed read leaves the local total until the next read.
    try {
        if (api)
            co_return co_await api->lireQuantiteProduit(idProduit);
        // The selected shop is passed on the MySQL road only; with none selected the worker
        // receives no shop.
        const std::optional<int> selection = serviceConfiguration->idBoutiqueSelectionnee;
        const std::optional<qint64> shop = selection ? std::optional<qint64>(*selection) : std::nullopt;
        co_return co_await bdd->lireQuantiteProduit(idProduit, shop);
    } catch (const std::exception& erreur) {
        _debug->avertissement(traduire(QStringLiteral("produits.total_stock_non_relu"),
                                       {{QStringLiteral("id"), idProduit}, {QStringLiteral("erreur"), texteErreur(erreur)}}),
                              sourceServiceProduits);
    }
    co_return std::nullopt;
}

QCoro::Task<> ServiceProduits::anticiperLectureEnvoi(JournalModification modification)
{
    // The fields modifierEntiteDistante writes otherwise than by the product's update in the
    // entry's shop.
    static const QStringList autresEcritures = {
        QStringLiteral("shopIds"),  QStringLiteral("attributs"), QStringLiteral("caracteristiques"),
        QStringLiteral("quantity"), QStringLiteral("stock"),     QStringLiteral("categories"),
    };
    const QString& champ = modification.champModifie;
    // The early read is useful only if the send will do the same one. An entry of another type,
    // without a shop or for a combination would start a read that modifierEntiteDistante does not
    // use.
    if (modification.typeEntite != TypeEntite::produit || modification.typeModification != TypeModification::modification
        || modification.idDeclinaison || modification.idShop.value_or(0) <= 0 || autresEcritures.contains(champ)
        || champ.startsWith(QLatin1String("declinaison_")))
        co_return;
    try {
        if (!_parApi())
            co_return;
        const std::shared_ptr<WorkerProduitApi> api = co_await _obtenirWorkerApi();
        // Not awaited: the call starts the read and returns, so the current send is not held up.
        api->anticiperLectureModification(modification.idEntite, *modification.idShop);
    } catch (...) {
        // Nothing was started: the send reads the product itself and reports what fails then.
    }
}

// A static call on the reader: this service keeps no handle on the read it started, so there is
// nothing to reset here.
void ServiceProduits::abandonnerLectureAnticipee()
{
    LectureAnticipeeApi::abandonner();
}

QCoro::Task<> ServiceProduits::modifierChampsDistantsSansLigne(qint64 idProduit, QList<JournalModification> modifications,
                                                              std::optional<qint64> idShop)
{
    // All the changes are translated before the shop is contacted. If the third cannot be sent
    // without its product, the error comes before the first two have left.
    QList<ValeurChampDistant> champs;
    for (const JournalModification& m : std::as_const(modifications)) {
        const QString& champ = m.champModifie;
        QString valeur = m.nouvelleValeur.value_or(QString());
        ValeurChampDistant c;
        // The text fields the screens name otherwise than the shop.
        static const QHash<QString, QString> textesSansLigne{{QStringLiteral("nom"), QStringLiteral("name")},
                                                            {QStringLiteral("description_longue"), QStringLiteral("description")},
                                                            {QStringLiteral("url_reecrite"), QStringLiteral("link_rewrite")}};
        if (textesSansLigne.contains(champ) || colonnesLangueProduitService().contains(champ)) {
            // The local table is asked first and the common one second: "nom" gives name,
            // "metaTitre" is not in the first and gives meta_title.
            c.colonne = textesSansLigne.value(champ, colonnesLangueProduitService().value(champ));
            // A text without a recorded language is sent in language 1.
            c.idLangue = m.idLangue.value_or(1);
        } else if (colonnesProduitService().contains(champ) && champ != QLatin1String("quantity")) {
            // Quantity is in the table but excluded by the test above, since a stock is not a
            // simple column of the product in the shop. It falls into the refusal below.
            c.colonne = colonnesProduitService().value(champ);
        } else {
            // Stock, lists and combinations are written from the product as a whole.
            throw ErreurSimple(traduire(QStringLiteral("erreurs.produit_introuvable"), {{QStringLiteral("id"), idProduit}}));
        }
        // The catalogue switch needs its own conversion to a visibility word; the other values are
        // brought to the form their column expects, which depends on the column's name and not the
        // screen's.
        if (champ == QLatin1String("visibleCatalogue"))
            valeur = visibiliteCatalogueService(valeur);
        else
            valeur = HelperWorkerMysql::normaliserValeurPourBdd(c.colonne, valeur);
        c.valeur = valeur;
        champs.append(c);
    }
    // The web service receives all the fields in one call. MySQL writes them one by one below, in
    // the journal's order, so an error halfway leaves the earlier fields written.
    if (_parApi()) {
        const std::shared_ptr<WorkerProduitApi> api = co_await _obtenirWorkerApi();
        co_await api->modifierChampsProduit(idProduit, champs, idShop);
        co_return;
    }
    const std::shared_ptr<WorkerProduitMysql> bdd = co_await _obtenirWorkerMysql();
    for (const ValeurChampDistant& c : std::as_const(champs))
        co_await bdd->modifierProduitParChamp(idProduit, c.colonne, c.valeur, c.idLangue, idShop);
}

QCoro::Task<> ServiceProduits::associerBoutiquesMysql(qint64 idProduit, QList<qint64> shopIds)
{
    // The local row supplies the values for the new shops, so without it there is nothing to write
    // and the method ends without an error.
    const std::optional<Produit> produit = co_await lireProduitParId(idProduit);
    if (!produit)
        co_return;
    const std::shared_ptr<WorkerProduitMysql> bdd = co_await _obtenirWorkerMysql();
    // The prices, switches and tax group of the local row are the ones given for each listed shop.
    // A product without a default category is given category 1.
    co_await bdd->associerProduitABoutiques(idProduit, shopIds, produit->active, produit->disponibleCommande,
                                            produit->enLigne, produit->prix, produit->prixAchat,
                                            produit->idCategorieDefaut.value_or(1), produit->visibility, 0,
                                            produit->idTaxRulesGroup);
}

QCoro::Task<> ServiceProduits::dissocierBoutiquesMysql(qint64 idProduit, QList<qint64> shopIds)
{
    // Needs only the ids, so unlike the association it also works for a product the local store no
    // longer has.
    const std::shared_ptr<WorkerProduitMysql> bdd = co_await _obtenirWorkerMysql();
    co_await bdd->dissocierProduitDeBoutiques(idProduit, shopIds);
}

QCoro::Task<> ServiceProduits::_sauvegarderLuDeLaBoutique(Produit produit, DateHeure debutLecture, qint64 idShop)
{
    // Taken before the product is moved into the list on the next line; reading it afterwards
    // would use a moved-from object.
    const qint64 idProduit = produit.idProduit;
    const QList<Produit> produits{std::move(produit)};
    co_await workerLocal->sauvegarderProduits(produits, idShop);
    const std::optional<QList<qint64>> aReappliquer = QList<qint64>{idProduit};
    // Must follow the save, which has just put the shop's values over the row. The start of the
    // read is passed so that a change made or sent while the shop was answering is laid again as
    // well.
    co_await reappliquerModificationsEnAttente(aReappliquer, debutLecture);
}

QCoro::Task<std::optional<Produit>> ServiceProduits::obtenirProduitParIdAvecSync(qint64 idProduit)
{
    // Created before the shop is contacted and alive until the method ends. It marks a read in
    // progress, which makes lireProduitPourEnvoi leave its quick road, and its start time goes
    // with the save.
    const ReapplicationModifications::Lecture lecture(TypeEntite::produit);
    try {
        std::optional<Produit> distant;
        if (_parApi()) {
            const std::shared_ptr<WorkerProduitApi> api = co_await _obtenirWorkerApi();
            distant = co_await api->recupererProduitParIdAPI(idProduit);
        } else {
            const std::shared_ptr<WorkerProduitMysql> bdd = co_await _obtenirWorkerMysql();
            WorkerProduitMysql::OptionsLecture options;
            // Names the parts to read on the MySQL road; a part not listed is not asked for.
            for (const char* nom : {"id_produit", "reference", "nom", "prix", "prix_achat", "stock", "actif", "ean13",
                                    "date_ajout", "date_modification", "id_categorie_defaut", "declinaisons"})
                options.insert(QString::fromLatin1(nom), true);
            distant = co_await bdd->recupererProduitParIdBDD(idProduit, options);
        }
        if (distant) {
            const std::optional<Produit> local = co_await workerLocal->lireProduitParId(idProduit);
            Produit aSauver = *distant;
            // With a local row, only the combinations are taken from the shop. A local price of 10
            // stays 10 even if the shop says 12, while the combinations become the shop's. A
            // product unknown locally is saved as the shop gave it.
            if (local) {
                aSauver = *local;
                aSauver.declinaisons = distant->declinaisons;
            }
            co_await _sauvegarderLuDeLaBoutique(std::move(aSauver), lecture.debut());
        }
    } catch (...) {
        // An unreachable shop is logged and not passed on: the method goes on to the local row, so
        // the caller still gets the last known product.
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.sync_produit"),
                                {{QStringLiteral("id"), idProduit}, {QStringLiteral("erreur"), texte}}),
                       sourceServiceProduits, std::nullopt, texte);
    }
    // Read again after the save instead of returning the object above, so the result includes the
    // pending changes laid again and the price with tax. The read sits outside the catch block
    // because co_await is not allowed inside a handler.
    std::optional<Produit> lu;
    try {
        lu = co_await workerLocal->lireProduitParId(idProduit);
    } catch (...) {
        // A failure of the local read is logged too, and the result is then empty, as for a
        // product the store does not hold.
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.sync_produit"),
                                {{QStringLiteral("id"), idProduit}, {QStringLiteral("erreur"), texte}}),
                       sourceServiceProduits, std::nullopt, texte);
    }
    co_return lu;
}
