/*
 * Keeps one table of field lengths for the process, replaced whole at each change and handed out
 * as a copy.
 */
#include "config/limites_longueur_champs.h"

namespace {

QHash<QString, int>& limitesLongueurEnVigueur()
{
    static QHash<QString, int> limites = LimitesLongueurChamps::parDefaut();
    return limites;
}

} // namespace

QHash<QString, int> LimitesLongueurChamps::parDefaut()
{
    return {{QStringLiteral("ean13"), 13}, {QStringLiteral("upc"), 12}, {QStringLiteral("isbn"), 13}};
}

QHash<QString, int> LimitesLongueurChamps::lire()
{
    return limitesLongueurEnVigueur();
}

void LimitesLongueurChamps::definirLimitesLongueurChamps(const QHash<QString, int>& limites)
{
    // Starts from the defaults, not from the table in effect, so earlier overrides do not linger:
    // {"isbn": 17} followed by {"upc": 20} leaves isbn at 13.
    QHash<QString, int> nouvelles = parDefaut();
    for (auto it = limites.cbegin(); it != limites.cend(); ++it)
        nouvelles.insert(it.key(), it.value());
    limitesLongueurEnVigueur() = nouvelles;
}

void LimitesLongueurChamps::reinitialiserLimitesLongueurChamps()
{
    limitesLongueurEnVigueur() = parDefaut();
}
