/*
 * Defines the values CommandesBloc emits, gathered in one variant so that a listener sees exactly
 * one at a time. Each compares by its fields and holds its data by value, independent of the
 * holder's lists.
 */
#pragma once
// The states of the order state holder.
#include "entites/commande.h"

#include <QList>
#include <QString>
#include <optional>
#include <variant>

struct CommandesInitial {
    friend bool operator==(const CommandesInitial&, const CommandesInitial&) = default;
};

struct CommandesChargement {
    friend bool operator==(const CommandesChargement&, const CommandesChargement&) = default;
};

struct CommandesChargees {
    QList<Commande> commandes;
    friend bool operator==(const CommandesChargees&, const CommandesChargees&) = default;
};

struct CommandesErreur {
    QString message;
    // Absent when the requested order was not found; filled with the error text when a service
    // call threw.
    std::optional<QString> details{};
    friend bool operator==(const CommandesErreur&, const CommandesErreur&) = default;
};

struct DetailCommandeCharge {
    Commande commande;
    friend bool operator==(const DetailCommandeCharge&, const DetailCommandeCharge&) = default;
};

// Followed at once by CommandesChargees, so it serves as a passing notice.
struct StatutCommandeModifie {
    QString message;
    qint64 id = 0;
    // Matched against idStatutCommande in the held states.
    qint64 statut = 0;
    friend bool operator==(const StatutCommandeModifie&, const StatutCommandeModifie&) = default;
};

using CommandesState = std::variant<CommandesInitial, CommandesChargement, CommandesChargees, CommandesErreur,
                                    DetailCommandeCharge, StatutCommandeModifie>;
