/*
 * Reads one cell of a LignesIndexees as text, integer or real without converting between text and
 * number. The readers follow the same path: an invalid value (SQL NULL, or a column index of -1)
 * gives nullopt, an accepted type gives the value, and another type throws ErreurTypeValeur with
 * the column's name.
 */
#include "donnees/workers/lecture_stricte.h"

#include "entites/lecture_valeurs.h"

namespace lecture_stricte {

namespace {

// Bool is not in this list, so a flag held as a QVariant bool is refused by entier and reel.
bool estEntier(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<QString> texte(const LignesIndexees& lignes, qsizetype ligne, int colonne)
{
    const QVariant& v = lignes.valeur(ligne, colonne);
    if (!v.isValid())
        return std::nullopt;
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    // A column of -1 has already returned above, so it never reaches this name lookup.
    throw ErreurTypeValeur(lignes.colonnes().at(colonne), ErreurTypeValeur::Attendu::texte);
}

std::optional<qint64> entier(const LignesIndexees& lignes, qsizetype ligne, int colonne)
{
    const QVariant& v = lignes.valeur(ligne, colonne);
    if (!v.isValid())
        return std::nullopt;
    if (estEntier(v))
        return v.toLongLong();
    throw ErreurTypeValeur(lignes.colonnes().at(colonne), ErreurTypeValeur::Attendu::entier);
}

std::optional<double> reel(const LignesIndexees& lignes, qsizetype ligne, int colonne)
{
    const QVariant& v = lignes.valeur(ligne, colonne);
    if (!v.isValid())
        return std::nullopt;
    if (estEntier(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return v.toDouble();
    throw ErreurTypeValeur(lignes.colonnes().at(colonne), ErreurTypeValeur::Attendu::reel);
}

} // namespace lecture_stricte
