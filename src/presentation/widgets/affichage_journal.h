#pragma once
// How a journal entry's field and values read in the waiting list, the journal and the rollback
// dialog: the field by its label in the interface language, never its column name, and a
// decimal value with the interface language's decimal separator.
#include <QString>
#include <optional>

namespace AffichageJournal {

// "price" → "Prix", "description_short" → "Description courte", "declinaison_quantiteMinimale"
// → "Décl. quantité minimale" (in French); a name that no label covers is spelt out.
QString libelleChamp(const QString& champ);

// Spells a field name out: "wholesale_price" → "Wholesale price", "idCategorieDefaut" → "Id
// categorie defaut", "declinaison_prixAchat" → "Décl. prix achat" (the combination prefix in
// the interface language).
QString formaterNomChamp(const QString& champ);

// "12.5" → "12,5" in French and Spanish, "-3.75" → "-3,75"; whole numbers, codes and texts stay
// as stored (no group separator ever goes into an EAN or a reference).
QString valeurLocale(const QString& valeur);

// "Held for shop-a.example/api": an entry typed for a shop its profile no longer names, by
// that shop's label ("the former shop" without one).
QString boutiqueRetenue(const std::optional<QString>& libelleBoutique);

} // namespace AffichageJournal
