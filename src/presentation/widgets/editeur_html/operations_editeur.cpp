/*
 * Carries out the editor's commands on a QTextDocument: character formats, block types, links,
 * images, rules and tables. A command finds its target from a cursor or from the view's selection,
 * and wraps several changes in one edit block so that they undo together. The helpers at the top
 * cut a selection into pieces of one format, list its blocks, open a clean block or find an image
 * again from its block. Commands that create blocks set the line spacing again, because new blocks
 * do not bring it with them. The table commands do nothing when the cursor is outside a table.
 */
#include "presentation/widgets/editeur_html/operations_editeur.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextList>
#include <QTextTable>

namespace OperationsEditeur {

namespace {

using namespace VocabulaireDocument;

// Weights from DemiBold up count as bold. An underline that is only part of a link's look does not
// count as underlined.
bool porte(const QTextCharFormat& f, FormatTexte format)
{
    switch (format) {
    case FormatTexte::gras: return f.fontWeight() >= QFont::DemiBold;
    case FormatTexte::italique: return f.fontItalic();
    case FormatTexte::souligne: return f.fontUnderline() && !f.boolProperty(apparenceLien);
    case FormatTexte::barre: return f.fontStrikeOut();
    }
    return false;
}

// Calls `action` with each piece of the selection that has one format.
template <typename Action>
void pourChaqueMorceau(const QTextCursor& selection, Action action)
{
    // Fragments are clipped to the selection: with 3 to 12 selected over fragments 0-5 and 5-20,
    // the action receives (3, 5) and (5, 12). The action must not edit the document, since a
    // format change can split or merge the fragments being walked; callers that edit collect the
    // pieces first.
    const int debut = selection.selectionStart();
    const int fin = selection.selectionEnd();
    QTextBlock bloc = selection.document()->findBlock(debut);
    while (bloc.isValid() && bloc.position() <= fin) {
        for (auto it = bloc.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const int a = qMax(debut, f.position());
            const int b = qMin(fin, f.position() + f.length());
            // Drops fragments outside the selection, including those of a block that starts
            // exactly at its end.
            if (a < b)
                action(a, b, f.charFormat());
        }
        bloc = bloc.next();
    }
}

// The block holding the end of the selection is included, even when the selection stops at its
// very start. Without a selection the result is the cursor's block.
QList<QTextBlock> blocsDe(const QTextCursor& selection)
{
    QList<QTextBlock> blocs;
    const QTextDocument* document = selection.document();
    QTextBlock bloc = document->findBlock(selection.selectionStart());
    const QTextBlock dernier = document->findBlock(selection.selectionEnd());
    while (bloc.isValid()) {
        blocs.append(bloc);
        if (bloc == dernier)
            break;
        bloc = bloc.next();
    }
    return blocs;
}

// A new block right after the given one, plain, out of any list.
QTextCursor nouveauBlocApres(QTextCursor curseur, const QTextBlock& bloc)
{
    // A block's length counts its separator, so this is the end of its text: a block at 10 with
    // length 6 gives 15. Inserting there leaves the existing text whole in the first block.
    curseur.setPosition(bloc.position() + bloc.length() - 1);
    QTextBlockFormat format;
    // Inside a table the new block keeps the alignment of its neighbour; elsewhere it starts
    // without one.
    if (bloc.blockFormat().hasProperty(QTextFormat::BlockAlignment) && estDansTableau(bloc))
        format.setAlignment(bloc.blockFormat().alignment());
    curseur.insertBlock(format, QTextCharFormat());
    if (QTextList* liste = curseur.block().textList())
        liste->remove(curseur.block());
    // Read again after the list was left, because QTextList::remove adds the list's indent to the
    // block; the indent has to be cleared afterwards.
    QTextBlockFormat propre = curseur.block().blockFormat();
    propre.setIndent(0);
    propre.setObjectIndex(-1);
    propre.setLineHeight(interlignePourcent, QTextBlockFormat::ProportionalHeight);
    curseur.setBlockFormat(propre);
    return curseur;
}

// Removes the row, or the whole table when the row is -1 (its last row or column goes).
void supprimerLigneOuTableau(QTextCursor& cellule, QTextTable* tableau, int ligne)
{
    cellule.beginEditBlock();
    if (ligne < 0) {
        // Qt removes a table only when the selection encloses it, so the selection starts one
        // position before its first cell and ends one past its last. A selection within the cells
        // would merely empty them.
        QTextCursor tout = tableau->firstCursorPosition();
        tout.setPosition(tableau->firstPosition() - 1);
        tout.setPosition(tableau->lastPosition() + 1, QTextCursor::KeepAnchor);
        tout.removeSelectedText();
    } else {
        tableau->removeRows(ligne, 1);
    }
    cellule.endEditBlock();
}

// Searches the cursor's whole block instead of relying on its exact position. The result selects
// the single image character with the position after it, or is a null cursor when the block holds
// no image.
QTextCursor surImage(QTextCursor image)
{
    const QTextBlock bloc = image.block();
    if (const auto position = positionImage(bloc)) {
        image.setPosition(*position);
        image.setPosition(*position + 1, QTextCursor::KeepAnchor);
        return image;
    }
    return {};
}

} // namespace

const QList<QColor>& paletteCouleurs()
{
    static const QList<QColor> couleurs{QColor(0x00, 0x00, 0x00), QColor(0xF4, 0x43, 0x36), QColor(0xFF, 0x98, 0x00),
                                        QColor(0xFF, 0xEB, 0x3B), QColor(0x4C, 0xAF, 0x50), QColor(0x21, 0x96, 0xF3),
                                        QColor(0x9C, 0x27, 0xB0), QColor(0xFF, 0xFF, 0xFF), QColor(0x9E, 0x9E, 0x9E),
                                        QColor(0x79, 0x55, 0x48)};
    return couleurs;
}

// Without a selection the answer is the format the next typed character will get. With one, every
// piece must carry the format.
bool estFormatActif(const QTextEdit* editeur, FormatTexte format)
{
    const QTextCursor curseur = editeur->textCursor();
    if (!curseur.hasSelection())
        return porte(editeur->currentCharFormat(), format);
    bool actif = true;
    // Tells "all pieces match" from "there were no pieces": a selection over empty paragraphs only
    // is not active.
    bool texte = false;
    pourChaqueMorceau(curseur, [&](int, int, const QTextCharFormat& f) {
        texte = true;
        actif = actif && porte(f, format);
    });
    return texte && actif;
}

void basculerFormat(QTextEdit* editeur, FormatTexte format)
{
    // A partly formatted selection counts as inactive, so half bold, half plain text first becomes
    // all bold, and a second call makes it all normal.
    const bool poser = !estFormatActif(editeur, format);
    QTextCharFormat f;
    switch (format) {
    case FormatTexte::gras: f.setFontWeight(poser ? QFont::Bold : QFont::Normal); break;
    case FormatTexte::italique: f.setFontItalic(poser); break;
    case FormatTexte::souligne: f.setFontUnderline(poser); break;
    case FormatTexte::barre: f.setFontStrikeOut(poser); break;
    }
    editeur->mergeCurrentCharFormat(f);
}

void appliquerBloc(QTextCursor selection, TypeBloc type, int niveau)
{
    const QList<QTextBlock> blocs = blocsDe(selection);
    if (blocs.isEmpty())
        return;
    QTextCursor curseur(selection.document());
    curseur.beginEditBlock();
    for (const QTextBlock& bloc : blocs) {
        const TypeBloc actuel = typeBloc(bloc);
        // These blocks are not text and keep their type when a selection runs across them.
        if (actuel == TypeBloc::image || actuel == TypeBloc::separateur || actuel == TypeBloc::opaque)
            continue;
        TypeBloc voulu = type;
        // Asking for what a block already is turns it back into a paragraph, judged block by
        // block. Level 2 on a level 2 heading gives a paragraph, while level 2 on a level 3
        // heading gives level 2.
        if (type == TypeBloc::titre && actuel == TypeBloc::titre && niveauTitre(bloc) == niveau)
            voulu = TypeBloc::paragraphe;
        else if (type != TypeBloc::titre && actuel == type)
            voulu = TypeBloc::paragraphe;
        appliquerType(curseur, bloc, voulu, niveau);
    }
    curseur.endEditBlock();
}

void appliquerAlignement(QTextCursor selection, Qt::Alignment alignement)
{
    QTextCursor curseur(selection.document());
    curseur.beginEditBlock();
    for (const QTextBlock& bloc : blocsDe(selection)) {
        curseur.setPosition(bloc.position());
        QTextBlockFormat format = bloc.blockFormat();
        format.setAlignment(alignement);
        curseur.setBlockFormat(format);
        // An image's alignment is held twice, on its block and on its character, and both must
        // agree. Merging adds the property without losing the image's address.
        if (const auto position = positionImage(bloc)) {
            curseur.setPosition(*position);
            curseur.setPosition(*position + 1, QTextCursor::KeepAnchor);
            QTextCharFormat image;
            image.setProperty(alignImage, texteAlignement(alignement));
            curseur.mergeCharFormat(image);
        }
    }
    curseur.endEditBlock();
}

void appliquerCouleur(QTextEdit* editeur, const QColor& couleur, bool fond)
{
    QTextCharFormat f;
    if (fond) {
        f.setBackground(couleur);
    } else {
        f.setForeground(couleur);
        // A link coloured by the user is no longer drawn as a link only.
        f.setProperty(apparenceLien, false);
    }
    editeur->mergeCurrentCharFormat(f);
}

void nettoyerFormatage(QTextCursor selection)
{
    if (!selection.hasSelection())
        return;
    // Gathered before any edit, because setting formats changes the fragments being walked. The
    // positions stay valid, as a format change moves no character.
    QList<std::tuple<int, int, QTextCharFormat>> morceaux;
    pourChaqueMorceau(selection, [&](int a, int b, const QTextCharFormat& f) { morceaux.append({a, b, f}); });
    QTextCursor curseur(selection.document());
    curseur.beginEditBlock();
    for (auto [a, b, f] : morceaux) {
        // The format is what makes such a character an image or an opaque object; stripping it
        // would lose the content.
        if (f.isImageFormat() || f.objectType() == typeObjetOpaque)
            continue;
        // The weight is left alone in a heading, where bold belongs to the heading's look.
        const bool titre = selection.document()->findBlock(a).blockFormat().headingLevel() > 0;
        if (!titre)
            f.clearProperty(QTextFormat::FontWeight);
        for (const int propriete : {int(QTextFormat::FontItalic), int(QTextFormat::FontUnderline),
                                    int(QTextFormat::TextUnderlineStyle), int(QTextFormat::FontStrikeOut),
                                    int(QTextFormat::ForegroundBrush), int(QTextFormat::BackgroundBrush),
                                    int(QTextFormat::IsAnchor), int(QTextFormat::AnchorHref),
                                    int(QTextFormat::AnchorName), int(apparenceLien)})
            f.clearProperty(propriete);
        curseur.setPosition(a);
        curseur.setPosition(b, QTextCursor::KeepAnchor);
        // Set rather than merged: a merge can add or change properties but never remove one.
        curseur.setCharFormat(f);
    }
    curseur.endEditBlock();
}

void insererTable(QTextCursor selection)
{
    const QTextBlock bloc = selection.document()->findBlock(selection.selectionEnd());
    QTextCursor curseur(selection.document());
    curseur.beginEditBlock();
    // The end of the last selected block's text, so the table goes below it without splitting the
    // text.
    curseur.setPosition(bloc.position() + bloc.length() - 1);
    QTextTableFormat format;
    dessinerGrille(format);
    format.setColumnWidthConstraints(QList<QTextLength>(3, QTextLength(QTextLength::FixedLength, largeurNouvelleColonne)));
    format.setProperty(bordureTableHtml, 0);
    QTextTable* tableau = curseur.insertTable(3, 3, format);
    // One position past the table, so that the block following it is covered too.
    appliquerInterligne(*selection.document(), tableau->firstPosition(), tableau->lastPosition() + 1);
    curseur.endEditBlock();
}

void insererImage(QTextCursor place, const QString& adresse)
{
    const QTextBlock bloc = place.block();
    if (!bloc.isValid())
        return;
    QTextImageFormat image;
    image.setName(adresse);
    QTextCursor curseur(place.document());
    curseur.beginEditBlock();
    // An empty paragraph is used as it is; otherwise the image gets a block of its own after the
    // current one, and text is never split around it.
    if (typeBloc(bloc) == TypeBloc::paragraphe && bloc.text().isEmpty()) {
        curseur.setPosition(bloc.position());
    } else {
        curseur = nouveauBlocApres(curseur, bloc);
    }
    curseur.insertImage(image);
    appliquerInterligne(*curseur.document(), curseur.position(), curseur.position());
    curseur.endEditBlock();
}

void insererSeparateur(QTextCursor selection)
{
    const QTextBlock bloc = selection.document()->findBlock(selection.selectionEnd());
    QTextCursor curseur(selection.document());
    curseur.beginEditBlock();
    curseur = nouveauBlocApres(curseur, bloc);
    QTextBlockFormat regle = curseur.blockFormat();
    // Qt draws a horizontal rule for a block that has this property; here it spans the full width.
    regle.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
    curseur.setBlockFormat(regle);
    // Gives the user a plain paragraph to type in below the rule. It starts from a fresh format,
    // so the rule is not repeated. The cursor may be reassigned inside the edit block, because the
    // document itself counts the nesting.
    curseur = nouveauBlocApres(curseur, curseur.block());
    curseur.endEditBlock();
}

// Images and opaque objects, one placeholder character each, are dropped and paragraphs are joined
// without a space: "ab" and "cd" on two lines give "abcd". appliquerLien compares against this
// same form to tell whether the text was changed.
QString texteSelectionne(const QTextCursor& selection)
{
    QString texte = selection.selectedText();
    texte.remove(QChar::ObjectReplacementCharacter);
    texte.remove(QChar::ParagraphSeparator);
    return texte;
}

// Gives the first link met in the selection, ignoring later ones; without a selection, the link at
// the cursor.
QString lienSelection(const QTextCursor& selection)
{
    QString lien;
    if (!selection.hasSelection())
        return selection.charFormat().isAnchor() ? selection.charFormat().anchorHref() : QString();
    pourChaqueMorceau(selection, [&](int, int, const QTextCharFormat& f) {
        if (lien.isEmpty() && f.isAnchor())
            lien = f.anchorHref();
    });
    return lien;
}

void appliquerLien(QTextCursor selection, const QString& texte, const QString& adresse)
{
    if (adresse.isEmpty())
        return;
    QTextCursor curseur(selection);
    curseur.beginEditBlock();
    // Empty or unchanged text keeps the selected characters and only marks them. With "voir"
    // selected, "voir" keeps its mixed formats, whereas "ici" replaces it with text in a single
    // format.
    const bool remplacer = !texte.isEmpty() && texte != texteSelectionne(selection);
    if (!curseur.hasSelection() || remplacer) {
        // Format and start are read before the removal, after which the cursor would report its
        // new surroundings.
        QTextCharFormat format = curseur.charFormat();
        marquerLien(format, adresse);
        const int debut = curseur.selectionStart();
        curseur.removeSelectedText();
        curseur.setPosition(debut);
        // With no text given, the address itself becomes the visible text.
        curseur.insertText(texte.isEmpty() ? adresse : texte, format);
    } else {
        QList<std::tuple<int, int, QTextCharFormat>> morceaux;
        pourChaqueMorceau(selection, [&](int a, int b, const QTextCharFormat& f) { morceaux.append({a, b, f}); });
        for (auto [a, b, f] : morceaux) {
            if (f.isImageFormat() || f.objectType() == typeObjetOpaque)
                continue;
            // Works on a copy of the piece's own format, so bold or italic parts stay so inside
            // the link.
            marquerLien(f, adresse);
            curseur.setPosition(a);
            curseur.setPosition(b, QTextCursor::KeepAnchor);
            curseur.setCharFormat(f);
        }
    }
    curseur.endEditBlock();
}

void alignerImage(QTextCursor image, const QString& alignement)
{
    QTextCursor curseur = surImage(image);
    if (curseur.isNull())
        return;
    curseur.beginEditBlock();
    QTextCharFormat format;
    format.setProperty(alignImage, alignement);
    curseur.mergeCharFormat(format);
    QTextBlockFormat bloc = curseur.blockFormat();
    // A text that names no alignment puts the block on the left.
    bloc.setAlignment(alignementDepuisTexte(alignement).value_or(Qt::AlignLeft));
    curseur.setBlockFormat(bloc);
    curseur.endEditBlock();
}

QString adresseImage(const QTextCursor& image)
{
    const QTextCursor curseur = surImage(image);
    if (curseur.isNull())
        return {};
    // The selection ends just after the image, and a cursor reports the format of the character
    // before it.
    return curseur.charFormat().toImageFormat().name();
}

void remplacerAdresseImage(QTextCursor image, const QString& adresse)
{
    QTextCursor curseur = surImage(image);
    if (curseur.isNull() || adresse.isEmpty())
        return;
    // The character's format at the cursor is the one before it: read the image's own.
    QTextCursor lecture(curseur.document());
    lecture.setPosition(curseur.selectionEnd());
    // Starting from the image's full format keeps its other properties, such as its size; only the
    // address changes.
    QTextImageFormat format = lecture.charFormat().toImageFormat();
    format.setName(adresse);
    curseur.setCharFormat(format);
}

void supprimerBlocImage(QTextCursor image)
{
    QTextCursor curseur = surImage(image);
    if (curseur.isNull())
        return;
    const QTextBlock bloc = curseur.block();
    curseur.beginEditBlock();
    curseur.setPosition(bloc.position());
    // Selecting up to the next block's start takes the image and its separator: a block at 20 with
    // length 2 gives 20 to 22.
    if (bloc.next().isValid()) {
        curseur.setPosition(bloc.next().position(), QTextCursor::KeepAnchor);
    } else if (bloc.previous().isValid()) {
        // The last block has no following one to reach, so the separator before it goes instead.
        // With the previous block at 10, length 6, and the image block at 16, length 2, the
        // selection is 15 to 17.
        curseur.setPosition(bloc.previous().position() + bloc.previous().length() - 1);
        curseur.setPosition(bloc.position() + bloc.length() - 1, QTextCursor::KeepAnchor);
    } else {
        // A document keeps at least one block, so a lone one is only emptied.
        curseur.setPosition(bloc.position() + bloc.length() - 1, QTextCursor::KeepAnchor);
    }
    curseur.removeSelectedText();
    curseur.setBlockFormat(QTextBlockFormat());
    appliquerInterligne(*curseur.document(), curseur.position(), curseur.position());
    curseur.endEditBlock();
}

void ajouterLigne(QTextCursor cellule, bool apres)
{
    QTextTable* tableau = cellule.currentTable();
    if (!tableau)
        return;
    const QTextTableCell c = tableau->cellAt(cellule);
    cellule.beginEditBlock();
    // Below means below the whole cell: one starting at row 1 and spanning 2 rows puts the new row
    // at 3, not through its middle.
    tableau->insertRows(apres ? c.row() + c.rowSpan() : c.row(), 1);
    appliquerInterligne(*cellule.document(), tableau->firstPosition(), tableau->lastPosition());
    cellule.endEditBlock();
}

void ajouterColonne(QTextCursor cellule, bool apres)
{
    QTextTable* tableau = cellule.currentTable();
    if (!tableau)
        return;
    const QTextTableCell c = tableau->cellAt(cellule);
    // Worked out before the insertion, which shifts the columns on the right; it is then the new
    // column's index.
    const int colonne = apres ? c.column() + c.columnSpan() : c.column();
    cellule.beginEditBlock();
    tableau->insertColumns(colonne, 1);
    // The new column starts at its own width whatever its neighbours were given.
    QTextTableFormat format = tableau->format();
    QList<QTextLength> largeurs = format.columnWidthConstraints();
    // The list may be shorter than the table, even empty when no width was set; the gaps get the
    // default, unconstrained length so that the index below exists.
    largeurs.resize(tableau->columns(), QTextLength());
    largeurs[colonne] = QTextLength(QTextLength::FixedLength, largeurNouvelleColonne);
    format.setColumnWidthConstraints(largeurs);
    tableau->setFormat(format);
    appliquerInterligne(*cellule.document(), tableau->firstPosition(), tableau->lastPosition());
    cellule.endEditBlock();
}

void supprimerColonne(QTextCursor cellule)
{
    QTextTable* tableau = cellule.currentTable();
    if (!tableau)
        return;
    const QTextTableCell c = tableau->cellAt(cellule);
    // Removing the only column means removing the table.
    if (tableau->columns() <= 1) {
        supprimerLigneOuTableau(cellule, tableau, -1);
        return;
    }
    cellule.beginEditBlock();
    tableau->removeColumns(c.column(), 1);
    cellule.endEditBlock();
}

void definirLargeurColonne(QTextTable* tableau, int colonne, qreal largeur)
{
    if (!tableau || colonne < 0 || colonne >= tableau->columns())
        return;
    QTextTableFormat format = tableau->format();
    QList<QTextLength> largeurs = format.columnWidthConstraints();
    largeurs.resize(tableau->columns(), QTextLength());
    // Rounded to a whole number first, then raised to the minimum if below it: 83.6 is stored as
    // 84 when the minimum is smaller.
    largeurs[colonne] = QTextLength(QTextLength::FixedLength, qMax(largeurMinimaleColonne, qreal(qRound(largeur))));
    format.setColumnWidthConstraints(largeurs);
    // This cursor serves only to open and close the edit block.
    QTextCursor curseur = tableau->firstCursorPosition();
    curseur.beginEditBlock();
    tableau->setFormat(format);
    curseur.endEditBlock();
}

void supprimerLigne(QTextCursor cellule)
{
    QTextTable* tableau = cellule.currentTable();
    if (!tableau)
        return;
    supprimerLigneOuTableau(cellule, tableau, tableau->rows() <= 1 ? -1 : tableau->cellAt(cellule).row());
}

void dupliquerLigne(QTextCursor cellule)
{
    QTextTable* tableau = cellule.currentTable();
    if (!tableau)
        return;
    const int ligne = tableau->cellAt(cellule).row();
    cellule.beginEditBlock();
    tableau->insertRows(ligne + 1, 1);
    for (int colonne = 0; colonne < tableau->columns(); ++colonne) {
        const QTextTableCell source = tableau->cellAt(ligne, colonne);
        const QTextTableCell cible = tableau->cellAt(ligne + 1, colonne);
        // cellAt returns the same cell for every position it spans, so a cell is copied only from
        // its own first row and column. If column 0 spans two columns, column 1 is skipped. A
        // target that belongs to a cell reaching down from above is skipped too, or that cell
        // would be filled again.
        if (source.row() != ligne || source.column() != colonne || cible.row() != ligne + 1)
            continue;
        QTextCursor lecture = source.firstCursorPosition();
        lecture.setPosition(source.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        const QTextDocumentFragment contenu = lecture.selection();
        QTextCursor ecriture = cible.firstCursorPosition();
        if (!contenu.isEmpty())
            ecriture.insertFragment(contenu);
        QTextTableCell copie = tableau->cellAt(ligne + 1, colonne);
        // The fragment carries only what is inside the cell; its own format, such as the
        // background, is copied separately.
        copie.setFormat(source.format());
    }
    cellule.endEditBlock();
}

void colorerCellule(QTextCursor cellule, const QColor& couleur)
{
    QTextTable* tableau = cellule.currentTable();
    if (!tableau)
        return;
    QTextTableCell c = tableau->cellAt(cellule);
    cellule.beginEditBlock();
    // Starts from the cell's current format so that only the background changes. The colour
    // belongs to the cell, not to its text, so it shows in an empty cell as well.
    QTextCharFormat format = c.format();
    format.setBackground(couleur);
    c.setFormat(format);
    cellule.endEditBlock();
}

void effacerCellule(QTextCursor cellule)
{
    QTextTable* tableau = cellule.currentTable();
    if (!tableau)
        return;
    const QTextTableCell c = tableau->cellAt(cellule);
    QTextCursor contenu = c.firstCursorPosition();
    // The selection stays within the cell, so the table keeps its structure and the cell its own
    // format, colour included.
    contenu.setPosition(c.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    contenu.beginEditBlock();
    contenu.removeSelectedText();
    // The one block left may still be a heading or a list item; a blank format makes it a plain
    // paragraph, which then needs its line spacing again.
    contenu.setBlockFormat(QTextBlockFormat());
    appliquerInterligne(*contenu.document(), contenu.position(), contenu.position());
    contenu.endEditBlock();
}

} // namespace OperationsEditeur
