#pragma once
// The events of the supplier state holder.
#include "entites/fournisseur.h"
#include "services/data_management/helper_service.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class DrapeauObservable;

struct ChargerFournisseurs {
    bool forcerSynchronisation = false;
    // Carried for the pages; the load reads every language.
    std::optional<qint64> idLangue{};
    RappelProgression onProgression{};
};

// One field of one supplier; the value goes to the service as text.
struct ModifierFournisseurParChamp {
    qint64 idFournisseur = 0;
    QString champ;
    std::optional<QVariant> ancienneValeur{};
    QVariant valeur;
    std::optional<qint64> idLangue{};
    friend bool operator==(const ModifierFournisseurParChamp&, const ModifierFournisseurParChamp&) = default;
};

// Deleted one by one, in this order; `annulation` raised stops before the next one;
// `onProgression` gets the number deleted so far and the total.
struct SupprimerFournisseurs {
    QList<qint64> ids;
    std::shared_ptr<DrapeauObservable> annulation{};
    std::function<void(int, int)> onProgression{};
};

// With the supplier's main address when its country, city and street are given.
struct AjouterFournisseur {
    QString nom;
    std::optional<QString> description{};
    bool active = true;
    std::optional<QList<FournisseurLangue>> traductions{};
    std::optional<QList<qint64>> boutiquesIds{};
    std::optional<qint64> idPays{};
    std::optional<QString> ville{};
    std::optional<QString> adresse{};
    std::optional<QString> codePostal{};
    std::optional<QString> telephone{};
    friend bool operator==(const AjouterFournisseur&, const AjouterFournisseur&) = default;
};

using FournisseursEvent =
    std::variant<ChargerFournisseurs, ModifierFournisseurParChamp, SupprimerFournisseurs, AjouterFournisseur>;
