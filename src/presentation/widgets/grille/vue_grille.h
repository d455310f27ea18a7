#pragma once
// The inner pieces of GrilleDonnees: one view per column band, its header and the delegate
// that draws and edits the cells. Only GrilleDonnees builds them.
#include <QElapsedTimer>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

class GrilleDonnees;

// Draws every cell: background and row colours, the current row's tint, the change mark, the
// column's own drawing or its text, the current cell's border. Edits text cells with the
// column's input filters; Enter, Tab and Up/Down while editing follow the grid's settings.
class DelegueGrille : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit DelegueGrille(GrilleDonnees* grille);

    void paint(QPainter* peintre, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editeur, const QModelIndex& index) const override;
    void setModelData(QWidget* editeur, QAbstractItemModel* modele, const QModelIndex& index) const override;
    bool editorEvent(QEvent* evenement, QAbstractItemModel* modele, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    // True when the cell reacts to a click of its own (a switch).
    bool estCliquable(const QModelIndex& index) const;
    // Runs the cell's own click (a mouse click, or Space or Enter on the current cell); false
    // when the cell has none.
    bool cliquer(const QModelIndex& index) const;

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
    // The cells' 13 px font and its metrics, made again only when the view's font changes.
    const QFontMetrics& _metriques(const QFont& policeVue) const;
    // True when the cell's column takes a decimal number (shown and read in the interface language).
    bool _estColonneDecimale(const QModelIndex& index) const;

    GrilleDonnees* _grille;
    mutable QFont _policeVue;
    mutable QFont _police;
    mutable QFontMetrics _metriquesPolice{QFont()};
    mutable bool _policePrete = false;
};

// The column titles: title (11 px, bold) or the column's own title drawing, sort arrow, the
// filter glyph (when the column may be filtered) and the menu glyph (when it has a menu), both
// drawn while the pointer is over the title so that short titles keep their room; a filter in
// force keeps its glyph. Right click or the menu glyph asks for the column menu; a column that
// may not move is not dragged.
class EnteteGrille : public QHeaderView {
    Q_OBJECT
public:
    explicit EnteteGrille(GrilleDonnees* grille, QWidget* parent);

    QRect zoneMenu(int section) const;
    QRect zoneFiltre(int section) const;
    // The width that shows a column's title whole, its glyphs aside (they show on hover).
    int largeurTitre(int section) const;

protected:
    void paintSection(QPainter* peintre, const QRect& rect, int section) const override;
    QSize sectionSizeFromContents(int section) const override;
    void mousePressEvent(QMouseEvent* evenement) override;
    void mouseReleaseEvent(QMouseEvent* evenement) override;
    void mouseMoveEvent(QMouseEvent* evenement) override;
    void leaveEvent(QEvent* evenement) override;

private:
    bool _aMenu(int section) const;
    bool _aFiltre(int section) const;

    GrilleDonnees* _grille;
    bool _clicGlyphe = false;
    bool _deplacementSuspendu = false;
    int _sectionSurvolee = -1;
};

class VueGrille : public QTableView {
    Q_OBJECT
public:
    explicit VueGrille(GrilleDonnees* grille);

    bool enEdition() const { return state() == EditingState; }
    // Commits what was typed and closes the editor, without moving; false when none was open.
    bool terminerEdition();
    // Ctrl+Tab or Ctrl+Shift+Tab: they leave the grid wherever the current cell is.
    static bool estCtrlTab(const QKeyEvent& evenement);

protected:
    void keyPressEvent(QKeyEvent* evenement) override;
    void contextMenuEvent(QContextMenuEvent* evenement) override;
    void mouseMoveEvent(QMouseEvent* evenement) override;
    void currentChanged(const QModelIndex& courant, const QModelIndex& precedent) override;
    void resizeEvent(QResizeEvent* evenement) override;

private:
    // The menu key: the row menu, or with Shift the current column's menu. Some platforms send
    // both a key press and a context-menu event for one press: the other one of the pair,
    // within a moment, is dropped.
    void _menuClavier(bool colonne, bool parEvenementMenu);

    GrilleDonnees* _grille;
    QElapsedTimer _dernierMenuClavier;
    bool _dernierParEvenementMenu = false;
};
