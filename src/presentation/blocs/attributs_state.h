#pragma once
// The states of the attribute state holder. A loaded state carries the time it was built, so
// every one reaches the listeners.
#include "entites/groupe_attribut.h"
#include "plateforme/date_heure.h"

#include <QList>
#include <QString>
#include <optional>
#include <variant>

struct AttributsInitial {
    friend bool operator==(const AttributsInitial&, const AttributsInitial&) = default;
};

struct AttributsChargement {
    friend bool operator==(const AttributsChargement&, const AttributsChargement&) = default;
};

struct AttributsChargees {
    QList<GroupeAttribut> groupes;
    // The group whose values the page shows.
    std::optional<qint64> idGroupeSelectionne;
    DateHeure horodatage;
    friend bool operator==(const AttributsChargees&, const AttributsChargees&) = default;
};

struct AttributsErreur {
    QString message;
    QString details;
    friend bool operator==(const AttributsErreur&, const AttributsErreur&) = default;
};

// A group change refused by a rule of the shop's web service; the list unchanged.
struct AttributsAvertissement {
    QString message;
    QList<GroupeAttribut> groupes;
    friend bool operator==(const AttributsAvertissement&, const AttributsAvertissement&) = default;
};

// An add or a deletion done, or a deletion cancelled.
struct AttributsOperationReussie {
    QString message;
    friend bool operator==(const AttributsOperationReussie&, const AttributsOperationReussie&) = default;
};

struct SuppressionGroupeAttributProgressive {
    QList<GroupeAttribut> groupes;
    qint64 idSupprime = 0;
    friend bool operator==(const SuppressionGroupeAttributProgressive&,
                           const SuppressionGroupeAttributProgressive&) = default;
};

struct SuppressionValeurAttributProgressive {
    QList<GroupeAttribut> groupes;
    qint64 idSupprime = 0;
    friend bool operator==(const SuppressionValeurAttributProgressive&,
                           const SuppressionValeurAttributProgressive&) = default;
};

using AttributsState =
    std::variant<AttributsInitial, AttributsChargement, AttributsChargees, AttributsErreur, AttributsAvertissement,
                 AttributsOperationReussie, SuppressionGroupeAttributProgressive, SuppressionValeurAttributProgressive>;
