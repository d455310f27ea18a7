#pragma once
// The local cache of the shop's attribute groups and values: names per language, shop links
// and one load marker per group. Keeps no memory cache.
#include "donnees/workers/sqlite/base_sqlite.h"
#include "donnees/workers/sqlite/cache_groupes_sqlite.h"
#include "entites/groupe_attribut.h"
#include "plateforme/map_ordonnee.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class ServiceDebug;

class WorkerAttributSqlite {
public:
    WorkerAttributSqlite(std::shared_ptr<BaseSqlite> base, std::shared_ptr<ServiceDebug> debug);

    // Every group by ascending id, names in the language (1 when absent); filtered by shop only
    // when a non-zero shop id is given and shop links exist.
    QCoro::Task<QList<GroupeAttribut>> lireGroupes(std::optional<qint64> idLangue = std::nullopt,
                                                   std::optional<qint64> idShop = std::nullopt);
    // Names in language 1.
    QCoro::Task<std::optional<GroupeAttribut>> lireGroupeParId(qint64 idGroupe);
    QCoro::Task<qint64> compterGroupes();
    QCoro::Task<QList<qint64>> lireGroupesSansTraductions(QList<qint64> idsGroupes);
    // Distinct positive group ids of the stored values among these; empty on failure (logged).
    QCoro::Task<QList<qint64>> lireIdsGroupesDepuisValeursAttributs(QList<qint64> idsValeurs);
    // The given ids not stored, in order; all of them on failure (logged).
    QCoro::Task<QList<qint64>> lireValeursAttributsManquantes(QList<qint64> idsValeurs);

    QCoro::Task<bool> sontGroupesSynchronises(QList<qint64> idsGroupes);
    QCoro::Task<bool> sontTousGroupesSynchronises();
    QCoro::Task<> marquerGroupesSynchronises(QList<qint64> idsGroupes);
    QCoro::Task<> demarquerGroupesSynchronises(qint64 idGroupe);

    // Groups with their translations, values and shop links (shop 1 when none); deletes nothing.
    QCoro::Task<> sauvegarderGroupes(QList<GroupeAttribut> groupes);
    // Saves the complete set, then deletes the groups and values it does not hold.
    QCoro::Task<> synchroniserGroupes(QList<GroupeAttribut> groupes);
    // Replace the whole link table with the links fetched from the shop (maps with the id
    // column and id_shop); failures are logged, not passed on.
    QCoro::Task<> synchroniserAttributeGroupShop(QList<Ligne> liens);
    QCoro::Task<> synchroniserAttributeShop(QList<Ligne> liens);

    // Single-field edits; the column must be one of the table's columns.
    QCoro::Task<> modifierChampGroupe(qint64 idGroupe, QString colonne, QVariant valeur);
    QCoro::Task<> modifierChampTraductionGroupe(qint64 idGroupe, qint64 idLangue, QString colonne, QVariant valeur);
    QCoro::Task<> modifierChampValeur(qint64 idValeur, QString colonne, QVariant valeur);
    QCoro::Task<> modifierChampTraductionValeur(qint64 idLangue, qint64 idValeur, QString colonne, QVariant valeur);
    QCoro::Task<> modifierShopIdsGroupe(qint64 idGroupe, QList<qint64> shopIds);

    QCoro::Task<> supprimerGroupes(QList<qint64> idsGroupes);
    QCoro::Task<> supprimerValeurs(QList<qint64> idsValeurs);
    QCoro::Task<> viderTout();

private:
    std::shared_ptr<BaseSqlite> _base;
    std::shared_ptr<ServiceDebug> _debug;
    CacheGroupesSqlite _cache;
};
