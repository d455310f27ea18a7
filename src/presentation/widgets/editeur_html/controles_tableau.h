#pragma once
// The controls of the table under the pointer or holding the caret, laid over the page: an add
// button at the table's right edge (a column at the end) and one under it (a row at the end),
// and a drag handle on the right border of each column that sets the column's width, never
// below 40: dragged with the mouse, or moved with the Left and Right arrow keys. Tab reaches
// them from the page, as it reaches the image menu.
#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QTextTable>
#include <QWidget>
#include <optional>

class QTextEdit;
class QToolButton;

// Where a table stands in the view's viewport: its frame, the left edge of each column and the
// top edge of each row.
struct GeometrieTableau {
    QRectF cadre;
    QList<qreal> gauches;
    QList<qreal> hauts;
    // The right edge of the column (the next column's left edge, or the frame's right edge).
    qreal droite(int colonne) const { return colonne + 1 < gauches.size() ? gauches.at(colonne + 1) : cadre.right(); }
};
GeometrieTableau geometrieTableau(const QTextEdit* vue, QTextTable* tableau);

// The width a column is given now: its fixed width, or else the width it is laid out at.
qreal largeurColonne(const QTextEdit* vue, QTextTable* tableau, int colonne);

class PoigneeColonne : public QWidget {
    Q_OBJECT
public:
    PoigneeColonne(QTextEdit* vue, const QColor& accent);

    void definir(QTextTable* tableau, int colonne);
    QTextTable* tableau() const { return _tableau.data(); }
    int colonne() const { return _colonne; }
    bool enGlissement() const { return _depart.has_value(); }

    // How far one arrow key moves the border.
    static constexpr int pasClavier = 10;

protected:
    void paintEvent(QPaintEvent* evenement) override;
    void mousePressEvent(QMouseEvent* evenement) override;
    void mouseMoveEvent(QMouseEvent* evenement) override;
    void mouseReleaseEvent(QMouseEvent* evenement) override;
    void keyPressEvent(QKeyEvent* evenement) override;
    void enterEvent(QEnterEvent* evenement) override;
    void leaveEvent(QEvent* evenement) override;

private:
    void retraduire();

    QTextEdit* _vue;
    QColor _accent;
    QPointer<QTextTable> _tableau;
    int _colonne = -1;
    bool _survolee = false;
    // While dragged: the column's width and the pointer's x when the drag began, and where the
    // handle stood; the table changes once, when the button is released.
    struct Depart {
        qreal largeur;
        qreal xPointeur;
        int xPoignee;
    };
    std::optional<Depart> _depart;
};

class ControlesTableau : public QObject {
    Q_OBJECT
public:
    ControlesTableau(QTextEdit* vue, const QColor& accent);

    // Shows the controls of this table (none: hides them).
    void placer(QTextTable* tableau);
    QTextTable* tableau() const { return _tableau.data(); }
    // True when the point (viewport coordinates) is on one of the shown controls.
    bool contient(const QPoint& point) const;

    QToolButton* boutonAjouterColonne() const { return _ajouterColonne; }
    QToolButton* boutonAjouterLigne() const { return _ajouterLigne; }
    // The handles of the shown table's columns, left to right.
    QList<PoigneeColonne*> poignees() const;

    // The button's size around its 20-pixel icon.
    static constexpr int tailleBouton = 26;

private:
    QToolButton* creerBouton(const QString& cle);
    void cacher();
    void retraduire();

    QTextEdit* _vue;
    QColor _accent;
    QPointer<QTextTable> _tableau;
    QToolButton* _ajouterColonne;
    QToolButton* _ajouterLigne;
    // Kept from one table to the next, so that a handle keeps the keyboard focus across edits.
    QList<PoigneeColonne*> _poignees;
};
