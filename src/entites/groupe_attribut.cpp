/*
 * Resolves the names of attribute groups and values for a language, and gives these types their
 * text, copy and hash forms. The two lookups fall back differently: a value passes over empty
 * translations, while a group takes the first record of the language as it stands. Hashes nest,
 * since a group's hash runs through its list of values and a value's hash through its list of
 * translations.
 */
#include "entites/groupe_attribut.h"

#include "entites/hachage_valeurs.h"
#include "entites/lecture_valeurs.h"
#include "entites/recherche_langue.h"

QString AttributGroupeLangue::toString() const
{
    // The several-argument arg() fills all markers in one pass, so a name that itself contains
    // "%4" is printed unchanged.
    return QStringLiteral("AttributGroupeLangue(idGroupe: %1, idLangue: %2, nom: %3, nomPublic: %4)")
        .arg(QString::number(idGroupe), QString::number(idLangue), nom, nomPublic);
}

QString ValeurAttributLangue::toString() const
{
    return QStringLiteral("ValeurAttributLangue(idValeur: %1, idLangue: %2, nom: %3)")
        .arg(QString::number(idValeur), QString::number(idLangue), nom);
}

QString ValeurAttribut::lireNomValeur(qint64 idLangue) const
{
    // The value's own nom is the last resort, used only when the list offers no non-empty text.
    return rechercheLangue::texteNonVide(languesValeur, idLangue, &ValeurAttributLangue::nom).value_or(nom);
}

QString ValeurAttribut::toString() const
{
    return QStringLiteral("ValeurAttribut(id: %1, idGroupe: %2, nom: %3)")
        .arg(QString::number(idValeurAttribut), QString::number(idGroupe), nom);
}

GroupeAttribut GroupeAttribut::copyWith(const Changements& c) const
{
    using lecture::remplacer;
    // Changes go to a copy, so the group the method is called on stays as it was.
    GroupeAttribut r = *this;
    remplacer(r.idGroupeAttribut, c.idGroupeAttribut);
    remplacer(r.nomGroupe, c.nomGroupe);
    remplacer(r.nomPublicGroupe, c.nomPublicGroupe);
    remplacer(r.languesGroupe, c.languesGroupe);
    remplacer(r.estGroupeCouleur, c.estGroupeCouleur);
    remplacer(r.typeGroupe, c.typeGroupe);
    remplacer(r.positionGroupe, c.positionGroupe);
    remplacer(r.valeurs, c.valeurs);
    remplacer(r.dateCreation, c.dateCreation);
    remplacer(r.shopIds, c.shopIds);
    return r;
}

QString GroupeAttribut::lireNomGroupe(qint64 idLangue) const
{
    // The test is on the record, not on its text: a record with nom "" gives "", even if nomGroupe
    // is "Size".
    const auto* l = rechercheLangue::premierDeLangue(languesGroupe, idLangue);
    return l ? l->nom : nomGroupe;
}

QString GroupeAttribut::lireNomPublicGroupe(qint64 idLangue) const
{
    const auto* l = rechercheLangue::premierDeLangue(languesGroupe, idLangue);
    return l ? l->nomPublic : nomPublicGroupe;
}

QString GroupeAttribut::toString() const
{
    return QStringLiteral("GroupeAttribut(id: %1, nom: %2, type: %3)")
        .arg(QString::number(idGroupeAttribut), nomGroupe, typeGroupe);
}

size_t qHash(const AttributGroupeLangue& v, size_t graine) noexcept
{
    return qHashMulti(graine, v.idGroupe, v.idLangue, v.nom, v.nomPublic);
}

size_t qHash(const ValeurAttributLangue& v, size_t graine) noexcept
{
    return qHashMulti(graine, v.idValeur, v.idLangue, v.nom);
}

size_t qHash(const ValeurAttribut& v, size_t graine) noexcept
{
    // couleur passes through the helper because qHashMulti needs a qHash for each argument, and a
    // std::optional brings none.
    return qHashMulti(graine, v.idValeurAttribut, v.idGroupe, v.nom, v.languesValeur,
                      hachage::optionnel(v.couleur, graine), v.position, v.dateCreation);
}

size_t qHash(const GroupeAttribut& v, size_t graine) noexcept
{
    return qHashMulti(graine, v.idGroupeAttribut, v.nomGroupe, v.nomPublicGroupe, v.languesGroupe, v.estGroupeCouleur,
                      v.typeGroupe, v.positionGroupe, v.valeurs, v.dateCreation, v.shopIds);
}
