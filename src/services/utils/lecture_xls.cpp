#include "services/utils/lecture_xls.h"

#include "config/exceptions.h"

#include <QFile>
#include <freexl.h>

namespace {

// Closes the library's handle on every path (it must be closed even after a failed open).
class PoigneeFreexl {
public:
    PoigneeFreexl() = default;
    ~PoigneeFreexl()
    {
        if (poignee)
            freexl_close(poignee);
    }
    PoigneeFreexl(const PoigneeFreexl&) = delete;
    PoigneeFreexl& operator=(const PoigneeFreexl&) = delete;
    const void* poignee = nullptr;
};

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
    for (unsigned int i = 0; i < feuilles && i <= 0xFFFF; ++i) {
        verifier(freexl_select_active_worksheet(info.poignee, static_cast<unsigned short>(i)), "feuille");
        unsigned int lignes = 0;
        unsigned short colonnes = 0;
        verifier(freexl_worksheet_dimensions(info.poignee, &lignes, &colonnes), "dimensions");
        if (static_cast<qint64>(lignes) * colonnes > LimitesClasseur::cellulesResultatMax)
            throw ErreurSimple(QStringLiteral("feuille XLS trop grande (%1 × %2)").arg(lignes).arg(colonnes));
    }
}

std::optional<CelluleClasseur> lireCellule(const void* poignee, unsigned int ligne, unsigned short colonne)
{
    FreeXL_CellValue valeur{};
    verifier(freexl_get_cell_value(poignee, ligne, colonne, &valeur), "cellule");
    CelluleClasseur c;
    switch (valeur.type) {
    case FREEXL_CELL_NULL:
        return std::nullopt;
    case FREEXL_CELL_INT:
        c.genre = CelluleClasseur::Genre::entier;
        c.entier = valeur.value.int_value;
        return c;
    case FREEXL_CELL_DOUBLE:
        c.genre = CelluleClasseur::Genre::reel;
        c.reel = valeur.value.double_value;
        return c;
    case FREEXL_CELL_DATE: {
        const QString texte = QString::fromUtf8(valeur.value.text_value);
        c.date = QDate::fromString(texte, Qt::ISODate);
        c.genre = c.date.isValid() ? CelluleClasseur::Genre::date : CelluleClasseur::Genre::autre;
        c.texte = texte;
        return c;
    }
    case FREEXL_CELL_DATETIME: {
        const QString texte = QString::fromUtf8(valeur.value.text_value);
        const QDateTime dt = QDateTime::fromString(texte, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        c.genre = dt.isValid() ? CelluleClasseur::Genre::dateHeure : CelluleClasseur::Genre::autre;
        c.date = dt.date();
        c.heure = dt.time();
        c.texte = texte;
        return c;
    }
    case FREEXL_CELL_TIME:
        c.genre = CelluleClasseur::Genre::autre;
        c.texte = QString::fromUtf8(valeur.value.text_value);
        return c;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        c.texte = QString::fromUtf8(valeur.value.text_value);
        return c;
    default:
        throw ErreurSimple(QStringLiteral("cellule XLS de type inconnu"));
    }
}

} // namespace

namespace LectureXls {

Classeur lire(const QString& chemin)
{
    // Only a compound document can be a legacy workbook: anything else (a damaged XLSX, a
    // text file) never reaches the library's parser.
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly))
        throw ErreurSimple(fichier.errorString());
    if (fichier.read(8) != QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        throw ErreurSimple(QStringLiteral("pas un classeur XLS (document composé attendu)"));
    fichier.close();

    const QByteArray cheminLocal = QFile::encodeName(chemin);
    verifierDimensions(cheminLocal);

    PoigneeFreexl classeurXls;
    verifier(freexl_open(cheminLocal.constData(), &classeurXls.poignee), "ouverture");
    unsigned int feuilles = 0;
    verifier(freexl_get_info(classeurXls.poignee, FREEXL_BIFF_SHEET_COUNT, &feuilles), "feuilles");
    Classeur classeur;
    for (unsigned int i = 0; i < feuilles && i <= 0xFFFF; ++i) {
        const char* nom = nullptr;
        verifier(freexl_get_worksheet_name(classeurXls.poignee, static_cast<unsigned short>(i), &nom), "nom");
        classeur.nomsFeuilles.append(nom ? QString::fromUtf8(nom) : QString());
    }
    if (feuilles == 0)
        return classeur;

    verifier(freexl_select_active_worksheet(classeurXls.poignee, 0), "feuille");
    unsigned int lignes = 0;
    unsigned short colonnes = 0;
    verifier(freexl_worksheet_dimensions(classeurXls.poignee, &lignes, &colonnes), "dimensions");
    FeuilleClasseur feuille;
    feuille.nom = classeur.nomsFeuilles.constFirst();
    for (unsigned int l = 0; l < lignes; ++l) {
        for (unsigned short col = 0; col < colonnes; ++col) {
            std::optional<CelluleClasseur> cellule = lireCellule(classeurXls.poignee, l, col);
            if (!cellule)
                continue;
            feuille.lignes[static_cast<int>(l)][col] = std::move(*cellule);
        }
    }
    feuille.nombreLignes = static_cast<int>(lignes);
    feuille.nombreColonnes = colonnes;
    classeur.premiereFeuille = std::move(feuille);
    return classeur;
}

} // namespace LectureXls
