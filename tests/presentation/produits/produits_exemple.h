#pragma once
// A small catalogue for the product grid tests: products whose fields exercise the formats
// (references missing, dates before 1900, three categories, combinations, tax groups with and
// without a rate), and the grid context built for them.
#include "entites/produit.h"
#include "presentation/screens/produits/lignes_produits.h"

namespace tests {

inline AttributProduit attributExemple(const QString& groupe, const QString& valeur, const QString& publicNom = {})
{
    AttributProduit a;
    a.nomGroupeAttribut = groupe;
    a.nomPublicGroupe = publicNom;
    a.nomAttribut = valeur;
    return a;
}

inline DeclinaisonProduit declinaisonExemple(qint64 id, qint64 idProduit, const QString& taille, double impact,
                                             qint64 stock, const QString& reference = {})
{
    DeclinaisonProduit d;
    d.idDeclinaison = id;
    d.idProduit = idProduit;
    d.reference = reference;
    d.prixAjout = impact;
    d.stock = stock;
    d.poids = 0.25;
    d.attributs = {attributExemple(QStringLiteral("Taille"), taille)};
    return d;
}

inline Produit produitExemple(qint64 id, const QString& nom, double prix, qint64 stock)
{
    Produit p;
    p.idProduit = id;
    p.nom = nom;
    ProduitLangue fr;
    fr.idProduit = id;
    fr.idLangue = 1;
    fr.nom = nom;
    p.langues = {fr};
    p.prix = prix;
    p.stock = stock;
    p.active = true;
    p.dateCreation = DateHeure::local(2024, 3, 7, 9, 5);
    return p;
}

// Four products: 1 "Mug" 9.5 in three categories, group 1 (20 %), two combinations; 2 "Tee"
// 10 with no reference, group 2 without rate, a date of 1899; 3 "Carnet" 12.25 stock 11 with
// an unknown group; 4 "Stylo" stock 0, no group.
inline QList<Produit> catalogueExemple()
{
    Produit mug = produitExemple(1, QStringLiteral("Mug"), 9.5, 3);
    mug.reference = QStringLiteral("MUG-1");
    mug.idTaxRulesGroup = 1;
    mug.nomCategorieDefaut = QStringLiteral("Cuisine");
    mug.idCategories = {3, 4, 5};
    mug.nomMarque = QStringLiteral("Marque A");
    mug.poids = 0.35;
    mug.langues[0].description = QStringLiteral("<b>Gras</b> & fin");
    mug.declinaisons = {declinaisonExemple(11, 1, QStringLiteral("S"), 1.5, 4, QStringLiteral("MUG-S")),
                        declinaisonExemple(12, 1, QStringLiteral("M"), 0, 6)};
    Produit tee = produitExemple(2, QStringLiteral("Tee"), 10, 10);
    tee.idTaxRulesGroup = 2;
    tee.nomCategorieDefaut = QStringLiteral("Textile");
    tee.idCategories = {6};
    tee.dateCreation = DateHeure::local(1899, 12, 31, 23, 0);
    Produit carnet = produitExemple(3, QStringLiteral("Carnet"), 12.25, 11);
    carnet.reference = QStringLiteral("CAR");
    carnet.idTaxRulesGroup = 99;
    Produit stylo = produitExemple(4, QStringLiteral("Stylo"), 2, 0);
    stylo.reference = QStringLiteral("STY");
    stylo.shopIds = {1, 2};
    return {mug, tee, carnet, stylo};
}

inline ContexteLignesProduits contexteExemple(bool declinaisons = false, bool multiBoutique = true)
{
    ContexteLignesProduits contexte;
    contexte.colonnes = ModeleColonnesProduits::initial();
    if (declinaisons)
        contexte.colonnes.definirModeAffichage(ColonnesProduits::modeDeclinaisons);
    GroupeTaxes vingt;
    vingt.id = 1;
    vingt.nom = QStringLiteral("FR 20");
    vingt.taux = 20;
    GroupeTaxes sansTaux;
    sansTaux.id = 2;
    sansTaux.nom = QStringLiteral("Exonéré");
    contexte.groupesTaxes = {{1, vingt}, {2, sansTaux}};
    contexte.multiBoutique = multiBoutique;
    return contexte;
}

} // namespace tests
