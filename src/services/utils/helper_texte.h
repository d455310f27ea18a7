#pragma once
// Pure text functions: the friendly-URL slug, truncation at a word, and HTML-to-plain-text
// cleaning for meta texts and one-line previews. Lengths count UTF-16 code units.
#include <QString>

class HelperTexte {
public:
    HelperTexte() = delete;

    // "Éléphant Rose & Cie" → "elephant-rose-cie"; may be empty.
    static QString genererSlug(const QString& texte);
    // At most longueurMax units, cut back to the last blank when it lies past 70 % of the limit.
    static QString tronquer(const QString& texte, int longueurMax);
    // Tags and named entities become blanks, white space collapses, at most 255 units.
    static QString nettoyerPourMeta(const QString& texte);
    // Tags become blanks and white space collapses; entities stay, no length limit.
    static QString nettoyerHtml(const QString& texte);
};
