#pragma once
// The maximum lengths of the products' reference codes ("ean13", "upc", "isbn") that the grids'
// input filters allow. The shop's own columns decide them: connecting a server reads them from
// its product table (a shop may have widened a column), an API-only or closed connection puts
// the defaults back. One table for the process, on the UI thread.
#include <QHash>
#include <QString>

class LimitesLongueurChamps {
public:
    LimitesLongueurChamps() = delete;

    // {"ean13": 13, "upc": 12, "isbn": 13}.
    static QHash<QString, int> parDefaut();

    // The limits in effect.
    static QHash<QString, int> lire();
    // The defaults overlaid with the given entries.
    static void definirLimitesLongueurChamps(const QHash<QString, int>& limites);
    // Back to the defaults.
    static void reinitialiserLimitesLongueurChamps();
};
