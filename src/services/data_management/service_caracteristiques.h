#pragma once
// The product features and their values as the feature screens, the product service and
// import, the change queue and the cache reset use them: cache-first reads, fetches from the
// shop, creations (a value typed for a product too), journalled field changes and their
// replay, shop links, deletions and the lazy completion of features that products refer to.
// The twin of ServiceAttributs.
#include "entites/groupe_caracteristique.h"
#include "services/data_management/service_groupes_valeurs.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>

class WorkerCaracteristiqueApi;
class WorkerCaracteristiqueMysql;
class WorkerCaracteristiqueSqlite;

// What the shared frame needs to know of features.
struct TraitsCaracteristiques {
    using Groupe = GroupeCaracteristique;
    using WorkerLocal = WorkerCaracteristiqueSqlite;
    using WorkerApi = WorkerCaracteristiqueApi;
    using WorkerMysql = WorkerCaracteristiqueMysql;

    static constexpr TypeOperation operationModifier = TypeOperation::modifierCaracteristique;
    static constexpr TypeOperation operationSupprimer = TypeOperation::supprimerCaracteristique;
    static constexpr TypeEntite entiteValeur = TypeEntite::caracteristiqueValeur;

    static QString source();
    static QString cleType();
    // The shop's collections of its groups and values.
    static QStringList collectionsApi();
    static QString libelleValeurs();
    static QString cleValeurIntrouvable();
    static qint64 id(const GroupeCaracteristique& caracteristique);
    static GroupeCaracteristique avecBoutiques(const GroupeCaracteristique& caracteristique, QList<qint64> shopIds);
    // Its own name and those of every language.
    static QStringList nomsGroupe(const GroupeCaracteristique& groupe);
    static std::optional<QString> nomValeur(const GroupeCaracteristique& caracteristique, qint64 idValeur);
    static QList<std::pair<qint64, QStringList>> textesValeurs(const GroupeCaracteristique& caracteristique);
    // The value's field as it stands before a change (its text in the language, its custom
    // flag), so that the change can be undone; none for another field.
    static std::optional<QString> ancienneValeur(const GroupeCaracteristique& caracteristique, qint64 idValeur,
                                                 const QString& champ, std::optional<qint64> idLangue);
    static std::pair<QString, QString> erreurSuppressionApi(bool groupes);
};

// The options of a read (a named-argument set).
struct OptionsLectureCaracteristiques {
    bool forcerSynchronisation = false;
    std::optional<qint64> idLangue{};
    std::optional<QList<qint64>> idsCaracteristiques{};
    RappelProgression onProgression{};
    bool seulementGroupes = false;
};

extern template class ServiceGroupesValeurs<TraitsCaracteristiques>;

class ServiceCaracteristiques : public ServiceGroupesValeurs<TraitsCaracteristiques> {
public:
    using OptionsLecture = OptionsLectureCaracteristiques;
    struct ValeurAjoutee {
        std::optional<GroupeCaracteristique> caracteristiqueModifiee;
        qint64 idValeur = 0;
    };

    ServiceCaracteristiques(std::shared_ptr<ServiceDebug> debug, std::shared_ptr<WorkerCaracteristiqueSqlite> workerLocal);
    ~ServiceCaracteristiques() override;

    QCoro::Task<QList<GroupeCaracteristique>> obtenirCaracteristiques(OptionsLecture options = {});
    QCoro::Task<std::optional<GroupeCaracteristique>> lireCaracteristiqueParId(qint64 idCaracteristique);

    // Creations straight to the shop (no journal entry), then into the local store.
    QCoro::Task<qint64> ajouterCaracteristique(QString nom, qint64 position,
                                               std::optional<QList<CaracteristiqueLangue>> traductions = std::nullopt,
                                               std::optional<QList<qint64>> boutiquesIds = std::nullopt);
    QCoro::Task<ValeurAjoutee> ajouterValeur(qint64 idCaracteristique, QString valeur, bool estPersonnalisee = false,
                                             std::optional<QList<ValeurCaracteristiqueLangue>> traductions = std::nullopt);
    // The given records completed for every shop language, or one per language with the text.
    QCoro::Task<QList<ValeurCaracteristiqueLangue>> _completerTraductionsValeurCaracteristique(
        std::optional<QList<ValeurCaracteristiqueLangue>> traductions, QString valeur);

    // The journalled change of one feature field; "erreurs.caracteristique_introuvable" for a
    // feature not stored (the memory cache dropped all the same).
    QCoro::Task<> modifierCaracteristiqueParChamp(QString champ, qint64 idCaracteristique,
                                                  std::optional<qint64> idLangue, QString nouvelleValeur);
    // "name" and "position" are the feature's even with a value id; other fields a value's.
    QCoro::Task<> modifierEntiteLocalement(GroupeCaracteristique caracteristique, QString champ,
                                           std::optional<qint64> idLangue, QString nouvelleValeur,
                                           std::optional<qint64> parametresSupplementaires = std::nullopt) override;

    QCoro::Task<> supprimerCaracteristiques(QList<qint64> ids, std::shared_ptr<DrapeauObservable> annulation = {},
                                            HelperService::RappelSuppression parId = {});

    // Fetches the features among these that lack translated values; failures are logged only.
    QCoro::Task<> verifierEtChargerValeursManquantes(QList<qint64> idsCaracteristiques);

    QCoro::Task<> _synchroniserAssociationsShop(QList<GroupeCaracteristique> caracteristiques) override;

private:
    QCoro::Task<qint64> _compterLocal() override;
    QCoro::Task<QList<GroupeCaracteristique>> _lireLocal(std::optional<qint64> idLangue,
                                                         std::optional<qint64> idShop) override;
    QCoro::Task<std::optional<GroupeCaracteristique>> _lireLocalParId(qint64 id) override;
    QCoro::Task<bool> _tousMarques() override;
    QCoro::Task<bool> _sontMarques(QList<qint64> ids) override;
    QCoro::Task<> _marquer(QList<qint64> ids) override;
    QCoro::Task<> _demarquer(qint64 id) override;
    QCoro::Task<> _synchroniserLocal(QList<GroupeCaracteristique> caracteristiques) override;
    QCoro::Task<> _sauvegarderLocal(QList<GroupeCaracteristique> caracteristiques) override;
    std::optional<QList<GroupeCaracteristique>>& _cacheMemoire() override;
    void _invaliderCacheMemoire() override;
    QCoro::Task<QList<GroupeCaracteristique>> _recupererBDD(std::shared_ptr<WorkerCaracteristiqueMysql> worker,
                                                            std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                                            bool seulementGroupes) override;
    QCoro::Task<> _synchroniserLiensBDD(std::shared_ptr<WorkerCaracteristiqueMysql> worker,
                                        std::shared_ptr<ConnexionMysql> connexion, QString prefixe) override;
    QCoro::Task<QList<GroupeCaracteristique>> _recupererBoutiqueAPI(std::shared_ptr<WorkerCaracteristiqueApi> worker,
                                                                    qint64 idBoutique, bool seulementGroupes) override;
    QCoro::Task<bool> _associerBoutiqueAPI(std::shared_ptr<WorkerCaracteristiqueApi> worker,
                                       GroupeCaracteristique caracteristique, qint64 idBoutique) override;
    QCoro::Task<> _ecrireDistantApi(GroupeCaracteristique caracteristique, QString champ, std::optional<qint64> idLangue,
                                    QString valeur, std::optional<qint64> idValeur) override;
    QCoro::Task<> _ecrireDistantBdd(GroupeCaracteristique caracteristique, QString champ, QString valeur,
                                    std::optional<qint64> idLangue, std::optional<qint64> idShop,
                                    std::optional<qint64> idValeur) override;
    QCoro::Task<> _lierBoutiquesBDD(std::shared_ptr<WorkerCaracteristiqueMysql> worker,
                                    std::shared_ptr<ConnexionMysql> connexion, QString prefixe, qint64 id,
                                    QList<qint64> shopIds, bool associer) override;
    QCoro::Task<QList<qint64>> _supprimerApi(std::shared_ptr<WorkerCaracteristiqueApi> worker, QList<qint64> ids,
                                             bool groupes) override;
    QCoro::Task<> _supprimerBDD(std::shared_ptr<WorkerCaracteristiqueMysql> worker,
                                std::shared_ptr<ConnexionMysql> connexion, QString prefixe, QList<qint64> ids,
                                bool groupes) override;
    QCoro::Task<> _supprimerLocal(QList<qint64> ids, bool groupes) override;
};
