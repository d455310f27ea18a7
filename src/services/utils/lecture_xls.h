#pragma once
// The second spreadsheet reader: a legacy binary workbook (BIFF, ".xls") through libfreexl,
// whose cells of the first sheet it decodes. The library trusts the lengths it reads, so the
// workbook stream is first found in the compound document and its records' and strings' lengths
// checked against it. The sheets' sizes are checked before any cell is read (the library
// allocates rows × columns for each sheet). Throws ErreurSimple on anything it cannot read,
// FeuilleTropGrande on a sheet beyond the bound.
#include "services/utils/cellule_classeur.h"

#include <QString>

namespace LectureXls {

Classeur lire(const QString& chemin);

} // namespace LectureXls
