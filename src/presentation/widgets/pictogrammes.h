#pragma once
// The one source of pictograms of every screen: the glyphs of the Material icon font that the
// system installs, drawn at the size asked, so they stay sharp at any scale.
//
//     bouton->setIcon(Pictogrammes::icone(Pictogramme::ajouter, Qt::white));
#include <QColor>
#include <QIcon>

enum class Pictogramme : char16_t {
    ajouter = 0xe145,
    api = 0xf1b7,
    baseDonnees = 0xe1db,
    cadenas = 0xe897,
    boutique = 0xe8d1,
    caseVide = 0xe835,
    avertissement = 0xe002,
    bug = 0xe868,
    chevronDroite = 0xe5cc,
    cle = 0xe0da,
    cloner = 0xe14d,
    coche = 0xe5ca,
    connecter = 0xe037,
    dossier = 0xe2c7,
    erreur = 0xe000,
    devanture = 0xea12,
    courriel = 0xe0be,
    danger = 0xe99a,
    erreurContour = 0xe001,
    etincelles = 0xe65f,
    fermer = 0xe5cd,
    image = 0xe3f4,
    imageCassee = 0xe3ad,
    immeuble = 0xe0af,
    inventaire = 0xe1a1,
    information = 0xe88e,
    flecheBas = 0xe5c5,
    flecheHaut = 0xe5c7,
    langue = 0xe894,
    imageBarree = 0xf022,
    licence = 0xe90e,
    lien = 0xe157,
    listeCaracteristiques = 0xe0ee,
    menuVertical = 0xe5d4,
    modifier = 0xe3c9,
    nuage = 0xe2c2,
    nuageBarre = 0xe2c1,
    nuageCoche = 0xe2bf,
    nuageSynchronisation = 0xeb5a,
    nuageTelechargement = 0xe2c0,
    parametres = 0xe8b8,
    personne = 0xe7fd,
    recherche = 0xe8b6,
    rechercheBarree = 0xea76,
    reglages = 0xe429,
    sauvegarder = 0xe161,
    serveurs = 0xe875,
    succes = 0xe86c,
    supprimer = 0xe872,
    synchronisation = 0xe627,
    telechargementHorsLigne = 0xf000,
    telechargementSimple = 0xf090,
    telecharger = 0xe2c4,
    televerser = 0xe2c6,
    usine = 0xebbc,
    viderCaches = 0xf0ff,
    visibilite = 0xe8f4,
    visibiliteBarree = 0xe8f5,
    // The description editor's toolbar, menus and mode switch.
    alignerCentre = 0xe234,
    alignerDroite = 0xe237,
    alignerGauche = 0xe236,
    caseACocher = 0xe834,
    citation = 0xe244,
    code = 0xe86f,
    couleurFond = 0xe23a,
    couleurTexte = 0xe23c,
    effacerFormat = 0xe239,
    gras = 0xe238,
    italique = 0xe23f,
    listeNumerotee = 0xe242,
    listePuces = 0xe241,
    remplacer = 0xe8d4,
    separateurHorizontal = 0xe15b,
    souligne = 0xe249,
    tableau = 0xe265,
    texte = 0xe262,
    titre1 = 0xe400,
    titre2 = 0xe401,
    titre3 = 0xe3fb,
    barre = 0xe246,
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
