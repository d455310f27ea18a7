#pragma once
// A language of the shop, as cached in `ps_lang`. Read-only reference data.
#include "plateforme/date_heure.h"
#include "plateforme/map_ordonnee.h"

#include <QString>

struct Langue {
    qint64 idLangue = 0;
    QString nom;
    QString isoCode;
    QString languageCode;
    bool active = false;
    bool estParDefaut = false;   // language 1 when read from the cache
    QString direction;           // "rtl" or "ltr"
    QString dateFormatLite;
    QString dateFormatFull;
    DateHeure dateAjout;         // moment the record was built; not stored

    // Every column is required; `dateAjout` is the moment of reading.
    static Langue depuisMap(const Ligne& ligne);
    // Nine columns; the language code is written twice, as `language_code` and `locale`.
    Ligne versMap() const;

    // "Langue(id: 1, nom: Français, iso: fr, actif: true, défaut: true)"
    QString toString() const;

    friend bool operator==(const Langue&, const Langue&) = default;
};
