#pragma once
// The local cache of the shop's features and feature values: names per language, shop links
// and one load marker per feature. Keeps no memory cache.
#include "donnees/workers/sqlite/base_sqlite.h"
#include "donnees/workers/sqlite/cache_groupes_sqlite.h"
#include "entites/groupe_caracteristique.h"
#include "plateforme/map_ordonnee.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class ServiceDebug;

class WorkerCaracteristiqueSqlite {
public:
    WorkerCaracteristiqueSqlite(std::shared_ptr<BaseSqlite> base, std::shared_ptr<ServiceDebug> debug);

    // Every feature by ascending id, names in the language (1 when absent); filtered by shop
    // only when a non-zero shop id is given and shop links exist.
    QCoro::Task<QList<GroupeCaracteristique>> lireCaracteristiques(std::optional<qint64> idLangue = std::nullopt,
                                                                   std::optional<qint64> idShop = std::nullopt);
    // Names in language 1.
    QCoro::Task<std::optional<GroupeCaracteristique>> lireCaracteristiqueParId(qint64 idCaracteristique);
    QCoro::Task<qint64> compterCaracteristiques();
    QCoro::Task<QList<qint64>> lireCaracteristiquesSansTraductions(QList<qint64> idsCaracteristiques);

    QCoro::Task<bool> sontCaracteristiquesSynchronisees(QList<qint64> idsCaracteristiques);
    QCoro::Task<bool> sontToutesCaracteristiquesSynchronisees();
    QCoro::Task<> marquerCaracteristiquesSynchronisees(QList<qint64> idsCaracteristiques);
    QCoro::Task<> demarquerCaracteristiquesSynchronisees(qint64 idCaracteristique);

    // Features with their translations, values and shop links (shop 1 when none); deletes nothing.
    QCoro::Task<> sauvegarderCaracteristiques(QList<GroupeCaracteristique> caracteristiques);
    // Saves the complete set, then deletes the features and values it does not hold.
    QCoro::Task<> synchroniserCaracteristiques(QList<GroupeCaracteristique> caracteristiques);
    // Replaces the whole link table (maps with id_feature and id_shop); failures are logged only.
    QCoro::Task<> synchroniserFeatureShop(QList<Ligne> liens);

    // Single-field edits; the column must be one of the table's columns.
    QCoro::Task<> modifierChampCaracteristique(qint64 idCaracteristique, QString colonne, QVariant valeur);
    QCoro::Task<> modifierChampTraductionCaracteristique(qint64 idCaracteristique, qint64 idLangue, QString nom);
    QCoro::Task<> modifierChampValeurCaracteristique(qint64 idValeur, QString colonne, QVariant valeur);
    QCoro::Task<> modifierChampTraductionValeurCaracteristique(qint64 idLangue, qint64 idValeur, QString texte);
    QCoro::Task<> modifierShopIdsCaracteristique(qint64 idCaracteristique, QList<qint64> shopIds);

    QCoro::Task<> supprimerCaracteristiques(QList<qint64> idsCaracteristiques);
    QCoro::Task<> supprimerValeursCaracteristiques(QList<qint64> idsValeurs);
    QCoro::Task<> viderTout();

private:
    CacheGroupesSqlite _cache;
};
