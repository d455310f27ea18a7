/*
 * Converts a shop customer between a database row, an in-memory Client value and short display
 * text. depuisMap builds a Client from a row and versMap turns it back into one, under the same
 * column names. Customers are changed by copying: copyWith takes a set of typed changes,
 * avecColonne one column as text, and both leave the original untouched. operator== and qHash work
 * on the same nine fields, so a change to one has to be made in the other.
 */
#include "entites/client.h"

#include "entites/hachage_valeurs.h"
#include "entites/lecture_valeurs.h"

// Copies the customer, then pairs each field with its counterpart in Changements. A Changements
// member has a single empty state, so it cannot tell "leave alone" from "clear to none" for fields
// that are optional themselves, such as company or dateNaissance. A field added to Client needs
// its own line here, since nothing at compile time asks for it.
Client Client::copyWith(const Changements& c) const
{
    using lecture::remplacer;
    Client r = *this;
    remplacer(r.idClient, c.idClient);
    remplacer(r.idShopGroup, c.idShopGroup);
    remplacer(r.idShop, c.idShop);
    remplacer(r.idGender, c.idGender);
    remplacer(r.idDefaultGroup, c.idDefaultGroup);
    remplacer(r.idLang, c.idLang);
    remplacer(r.idRisk, c.idRisk);
    remplacer(r.company, c.company);
    remplacer(r.siret, c.siret);
    remplacer(r.ape, c.ape);
    remplacer(r.nom, c.nom);
    remplacer(r.prenom, c.prenom);
    remplacer(r.email, c.email);
    remplacer(r.passwd, c.passwd);
    remplacer(r.dateNaissance, c.dateNaissance);
    remplacer(r.newsletter, c.newsletter);
    remplacer(r.ipRegistration, c.ipRegistration);
    remplacer(r.newsletterDateAdd, c.newsletterDateAdd);
    remplacer(r.optIn, c.optIn);
    remplacer(r.website, c.website);
    remplacer(r.outstandingAllowAmount, c.outstandingAllowAmount);
    remplacer(r.showPublicPrices, c.showPublicPrices);
    remplacer(r.maxPaymentDays, c.maxPaymentDays);
    remplacer(r.secureKey, c.secureKey);
    remplacer(r.note, c.note);
    remplacer(r.active, c.active);
    remplacer(r.isGuest, c.isGuest);
    remplacer(r.deleted, c.deleted);
    remplacer(r.dateCreation, c.dateCreation);
    remplacer(r.dateModification, c.dateModification);
    remplacer(r.resetPasswordToken, c.resetPasswordToken);
    remplacer(r.resetPasswordValidity, c.resetPasswordValidity);
    // Lists are handed over whole, not merged: to add one address, the caller passes the existing
    // ones plus the new one.
    remplacer(r.adresses, c.adresses);
    remplacer(r.groupIds, c.groupIds);
    remplacer(r.nombreCommandes, c.nombreCommandes);
    remplacer(r.totalDepense, c.totalDepense);
    return r;
}

// Designated initialisers must follow the declaration order of the struct. A member left out still
// compiles and takes its default from the header, so a new column has to be added here by hand.
Client Client::depuisMap(const VueLigne& ligne)
{
    using namespace lecture;
    // The fallbacks repeat the member defaults of the header (shop 1, 60 payment days, active
    // true), so both places should change together. One row cannot hold the addresses and groups:
    // they start empty and have to be added afterwards, for instance through copyWith.
    return Client{
        .idClient = colonneEntier(ligne, QStringLiteral("id_customer"), 0),
        .idShopGroup = colonneEntier(ligne, QStringLiteral("id_shop_group"), 1),
        .idShop = colonneEntier(ligne, QStringLiteral("id_shop"), 1),
        .idGender = colonneEntier(ligne, QStringLiteral("id_gender"), 0),
        .idDefaultGroup = colonneEntier(ligne, QStringLiteral("id_default_group"), 1),
        .idLang = colonneEntier(ligne, QStringLiteral("id_lang"), 1),
        .idRisk = colonneEntier(ligne, QStringLiteral("id_risk"), 0),
        .company = colonneTexteOptionnel(ligne, QStringLiteral("company")),
        .siret = colonneTexteOptionnel(ligne, QStringLiteral("siret")),
        .ape = colonneTexteOptionnel(ligne, QStringLiteral("ape")),
        .nom = colonneTexte(ligne, QStringLiteral("lastname")),
        .prenom = colonneTexte(ligne, QStringLiteral("firstname")),
        .email = colonneTexte(ligne, QStringLiteral("email")),
        .passwd = colonneTexteOptionnel(ligne, QStringLiteral("passwd")),
        .dateNaissance = colonneDateSaufZero(ligne, QStringLiteral("birthday")),
        .newsletter = colonneBooleenShop(ligne, QStringLiteral("newsletter"), false),
        .ipRegistration = colonneTexteOptionnel(ligne, QStringLiteral("ip_registration_newsletter")),
        .newsletterDateAdd = colonneDate(ligne, QStringLiteral("newsletter_date_add")),
        .optIn = colonneBooleenShop(ligne, QStringLiteral("optin"), false),
        .website = colonneTexteOptionnel(ligne, QStringLiteral("website")),
        .outstandingAllowAmount = colonneReel(ligne, QStringLiteral("outstanding_allow_amount"), 0.0),
        .showPublicPrices = colonneBooleenShop(ligne, QStringLiteral("show_public_prices"), false),
        .maxPaymentDays = colonneEntier(ligne, QStringLiteral("max_payment_days"), 60),
        .secureKey = colonneTexteOptionnel(ligne, QStringLiteral("secure_key")),
        .note = colonneTexteOptionnel(ligne, QStringLiteral("note")),
        .active = colonneBooleenShop(ligne, QStringLiteral("active"), true),
        .isGuest = colonneBooleenShop(ligne, QStringLiteral("is_guest"), false),
        .deleted = colonneBooleenShop(ligne, QStringLiteral("deleted"), false),
        .dateCreation = colonneDateOuMaintenant(ligne, QStringLiteral("date_add")),
        .dateModification = colonneDate(ligne, QStringLiteral("date_upd")),
        .resetPasswordToken = colonneTexteOptionnel(ligne, QStringLiteral("reset_password_token")),
        .resetPasswordValidity = colonneDate(ligne, QStringLiteral("reset_password_validity")),
        .adresses = {},
        .groupIds = {},
        .nombreCommandes = colonneEntier(ligne, QStringLiteral("nb_commandes"), 0),
        .totalDepense = colonneReel(ligne, QStringLiteral("total_depense"), 0.0),
    };
}

// Going through a row loses data that operator== looks at: a customer with addresses or groups,
// written here and read back by depuisMap, has empty lists and is no longer equal to the original.
Ligne Client::versMap() const
{
    using lecture::ecrire;
    // The birthday is a date column: the date part of the ISO text.
    const QVariant anniversaire =
        dateNaissance ? QVariant(dateNaissance->versIso8601().section(QLatin1Char('T'), 0, 0)) : QVariant();
    // Plain numbers and strings convert to QVariant directly, while flags and optionals go through
    // ecrire. A birthday whose ISO text is "1980-05-17T00:00:00" is stored as "1980-05-17"; a
    // customer without one gets an invalid QVariant, not an empty string.
    return Ligne{
        {QStringLiteral("id_customer"), idClient},
        {QStringLiteral("id_shop_group"), idShopGroup},
        {QStringLiteral("id_shop"), idShop},
        {QStringLiteral("id_gender"), idGender},
        {QStringLiteral("id_default_group"), idDefaultGroup},
        {QStringLiteral("id_lang"), idLang},
        {QStringLiteral("id_risk"), idRisk},
        {QStringLiteral("company"), ecrire(company)},
        {QStringLiteral("siret"), ecrire(siret)},
        {QStringLiteral("ape"), ecrire(ape)},
        {QStringLiteral("lastname"), nom},
        {QStringLiteral("firstname"), prenom},
        {QStringLiteral("email"), email},
        {QStringLiteral("passwd"), ecrire(passwd)},
        {QStringLiteral("birthday"), anniversaire},
        {QStringLiteral("newsletter"), ecrire(newsletter)},
        {QStringLiteral("ip_registration_newsletter"), ecrire(ipRegistration)},
        {QStringLiteral("newsletter_date_add"), ecrire(newsletterDateAdd)},
        {QStringLiteral("optin"), ecrire(optIn)},
        {QStringLiteral("website"), ecrire(website)},
        {QStringLiteral("outstanding_allow_amount"), outstandingAllowAmount},
        {QStringLiteral("show_public_prices"), ecrire(showPublicPrices)},
        {QStringLiteral("max_payment_days"), maxPaymentDays},
        {QStringLiteral("secure_key"), ecrire(secureKey)},
        {QStringLiteral("note"), ecrire(note)},
        {QStringLiteral("active"), ecrire(active)},
        {QStringLiteral("is_guest"), ecrire(isGuest)},
        {QStringLiteral("deleted"), ecrire(deleted)},
        {QStringLiteral("date_add"), dateCreation.versIso8601()},
        {QStringLiteral("date_upd"), ecrire(dateModification)},
        {QStringLiteral("reset_password_token"), ecrire(resetPasswordToken)},
        {QStringLiteral("reset_password_validity"), ecrire(resetPasswordValidity)},
    };
}

bool Client::drapeauSaisi(const QString& valeur)
{
    // The comparison is case-sensitive and does not trim, so "True", " 1" and the empty string all
    // give false.
    return valeur == QLatin1String("true") || valeur == QLatin1String("1");
}

// Assigns the fields directly instead of using copyWith, which lets an empty birthday clear the
// date.
Client Client::avecColonne(const QString& colonne, const QString& valeur) const
{
    const bool drapeau = drapeauSaisi(valeur);
    Client copie = *this;
    // The names are the keys used by versMap, matched exactly. A column that becomes editable
    // needs its own branch here, otherwise its edits are dropped without an error. For company,
    // siret and note, empty text gives a set optional holding an empty string, not an absent
    // value.
    if (colonne == QLatin1String("lastname"))
        copie.nom = valeur;
    else if (colonne == QLatin1String("firstname"))
        copie.prenom = valeur;
    else if (colonne == QLatin1String("email"))
        copie.email = valeur;
    else if (colonne == QLatin1String("active"))
        copie.active = drapeau;
    else if (colonne == QLatin1String("newsletter"))
        copie.newsletter = drapeau;
    else if (colonne == QLatin1String("id_gender"))
        copie.idGender = lecture::entierStrict(QVariant(valeur)).value_or(0);
    else if (colonne == QLatin1String("birthday"))
        copie.dateNaissance = valeur.isEmpty() ? std::nullopt : lecture::date(QVariant(valeur));
    else if (colonne == QLatin1String("company"))
        copie.company = valeur;
    else if (colonne == QLatin1String("siret"))
        copie.siret = valeur;
    else if (colonne == QLatin1String("note"))
        copie.note = valeur;
    // Comparing this result with the original does not reveal every edit: operator== ignores
    // company, siret, note, newsletter, gender and birthday.
    return copie;
}

QString Client::nomComplet() const
{
    // Trimming removes the joining space when one name is empty: "" and "Martin" give " Martin",
    // then "Martin". Spaces inside a name stay.
    return (prenom + QLatin1Char(' ') + nom).trimmed();
}

QString Client::initiales() const
{
    // left(1) of an empty name is empty, so a customer with only the last name "Martin" gives "M".
    // The names are not trimmed first, so a leading space would count as the first letter.
    return prenom.left(1).toUpper() + nom.left(1).toUpper();
}

QString Client::toString() const
{
    // The single arg call with several strings fills the places in one pass, so a name containing
    // "%3" is printed as it is and not replaced by the e-mail.
    return QStringLiteral("Client(id: %1, nom: %2, email: %3, active: %4)")
        .arg(QString::number(idClient), nomComplet(), email, lecture::texteBooleen(active));
}

bool operator==(const Client& a, const Client& b)
{
    // Lists compare element by element, so the same groups in another order make two customers
    // unequal. Two absent modification dates count as equal.
    return a.idClient == b.idClient && a.nom == b.nom && a.prenom == b.prenom && a.email == b.email
        && a.active == b.active && a.dateCreation == b.dateCreation && a.dateModification == b.dateModification
        && a.adresses == b.adresses && a.groupIds == b.groupIds;
}

size_t qHash(const Client& v, size_t graine) noexcept
{
    // Equal customers must hash alike, so only fields compared by operator== may appear here. The
    // cost grows with the number of addresses and groups, since the lists are hashed too.
    return qHashMulti(graine, v.idClient, v.nom, v.prenom, v.email, v.active, v.dateCreation,
                      hachage::optionnel(v.dateModification, graine), v.adresses, v.groupIds);
}
