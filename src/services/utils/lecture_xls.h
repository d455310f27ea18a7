#pragma once
// The second spreadsheet reader: a legacy binary workbook (BIFF, ".xls") through libfreexl,
// whose cells of the first sheet it decodes. The sheets' sizes are checked before any cell is
// read (the library allocates rows × columns for each sheet). Throws ErreurSimple on anything
// it cannot read.
#include "services/utils/cellule_classeur.h"

#include <QString>

namespace LectureXls {

Classeur lire(const QString& chemin);

} // namespace LectureXls
