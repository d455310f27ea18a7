#pragma once
// How the debug button and the debug window show a message level: pictogram and colour.
#include "config/enumerations.h"

#include <QColor>

enum class Pictogramme : char16_t;

Pictogramme pictogrammeNiveauDebug(NiveauDebug niveau);
QColor couleurNiveauDebug(NiveauDebug niveau);
