// Products and combinations: texts per language, display texts, copies and equality.
#include "entites/produit.h"

#include <gtest/gtest.h>

namespace {

// The product id is fixed at 7 to match produit(). Description and URL default to null strings,
// which Qt compares as equal to empty ones.
ProduitLangue langue(qint64 idLangue, const QString& nom, const QString& description = {}, const QString& url = {})
{
    return ProduitLangue{.idProduit = 7, .idLangue = idLangue, .nom = nom, .description = description, .urlReecrite = url};
}

// The product's own texts contain the word propre, so an expected value shows whether it came from
// the product or from a translation. The list is taken by value and moved in, and the fixed
// creation date keeps the clock out of the results.
Produit produit(QList<ProduitLangue> langues)
{
    return Produit{
        .idProduit = 7,
        .nom = QStringLiteral("Propre"),
        .description = QStringLiteral("Description propre"),
        .prix = 20.0,
        .stock = 3,
        .active = true,
        .dateCreation = DateHeure::local(2024, 1, 2, 3, 4, 5),
        .langues = std::move(langues),
    };
}

// The arguments are the group name, its public name and the value. Labels prefer the public name
// and use the group name when the public one is empty: Size with Taille and M reads Taille: M,
// without Taille it reads Size: M.
AttributProduit attribut(const QString& groupe, const QString& publicGroupe, const QString& valeur)
{
    return AttributProduit{.nomGroupeAttribut = groupe, .nomPublicGroupe = publicGroupe, .nomAttribut = valeur};
}

TEST(Produit, textesEnLangueAvecLeursReplis)
{
    struct Cas {
        const char* nom;
        QList<ProduitLangue> langues;
        qint64 langueDemandee;
        QString nomAttendu;
        QString descriptionAttendue;
        QString urlAttendue;
    };
    // Name and URL skip empty texts, going from the requested language to language 1; the name
    // ends at the product's own, the URL at an empty text. The description stops at the first
    // record found, even an empty one. So with language 2 empty, the name is Un and the URL u1,
    // but the description is empty. A second record for the same language is not looked at: Deux
    // bis never appears.
    const Cas cas[] = {
        {"langue demandée", {langue(1, "Un", "D1", "u1"), langue(2, "Deux", "D2", "u2")}, 2, "Deux", "D2", "u2"},
        {"repli sur la langue 1", {langue(1, "Un", "D1", "u1"), langue(3, "Trois", "D3")}, 2, "Un", "D1", "u1"},
        {"description vide acceptée, nom vide sauté", {langue(1, "Un", "D1", "u1"), langue(2, "", "", "")}, 2, "Un", "",
         "u1"},
        {"seul le premier enregistrement de la langue compte",
         {langue(2, "", "", ""), langue(2, "Deux bis", "D2 bis", "u2 bis")},
         2,
         "Propre",
         "",
         ""},
        {"aucune traduction", {}, 2, "Propre", "Description propre", ""},
        {"langue 1 demandée et vide", {langue(1, "", "", "")}, 1, "Propre", "", ""},
    };
    for (const auto& c : cas) {
        const Produit p = produit(c.langues);
        EXPECT_EQ(p.lireNom(c.langueDemandee), c.nomAttendu) << c.nom;
        EXPECT_EQ(p.lireDescription(c.langueDemandee), c.descriptionAttendue) << c.nom;
        EXPECT_EQ(p.lireUrlReecrite(c.langueDemandee), c.urlAttendue) << c.nom;
    }
}

TEST(Produit, lesAutresTextesNeRetombentPasSurLeProduit)
{
    ProduitLangue l2 = langue(2, "Deux").copyWith({.metaTitre = "Titre 2", .texteDisponible = "En stock"});
    // Only language 2 has a record, so a request for language 3 finds neither its own nor one for
    // language 1.
    const Produit p = produit({l2}).copyWith({.descriptionCourte = QStringLiteral("Courte propre")});
    EXPECT_EQ(p.lireMetaTitre(2), "Titre 2");
    EXPECT_EQ(p.lireTexteDisponible(2), "En stock");
    EXPECT_EQ(p.lireMetaTitre(3), "");
    EXPECT_EQ(p.lireMetaDescription(3), "");
    EXPECT_EQ(p.lireDelaiLivraisonRupture(3), "");
    // The short description does fall back to the product's own text, but only when no record is
    // found. For language 2 the record exists without one, and the answer on the next line is
    // empty.
    EXPECT_EQ(p.lireDescriptionCourte(3), "Courte propre");
    EXPECT_EQ(p.lireDescriptionCourte(2), "");
    // A product with no description and no translation gives an empty text instead of failing.
    EXPECT_EQ(Produit{}.lireDescription(1), "");
}

TEST(Produit, texteDAffichageDesDeclinaisons)
{
    const AttributProduit tailleS = attribut("Size", "Taille", "S");
    const AttributProduit tailleM = attribut("Size", "Taille", "M");
    const AttributProduit rouge = attribut("Couleur", "", "Rouge");
    struct Cas {
        const char* nom;
        QList<AttributProduit> propres;
        QList<QList<AttributProduit>> declinaisons;
        QString attendu;
    };
    // Attributes are joined with a comma, combinations with a slash. An empty combination keeps
    // its place, which leaves two slashes in a row with two spaces between them. The product's own
    // attributes are used only when the list of combinations is empty; otherwise they are dropped,
    // not merged.
    const Cas cas[] = {
        {"deux déclinaisons", {}, {{tailleS, rouge}, {tailleM, rouge}}, "Taille: S, Couleur: Rouge / Taille: M, Couleur: Rouge"},
        {"une déclinaison vide au milieu", {}, {{attribut("A", "", "x")}, {}, {attribut("B", "", "y")}}, "A: x /  / B: y"},
        {"les attributs propres sont ignorés avec des déclinaisons", {tailleS}, {{rouge}}, "Couleur: Rouge"},
        {"sans déclinaison, les attributs propres", {tailleS, rouge}, {}, "Taille: S, Couleur: Rouge"},
        {"rien", {}, {}, ""},
    };
    for (const auto& c : cas) {
        QList<DeclinaisonProduit> declinaisons;
        // The table holds bare attribute lists to stay readable; each one is wrapped here in a
        // combination that has nothing else set.
        for (const auto& attributs : c.declinaisons)
            declinaisons.append(DeclinaisonProduit{.attributs = attributs});
        const Produit p = produit({}).copyWith({.attributs = c.propres, .declinaisons = declinaisons});
        EXPECT_EQ(p.formaterAttributsPourAffichage(), c.attendu) << c.nom;
    }
}

TEST(Produit, libellesDesAttributsDeclinaisonsEtCaracteristiques)
{
    EXPECT_EQ(attribut("Size", "", "M").toString(), "Size: M");
    // The separator is written even when both sides are empty.
    EXPECT_EQ(attribut("", "", "").toString(), ": ");
    // The outer parentheses are required: the preprocessor would otherwise split the macro's
    // arguments at the commas inside the braces.
    EXPECT_EQ((DeclinaisonProduit{.attributs = {attribut("Size", "Taille", "M"), attribut("Colour", "", "Rouge")}}).toString(),
              "(Taille: M, Colour: Rouge)");
    // With no attributes the surrounding parentheses go too, so the label is empty and not a bare
    // pair.
    EXPECT_EQ(DeclinaisonProduit{}.toString(), "");
    // The label is made from the two texts alone; a value id of 0 doesn't alter it.
    EXPECT_EQ((CaracteristiqueProduit{.idFeature = 3, .nomFeature = "Matière", .idValeurFeature = 0, .valeurFeature = "Lin"})
                  .toString(),
              "Matière: Lin");
}

TEST(Produit, formesLisibles)
{
    // A whole price keeps one decimal, 20.0 and not 20.
    EXPECT_EQ(produit({}).toString(), "Produit(id: 7, nom: Propre, prix: 20.0€, stock: 3, active: true)");
    EXPECT_EQ(produit({}).copyWith({.nom = "Mug", .prix = 19.9, .active = false}).toString(),
              "Produit(id: 7, nom: Mug, prix: 19.9€, stock: 3, active: false)");
    EXPECT_EQ(langue(2, "Deux").toString(), "ProduitLangue(id: 7, langue: 2, nom: Deux)");
}

TEST(Produit, copiesEtEgalite)
{
    const Produit p = produit({langue(1, "Un"), langue(2, "Deux")}).copyWith({.idMarque = 4});
    EXPECT_EQ(p.copyWith({}), p);
    // An omitted argument keeps the field: nothing makes the brand absent again.
    EXPECT_EQ(p.copyWith({.prix = 12.5}).idMarque, std::optional<qint64>(4));
    EXPECT_EQ(p.copyWith({.prix = 12.5}).prix, 12.5);
    // Swapping the translations makes a different product, because the list is compared in order.
    EXPECT_NE(p.copyWith({.langues = QList<ProduitLangue>{langue(2, "Deux"), langue(1, "Un")}}), p);

    const AttributProduit a = attribut("A", "", "x");
    const AttributProduit b = attribut("B", "", "y");
    const DeclinaisonProduit d{.idDeclinaison = 1, .attributs = {a, b}, .idsImages = {"3"}};
    EXPECT_EQ(d.copyWith({}), d);
    // Attribute order counts as well; it is also the order in which the label shows them.
    EXPECT_NE(d.copyWith({.attributs = QList<AttributProduit>{b, a}}), d);
    EXPECT_EQ(d.copyWith({.dateDisponibilite = DateHeure::local(2025, 1, 1)}).dateDisponibilite,
              DateHeure::local(2025, 1, 1));
}

} // namespace
