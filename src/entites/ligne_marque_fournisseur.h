#pragma once
// Brands and suppliers sit in shop tables of one layout (ps_manufacturer and ps_supplier, and
// their _lang tables), so one reading and one writing of those rows serve both entities; each
// names its id column and id field.
#include "entites/lecture_valeurs.h"
#include "plateforme/map_ordonnee.h"

#include <QString>

namespace ligneMarqueFournisseur {

// The id, name, description, flag and dates of a row; a missing id is 0, the creation date the
// current time. The lists come out empty.
template <typename E>
E lire(const Ligne& ligne, const QString& colonneId, qint64 E::*id)
{
    using namespace lecture;
    E entite;
    entite.*id = colonneEntier(ligne, colonneId, 0);
    entite.nom = colonneTexte(ligne, QStringLiteral("name"));
    entite.description = colonneTexteOptionnel(ligne, QStringLiteral("description"));
    entite.active = booleenShop(ligne.valeur(QStringLiteral("active")), false);
    entite.dateCreation = colonneDateOuMaintenant(ligne, QStringLiteral("date_add"));
    entite.dateModification = colonneDate(ligne, QStringLiteral("date_upd"));
    return entite;
}

// The id column, name, active, date_add, date_upd.
template <typename E>
Ligne ecrire(const E& entite, const QString& colonneId, qint64 E::*id)
{
    return Ligne{
        {colonneId, entite.*id},
        {QStringLiteral("name"), entite.nom},
        {QStringLiteral("active"), lecture::ecrire(entite.active)},
        {QStringLiteral("date_add"), entite.dateCreation.versIso8601()},
        {QStringLiteral("date_upd"), lecture::ecrire(entite.dateModification)},
    };
}

// The id, the language (1 when missing) and the texts both kinds of record carry.
template <typename L>
L lireLangue(const Ligne& ligne, const QString& colonneId, qint64 L::*id)
{
    using namespace lecture;
    L langue;
    langue.*id = colonneEntier(ligne, colonneId, 0);
    langue.idLangue = colonneEntier(ligne, QStringLiteral("id_lang"), 1);
    langue.description = colonneTexteOptionnel(ligne, QStringLiteral("description"));
    langue.metaTitre = colonneTexteOptionnel(ligne, QStringLiteral("meta_title"));
    langue.metaMotsCles = colonneTexteOptionnel(ligne, QStringLiteral("meta_keywords"));
    langue.metaDescription = colonneTexteOptionnel(ligne, QStringLiteral("meta_description"));
    return langue;
}

} // namespace ligneMarqueFournisseur
