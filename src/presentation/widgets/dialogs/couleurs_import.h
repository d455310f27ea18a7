#pragma once
// The accent of the import dialog (its header, steps, buttons and progress), strong enough to
// carry white text, and the dark blue that rings the current step and marks focus.
#include <QColor>

inline QColor couleurAccentImport()
{
    return QColor(0xFF1976D2);
}

inline QColor couleurAccentFonceImport()
{
    return QColor(0xFF0D47A1);
}
