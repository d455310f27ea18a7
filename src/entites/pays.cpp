/*
 * Turns database rows into country values and a country back into a row. Both readers demand their
 * ids, while the remaining columns fall back to a default, so an incomplete row still gives a
 * usable value. The round trip is not symmetrical: reading takes the joined name, but writing
 * leaves it out, and the per-language list is neither read nor written here.
 */
#include "entites/pays.h"

#include "entites/lecture_valeurs.h"

namespace {

// Only the id is required: the other columns are read leniently, a value that is not an
// integer counting as empty.
qint64 entierPays(const Ligne& ligne, const QString& cle)
{
    // The fallback 0 is also a possible stored value, so after reading, an empty zone, currency or
    // call prefix can't be told from a real 0.
    return lecture::entier(ligne.valeur(cle), 0);
}

// The clock is read on each call, even when the column holds a valid date, because the argument of
// value_or is evaluated first.
DateHeure dateOuMaintenant(const Ligne& ligne, const QString& cle)
{
    return lecture::colonneDateValide(ligne, cle).value_or(DateHeure::maintenant());
}

} // namespace

PaysLangue PaysLangue::depuisMap(const Ligne& ligne)
{
    PaysLangue p;
    p.idPays = lecture::colonneEntierRequis(ligne, QStringLiteral("id_country"));
    p.idLangue = lecture::colonneEntierRequis(ligne, QStringLiteral("id_lang"));
    p.nom = lecture::colonneTexte(ligne, QStringLiteral("name"));
    return p;
}

// The three values go through one arg call, which substitutes in a single pass: a name containing
// "%1" is printed as it is.
QString PaysLangue::toString() const
{
    return QStringLiteral("PaysLangue(idPays: %1, idLangue: %2, nom: %3)")
        .arg(QString::number(idPays), QString::number(idLangue), nom);
}

Pays Pays::depuisMap(const Ligne& ligne)
{
    Pays p;
    p.idPays = lecture::colonneEntierRequis(ligne, QStringLiteral("id_country"));
    p.idZone = entierPays(ligne, QStringLiteral("id_zone"));
    p.idCurrency = entierPays(ligne, QStringLiteral("id_currency"));
    p.isoCode = lecture::colonneTexte(ligne, QStringLiteral("iso_code"));
    p.callPrefix = entierPays(ligne, QStringLiteral("call_prefix"));
    p.actif = lecture::drapeauEntier(ligne.valeur(QStringLiteral("active")), false);
    p.containsStates = lecture::drapeauEntier(ligne.valeur(QStringLiteral("contains_states")), false);
    p.needIdentificationNumber = lecture::drapeauEntier(ligne.valeur(QStringLiteral("need_identification_number")), false);
    // This flag and display_tax_label fall back to true, matching the member defaults in the
    // struct, so a row without these columns agrees with a fresh Pays.
    p.needZipCode = lecture::drapeauEntier(ligne.valeur(QStringLiteral("need_zip_code")), true);
    p.zipCodeFormat = lecture::colonneTexte(ligne, QStringLiteral("zip_code_format"));
    p.displayTaxLabel = lecture::drapeauEntier(ligne.valeur(QStringLiteral("display_tax_label")), true);
    // Two missing dates are two separate clock readings, so they may differ slightly, and the same
    // row read twice may give countries that compare unequal.
    p.dateAdd = dateOuMaintenant(ligne, QStringLiteral("date_add"));
    p.dateUpd = dateOuMaintenant(ligne, QStringLiteral("date_upd"));
    p.nom = lecture::colonneTexte(ligne, QStringLiteral("name"));
    return p;
}

// A country read back from this row has an empty name and no languages, so it equals the original
// only if those were empty there too.
Ligne Pays::versMap() const
{
    Ligne l;
    l.inserer(QStringLiteral("id_country"), idPays);
    l.inserer(QStringLiteral("id_zone"), idZone);
    l.inserer(QStringLiteral("id_currency"), idCurrency);
    l.inserer(QStringLiteral("iso_code"), isoCode);
    l.inserer(QStringLiteral("call_prefix"), callPrefix);
    l.inserer(QStringLiteral("active"), lecture::ecrire(actif));
    l.inserer(QStringLiteral("contains_states"), lecture::ecrire(containsStates));
    l.inserer(QStringLiteral("need_identification_number"), lecture::ecrire(needIdentificationNumber));
    l.inserer(QStringLiteral("need_zip_code"), lecture::ecrire(needZipCode));
    l.inserer(QStringLiteral("zip_code_format"), zipCodeFormat);
    l.inserer(QStringLiteral("display_tax_label"), lecture::ecrire(displayTaxLabel));
    l.inserer(QStringLiteral("date_add"), dateAdd.versIso8601());
    l.inserer(QStringLiteral("date_upd"), dateUpd.versIso8601());
    return l;
}

QString Pays::toString() const
{
    return QStringLiteral("Pays(id: %1, nom: %2, code: %3, actif: %4)")
        .arg(QString::number(idPays), nom, isoCode, lecture::texteBooleen(actif));
}
