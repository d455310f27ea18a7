/*
 * Checks how DateHeure reads, prints, shifts and converts moments, seen as a count of microseconds
 * since the epoch plus a UTC or local flag. Many checks go through text: lire parses a string and
 * versIso8601 prints the canonical form, in which a final Z tells UTC from local. Local results
 * depend on the system zone, so the fixture sets TZ before each test and restores it afterwards.
 * That variable belongs to the whole process, so a test that relies on local time must use the
 * fixture.
 */
#include "plateforme/date_heure.h"

#include <QDate>
#include <QVariant>
#include <ctime>
#include <limits>
#include <gtest/gtest.h>

namespace {

// Local time is the system zone's: pin it to one with daylight saving time.
class DateHeureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        _ancienne = qgetenv("TZ");
        // qgetenv gives an empty array both for an unset TZ and for an empty one, so this flag is
        // what lets TearDown restore the right case.
        _avaitTz = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "Europe/Paris");
        // The C library keeps the zone it last read; tzset makes it read TZ again.
        tzset();
    }
    void TearDown() override
    {
        if (_avaitTz)
            qputenv("TZ", _ancienne);
        else
            qunsetenv("TZ");
        // Without this, later tests in the process could still run on Paris time.
        tzset();
    }

private:
    QByteArray _ancienne;
    bool _avaitTz = false;
};

struct CasLecture {
    const char* texte;
    const char* iso; // nullptr: unreadable
};

TEST_F(DateHeureTest, LectureIndulgente)
{
    // An offset is converted to UTC: 01:00 at -0230 becomes 03:30Z. Decimals past the sixth are
    // cut, not rounded: .1234567 gives .123456. Month 0 of year 0 is December of year -1, and its
    // day 0 is 30 November. 30 February 2024 is 1 March, and hour 24 moves it on to 2 March.
    const CasLecture cas[] = {
        {"2025-03-14T10:22:33.123Z", "2025-03-14T10:22:33.123Z"},
        {"2025-03-14 10:22:33", "2025-03-14T10:22:33.000"},
        {"2025-03-14T10:22", "2025-03-14T10:22:00.000"},
        {"2025-03-14", "2025-03-14T00:00:00.000"},
        {"20250314T102233Z", "2025-03-14T10:22:33.000Z"},
        {"  2025-03-14T10:22:33Z  ", "2025-03-14T10:22:33.000Z"},
        {"2025-03-14T10:22:33.1234567Z", "2025-03-14T10:22:33.123456Z"},
        {"2025-03-14T10:22:33.000001Z", "2025-03-14T10:22:33.000001Z"},
        {"2025-03-14T10:22:33,5Z", "2025-03-14T10:22:33.500Z"},
        {"2025-03-14T10:22:33+02:00", "2025-03-14T08:22:33.000Z"},
        {"2025-03-14T01:00:00-0230", "2025-03-14T03:30:00.000Z"},
        {"2025-03-14T01:00:00 +01", "2025-03-14T00:00:00.000Z"},
        {"2025-03-14T07", "2025-03-14T07:00:00.000"},
        {"2025-03-14t10:22 Z", "2025-03-14T10:22:00.000Z"},
        {"2025-03-14T10:22+0530", "2025-03-14T04:52:00.000Z"},
        // Out-of-range fields carry over.
        {"0000-00-00 00:00:00", "-0001-11-30T00:00:00.000"},
        {"2025-13-01T00:00:00Z", "2026-01-01T00:00:00.000Z"},
        {"2024-02-30T24:00:00Z", "2024-03-02T00:00:00.000Z"},
        {"2025-01-01T00:00:60Z", "2025-01-01T00:01:00.000Z"},
        {"-0001-11-30T00:00:00.000Z", "-0001-11-30T00:00:00.000Z"},
        {"+010000-01-01T00:00:00.000Z", "+010000-01-01T00:00:00.000Z"},
        {"", nullptr},
        {"hier", nullptr},
        {"2025-3-14", nullptr},
        {"2025/03/14", nullptr},
        {"2025-03-14T", nullptr},
        {"2025-03-14T10:22:33+2", nullptr},
        {"2025-03-14T10:22:33.", nullptr},
        {"1700000000", nullptr},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.texte);
        const auto lue = DateHeure::lire(QString::fromUtf8(c.texte));
        if (!c.iso) {
            EXPECT_FALSE(lue.has_value());
            continue;
        }
        ASSERT_TRUE(lue.has_value());
        // Comparing text covers the moment and the UTC flag together.
        EXPECT_EQ(lue->versIso8601(), QString::fromUtf8(c.iso));
    }
}

TEST_F(DateHeureTest, AllerRetourParLeTexte)
{
    // These values sit at the edges of the format: a nonzero microsecond part, years that are
    // negative or longer than four digits, and the last microsecond before the epoch in both
    // modes.
    const DateHeure valeurs[] = {
        DateHeure::utc(2025, 3, 14, 10, 22, 33, 123),
        DateHeure::utc(2025, 3, 14, 10, 22, 33, 123, 456),
        DateHeure::local(2025, 7, 1, 12, 0, 0, 7),
        DateHeure::local(2025, 1, 15, 23, 59, 59, 999, 999),
        DateHeure::local(0, 0, 0),
        DateHeure::utc(-4713, 11, 24, 12),
        DateHeure::depuisMicrosecondes(-1, true),
        DateHeure::depuisMicrosecondes(-1, false),
        DateHeure::utc(12345, 6, 7),
    };
    for (const DateHeure& d : valeurs) {
        SCOPED_TRACE(d.versIso8601().toStdString());
        const auto relue = DateHeure::lire(d.versIso8601());
        ASSERT_TRUE(relue.has_value());
        EXPECT_EQ(*relue, d);
    }
    EXPECT_EQ(DateHeure::depuisMicrosecondes(-1, true).versIso8601(), "1969-12-31T23:59:59.999999Z");
    // Division must round down, not towards zero: -1 µs belongs to millisecond -1 and second -1,
    // where plain integer division would give 0.
    EXPECT_EQ(DateHeure::depuisMicrosecondes(-1, true).millisecondesDepuisEpoque(), -1);
    EXPECT_EQ(DateHeure::depuisMicrosecondes(-1, true).secondesDepuisEpoque(), -1);
}

// ajouterJours adds 24 real hours, not a calendar day: 23:00 on 29 March plus one day lands at
// 00:00 on the 31st, because the 30th has only 23 hours.
TEST_F(DateHeureTest, ChampsEnHeureLocaleEtUtc)
{
    // Winter +01:00, summer +02:00.
    EXPECT_EQ(DateHeure::local(2025, 1, 15, 12).versUtc().versIso8601(), "2025-01-15T11:00:00.000Z");
    EXPECT_EQ(DateHeure::local(2025, 7, 1, 12).versUtc().versIso8601(), "2025-07-01T10:00:00.000Z");
    EXPECT_EQ(DateHeure::utc(2025, 7, 1, 10).versLocale().versIso8601(), "2025-07-01T12:00:00.000");
    // The evening before the spring change and the morning after it.
    EXPECT_EQ(DateHeure::local(2025, 3, 29, 23).ajouterJours(1).heure(), 0);
    // Clocks jump from 02:00 to 03:00 that morning, so 03:00 is already at +02:00, which is 01:00
    // UTC.
    EXPECT_EQ(DateHeure::local(2025, 3, 30, 3).versUtc().heure(), 1);

    const DateHeure zero = DateHeure::local(0, 0, 0);
    EXPECT_EQ(zero.annee(), -1);
    EXPECT_EQ(zero.mois(), 11);
    EXPECT_EQ(zero.jour(), 30);
    EXPECT_TRUE(zero.estAvant(DateHeure::utc(1, 1, 1)));

    const DateHeure d = DateHeure::utc(2025, 3, 14, 10, 22, 33, 123, 456);
    // Days run from Monday as 1 to Sunday as 7, so this Friday is 5. The Sunday in 1969 checks a
    // date before the epoch, where a remainder by 7 could turn negative.
    EXPECT_EQ(d.jourSemaine(), 5);
    EXPECT_EQ(d.milliseconde(), 123);
    EXPECT_EQ(d.microseconde(), 456);
    EXPECT_EQ(DateHeure::utc(1969, 12, 28).jourSemaine(), 7);
    EXPECT_EQ(DateHeure::utc(1970, 1, 1).jourSemaine(), 4);
}

TEST_F(DateHeureTest, UnAjoutHorsDePorteeSArreteAuBoutDeLaPlage)
{
    constexpr std::int64_t plusGrand = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t plusPetit = std::numeric_limits<std::int64_t>::min();
    const DateHeure maintenant = DateHeure::maintenant();
    // A duration too long to count in microseconds is the longest there is; adding it to a
    // moment after the epoch stops at the end of the range.
    const std::int64_t plusLoinEnArriere = plusPetit + maintenant.microsecondesDepuisEpoque();
    // The second value overflows only once converted: 10^13 seconds are 10^19 µs, above the 64-bit
    // maximum of about 9.2 × 10^18.
    for (const std::int64_t duree : {plusGrand, std::int64_t(10'000'000'000'000)}) {
        SCOPED_TRACE(duree);
        EXPECT_EQ(maintenant.ajouterSecondes(duree).microsecondesDepuisEpoque(), plusGrand);
        EXPECT_EQ(maintenant.ajouterJours(duree).microsecondesDepuisEpoque(), plusGrand);
        // The duration stops at the minimum, and adding a positive moment to it stays in range.
        // The result is therefore slightly above the minimum, not equal to it.
        EXPECT_EQ(maintenant.ajouterSecondes(-duree).microsecondesDepuisEpoque(), plusLoinEnArriere);
    }
    EXPECT_EQ(maintenant.ajouterMicrosecondes(plusGrand).microsecondesDepuisEpoque(), plusGrand);
    // The minimum gets its own check because it cannot be negated in 64 bits, so the loop above
    // cannot produce it.
    EXPECT_EQ(maintenant.ajouterSecondes(plusPetit).microsecondesDepuisEpoque(), plusLoinEnArriere);
    // Here the moment is before the epoch, so the sum itself would overflow and must stop at the
    // minimum.
    EXPECT_EQ(DateHeure::depuisMicrosecondes(-10).ajouterMicrosecondes(plusPetit).microsecondesDepuisEpoque(), plusPetit);
    EXPECT_EQ(maintenant.ajouterSecondes(-100), maintenant.ajouterMicrosecondes(-100'000'000));
    EXPECT_EQ(maintenant.ajouterSecondes(-100).estUtc(), maintenant.estUtc());
}

TEST_F(DateHeureTest, ConversionsQDateTimeEtQVariant)
{
    const QDateTime qdt = QDateTime(QDate(2025, 3, 14), QTime(10, 22, 33, 123), Qt::UTC);
    const DateHeure d = DateHeure::depuisQDateTime(qdt);
    EXPECT_EQ(d, DateHeure::utc(2025, 3, 14, 10, 22, 33, 123));
    EXPECT_EQ(d.versQDateTime(), qdt);
    // The same instant in a local QDateTime gives a local DateHeure: the time spec is carried
    // over.
    EXPECT_FALSE(DateHeure::depuisQDateTime(qdt.toLocalTime()).estUtc());

    const QVariant v = QVariant::fromValue(d);
    EXPECT_EQ(v.toString(), "2025-03-14T10:22:33.123Z");
    EXPECT_EQ(v, QVariant::fromValue(DateHeure::utc(2025, 3, 14, 10, 22, 33, 123)));
    // The flag is part of the identity: one instant in UTC and in local time gives two unequal
    // values with different hashes. Code that compares instants must convert both to the same mode
    // first.
    EXPECT_NE(qHash(d), qHash(d.versLocale()));
    EXPECT_NE(d, d.versLocale());
    EXPECT_TRUE(d == d.versLocale().versUtc());
}

TEST_F(DateHeureTest, ParserDateSafe)
{
    const DateHeure recente = DateHeure::utc(2020, 5, 6, 7, 8, 9);
    struct Cas {
        const char* nom;
        QVariant valeur;
        std::optional<QString> iso;
    };
    // Years before 1901 give no value, whether they come as text or as a DateHeure. Zero dates,
    // which lire accepts and carries over to year -1, are refused here too. The other types go
    // through the same call: a QDate becomes local midnight, and an invalid QDateTime gives
    // nothing.
    const Cas cas[] = {
        {"rien", QVariant(), std::nullopt},
        {"null", QVariant::fromValue(nullptr), std::nullopt},
        {"vide", QString(), std::nullopt},
        {"blancs", QStringLiteral("   "), std::nullopt},
        {"date zéro", QStringLiteral("0000-00-00"), std::nullopt},
        {"date et heure zéro", QStringLiteral(" 0000-00-00 00:00:00 "), std::nullopt},
        {"zéro en UTC", QStringLiteral("0000-00-00T00:00:00Z"), std::nullopt},
        {"1900", QStringLiteral("1900-12-31 23:59:59"), std::nullopt},
        {"1901", QStringLiteral("1901-01-01 00:00:00"), QStringLiteral("1901-01-01T00:00:00.000")},
        {"texte", QStringLiteral("pas une date"), std::nullopt},
        {"texte daté", QStringLiteral(" 2025-03-14 10:22:33 "), QStringLiteral("2025-03-14T10:22:33.000")},
        {"QDate", QDate(2025, 3, 14), QStringLiteral("2025-03-14T00:00:00.000")},
        {"QDateTime", QDateTime(QDate(2025, 3, 14), QTime(10, 0), Qt::UTC), QStringLiteral("2025-03-14T10:00:00.000Z")},
        {"QDateTime invalide", QDateTime(), std::nullopt},
        {"DateHeure", QVariant::fromValue(recente), recente.versIso8601()},
        {"DateHeure ancienne", QVariant::fromValue(DateHeure::utc(1850)), std::nullopt},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const auto resultat = DateHeure::parserDateSafe(c.valeur);
        // Must be an ASSERT: it ends the test on a mismatch, so c.iso is known to hold a value
        // when it is dereferenced below.
        ASSERT_EQ(resultat.has_value(), c.iso.has_value());
        if (resultat) {
            EXPECT_EQ(resultat->versIso8601(), *c.iso);
        }
    }
}

} // namespace
