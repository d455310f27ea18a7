#pragma once
// The shop's brands (its "manufacturers") for the brand screens, the import, the change queue
// and the rollback: read cache-first through the method configured for brands, created,
// changed field by field through the journal, written by the import, deleted, and their logos
// sent, deleted and read. What it shares with the supplier service lives in
// ServiceMarquesFournisseurs.
//
//     auto service = obtenirInstance<ServiceMarques>();
//     const QList<Marque> marques = co_await service->obtenirMarques(false);
//     const bool connecte = co_await service->modifierMarqueParChamp(QStringLiteral("nom"), std::nullopt, 3, QStringLiteral("Acme"));
#include "entites/boutique_journal.h"
#include "entites/marque.h"
#include "plateforme/map_ordonnee.h"
#include "services/data_management/service_marques_fournisseurs.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class ServiceImagesMarques;
class WorkerMarqueApi;
class WorkerMarqueMysql;
class WorkerMarqueSqlite;

// How the shared steps reach the brand workers, and the brand's names and messages.
struct DescriptionMarques {
    using Entite = Marque;
    using Langue = MarqueLangue;
    using Local = WorkerMarqueSqlite;
    using Api = WorkerMarqueApi;
    using Mysql = WorkerMarqueMysql;

    static inline const QString nomService = QStringLiteral("ServiceMarques");
    static inline const QString cleType = QStringLiteral("commun.entites.marque");
    static inline const QString cleEtape = QStringLiteral("commun.marques");
    static inline const QString collectionApi = QStringLiteral("manufacturers");
    static inline const QString entiteRechargement = QStringLiteral("marques");
    static inline const QString marqueurMinimal = QStringLiteral("marques_minimales");
    static inline const QString cleMinimalIgnore = QStringLiteral("workers.chargement_minimal_marques_ignore");
    static inline const QString cleIntrouvable = QStringLiteral("erreurs.marque_introuvable");
    static inline const QString cleCreeApiIntrouvable = QStringLiteral("erreurs.marque_creee_api_introuvable");
    static inline const QString cleRecupereApresSync =
        QStringLiteral("messages_synchronisation.marque_recuperee_apres_synchronisation");
    static inline const QString cleNonTrouveApresSync = QStringLiteral("erreurs.marque_non_trouvee_apres_synchronisation");
    static inline const QString cleImpossibleRecuperer = QStringLiteral("erreurs.impossible_recuperer_marque_creee");
    static inline const QString cleAjoutSucces = QStringLiteral("messages_debug.marque_ajoutee_succes");
    static inline const QString cleAssociationsRefusees = QStringLiteral("erreurs.associations_marque_refusees");
    static inline const QString cleSuppressionRefusee = QStringLiteral("erreurs.suppression_marques_refusee");
    static inline const QString cleAssociationBoutiques = QStringLiteral("messages_debug.marque_associee_boutiques");
    static inline const QString colonneId = QStringLiteral("id_manufacturer");
    static constexpr TypeEntite typeEntite = TypeEntite::marque;
    static constexpr TypeOperation recuperer = TypeOperation::recupererMarques;
    static constexpr TypeOperation modifier = TypeOperation::modifierMarque;
    static constexpr TypeOperation supprimer = TypeOperation::supprimerMarque;

    // Field of a change → column of the brand table, and → column of its texts.
    static const QHash<QString, QString>& colonnes();
    static const QHash<QString, QString>& colonnesLangue();

    static qint64 id(const Marque& marque) { return marque.idMarque; }

    static QCoro::Task<qint64> compter(Local& local);
    static QCoro::Task<QList<Marque>> lire(Local& local, std::optional<qint64> idLangue, std::optional<qint64> idShop);
    static QCoro::Task<std::optional<Marque>> lireParId(Local& local, qint64 id);
    static QCoro::Task<bool> ontCompletes(Local& local);
    static QCoro::Task<> sauvegarderMinimales(Local& local, QList<Ligne> lignes);
    static QCoro::Task<> sauvegarder(Local& local, QList<Marque> marques);
    static QCoro::Task<> sauvegarderTraductions(Local& local, QList<MarqueLangue> traductions);
    static QCoro::Task<> sauvegarderLiens(Local& local, QList<Ligne> liens);
    static QCoro::Task<> synchroniserLiens(Local& local, QList<Ligne> liens);
    static QCoro::Task<> synchroniser(Local& local, QList<Marque> marques, QList<MarqueLangue> traductions);
    static QCoro::Task<> modifierChamp(Local& local, qint64 id, QString colonne, QVariant valeur);
    static QCoro::Task<> modifierChampLangue(Local& local, qint64 id, qint64 idLangue, QString colonne, QString valeur);
    static QCoro::Task<> modifierShopIds(Local& local, qint64 id, QList<qint64> shopIds);
    static QCoro::Task<> supprimerLocal(Local& local, QList<qint64> ids);
    static QCoro::Task<> viderTout(Local& local);

    static std::shared_ptr<Api> creerApi(std::shared_ptr<ServiceDebug> debug, Serveur serveur);
    static QCoro::Task<QList<Marque>> lirePourBoutique(Api& api, qint64 idBoutique);
    static QCoro::Task<std::optional<Marque>> lireParIdApi(Api& api, qint64 id);
    static QCoro::Task<QList<Ligne>> lireMinimalesApi(Api& api);
    static QCoro::Task<> modifierApi(Api& api, Marque marque, std::optional<QList<MarqueLangue>> traductions);
    static QCoro::Task<> modifierChampsApi(Api& api, qint64 id, QList<ValeurChampDistant> champs,
                                           std::optional<qint64> idShop);
    static QCoro::Task<bool> associerApi(Api& api, Marque marque, qint64 idBoutique);
    // The local store is the supplier's twin's: a brand's deletion leaves nothing else to follow.
    static QCoro::Task<QList<qint64>> supprimerApi(Api& api, Local& local, QList<qint64> ids);

    static std::shared_ptr<Mysql> creerMysql(std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                             std::shared_ptr<ServiceDebug> debug);
    static QCoro::Task<QList<Ligne>> lireMinimalesMysql(Mysql& bdd);
    static QCoro::Task<QList<Marque>> lireToutMysql(Mysql& bdd);
    static QCoro::Task<QList<Ligne>> lireLiensMysql(Mysql& bdd);
    static QCoro::Task<> associerMysql(Mysql& bdd, qint64 id, QList<qint64> shopIds);
    static QCoro::Task<> dissocierMysql(Mysql& bdd, qint64 id, QList<qint64> shopIds);
    static QCoro::Task<> supprimerMysql(Mysql& bdd, QList<qint64> ids);
    // The whole brand with its records as stored.
    static QCoro::Task<> modifierCompletMysql(Mysql& bdd, Marque marque);
    static QCoro::Task<> modifierChampsMysql(Mysql& bdd, qint64 id, QList<ValeurChampDistant> champs);
};

class ServiceMarques : public ServiceMarquesFournisseurs<DescriptionMarques> {
public:
    // Takes the brand logos' service from the locator.
    ServiceMarques(std::shared_ptr<ServiceDebug> debug, std::shared_ptr<WorkerMarqueSqlite> workerLocal);
    ~ServiceMarques() override;

    QCoro::Task<QList<Marque>> obtenirMarques(bool forcerSynchronisation = false, RappelProgression onProgression = {});
    QCoro::Task<QList<Marque>> recupererMarquesBDD(RappelProgression onProgression = {});
    QCoro::Task<QList<Marque>> recupererMarquesAPI(RappelProgression onProgression = {});
    QCoro::Task<std::optional<Marque>> lireMarqueParId(qint64 idMarque);

    // Created in the shop, then cached. Through the web service an answer without an id is
    // recovered by name (the newest namesake), else a placeholder of id 0 is returned, neither
    // cached nor linked. Failures are logged and passed on.
    QCoro::Task<Marque> ajouterMarque(bool active, QString nom, std::optional<QString> description = std::nullopt,
                                      std::optional<QList<MarqueLangue>> traductions = std::nullopt,
                                      std::optional<QList<qint64>> boutiquesIds = std::nullopt);
    // "erreurs.marque_introuvable" for a brand not stored; LimitationApiException for a shop
    // removal through the web service. Answers whether a server is connected.
    // `boutique`: the shop the change is recorded for, when not the selected one.
    QCoro::Task<bool> modifierMarqueParChamp(QString champ, std::optional<qint64> idLangue, qint64 idMarque,
                                             QString nouvelleValeur, std::optional<QString> ancienneValeur = std::nullopt,
                                             std::optional<BoutiqueJournal> boutique = std::nullopt);
    QCoro::Task<> modifierEntiteLocalement(Marque marque, QString champ, QString nouvelleValeur,
                                           std::optional<qint64> idLangue = std::nullopt);
    // The shop, then the local copy (a refusal leaves it as the shop holds it); nothing journalled.
    QCoro::Task<> modifierMarqueImport(Marque marque, std::optional<QString> nom, std::optional<bool> active,
                                       std::optional<QList<MarqueLangue>> traductions);
    // A delete the shop refuses keeps its local rows and fails.
    QCoro::Task<> supprimerMarques(QList<qint64> ids, std::shared_ptr<DrapeauObservable> annulation = {},
                                   RappelParId parId = {});
    // Sends one journalled change to the shop.
    QCoro::Task<> modifierEntiteDistante(Marque marque, QString champ, std::optional<qint64> idLangue,
                                         std::optional<qint64> idShop, std::optional<QString> nouvelleValeur,
                                         std::optional<QList<MarqueLangue>> traductions);

    // Logos, always through the web service. A sent or deleted logo drops the cached file and
    // makes every shown brand logo reload. Never fail: false (or nothing) with the error logged.
    QCoro::Task<bool> uploaderImageMarque(Marque marque, QString chemin);
    QCoro::Task<bool> supprimerImageMarque(Marque marque);
    // The local logo file, downloaded from the current server when missing.
    QCoro::Task<std::optional<QString>> lireImageMarque(Marque marque);
    // The logo of the best brand image type on disk, else the untyped one.
    QCoro::Task<bool> imageMarqueExisteLocalement(Marque marque);

private:
    std::shared_ptr<ServiceImagesMarques> _serviceImages;
};
