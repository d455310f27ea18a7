#pragma once
// The products area of the products page: the grid of products (or of combinations) built
// from the page's column model and its product list, or the empty panel when the list is
// empty. It keeps the grid's number ("datagrid_" + version: a new number builds a new grid,
// without its sort, filters or selection), the count of selected rows, the product to show
// after an add, the sort kept across a deletion's rebuild. A new list of the same products
// (an edit or a refresh the holder applied) changes only the cells of the products that
// differ: current cell, selection and keyboard focus stay. The rows of another long list are
// built on another thread, the grid showing the former rows meanwhile (a page that must not
// show them waits for lignesAffichees).
//
//     auto* zone = new GrilleProduits(marques, rappels, page);
//     zone->afficherProduits(etat.produits);
#include "entites/produit.h"
#include "presentation/screens/produits/colonnes_produits.h"
#include "presentation/screens/produits/lignes_produits.h"
#include "presentation/widgets/changement_cellule.h"
#include "presentation/widgets/grille/etat_data_grid.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPoint>
#include <QSet>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class CellulesProduits;
class GrilleDonnees;
enum class EtatSuppressionLigne;
class MarquesCellules;
class QStackedWidget;
class QVBoxLayout;
class WidgetEtatVide;
struct ActionsCellulesProduits;
struct ProduitsChangesGrille;

// The dialogs behind the cells, one per kind. Each gets `fin`, to call once its dialog is
// closed: until then no other one opens. A kind left unset opens nothing.
struct PopupsProduits {
    using Fin = std::function<void()>;
    // "categorie": the product's categories.
    std::function<void(const Produit&, Fin)> categories;
    // "attributs": the combinations of the product, from the row's one when it has one.
    std::function<void(const Produit&, std::optional<DeclinaisonProduit>, Fin)> attributs;
    // "caracteristiques": the product's features.
    std::function<void(const Produit&, std::optional<DeclinaisonProduit>, Fin)> caracteristiques;
    // The specific prices: from the "%" badge (the row's combination or none) and, on a
    // combination row, from the row menu.
    std::function<void(const Produit&, std::optional<DeclinaisonProduit>, Fin)> prixSpeciaux;
    // "description" and "descriptionCourte": the editor starts, the grid does not wait for it.
    std::function<void(const Produit&, bool descriptionCourte)> description;
    // The image cell: the product's pictures.
    std::function<void(const Produit&, Fin)> images;
};

class GrilleProduits : public QWidget {
    Q_OBJECT
public:
    // What the grid asks of the page; every callback is optional.
    struct Rappels {
        // The language of the rows, 1 when none.
        std::function<qint64()> idLangue;
        // The cells' own actions: the switches' changes (the dialogs come through `popups`).
        std::function<void(ActionsCellulesProduits&)> actionsCellules;
        PopupsProduits popups;
        // A dialog of the page's own is open (the product editor): no popup opens meanwhile.
        std::function<bool()> dialogueOuvert;
        // A committed edit of a cell.
        std::function<void(const ChangementCellule&)> modificationCellule;
        // A right click on a row: the product, its shown active flag, where, the combination.
        std::function<void(const Produit&, bool actif, QPoint, std::optional<DeclinaisonProduit>)> clicDroitProduit;
        // The menu of a column title.
        std::function<void(const QString& champ, QPoint position)> menuColonne;
        // The empty panel's button.
        std::function<void()> ajouterProduit;
    };

    GrilleProduits(MarquesCellules* marques, Rappels rappels, QWidget* parent = nullptr);
    ~GrilleProduits() override;

    ModeleColonnesProduits& modeleColonnes() { return _modele; }
    CellulesProduits* cellules() const { return _cellules; }
    // The grid now shown, none before the first list with products.
    GrilleDonnees* grille() const;
    int versionGrille() const { return _versionGrille; }
    // Whether the rows shown are those of the last list given, not the former list's while the
    // new rows are built or compared off the UI thread.
    bool lignesAJour() const { return _produitsAffiches == _produits; }
    int nombreSelections() const { return _nombreSelections; }

    // The list of a loaded state: a list holding the same rows updates the cells that
    // differ; another one gives new rows (the grid keeps its sort and filters); an empty one
    // shows the empty panel.
    void afficherProduits(std::shared_ptr<const QList<Produit>> produits);
    // The page's list after a local change its rows already show: the cells and the next
    // build read it; rows, typed values and switches stay as they are.
    void remplacerProduits(std::shared_ptr<const QList<Produit>> produits);
    // A new grid from the column model (a change of columns, of mode, an import).
    void reconstruire();
    // A new grid sorted by id once its rows are shown (after an import).
    void reconstruireTrieParId();
    // The shown grid's titles and choices read again from the column model and the interface
    // language (new brands, suppliers or tax groups, another language): rows, sort, filters
    // and focus stay.
    void actualiserColonnes();
    // A new grid without filters; the success notice in every case.
    void viderFiltres();
    // After an add: the next grid is sorted by id, the product's row made current and, 150 ms
    // after the grid is built, scrolled to.
    void produitAjoute(qint64 idProduit);
    // After a deletion: a new grid sorted as the old one.
    void produitSupprime();
    // The product's first row made current and shown; false when the grid has none.
    bool selectionnerProduit(qint64 idProduit);

    // The dialog of a column key ("categorie", "attributs", "caracteristiques", "prix_speciaux",
    // "description", "descriptionCourte") or the pictures, for a row's product, as the cells open
    // them: nothing while a dialog is open or with two or more rows selected.
    void ouvrirPopup(const QString& cle, const Produit& produit, const std::optional<DeclinaisonProduit>& declinaison);
    void ouvrirImages(const Produit& produit);
    bool dialogueOuvert() const;

    // The rows of products being deleted take the deletion's tint until the next list or
    // viderEtatsSuppression.
    void marquerSuppression(const QList<qint64>& idsProduits, EtatSuppressionLigne etat);
    void viderEtatsSuppression();

Q_SIGNALS:
    void nombreSelectionsChange(int nombre);
    // The rows of a list given are now shown.
    void lignesAffichees();

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;
    void changeEvent(QEvent* evenement) override;

private:
    // One place for the cells' dialogs: the key's kind in `popups`.
    void _ouvrirPopupPourColonne(const QString& cle, const Produit& produit,
                                 const std::optional<DeclinaisonProduit>& declinaison);
    void _redessiner();
    void _decrireClavier();
    ContexteLignesProduits _contexte() const;
    void _construireGrille();
    void _creerGrille(const ContexteLignesProduits& contexte, QList<LigneGrille> lignes);
    void _selectionnerProduitAttendu();
    // The rows of the whole list, handed to `suite` on the UI thread: at once for a short list,
    // else built on another thread meanwhile; dropped when another list or grid came since.
    void _construireLignes(ContexteLignesProduits contexte, std::function<void(QList<LigneGrille>)> suite);
    static QCoro::Task<> _construireLignesHorsFil(QPointer<GrilleProduits> moi, int generation,
                                                  std::shared_ptr<const QList<Produit>> produits,
                                                  ContexteLignesProduits contexte,
                                                  std::function<void(QList<LigneGrille>)> suite);
    void _surGrilleChargee(GrilleDonnees* grille);
    // Sorts by id and makes the added product current; `dernierEssai`: dropped when absent.
    void _montrerProduitAjoute(bool dernierEssai);
    void _mettreAJourNombreSelections();
    void _lignesMontrees(std::shared_ptr<const QList<Produit>> produits);
    void _mettreAJourLignes(QList<LigneGrille> lignes);
    // Whether the rows of a list can be those built before, with the changed products' rows
    // written anew: no rows being built, the same context, as many products.
    bool _peutComparerProduits(const ContexteLignesProduits& contexte) const;
    static QCoro::Task<> _comparerProduitsHorsFil(QPointer<GrilleProduits> moi, int generation,
                                                  std::shared_ptr<const QList<Produit>> produits,
                                                  ContexteLignesProduits contexte);
    // Writes the changed products' rows cell by cell; false when the rows shown are not those
    // they were compared with (then every row is built again).
    bool _appliquerProduitsChanges(const ProduitsChangesGrille& changes);
    void _afficherToutesLignes(const ContexteLignesProduits& contexte);
    void _mettreAJourCellules(int rangee, const LigneGrille& nouvelle);
    void _retenirSourceLignes(const QList<Produit>& produits, const ContexteLignesProduits& contexte);
    std::optional<int> _ligneDuProduit(qint64 idProduit) const;

    Rappels _rappels;
    MarquesCellules* _marques;
    ModeleColonnesProduits _modele;
    CellulesProduits* _cellules;
    std::shared_ptr<const QList<Produit>> _produits;
    // The list whose rows the grid shows.
    std::shared_ptr<const QList<Produit>> _produitsAffiches;
    // The products and the context the rows were built from (a copy: the holder changes its
    // list in place), and the products whose rows were written since.
    QList<Produit> _sourceLignes;
    std::optional<ContexteLignesProduits> _contexteLignes;
    QSet<qint64> _produitsRetouches;
    // The product to make current once the rows being built are shown.
    std::optional<qint64> _produitASelectionner;
    int _generationLignes = 0;
    bool _lignesEnConstruction = false;
    QStackedWidget* _pile;
    QWidget* _hoteGrille;
    QVBoxLayout* _disposition;
    WidgetEtatVide* _vide;
    QPointer<GrilleDonnees> _grille;
    int _versionGrille = 0;
    int _nombreSelections = 0;
    std::optional<EtatDataGrid> _etatGrilleSauvegarde;
    std::optional<qint64> _idProduitAjoute;
    QHash<qint64, EtatSuppressionLigne> _etatsSuppression;
};
