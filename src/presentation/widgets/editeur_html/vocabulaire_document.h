#pragma once
// The block kinds and attributes of a description as the editor holds them in a QTextDocument:
// paragraphs, headings 1 to 3 (the block's heading level), bulleted and numbered lists (a
// QTextList), quotes (the block's quote level), image blocks (a block holding one image
// character: address, width, height and "align"), tables of cells, dividers, and the opaque
// blocks: markup the document cannot hold, kept as one object character carrying its source.
#include <QString>
#include <QTextFormat>
#include <optional>

class QTextBlock;
class QTextCursor;
class QTextDocument;
class QTextTableFormat;

enum class TypeBloc { paragraphe, titre, listePuces, listeNumerotee, citation, image, opaque, separateur };

namespace VocabulaireDocument {

// Properties of our own on the document's formats.
enum Propriete : int {
    // Image character: its "align" ("left", "center", "right"), its "alt" and "title".
    alignImage = QTextFormat::UserProperty + 1,
    texteAlternatifImage,
    titreImage,
    // Link character: the colour and underline only show the link on screen; not written.
    apparenceLien,
    // Opaque character: the markup kept verbatim, its label, and whether it stands as a block.
    sourceOpaque,
    libelleOpaque,
    opaqueEnBloc,
    // Table: the border width the description gave it (drawn with a visible grid meanwhile).
    bordureTableHtml,
    // List item drawn with a check box.
    caseACocher,
};

// The object type of opaque characters.
constexpr int typeObjetOpaque = QTextFormat::UserObject + 1;

// The colour that shows a link on screen.
QColor couleurLien();

TypeBloc typeBloc(const QTextBlock& bloc);
// The heading level (1 to 6), 0 for another block.
int niveauTitre(const QTextBlock& bloc);
bool estDansTableau(const QTextBlock& bloc);

// The image character of an image block (its position in the document), none otherwise.
std::optional<int> positionImage(const QTextBlock& bloc);
// "left", "center", "right" or empty.
QString alignementImage(const QTextBlock& bloc);

// The block becomes the given kind (with the level for a heading), keeping its text: the list
// it leaves or joins, the heading's size and weight, the quote's margins. Inside the caller's
// edit block.
void appliquerType(QTextCursor& curseur, const QTextBlock& bloc, TypeBloc type, int niveau = 0);

// Draws a character as a link (or no longer as one) without touching its other attributes.
void marquerLien(QTextCharFormat& format, const QString& adresse);

// Body text runs at one and a half lines; every block from `debut` to `fin` (positions) takes
// that line height, an image or opaque block a single one. Inside the caller's edit block.
constexpr qreal interlignePourcent = 150;
void appliquerInterligne(QTextDocument& document, int debut, int fin);

// How tables are drawn while edited: a grey grid 2 wide, rows 40 high with one line of text,
// and room under the table for its add-row button, so that the button covers no block.
// Not written: the description keeps its own border width.
constexpr qreal largeurBordureTableau = 2;
constexpr qreal margeCelluleTableau = 6;
constexpr qreal margeSousTableau = 34;
constexpr qreal largeurNouvelleColonne = 160;
// No column is made narrower than this, by mouse or keyboard.
constexpr qreal largeurMinimaleColonne = 40;
void dessinerGrille(QTextTableFormat& format);

// "left" → Qt::AlignLeft …; none for another text.
std::optional<Qt::Alignment> alignementDepuisTexte(const QString& texte);
QString texteAlignement(Qt::Alignment alignement);

} // namespace VocabulaireDocument
