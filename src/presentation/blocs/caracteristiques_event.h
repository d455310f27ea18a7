#pragma once
// The events of the feature state holder.
#include "entites/groupe_caracteristique.h"
#include "services/data_management/helper_service.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class DrapeauObservable;

// Compared by its three flags; the progress callback takes no part.
struct ChargerCaracteristiques {
    bool forcerSynchronisation = false;
    // Features without their values.
    bool seulementGroupes = false;
    RappelProgression onProgression{};
    // Carried for the pages; the load does not read them.
    bool avecValeurs = false;
    std::optional<qint64> idLangue{};

    friend bool operator==(const ChargerCaracteristiques& a, const ChargerCaracteristiques& b)
    {
        return a.forcerSynchronisation == b.forcerSynchronisation && a.seulementGroupes == b.seulementGroupes
               && a.avecValeurs == b.avecValeurs;
    }
};

// The feature whose values the page shows; none clears the selection.
struct SelectionnerCaracteristique {
    std::optional<qint64> idCaracteristique{};
    friend bool operator==(const SelectionnerCaracteristique&, const SelectionnerCaracteristique&) = default;
};

// Features deleted one by one; `annulation` raised stops before the next one.
struct SupprimerCaracteristiques {
    QList<qint64> ids;
    std::shared_ptr<DrapeauObservable> annulation{};
    std::function<void(int, int)> onProgression{};
};

struct AjouterCaracteristique {
    QString nom;
    qint64 position = 0;
    std::optional<QList<CaracteristiqueLangue>> traductions{};
    std::optional<QList<qint64>> boutiquesIds{};
    friend bool operator==(const AjouterCaracteristique&, const AjouterCaracteristique&) = default;
};

struct AjouterValeurCaracteristique {
    qint64 idCaracteristique = 0;
    QString valeur;
    // A value of one product rather than a predefined one.
    bool custom = false;
    std::optional<QList<ValeurCaracteristiqueLangue>> traductions{};
    friend bool operator==(const AjouterValeurCaracteristique&, const AjouterValeurCaracteristique&) = default;
};

// Feature values deleted one by one; `annulation` raised stops before the next one.
struct SupprimerValeursCaracteristiques {
    QList<qint64> ids;
    std::shared_ptr<DrapeauObservable> annulation{};
    std::function<void(int, int)> onProgression{};
};

struct ModifierCaracteristiqueParChamp {
    qint64 idCaracteristique = 0;
    QString champ;
    QVariant valeur;
    std::optional<qint64> idLangue{};
    friend bool operator==(const ModifierCaracteristiqueParChamp&, const ModifierCaracteristiqueParChamp&) = default;
};

struct ModifierValeurCaracteristiqueParChamp {
    qint64 idValeurCaracteristique = 0;
    QString champ;
    QVariant valeur;
    std::optional<qint64> idLangue{};
    friend bool operator==(const ModifierValeurCaracteristiqueParChamp&,
                           const ModifierValeurCaracteristiqueParChamp&) = default;
};

using CaracteristiquesEvent =
    std::variant<ChargerCaracteristiques, SelectionnerCaracteristique, SupprimerCaracteristiques, AjouterCaracteristique,
                 AjouterValeurCaracteristique, SupprimerValeursCaracteristiques, ModifierCaracteristiqueParChamp,
                 ModifierValeurCaracteristiqueParChamp>;
