#pragma once
// Small rules shared by the entity state holders: the time stamp of a loaded state and the
// text form of a field's new value.
#include "plateforme/date_heure.h"

#include <QString>
#include <QVariant>
#include <optional>

// The local time now, always later than the one returned before: two loaded states built one
// after the other never compare equal, even within the same microsecond.
DateHeure horodatageEtat();

// A field's value as the services take it: "true" or "false" for a boolean, the decimal digits
// of a number, the ids joined by commas for a list (a shop list), the text otherwise.
QString texteValeurChamp(const QVariant& valeur);
std::optional<QString> texteValeurChamp(const std::optional<QVariant>& valeur);
