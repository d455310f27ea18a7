#pragma once
// The local cache of the shop's categories: the tree rows, their texts per shop and language,
// and their shop links. Keeps no memory cache.
#include "donnees/workers/sqlite/base_sqlite.h"
#include "entites/categorie.h"
#include "plateforme/map_ordonnee.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class ServiceDebug;
class ServiceShopTables;

class WorkerCategorieSqlite {
public:
    // Looks ServiceShopTables up in the service locator.
    WorkerCategorieSqlite(std::shared_ptr<BaseSqlite> base, std::shared_ptr<ServiceDebug> debug);

    // Every category in nested-set order with its translations (of the shop when one is given)
    // and shop ids; filtered by shop when a non-zero shop id is given and links exist. Empty
    // (logged) on failure.
    QCoro::Task<QList<Categorie>> lireCategories(std::optional<qint64> idShop = std::nullopt);
    // Nothing (logged) on failure.
    QCoro::Task<std::optional<Categorie>> lireCategorieParId(qint64 idCategorie);
    QCoro::Task<QList<Categorie>> lireCategoriesParIds(QList<qint64> idsCategories);
    // 0 (logged as a warning) on failure.
    QCoro::Task<qint64> compterCategories();
    // At most 20 rows {id_category, id_parent, level_depth, active, nom}, by name, whose name in
    // the language matches the term (case-insensitive), the category 1 excepted: the name in
    // that shop, or in any shop without one (the first matching name, once per category).
    // A failure is logged and passed on: no row is not the same as no answer.
    QCoro::Task<QList<Ligne>> rechercherCategories(std::optional<qint64> idShop, qint64 idLangue, bool exacte,
                                                   QString terme);

    QCoro::Task<> sauvegarderCategories(QList<Categorie> categories);
    // Saves the complete set, then deletes the categories it does not hold.
    QCoro::Task<> synchroniserCategories(QList<Categorie> categories);
    QCoro::Task<> synchroniserToutesTraductionsCategories(QList<CategorieLang> traductions);
    // Links {id_category, id_shop, position}: replaces the whole table (an empty set changes
    // nothing); failures are logged, not passed on.
    QCoro::Task<> synchroniserCategoryShop(QList<Ligne> liens);
    // Adds links; failures are logged, not passed on.
    QCoro::Task<> sauvegarderAssociationsShop(QList<Ligne> liens);

    // Single-field edits; the column must be one of the table's columns.
    QCoro::Task<> modifierChampCategorie(qint64 idCategorie, QString colonne, QVariant valeur);
    QCoro::Task<> modifierChampTraductionCategorie(qint64 idCategorie, qint64 idLangue, qint64 idShop, QString colonne,
                                                   QString valeur);
    QCoro::Task<> modifierShopIdsCategorie(qint64 idCategorie, QList<qint64> shopIds);

    // The listed categories and all their descendants, as the shop deletes them, with their
    // translations and shop links.
    QCoro::Task<> supprimerCategories(QList<qint64> idsCategories);
    QCoro::Task<> viderTout();

private:
    QCoro::Task<QHash<qint64, QList<qint64>>> prechargerShopIdsCategories(QList<qint64> idsCategories);
    QCoro::Task<TraductionsCategorie> obtenirTraductionsCategorie(qint64 idCategorie);
    void journaliser(const QString& cle, const QString& details) const;

    std::shared_ptr<BaseSqlite> _base;
    std::shared_ptr<ServiceDebug> _debug;
    std::shared_ptr<ServiceShopTables> _serviceShopTables;
};
