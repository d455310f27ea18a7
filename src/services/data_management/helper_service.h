#pragma once
// What every entity service shares to reach the shop and its local store: short-lived workers
// built per operation on the connected current server, the cache-first reads (local rows when
// there are any, else a fetch through the backend the method table names), the fetches that
// report their progress, the per-shop fetch of the web service and its merge, the completion
// of missing translations, the deletion protocol and the guard on removing shops. Holds no
// state; each service gives its own steps as callbacks.
//
//     const auto fabrique = HelperService::FabriqueApi<WorkerLangueApi>(
//         [](std::shared_ptr<ServiceDebug> d, Serveur s) { return std::make_shared<WorkerLangueApi>(d, s); });
//     const std::shared_ptr<WorkerLangueApi> worker = co_await HelperService::creerWorkerApi(fabrique);
//
// Callbacks are passed as named values (GCC 12 destroys a lambda written inside co_await twice).
#include "config/enumerations.h"
#include "config/exceptions.h"
#include "donnees/workers/api/suivi_elements_ecartes.h"
#include "entites/boutique_journal.h"
#include "entites/serveur.h"
#include "plateforme/traductions.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QHash>
#include <QMap>
#include <QString>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class ConnexionMysql;
class DrapeauObservable;
class GestionnaireConfigurationMethodes;
class ServiceDebug;
struct AttributGroupeLangue;
struct CaracteristiqueLangue;
struct CategorieLang;
struct FournisseurLangue;
struct MarqueLangue;
struct ProduitLangue;
struct ValeurAttributLangue;
struct ValeurCaracteristiqueLangue;

// A progress report: a whole percentage and an already translated step text.
using RappelProgression = std::function<void(int pourcentage, const QString& etape)>;

class HelperService {
public:
    HelperService() = delete;

    template <typename W>
    using FabriqueApi = std::function<std::shared_ptr<W>(std::shared_ptr<ServiceDebug>, Serveur)>;
    template <typename W>
    using FabriqueMysql = std::function<std::shared_ptr<W>(std::shared_ptr<ConnexionMysql>, QString prefixe,
                                                           std::shared_ptr<ServiceDebug>)>;
    template <typename W>
    using SourceWorker = std::function<QCoro::Task<std::shared_ptr<W>>()>;

    using Compteur = std::function<QCoro::Task<qint64>()>;
    template <typename T>
    using LectureLocale = std::function<QCoro::Task<QList<T>>(std::optional<qint64> idLangue, std::optional<qint64> idShop)>;
    template <typename T>
    using Recuperation = std::function<QCoro::Task<QList<T>>(std::optional<qint64> idLangue)>;
    template <typename T>
    using LectureLocaleLangue = std::function<QCoro::Task<QList<T>>(std::optional<qint64> idLangue)>;
    template <typename T>
    using RecuperationGroupes = std::function<QCoro::Task<QList<T>>(std::optional<qint64> idLangue, bool seulementGroupes)>;
    template <typename T>
    using Sauvegarde = std::function<QCoro::Task<>(QList<T>, RappelProgression)>;
    // The save of a web-service fetch: `complete` false when the shop's answers held items the
    // read set aside as unusable (SuiviElementsEcartes). The usable items are saved then, and
    // nothing the read did not bring is pruned or marked loaded.
    template <typename T>
    using SauvegardeLecture = std::function<QCoro::Task<>(QList<T>, RappelProgression, bool complete)>;
    using SuppressionIds = std::function<QCoro::Task<>(QList<qint64>)>;
    using RappelSuppression = std::function<QCoro::Task<>(qint64)>;

    // --- Workers ---

    // The factory's worker on the debug log and the current server, connected first when it
    // is not. ReseauException "erreurs.aucun_serveur_connecte" (0 attempts) when none can be.
    template <typename W>
    static QCoro::Task<std::shared_ptr<W>> creerWorkerApi(FabriqueApi<W> fabrique)
    {
        const Serveur serveur = co_await serveurConnecte();
        co_return fabrique(debugPartage(), serveur);
    }

    // The factory's worker on the open MySQL connection of the current server (connected first
    // when it is not) and its table prefix ("ps_" when it has none). ReseauException
    // "erreurs.connexion_mysql_non_disponible" (0 attempts) when it cannot be connected; the
    // connection manager's failures pass through.
    template <typename W>
    static QCoro::Task<std::shared_ptr<W>> creerWorkerMysql(FabriqueMysql<W> fabrique)
    {
        const std::shared_ptr<ConnexionMysql> connexion = co_await connexionMysqlPrete();
        co_return fabrique(connexion, prefixeConnexion(connexion), debugPartage());
    }

    template <typename W>
    static QCoro::Task<std::shared_ptr<W>> obtenirWorker(SourceWorker<W> source)
    {
        const std::shared_ptr<W> worker = co_await source();
        co_return worker;
    }

    // --- Cache-first reads ---

    // Local rows when the store holds any and no refresh is forced (logged as read from the
    // cache). Otherwise the current server is connected and the backend of the operation
    // fetches (and saves): a forced read then answers the local read, a first read the fetched
    // list itself. A first read that cannot connect answers [] without a word; a forced one
    // fails with ReseauException "erreurs.aucun_serveur_connecte". Every failure is logged,
    // reported to the server manager (a lost connection), and passed on.
    template <typename T>
    static QCoro::Task<QList<T>> recupererAvecConfiguration(QString cleType, Compteur compter, bool forcer,
                                                            LectureLocale<T> lireLocal, Recuperation<T> recupererApi,
                                                            Recuperation<T> recupererBdd, TypeOperation operation,
                                                            std::optional<qint64> idLangue = std::nullopt,
                                                            std::optional<qint64> idShop = std::nullopt,
                                                            bool loggerSucces = true)
    {
        std::exception_ptr echec;
        try {
            const bool parApi = methodeParApi(operation);
            QList<T> resultat;
            if (forcer) {
                co_await exigerConnexion();
                if (parApi)
                    co_await recupererApi(idLangue);
                else
                    co_await recupererBdd(idLangue);
                resultat = co_await lireLocal(idLangue, idShop);
            } else {
                const qint64 nombre = co_await compter();
                if (nombre > 0) {
                    resultat = co_await lireLocal(idLangue, idShop);
                    journaliserChargementCache(cleType, resultat.size());
                    co_return resultat;
                }
                const bool connecte = co_await connexionAssuree();
                if (!connecte)
                    co_return QList<T>();
                if (parApi)
                    resultat = co_await recupererApi(idLangue);
                else
                    resultat = co_await recupererBdd(idLangue);
            }
            if (loggerSucces)
                journaliserSucces(cleType, resultat.size(), sourceSucces(cleType));
            co_return resultat;
        } catch (...) {
            echec = std::current_exception();
        }
        co_await signalerEchecLecture(echec, true);
        std::rethrow_exception(echec);
    }

    // The attribute-group and feature reads: fetches ask for the groups only, an empty store
    // that cannot connect fails as a forced read does, a forced read answers the fetched list,
    // and the success line (under `sourceSucces`) is always written.
    template <typename T>
    static QCoro::Task<QList<T>> recupererAvecConfigurationLazy(QString cleType, Compteur compter, bool forcer,
                                                                std::optional<qint64> idLangue,
                                                                LectureLocaleLangue<T> lireLocal, QString sourceSucces,
                                                                RecuperationGroupes<T> recupererApi,
                                                                RecuperationGroupes<T> recupererBdd,
                                                                TypeOperation operation)
    {
        std::exception_ptr echec;
        try {
            const bool parApi = methodeParApi(operation);
            QList<T> resultat;
            bool depuisCache = false;
            if (!forcer) {
                const qint64 nombre = co_await compter();
                depuisCache = nombre > 0;
            }
            if (depuisCache) {
                resultat = co_await lireLocal(idLangue);
                journaliserChargementCache(cleType, resultat.size());
            } else {
                co_await exigerConnexion();
                if (parApi)
                    resultat = co_await recupererApi(idLangue, true);
                else
                    resultat = co_await recupererBdd(idLangue, true);
            }
            journaliserSucces(cleType, resultat.size(), sourceSucces);
            co_return resultat;
        } catch (...) {
            echec = std::current_exception();
        }
        co_await signalerEchecLecture(echec, false);
        std::rethrow_exception(echec);
    }

    // The memory value unless forced or unset; otherwise the loader's value, written back.
    template <typename V>
    static QCoro::Task<V> recupererAvecCacheMemoire(bool forcer, std::function<std::optional<V>()> lireMemoire,
                                                     std::function<QCoro::Task<V>()> charger,
                                                     std::function<void(V)> ecrireMemoire)
    {
        if (!forcer) {
            const std::optional<V> enMemoire = lireMemoire();
            if (enMemoire)
                co_return *enMemoire;
        }
        const V valeur = co_await charger();
        ecrireMemoire(valeur);
        co_return valeur;
    }

    // --- Fetches with progress ---

    template <typename T, typename W>
    static QCoro::Task<QList<T>> recupererDepuisBDDAvecProgression(QString cleType, SourceWorker<W> sourceWorker,
                                                                   RappelProgression progression,
                                                                   std::function<QCoro::Task<QList<T>>(std::shared_ptr<W>)> lire,
                                                                   Sauvegarde<T> sauvegarder)
    {
        const QString type = libellePluriel(cleType);
        signalerCle(progression, 50, QStringLiteral("messages_synchronisation.preparation_synchronisation"));
        signalerCle(progression, 60, QStringLiteral("logs_debug.connexion_base_donnees"));
        const std::shared_ptr<W> worker = co_await sourceWorker();
        signalerCle(progression, 70, QStringLiteral("logs_debug.connexion_mysql_etablie"));
        signalerCle(progression, 75, QStringLiteral("logs_debug.recuperation_depuis_mysql"), type);
        const QList<T> liste = co_await lire(worker);
        signalerNombre(progression, 80, liste.size(), type);
        signalerCle(progression, 90, QStringLiteral("messages_synchronisation.preparation_sauvegarde"));
        co_await sauvegarder(liste, progression);
        signalerCle(progression, 100, QStringLiteral("messages_synchronisation.synchronisation_terminee"));
        co_return liste;
    }

    // `collections`: the shop's collections the read asks for (SuiviElementsEcartes).
    template <typename T, typename W>
    static QCoro::Task<QList<T>> recupererDepuisAPIAvecProgression(QString cleType, QStringList collections,
                                                                   SourceWorker<W> sourceWorker,
                                                                   RappelProgression progression,
                                                                   std::function<QCoro::Task<QList<T>>(std::shared_ptr<W>)> lire,
                                                                   SauvegardeLecture<T> sauvegarder)
    {
        const QString type = libellePluriel(cleType);
        signalerCle(progression, 50, QStringLiteral("logs_debug.connexion_api"));
        const std::shared_ptr<W> worker = co_await sourceWorker();
        signalerCle(progression, 60, QStringLiteral("messages_synchronisation.preparation_synchronisation"));
        signalerCle(progression, 70, QStringLiteral("logs_debug.recuperation_depuis_api"), type);
        const SuiviElementsEcartes suivi(collections);
        const QList<T> liste = co_await lire(worker);
        const qsizetype ecartes = suivi.nombre();
        if (ecartes > 0)
            journaliserElementsEcartes(cleType, boutiqueLue(), ecartes);
        signalerNombre(progression, 80, liste.size(), type);
        signalerCle(progression, 90, QStringLiteral("messages_synchronisation.preparation_sauvegarde"));
        co_await sauvegarder(liste, progression, ecartes == 0);
        signalerCle(progression, 100, QStringLiteral("messages_synchronisation.synchronisation_terminee"));
        co_return liste;
    }

    // The web-service fetch repeated for every cached shop (shop 1 when none is cached), merged
    // by id in the order of first appearance, each entity with the shops that answered it. A
    // failing shop (an unusable answer included) is a warning naming the shop and the kind,
    // and the next shop goes on; every shop failing fails (ReseauException with the last error
    // and one attempt per shop). Only a read of every shop is saved: after a partial one the
    // merged list is returned unsaved, so the local rows stay as they are, unpruned and
    // unmarked, and a warning says so. A shop whose answer held unusable items is one warning
    // naming the shop, the kind and their count; the merged list is then saved incomplete.
    template <typename T, typename W>
    static QCoro::Task<QList<T>> recupererDepuisAPIToutesBoutiques(
        QString cleType, QStringList collections, std::function<T(const T&, QList<qint64>)> combiner,
        std::function<qint64(const T&)> lireId, std::function<QCoro::Task<QList<qint64>>()> sourceBoutiques,
        SourceWorker<W> sourceWorker, RappelProgression progression,
        std::function<QCoro::Task<QList<T>>(std::shared_ptr<W>, qint64)> recupererBoutique,
        SauvegardeLecture<T> sauvegarder, std::function<void(const T&, qint64)> surChaqueEntite = {})
    {
        const QString type = libellePluriel(cleType);
        signalerCle(progression, 30, QStringLiteral("messages_synchronisation.preparation_synchronisation"));
        QList<qint64> boutiques = co_await sourceBoutiques();
        if (boutiques.isEmpty()) {
            journaliserAucuneBoutique();
            boutiques = {1};
        }
        const qsizetype n = boutiques.size();
        signalerNombreBoutiques(progression, 40, n);
        const std::shared_ptr<W> worker = co_await sourceWorker();
        signalerCle(progression, 50, QStringLiteral("logs_debug.connexion_api"));

        QList<qint64> ordre;
        QHash<qint64, T> entites;
        QHash<qint64, QList<qint64>> shopsParId;
        QString derniereErreur;
        qsizetype echecs = 0;
        const SuiviElementsEcartes suivi(collections);
        for (qsizetype i = 1; i <= n; ++i) {
            const qint64 idShop = boutiques.at(i - 1);
            signalerBoutique(progression, 50 + static_cast<int>(std::lround(static_cast<double>(i) / n * 25)), idShop,
                             i, n);
            std::exception_ptr echec;
            const qsizetype ecartesAvant = suivi.nombre();
            try {
                const QList<T> reponse = co_await recupererBoutique(worker, idShop);
                if (suivi.nombre() > ecartesAvant)
                    journaliserElementsEcartes(cleType, QString::number(idShop), suivi.nombre() - ecartesAvant);
                for (const T& entite : reponse) {
                    const qint64 id = lireId(entite);
                    if (id < 1)
                        continue;
                    if (surChaqueEntite)
                        surChaqueEntite(entite, idShop);
                    if (!entites.contains(id)) {
                        ordre.append(id);
                        entites.insert(id, entite);
                    }
                    shopsParId[id].append(idShop);
                }
                journaliserBoutique(idShop, QStringLiteral("%1 %2").arg(reponse.size()).arg(type));
            } catch (...) {
                echec = std::current_exception();
            }
            if (echec) {
                derniereErreur = echecBoutique(echec, idShop, type);
                ++echecs;
            }
        }
        if (echecs == n)
            throw ReseauException(texteToutesBoutiquesEchouees(derniereErreur), static_cast<int>(n));

        signalerCle(progression, 80, QStringLiteral("logs_debug.fusion_donnees"));
        QList<T> resultat;
        resultat.reserve(ordre.size());
        for (const qint64 id : ordre)
            resultat.append(combiner(entites.value(id), shopsParId.value(id)));
        journaliserTotal(resultat.size(), type, n);
        if (echecs > 0) {
            journaliserLectureIncomplete(type, echecs, n);
            signalerCle(progression, 100, QStringLiteral("messages_synchronisation.synchronisation_terminee"));
            co_return resultat;
        }
        signalerCle(progression, 90, QStringLiteral("messages_synchronisation.preparation_sauvegarde"));
        co_await sauvegarder(resultat, progression, suivi.nombre() == 0);
        signalerCle(progression, 100, QStringLiteral("messages_synchronisation.synchronisation_terminee"));
        co_return resultat;
    }

    // The warning after a read whose answers held unusable items, naming the kind, the shop
    // and their count: the usable items are saved, nothing is pruned.
    static void journaliserElementsEcartes(const QString& cleType, const QString& boutique, qsizetype nombre);
    // The shop a read without a shop of its own went to, as a warning names it: the selected
    // shop, else every shop.
    static QString boutiqueLue();

    template <typename T>
    static QCoro::Task<QList<T>> obtenirEntites(std::function<QCoro::Task<QList<T>>()> lire)
    {
        const QList<T> liste = co_await lire();
        co_return liste;
    }

    template <typename T>
    static QCoro::Task<std::optional<T>> obtenirEntiteParId(std::function<QCoro::Task<std::optional<T>>()> lire)
    {
        const std::optional<T> entite = co_await lire();
        co_return entite;
    }

    // The records by language completed for every shop language whose record is missing or
    // empty, each built from the reference language's record when it has a text, else from the
    // first record with one. Filled records are never replaced; without any, nothing changes.
    template <typename R>
    static QMap<qint64, R> completerTraductionsManquantes(std::function<R(const R&, qint64)> construire,
                                                         std::function<QString(const R&)> texte,
                                                         qint64 idLangueReference, QList<qint64> langues,
                                                         QMap<qint64, R> remplies)
    {
        if (remplies.isEmpty())
            return remplies;
        std::optional<R> source;
        const auto reference = remplies.constFind(idLangueReference);
        if (reference != remplies.constEnd() && !texte(*reference).isEmpty())
            source = *reference;
        for (auto it = remplies.constBegin(); !source && it != remplies.constEnd(); ++it) {
            if (!texte(*it).isEmpty())
                source = *it;
        }
        if (!source)
            return remplies;
        QMap<qint64, R> resultat = remplies;
        for (const qint64 idLangue : langues) {
            const auto existante = resultat.constFind(idLangue);
            if (existante == resultat.constEnd() || texte(*existante).isEmpty())
                resultat.insert(idLangue, construire(*source, idLangue));
        }
        return resultat;
    }

    // --- Journalled field changes ---

    using EcritureLocale = std::function<QCoro::Task<>()>;
    using EcritureBdd = std::function<QCoro::Task<>(QString champ, QString nouvelleValeur,
                                                    std::optional<qint64> idLangue, std::optional<qint64> idShop)>;

    // Who a journalled change goes to and how: the current server's name, the method the
    // operation is configured with (none when the method table cannot be read) and the local user.
    // Without a current server no queue would ever take an entry: a plain error
    // "erreurs.modification_sans_serveur_actuel", before anything is written.
    struct DestinationJournal {
        QString serveur;
        std::optional<MethodeOperation> methode;
        QString utilisateur;
    };
    static QCoro::Task<DestinationJournal> destinationJournal(TypeOperation operation);

    // Writes the change locally and records it as a pending journal entry of the current
    // server (the combination id of a product in `parametresSupplementaires`) in one
    // transaction, makes sure the current server is connected and, when it is, asks the change
    // queue for a pass. Answers whether a server is connected; without one the entry waits for
    // the queue's periodic pass. Without a current server nothing is written: a plain error
    // "erreurs.modification_sans_serveur_actuel". A failed local write journals nothing; a
    // failed journal write passes on and takes the local write back; the pass's failures never do.
    // The entry is for `boutique`'s shop when given, else for the selected one.
    static QCoro::Task<bool> modifierAvecSynchronisation(QString champ, qint64 idEntite, EcritureLocale ecritureLocale,
                                                         QString nomEntite, QString nouvelleValeur, TypeEntite typeEntite,
                                                         TypeOperation operation,
                                                         std::optional<QString> ancienneValeur = std::nullopt,
                                                         std::optional<qint64> idLangue = std::nullopt,
                                                         std::optional<qint64> parametresSupplementaires = std::nullopt,
                                                         std::optional<BoutiqueJournal> boutique = std::nullopt);

    // Makes sure the current server is connected and, when it is, asks the change queue for a
    // pass (the pass's failures are left to the periodic one). Answers whether it is connected.
    static QCoro::Task<bool> demanderPasseQueue();

    // Sends a journalled change through the backend the operation's method names: the
    // web-service write with the entity and the extra parameter, else the database write
    // (ValidationException "erreurs.callback_mysql_requis" when there is none). The entity.
    template <typename E, typename P>
    static QCoro::Task<E> helperModifierEntiteDistante(QString champ, E entite, std::optional<qint64> idLangue,
                                                       std::optional<qint64> idShop,
                                                       std::function<QCoro::Task<>(E, P)> ecritureApi,
                                                       EcritureBdd ecritureBdd, QString nouvelleValeur, P parametre,
                                                       std::shared_ptr<GestionnaireConfigurationMethodes> methodes,
                                                       TypeOperation operation)
    {
        if (methodeParApi(methodes, operation)) {
            co_await ecritureApi(entite, parametre);
        } else {
            if (!ecritureBdd)
                throw ValidationException(traduire(QStringLiteral("erreurs.callback_mysql_requis")),
                                          QStringLiteral("modifierViaMysql"));
            co_await ecritureBdd(champ, nouvelleValeur, idLangue, idShop);
        }
        co_return entite;
    }

    // The entity with one field changed: "nom", "active" and, for a feature value, "custom";
    // a translatable field of a language travels in the per-language records instead, and any
    // other field leaves the entity as it is.
    template <typename E>
    static E appliquerModificationChamp(const QString& champ, const E& entite, std::optional<qint64> idLangue,
                                        const QString& nouvelleValeur)
    {
        if (idLangue && estChampTraduisible(champ))
            return entite;
        const QString propriete = proprieteModifiee(champ);
        E copie = entite;
        if (propriete == QLatin1String("estPersonnalisee")) {
            if constexpr (requires { copie.estPersonnalisee = true; }) {
                copie.estPersonnalisee = lireDrapeauModification(nouvelleValeur);
                return copie;
            }
        } else if (propriete == QLatin1String("nom")) {
            if constexpr (requires { copie.nom = nouvelleValeur; }) {
                copie.nom = nouvelleValeur;
                return copie;
            }
        } else if (propriete == QLatin1String("active")) {
            if constexpr (requires { copie.active = true; }) {
                copie.active = lireDrapeauModification(nouvelleValeur);
                return copie;
            }
        }
        return entite;
    }

    // The records in their order, the one of the language rebuilt with the changed field.
    template <typename R>
    static QList<R> appliquerModificationTraduction(const QString& champ, qint64 idLangue, const QString& nouvelleValeur,
                                                    const QList<R>& traductions)
    {
        QList<R> resultat;
        resultat.reserve(traductions.size());
        for (const R& t : traductions)
            resultat.append(t.idLangue == idLangue ? traductionModifiee(t, champ, nouvelleValeur) : t);
        return resultat;
    }

    static ProduitLangue traductionModifiee(const ProduitLangue& t, const QString& champ, const QString& valeur);
    static MarqueLangue traductionModifiee(const MarqueLangue& t, const QString& champ, const QString& valeur);
    static FournisseurLangue traductionModifiee(const FournisseurLangue& t, const QString& champ, const QString& valeur);
    static CategorieLang traductionModifiee(const CategorieLang& t, const QString& champ, const QString& valeur);
    static CaracteristiqueLangue traductionModifiee(const CaracteristiqueLangue& t, const QString& champ,
                                                    const QString& valeur);
    static ValeurCaracteristiqueLangue traductionModifiee(const ValeurCaracteristiqueLangue& t, const QString& champ,
                                                          const QString& valeur);
    static ValeurAttributLangue traductionModifiee(const ValeurAttributLangue& t, const QString& champ,
                                                   const QString& valeur);
    static AttributGroupeLangue traductionModifiee(const AttributGroupeLangue& t, const QString& champ,
                                                   const QString& valeur);

    // --- Deletion and shop guard ---

    // Deletes in the shop (the backend the operation's method names, read once), then in the
    // local store: the whole list at once without a per-id callback; otherwise id by id, the
    // callback awaited after each, the cancel flag read before each
    // (SuppressionAnnuleeException with the count deleted and the total). Nothing is caught: a
    // failing step ends the deletion, the ids before it stay deleted.
    static QCoro::Task<> supprimerEntites(QList<qint64> ids, RappelSuppression parId, SuppressionIds suppressionLocale,
                                          SuppressionIds suppressionApi, SuppressionIds suppressionBdd,
                                          TypeOperation operation, std::shared_ptr<DrapeauObservable> annulation = {});

    // For "shopIds": LimitationApiException when the new list drops a current shop and the
    // operation goes through the API; else the current list as "1,2,3" (the journal's old
    // value). Nothing for any other field. A piece that is no integer fails (ErreurTypeValeur).
    static std::optional<QString> verifierRetraitBoutiquesAutorise(const QString& champ, const QString& nouvelleValeur,
                                                                  const QList<qint64>& shopIdsActuels,
                                                                  TypeOperation operation);

    // A journalled shop list ("1, 3,,4") as its ids in order: empty pieces dropped, pieces
    // trimmed; a piece that is no integer fails with ErreurTypeValeur.
    static QList<qint64> lireListeBoutiques(const QString& valeur);

    // True when the operation's configured method is the API (`api`, `apiSeul`).
    static bool methodeParApi(TypeOperation operation);
    static bool methodeParApi(const std::shared_ptr<GestionnaireConfigurationMethodes>& methodes, TypeOperation operation);

    // "ServiceMarques" for "commun.entites.marque"; "ServicePays", "ServiceTaxes" for theirs.
    static QString sourceSucces(const QString& cleType);
    // The translation of the key followed by "_singulier" (0 or 1) or "_pluriel".
    static QString libelleType(const QString& cleType, qsizetype nombre);

private:
    static bool estChampTraduisible(const QString& champ);
    static QString proprieteModifiee(const QString& champ);
    // "true" in any case or "1".
    static bool lireDrapeauModification(const QString& valeur);

    static std::shared_ptr<ServiceDebug> debugPartage();
    static QCoro::Task<Serveur> serveurConnecte();
    static QCoro::Task<std::shared_ptr<ConnexionMysql>> connexionMysqlPrete();
    static QString prefixeConnexion(const std::shared_ptr<ConnexionMysql>& connexion);
    static QCoro::Task<bool> connexionAssuree();
    // ReseauException "erreurs.aucun_serveur_connecte" unless the server is connected.
    static QCoro::Task<> exigerConnexion();
    // Logs the failure of a cache-first read and reports its text to the server manager, in
    // that order when `journalEnPremier`.
    static QCoro::Task<> signalerEchecLecture(std::exception_ptr echec, bool journalEnPremier);

    static QString libellePluriel(const QString& cleType);
    static void journaliserChargementCache(const QString& cleType, qsizetype nombre);
    static void journaliserSucces(const QString& cleType, qsizetype nombre, const QString& source);
    static void signalerCle(const RappelProgression& progression, int pourcentage, const QString& cle,
                            const std::optional<QString>& type = std::nullopt);
    static void signalerNombre(const RappelProgression& progression, int pourcentage, qsizetype nombre,
                               const QString& type);
    // "🏪 3 boutique(s) à synchroniser", then "🏪 Boutique 2 (1/3)" as each shop is read.
    static void signalerNombreBoutiques(const RappelProgression& progression, int pourcentage, qsizetype nombre);
    static void signalerBoutique(const RappelProgression& progression, int pourcentage, qint64 idShop, qsizetype rang,
                                 qsizetype total);
    static void journaliserAucuneBoutique();
    static void journaliserBoutique(qint64 idShop, const QString& detail);
    // Logs the shop's failure as a warning naming the shop and the kind; gives its text.
    static QString echecBoutique(std::exception_ptr echec, qint64 idShop, const QString& type);
    // The warning after a read that some shops failed: the local rows were kept as they were.
    static void journaliserLectureIncomplete(const QString& type, qsizetype echecs, qsizetype boutiques);
    static QString texteToutesBoutiquesEchouees(const QString& derniereErreur);
    static void journaliserTotal(qsizetype nombre, const QString& type, qsizetype boutiques);
};
