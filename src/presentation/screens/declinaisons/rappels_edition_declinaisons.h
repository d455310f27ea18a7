#pragma once
// What the combinations page hands to its editing side: every edit and action the user starts
// on the page arrives here, and only here. The page itself shows and navigates; a hook left
// unset does nothing.
//
//     page->rappelsEdition().modificationCellule = [edition](const ChangementCellule& c) { edition->gerer(c); };
#include "presentation/widgets/changement_cellule.h"

#include <QPoint>
#include <QString>
#include <QVariant>
#include <functional>

struct RappelsEditionDeclinaisons {
    // A committed edit of a grid cell (its row holds "id_declinaison").
    std::function<void(const ChangementCellule&)> modificationCellule;
    // One field of one combination, from a cell of the page's own (the low-stock switch).
    std::function<void(qint64 idDeclinaison, const QString& champ, const QVariant& valeur)> modifierDeclinaison;
    // A click on an availability date: the combination and the text shown.
    std::function<void(qint64 idDeclinaison, const QString& texte)> ouvrirDatePicker;
    // A click on a star.
    std::function<void(qint64 idDeclinaison)> definirParDefaut;
    // A click on the attribute labels of a row.
    std::function<void(qint64 idDeclinaison)> ouvrirDialogAttributs;
    // A secondary click on a row: the combination and where, on screen.
    std::function<void(qint64 idDeclinaison, QPoint positionGlobale)> menuLigne;
    // The title bar's actions and their keys.
    std::function<void()> ajouter;              // "produits.ajouter_declinaison", Ctrl+N
    std::function<void()> supprimerSelection;   // "produits.menu_supprimer_declinaisons"
    std::function<void()> synchroniser;         // "commun.forcer_synchronisation_serveur"
    std::function<void()> rollback;             // Ctrl+Z
};
