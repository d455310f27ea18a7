/*
 * Turns an XML text into a tree of ElementXmlApi in one forward pass, without recursion. lire
 * hands over to document, whose loop looks at the characters at _position and picks the method for
 * the construct that starts there. Those methods share the text view and _position: they expect it
 * on the construct's first character and, on success, leave it just past the last one. A false
 * return leaves the position and the root element half way, and goes straight up to the caller of
 * lire. Names come from a table kept per thread, so that table outlives the reader and its text.
 */
#include "donnees/workers/api/lecteur_xml_api.h"

#include <QHash>
#include <vector>

namespace {

bool estEspaceXml(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool estLettreAsciiXml(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Zero, the surrogates 0xD800 to 0xDFFF, 0xFFFE and 0xFFFF fall outside these ranges. caractere
// relies on this to refuse a surrogate without its partner, and reference to refuse a number such
// as "&#0;".
bool estCaractereXml(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// The colon is left out on purpose: nom decides by itself where one may stand.
bool estDebutNomXml(char32_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
           (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD);
}

bool estCaractereNomXml(char32_t c)
{
    return estDebutNomXml(c) || c == u':' || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.' || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

void ajouterCaractereXml(QString& sortie, char32_t c)
{
    // QString holds UTF-16 units, so a character above 0xFFFF takes two: 0x1F600 is added as
    // 0xD83D then 0xDE00. A plain cast to char16_t would keep the low 16 bits and give another
    // character.
    if (QChar::requiresSurrogates(c)) {
        sortie += QChar(QChar::highSurrogate(c));
        sortie += QChar(QChar::lowSurrogate(c));
    } else {
        sortie += QChar(char16_t(c));
    }
}

} // namespace

bool LecteurXmlApi::lire(QStringView xml, int profondeurMax, ElementXmlApi& racine)
{
    // racine is added to, not cleared: attributes, children and text it already holds stay, and an
    // attribute already there would count as a duplicate. Pass a fresh element. The tree copies
    // its characters, so the text need not outlive the call.
    return LecteurXmlApi(xml).document(profondeurMax, racine);
}

bool LecteurXmlApi::document(int profondeurMax, ElementXmlApi& racine)
{
    if (!fin() && courant() == 0xFEFF)
        ++_position;
    // The space after "<?xml" tells a declaration from an instruction whose name merely starts
    // that way, such as "<?xml-stylesheet". The size test comes before the index because the text
    // may end right there; a bare "<?xml" then reaches instruction, which refuses that target.
    if (suit(QLatin1StringView("<?xml")) && _xml.size() > _position + 5 && estEspaceXml(_xml[_position + 5].unicode()) &&
        !declaration())
        return false;
    // The elements open, the deepest last: each is the last child of the one before it, and only
    // the deepest gains children, so none of them moves while it is open.
    std::vector<ElementXmlApi*> ouverts;
    bool racineLue = false;
    while (true) {
        // With nothing open, the position is before or after the root. The end of the text is a
        // success here if a root was read, so an empty text gives false.
        if (ouverts.empty()) {
            passerEspaces();
            if (fin())
                return racineLue;
            if (suit(QLatin1StringView("<!--"))) {
                if (!commentaire())
                    return false;
            } else if (suit(QLatin1StringView("<?"))) {
                if (!instruction())
                    return false;
            } else {
                bool vide = false;
                // racineLue is tested first, so a second root is refused before it can write into
                // racine. A "<!DOCTYPE" gets as far as balise, which finds no name at the '!' and
                // fails.
                if (racineLue || courant() != u'<' || !balise(racine, vide))
                    return false;
                racineLue = true;
                if (!vide)
                    ouverts.push_back(&racine);
            }
            continue;
        }
        ElementXmlApi& element = *ouverts.back();
        // The text ended with an element still open.
        if (fin())
            return false;
        bool lu = true;
        if (courant() != u'<') {
            lu = texte(element);
        } else if (suit(QLatin1StringView("</"))) {
            // The element is popped even when its closing name does not match; lu is then false
            // and the read ends below.
            lu = baliseFermante(element);
            ouverts.pop_back();
        } else if (suit(QLatin1StringView("<![CDATA["))) {
            lu = sectionCdata(element);
        } else if (suit(QLatin1StringView("<!--"))) {
            lu = commentaire();
        } else if (suit(QLatin1StringView("<?"))) {
            lu = instruction();
        } else {
            // The size is the number of elements open around the new one. With profondeurMax at 2,
            // the root and its child may be open, and an element inside that child is refused,
            // even an empty one. The root itself is not tested.
            if (ouverts.size() >= size_t(profondeurMax))
                return false;
            element.enfants.append(ElementXmlApi{});
            ElementXmlApi& enfant = element.enfants.last();
            bool vide = false;
            lu = balise(enfant, vide);
            // When balise fails, vide is still false and the child is pushed, which does no harm:
            // lu ends the read before the next pass.
            if (!vide)
                ouverts.push_back(&enfant);
        }
        if (!lu)
            return false;
    }
}

bool LecteurXmlApi::declaration()
{
    _position += 5;
    // version="1.0", then encoding and standalone when given, in that order.
    const QLatin1StringView pseudoAttributs[] = {QLatin1StringView("version"), QLatin1StringView("encoding"),
                                                 QLatin1StringView("standalone")};
    // Index of the first pseudo-attribute still allowed. After version it is 1; a standalone then
    // moves it to 2 and, once read, to 3, so an encoding coming later is refused. A repeated one
    // is refused the same way.
    qsizetype suivant = 0;
    while (true) {
        // Space is optional before "?>" but required before a pseudo-attribute, so its presence is
        // noted first and judged after the test for the end.
        const bool espace = passerEspaces();
        if (suit(QLatin1StringView("?>"))) {
            _position += 2;
            return suivant > 0;
        }
        if (!espace || fin())
            return false;
        const QStringView nomPseudo = nom();
        // version is required; encoding and standalone may each be left out.
        while (suivant > 0 && suivant < 3 && nomPseudo != pseudoAttributs[suivant])
            ++suivant;
        // The bound is tested first: at 3 there is no entry left to compare with.
        if (suivant >= 3 || nomPseudo != pseudoAttributs[suivant])
            return false;
        QString valeur;
        if (!signeEtValeur(valeur))
            return false;
        bool juste = true;
        if (suivant == 0) {
            // The encoding's value is checked for its form and then dropped, since the text is
            // already UTF-16.
            juste = valeur == QLatin1StringView("1.0");
        } else if (suivant == 1) {
            // A name of letters first, then letters, digits, '.', '_' or '-'.
            juste = !valeur.isEmpty() && estLettreAsciiXml(valeur[0].unicode());
            for (const QChar c : valeur)
                juste = juste && (estLettreAsciiXml(c.unicode()) || (c >= u'0' && c <= u'9') || c == u'.' ||
                                  c == u'_' || c == u'-');
        } else {
            juste = valeur == QLatin1StringView("yes") || valeur == QLatin1StringView("no");
        }
        if (!juste)
            return false;
        ++suivant;
    }
}

bool LecteurXmlApi::balise(ElementXmlApi& element, bool& vide)
{
    ++_position;
    const QStringView nomElement = nom();
    if (nomElement.isEmpty())
        return false;
    element.nom = nomPartage(nomElement);
    while (true) {
        // As in the declaration, space may be missing before '>' or "/>" but not before an
        // attribute: a="1"b="2" is refused at the b.
        const bool espace = passerEspaces();
        if (fin())
            return false;
        if (courant() == u'>') {
            ++_position;
            vide = false;
            return true;
        }
        if (suit(QLatin1StringView("/>"))) {
            _position += 2;
            vide = true;
            return true;
        }
        if (!espace)
            return false;
        const QStringView nomAttribut = nom();
        if (nomAttribut.isEmpty())
            return false;
        QString valeur;
        if (!signeEtValeur(valeur))
            return false;
        // Names are compared as written, prefix included, so "a:x" and "b:x" are two attributes.
        for (const auto& attribut : std::as_const(element.attributs)) {
            if (attribut.first == nomAttribut)
                return false;
        }
        element.attributs.append({nomPartage(nomAttribut), std::move(valeur)});
    }
}

bool LecteurXmlApi::signeEtValeur(QString& valeur)
{
    passerEspaces();
    if (fin() || courant() != u'=')
        return false;
    ++_position;
    passerEspaces();
    return valeurAttribut(valeur);
}

bool LecteurXmlApi::baliseFermante(const ElementXmlApi& element)
{
    _position += 2;
    // The name must follow "</" directly and match the opening tag to the letter, prefix included.
    if (nom() != element.nom)
        return false;
    passerEspaces();
    if (fin() || courant() != u'>')
        return false;
    ++_position;
    return true;
}

bool LecteurXmlApi::valeurAttribut(QString& valeur)
{
    if (fin() || (courant() != u'"' && courant() != u'\''))
        return false;
    const char16_t guillemet = courant();
    ++_position;
    const qsizetype debut = _position;
    // Most values hold no reference and no layout character: one copy.
    while (!fin() && courant() != guillemet && courant() != u'&' && courant() != u'<' && courant() >= 0x20 &&
           courant() < 0xD800)
        ++_position;
    // Stopping on the closing quote means nothing in between needed converting. The scan also
    // stops at units below 0x20 and from 0xD800 up, which leaves layout, surrogates and forbidden
    // characters to the slower loop.
    if (!fin() && courant() == guillemet) {
        valeur = _xml.sliced(debut, _position - debut).toString();
        ++_position;
        return true;
    }
    // The part already scanned is kept and the loop goes on from there: for a&amp;b it starts with
    // "a", then adds "&" and "b".
    valeur = _xml.sliced(debut, _position - debut).toString();
    while (!fin() && courant() != guillemet) {
        if (courant() == u'<')
            return false;
        if (courant() == u'&') {
            if (!reference(valeur))
                return false;
            continue;
        }
        // Line ends and layout characters become spaces; references to them stay as they are.
        if (courant() == u'\r' && _position + 1 < _xml.size() && _xml[_position + 1] == u'\n')
            ++_position;
        char32_t c = 0;
        if (!caractere(c))
            return false;
        // The test against 0x80 must come before the cast: 0x10020 cut to 16 bits is 0x20 and
        // would pass for a space. A raw CR LF gives one space, its CR having been skipped above.
        ajouterCaractereXml(valeur, c < 0x80 && estEspaceXml(char16_t(c)) ? U' ' : c);
    }
    if (fin())
        return false;
    ++_position;
    return true;
}

// Works in two passes: the first finds the end of the run, checks its characters and notes what it
// holds; the second runs only if there is a reference or a CR to convert.
bool LecteurXmlApi::texte(ElementXmlApi& element)
{
    const qsizetype debut = _position;
    bool espacesSeuls = true;
    bool simple = true;
    while (!fin() && courant() != u'<') {
        const char16_t c = courant();
        if (c == u']' && suit(QLatin1StringView("]]>")))
            return false;
        if (c == u'&' || c == u'\r')
            simple = false;
        // A space written as "&#32;" counts as text, because its '&' is not layout.
        if (!estEspaceXml(c))
            espacesSeuls = false;
        char32_t point = 0;
        if (!caractere(point))
            return false;
    }
    const qsizetype finTexte = _position;
    // The layout between elements is not text.
    if (espacesSeuls)
        return true;
    if (simple) {
        // Appended, not assigned: children, comments and CDATA sections cut an element's text into
        // several runs.
        element.texte += _xml.sliced(debut, finTexte - debut);
        return true;
    }
    QString morceau;
    // The source length is enough: a reference is at least four units long and gives at most two,
    // and a CR LF shrinks to one.
    morceau.reserve(finTexte - debut);
    _position = debut;
    while (_position < finTexte) {
        if (courant() == u'&') {
            if (!reference(morceau))
                return false;
            continue;
        }
        if (courant() == u'\r') {
            morceau += u'\n';
            ++_position;
            // A CR LF pair gives one line feed and a lone CR gives one too: "a\r\nb\rc" becomes
            // "a\nb\nc".
            if (_position < finTexte && courant() == u'\n')
                ++_position;
            continue;
        }
        // Copying unit by unit keeps surrogate pairs whole, as the first pass has already checked
        // them.
        morceau += _xml[_position];
        ++_position;
    }
    element.texte += morceau;
    return true;
}

bool LecteurXmlApi::sectionCdata(ElementXmlApi& element)
{
    _position += 9;
    const qsizetype finSection = _xml.indexOf(u"]]>", _position);
    if (finSection < 0)
        return false;
    // Kept because caracteresJusqua moves the position to the end of the section.
    const qsizetype debut = _position;
    if (!caracteresJusqua(finSection))
        return false;
    // The line ends stay as they are, a CR included, unlike those of plain text: the shop
    // writes each stored text into its section byte for byte, and a CR lost here would be
    // lost at the shop too once the item is written back.
    element.texte += _xml.sliced(debut, finSection - debut);
    // Marks the whole element, even if the section is empty or has plain text beside it. Unlike in
    // texte, a section of spaces alone is kept.
    element.cdata = true;
    _position = finSection + 3;
    return true;
}

bool LecteurXmlApi::commentaire()
{
    _position += 4;
    // The first "--" found must be the closing one: both "<!-- a -- b -->" and "<!-- a --->" are
    // refused. The search starts after the four opening characters, so "<!-->" does not close
    // itself.
    const qsizetype finCommentaire = _xml.indexOf(u"--", _position);
    // "--" only ends a comment.
    if (finCommentaire < 0 || finCommentaire + 2 >= _xml.size() || _xml[finCommentaire + 2] != u'>')
        return false;
    if (!caracteresJusqua(finCommentaire))
        return false;
    _position = finCommentaire + 3;
    return true;
}

bool LecteurXmlApi::instruction()
{
    _position += 2;
    const QStringView cible = nom();
    // The target is a name without prefix; "xml" only names the declaration, at the start.
    if (cible.isEmpty() || cible.contains(u':') || cible.compare(QLatin1StringView("xml"), Qt::CaseInsensitive) == 0)
        return false;
    if (suit(QLatin1StringView("?>"))) {
        _position += 2;
        return true;
    }
    // Something other than "?>" or space right after the target means the name stopped at a
    // character it may not hold.
    if (fin() || !estEspaceXml(courant()))
        return false;
    const qsizetype finInstruction = _xml.indexOf(u"?>", _position);
    if (finInstruction < 0)
        return false;
    if (!caracteresJusqua(finInstruction))
        return false;
    _position = finInstruction + 2;
    return true;
}

bool LecteurXmlApi::reference(QString& sortie)
{
    ++_position;
    if (!fin() && courant() == u'#') {
        ++_position;
        const bool hexadecimal = !fin() && courant() == u'x';
        if (hexadecimal)
            ++_position;
        const qsizetype debut = _position;
        // Built digit by digit: "&#x41;" gives 4, then 4 * 16 + 1 = 65, 'A'. The cap also keeps a
        // long number from wrapping around 32 bits: "&#x100000041;" would otherwise come out as
        // 'A' too.
        char32_t valeur = 0;
        while (!fin() && courant() != u';') {
            const char16_t c = courant();
            int chiffre = -1;
            if (c >= u'0' && c <= u'9')
                chiffre = c - u'0';
            else if (hexadecimal && c >= u'a' && c <= u'f')
                chiffre = c - u'a' + 10;
            else if (hexadecimal && c >= u'A' && c <= u'F')
                chiffre = c - u'A' + 10;
            if (chiffre < 0)
                return false;
            // Past the last character, the value only has to stay invalid.
            valeur = std::min<char32_t>(valeur * (hexadecimal ? 16 : 10) + chiffre, 0x110000);
            ++_position;
        }
        // An unchanged position means no digit was given, as in "&#;" or "&#x;". The capped value
        // 0x110000 fails estCaractereXml.
        if (fin() || _position == debut || !estCaractereXml(valeur))
            return false;
        ++_position;
        ajouterCaractereXml(sortie, valeur);
        return true;
    }
    // An empty name, as in "&;", matches none of the five entities and is refused with the unknown
    // ones.
    const QStringView entite = nom();
    if (fin() || courant() != u';')
        return false;
    ++_position;
    if (entite == QLatin1StringView("lt"))
        sortie += u'<';
    else if (entite == QLatin1StringView("gt"))
        sortie += u'>';
    else if (entite == QLatin1StringView("amp"))
        sortie += u'&';
    else if (entite == QLatin1StringView("apos"))
        sortie += u'\'';
    else if (entite == QLatin1StringView("quot"))
        sortie += u'"';
    else
        return false;
    return true;
}

QStringView LecteurXmlApi::nom()
{
    // A name, or a prefix and a name around one colon ("xlink:href"), as written.
    const qsizetype debut = _position;
    qsizetype deuxPoints = -1;
    while (!fin()) {
        const qsizetype avant = _position;
        char32_t c = 0;
        // The character after the colon must be able to start a name, just like the first one:
        // "a:1" is no name.
        const bool premier = avant == debut || avant == deuxPoints + 1;
        const bool valide = caractere(c) && (premier ? estDebutNomXml(c) : estCaractereNomXml(c));
        if (valide && c == u':' && deuxPoints < 0 && avant > debut) {
            deuxPoints = avant;
            continue;
        }
        // caractere has already moved past the character that ends the name, so the position goes
        // back to it for the caller to judge. A second colon ends the name too: "a:b:c" gives
        // "a:b" and leaves the position on the colon, where the callers find none of what they
        // expect.
        if (!valide || c == u':') {
            _position = avant;
            break;
        }
    }
    // Nothing valid followed the colon. Callers take the empty view as a failure or find that it
    // matches no name.
    if (_position == deuxPoints + 1)
        return {};
    return _xml.sliced(debut, _position - debut);
}

QString LecteurXmlApi::nomPartage(QStringView nomLu)
{
    // Every item of a kind has the same field names: a thread keeps the names it has read, so
    // each later one is the same string, without allocating. Names come from the network: the
    // table stops growing at a bound.
    static constexpr qsizetype nomsRetenusMax = 4096;
    thread_local QHash<QStringView, QString> noms;
    // The lookup uses the view into the text, so a known name costs no allocation. The insertion
    // below must not use that view as its key: the table outlives the text.
    const auto trouve = noms.constFind(nomLu);
    if (trouve != noms.constEnd())
        return *trouve;
    QString nouveau = nomLu.toString();
    // The key views the value's own characters, which the table keeps alive.
    if (noms.size() < nomsRetenusMax)
        noms.insert(QStringView(nouveau), nouveau);
    // Once the table is full, a new name still comes back as a string of its own, simply not
    // shared.
    return nouveau;
}

bool LecteurXmlApi::caracteresJusqua(qsizetype finPassage)
{
    // finPassage must not fall inside a surrogate pair, or the position would end past it. The
    // callers pass the place of an ASCII delimiter, which cannot be the second half of one.
    while (_position < finPassage) {
        char32_t c = 0;
        if (!caractere(c))
            return false;
    }
    return true;
}

bool LecteurXmlApi::caractere(char32_t& c)
{
    // The caller must have checked fin() first, as courant reads without a bound test. The
    // position moves on even when the character is refused.
    const char16_t unite = courant();
    ++_position;
    if (QChar::isHighSurrogate(unite) && !fin() && QChar::isLowSurrogate(courant())) {
        // A full pair always gives 0x10000 to 0x10FFFF, all of it allowed, so it needs no further
        // test. A lone surrogate falls through to estCaractereXml and is refused.
        c = QChar::surrogateToUcs4(unite, courant());
        ++_position;
        return true;
    }
    c = unite;
    return estCaractereXml(c);
}

bool LecteurXmlApi::passerEspaces()
{
    const qsizetype debut = _position;
    while (!fin() && estEspaceXml(courant()))
        ++_position;
    // Tells whether there was space at all, which declaration and balise need to require it
    // between attributes.
    return _position > debut;
}
