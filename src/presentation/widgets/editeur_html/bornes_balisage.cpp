#include "presentation/widgets/editeur_html/bornes_balisage.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace BornesBalisage {

namespace {

// The estimate follows the HTML5 tree builder where it closes elements, and keeps an element
// open wherever it is unsure: the estimated depth and reopenings are never below the parser's.

bool dansListe(std::string_view nom, std::initializer_list<std::string_view> liste)
{
    return std::find(liste.begin(), liste.end(), nom) != liste.end();
}

bool estVide(std::string_view nom)
{
    return dansListe(nom, {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "image", "img",
                           "input", "keygen", "link", "meta", "param", "source", "track", "wbr"});
}

bool estMiseEnForme(std::string_view nom)
{
    return dansListe(nom, {"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike", "strong", "tt", "u"});
}

// The parser's "special" elements: a walk down the open elements for an ordinary end tag, or
// for a new list item, stops at them.
bool estSpecial(std::string_view nom)
{
    if (nom.size() == 2 && nom[0] == 'h' && nom[1] >= '1' && nom[1] <= '6')
        return true;
    return dansListe(nom, {"address", "applet", "area", "article", "aside", "base", "basefont", "bgsound", "blockquote",
                           "body", "br", "button", "caption", "center", "col", "colgroup", "dd", "details", "dir",
                           "div", "dl", "dt", "embed", "fieldset", "figcaption", "figure", "footer", "form", "frame",
                           "frameset", "head", "header", "hgroup", "hr", "html", "iframe", "img", "input", "keygen",
                           "li", "link", "listing", "main", "marquee", "menu", "meta", "nav", "noembed", "noframes",
                           "noscript", "object", "ol", "p", "param", "plaintext", "pre", "script", "section",
                           "select", "source", "style", "summary", "table", "tbody", "td", "template", "textarea",
                           "tfoot", "th", "thead", "title", "tr", "track", "ul", "wbr", "xmp"});
}

bool estLimitePortee(std::string_view nom)
{
    return dansListe(nom, {"applet", "caption", "html", "table", "td", "th", "marquee", "object", "template"});
}

// Block starts that first close an open paragraph.
bool fermeParagraphe(std::string_view nom)
{
    if (nom.size() == 2 && nom[0] == 'h' && nom[1] >= '1' && nom[1] <= '6')
        return true;
    return dansListe(nom, {"address", "article", "aside", "blockquote", "center", "details", "dialog", "dir", "div",
                           "dl", "fieldset", "figcaption", "figure", "footer", "form", "header", "hgroup", "hr", "main",
                           "menu", "nav", "ol", "p", "pre", "listing", "section", "summary", "table", "ul", "xmp",
                           "li", "dd", "dt", "plaintext"});
}

// The starts before which the parser opens the closed formatting elements again (blocks do
// not: the text in them does).
bool reouvreAvant(std::string_view nom)
{
    return !estSpecial(nom)
           || dansListe(nom, {"applet", "area", "br", "button", "embed", "image", "img", "input", "keygen", "marquee",
                              "object", "select", "wbr", "xmp"});
}

// Elements whose content is text up to their own end tag.
bool estTexteBrut(std::string_view nom)
{
    return dansListe(nom, {"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes"});
}

bool estEspace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool estLettre(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char minuscule(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

struct Ouvert {
    std::string nom;
    // Formatting elements: the tag as written, which the parser compares to clone it again.
    std::string signature;
};

class Estimation {
public:
    explicit Estimation(std::string_view texte) : _texte(texte) {}

    bool parcourir()
    {
        while (_i < _texte.size()) {
            if (_texte[_i] != '<' || _i + 1 >= _texte.size()) {
                if (!texte())
                    return false;
                continue;
            }
            const char suivant = _texte[_i + 1];
            bool bon = true;
            if (suivant == '!') {
                passerDeclaration();
            } else if (suivant == '?') {
                passerJusquA('>');
            } else if (suivant == '/') {
                bon = baliseFermante();
            } else if (estLettre(suivant)) {
                bon = baliseOuvrante();
            } else {
                // A "<" that starts no tag is text.
                ++_i;
                bon = reouvrir();
            }
            if (!bon)
                return false;
        }
        return true;
    }

private:
    // Text up to the next "<": the parser opens again the formatting elements a block closed.
    bool texte()
    {
        const size_t fin = _texte.find('<', _i + 1);
        _i = fin == std::string_view::npos ? _texte.size() : fin;
        return reouvrir();
    }

    bool reouvrir()
    {
        if (_fermees.empty())
            return true;
        _reouvertures += static_cast<qint64>(_fermees.size());
        if (_reouvertures > reouverturesMax)
            return false;
        for (Ouvert& o : _fermees)
            _pile.push_back(std::move(o));
        _fermees.clear();
        return static_cast<int>(_pile.size()) <= profondeurMax;
    }

    void passerJusquA(char c)
    {
        const size_t fin = _texte.find(c, _i + 1);
        _i = fin == std::string_view::npos ? _texte.size() : fin + 1;
    }

    // Comments end at "-->", "--!>", or at once with "<!-->" / "<!--->"; other "<!" run to ">".
    void passerDeclaration()
    {
        if (_texte.compare(_i, 4, "<!--") != 0) {
            passerJusquA('>');
            return;
        }
        size_t p = _i + 4;
        if (_texte.compare(p, 1, ">") == 0) {
            _i = p + 1;
            return;
        }
        if (_texte.compare(p, 2, "->") == 0) {
            _i = p + 2;
            return;
        }
        while (true) {
            const size_t tirets = _texte.find("--", p);
            if (tirets == std::string_view::npos) {
                _i = _texte.size();
                return;
            }
            if (_texte.compare(tirets + 2, 1, ">") == 0) {
                _i = tirets + 3;
                return;
            }
            if (_texte.compare(tirets + 2, 2, "!>") == 0) {
                _i = tirets + 4;
                return;
            }
            p = tirets + 1;
        }
    }

    std::string lireNom()
    {
        std::string nom;
        while (_i < _texte.size() && !estEspace(_texte[_i]) && _texte[_i] != '/' && _texte[_i] != '>')
            nom += minuscule(_texte[_i++]);
        return nom;
    }

    // The attributes up to ">", counted; false when the text ends inside the tag: the parser
    // drops such a tag and reads nothing after it.
    bool lireAttributs(int& nombre)
    {
        nombre = 0;
        const bool complet = lireAttributsJusquAuBout(nombre);
        if (!complet)
            _i = _texte.size();
        return complet;
    }

    bool lireAttributsJusquAuBout(int& nombre)
    {
        while (_i < _texte.size()) {
            const char c = _texte[_i];
            if (estEspace(c) || c == '/') {
                ++_i;
                continue;
            }
            if (c == '>') {
                ++_i;
                return true;
            }
            ++nombre;
            // The name (its first character may be "=").
            ++_i;
            while (_i < _texte.size() && !estEspace(_texte[_i]) && _texte[_i] != '/' && _texte[_i] != '>'
                   && _texte[_i] != '=')
                ++_i;
            while (_i < _texte.size() && estEspace(_texte[_i]))
                ++_i;
            if (_i >= _texte.size() || _texte[_i] != '=')
                continue;
            ++_i;
            while (_i < _texte.size() && estEspace(_texte[_i]))
                ++_i;
            if (_i >= _texte.size())
                return false;
            if (_texte[_i] == '"' || _texte[_i] == '\'') {
                const size_t fin = _texte.find(_texte[_i], _i + 1);
                if (fin == std::string_view::npos)
                    return false;
                _i = fin + 1;
            } else {
                while (_i < _texte.size() && !estEspace(_texte[_i]) && _texte[_i] != '>')
                    ++_i;
            }
        }
        return false;
    }

    bool baliseOuvrante()
    {
        const size_t debut = _i;
        ++_i;
        const std::string nom = lireNom();
        int nombre = 0;
        if (!lireAttributs(nombre))
            return true;
        if (nombre > attributsMax)
            return false;
        if (nom == "html" || nom == "body") {
            _attributsRacine += nombre;
            return _attributsRacine <= attributsMax;
        }
        if (nom == "head")
            return true;
        fermerImplicitement(nom);
        if (reouvreAvant(nom) && !reouvrir())
            return false;
        if (estVide(nom))
            return true;
        Ouvert ouvert{nom, {}};
        if (estMiseEnForme(nom))
            ouvert.signature = std::string(_texte.substr(debut, _i - debut));
        _pile.push_back(std::move(ouvert));
        if (static_cast<int>(_pile.size()) > profondeurMax)
            return false;
        if (nom == "plaintext") {
            _i = _texte.size();
        } else if (estTexteBrut(nom)) {
            passerTexteBrut(nom);
            depiler(_pile.size() - 1);
        }
        return true;
    }

    void passerTexteBrut(const std::string& nom)
    {
        const std::string fermeture = "</" + nom;
        const auto egaux = [](char a, char b) { return minuscule(a) == b; };
        const auto trouve =
            std::search(_texte.begin() + static_cast<std::ptrdiff_t>(_i), _texte.end(), fermeture.begin(), fermeture.end(), egaux);
        if (trouve == _texte.end()) {
            _i = _texte.size();
            return;
        }
        _i = static_cast<size_t>(trouve - _texte.begin()) + fermeture.size();
        passerJusquA('>');
    }

    // What a new element closes first, as the parser does; when unsure, nothing.
    void fermerImplicitement(const std::string& nom)
    {
        if (fermeParagraphe(nom))
            fermerSiOuvert("p", [](std::string_view n) { return estLimitePortee(n) || n == "button"; });
        if (nom == "li")
            fermerSiOuvert("li", [](std::string_view n) { return estSpecial(n) && n != "address" && n != "div" && n != "p"; });
        if (nom == "dd" || nom == "dt") {
            const auto arret = [](std::string_view n) { return estSpecial(n) && n != "address" && n != "div" && n != "p"; };
            if (!fermerSiOuvert("dd", arret))
                fermerSiOuvert("dt", arret);
        }
        if (nom == "td" || nom == "th") {
            const auto arret = [](std::string_view n) { return n == "table" || n == "html" || n == "template"; };
            if (!fermerSiOuvert("td", arret))
                fermerSiOuvert("th", arret);
        }
        if (nom == "tr")
            fermerSiOuvert("tr", [](std::string_view n) { return n == "table" || n == "html" || n == "template"; });
        if (nom == "option" && !_pile.empty() && _pile.back().nom == "option")
            depiler(_pile.size() - 1);
    }

    // Closes the nearest open `nom` when the walk down reaches it before an element that stops it.
    template <typename Arret>
    bool fermerSiOuvert(std::string_view nom, Arret arret)
    {
        for (size_t k = _pile.size(); k-- > 0;) {
            if (_pile[k].nom == nom) {
                depiler(k);
                return true;
            }
            if (arret(_pile[k].nom))
                return false;
        }
        return false;
    }

    bool baliseFermante()
    {
        if (_i + 2 >= _texte.size() || !estLettre(_texte[_i + 2])) {
            // "</>" is dropped, "</1…" is a comment up to ">".
            passerJusquA('>');
            return true;
        }
        _i += 2;
        const std::string nom = lireNom();
        int nombre = 0;
        if (!lireAttributs(nombre))
            return true;
        if (estMiseEnForme(nom)) {
            fermerMiseEnForme(nom);
            return true;
        }
        if (dansListe(nom, {"table", "tbody", "thead", "tfoot", "tr", "td", "th"})) {
            // Table parts close within the table, with the cells and rows open inside them.
            if (nom == "table")
                fermerSiOuvert(nom, [](std::string_view n) { return n == "html" || n == "template"; });
            else
                fermerSiOuvert(nom, [](std::string_view n) { return n == "table" || n == "html" || n == "template"; });
            return true;
        }
        if (estSpecial(nom)) {
            // Closed when open within its scope, with everything opened inside it.
            fermerSiOuvert(nom, [](std::string_view n) { return estLimitePortee(n); });
            return true;
        }
        // Any other end tag: the nearest open element of that name, unless a special one comes first.
        fermerSiOuvert(nom, [](std::string_view n) { return estSpecial(n); });
        return true;
    }

    // A formatting end tag: closed with the inline elements above it; with a block above it, the
    // parser moves elements around without closing any (the depth stays); when it is no longer
    // open, it stops being opened again.
    void fermerMiseEnForme(const std::string& nom)
    {
        for (size_t k = _pile.size(); k-- > 0;) {
            if (_pile[k].nom == nom) {
                for (size_t j = k + 1; j < _pile.size(); ++j)
                    if (estSpecial(_pile[j].nom))
                        return;
                depiler(k, true);
                return;
            }
        }
        const auto fermee = std::find_if(_fermees.rbegin(), _fermees.rend(), [&](const Ouvert& o) { return o.nom == nom; });
        if (fermee != _fermees.rend())
            _fermees.erase(std::next(fermee).base());
    }

    // Pops the open elements down to index `k` included. Formatting elements closed this way
    // stay to be opened again (three alike at most, as the parser keeps), but the one whose own
    // end tag closes it.
    void depiler(size_t k, bool sansLePremier = false)
    {
        for (size_t j = k; j < _pile.size(); ++j) {
            Ouvert& o = _pile[j];
            if (o.signature.empty() || (sansLePremier && j == k))
                continue;
            const auto pareils = std::count_if(_fermees.cbegin(), _fermees.cend(),
                                               [&](const Ouvert& f) { return f.signature == o.signature; });
            if (pareils < 3)
                _fermees.push_back(std::move(o));
        }
        _pile.resize(k);
    }

    std::string_view _texte;
    size_t _i = 0;
    std::vector<Ouvert> _pile;
    std::vector<Ouvert> _fermees;
    qint64 _reouvertures = 0;
    int _attributsRacine = 0;
};

} // namespace

bool dansLesBornes(const QByteArray& source)
{
    if (source.size() > tailleMax)
        return false;
    Estimation estimation(std::string_view(source.constData(), static_cast<size_t>(source.size())));
    return estimation.parcourir();
}

} // namespace BornesBalisage
