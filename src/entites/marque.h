#pragma once
// A brand of the shop (the shop's manufacturer) with its texts per language and its shops.
#include "plateforme/date_heure.h"
#include "plateforme/map_ordonnee.h"

#include <QList>
#include <QString>
#include <optional>

struct MarqueLangue {
    qint64 idMarque = 0;
    qint64 idLangue = 1;
    std::optional<QString> description;
    std::optional<QString> descriptionCourte;
    std::optional<QString> metaTitre;
    std::optional<QString> metaMotsCles;
    std::optional<QString> metaDescription;

    // A row of ps_manufacturer_lang; a missing language is language 1.
    static MarqueLangue depuisMap(const Ligne& ligne);

    // "MarqueLangue(idMarque: 2, idLangue: 1, description: null)"
    QString toString() const;

    friend bool operator==(const MarqueLangue&, const MarqueLangue&) = default;
};

size_t qHash(const MarqueLangue& valeur, size_t graine = 0) noexcept;

struct Marque {
    qint64 idMarque = 0;
    QString nom;
    std::optional<QString> description;   // in the language it was read in
    bool active = false;
    DateHeure dateCreation;
    std::optional<DateHeure> dateModification;
    QList<MarqueLangue> langues;
    QList<qint64> shopIds;

    struct Changements {
        std::optional<qint64> idMarque;
        std::optional<QString> nom;
        std::optional<QString> description;
        std::optional<bool> active;
        std::optional<DateHeure> dateCreation;
        std::optional<DateHeure> dateModification;
        std::optional<QList<MarqueLangue>> langues;
        std::optional<QList<qint64>> shopIds;
    };
    Marque copyWith(const Changements& c) const;

    // A row of ps_manufacturer; translations and shops come out empty (the cache adds them).
    static Marque depuisMap(const Ligne& ligne);
    // id_manufacturer, name, active, date_add, date_upd.
    Ligne versMap() const;

    // The record of the language, else the first record, else "". The description falls back
    // on the brand's own before "".
    QString lireDescription(qint64 idLangue) const;
    QString lireDescriptionCourte(qint64 idLangue) const;
    QString lireMetaTitre(qint64 idLangue) const;
    QString lireMetaMotsCles(qint64 idLangue) const;
    QString lireMetaDescription(qint64 idLangue) const;

    // "Marque(id: 2, nom: Acme, active: true)"
    QString toString() const;

    friend bool operator==(const Marque&, const Marque&) = default;
};

size_t qHash(const Marque& valeur, size_t graine = 0) noexcept;
