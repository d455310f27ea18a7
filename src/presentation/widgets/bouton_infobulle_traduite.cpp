/*
 * Looks the stored key up at construction and at every LanguageChange event, then copies the
 * tooltip into the accessible name so that the two stay identical.
 */
#include "presentation/widgets/bouton_infobulle_traduite.h"

#include "plateforme/traductions.h"

#include <QEvent>

BoutonInfobulleTraduite::BoutonInfobulleTraduite(QString cle, QWidget* parent)
    : QToolButton(parent), _cle(std::move(cle))
{
    _traduire();
}

void BoutonInfobulleTraduite::changeEvent(QEvent* evenement)
{
    if (evenement->type() == QEvent::LanguageChange)
        _traduire();
    QToolButton::changeEvent(evenement);
}

void BoutonInfobulleTraduite::_traduire()
{
    setToolTip(traduire(_cle));
    setAccessibleName(toolTip());
}
