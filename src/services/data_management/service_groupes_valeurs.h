#pragma once
// What the attribute-group and feature services share: groups that hold values, read
// cache-first (a groups-only read and a full read, each shared by every caller while it runs,
// with per-group synchronisation marks and the configuration manager's memory cache), fetched
// from the shop's database or from its web service shop by shop, changed field by field through
// the journal and replayed to the shop, linked to shops, deleted, and completed when a value
// was created without the shop telling its id. Each service gives the calls of its own workers.
//
// `Traits` names the entity and workers (Groupe, WorkerLocal, WorkerApi, WorkerMysql) and
// the constants of the kind (see service_attributs.h). The definitions are in
// service_groupes_valeurs_impl.h, included by the two services only.
#include "config/enumerations.h"
#include "entites/serveur.h"
#include "services/data_management/helper_service.h"
#include "services/data_management/service_entite_base.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class ConnexionMysql;
class DrapeauObservable;

template <typename Traits>
class ServiceGroupesValeurs : public ServiceEntiteBase {
public:
    using Groupe = typename Traits::Groupe;
    using WorkerLocal = typename Traits::WorkerLocal;
    using WorkerApi = typename Traits::WorkerApi;
    using WorkerMysql = typename Traits::WorkerMysql;

    ServiceGroupesValeurs(std::shared_ptr<ServiceDebug> debug, std::shared_ptr<WorkerLocal> workerLocal);
    ~ServiceGroupesValeurs() override;

    QString nomService() const override { return Traits::source(); }

    // Fetch from the shop's database, saved locally with the shop links (groups-only fetches
    // keep the stored values and set no mark); the local groups in the language (1 when none).
    QCoro::Task<QList<Groupe>> recupererDepuisBDD(std::optional<qint64> idLangue = std::nullopt,
                                                  RappelProgression onProgression = {}, bool seulementGroupes = false);
    // Fetch through the web service, shop by shop, merged; the merged list itself.
    QCoro::Task<QList<Groupe>> recupererDepuisAPI(RappelProgression onProgression = {}, bool seulementGroupes = false);
    // The local shop links built from the groups' shop ids.
    virtual QCoro::Task<> _synchroniserAssociationsShop(QList<Groupe> groupes) = 0;

    // Sends one journalled change: "shopIds" associates the listed shops through the web
    // service whatever the method (every shop is tried; any refused fails the change); any
    // other field goes through the configured backend, to the value `parametresSupplementaires`
    // names when given. An absent value only logs a warning.
    QCoro::Task<> modifierEntiteDistante(Groupe groupe, QString champ, std::optional<qint64> idLangue,
                                         std::optional<qint64> idShop, std::optional<QString> nouvelleValeur,
                                         std::optional<qint64> parametresSupplementaires = std::nullopt);
    // Links in the shop's database, whatever the configured method.
    QCoro::Task<> associerBoutiquesMysql(qint64 id, QList<qint64> shopIds);
    QCoro::Task<> dissocierBoutiquesMysql(qint64 id, QList<qint64> shopIds);
    QCoro::Task<> viderCacheSQLite();

    // The first saved server marked current; ErreurSimple when none is.
    QCoro::Task<Serveur> _obtenirServeur();
    QCoro::Task<std::shared_ptr<WorkerMysql>> _obtenirWorkerMysql();
    QCoro::Task<std::shared_ptr<WorkerApi>> _obtenirWorkerApi();

    // The journalled change of one field of a value, with the field's former value as the
    // entry's old value: the not-found error of the kind when no local group holds the value,
    // nothing written then.
    QCoro::Task<> modifierValeurParChamp(QString champ, std::optional<qint64> idLangue, qint64 idValeur,
                                         QString nouvelleValeur);
    // Writes one field locally (also used by the replay).
    virtual QCoro::Task<> modifierEntiteLocalement(Groupe groupe, QString champ, std::optional<qint64> idLangue,
                                                   QString nouvelleValeur,
                                                   std::optional<qint64> parametresSupplementaires = std::nullopt) = 0;

    // Deletes in the shop, then locally (see HelperService::supprimerEntites). Ids the web
    // service refused keep their local rows and fail the deletion.
    QCoro::Task<> supprimerValeurs(QList<qint64> ids, std::shared_ptr<DrapeauObservable> annulation = {},
                                   HelperService::RappelSuppression parId = {});

protected:
    QCoro::Task<QList<Groupe>> _obtenir(bool forcerSynchronisation, std::optional<qint64> idLangue,
                                        std::optional<QList<qint64>> ids, RappelProgression onProgression,
                                        bool seulementGroupes);
    QCoro::Task<std::optional<Groupe>> _lireParId(qint64 id);
    QCoro::Task<> _supprimerGroupes(QList<qint64> ids, std::shared_ptr<DrapeauObservable> annulation,
                                    HelperService::RappelSuppression parId);

    // The shop's language ids in order and the selected language (1 when none).
    QCoro::Task<QList<qint64>> _idsLanguesBoutique();
    qint64 _idLangueReference() const;

    // A value the web service created without telling its id (the worker answers -1): the
    // group read again from the shop and the value of the highest id whose text is `texte`.
    // ErreurSimple when the shop holds none; never an id of 0 or less.
    QCoro::Task<std::pair<Groupe, qint64>> _resoudreValeurCreee(qint64 idGroupe, QString texte);

    // The group created with `id` among those read back from the shop; when the shop gave no id
    // (0 or less), the one of the highest id named `nom` (ids only grow). ErreurSimple when none
    // is found for a missing id; none when the given id is absent.
    static std::optional<Groupe> _groupeCree(const QList<Groupe>& relus, qint64 id, const QString& nom);

    void _signaler(const RappelProgression& progression, int pourcentage, const QString& cle) const;

    // --- What each kind does with its workers ---
    virtual QCoro::Task<qint64> _compterLocal() = 0;
    virtual QCoro::Task<QList<Groupe>> _lireLocal(std::optional<qint64> idLangue, std::optional<qint64> idShop) = 0;
    virtual QCoro::Task<std::optional<Groupe>> _lireLocalParId(qint64 id) = 0;
    virtual QCoro::Task<bool> _tousMarques() = 0;
    virtual QCoro::Task<bool> _sontMarques(QList<qint64> ids) = 0;
    virtual QCoro::Task<> _marquer(QList<qint64> ids) = 0;
    virtual QCoro::Task<> _demarquer(qint64 id) = 0;
    virtual QCoro::Task<> _synchroniserLocal(QList<Groupe> groupes) = 0;
    // Adds and updates the groups, prunes none.
    virtual QCoro::Task<> _sauvegarderLocal(QList<Groupe> groupes) = 0;
    virtual std::optional<QList<Groupe>>& _cacheMemoire() = 0;
    virtual void _invaliderCacheMemoire() = 0;

    virtual QCoro::Task<QList<Groupe>> _recupererBDD(std::shared_ptr<WorkerMysql> worker,
                                                     std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                                     bool seulementGroupes) = 0;
    virtual QCoro::Task<> _synchroniserLiensBDD(std::shared_ptr<WorkerMysql> worker,
                                                std::shared_ptr<ConnexionMysql> connexion, QString prefixe) = 0;
    virtual QCoro::Task<QList<Groupe>> _recupererBoutiqueAPI(std::shared_ptr<WorkerApi> worker, qint64 idBoutique,
                                                             bool seulementGroupes) = 0;
    // False when the shop refused the link (the worker logged it).
    virtual QCoro::Task<bool> _associerBoutiqueAPI(std::shared_ptr<WorkerApi> worker, Groupe groupe,
                                                   qint64 idBoutique) = 0;
    virtual QCoro::Task<> _ecrireDistantApi(Groupe groupe, QString champ, std::optional<qint64> idLangue,
                                            QString valeur, std::optional<qint64> idValeur) = 0;
    virtual QCoro::Task<> _ecrireDistantBdd(Groupe groupe, QString champ, QString valeur,
                                            std::optional<qint64> idLangue, std::optional<qint64> idShop,
                                            std::optional<qint64> idValeur) = 0;
    virtual QCoro::Task<> _lierBoutiquesBDD(std::shared_ptr<WorkerMysql> worker,
                                            std::shared_ptr<ConnexionMysql> connexion, QString prefixe, qint64 id,
                                            QList<qint64> shopIds, bool associer) = 0;
    // The ids the web service refused.
    virtual QCoro::Task<QList<qint64>> _supprimerApi(std::shared_ptr<WorkerApi> worker, QList<qint64> ids,
                                                     bool groupes) = 0;
    virtual QCoro::Task<> _supprimerBDD(std::shared_ptr<WorkerMysql> worker, std::shared_ptr<ConnexionMysql> connexion,
                                        QString prefixe, QList<qint64> ids, bool groupes) = 0;
    virtual QCoro::Task<> _supprimerLocal(QList<qint64> ids, bool groupes) = 0;

    std::shared_ptr<WorkerLocal> workerLocal;

private:
    QCoro::Task<QList<Groupe>> _chargerGroupesSeuls(bool forcerSynchronisation, std::optional<qint64> idLangue,
                                                    RappelProgression onProgression);
    QCoro::Task<QList<Groupe>> _chargerComplet(bool forcerSynchronisation, std::optional<qint64> idLangue,
                                               std::optional<QList<qint64>> ids, RappelProgression onProgression);
    QCoro::Task<> _supprimer(QList<qint64> ids, std::shared_ptr<DrapeauObservable> annulation,
                             HelperService::RappelSuppression parId, bool groupes);
    // Stores a fetch's groups with their shop links (read again from the shop's database with
    // `liensBdd`, else those the groups carry), then marks them complete unless groups only.
    // Not `complete` (the shop's answers held unusable items): the groups are added and
    // updated, and nothing is pruned, relinked or marked.
    QCoro::Task<> _sauverRecuperes(QList<Groupe> groupes, RappelProgression progression, bool seulementGroupes,
                                   bool liensBdd, bool complete);
    // A load shared by the callers that come while it runs (`enCours` holds it): they await its
    // result or its failure instead of starting another one.
    QCoro::Task<QList<Groupe>> _chargerEnPartage(std::optional<QFuture<QList<Groupe>>>* enCours,
                                                 std::function<QCoro::Task<QList<Groupe>>()> charger);

    std::optional<QFuture<QList<Groupe>>> _chargementGroupesSeuls;
    std::optional<QFuture<QList<Groupe>>> _chargementComplet;
};

// The records of a new group or value completed for the shop's languages: the given ones by
// language (a later record replaces an earlier one in its place) with every shop language that
// is missing or blank filled from the reference language's record, else the first filled one;
// without records, one per shop language built by `nouveau`.
template <typename R>
QList<R> completerTraductionsNouvelles(const std::optional<QList<R>>& donnees, const QList<qint64>& langues,
                                       qint64 idLangueReference, std::function<R(qint64)> nouveau,
                                       std::function<QString(const R&)> texte, std::function<R(const R&, qint64)> copier)
{
    if (!donnees || donnees->isEmpty()) {
        QList<R> resultat;
        for (const qint64 idLangue : langues)
            resultat.append(nouveau(idLangue));
        return resultat;
    }
    QList<qint64> ordre;
    QMap<qint64, R> parLangue;
    for (const R& r : *donnees) {
        if (!parLangue.contains(r.idLangue))
            ordre.append(r.idLangue);
        parLangue.insert(r.idLangue, r);
    }
    const QMap<qint64, R> completes =
        HelperService::completerTraductionsManquantes<R>(copier, texte, idLangueReference, langues, parLangue);
    for (const qint64 idLangue : langues) {
        if (!ordre.contains(idLangue) && completes.contains(idLangue))
            ordre.append(idLangue);
    }
    QList<R> resultat;
    for (const qint64 idLangue : ordre)
        resultat.append(completes.value(idLangue));
    return resultat;
}
