/*
 * Converts between a slider value and a horizontal position on a gradient track, in both
 * directions: painting turns the value into the thumb's centre, and the mouse handlers turn the
 * pointer's x into a value. Both go through the same track rectangle, so the thumb lands under the
 * pointer. The value, the range and the pressed state live in QAbstractSlider, which also repaints
 * on a change and handles the keys.
 */
#include "presentation/widgets/glissiere_degrade.h"

#include "config/constantes_interface.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int hauteurPisteGlissiere = 24;
constexpr int rayonCurseurGlissiere = 10;

} // namespace

GlissiereDegrade::GlissiereDegrade(QWidget* parent) : QAbstractSlider(parent)
{
    setOrientation(Qt::Horizontal);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void GlissiereDegrade::definirDegrade(QList<QColor> couleurs)
{
    _couleurs = std::move(couleurs);
    update();
}

QSize GlissiereDegrade::sizeHint() const
{
    return {200, hauteurPisteGlissiere + 8};
}

QSize GlissiereDegrade::minimumSizeHint() const
{
    return {4 * rayonCurseurGlissiere, hauteurPisteGlissiere + 8};
}

QRectF GlissiereDegrade::_piste() const
{
    // The thumb's half-width on each side, so that it never leaves the widget.
    return QRectF(rayonCurseurGlissiere, (height() - hauteurPisteGlissiere) / 2.0, qMax(1, width() - 2 * rayonCurseurGlissiere), hauteurPisteGlissiere);
}

// For a widget 220 wide the track starts at 10 and is 200 wide: with a range of 0 to 360, x = 60
// gives the fraction 0.25 and the value 90. An x beyond either end is held to that end.
int GlissiereDegrade::_valeurSous(double x) const
{
    const QRectF piste = _piste();
    const double fraction = qBound(0.0, (x - piste.left()) / piste.width(), 1.0);
    return minimum() + qRound(fraction * (maximum() - minimum()));
}

void GlissiereDegrade::paintEvent(QPaintEvent*)
{
    QPainter peintre(this);
    peintre.setRenderHint(QPainter::Antialiasing);
    const QRectF piste = _piste();
    QLinearGradient degrade(piste.topLeft(), piste.topRight());
    // Three colours get the stops 0, 0.5 and 1; a single one is placed at 0, as the division would
    // be by zero.
    for (qsizetype i = 0; i < _couleurs.size(); ++i)
        degrade.setColorAt(_couleurs.size() == 1 ? 0.0 : static_cast<double>(i) / (_couleurs.size() - 1), _couleurs.at(i));
    QPainterPath contour;
    contour.addRoundedRect(piste, 6, 6);
    peintre.fillPath(contour, degrade);
    peintre.setPen(QPen(ConstantesInterface::couleurGrisClair(), 1));
    peintre.drawPath(contour);

    // At least 1, so that an empty range puts the thumb at the left end instead of dividing by
    // zero; a double, so that the division below keeps its fraction.
    const double etendue = qMax(1, maximum() - minimum());
    const double x = piste.left() + (value() - minimum()) / etendue * piste.width();
    const QPointF centre(x, piste.center().y());
    peintre.setPen(QPen(hasFocus() ? ConstantesInterface::couleurBleuFonce() : ConstantesInterface::couleurGrisFonce(),
                        hasFocus() ? 3 : 1.5));
    peintre.setBrush(Qt::white);
    peintre.drawEllipse(centre, rayonCurseurGlissiere - 1, rayonCurseurGlissiere - 1);
}

void GlissiereDegrade::mousePressEvent(QMouseEvent* evenement)
{
    if (evenement->button() != Qt::LeftButton) {
        evenement->ignore();
        return;
    }
    // Set before the value, so that the change counts as a drag (sliderMoved is emitted too); the
    // move and release handlers act only while it is set.
    setSliderDown(true);
    setValue(_valeurSous(evenement->position().x()));
    evenement->accept();
}

void GlissiereDegrade::mouseMoveEvent(QMouseEvent* evenement)
{
    if (!isSliderDown()) {
        evenement->ignore();
        return;
    }
    setValue(_valeurSous(evenement->position().x()));
    evenement->accept();
}

void GlissiereDegrade::mouseReleaseEvent(QMouseEvent* evenement)
{
    if (!isSliderDown()) {
        evenement->ignore();
        return;
    }
    // The last position is taken before the slider is let go, so that whoever listens to
    // sliderReleased reads the final value.
    setValue(_valeurSous(evenement->position().x()));
    setSliderDown(false);
    evenement->accept();
}
