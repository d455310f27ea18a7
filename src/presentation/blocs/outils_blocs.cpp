/*
 * Makes the strictly increasing stamps and the field texts used by the state holders; the optional
 * overload delegates to the plain one.
 */
#include "presentation/blocs/outils_blocs.h"

#include <QStringList>
#include <QVariantList>

DateHeure horodatageEtat()
{
    // Only the interface thread builds states.
    static std::int64_t dernier = 0;
    std::int64_t us = DateHeure::maintenant().microsecondesDepuisEpoque();
    // Covers a clock that repeats or steps back: after 1000, a reading of 900 becomes 1001.
    if (us <= dernier)
        us = dernier + 1;
    dernier = us;
    return DateHeure::depuisMicrosecondes(us);
}

QString texteValeurChamp(const QVariant& valeur)
{
    if (valeur.typeId() == QMetaType::Bool)
        return valeur.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (valeur.typeId() != QMetaType::QString && valeur.canConvert<QVariantList>()) {
        QStringList parties;
        // Elements follow the same rules, so 4 and 7 give "4,7"; an empty list gives an empty
        // text.
        for (const QVariant& element : valeur.value<QVariantList>())
            parties.append(texteValeurChamp(element));
        return parties.join(QLatin1Char(','));
    }
    return valeur.toString();
}

std::optional<QString> texteValeurChamp(const std::optional<QVariant>& valeur)
{
    if (!valeur)
        return std::nullopt;
    return texteValeurChamp(*valeur);
}
