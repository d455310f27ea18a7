#pragma once
// The declarative description of one resource of the shop double: its name, the name of one
// item, its fields with the types the shop gives them on the wire, its language fields and
// associations, which fields a write must hold or may not hold, its images and the methods
// the shop refuses for it. The double reads, filters, renders, writes and deletes every
// resource from this description alone.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace tests {

class DoubleBoutique;
struct ElementDoubleBoutique;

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
    // A write without it is refused (400, code 41; a language field: code 84). A language
    // field that a write sends for some languages keeps the others (a creation copies the
    // first language into them), where another field's missing languages are blanked.
    bool requis = false;
    bool lectureSeule = false; // a write that holds it, even empty, is refused (400, code 93)
    int decimales = 6;         // scale of a DECIMAL column
    // The only texts the shop takes for the field (its definition's "values"), when any.
    QStringList valeurs{};
};

// An association of the items ("associations" → "categories" → [{"id": 2}, …]).
struct AssociationRessource {
    QString nom;        // "order_rows"
    QString element;    // one element, "order_row"
    QString api;        // the resource its ids name ("categories"); empty for rows of their own
};

// The images of the items, under /api/images/<resource name>/<id>.
enum class ImagesRessource {
    aucune,
    une,       // one image an item (categories, brands, suppliers): a second add is refused
    plusieurs, // any number, each with its own id (products)
};

struct DescriptionRessource {
    QString nom;       // "orders": the path and the collection key
    QString singulier; // "order": the key of one item
    QString classe;    // "Order": names the resource in the shop's error texts
    QList<ChampRessource> champs; // every field but "id", in the shop's order
    QList<AssociationRessource> associations; // a write that holds one replaces its whole set
    ImagesRessource images = ImagesRessource::aucune;
    QStringList methodesRefusees; // "POST", "DELETE"…: 405, code 101 (stock_availables)
    // A PUT that leaves out a field the item holds (not empty) is refused, 400 code 93 naming
    // the field: the shop would blank it (a customer's secure key, which its carts, orders and
    // links rely on). Stricter than the shop, so that a test sees the loss.
    bool modificationEntiere = false;
    // A DELETE with "id_shop_group" = "0" removes the item, then fails: 500, empty body (the
    // shop's "Shop group id 0 is invalid" once its row is gone; products and combinations).
    bool suppressionGroupeZeroEnEchec = false;
    // What the shop does besides storing a created item (an order history sets the order's
    // current state).
    std::function<void(DoubleBoutique&, const ElementDoubleBoutique&)> apresCreation;
    // What the shop does besides storing a modified item (a category's depth follows its parent).
    std::function<void(DoubleBoutique&, const ElementDoubleBoutique&)> apresModification;
    // What a read shows of an item besides what it stores (a category's products are the
    // products linked to it).
    std::function<ElementDoubleBoutique(const DoubleBoutique&, const ElementDoubleBoutique&)> commeLu;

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
