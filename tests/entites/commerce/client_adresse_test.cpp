// Customers and addresses: row maps both ways, lenient reading, equality, derived texts.
#include "entites/client.h"
#include "entites/lecture_valeurs.h"

#include <gtest/gtest.h>

namespace {

// Each value has the exact form versMap writes: flags as 0 or 1, dates with milliseconds, the
// birthday without a time. The round trip can then compare whole rows. A value in another accepted
// form, such as a true flag, would be read correctly but written back differently.
Ligne ligneClientComplete()
{
    return Ligne{
        {"id_customer", qint64(3)},
        {"id_shop_group", qint64(1)},
        {"id_shop", qint64(2)},
        {"id_gender", qint64(1)},
        {"id_default_group", qint64(3)},
        {"id_lang", qint64(2)},
        {"id_risk", qint64(0)},
        {"company", "Acme"},
        {"siret", QVariant()},
        {"ape", ""},
        {"lastname", "Martin"},
        {"firstname", "Jean"},
        {"email", "jean@exemple.fr"},
        {"passwd", "$2y$10$hash"},
        {"birthday", "1990-05-12"},
        {"newsletter", 1},
        {"ip_registration_newsletter", "10.0.0.1"},
        {"newsletter_date_add", "2020-01-02T03:04:05.000"},
        {"optin", 0},
        {"website", QVariant()},
        {"outstanding_allow_amount", 150.5},
        {"show_public_prices", 0},
        {"max_payment_days", qint64(30)},
        {"secure_key", "cle-secrete"},
        {"note", "Bon client"},
        {"active", 1},
        {"is_guest", 0},
        {"deleted", 0},
        {"date_add", "2019-06-07T08:09:10.123"},
        {"date_upd", "2024-01-01T00:00:00.000"},
        {"reset_password_token", "jeton-secret"},
        {"reset_password_validity", "2024-01-02T00:00:00.000"},
    };
}

TEST(Client, allerRetourDeLaLigne)
{
    const Ligne ligne = ligneClientComplete();
    const Client c = Client::depuisMap(ligne);
    EXPECT_EQ(c.versMap(), ligne);
    // The number of columns is checked on its own, so a column added to versMap and to the sample
    // row still has to be acknowledged here.
    EXPECT_EQ(c.versMap().taille(), 32);
    // An empty text and a null are two different values and must stay so: ape is "" and siret is
    // null in the row.
    EXPECT_EQ(c.ape, std::optional<QString>(""));
    EXPECT_EQ(c.siret, std::nullopt);

    Ligne calculee = ligne;
    // These two columns are totals, not part of the customer row. They are read when present, but
    // versMap must leave them out, so the row written equals the original one.
    calculee.inserer("nb_commandes", qint64(4));
    calculee.inserer("total_depense", 99);
    const Client avecTotaux = Client::depuisMap(calculee);
    EXPECT_EQ(avecTotaux.nombreCommandes, 4);
    EXPECT_DOUBLE_EQ(avecTotaux.totalDepense, 99.0);
    EXPECT_EQ(avecTotaux.versMap(), ligne);
}

TEST(Client, ligneVideDonneLesValeursParDefaut)
{
    // The default date is the current time, so it cannot be compared with a constant. It is
    // bracketed between this moment and another one taken after the reading.
    const DateHeure avant = DateHeure::maintenant();
    // A null and an unreadable text both fall back to the current time for date_add, without an
    // error.
    for (const QVariant dateAjout : {QVariant(), QVariant("pas une date")}) {
        const Client c = Client::depuisMap(Ligne{{"date_add", dateAjout}});
        EXPECT_EQ(c.idClient, 0);
        EXPECT_EQ(c.idShopGroup, 1);
        EXPECT_EQ(c.idShop, 1);
        EXPECT_EQ(c.idDefaultGroup, 1);
        EXPECT_EQ(c.idLang, 1);
        // The defaults are not all zero: an empty row gives a customer who is active, in shop 1,
        // with 60 days to pay.
        EXPECT_EQ(c.maxPaymentDays, 60);
        EXPECT_TRUE(c.active);
        EXPECT_FALSE(c.newsletter);
        EXPECT_EQ(c.nom, "");
        EXPECT_EQ(c.passwd, std::nullopt);
        EXPECT_FALSE(c.dateCreation.estAvant(avant));
        EXPECT_FALSE(c.dateCreation.estApres(DateHeure::maintenant()));
        EXPECT_TRUE(c.adresses.isEmpty());
        EXPECT_TRUE(c.groupIds.isEmpty());
    }
}

TEST(Client, lectureIndulgenteDesDrapeauxEtDesAnniversaires)
{
    struct Cas {
        const char* nom;
        QVariant newsletter;
        QVariant active;
        bool newsletterAttendue;
        bool activeAttendue;
    };
    // Text "true" in any case, "1", the integer 1 and the boolean true count as yes. Other values,
    // even 2 or "oui", count as no. A null active is true, because the default applies only when
    // the value is missing.
    const Cas cas[] = {
        {"mot true", "TrUe", QVariant(), true, true},
        {"texte 1", "1", 1, true, true},
        {"autre texte", "oui", "non", false, false},
        {"entier 2", 2, 2, false, false},
        {"booléens", true, false, true, false},
    };
    for (const auto& c : cas) {
        const Client client = Client::depuisMap(Ligne{{"newsletter", c.newsletter}, {"active", c.active}});
        EXPECT_EQ(client.newsletter, c.newsletterAttendue) << c.nom;
        EXPECT_EQ(client.active, c.activeAttendue) << c.nom;
        // Whatever type was read, the flag is written as an integer 0 or 1.
        const QVariant ecrit = client.versMap().valeur("newsletter");
        EXPECT_EQ(ecrit.typeId(), QMetaType::Int) << c.nom;
        EXPECT_EQ(ecrit.toInt(), c.newsletterAttendue ? 1 : 0) << c.nom;
    }

    struct CasAnniversaire {
        const char* nom;
        QVariant lu;
        QVariant ecrit;
    };
    // A null in the last column means that no birthday is kept. Zero dates, as MySQL may store
    // them, and unreadable texts are treated like an absent one, and a time of day is dropped:
    // "1985-11-30 14:45:00" is written as "1985-11-30".
    const CasAnniversaire anniversaires[] = {
        {"date zéro", "0000-00-00", QVariant()},
        {"date-heure zéro", "0000-00-00 00:00:00", QVariant()},
        {"absent", QVariant(), QVariant()},
        {"illisible", "bientôt", QVariant()},
        {"date seule", "1985-11-30", "1985-11-30"},
        {"avec une heure", "1985-11-30 14:45:00", "1985-11-30"},
    };
    for (const auto& a : anniversaires) {
        const Client client = Client::depuisMap(Ligne{{"birthday", a.lu}});
        EXPECT_EQ(client.dateNaissance.has_value(), !a.ecrit.isNull()) << a.nom;
        EXPECT_EQ(client.versMap().valeur("birthday"), a.ecrit) << a.nom;
    }

    // The leniency stops at values of the wrong kind: text in an id or a number in a date throws
    // instead of falling back to a default.
    EXPECT_THROW(Client::depuisMap(Ligne{{"id_customer", "trois"}}), ErreurTypeValeur);
    EXPECT_THROW(Client::depuisMap(Ligne{{"date_upd", 20240101}}), ErreurTypeValeur);
}

// Equality does not cover the whole customer. Two copies that differ only by password, note, total
// spent or shop are equal, so == cannot be used to detect whether a record needs saving.
TEST(Client, egaliteSurLesNeufChamps)
{
    const Client base = Client::depuisMap(ligneClientComplete());
    struct Cas {
        const char* nom;
        Client autre;
        bool egal;
    };
    // Each case changes one field of the same base customer, so the result depends on that field
    // alone.
    const Cas cas[] = {
        {"mot de passe", base.copyWith({.passwd = "autre"}), true},
        {"note", base.copyWith({.note = "autre"}), true},
        {"total dépensé", base.copyWith({.totalDepense = 12.0}), true},
        {"boutique", base.copyWith({.idShop = 9}), true},
        {"date de modification", base.copyWith({.dateModification = DateHeure::local(2025, 1, 1)}), false},
        {"courriel", base.copyWith({.email = "autre@exemple.fr"}), false},
        {"groupes", base.copyWith({.groupIds = QList<qint64>{3}}), false},
        {"adresses", base.copyWith({.adresses = QList<Adresse>{Adresse{.idAdresse = 1}}}), false},
        {"actif", base.copyWith({.active = false}), false},
    };
    for (const auto& c : cas)
        EXPECT_EQ(c.autre == base, c.egal) << c.nom;
}

TEST(Client, copieSansArgumentNulGardeLeChamp)
{
    const Client base = Client::depuisMap(ligneClientComplete());
    // An empty optional means "not given", not "erase". The birthday is therefore kept, and
    // copyWith cannot be used to clear it this way.
    const Client copie = base.copyWith({.nom = std::nullopt, .dateNaissance = std::nullopt});
    EXPECT_EQ(copie.dateNaissance, base.dateNaissance);
    EXPECT_EQ(copie.nom, "Martin");
    EXPECT_EQ(copie.versMap(), base.versMap());
}

TEST(Client, textesDerivesEtFormeLisibleSansSecret)
{
    struct Cas {
        QString prenom;
        QString nom;
        QString complet;
        QString initiales;
    };
    // The full name has no stray space when one part is missing, and the initials are capitals
    // even from lower-case names.
    const Cas cas[] = {
        {"jean", "martin", "jean martin", "JM"},
        {"", "Martin", "Martin", "M"},
        {"Jean", "", "Jean", "J"},
        {"", "", "", ""},
    };
    for (const auto& c : cas) {
        // Designated initialisers must follow the order in which the fields are declared, so nom
        // comes before prenom although the case lists them the other way round.
        const Client client{.nom = c.nom, .prenom = c.prenom};
        EXPECT_EQ(client.nomComplet(), c.complet) << c.prenom.toStdString();
        EXPECT_EQ(client.initiales(), c.initiales) << c.prenom.toStdString();
    }

    const Client client = Client::depuisMap(ligneClientComplete());
    const QString texte = client.toString();
    EXPECT_EQ(texte, "Client(id: 3, nom: Jean Martin, email: jean@exemple.fr, active: true)");
    // The readable form may end up in messages, so the password hash, the secure key and the reset
    // token must not appear in it.
    for (const char* secret : {"$2y$10$hash", "cle-secrete", "jeton-secret"})
        EXPECT_FALSE(texte.contains(secret)) << secret;
}

// A supplier's address: id_supplier is 9 and the other owner ids are 0, not null. Only the columns
// that may be absent hold a null, such as id_state or address2. Tests start from this valid row
// and alter one or two columns.
Ligne ligneAdresse()
{
    return Ligne{
        {"id_address", qint64(11)},
        {"id_country", qint64(8)},
        {"id_state", QVariant()},
        {"id_customer", qint64(0)},
        {"id_manufacturer", qint64(0)},
        {"id_supplier", qint64(9)},
        {"id_warehouse", qint64(0)},
        {"alias", "Fournisseur"},
        {"company", "Dupont SA"},
        {"lastname", "Dupont"},
        {"firstname", "Paul"},
        {"address1", "1 rue A"},
        {"address2", QVariant()},
        {"postcode", "75001"},
        {"city", "Paris"},
        {"other", QVariant()},
        {"phone", "0102030405"},
        {"phone_mobile", QVariant()},
        {"vat_number", QVariant()},
        {"dni", QVariant()},
        {"date_add", "2024-01-01T10:00:00.000"},
        {"date_upd", "2024-02-01T10:00:00.500"},
        {"active", 1},
        {"deleted", 0},
    };
}

TEST(Adresse, allerRetourEtValeursDeLaBoutique)
{
    const Ligne ligne = ligneAdresse();
    EXPECT_EQ(Adresse::depuisMap(ligne).versMap(), ligne);

    // The shop's own rows carry date-time values.
    Ligne boutique = ligne;
    boutique.inserer("date_add", QDateTime(QDate(2024, 1, 1), QTime(10, 0), Qt::UTC));
    // An unsigned 32-bit id is accepted as well and widened to qint64.
    boutique.inserer("id_state", QVariant(quint32(4)));
    const Adresse a = Adresse::depuisMap(boutique);
    // The UTC time of the value is kept and not shifted to local time.
    EXPECT_EQ(a.dateAdd, DateHeure::utc(2024, 1, 1, 10));
    EXPECT_EQ(a.idState, std::optional<qint64>(4));
}

TEST(Adresse, drapeauxDatesEtChampsObligatoires)
{
    struct CasDrapeau {
        const char* nom;
        QVariant valeur;
        bool attendu;
    };
    // Stricter than the customer flags: only a numeric 1, integer or real, counts as yes. The
    // boolean true and the text "1" give false here, and so does a null, with no default of true
    // for active.
    const CasDrapeau drapeaux[] = {
        {"entier 1", 1, true}, {"réel 1", 1.0, true}, {"booléen vrai", true, false},
        {"texte 1", "1", false}, {"null", QVariant(), false}, {"entier 2", 2, false},
    };
    for (const auto& d : drapeaux) {
        Ligne ligne = ligneAdresse();
        ligne.inserer("active", d.valeur);
        // The same value goes into both columns, which must follow the same rule.
        ligne.inserer("deleted", d.valeur);
        const Adresse a = Adresse::depuisMap(ligne);
        EXPECT_EQ(a.active, d.attendu) << d.nom;
        EXPECT_EQ(a.deleted, d.attendu) << d.nom;
    }

    const DateHeure avant = DateHeure::maintenant();
    Ligne sansDate = ligneAdresse();
    // A missing date and a numeric one both become the current time, hence the comparison with a
    // moment taken just before.
    sansDate.retirer("date_upd");
    sansDate.inserer("date_add", 12345);
    const Adresse a = Adresse::depuisMap(sansDate);
    EXPECT_FALSE(a.dateUpd.estAvant(avant));
    EXPECT_FALSE(a.dateAdd.estAvant(avant));

    Ligne dateIllisible = ligneAdresse();
    // An unreadable text throws here, whereas a customer's date_add falls back to the current
    // time. The two readers do not share their rules for dates.
    dateIllisible.inserer("date_add", "le premier janvier");
    EXPECT_THROW(Adresse::depuisMap(dateIllisible), ErreurTypeValeur);
    // Removed entirely, these columns have no default to fall back on. An id_warehouse of 0 is
    // valid, but its absence is not.
    for (const char* obligatoire : {"id_address", "id_warehouse", "alias", "city"}) {
        Ligne incomplete = ligneAdresse();
        incomplete.retirer(obligatoire);
        EXPECT_THROW(Adresse::depuisMap(incomplete), ErreurTypeValeur) << obligatoire;
    }
    Ligne mauvaisGenre = ligneAdresse();
    mauvaisGenre.inserer("id_country", "France");
    EXPECT_THROW(Adresse::depuisMap(mauvaisGenre), ErreurTypeValeur);
}

TEST(Adresse, copieDesChampsEditesParLesFournisseurs)
{
    const Adresse a = Adresse::depuisMap(ligneAdresse());
    // Only the named fields change. The others, such as company, come from the original, which is
    // not modified.
    const Adresse b = a.copyWith({.idCountry = 6, .address1 = "2 rue B", .postcode = "69001", .city = "Lyon",
                                  .phone = "0405", .dateUpd = DateHeure::local(2025, 3, 4)});
    EXPECT_EQ(b.address1, "2 rue B");
    EXPECT_EQ(b.city, "Lyon");
    EXPECT_EQ(b.idCountry, 6);
    EXPECT_EQ(b.phone, std::optional<QString>("0405"));
    EXPECT_EQ(b.company, a.company);
    EXPECT_NE(a, b);
    // A copy with no field given equals its source, so copyWith does not touch the dates by
    // itself.
    EXPECT_EQ(a.copyWith({}), a);
}

} // namespace
