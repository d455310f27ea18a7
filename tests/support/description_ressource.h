#pragma once
// The declarative description of one resource of the shop double: its name, the name of one
// item, its fields with the types the shop gives them on the wire, its language fields and
// associations, and which fields a write must hold or may not hold. The double reads, filters
// and renders every resource from this description alone.
#include <QList>
#include <QString>
#include <QStringList>

namespace tests {

// How the shop's JSON writes a field (XML always writes text):
enum class TypeChamp {
    entier,    // INT columns and ids: a number
    decimal,   // DECIMAL columns: a text with the column's scale ("19.900000")
    drapeau,   // booleans: "1" or "0"
    date,      // DATE: "2025-01-31", "0000-00-00" when empty
    dateHeure, // DATETIME: "2025-01-31 10:00:00", "0000-00-00 00:00:00" when empty
    texte,
};

struct ChampRessource {
    QString nom;
    TypeChamp type = TypeChamp::texte;
    bool langue = false;       // one text per language
    bool requis = false;       // a write without it is refused
    bool lectureSeule = false; // a write that holds it is refused
    int decimales = 6;         // scale of a DECIMAL column
};

// An association of the items ("associations" → "categories" → [{"id": 2}, …]).
struct AssociationRessource {
    QString nom;        // "order_rows"
    QString element;    // one element, "order_row"
    QString api;        // the resource its ids name ("categories"); empty for rows of their own
};

struct DescriptionRessource {
    QString nom;       // "orders": the path and the collection key
    QString singulier; // "order": the key of one item
    QString classe;    // "Order": names the resource in the shop's error texts
    QList<ChampRessource> champs; // every field but "id", in the shop's order
    QList<AssociationRessource> associations;

    const ChampRessource* champ(const QString& nom) const
    {
        for (const ChampRessource& c : champs) {
            if (c.nom == nom)
                return &c;
        }
        return nullptr;
    }
};

} // namespace tests
