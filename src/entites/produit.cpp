/*
 * Implements the product value: modified copies, texts by language, display text and hashing. The
 * language getters share one lookup, which tries the requested language, then language 1, then a
 * fallback chosen by the getter; they differ in whether an empty text ends the search. Copies
 * change only the fields that are set and recompute nothing. Hashing covers the same fields as the
 * defaulted equality, so both must evolve together when a field is added.
 */
#include "entites/produit.h"

#include "entites/hachage_valeurs.h"
#include "entites/lecture_valeurs.h"
#include "entites/recherche_langue.h"

#include <QStringList>

// An empty string is a real change and clears the text; only an unset optional leaves it alone.
ProduitLangue ProduitLangue::copyWith(const Changements& c) const
{
    using lecture::remplacer;
    ProduitLangue r = *this;
    remplacer(r.idProduit, c.idProduit);
    remplacer(r.idLangue, c.idLangue);
    remplacer(r.nom, c.nom);
    remplacer(r.descriptionCourte, c.descriptionCourte);
    remplacer(r.description, c.description);
    remplacer(r.urlReecrite, c.urlReecrite);
    remplacer(r.metaTitre, c.metaTitre);
    remplacer(r.metaDescription, c.metaDescription);
    remplacer(r.metaMotsCles, c.metaMotsCles);
    remplacer(r.texteDisponible, c.texteDisponible);
    remplacer(r.texteIndisponible, c.texteIndisponible);
    remplacer(r.delaiLivraisonStock, c.delaiLivraisonStock);
    remplacer(r.delaiLivraisonRupture, c.delaiLivraisonRupture);
    return r;
}

QString ProduitLangue::toString() const
{
    return QStringLiteral("ProduitLangue(id: %1, langue: %2, nom: %3)")
        .arg(QString::number(idProduit), QString::number(idLangue), nom);
}

// Lists are replaced whole, not merged, so adding a category means passing the complete new list.
// Linked fields stay as they were: a new prix does not touch prixTtc, nor does a new visibility
// touch visibleCatalogue, so the caller must set both. Since an unset change means "keep", an
// optional field that holds a value, such as ean13, can't be emptied this way.
Produit Produit::copyWith(const Changements& c) const
{
    using lecture::remplacer;
    Produit r = *this;
    remplacer(r.idProduit, c.idProduit);
    remplacer(r.nom, c.nom);
    remplacer(r.descriptionCourte, c.descriptionCourte);
    remplacer(r.description, c.description);
    remplacer(r.prixAchat, c.prixAchat);
    remplacer(r.prix, c.prix);
    remplacer(r.prixTtc, c.prixTtc);
    remplacer(r.poids, c.poids);
    remplacer(r.largeur, c.largeur);
    remplacer(r.hauteur, c.hauteur);
    remplacer(r.profondeur, c.profondeur);
    remplacer(r.stock, c.stock);
    remplacer(r.reference, c.reference);
    remplacer(r.ean13, c.ean13);
    remplacer(r.upc, c.upc);
    remplacer(r.active, c.active);
    remplacer(r.disponibleCommande, c.disponibleCommande);
    remplacer(r.visibleCatalogue, c.visibleCatalogue);
    remplacer(r.enLigne, c.enLigne);
    remplacer(r.onSale, c.onSale);
    remplacer(r.condition, c.condition);
    remplacer(r.showPrice, c.showPrice);
    remplacer(r.visibility, c.visibility);
    remplacer(r.dateCreation, c.dateCreation);
    remplacer(r.dateModification, c.dateModification);
    remplacer(r.dateDisponibilite, c.dateDisponibilite);
    remplacer(r.idMarque, c.idMarque);
    remplacer(r.nomMarque, c.nomMarque);
    remplacer(r.idFournisseur, c.idFournisseur);
    remplacer(r.nomFournisseur, c.nomFournisseur);
    remplacer(r.idTaxRulesGroup, c.idTaxRulesGroup);
    remplacer(r.idCategorieDefaut, c.idCategorieDefaut);
    remplacer(r.nomCategorieDefaut, c.nomCategorieDefaut);
    remplacer(r.idCategories, c.idCategories);
    remplacer(r.nomsCategories, c.nomsCategories);
    remplacer(r.attributs, c.attributs);
    remplacer(r.caracteristiques, c.caracteristiques);
    remplacer(r.idImagePrincipale, c.idImagePrincipale);
    remplacer(r.idsImages, c.idsImages);
    remplacer(r.langues, c.langues);
    remplacer(r.declinaisons, c.declinaisons);
    remplacer(r.shopIds, c.shopIds);
    remplacer(r.ecotax, c.ecotax);
    remplacer(r.unity, c.unity);
    remplacer(r.unitPriceRatio, c.unitPriceRatio);
    remplacer(r.additionalShippingCost, c.additionalShippingCost);
    remplacer(r.lowStockThreshold, c.lowStockThreshold);
    remplacer(r.lowStockAlert, c.lowStockAlert);
    remplacer(r.location, c.location);
    remplacer(r.outOfStock, c.outOfStock);
    remplacer(r.isVirtual, c.isVirtual);
    remplacer(r.customizable, c.customizable);
    remplacer(r.uploadableFiles, c.uploadableFiles);
    remplacer(r.textFields, c.textFields);
    remplacer(r.advancedStockManagement, c.advancedStockManagement);
    remplacer(r.isbn, c.isbn);
    remplacer(r.supplierReference, c.supplierReference);
    remplacer(r.minimalQuantity, c.minimalQuantity);
    return r;
}

namespace {

using ChampLangue = QString ProduitLangue::*;

// The member pointer selects the text, so one search serves all the getters. With videAccepte
// false, an empty text in language 3 gives way to "Mug" in language 1; with true, the empty text
// itself is returned.
QString lireTexte(const QList<ProduitLangue>& langues, qint64 idLangue, ChampLangue champ, bool videAccepte,
                  const QString& repli)
{
    // When language 1 is requested, the second pass repeats the first lookup and changes nothing.
    for (const qint64 langue : {idLangue, qint64(1)}) {
        const ProduitLangue* l = rechercheLangue::premierDeLangue(langues, langue);
        // The null test must come first, as the language may have no record. If the first record's
        // text is refused for being empty, a second record of the same language is not tried; the
        // search moves on to the next language.
        if (l && (videAccepte || !(l->*champ).isEmpty()))
            return l->*champ;
    }
    return repli;
}

} // namespace

// Case is ignored, so "NONE" also hides the product. An empty or unknown value counts as visible,
// because only the two hiding values are tested.
bool Produit::visibleDansCatalogue(const QString& visibility)
{
    const QString texte = visibility.toLower();
    return texte != QLatin1String("search") && texte != QLatin1String("none");
}

// A given text is returned unchanged and unchecked, even when it contradicts the flag. The flag
// can yield only "both" or "none", and visibleDansCatalogue maps these back to the same flag.
QString Produit::visibiliteOuDrapeau(const std::optional<QString>& visibility, bool visibleCatalogue)
{
    if (visibility && !visibility->isEmpty())
        return *visibility;
    return visibleCatalogue ? QStringLiteral("both") : QStringLiteral("none");
}

// A record with an empty name must not hide a usable one, so the search goes on to the product's
// own name, which may itself be empty.
QString Produit::lireNom(qint64 idLangue) const
{
    return lireTexte(langues, idLangue, &ProduitLangue::nom, false, nom);
}

// Skips empty texts like the name, but has no product-level value to end on: an empty result means
// that neither language tried has a URL text.
QString Produit::lireUrlReecrite(qint64 idLangue) const
{
    return lireTexte(langues, idLangue, &ProduitLangue::urlReecrite, false, QString());
}

// An existing record settles the answer even when its text is empty, so a description left blank
// in one language is not filled from another. The product's own text is used only when neither
// language has a record.
QString Produit::lireDescriptionCourte(qint64 idLangue) const
{
    return lireTexte(langues, idLangue, &ProduitLangue::descriptionCourte, true, descriptionCourte.value_or(QString()));
}

// Follows the same rule as the short description; an unset optional becomes "", so the caller
// can't tell it from an empty one.
QString Produit::lireDescription(qint64 idLangue) const
{
    return lireTexte(langues, idLangue, &ProduitLangue::description, true, description.value_or(QString()));
}

// From here down to the delivery delays, the getters accept an empty text, and the result doesn't
// show whether the record was blank or absent.
QString Produit::lireMetaTitre(qint64 idLangue) const
{
    return lireTexte(langues, idLangue, &ProduitLangue::metaTitre, true, QString());
}

QString Produit::lireMetaDescription(qint64 idLangue) const
{
    return lireTexte(langues, idLangue, &ProduitLangue::metaDescription, true, QString());
}

QString Produit::lireMetaMotsCles(qint64 idLangue) const
{
    return lireTexte(langues, idLangue, &ProduitLangue::metaMotsCles, true, QString());
}

QString Produit::lireTexteDisponible(qint64 idLangue) const
{
    return lireTexte(langues, idLangue, &ProduitLangue::texteDisponible, true, QString());
}

QString Produit::lireTexteIndisponible(qint64 idLangue) const
{
    return lireTexte(langues, idLangue, &ProduitLangue::texteIndisponible, true, QString());
}

QString Produit::lireDelaiLivraisonStock(qint64 idLangue) const
{
    return lireTexte(langues, idLangue, &ProduitLangue::delaiLivraisonStock, true, QString());
}

QString Produit::lireDelaiLivraisonRupture(qint64 idLangue) const
{
    return lireTexte(langues, idLangue, &ProduitLangue::delaiLivraisonRupture, true, QString());
}

// Once there is a single combination, the product's own attributes are ignored, even if the
// combinations have none.
QString Produit::formaterAttributsPourAffichage() const
{
    if (declinaisons.isEmpty())
        return joindreLibelles(attributs);
    QStringList pieces;
    pieces.reserve(declinaisons.size());
    // Each combination adds one piece, including one without attributes, so three combinations
    // always give two " / " separators and the pieces keep the list order.
    for (const auto& d : declinaisons)
        pieces.append(joindreLibelles(d.attributs));
    return pieces.join(QLatin1String(" / "));
}

// All values are substituted in a single pass, so a percent sign followed by a digit in the name
// can't be taken for a placeholder.
QString Produit::toString() const
{
    return QStringLiteral("Produit(id: %1, nom: %2, prix: %3€, stock: %4, active: %5)")
        .arg(QString::number(idProduit), nom, lecture::texteReel(prix), QString::number(stock),
             lecture::texteBooleen(active));
}

// Equal records must hash alike, so a field may be hashed only if equality compares it too.
// Leaving one out would merely cause more collisions.
size_t qHash(const ProduitLangue& v, size_t graine) noexcept
{
    return qHashMulti(graine, v.idProduit, v.idLangue, v.nom, v.descriptionCourte, v.description, v.urlReecrite,
                      v.metaTitre, v.metaDescription, v.metaMotsCles, v.texteDisponible, v.texteIndisponible,
                      v.delaiLivraisonStock, v.delaiLivraisonRupture);
}

// Optional fields go through hachage::optionnel with the same seed, while the others are passed
// directly. The lists are hashed by content, with langues relying on the overload above, so the
// cost grows with the texts and combinations. Changing any field of a product changes what is
// hashed: one used as a key must be removed and inserted again, not altered in place.
size_t qHash(const Produit& v, size_t graine) noexcept
{
    return qHashMulti(graine, v.idProduit, v.nom, hachage::optionnel(v.descriptionCourte, graine),
                      hachage::optionnel(v.description, graine), v.prixAchat, v.prix, v.prixTtc, v.poids, v.largeur,
                      v.hauteur, v.profondeur, v.stock, hachage::optionnel(v.reference, graine),
                      hachage::optionnel(v.ean13, graine), hachage::optionnel(v.upc, graine), v.active,
                      v.disponibleCommande, v.visibleCatalogue, v.enLigne, v.onSale, v.condition, v.showPrice,
                      v.visibility, v.dateCreation, hachage::optionnel(v.dateModification, graine),
                      hachage::optionnel(v.dateDisponibilite, graine), hachage::optionnel(v.idMarque, graine),
                      hachage::optionnel(v.nomMarque, graine), hachage::optionnel(v.idFournisseur, graine),
                      hachage::optionnel(v.nomFournisseur, graine), hachage::optionnel(v.idTaxRulesGroup, graine),
                      hachage::optionnel(v.idCategorieDefaut, graine),
                      hachage::optionnel(v.nomCategorieDefaut, graine), v.idCategories, v.nomsCategories, v.attributs,
                      v.caracteristiques,
                      hachage::optionnel(v.idImagePrincipale, graine), v.idsImages, v.langues, v.declinaisons,
                      v.shopIds, v.ecotax, hachage::optionnel(v.unity, graine), v.unitPriceRatio,
                      v.additionalShippingCost, hachage::optionnel(v.lowStockThreshold, graine), v.lowStockAlert,
                      hachage::optionnel(v.location, graine), v.outOfStock, v.isVirtual, v.customizable,
                      v.uploadableFiles, v.textFields, v.advancedStockManagement, hachage::optionnel(v.isbn, graine),
                      hachage::optionnel(v.supplierReference, graine), v.minimalQuantity);
}
