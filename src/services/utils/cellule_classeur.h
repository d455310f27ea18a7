#pragma once
// A spreadsheet as both import readers give it: the sheets' names in workbook order and the
// cells of the first sheet, kept sparse (a far cell reference allocates nothing).
#include "config/exceptions.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <map>
#include <optional>

struct CelluleClasseur {
    enum class Genre { texte, entier, reel, booleen, date, dateHeure, autre };
    Genre genre = Genre::texte;
    QString texte;   // texte and autre (the value's own text form)
    qint64 entier = 0;
    double reel = 0.0;
    bool booleen = false;
    QDate date;      // date and dateHeure
    QTime heure;     // dateHeure

    // The import's text of the value: dates "2024-01-05" and "2024-01-05 09:07:03", booleans
    // "1" or "0", integers in decimal, a floating-point number in its shortest form that reads
    // back the same, always with a fraction or an exponent ("3.0"), any text trimmed.
    QString versTexte() const;
};

struct FeuilleClasseur {
    QString nom;
    // Row index → column index → cell, both from 0; a missing cell has no value.
    std::map<int, std::map<int, CelluleClasseur>> lignes;
    // One past the last row and the last column that hold a cell.
    int nombreLignes = 0;
    int nombreColonnes = 0;
};

struct Classeur {
    QStringList nomsFeuilles;
    // The first sheet in workbook order; none when it could not be had.
    std::optional<FeuilleClasseur> premiereFeuille;
};

// The sheet limits of the format (16,384 columns, 1,048,576 rows): a reference beyond them is a
// damaged file.
namespace LimitesClasseur {
constexpr int colonnesMax = 16384;
constexpr int lignesMax = 1048576;
// The cells the import builds at most (rows kept × headers): a sparse sheet with a far last
// row and a wide header must not turn into billions of empty texts. The same bound holds for
// the cells a sheet declares, counted while it is read (empty ones too, though they are never
// kept), and for its shared strings: a 100,000-product export with 55 columns fits well within.
constexpr qint64 cellulesResultatMax = 10'000'000;
} // namespace LimitesClasseur

// A sheet beyond the bounds above: refused as too big, never taken for a damaged file (saving it
// in another format would not help).
class FeuilleTropGrande : public ErreurSimple {
public:
    using ErreurSimple::ErreurSimple;
};
