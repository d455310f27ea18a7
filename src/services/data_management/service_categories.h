#pragma once
// The shop's category tree as the rest of the application uses it: the list of the selected
// shop (kept in GestionnaireConfiguration, one load at a time), the synchronisation of the
// whole tree from the web service or the shop database into the local store, the journalled
// changes and their replay, the moves in the tree, the creation, import, deletion and the
// category's image. Built with its own local worker; takes the category image service from the
// service locator.
//
//     auto service = obtenirInstance<ServiceCategories>();
//     const QList<Categorie> arbre = co_await service->obtenirCategories();
#include "entites/boutique_journal.h"
#include "entites/categorie.h"
#include "entites/journal_modification.h"
#include "plateforme/date_heure.h"
#include "services/data_management/helper_service.h"
#include "services/data_management/service_entite_base.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class ServiceImagesCategories;
class WorkerCategorieApi;
class WorkerCategorieMysql;
class WorkerCategorieSqlite;

class ServiceCategories : public ServiceEntiteBase {
public:
    ServiceCategories(std::shared_ptr<ServiceDebug> debug, std::shared_ptr<WorkerCategorieSqlite> workerLocal);
    ~ServiceCategories() override;

    QString nomService() const override { return QStringLiteral("ServiceCategories"); }

    // --- Reads and synchronisation ---

    // The categories of the selected shop below the root, sorted for the tree: the memory list
    // when there is one (and the read is not forced), else one load shared by every caller
    // that arrives while it runs. A failed load is logged and reaches every waiting caller.
    QCoro::Task<QList<Categorie>> obtenirCategories(bool forcerSynchronisation = false,
                                                    RappelProgression onProgression = {});
    // No local category row; a failed count counts as empty (logged).
    QCoro::Task<bool> cacheEstVide();
    // The whole tree, its shop links and translations read from the shop database and saved.
    QCoro::Task<QList<Categorie>> recupererCategoriesBDD(RappelProgression onProgression = {});
    // The tree read shop by shop from the web service, merged by id with the shops where each
    // category was found, and saved with every shop's translations and the shop links.
    QCoro::Task<QList<Categorie>> recupererCategoriesAPI(RappelProgression onProgression = {});
    QCoro::Task<std::optional<Categorie>> lireCategorieParId(qint64 idCategorie);
    // The id, then its descendants depth-first; the id alone on failure (logged).
    QCoro::Task<QList<qint64>> lireIdsSousCategories(qint64 idCategorie);
    QCoro::Task<> viderCacheSQLite();

    // --- Changes, moves and image upload ---

    // The whole edited category: shop links first (removing shops through the web service is
    // refused, the old shops kept), then one journalled change naming the fields that differ,
    // then the pending image. LimitationApiException last when shops could not be removed.
    // Answers whether a server was connected.
    QCoro::Task<bool> modifierCategorie(Categorie categorie, std::optional<QString> cheminImage = std::nullopt,
                                        bool imageModifiee = false);
    // One changed field into the local store ("categorie_complete": the whole category).
    QCoro::Task<> modifierEntiteLocalement(Categorie categorie, QString champ, QString valeur,
                                           std::optional<qint64> idLangue = std::nullopt);
    // The values of the per-field changes not yet sent for those categories (every one without
    // ids) written again over the local rows, oldest first. A whole-category change records a
    // summary, not values: the rows it wrote stand until a read replaces them.
    QCoro::Task<> reappliquerModificationsEnAttente(std::optional<QList<qint64>> idsCategories = std::nullopt,
                                                    std::optional<DateHeure> lectureDepuis = std::nullopt);
    // One journalled change sent to the shop by the configured method. A shop the web service
    // refused to link, or a field the database road does not write, fails the change.
    QCoro::Task<> modifierEntiteDistante(Categorie categorie, QString champ, std::optional<qint64> idLangue,
                                         std::optional<qint64> idShop, QString nouvelleValeur,
                                         TraductionsCategorie traductions);
    // The replay of per-field changes of a category the local store does not hold: only their
    // fields are written, over what the shop holds, in shop `idShop` when above 0, else in every
    // shop holding it. A summary of a whole-category change, or a move through the database
    // (the tree is rebuilt from the whole category), fails it with "category not found".
    QCoro::Task<> modifierChampsDistantsSansLigne(qint64 idCategorie, QList<JournalModification> modifications,
                                                  std::optional<qint64> idShop);
    QCoro::Task<> associerBoutiquesMysql(qint64 idCategorie, QList<qint64> shopIds);
    QCoro::Task<> dissocierBoutiquesMysql(qint64 idCategorie, QList<qint64> shopIds);
    // Checked (not the root, an existing parent, no cycle) before anything is written. True
    // when moved in the shop database; false when the web service is configured.
    QCoro::Task<bool> deplacerCategorie(qint64 idAncienParent, qint64 idCategorie, qint64 idNouveauParent,
                                        qint64 nouvellePosition);
    // Journals the shifted siblings and the moved category; the descendants' local depths follow.
    QCoro::Task<> deplacerCategorieViaApi(Categorie categorie, QList<Categorie> freresDecales, qint64 idNouveauParent,
                                          qint64 nouvellePosition);
    // Never fails: false (logged) when the image was not sent. Once sent, the image file on
    // disk is dropped and every category image view reloads.
    QCoro::Task<bool> uploaderImageCategorie(Categorie categorie, QString chemin);

    // --- Creation, field change, import, deletion ---

    QCoro::Task<Categorie> ajouterCategorie(bool active, std::optional<QList<qint64>> shopIds, qint64 idParent,
                                            QString nom, std::optional<TraductionsCategorie> traductions,
                                            std::optional<QString> description = std::nullopt);
    // The journalled change of one field; "erreurs.categorie_introuvable" for a category not
    // stored, LimitationApiException for a shop removal through the web service. `boutique`:
    // the shop the change is recorded for, when not the selected one.
    QCoro::Task<> modifierCategorieParChamp(QString champ, qint64 idCategorie, std::optional<qint64> idLangue,
                                            QString nouvelleValeur, std::optional<BoutiqueJournal> boutique = std::nullopt);
    // Written to the shop at once, then locally (a refusal leaves the local copy as the shop holds
    // it); not journalled.
    QCoro::Task<> modifierCategorieImport(Categorie categorie, std::optional<bool> active,
                                          std::optional<TraductionsCategorie> traductions);
    // Deleted in the shop, then locally. A web-service deletion holding a root category is
    // refused whole; ids the shop refused stay in the local store and fail the deletion.
    QCoro::Task<> supprimerCategories(QList<qint64> idsCategories);
    // Always through the web service. Never fails: false (logged) when not deleted. Once
    // deleted, as after an upload.
    QCoro::Task<bool> supprimerImageCategorie(Categorie categorie);

    // --- Pure rules (reached by the tests) ---

    // The changed fields in a fixed order; ["nouvelle catégorie"] without an old category.
    static QStringList _detecterChampsModifies(const std::optional<Categorie>& ancienne, const Categorie& nouvelle);
    // The French summary of those fields for the journal.
    static QString _construireResumeModifications(const std::optional<Categorie>& ancienne, const Categorie& nouvelle,
                                                  const QStringList& champs);

private:
    QCoro::Task<QList<Categorie>> _charger(bool forcer, RappelProgression onProgression,
                                           std::optional<qint64> idLangue);
    QCoro::Task<QList<Categorie>> _obtenirCategoriesDepuisSqlite(std::optional<qint64> idShop);
    QCoro::Task<> _synchroniserAssociationsShop(QList<Categorie> categories);
    // The links {id_category, id_shop, position} of the categories' shops.
    static QList<Ligne> liensBoutiquesCategories(const QList<Categorie>& categories);
    QCoro::Task<> _sauvegarderLiensBoutiques(Categorie categorie);
    QCoro::Task<TraductionsCategorie> _completerTraductions(std::optional<TraductionsCategorie> traductions,
                                                            QString nom, std::optional<QString> description);
    QCoro::Task<Categorie> _ajouterViaApi(bool active, QList<qint64> shopIds, qint64 idParent, QString nom,
                                          TraductionsCategorie traductions, std::optional<QString> description);
    QCoro::Task<Categorie> _ajouterViaMysql(bool active, QList<qint64> shopIds, qint64 idParent,
                                            TraductionsCategorie traductions);
    QCoro::Task<QList<qint64>> _idsBoutiquesChoisies(std::optional<QList<qint64>> shopIds);
    QCoro::Task<> _recalculerNiveauxDescendants(qint64 idCategorie, qint64 delta);
    QCoro::Task<> _verifierPasDeCycle(qint64 idCategorie, qint64 idNouveauParent);
    // The image file of the category dropped, every category image view reloaded.
    QCoro::Task<> _rafraichirImage(qint64 idCategorie);
    QCoro::Task<std::shared_ptr<WorkerCategorieApi>> _obtenirWorkerApi();
    QCoro::Task<std::shared_ptr<WorkerCategorieMysql>> _obtenirWorkerMysql();
    bool _parApi(TypeOperation operation) const;

    std::shared_ptr<WorkerCategorieSqlite> workerLocal;
    const std::shared_ptr<ServiceImagesCategories> _serviceImages;
    // The running load's outcome, shared by the callers that arrive during it; `_numeroChargement`
    // tells a load whether the field still holds its own.
    std::optional<QFuture<QList<Categorie>>> _chargementEnCours;
    quint64 _numeroChargement = 0;
};
