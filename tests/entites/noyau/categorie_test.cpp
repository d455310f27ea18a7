// Categories: row maps with dates as epoch seconds, lenient reading, the per-language lookups
// with their fallbacks, the home category and equality.
#include "entites/categorie.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/journal_console.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"
#include "outils_entites.h"

#include <gtest/gtest.h>

namespace {

// Description and meta title are derived from the name, so expected values can be worked out: Home
// gives <p>Home</p> and titre Home. An empty name still gives the tags around nothing, which is a
// non-empty description. Meta description and keywords stay unset.
CategorieLang texte(qint64 idLangue, const QString& nom, const QString& url = {})
{
    return CategorieLang{.idCategorie = 12,
                         .idShop = 1,
                         .idLangue = idLangue,
                         .nom = nom,
                         .description = "<p>" + nom + "</p>",
                         .urlReecrite = url,
                         .metaTitre = "titre " + nom};
}

// Texts go in following the order of the arguments, and that order matters: lireNom falls back to
// the first one inserted when the requested language is missing.
TraductionsCategorie traductions(std::initializer_list<CategorieLang> textes)
{
    TraductionsCategorie t;
    for (const CategorieLang& c : textes)
        t.inserer(c.idLangue, c);
    return t;
}

// Fixed dates let two separately built categories compare equal. shopIds is left out, and without
// an argument there are no translations, which is the case where the name has to be made from the
// id.
Categorie categorie(TraductionsCategorie t = {})
{
    return Categorie{.idCategorie = 12,
                     .idParent = 2,
                     .nleft = 3,
                     .nright = 8,
                     .niveauProfondeur = 2,
                     .active = true,
                     .position = 4,
                     .idBoutiqueDefaut = 1,
                     .dateAjout = DateHeure::local(2024, 5, 1, 10, 0, 0),
                     .dateMiseAJour = DateHeure::local(2024, 6, 1, 9, 30, 15),
                     .traductions = std::move(t),
                     .urlImageLocale = QStringLiteral("/tmp/images/c/12.jpg"),
                     .nombreProduits = 17,
                     .estDeveloppee = true};
}

// Runs a test with the interface in French and puts the former language back. The language is held
// by a shared instance, so a change left in place would reach the tests that run afterwards. Tests
// that expect a translated fallback name need it.
class CategorieEnFrancais : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to be read before the switch; afterwards it would give fr, and TearDown would
        // restore the wrong language.
        _avant = Traductions::instance().langueActuelle();
        Traductions::instance().changerLangue(QStringLiteral("fr"));
    }
    void TearDown() override { Traductions::instance().changerLangue(_avant); }

private:
    QString _avant;
};

} // namespace

TEST(Categorie, lectureSoupleDesDates)
{
    const DateHeure novembre2023 = DateHeure::depuisSecondes(1'700'000'000);
    struct Cas {
        const char* nom;
        QVariant valeur;
        std::optional<DateHeure> attendu; // nothing: the moment of reading
    };
    // Whole numbers are accepted as seconds or as milliseconds: 1,700,000,000,000 divided by 1000
    // is the same instant as 1,700,000,000. Digits in a text count as seconds. A real number is
    // refused even though 1.7e9 has the same value, and like a word or a null it gives the moment
    // of reading.
    const Cas cas[] = {
        {"secondes", QVariant(qint64(1'700'000'000)), novembre2023},
        {"millisecondes", QVariant(qint64(1'700'000'000'000)), novembre2023},
        {"secondes en texte", QVariant("1700000000"), novembre2023},
        {"ISO-8601", QVariant("2024-05-01T10:00:00"), DateHeure::local(2024, 5, 1, 10)},
        {"mot", QVariant("hier"), std::nullopt},
        {"vide", QVariant(), std::nullopt},
        {"réel", QVariant(1.7e9), std::nullopt},
    };
    for (const auto& c : cas) {
        // The same value goes into both columns, so one case exercises the reading of both dates.
        const Categorie lue = Categorie::depuisMap(Ligne{{"date_add", c.valeur}, {"date_upd", c.valeur}}, {});
        if (c.attendu) {
            EXPECT_EQ(lue.dateAjout, *c.attendu) << c.nom;
            EXPECT_EQ(lue.dateMiseAJour, *c.attendu) << c.nom;
        } else {
            // The clock moves between the reading and this check, so the comparison needs a
            // tolerance instead of an equality.
            EXPECT_TRUE(procheDeMaintenant(lue.dateAjout)) << c.nom;
        }
    }
    // The instant falls on 14 November 2023 in UTC, far enough from either end of the month for
    // the local time zone not to matter. It also shows that months count from 1.
    EXPECT_EQ(novembre2023.annee(), 2023);
    EXPECT_EQ(novembre2023.mois(), 11);
}

TEST(Categorie, ligneAllerRetourEnSecondes)
{
    // The 750 milliseconds are there to be lost: the row stores whole seconds.
    const Categorie original = categorie(traductions({texte(1, "Maison")}))
                                   .copyWith({.dateAjout = DateHeure::local(2024, 5, 1, 10, 0, 0, 750)});
    const Ligne ligne = original.versMap();
    // This fixes both the set of columns and their order. Translations and shop ids are not among
    // them, so a row alone can't rebuild a complete category.
    EXPECT_EQ(ligne.cles(), (QList<QString>{"id_category", "id_parent", "nleft", "nright", "level_depth", "active",
                                            "position", "is_root_category", "id_shop_default", "date_add", "date_upd",
                                            "url_image_locale", "nombre_produits", "est_developpee"}));
    // The fraction is cut off, not rounded: 10:00:00.750 is stored as 10:00:00.
    EXPECT_EQ(ligne.valeur("date_add").toLongLong(), DateHeure::local(2024, 5, 1, 10).secondesDepuisEpoque());

    // The cache's date columns are text: the seconds come back as the text of the number.
    Ligne relue = ligne;
    relue.inserer("date_add", ligne.valeur("date_add").toString());
    relue.inserer("date_upd", ligne.valeur("date_upd").toString());
    // The texts are handed over as a second argument because the row doesn't carry them.
    const Categorie lue = Categorie::depuisMap(relue, original.traductions);
    EXPECT_EQ(lue.dateAjout, DateHeure::local(2024, 5, 1, 10)) << "milliseconds dropped";
    // Apart from the lost fraction everything has to match, including the modification date, which
    // had no milliseconds to lose.
    EXPECT_EQ(lue, original.copyWith({.dateAjout = DateHeure::local(2024, 5, 1, 10)}));

    // An empty image path is read as absent and then written as null, so an empty text doesn't
    // survive a round trip.
    const Categorie sansImage = Categorie::depuisMap(Ligne{{"url_image_locale", ""}}, {});
    EXPECT_FALSE(sansImage.urlImageLocale.has_value());
    EXPECT_TRUE(sansImage.versMap().valeur("url_image_locale").isNull());
}

TEST(Categorie, lectureSoupleDesEntiers)
{
    struct Cas {
        const char* nom;
        Ligne ligne;
        // Each case looks at a different field, hence a predicate per case instead of one expected
        // value.
        std::function<bool(const Categorie&)> attendu;
    };
    // Integers never fail here: the text 5 is read as 5, while a word gives 0 and 2.5 also gives
    // 0, not 2. For active only 1 is true, as a number or a text; 2 is false although it isn't
    // zero. An empty row gives zeros, false and no shops.
    const Cas cas[] = {
        {"parent en texte", Ligne{{"id_parent", "5"}}, [](const Categorie& c) { return c.idParent == 5; }},
        {"position réelle", Ligne{{"position", 2.5}}, [](const Categorie& c) { return c.position == 0; }},
        {"position en mot", Ligne{{"position", "deux"}}, [](const Categorie& c) { return c.position == 0; }},
        {"active en texte", Ligne{{"active", "1"}}, [](const Categorie& c) { return c.active; }},
        {"active 2", Ligne{{"active", 2}}, [](const Categorie& c) { return !c.active; }},
        {"ligne vide", Ligne{}, [](const Categorie& c) {
             return c.idCategorie == 0 && !c.active && c.shopIds.isEmpty() && c.nombreProduits == 0 && !c.estDeveloppee;
         }},
    };
    for (const auto& c : cas)
        EXPECT_TRUE(c.attendu(Categorie::depuisMap(c.ligne, {}))) << c.nom;
    // Text columns are stricter than the integers above: a list can't be read as a path and throws
    // instead of falling back.
    EXPECT_THROW(Categorie::depuisMap(Ligne{{"url_image_locale", QVariantList{}}}, {}), std::exception);
}

TEST(CategorieLang, lectureAvecReplis)
{
    const Ligne complete{{"id_category", 12}, {"id_shop", 2}, {"id_lang", 3}, {"name", "Maison"},
                         {"description", "<p>x</p>"}, {"link_rewrite", "maison"}, {"meta_title", "T"},
                         {"meta_description", "D"}, {"meta_keywords", "K"}};
    // The values are given by position, so they depend on the order in which CategorieLang
    // declares its fields. Swapping two text fields there would still compile and would misplace
    // the values here.
    EXPECT_EQ(CategorieLang::depuisMap(complete),
              (CategorieLang{12, 2, 3, "Maison", "<p>x</p>", "maison", "T", "D", "K"}));

    // The id is converted from text, a missing shop becomes 1 and a missing language 0, and a null
    // name ends up equal to the default one.
    const CategorieLang minimale = CategorieLang::depuisMap(Ligne{{"id_category", "12"}, {"name", QVariant()}});
    EXPECT_EQ(minimale, (CategorieLang{.idCategorie = 12, .idShop = 1, .idLangue = 0}));
    EXPECT_THROW(CategorieLang::depuisMap(Ligne{{"meta_title", QVariantList{}}}), std::exception);

    EXPECT_EQ(minimale.copyWith({.idShop = 4, .description = QStringLiteral("d")}),
              (CategorieLang{.idCategorie = 12, .idShop = 4, .idLangue = 0, .description = "d"}));
}

TEST_F(CategorieEnFrancais, recherchesParLangueEtReplis)
{
    // Language 2 is inserted before language 1 on purpose. When language 3 is requested, Home can
    // then only come from insertion order, not from the lowest language id.
    const Categorie deuxPuisUn = categorie(traductions({texte(2, "Home", "home"), texte(1, "Maison", "maison")}));
    const Categorie nomVide = categorie(traductions({texte(1, "Maison"), texte(2, "", "")}));
    const Categorie sansTexte = categorie();
    struct Cas {
        const char* nom;
        // A reference, not a copy: the three categories above have to outlive the table.
        const Categorie& categorie;
        qint64 langue;
        QString nomAttendu;
        QString urlAttendue;
        QString descriptionAttendue;
    };
    // For language 3 the name borrows the first text, Home, but the URL is built from the id as
    // categorie-12 and the description is empty. A text that exists is used even when it is blank,
    // so nomVide gives an empty name and URL for language 2 with no fallback. Without translations
    // the name is made from the id too.
    const Cas cas[] = {
        {"langue présente", deuxPuisUn, 1, "Maison", "maison", "<p>Maison</p>"},
        {"langue absente: le premier enregistrement pour le nom seulement", deuxPuisUn, 3, "Home", "categorie-12", ""},
        {"texte vide pris tel quel", nomVide, 2, "", "", "<p></p>"},
        {"aucune traduction", sansTexte, 1, "Catégorie 12", "categorie-12", ""},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(c.categorie.lireNom(c.langue), c.nomAttendu) << c.nom;
        EXPECT_EQ(c.categorie.lireUrlReecrite(c.langue), c.urlAttendue) << c.nom;
        EXPECT_EQ(c.categorie.lireDescription(c.langue), c.descriptionAttendue) << c.nom;
    }
    EXPECT_EQ(deuxPuisUn.lireMetaTitre(2), "titre Home");
    // The meta texts don't borrow from another language, unlike the name: Home's title exists, yet
    // language 3 gets nothing.
    EXPECT_EQ(deuxPuisUn.lireMetaTitre(3), "");
    EXPECT_EQ(deuxPuisUn.lireMetaDescription(3), "");
    EXPECT_EQ(deuxPuisUn.lireMetaMotsCles(3), "");
    EXPECT_FALSE(deuxPuisUn.obtenirTraduction(3).has_value());
}

TEST(Categorie, categorieAccueil)
{
    // The service registry is shared by the whole process. Removing the debug log first makes the
    // calls below run without one, whatever ran before.
    LocalisateurServices::instance().desenregistrer<ServiceDebug>();
    // Builds one category per depth, numbered from 100 in list order: depths 0, 2, 1, 1 get ids
    // 100 to 103. The home category is the first at depth 1, hence 102 and not 103.
    const auto profondeurs = [](std::initializer_list<qint64> niveaux) {
        QList<Categorie> liste;
        qint64 id = 100;
        for (qint64 niveau : niveaux)
            liste.append(categorie().copyWith({.idCategorie = id++, .niveauProfondeur = niveau}));
        return liste;
    };
    EXPECT_EQ(Categorie::trouverCategorieAccueil(profondeurs({0, 2, 1, 1}))->idCategorie, 102);
    EXPECT_EQ(Categorie::lireIdCategorieAccueil(profondeurs({0, 2, 1})), 102);
    EXPECT_EQ(Categorie::lireIdCategorieAccueil(profondeurs({0, 2})), 2) << "without a debug log, no warning and no failure";

    auto debug = std::make_shared<ServiceDebug>(std::make_shared<JournalConsole>());
    // The test keeps its own pointer to the registered log, so it can read the messages after the
    // calls.
    LocalisateurServices::instance().enregistrerSingleton<ServiceDebug>(debug);
    // Only lireIdCategorieAccueil warns, and only when it has to fall back to id 2. Of the three
    // calls here, the first finds nothing but stays silent, the second warns and the third finds
    // id 100, which leaves one message.
    EXPECT_FALSE(Categorie::trouverCategorieAccueil(profondeurs({0, 2})).has_value());
    EXPECT_EQ(Categorie::lireIdCategorieAccueil(profondeurs({0, 2})), 2);
    EXPECT_EQ(Categorie::lireIdCategorieAccueil(profondeurs({1})), 100);
    const QList<MessageDebug> messages = debug->messages();
    // An assertion that stops the test, because first() must not be called on an empty list.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first().niveau, NiveauDebug::avertissement);
    EXPECT_EQ(messages.first().source, "Categorie");
    // The expected text goes through the same translation key, so this holds in whichever language
    // is active.
    EXPECT_EQ(messages.first().message,
              traduire("logs_debug.categorie_accueil_fallback", {{"id", "2"}}));
    // Leaves no log registered for the tests that follow.
    LocalisateurServices::instance().desenregistrer<ServiceDebug>();
}

TEST(Categorie, egaliteEtCopie)
{
    const Categorie unPuisDeux = categorie(traductions({texte(1, "Maison"), texte(2, "Home")}));
    const Categorie deuxPuisUn = categorie(traductions({texte(2, "Home"), texte(1, "Maison")}));
    // Equality ignores insertion order although lireNom depends on it: two equal categories can
    // give different names for a language that neither of them has.
    EXPECT_EQ(unPuisDeux, deuxPuisUn) << "translations compare whatever their order";
    EXPECT_NE(unPuisDeux, categorie(traductions({texte(1, "Maison"), texte(2, "Accueil")})));
    EXPECT_NE(unPuisDeux, categorie(traductions({texte(1, "Maison")})));
    EXPECT_NE(unPuisDeux.copyWith({.shopIds = QList<qint64>{1, 2}}), unPuisDeux.copyWith({.shopIds = QList<qint64>{2, 1}}))
        << "shops compare in order";

    // A position of 0 has to be taken as a given value, not as an omitted one; the original has 4.
    // The expected category is built by plain assignment, so copyWith isn't checked against
    // itself.
    const Categorie deplacee = unPuisDeux.copyWith({.idParent = 9, .niveauProfondeur = 3, .position = 0});
    Categorie attendue = unPuisDeux;
    attendue.idParent = 9;
    attendue.position = 0;
    attendue.niveauProfondeur = 3;
    EXPECT_EQ(deplacee, attendue);
    EXPECT_EQ(deplacee.urlImageLocale, unPuisDeux.urlImageLocale) << "an omitted optional field is kept";
}

TEST(Categorie, formesLisibles)
{
    // Home is inserted first and is the name shown, even though language 1 has a text of its own.
    EXPECT_EQ(categorie(traductions({texte(2, "Home"), texte(1, "Maison")})).toString(),
              "Categorie(id: 12, nom: Home, niveau: 2, active: true)");
    EXPECT_EQ(categorie().copyWith({.active = false}).toString(),
              "Categorie(id: 12, nom: Catégorie 12, niveau: 2, active: false)");
    EXPECT_EQ(texte(2, "Home").toString(), "CategorieLang(id: 12, shop: 1, langue: 2, nom: Home)");
}
