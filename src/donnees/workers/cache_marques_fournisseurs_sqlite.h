#pragma once
// The table work shared by the brand and supplier caches, which keep the same shape of data:
// an entity table with minimal (name only) and complete rows, a per-language table and a shop
// link table. Each cache describes its tables once and builds its own entities from the rows.
#include "donnees/workers/base_sqlite.h"
#include "plateforme/map_ordonnee.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

class ServiceDebug;
class ServiceShopTables;

struct TablesMarquesFournisseurs {
    QString source;                 // log source of the cache
    QString table;                  // ps_manufacturer
    QString tableLang;
    QString tableShop;
    QString colonneId;              // id_manufacturer
    QString entiteShop;             // kind known to ServiceShopTables
    QString alias;                  // "m"
    QString aliasLang;              // "ml"
    QString aliasShop;              // "ms"
    QStringList colonnes;           // of the entity table
    QStringList colonnesLang;       // id column, id_lang, then the texts
    QString cleMinimales;           // message of a failed minimal save
    QString libelleLiens;           // "marque-boutique"
    bool viderLiensSurListeVide;    // an empty complete link list empties the table
    bool journaliserLiensSynchronises; // a replaced link table is logged at the debug level
    bool journaliserTraductions;    // a failed translation save is logged here
};

class CacheMarquesFournisseursSqlite {
public:
    CacheMarquesFournisseursSqlite(std::shared_ptr<BaseSqlite> base, std::shared_ptr<ServiceDebug> debug,
                                   std::shared_ptr<ServiceShopTables> serviceShopTables,
                                   TablesMarquesFournisseurs tables);

    const TablesMarquesFournisseurs& tables() const { return _tables; }

    // The entity rows joined with their texts in the language, by name; filtered by shop only
    // when a non-zero shop id is given and shop links exist.
    QCoro::Task<QList<Ligne>> lireLignes(qint64 idLangue, std::optional<qint64> idShop);
    // Translation rows and shop ids of many entities; a failure leaves the result empty.
    QCoro::Task<QHash<qint64, QList<Ligne>>> prechargerTraductions(QList<qint64> ids);
    QCoro::Task<QHash<qint64, QList<qint64>>> prechargerShopIds(QList<qint64> ids);

    QCoro::Task<std::optional<Ligne>> lireLigne(qint64 id);
    QCoro::Task<QList<Ligne>> lireTraductions(qint64 id);   // ascending language
    QCoro::Task<QList<qint64>> lireShopIds(qint64 id);      // ascending

    QCoro::Task<qint64> compter();
    // Inserts a name-only row for each record whose id is not stored yet; stops (logged) at the
    // first failure.
    QCoro::Task<> sauvegarderMinimales(QList<Ligne> enregistrements);
    // Complete rows (is_complete 1) in one batch.
    QCoro::Task<> sauvegarderLignes(QList<Ligne> lignes);
    QCoro::Task<> sauvegarderTraductions(QList<Ligne> traductions);
    QCoro::Task<bool> ontToutesCompletes();
    // Adds links; failures are logged, not passed on.
    QCoro::Task<> sauvegarderAssociationsShop(QList<Ligne> liens);
    // Replaces the whole link table; failures are logged, not passed on.
    QCoro::Task<> synchroniserAssociationsShop(QList<Ligne> liens);
    QCoro::Task<> supprimerObsoletes(QList<qint64> idsConserves);

    // Single-field edits; the column must be one of the table's columns ("active" is read as a flag).
    QCoro::Task<> modifierChamp(qint64 id, QString colonne, QVariant valeur);
    QCoro::Task<> modifierChampTraduction(qint64 id, qint64 idLangue, QString colonne, QVariant valeur);
    QCoro::Task<> modifierShopIds(qint64 id, QList<qint64> shopIds);

    // Rows and their translations in one transaction, then their shop links.
    QCoro::Task<> supprimer(QList<qint64> ids);
    QCoro::Task<> viderTout();

private:
    void journaliserSynchronisation(const QString& prefixe, const std::exception& e) const;

    std::shared_ptr<BaseSqlite> _base;
    std::shared_ptr<ServiceDebug> _debug;
    std::shared_ptr<ServiceShopTables> _serviceShopTables;
    TablesMarquesFournisseurs _tables;
};
