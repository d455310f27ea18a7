/*
 * Reads a shop from its cached row, refusing unreadable ids but treating an unrecognised active
 * value as false, and formats it as a short text.
 */
#include "entites/boutique.h"

#include "entites/lecture_valeurs.h"

namespace {

qint64 identifiant(const Ligne& ligne, const QString& cle)
{
    if (auto n = lecture::entierStrict(ligne.valeur(cle)))
        return *n;
    throw ErreurTypeValeur(cle, ErreurTypeValeur::Attendu::entier);
}

bool estActive(const QVariant& valeur)
{
    // A boolean is settled first because its text is "true", which the comparison with "1" below
    // would not match.
    if (valeur.typeId() == QMetaType::Bool)
        return valeur.toBool();
    return lecture::vautUn(valeur) || valeur.toString() == QLatin1String("1");
}

} // namespace

Boutique Boutique::depuisMap(const Ligne& ligne)
{
    Boutique b;
    b.idShop = identifiant(ligne, QStringLiteral("id_shop"));
    b.nom = lecture::colonneTexteRequis(ligne, QStringLiteral("name"));
    b.idShopGroup = identifiant(ligne, QStringLiteral("id_shop_group"));
    b.active = estActive(ligne.valeur(QStringLiteral("active")));
    return b;
}

QString Boutique::toString() const
{
    // Both arguments are substituted in one pass, so a "%1" inside a name stays as it is.
    return QStringLiteral("Boutique(id: %1, nom: %2)").arg(QString::number(idShop), nom);
}
