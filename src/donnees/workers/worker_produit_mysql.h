#pragma once
// The products and combinations of the shop's database: their table writes, and the preload
// of combination attribute ids the product list read runs. Built for one operation with the
// open connection, the table prefix (checked) and the debug log; logs under
// "WorkerProduitMysql". What a worker learns of the schema it writes to (the columns and the
// tables an older or a newer shop lacks) is kept for the rest of its life; the missing optional
// columns and tables are shared with every product worker on the same connection.
#include "entites/declinaison_produit.h"
#include "entites/produit.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class ColonnesAbsentes;
class ConnexionMysql;
class ServiceDebug;
class TransactionMysql;
struct TablesChampsMysql;

class WorkerProduitMysql {
public:
    WorkerProduitMysql(std::shared_ptr<ConnexionMysql> connexion, QString prefixe, std::shared_ptr<ServiceDebug> debug);

    // --- Products ---------------------------------------------------------------------------

    // Writes the columns the change set names (field names such as "prix", "reference",
    // "nom"), in order: the base row, the shop row of `idShop` (1 when none) followed by the
    // base row's price columns when prices changed, then the product's translations for that
    // shop when a translated field changed. Without a change set, or an empty one, every base
    // and shop column and no translation. Columns an older shop lacks (`low_stock_threshold`,
    // `low_stock_alert`) are left out. Failure: "❌ Erreur modification batch produit #…".
    QCoro::Task<> modifierProduitComplet(Produit produit, std::optional<QStringList> champsModifies = std::nullopt,
                                         std::optional<qint64> idShop = std::nullopt);
    // The upsert of each record's language row (the rows of shop 1 where the table is per shop),
    // without the optional columns this shop lacks; an empty rewritten URL takes the name's slug.
    QCoro::Task<> sauvegarderTraductionsProduits(QList<ProduitLangue> langues);
    // One field of the product, through the shared single-field update, with these exceptions:
    // "categories" ("[3, 5]") rewrites the product's category links; "location" and
    // "emplacement" write the product's stock row too, where the shop keeps locations there; an
    // optional translated column this shop lacks is not written (nor is anything logged).
    QCoro::Task<> modifierProduitParChamp(qint64 idProduit, QString champ, QString valeur,
                                          std::optional<qint64> idLangue = std::nullopt);
    // Replaces the product's feature links as one transaction; a link with value id 0 and a
    // text gets a new custom value, one with id 0 and no text is dropped.
    QCoro::Task<> modifierCaracteristiquesProduit(QList<CaracteristiqueProduit> caracteristiques, qint64 idProduit);
    // For each shop in order: the shop row (an existing one is kept) and the product-level stock
    // row with `stock` (likewise kept). A failure stops at that shop.
    QCoro::Task<> associerProduitABoutiques(qint64 idProduit, QList<qint64> shopIds, bool active,
                                            bool disponibleCommande, bool enLigne, double prix, double prixAchat,
                                            qint64 idCategorieDefaut, bool visibleCatalogue, qint64 stock = 0,
                                            std::optional<qint64> idTaxRulesGroup = std::nullopt);
    // Deletes the shop rows of each shop in order; the stock rows stay.
    QCoro::Task<> dissocierProduitDeBoutiques(qint64 idProduit, QList<qint64> shopIds);

    // --- Combinations -----------------------------------------------------------------------

    // Writes the columns the change set names ("declinaison_prixAjout", "reference", ...), or
    // every column without one; the location goes through the location write. A column this
    // shop lacks is reported and left out for this call.
    QCoro::Task<> modifierDeclinaisonComplete(DeclinaisonProduit declinaison,
                                              std::optional<QStringList> champsModifies = std::nullopt);
    // The quantity of the combination's row (on shops that keep one there) and of its stock
    // rows; a combination without any stock row gets one for shop 1.
    QCoro::Task<> modifierStockDeclinaison(qint64 idDeclinaison, qint64 idProduit, qint64 quantite);
    // Replaces the combination's attribute values as one transaction.
    QCoro::Task<> modifierAttributsDeclinaison(QList<AttributProduit> attributs, qint64 idDeclinaison);

    // For the product list read: the attribute ids of each combination of those products (of
    // every product without ids), ascending, by ascending combination id. A failing read is
    // logged and gives an empty map.
    QCoro::Task<QMap<qint64, QList<qint64>>> _prechargerAttributsDeclinaisonsIds(
        std::optional<QList<qint64>> idsProduits = std::nullopt);

private:
    // Whether a table of this shop has a column that only some versions have.
    enum class SupportColonne { nonTeste, supportee, nonSupportee };

    QCoro::Task<> _sauvegarderTraductions(QList<ProduitLangue> langues, std::optional<qint64> idShop);
    QCoro::Task<> _modifierCategoriesProduit(qint64 idProduit, QString valeur);
    // Inside the feature-link job; the new value's id.
    qint64 _creerValeurCaracteristiquePersonnalisee(TransactionMysql& t, qint64 idFeature, const QString& valeur);
    QCoro::Task<> _modifierLocationDeclinaison(qint64 idDeclinaison, qint64 idProduit, QString location);
    // The product-level stock row's location; false when this shop has no such column.
    QCoro::Task<bool> _modifierLocationStock(QString location, qint64 idProduit, qint64 idDeclinaison);
    static const TablesChampsMysql& _tablesChamps();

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
};
