#pragma once
// Writes the editor's document as the clean HTML a shop description holds: paragraphs,
// headings, lists, quotes, tables, images with their address, size and "align", links, bold,
// italic, underline, strikethrough, inline code and colours written "#rrggbb"; opaque markup
// written back exactly as it was read. Nothing of Qt's own page styling. Each block, list item
// and table row outside a cell starts a line.
#include <QDeadlineTimer>
#include <QString>
#include <memory>

class QTextDocument;

namespace EcrivainHtml {

QString ecrire(const QTextDocument& document);

// The same writing, a part at a time, for a caller that spreads a big document over several
// turns of the event loop. The document must not change until the HTML is taken.
//
//     EcritureParTranches ecriture(document);
//     while (!ecriture.avancer(QDeadlineTimer(8))) … // the interface's events between slices
//     const QString html = ecriture.prendre();
class EcritureParTranches {
public:
    explicit EcritureParTranches(const QTextDocument& document);
    ~EcritureParTranches();

    // Writes on until the deadline passes (a few elements at least); true once all is written.
    bool avancer(const QDeadlineTimer& echeance);
    // The share of the document written, from 0 to 1.
    double avancement() const;
    // The HTML, what was left written first; once.
    QString prendre();

private:
    struct Etat;
    std::unique_ptr<Etat> _etat;
};

} // namespace EcrivainHtml
