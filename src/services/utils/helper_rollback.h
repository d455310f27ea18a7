#pragma once
// Undoing a change that reached the shop: its recorded old value goes back through the entity
// service's own journalled field change, so the queue sends it like any other edit.
#include "entites/journal_modification.h"

#include <QCoro/QCoroTask>
#include <memory>

class ServiceDebug;

class HelperRollback {
public:
    HelperRollback() = delete;

    // True when the entity service accepted the old value. An entry without an old value, or
    // with an empty one, is not undone: writing "" would blank the field in the shop.
    static QCoro::Task<bool> restaurerAncienneValeur(JournalModification modification);

private:
    // A category change records as old value the category's name then (or the old shop list):
    // only a name or a shop list can be written back. False, with a warning, for any other field.
    static QCoro::Task<bool> _restaurerCategorie(JournalModification modification, QString valeur,
                                                 std::shared_ptr<ServiceDebug> debug);
};
