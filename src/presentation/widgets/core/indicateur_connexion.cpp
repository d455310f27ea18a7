/*
 * Paints a connection state as a light, in layers: a halo that fades out, the full dot over it,
 * then a white symbol. couleurEtat gives the colour of halo and dot, and is static so that other
 * widgets can use the same one. State and size are constants of the object, so showing another
 * state means making another widget.
 */
#include "presentation/widgets/core/indicateur_connexion.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>

IndicateurConnexionWidget::IndicateurConnexionWidget(EtatConnexion etat, int taille, QWidget* parent)
    : QWidget(parent), _etat(etat), _taille(taille)
{
    // The members are already set, so sizeHint can be used here: a dot of 12 gives 12 + 2 * 5 = 22
    // px a side.
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TranslucentBackground);
}

QColor IndicateurConnexionWidget::couleurEtat(EtatConnexion etat)
{
    switch (etat) {
    case EtatConnexion::deconnecte:
        return QColor(0xFF, 0x98, 0x00);
    case EtatConnexion::connexionEnCours:
        return QColor(0x21, 0x96, 0xF3);
    case EtatConnexion::connecte:
        return QColor(0x4C, 0xAF, 0x50);
    case EtatConnexion::erreurConnexion:
    case EtatConnexion::connexionPerdue:
        break;
    }
    return QColor(0xE5, 0x39, 0x35);
}

QSize IndicateurConnexionWidget::sizeHint() const
{
    return {_taille + 2 * margeHalo, _taille + 2 * margeHalo};
}

void IndicateurConnexionWidget::paintEvent(QPaintEvent*)
{
    QPainter peintre(this);
    peintre.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    const double rayon = _taille / 2.0;
    const QColor couleur = couleurEtat(_etat);

    // The halo: half the colour, spread 1 px past the dot, fading out over 4 px.
    QColor halo = couleur;
    halo.setAlphaF(0.5);
    QColor transparent = couleur;
    transparent.setAlphaF(0.0);
    const double rayonHalo = rayon + margeHalo;
    QRadialGradient degrade(centre, rayonHalo);
    degrade.setColorAt(0.0, halo);
    // For a dot of 12 the radii are 6 and 11, so the halo keeps its strength up to 7 / 11, about
    // 0.64, and fades from there to the edge.
    degrade.setColorAt((rayon + 1) / rayonHalo, halo);
    degrade.setColorAt(1.0, transparent);
    peintre.setPen(Qt::NoPen);
    peintre.setBrush(degrade);
    peintre.drawEllipse(centre, rayonHalo, rayonHalo);

    peintre.setBrush(couleur);
    peintre.drawEllipse(centre, rayon, rayon);

    // The white symbol, 0.6 times the dot high.
    const double demi = _taille * 0.3;
    // A dot of 12 gets a stroke of about 1.7 px; the floor of 1.5 takes over for a dot of 10 or
    // less.
    QPen trait(Qt::white, std::max(1.5, _taille / 7.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    peintre.setPen(trait);
    peintre.setBrush(Qt::NoBrush);
    switch (_etat) {
    case EtatConnexion::deconnecte:
        peintre.drawLine(centre + QPointF(-demi, 0), centre + QPointF(demi, 0));
        break;
    case EtatConnexion::connexionEnCours:
        break;
    case EtatConnexion::connecte: {
        QPainterPath coche;
        // y grows downwards: for a dot of 12, demi is 3.6 and the tick runs from (-3.6, 0) down to
        // (-1.2, 2.4) and up to (3.6, -2.4).
        coche.moveTo(centre + QPointF(-demi, 0));
        coche.lineTo(centre + QPointF(-demi / 3, demi * 2 / 3));
        coche.lineTo(centre + QPointF(demi, -demi * 2 / 3));
        peintre.drawPath(coche);
        break;
    }
    case EtatConnexion::erreurConnexion:
    case EtatConnexion::connexionPerdue:
        peintre.drawLine(centre + QPointF(-demi, -demi), centre + QPointF(demi, demi));
        peintre.drawLine(centre + QPointF(-demi, demi), centre + QPointF(demi, -demi));
        break;
    }
}
