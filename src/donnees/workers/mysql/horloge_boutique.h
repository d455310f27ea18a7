#pragma once
// The shop's clock on the database road. The shop's own code writes its dates (`date_add`,
// `date_upd`, a specific price's bounds, an order's history) as local times of its configured
// time zone (`PS_TIMEZONE`), whatever the database server's zone: NOW() would write the
// server's. The connection manager reads the zone once per connection and the connection hands
// it out (ConnexionMysql::horlogeBoutique()); a worker takes its texts before posting its job
// and binds them as values:
//
//     const QString maintenant = _connexion->horlogeBoutique().maintenant();
//     t.executerRequeteAvecLogs(QStringLiteral("UPDATE … SET `date_upd` = ? WHERE …"), {maintenant, id});
#include "plateforme/date_heure.h"

#include <QString>
#include <QTimeZone>
#include <optional>

class HorlogeBoutique {
public:
    // The system's time zone: the clock of a shop whose zone is not known.
    HorlogeBoutique();
    explicit HorlogeBoutique(QTimeZone fuseau);
    // The zone of that IANA name ("Europe/Paris"), surrounding blanks ignored; nothing for an
    // empty or unknown name.
    static std::optional<HorlogeBoutique> depuisNom(const QString& nom);

    const QTimeZone& fuseau() const { return _fuseau; }
    // Now, as the shop's local time "yyyy-MM-dd HH:mm:ss".
    QString maintenant() const;
    // The same for a moment: a UTC value is an instant, written as the shop's local time then;
    // a local value is a time typed by the user, which is the shop's own and is written as
    // typed.
    QString texte(const DateHeure& date) const;

private:
    QTimeZone _fuseau;
};
