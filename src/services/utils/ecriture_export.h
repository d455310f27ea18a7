#pragma once
// The export files' two forms from a table of texts: our CSV (",", "\n" after every line,
// UTF-8 without byte-order mark, a field quoted when it holds a comma, a double quote or a line
// feed) and an XLSX workbook of one sheet "Données" (bold header on light grey, text cells).
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace EcritureExport {

QString champCSV(const QString& texte);
QByteArray texteCSV(const QStringList& entetes, const QList<QStringList>& lignes);
// The most characters a workbook cell holds.
constexpr qsizetype limiteCelluleExcel = 32767;
// The characters the text takes in a workbook cell, as the format counts them (code points,
// with the escapes the writer adds).
qsizetype longueurCelluleExcel(const QString& texte);
inline bool tientDansCelluleExcel(const QString& texte)
{
    return (texte.size() <= limiteCelluleExcel && !texte.contains(QLatin1String("_x")))
           || longueurCelluleExcel(texte) <= limiteCelluleExcel;
}

// The workbook's bytes. A text over the format's cell limit fails naming the row's first value
// (the entity's id) and the column; nothing is ever cut.
QByteArray classeurExcel(const QStringList& entetes, const QList<QStringList>& lignes);
// Replaces the file at `chemin` with the bytes in one step (no half file on failure).
void ecrireFichier(const QString& chemin, const QByteArray& contenu);

} // namespace EcritureExport
