/*
 * Loads groups with their values from a memory list, the local store or the shop, and sends field
 * changes, shop links and deletions back to the shop. Reads enter through _obtenir, which shares a
 * running load between callers; HelperService then receives the local read and both fetches as
 * closures, and either fetch ends in _sauverRecuperes, which saves, links and marks. Those marks
 * decide whether a later full read may rest on the local store. Writes follow the same pattern,
 * with one closure per backend, while the calls that differ by kind go through Traits and the
 * virtual methods. The bodies are templates, so they must be visible wherever a kind is
 * instantiated.
 */
#pragma once
// Definitions of ServiceGroupesValeurs, included by the attribute and feature services only
// (each instantiates its own kind).
#include "services/data_management/service_groupes_valeurs.h"

#include "config/exceptions.h"
#include "donnees/workers/mysql/connexion_mysql.h"
#include "entites/boutique.h"
#include "entites/langue.h"
#include "plateforme/drapeau_observable.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/core/gestionnaire_connexion_mysql.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/utils/service_debug.h"

#include <QCoro/QCoroFuture>
#include <QPromise>
#include <QSet>
#include <QStringList>

template <typename Traits>
ServiceGroupesValeurs<Traits>::ServiceGroupesValeurs(std::shared_ptr<ServiceDebug> debug,
                                                     std::shared_ptr<WorkerLocal> worker)
    : ServiceEntiteBase(std::move(debug)), workerLocal(std::move(worker))
{
}

template <typename Traits>
ServiceGroupesValeurs<Traits>::~ServiceGroupesValeurs() = default;

template <typename Traits>
void ServiceGroupesValeurs<Traits>::_signaler(const RappelProgression& progression, int pourcentage,
                                              const QString& cle) const
{
    // An empty callback is allowed, so callers pass theirs on unchecked, and the text is
    // translated only when someone will receive it.
    if (progression)
        progression(pourcentage, traduire(cle));
}

// --- Workers and server ---

template <typename Traits>
QCoro::Task<Serveur> ServiceGroupesValeurs<Traits>::_obtenirServeur()
{
    // The server is asked for on each call and not kept in a member, so the database paths take
    // the table prefix of the server that is current at that moment. The first server flagged
    // current wins; with none flagged, the caller gets an exception and never an empty server.
    const QList<Serveur> serveurs = co_await gererServeurs->lireServeurs();
    for (const Serveur& s : serveurs) {
        if (s.estActuel)
            co_return Serveur(s);
    }
    throw ErreurSimple(traduire(QStringLiteral("erreurs.aucun_serveur_connecte")));
}

// The factory ignores the connection and the prefix it is offered, because this worker is built
// with the debug service alone. That is why the database methods below fetch the connection and
// the server's prefix themselves and pass both with each worker call.
template <typename Traits>
QCoro::Task<std::shared_ptr<typename Traits::WorkerMysql>> ServiceGroupesValeurs<Traits>::_obtenirWorkerMysql()
{
    const HelperService::FabriqueMysql<WorkerMysql> fabrique =
        [](std::shared_ptr<ConnexionMysql>, QString, std::shared_ptr<ServiceDebug> d) {
            return std::make_shared<WorkerMysql>(std::move(d));
        };
    const std::shared_ptr<WorkerMysql> worker = co_await HelperService::creerWorkerMysql(fabrique);
    co_return worker;
}

template <typename Traits>
QCoro::Task<std::shared_ptr<typename Traits::WorkerApi>> ServiceGroupesValeurs<Traits>::_obtenirWorkerApi()
{
    // Here the server goes into the worker when it is built, unlike the MySQL worker, so later
    // calls need neither connection nor prefix.
    const HelperService::FabriqueApi<WorkerApi> fabrique = [](std::shared_ptr<ServiceDebug> d, Serveur s) {
        return std::make_shared<WorkerApi>(std::move(d), std::move(s));
    };
    const std::shared_ptr<WorkerApi> worker = co_await HelperService::creerWorkerApi(fabrique);
    co_return worker;
}

// --- Reads ---

template <typename Traits>
QCoro::Task<QList<typename Traits::Groupe>> ServiceGroupesValeurs<Traits>::_obtenir(
    bool forcerSynchronisation, std::optional<qint64> idLangue, std::optional<QList<qint64>> ids,
    RappelProgression onProgression, bool seulementGroupes)
{
    if (seulementGroupes) {
        // The kind returns a reference to its own list; this copy keeps the answer stable whatever
        // later happens to that list. An empty stored list does not count as an answer and falls
        // through to the load.
        const std::optional<QList<Groupe>> enMemoire = _cacheMemoire();
        if (enMemoire && !enMemoire->isEmpty())
            co_return QList<Groupe>(*enMemoire);
        const std::function<QCoro::Task<QList<Groupe>>()> charger = [this, forcerSynchronisation, idLangue,
                                                                       onProgression]() {
            return _chargerGroupesSeuls(forcerSynchronisation, idLangue, onProgression);
        };
        const QList<Groupe> groupes = co_await _chargerEnPartage(&_chargementGroupesSeuls, charger);
        co_return groupes;
    }

    // A read by ids is kept out of the sharing: its result is cut down to the ids asked for, so
    // handing it to a caller waiting for the full list would lose groups.
    if (ids) {
        const QList<Groupe> filtres = co_await _chargerComplet(forcerSynchronisation, idLangue, ids, onProgression);
        co_return filtres;
    }
    const std::function<QCoro::Task<QList<Groupe>>()> charger = [this, forcerSynchronisation, idLangue,
                                                                   onProgression]() {
        return _chargerComplet(forcerSynchronisation, idLangue, std::nullopt, onProgression);
    };
    const QList<Groupe> groupes = co_await _chargerEnPartage(&_chargementComplet, charger);
    co_return groupes;
}

// The first caller runs the load and publishes it through a promise; callers that arrive meanwhile
// find the slot filled and await the same future. They receive what the first caller's language,
// force flag and progress callback produced, since their own closure is not run.
template <typename Traits>
QCoro::Task<QList<typename Traits::Groupe>> ServiceGroupesValeurs<Traits>::_chargerEnPartage(
    std::optional<QFuture<QList<Groupe>>>* enCours, std::function<QCoro::Task<QList<Groupe>>()> charger)
{
    if (*enCours) {
        // The future is copied out of the slot before waiting, because the load empties the slot
        // before it delivers the result.
        const QFuture<QList<Groupe>> partage = **enCours;
        const QList<Groupe> resultat = co_await partage;
        co_return resultat;
    }
    QPromise<QList<Groupe>> promesse;
    // The slot is filled before the load starts and with no suspension since the test above, so a
    // caller on the same thread cannot slip in between and start a second load.
    promesse.start();
    *enCours = promesse.future();
    // The failure is kept and not left to escape at once, because the slot must be emptied and the
    // waiting callers answered on both outcomes.
    std::exception_ptr echec;
    QList<Groupe> resultat;
    try {
        resultat = co_await charger();
    } catch (...) {
        echec = std::current_exception();
    }
    // Emptied before the promise finishes: a waiter resumed by the result may ask again, and must
    // then start a new load instead of finding the one that has just ended.
    enCours->reset();
    if (echec) {
        // Waiting callers get the same exception as the one who started the load. Without finish()
        // the future would stay unfinished and they would not be released properly.
        promesse.setException(echec);
        promesse.finish();
        std::rethrow_exception(echec);
    }
    promesse.addResult(resultat);
    promesse.finish();
    co_return resultat;
}

template <typename Traits>
QCoro::Task<QList<typename Traits::Groupe>> ServiceGroupesValeurs<Traits>::_chargerGroupesSeuls(
    bool forcerSynchronisation, std::optional<qint64> idLangue, RappelProgression onProgression)
{
    // The shop filter applies to the local read only; the two fetches below take no shop. No
    // filter stays an absent value, which differs from a shop id of 0.
    const std::optional<int> filtre = idShopPourFiltre();
    const std::optional<qint64> idShop = filtre ? std::optional<qint64>(*filtre) : std::nullopt;
    const HelperService::Compteur compter = [this]() { return _compterLocal(); };
    const HelperService::LectureLocaleLangue<Groupe> lire = [this, idShop](std::optional<qint64> langue) {
        return _lireLocal(langue, idShop);
    };
    // Both parameters are dropped: the web service fetch takes no language, and this path always
    // asks for groups only, so the flag is fixed to true here.
    const HelperService::RecuperationGroupes<Groupe> parApi = [this, onProgression](std::optional<qint64>, bool) {
        return recupererDepuisAPI(onProgression, true);
    };
    const HelperService::RecuperationGroupes<Groupe> parBdd = [this, onProgression](std::optional<qint64> langue, bool) {
        return recupererDepuisBDD(langue, onProgression, true);
    };
    const QList<Groupe> groupes = co_await HelperService::recupererAvecConfigurationLazy<Groupe>(
        Traits::cleType(), compter, forcerSynchronisation, idLangue, lire, Traits::source(), parApi, parBdd,
        Traits::operationModifier);
    co_return groupes;
}

// A full read trusts the local store only when the groups it needs are marked as complete. Without
// ids, one unmarked group is enough to force a fetch; with ids, only the marks of those groups
// count. For example, if groups 3 and 4 are marked and 5 is not, asking for 3 and 4 is answered
// locally, while asking for 3 and 5 forces a load of everything.
template <typename Traits>
QCoro::Task<QList<typename Traits::Groupe>> ServiceGroupesValeurs<Traits>::_chargerComplet(
    bool forcerSynchronisation, std::optional<qint64> idLangue, std::optional<QList<qint64>> ids,
    RappelProgression onProgression)
{
    bool forcer = forcerSynchronisation;
    if (!forcer && !ids) {
        const bool tousMarques = co_await _tousMarques();
        if (!tousMarques) {
            forcer = true;
            // The memory list goes together with the forced read, so that no reader is served the
            // incomplete groups while the fetch runs.
            _invaliderCacheMemoire();
        }
    }
    // An empty id list filters nothing: the whole list is returned, as if no ids had been given.
    const bool filtrer = ids && !ids->isEmpty();
    if (filtrer) {
        const bool marques = co_await _sontMarques(*ids);
        if (marques) {
            // Read without a shop filter, since the caller named the groups it wants and a group
            // outside the selected shop must still be found. Without a language, the texts are
            // those of language 1.
            const QList<Groupe> locaux = co_await _lireLocal(idLangue.value_or(1), std::nullopt);
            QList<Groupe> listes;
            for (const Groupe& g : locaux) {
                // The order is that of the local list, not that of the ids; an id the store does
                // not hold is left out without an error.
                if (ids->contains(Traits::id(g)))
                    listes.append(g);
            }
            co_return listes;
        }
        // There is no fetch for a few groups: one unmarked id reloads the full list, which is cut
        // down to the ids at the end.
        forcer = true;
        _invaliderCacheMemoire();
    }

    const std::optional<int> filtre = idShopPourFiltre();
    const std::optional<qint64> idShop = filtre ? std::optional<qint64>(*filtre) : std::nullopt;
    const HelperService::Compteur compter = [this]() { return _compterLocal(); };
    const HelperService::LectureLocale<Groupe> lire = [this](std::optional<qint64> langue, std::optional<qint64> shop) {
        return _lireLocal(langue, shop);
    };
    const HelperService::Recuperation<Groupe> parApi = [this, onProgression](std::optional<qint64>) {
        return recupererDepuisAPI(onProgression, false);
    };
    const HelperService::Recuperation<Groupe> parBdd = [this, onProgression](std::optional<qint64> langue) {
        return recupererDepuisBDD(langue, onProgression, false);
    };
    const std::function<std::optional<QList<Groupe>>()> lireMemoire = [this]() { return _cacheMemoire(); };
    const std::function<QCoro::Task<QList<Groupe>>()> charger = [compter, forcer, lire, parApi, parBdd, idLangue,
                                                                   idShop]() {
        return HelperService::recupererAvecConfiguration<Groupe>(Traits::cleType(), compter, forcer, lire, parApi,
                                                                 parBdd, Traits::operationModifier, idLangue, idShop);
    };
    // This is the same memory list that _obtenir consults for a groups-only read, so once a full
    // list is kept here, groups-only callers receive groups that carry their values too.
    const std::function<void(QList<Groupe>)> ecrireMemoire = [this](QList<Groupe> liste) { _cacheMemoire() = liste; };
    const QList<Groupe> tous =
        co_await HelperService::recupererAvecCacheMemoire<QList<Groupe>>(forcer, lireMemoire, charger, ecrireMemoire);
    // The list handed to the memory cache is the complete one; the ids are applied to a copy
    // afterwards, so a filtered read does not shrink what other readers find in memory.
    if (!filtrer)
        co_return tous;
    QList<Groupe> listes;
    for (const Groupe& g : tous) {
        if (ids->contains(Traits::id(g)))
            listes.append(g);
    }
    co_return listes;
}

// The groups read from the shop's database are saved first, and the returned list is then read
// back from the local store. The caller therefore sees the groups in the language asked for and as
// stored, not the raw rows of the fetch.
template <typename Traits>
QCoro::Task<QList<typename Traits::Groupe>> ServiceGroupesValeurs<Traits>::recupererDepuisBDD(
    std::optional<qint64> idLangue, RappelProgression onProgression, bool seulementGroupes)
{
    _signaler(onProgression, 100, QStringLiteral("sync_etapes.connexion"));
    _signaler(onProgression, 0, QStringLiteral("sync_etapes.groupes"));
    const HelperService::SourceWorker<WorkerMysql> source = [this]() { return _obtenirWorkerMysql(); };
    // This closure is a coroutine that still reads its captures after its first suspension, so the
    // function object must stay alive until the returned task has ended.
    const std::function<QCoro::Task<QList<Groupe>>(std::shared_ptr<WorkerMysql>)> lire =
        [this, seulementGroupes](std::shared_ptr<WorkerMysql> worker) -> QCoro::Task<QList<Groupe>> {
        const std::shared_ptr<ConnexionMysql> connexion = co_await gestionnaireConnexion->lireConnexion();
        const Serveur serveur = co_await _obtenirServeur();
        const QList<Groupe> groupes = co_await _recupererBDD(worker, connexion, serveur.prefixeTable, seulementGroupes);
        co_return groupes;
    };
    const HelperService::Sauvegarde<Groupe> sauver = [this, seulementGroupes](QList<Groupe> groupes,
                                                                             RappelProgression progression) {
        // The first true has the links read again from the shop's database. The second declares
        // the read complete, which allows local groups it did not return to be pruned: a failed
        // database read throws and does not reach this point.
        return _sauverRecuperes(groupes, progression, seulementGroupes, true, true);
    };
    co_await HelperService::recupererDepuisBDDAvecProgression<Groupe, WorkerMysql>(Traits::cleType(), source,
                                                                                  onProgression, lire, sauver);
    _signaler(onProgression, 100, QStringLiteral("sync_etapes.termine"));
    const QList<Groupe> locaux = co_await _lireLocal(idLangue.value_or(1), std::nullopt);
    co_return locaux;
}

// Unlike the database fetch, this returns the merged list itself without reading it back, so it
// takes no language. The shops are listed first, each is read by parBoutique, and the helper
// merges the answers by id before sauver stores them.
template <typename Traits>
QCoro::Task<QList<typename Traits::Groupe>> ServiceGroupesValeurs<Traits>::recupererDepuisAPI(
    RappelProgression onProgression, bool seulementGroupes)
{
    _signaler(onProgression, 100, QStringLiteral("sync_etapes.connexion"));
    _signaler(onProgression, 0, QStringLiteral("sync_etapes.groupes"));
    // Gives a group the list of its shops. A group with id 7 returned by shops 1 and 2 can so end
    // as one group carrying both ids, and those ids are what the local links are later built from.
    const std::function<Groupe(const Groupe&, QList<qint64>)> combiner = [](const Groupe& g, QList<qint64> shops) {
        return Traits::avecBoutiques(g, shops);
    };
    const std::function<qint64(const Groupe&)> lireId = [](const Groupe& g) { return Traits::id(g); };
    const std::function<QCoro::Task<QList<qint64>>()> boutiques = [this]() -> QCoro::Task<QList<qint64>> {
        const QList<Boutique> liste = co_await serviceConfiguration->obtenirBoutiques();
        QList<qint64> ids;
        for (const Boutique& b : liste)
            ids.append(b.idShop);
        co_return ids;
    };
    const HelperService::SourceWorker<WorkerApi> source = [this]() { return _obtenirWorkerApi(); };
    const std::function<QCoro::Task<QList<Groupe>>(std::shared_ptr<WorkerApi>, qint64)> parBoutique =
        [this, seulementGroupes](std::shared_ptr<WorkerApi> worker, qint64 idBoutique) {
            return _recupererBoutiqueAPI(worker, idBoutique, seulementGroupes);
        };
    // The complete flag comes from the helper and is passed on untouched: it alone decides between
    // a full synchronisation and a save that prunes nothing. Links are not read from the database
    // here, so this fetch works without a MySQL connection.
    const HelperService::SauvegardeLecture<Groupe> sauver =
        [this, seulementGroupes](QList<Groupe> groupes, RappelProgression progression, bool complete) {
            return _sauverRecuperes(groupes, progression, seulementGroupes, false, complete);
        };
    const QList<Groupe> fusion = co_await HelperService::recupererDepuisAPIToutesBoutiques<Groupe, WorkerApi>(
        Traits::cleType(), Traits::collectionsApi(), combiner, lireId, boutiques, source, onProgression, parBoutique,
        sauver);
    _signaler(onProgression, 100, QStringLiteral("sync_etapes.termine"));
    co_return fusion;
}

template <typename Traits>
QCoro::Task<> ServiceGroupesValeurs<Traits>::_sauverRecuperes(QList<Groupe> groupes, RappelProgression progression,
                                                              bool seulementGroupes, bool liensBdd, bool complete)
{
    // By now the data has been read, so the reading steps are reported as finished together;
    // saving stays at 50 until the store and the links are written.
    _signaler(progression, 100, QStringLiteral("sync_etapes.groupes"));
    _signaler(progression, 100, Traits::libelleValeurs());
    _signaler(progression, 100, QStringLiteral("sync_etapes.traductions"));
    _signaler(progression, 50, QStringLiteral("sync_etapes.sauvegarde"));
    if (!complete) {
        // What the read did not bring may still be in the shop: the local rows and links stay.
        co_await _sauvegarderLocal(groupes);
        _signaler(progression, 100, QStringLiteral("sync_etapes.sauvegarde"));
        co_return;
    }
    // The groups are written before their links, so that the links point at groups the store
    // already holds.
    co_await _synchroniserLocal(groupes);
    if (liensBdd) {
        const std::shared_ptr<WorkerMysql> worker = co_await _obtenirWorkerMysql();
        const std::shared_ptr<ConnexionMysql> connexion = co_await gestionnaireConnexion->lireConnexion();
        const Serveur serveur = co_await _obtenirServeur();
        co_await _synchroniserLiensBDD(worker, connexion, serveur.prefixeTable);
    } else {
        // Without a database connection to read links from, the shop ids merged into each group
        // are the only source for them.
        co_await _synchroniserAssociationsShop(groupes);
    }
    // Marking comes last: an exception while saving or linking leaves before this point, so a
    // half-stored fetch is not declared complete. A groups-only fetch is not marked because it did
    // not bring the values that a mark vouches for.
    if (!seulementGroupes && !groupes.isEmpty()) {
        QList<qint64> ids;
        for (const Groupe& g : groupes)
            ids.append(Traits::id(g));
        co_await _marquer(ids);
    }
    _signaler(progression, 100, QStringLiteral("sync_etapes.sauvegarde"));
}

template <typename Traits>
QCoro::Task<std::optional<typename Traits::Groupe>> ServiceGroupesValeurs<Traits>::_lireParId(qint64 id)
{
    // The helper is given the local read alone, so an id missing from the store gives an empty
    // result here and starts no fetch.
    const std::function<QCoro::Task<std::optional<Groupe>>()> lire = [this, id]() { return _lireLocalParId(id); };
    const std::optional<Groupe> groupe = co_await HelperService::obtenirEntiteParId<Groupe>(lire);
    co_return groupe;
}

template <typename Traits>
QCoro::Task<> ServiceGroupesValeurs<Traits>::viderCacheSQLite()
{
    co_await workerLocal->viderTout();
}

// --- Replay and shop links ---

template <typename Traits>
QCoro::Task<> ServiceGroupesValeurs<Traits>::modifierEntiteDistante(Groupe groupe, QString champ,
                                                                    std::optional<qint64> idLangue,
                                                                    std::optional<qint64> idShop,
                                                                    std::optional<QString> nouvelleValeur,
                                                                    std::optional<qint64> parametresSupplementaires)
{
    // Absent is not the same as empty: an empty text is a real value and goes on to be written,
    // for instance to clear a field.
    if (!nouvelleValeur) {
        _debug->avertissement(traduire(QStringLiteral("debug.service_modification_distante_incomplete")),
                              Traits::source());
        co_return;
    }
    const QString valeur = *nouvelleValeur;
    if (champ == QLatin1String("shopIds")) {
        // Read before any worker is built, so a change that lists no shop ends quietly without
        // contacting the web service.
        const QList<qint64> boutiques = HelperService::lireListeBoutiques(valeur);
        if (boutiques.isEmpty())
            co_return;
        const std::shared_ptr<WorkerApi> worker = co_await _obtenirWorkerApi();
        QStringList refusees;
        // A refusal is noted and the loop goes on. With shops 1, 2 and 3 where 2 refuses, 1 and 3
        // are linked and the error names 2; a retry then sends all three again, so linking a shop
        // twice has to be harmless.
        for (const qint64 idBoutique : boutiques) {
            const bool associee = co_await _associerBoutiqueAPI(worker, groupe, idBoutique);
            if (!associee)
                refusees.append(QString::number(idBoutique));
        }
        // A link the shop refused is not sent: the change stays to be retried.
        if (!refusees.isEmpty())
            throw ErreurSimple(traduire(QStringLiteral("erreurs.association_boutique_refusee"),
                                        {{QStringLiteral("id"), Traits::id(groupe)},
                                         {QStringLiteral("boutiques"), refusees.join(QStringLiteral(", "))}}));
        co_return;
    }
    // The value's id reaches this closure as an argument from the helper, while the database
    // closure below captures it, because its signature has no room for it. Both must refer to the
    // same value, or the two backends would write different ones.
    const std::function<QCoro::Task<>(Groupe, std::optional<qint64>)> ecritureApi =
        [this, champ, idLangue, valeur](Groupe g, std::optional<qint64> idValeur) {
            return _ecrireDistantApi(g, champ, idLangue, valeur, idValeur);
        };
    const HelperService::EcritureBdd ecritureBdd = [this, groupe, parametresSupplementaires](
                                                       QString c, QString v, std::optional<qint64> langue,
                                                       std::optional<qint64> shop) {
        return _ecrireDistantBdd(groupe, c, v, langue, shop, parametresSupplementaires);
    };
    co_await HelperService::helperModifierEntiteDistante<Groupe, std::optional<qint64>>(
        champ, groupe, idLangue, idShop, ecritureApi, ecritureBdd, valeur, parametresSupplementaires, serviceMethodes,
        Traits::operationModifier);
}

// This and dissocierBoutiquesMysql differ only in the last argument given to _lierBoutiquesBDD:
// true links the shops, false removes the links.
template <typename Traits>
QCoro::Task<> ServiceGroupesValeurs<Traits>::associerBoutiquesMysql(qint64 id, QList<qint64> shopIds)
{
    const std::shared_ptr<WorkerMysql> worker = co_await _obtenirWorkerMysql();
    const std::shared_ptr<ConnexionMysql> connexion = co_await gestionnaireConnexion->lireConnexion();
    const Serveur serveur = co_await _obtenirServeur();
    co_await _lierBoutiquesBDD(worker, connexion, serveur.prefixeTable, id, shopIds, true);
}

template <typename Traits>
QCoro::Task<> ServiceGroupesValeurs<Traits>::dissocierBoutiquesMysql(qint64 id, QList<qint64> shopIds)
{
    const std::shared_ptr<WorkerMysql> worker = co_await _obtenirWorkerMysql();
    const std::shared_ptr<ConnexionMysql> connexion = co_await gestionnaireConnexion->lireConnexion();
    const Serveur serveur = co_await _obtenirServeur();
    co_await _lierBoutiquesBDD(worker, connexion, serveur.prefixeTable, id, shopIds, false);
}

// --- Journalled value change ---

template <typename Traits>
QCoro::Task<> ServiceGroupesValeurs<Traits>::modifierValeurParChamp(QString champ, std::optional<qint64> idLangue,
                                                                    qint64 idValeur, QString nouvelleValeur)
{
    // The caller knows the value but not its group, so the stored groups are searched for the one
    // holding it. No shop filter is applied, otherwise a value of another shop's group would be
    // reported as missing.
    const QList<Groupe> groupes = co_await _lireLocal(idLangue.value_or(1), std::nullopt);
    std::optional<Groupe> porteur;
    std::optional<QString> nom;
    for (const Groupe& g : groupes) {
        nom = Traits::nomValeur(g, idValeur);
        // The name doubles as the test: it is set only when this group holds the value. The loop
        // stops there, so nom and porteur always belong together when the change is recorded
        // below.
        if (nom) {
            porteur = g;
            break;
        }
    }
    // Raised before the local write and before the journal entry, so an unknown id leaves no trace
    // in either.
    if (!porteur)
        throw ErreurSimple(traduire(Traits::cleValeurIntrouvable(), {{QStringLiteral("id"), idValeur}}));
    const Groupe groupe = *porteur;
    // The value it replaces, so that the change can be undone.
    const std::optional<QString> ancienne = Traits::ancienneValeur(groupe, idValeur, champ, idLangue);
    const HelperService::EcritureLocale ecriture = [this, groupe, champ, idLangue, nouvelleValeur,
                                                    idValeur]() -> QCoro::Task<> {
        co_await modifierEntiteLocalement(groupe, champ, idLangue, nouvelleValeur, idValeur);
        // The queue reads the group it sends through the list kept in memory: left as it was,
        // it would send the value's old texts and close this change with that write.
        _invaliderCacheMemoire();
    };
    // The entry is recorded under the value's id and the value's entity type, not the group's. The
    // former value was read above, before the write closure runs, since afterwards the store would
    // only give the new one.
    co_await HelperService::modifierAvecSynchronisation(champ, idValeur, ecriture, *nom, nouvelleValeur,
                                                        Traits::entiteValeur, Traits::operationModifier, ancienne,
                                                        idLangue);
}

// --- Deletions ---

template <typename Traits>
QCoro::Task<> ServiceGroupesValeurs<Traits>::_supprimerGroupes(QList<qint64> ids,
                                                               std::shared_ptr<DrapeauObservable> annulation,
                                                               HelperService::RappelSuppression parId)
{
    if (ids.isEmpty()) {
        _debug->avertissement(traduire(QStringLiteral("debug.service_liste_ids_vide")), Traits::source());
        co_return;
    }
    // Groups-only reads answer from this list without looking at the store, so left as it was it
    // could go on showing groups that have been deleted.
    _invaliderCacheMemoire();
    co_await _supprimer(ids, annulation, parId, true);
}

template <typename Traits>
QCoro::Task<> ServiceGroupesValeurs<Traits>::supprimerValeurs(QList<qint64> ids,
                                                              std::shared_ptr<DrapeauObservable> annulation,
                                                              HelperService::RappelSuppression parId)
{
    if (ids.isEmpty()) {
        _debug->avertissement(traduire(QStringLiteral("debug.service_liste_ids_vide")), Traits::source());
        co_return;
    }
    co_await _supprimer(ids, annulation, parId, false);
}

// Serves groups and values alike; the groups flag is only passed on to the kind's calls and to the
// choice of error message. Three closures go to the helper: the local deletion, and one for each
// way of reaching the shop.
template <typename Traits>
QCoro::Task<> ServiceGroupesValeurs<Traits>::_supprimer(QList<qint64> ids,
                                                        std::shared_ptr<DrapeauObservable> annulation,
                                                        HelperService::RappelSuppression parId, bool groupes)
{
    const HelperService::SuppressionIds locale = [this, groupes](QList<qint64> lot) {
        return _supprimerLocal(lot, groupes);
    };
    // A refusal is no success: the ids the shop took go from the local store, the refused ones
    // stay there and the deletion fails.
    const HelperService::SuppressionIds parApi = [this, groupes](QList<qint64> lot) -> QCoro::Task<> {
        // Two kinds of failure are told apart: an exception means the call itself failed, while a
        // list of refused ids means the shop answered and kept some of them.
        std::shared_ptr<WorkerApi> worker;
        QList<qint64> refuses;
        std::exception_ptr echec;
        try {
            worker = co_await _obtenirWorkerApi();
            refuses = co_await _supprimerApi(worker, lot, groupes);
        } catch (...) {
            echec = std::current_exception();
        }
        // With the call failed, nothing tells which ids the shop deleted, so no local row is
        // touched. The error is logged with the kind's own message, then passed on with its
        // original type.
        if (echec) {
            const QString texte = texteErreur(echec);
            const auto [cle, parametre] = Traits::erreurSuppressionApi(groupes);
            _debug->erreur(traduire(cle, {{parametre, texte}}), Traits::source(), std::nullopt, texte);
            std::rethrow_exception(echec);
        }
        if (refuses.isEmpty())
            co_return;
        // The accepted ids are removed locally here because the throw below ends the closure as a
        // failure. For a batch of 4, 5 and 6 where 5 is refused, 4 and 6 leave the local store, 5
        // stays, and the error names 5.
        QList<qint64> acceptes;
        for (const qint64 id : lot) {
            if (!refuses.contains(id))
                acceptes.append(id);
        }
        if (!acceptes.isEmpty())
            co_await _supprimerLocal(acceptes, groupes);
        QStringList texteIds;
        for (const qint64 id : refuses)
            texteIds.append(QString::number(id));
        const QString message = traduire(QStringLiteral("erreurs.suppression_refusee_boutique"),
                                         {{QStringLiteral("ids"), texteIds.join(QStringLiteral(", "))}});
        _debug->erreur(message, Traits::source());
        throw ErreurSimple(message);
    };
    // The database gives no list of refused ids: a batch either goes through or throws, so there
    // is no sorting of accepted ids here.
    const HelperService::SuppressionIds parBdd = [this, groupes](QList<qint64> lot) -> QCoro::Task<> {
        const std::shared_ptr<WorkerMysql> worker = co_await _obtenirWorkerMysql();
        const std::shared_ptr<ConnexionMysql> connexion = co_await gestionnaireConnexion->lireConnexion();
        const Serveur serveur = co_await _obtenirServeur();
        co_await _supprimerBDD(worker, connexion, serveur.prefixeTable, lot, groupes);
    };
    co_await HelperService::supprimerEntites(ids, parId, locale, parApi, parBdd, Traits::operationSupprimer,
                                             annulation);
}

// --- Creation helpers ---

template <typename Traits>
QCoro::Task<QList<qint64>> ServiceGroupesValeurs<Traits>::_idsLanguesBoutique()
{
    const QList<Langue> langues = co_await serviceConfiguration->obtenirLangues();
    QList<qint64> ids;
    for (const Langue& l : langues)
        ids.append(l.idLangue);
    co_return ids;
}

template <typename Traits>
qint64 ServiceGroupesValeurs<Traits>::_idLangueReference() const
{
    // An id of 0 or less means that no language is selected; 1 is then used, the same default as
    // the local reads above.
    const qint64 id = serviceConfiguration->lireIdLangueSelectionnee();
    return id > 0 ? id : 1;
}

// Finds the id of a value that was created without one, by reading its group again from the shop.
// The caller must know the group's real id; only the value's may be missing.
template <typename Traits>
QCoro::Task<std::pair<typename Traits::Groupe, qint64>> ServiceGroupesValeurs<Traits>::_resoudreValeurCreee(
    qint64 idGroupe, QString texte)
{
    // Unmarked first: a read by ids answers from the local store while the group is marked.
    co_await _demarquer(idGroupe);
    const QList<qint64> ids{idGroupe};
    const RappelProgression sansProgression;
    // With the mark gone, the read by ids cannot stop at the local store and loads the shop's
    // groups in full. Force alone would not be enough, since the test on the marks comes before
    // it. No language is given, as the text may match in any of them.
    const QList<Groupe> relus = co_await _obtenir(true, std::nullopt, ids, sansProgression, false);
    for (const Groupe& g : relus) {
        if (Traits::id(g) != idGroupe)
            continue;
        // Starting from 0 rules out placeholder ids such as -1. If values 41 and 57 both carry the
        // text, 57 is kept: ids only grow, so the highest is the latest created.
        qint64 meilleur = 0;
        for (const auto& [idValeur, textes] : Traits::textesValeurs(g)) {
            if (idValeur > meilleur && textes.contains(texte))
                meilleur = idValeur;
        }
        // When no value matches, the loop ends and the error below is raised, so callers never
        // receive an unusable id.
        if (meilleur > 0)
            co_return std::pair<Groupe, qint64>(g, meilleur);
    }
    throw ErreurSimple(traduire(QStringLiteral("erreurs.valeur_creee_introuvable"),
                                {{QStringLiteral("valeur"), texte}, {QStringLiteral("id"), idGroupe}}));
}

// The id decides which rule applies. A positive id is matched alone, and the name is then ignored,
// even if another group bears it. With an id of 0 or less, the name is searched in all the texts
// of each group: if groups 3 and 9 are both called the same, 9 is returned.
template <typename Traits>
std::optional<typename Traits::Groupe> ServiceGroupesValeurs<Traits>::_groupeCree(const QList<Groupe>& relus, qint64 id,
                                                                                 const QString& nom)
{
    std::optional<Groupe> trouve;
    for (const Groupe& g : relus) {
        const bool memeId = id > 0 && Traits::id(g) == id;
        const bool memeNom = id <= 0 && Traits::nomsGroupe(g).contains(nom)
            && (!trouve || Traits::id(g) > Traits::id(*trouve));
        if (memeId || memeNom)
            trouve = g;
    }
    // Only a missing id makes an empty result an error, since nothing else could identify the
    // group. With a known id the caller gets an empty optional and must handle it.
    if (id <= 0 && !trouve)
        throw ErreurSimple(traduire(QStringLiteral("erreurs.groupe_cree_introuvable"), {{QStringLiteral("nom"), nom}}));
    return trouve;
}
