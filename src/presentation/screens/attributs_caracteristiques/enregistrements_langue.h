#pragma once
// The per-language records of a group or a value (names, texts), as both pages read them.
#include <QList>

// The record of this language, or none: an edit writes a language's own text only.
template <typename Enregistrement>
const Enregistrement* enregistrementDeLangue(const QList<Enregistrement>& liste, qint64 idLangue)
{
    for (const Enregistrement& e : liste) {
        if (e.idLangue == idLangue)
            return &e;
    }
    return nullptr;
}

// The record shown for this language: its own, else the first one, else none.
template <typename Enregistrement>
const Enregistrement* enregistrementAffiche(const QList<Enregistrement>& liste, qint64 idLangue)
{
    const Enregistrement* propre = enregistrementDeLangue(liste, idLangue);
    return propre ? propre : (liste.isEmpty() ? nullptr : &liste.first());
}
