#pragma once
// The shop's suppliers with their postal addresses, for the supplier screens, the import, the
// change queue and the rollback: the twin of the brand service (ServiceMarquesFournisseurs
// holds what they share) plus the supplier's main address: created with the supplier, written
// by a field change and by the import, kept in step by the replay of a change, and the
// fetched addresses stored through an address service of its own.
//
//     auto service = obtenirInstance<ServiceFournisseurs>();
//     const QList<Fournisseur> fournisseurs = co_await service->obtenirFournisseurs(false);
#include "entites/boutique_journal.h"
#include "entites/fournisseur.h"
#include "plateforme/map_ordonnee.h"
#include "services/data_management/service_marques_fournisseurs.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class BaseSqlite;
class ServiceAdresses;
class WorkerFournisseurApi;
class WorkerFournisseurMysql;
class WorkerFournisseurSqlite;
class WorkerPaysSqlite;

// How the shared steps reach the supplier workers, and the supplier's names and messages.
struct DescriptionFournisseurs {
    using Entite = Fournisseur;
    using Langue = FournisseurLangue;
    using Local = WorkerFournisseurSqlite;
    using Api = WorkerFournisseurApi;
    using Mysql = WorkerFournisseurMysql;

    static inline const QString nomService = QStringLiteral("ServiceFournisseurs");
    static inline const QString cleType = QStringLiteral("commun.entites.fournisseur");
    static inline const QString cleEtape = QStringLiteral("commun.fournisseurs");
    static inline const QString collectionApi = QStringLiteral("suppliers");
    static inline const QString entiteRechargement = QStringLiteral("fournisseurs");
    static inline const QString marqueurMinimal = QStringLiteral("fournisseurs_minimaux");
    static inline const QString cleMinimalIgnore = QStringLiteral("workers.chargement_minimal_fournisseurs_ignore");
    static inline const QString cleIntrouvable = QStringLiteral("erreurs.fournisseur_introuvable");
    static inline const QString cleCreeApiIntrouvable = QStringLiteral("erreurs.fournisseur_cree_api_introuvable");
    static inline const QString cleRecupereApresSync =
        QStringLiteral("messages_synchronisation.fournisseur_recupere_apres_synchronisation");
    static inline const QString cleNonTrouveApresSync = QStringLiteral("erreurs.fournisseur_non_trouve_apres_synchronisation");
    static inline const QString cleImpossibleRecuperer = QStringLiteral("erreurs.impossible_recuperer_fournisseur_cree");
    static inline const QString cleAjoutSucces = QStringLiteral("commun.fournisseur_ajoute_succes");
    static inline const QString cleAssociationsRefusees = QStringLiteral("erreurs.associations_fournisseur_refusees");
    static inline const QString cleSuppressionRefusee = QStringLiteral("erreurs.suppression_fournisseurs_refusee");
    static inline const QString cleAssociationBoutiques = QStringLiteral("messages_debug.fournisseur_associe_boutiques");
    static inline const QString colonneId = QStringLiteral("id_supplier");
    static constexpr TypeEntite typeEntite = TypeEntite::fournisseur;
    static constexpr TypeOperation recuperer = TypeOperation::recupererFournisseurs;
    static constexpr TypeOperation modifier = TypeOperation::modifierFournisseur;
    static constexpr TypeOperation supprimer = TypeOperation::supprimerFournisseur;

    // Field of a change → column of the supplier table, and → column of its texts.
    static const QHash<QString, QString>& colonnes();
    static const QHash<QString, QString>& colonnesLangue();

    static qint64 id(const Fournisseur& fournisseur) { return fournisseur.idFournisseur; }

    static QCoro::Task<qint64> compter(Local& local);
    static QCoro::Task<QList<Fournisseur>> lire(Local& local, std::optional<qint64> idLangue, std::optional<qint64> idShop);
    static QCoro::Task<std::optional<Fournisseur>> lireParId(Local& local, qint64 id);
    static QCoro::Task<bool> ontCompletes(Local& local);
    static QCoro::Task<> sauvegarderMinimales(Local& local, QList<Ligne> lignes);
    static QCoro::Task<> sauvegarder(Local& local, QList<Fournisseur> marques);
    static QCoro::Task<> sauvegarderTraductions(Local& local, QList<FournisseurLangue> traductions);
    static QCoro::Task<> sauvegarderLiens(Local& local, QList<Ligne> liens);
    static QCoro::Task<> synchroniserLiens(Local& local, QList<Ligne> liens);
    static QCoro::Task<> synchroniser(Local& local, QList<Fournisseur> marques, QList<FournisseurLangue> traductions);
    static QCoro::Task<> modifierChamp(Local& local, qint64 id, QString colonne, QVariant valeur);
    static QCoro::Task<> modifierChampLangue(Local& local, qint64 id, qint64 idLangue, QString colonne, QString valeur);
    static QCoro::Task<> modifierShopIds(Local& local, qint64 id, QList<qint64> shopIds);
    static QCoro::Task<> supprimerLocal(Local& local, QList<qint64> ids);
    static QCoro::Task<> viderTout(Local& local);

    static std::shared_ptr<Api> creerApi(std::shared_ptr<ServiceDebug> debug, Serveur serveur);
    static QCoro::Task<QList<Fournisseur>> lirePourBoutique(Api& api, qint64 idBoutique);
    static QCoro::Task<std::optional<Fournisseur>> lireParIdApi(Api& api, qint64 id);
    static QCoro::Task<QList<Ligne>> lireMinimalesApi(Api& api);
    static QCoro::Task<> modifierApi(Api& api, Fournisseur fournisseur, std::optional<QList<FournisseurLangue>> traductions);
    static QCoro::Task<> modifierChampsApi(Api& api, qint64 id, QList<ValeurChampDistant> champs,
                                           std::optional<qint64> idShop);
    static QCoro::Task<bool> associerApi(Api& api, Fournisseur fournisseur, qint64 idBoutique);
    // The ids the shop refused; the products whose default supplier the shop changed follow in
    // the local store.
    static QCoro::Task<QList<qint64>> supprimerApi(Api& api, Local& local, QList<qint64> ids);

    static std::shared_ptr<Mysql> creerMysql(std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                             std::shared_ptr<ServiceDebug> debug);
    static QCoro::Task<QList<Ligne>> lireMinimalesMysql(Mysql& bdd);
    static QCoro::Task<QList<Fournisseur>> lireToutMysql(Mysql& bdd);
    static QCoro::Task<QList<Ligne>> lireLiensMysql(Mysql& bdd);
    static QCoro::Task<> associerMysql(Mysql& bdd, qint64 id, QList<qint64> shopIds);
    static QCoro::Task<> dissocierMysql(Mysql& bdd, qint64 id, QList<qint64> shopIds);
    static QCoro::Task<> supprimerMysql(Mysql& bdd, QList<qint64> ids);
    // The whole supplier with its first address and its records as stored.
    static QCoro::Task<> modifierCompletMysql(Mysql& bdd, Fournisseur fournisseur);
    static QCoro::Task<> modifierChampsMysql(Mysql& bdd, qint64 id, QList<ValeurChampDistant> champs);
};

class ServiceFournisseurs : public ServiceMarquesFournisseurs<DescriptionFournisseurs> {
public:
    // Builds its own address service (and country count) on the open database.
    ServiceFournisseurs(std::shared_ptr<BaseSqlite> base, std::shared_ptr<ServiceDebug> debug,
                        std::shared_ptr<WorkerFournisseurSqlite> workerLocal);
    ~ServiceFournisseurs() override;

    // A field kept on the supplier's main address ("ville", "telephone"…): the replay writes
    // the address only for a change of one of these, so no other change carries it.
    static bool estChampAdresse(const QString& champ);

    QCoro::Task<QList<Fournisseur>> obtenirFournisseurs(bool forcerSynchronisation = false,
                                                        RappelProgression onProgression = {});
    // With the countries when none is stored, and the fetched addresses saved.
    QCoro::Task<QList<Fournisseur>> recupererFournisseursBDD(RappelProgression onProgression = {});
    QCoro::Task<QList<Fournisseur>> recupererFournisseursAPI(RappelProgression onProgression = {});
    QCoro::Task<std::optional<Fournisseur>> lireFournisseurParId(qint64 idFournisseur);

    // Created in the shop, then cached; an address is created with it when the country, city
    // and street are all given (its failure leaves the supplier without one). An answer
    // without an id is recovered by name (the newest namesake), else the creation fails.
    QCoro::Task<Fournisseur> ajouterFournisseur(bool active, QString nom, std::optional<QString> description = std::nullopt,
                                                std::optional<QList<FournisseurLangue>> traductions = std::nullopt,
                                                std::optional<QList<qint64>> boutiquesIds = std::nullopt,
                                                std::optional<qint64> idPays = std::nullopt,
                                                std::optional<QString> ville = std::nullopt,
                                                std::optional<QString> adresse = std::nullopt,
                                                std::optional<QString> telephone = std::nullopt,
                                                std::optional<QString> codePostal = std::nullopt);
    // `boutique`: the shop the change is recorded for, when not the selected one.
    QCoro::Task<bool> modifierFournisseurParChamp(QString champ, qint64 idFournisseur, std::optional<qint64> idLangue,
                                                  QString nouvelleValeur,
                                                  std::optional<QString> ancienneValeur = std::nullopt,
                                                  std::optional<BoutiqueJournal> boutique = std::nullopt);
    // How many stored products name one of these suppliers as their default (the deletion's
    // confirmation says it).
    QCoro::Task<qint64> compterProduitsUtilisant(QList<qint64> idsFournisseurs);
    // The five address fields go to the supplier's local address.
    QCoro::Task<> modifierEntiteLocalement(Fournisseur fournisseur, QString champ, QString nouvelleValeur,
                                           std::optional<qint64> idLangue = std::nullopt);
    // The shop, then the local copy (a refusal leaves it as the shop holds it), its main address
    // updated or created; nothing journalled.
    QCoro::Task<> modifierFournisseurImport(Fournisseur fournisseur, std::optional<QString> codePostal,
                                            std::optional<QString> nom, std::optional<QString> telephone,
                                            std::optional<bool> active, std::optional<qint64> idPays,
                                            std::optional<QString> adresse, std::optional<QString> ville,
                                            std::optional<QList<FournisseurLangue>> traductions);
    // Nothing in the shop is left pointing at a deleted supplier (its product links, the
    // products' default supplier, its addresses), nor in the local store. A delete the shop
    // refuses keeps its local rows and fails.
    QCoro::Task<> supprimerFournisseurs(QList<qint64> ids, std::shared_ptr<DrapeauObservable> annulation = {},
                                        RappelParId parId = {});
    // Sends one journalled change to the shop; an address field also writes the main address
    // through the web service (created when missing or gone from the shop).
    QCoro::Task<> modifierEntiteDistante(Fournisseur fournisseur, QString champ, std::optional<qint64> idLangue,
                                         std::optional<qint64> idShop, std::optional<QString> nouvelleValeur,
                                         std::optional<QList<FournisseurLangue>> traductions);

protected:
    QCoro::Task<TacheParallele> preparerRecuperation(RappelProgression onProgression) override;
    QCoro::Task<> sauvegarderAdressesDe(QList<Fournisseur> fournisseurs) override;
    TraitementSpecifique traitementChampLocal(qint64 id) override;

private:
    QCoro::Task<> chargerPays();
    QCoro::Task<> ecrireAdressePrincipaleApi(Fournisseur fournisseur, QString champ, QString nouvelleValeur);
    // The shop's default country, else 8 (a warning).
    QCoro::Task<qint64> paysParDefautOuHuit();
    // The address the shop now holds cached, in place of the one it replaces (kept as deleted).
    QCoro::Task<> remplacerAdresseLocale(std::optional<Adresse> remplacee, Adresse creee);
    // An address only the local store held, inserted in the shop's database and cached.
    QCoro::Task<> creerAdresseLocaleEnBase(Fournisseur fournisseur, Adresse locale);
    QCoro::Task<Fournisseur> creerAdresseCreation(Fournisseur fournisseur, bool parApi, qint64 idPays, QString ville,
                                                  QString adresse, std::optional<QString> telephone,
                                                  std::optional<QString> codePostal);
    QCoro::Task<> ecrireAdresseImportApi(Fournisseur fournisseur, std::optional<Adresse> principale,
                                         std::optional<Adresse> locale, std::optional<QString> codePostal, std::optional<QString> telephone,
                                         std::optional<qint64> idPays, std::optional<QString> adresse,
                                         std::optional<QString> ville);

    std::shared_ptr<ServiceAdresses> _serviceAdresses;
    std::shared_ptr<WorkerPaysSqlite> _paysLocaux;
};
