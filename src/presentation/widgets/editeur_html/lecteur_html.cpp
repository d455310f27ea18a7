/*
 * Reads an HTML description into a QTextDocument, keeping whatever the document cannot represent
 * as single opaque characters that carry their own source text. The text is parsed by Gumbo, a
 * cutting pass decides which nodes become opaque, and the tree is written back as simpler HTML in
 * which each opaque node is a marker image. Qt's own HTML reader loads that result, then a series
 * of passes turns the markers into opaque characters, marks the links, restores the image
 * attributes and prepares the tables. The passes share the list of opaque nodes, whose order must
 * not change once the markers are numbered, and the UTF-8 source, whose byte offsets delimit each
 * opaque text. A description out of bounds or unreadable leaves the document empty, and the
 * returned status says which of the two it was.
 */
#include "presentation/widgets/editeur_html/lecteur_html.h"

#include "config/exceptions.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "plateforme/uuid.h"
#include "presentation/widgets/editeur_html/bornes_balisage.h"
#include "presentation/widgets/editeur_html/vocabulaire_document.h"
#include "services/utils/service_debug.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <QRegularExpression>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <gumbo.h>
#include <algorithm>
#include <memory>
#include <stdexcept>

namespace LecteurHtml {

namespace {

using namespace VocabulaireDocument;

// The parser keeps no list of parse errors: each would hold a copy of the open elements, and
// hostile markup makes one per tag.
GumboOptions optionsAnalyse()
{
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    return options;
}

// Owns one parse result and releases it with the same options it was made with. The tree keeps
// pointers into the bytes given (original_tag, original_text), so whoever uses those must keep the
// source alive as long as this object.
struct SortieGumbo {
    GumboOutput* sortie = nullptr;

    explicit SortieGumbo(const QByteArray& source)
    {
        const GumboOptions options = optionsAnalyse();
        sortie = gumbo_parse_with_options(&options, source.constData(), static_cast<size_t>(source.size()));
    }
    ~SortieGumbo()
    {
        if (sortie) {
            const GumboOptions options = optionsAnalyse();
            gumbo_destroy_output(&options, sortie);
        }
    }
    // A copy would release the same tree twice.
    SortieGumbo(const SortieGumbo&) = delete;
    SortieGumbo& operator=(const SortieGumbo&) = delete;
};

// A null pointer gives a null string, so callers can compare or append the result without testing
// it first.
QString texteGumbo(const char* texte)
{
    return texte ? QString::fromUtf8(texte) : QString();
}

// The lower-case name of an element. Gumbo has a normalized name just for the tags it knows; for
// others the name is cut out of the opening tag as written, without brackets or attributes, so a
// tag written Foo-Bar with an attribute x gives "foo-bar". That second path reads the source
// bytes, which must still exist.
QString nomBalise(const GumboElement& element)
{
    if (element.tag != GUMBO_TAG_UNKNOWN)
        return QString::fromUtf8(gumbo_normalized_tagname(element.tag));
    GumboStringPiece brut = element.original_tag;
    gumbo_tag_from_original_text(&brut);
    return QString::fromUtf8(brut.data, static_cast<int>(brut.length)).toLower();
}

// Nothing when the attribute is absent, but an empty string when it is present without a value:
// the callers rely on the difference to tell a missing "alt" from an empty one.
std::optional<QString> attribut(const GumboElement& element, const char* nom)
{
    if (const GumboAttribute* a = gumbo_get_attribute(&element.attributes, nom))
        return texteGumbo(a->value);
    return std::nullopt;
}

// Accepts plain unsigned decimals, with spaces around them: "12.5" gives 12.5, while "50%",
// "10px", "-1" and ".5" give nothing. elementPermis uses that refusal to keep an element whole
// rather than lose its unit.
std::optional<double> nombreDecimal(const QString& texte)
{
    static const QRegularExpression decimal(QStringLiteral("^\\s*([0-9]+(\\.[0-9]+)?)\\s*$"));
    const auto correspondance = decimal.match(texte);
    if (!correspondance.hasMatch())
        return std::nullopt;
    return correspondance.captured(1).toDouble();
}

// Visits the node, then its descendants, in tree order. The node's content is a union, so the type
// has to be tested before the children are read; a document node is visited but not entered, which
// is why callers start from the html element or below.
template <typename Visiteur>
void parcourir(const GumboNode* noeud, Visiteur& visiteur)
{
    if (!noeud)
        return;
    visiteur(noeud);
    if (noeud->type == GUMBO_NODE_ELEMENT || noeud->type == GUMBO_NODE_TEMPLATE) {
        const GumboVector& enfants = noeud->v.element.children;
        for (unsigned i = 0; i < enfants.length; ++i)
            parcourir(static_cast<const GumboNode*>(enfants.data[i]), visiteur);
    }
}

// ---- What the document can hold ------------------------------------------------------------

const QSet<QString>& balisesEnLigne()
{
    // Consulted for a refused element at the top level of the description: a name listed here
    // gives a box within the line, any other a box in a paragraph of its own. The list therefore
    // holds names that balisePermise refuses, such as "button" or "kbd".
    static const QSet<QString> balises{
        QStringLiteral("a"), QStringLiteral("span"), QStringLiteral("strong"), QStringLiteral("b"),
        QStringLiteral("em"), QStringLiteral("i"), QStringLiteral("u"), QStringLiteral("s"),
        QStringLiteral("strike"), QStringLiteral("del"), QStringLiteral("ins"), QStringLiteral("code"),
        QStringLiteral("sub"), QStringLiteral("sup"), QStringLiteral("small"), QStringLiteral("big"),
        QStringLiteral("font"), QStringLiteral("img"), QStringLiteral("br"), QStringLiteral("abbr"),
        QStringLiteral("mark"), QStringLiteral("label"), QStringLiteral("input"), QStringLiteral("button"),
        QStringLiteral("select"), QStringLiteral("textarea"), QStringLiteral("q"), QStringLiteral("cite"),
        QStringLiteral("kbd"), QStringLiteral("samp"), QStringLiteral("var"), QStringLiteral("time"),
        QStringLiteral("bdi"), QStringLiteral("bdo"), QStringLiteral("wbr"), QStringLiteral("dfn")};
    return balises;
}

// Elements whose children must be of their own structure (rows, cells, items): a child the
// document cannot hold makes the whole element opaque.
const QSet<QString>& balisesConteneurs()
{
    static const QSet<QString> balises{QStringLiteral("ul"), QStringLiteral("ol"), QStringLiteral("table"),
                                       QStringLiteral("thead"), QStringLiteral("tbody"), QStringLiteral("tfoot"),
                                       QStringLiteral("tr")};
    return balises;
}

// The style declarations each element may carry.
QSet<QString> proprietesStyle(const QString& balise)
{
    static const QSet<QString> blocs{QStringLiteral("p"), QStringLiteral("h1"), QStringLiteral("h2"),
                                     QStringLiteral("h3"), QStringLiteral("h4"), QStringLiteral("h5"),
                                     QStringLiteral("h6"), QStringLiteral("li"), QStringLiteral("blockquote")};
    if (blocs.contains(balise))
        return {QStringLiteral("text-align")};
    if (balise == QLatin1String("td") || balise == QLatin1String("th"))
        return {QStringLiteral("text-align"), QStringLiteral("background-color")};
    if (balise == QLatin1String("span"))
        return {QStringLiteral("color"), QStringLiteral("background-color"), QStringLiteral("font-weight"),
                QStringLiteral("font-style"), QStringLiteral("text-decoration")};
    return {};
}

// One refused declaration refuses the whole style, and with it the element. On a "p", the style
// "text-align:center; color:red" is refused because "color" is not among the properties of a
// paragraph. Empty pieces are skipped, so a trailing semicolon or an empty style is accepted on
// every element, even those allowed no property at all.
bool styleAccepte(const QString& balise, const QString& style)
{
    const QSet<QString> permises = proprietesStyle(balise);
    for (const QString& declaration : style.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (declaration.trimmed().isEmpty())
            continue;
        const qsizetype deuxPoints = declaration.indexOf(QLatin1Char(':'));
        // A piece without a colon cannot be read as a property and a value, so it could not be
        // written back.
        if (deuxPoints < 0)
            return false;
        const QString propriete = declaration.left(deuxPoints).trimmed().toLower();
        const QString valeur = declaration.mid(deuxPoints + 1).trimmed().toLower();
        if (!permises.contains(propriete))
            return false;
        if (propriete == QLatin1String("text-align") && !alignementDepuisTexte(valeur))
            return false;
        // Qt's colour names are the hexadecimal forms and the SVG names. A value such as
        // "rgb(255,0,0)" is refused, which keeps its element as an opaque box instead of losing
        // the colour.
        if ((propriete == QLatin1String("color") || propriete == QLatin1String("background-color"))
            && !QColor::isValidColorName(valeur))
            return false;
    }
    return true;
}

// The attributes each element may carry, beyond "style".
QSet<QString> attributsPermis(const QString& balise)
{
    // These elements accept no attribute but "style", which elementPermis checks separately before
    // it looks at this set.
    static const QSet<QString> sansAttribut{
        QStringLiteral("ul"), QStringLiteral("ol"), QStringLiteral("thead"), QStringLiteral("tbody"),
        QStringLiteral("tfoot"), QStringLiteral("tr"), QStringLiteral("strong"), QStringLiteral("b"),
        QStringLiteral("em"), QStringLiteral("i"), QStringLiteral("u"), QStringLiteral("s"),
        QStringLiteral("strike"), QStringLiteral("del"), QStringLiteral("code"), QStringLiteral("br"),
        QStringLiteral("hr"), QStringLiteral("div"), QStringLiteral("blockquote"), QStringLiteral("li"),
        QStringLiteral("span")};
    if (sansAttribut.contains(balise))
        return {};
    // Matches "p" and "h1" to "h6": two characters, the second between 1 and 6.
    if (balise == QLatin1String("p") || (balise.size() == 2 && balise.startsWith(QLatin1Char('h'))
                                         && balise.at(1) >= QLatin1Char('1') && balise.at(1) <= QLatin1Char('6')))
        return {QStringLiteral("align")};
    if (balise == QLatin1String("table"))
        return {QStringLiteral("border")};
    if (balise == QLatin1String("td") || balise == QLatin1String("th"))
        return {QStringLiteral("colspan"), QStringLiteral("rowspan")};
    if (balise == QLatin1String("img"))
        return {QStringLiteral("src"), QStringLiteral("width"), QStringLiteral("height"), QStringLiteral("align"),
                QStringLiteral("alt"), QStringLiteral("title")};
    if (balise == QLatin1String("a"))
        return {QStringLiteral("href")};
    return {};
}

// The elements the document can hold as content. A name added here also needs its attributes in
// attributsPermis and its properties in proprietesStyle, else the element is accepted just in its
// bare form.
bool balisePermise(const QString& balise)
{
    static const QSet<QString> balises{
        QStringLiteral("p"), QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("h3"), QStringLiteral("h4"),
        QStringLiteral("h5"), QStringLiteral("h6"), QStringLiteral("ul"), QStringLiteral("ol"), QStringLiteral("li"),
        QStringLiteral("blockquote"), QStringLiteral("table"), QStringLiteral("thead"), QStringLiteral("tbody"),
        QStringLiteral("tfoot"), QStringLiteral("tr"), QStringLiteral("td"), QStringLiteral("th"),
        QStringLiteral("img"), QStringLiteral("a"), QStringLiteral("strong"), QStringLiteral("b"),
        QStringLiteral("em"), QStringLiteral("i"), QStringLiteral("u"), QStringLiteral("s"),
        QStringLiteral("strike"), QStringLiteral("del"), QStringLiteral("span"), QStringLiteral("br"),
        QStringLiteral("code"), QStringLiteral("hr"), QStringLiteral("div")};
    return balises.contains(balise);
}

// Tells whether an element can go through the document without losing anything that was written on
// it. A single attribute outside the lists, such as "class" or "id", is enough to refuse it, and
// Decoupeur then keeps its source text instead.
bool elementPermis(const GumboElement& element)
{
    const QString balise = nomBalise(element);
    if (!balisePermise(balise))
        return false;
    const QSet<QString> permis = attributsPermis(balise);
    for (unsigned i = 0; i < element.attributes.length; ++i) {
        const auto* a = static_cast<const GumboAttribute*>(element.attributes.data[i]);
        const QString nom = texteGumbo(a->name).toLower();
        const QString valeur = texteGumbo(a->value);
        if (nom == QLatin1String("style")) {
            // The style is judged by its own rules; passing them must not send the attribute on to
            // the name test below, where "style" is not listed.
            if (!styleAccepte(balise, valeur))
                return false;
            continue;
        }
        if (!permis.contains(nom))
            return false;
        // Sizes and spans must be plain numbers, because the document stores numbers: a width of
        // "50%" makes the image opaque.
        if ((nom == QLatin1String("width") || nom == QLatin1String("height") || nom == QLatin1String("border")
             || nom == QLatin1String("colspan") || nom == QLatin1String("rowspan"))
            && !nombreDecimal(valeur))
            return false;
        // The "align" of an image is exempt because restaurerAttributsImages keeps it as text on
        // the image, whatever it says. Elsewhere it has to be an alignment the document knows.
        if (nom == QLatin1String("align") && balise != QLatin1String("img") && !alignementDepuisTexte(valeur))
            return false;
    }
    return true;
}

// ---- Cutting out what the document cannot hold -------------------------------------------

struct Opaque {
    // Points into the parsed tree, so it is valid just as long as the SortieGumbo it came from.
    const GumboNode* noeud = nullptr;
    // Offsets in bytes of the UTF-8 source, with fin excluded. They are not positions in the
    // QString: an "é" counts for two here.
    size_t debut = 0;
    size_t fin = 0;
    // True when the marker is written in a paragraph of its own, false when it stays in the line
    // where it stands.
    bool enBloc = false;
    QString libelle;
};

// True for an element the parser added by itself, such as the tbody of a table written without
// one. It has no opening tag in the source, hence no text that could be quoted.
bool estImplicite(const GumboNode* noeud)
{
    return noeud->type == GUMBO_NODE_ELEMENT && noeud->v.element.original_tag.length == 0;
}

// Where the node's source ends in the text (its end tag included when written).
size_t finSource(const GumboNode* noeud)
{
    if (noeud->type == GUMBO_NODE_ELEMENT || noeud->type == GUMBO_NODE_TEMPLATE) {
        const GumboElement& e = noeud->v.element;
        size_t fin = e.start_pos.offset + e.original_tag.length;
        // With a written end tag, the end of that tag closes the range and the children need not
        // be looked at.
        if (e.original_end_tag.length > 0)
            return qMax(fin, e.end_pos.offset + e.original_end_tag.length);
        // Without an end tag the element reaches as far as its furthest child. A list item whose
        // four-byte tag starts at offset 10, followed by the text "ab", ends at 16: the tag ends
        // at 14 and the text adds 2.
        for (unsigned i = 0; i < e.children.length; ++i) {
            const auto* enfant = static_cast<const GumboNode*>(e.children.data[i]);
            // An element added by the parser and left empty stands for nothing in the source, so
            // its position must not extend the range.
            if (!estImplicite(enfant) || enfant->v.element.children.length > 0)
                fin = qMax(fin, finSource(enfant));
        }
        return fin;
    }
    // Text, whitespace, CDATA and comment nodes share this part of the union.
    const GumboText& t = noeud->v.text;
    return t.start_pos.offset + t.original_text.length;
}

size_t debutSource(const GumboNode* noeud)
{
    if (noeud->type == GUMBO_NODE_ELEMENT || noeud->type == GUMBO_NODE_TEMPLATE)
        return noeud->v.element.start_pos.offset;
    return noeud->v.text.start_pos.offset;
}

// The readable text under a node, for its label. A space follows each piece so that neighbouring
// cells holding "a" and "b" give "a b" and not "ab"; simplified then reduces runs of spaces to
// one.
QString texteContenu(const GumboNode* noeud)
{
    QString texte;
    auto visiteur = [&texte](const GumboNode* n) {
        if (n->type == GUMBO_NODE_TEXT || n->type == GUMBO_NODE_CDATA)
            texte += texteGumbo(n->v.text.text) + QLatin1Char(' ');
    };
    parcourir(noeud, visiteur);
    return texte.simplified();
}

// The label shown for an opaque node: its opening tag as written, then on a second line the text
// it contains, if any. It must not be given a text node, since anything but a comment is read as
// an element.
QString libelleOpaquePour(const GumboNode* noeud)
{
    QString balise;
    if (noeud->type == GUMBO_NODE_COMMENT) {
        balise = QStringLiteral("<!-- -->");
    } else {
        const GumboStringPiece& ouverture = noeud->v.element.original_tag;
        balise = QString::fromUtf8(ouverture.data, static_cast<int>(ouverture.length)).simplified();
    }
    // The ellipsis counts in the limit: a tag of 80 characters is left alone, one of 81 becomes 79
    // plus the ellipsis. The text below follows the same pattern with 120.
    if (balise.size() > 80)
        balise = balise.left(79) + QChar(0x2026);
    QString contenu = noeud->type == GUMBO_NODE_COMMENT ? QString() : texteContenu(noeud);
    if (contenu.size() > 120)
        contenu = contenu.left(119) + QChar(0x2026);
    return contenu.isEmpty() ? balise : balise + QLatin1Char('\n') + contenu;
}

// Walks the parsed tree and lists the nodes to keep verbatim. An accepted element is entered so
// that just the refused parts inside it become opaque; a refused one is taken whole and its
// children are not looked at.
class Decoupeur {
public:
    QList<Opaque> opaques;

    void garderOpaque(const GumboNode* noeud, bool enBloc)
    {
        // Both ends of the range are computed here, in the order of the walk, which is not
        // necessarily the order of the source; chargerSansRepli sorts the list afterwards.
        opaques.append({noeud, debutSource(noeud), finSource(noeud), enBloc, libelleOpaquePour(noeud)});
    }

    // False when the node cannot stand alone as an opaque character inside its parent (a row,
    // a cell, a list item): the parent must then be kept whole.
    bool traiter(const GumboNode* noeud, bool parentConteneur, bool parentRacine)
    {
        if (noeud->type == GUMBO_NODE_COMMENT) {
            if (parentConteneur)
                return false;
            garderOpaque(noeud, parentRacine);
            return true;
        }
        // Text can stand anywhere, including the blanks between the rows of a table, so it is
        // accepted without a test.
        if (noeud->type != GUMBO_NODE_ELEMENT && noeud->type != GUMBO_NODE_TEMPLATE)
            return true;
        const GumboElement& element = noeud->v.element;
        const bool implicite = estImplicite(noeud);
        // An element added by the parser has no tag to quote in a box, so it is not tested itself:
        // its children are judged instead.
        if (!implicite && !elementPermis(element)) {
            if (parentConteneur)
                return false;
            // A box of its own paragraph is possible just at the top level. Deeper down the marker
            // stays in the line, inside the paragraph, cell or item that holds it.
            garderOpaque(noeud, parentRacine && !balisesEnLigne().contains(nomBalise(element)));
            return true;
        }
        const bool conteneur = balisesConteneurs().contains(nomBalise(element));
        // The number of entries before this element's children, so that theirs can be withdrawn if
        // the element ends up being kept whole.
        const qsizetype avant = opaques.size();
        for (unsigned i = 0; i < element.children.length; ++i) {
            if (!traiter(static_cast<const GumboNode*>(element.children.data[i]), conteneur, false)) {
                // The text about to be kept whole already contains whatever the earlier children
                // had listed; leaving those entries would make ranges overlap, which
                // chargerSansRepli rejects. Take a table with a video in its first row and a
                // "class" on its second: the video is listed, the second row is refused, the
                // refusal climbs through the tbody, the video's entry is dropped and the table
                // alone is listed.
                opaques.resize(avant);
                // The refusal is passed up when this element may not be replaced inside its own
                // parent, or when it has no source text. The first ancestor that can be quoted
                // takes the box.
                if (parentConteneur || implicite)
                    return false;
                garderOpaque(noeud, parentRacine);
                return true;
            }
        }
        return true;
    }

    // Starts the walk on the contents of the head and the body, which the parser creates even for
    // a fragment without them. These nodes count as top level, so their boxes may be paragraphs.
    // Serialiseur::ecrire goes through the same two levels, and the two must stay in step for
    // every listed node to get its marker.
    void traiterRacine(const GumboNode* racine)
    {
        const GumboVector& enfants = racine->v.element.children;
        for (unsigned i = 0; i < enfants.length; ++i) {
            const auto* enfant = static_cast<const GumboNode*>(enfants.data[i]);
            if (enfant->type != GUMBO_NODE_ELEMENT)
                continue;
            const GumboVector& contenu = enfant->v.element.children;
            const bool tete = enfant->v.element.tag == GUMBO_TAG_HEAD;
            for (unsigned j = 0; j < contenu.length; ++j) {
                const auto* n = static_cast<const GumboNode*>(contenu.data[j]);
                // Whatever the parser moved into the head (style, script, meta…) stays as written.
                if (tete && (n->type == GUMBO_NODE_ELEMENT && !estImplicite(n)))
                    garderOpaque(n, true);
                else if (!traiter(n, false, true))
                    garderOpaque(n, true);
            }
        }
    }
};

// ---- What Qt's reader is given ------------------------------------------------------------

bool estVide(const QString& balise)
{
    // Elements that ecrireNoeud writes as an opening tag alone, without children or end tag.
    static const QSet<QString> vides{QStringLiteral("br"), QStringLiteral("hr"), QStringLiteral("img"),
                                     QStringLiteral("wbr"), QStringLiteral("area"), QStringLiteral("col"),
                                     QStringLiteral("embed"), QStringLiteral("input"), QStringLiteral("source")};
    return vides.contains(balise);
}

// Text and attribute values as the parser read them, escaped again: a "<" the shop wrote as
// text stays text, as a browser shows it.
void ajouterEchappe(QByteArray& sortie, const char* texte, bool attribut)
{
    if (!texte)
        return;
    // Working byte by byte is correct for UTF-8: the bytes of a multi-byte character are all 0x80
    // or above and cannot be taken for one of the characters escaped here.
    for (const char* c = texte; *c; ++c) {
        switch (*c) {
        case '&': sortie += "&amp;"; break;
        case '<': sortie += "&lt;"; break;
        case '>': sortie += "&gt;"; break;
        // A double quote would close the attribute value, which is written between double quotes;
        // in running text it needs no escape and falls through to be copied.
        case '"':
            if (attribut) {
                sortie += "&quot;";
                break;
            }
            [[fallthrough]];
        default: sortie += *c;
        }
    }
}

// The parsed tree written back as HTML for Qt's reader; each opaque element becomes an image of
// an address of our own, replaced by its opaque character once read.
class Serialiseur {
public:
    // Records the rank of each opaque node in the list. That rank is written in the marker and
    // used by remplacerMarqueurs to find the entry again, so the list must be sorted before this
    // point and left alone afterwards.
    Serialiseur(const QList<Opaque>& opaques, const QString& prefixe) : _prefixe(prefixe.toUtf8())
    {
        for (qsizetype i = 0; i < opaques.size(); ++i)
            _indices.insert(opaques.at(i).noeud, {i, opaques.at(i).enBloc});
    }

    // `racine` is the html element: the contents of its head and body, as the cutting saw them.
    QByteArray ecrire(const GumboNode* racine, qsizetype taille)
    {
        // An eighth more than the source leaves room for escapes and markers: 8000 bytes reserve
        // 9000. It is an estimate, and the buffer still grows beyond it when needed. The output
        // accumulates in a member, so an instance serves for one call.
        _sortie.reserve(taille + taille / 8);
        const GumboVector& enfants = racine->v.element.children;
        for (unsigned i = 0; i < enfants.length; ++i) {
            const auto* enfant = static_cast<const GumboNode*>(enfants.data[i]);
            if (enfant->type != GUMBO_NODE_ELEMENT)
                continue;
            const GumboVector& contenu = enfant->v.element.children;
            for (unsigned j = 0; j < contenu.length; ++j)
                ecrireNoeud(static_cast<const GumboNode*>(contenu.data[j]));
        }
        return _sortie;
    }

private:
    void ecrireNoeud(const GumboNode* noeud)
    {
        // Looked up before anything else, so that neither the tag of an opaque node nor its
        // content reaches Qt's reader.
        if (const auto opaque = _indices.constFind(noeud); opaque != _indices.constEnd()) {
            const QByteArray marqueur = "<img src=\"" + _prefixe + QByteArray::number(opaque->first) + "\">";
            // The paragraph around the marker gives a top-level box its own block, apart from the
            // text before and after it.
            _sortie += opaque->second ? "<p>" + marqueur + "</p>" : marqueur;
            return;
        }
        switch (noeud->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA:
            ajouterEchappe(_sortie, noeud->v.text.text, false);
            return;
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE:
            break;
        default:
            return;
        }
        const GumboElement& element = noeud->v.element;
        const QByteArray balise = nomBalise(element).toUtf8();
        _sortie += '<';
        _sortie += balise;
        for (unsigned i = 0; i < element.attributes.length; ++i) {
            const auto* a = static_cast<const GumboAttribute*>(element.attributes.data[i]);
            _sortie += ' ';
            _sortie += a->name;
            _sortie += "=\"";
            // The parser has already decoded the entities of the value, so it has to be escaped
            // again or an ampersand in an address could be read as the start of another entity.
            ajouterEchappe(_sortie, a->value, true);
            _sortie += '"';
        }
        _sortie += '>';
        if (estVide(QString::fromUtf8(balise)))
            return;
        for (unsigned i = 0; i < element.children.length; ++i)
            ecrireNoeud(static_cast<const GumboNode*>(element.children.data[i]));
        _sortie += "</" + balise + '>';
    }

    QByteArray _prefixe;
    QHash<const GumboNode*, std::pair<qsizetype, bool>> _indices;
    QByteArray _sortie;
};

// ---- After Qt's reader ---------------------------------------------------------------------

void remplacerMarqueurs(QTextDocument& document, const QString& prefixe, const QList<Opaque>& opaques,
                        const QByteArray& source)
{
    // Positions are gathered first and edited afterwards, so that the fragments are not changed
    // while they are being walked. They stay valid during the edits because each replacement
    // changes the format of one character and moves no text.
    QList<std::pair<int, int>> aRemplacer;   // position, opaque
    for (QTextBlock bloc = document.begin(); bloc.isValid(); bloc = bloc.next()) {
        for (auto it = bloc.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isImageFormat())
                continue;
            // The address is how a marker is recognised among the ordinary images, and the digits
            // after the prefix are the rank of its entry.
            const QString nom = format.toImageFormat().name();
            if (!nom.startsWith(prefixe))
                continue;
            bool ok = false;
            const int index = nom.mid(prefixe.size()).toInt(&ok);
            if (ok && index >= 0 && index < opaques.size())
                aRemplacer.append({fragment.position(), index});
        }
    }
    QTextCursor curseur(&document);
    for (const auto& [position, index] : aRemplacer) {
        const Opaque& o = opaques.at(index);
        // Starts from a blank format instead of the image's, so that the marker address does not
        // survive in the document.
        QTextCharFormat format;
        format.setObjectType(typeObjetOpaque);
        // Cut in the bytes, then decoded: the offsets count bytes. An entry from 120 to 175 copies
        // 55 bytes, end tag included when there was one.
        format.setProperty(sourceOpaque, QString::fromUtf8(source.mid(static_cast<qsizetype>(o.debut),
                                                                       static_cast<qsizetype>(o.fin - o.debut))));
        format.setProperty(libelleOpaque, o.libelle);
        format.setProperty(opaqueEnBloc, o.enBloc);
        curseur.setPosition(position);
        // An image occupies a single character in a QTextDocument, so selecting one position
        // covers the whole marker.
        curseur.setPosition(position + 1, QTextCursor::KeepAnchor);
        curseur.setCharFormat(format);
    }
}

// Links keep their address; the colour and underline Qt's reader gives them only show them.
void marquerLiens(QTextDocument& document)
{
    const QBrush couleurLienLecteur = QGuiApplication::palette().link();
    QTextCursor curseur(&document);
    for (QTextBlock bloc = document.begin(); bloc.isValid(); bloc = bloc.next()) {
        for (auto it = bloc.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            // An anchor without an address is not a link and keeps the format it was read with.
            if (!format.isAnchor() || format.anchorHref().isEmpty())
                continue;
            // The palette's link colour is the one Qt's reader applies by itself. A different
            // colour comes from the description and is kept.
            if (format.foreground() == couleurLienLecteur)
                format.clearForeground();
            format.setUnderlineStyle(QTextCharFormat::NoUnderline);
            format.clearProperty(QTextFormat::FontUnderline);
            marquerLien(format, format.anchorHref());
            curseur.setPosition(fragment.position());
            curseur.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            curseur.setCharFormat(format);
        }
    }
}

// Puts back on each image what the parser read from its tag, found by address. It runs after
// remplacerMarqueurs, when the markers are no longer images, so those that remain come from the
// description.
void restaurerAttributsImages(QTextDocument& document, const QHash<QString, QVariantMap>& attributs)
{
    if (attributs.isEmpty())
        return;
    QTextCursor curseur(&document);
    for (QTextBlock bloc = document.begin(); bloc.isValid(); bloc = bloc.next()) {
        for (auto it = bloc.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat image = fragment.charFormat().toImageFormat();
            const auto trouve = attributs.constFind(image.name());
            if (trouve == attributs.constEnd())
                continue;
            for (auto a = trouve->cbegin(); a != trouve->cend(); ++a) {
                if (!a.value().isValid())
                    continue;
                // Width and height have their own place in Qt's image format; the other three are
                // stored as properties of this program's vocabulary.
                if (a.key() == QLatin1String("width"))
                    image.setWidth(a.value().toDouble());
                else if (a.key() == QLatin1String("height"))
                    image.setHeight(a.value().toDouble());
                else if (a.key() == QLatin1String("align"))
                    image.setProperty(alignImage, a.value().toString());
                else if (a.key() == QLatin1String("alt"))
                    image.setProperty(texteAlternatifImage, a.value().toString());
                else if (a.key() == QLatin1String("title"))
                    image.setProperty(titreImage, a.value().toString());
            }
            curseur.setPosition(fragment.position());
            curseur.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            curseur.setCharFormat(image);
            // An image block shows where its "align" puts it.
            if (positionImage(bloc)) {
                if (const auto alignement = alignementDepuisTexte(image.property(alignImage).toString())) {
                    QTextBlockFormat format = bloc.blockFormat();
                    format.setAlignment(*alignement);
                    curseur.setBlockFormat(format);
                }
            }
        }
    }
}

// Every cell of Qt's tables holds at least one block; what is left to do is to draw the grid
// (the description's own border width is kept for writing).
void preparerTableaux(QTextDocument& document)
{
    // The tables are listed before any of them is changed. The search goes from frame to child
    // frames, so a table nested in a cell of another is found as well.
    QList<QTextTable*> tableaux;
    QList<QTextFrame*> aVoir{document.rootFrame()};
    while (!aVoir.isEmpty()) {
        QTextFrame* cadre = aVoir.takeFirst();
        if (auto* tableau = qobject_cast<QTextTable*>(cadre))
            tableaux.append(tableau);
        aVoir.append(cadre->childFrames());
    }
    for (QTextTable* tableau : tableaux) {
        QTextTableFormat format = tableau->format();
        // The border read from the HTML has to be saved before dessinerGrille is handed the same
        // format to draw the grid. A value already saved is left as it is.
        if (!format.hasProperty(bordureTableHtml))
            format.setProperty(bordureTableHtml, format.border());
        dessinerGrille(format);
        tableau->setFormat(format);
    }
}

// The attributes of the `img` elements of the tree, by address (see lireAttributsImages).
QHash<QString, QVariantMap> attributsImages(const GumboNode* racine)
{
    QHash<QString, QVariantMap> attributs;
    auto visiteur = [&attributs](const GumboNode* noeud) {
        if (noeud->type != GUMBO_NODE_ELEMENT || noeud->v.element.tag != GUMBO_TAG_IMG)
            return;
        const GumboElement& element = noeud->v.element;
        const QString src = attribut(element, "src").value_or(QString());
        // Without an address there is no key by which the image could be found again in the
        // document.
        if (src.isEmpty())
            return;
        QVariantMap ensemble;
        // A dimension that is not a plain number is left out of the set, not stored as zero, so
        // the image does not collapse to nothing.
        for (const char* dimension : {"width", "height"})
            if (const auto valeur = attribut(element, dimension))
                if (const auto nombre = nombreDecimal(*valeur))
                    ensemble.insert(QString::fromLatin1(dimension), *nombre);
        for (const char* texte : {"align", "alt", "title"})
            if (const auto valeur = attribut(element, texte))
                ensemble.insert(QString::fromLatin1(texte), *valeur);
        attributs.insert(src, ensemble);
    };
    parcourir(racine, visiteur);
    return attributs;
}

// Read once by the parser; every change made after Qt's reader is one edit block, so that the
// document is laid out once rather than after each change.
void chargerSansRepli(QTextDocument& document, const QByteArray& source)
{
    // Must outlive the whole function: the list of opaque nodes, the serializer and
    // attributsImages all point into this tree. Failures here are thrown, and charger turns them
    // into a status.
    const SortieGumbo analyse(source);
    if (!analyse.sortie)
        throw std::runtime_error("HTML parse failed");
    Decoupeur decoupeur;
    decoupeur.traiterRacine(analyse.sortie->root);
    // The parser can move nodes, for instance text or elements misplaced directly in a table, so
    // tree order may differ from source order. The overlap test below compares neighbours and
    // needs them sorted by start.
    std::sort(decoupeur.opaques.begin(), decoupeur.opaques.end(),
              [](const Opaque& a, const Opaque& b) { return a.debut < b.debut; });
    // Ranges from 10 to 40 and from 40 to 60 may touch; 10 to 40 followed by 30 to 60 is refused
    // because 30 is below 40. An empty range is refused too, since it would give a box with no
    // text to write back.
    size_t finPrecedente = 0;
    for (const Opaque& o : std::as_const(decoupeur.opaques)) {
        // The parser made one element of the source twice (misnested markup): it cannot be
        // kept verbatim once.
        if (o.debut < finPrecedente || o.fin > static_cast<size_t>(source.size()) || o.fin <= o.debut)
            throw std::runtime_error("overlapping opaque markup");
        finPrecedente = o.fin;
    }

    // A new identifier for each load, so that no image address in the description can be taken for
    // a marker. The closing hyphen separates it from the rank.
    const QString prefixe = QStringLiteral("quorbelin-opaque-%1-").arg(genererUuidV4());
    Serialiseur serialiseur(decoupeur.opaques, prefixe);
    document.setHtml(QString::fromUtf8(serialiseur.ecrire(analyse.sortie->root, source.size())));

    QTextCursor edition(&document);
    edition.beginEditBlock();
    // The markers are converted first, so that the passes that follow see them as opaque
    // characters and not as images.
    remplacerMarqueurs(document, prefixe, decoupeur.opaques, source);
    marquerLiens(document);
    restaurerAttributsImages(document, attributsImages(analyse.sortie->root));
    preparerTableaux(document);
    edition.endEditBlock();
}

} // namespace

// The temporary bytes are gone once the parse line ends. attributsImages can still run because it
// uses the tag number and the attribute strings, which the parser copied; reading original_tag or
// nomBalise of an unknown tag here would need the bytes kept in a variable.
QHash<QString, QVariantMap> lireAttributsImages(const QString& html)
{
    const SortieGumbo analyse(html.toUtf8());
    if (!analyse.sortie)
        return {};
    return attributsImages(analyse.sortie->root);
}

// Replaces the content of the document and reports the outcome as a status; an error while reading
// is caught here and does not reach the caller. A blank description counts as read and gives an
// empty document.
Lecture charger(QTextDocument& document, const QString& html)
{
    // Laid out once, at the end: each change made while reading would lay it out again.
    const bool miseEnPage = document.isLayoutEnabled();
    document.setLayoutEnabled(false);
    // Turning the history off also empties it, so the user cannot undo back past the loading. It
    // is turned on again at the end, whatever its state was on entry.
    document.setUndoRedoEnabled(false);
    Lecture lecture = Lecture::lue;
    try {
        document.clear();
        if (!html.trimmed().isEmpty()) {
            const QByteArray source = html.toUtf8();
            // The limits are checked on the raw bytes, before a tree is built from them: the walks
            // over that tree call themselves once per level of nesting.
            if (BornesBalisage::dansLesBornes(source))
                chargerSansRepli(document, source);
            else
                lecture = Lecture::horsBornes;
        }
    } catch (...) {
        // The error may have come after Qt's reader filled the document, so the partial content is
        // removed before the status is returned.
        document.clear();
        lecture = Lecture::illisible;
        const QString erreur = texteErreur(std::current_exception());
        try {
            obtenirInstance<ServiceDebug>()->avertissement(
                traduire(QStringLiteral("debug.editeur_html_illisible"), {{QStringLiteral("erreur"), erreur}}),
                QStringLiteral("EditeurHtmlRiche"));
        } catch (...) {
            // Without the debug log there is nowhere left to report to.
        }
    }
    // A document without text may still hold formats set by the reading; clearing it gives a plain
    // empty page.
    if (document.isEmpty())
        document.clear();
    QTextCursor edition(&document);
    edition.beginEditBlock();
    // Runs on every outcome, including an empty document, where the character count is 1 and the
    // range is 0 to 0. It comes after the reading because each pass above may have replaced
    // formats.
    VocabulaireDocument::appliquerInterligne(document, 0, document.characterCount() - 1);
    edition.endEditBlock();
    document.setUndoRedoEnabled(true);
    // Has to follow the last change, so that the loading itself does not count as an edit.
    document.setModified(false);
    // Restores the state found on entry rather than forcing the layout on, for a caller that had
    // turned it off itself and will lay the page out later.
    document.setLayoutEnabled(miseEnPage);
    return lecture;
}

} // namespace LecteurHtml
