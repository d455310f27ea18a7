/*
 * Turns the bytes of an XLSX archive into a `Classeur`: the names of the sheets and the decoded
 * cells of the first one. `lire` at the end drives it: workbook and relations first, then shared
 * strings, number formats and lastly the sheet, because a cell refers to strings and styles by
 * index. Small parts are inflated whole by `ArchiveZip::lire`; the strings and the sheet go
 * through `FluxEntree`, which inflates as the XML reader pulls. One archive object serves the
 * whole call, so its running total bounds the inflated bytes of every entry read. Failures leave
 * as exceptions, and a reader stopped by an error gives back partial data until `verifierXml` is
 * called.
 */
#include "services/utils/lecture_xlsx.h"

#include "config/exceptions.h"

#include <QHash>
#include <QIODevice>
#include <QList>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <minizip/unzip.h>

namespace {

// --- The zip held in memory, through minizip's I/O callbacks ---

struct FluxMemoire {
    // Borrowed, not owned: the byte array must outlive the stream and the archive opened on it.
    const QByteArray* octets = nullptr;
    // Stays between 0 and the size of `octets`: a read advances it by what it copied, and a seek
    // outside that range is refused without moving it.
    qint64 position = 0;
};

// minizip passes the `opaque` pointer given at opening and takes the return value as its file
// handle, which the callbacks below receive as `flux`. The path and the mode are ignored, and the
// position is not reset, so the `FluxMemoire` has to start at 0.
voidpf ouvrirFluxMemoire(voidpf opaque, const void*, int)
{
    return opaque;
}

// Copies at most what is left: with 100 bytes held and the position at 90, a request for 64 copies
// 10 and moves to 100. The next request returns 0, which minizip takes as the end of the file.
uLong lireFluxMemoire(voidpf, voidpf flux, void* tampon, uLong taille)
{
    auto* f = static_cast<FluxMemoire*>(flux);
    const qint64 reste = f->octets->size() - f->position;
    const qint64 n = std::min<qint64>(reste, static_cast<qint64>(taille));
    if (n <= 0)
        return 0;
    std::memcpy(tampon, f->octets->constData() + f->position, static_cast<size_t>(n));
    f->position += n;
    return static_cast<uLong>(n);
}

// Reports that no byte was written, since the archive is opened for reading.
uLong ecrireFluxMemoire(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

ZPOS64_T positionFluxMemoire(voidpf, voidpf flux)
{
    return static_cast<ZPOS64_T>(static_cast<FluxMemoire*>(flux)->position);
}

// Returns 0 once moved, or -1 with the position unchanged. From position 200 in 1000 bytes, an
// offset of 300 relative to the current position leads to 500, while 900 would lead to 1100 and is
// refused.
long deplacerFluxMemoire(voidpf, voidpf flux, ZPOS64_T decalage, int origine)
{
    auto* f = static_cast<FluxMemoire*>(flux);
    qint64 base = 0;
    switch (origine) {
    case ZLIB_FILEFUNC_SEEK_CUR:
        base = f->position;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        base = f->octets->size();
        break;
    // The remaining origin counts from the start, so the base stays 0.
    default:
        break;
    }
    // The offset is unsigned, so a negative one arrives as a huge value. Refusing it before the
    // cast also keeps the sum below from overflowing.
    if (decalage > static_cast<ZPOS64_T>(f->octets->size()))
        return -1;
    const qint64 cible = base + static_cast<qint64>(decalage);
    if (cible < 0 || cible > f->octets->size())
        return -1;
    f->position = cible;
    return 0;
}

// Nothing to release: the stream object is a member of the archive and the bytes belong to the
// caller.
int fermerFluxMemoire(voidpf, voidpf)
{
    return 0;
}

int erreurFluxMemoire(voidpf, voidpf)
{
    return 0;
}

// The entry open in the archive, inflated as the XML reader pulls from it: its bytes are never
// held whole. Both caps are counted while inflating; a breach or damage ends the stream, and
// `verifier` then says which.
class FluxEntree : public QIODevice {
public:
    // Expects the entry to be already open in `zip` and does not close it; `lireEnFlux` does both.
    // `total` is the archive's own counter, held by reference so that bytes inflated here count
    // for the entries read later.
    FluxEntree(unzFile zip, QString nom, qint64& total) : _zip(zip), _nom(std::move(nom)), _total(total)
    {
        open(QIODevice::ReadOnly);
    }
    // An inflated entry can be read forwards but not sought, so `QIODevice` must neither seek in
    // it nor rely on its size.
    bool isSequential() const override { return true; }

    // Needed because a `QIODevice` read can only answer -1, with no reason. It is called when the
    // XML turns out to be broken, and again after a reading that raised nothing.
    void verifier() const
    {
        if (_depasse)
            throw FeuilleTropGrande(QStringLiteral("entrée trop grande une fois décompressée : ") + _nom);
        if (_endommage)
            throw ErreurSimple(QStringLiteral("entrée endommagée : ") + _nom);
    }

protected:
    qint64 readData(char* donnees, qint64 taille) override
    {
        // Once the stream has failed it stays failed, so a reader that tries again cannot resume
        // in the middle of an entry.
        if (_depasse || _endommage)
            return -1;
        // The request is cut to 1 MiB so that it fits minizip's unsigned length and int result.
        // Returning fewer bytes than asked is allowed, as the device simply calls again.
        const int lus = unzReadCurrentFile(_zip, donnees, static_cast<unsigned>(std::min<qint64>(taille, 1 << 20)));
        if (lus < 0) {
            _endommage = true;
            return -1;
        }
        _lus += lus;
        _total += lus;
        // Tested after the block is inflated, so the counters can pass a cap by one block at most.
        // That block is not delivered, as -1 tells the caller that nothing was read.
        if (_lus > LectureXlsx::tailleEntreeMax || _total > LectureXlsx::tailleTotaleMax) {
            _depasse = true;
            return -1;
        }
        return lus;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    unzFile _zip;
    QString _nom;
    qint64& _total;
    qint64 _lus = 0;
    bool _depasse = false;
    bool _endommage = false;
};

// Owns the minizip handle over bytes it does not own. minizip keeps one current entry per handle,
// so entries are read one after the other, never interleaved.
class ArchiveZip {
public:
    explicit ArchiveZip(const QByteArray& octets)
    {
        // Set before the archive is opened, because `unzOpen2_64` already reads and seeks through
        // the callbacks to find the zip directory.
        _flux.octets = &octets;
        zlib_filefunc64_def fonctions{};
        fonctions.zopen64_file = ouvrirFluxMemoire;
        fonctions.zread_file = lireFluxMemoire;
        fonctions.zwrite_file = ecrireFluxMemoire;
        fonctions.ztell64_file = positionFluxMemoire;
        fonctions.zseek64_file = deplacerFluxMemoire;
        fonctions.zclose_file = fermerFluxMemoire;
        fonctions.zerror_file = erreurFluxMemoire;
        fonctions.opaque = &_flux;
        // The first argument stands where a path would go and is ignored by `ouvrirFluxMemoire`;
        // the stream really travels through `opaque`.
        _zip = unzOpen2_64(&_flux, &fonctions);
        if (!_zip)
            throw ErreurSimple(QStringLiteral("archive zip illisible"));
    }
    ~ArchiveZip()
    {
        if (_zip)
            unzClose(_zip);
    }
    // minizip holds the address of this object's `_flux`, and the destructor closes `_zip`: a copy
    // would point into the other object and close the same handle twice.
    ArchiveZip(const ArchiveZip&) = delete;
    ArchiveZip& operator=(const ArchiveZip&) = delete;

    // The last argument asks for a case-sensitive match. A successful search also makes the entry
    // the current one, but the reading methods locate it again and do not depend on that.
    bool contient(const QString& nom) { return unzLocateFile(_zip, nom.toUtf8().constData(), 1) == UNZ_OK; }

    // The entry's inflated bytes, counted while inflating against both caps.
    QByteArray lire(const QString& nom)
    {
        if (unzLocateFile(_zip, nom.toUtf8().constData(), 1) != UNZ_OK)
            throw ErreurSimple(QStringLiteral("entrée absente : ") + nom);
        if (unzOpenCurrentFile(_zip) != UNZ_OK)
            throw ErreurSimple(QStringLiteral("entrée illisible : ") + nom);
        QByteArray contenu;
        char tampon[64 * 1024];
        for (;;) {
            const int lus = unzReadCurrentFile(_zip, tampon, sizeof tampon);
            if (lus < 0) {
                unzCloseCurrentFile(_zip);
                throw ErreurSimple(QStringLiteral("entrée endommagée : ") + nom);
            }
            if (lus == 0)
                break;
            _total += lus;
            // Checked before the block is appended, so `contenu` never grows past the entry cap.
            // The total includes what earlier entries inflated: after 400 MiB of them, this one is
            // refused past 112 MiB although its own cap is 256.
            if (contenu.size() + lus > LectureXlsx::tailleEntreeMax || _total > LectureXlsx::tailleTotaleMax) {
                unzCloseCurrentFile(_zip);
                throw FeuilleTropGrande(QStringLiteral("entrée trop grande une fois décompressée : ") + nom);
            }
            contenu.append(tampon, lus);
        }
        // minizip compares the checksum when an entry that was read to its end is closed, so this
        // result has to be tested before the content is handed over.
        if (unzCloseCurrentFile(_zip) != UNZ_OK)
            throw ErreurSimple(QStringLiteral("entrée endommagée (CRC) : ") + nom);
        return contenu;
    }

    // What `lecture` makes of the entry read as a stream (a large sheet is never held whole).
    template <typename Lecture>
    auto lireEnFlux(const QString& nom, Lecture&& lecture)
    {
        if (unzLocateFile(_zip, nom.toUtf8().constData(), 1) != UNZ_OK)
            throw ErreurSimple(QStringLiteral("entrée absente : ") + nom);
        if (unzOpenCurrentFile(_zip) != UNZ_OK)
            throw ErreurSimple(QStringLiteral("entrée illisible : ") + nom);
        try {
            // Built inside the `try`, so it is destroyed before the handler closes the entry it
            // reads from.
            FluxEntree flux(_zip, nom, _total);
            // The result is kept in a variable so that the stream can be checked before it is
            // returned. `lecture` must therefore return a value, which is why callers with nothing
            // to give return true.
            auto resultat = lecture(flux);
            flux.verifier();
            unzCloseCurrentFile(_zip);
            return resultat;
        } catch (...) {
            unzCloseCurrentFile(_zip);
            throw;
        }
    }

private:
    FluxMemoire _flux;
    unzFile _zip = nullptr;
    qint64 _total = 0;
};

// --- XML helpers ---

void verifierXml(const QXmlStreamReader& xml, const QString& entree)
{
    if (!xml.hasError())
        return;
    // A stream cut by a breached cap or damage reads as truncated XML: the stream's reason first.
    if (const auto* flux = dynamic_cast<const FluxEntree*>(xml.device()))
        flux->verifier();
    throw ErreurSimple(QStringLiteral("XML invalide dans %1 : %2").arg(entree, xml.errorString()));
}

// An attribute of the current element by its local name, as a view valid while the attributes
// are held (no copy: a sheet reads millions of cells).
QStringView attributVue(const QXmlStreamAttributes& attributs, QStringView nom)
{
    for (const QXmlStreamAttribute& a : attributs) {
        if (a.name() == nom)
            return a.value();
    }
    return {};
}

// Returns a copy, because the attributes are a temporary that ends with the loop. A missing
// attribute gives a null string, which the callers' `isEmpty` and comparisons treat like an empty
// one.
QString attribut(const QXmlStreamReader& xml, QStringView nom)
{
    for (const QXmlStreamAttribute& a : xml.attributes()) {
        if (a.name() == nom)
            return a.value().toString();
    }
    return QString();
}

// A spreadsheet text with the format's "_xHHHH_" escapes undone: each stands for the UTF-16 unit
// HHHH (control characters such as a line's CR, and "_x005F_" for an underscore that would
// otherwise start one).
QString decoderEchappementsXlsx(const QString& texte)
{
    if (!texte.contains(QLatin1String("_x")))
        return texte;
    QString decode;
    decode.reserve(texte.size());
    qsizetype i = 0;
    while (i < texte.size()) {
        // An escape takes seven characters, hence the test on `i + 6`. "_x005F_x000D_" gives an
        // underscore for its first seven, then "x000D_" is copied as it is, so the result is the
        // literal "_x000D_". The output is not scanned again, which is what makes that work.
        if (texte.at(i) == u'_' && i + 6 < texte.size() && texte.at(i + 1) == u'x' && texte.at(i + 6) == u'_') {
            const QStringView chiffres = QStringView(texte).mid(i + 2, 4);
            const bool hexadecimal = std::all_of(chiffres.begin(), chiffres.end(), [](QChar c) {
                return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
            });
            if (hexadecimal) {
                decode.append(QChar(chiffres.toUShort(nullptr, 16)));
                i += 7;
                continue;
            }
        }
        decode.append(texte.at(i));
        ++i;
    }
    return decode;
}

// The text of the current element's <t> descendants, phonetic runs left out, gathered token by
// token (the reader's own gathering of nested text recurses once per element); the reader ends
// on the element's end. At most `caracteresMax` characters are gathered.
QString lireTexteRiche(QXmlStreamReader& xml, qint64 caracteresMax)
{
    // The reader must stand on the start of the enclosing element, such as <si> or <is>. With
    // <si><r><t>ab</t></r></si>, <r> is at depth 1 and <t> at depth 2; their ends bring the depth
    // back to 0, and </si> then stops the loop. An XML error also stops it, with partial text, so
    // the caller must still run `verifierXml`.
    QString texte;
    int profondeur = 0;                // elements open under the current one
    int profondeurPhonetique = 0;      // <rPh> open: left out
    int profondeurTexte = 0;           // the depth of the <t> open, 0 outside any
    while (!xml.atEnd()) {
        const auto jeton = xml.readNext();
        if (jeton == QXmlStreamReader::StartElement) {
            if (++profondeur > LectureXlsx::profondeurTexteMax)
                throw LectureXlsx::TexteTropImbrique(
                    QStringLiteral("texte imbriqué sur plus de %1 niveaux").arg(LectureXlsx::profondeurTexteMax));
            // Inside a <t> the names of nested elements are not looked at, though their depth
            // still counts. The end branch applies the same condition, so the phonetic count stays
            // balanced.
            if (profondeurTexte != 0)
                continue;
            if (xml.name() == u"rPh")
                ++profondeurPhonetique;
            else if (xml.name() == u"t" && profondeurPhonetique == 0)
                profondeurTexte = profondeur;
        } else if (jeton == QXmlStreamReader::EndElement) {
            if (profondeur == 0)
                break;
            if (profondeur == profondeurTexte)
                profondeurTexte = 0;
            else if (profondeurTexte == 0 && xml.name() == u"rPh")
                --profondeurPhonetique;
            --profondeur;
        } else if (profondeurTexte != 0 && (jeton == QXmlStreamReader::Characters || jeton == QXmlStreamReader::EntityReference)) {
            // `caracteresMax` is what the caller still allows, whereas the message quotes the
            // limit of the whole sheet. Escapes are undone after this count, which can only
            // shorten the text.
            if (texte.size() + xml.text().size() > caracteresMax)
                throw FeuilleTropGrande(
                    QStringLiteral("plus de %1 caractères de texte dans la feuille").arg(LimitesClasseur::caracteresTexteMax));
            texte += xml.text();
        }
    }
    return decoderEchappementsXlsx(texte);
}

// "xl/worksheets/sheet1.xml" from a relationship target, relative to "xl/" or absolute.
QString cheminCible(const QString& cible)
{
    if (cible.startsWith(u'/'))
        return cible.mid(1);
    QStringList parties = QStringLiteral("xl").split(u'/');
    for (const QString& p : cible.split(u'/')) {
        if (p == QLatin1String(".."))
            parties.removeLast();
        else if (!p.isEmpty() && p != QLatin1String("."))
            parties.append(p);
        // Tested after each part, so `removeLast` never meets an empty list.
        if (parties.isEmpty())
            throw ErreurSimple(QStringLiteral("cible de relation invalide : ") + cible);
    }
    return parties.join(u'/');
}

// The two lists are filled together, one entry for each <sheet>, so the same index gives a sheet's
// name and its relationship id. The first entry is the sheet that gets decoded.
struct Classement {
    QStringList noms;
    QStringList idsRelations;
    bool date1904 = false;
};

Classement lireWorkbook(const QByteArray& contenu)
{
    Classement c;
    QXmlStreamReader xml(contenu);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"workbookPr") {
            const QString v = attribut(xml, u"date1904");
            c.date1904 = v == QLatin1String("1") || v == QLatin1String("true");
        } else if (xml.name() == u"sheet") {
            c.noms.append(attribut(xml, u"name"));
            // Attributes are matched without their prefix, so "r:id" is found here as "id".
            c.idsRelations.append(attribut(xml, u"id"));
        }
    }
    verifierXml(xml, QStringLiteral("workbook.xml"));
    return c;
}

// Paths are archive entry names as `cheminCible` builds them. An empty `chaines` or `styles` means
// that no relationship declared it, and `lire` then falls back on the usual path.
struct Relations {
    QHash<QString, QString> cibles;   // id → path in the archive
    QString chaines;                  // the shared strings' path, when declared
    QString styles;
};

Relations lireRelations(const QByteArray& contenu)
{
    Relations r;
    QXmlStreamReader xml(contenu);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"Relationship")
            continue;
        // An external target is not an entry of the archive, so it must not go through
        // `cheminCible`, which could reject it and the workbook with it.
        if (attribut(xml, u"TargetMode") == QLatin1String("External"))
            continue;
        const QString chemin = cheminCible(attribut(xml, u"Target"));
        const QString type = attribut(xml, u"Type");
        r.cibles.insert(attribut(xml, u"Id"), chemin);
        // The type is a full URI whose beginning can differ between workbooks, so its ending alone
        // is compared.
        if (type.endsWith(QLatin1String("/sharedStrings")))
            r.chaines = chemin;
        else if (type.endsWith(QLatin1String("/styles")))
            r.styles = chemin;
    }
    verifierXml(xml, QStringLiteral("workbook.xml.rels"));
    return r;
}

// The shared strings, kept as the sheet's first texts (string i is text i). More strings than
// the cells a sheet may hold could serve no cell.
void lireChainesPartagees(QIODevice& contenu, FeuilleClasseur& feuille, qint64 cellulesMax)
{
    QXmlStreamReader xml(&contenu);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si") {
            if (feuille.nombreTextes() >= cellulesMax)
                throw FeuilleTropGrande(QStringLiteral("plus de %1 chaînes partagées").arg(cellulesMax));
            // An empty string is passed on too: cells refer to strings by position, and skipping
            // one would shift those after it.
            feuille.ajouterTexte(lireTexteRiche(xml, feuille.caracteresRestants()));
        }
    }
    verifierXml(xml, QStringLiteral("sharedStrings.xml"));
}

// What a number format shows: a date, a time or both for a serial date; decimal places for a
// plain number (a whole value the sheet shows as "3.0" is a floating-point cell).
struct FormatDate {
    bool date = false;
    bool heure = false;
    bool decimales = false;
};

// Scans the code once and gathers flags from all its sections. "0.00" sets `decimales`,
// "dd/mm/yyyy" sets `date`, and "yyyy-mm-dd hh:mm" sets both `date` and `heure`. Quoted text is
// skipped, so the m in 0" m" does not make a date.
FormatDate analyserCodeFormat(const QString& code)
{
    FormatDate f;
    bool entreGuillemets = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (entreGuillemets) {
            entreGuillemets = c != u'"';
            continue;
        }
        if (c == u'"') {
            entreGuillemets = true;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;   // the next character is shown as it is (or is padding)
        } else if (c == u'[') {
            // [h], [mm] and [ss] are elapsed times; [Red] or [$-409] say nothing of dates.
            const qsizetype fin = code.indexOf(u']', i);
            const QString dedans = code.mid(i + 1, fin < 0 ? -1 : fin - i - 1).toLower();
            if (!dedans.isEmpty() && (dedans.at(0) == u'h' || dedans.at(0) == u'm' || dedans.at(0) == u's') &&
                dedans.count(dedans.at(0)) == dedans.size())
                f.heure = true;
            // Jumps to the closing bracket, and the loop steps past it. Without one, the rest of
            // the code is taken as the bracket's content and the scan ends.
            i = fin < 0 ? code.size() : fin;
        } else if (c == u'.' && i + 1 < code.size() && (code.at(i + 1) == u'0' || code.at(i + 1) == u'#')) {
            f.decimales = true;
        } else {
            const QChar m = c.toLower();
            if (m == u'y' || m == u'd')
                f.date = true;
            else if (m == u'h' || m == u's')
                f.heure = true;
            else if (m == u'm')
                f.date = f.date || !f.heure;
        }
    }
    return f;
}

// Covers the format ids a workbook may use without declaring a code for them. An id not listed
// sets no flag, so the value is then judged by its written form.
FormatDate formatIntegre(int id)
{
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) || (id >= 50 && id <= 58))
        return {true, false};
    if (id == 22)
        return {true, true};
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 33) || (id >= 45 && id <= 47))
        return {false, true};
    if (id == 2 || id == 4 || id == 7 || id == 8 || id == 10 || id == 11 || id == 39 || id == 40 || id == 43 || id == 44)
        return {false, false, true};
    return {};
}

// Style index → what its number format shows.
QList<FormatDate> lireStyles(const QByteArray& contenu)
{
    // The codes the workbook declares, by id. They win over the built-in meaning, and they must
    // come before the <cellXfs> list, because each style is resolved as soon as it is read.
    QHash<int, FormatDate> formats;
    QList<FormatDate> styles;
    QXmlStreamReader xml(contenu);
    bool dansCellXfs = false;
    while (!xml.atEnd()) {
        const auto jeton = xml.readNext();
        if (jeton == QXmlStreamReader::StartElement) {
            if (xml.name() == u"numFmt") {
                formats.insert(attribut(xml, u"numFmtId").toInt(), analyserCodeFormat(attribut(xml, u"formatCode")));
            } else if (xml.name() == u"cellXfs") {
                dansCellXfs = true;
            } else if (xml.name() == u"xf" && dansCellXfs) {
                const int id = attribut(xml, u"numFmtId").toInt();
                styles.append(formats.contains(id) ? formats.value(id) : formatIntegre(id));
            }
        } else if (jeton == QXmlStreamReader::EndElement && xml.name() == u"cellXfs") {
            dansCellXfs = false;
        }
    }
    verifierXml(xml, QStringLiteral("styles.xml"));
    return styles;
}

// "BC12" → column 54, row 11 (both from 0); throws beyond the sheet limits.
std::pair<int, int> lireReference(QStringView reference)
{
    qint64 colonne = 0;
    qsizetype i = 0;
    while (i < reference.size() && reference.at(i).isLetter()) {
        const char16_t c = reference.at(i).toUpper().unicode();
        if (c < u'A' || c > u'Z')
            throw ErreurSimple(QStringLiteral("référence de cellule invalide"));
        // Base 26 with digits from 1 to 26: for "BC", B gives 2, then C gives 2 * 26 + 3 = 55,
        // returned as 54. The test against the limit at every letter keeps a long run of letters
        // from overflowing.
        colonne = colonne * 26 + (c - u'A' + 1);
        if (colonne > LimitesClasseur::colonnesMax)
            throw ErreurSimple(QStringLiteral("colonne hors des limites de la feuille"));
        ++i;
    }
    bool ok = false;
    const qint64 ligne = reference.mid(i).toLongLong(&ok);
    if (colonne == 0 || !ok || ligne < 1 || ligne > LimitesClasseur::lignesMax)
        throw ErreurSimple(QStringLiteral("référence de cellule invalide"));
    return {static_cast<int>(colonne - 1), static_cast<int>(ligne - 1)};
}

// A serial date of the workbook as a date and a time of day (to the nearest second).
std::optional<std::pair<QDate, QTime>> dateDepuisSerie(double serie, bool date1904)
{
    // Also makes the casts below valid. The caller then keeps the value as a plain number, so
    // nothing is lost from the cell.
    if (!std::isfinite(serie) || serie < 0 || serie > 2958466.0)
        return std::nullopt;
    qint64 jours = static_cast<qint64>(std::floor(serie));
    qint64 secondes = std::llround((serie - static_cast<double>(jours)) * 86400.0);
    // Rounding can reach a full day: 1.999999 leaves 86399.91 seconds, rounded to 86400, which
    // becomes day 2 at 00:00:00. Without the carry, `QTime` would wrap to midnight and the date
    // would stay a day behind.
    if (secondes >= 86400) {
        ++jours;
        secondes -= 86400;
    }
    QDate date;
    if (date1904)
        date = QDate(1904, 1, 1).addDays(jours);
    else if (jours < 60)   // the format's 1900 calendar counts a 29 February that never was
        date = QDate(1899, 12, 31).addDays(jours);
    else
        date = QDate(1899, 12, 30).addDays(jours);
    return std::make_pair(date, QTime(0, 0).addSecs(static_cast<int>(secondes)));
}

// Tries a date, then an integer, then a real, and keeps the raw text if none fits. "3" gives the
// integer 3, but a real when the format shows decimals; "3.0" and "3E2" are real by their form. A
// whole number too large for 64 bits fails `toLongLong` and is kept as a real.
CelluleClasseur celluleNombre(const QString& v, const FormatDate& format, bool date1904)
{
    CelluleClasseur c;
    const QString t = v.trimmed();
    bool ok = false;
    const bool formeEntiere = !t.contains(u'.') && !t.contains(u'e') && !t.contains(u'E');
    if (format.date || format.heure) {
        const double serie = t.toDouble(&ok);
        const auto dateHeure = ok ? dateDepuisSerie(serie, date1904) : std::nullopt;
        if (dateHeure) {
            if (format.date && format.heure) {
                c.genre = CelluleClasseur::Genre::dateHeure;
                c.date = dateHeure->first;
                c.heure = dateHeure->second;
            } else if (format.date) {
                c.genre = CelluleClasseur::Genre::date;
                c.date = dateHeure->first;
            } else {
                // A time without a date is stored as text: 0.5 becomes "12:00:00".
                c.genre = CelluleClasseur::Genre::autre;
                c.texte = dateHeure->second.toString(QStringLiteral("HH:mm:ss"));
            }
            return c;
        }
    }
    if (formeEntiere && !format.decimales) {
        c.entier = t.toLongLong(&ok);
        if (ok) {
            c.genre = CelluleClasseur::Genre::entier;
            return c;
        }
    }
    c.reel = t.toDouble(&ok);
    if (ok) {
        c.genre = CelluleClasseur::Genre::reel;
        return c;
    }
    c.genre = CelluleClasseur::Genre::autre;
    c.texte = t;
    return c;
}

CelluleClasseur celluleDateIso(const QString& v)
{
    CelluleClasseur c;
    const QString t = v.trimmed();
    if (t.contains(u'T')) {
        const QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
        if (dt.isValid()) {
            c.genre = CelluleClasseur::Genre::dateHeure;
            c.date = dt.date();
            // Rebuilt without its milliseconds, so that it holds whole seconds like the times
            // taken from serial dates.
            c.heure = QTime(dt.time().hour(), dt.time().minute(), dt.time().second());
            return c;
        }
    } else {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        if (d.isValid()) {
            c.genre = CelluleClasseur::Genre::date;
            c.date = d;
            return c;
        }
    }
    // Text that does not parse as a date is kept as it was written, without an error.
    c.genre = CelluleClasseur::Genre::autre;
    c.texte = t;
    return c;
}

struct Contexte {
    // Taken after the shared strings are read and before any cell adds a text of its own, so it
    // bounds exactly the indices a cell may refer to.
    qsizetype nombreChaines = 0;
    QList<FormatDate> styles;
    bool date1904 = false;
};

// The text of a <v> element, which holds no element, gathered up to `caracteresMax` characters;
// the reader ends on </v>.
QString lireValeur(QXmlStreamReader& xml, qint64 caracteresMax)
{
    QString texte;
    while (!xml.atEnd()) {
        const auto jeton = xml.readNext();
        // Since a nested element is refused just below, the first end met is that of <v> itself.
        if (jeton == QXmlStreamReader::EndElement)
            break;
        if (jeton == QXmlStreamReader::StartElement)
            throw ErreurSimple(QStringLiteral("élément inattendu dans une valeur de cellule"));
        if (jeton == QXmlStreamReader::Characters || jeton == QXmlStreamReader::EntityReference) {
            if (texte.size() + xml.text().size() > caracteresMax)
                throw FeuilleTropGrande(
                    QStringLiteral("plus de %1 caractères de texte dans la feuille").arg(LimitesClasseur::caracteresTexteMax));
            texte += xml.text();
        }
    }
    return texte;
}

// A cell read: its value, or the index of the shared string it shows.
struct CelluleLue {
    // Left at its default when `chaine` is set; `lireFeuille` then reads the index alone.
    CelluleClasseur valeur;
    std::optional<qint32> chaine;
};

// One <c> element: its cell, or none when it holds no value. The reader ends on </c>.
std::optional<CelluleLue> lireCellule(QXmlStreamReader& xml, const Contexte& contexte, qint64 caracteresMax)
{
    // Held in a variable because the views taken from it are used after the call, and moving the
    // reader on replaces the current element's attributes.
    const QXmlStreamAttributes attributs = xml.attributes();
    const QString type = attributVue(attributs, u"t").toString();
    bool styleLu = false;
    const int indexStyle = attributVue(attributs, u"s").toInt(&styleLu);
    std::optional<QString> valeur;
    std::optional<QString> texteEnLigne;
    while (!xml.atEnd()) {
        const auto jeton = xml.readNext();
        if (jeton == QXmlStreamReader::StartElement) {
            if (xml.name() == u"v")
                valeur = lireValeur(xml, caracteresMax);
            else if (xml.name() == u"is")
                texteEnLigne = lireTexteRiche(xml, caracteresMax);
            else
                xml.skipCurrentElement();
        } else if (jeton == QXmlStreamReader::EndElement && xml.name() == u"c") {
            break;
        }
    }
    // Must come before the values are used: a cut stream leaves the loop with a value that may be
    // truncated but still look valid.
    verifierXml(xml, QStringLiteral("feuille"));
    CelluleClasseur c;
    if (type == QLatin1String("inlineStr")) {
        if (!texteEnLigne)
            return std::nullopt;
        // Here and for "str", `genre` keeps the default of `CelluleClasseur`. The escapes of
        // inline text were already undone by `lireTexteRiche`, whereas "str" comes from <v> and is
        // decoded below.
        c.texte = *texteEnLigne;
        return CelluleLue{c, std::nullopt};
    }
    if (!valeur)
        return std::nullopt;
    if (type == QLatin1String("s")) {
        bool ok = false;
        const qint64 index = valeur->trimmed().toLongLong(&ok);
        // A bad index refuses the workbook, as the cell would otherwise show the wrong text or
        // none.
        if (!ok || index < 0 || index >= contexte.nombreChaines)
            throw ErreurSimple(QStringLiteral("chaîne partagée absente : ") + *valeur);
        return CelluleLue{c, static_cast<qint32>(index)};
    }
    if (type == QLatin1String("str")) {
        c.texte = decoderEchappementsXlsx(*valeur);
        return CelluleLue{c, std::nullopt};
    }
    if (type == QLatin1String("b")) {
        c.genre = CelluleClasseur::Genre::booleen;
        const QString v = valeur->trimmed();
        c.booleen = v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        return CelluleLue{c, std::nullopt};
    }
    if (type == QLatin1String("e")) {
        c.genre = CelluleClasseur::Genre::autre;
        c.texte = *valeur;
        return CelluleLue{c, std::nullopt};
    }
    if (type == QLatin1String("d"))
        return CelluleLue{celluleDateIso(*valeur), std::nullopt};
    if (!type.isEmpty() && type != QLatin1String("n"))
        throw ErreurSimple(QStringLiteral("type de cellule inconnu : ") + type);
    // A missing, unreadable or out-of-range style is not an error: the number is read without any
    // format.
    const FormatDate format = styleLu && indexStyle >= 0 && indexStyle < contexte.styles.size()
                                  ? contexte.styles.at(indexStyle)
                                  : FormatDate{};
    return CelluleLue{celluleNombre(*valeur, format, contexte.date1904), std::nullopt};
}

// Every cell element is counted as it is read, and the bound refuses the sheet before more are
// kept; a cell whose text is empty reads as a missing one and is not kept. The sheet holds the
// shared strings already.
void lireFeuille(QIODevice& contenu, FeuilleClasseur& feuille, const Contexte& contexte, qint64 cellulesMax)
{
    QXmlStreamReader xml(&contenu);
    // Both positions start at -1 because a row or a cell without a reference takes the one after
    // the last. In <row r="3"> the cell "B3" goes to row 2, column 1, and a following <c> without
    // reference to row 2, column 2.
    int ligne = -1;
    int colonne = -1;
    qint64 cellules = 0;
    while (!xml.atEnd()) {
        const auto jeton = xml.readNext();
        if (jeton != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"row") {
            const QXmlStreamAttributes attributs = xml.attributes();
            const QStringView r = attributVue(attributs, u"r");
            if (r.isEmpty()) {
                ++ligne;
            } else {
                bool ok = false;
                const qint64 n = r.toLongLong(&ok);
                if (!ok || n < 1 || n > LimitesClasseur::lignesMax)
                    throw ErreurSimple(QStringLiteral("numéro de ligne invalide : ") + r.toString());
                ligne = static_cast<int>(n - 1);
            }
            // Can only be reached by counting, since an explicit row number was checked above.
            if (ligne >= LimitesClasseur::lignesMax)
                throw ErreurSimple(QStringLiteral("ligne hors des limites de la feuille"));
            colonne = -1;
        } else if (xml.name() == u"c") {
            // Counted before the cell is decoded, so empty cells use up the bound as well and a
            // sheet full of them cannot run on without limit.
            if (++cellules > cellulesMax)
                throw FeuilleTropGrande(QStringLiteral("plus de %1 cellules dans la feuille").arg(cellulesMax));
            const QXmlStreamAttributes attributs = xml.attributes();
            const QStringView r = attributVue(attributs, u"r");
            int ligneCellule = std::max(ligne, 0);
            if (r.isEmpty()) {
                ++colonne;
            } else {
                const auto [c, l] = lireReference(r);
                colonne = c;
                // The cell's own reference wins over the number of the row that contains it.
                ligneCellule = l;
            }
            if (colonne >= LimitesClasseur::colonnesMax)
                throw ErreurSimple(QStringLiteral("colonne hors des limites de la feuille"));
            const std::optional<CelluleLue> cellule = lireCellule(xml, contexte, feuille.caracteresRestants());
            if (!cellule)
                continue;
            if (cellule->chaine)
                feuille.ajouterTexte(ligneCellule, colonne, *cellule->chaine);
            else
                feuille.ajouter(ligneCellule, colonne, cellule->valeur);
        }
    }
    verifierXml(xml, feuille.nom);
    // Left to the end because references may place cells in any order.
    feuille.ordonner();
}

} // namespace

namespace LectureXlsx {

// `octets` is only borrowed while the call lasts. A workbook with no sheet, or whose first sheet
// has no entry in the archive, is returned without cells instead of raising an error.
Classeur lire(const QByteArray& octets, qint64 cellulesMax)
{
    ArchiveZip archive(octets);
    const Classement classement = lireWorkbook(archive.lire(QStringLiteral("xl/workbook.xml")));
    const Relations relations = lireRelations(archive.lire(QStringLiteral("xl/_rels/workbook.xml.rels")));

    Classeur classeur;
    classeur.nomsFeuilles = classement.noms;
    if (classement.noms.isEmpty())
        return classeur;

    FeuilleClasseur feuille;
    feuille.nom = classement.noms.constFirst();
    Contexte contexte;
    contexte.date1904 = classement.date1904;
    const QString chemins = relations.chaines.isEmpty() ? QStringLiteral("xl/sharedStrings.xml") : relations.chaines;
    // Strings and styles are optional parts: when the entry is absent, the count stays 0 or the
    // style list stays empty, and the sheet is still read.
    if (archive.contient(chemins))
        archive.lireEnFlux(chemins, [&](QIODevice& flux) {
            lireChainesPartagees(flux, feuille, cellulesMax);
            return true;
        });
    contexte.nombreChaines = feuille.nombreTextes();
    const QString cheminStyles = relations.styles.isEmpty() ? QStringLiteral("xl/styles.xml") : relations.styles;
    if (archive.contient(cheminStyles))
        contexte.styles = lireStyles(archive.lire(cheminStyles));

    // `constFirst` is valid because the list of names was found non-empty and the ids are appended
    // alongside it. An unknown id gives an empty path, handled just below.
    const QString cible = relations.cibles.value(classement.idsRelations.constFirst());
    if (cible.isEmpty() || !archive.contient(cible))
        return classeur;
    archive.lireEnFlux(cible, [&](QIODevice& flux) {
        lireFeuille(flux, feuille, contexte, cellulesMax);
        return true;
    });
    // Moved only once the stream was read and checked, so a failure never yields a half-filled
    // sheet.
    classeur.premiereFeuille = std::move(feuille);
    return classeur;
}

} // namespace LectureXlsx
