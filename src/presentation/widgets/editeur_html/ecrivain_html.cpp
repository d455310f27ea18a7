/*
 * Turns a QTextDocument into HTML by walking its frames and appending to one string. Ecrivain
 * writes one element per step (a block, a nested frame or a table row) from the position held in a
 * Parcours, so EcritureParTranches can stop between steps and go on later; ecrire runs the same
 * steps to the end. Blocks pass their text to contenuEnLigne, which opens and closes inline tags
 * as the format changes. Lists stay open from one block to the next on the stack _listes, and a
 * cell holding more than a plain paragraph gets an Ecrivain of its own.
 */
#include "presentation/widgets/editeur_html/ecrivain_html.h"

#include "presentation/widgets/editeur_html/vocabulaire_document.h"

#include <QColor>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QVarLengthArray>

namespace EcrivainHtml {

namespace {

using namespace VocabulaireDocument;

// Appends the text escaped; the runs between two characters to escape go in whole.
void echapperDans(QString& sortie, QStringView texte, bool attribut = false)
{
    // Start of the run not copied yet. For "a&b", the "&" at index 1 appends "a" and the entity
    // and moves debut to 2; the last line of the function then appends "b".
    qsizetype debut = 0;
    const auto remplacer = [&](qsizetype i, QLatin1StringView par) {
        sortie += texte.sliced(debut, i - debut);
        sortie += par;
        debut = i + 1;
    };
    for (qsizetype i = 0; i < texte.size(); ++i) {
        switch (texte.at(i).unicode()) {
        case '&': remplacer(i, QLatin1StringView("&amp;")); break;
        case '<': remplacer(i, QLatin1StringView("&lt;")); break;
        case '>': remplacer(i, QLatin1StringView("&gt;")); break;
        // A quote matters inside an attribute, where it would end the value; in text it stays as
        // it is.
        case '"':
            if (attribut)
                remplacer(i, QLatin1StringView("&quot;"));
            break;
        // As an entity, a no-break space can be told from a plain one in the code view.
        case 0x00A0: remplacer(i, QLatin1StringView("&nbsp;")); break;
        // U+2028 is Qt's line break inside a paragraph. A tag cannot stand in an attribute, so a
        // space replaces it there.
        case 0x2028: remplacer(i, attribut ? QLatin1StringView(" ") : QLatin1StringView("<br>")); break;
        default: break;
        }
    }
    sortie += texte.sliced(debut);
}

QString echapper(const QString& texte, bool attribut = false)
{
    QString sortie;
    sortie.reserve(texte.size());
    echapperDans(sortie, texte, attribut);
    return sortie;
}

QString nombre(double valeur)
{
    // Ten significant digits without trailing zeros: 200 gives "200" and 33.5 gives "33.5".
    return QString::number(valeur, 'g', 10);
}

// One inline attribute that opens a tag, in the order tags nest.
struct Balise {
    int ordre = 0;
    QString valeur;
    // The value counts too: two neighbouring links with different addresses are different tags, so
    // the first is closed before the second opens.
    bool operator==(const Balise&) const = default;
};

// Same order as the appends in balisesDe, outermost first. contenuEnLigne compares tags position
// by position, so the order must not vary from one format to another. A new tag needs its place
// here, in balisesDe, in ouvrir and in fermer.
enum OrdreBalise { lien, gras, italique, souligne, barre, code, couleur, fond };

// Few per piece of text: kept off the heap.
using Balises = QVarLengthArray<Balise, 8>;

Balises balisesDe(const QTextCharFormat& f, bool dansTitre)
{
    Balises balises;
    // When this property is set, underline and colour are taken as the look of the link, so
    // neither gets a tag of its own.
    const bool apparence = f.boolProperty(apparenceLien);
    if (f.isAnchor() && !f.anchorHref().isEmpty())
        balises.append(Balise{lien, f.anchorHref()});
    // Bold is not written in a heading, which browsers show bold by default. Elsewhere DemiBold
    // and heavier weights count as bold.
    if (!dansTitre && f.hasProperty(QTextFormat::FontWeight) && f.fontWeight() >= QFont::DemiBold)
        balises.append(Balise{gras, {}});
    if (f.fontItalic())
        balises.append(Balise{italique, {}});
    if (!apparence && (f.fontUnderline() || f.underlineStyle() == QTextCharFormat::SingleUnderline))
        balises.append(Balise{souligne, {}});
    if (f.fontStrikeOut())
        balises.append(Balise{barre, {}});
    // Qt's reader gives inline code the "monospace" family.
    if (f.fontFixedPitch()
        || (f.hasProperty(QTextFormat::FontFamilies)
            && f.fontFamilies().toStringList().contains(QStringLiteral("monospace"))))
        balises.append(Balise{code, {}});
    // name() gives "#rrggbb", which ouvrir can insert without escaping. The alpha channel is not
    // kept.
    if (!apparence && f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        balises.append(Balise{couleur, f.foreground().color().name()});
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
        balises.append(Balise{fond, f.background().color().name()});
    return balises;
}

QString ouvrir(const Balise& b)
{
    switch (b.ordre) {
    case lien: return QStringLiteral("<a href=\"%1\">").arg(echapper(b.valeur, true));
    case gras: return QStringLiteral("<strong>");
    case italique: return QStringLiteral("<em>");
    case souligne: return QStringLiteral("<u>");
    case barre: return QStringLiteral("<s>");
    case code: return QStringLiteral("<code>");
    case couleur: return QStringLiteral("<span style=\"color: %1;\">").arg(b.valeur);
    // The default stands for fond, the one value not listed above.
    default: return QStringLiteral("<span style=\"background-color: %1;\">").arg(b.valeur);
    }
}

QString fermer(const Balise& b)
{
    switch (b.ordre) {
    case lien: return QStringLiteral("</a>");
    case gras: return QStringLiteral("</strong>");
    case italique: return QStringLiteral("</em>");
    case souligne: return QStringLiteral("</u>");
    case barre: return QStringLiteral("</s>");
    case code: return QStringLiteral("</code>");
    // couleur and fond both open a span, so they share this end tag.
    default: return QStringLiteral("</span>");
    }
}

QString imageHtml(const QTextImageFormat& image)
{
    QString sortie = QStringLiteral("<img src=\"%1\"").arg(echapper(image.name(), true));
    // An alternative text or title that was set is written even when empty, whereas "align" needs
    // a value and the sizes must be above zero.
    if (image.hasProperty(texteAlternatifImage))
        sortie += QStringLiteral(" alt=\"%1\"").arg(echapper(image.stringProperty(texteAlternatifImage), true));
    if (image.hasProperty(titreImage))
        sortie += QStringLiteral(" title=\"%1\"").arg(echapper(image.stringProperty(titreImage), true));
    if (image.hasProperty(QTextFormat::ImageWidth) && image.width() > 0)
        sortie += QStringLiteral(" width=\"%1\"").arg(nombre(image.width()));
    if (image.hasProperty(QTextFormat::ImageHeight) && image.height() > 0)
        sortie += QStringLiteral(" height=\"%1\"").arg(nombre(image.height()));
    if (!image.stringProperty(alignImage).isEmpty())
        sortie += QStringLiteral(" align=\"%1\"").arg(echapper(image.stringProperty(alignImage), true));
    return sortie + QLatin1Char('>');
}

// Appends the block's text with its inline markup.
void contenuEnLigne(QString& sortie, const QTextBlock& bloc)
{
    const QTextBlockFormat formatBloc = bloc.blockFormat();
    const bool dansTitre = formatBloc.headingLevel() > 0;
    const QTextBlockFormat::MarkerType marqueur = formatBloc.marker();
    bool premierFragment = true;
    Balises ouvertes;
    // Goes from the open tags to the wanted ones: the common start is kept, the rest is closed
    // from the innermost out, then the new tags are opened. From strong, em to strong, u it closes
    // em and opens u. From strong, em to em alone nothing is common, so both are closed and em is
    // opened again, which keeps the nesting valid.
    auto allerA = [&](const Balises& voulues) {
        qsizetype commun = 0;
        while (commun < ouvertes.size() && commun < voulues.size() && ouvertes.at(commun) == voulues.at(commun))
            ++commun;
        while (ouvertes.size() > commun) {
            sortie += fermer(ouvertes.last());
            ouvertes.removeLast();
        }
        for (qsizetype i = commun; i < voulues.size(); ++i) {
            sortie += ouvrir(voulues.at(i));
            ouvertes.append(voulues.at(i));
        }
    };
    for (auto it = bloc.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid())
            continue;
        const bool auDebut = premierFragment;
        premierFragment = false;
        const QTextCharFormat format = fragment.charFormat();
        if (format.objectType() == typeObjetOpaque) {
            // Its markup as read, unchanged, outside any tag of ours.
            allerA({});
            // Neighbouring object characters with the same format share one fragment, so the
            // markup is written once per character. Images below follow the same rule.
            for (int i = 0; i < fragment.length(); ++i)
                sortie += format.stringProperty(sourceOpaque);
            continue;
        }
        allerA(balisesDe(format, dansTitre));
        if (format.isImageFormat()) {
            for (int i = 0; i < fragment.length(); ++i)
                sortie += imageHtml(format.toImageFormat());
            continue;
        }
        // The box of a checklist block goes into the text as a character, before the first
        // fragment. A block that starts with an image or an opaque element has left this turn of
        // the loop already and gets none.
        if (marqueur != QTextBlockFormat::MarkerType::NoMarker && auDebut)
            sortie += marqueur == QTextBlockFormat::MarkerType::Checked ? QStringLiteral("\u2611 ")
                                                                       : QStringLiteral("\u2610 ");
        echapperDans(sortie, fragment.text());
    }
    // Closes whatever is still open, so that no inline tag runs past the end of its block.
    allerA({});
}

// Gives a whole attribute with its leading space, or nothing when the block sets no alignment. In
// a cell, left is the default and is dropped; outside one, an explicit left is written.
QString styleAlignement(const QTextBlock& bloc, bool dansCellule)
{
    const QTextBlockFormat format = bloc.blockFormat();
    if (!format.hasProperty(QTextFormat::BlockAlignment))
        return {};
    const QString alignement = texteAlignement(format.alignment());
    if (dansCellule && alignement == QLatin1String("left"))
        return {};
    return QStringLiteral(" style=\"text-align: %1;\"").arg(alignement);
}

// Where a walk over the elements of a frame stands: the element next, and the table whose rows
// are being written, if any.
struct Parcours {
    QTextFrame::iterator it;
    bool dansCellule = false;
    // Set by a frame and cleared by the next block, so it marks just the block that directly
    // follows the frame.
    bool apresCadre = false;
    // While this is set, the iterator still stands on the table's frame and ligne is the row to
    // write next.
    QTextTable* tableau = nullptr;
    int ligne = 0;
};

class Ecrivain {
public:
    QString sortie;

    // Runs a walk to its end in one go, for a nested frame or the content of a cell.
    void ecrireSuite(QTextFrame::iterator it, bool dansCellule)
    {
        Parcours parcours{.it = it, .dansCellule = dansCellule};
        while (ecrireElementSuivant(parcours)) {
        }
    }

    // Writes the next element of the walk (a block, a frame, or a table row); false once the
    // walk is over, its lists closed.
    bool ecrireElementSuivant(Parcours& p)
    {
        // One row per step, so that a long table can be spread over several slices. The iterator
        // leaves the table after its last row.
        if (p.tableau) {
            ecrireLigneTableau(p.tableau, p.ligne, p.dansCellule);
            if (++p.ligne >= p.tableau->rows()) {
                sortie += QStringLiteral("</table>");
                p.tableau = nullptr;
                ++p.it;
            }
            return true;
        }
        if (p.it.atEnd()) {
            fermerListes();
            return false;
        }
        if (QTextFrame* cadre = p.it.currentFrame()) {
            p.apresCadre = true;
            // Open lists end before a frame, or its markup would land inside their last item.
            fermerListes();
            if (auto* tableau = qobject_cast<QTextTable*>(cadre)) {
                ouvrirTableau(tableau, p.dansCellule);
                if (tableau->rows() > 0) {
                    p.tableau = tableau;
                    p.ligne = 0;
                    return true;
                }
                sortie += QStringLiteral("</table>");
            } else {
                // A frame that is not a table adds no tag; its content is written whole within
                // this step.
                ecrireSuite(cadre->begin(), p.dansCellule);
            }
            ++p.it;
            return true;
        }
        // The document always holds a block before and after a table; empty, it is not the user's.
        const QTextBlock bloc = p.it.currentBlock();
        // Looks one element ahead, since a filler block may stand before a frame as well as after
        // it.
        QTextFrame::iterator suivant = p.it;
        ++suivant;
        const bool avantCadre = !suivant.atEnd() && suivant.currentFrame() != nullptr;
        // An empty paragraph beside a frame is skipped unless it sets an alignment. Of two empty
        // paragraphs between a table and ordinary text, the first is skipped and the second is
        // written, as apresCadre is false by then.
        const bool blocDeSuite = (p.apresCadre || avantCadre) && bloc.text().isEmpty()
                                 && typeBloc(bloc) == TypeBloc::paragraphe
                                 && !bloc.blockFormat().hasProperty(QTextFormat::BlockAlignment);
        p.apresCadre = false;
        if (!blocDeSuite)
            ecrireBloc(bloc, p.dansCellule);
        p.it = suivant;
        return true;
    }

private:
    // A line break between two blocks of the page, and between the items of a list or the rows
    // of a table: the code view lays out a line at a time, and a description written on one
    // line takes it seconds. A browser shows nothing of it there. Cells stay on one line.
    void aLaLigne(bool dansCellule)
    {
        // No line break at the very start, and no second one in a row.
        if (!dansCellule && !sortie.isEmpty() && !sortie.endsWith(QLatin1Char('\n')))
            sortie += QLatin1Char('\n');
    }

    // A list whose end tag is still owed. Its current item is open as well, which is what lets a
    // deeper list be written inside that item.
    struct ListeOuverte {
        const QTextList* liste;
        int retrait;
    };
    // Stack of open lists, the innermost last.
    QList<ListeOuverte> _listes;

    void fermerListe()
    {
        // Needs a list on the stack; both callers test for one first.
        const ListeOuverte derniere = _listes.takeLast();
        sortie += QStringLiteral("</li>");
        sortie += typeListe(derniere.liste) == TypeBloc::listeNumerotee ? QStringLiteral("</ol>") : QStringLiteral("</ul>");
    }

    void fermerListes()
    {
        while (!_listes.isEmpty())
            fermerListe();
    }

    static TypeBloc typeListe(const QTextList* liste)
    {
        // Any style other than decimal counts as bullets. Opening and closing use this same test,
        // so the two tags match.
        return liste->format().style() == QTextListFormat::ListDecimal ? TypeBloc::listeNumerotee : TypeBloc::listePuces;
    }

    // Closes deeper lists and another list at the same indent, then opens this list or moves to
    // its next item. With A and C in a list at indent 1 and B in a list at indent 2 between them:
    // A opens the first list, B opens the second inside A's item, and C closes B's item and list,
    // then A's item, before starting its own.
    void ecrireElementListe(const QTextBlock& bloc, const QTextList* liste, bool dansCellule)
    {
        const int retrait = liste->format().indent();
        while (!_listes.isEmpty()
               && (_listes.last().retrait > retrait || (_listes.last().retrait == retrait && _listes.last().liste != liste)))
            fermerListe();
        if (_listes.isEmpty() || _listes.last().liste != liste) {
            if (_listes.isEmpty())
                aLaLigne(dansCellule);
            // A nested list follows its parent's text on the same line; only an outermost list
            // starts a new one.
            sortie += typeListe(liste) == TypeBloc::listeNumerotee ? QStringLiteral("<ol>") : QStringLiteral("<ul>");
            _listes.append({liste, retrait});
        } else {
            sortie += QStringLiteral("</li>");
            aLaLigne(dansCellule);
        }
        sortie += QStringLiteral("<li") + styleAlignement(bloc, dansCellule) + QLatin1Char('>');
        contenuEnLigne(sortie, bloc);
    }

    void ecrireBloc(const QTextBlock& bloc, bool dansCellule)
    {
        // A list item must leave the lists open; any other block closes them before it is written.
        if (const QTextList* liste = bloc.textList()) {
            ecrireElementListe(bloc, liste, dansCellule);
            return;
        }
        fermerListes();
        aLaLigne(dansCellule);
        const QString style = styleAlignement(bloc, dansCellule);
        switch (typeBloc(bloc)) {
        case TypeBloc::separateur:
            sortie += QStringLiteral("<hr>");
            return;
        case TypeBloc::opaque:
            // No element is put around an opaque block: its source goes back as it was read.
            contenuEnLigne(sortie, bloc);
            return;
        case TypeBloc::titre:
            // HTML has h1 to h6, so a level of 7 is written as h6.
            ecrireElement(QStringLiteral("h%1").arg(qBound(1, niveauTitre(bloc), 6)), style, bloc);
            return;
        case TypeBloc::citation:
            ecrireElement(QStringLiteral("blockquote"), style, bloc);
            return;
        default:
            // Also takes a block typed as an image, which becomes an img inside a paragraph.
            ecrireElement(QStringLiteral("p"), style, bloc);
        }
    }

    void ecrireElement(const QString& balise, const QString& style, const QTextBlock& bloc)
    {
        sortie += QLatin1Char('<') + balise + style + QLatin1Char('>');
        contenuEnLigne(sortie, bloc);
        sortie += QStringLiteral("</") + balise + QLatin1Char('>');
    }

    void ouvrirTableau(const QTextTable* tableau, bool dansCellule)
    {
        aLaLigne(dansCellule);
        // A missing property reads as 0 and gives a table without a border attribute.
        const int bordure = tableau->format().intProperty(bordureTableHtml);
        sortie += bordure > 0 ? QStringLiteral("<table border=\"%1\">").arg(bordure) : QStringLiteral("<table>");
    }

    void ecrireLigneTableau(QTextTable* tableau, int ligne, bool dansCellule)
    {
        if (ligne > 0)
            aLaLigne(dansCellule);
        sortie += QStringLiteral("<tr>");
        for (int colonne = 0; colonne < tableau->columns(); ++colonne) {
            const QTextTableCell cellule = tableau->cellAt(ligne, colonne);
            // cellAt gives the spanning cell for every place it covers. With a cell two columns
            // wide at column 0, column 1 returns that same cell, whose column() is 0, and is
            // skipped. A row covered entirely still gets its empty tr, so the rowspans keep their
            // count.
            if (cellule.row() != ligne || cellule.column() != colonne)
                continue;
            ecrireCellule(cellule);
        }
        sortie += QStringLiteral("</tr>");
    }

    void ecrireCellule(const QTextTableCell& cellule)
    {
        QString attributs;
        if (cellule.columnSpan() > 1)
            attributs += QStringLiteral(" colspan=\"%1\"").arg(cellule.columnSpan());
        if (cellule.rowSpan() > 1)
            attributs += QStringLiteral(" rowspan=\"%1\"").arg(cellule.rowSpan());
        QStringList styles;
        const QTextCharFormat format = cellule.format();
        if (format.hasProperty(QTextFormat::BackgroundBrush) && format.background().style() != Qt::NoBrush)
            styles << QStringLiteral("background-color: %1;").arg(format.background().color().name());
        const QTextBlock premier = cellule.firstCursorPosition().block();
        const QTextBlock dernier = cellule.lastCursorPosition().block();
        // A lone plain paragraph goes straight into the cell without a p, so its alignment has to
        // move to the style of the td, after the background colour.
        const bool unSeulParagraphe = premier == dernier && !premier.textList()
                                      && typeBloc(premier) == TypeBloc::paragraphe;
        if (unSeulParagraphe) {
            // Used as a test: it comes back empty when no alignment is set or when it is left, the
            // default of a cell.
            const QString alignement = styleAlignement(premier, true);
            if (!alignement.isEmpty())
                styles << texteAlignement(premier.blockFormat().alignment()).prepend(QStringLiteral("text-align: ")) + QLatin1Char(';');
        }
        if (!styles.isEmpty())
            attributs += QStringLiteral(" style=\"%1\"").arg(styles.join(QLatin1Char(' ')));
        sortie += QStringLiteral("<td%1>").arg(attributs);
        if (unSeulParagraphe) {
            contenuEnLigne(sortie, premier);
        } else {
            // A fresh writer starts with an empty list stack and closes its own lists before its
            // text is added to the cell. Passing true keeps that text on one line.
            Ecrivain interieur;
            interieur.ecrireSuite(cellule.begin(), true);
            sortie += interieur.sortie;
        }
        sortie += QStringLiteral("</td>");
    }
};

} // namespace

struct EcritureParTranches::Etat {
    // A reference: the document must outlive this state, and a change to it may invalidate the
    // iterator in parcours.
    const QTextDocument& document;
    Ecrivain ecrivain;
    Parcours parcours;
    bool fini = false;
};

EcritureParTranches::EcritureParTranches(const QTextDocument& document)
    : _etat(std::make_unique<Etat>(Etat{.document = document, .ecrivain = {}, .parcours = {.it = document.rootFrame()->begin()}}))
{
}

// Defined here because unique_ptr needs the complete Etat to delete it.
EcritureParTranches::~EcritureParTranches() = default;

bool EcritureParTranches::avancer(const QDeadlineTimer& echeance)
{
    // The clock is read every few elements: an element takes a few microseconds.
    constexpr int elementsParLecture = 16;
    while (!_etat->fini) {
        // Up to 16 steps run even when the deadline has already passed, so repeated calls reach
        // the end. A step is not cut short: a table row with long cells can overrun the deadline.
        for (int i = 0; i < elementsParLecture && !_etat->fini; ++i)
            _etat->fini = !_etat->ecrivain.ecrireElementSuivant(_etat->parcours);
        if (echeance.hasExpired())
            break;
    }
    return _etat->fini;
}

double EcritureParTranches::avancement() const
{
    if (_etat->fini)
        return 1;
    const Parcours& p = _etat->parcours;
    // Starting value for a walk that has reached the end but is not marked finished yet: it counts
    // as the whole document.
    int position = _etat->document.characterCount();
    // Inside a table, the first cell of the row to write next gives the position; the bound keeps
    // the row index within the table.
    if (p.tableau)
        position = p.tableau->cellAt(qMin(p.ligne, p.tableau->rows() - 1), 0).firstPosition();
    else if (!p.it.atEnd())
        position = p.it.currentFrame() ? p.it.currentFrame()->firstPosition() : p.it.currentBlock().position();
    // Position 250 in a document of 1000 characters gives 0.25.
    return qBound(0.0, static_cast<double>(position) / qMax(1, _etat->document.characterCount()), 1.0);
}

QString EcritureParTranches::prendre()
{
    // This deadline does not expire, so avancer returns once all is written. The text is then
    // moved out, not copied, hence a single call.
    avancer(QDeadlineTimer(QDeadlineTimer::Forever));
    return std::move(_etat->ecrivain.sortie);
}

QString ecrire(const QTextDocument& document)
{
    return EcritureParTranches(document).prendre();
}

} // namespace EcrivainHtml
