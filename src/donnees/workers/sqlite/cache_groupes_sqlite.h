#pragma once
// The table work shared by the attribute and feature caches, which keep the same shape of
// data: groups with per-language names and shop links, values with per-language texts, and
// one load marker per group. Each worker describes its tables once and builds its own
// entities from the rows read here.
#include "donnees/workers/sqlite/base_sqlite.h"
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

struct TablesGroupes {
    QString source;                  // log source of the cache
    QString cleErreurSauvegarde;     // message of a failed save
    QString cleErreurSynchronisation; // message of a failed synchronisation
    QString tableGroupe;             // ps_attribute_group
    QString aliasGroupe;             // "ag"
    QString colonneGroupe;           // id_attribute_group
    QStringList colonnesGroupe;      // selected by the group reads, in that order
    QString tableGroupeLang;
    QString aliasGroupeLang;         // "agl"
    QStringList colonnesGroupeLang;  // key columns first, then the texts the group reads select
    QString tableGroupeShop;
    QString aliasGroupeShop;         // "ags"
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

    // The group rows with their texts in the language, by ascending id; filtered by shop only
    // when a non-zero shop id is given and shop links exist.
    QCoro::Task<QList<Ligne>> lireLignes(qint64 idLangue, std::optional<qint64> idShop);
    // The row of one group with its texts in language 1.
    QCoro::Task<std::optional<Ligne>> lireLigne(qint64 idGroupe);
    // The rows that go with these group rows.
    QCoro::Task<Prechargements> precharger(QList<Ligne> lignesGroupes);

    QCoro::Task<qint64> compter();
    // The given groups without any value or whose first value has no translation; the given
    // list whole on failure (logged).
    QCoro::Task<QList<qint64>> lireSansTraductions(QList<qint64> idsGroupes);

    // Load markers. Reads answer false on failure; writes drop their failure. Failures are
    // logged as warnings.
    QCoro::Task<bool> sontSynchronises(QList<qint64> idsGroupes);
    QCoro::Task<bool> sontTousSynchronises();
    QCoro::Task<> marquer(QList<qint64> idsGroupes);
    QCoro::Task<> demarquer(qint64 idGroupe);

    // The statements that write a set of groups, in one batch; an empty batch changes nothing.
    // A failure is logged and passed on.
    QCoro::Task<> sauvegarder(QList<Instruction> lot);
    // Saves the complete set, then deletes the groups and group translations, and (when values
    // were listed) the values and value translations, that the set does not hold. A failure is
    // logged and passed on.
    QCoro::Task<> synchroniser(QList<Instruction> lot, QList<qint64> idsGroupes, QList<qint64> idsValeurs);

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
    QCoro::Task<> supprimerObsoletes(QList<qint64> idsGroupes, QList<qint64> idsValeurs);

    std::shared_ptr<BaseSqlite> _base;
    std::shared_ptr<ServiceDebug> _debug;
    TablesGroupes _tables;
};
