/*
 * Builds brands and their per-language texts from rows, copies them with changes, picks a text for
 * a language, and prints and hashes them. Row reading and writing are delegated to the templates
 * shared with suppliers, which receive the id column's name and a pointer to the id field. A brand
 * read from a row has no translations until a caller fills langues, and the language getters
 * search that list.
 */
#include "entites/marque.h"

#include "entites/hachage_valeurs.h"
#include "entites/lecture_valeurs.h"
#include "entites/ligne_marque_fournisseur.h"
#include "entites/recherche_langue.h"

using rechercheLangue::texteLangueOuPremier;

MarqueLangue MarqueLangue::depuisMap(const Ligne& ligne)
{
    MarqueLangue langue =
        ligneMarqueFournisseur::lireLangue(ligne, QStringLiteral("id_manufacturer"), &MarqueLangue::idMarque);
    // The shared reader does not know this column, so it is added after the common ones.
    langue.descriptionCourte = lecture::colonneTexteOptionnel(ligne, QStringLiteral("short_description"));
    return langue;
}

QString MarqueLangue::toString() const
{
    return QStringLiteral("MarqueLangue(idMarque: %1, idLangue: %2, description: %3)")
        .arg(QString::number(idMarque), QString::number(idLangue), lecture::texteOuNull(description));
}

// An omitted field means keep, so a description or modification date can be replaced but not made
// absent again. The lists are replaced whole, not merged.
Marque Marque::copyWith(const Changements& c) const
{
    using lecture::remplacer;
    Marque r = *this;
    remplacer(r.idMarque, c.idMarque);
    remplacer(r.nom, c.nom);
    remplacer(r.description, c.description);
    remplacer(r.active, c.active);
    remplacer(r.dateCreation, c.dateCreation);
    remplacer(r.dateModification, c.dateModification);
    remplacer(r.langues, c.langues);
    remplacer(r.shopIds, c.shopIds);
    return r;
}

Marque Marque::depuisMap(const Ligne& ligne)
{
    return ligneMarqueFournisseur::lire(ligne, QStringLiteral("id_manufacturer"), &Marque::idMarque);
}

Ligne Marque::versMap() const
{
    // The description, translations and shops are not written, so a brand read back from this row
    // lacks them.
    return ligneMarqueFournisseur::ecrire(*this, QStringLiteral("id_manufacturer"), &Marque::idMarque);
}

QString Marque::lireDescription(qint64 idLangue) const
{
    // Only an absent result moves on to the brand's own description; an empty text that was found
    // is returned as it is.
    return texteLangueOuPremier(langues, idLangue, &MarqueLangue::description).value_or(description.value_or(QString()));
}

QString Marque::lireDescriptionCourte(qint64 idLangue) const
{
    return texteLangueOuPremier(langues, idLangue, &MarqueLangue::descriptionCourte).value_or(QString());
}

QString Marque::lireMetaTitre(qint64 idLangue) const
{
    return texteLangueOuPremier(langues, idLangue, &MarqueLangue::metaTitre).value_or(QString());
}

QString Marque::lireMetaMotsCles(qint64 idLangue) const
{
    return texteLangueOuPremier(langues, idLangue, &MarqueLangue::metaMotsCles).value_or(QString());
}

QString Marque::lireMetaDescription(qint64 idLangue) const
{
    return texteLangueOuPremier(langues, idLangue, &MarqueLangue::metaDescription).value_or(QString());
}

QString Marque::toString() const
{
    // One arg call with all the texts substitutes in a single pass, so a name containing "%3" is
    // printed unchanged.
    return QStringLiteral("Marque(id: %1, nom: %2, active: %3)")
        .arg(QString::number(idMarque), nom, lecture::texteBooleen(active));
}

// Uses the fields that the defaulted equality compares, so equal records hash alike; a field left
// out of equality must not be added here.
size_t qHash(const MarqueLangue& v, size_t graine) noexcept
{
    return qHashMulti(graine, v.idMarque, v.idLangue, hachage::optionnel(v.description, graine),
                      hachage::optionnel(v.descriptionCourte, graine), hachage::optionnel(v.metaTitre, graine),
                      hachage::optionnel(v.metaMotsCles, graine), hachage::optionnel(v.metaDescription, graine));
}

size_t qHash(const Marque& v, size_t graine) noexcept
{
    // The translations are hashed through the MarqueLangue overload above. List order counts, as
    // it does in equality.
    return qHashMulti(graine, v.idMarque, v.nom, hachage::optionnel(v.description, graine), v.active, v.dateCreation,
                      hachage::optionnel(v.dateModification, graine), v.langues, v.shopIds);
}
