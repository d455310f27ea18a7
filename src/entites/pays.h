#pragma once
// A country of the shop, as cached in `ps_country`, with its names per language.
#include "plateforme/date_heure.h"
#include "plateforme/map_ordonnee.h"

#include <QList>
#include <QString>

// The name of a country in one language (a row of `ps_country_lang`).
struct PaysLangue {
    qint64 idPays = 0;
    qint64 idLangue = 0;
    QString nom;

    static PaysLangue depuisMap(const Ligne& ligne);

    // "PaysLangue(idPays: 8, idLangue: 1, nom: France)"
    QString toString() const;

    friend bool operator==(const PaysLangue&, const PaysLangue&) = default;
};

struct Pays {
    qint64 idPays = 0;
    qint64 idZone = 0;
    qint64 idCurrency = 0;
    QString isoCode;
    qint64 callPrefix = 0;
    bool actif = false;
    bool containsStates = false;
    bool needIdentificationNumber = false;
    bool needZipCode = true;
    QString zipCodeFormat;
    bool displayTaxLabel = true;
    DateHeure dateAdd;
    DateHeure dateUpd;
    QString nom;                 // in the language the cache joined (read only)
    QList<PaysLangue> langues;   // filled by the shop readers only

    // Only `id_country` is required; a missing date is the moment of reading, a missing
    // `need_zip_code` or `display_tax_label` reads as true, other missing flags as false.
    static Pays depuisMap(const Ligne& ligne);
    // Thirteen columns; the name lives in the per-language rows.
    Ligne versMap() const;

    // "Pays(id: 8, nom: France, code: FR, actif: true)"
    QString toString() const;

    friend bool operator==(const Pays&, const Pays&) = default;
};
