#pragma once
// The attribute groups and their values as the attribute screens, the combination tools, the
// product reads, the change queue and the rollback use them: cache-first reads, fetches from
// the shop, creations, journalled field changes and their replay, shop links, deletions and
// the lazy completion of values that products refer to.
//
//     auto service = obtenirInstance<ServiceAttributs>();
//     const QList<GroupeAttribut> groupes = co_await service->obtenirGroupes({.idLangue = 2});
#include "entites/boutique_journal.h"
#include "entites/groupe_attribut.h"
#include "services/data_management/service_groupes_valeurs.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>

class WorkerAttributApi;
class WorkerAttributMysql;
class WorkerAttributSqlite;

// What the shared frame needs to know of attribute groups.
struct TraitsAttributs {
    using Groupe = GroupeAttribut;
    using WorkerLocal = WorkerAttributSqlite;
    using WorkerApi = WorkerAttributApi;
    using WorkerMysql = WorkerAttributMysql;

    static constexpr TypeOperation operationModifier = TypeOperation::modifierAttribut;
    static constexpr TypeOperation operationSupprimer = TypeOperation::supprimerAttribut;
    static constexpr TypeEntite entiteValeur = TypeEntite::attributValeur;

    static QString source();
    static QString cleType();
    // The shop's collections of its groups and values.
    static QStringList collectionsApi();
    static QString libelleValeurs();
    static QString cleValeurIntrouvable();
    static qint64 id(const GroupeAttribut& groupe);
    static GroupeAttribut avecBoutiques(const GroupeAttribut& groupe, QList<qint64> shopIds);
    // The name of the group's value of that id; none when the group lacks it.
    // Its own name and those of every language.
    static QStringList nomsGroupe(const GroupeAttribut& groupe);
    static std::optional<QString> nomValeur(const GroupeAttribut& groupe, qint64 idValeur);
    // Each value's id with its names (its own and those of every language).
    static QList<std::pair<qint64, QStringList>> textesValeurs(const GroupeAttribut& groupe);
    // The value's field as it stands before a change (its name in the language, its colour,
    // its position), so that the change can be undone; none for another field.
    static std::optional<QString> ancienneValeur(const GroupeAttribut& groupe, qint64 idValeur, const QString& champ,
                                                 std::optional<qint64> idLangue);
    // The message key and its parameter for a failed web-service deletion.
    static std::pair<QString, QString> erreurSuppressionApi(bool groupes);
};

// The options of a read (a named-argument set).
struct OptionsLectureAttributs {
    bool forcerSynchronisation = false;
    std::optional<qint64> idLangue{};
    std::optional<QList<qint64>> idsGroupes{};
    RappelProgression onProgression{};
    bool seulementGroupes = false;
};

extern template class ServiceGroupesValeurs<TraitsAttributs>;

class ServiceAttributs : public ServiceGroupesValeurs<TraitsAttributs> {
public:
    using OptionsLecture = OptionsLectureAttributs;
    // The outcome of a value creation: the group as it now stands (none when none was
    // obtained) and the new value's id.
    struct ValeurAjoutee {
        std::optional<GroupeAttribut> groupeModifie;
        qint64 idValeur = 0;
    };

    ServiceAttributs(std::shared_ptr<ServiceDebug> debug, std::shared_ptr<WorkerAttributSqlite> workerLocal);
    ~ServiceAttributs() override;

    // Groups-only reads are served from the memory cache when it holds groups and shared while
    // one runs; full reads without ids are shared while one runs, fetch again unless every
    // group is marked, and fill the memory cache.
    QCoro::Task<QList<GroupeAttribut>> obtenirGroupes(OptionsLecture options = {});
    QCoro::Task<std::optional<GroupeAttribut>> lireGroupeAttributParId(qint64 idGroupe);

    // Creations straight to the shop (no journal entry), then into the local store.
    QCoro::Task<qint64> ajouterGroupe(bool estGroupeCouleur, QString nom, QString nomPublic, qint64 position,
                                      QString typeGroupe,
                                      std::optional<QList<AttributGroupeLangue>> traductions = std::nullopt,
                                      std::optional<QList<qint64>> boutiquesIds = std::nullopt);
    QCoro::Task<ValeurAjoutee> ajouterValeur(std::optional<QString> couleur, qint64 idGroupe, QString nom,
                                             qint64 position,
                                             std::optional<QList<ValeurAttributLangue>> traductions = std::nullopt);

    // The journalled change of one group field; "erreurs.groupe_attribut_introuvable" for a
    // group not stored, LimitationApiException for a shop removal through the web service.
    // `boutique`: the shop the change is recorded for, when not the selected one.
    QCoro::Task<> modifierGroupeParChamp(QString champ, qint64 idGroupe, std::optional<qint64> idLangue,
                                         QString nouvelleValeur, std::optional<BoutiqueJournal> boutique = std::nullopt);
    QCoro::Task<> modifierEntiteLocalement(GroupeAttribut groupe, QString champ, std::optional<qint64> idLangue,
                                           QString nouvelleValeur,
                                           std::optional<qint64> parametresSupplementaires = std::nullopt) override;

    QCoro::Task<> supprimerGroupes(QList<qint64> ids, std::shared_ptr<DrapeauObservable> annulation = {},
                                   HelperService::RappelSuppression parId = {});

    // Fetches the groups of the values the local store lacks, and reloads the groups without
    // translations; failures are logged only.
    QCoro::Task<> verifierEtChargerValeursManquantes(QList<qint64> idsValeurs);

    QCoro::Task<> _synchroniserAssociationsShop(QList<GroupeAttribut> groupes) override;

private:
    QCoro::Task<qint64> _compterLocal() override;
    QCoro::Task<QList<GroupeAttribut>> _lireLocal(std::optional<qint64> idLangue, std::optional<qint64> idShop) override;
    QCoro::Task<std::optional<GroupeAttribut>> _lireLocalParId(qint64 id) override;
    QCoro::Task<bool> _tousMarques() override;
    QCoro::Task<bool> _sontMarques(QList<qint64> ids) override;
    QCoro::Task<> _marquer(QList<qint64> ids) override;
    QCoro::Task<> _demarquer(qint64 id) override;
    QCoro::Task<> _synchroniserLocal(QList<GroupeAttribut> groupes) override;
    QCoro::Task<> _sauvegarderLocal(QList<GroupeAttribut> groupes) override;
    std::optional<QList<GroupeAttribut>>& _cacheMemoire() override;
    void _invaliderCacheMemoire() override;
    QCoro::Task<QList<GroupeAttribut>> _recupererBDD(std::shared_ptr<WorkerAttributMysql> worker,
                                                     std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                                     bool seulementGroupes) override;
    QCoro::Task<> _synchroniserLiensBDD(std::shared_ptr<WorkerAttributMysql> worker,
                                        std::shared_ptr<ConnexionMysql> connexion, QString prefixe) override;
    QCoro::Task<QList<GroupeAttribut>> _recupererBoutiqueAPI(std::shared_ptr<WorkerAttributApi> worker,
                                                             qint64 idBoutique, bool seulementGroupes) override;
    QCoro::Task<bool> _associerBoutiqueAPI(std::shared_ptr<WorkerAttributApi> worker, GroupeAttribut groupe,
                                       qint64 idBoutique) override;
    QCoro::Task<> _ecrireDistantApi(GroupeAttribut groupe, QString champ, std::optional<qint64> idLangue,
                                    QString valeur, std::optional<qint64> idValeur) override;
    QCoro::Task<> _ecrireDistantBdd(GroupeAttribut groupe, QString champ, QString valeur,
                                    std::optional<qint64> idLangue, std::optional<qint64> idShop,
                                    std::optional<qint64> idValeur) override;
    QCoro::Task<> _lierBoutiquesBDD(std::shared_ptr<WorkerAttributMysql> worker,
                                    std::shared_ptr<ConnexionMysql> connexion, QString prefixe, qint64 id,
                                    QList<qint64> shopIds, bool associer) override;
    QCoro::Task<QList<qint64>> _supprimerApi(std::shared_ptr<WorkerAttributApi> worker, QList<qint64> ids,
                                             bool groupes) override;
    QCoro::Task<> _supprimerBDD(std::shared_ptr<WorkerAttributMysql> worker, std::shared_ptr<ConnexionMysql> connexion,
                                QString prefixe, QList<qint64> ids, bool groupes) override;
    QCoro::Task<> _supprimerLocal(QList<qint64> ids, bool groupes) override;
};
