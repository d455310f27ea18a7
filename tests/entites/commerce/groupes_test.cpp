// Attribute groups and features: name look-ups per language, copies, equality, readable forms.
#include "entites/groupe_attribut.h"
#include "entites/groupe_caracteristique.h"

#include <gtest/gtest.h>

namespace {

// The value id is fixed at 5 to match the attribute value built in the look-up test, leaving the
// language and the name as the only things a case has to state.
ValeurAttributLangue nomValeur(qint64 idLangue, const QString& nom)
{
    return ValeurAttributLangue{.idValeur = 5, .idLangue = idLangue, .nom = nom};
}

// For groups and features, a record in the requested language wins even when its name is empty.
// The entity's own name is used only when there is no such record. Attribute and feature values
// follow a different rule, tested next, so the two look-ups can't share one helper as they stand.
TEST(Groupes, nomsDesGroupesEtDesCaracteristiques)
{
    const AttributGroupeLangue vide{.idGroupe = 1, .idLangue = 2, .nom = "", .nomPublic = ""};
    const AttributGroupeLangue anglais{.idGroupe = 1, .idLangue = 3, .nom = "Size", .nomPublic = "Size"};
    struct Cas {
        const char* nom;
        QList<AttributGroupeLangue> langues;
        qint64 langue;
        QString nomAttendu;
        QString publicAttendu;
    };
    // The English record comes first in the lists, so asking for language 2 shows that the choice
    // is made by language id and not by position: the result is the empty name, not "Size". Asking
    // for language 1 with only English present gives "Taille propre".
    const Cas cas[] = {
        {"nom vide de la langue demandée gardé", {anglais, vide}, 2, "", ""},
        {"langue demandée", {anglais, vide}, 3, "Size", "Size"},
        {"sans enregistrement de la langue, le nom propre", {anglais}, 1, "Taille propre", "Taille publique"},
        {"sans aucun enregistrement", {}, 2, "Taille propre", "Taille publique"},
    };
    for (const auto& c : cas) {
        const GroupeAttribut g{
            .idGroupeAttribut = 1, .nomGroupe = "Taille propre", .nomPublicGroupe = "Taille publique", .languesGroupe = c.langues};
        EXPECT_EQ(g.lireNomGroupe(c.langue), c.nomAttendu) << c.nom;
        EXPECT_EQ(g.lireNomPublicGroupe(c.langue), c.publicAttendu) << c.nom;
    }

    // The feature's record for language 2 exists but is empty, so language 2 gives an empty text,
    // and language 1, which has no record, gives "Matière".
    const GroupeCaracteristique f{.idCaracteristique = 3,
                                  .nomCaracteristique = "Matière",
                                  .languesCaracteristique = {CaracteristiqueLangue{.idCaracteristique = 3, .idLangue = 2, .nom = ""}}};
    EXPECT_EQ(f.lireNomCaracteristique(2), "");
    EXPECT_EQ(f.lireNomCaracteristique(1), "Matière");
}

// Here an empty name counts as no translation. The look-up takes the requested language if its
// name is filled, otherwise a filled name from another record, and the value's own name last.
TEST(Groupes, nomsDesValeurs)
{
    struct Cas {
        const char* nom;
        QList<ValeurAttributLangue> langues;
        qint64 langue;
        QString attendu;
    };
    // With names empty in languages 1 and 2 and "Rojo" in language 3, a request for language 2
    // ends at "Rojo". With both names empty and no other record it ends at "Propre". Two records
    // may share a language: an empty first one does not hide "Rouge bis" in the second.
    const Cas cas[] = {
        {"langue demandée", {nomValeur(1, "Red"), nomValeur(2, "Rouge")}, 2, "Rouge"},
        {"nom vide de la langue, repli sur la langue 1", {nomValeur(2, ""), nomValeur(1, "Red")}, 2, "Red"},
        {"seul nom en langue 3, demandé en 2", {nomValeur(1, ""), nomValeur(2, ""), nomValeur(3, "Rojo")}, 2, "Rojo"},
        {"tous vides, le nom propre", {nomValeur(1, ""), nomValeur(2, "")}, 2, "Propre"},
        {"langue 1 demandée et vide", {nomValeur(1, ""), nomValeur(4, "Vier")}, 1, "Vier"},
        {"seul le premier de la langue compte, puis n'importe lequel",
         {nomValeur(2, ""), nomValeur(2, "Rouge bis")},
         2,
         "Rouge bis"},
        {"aucune traduction", {}, 2, "Propre"},
    };
    for (const auto& c : cas) {
        const ValeurAttribut v{.idValeurAttribut = 5, .idGroupe = 1, .nom = "Propre", .languesValeur = c.langues};
        EXPECT_EQ(v.lireNomValeur(c.langue), c.attendu) << c.nom;

        QList<ValeurCaracteristiqueLangue> textes;
        // The same translations are rebuilt as feature value records, so one table holds both
        // classes to the same rule. Changing the fallback in one of them alone makes this loop
        // fail.
        for (const auto& l : c.langues)
            textes.append(ValeurCaracteristiqueLangue{.idValeur = 8, .idLangue = l.idLangue, .valeur = l.nom});
        const ValeurCaracteristique vc{.idValeurCaracteristique = 8, .idCaracteristique = 3, .valeur = "Propre", .languesValeur = textes};
        EXPECT_EQ(vc.lireValeur(c.langue), c.attendu) << c.nom;
    }
}

// The copies leave their source untouched, and fields not named in copyWith() keep their value.
TEST(Groupes, copiesEgaliteEtFormesLisibles)
{
    const ValeurAttribut rouge{.idValeurAttribut = 5, .idGroupe = 1, .nom = "Rouge", .couleur = "#ff0000", .position = 0};
    const ValeurAttribut bleu{.idValeurAttribut = 6, .idGroupe = 1, .nom = "Bleu", .position = 1};
    const GroupeAttribut g{.idGroupeAttribut = 1,
                           .nomGroupe = "Couleur",
                           .estGroupeCouleur = true,
                           .typeGroupe = "color",
                           .valeurs = {rouge, bleu}};
    EXPECT_EQ(g.copyWith({}), g);
    // The order of the values is part of a group's equality, so swapping red and blue makes a
    // different group.
    EXPECT_NE(g.copyWith({.valeurs = QList<ValeurAttribut>{bleu, rouge}}), g);
    const GroupeAttribut boutiques = g.copyWith({.shopIds = QList<qint64>{1, 2}});
    EXPECT_EQ(boutiques.shopIds, (QList<qint64>{1, 2}));
    // Giving back the list that the group started with undoes the change, so the result equals the
    // original again.
    EXPECT_EQ(boutiques.copyWith({.shopIds = g.shopIds}), g);

    const GroupeCaracteristique f{.idCaracteristique = 3, .nomCaracteristique = "Matière"};
    EXPECT_EQ(f.copyWith({.position = 4}).position, 4);
    EXPECT_EQ(f.copyWith({.position = 4}).nomCaracteristique, "Matière");
    const ValeurCaracteristique v{.idValeurCaracteristique = 8, .idCaracteristique = 3, .valeur = "Coton"};
    EXPECT_TRUE(v.copyWith({.estPersonnalisee = true}).estPersonnalisee);
    EXPECT_EQ(v.copyWith({.estPersonnalisee = true}).valeur, "Coton");

    EXPECT_EQ(bleu.couleur, std::nullopt);
    // The colour is not part of a value's readable form: blue, which has none, and red, which has
    // one, are shown with the same fields.
    EXPECT_EQ(bleu.toString(), "ValeurAttribut(id: 6, idGroupe: 1, nom: Bleu)");
    EXPECT_EQ(rouge.toString(), "ValeurAttribut(id: 5, idGroupe: 1, nom: Rouge)");
    EXPECT_EQ(g.toString(), "GroupeAttribut(id: 1, nom: Couleur, type: color)");
    // The extra parentheses are needed because the preprocessor would otherwise split the macro
    // arguments at the commas inside the braces.
    EXPECT_EQ((AttributGroupeLangue{.idGroupe = 1, .idLangue = 2, .nom = "Size", .nomPublic = "Taille"}).toString(),
              "AttributGroupeLangue(idGroupe: 1, idLangue: 2, nom: Size, nomPublic: Taille)");
    EXPECT_EQ(nomValeur(1, "Rouge").toString(), "ValeurAttributLangue(idValeur: 5, idLangue: 1, nom: Rouge)");
    EXPECT_EQ(f.toString(), "GroupeCaracteristique(id: 3, nom: Matière)");
    EXPECT_EQ((CaracteristiqueLangue{.idCaracteristique = 3, .idLangue = 1, .nom = "Matière"}).toString(),
              "CaracteristiqueLangue(idCaracteristique: 3, idLangue: 1, nom: Matière)");
    EXPECT_EQ(v.toString(), "ValeurCaracteristique(id: 8, idCaracteristique: 3, valeur: Coton)");
    EXPECT_EQ((ValeurCaracteristiqueLangue{.idValeur = 8, .idLangue = 2, .valeur = "Cotton"}).toString(),
              "ValeurCaracteristiqueLangue(idValeur: 8, idLangue: 2, valeur: Cotton)");
}

} // namespace
