#pragma once
// What the legacy workbook reader's own process writes on its standard output, read back by
// LectureXls: a QDataStream of records, each a tag and its fields, ended by `fin` or `refus`.
// Output missing its end (a crash, a time-out) is a workbook not read.
#include <QtGlobal>

namespace ProtocoleLectureXls {

enum class Etiquette : quint8 {
    feuilles = 1,   // QStringList: the sheets' names in workbook order
    dimensions,     // quint32 rows, quint16 columns of the first sheet
    texte,          // QByteArray: a text in UTF-8, the next index of the texts
    cellule,        // quint32 row, quint16 column, quint8 kind (CelluleClasseur::Genre), qint64 value
                    // (as FeuilleClasseur::Cellule keeps it: a text is its index)
    refus,          // quint8 tropGrand, QString reason: the workbook was not read
    fin,            // every cell written
};

constexpr quint32 signature = 0x51584C53;   // leads the stream (QDataStream::Qt_6_0)

} // namespace ProtocoleLectureXls
