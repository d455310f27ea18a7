#pragma once
// What every control does with the keyboard, whatever its style sheet: the control that has the
// keyboard focus is ringed (filled and tool buttons draw none of their own once styled), and
// Enter presses a focused button as Space does, unless the button takes Enter itself (a
// dialog's buttons, the choosers' faces). Installed once on the application, with its look.
class QApplication;
class QWidget;

void installerClavierApplication(QApplication& application);

// Whether the focus ring is drawn on this widget: every control that takes the focus, but the
// text fields (their cursor and frame show it) and the grids and lists (their current cell does).
bool anneauFocusDessine(const QWidget* widget);
