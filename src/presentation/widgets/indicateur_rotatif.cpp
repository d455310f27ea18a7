/*
 * Draws an arc whose start angle is driven by a looping animation; the animation is started and
 * stopped by the show and hide events, so a hidden indicator costs no timer or repaint.
 */
#include "presentation/widgets/indicateur_rotatif.h"

#include <QPainter>
#include <QPen>
#include <QVariantAnimation>

IndicateurRotatif::IndicateurRotatif(const QColor& couleur, int taille, int epaisseur, QWidget* parent)
    : QWidget(parent), _couleur(couleur), _epaisseur(epaisseur), _animation(new QVariantAnimation(this))
{
    setFixedSize(taille, taille);
    _animation->setStartValue(0);
    _animation->setEndValue(360);
    _animation->setDuration(1000);
    // -1 loops until stopped. 0 and 360 degrees draw the same arc, so the restart after each
    // one-second turn is not seen.
    _animation->setLoopCount(-1);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& valeur) {
        _angle = valeur.toInt();
        update();
    });
}

void IndicateurRotatif::paintEvent(QPaintEvent*)
{
    QPainter peintre(this);
    peintre.setRenderHint(QPainter::Antialiasing);
    QPen trait(_couleur, _epaisseur);
    trait.setCapStyle(Qt::RoundCap);
    peintre.setPen(trait);
    // Half the pen's width is kept free on each side: a 2 px pen in a 20 px widget follows a
    // rectangle from 1 to 19, and the stroke is not cut.
    const qreal marge = _epaisseur / 2.0;
    const QRectF cadre = QRectF(rect()).adjusted(marge, marge, -marge, -marge);
    // Three quarters of a circle, turning; Qt counts angles in sixteenths of a degree.
    peintre.drawArc(cadre, -_angle * 16, 270 * 16);
}

void IndicateurRotatif::showEvent(QShowEvent* evenement)
{
    QWidget::showEvent(evenement);
    _animation->start();
}

void IndicateurRotatif::hideEvent(QHideEvent* evenement)
{
    _animation->stop();
    QWidget::hideEvent(evenement);
}
