/*
 * Holds the fixed description of the product grid's columns and turns it, with the current column
 * model, into the columns the grid receives. Everything starts from one static table: the initial
 * model copies its order, widths and visibility, and lookups by key go through an index built over
 * it. To build the grid, construireColonnes follows the model's order, drops unknown or unwanted
 * keys, derives each column's options from its table row, and lets the caller's callback complete
 * them before the column is made. Titles and choice texts are translated at that moment, so a
 * change of language, shop lists or visibility shows only in columns built afterwards.
 */
#include "presentation/screens/produits/colonnes_produits.h"

#include "plateforme/traductions.h"
#include "presentation/widgets/helper_screen.h"

namespace {

using G = GenreCelluleProduit;
using T = TypeColonneProduit;

// The single source of the column keys, in their initial order: moving a row here moves the column
// in ordreInitial() and in a new model. Keys must stay unique, since the index keeps one position
// per key. As an example of reading a row, "prix" is centred, at least 80 wide and 120 at first,
// shown from the start, edited in its cell and typed as an amount.
const QList<DefinitionColonneProduit>& tableColonnesProduits()
{
    // Static and const, so the list is built once, on first use, and the references and pointers
    // handed out by definitions() and definition() stay valid while the program runs.
    static const QList<DefinitionColonneProduit> table{
        {QStringLiteral("id_produit"), QStringLiteral("commun.colonnes.id_produit"), true, 60, 100, true, G::lecture, T::entier},
        {QStringLiteral("idDeclinaison"), QStringLiteral("commun.colonnes.id_declinaison"), true, 60, 100, false, G::lecture, T::entier},
        {QStringLiteral("logo"), QStringLiteral("commun.colonnes.logo"), true, 60, 80, true, G::lecture, T::texte},
        {QStringLiteral("name"), QStringLiteral("commun.colonnes.nom"), false, 150, 200, true, G::edition, T::texte},
        {QStringLiteral("reference"), QStringLiteral("commun.colonnes.reference"), false, 100, 150, true, G::edition, T::texte},
        {QStringLiteral("ean13"), QStringLiteral("EAN13"), false, 120, 150, true, G::edition, T::texte},
        {QStringLiteral("upc"), QStringLiteral("UPC"), false, 120, 150, false, G::edition, T::texte},
        {QStringLiteral("isbn"), QStringLiteral("commun.colonnes.isbn"), false, 120, 150, false, G::edition, T::texte},
        {QStringLiteral("supplierReference"), QStringLiteral("commun.colonnes.reference_fournisseur"), false, 120, 160, false, G::edition, T::texte},
        {QStringLiteral("prix"), QStringLiteral("commun.colonnes.prix_ht"), true, 80, 120, true, G::edition, T::montant},
        {QStringLiteral("prixTtc"), QStringLiteral("commun.colonnes.prix_ttc"), true, 80, 120, true, G::edition, T::montant},
        {QStringLiteral("prixAchat"), QStringLiteral("commun.colonnes.prix_achat"), true, 80, 130, true, G::edition, T::montant},
        {QStringLiteral("ecotax"), QStringLiteral("commun.colonnes.ecotax"), true, 80, 120, false, G::edition, T::montant},
        {QStringLiteral("unity"), QStringLiteral("commun.colonnes.unite"), true, 80, 120, false, G::edition, T::texte},
        {QStringLiteral("unitPriceRatio"), QStringLiteral("commun.colonnes.prix_unitaire"), true, 80, 120, false, G::lecture, T::montant},
        {QStringLiteral("additionalShippingCost"), QStringLiteral("commun.colonnes.frais_livraison_sup"), true, 120, 160, false, G::edition, T::montant},
        {QStringLiteral("quantity"), QStringLiteral("commun.colonnes.stock"), true, 60, 120, true, G::edition, T::entier},
        {QStringLiteral("minimalQuantity"), QStringLiteral("commun.colonnes.quantite_minimale"), true, 100, 130, false, G::edition, T::entier},
        {QStringLiteral("lowStockThreshold"), QStringLiteral("commun.colonnes.seuil_stock_bas"), true, 100, 140, false, G::edition, T::entier},
        {QStringLiteral("lowStockAlert"), QStringLiteral("commun.colonnes.alerte_stock"), true, 100, 130, false, G::interrupteur, T::booleen},
        {QStringLiteral("outOfStock"), QStringLiteral("commun.colonnes.rupture_stock"), true, 140, 140, false, G::edition, T::selectionRupture},
        {QStringLiteral("advancedStockManagement"), QStringLiteral("commun.colonnes.stock_avance"), true, 120, 160, false, G::interrupteur, T::booleen},
        {QStringLiteral("location"), QStringLiteral("commun.colonnes.emplacement"), false, 100, 130, false, G::edition, T::texte},
        {QStringLiteral("poids"), QStringLiteral("commun.colonnes.poids"), true, 60, 120, true, G::edition, T::mesure},
        {QStringLiteral("largeur"), QStringLiteral("commun.colonnes.largeur"), true, 80, 120, false, G::edition, T::mesure},
        {QStringLiteral("hauteur"), QStringLiteral("commun.colonnes.hauteur"), true, 80, 120, false, G::edition, T::mesure},
        {QStringLiteral("profondeur"), QStringLiteral("commun.colonnes.profondeur"), true, 80, 120, false, G::edition, T::mesure},
        {QStringLiteral("marque"), QStringLiteral("commun.colonnes.marque"), false, 100, 150, true, G::edition, T::selectionMarques},
        {QStringLiteral("fournisseur"), QStringLiteral("commun.colonnes.fournisseur"), false, 100, 160, true, G::edition, T::selectionFournisseurs},
        {QStringLiteral("categorie"), QStringLiteral("commun.colonnes.categorie"), false, 120, 150, true, G::popup, T::texte},
        {QStringLiteral("tax"), QStringLiteral("commun.colonnes.groupe_taxes"), false, 140, 150, false, G::edition, T::selectionTaxes},
        {QStringLiteral("attributs"), QStringLiteral("commun.colonnes.attributs"), false, 150, 200, true, G::popup, T::texte},
        {QStringLiteral("caracteristiques"), QStringLiteral("commun.colonnes.caracteristiques"), false, 150, 200, true, G::popup, T::texte},
        {QStringLiteral("customizable"), QStringLiteral("commun.colonnes.personnalisable"), true, 100, 140, false, G::lecture, T::texte},
        {QStringLiteral("uploadableFiles"), QStringLiteral("commun.colonnes.fichiers_upload"), true, 100, 140, false, G::lecture, T::texte},
        {QStringLiteral("textFields"), QStringLiteral("commun.colonnes.champs_texte"), true, 100, 140, false, G::lecture, T::texte},
        {QStringLiteral("description"), QStringLiteral("commun.colonnes.description"), false, 200, 250, true, G::popup, T::texte},
        {QStringLiteral("descriptionCourte"), QStringLiteral("commun.colonnes.description_courte"), false, 200, 250, true, G::popup, T::texte},
        {QStringLiteral("on_sale"), QStringLiteral("commun.colonnes.on_sale"), true, 80, 100, false, G::interrupteur, T::booleen},
        {QStringLiteral("condition"), QStringLiteral("commun.colonnes.condition"), true, 100, 140, false, G::edition, T::selectionCondition},
        {QStringLiteral("show_price"), QStringLiteral("commun.colonnes.show_price"), true, 100, 140, false, G::interrupteur, T::booleen},
        {QStringLiteral("available_for_order"), QStringLiteral("commun.colonnes.available_for_order"), true, 140, 180, false, G::interrupteur, T::booleen},
        {QStringLiteral("visibility"), QStringLiteral("commun.colonnes.visibility"), true, 100, 140, false, G::edition, T::selectionVisibilite},
        {QStringLiteral("online_only"), QStringLiteral("commun.colonnes.online_only"), true, 100, 140, false, G::interrupteur, T::booleen},
        {QStringLiteral("visibleCatalogue"), QStringLiteral("commun.colonnes.visible_catalogue"), true, 120, 150, false, G::interrupteur, T::booleen},
        {QStringLiteral("isVirtual"), QStringLiteral("commun.colonnes.virtuel"), true, 80, 120, false, G::interrupteur, T::booleen},
        {QStringLiteral("texteDisponible"), QStringLiteral("commun.colonnes.texte_disponible"), false, 140, 180, false, G::edition, T::texte},
        {QStringLiteral("texteIndisponible"), QStringLiteral("commun.colonnes.texte_indisponible"), false, 140, 180, false, G::edition, T::texte},
        {QStringLiteral("delaiLivraisonStock"), QStringLiteral("commun.colonnes.delai_livraison_stock"), false, 140, 180, false, G::edition, T::texte},
        {QStringLiteral("delaiLivraisonRupture"), QStringLiteral("commun.colonnes.delai_livraison_rupture"), false, 140, 180, false, G::edition, T::texte},
        {QStringLiteral("dateDisponibilite"), QStringLiteral("commun.colonnes.date_disponibilite"), true, 140, 160, false, G::lecture, T::texte},
        {QStringLiteral("date_add"), QStringLiteral("commun.colonnes.date_add"), true, 140, 160, false, G::lecture, T::texte},
        {QStringLiteral("date_upd"), QStringLiteral("commun.colonnes.date_modification"), true, 140, 160, false, G::lecture, T::texte},
        {QStringLiteral("url_reecrite"), QStringLiteral("commun.colonnes.url_reecrite"), false, 150, 180, false, G::edition, T::texte},
        {QStringLiteral("metaTitre"), QStringLiteral("commun.colonnes.meta_titre"), false, 150, 200, false, G::edition, T::texte},
        {QStringLiteral("metaDescription"), QStringLiteral("commun.colonnes.meta_description"), false, 200, 250, false, G::edition, T::texte},
        {QStringLiteral("metaMotsCles"), QStringLiteral("commun.colonnes.meta_mots_cles"), false, 150, 200, false, G::edition, T::texte},
        {QStringLiteral("active"), QStringLiteral("commun.actif"), true, 60, 120, true, G::interrupteur, T::booleen},
        {QStringLiteral("boutiques"), QStringLiteral("commun.colonnes.boutiques"), true, 100, 120, true, G::boutiques, T::texte},
    };
    return table;
}

// Maps each column key to its position in the table, so that a lookup by key does not walk every
// row. Positions are computed from the table itself, so adding or moving a row needs no change
// here.
const QHash<QString, int>& indicesColonnesProduits()
{
    static const QHash<QString, int> indices = [] {
        QHash<QString, int> h;
        const auto& table = tableColonnesProduits();
        for (int i = 0; i < table.size(); ++i)
            h.insert(table.at(i).cle, i);
        return h;
    }();
    return indices;
}

// Reduces the column types to the four the grid is given here: whole numbers, amounts and measures
// all become numbers. The default branch takes the selection types, so a new type without its own
// case would become a selection, and one with no choices unless optionsSelection() also handles
// it.
TypeColonne typeGrille(TypeColonneProduit type)
{
    switch (type) {
    case T::entier:
    case T::montant:
    case T::mesure:
        return TypeColonne::nombre;
    case T::booleen:
        return TypeColonne::booleen;
    case T::texte:
        return TypeColonne::texte;
    default:
        return TypeColonne::selection;
    }
}

// Builds the choices of a list loaded in the model, with "-" as the entry for no reference. The
// name serves as both value and shown text, so two references of the same name give two identical
// choices. With names "A" and "B" the result is "-", "A", "B"; an empty list gives "-" alone.
QList<ChoixColonne> choixReferences(const QList<ReferenceProduit>& references)
{
    QList<ChoixColonne> choix;
    const QString tiret = QStringLiteral("-");
    bool tiretPresent = false;
    for (const ReferenceProduit& r : references)
        tiretPresent = tiretPresent || r.nom == tiret;
    // The dash is put first only when the list lacks it; a reference already named "-" keeps its
    // own place and is not doubled.
    if (!tiretPresent)
        choix.append({tiret, tiret});
    for (const ReferenceProduit& r : references)
        choix.append({r.nom, r.nom});
    return choix;
}

} // namespace

// The starting model: every key of the table gets an entry in the visibility map, the width map
// and the order. The three must cover the same keys, because a key without visibility counts as
// hidden and one missing from the order is never built.
ModeleColonnesProduits ModeleColonnesProduits::initial()
{
    ModeleColonnesProduits modele;
    for (const DefinitionColonneProduit& d : ColonnesProduits::definitions()) {
        modele.colonnesVisibles.insert(d.cle, d.afficheeInitialement);
        modele.largeursColonnes.insert(d.cle, d.largeur);
        modele.ordreColonnes.append(d.cle);
    }
    return modele;
}

// Switches the display mode and adjusts the visibility map to it. Entering the combination mode
// shows the combination id and the attributes; leaving it hides only the id, and "attributs" keeps
// the visibility it has at that point, as it is also meaningful for whole products.
void ModeleColonnesProduits::definirModeAffichage(const QString& mode)
{
    // Stored before modeDeclinaisons() is asked, so that the branch follows the new mode and not
    // the previous one.
    modeAffichage = mode;
    if (modeDeclinaisons()) {
        colonnesVisibles.insert(QStringLiteral("idDeclinaison"), true);
        colonnesVisibles.insert(QStringLiteral("attributs"), true);
    } else {
        colonnesVisibles.insert(QStringLiteral("idDeclinaison"), false);
    }
}

namespace ColonnesProduits {

const QList<DefinitionColonneProduit>& definitions()
{
    return tableColonnesProduits();
}

// The table row of a key, or null for an unknown key, which callers must test. The pointer aims
// into the static table: it is not owned by the caller and must not be deleted.
const DefinitionColonneProduit* definition(const QString& cle)
{
    // -1 can stand for "not found" because table positions start at 0.
    const int indice = indicesColonnesProduits().value(cle, -1);
    return indice < 0 ? nullptr : &tableColonnesProduits().at(indice);
}

QStringList ordreInitial()
{
    QStringList ordre;
    for (const DefinitionColonneProduit& d : definitions())
        ordre.append(d.cle);
    return ordre;
}

bool estCleBooleenne(const QString& cle)
{
    return typeColonne(cle) == T::booleen;
}

// The type of a column; an unknown key counts as text, so estCleBooleenne() answers false for it
// instead of failing.
TypeColonneProduit typeColonne(const QString& cle)
{
    const DefinitionColonneProduit* d = definition(cle);
    return d ? d->type : T::texte;
}

// The column's header text. An unknown key is returned as it is, and a title without a dot is
// taken as literal text, so every translation key put in the table needs a dot to be translated.
QString titreColonne(const QString& cle)
{
    const DefinitionColonneProduit* d = definition(cle);
    if (!d)
        return cle;
    // The two code names read the same in every language.
    if (!d->cleTitre.contains(QLatin1Char('.')))
        return d->cleTitre;
    return traduire(d->cleTitre);
}

// A column's name where it differs from the grid header. "prix" gets a name of its own instead of
// the header's "prix_ht" text, and every key not handled here falls back to titreColonne().
QString obtenirNomColonne(const QString& cle)
{
    if (cle == QLatin1String("prix"))
        return traduire(QStringLiteral("commun.colonnes.prix"));
    // "dateCreation" and "dateModification" are not table keys (the columns are "date_add" and
    // "date_upd"); without these two branches titreColonne() would show the raw key.
    if (cle == QLatin1String("dateCreation"))
        return traduire(QStringLiteral("commun.colonnes.date_add"));
    if (cle == QLatin1String("dateModification"))
        return traduire(QStringLiteral("commun.colonnes.date_modification"));
    return titreColonne(cle);
}

// A tax group's name followed by its rate, or the name alone when no rate is known. A rate of 0 is
// still a rate and gives "(0.0%)". The decimal separator is a point in every language, as
// QString::number ignores the locale.
QString nomGroupeTaxes(const QString& nom, std::optional<double> taux)
{
    if (!taux)
        return nom;
    // At least one decimal: 20 reads "20.0", 5.5 "5.5".
    QString texte = QString::number(*taux, 'f', 6);
    // Drops trailing zeros but stops at ".0": 5.5 goes from "5.500000" to "5.5", and 20 from
    // "20.000000" to "20.0". Without the second test 20 would be cut to "20." and keep a bare
    // point.
    while (texte.endsWith(QLatin1Char('0')) && !texte.endsWith(QLatin1String(".0")))
        texte.chop(1);
    return nom + QStringLiteral(" (") + texte + QStringLiteral("%)");
}

// The choices of a selection column, each a stored value and its shown text; other types get an
// empty list. Fixed lists have translated texts, while brands, suppliers and tax groups are read
// from the model at the time of the call.
QList<ChoixColonne> optionsSelection(TypeColonneProduit type, const ModeleColonnesProduits& modele)
{
    switch (type) {
    // The values here are integers, unlike the strings of the other lists, so code comparing a
    // cell with its choices must keep the number type.
    case T::selectionRupture:
        return {{0, traduire(QStringLiteral("commun.out_of_stock.deny"))},
                {1, traduire(QStringLiteral("commun.out_of_stock.allow"))},
                {2, traduire(QStringLiteral("commun.out_of_stock.default"))}};
    case T::selectionCondition:
        return {{QStringLiteral("new"), traduire(QStringLiteral("commun.condition_new"))},
                {QStringLiteral("used"), traduire(QStringLiteral("commun.condition_used"))},
                {QStringLiteral("refurbished"), traduire(QStringLiteral("commun.condition_refurbished"))}};
    case T::selectionVisibilite:
        return {{QStringLiteral("both"), traduire(QStringLiteral("commun.visibility.both"))},
                {QStringLiteral("catalog"), traduire(QStringLiteral("commun.visibility.catalog"))},
                {QStringLiteral("search"), traduire(QStringLiteral("commun.visibility.search"))},
                {QStringLiteral("none"), traduire(QStringLiteral("commun.visibility.none"))}};
    case T::selectionMarques:
        return choixReferences(modele.marques);
    case T::selectionFournisseurs:
        return choixReferences(modele.fournisseurs);
    case T::selectionTaxes:
        return choixReferences(modele.groupesTaxes);
    default:
        return {};
    }
}

// Decides whether a column is put in the grid at all. The order of the tests matters: the shop
// column is refused first without several shops, whatever its visibility; then the columns that
// must be present are accepted; only the rest depend on the visibility map.
bool estConstruite(const QString& cle, const ModeleColonnesProduits& modele, bool multiBoutique)
{
    if (cle == QLatin1String("boutiques") && !multiBoutique)
        return false;
    // The product id is built even when the model marks it hidden.
    if (cle == QLatin1String("id_produit"))
        return true;
    // In combination mode these two are built even if the visibility map says otherwise, for
    // instance after the user hid one of them.
    if ((cle == QLatin1String("idDeclinaison") || cle == QLatin1String("attributs")) && modele.modeDeclinaisons())
        return true;
    // A key absent from the map counts as hidden.
    return modele.colonnesVisibles.value(cle, false);
}

// Derives a column's grid options from its table row and the model, before any drawing is
// attached. Switch and dialog columns come out read-only, since their values change through clicks
// on the drawn cells and not through the grid's editor.
OptionsColonne optionsColonne(const DefinitionColonneProduit& d, const ModeleColonnesProduits& modele, bool estModeApi)
{
    OptionsColonne options;
    options.type = typeGrille(d.type);
    // The model's width wins over the table's; 100 serves only when the model has none for this
    // key. The cast drops any fraction, so 120.7 becomes 120.
    options.width = static_cast<int>(modele.largeursColonnes.value(d.cle, 100));
    options.minimumWidth = d.largeurMinimale;
    options.textAlign = d.centree ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter);
    const bool editable = d.cellule == G::edition;
    // The shops cell has no text editor, yet its check menu changes the row's shops.
    const bool modifiable = editable || d.cellule == G::boutiques;
    options.readOnly = !modifiable;
    options.allowEditing = modifiable;
    options.allowSorting = d.cle != QLatin1String("boutiques");
    options.allowFiltering = true;
    options.selecteurBoutiques = d.cellule == G::boutiques;
    // Input rules are set only for columns typed in place, so the shops column, modifiable by its
    // menu, gets none.
    if (editable)
        options.inputFormatters = HelperScreen::lireInputFormattersColonne(d.cle, estModeApi);
    options.choix = optionsSelection(d.type, modele);
    // Search is offered only in the lists that come from the model, whose length is not known in
    // advance; the fixed lists have three or four entries.
    options.rechercheChoix =
        d.type == T::selectionMarques || d.type == T::selectionFournisseurs || d.type == T::selectionTaxes;
    if (options.rechercheChoix)
        options.indiceRecherche = traduire(QStringLiteral("recherche.placeholder"));
    return options;
}

// Builds the grid's columns in the model's order. A key unknown to the table is skipped, and a
// table key missing from that order gives no column even if it is visible.
QList<ColonneGrille> construireColonnes(const ModeleColonnesProduits& modele, bool multiBoutique, bool estModeApi,
                                        const std::function<OptionsColonne(const QString&, OptionsColonne)>& habiller)
{
    QList<ColonneGrille> colonnes;
    for (const QString& cle : modele.ordreColonnes) {
        const DefinitionColonneProduit* d = definition(cle);
        if (!d || !estConstruite(cle, modele, multiBoutique))
            continue;
        OptionsColonne options = optionsColonne(*d, modele, estModeApi);
        // The callback is optional. It receives the options by move and its result replaces them,
        // so it must return the full options it was given, with its additions, or the type, width
        // and choices set above are lost.
        if (habiller)
            options = habiller(cle, std::move(options));
        colonnes.append(HelperScreen::construireColonne(cle, titreColonne(cle), std::move(options)));
    }
    return colonnes;
}

} // namespace ColonnesProduits
