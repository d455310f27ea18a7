#pragma once
// The face of the compact choosers (shop, shop language, shops of a dialog): a light rounded
// box with a pictogram, a short text and, when it opens a menu, an arrow pointing up while the
// menu is open. Without a menu it is a static chip.
//
// Keyboard: it takes the focus with Tab; Space, Enter or Down opens its menu on the first
// entry; the menu's own keys choose, Escape closes it. A click toggles the menu.
//
// The grid draws a shop cell with dessiner(), so cells and controls look alike.
#include "presentation/widgets/pictogrammes.h"

#include <QAbstractButton>
#include <QMenu>
#include <QPointer>
#include <functional>

struct ContenuFace {
    Pictogramme icone = Pictogramme::boutique;
    QString texte;
    bool fleche = false;
    // The "all shops" mark reads better a little larger.
    bool texteAgrandi = false;
};

class FaceSelecteur : public QAbstractButton {
    Q_OBJECT
public:
    explicit FaceSelecteur(QWidget* parent = nullptr);

    void definirContenu(const ContenuFace& contenu);
    const ContenuFace& contenu() const { return _contenu; }
    // What the short text stands for ("2" for a shop's id and name), as tooltip and accessible
    // name; shown as plain text.
    void definirDescription(const QString& description);

    // Makes the face open a menu, filled anew by `remplir` at each opening, below the face and
    // aligned on its start (Qt::AlignLeft) or its end (Qt::AlignRight). Without it the face is
    // a chip: no focus, no click.
    void definirMenu(std::function<void(QMenu*)> remplir, Qt::Alignment alignement);
    // The open menu, null when closed.
    QMenu* menuOuvert() const { return _menu; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static QSize taille(const ContenuFace& contenu, const QFont& police);
    static void dessiner(QPainter& peintre, const QRect& cadre, const ContenuFace& contenu, const QFont& police,
                         bool menuOuvert, bool focus);

protected:
    void paintEvent(QPaintEvent* evenement) override;
    void keyPressEvent(QKeyEvent* evenement) override;
    bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
    void _basculerMenu(bool parClavier);

    ContenuFace _contenu;
    std::function<void(QMenu*)> _remplir;
    Qt::Alignment _alignement = Qt::AlignLeft;
    QPointer<QMenu> _menu;
};

// A shop's or a language's name as a menu entry: cut with an ellipsis past `largeur` pixels
// (none: never cut) and with its "&" kept as text rather than taken for a shortcut mark.
QString texteEntreeMenu(const QString& texte, const QFont& police, int largeur = 0);
