#pragma once
// A postal address after the shop's address table (suppliers' addresses, customers' too).
#include "plateforme/date_heure.h"
#include "plateforme/map_ordonnee.h"

#include <QString>
#include <optional>

struct Adresse {
    qint64 idAdresse = 0;
    qint64 idCountry = 0;
    std::optional<qint64> idState;
    qint64 idCustomer = 0;       // 0 for none
    qint64 idManufacturer = 0;   // 0 for none
    qint64 idSupplier = 0;       // 0 for none
    qint64 idWarehouse = 0;      // 0 for none
    QString alias;
    std::optional<QString> company;
    QString lastname;
    QString firstname;
    QString address1;
    std::optional<QString> address2;
    std::optional<QString> postcode;
    QString city;
    std::optional<QString> other;
    std::optional<QString> phone;
    std::optional<QString> phoneMobile;
    std::optional<QString> vatNumber;
    std::optional<QString> dni;
    DateHeure dateAdd;
    DateHeure dateUpd;
    bool active = false;
    bool deleted = false;

    struct Changements {
        std::optional<qint64> idAdresse;
        std::optional<qint64> idCountry;
        std::optional<qint64> idState;
        std::optional<qint64> idCustomer;
        std::optional<qint64> idManufacturer;
        std::optional<qint64> idSupplier;
        std::optional<qint64> idWarehouse;
        std::optional<QString> alias;
        std::optional<QString> company;
        std::optional<QString> lastname;
        std::optional<QString> firstname;
        std::optional<QString> address1;
        std::optional<QString> address2;
        std::optional<QString> postcode;
        std::optional<QString> city;
        std::optional<QString> other;
        std::optional<QString> phone;
        std::optional<QString> phoneMobile;
        std::optional<QString> vatNumber;
        std::optional<QString> dni;
        std::optional<DateHeure> dateAdd;
        std::optional<DateHeure> dateUpd;
        std::optional<bool> active;
        std::optional<bool> deleted;
    };
    Adresse copyWith(const Changements& c) const;

    // A row of the local or of the shop's address table. The ids and the five required texts
    // must be present; dates may be date-time values or ISO-8601 texts (an unreadable text
    // fails, anything else gives now); the flags are true only for the number 1.
    static Adresse depuisMap(const Ligne& ligne);
    // The row of ps_address: 24 columns in field order.
    Ligne versMap() const;

    friend bool operator==(const Adresse&, const Adresse&) = default;
};

size_t qHash(const Adresse& valeur, size_t graine = 0) noexcept;
