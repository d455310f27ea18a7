#pragma once
// A spreadsheet as both import readers give it: the sheets' names in workbook order and the
// cells of the first sheet, kept sparse (a far cell reference allocates nothing) and compact (16
// bytes a cell; a text is kept once, trimmed, and shared by every cell that shows it).
#include "config/exceptions.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <deque>
#include <optional>

struct CelluleClasseur {
    enum class Genre : quint8 { texte, entier, reel, booleen, date, dateHeure, autre };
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

// The sheet limits of the format (16,384 columns, 1,048,576 rows): a reference beyond them is a
// damaged file.
namespace LimitesClasseur {
constexpr int colonnesMax = 16384;
constexpr int lignesMax = 1048576;
// The cells the import builds at most (rows kept × headers): a sparse sheet with a far last
// row and a wide header must not turn into billions of empty texts. The same bound holds for
// the cells a sheet declares, counted while it is read (empty ones too, though they are never
// kept), and for its shared strings: a 100,000-product export with 55 columns fits well within,
// and the rows of a sheet at the bound (some 100 bytes a cell) stay under a gigabyte.
constexpr qint64 cellulesResultatMax = 8'000'000;
// The characters of the distinct texts a sheet keeps (each shared string once, however many
// cells show it): a 100,000-product export with its descriptions holds some 170 million.
constexpr qint64 caracteresTexteMax = 200'000'000;
} // namespace LimitesClasseur

// A sheet beyond the bounds above: refused as too big, never taken for a damaged file (saving it
// in another format would not help).
class FeuilleTropGrande : public ErreurSimple {
public:
    using ErreurSimple::ErreurSimple;
};

// The cells of one sheet, in the order they are added, then by row and column once `ordonner`
// has run.
class FeuilleClasseur {
public:
    struct Cellule {
        quint32 ligne = 0;
        quint16 colonne = 0;
        CelluleClasseur::Genre genre = CelluleClasseur::Genre::texte;
        // The integer, the boolean, the number's bits, the text's index, the date's Julian day,
        // or the moment's seconds from the Julian day 0.
        qint64 valeur = 0;
    };

    QString nom;
    // One past the last row and the last column that hold a cell.
    int nombreLignes = 0;
    int nombreColonnes = 0;

    // A text the cells may share, trimmed once here; its index. Throws FeuilleTropGrande when the
    // texts kept pass LimitesClasseur::caracteresTexteMax.
    qint32 ajouterTexte(QString texte);
    // The characters a text may still hold before the bound is passed.
    qint64 caracteresRestants() const { return LimitesClasseur::caracteresTexteMax - _caracteres; }
    const QString& texte(qint32 index) const { return _textes.at(index); }
    qsizetype nombreTextes() const { return _textes.size(); }

    // The cell at (ligne, colonne), both from 0 and within the format's limits; a later cell at
    // the same place replaces it. A text cell's text is kept as by ajouterTexte; a cell whose
    // text is empty is not kept, its place counted in the extent alone.
    void ajouter(int ligne, int colonne, const CelluleClasseur& cellule);
    // A text cell showing the text kept at `index`.
    void ajouterTexte(int ligne, int colonne, qint32 index, CelluleClasseur::Genre genre = CelluleClasseur::Genre::texte);

    // Counts the place in the sheet's extent without keeping a cell (a value whose text is empty).
    void etendre(int ligne, int colonne);

    // Orders the cells by row, then column, and drops those a later one replaced.
    void ordonner();

    qsizetype nombreCellules() const { return _liberees + static_cast<qsizetype>(_cellules.size()); }
    const Cellule& cellule(qsizetype i) const { return _cellules[static_cast<size_t>(i - _liberees)]; }
    // Frees the cells before index `fin`, the others keeping their indices: rows built from the
    // sheet give its memory back as they go.
    void liberer(qsizetype fin);
    CelluleClasseur valeur(qsizetype i) const;
    // As CelluleClasseur::versTexte, a text shared rather than copied.
    QString texteCellule(qsizetype i) const;

private:
    void poser(int ligne, int colonne, CelluleClasseur::Genre genre, qint64 valeur);

    std::deque<Cellule> _cellules;
    qsizetype _liberees = 0;
    QStringList _textes;
    qint64 _caracteres = 0;
};

struct Classeur {
    QStringList nomsFeuilles;
    // The first sheet in workbook order; none when it could not be had.
    std::optional<FeuilleClasseur> premiereFeuille;
};
