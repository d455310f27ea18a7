/*
 * Reads a legacy workbook in two passes and merges them. First the bytes are checked in this
 * process: DocumentCompose extracts the workbook stream by its sector chains, then
 * EnregistrementsXls walks its records, checks their lengths and collects the cached formula
 * results. Only then does a separate process, bounded in time and usually in memory, read the same
 * path, and lireSortie decodes what it wrote into a Classeur. poserFormules adds the formula
 * results, which that output lacks, and the sheet is put in order last. Failures leave as
 * exceptions, so a caller gets a whole Classeur or none.
 */
#include "services/utils/lecture_xls.h"

#include "config/exceptions.h"
#include "services/utils/protocole_lecture_xls.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>
#include <bit>
#include <chrono>
#include <cmath>
#include <sys/resource.h>

namespace {

// The reader process's time and address space: a workbook of 10 million cells reads in seconds
// and well within.
constexpr std::chrono::seconds delaiLecture{30};
// 2 shifted by 30 is 2 GiB. It bounds address space rather than memory in use, so mapped libraries
// count too.
constexpr rlim_t memoireProcessusMax = rlim_t(2) << 30;

// --- What the library trusts, checked first: the workbook stream of the compound document and
// the lengths of its records ---

quint32 lire32(const QByteArray& octets, qsizetype position)
{
    // The position often comes from the file itself, so the bound is tested at each read and a
    // short file ends in an exception instead of a read past the buffer.
    if (position < 0 || position + 4 > octets.size())
        throw ErreurSimple(QStringLiteral("classeur XLS tronqué"));
    return qFromLittleEndian<quint32>(octets.constData() + position);
}

quint16 lire16(const QByteArray& octets, qsizetype position)
{
    if (position < 0 || position + 2 > octets.size())
        throw ErreurSimple(QStringLiteral("classeur XLS tronqué"));
    return qFromLittleEndian<quint16>(octets.constData() + position);
}

// A compound document read as its sectors chain: every sector number, chain and size is checked
// against the file before it is followed.
class DocumentCompose {
public:
    // Builds what flux needs, in an order that matters: the sector size first, since position and
    // nombreSecteurs depend on it, then the list of sectors holding the allocation table, then the
    // table itself, and last the directory, which is already read by following a chain in that
    // table.
    explicit DocumentCompose(const QByteArray& octets) : _octets(octets)
    {
        // The size is stored as a power of two: 9 gives 512 bytes and 12 gives 4096. Other shifts
        // are refused before the value is used as a divisor.
        const quint16 decalage = lire16(octets, 30);
        if (decalage != 9 && decalage != 12)
            throw ErreurSimple(QStringLiteral("document composé : taille de secteur invalide"));
        _tailleSecteur = qsizetype(1) << decalage;
        // 2 to the power 6 is the 64 bytes that fluxMini counts with as a constant.
        if (lire16(octets, 32) != 6)
            throw ErreurSimple(QStringLiteral("document composé : taille de mini-secteur invalide"));
        _seuilMini = lire32(octets, 56);

        // The allocation table's sectors: 109 in the header, then the chain of extra sectors.
        const quint32 secteursTable = lire32(octets, 44);
        // This bound also limits the two loops below, which stop once the list holds secteursTable
        // entries, so a wild count cannot make them grow the list beyond the number of sectors in
        // the file.
        if (secteursTable > nombreSecteurs())
            throw ErreurSimple(QStringLiteral("document composé : table d'allocation plus grande que le fichier"));
        QList<quint32> secteurs;
        for (int i = 0; i < 109 && static_cast<quint32>(secteurs.size()) < secteursTable; ++i)
            secteurs.append(lire32(octets, 76 + 4 * i));
        quint32 suivant = lire32(octets, 68);
        const qsizetype parSecteur = _tailleSecteur / 4;
        // Each extra sector holds table sector numbers and, in its last entry, the number of the
        // next extra sector: 127 numbers and one link with 512-byte sectors. Every pass adds at
        // least one entry, so a chain that loops still ends at secteursTable.
        while (static_cast<quint32>(secteurs.size()) < secteursTable) {
            if (suivant >= nombreSecteurs())
                throw ErreurSimple(QStringLiteral("document composé : table d'allocation incomplète"));
            const qsizetype debut = position(suivant);
            for (qsizetype i = 0; i < parSecteur - 1 && static_cast<quint32>(secteurs.size()) < secteursTable; ++i)
                secteurs.append(lire32(octets, debut + 4 * i));
            suivant = lire32(octets, debut + 4 * (parSecteur - 1));
        }
        // The entries are laid end to end, so that _table.at(n) is the sector that follows sector
        // n. With 512-byte sectors, the second table sector starts at entry 128.
        for (const quint32 secteur : secteurs) {
            const qsizetype debut = position(secteur);
            for (qsizetype i = 0; i < parSecteur; ++i)
                _table.append(lire32(octets, debut + 4 * i));
        }
        _repertoire = suivre(lire32(octets, 48), _table, [this](quint32 s) { return secteur(s); });
    }

    // The named stream's bytes ("Workbook", or "Book" for the older workbooks); none when absent.
    std::optional<QByteArray> flux(const QStringList& noms) const
    {
        // The directory is an array of 128-byte entries, and the first stream bearing one of the
        // names wins, whatever the order of `noms`.
        for (qsizetype e = 0; e + 128 <= _repertoire.size(); e += 128) {
            // The length is in bytes and counts the closing null: "Workbook" is stored as 18, and
            // 18 / 2 - 1 gives 8 characters. The limit of 64 keeps the name inside the first 64
            // bytes of its entry.
            const quint16 longueurNom = lire16(_repertoire, e + 64);
            if (_repertoire.at(e + 66) != 2 || longueurNom < 2 || longueurNom > 64)
                continue;
            const QString nom = QString::fromUtf16(reinterpret_cast<const char16_t*>(_repertoire.constData() + e),
                                                   longueurNom / 2 - 1);
            if (!noms.contains(nom, Qt::CaseInsensitive))
                continue;
            const quint32 debut = lire32(_repertoire, e + 116);
            const quint32 taille = lire32(_repertoire, e + 120);
            // The size decides where the start number points: below the threshold it is a 64-byte
            // sector of the root's stream, otherwise an ordinary sector. Read through the wrong
            // table, it would follow an unrelated chain.
            QByteArray octets = taille < _seuilMini ? fluxMini(debut) : suivre(debut, _table, [this](quint32 s) {
                return secteur(s);
            });
            // A chain yields whole sectors, so it may be longer than the stream but not shorter:
            // 5000 bytes in 512-byte sectors arrive as 5120 and are cut back to 5000.
            if (octets.size() < static_cast<qsizetype>(taille))
                throw ErreurSimple(QStringLiteral("document composé : flux plus court que sa taille"));
            octets.truncate(taille);
            return octets;
        }
        return std::nullopt;
    }

private:
    quint32 nombreSecteurs() const
    {
        // The header takes the place of one sector, hence the minus one: a 5120-byte file with
        // 512-byte sectors has nine, numbered 0 to 8. A partial sector at the end is not counted,
        // and a file shorter than a sector gives 0.
        return static_cast<quint32>(std::max<qsizetype>(_octets.size() / _tailleSecteur - 1, 0));
    }

    qsizetype position(quint32 numero) const
    {
        if (numero >= nombreSecteurs())
            throw ErreurSimple(QStringLiteral("document composé : secteur hors du fichier"));
        // Sector 0 starts right after the header, at offset 512 for 512-byte sectors. The number
        // is widened before the multiplication, which would otherwise wrap in 32 bits.
        return (static_cast<qsizetype>(numero) + 1) * _tailleSecteur;
    }

    QByteArrayView secteur(quint32 numero) const
    {
        // A view into _octets, without a copy: suivre appends the bytes at once.
        return QByteArrayView(_octets.constData() + position(numero), _tailleSecteur);
    }

    // The chain from `premier` in `table`, each link within the table and no longer than it
    // (a loop is a damaged file).
    template <typename Lecture>
    QByteArray suivre(quint32 premier, const QList<quint32>& table, Lecture&& lecture) const
    {
        QByteArray octets;
        quint32 courant = premier;
        qsizetype maillons = 0;
        // Numbers from 0xFFFFFFFA up are markers, not sectors. Only 0xFFFFFFFE ends a chain
        // properly; the others are refused after the loop. A chain that starts on the end marker
        // gives no bytes and no error.
        while (courant < 0xFFFFFFFAu) {
            // A chain without a loop visits each table entry at most once, so more links than
            // entries proves a loop.
            if (courant >= static_cast<quint32>(table.size()) || ++maillons > table.size())
                throw ErreurSimple(QStringLiteral("document composé : chaîne de secteurs invalide"));
            octets.append(lecture(courant));
            courant = table.at(courant);
        }
        if (courant != 0xFFFFFFFEu)
            throw ErreurSimple(QStringLiteral("document composé : chaîne de secteurs invalide"));
        return octets;
    }

    // A small stream lies in 64-byte sectors of the root entry's stream.
    QByteArray fluxMini(quint32 premier) const
    {
        // The small sectors have an allocation table of their own, itself stored as an ordinary
        // chain. It has the same form as _table, so suivre serves for both, with a different way
        // to fetch a sector.
        const QByteArray tableMini = suivre(lire32(_octets, 60), _table, [this](quint32 s) { return secteur(s); });
        QList<quint32> table;
        for (qsizetype i = 0; i + 4 <= tableMini.size(); i += 4)
            table.append(lire32(tableMini, i));
        // The first directory entry must be the root (type 5), as its start sector leads to the
        // stream that holds all the small sectors.
        if (_repertoire.size() < 128 || _repertoire.at(66) != 5)
            throw ErreurSimple(QStringLiteral("document composé : entrée racine absente"));
        const QByteArray mini = suivre(lire32(_repertoire, 116), _table, [this](quint32 s) { return secteur(s); });
        return suivre(premier, table, [&mini](quint32 s) {
            // Small sectors are counted from the start of that stream, with no header to skip:
            // number 3 covers bytes 192 to 255.
            const qsizetype debut = static_cast<qsizetype>(s) * 64;
            if (debut + 64 > mini.size())
                throw ErreurSimple(QStringLiteral("document composé : mini-secteur hors du flux"));
            return QByteArrayView(mini.constData() + debut, 64);
        });
    }

    // A reference, not a copy: the file's bytes must outlive this object. What flux returns is a
    // copy of its own and may outlive both.
    const QByteArray& _octets;
    qsizetype _tailleSecteur = 512;
    quint32 _seuilMini = 4096;
    QList<quint32> _table;
    QByteArray _repertoire;
};

// A formula's result as the workbook caches it, at its cell of the first sheet.
struct ResultatFormule {
    // Row and column count from 0, as the record stores them.
    int ligne = 0;
    int colonne = 0;
    CelluleClasseur valeur;
    bool vide = false;   // an empty text
};

// A whole number reads as the integer it is, as the XLSX reader gives it.
CelluleClasseur celluleNombreXls(double x)
{
    CelluleClasseur c;
    // The bound is 2 to the power 53: below it each whole double stands for exactly one integer,
    // so the conversion loses nothing. 42.0 becomes the integer 42, while 0.5, larger values,
    // infinities and NaN stay reals.
    if (std::isfinite(x) && x == std::trunc(x) && std::abs(x) < 9007199254740992.0) {
        c.genre = CelluleClasseur::Genre::entier;
        c.entier = static_cast<qint64>(x);
    } else {
        c.genre = CelluleClasseur::Genre::reel;
        c.reel = x;
    }
    return c;
}

// Gives the text a spreadsheet shows for the error. An unknown code refuses the workbook rather
// than put an invented text in the cell.
QString texteErreurFormule(quint8 code)
{
    switch (code) {
    case 0x00:
        return QStringLiteral("#NULL!");
    case 0x07:
        return QStringLiteral("#DIV/0!");
    case 0x0F:
        return QStringLiteral("#VALUE!");
    case 0x17:
        return QStringLiteral("#REF!");
    case 0x1D:
        return QStringLiteral("#NAME?");
    case 0x24:
        return QStringLiteral("#NUM!");
    case 0x2A:
        return QStringLiteral("#N/A");
    default:
        throw ErreurSimple(QStringLiteral("classeur XLS : erreur de formule inconnue (%1)").arg(code));
    }
}

// The workbook stream's records, walked once: every record within the stream and the format's
// record size, the strings the checks below name within their record, and the first sheet's
// formula results.
class EnregistrementsXls {
public:
    // Records the start of every record first, so that later steps can look ahead by index.
    // verifierTextes has to run before lireFormules: it sets the first sheet's name, offset and
    // format generation, which lireFormules and texteFormule rely on.
    explicit EnregistrementsXls(const QByteArray& flux) : _flux(flux)
    {
        // A record is a type and a length of two bytes each, then its data. The position advances
        // by at least 4 even on an empty record, so the walk ends; fewer than 4 bytes left over at
        // the end are ignored.
        for (qsizetype position = 0; position + 4 <= flux.size();) {
            const qsizetype longueur = lire16(flux, position + 2);
            if (longueur > tailleEnregistrementMax || position + 4 + longueur > flux.size())
                throw ErreurSimple(QStringLiteral("classeur XLS endommagé : enregistrement hors du flux"));
            _positions.append(position);
            position += 4 + longueur;
        }
        verifierTextes();
        lireFormules();
    }

    const QList<ResultatFormule>& formules() const { return _formules; }
    // The first sheet's name, as its BOUNDSHEET record gives it; none without a sheet.
    const std::optional<QString>& nomPremiereFeuille() const { return _nomPremiereFeuille; }

private:
    static constexpr quint16 bof = 0x0809;
    static constexpr quint16 eof = 0x000A;
    static constexpr quint16 format = 0x041E;
    static constexpr quint16 feuille = 0x0085;
    static constexpr quint16 texte = 0x0204;
    static constexpr quint16 formule = 0x0006;
    static constexpr quint16 chaineFormule = 0x0207;
    static constexpr quint16 suite = 0x003C;
    static constexpr qsizetype tailleEnregistrementMax = 8224;

    quint16 type(qsizetype i) const { return lire16(_flux, _positions.at(i)); }
    qsizetype longueur(qsizetype i) const { return lire16(_flux, _positions.at(i) + 2); }
    qsizetype donnees(qsizetype i) const { return _positions.at(i) + 4; }

    // Has to be called with the fixed part before a length or flag inside it is read, then with
    // the whole size that this length gives.
    static void dansEnregistrement(qsizetype besoin, qsizetype longueur)
    {
        if (besoin > longueur)
            throw ErreurSimple(QStringLiteral("classeur XLS endommagé : texte plus long que son enregistrement"));
    }
    // Bytes per character, from the lowest bit of the flag byte at that offset: 2 when it is set,
    // else 1.
    int largeur(qsizetype drapeaux) const { return (_flux.at(drapeaux) & 0x01) != 0 ? 2 : 1; }

    // Number formats, sheet names and text cells: the library copies them by the lengths given.
    void verifierTextes()
    {
        // Follows the version given by the latest BOF record, since text lengths and the width
        // flag lie differently in the older format. A BOF too short to hold a version leaves the
        // previous one in force.
        bool biff8 = true;
        for (qsizetype i = 0; i < _positions.size(); ++i) {
            const qsizetype n = longueur(i);
            const qsizetype d = donnees(i);
            switch (type(i)) {
            case bof:
                if (n >= 2)
                    biff8 = lire16(_flux, d) >= 0x0600;
                break;
            case format:
                if (biff8) {
                    dansEnregistrement(5, n);
                    // The length counts characters, not bytes: ten characters of two bytes need 5
                    // + 10 * 2 = 25 bytes of the record.
                    dansEnregistrement(5 + lire16(_flux, d + 2) * largeur(d + 4), n);
                } else {
                    dansEnregistrement(3, n);
                    dansEnregistrement(3 + static_cast<quint8>(_flux.at(d + 2)), n);
                }
                break;
            case feuille: {
                dansEnregistrement(biff8 ? 8 : 7, n);
                const qsizetype caracteres = static_cast<quint8>(_flux.at(d + 6));
                dansEnregistrement(biff8 ? 8 + caracteres * largeur(d + 7) : 7 + caracteres, n);
                // Only the first BOUNDSHEET record sets these. The format generation is kept with
                // them because the local flag may change at a later BOF.
                if (!_nomPremiereFeuille) {
                    _premiereFeuille = lire32(_flux, d);
                    _biff8 = biff8;
                    _nomPremiereFeuille = biff8 ? chaine(d + 8, caracteres, largeur(d + 7))
                                                : QString::fromLatin1(_flux.constData() + d + 7, caracteres);
                }
                break;
            }
            case texte: {
                // Six bytes come before the text length, then the length itself and, in the newer
                // format only, the width flag: 9 bytes against 8.
                dansEnregistrement(biff8 ? 9 : 8, n);
                const qsizetype caracteres = lire16(_flux, d + 6);
                dansEnregistrement(biff8 ? 9 + caracteres * largeur(d + 8) : 8 + caracteres, n);
                break;
            }
            default:
                break;
            }
        }
    }

    // The caller must have checked that the characters lie within the stream: the one-byte branch
    // makes no test of its own.
    QString chaine(qsizetype debut, qsizetype caracteres, int largeurCaractere) const
    {
        if (largeurCaractere == 1)
            return QString::fromLatin1(_flux.constData() + debut, caracteres);
        QString texte(caracteres, Qt::Uninitialized);
        // Read unit by unit, because the text may start at an odd offset, where a char16_t pointer
        // would be misaligned, and because lire16 settles the byte order.
        for (qsizetype k = 0; k < caracteres; ++k)
            texte[k] = QChar(lire16(_flux, debut + 2 * k));
        return texte;
    }

    // The cached result of every FORMULA record of the first sheet's substream (from its BOF to
    // its EOF): a number in the record itself, a text in the STRING record that follows it.
    void lireFormules()
    {
        if (!_nomPremiereFeuille)
            return;
        qsizetype i = 0;
        // The sheet's offset comes from the file, so it must fall exactly on the start of a known
        // record, and that record must be a BOF. An offset into the middle of a record matches
        // nothing and is refused.
        while (i < _positions.size() && _positions.at(i) != static_cast<qsizetype>(_premiereFeuille))
            ++i;
        if (i == _positions.size() || type(i) != bof)
            throw ErreurSimple(QStringLiteral("classeur XLS endommagé : première feuille introuvable"));
        for (++i; i < _positions.size() && type(i) != eof; ++i) {
            if (type(i) == bof)
                throw ErreurSimple(QStringLiteral("classeur XLS endommagé : feuille sans fin"));
            if (type(i) == formule)
                _formules.append(lireFormule(i));
        }
    }

    ResultatFormule lireFormule(qsizetype i) const
    {
        const qsizetype d = donnees(i);
        // These 20 bytes cover the cell's position and the 8-byte result at offsets 6 to 13, so
        // the reads below stay within the record.
        if (longueur(i) < 20)
            throw ErreurSimple(QStringLiteral("classeur XLS endommagé : formule tronquée"));
        ResultatFormule r;
        r.ligne = lire16(_flux, d);
        r.colonne = lire16(_flux, d + 2);
        // The row needs no such test here: it is read from 16 bits and cannot pass 65535.
        if (r.colonne >= LimitesClasseur::colonnesMax)
            throw ErreurSimple(QStringLiteral("classeur XLS endommagé : colonne hors des limites"));
        // Used in error messages only, counted from 1: row 0, column 2 gives L1C3.
        const QString cellule = QStringLiteral("L%1C%2").arg(r.ligne + 1).arg(r.colonne + 1);
        const qsizetype resultat = d + 6;
        // The last two of the eight result bytes tell a number from the rest. A double whose top
        // 16 bits are all ones is a NaN, so no ordinary number is taken for a marker.
        if (lire16(_flux, resultat + 6) != 0xFFFF) {
            r.valeur = celluleNombreXls(std::bit_cast<double>(qFromLittleEndian<quint64>(_flux.constData() + resultat)));
            return r;
        }
        // With the marker present, the first byte gives the kind and, for a boolean or an error,
        // the third byte gives the value.
        switch (static_cast<quint8>(_flux.at(resultat))) {
        case 0:
            r.valeur.texte = texteFormule(i, cellule);
            r.vide = r.valeur.texte.isEmpty();
            return r;
        case 1:
            r.valeur.genre = CelluleClasseur::Genre::booleen;
            r.valeur.booleen = _flux.at(resultat + 2) != 0;
            return r;
        case 2:
            r.valeur.genre = CelluleClasseur::Genre::autre;
            r.valeur.texte = texteErreurFormule(static_cast<quint8>(_flux.at(resultat + 2)));
            return r;
        case 3:
            // An empty text has no STRING record to look for, so the search in texteFormule is
            // skipped. An empty one found through case 0 sets the same flag, and poserFormules
            // treats both alike.
            r.vide = true;
            return r;
        default:
            throw LectureXls::FormuleIllisible(QStringLiteral("résultat de formule de type inconnu (%1)").arg(cellule));
        }
    }

    // The text of the STRING record after the formula at `i` (shared-formula, array and table
    // records may stand between), its characters continued in CONTINUE records, each led by its
    // own width flag.
    QString texteFormule(qsizetype i, const QString& cellule) const
    {
        qsizetype j = i + 1;
        while (j < _positions.size() && (type(j) == 0x04BC || type(j) == 0x0221 || type(j) == 0x0236))
            ++j;
        if (j == _positions.size() || type(j) != chaineFormule)
            throw LectureXls::FormuleIllisible(QStringLiteral("texte du résultat de formule absent (%1)").arg(cellule));
        // The older format has no width flag before its characters, so the layout read below would
        // not fit it.
        if (!_biff8)
            throw LectureXls::FormuleIllisible(QStringLiteral("texte de formule d'un classeur antérieur à Excel 97 (%1)").arg(cellule));
        const qsizetype d = donnees(j);
        qsizetype fin = d + longueur(j);
        if (longueur(j) < 3)
            throw LectureXls::FormuleIllisible(QStringLiteral("texte du résultat de formule tronqué (%1)").arg(cellule));
        qsizetype reste = lire16(_flux, d);
        quint8 drapeaux = static_cast<quint8>(_flux.at(d + 2));
        // These flags announce extra data besides the plain characters. The loop below counts
        // characters only and would take that data for text.
        if ((drapeaux & 0x0C) != 0)
            throw LectureXls::FormuleIllisible(QStringLiteral("texte du résultat de formule enrichi (%1)").arg(cellule));
        qsizetype position = d + 3;
        QString texte;
        texte.reserve(reste);
        for (;;) {
            const int l = (drapeaux & 0x01) != 0 ? 2 : 1;
            // Takes what is left to read or what the record can hold, whichever is less. For 9000
            // one-byte characters, a STRING record of 8224 bytes gives 8221 after its 3 leading
            // bytes, and the remaining 779 come from the CONTINUE record.
            const qsizetype ici = std::min(reste, (fin - position) / l);
            texte += chaine(position, ici, l);
            reste -= ici;
            if (reste == 0)
                return texte;
            // The characters go on in the next record, a CONTINUE whose first byte is the flag.
            ++j;
            if (j == _positions.size() || type(j) != suite || longueur(j) < 1)
                throw LectureXls::FormuleIllisible(QStringLiteral("texte du résultat de formule tronqué (%1)").arg(cellule));
            // The width may change from one record to the next, so it is read again here. Each
            // pass uses up one record, so the loop ends even if a CONTINUE holds nothing but its
            // flag.
            drapeaux = static_cast<quint8>(_flux.at(donnees(j)));
            position = donnees(j) + 1;
            fin = donnees(j) + longueur(j);
        }
    }

    // A reference: the stream must stay alive and unchanged as long as this object.
    const QByteArray& _flux;
    QList<qsizetype> _positions;
    std::optional<QString> _nomPremiereFeuille;
    quint32 _premiereFeuille = 0;
    bool _biff8 = true;
    QList<ResultatFormule> _formules;
};

// The stream is handed back through `flux` because the returned object keeps a reference to it. It
// has to be in the caller's variable before the records are walked: a local one would leave that
// reference dangling.
EnregistrementsXls verifierClasseur(const QByteArray& octets, QByteArray& flux)
{
    std::optional<QByteArray> trouve = DocumentCompose(octets).flux({QStringLiteral("Workbook"), QStringLiteral("Book")});
    if (!trouve)
        throw ErreurSimple(QStringLiteral("classeur XLS sans flux de classeur"));
    flux = std::move(*trouve);
    return EnregistrementsXls(flux);
}

// The reader process's executable: beside the program once installed, else where the build put it.
QString programmeLecture()
{
    // applicationDirPath needs an application object. Without one, or without an executable beside
    // the program, the path fixed at build time is used.
    if (QCoreApplication::instance()) {
        const QString voisin = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("quorbelin_lecture_xls"));
        if (QFileInfo(voisin).isExecutable())
            return voisin;
    }
    return QStringLiteral(QUORBELIN_LECTEUR_XLS);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool espaceBorne = false;   // the sanitizer's shadow memory needs far more address space
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool espaceBorne = false;
#else
constexpr bool espaceBorne = true;
#endif
#else
constexpr bool espaceBorne = true;
#endif

// The reader process's output: the stream's bytes once it ended by itself; a crash, a time-out
// or memory beyond its bound is a workbook not read.
QByteArray executerLecture(const QString& chemin)
{
    // Runs the reader on one file and waits for its end, blocking the calling thread, for the
    // reading itself up to delaiLecture.
    QProcess processus;
    processus.setProgram(programmeLecture());
    processus.setArguments({chemin});
    processus.setStandardErrorFile(QProcess::nullDevice());
    processus.setStandardInputFile(QProcess::nullDevice());
    if constexpr (espaceBorne) {
        // The modifier runs in the child before the reader's program is loaded. The limit survives
        // that step, so it binds the reader and leaves this process as it was.
        processus.setChildProcessModifier([] {
            const rlimit limite{memoireProcessusMax, memoireProcessusMax};
            setrlimit(RLIMIT_AS, &limite);
        });
    }
    processus.start(QIODevice::ReadOnly);
    if (!processus.waitForStarted())
        throw ErreurSimple(QStringLiteral("lecteur XLS introuvable : ") + processus.errorString());
    if (!processus.waitForFinished(static_cast<int>(std::chrono::milliseconds(delaiLecture).count()))) {
        // kill only asks for the end; the second wait lets the process finish before the QProcess
        // object is destroyed.
        processus.kill();
        processus.waitForFinished();
        throw ErreurSimple(QStringLiteral("classeur XLS : lecture interrompue après %1 s")
                               .arg(delaiLecture.count()));
    }
    // A crash and a non-zero code are both failures, and the output is then dropped. A refusal
    // with its reason therefore reaches lireSortie only if the reader ends with code 0.
    if (processus.exitStatus() != QProcess::NormalExit || processus.exitCode() != 0)
        throw ErreurSimple(QStringLiteral("classeur XLS endommagé : le lecteur s'est arrêté dessus (code %1)")
                               .arg(processus.exitCode()));
    return processus.readAllStandardOutput();
}

// The cells the process wrote, each checked as it is taken (the process read a file the library
// trusts blindly: its output is taken for no more than bytes).
Classeur lireSortie(const QByteArray& sortie)
{
    using Etiquette = ProtocoleLectureXls::Etiquette;
    using Genre = CelluleClasseur::Genre;
    // The output is a signature followed by tagged items. Order matters: sheet names, then
    // dimensions, then texts and cells, each text before the cells that point to it. The loop
    // leaves only by the end tag or an exception.
    QDataStream flux(sortie);
    // The version fixes how Qt encodes strings and lists, so the writing side must use the same
    // one.
    flux.setVersion(QDataStream::Qt_6_0);
    const auto tronque = [] { return ErreurSimple(QStringLiteral("lecteur XLS : sortie invalide")); };
    quint32 signature = 0;
    flux >> signature;
    if (signature != ProtocoleLectureXls::signature)
        throw tronque();
    Classeur classeur;
    std::optional<FeuilleClasseur> feuille;
    for (;;) {
        Etiquette etiquette{};
        flux >> etiquette;
        // QDataStream keeps its error status once set, so a read cut short in the names or
        // dimensions, which do not test it themselves, is caught here on the next turn.
        if (flux.status() != QDataStream::Ok)
            throw tronque();
        switch (etiquette) {
        case Etiquette::feuilles:
            flux >> classeur.nomsFeuilles;
            break;
        case Etiquette::dimensions: {
            quint32 lignes = 0;
            quint16 colonnes = 0;
            flux >> lignes >> colonnes;
            // Besides the limits, this requires the sheet names to have come first and allows one
            // dimensions item only: a second would replace a sheet already being filled.
            if (lignes > static_cast<quint32>(LimitesClasseur::lignesMax) || colonnes > LimitesClasseur::colonnesMax ||
                classeur.nomsFeuilles.isEmpty() || feuille)
                throw tronque();
            feuille.emplace();
            feuille->nom = classeur.nomsFeuilles.constFirst();
            break;
        }
        case Etiquette::texte: {
            QByteArray octets;
            flux >> octets;
            if (!feuille || flux.status() != QDataStream::Ok)
                throw tronque();
            // Texts take their index from the order of arrival, and cells name them by that index.
            feuille->ajouterTexte(QString::fromUtf8(octets));
            break;
        }
        case Etiquette::cellule: {
            quint32 ligne = 0;
            quint16 colonne = 0;
            quint8 genre = 0;
            qint64 valeur = 0;
            // Every cell has the same four fields. The 64-bit value holds a text index, an
            // integer, the bits of a double, a boolean, a day number or a count of seconds,
            // according to the kind.
            flux >> ligne >> colonne >> genre >> valeur;
            // The kind is checked before the cast below, so that the inner switch sees only values
            // up to the last one accepted.
            if (!feuille || flux.status() != QDataStream::Ok || ligne >= static_cast<quint32>(LimitesClasseur::lignesMax) ||
                colonne >= LimitesClasseur::colonnesMax || genre > static_cast<quint8>(Genre::autre))
                throw tronque();
            CelluleClasseur c;
            c.genre = static_cast<Genre>(genre);
            switch (c.genre) {
            case Genre::texte:
            case Genre::autre:
                // The index must name a text already received; one equal to nombreTextes is one
                // too many.
                if (valeur < 0 || valeur >= feuille->nombreTextes())
                    throw tronque();
                feuille->ajouterTexte(static_cast<int>(ligne), colonne, static_cast<qint32>(valeur), c.genre);
                // Goes on with the next item of the outer loop: a text cell is already added and
                // must not reach the general ajouter below.
                continue;
            case Genre::entier:
                c.entier = valeur;
                break;
            case Genre::reel:
                c.reel = std::bit_cast<double>(valeur);
                break;
            case Genre::booleen:
                c.booleen = valeur != 0;
                break;
            case Genre::date:
                c.date = QDate::fromJulianDay(valeur);
                break;
            case Genre::dateHeure:
                // Day and time travel as one count of seconds from day 0: 176461 is 2 * 86400 +
                // 3661, so day 2 at 01:01:01.
                c.date = QDate::fromJulianDay(valeur / 86400);
                c.heure = QTime(0, 0).addSecs(static_cast<int>(valeur % 86400));
                break;
            }
            // Negative values are refused as well as invalid days: the division rounds toward
            // zero, so its remainder would be negative and the time would fall on the wrong side
            // of midnight.
            if ((c.genre == Genre::date || c.genre == Genre::dateHeure) && (!c.date.isValid() || valeur < 0))
                throw tronque();
            feuille->ajouter(static_cast<int>(ligne), colonne, c);
            break;
        }
        case Etiquette::refus: {
            quint8 tropGrand = 0;
            QString motif;
            flux >> tropGrand >> motif;
            if (flux.status() != QDataStream::Ok)
                throw tronque();
            // The reader's own refusal is thrown again here as an exception, with its reason; a
            // sheet beyond the limits keeps its own type so that callers can tell it apart.
            if (tropGrand != 0)
                throw FeuilleTropGrande(motif);
            throw ErreurSimple(motif);
        }
        // The only exit with a result: output cut off before this tag fails the status test above.
        // Without a dimensions item, premiereFeuille stays empty.
        case Etiquette::fin:
            classeur.premiereFeuille = std::move(feuille);
            return classeur;
        default:
            throw tronque();
        }
    }
}

// The formulas' results laid on the sheet: the library gives none for a formula cell.
void poserFormules(Classeur& classeur, const EnregistrementsXls& enregistrements)
{
    const QList<ResultatFormule>& formules = enregistrements.formules();
    // Leaves before the name test, so a workbook without formulas is accepted even if the two
    // readings disagree on the name.
    if (formules.isEmpty())
        return;
    // The results come from this process and the cells from the other, so both must mean the same
    // sheet. Laid on another sheet, the values would look valid in the wrong cells. An absent name
    // matches nothing.
    if (!classeur.premiereFeuille || enregistrements.nomPremiereFeuille() != classeur.nomsFeuilles.value(0))
        throw LectureXls::FormuleIllisible(QStringLiteral("feuille des formules introuvable"));
    FeuilleClasseur& feuille = *classeur.premiereFeuille;
    for (const ResultatFormule& f : formules) {
        // An empty text adds no cell and only passes its position to etendre.
        if (f.vide)
            feuille.etendre(f.ligne, f.colonne);
        else
            feuille.ajouter(f.ligne, f.colonne, f.valeur);
    }
}

} // namespace

namespace LectureXls {

// Reads the first sheet with its formula results. The checks come before the reader process is
// started, so a workbook they refuse never gets that far.
Classeur lire(const QString& chemin)
{
    // Only a compound document can be a legacy workbook: anything else (a damaged XLSX, a
    // text file) never reaches the library.
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly))
        throw ErreurSimple(fichier.errorString());
    QByteArray octets = fichier.readAll();
    fichier.close();
    if (!octets.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)))
        throw ErreurSimple(QStringLiteral("pas un classeur XLS (document composé attendu)"));
    // Declared before enregistrements, which refers to it, and so destroyed after it.
    QByteArray flux;
    const EnregistrementsXls enregistrements = verifierClasseur(octets, flux);
    // Frees the file's bytes before the reader runs. Nothing needs them any more: the records
    // refer to `flux`, which is a separate copy.
    octets = QByteArray();

    Classeur classeur = lireSortie(executerLecture(chemin));
    poserFormules(classeur, enregistrements);
    // Formula cells were added after all the others, whatever their row, so the ordering has to
    // wait until both sets are in.
    if (classeur.premiereFeuille)
        classeur.premiereFeuille->ordonner();
    return classeur;
}

} // namespace LectureXls
