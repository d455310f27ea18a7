#pragma once
// The second spreadsheet reader: a legacy binary workbook (BIFF, ".xls"). Its compound document
// and records are checked here, and the first sheet's formula results read from their records;
// libfreexl reads the cells in a process of its own (quorbelin_lecture_xls), bounded in time and
// memory, so that no damaged workbook can take the program down with it. Throws ErreurSimple on
// anything it cannot read, FeuilleTropGrande on a sheet beyond the bounds, FormuleIllisible on a
// formula whose result it cannot read.
#include "services/utils/cellule_classeur.h"

#include <QString>

namespace LectureXls {

// A formula cell whose cached result is missing or of a kind the reader does not know: the
// workbook is refused rather than read with an empty cell for a filled one.
class FormuleIllisible : public ErreurSimple {
public:
    using ErreurSimple::ErreurSimple;
};

Classeur lire(const QString& chemin);

} // namespace LectureXls
