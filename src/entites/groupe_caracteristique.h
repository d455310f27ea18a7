#pragma once
// A feature (a material…) with its names per language and its values; a value may be a
// custom text typed for one product.
#include "plateforme/date_heure.h"

#include <QList>
#include <QString>
#include <optional>

struct CaracteristiqueLangue {
    qint64 idCaracteristique = 0;
    qint64 idLangue = 0;
    QString nom;

    // "CaracteristiqueLangue(idCaracteristique: 3, idLangue: 1, nom: Matière)"
    QString toString() const;

    friend bool operator==(const CaracteristiqueLangue&, const CaracteristiqueLangue&) = default;
};

size_t qHash(const CaracteristiqueLangue& valeur, size_t graine = 0) noexcept;

struct ValeurCaracteristiqueLangue {
    qint64 idValeur = 0;
    qint64 idLangue = 0;
    QString valeur;

    // "ValeurCaracteristiqueLangue(idValeur: 8, idLangue: 1, valeur: Coton)"
    QString toString() const;

    friend bool operator==(const ValeurCaracteristiqueLangue&, const ValeurCaracteristiqueLangue&) = default;
};

size_t qHash(const ValeurCaracteristiqueLangue& valeur, size_t graine = 0) noexcept;

struct ValeurCaracteristique {
    qint64 idValeurCaracteristique = 0;
    qint64 idCaracteristique = 0;
    QString valeur;
    QList<ValeurCaracteristiqueLangue> languesValeur;
    bool estPersonnalisee = false;    // typed for one product
    DateHeure dateCreation;

    struct Changements {
        std::optional<qint64> idValeurCaracteristique;
        std::optional<qint64> idCaracteristique;
        std::optional<QString> valeur;
        std::optional<QList<ValeurCaracteristiqueLangue>> languesValeur;
        std::optional<bool> estPersonnalisee;
        std::optional<DateHeure> dateCreation;
    };
    ValeurCaracteristique copyWith(const Changements& c) const;

    // The non-empty text of the language, else of language 1, else any non-empty text, else
    // the value's own.
    QString lireValeur(qint64 idLangue) const;

    // "ValeurCaracteristique(id: 8, idCaracteristique: 3, valeur: Coton)"
    QString toString() const;

    friend bool operator==(const ValeurCaracteristique&, const ValeurCaracteristique&) = default;
};

size_t qHash(const ValeurCaracteristique& valeur, size_t graine = 0) noexcept;

struct GroupeCaracteristique {
    qint64 idCaracteristique = 0;
    QString nomCaracteristique;
    QList<CaracteristiqueLangue> languesCaracteristique;
    qint64 position = 0;
    QList<ValeurCaracteristique> valeurs;
    DateHeure dateCreation;
    QList<qint64> shopIds;

    struct Changements {
        std::optional<qint64> idCaracteristique;
        std::optional<QString> nomCaracteristique;
        std::optional<QList<CaracteristiqueLangue>> languesCaracteristique;
        std::optional<qint64> position;
        std::optional<QList<ValeurCaracteristique>> valeurs;
        std::optional<DateHeure> dateCreation;
        std::optional<QList<qint64>> shopIds;
    };
    GroupeCaracteristique copyWith(const Changements& c) const;

    // The name of the record of the language, even empty; else the feature's own.
    QString lireNomCaracteristique(qint64 idLangue) const;

    // "GroupeCaracteristique(id: 3, nom: Matière)"
    QString toString() const;

    friend bool operator==(const GroupeCaracteristique&, const GroupeCaracteristique&) = default;
};

size_t qHash(const GroupeCaracteristique& valeur, size_t graine = 0) noexcept;
