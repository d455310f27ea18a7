#pragma once
// One field of an entity as the shop names it ("price", "name", "meta_title"), in one language
// or none, with the value to write: what the replay of a change sends for an entity the local
// store does not hold, field by field, through either road.
#include <QString>
#include <optional>

struct ValeurChampDistant {
    QString colonne;
    std::optional<qint64> idLangue;
    QString valeur;
};
