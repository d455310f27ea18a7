/*
 * Stores the journal of field changes to be sent to the shop, one row per change, and moves each
 * row between the statuses waiting, being sent, synchronised, failed and cancelled. A new change
 * takes the place of an unsent one on the same field, and gets the fingerprint of the shop the
 * local data belongs to when it has none. Writers advance a shared counter, then hand a statement
 * or a job to the database; readers turn rows into `JournalModification` values. A send reads an
 * entry, marks it `enCours` in the same transaction, then records the outcome by id.
 */
#include "donnees/workers/sqlite/worker_journal_sqlite.h"

#include "donnees/workers/sqlite/base_sqlite.h"
#include "donnees/workers/sqlite/helper_worker_sqlite.h"
#include "donnees/workers/sqlite/worker_config_sqlite.h"
#include "donnees/workers/sqlite/lignes_indexees.h"

#include <QStringList>
#include <algorithm>
#include <atomic>
#include <QVariant>

namespace {

// Only the insertion uses this constant; the other statements spell the table name out, so a
// rename must change both.
const QString tableJournalModifications = QStringLiteral("journal_modifications");

// One counter for the whole process, shared by all instances of the worker. It counts calls to
// writing methods, not changed rows, and a call that ends up writing nothing still advances it.
std::atomic<quint64> versionEcrituresJournal{0};

// Every method that writes the journal calls it first, before it posts its job.
void compterEcritureJournal()
{
    // Relaxed order is enough for the count itself, but it publishes no other data: seeing a new
    // number does not prove that the write it announces is finished.
    versionEcrituresJournal.fetch_add(1, std::memory_order_relaxed);
}

// An attempt's start: the entry, if still to be sent (`enAttente`, `echec`), becomes `enCours`
// with the attempt's date and count. Whether it did.
bool commencerTentativeSur(ConnexionSqlite& c, qint64 id, const WorkerJournalSqlite::DebutTentative& debut)
{
    // The status test is part of the UPDATE, so no other write can slip in between test and
    // change. An entry that is `annule`, `synchronise` or already `enCours` matches no row and
    // keeps its date and count.
    const ResultatExecution resultat =
        c.executer(QStringLiteral("UPDATE journal_modifications SET statut = ?, synchronise = 0, "
                                  "date_derniere_tentative = ?, nombre_tentatives = ? WHERE id = ? AND statut IN (?, ?)"),
                   {nomValeur(StatutSynchronisation::enCours), debut.date.versIso8601(), debut.nombreTentatives, id,
                    nomValeur(StatutSynchronisation::enAttente), nomValeur(StatutSynchronisation::echec)});
    return resultat.lignesAffectees > 0;
}

// " AND colonne IS NULL" or " AND colonne = ?" with the value added to the arguments.
void conditionJournalOptionnelle(QString& condition, QVariantList& valeurs, const QString& colonne,
                                 const QVariant& valeur)
{
    // In SQL `colonne = NULL` is never true, so an absent value needs `IS NULL` and adds no
    // argument.
    if (!valeur.isValid() || valeur.isNull()) {
        condition += QStringLiteral(" AND %1 IS NULL").arg(colonne);
        return;
    }
    // The placeholder and its value are added together: arguments are bound by position, so the
    // two must grow in the same order.
    condition += QStringLiteral(" AND %1 = ?").arg(colonne);
    valeurs.append(valeur);
}

template <typename V>
QVariant valeurJournalOptionnelle(const std::optional<V>& valeur)
{
    // An empty optional becomes an invalid QVariant, which conditionJournalOptionnelle turns into
    // `IS NULL`.
    return valeur ? QVariant::fromValue(*valeur) : QVariant();
}

// "statut IN (?,?)" with the status names as values.
QString conditionStatutsJournal(const QList<StatutSynchronisation>& statuts, QVariantList& valeurs)
{
    // The names go at the end of the list, so the caller must already have added the arguments of
    // every `?` that stands before this condition, and adds later ones only afterwards.
    for (const StatutSynchronisation statut : statuts)
        valeurs.append(nomValeur(statut));
    return QStringLiteral("statut IN (%1)").arg(HelperWorkerSqlite::marqueurs(statuts.size()));
}

QList<JournalModification> entreesJournal(const QList<Ligne>& lignes)
{
    // Entry i comes from row i; lireModificationEtEnAttenteEntite relies on this to match the two
    // lists.
    QList<JournalModification> entrees;
    entrees.reserve(lignes.size());
    for (const Ligne& ligne : lignes)
        entrees.append(JournalModification::depuisMap(ligne));
    return entrees;
}

// The entries a read statement gives, built on the database thread straight from the statement:
// the whole pending list is read again at every publication while a backlog is sent.
QCoro::Task<QList<JournalModification>> entreesLuesJournal(std::shared_ptr<BaseSqlite> base, QString sql,
                                                           QVariantList valeurs)
{
    const std::function<JournalModification(const VueLigne&)> construire = &JournalModification::depuisMap;
    // The text and arguments are parameters taken by value, so the coroutine's own frame holds
    // them and they can be moved on without touching the caller's.
    co_return co_await LignesIndexees::lireEntites<JournalModification>(std::move(base), std::move(sql),
                                                                        std::move(valeurs), construire);
}

} // namespace

namespace {

// The shop whose data the local store holds, as the connection recorded it: none before the
// first connection.
struct BoutiqueDonnees {
    // Empty when `config` has no such row or holds an empty text.
    std::optional<QString> empreinte;
    // Copied to an entry only together with the fingerprint, never alone.
    std::optional<QString> libelle;
};

BoutiqueDonnees lireBoutiqueDonnees(ConnexionSqlite& c)
{
    BoutiqueDonnees boutique;
    // One read for both keys; the rows may come in either order, so the loop tells them apart by
    // `cle`.
    const QList<Ligne> lignes = c.requete(QStringLiteral("SELECT cle, valeur FROM config WHERE cle IN (?, ?)"),
                                          {WorkerConfigSqlite::cleEmpreinteBoutiqueDonnees,
                                           WorkerConfigSqlite::cleLibelleBoutiqueDonnees});
    for (const Ligne& ligne : lignes) {
        const QString valeur = ligne.valeur(QStringLiteral("valeur")).toString();
        // An empty text counts as no value; otherwise entries would be stamped with a blank
        // fingerprint instead of NULL.
        if (valeur.isEmpty())
            continue;
        if (ligne.valeur(QStringLiteral("cle")).toString() == WorkerConfigSqlite::cleEmpreinteBoutiqueDonnees)
            boutique.empreinte = valeur;
        else
            boutique.libelle = valeur;
    }
    return boutique;
}

// The entry typed on the local data belongs to that data's shop, unless it names its own.
JournalModification avecBoutiqueDonnees(JournalModification entree, const BoutiqueDonnees& boutique)
{
    // Fingerprint and label are set as a pair, so a label never stands beside another shop's
    // fingerprint. If neither the entry nor the local data has a fingerprint, the entry goes on
    // without one.
    if (!entree.empreinteBoutique && boutique.empreinte) {
        entree.empreinteBoutique = boutique.empreinte;
        entree.libelleBoutique = boutique.libelle;
    }
    return entree;
}

// The replacement and insertion of an entry whose shop is settled.
void sauvegarderSur(ConnexionSqlite& c, const JournalModification& modification)
{
    // Looks for an unsent change of the same field. `enCours` is left out on purpose of the
    // search: a change being sent keeps its row, and the new one is stored beside it. The search,
    // deletion and insertion are separate statements, so the caller must run them in one
    // transaction.
    QString condition = QStringLiteral(
        "type_entite = ? AND id_entite = ? AND champ_modifie = ? AND (statut = ? OR statut = ?)");
    QVariantList valeurs{nomValeur(modification.typeEntite), modification.idEntite, modification.champModifie,
                         nomValeur(StatutSynchronisation::enAttente), nomValeur(StatutSynchronisation::echec)};
    // The optional columns must match too, absence included: a change for language 1 does not
    // replace one for language 2, nor one with no language.
    conditionJournalOptionnelle(condition, valeurs, QStringLiteral("id_langue"),
                                valeurJournalOptionnelle(modification.idLangue));
    conditionJournalOptionnelle(condition, valeurs, QStringLiteral("id_declinaison"),
                                valeurJournalOptionnelle(modification.idDeclinaison));
    conditionJournalOptionnelle(condition, valeurs, QStringLiteral("id_shop"),
                                valeurJournalOptionnelle(modification.idShop));
    conditionJournalOptionnelle(condition, valeurs, QStringLiteral("serveur"),
                                valeurJournalOptionnelle(modification.serveur));
    conditionJournalOptionnelle(condition, valeurs, QStringLiteral("empreinte_boutique"),
                                valeurJournalOptionnelle(modification.empreinteBoutique));
    // At most one row is replaced, the most recent by date.
    const QString recherche = QStringLiteral("SELECT id, ancienne_valeur FROM journal_modifications WHERE ")
                              + condition + QStringLiteral(" ORDER BY date_modification DESC LIMIT 1");
    std::optional<Ligne> remplacee;
    try {
        const QList<Ligne> lignes = c.requete(recherche, valeurs);
        if (!lignes.isEmpty())
            remplacee = lignes.first();
    } catch (const std::exception&) {
        // A failed search only means that nothing is replaced.
    }
    JournalModification nouvelle = modification;
    if (remplacee) {
        c.executer(QStringLiteral("DELETE FROM journal_modifications WHERE id = ?"), {remplacee->valeur(QStringLiteral("id"))});
        // Only a waiting or failed entry is replaced: it never reached the shop, so its old value
        // is still the shop's, the one a refusal or an undo writes back (a shop list is sent as
        // the difference from it).
        const QVariant ancienne = remplacee->valeur(QStringLiteral("ancienne_valeur"));
        // For example the shop has 10 and a waiting entry says 10 to 12. A new change from 12 to
        // 15 deletes that entry and is stored as 10 to 15. A NULL old value is carried over as
        // absent, not as an empty text.
        nouvelle.ancienneValeur = ancienne.isNull() ? std::nullopt : std::optional<QString>(ancienne.toString());
    }
    // `OR REPLACE` makes SQLite drop a row that holds the same unique key rather than refuse the
    // insertion.
    const Instruction insertion =
        HelperWorkerSqlite::inserer(QStringLiteral("INSERT OR REPLACE"), tableJournalModifications, nouvelle.versMap());
    c.executer(insertion.sql, insertion.valeurs);
}

} // namespace

// Builds the job that stores one entry, for a caller to run inside its transaction. It does not
// advance the write counter; sauvegarderModification and sauvegarderModificationAvecEcriture do so
// before they call it.
std::function<QVariant(ConnexionSqlite&)> WorkerJournalSqlite::travailSauvegarde(JournalModification modification)
{
    std::function<QVariant(ConnexionSqlite&)> travail = [modification](ConnexionSqlite& c) {
        // The shop is read inside the job, on the connection that writes, so the entry gets the
        // one recorded at the moment of the write. An entry that names its own shop saves the
        // read.
        const BoutiqueDonnees boutique = modification.empreinteBoutique ? BoutiqueDonnees{} : lireBoutiqueDonnees(c);
        sauvegarderSur(c, avecBoutiqueDonnees(modification, boutique));
        return QVariant();
    };
    return travail;
}

// Runs the given steps in an enclosing transaction of their own, with a closing job that does
// nothing. The write counter is not advanced here.
QCoro::Task<> WorkerJournalSqlite::entreEnregistrements(std::function<QCoro::Task<>()> etapes)
{
    // The turn of the changes saved with their local write: theirs is one enclosing
    // transaction each, and so is this one.
    const std::function<QVariant(ConnexionSqlite&)> fin = [](ConnexionSqlite&) { return QVariant(); };
    co_await _base->transactionEnglobante(std::move(etapes), fin);
}

QCoro::Task<> WorkerJournalSqlite::sauvegarderModification(JournalModification modification)
{
    compterEcritureJournal();
    const std::function<QVariant(ConnexionSqlite&)> travail = travailSauvegarde(std::move(modification));
    // The transaction keeps the deletion of the replaced entry and the insertion of the new one
    // together: a failure between them would otherwise lose the pending change.
    co_await _base->transaction(travail);
}

QCoro::Task<> WorkerJournalSqlite::sauvegarderModificationAvecEcriture(JournalModification modification,
                                                                       std::function<QCoro::Task<>()> ecritureLocale)
{
    compterEcritureJournal();
    const std::function<QVariant(ConnexionSqlite&)> travail = travailSauvegarde(std::move(modification));
    // The local write and its journal entry share one enclosing transaction, so that local data is
    // not changed without the entry that will send it, or the reverse.
    co_await _base->transactionEnglobante(std::move(ecritureLocale), travail);
}

// Lets a job do its own writes and journal as many entries as it needs through the function it is
// handed, all in one transaction. What the job returns is passed back to the caller.
QCoro::Task<QVariant> WorkerJournalSqlite::sauvegarderModificationsAvecTravail(
    std::function<QVariant(ConnexionSqlite&, const Journaliser&)> travail)
{
    compterEcritureJournal();
    // The local data's shop read once for the whole job: nothing else writes meanwhile.
    auto boutique = std::make_shared<std::optional<BoutiqueDonnees>>();
    // The outer optional separates "not read yet" from "read, and no shop recorded", so a missing
    // shop is not looked up again for each entry. It sits behind a shared pointer because copying
    // a std::function copies its captures, and the copies must share one cache.
    const Journaliser journaliser = [boutique](ConnexionSqlite& cx, const JournalModification& modification) {
        if (!*boutique)
            *boutique = lireBoutiqueDonnees(cx);
        sauvegarderSur(cx, avecBoutiqueDonnees(modification, **boutique));
    };
    std::function<QVariant(ConnexionSqlite&)> job = [travail = std::move(travail), journaliser](ConnexionSqlite& cx) {
        return travail(cx, journaliser);
    };
    co_return co_await _base->transactionEntreEnglobantes(std::move(job));
}

QCoro::Task<QList<JournalModification>> WorkerJournalSqlite::lireModifications()
{
    co_return co_await entreesLuesJournal(
        _base, QStringLiteral("SELECT * FROM journal_modifications ORDER BY date_modification DESC"), {});
}

QCoro::Task<QList<JournalModification>> WorkerJournalSqlite::lireModificationsParStatut(
    QList<StatutSynchronisation> statuts)
{
    QVariantList valeurs;
    const QString sql = QStringLiteral("SELECT * FROM journal_modifications WHERE ")
                        + conditionStatutsJournal(statuts, valeurs)
                        + QStringLiteral(" ORDER BY date_modification DESC");
    co_return co_await entreesLuesJournal(_base, sql, valeurs);
}

QCoro::Task<std::optional<JournalModification>> WorkerJournalSqlite::lireModificationParId(qint64 id)
{
    const QVariantList valeurs{id};
    // An unknown id gives an empty list, hence an empty optional rather than an error.
    const QList<JournalModification> entrees =
        co_await entreesLuesJournal(_base, QStringLiteral("SELECT * FROM journal_modifications WHERE id = ? LIMIT 1"), valeurs);
    if (entrees.isEmpty())
        co_return std::nullopt;
    co_return entrees.first();
}

// Reads an entry with the other unsent entries of the same entity and, when `debut` is given,
// starts its attempt in the same job. The result puts the entry first and tells whether a later
// change replaced it and whether the attempt began.
QCoro::Task<WorkerJournalSqlite::LectureTentative>
WorkerJournalSqlite::lireModificationEtEnAttenteEntite(qint64 id, std::optional<DebutTentative> debut)
{
    // Two plain lookups (by id, then by the entity's id index) rather than one OR, which the
    // engine could only answer by scanning the journal; the guard against a later change of the
    // same field is a column of the first, not a read of its own.
    QVariantList valeurs{nomValeur(StatutSynchronisation::annule), id, id};
    // `IS` treats two NULLs as equal, where `=` would miss them. Equal dates are settled by id: of
    // entries 4 and 9 with the same date, 4 is replaced and 9 is not. The second SELECT gives 0
    // for `remplacee` because both sides of a UNION ALL need the same number of columns, and `j.id
    // <> e.id` keeps the entry from appearing twice.
    const QString sql =
        QStringLiteral("SELECT e.*, EXISTS (SELECT 1 FROM journal_modifications n"
                       " WHERE n.type_entite = e.type_entite AND n.id_entite = e.id_entite"
                       " AND n.champ_modifie = e.champ_modifie AND n.statut <> ? AND n.id <> e.id"
                       " AND n.id_langue IS e.id_langue AND n.id_declinaison IS e.id_declinaison"
                       " AND n.id_shop IS e.id_shop AND n.serveur IS e.serveur"
                       " AND n.empreinte_boutique IS e.empreinte_boutique"
                       " AND (n.date_modification > e.date_modification"
                       " OR (n.date_modification = e.date_modification AND n.id > e.id))) AS remplacee"
                       " FROM journal_modifications e WHERE e.id = ? UNION ALL"
                       " SELECT j.*, 0 FROM journal_modifications j JOIN journal_modifications e ON e.id = ?"
                       " WHERE j.id_entite = e.id_entite AND j.type_entite = e.type_entite AND j.id <> e.id"
                       " AND (j.serveur IS e.serveur OR j.serveur IS NULL)"
                       " AND j.empreinte_boutique IS e.empreinte_boutique AND j.")
        + conditionStatutsJournal({StatutSynchronisation::enAttente, StatutSynchronisation::enCours,
                                   StatutSynchronisation::echec},
                                  valeurs);
    // Without `debut` the call only reads, so the counter must stay as it is.
    if (debut)
        compterEcritureJournal();
    // The job returns a QVariant, so the rows and the flag travel through shared objects that both
    // the job and this coroutine hold.
    auto lignes = std::make_shared<QList<Ligne>>();
    auto commencee = std::make_shared<bool>(false);
    // The rows are read before the attempt starts and not read again: even when `commencee` is
    // true, the returned entry still shows its earlier status, date and count.
    std::function<QVariant(ConnexionSqlite&)> travail = [sql, valeurs, id, debut, lignes, commencee](ConnexionSqlite& c) {
        *lignes = c.requete(sql, valeurs);
        if (!debut)
            return QVariant();
        for (const Ligne& ligne : std::as_const(*lignes)) {
            if (ligne.valeur(QStringLiteral("id")).toLongLong() != id)
                continue;
            // A change with a later one on its field is not started, as its value is out of date.
            // `shopIds` is exempt: each of its entries is a difference and has to be sent.
            const bool remplacee = ligne.valeur(QStringLiteral("remplacee")).toInt() != 0
                                   && ligne.valeur(QStringLiteral("champ_modifie")).toString() != QLatin1String("shopIds");
            if (!remplacee)
                *commencee = commencerTentativeSur(c, id, *debut);
        }
        return QVariant();
    };
    // With a start, the replacement test and the status change need one transaction, so that no
    // newer change is saved between them. A plain read needs none.
    if (debut)
        co_await _base->transaction(std::move(travail));
    else
        co_await _base->sansTransaction(std::move(travail));
    LectureTentative lecture;
    lecture.entrees = entreesJournal(*lignes);
    lecture.commencee = *commencee;
    // This must come before the rotation below, while entry i still matches row i. The flag is the
    // raw column, so a `shopIds` entry can be marked replaced although its attempt began.
    for (qsizetype i = 0; i < lignes->size(); ++i) {
        if (lecture.entrees.at(i).id == id)
            lecture.remplacee = lignes->at(i).valeur(QStringLiteral("remplacee")).toInt() != 0;
    }
    // The entry first, whatever order the engine gave.
    const auto entree = std::find_if(lecture.entrees.begin(), lecture.entrees.end(),
                                     [id](const JournalModification& e) { return e.id == id; });
    // Moves the entry to the front and keeps the others in order: A, B, E, C becomes E, A, B, C.
    // With an unknown id the list is left alone.
    if (entree != lecture.entrees.end() && entree != lecture.entrees.begin())
        std::rotate(lecture.entrees.begin(), entree, entree + 1);
    co_return lecture;
}

// Starts an attempt without the replacement test of lireModificationEtEnAttenteEntite. An entry no
// longer waiting or failed is left unchanged, and the caller is not told.
QCoro::Task<> WorkerJournalSqlite::commencerTentative(qint64 id, DebutTentative debut)
{
    compterEcritureJournal();
    std::function<QVariant(ConnexionSqlite&)> travail = [id, debut](ConnexionSqlite& c) {
        commencerTentativeSur(c, id, debut);
        return QVariant();
    };
    co_await _base->sansTransaction(std::move(travail));
}

// Two equal readings mean that no writing method was counted between them. A different one means
// only that a write was announced, perhaps not yet done, perhaps without effect.
quint64 WorkerJournalSqlite::versionEcritures()
{
    return versionEcrituresJournal.load(std::memory_order_relaxed);
}

// Sets the status whatever the current one is, unlike commencerTentative and annulerSiNonEnvoyee,
// which first require an unsent entry.
QCoro::Task<> WorkerJournalSqlite::mettreAJourStatut(qint64 id, StatutSynchronisation statut,
                                                     std::optional<DateHeure> dateDerniereTentative,
                                                     std::optional<QString> messageErreur,
                                                     std::optional<qint64> nombreTentatives)
{
    compterEcritureJournal();
    QString sql = QStringLiteral("UPDATE journal_modifications SET statut = ?, synchronise = ?");
    // `synchronise` repeats the status as 1 or 0, so both columns have to change together.
    QVariantList valeurs{nomValeur(statut), statut == StatutSynchronisation::synchronise ? 1 : 0};
    // An absent optional leaves its column as it was: an earlier error message stays unless a new
    // text, possibly empty, is passed. Each block adds its value along with its placeholder, and
    // the id comes last for the WHERE.
    if (messageErreur) {
        sql += QStringLiteral(", message_erreur = ?");
        valeurs.append(*messageErreur);
    }
    if (dateDerniereTentative) {
        sql += QStringLiteral(", date_derniere_tentative = ?");
        valeurs.append(dateDerniereTentative->versIso8601());
    }
    if (nombreTentatives) {
        sql += QStringLiteral(", nombre_tentatives = ?");
        valeurs.append(*nombreTentatives);
    }
    sql += QStringLiteral(" WHERE id = ?");
    valeurs.append(id);
    co_await _base->executer(sql, valeurs);
}

// Cancels an entry only while it waits or has failed. Test and change are one statement, so a send
// starting at the same time cannot be cancelled halfway: if it is already `enCours`, no row
// matches and the result is false, as for an unknown id.
QCoro::Task<bool> WorkerJournalSqlite::annulerSiNonEnvoyee(qint64 id, DateHeure date)
{
    compterEcritureJournal();
    const QVariantList valeurs{nomValeur(StatutSynchronisation::annule), date.versIso8601(), id,
                               nomValeur(StatutSynchronisation::enAttente), nomValeur(StatutSynchronisation::echec)};
    const ResultatExecution resultat = co_await _base->executer(
        QStringLiteral("UPDATE journal_modifications SET statut = ?, synchronise = 0, date_derniere_tentative = ? "
                       "WHERE id = ? AND statut IN (?, ?)"),
        valeurs);
    co_return resultat.lignesAffectees > 0;
}

QCoro::Task<> WorkerJournalSqlite::mettreAJourStatuts(QList<std::pair<qint64, StatutSynchronisation>> statuts,
                                                      DateHeure dateDerniereTentative)
{
    compterEcritureJournal();
    // Nothing to write, so no transaction is opened.
    if (statuts.isEmpty())
        co_return;
    // The date is turned into text once, so all the entries of the list carry the same one. An id
    // that no longer exists matches no row and does not stop the others.
    std::function<QVariant(ConnexionSqlite&)> travail = [statuts = std::move(statuts),
                                                        date = dateDerniereTentative.versIso8601()](ConnexionSqlite& c) {
        for (const auto& [id, statut] : statuts)
            c.executer(QStringLiteral("UPDATE journal_modifications SET statut = ?, synchronise = ?, "
                                      "date_derniere_tentative = ? WHERE id = ?"),
                       {nomValeur(statut), statut == StatutSynchronisation::synchronise ? 1 : 0, date, id});
        return QVariant();
    };
    co_await _base->transaction(std::move(travail));
}

QCoro::Task<qint64> WorkerJournalSqlite::supprimerModificationsParStatut(QList<StatutSynchronisation> statuts)
{
    compterEcritureJournal();
    QVariantList valeurs;
    const QString sql = QStringLiteral("DELETE FROM journal_modifications WHERE ") + conditionStatutsJournal(statuts, valeurs);
    // The list alone decides what goes; unsent entries are deleted too if their status is in it.
    const ResultatExecution resultat = co_await _base->executer(sql, valeurs);
    co_return resultat.lignesAffectees;
}

QCoro::Task<qint64> WorkerJournalSqlite::supprimerModificationsParEntite(TypeEntite typeEntite, qint64 idEntite,
                                                                     QString serveur)
{
    compterEcritureJournal();
    // Entries being sent are not in the statuses, so their rows stay for the outcome to be
    // recorded.
    const QVariantList valeurs{nomValeur(typeEntite), idEntite, nomValeur(StatutSynchronisation::enAttente),
                               nomValeur(StatutSynchronisation::echec), serveur,
                               WorkerConfigSqlite::cleEmpreinteBoutiqueDonnees};
    // Also takes entries without a server or without a shop. When `config` records no shop, the
    // subquery gives NULL, the comparison is not true, and only entries without a fingerprint are
    // deleted.
    const ResultatExecution resultat = co_await _base->executer(
        QStringLiteral("DELETE FROM journal_modifications WHERE type_entite = ? AND id_entite = ? AND statut IN (?, ?)"
                       " AND (serveur = ? OR serveur IS NULL) AND (empreinte_boutique IS NULL OR empreinte_boutique ="
                       " (SELECT valeur FROM config WHERE cle = ?))"),
        valeurs);
    co_return resultat.lignesAffectees;
}

QCoro::Task<qint64> WorkerJournalSqlite::supprimerModificationsParIds(QList<qint64> ids)
{
    compterEcritureJournal();
    // Returns before an empty `IN` list is built.
    if (ids.isEmpty())
        co_return 0;
    QVariantList valeurs;
    for (const qint64 id : ids)
        valeurs.append(id);
    const QString sql = QStringLiteral("DELETE FROM journal_modifications WHERE id IN (%1)")
                            .arg(HelperWorkerSqlite::marqueurs(ids.size()));
    const ResultatExecution resultat = co_await _base->executer(sql, valeurs);
    // The number of rows really deleted, which is lower than the size of the list when an id is
    // unknown or repeated.
    co_return resultat.lignesAffectees;
}

// Puts entries left `enCours` back to waiting, keeping their attempt date and count. It takes all
// of them, so it must run while no send is active: a live attempt would otherwise look unsent and
// could be sent twice.
QCoro::Task<qint64> WorkerJournalSqlite::remettreEnAttenteInterrompues()
{
    compterEcritureJournal();
    const QVariantList valeurs{nomValeur(StatutSynchronisation::enAttente), nomValeur(StatutSynchronisation::enCours)};
    const ResultatExecution resultat = co_await _base->executer(
        QStringLiteral("UPDATE journal_modifications SET statut = ?, synchronise = 0 WHERE statut = ?"), valeurs);
    co_return resultat.lignesAffectees;
}

// Empties the journal and returns how many unsent changes were lost, not how many rows were
// deleted: with 5 synchronised, 2 waiting and 1 failed, the result is 3.
QCoro::Task<qint64> WorkerJournalSqlite::viderTout()
{
    compterEcritureJournal();
    std::function<QVariant(ConnexionSqlite&)> travail = [](ConnexionSqlite& c) {
        QVariantList valeurs;
        const QString attente = conditionStatutsJournal(
            {StatutSynchronisation::enAttente, StatutSynchronisation::enCours, StatutSynchronisation::echec}, valeurs);
        // Counted before the deletion and in the same transaction, so the number describes exactly
        // the rows about to go.
        const QList<Ligne> compte =
            c.requete(QStringLiteral("SELECT COUNT(*) AS count FROM journal_modifications WHERE ") + attente, valeurs);
        c.executer(QStringLiteral("DELETE FROM journal_modifications"));
        return compte.isEmpty() ? QVariant(0) : compte.first().valeur(QStringLiteral("count"));
    };
    const QVariant enAttente = co_await _base->transaction(travail);
    co_return enAttente.toLongLong();
}

QCoro::Task<qint64> WorkerJournalSqlite::renommerServeur(QString ancienNom, QString nouveauNom)
{
    compterEcritureJournal();
    // The new name comes first because SET stands before WHERE. Entries of any status are renamed;
    // those with a NULL server do not match.
    const QVariantList valeurs{nouveauNom, ancienNom};
    const ResultatExecution resultat = co_await _base->executer(
        QStringLiteral("UPDATE journal_modifications SET serveur = ? WHERE serveur = ?"), valeurs);
    co_return resultat.lignesAffectees;
}

// Moves the entries of one shop fingerprint to another and sets the label with it, so the pair
// stays consistent. Entries without a fingerprint are not touched.
QCoro::Task<qint64> WorkerJournalSqlite::changerBoutique(QString ancienneEmpreinte, QString nouvelleEmpreinte,
                                                     QString libelle)
{
    compterEcritureJournal();
    const QVariantList valeurs{nouvelleEmpreinte, libelle, ancienneEmpreinte};
    const ResultatExecution resultat = co_await _base->executer(
        QStringLiteral("UPDATE journal_modifications SET empreinte_boutique = ?, libelle_boutique = ?"
                       " WHERE empreinte_boutique = ?"),
        valeurs);
    co_return resultat.lignesAffectees;
}

// Counts the unsent entries, those being sent included, of exactly this server and shop. Entries
// with a NULL in either column are not counted, as `=` does not match NULL.
QCoro::Task<qint64> WorkerJournalSqlite::compterEnAttenteBoutique(QString serveur, QString empreinte)
{
    QVariantList valeurs{serveur, empreinte};
    const QString sql = QStringLiteral("SELECT COUNT(*) AS nombre FROM journal_modifications"
                                       " WHERE serveur = ? AND empreinte_boutique = ? AND ")
                        + conditionStatutsJournal({StatutSynchronisation::enAttente, StatutSynchronisation::enCours,
                                                   StatutSynchronisation::echec},
                                                  valeurs);
    const QList<Ligne> lignes = co_await _base->requete(sql, valeurs);
    co_return lignes.isEmpty() ? 0 : lignes.first().valeur(QStringLiteral("nombre")).toLongLong();
}

namespace {

// The read of lireModificationsEnAttenteEntites; none when no id is asked for.
std::optional<Instruction> lectureEnAttenteEntitesJournal(TypeEntite typeEntite,
                                                           const std::optional<QList<qint64>>& idsEntites,
                                                           const QString& serveur,
                                                           const std::optional<DateHeure>& envoyeesDepuis)
{
    // Only the entries of the shop whose data the local rows are: another shop's ids name
    // other entities.
    QVariantList valeurs{nomValeur(typeEntite), serveur, WorkerConfigSqlite::cleEmpreinteBoutiqueDonnees};
    // The parenthesis opened before `j.` is closed after the optional OR below. Without it, that
    // OR would let in entries of other types, servers and shops.
    QString sql = QStringLiteral("SELECT j.* FROM journal_modifications j WHERE j.type_entite = ? AND j.serveur = ?"
                                 " AND (j.empreinte_boutique IS NULL OR j.empreinte_boutique ="
                                 " (SELECT valeur FROM config WHERE cle = ?)) AND (j.")
                  + conditionStatutsJournal({StatutSynchronisation::enAttente, StatutSynchronisation::enCours,
                                             StatutSynchronisation::echec},
                                            valeurs);
    // Adds the entries already synchronised whose last attempt is at or after this date. The
    // column is compared as text, so the test relies on versIso8601 giving strings that sort in
    // date order.
    if (envoyeesDepuis) {
        sql += QStringLiteral(" OR (j.statut = ? AND j.date_derniere_tentative >= ?)");
        valeurs.append(nomValeur(StatutSynchronisation::synchronise));
        valeurs.append(envoyeesDepuis->versIso8601());
    }
    sql += QLatin1Char(')');
    // A value a later change of the same field replaced is no longer what the user wants,
    // whatever that later change's state (a shop list is a difference: each one counts).
    sql += QStringLiteral(
        " AND (j.champ_modifie = 'shopIds' OR NOT EXISTS (SELECT 1 FROM journal_modifications n"
        " WHERE n.type_entite = j.type_entite AND n.id_entite = j.id_entite AND n.champ_modifie = j.champ_modifie"
        " AND n.serveur = j.serveur AND n.empreinte_boutique IS j.empreinte_boutique AND n.statut <> ?"
        " AND n.id_langue IS j.id_langue"
        " AND n.id_declinaison IS j.id_declinaison AND n.id_shop IS j.id_shop"
        " AND (n.date_modification > j.date_modification OR (n.date_modification = j.date_modification AND n.id > j.id))))");
    // Its placeholder comes after those of the statuses and of the optional date, so it must be
    // added here, before any entity id.
    valeurs.append(nomValeur(StatutSynchronisation::annule));
    // No list means all entities, while an empty list means no read at all. So {5} gives `= ?`,
    // {5, 8} gives `IN (5,8)`, and an absent list adds no condition.
    if (idsEntites && idsEntites->size() == 1) {
        // One entity (a send's read, once per change of a backlog): the same text every time,
        // so the connection keeps it prepared.
        sql += QStringLiteral(" AND j.id_entite = ?");
        valeurs.append(idsEntites->first());
    } else if (idsEntites) {
        if (idsEntites->isEmpty())
            return std::nullopt;
        // Ids formatted here from integers, never outside text.
        QStringList ids;
        for (const qint64 id : std::as_const(*idsEntites))
            ids.append(QString::number(id));
        sql += QStringLiteral(" AND j.id_entite IN (%1)").arg(ids.join(QLatin1Char(',')));
    }
    // Oldest first, the id settling equal dates, so a caller that applies the entries in turn ends
    // on the latest.
    sql += QStringLiteral(" ORDER BY j.date_modification ASC, j.id ASC");
    return Instruction{sql, valeurs};
}

} // namespace

// Reads through the database queue as a coroutine. When the list of ids is empty, it returns an
// empty list without touching the database.
QCoro::Task<QList<JournalModification>> WorkerJournalSqlite::lireModificationsEnAttenteEntites(
    TypeEntite typeEntite, std::optional<QList<qint64>> idsEntites, QString serveur,
    std::optional<DateHeure> envoyeesDepuis)
{
    const std::optional<Instruction> lecture =
        lectureEnAttenteEntitesJournal(typeEntite, idsEntites, serveur, envoyeesDepuis);
    if (!lecture)
        co_return {};
    co_return co_await entreesLuesJournal(_base, lecture->sql, lecture->valeurs);
}

// The same selection as lireModificationsEnAttenteEntites, run directly on a connection the caller
// already holds. It suits code inside a database job, which cannot await, and sees what that job
// has written so far.
QList<JournalModification> WorkerJournalSqlite::lireModificationsEnAttenteEntitesSur(
    ConnexionSqlite& connexion, TypeEntite typeEntite, const std::optional<QList<qint64>>& idsEntites,
    const QString& serveur, const std::optional<DateHeure>& envoyeesDepuis)
{
    const std::optional<Instruction> lecture =
        lectureEnAttenteEntitesJournal(typeEntite, idsEntites, serveur, envoyeesDepuis);
    if (!lecture)
        return {};
    return entreesJournal(connexion.requete(lecture->sql, lecture->valeurs));
}
