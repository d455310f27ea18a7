// The legacy workbook reader's own process: libfreexl reads the workbook at the path given and
// the first sheet's cells are written on the standard output (services/utils/protocole_lecture_xls.h).
// The library trusts what it reads; whatever a damaged workbook makes it do ends with this
// process, never with the program that started it.
#include "services/utils/cellule_classeur.h"
#include "services/utils/protocole_lecture_xls.h"

#include <QDataStream>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <bit>
#include <cmath>
#include <cstdio>
#include <freexl.h>

namespace {

using Etiquette = ProtocoleLectureXls::Etiquette;
using Genre = CelluleClasseur::Genre;

// Closes the library's handle on every path (it must be closed even after a failed open).
class PoigneeFreexl {
public:
    PoigneeFreexl() = default;
    ~PoigneeFreexl()
    {
        // Still null when the library never handed out a handle, and then there is nothing to
        // close.
        if (poignee)
            freexl_close(poignee);
    }
    // A copy would pass the same handle to freexl_close twice.
    PoigneeFreexl(const PoigneeFreexl&) = delete;
    PoigneeFreexl& operator=(const PoigneeFreexl&) = delete;
    const void* poignee = nullptr;
};

// Turns a library code into an exception that names the failed step. Unwinding closes the handle
// through PoigneeFreexl, and main writes the message as a refusal.
void verifier(int code, const char* etape)
{
    if (code != FREEXL_OK)
        throw ErreurSimple(QStringLiteral("classeur XLS illisible (%1, code %2)").arg(QLatin1String(etape)).arg(code));
}

// Every sheet's cell count within the bound, read by the library's abbreviated pass, which
// allocates no cells.
void verifierDimensions(const QByteArray& cheminLocal)
{
    PoigneeFreexl info;
    verifier(freexl_open_info(cheminLocal.constData(), &info.poignee), "ouverture");
    unsigned int feuilles = 0;
    verifier(freexl_get_info(info.poignee, FREEXL_BIFF_SHEET_COUNT, &feuilles), "feuilles");
    // The library selects a sheet by an unsigned short, hence the stop at 65535. Every sheet is
    // measured although only the first is written, because freexl_open then loads the whole
    // workbook.
    for (unsigned int i = 0; i < feuilles && i <= 0xFFFF; ++i) {
        verifier(freexl_select_active_worksheet(info.poignee, static_cast<unsigned short>(i)), "feuille");
        unsigned int lignes = 0;
        unsigned short colonnes = 0;
        verifier(freexl_worksheet_dimensions(info.poignee, &lignes, &colonnes), "dimensions");
        // Widened before multiplying: 131072 rows by 32768 columns make 2^32 cells, which 32-bit
        // arithmetic would wrap to 0 and let through.
        if (static_cast<qint64>(lignes) * colonnes > LimitesClasseur::cellulesResultatMax)
            throw FeuilleTropGrande(QStringLiteral("feuille XLS trop grande (%1 × %2)").arg(lignes).arg(colonnes));
    }
}

// Writes the tagged records of the protocol in the order of the calls. The stream version is fixed
// before the first byte, so the encoding does not depend on the Qt release in use.
class Ecriture {
public:
    explicit Ecriture(QIODevice& sortie) : _flux(&sortie)
    {
        _flux.setVersion(QDataStream::Qt_6_0);
        _flux << ProtocoleLectureXls::signature;
    }

    void feuilles(const QStringList& noms) { _flux << Etiquette::feuilles << noms; }
    void dimensions(quint32 lignes, quint16 colonnes) { _flux << Etiquette::dimensions << lignes << colonnes; }

    // A text of the library's shared-string table is written once, then named by its index.
    qint64 texte(const char* utf8, bool partage)
    {
        // The table is keyed by the pointer, not by the characters: a shared string is recognised
        // by its address, which holds while the workbook stays open. Other texts are not looked
        // up.
        if (partage) {
            const auto connu = _partages.constFind(utf8);
            if (connu != _partages.constEnd())
                return *connu;
        }
        const QByteArray octets(utf8);
        // Counts UTF-8 bytes, and a shared text only once. The bound is tested before writing, so
        // the text that exceeds it never enters the stream.
        _caracteres += octets.size();
        if (_caracteres > LimitesClasseur::caracteresTexteMax)
            throw FeuilleTropGrande(
                QStringLiteral("plus de %1 caractères de texte dans la feuille").arg(LimitesClasseur::caracteresTexteMax));
        _flux << Etiquette::texte << octets;
        // The index is not written with the text: the receiver has to number the text records
        // itself, from 0 in order of arrival.
        const qint64 index = _textes++;
        if (partage)
            _partages.insert(utf8, index);
        return index;
    }

    // The meaning of valeur depends on genre: an integer, the bits of a double, a Julian day, a
    // count of seconds or the index of a text.
    void cellule(quint32 ligne, quint16 colonne, Genre genre, qint64 valeur)
    {
        _flux << Etiquette::cellule << ligne << colonne << static_cast<quint8>(genre) << valeur;
    }
    void refus(bool tropGrand, const QString& motif) { _flux << Etiquette::refus << quint8(tropGrand ? 1 : 0) << motif; }
    void fin() { _flux << Etiquette::fin; }

private:
    QDataStream _flux;
    QHash<const char*, qint64> _partages;
    qint64 _textes = 0;
    qint64 _caracteres = 0;
};

void ecrireCellule(Ecriture& ecriture, const void* poignee, unsigned int ligne, unsigned short colonne)
{
    FreeXL_CellValue valeur{};
    verifier(freexl_get_cell_value(poignee, ligne, colonne, &valeur), "cellule");
    const auto texte = [&](Genre genre, bool partage) {
        // The inner call runs first, so the text's record precedes the cell that refers to it.
        ecriture.cellule(ligne, colonne, genre, ecriture.texte(valeur.value.text_value, partage));
    };
    switch (valeur.type) {
    case FREEXL_CELL_NULL:
        // An empty cell produces no record; the dimensions sent earlier still cover its position.
        return;
    case FREEXL_CELL_INT:
        ecriture.cellule(ligne, colonne, Genre::entier, valeur.value.int_value);
        return;
    case FREEXL_CELL_DOUBLE: {
        // A whole number reads as the integer it is, as the XLSX reader gives it.
        const double x = valeur.value.double_value;
        // Below 2^53 a double holds every whole number exactly, so 42.0 becomes the integer 42
        // without loss. Larger values, fractions, infinities and NaN keep their bits as a real.
        if (std::isfinite(x) && x == std::trunc(x) && std::abs(x) < 9007199254740992.0)
            ecriture.cellule(ligne, colonne, Genre::entier, static_cast<qint64>(x));
        else
            ecriture.cellule(ligne, colonne, Genre::reel, std::bit_cast<qint64>(x));
        return;
    }
    case FREEXL_CELL_DATE: {
        const QDate date = QDate::fromString(QString::fromUtf8(valeur.value.text_value), Qt::ISODate);
        // A date text that Qt cannot parse is kept as plain text rather than dropped.
        if (date.isValid())
            ecriture.cellule(ligne, colonne, Genre::date, date.toJulianDay());
        else
            texte(Genre::autre, false);
        return;
    }
    case FREEXL_CELL_DATETIME: {
        const QDateTime dt =
            QDateTime::fromString(QString::fromUtf8(valeur.value.text_value), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // Seconds counted from Julian day 0: day 2440588 at 00:01:00 gives 2440588 × 86400 + 60 =
        // 210866803260.
        if (dt.isValid())
            ecriture.cellule(ligne, colonne, Genre::dateHeure,
                             dt.date().toJulianDay() * 86400 + dt.time().msecsSinceStartOfDay() / 1000);
        else
            texte(Genre::autre, false);
        return;
    }
    case FREEXL_CELL_TIME:
        texte(Genre::autre, false);
        return;
    case FREEXL_CELL_TEXT:
        texte(Genre::texte, false);
        return;
    case FREEXL_CELL_SST_TEXT:
        texte(Genre::texte, true);
        return;
    default:
        throw ErreurSimple(QStringLiteral("cellule XLS de type inconnu"));
    }
}

void lire(const QByteArray& cheminLocal, Ecriture& ecriture)
{
    // Must come before freexl_open, which allocates the cells that this check bounds. Its own
    // handle is closed by the time it returns.
    verifierDimensions(cheminLocal);
    PoigneeFreexl classeur;
    verifier(freexl_open(cheminLocal.constData(), &classeur.poignee), "ouverture");
    unsigned int feuilles = 0;
    verifier(freexl_get_info(classeur.poignee, FREEXL_BIFF_SHEET_COUNT, &feuilles), "feuilles");
    QStringList noms;
    for (unsigned int i = 0; i < feuilles && i <= 0xFFFF; ++i) {
        const char* nom = nullptr;
        verifier(freexl_get_worksheet_name(classeur.poignee, static_cast<unsigned short>(i), &nom), "nom");
        noms.append(nom ? QString::fromUtf8(nom) : QString());
    }
    ecriture.feuilles(noms);
    // Without a sheet, the empty name list is the whole answer, and main still ends it with fin.
    if (noms.isEmpty())
        return;
    verifier(freexl_select_active_worksheet(classeur.poignee, 0), "feuille");
    unsigned int lignes = 0;
    unsigned short colonnes = 0;
    verifier(freexl_worksheet_dimensions(classeur.poignee, &lignes, &colonnes), "dimensions");
    ecriture.dimensions(lignes, colonnes);
    for (unsigned int l = 0; l < lignes; ++l) {
        for (unsigned short c = 0; c < colonnes; ++c)
            ecrireCellule(ecriture, classeur.poignee, l, c);
    }
}

} // namespace

// A workbook that is refused still exits with 0, since the refusal travels in the stream; 2 means
// wrong arguments and 3 an output that could not be opened.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: quorbelin_lecture_xls CLASSEUR.xls\n", stderr);
        return 2;
    }
    QFile sortie;
    if (!sortie.open(stdout, QIODevice::WriteOnly))
        return 3;
    Ecriture ecriture(sortie);
    try {
        lire(QByteArray(argv[1]), ecriture);
        // Reached only when every cell has been written. A refusal can follow cells already sent,
        // so the receiver has to wait for the last record before relying on them.
        ecriture.fin();
    } catch (const FeuilleTropGrande& erreur) {
        ecriture.refus(true, erreur.texte());
    } catch (const ErreurSimple& erreur) {
        ecriture.refus(false, erreur.texte());
    }
    // For a QFile opened on stdout, close() flushes what is still buffered and leaves the C stream
    // itself open.
    sortie.close();
    return 0;
}
