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
// The workbook's bytes. A text over the format's cell limit (32,767 characters) fails naming
// the row's first value (the entity's id) and the column; nothing is ever cut.
QByteArray classeurExcel(const QStringList& entetes, const QList<QStringList>& lignes);
// Replaces the file at `chemin` with the bytes in one step (no half file on failure).
void ecrireFichier(const QString& chemin, const QByteArray& contenu);

} // namespace EcritureExport
