#pragma once
// The data grid of every table of the application: one model of rows behind up to three views
// sharing its filter model and selection (columns frozen at the start, the scrolling columns,
// columns frozen at the end), one delegate drawing the cells, one header per view (title menu,
// filter field, drag to reorder, double click on an edge to fit). This object is the grid's
// live state the screens keep (HelperScreen::construireDataGridComplet hands it to onLoaded):
// selection, current cell, sort, frozen and hidden columns.
#include "presentation/widgets/changement_cellule.h"
#include "presentation/widgets/grille/colonne_grille.h"
#include "presentation/widgets/grille/configuration_grille.h"

#include <QList>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QWidget>
#include <functional>
#include <optional>

class CelluleBoutiqueSelecteur;
class ModeleFiltreGrille;
class ModeleGrille;
class QTableView;
class VueGrille;

// A row the user pointed at: its row in the model, the field of the cell, its values and,
// for menus, where on screen.
struct EvenementLigneGrille {
    int ligne = -1;
    QString champ;
    LigneGrille valeurs;
    QPoint positionGlobale;
};

// What the grid reports; every callback is optional.
struct EvenementsGrille {
    std::function<void(GrilleDonnees*)> onLoaded;
    std::function<void(const ChangementCellule&)> onChanged;
    std::function<void(const EvenementLigneGrille&)> onSelected;
    std::function<void(const EvenementLigneGrille&)> onRowDoubleTap;
    std::function<void(const EvenementLigneGrille&)> onRowSecondaryTap;
    std::function<std::optional<QColor>(const LigneGrille&)> rowColorCallback;
    std::function<std::optional<QColor>(const LigneGrille&, const QString& champ)> cellColorCallback;
};

// The named options of HelperScreen::construireDataGridComplet.
struct OptionsDataGrid {
    bool allowFiltering = true;
    std::optional<ConfigurationGrille> configuration;  // else the shared one with `rowHeight`
    std::optional<int> rowHeight;
    EvenementsGrille evenements;
};

// A cell by its row in the views (after filter and sort) and its column in the model.
struct PositionCellule {
    int ligne = -1;
    int colonne = -1;
    friend bool operator==(const PositionCellule&, const PositionCellule&) = default;
};

class GrilleDonnees : public QWidget {
    Q_OBJECT
public:
    // `editable` false: the select mode (a click selects a row and reports onSelected).
    GrilleDonnees(QList<ColonneGrille> colonnes, QList<LigneGrille> lignes, bool editable, bool filtrage,
                  ConfigurationGrille configuration, EvenementsGrille evenements, QWidget* parent = nullptr);
    ~GrilleDonnees() override;

    ModeleGrille* modele() const { return _modele; }
    ModeleFiltreGrille* modeleFiltre() const { return _filtre; }
    const ConfigurationGrille& configuration() const { return _configuration; }
    bool estEditable() const { return _editable; }
    bool filtrageActif() const { return _filtrage; }

    // The rows.
    void definirLignes(QList<LigneGrille> lignes);
    void ajouterLigne(LigneGrille ligne);
    int nombreLignes() const;  // shown, after the filters
    // The model row of a shown row.
    int ligneModele(int ligneAffichee) const;

    // Columns by field: nullptr when the grid has none of that field.
    const ColonneGrille* colonne(const QString& champ) const;
    QList<ColonneGrille> colonnes() const;
    void definirPositionFigee(const QString& champ, PositionFigee position);
    void definirColonneVisible(const QString& champ, bool visible);
    // The titles and choices of the given columns (by field) replace the grid's own, after a
    // change of the interface language: rows, sort, filters, widths and focus stay.
    void retraduireColonnes(const QList<ColonneGrille>& colonnes);
    // The column as wide as its title and the cells shown, not below its minimum.
    void ajusterLargeur(const QString& champ);
    int largeurColonne(const QString& champ) const;
    // The shown columns in their screen order (start, scrolling, end), as model columns.
    QList<int> colonnesVisiblesOrdonnees() const;
    // The fields in their screen order, hidden ones included.
    QStringList ordreChamps() const;
    void definirOrdreChamps(const QStringList& champs);

    // Current cell and selection.
    std::optional<PositionCellule> celluleCourante() const;
    void definirCelluleCourante(int ligne, int colonne);
    void effacerCelluleCourante();
    QList<int> lignesSelectionnees() const;  // model rows
    QList<LigneGrille> valeursSelectionnees() const;
    void effacerSelection();

    // Editing of the current cell.
    bool estEnEdition() const;
    void commencerEdition();
    // Commits what was typed and leaves the editor.
    void terminerEdition();

    // Sort.
    std::optional<QString> champTrie() const;
    Qt::SortOrder ordreTri() const { return _ordreTri; }
    void trier(const QString& champ, Qt::SortOrder ordre);

    // The row at the bottom made current and shown.
    void afficherDerniereLigne();

    // Runs the key table's action for the event, if any; true when the key was the table's.
    // Tab or Shift+Tab that cannot move (the grid's last or first cell) leave the grid for the
    // next or previous control, so that the keyboard never stays caught in it.
    bool executerRaccourci(QKeyEvent& evenement);
    // The keyboard focus to the control after the grid (`suivant`) or before it.
    void quitterGrille(bool suivant);
    // Opens the column's filter field under its title.
    void ouvrirFiltre(int colonne);

    // The views: start, scrolling, end (a frozen view is hidden while it holds no column).
    QTableView* vuePrincipale() const;
    QTableView* vueDebut() const;
    QTableView* vueFin() const;
    // The view that shows a model column.
    QTableView* vuePourColonne(int colonne) const;

    // Shop columns: the one cell object that holds the loaded shops and the check menu of the
    // row being chosen (none when no column shows shops). A row's ids: a list, or "1,3".
    CelluleBoutiqueSelecteur* celluleBoutiques() const { return _celluleBoutiques; }
    static QList<int> lireIdsBoutiques(const QVariant& valeur);
    // Opens the check menu of a shop cell (`index` of `vue`'s model) below it; the choices are
    // written to the row as the ids joined by ",". False when the cell has no menu to open.
    bool ouvrirMenuBoutiques(QTableView* vue, const QModelIndex& index);
    // The shop cell whose menu is open (model row and column), if any.
    QModelIndex celluleMenuBoutiques() const;

Q_SIGNALS:
    // The column menu was asked for (right click or the menu glyph on the title, Shift+Menu
    // on the current cell). Without a listener the grid opens the application's column menu.
    void menuColonneDemande(const QString& champ, const QPoint& positionGlobale);
    void triChange();

private:
    friend class EnteteGrille;
    friend class VueGrille;
    void _repartirColonnes();
    void _ajusterVuesFigees();
    void _surMenuColonne(int colonne, const QPoint& positionGlobale);
    void _surMenuLigne(VueGrille* vue, const QPoint& positionVue, bool clavier);
    EvenementLigneGrille _evenement(const QModelIndex& index, const QPoint& positionGlobale) const;
    // Enter on a read-only grid's row: its double-tap, as a double click gives. False when
    // the grid has none.
    bool _ouvrirLigneClavier(VueGrille* vue, const QModelIndex& index);
    void _basculerTri(int colonne);
    void _preparerCelluleBoutiques();

    ModeleGrille* _modele;
    ModeleFiltreGrille* _filtre;
    ConfigurationGrille _configuration;
    EvenementsGrille _evenements;
    bool _editable;
    bool _filtrage;
    VueGrille* _vueDebut;
    VueGrille* _vue;
    VueGrille* _vueFin;
    QWidget* _margeDebut;
    QWidget* _margeFin;
    CelluleBoutiqueSelecteur* _celluleBoutiques = nullptr;
    QPersistentModelIndex _indexBoutiques;
    int _colonneTriee = -1;
    // Where the current cell was, and whether its row showed, before the rows were placed again.
    std::optional<PositionCellule> _placeCourante;
    bool _courantEnVue = false;
    Qt::SortOrder _ordreTri = Qt::AscendingOrder;
};
