/*
 * Builds Produit entities from the SQLite tables: a whole catalogue, one product by id, or plain
 * rows for a search. A product is assembled in two stages: its own row is mapped through column
 * positions resolved once per statement, then its relations, read by separate statements over the
 * id list, are attached by product id. The list read streams rows into the result and runs its
 * joining passes off the UI thread, while the complete read does its statements in one job on the
 * database thread. Both share the SQL of instructionsLecture and the same row readers, several of
 * which take columns by position, so a statement and its reader must change together. Features,
 * translations of a list and images of combinations may fail without losing the product, whereas a
 * failure on product images, combinations or categories ends the read.
 */
#include "donnees/workers/sqlite/worker_produit_sqlite.h"

#include "donnees/workers/sqlite/helper_worker_sqlite.h"
#include "donnees/workers/sqlite/lecture_stricte.h"
#include "donnees/workers/sqlite/lignes_indexees.h"
#include "config/exceptions.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"
#include "services/utils/service_shop_tables.h"

// The relations a product row is built with, each read once over the whole id list.
struct PrechargementsProduits {
    // Keyed by product id like the other three. The ids are held as text, cover first and then by
    // position, and attacherRelations relies on that order to pick the main image.
    QHash<qint64, QList<QString>> images;
    // Each combination stored here already carries its own attributes and image ids, so attaching
    // the list to a product needs no further lookup.
    QHash<qint64, QList<DeclinaisonProduit>> declinaisons;
    // Category ids in the order of their `position` column.
    QHash<qint64, QList<qint64>> categories;
    // Ordered by feature id; a product with two values for one feature has two entries.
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
    // `L`: LignesIndexees or LigneCourante, whichever the rows are read from.
    template <typename L>
    explicit IndicesProduit(const L& l)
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

    // Declared in the order of the initialiser list above, which is the order C++ initialises them
    // in. Pairs such as prixShop and prix, or activeShop and active, let remplirProduitDepuisLigne
    // fall back from a shop-level column to the product's own when the first gives nothing.
    int idProduit, nom, descriptionCourte, description, prixAchatShop, prixAchat, prixShop, prix, poids, largeur,
        hauteur, profondeur, stock, reference, ean13, upc, activeShop, active, disponibleCommande, visibiliteShop,
        visibilite, enLigne, onSale, condition, showPrice, dateAjout, dateModification, dateDisponibilite, idMarque,
        nomMarque, idFournisseur, nomFournisseur, taxeShop, taxe, idCategorieDefaut, nomCategorieDefaut, ecotax,
        unitPriceRatio, fraisPort, unity, location, isbn, supplierReference, seuilStock, alerteStock, virtuel,
        stockAvance, horsStock, personnalisable, fichiers, champsTexte, quantiteMinimale;
};

// Column positions of a translation row (-1: not read, the text stays "").
struct IndicesTraduction {
    // Positions are looked up by column name, so the order of the columns in a translation
    // statement is free, but renaming one without an alias would leave its text empty.
    template <typename L>
    explicit IndicesTraduction(const L& l)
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

    // These stay writable on purpose of use: setting a position to -1 after construction leaves
    // that text out of the rows read, as lireProduitCompletSurConnexion does for three of them.
    int idProduit, idLangue, nom, descriptionCourte, description, url, metaTitre, metaDescription, metaMotsCles,
        disponible, indisponible, livraisonStock, livraisonRupture;
};

// One row of a read, whichever way it is held: the strict typed reads and the raw value of a
// column (-1: not read, nothing).
class LigneLue {
public:
    // Keeps the address of the container, not a copy: `lignes` must outlive this object. The row
    // number is not checked here, so the caller passes one below taille().
    LigneLue(const LignesIndexees& lignes, qsizetype ligne) : _lignes(&lignes), _ligne(ligne) {}
    // Borrows the row being walked, so the object is good only inside the callback that received
    // it. Storing it for later would leave a dangling pointer.
    explicit LigneLue(const LigneCourante& courante) : _courante(&courante) {}

    // The two constructors set one pointer each, and a non-null _courante decides the source in
    // this and the other accessors.
    std::optional<QString> texte(int c) const
    {
        // The namespace has to be spelled out: inside the class, `texte` names this member and
        // hides the free function of the same name. The same holds for entier and reel.
        return _courante ? _courante->texte(c) : lecture_stricte::texte(*_lignes, _ligne, c);
    }
    // The known text matters only for a row being walked. A row held in LignesIndexees ignores
    // `connu` and gives its own text, so the result never depends on the caller having passed one
    // there.
    std::optional<QString> texteOuConnu(int c, const std::optional<QString>& connu) const
    {
        return _courante ? _courante->texteOuConnu(c, connu) : texte(c);
    }
    std::optional<qint64> entier(int c) const
    {
        return _courante ? _courante->entier(c) : lecture_stricte::entier(*_lignes, _ligne, c);
    }
    std::optional<double> reel(int c) const
    {
        return _courante ? _courante->reel(c) : lecture_stricte::reel(*_lignes, _ligne, c);
    }
    // Gives the value without a strict type, for columns whose flag, date or id may be stored in
    // more than one form and is converted by the caller.
    QVariant valeur(int c) const
    {
        // A column that was not selected yields an invalid QVariant, which callers can test with
        // isValid(), and the negative position never reaches the row itself.
        if (c < 0)
            return QVariant();
        return _courante ? _courante->valeur(c) : _lignes->valeur(_ligne, c);
    }

private:
    // Borrowed, and null when the row is read from _courante; _ligne has no meaning in that case.
    const LignesIndexees* _lignes = nullptr;
    qsizetype _ligne = 0;
    // Borrowed, and null when the row is held in _lignes. It is tested first in each accessor.
    const LigneCourante* _courante = nullptr;
};

} // namespace

// The product's own texts (those of the language it was read in), already read.
struct TextesProduit {
    // Filled from Produit::nom, where a missing name has already become an empty text.
    std::optional<QString> nom;
    // Unlike the name, a missing description stays unset here, as it does in Produit.
    std::optional<QString> descriptionCourte;
    std::optional<QString> description;
};

namespace {

// With `connus`, the product's texts already read in this row's language: equal texts share
// their storage rather than being held twice.
ProduitLangue traductionProduitDepuisLigne(const LigneLue& l, const IndicesTraduction& ix,
                                           const TextesProduit* connus = nullptr)
{
    // An empty set of texts replaces a null pointer, so the reads below need no branch of their
    // own. Being static, it is built once and not for each translation row.
    static const TextesProduit aucun;
    const TextesProduit& t = connus ? *connus : aucun;
    ProduitLangue pl;
    // An id that the strict read does not give becomes 0 and the row is still kept. Such a
    // translation is then filed under product 0 by _prechargerTraductionsParProduits.
    pl.idProduit = l.entier(ix.idProduit).value_or(0);
    pl.idLangue = l.entier(ix.idLangue).value_or(0);
    // These three are the texts a Produit carries as well, hence the ones worth sharing. A missing
    // text becomes an empty string, while Produit keeps its descriptions unset in the same case.
    pl.nom = l.texteOuConnu(ix.nom, t.nom).value_or(QString());
    pl.descriptionCourte = l.texteOuConnu(ix.descriptionCourte, t.descriptionCourte).value_or(QString());
    pl.description = l.texteOuConnu(ix.description, t.description).value_or(QString());
    // From here on the columns have no counterpart in TextesProduit, so they are read plainly.
    pl.urlReecrite = l.texte(ix.url).value_or(QString());
    pl.metaTitre = l.texte(ix.metaTitre).value_or(QString());
    pl.metaDescription = l.texte(ix.metaDescription).value_or(QString());
    pl.metaMotsCles = l.texte(ix.metaMotsCles).value_or(QString());
    pl.texteDisponible = l.texte(ix.disponible).value_or(QString());
    pl.texteIndisponible = l.texte(ix.indisponible).value_or(QString());
    pl.delaiLivraisonStock = l.texte(ix.livraisonStock).value_or(QString());
    pl.delaiLivraisonRupture = l.texte(ix.livraisonRupture).value_or(QString());
    return pl;
}

// The raw value goes to convertirVersBool instead of through the strict integer read. The default
// differs by flag: available_for_order and show_price pass true, the other flags read this way
// pass false.
bool drapeauProduit(const LigneLue& l, int c, bool defaut)
{
    return HelperWorkerSqlite::convertirVersBool(l.valeur(c), defaut);
}

// The product's own columns; its relations come from the preloads (attacherRelations).
void remplirProduitDepuisLigne(Produit& p, const LigneLue& l, const IndicesProduit& ix)
{
    // The id has to be set before attacherRelations runs, since it is the key under which the
    // relations are looked up.
    p.idProduit = l.entier(ix.idProduit).value_or(0);
    p.nom = l.texte(ix.nom).value_or(QString());
    p.descriptionCourte = l.texte(ix.descriptionCourte);
    p.description = l.texte(ix.description);
    // Takes the shop's value, then the product's, then 0. The list statement already folds the
    // first two with COALESCE, so this chain serves rows read without the shop columns: with no
    // shop_wholesale_price and a wholesale_price of 10.0, the result is 10.0.
    p.prixAchat = l.reel(ix.prixAchatShop).value_or(l.reel(ix.prixAchat).value_or(0.0));
    p.prix = l.reel(ix.prixShop).value_or(l.reel(ix.prix).value_or(0.0));
    // Starts equal to prix: no tax rate is read at this stage, only the id of the tax rules group
    // further down.
    p.prixTtc = p.prix;
    p.poids = l.reel(ix.poids).value_or(0.0);
    p.largeur = l.reel(ix.largeur).value_or(0.0);
    p.hauteur = l.reel(ix.hauteur).value_or(0.0);
    p.profondeur = l.reel(ix.profondeur).value_or(0.0);
    // The position was settled in IndicesProduit: quantite_stock where the statement selects that
    // alias, otherwise the table's own quantity.
    p.stock = l.entier(ix.stock).value_or(0);
    p.reference = l.texte(ix.reference);
    p.ean13 = l.texte(ix.ean13);
    p.upc = l.texte(ix.upc);
    // Kept as a raw value so that "no value" and "0" stay distinct. A shop value of 0 makes the
    // product inactive even when its own flag is 1; the product's flag counts only when the shop
    // value is invalid, as it is when the column is not selected.
    const QVariant activeShop = l.valeur(ix.activeShop);
    p.active = HelperWorkerSqlite::convertirVersBool(activeShop.isValid() ? activeShop : l.valeur(ix.active), false);
    p.disponibleCommande = drapeauProduit(l, ix.disponibleCommande, true);
    // Ends on "both" when neither column gives a text, which the next line then interprets like a
    // stored value.
    p.visibility = l.texte(ix.visibiliteShop).value_or(l.texte(ix.visibilite).value_or(QStringLiteral("both")));
    // Derived from the visibility just read, so it must follow that assignment.
    p.visibleCatalogue = Produit::visibleDansCatalogue(p.visibility);
    p.enLigne = drapeauProduit(l, ix.enLigne, false);
    p.onSale = drapeauProduit(l, ix.onSale, false);
    p.condition = l.texte(ix.condition).value_or(QStringLiteral("new"));
    p.showPrice = drapeauProduit(l, ix.showPrice, true);
    // A creation date that cannot be parsed is replaced by the moment of the read, so the field is
    // filled in every case, but two reads of such a row give different dates. The two dates that
    // follow stay unset instead.
    p.dateCreation = DateHeure::parserDateSafe(l.valeur(ix.dateAjout)).value_or(DateHeure::maintenant());
    p.dateModification = DateHeure::parserDateSafe(l.valeur(ix.dateModification));
    p.dateDisponibilite = DateHeure::parserDateSafe(l.valeur(ix.dateDisponibilite));
    p.idMarque = l.entier(ix.idMarque);
    p.nomMarque = l.texte(ix.nomMarque);
    p.idFournisseur = l.entier(ix.idFournisseur);
    p.nomFournisseur = l.texte(ix.nomFournisseur);
    // Same fallback as the prices: shop group, then product group, then 0.
    p.idTaxRulesGroup = l.entier(ix.taxeShop).value_or(l.entier(ix.taxe).value_or(0));
    p.idCategorieDefaut = l.entier(ix.idCategorieDefaut);
    p.nomCategorieDefaut = l.texte(ix.nomCategorieDefaut);
    p.ecotax = l.reel(ix.ecotax).value_or(0.0);
    p.unitPriceRatio = l.reel(ix.unitPriceRatio).value_or(0.0);
    p.additionalShippingCost = l.reel(ix.fraisPort).value_or(0.0);
    p.unity = l.texte(ix.unity);
    p.location = l.texte(ix.location);
    p.isbn = l.texte(ix.isbn);
    p.supplierReference = l.texte(ix.supplierReference);
    p.lowStockThreshold = l.entier(ix.seuilStock);
    p.lowStockAlert = drapeauProduit(l, ix.alerteStock, false);
    p.isVirtual = drapeauProduit(l, ix.virtuel, false);
    p.advancedStockManagement = drapeauProduit(l, ix.stockAvance, false);
    // The default is 2 here, unlike the three counters below it that fall back to 0 and the
    // minimal quantity that falls back to 1. A shared default would change products whose column
    // is missing.
    p.outOfStock = l.entier(ix.horsStock).value_or(2);
    p.customizable = l.entier(ix.personnalisable).value_or(0);
    p.uploadableFiles = l.entier(ix.fichiers).value_or(0);
    p.textFields = l.entier(ix.champsTexte).value_or(0);
    p.minimalQuantity = l.entier(ix.quantiteMinimale).value_or(1);
}

// Overwrites the four relations of a product whose idProduit is already set. QHash::value returns
// an empty list for an id the preload does not contain and inserts nothing, so products without a
// relation simply get an empty one and the preloads stay unchanged.
void attacherRelations(Produit& p, const PrechargementsProduits& pre)
{
    p.idCategories = pre.categories.value(p.idProduit);
    p.caracteristiques = pre.caracteristiques.value(p.idProduit);
    p.idsImages = pre.images.value(p.idProduit);
    // first() requires a non-empty list. With images 3 (position 1) and 7 (position 2, cover 1),
    // the statement gives 7 before 3, so the main image is "7". Without images, idImagePrincipale
    // keeps its initial state.
    if (!p.idsImages.isEmpty())
        p.idImagePrincipale = p.idsImages.first();
    p.declinaisons = pre.declinaisons.value(p.idProduit);
}

// The type is tested before the value because toLongLong alone would also turn the text "1" into
// 1.
bool vautEntierUn(const QVariant& v)
{
    return lecture::estTypeEntier(v) && v.toLongLong() == 1;
}

// Widens the test above to the exact text "1". Other spellings such as "01" do not match, and
// neither does an invalid value.
bool estEntierOuTexte1(const QVariant& v)
{
    return vautEntierUn(v) || (v.typeId() == QMetaType::QString && v.toString() == QLatin1String("1"));
}

// A combination from a row of the combinations' statement.
void lireDeclinaisonProduit(const LigneCourante& l, DeclinaisonProduit& d)
{
    // Positions 0 to 19 follow the SELECT list of InstructionsLecture::declinaisons, from
    // id_product_attribute to the computed quantity. Inserting a column in the middle of that list
    // shifts the reads after it without a compile error, so new columns are easiest to add at the
    // end.
    d.idDeclinaison = l.entier(0).value_or(0);
    d.idProduit = l.entier(1).value_or(0);
    d.reference = l.texte(2).value_or(QString());
    d.ean13 = l.texte(3).value_or(QString());
    d.upc = l.texte(4).value_or(QString());
    d.isbn = l.texte(5).value_or(QString());
    d.mpn = l.texte(6).value_or(QString());
    d.prixAjout = l.reel(7).value_or(0.0);
    d.prixAchat = l.reel(8).value_or(0.0);
    d.poids = l.reel(9).value_or(0.0);
    d.ecotax = l.reel(10).value_or(0.0);
    d.impactPrixUnitaire = l.reel(11).value_or(0.0);
    // Accepts an integer 1 or the text "1"; a null column means the combination is not the default
    // one.
    d.estParDefaut = estEntierOuTexte1(l.valeur(12));
    d.referenceFournisseur = l.texte(13).value_or(QString());
    d.emplacement = l.texte(14).value_or(QString());
    d.quantiteMinimale = l.entier(15).value_or(1);
    d.seuilStockBas = l.entier(16).value_or(0);
    // Narrower than default_on above: only an integer 1 counts, so a text "1" reads as false.
    d.alerteStockBas = vautEntierUn(l.valeur(17));
    d.dateDisponibilite = DateHeure::parserDateSafe(l.valeur(18));
    // Already resolved by the statement: the stock row's quantity, then the combination's own,
    // then 0.
    d.stock = l.entier(19).value_or(0);
}

// An attribute of a combination (its id in the first column).
AttributProduit attributDeclinaisonProduit(const LigneCourante& l)
{
    // Column 0 is skipped here because it is the key: the callers read it themselves to file the
    // attribute under its combination.
    AttributProduit a;
    a.idAttribut = l.entier(1).value_or(0);
    a.idGroupeAttribut = l.entier(2).value_or(0);
    // The names come through LEFT JOINs, so an attribute not translated in the requested language
    // still exists, with an empty name.
    a.nomAttribut = l.texte(3).value_or(QString());
    a.nomGroupeAttribut = l.texte(4).value_or(QString());
    a.nomPublicGroupe = l.texte(5).value_or(QString());
    // Stays unset when there is no colour, unlike the names.
    a.couleur = l.texte(6);
    return a;
}

// A feature of a product (its id in the first column).
CaracteristiqueProduit caracteristiqueProduit(const LigneCourante& l)
{
    // As for attributes, column 0 is the key that the caller reads, here the product id.
    CaracteristiqueProduit c;
    c.idFeature = l.entier(1).value_or(0);
    c.idValeurFeature = l.entier(2).value_or(0);
    c.nomFeature = l.texte(3).value_or(QString());
    // Empty when the value has no text in the requested language, as the statement joins that
    // table with a LEFT JOIN.
    c.valeurFeature = l.texte(4).value_or(QString());
    return c;
}

// On the database thread: the rows of one statement.
LignesIndexees lignesSurConnexionProduit(ConnexionSqlite& cx, const QString& sql, const QVariantList& valeurs)
{
    // The column names are taken from the first row, so the container is created only once a row
    // arrives.
    std::optional<LignesIndexees> lignes;
    LignesIndexees::parcourir(cx, sql, valeurs, [&lignes](const LigneCourante& l) {
        if (!lignes)
            lignes.emplace(l.noms());
        // Values are added one at a time, so each column of the row must be added, in the order of
        // the names given at creation.
        for (int c = 0; c < l.nombreColonnes(); ++c)
            lignes->ajouterValeur(l.valeur(c));
    });
    // A statement without rows gives a default-built container. Callers therefore test estVide(),
    // or loop up to taille(), before reading a row.
    return lignes ? std::move(*lignes) : LignesIndexees();
}

// On the database thread: each row of a statement whose "%1" takes the ids, bound after `avant`.
void parcourirIdsSurConnexionProduit(ConnexionSqlite& cx, const QString& sql, const QList<qint64>& ids,
                                     QVariantList avant, const std::function<void(const LigneCourante&)>& ligne)
{
    // `avant` is taken by value so that it can be extended here. The ids come last because the
    // "%1" of these statements stands after their other placeholders: with `avant` {1, 1} and ids
    // {10, 11, 12}, five values are bound and the IN list gets three markers.
    avant.append(HelperWorkerSqlite::valeursIds(ids));
    LignesIndexees::parcourir(cx, sql.arg(HelperWorkerSqlite::marqueurs(ids.size())), avant, ligne);
}

Produit mapperLigneVersProduitAvecImagesEtDeclinaisons(const LignesIndexees& l, qsizetype r, const IndicesProduit& ix,
                                                      const PrechargementsProduits& pre)
{
    // Filling comes before attaching: the relations are found through the idProduit that the first
    // step sets.
    Produit p;
    remplirProduitDepuisLigne(p, LigneLue(l, r), ix);
    attacherRelations(p, pre);
    return p;
}

} // namespace

WorkerProduitSqlite::WorkerProduitSqlite(std::shared_ptr<BaseSqlite> base, std::shared_ptr<ServiceDebug> debug)
    : _base(std::move(base)), _debug(std::move(debug)), _serviceShopTables(obtenirInstance<ServiceShopTables>())
{
}

// Safe to call without a debug service, in which case the message is dropped. The error text is
// passed apart from the message.
void WorkerProduitSqlite::journaliserErreur(const QString& message, const std::optional<QString>& erreur) const
{
    if (_debug)
        _debug->erreur(message, sourceProduit, std::nullopt, erreur);
}

// The texts are built at the first call and shared from then on. Jobs on the database thread use
// them as well as the coroutines; C++ guarantees that a function-local static is initialised once
// even with concurrent callers, and it is const afterwards.
const WorkerProduitSqlite::InstructionsLecture& WorkerProduitSqlite::instructionsLecture()
{
    // The shop-level columns come first, so that products without a shop row take the product
    // row's values.
    static const InstructionsLecture instructions = [] {
        InstructionsLecture i;
        i.compteShops = HelperWorkerSqlite::instructionCompte(QStringLiteral("ps_product_shop"));
        // The "%1" left in this text is the kind of join, not an id list. It is filled just below,
        // so both variants have the same columns and the same six placeholders in the same order.
        const QString liste = selectionProduit(true)
                              + QStringLiteral(" %1 JOIN ps_product_shop ps ON p.id_product = ps.id_product AND ps.id_shop = ?"
                                               " ORDER BY p.reference ASC");
        // LEFT keeps products that have no row for the shop, whose shop-level columns then come
        // from the product through COALESCE.
        i.produits = liste.arg(QStringLiteral("LEFT"));
        // INNER drops products that have no row for the shop, which is the whole shop filter: no
        // WHERE clause is needed.
        i.produitsDuShop = liste.arg(QStringLiteral("INNER"));
        // Sorting by cover before position puts the cover first for each product. The product id
        // is the second column, so readers take their key from position 1.
        i.images = QStringLiteral("SELECT id_image, id_product, position, cover FROM ps_image WHERE id_product IN (%1) "
                                  "ORDER BY id_product, cover DESC, position ASC");
        // The columns are read by position in lireDeclinaisonProduit. COALESCE skips nulls but not
        // zeros: a stock row of 0 gives 0 even if the combination's own quantity is 4, and the 4
        // is used only when there is no stock row or its quantity is null. The shop placeholder
        // comes before the ids.
        i.declinaisons = QStringLiteral("SELECT pa.id_product_attribute, pa.id_product, pa.reference, pa.ean13, pa.upc, pa.isbn, pa.mpn, "
                                        "pa.price, pa.wholesale_price, pa.weight, pa.ecotax, pa.unit_price_impact, pa.default_on, "
                                        "pa.supplier_reference, pa.location, pa.minimal_quantity, pa.low_stock_threshold, "
                                        "pa.low_stock_alert, pa.available_date, COALESCE(sa.quantity, pa.quantity, 0) as quantity "
                                        "FROM ps_product_attribute pa "
                                        "LEFT JOIN ps_stock_available sa ON pa.id_product_attribute = sa.id_product_attribute "
                                        "AND pa.id_product = sa.id_product AND sa.id_shop = ? "
                                        "WHERE pa.id_product IN (%1) ORDER BY pa.id_product, pa.id_product_attribute");
        // Takes the language twice, for the attribute's name and for its group's, ahead of the
        // combination ids. Attributes of one combination come out grouped by attribute group.
        i.attributsDeclinaisons = QStringLiteral("SELECT pac.id_product_attribute, pac.id_attribute, a.id_attribute_group, al.name as nom_attribut, "
                                                 "agl.name as nom_groupe_attribut, agl.public_name as nom_public_groupe, a.color as couleur "
                                                 "FROM ps_product_attribute_combination pac "
                                                 "LEFT JOIN ps_attribute a ON pac.id_attribute = a.id_attribute "
                                                 "LEFT JOIN ps_attribute_lang al ON a.id_attribute = al.id_attribute AND al.id_lang = ? "
                                                 "LEFT JOIN ps_attribute_group_lang agl ON a.id_attribute_group = agl.id_attribute_group AND agl.id_lang = ? "
                                                 "WHERE pac.id_product_attribute IN (%1) "
                                                 "ORDER BY pac.id_product_attribute, a.id_attribute_group, pac.id_attribute");
        // The combination id comes first and is the key; the order by id_image makes the image
        // lists the same from one read to the next.
        i.imagesDeclinaisons = QStringLiteral("SELECT pai.id_product_attribute, pai.id_image FROM ps_product_attribute_image pai "
                                              "WHERE pai.id_product_attribute IN (%1) ORDER BY pai.id_product_attribute, pai.id_image");
        // Here too the key is the second column: id_category is at 0 and id_product at 1.
        i.categories = QStringLiteral("SELECT id_category, id_product FROM ps_category_product WHERE id_product IN (%1) "
                                      "ORDER BY id_product, position ASC");
        // The INNER JOINs drop a feature whose feature or value row is gone, while the LEFT JOINs
        // keep one that merely lacks a translation. The language is bound twice, before the
        // product ids.
        i.caracteristiques = QStringLiteral("SELECT fp.id_product, fp.id_feature, fp.id_feature_value, fl.name as nom_feature, "
                                            "fvl.value as valeur_feature "
                                            "FROM ps_feature_product fp "
                                            "INNER JOIN ps_feature f ON fp.id_feature = f.id_feature "
                                            "LEFT JOIN ps_feature_lang fl ON f.id_feature = fl.id_feature AND fl.id_lang = ? "
                                            "INNER JOIN ps_feature_value fv ON fp.id_feature_value = fv.id_feature_value "
                                            "LEFT JOIN ps_feature_value_lang fvl ON fv.id_feature_value = fvl.id_feature_value AND fvl.id_lang = ? "
                                            "WHERE fp.id_product IN (%1) ORDER BY fp.id_product, fp.id_feature");
        // Read through IndicesTraduction, so here the column names matter and their order does
        // not. All languages are read, not just the requested one.
        i.traductions = QStringLiteral("SELECT id_product, id_lang, name, description_short, description, link_rewrite, meta_title, "
                                       "meta_description, meta_keywords, available_now, available_later, delivery_in_stock, "
                                       "delivery_out_stock FROM ps_product_lang WHERE id_product IN (%1) ORDER BY id_product, id_lang");
        // Product id at 0, shop id at 1: a product present in three shops gives three rows.
        i.shops = QStringLiteral("SELECT id_product, id_shop FROM ps_product_shop WHERE id_product IN (%1) ORDER BY id_product, id_shop");
        return i;
    }();
    return instructions;
}

// Reads the catalogue sorted by reference. The product rows are walked first, then
// completerProduits adds the relations, so an error in the main statement leaves before anything
// is preloaded.
QCoro::Task<QList<Produit>> WorkerProduitSqlite::lireProduits(std::optional<qint64> idLangue, std::optional<qint64> idShop)
{
    // Language 1 and shop 1 stand in when the caller gives none.
    const qint64 langue = idLangue.value_or(1);
    const qint64 shop = idShop.value_or(1);
    // Receives idShop as given and not the value replaced by 1, so that the helper can still tell
    // "no shop asked for" from "shop 1".
    const bool filtrer =
        co_await HelperWorkerSqlite::doitAppliquerFiltreShop(_base, QStringLiteral("ps_product_shop"), idShop);
    const QString& sql = filtrer ? instructionsLecture().produitsDuShop : instructionsLecture().produits;
    // In placeholder order: language and shop of the product's texts, shop of the stock, language
    // and shop of the category name, then shop of ps_product_shop. Five of the six are plain ids,
    // so a swapped pair would bind without error and return wrong rows.
    const QVariantList parametres{langue, shop, shop, langue, shop, shop};
    // Each product is built where its row is read, from the statement itself, in a list sized
    // beforehand: growing it would move every product already built, a fifth of a catalogue's
    // read. The statement gives at most one row per product.
    const QString compte = QStringLiteral("SELECT COUNT(*) FROM ps_product");
    // Only sizes the reservation. It counts the whole table, hence more than needed when the shop
    // filter applies, and a count gone stale by the next statement costs at most a reallocation.
    const qint64 nombre = co_await HelperWorkerSqlite::compter(_base, compte);
    // Shared with the callback, which keeps its own reference to the list for as long as it
    // exists.
    auto produits = std::make_shared<QList<Produit>>();
    produits->reserve(nombre);
    auto indices = std::make_shared<std::optional<IndicesProduit>>();
    const std::function<void(const LigneCourante&)> ligne = [produits, indices](const LigneCourante& courante) {
        // Names are resolved to positions on the first row only; later rows reuse them, which
        // spares some fifty lookups by name per product.
        if (!indices->has_value())
            indices->emplace(courante);
        // emplaceBack returns the new element, and the row is written straight into it with no
        // temporary Produit to move.
        remplirProduitDepuisLigne(produits->emplaceBack(), LigneLue(courante), **indices);
    };
    co_await LignesIndexees::parcourirSur(_base, sql, parametres, ligne);
    // The list can be moved out here because the walk is over and the callback will not touch it
    // again.
    co_return co_await completerProduits(std::move(*produits), langue, shop);
}

// Adds to products whose own columns are already read their relations, translations and shops. The
// number and order of the products are unchanged; the passes match by id, so they do not depend on
// the order of the preloads.
QCoro::Task<QList<Produit>> WorkerProduitSqlite::completerProduits(QList<Produit> produits, qint64 idLangue, qint64 idShop)
{
    // A catalogue's worth of products: the passes over them run off the UI thread.
    auto textes = std::make_shared<QHash<qint64, TextesProduit>>();
    // Capturing locals by reference works because the coroutine is suspended on this co_await,
    // with its frame alive, until the work ends.
    const QList<qint64> ids = co_await calculerHorsFil([&produits, &textes] {
        QList<qint64> liste;
        liste.reserve(produits.size());
        // The product rows carry the texts of idLangue already: its translations share them.
        textes->reserve(produits.size());
        // as_const keeps the loop from detaching the list, which would copy it if its storage were
        // shared.
        for (const Produit& p : std::as_const(produits)) {
            liste.append(p.idProduit);
            // Copying a QString shares its storage, so this map costs references and not second
            // copies of the descriptions.
            textes->insert(p.idProduit, TextesProduit{p.nom, p.descriptionCourte, p.description});
        }
        return liste;
    });

    PrechargementsProduits pre = co_await _prechargerRelations(ids, idLangue, idShop);
    // The map of texts is handed over, since nothing here needs it afterwards. The language must
    // be the one the product rows were read in, otherwise texts would be compared with those of
    // another language.
    auto traductions = co_await _prechargerTraductionsParProduits(ids, std::move(textes), idLangue);
    auto shops = co_await _prechargerShopIdsParProduits(ids);

    // One pass per product over hashes already in memory. Translations and shops are joined here
    // because attacherRelations covers only the four relations of PrechargementsProduits.
    co_return co_await calculerHorsFil([&produits, &pre, &traductions, &shops] {
        for (Produit& p : produits) {
            attacherRelations(p, pre);
            p.langues = traductions.value(p.idProduit);
            p.shopIds = shops.value(p.idProduit);
        }
        // Let go here rather than on the UI thread.
        pre = PrechargementsProduits();
        traductions.clear();
        shops.clear();
        // `produits` is captured by reference, so a plain return would copy it; the move hands the
        // storage on to the caller.
        return std::move(produits);
    });
}

// Reads one product in language 1 and shop 1, with its names and shop-level values from the joined
// statement. An unknown id gives an empty optional, while an error in the product's own statement
// is thrown to the caller.
QCoro::Task<std::optional<Produit>> WorkerProduitSqlite::lireProduitParId(qint64 idProduit)
{
    const QString sql = selectionProduit(false)
                        + QStringLiteral(" LEFT JOIN ps_product_shop ps ON p.id_product = ps.id_product AND ps.id_shop = ?"
                                         " WHERE p.id_product = ?");
    // The six leading values follow the same placeholder order as in lireProduits; the product id
    // of the WHERE clause is the seventh.
    const QVariantList parametres{1, 1, 1, 1, 1, 1, idProduit};
    const LignesIndexees lignes = co_await LignesIndexees::lire(_base, sql, parametres);
    // Leaving here also avoids the relation statements for an id that does not exist.
    if (lignes.estVide())
        co_return std::nullopt;

    const QList<qint64> ids{idProduit};
    const PrechargementsProduits pre = co_await _prechargerRelations(ids, 1, 1);
    Produit produit = mapperLigneVersProduitAvecImagesEtDeclinaisons(lignes, 0, IndicesProduit(lignes), pre);
    // No known texts are passed, so each translation is read on its own, without sharing storage
    // with the product.
    produit.langues = (co_await _prechargerTraductionsParProduits(ids)).value(idProduit);

    const QVariantList parametresShops{idProduit};
    const LignesIndexees shops = co_await LignesIndexees::lire(
        _base, QStringLiteral("SELECT id_shop FROM ps_product_shop WHERE id_product = ? ORDER BY id_shop ASC"), parametresShops);
    for (qsizetype r = 0; r < shops.taille(); ++r)
        produit.shopIds.append(entier(shops, r, 0).value_or(0));
    co_return produit;
}

// Asks only whether a row exists: the selected constant is not read. An error is thrown, so false
// means the product is absent and not that the read failed.
QCoro::Task<bool> WorkerProduitSqlite::contientProduit(qint64 idProduit)
{
    const QVariantList parametres{idProduit};
    const LignesIndexees lignes =
        co_await LignesIndexees::lire(_base, QStringLiteral("SELECT 1 FROM ps_product WHERE id_product = ?"), parametres);
    co_return !lignes.estVide();
}

namespace {

// The product whole as lireProduitComplet reads it, on the database thread; the relations whose
// failure leaves it readable are listed in `echecsIgnores` (the operation and the error).
std::optional<Produit> lireProduitCompletSurConnexion(ConnexionSqlite& cx, qint64 idProduit,
                                                      QList<std::pair<QString, std::string>>& echecsIgnores)
{
    // The same single id serves the product, its texts and its shops.
    const QVariantList parametres{idProduit};
    const LignesIndexees lignes =
        lignesSurConnexionProduit(cx, QStringLiteral("SELECT * FROM ps_product WHERE id_product = ?"), parametres);
    if (lignes.estVide())
        return {};

    // A product without texts gives an empty container; the loop below then does nothing and
    // `langues` stays empty.
    const LignesIndexees textes =
        lignesSurConnexionProduit(cx, QStringLiteral("SELECT * FROM ps_product_lang WHERE id_product = ?"), parametres);
    // Read from the product's own rows, the later and delivery texts stay empty.
    IndicesTraduction indices(textes);
    indices.indisponible = indices.livraisonStock = indices.livraisonRupture = -1;
    QList<ProduitLangue> langues;
    for (qsizetype r = 0; r < textes.taille(); ++r)
        langues.append(traductionProduitDepuisLigne(LigneLue(textes, r), indices));

    // The relations as the list read preloads them, in language 1 and shop 1.
    const QList<qint64> ids{idProduit};
    // Using the list's own statements and row readers keeps a combination, attribute or feature
    // identical whichever way the product was read.
    const WorkerProduitSqlite::InstructionsLecture& instructions = WorkerProduitSqlite::instructionsLecture();
    PrechargementsProduits pre;
    // The id list has one entry, yet the results are keyed by product id as in the list read, so
    // that attacherRelations serves both.
    parcourirIdsSurConnexionProduit(cx, instructions.images, ids, {}, [&pre](const LigneCourante& l) {
        if (const auto idImage = l.entier(0))
            pre.images[l.entier(1).value_or(0)].append(QString::number(*idImage));
    });
    // Collected flat first: the attributes and images are looked up by combination id, and these
    // ids are known only after this walk.
    QList<DeclinaisonProduit> declinaisons;
    // The leading 1 is the shop whose stock is read.
    parcourirIdsSurConnexionProduit(cx, instructions.declinaisons, ids, {1}, [&declinaisons](const LigneCourante& l) {
        lireDeclinaisonProduit(l, declinaisons.emplaceBack());
    });
    // Without combinations the IN list would have no ids, so both statements are skipped.
    if (!declinaisons.isEmpty()) {
        QList<qint64> idsDeclinaisons;
        for (const DeclinaisonProduit& d : std::as_const(declinaisons))
            idsDeclinaisons.append(d.idDeclinaison);
        QHash<qint64, QList<AttributProduit>> attributs;
        parcourirIdsSurConnexionProduit(cx, instructions.attributsDeclinaisons, idsDeclinaisons, {1, 1},
                                        [&attributs](const LigneCourante& l) {
                                            attributs[l.entier(0).value_or(0)].append(attributDeclinaisonProduit(l));
                                        });
        // Declared outside the try block so that the images read before a failure are still
        // attached.
        QHash<qint64, QList<QString>> images;
        try {
            parcourirIdsSurConnexionProduit(cx, instructions.imagesDeclinaisons, idsDeclinaisons, {},
                                            [&images](const LigneCourante& l) {
                                                // Taken raw so that an id stored as an integer or as
                                                // text ends up as the same string.
                                                const QVariant idImage = l.valeur(1);
                                                if (idImage.isValid() && !idImage.toString().isEmpty())
                                                    images[l.entier(0).value_or(0)].append(idImage.toString());
                                            });
        } catch (const std::exception& e) {
            // Recorded and not reported here, as this runs inside the database job; the caller
            // reports it after the job has ended.
            echecsIgnores.append({QStringLiteral("_prechargerImagesDeclinaisons"), texteErreur(e).toStdString()});
        }
        for (DeclinaisonProduit& d : declinaisons) {
            d.attributs = attributs.value(d.idDeclinaison);
            d.idsImages = images.value(d.idDeclinaison);
            // std::move by itself changes nothing: the product id is read for the key before
            // append takes the contents of `d`.
            pre.declinaisons[d.idProduit].append(std::move(d));
        }
    }
    parcourirIdsSurConnexionProduit(cx, instructions.categories, ids, {}, [&pre](const LigneCourante& l) {
        pre.categories[l.entier(1).value_or(0)].append(l.entier(0).value_or(0));
    });
    // A failure leaves the features gathered so far and lets the read go on. The categories just
    // above have no such guard, so their failure ends the whole read.
    try {
        parcourirIdsSurConnexionProduit(cx, instructions.caracteristiques, ids, {1, 1}, [&pre](const LigneCourante& l) {
            pre.caracteristiques[l.entier(0).value_or(0)].append(caracteristiqueProduit(l));
        });
    } catch (const std::exception& e) {
        echecsIgnores.append({QStringLiteral("_prechargerCaracteristiquesParProduits"), texteErreur(e).toStdString()});
    }

    // This row comes from ps_product alone, without the joins of selectionProduit. The mapping
    // therefore uses its fallbacks: price in place of shop_price, and quantity in place of
    // quantite_stock.
    Produit produit = mapperLigneVersProduitAvecImagesEtDeclinaisons(lignes, 0, IndicesProduit(lignes), pre);
    // Set after the mapping, which does not touch the translations.
    produit.langues = langues;
    // Its shops too: a change made for every shop is sent to each of them.
    LignesIndexees::parcourir(cx, QStringLiteral("SELECT id_shop FROM ps_product_shop WHERE id_product = ? ORDER BY id_shop ASC"),
                              parametres, [&produit](const LigneCourante& l) {
                                  produit.shopIds.append(l.entier(0).value_or(0));
                              });
    return produit;
}

} // namespace

// Any standard exception of the job is reported and turned into an empty optional, so a caller
// cannot tell a failed read from an unknown product by the result alone.
QCoro::Task<std::optional<Produit>> WorkerProduitSqlite::lireProduitComplet(qint64 idProduit)
{
    // One job on the database thread rather than one per statement: the queue reads the product
    // whole for every change it sends, and each job is a round trip between threads.
    struct Lecture {
        std::optional<Produit> produit;
        QList<std::pair<QString, std::string>> echecsIgnores;
    };
    // The result travels through this shared object, as the job itself returns a plain QVariant.
    // The job holds a reference too, so the object exists for as long as either side uses it.
    auto lu = std::make_shared<Lecture>();
    std::function<QVariant(ConnexionSqlite&)> travail = [lu, idProduit](ConnexionSqlite& cx) -> QVariant {
        lu->produit = lireProduitCompletSurConnexion(cx, idProduit, lu->echecsIgnores);
        return {};
    };
    try {
        co_await _base->sansTransaction(std::move(travail));
    } catch (const std::exception& e) {
        HelperWorkerSqlite::signalerEchecIgnore(sourceProduit, QStringLiteral("lireProduitComplet"), e, _debug);
        co_return std::nullopt;
    }
    // Runs once the job is over, on what it recorded. The text is wrapped in a runtime_error
    // because signalerEchecIgnore takes an exception.
    for (const auto& [operation, texte] : std::as_const(lu->echecsIgnores))
        HelperWorkerSqlite::signalerEchecIgnore(sourceProduit, operation, std::runtime_error(texte), _debug);
    co_return lu->produit;
}

// The two levels of optional answer two questions: the outer one is empty when `avant` returned
// false and nothing was read, the inner one when the read took place but found no product.
// Exceptions are not caught here, unlike in lireProduitComplet.
QCoro::Task<std::optional<std::optional<Produit>>>
WorkerProduitSqlite::lireProduitCompletApres(qint64 idProduit, std::function<bool(ConnexionSqlite&)> avant)
{
    struct Lecture {
        // Needed besides `produit`, which is empty both when the read was declined and when the
        // product does not exist.
        bool fait = false;
        std::optional<Produit> produit;
        QList<std::pair<QString, std::string>> echecsIgnores;
    };
    auto lu = std::make_shared<Lecture>();
    std::function<QVariant(ConnexionSqlite&)> travail = [lu, idProduit, avant = std::move(avant)](ConnexionSqlite& cx) -> QVariant {
        // `avant` runs first on the same connection and inside the same transaction, so the read
        // that follows sees what it wrote. Returning false skips the read and leaves `fait` false.
        if (!avant(cx))
            return {};
        lu->produit = lireProduitCompletSurConnexion(cx, idProduit, lu->echecsIgnores);
        lu->fait = true;
        return {};
    };
    // The values it lays come from the journal: it takes its turn between recorded changes.
    co_await _base->transactionEntreEnglobantes(std::move(travail));
    if (!lu->fait)
        co_return std::nullopt;
    for (const auto& [operation, texte] : std::as_const(lu->echecsIgnores))
        HelperWorkerSqlite::signalerEchecIgnore(sourceProduit, operation, std::runtime_error(texte), _debug);
    // Wrapped explicitly so that the outer level is set even when the product inside is empty.
    co_return std::optional<std::optional<Produit>>(lu->produit);
}

// A failed count is logged and becomes 0, so 0 does not prove that the table is empty.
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

// Ids are returned as text. An error is passed on to the caller, while an empty category list
// gives an empty result without a query.
QCoro::Task<QStringList> WorkerProduitSqlite::lireIdsProduitsParCategories(QList<qint64> idsCategories)
{
    if (idsCategories.isEmpty())
        co_return QStringList();
    // DISTINCT is needed because a product has one row per category: one filed under both 2 and 3
    // would otherwise come out twice for the list {2, 3}.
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

// Builds one statement whose conditions, joined by OR, depend on the options ticked. The text of
// the statement and the bound values grow side by side, so whatever adds a placeholder must add
// its value at the same step.
QCoro::Task<QList<Ligne>> WorkerProduitSqlite::rechercherProduits(Options options, bool exacte, QString terme,
                                                                 qint64 idLangue, std::optional<qint64> idShop)
{
    const QString recherche = terme.trimmed();
    // A blank term would match nearly everything with LIKE, so it returns no rows at all.
    if (recherche.isEmpty())
        co_return QList<Ligne>();
    // The two lines go together: an exact search binds the trimmed term as is, a partial one binds
    // the pattern from motifContenant and names the backslash as its escape character.
    const QVariant valeur = exacte ? recherche : HelperWorkerSqlite::motifContenant(recherche);
    const QString op = exacte ? QStringLiteral("= ?") : QStringLiteral("LIKE ? ESCAPE '\\'");

    // Option key → condition; the columns are fixed here, only the bound term comes from outside.
    const QList<std::pair<QString, QString>> conditionsPossibles{
        {QStringLiteral("nom"), QStringLiteral("pl.name %1")},
        {QStringLiteral("reference"), QStringLiteral("p.reference %1")},
        {QStringLiteral("ean13"), QStringLiteral("p.ean13 %1")},
        {QStringLiteral("upc"), QStringLiteral("p.upc %1")},
        {QStringLiteral("id_produit"), QStringLiteral("CAST(p.id_product AS TEXT) %1")},
        {QStringLiteral("id_declinaison"), QStringLiteral("CAST(pa.id_product_attribute AS TEXT) %1")},
        {QStringLiteral("ref_fournisseur"), QStringLiteral("(p.supplier_reference %1 OR pa.supplier_reference %1)")},
        {QStringLiteral("description_courte"), QStringLiteral("pl.description_short %1")},
        {QStringLiteral("description"), QStringLiteral("pl.description %1")},
    };
    // The names' language and shop: the product's, then its default category's.
    const QString filtreShop = idShop ? QStringLiteral(" AND pl.id_shop = ?") : QString();
    // The category join has its own filter text because its table alias differs; both use the same
    // shop id.
    const QString filtreShopCategorie = idShop ? QStringLiteral(" AND cl.id_shop = ?") : QString();
    // The joins stand before the WHERE clause in the text, so their values come first. For
    // language 1, shop 2 and the options nom and ref_fournisseur, the final list is 1, 2, 1, 2,
    // then the term three times, then 50.
    QVariantList parametres{idLangue};
    if (idShop)
        parametres.append(*idShop);
    parametres.append(idLangue);
    if (idShop)
        parametres.append(*idShop);
    QStringList conditions;
    // The order of this list, not that of the options, sets the order of the conditions and hence
    // of their values.
    for (const auto& [cle, condition] : conditionsPossibles) {
        if (!options.value(cle, false))
            continue;
        // arg replaces each occurrence of "%1", so the supplier reference condition ends up with
        // two placeholders; that is why its value is appended a second time below.
        conditions.append(condition.arg(op));
        parametres.append(valeur);
        if (cle == QLatin1String("ref_fournisseur"))
            parametres.append(valeur);
    }
    // With no known option ticked, the search falls back to the name, which also keeps the
    // parentheses of the WHERE clause from being empty.
    if (conditions.isEmpty()) {
        conditions.append(QStringLiteral("pl.name %1").arg(op));
        parametres.append(valeur);
    }
    // Bound last, for the LIMIT that ends the statement: at most 50 products come back.
    parametres.append(50);
    // Must cover each option whose condition names `pa`, or the statement would refer to a table
    // it does not join. Leaving the join out otherwise avoids one row per combination.
    const bool joindreDeclinaisons =
        options.value(QStringLiteral("id_declinaison"), false) || options.value(QStringLiteral("ref_fournisseur"), false);

    // GROUP BY folds the rows multiplied by the joins into one per product. Without a shop filter
    // several names can exist for one product, and MIN keeps the first in sort order: "Chaise"
    // rather than "Table". The image subquery uses the cover-then-position order of the preloads,
    // so it shows the same main image.
    const QString sql =
        QStringLiteral("SELECT p.id_product, MIN(pl.name) as nom, p.reference, p.ean13, p.id_category_default, "
                       "MIN(cl.name) as nom_categorie, "
                       "(SELECT id_image FROM ps_image WHERE id_product = p.id_product ORDER BY cover DESC, position ASC LIMIT 1) as id_image "
                       "FROM ps_product p "
                       "LEFT JOIN ps_product_lang pl ON p.id_product = pl.id_product AND pl.id_lang = ?%1 "
                       "LEFT JOIN ps_category_lang cl ON p.id_category_default = cl.id_category AND cl.id_lang = ?%2 ")
            .arg(filtreShop, filtreShopCategorie)
        + (joindreDeclinaisons ? QStringLiteral("LEFT JOIN ps_product_attribute pa ON p.id_product = pa.id_product ")
                               : QString())
        + QStringLiteral("WHERE (") + conditions.join(QStringLiteral(" OR "))
        + QStringLiteral(") GROUP BY p.id_product ORDER BY nom ASC LIMIT ?");
    try {
        co_return co_await _base->requete(sql, parametres);
    } catch (const std::exception& e) {
        // Logged and then thrown again, so the caller can tell a failed search from one that found
        // nothing.
        journaliserErreur(QStringLiteral("❌ Erreur recherche produits: ") + texteErreur(e));
        throw;
    }
}

// Legends are read in language 1. An image without a legend row is absent from the map, while one
// whose legend is null is present with an empty text.
QCoro::Task<QMap<qint64, QString>> WorkerProduitSqlite::lireLegendesImages(QList<qint64> idsImages)
{
    QMap<qint64, QString> legendes;
    if (idsImages.isEmpty())
        co_return legendes;
    try {
        // The ids come first and the language after, the reverse of the preloads, because the IN
        // list precedes the language in this statement.
        QVariantList parametres = HelperWorkerSqlite::valeursIds(idsImages);
        parametres.append(1);
        const auto lignes = co_await _base->requete(
            QStringLiteral("SELECT id_image, legend FROM ps_image_lang WHERE id_image IN (%1) AND id_lang = ?")
                .arg(HelperWorkerSqlite::marqueurs(idsImages.size())),
            parametres);
        for (const Ligne& ligne : lignes) {
            const QVariant legende = ligne.valeur(QStringLiteral("legend"));
            // If an image id came back twice, the later row would replace the earlier one. QMap
            // also keeps the result sorted by image id.
            legendes.insert(ligne.valeur(QStringLiteral("id_image")).toLongLong(),
                            legende.isValid() ? legende.toString() : QString());
        }
        co_return legendes;
    } catch (const std::exception& e) {
        const QString texte = texteErreur(e);
        journaliserErreur(traduire(QStringLiteral("erreurs.erreur_lecture_legendes_images"), {{QStringLiteral("erreur"), texte}}),
                          texte);
        // On failure the result is empty, not partial: what was already inserted in `legendes` is
        // dropped.
        co_return QMap<qint64, QString>();
    }
}

// --- Preloads: one statement per relation over the whole id list ---

QCoro::Task<PrechargementsProduits> WorkerProduitSqlite::_prechargerRelations(QList<qint64> idsProduits, qint64 idLangue,
                                                                             qint64 idShop)
{
    // The relations are awaited one after the other. An exception from the images, combinations or
    // categories passes through here and abandons the rest; the features handle their own.
    PrechargementsProduits pre;
    pre.images = co_await _prechargerImagesParProduits(idsProduits);
    pre.declinaisons = co_await _prechargerDeclinaisonsParProduits(idsProduits, idLangue, idShop);
    pre.categories = co_await _prechargerCategoriesParProduits(idsProduits);
    pre.caracteristiques = co_await _prechargerCaracteristiquesParProduits(idsProduits, idLangue);
    co_return pre;
}

QCoro::Task<WorkerProduitSqlite::ParProduit> WorkerProduitSqlite::_prechargerImagesParProduits(QList<qint64> idsProduits)
{
    // Held by a shared pointer so that the callback and this coroutine refer to the same hash. The
    // other preloads follow the same pattern.
    auto images = std::make_shared<ParProduit>();
    if (idsProduits.isEmpty())
        co_return *images;
    const std::function<void(const LigneCourante&)> ligne = [images](const LigneCourante& l) {
        // A row whose image id is not readable is skipped, where a default of 0 would put a false
        // id in the list and possibly make it the main image.
        const auto idImage = l.entier(0);
        if (idImage)
            (*images)[l.entier(1).value_or(0)].append(QString::number(*idImage));
    };
    // The statement has no placeholder ahead of the ids, hence the empty list.
    co_await LignesIndexees::parcourirParIds(_base, instructionsLecture().images, idsProduits, {}, ligne);
    co_return std::move(*images);
}

// Works in three steps: the combinations of all the products are read into a flat list, their
// attributes and images are read by combination id, then each one is completed and filed under its
// product.
QCoro::Task<QHash<qint64, QList<DeclinaisonProduit>>>
WorkerProduitSqlite::_prechargerDeclinaisonsParProduits(QList<qint64> idsProduits, qint64 idLangue, qint64 idShop)
{
    QHash<qint64, QList<DeclinaisonProduit>> declinaisons;
    if (idsProduits.isEmpty())
        co_return declinaisons;
    // A flat list keeps the order of the statement and gives the combination ids in one pass,
    // which a hash by product would not do as directly.
    auto lues = std::make_shared<QList<DeclinaisonProduit>>();
    const std::function<void(const LigneCourante&)> ligne = [lues](const LigneCourante& l) {
        lireDeclinaisonProduit(l, lues->emplaceBack());
    };
    // The shop whose stock is read, bound ahead of the product ids.
    const QVariantList avant{idShop};
    co_await LignesIndexees::parcourirParIds(_base, instructionsLecture().declinaisons, idsProduits, avant, ligne);
    if (lues->isEmpty())
        co_return declinaisons;

    QList<qint64> idsDeclinaisons;
    idsDeclinaisons.reserve(lues->size());
    // Every combination read contributes its id, so both lookups that follow cover the whole list.
    for (const DeclinaisonProduit& d : std::as_const(*lues))
        idsDeclinaisons.append(d.idDeclinaison);
    auto attributs = co_await _prechargerAttributsDeclinaisons(idsDeclinaisons, idLangue);
    auto images = co_await _prechargerImagesDeclinaisons(idsDeclinaisons);

    // A catalogue's combinations: joined off the UI thread.
    co_await executerHorsFil([&declinaisons, &lues, &attributs, &images] {
        // Rows arrive ordered by product and then by combination, so appending in this order
        // leaves each product's combinations sorted by id.
        for (DeclinaisonProduit& d : *lues) {
            d.attributs = attributs.value(d.idDeclinaison);
            d.idsImages = images.value(d.idDeclinaison);
            declinaisons[d.idProduit].append(std::move(d));
        }
        // The entries have been moved from and hold nothing useful any more; clearing here, along
        // with both hashes, leaves that cost off the UI thread too.
        lues->clear();
        attributs.clear();
        images.clear();
    });
    co_return declinaisons;
}

QCoro::Task<QHash<qint64, QList<AttributProduit>>>
WorkerProduitSqlite::_prechargerAttributsDeclinaisons(QList<qint64> idsDeclinaisons, qint64 idLangue)
{
    // Keyed by combination id, not by product id.
    auto attributs = std::make_shared<QHash<qint64, QList<AttributProduit>>>();
    if (idsDeclinaisons.isEmpty())
        co_return *attributs;
    const std::function<void(const LigneCourante&)> ligne = [attributs](const LigneCourante& l) {
        (*attributs)[l.entier(0).value_or(0)].append(attributDeclinaisonProduit(l));
    };
    // The same language twice: once for the attribute's name, once for its group's.
    const QVariantList avant{idLangue, idLangue};
    co_await LignesIndexees::parcourirParIds(_base, instructionsLecture().attributsDeclinaisons, idsDeclinaisons, avant,
                                             ligne);
    co_return std::move(*attributs);
}

// The result is keyed by combination id, although the type is named after products.
QCoro::Task<WorkerProduitSqlite::ParProduit> WorkerProduitSqlite::_prechargerImagesDeclinaisons(QList<qint64> idsDeclinaisons)
{
    auto images = std::make_shared<ParProduit>();
    if (idsDeclinaisons.isEmpty())
        co_return *images;
    // A failure keeps what was gathered: the combinations simply show fewer images.
    try {
        const std::function<void(const LigneCourante&)> ligne = [images](const LigneCourante& l) {
            // Read raw, as in the complete read, so that an integer or a text id gives the same
            // string; null and empty ids are left out.
            const QVariant idImage = l.valeur(1);
            if (!idImage.isValid() || idImage.toString().isEmpty())
                return;
            (*images)[l.entier(0).value_or(0)].append(idImage.toString());
        };
        co_await LignesIndexees::parcourirParIds(_base, instructionsLecture().imagesDeclinaisons, idsDeclinaisons, {},
                                                 ligne);
    } catch (const std::exception& e) {
        // Reported under this method's name, which the complete read reuses for the same relation.
        HelperWorkerSqlite::signalerEchecIgnore(sourceProduit, QStringLiteral("_prechargerImagesDeclinaisons"), e, _debug);
    }
    co_return std::move(*images);
}

QCoro::Task<QHash<qint64, QList<qint64>>> WorkerProduitSqlite::_prechargerCategoriesParProduits(QList<qint64> idsProduits)
{
    // The key is column 1 and the category column 0, following the statement's SELECT list. Lists
    // keep the order of `position` because rows are appended as they come.
    auto categories = std::make_shared<QHash<qint64, QList<qint64>>>();
    if (idsProduits.isEmpty())
        co_return *categories;
    const std::function<void(const LigneCourante&)> ligne = [categories](const LigneCourante& l) {
        (*categories)[l.entier(1).value_or(0)].append(l.entier(0).value_or(0));
    };
    co_await LignesIndexees::parcourirParIds(_base, instructionsLecture().categories, idsProduits, {}, ligne);
    co_return std::move(*categories);
}

QCoro::Task<QHash<qint64, QList<CaracteristiqueProduit>>>
WorkerProduitSqlite::_prechargerCaracteristiquesParProduits(QList<qint64> idsProduits, qint64 idLangue)
{
    // Created before the try block, so the rows gathered before a failure are still there to
    // return.
    auto caracteristiques = std::make_shared<QHash<qint64, QList<CaracteristiqueProduit>>>();
    if (idsProduits.isEmpty())
        co_return *caracteristiques;
    // A failure keeps what was gathered so far; the other products get no features.
    try {
        const std::function<void(const LigneCourante&)> ligne = [caracteristiques](const LigneCourante& l) {
            (*caracteristiques)[l.entier(0).value_or(0)].append(caracteristiqueProduit(l));
        };
        // One language for the feature's name and one for its value's text, both ahead of the
        // product ids.
        const QVariantList avant{idLangue, idLangue};
        co_await LignesIndexees::parcourirParIds(_base, instructionsLecture().caracteristiques, idsProduits, avant, ligne);
    } catch (const std::exception& e) {
        HelperWorkerSqlite::signalerEchecIgnore(sourceProduit, QStringLiteral("_prechargerCaracteristiquesParProduits"), e, _debug);
    }
    co_return std::move(*caracteristiques);
}

// `textesProduits` may be null, in which case nothing is shared and the texts are the same. It
// changes how the strings are stored, not what the translations contain.
QCoro::Task<QHash<qint64, QList<ProduitLangue>>> WorkerProduitSqlite::_prechargerTraductionsParProduits(
    QList<qint64> idsProduits, std::shared_ptr<const QHash<qint64, TextesProduit>> textesProduits, qint64 idLangue)
{
    auto traductions = std::make_shared<QHash<qint64, QList<ProduitLangue>>>();
    if (idsProduits.isEmpty())
        co_return *traductions;
    // A failure keeps what was gathered so far; the products read still carry their own name.
    try {
        // Filled at the first row and kept across calls of the callback, which is why it lives
        // outside the lambda.
        auto indices = std::make_shared<std::optional<IndicesTraduction>>();
        const std::function<void(const LigneCourante&)> ligne = [traductions, indices, textesProduits,
                                                                 idLangue](const LigneCourante& l) {
            if (!indices->has_value())
                indices->emplace(l);
            // Stays null unless the row is in the language the products were read in. With
            // idLangue 1 and product 12 translated in languages 1 and 2, the first row gets the
            // known texts and the second is read plainly.
            const TextesProduit* connus = nullptr;
            // An empty optional is not equal to any number, so a row without a readable language
            // is treated as another language.
            if (textesProduits && (*indices)->idLangue >= 0 && l.entier((*indices)->idLangue) == idLangue) {
                // constFind gives access to the stored texts without copying them; the pointer
                // taken from it stays valid because the hash is const here and held by the
                // callback.
                const auto trouve = textesProduits->constFind(l.entier((*indices)->idProduit).value_or(0));
                if (trouve != textesProduits->cend())
                    connus = &*trouve;
            }
            ProduitLangue pl = traductionProduitDepuisLigne(LigneLue(l), **indices, connus);
            // The id is taken out first, because the next line moves `pl` into the list.
            const qint64 id = pl.idProduit;
            (*traductions)[id].append(std::move(pl));
        };
        co_await LignesIndexees::parcourirParIds(_base, instructionsLecture().traductions, idsProduits, {}, ligne);
    } catch (const std::exception& e) {
        HelperWorkerSqlite::signalerEchecIgnore(sourceProduit, QStringLiteral("_prechargerTraductionsParProduits"), e, _debug);
    }
    co_return std::move(*traductions);
}

QCoro::Task<QHash<qint64, QList<qint64>>> WorkerProduitSqlite::_prechargerShopIdsParProduits(QList<qint64> idsProduits)
{
    // Keyed by product id, with shop ids in ascending order. A product absent from ps_product_shop
    // has no entry, and completerProduits then gives it an empty list.
    auto shops = std::make_shared<QHash<qint64, QList<qint64>>>();
    if (idsProduits.isEmpty())
        co_return *shops;
    // A failure keeps what was gathered so far.
    try {
        const std::function<void(const LigneCourante&)> ligne = [shops](const LigneCourante& l) {
            (*shops)[l.entier(0).value_or(0)].append(l.entier(1).value_or(0));
        };
        co_await LignesIndexees::parcourirParIds(_base, instructionsLecture().shops, idsProduits, {}, ligne);
    } catch (const std::exception& e) {
        // The products are still returned after this report, so an empty shop list can also come
        // from a failed read.
        HelperWorkerSqlite::signalerEchecIgnore(sourceProduit, QStringLiteral("_prechargerShopIdsParProduits"), e, _debug);
    }
    co_return std::move(*shops);
}
