/*
 * Lays unsettled journal changes again over rows that came from the shop, so that a read does not
 * bring back older values. A `Lecture` object lists its start under its kind for as long as it
 * lives and raises a counter per kind that is never lowered. `reappliquer` goes back to the
 * earliest start still listed, gets the changes from `lireEnAttente`, leaves out the refused ones
 * and passes the others to the caller's write. The list and the counter together tell whether a
 * read ran between two moments.
 */
#include "services/data_management/reapplication_modifications.h"

#include "config/exceptions.h"
#include "donnees/workers/sqlite/worker_journal_sqlite.h"
#include "entites/serveur.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/utils/service_debug.h"

#include <QHash>
#include <exception>
#include <functional>

namespace {

// The starts of the reads from the shop running now, by kind (UI thread only).
QHash<TypeEntite, QList<DateHeure>>& lecturesEnCoursReapplication()
{
    static QHash<TypeEntite, QList<DateHeure>> lectures;
    return lectures;
}

// How many reads of each kind have started (UI thread only).
QHash<TypeEntite, quint64>& lecturesDemarreesReapplication()
{
    static QHash<TypeEntite, quint64> nombres;
    return nombres;
}

} // namespace

bool ReapplicationModifications::estRefusee(const JournalModification& entree)
{
    if (entree.statut != StatutSynchronisation::echec || !entree.messageErreur)
        return false;
    const QString& texte = *entree.messageErreur;
    // The unknown-error text has to match whole, while the connection text may stand anywhere
    // inside a longer message.
    return texte != traduire(QStringLiteral("erreurs.erreur_inconnue"))
           && !texte.contains(traduire(QStringLiteral("erreurs.erreur_connexion_serveur")))
           && !GestionnaireServeurs::_estErreurConnexion(texte);
}

ReapplicationModifications::Lecture::Lecture(TypeEntite typeEntite)
    : _type(typeEntite), _debut(DateHeure::maintenant())
{
    lecturesEnCoursReapplication()[_type].append(_debut);
    ++lecturesDemarreesReapplication()[_type];
}

std::optional<quint64> ReapplicationModifications::marqueSansLecture(TypeEntite typeEntite)
{
    // `value` gives an empty list for a kind never read, and the counter below then gives 0, which
    // is a valid mark.
    if (!lecturesEnCoursReapplication().value(typeEntite).isEmpty())
        return std::nullopt;
    return lecturesDemarreesReapplication().value(typeEntite);
}

bool ReapplicationModifications::aucuneLectureDepuis(TypeEntite typeEntite, quint64 marque)
{
    // A read that began and ended since the mark leaves the list empty, but the counter has moved,
    // say from 4 to 5, so the comparison still finds it.
    return lecturesEnCoursReapplication().value(typeEntite).isEmpty()
           && lecturesDemarreesReapplication().value(typeEntite) == marque;
}

ReapplicationModifications::Lecture::~Lecture()
{
    QList<DateHeure>& debuts = lecturesEnCoursReapplication()[_type];
    for (qsizetype i = 0; i < debuts.size(); ++i) {
        // One entry goes per destructor, found by its microseconds. Two reads begun in the same
        // microsecond have equal entries, so it does not matter which of the two is removed.
        if (debuts.at(i).microsecondesDepuisEpoque() == _debut.microsecondesDepuisEpoque()) {
            debuts.removeAt(i);
            break;
        }
    }
}

QCoro::Task<QList<JournalModification>> ReapplicationModifications::lireEnAttente(TypeEntite typeEntite,
                                                                                  std::optional<QList<qint64>> idsEntites,
                                                                                  std::optional<DateHeure> lectureDepuis)
{
    const std::optional<Serveur> actuel = co_await obtenirInstance<GestionnaireServeurs>()->lireServeurActuel();
    if (!actuel)
        co_return {};
    const QList<JournalModification> entrees =
        co_await obtenirInstance<WorkerJournalSqlite>()->lireModificationsEnAttenteEntites(typeEntite, idsEntites,
                                                                                           actuel->nom, lectureDepuis);
    QList<JournalModification> champs;
    for (const JournalModification& e : entrees) {
        // An entry of another type, or one without a new value, holds nothing that could be
        // written to a field.
        if (e.typeModification == TypeModification::modification && e.nouvelleValeur)
            champs.append(e);
    }
    co_return champs;
}

QCoro::Task<> ReapplicationModifications::reappliquer(TypeEntite typeEntite, std::optional<QList<qint64>> idsEntites,
                                                      std::optional<DateHeure> lectureDepuis, Ecriture ecrire,
                                                      QString source)
{
    std::optional<DateHeure> depuis = lectureDepuis;
    // With `lectureDepuis` at 10:05 and another read running since 10:02, the bound becomes 10:02.
    // Without a bound and without a running read it stays unset. The loop does not suspend, so the
    // list cannot change under it.
    for (const DateHeure& debut : lecturesEnCoursReapplication().value(typeEntite)) {
        if (!depuis || debut.microsecondesDepuisEpoque() < depuis->microsecondesDepuisEpoque())
            depuis = debut;
    }
    // The read and the writes in one turn between changes the user records: a change recorded
    // after the read and written before these writes would be overwritten by an older value.
    // A value the shop refused is never laid again: the row keeps the shop's value.
    const std::function<QCoro::Task<>()> etapes = [typeEntite, idsEntites, depuis, ecrire,
                                                   source]() -> QCoro::Task<> {
        const QList<JournalModification> entrees = co_await lireEnAttente(typeEntite, idsEntites, depuis);
        for (const JournalModification& entree : entrees) {
            if (estRefusee(entree))
                continue;
            // The exception is kept so that the logging happens after the handler, and the loop
            // then goes on to the next entry.
            std::exception_ptr echec;
            try {
                co_await ecrire(entree);
            } catch (...) {
                echec = std::current_exception();
            }
            if (echec) {
                const QString texte = texteErreur(echec);
                obtenirInstance<ServiceDebug>()->erreur(
                    traduire(QStringLiteral("erreurs.reapplication_modification_echec"),
                             {{QStringLiteral("details"), entree.descriptionCourte()}, {QStringLiteral("erreur"), texte}}),
                    source, std::nullopt, texte);
            }
        }
    };
    // `etapes` is a local of this coroutine and owns its captured values, so they last until the
    // awaited turn has ended.
    co_await obtenirInstance<WorkerJournalSqlite>()->entreEnregistrements(etapes);
}
