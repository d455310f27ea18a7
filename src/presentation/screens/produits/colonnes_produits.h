#pragma once
// The product grid's column vocabulary: the 59 keys (grid column, row field, edited field and
// member of a stored view at once), their titles, widths, alignment, initial visibility and
// order, how a cell is changed, the column type with its select options; and the grid columns
// built from the page's column model, cell drawings left to the caller.
//
//     ModeleColonnesProduits modele = ModeleColonnesProduits::initial();
//     const auto colonnes = ColonnesProduits::construireColonnes(modele, multiBoutique, estModeApi, habiller);
#include "presentation/widgets/grille/colonne_grille.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// How a cell of the column changes: the grid's own editor, the two-click switch, a dialog
// opened from the cell, the shop chooser, or not at all.
enum class GenreCelluleProduit { lecture, edition, interrupteur, popup, boutiques };

enum class TypeColonneProduit {
    texte,
    entier,      // "#,###"
    montant,     // "#,###.##"
    mesure,      // "#,###.###"
    booleen,
    selectionRupture,
    selectionCondition,
    selectionVisibilite,
    selectionMarques,
    selectionFournisseurs,
    selectionTaxes,
};

struct DefinitionColonneProduit {
    QString cle;
    QString cleTitre;       // translation key; "EAN13" and "UPC" are shown as they stand
    bool centree = true;
    int largeurMinimale = 60;
    int largeur = 100;
    bool afficheeInitialement = false;
    GenreCelluleProduit cellule = GenreCelluleProduit::lecture;
    TypeColonneProduit type = TypeColonneProduit::texte;
};

// One entry of the brand, supplier or tax group lists the page keeps for the select columns.
struct ReferenceProduit {
    qint64 id = 0;
    QString nom;
};

// The page's column model: visibility, widths and order by key, the display mode and the
// reference lists.
struct ModeleColonnesProduits {
    QHash<QString, bool> colonnesVisibles;
    QHash<QString, double> largeursColonnes;
    QStringList ordreColonnes;
    QString modeAffichage = QStringLiteral("produits");
    QList<ReferenceProduit> marques;
    QList<ReferenceProduit> fournisseurs;
    QList<ReferenceProduit> groupesTaxes;

    static ModeleColonnesProduits initial();
    bool modeDeclinaisons() const { return modeAffichage == QLatin1String("produits_declinaisons"); }
    // "produits_declinaisons" shows the combination id and the attributes; back to "produits"
    // hides the combination id and leaves the attributes as they are.
    void definirModeAffichage(const QString& mode);
};

namespace ColonnesProduits {

inline const QString modeProduits = QStringLiteral("produits");
inline const QString modeDeclinaisons = QStringLiteral("produits_declinaisons");

// The 59 definitions in their initial order.
const QList<DefinitionColonneProduit>& definitions();
// nullptr for a key that is not a column.
const DefinitionColonneProduit* definition(const QString& cle);
QStringList ordreInitial();
bool estCleBooleenne(const QString& cle);

TypeColonneProduit typeColonne(const QString& cle);
// The grid title, translated now.
QString titreColonne(const QString& cle);
// The name of a column in lists (the reorganising dialog): the title, but "prix" is named
// without "excl. tax"; "dateCreation" and "dateModification" are accepted; any other key is
// returned as it is.
QString obtenirNomColonne(const QString& cle);

// The options of a select column as (stored value, shown text); "-" first, once, for the
// brand, supplier and tax group lists. Empty for the other types.
QList<ChoixColonne> optionsSelection(TypeColonneProduit type, const ModeleColonnesProduits& modele);
// A tax group's name in the lists: "FR 20 % (20.0%)", or the bare name without a rate.
QString nomGroupeTaxes(const QString& nom, std::optional<double> taux);

// Whether the grid builds the column: "boutiques" needs two cached shops; "id_produit" always;
// the combination id and the attributes always in combination mode; otherwise its visibility.
bool estConstruite(const QString& cle, const ModeleColonnesProduits& modele, bool multiBoutique);

// The options of one column from its definition and the model, before the caller adds its
// drawing (`habiller`).
OptionsColonne optionsColonne(const DefinitionColonneProduit& definition, const ModeleColonnesProduits& modele,
                              bool estModeApi);

// The grid columns in the model's order. `habiller` gives each column its cell drawing,
// marks and sort key; its title renderer, when set, replaces the grid's own title.
QList<ColonneGrille> construireColonnes(const ModeleColonnesProduits& modele, bool multiBoutique, bool estModeApi,
                                        const std::function<OptionsColonne(const QString& cle, OptionsColonne)>& habiller = {});

} // namespace ColonnesProduits
