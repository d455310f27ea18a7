#pragma once
// Finding an entity's per-language record. Every record type has a public `idLangue`.
#include <QList>
#include <QString>
#include <optional>

namespace rechercheLangue {

// The first record of the language, in list order; a later one of the same language is never
// looked at.
template <typename L>
const L* premierDeLangue(const QList<L>& liste, qint64 idLangue)
{
    for (const L& l : liste) {
        if (l.idLangue == idLangue)
            return &l;
    }
    return nullptr;
}

// Brands and suppliers: the record of the language, else the first record whatever its
// language; nothing when the entity has no record or the record has no such text.
template <typename L>
std::optional<QString> texteLangueOuPremier(const QList<L>& liste, qint64 idLangue, std::optional<QString> L::*champ)
{
    const L* l = premierDeLangue(liste, idLangue);
    if (!l && !liste.isEmpty())
        l = &liste.first();
    return l ? l->*champ : std::nullopt;
}

// Attribute and feature values: the non-empty text of the language, else of language 1, else
// the first non-empty text of any language; nothing when none has one.
template <typename L>
std::optional<QString> texteNonVide(const QList<L>& liste, qint64 idLangue, QString L::*champ)
{
    for (const qint64 langue : {idLangue, qint64(1)}) {
        const L* l = premierDeLangue(liste, langue);
        if (l && !(l->*champ).isEmpty())
            return l->*champ;
    }
    for (const L& l : liste) {
        if (!(l.*champ).isEmpty())
            return l.*champ;
    }
    return std::nullopt;
}

} // namespace rechercheLangue
