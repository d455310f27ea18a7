#include "presentation/screens/produits/lignes_produits.h"

#include "services/core/gestionnaire_configuration.h"

#include <QStringList>
#include <cmath>

namespace {

using TexteLangue = QString (Produit::*)(qint64) const;

const QHash<QString, TexteLangue>& textesLangue()
{
    static const QHash<QString, TexteLangue> textes{
        {QStringLiteral("name"), &Produit::lireNom},
        {QStringLiteral("url_reecrite"), &Produit::lireUrlReecrite},
        {QStringLiteral("description"), &Produit::lireDescription},
        {QStringLiteral("descriptionCourte"), &Produit::lireDescriptionCourte},
        {QStringLiteral("metaTitre"), &Produit::lireMetaTitre},
        {QStringLiteral("metaDescription"), &Produit::lireMetaDescription},
        {QStringLiteral("metaMotsCles"), &Produit::lireMetaMotsCles},
        {QStringLiteral("texteDisponible"), &Produit::lireTexteDisponible},
        {QStringLiteral("texteIndisponible"), &Produit::lireTexteIndisponible},
        {QStringLiteral("delaiLivraisonStock"), &Produit::lireDelaiLivraisonStock},
        {QStringLiteral("delaiLivraisonRupture"), &Produit::lireDelaiLivraisonRupture},
    };
    return textes;
}

QString ouTiret(const std::optional<QString>& texte)
{
    return texte ? *texte : QStringLiteral("-");
}

QString ouVide(const std::optional<QString>& texte)
{
    return texte.value_or(QString());
}

QString deuxChiffres(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The built columns of the context, once per build rather than per row.
QStringList clesConstruites(const ContexteLignesProduits& contexte)
{
    QStringList cles;
    for (const QString& cle : contexte.colonnes.ordreColonnes) {
        if (ColonnesProduits::definition(cle) && ColonnesProduits::estConstruite(cle, contexte.colonnes, contexte.multiBoutique))
            cles.append(cle);
    }
    return cles;
}

// The built columns' names, shared by every row of one build (a key named twice in the
// order holds one place).
struct ClesLignes {
    QStringList cles;
    QExplicitlySharedDataPointer<const ChampsLigne> champs;

    explicit ClesLignes(const ContexteLignesProduits& contexte) : cles(clesConstruites(contexte))
    {
        cles.removeDuplicates();
        champs = ChampsLigne::creer(cles);
    }
};

LigneGrille ligneProduit(const Produit& produit, const ClesLignes& cles, const ContexteLignesProduits& contexte)
{
    LigneGrille ligne(cles.champs);
    for (int i = 0; i < cles.cles.size(); ++i)
        ligne.definirA(i, LignesProduits::valeurCelluleProduit(cles.cles.at(i), produit, contexte));
    return ligne;
}

LigneGrille ligneDeclinaison(const Produit& produit, const DeclinaisonProduit& declinaison, const ClesLignes& cles,
                             const ContexteLignesProduits& contexte)
{
    LigneGrille ligne(cles.champs);
    for (int i = 0; i < cles.cles.size(); ++i)
        ligne.definirA(i, LignesProduits::valeurCelluleDeclinaison(cles.cles.at(i), produit, declinaison, contexte));
    return ligne;
}

void ajouterLignes(QList<LigneGrille>& lignes, const Produit& produit, const ClesLignes& cles,
                   const ContexteLignesProduits& contexte)
{
    if (contexte.colonnes.modeDeclinaisons() && !produit.declinaisons.isEmpty()) {
        for (const DeclinaisonProduit& declinaison : produit.declinaisons)
            lignes.append(ligneDeclinaison(produit, declinaison, cles, contexte));
    } else {
        lignes.append(ligneProduit(produit, cles, contexte));
    }
}

} // namespace

ContexteLignesProduits ContexteLignesProduits::depuis(ModeleColonnesProduits colonnes, std::optional<qint64> idLangue,
                                                      const GestionnaireConfiguration& configuration)
{
    ContexteLignesProduits contexte;
    contexte.colonnes = std::move(colonnes);
    contexte.idLangue = idLangue.value_or(1);
    for (const GroupeTaxes& groupe : configuration.groupesTaxesEnMemoire())
        contexte.groupesTaxes.insert(groupe.id, groupe);
    contexte.multiBoutique = configuration.estMultiBoutique();
    return contexte;
}

double ContexteLignesProduits::prixTtc(std::optional<qint64> idGroupe, double prixHt) const
{
    if (!idGroupe || *idGroupe <= 0)
        return prixHt;
    const auto groupe = groupesTaxes.constFind(*idGroupe);
    if (groupe == groupesTaxes.constEnd() || !groupe->taux)
        return prixHt;
    return std::round(prixHt * (1 + *groupe->taux / 100) * 1e6) / 1e6;
}

bool ContexteLignesProduits::memesLignes(const ContexteLignesProduits& autre) const
{
    return idLangue == autre.idLangue && multiBoutique == autre.multiBoutique && groupesTaxes == autre.groupesTaxes
           && colonnes.modeDeclinaisons() == autre.colonnes.modeDeclinaisons()
           && clesConstruites(*this) == clesConstruites(autre);
}

namespace LignesProduits {

QList<LigneGrille> convertirProduitsEnRows(const QList<Produit>& produits, const ContexteLignesProduits& contexte)
{
    const ClesLignes cles(contexte);
    QList<LigneGrille> lignes;
    lignes.reserve(produits.size());
    for (const Produit& produit : produits)
        ajouterLignes(lignes, produit, cles, contexte);
    return lignes;
}

QList<LigneGrille> lignesDuProduit(const Produit& produit, const ContexteLignesProduits& contexte)
{
    QList<LigneGrille> lignes;
    ajouterLignes(lignes, produit, ClesLignes(contexte), contexte);
    return lignes;
}

int nombreLignes(const Produit& produit, const ContexteLignesProduits& contexte)
{
    return contexte.colonnes.modeDeclinaisons() && !produit.declinaisons.isEmpty()
               ? static_cast<int>(produit.declinaisons.size())
               : 1;
}

LigneGrille creerLigneProduit(const Produit& produit, const ContexteLignesProduits& contexte)
{
    return ligneProduit(produit, ClesLignes(contexte), contexte);
}

LigneGrille creerLigneDeclinaison(const Produit& produit, const DeclinaisonProduit& declinaison,
                                  const ContexteLignesProduits& contexte)
{
    return ligneDeclinaison(produit, declinaison, ClesLignes(contexte), contexte);
}

QString formaterDateAffichage(const std::optional<DateHeure>& date, bool avecHeure)
{
    if (!date || date->annee() < 1900)
        return QStringLiteral("-");
    QString texte = QString::number(date->annee()) + QLatin1Char('-') + deuxChiffres(date->mois()) + QLatin1Char('-')
                    + deuxChiffres(date->jour());
    if (avecHeure)
        texte += QLatin1Char(' ') + deuxChiffres(date->heure()) + QLatin1Char(':') + deuxChiffres(date->minute());
    return texte;
}

QVariant valeurCelluleProduit(const QString& cle, const Produit& p, const ContexteLignesProduits& contexte)
{
    if (const auto texte = textesLangue().constFind(cle); texte != textesLangue().constEnd())
        return (p.*(*texte))(contexte.idLangue);
    switch (ColonnesProduits::typeColonne(cle)) {
    case TypeColonneProduit::booleen:
        if (cle == QLatin1String("active"))
            return p.active;
        if (cle == QLatin1String("on_sale"))
            return p.onSale;
        if (cle == QLatin1String("show_price"))
            return p.showPrice;
        if (cle == QLatin1String("available_for_order"))
            return p.disponibleCommande;
        if (cle == QLatin1String("online_only"))
            return p.enLigne;
        if (cle == QLatin1String("visibleCatalogue"))
            return p.visibleCatalogue;
        if (cle == QLatin1String("lowStockAlert"))
            return p.lowStockAlert;
        if (cle == QLatin1String("isVirtual"))
            return p.isVirtual;
        return p.advancedStockManagement;
    default:
        break;
    }
    if (cle == QLatin1String("id_produit") || cle == QLatin1String("logo"))
        return p.idProduit;
    if (cle == QLatin1String("idDeclinaison"))
        return 0;
    if (cle == QLatin1String("reference"))
        return ouTiret(p.reference);
    if (cle == QLatin1String("ean13"))
        return ouTiret(p.ean13);
    if (cle == QLatin1String("upc"))
        return ouTiret(p.upc);
    if (cle == QLatin1String("isbn"))
        return ouVide(p.isbn);
    if (cle == QLatin1String("supplierReference"))
        return ouVide(p.supplierReference);
    if (cle == QLatin1String("unity"))
        return ouVide(p.unity);
    if (cle == QLatin1String("location"))
        return ouVide(p.location);
    if (cle == QLatin1String("prix"))
        return p.prix;
    if (cle == QLatin1String("prixAchat"))
        return p.prixAchat;
    if (cle == QLatin1String("poids"))
        return p.poids;
    if (cle == QLatin1String("largeur"))
        return p.largeur;
    if (cle == QLatin1String("hauteur"))
        return p.hauteur;
    if (cle == QLatin1String("profondeur"))
        return p.profondeur;
    if (cle == QLatin1String("ecotax"))
        return p.ecotax;
    if (cle == QLatin1String("unitPriceRatio"))
        return p.unitPriceRatio;
    if (cle == QLatin1String("additionalShippingCost"))
        return p.additionalShippingCost;
    if (cle == QLatin1String("prixTtc"))
        return contexte.prixTtc(p.idTaxRulesGroup, p.prix);
    if (cle == QLatin1String("quantity")) {
        if (p.declinaisons.isEmpty())
            return p.stock;
        qint64 somme = 0;
        for (const DeclinaisonProduit& d : p.declinaisons)
            somme += d.stock;
        return somme;
    }
    if (cle == QLatin1String("marque"))
        return ouTiret(p.nomMarque);
    if (cle == QLatin1String("fournisseur"))
        return ouTiret(p.nomFournisseur);
    if (cle == QLatin1String("tax")) {
        if (!p.idTaxRulesGroup)
            return QStringLiteral("-");
        const auto groupe = contexte.groupesTaxes.constFind(*p.idTaxRulesGroup);
        if (groupe == contexte.groupesTaxes.constEnd())
            return QStringLiteral("-");
        return ColonnesProduits::nomGroupeTaxes(groupe->nom, groupe->taux);
    }
    if (cle == QLatin1String("categorie")) {
        const QString nom = p.nomCategorieDefaut.value_or(QString());
        const QString affiche = nom.isEmpty() ? QStringLiteral("-") : nom;
        if (p.idCategories.size() >= 2)
            return affiche + separateurCategories + QLatin1Char('+') + QString::number(p.idCategories.size() - 1);
        return affiche;
    }
    if (cle == QLatin1String("attributs"))
        return p.formaterAttributsPourAffichage();
    if (cle == QLatin1String("caracteristiques")) {
        QStringList textes;
        for (const CaracteristiqueProduit& c : p.caracteristiques)
            textes.append(c.toString());
        return textes.join(QLatin1String(", "));
    }
    if (cle == QLatin1String("condition"))
        return p.condition;
    if (cle == QLatin1String("visibility"))
        return p.visibility;
    if (cle == QLatin1String("minimalQuantity"))
        return p.minimalQuantity;
    if (cle == QLatin1String("outOfStock"))
        return p.outOfStock;
    if (cle == QLatin1String("customizable"))
        return p.customizable;
    if (cle == QLatin1String("uploadableFiles"))
        return p.uploadableFiles;
    if (cle == QLatin1String("textFields"))
        return p.textFields;
    if (cle == QLatin1String("lowStockThreshold"))
        return p.lowStockThreshold.value_or(0);
    if (cle == QLatin1String("date_add"))
        return formaterDateAffichage(p.dateCreation, true);
    if (cle == QLatin1String("date_upd"))
        return formaterDateAffichage(p.dateModification, true);
    if (cle == QLatin1String("dateDisponibilite"))
        return formaterDateAffichage(p.dateDisponibilite);
    if (cle == QLatin1String("boutiques")) {
        QStringList ids;
        for (qint64 id : p.shopIds)
            ids.append(QString::number(id));
        return ids.join(QLatin1Char(','));
    }
    return QString();
}

QVariant valeurCelluleDeclinaison(const QString& cle, const Produit& p, const DeclinaisonProduit& d,
                                  const ContexteLignesProduits& contexte)
{
    if (cle == QLatin1String("idDeclinaison"))
        return d.idDeclinaison;
    if (cle == QLatin1String("name")) {
        const QString libelle = d.toString();
        const QString nom = p.lireNom(contexte.idLangue);
        return libelle.isEmpty() ? nom : nom + QLatin1Char(' ') + libelle;
    }
    if (cle == QLatin1String("reference")) {
        if (!d.reference.isEmpty())
            return d.reference;
        return p.reference && !p.reference->isEmpty() ? *p.reference : QStringLiteral("-");
    }
    if (cle == QLatin1String("prix"))
        return p.prix + d.prixAjout;
    if (cle == QLatin1String("prixTtc"))
        return contexte.prixTtc(p.idTaxRulesGroup, p.prix + d.prixAjout);
    if (cle == QLatin1String("quantity"))
        return d.stock;
    if (cle == QLatin1String("poids"))
        return d.poids;
    if (cle == QLatin1String("attributs"))
        return joindreLibelles(d.attributs);
    return valeurCelluleProduit(cle, p, contexte);
}

} // namespace LignesProduits
