#include "services/utils/cellule_classeur.h"

#include <QLocale>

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
