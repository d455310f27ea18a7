#pragma once
// What the toolbar, the image menu, the block menu and the table-cell menu do to the document.
// Each change is one edit block of the document: one undo step and one change notification.
#include "presentation/widgets/editeur_html/vocabulaire_document.h"

#include <QColor>
#include <QString>

class QTextCursor;
class QTextEdit;
class QTextTable;

enum class FormatTexte { gras, italique, souligne, barre };

namespace OperationsEditeur {

// True when the selected text (or, without selected text, the text typed next) carries it.
bool estFormatActif(const QTextEdit* editeur, FormatTexte format);
void basculerFormat(QTextEdit* editeur, FormatTexte format);

// Every block of the selection takes the kind (or, already of that kind, goes back to a
// paragraph; a heading of another level takes the level). Images, dividers and opaque blocks
// are left as they are.
void appliquerBloc(QTextCursor selection, TypeBloc type, int niveau = 0);
void appliquerAlignement(QTextCursor selection, Qt::Alignment alignement);
// Text colour, or background colour, of the selected text (of the text typed next without
// selected text).
void appliquerCouleur(QTextEdit* editeur, const QColor& couleur, bool fond);
// The selected text loses bold, italic, underline, strikethrough, colours and link.
void nettoyerFormatage(QTextCursor selection);
// A table of 3 columns by 3 rows of empty cells right after the block at the end of the selection.
void insererTable(QTextCursor selection);
// An empty paragraph becomes the image; after another block, the image comes next.
void insererImage(QTextCursor place, const QString& adresse);
// A divider right after the block at the end of the selection.
void insererSeparateur(QTextCursor selection);
// The selection becomes a link to the address; a text that differs from the selected one
// replaces it (at the caret, the text, or else the address, is inserted as the link).
void appliquerLien(QTextCursor selection, const QString& texte, const QString& adresse);
// The selected text and the link address the selection carries.
QString texteSelectionne(const QTextCursor& selection);
QString lienSelection(const QTextCursor& selection);

// The image character under the cursor (its position): "align", address, removal of its block.
void alignerImage(QTextCursor image, const QString& alignement);
QString adresseImage(const QTextCursor& image);
void remplacerAdresseImage(QTextCursor image, const QString& adresse);
void supprimerBlocImage(QTextCursor image);

// The cell under the cursor: its row added before or after, removed or duplicated, its
// background colour, its content cleared.
void ajouterLigne(QTextCursor cellule, bool apres);
void supprimerLigne(QTextCursor cellule);
// Its column added before or after (160 wide), or removed (the table with its last column).
void ajouterColonne(QTextCursor cellule, bool apres);
void supprimerColonne(QTextCursor cellule);
// The column takes this width (never below the narrowest a column may be); the others keep theirs.
void definirLargeurColonne(QTextTable* tableau, int colonne, qreal largeur);
void dupliquerLigne(QTextCursor cellule);
void colorerCellule(QTextCursor cellule, const QColor& couleur);
void effacerCellule(QTextCursor cellule);

// The ten colours of the colour menus, "#rrggbb".
const QList<QColor>& paletteCouleurs();

} // namespace OperationsEditeur
