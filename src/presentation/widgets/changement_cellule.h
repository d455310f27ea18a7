#pragma once
// One committed edit of a grid cell: the row's values (by field), the edited field, and the
// values before and after.
#include "presentation/widgets/grille/ligne_grille.h"

#include <QString>
#include <QVariant>

struct ChangementCellule {
    LigneGrille ligne;
    QString champ;
    QVariant ancienneValeur;
    QVariant nouvelleValeur;
};
