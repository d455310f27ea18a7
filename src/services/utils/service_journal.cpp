/*
 * Records the changes made to shop entities, lists and clears them, and replays each one to the
 * shop. A recorded change goes through the worker, together with its local write when there is
 * one. To send it, synchroniserModificationEntite checks that the profile still points at the same
 * shop, then _synchroniserModificationParType picks the service of the entity's kind and gives it
 * the local row, or the fields alone when there is no row. Reads from the shop can overwrite that
 * row, so row reads of products, categories, brands and suppliers are guarded by the marks of
 * ReapplicationModifications. After a refusal, restaurerApresRefus puts the old value back
 * locally.
 */
#include "services/utils/service_journal.h"

#include "config/exceptions.h"
#include "donnees/workers/sqlite/worker_journal_sqlite.h"
#include "plateforme/date_heure.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "services/data_management/helper_service.h"
#include "services/data_management/reapplication_modifications.h"
#include "services/data_management/service_attributs.h"
#include "services/data_management/service_caracteristiques.h"
#include "services/data_management/service_categories.h"
#include "services/data_management/service_fournisseurs.h"
#include "services/data_management/service_marques.h"
#include "services/data_management/service_produits.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_queue_modifications.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/utils/service_debug.h"

#include <QCoro/QCoroTimer>
#include <algorithm>
#include <QHash>
#include <QStringList>
#include <chrono>

namespace {

const QString sourceServiceJournal = QStringLiteral("ServiceJournal");

// The entity a change names, read back by id; none fails the replay with its kind's message.
template <typename S, typename E>
QCoro::Task<E> entiteJournal(std::shared_ptr<S> service, QCoro::Task<std::optional<E>> (S::*lire)(qint64),
                             QString cleIntrouvable, qint64 id)
{
    // The raw pointer is taken because shared_ptr has no ->* operator. The service comes by value,
    // so the coroutine's own copy keeps it alive across the suspension.
    const std::optional<E> entite = co_await (service.get()->*lire)(id);
    if (!entite)
        throw ErreurSimple(traduire(cleIntrouvable, {{QStringLiteral("id"), id}}));
    co_return *entite;
}

// The replay of a change of an entity, read from the local store once the values of its
// changes not yet sent were written there again (a read from the shop may have replaced them):
// what is sent is what the user typed. A shop list unlinks the removed shops in the database
// whatever the method, then links the added ones (in the database with its method, else
// through the service's web-service road); any other field goes to the service with its value.
// `parametre` is the service's own extra argument; `lotChamp` (a product's batch of changed
// fields) goes with a field change only.
template <typename S, typename E, typename P, typename... Lot>
QCoro::Task<> rejouerEntiteJournal(std::shared_ptr<S> service, E entite, TypeOperation operation, P parametre,
                                   JournalModification modification, QList<qint64> boutiquesRetirees,
                                   std::optional<QString> valeurAEnvoyer, Lot... lotChamp)
{
    // A field change without a value sends nothing and still ends normally, so the caller goes on
    // as after a send.
    if (modification.champModifie != QLatin1String("shopIds")) {
        if (valeurAEnvoyer)
            co_await service->modifierEntiteDistante(entite, modification.champModifie, modification.idLangue,
                                                     modification.idShop, *valeurAEnvoyer, parametre, lotChamp...);
        co_return;
    }
    const bool parBdd = !HelperService::methodeParApi(operation);
    // boutiquesRetirees and valeurAEnvoyer are already the two halves of the difference: for "1,2"
    // changed to "2,3" this unlinks 1 and the code below links 3. A failure here stops before
    // anything is linked.
    if (!boutiquesRetirees.isEmpty())
        co_await service->dissocierBoutiquesMysql(modification.idEntite, boutiquesRetirees);
    // No value means that the change only removed shops, so the work is done once they are
    // unlinked.
    if (!valeurAEnvoyer)
        co_return;
    const QList<qint64> ajoutees = HelperService::lireListeBoutiques(*valeurAEnvoyer);
    if (ajoutees.isEmpty())
        co_return;
    if (parBdd)
        co_await service->associerBoutiquesMysql(modification.idEntite, ajoutees);
    else
        co_await service->modifierEntiteDistante(entite, modification.champModifie, modification.idLangue,
                                                 modification.idShop, *valeurAEnvoyer, parametre);
}

// The group holding the value of the entry's id, read in the entry's language (1 without);
// none fails the replay with its kind's message.
template <typename Traits, typename S>
QCoro::Task<typename Traits::Groupe> porteurValeurJournal(
    std::shared_ptr<S> service, QCoro::Task<QList<typename Traits::Groupe>> (S::*lireGroupes)(typename S::OptionsLecture),
    QString cleIntrouvable, JournalModification modification)
{
    typename S::OptionsLecture options;
    // The groups are read in one language only, that of the entry, so the holder is found through
    // the names of that language.
    options.idLangue = modification.idLangue.value_or(1);
    const QList<typename Traits::Groupe> groupes = co_await (service.get()->*lireGroupes)(options);
    // The entry carries the id of the value, not of its group, so each group is asked in turn
    // whether it has a name for that id; the first that does is returned.
    for (const typename Traits::Groupe& g : groupes) {
        if (Traits::nomValeur(g, modification.idEntite))
            co_return typename Traits::Groupe(g);
    }
    throw ErreurSimple(traduire(cleIntrouvable, {{QStringLiteral("id"), modification.idEntite}}));
}

// Runs `etapes` (the pending values laid again over the local row, then the row read) until no
// read of that kind from the shop ran meanwhile: such a read saves the shop's values over the
// row, and a row read between that save and its own re-application would send them back, the
// entries of the batch closed as if theirs had gone.
template <typename F>
QCoro::Task<> horsLectureJournal(TypeEntite type, F etapes)
{
    for (;;) {
        // No mark means that the moment is not right for reading the row, so the loop waits 20 ms
        // and asks again. There is no limit on the number of tries.
        const std::optional<quint64> marque = ReapplicationModifications::marqueSansLecture(type);
        if (!marque) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
            continue;
        }
        // These steps may run more than once, so they must be repeatable: the callers' lambdas
        // simply assign their local variable again, and the last run wins. The callable is a
        // by-value parameter, which keeps its captures alive while the coroutine it returned is
        // suspended.
        co_await etapes();
        // The mark was taken before the steps, so a shop read that started or ended during them
        // shows up here and what they read is thrown away. Testing before the steps alone would
        // miss it.
        if (ReapplicationModifications::aucuneLectureDepuis(type, *marque))
            co_return;
    }
}

// The changes a replay without the entity's local row writes: the entry with its own value,
// and the latest pending value of each other field of its batch (same shop, no combination),
// so that every entry the queue closes with it was carried by the write.
QCoro::Task<QList<JournalModification>> lotSansLigneJournal(JournalModification modification, QString valeur,
                                                            QSet<QString> champsModifies)
{
    JournalModification propre = modification;
    propre.nouvelleValeur = valeur;
    // One key for each field and language: a name in language 2 gives "nom|2", and a field without
    // language gives "|-1" after its name. Two languages of one field are thus two separate
    // writes.
    const auto cle = [](const JournalModification& m) {
        return m.champModifie + QLatin1Char('|') + QString::number(m.idLangue.value_or(-1));
    };
    // A QHash has no order of its own, so this list keeps the order in which the fields were first
    // met, the entry being replayed at the head.
    QList<QString> ordre{cle(propre)};
    QHash<QString, JournalModification> parChamp{{cle(propre), propre}};
    const std::optional<QList<qint64>> ids = QList<qint64>{modification.idEntite};
    const QList<JournalModification> enAttente =
        co_await ReapplicationModifications::lireEnAttente(modification.typeEntite, ids, std::nullopt);
    for (const JournalModification& m : enAttente) {
        // An entry is left out when it is the replayed one, is not among the fields of the batch,
        // concerns a combination or another shop, has no value, or was refused by the shop. One
        // with the same key is left out too, so the replayed entry keeps its own value for that
        // field. Two absent shops compare as equal; an absent shop and shop 1 do not.
        if (m.id == modification.id || !champsModifies.contains(m.champModifie) || m.idDeclinaison
            || m.idShop != modification.idShop || !m.nouvelleValeur || cle(m) == cle(propre)
            || ReapplicationModifications::estRefusee(m))
            continue;
        if (!parChamp.contains(cle(m)))
            ordre.append(cle(m));
        // Replaces the value but not the place in the order: if "A" then "B" wait for the same
        // field and language, the batch holds that field once, with "B", where "A" stood.
        parChamp.insert(cle(m), m);
    }
    QList<JournalModification> lot;
    for (const QString& c : std::as_const(ordre))
        lot.append(parChamp.value(c));
    co_return lot;
}

// The replay of a change of an entity the local store does not hold: a field change (no shop
// list, no combination) writes the fields of its batch alone (lotSansLigneJournal); anything
// else fails with the kind's "not found" message.
template <typename S>
QCoro::Task<> rejouerSansLigneJournal(std::shared_ptr<S> service, QString cleIntrouvable, JournalModification modification,
                                      std::optional<QString> valeurAEnvoyer, bool listeBoutiques,
                                      QSet<QString> champsModifies)
{
    // Without the row there is nothing to compute a shop list or a combination from, so these are
    // refused before any write; so is an entry without a value.
    if (!valeurAEnvoyer || listeBoutiques || modification.idDeclinaison)
        throw ErreurSimple(traduire(cleIntrouvable, {{QStringLiteral("id"), modification.idEntite}}));
    const QList<JournalModification> lot = co_await lotSansLigneJournal(modification, *valeurAEnvoyer, champsModifies);
    co_await service->modifierChampsDistantsSansLigne(modification.idEntite, lot, modification.idShop);
}

} // namespace

ServiceJournal::ServiceJournal(std::shared_ptr<WorkerJournalSqlite> worker,
                               std::shared_ptr<GestionnaireConfiguration> configuration,
                               std::shared_ptr<ServiceDebug> debug)
    : _worker(std::move(worker)), _configuration(std::move(configuration)), _debug(std::move(debug))
{
}

// Builds one waiting entry and gives it to the worker, along with the local write when the caller
// passes one. Both kinds of failure reach the caller, but only a journal failure is logged here;
// the flag below tells them apart, since both come out of the same awaited call.
QCoro::Task<> ServiceJournal::enregistrerModification(TypeEntite typeEntite, qint64 idEntite, QString nomEntite,
                                                      QString champ, std::optional<QString> ancienneValeur,
                                                      std::optional<QString> nouvelleValeur,
                                                      std::optional<qint64> idLangue,
                                                      std::optional<qint64> idDeclinaison,
                                                      std::optional<MethodeOperation> methode,
                                                      std::optional<QString> serveur,
                                                      std::optional<QString> utilisateur,
                                                      std::function<QCoro::Task<>()> ecritureLocale,
                                                      std::optional<BoutiqueJournal> boutique)
{
    // The local write's own failure is its caller's to report, not a journal error.
    auto echecLocal = std::make_shared<bool>(false);
    try {
        std::optional<qint64> idShop;
        // A shop given by the caller is taken as it is, without looking at the selection.
        // Otherwise the selected shop is used, and with none selected the entry stays without a
        // shop.
        if (boutique) {
            idShop = boutique->idShop;
        } else {
            const std::optional<int> selection = co_await _configuration->lireIdBoutiqueSelectionnee();
            if (selection)
                idShop = *selection;
        }
        const JournalModification entree =
            nouvelleEntree(typeEntite, idEntite, nomEntite, champ, ancienneValeur, nouvelleValeur, idLangue, idDeclinaison,
                           methode, serveur, utilisateur, idShop);
        if (ecritureLocale) {
            // The wrapper notes that the exception came from the local write, then lets it go on
            // so that the worker sees the failure. The flag is a shared pointer because the lambda
            // is copied into a std::function: a plain captured bool would be set in the copy and
            // not seen by the catch.
            std::function<QCoro::Task<>()> ecriture = [ecritureLocale, echecLocal]() -> QCoro::Task<> {
                try {
                    co_await ecritureLocale();
                } catch (...) {
                    *echecLocal = true;
                    throw;
                }
            };
            co_await _worker->sauvegarderModificationAvecEcriture(entree, ecriture);
        } else {
            co_await _worker->sauvegarderModification(entree);
        }
    } catch (...) {
        // Rethrown bare, without a log line, so that the caller gets the original exception and
        // reports it once.
        if (*echecLocal)
            throw;
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_enregistrement_journal"), {{QStringLiteral("details"), texte}}),
                       sourceServiceJournal, std::nullopt, texte);
        throw;
    }
}

// Fills an entry in memory without storing it, for a field change only. The id, the shop's
// fingerprint and its label are not set here.
JournalModification ServiceJournal::nouvelleEntree(TypeEntite typeEntite, qint64 idEntite, QString nomEntite, QString champ,
                                                  std::optional<QString> ancienneValeur,
                                                  std::optional<QString> nouvelleValeur, std::optional<qint64> idLangue,
                                                  std::optional<qint64> idDeclinaison,
                                                  std::optional<MethodeOperation> methode, std::optional<QString> serveur,
                                                  std::optional<QString> utilisateur, std::optional<qint64> idShop)
{
    JournalModification entree;
    entree.typeEntite = typeEntite;
    entree.idEntite = idEntite;
    entree.nomEntite = nomEntite;
    entree.typeModification = TypeModification::modification;
    entree.champModifie = champ;
    entree.ancienneValeur = ancienneValeur;
    entree.nouvelleValeur = nouvelleValeur;
    entree.dateModification = DateHeure::maintenant();
    entree.utilisateur = utilisateur;
    entree.serveur = serveur;
    entree.idLangue = idLangue;
    entree.idDeclinaison = idDeclinaison;
    entree.idShop = idShop;
    // These three fields together describe an entry that was not sent yet: not synchronised,
    // waiting, no attempt made. The waiting status is one of those in statutsNonRegles, which is
    // what lets the entry travel with another's send.
    entree.synchronise = false;
    entree.statut = StatutSynchronisation::enAttente;
    entree.nombreTentatives = 0;
    entree.methodeSynchronisation = methode;
    return entree;
}

// The work receives the SQLite connection and a function to record entries with, and its QVariant
// comes back to the caller as it is. Unlike in enregistrerModification, a failure of the work
// itself is logged as a journal error too, because nothing here separates the two.
QCoro::Task<QVariant> ServiceJournal::enregistrerModificationsAvecTravail(
    std::function<QVariant(ConnexionSqlite&, const Journaliser&)> travail)
{
    try {
        co_return co_await _worker->sauvegarderModificationsAvecTravail(std::move(travail));
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_enregistrement_journal"), {{QStringLiteral("details"), texte}}),
                       sourceServiceJournal, std::nullopt, texte);
        throw;
    }
}

QCoro::Task<QList<JournalModification>> ServiceJournal::lireModifications()
{
    try {
        QList<JournalModification> entrees = co_await _worker->lireModifications();
        // The server manager may be absent; the entries are then returned as the worker gave them,
        // without the comparison with the current shop.
        if (LocalisateurServices::instance().estEnregistre<GestionnaireServeurs>()) {
            const std::shared_ptr<GestionnaireServeurs> serveurs = obtenirInstance<GestionnaireServeurs>();
            const std::optional<Serveur> actuel = co_await serveurs->lireServeurActuel();
            if (actuel) {
                const QString empreinte = GestionnaireServeurs::empreinteBoutique(*actuel);
                // Set when the entry was recorded under the current profile's name but for another
                // shop. If the profile "Nord" was pointed elsewhere since, its older entries are
                // marked; entries of a profile "Sud" are not, whatever their fingerprint.
                for (JournalModification& e : entrees)
                    e.boutiqueQuittee = e.serveur == actuel->nom && e.estPourAutreBoutique(empreinte);
            }
        }
        co_return entrees;
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_recuperation_modifications"),
                                {{QStringLiteral("details"), texte}}),
                       sourceServiceJournal, std::nullopt, texte);
        throw;
    }
}

QCoro::Task<> ServiceJournal::viderJournal()
{
    try {
        // The worker returns how many of the deleted entries were still waiting. Those changes
        // will not be sent any more, hence the warning, written before the success line and only
        // when there were some.
        const qint64 enAttente = co_await _worker->viderTout();
        if (enAttente > 0)
            _debug->avertissement(traduire(QStringLiteral("service_journal.modifications_en_attente_supprimees"),
                                           {{QStringLiteral("count"), enAttente}}),
                                  sourceServiceJournal);
        _debug->succes(traduire(QStringLiteral("service_journal.journal_vide_complet")), sourceServiceJournal);
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_vidage_journal"), {{QStringLiteral("details"), texte}}),
                       sourceServiceJournal, std::nullopt, texte);
        throw;
    }
    // The waiting list follows the queue's stream: it empties now, not after the queue's next
    // pass (which publishes only when it attempted something). The journal is cleared whatever
    // happens here.
    if (!LocalisateurServices::instance().estEnregistre<GestionnaireQueueModifications>())
        co_return;
    // Has its own try because the clearing is already done: a failure to refresh the queue is
    // logged and goes no further, so the caller does not take the journal for uncleared.
    try {
        const auto queue = obtenirInstance<GestionnaireQueueModifications>();
        co_await queue->actualiser();
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_notification_changements"), {{QStringLiteral("erreur"), texte}}),
                       sourceServiceJournal, std::nullopt, texte);
    }
}

namespace {

// The product read for a send; the service is held until the read ends.
QCoro::Task<LecturePourEnvoi<Produit>> lireProduitAvantEnvoiJournal(std::shared_ptr<ServiceProduits> service,
                                                                    qint64 idProduit)
{
    LecturePourEnvoi<Produit> lu = co_await service->lireProduitPourEnvoi(idProduit);
    co_return lu;
}

// The same for the shop's read ahead.
QCoro::Task<> anticiperLectureJournal(std::shared_ptr<ServiceProduits> service, JournalModification modification)
{
    co_await service->anticiperLectureEnvoi(std::move(modification));
}

} // namespace

// Starts reading the product before its turn to be sent, so that the read can overlap other work.
// The result is a running task and the mark that will tell whether it is still good; without one,
// _synchroniserModificationParType does the read itself.
std::optional<ServiceJournal::LectureAvantEnvoi>
ServiceJournal::commencerLectureAvantEnvoi(const JournalModification& modification)
{
    if (modification.typeEntite != TypeEntite::produit || modification.typeModification != TypeModification::modification)
        return std::nullopt;
    // Taken before the read starts. With the opposite order, a shop read falling between the two
    // would go unnoticed and an overwritten row could be sent.
    const std::optional<quint64> marque = ReapplicationModifications::marqueSansLecture(TypeEntite::produit);
    if (!marque)
        return std::nullopt;
    std::shared_ptr<ServiceProduits> service;
    try {
        service = obtenirInstance<ServiceProduits>();
    } catch (...) {
        // The send looks the service up again and reports its absence.
        return std::nullopt;
    }
    // A QCoro task runs as soon as it is created, so the read begins here and not when the send
    // awaits it. The id is copied into the coroutine, which therefore does not depend on the
    // caller's entry staying alive.
    return LectureAvantEnvoi{*marque, lireProduitAvantEnvoiJournal(std::move(service), modification.idEntite)};
}

void ServiceJournal::anticiperLectureBoutique(const JournalModification& modification)
{
    if (modification.typeEntite != TypeEntite::produit)
        return;
    std::shared_ptr<ServiceProduits> service;
    try {
        service = obtenirInstance<ServiceProduits>();
    } catch (...) {
        // The send looks the service up again and reports its absence.
        return;
    }
    // Nobody awaits this task, so everything it uses must belong to it: the service is moved in
    // and the entry, held here by reference, is copied into the coroutine's parameter.
    demarrerDetache(anticiperLectureJournal(std::move(service), modification));
}

void ServiceJournal::abandonnerLecturesBoutique()
{
    ServiceProduits::abandonnerLectureAnticipee();
}

// A failed entry counts as unsettled, like a waiting or a running one, because its value has not
// reached the shop. The static list is built at the first call and lives as long as the program,
// so the reference stays valid.
const QList<StatutSynchronisation>& ServiceJournal::statutsNonRegles()
{
    static const QList<StatutSynchronisation> statuts{StatutSynchronisation::enAttente, StatutSynchronisation::enCours,
                                                      StatutSynchronisation::echec};
    return statuts;
}

// Tells whether another entry can be settled by the same write: same entity, same combination,
// same shop and same fingerprint, but a different id. A waiting price change of product 5 goes
// with a name change of product 5 in the same shop; one for a combination of product 5 does not go
// with one for the product itself.
bool ServiceJournal::vaAvecEnvoi(const JournalModification& autre, const JournalModification& envoyee)
{
    return autre.id != envoyee.id && statutsNonRegles().contains(autre.statut) && autre.typeEntite == envoyee.typeEntite
           && autre.idEntite == envoyee.idEntite && autre.idDeclinaison == envoyee.idDeclinaison
           && autre.idShop == envoyee.idShop && autre.empreinteBoutique == envoyee.empreinteBoutique;
}

// Replays one entry and says whether it was sent, along with the other entries its write carried,
// which the caller can then settle too. The read begun by commencerLectureAvantEnvoi is optional
// and is used up here: a task's result is moved out once.
QCoro::Task<ServiceJournal::Envoi> ServiceJournal::synchroniserModificationEntite(JournalModification modification,
                                                                                QSet<QString> champsModifies,
                                                                                std::optional<LectureAvantEnvoi> lecture)
{
    // A creation or a deletion was made in the shop when it was recorded.
    if (modification.typeModification != TypeModification::modification)
        co_return Envoi{true, {}};
    // The last check before anything leaves, the connection made: a profile pointed at another
    // shop meanwhile holds the change (the same ids name other entities there).
    if (modification.empreinteBoutique && LocalisateurServices::instance().estEnregistre<GestionnaireServeurs>()) {
        const auto serveurs = obtenirInstance<GestionnaireServeurs>();
        // The connection comes first, so that the fingerprint compared is that of the shop about
        // to be written to.
        if (co_await serveurs->assurerConnexion()) {
            const std::optional<QString> empreinte = co_await serveurs->empreinteBoutiqueActuelle();
            // Thrown before the try below, so it leaves with its own type and without the
            // synchronisation error line: a caller can hold the entry back and not count it as a
            // failed send.
            if (empreinte && modification.estPourAutreBoutique(*empreinte))
                throw EnvoiAutreBoutiqueException(
                    traduire(QStringLiteral("erreurs.modification_autre_boutique"),
                             {{QStringLiteral("boutique"), modification.libelleBoutique.value_or(QString())}}));
        }
    }
    try {
        Envoi envoi = co_await _synchroniserModificationParType(modification, champsModifies, std::move(lecture));
        co_return envoi;
    } catch (...) {
        // The text is taken for the log alone; the bare throw passes on the original exception,
        // whose type may matter to the caller.
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("service_journal.erreur_synchronisation"),
                                {{QStringLiteral("entite"), nomValeur(modification.typeEntite)},
                                 {QStringLiteral("erreur"), texte}}),
                       sourceServiceJournal, std::nullopt, texte);
        throw;
    }
}

// Writes an entry's old value back to the local store after the shop refused the new one. Returns
// true only when a row was written; false covers an entry that cannot be restored, one that is no
// longer in force and a row that is not there.
QCoro::Task<bool> ServiceJournal::restaurerApresRefus(JournalModification modification)
{
    // Without an old value there is nothing to put back, and without an id the entry could not be
    // found again in the list read below.
    if (!modification.ancienneValeur || !modification.id)
        co_return false;
    // For a category only the name and the shop list are put back here; its other fields are left
    // as they are, with false as the answer.
    const bool categorieRestaurable = modification.champModifie == QLatin1String("nom")
                                      || modification.champModifie == QLatin1String("shopIds");
    if (modification.typeEntite == TypeEntite::categorie && !categorieRestaurable)
        co_return false;
    // The entry still stands for its field (no later change replaced it): the read of the
    // unsettled changes leaves out those a later one of the same field replaced.
    const std::optional<QList<qint64>> ids = QList<qint64>{modification.idEntite};
    const QList<JournalModification> enAttente =
        co_await ReapplicationModifications::lireEnAttente(modification.typeEntite, ids, std::nullopt);
    // Take a price changed from 10 to 12 and then to 15. When the 12 is refused, the later entry
    // has replaced it and it is no longer in this list; writing 10 back would wipe out the 15 the
    // user typed last.
    const bool enVigueur = std::any_of(enAttente.cbegin(), enAttente.cend(), [&modification](const JournalModification& e) {
        return e.id == modification.id;
    });
    if (!enVigueur)
        co_return false;
    const QString valeur = *modification.ancienneValeur;
    const QString& champ = modification.champModifie;
    const std::optional<qint64> langue = modification.idLangue;
    bool ecrit = false;
    try {
        // Each case reads the current row and changes one field of it. For the kinds read by their
        // own id, a missing row is not an error: ecrit stays false.
        switch (modification.typeEntite) {
        case TypeEntite::produit: {
            const auto service = obtenirInstance<ServiceProduits>();
            if (const std::optional<Produit> p = co_await service->lireProduitParId(modification.idEntite)) {
                // The local write needs a shop, so an entry recorded without one goes to shop 1.
                co_await service->modifierEntiteLocalement(*p, champ, valeur, langue, modification.idDeclinaison,
                                                           modification.idShop.value_or(1));
                ecrit = true;
            }
            break;
        }
        case TypeEntite::categorie: {
            const auto service = obtenirInstance<ServiceCategories>();
            if (const std::optional<Categorie> c = co_await service->lireCategorieParId(modification.idEntite)) {
                // A name recorded without a language is the one of language 1.
                const std::optional<qint64> langueNom = champ == QLatin1String("nom") ? langue.value_or(1) : langue;
                co_await service->modifierEntiteLocalement(*c, champ, valeur, langueNom);
                ecrit = true;
            }
            break;
        }
        case TypeEntite::marque: {
            const auto service = obtenirInstance<ServiceMarques>();
            if (const std::optional<Marque> m = co_await service->lireMarqueParId(modification.idEntite)) {
                co_await service->modifierEntiteLocalement(*m, champ, valeur, langue);
                ecrit = true;
            }
            break;
        }
        case TypeEntite::fournisseur: {
            const auto service = obtenirInstance<ServiceFournisseurs>();
            if (const std::optional<Fournisseur> f = co_await service->lireFournisseurParId(modification.idEntite)) {
                co_await service->modifierEntiteLocalement(*f, champ, valeur, langue);
                ecrit = true;
            }
            break;
        }
        case TypeEntite::attributGroupe: {
            const auto service = obtenirInstance<ServiceAttributs>();
            if (const std::optional<GroupeAttribut> g = co_await service->lireGroupeAttributParId(modification.idEntite)) {
                // The attribute and characteristic services take the language before the value,
                // the reverse of the order in the four cases above.
                co_await service->modifierEntiteLocalement(*g, champ, langue, valeur);
                ecrit = true;
            }
            break;
        }
        case TypeEntite::caracteristiqueGroupe: {
            const auto service = obtenirInstance<ServiceCaracteristiques>();
            if (const std::optional<GroupeCaracteristique> c =
                    co_await service->lireCaracteristiqueParId(modification.idEntite)) {
                co_await service->modifierEntiteLocalement(*c, champ, langue, valeur);
                ecrit = true;
            }
            break;
        }
        case TypeEntite::attributValeur: {
            const auto service = obtenirInstance<ServiceAttributs>();
            // The value's group has to be found first. If no group holds it, porteurValeurJournal
            // throws, so here a missing value is logged and passed on, where the cases above
            // return false.
            const GroupeAttribut groupe = co_await porteurValeurJournal<TraitsAttributs>(
                service, &ServiceAttributs::obtenirGroupes, QStringLiteral("erreurs.valeur_attribut_introuvable"),
                modification);
            // The last argument names the value to change; without it the same method changes the
            // group, as in the attributGroupe case.
            co_await service->modifierEntiteLocalement(groupe, champ, langue, valeur, modification.idEntite);
            ecrit = true;
            break;
        }
        case TypeEntite::caracteristiqueValeur: {
            const auto service = obtenirInstance<ServiceCaracteristiques>();
            const GroupeCaracteristique caracteristique = co_await porteurValeurJournal<TraitsCaracteristiques>(
                service, &ServiceCaracteristiques::obtenirCaracteristiques,
                QStringLiteral("erreurs.valeur_caracteristique_introuvable"), modification);
            co_await service->modifierEntiteLocalement(caracteristique, champ, langue, valeur, modification.idEntite);
            ecrit = true;
            break;
        }
        // Kinds without a case, customers and orders among them, have nothing written and give
        // false.
        default:
            break;
        }
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("service_journal.erreur_restauration_refus"),
                                {{QStringLiteral("details"), modification.descriptionCourte()},
                                 {QStringLiteral("erreur"), texte}}),
                       sourceServiceJournal, std::nullopt, texte);
        throw;
    }
    co_return ecrit;
}

// Works out what has to leave, then hands it to the service of the entity's kind. Categories,
// brands and suppliers share one pattern: lay the waiting values over the row, read it, send it.
// Products add the read made ahead and the entries carried along. Groups and values are read and
// sent directly. A success is logged once the send has returned without throwing.
QCoro::Task<ServiceJournal::Envoi> ServiceJournal::_synchroniserModificationParType(
    JournalModification modification, QSet<QString> champsModifies, std::optional<LectureAvantEnvoi> lecture)
{
    std::optional<QString> valeurAEnvoyer = modification.nouvelleValeur;
    QList<qint64> boutiquesRetirees;
    const bool listeBoutiques = modification.champModifie == QLatin1String("shopIds");
    // Turns two full lists into a difference. "1,2" changed to "2,3" gives "3" to send and 1 to
    // unlink; "1,2" changed to "1" gives no value to send and 2 to unlink. Without an old list
    // there is nothing to compare, so the whole new list is sent and no shop is unlinked.
    if (listeBoutiques && modification.ancienneValeur && modification.nouvelleValeur) {
        const QList<qint64> anciennesListe = HelperService::lireListeBoutiques(*modification.ancienneValeur);
        const QList<qint64> nouvellesListe = HelperService::lireListeBoutiques(*modification.nouvelleValeur);
        // The sets serve for the lookups and the loops go over the lists, which keeps the recorded
        // order. The second test of each loop drops repeats: a new list "3,3" adds shop 3 once.
        const QSet<qint64> anciennes(anciennesListe.cbegin(), anciennesListe.cend());
        const QSet<qint64> nouvelles(nouvellesListe.cbegin(), nouvellesListe.cend());
        QStringList ajoutees;
        for (const qint64 id : nouvellesListe) {
            if (!anciennes.contains(id) && !ajoutees.contains(QString::number(id)))
                ajoutees.append(QString::number(id));
        }
        for (const qint64 id : anciennesListe) {
            if (!nouvelles.contains(id) && !boutiquesRetirees.contains(id))
                boutiquesRetirees.append(id);
        }
        // The same shops in another order, "1,2" and "2,1", end here: nothing is sent, yet the
        // entry counts as done.
        if (ajoutees.isEmpty() && boutiquesRetirees.isEmpty()) {
            _debug->info(traduire(QStringLiteral("messages_synchronisation.aucune_nouvelle_boutique")), sourceServiceJournal);
            co_return Envoi{true, {}};
        }
        valeurAEnvoyer = ajoutees.isEmpty() ? std::nullopt : std::optional<QString>(ajoutees.join(QLatin1Char(',')));
    }

    switch (modification.typeEntite) {
    // Customers and orders answer false without throwing, so the caller can tell "not supported"
    // from a send that failed.
    case TypeEntite::client:
        _debug->info(traduire(QStringLiteral("service_journal.sync_client_non_supportee")), sourceServiceJournal);
        co_return Envoi{false, {}};
    case TypeEntite::commande:
        _debug->info(traduire(QStringLiteral("service_journal.sync_commande_non_supportee")), sourceServiceJournal);
        co_return Envoi{false, {}};
    case TypeEntite::categorie: {
        const auto service = obtenirInstance<ServiceCategories>();
        const std::optional<QList<qint64>> aReappliquer = QList<qint64>{modification.idEntite};
        std::optional<Categorie> categorie;
        // The waiting values are laid over the row before it is read, in that order, or the read
        // would miss them. The captures by reference hold because this frame stays suspended until
        // horsLectureJournal ends.
        co_await horsLectureJournal(TypeEntite::categorie, [&]() -> QCoro::Task<> {
            co_await service->reappliquerModificationsEnAttente(aReappliquer);
            categorie = co_await service->lireCategorieParId(modification.idEntite);
        });
        // Without a local row, the fields of the batch are sent alone; with one, the whole
        // category goes to the service along with its translations.
        if (!categorie) {
            co_await rejouerSansLigneJournal(service, QStringLiteral("erreurs.categorie_introuvable"), modification,
                                             valeurAEnvoyer, listeBoutiques, champsModifies);
        } else {
            co_await rejouerEntiteJournal(service, *categorie, TypeOperation::modifierCategorie, categorie->traductions,
                                          modification, boutiquesRetirees, valeurAEnvoyer);
        }
        _debug->succes(traduire(QStringLiteral("service_journal.categorie_synchronisee")), sourceServiceJournal);
        co_return Envoi{true, {}};
    }
    case TypeEntite::marque: {
        const auto service = obtenirInstance<ServiceMarques>();
        const std::optional<QList<qint64>> aReappliquer = QList<qint64>{modification.idEntite};
        std::optional<Marque> marque;
        // Same guarded pair of steps as for a category: the waiting values first, then the row
        // that will be sent.
        co_await horsLectureJournal(TypeEntite::marque, [&]() -> QCoro::Task<> {
            co_await service->reappliquerModificationsEnAttente(aReappliquer);
            marque = co_await service->lireMarqueParId(modification.idEntite);
        });
        if (!marque) {
            co_await rejouerSansLigneJournal(service, QStringLiteral("erreurs.marque_introuvable"), modification,
                                             valeurAEnvoyer, listeBoutiques, champsModifies);
        } else {
            co_await rejouerEntiteJournal(service, *marque, TypeOperation::modifierMarque, marque->langues, modification,
                                          boutiquesRetirees, valeurAEnvoyer);
        }
        _debug->succes(traduire(QStringLiteral("service_journal.marque_synchronisee")), sourceServiceJournal);
        co_return Envoi{true, {}};
    }
    case TypeEntite::fournisseur: {
        const auto service = obtenirInstance<ServiceFournisseurs>();
        const std::optional<QList<qint64>> aReappliquer = QList<qint64>{modification.idEntite};
        std::optional<Fournisseur> fournisseur;
        co_await horsLectureJournal(TypeEntite::fournisseur, [&]() -> QCoro::Task<> {
            co_await service->reappliquerModificationsEnAttente(aReappliquer);
            fournisseur = co_await service->lireFournisseurParId(modification.idEntite);
        });
        // A supplier that is not in the local store can still have a plain field change sent; a
        // shop list fails with the "not found" message given here.
        if (!fournisseur) {
            co_await rejouerSansLigneJournal(service, QStringLiteral("erreurs.fournisseur_introuvable"), modification,
                                             valeurAEnvoyer, listeBoutiques, champsModifies);
        } else {
            co_await rejouerEntiteJournal(service, *fournisseur, TypeOperation::modifierFournisseur,
                                          fournisseur->langues, modification, boutiquesRetirees, valeurAEnvoyer);
        }
        _debug->succes(traduire(QStringLiteral("service_journal.fournisseur_synchronise")), sourceServiceJournal);
        co_return Envoi{true, {}};
    }
    case TypeEntite::produit: {
        const auto service = obtenirInstance<ServiceProduits>();
        LecturePourEnvoi<Produit> local;
        bool lu = false;
        if (lecture) {
            // Awaited even if it may turn out stale: the mark can vouch for the row only once the
            // read has ended, since a shop read may still come in during the wait.
            local = co_await std::move(lecture->produit);
            lu = ReapplicationModifications::aucuneLectureDepuis(TypeEntite::produit, lecture->marque);
        }
        // True when no read was made ahead, or when a shop read ran since its mark. The product is
        // then read again under the guard, and the first result is overwritten.
        if (!lu) {
            co_await horsLectureJournal(TypeEntite::produit, [&]() -> QCoro::Task<> {
                // No separate step lays the waiting values over the row here: lireProduitPourEnvoi
                // returns the product together with the waiting changes it found, and the loop
                // below needs both from the same read.
                local = co_await service->lireProduitPourEnvoi(modification.idEntite);
            });
        }
        if (!local.entite) {
            co_await rejouerSansLigneJournal(service, QStringLiteral("erreurs.produit_introuvable"), modification,
                                             valeurAEnvoyer, listeBoutiques, champsModifies);
            _debug->succes(traduire(QStringLiteral("service_journal.produit_synchronise")), sourceServiceJournal);
            co_return Envoi{true, {}};
        }
        // The row carries the values of every change its read found, those recorded since the
        // batch was listed included: their fields are written too, and they are settled with it.
        Envoi envoi{true, {}};
        // If a name change is sent while a price change of the same product and shop waits, the
        // price joins the fields to write and its entry joins portees. Adding the field without
        // the entry would send the price again later; adding the entry without the field would
        // settle a price that was not sent.
        for (const JournalModification& autre : std::as_const(local.enAttente)) {
            // A value the shop refused is not on the row: the send does not carry it.
            if (!vaAvecEnvoi(autre, modification) || ReapplicationModifications::estRefusee(autre))
                continue;
            champsModifies.insert(autre.champModifie);
            envoi.portees.append(autre);
        }
        const Produit produit = *local.entite;
        // The service takes either the id of a combination or the product's languages in this
        // argument; the entry's combination decides which one.
        const ServiceProduits::ParametreProduit parametre =
            modification.idDeclinaison ? ServiceProduits::ParametreProduit(*modification.idDeclinaison)
                                       : ServiceProduits::ParametreProduit(produit.langues);
        // Copied after the loop, so the batch includes the fields that were added there. For a
        // shop list it has no effect, as rejouerEntiteJournal passes it on for a field change
        // only.
        const std::optional<QSet<QString>> lot = champsModifies;
        co_await rejouerEntiteJournal(service, produit, TypeOperation::modifierProduit, parametre, modification,
                                      boutiquesRetirees, valeurAEnvoyer, lot);
        _debug->succes(traduire(QStringLiteral("service_journal.produit_synchronise")), sourceServiceJournal);
        co_return envoi;
    }
    case TypeEntite::attributGroupe: {
        const auto service = obtenirInstance<ServiceAttributs>();
        // A group is needed whole: when it is missing, entiteJournal throws, with no road that
        // sends the fields alone.
        const GroupeAttribut groupe = co_await entiteJournal(service, &ServiceAttributs::lireGroupeAttributParId,
                                                             QStringLiteral("erreurs.groupe_attribut_introuvable"),
                                                             modification.idEntite);
        // The empty optional stands where the value cases pass a value's id, so the change applies
        // to the group itself.
        co_await rejouerEntiteJournal(service, groupe, TypeOperation::modifierAttribut, std::optional<qint64>(),
                                      modification, boutiquesRetirees, valeurAEnvoyer);
        _debug->succes(traduire(QStringLiteral("service_journal.groupe_attributs_synchronise")), sourceServiceJournal);
        co_return Envoi{true, {}};
    }
    case TypeEntite::caracteristiqueGroupe: {
        const auto service = obtenirInstance<ServiceCaracteristiques>();
        const GroupeCaracteristique caracteristique =
            co_await entiteJournal(service, &ServiceCaracteristiques::lireCaracteristiqueParId,
                                   QStringLiteral("erreurs.caracteristique_introuvable"), modification.idEntite);
        co_await rejouerEntiteJournal(service, caracteristique, TypeOperation::modifierCaracteristique,
                                      std::optional<qint64>(), modification, boutiquesRetirees, valeurAEnvoyer);
        _debug->succes(traduire(QStringLiteral("service_journal.caracteristique_synchronisee")), sourceServiceJournal);
        co_return Envoi{true, {}};
    }
    case TypeEntite::attributValeur: {
        const auto service = obtenirInstance<ServiceAttributs>();
        const GroupeAttribut groupe = co_await porteurValeurJournal<TraitsAttributs>(
            service, &ServiceAttributs::obtenirGroupes, QStringLiteral("erreurs.valeur_attribut_introuvable"),
            modification);
        // Goes straight to the service, because the entity sent is the group while the entry's id
        // is that of the value, given as the last argument. rejouerEntiteJournal would use that id
        // as the entity's own when unlinking or linking shops.
        co_await service->modifierEntiteDistante(groupe, modification.champModifie, modification.idLangue,
                                                 modification.idShop, valeurAEnvoyer, modification.idEntite);
        _debug->succes(traduire(QStringLiteral("service_journal.valeur_attribut_synchronisee")), sourceServiceJournal);
        co_return Envoi{true, {}};
    }
    case TypeEntite::caracteristiqueValeur: {
        const auto service = obtenirInstance<ServiceCaracteristiques>();
        const GroupeCaracteristique caracteristique = co_await porteurValeurJournal<TraitsCaracteristiques>(
            service, &ServiceCaracteristiques::obtenirCaracteristiques,
            QStringLiteral("erreurs.valeur_caracteristique_introuvable"), modification);
        // As for an attribute value, the service receives the characteristic that holds the value,
        // and the value's id tells it which one to change.
        co_await service->modifierEntiteDistante(caracteristique, modification.champModifie, modification.idLangue,
                                                 modification.idShop, valeurAEnvoyer, modification.idEntite);
        _debug->succes(traduire(QStringLiteral("service_journal.valeur_caracteristique_synchronisee")),
                       sourceServiceJournal);
        co_return Envoi{true, {}};
    }
    default:
        break;
    }
    // Reached by the kinds that have no case above. synchroniserModificationEntite logs it and
    // passes it on, so an unknown kind is not mistaken for a sent one.
    throw ErreurSimple(traduire(QStringLiteral("erreurs.type_entite_non_synchronisable"),
                                {{QStringLiteral("type"), nomValeur(modification.typeEntite)}}));
}
