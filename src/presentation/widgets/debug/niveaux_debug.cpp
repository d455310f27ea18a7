/*
 * Maps each message level to a pictogram and a colour through two independent switches, so a new
 * level needs a case in both.
 */
#include "presentation/widgets/debug/niveaux_debug.h"

#include "presentation/widgets/pictogrammes.h"

Pictogramme pictogrammeNiveauDebug(NiveauDebug niveau)
{
    switch (niveau) {
    case NiveauDebug::info: return Pictogramme::information;
    case NiveauDebug::succes: return Pictogramme::succes;
    case NiveauDebug::avertissement: return Pictogramme::avertissement;
    case NiveauDebug::erreur: return Pictogramme::erreur;
    case NiveauDebug::critique: return Pictogramme::danger;
    case NiveauDebug::debug: return Pictogramme::bug;
    }
    // Reached for a value outside the listed cases, shown like info. Having no default lets
    // compilers warn about a forgotten level.
    return Pictogramme::information;
}

QColor couleurNiveauDebug(NiveauDebug niveau)
{
    switch (niveau) {
    case NiveauDebug::info: return QColor(0x21, 0x96, 0xF3);
    case NiveauDebug::succes: return QColor(0x4C, 0xAF, 0x50);
    case NiveauDebug::avertissement: return QColor(0xFF, 0x98, 0x00);
    // Both share one red; only the pictogram tells them apart.
    case NiveauDebug::erreur:
    case NiveauDebug::critique: return QColor(0xE5, 0x39, 0x35);
    case NiveauDebug::debug: return QColor(0x75, 0x75, 0x75);
    }
    return QColor(0x21, 0x96, 0xF3);
}
