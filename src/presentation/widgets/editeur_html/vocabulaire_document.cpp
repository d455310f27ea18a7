/*
 * Reads and writes the editor's block kinds, links, image placement, line spacing and table grid
 * as Qt document formats. No state is kept here: the document's own formats and lists hold
 * everything, so a kind is worked out afresh from the block at each call. typeBloc reads a block's
 * kind back from the traces it left, and appliquerType writes those for headings, quotes, lists
 * and paragraphs. The functions that take a QTextCharFormat or QTextTableFormat only alter that
 * object, and the caller still has to apply it to the document.
 */
#include "presentation/widgets/editeur_html/vocabulaire_document.h"

#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

namespace VocabulaireDocument {

namespace {

// What Qt's reader gives headings 1 to 6: the size step of each level, and bold.
int ajustementTailleTitre(int niveau)
{
    // Level 1 gives 3, level 4 gives 0 and level 5 gives -1; level 6 would give -2 and is raised
    // to -1.
    return qBound(-1, 4 - niveau, 3);
}

constexpr qreal margeCitation = 40;

// A block without text has no fragment, so its block character format answers instead.
QTextCharFormat formatPremierCaractere(const QTextBlock& bloc)
{
    for (auto it = bloc.begin(); !it.atEnd(); ++it)
        if (it.fragment().isValid())
            return it.fragment().charFormat();
    return bloc.charFormat();
}

} // namespace

QColor couleurLien()
{
    return QColor(0x19, 0x76, 0xD2);
}

std::optional<int> positionImage(const QTextBlock& bloc)
{
    // A block's length counts its closing separator, so 2 means a single character.
    if (bloc.length() != 2 || bloc.text() != QString(QChar::ObjectReplacementCharacter))
        return std::nullopt;
    // Other inline objects use the same replacement character, so only the format tells an image
    // from an opaque box.
    if (!formatPremierCaractere(bloc).isImageFormat())
        return std::nullopt;
    return bloc.position();
}

// An empty result means either that the block is no lone image or that the image carries no
// alignment.
QString alignementImage(const QTextBlock& bloc)
{
    if (!positionImage(bloc))
        return {};
    return formatPremierCaractere(bloc).property(alignImage).toString();
}

bool estDansTableau(const QTextBlock& bloc)
{
    QTextCursor curseur(bloc);
    return curseur.currentTable() != nullptr;
}

int niveauTitre(const QTextBlock& bloc)
{
    return qMax(0, bloc.blockFormat().headingLevel());
}

// The order of the tests decides when a block carries several traces: a heading inside a list is
// reported as a list item, and a quoted heading as a heading.
TypeBloc typeBloc(const QTextBlock& bloc)
{
    const QTextBlockFormat format = bloc.blockFormat();
    if (format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
        return TypeBloc::separateur;
    if (positionImage(bloc))
        return TypeBloc::image;
    const QString texte = bloc.text();
    // Without the isEmpty test an empty block would pass, 0 being equal to 0, and the loop below
    // would leave it marked opaque.
    if (!texte.isEmpty() && texte.count(QChar::ObjectReplacementCharacter) == texte.size()) {
        bool toutOpaqueEnBloc = true;
        for (auto it = bloc.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            toutOpaqueEnBloc = toutOpaqueEnBloc && f.objectType() == typeObjetOpaque && f.boolProperty(opaqueEnBloc);
        }
        if (toutOpaqueEnBloc)
            return TypeBloc::opaque;
    }
    if (const QTextList* liste = bloc.textList())
        return liste->format().style() == QTextListFormat::ListDecimal
                       || liste->format().style() == QTextListFormat::ListLowerAlpha
                       || liste->format().style() == QTextListFormat::ListUpperAlpha
                       || liste->format().style() == QTextListFormat::ListLowerRoman
                       || liste->format().style() == QTextListFormat::ListUpperRoman
                   ? TypeBloc::listeNumerotee
                   : TypeBloc::listePuces;
    if (format.headingLevel() > 0)
        return TypeBloc::titre;
    if (format.intProperty(QTextFormat::BlockQuoteLevel) > 0)
        return TypeBloc::citation;
    return TypeBloc::paragraphe;
}

// Moves the caller's cursor and leaves it selecting the block's text. The block keeps its other
// block properties, such as alignment, because the new format starts as a copy of the current one.
void appliquerType(QTextCursor& curseur, const QTextBlock& bloc, TypeBloc type, int niveau)
{
    // Read before the block format is replaced, since the character step at the end needs to know
    // what the block was.
    const bool etaitTitre = bloc.blockFormat().headingLevel() > 0;
    curseur.setPosition(bloc.position());
    curseur.setPosition(bloc.position() + bloc.length() - 1, QTextCursor::KeepAnchor);

    const bool versListe = type == TypeBloc::listePuces || type == TypeBloc::listeNumerotee;
    const QTextListFormat::Style style =
        type == TypeBloc::listeNumerotee ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc;
    // Styles are compared, not kinds: an item of a lower-alpha list asked to become listeNumerotee
    // leaves that list and ends in a decimal one.
    if (QTextList* liste = bloc.textList(); liste && (!versListe || liste->format().style() != style))
        liste->remove(bloc);

    // Taken after the removal above, so that it reflects the block outside its former list.
    QTextBlockFormat format = bloc.blockFormat();
    format.setIndent(0);
    format.setObjectIndex(-1);
    format.clearProperty(caseACocher);
    format.setMarker(QTextBlockFormat::MarkerType::NoMarker);
    format.setHeadingLevel(type == TypeBloc::titre ? niveau : 0);
    if (type == TypeBloc::citation) {
        format.setProperty(QTextFormat::BlockQuoteLevel, 1);
        format.setLeftMargin(margeCitation);
        format.setRightMargin(margeCitation);
    } else if (format.intProperty(QTextFormat::BlockQuoteLevel) > 0) {
        format.clearProperty(QTextFormat::BlockQuoteLevel);
        format.setLeftMargin(0);
        format.setRightMargin(0);
    }
    if (bloc.textList() && versListe) {
        // Already an item of a list of this kind: keeps its place in it.
        format.setObjectIndex(bloc.blockFormat().objectIndex());
        curseur.setBlockFormat(format);
    } else {
        curseur.setBlockFormat(format);
        if (versListe) {
            const QTextBlock precedent = bloc.previous();
            QTextList* voisine = precedent.isValid() ? precedent.textList() : nullptr;
            // Joining the list of the block before lets neighbours converted from top to bottom
            // share one list: the first creates it, the second and third are added. The two
            // negations are equal when both blocks are in a table or both outside, so a list never
            // runs across a table's edge.
            if (voisine && voisine->format().style() == style && !estDansTableau(bloc) == !estDansTableau(precedent))
                voisine->add(bloc);
            else
                curseur.createList(style);
        }
    }

    // The size and weight that show a heading.
    QTextCharFormat caracteres;
    if (type == TypeBloc::titre) {
        caracteres.setProperty(QTextFormat::FontSizeAdjustment, ajustementTailleTitre(niveau));
        caracteres.setFontWeight(QFont::Bold);
    } else if (etaitTitre) {
        // A merge can set properties but not remove them, so neutral values overwrite those of the
        // heading. Bold that the user put inside the heading goes with them.
        caracteres.setProperty(QTextFormat::FontSizeAdjustment, 0);
        caracteres.setFontWeight(QFont::Normal);
    } else {
        // Between other kinds the characters are untouched, so a bold word stays bold when a
        // paragraph becomes a quote.
        return;
    }
    curseur.mergeCharFormat(caracteres);
    // An empty block has no characters to merge into; its block character format carries the look
    // to text typed later.
    curseur.mergeBlockCharFormat(caracteres);
}

void marquerLien(QTextCharFormat& format, const QString& adresse)
{
    if (adresse.isEmpty()) {
        // The apparenceLien mark says that the colour and underline came from the link. Without it
        // they belong to the text and survive the link's removal.
        if (format.boolProperty(apparenceLien)) {
            format.clearForeground();
            format.setFontUnderline(false);
        }
        format.setAnchor(false);
        format.setAnchorHref(QString());
        format.clearProperty(apparenceLien);
        return;
    }
    format.setAnchor(true);
    format.setAnchorHref(adresse);
    // Text with a colour of its own keeps its look and gets no mark; text already marked is simply
    // given the link look again.
    if (!format.hasProperty(QTextFormat::ForegroundBrush) || format.boolProperty(apparenceLien)) {
        format.setForeground(couleurLien());
        format.setFontUnderline(true);
        format.setProperty(apparenceLien, true);
    }
}

// Case and outer spaces are ignored, so " Center " gives AlignHCenter. Any other word, "justify"
// included, gives no value.
std::optional<Qt::Alignment> alignementDepuisTexte(const QString& texte)
{
    const QString t = texte.trimmed().toLower();
    if (t == QLatin1String("left"))
        return Qt::AlignLeft;
    if (t == QLatin1String("center"))
        return Qt::AlignHCenter;
    if (t == QLatin1String("right"))
        return Qt::AlignRight;
    return std::nullopt;
}

QString texteAlignement(Qt::Alignment alignement)
{
    // Vertical flags are dropped first; with no horizontal flag left, the answer falls through to
    // "left".
    const Qt::Alignment h = alignement & Qt::AlignHorizontal_Mask;
    if (h & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (h & Qt::AlignRight)
        return QStringLiteral("right");
    if (h & Qt::AlignJustify)
        return QStringLiteral("justify");
    return QStringLiteral("left");
}

void appliquerInterligne(QTextDocument& document, int debut, int fin)
{
    QTextCursor curseur(&document);
    // A position past the end gives an invalid block, which no block in the loop equals, so the
    // loop then runs to the end of the document.
    const QTextBlock dernier = document.findBlock(fin);
    for (QTextBlock bloc = document.findBlock(debut); bloc.isValid(); bloc = bloc.next()) {
        const QTextBlockFormat actuel = bloc.blockFormat();
        // An image or an opaque box is its own height: half of it again would only leave a gap under it.
        const TypeBloc type = typeBloc(bloc);
        const qreal voulu = type == TypeBloc::image || type == TypeBloc::opaque ? 100 : interlignePourcent;
        // Blocks already at the wanted spacing are skipped, so a second pass over the same range
        // changes nothing.
        if (actuel.lineHeightType() != QTextBlockFormat::ProportionalHeight || actuel.lineHeight() != voulu) {
            QTextBlockFormat format;
            format.setLineHeight(voulu, QTextBlockFormat::ProportionalHeight);
            curseur.setPosition(bloc.position());
            // Merging a format that holds only the line height leaves the block's margins, heading
            // level and list membership alone.
            curseur.mergeBlockFormat(format);
        }
        if (bloc == dernier)
            break;
    }
}

// Sets only the look of the grid; column widths and other properties already in the format are
// kept.
void dessinerGrille(QTextTableFormat& format)
{
    format.setBorder(largeurBordureTableau);
    format.setBorderBrush(QColor(0x9E, 0x9E, 0x9E));
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderCollapse(true);
    format.setCellPadding(margeCelluleTableau);
    format.setCellSpacing(0);
    format.setBottomMargin(margeSousTableau);
}

} // namespace VocabulaireDocument
