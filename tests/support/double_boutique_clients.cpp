/*
 * Describes customers for the double as plain fields and a "groups" association, without language
 * fields, images or hooks. The description is returned by value for ajouterRessource, and its
 * modificationEntiere flag makes updates stricter than the required fields alone would.
 */
#include "double_boutique_clients.h"

namespace tests {

DescriptionRessource ressourceClients()
{
    const auto champ = [](const char* nom, TypeChamp type, bool requis = false) {
        return ChampRessource{.nom = QString::fromLatin1(nom), .type = type, .requis = requis};
    };
    // Short names for the types used most, to keep the table below readable; the rarer ones are
    // written in full.
    const TypeChamp entier = TypeChamp::entier;
    const TypeChamp texte = TypeChamp::texte;
    const TypeChamp drapeau = TypeChamp::drapeau;
    // Four fields are required: passwd, lastname, firstname and email. They suffice for a creation
    // but not for a PUT: if the customer also holds a secure_key, a document with just those four
    // lacks a held field and breaks the modificationEntiere rule. Clients should therefore read
    // the item, change it and send it all back.
    return DescriptionRessource{
        .nom = QStringLiteral("customers"),
        .singulier = QStringLiteral("customer"),
        .classe = QStringLiteral("Customer"),
        .champs = {champ("id_default_group", entier), champ("id_lang", entier),
                   champ("newsletter_date_add", TypeChamp::dateHeure), champ("ip_registration_newsletter", texte),
                   champ("last_passwd_gen", TypeChamp::dateHeure), champ("secure_key", texte),
                   champ("deleted", drapeau), champ("passwd", texte, true), champ("lastname", texte, true),
                   champ("firstname", texte, true), champ("email", texte, true), champ("id_gender", entier),
                   champ("birthday", TypeChamp::date), champ("newsletter", drapeau), champ("optin", drapeau),
                   champ("website", texte), champ("company", texte), champ("siret", texte), champ("ape", texte),
                   champ("outstanding_allow_amount", TypeChamp::decimal), champ("show_public_prices", drapeau),
                   champ("id_risk", entier), champ("max_payment_days", entier), champ("active", drapeau),
                   champ("note", texte), champ("is_guest", drapeau), champ("id_shop", entier),
                   champ("id_shop_group", entier), champ("date_add", TypeChamp::dateHeure),
                   champ("date_upd", TypeChamp::dateHeure), champ("reset_password_token", texte),
                   champ("reset_password_validity", TypeChamp::dateHeure)},
        .associations = {{.nom = QStringLiteral("groups"), .element = QStringLiteral("group"), .api = QStringLiteral("groups")}},
        .modificationEntiere = true,
    };
}

} // namespace tests
