/*
 * Converts postal addresses between database rows and values. Reading goes through depuisMap,
 * which takes the required columns strictly and hands both dates to dateAdresse, so a row yields
 * either a complete address or an error naming a column. Writing goes through versMap, whose
 * ISO-8601 dates come back by the text branch of dateAdresse. copyWith derives a changed copy, and
 * qHash covers the same fields as the comparison so that addresses can serve as hash keys.
 */
#include "entites/adresse.h"

#include "entites/hachage_valeurs.h"
#include "entites/lecture_valeurs.h"

// Works on a copy, so the source address stays untouched. An empty optional in c means "keep",
// which leaves no way to ask for a reset: idState, company, phone and the other optional fields
// can be given a new value here but not be set back to none.
Adresse Adresse::copyWith(const Changements& c) const
{
    using lecture::remplacer;
    Adresse r = *this;
    remplacer(r.idAdresse, c.idAdresse);
    remplacer(r.idCountry, c.idCountry);
    remplacer(r.idState, c.idState);
    remplacer(r.idCustomer, c.idCustomer);
    remplacer(r.idManufacturer, c.idManufacturer);
    remplacer(r.idSupplier, c.idSupplier);
    remplacer(r.idWarehouse, c.idWarehouse);
    remplacer(r.alias, c.alias);
    remplacer(r.company, c.company);
    remplacer(r.lastname, c.lastname);
    remplacer(r.firstname, c.firstname);
    remplacer(r.address1, c.address1);
    remplacer(r.address2, c.address2);
    remplacer(r.postcode, c.postcode);
    remplacer(r.city, c.city);
    remplacer(r.other, c.other);
    remplacer(r.phone, c.phone);
    remplacer(r.phoneMobile, c.phoneMobile);
    remplacer(r.vatNumber, c.vatNumber);
    remplacer(r.dni, c.dni);
    remplacer(r.dateAdd, c.dateAdd);
    remplacer(r.dateUpd, c.dateUpd);
    remplacer(r.active, c.active);
    remplacer(r.deleted, c.deleted);
    return r;
}

namespace {

// The shop's own rows carry date-time values, the local ones ISO-8601 texts; a text that does
// not read is a corrupt row, while a missing date is only unknown.
DateHeure dateAdresse(const Ligne& ligne, const QString& cle)
{
    const QVariant valeur = ligne.valeur(cle);
    // A null is given the unknown type whatever type its column declares. Otherwise a null typed
    // as text would enter the branch below and could fail as a corrupt date instead of counting as
    // a missing one.
    const int type = valeur.isNull() ? QMetaType::UnknownType : valeur.typeId();
    if (type == QMetaType::QString || type == QMetaType::QByteArray) {
        if (auto d = DateHeure::lire(valeur.toString()))
            return *d;
        // The error carries the column's key, so the caller can tell date_add from date_upd.
        throw ErreurTypeValeur(cle, ErreurTypeValeur::Attendu::date);
    }
    // DateHeure is not a built-in Qt type: its id is given at run time and has to be asked for,
    // unlike the constants tested above.
    if (type == qMetaTypeId<DateHeure>())
        return valeur.value<DateHeure>();
    // An invalid QDateTime is not converted; it falls through to the current moment like a missing
    // date.
    if (type == QMetaType::QDateTime && valeur.toDateTime().isValid())
        return DateHeure::depuisQDateTime(valeur.toDateTime());
    // Each call takes its own moment, so two missing dates in one row may differ slightly, and
    // reading the same row twice may give addresses that do not compare equal.
    return DateHeure::maintenant();
}

} // namespace

Adresse Adresse::depuisMap(const Ligne& ligne)
{
    using namespace lecture;
    // Designated initialisers must follow the order in which the struct declares its fields, so a
    // new column goes at the same place in both. They are also evaluated in that order: with
    // several bad columns, the first one in the struct is the one reported.
    return Adresse{
        .idAdresse = colonneEntierRequis(ligne, QStringLiteral("id_address")),
        .idCountry = colonneEntierRequis(ligne, QStringLiteral("id_country")),
        .idState = colonneEntierOptionnel(ligne, QStringLiteral("id_state")),
        .idCustomer = colonneEntierRequis(ligne, QStringLiteral("id_customer")),
        .idManufacturer = colonneEntierRequis(ligne, QStringLiteral("id_manufacturer")),
        .idSupplier = colonneEntierRequis(ligne, QStringLiteral("id_supplier")),
        .idWarehouse = colonneEntierRequis(ligne, QStringLiteral("id_warehouse")),
        .alias = colonneTexteRequis(ligne, QStringLiteral("alias")),
        .company = colonneTexteOptionnel(ligne, QStringLiteral("company")),
        .lastname = colonneTexteRequis(ligne, QStringLiteral("lastname")),
        .firstname = colonneTexteRequis(ligne, QStringLiteral("firstname")),
        .address1 = colonneTexteRequis(ligne, QStringLiteral("address1")),
        .address2 = colonneTexteOptionnel(ligne, QStringLiteral("address2")),
        .postcode = colonneTexteOptionnel(ligne, QStringLiteral("postcode")),
        .city = colonneTexteRequis(ligne, QStringLiteral("city")),
        .other = colonneTexteOptionnel(ligne, QStringLiteral("other")),
        .phone = colonneTexteOptionnel(ligne, QStringLiteral("phone")),
        .phoneMobile = colonneTexteOptionnel(ligne, QStringLiteral("phone_mobile")),
        .vatNumber = colonneTexteOptionnel(ligne, QStringLiteral("vat_number")),
        .dni = colonneTexteOptionnel(ligne, QStringLiteral("dni")),
        .dateAdd = dateAdresse(ligne, QStringLiteral("date_add")),
        .dateUpd = dateAdresse(ligne, QStringLiteral("date_upd")),
        .active = vautUn(ligne.valeur(QStringLiteral("active"))),
        .deleted = vautUn(ligne.valeur(QStringLiteral("deleted"))),
    };
}

// The keys must stay the same as those depuisMap reads. Optional fields go through ecrire, as do
// the flags, which vautUn later accepts only as the number 1; the other ids and texts are stored
// directly.
Ligne Adresse::versMap() const
{
    using lecture::ecrire;
    return Ligne{
        {QStringLiteral("id_address"), idAdresse},
        {QStringLiteral("id_country"), idCountry},
        {QStringLiteral("id_state"), ecrire(idState)},
        {QStringLiteral("id_customer"), idCustomer},
        {QStringLiteral("id_manufacturer"), idManufacturer},
        {QStringLiteral("id_supplier"), idSupplier},
        {QStringLiteral("id_warehouse"), idWarehouse},
        {QStringLiteral("alias"), alias},
        {QStringLiteral("company"), ecrire(company)},
        {QStringLiteral("lastname"), lastname},
        {QStringLiteral("firstname"), firstname},
        {QStringLiteral("address1"), address1},
        {QStringLiteral("address2"), ecrire(address2)},
        {QStringLiteral("postcode"), ecrire(postcode)},
        {QStringLiteral("city"), city},
        {QStringLiteral("other"), ecrire(other)},
        {QStringLiteral("phone"), ecrire(phone)},
        {QStringLiteral("phone_mobile"), ecrire(phoneMobile)},
        {QStringLiteral("vat_number"), ecrire(vatNumber)},
        {QStringLiteral("dni"), ecrire(dni)},
        {QStringLiteral("date_add"), dateAdd.versIso8601()},
        {QStringLiteral("date_upd"), dateUpd.versIso8601()},
        {QStringLiteral("active"), ecrire(active)},
        {QStringLiteral("deleted"), ecrire(deleted)},
    };
}

size_t qHash(const Adresse& v, size_t graine) noexcept
{
    // Equal addresses must give equal hashes, so nothing may enter here that operator== ignores.
    // The defaulted comparison picks up a new field by itself, while this list has to be extended
    // by hand; a forgotten field would only cause more collisions. The order of the arguments also
    // affects the result.
    return qHashMulti(graine, v.idAdresse, v.idCountry, hachage::optionnel(v.idState, graine), v.idCustomer,
                      v.idManufacturer, v.idSupplier, v.idWarehouse, v.alias, hachage::optionnel(v.company, graine),
                      v.lastname, v.firstname, v.address1, hachage::optionnel(v.address2, graine),
                      hachage::optionnel(v.postcode, graine), v.city, hachage::optionnel(v.other, graine),
                      hachage::optionnel(v.phone, graine), hachage::optionnel(v.phoneMobile, graine),
                      hachage::optionnel(v.vatNumber, graine), hachage::optionnel(v.dni, graine), v.dateAdd, v.dateUpd,
                      v.active, v.deleted);
}
