#pragma once
// Lenient readers shared by every entity's row map: values come from SQLite, MySQL, JSON or
// import files, so an integer may arrive as text, a flag as "1", a date as text or seconds.
#include "config/exceptions.h"
#include "entites/vue_ligne.h"
#include "plateforme/date_heure.h"
#include "plateforme/map_ordonnee.h"

#include <QString>
#include <QVariant>
#include <optional>

namespace lecture {

// True when the value is missing or NULL.
bool estNul(const QVariant& valeur);
// True when the value is missing, NULL, or an empty text.
bool estVide(const QVariant& valeur);
// True when the value holds an integer of any width; a flag, a real or a text is not one.
bool estTypeEntier(const QVariant& valeur);
// True when the value holds an integer or a real number.
bool estTypeNombre(const QVariant& valeur);

// An integer, or a text holding a decimal integer; anything else (empty, real, other text) gives nothing.
std::optional<qint64> entierStrict(const QVariant& valeur);
// entierStrict, else the default.
qint64 entier(const QVariant& valeur, qint64 defaut = 0);
// A 1/0 flag read as a lenient integer: true exactly for 1; an empty value gives the default.
bool drapeauEntier(const QVariant& valeur, bool defaut = false);
// An integer or real number, or a text holding one (a decimal point); else nothing.
std::optional<double> reelOptionnel(const QVariant& valeur);
// The text of a value; the empty text when missing or NULL.
QString texte(const QVariant& valeur);
// An ISO-8601 text read leniently (DateHeure::lire) or a DateHeure value; nothing otherwise.
std::optional<DateHeure> date(const QVariant& valeur);

// Writers: NULL for an absent value.
QVariant ecrire(const std::optional<QString>& valeur);
QVariant ecrire(const std::optional<qint64>& valeur);
QVariant ecrire(const std::optional<double>& valeur);
QVariant ecrire(const std::optional<DateHeure>& valeur); // ISO-8601 text
inline int ecrire(bool valeur) { return valeur ? 1 : 0; }

// The shop's flag reading: NULL gives the default, a boolean is kept, an integer is true
// exactly when it is 1, a text when it is "true" in any case or "1"; any other kind the default.
bool booleenShop(const QVariant& valeur, bool defaut);
// The text of a flag as the shop and the edit screens write it: "true" in any case, or "1".
bool estTexteVrai(const QString& texte);
// True exactly when the value is the number 1 (integer or real); a flag or the text "1" is not.
bool vautUn(const QVariant& valeur);
// The shop's zero dates ("0000-00-00", "0000-00-00 00:00:00"): no date at all.
bool estDateZero(const QVariant& valeur);

// A column of a row read for its kind. Missing or NULL columns give the default (or nothing);
// a present value that cannot be read as that kind raises ErreurTypeValeur. Integers accept
// any integer kind or a decimal text, reals any number or a numeric text, texts a text or a
// number; the empty text counts as missing for numbers.
qint64 colonneEntier(const VueLigne& ligne, const QString& cle, qint64 defaut = 0);
std::optional<qint64> colonneEntierOptionnel(const VueLigne& ligne, const QString& cle);
qint64 colonneEntierRequis(const VueLigne& ligne, const QString& cle);
double colonneReel(const VueLigne& ligne, const QString& cle, double defaut = 0.0);
QString colonneTexte(const VueLigne& ligne, const QString& cle);             // "" when missing
std::optional<QString> colonneTexteOptionnel(const VueLigne& ligne, const QString& cle); // "" stays ""
QString colonneTexteRequis(const VueLigne& ligne, const QString& cle);
// booleenShop on a column of a row.
bool colonneBooleenShop(const VueLigne& ligne, const QString& cle, bool defaut);
// An ISO-8601 text (nothing when it does not read) or a date-time value; another kind fails.
std::optional<DateHeure> colonneDate(const VueLigne& ligne, const QString& cle);
// colonneDate, but nothing for the shop's zero dates (an unknown birthday, an order not yet
// invoiced or delivered).
std::optional<DateHeure> colonneDateSaufZero(const VueLigne& ligne, const QString& cle);
// colonneDate, else the current local time.
DateHeure colonneDateOuMaintenant(const VueLigne& ligne, const QString& cle);
// colonneDate for a column whose text must read: missing, NULL or "" give nothing, a text
// that does not read raises ErreurTypeValeur (date).
std::optional<DateHeure> colonneDateValide(const VueLigne& ligne, const QString& cle);
// colonneDateValide for a column that must be present.
DateHeure colonneDateRequise(const VueLigne& ligne, const QString& cle);

// "20.0", "19.9": the shortest text that reads back as the same value, with a decimal point.
QString texteReel(double valeur);
QString texteBooleen(bool valeur);              // "true" / "false"
QString texteOuNull(const std::optional<QString>& valeur); // the word null when absent

// copyWith: a given value replaces the field, an omitted one keeps it.
template <typename T, typename U>
void remplacer(T& champ, const std::optional<U>& valeur)
{
    if (valeur)
        champ = *valeur;
}

} // namespace lecture

// A row value of the wrong kind for its column, or a required column missing. The text names
// the column only: row values may be secrets.
class ErreurTypeValeur : public ExceptionQuorbelin {
public:
    enum class Attendu { entier, reel, texte, date, presence };
    ErreurTypeValeur(QString colonne, Attendu attendu) : _colonne(std::move(colonne)), _attendu(attendu) {}
    const QString& colonne() const { return _colonne; }
    Attendu attendu() const { return _attendu; }
    QString texte() const override;

private:
    QString _colonne;
    Attendu _attendu;
};
