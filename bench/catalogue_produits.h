/*
 * Derives every field from the product's id by remainders, without chance, so the same arguments
 * give the same catalogue again. The differing divisors mix filled and empty fields from one
 * product to the next.
 */
#pragma once
// The products of the product grid benchmarks: `nombre` products from `premierId`, each with two
// translations, two combinations, features and a tax group (1 to 3, the third without rate).
#include "entites/produit.h"

#include <QList>

namespace bench {

inline QList<Produit> catalogueProduits(int nombre, qint64 premierId = 1)
{
    QList<Produit> produits;
    produits.reserve(nombre);
    for (qint64 i = premierId; i < premierId + nombre; ++i) {
        Produit p;
        p.idProduit = i;
        p.nom = QStringLiteral("Produit %1").arg(i);
        for (qint64 langue : {1, 2}) {
            ProduitLangue l;
            l.idProduit = i;
            l.idLangue = langue;
            l.nom = QStringLiteral("Produit %1 (%2)").arg(i).arg(langue);
            l.description = QStringLiteral("<p>Description du produit %1</p>").arg(i);
            l.descriptionCourte = QStringLiteral("Court %1").arg(i);
            p.langues.append(l);
        }
        // Every fifth product keeps an empty reference.
        if (i % 5)
            p.reference = QStringLiteral("REF-%1").arg(i);
        p.ean13 = QStringLiteral("%1").arg(3000000000000LL + i);
        // Prices run from 5 to 53: id 100 leaves 3, which gives 6.5 and a purchase price of 3.25.
        p.prix = 5 + (i % 97) * 0.5;
        p.prixAchat = p.prix / 2;
        p.poids = (i % 13) * 0.125;
        p.stock = i % 17;
        // The remainder turns into a flag: ids divisible by 3 are inactive.
        p.active = i % 3;
        p.idTaxRulesGroup = i % 3 + 1;
        p.nomMarque = QStringLiteral("Marque %1").arg(i % 40);
        if (i % 4)
            p.nomFournisseur = QStringLiteral("Fournisseur %1").arg(i % 25);
        p.nomCategorieDefaut = QStringLiteral("Catégorie %1").arg(i % 60);
        // Parentheses matter here: they mean a count and a value, so id 5 gets three entries of 5,
        // where braces would list two different ids.
        p.idCategories = QList<qint64>(1 + i % 3, i % 60);
        p.caracteristiques = {{1, QStringLiteral("Matière"), 1, QStringLiteral("Coton")},
                              {2, QStringLiteral("Couleur"), 2, QStringLiteral("Bleu")}};
        p.shopIds = {1, 2};
        for (int d = 0; d < 2; ++d) {
            DeclinaisonProduit declinaison;
            // Two combinations per product fit in the factor of ten without collision: product 12
            // has 120 and 121.
            declinaison.idDeclinaison = i * 10 + d;
            declinaison.idProduit = i;
            // Only the first combination has a reference, such as REF-12-0.
            declinaison.reference = d ? QString() : QStringLiteral("REF-%1-%2").arg(i).arg(d);
            declinaison.prixAjout = d * 1.5;
            declinaison.stock = i % 7 + d;
            declinaison.poids = 0.25 * d;
            AttributProduit taille;
            taille.nomGroupeAttribut = QStringLiteral("Taille");
            taille.nomAttribut = d ? QStringLiteral("M") : QStringLiteral("S");
            declinaison.attributs = {taille};
            p.declinaisons.append(declinaison);
        }
        produits.append(std::move(p));
    }
    return produits;
}

} // namespace bench
