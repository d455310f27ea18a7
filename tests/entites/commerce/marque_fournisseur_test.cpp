// Brands and suppliers: row maps, texts per language, main address and readable forms.
#include "entites/fournisseur.h"
#include "entites/lecture_valeurs.h"
#include "entites/marque.h"

#include <gtest/gtest.h>

namespace {

// True when d lies between avant and a clock reading made inside this call. The caller must
// therefore take avant before it builds the object under test; a reading taken afterwards could
// land past d and turn the result false.
bool estMaintenant(const DateHeure& d, const DateHeure& avant)
{
    return !d.estAvant(avant) && !d.estApres(DateHeure::maintenant());
}

TEST(MarqueFournisseur, allerRetourDesLignes)
{
    // The two dates carry three and six fractional digits, so the round trip has to give back each
    // precision as it was read.
    const Ligne marque{
        {"id_manufacturer", qint64(4)},
        {"name", "Acme"},
        {"active", 1},
        {"date_add", "2024-03-01T10:20:30.123"},
        {"date_upd", "2024-03-02T11:00:00.000456"},
    };
    // The whole map is compared, so a column that versMap adds, drops or writes in another form
    // fails here, not just a wrong value.
    EXPECT_EQ(Marque::depuisMap(marque).versMap(), marque);

    // A supplier without a modification date: the null goes in and has to come out as a null, not
    // as an empty text or the current time.
    const Ligne fournisseur{
        {"id_supplier", qint64(9)},
        {"name", "Dupont"},
        {"active", 0},
        {"date_add", "2023-12-31T23:59:59.000"},
        {"date_upd", QVariant()},
    };
    const Fournisseur f = Fournisseur::depuisMap(fournisseur);
    EXPECT_EQ(f.versMap(), fournisseur);
    // Texts, addresses and shops have no column in this row. depuisMap leaves the three lists
    // empty, and whoever needs them has to fill them in separately.
    EXPECT_TRUE(f.langues.isEmpty());
    EXPECT_TRUE(f.adresses.isEmpty());
    EXPECT_TRUE(f.shopIds.isEmpty());
}

TEST(MarqueFournisseur, lignesIncompletesOuDeTravers)
{
    // Taken before the loop because it is the lower bound handed to estMaintenant for each case.
    const DateHeure avant = DateHeure::maintenant();
    struct Cas {
        const char* nom;
        Ligne ligne;
        bool creeMaintenant;
        bool sansMiseAJour;
        bool active;
    };
    // Missing, empty and unreadable dates end the same way: creation falls back to the moment of
    // reading, modification stays absent. For active, the number 1 and the text TRUE count as
    // true, while yes gives false without an error.
    const Cas cas[] = {
        {"ligne vide", {}, true, true, false},
        {"dates vides d'une marque minimale", {{"date_add", ""}, {"date_upd", ""}, {"active", 1}}, true, true, true},
        {"date illisible", {{"date_add", "jamais"}, {"date_upd", "jamais"}, {"active", "TRUE"}}, true, true, true},
        {"actif texte autre", {{"date_add", "2024-01-01 08:00:00"}, {"active", "yes"}}, false, true, false},
    };
    for (const auto& c : cas) {
        const Marque m = Marque::depuisMap(c.ligne);
        EXPECT_EQ(m.idMarque, 0) << c.nom;
        EXPECT_EQ(m.nom, "") << c.nom;
        EXPECT_EQ(m.description, std::nullopt) << c.nom;
        // Comparing two booleans checks both directions: the last case holds a readable date from
        // 2024, well before avant, so the helper has to answer false there.
        EXPECT_EQ(estMaintenant(m.dateCreation, avant), c.creeMaintenant) << c.nom;
        EXPECT_EQ(!m.dateModification.has_value(), c.sansMiseAJour) << c.nom;
        EXPECT_EQ(m.active, c.active) << c.nom;
    }

    const Marque inactive = Marque::depuisMap({{"id_manufacturer", 2}, {"active", 0}, {"date_add", "2024-01-01"}});
    EXPECT_EQ(inactive.versMap().valeur("active"), QVariant(0));
    EXPECT_TRUE(inactive.versMap().valeur("date_upd").isNull());

    // Leniency stops at the type. A word in the id column throws instead of becoming 0, and a
    // number in a date column throws instead of being taken as epoch seconds, although an
    // unreadable date text is tolerated.
    EXPECT_THROW(Marque::depuisMap({{"id_manufacturer", "quatre"}}), ErreurTypeValeur);
    EXPECT_THROW(Fournisseur::depuisMap({{"date_upd", 1700000000}}), ErreurTypeValeur);
}

TEST(MarqueFournisseur, traductionsDepuisLesLignes)
{
    // The row has no id_lang, which reads as language 1. The empty short description stays a
    // present, empty text, whereas the null meta title becomes absent.
    const MarqueLangue ml = MarqueLangue::depuisMap({
        {"id_manufacturer", 4},
        {"description", "Desc"},
        {"short_description", ""},
        {"meta_title", QVariant()},
    });
    EXPECT_EQ(ml, (MarqueLangue{.idMarque = 4, .idLangue = 1, .description = "Desc", .descriptionCourte = ""}));
    EXPECT_EQ(ml.toString(), "MarqueLangue(idMarque: 4, idLangue: 1, description: Desc)");

    const FournisseurLangue fl = FournisseurLangue::depuisMap({{"id_supplier", 9}, {"id_lang", 2}, {"meta_keywords", "a,b"}});
    EXPECT_EQ(fl, (FournisseurLangue{.idFournisseur = 9, .idLangue = 2, .metaMotsCles = "a,b"}));
    // An absent description is printed as the word null, so it can be told from an empty one.
    EXPECT_EQ(fl.toString(), "FournisseurLangue(idFournisseur: 9, idLangue: 2, description: null)");
    EXPECT_EQ(fl.copyWith({.idFournisseur = 12}).idFournisseur, 12);
    EXPECT_EQ(fl.copyWith({.idFournisseur = 12}).metaMotsCles, std::optional<QString>("a,b"));
}

TEST(MarqueFournisseur, textesEnLangueAvecLeursReplis)
{
    // l3 is the incomplete one: no description, no short description and a title that is present
    // but empty. l1 is complete, so a wrong fallback to language 1 would show up as D1, T1 or C1.
    const MarqueLangue l2{.idMarque = 4, .idLangue = 2, .description = "D2", .descriptionCourte = "C2", .metaTitre = "T2"};
    const MarqueLangue l3{.idMarque = 4, .idLangue = 3, .description = std::nullopt, .metaTitre = ""};
    const MarqueLangue l1{.idMarque = 4, .idLangue = 1, .description = "D1", .descriptionCourte = "C1", .metaTitre = "T1"};
    struct Cas {
        const char* nom;
        QList<MarqueLangue> langues;
        std::optional<QString> descriptionPropre;
        qint64 langue;
        QString description;
        QString titre;
        QString courte;
    };
    // The record of the requested language is used, else the first in the list; no second record
    // is tried. Only the description then falls back to the brand's own. With {l2, l3} and
    // language 3, l3 is found: its missing description gives Propre, but its empty title is kept
    // instead of T2. With {l3, l1} and language 5, l3 is taken for being first and everything
    // comes out empty.
    const Cas cas[] = {
        {"sans traduction", {}, QStringLiteral("Propre"), 1, "Propre", "", ""},
        {"sans traduction ni description", {}, std::nullopt, 1, "", "", ""},
        {"seule traduction dans une autre langue", {l2}, QStringLiteral("Propre"), 3, "D2", "T2", "C2"},
        {"titre vide de la langue demandée gardé", {l2, l3}, QStringLiteral("Propre"), 3, "Propre", "", ""},
        {"la première de la liste, pas la langue 1", {l3, l1}, std::nullopt, 5, "", "", ""},
    };
    for (const auto& c : cas) {
        const Marque m{.idMarque = 4, .nom = "Acme", .description = c.descriptionPropre, .langues = c.langues};
        EXPECT_EQ(m.lireDescription(c.langue), c.description) << c.nom;
        EXPECT_EQ(m.lireMetaTitre(c.langue), c.titre) << c.nom;
        EXPECT_EQ(m.lireDescriptionCourte(c.langue), c.courte) << c.nom;
        EXPECT_EQ(m.lireMetaMotsCles(c.langue), "") << c.nom;
    }

    const Fournisseur f{.idFournisseur = 9,
                        .description = "Propre",
                        .langues = {FournisseurLangue{.idFournisseur = 9, .idLangue = 2, .metaDescription = "MD2"}}};
    // The record for language 2 exists but has no description, so the supplier's own text is used.
    // The next line asks for language 7 and gets the first record's text.
    EXPECT_EQ(f.lireDescription(2), "Propre");
    EXPECT_EQ(f.lireMetaDescription(7), "MD2");
    EXPECT_EQ(f.lireMetaTitre(2), "");
}

TEST(MarqueFournisseur, adressePrincipaleDuFournisseur)
{
    // Without an address each shortcut answers with an absent value, never with an empty text or a
    // country 0.
    const Fournisseur sans{.idFournisseur = 9, .nom = "Dupont", .active = true};
    EXPECT_EQ(sans.lireAdressePrincipale(), std::nullopt);
    EXPECT_EQ(sans.adresse(), std::nullopt);
    EXPECT_EQ(sans.codePostal(), std::nullopt);
    EXPECT_EQ(sans.ville(), std::nullopt);
    EXPECT_EQ(sans.telephone(), std::nullopt);
    EXPECT_EQ(sans.idPays(), std::nullopt);
    EXPECT_EQ(sans.toString(), "Fournisseur(id: 9, nom: Dupont, active: true, 0 adresse(s))");

    const Adresse premiere{.idAdresse = 1, .idCountry = 8, .address1 = "1 rue A", .postcode = "75001", .city = "Paris"};
    const Adresse seconde{.idAdresse = 2, .idCountry = 6, .address1 = "2 rue B", .city = "Lyon", .phone = "0102"};
    const Fournisseur avec = sans.copyWith({.adresses = QList<Adresse>{premiere, seconde}});
    EXPECT_EQ(avec.lireAdressePrincipale(), premiere);
    EXPECT_EQ(avec.adresse(), std::optional<QString>("1 rue A"));
    EXPECT_EQ(avec.codePostal(), std::optional<QString>("75001"));
    EXPECT_EQ(avec.ville(), std::optional<QString>("Paris"));
    // The first address has no phone and the second has 0102. The result stays absent because the
    // shortcuts read the first address alone and don't complete it from the next.
    EXPECT_EQ(avec.telephone(), std::nullopt);
    EXPECT_EQ(avec.idPays(), std::optional<qint64>(8));
    EXPECT_TRUE(avec.toString().endsWith("2 adresse(s))"));
    // Order is part of equality, since the first address is the main one: swapping the two changes
    // what the shortcuts return.
    EXPECT_NE(avec, avec.copyWith({.adresses = QList<Adresse>{seconde, premiere}}));
}

TEST(MarqueFournisseur, formesLisiblesEtCopies)
{
    const Marque m{.idMarque = 4, .nom = "Acme", .active = false, .dateCreation = DateHeure::local(2024, 1, 1)};
    EXPECT_EQ(m.toString(), "Marque(id: 4, nom: Acme, active: false)");
    EXPECT_EQ(m.copyWith({}), m);
    const Marque modifiee = m.copyWith({.nom = "Acme 2", .dateModification = DateHeure::local(2024, 2, 1)});
    EXPECT_EQ(modifiee.nom, "Acme 2");
    // The date set by the first copy has to survive a second copy that names only active.
    EXPECT_EQ(modifiee.copyWith({.active = true}).dateModification, DateHeure::local(2024, 2, 1));
}

} // namespace
