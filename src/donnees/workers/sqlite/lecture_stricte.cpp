#include "donnees/workers/sqlite/lecture_stricte.h"

#include "entites/lecture_valeurs.h"

namespace lecture_stricte {

std::optional<QString> texte(const LignesIndexees& lignes, qsizetype ligne, int colonne)
{
    const QVariant& v = lignes.valeur(ligne, colonne);
    if (!v.isValid())
        return std::nullopt;
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    throw ErreurTypeValeur(lignes.colonnes().at(colonne), ErreurTypeValeur::Attendu::texte);
}

std::optional<qint64> entier(const LignesIndexees& lignes, qsizetype ligne, int colonne)
{
    const QVariant& v = lignes.valeur(ligne, colonne);
    if (!v.isValid())
        return std::nullopt;
    if (lecture::estTypeEntier(v))
        return v.toLongLong();
    throw ErreurTypeValeur(lignes.colonnes().at(colonne), ErreurTypeValeur::Attendu::entier);
}

std::optional<double> reel(const LignesIndexees& lignes, qsizetype ligne, int colonne)
{
    const QVariant& v = lignes.valeur(ligne, colonne);
    if (!v.isValid())
        return std::nullopt;
    if (lecture::estTypeNombre(v))
        return v.toDouble();
    throw ErreurTypeValeur(lignes.colonnes().at(colonne), ErreurTypeValeur::Attendu::reel);
}

} // namespace lecture_stricte
