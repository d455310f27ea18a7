/*
 * Gives a dialog its wanted size, capped by its parent's window or else the screen.
 */
#include "presentation/widgets/dialogs/taille_editeur.h"

#include <QDialog>
#include <QScreen>

void TailleEditeur::ajuster(QDialog* dialogue, const QSize& voulue)
{
    const QWidget* fenetre = dialogue->parentWidget() ? dialogue->parentWidget()->window() : nullptr;
    QSize place = fenetre ? fenetre->size() : QSize();
    if (place.isEmpty() && dialogue->screen())
        place = dialogue->screen()->availableGeometry().size();
    if (place.isEmpty()) {
        dialogue->resize(voulue);
        return;
    }
    // A 1000 × 700 window leaves 960 × 660, so 800 × 780 becomes 800 × 660.
    dialogue->resize(voulue.boundedTo(place - QSize(2 * marge, 2 * marge)));
}
