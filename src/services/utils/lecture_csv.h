#pragma once
// The import files' CSV form: strict UTF-8, the delimiter guessed from the first line, the
// double quote around a field, "\n" as the only line end. Every field stays text.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace LectureCsv {

// The bytes as UTF-8 text; throws ErreurSimple on any invalid sequence (a file saved in a
// single-byte code page must not be read as mangled letters).
QString decoderUtf8(const QByteArray& octets);

// ";" when the first line holds strictly more ";" than ",", else ",". Quoted text counts.
QChar detecterDelimiteur(const QString& contenu);

// Rows of fields. A quoted field may hold delimiters, line ends and doubled quotes; malformed
// quoting is taken as it comes. A line end at the very end yields no extra row; a "\r" before
// "\n" stays in the row's last field.
QList<QStringList> decouper(const QString& contenu, QChar delimiteur);

} // namespace LectureCsv
