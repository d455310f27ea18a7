#pragma once
// The local cache of the shop's suppliers: minimal rows (id and name) written from the shop's
// list of names, complete rows from full records, texts per language, shop links, and the
// suppliers' addresses attached on reads.
#include "donnees/workers/sqlite/base_sqlite.h"
#include "donnees/workers/sqlite/cache_marques_fournisseurs_sqlite.h"
#include "entites/fournisseur.h"
#include "plateforme/map_ordonnee.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class ServiceDebug;

class WorkerFournisseurSqlite {
public:
    // Looks ServiceShopTables up in the service locator.
    WorkerFournisseurSqlite(std::shared_ptr<BaseSqlite> base, std::shared_ptr<ServiceDebug> debug);

    // By name, the description in the language (1 when absent), every translation, shop and
    // live address.
    QCoro::Task<QList<Fournisseur>> lireFournisseurs(std::optional<qint64> idLangue = std::nullopt,
                                                     std::optional<qint64> idShop = std::nullopt);
    QCoro::Task<std::optional<Fournisseur>> lireFournisseurParId(qint64 idFournisseur);
    QCoro::Task<qint64> compterFournisseurs();

    // Records {id_supplier, name}: a row is written only for an id not stored yet.
    QCoro::Task<> sauvegarderFournisseursMinimales(QList<Ligne> enregistrements);
    QCoro::Task<> sauvegarderFournisseurs(QList<Fournisseur> fournisseurs);
    QCoro::Task<> sauvegarderTraductionsFournisseurs(QList<FournisseurLangue> traductions);
    // True when no minimal row is stored.
    QCoro::Task<bool> ontTousFournisseursComplets();
    // Links {id_supplier, id_shop}.
    QCoro::Task<> sauvegarderAssociationsShop(QList<Ligne> liens);
    // Replaces every link with the complete set; an empty set changes nothing.
    QCoro::Task<> synchroniserSupplierShop(QList<Ligne> liens);
    // Saves the complete set and its translations, then deletes the suppliers it does not hold.
    QCoro::Task<> synchroniserFournisseurs(QList<Fournisseur> fournisseurs, QList<FournisseurLangue> traductions);

    QCoro::Task<> modifierChampFournisseur(qint64 idFournisseur, QString colonne, QVariant valeur);
    QCoro::Task<> modifierChampTraductionFournisseur(qint64 idFournisseur, qint64 idLangue, QString colonne,
                                                     QString valeur);
    QCoro::Task<> modifierShopIdsFournisseur(qint64 idFournisseur, QList<qint64> shopIds);
    // A field of the supplier form: the name, the flag, a translated text, or a contact field
    // written into the supplier's live addresses (one "Fournisseur" address is created when it
    // has none, under the id minus the supplier's id: the shop does not hold it yet).
    QCoro::Task<> modifierFournisseurParChamp(qint64 idFournisseur, QString champ, QString valeur,
                                              std::optional<qint64> idLangue = std::nullopt);

    // The suppliers with their texts and shop links; the products that named one as default
    // name none, its live addresses are flagged deleted, as the shop leaves them.
    QCoro::Task<> supprimerFournisseurs(QList<qint64> idsFournisseurs);
    // The products whose default supplier the shop changed, each with its new one (0: none).
    QCoro::Task<> remplacerFournisseursParDefaut(QHash<qint64, qint64> fournisseursParProduit);
    // How many stored products name one of these suppliers as their default.
    QCoro::Task<qint64> compterProduitsDesFournisseurs(QList<qint64> idsFournisseurs);
    QCoro::Task<> viderTout();

private:
    QCoro::Task<> modifierAdresse(qint64 idFournisseur, QString champ, QString valeur);

    std::shared_ptr<BaseSqlite> _base;
    std::shared_ptr<ServiceDebug> _debug;
    CacheMarquesFournisseursSqlite _cache;
};
