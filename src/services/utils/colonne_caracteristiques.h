#pragma once
// The products' features column of exports and imports: items "name:value:position[:custom]"
// separated by ",". A "," or ":" (or "\") inside a name or a value is written after a "\", so
// that the column reads back to the same features.
#include <QList>
#include <QString>
#include <optional>

struct CaracteristiqueProduit;

namespace ColonneCaracteristiques {

struct Element {
    QString nom;
    QString valeur;
    qint64 position = 0;
    bool personnalisee = false;
};

// The features in order, each at its place in the list (from 1).
QString ecrire(const QList<CaracteristiqueProduit>& caracteristiques);

// The items of the column; an item without a name or a value is left out. An item that does not
// read as one feature (more than four parts, a position that is no whole number, a custom mark
// other than 0 or 1: a "," or ":" of a name or value written bare) makes the whole column
// unread: no element, the item as written in `illisible`.
struct Lecture {
    QList<Element> elements;
    std::optional<QString> illisible;
};
Lecture lire(const QString& texte);

} // namespace ColonneCaracteristiques
