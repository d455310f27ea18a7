/*
 * Converts between QVariant trees and JSON text while keeping the order of object keys. Ecrivain
 * walks a value recursively, choosing the form by the variant's type id and appending to one
 * buffer. Lecteur is a recursive-descent parser: a single byte offset, _pos, moves through the
 * input, and objet, tableau, chaine and nombre start on the first byte of their item and leave
 * _pos just after it. Malformed input raises an exception that lire turns into an invalid QVariant
 * and a message. A key cache and a model object make repeated objects cheaper to read.
 */
#include "plateforme/json_ordonne.h"

#include "plateforme/map_ordonnee.h"

#include <QByteArrayView>
#include <QHash>
#include <QLocale>
#include <QStringList>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// Nesting deeper than this is refused, so hostile input cannot exhaust the stack.
constexpr int profondeurMax = 512;

// Works on UTF-8 bytes rather than characters: what JSON obliges to escape is a single byte below
// 0x80, so the bytes of longer characters can be copied as they come.
void ecrireChaine(const QString& texte, QByteArray& sortie)
{
    sortie += '"';
    const QByteArray octets = texte.toUtf8();
    for (const char c : octets) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': sortie += "\\\""; break;
        case '\\': sortie += "\\\\"; break;
        case '\b': sortie += "\\b"; break;
        case '\f': sortie += "\\f"; break;
        case '\n': sortie += "\\n"; break;
        case '\r': sortie += "\\r"; break;
        case '\t': sortie += "\\t"; break;
        default:
            if (u < 0x20) {
                static const char hex[] = "0123456789abcdef";
                sortie += "\\u00";
                sortie += hex[u >> 4];
                sortie += hex[u & 0xF];
            } else {
                sortie += c;
            }
        }
    }
    sortie += '"';
}

void ecrireReel(double d, QByteArray& sortie)
{
    if (!std::isfinite(d)) {
        // JSON has no NaN or infinity.
        sortie += "null";
        return;
    }
    // The shortest text that reads back as the same double. 3.0 comes out as 3, which nombre would
    // return as a qint64 without the suffix added below.
    QByteArray texte = QString::number(d, 'g', QLocale::FloatingPointShortest).toLatin1();
    // Keeps a whole double a double when read back.
    if (!texte.contains('.') && !texte.contains('e'))
        texte += ".0";
    sortie += texte;
}

class Ecrivain {
public:
    explicit Ecrivain(bool indente) : _indente(indente) {}

    // Type ids are compared exactly and the conversion to text comes last, because numbers and
    // booleans also convert to QString and would otherwise come out quoted.
    void ecrire(const QVariant& v, int niveau)
    {
        const int type = v.typeId();
        if (!v.isValid() || type == QMetaType::Nullptr) {
            _sortie += "null";
        } else if (type == qMetaTypeId<Ligne>()) {
            const Ligne ligne = v.value<Ligne>();
            _sortie += '{';
            bool premier = true;
            for (const auto& [cle, valeur] : ligne) {
                separer(premier, niveau + 1);
                ecrireChaine(cle, _sortie);
                _sortie += _indente ? ": " : ":";
                ecrire(valeur, niveau + 1);
            }
            fermer('}', ligne.estVide(), niveau);
        } else if (type == QMetaType::QVariantMap) {
            // Copied into a Ligne and sent through the branch above at the same level, so both
            // kinds of object share one layout. A QVariantMap iterates in sorted key order, and
            // that is the order written.
            Ligne ligne;
            const QVariantMap map = v.toMap();
            for (auto it = map.begin(); it != map.end(); ++it)
                ligne.inserer(it.key(), it.value());
            ecrire(QVariant::fromValue(ligne), niveau);
        } else if (type == QMetaType::QVariantList || type == QMetaType::QStringList) {
            const QVariantList liste = v.toList();
            _sortie += '[';
            bool premier = true;
            for (const QVariant& element : liste) {
                separer(premier, niveau + 1);
                ecrire(element, niveau + 1);
            }
            fermer(']', liste.isEmpty(), niveau);
        } else if (type == QMetaType::Bool) {
            _sortie += v.toBool() ? "true" : "false";
        } else if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Short
                   || type == QMetaType::Long || type == QMetaType::Char || type == QMetaType::SChar) {
            _sortie += QByteArray::number(v.toLongLong());
        } else if (type == QMetaType::UInt || type == QMetaType::ULongLong || type == QMetaType::UShort
                   || type == QMetaType::ULong || type == QMetaType::UChar) {
            _sortie += QByteArray::number(v.toULongLong());
        } else if (type == QMetaType::Double || type == QMetaType::Float) {
            ecrireReel(v.toDouble(), _sortie);
        } else if (type == QMetaType::QString) {
            ecrireChaine(v.toString(), _sortie);
        } else if (type == QMetaType::QByteArray) {
            // The bytes are taken to be UTF-8 text; sequences that are not valid UTF-8 are
            // replaced in decoding and cannot be read back.
            ecrireChaine(QString::fromUtf8(v.toByteArray()), _sortie);
        } else if (v.canConvert<QString>()) {
            ecrireChaine(v.toString(), _sortie);
        } else {
            // The exception leaves ecrireJson too, so a caller gets no partly written text.
            throw std::invalid_argument(std::string("ecrireJson: type sans forme JSON: ") + v.typeName());
        }
    }

    QByteArray resultat() const { return _sortie; }

private:
    // Called before each element with the element's own level, one deeper than its container.
    // premier belongs to the caller's loop and is cleared here, so the first element gets a line
    // break but no comma.
    void separer(bool& premier, int niveau)
    {
        if (!premier)
            _sortie += ',';
        premier = false;
        retourLigne(niveau);
    }
    // niveau is the container's level, so the closing sign lines up with the line that opened it.
    // An empty container stays on one line, {} or [], even when indented.
    void fermer(char c, bool vide, int niveau)
    {
        if (!vide)
            retourLigne(niveau);
        _sortie += c;
    }
    // Two spaces per level: in {"a":[1]} the key stands at level 1 after 2 spaces, the 1 at level
    // 2 after 4, and the closing signs after 2 and 0.
    void retourLigne(int niveau)
    {
        if (!_indente)
            return;
        _sortie += '\n';
        _sortie += QByteArray(niveau * 2, ' ');
    }

    bool _indente;
    QByteArray _sortie;
};

// Serves for one document: _pos and the caches belong to that input. The bytes are held by
// reference and the keys of _cles point into them, so they must stay alive and unchanged as long
// as the reader.
class Lecteur {
public:
    explicit Lecteur(const QByteArray& json) : _json(json)
    {
        // The byte order mark is stepped over, not cut off, so offsets in messages still count its
        // three bytes.
        if (_json.startsWith("\xEF\xBB\xBF"))
            _pos = 3;
    }

    QVariant lire(QString* erreur)
    {
        try {
            QVariant valeur = valeurSuivante(0);
            espaces();
            // Blanks may follow the value, but a second value, as in "1 2", is an error.
            if (_pos < _json.size())
                echouer(QStringLiteral("contenu après la valeur"));
            return valeur;
        } catch (const std::runtime_error& e) {
            // Written on failure alone; a success leaves the caller's text as it was. The invalid
            // QVariant returned here differs from a JSON null, which is a valid QVariant holding
            // nullptr.
            if (erreur)
                *erreur = QString::fromUtf8(e.what());
            return {};
        }
    }

private:
    [[noreturn]] void echouer(const QString& raison) const
    {
        // Unwinds the whole recursion at once, up to the handler in lire. The offset is where
        // reading stood, which can be just past the offending byte.
        throw std::runtime_error(QStringLiteral("JSON invalide à l'octet %1: %2").arg(_pos).arg(raison).toStdString());
    }

    void espaces()
    {
        while (_pos < _json.size()) {
            const char c = _json[_pos];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                return;
            ++_pos;
        }
    }

    // Gives a zero byte at the end of input. It matches none of the characters the parser looks
    // for, so callers need no bounds check of their own.
    char courant() const { return _pos < _json.size() ? _json[_pos] : '\0'; }

    void attendreMot(const char* mot)
    {
        const QByteArray attendu(mot);
        // Near the end of input mid returns fewer bytes, so a cut word such as "tru" fails the
        // comparison instead of reading too far.
        if (_json.mid(_pos, attendu.size()) != attendu)
            echouer(QStringLiteral("valeur inattendue"));
        _pos += attendu.size();
    }

    // The outermost value has depth 0 and each object or array adds one for its contents. A value
    // at depth 512 is read, one at 513 is refused, scalars included.
    QVariant valeurSuivante(int profondeur)
    {
        if (profondeur > profondeurMax)
            echouer(QStringLiteral("imbrication trop profonde"));
        espaces();
        if (_pos >= _json.size())
            echouer(QStringLiteral("fin inattendue"));
        switch (courant()) {
        case '{': return objet(profondeur);
        case '[': return tableau(profondeur);
        case '"': return chaine();
        case 't': attendreMot("true"); return true;
        case 'f': attendreMot("false"); return false;
        case 'n': attendreMot("null"); return QVariant::fromValue(nullptr);
        // A byte that starts no value, such as the "]" in "[1,]", also ends up here and is refused
        // by nombre.
        default: return nombre();
        }
    }

    QVariant objet(int profondeur)
    {
        ++_pos;
        QList<Ligne::Entree> entrees;
        espaces();
        if (courant() == '}') {
            ++_pos;
            return QVariant::fromValue(Ligne());
        }
        while (true) {
            // After a comma the loop demands a key again, so a trailing comma, as in {"a":1,}, is
            // an error.
            espaces();
            if (courant() != '"')
                echouer(QStringLiteral("clé attendue"));
            QString cle = cleObjet();
            espaces();
            if (courant() != ':')
                echouer(QStringLiteral("« : » attendu"));
            ++_pos;
            QVariant valeur = valeurSuivante(profondeur + 1);
            entrees.emplaceBack(std::move(cle), std::move(valeur));
            espaces();
            if (courant() == ',') {
                ++_pos;
                continue;
            }
            if (courant() == '}') {
                ++_pos;
                return QVariant::fromValue(ligneObjet(std::move(entrees)));
            }
            echouer(QStringLiteral("« , » ou « } » attendu"));
        }
    }

    // The items of a collection repeat the same members in the same order: an object with
    // the keys of the last large one shares its key index rather than building its own.
    Ligne ligneObjet(QList<Ligne::Entree> entrees)
    {
        // The sizes must be compared first, since memesCles indexes both lists up to the length of
        // the first. The model has no repeated key, so a list with the same keys has none either
        // and can skip the insertions below.
        if (_modele.taille() == entrees.size() && memesCles(_modele.entrees(), entrees))
            return Ligne::surLesClesDe(_modele, std::move(entrees));
        // A key given twice keeps its first place and its last value.
        Ligne ligne;
        for (auto& [cle, valeur] : entrees)
            ligne.inserer(cle, valeur);
        // Equal sizes prove that no key was repeated: ten entries that give nine keys are not kept
        // as a model. A nested object is finished before the one around it and may replace the
        // model in between.
        if (ligne.taille() > clesSansIndex && ligne.taille() == entrees.size())
            _modele = ligne;
        return ligne;
    }

    static bool memesCles(const QList<Ligne::Entree>& a, const QList<Ligne::Entree>& b)
    {
        for (qsizetype i = 0; i < a.size(); ++i) {
            const QString& x = a[i].first;
            const QString& y = b[i].first;
            // Keys coming from the cache share one text buffer, so comparing pointers usually
            // settles it without comparing characters.
            if (x.constData() != y.constData() && x != y)
                return false;
        }
        return true;
    }

    // A key read once is the same text for every object that repeats it: neither decoded nor
    // allocated again. Keys with escapes, and keys beyond a few thousand different ones, are
    // decoded each time.
    QString cleObjet()
    {
        const char* const octetsJson = _json.constData();
        qsizetype fin = _pos + 1;
        while (fin < _json.size()) {
            const auto c = static_cast<unsigned char>(octetsJson[fin]);
            if (c == '"' || c == '\\' || c < 0x20)
                break;
            ++fin;
        }
        if (fin >= _json.size() || octetsJson[fin] != '"')
            return chaine();
        // The raw bytes between the quotes, not a copy. For "nom" with its opening quote at offset
        // 10, fin is 14, the length 14 - 10 - 1 = 3, and reading resumes at 15.
        const QByteArrayView brute(octetsJson + _pos + 1, fin - _pos - 1);
        const auto connue = _cles.constFind(brute);
        if (connue != _cles.constEnd()) {
            _pos = fin + 1;
            return *connue;
        }
        QString cle = chaine();
        // Once the cache is full, known keys are still found but new ones are no longer added,
        // which bounds its memory for objects used as large dictionaries.
        if (_cles.size() < clesPartageesMax)
            _cles.insert(brute, cle);
        return cle;
    }

    QVariant tableau(int profondeur)
    {
        ++_pos;
        QVariantList liste;
        espaces();
        if (courant() == ']') {
            ++_pos;
            return liste;
        }
        while (true) {
            liste.append(valeurSuivante(profondeur + 1));
            espaces();
            if (courant() == ',') {
                ++_pos;
                continue;
            }
            if (courant() == ']') {
                ++_pos;
                return liste;
            }
            echouer(QStringLiteral("« , » ou « ] » attendu"));
        }
    }

    // Expects _pos just after the "u" and moves it past the four digits.
    unsigned quatreHex()
    {
        if (_pos + 4 > _json.size())
            echouer(QStringLiteral("échappement \\u incomplet"));
        bool ok = false;
        const unsigned valeur = _json.mid(_pos, 4).toUInt(&ok, 16);
        if (!ok)
            echouer(QStringLiteral("échappement \\u invalide"));
        _pos += 4;
        return valeur;
    }

    QString chaine()
    {
        ++_pos;
        // Most texts hold no escape: decoded straight from the answer's bytes, never copied
        // byte by byte first.
        const char* const octetsJson = _json.constData();
        qsizetype fin = _pos;
        while (fin < _json.size()) {
            const auto c = static_cast<unsigned char>(octetsJson[fin]);
            if (c == '"' || c == '\\' || c < 0x20)
                break;
            ++fin;
        }
        if (fin < _json.size() && octetsJson[fin] == '"') {
            const QString texte = QString::fromUtf8(octetsJson + _pos, fin - _pos);
            _pos = fin + 1;
            return texte;
        }
        // Reached on an escape, a control character or the end of input. The plain bytes already
        // scanned are kept, and the loop goes on from there, raising the error in the last two
        // cases.
        QByteArray octets(octetsJson + _pos, fin - _pos);
        _pos = fin;
        while (true) {
            if (_pos >= _json.size())
                echouer(QStringLiteral("chaîne non terminée"));
            const char c = _json[_pos++];
            if (c == '"')
                break;
            if (static_cast<unsigned char>(c) < 0x20)
                echouer(QStringLiteral("caractère de contrôle dans une chaîne"));
            if (c != '\\') {
                octets += c;
                continue;
            }
            const char e = courant();
            ++_pos;
            switch (e) {
            case '"': octets += '"'; break;
            case '\\': octets += '\\'; break;
            case '/': octets += '/'; break;
            case 'b': octets += '\b'; break;
            case 'f': octets += '\f'; break;
            case 'n': octets += '\n'; break;
            case 'r': octets += '\r'; break;
            case 't': octets += '\t'; break;
            case 'u': {
                char32_t point = quatreHex();
                if (point >= 0xD800 && point <= 0xDBFF && _json.mid(_pos, 2) == "\\u") {
                    const qsizetype avant = _pos;
                    _pos += 2;
                    const char32_t bas = quatreHex();
                    if (bas >= 0xDC00 && bas <= 0xDFFF)
                        point = 0x10000 + ((point - 0xD800) << 10) + (bas - 0xDC00);
                    else
                        _pos = avant;
                }
                // A lone surrogate has no UTF-8 form: it becomes U+FFFD.
                if (point >= 0xD800 && point <= 0xDFFF)
                    point = 0xFFFD;
                octets += QString::fromUcs4(&point, 1).toUtf8();
                break;
            }
            default: echouer(QStringLiteral("échappement invalide"));
            }
        }
        // Decoded once at the end, because the loop collects single bytes and a longer character
        // is complete only when its last byte has been added.
        return QString::fromUtf8(octets);
    }

    // Checks the JSON grammar by hand while moving _pos, then converts the bytes it covered. A
    // fraction or an exponent makes the result a double even when the value is whole, as in 1e2.
    QVariant nombre()
    {
        const qsizetype debut = _pos;
        bool entier = true;
        if (courant() == '-')
            ++_pos;
        // A leading zero stands alone: in "01" the number ends after the 0, and the caller then
        // refuses the 1 as unexpected content.
        if (courant() == '0') {
            ++_pos;
        } else if (courant() >= '1' && courant() <= '9') {
            while (courant() >= '0' && courant() <= '9')
                ++_pos;
        } else {
            echouer(QStringLiteral("valeur inattendue"));
        }
        if (courant() == '.') {
            entier = false;
            ++_pos;
            if (!(courant() >= '0' && courant() <= '9'))
                echouer(QStringLiteral("chiffre attendu"));
            while (courant() >= '0' && courant() <= '9')
                ++_pos;
        }
        if (courant() == 'e' || courant() == 'E') {
            entier = false;
            ++_pos;
            if (courant() == '+' || courant() == '-')
                ++_pos;
            if (!(courant() >= '0' && courant() <= '9'))
                echouer(QStringLiteral("chiffre attendu"));
            while (courant() >= '0' && courant() <= '9')
                ++_pos;
        }
        if (entier) {
            // Read in place; one too large for 64 bits is read as a real below.
            qint64 n = 0;
            const char* const premier = _json.constData() + debut;
            const char* const dernier = _json.constData() + _pos;
            const auto [fin, code] = std::from_chars(premier, dernier, n);
            // 9223372036854775807 still fits and is returned as a qint64; 9223372036854775808
            // gives a range error and goes on to the conversion to double, which may round it.
            if (code == std::errc() && fin == dernier)
                return n;
        }
        const QByteArray texte = _json.mid(debut, _pos - debut);
        bool ok = false;
        const double d = texte.toDouble(&ok);
        // The grammar is already checked, so this catches numbers too large for a double, such as
        // 1e999.
        if (!ok)
            echouer(QStringLiteral("nombre invalide"));
        return d;
    }

    static constexpr qsizetype clesPartageesMax = 4096;
    // Up to this many keys a map looks its keys up along its entries: no index worth sharing.
    static constexpr qsizetype clesSansIndex = 8;

    const QByteArray& _json;
    qsizetype _pos = 0;
    QHash<QByteArrayView, QString> _cles;
    // The last object with more than clesSansIndex distinct keys that was built key by key; empty
    // at first, which matches no object, since objet returns early for {}.
    Ligne _modele;
};

} // namespace

QByteArray ecrireJson(const QVariant& valeur, bool indente)
{
    Ecrivain ecrivain(indente);
    ecrivain.ecrire(valeur, 0);
    return ecrivain.resultat();
}

QVariant lireJson(const QByteArray& json, QString* erreur)
{
    // The reader lasts for this one expression. The result owns its decoded texts, so json may be
    // released afterwards.
    return Lecteur(json).lire(erreur);
}
