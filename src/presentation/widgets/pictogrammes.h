#pragma once
// The one source of pictograms of every screen: the glyphs of the Material icon font that the
// system installs, drawn at the size asked, so they stay sharp at any scale.
//
//     bouton->setIcon(Pictogrammes::icone(Pictogramme::ajouter, Qt::white));
#include <QColor>
#include <QIcon>

enum class Pictogramme : char16_t {
    ajouter = 0xe145,
    ajusterLargeur = 0xe8d4,
    baseDonnees = 0xe1db,
    cadenasOuvert = 0xe898,
    cle = 0xe0da,
    cloner = 0xe14d,
    coche = 0xe5ca,
    colonnes = 0xe8ec,
    connecter = 0xe037,
    epingle = 0xf10d,
    erreurContour = 0xe001,
    fermer = 0xe5cd,
    filtre = 0xe152,
    flecheBas = 0xe5db,
    flecheHaut = 0xe5d8,
    lien = 0xe157,
    menuVertical = 0xe5d4,
    modifier = 0xe3c9,
    nuage = 0xe2c2,
    nuageBarre = 0xe2c1,
    nuageCoche = 0xe2bf,
    nuageSynchronisation = 0xeb5a,
    nuageTelechargement = 0xe2c0,
    oeil = 0xe8f4,
    oeilBarre = 0xe8f5,
    personne = 0xe7fd,
    poignee = 0xe945,
    rafraichir = 0xe5d5,
    rechercheBarree = 0xea76,
    serveurs = 0xe875,
    supprimer = 0xe872,
    telecharger = 0xe2c4,
    televerser = 0xe2c6,
    viderCaches = 0xf0ff,
};

class Pictogrammes {
public:
    Pictogrammes() = delete;

    // The pictogram in one colour, drawn afresh for every size and device pixel ratio.
    static QIcon icone(Pictogramme pictogramme, const QColor& couleur);
    // The font family holding the glyphs (loaded from the system's font folder at the first call).
    static QString famillePolice();
};
