/*
 * Marks the dialog closed before `QDialog::done` emits, so reentrant closes return early.
 */
#include "presentation/widgets/dialogs/dialog_fermeture_unique.h"

void DialogFermetureUnique::done(int resultat)
{
    if (_ferme)
        return;
    _ferme = true;
    QDialog::done(resultat);
}
