#pragma once
// The shop's products through the web service (or the Admin API addresses): the list read of
// one shop with combinations and stock, the read of one product, product creations, updates,
// shop associations, feature updates and deletions, the combination writes, the stock rows
// ("stock_availables") and the product images. Built for one operation with the debug log and
// the current server; it keeps nothing between calls.
#include "donnees/workers/commun/valeur_champ_distant.h"
#include "entites/produit.h"
#include "entites/serveur.h"
#include "plateforme/map_ordonnee.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class ServiceDebug;

// The values of a product to create, each named after the Produit field it fills.
struct NouveauProduitApi {
    QString nom;
    std::optional<QString> reference;
    std::optional<QString> ean13;
    std::optional<QString> upc;
    double prix = 0.0;
    double prixAchat = 0.0;
    double poids = 0.0;
    double largeur = 0.0;
    double hauteur = 0.0;
    double profondeur = 0.0;
    double ecotax = 0.0;
    double additionalShippingCost = 0.0;
    double unitPriceRatio = 0.0;
    std::optional<QString> unity;
    bool active = true;
    bool disponibleCommande = true;
    bool visibleCatalogue = true;
    std::optional<QString> visibility;
    bool enLigne = false;
    QString condition = QStringLiteral("new");
    std::optional<DateHeure> dateDisponibilite;
    std::optional<QString> location;
    qint64 outOfStock = 2;
    std::optional<qint64> lowStockThreshold;
    bool lowStockAlert = false;
    bool isVirtual = false;
    qint64 customizable = 0;
    qint64 uploadableFiles = 0;
    qint64 textFields = 0;
    bool advancedStockManagement = false;
    qint64 idCategorieDefaut = 2;
    std::optional<QList<qint64>> idCategories;
    std::optional<qint64> idMarque;
    std::optional<qint64> idFournisseur;
    std::optional<qint64> idTaxRulesGroup;
    std::optional<QList<ProduitLangue>> langues;
};

class WorkerProduitApi {
public:
    // (batches answered of that kind, total batches, "stock" or "combination")
    using ProgressionLots = std::function<void(int termine, int total, const QString& type)>;

    WorkerProduitApi(std::shared_ptr<ServiceDebug> debug, Serveur serveur);

    // --- Reads ---

    // The products of shop `idBoutique`, with their combinations and stock: of the categories
    // `idsCategories` when not empty, else of `idCategorie`, else the whole catalogue.
    QCoro::Task<QList<Produit>> recupererProduitsPourBoutiqueAPI(std::optional<qint64> idCategorie, qint64 idBoutique,
                                                                 std::optional<QList<qint64>> idsCategories = std::nullopt,
                                                                 ProgressionLots onBatchProgression = {});
    // None when the shop has no such product.
    QCoro::Task<std::optional<Produit>> recupererProduitParIdAPI(qint64 idProduit);

    // --- Product writes ---

    // The new id; -1 when the web service confirmed without a readable id.
    QCoro::Task<qint64> ajouterProduit(NouveauProduitApi produit);
    // The full update, with `langues` in place of the product's own texts when given. In shop
    // `idShop` when above 0, in each shop of the product for 0, else in its first shop.
    QCoro::Task<> modifierProduit(Produit produit, std::optional<QList<ProduitLangue>> langues = std::nullopt,
                                  std::optional<qint64> idShop = std::nullopt);
    // Has the product read as modifierProduit will in shop `idShop` (above 0) while something
    // else is sent (LectureAnticipeeApi); nothing on an Admin API server.
    void anticiperLectureModification(qint64 idProduit, qint64 idShop) const;
    // Only these fields, written over the product as the shop holds it, read again before
    // each PUT: for a product the local store does not hold. In shop `idShop` when above 0,
    // in each shop of the product for 0, else in the shop's default context.
    QCoro::Task<> modifierChampsProduit(qint64 idProduit, QList<ValeurChampDistant> champs,
                                        std::optional<qint64> idShop);
    // Never fails: false (logged) when the shop did not take it.
    QCoro::Task<bool> associerProduitABoutique(Produit produit, qint64 idBoutique);
    // Custom texts without a value id are created as feature values first.
    QCoro::Task<> modifierCaracteristiquesProduit(QList<CaracteristiqueProduit> caracteristiques, Produit produit);
    // One DELETE after the other; the first refused one ends it with an error naming its id.
    // `idGroupeBoutiques` is the shop group of the known shops, none when no shop is known.
    QCoro::Task<> supprimerProduits(QList<qint64> ids, std::optional<qint64> idGroupeBoutiques);

    // --- Combination writes ---

    QCoro::Task<> modifierDeclinaisonComplete(DeclinaisonProduit declinaison);
    QCoro::Task<> modifierAttributsDeclinaison(QList<AttributProduit> attributs, qint64 idDeclinaison);
    QCoro::Task<> definirDeclinaisonParDefaut(std::optional<qint64> idAncienne, qint64 idNouvelle);
    QCoro::Task<> modifierDeclinaisonParChamp(qint64 idDeclinaison, QString champ, QString valeur);
    QCoro::Task<> ajouterDeclinaisonAPI(QList<AttributProduit> attributs, qint64 idProduit);
    // Never fails: false when the shop did not delete it (the refusal is logged).
    // `idGroupeBoutiques` as for supprimerProduits.
    QCoro::Task<bool> supprimerDeclinaisonAPI(qint64 idDeclinaison, std::optional<qint64> idGroupeBoutiques);

    // --- Stock and images ---

    // The quantity of the product's own stock row, or of the combination's.
    QCoro::Task<> modifierStockProduit(qint64 idProduit, qint64 quantite, std::optional<qint64> idDeclinaison = std::nullopt);
    // The quantity of the product's own stock row as the shop holds it (after a combination's
    // change, the shop's sum of its combinations); none without such a row (logged).
    QCoro::Task<std::optional<qint64>> lireQuantiteProduit(qint64 idProduit);
    // What the product does out of stock (0 refuse orders, 1 accept, 2 the shop's default), on
    // its stock row; that row must exist.
    QCoro::Task<> modifierRuptureStockProduit(qint64 idProduit, int rupture);
    // The new image's id; none (logged) when it could not be sent.
    QCoro::Task<std::optional<qint64>> uploaderImageProduit(qint64 idProduit, QString chemin);
    // True when the image is gone (also when the shop no longer had it).
    QCoro::Task<bool> supprimerImageProduit(qint64 idProduit, qint64 idImage);

    // --- Steps, bodies and sanitisers (reached by the tests) ---

    // The products of one answer, and the combination ids of those that list some.
    struct ProduitsLus {
        QList<Produit> produits;
        QHash<qint64, QList<qint64>> idsDeclinaisons;
    };
    ProduitsLus _parserProduitsDepuisJson(const QString& json) const;
    ProduitsLus _parserProduitsDepuisElements(const QVariantList& items) const;

    // The product document of a creation (no id), an update, a shop association or a feature
    // update. An update without texts writes the language-1 name alone, so the shop keeps its
    // texts. Throws ValidationException for a visibility outside both, catalog, search, none.
    static QString _construireXmlProduitPourCreationOuModification(
        const Produit& valeurs, const std::optional<QList<ProduitLangue>>& langues,
        std::optional<qint64> idProduit = std::nullopt,
        const std::optional<QList<CaracteristiqueProduit>>& caracteristiques = std::nullopt, qint64 idShopDefault = 1);
    static Ligne _construireJsonProduit(const NouveauProduitApi& produit);
    static QString _construireXmlCombination(const QList<AttributProduit>& attributs, qint64 idDeclinaison,
                                             const Ligne& actuelle);
    static QString _construireXmlStockAvailable(qint64 idStock, qint64 idProduit, qint64 idDeclinaison,
                                                const QString& idShop, const QString& idShopGroup, qint64 quantite,
                                                const QString& dependsOnStock, const QString& outOfStock,
                                                const QString& location = QString());

    static QString _tronquer(const QString& texte);
    static QString _sanitiserEan13(const QString& texte);
    static QString _sanitiserIsbn(const QString& texte);
    static QString _sanitiserMeta(const QString& texte, qsizetype longueurMax);
    static QString _formaterDatePourApi(const QString& texte);

private:
    // Product ids of the categories, from the shop's categories.
    QCoro::Task<QStringList> _recupererIdsProduitsDansCategoriesDepuisAPI(QList<qint64> idsCategories);
    QCoro::Task<QList<Produit>> _recupererProduitsParIds(QStringList idsProduits, std::optional<QList<qint64>> idsCategories,
                                                         qint64 idBoutique, ProgressionLots onBatchProgression);
    // The products of a collection read (every shop), built batch by batch as the answers come:
    // each batch's decoded items are let go once its products are built.
    QCoro::Task<ProduitsLus> _lireProduitsParLots(MapOrdonnee<QString, QString> filtres, qsizetype taillePage);
    // The products' combinations with their stock rows and, with `stocksProduits`, each
    // product's own stock row (id_product_attribute 0). A product or combination the shop
    // sends no row for keeps the stock its own read gave.
    QCoro::Task<QList<Produit>> _enrichirProduitsAvecDeclinaisons(ProduitsLus lus, ProgressionLots onBatchProgression,
                                                                  bool stocksProduits);

    // Reads the product as the shop holds it and sends the document by PUT to `url`, with the
    // shop's own default shop.
    QCoro::Task<> _envoyerProduit(Produit produit, std::optional<QList<ProduitLangue>> langues,
                                  std::optional<QList<CaracteristiqueProduit>> caracteristiques, QString url,
                                  QString entite);
    // The URL of a product update: in `idShop` when given, else in its first shop when it has
    // one, else the selected one.
    QString _urlModificationProduit(const Produit& produit, std::optional<qint64> idShop = std::nullopt) const;
    // The URL of a product or combination deletion: in the shop group when one is given, else
    // with no shop parameter. The shop takes "id_shop_group" = "0" for these two as an invalid
    // group: it removes the item, leaves its stock and category rows and answers 500.
    QString _urlSuppressionDansGroupe(const QString& chemin, std::optional<qint64> idGroupeBoutiques) const;

    // The combination as the shop gives it (JSON); fails when the shop has none.
    QCoro::Task<Ligne> _lireDeclinaison(qint64 idDeclinaison);
    // Sets the location of the combination's stock row. With `effacement` (an empty location),
    // a missing row or a row without a location is left as it is.
    QCoro::Task<> _modifierLocationDeclinaisonViaStockAvailable(qint64 idDeclinaison, QString location,
                                                                bool effacement = false);
    // Creates a missing stock row; false when the shop refuses such creations (405).
    QCoro::Task<bool> _creerStockAvailableApi(qint64 idDeclinaison, qint64 idProduit, qint64 quantite);
    // The stock row of the product (of the combination when above 0); none when the shop has none.
    QCoro::Task<std::optional<Ligne>> _lireLigneStockApi(qint64 idProduit, qint64 declinaison);
    // The row written back with this quantity and out-of-stock value, its other fields kept.
    QCoro::Task<> _ecrireLigneStockApi(Ligne ligne, qint64 idProduit, qint64 declinaison, qint64 quantite, QString rupture);

    std::shared_ptr<ServiceDebug> _debug;
    Serveur _serveur;
};
