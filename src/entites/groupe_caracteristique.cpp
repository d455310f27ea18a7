/*
 * Gives features and their values their texts per language, edited copies, debug text and hashes.
 * A value's text is searched for among its translations until a non-empty one is found, whereas a
 * feature's name comes from the record of the requested language or from the feature itself. The
 * copies and hashes cover the nested lists too, so a change in one translation reaches the hash of
 * the whole feature.
 */
#include "entites/groupe_caracteristique.h"

#include "entites/hachage_valeurs.h"
#include "entites/lecture_valeurs.h"
#include "entites/recherche_langue.h"

QString CaracteristiqueLangue::toString() const
{
    return QStringLiteral("CaracteristiqueLangue(idCaracteristique: %1, idLangue: %2, nom: %3)")
        .arg(QString::number(idCaracteristique), QString::number(idLangue), nom);
}

QString ValeurCaracteristiqueLangue::toString() const
{
    return QStringLiteral("ValeurCaracteristiqueLangue(idValeur: %1, idLangue: %2, valeur: %3)")
        .arg(QString::number(idValeur), QString::number(idLangue), valeur);
}

ValeurCaracteristique ValeurCaracteristique::copyWith(const Changements& c) const
{
    using lecture::remplacer;
    // Works on a full copy, so a field the caller does not mention starts from its present value
    // and the source is not altered.
    ValeurCaracteristique r = *this;
    remplacer(r.idValeurCaracteristique, c.idValeurCaracteristique);
    remplacer(r.idCaracteristique, c.idCaracteristique);
    remplacer(r.valeur, c.valeur);
    remplacer(r.languesValeur, c.languesValeur);
    remplacer(r.estPersonnalisee, c.estPersonnalisee);
    remplacer(r.dateCreation, c.dateCreation);
    return r;
}

QString ValeurCaracteristique::lireValeur(qint64 idLangue) const
{
    // The two names differ: the member pointer selects the text of a translation record, while the
    // argument of value_or is this value's own text.
    return rechercheLangue::texteNonVide(languesValeur, idLangue, &ValeurCaracteristiqueLangue::valeur).value_or(valeur);
}

QString ValeurCaracteristique::toString() const
{
    return QStringLiteral("ValeurCaracteristique(id: %1, idCaracteristique: %2, valeur: %3)")
        .arg(QString::number(idValeurCaracteristique), QString::number(idCaracteristique), valeur);
}

GroupeCaracteristique GroupeCaracteristique::copyWith(const Changements& c) const
{
    using lecture::remplacer;
    GroupeCaracteristique r = *this;
    remplacer(r.idCaracteristique, c.idCaracteristique);
    remplacer(r.nomCaracteristique, c.nomCaracteristique);
    remplacer(r.languesCaracteristique, c.languesCaracteristique);
    remplacer(r.position, c.position);
    remplacer(r.valeurs, c.valeurs);
    remplacer(r.dateCreation, c.dateCreation);
    remplacer(r.shopIds, c.shopIds);
    return r;
}

QString GroupeCaracteristique::lireNomCaracteristique(qint64 idLangue) const
{
    // The pointer is null when no record has this language; there is no detour through language 1,
    // unlike in lireValeur.
    const auto* l = rechercheLangue::premierDeLangue(languesCaracteristique, idLangue);
    return l ? l->nom : nomCaracteristique;
}

QString GroupeCaracteristique::toString() const
{
    return QStringLiteral("GroupeCaracteristique(id: %1, nom: %2)").arg(QString::number(idCaracteristique), nomCaracteristique);
}

size_t qHash(const CaracteristiqueLangue& v, size_t graine) noexcept
{
    return qHashMulti(graine, v.idCaracteristique, v.idLangue, v.nom);
}

size_t qHash(const ValeurCaracteristiqueLangue& v, size_t graine) noexcept
{
    return qHashMulti(graine, v.idValeur, v.idLangue, v.valeur);
}

size_t qHash(const ValeurCaracteristique& v, size_t graine) noexcept
{
    // The custom flag is part of equality, so a typed "Coton" and a listed "Coton" are different
    // values even with the same ids and text.
    return qHashMulti(graine, v.idValeurCaracteristique, v.idCaracteristique, v.valeur, v.languesValeur,
                      v.estPersonnalisee, v.dateCreation);
}

size_t qHash(const GroupeCaracteristique& v, size_t graine) noexcept
{
    // List order counts in both equality and hash: the same shops as {1, 2} and {2, 1} make two
    // different features.
    return qHashMulti(graine, v.idCaracteristique, v.nomCaracteristique, v.languesCaracteristique, v.position,
                      v.valeurs, v.dateCreation, v.shopIds);
}
