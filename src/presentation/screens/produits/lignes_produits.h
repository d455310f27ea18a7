#pragma once
// The product grid's rows: one per product, or one per combination (a product without
// combinations keeps one row), each holding the raw value of every column the grid builds.
// What a build needs of the rest of the application (tax rates, the shop count) is read once
// into the context, not per row.
//
//     const ContexteLignesProduits contexte = ContexteLignesProduits::depuis(modele, idLangue, *configuration);
//     const QList<LigneGrille> lignes = LignesProduits::convertirProduitsEnRows(produits, contexte);
#include "entites/groupe_taxes.h"
#include "entites/produit.h"
#include "presentation/screens/produits/colonnes_produits.h"
#include "presentation/widgets/grille/colonne_grille.h"

#include <QHash>
#include <QList>
#include <optional>

class GestionnaireConfiguration;

struct ContexteLignesProduits {
    ModeleColonnesProduits colonnes;
    qint64 idLangue = 1;
    QHash<qint64, GroupeTaxes> groupesTaxes;   // by id
    bool multiBoutique = false;

    // The model's columns, the row language (1 when none) and the configuration's cached
    // tax groups and shop count.
    static ContexteLignesProduits depuis(ModeleColonnesProduits colonnes, std::optional<qint64> idLangue,
                                         const GestionnaireConfiguration& configuration);
    // The price with the rate of the group, rounded to 6 decimals; the price itself when the
    // group is unknown, not cached or has no rate.
    double prixTtc(std::optional<qint64> idGroupe, double prixHt) const;
    // Whether the same products give the same rows in both contexts (the built columns, the
    // layout, the language, the tax groups and the shop count alike).
    bool memesLignes(const ContexteLignesProduits& autre) const;
};

namespace LignesProduits {

QList<LigneGrille> convertirProduitsEnRows(const QList<Produit>& produits, const ContexteLignesProduits& contexte);
// The rows of one product: its one row, or one per combination in that layout.
QList<LigneGrille> lignesDuProduit(const Produit& produit, const ContexteLignesProduits& contexte);
int nombreLignes(const Produit& produit, const ContexteLignesProduits& contexte);
LigneGrille creerLigneProduit(const Produit& produit, const ContexteLignesProduits& contexte);
LigneGrille creerLigneDeclinaison(const Produit& produit, const DeclinaisonProduit& declinaison,
                                  const ContexteLignesProduits& contexte);
QVariant valeurCelluleProduit(const QString& cle, const Produit& produit, const ContexteLignesProduits& contexte);
QVariant valeurCelluleDeclinaison(const QString& cle, const Produit& produit, const DeclinaisonProduit& declinaison,
                                  const ContexteLignesProduits& contexte);
// "2024-03-07 09:05" (with the time) or "2024-03-07"; "-" for no date or a year before 1900.
QString formaterDateAffichage(const std::optional<DateHeure>& date, bool avecHeure = false);

// The separator of the category cell: the default category's name, then "+n" more.
inline const QString separateurCategories = QStringLiteral("|||");

} // namespace LignesProduits
