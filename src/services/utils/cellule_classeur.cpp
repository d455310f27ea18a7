/*
 * Packs a sheet's cells into small fixed-size records and turns them back into typed values or
 * import text. A record holds one 64-bit number whose meaning depends on its genre; for texts it
 * is an index into a separate list. Cells are added first, then put in order by ordonner before
 * any is freed; after that they are read by index while liberer gives memory back from the front.
 * The packing in ajouter and the unpacking in valeur mirror each other and must change together.
 */
#include "services/utils/cellule_classeur.h"

#include <QLocale>
#include <algorithm>
#include <bit>

namespace {

constexpr qint64 secondesParJour = 86400;

} // namespace

QString CelluleClasseur::versTexte() const
{
    switch (genre) {
    case Genre::texte:
    case Genre::autre:
        return texte.trimmed();
    case Genre::entier:
        return QString::number(entier);
    case Genre::reel: {
        QString forme = QString::number(reel, 'g', QLocale::FloatingPointShortest);
        // The shortest form of 3.0 is "3", which becomes "3.0" so that it stays distinct from an
        // integer. "0.5", "1e+20", "inf" and "nan" each contain one of the tested characters and
        // are left as they are.
        const bool sansFraction = !forme.contains(u'.') && !forme.contains(u'e') && !forme.contains(u'n') &&
                                  !forme.contains(u'i');
        if (sansFraction)
            forme.append(QStringLiteral(".0"));
        return forme;
    }
    case Genre::booleen:
        return booleen ? QStringLiteral("1") : QStringLiteral("0");
    case Genre::date:
        return QStringLiteral("%1-%2-%3")
            .arg(date.year())
            .arg(date.month(), 2, 10, QChar(u'0'))
            .arg(date.day(), 2, 10, QChar(u'0'));
    case Genre::dateHeure:
        return QStringLiteral("%1-%2-%3 %4:%5:%6")
            .arg(date.year())
            .arg(date.month(), 2, 10, QChar(u'0'))
            .arg(date.day(), 2, 10, QChar(u'0'))
            .arg(heure.hour(), 2, 10, QChar(u'0'))
            .arg(heure.minute(), 2, 10, QChar(u'0'))
            .arg(heure.second(), 2, 10, QChar(u'0'));
    }
    return QString();
}

qint32 FeuilleClasseur::ajouterTexte(QString texte)
{
    QString rogne = std::move(texte).trimmed();
    // Counted before the text is stored, so a text that passes the bound is never appended. The
    // count is not rolled back, so later calls on this sheet throw as well.
    _caracteres += rogne.size();
    if (_caracteres > LimitesClasseur::caracteresTexteMax)
        throw FeuilleTropGrande(
            QStringLiteral("plus de %1 caractères de texte dans la feuille").arg(LimitesClasseur::caracteresTexteMax));
    _textes.append(std::move(rogne));
    return static_cast<qint32>(_textes.size() - 1);
}

void FeuilleClasseur::ajouter(int ligne, int colonne, const CelluleClasseur& cellule)
{
    using Genre = CelluleClasseur::Genre;
    switch (cellule.genre) {
    case Genre::texte:
    case Genre::autre:
        // Tested before the text is stored, so that a blank cell takes no slot in the list of
        // texts.
        if (cellule.texte.trimmed().isEmpty())
            etendre(ligne, colonne);
        else
            ajouterTexte(ligne, colonne, ajouterTexte(cellule.texte), cellule.genre);
        return;
    case Genre::entier:
        poser(ligne, colonne, cellule.genre, cellule.entier);
        return;
    case Genre::reel:
        // The bits are copied rather than the number converted, so valeur gets back exactly the
        // same double.
        poser(ligne, colonne, cellule.genre, std::bit_cast<qint64>(cellule.reel));
        return;
    case Genre::booleen:
        poser(ligne, colonne, cellule.genre, cellule.booleen ? 1 : 0);
        return;
    case Genre::date:
        poser(ligne, colonne, cellule.genre, cellule.date.toJulianDay());
        return;
    case Genre::dateHeure:
        // 2024-01-05 09:07:03 is Julian day 2460315 and second 32823, stored as 2460315 × 86400 +
        // 32823 = 212571248823; valeur recovers the two by division and remainder. Milliseconds
        // are dropped.
        poser(ligne, colonne, cellule.genre,
              cellule.date.toJulianDay() * secondesParJour + cellule.heure.msecsSinceStartOfDay() / 1000);
        return;
    }
}

void FeuilleClasseur::ajouterTexte(int ligne, int colonne, qint32 index, CelluleClasseur::Genre genre)
{
    // The list of texts accepts empty entries, so an index can lead to an empty text; such a cell
    // only widens the extent.
    if (texte(index).isEmpty())
        etendre(ligne, colonne);
    else
        poser(ligne, colonne, genre, index);
}

void FeuilleClasseur::poser(int ligne, int colonne, CelluleClasseur::Genre genre, qint64 valeur)
{
    // The casts below would silently wrap a place outside these limits, and the assertion is
    // compiled out of release builds: callers must keep to the range.
    Q_ASSERT(ligne >= 0 && ligne < LimitesClasseur::lignesMax && colonne >= 0 && colonne < LimitesClasseur::colonnesMax);
    _cellules.push_back({static_cast<quint32>(ligne), static_cast<quint16>(colonne), genre, valeur});
    etendre(ligne, colonne);
}

void FeuilleClasseur::etendre(int ligne, int colonne)
{
    nombreLignes = std::max(nombreLignes, ligne + 1);
    nombreColonnes = std::max(nombreColonnes, colonne + 1);
}

void FeuilleClasseur::ordonner()
{
    // Indices are offset by the number of freed cells, so reordering is only meaningful while none
    // has been freed.
    Q_ASSERT(_liberees == 0);
    const auto avant = [](const Cellule& a, const Cellule& b) {
        return a.ligne != b.ligne ? a.ligne < b.ligne : a.colonne < b.colonne;
    };
    // True when b does not come strictly after a. On cells as added this reveals disorder or a
    // repeated place; once they are sorted, only a repeated place.
    const auto memePlaceOuAvant = [&avant](const Cellule& a, const Cellule& b) { return !avant(a, b); };
    if (std::adjacent_find(_cellules.begin(), _cellules.end(), memePlaceOuAvant) == _cellules.end())
        return;   // as read: strictly increasing places
    // Stable: of the cells at one place, the last added ends last and is the one kept.
    std::stable_sort(_cellules.begin(), _cellules.end(), avant);
    std::deque<Cellule> uniques;
    for (size_t i = 0; i < _cellules.size(); ++i) {
        // If A then B were added at the same place, A is skipped because B follows it, and B is
        // kept.
        if (i + 1 < _cellules.size() && memePlaceOuAvant(_cellules[i], _cellules[i + 1]))
            continue;
        uniques.push_back(_cellules[i]);
    }
    _cellules = std::move(uniques);
}

void FeuilleClasseur::liberer(qsizetype fin)
{
    // Raising _liberees with each removal keeps indices stable: after liberer(3), cell 3 sits at
    // position 0 of the deque and cellule(3) still finds it. A `fin` already passed does nothing.
    for (; _liberees < fin && !_cellules.empty(); ++_liberees)
        _cellules.pop_front();
}

CelluleClasseur FeuilleClasseur::valeur(qsizetype i) const
{
    using Genre = CelluleClasseur::Genre;
    const Cellule& c = cellule(i);
    CelluleClasseur v;
    v.genre = c.genre;
    switch (c.genre) {
    case Genre::texte:
    case Genre::autre:
        v.texte = texte(static_cast<qint32>(c.valeur));
        break;
    case Genre::entier:
        v.entier = c.valeur;
        break;
    case Genre::reel:
        v.reel = std::bit_cast<double>(c.valeur);
        break;
    case Genre::booleen:
        v.booleen = c.valeur != 0;
        break;
    case Genre::date:
        v.date = QDate::fromJulianDay(c.valeur);
        break;
    case Genre::dateHeure:
        v.date = QDate::fromJulianDay(c.valeur / secondesParJour);
        v.heure = QTime(0, 0).addSecs(static_cast<int>(c.valeur % secondesParJour));
        break;
    }
    return v;
}

QString FeuilleClasseur::texteCellule(qsizetype i) const
{
    const Cellule& c = cellule(i);
    // Stored texts are already trimmed, so this equals versTexte without building a new string.
    if (c.genre == CelluleClasseur::Genre::texte || c.genre == CelluleClasseur::Genre::autre)
        return texte(static_cast<qint32>(c.valeur));
    return valeur(i).versTexte();
}
