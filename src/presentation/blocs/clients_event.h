#pragma once
// The events of the customer state holder. The password of AjouterClient is on its way to the
// shop only: it takes no part in equality and is never written anywhere.
#include "entites/client.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <variant>

struct ChargerClients {
    bool forcerSync = false;
    // None: every shop.
    std::optional<QList<qint64>> idsBoutiques{};
    friend bool operator==(const ChargerClients&, const ChargerClients&) = default;
};

struct AjouterClient {
    QString nom;
    QString prenom;
    QString email;
    QString passwd;
    bool active = true;
    bool newsletter = false;
    qint64 idGender = 0;
    qint64 idLang = 1;
    std::optional<DateHeure> dateNaissance{};
    qint64 idShop = 1;
    // Told once the creation is over: nothing when the customer was created, else the reason
    // it was not (the editor stays open on it). No part in equality.
    std::function<void(const std::optional<QString>& refus)> issue{};
    friend bool operator==(const AjouterClient& a, const AjouterClient& b)
    {
        return a.nom == b.nom && a.prenom == b.prenom && a.email == b.email && a.active == b.active
               && a.newsletter == b.newsletter;
    }
};

// Kept for the event set: the customer editor writes its fields through the service itself.
struct ModifierClientParChamp {
    friend bool operator==(const ModifierClientParChamp&, const ModifierClientParChamp&) = default;
};

// Kept for the event set: the customer detail page deletes through the service itself.
struct SupprimerClients {
    friend bool operator==(const SupprimerClients&, const SupprimerClients&) = default;
};

struct RetirerClientDeLaListe {
    qint64 idClient = 0;
    friend bool operator==(const RetirerClientDeLaListe&, const RetirerClientDeLaListe&) = default;
};

struct MettreAJourClientDansLaListe {
    Client client;
    friend bool operator==(const MettreAJourClientDansLaListe&, const MettreAJourClientDansLaListe&) = default;
};

using ClientsEvent = std::variant<ChargerClients, AjouterClient, ModifierClientParChamp, SupprimerClients,
                                  RetirerClientDeLaListe, MettreAJourClientDansLaListe>;
