/*
 * Turns cached cells into optional C++ values without converting between kinds silently. An
 * invalid QVariant becomes nullopt, so an absent value stays distinct from "" or 0, and an
 * unexpected type throws. The overloads taking a row and a column fetch the cell, then hand it to
 * the single-value ones.
 */
#include "donnees/workers/sqlite/lecture_stricte.h"

#include "entites/lecture_valeurs.h"

namespace lecture_stricte {

std::optional<QString> texte(const QVariant& v, const QString& colonne)
{
    if (!v.isValid())
        return std::nullopt;
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    throw ErreurTypeValeur(colonne, ErreurTypeValeur::Attendu::texte);
}

std::optional<qint64> entier(const QVariant& v, const QString& colonne)
{
    if (!v.isValid())
        return std::nullopt;
    if (lecture::estTypeEntier(v))
        return v.toLongLong();
    throw ErreurTypeValeur(colonne, ErreurTypeValeur::Attendu::entier);
}

std::optional<double> reel(const QVariant& v, const QString& colonne)
{
    if (!v.isValid())
        return std::nullopt;
    // Integers are accepted as well, because a whole amount may be stored as one: 5 is read as
    // 5.0.
    if (lecture::estTypeNombre(v))
        return v.toDouble();
    throw ErreurTypeValeur(colonne, ErreurTypeValeur::Attendu::reel);
}

std::optional<QString> texte(const LignesIndexees& lignes, qsizetype ligne, int colonne)
{
    const QVariant& v = lignes.valeur(ligne, colonne);
    // Returning here spares the column name lookup for NULL cells; the name serves only the error
    // message.
    if (!v.isValid())
        return std::nullopt;
    return texte(v, lignes.colonnes().at(colonne));
}

std::optional<qint64> entier(const LignesIndexees& lignes, qsizetype ligne, int colonne)
{
    const QVariant& v = lignes.valeur(ligne, colonne);
    if (!v.isValid())
        return std::nullopt;
    return entier(v, lignes.colonnes().at(colonne));
}

std::optional<double> reel(const LignesIndexees& lignes, qsizetype ligne, int colonne)
{
    const QVariant& v = lignes.valeur(ligne, colonne);
    if (!v.isValid())
        return std::nullopt;
    return reel(v, lignes.colonnes().at(colonne));
}

} // namespace lecture_stricte
