/*
 * Draws the category pane in two forms, an unfolded page with the tree and a narrow folded one,
 * held in a stack with a drag handle on its right. The handle knows nothing of the pane's width:
 * it announces the start of a move, then the distance from that start. The pane notes its width at
 * the first signal and adds each distance to it. Folding and resizing both store their value and
 * then go through one method that updates what is shown.
 */
#include "presentation/screens/produits/volet_categories.h"

#include "config/constantes_interface.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/pictogrammes.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The folded pane's title: a folder and "Categories", turned a quarter counter-clockwise.
class TitreVertical : public QWidget {
public:
    explicit TitreVertical(QWidget* parent) : QWidget(parent) { setMinimumWidth(24); }

    QSize sizeHint() const override
    {
        // Width and height are swapped by the rotation: the text's length becomes the height, plus
        // 32 for the icon, the gaps and the margins.
        return {24, fontMetrics().horizontalAdvance(traduire(QStringLiteral("commun.categories"))) + 32};
    }

protected:
    void changeEvent(QEvent* evenement) override
    {
        // Another language changes the text's length, so the layout must ask for the size again.
        if (evenement->type() == QEvent::LanguageChange)
            updateGeometry();
        QWidget::changeEvent(evenement);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(width() / 2.0, 0);
        p.rotate(-90);
        // Now x runs upwards from the top edge (negative values), y to the right.
        const QString texte = traduire(QStringLiteral("commun.categories"));
        const int longueur = fontMetrics().horizontalAdvance(texte);
        // After the rotation a point at x = -22 lies 22 pixels below the top edge, so the icon
        // covers 4 to 22 from the top, centred across the width. The text starts 4 pixels under
        // it: 70 pixels long, it covers 26 to 96 of a height of 102.
        const QRect icone(-22, -9, 18, 18);
        Pictogrammes::icone(Pictogramme::dossier, ConstantesInterface::couleurOrangeFonce()).paint(&p, icone);
        p.setPen(ConstantesInterface::couleurGrisFonce());
        p.drawText(QRect(-26 - longueur, -10, longueur, 20), Qt::AlignVCenter | Qt::AlignRight, texte);
    }
};

QToolButton* boutonVolet(Pictogramme icone, const QString& nom, QWidget* parent)
{
    auto* bouton = new QToolButton(parent);
    bouton->setObjectName(nom);
    bouton->setIcon(Pictogrammes::icone(icone, ConstantesInterface::couleurBleuFonce()));
    bouton->setIconSize(QSize(20, 20));
    bouton->setAutoRaise(true);
    bouton->setFocusPolicy(Qt::StrongFocus);
    return bouton;
}

} // namespace

PoigneeVolet::PoigneeVolet(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("poigneeVoletCategories"));
    setFixedWidth(3);
    setCursor(Qt::SplitHCursor);
    setFocusPolicy(Qt::StrongFocus);
}

// The colour is the handle's only sign of keyboard focus, so both focus events below ask for a
// repaint.
void PoigneeVolet::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), hasFocus() ? ConstantesInterface::couleurBleuMoyen() : ConstantesInterface::couleurGrisTresClair());
}

void PoigneeVolet::mousePressEvent(QMouseEvent* evenement)
{
    // Global coordinates are needed because the handle moves along with the pane's edge; positions
    // relative to itself would shift during the drag.
    _xDepart = static_cast<int>(evenement->globalPosition().x());
    Q_EMIT appuyee();
}

void PoigneeVolet::mouseMoveEvent(QMouseEvent* evenement)
{
    // The distance is counted from the press, not from the last move: pressed at 300, moves to 340
    // and then 330 send 40 and then 30.
    if (evenement->buttons() & Qt::LeftButton)
        Q_EMIT deplacee(static_cast<int>(evenement->globalPosition().x()) - _xDepart);
}

void PoigneeVolet::keyPressEvent(QKeyEvent* evenement)
{
    // Each key press is a complete small drag. Sending appuyee first renews the starting width, so
    // a repeated Right goes from 250 to 260 to 270 within the limits; without it every press would
    // give 260.
    if (evenement->key() == Qt::Key_Left || evenement->key() == Qt::Key_Right) {
        Q_EMIT appuyee();
        Q_EMIT deplacee(evenement->key() == Qt::Key_Left ? -10 : 10);
        return;
    }
    QWidget::keyPressEvent(evenement);
}

void PoigneeVolet::focusInEvent(QFocusEvent* evenement)
{
    update();
    QWidget::focusInEvent(evenement);
}

void PoigneeVolet::focusOutEvent(QFocusEvent* evenement)
{
    update();
    QWidget::focusOutEvent(evenement);
}

// The given tree is moved into the unfolded page, which then owns it. Texts and sizes are applied
// last because they touch widgets of both pages and the handle.
VoletCategories::VoletCategories(QWidget* arbre, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("voletCategories"));
    auto* rangee = new QHBoxLayout(this);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->setSpacing(0);
    _pile = new QStackedWidget(this);
    rangee->addWidget(_pile, 1);

    _deplie = new QWidget(_pile);
    auto* colonne = new QVBoxLayout(_deplie);
    colonne->setContentsMargins(4, 4, 4, 4);
    auto* entete = new QHBoxLayout;
    auto* icone = new QLabel(_deplie);
    icone->setPixmap(Pictogrammes::icone(Pictogramme::dossier, ConstantesInterface::couleurOrangeFonce()).pixmap(20, 20));
    entete->addWidget(icone);
    _titre = new QLabel(_deplie);
    QFont police = _titre->font();
    police.setBold(true);
    _titre->setFont(police);
    entete->addWidget(_titre, 1);
    _boutonPlier = boutonVolet(Pictogramme::chevronDroite, QStringLiteral("boutonPlierCategories"), _deplie);
    // The chevron points left: the pane closes towards the window's edge.
    _boutonPlier->setIcon(Pictogrammes::icone(Pictogramme::retour, ConstantesInterface::couleurBleuFonce()));
    entete->addWidget(_boutonPlier);
    colonne->addLayout(entete);
    arbre->setParent(_deplie);
    colonne->addWidget(arbre, 1);
    _pile->addWidget(_deplie);

    _replie = new QWidget(_pile);
    auto* colonneReplie = new QVBoxLayout(_replie);
    colonneReplie->setContentsMargins(2, 4, 2, 4);
    _boutonDeplier = boutonVolet(Pictogramme::chevronDroite, QStringLiteral("boutonDeplierCategories"), _replie);
    colonneReplie->addWidget(_boutonDeplier, 0, Qt::AlignHCenter);
    _titreVertical = new TitreVertical(_replie);
    colonneReplie->addWidget(_titreVertical, 0, Qt::AlignHCenter);
    colonneReplie->addStretch(1);
    _pile->addWidget(_replie);

    _poignee = new PoigneeVolet(this);
    rangee->addWidget(_poignee);

    connect(_boutonPlier, &QToolButton::clicked, this, [this] {
        definirReduit(true);
        // The clicked button has just been hidden with its page, so the focus goes to its
        // counterpart, which can take it only once its own page is shown. The keyboard user can
        // then toggle back at once.
        _boutonDeplier->setFocus(Qt::OtherFocusReason);
    });
    connect(_boutonDeplier, &QToolButton::clicked, this, [this] {
        definirReduit(false);
        _boutonPlier->setFocus(Qt::OtherFocusReason);
    });
    connect(_poignee, &PoigneeVolet::appuyee, this, [this] { _largeurDepart = _largeur; });
    connect(_poignee, &PoigneeVolet::deplacee, this, [this](int delta) { definirLargeur(_largeurDepart + delta); });

    _traduire();
    _appliquer();
}

// The chosen width is left untouched, so unfolding brings it back.
void VoletCategories::definirReduit(bool reduit)
{
    _reduit = reduit;
    _appliquer();
}

void VoletCategories::definirLargeur(int largeur)
{
    // The limits apply to the result, not to the distance: a pointer dragged too far has to come
    // back within them before the pane moves again.
    _largeur = std::clamp(largeur, largeurMin, largeurMax);
    _appliquer();
}

void VoletCategories::_appliquer()
{
    _pile->setCurrentWidget(_reduit ? _replie : _deplie);
    _poignee->setVisible(!_reduit);
    // The stored width excludes the handle: 250 gives a pane of 253 with its 3 pixels. Folded, the
    // handle is hidden and takes no room.
    setFixedWidth(_reduit ? largeurReduite : _largeur + _poignee->width());
}

void VoletCategories::changeEvent(QEvent* evenement)
{
    if (evenement->type() == QEvent::LanguageChange)
        _traduire();
    QWidget::changeEvent(evenement);
}

void VoletCategories::_traduire()
{
    _titre->setText(traduire(QStringLiteral("commun.categories")));
    const QString plier = traduire(QStringLiteral("produits.plier_categories"));
    _boutonPlier->setToolTip(plier);
    // The buttons show just an icon, so a screen reader needs the name as well as the tooltip.
    _boutonPlier->setAccessibleName(plier);
    const QString deplier = traduire(QStringLiteral("produits.deplier_categories"));
    _boutonDeplier->setToolTip(deplier);
    _boutonDeplier->setAccessibleName(deplier);
    const QString poignee = traduire(QStringLiteral("produits.largeur_categories"));
    _poignee->setToolTip(poignee);
    _poignee->setAccessibleName(poignee);
    // The vertical title reads its translation while painting, so a repaint is enough.
    _titreVertical->update();
}
