#pragma once
// A tax rules group of the shop, as cached in `ps_tax_rules_group`.
#include "plateforme/date_heure.h"
#include "plateforme/map_ordonnee.h"

#include <QString>
#include <optional>

struct GroupeTaxes {
    qint64 id = 0;
    QString nom;
    bool active = false;
    std::optional<double> taux;        // percent, when known
    DateHeure dateAdd;
    std::optional<DateHeure> dateUpd;

    static GroupeTaxes depuisMap(const Ligne& ligne);
    Ligne versMap() const;

    // "GroupeTaxes(id: 1, nom: FR 20%, taux: 20.0%, actif: true)"; "N/A%" without a rate.
    QString toString() const;

    friend bool operator==(const GroupeTaxes&, const GroupeTaxes&) = default;
};
