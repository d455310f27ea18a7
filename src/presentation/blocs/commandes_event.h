#pragma once
// The events of the order state holder.
#include <QList>
#include <QtGlobal>
#include <optional>
#include <variant>

struct ChargerCommandes {
    bool forcerSync = false;
    // None: every shop.
    std::optional<QList<qint64>> idsBoutiques{};
    friend bool operator==(const ChargerCommandes&, const ChargerCommandes&) = default;
};

// Kept for the event set; a customer's orders are read by its detail page.
struct ChargerCommandesClient {
    friend bool operator==(const ChargerCommandesClient&, const ChargerCommandesClient&) = default;
};

struct ModifierStatutCommande {
    qint64 id = 0;
    qint64 statut = 0;
    friend bool operator==(const ModifierStatutCommande&, const ModifierStatutCommande&) = default;
};

struct ChargerDetailCommande {
    qint64 id = 0;
    bool forcerSynchronisation = false;
    friend bool operator==(const ChargerDetailCommande&, const ChargerDetailCommande&) = default;
};

using CommandesEvent = std::variant<ChargerCommandes, ChargerCommandesClient, ModifierStatutCommande, ChargerDetailCommande>;
