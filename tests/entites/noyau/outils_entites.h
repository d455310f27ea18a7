#pragma once
// Helpers shared by the entity tests of this folder.
#include "plateforme/date_heure.h"
#include "plateforme/map_ordonnee.h"

#include <QString>
#include <QVariant>
#include <cstdlib>

// A copy of the row with one column set.
inline Ligne avec(Ligne ligne, const QString& cle, const QVariant& valeur)
{
    ligne.inserer(cle, valeur);
    return ligne;
}

// Within five seconds of now, for dates that a reader fills with the current time.
inline bool procheDeMaintenant(const DateHeure& date)
{
    return std::abs(date.microsecondesJusqua(DateHeure::maintenant())) < 5'000'000;
}
