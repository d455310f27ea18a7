/*
 * Reads, writes, copies and describes specific prices, and tells whether one is running now. The
 * delicate part is the zero date, which stands for an open start or end: it is recognised on
 * reading, held in memory as one special moment, and turned back into its original text on
 * writing. The activity test relies on that same moment. Price and reduction are stored side by
 * side, and a price of 0 or more takes precedence in the description.
 */
#include "entites/prix_special.h"

#include "entites/lecture_valeurs.h"

#include <cmath>

namespace {

// 30 × 24 × 3600 = 2,592,000.
constexpr qint64 dureeParDefautSecondes = 2592000; // 30 days
const QString texteDateZero = QStringLiteral("0000-00-00 00:00:00");

// The zero date stays the zero date; an empty or unreadable value takes the fallback.
DateHeure lireBorne(const Ligne& ligne, const QString& cle, const DateHeure& repli)
{
    const QVariant valeur = ligne.valeur(cle);
    // The zero date is tested before any parsing, so it can't be replaced by the fallback: that
    // would turn an open end into one 30 days away.
    if (lecture::estDateZero(valeur))
        return PrixSpecial::dateZero();
    return lecture::colonneDate(ligne, cle).value_or(repli);
}

// The inverse of lireBorne for the zero date. Without this case the row would carry the ISO text
// of a moment before year 0, not the text the shop uses.
QString ecrireBorne(const DateHeure& date)
{
    return PrixSpecial::estDateZero(date) ? texteDateZero : date.versIso8601();
}

// An empty value means true, but a filled one must be exactly 1: 0 and 2 both give false.
bool drapeauTaxe(const QVariant& valeur)
{
    if (lecture::estVide(valeur))
        return true;
    return lecture::entierStrict(valeur) == 1;
}

} // namespace

// Month 0 and day 0 are carried backwards: month 0 of year 0 is December of the year before, and
// its day 0 is the last day of November.
DateHeure PrixSpecial::dateZero()
{
    return DateHeure::local(0, 0, 0);
}

// Compares moments, with the zero moment rebuilt in local time on each call. A zero date should
// therefore come from dateZero() and not from a moment computed for another time zone.
bool PrixSpecial::estDateZero(const DateHeure& date)
{
    return date.microsecondesDepuisEpoque() == dateZero().microsecondesDepuisEpoque();
}

// An unset change keeps the current value, so an end is reopened by passing dateZero(), not by
// leaving it unset. Fields are not adjusted to each other: setting a price leaves the reduction in
// place.
PrixSpecial PrixSpecial::copyWith(const Changements& c) const
{
    PrixSpecial copie = *this;
    lecture::remplacer(copie.idSpecificPrice, c.idSpecificPrice);
    lecture::remplacer(copie.idProduit, c.idProduit);
    lecture::remplacer(copie.idDeclinaison, c.idDeclinaison);
    lecture::remplacer(copie.idShop, c.idShop);
    lecture::remplacer(copie.idCurrency, c.idCurrency);
    lecture::remplacer(copie.idCountry, c.idCountry);
    lecture::remplacer(copie.idGroup, c.idGroup);
    lecture::remplacer(copie.idCustomer, c.idCustomer);
    lecture::remplacer(copie.price, c.price);
    lecture::remplacer(copie.fromQuantity, c.fromQuantity);
    lecture::remplacer(copie.reduction, c.reduction);
    lecture::remplacer(copie.reductionType, c.reductionType);
    lecture::remplacer(copie.reductionTax, c.reductionTax);
    lecture::remplacer(copie.from, c.from);
    lecture::remplacer(copie.to, c.to);
    return copie;
}

PrixSpecial PrixSpecial::depuisMap(const Ligne& ligne)
{
    // One clock reading serves both bounds, so a row without dates spans exactly the default
    // duration: read on 1 June at 10:00, it runs until 1 July at 10:00.
    const DateHeure maintenant = DateHeure::maintenant();
    PrixSpecial p;
    p.idSpecificPrice = lecture::colonneEntier(ligne, QStringLiteral("id_specific_price"));
    p.idProduit = lecture::colonneEntier(ligne, QStringLiteral("id_product"));
    p.idDeclinaison = lecture::colonneEntier(ligne, QStringLiteral("id_product_attribute"));
    p.idShop = lecture::colonneEntier(ligne, QStringLiteral("id_shop"));
    p.idCurrency = lecture::colonneEntier(ligne, QStringLiteral("id_currency"));
    p.idCountry = lecture::colonneEntier(ligne, QStringLiteral("id_country"));
    p.idGroup = lecture::colonneEntier(ligne, QStringLiteral("id_group"));
    p.idCustomer = lecture::colonneEntier(ligne, QStringLiteral("id_customer"));
    // The fallback must be negative, since 0 is a valid fixed price and would be described as
    // "Prix fixe: 0.00€".
    p.price = lecture::colonneReel(ligne, QStringLiteral("price"), -1.0);
    p.fromQuantity = lecture::colonneEntier(ligne, QStringLiteral("from_quantity"), 1);
    p.reduction = lecture::colonneReel(ligne, QStringLiteral("reduction"), 0.0);
    const QString type = lecture::colonneTexte(ligne, QStringLiteral("reduction_type"));
    // Only an empty type is replaced; any other text is kept unchecked, and toString treats
    // whatever is not "percentage" as an amount.
    p.reductionType = type.isEmpty() ? QStringLiteral("percentage") : type;
    p.reductionTax = drapeauTaxe(ligne.valeur(QStringLiteral("reduction_tax")));
    p.from = lireBorne(ligne, QStringLiteral("from"), maintenant);
    p.to = lireBorne(ligne, QStringLiteral("to"), maintenant.ajouterSecondes(dureeParDefautSecondes));
    return p;
}

Ligne PrixSpecial::versMap() const
{
    Ligne l;
    l.inserer(QStringLiteral("id_specific_price"), idSpecificPrice);
    l.inserer(QStringLiteral("id_product"), idProduit);
    l.inserer(QStringLiteral("id_product_attribute"), idDeclinaison);
    l.inserer(QStringLiteral("id_shop"), idShop);
    l.inserer(QStringLiteral("id_currency"), idCurrency);
    l.inserer(QStringLiteral("id_country"), idCountry);
    l.inserer(QStringLiteral("id_group"), idGroup);
    l.inserer(QStringLiteral("id_customer"), idCustomer);
    l.inserer(QStringLiteral("price"), price);
    l.inserer(QStringLiteral("from_quantity"), fromQuantity);
    l.inserer(QStringLiteral("reduction"), reduction);
    l.inserer(QStringLiteral("reduction_type"), reductionType);
    l.inserer(QStringLiteral("reduction_tax"), lecture::ecrire(reductionTax));
    l.inserer(QStringLiteral("from"), ecrireBorne(from));
    l.inserer(QStringLiteral("to"), ecrireBorne(to));
    return l;
}

bool PrixSpecial::estActif() const
{
    const DateHeure maintenant = DateHeure::maintenant();
    const bool commence = estDateZero(from) || maintenant.estApres(from);
    // The zero test is essential here: the zero moment lies far in the past, so a plain comparison
    // would count an open-ended price as finished.
    const bool pasFini = estDateZero(to) || maintenant.estAvant(to);
    return commence && pasFini;
}

QString PrixSpecial::toString() const
{
    if (price >= 0)
        return QStringLiteral("Prix fixe: ") + QString::number(price, 'f', 2) + QStringLiteral("€");
    // Percentages are rounded to a whole number, halves away from zero: 12.5 is shown as 13%, 20.4
    // as 20%.
    if (reductionType == QLatin1String("percentage"))
        return QStringLiteral("Réduction: ") + QString::number(std::llround(reduction)) + QStringLiteral("%");
    return QStringLiteral("Réduction: ") + QString::number(reduction, 'f', 2) + QStringLiteral("€");
}
