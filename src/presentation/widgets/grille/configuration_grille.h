#pragma once
// The settings every grid of the application shares (HelperScreen::obtenirConfigurationGrille)
// and the keyboard actions that replace Tab and Shift+Tab: they move one cell at a time, wrap at
// the row's edge, never extend a selection, and keep editing on the next cell.
#include <QColor>
#include <QHash>
#include <QKeyCombination>
#include <chrono>
#include <memory>

class GrilleDonnees;
class QKeyEvent;

// A keyboard action of a grid, run with the key event and the grid; true when it moved.
class ActionClavierGrille {
public:
    virtual ~ActionClavierGrille() = default;
    virtual bool executer(QKeyEvent& evenement, GrilleDonnees& grille) const = 0;
};

// Tab: the next cell, the first cell of the next row after the last column.
class ActionTabSansSelection final : public ActionClavierGrille {
public:
    bool executer(QKeyEvent& evenement, GrilleDonnees& grille) const override;
};

// Shift+Tab: the previous cell, the last cell of the previous row before the first column.
class ActionShiftTabSansSelection final : public ActionClavierGrille {
public:
    bool executer(QKeyEvent& evenement, GrilleDonnees& grille) const override;
};

struct ConfigurationGrille {
    // The grid's own key table: QKeyCombination(modifiers, key).toCombined() → action. Shift+Tab
    // arrives as Qt::Key_Backtab, with or without Shift: both are looked up as Shift+Backtab.
    QHash<int, std::shared_ptr<const ActionClavierGrille>> raccourcis;
    bool entreeBasculeEdition = true;   // Enter starts and ends editing, without moving
    bool tabRetourALaLigne = true;      // Tab at the last column goes to the next row
    bool flechesQuittentEdition = true; // Up and Down end the editing and move
    int hauteurLigne = 48;
    int hauteurEntete = 30;
    std::chrono::milliseconds delaiFiltre{300};
    int taillePoliceTitre = 11;
    QColor couleurLigneCourante;        // the accent at 5 %
    QColor couleurBordureCelluleCourante;
    bool ajusterALaLargeur = false;     // the columns share the grid's width (read-only grids)
};
