#pragma once
// The first spreadsheet reader: an XLSX workbook held in memory, unzipped entry by entry with
// every inflated size capped while inflating (the sizes in the zip headers are not trusted),
// its XML read with the stream reader's own entity limits; the sheet and the shared strings are
// read as they inflate, never held whole. Only the first sheet's cells are decoded, their count
// bounded while they are read. Throws ErreurSimple on anything it cannot read, FeuilleTropGrande
// on a breached bound.
#include "services/utils/cellule_classeur.h"

#include <QByteArray>

namespace LectureXlsx {

// Inflated bytes allowed for one zip entry and for all the entries read.
constexpr qint64 tailleEntreeMax = 256LL * 1024 * 1024;
constexpr qint64 tailleTotaleMax = 512LL * 1024 * 1024;

// Elements nested inside one cell's text at most: rich text holds a few levels.
constexpr int profondeurTexteMax = 64;

// A cell's text nested deeper than the bound above: refused with its own reason.
class TexteTropImbrique : public ErreurSimple {
public:
    using ErreurSimple::ErreurSimple;
};

Classeur lire(const QByteArray& octets, qint64 cellulesMax = LimitesClasseur::cellulesResultatMax);

} // namespace LectureXlsx
