/*
 * Builds display labels, modified copies and hashes for combinations and their attribute and
 * feature values. Labels are composed upwards: one attribute gives "group: value", a list joins
 * these, and a combination puts the joined text in brackets. The functions work on values and
 * change none of their inputs.
 */
#include "entites/declinaison_produit.h"

#include "entites/hachage_valeurs.h"
#include "entites/lecture_valeurs.h"

#include <QStringList>

QString AttributProduit::toString() const
{
    const QString& groupe = nomPublicGroupe.isEmpty() ? nomGroupeAttribut : nomPublicGroupe;
    return groupe + QLatin1String(": ") + nomAttribut;
}

QString CaracteristiqueProduit::toString() const
{
    return nomFeature + QLatin1String(": ") + valeurFeature;
}

// An unset member of Changements means "leave as is", so there is no way to ask for
// dateDisponibilite to be cleared. A new field must be added to the struct, to Changements and to
// this list.
DeclinaisonProduit DeclinaisonProduit::copyWith(const Changements& c) const
{
    using lecture::remplacer;
    DeclinaisonProduit r = *this;
    remplacer(r.idDeclinaison, c.idDeclinaison);
    remplacer(r.idProduit, c.idProduit);
    remplacer(r.reference, c.reference);
    remplacer(r.ean13, c.ean13);
    remplacer(r.upc, c.upc);
    remplacer(r.isbn, c.isbn);
    remplacer(r.mpn, c.mpn);
    remplacer(r.prixAjout, c.prixAjout);
    remplacer(r.prixAchat, c.prixAchat);
    remplacer(r.poids, c.poids);
    remplacer(r.ecotax, c.ecotax);
    remplacer(r.impactPrixUnitaire, c.impactPrixUnitaire);
    remplacer(r.estParDefaut, c.estParDefaut);
    remplacer(r.stock, c.stock);
    remplacer(r.referenceFournisseur, c.referenceFournisseur);
    remplacer(r.emplacement, c.emplacement);
    remplacer(r.quantiteMinimale, c.quantiteMinimale);
    remplacer(r.seuilStockBas, c.seuilStockBas);
    remplacer(r.alerteStockBas, c.alerteStockBas);
    remplacer(r.dateDisponibilite, c.dateDisponibilite);
    remplacer(r.attributs, c.attributs);
    remplacer(r.idsImages, c.idsImages);
    return r;
}

QString joindreLibelles(const QList<AttributProduit>& attributs)
{
    QStringList libelles;
    libelles.reserve(attributs.size());
    for (const auto& a : attributs)
        libelles.append(a.toString());
    return libelles.join(QLatin1String(", "));
}

QString DeclinaisonProduit::toString() const
{
    const QString libelles = joindreLibelles(attributs);
    // The test avoids showing "()" for a combination without attributes.
    return libelles.isEmpty() ? QString() : QLatin1Char('(') + libelles + QLatin1Char(')');
}

size_t qHash(const AttributProduit& v, size_t graine) noexcept
{
    return qHashMulti(graine, v.idAttribut, v.idGroupeAttribut, v.nomGroupeAttribut, v.nomPublicGroupe, v.nomAttribut,
                      hachage::optionnel(v.couleur, graine));
}

size_t qHash(const CaracteristiqueProduit& v, size_t graine) noexcept
{
    return qHashMulti(graine, v.idFeature, v.nomFeature, v.idValeurFeature, v.valeurFeature);
}

// Covers the same fields as the defaulted equality, as equal values must hash alike. A field added
// to the struct joins the equality by itself but not this list; leaving it out only causes more
// collisions. The attributes are hashed through their own qHash above.
size_t qHash(const DeclinaisonProduit& v, size_t graine) noexcept
{
    return qHashMulti(graine, v.idDeclinaison, v.idProduit, v.reference, v.ean13, v.upc, v.isbn, v.mpn, v.prixAjout,
                      v.prixAchat, v.poids, v.ecotax, v.impactPrixUnitaire, v.estParDefaut, v.stock,
                      v.referenceFournisseur, v.emplacement, v.quantiteMinimale, v.seuilStockBas, v.alerteStockBas,
                      hachage::optionnel(v.dateDisponibilite, graine), v.attributs, v.idsImages);
}
