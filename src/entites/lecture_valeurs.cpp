#include "entites/lecture_valeurs.h"

#include "plateforme/traductions.h"

#include <cmath>

namespace lecture {

namespace {

bool estTypeTexte(const QVariant& valeur)
{
    return valeur.typeId() == QMetaType::QString || valeur.typeId() == QMetaType::QByteArray;
}

} // namespace

bool estNul(const QVariant& valeur)
{
    return !valeur.isValid() || valeur.isNull();
}

bool estVide(const QVariant& valeur)
{
    if (estNul(valeur))
        return true;
    if (valeur.typeId() == QMetaType::QString)
        return valeur.toString().isEmpty();
    return false;
}

bool estTypeEntier(const QVariant& valeur)
{
    switch (valeur.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool estTypeNombre(const QVariant& valeur)
{
    return estTypeEntier(valeur) || valeur.typeId() == QMetaType::Double || valeur.typeId() == QMetaType::Float;
}

std::optional<qint64> entierStrict(const QVariant& valeur)
{
    if (estVide(valeur))
        return std::nullopt;
    if (estTypeEntier(valeur))
        return valeur.toLongLong();
    if (!estTypeTexte(valeur))
        return std::nullopt;
    bool ok = false;
    const qint64 n = valeur.toString().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

qint64 entier(const QVariant& valeur, qint64 defaut)
{
    return entierStrict(valeur).value_or(defaut);
}

bool drapeauEntier(const QVariant& valeur, bool defaut)
{
    return entier(valeur, defaut ? 1 : 0) == 1;
}

std::optional<double> reelOptionnel(const QVariant& valeur)
{
    if (estVide(valeur))
        return std::nullopt;
    if (estTypeNombre(valeur))
        return valeur.toDouble();
    if (!estTypeTexte(valeur))
        return std::nullopt;
    bool ok = false;
    const double d = valeur.toString().trimmed().toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

QString texte(const QVariant& valeur)
{
    if (estNul(valeur))
        return {};
    return valeur.toString();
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

bool booleenShop(const QVariant& valeur, bool defaut)
{
    if (estNul(valeur))
        return defaut;
    if (valeur.typeId() == QMetaType::Bool)
        return valeur.toBool();
    if (estTypeEntier(valeur))
        return valeur.toLongLong() == 1;
    if (estTypeTexte(valeur)) {
        const QString t = valeur.toString();
        return t.toLower() == QLatin1String("true") || t == QLatin1String("1");
    }
    return defaut;
}

bool vautUn(const QVariant& valeur)
{
    if (estNul(valeur))
        return false;
    if (estTypeEntier(valeur))
        return valeur.toLongLong() == 1;
    if (estTypeNombre(valeur))
        return valeur.toDouble() == 1.0;
    return false;
}

bool estDateZero(const QVariant& valeur)
{
    return !estNul(valeur) && estTypeTexte(valeur)
        && valeur.toString().startsWith(QLatin1String("0000-00-00"));
}

std::optional<qint64> colonneEntierOptionnel(const Ligne& ligne, const QString& cle)
{
    const QVariant valeur = ligne.valeur(cle);
    if (estVide(valeur))
        return std::nullopt;
    if (auto n = entierStrict(valeur))
        return n;
    throw ErreurTypeValeur(cle, ErreurTypeValeur::Attendu::entier);
}

qint64 colonneEntier(const Ligne& ligne, const QString& cle, qint64 defaut)
{
    return colonneEntierOptionnel(ligne, cle).value_or(defaut);
}

qint64 colonneEntierRequis(const Ligne& ligne, const QString& cle)
{
    if (auto n = colonneEntierOptionnel(ligne, cle))
        return *n;
    throw ErreurTypeValeur(cle, ErreurTypeValeur::Attendu::presence);
}

double colonneReel(const Ligne& ligne, const QString& cle, double defaut)
{
    const QVariant valeur = ligne.valeur(cle);
    if (estVide(valeur))
        return defaut;
    if (auto d = reelOptionnel(valeur))
        return *d;
    throw ErreurTypeValeur(cle, ErreurTypeValeur::Attendu::reel);
}

std::optional<QString> colonneTexteOptionnel(const Ligne& ligne, const QString& cle)
{
    const QVariant valeur = ligne.valeur(cle);
    if (estNul(valeur))
        return std::nullopt;
    if (estTypeTexte(valeur) || estTypeNombre(valeur))
        return valeur.toString();
    throw ErreurTypeValeur(cle, ErreurTypeValeur::Attendu::texte);
}

QString colonneTexte(const Ligne& ligne, const QString& cle)
{
    return colonneTexteOptionnel(ligne, cle).value_or(QString());
}

QString colonneTexteRequis(const Ligne& ligne, const QString& cle)
{
    if (auto t = colonneTexteOptionnel(ligne, cle))
        return *t;
    throw ErreurTypeValeur(cle, ErreurTypeValeur::Attendu::presence);
}

std::optional<DateHeure> colonneDate(const Ligne& ligne, const QString& cle)
{
    const QVariant valeur = ligne.valeur(cle);
    if (estNul(valeur))
        return std::nullopt;
    if (estTypeTexte(valeur))
        return DateHeure::lire(valeur.toString());
    if (valeur.typeId() == qMetaTypeId<DateHeure>())
        return valeur.value<DateHeure>();
    if (valeur.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = valeur.toDateTime();
        return dt.isValid() ? std::optional<DateHeure>(DateHeure::depuisQDateTime(dt)) : std::nullopt;
    }
    throw ErreurTypeValeur(cle, ErreurTypeValeur::Attendu::date);
}

std::optional<DateHeure> colonneDateSaufZero(const Ligne& ligne, const QString& cle)
{
    return estDateZero(ligne.valeur(cle)) ? std::nullopt : colonneDate(ligne, cle);
}

DateHeure colonneDateOuMaintenant(const Ligne& ligne, const QString& cle)
{
    if (auto d = colonneDate(ligne, cle))
        return *d;
    return DateHeure::maintenant();
}

std::optional<DateHeure> colonneDateValide(const Ligne& ligne, const QString& cle)
{
    if (estVide(ligne.valeur(cle)))
        return std::nullopt;
    if (auto d = colonneDate(ligne, cle))
        return d;
    throw ErreurTypeValeur(cle, ErreurTypeValeur::Attendu::date);
}

DateHeure colonneDateRequise(const Ligne& ligne, const QString& cle)
{
    if (auto d = colonneDateValide(ligne, cle))
        return *d;
    throw ErreurTypeValeur(cle, ErreurTypeValeur::Attendu::presence);
}

QString texteReel(double valeur)
{
    if (std::isnan(valeur))
        return QStringLiteral("NaN");
    if (std::isinf(valeur))
        return valeur > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    QString t = QString::number(valeur, 'f', QLocale::FloatingPointShortest);
    if (!t.contains(QLatin1Char('.')))
        t += QLatin1String(".0");
    return t;
}

QString texteBooleen(bool valeur)
{
    return valeur ? QStringLiteral("true") : QStringLiteral("false");
}

QString texteOuNull(const std::optional<QString>& valeur)
{
    return valeur ? *valeur : QStringLiteral("null");
}

} // namespace lecture

QString ErreurTypeValeur::texte() const
{
    switch (_attendu) {
    case Attendu::entier:
        return traduire(QStringLiteral("erreurs.colonne.entier_attendu"), {{QStringLiteral("colonne"), _colonne}});
    case Attendu::reel:
        return traduire(QStringLiteral("erreurs.colonne.nombre_attendu"), {{QStringLiteral("colonne"), _colonne}});
    case Attendu::texte:
        return traduire(QStringLiteral("erreurs.colonne.texte_attendu"), {{QStringLiteral("colonne"), _colonne}});
    case Attendu::date:
        return traduire(QStringLiteral("erreurs.colonne.date_attendue"), {{QStringLiteral("colonne"), _colonne}});
    case Attendu::presence:
        break;
    }
    return traduire(QStringLiteral("erreurs.colonne.manquante"), {{QStringLiteral("colonne"), _colonne}});
}

