/*
 * Converts a product's characteristics to and from one text column, as comma-separated items whose
 * parts are split by colons. ecrire escapes the separators inside names and values; lire relies on
 * decouper to split and unescape, then checks each item's parts.
 */
#include "services/utils/colonne_caracteristiques.h"

#include "entites/declinaison_produit.h"

namespace ColonneCaracteristiques {

namespace {

QString echapperPartie(const QString& texte)
{
    QString echappe;
    echappe.reserve(texte.size());
    for (const QChar c : texte) {
        // The backslash is escaped too, otherwise a name ending in one would swallow the separator
        // after it.
        if (c == u'\\' || c == u',' || c == u':')
            echappe.append(u'\\');
        echappe.append(c);
    }
    return echappe;
}

// One item's parts, its separators and escapes undone.
struct ItemBrut {
    QStringList parties{QString()};
    QString texte; // as written, for the message
};

QList<ItemBrut> decouper(const QString& texte)
{
    QList<ItemBrut> items{ItemBrut{}};
    for (qsizetype i = 0; i < texte.size(); ++i) {
        const QChar c = texte.at(i);
        // Taken afresh on each turn, since appending an item may move the list's storage.
        ItemBrut& item = items.last();
        if (c == u',') {
            items.append(ItemBrut{});
            continue;
        }
        item.texte.append(c);
        if (c == u':') {
            item.parties.append(QString());
        } else if (c == u'\\' && i + 1 < texte.size()
                   && (texte.at(i + 1) == u'\\' || texte.at(i + 1) == u',' || texte.at(i + 1) == u':')) {
            // Any other "\" is itself: files written by hand keep theirs.
            item.parties.last().append(texte.at(++i));
            // Both the backslash and the escaped character go into texte, so the message shows the
            // item as written.
            item.texte.append(texte.at(i));
        } else {
            item.parties.last().append(c);
        }
    }
    return items;
}

} // namespace

QString ecrire(const QList<CaracteristiqueProduit>& caracteristiques)
{
    QStringList elements;
    for (qsizetype i = 0; i < caracteristiques.size(); ++i) {
        const CaracteristiqueProduit& c = caracteristiques.at(i);
        // Positions are renumbered from 1 in list order: "Taille" with "10:5" in first place gives
        // `Taille:10\:5:1`.
        elements.append(echapperPartie(c.nomFeature) + u':' + echapperPartie(c.valeurFeature) + u':'
                        + QString::number(i + 1));
    }
    return elements.join(u',');
}

Lecture lire(const QString& texte)
{
    Lecture lecture;
    for (const ItemBrut& item : decouper(texte)) {
        QStringList parties;
        for (const QString& partie : item.parties)
            parties.append(partie.trimmed());
        // An item without a colon is skipped without error, which covers an empty column and a
        // trailing comma.
        if (parties.size() < 2)
            continue;
        Element element{.nom = parties.at(0), .valeur = parties.at(1), .position = 0, .personnalisee = false};
        bool lisible = parties.size() <= 4;
        // A missing or empty position leaves 0; anything else must parse as an integer.
        if (lisible && parties.size() > 2 && !parties.at(2).isEmpty()) {
            bool entier = false;
            element.position = parties.at(2).toLongLong(&entier);
            lisible = entier;
        }
        if (lisible && parties.size() > 3) {
            const QString& marque = parties.at(3);
            lisible = marque.isEmpty() || marque == QLatin1String("0") || marque == QLatin1String("1");
            element.personnalisee = marque == QLatin1String("1");
        }
        if (!lisible) {
            // One unreadable item discards those already read, so the caller gets either the whole
            // column or the faulty item's text.
            lecture.elements.clear();
            lecture.illisible = item.texte.trimmed();
            return lecture;
        }
        // Checked last, so an item with an empty name or value is dropped quietly only if its
        // other parts are readable.
        if (!element.nom.isEmpty() && !element.valeur.isEmpty())
            lecture.elements.append(element);
    }
    return lecture;
}

} // namespace ColonneCaracteristiques
