#include "entites/lecture_valeurs.h"

namespace lecture {

bool estVide(const QVariant& valeur)
{
    if (!valeur.isValid() || valeur.isNull())
        return true;
    if (valeur.typeId() == QMetaType::QString)
        return valeur.toString().isEmpty();
    return false;
}

std::optional<qint64> entierStrict(const QVariant& valeur)
{
    if (estVide(valeur))
        return std::nullopt;
    switch (valeur.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return valeur.toLongLong();
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        bool ok = false;
        const qint64 n = valeur.toString().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

qint64 entier(const QVariant& valeur, qint64 defaut)
{
    return entierStrict(valeur).value_or(defaut);
}

std::optional<double> reelOptionnel(const QVariant& valeur)
{
    if (estVide(valeur))
        return std::nullopt;
    switch (valeur.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        return valeur.toDouble();
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        bool ok = false;
        const double d = valeur.toString().trimmed().toDouble(&ok);
        return ok ? std::optional<double>(d) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

double reel(const QVariant& valeur, double defaut)
{
    return reelOptionnel(valeur).value_or(defaut);
}

bool booleen(const QVariant& valeur, bool defaut)
{
    if (estVide(valeur))
        return defaut;
    if (valeur.typeId() == QMetaType::Bool)
        return valeur.toBool();
    if (auto n = entierStrict(valeur))
        return *n == 1 ? true : (*n == 0 ? false : defaut);
    const QString t = valeur.toString().trimmed().toLower();
    if (t == QLatin1String("true"))
        return true;
    if (t == QLatin1String("false"))
        return false;
    return defaut;
}

QString texte(const QVariant& valeur)
{
    if (!valeur.isValid() || valeur.isNull())
        return {};
    return valeur.toString();
}

std::optional<QString> texteOptionnel(const QVariant& valeur)
{
    if (estVide(valeur))
        return std::nullopt;
    const QString t = valeur.toString();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

std::optional<DateHeure> date(const QVariant& valeur)
{
    if (estVide(valeur))
        return std::nullopt;
    if (valeur.canConvert<DateHeure>() && valeur.typeId() == qMetaTypeId<DateHeure>())
        return valeur.value<DateHeure>();
    if (valeur.typeId() == QMetaType::QDateTime)
        return DateHeure::depuisQDateTime(valeur.toDateTime());
    return DateHeure::lire(valeur.toString());
}

QVariant ecrire(const std::optional<QString>& valeur)
{
    return valeur ? QVariant(*valeur) : QVariant();
}

QVariant ecrire(const std::optional<qint64>& valeur)
{
    return valeur ? QVariant(*valeur) : QVariant();
}

QVariant ecrire(const std::optional<double>& valeur)
{
    return valeur ? QVariant(*valeur) : QVariant();
}

QVariant ecrire(const std::optional<DateHeure>& valeur)
{
    return valeur ? QVariant(valeur->versIso8601()) : QVariant();
}

} // namespace lecture
