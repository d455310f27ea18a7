#pragma once
// The one date-time value of the application: microseconds since the Unix epoch and a UTC
// flag. Unlike QDateTime it keeps microseconds and handles year 0 and earlier, which the
// shop's zero date "0000-00-00 00:00:00" needs. A local value's calendar fields are those of
// the system time zone at that instant.
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

class DateHeure {
public:
    // The epoch, in UTC.
    DateHeure() = default;

    static DateHeure maintenant();                                   // local time, now
    static DateHeure maintenantUtc();
    static DateHeure depuisMicrosecondes(std::int64_t us, bool utc = false);
    static DateHeure depuisMillisecondes(std::int64_t ms, bool utc = false);
    static DateHeure depuisSecondes(std::int64_t s, bool utc = false);
    static DateHeure depuisQDateTime(const QDateTime& dt);          // keeps UTC-ness, ms precision

    // Calendar fields; out-of-range fields carry over (month 0 is December of the year before,
    // day 0 the last day of the month before, and so on), as the shop's zero dates need.
    static DateHeure local(int annee, int mois = 1, int jour = 1, int heure = 0, int minute = 0,
                           int seconde = 0, int milliseconde = 0, int microseconde = 0);
    static DateHeure utc(int annee, int mois = 1, int jour = 1, int heure = 0, int minute = 0,
                         int seconde = 0, int milliseconde = 0, int microseconde = 0);

    // Reads the ISO-8601 forms of our convention, leniently: "T" or a blank between date and
    // time, time optional, seconds and fraction optional (up to 6 digits used), "Z" or a
    // numeric offset (the value is then UTC), fields out of range carry over; a year of more
    // than four digits carries its sign ("+010000", "-0001"). Nothing on failure.
    static std::optional<DateHeure> lire(QStringView texte);

    // The shop's lenient reader for values coming from its database or web service:
    // empty / null / unparsable values give nothing; the zero dates read as moments in the past.
    static std::optional<DateHeure> parserDateSafe(const QVariant& valeur);

    // "2025-03-14T10:22:33.123", "…33.123456" when the microseconds are not zero, "Z" in UTC.
    QString versIso8601() const;

    std::int64_t microsecondesDepuisEpoque() const { return _us; }
    std::int64_t millisecondesDepuisEpoque() const;   // floor division
    std::int64_t secondesDepuisEpoque() const;        // floor division
    bool estUtc() const { return _utc; }

    DateHeure versUtc() const;
    DateHeure versLocale() const;

    int annee() const;
    int mois() const;
    int jour() const;
    int heure() const;
    int minute() const;
    int seconde() const;
    int milliseconde() const;
    int microseconde() const;
    int jourSemaine() const; // 1 = Monday … 7 = Sunday

    // Past either end of the range the result stops at that end (a shop's duration may be any
    // number).
    DateHeure ajouterMicrosecondes(std::int64_t us) const;
    DateHeure ajouterSecondes(std::int64_t s) const;
    DateHeure ajouterJours(std::int64_t j) const;
    std::int64_t microsecondesJusqua(const DateHeure& autre) const { return autre._us - _us; }

    bool estAvant(const DateHeure& autre) const { return _us < autre._us; }
    bool estApres(const DateHeure& autre) const { return _us > autre._us; }

    // Same instant and same UTC flag.
    friend bool operator==(const DateHeure&, const DateHeure&) = default;
    // Orders by instant only.
    friend std::strong_ordering operator<=>(const DateHeure& a, const DateHeure& b) { return a._us <=> b._us; }

    QDateTime versQDateTime() const; // millisecond precision; invalid outside QDateTime's range

private:
    DateHeure(std::int64_t us, bool utc) : _us(us), _utc(utc) {}
    std::int64_t _us = 0;
    bool _utc = true;
};

size_t qHash(const DateHeure& d, size_t graine = 0) noexcept;
Q_DECLARE_METATYPE(DateHeure)
