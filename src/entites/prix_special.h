#pragma once
// A specific price of a product: a reduction or a fixed price for a combination, shop,
// currency, country, group or customer, from a quantity, between two moments. The shop
// writes the zero date "0000-00-00 00:00:00" for an open start or an open end.
#include "plateforme/date_heure.h"
#include "plateforme/map_ordonnee.h"

#include <QList>
#include <QString>
#include <optional>

struct PrixSpecial {
    qint64 idSpecificPrice = 0;    // 0 until the shop has created it
    qint64 idProduit = 0;
    qint64 idDeclinaison = 0;      // 0 for the whole product
    qint64 idShop = 0;             // 0: every shop
    qint64 idCurrency = 0;         // 0: every currency
    qint64 idCountry = 0;          // 0: every country
    qint64 idGroup = 0;            // 0: every group
    qint64 idCustomer = 0;         // 0: every customer
    double price = -1.0;           // 0 or more: a fixed price; -1: the product's own price
    qint64 fromQuantity = 1;
    double reduction = 0.0;        // percent for "percentage", an amount for "amount"
    QString reductionType = QStringLiteral("percentage");
    bool reductionTax = true;
    DateHeure from;                // dateZero(): no start
    DateHeure to;                  // dateZero(): no end

    struct Changements {
        std::optional<qint64> idSpecificPrice;
        std::optional<qint64> idProduit;
        std::optional<qint64> idDeclinaison;
        std::optional<qint64> idShop;
        std::optional<qint64> idCurrency;
        std::optional<qint64> idCountry;
        std::optional<qint64> idGroup;
        std::optional<qint64> idCustomer;
        std::optional<double> price;
        std::optional<qint64> fromQuantity;
        std::optional<double> reduction;
        std::optional<QString> reductionType;
        std::optional<bool> reductionTax;
        std::optional<DateHeure> from;
        std::optional<DateHeure> to;
    };
    PrixSpecial copyWith(const Changements& c) const;

    // A row of `ps_specific_price`. Empty values take their fallbacks (from now, to now + 30
    // days); the zero date is kept as dateZero().
    static PrixSpecial depuisMap(const Ligne& ligne);
    // Fifteen columns; dates as ISO-8601 text, the zero date as the shop writes it.
    Ligne versMap() const;

    // Running now: after its start and before its end, a zero date leaving that side open.
    bool estActif() const;

    // "Prix fixe: 12.50€", "Réduction: 20%" or "Réduction: 5.00€".
    QString toString() const;

    // The moment "0000-00-00 00:00:00" stands for (local time, carried over into the year
    // before year 0), and whether a date is that moment.
    static DateHeure dateZero();
    static bool estDateZero(const DateHeure& date);

    friend bool operator==(const PrixSpecial&, const PrixSpecial&) = default;
};

// Combination id (0: the whole product) → its specific prices, combinations in the order met.
using PrixSpeciauxParDeclinaison = MapOrdonnee<qint64, QList<PrixSpecial>>;
