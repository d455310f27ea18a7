#pragma once
// A first look at a description before the HTML parser reads it. The parser and Qt's reader
// spend time and memory that grow faster than the text on some markup: elements nested
// thousands deep, formatting elements that every new block opens again, tags of thousands of
// attributes. One linear pass over the tags estimates these, never below what the parser will
// build; past bounds far beyond any real description, the text is not read as a page.
#include <QByteArray>

namespace BornesBalisage {

// Bytes of UTF-8.
inline constexpr qsizetype tailleMax = 4 * 1024 * 1024;
// Elements open at once.
inline constexpr int profondeurMax = 512;
// Attributes of one tag; and of all the html and body tags together (the parser merges them).
inline constexpr int attributsMax = 256;
// Formatting elements opened again by the parser after a block closed them, over the whole text.
inline constexpr qint64 reouverturesMax = 250000;

// True when the description (UTF-8) stays within every bound above.
bool dansLesBornes(const QByteArray& source);

} // namespace BornesBalisage
