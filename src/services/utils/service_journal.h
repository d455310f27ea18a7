#pragma once
// The journal of changes as the entity services and the journal screen use it: records one
// field change as a pending entry (for the change queue to send), reads the whole journal and
// clears it. Failures are logged here and passed on.
#include "config/enumerations.h"
#include "config/exceptions.h"
#include "entites/boutique_journal.h"
#include "entites/journal_modification.h"
#include "entites/produit.h"
#include "services/data_management/reapplication_modifications.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class ConnexionSqlite;
class GestionnaireConfiguration;
class ServiceDebug;
class WorkerJournalSqlite;

// A send stopped before anything left: the change was typed for another shop than the one the
// current profile is connected to. The change stays waiting for its own shop.
class EnvoiAutreBoutiqueException : public ErreurSimple {
public:
    using ErreurSimple::ErreurSimple;
};

class ServiceJournal {
public:
    ServiceJournal(std::shared_ptr<WorkerJournalSqlite> worker, std::shared_ptr<GestionnaireConfiguration> configuration,
                   std::shared_ptr<ServiceDebug> debug);

    // One pending change (`enAttente`, no attempt yet) dated now, tagged with `boutique`'s
    // shop when given, else with the selected shop; it takes the place of the same field's pending change (WorkerJournalSqlite). With
    // `ecritureLocale`, the local write it records runs first, in the same transaction as the
    // entry: both are kept or neither. A failed local write passes on without being logged here.
    QCoro::Task<> enregistrerModification(TypeEntite typeEntite, qint64 idEntite, QString nomEntite, QString champ,
                                          std::optional<QString> ancienneValeur, std::optional<QString> nouvelleValeur,
                                          std::optional<qint64> idLangue = std::nullopt,
                                          std::optional<qint64> idDeclinaison = std::nullopt,
                                          std::optional<MethodeOperation> methode = std::nullopt,
                                          std::optional<QString> serveur = std::nullopt,
                                          std::optional<QString> utilisateur = std::nullopt,
                                          std::function<QCoro::Task<>()> ecritureLocale = {},
                                          std::optional<BoutiqueJournal> boutique = std::nullopt);
    // Many entries with the local writes they record, in one transaction of their own
    // (WorkerJournalSqlite::sauvegarderModificationsAvecTravail): `travail` runs on the
    // database thread. Answers what it returns; a failure is logged here and passed on.
    using Journaliser = std::function<void(ConnexionSqlite&, const JournalModification&)>;
    QCoro::Task<QVariant> enregistrerModificationsAvecTravail(
        std::function<QVariant(ConnexionSqlite&, const Journaliser&)> travail);
    // A pending change dated now, not yet tried, for shop `idShop`.
    static JournalModification nouvelleEntree(TypeEntite typeEntite, qint64 idEntite, QString nomEntite, QString champ,
                                              std::optional<QString> ancienneValeur,
                                              std::optional<QString> nouvelleValeur, std::optional<qint64> idLangue,
                                              std::optional<qint64> idDeclinaison,
                                              std::optional<MethodeOperation> methode, std::optional<QString> serveur,
                                              std::optional<QString> utilisateur, std::optional<qint64> idShop);
    // Every entry, newest first; those of the current profile typed for a shop it no longer
    // names marked boutiqueQuittee.
    QCoro::Task<QList<JournalModification>> lireModifications();
    // Deletes every entry of every server, pending ones included (the journal screen asks
    // first); how many pending ones went is logged as a warning. The change queue then
    // publishes its pending list, now empty, so that the waiting list empties at once.
    QCoro::Task<> viderJournal();

    // Sends one journalled change to the shop through its entity's service, with the fields of
    // the other pending changes of that entity that go with it. A failure is logged and passed on.
    // A change typed for another shop than the connected one is never sent: it fails with
    // EnvoiAutreBoutiqueException, not logged.
    // `lecture`: the entity's local read, started ahead (commencerLectureAvantEnvoi); the send
    // reads again when a read from the shop ran since it began.
    struct LectureAvantEnvoi {
        quint64 marque = 0; // taken before the read was posted
        QCoro::Task<LecturePourEnvoi<Produit>> produit;
    };
    struct Envoi {
        // False for the kinds that are never sent (customers, orders).
        bool traitee = false;
        // The entity's changes that go with it (vaAvecEnvoi) as its local read found them: the
        // row sent carried their fields, those recorded since the caller listed its batch too.
        QList<JournalModification> portees;
    };
    QCoro::Task<Envoi> synchroniserModificationEntite(JournalModification modification, QSet<QString> champsModifies,
                                                      std::optional<LectureAvantEnvoi> lecture = std::nullopt);
    // After the shop refused the change: its old value written back into the local store
    // through its entity's service, so that the local copy holds the shop's value again (the
    // entry stays failed). Nothing is written without an old value, when a later change of the
    // same field waits, for the entity no longer stored, or for a category field other than
    // its name or shops (a whole-category change records a summary as old value). True when
    // written; a failed write is logged and passed on.
    QCoro::Task<bool> restaurerApresRefus(JournalModification modification);
    // The states of a change not yet settled: waiting, being sent, or failed.
    static const QList<StatutSynchronisation>& statutsNonRegles();
    // Whether a send of `envoyee` writes the field of `autre` too: another unsettled change of
    // the same entity, combination and shop (the shop a profile reaches, and the shop inside it).
    static bool vaAvecEnvoi(const JournalModification& autre, const JournalModification& envoyee);
    // The local read the send of that change needs, posted now so that it runs right behind
    // the database jobs already posted (the queue's read of the entry) instead of after their
    // answer; none for the kinds that read theirs in the send, or while a read of that kind
    // from the shop runs. Its failure reaches the send that awaits it.
    static std::optional<LectureAvantEnvoi> commencerLectureAvantEnvoi(const JournalModification& modification);
    // The shop's side of the same: the item the send of that change will read in the shop,
    // read while the current change is sent (ServiceProduits::anticiperLectureEnvoi). The
    // series that starts these ends with abandonnerLecturesBoutique.
    static void anticiperLectureBoutique(const JournalModification& modification);
    static void abandonnerLecturesBoutique();

private:
    QCoro::Task<Envoi> _synchroniserModificationParType(JournalModification modification, QSet<QString> champsModifies,
                                                        std::optional<LectureAvantEnvoi> lecture);

    std::shared_ptr<WorkerJournalSqlite> _worker;
    std::shared_ptr<GestionnaireConfiguration> _configuration;
    std::shared_ptr<ServiceDebug> _debug;
};
