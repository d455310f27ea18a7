#pragma once
// The products and combinations of the shop's database: the product list read with its bulk
// preloads, product creation and deletion, combination creation, deletion and default, and the
// table writes of products and combinations. Built for one operation with the
// open connection, the table prefix (checked) and the debug log; logs under
// "WorkerProduitMysql". What a worker learns of the schema it writes to (the columns and the
// tables an older or a newer shop lacks) is kept for the rest of its life; the missing optional
// columns and tables are shared with every product worker on the same connection.
#include "donnees/workers/mysql/helper_worker_mysql.h"
#include "entites/declinaison_produit.h"
#include "entites/produit.h"

#include "plateforme/date_heure.h"
#include "plateforme/map_ordonnee.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class ColonnesAbsentes;
class ConnexionMysql;
class ServiceDebug;
class TransactionMysql;
struct TraductionsMysql;
struct TablesChampsMysql;

// The values of a product created in the shop's database, named after the Produit fields they
// fill.
struct NouveauProduitMysql {
    QString nom; // for the error message only: the names travel in the translations
    QList<ProduitLangue> langues;
    std::optional<QList<qint64>> shopIds; // shop 1 alone when none
    qint64 idCategorieDefaut = 0;
    double prix = 0.0;
    double prixAchat = 0.0;
    qint64 stock = 0; // the product row's and every stock row's quantity
    bool active = false;
    bool disponibleCommande = false;
    bool enLigne = false;
    bool visibleCatalogue = true;
    std::optional<QString> visibility; // the product and shop rows'; "both" or "none" after visibleCatalogue when none
    std::optional<qint64> idMarque;
    std::optional<qint64> idFournisseur;
    std::optional<qint64> idTaxRulesGroup;
    std::optional<QString> reference;
    std::optional<QString> ean13;
    std::optional<QString> upc;
    std::optional<QString> unity;
    std::optional<QString> location;
    double poids = 0.0;
    double largeur = 0.0;
    double hauteur = 0.0;
    double profondeur = 0.0;
    double ecotax = 0.0;
    double additionalShippingCost = 0.0;
    double unitPriceRatio = 0.0;
    bool lowStockAlert = false;
    bool isVirtual = false;
    bool advancedStockManagement = false;
    std::optional<qint64> lowStockThreshold;
    qint64 outOfStock = 2;
    qint64 customizable = 0;
    qint64 uploadableFiles = 0;
    qint64 textFields = 0;
    QString condition = QStringLiteral("new");
    std::optional<DateHeure> dateDisponibilite;
};

class WorkerProduitMysql {
public:
    // The product's field-to-column maps its one-field updates write through.
    static const TablesChampsMysql& tablesChamps();
    // Which side data a list read brings ("categorie", "logo", "caracteristiques", "attributs"
    // else "declinaisons", "quantity" else "stock"); a missing key is false, others are ignored.
    using OptionsLecture = QHash<QString, bool>;
    // Image id → language id → legend.
    using LegendesImages = QMap<qint64, QMap<qint64, QString>>;

    WorkerProduitMysql(std::shared_ptr<ConnexionMysql> connexion, QString prefixe, std::shared_ptr<ServiceDebug> debug);

    // --- Reads --------------------------------------------------------------------------------

    // The products by descending id, with their translations of the shop (1 when none) and the
    // side data the options ask for. A shop given keeps only the products linked to it and
    // reads its shop row's values. `idsProduitsFiltre` (even empty) decides over
    // `idsCategoriesFiltre`; categories holding no product give an empty list after one
    // statement. The main statement leaves out the optional columns this shop lacks (learned
    // by retry, kept per connection); a failing preload is logged and its side left empty.
    QCoro::Task<QList<Produit>> recupererProduitsBDD(OptionsLecture options, std::optional<qint64> idShop = std::nullopt,
                                                     std::optional<QList<qint64>> idsCategoriesFiltre = std::nullopt,
                                                     std::optional<QList<qint64>> idsProduitsFiltre = std::nullopt);
    // The product with that id (base values, translations of shop 1), none when absent.
    QCoro::Task<std::optional<Produit>> recupererProduitParIdBDD(qint64 idProduit, OptionsLecture options);
    // Every product_shop row by product then shop (id_product, id_shop, active, visibility,
    // available_for_order, show_price, online_only, price, wholesale_price,
    // id_category_default, id_tax_rules_group); empty (logged) on failure.
    QCoro::Task<QList<Ligne>> recupererProductShopBDD();
    // The legends the last image preload of this worker found.
    const LegendesImages& legendesImagesPrechargees() const { return _legendesImages; }

    // --- Creation and deletion ----------------------------------------------------------------

    // The product row (retried without the columns an older or newer shop lacks), its
    // translations for each of its shops, a shop row and a stock row per shop and its default
    // category link, as one transaction: a failure leaves no row of it. The new id.
    QCoro::Task<qint64> ajouterProduit(NouveauProduitMysql produit);
    // Each product's rows of the fourteen product tables, one transaction per product: a
    // failure leaves that product whole and those before it deleted. Image files stay.
    QCoro::Task<> supprimerProduits(QList<qint64> idsProduits);

    // --- Products ---------------------------------------------------------------------------

    // Writes, as one transaction, the columns the change set names ("prix", "reference", "nom"):
    // the base row, the shop rows then the base row's prices (and its active flag when the
    // default shop is among the shops), the translations for those shops when a translated
    // field changed, then, as the shop's save, `date_upd` at the shop's time on the product row
    // and those shop rows, with `indexed` = 0 when an indexed value (name, descriptions, codes,
    // brand, default category) changed. Shops: `idShop` above 0, every shop holding it for 0
    // (none is an error), shop 1 without one. Without a change set, or an empty one, every base
    // and shop column and no translation; a name of the set this update cannot write (other than
    // those written on their own roads: "quantity", "categories"…) fails before anything is
    // written. Columns an older shop lacks (`low_stock_threshold`, `low_stock_alert`) are left
    // out. A product the shop no longer has fails (ErreurSimple "workers.erreur_produit_introuvable")
    // before its translations are written. Failure: "❌ Erreur modification batch produit #…".
    QCoro::Task<> modifierProduitComplet(Produit produit, std::optional<QStringList> champsModifies = std::nullopt,
                                         std::optional<qint64> idShop = std::nullopt);
    // The upsert of each record's language row (the rows of shop 1 where the table is per shop),
    // without the optional columns this shop lacks; an empty rewritten URL takes the name's slug.
    QCoro::Task<> sauvegarderTraductionsProduits(QList<ProduitLangue> langues);
    // One field of the product, one transaction, as the shared single-field update but:
    // "categories" ("[3, 5]") rewrites the links; "location"/"emplacement" write the stock row
    // too where the shop keeps locations there; an optional translated column this shop lacks
    // is not written; "active" reaches the product row for its default shop; the stock brings
    // the physical quantities, any other field dates the product as modifierProduitComplet. With
    // a shop, its rows (shop 0: every shop's). A text for a missing language row fails, unless `facultative`.
    QCoro::Task<> modifierProduitParChamp(qint64 idProduit, QString champ, QString valeur,
                                          std::optional<qint64> idLangue = std::nullopt,
                                          std::optional<qint64> idShop = std::nullopt,
                                          LigneLangueMysql ligneLangue = LigneLangueMysql::exigee);
    // Replaces the product's feature links as one transaction; a link with value id 0 and a
    // text gets a new custom value, one with id 0 and no text is dropped.
    QCoro::Task<> modifierCaracteristiquesProduit(QList<CaracteristiqueProduit> caracteristiques, qint64 idProduit);
    // For each shop in order: the shop row (an existing one is kept) and the product-level stock
    // row with `stock` (likewise kept). A failure stops at that shop.
    QCoro::Task<> associerProduitABoutiques(qint64 idProduit, QList<qint64> shopIds, bool active,
                                            bool disponibleCommande, bool enLigne, double prix, double prixAchat,
                                            qint64 idCategorieDefaut, QString visibility, qint64 stock = 0,
                                            std::optional<qint64> idTaxRulesGroup = std::nullopt);
    // Deletes the shop rows of each shop in order; the stock rows stay.
    QCoro::Task<> dissocierProduitDeBoutiques(qint64 idProduit, QList<qint64> shopIds);

    // --- Combinations -----------------------------------------------------------------------

    // Writes the columns the change set names ("declinaison_prixAjout", "reference", ...), or
    // every column without one; the location goes through the location write. The combination
    // row and, for the columns the shop keeps per shop (prices, weight, ecotax, unit price
    // impact, minimal quantity, low-stock threshold and alert, available date, default flag),
    // its shop rows of `idShop` (above 0), of every shop (0) or of shop 1 (none), as one
    // transaction; a new default takes the mark off the product's other combinations there. A
    // column this shop lacks is reported and left out for this call. A combination the shop no
    // longer has fails ("workers.erreur_declinaison_introuvable").
    QCoro::Task<> modifierDeclinaisonComplete(DeclinaisonProduit declinaison,
                                              std::optional<QStringList> champsModifies = std::nullopt,
                                              std::optional<qint64> idShop = std::nullopt);
    // The quantity of the combination's row (on shops that keep one there) and of its stock
    // rows; a combination without any stock row gets one for shop 1, unless the shop no
    // longer has that combination of that product: then nothing is inserted and it fails
    // ("workers.erreur_declinaison_introuvable"). Then the product's own stock row of each shop
    // or shop group the combination has a row in takes the sum of its combinations' there, and
    // the product's physical quantities follow; all of it one transaction.
    QCoro::Task<> modifierStockDeclinaison(qint64 idDeclinaison, qint64 idProduit, qint64 quantite);
    // The quantity of the product's own stock row (combination 0) in that shop (above 0), else
    // in its first shop: the total the shop keeps of a product with combinations. None without
    // such a row; a failing read fails.
    QCoro::Task<std::optional<qint64>> lireQuantiteProduit(qint64 idProduit, std::optional<qint64> idShop);
    // Replaces the combination's attribute values as one transaction.
    QCoro::Task<> modifierAttributsDeclinaison(QList<AttributProduit> attributs, qint64 idDeclinaison);
    // A new combination of the product with those attribute values (their ids), with a shop row
    // and an empty stock row for each shop of the product (shop 1 when it has none); not the
    // default. One transaction.
    QCoro::Task<> ajouterDeclinaisonBDD(QList<AttributProduit> attributs, qint64 idProduit);
    // The combination's attribute links, stock rows, shop rows and row (its image links stay);
    // one transaction. A missing combination is no failure.
    QCoro::Task<> supprimerDeclinaisonBDD(qint64 idDeclinaison);
    // Makes the combination the product's only default, in the combination and shop tables, as
    // one transaction. A combination of another product (or none) is refused with
    // std::invalid_argument and nothing changes.
    QCoro::Task<> definirDeclinaisonParDefaut(qint64 idDeclinaison, qint64 idProduit);

    // For the product list read: the attribute ids of each combination of those products (of
    // every product without ids), ascending, by ascending combination id. A failing read is
    // logged and gives an empty map.
    QCoro::Task<QMap<qint64, QList<qint64>>> _prechargerAttributsDeclinaisonsIds(
        std::optional<QList<qint64>> idsProduits = std::nullopt);

private:
    // Whether a table of this shop has a column that only some versions have.
    enum class SupportColonne { nonTeste, supportee, nonSupportee };

    // Side data of a list read, grouped by product or combination id.
    struct CategorieProduitMysql {
        qint64 idCategorie = 0;
        QString nom;
        qint64 position = 0;
    };
    struct ImageProduitMysql {
        qint64 idImage = 0;
        qint64 position = 1;
        bool cover = false;
        std::optional<QString> legende;
    };
    struct DetailsDeclinaisonMysql {
        DeclinaisonProduit declinaison; // every field the combination row gives
        QString location;               // the row's own location, where the shop keeps one
    };
    struct StocksProduitsMysql {
        QHash<qint64, qint64> produits;      // product id → quantity
        QHash<qint64, qint64> declinaisons;  // combination id → quantity
        QHash<qint64, QString> emplacements; // combination id → location
    };

    QCoro::Task<QList<qint64>> _recupererIdsProduitsDansCategorie(QList<qint64> idsCategories);
    QCoro::Task<QHash<qint64, QList<CategorieProduitMysql>>> _prechargerToutesLesCategories(
        std::optional<QList<qint64>> idsProduits, std::optional<qint64> idShop);
    QCoro::Task<QHash<qint64, QList<ImageProduitMysql>>> _prechargerToutesLesImages(std::optional<QList<qint64>> idsProduits);
    QCoro::Task<QHash<qint64, QList<CaracteristiqueProduit>>> _prechargerToutesLesCaracteristiques(
        std::optional<QList<qint64>> idsProduits);
    // The combination rows, their per-shop values taken from their row of shop `idShop` (1
    // when none) where they have one.
    QCoro::Task<QHash<qint64, QList<DetailsDeclinaisonMysql>>> _prechargerDetailsDeclinaisons(
        std::optional<QList<qint64>> idsProduits, std::optional<qint64> idShop);
    QCoro::Task<> _appliquerLignesBoutiqueDeclinaisons(QHash<qint64, QList<DetailsDeclinaisonMysql>>& declinaisons,
                                                       std::optional<QList<qint64>> idsProduits, qint64 idShop);
    QCoro::Task<QHash<qint64, QList<QString>>> _prechargerImagesDeclinaisons(std::optional<QList<qint64>> idsProduits);
    QCoro::Task<StocksProduitsMysql> _prechargerTousLesStocks(std::optional<QList<qint64>> idsProduits,
                                                             std::optional<qint64> idShop);
    // "both" and "catalog" (any case), any other text and none: true; "search" and "none": false.
    static bool _convertirVisibiliteCatalogue(const std::optional<QString>& visibility);

    QCoro::Task<> _sauvegarderTraductions(QList<ProduitLangue> langues, std::optional<qint64> idShop);
    // The shops a full update writes (see modifierProduitComplet).
    QCoro::Task<QList<qint64>> _boutiquesAModifier(qint64 idProduit, std::optional<qint64> idShop);
    // The rows of those translations (with `id_shop` when a shop is given), every text column
    // included; an empty rewritten URL takes the name's slug.
    static TraductionsMysql _traductionsProduit(const QList<ProduitLangue>& langues, std::optional<qint64> idShop);
    QCoro::Task<> _modifierCategoriesProduit(qint64 idProduit, QString valeur);
    // Inside the feature-link job; the new value's id.
    qint64 _creerValeurCaracteristiquePersonnalisee(TransactionMysql& t, qint64 idFeature, const QString& valeur);
    // The rows changed.
    QCoro::Task<qint64> _modifierLocationDeclinaison(qint64 idDeclinaison, qint64 idProduit, QString location);
    // The stock row's location: the rows changed, nothing when this shop has no such column.
    QCoro::Task<std::optional<qint64>> _modifierLocationStock(QString location, qint64 idProduit, qint64 idDeclinaison);
    // Every stock row of the product gets `physical_quantity` = `quantity` + `reserved_quantity`,
    // as the shop's back office keeps them (shops without those columns: nothing).
    QCoro::Task<> _accorderQuantitesPhysiques(qint64 idProduit);
    // Fails with HelperWorkerMysql::messageIntrouvable(table, id) when no row of the table
    // (without prefix) matches every column = value condition.
    QCoro::Task<> _verifierLignePresente(QString table, Ligne conditions, qint64 id);

    std::shared_ptr<ConnexionMysql> _connexion;
    std::shared_ptr<ServiceDebug> _debug;
    QString _prefixe;
    // `stock_available`.`location`, written by the product and the combination location writes.
    SupportColonne _locationStockSupportee = SupportColonne::nonTeste;
    // `product_attribute`.`quantity`, which newer shops dropped.
    SupportColonne _quantiteDeclinaisonSupportee = SupportColonne::nonTeste;
    std::shared_ptr<ColonnesAbsentes> _colonnesAbsentes;
    // Whole tables some shops lack (`feature_value_shop`), per connection as the columns are.
    std::shared_ptr<ColonnesAbsentes> _tablesAbsentes;
    // Filled by the image preload of a list read.
    LegendesImages _legendesImages;
};
