#pragma once
// The application's view of the shop's configuration and of the user's selections, for the
// whole process: the languages, shops and tax rules groups as the local store holds them, the
// selected language and shop, the products' default tax rules group, the image type of each
// kind of picture, the shop's default country, the memory caches that entity services keep
// here, two counters pages compare when they become visible, and seven signals telling the
// screens what changed. It reads the local store only; fetching from the shop is the
// configuration and country services' job, which ask it to reload afterwards.
//
//     auto configuration = obtenirInstance<GestionnaireConfiguration>();
//     const QList<Langue> langues = co_await configuration->obtenirLangues();
//     QObject::connect(configuration.get(), &GestionnaireConfiguration::changementBoutiqueStream, ecran, …);
//     co_await configuration->definirBoutiqueSelectionnee(boutique);   // std::nullopt: every shop
//     const double ttc = co_await configuration->calculerPrixTTC(idGroupe, prixHt);
#include "entites/adresse.h"
#include "entites/boutique.h"
#include "entites/categorie.h"
#include "entites/groupe_attribut.h"
#include "entites/groupe_caracteristique.h"
#include "entites/groupe_taxes.h"
#include "entites/langue.h"
#include "entites/pays.h"
#include "entites/prix_special.h"
#include "entites/type_image.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class ServiceDebug;
class WorkerBoutiqueSqlite;
class WorkerConfigSqlite;
class WorkerImageTypeSqlite;
class WorkerLangueSqlite;
class WorkerSqlite;
class WorkerTaxeSqlite;

// Product id → its specific prices by combination.
using PrixSpeciauxParProduit = QMap<qint64, PrixSpeciauxParDeclinaison>;

class GestionnaireConfiguration : public QObject {
    Q_OBJECT
public:
    // Needs the open local database: fails with "erreurs.base_donnees_non_initialisee" otherwise.
    GestionnaireConfiguration(std::shared_ptr<ServiceDebug> debug, std::shared_ptr<WorkerImageTypeSqlite> workerImageType,
                              std::shared_ptr<WorkerLangueSqlite> workerLangue, std::shared_ptr<WorkerTaxeSqlite> workerTaxe,
                              std::shared_ptr<WorkerBoutiqueSqlite> workerBoutique,
                              std::shared_ptr<WorkerSqlite> workerSqlite, QObject* parent = nullptr);
    ~GestionnaireConfiguration() override;

    // --- Held in memory, read and replaced directly ---

    // The selected shop id, 0 for every shop; absent until loaded. The request frame reads it
    // as it stands and never loads it.
    std::optional<int> idBoutiqueSelectionnee;
    // The shop's default country (the country service reads and fills it).
    std::optional<int> idPaysParDefaut;
    // The entity services' caches: each belongs to its service, which reads and replaces it;
    // a change of shop drops the categories, attribute groups, features and specific prices,
    // and viderCacheMemoire drops them all.
    std::optional<QList<Pays>> pays;
    std::optional<QList<Adresse>> adresses;
    std::optional<QList<Categorie>> categories;
    std::optional<QList<GroupeAttribut>> groupesAttributs;
    std::optional<QList<GroupeCaracteristique>> caracteristiques;
    std::optional<PrixSpeciauxParProduit> prixSpeciaux;

    // +1 at each viderCacheMemoire; +1 at each change of the selected shop.
    int compteurCache() const { return _compteurCache; }
    int compteurBoutique() const { return _compteurBoutique; }

    // --- Loading ---

    // Start-up: the three image type names, the products' tax rules group, the selected shop
    // and the default country from their settings. A failure is logged and passed on.
    QCoro::Task<> prechargerTypesImagesOptimaux();
    // Load the list once from the local store (shops sorted by id). A failure is logged and
    // leaves an empty list, loaded, until the next invalidation.
    QCoro::Task<> prechargerLangues();
    QCoro::Task<> prechargerBoutiques();
    QCoro::Task<> prechargerGroupesTaxes();
    // The list, loaded first when needed.
    QCoro::Task<QList<Langue>> obtenirLangues();
    QCoro::Task<QList<Boutique>> obtenirBoutiques();
    QCoro::Task<QList<GroupeTaxes>> obtenirGroupesTaxes();
    // The local store's image types, read at every call; a failure is logged and gives none.
    QCoro::Task<QList<TypeImage>> obtenirTypesImages();
    // Drop and load again; the languages and shops then signal it. The shops' reload also
    // re-reads the selected shop (its failure reaches the caller).
    QCoro::Task<> forcerRechargementLangues();
    QCoro::Task<> forcerRechargementBoutiques();
    QCoro::Task<> forcerRechargementGroupesTaxes();

    void invaliderCacheLangues();
    void invaliderCacheBoutiques();
    void invaliderCacheGroupesTaxes();
    // Drops the categories and signals categoriesModifieesStream.
    void invaliderCacheCategories();
    void invaliderCacheAttributs();
    void invaliderCacheCaracteristiques();
    void invaliderCacheAdresses();
    // Drops every memory value but the products' tax rules group (each comes back at its next
    // read) and counts it; no signal.
    void viderCacheMemoire();
    // Signals cacheVideStream (the servers screen, after clearing the caches).
    void notifierDonneesRechargees();

    // --- Selections ---

    std::optional<Langue> lireLangueSelectionnee() const { return _langueSelectionnee; }
    // The selected language's id, 1 when none.
    qint64 lireIdLangueSelectionnee() const;
    // Never stored; signals changementLangueStream when the id changes.
    void sauvegarderLangueSelectionnee(const Langue& langue);
    // The language of that id among the loaded ones; none (logged) when absent or on failure.
    QCoro::Task<std::optional<Langue>> lireLangueParId(qint64 idLangue);

    // The memory value when set; otherwise the setting "id_boutique_selectionnee", kept in
    // memory (absent setting: nothing, and the next call reads it again). A failing read is
    // logged and gives nothing.
    QCoro::Task<std::optional<int>> lireIdBoutiqueSelectionnee();
    // The selected shop among the shops in memory (never loads); none for every shop.
    std::optional<Boutique> lireBoutiqueSelectionnee() const;
    // Selects the shop (none: every shop, stored as 0) and stores it, also when unchanged. A
    // change drops the shop-bound caches, counts it, then signals changementBoutiqueStream. A
    // failing write reaches the caller.
    QCoro::Task<> definirBoutiqueSelectionnee(std::optional<Boutique> boutique);
    // Deletes the stored selection; no signal. A failure is logged and passed on.
    QCoro::Task<> supprimerBoutiqueSelectionnee();
    // More than one shop loaded; false before the shops are loaded.
    bool estMultiBoutique() const;
    // The tax rules groups held in memory, none when not loaded (never loads: screens that
    // draw prices read it while drawing).
    QList<GroupeTaxes> groupesTaxesEnMemoire() const { return _groupesTaxes.value_or(QList<GroupeTaxes>()); }

    // The products' default tax rules group: memory, else the setting (kept); none on failure.
    QCoro::Task<std::optional<int>> lireMeilleurGroupeTaxeProduits();
    // Stored, then in memory, then signalled (also when unchanged). Failures logged, passed on.
    QCoro::Task<> sauvegarderMeilleurGroupeTaxeProduits(int idGroupe);
    QCoro::Task<> retirerMeilleurGroupeTaxeProduits();
    // In memory, then stored; a failing write reaches the caller.
    QCoro::Task<> sauvegarderIdPaysParDefaut(int idPays);

    // --- Best image types ---

    // Chooses among the types made for the kind the one whose area is closest to the kind's
    // target (70×70 categories, 100×100 brands, 150×150 products; the first on a tie), stores
    // its name and returns it; none when no type fits or on failure (logged).
    QCoro::Task<std::optional<QString>> calculerEtSauvegarderMeilleurTypeImage(QList<TypeImage> types);
    QCoro::Task<std::optional<QString>> calculerEtSauvegarderMeilleurTypeImageMarques(QList<TypeImage> types);
    QCoro::Task<std::optional<QString>> calculerEtSauvegarderMeilleurTypeImageProduits(QList<TypeImage> types);
    // Memory, else the setting (kept when present); none on failure (logged).
    QCoro::Task<std::optional<QString>> lireMeilleurTypeImageCategories();
    QCoro::Task<std::optional<QString>> lireMeilleurTypeImageMarques();
    QCoro::Task<std::optional<QString>> lireMeilleurTypeImageProduits();
    // Stored, then in memory; a failure is logged and passed on, the memory left as it was.
    QCoro::Task<> sauvegarderMeilleurTypeImageCategories(QString nom);
    QCoro::Task<> sauvegarderMeilleurTypeImageMarques(QString nom);
    QCoro::Task<> sauvegarderMeilleurTypeImageProduits(QString nom);

    // --- Prices with or without tax ---

    // The loaded group of that id (loading the groups when needed); none when absent.
    QCoro::Task<std::optional<GroupeTaxes>> lireGroupeTaxesParId(qint64 idGroupe);
    // The price with (without) the group's rate, rounded to 6 decimals; the price unchanged for
    // a group that is unknown or without a rate (a warning when groups are loaded) and on
    // failure (logged).
    QCoro::Task<double> calculerPrixTTC(qint64 idGroupe, double prixHt);
    QCoro::Task<double> calculerPrixHT(qint64 idGroupe, double prixTtc);
    // The same conversion for many prices of one group: the group read once (any warning given
    // once), then the function converts without waiting, on any thread.
    using ConversionPrix = std::function<double(double)>;
    QCoro::Task<ConversionPrix> conversionPrixTTC(qint64 idGroupe);

Q_SIGNALS:
    void changementLangueStream(const Langue& langue);
    void changementBoutiqueStream(int idBoutique);
    void changementTaxeStream(std::optional<int> idGroupe);
    void languesRechargeesStream();
    void boutiquesRechargeesStream();
    void cacheVideStream();
    void categoriesModifieesStream();

private:
    enum class GenreImage { categories, marques, produits };
    // What differs between the three kinds of picture.
    struct ProprietesGenreImage {
        bool TypeImage::*drapeau;
        qint64 surfaceCible;
        QString libelle; // the kind in warnings
        QString prefixe; // before the error in logged details
    };
    static ProprietesGenreImage _proprietes(GenreImage genre);
    std::optional<QString>& _meilleurTypeImage(GenreImage genre);
    QCoro::Task<std::optional<QString>> _calculerEtSauvegarderMeilleurType(GenreImage genre, QList<TypeImage> types);
    QCoro::Task<std::optional<QString>> _lireMeilleurType(GenreImage genre);
    QCoro::Task<> _sauvegarderMeilleurType(GenreImage genre, QString nom);
    QCoro::Task<ConversionPrix> _conversionPrix(qint64 idGroupe, bool versTtc);
    // Logs "logs_debug.chargement_depuis_cache" the first time a list is loaded non-empty.
    void _journaliserPremierChargement(bool& premier, const QString& cleType, qsizetype nombre);

    std::shared_ptr<ServiceDebug> _debug;
    std::shared_ptr<WorkerImageTypeSqlite> _workerImageType;
    std::shared_ptr<WorkerLangueSqlite> _workerLangue;
    std::shared_ptr<WorkerTaxeSqlite> _workerTaxe;
    std::shared_ptr<WorkerBoutiqueSqlite> _workerBoutique;
    std::unique_ptr<WorkerConfigSqlite> _workerConfig;

    // A list is loaded when present (possibly empty).
    std::optional<QList<Langue>> _langues;
    std::optional<QList<Boutique>> _boutiques;
    std::optional<QList<GroupeTaxes>> _groupesTaxes;
    std::optional<Langue> _langueSelectionnee;
    std::optional<int> _meilleurGroupeTaxeProduits;
    // Moves at each save or removal of that group: a read begun before one never stores its
    // older value over it.
    quint64 _versionGroupeTaxeProduits = 0;
    std::optional<QString> _meilleurTypeImageCategories;
    std::optional<QString> _meilleurTypeImageMarques;
    std::optional<QString> _meilleurTypeImageProduits;
    bool _premierChargementLangues = true;
    bool _premierChargementBoutiques = true;
    bool _premierChargementGroupesTaxes = true;
    int _compteurCache = 0;
    int _compteurBoutique = 0;
};
