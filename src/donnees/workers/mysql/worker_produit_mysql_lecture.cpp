// The product list read of WorkerProduitMysql: one id lookup when filtering by category, up to
// seven bulk preloads grouped in memory by product or combination id, one main statement, and
// the assembly of each product once from its rows. No statement is ever run per product.
#include "donnees/workers/mysql/worker_produit_mysql.h"

#include "config/exceptions.h"
#include "donnees/workers/mysql/colonnes_absentes.h"
#include "donnees/workers/mysql/connexion_mysql.h"
#include "donnees/workers/mysql/helper_worker_mysql.h"
#include "donnees/workers/sqlite/helper_worker_sqlite.h"
#include "plateforme/date_heure.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

#include <QHash>
#include <QSet>
#include <utility>

namespace produit_mysql_lecture {

const QString sourceLectureProduit = QStringLiteral("WorkerProduitMysql");

// The optional columns of the main statement and what each selects, in statement order.
const QList<std::pair<QString, QString>>& colonnesOptionnellesLecture()
{
    static const QList<std::pair<QString, QString>> colonnes{
        {QStringLiteral("low_stock_threshold"), QStringLiteral("p.`low_stock_threshold`")},
        {QStringLiteral("low_stock_alert"), QStringLiteral("p.`low_stock_alert`")},
        {QStringLiteral("delivery_in_stock"), QStringLiteral("pl.`delivery_in_stock`")},
        {QStringLiteral("delivery_out_stock"), QStringLiteral("pl.`delivery_out_stock`")},
        {QStringLiteral("meta_keywords"), QStringLiteral("pl.`meta_keywords`")},
    };
    return colonnes;
}

QStringList nomsColonnesOptionnellesLecture()
{
    QStringList noms;
    for (const auto& [nom, expression] : colonnesOptionnellesLecture())
        noms.append(nom);
    return noms;
}

// The ids written into a statement: integers formatted here, never outside text.
QString listeIdsLecture(const QList<qint64>& ids)
{
    QString texte;
    texte.reserve(ids.size() * 7);
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i)
            texte.append(QLatin1Char(','));
        texte.append(QString::number(ids.at(i)));
    }
    return texte;
}

bool filtreIdsLecture(const std::optional<QList<qint64>>& ids)
{
    return ids && !ids->isEmpty();
}

double reelLecture(const QVariant& valeur)
{
    return HelperWorkerMysql::convertirVersDouble(valeur).value_or(0.0);
}

std::optional<QString> texteLecture(const QVariant& valeur)
{
    return HelperWorkerMysql::convertirBlobVersString(valeur);
}

qint64 entierLecture(const QVariant& valeur, qint64 defaut)
{
    return HelperWorkerMysql::convertirVersInt(valeur).value_or(defaut);
}

// The column indices of the main statement, resolved once per read.
struct IndicesProduitLecture {
    int idProduit, langue, nom, descriptionCourte, description, reference, prix, prixAchat, poids, active, onSale,
        condition, showPrice, disponibleCommande, dateAjout, dateMaj, idMarque, nomMarque, idFournisseur,
        nomFournisseur, idCategorieDefaut, nomCategorieDefaut, ean13, upc, visibility, enLigne, idTaxRulesGroup, isbn,
        supplierReference, minimalQuantity, largeur, hauteur, profondeur, ecotax, unity, unitPriceRatio,
        additionalShippingCost, location, outOfStock, isVirtual, customizable, uploadableFiles, textFields,
        advancedStockManagement, dateDisponibilite, urlReecrite, metaTitre, metaDescription, texteDisponible,
        texteIndisponible, lowStockThreshold, lowStockAlert, delaiLivraisonStock, delaiLivraisonRupture, metaMotsCles;

    explicit IndicesProduitLecture(const LignesBrutesMysql& l)
        : idProduit(l.indice(QStringLiteral("id_product"))), langue(l.indice(QStringLiteral("langue_produit_id"))),
          nom(l.indice(QStringLiteral("nom_produit"))), descriptionCourte(l.indice(QStringLiteral("description_courte"))),
          description(l.indice(QStringLiteral("description_longue"))), reference(l.indice(QStringLiteral("reference"))),
          prix(l.indice(QStringLiteral("price"))), prixAchat(l.indice(QStringLiteral("wholesale_price"))),
          poids(l.indice(QStringLiteral("weight"))), active(l.indice(QStringLiteral("active"))),
          onSale(l.indice(QStringLiteral("on_sale"))), condition(l.indice(QStringLiteral("condition"))),
          showPrice(l.indice(QStringLiteral("show_price"))),
          disponibleCommande(l.indice(QStringLiteral("available_for_order"))),
          dateAjout(l.indice(QStringLiteral("date_add"))), dateMaj(l.indice(QStringLiteral("date_upd"))),
          idMarque(l.indice(QStringLiteral("id_manufacturer"))), nomMarque(l.indice(QStringLiteral("nom_marque"))),
          idFournisseur(l.indice(QStringLiteral("id_supplier"))),
          nomFournisseur(l.indice(QStringLiteral("nom_fournisseur"))),
          idCategorieDefaut(l.indice(QStringLiteral("id_category_default"))),
          nomCategorieDefaut(l.indice(QStringLiteral("nom_categorie_defaut"))), ean13(l.indice(QStringLiteral("ean13"))),
          upc(l.indice(QStringLiteral("upc"))), visibility(l.indice(QStringLiteral("visibility"))),
          enLigne(l.indice(QStringLiteral("online_only"))), idTaxRulesGroup(l.indice(QStringLiteral("id_tax_rules_group"))),
          isbn(l.indice(QStringLiteral("isbn"))), supplierReference(l.indice(QStringLiteral("supplier_reference"))),
          minimalQuantity(l.indice(QStringLiteral("minimal_quantity"))), largeur(l.indice(QStringLiteral("width"))),
          hauteur(l.indice(QStringLiteral("height"))), profondeur(l.indice(QStringLiteral("depth"))),
          ecotax(l.indice(QStringLiteral("ecotax"))), unity(l.indice(QStringLiteral("unity"))),
          unitPriceRatio(l.indice(QStringLiteral("unit_price_ratio"))),
          additionalShippingCost(l.indice(QStringLiteral("additional_shipping_cost"))),
          location(l.indice(QStringLiteral("location"))), outOfStock(l.indice(QStringLiteral("out_of_stock"))),
          isVirtual(l.indice(QStringLiteral("is_virtual"))), customizable(l.indice(QStringLiteral("customizable"))),
          uploadableFiles(l.indice(QStringLiteral("uploadable_files"))),
          textFields(l.indice(QStringLiteral("text_fields"))),
          advancedStockManagement(l.indice(QStringLiteral("advanced_stock_management"))),
          dateDisponibilite(l.indice(QStringLiteral("available_date"))),
          urlReecrite(l.indice(QStringLiteral("link_rewrite"))), metaTitre(l.indice(QStringLiteral("meta_title"))),
          metaDescription(l.indice(QStringLiteral("meta_description"))),
          texteDisponible(l.indice(QStringLiteral("available_now"))),
          texteIndisponible(l.indice(QStringLiteral("available_later"))),
          lowStockThreshold(l.indice(QStringLiteral("low_stock_threshold"))),
          lowStockAlert(l.indice(QStringLiteral("low_stock_alert"))),
          delaiLivraisonStock(l.indice(QStringLiteral("delivery_in_stock"))),
          delaiLivraisonRupture(l.indice(QStringLiteral("delivery_out_stock"))),
          metaMotsCles(l.indice(QStringLiteral("meta_keywords")))
    {
    }
};

// The fields a combination holds in its own row and again per shop. A column an older shop's table
// lacks (-1) leaves the value as it was: the default on the combination row, that row's value on
// the per-shop row.
struct ColonnesBoutiqueDeclinaison {
    int prix;
    int prixAchat;
    int poids;
    int ecotax;
    int impact;
    int defaut;
    int alerte;
    int minimale;
    int seuil;
    int disponibilite;

    explicit ColonnesBoutiqueDeclinaison(const LignesBrutesMysql& l)
        : prix(l.indice(QStringLiteral("price"))), prixAchat(l.indice(QStringLiteral("wholesale_price"))),
          poids(l.indice(QStringLiteral("weight"))), ecotax(l.indice(QStringLiteral("ecotax"))),
          impact(l.indice(QStringLiteral("unit_price_impact"))), defaut(l.indice(QStringLiteral("default_on"))),
          alerte(l.indice(QStringLiteral("low_stock_alert"))), minimale(l.indice(QStringLiteral("minimal_quantity"))),
          seuil(l.indice(QStringLiteral("low_stock_threshold"))),
          disponibilite(l.indice(QStringLiteral("available_date")))
    {
    }

    void lire(const LignesBrutesMysql& l, qsizetype i, DeclinaisonProduit& d) const
    {
        if (prix >= 0)
            d.prixAjout = l.reel(i, prix).value_or(0.0);
        if (prixAchat >= 0)
            d.prixAchat = l.reel(i, prixAchat).value_or(0.0);
        if (poids >= 0)
            d.poids = l.reel(i, poids).value_or(0.0);
        if (ecotax >= 0)
            d.ecotax = l.reel(i, ecotax).value_or(0.0);
        if (impact >= 0)
            d.impactPrixUnitaire = l.reel(i, impact).value_or(0.0);
        if (defaut >= 0)
            d.estParDefaut = l.drapeau(i, defaut, false);
        if (alerte >= 0)
            d.alerteStockBas = l.drapeau(i, alerte, false);
        if (minimale >= 0)
            d.quantiteMinimale = l.entier(i, minimale, 1);
        if (seuil >= 0)
            d.seuilStockBas = l.entier(i, seuil, 0);
        if (disponibilite >= 0)
            d.dateDisponibilite = l.date(i, disponibilite);
    }
};

} // namespace produit_mysql_lecture

// --- The read -----------------------------------------------------------------------------------

QCoro::Task<QList<Produit>> WorkerProduitMysql::recupererProduitsBDD(OptionsLecture options, std::optional<qint64> idShop,
                                                                     std::optional<QList<qint64>> idsCategoriesFiltre,
                                                                     std::optional<QList<qint64>> idsProduitsFiltre)
{
    using namespace produit_mysql_lecture;

    // The products the preloads read: the id filter, those of the categories, or all.
    std::optional<QList<qint64>> idsPrecharges;
    if (idsProduitsFiltre || !idsCategoriesFiltre) {
        idsPrecharges = idsProduitsFiltre;
    } else if (!idsCategoriesFiltre->isEmpty()) {
        QList<qint64> ids = co_await _recupererIdsProduitsDansCategorie(*idsCategoriesFiltre);
        if (ids.isEmpty())
            co_return QList<Produit>();
        idsPrecharges = std::move(ids);
    }

    const bool avecCategories = options.value(QStringLiteral("categorie"), false);
    const bool avecImages = options.value(QStringLiteral("logo"), false);
    const bool avecCaracteristiques = options.value(QStringLiteral("caracteristiques"), false);
    const bool avecDeclinaisons = options.contains(QStringLiteral("attributs"))
                                      ? options.value(QStringLiteral("attributs"))
                                      : options.value(QStringLiteral("declinaisons"), false);
    const bool avecStock = options.contains(QStringLiteral("quantity")) ? options.value(QStringLiteral("quantity"))
                                                                        : options.value(QStringLiteral("stock"), false);

    // Every wanted preload is sent before any is awaited: the database thread runs them back to
    // back while the rows already read are grouped here.
    std::optional<QCoro::Task<QHash<qint64, QList<CategorieProduitMysql>>>> tacheCategories;
    std::optional<QCoro::Task<QHash<qint64, QList<ImageProduitMysql>>>> tacheImages;
    std::optional<QCoro::Task<QHash<qint64, QList<CaracteristiqueProduit>>>> tacheCaracteristiques;
    std::optional<QCoro::Task<QHash<qint64, QList<DetailsDeclinaisonMysql>>>> tacheDeclinaisons;
    std::optional<QCoro::Task<QMap<qint64, QList<qint64>>>> tacheAttributs;
    std::optional<QCoro::Task<QHash<qint64, QList<QString>>>> tacheImagesDeclinaisons;
    std::optional<QCoro::Task<StocksProduitsMysql>> tacheStocks;
    if (avecCategories)
        tacheCategories.emplace(_prechargerToutesLesCategories(idsPrecharges, idShop));
    if (avecImages)
        tacheImages.emplace(_prechargerToutesLesImages(idsPrecharges));
    if (avecCaracteristiques)
        tacheCaracteristiques.emplace(_prechargerToutesLesCaracteristiques(idsPrecharges));
    if (avecDeclinaisons) {
        tacheDeclinaisons.emplace(_prechargerDetailsDeclinaisons(idsPrecharges, idShop));
        tacheAttributs.emplace(_prechargerAttributsDeclinaisonsIds(idsPrecharges));
        tacheImagesDeclinaisons.emplace(_prechargerImagesDeclinaisons(idsPrecharges));
    }
    if (avecStock)
        tacheStocks.emplace(_prechargerTousLesStocks(idsPrecharges, idShop));

    QHash<qint64, QList<CategorieProduitMysql>> categories;
    QHash<qint64, QList<ImageProduitMysql>> images;
    QHash<qint64, QList<CaracteristiqueProduit>> caracteristiques;
    QHash<qint64, QList<DetailsDeclinaisonMysql>> declinaisons;
    QMap<qint64, QList<qint64>> attributs;
    QHash<qint64, QList<QString>> imagesDeclinaisons;
    StocksProduitsMysql stocks;
    if (tacheCategories)
        categories = co_await std::move(*tacheCategories);
    if (tacheImages)
        images = co_await std::move(*tacheImages);
    if (tacheCaracteristiques)
        caracteristiques = co_await std::move(*tacheCaracteristiques);
    if (tacheDeclinaisons)
        declinaisons = co_await std::move(*tacheDeclinaisons);
    if (tacheAttributs)
        attributs = co_await std::move(*tacheAttributs);
    if (tacheImagesDeclinaisons)
        imagesDeclinaisons = co_await std::move(*tacheImagesDeclinaisons);
    if (tacheStocks)
        stocks = co_await std::move(*tacheStocks);

    // The main statement. X is the shop row when a shop is given, else the product row.
    const QString x = idShop ? QStringLiteral("ps") : QStringLiteral("p");
    const QString s = QString::number(idShop.value_or(1));
    QString jointures =
        QStringLiteral(" FROM %1 p LEFT JOIN %2 pl ON p.`id_product` = pl.`id_product` AND pl.`id_shop` = %3"
                       " LEFT JOIN %4 m ON p.`id_manufacturer` = m.`id_manufacturer`"
                       " LEFT JOIN %5 s ON p.`id_supplier` = s.`id_supplier`"
                       " LEFT JOIN %6 cl ON p.`id_category_default` = cl.`id_category`"
                       " AND cl.`id_lang` = COALESCE(pl.`id_lang`, 1) AND cl.`id_shop` = %3")
            .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("product")),
                 HelperWorkerMysql::table(_prefixe, QStringLiteral("product_lang")), s,
                 HelperWorkerMysql::table(_prefixe, QStringLiteral("manufacturer")),
                 HelperWorkerMysql::table(_prefixe, QStringLiteral("supplier")),
                 HelperWorkerMysql::table(_prefixe, QStringLiteral("category_lang")));
    if (idShop)
        jointures += QStringLiteral(" INNER JOIN %1 ps ON p.`id_product` = ps.`id_product` AND ps.`id_shop` = %2")
                         .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("product_shop")))
                         .arg(*idShop);
    QList<qint64> valeurs;
    if (filtreIdsLecture(idsProduitsFiltre)) {
        jointures += QStringLiteral(" WHERE p.`id_product` IN (%1)").arg(HelperWorkerSqlite::marqueurs(idsProduitsFiltre->size()));
        for (const qint64 id : std::as_const(*idsProduitsFiltre))
            valeurs.append(id);
    } else if (filtreIdsLecture(idsCategoriesFiltre)) {
        jointures += QStringLiteral(" LEFT JOIN %1 cp ON p.`id_product` = cp.`id_product` WHERE cp.`id_category` IN (%2)")
                         .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("category_product")),
                              HelperWorkerSqlite::marqueurs(idsCategoriesFiltre->size()));
        for (const qint64 id : std::as_const(*idsCategoriesFiltre))
            valeurs.append(id);
    }
    jointures += QStringLiteral(" ORDER BY p.`id_product` DESC");
    const QString colonnes =
        QStringLiteral(
            "SELECT DISTINCT p.`id_product`, pl.`id_lang` AS langue_produit_id, pl.`name` AS nom_produit,"
            " pl.`description_short` AS description_courte, pl.`description` AS description_longue, p.`reference`,"
            " CASE WHEN %1.`price` > 0 THEN %1.`price` ELSE p.`price` END AS price,"
            " CASE WHEN %1.`wholesale_price` > 0 THEN %1.`wholesale_price` ELSE p.`wholesale_price` END AS wholesale_price,"
            " p.`weight`, %1.`active`, p.`on_sale`, p.`condition`, p.`show_price`, p.`available_for_order`, p.`date_add`,"
            " p.`date_upd`, p.`id_manufacturer`, m.`name` AS nom_marque, p.`id_supplier`, s.`name` AS nom_fournisseur,"
            " p.`id_category_default`, cl.`name` AS nom_categorie_defaut, p.`ean13`, p.`upc`, %1.`visibility`,"
            " p.`online_only`, p.`id_tax_rules_group`, p.`isbn`, p.`supplier_reference`, p.`minimal_quantity`,"
            " p.`width`, p.`height`, p.`depth`, p.`ecotax`, p.`unity`, p.`unit_price_ratio`,"
            " p.`additional_shipping_cost`, p.`location`, p.`out_of_stock`, p.`is_virtual`, p.`customizable`,"
            " p.`uploadable_files`, p.`text_fields`, p.`advanced_stock_management`, p.`available_date`,"
            " pl.`link_rewrite`, pl.`meta_title`, pl.`meta_description`, pl.`available_now`, pl.`available_later`")
            .arg(x);
    ConstructeurRequeteMysql construire = [colonnes, jointures](const QSet<QString>& absentes) {
        QString sql = colonnes;
        for (const auto& [nom, expression] : colonnesOptionnellesLecture()) {
            if (!absentes.contains(nom))
                sql += QStringLiteral(", ") + expression;
        }
        return sql + jointures;
    };
    const LignesBrutesMysql lignes = co_await HelperWorkerMysql::lireLignesBrutesAvecColonnesOptionnelles(
        _colonnesAbsentes, _connexion, construire, _debug, sourceLectureProduit, valeurs,
        nomsColonnesOptionnellesLecture());

    // Rows grouped by product, in the order they came (descending ids).
    const IndicesProduitLecture c(lignes);
    QList<QList<qsizetype>> groupes;
    QHash<qint64, qsizetype> groupeDuProduit;
    for (qsizetype i = 0; i < lignes.taille(); ++i) {
        const qint64 id = lignes.entier(i, c.idProduit, 0);
        const auto trouve = groupeDuProduit.constFind(id);
        if (trouve == groupeDuProduit.constEnd()) {
            groupeDuProduit.insert(id, groupes.size());
            groupes.append(QList<qsizetype>{i});
        } else {
            groupes[*trouve].append(i);
        }
    }

    QList<Produit> produits;
    produits.reserve(groupes.size());
    qsizetype nombreDeclinaisons = 0;
    qsizetype nombreAttributs = 0;
    const DateHeure maintenant = DateHeure::maintenant();
    for (const QList<qsizetype>& groupe : std::as_const(groupes)) {
        const qsizetype l = groupe.first();
        Produit p;
        p.idProduit = lignes.entier(l, c.idProduit, 0);
        p.nom = lignes.texteVide(l, c.nom);
        p.description = lignes.texte(l, c.description);
        p.prix = lignes.reel(l, c.prix).value_or(0.0);
        p.prixTtc = p.prix;
        p.prixAchat = lignes.reel(l, c.prixAchat).value_or(0.0);
        p.poids = lignes.reel(l, c.poids).value_or(0.0);
        p.largeur = lignes.reel(l, c.largeur).value_or(0.0);
        p.hauteur = lignes.reel(l, c.hauteur).value_or(0.0);
        p.profondeur = lignes.reel(l, c.profondeur).value_or(0.0);
        p.stock = stocks.produits.value(p.idProduit, 0);
        p.reference = lignes.texte(l, c.reference);
        p.ean13 = lignes.texte(l, c.ean13);
        p.upc = lignes.texte(l, c.upc);
        p.isbn = lignes.texte(l, c.isbn);
        p.supplierReference = lignes.texte(l, c.supplierReference);
        p.unity = lignes.texte(l, c.unity);
        p.location = lignes.texte(l, c.location);
        p.active = lignes.drapeau(l, c.active, false);
        p.disponibleCommande = lignes.drapeau(l, c.disponibleCommande, true);
        const std::optional<QString> visibility = lignes.texte(l, c.visibility);
        p.visibleCatalogue = _convertirVisibiliteCatalogue(visibility);
        p.visibility = visibility.value_or(QStringLiteral("both"));
        p.enLigne = lignes.drapeau(l, c.enLigne, false);
        p.onSale = lignes.drapeau(l, c.onSale, false);
        p.condition = lignes.texte(l, c.condition).value_or(QStringLiteral("new"));
        p.showPrice = lignes.drapeau(l, c.showPrice, true);
        p.dateCreation = lignes.date(l, c.dateAjout).value_or(maintenant);
        p.dateModification = lignes.date(l, c.dateMaj);
        p.dateDisponibilite = lignes.date(l, c.dateDisponibilite);
        p.idMarque = lignes.entier(l, c.idMarque);
        p.idFournisseur = lignes.entier(l, c.idFournisseur);
        p.idTaxRulesGroup = lignes.entier(l, c.idTaxRulesGroup);
        p.idCategorieDefaut = lignes.entier(l, c.idCategorieDefaut);
        p.nomMarque = lignes.texte(l, c.nomMarque);
        p.nomFournisseur = lignes.texte(l, c.nomFournisseur);
        p.nomCategorieDefaut = lignes.texte(l, c.nomCategorieDefaut);
        p.ecotax = lignes.reel(l, c.ecotax).value_or(0.0);
        p.unitPriceRatio = lignes.reel(l, c.unitPriceRatio).value_or(0.0);
        p.additionalShippingCost = lignes.reel(l, c.additionalShippingCost).value_or(0.0);
        p.lowStockThreshold = lignes.entier(l, c.lowStockThreshold);
        p.lowStockAlert = lignes.drapeau(l, c.lowStockAlert, false);
        p.outOfStock = lignes.entier(l, c.outOfStock, 2);
        p.isVirtual = lignes.drapeau(l, c.isVirtual, false);
        p.advancedStockManagement = lignes.drapeau(l, c.advancedStockManagement, false);
        p.customizable = lignes.entier(l, c.customizable, 0);
        p.uploadableFiles = lignes.entier(l, c.uploadableFiles, 0);
        p.textFields = lignes.entier(l, c.textFields, 0);
        p.minimalQuantity = lignes.entier(l, c.minimalQuantity, 1);

        for (const CategorieProduitMysql& categorie : categories.value(p.idProduit)) {
            p.idCategories.append(categorie.idCategorie);
            p.nomsCategories.append(categorie.nom);
        }
        for (const CaracteristiqueProduit& caracteristique : caracteristiques.value(p.idProduit))
            p.caracteristiques.append(caracteristique);
        const QList<ImageProduitMysql> imagesProduit = images.value(p.idProduit);
        for (const ImageProduitMysql& image : imagesProduit) {
            const QString id = QString::number(image.idImage);
            p.idsImages.append(id);
            if (image.cover && !p.idImagePrincipale)
                p.idImagePrincipale = id;
        }
        if (!p.idImagePrincipale && !p.idsImages.isEmpty())
            p.idImagePrincipale = p.idsImages.first();

        for (const qsizetype ligne : groupe) {
            const std::optional<qint64> langue = lignes.entier(ligne, c.langue);
            const QString nom = lignes.texteVide(ligne, c.nom);
            if (!langue || nom.isEmpty())
                continue;
            ProduitLangue pl;
            pl.idProduit = p.idProduit;
            pl.idLangue = *langue;
            pl.nom = nom;
            pl.descriptionCourte = lignes.texteVide(ligne, c.descriptionCourte);
            pl.description = lignes.texteVide(ligne, c.description);
            pl.urlReecrite = lignes.texteVide(ligne, c.urlReecrite);
            pl.metaTitre = lignes.texteVide(ligne, c.metaTitre);
            pl.metaDescription = lignes.texteVide(ligne, c.metaDescription);
            pl.metaMotsCles = lignes.texteVide(ligne, c.metaMotsCles);
            pl.texteDisponible = lignes.texteVide(ligne, c.texteDisponible);
            pl.texteIndisponible = lignes.texteVide(ligne, c.texteIndisponible);
            pl.delaiLivraisonStock = lignes.texteVide(ligne, c.delaiLivraisonStock);
            pl.delaiLivraisonRupture = lignes.texteVide(ligne, c.delaiLivraisonRupture);
            p.langues.append(pl);
        }

        for (const DetailsDeclinaisonMysql& details : declinaisons.value(p.idProduit)) {
            DeclinaisonProduit d = details.declinaison;
            d.stock = stocks.declinaisons.value(d.idDeclinaison, 0);
            d.emplacement = stocks.emplacements.value(d.idDeclinaison);
            if (d.emplacement.isEmpty())
                d.emplacement = details.location;
            const auto ids = attributs.constFind(d.idDeclinaison);
            if (ids != attributs.constEnd()) {
                d.attributs.reserve(ids->size());
                for (const qint64 id : *ids) {
                    AttributProduit attribut;
                    attribut.idAttribut = id;
                    d.attributs.append(attribut);
                }
                nombreAttributs += ids->size();
            }
            d.idsImages = imagesDeclinaisons.value(d.idDeclinaison);
            p.declinaisons.append(std::move(d));
        }
        nombreDeclinaisons += p.declinaisons.size();
        produits.append(std::move(p));
    }

    _debug->debug(QStringLiteral("📊 Assemblage: %1 produits, %2 déclinaison(s), %3 attribut(s)")
                      .arg(produits.size())
                      .arg(nombreDeclinaisons)
                      .arg(nombreAttributs),
                  sourceLectureProduit);
    co_return produits;
}

QCoro::Task<std::optional<Produit>> WorkerProduitMysql::recupererProduitParIdBDD(qint64 idProduit, OptionsLecture options)
{
    const QList<qint64> ids{idProduit};
    const QList<Produit> produits = co_await recupererProduitsBDD(std::move(options), std::nullopt, std::nullopt, ids);
    if (produits.isEmpty())
        co_return std::nullopt;
    co_return produits.first();
}

bool WorkerProduitMysql::_convertirVisibiliteCatalogue(const std::optional<QString>& visibility)
{
    if (!visibility)
        return true;
    const QString texte = visibility->toLower();
    return texte != QLatin1String("search") && texte != QLatin1String("none");
}

// --- Preloads -----------------------------------------------------------------------------------

QCoro::Task<QList<qint64>> WorkerProduitMysql::_recupererIdsProduitsDansCategorie(QList<qint64> idsCategories)
{
    using namespace produit_mysql_lecture;
    QList<qint64> ids;
    try {
        const QString sql = QStringLiteral("SELECT DISTINCT cp.`id_product` FROM %1 cp WHERE cp.`id_category` IN (%2) "
                                           "ORDER BY cp.`id_product`")
                                .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("category_product")),
                                     listeIdsLecture(idsCategories));
        const LignesBrutesMysql lignes =
            co_await HelperWorkerMysql::lireLignesBrutesAvecLogs(_connexion, sql, _debug, sourceLectureProduit);
        ids.reserve(lignes.taille());
        for (qsizetype i = 0; i < lignes.taille(); ++i)
            ids.append(lignes.entier(i, 0, 0));
    } catch (const std::exception& erreur) {
        _debug->avertissement(traduire(QStringLiteral("workers.erreur_recuperation_ids_produits_categorie"),
                                       {{QStringLiteral("erreur"), texteErreur(erreur)}}),
                              sourceLectureProduit);
        ids.clear();
    }
    co_return ids;
}

QCoro::Task<QHash<qint64, QList<WorkerProduitMysql::CategorieProduitMysql>>>
WorkerProduitMysql::_prechargerToutesLesCategories(std::optional<QList<qint64>> idsProduits, std::optional<qint64> idShop)
{
    using namespace produit_mysql_lecture;
    QHash<qint64, QList<CategorieProduitMysql>> categories;
    try {
        QString sql = QStringLiteral("SELECT cp.`id_product`, cp.`id_category`, cl.`name` AS nom_categorie, cp.`position` "
                                     "FROM %1 cp LEFT JOIN %2 cl ON cp.`id_category` = cl.`id_category` "
                                     "AND cl.`id_lang` = 1 AND cl.`id_shop` = %3")
                          .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("category_product")),
                               HelperWorkerMysql::table(_prefixe, QStringLiteral("category_lang")))
                          .arg(idShop.value_or(1));
        if (filtreIdsLecture(idsProduits))
            sql += QStringLiteral(" WHERE cp.`id_product` IN (%1)").arg(listeIdsLecture(*idsProduits));
        sql += QStringLiteral(" ORDER BY cp.`id_product`, cp.`position`");
        const LignesBrutesMysql lignes =
            co_await HelperWorkerMysql::lireLignesBrutesAvecLogs(_connexion, sql, _debug, sourceLectureProduit);
        const int produit = lignes.indice(QStringLiteral("id_product"));
        const int categorie = lignes.indice(QStringLiteral("id_category"));
        const int nom = lignes.indice(QStringLiteral("nom_categorie"));
        const int position = lignes.indice(QStringLiteral("position"));
        for (qsizetype i = 0; i < lignes.taille(); ++i)
            categories[lignes.entier(i, produit, 0)].append(
                {lignes.entier(i, categorie, 0), lignes.texteVide(i, nom),
                 lignes.entier(i, position, 0)});
    } catch (const std::exception& erreur) {
        _debug->avertissement(traduire(QStringLiteral("messages_debug.erreur_prechargement_categories"),
                                       {{QStringLiteral("erreur"), texteErreur(erreur)}}),
                              sourceLectureProduit);
        categories.clear();
    }
    co_return categories;
}

QCoro::Task<QHash<qint64, QList<WorkerProduitMysql::ImageProduitMysql>>>
WorkerProduitMysql::_prechargerToutesLesImages(std::optional<QList<qint64>> idsProduits)
{
    using namespace produit_mysql_lecture;
    QHash<qint64, QList<ImageProduitMysql>> images;
    _legendesImages.clear();
    try {
        QString sql = QStringLiteral("SELECT i.`id_image`, i.`id_product`, i.`position`, i.`cover`, il.`id_lang`, il.`legend` "
                                     "FROM %1 i LEFT JOIN %2 il ON i.`id_image` = il.`id_image`")
                          .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("image")),
                               HelperWorkerMysql::table(_prefixe, QStringLiteral("image_lang")));
        if (filtreIdsLecture(idsProduits))
            sql += QStringLiteral(" WHERE i.`id_product` IN (%1)").arg(listeIdsLecture(*idsProduits));
        sql += QStringLiteral(" ORDER BY i.`id_product`, i.`cover` DESC, i.`position` ASC");
        const LignesBrutesMysql lignes =
            co_await HelperWorkerMysql::lireLignesBrutesAvecLogs(_connexion, sql, _debug, sourceLectureProduit);
        const int image = lignes.indice(QStringLiteral("id_image"));
        const int produit = lignes.indice(QStringLiteral("id_product"));
        const int position = lignes.indice(QStringLiteral("position"));
        const int cover = lignes.indice(QStringLiteral("cover"));
        const int langue = lignes.indice(QStringLiteral("id_lang"));
        const int legende = lignes.indice(QStringLiteral("legend"));
        QSet<qint64> vues;
        for (qsizetype i = 0; i < lignes.taille(); ++i) {
            const std::optional<qint64> idProduit = lignes.entier(i, produit);
            const std::optional<qint64> idImage = lignes.entier(i, image);
            if (!idProduit || !idImage)
                continue;
            const std::optional<QString> texte = lignes.texte(i, legende);
            const std::optional<qint64> idLangue = lignes.entier(i, langue);
            if (idLangue && texte && !texte->isEmpty())
                _legendesImages[*idImage].insert(*idLangue, *texte);
            if (vues.contains(*idImage))
                continue;
            vues.insert(*idImage);
            images[*idProduit].append({*idImage, lignes.entier(i, position, 1),
                                       lignes.entier(i, cover, 0) == 1, texte});
        }
    } catch (const std::exception& erreur) {
        _debug->erreur(traduire(QStringLiteral("workers.erreur_prechargement_images"), {{QStringLiteral("erreur"), texteErreur(erreur)}}), sourceLectureProduit,
                       std::nullopt, texteErreur(erreur));
        images.clear();
    }
    co_return images;
}

QCoro::Task<QHash<qint64, QList<CaracteristiqueProduit>>> WorkerProduitMysql::_prechargerToutesLesCaracteristiques(
    std::optional<QList<qint64>> idsProduits)
{
    using namespace produit_mysql_lecture;
    QHash<qint64, QList<CaracteristiqueProduit>> caracteristiques;
    try {
        QString sql = QStringLiteral("SELECT fp.`id_product`, fp.`id_feature`, fp.`id_feature_value` FROM %1 fp")
                          .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("feature_product")));
        if (filtreIdsLecture(idsProduits))
            sql += QStringLiteral(" WHERE fp.`id_product` IN (%1)").arg(listeIdsLecture(*idsProduits));
        sql += QStringLiteral(" ORDER BY fp.`id_product`, fp.`id_feature`");
        const LignesBrutesMysql lignes =
            co_await HelperWorkerMysql::lireLignesBrutesAvecLogs(_connexion, sql, _debug, sourceLectureProduit);
        for (qsizetype i = 0; i < lignes.taille(); ++i) {
            CaracteristiqueProduit c;
            c.idFeature = lignes.entier(i, 1, 0);
            c.idValeurFeature = lignes.entier(i, 2, 0);
            caracteristiques[lignes.entier(i, 0, 0)].append(c);
        }
    } catch (const std::exception& erreur) {
        _debug->avertissement(traduire(QStringLiteral("workers.erreur_prechargement_caracteristiques"),
                                       {{QStringLiteral("erreur"), texteErreur(erreur)}}),
                              sourceLectureProduit);
        caracteristiques.clear();
    }
    co_return caracteristiques;
}

QCoro::Task<QHash<qint64, QList<WorkerProduitMysql::DetailsDeclinaisonMysql>>>
WorkerProduitMysql::_prechargerDetailsDeclinaisons(std::optional<QList<qint64>> idsProduits, std::optional<qint64> idShop)
{
    using namespace produit_mysql_lecture;
    QHash<qint64, QList<DetailsDeclinaisonMysql>> declinaisons;
    try {
        QString sql = QStringLiteral("SELECT pa.* FROM %1 pa")
                          .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("product_attribute")));
        if (filtreIdsLecture(idsProduits))
            sql += QStringLiteral(" WHERE pa.`id_product` IN (%1)").arg(listeIdsLecture(*idsProduits));
        sql += QStringLiteral(" ORDER BY pa.`id_product`, pa.`id_product_attribute`");
        const LignesBrutesMysql l =
            co_await HelperWorkerMysql::lireLignesBrutesAvecLogs(_connexion, sql, _debug, sourceLectureProduit);
        // Columns that only some shops have are absent (-1) and read as empty.
        const int id = l.indice(QStringLiteral("id_product_attribute"));
        const int produit = l.indice(QStringLiteral("id_product"));
        const int reference = l.indice(QStringLiteral("reference"));
        const int ean13 = l.indice(QStringLiteral("ean13"));
        const int upc = l.indice(QStringLiteral("upc"));
        const int isbn = l.indice(QStringLiteral("isbn"));
        const int mpn = l.indice(QStringLiteral("mpn"));
        const int referenceFournisseur = l.indice(QStringLiteral("supplier_reference"));
        const int location = l.indice(QStringLiteral("location"));
        const ColonnesBoutiqueDeclinaison colonnesBoutique(l);
        for (qsizetype i = 0; i < l.taille(); ++i) {
            DetailsDeclinaisonMysql details;
            DeclinaisonProduit& d = details.declinaison;
            d.idDeclinaison = l.entier(i, id, 0);
            d.idProduit = l.entier(i, produit, 0);
            d.reference = l.texteVide(i, reference);
            d.ean13 = l.texteVide(i, ean13);
            d.upc = l.texteVide(i, upc);
            d.isbn = l.texteVide(i, isbn);
            d.mpn = l.texteVide(i, mpn);
            d.referenceFournisseur = l.texteVide(i, referenceFournisseur);
            details.location = l.texteVide(i, location);
            colonnesBoutique.lire(l, i, d);
            declinaisons[d.idProduit].append(std::move(details));
        }
        co_await _appliquerLignesBoutiqueDeclinaisons(declinaisons, idsProduits, idShop.value_or(1));
    } catch (const std::exception& erreur) {
        _debug->erreur(traduire(QStringLiteral("workers.erreur_prechargement_details_declinaisons"), {{QStringLiteral("erreur"), texteErreur(erreur)}}),
                       sourceLectureProduit, std::nullopt, texteErreur(erreur));
        declinaisons.clear();
    }
    co_return declinaisons;
}

QCoro::Task<> WorkerProduitMysql::_appliquerLignesBoutiqueDeclinaisons(
    QHash<qint64, QList<DetailsDeclinaisonMysql>>& declinaisons, std::optional<QList<qint64>> idsProduits, qint64 idShop)
{
    using namespace produit_mysql_lecture;
    if (declinaisons.isEmpty())
        co_return;
    QString sql = QStringLiteral("SELECT pas.* FROM %1 pas WHERE pas.`id_shop` = %2")
                      .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("product_attribute_shop")))
                      .arg(idShop);
    if (filtreIdsLecture(idsProduits))
        sql += QStringLiteral(" AND pas.`id_product` IN (%1)").arg(listeIdsLecture(*idsProduits));
    const LignesBrutesMysql l = co_await HelperWorkerMysql::lireLignesBrutesAvecLogs(_connexion, sql, _debug, sourceLectureProduit);
    QHash<qint64, DeclinaisonProduit*> parId;
    for (QList<DetailsDeclinaisonMysql>& liste : declinaisons) {
        for (DetailsDeclinaisonMysql& details : liste)
            parId.insert(details.declinaison.idDeclinaison, &details.declinaison);
    }
    const int id = l.indice(QStringLiteral("id_product_attribute"));
    const ColonnesBoutiqueDeclinaison colonnesBoutique(l);
    for (qsizetype i = 0; i < l.taille(); ++i) {
        if (DeclinaisonProduit* d = parId.value(l.entier(i, id, 0)))
            colonnesBoutique.lire(l, i, *d);
    }
}

QCoro::Task<QHash<qint64, QList<QString>>> WorkerProduitMysql::_prechargerImagesDeclinaisons(
    std::optional<QList<qint64>> idsProduits)
{
    using namespace produit_mysql_lecture;
    QHash<qint64, QList<QString>> images;
    try {
        const QString table = HelperWorkerMysql::table(_prefixe, QStringLiteral("product_attribute_image"));
        QString sql;
        if (filtreIdsLecture(idsProduits))
            sql = QStringLiteral("SELECT pai.`id_product_attribute`, pai.`id_image` FROM %1 pai "
                                 "INNER JOIN %2 pa ON pai.`id_product_attribute` = pa.`id_product_attribute` "
                                 "WHERE pa.`id_product` IN (%3)")
                      .arg(table, HelperWorkerMysql::table(_prefixe, QStringLiteral("product_attribute")),
                           listeIdsLecture(*idsProduits));
        else
            sql = QStringLiteral("SELECT pai.`id_product_attribute`, pai.`id_image` FROM %1 pai").arg(table);
        sql += QStringLiteral(" ORDER BY pai.`id_product_attribute`, pai.`id_image`");
        const LignesBrutesMysql lignes =
            co_await HelperWorkerMysql::lireLignesBrutesAvecLogs(_connexion, sql, _debug, sourceLectureProduit);
        for (qsizetype i = 0; i < lignes.taille(); ++i) {
            const QString image = lignes.texteVide(i, 1);
            if (!image.isEmpty())
                images[lignes.entier(i, 0, 0)].append(image);
        }
    } catch (const std::exception& erreur) {
        _debug->erreur(traduire(QStringLiteral("workers.erreur_prechargement_images_declinaisons"), {{QStringLiteral("erreur"), texteErreur(erreur)}}),
                       sourceLectureProduit, std::nullopt, texteErreur(erreur));
        images.clear();
    }
    co_return images;
}

QCoro::Task<WorkerProduitMysql::StocksProduitsMysql> WorkerProduitMysql::_prechargerTousLesStocks(
    std::optional<QList<qint64>> idsProduits, std::optional<qint64> idShop)
{
    using namespace produit_mysql_lecture;
    StocksProduitsMysql stocks;
    try {
        QStringList conditions;
        if (filtreIdsLecture(idsProduits))
            conditions.append(QStringLiteral("sa.`id_product` IN (%1)").arg(listeIdsLecture(*idsProduits)));
        if (idShop)
            conditions.append(QStringLiteral("sa.`id_shop` = %1").arg(*idShop));
        const QString filtre = conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
        const QString table = HelperWorkerMysql::table(_prefixe, QStringLiteral("stock_available"));
        const auto requete = [&](bool avecLocation) {
            return QStringLiteral("SELECT sa.`id_product`, sa.`id_product_attribute`, sa.`quantity`%1 FROM %2 sa%3 "
                                  "ORDER BY sa.`id_product`, sa.`id_product_attribute`")
                .arg(avecLocation ? QStringLiteral(", sa.`location`") : QString(), table, filtre);
        };
        // Older shops keep no location in the stock table: learned once per worker.
        std::optional<LignesBrutesMysql> resultat;
        if (_locationStockSupportee != SupportColonne::nonSupportee) {
            try {
                resultat = co_await HelperWorkerMysql::lireLignesBrutesAvecLogs(_connexion, requete(true), _debug,
                                                                               sourceLectureProduit);
                _locationStockSupportee = SupportColonne::supportee;
            } catch (const MysqlException& erreur) {
                if (erreur.code() != 1054 || !erreur.message().contains(QLatin1String("location")))
                    throw;
                _locationStockSupportee = SupportColonne::nonSupportee;
            }
        }
        if (!resultat)
            resultat = co_await HelperWorkerMysql::lireLignesBrutesAvecLogs(_connexion, requete(false), _debug,
                                                                           sourceLectureProduit);
        const LignesBrutesMysql& lignes = *resultat;
        const int location = lignes.indice(QStringLiteral("location"));
        for (qsizetype i = 0; i < lignes.taille(); ++i) {
            const qint64 produit = lignes.entier(i, 0, 0);
            const qint64 declinaison = lignes.entier(i, 1, 0);
            const qint64 quantite = lignes.entier(i, 2, 0);
            if (declinaison <= 0) {
                stocks.produits.insert(produit, quantite);
            } else {
                stocks.declinaisons.insert(declinaison, quantite);
                if (location >= 0)
                    stocks.emplacements.insert(declinaison, lignes.texteVide(i, location));
            }
        }
    } catch (const std::exception& erreur) {
        _debug->erreur(traduire(QStringLiteral("workers.erreur_prechargement_stocks"), {{QStringLiteral("erreur"), texteErreur(erreur)}}), sourceLectureProduit,
                       std::nullopt, texteErreur(erreur));
        stocks = StocksProduitsMysql();
    }
    co_return stocks;
}

// --- Product-to-shop rows -----------------------------------------------------------------------

QCoro::Task<QList<Ligne>> WorkerProduitMysql::recupererProductShopBDD()
{
    using namespace produit_mysql_lecture;
    QList<Ligne> lignesShop;
    try {
        const QString sql = QStringLiteral("SELECT `id_product`, `id_shop`, `active`, `visibility`, `available_for_order`, "
                                           "`show_price`, `online_only`, `price`, `wholesale_price`, `id_category_default`, "
                                           "`id_tax_rules_group` FROM %1 ORDER BY `id_product`, `id_shop`")
                                .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("product_shop")));
        const ResultatMysql resultat =
            co_await HelperWorkerMysql::executerRequeteAvecLogs(_connexion, sql, _debug, sourceLectureProduit);
        const LignesIndexees& l = resultat.lignes();
        lignesShop.reserve(l.taille());
        for (qsizetype i = 0; i < l.taille(); ++i) {
            Ligne ligne;
            ligne.inserer(QStringLiteral("id_product"), entierLecture(l.valeur(i, 0), 0));
            ligne.inserer(QStringLiteral("id_shop"), entierLecture(l.valeur(i, 1), 0));
            ligne.inserer(QStringLiteral("active"), entierLecture(l.valeur(i, 2), 1));
            ligne.inserer(QStringLiteral("visibility"), texteLecture(l.valeur(i, 3)).value_or(QStringLiteral("both")));
            ligne.inserer(QStringLiteral("available_for_order"), entierLecture(l.valeur(i, 4), 1));
            ligne.inserer(QStringLiteral("show_price"), entierLecture(l.valeur(i, 5), 1));
            ligne.inserer(QStringLiteral("online_only"), entierLecture(l.valeur(i, 6), 0));
            ligne.inserer(QStringLiteral("price"), reelLecture(l.valeur(i, 7)));
            ligne.inserer(QStringLiteral("wholesale_price"), reelLecture(l.valeur(i, 8)));
            ligne.inserer(QStringLiteral("id_category_default"), entierLecture(l.valeur(i, 9), 0));
            ligne.inserer(QStringLiteral("id_tax_rules_group"), entierLecture(l.valeur(i, 10), 0));
            lignesShop.append(std::move(ligne));
        }
    } catch (const std::exception& erreur) {
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_recuperation_donnees"),
                                {{QStringLiteral("details"), QStringLiteral("product_shop: ") + texteErreur(erreur)}}),
                       sourceLectureProduit, std::nullopt, texteErreur(erreur));
        lignesShop.clear();
    }
    co_return lignesShop;
}
