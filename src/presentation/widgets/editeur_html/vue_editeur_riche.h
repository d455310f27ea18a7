#pragma once
// The WYSIWYG view of the description editor: the document on a white page, the placeholder of
// an empty paragraph, the "/" block menu, the table-cell menu, the floating menu of images,
// and Escape, which clears the selection and goes on to the dialog.
#include <QColor>
#include <QMenu>
#include <QPointer>
#include <QTextEdit>
#include <QTextTable>
#include <functional>

class ControlesTableau;
class MenuImageFlottant;
class QPainter;
class QTextTable;
class QTimer;

class VueEditeurRiche : public QTextEdit {
    Q_OBJECT
public:
    explicit VueEditeurRiche(const QColor& accent, QWidget* parent = nullptr);

    MenuImageFlottant* menuImage() const { return _menuImage; }
    // The add buttons and column handles of the table under the pointer or holding the caret.
    ControlesTableau* controlesTableau() const { return _controlesTableau; }
    // What the block menu's "Image" entry runs (asks the address and inserts the image).
    void definirInsertionImage(std::function<void()> inserer) { _insererImage = std::move(inserer); }

    // The placeholder shown now, empty when none is.
    QString textePlaceholder() const;
    // The last block menu or table-cell menu opened, while it is open.
    QMenu* menuOuvert() const { return _menuOuvert; }
    // The menu of the table cell under the cursor (none outside a table); the caller shows it.
    QMenu* construireMenuCellule(const QTextCursor& cellule);
    // Where the image of this block is drawn, in viewport coordinates (empty when not an image).
    QRectF rectImage(const QTextBlock& bloc) const;
    // Where the caret is drawn, in viewport coordinates.
    QRectF rectCaret() const;
    // The table under the pointer, its grid drawn in the accent colour.
    QTextTable* tableauSurvole() const;

protected:
    void paintEvent(QPaintEvent* evenement) override;
    void keyPressEvent(QKeyEvent* evenement) override;
    void contextMenuEvent(QContextMenuEvent* evenement) override;
    void mouseMoveEvent(QMouseEvent* evenement) override;
    bool viewportEvent(QEvent* evenement) override;
    void focusInEvent(QFocusEvent* evenement) override;
    void focusOutEvent(QFocusEvent* evenement) override;
    void resizeEvent(QResizeEvent* evenement) override;
    void scrollContentsBy(int dx, int dy) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void ouvrirMenuBlocs();
    void placerMenuImage();
    void placerControlesTableau();
    void rallumerCaret();
    void peindreGrilleSurvolee(QPainter& peintre);

    QColor _accent;
    MenuImageFlottant* _menuImage;
    ControlesTableau* _controlesTableau;
    QTimer* _placementMenu;
    QTimer* _clignotement;
    bool _caretAllume = true;
    QPointer<QTextTable> _tableauSurvole;
    QPointer<QMenu> _menuOuvert;
    std::function<void()> _insererImage;
    int _blocSurvole = -1;
};
