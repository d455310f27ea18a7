/*
 * Holds an instant as microseconds since 1970 with a flag saying whether its calendar fields are
 * read in UTC or in the system time zone. Calendar fields become an instant through a day count,
 * minus the local offset when they are a wall clock reading; champsDe makes the opposite trip each
 * time a field is asked for. Text goes through a quick reader first, then a regular expression,
 * and both fill the same structure before the shared conversion. Additions stop at the ends of the
 * 64-bit range instead of wrapping.
 */
#include "plateforme/date_heure.h"

#include <QHashFunctions>
#include <QRegularExpression>
#include <QVariant>
#include <chrono>
#include <ctime>
#include <limits>

namespace {

constexpr std::int64_t usParSeconde = 1000000;
constexpr std::int64_t secondesParJour = 86400;

// Rounds toward minus infinity, where C++ division rounds toward zero, so that instants before
// 1970 land in the right day. One second before the epoch, -1 / 86400 gives 0 but this gives -1,
// and modPlancher gives 86399, the last second of that day.
constexpr std::int64_t divPlancher(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
constexpr std::int64_t modPlancher(std::int64_t a, std::int64_t b) { return a - divPlancher(a, b) * b; }

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12, day 1..31).
constexpr std::int64_t joursDepuisCivil(std::int64_t a, int m, int j)
{
    // Years are counted from March, which puts the leap day at the very end. January and February
    // therefore belong to the year before: 2024-02-29 is day 365, counted from 0, of year 2023.
    a -= m <= 2;
    const std::int64_t ere = divPlancher(a, 400);
    const std::int64_t anDeEre = a - ere * 400;
    // From March on, month lengths repeat every five months for 153 days, so this integer formula
    // gives the days before a month without a table: April is month 1, and (153 + 2) / 5 = 31.
    const std::int64_t jourDeAn = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + j - 1;
    const std::int64_t jourDeEre = anDeEre * 365 + anDeEre / 4 - anDeEre / 100 + jourDeAn;
    // An era is 400 years, always 146097 days. The last constant moves day 0 from 0000-03-01 to
    // 1970-01-01: that date gives era 4 and day 135080, and 4 * 146097 + 135080 - 719468 = 0.
    return ere * 146097 + jourDeEre - 719468;
}

struct Civil {
    std::int64_t annee;
    int mois;
    int jour;
};

// Inverse of joursDepuisCivil, with the same eras and March-based years; a change to one must be
// mirrored in the other.
constexpr Civil civilDepuisJours(std::int64_t z)
{
    z += 719468;
    const std::int64_t ere = divPlancher(z, 146097);
    const std::int64_t jourDeEre = z - ere * 146097;
    // Takes the leap days out before dividing by 365. The last term matters only on the final day
    // of an era: 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give 400.
    const std::int64_t anDeEre = (jourDeEre - jourDeEre / 1460 + jourDeEre / 36524 - jourDeEre / 146096) / 365;
    const std::int64_t jourDeAn = jourDeEre - (365 * anDeEre + anDeEre / 4 - anDeEre / 100);
    const std::int64_t mp = (5 * jourDeAn + 2) / 153;
    const int jour = static_cast<int>(jourDeAn - (153 * mp + 2) / 5 + 1);
    const int mois = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February get back the year taken from them by the March-based count.
    return {anDeEre + ere * 400 + (mois <= 2), mois, jour};
}

// Microseconds of the calendar fields read as UTC; every field may be out of range.
std::int64_t microsecondesDesChamps(std::int64_t annee, std::int64_t mois, std::int64_t jour, std::int64_t heure,
                                    std::int64_t minute, std::int64_t seconde, std::int64_t microsecondes)
{
    // Months carry into the year, in both directions: month 14 of 2024 becomes February 2025, and
    // month 0 becomes December of the year before.
    const std::int64_t moisDepuisZero = mois - 1;
    annee += divPlancher(moisDepuisZero, 12);
    const int moisNormal = static_cast<int>(modPlancher(moisDepuisZero, 12)) + 1;
    // Counting from the first of the month lets the day overflow freely: day 0 is the last day of
    // the previous month, and 31 April is 1 May.
    const std::int64_t jours = joursDepuisCivil(annee, moisNormal, 1) + (jour - 1);
    const std::int64_t secondes = jours * secondesParJour + heure * 3600 + minute * 60 + seconde;
    return secondes * usParSeconde + microsecondes;
}

// Offset of the system time zone from UTC, in seconds, at the given instant.
std::int64_t decalageLocal(std::int64_t secondesUtc)
{
    const std::time_t t = static_cast<std::time_t>(secondesUtc);
    std::tm champs{};
    // When the system cannot convert the instant, local time is treated as UTC.
    if (!localtime_r(&t, &champs))
        return 0;
    return champs.tm_gmtoff;
}

// The instant whose local calendar reading is the given "wall clock" microseconds. The
// offset is looked up a second time at the first guess so that DST changes land right.
std::int64_t instantDepuisHeureMurale(std::int64_t murale)
{
    const std::int64_t secondes = divPlancher(murale, usParSeconde);
    // The wall clock is first looked up as if it were UTC. On the day Paris goes from +1 to +2 at
    // 01:00 UTC, a reading of 01:30 first finds +2; the second lookup, at 23:30 UTC the day
    // before, finds +1, and the result is the correct 00:30 UTC.
    const std::int64_t premier = decalageLocal(secondes);
    const std::int64_t second = decalageLocal(secondes - premier);
    return murale - second * usParSeconde;
}

struct Champs {
    std::int64_t annee;
    int mois, jour, heure, minute, seconde, microsecondes;
    int jourSemaine;
};

QString ecrireAnnee(std::int64_t annee)
{
    if (annee >= 0 && annee <= 9999)
        return QStringLiteral("%1").arg(annee, 4, 10, QLatin1Char('0'));
    // The sign is what lets lireToutesFormes read such years back: 10000 is written +010000, and
    // -5 is written -0005.
    const QString signe = annee < 0 ? QStringLiteral("-") : QStringLiteral("+");
    const std::int64_t absolu = annee < 0 ? -annee : annee;
    return signe + QStringLiteral("%1").arg(absolu, absolu <= 9999 ? 4 : 6, 10, QLatin1Char('0'));
}

// Writes `valeur` on `chiffres` digits, zeros in front, and gives the place after them.
char16_t* chiffresIso(char16_t* sortie, std::int64_t valeur, int chiffres)
{
    // Filled from the right. The value must not be negative, and digits that do not fit in the
    // width are lost.
    for (int i = chiffres - 1; i >= 0; --i, valeur /= 10)
        sortie[i] = char16_t(u'0' + valeur % 10);
    return sortie + chiffres;
}

Champs champsDe(std::int64_t us, bool utc)
{
    std::int64_t mural = us;
    // Shifts the instant by the local offset, so the rest of the method can split it as if it were
    // UTC.
    if (!utc)
        mural += decalageLocal(divPlancher(us, usParSeconde)) * usParSeconde;
    const std::int64_t secondes = divPlancher(mural, usParSeconde);
    const std::int64_t jours = divPlancher(secondes, secondesParJour);
    // Between 0 and 86399 even before 1970, thanks to the floor division, so the plain divisions
    // below are enough.
    const std::int64_t dansJour = secondes - jours * secondesParJour;
    const Civil c = civilDepuisJours(jours);
    Champs r;
    r.annee = c.annee;
    r.mois = c.mois;
    r.jour = c.jour;
    r.heure = static_cast<int>(dansJour / 3600);
    r.minute = static_cast<int>(dansJour / 60 % 60);
    r.seconde = static_cast<int>(dansJour % 60);
    // Holds the whole fraction, 0 to 999999; milliseconde() and microseconde() each return three
    // digits of it.
    r.microsecondes = static_cast<int>(mural - secondes * usParSeconde);
    // 1970-01-01 was a Thursday (4).
    r.jourSemaine = static_cast<int>(modPlancher(jours + 3, 7)) + 1;
    return r;
}

} // namespace

DateHeure DateHeure::maintenant() { return maintenantUtc().versLocale(); }

DateHeure DateHeure::maintenantUtc()
{
    const auto depuisEpoque = std::chrono::system_clock::now().time_since_epoch();
    return DateHeure(std::chrono::duration_cast<std::chrono::microseconds>(depuisEpoque).count(), true);
}

namespace {

// An addition overflows only when both operands have the same sign, so the sign of b tells which
// limit was crossed.
std::int64_t sommeBorneeDateHeure(std::int64_t a, std::int64_t b)
{
    std::int64_t somme = 0;
    if (__builtin_add_overflow(a, b, &somme))
        return b < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    return somme;
}

// The sign of a alone picks the limit, which requires a positive factor; both callers pass a
// positive constant.
std::int64_t produitBorneDateHeure(std::int64_t a, std::int64_t facteur)
{
    std::int64_t produit = 0;
    if (__builtin_mul_overflow(a, facteur, &produit))
        return a < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    return produit;
}

} // namespace

DateHeure DateHeure::ajouterMicrosecondes(std::int64_t us) const
{
    return DateHeure(sommeBorneeDateHeure(_us, us), _utc);
}

DateHeure DateHeure::ajouterSecondes(std::int64_t s) const
{
    return ajouterMicrosecondes(produitBorneDateHeure(s, usParSeconde));
}

DateHeure DateHeure::ajouterJours(std::int64_t j) const
{
    // A day is 86400 elapsed seconds, not a calendar day: across a clock change, the local hour of
    // the result shifts.
    return ajouterSecondes(produitBorneDateHeure(j, secondesParJour));
}

DateHeure DateHeure::depuisMicrosecondes(std::int64_t us, bool utc) { return DateHeure(us, utc); }
DateHeure DateHeure::depuisMillisecondes(std::int64_t ms, bool utc) { return DateHeure(ms * 1000, utc); }
DateHeure DateHeure::depuisSecondes(std::int64_t s, bool utc) { return DateHeure(s * usParSeconde, utc); }

DateHeure DateHeure::depuisQDateTime(const QDateTime& dt)
{
    // An invalid QDateTime gives the epoch.
    const std::int64_t ms = dt.isValid() ? dt.toMSecsSinceEpoch() : 0;
    // Only a Qt::UTC value keeps the UTC flag. One with a fixed offset or a named zone keeps its
    // instant, but its fields are then read in the system time zone.
    return DateHeure(ms * 1000, dt.timeSpec() == Qt::UTC);
}

DateHeure DateHeure::local(int annee, int mois, int jour, int heure, int minute, int seconde, int milliseconde,
                           int microseconde)
{
    const std::int64_t murale = microsecondesDesChamps(annee, mois, jour, heure, minute, seconde,
                                                       std::int64_t(milliseconde) * 1000 + microseconde);
    return DateHeure(instantDepuisHeureMurale(murale), false);
}

DateHeure DateHeure::utc(int annee, int mois, int jour, int heure, int minute, int seconde, int milliseconde,
                         int microseconde)
{
    return DateHeure(microsecondesDesChamps(annee, mois, jour, heure, minute, seconde,
                                            std::int64_t(milliseconde) * 1000 + microseconde),
                     true);
}

namespace {

// The fields of a date text, before they carry over.
struct ChampsLus {
    // Fields missing from the text stay at zero, so a date alone means midnight.
    std::int64_t annee = 0, mois = 0, jour = 0, heure = 0, minute = 0, seconde = 0, microsecondes = 0;
    bool zone = false; // "Z" or an offset: the value is UTC
    std::int64_t decalageSecondes = 0;
};

std::int64_t microsecondesDeFraction(QStringView fraction)
{
    std::int64_t us = 0;
    // Pads a short fraction with zeros and ignores digits past the sixth: "5" gives 500000 and
    // "1234567" gives 123456.
    for (int i = 0; i < 6; ++i)
        us = us * 10 + (i < fraction.size() ? fraction[i].unicode() - u'0' : 0);
    return us;
}

// The forms the shop and this program write ("2024-03-05", "2024-03-05 07:08:09",
// "2024-03-05T07:08:09.123Z", "…+02:00"), read without a regular expression: dates are read by
// the ten thousand in the cache's lists. Anything else is left to the full reader below.
std::optional<ChampsLus> lireFormeCourante(QStringView t)
{
    qsizetype i = 0;
    // On failure the position may have moved past some digits; each caller then gives up on the
    // text, so it is never used again.
    auto chiffres = [&t, &i](int n) -> std::optional<std::int64_t> {
        if (i + n > t.size())
            return std::nullopt;
        std::int64_t v = 0;
        for (int k = 0; k < n; ++k, ++i) {
            const char16_t c = t[i].unicode();
            if (c < u'0' || c > u'9')
                return std::nullopt;
            v = v * 10 + (c - u'0');
        }
        return v;
    };
    // Moves forward only on a match, so the result can be ignored for an optional separator.
    auto lettre = [&t, &i](char16_t c) {
        if (i < t.size() && t[i].unicode() == c) {
            ++i;
            return true;
        }
        return false;
    };

    ChampsLus c;
    const auto annee = chiffres(4);
    if (!annee || !lettre(u'-'))
        return std::nullopt;
    const auto mois = chiffres(2);
    if (!mois || !lettre(u'-'))
        return std::nullopt;
    const auto jour = chiffres(2);
    if (!jour)
        return std::nullopt;
    c.annee = *annee;
    c.mois = *mois;
    c.jour = *jour;
    if (i == t.size())
        return c;
    if (!lettre(u'T') && !lettre(u't') && !lettre(u' '))
        return std::nullopt;
    const auto heure = chiffres(2);
    if (!heure)
        return std::nullopt;
    c.heure = *heure;
    // Minutes, then seconds, then the fraction are optional, each one allowed only after the one
    // before.
    if (lettre(u':')) {
        const auto minute = chiffres(2);
        if (!minute)
            return std::nullopt;
        c.minute = *minute;
        if (lettre(u':')) {
            const auto seconde = chiffres(2);
            if (!seconde)
                return std::nullopt;
            c.seconde = *seconde;
            if (lettre(u'.') || lettre(u',')) {
                const qsizetype debut = i;
                while (i < t.size() && t[i].unicode() >= u'0' && t[i].unicode() <= u'9')
                    ++i;
                if (i == debut)
                    return std::nullopt;
                c.microsecondes = microsecondesDeFraction(t.sliced(debut, i - debut));
            }
        }
    }
    if (i == t.size())
        return c;
    lettre(u' ');
    if (lettre(u'Z') || lettre(u'z')) {
        c.zone = true;
    } else if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        const bool negatif = t[i] == u'-';
        ++i;
        const auto heures = chiffres(2);
        if (!heures)
            return std::nullopt;
        std::int64_t minutes = 0;
        if (i < t.size()) {
            lettre(u':');
            const auto m = chiffres(2);
            if (!m)
                return std::nullopt;
            minutes = *m;
        }
        c.zone = true;
        // The sign covers the minutes too: "-03:30" gives -(3 * 3600 + 30 * 60) = -12600.
        c.decalageSecondes = (negatif ? -1 : 1) * (*heures * 3600 + minutes * 60);
    } else {
        return std::nullopt;
    }
    // Leftover characters refuse the whole text, which lire then hands to lireToutesFormes.
    return i == t.size() ? std::optional<ChampsLus>(c) : std::nullopt;
}

std::optional<ChampsLus> lireToutesFormes(const QString& texte)
{
    // A year of more than four digits needs its sign (expanded ISO years), so that a bare
    // number such as a count of seconds is never read as a date.
    static const QRegularExpression forme(QStringLiteral(
        R"(^([+-]\d{4,6}|\d{4})-?(\d\d)-?(\d\d))"
        R"((?:[Tt ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
        R"(( ?[zZ]| ?([+-])(\d\d)(?::?(\d\d))?)?)?$)"));
    // Also accepts compact forms the quick reader refuses, such as "20240305T070809".
    const QRegularExpressionMatch m = forme.match(texte);
    if (!m.hasMatch())
        return std::nullopt;
    auto nombre = [&m](int groupe) -> std::int64_t {
        const QString capture = m.captured(groupe);
        // A group that took no part in the match is empty and counts as 0. The year's sign is part
        // of its group, so "-0005" gives -5.
        return capture.isEmpty() ? 0 : capture.toLongLong();
    };
    ChampsLus c;
    c.annee = nombre(1);
    c.mois = nombre(2);
    c.jour = nombre(3);
    c.heure = nombre(4);
    c.minute = nombre(5);
    c.seconde = nombre(6);
    c.microsecondes = microsecondesDeFraction(m.capturedView(7));
    c.zone = !m.capturedView(8).isEmpty();
    c.decalageSecondes = (nombre(10) * 3600 + nombre(11) * 60) * (m.capturedView(9) == QLatin1String("-") ? -1 : 1);
    return c;
}

} // namespace

std::optional<DateHeure> DateHeure::lire(QStringView texte)
{
    const QStringView nettoye = texte.trimmed();
    std::optional<ChampsLus> c = lireFormeCourante(nettoye);
    if (!c)
        c = lireToutesFormes(nettoye.toString());
    if (!c)
        return std::nullopt;
    // Fields are not checked against the calendar, they carry over: "2024-02-30" becomes 1 March
    // 2024.
    const std::int64_t champs =
        microsecondesDesChamps(c->annee, c->mois, c->jour, c->heure, c->minute, c->seconde, c->microsecondes);
    if (!c->zone)
        return DateHeure(instantDepuisHeureMurale(champs), false);
    // An offset says how far the text is ahead of UTC, so it is subtracted: 07:08+02:00 is 05:08
    // UTC. The offset itself is not kept.
    return DateHeure(champs - c->decalageSecondes * usParSeconde, true);
}

std::optional<DateHeure> DateHeure::parserDateSafe(const QVariant& valeur)
{
    if (!valeur.isValid() || valeur.isNull())
        return std::nullopt;
    // Year 1900 is refused as well; 1901 is the first accepted, read in the value's own zone.
    auto apres1900 = [](const DateHeure& d) -> std::optional<DateHeure> {
        if (d.annee() > 1900)
            return d;
        return std::nullopt;
    };
    // Typed values are taken before the text path, so a DateHeure keeps its microseconds and its
    // UTC flag as they are.
    if (valeur.typeId() == qMetaTypeId<DateHeure>())
        return apres1900(valeur.value<DateHeure>());
    if (valeur.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = valeur.toDateTime();
        if (!dt.isValid())
            return std::nullopt;
        return apres1900(depuisQDateTime(dt));
    }
    const QString texte = valeur.toString().trimmed();
    // lire would accept these zero dates: month 0 and day 0 carry back to 30 November of the year
    // before year 0.
    if (texte.isEmpty() || texte == QLatin1String("0000-00-00") || texte == QLatin1String("0000-00-00 00:00:00"))
        return std::nullopt;
    const std::optional<DateHeure> lue = lire(texte);
    if (!lue)
        return std::nullopt;
    return apres1900(*lue);
}

QString DateHeure::versIso8601() const
{
    const Champs c = champsDe(_us, _utc);
    // Written digit by digit: every row a cache saves carries dates.
    char16_t texte[32];
    char16_t* fin = texte;
    // A year outside 0 to 9999 is left out of the buffer, whose text then starts at the dash, and
    // ecrireAnnee supplies it at the end. The buffer needs at most 27 characters.
    const bool anneeCourte = c.annee >= 0 && c.annee <= 9999;
    if (anneeCourte)
        fin = chiffresIso(fin, c.annee, 4);
    *fin++ = u'-';
    fin = chiffresIso(fin, c.mois, 2);
    *fin++ = u'-';
    fin = chiffresIso(fin, c.jour, 2);
    *fin++ = u'T';
    fin = chiffresIso(fin, c.heure, 2);
    *fin++ = u':';
    fin = chiffresIso(fin, c.minute, 2);
    *fin++ = u':';
    fin = chiffresIso(fin, c.seconde, 2);
    *fin++ = u'.';
    fin = chiffresIso(fin, c.microsecondes / 1000, 3);
    // The last three digits appear only when they are not zero: 123000 is written .123 and 123456
    // is written .123456.
    if (c.microsecondes % 1000 != 0)
        fin = chiffresIso(fin, c.microsecondes % 1000, 3);
    // A local value gets no zone mark, so lire reads it back as a wall clock reading in the system
    // zone of that moment.
    if (_utc)
        *fin++ = u'Z';
    const QStringView suite(texte, fin - texte);
    if (anneeCourte)
        return suite.toString();
    QString resultat = ecrireAnnee(c.annee);
    resultat.append(suite);
    return resultat;
}

// Floor division keeps instants before 1970 in order: -1 microsecond gives -1 millisecond, not 0.
std::int64_t DateHeure::millisecondesDepuisEpoque() const { return divPlancher(_us, 1000); }
std::int64_t DateHeure::secondesDepuisEpoque() const { return divPlancher(_us, usParSeconde); }

// The instant stays the same; only the zone used to read its fields changes.
DateHeure DateHeure::versUtc() const { return DateHeure(_us, true); }
DateHeure DateHeure::versLocale() const { return DateHeure(_us, false); }

// Each accessor redoes the full split, including the time zone lookup for a local value; code
// needing several fields does better with one champsDe call, as versIso8601 does.
int DateHeure::annee() const { return static_cast<int>(champsDe(_us, _utc).annee); }
int DateHeure::mois() const { return champsDe(_us, _utc).mois; }
int DateHeure::jour() const { return champsDe(_us, _utc).jour; }
int DateHeure::heure() const { return champsDe(_us, _utc).heure; }
int DateHeure::minute() const { return champsDe(_us, _utc).minute; }
int DateHeure::seconde() const { return champsDe(_us, _utc).seconde; }
int DateHeure::milliseconde() const { return champsDe(_us, _utc).microsecondes / 1000; }
int DateHeure::microseconde() const { return champsDe(_us, _utc).microsecondes % 1000; }
int DateHeure::jourSemaine() const { return champsDe(_us, _utc).jourSemaine; }

QDateTime DateHeure::versQDateTime() const
{
    // QDateTime stops at milliseconds, so the last three digits of the fraction are dropped.
    return QDateTime::fromMSecsSinceEpoch(millisecondesDepuisEpoque(), _utc ? Qt::UTC : Qt::LocalTime);
}

size_t qHash(const DateHeure& d, size_t graine) noexcept
{
    // The flag takes part in the hash, so an equality that ignored it would break lookups in hash
    // tables.
    return qHashMulti(graine, d.microsecondesDepuisEpoque(), d.estUtc());
}

namespace {
// Lets DateHeure travel in QVariant, queued signals and text conversions (QVariant::toString).
const bool typeEnregistre = [] {
    // Runs while the program's static objects are initialised, without any call from elsewhere.
    qRegisterMetaType<DateHeure>();
    QMetaType::registerConverter<DateHeure, QString>(&DateHeure::versIso8601);
    return true;
}();
} // namespace
