#pragma once
// What the user typed and the shop does not have yet, laid again over the local rows: a read
// that saves rows from the shop, or the send of a change, must start from the values still
// waiting in the journal, never from what the shop held before they reach it.
#include "config/enumerations.h"
#include "entites/journal_modification.h"
#include "plateforme/date_heure.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// An entity's local row as the send of a change reads it, with the values of its unsettled
// changes laid again, and those changes as the same job found them: the row carries each one's
// value (or a later one of its field), so a send of the row carries them all.
template <typename E>
struct LecturePourEnvoi {
    std::optional<E> entite;
    QList<JournalModification> enAttente;
};

class ReapplicationModifications {
public:
    using Ecriture = std::function<QCoro::Task<>(JournalModification)>;

    // A read of that kind from the shop, from its start to the end of its own re-application:
    // while it runs, rows it saves may predate changes sent meanwhile, so every re-application
    // of the kind also lays again those sent since it began.
    class Lecture {
    public:
        explicit Lecture(TypeEntite typeEntite);
        ~Lecture();
        Lecture(const Lecture&) = delete;
        Lecture& operator=(const Lecture&) = delete;
        DateHeure debut() const { return _debut; }

    private:
        TypeEntite _type;
        DateHeure _debut;
    };

    // Failed because the shop answered and refused it, and not being sent again: its value is
    // no longer laid on a row nor carried by another change's send. A failure for want of a
    // connection, or one that ended without an error, is not a refusal.
    static bool estRefusee(const JournalModification& entree);

    // A mark of the reads of that kind from the shop started so far; none while one runs.
    static std::optional<quint64> marqueSansLecture(TypeEntite typeEntite);
    // Whether no read of that kind ran at any moment since the mark was taken: a row read in
    // between then holds no value such a read saved from the shop.
    static bool aucuneLectureDepuis(TypeEntite typeEntite, quint64 marque);

    // The field changes of the current server not yet settled for those entities of that kind
    // (every one of the kind without ids), oldest first, and those sent since `lectureDepuis`
    // (the start of a read from the shop, which may have answered before they reached it);
    // none without a current server.
    static QCoro::Task<QList<JournalModification>> lireEnAttente(TypeEntite typeEntite,
                                                                 std::optional<QList<qint64>> idsEntites,
                                                                 std::optional<DateHeure> lectureDepuis);

    // Each of them through `ecrire`, oldest first, so the latest value of a field is the one
    // left; `lectureDepuis` goes back to the start of the reads of the kind still running. Those
    // the shop refused (estRefusee) are left out: the row keeps the shop's value, and a send of
    // the row never carries theirs (an entry being sent again is `enCours`, laid). A
    // failed write is logged with `source` and the others still go. The read and the writes
    // take their turn between the changes the user records (`ecrire` keeps to local reads and
    // writes): a change recorded meanwhile is laid after them, never under an older value.
    static QCoro::Task<> reappliquer(TypeEntite typeEntite, std::optional<QList<qint64>> idsEntites,
                                     std::optional<DateHeure> lectureDepuis, Ecriture ecrire, QString source);
};
