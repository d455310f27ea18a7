#pragma once
// The states of the supplier state holder, the twins of the brand holder's.
#include "entites/fournisseur.h"
#include "plateforme/date_heure.h"

#include <QList>
#include <QString>
#include <variant>

struct FournisseursInitial {
    friend bool operator==(const FournisseursInitial&, const FournisseursInitial&) = default;
};

struct FournisseursChargement {
    friend bool operator==(const FournisseursChargement&, const FournisseursChargement&) = default;
};

struct FournisseursCharges {
    QList<Fournisseur> fournisseurs;
    DateHeure dateChargement;
    // The kept list after one field change: the same entities, one of them read back.
    bool apresModification = false;
    friend bool operator==(const FournisseursCharges&, const FournisseursCharges&) = default;
};

struct FournisseursErreur {
    QString message;
    QString details;
    friend bool operator==(const FournisseursErreur&, const FournisseursErreur&) = default;
};

// A change refused because it would remove a shop through the web service; the list as kept.
struct FournisseursAvertissement {
    QString message;
    QList<Fournisseur> fournisseurs;
    friend bool operator==(const FournisseursAvertissement&, const FournisseursAvertissement&) = default;
};

struct FournisseurAjouteAvecSucces {
    QString message;
    // The created supplier as read back, else as the service returned it.
    Fournisseur fournisseur;
    friend bool operator==(const FournisseurAjouteAvecSucces&, const FournisseurAjouteAvecSucces&) = default;
};

struct SuppressionFournisseurProgressive {
    QList<Fournisseur> fournisseurs;
    qint64 idSupprime = 0;
    friend bool operator==(const SuppressionFournisseurProgressive&, const SuppressionFournisseurProgressive&) = default;
};

// The end of a deletion, done or cancelled.
struct FournisseursSupprimees {
    QString message;
    friend bool operator==(const FournisseursSupprimees&, const FournisseursSupprimees&) = default;
};

using FournisseursState =
    std::variant<FournisseursInitial, FournisseursChargement, FournisseursCharges, FournisseursErreur,
                 FournisseursAvertissement, FournisseurAjouteAvecSucces, SuppressionFournisseurProgressive,
                 FournisseursSupprimees>;
