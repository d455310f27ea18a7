#pragma once
// Turns a shop description into the editor's document: markup the document cannot hold is cut
// out first (an HTML5 parse finds it) and kept verbatim as opaque characters, the rest goes
// through Qt's HTML reader, then the image sizes and alignments are taken back from the parse.
// Nothing the HTML names is fetched or read.
#include <QHash>
#include <QString>
#include <QVariantMap>

class QTextDocument;

namespace LecteurHtml {

// The attributes of the `img` elements by address, in document order (a later one replaces an
// earlier one with the same address); those without an address, or with an empty one, are left
// out. "width" and "height" only when written as a plain decimal number.
QHash<QString, QVariantMap> lireAttributsImages(const QString& html);

// Loads the HTML into the document; on any failure the document holds one empty paragraph.
// The document's undo history starts empty and it counts as unmodified.
void charger(QTextDocument& document, const QString& html);

} // namespace LecteurHtml
