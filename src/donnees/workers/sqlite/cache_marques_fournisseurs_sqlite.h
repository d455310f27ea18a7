#pragma once
// The table work shared by the brand and supplier caches, which keep the same shape of data:
// an entity table with minimal (name only) and complete rows, a per-language table and a shop
// link table. Each cache describes its tables once; both kinds of entity are built from what
// it reads by the templates below.
#include "donnees/workers/sqlite/base_sqlite.h"
#include "plateforme/map_ordonnee.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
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
    QString cleLibelleLiens;        // the translation key of "marque-boutique"
    bool viderLiensSurListeVide;    // an empty complete link list empties the table
    bool journaliserLiensSynchronises; // a replaced link table is logged at the debug level
    bool journaliserTraductions;    // a failed translation save is logged here
};

// What the cache holds for one brand or supplier.
struct MarqueFournisseurLu {
    Ligne ligne;
    QList<Ligne> traductions;   // ascending language
    QList<qint64> shopIds;      // ascending
};

// The rows of a list of entities or translations, each made by `ligne` (versMap or a function).
template <typename T, typename F>
QList<Ligne> versLignes(const QList<T>& liste, F ligne)
{
    QList<Ligne> lignes;
    for (const T& element : liste)
        lignes.append(std::invoke(ligne, element));
    return lignes;
}

// A brand or supplier built from what the cache read: the entity from its row, then its
// translations and its shops.
template <typename E>
E construireEntite(const MarqueFournisseurLu& lu)
{
    using Langue = typename decltype(E::langues)::value_type;
    E entite = E::depuisMap(lu.ligne);
    for (const Ligne& traduction : lu.traductions)
        entite.langues.append(Langue::depuisMap(traduction));
    entite.shopIds = lu.shopIds;
    return entite;
}

// Read by id, the row carries no text of its own: the description is that of the first
// translation, "" without one.
template <typename E>
E construireEntiteParId(const MarqueFournisseurLu& lu)
{
    E entite = construireEntite<E>(lu);
    entite.description =
        entite.langues.isEmpty() ? QString() : entite.langues.first().description.value_or(QString());
    return entite;
}

class CacheMarquesFournisseursSqlite {
public:
    CacheMarquesFournisseursSqlite(std::shared_ptr<BaseSqlite> base, std::shared_ptr<ServiceDebug> debug,
                                   std::shared_ptr<ServiceShopTables> serviceShopTables,
                                   TablesMarquesFournisseurs tables);

    // The entity rows joined with their texts in the language, by name, with every translation
    // and shop; filtered by shop only when a non-zero shop id is given and shop links exist. A
    // failed preload of translations or shops leaves them empty.
    QCoro::Task<QList<MarqueFournisseurLu>> lire(qint64 idLangue, std::optional<qint64> idShop);
    // The entity's own row (no text), with every translation and shop.
    QCoro::Task<std::optional<MarqueFournisseurLu>> lireParId(qint64 id);

    // The same built as entities (brands or suppliers).
    template <typename E>
    QCoro::Task<QList<E>> lireEntites(qint64 idLangue, std::optional<qint64> idShop)
    {
        const auto lus = co_await lire(idLangue, idShop);
        QList<E> entites;
        for (const MarqueFournisseurLu& lu : lus)
            entites.append(construireEntite<E>(lu));
        co_return entites;
    }
    template <typename E>
    QCoro::Task<std::optional<E>> lireEntiteParId(qint64 id)
    {
        const auto lu = co_await lireParId(id);
        if (!lu)
            co_return std::nullopt;
        co_return construireEntiteParId<E>(*lu);
    }

    QCoro::Task<qint64> compter();
    // Inserts a name-only row for each record whose id is not stored yet; stops (logged) at the
    // first failure.
    QCoro::Task<> sauvegarderMinimales(QList<Ligne> enregistrements);
    // Complete rows (is_complete 1) in one batch.
    QCoro::Task<> sauvegarderLignes(QList<Ligne> lignes);
    template <typename E>
    QCoro::Task<> sauvegarderEntites(QList<E> entites)
    {
        co_await sauvegarderLignes(versLignes(entites, &E::versMap));
    }
    QCoro::Task<> sauvegarderTraductions(QList<Ligne> traductions);
    // Saves the complete set and its translations, then deletes the rows (and their
    // translations) it does not hold.
    QCoro::Task<> synchroniser(QList<Ligne> lignes, QList<Ligne> traductions);
    // The same for entities and their translations, each translation written by `ligneTraduction`.
    template <typename E, typename L, typename F>
    QCoro::Task<> synchroniserEntites(QList<E> entites, QList<L> traductions, F ligneTraduction)
    {
        co_await synchroniser(versLignes(entites, &E::versMap), versLignes(traductions, ligneTraduction));
    }
    // False when a minimal row is stored, or on failure (logged as a warning).
    QCoro::Task<bool> ontToutesCompletes();
    // Adds links; failures are logged, not passed on.
    QCoro::Task<> sauvegarderAssociationsShop(QList<Ligne> liens);
    // Replaces the whole link table; failures are logged, not passed on.
    QCoro::Task<> synchroniserAssociationsShop(QList<Ligne> liens);

    // Single-field edits; the column must be one of the table's columns ("active" is read as a flag).
    QCoro::Task<> modifierChamp(qint64 id, QString colonne, QVariant valeur);
    QCoro::Task<> modifierChampTraduction(qint64 id, qint64 idLangue, QString colonne, QVariant valeur);
    QCoro::Task<> modifierShopIds(qint64 id, QList<qint64> shopIds);

    // Rows and their translations in one transaction, then their shop links.
    QCoro::Task<> supprimer(QList<qint64> ids);
    QCoro::Task<> viderTout();

private:
    // Runs the batch; a failure is logged when asked, then passed on.
    QCoro::Task<> ecrireLot(QList<Instruction> lot, bool journaliserEchec);
    void journaliser(const QString& cle, const QString& details) const;

    std::shared_ptr<BaseSqlite> _base;
    std::shared_ptr<ServiceDebug> _debug;
    std::shared_ptr<ServiceShopTables> _serviceShopTables;
    TablesMarquesFournisseurs _tables;
};
