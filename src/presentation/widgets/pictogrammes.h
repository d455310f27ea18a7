#pragma once
// The one source of pictograms of every screen: the glyphs of the Material icon font that the
// system installs, drawn at the size asked, so they stay sharp at any scale.
//
//     bouton->setIcon(Pictogrammes::icone(Pictogramme::ajouter, Qt::white));
#include <QColor>
#include <QIcon>

enum class Pictogramme : char16_t {
    ajouter = 0xe145,
    erreurContour = 0xe001,
    fermer = 0xe5cd,
    rechercheBarree = 0xea76,
};

class Pictogrammes {
public:
    Pictogrammes() = delete;

    // The pictogram in one colour, drawn afresh for every size and device pixel ratio.
    static QIcon icone(Pictogramme pictogramme, const QColor& couleur);
    // The font family holding the glyphs (loaded from the system's font folder at the first call).
    static QString famillePolice();
};
