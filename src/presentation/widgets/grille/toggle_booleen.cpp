/*
 * Paints a boolean switch and animates it, alone as a widget or inside grid cells. Both uses go
 * through `peindreToggleBooleen`, which keeps no state: the widget passes its sliding position, a
 * cell passes 0 or 1 and a scale. For cells, `ToggleBoolSecurise` builds the drawing and click
 * functions, and the shared `CelluleArmee` remembers which key is armed and asks for a redraw as
 * the scale changes.
 */
#include "presentation/widgets/grille/toggle_booleen.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

const QColor couleurToggleActif(0xFF4CAF50);
const QColor couleurToggleInactif(0xFF9E9E9E);
constexpr qreal largeurToggle = 36;
constexpr qreal hauteurToggle = 20;
constexpr qreal margeToggle = 2;

QColor melangerToggle(const QColor& a, const QColor& b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}

} // namespace

void peindreToggleBooleen(QPainter& peintre, const QRectF& zone, qreal position, qreal echelle)
{
    peintre.save();
    peintre.setRenderHint(QPainter::Antialiasing);
    peintre.translate(zone.center());
    // The origin is now the centre of `zone`, so the scale grows the switch evenly on all sides;
    // the coordinates below are relative to that centre.
    peintre.scale(echelle, echelle);
    const QRectF piste(-largeurToggle / 2, -hauteurToggle / 2, largeurToggle, hauteurToggle);
    peintre.setPen(Qt::NoPen);
    peintre.setBrush(melangerToggle(couleurToggleInactif, couleurToggleActif, position));
    peintre.drawRoundedRect(piste, hauteurToggle / 2, hauteurToggle / 2);
    const qreal diametre = hauteurToggle - 2 * margeToggle;
    // The knob travels 36 - 4 - 16 = 16 px: its left edge goes from -16 at position 0 to 0 at
    // position 1, which leaves the 2 px margin at either end.
    const qreal x = piste.left() + margeToggle + position * (largeurToggle - 2 * margeToggle - diametre);
    peintre.setBrush(Qt::white);
    peintre.drawEllipse(QRectF(x, piste.top() + margeToggle, diametre, diametre));
    peintre.restore();
}

ToggleBooleen::ToggleBooleen(bool valeur, QWidget* parent)
    : QWidget(parent), _valeur(valeur), _position(valeur ? 1 : 0), _animation(new QVariantAnimation(this))
{
    setFixedSize(36, 20);
    _animation->setDuration(200);
    _animation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _position = v.toReal();
        update();
    });
}

void ToggleBooleen::definirValeur(bool valeur)
{
    if (valeur == _valeur)
        return;
    _valeur = valeur;
    _animation->stop();
    // Starts from where the knob is, not from an end, so a change in the middle of a slide turns
    // back without a jump.
    _animation->setStartValue(_position);
    _animation->setEndValue(valeur ? 1.0 : 0.0);
    _animation->start();
}

void ToggleBooleen::paintEvent(QPaintEvent*)
{
    QPainter peintre(this);
    peindreToggleBooleen(peintre, rect(), _position);
}

CelluleArmee::CelluleArmee(QObject* parent) : QObject(parent), _animation(new QVariantAnimation(this))
{
    _animation->setDuration(150);
    _animation->setStartValue(0.0);
    _animation->setEndValue(1.0);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _avancement = v.toReal();
        Q_EMIT redessinerDemande();
    });
}

void CelluleArmee::definir(std::optional<QString> cle)
{
    if (cle == _cle)
        return;
    // The former key is kept so that its cell can shrink while the new one grows, both driven by
    // the one `_avancement`.
    _precedente = std::exchange(_cle, std::move(cle));
    _avancement = 0;
    _animation->stop();
    _animation->start();
    Q_EMIT redessinerDemande();
}

qreal CelluleArmee::echelle(const QString& cle) const
{
    if (_cle == cle)
        return 1.0 + 0.25 * _avancement;
    // Halfway through, the armed cell and the former one are both at 1.125; at the end they reach
    // 1.25 and 1.
    if (_precedente == cle)
        return 1.25 - 0.25 * _avancement;
    return 1.0;
}

void ToggleBoolSecurise::cliquer(const LigneGrille& ligne) const
{
    if (actif && !actif(ligne))
        return;
    const QString cle = cleCellule ? cleCellule(ligne) : QString();
    if (celluleArmee && celluleArmee->cle() == cle) {
        // Disarmed before the callback runs, so `onConfirmer` already finds no armed cell.
        celluleArmee->definir(std::nullopt);
        if (onConfirmer)
            onConfirmer(ligne);
        return;
    }
    if (onArmer)
        onArmer(ligne);
    if (celluleArmee)
        celluleArmee->definir(cle);
}

RenduCellule ToggleBoolSecurise::rendu() const
{
    RenduCellule r;
    // The functions below hold this copy, and with it a share of `celluleArmee`, so they outlive
    // the struct they were built from. That share also keeps the plain pointer in `sourceRedessin`
    // valid.
    const ToggleBoolSecurise moi = *this;
    r.peindre = [moi](QPainter& peintre, const ContexteCellule& contexte) {
        const bool valeur = moi.valeur ? moi.valeur(contexte.ligne) : contexte.valeur.toBool();
        const qreal echelle =
            moi.celluleArmee && moi.cleCellule ? moi.celluleArmee->echelle(moi.cleCellule(contexte.ligne)) : 1.0;
        peindreToggleBooleen(peintre, contexte.zone, valeur ? 1 : 0, echelle);
    };
    r.surClic = [moi](const LigneGrille& ligne) { moi.cliquer(ligne); };
    r.cliquable = [actif = actif](const LigneGrille& ligne) { return !actif || actif(ligne); };
    r.sourceRedessin = celluleArmee.get();
    return r;
}
