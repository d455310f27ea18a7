#pragma once
// An attribute group (a size, a colour…) with its names per language and its values, from
// which products' combinations are built.
#include "plateforme/date_heure.h"

#include <QList>
#include <QString>
#include <optional>

struct AttributGroupeLangue {
    qint64 idGroupe = 0;
    qint64 idLangue = 0;
    QString nom;
    QString nomPublic;

    // "AttributGroupeLangue(idGroupe: 1, idLangue: 2, nom: Size, nomPublic: Taille)"
    QString toString() const;

    friend bool operator==(const AttributGroupeLangue&, const AttributGroupeLangue&) = default;
};

size_t qHash(const AttributGroupeLangue& valeur, size_t graine = 0) noexcept;

struct ValeurAttributLangue {
    qint64 idValeur = 0;
    qint64 idLangue = 0;
    QString nom;

    // "ValeurAttributLangue(idValeur: 5, idLangue: 1, nom: Rouge)"
    QString toString() const;

    friend bool operator==(const ValeurAttributLangue&, const ValeurAttributLangue&) = default;
};

size_t qHash(const ValeurAttributLangue& valeur, size_t graine = 0) noexcept;

struct ValeurAttribut {
    qint64 idValeurAttribut = 0;
    qint64 idGroupe = 0;
    QString nom;
    QList<ValeurAttributLangue> languesValeur;
    std::optional<QString> couleur;   // as the shop stores it
    qint64 position = 0;
    DateHeure dateCreation;

    // The non-empty name of the language, else of language 1, else any non-empty name, else
    // the value's own.
    QString lireNomValeur(qint64 idLangue) const;

    // "ValeurAttribut(id: 5, idGroupe: 1, nom: Rouge)"
    QString toString() const;

    friend bool operator==(const ValeurAttribut&, const ValeurAttribut&) = default;
};

size_t qHash(const ValeurAttribut& valeur, size_t graine = 0) noexcept;

struct GroupeAttribut {
    qint64 idGroupeAttribut = 0;
    QString nomGroupe;
    QString nomPublicGroupe;
    QList<AttributGroupeLangue> languesGroupe;
    bool estGroupeCouleur = false;
    QString typeGroupe;               // "select", "radio" or "color"
    qint64 positionGroupe = 0;
    QList<ValeurAttribut> valeurs;
    DateHeure dateCreation;
    QList<qint64> shopIds;

    struct Changements {
        std::optional<qint64> idGroupeAttribut;
        std::optional<QString> nomGroupe;
        std::optional<QString> nomPublicGroupe;
        std::optional<QList<AttributGroupeLangue>> languesGroupe;
        std::optional<bool> estGroupeCouleur;
        std::optional<QString> typeGroupe;
        std::optional<qint64> positionGroupe;
        std::optional<QList<ValeurAttribut>> valeurs;
        std::optional<DateHeure> dateCreation;
        std::optional<QList<qint64>> shopIds;
    };
    GroupeAttribut copyWith(const Changements& c) const;

    // The (public) name of the record of the language, even empty; else the group's own.
    QString lireNomGroupe(qint64 idLangue) const;
    QString lireNomPublicGroupe(qint64 idLangue) const;

    // "GroupeAttribut(id: 1, nom: Size, type: select)"
    QString toString() const;

    friend bool operator==(const GroupeAttribut&, const GroupeAttribut&) = default;
};

size_t qHash(const GroupeAttribut& valeur, size_t graine = 0) noexcept;
