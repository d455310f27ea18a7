#pragma once
// Writes the editor's document as the clean HTML a shop description holds: paragraphs,
// headings, lists, quotes, tables, images with their address, size and "align", links, bold,
// italic, underline, strikethrough, inline code and colours written "#rrggbb"; opaque markup
// written back exactly as it was read. Nothing of Qt's own page styling. Each block, list item
// and table row outside a cell starts a line.
#include <QString>

class QTextDocument;

namespace EcrivainHtml {

QString ecrire(const QTextDocument& document);

} // namespace EcrivainHtml
