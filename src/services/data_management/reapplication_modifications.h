#pragma once
// What the user typed and the shop does not have yet, laid again over the local rows: a read
// that saves rows from the shop, or the send of a change, must start from the values still
// waiting in the journal, never from what the shop held before they reach it.
#include "config/enumerations.h"
#include "entites/journal_modification.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class ReapplicationModifications {
public:
    using Ecriture = std::function<QCoro::Task<>(JournalModification)>;

    // The field changes of the current server not yet settled for those entities of that kind
    // (every one of the kind without ids), oldest first; none without a current server.
    static QCoro::Task<QList<JournalModification>> lireEnAttente(TypeEntite typeEntite,
                                                                 std::optional<QList<qint64>> idsEntites);

    // Each of them through `ecrire`, oldest first, so the latest value of a field is the one
    // left. A failed write is logged with `source` and the others still go.
    static QCoro::Task<> reappliquer(TypeEntite typeEntite, std::optional<QList<qint64>> idsEntites, Ecriture ecrire,
                                     QString source);
};
