#pragma once
// The states of the customer state holder.
#include "entites/client.h"

#include <QList>
#include <QString>
#include <optional>
#include <variant>

struct ClientsInitial {
    friend bool operator==(const ClientsInitial&, const ClientsInitial&) = default;
};

struct ClientsChargement {
    friend bool operator==(const ClientsChargement&, const ClientsChargement&) = default;
};

struct ClientsCharges {
    QList<Client> clients;
    friend bool operator==(const ClientsCharges&, const ClientsCharges&) = default;
};

struct ClientsErreur {
    QString message;
    std::optional<QString> details{};
    friend bool operator==(const ClientsErreur&, const ClientsErreur&) = default;
};

struct ClientAjouteAvecSucces {
    QString message;
    // The created customer as read back, else as the service returned it.
    Client client;
    friend bool operator==(const ClientAjouteAvecSucces&, const ClientAjouteAvecSucces&) = default;
};

using ClientsState = std::variant<ClientsInitial, ClientsChargement, ClientsCharges, ClientsErreur, ClientAjouteAvecSucces>;
