#include "services/utils/lecture_xls.h"

#include "config/exceptions.h"

#include <QFile>
#include <QtEndian>
#include <freexl.h>

namespace {

// --- What the library trusts, checked first: the workbook stream of the compound document and
// the lengths of its records ---

quint32 lire32(const QByteArray& octets, qsizetype position)
{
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
    explicit DocumentCompose(const QByteArray& octets) : _octets(octets)
    {
        const quint16 decalage = lire16(octets, 30);
        if (decalage != 9 && decalage != 12)
            throw ErreurSimple(QStringLiteral("document composé : taille de secteur invalide"));
        _tailleSecteur = qsizetype(1) << decalage;
        if (lire16(octets, 32) != 6)
            throw ErreurSimple(QStringLiteral("document composé : taille de mini-secteur invalide"));
        _seuilMini = lire32(octets, 56);

        // The allocation table's sectors: 109 in the header, then the chain of extra sectors.
        const quint32 secteursTable = lire32(octets, 44);
        if (secteursTable > nombreSecteurs())
            throw ErreurSimple(QStringLiteral("document composé : table d'allocation plus grande que le fichier"));
        QList<quint32> secteurs;
        for (int i = 0; i < 109 && static_cast<quint32>(secteurs.size()) < secteursTable; ++i)
            secteurs.append(lire32(octets, 76 + 4 * i));
        quint32 suivant = lire32(octets, 68);
        const qsizetype parSecteur = _tailleSecteur / 4;
        while (static_cast<quint32>(secteurs.size()) < secteursTable) {
            if (suivant >= nombreSecteurs())
                throw ErreurSimple(QStringLiteral("document composé : table d'allocation incomplète"));
            const qsizetype debut = position(suivant);
            for (qsizetype i = 0; i < parSecteur - 1 && static_cast<quint32>(secteurs.size()) < secteursTable; ++i)
                secteurs.append(lire32(octets, debut + 4 * i));
            suivant = lire32(octets, debut + 4 * (parSecteur - 1));
        }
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
        for (qsizetype e = 0; e + 128 <= _repertoire.size(); e += 128) {
            const quint16 longueurNom = lire16(_repertoire, e + 64);
            if (_repertoire.at(e + 66) != 2 || longueurNom < 2 || longueurNom > 64)
                continue;
            const QString nom = QString::fromUtf16(reinterpret_cast<const char16_t*>(_repertoire.constData() + e),
                                                   longueurNom / 2 - 1);
            if (!noms.contains(nom, Qt::CaseInsensitive))
                continue;
            const quint32 debut = lire32(_repertoire, e + 116);
            const quint32 taille = lire32(_repertoire, e + 120);
            QByteArray octets = taille < _seuilMini ? fluxMini(debut) : suivre(debut, _table, [this](quint32 s) {
                return secteur(s);
            });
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
        return static_cast<quint32>(std::max<qsizetype>(_octets.size() / _tailleSecteur - 1, 0));
    }

    qsizetype position(quint32 numero) const
    {
        if (numero >= nombreSecteurs())
            throw ErreurSimple(QStringLiteral("document composé : secteur hors du fichier"));
        return (static_cast<qsizetype>(numero) + 1) * _tailleSecteur;
    }

    QByteArrayView secteur(quint32 numero) const
    {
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
        while (courant < 0xFFFFFFFAu) {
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
        const QByteArray tableMini = suivre(lire32(_octets, 60), _table, [this](quint32 s) { return secteur(s); });
        QList<quint32> table;
        for (qsizetype i = 0; i + 4 <= tableMini.size(); i += 4)
            table.append(lire32(tableMini, i));
        if (_repertoire.size() < 128 || _repertoire.at(66) != 5)
            throw ErreurSimple(QStringLiteral("document composé : entrée racine absente"));
        const QByteArray mini = suivre(lire32(_repertoire, 116), _table, [this](quint32 s) { return secteur(s); });
        return suivre(premier, table, [&mini](quint32 s) {
            const qsizetype debut = static_cast<qsizetype>(s) * 64;
            if (debut + 64 > mini.size())
                throw ErreurSimple(QStringLiteral("document composé : mini-secteur hors du flux"));
            return QByteArrayView(mini.constData() + debut, 64);
        });
    }

    const QByteArray& _octets;
    qsizetype _tailleSecteur = 512;
    quint32 _seuilMini = 4096;
    QList<quint32> _table;
    QByteArray _repertoire;
};

// The records of the workbook stream, each within the stream and the format's record size, and
// the strings the library copies (number formats, sheet names, text cells) within their record:
// the library takes their lengths as they come.
void verifierEnregistrements(const QByteArray& flux)
{
    constexpr quint16 bof = 0x0809;
    constexpr quint16 format = 0x041E;
    constexpr quint16 feuille = 0x0085;
    constexpr quint16 texte = 0x0204;
    constexpr qsizetype tailleEnregistrementMax = 8224;
    bool biff8 = true;
    const auto dansEnregistrement = [](qsizetype besoin, qsizetype longueur) {
        if (besoin > longueur)
            throw ErreurSimple(QStringLiteral("classeur XLS endommagé : texte plus long que son enregistrement"));
    };
    const auto largeur = [&flux](qsizetype drapeaux) { return (flux.at(drapeaux) & 0x01) != 0 ? 2 : 1; };
    for (qsizetype position = 0; position + 4 <= flux.size();) {
        const quint16 type = lire16(flux, position);
        const qsizetype longueur = lire16(flux, position + 2);
        const qsizetype donnees = position + 4;
        if (longueur > tailleEnregistrementMax || donnees + longueur > flux.size())
            throw ErreurSimple(QStringLiteral("classeur XLS endommagé : enregistrement hors du flux"));
        if (type == bof && longueur >= 2) {
            biff8 = lire16(flux, donnees) >= 0x0600;
        } else if (type == format) {
            if (biff8) {
                dansEnregistrement(5, longueur);
                dansEnregistrement(5 + lire16(flux, donnees + 2) * largeur(donnees + 4), longueur);
            } else {
                dansEnregistrement(3, longueur);
                dansEnregistrement(3 + static_cast<quint8>(flux.at(donnees + 2)), longueur);
            }
        } else if (type == feuille) {
            dansEnregistrement(biff8 ? 8 : 7, longueur);
            const qsizetype caracteres = static_cast<quint8>(flux.at(donnees + 6));
            dansEnregistrement(biff8 ? 8 + caracteres * largeur(donnees + 7) : 7 + caracteres, longueur);
        } else if (type == texte) {
            dansEnregistrement(biff8 ? 9 : 8, longueur);
            const qsizetype caracteres = lire16(flux, donnees + 6);
            dansEnregistrement(biff8 ? 9 + caracteres * largeur(donnees + 8) : 8 + caracteres, longueur);
        }
        position = donnees + longueur;
    }
}

void verifierClasseur(const QByteArray& octets)
{
    const std::optional<QByteArray> flux =
        DocumentCompose(octets).flux({QStringLiteral("Workbook"), QStringLiteral("Book")});
    if (!flux)
        throw ErreurSimple(QStringLiteral("classeur XLS sans flux de classeur"));
    verifierEnregistrements(*flux);
}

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
            throw FeuilleTropGrande(QStringLiteral("feuille XLS trop grande (%1 × %2)").arg(lignes).arg(colonnes));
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
    const QByteArray octets = fichier.readAll();
    fichier.close();
    if (!octets.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)))
        throw ErreurSimple(QStringLiteral("pas un classeur XLS (document composé attendu)"));
    verifierClasseur(octets);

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
