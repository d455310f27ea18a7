/*
 * Paints a checkable button as a switch followed by its label; the checked state, the clicks and
 * the Space key come from QAbstractButton, and only the size and the drawing are defined here.
 */
#include "presentation/widgets/interrupteur_formulaire.h"

#include "presentation/widgets/grille/toggle_booleen.h"

#include <QPainter>

namespace {
constexpr int largeurInterrupteur = 36;
constexpr int hauteurInterrupteur = 20;
constexpr int espace = 8;
} // namespace

InterrupteurFormulaire::InterrupteurFormulaire(const QString& libelle, bool valeur, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(libelle);
    setCheckable(true);
    setChecked(valeur);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

QSize InterrupteurFormulaire::sizeHint() const
{
    const QFontMetrics mesures(font());
    // A label 50 px wide asks for 36 + 8 + 50 + 4 = 98 px. paintEvent starts the text at 46, which
    // leaves it 52 px, 2 more than it needs.
    return {largeurInterrupteur + espace + mesures.horizontalAdvance(text()) + 4,
            std::max(hauteurInterrupteur + 4, mesures.height() + 4)};
}

void InterrupteurFormulaire::paintEvent(QPaintEvent*)
{
    QPainter peintre(this);
    peintre.setRenderHint(QPainter::Antialiasing);
    const QRectF zone(2, (height() - hauteurInterrupteur) / 2.0, largeurInterrupteur, hauteurInterrupteur);
    peindreToggleBooleen(peintre, zone, isChecked() ? 1.0 : 0.0);
    if (hasFocus()) {
        peintre.setPen(QPen(palette().highlight().color(), 2));
        peintre.setBrush(Qt::NoBrush);
        // The ring is the 36 x 20 switch grown by 2 px a side, so 40 x 24; a radius of 12, half
        // its height, keeps the ends round.
        peintre.drawRoundedRect(zone.adjusted(-2, -2, 2, 2), 12, 12);
    }
    peintre.setPen(palette().windowText().color());
    const QRect texte(largeurInterrupteur + espace + 2, 0, width() - largeurInterrupteur - espace - 2, height());
    peintre.drawText(texte, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
}
