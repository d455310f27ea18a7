/*
 * Paints a small pill button that reflects the debug log and opens the debug window when clicked.
 * The log service signals a new message; the slot counts it, keeps it as the latest and restarts a
 * pulse animation. The animation's value becomes the scale used in painting. Opening the window
 * sets the count back to zero, which removes the dot.
 */
#include "presentation/widgets/debug/bouton_debug.h"

#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/debug/fenetre_debug.h"
#include "presentation/widgets/debug/niveaux_debug.h"
#include "presentation/widgets/pictogrammes.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace {

constexpr int largeurPilluleDebug = 44;
constexpr int hauteurPilluleDebug = 28;
constexpr int taillePointDebug = 10;
constexpr double echelleMaxPulsation = 1.2;

} // namespace

BoutonDebugWidget::BoutonDebugWidget(QWidget* parent)
    : QAbstractButton(parent), _serviceDebug(obtenirInstance<ServiceDebug>()), _pulsation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("boutonDebug"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip(traduire(QStringLiteral("debug.bouton_infobulle")));
    setAccessibleName(toolTip());
    setFixedSize(sizeHint());

    // Forward to 1.2 over one second, then back to 1.0.
    _pulsation->setDuration(1000);
    _pulsation->setStartValue(1.0);
    _pulsation->setEndValue(echelleMaxPulsation);
    _pulsation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(_pulsation, &QVariantAnimation::valueChanged, this, [this](const QVariant& valeur) {
        _echelle = valeur.toDouble();
        update();
    });
    // The way back is the same animation run in reverse. When that ends, the direction is
    // Backward, so nothing restarts and the scale is at 1.0 again.
    connect(_pulsation, &QVariantAnimation::finished, this, [this] {
        if (_pulsation->direction() == QAbstractAnimation::Forward) {
            _pulsation->setDirection(QAbstractAnimation::Backward);
            _pulsation->start();
        }
    });

    // A message logged before this button existed sets the icon but not the count, so it brings no
    // dot.
    const QList<MessageDebug> messages = _serviceDebug->messages();
    if (!messages.isEmpty())
        _dernierMessage = messages.last();
    connect(_serviceDebug.get(), &ServiceDebug::nouveauMessage, this, &BoutonDebugWidget::_surNouveauMessage);
    connect(this, &QAbstractButton::clicked, this, &BoutonDebugWidget::_ouvrirFenetre);
}

BoutonDebugWidget::~BoutonDebugWidget()
{
    _pulsation->stop();
}

bool BoutonDebugWidget::pulsationEnCours() const
{
    return _pulsation->state() == QAbstractAnimation::Running;
}

// 44 * 1.2 = 52.8 and 28 * 1.2 = 33.6 are cut to 52 and 33; adding 2 gives 54 by 35.
QSize BoutonDebugWidget::sizeHint() const
{
    // Room for the pill at its pulse's largest.
    return {static_cast<int>(largeurPilluleDebug * echelleMaxPulsation) + 2,
            static_cast<int>(hauteurPilluleDebug * echelleMaxPulsation) + 2};
}

void BoutonDebugWidget::_surNouveauMessage(const MessageDebug& message)
{
    ++_compteur;
    _dernierMessage = message;
    update();
    // start() has no effect on a running animation, so it is stopped first; a message in mid-pulse
    // then begins the pulse again from 1.0.
    _pulsation->stop();
    _pulsation->setDirection(QAbstractAnimation::Forward);
    _pulsation->start();
}

void BoutonDebugWidget::_ouvrirFenetre()
{
    // Reset on opening, not on closing: messages that arrive while the window is open count anew.
    _compteur = 0;
    update();
    auto* fenetre = new FenetreDebugDialog(_serviceDebug, window());
    fenetre->setAttribute(Qt::WA_DeleteOnClose);
    fenetre->open();
}

void BoutonDebugWidget::paintEvent(QPaintEvent*)
{
    QPainter peintre(this);
    peintre.setRenderHint(QPainter::Antialiasing);
    // With the origin at the centre, the scale makes the pill grow evenly on both sides.
    peintre.translate(width() / 2.0, height() / 2.0);
    peintre.scale(_echelle, _echelle);
    const QRectF pillule(-largeurPilluleDebug / 2.0, -hauteurPilluleDebug / 2.0, largeurPilluleDebug,
                         hauteurPilluleDebug);

    QColor fond(Qt::white);
    fond.setAlphaF(hasFocus() || underMouse() ? 0.3 : 0.15);
    QColor bordure(Qt::white);
    bordure.setAlphaF(hasFocus() ? 0.9 : 0.3);
    peintre.setPen(QPen(bordure, 1));
    peintre.setBrush(fond);
    peintre.drawRoundedRect(pillule, hauteurPilluleDebug / 2.0, hauteurPilluleDebug / 2.0);

    const NiveauDebug niveau = _dernierMessage ? _dernierMessage->niveau : NiveauDebug::info;
    const QRect zoneIcone(-9, -9, 18, 18);
    // With a dot, the icon moves 5 to the left and spans -14 to 4. The dot is centred at 22 - 12 =
    // 10 and spans 5 to 15, so the two do not overlap.
    Pictogrammes::icone(_dernierMessage ? pictogrammeNiveauDebug(niveau) : Pictogramme::information, Qt::white)
        .paint(&peintre, zoneIcone.translated(_compteur > 0 ? -5 : 0, 0));

    if (_compteur > 0) {
        peintre.setPen(QPen(Qt::white, 1.5));
        peintre.setBrush(couleurNiveauDebug(niveau));
        peintre.drawEllipse(QPointF(pillule.right() - 12, 0), taillePointDebug / 2.0, taillePointDebug / 2.0);
    }
}

void BoutonDebugWidget::keyPressEvent(QKeyEvent* evenement)
{
    if (evenement->key() == Qt::Key_Return || evenement->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(evenement);
}
