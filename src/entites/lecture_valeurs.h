#pragma once
// Lenient readers shared by every entity's row map: values come from SQLite, MySQL, JSON or
// import files, so an integer may arrive as text, a flag as "1", a date as text or seconds.
#include "plateforme/date_heure.h"

#include <QString>
#include <QVariant>
#include <optional>

namespace lecture {

// True when the value is missing, NULL, or an empty text.
bool estVide(const QVariant& valeur);

// An integer, or a text holding a decimal integer; anything else (empty, real, other text) gives nothing.
std::optional<qint64> entierStrict(const QVariant& valeur);
// entierStrict, else the default.
qint64 entier(const QVariant& valeur, qint64 defaut = 0);
// An integer or real number, or a text holding one (a decimal point); else nothing.
std::optional<double> reelOptionnel(const QVariant& valeur);
double reel(const QVariant& valeur, double defaut = 0.0);
// A flag: true for 1 / "1" / true / "true"; false for 0 / "0" / false / "false"; the default otherwise.
bool booleen(const QVariant& valeur, bool defaut = false);
// The text of a value; the empty text when missing or NULL.
QString texte(const QVariant& valeur);
// The text of a value; nothing when missing, NULL or empty.
std::optional<QString> texteOptionnel(const QVariant& valeur);
// An ISO-8601 text read leniently (DateHeure::lire) or a DateHeure value; nothing otherwise.
std::optional<DateHeure> date(const QVariant& valeur);

// Writers: NULL for an absent value.
QVariant ecrire(const std::optional<QString>& valeur);
QVariant ecrire(const std::optional<qint64>& valeur);
QVariant ecrire(const std::optional<double>& valeur);
QVariant ecrire(const std::optional<DateHeure>& valeur); // ISO-8601 text
inline int ecrire(bool valeur) { return valeur ? 1 : 0; }

} // namespace lecture
