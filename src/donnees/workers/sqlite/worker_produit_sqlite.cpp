#include "donnees/workers/sqlite/worker_produit_sqlite.h"

#include "donnees/workers/sqlite/helper_worker_sqlite.h"
#include "donnees/workers/sqlite/lecture_stricte.h"
#include "donnees/workers/sqlite/lignes_indexees.h"
#include "config/exceptions.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"
#include "services/utils/service_shop_tables.h"

// The relations a product row is built with, each read once over the whole id list.
struct PrechargementsProduits {
    QHash<qint64, QList<QString>> images;
    QHash<qint64, QList<DeclinaisonProduit>> declinaisons;
    QHash<qint64, QList<qint64>> categories;
    QHash<qint64, QList<CaracteristiqueProduit>> caracteristiques;
};

namespace {

const QString sourceProduit = QStringLiteral("WorkerProduitSqlite");

using namespace lecture_stricte;

// The shop-level columns come first, so that products without a shop row take the product
// row's values. The computed stock is aliased: Qt resolves a column name to the first column
// of that name, which would be the product row's own `quantity`.
QString selectionProduit(bool avecLangue)
{
    // Only the product columns a product is built from: every other column would be read,
    // converted and dropped for each of thousands of rows.
    return QStringLiteral("SELECT p.id_product, p.wholesale_price, p.price, p.weight, p.width, p.height, p.depth, "
                          "p.reference, p.ean13, p.upc, p.active, p.available_for_order, p.visibility, p.online_only, "
                          "p.on_sale, p.condition, p.show_price, p.date_add, p.date_upd, p.available_date, "
                          "p.id_manufacturer, p.id_supplier, p.id_tax_rules_group, p.id_category_default, p.ecotax, "
                          "p.unit_price_ratio, p.additional_shipping_cost, p.unity, p.location, p.isbn, "
                          "p.supplier_reference, p.low_stock_threshold, p.low_stock_alert, p.is_virtual, "
                          "p.advanced_stock_management, p.out_of_stock, p.customizable, p.uploadable_files, "
                          "p.text_fields, p.minimal_quantity, pl.name as nom_produit, pl.description_short as description_courte, "
                          "pl.description as description_longue, ")
           + (avecLangue ? QStringLiteral("pl.id_lang, ") : QString())
           + QStringLiteral("COALESCE(sa.quantity, p.quantity, 0) as quantite_stock, "
                            "m.name as manufacturer_name, s.name as supplier_name, cl.name as category_name, "
                            "COALESCE(ps.price, p.price) as shop_price, "
                            "COALESCE(ps.wholesale_price, p.wholesale_price) as shop_wholesale_price, "
                            "COALESCE(ps.active, p.active) as shop_active, "
                            "COALESCE(ps.visibility, p.visibility) as shop_visibility, "
                            "COALESCE(ps.id_tax_rules_group, p.id_tax_rules_group) as shop_id_tax_rules_group "
                            "FROM ps_product p "
                            "LEFT JOIN ps_product_lang pl ON p.id_product = pl.id_product AND pl.id_lang = ? AND pl.id_shop = ? "
                            "LEFT JOIN ps_stock_available sa ON p.id_product = sa.id_product AND sa.id_product_attribute = 0 AND sa.id_shop = ? "
                            "LEFT JOIN ps_manufacturer m ON p.id_manufacturer = m.id_manufacturer "
                            "LEFT JOIN ps_supplier s ON p.id_supplier = s.id_supplier "
                            "LEFT JOIN ps_category_lang cl ON p.id_category_default = cl.id_category AND cl.id_lang = ? AND cl.id_shop = ?");
}

// Column positions of a product row, found once per statement (-1: not selected).
struct IndicesProduit {
    explicit IndicesProduit(const LignesIndexees& l)
        : idProduit(l.indice(QStringLiteral("id_product"))),
          nom(l.indice(QStringLiteral("nom_produit"))),
          descriptionCourte(l.indice(QStringLiteral("description_courte"))),
          description(l.indice(QStringLiteral("description_longue"))),
          prixAchatShop(l.indice(QStringLiteral("shop_wholesale_price"))),
          prixAchat(l.indice(QStringLiteral("wholesale_price"))),
          prixShop(l.indice(QStringLiteral("shop_price"))),
          prix(l.indice(QStringLiteral("price"))),
          poids(l.indice(QStringLiteral("weight"))),
          largeur(l.indice(QStringLiteral("width"))),
          hauteur(l.indice(QStringLiteral("height"))),
          profondeur(l.indice(QStringLiteral("depth"))),
          stock(l.indice(QStringLiteral("quantite_stock")) >= 0 ? l.indice(QStringLiteral("quantite_stock"))
                                                                : l.indice(QStringLiteral("quantity"))),
          reference(l.indice(QStringLiteral("reference"))),
          ean13(l.indice(QStringLiteral("ean13"))),
          upc(l.indice(QStringLiteral("upc"))),
          activeShop(l.indice(QStringLiteral("shop_active"))),
          active(l.indice(QStringLiteral("active"))),
          disponibleCommande(l.indice(QStringLiteral("available_for_order"))),
          visibiliteShop(l.indice(QStringLiteral("shop_visibility"))),
          visibilite(l.indice(QStringLiteral("visibility"))),
          enLigne(l.indice(QStringLiteral("online_only"))),
          onSale(l.indice(QStringLiteral("on_sale"))),
          condition(l.indice(QStringLiteral("condition"))),
          showPrice(l.indice(QStringLiteral("show_price"))),
          dateAjout(l.indice(QStringLiteral("date_add"))),
          dateModification(l.indice(QStringLiteral("date_upd"))),
          dateDisponibilite(l.indice(QStringLiteral("available_date"))),
          idMarque(l.indice(QStringLiteral("id_manufacturer"))),
          nomMarque(l.indice(QStringLiteral("manufacturer_name"))),
          idFournisseur(l.indice(QStringLiteral("id_supplier"))),
          nomFournisseur(l.indice(QStringLiteral("supplier_name"))),
          taxeShop(l.indice(QStringLiteral("shop_id_tax_rules_group"))),
          taxe(l.indice(QStringLiteral("id_tax_rules_group"))),
          idCategorieDefaut(l.indice(QStringLiteral("id_category_default"))),
          nomCategorieDefaut(l.indice(QStringLiteral("category_name"))),
          ecotax(l.indice(QStringLiteral("ecotax"))),
          unitPriceRatio(l.indice(QStringLiteral("unit_price_ratio"))),
          fraisPort(l.indice(QStringLiteral("additional_shipping_cost"))),
          unity(l.indice(QStringLiteral("unity"))),
          location(l.indice(QStringLiteral("location"))),
          isbn(l.indice(QStringLiteral("isbn"))),
          supplierReference(l.indice(QStringLiteral("supplier_reference"))),
          seuilStock(l.indice(QStringLiteral("low_stock_threshold"))),
          alerteStock(l.indice(QStringLiteral("low_stock_alert"))),
          virtuel(l.indice(QStringLiteral("is_virtual"))),
          stockAvance(l.indice(QStringLiteral("advanced_stock_management"))),
          horsStock(l.indice(QStringLiteral("out_of_stock"))),
          personnalisable(l.indice(QStringLiteral("customizable"))),
          fichiers(l.indice(QStringLiteral("uploadable_files"))),
          champsTexte(l.indice(QStringLiteral("text_fields"))),
          quantiteMinimale(l.indice(QStringLiteral("minimal_quantity")))
    {
    }

    int idProduit, nom, descriptionCourte, description, prixAchatShop, prixAchat, prixShop, prix, poids, largeur,
        hauteur, profondeur, stock, reference, ean13, upc, activeShop, active, disponibleCommande, visibiliteShop,
        visibilite, enLigne, onSale, condition, showPrice, dateAjout, dateModification, dateDisponibilite, idMarque,
        nomMarque, idFournisseur, nomFournisseur, taxeShop, taxe, idCategorieDefaut, nomCategorieDefaut, ecotax,
        unitPriceRatio, fraisPort, unity, location, isbn, supplierReference, seuilStock, alerteStock, virtuel,
        stockAvance, horsStock, personnalisable, fichiers, champsTexte, quantiteMinimale;
};

// Column positions of a translation row (-1: not read, the text stays "").
struct IndicesTraduction {
    explicit IndicesTraduction(const LignesIndexees& l)
        : idProduit(l.indice(QStringLiteral("id_product"))),
          idLangue(l.indice(QStringLiteral("id_lang"))),
          nom(l.indice(QStringLiteral("name"))),
          descriptionCourte(l.indice(QStringLiteral("description_short"))),
          description(l.indice(QStringLiteral("description"))),
          url(l.indice(QStringLiteral("link_rewrite"))),
          metaTitre(l.indice(QStringLiteral("meta_title"))),
          metaDescription(l.indice(QStringLiteral("meta_description"))),
          metaMotsCles(l.indice(QStringLiteral("meta_keywords"))),
          disponible(l.indice(QStringLiteral("available_now"))),
          indisponible(l.indice(QStringLiteral("available_later"))),
          livraisonStock(l.indice(QStringLiteral("delivery_in_stock"))),
          livraisonRupture(l.indice(QStringLiteral("delivery_out_stock")))
    {
    }

    int idProduit, idLangue, nom, descriptionCourte, description, url, metaTitre, metaDescription, metaMotsCles,
        disponible, indisponible, livraisonStock, livraisonRupture;
};

ProduitLangue traductionProduitDepuisLigne(const LignesIndexees& l, qsizetype r, const IndicesTraduction& ix)
{
    ProduitLangue pl;
    pl.idProduit = entier(l, r, ix.idProduit).value_or(0);
    pl.idLangue = entier(l, r, ix.idLangue).value_or(0);
    pl.nom = texte(l, r, ix.nom).value_or(QString());
    pl.descriptionCourte = texte(l, r, ix.descriptionCourte).value_or(QString());
    pl.description = texte(l, r, ix.description).value_or(QString());
    pl.urlReecrite = texte(l, r, ix.url).value_or(QString());
    pl.metaTitre = texte(l, r, ix.metaTitre).value_or(QString());
    pl.metaDescription = texte(l, r, ix.metaDescription).value_or(QString());
    pl.metaMotsCles = texte(l, r, ix.metaMotsCles).value_or(QString());
    pl.texteDisponible = texte(l, r, ix.disponible).value_or(QString());
    pl.texteIndisponible = texte(l, r, ix.indisponible).value_or(QString());
    pl.delaiLivraisonStock = texte(l, r, ix.livraisonStock).value_or(QString());
    pl.delaiLivraisonRupture = texte(l, r, ix.livraisonRupture).value_or(QString());
    return pl;
}

bool drapeauProduit(const LignesIndexees& l, qsizetype r, int c, bool defaut)
{
    return HelperWorkerSqlite::convertirVersBool(l.valeur(r, c), defaut);
}

Produit mapperLigneVersProduitAvecImagesEtDeclinaisons(const LignesIndexees& l, qsizetype r, const IndicesProduit& ix,
                                                      const PrechargementsProduits& pre)
{
    Produit p;
    p.idProduit = entier(l, r, ix.idProduit).value_or(0);
    p.nom = texte(l, r, ix.nom).value_or(QString());
    p.descriptionCourte = texte(l, r, ix.descriptionCourte);
    p.description = texte(l, r, ix.description);
    p.prixAchat = reel(l, r, ix.prixAchatShop).value_or(reel(l, r, ix.prixAchat).value_or(0.0));
    p.prix = reel(l, r, ix.prixShop).value_or(reel(l, r, ix.prix).value_or(0.0));
    p.prixTtc = p.prix;
    p.poids = reel(l, r, ix.poids).value_or(0.0);
    p.largeur = reel(l, r, ix.largeur).value_or(0.0);
    p.hauteur = reel(l, r, ix.hauteur).value_or(0.0);
    p.profondeur = reel(l, r, ix.profondeur).value_or(0.0);
    p.stock = entier(l, r, ix.stock).value_or(0);
    p.reference = texte(l, r, ix.reference);
    p.ean13 = texte(l, r, ix.ean13);
    p.upc = texte(l, r, ix.upc);
    p.active = HelperWorkerSqlite::convertirVersBool(premiereValeur(l, r, ix.activeShop, ix.active), false);
    p.disponibleCommande = drapeauProduit(l, r, ix.disponibleCommande, true);
    p.visibility = texte(l, r, ix.visibiliteShop).value_or(texte(l, r, ix.visibilite).value_or(QStringLiteral("both")));
    p.visibleCatalogue = Produit::visibleDansCatalogue(p.visibility);
    p.enLigne = drapeauProduit(l, r, ix.enLigne, false);
    p.onSale = drapeauProduit(l, r, ix.onSale, false);
    p.condition = texte(l, r, ix.condition).value_or(QStringLiteral("new"));
    p.showPrice = drapeauProduit(l, r, ix.showPrice, true);
    p.dateCreation = DateHeure::parserDateSafe(l.valeur(r, ix.dateAjout)).value_or(DateHeure::maintenant());
    p.dateModification = DateHeure::parserDateSafe(l.valeur(r, ix.dateModification));
    p.dateDisponibilite = DateHeure::parserDateSafe(l.valeur(r, ix.dateDisponibilite));
    p.idMarque = entier(l, r, ix.idMarque);
    p.nomMarque = texte(l, r, ix.nomMarque);
    p.idFournisseur = entier(l, r, ix.idFournisseur);
    p.nomFournisseur = texte(l, r, ix.nomFournisseur);
    p.idTaxRulesGroup = entier(l, r, ix.taxeShop).value_or(entier(l, r, ix.taxe).value_or(0));
    p.idCategorieDefaut = entier(l, r, ix.idCategorieDefaut);
    p.nomCategorieDefaut = texte(l, r, ix.nomCategorieDefaut);
    p.idCategories = pre.categories.value(p.idProduit);
    p.caracteristiques = pre.caracteristiques.value(p.idProduit);
    p.idsImages = pre.images.value(p.idProduit);
    if (!p.idsImages.isEmpty())
        p.idImagePrincipale = p.idsImages.first();
    p.declinaisons = pre.declinaisons.value(p.idProduit);
    p.ecotax = reel(l, r, ix.ecotax).value_or(0.0);
    p.unitPriceRatio = reel(l, r, ix.unitPriceRatio).value_or(0.0);
    p.additionalShippingCost = reel(l, r, ix.fraisPort).value_or(0.0);
    p.unity = texte(l, r, ix.unity);
    p.location = texte(l, r, ix.location);
    p.isbn = texte(l, r, ix.isbn);
    p.supplierReference = texte(l, r, ix.supplierReference);
    p.lowStockThreshold = entier(l, r, ix.seuilStock);
    p.lowStockAlert = drapeauProduit(l, r, ix.alerteStock, false);
    p.isVirtual = drapeauProduit(l, r, ix.virtuel, false);
    p.advancedStockManagement = drapeauProduit(l, r, ix.stockAvance, false);
    p.outOfStock = entier(l, r, ix.horsStock).value_or(2);
    p.customizable = entier(l, r, ix.personnalisable).value_or(0);
    p.uploadableFiles = entier(l, r, ix.fichiers).value_or(0);
    p.textFields = entier(l, r, ix.champsTexte).value_or(0);
    p.minimalQuantity = entier(l, r, ix.quantiteMinimale).value_or(1);
    return p;
}

bool vautEntierUn(const QVariant& v)
{
    return lecture::estTypeEntier(v) && v.toLongLong() == 1;
}

bool estEntierOuTexte1(const QVariant& v)
{
    return vautEntierUn(v) || (v.typeId() == QMetaType::QString && v.toString() == QLatin1String("1"));
}

} // namespace

WorkerProduitSqlite::WorkerProduitSqlite(std::shared_ptr<BaseSqlite> base, std::shared_ptr<ServiceDebug> debug)
    : _base(std::move(base)), _debug(std::move(debug)), _serviceShopTables(obtenirInstance<ServiceShopTables>())
{
}

void WorkerProduitSqlite::journaliserErreur(const QString& message, const std::optional<QString>& erreur) const
{
    if (_debug)
        _debug->erreur(message, sourceProduit, std::nullopt, erreur);
}

const WorkerProduitSqlite::InstructionsLecture& WorkerProduitSqlite::instructionsLecture()
{
    // The shop-level columns come first, so that products without a shop row take the product
    // row's values.
    static const InstructionsLecture instructions = [] {
        InstructionsLecture i;
        i.compteShops = HelperWorkerSqlite::instructionCompte(QStringLiteral("ps_product_shop"));
        const QString liste = selectionProduit(true)
                              + QStringLiteral(" %1 JOIN ps_product_shop ps ON p.id_product = ps.id_product AND ps.id_shop = ?"
                                               " ORDER BY p.reference ASC");
        i.produits = liste.arg(QStringLiteral("LEFT"));
        i.produitsDuShop = liste.arg(QStringLiteral("INNER"));
        i.images = QStringLiteral("SELECT id_image, id_product, position, cover FROM ps_image WHERE id_product IN (%1) "
                                  "ORDER BY id_product, cover DESC, position ASC");
        i.declinaisons = QStringLiteral("SELECT pa.id_product_attribute, pa.id_product, pa.reference, pa.ean13, pa.upc, pa.isbn, pa.mpn, "
                                        "pa.price, pa.wholesale_price, pa.weight, pa.ecotax, pa.unit_price_impact, pa.default_on, "
                                        "pa.supplier_reference, pa.location, pa.minimal_quantity, pa.low_stock_threshold, "
                                        "pa.low_stock_alert, pa.available_date, COALESCE(sa.quantity, pa.quantity, 0) as quantity "
                                        "FROM ps_product_attribute pa "
                                        "LEFT JOIN ps_stock_available sa ON pa.id_product_attribute = sa.id_product_attribute "
                                        "AND pa.id_product = sa.id_product AND sa.id_shop = ? "
                                        "WHERE pa.id_product IN (%1) ORDER BY pa.id_product, pa.id_product_attribute");
        i.attributsDeclinaisons = QStringLiteral("SELECT pac.id_product_attribute, pac.id_attribute, a.id_attribute_group, al.name as nom_attribut, "
                                                 "agl.name as nom_groupe_attribut, agl.public_name as nom_public_groupe, a.color as couleur "
                                                 "FROM ps_product_attribute_combination pac "
                                                 "LEFT JOIN ps_attribute a ON pac.id_attribute = a.id_attribute "
                                                 "LEFT JOIN ps_attribute_lang al ON a.id_attribute = al.id_attribute AND al.id_lang = ? "
                                                 "LEFT JOIN ps_attribute_group_lang agl ON a.id_attribute_group = agl.id_attribute_group AND agl.id_lang = ? "
                                                 "WHERE pac.id_product_attribute IN (%1) "
                                                 "ORDER BY pac.id_product_attribute, a.id_attribute_group, pac.id_attribute");
        i.imagesDeclinaisons = QStringLiteral("SELECT pai.id_product_attribute, pai.id_image FROM ps_product_attribute_image pai "
                                              "WHERE pai.id_product_attribute IN (%1) ORDER BY pai.id_product_attribute, pai.id_image");
        i.categories = QStringLiteral("SELECT id_category, id_product FROM ps_category_product WHERE id_product IN (%1) "
                                      "ORDER BY id_product, position ASC");
        i.caracteristiques = QStringLiteral("SELECT fp.id_product, fp.id_feature, fp.id_feature_value, fl.name as nom_feature, "
                                            "fvl.value as valeur_feature "
                                            "FROM ps_feature_product fp "
                                            "INNER JOIN ps_feature f ON fp.id_feature = f.id_feature "
                                            "LEFT JOIN ps_feature_lang fl ON f.id_feature = fl.id_feature AND fl.id_lang = ? "
                                            "INNER JOIN ps_feature_value fv ON fp.id_feature_value = fv.id_feature_value "
                                            "LEFT JOIN ps_feature_value_lang fvl ON fv.id_feature_value = fvl.id_feature_value AND fvl.id_lang = ? "
                                            "WHERE fp.id_product IN (%1) ORDER BY fp.id_product, fp.id_feature");
        i.traductions = QStringLiteral("SELECT id_product, id_lang, name, description_short, description, link_rewrite, meta_title, "
                                       "meta_description, meta_keywords, available_now, available_later, delivery_in_stock, "
                                       "delivery_out_stock FROM ps_product_lang WHERE id_product IN (%1) ORDER BY id_product, id_lang");
        i.shops = QStringLiteral("SELECT id_product, id_shop FROM ps_product_shop WHERE id_product IN (%1) ORDER BY id_product, id_shop");
        return i;
    }();
    return instructions;
}

QCoro::Task<QList<Produit>> WorkerProduitSqlite::lireProduits(std::optional<qint64> idLangue, std::optional<qint64> idShop)
{
    const qint64 langue = idLangue.value_or(1);
    const qint64 shop = idShop.value_or(1);
    const bool filtrer =
        co_await HelperWorkerSqlite::doitAppliquerFiltreShop(_base, QStringLiteral("ps_product_shop"), idShop);
    const QString& sql = filtrer ? instructionsLecture().produitsDuShop : instructionsLecture().produits;
    const QVariantList parametres{langue, shop, shop, langue, shop, shop};
    LignesIndexees lignes = co_await LignesIndexees::lire(_base, sql, parametres);
    co_return co_await construireProduits(std::move(lignes), langue, shop);
}

QCoro::Task<QList<Produit>> WorkerProduitSqlite::construireProduits(LignesIndexees lignes, qint64 idLangue, qint64 idShop)
{
    const int colonneId = lignes.indice(QStringLiteral("id_product"));
    QList<qint64> ids;
    ids.reserve(lignes.taille());
    for (qsizetype r = 0; r < lignes.taille(); ++r)
        ids.append(entier(lignes, r, colonneId).value_or(0));

    const PrechargementsProduits pre = co_await _prechargerRelations(ids, idLangue, idShop);
    const auto traductions = co_await _prechargerTraductionsParProduits(ids);
    const auto shops = co_await _prechargerShopIdsParProduits(ids);

    const IndicesProduit indices(lignes);
    QList<Produit> produits;
    produits.reserve(lignes.taille());
    for (qsizetype r = 0; r < lignes.taille(); ++r) {
        Produit p = mapperLigneVersProduitAvecImagesEtDeclinaisons(lignes, r, indices, pre);
        p.langues = traductions.value(p.idProduit);
        p.shopIds = shops.value(p.idProduit);
        produits.append(std::move(p));
    }
    co_return produits;
}

QCoro::Task<std::optional<Produit>> WorkerProduitSqlite::lireProduitParId(qint64 idProduit)
{
    const QString sql = selectionProduit(false)
                        + QStringLiteral(" LEFT JOIN ps_product_shop ps ON p.id_product = ps.id_product AND ps.id_shop = ?"
                                         " WHERE p.id_product = ?");
    const QVariantList parametres{1, 1, 1, 1, 1, 1, idProduit};
    const LignesIndexees lignes = co_await LignesIndexees::lire(_base, sql, parametres);
    if (lignes.estVide())
        co_return std::nullopt;

    const QList<qint64> ids{idProduit};
    const PrechargementsProduits pre = co_await _prechargerRelations(ids, 1, 1);
    Produit produit = mapperLigneVersProduitAvecImagesEtDeclinaisons(lignes, 0, IndicesProduit(lignes), pre);
    produit.langues = (co_await _prechargerTraductionsParProduits(ids)).value(idProduit);

    const QVariantList parametresShops{idProduit};
    const LignesIndexees shops = co_await LignesIndexees::lire(
        _base, QStringLiteral("SELECT id_shop FROM ps_product_shop WHERE id_product = ? ORDER BY id_shop ASC"), parametresShops);
    for (qsizetype r = 0; r < shops.taille(); ++r)
        produit.shopIds.append(entier(shops, r, 0).value_or(0));
    co_return produit;
}

QCoro::Task<bool> WorkerProduitSqlite::contientProduit(qint64 idProduit)
{
    const QVariantList parametres{idProduit};
    const LignesIndexees lignes =
        co_await LignesIndexees::lire(_base, QStringLiteral("SELECT 1 FROM ps_product WHERE id_product = ?"), parametres);
    co_return !lignes.estVide();
}

QCoro::Task<std::optional<Produit>> WorkerProduitSqlite::lireProduitComplet(qint64 idProduit)
{
    try {
        const QVariantList parametres{idProduit};
        const LignesIndexees lignes =
            co_await LignesIndexees::lire(_base, QStringLiteral("SELECT * FROM ps_product WHERE id_product = ?"), parametres);
        if (lignes.estVide())
            co_return std::nullopt;

        const LignesIndexees textes = co_await LignesIndexees::lire(
            _base, QStringLiteral("SELECT * FROM ps_product_lang WHERE id_product = ?"), parametres);
        // Read from the product's own rows, the later and delivery texts stay empty.
        IndicesTraduction indices(textes);
        indices.indisponible = indices.livraisonStock = indices.livraisonRupture = -1;
        QList<ProduitLangue> langues;
        for (qsizetype r = 0; r < textes.taille(); ++r)
            langues.append(traductionProduitDepuisLigne(textes, r, indices));

        const QList<qint64> ids{idProduit};
        const PrechargementsProduits pre = co_await _prechargerRelations(ids, 1, 1);
        Produit produit = mapperLigneVersProduitAvecImagesEtDeclinaisons(lignes, 0, IndicesProduit(lignes), pre);
        produit.langues = langues;
        // Its shops too: a change made for every shop is sent to each of them.
        const LignesIndexees shops = co_await LignesIndexees::lire(
            _base, QStringLiteral("SELECT id_shop FROM ps_product_shop WHERE id_product = ? ORDER BY id_shop ASC"), parametres);
        for (qsizetype r = 0; r < shops.taille(); ++r)
            produit.shopIds.append(entier(shops, r, 0).value_or(0));
        co_return produit;
    } catch (const std::exception& e) {
        HelperWorkerSqlite::signalerEchecIgnore(sourceProduit, QStringLiteral("lireProduitComplet"), e, _debug);
    }
    co_return std::nullopt;
}

QCoro::Task<qint64> WorkerProduitSqlite::compterProduits()
{
    try {
        co_return co_await HelperWorkerSqlite::compter(_base, QStringLiteral("SELECT COUNT(*) as total FROM ps_product"));
    } catch (const std::exception& e) {
        journaliserErreur(traduire(QStringLiteral("erreurs.erreur_recuperation_donnees"),
                                   {{QStringLiteral("details"), texteErreur(e)}}));
        co_return 0;
    }
}

QCoro::Task<QStringList> WorkerProduitSqlite::lireIdsProduitsParCategories(QList<qint64> idsCategories)
{
    if (idsCategories.isEmpty())
        co_return QStringList();
    const LignesIndexees lignes = co_await LignesIndexees::lireParIds(
        _base,
        QStringLiteral("SELECT DISTINCT id_product FROM ps_category_product WHERE id_category IN (%1) ORDER BY id_product"),
        idsCategories);
    QStringList ids;
    ids.reserve(lignes.taille());
    for (qsizetype r = 0; r < lignes.taille(); ++r)
        ids.append(QString::number(entier(lignes, r, 0).value_or(0)));
    co_return ids;
}

QCoro::Task<QList<Ligne>> WorkerProduitSqlite::rechercherProduits(Options options, bool exacte, QString terme)
{
    try {
        const QString recherche = terme.trimmed();
        if (recherche.isEmpty())
            co_return QList<Ligne>();
        const QVariant valeur = exacte ? recherche : QStringLiteral("%") + recherche + QStringLiteral("%");
        const QString op = exacte ? QStringLiteral("=") : QStringLiteral("LIKE");

        // Option key → condition; the columns are fixed here, only the bound term comes from outside.
        const QList<std::pair<QString, QString>> conditionsPossibles{
            {QStringLiteral("nom"), QStringLiteral("pl.name %1 ?")},
            {QStringLiteral("reference"), QStringLiteral("p.reference %1 ?")},
            {QStringLiteral("ean13"), QStringLiteral("p.ean13 %1 ?")},
            {QStringLiteral("upc"), QStringLiteral("p.upc %1 ?")},
            {QStringLiteral("id_produit"), QStringLiteral("CAST(p.id_product AS TEXT) %1 ?")},
            {QStringLiteral("id_declinaison"), QStringLiteral("CAST(pa.id_product_attribute AS TEXT) %1 ?")},
            {QStringLiteral("ref_fournisseur"), QStringLiteral("(p.supplier_reference %1 ? OR pa.supplier_reference %1 ?)")},
            {QStringLiteral("description_courte"), QStringLiteral("pl.description_short %1 ?")},
            {QStringLiteral("description"), QStringLiteral("pl.description %1 ?")},
        };
        QStringList conditions;
        QVariantList parametres{1, 1, 1, 1};
        for (const auto& [cle, condition] : conditionsPossibles) {
            if (!options.value(cle, false))
                continue;
            conditions.append(condition.arg(op));
            parametres.append(valeur);
            if (cle == QLatin1String("ref_fournisseur"))
                parametres.append(valeur);
        }
        if (conditions.isEmpty()) {
            conditions.append(QStringLiteral("pl.name %1 ?").arg(op));
            parametres.append(valeur);
        }
        parametres.append(50);
        const bool joindreDeclinaisons =
            options.value(QStringLiteral("id_declinaison"), false) || options.value(QStringLiteral("ref_fournisseur"), false);

        const QString sql =
            QStringLiteral("SELECT DISTINCT p.id_product, pl.name as nom, p.reference, p.ean13, p.id_category_default, "
                           "cl.name as nom_categorie, "
                           "(SELECT id_image FROM ps_image WHERE id_product = p.id_product ORDER BY cover DESC, position ASC LIMIT 1) as id_image "
                           "FROM ps_product p "
                           "LEFT JOIN ps_product_lang pl ON p.id_product = pl.id_product AND pl.id_lang = ? AND pl.id_shop = ? "
                           "LEFT JOIN ps_category_lang cl ON p.id_category_default = cl.id_category AND cl.id_lang = ? AND cl.id_shop = ? ")
            + (joindreDeclinaisons ? QStringLiteral("LEFT JOIN ps_product_attribute pa ON p.id_product = pa.id_product ")
                                   : QString())
            + QStringLiteral("WHERE (") + conditions.join(QStringLiteral(" OR "))
            + QStringLiteral(") ORDER BY pl.name ASC LIMIT ?");
        co_return co_await _base->requete(sql, parametres);
    } catch (const std::exception& e) {
        journaliserErreur(QStringLiteral("❌ Erreur recherche produits: ") + texteErreur(e));
        co_return QList<Ligne>();
    }
}

QCoro::Task<QMap<qint64, QString>> WorkerProduitSqlite::lireLegendesImages(QList<qint64> idsImages)
{
    QMap<qint64, QString> legendes;
    if (idsImages.isEmpty())
        co_return legendes;
    try {
        QVariantList parametres = HelperWorkerSqlite::valeursIds(idsImages);
        parametres.append(1);
        const auto lignes = co_await _base->requete(
            QStringLiteral("SELECT id_image, legend FROM ps_image_lang WHERE id_image IN (%1) AND id_lang = ?")
                .arg(HelperWorkerSqlite::marqueurs(idsImages.size())),
            parametres);
        for (const Ligne& ligne : lignes) {
            const QVariant legende = ligne.valeur(QStringLiteral("legend"));
            legendes.insert(ligne.valeur(QStringLiteral("id_image")).toLongLong(),
                            legende.isValid() ? legende.toString() : QString());
        }
        co_return legendes;
    } catch (const std::exception& e) {
        const QString texte = texteErreur(e);
        journaliserErreur(traduire(QStringLiteral("erreurs.erreur_lecture_legendes_images"), {{QStringLiteral("erreur"), texte}}),
                          texte);
        co_return QMap<qint64, QString>();
    }
}

// --- Preloads: one statement per relation over the whole id list ---

QCoro::Task<PrechargementsProduits> WorkerProduitSqlite::_prechargerRelations(QList<qint64> idsProduits, qint64 idLangue,
                                                                             qint64 idShop)
{
    PrechargementsProduits pre;
    pre.images = co_await _prechargerImagesParProduits(idsProduits);
    pre.declinaisons = co_await _prechargerDeclinaisonsParProduits(idsProduits, idLangue, idShop);
    pre.categories = co_await _prechargerCategoriesParProduits(idsProduits);
    pre.caracteristiques = co_await _prechargerCaracteristiquesParProduits(idsProduits, idLangue);
    co_return pre;
}

QCoro::Task<WorkerProduitSqlite::ParProduit> WorkerProduitSqlite::_prechargerImagesParProduits(QList<qint64> idsProduits)
{
    ParProduit images;
    if (idsProduits.isEmpty())
        co_return images;
    const LignesIndexees l = co_await LignesIndexees::lireParIds(
        _base,
        instructionsLecture().images,
        idsProduits);
    for (qsizetype r = 0; r < l.taille(); ++r) {
        const auto idImage = entier(l, r, 0);
        if (idImage)
            images[entier(l, r, 1).value_or(0)].append(QString::number(*idImage));
    }
    co_return images;
}

QCoro::Task<QHash<qint64, QList<DeclinaisonProduit>>>
WorkerProduitSqlite::_prechargerDeclinaisonsParProduits(QList<qint64> idsProduits, qint64 idLangue, qint64 idShop)
{
    QHash<qint64, QList<DeclinaisonProduit>> declinaisons;
    if (idsProduits.isEmpty())
        co_return declinaisons;
    const QVariantList avant{idShop};
    const LignesIndexees l = co_await LignesIndexees::lireParIds(
        _base,
        instructionsLecture().declinaisons,
        idsProduits, avant);
    if (l.estVide())
        co_return declinaisons;

    QList<qint64> idsDeclinaisons;
    idsDeclinaisons.reserve(l.taille());
    for (qsizetype r = 0; r < l.taille(); ++r)
        idsDeclinaisons.append(entier(l, r, 0).value_or(0));
    const auto attributs = co_await _prechargerAttributsDeclinaisons(idsDeclinaisons, idLangue);
    const auto images = co_await _prechargerImagesDeclinaisons(idsDeclinaisons);

    for (qsizetype r = 0; r < l.taille(); ++r) {
        DeclinaisonProduit d;
        d.idDeclinaison = entier(l, r, 0).value_or(0);
        d.idProduit = entier(l, r, 1).value_or(0);
        d.reference = texte(l, r, 2).value_or(QString());
        d.ean13 = texte(l, r, 3).value_or(QString());
        d.upc = texte(l, r, 4).value_or(QString());
        d.isbn = texte(l, r, 5).value_or(QString());
        d.mpn = texte(l, r, 6).value_or(QString());
        d.prixAjout = reel(l, r, 7).value_or(0.0);
        d.prixAchat = reel(l, r, 8).value_or(0.0);
        d.poids = reel(l, r, 9).value_or(0.0);
        d.ecotax = reel(l, r, 10).value_or(0.0);
        d.impactPrixUnitaire = reel(l, r, 11).value_or(0.0);
        d.estParDefaut = estEntierOuTexte1(l.valeur(r, 12));
        d.referenceFournisseur = texte(l, r, 13).value_or(QString());
        d.emplacement = texte(l, r, 14).value_or(QString());
        d.quantiteMinimale = entier(l, r, 15).value_or(1);
        d.seuilStockBas = entier(l, r, 16).value_or(0);
        d.alerteStockBas = vautEntierUn(l.valeur(r, 17));
        d.dateDisponibilite = DateHeure::parserDateSafe(l.valeur(r, 18));
        d.stock = entier(l, r, 19).value_or(0);
        d.attributs = attributs.value(d.idDeclinaison);
        d.idsImages = images.value(d.idDeclinaison);
        declinaisons[d.idProduit].append(std::move(d));
    }
    co_return declinaisons;
}

QCoro::Task<QHash<qint64, QList<AttributProduit>>>
WorkerProduitSqlite::_prechargerAttributsDeclinaisons(QList<qint64> idsDeclinaisons, qint64 idLangue)
{
    QHash<qint64, QList<AttributProduit>> attributs;
    if (idsDeclinaisons.isEmpty())
        co_return attributs;
    const QVariantList avant{idLangue, idLangue};
    const LignesIndexees l = co_await LignesIndexees::lireParIds(
        _base,
        instructionsLecture().attributsDeclinaisons,
        idsDeclinaisons, avant);
    for (qsizetype r = 0; r < l.taille(); ++r) {
        AttributProduit a;
        a.idAttribut = entier(l, r, 1).value_or(0);
        a.idGroupeAttribut = entier(l, r, 2).value_or(0);
        a.nomAttribut = texte(l, r, 3).value_or(QString());
        a.nomGroupeAttribut = texte(l, r, 4).value_or(QString());
        a.nomPublicGroupe = texte(l, r, 5).value_or(QString());
        a.couleur = texte(l, r, 6);
        attributs[entier(l, r, 0).value_or(0)].append(std::move(a));
    }
    co_return attributs;
}

QCoro::Task<WorkerProduitSqlite::ParProduit> WorkerProduitSqlite::_prechargerImagesDeclinaisons(QList<qint64> idsDeclinaisons)
{
    ParProduit images;
    if (idsDeclinaisons.isEmpty())
        co_return images;
    // A failure keeps what was gathered: the combinations simply show fewer images.
    try {
        const LignesIndexees l = co_await LignesIndexees::lireParIds(
            _base,
            instructionsLecture().imagesDeclinaisons,
            idsDeclinaisons);
        for (qsizetype r = 0; r < l.taille(); ++r) {
            const QVariant idImage = l.valeur(r, 1);
            if (!idImage.isValid() || idImage.toString().isEmpty())
                continue;
            images[entier(l, r, 0).value_or(0)].append(idImage.toString());
        }
    } catch (const std::exception& e) {
        HelperWorkerSqlite::signalerEchecIgnore(sourceProduit, QStringLiteral("_prechargerImagesDeclinaisons"), e, _debug);
    }
    co_return images;
}

QCoro::Task<QHash<qint64, QList<qint64>>> WorkerProduitSqlite::_prechargerCategoriesParProduits(QList<qint64> idsProduits)
{
    QHash<qint64, QList<qint64>> categories;
    if (idsProduits.isEmpty())
        co_return categories;
    const LignesIndexees l = co_await LignesIndexees::lireParIds(
        _base,
        instructionsLecture().categories,
        idsProduits);
    for (qsizetype r = 0; r < l.taille(); ++r)
        categories[entier(l, r, 1).value_or(0)].append(entier(l, r, 0).value_or(0));
    co_return categories;
}

QCoro::Task<QHash<qint64, QList<CaracteristiqueProduit>>>
WorkerProduitSqlite::_prechargerCaracteristiquesParProduits(QList<qint64> idsProduits, qint64 idLangue)
{
    QHash<qint64, QList<CaracteristiqueProduit>> caracteristiques;
    if (idsProduits.isEmpty())
        co_return caracteristiques;
    // A failure keeps what was gathered so far; the other products get no features.
    try {
        const QVariantList avant{idLangue, idLangue};
        const LignesIndexees l = co_await LignesIndexees::lireParIds(
            _base,
            instructionsLecture().caracteristiques,
            idsProduits, avant);
        for (qsizetype r = 0; r < l.taille(); ++r) {
            CaracteristiqueProduit c;
            c.idFeature = entier(l, r, 1).value_or(0);
            c.idValeurFeature = entier(l, r, 2).value_or(0);
            c.nomFeature = texte(l, r, 3).value_or(QString());
            c.valeurFeature = texte(l, r, 4).value_or(QString());
            caracteristiques[entier(l, r, 0).value_or(0)].append(std::move(c));
        }
    } catch (const std::exception& e) {
        HelperWorkerSqlite::signalerEchecIgnore(sourceProduit, QStringLiteral("_prechargerCaracteristiquesParProduits"), e, _debug);
    }
    co_return caracteristiques;
}

QCoro::Task<QHash<qint64, QList<ProduitLangue>>> WorkerProduitSqlite::_prechargerTraductionsParProduits(QList<qint64> idsProduits)
{
    QHash<qint64, QList<ProduitLangue>> traductions;
    if (idsProduits.isEmpty())
        co_return traductions;
    // A failure keeps what was gathered so far; the products read still carry their own name.
    try {
        const LignesIndexees l = co_await LignesIndexees::lireParIds(
            _base,
            instructionsLecture().traductions,
            idsProduits);
        const IndicesTraduction indices(l);
        for (qsizetype r = 0; r < l.taille(); ++r) {
            ProduitLangue pl = traductionProduitDepuisLigne(l, r, indices);
            const qint64 id = pl.idProduit;
            traductions[id].append(std::move(pl));
        }
    } catch (const std::exception& e) {
        HelperWorkerSqlite::signalerEchecIgnore(sourceProduit, QStringLiteral("_prechargerTraductionsParProduits"), e, _debug);
    }
    co_return traductions;
}

QCoro::Task<QHash<qint64, QList<qint64>>> WorkerProduitSqlite::_prechargerShopIdsParProduits(QList<qint64> idsProduits)
{
    QHash<qint64, QList<qint64>> shops;
    if (idsProduits.isEmpty())
        co_return shops;
    // A failure keeps what was gathered so far.
    try {
        const LignesIndexees l = co_await LignesIndexees::lireParIds(
            _base,
            instructionsLecture().shops,
            idsProduits);
        for (qsizetype r = 0; r < l.taille(); ++r)
            shops[entier(l, r, 0).value_or(0)].append(entier(l, r, 1).value_or(0));
    } catch (const std::exception& e) {
        HelperWorkerSqlite::signalerEchecIgnore(sourceProduit, QStringLiteral("_prechargerShopIdsParProduits"), e, _debug);
    }
    co_return shops;
}
