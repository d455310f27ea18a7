#pragma once
// Sends the journalled field changes to the shop: a pass every minute and, after each recorded
// change while the server is connected, one pass shortly after the last request. A pass
// attempts every due pending entry of the current server, newest first, one attempt per
// entity at a time, and stops trying a server at its first failed connection; each attempt
// writes the entry's status, attempt count, date and error. Also serves the waiting list, the
// journal screens, the grids and the forced reloads: list, count, retry, cancel, delete, roll
// back, and the stream of pending changes published after every change it makes (at most
// once a second while a loop of attempts runs).
//
//     auto queue = obtenirInstance<GestionnaireQueueModifications>();
//     co_await queue->actualiser();
//     queue->traiterModificationsEnAttenteMaintenant();   // a pass 300 ms after the last call
#include "config/enumerations.h"
#include "entites/journal_modification.h"
#include "plateforme/date_heure.h"
#include "services/utils/service_journal.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QTimer;
class ServiceDebug;
class WorkerJournalSqlite;

// How a cancel ended: the entry is cancelled; it was already being sent or sent, so it is too
// late; or it could not be cancelled (missing entry, failure; logged).
enum class IssueAnnulation { annulee, tropTard, echec };

// The queue's two delays; tests shorten them.
struct DelaisQueueModifications {
    std::chrono::milliseconds periode{60000};      // the periodic pass
    std::chrono::milliseconds regroupement{300};   // the pass after the last request
};

class GestionnaireQueueModifications : public QObject,
                                       public std::enable_shared_from_this<GestionnaireQueueModifications> {
    Q_OBJECT
public:
    using Horloge = std::function<DateHeure()>;

    // Starts the periodic pass. The clock dates the attempts and judges the retry delays.
    GestionnaireQueueModifications(std::shared_ptr<ServiceDebug> debug, std::shared_ptr<WorkerJournalSqlite> workerJournal,
                                   std::shared_ptr<ServiceJournal> serviceJournal,
                                   DelaisQueueModifications delais = {}, Horloge horloge = {},
                                   QObject* parent = nullptr);
    ~GestionnaireQueueModifications() override;

    // Restarts the short delay; a pass runs when it ends.
    void traiterModificationsEnAttenteMaintenant();
    // Publishes the pending list.
    QCoro::Task<> actualiser();
    // The pending entries (waiting, being sent, failed) of the current server, newest first;
    // every server's when none is current. Those typed for a shop the current profile no longer
    // names are marked boutiqueQuittee: listed and cancellable, never sent, retried, counted
    // or deleted with the current shop's. Empty on failure (logged).
    QCoro::Task<QList<JournalModification>> lireModificationsEnAttente();
    // The pending entries counted (not those held for another shop), of the given kinds only
    // when some are given; 0 on failure.
    QCoro::Task<qint64> compterModificationsNonSynchronisees(QList<TypeEntite> types = {});
    // Before a forced reload: with kinds, the current server's pending entries of those kinds
    // become `annule`; without, the current server's pending entries are deleted. The count.
    QCoro::Task<qint64> supprimerModificationsNonSynchronisees(QList<TypeEntite> types = {});
    // The entity's waiting and failed entries of the current server deleted (none without one);
    // the count.
    QCoro::Task<qint64> supprimerModificationsParEntite(TypeEntite type, qint64 idEntite);
    // The waiting and failed entries of one combination of the product deleted (the current
    // server's), then the list published; the count. Combination changes are product changes:
    // another product whose id is the combination's keeps its own.
    QCoro::Task<qint64> supprimerModificationsDeclinaison(qint64 idProduit, qint64 idDeclinaison);
    // The whole journal deleted; the count. The pending rows among them are logged as a warning.
    QCoro::Task<qint64> supprimerTout();
    // The entry, while still waiting or failed, becomes `annule`: it is never sent. One that
    // the queue has begun to send, or sent, is left as it is (tropTard).
    QCoro::Task<IssueAnnulation> annulerModification(qint64 id);
    // One attempt now, outside the attempt limit and delay; true when it was made (even failed).
    QCoro::Task<bool> retryModification(qint64 id);
    // One attempt on every entry that may be retried; the number that ended `synchronise`.
    QCoro::Task<qint64> retryToutesModifications();
    // Retries the entries that failed for want of a connection.
    QCoro::Task<> retryModificationsConnexion();

    // The synchronised changes of the current server that can be undone, newest first.
    QCoro::Task<QList<JournalModification>> lireModificationsPourRollback();
    // Writes the entry's old value back through its entity service (a new pending change) and
    // marks the entry `annule`; true when done.
    QCoro::Task<bool> rollbackModification(qint64 id);

    // No more events; both timers stopped.
    void dispose();

    // "produit_42": all attempts on one entity share it.
    static QString cleEntite(const JournalModification& entree);

Q_SIGNALS:
    // The whole pending list of the current server, newest first, after every change made here
    // (at most once a second while a loop of attempts runs, and at its end).
    void streamModificationsEnAttente(const QList<JournalModification>& modifications);
    // The shop refused a change of that entity: its local copy holds the old value again.
    void valeurLocaleRestauree(TypeEntite typeEntite, qint64 idEntite);

private:
    // What one attempt came to; a lost connection ends the loop over that server's entries.
    enum class IssueTentative { sautee, dejaSynchronisee, synchronisee, echouee, connexionPerdue };
    struct BilanSerie {
        QSet<QString> serveursInjoignables; // by name, "" for entries without one
        qint64 synchronisees = 0;            // entries found or left `synchronise`
    };

    // What a series of attempts carries from one attempt to the next: the marks of its last
    // send, and the next entry's reads made while the current one is sent.
    struct SuiteSerie;

    QCoro::Task<> _traiterModificationsEnAttente();
    // The pass started by a timer, holding `garde` (this queue, when a shared pointer owns it)
    // until it ends.
    QCoro::Task<> _traiterEnGardant(std::shared_ptr<GestionnaireQueueModifications> garde);
    // One attempt: the entry and its batch (its entity's entries not yet settled) are read
    // afresh, so that every entry the send carries is closed with it. `publier`: the pending
    // list is published after the attempt (loops publish themselves).
    // `suite`: the series it belongs to, which takes the marks of its send, if any, in flight,
    // and the reads made for the series' next entry while it is sent.
    QCoro::Task<IssueTentative> _tenterSynchronisation(JournalModification entree, bool publier = true,
                                                       SuiteSerie* suite = nullptr);
    // The statuses an acknowledged send settles, in one job; on failure the entry is marked
    // failed and false answered.
    QCoro::Task<bool> _marquerEnvoi(qint64 idEntree, QList<std::pair<qint64, StatutSynchronisation>> marques);
    // An attempt's unexpected failure: logged, and the entry marked failed where the store allows.
    QCoro::Task<> _signalerErreurCritique(qint64 idEntree, std::exception_ptr erreur);
    // Waits for the marks in flight, if any; their entity is released unless it is `cleCourante`.
    QCoro::Task<> _attendreMarques(SuiteSerie& suite, QString cleCourante);
    // Attempts the entries in turn, skipping the entries of a server whose connection failed
    // meanwhile; the pending list is published at most once a second on the way.
    QCoro::Task<BilanSerie> _tenterEnSerie(QList<JournalModification> aTenter);
    QCoro::Task<ServiceJournal::Envoi> _synchroniserModification(JournalModification entree, QSet<QString> champs,
                                                                 std::optional<ServiceJournal::LectureAvantEnvoi> lecture);
    bool _estDue(const JournalModification& entree) const;
    bool _doitEtreRetentee(const JournalModification& entree) const;
    static qint64 _calculerDelaiAttente(qint64 nombreTentatives);
    QCoro::Task<bool> _estSyncEntiteComplete(TypeEntite type);
    static bool _estErreurConnexion(const QString& texte);
    QCoro::Task<> _retrySiConnexionRetablie();
    QCoro::Task<> _notifierChangements();
    // Publishes a pending list already read.
    void _publier(const QList<JournalModification>& entrees);
    void _demarrerRetryAutomatique();
    void _lancerPasse();
    // The pending list, failures passed on.
    QCoro::Task<QList<JournalModification>> _lireEnAttente();
    // The entries grouped by entity key, groups in order of first appearance.
    static QList<JournalModification> _grouperParEntite(const QList<JournalModification>& entrees);
    void _journaliserRetry(qsizetype modifications, qsizetype groupes);
    DateHeure _maintenant() const;

    std::shared_ptr<ServiceDebug> _serviceDebug;
    std::shared_ptr<WorkerJournalSqlite> _workerJournal;
    std::shared_ptr<ServiceJournal> _serviceJournal;
    DelaisQueueModifications _delais;
    Horloge _horloge;
    QTimer* _timerRetryAutomatique = nullptr;
    QTimer* _timerTraitementImmediat = nullptr;
    bool _estDispose = false;
    bool _traitementEnCours = false;
    bool _retryConnexionEnCours = false;
    QSet<QString> _synchronisationsEnCours;
};
