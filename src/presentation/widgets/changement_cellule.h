#pragma once
// One committed edit of a grid cell: the row's values (by field), the edited field, and the
// values before and after.
#include <QHash>
#include <QString>
#include <QVariant>

struct ChangementCellule {
    QHash<QString, QVariant> ligne;
    QString champ;
    QVariant ancienneValeur;
    QVariant nouvelleValeur;
};
