#pragma once
// The products as the product screens, the import, the change queue and the rollback use them:
// the list read (cache-first, per category or the whole catalogue, through the web service or
// the shop's database), reads by id, the local write of one changed field, the journalled
// changes of a field, of the categories and of the attributes and their replay to the shop,
// the direct writes (creation, deletion, combinations, import, images) and the shop links in
// the shop's database.
//
//     auto service = obtenirInstance<ServiceProduits>();
//     const QList<Produit> produits = co_await service->obtenirProduits(options, false, QVariant::fromValue<qint64>(3));
//     const bool connecte = co_await service->modifierProduitParChamp(QStringLiteral("price"), 7, QStringLiteral("19.9"));
#include "entites/boutique_journal.h"
#include "entites/journal_modification.h"
#include "entites/lot_produits.h"
#include "entites/produit.h"
#include "plateforme/date_heure.h"
#include "plateforme/map_ordonnee.h"
#include "services/data_management/helper_service.h"
#include "services/data_management/reapplication_modifications.h"
#include "services/data_management/service_entite_base.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class DrapeauObservable;
class WorkerProduitApi;
class WorkerProduitMysql;
class WorkerProduitSqlite;

// The values of a product to create, from the add dialog or an import line.
struct NouveauProduit {
    QString nom;
    std::optional<QString> reference;
    std::optional<QString> ean13;
    std::optional<QString> upc;
    double prix = 0.0; // without taxes
    double prixAchat = 0.0;
    double poids = 0.0;
    double largeur = 0.0;
    double hauteur = 0.0;
    double profondeur = 0.0;
    double ecotax = 0.0;
    double additionalShippingCost = 0.0;
    double unitPriceRatio = 0.0;
    std::optional<QString> unity;
    qint64 stock = 0; // the initial quantity
    bool active = true;
    bool disponibleCommande = true;
    bool visibleCatalogue = true;
    bool enLigne = false;
    std::optional<qint64> lowStockThreshold;
    bool lowStockAlert = false;
    std::optional<QString> location;
    qint64 outOfStock = 2;
    bool isVirtual = false;
    qint64 customizable = 0;
    qint64 uploadableFiles = 0;
    qint64 textFields = 0;
    bool advancedStockManagement = false;
    std::optional<DateHeure> dateDisponibilite;
    QString condition = QStringLiteral("new");
    std::optional<QString> visibility;
    qint64 idCategorieDefaut = 2;
    std::optional<QList<qint64>> shopIds;
    std::optional<QList<ProduitLangue>> langues;
    std::optional<QList<qint64>> idsCategories;
    std::optional<qint64> idTaxRulesGroup;
    std::optional<qint64> idMarque;
    std::optional<qint64> idFournisseur;
};

class ServiceProduits : public ServiceEntiteBase {
public:
    // Option key of a product read → whether it is asked for: "marque", "fournisseur", and the
    // five groups the category load markers record ("categorie", "logo", "attributs",
    // "caracteristiques", "quantity").
    using OptionsProduits = QHash<QString, bool>;
    // The five groups all true.
    static OptionsProduits optionsCompletes();
    // What the replay passes along with a change: a combination id, or the product's records.
    using ParametreProduit = std::variant<std::monostate, qint64, QList<ProduitLangue>>;

    ServiceProduits(std::shared_ptr<ServiceDebug> debug, std::shared_ptr<WorkerProduitSqlite> workerLocal);
    ~ServiceProduits() override;

    QString nomService() const override { return QStringLiteral("ServiceProduits"); }

    // --- List read ---

    // The products of the categories (none, one qint64 or a QList<qint64>), cache-first: from
    // the local store when it holds what is asked for, else fetched through the configured
    // backend, saved and read back. Mode `full` reads the whole catalogue and filters it.
    QCoro::Task<QList<Produit>> obtenirProduits(OptionsProduits options, bool forcer = false, QVariant categories = {},
                                                std::optional<qint64> idLangue = std::nullopt,
                                                RappelProgression onProgression = {});
    // The web-service road: every shop read in turn and merged, saved, marked, read back.
    // `relire` false: the cache is not read back and nothing is answered (the caller reads it).
    QCoro::Task<QList<Produit>> recupererProduitsAPI(std::optional<qint64> idCategorie = std::nullopt,
                                                     std::optional<qint64> idLangue = std::nullopt,
                                                     std::optional<QList<qint64>> idsCategories = std::nullopt,
                                                     RappelProgression onProgression = {}, bool relire = true);
    // The database road, with the image legends and the product-to-shop rows of the shop.
    QCoro::Task<QList<Produit>> recupererProduitsBDD(OptionsProduits options, std::optional<qint64> idLangue = std::nullopt,
                                                     std::optional<QList<qint64>> idsCategories = std::nullopt,
                                                     RappelProgression onProgression = {}, bool relire = true);

    // --- Reads ---

    // The local product; with a tax group, its price with taxes computed.
    QCoro::Task<std::optional<Produit>> lireProduitParId(qint64 idProduit);
    // The local product with every detail; none on failure (logged).
    QCoro::Task<std::optional<Produit>> lireProduitComplet(qint64 idProduit);
    QCoro::Task<QMap<qint64, QString>> lireLegendesImages(QList<qint64> idsImages);
    QCoro::Task<> viderCacheSQLite();

    // Writes one changed field into the local store; `idDeclinaison` names the combination of
    // a "declinaison_…" or "quantity" field. A per-language text goes to the rows of `idShop`,
    // by default the selected shop (1 when none is).
    QCoro::Task<> modifierEntiteLocalement(Produit produit, QString champ, QString nouvelleValeur,
                                           std::optional<qint64> idLangue = std::nullopt,
                                           std::optional<qint64> idDeclinaison = std::nullopt,
                                           std::optional<qint64> idShop = std::nullopt);
    // The values of the changes not yet sent for those products (every product without ids)
    // written again over the local rows, oldest first; a product no longer stored is skipped.
    QCoro::Task<> reappliquerModificationsEnAttente(std::optional<QList<qint64>> idsProduits = std::nullopt,
                                                    std::optional<DateHeure> lectureDepuis = std::nullopt);
    // The local product a change is sent with, the values of its changes not yet sent laid
    // again first (reappliquerModificationsEnAttente, then the read). When those are all
    // columns of the product row, it is one job on the database thread: a backlog pays one
    // round trip per change rather than three. The row and its unsettled changes are read in
    // one job, between the changes the user records; without a current server, no changes.
    QCoro::Task<LecturePourEnvoi<Produit>> lireProduitPourEnvoi(qint64 idProduit);

    // The journalled change of one field: the local write, a pending journal entry and a pass
    // of the queue when connected. "erreurs.produit_introuvable" for a product not stored;
    // LimitationApiException for a shop removal through the web service. Answers whether a
    // server is connected. `boutique`: the shop the change is recorded for and whose texts the
    // local write changes, when not the selected one.
    QCoro::Task<bool> modifierProduitParChamp(QString champ, qint64 idProduit, QString nouvelleValeur,
                                              std::optional<QString> ancienneValeur = std::nullopt,
                                              std::optional<qint64> idDeclinaison = std::nullopt,
                                              std::optional<qint64> idLangue = std::nullopt,
                                              std::optional<BoutiqueJournal> boutique = std::nullopt);
    QCoro::Task<> modifierCategoriesProduit(qint64 idCategorieDefaut, qint64 idProduit, QList<qint64> idsCategories);
    QCoro::Task<> modifierAttributsProduit(QList<AttributProduit> attributs, std::optional<qint64> idDeclinaison,
                                           qint64 idProduit);
    // Feature links typed as new text (no value id) first get a value of their feature created
    // in the shop, then the links are journalled with those ids.
    QCoro::Task<> modifierCaracteristiquesProduit(QList<CaracteristiqueProduit> caracteristiques, qint64 idProduit,
                                                  std::optional<qint64> idDeclinaison = std::nullopt);

    // --- Runs over many products (mass actions) ---

    // An item's changes from its stored values. It runs on the database thread, so it reads
    // nothing but its arguments; it fails the item by throwing an std::exception whose text
    // says why.
    using CalculLotProduits =
        std::function<QList<ChangementLotProduits>(const ElementLotProduits&, const ValeursStockeesProduit&)>;
    // One block of a run: each item's stored values read, its changes computed and written
    // locally with their journal entries, for `boutique`'s shop and with the product names of
    // language `idLangue`, whatever is selected meanwhile; the whole block in one transaction.
    // The fields a run writes: "price", "active", "declinaison_prixAjout", "categories",
    // "categorie". The items that failed (a product not stored: "erreurs.produit_introuvable");
    // then a pass of the queue when connected. Without a current server nothing is written
    // ("erreurs.modification_sans_serveur_actuel").
    QCoro::Task<QList<EchecLotProduits>> modifierBlocProduits(QList<ElementLotProduits> elements, CalculLotProduits calcul,
                                                              BoutiqueJournal boutique, qint64 idLangue);

    // Sends one journalled change to the shop. A combination's field or attributes, or the
    // features, then have the product's pending values laid again locally (the one sent, or a
    // newer one typed meanwhile); a stock, the quantity sent.
    QCoro::Task<> modifierEntiteDistante(Produit produit, QString champ, std::optional<qint64> idLangue,
                                         std::optional<qint64> idShop, std::optional<QString> nouvelleValeur,
                                         ParametreProduit parametresSupplementaires,
                                         std::optional<QSet<QString>> champsModifiesBatch = std::nullopt);
    // While another change is sent: has the product read in the shop as the send of
    // `modification` will start (LectureAnticipeeApi), when that send is an update of the
    // product itself in one shop through the web service. Never fails: a read not made ahead
    // is made by the send.
    QCoro::Task<> anticiperLectureEnvoi(JournalModification modification);
    // What anticiperLectureEnvoi started and no send took is dropped.
    static void abandonnerLectureAnticipee();
    // The replay of changes of a product the local store does not hold: only their fields
    // (each entry's field, language and value) are written, over what the shop holds; a field
    // that cannot be written alone fails it with "product not found".
    QCoro::Task<> modifierChampsDistantsSansLigne(qint64 idProduit, QList<JournalModification> modifications,
                                                  std::optional<qint64> idShop);
    QCoro::Task<> associerBoutiquesMysql(qint64 idProduit, QList<qint64> shopIds);
    QCoro::Task<> dissocierBoutiquesMysql(qint64 idProduit, QList<qint64> shopIds);

    // Takes the shop's combinations into the local copy, keeping every other local value
    // (changes not yet sent included). The local product; never fails (logged).
    QCoro::Task<std::optional<Produit>> obtenirProduitParIdAvecSync(qint64 idProduit);

    // --- Direct writes: the shop first, then the local store ---

    // Creates the product with a translation for every shop language, reads it back from the
    // shop, saves it with its product-to-shop rows. Failures are logged and passed on.
    QCoro::Task<Produit> ajouterProduit(NouveauProduit valeurs);
    // In bulk, or one id at a time when `parId` is given (then `annulation` is read before each).
    QCoro::Task<> supprimerProduits(QList<qint64> ids, std::shared_ptr<DrapeauObservable> annulation = {},
                                    HelperService::RappelSuppression parId = {});

    // The product's combinations are read back from the shop into the local copy; its other
    // local values stay.
    QCoro::Task<> ajouterDeclinaison(QList<AttributProduit> attributs, qint64 idProduit);
    QCoro::Task<> supprimerDeclinaison(qint64 idDeclinaison, qint64 idProduit);
    QCoro::Task<> definirDeclinaisonParDefaut(std::optional<qint64> idAncienne, qint64 idNouvelle, qint64 idProduit);

    // The import values (import key → value, in order) and translations applied to the stored
    // product and written to the shop, its quantity on the stock row; the local copy then takes
    // what the shop accepted, so that a refusal leaves it as the shop holds it. A refused
    // quantity does not undo the rest: its error text is answered, the other fields written.
    QCoro::Task<std::optional<QString>> modifierProduitImport(std::optional<Ligne> valeurs, std::optional<QList<ProduitLangue>> traductions,
                                        Produit produit);

    // --- Images: through the web service whatever the method; captions stay local ---

    // False (logged) when the file was not sent (a missing file, an extension other than
    // .jpg, .jpeg, .png, .gif, no connectable server). The product is then read back.
    QCoro::Task<bool> uploaderImageProduit(Produit produit, QString chemin);
    // The product as read back from the shop after the deletion; none when the shop did not
    // delete the image, or when the read-back failed (the local file is gone either way).
    QCoro::Task<std::optional<Produit>> supprimerImageProduit(Produit produit, qint64 idImage);
    // The local file of the product's cover image, downloaded when missing; none on failure.
    QCoro::Task<std::optional<QString>> lireImageProduit(Produit produit);
    // Whether the file of the product's cover image is on disk (typed with the best product
    // image type, else untyped).
    QCoro::Task<bool> imageProduitExisteLocalement(Produit produit);
    // Stores the caption of language 1 locally; false when the local write failed.
    QCoro::Task<bool> modifierLegendeImage(qint64 idImage, QString legende);

    // --- Steps (reached by the tests) ---

    // A translation for every shop language, completed from the selected language's one.
    QCoro::Task<QList<ProduitLangue>> _completerTraductionsProduit(QString nom,
                                                                  std::optional<QList<ProduitLangue>> traductions);
    // In list order, the products of one of the categories (default category or links).
    static QCoro::Task<QList<Produit>> _filtrerProduitsParCategories(QList<Produit> produits, QList<qint64> idsCategories);
    // The import value's text form as the database's single-field update takes it.
    static QString texteValeurImport(const QVariant& valeur);
    // The name under which the database's single-field update accepts an import key.
    static QString champBddImport(const QString& cleImport);

private:
    // --- List read steps ---
    // Saves the products for the shop; a complete read (every shop answered) also prunes the
    // cached products of its scope that it no longer holds and marks its categories loaded.
    QCoro::Task<> _prechargerDonneesAssociees(OptionsProduits options, bool seulementGroupes,
                                              RappelProgression onProgression);
    // Each read cache-first; a failure is logged as a warning (the categories': ignored).
    QCoro::Task<> _prechargerAttributs(bool seulementGroupes);
    QCoro::Task<> _prechargerCaracteristiques(bool seulementGroupes);
    QCoro::Task<> _prechargerCategories(RappelProgression onProgression);
    // The texts of the attribute values and features the products use that the local store
    // lacks; a failure is logged as a warning.
    QCoro::Task<> _chargerTraductionsManquantesPourProduits(QList<Produit> produits);
    // Every category marked loaded with the five groups; failures are ignored.
    QCoro::Task<> _marquerToutesLesCategoriesSync();
    QCoro::Task<QList<Produit>> _lireLocalFiltre(std::optional<qint64> idLangue, std::optional<QList<qint64>> selection,
                                                 bool journaliser);
    QCoro::Task<> _sauvegarderEtMarquerCategories(std::optional<QList<qint64>> selection, OptionsProduits options,
                                                  qint64 idShop, RappelProgression onProgression, QList<Produit> produits,
                                                  bool complet);
    QCoro::Task<QList<Produit>> _enrichirEtFiltrerDepuisSqlite(std::optional<QList<qint64>> selection,
                                                               std::optional<qint64> idLangue, std::optional<qint64> idShop,
                                                               RappelProgression onProgression, QList<Produit> produits,
                                                               bool relire);
    QCoro::Task<QList<Produit>> _calculerPrixTTCPourProduits(QList<Produit> produits);
    QCoro::Task<QList<qint64>> _idsBoutiques();
    QCoro::Task<std::optional<qint64>> _boutiqueSelectionneeEnregistree();
    void _journaliserSuccesLecture(qsizetype nombre);

    // --- Direct write steps ---
    QCoro::Task<std::optional<Produit>> _relireProduitDistant(std::shared_ptr<WorkerProduitApi> api,
                                                              std::shared_ptr<WorkerProduitMysql> bdd, qint64 idProduit);
    // The shop's combinations of the product, read since `debutLecture`, put in place of the
    // local ones (its other values as the local row holds them), through _sauvegarderLuDeLaBoutique.
    QCoro::Task<> _remplacerDeclinaisonsLocales(qint64 idProduit, std::optional<Produit> distant,
                                                DateHeure debutLecture);
    // A product read from the shop saved over its local row (the texts of `idShop`), then the
    // changes not yet sent, and those sent since `debutLecture`, laid again over it. The read
    // is registered (ReapplicationModifications::Lecture) from before the shop is asked until
    // this ends: a send waits for it rather than read the row between the save and the
    // re-application.
    QCoro::Task<> _sauvegarderLuDeLaBoutique(Produit produit, DateHeure debutLecture, qint64 idShop = 1);
    // The shop group a product or combination deletion names: the one group of the known
    // shops, none when no shop (or no group) is known. Known shops in several groups fail
    // ("erreurs.suppression_boutiques_plusieurs_groupes"): no group is right for all of them.
    QCoro::Task<std::optional<qint64>> _groupeBoutiquesSuppression();
    // After an image change: the product read back by the read method and its images brought
    // into the local copy. The product read, or none.
    QCoro::Task<std::optional<Produit>> _relireImagesProduit(std::shared_ptr<WorkerProduitApi> api, qint64 idProduit);

private:
    QCoro::Task<std::shared_ptr<WorkerProduitApi>> _obtenirWorkerApi();
    QCoro::Task<std::shared_ptr<WorkerProduitMysql>> _obtenirWorkerMysql();
    bool _parApi() const;
    QCoro::Task<Produit> _exigerProduit(qint64 idProduit);
    // The product's stock total as the shop holds it, by the road given (the other null): on
    // the database road that of the selected shop. None, logged, when it could not be read.
    QCoro::Task<std::optional<qint64>> _lireTotalStock(std::shared_ptr<WorkerProduitApi> api,
                                                       std::shared_ptr<WorkerProduitMysql> bdd, qint64 idProduit);
    // The product with its feature links or attributes (of `idDeclinaison`, else of the product
    // or, when it has combinations, of each in turn) read from their text form "Nom: valeur, …",
    // names found on the product first, then among the shop's groups.
    QCoro::Task<Produit> _produitAvecListeTexte(Produit produit, QString champ, QString texte,
                                                std::optional<qint64> idDeclinaison);

    std::shared_ptr<WorkerProduitSqlite> workerLocal;
    // Set by the web-service road when some shop failed: the whole-catalogue read then marks
    // no category loaded.
    bool _derniereLectureIncomplete = false;
};
