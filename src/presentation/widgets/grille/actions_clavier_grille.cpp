/*
 * Moves a grid's current cell sideways for Tab and Shift+Tab, following the visible columns in
 * their displayed order. Both actions call one function and differ only in the direction they
 * pass. When the cell left was being edited, editing ends before the move and starts again from a
 * zero-delay timer.
 */
#include "presentation/widgets/grille/configuration_grille.h"

#include "presentation/widgets/grille/grille_donnees.h"

#include <QPointer>
#include <QTimer>

namespace {

enum class SensTab { suivant, precedent };

// Tab and Shift+Tab alike: never extend a selection, and keep editing on the cell reached.
bool deplacerParTab(GrilleDonnees& grille, SensTab sens)
{
    const QList<int> colonnes = grille.colonnesVisiblesOrdonnees();
    if (colonnes.isEmpty() || grille.nombreLignes() == 0)
        return false;
    const std::optional<PositionCellule> courante = grille.celluleCourante();
    // With no current cell, both directions start at the first visible column of the first row.
    if (!courante) {
        grille.definirCelluleCourante(0, colonnes.first());
        return true;
    }
    grille.effacerSelection();
    // Read before the editing is ended, as it decides below whether the editor opens again.
    const bool editait = grille.estEnEdition();
    if (editait)
        grille.terminerEdition();

    // -1 when the current column is not among the visible ones: no branch below then moves.
    const qsizetype place = colonnes.indexOf(courante->colonne);
    const bool retour = grille.configuration().tabRetourALaLigne && place >= 0;
    bool deplace = false;
    if (sens == SensTab::suivant) {
        // With the columns shown as 3, 0, 2, Tab on column 2 of row 4 goes to column 3 of row 5;
        // on the last row it stays.
        if (retour && place == colonnes.size() - 1 && courante->ligne < grille.nombreLignes() - 1) {
            grille.definirCelluleCourante(courante->ligne + 1, colonnes.first());
            deplace = true;
        } else if (place >= 0 && place + 1 < colonnes.size()) {
            grille.definirCelluleCourante(courante->ligne, colonnes.at(place + 1));
            deplace = true;
        }
    } else {
        if (retour && place == 0 && courante->ligne > 0) {
            grille.definirCelluleCourante(courante->ligne - 1, colonnes.last());
            deplace = true;
        } else if (place > 0) {
            grille.definirCelluleCourante(courante->ligne, colonnes.at(place - 1));
            deplace = true;
        }
    }
    if (editait && deplace) {
        // Once the closed editor is gone and the new cell is drawn.
        QTimer::singleShot(0, &grille, [g = QPointer<GrilleDonnees>(&grille)] {
            if (g)
                g->commencerEdition();
        });
    }
    // False at the edge of the grid, although the selection has been cleared and any editing ended
    // by then.
    return deplace;
}

} // namespace

bool ActionTabSansSelection::executer(QKeyEvent&, GrilleDonnees& grille) const
{
    return deplacerParTab(grille, SensTab::suivant);
}

bool ActionShiftTabSansSelection::executer(QKeyEvent&, GrilleDonnees& grille) const
{
    return deplacerParTab(grille, SensTab::precedent);
}
