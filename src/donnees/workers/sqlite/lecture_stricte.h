#pragma once
// Strict column readers for large cache reads: texts must be text or NULL, whole numbers
// integers or NULL, amounts integers or reals; another kind fails the read with
// ErreurTypeValeur naming the column.
#include "donnees/workers/sqlite/lignes_indexees.h"

#include <QString>
#include <QVariant>
#include <optional>

namespace lecture_stricte {

// The same checks on one value of the named column.
std::optional<QString> texte(const QVariant& valeur, const QString& colonne);
std::optional<qint64> entier(const QVariant& valeur, const QString& colonne);
std::optional<double> reel(const QVariant& valeur, const QString& colonne);

std::optional<QString> texte(const LignesIndexees& lignes, qsizetype ligne, int colonne);
std::optional<qint64> entier(const LignesIndexees& lignes, qsizetype ligne, int colonne);
std::optional<double> reel(const LignesIndexees& lignes, qsizetype ligne, int colonne);

// The first non-NULL of two columns (a shop-level value, else the product row's).
inline const QVariant& premiereValeur(const LignesIndexees& lignes, qsizetype ligne, int colonne, int repli)
{
    const QVariant& v = lignes.valeur(ligne, colonne);
    return v.isValid() ? v : lignes.valeur(ligne, repli);
}

} // namespace lecture_stricte
