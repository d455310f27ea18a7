#pragma once
// The events of the brand state holder.
#include "entites/marque.h"
#include "services/data_management/helper_service.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class DrapeauObservable;

struct ChargerMarques {
    bool forcerSynchronisation = false;
    // Carried for the pages; the load reads every language.
    std::optional<qint64> idLangue{};
    RappelProgression onProgression{};
};

// One field of one brand; the value goes to the service as text.
struct ModifierMarqueParChamp {
    qint64 idMarque = 0;
    QString champ;
    std::optional<QVariant> ancienneValeur{};
    QVariant valeur;
    std::optional<qint64> idLangue{};
    friend bool operator==(const ModifierMarqueParChamp&, const ModifierMarqueParChamp&) = default;
};

// Deleted one by one, in this order; `annulation` raised stops before the next one;
// `onProgression` gets the number deleted so far and the total.
struct SupprimerMarques {
    QList<qint64> ids;
    std::shared_ptr<DrapeauObservable> annulation{};
    std::function<void(int, int)> onProgression{};
};

struct AjouterMarque {
    QString nom;
    std::optional<QString> description{};
    bool active = true;
    std::optional<QList<MarqueLangue>> traductions{};
    std::optional<QList<qint64>> boutiquesIds{};
    // The logo to send once this brand is created; its success state carries it back.
    std::optional<QString> cheminLogo{};
    friend bool operator==(const AjouterMarque&, const AjouterMarque&) = default;
};

using MarquesEvent = std::variant<ChargerMarques, ModifierMarqueParChamp, SupprimerMarques, AjouterMarque>;
