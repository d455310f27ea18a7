/*
 * Turns loosely typed row values into integers, reals, texts, flags and dates, and writes optional
 * values back as QVariant. The value readers answer with nothing or a default when a value does
 * not fit. The column readers build on them, and those for numbers, texts and dates throw
 * ErreurTypeValeur, with the column's name, for a present value of the wrong kind. A row that
 * offers raw values is read by its kind first, and what that does not settle goes to the helpers
 * used for QVariant values. No state is kept between calls.
 */
#include "entites/lecture_valeurs.h"

#include "plateforme/traductions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

namespace lecture {

namespace {

// The readers run once per column of every cached row: each asks the value's type once and
// reads a text in place rather than through a conversion.
bool typeEntier(int type)
{
    // Bool is left out on purpose of this list's callers: entierStrict gives nothing for a flag,
    // and entierDeColonne throws for one.
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool typeNombre(int type)
{
    return typeEntier(type) || type == QMetaType::Double || type == QMetaType::Float;
}

bool typeTexte(int type)
{
    return type == QMetaType::QString || type == QMetaType::QByteArray;
}

// The text a QString value holds, without a copy.
const QString& texteEnPlace(const QVariant& valeur)
{
    // The cast is valid only for a value whose type is QString, so callers test the type first.
    // The reference lives no longer than the value it was taken from.
    return *static_cast<const QString*>(valeur.constData());
}

// The text of a QString or QByteArray value.
QString texteDeValeur(const QVariant& valeur, int type)
{
    return type == QMetaType::QString ? texteEnPlace(valeur) : valeur.toString();
}

// A decimal as the shop writes it, digits with an optional minus and point ("12.500000"), read
// without QString::toDouble's locale machinery (thousands of instructions a number, a dozen
// numbers a product). Both round correctly, so the result is the same double; anything else
// (exponent, "+", ".5", "inf", other digits) is left to QString::toDouble.
std::optional<double> decimalSimple(QStringView texte)
{
    constexpr qsizetype longueurMax = 40;
    if (texte.isEmpty() || texte.size() > longueurMax)
        return std::nullopt;
    char ascii[longueurMax];
    bool point = false;
    bool chiffreAvant = false;
    bool chiffreApres = false;
    // Checks the form and copies in one pass. "-12.5" passes; "1-2" stops at the minus, which may
    // stand only at index 0, and "1.2.3" stops at the second point.
    for (qsizetype i = 0; i < texte.size(); ++i) {
        const char16_t c = texte.at(i).unicode();
        if (c >= u'0' && c <= u'9')
            (point ? chiffreApres : chiffreAvant) = true;
        else if (c == u'.' && !point)
            point = true;
        else if (c != u'-' || i != 0)
            return std::nullopt;
        // Only digits, a point or a minus reach this line, so narrowing to char loses nothing.
        ascii[i] = static_cast<char>(c);
    }
    // Digits are required before the point, and after it when there is one: "-", "5." and "-.5"
    // all leave here.
    if (!chiffreAvant || (point && !chiffreApres))
        return std::nullopt;
    double d = 0.0;
    const auto [fin, erreur] = std::from_chars(ascii, ascii + texte.size(), d);
    // The whole text must be consumed; a number too large or too small for a double also reports
    // an error and goes to the slower reader.
    if (erreur != std::errc() || fin != ascii + texte.size())
        return std::nullopt;
    return d;
}

} // namespace

bool estNul(const QVariant& valeur)
{
    // A value never set is null as well.
    return valeur.isNull();
}

bool estVide(const QVariant& valeur)
{
    if (estNul(valeur))
        return true;
    return valeur.typeId() == QMetaType::QString && texteEnPlace(valeur).isEmpty();
}

bool estTypeEntier(const QVariant& valeur)
{
    return typeEntier(valeur.typeId());
}

bool estTypeNombre(const QVariant& valeur)
{
    return typeNombre(valeur.typeId());
}

std::optional<qint64> entierStrict(const QVariant& valeur)
{
    // Emptiness is settled before the type, so that "" gives nothing without a parsing attempt.
    if (estVide(valeur))
        return std::nullopt;
    const int type = valeur.typeId();
    if (typeEntier(type))
        return valeur.toLongLong();
    if (!typeTexte(type))
        return std::nullopt;
    bool ok = false;
    // Surrounding spaces are dropped, so " 42 " reads as 42. "4.0" and a number beyond 64 bits
    // leave ok false and give nothing.
    const qint64 n = texteDeValeur(valeur, type).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// An unreadable text gives the default just as an empty one does, without any error: "abc" with
// default 7 gives 7. Use colonneEntier where a bad value must be reported.
qint64 entier(const QVariant& valeur, qint64 defaut)
{
    return entierStrict(valeur).value_or(defaut);
}

bool drapeauEntier(const QVariant& valeur, bool defaut)
{
    // The default travels as 1 or 0 through the same comparison. With a default of true, "abc"
    // gives true, but "2" reads as an integer and gives false.
    return entier(valeur, defaut ? 1 : 0) == 1;
}

std::optional<double> reelOptionnel(const QVariant& valeur)
{
    if (estVide(valeur))
        return std::nullopt;
    const int type = valeur.typeId();
    if (type == QMetaType::Double)
        return *static_cast<const double*>(valeur.constData());
    if (typeNombre(type))
        return valeur.toDouble();
    if (!typeTexte(type))
        return std::nullopt;
    if (type == QMetaType::QString) {
        if (const std::optional<double> d = decimalSimple(QStringView(texteEnPlace(valeur)).trimmed()))
            return d;
    }
    bool ok = false;
    const double d = texteDeValeur(valeur, type).trimmed().toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

QString texte(const QVariant& valeur)
{
    if (estNul(valeur))
        return {};
    return valeur.toString();
}

// More tolerant than dateDeColonne: a kind that is neither a DateHeure nor a QDateTime is turned
// into text and tried, where the column reader throws.
std::optional<DateHeure> date(const QVariant& valeur)
{
    if (estVide(valeur))
        return std::nullopt;
    if (valeur.canConvert<DateHeure>() && valeur.typeId() == qMetaTypeId<DateHeure>())
        return valeur.value<DateHeure>();
    if (valeur.typeId() == QMetaType::QDateTime)
        return DateHeure::depuisQDateTime(valeur.toDateTime());
    return DateHeure::lire(valeur.toString());
}

QVariant ecrire(const std::optional<QString>& valeur)
{
    // An empty QVariant is what estNul reports as null, so an absent value written here reads back
    // as absent.
    return valeur ? QVariant(*valeur) : QVariant();
}

QVariant ecrire(const std::optional<qint64>& valeur)
{
    return valeur ? QVariant(*valeur) : QVariant();
}

QVariant ecrire(const std::optional<double>& valeur)
{
    return valeur ? QVariant(*valeur) : QVariant();
}

QVariant ecrire(const std::optional<DateHeure>& valeur)
{
    return valeur ? QVariant(valeur->versIso8601()) : QVariant();
}

// The default covers only null and kinds not handled here. With a default of true, the integer 2
// and the text "yes" are still false, while the real 1.0 gives the default.
bool booleenShop(const QVariant& valeur, bool defaut)
{
    if (estNul(valeur))
        return defaut;
    const int type = valeur.typeId();
    if (type == QMetaType::Bool)
        return valeur.toBool();
    if (typeEntier(type))
        return valeur.toLongLong() == 1;
    if (typeTexte(type)) {
        return estTexteVrai(texteDeValeur(valeur, type));
    }
    return defaut;
}

bool estTexteVrai(const QString& texte)
{
    // The text is not trimmed, so " 1" is false here although entierStrict would read it as 1.
    return texte.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || texte == QLatin1String("1");
}

bool vautUn(const QVariant& valeur)
{
    if (estNul(valeur))
        return false;
    if (estTypeEntier(valeur))
        return valeur.toLongLong() == 1;
    if (estTypeNombre(valeur))
        return valeur.toDouble() == 1.0;
    return false;
}

bool estDateZero(const QVariant& valeur)
{
    if (estNul(valeur))
        return false;
    const int type = valeur.typeId();
    // Only the start is compared, so one test covers the zero date with or without a time.
    return typeTexte(type) && texteDeValeur(valeur, type).startsWith(QLatin1String("0000-00-00"));
}

namespace {

// The column readers work on the value, looked up once: a statement view builds it on each look-up.
std::optional<qint64> entierDeColonne(const QVariant& valeur, const QString& cle)
{
    // Empty values must leave first: after this test, nothing from entierStrict can only mean an
    // unreadable value, which is an error.
    if (estVide(valeur))
        return std::nullopt;
    if (auto n = entierStrict(valeur))
        return n;
    throw ErreurTypeValeur(cle, ErreurTypeValeur::Attendu::entier);
}

std::optional<QString> texteDeColonne(const QVariant& valeur, const QString& cle)
{
    if (estNul(valeur))
        return std::nullopt;
    const int type = valeur.typeId();
    if (typeTexte(type))
        return texteDeValeur(valeur, type);
    // Numbers are accepted as texts, so 12 gives "12"; a flag or a date falls to the throw below.
    if (typeNombre(type))
        return valeur.toString();
    throw ErreurTypeValeur(cle, ErreurTypeValeur::Attendu::texte);
}

// Only a wrong kind throws. A text that DateHeure::lire cannot read comes back as nothing, and
// dateValideDeColonne relies on this to raise its own error.
std::optional<DateHeure> dateDeColonne(const QVariant& valeur, const QString& cle)
{
    if (estNul(valeur))
        return std::nullopt;
    const int type = valeur.typeId();
    if (typeTexte(type))
        return DateHeure::lire(texteDeValeur(valeur, type));
    if (valeur.typeId() == qMetaTypeId<DateHeure>())
        return valeur.value<DateHeure>();
    if (valeur.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = valeur.toDateTime();
        return dt.isValid() ? std::optional<DateHeure>(DateHeure::depuisQDateTime(dt)) : std::nullopt;
    }
    throw ErreurTypeValeur(cle, ErreurTypeValeur::Attendu::date);
}

std::optional<DateHeure> dateValideDeColonne(const QVariant& valeur, const QString& cle)
{
    if (estVide(valeur))
        return std::nullopt;
    // With empty values already gone, nothing here means a text that did not read or an invalid
    // QDateTime, and both become an error.
    if (auto d = dateDeColonne(valeur, cle))
        return d;
    throw ErreurTypeValeur(cle, ErreurTypeValeur::Attendu::date);
}

} // namespace

// The row readers below take a statement's value straight when its kind settles the result
// (NULL, an integer, a real, a text where a text is read) and hand every other kind, as the
// QVariant a row map would hold, to the same readers as the row maps: both roads give the
// same values and the same errors.
using Sorte = ValeurBrute::Sorte;

std::optional<qint64> colonneEntierOptionnel(const VueLigne& ligne, const QString& cle)
{
    if (ligne.aValeursBrutes()) {
        const ValeurBrute v = ligne.valeurBrute(cle);
        if (v.sorte == Sorte::nulle)
            return std::nullopt;
        if (v.sorte == Sorte::entier)
            return v.entier;
        // Texts arrive here too, so a raw "42" is parsed by the same rules as one from a row map.
        return entierDeColonne(v.variant(), cle);
    }
    return entierDeColonne(ligne.valeur(cle), cle);
}

qint64 colonneEntier(const VueLigne& ligne, const QString& cle, qint64 defaut)
{
    return colonneEntierOptionnel(ligne, cle).value_or(defaut);
}

// An empty text raises presence, since it counts as missing, whereas "abc" raises entier from the
// inner reader before this function can test for absence.
qint64 colonneEntierRequis(const VueLigne& ligne, const QString& cle)
{
    if (auto n = colonneEntierOptionnel(ligne, cle))
        return *n;
    throw ErreurTypeValeur(cle, ErreurTypeValeur::Attendu::presence);
}

namespace {

// Same order as entierDeColonne: empty gives the default, and only then is a failed reading an
// error.
double reelDeColonne(const QVariant& valeur, const QString& cle, double defaut)
{
    if (estVide(valeur))
        return defaut;
    if (auto d = reelOptionnel(valeur))
        return *d;
    throw ErreurTypeValeur(cle, ErreurTypeValeur::Attendu::reel);
}

} // namespace

double colonneReel(const VueLigne& ligne, const QString& cle, double defaut)
{
    if (ligne.aValeursBrutes()) {
        const ValeurBrute v = ligne.valeurBrute(cle);
        switch (v.sorte) {
        case Sorte::nulle:
            return defaut;
        case Sorte::entier:
            // Integers are exact in a double up to 2^53; larger ones are rounded.
            return static_cast<double>(v.entier);
        case Sorte::reel:
            return v.reel;
        default:
            return reelDeColonne(v.variant(), cle, defaut);
        }
    }
    return reelDeColonne(ligne.valeur(cle), cle, defaut);
}

std::optional<QString> colonneTexteOptionnel(const VueLigne& ligne, const QString& cle)
{
    if (ligne.aValeursBrutes()) {
        const ValeurBrute v = ligne.valeurBrute(cle);
        if (v.sorte == Sorte::nulle)
            return std::nullopt;
        if (v.sorte == Sorte::texte)
            return v.textePartage();
        return texteDeColonne(v.variant(), cle);
    }
    return texteDeColonne(ligne.valeur(cle), cle);
}

// Absent and empty texts become alike here; call colonneTexteOptionnel to tell them apart. A wrong
// kind still throws.
QString colonneTexte(const VueLigne& ligne, const QString& cle)
{
    return colonneTexteOptionnel(ligne, cle).value_or(QString());
}

// Only absence is refused: an empty text is returned as is, unlike in colonneEntierRequis.
QString colonneTexteRequis(const VueLigne& ligne, const QString& cle)
{
    if (auto t = colonneTexteOptionnel(ligne, cle))
        return *t;
    throw ErreurTypeValeur(cle, ErreurTypeValeur::Attendu::presence);
}

bool colonneBooleenShop(const VueLigne& ligne, const QString& cle, bool defaut)
{
    if (ligne.aValeursBrutes()) {
        const ValeurBrute v = ligne.valeurBrute(cle);
        // These cases repeat the rules of booleenShop for raw values, so a change to one must be
        // made in both. Nothing here throws for a kind it does not know.
        switch (v.sorte) {
        case Sorte::nulle:
            return defaut;
        case Sorte::entier:
            return v.entier == 1;
        case Sorte::texte:
            return estTexteVrai(v.texte());
        default:
            return booleenShop(v.variant(), defaut);
        }
    }
    return booleenShop(ligne.valeur(cle), defaut);
}

namespace {

// A date column's value as a row map would hold it: a statement's text is read in place,
// other kinds go through the row maps' reader.
std::optional<DateHeure> dateDeLigne(const VueLigne& ligne, const QString& cle, bool saufZero)
{
    if (ligne.aValeursBrutes()) {
        const ValeurBrute v = ligne.valeurBrute(cle);
        if (v.sorte == Sorte::nulle)
            return std::nullopt;
        if (v.sorte == Sorte::texte) {
            if (saufZero && QLatin1StringView(v.donnees, v.taille).startsWith(QLatin1String("0000-00-00")))
                return std::nullopt;
            // A cache list reads its dates by the ten thousand: an ASCII text of a date's length
            // is widened in place rather than decoded into a string of its own.
            char16_t large[40];
            // The length test keeps the copy within the buffer, and the ASCII test makes each byte
            // equal to its UTF-16 unit. "2024-05-01 10:00:00" takes 19 of the 40 places; other
            // texts are decoded by v.texte().
            if (v.taille <= qsizetype(std::size(large))
                && std::all_of(v.donnees, v.donnees + v.taille, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
                std::copy(v.donnees, v.donnees + v.taille, large);
                return DateHeure::lire(QStringView(large, v.taille));
            }
            return DateHeure::lire(v.texte());
        }
        const QVariant valeur = v.variant();
        return saufZero && estDateZero(valeur) ? std::nullopt : dateDeColonne(valeur, cle);
    }
    const QVariant valeur = ligne.valeur(cle);
    // The zero test runs before the reading, so a zero date never reaches DateHeure::lire when
    // saufZero is set.
    return saufZero && estDateZero(valeur) ? std::nullopt : dateDeColonne(valeur, cle);
}

} // namespace

std::optional<DateHeure> colonneDate(const VueLigne& ligne, const QString& cle)
{
    return dateDeLigne(ligne, cle, false);
}

std::optional<DateHeure> colonneDateSaufZero(const VueLigne& ligne, const QString& cle)
{
    return dateDeLigne(ligne, cle, true);
}

// The current time also replaces a text that does not read, not just a missing one; a wrong kind
// still throws. Two calls on such a row can therefore give different dates.
DateHeure colonneDateOuMaintenant(const VueLigne& ligne, const QString& cle)
{
    if (auto d = colonneDate(ligne, cle))
        return *d;
    return DateHeure::maintenant();
}

std::optional<DateHeure> colonneDateValide(const VueLigne& ligne, const QString& cle)
{
    // Always goes through the QVariant, even for a row with raw values, so that the empty text is
    // recognised by estVide.
    return dateValideDeColonne(ligne.valeur(cle), cle);
}

DateHeure colonneDateRequise(const VueLigne& ligne, const QString& cle)
{
    if (auto d = colonneDateValide(ligne, cle))
        return *d;
    throw ErreurTypeValeur(cle, ErreurTypeValeur::Attendu::presence);
}

QString texteReel(double valeur)
{
    // NaN and the infinities leave first, as the point test below would otherwise add ".0" to
    // them.
    if (std::isnan(valeur))
        return QStringLiteral("NaN");
    if (std::isinf(valeur))
        return valeur > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // The 'f' format writes no exponent, so a missing point means a whole number: 20 gives "20"
    // and then "20.0", while 19.9 is left alone.
    QString t = QString::number(valeur, 'f', QLocale::FloatingPointShortest);
    if (!t.contains(QLatin1Char('.')))
        t += QLatin1String(".0");
    return t;
}

QString texteBooleen(bool valeur)
{
    return valeur ? QStringLiteral("true") : QStringLiteral("false");
}

// An absent value and the text "null" come out alike, so the result is for display and cannot be
// read back.
QString texteOuNull(const std::optional<QString>& valeur)
{
    return valeur ? *valeur : QStringLiteral("null");
}

} // namespace lecture

QString ErreurTypeValeur::texte() const
{
    switch (_attendu) {
    case Attendu::entier:
        return traduire(QStringLiteral("erreurs.colonne.entier_attendu"), {{QStringLiteral("colonne"), _colonne}});
    case Attendu::reel:
        return traduire(QStringLiteral("erreurs.colonne.nombre_attendu"), {{QStringLiteral("colonne"), _colonne}});
    case Attendu::texte:
        return traduire(QStringLiteral("erreurs.colonne.texte_attendu"), {{QStringLiteral("colonne"), _colonne}});
    case Attendu::date:
        return traduire(QStringLiteral("erreurs.colonne.date_attendue"), {{QStringLiteral("colonne"), _colonne}});
    // Leaves the switch for the final return, which also gives the function a result on every
    // path.
    case Attendu::presence:
        break;
    }
    return traduire(QStringLiteral("erreurs.colonne.manquante"), {{QStringLiteral("colonne"), _colonne}});
}

