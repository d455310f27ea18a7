#pragma once
// The category pane of the products page: unfolded, a header (folder, "Categories", a fold
// button) over the tree, with a 3-pixel handle on its right edge that drags its width between
// 200 and 600 pixels (Left and Right move it too once it has the focus); folded, 40 pixels
// with an unfold button over the title written upwards.
#include <QWidget>

class QLabel;
class QStackedWidget;
class QToolButton;

// The handle on the pane's edge: dragged or moved by the arrow keys, it asks for a width.
class PoigneeVolet : public QWidget {
    Q_OBJECT
public:
    explicit PoigneeVolet(QWidget* parent = nullptr);

Q_SIGNALS:
    // The pointer moved by this much since the press; the keys move by 10 pixels.
    void deplacee(int delta);
    void appuyee();

protected:
    void paintEvent(QPaintEvent* evenement) override;
    void mousePressEvent(QMouseEvent* evenement) override;
    void mouseMoveEvent(QMouseEvent* evenement) override;
    void keyPressEvent(QKeyEvent* evenement) override;
    void focusInEvent(QFocusEvent* evenement) override;
    void focusOutEvent(QFocusEvent* evenement) override;

private:
    int _xDepart = 0;
};

class VoletCategories : public QWidget {
    Q_OBJECT
public:
    static constexpr int largeurMin = 200;
    static constexpr int largeurMax = 600;
    static constexpr int largeurReduite = 40;

    explicit VoletCategories(QWidget* arbre, QWidget* parent = nullptr);

    bool estReduit() const { return _reduit; }
    int largeur() const { return _largeur; }
    void definirReduit(bool reduit);
    // Kept between largeurMin and largeurMax.
    void definirLargeur(int largeur);

    QToolButton* boutonPlier() const { return _boutonPlier; }
    QToolButton* boutonDeplier() const { return _boutonDeplier; }
    PoigneeVolet* poignee() const { return _poignee; }

protected:
    void changeEvent(QEvent* evenement) override;

private:
    void _traduire();
    void _appliquer();

    QStackedWidget* _pile = nullptr;
    QWidget* _deplie = nullptr;
    QWidget* _replie = nullptr;
    QLabel* _titre = nullptr;
    QWidget* _titreVertical = nullptr;
    QToolButton* _boutonPlier = nullptr;
    QToolButton* _boutonDeplier = nullptr;
    PoigneeVolet* _poignee = nullptr;
    bool _reduit = false;
    int _largeur = 350;
    int _largeurDepart = 350;
};
