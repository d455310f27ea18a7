#pragma once
// One shop of a multi-shop installation, as cached in `ps_shop`.
#include "plateforme/map_ordonnee.h"

#include <QString>

struct Boutique {
    qint64 idShop = 0;
    QString nom;
    qint64 idShopGroup = 0;
    bool active = false;

    // Ids as integers or their text (a format error otherwise, empty included); `active` is
    // the integer 1, the text "1" or the boolean true.
    static Boutique depuisMap(const Ligne& ligne);

    // "Boutique(id: 1, nom: Boutique principale)"
    QString toString() const;

    friend bool operator==(const Boutique&, const Boutique&) = default;
};
