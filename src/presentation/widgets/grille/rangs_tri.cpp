/*
 * Ranks sort keys without moving them: `calculer` sorts a list of row indices through `cleAvant`,
 * then walks that order and gives each row its number. The same comparison serves both steps, so
 * keys that the sort holds equal also share a rank.
 */
#include "presentation/widgets/grille/rangs_tri.h"

#include <QDateTime>
#include <algorithm>
#include <numeric>

namespace RangsTri {

bool cleAvant(const QVariant& gauche, const QVariant& droite)
{
    // Tested before the right side, so two missing values give false both ways and count as equal,
    // which the sort needs.
    if (!gauche.isValid())
        return false;
    if (!droite.isValid())
        return true;
    switch (gauche.typeId()) {
    case QMetaType::Int:
        return gauche.toInt() < droite.toInt();
    case QMetaType::UInt:
        return gauche.toUInt() < droite.toUInt();
    case QMetaType::LongLong:
        return gauche.toLongLong() < droite.toLongLong();
    case QMetaType::ULongLong:
        return gauche.toULongLong() < droite.toULongLong();
    case QMetaType::Float:
        return gauche.toFloat() < droite.toFloat();
    case QMetaType::Double:
        return gauche.toDouble() < droite.toDouble();
    case QMetaType::QChar:
        return gauche.toChar() < droite.toChar();
    case QMetaType::QDate:
        return gauche.toDate() < droite.toDate();
    case QMetaType::QTime:
        return gauche.toTime() < droite.toTime();
    case QMetaType::QDateTime:
        return gauche.toDateTime() < droite.toDateTime();
    case QMetaType::QString:
        // Two texts are compared in place, without copying either; a right value of another type
        // falls through to the comparison by converted text.
        if (droite.typeId() == QMetaType::QString)
            return QStringView(*static_cast<const QString*>(gauche.constData()))
                       .compare(*static_cast<const QString*>(droite.constData()))
                   < 0;
        [[fallthrough]];
    default:
        return gauche.toString().compare(droite.toString()) < 0;
    }
}

std::vector<int> calculer(std::vector<QVariant> cles)
{
    std::vector<int> ordre(cles.size());
    std::iota(ordre.begin(), ordre.end(), 0);
    std::stable_sort(ordre.begin(), ordre.end(), [&cles](int a, int b) { return cleAvant(cles[a], cles[b]); });
    std::vector<int> rangs(cles.size(), 0);
    int rang = 0;
    for (size_t i = 0; i < ordre.size(); ++i) {
        // The order is ascending, so a key that is not after its predecessor equals it. Keys B, A,
        // B give the order 1, 0, 2 and the ranks 1, 0, 1.
        if (i > 0 && cleAvant(cles[ordre[i - 1]], cles[ordre[i]]))
            ++rang;
        rangs[ordre[i]] = rang;
    }
    return rangs;
}

} // namespace RangsTri
