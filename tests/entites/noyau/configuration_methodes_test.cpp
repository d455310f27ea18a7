// Configured methods: defaults, availability, the stored form in both directions with its
// fallbacks, and the labels.
#include "config/exceptions.h"
#include "entites/configuration_methodes.h"
#include "plateforme/json_ordonne.h"
#include "plateforme/traductions.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using O = TypeOperation;
using M = MethodeOperation;

// Builds the nested stored form, where the operations sit in their own table under "methodes". The
// cases that pass a row of operations without this wrapper exercise the flat form, which the
// reader accepts too.
Ligne formeStockee(const Ligne& methodes)
{
    // The inner table travels as a Ligne inside the variant, the type the reader has to take back
    // out of it.
    return Ligne{{QStringLiteral("methodes"), QVariant::fromValue(methodes)}};
}

} // namespace

TEST(ConfigurationMethodes, tableParDefaut)
{
    const ConfigurationMethodes defaut;
    // An operation added to or removed from the default table changes this count, so the number
    // must follow it.
    EXPECT_EQ(defaut.methodes.taille(), 33);
    // Samples from each family of operations, including the two image operations, whose methods
    // apiSeul and bddSeul appear nowhere else in this list.
    const std::pair<O, M> cas[] = {
        {O::recupererCategories, M::baseDonnees}, {O::ajouterCategorie, M::api},
        {O::modifierProduit, M::baseDonnees},     {O::supprimerClient, M::api},
        {O::recupererConfiguration, M::baseDonnees}, {O::gestionImages, M::apiSeul},
        {O::legendesImages, M::bddSeul},          {O::modifierCommande, M::baseDonnees},
        {O::ajouterCaracteristique, M::api},
    };
    for (const auto& [operation, methode] : cas)
        EXPECT_EQ(defaut.lireMethode(operation), methode) << nomValeur(operation).toStdString();
    EXPECT_EQ(defaut.lireModeRecuperation(), ModeRecuperationDonnees::lazy);

    // Every fetch and change goes to the database, every addition and deletion to the API.
    for (O operation : valeursEnum<O>()) {
        // The rule is checked on the enumerator's name, so a new operation is covered as soon as
        // it exists. With recupererConfiguration the prefix "recuperer" demands baseDonnees;
        // gestionImages and legendesImages match no prefix and are left to the sample above.
        const QString nom = nomValeur(operation);
        if (nom.startsWith("recuperer") || nom.startsWith("modifier"))
            EXPECT_EQ(defaut.lireMethode(operation), M::baseDonnees) << nom.toStdString();
        else if (nom.startsWith("ajouter") || nom.startsWith("supprimer"))
            EXPECT_EQ(defaut.lireMethode(operation), M::api) << nom.toStdString();
    }
}

TEST(ConfigurationMethodes, formeStockeeAllerRetourParJson)
{
    ConfigurationMethodes configuration;
    // Both values set here differ from the defaults, baseDonnees for modifierProduit and lazy for
    // the mode. A read that lost them and returned the defaults would therefore fail the checks
    // below.
    configuration.definirMethode(O::modifierProduit, M::api);
    configuration.definirModeRecuperation(ModeRecuperationDonnees::full);

    const QByteArray json = ecrireJson(QVariant::fromValue(configuration.versMap()));
    // The comparison is on raw text, so it fixes the order of the keys as well as their names: the
    // operations must be written in the order of the table, with recupererCategories first.
    EXPECT_TRUE(json.startsWith(R"({"methodes":{"recupererCategories":"baseDonnees","ajouterCategorie":"api",)"))
        << json.constData();
    EXPECT_TRUE(json.contains(R"("gestionImages":"apiSeul","legendesImages":"bddSeul","recupererClients")"));
    // The modes come after the methods, beside them rather than inside, and close the object.
    EXPECT_TRUE(json.endsWith(R"(},"modes_recuperation":{"produits":"full"}})")) << json.constData();

    // If the parsed variant did not hold a Ligne, value<Ligne>() would yield an empty one, and the
    // comparisons with the configured object would fail.
    const ConfigurationMethodes relue = ConfigurationMethodes::depuisMap(lireJson(json).value<Ligne>());
    EXPECT_EQ(relue.methodes, configuration.methodes);
    // The tables are compared raw above; this loop compares what lireMethode serves, which also
    // passes through the fallback and availability rules.
    for (O operation : valeursEnum<O>())
        EXPECT_EQ(relue.lireMethode(operation), configuration.lireMethode(operation));
    EXPECT_EQ(relue.lireModeRecuperation(), ModeRecuperationDonnees::full);
}

TEST(ConfigurationMethodes, lectureDeLaFormeStockee)
{
    // One stored row with two separate expectations: the method served for some operations, and
    // the number of entries kept in the table. They can differ, since an operation with no entry
    // is still served a method.
    struct Cas {
        const char* nom;
        Ligne stockee;
        // Checked through lireMethode, so these are served methods and not necessarily the stored
        // ones.
        QList<std::pair<O, M>> attendu;
        qsizetype entrees;
    };
    // Placed in a flat row, next to an operation, to show that the modes key adds no entry to the
    // methods: that case expects 1 entry, not 2.
    const Ligne modes{{QStringLiteral("produits"), QStringLiteral("full")}};
    // In the first case recupererCategories has no entry and is served api, although the default
    // table says baseDonnees: a read does not merge the defaults. Names are matched with their
    // exact case, so "AjouterProduit" is dropped and "BaseDonnees" becomes api. An unknown
    // operation loses its entry, while an unknown method keeps one, hence 3 entries in that case.
    // The repeated key gives 2 entries out of 3 written.
    const Cas cas[] = {
        {"seule une opération stockée: les autres par repli, pas par défaut",
         formeStockee({{"recupererProduits", "baseDonnees"}}),
         {{O::recupererProduits, M::baseDonnees}, {O::recupererCategories, M::api}, {O::gestionImages, M::apiSeul},
          {O::legendesImages, M::bddSeul}},
         1},
        {"forme plate", Ligne{{"recupererProduits", "api"}, {"ajouterCategorie", "baseDonnees"}},
         {{O::recupererProduits, M::api}, {O::ajouterCategorie, M::baseDonnees}}, 2},
        {"forme plate avec les modes: la clé des modes n'est pas une opération",
         Ligne{{"ajouterCategorie", "baseDonnees"}, {"modes_recuperation", QVariant::fromValue(modes)}},
         {{O::ajouterCategorie, M::baseDonnees}}, 1},
        {"opération inconnue ignorée",
         formeStockee({{"ajouterCategorie", "baseDonnees"}, {"ajouterCategorieV2", "api"}, {"AjouterProduit", "api"}}),
         {{O::ajouterCategorie, M::baseDonnees}}, 1},
        {"méthode inconnue, nombre ou table: api",
         formeStockee({{"modifierMarque", "BaseDonnees"}, {"modifierClient", 1}, {"modifierCommande", QVariant::fromValue(Ligne{})}}),
         {{O::modifierMarque, M::api}, {O::modifierClient, M::api}, {O::modifierCommande, M::api}}, 3},
        {"une entrée répétée remplace la première",
         formeStockee({{"modifierProduit", "api"}, {"supprimerProduit", "api"}, {"modifierProduit", "baseDonnees"}}),
         {{O::modifierProduit, M::baseDonnees}}, 2},
        {"méthode indisponible gardée mais non servie",
         formeStockee({{"gestionImages", "baseDonnees"}, {"legendesImages", "api"}, {"ajouterProduit", "apiSeul"}}),
         {{O::gestionImages, M::apiSeul}, {O::legendesImages, M::bddSeul}, {O::ajouterProduit, M::api}}, 3},
    };
    for (const auto& c : cas) {
        const ConfigurationMethodes lue = ConfigurationMethodes::depuisMap(c.stockee);
        EXPECT_EQ(lue.methodes.taille(), c.entrees) << c.nom;
        for (const auto& [operation, methode] : c.attendu)
            EXPECT_EQ(lue.lireMethode(operation), methode) << c.nom << " / " << nomValeur(operation).toStdString();
    }

    // The table still holds baseDonnees while the case above is served apiSeul for the same row.
    // Availability is thus applied when a method is looked up, not when the row is loaded.
    const ConfigurationMethodes indisponible =
        ConfigurationMethodes::depuisMap(formeStockee({{"gestionImages", "baseDonnees"}}));
    EXPECT_EQ(indisponible.methodes.valeur(O::gestionImages), M::baseDonnees) << "read unchanged";

    // A replaced entry takes the new value but not a new position: modifierProduit, written first
    // and third, still precedes supprimerProduit.
    const ConfigurationMethodes repetee = ConfigurationMethodes::depuisMap(
        formeStockee({{"modifierProduit", "api"}, {"supprimerProduit", "api"}, {"modifierProduit", "baseDonnees"}}));
    EXPECT_EQ(repetee.methodes.cles(), (QList<O>{O::modifierProduit, O::supprimerProduit})) << "keeps its first place";
}

TEST(ConfigurationMethodes, modesDeRecuperation)
{
    // "full" is a known mode and "tout" is not, so the second entry is kept and read as lazy
    // instead of being dropped.
    const Ligne modes{{"produits", "full"}, {"categories", "tout"}};
    // An empty method table keeps the row in its nested form; the modes are then added at the same
    // level as "methodes".
    Ligne stockee = formeStockee({});
    stockee.inserer("modes_recuperation", QVariant::fromValue(modes));
    const ConfigurationMethodes lue = ConfigurationMethodes::depuisMap(stockee);
    // Called without argument, the getter follows the "produits" entry: it returns full here
    // although "categories" is lazy.
    EXPECT_EQ(lue.lireModeRecuperation(), ModeRecuperationDonnees::full);
    EXPECT_EQ(lue.modesRecuperation.valeur("categories"), ModeRecuperationDonnees::lazy);
    EXPECT_EQ(lue.modesRecuperation.cles(), (QList<QString>{"produits", "categories"}));

    ConfigurationMethodes sansModes = ConfigurationMethodes::depuisMap(formeStockee({}));
    EXPECT_TRUE(sansModes.modesRecuperation.estVide()) << "no default merged in";
    // The table is empty, so lazy comes from the getter's own fallback and not from a stored
    // entry.
    EXPECT_EQ(sansModes.lireModeRecuperation(), ModeRecuperationDonnees::lazy);
    sansModes.definirModeRecuperation(ModeRecuperationDonnees::full);
    EXPECT_EQ(sansModes.lireModeRecuperation(), ModeRecuperationDonnees::full);
}

TEST(ConfigurationMethodes, formeStockeeMalFormeeEchoue)
{
    // A table of the wrong kind makes the whole read throw, unlike a bad entry inside a good
    // table, which falls back to api. The list case holds the valid name "api" and is refused all
    // the same.
    const std::pair<const char*, Ligne> cas[] = {
        {"methodes en texte", Ligne{{"methodes", "api"}}},
        {"modes en nombre", Ligne{{"methodes", QVariant::fromValue(Ligne{})}, {"modes_recuperation", 3}}},
        {"methodes en liste", Ligne{{"methodes", QVariantList{"api"}}}},
    };
    for (const auto& [nom, stockee] : cas)
        EXPECT_THROW(ConfigurationMethodes::depuisMap(stockee), ErreurSimple) << nom;
}

TEST(ConfigurationMethodes, methodesDisponiblesEtDefinition)
{
    for (O operation : valeursEnum<O>()) {
        // List equality depends on order, so api must come before baseDonnees. Going through the
        // whole enumeration means that a new operation is expected to offer these two methods
        // unless it gets a branch here.
        const QList<M> disponibles = ConfigurationMethodes::lireMethodesDisponibles(operation);
        if (operation == O::gestionImages)
            EXPECT_EQ(disponibles, QList<M>{M::apiSeul});
        else if (operation == O::legendesImages)
            EXPECT_EQ(disponibles, QList<M>{M::bddSeul});
        else
            EXPECT_EQ(disponibles, (QList<M>{M::api, M::baseDonnees})) << nomValeur(operation).toStdString();
    }
    EXPECT_TRUE(ConfigurationMethodes::estMethodeDisponible(O::modifierProduit, M::baseDonnees));
    EXPECT_FALSE(ConfigurationMethodes::estMethodeDisponible(O::modifierProduit, M::apiSeul));
    // Availability is an exact match: apiSeul does not make api available for gestionImages, just
    // as api does not make apiSeul available for modifierProduit.
    EXPECT_FALSE(ConfigurationMethodes::estMethodeDisponible(O::gestionImages, M::api));

    // Starting from empty tables leaves just the operations defined below in the list of keys.
    ConfigurationMethodes configuration = ConfigurationMethodes::avecMethodes({}, {});
    configuration.definirMethode(O::supprimerMarque, M::baseDonnees);
    configuration.definirMethode(O::ajouterMarque, M::baseDonnees);
    // Defining supprimerMarque again changes its value and keeps it ahead of ajouterMarque.
    configuration.definirMethode(O::supprimerMarque, M::api);
    EXPECT_EQ(configuration.methodes.cles(), (QList<O>{O::supprimerMarque, O::ajouterMarque}));
    EXPECT_EQ(configuration.lireMethode(O::supprimerMarque), M::api);
}

TEST(ConfigurationMethodes, libellesTraduitsDansLesTroisLangues)
{
    // The shape of a raw translation key: lowercase words joined by at least one dot, such as
    // "serveurs.base_donnees". A label of this shape is taken for an untranslated key; a capital,
    // a space or an accent is enough not to match.
    const QRegularExpression cle(QStringLiteral("^[a-z_]+(\\.[a-z_]+)+$"));
    // The current language belongs to a shared instance, so it is saved here and put back at the
    // end; otherwise later tests in the same process would run in another language.
    const QString langueAvant = Traductions::instance().langueActuelle();
    for (const QString& langue : Traductions::languesSupportees()) {
        Traductions::instance().changerLangue(langue);
        for (O operation : valeursEnum<O>())
            EXPECT_FALSE(cle.match(libelle(operation)).hasMatch()) << langue.toStdString() << " " << libelle(operation).toStdString();
        for (M methode : valeursEnum<M>())
            EXPECT_FALSE(cle.match(libelle(methode)).hasMatch()) << langue.toStdString() << " " << libelle(methode).toStdString();
    }
    Traductions::instance().changerLangue(QStringLiteral("fr"));
    // Both sides are translated, so this ties each label to its key and leaves the wording free to
    // change.
    EXPECT_EQ(libelle(O::ajouterProduit), traduire("commun.ajouter_produit"));
    EXPECT_EQ(libelle(M::baseDonnees), traduire("serveurs.base_donnees"));
    // The checks above are all EXPECT, which do not leave the test on failure, so this line is
    // reached even when one of them fails.
    Traductions::instance().changerLangue(langueAvant);
}
