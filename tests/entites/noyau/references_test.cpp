// Reference records of the shop: languages, countries, tax groups, shops and image types.
#include "entites/boutique.h"
#include "entites/groupe_taxes.h"
#include "entites/langue.h"
#include "entites/lecture_valeurs.h"
#include "entites/pays.h"
#include "entites/type_image.h"
#include "outils_entites.h"

#include <QThread>
#include <gtest/gtest.h>

namespace {

// The id and the direction flag are parameters because Langue derives estParDefaut and direction
// from them. The "locale" differs from "language_code" by its case, which lets the round trip show
// which of the two is written.
Ligne ligneLangue(qint64 id, int rtl)
{
    return Ligne{{"id_lang", id},           {"name", "Français (French)"}, {"active", 1},
                 {"iso_code", "fr"},        {"language_code", "fr-fr"},    {"locale", "fr-FR"},
                 {"date_format_lite", "d/m/Y"}, {"date_format_full", "d/m/Y H:i:s"}, {"is_rtl", rtl}};
}

// A complete row whose dates are already in the written form, milliseconds included, so that the
// rewritten row can be compared directly with it.
Ligne lignePays()
{
    return Ligne{{"id_country", 8},
                 {"id_zone", 1},
                 {"id_currency", 2},
                 {"iso_code", "FR"},
                 {"call_prefix", 33},
                 {"active", 1},
                 {"contains_states", 0},
                 {"need_identification_number", 0},
                 {"need_zip_code", 1},
                 {"zip_code_format", "NNNNN"},
                 {"display_tax_label", 1},
                 {"date_add", "2024-01-02T03:04:05.000"},
                 {"date_upd", "2024-06-07T08:09:10.500"},
                 {"name", "France"}};
}

// Takes the row by value, so the caller's row keeps its columns and one complete row can serve
// several cases.
Ligne sans(Ligne ligne, std::initializer_list<const char*> cles)
{
    for (const char* cle : cles)
        ligne.retirer(cle);
    return ligne;
}

} // namespace

TEST(Langue, ligneAllerRetourEtIndicateursDerives)
{
    struct Cas {
        qint64 id;
        int rtl;
        bool parDefaut;
        const char* direction;
    };
    // Id 1 is the default language and the others are not. The flag gives the direction: 0 reads
    // as "ltr" and 1 as "rtl", independently of the id.
    const Cas cas[] = {{1, 0, true, "ltr"}, {2, 1, false, "rtl"}, {3, 0, false, "ltr"}};
    for (const auto& c : cas) {
        const Ligne ligne = ligneLangue(c.id, c.rtl);
        const Langue langue = Langue::depuisMap(ligne);
        EXPECT_EQ(langue.estParDefaut, c.parDefaut) << c.id;
        EXPECT_EQ(langue.direction, c.direction) << c.id;
        // The row has no column for this date, so the reader fills it with the current time.
        EXPECT_TRUE(procheDeMaintenant(langue.dateAjout));
        // The code is written twice: the row's own "locale" is not read back.
        EXPECT_EQ(langue.versMap(), avec(ligne, "locale", "fr-fr")) << c.id;
    }
    // The derived values and the date added on reading have no column here; they are worked out
    // again at each read.
    EXPECT_EQ(Langue::depuisMap(ligneLangue(1, 0)).versMap().cles(),
              (QList<QString>{"id_lang", "name", "active", "iso_code", "language_code", "locale", "date_format_lite",
                              "date_format_full", "is_rtl"}));
}

TEST(Langue, egaliteInclutLeMomentDeLecture)
{
    const Langue premiere = Langue::depuisMap(ligneLangue(1, 0));
    // Ensures that the two reads get different times; without the pause they could share one and
    // compare equal.
    QThread::msleep(2);
    const Langue seconde = Langue::depuisMap(ligneLangue(1, 0));
    EXPECT_NE(premiere, seconde);
    Langue copie = seconde;
    // Copying the date is enough to make the two equal, which proves that nothing else differed.
    copie.dateAjout = premiere.dateAjout;
    EXPECT_EQ(premiere, copie);
}

TEST(Langue, ligneIncompleteEchoue)
{
    // These columns have no fallback: a missing column, a null flag or a word in place of a flag
    // makes the read throw.
    const std::pair<const char*, Ligne> cas[] = {
        {"sans id", sans(ligneLangue(1, 0), {"id_lang"})},
        {"sans nom", sans(ligneLangue(1, 0), {"name"})},
        {"sans format complet", sans(ligneLangue(1, 0), {"date_format_full"})},
        {"active vide", avec(ligneLangue(1, 0), "active", QVariant())},
        {"is_rtl non entier", avec(ligneLangue(1, 0), "is_rtl", "non")},
    };
    for (const auto& [nom, ligne] : cas)
        EXPECT_THROW(Langue::depuisMap(ligne), ErreurTypeValeur) << nom;
}

TEST(Pays, ligneAllerRetourEtReplis)
{
    const Pays pays = Pays::depuisMap(lignePays());
    EXPECT_EQ(pays.nom, "France");
    EXPECT_TRUE(pays.langues.isEmpty());
    EXPECT_EQ(pays.versMap(), sans(lignePays(), {"name"})) << "the name lives in the per-language rows";

    // The fallbacks of the flags are not uniform: the postcode and tax label flags default to
    // true, the others checked here to false.
    const Pays minimal = Pays::depuisMap(Ligne{{"id_country", 8}});
    EXPECT_FALSE(minimal.actif);
    EXPECT_FALSE(minimal.containsStates);
    EXPECT_FALSE(minimal.needIdentificationNumber);
    EXPECT_TRUE(minimal.needZipCode);
    EXPECT_TRUE(minimal.displayTaxLabel);
    EXPECT_EQ(minimal.isoCode, "");
    EXPECT_EQ(minimal.nom, "");
    EXPECT_EQ(minimal.callPrefix, 0);
    EXPECT_TRUE(procheDeMaintenant(minimal.dateAdd));
    EXPECT_TRUE(procheDeMaintenant(minimal.dateUpd));
    // An empty date is replaced by the current time, whereas the text "demain" further down
    // throws. A specific price, by contrast, accepts unreadable date text.
    EXPECT_TRUE(procheDeMaintenant(Pays::depuisMap(avec(lignePays(), "date_add", "")).dateAdd));
    // An explicit 0 must win over the fallback, which is true for this flag.
    EXPECT_FALSE(Pays::depuisMap(avec(lignePays(), "need_zip_code", 0)).needZipCode);

    EXPECT_THROW(Pays::depuisMap(sans(lignePays(), {"id_country"})), ErreurTypeValeur);
    EXPECT_THROW(Pays::depuisMap(avec(lignePays(), "date_upd", "demain")), ErreurTypeValeur);

    // A null name becomes an empty string, but both ids are needed: without id_lang the read
    // throws.
    const PaysLangue nom = PaysLangue::depuisMap(Ligne{{"id_country", 8}, {"id_lang", 2}, {"name", QVariant()}});
    EXPECT_EQ(nom, (PaysLangue{.idPays = 8, .idLangue = 2, .nom = ""}));
    EXPECT_THROW(PaysLangue::depuisMap(Ligne{{"id_country", 8}}), ErreurTypeValeur);
}

TEST(GroupeTaxes, ligneAllerRetourEtTaux)
{
    // The rate is stored here as the integer 20 and must be read as the decimal 20.0.
    const Ligne complete{{"id_tax_rules_group", 1}, {"name", "FR Taux standard (20%)"}, {"active", 1},
                         {"taux", 20},             {"date_add", "2024-01-02T03:04:05.000"},
                         {"date_upd", "2024-06-07T08:09:10.000"}};
    const GroupeTaxes groupe = GroupeTaxes::depuisMap(complete);
    EXPECT_EQ(groupe.taux, 20.0);
    EXPECT_EQ(GroupeTaxes::depuisMap(groupe.versMap()), groupe);
    EXPECT_EQ(groupe.versMap().cles(),
              (QList<QString>{"id_tax_rules_group", "name", "active", "taux", "date_add", "date_upd"}));

    // A null rate and an empty update date both mean "no value". They are written back as null
    // columns instead of being left out, and reading those nulls gives an equal group again.
    const GroupeTaxes sansTaux = GroupeTaxes::depuisMap(avec(avec(complete, "taux", QVariant()), "date_upd", ""));
    EXPECT_FALSE(sansTaux.taux.has_value());
    EXPECT_FALSE(sansTaux.dateUpd.has_value());
    EXPECT_TRUE(sansTaux.versMap().valeur("taux").isNull());
    EXPECT_TRUE(sansTaux.versMap().valeur("date_upd").isNull());
    EXPECT_EQ(GroupeTaxes::depuisMap(sansTaux.versMap()), sansTaux);
    EXPECT_EQ(GroupeTaxes::depuisMap(avec(complete, "taux", 5.5)).taux, 5.5);

    // The creation date is required although the update date may be empty, and the active flag has
    // no fallback for null.
    EXPECT_THROW(GroupeTaxes::depuisMap(sans(complete, {"date_add"})), ErreurTypeValeur);
    EXPECT_THROW(GroupeTaxes::depuisMap(avec(complete, "active", QVariant())), ErreurTypeValeur);
}

TEST(Boutique, lectureDesIdentifiantsEtDuDrapeau)
{
    // Both values are passed as variants so that the cases can send integers, text, booleans or
    // null through the same columns.
    const auto ligne = [](const QVariant& id, const QVariant& active) {
        return Ligne{{"id_shop", id}, {"name", "Boutique"}, {"id_shop_group", 1}, {"active", active}};
    };
    struct Cas {
        const char* nom;
        QVariant id;
        QVariant active;
        qint64 idAttendu;
        bool activeAttendue;
    };
    // The flag is true for 1, whether as an integer, as text or as a boolean, and false for
    // anything else tried here, including the text "true" and the number 2. The id may be text as
    // long as it is a number, so "3" gives 3.
    const Cas cas[] = {
        {"entiers", 2, 1, 2, true},
        {"identifiant en texte", "3", 0, 3, false},
        {"drapeau texte 1", 1, "1", 1, true},
        {"drapeau texte 0", 1, "0", 1, false},
        {"drapeau texte true", 1, "true", 1, false},
        {"drapeau booléen", 1, true, 1, true},
        {"drapeau absent", 1, QVariant(), 1, false},
        {"drapeau 2", 1, 2, 1, false},
    };
    for (const auto& c : cas) {
        const Boutique b = Boutique::depuisMap(ligne(c.id, c.active));
        EXPECT_EQ(b.idShop, c.idAttendu) << c.nom;
        EXPECT_EQ(b.active, c.activeAttendue) << c.nom;
    }
    // Unlike the flag, the id has no fallback: null and empty text throw, and 2.5 is refused
    // instead of being cut to 2.
    for (const QVariant& invalide : {QVariant(), QVariant(""), QVariant("trois"), QVariant(2.5)})
        EXPECT_THROW(Boutique::depuisMap(ligne(invalide, 1)), ErreurTypeValeur) << invalide.toString().toStdString();
}

TEST(References, formesLisibles)
{
    const GroupeTaxes taxe{.id = 1, .nom = "FR 20", .active = true, .taux = 20.0};
    // The rate is shown with a decimal, so 20 appears as "20.0%", and a missing rate gives "N/A%"
    // with the percent sign kept. Groups built without an active flag show "actif: false". The
    // language reads "défaut: true" because its id is 1.
    const std::pair<QString, const char*> cas[] = {
        {Langue::depuisMap(ligneLangue(1, 0)).toString(),
         "Langue(id: 1, nom: Français (French), iso: fr, actif: true, défaut: true)"},
        {Pays::depuisMap(lignePays()).toString(), "Pays(id: 8, nom: France, code: FR, actif: true)"},
        {PaysLangue{.idPays = 8, .idLangue = 1, .nom = "France"}.toString(), "PaysLangue(idPays: 8, idLangue: 1, nom: France)"},
        {taxe.toString(), "GroupeTaxes(id: 1, nom: FR 20, taux: 20.0%, actif: true)"},
        {GroupeTaxes{.id = 2, .nom = "Réduit", .taux = 5.5}.toString(), "GroupeTaxes(id: 2, nom: Réduit, taux: 5.5%, actif: false)"},
        {GroupeTaxes{.id = 3, .nom = "Aucun"}.toString(), "GroupeTaxes(id: 3, nom: Aucun, taux: N/A%, actif: false)"},
        {Boutique{.idShop = 1, .nom = "Principale"}.toString(), "Boutique(id: 1, nom: Principale)"},
        {TypeImage{.id = 3, .nom = "home_default", .width = 250, .height = 260}.toString(),
         "TypeImage(id: 3, nom: home_default, taille: 250x260)"},
    };
    for (const auto& [obtenu, attendu] : cas)
        EXPECT_EQ(obtenu, QString::fromUtf8(attendu));
}
