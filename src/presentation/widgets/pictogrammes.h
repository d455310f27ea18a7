#pragma once
// The one source of pictograms of every screen: the glyphs of the Material icon font that the
// system installs, drawn at the size asked, so they stay sharp at any scale.
//
//     bouton->setIcon(Pictogrammes::icone(Pictogramme::ajouter, Qt::white));
#include <QColor>
#include <QIcon>

enum class Pictogramme : char16_t {
    ajouter = 0xe145,
    avertissement = 0xe002,
    baseDonnees = 0xe1db,
    bug = 0xe868,
    chevronDroite = 0xe5cc,
    cle = 0xe0da,
    cloner = 0xe14d,
    coche = 0xe5ca,
    cocheCercle = 0xe86c,
    connecter = 0xe037,
    courriel = 0xe0be,
    danger = 0xe99a,
    dossier = 0xe2c7,
    erreur = 0xe000,
    erreurContour = 0xe001,
    fermer = 0xe5cd,
    flecheBas = 0xe5c5,
    image = 0xe3f4,
    imageBarree = 0xf022,
    information = 0xe88e,
    licence = 0xe90e,
    lien = 0xe157,
    menuVertical = 0xe5d4,
    modifier = 0xe3c9,
    nuage = 0xe2c2,
    nuageBarre = 0xe2c1,
    nuageCoche = 0xe2bf,
    nuageSynchronisation = 0xeb5a,
    nuageTelechargement = 0xe2c0,
    personne = 0xe7fd,
    recherche = 0xe8b6,
    rechercheBarree = 0xea76,
    serveurs = 0xe875,
    supprimer = 0xe872,
    synchroniser = 0xe627,
    telecharger = 0xe2c4,
    televerser = 0xe2c6,
    viderCaches = 0xf0ff,
    viderListe = 0xe16c,
};

class Pictogrammes {
public:
    Pictogrammes() = delete;

    // The pictogram in one colour, drawn afresh for every size and device pixel ratio.
    static QIcon icone(Pictogramme pictogramme, const QColor& couleur);
    // The font family holding the glyphs (loaded from the system's font folder at the first call).
    static QString famillePolice();
};
