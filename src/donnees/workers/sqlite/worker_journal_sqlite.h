#pragma once
// Every statement on the journal of changes (`journal_modifications`), shared by all saved
// servers: each row carries the name of the server it was recorded for. Failures reach the
// caller; nothing is logged here.
#include "config/enumerations.h"
#include "entites/journal_modification.h"
#include "plateforme/date_heure.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class BaseSqlite;
class ConnexionSqlite;

class WorkerJournalSqlite {
public:
    explicit WorkerJournalSqlite(std::shared_ptr<BaseSqlite> base) : _base(std::move(base)) {}

    // Stores the entry in place of the pending (`enAttente`, `echec`) entry of the same field
    // of the same entity, language, combination, shop and server, if there is one; a row being
    // sent or already settled is never replaced. The deletion and the insertion are one
    // transaction: a failed insertion keeps the replaced row. The replaced change hands its old
    // value to the new one: it never reached the shop, so that value is still the shop's (and a
    // shop list is sent as the difference from it).
    QCoro::Task<> sauvegarderModification(JournalModification modification);
    // The same, with the local write the entry records: both in one transaction, so that a
    // failure of either, or a process ended between them, keeps neither (a local change
    // without its entry would never be sent).
    QCoro::Task<> sauvegarderModificationAvecEcriture(JournalModification modification,
                                                      std::function<QCoro::Task<>()> ecritureLocale);
    // Many entries with the local writes they record: `travail` runs on the database thread,
    // makes the writes and hands each entry to `journaliser`, which stores it as
    // sauvegarderModification does. All in one transaction of its own, never inside another
    // change's, so that the writes and their entries are kept together or not at all.
    // Answers what `travail` returns.
    using Journaliser = std::function<void(ConnexionSqlite&, const JournalModification&)>;
    QCoro::Task<QVariant> sauvegarderModificationsAvecTravail(
        std::function<QVariant(ConnexionSqlite&, const Journaliser&)> travail);
    // Runs `etapes` (local reads and writes only) between two changes saved with their local
    // write: none of those begins before the steps end, and none still open when they begin
    // lets them start before it is committed. A change's value and its entry are thus either
    // both seen by the steps or both laid after them, never the value alone.
    QCoro::Task<> entreEnregistrements(std::function<QCoro::Task<>()> etapes);
    // Newest first.
    QCoro::Task<QList<JournalModification>> lireModifications();
    QCoro::Task<QList<JournalModification>> lireModificationsParStatut(QList<StatutSynchronisation> statuts);
    QCoro::Task<std::optional<JournalModification>> lireModificationParId(qint64 id);
    // Sets the status (and `synchronise` with it); the date, message and count only when given.
    QCoro::Task<> mettreAJourStatut(qint64 id, StatutSynchronisation statut,
                                    std::optional<DateHeure> dateDerniereTentative = std::nullopt,
                                    std::optional<QString> messageErreur = std::nullopt,
                                    std::optional<qint64> nombreTentatives = std::nullopt);
    // The entry, if still `enAttente` or `echec`, becomes `annule` with that date, in one
    // statement: an entry the queue has begun to send, or already sent, is left as it is.
    // Answers whether it was cancelled.
    QCoro::Task<bool> annulerSiNonEnvoyee(qint64 id, DateHeure date);
    // Several entries' statuses (and `synchronise` with them) with one attempt date, in one
    // transaction: all are set or none.
    QCoro::Task<> mettreAJourStatuts(QList<std::pair<qint64, StatutSynchronisation>> statuts,
                                     DateHeure dateDerniereTentative);
    // The number of rows deleted.
    QCoro::Task<qint64> supprimerModificationsParStatut(QList<StatutSynchronisation> statuts);
    // The entity's `enAttente` and `echec` rows recorded for that server (and those recorded
    // for none, which every server's queue takes) and for the shop whose data the local store
    // holds; ids belong to one shop, so other servers' and shops' rows stay. The number deleted.
    QCoro::Task<qint64> supprimerModificationsParEntite(TypeEntite typeEntite, qint64 idEntite, QString serveur);
    // The rows of those ids; the number deleted.
    QCoro::Task<qint64> supprimerModificationsParIds(QList<qint64> ids);
    // At start-up: the rows left `enCours` by an ended process become `enAttente` again, their
    // attempt count kept. The number changed.
    QCoro::Task<qint64> remettreEnAttenteInterrompues();
    // What an attempt sends an entry with, as the journal holds it now, in one read.
    struct LectureTentative {
        // The row of that id, first when it exists, then the other rows of its entity not yet
        // settled (`enAttente`, `enCours`, `echec`) recorded for its server or for none, and
        // for its shop.
        QList<JournalModification> entrees;
        // A later change of the same field of the same entity, language, combination, shop and
        // server exists that was not cancelled: sending the entry would overwrite it.
        bool remplacee = false;
        // With a start of attempt: the entry became `enCours` in the same job.
        bool commencee = false;
    };
    // An attempt about to send the entry: its date and the attempt count it takes.
    struct DebutTentative {
        DateHeure date;
        qint64 nombreTentatives = 0;
    };
    // With `debut`, the entry (still `enAttente` or `echec`, not replaced unless a shop list)
    // becomes `enCours` with that date and count in the same job: an attempt's read and its
    // start are one round trip to the database thread. The rows are those read before.
    QCoro::Task<LectureTentative> lireModificationEtEnAttenteEntite(qint64 id,
                                                                    std::optional<DebutTentative> debut = std::nullopt);
    // The entry, if still `enAttente` or `echec`, becomes `enCours` with that date and count:
    // the start of an attempt whose read was made before.
    QCoro::Task<> commencerTentative(qint64 id, DebutTentative debut);
    // Deletes every row, of every server and status; answers how many of them were pending.
    QCoro::Task<qint64> viderTout();
    // A renamed server profile keeps its entries: they take its new name. The number moved.
    QCoro::Task<qint64> renommerServeur(QString ancienNom, QString nouveauNom);
    // The same shop found at another address keeps its entries: those of the former identity
    // take the new one and its label. The number moved.
    QCoro::Task<qint64> changerBoutique(QString ancienneEmpreinte, QString nouvelleEmpreinte, QString libelle);
    // The entries of that server not yet settled that were typed for the shop of that identity.
    QCoro::Task<qint64> compterEnAttenteBoutique(QString serveur, QString empreinte);
    // The entries of that server not yet settled (`enAttente`, `enCours`, `echec`) of those
    // entities of that kind, typed for the shop whose data the local store holds (or for none), (every one of the kind without ids), oldest first, less those a
    // later change of the same field replaced: what the user typed and the shop lacks. With
    // `envoyeesDepuis`, also those sent since then (last attempt at or after it): a read of
    // the shop started then may not hold them.
    QCoro::Task<QList<JournalModification>> lireModificationsEnAttenteEntites(
        TypeEntite typeEntite, std::optional<QList<qint64>> idsEntites, QString serveur,
        std::optional<DateHeure> envoyeesDepuis = std::nullopt);
    // The same, inside a job already running on the database thread (one that writes what it
    // read into other tables of the same base).
    static QList<JournalModification> lireModificationsEnAttenteEntitesSur(
        ConnexionSqlite& connexion, TypeEntite typeEntite, const std::optional<QList<qint64>>& idsEntites,
        const QString& serveur, const std::optional<DateHeure>& envoyeesDepuis = std::nullopt);

    // How many writes of the journal this process has asked for so far, through every instance,
    // each counted when asked. The database thread runs its jobs in the order they are asked: a
    // read asked when the count was N runs after the first N writes and before the others.
    static quint64 versionEcritures();

private:
    // The replacement and insertion of sauvegarderModification, as one job's work.
    static std::function<QVariant(ConnexionSqlite&)> travailSauvegarde(JournalModification modification);

    std::shared_ptr<BaseSqlite> _base;
};
