#pragma once
// The combinations grid's rows: one per combination of the product, in its order, each holding
// a value for every one of the 22 keys whether shown or not (the names shared by all rows).
// Amounts and weights stay numbers (the cells format them, the editor edits them); the final
// price and weight add the product's own to the impact.
//
//     const QList<LigneGrille> lignes = LignesDeclinaisons::convertirDeclinaisonsEnRows(produit);
#include "entites/produit.h"
#include "presentation/widgets/grille/ligne_grille.h"

#include <QList>
#include <QString>
#include <optional>

namespace LignesDeclinaisons {

QList<LigneGrille> convertirDeclinaisonsEnRows(const Produit& produit);
LigneGrille creerLigne(const Produit& produit, const DeclinaisonProduit& declinaison,
                       const QExplicitlySharedDataPointer<const ChampsLigne>& champs);
// "dd/MM/yyyy"; "-" when absent or before the year 2000.
QString formaterDate(const std::optional<DateHeure>& date);
// The key of a combination field's cell: "produit_" product "_" combination "_declinaison_" field,
// as the change queue derives it from the journal entry.
QString cleCellule(qint64 idProduit, qint64 idDeclinaison, const QString& champ);

} // namespace LignesDeclinaisons
