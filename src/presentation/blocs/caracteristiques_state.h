#pragma once
// The states of the feature state holder, the twins of the attribute holder's.
#include "entites/groupe_caracteristique.h"
#include "plateforme/date_heure.h"

#include <QList>
#include <QString>
#include <optional>
#include <variant>

struct CaracteristiquesInitial {
    friend bool operator==(const CaracteristiquesInitial&, const CaracteristiquesInitial&) = default;
};

struct CaracteristiquesChargement {
    friend bool operator==(const CaracteristiquesChargement&, const CaracteristiquesChargement&) = default;
};

struct CaracteristiquesChargees {
    QList<GroupeCaracteristique> caracteristiques;
    // The feature whose values the page shows.
    std::optional<qint64> idCaracteristiqueSelectionnee;
    DateHeure horodatage;
    friend bool operator==(const CaracteristiquesChargees&, const CaracteristiquesChargees&) = default;
};

struct CaracteristiquesErreur {
    QString message;
    QString details;
    friend bool operator==(const CaracteristiquesErreur&, const CaracteristiquesErreur&) = default;
};

// A feature change refused by a rule of the shop's web service; the list unchanged.
struct CaracteristiquesAvertissement {
    QString message;
    QList<GroupeCaracteristique> caracteristiques;
    friend bool operator==(const CaracteristiquesAvertissement&, const CaracteristiquesAvertissement&) = default;
};

// An add or a deletion done, or a deletion cancelled.
struct CaracteristiquesOperationReussie {
    QString message;
    friend bool operator==(const CaracteristiquesOperationReussie&, const CaracteristiquesOperationReussie&) = default;
};

struct SuppressionCaracteristiqueProgressive {
    QList<GroupeCaracteristique> caracteristiques;
    qint64 idSupprime = 0;
    friend bool operator==(const SuppressionCaracteristiqueProgressive&,
                           const SuppressionCaracteristiqueProgressive&) = default;
};

struct SuppressionValeurCaracteristiqueProgressive {
    QList<GroupeCaracteristique> caracteristiques;
    qint64 idSupprime = 0;
    friend bool operator==(const SuppressionValeurCaracteristiqueProgressive&,
                           const SuppressionValeurCaracteristiqueProgressive&) = default;
};

using CaracteristiquesState =
    std::variant<CaracteristiquesInitial, CaracteristiquesChargement, CaracteristiquesChargees, CaracteristiquesErreur,
                 CaracteristiquesAvertissement, CaracteristiquesOperationReussie, SuppressionCaracteristiqueProgressive,
                 SuppressionValeurCaracteristiqueProgressive>;
