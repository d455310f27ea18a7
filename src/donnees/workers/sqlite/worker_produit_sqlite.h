#pragma once
// The local cache of the shop's products: product rows with their translations, shop rows and
// stock, images and legends, combinations with attribute values, images and stock, category
// and feature links, and one load marker per category. Keeps no memory cache.
#include "donnees/workers/sqlite/base_sqlite.h"
#include "entites/lot_produits.h"
#include "entites/produit.h"
#include "plateforme/map_ordonnee.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class LignesIndexees;
struct PrechargementsProduits;
struct TextesProduit;
class ServiceDebug;
class ServiceShopTables;

class WorkerProduitSqlite {
public:
    // Option keys of a product fetch, mapped to the flag columns of the category markers.
    using Options = QHash<QString, bool>;
    // Image id → language id → legend.
    using LegendesImages = QMap<qint64, QMap<qint64, QString>>;

    // Looks ServiceShopTables up in the service locator.
    WorkerProduitSqlite(std::shared_ptr<BaseSqlite> base, std::shared_ptr<ServiceDebug> debug);

    // The statements of lireProduits, in the order it runs them: the count that decides the
    // shop filter, the list of products of every shop or of one shop (bound: language, shop,
    // shop, language, shop, shop), then one preload per relation, whose "%1" takes one "?" per
    // id (bound before the ids: declinaisons the shop, attributsDeclinaisons and
    // caracteristiques the language twice). The benchmark runs them on the raw sqlite3 API.
    struct InstructionsLecture {
        QString compteShops;
        QString produits;
        QString produitsDuShop;
        QString images;
        QString declinaisons;
        QString attributsDeclinaisons;
        QString imagesDeclinaisons;
        QString categories;
        QString caracteristiques;
        QString traductions;
        QString shops;
    };
    static const InstructionsLecture& instructionsLecture();

    // --- Reads ---
    // Every cached product by ascending reference, texts in the language, shop values of the shop
    // (each 1 when absent); filtered by shop only when a shop id is given and shop rows exist.
    QCoro::Task<QList<Produit>> lireProduits(std::optional<qint64> idLangue = std::nullopt,
                                             std::optional<qint64> idShop = std::nullopt);
    // Texts in language 1, shop values of shop 1; nothing when the id is not cached.
    QCoro::Task<std::optional<Produit>> lireProduitParId(qint64 idProduit);
    // Whether the store holds the product's row (one lookup by its key).
    QCoro::Task<bool> contientProduit(qint64 idProduit);
    // Built from the product row alone with every translation row and its shops; nothing when
    // absent or on failure (logged as a warning).
    QCoro::Task<std::optional<Produit>> lireProduitComplet(qint64 idProduit);
    // `avant`, then the product read as lireProduitComplet reads it, in one job and one
    // transaction (undone when either throws, the error passed on). Nothing when `avant`
    // answers false, which it does before writing anything.
    QCoro::Task<std::optional<std::optional<Produit>>> lireProduitCompletApres(qint64 idProduit,
                                                                               std::function<bool(ConnexionSqlite&)> avant);
    // 0 (logged) on failure.
    QCoro::Task<qint64> compterProduits();
    // Distinct ids of the products linked to those categories, ascending, as decimal text.
    QCoro::Task<QStringList> lireIdsProduitsParCategories(QList<qint64> idsCategories);
    // At most 50 rows (id_product, nom, reference, ean13, id_category_default, nom_categorie,
    // id_image), by name, the names in the language and the shop, or in any shop without one
    // (the first, once per product). A failure is logged and passed on: no row is not the same
    // as no answer.
    QCoro::Task<QList<Ligne>> rechercherProduits(Options options, bool exacte, QString terme, qint64 idLangue,
                                                 std::optional<qint64> idShop);
    // Image id → legend in language 1; empty (logged) on failure.
    QCoro::Task<QMap<qint64, QString>> lireLegendesImages(QList<qint64> idsImages);

    // --- Saving and synchronisation ---
    QCoro::Task<> sauvegarderProduits(QList<Produit> produits, qint64 idShop = 1);
    // Saves the fetched set, then deletes the cached products of its scope (every product, or
    // those linked to the categories) that the set does not hold.
    QCoro::Task<> synchroniserProduits(QList<Produit> produits, qint64 idShop,
                                       std::optional<QList<qint64>> idsCategories = std::nullopt);
    // Failures are logged, not passed on.
    QCoro::Task<> synchroniserProductShop(QList<Ligne> lignes);
    // Drops the shop row and the stock rows of that shop for those products: a save for one
    // shop writes them for every product it is given, also for products the shop does not sell.
    QCoro::Task<> retirerProduitsDeBoutique(QList<qint64> idsProduits, qint64 idShop);
    // Failures are logged as warnings, not passed on.
    QCoro::Task<> marquerCategoriesSynchronisees(QList<qint64> idsCategories, Options options);
    // False (logged as a warning) on failure.
    QCoro::Task<bool> sontCategoriesSynchronisees(QList<qint64> idsCategories, Options options);
    QCoro::Task<> supprimerProduits(QList<qint64> idsProduits);
    QCoro::Task<> viderTout();
    // Failures are logged, not passed on.
    QCoro::Task<> sauvegarderLegendesImages(LegendesImages legendes);

    // --- Single-field edits (column names are checked against the table's columns) ---
    QCoro::Task<> modifierChampProduit(qint64 idProduit, QString colonne, QVariant valeur);
    // The same inside a job already running on the database thread.
    static void modifierChampProduitSur(ConnexionSqlite& cx, qint64 idProduit, const QString& colonne, QVariant valeur);
    QCoro::Task<> modifierChampDeclinaison(qint64 idDeclinaison, QString colonne, QVariant valeur);
    static void modifierChampDeclinaisonSur(ConnexionSqlite& cx, qint64 idDeclinaison, const QString& colonne,
                                            QVariant valeur);
    QCoro::Task<> modifierChampTraductionProduit(qint64 idProduit, qint64 idLangue, qint64 idShop, QString colonne,
                                                 QString valeur);
    QCoro::Task<> modifierShopIdsProduit(qint64 idProduit, QList<qint64> idsShops);
    QCoro::Task<> modifierCategoriesProduit(qint64 idProduit, QList<qint64> idsCategories);
    static void modifierCategoriesProduitSur(ConnexionSqlite& cx, qint64 idProduit, const QList<qint64>& idsCategories);

    // What a run of changes reads of one item before changing it, inside its job (see
    // ValeursStockeesProduit); none when the product is not stored.
    static std::optional<ValeursStockeesProduit> lireValeursSur(ConnexionSqlite& cx, qint64 idProduit,
                                                                std::optional<qint64> idDeclinaison, qint64 idLangue,
                                                                qint64 idShop);
    // False (logged) on failure.
    QCoro::Task<bool> modifierLegendeImage(qint64 idImage, QString legende);

private:
    using ParProduit = QHash<qint64, QList<QString>>;

    // The products' relations, translations and shops, attached to the products read.
    QCoro::Task<QList<Produit>> completerProduits(QList<Produit> produits, qint64 idLangue, qint64 idShop);
    // Images, combinations, categories and features of the products, texts in the language.
    QCoro::Task<PrechargementsProduits> _prechargerRelations(QList<qint64> idsProduits, qint64 idLangue, qint64 idShop);
    QCoro::Task<ParProduit> _prechargerImagesParProduits(QList<qint64> idsProduits);
    QCoro::Task<QHash<qint64, QList<DeclinaisonProduit>>>
    _prechargerDeclinaisonsParProduits(QList<qint64> idsProduits, qint64 idLangue = 1, qint64 idShop = 1);
    QCoro::Task<QHash<qint64, QList<AttributProduit>>> _prechargerAttributsDeclinaisons(QList<qint64> idsDeclinaisons,
                                                                                       qint64 idLangue);
    QCoro::Task<ParProduit> _prechargerImagesDeclinaisons(QList<qint64> idsDeclinaisons);
    QCoro::Task<QHash<qint64, QList<qint64>>> _prechargerCategoriesParProduits(QList<qint64> idsProduits);
    QCoro::Task<QHash<qint64, QList<CaracteristiqueProduit>>>
    _prechargerCaracteristiquesParProduits(QList<qint64> idsProduits, qint64 idLangue = 1);
    // With `textesProduits`, the texts of language `idLangue` equal to the product's own share
    // their storage with it.
    QCoro::Task<QHash<qint64, QList<ProduitLangue>>> _prechargerTraductionsParProduits(
        QList<qint64> idsProduits, std::shared_ptr<const QHash<qint64, TextesProduit>> textesProduits = {},
        qint64 idLangue = 0);
    QCoro::Task<QHash<qint64, QList<qint64>>> _prechargerShopIdsParProduits(QList<qint64> idsProduits);

    QCoro::Task<> _insererRelationsProduits(QList<Produit> produits);

    void journaliserErreur(const QString& message, const std::optional<QString>& erreur = std::nullopt) const;

    std::shared_ptr<BaseSqlite> _base;
    std::shared_ptr<ServiceDebug> _debug;
    std::shared_ptr<ServiceShopTables> _serviceShopTables;
};
