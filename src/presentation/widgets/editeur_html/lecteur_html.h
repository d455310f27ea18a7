#pragma once
// Turns a shop description into the editor's document: one HTML5 parse finds the markup the
// document cannot hold, kept verbatim as opaque characters; the rest of the parsed tree goes to
// Qt's HTML reader, its text escaped again (a "<" written as text stays text), then the image
// sizes and alignments are taken back from the parse. Nothing the HTML names is fetched or
// read. A description past the bounds of bornes_balisage.h is not parsed at all.
#include <QHash>
#include <QString>
#include <QVariantMap>

class QTextDocument;

namespace LecteurHtml {

// The attributes of the `img` elements by address, in document order (a later one replaces an
// earlier one with the same address); those without an address, or with an empty one, are left
// out. "width" and "height" only when written as a plain decimal number.
QHash<QString, QVariantMap> lireAttributsImages(const QString& html);

enum class Lecture {
    lue,
    // The reader failed (logged), for instance on misnested markup it would have to duplicate.
    illisible,
    // Too large or too deeply nested to be read as a page; not parsed.
    horsBornes,
};

// Loads the HTML into the document; unless it was read, the document holds one empty
// paragraph. The document's undo history starts empty and it counts as unmodified.
Lecture charger(QTextDocument& document, const QString& html);

} // namespace LecteurHtml
