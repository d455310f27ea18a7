#pragma once
// The events of the attribute state holder.
#include "entites/groupe_attribut.h"
#include "services/data_management/helper_service.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class DrapeauObservable;

// Compared by the force and groups-only flags; the progress callback takes no part.
struct ChargerAttributs {
    bool forcerSynchronisation = false;
    // Groups without their values.
    bool seulementGroupes = false;
    RappelProgression onProgression{};
    // Carried for the pages; the load does not read them.
    bool avecValeurs = false;
    std::optional<qint64> idLangue{};

    friend bool operator==(const ChargerAttributs& a, const ChargerAttributs& b)
    {
        return a.forcerSynchronisation == b.forcerSynchronisation && a.seulementGroupes == b.seulementGroupes;
    }
};

// The group whose values the page shows; none clears the selection.
struct SelectionnerGroupeAttribut {
    std::optional<qint64> idGroupe{};
    friend bool operator==(const SelectionnerGroupeAttribut&, const SelectionnerGroupeAttribut&) = default;
};

// Attribute values deleted one by one; `annulation` raised stops before the next one.
struct SupprimerAttributs {
    QList<qint64> ids;
    std::shared_ptr<DrapeauObservable> annulation{};
    std::function<void(int, int)> onProgression{};
};

struct AjouterGroupeAttribut {
    QString nom;
    QString nomPublic;
    bool estGroupeCouleur = false;
    // "select", "radio" or "color".
    QString typeGroupe;
    qint64 position = 0;
    std::optional<QList<AttributGroupeLangue>> traductions{};
    std::optional<QList<qint64>> boutiquesIds{};
    friend bool operator==(const AjouterGroupeAttribut&, const AjouterGroupeAttribut&) = default;
};

struct AjouterAttribut {
    qint64 idGroupeAttribut = 0;
    QString nom;
    // "#" and six hexadecimal digits.
    std::optional<QString> couleur{};
    qint64 position = 0;
    std::optional<QList<ValeurAttributLangue>> traductions{};
    friend bool operator==(const AjouterAttribut&, const AjouterAttribut&) = default;
};

// Attribute groups deleted one by one; `annulation` raised stops before the next one.
struct SupprimerGroupesAttributs {
    QList<qint64> ids;
    std::shared_ptr<DrapeauObservable> annulation{};
    std::function<void(int, int)> onProgression{};
};

// `champ` is the shop's column ("name", "public_name", "position", "group_type",
// "is_color_group") or "shopIds"; the value goes to the service as text.
struct ModifierGroupeAttributParChamp {
    qint64 idGroupeAttribut = 0;
    QString champ;
    QVariant valeur;
    std::optional<qint64> idLangue{};
    friend bool operator==(const ModifierGroupeAttributParChamp&, const ModifierGroupeAttributParChamp&) = default;
};

struct ModifierValeurAttributParChamp {
    qint64 idValeurAttribut = 0;
    QString champ;
    QVariant valeur;
    std::optional<qint64> idLangue{};
    friend bool operator==(const ModifierValeurAttributParChamp&, const ModifierValeurAttributParChamp&) = default;
};

using AttributsEvent =
    std::variant<ChargerAttributs, SelectionnerGroupeAttribut, SupprimerAttributs, AjouterGroupeAttribut, AjouterAttribut,
                 SupprimerGroupesAttributs, ModifierGroupeAttributParChamp, ModifierValeurAttributParChamp>;
