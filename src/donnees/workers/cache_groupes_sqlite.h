#pragma once
// The table work shared by the attribute and feature caches, which keep the same shape of
// data: groups with per-language names and shop links, values with per-language texts, and
// one load marker per group. Each cache describes its tables once; the entities are built by
// the caches themselves.
#include "donnees/workers/base_sqlite.h"
#include "plateforme/map_ordonnee.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class ServiceDebug;

struct TablesGroupes {
    QString source;                  // log source of the cache
    QString tableGroupe;             // ps_attribute_group
    QString colonneGroupe;           // id_attribute_group
    QStringList colonnesGroupe;
    QString tableGroupeLang;
    QStringList colonnesGroupeLang;  // key columns first
    QString tableGroupeShop;
    QString tableValeur;
    QString aliasValeur;             // "a", "fv"
    QString colonneValeur;
    QStringList colonnesValeur;      // selected by the value preload, in that order
    QString ordreValeurs;            // order of the values within a group
    QString tableValeurLang;
    QStringList colonnesValeurLang;  // key columns first
    QString tableMarqueurs;
    QStringList tablesAVider;        // emptied in this order
};

class CacheGroupesSqlite {
public:
    // Rows gathered for a list of groups; a failed preload leaves its part empty.
    struct Prechargements {
        QHash<qint64, QList<Ligne>> traductions;        // by group, ascending language
        QHash<qint64, QList<Ligne>> valeurs;            // by group, in the value order
        QHash<qint64, QList<Ligne>> traductionsValeurs; // by value, ascending language
        QHash<qint64, QList<qint64>> shopIds;           // by group, ascending
    };

    CacheGroupesSqlite(std::shared_ptr<BaseSqlite> base, std::shared_ptr<ServiceDebug> debug, TablesGroupes tables);

    const TablesGroupes& tables() const { return _tables; }

    QCoro::Task<Prechargements> precharger(QList<qint64> idsGroupes);

    QCoro::Task<qint64> compter();
    // The given groups without any value or whose first value has no translation; the given
    // list whole on failure.
    QCoro::Task<QList<qint64>> lireSansTraductions(QList<qint64> idsGroupes);

    // Load markers. Reads answer false on failure; writes drop their failure.
    QCoro::Task<bool> sontSynchronises(QList<qint64> idsGroupes);
    QCoro::Task<bool> sontTousSynchronises();
    QCoro::Task<> marquer(QList<qint64> idsGroupes);
    QCoro::Task<> demarquer(qint64 idGroupe);

    // After a save of the complete set: deletes the groups and group translations, then (when
    // values were listed) the values and value translations, that the set does not hold.
    QCoro::Task<> supprimerObsoletes(QList<qint64> idsGroupes, QList<qint64> idsValeurs);

    // Replaces a whole link table in one transaction; an empty list changes nothing. A failure
    // is logged with the prefix and not passed on.
    QCoro::Task<> remplacerLiens(QString table, QString colonneId, QList<Ligne> lignes, QString prefixe);

    QCoro::Task<> modifierChampGroupe(qint64 idGroupe, QString colonne, QVariant valeur);
    QCoro::Task<> modifierChampTraductionGroupe(qint64 idGroupe, qint64 idLangue, QString colonne, QVariant valeur);
    QCoro::Task<> modifierChampValeur(qint64 idValeur, QString colonne, QVariant valeur);
    QCoro::Task<> modifierChampTraductionValeur(qint64 idValeur, qint64 idLangue, QString colonne, QVariant valeur);
    QCoro::Task<> modifierShopIds(qint64 idGroupe, QList<qint64> shopIds);

    QCoro::Task<> supprimerGroupes(QList<qint64> idsGroupes);
    QCoro::Task<> supprimerValeurs(QList<qint64> idsValeurs);
    QCoro::Task<> viderTout();

private:
    std::shared_ptr<BaseSqlite> _base;
    std::shared_ptr<ServiceDebug> _debug;
    TablesGroupes _tables;
};
