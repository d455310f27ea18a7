#pragma once
// Column pieces both pages share: the default widths, the filter cell that selects a group and
// the filter icon of its title.
#include "presentation/widgets/grille/colonne_grille.h"

#include <functional>

// The default width of a column of either page (100 for a field without one).
int largeurColonneGroupeValeur(const QString& champ);
// A filter icon of this colour; a click (or Space, Enter) on the cell calls `surClic`.
RenduCellule celluleFiltre(const QColor& couleur, std::function<void(const LigneGrille&)> surClic);
// The filter icon in place of a title.
RenduTitre titreFiltre();
