// Hash codes agree with equality: values that compare equal, however they were built, hash alike
// and count once in a set; the entities compared on a few fields ignore the others in the hash.
#include "entites/client.h"
#include "entites/commande.h"
#include "entites/fournisseur.h"
#include "entites/groupe_attribut.h"
#include "entites/groupe_caracteristique.h"
#include "entites/marque.h"
#include "entites/produit.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// `a` and `b` are equal; `different` is not equal to either.
template <typename T>
void verifier(const char* nom, const T& a, const T& b, const T& different)
{
    // The helper runs for many types from the same lines, so the name is added to failure messages
    // to tell which type failed.
    SCOPED_TRACE(nom);
    // These two stop the helper when they fail, because comparing hashes means nothing if the
    // equality is not as expected. They leave only this call, and the calling test goes on with
    // the next type.
    ASSERT_EQ(a, b);
    ASSERT_FALSE(a == different);
    EXPECT_EQ(qHash(a), qHash(b));
    // A second seed is tried because hash containers such as QSet pass a seed of their own, and
    // equal values must agree whatever it is.
    EXPECT_EQ(qHash(a, 7), qHash(b, 7));
    // The equal pair counts once and the different value stays apart, hence 2. The hash of the
    // different value is not compared with the others, since unequal values may legitimately
    // collide.
    EXPECT_EQ((QSet<T>{a, b, different}).size(), 2);
}

// The nested lists are all filled, so the product's hash has to go through languages, combinations
// with their attributes and images, and features.
Produit produit()
{
    Produit p;
    p.idProduit = 7;
    p.nom = QStringLiteral("Mug");
    p.reference = QStringLiteral("MUG-1");
    p.prix = 12.5;
    p.dateCreation = DateHeure::local(2024, 3, 5, 7, 8, 9);
    p.langues = {{7, 1, QStringLiteral("Mug")}, {7, 2, QStringLiteral("Tasse")}};
    DeclinaisonProduit d;
    d.idDeclinaison = 71;
    d.idProduit = 7;
    d.attributs = {{1, 1, QStringLiteral("Taille"), QString(), QStringLiteral("S"), std::nullopt}};
    d.idsImages = {QStringLiteral("3")};
    p.declinaisons = {d};
    p.caracteristiques = {{2, QStringLiteral("Matière"), 4, QStringLiteral("Grès")}};
    return p;
}

TEST(Hachage, EqualValuesHashAlike)
{
    // A copy rebuilt through copyWith with the same values, lists detached and filled again.
    const Produit p = produit();
    // Qt texts and lists share their storage when merely copied. Building the reference at run
    // time and the list from iterators gives separate storage, so a hash based on addresses
    // instead of contents would fail here.
    const Produit copie = p.copyWith({.reference = QStringLiteral("MUG-") + QString::number(1),
                                      .langues = QList<ProduitLangue>(p.langues.cbegin(), p.langues.cend())});
    verifier("Produit", p, copie, p.copyWith({.prixTtc = 15.0}));
    verifier("ProduitLangue", p.langues.first(), copie.langues.first(), p.langues.last());
    verifier("DeclinaisonProduit", p.declinaisons.first(), copie.declinaisons.first(),
             p.declinaisons.first().copyWith({.stock = 3}));
    verifier("CaracteristiqueProduit", p.caracteristiques.first(), copie.caracteristiques.first(),
             CaracteristiqueProduit{2, QStringLiteral("Matière"), 5, QStringLiteral("Porcelaine")});

    Marque marque;
    marque.idMarque = 3;
    marque.nom = QStringLiteral("Bol & Co");
    marque.langues = {MarqueLangue{3, 1, QStringLiteral("<p>Bols</p>")}};
    Marque autreMarque = marque;
    // The brands differ only in the language id of a nested record, so the comparison has to reach
    // inside the list.
    autreMarque.langues.first().idLangue = 2;
    verifier("Marque", marque, Marque(marque), autreMarque);

    Fournisseur fournisseur;
    fournisseur.idFournisseur = 4;
    fournisseur.nom = QStringLiteral("Grès du Sud");
    // An empty description and an absent one are two different values, and equality must keep them
    // apart.
    fournisseur.description = QStringLiteral("");
    Fournisseur sansDescription = fournisseur;
    sansDescription.description.reset();
    verifier("Fournisseur", fournisseur, Fournisseur(fournisseur), sansDescription);

    GroupeAttribut groupe;
    groupe.idGroupeAttribut = 1;
    groupe.nomGroupe = QStringLiteral("Couleur");
    groupe.valeurs = {ValeurAttribut{10, 1, QStringLiteral("Rouge"), {}, QStringLiteral("#ff0000")}};
    GroupeAttribut autreGroupe = groupe;
    // The groups differ only by a colour missing from a nested value.
    autreGroupe.valeurs.first().couleur.reset();
    verifier("GroupeAttribut", groupe, GroupeAttribut(groupe), autreGroupe);

    GroupeCaracteristique caracteristique;
    caracteristique.idCaracteristique = 2;
    caracteristique.nomCaracteristique = QStringLiteral("Matière");
    caracteristique.shopIds = {1, 2};
    GroupeCaracteristique autreCaracteristique = caracteristique;
    // The same shops in another order make a different feature, so the hash may depend on the
    // order of the list.
    autreCaracteristique.shopIds = {2, 1};
    verifier("GroupeCaracteristique", caracteristique, GroupeCaracteristique(caracteristique), autreCaracteristique);
}

// Unlike the copies above, the first two values given to the helper really differ here, but only
// in fields that equality ignores. Adding such a field to qHash() without adding it to the
// equality would make equal values count twice in a set.
TEST(Hachage, FieldsLeftOutOfEqualityAreLeftOutOfTheHash)
{
    Client client;
    client.idClient = 5;
    client.nom = QStringLiteral("Martin");
    client.email = QStringLiteral("j@m.fr");
    client.groupIds = {3};
    // The company and the number of orders are ignored, while one more group id makes a different
    // client.
    verifier("Client", client, client.copyWith({.company = QStringLiteral("SARL"), .nombreCommandes = 4}),
             client.copyWith({.groupIds = QList<qint64>{3, 4}}));

    LigneCommande ligne;
    ligne.idLigneCommande = 11;
    ligne.nomProduit = QStringLiteral("Mug");
    ligne.quantite = 2;
    LigneCommande autrePrix = ligne;
    autrePrix.prixProduit = 9.5;
    LigneCommande autreQuantite = ligne;
    autreQuantite.quantite = 3;
    verifier("LigneCommande", ligne, autrePrix, autreQuantite);

    Commande commande;
    commande.idCommande = 1;
    commande.reference = QStringLiteral("ABC");
    commande.lignes = {ligne};
    // The rule also holds through nesting: the second order has another payment and a line at 9.5,
    // and both are ignored. The third has a line with quantity 3 instead of 2, which counts.
    verifier("Commande", commande, commande.copyWith({.payment = QStringLiteral("Chèque"), .lignes = QList<LigneCommande>{autrePrix}}),
             commande.copyWith({.lignes = QList<LigneCommande>{autreQuantite}}));

    StatutCommande statut;
    statut.idStatutCommande = 2;
    statut.nom = QStringLiteral("Payée");
    statut.couleur = QColor(0x32, 0xcd, 0x32);
    StatutCommande autresDrapeaux = statut;
    autresDrapeaux.payee = true;
    StatutCommande autreCouleur = statut;
    // The colours differ by one step of blue, 0x33 against 0x32, and that is enough to make the
    // states unequal.
    autreCouleur.couleur = QColor(0x32, 0xcd, 0x33);
    verifier("StatutCommande", statut, autresDrapeaux, autreCouleur);
}

} // namespace
