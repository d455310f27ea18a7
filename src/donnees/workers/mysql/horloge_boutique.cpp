/*
 * Writes moments as zero-padded calendar text in one time zone fixed when the object is built.
 * `maintenant()` hands the current UTC moment to `texte()`, which shifts only UTC values into the
 * zone.
 */
#include "donnees/workers/mysql/horloge_boutique.h"

#include <QDateTime>

namespace {

QString texteCalendrier(int annee, int mois, int jour, int heure, int minute, int seconde)
{
    const auto deux = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(QStringLiteral("%1").arg(annee, 4, 10, QLatin1Char('0')), deux(mois), deux(jour), deux(heure), deux(minute),
             deux(seconde));
}

} // namespace

HorlogeBoutique::HorlogeBoutique() : _fuseau(QTimeZone::systemTimeZone()) {}

HorlogeBoutique::HorlogeBoutique(QTimeZone fuseau) : _fuseau(std::move(fuseau)) {}

std::optional<HorlogeBoutique> HorlogeBoutique::depuisNom(const QString& nom)
{
    const QByteArray id = nom.trimmed().toUtf8();
    // Checked before building the zone, because QTimeZone accepts an unknown id and just yields an
    // invalid zone.
    if (id.isEmpty() || !QTimeZone::isTimeZoneIdAvailable(id))
        return std::nullopt;
    return HorlogeBoutique(QTimeZone(id));
}

QString HorlogeBoutique::maintenant() const
{
    return texte(DateHeure::maintenantUtc());
}

QString HorlogeBoutique::texte(const DateHeure& date) const
{
    // A local value skips the zone: 14:30 stays 14:30 whatever `_fuseau` holds.
    if (!date.estUtc())
        return texteCalendrier(date.annee(), date.mois(), date.jour(), date.heure(), date.minute(), date.seconde());
    // With Europe/Paris, 12:00 UTC in July becomes 14:00:00; fractions of a second are dropped.
    const QDateTime locale = QDateTime::fromSecsSinceEpoch(date.secondesDepuisEpoque(), _fuseau);
    const QDate jour = locale.date();
    const QTime heure = locale.time();
    return texteCalendrier(jour.year(), jour.month(), jour.day(), heure.hour(), heure.minute(), heure.second());
}
