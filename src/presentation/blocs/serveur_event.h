#pragma once
// The events of the server state holder: values compared by kind and fields.
#include "entites/serveur.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

// Tells the editor that waits for a save how it ended, once: nothing when the server is
// stored, else the reason of the refusal, translated (the editor stays open with it). Compared
// by identity.
using ReponseEnregistrementServeur = std::shared_ptr<const std::function<void(std::optional<QString> refus)>>;

// Reloads the saved servers; a quiet reload shows no loading state first.
struct ChargerListeServeurs {
    bool silencieux = false;
    friend bool operator==(const ChargerListeServeurs&, const ChargerListeServeurs&) = default;
};

// Stores a new server (new or cloned in the editor). With an answer, a refusal goes to it
// alone; without, it is an error state.
struct AjouterServeur {
    Serveur serveur;
    ReponseEnregistrementServeur reponse;
    friend bool operator==(const AjouterServeur&, const AjouterServeur&) = default;
};

// Stores several new servers in order (import, demonstration servers).
struct AjouterServeurs {
    QList<Serveur> serveurs;
    friend bool operator==(const AjouterServeurs&, const AjouterServeurs&) = default;
};

// Stores an edited server under its existing identifier; a refusal as for AjouterServeur.
struct ModifierServeur {
    Serveur serveur;
    ReponseEnregistrementServeur reponse;
    friend bool operator==(const ModifierServeur&, const ModifierServeur&) = default;
};

struct SupprimerServeur {
    QString identifiant;
    friend bool operator==(const SupprimerServeur&, const SupprimerServeur&) = default;
};

// Connects the application to this saved server.
struct ConnecterServeur {
    Serveur serveur;
    friend bool operator==(const ConnecterServeur&, const ConnecterServeur&) = default;
};

using EvenementServeur =
    std::variant<ChargerListeServeurs, AjouterServeur, AjouterServeurs, ModifierServeur, SupprimerServeur, ConnecterServeur>;
