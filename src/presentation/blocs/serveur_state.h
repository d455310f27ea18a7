#pragma once
// The states of the server state holder: values compared by kind, then by their fields in
// order, so that a repeated state is not published again.
#include "entites/serveur.h"

#include <QList>
#include <QString>
#include <optional>
#include <variant>

// Nothing loaded yet.
struct EtatServeurInitial {
    friend bool operator==(const EtatServeurInitial&, const EtatServeurInitial&) = default;
};

// The list is being read (only before a load that is not quiet).
struct EtatServeurChargement {
    friend bool operator==(const EtatServeurChargement&, const EtatServeurChargement&) = default;
};

// The saved servers, in the order the server manager gives them (by name).
struct EtatServeurListeChargee {
    QList<Serveur> serveurs;
    friend bool operator==(const EtatServeurListeChargee&, const EtatServeurListeChargee&) = default;
};

// A connection has succeeded: the server as read back afterwards, and the whole list.
struct EtatServeurConnexionReussie {
    Serveur serveur;
    QList<Serveur> serveurs;
    friend bool operator==(const EtatServeurConnexionReussie&, const EtatServeurConnexionReussie&) = default;
};

// A failure; the message is shown unchanged.
struct EtatServeurErreur {
    QString message;
    friend bool operator==(const EtatServeurErreur&, const EtatServeurErreur&) = default;
};

// An add, import, edit or delete has succeeded.
struct EtatServeurOperation {
    QString message;
    bool succes = true;
    friend bool operator==(const EtatServeurOperation&, const EtatServeurOperation&) = default;
};

using EtatServeur = std::variant<EtatServeurInitial, EtatServeurChargement, EtatServeurListeChargee,
                                 EtatServeurConnexionReussie, EtatServeurErreur, EtatServeurOperation>;

// The server list a state carries: that of a loaded list or of a successful connection.
std::optional<QList<Serveur>> _obtenirServeursDepuisEtat(const EtatServeur& etat);
