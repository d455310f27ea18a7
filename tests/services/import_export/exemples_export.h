#pragma once
// One entity of each exported kind, with texts in French (1), English (2) and Spanish (3) and
// values that need quoting, and the options dialog answering as told.
#include "entites/categorie.h"
#include "entites/fournisseur.h"
#include "entites/groupe_attribut.h"
#include "entites/groupe_caracteristique.h"
#include "entites/langue.h"
#include "entites/marque.h"
#include "entites/produit.h"
#include "services/utils/options_export.h"

#include <QMap>

namespace tests {

Langue langueExport(qint64 id, const QString& iso);
Produit produitExemple();
DeclinaisonProduit declinaisonExemple();
QMap<qint64, GroupeAttribut> groupesExemple();
Categorie categorieExemple();
Marque marqueExemple();
Fournisseur fournisseurExemple();
GroupeAttribut groupeAttributExemple();
ValeurAttribut valeurAttributExemple();
GroupeCaracteristique caracteristiqueExemple();
ValeurCaracteristique valeurCaracteristiqueExemple();

class DemandeOptionsEssai : public DemandeOptionsExport {
public:
    QCoro::Task<std::optional<OptionsExport>> demander(QWidget*) override
    {
        ++demandes;
        co_return std::optional<OptionsExport>(reponse);
    }
    // The reasons told, answered with `prendreCSV`.
    QCoro::Task<bool> proposerCSV(QWidget*, QString raison) override
    {
        raisons.append(raison);
        co_return prendreCSV;
    }
    std::optional<OptionsExport> reponse;
    int demandes = 0;
    QStringList raisons;
    bool prendreCSV = false;
};

} // namespace tests
