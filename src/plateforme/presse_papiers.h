#pragma once
// The system clipboard, for plain text.
#include <QString>

// Puts the text on the clipboard; false when there is no clipboard (no GUI application).
bool copierTexteVersPressePapier(const QString& texte);
