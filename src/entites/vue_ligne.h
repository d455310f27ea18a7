#pragma once
// One row as the row readers see it: a row map, or the current row of a statement being read,
// whose values are taken straight from the statement without building a map per row.
#include "plateforme/map_ordonnee.h"

#include <QString>
#include <QVariant>

class VueLigne {
public:
    using Lecteur = QVariant (*)(const void* source, const QString& cle);

    // A row map stands for a view of itself.
    VueLigne(const Ligne& ligne) : _source(&ligne), _lire(&lireLigne) {}
    VueLigne(const void* source, Lecteur lire) : _source(source), _lire(lire) {}

    // The value of the column, invalid when missing or NULL.
    QVariant valeur(const QString& cle) const { return _lire(_source, cle); }

private:
    static QVariant lireLigne(const void* source, const QString& cle)
    {
        return static_cast<const Ligne*>(source)->valeur(cle);
    }

    const void* _source;
    Lecteur _lire;
};
