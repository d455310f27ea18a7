// The product grid's vocabulary and rows, without a screen: which columns are built in which
// order and mode, how they may be edited and what their lists offer; the raw value of every
// default column for products and combinations, as one table.
#include "presentation/produits/produits_exemple.h"
#include "presentation/screens/produits/cellules_produits.h"
#include "presentation/screens/produits/colonnes_produits.h"
#include "presentation/widgets/grille/modele_grille.h"
#include "plateforme/traductions.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace tests {
namespace {

// Calls the column builder, the row converter and the cell formatters directly and compares what
// they return. The column tests start from the initial model, change its visibility map, mode,
// order or lists, then check the keys or labels that come out. The row tests convert the example
// catalogue in product or combination mode and check raw values or the text drawn from them.
// Amounts, weights and decimals depend on the default QLocale, which the whole process shares, so
// the tests that format numbers set it first through a scoped object that puts the earlier one
// back.
QStringList champs(const QList<ColonneGrille>& colonnes)
{
    QStringList c;
    for (const ColonneGrille& colonne : colonnes)
        c.append(colonne.champ);
    return c;
}

// Compared as a list, so the order counts as much as the content. "boutiques" has to stay last:
// the case without the shops column gets its expected list by dropping the last entry.
const QStringList dixNeufParDefaut{"id_produit", "logo", "name", "reference", "ean13", "prix", "prixTtc",
                                   "prixAchat", "quantity", "poids", "marque", "fournisseur", "categorie",
                                   "attributs", "caracteristiques", "description", "descriptionCourte", "active",
                                   "boutiques"};

TEST(ColonnesProduits, DixNeufColonnesParDefautBoutiquesSeulementAvecDeuxBoutiques)
{
    const ModeleColonnesProduits modele = ModeleColonnesProduits::initial();
    // 59 columns are defined but 19 are built at first, the rest being hidden. A new definition
    // changes this count and the one in the test that shows every column.
    EXPECT_EQ(ColonnesProduits::definitions().size(), 59);
    EXPECT_EQ(champs(ColonnesProduits::construireColonnes(modele, true, true)), dixNeufParDefaut);

    QStringList sansBoutiques = dixNeufParDefaut;
    sansBoutiques.removeLast();
    EXPECT_EQ(champs(ColonnesProduits::construireColonnes(modele, false, true)), sansBoutiques);
}

TEST(ColonnesProduits, IdToujoursConstruitEtModeDeclinaisons)
{
    ModeleColonnesProduits modele = ModeleColonnesProduits::initial();
    for (auto it = modele.colonnesVisibles.begin(); it != modele.colonnesVisibles.end(); ++it)
        it.value() = false;
    // Every visibility is false, yet the product id is still built: its entry in the map cannot
    // hide it.
    EXPECT_EQ(champs(ColonnesProduits::construireColonnes(modele, true, true)), QStringList{"id_produit"});

    // Entering combination mode brings back the attributes that the loop above had just hidden,
    // and that change outlives the mode, as the next switch shows.
    modele.definirModeAffichage(ColonnesProduits::modeDeclinaisons);
    EXPECT_EQ(champs(ColonnesProduits::construireColonnes(modele, true, true)),
              (QStringList{"id_produit", "idDeclinaison", "attributs"}));

    // Back to products: the combination id goes, the attributes stay shown.
    modele.definirModeAffichage(ColonnesProduits::modeProduits);
    EXPECT_EQ(champs(ColonnesProduits::construireColonnes(modele, true, true)),
              (QStringList{"id_produit", "attributs"}));

    // The order is the model's.
    modele.ordreColonnes.move(modele.ordreColonnes.indexOf("attributs"), 0);
    // The attributes now come before the product id: the column that cannot be hidden has no
    // reserved place either.
    EXPECT_EQ(champs(ColonnesProduits::construireColonnes(modele, true, true)),
              (QStringList{"attributs", "id_produit"}));
}

TEST(ColonnesProduits, SeulesLesColonnesEnEditionEtLesBoutiquesSontModifiablesEtTriables)
{
    ModeleColonnesProduits modele = ModeleColonnesProduits::initial();
    // With every entry shown, the builder returns the whole table, so the loop below checks each
    // definition and not just the default ones.
    for (auto it = modele.colonnesVisibles.begin(); it != modele.colonnesVisibles.end(); ++it)
        it.value() = true;
    const QList<ColonneGrille> colonnes = ColonnesProduits::construireColonnes(modele, true, true);
    ASSERT_EQ(colonnes.size(), 59);
    for (const ColonneGrille& colonne : colonnes) {
        const DefinitionColonneProduit* d = ColonnesProduits::definition(colonne.champ);
        // Has to stop the test rather than just record a failure, since d is dereferenced next.
        ASSERT_NE(d, nullptr);
        // The shops cell changes through its check menu.
        const bool modifiable = d->cellule == GenreCelluleProduit::edition || d->cellule == GenreCelluleProduit::boutiques;
        // Comparing both sides as booleans catches a column wrongly locked as well as one wrongly
        // open; the streamed key tells which one it was.
        EXPECT_EQ(!colonne.lectureSeule, modifiable) << colonne.champ.toStdString();
        EXPECT_EQ(colonne.triable, colonne.champ != "boutiques") << colonne.champ.toStdString();
        EXPECT_GE(colonne.largeur, colonne.largeurMinimale);
    }
    // A few fixed points of the table.
    const auto colonne = [&](const QString& cle) {
        return *std::find_if(colonnes.begin(), colonnes.end(), [&](const ColonneGrille& c) { return c.champ == cle; });
    };
    EXPECT_EQ(colonne("name").largeur, 200);
    EXPECT_EQ(colonne("name").alignement, Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(colonne("outOfStock").largeurMinimale, 140);
    EXPECT_EQ(colonne("ean13").titre, "EAN13");
    // The filters are reached through a pointer-like member, so this column and the quantity must
    // each carry a set of them.
    EXPECT_EQ(colonne("ean13").filtresSaisie->longueurMax, 13);
    EXPECT_TRUE(colonne("quantity").filtresSaisie->entier);
    EXPECT_EQ(colonne("active").type, TypeColonne::booleen);
    EXPECT_EQ(colonne("prix").type, TypeColonne::nombre);
    EXPECT_TRUE(colonne("boutiques").selecteurBoutiques);
}

// Keeps the labels in list order and drops the values, so a comparison through it says nothing
// about the ids behind the choices.
QStringList libelles(const QList<ChoixColonne>& choix)
{
    QStringList l;
    for (const ChoixColonne& c : choix)
        l.append(c.libelle);
    return l;
}

TEST(ColonnesProduits, ListesDesColonnesDeChoix)
{
    ModeleColonnesProduits modele = ModeleColonnesProduits::initial();
    // No brand is loaded yet: the list still offers the "-" entry instead of being empty.
    EXPECT_EQ(libelles(ColonnesProduits::optionsSelection(TypeColonneProduit::selectionMarques, modele)),
              QStringList{"-"});
    // One brand is itself named "-". No second "-" is put in front then, whereas the supplier list
    // below, which has none, gets one as its first entry.
    modele.marques = {{1, "Acme"}, {2, "-"}, {3, "Zed"}};
    EXPECT_EQ(libelles(ColonnesProduits::optionsSelection(TypeColonneProduit::selectionMarques, modele)),
              (QStringList{"Acme", "-", "Zed"}));
    modele.fournisseurs = {{4, "Fourni"}};
    EXPECT_EQ(libelles(ColonnesProduits::optionsSelection(TypeColonneProduit::selectionFournisseurs, modele)),
              (QStringList{"-", "Fourni"}));
    // The rate is written with one decimal, 20.0 giving "FR 20 (20.0%)"; a group without a rate
    // keeps its bare name, with no brackets.
    modele.groupesTaxes = {{1, ColonnesProduits::nomGroupeTaxes("FR 20", 20.0)},
                           {2, ColonnesProduits::nomGroupeTaxes("FR 5.5", 5.5)},
                           {3, ColonnesProduits::nomGroupeTaxes("Exonéré", std::nullopt)}};
    EXPECT_EQ(libelles(ColonnesProduits::optionsSelection(TypeColonneProduit::selectionTaxes, modele)),
              (QStringList{"-", "FR 20 (20.0%)", "FR 5.5 (5.5%)", "Exonéré"}));

    const QList<ChoixColonne> rupture = ColonnesProduits::optionsSelection(TypeColonneProduit::selectionRupture, modele);
    // Asserted because at(2) below needs three entries.
    ASSERT_EQ(rupture.size(), 3);
    EXPECT_EQ(rupture.at(0).valeur, 0);
    EXPECT_EQ(rupture.at(2).valeur, 2);
    EXPECT_EQ(ColonnesProduits::optionsSelection(TypeColonneProduit::selectionVisibilite, modele).first().valeur, "both");
}

TEST(ColonnesProduits, NomsDansLesListes)
{
    EXPECT_EQ(ColonnesProduits::obtenirNomColonne("prix"), traduire("commun.colonnes.prix"));
    EXPECT_EQ(ColonnesProduits::titreColonne("prix"), traduire("commun.colonnes.prix_ht"));
    // Catches both keys being translated alike, which the two checks above would let through.
    EXPECT_NE(ColonnesProduits::obtenirNomColonne("prix"), ColonnesProduits::titreColonne("prix"));
    EXPECT_EQ(ColonnesProduits::obtenirNomColonne("dateCreation"), traduire("commun.colonnes.date_add"));
    EXPECT_EQ(ColonnesProduits::obtenirNomColonne("dateModification"), traduire("commun.colonnes.date_modification"));
    // An unknown key comes back unchanged rather than as an empty name.
    EXPECT_EQ(ColonnesProduits::obtenirNomColonne("inconnue"), "inconnue");
    EXPECT_EQ(ColonnesProduits::obtenirNomColonne("upc"), "UPC");
}

TEST(LignesProduits, UneLigneParDeclinaisonAucunePourLeProduit)
{
    const QList<Produit> produits = catalogueExemple();
    EXPECT_EQ(LignesProduits::convertirProduitsEnRows(produits, contexteExemple()).size(), 4);

    // Product 1 has two combinations and the other three products have none, hence 2 + 3 = 5 rows
    // where product mode gives 4.
    const QList<LigneGrille> lignes = LignesProduits::convertirProduitsEnRows(produits, contexteExemple(true));
    ASSERT_EQ(lignes.size(), 5);
    QList<QPair<qint64, qint64>> ids;
    // A missing value also converts to 0, so the 0 expected for products 2 to 4 means "no
    // combination" whether or not the row stores one.
    for (const LigneGrille& l : lignes)
        ids.append({l.value("id_produit").toLongLong(), l.value("idDeclinaison").toLongLong()});
    EXPECT_EQ(ids, (QList<QPair<qint64, qint64>>{{1, 11}, {1, 12}, {2, 0}, {3, 0}, {4, 0}}));
    // A row holds the built columns and nothing else.
    EXPECT_EQ(lignes.first().size(), 20);
    // The 20 values above are the nineteen default columns plus the combination id. A hidden
    // column such as this one leaves no key at all, not an empty value.
    EXPECT_FALSE(lignes.first().contains("upc"));
}

// The numbers' language for one test: the page's tests before it may have changed it.
class LangueNombres {
public:
    // The member is built before this body runs, and a default-constructed QLocale takes the
    // current default, so the earlier language is already saved when it is replaced.
    explicit LangueNombres(const char* langue) { QLocale::setDefault(QLocale(QString::fromLatin1(langue))); }
    // Runs on every way out of the scope, including the early return of a failed ASSERT.
    ~LangueNombres() { QLocale::setDefault(_avant); }

private:
    // Must stay default-constructed: assigned after setDefault, it would hold the new language and
    // restore nothing.
    QLocale _avant;
};

// What one row shows, as the cells write it: the value, formatted as drawn.
QString affiche(const LigneGrille& ligne, const QString& cle)
{
    const QVariant v = ligne.value(cle);
    if (cle == "prix" || cle == "prixTtc" || cle == "prixAchat")
        return CellulesProduits::texteMontant(v);
    if (cle == "poids")
        return CellulesProduits::textePoids(v);
    if (cle == "categorie") {
        // The raw value packs the first category and the count of the others around a separator:
        // "Cuisine" and "+2" give "Cuisine (+2)". Without a separator, split returns the whole
        // text as one part, so at(0) exists even for an empty value.
        const QStringList parties = v.toString().split(LignesProduits::separateurCategories);
        return parties.size() == 2 ? parties.at(0) + " (" + parties.at(1) + ")" : parties.at(0);
    }
    return ModeleGrille::texteValeur(v);
}

TEST(LignesProduits, ValeursDesColonnesParDefaut)
{
    // Named so that it lives until the end of the test; a temporary would put the earlier language
    // back at once.
    const LangueNombres anglais("en");
    ContexteLignesProduits contexte = contexteExemple(true);
    // Not a default column: it must be shown before the conversion, or the rows would hold no such
    // key.
    contexte.colonnes.colonnesVisibles.insert("date_add", true);
    const QList<LigneGrille> lignes = LignesProduits::convertirProduitsEnRows(catalogueExemple(), contexte);
    struct Attendu {
        // Index into the converted rows: 0 and 1 are the two combinations of product 1, 2 to 4 are
        // products 2 to 4.
        int ligne;
        QString cle;
        QString texte;
    };
    const QList<Attendu> table{
        {0, "name", "Mug (Taille: S)"},
        {0, "reference", "MUG-S"},
        {1, "reference", "MUG-1"},      // the combination's own is empty: the product's
        {2, "reference", "-"},          // neither
        {0, "prix", "11.00 €"},          // 9.5 + 1.5
        {1, "prix", "9.50 €"},
        {0, "prixTtc", "13.20 €"},       // 11 × 1.2
        {2, "prixTtc", "10.00 €"},       // a group without rate: the price without tax
        {3, "prixTtc", "12.25 €"},       // a group not cached
        {0, "quantity", "4"},
        {0, "poids", "0.250 kg"},
        {3, "poids", "0.000 kg"},
        {0, "categorie", "Cuisine (+2)"},
        {2, "categorie", "Textile"},
        {3, "categorie", "-"},
        {0, "attributs", "Taille: S"},
        {0, "marque", "Marque A"},
        {2, "marque", "-"},
        {0, "date_add", "2024-03-07 09:05"},
        {2, "date_add", "-"},           // 1899
        {4, "boutiques", "1,2"},
        {0, "description", "<b>Gras</b> & fin"},
        {0, "active", "true"},
    };
    // EXPECT lets the remaining cells be checked after a mismatch, and the streamed row and key
    // say which cell failed.
    for (const Attendu& a : table)
        EXPECT_EQ(affiche(lignes.at(a.ligne), a.cle), a.texte) << a.ligne << " " << a.cle.toStdString();

    // In product mode the stock of a product with combinations is their sum.
    const QList<LigneGrille> produits = LignesProduits::convertirProduitsEnRows(catalogueExemple(), contexteExemple());
    // The first combination holds 4 in the table above, so the second one brings the other 6.
    EXPECT_EQ(produits.at(0).value("quantity").toLongLong(), 10);
    EXPECT_EQ(produits.at(0).value("attributs").toString(), "Taille: S / Taille: M");
    // An invalid variant, not 0: product mode does not build that column.
    EXPECT_EQ(produits.at(0).value("idDeclinaison"), QVariant());
}

TEST(LignesProduits, DatesEtFormats)
{
    const LangueNombres anglais("en");
    EXPECT_EQ(LignesProduits::formaterDateAffichage(DateHeure::local(2024, 3, 7, 9, 5), true), "2024-03-07 09:05");
    EXPECT_EQ(LignesProduits::formaterDateAffichage(DateHeure::local(2024, 3, 7, 9, 5)), "2024-03-07");
    // A day in 1899 counts as no date, and reads the same as a missing one.
    EXPECT_EQ(LignesProduits::formaterDateAffichage(DateHeure::local(1899, 12, 31)), "-");
    EXPECT_EQ(LignesProduits::formaterDateAffichage(std::nullopt, true), "-");
    EXPECT_EQ(CellulesProduits::texteMontant(QVariant()), "0.00 €");
    // Text is not parsed or rewritten: the comma stays even in English and just the currency is
    // added. A number, as on the next line, gets two decimals.
    EXPECT_EQ(CellulesProduits::texteMontant(QVariant("12,5")), "12,5 €");
    EXPECT_EQ(CellulesProduits::texteMontant(QVariant(3.0)), "3.00 €");
    EXPECT_EQ(CellulesProduits::quantite(QVariant("abc")), 0);
    // Codes outside the known ones fall back to a default label, here and for the stock code 7
    // below.
    EXPECT_EQ(CellulesProduits::texteCondition("autre"), traduire("commun.condition_new"));
    EXPECT_EQ(CellulesProduits::texteVisibilite("search"), traduire("commun.visibility.search"));
    EXPECT_EQ(CellulesProduits::texteRupture(7), traduire("commun.out_of_stock.default"));
}

TEST(LignesProduits, MontantsPoidsEtDecimalesDansLaLangueDeLInterface)
{
    struct Cas {
        const char* langue;
        QString montant;
        QString montantVide;
        QString poids;
        QString decimal;
    };
    for (const Cas& cas : {Cas{"fr", "11,00 €", "0,00 €", "0,250 kg", "2,5"}, Cas{"es", "11,00 €", "0,00 €", "0,250 kg", "2,5"},
                           Cas{"en", "11.00 €", "0.00 €", "0.250 kg", "2.5"}}) {
        SCOPED_TRACE(cas.langue);
        // Built anew on each pass, so the earlier language is back before the next case starts.
        const LangueNombres langue(cas.langue);
        EXPECT_EQ(CellulesProduits::texteMontant(11.0), cas.montant);
        // Unreadable text becomes a zero amount here, whereas texteMontant keeps a text as it
        // stands.
        EXPECT_EQ(CellulesProduits::texteMontantFacultatif(QVariant("abc")), cas.montantVide);
        EXPECT_EQ(CellulesProduits::textePoids(0.25), cas.poids);
        EXPECT_EQ(CellulesProduits::texteCellule(2.5), cas.decimal);
        // Texts and whole numbers as they stand.
        EXPECT_EQ(CellulesProduits::texteMontant(QVariant("12.5")), "12.5 €");
        EXPECT_EQ(CellulesProduits::texteCellule(QVariant("1.5 L")), "1.5 L");
        // No thousands separator, even in English, where a localised number would read "1,500".
        EXPECT_EQ(CellulesProduits::texteCellule(1500), "1500");
    }
}

TEST(LignesProduits, ImageDUneDeclinaisonAvecSaPropreImage)
{
    Produit p = catalogueExemple().first();
    p.idImagePrincipale = "7";
    p.idsImages = {"7", "8"};
    DeclinaisonProduit d = p.declinaisons.first();
    EXPECT_EQ(CellulesProduits::produitImage(p, d).idImagePrincipale, "7");   // no image of its own
    // An id of "0" counts as no image, so the product's main image stays.
    d.idsImages = {"0"};
    EXPECT_EQ(CellulesProduits::produitImage(p, d).idImagePrincipale, "7");
    d.idsImages = {"8", "7"};
    const Produit copie = CellulesProduits::produitImage(p, d);
    // The combination's first id becomes the main image, and its own list, in its own order,
    // replaces the product's.
    EXPECT_EQ(copie.idImagePrincipale, "8");
    EXPECT_EQ(copie.idsImages, (QList<QString>{"8", "7"}));
    EXPECT_EQ(copie.idProduit, 1);
    EXPECT_EQ(copie.shopIds, QList<qint64>{});
}

} // namespace
} // namespace tests
