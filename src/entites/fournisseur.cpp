/*
 * Gives a supplier and its per-language texts their copies, row conversions, fallback reads and
 * hashes. Row conversions are delegated to shared helpers, which receive the id column's name and
 * a pointer to the id member. Text reads search the language list first, and contact reads use the
 * first address, so the order of the addresses matters.
 */
#include "entites/fournisseur.h"

#include "entites/hachage_valeurs.h"
#include "entites/lecture_valeurs.h"
#include "entites/ligne_marque_fournisseur.h"
#include "entites/recherche_langue.h"

using rechercheLangue::texteLangueOuPremier;

FournisseurLangue FournisseurLangue::copyWith(const Changements& c) const
{
    using lecture::remplacer;
    FournisseurLangue r = *this;
    remplacer(r.idFournisseur, c.idFournisseur);
    remplacer(r.idLangue, c.idLangue);
    remplacer(r.description, c.description);
    remplacer(r.metaTitre, c.metaTitre);
    remplacer(r.metaMotsCles, c.metaMotsCles);
    remplacer(r.metaDescription, c.metaDescription);
    return r;
}

FournisseurLangue FournisseurLangue::depuisMap(const Ligne& ligne)
{
    return ligneMarqueFournisseur::lireLangue(ligne, QStringLiteral("id_supplier"), &FournisseurLangue::idFournisseur);
}

QString FournisseurLangue::toString() const
{
    return QStringLiteral("FournisseurLangue(idFournisseur: %1, idLangue: %2, description: %3)")
        .arg(QString::number(idFournisseur), QString::number(idLangue), lecture::texteOuNull(description));
}

// Lists such as langues and adresses are replaced whole, not merged: to add one address, pass the
// full new list.
Fournisseur Fournisseur::copyWith(const Changements& c) const
{
    using lecture::remplacer;
    Fournisseur r = *this;
    remplacer(r.idFournisseur, c.idFournisseur);
    remplacer(r.nom, c.nom);
    remplacer(r.description, c.description);
    remplacer(r.active, c.active);
    remplacer(r.dateCreation, c.dateCreation);
    remplacer(r.dateModification, c.dateModification);
    remplacer(r.langues, c.langues);
    remplacer(r.adresses, c.adresses);
    remplacer(r.shopIds, c.shopIds);
    return r;
}

Fournisseur Fournisseur::depuisMap(const Ligne& ligne)
{
    return ligneMarqueFournisseur::lire(ligne, QStringLiteral("id_supplier"), &Fournisseur::idFournisseur);
}

Ligne Fournisseur::versMap() const
{
    // The column and member must match those in depuisMap, or a written row would not read back
    // with its id.
    return ligneMarqueFournisseur::ecrire(*this, QStringLiteral("id_supplier"), &Fournisseur::idFournisseur);
}

QString Fournisseur::lireDescription(qint64 idLangue) const
{
    // When the language search gives nothing, the supplier's own description is used, then an
    // empty string. The meta texts below have no such middle step.
    return texteLangueOuPremier(langues, idLangue, &FournisseurLangue::description)
        .value_or(description.value_or(QString()));
}

QString Fournisseur::lireMetaTitre(qint64 idLangue) const
{
    return texteLangueOuPremier(langues, idLangue, &FournisseurLangue::metaTitre).value_or(QString());
}

QString Fournisseur::lireMetaMotsCles(qint64 idLangue) const
{
    return texteLangueOuPremier(langues, idLangue, &FournisseurLangue::metaMotsCles).value_or(QString());
}

QString Fournisseur::lireMetaDescription(qint64 idLangue) const
{
    return texteLangueOuPremier(langues, idLangue, &FournisseurLangue::metaDescription).value_or(QString());
}

std::optional<Adresse> Fournisseur::lireAdressePrincipale() const
{
    // first() must not be called on an empty list, hence the check here and in the contact reads
    // below.
    return adresses.isEmpty() ? std::nullopt : std::optional<Adresse>(adresses.first());
}

std::optional<QString> Fournisseur::adresse() const
{
    return adresses.isEmpty() ? std::nullopt : std::optional<QString>(adresses.first().address1);
}

std::optional<QString> Fournisseur::codePostal() const
{
    // The postcode is itself optional, so an empty result means either no address or an address
    // without one. With ville, it can only mean no address, since a blank city comes back as an
    // empty string; telephone behaves like codePostal.
    return adresses.isEmpty() ? std::nullopt : adresses.first().postcode;
}

std::optional<QString> Fournisseur::ville() const
{
    return adresses.isEmpty() ? std::nullopt : std::optional<QString>(adresses.first().city);
}

std::optional<QString> Fournisseur::telephone() const
{
    return adresses.isEmpty() ? std::nullopt : adresses.first().phone;
}

std::optional<qint64> Fournisseur::idPays() const
{
    return adresses.isEmpty() ? std::nullopt : std::optional<qint64>(adresses.first().idCountry);
}

QString Fournisseur::toString() const
{
    // Passing all the texts to a single arg() call keeps a name containing "%3" from being taken
    // for a placeholder.
    return QStringLiteral("Fournisseur(id: %1, nom: %2, active: %3, %4 adresse(s))")
        .arg(QString::number(idFournisseur), nom, lecture::texteBooleen(active), QString::number(adresses.size()));
}

size_t qHash(const FournisseurLangue& v, size_t graine) noexcept
{
    return qHashMulti(graine, v.idFournisseur, v.idLangue, hachage::optionnel(v.description, graine),
                      hachage::optionnel(v.metaTitre, graine), hachage::optionnel(v.metaMotsCles, graine),
                      hachage::optionnel(v.metaDescription, graine));
}

size_t qHash(const Fournisseur& v, size_t graine) noexcept
{
    // Optional fields go through hachage::optionnel, while the lists rely on the qHash of their
    // elements. Any field hashed here must also count in equality, or equal suppliers could hash
    // differently.
    return qHashMulti(graine, v.idFournisseur, v.nom, hachage::optionnel(v.description, graine), v.active,
                      v.dateCreation, hachage::optionnel(v.dateModification, graine), v.langues, v.adresses,
                      v.shopIds);
}
