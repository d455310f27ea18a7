/*
 * Turns products into grid rows, one per product or, in combination mode, one per combination. A
 * static table maps each column key to the function that reads it from a product and, where the
 * value differs, to a second one for a combination. A build first resolves the visible columns
 * into ClesLignes, then fills each row by position from the readings found there. The single-cell
 * functions use the same table, so a cell read alone agrees with the one in a full row. The
 * context supplies the language, the tax groups and the column choice, and has to be filled before
 * any row is built.
 */
#include "presentation/screens/produits/lignes_produits.h"

#include "services/core/gestionnaire_configuration.h"

#include <QStringList>
#include <cmath>

namespace {

// Only an absent text becomes a dash; one that is present but empty stays empty.
QString ouTiret(const std::optional<QString>& texte)
{
    return texte ? *texte : QStringLiteral("-");
}

QString ouVide(const std::optional<QString>& texte)
{
    return texte.value_or(QString());
}

// Pads with a zero on the left, so 5 gives "05" and 12 stays "12". A longer number is not cut.
QString deuxChiffres(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The built columns of the context, once per build rather than per row.
QStringList clesConstruites(const ContexteLignesProduits& contexte)
{
    QStringList cles;
    for (const QString& cle : contexte.colonnes.ordreColonnes) {
        // A key in the saved order is kept only if the column is defined and is built for this
        // column choice and shop mode. The order itself is preserved, as it becomes the order of
        // the cells.
        if (ColonnesProduits::definition(cle) && ColonnesProduits::estConstruite(cle, contexte.colonnes, contexte.multiBoutique))
            cles.append(cle);
    }
    return cles;
}

// How a column reads a product, and a combination when the column has a reading of its own.
using LectureProduit = QVariant (*)(const Produit&, const ContexteLignesProduits&);
using LectureDeclinaison = QVariant (*)(const Produit&, const DeclinaisonProduit&, const ContexteLignesProduits&);

// The two pointers have different meanings when null. A null `declinaison` says that a combination
// shows the product's own value; a null `produit` marks a key the table does not hold, which
// lectureColonne relies on.
struct Lecture {
    LectureProduit produit = nullptr;
    LectureDeclinaison declinaison = nullptr;
};

// Every column's reading, by key: looked up once per build, not per cell.
const QHash<QString, Lecture>& lectures()
{
    using C = ContexteLignesProduits;
    using D = DeclinaisonProduit;
    // Built on the first call and kept for the life of the program. The lambdas capture nothing,
    // which is what lets them convert to plain function pointers, so whatever a reading needs has
    // to come through its arguments. A column given only one function shows the same value on each
    // combination row of a product.
    static const QHash<QString, Lecture> table{
        {QStringLiteral("name"),
         {[](const Produit& p, const C& c) -> QVariant { return p.lireNom(c.idLangue); },
          [](const Produit& p, const D& d, const C& c) -> QVariant {
              // A combination without a label shows the product name alone, with no trailing
              // space; otherwise "Shirt" and "Red" give "Shirt Red".
              const QString libelle = d.toString();
              const QString nom = p.lireNom(c.idLangue);
              return libelle.isEmpty() ? nom : nom + QLatin1Char(' ') + libelle;
          }}},
        {QStringLiteral("url_reecrite"), {[](const Produit& p, const C& c) -> QVariant { return p.lireUrlReecrite(c.idLangue); }}},
        {QStringLiteral("description"), {[](const Produit& p, const C& c) -> QVariant { return p.lireDescription(c.idLangue); }}},
        {QStringLiteral("descriptionCourte"),
         {[](const Produit& p, const C& c) -> QVariant { return p.lireDescriptionCourte(c.idLangue); }}},
        {QStringLiteral("metaTitre"), {[](const Produit& p, const C& c) -> QVariant { return p.lireMetaTitre(c.idLangue); }}},
        {QStringLiteral("metaDescription"),
         {[](const Produit& p, const C& c) -> QVariant { return p.lireMetaDescription(c.idLangue); }}},
        {QStringLiteral("metaMotsCles"), {[](const Produit& p, const C& c) -> QVariant { return p.lireMetaMotsCles(c.idLangue); }}},
        {QStringLiteral("texteDisponible"),
         {[](const Produit& p, const C& c) -> QVariant { return p.lireTexteDisponible(c.idLangue); }}},
        {QStringLiteral("texteIndisponible"),
         {[](const Produit& p, const C& c) -> QVariant { return p.lireTexteIndisponible(c.idLangue); }}},
        {QStringLiteral("delaiLivraisonStock"),
         {[](const Produit& p, const C& c) -> QVariant { return p.lireDelaiLivraisonStock(c.idLangue); }}},
        {QStringLiteral("delaiLivraisonRupture"),
         {[](const Produit& p, const C& c) -> QVariant { return p.lireDelaiLivraisonRupture(c.idLangue); }}},
        {QStringLiteral("active"), {[](const Produit& p, const C&) -> QVariant { return p.active; }}},
        {QStringLiteral("on_sale"), {[](const Produit& p, const C&) -> QVariant { return p.onSale; }}},
        {QStringLiteral("show_price"), {[](const Produit& p, const C&) -> QVariant { return p.showPrice; }}},
        {QStringLiteral("available_for_order"), {[](const Produit& p, const C&) -> QVariant { return p.disponibleCommande; }}},
        {QStringLiteral("online_only"), {[](const Produit& p, const C&) -> QVariant { return p.enLigne; }}},
        {QStringLiteral("visibleCatalogue"), {[](const Produit& p, const C&) -> QVariant { return p.visibleCatalogue; }}},
        {QStringLiteral("lowStockAlert"), {[](const Produit& p, const C&) -> QVariant { return p.lowStockAlert; }}},
        {QStringLiteral("isVirtual"), {[](const Produit& p, const C&) -> QVariant { return p.isVirtual; }}},
        {QStringLiteral("advancedStockManagement"),
         {[](const Produit& p, const C&) -> QVariant { return p.advancedStockManagement; }}},
        {QStringLiteral("id_produit"), {[](const Produit& p, const C&) -> QVariant { return p.idProduit; }}},
        {QStringLiteral("logo"), {[](const Produit& p, const C&) -> QVariant { return p.idProduit; }}},
        {QStringLiteral("idDeclinaison"),
         {[](const Produit&, const C&) -> QVariant { return 0; },
          [](const Produit&, const D& d, const C&) -> QVariant { return d.idDeclinaison; }}},
        {QStringLiteral("reference"),
         {[](const Produit& p, const C&) -> QVariant { return ouTiret(p.reference); },
          [](const Produit& p, const D& d, const C&) -> QVariant {
              // Falls back from the combination's reference to the product's, then to a dash. Here
              // an empty product reference also gives the dash, unlike in the product's own row,
              // where ouTiret leaves it empty.
              if (!d.reference.isEmpty())
                  return d.reference;
              return p.reference && !p.reference->isEmpty() ? *p.reference : QStringLiteral("-");
          }}},
        {QStringLiteral("ean13"), {[](const Produit& p, const C&) -> QVariant { return ouTiret(p.ean13); }}},
        {QStringLiteral("upc"), {[](const Produit& p, const C&) -> QVariant { return ouTiret(p.upc); }}},
        {QStringLiteral("isbn"), {[](const Produit& p, const C&) -> QVariant { return ouVide(p.isbn); }}},
        {QStringLiteral("supplierReference"), {[](const Produit& p, const C&) -> QVariant { return ouVide(p.supplierReference); }}},
        {QStringLiteral("unity"), {[](const Produit& p, const C&) -> QVariant { return ouVide(p.unity); }}},
        {QStringLiteral("location"), {[](const Produit& p, const C&) -> QVariant { return ouVide(p.location); }}},
        {QStringLiteral("prix"),
         {[](const Produit& p, const C&) -> QVariant { return p.prix; },
          [](const Produit& p, const D& d, const C&) -> QVariant { return p.prix + d.prixAjout; }}},
        {QStringLiteral("prixAchat"), {[](const Produit& p, const C&) -> QVariant { return p.prixAchat; }}},
        {QStringLiteral("poids"),
         {[](const Produit& p, const C&) -> QVariant { return p.poids; },
          [](const Produit&, const D& d, const C&) -> QVariant { return d.poids; }}},
        {QStringLiteral("largeur"), {[](const Produit& p, const C&) -> QVariant { return p.largeur; }}},
        {QStringLiteral("hauteur"), {[](const Produit& p, const C&) -> QVariant { return p.hauteur; }}},
        {QStringLiteral("profondeur"), {[](const Produit& p, const C&) -> QVariant { return p.profondeur; }}},
        {QStringLiteral("ecotax"), {[](const Produit& p, const C&) -> QVariant { return p.ecotax; }}},
        {QStringLiteral("unitPriceRatio"), {[](const Produit& p, const C&) -> QVariant { return p.unitPriceRatio; }}},
        {QStringLiteral("additionalShippingCost"),
         {[](const Produit& p, const C&) -> QVariant { return p.additionalShippingCost; }}},
        {QStringLiteral("prixTtc"),
         {[](const Produit& p, const C& c) -> QVariant { return c.prixTtc(p.idTaxRulesGroup, p.prix); },
          [](const Produit& p, const D& d, const C& c) -> QVariant { return c.prixTtc(p.idTaxRulesGroup, p.prix + d.prixAjout); }}},
        {QStringLiteral("quantity"),
         {[](const Produit& p, const C&) -> QVariant {
              // The product's own stock counts only when it has no combinations. Otherwise the
              // cell is their sum: stocks of 3, 4 and 0 show 7, whatever p.stock holds.
              if (p.declinaisons.isEmpty())
                  return p.stock;
              qint64 somme = 0;
              for (const DeclinaisonProduit& d : p.declinaisons)
                  somme += d.stock;
              return somme;
          },
          [](const Produit&, const D& d, const C&) -> QVariant { return d.stock; }}},
        {QStringLiteral("marque"), {[](const Produit& p, const C&) -> QVariant { return ouTiret(p.nomMarque); }}},
        {QStringLiteral("fournisseur"), {[](const Produit& p, const C&) -> QVariant { return ouTiret(p.nomFournisseur); }}},
        {QStringLiteral("tax"),
         {[](const Produit& p, const C& c) -> QVariant {
              // A product without a group and one whose group is not in the context both show a
              // dash, so the iterator is read only once it is known to be valid.
              if (!p.idTaxRulesGroup)
                  return QStringLiteral("-");
              const auto groupe = c.groupesTaxes.constFind(*p.idTaxRulesGroup);
              if (groupe == c.groupesTaxes.constEnd())
                  return QStringLiteral("-");
              return ColonnesProduits::nomGroupeTaxes(groupe->nom, groupe->taux);
          }}},
        {QStringLiteral("categorie"),
         {[](const Produit& p, const C&) -> QVariant {
              const QString nom = p.nomCategorieDefaut.value_or(QString());
              const QString affiche = nom.isEmpty() ? QStringLiteral("-") : nom;
              // The number counts the categories besides the one named, taking the default as one
              // of idCategories: with three ids the cell ends in "+2". A single id, or none, shows
              // just the name or the dash.
              if (p.idCategories.size() >= 2)
                  return affiche + LignesProduits::separateurCategories + QLatin1Char('+')
                         + QString::number(p.idCategories.size() - 1);
              return affiche;
          }}},
        {QStringLiteral("attributs"),
         {[](const Produit& p, const C&) -> QVariant { return p.formaterAttributsPourAffichage(); },
          [](const Produit&, const D& d, const C&) -> QVariant { return joindreLibelles(d.attributs); }}},
        {QStringLiteral("caracteristiques"),
         {[](const Produit& p, const C&) -> QVariant {
              // A product without features gives an empty text here, not a dash.
              QStringList textes;
              for (const CaracteristiqueProduit& c : p.caracteristiques)
                  textes.append(c.toString());
              return textes.join(QLatin1String(", "));
          }}},
        {QStringLiteral("condition"), {[](const Produit& p, const C&) -> QVariant { return p.condition; }}},
        {QStringLiteral("visibility"), {[](const Produit& p, const C&) -> QVariant { return p.visibility; }}},
        {QStringLiteral("minimalQuantity"), {[](const Produit& p, const C&) -> QVariant { return p.minimalQuantity; }}},
        {QStringLiteral("outOfStock"), {[](const Produit& p, const C&) -> QVariant { return p.outOfStock; }}},
        {QStringLiteral("customizable"), {[](const Produit& p, const C&) -> QVariant { return p.customizable; }}},
        {QStringLiteral("uploadableFiles"), {[](const Produit& p, const C&) -> QVariant { return p.uploadableFiles; }}},
        {QStringLiteral("textFields"), {[](const Produit& p, const C&) -> QVariant { return p.textFields; }}},
        {QStringLiteral("lowStockThreshold"),
         {[](const Produit& p, const C&) -> QVariant { return p.lowStockThreshold.value_or(0); }}},
        {QStringLiteral("date_add"), {[](const Produit& p, const C&) -> QVariant { return LignesProduits::formaterDateAffichage(p.dateCreation, true); }}},
        {QStringLiteral("date_upd"),
         {[](const Produit& p, const C&) -> QVariant { return LignesProduits::formaterDateAffichage(p.dateModification, true); }}},
        {QStringLiteral("dateDisponibilite"),
         {[](const Produit& p, const C&) -> QVariant { return LignesProduits::formaterDateAffichage(p.dateDisponibilite); }}},
        {QStringLiteral("boutiques"),
         {[](const Produit& p, const C&) -> QVariant {
              // Shows the ids themselves, not shop names, joined without spaces: shops 1 and 3
              // give "1,3".
              QStringList ids;
              for (qint64 id : p.shopIds)
                  ids.append(QString::number(id));
              return ids.join(QLatin1Char(','));
          }}},
    };
    return table;
}

// A key no column reads: an empty text.
QVariant aucuneValeur(const Produit&, const ContexteLignesProduits&)
{
    // Returns a QVariant holding an empty string rather than an invalid one, so the cell still has
    // a text type.
    return QString();
}

Lecture lectureColonne(const QString& cle)
{
    // value() hands back a default Lecture, with both pointers null, for an unknown key. Replacing
    // it here guarantees that `produit` is never null in what is returned, and the callers invoke
    // it without a test.
    const Lecture trouvee = lectures().value(cle);
    return trouvee.produit ? trouvee : Lecture{&aucuneValeur, nullptr};
}

// The one place where the fallback from combination to product is decided, shared by whole rows
// and single cells.
QVariant lireDeclinaison(const Lecture& l, const Produit& p, const DeclinaisonProduit& d, const ContexteLignesProduits& contexte)
{
    return l.declinaison ? l.declinaison(p, d, contexte) : l.produit(p, contexte);
}

// The built columns' names, shared by every row of one build (a key named twice in the
// order holds one place), and their readings.
struct ClesLignes {
    // Runs in parallel with lecturesCles: index i names the same column in both, and is also the
    // place definirA writes to. Neither list may be changed without the other.
    QStringList cles;
    QExplicitlySharedDataPointer<const ChampsLigne> champs;
    QList<Lecture> lecturesCles;

    explicit ClesLignes(const ContexteLignesProduits& contexte) : cles(clesConstruites(contexte))
    {
        // Has to come before the field names and the readings are made from the list, or their
        // positions would not match the unique names. An order of name, prix, name leaves two
        // places, with name in the first.
        cles.removeDuplicates();
        champs = ChampsLigne::creer(cles);
        lecturesCles.reserve(cles.size());
        // The const view keeps the range loop from detaching the Qt list, which would copy it if
        // it were shared.
        for (const QString& cle : std::as_const(cles))
            lecturesCles.append(lectureColonne(cle));
    }
};

// Fills every place in turn with the product's own reading, even for a product that has
// combinations.
LigneGrille ligneProduit(const Produit& produit, const ClesLignes& cles, const ContexteLignesProduits& contexte)
{
    LigneGrille ligne(cles.champs);
    for (int i = 0; i < cles.lecturesCles.size(); ++i)
        ligne.definirA(i, cles.lecturesCles.at(i).produit(produit, contexte));
    return ligne;
}

// Same walk as ligneProduit, but each cell prefers the combination's reading when the column has
// one.
LigneGrille ligneDeclinaison(const Produit& produit, const DeclinaisonProduit& declinaison, const ClesLignes& cles,
                             const ContexteLignesProduits& contexte)
{
    LigneGrille ligne(cles.champs);
    for (int i = 0; i < cles.lecturesCles.size(); ++i)
        ligne.definirA(i, lireDeclinaison(cles.lecturesCles.at(i), produit, declinaison, contexte));
    return ligne;
}

void ajouterLignes(QList<LigneGrille>& lignes, const Produit& produit, const ClesLignes& cles,
                   const ContexteLignesProduits& contexte)
{
    // A product without combinations still gets one row in combination mode, so it does not vanish
    // from the grid. nombreLignes repeats this condition and has to change with it, or its count
    // would no longer match the rows appended here.
    if (contexte.colonnes.modeDeclinaisons() && !produit.declinaisons.isEmpty()) {
        for (const DeclinaisonProduit& declinaison : produit.declinaisons)
            lignes.append(ligneDeclinaison(produit, declinaison, cles, contexte));
    } else {
        lignes.append(ligneProduit(produit, cles, contexte));
    }
}

} // namespace

// Takes a snapshot: the tax groups and the shop mode are copied out of the configuration, so a
// context made earlier does not follow later changes and a new one has to be built.
ContexteLignesProduits ContexteLignesProduits::depuis(ModeleColonnesProduits colonnes, std::optional<qint64> idLangue,
                                                      const GestionnaireConfiguration& configuration)
{
    ContexteLignesProduits contexte;
    contexte.colonnes = std::move(colonnes);
    // Without a chosen language the texts are read in language 1.
    contexte.idLangue = idLangue.value_or(1);
    // Keyed by id so that a price or tax cell finds its group without a search through the list.
    // If an id came twice, the later group would replace the earlier.
    for (const GroupeTaxes& groupe : configuration.groupesTaxesEnMemoire())
        contexte.groupesTaxes.insert(groupe.id, groupe);
    contexte.multiBoutique = configuration.estMultiBoutique();
    return contexte;
}

// Works from the price before tax and a rate in percent: 10.0 at a rate of 20 gives 12.0. Whenever
// no rate can be found the price comes back unchanged and unrounded, so the column still shows a
// number.
double ContexteLignesProduits::prixTtc(std::optional<qint64> idGroupe, double prixHt) const
{
    // An id of zero or below is treated like no group at all, without a lookup.
    if (!idGroupe || *idGroupe <= 0)
        return prixHt;
    const auto groupe = groupesTaxes.constFind(*idGroupe);
    if (groupe == groupesTaxes.constEnd() || !groupe->taux)
        return prixHt;
    // Rounds to six decimals by scaling up and back: 1.234567 at 20 gives 1.4814804, which is
    // stored as 1.48148. This also removes the tiny residue floating-point multiplication can
    // leave.
    return std::round(prixHt * (1 + *groupe->taux / 100) * 1e6) / 1e6;
}

// Tells whether two contexts would give the same rows for the same products. It compares the built
// columns rather than the whole column choice, so a difference that touches only columns not built
// does not count, while a different order of the built ones does. Any new context member that a
// reading uses has to be added here, or changes to it would go unnoticed.
bool ContexteLignesProduits::memesLignes(const ContexteLignesProduits& autre) const
{
    return idLangue == autre.idLangue && multiBoutique == autre.multiBoutique && groupesTaxes == autre.groupesTaxes
           && colonnes.modeDeclinaisons() == autre.colonnes.modeDeclinaisons()
           && clesConstruites(*this) == clesConstruites(autre);
}

namespace LignesProduits {

QList<LigneGrille> convertirProduitsEnRows(const QList<Produit>& produits, const ContexteLignesProduits& contexte)
{
    // Resolved once for the whole batch, so all the rows share one set of field names and the
    // table is not searched again for each product.
    const ClesLignes cles(contexte);
    QList<LigneGrille> lignes;
    // One place per product is exact in product mode. In combination mode there can be more rows,
    // and the list then grows as needed.
    lignes.reserve(produits.size());
    for (const Produit& produit : produits)
        ajouterLignes(lignes, produit, cles, contexte);
    return lignes;
}

// Gives the same rows the product would have in a full build, but resolves the columns anew on
// each call. For many products convertirProduitsEnRows does that work once.
QList<LigneGrille> lignesDuProduit(const Produit& produit, const ContexteLignesProduits& contexte)
{
    QList<LigneGrille> lignes;
    ajouterLignes(lignes, produit, ClesLignes(contexte), contexte);
    return lignes;
}

// Counts the rows without building them, by the same condition as ajouterLignes. The result is at
// least 1, so a product always takes up a place in the grid.
int nombreLignes(const Produit& produit, const ContexteLignesProduits& contexte)
{
    return contexte.colonnes.modeDeclinaisons() && !produit.declinaisons.isEmpty()
               ? static_cast<int>(produit.declinaisons.size())
               : 1;
}

// Ignores the combination mode: the result is the product's own row in either mode, with its
// summed stock when it has combinations.
LigneGrille creerLigneProduit(const Produit& produit, const ContexteLignesProduits& contexte)
{
    return ligneProduit(produit, ClesLignes(contexte), contexte);
}

// Does not check the mode or that the combination belongs to the product. The caller has to pass a
// matching pair, since the cells mix values of both, such as the product's price plus the
// combination's addition.
LigneGrille creerLigneDeclinaison(const Produit& produit, const DeclinaisonProduit& declinaison,
                                  const ContexteLignesProduits& contexte)
{
    return ligneDeclinaison(produit, declinaison, ClesLignes(contexte), contexte);
}

QString formaterDateAffichage(const std::optional<DateHeure>& date, bool avecHeure)
{
    // A year before 1900 is treated as no date. The null test has to stay first, as the second one
    // reads the optional.
    if (!date || date->annee() < 1900)
        return QStringLiteral("-");
    // The parts run from year to minute with fixed-width months, days and times, for example
    // "2024-03-05 09:07" with the time and "2024-03-05" without. For years of four digits, sorting
    // the texts therefore also sorts the dates.
    QString texte = QString::number(date->annee()) + QLatin1Char('-') + deuxChiffres(date->mois()) + QLatin1Char('-')
                    + deuxChiffres(date->jour());
    if (avecHeure)
        texte += QLatin1Char(' ') + deuxChiffres(date->heure()) + QLatin1Char(':') + deuxChiffres(date->minute());
    return texte;
}

// Looks the key up directly, without asking whether the column is built, so a hidden column can be
// read too. A key the table does not hold gives an empty text.
QVariant valeurCelluleProduit(const QString& cle, const Produit& p, const ContexteLignesProduits& contexte)
{
    return lectureColonne(cle).produit(p, contexte);
}

QVariant valeurCelluleDeclinaison(const QString& cle, const Produit& p, const DeclinaisonProduit& d,
                                  const ContexteLignesProduits& contexte)
{
    // Goes through the same fallback as a full row: asking for "ean13" returns the product's code,
    // while "poids" returns the combination's own weight.
    return lireDeclinaison(lectureColonne(cle), p, d, contexte);
}

} // namespace LignesProduits
