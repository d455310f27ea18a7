#pragma once
// The rows of one grid (field → value) behind its views: no widget per cell, data() builds
// nothing beyond the value it returns, and reads a cell by its place in the names the rows
// share. A committed edit changes its one cell and is reported
// with celluleModifiee; the change marks of marked columns are looked up by cell key, and a
// change of the marks announces only the cells whose key changed.
#include "presentation/widgets/changement_cellule.h"
#include "presentation/widgets/grille/colonne_grille.h"
#include "presentation/widgets/grille/marques_cellules.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QSortFilterProxyModel>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class QTimer;

using CouleurLigne = std::function<std::optional<QColor>(const LigneGrille&)>;
using CouleurCellule = std::function<std::optional<QColor>(const LigneGrille&, const QString& champ)>;

class ModeleGrille : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        // MarqueCellule as an int: the change mark of the cell, for decorated columns.
        RoleMarque = Qt::UserRole + 1,
        // What the grid sorts by: the column's sort key of the row, else the cell's value.
        RoleTri,
    };

    explicit ModeleGrille(QList<ColonneGrille> colonnes, QObject* parent = nullptr);
    ~ModeleGrille() override;

    // The cell's index, its bounds checked here: a view asks for an index per cell drawn, and the
    // base class would ask the row and column counts through two virtual calls each time.
    QModelIndex index(int rangee, int colonne, const QModelIndex& parent = {}) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& valeur, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void definirLignes(QList<LigneGrille> lignes);
    // The same rows with new values (as many, in the same order): one change over every cell,
    // no reset, so the current cell and the selection stay.
    void actualiserLignes(QList<LigneGrille> lignes);
    void ajouterLigne(LigneGrille ligne);
    const QList<LigneGrille>& lignes() const { return _lignes; }
    const LigneGrille& ligne(int rangee) const { return _lignes.at(rangee); }
    // Replaces one value without reporting an edit (a value read back from the shop).
    void remplacerValeur(int rangee, const QString& champ, const QVariant& valeur);

    const QList<ColonneGrille>& colonnes() const { return _colonnes; }
    const ColonneGrille& colonne(int indice) const { return _colonnes.at(indice); }
    ColonneGrille& colonneModifiable(int indice) { return _colonnes[indice]; }
    int indiceColonne(const QString& champ) const { return _indicesColonnes.value(champ, -1); }

    // A grid that is not editable refuses every edit.
    void definirEditable(bool editable) { _editable = editable; }
    void definirCouleurs(CouleurLigne ligne, CouleurCellule cellule);

    // What the grid sorts the column by, read from a row alone: a copy that may run on a pool
    // thread over a copy of the rows. None for a column read from a store of the caller's.
    using LectureTri = std::function<QVariant(const LigneGrille&)>;
    LectureTri lectureTri(int indice) const;

    // The text a cell shows: the pending value of a marked cell when its column shows it, else
    // the value in its column's format, else the value's text in the interface language.
    QString texteCellule(int rangee, int colonne) const;
    // The value's own text, the same in every language (what edits compare).
    static QString texteValeur(const QVariant& valeur);
    // The value's text as shown: a number in the interface language.
    static QString texteAffiche(const QVariant& valeur);

Q_SIGNALS:
    void celluleModifiee(const ChangementCellule& changement);

private:
    void _surMarquesChangees(MarquesCellules* marques, const QSet<QString>& cles);
    MarqueCellule _marque(int rangee, const ColonneGrille& colonne) const;
    // The cells of one key: nearly always one, so the others take no block until there are some.
    struct CellulesCle {
        QPair<int, int> premiere;
        QList<QPair<int, int>> autres;
    };
    // Per marks object: the hash of a cell key → the cells keyed so. The keys themselves are not
    // kept (hundreds of thousands of texts, each a block to allocate and free); two keys of one
    // hash would only announce each other's cells too.
    using IndexMarques = QHash<MarquesCellules*, QHash<size_t, CellulesCle>>;
    static void _ajouterCellule(QHash<size_t, CellulesCle>& index, const QString& cle, QPair<int, int> cellule);
    // The marks index of one row: its cells taken out of it (`ajouter` false) or put in again, so
    // that a change of the row's values leaves the index right without a new pass over every row.
    void _indexerLigne(int rangee, bool ajouter);
    // The cells of the rows [debut, fin) of every marked column, added to `index`.
    void _indexerLignes(IndexMarques& index, int debut, int fin) const;
    // New rows: their index is built a slice of rows per turn of the event loop, so that neither
    // the rows' arrival nor the first change of marks after it holds the UI thread long.
    void _commencerIndex();
    void _reserverIndex();
    void _indexerTranche();
    // Rows and indexes let go: a long grid's are freed off the UI thread.
    static void _libererLignes(QList<LigneGrille> lignes);
    void _libererIndex();
    // The cells of `parMarques` under the key, from the row `depuis`, announced changed.
    void _annoncer(const IndexMarques& parMarques, MarquesCellules* marques, const QString& cle, int depuis);
    // The value of a cell: read by its column's own reading when it has one, else by the place
    // of its column's field in the names the rows share, else (a row with names of its own) by
    // the field.
    QVariant _valeur(int rangee, int indice) const;
    // A field of a row: by its place in the names the rows share, when the row has those names.
    static QVariant _lireChamp(const LigneGrille& ligne, const ChampsLigne* communs, int position, const QString& champ);
    // The names of the first row and the place each column's field has in them.
    void _indexerChamps();

    QList<ColonneGrille> _colonnes;
    QHash<QString, int> _indicesColonnes;
    QList<LigneGrille> _lignes;
    QExplicitlySharedDataPointer<const ChampsLigne> _champsCommuns;
    QList<int> _positionsChamps;
    bool _editable = true;
    CouleurLigne _couleurLigne;
    CouleurCellule _couleurCellule;
    // The index of every row, patched by a change of one row's values; empty while the index of
    // new rows is being built in `_indexPartiel`, whose rows before `_lignesIndexees` are done
    // (-1: none being built).
    IndexMarques _cellulesParCle;
    IndexMarques _indexPartiel;
    int _lignesIndexees = 0;
    // Keys whose marks changed while the index was being built, with the rows then indexed
    // (announced at once): the cells of the other rows are announced once it is done.
    QHash<MarquesCellules*, QHash<QString, int>> _clesAAnnoncer;
    QTimer* _minuterieIndex;
};

// Column filters applied 300 ms after the last keystroke, and the sort of the grid. A filter
// finds the rows whose cell shows its text (case ignored); a number typed with either decimal
// separator also finds the cells holding that number. The rows are tested a few milliseconds
// per turn of the event loop, the rows of the former filters shown meanwhile, then shown at
// once; a change of the rows during that pass has its rows tested again.
// A long list is sorted by the places of its keys, ordered on a pool thread: the rows keep their
// former order until then, and are placed at once. The places stay while the keys do, so that a
// filter or a new sort order places the rows without reading a key; a row changed since is
// compared by its key, and new rows or a change of most of them have their places ordered again.
class ModeleFiltreGrille : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit ModeleFiltreGrille(ModeleGrille* source, std::chrono::milliseconds delai, QObject* parent = nullptr);

    void sort(int colonne, Qt::SortOrder ordre = Qt::AscendingOrder) override;

    // The filter of a column; applied once the delay passed without another change.
    void definirFiltre(int colonne, const QString& texte);
    QString filtre(int colonne) const { return _filtresSaisis.value(colonne); }
    void effacerFiltres();
    bool aDesFiltres() const { return !_filtresSaisis.isEmpty(); }

Q_SIGNALS:
    void filtresAppliques();

protected:
    bool filterAcceptsRow(int rangee, const QModelIndex& parent) const override;
    bool lessThan(const QModelIndex& gauche, const QModelIndex& droite) const override;

private:
    // The places of the asked column's keys, ordered off the UI thread, then applied.
    void _ordonnerCles();
    void _appliquerPlaces(int colonne, std::vector<int> places);
    // The source's rows changed before the proxy places them again: [haut, bas] changed (values),
    // or every row (new rows, rows added or taken away).
    void _surValeursChangees(int haut, int bas, const QList<int>& roles);
    void _surLignesRemplacees();
    struct Filtre {
        QString texte;
        std::optional<double> nombre;
        QString texteLangue;   // the number with the interface language's separator
    };
    static Filtre _lireFiltre(const QString& texte);
    // What the filter compares: the cell's text, a choice's label, "Oui" or "Non" for a switch.
    QString _texteFiltre(int rangee, int colonne) const;
    bool _accepte(int rangee, const QHash<int, Filtre>& filtres) const;
    // The pass of the typed filters over the rows: started (its first slice at once, or on the
    // next turn while the source is changing), continued a slice at a time, taken back to the
    // first row changed since it began.
    void _commencerPasse(bool premiereTrancheImmediate = true);
    void _filtrerTranche();
    // The proxy told that the rows it shows changed.
    void _montrerLignesFiltrees();
    void _reprendreDepuis(int rangee);

    ModeleGrille* _source;
    QHash<int, QString> _filtresSaisis;
    QHash<int, Filtre> _filtresAppliques;
    QTimer* _minuterie;
    // The filters being tested and the verdict of each row tested (the rows before `_rangeePasse`);
    // `_rangeePasse` is -1 with no pass under way. While the pass's verdicts are handed to the
    // proxy, `_lireVerdicts` holds.
    QHash<int, Filtre> _filtresPasse;
    std::vector<bool> _verdicts;
    int _rangeePasse = -1;
    bool _lireVerdicts = false;
    QTimer* _minuteriePasse;
    // A long list's new rows, or most of its rows changed at once, are not tested there and then:
    // the proxy keeps every new row, or the rows it showed (`_affiches`, by source row), until
    // a pass has tested them.
    bool _toutAccepter = false;
    bool _lireAffiches = false;
    std::vector<bool> _affiches;
    // The sort asked for, and the places of the keys of `_colonnePlaces` by source row: -1 for a
    // row changed since; while `_placesProvisoires`, the former places (or none: the rows' own
    // order) kept until the new ones are ordered. A computation under way is `_generationPlaces`'s,
    // and the rows changed since it read the keys are noted in `_changeesPendantCalcul`.
    int _colonneDemandee = -1;
    Qt::SortOrder _ordreDemande = Qt::AscendingOrder;
    std::vector<int> _places;
    int _colonnePlaces = -1;
    bool _placesProvisoires = false;
    int _generationPlaces = 0;
    bool _calculEnCours = false;
    std::vector<int> _changeesPendantCalcul;
};
