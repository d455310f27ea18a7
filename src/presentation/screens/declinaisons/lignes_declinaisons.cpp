/*
 * Turns a product's combinations into grid rows, in the product's order. The field names are built
 * once from the initial column order and shared by the rows, each of which then stores only its
 * values by position. The module also gives the date text shown in a row and the key that
 * identifies an edited cell.
 */
#include "presentation/screens/declinaisons/lignes_declinaisons.h"

#include "config/enumerations.h"
#include "presentation/screens/declinaisons/colonnes_declinaisons.h"
#include "presentation/widgets/helper_screen.h"

#include <QDate>

namespace LignesDeclinaisons {

QList<LigneGrille> convertirDeclinaisonsEnRows(const Produit& produit)
{
    // Uses the full initial order, not the visible columns, so showing or hiding a column needs no
    // change to the rows.
    const auto champs = ChampsLigne::creer(ColonnesDeclinaisons::ordreInitial());
    QList<LigneGrille> lignes;
    lignes.reserve(produit.declinaisons.size());
    for (const DeclinaisonProduit& d : produit.declinaisons)
        lignes.append(creerLigne(produit, d, champs));
    return lignes;
}

LigneGrille creerLigne(const Produit& produit, const DeclinaisonProduit& d,
                       const QExplicitlySharedDataPointer<const ChampsLigne>& champs)
{
    LigneGrille ligne(champs);
    // Each value goes to the position champs gives its key, so the order of the calls below is
    // free, but the key must match a column name.
    const auto poser = [&ligne, &champs](const char* cle, QVariant valeur) {
        ligne.definirA(champs->position(QLatin1String(cle)), std::move(valeur));
    };
    poser("id_declinaison", d.idDeclinaison);
    poser("default_on", d.estParDefaut);
    poser("attributs", joindreLibelles(d.attributs));
    poser("reference", d.reference);
    poser("ean13", d.ean13);
    poser("upc", d.upc);
    poser("isbn", d.isbn);
    poser("mpn", d.mpn);
    poser("price", d.prixAjout);
    // The impact is added to the product's price and may be negative: 20.0 with an impact of -2.5
    // shows 17.5.
    poser("final_price", produit.prix + d.prixAjout);
    poser("wholesale_price", d.prixAchat);
    poser("ecotax", d.ecotax);
    poser("unit_price_impact", d.impactPrixUnitaire);
    poser("weight", d.poids);
    poser("final_weight", produit.poids + d.poids);
    poser("quantity", d.stock);
    poser("minimal_quantity", d.quantiteMinimale);
    poser("low_stock_threshold", d.seuilStockBas);
    poser("low_stock_alert", d.alerteStockBas);
    poser("supplier_reference", d.referenceFournisseur);
    poser("location", d.emplacement);
    poser("available_date", formaterDate(d.dateDisponibilite));
    return ligne;
}

// The day 2025-03-05 gives "05/03/2025", while 1999-12-31 gives "-"; absence is tested first,
// since the year cannot be read without a date.
QString formaterDate(const std::optional<DateHeure>& date)
{
    if (!date || date->annee() < 2000)
        return QStringLiteral("-");
    return QDate(date->annee(), date->mois(), date->jour()).toString(QStringLiteral("dd/MM/yyyy"));
}

// Expects the combination's field name, not the column's: "prixAjout" becomes
// "declinaison_prixAjout" before the key is generated.
QString cleCellule(qint64 idProduit, qint64 idDeclinaison, const QString& champ)
{
    return HelperScreen::genererCleCellule(TypeEntite::produit, idProduit, QStringLiteral("declinaison_") + champ,
                                           idDeclinaison);
}

} // namespace LignesDeclinaisons
