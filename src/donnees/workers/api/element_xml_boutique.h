#pragma once
// An item as the shop holds it, read as XML just before an update. The shop's PUT replaces
// the whole item: a field missing from the document is stored as 0, '' or a zero date, a
// language missing from a language field is blanked. An update therefore sends the worker's
// document completed with what the shop holds and the document leaves out (completer).
#include "donnees/workers/api/document_xml_api.h"

#include <QString>
#include <QStringList>
#include <optional>

class ElementXmlBoutique {
public:
    // The shop has no such item: a document goes as it is.
    ElementXmlBoutique() = default;
    // The shop's document of one item (a single GET without "display"); throws ErreurFormat
    // when it is not XML holding an item.
    explicit ElementXmlBoutique(const QString& xml);

    bool existe() const { return _document.has_value(); }
    // The text of one plain field of the item ("id_shop_default", "passwd"…); none when the
    // item or the field is absent, or the field holds languages.
    std::optional<QString> champ(const QString& nom) const;

    // The document completed with every plain field it lacks, every language field it lacks
    // (with all its languages) and, in each of its language fields, every language it lacks,
    // with the shop's values; never the associations nor the fields the shop refuses in a
    // write. What the document carries always wins. A document that cannot be read, or an
    // absent item, leaves the document as it is.
    QString completer(const QString& document) const;

    // Fields the shop gives but refuses in a write (400, code 93), by item element. A
    // customer's secure key and last password date are not among them: the shop takes them
    // back, and blanks them when a PUT leaves them out.
    static QStringList champsLectureSeule(const QString& element);

private:
    std::optional<DocumentXmlApi> _document;
};
