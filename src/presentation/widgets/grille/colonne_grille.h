#pragma once
// One column of a data grid: the field of the rows it shows, how its cells and title look and
// what the user may do with it. Built by HelperScreen::construireColonne, read by the grid.
//
//     auto prix = HelperScreen::construireColonne("prix", tr("Prix"), {.type = TypeColonne::nombre, .width = 90});
#include "presentation/widgets/filtres_saisie.h"
#include "presentation/widgets/grille/ligne_grille.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class MarquesCellules;
class QPainter;

enum class TypeColonne { texte, nombre, selection, date, booleen };

// One option of a select column: the value stored in the row and the text shown for it.
struct ChoixColonne {
    QVariant valeur;
    QString libelle;
};
enum class PositionFigee { aucune, debut, fin };

// What a cell drawing is given.
struct ContexteCellule {
    const LigneGrille& ligne;
    const QVariant& valeur;
    QRect zone;              // the cell, less the padding when the cell has one
    Qt::Alignment alignement;
    bool selectionnee = false;
};

// A cell drawing of a column's own (a switch, a chip). `peindre` draws the content; `surClic`,
// when set, makes the whole cell react to one click (the pointer shows a hand over it) for
// the rows where `cliquable` is unset or true.
struct RenduCellule {
    std::function<void(QPainter&, const ContexteCellule&)> peindre;
    std::function<void(const LigneGrille&)> surClic;
    std::function<bool(const LigneGrille&)> cliquable;
    // An object whose signal `redessinerDemande` asks the grid to draw its cells again (an
    // animation of the drawing).
    QPointer<QObject> sourceRedessin;
    // The drawing only shows the value: the grid's editor still edits the cell.
    bool editable = false;
    // A click at `point` in the cell `zone` that a part of the drawing takes (a badge): true
    // when taken; elsewhere the cell keeps its own behaviour.
    std::function<bool(const LigneGrille&, const QRect& zone, const QPoint& point)> surClicZone;
};

// How a column's cells show the change marks of their key (pending orange, failed red) and,
// with `afficherValeurEnAttente`, the new value of a pending change in place of the stored one.
struct MarquageCellule {
    QPointer<MarquesCellules> marques;
    std::function<QString(const LigneGrille&)> cle;
    bool appliquerDecoration = true;
    bool afficherValeurEnAttente = false;
};

// The custom drawing of a column's title.
using RenduTitre = std::function<void(QPainter&, const QRect&)>;

// The named options of construireColonne; an option left out keeps its default.
struct OptionsColonne {
    TypeColonne type = TypeColonne::texte;
    std::optional<int> width;
    std::optional<QHash<QString, int>> largeurMap;   // the width by field, when `width` is not given
    int minimumWidth = 60;
    Qt::Alignment textAlign = Qt::AlignCenter;
    bool readOnly = false;
    bool allowEditing = true;
    bool allowSorting = true;
    bool allowFiltering = true;
    std::optional<RenduCellule> renderer;
    RenduTitre titleRenderer;
    bool hide = false;
    std::optional<FiltresSaisie> inputFormatters;
    std::optional<QColor> backgroundColor;
    std::optional<MarquageCellule> marquage;
    // Cell text padding left and right, when the grid draws the text itself.
    int padding = 8;
    // The row's shop ids ("1,3"): drawn as the shop chip, chosen in the shop check menu that a
    // click, Space or Enter on the cell opens.
    bool selecteurBoutiques = false;
    // The hover text of a cell, from its row (rich text: the caller escapes shop text).
    std::function<QString(const LigneGrille&)> tooltip;
    // What the column sorts by, from its row, when its shown value does not sort as it reads
    // (a relative date, a number kept as text); without it, the cell's value. It reads the row
    // alone: a long list's keys are read on a pool thread.
    std::function<QVariant(const LigneGrille&)> sortKey;
    // A select column's options: its editor is a list of them instead of a text field; with
    // `rechercheChoix`, a text typed in the list narrows it (hint `indiceRecherche`).
    QList<ChoixColonne> choix;
    bool rechercheChoix = false;
    QString indiceRecherche;
    // The text a cell shows for its value (an amount with its currency, a state's label), read
    // in the interface language when shown: what the column's filter compares too.
    std::function<QString(const QVariant&)> format;
};

struct ColonneGrille {
    QString champ;
    QString titre;
    TypeColonne type = TypeColonne::texte;
    int largeur = 100;
    int largeurMinimale = 60;
    Qt::Alignment alignement = Qt::AlignCenter;
    bool lectureSeule = false;
    bool triable = true;
    bool filtrable = true;
    bool deplacable = true;
    bool menuColonne = true;
    std::optional<RenduCellule> rendu;
    RenduTitre renduTitre;
    bool masquee = false;
    std::optional<FiltresSaisie> filtresSaisie;
    std::optional<QColor> couleurFond;
    std::optional<MarquageCellule> marquage;
    int marge = 8;
    PositionFigee figee = PositionFigee::aucune;
    bool selecteurBoutiques = false;
    std::function<QString(const LigneGrille&)> infobulle;
    std::function<QVariant(const LigneGrille&)> cleTri;
    QList<ChoixColonne> choix;
    bool rechercheChoix = false;
    QString indiceRecherche;
    // The cell's value read when asked, from a store of the caller's, by the row's place among
    // the grid's rows, in place of a field of the rows: for values too many to copy into every
    // row, that do not change while the grid shows them. Such a column is read-only.
    std::function<QVariant(int rangee)> lecture;
    std::function<QString(const QVariant&)> format;
};
