/*
 * Draws the cells and header of a grid, opens its editors and turns mouse and keyboard input into
 * grid actions. The view, its delegate and its header keep the same `GrilleDonnees` pointer and
 * read columns, sort and configuration from it. The delegate receives the view's indexes and maps
 * them back with `indexSource` before asking the grid's model for a row. Cell clicks go through
 * the delegate; keys go through the view, or through the delegate's event filter while an editor
 * is open. Menus, filters and shortcuts are handed on to the grid.
 */
#include "presentation/widgets/grille/vue_grille.h"

#include "entites/lecture_valeurs.h"
#include "presentation/widgets/filtres_saisie.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/grille/modele_grille.h"
#include "presentation/widgets/grille/toggle_booleen.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/pictogrammes.h"
#include "presentation/widgets/saisie_decimale.h"
#include "presentation/widgets/selecteurs/cellule_boutique_selecteur.h"
#include "presentation/widgets/selecteurs/face_selecteur.h"

#include <QComboBox>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>

namespace {

const QColor couleurAccentGrille(0xFF3282DC);
const QColor couleurLigneSeparation(0xFFE0E0E0);
const QColor couleurFondEntete(0xFFF5F7FA);
const QColor couleurTexteEntete(0xFF424242);
constexpr int tailleGlypheEntete = 16;
constexpr int taillePoliceCellule = 13;

// The view's rows may be sorted or filtered by a proxy, while `colonne`, `ligne` and
// `texteCellule` are asked by source position. An index that does not come from a proxy is
// returned as it is.
QModelIndex indexSource(const QModelIndex& index)
{
    const auto* filtre = qobject_cast<const QSortFilterProxyModel*>(index.model());
    return filtre ? filtre->mapToSource(index) : index;
}

} // namespace

DelegueGrille::DelegueGrille(GrilleDonnees* grille) : QStyledItemDelegate(grille), _grille(grille) {}

// Keeps the cell font and its metrics until the view's font changes, since this runs for each text
// cell painted or measured. `_police` is ready only after a call, so `paint` must call this before
// using it.
const QFontMetrics& DelegueGrille::_metriques(const QFont& policeVue) const
{
    if (!_policePrete || policeVue != _policeVue) {
        _policeVue = policeVue;
        _police = policeVue;
        _police.setPixelSize(taillePoliceCellule);
        _metriquesPolice = QFontMetrics(_police);
        _policePrete = true;
    }
    return _metriquesPolice;
}

void DelegueGrille::paint(QPainter* peintre, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QModelIndex source = indexSource(index);
    const ModeleGrille* modele = _grille->modele();
    const ColonneGrille& colonne = modele->colonne(source.column());
    const LigneGrille& ligne = modele->ligne(source.row());
    const auto* vue = qobject_cast<const QAbstractItemView*>(option.widget);
    const QRect r = option.rect;

    peintre->save();
    // The layers go from back to front: background, row tint, mark, content, separator, current
    // cell frame. A later layer covers an earlier one, so their order matters.
    const QVariant fond = modele->data(source, Qt::BackgroundRole);
    peintre->fillRect(r, fond.isValid() ? fond.value<QColor>() : option.palette.color(QPalette::Base));
    const bool selectionnee = option.state & QStyle::State_Selected;
    const bool ligneCourante = vue && vue->currentIndex().isValid() && vue->currentIndex().row() == index.row();
    if (selectionnee) {
        QColor teinte = couleurAccentGrille;
        // At 15 % opacity the row's own background still shows through the selection.
        teinte.setAlphaF(0.15);
        peintre->fillRect(r, teinte);
    } else if (ligneCourante) {
        peintre->fillRect(r, _grille->configuration().couleurLigneCourante);
    }

    const auto marque = static_cast<MarqueCellule>(modele->data(source, ModeleGrille::RoleMarque).toInt());
    // An empty result means that the cell has no decoration to draw. The box is inset by 2 px to
    // leave room for its border within the cell.
    if (const std::optional<DecorationCellule> decoration = HelperScreen::decorationCelluleCombinee(
            marque == MarqueCellule::erreur, marque == MarqueCellule::enValidation)) {
        peintre->setRenderHint(QPainter::Antialiasing);
        const QRectF boite = QRectF(r).adjusted(2, 2, -2, -2);
        peintre->setPen(QPen(decoration->bordure, decoration->largeurBordure));
        peintre->setBrush(decoration->fond);
        peintre->drawRoundedRect(boite, 4, 4);
        peintre->setRenderHint(QPainter::Antialiasing, false);
    }

    const QVariant valeur = modele->data(source, Qt::EditRole);
    const CelluleBoutiqueSelecteur* boutiques = colonne.selecteurBoutiques ? _grille->celluleBoutiques() : nullptr;
    // The first match decides: a column's own drawer comes before the shop selector, which comes
    // before the boolean switch, and text is what remains.
    if (colonne.rendu && colonne.rendu->peindre) {
        colonne.rendu->peindre(*peintre, ContexteCellule{ligne, valeur, r, colonne.alignement, selectionnee});
    } else if (boutiques) {
        // Called only to prepare `_police`; the metrics it returns are not needed here.
        _metriques(option.font);
        const QRect zone = r.adjusted(4, 4, -4, -4);
        if (boutiques->enChargement()) {
            boutiques->dessiner(*peintre, zone, _police);
        } else {
            const bool focus = vue && vue->hasFocus() && vue->currentIndex() == index;
            FaceSelecteur::dessiner(*peintre, zone,
                                    CelluleBoutiqueSelecteur::contenu(GrilleDonnees::lireIdsBoutiques(valeur),
                                                                      boutiques->boutiques()),
                                    _police, _grille->celluleMenuBoutiques() == source, focus);
        }
    } else if (colonne.type == TypeColonne::booleen) {
        // The position is 0 or 1 with nothing in between: a switch drawn in a cell does not slide.
        peindreToggleBooleen(*peintre, r, valeur.toBool() ? 1 : 0);
    } else {
        const QFontMetrics& metriques = _metriques(option.font);
        peintre->setFont(_police);
        peintre->setPen(option.palette.color(QPalette::Text));
        const QRect zone = r.adjusted(colonne.marge, 0, -colonne.marge, 0);
        // The text is cut to the width inside the column's margins, with an ellipsis at the end,
        // so it does not run into the next cell.
        const QString texte =
            metriques.elidedText(modele->texteCellule(source.row(), source.column()), Qt::ElideRight, zone.width());
        peintre->drawText(zone, static_cast<int>(colonne.alignement | Qt::AlignVCenter), texte);
    }

    peintre->setPen(couleurLigneSeparation);
    peintre->drawLine(r.bottomLeft(), r.bottomRight());
    if (vue && vue->currentIndex() == index) {
        // Plain while the keyboard is in the grid, faint once it has left: the frame shows where
        // typing goes.
        QColor bordure = _grille->configuration().couleurBordureCelluleCourante;
        if (!vue->hasFocus())
            bordure.setAlphaF(bordure.alphaF() * 0.35);
        peintre->setPen(QPen(bordure, 2));
        peintre->setBrush(Qt::NoBrush);
        // A 2 px pen is centred on its path, so the 1 px inset keeps the whole frame inside the
        // cell, where a neighbour's painting cannot cover half of it.
        peintre->drawRect(QRectF(r).adjusted(1, 1, -1, -1));
    }
    peintre->restore();
}

QSize DelegueGrille::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QModelIndex source = indexSource(index);
    const ColonneGrille& colonne = _grille->modele()->colonne(source.column());
    const int hauteur = _grille->configuration().hauteurLigne;
    // Drawn cells have no text to measure and take a fixed width of 52.
    if (colonne.rendu || colonne.type == TypeColonne::booleen || colonne.selecteurBoutiques)
        return {52, hauteur};
    const int largeur = _metriques(option.font).horizontalAdvance(
        _grille->modele()->texteCellule(source.row(), source.column()));
    // A text 40 px wide with a margin of 8 asks for 40 + 16 + 4 = 60. The 4 spare pixels keep a
    // text that just fits from being cut.
    return {largeur + 2 * colonne.marge + 4, hauteur};
}

// A column with choices gets a list, any other a text field. `setEditorData` and `setModelData`
// tell the two apart by the editor's class, so a new kind of editor has to be handled in all
// three.
QWidget* DelegueGrille::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const ColonneGrille& colonne = _grille->modele()->colonne(indexSource(index).column());
    if (!colonne.choix.isEmpty()) {
        auto* liste = new QComboBox(parent);
        for (const ChoixColonne& choix : colonne.choix)
            liste->addItem(choix.libelle, choix.valeur);
        if (colonne.rechercheChoix) {
            // Typing narrows the list to the options containing the text; only an option is kept.
            liste->setEditable(true);
            // Without this, pressing Enter on an unknown text would add it to the list as a new
            // option.
            liste->setInsertPolicy(QComboBox::NoInsert);
            liste->lineEdit()->setPlaceholderText(colonne.indiceRecherche);
            liste->completer()->setFilterMode(Qt::MatchContains);
            liste->completer()->setCompletionMode(QCompleter::PopupCompletion);
        }
        return liste;
    }
    auto* champ = new QLineEdit(parent);
    champ->setFrame(false);
    champ->setAlignment(colonne.alignement);
    QFont police = champ->font();
    // Same pixel size as the painted cell, so the text does not change size when editing starts.
    police.setPixelSize(taillePoliceCellule);
    champ->setFont(police);
    champ->setInputMethodHints(HelperScreen::indicesClavier(HelperScreen::lireTypeClavier(colonne.champ)));
    if (colonne.filtresSaisie)
        colonne.filtresSaisie->appliquer(champ);
    return champ;
}

void DelegueGrille::setEditorData(QWidget* editeur, const QModelIndex& index) const
{
    if (auto* liste = qobject_cast<QComboBox*>(editeur)) {
        // The stored value, else the option shown as it (a brand kept by its name).
        const QVariant valeur = index.data(Qt::EditRole);
        int indice = liste->findData(valeur);
        if (indice < 0)
            indice = liste->findText(ModeleGrille::texteValeur(valeur));
        liste->setCurrentIndex(qMax(0, indice));
        return;
    }
    auto* champ = qobject_cast<QLineEdit*>(editeur);
    if (!champ)
        return;
    const QVariant valeur = index.data(Qt::EditRole);
    // A number in a decimal column is written by `SaisieDecimale`, whose `lire` reads it back in
    // `setModelData`. Other values take the model's usual text.
    if (_estColonneDecimale(index) && lecture::estTypeNombre(valeur))
        champ->setText(SaisieDecimale::texte(valeur.toDouble()));
    else
        champ->setText(ModeleGrille::texteValeur(valeur));
}

void DelegueGrille::setModelData(QWidget* editeur, QAbstractItemModel* modele, const QModelIndex& index) const
{
    if (auto* liste = qobject_cast<QComboBox*>(editeur)) {
        // A typed text that names no option changes nothing.
        const int indice = liste->isEditable() ? liste->findText(liste->currentText()) : liste->currentIndex();
        if (indice >= 0)
            modele->setData(index, liste->itemData(indice), Qt::EditRole);
        return;
    }
    auto* champ = qobject_cast<QLineEdit*>(editeur);
    if (!champ)
        return;
    if (_estColonneDecimale(index)) {
        // The number shown in the interface language, committed unchanged, is no change.
        const QVariant ancienne = index.data(Qt::EditRole);
        const std::optional<double> lue = SaisieDecimale::lire(champ->text());
        // Returning here spares the model a `setData` call when the field still reads as the
        // stored number, even if it is written differently.
        if (lue && lecture::estTypeNombre(ancienne) && *lue == ancienne.toDouble())
            return;
    }
    // The model receives the text itself, including one that `lire` could not read as a number.
    modele->setData(index, champ->text(), Qt::EditRole);
}

bool DelegueGrille::_estColonneDecimale(const QModelIndex& index) const
{
    const std::optional<FiltresSaisie>& filtres = _grille->modele()->colonne(indexSource(index).column()).filtresSaisie;
    return filtres && filtres->decimal;
}

// The one test of whether a cell reacts to a click, shared by the mouse, the keyboard and the
// cursor's shape so that they agree. An invalid index gives false, so callers may pass `indexAt`
// or `currentIndex` unchecked. A column that sets no `cliquable` reacts on every row.
bool DelegueGrille::estCliquable(const QModelIndex& index) const
{
    if (!index.isValid())
        return false;
    const QModelIndex source = indexSource(index);
    const ColonneGrille& colonne = _grille->modele()->colonne(source.column());
    if (!colonne.rendu || !colonne.rendu->surClic)
        return false;
    return !colonne.rendu->cliquable || colonne.rendu->cliquable(_grille->modele()->ligne(source.row()));
}

// Runs the column's click function and returns true, or returns false having done nothing, which
// lets the caller try another use of the same key or click.
bool DelegueGrille::cliquer(const QModelIndex& index) const
{
    if (!estCliquable(index))
        return false;
    const QModelIndex source = indexSource(index);
    // Copies: the click may change the rows and the columns.
    const LigneGrille ligne = _grille->modele()->ligne(source.row());
    const auto surClic = _grille->modele()->colonne(source.column()).rendu->surClic;
    surClic(ligne);
    return true;
}

// A left release is offered in turn to the shop menu, to the click by zone, then to the plain
// click; each may leave it to the next. What none of them takes goes to the base class.
bool DelegueGrille::editorEvent(QEvent* evenement, QAbstractItemModel* modele, const QStyleOptionViewItem& option,
                                const QModelIndex& index)
{
    const bool celluleBoutiques = index.isValid() && _grille->modele()->colonne(indexSource(index).column()).selecteurBoutiques;
    if (evenement->type() == QEvent::MouseButtonRelease && celluleBoutiques) {
        const auto* souris = static_cast<QMouseEvent*>(evenement);
        auto* vue = qobject_cast<QTableView*>(const_cast<QWidget*>(option.widget));
        // The release must fall inside the cell, so a press dragged out of it opens nothing. If
        // the grid declines to open the menu, the event carries on below.
        if (vue && souris->button() == Qt::LeftButton && option.rect.contains(souris->position().toPoint()) &&
            _grille->ouvrirMenuBoutiques(vue, index))
            return true;
    }
    if (evenement->type() == QEvent::MouseButtonRelease && index.isValid()) {
        const QModelIndex source = indexSource(index);
        const ColonneGrille& colonne = _grille->modele()->colonne(source.column());
        const auto* souris = static_cast<QMouseEvent*>(evenement);
        if (colonne.rendu && colonne.rendu->surClicZone && souris->button() == Qt::LeftButton) {
            // Copies: the click may change the rows and the columns.
            const LigneGrille ligne = _grille->modele()->ligne(source.row());
            const auto surClicZone = colonne.rendu->surClicZone;
            // The function gets the cell's rectangle and the mouse position, both in the
            // viewport's coordinates, and returns false when the point is not one it handles.
            if (surClicZone(ligne, option.rect, souris->position().toPoint()))
                return true;
        }
    }
    if (evenement->type() == QEvent::MouseButtonRelease && estCliquable(index)) {
        const auto* souris = static_cast<QMouseEvent*>(evenement);
        if (souris->button() == Qt::LeftButton && option.rect.contains(souris->position().toPoint()))
            return cliquer(index);
    }
    // Taken here so that the view does not open an editor on a cell whose clicks have a meaning of
    // their own.
    if (evenement->type() == QEvent::MouseButtonDblClick && estCliquable(index))
        return true;
    return QStyledItemDelegate::editorEvent(evenement, modele, option, index);
}

// Sees the keys typed in an open editor before the editor does; returning true keeps them from it.
// The settings decide whether Enter and the arrows end the editing, and the remaining keys keep
// Qt's usual handling.
bool DelegueGrille::eventFilter(QObject* objet, QEvent* evenement)
{
    if (evenement->type() == QEvent::KeyPress) {
        auto* touche = static_cast<QKeyEvent*>(evenement);
        const ConfigurationGrille& configuration = _grille->configuration();
        if (VueGrille::estCtrlTab(*touche)) {
            // The argument is true for going forward. Shift+Tab may arrive as Backtab or as Tab
            // with Shift, and both must count as backwards.
            _grille->quitterGrille(touche->key() == Qt::Key_Tab && !(touche->modifiers() & Qt::ShiftModifier));
            return true;
        }
        // A grid shortcut on Tab goes first; otherwise the base class commits the field and moves
        // on to the neighbouring cell.
        if ((touche->key() == Qt::Key_Tab || touche->key() == Qt::Key_Backtab) && _grille->executerRaccourci(*touche))
            return true;
        if ((touche->key() == Qt::Key_Return || touche->key() == Qt::Key_Enter) && configuration.entreeBasculeEdition) {
            _grille->terminerEdition();
            return true;
        }
        if ((touche->key() == Qt::Key_Up || touche->key() == Qt::Key_Down) && configuration.flechesQuittentEdition
            && touche->modifiers() == Qt::NoModifier) {
            // Read before the editing ends, so that the move is counted from the cell that was
            // being edited, whatever the commit does to the rows.
            const std::optional<PositionCellule> courante = _grille->celluleCourante();
            _grille->terminerEdition();
            if (courante) {
                const int ligne = courante->ligne + (touche->key() == Qt::Key_Up ? -1 : 1);
                // Up on the first row or Down on the last still ends the editing, but the current
                // cell is not moved.
                if (ligne >= 0 && ligne < _grille->nombreLignes())
                    _grille->definirCelluleCourante(ligne, courante->colonne);
            }
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(objet, evenement);
}

EnteteGrille::EnteteGrille(GrilleDonnees* grille, QWidget* parent) : QHeaderView(Qt::Horizontal, parent), _grille(grille)
{
    setSectionsClickable(true);
    setSectionsMovable(true);
    setHighlightSections(false);
    setFixedHeight(grille->configuration().hauteurEntete);
    setMinimumSectionSize(24);
    // `paintSection` draws its own arrow from the grid's sort, so Qt's indicator stays off.
    setSortIndicatorShown(false);
    setDefaultAlignment(Qt::AlignCenter);
    setMouseTracking(true);
}

// The range test comes first because `logicalIndexAt` gives -1 outside the sections, and `colonne`
// must not be asked for that.
bool EnteteGrille::_aMenu(int section) const
{
    return section >= 0 && section < _grille->modele()->columnCount() && _grille->modele()->colonne(section).menuColonne;
}

bool EnteteGrille::_aFiltre(int section) const
{
    return section >= 0 && section < _grille->modele()->columnCount() && _grille->filtrageActif()
           && _grille->modele()->colonne(section).filtrable;
}

// Where the menu glyph is drawn and clicked, in the viewport's coordinates. A section at 100 that
// is 120 wide puts it at 100 + 120 - 16 - 4 = 200. Without a menu the rectangle is null: it
// contains no point, so callers need no further test.
QRect EnteteGrille::zoneMenu(int section) const
{
    if (!_aMenu(section))
        return {};
    const int x = sectionViewportPosition(section) + sectionSize(section) - tailleGlypheEntete - 4;
    return {x, (height() - tailleGlypheEntete) / 2, tailleGlypheEntete, tailleGlypheEntete};
}

QRect EnteteGrille::zoneFiltre(int section) const
{
    if (!_aFiltre(section))
        return {};
    // The filter glyph sits left of the menu, or takes the right edge when there is none. In a
    // section at 100 that is 120 wide, it starts at 182 beside a menu and at 198 alone.
    const int fin = _aMenu(section) ? zoneMenu(section).left() : sectionViewportPosition(section) + sectionSize(section) - 4;
    return {fin - tailleGlypheEntete - 2, (height() - tailleGlypheEntete) / 2, tailleGlypheEntete, tailleGlypheEntete};
}

void EnteteGrille::paintSection(QPainter* peintre, const QRect& rect, int section) const
{
    const ColonneGrille& colonne = _grille->modele()->colonne(section);
    peintre->save();
    peintre->fillRect(rect, couleurFondEntete);
    peintre->setPen(couleurLigneSeparation);
    peintre->drawLine(rect.topRight(), rect.bottomRight());
    peintre->drawLine(rect.bottomLeft(), rect.bottomRight());

    // The right limit of the free space. Each glyph drawn moves it to the left, and the title
    // takes what remains, so the glyphs must come before the title.
    int droite = rect.right() - 4;
    // The zones are in viewport coordinates, but `rect` may start elsewhere, as when Qt paints a
    // dragged section into a pixmap. The shift is 0 in ordinary painting.
    const int decalage = rect.left() - sectionViewportPosition(section);
    const auto dessinerGlyphe = [&](const QRect& zone, Pictogramme pictogramme, const QColor& couleur) {
        if (zone.isNull())
            return;
        const QRect ici = zone.translated(decalage, 0);
        Pictogrammes::icone(pictogramme, couleur).paint(peintre, ici);
        droite = ici.left() - 2;
    };
    const bool survolee = section == _sectionSurvolee;
    if (survolee)
        dessinerGlyphe(zoneMenu(section), Pictogramme::menuVertical, couleurTexteEntete);
    const bool filtre = !_grille->modeleFiltre()->filtre(section).isEmpty();
    // An active filter shows without the mouse over it, in the accent colour, so that the user can
    // tell why rows are absent.
    if (survolee || filtre)
        dessinerGlyphe(zoneFiltre(section), Pictogramme::filtre, filtre ? couleurAccentGrille : QColor(0xFF9E9E9E));
    if (_grille->champTrie() == colonne.champ) {
        const QRect zone(droite - tailleGlypheEntete, rect.top() + (rect.height() - tailleGlypheEntete) / 2,
                         tailleGlypheEntete, tailleGlypheEntete);
        Pictogrammes::icone(_grille->ordreTri() == Qt::AscendingOrder ? Pictogramme::flecheTriHaut : Pictogramme::flecheTriBas,
                            couleurAccentGrille)
            .paint(peintre, zone);
        droite = zone.left() - 2;
    }

    // In a section narrower than its glyphs the remaining width would be negative; it is held at
    // 0.
    const QRect zoneTitre(rect.left() + 6, rect.top(), qMax(0, droite - rect.left() - 6), rect.height());
    if (colonne.renduTitre) {
        colonne.renduTitre(*peintre, zoneTitre);
    } else {
        QFont police = font();
        police.setPixelSize(_grille->configuration().taillePoliceTitre);
        police.setBold(true);
        peintre->setFont(police);
        peintre->setPen(couleurTexteEntete);
        const QString titre = QFontMetrics(police).elidedText(colonne.titre, Qt::ElideRight, zoneTitre.width());
        peintre->drawText(zoneTitre, static_cast<int>(colonne.alignement | Qt::AlignVCenter), titre);
    }
    peintre->restore();
}

int EnteteGrille::largeurTitre(int section) const
{
    // A title drawn by its column is measured as the header draws titles: a drawer of its own
    // writes the same text, and a cut title would hide what the column holds.
    const ColonneGrille& colonne = _grille->modele()->colonne(section);
    QFont police = font();
    police.setPixelSize(_grille->configuration().taillePoliceTitre);
    police.setBold(true);
    // The title's margins as paintSection leaves them: 6 before, 4 and the line after.
    return QFontMetrics(police).horizontalAdvance(colonne.titre) + 12;
}

QSize EnteteGrille::sectionSizeFromContents(int section) const
{
    const ColonneGrille& colonne = _grille->modele()->colonne(section);
    QFont police = font();
    police.setPixelSize(_grille->configuration().taillePoliceTitre);
    police.setBold(true);
    // Room is kept for the glyphs even when they are not shown, so the title is not cut when the
    // mouse comes over it. A title of 80 with a menu and a filter asks for 80 + 16 + 20 + 18 =
    // 134, and 18 more when sorted.
    int largeur = QFontMetrics(police).horizontalAdvance(colonne.titre) + 16;
    if (_aMenu(section))
        largeur += tailleGlypheEntete + 4;
    if (_aFiltre(section))
        largeur += tailleGlypheEntete + 2;
    if (_grille->champTrie() == colonne.champ)
        largeur += tailleGlypheEntete + 2;
    return {largeur, height()};
}

// The glyphs are tested before the base class sees the press, otherwise a click on one would also
// start a click or a drag of the section. `_clicGlyphe` tells the matching release to stay out of
// the base class too.
void EnteteGrille::mousePressEvent(QMouseEvent* evenement)
{
    const QPoint position = evenement->position().toPoint();
    const int section = logicalIndexAt(position);
    _clicGlyphe = false;
    if (section >= 0 && evenement->button() == Qt::RightButton) {
        _clicGlyphe = true;
        // A right press anywhere on the section opens the column menu, not only on the glyph. It
        // is consumed even when the column has no menu.
        if (_aMenu(section))
            _grille->_surMenuColonne(section, mapToGlobal(position));
        return;
    }
    if (section >= 0 && evenement->button() == Qt::LeftButton) {
        if (zoneMenu(section).contains(position)) {
            _clicGlyphe = true;
            _grille->_surMenuColonne(section, mapToGlobal(position));
            return;
        }
        if (zoneFiltre(section).contains(position)) {
            _clicGlyphe = true;
            _grille->ouvrirFiltre(section);
            return;
        }
        if (!_grille->modele()->colonne(section).deplacable && sectionsMovable()) {
            // The base class has only one setting for all sections, so moving is switched off for
            // the length of this press and `mouseReleaseEvent` restores it. The flag ensures that
            // only a setting changed here is put back.
            setSectionsMovable(false);
            _deplacementSuspendu = true;
        }
    }
    QHeaderView::mousePressEvent(evenement);
}

void EnteteGrille::mouseMoveEvent(QMouseEvent* evenement)
{
    const int section = logicalIndexAt(evenement->position().toPoint());
    // Repaints only when the mouse enters another section, not at each move.
    if (section != _sectionSurvolee) {
        _sectionSurvolee = section;
        viewport()->update();
    }
    QHeaderView::mouseMoveEvent(evenement);
}

void EnteteGrille::leaveEvent(QEvent* evenement)
{
    // No section has the index -1, so the glyphs shown by hovering disappear at the next painting.
    _sectionSurvolee = -1;
    viewport()->update();
    QHeaderView::leaveEvent(evenement);
}

void EnteteGrille::mouseReleaseEvent(QMouseEvent* evenement)
{
    // The base class never saw this press, so it must not see the release either.
    if (_clicGlyphe) {
        _clicGlyphe = false;
        return;
    }
    QHeaderView::mouseReleaseEvent(evenement);
    if (_deplacementSuspendu) {
        // Restored after the base class has finished with the release, so the fixed column cannot
        // be moved by this same gesture.
        setSectionsMovable(true);
        _deplacementSuspendu = false;
    }
}

VueGrille::VueGrille(GrilleDonnees* grille) : QTableView(grille), _grille(grille)
{
    // `_menuClavier` casts the horizontal header to `EnteteGrille` without a test, so a header of
    // another class must not be set.
    setHorizontalHeader(new EnteteGrille(grille, this));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(grille->configuration().hauteurLigne);
    setShowGrid(false);
    setWordWrap(false);
    setSelectionBehavior(SelectRows);
    setSelectionMode(ExtendedSelection);
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerPixel);
    // Needed for `mouseMoveEvent` to run with no button held, since it sets the cursor over
    // clickable cells.
    setMouseTracking(true);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setTabKeyNavigation(true);
    setSortingEnabled(false);
    if (grille->estEditable())
        setEditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed);
    else
        setEditTriggers(NoEditTriggers);
}

bool VueGrille::terminerEdition()
{
    // `indexWidget` also returns a widget placed in a cell for good, hence the test of the state
    // as well: only an open editor is committed and closed.
    QWidget* editeur = indexWidget(currentIndex());
    if (!editeur || state() != EditingState)
        return false;
    // Committed before closing, since closing alone would drop what was typed. `NoHint` leaves the
    // current cell where it is.
    commitData(editeur);
    closeEditor(editeur, QAbstractItemDelegate::NoHint);
    return true;
}

bool VueGrille::estCtrlTab(const QKeyEvent& evenement)
{
    return (evenement.key() == Qt::Key_Tab || evenement.key() == Qt::Key_Backtab) &&
           (evenement.modifiers() & Qt::ControlModifier);
}

// The first use that accepts the key wins: leaving the grid, a shortcut, the cell's own action,
// opening the row, starting to edit, the menu, then Qt's handling. Moving a test changes what a
// key does wherever two of them apply.
void VueGrille::keyPressEvent(QKeyEvent* evenement)
{
    // Ctrl+Tab leaves the grid from any cell, Ctrl+Shift+Tab backwards.
    if (estCtrlTab(*evenement)) {
        _grille->quitterGrille(evenement->key() == Qt::Key_Tab && !(evenement->modifiers() & Qt::ShiftModifier));
        evenement->accept();
        return;
    }
    if (_grille->executerRaccourci(*evenement)) {
        evenement->accept();
        return;
    }
    const bool entree = evenement->key() == Qt::Key_Return || evenement->key() == Qt::Key_Enter;
    const bool espace = evenement->key() == Qt::Key_Space;
    // The Enter of the numeric keypad carries a modifier of its own, which is masked here so that
    // it acts like the main one.
    const bool sansModificateur = (evenement->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // One rule for every grid: Space or Enter on a shop cell opens its check menu, on a cell
    // with a click of its own (a switch, a choice) runs that click, as the mouse would.
    if ((entree || espace) && sansModificateur &&
        (_grille->ouvrirMenuBoutiques(this, currentIndex()) ||
         static_cast<DelegueGrille*>(itemDelegate())->cliquer(currentIndex()))) {
        evenement->accept();
        return;
    }
    if (entree && sansModificateur && _grille->_ouvrirLigneClavier(this, currentIndex())) {
        evenement->accept();
        return;
    }
    if (entree && _grille->configuration().entreeBasculeEdition && evenement->modifiers() == Qt::NoModifier) {
        // The key is accepted in a read-only grid too, where it simply does nothing.
        if (_grille->estEditable())
            _grille->commencerEdition();
        evenement->accept();
        return;
    }
    if (evenement->key() == Qt::Key_Menu) {
        _menuClavier(evenement->modifiers() & Qt::ShiftModifier, false);
        evenement->accept();
        return;
    }
    QTableView::keyPressEvent(evenement);
}

void VueGrille::contextMenuEvent(QContextMenuEvent* evenement)
{
    evenement->accept();
    if (evenement->reason() == QContextMenuEvent::Keyboard) {
        _menuClavier(evenement->modifiers() & Qt::ShiftModifier, true);
        return;
    }
    // A mouse's position comes in the viewport's coordinates.
    _grille->_surMenuLigne(this, evenement->pos(), false);
}

// Opens the column menu or the row menu from the keyboard. One press of the menu key can arrive
// both as a key and as a context menu event; the second is dropped when it comes by the other path
// within 100 ms. A key handled at 0 ms thus makes an event at 30 ms ignored, while two by the same
// path both count.
void VueGrille::_menuClavier(bool colonne, bool parEvenementMenu)
{
    if (_dernierMenuClavier.isValid() && _dernierMenuClavier.elapsed() < 100 && parEvenementMenu != _dernierParEvenementMenu) {
        // The pair is complete, so the next press counts at once, even within the 100 ms.
        _dernierMenuClavier.invalidate();
        return;
    }
    _dernierMenuClavier.start();
    _dernierParEvenementMenu = parEvenementMenu;
    if (!colonne) {
        _grille->_surMenuLigne(this, {}, true);
        return;
    }
    if (!currentIndex().isValid())
        return;
    const int indice = currentIndex().column();
    auto* entete = static_cast<EnteteGrille*>(horizontalHeader());
    // There is no mouse position to use, so the menu opens at the bottom of the header, under the
    // middle of the section: x = 140 for a section at 100 that is 80 wide.
    const QPoint position(entete->sectionViewportPosition(indice) + entete->sectionSize(indice) / 2, entete->height());
    _grille->_surMenuColonne(indice, entete->mapToGlobal(position));
}

void VueGrille::mouseMoveEvent(QMouseEvent* evenement)
{
    const auto* delegue = static_cast<DelegueGrille*>(itemDelegate());
    // Outside the cells `indexAt` gives an invalid index, which `estCliquable` refuses, so the
    // arrow comes back.
    viewport()->setCursor(delegue->estCliquable(indexAt(evenement->position().toPoint())) ? Qt::PointingHandCursor
                                                                                          : Qt::ArrowCursor);
    QTableView::mouseMoveEvent(evenement);
}

void VueGrille::currentChanged(const QModelIndex& courant, const QModelIndex& precedent)
{
    QTableView::currentChanged(courant, precedent);
    // The current row's tint spans the whole row.
    viewport()->update();
}

// Shares the width again at each change of size, always from the widths set in the columns and not
// from the current ones, so rounding does not build up from one resize to the next.
void VueGrille::resizeEvent(QResizeEvent* evenement)
{
    QTableView::resizeEvent(evenement);
    if (!_grille->configuration().ajusterALaLargeur)
        return;
    // The shown columns share the width in proportion to their own widths.
    QList<int> colonnes;
    int total = 0;
    for (int c = 0; c < model()->columnCount(); ++c) {
        if (isColumnHidden(c))
            continue;
        colonnes.append(c);
        total += _grille->modele()->colonne(c).largeur;
    }
    const int disponible = viewport()->width();
    // With no column shown, or no width yet, there is nothing to share and the proportions could
    // not be computed.
    if (total <= 0 || disponible <= 0)
        return;
    // A column held at its minimum keeps it, and the others share what it leaves: their sum then
    // never passes the width (no scroll bar for a pixel or two).
    QSet<int> aLeurMinimum;
    int reste = disponible;
    bool retenue = true;
    // Holding a column reduces what the others share, including those already passed, so the
    // passes go on until one holds nothing new. With 300 px, A of 100 (minimum 90) and B of 300
    // (minimum 50), A would get 75 and is held at 90; B then gets 300 * 210 / 300 = 210.
    while (retenue && total > 0) {
        retenue = false;
        for (const int c : colonnes) {
            const ColonneGrille& colonne = _grille->modele()->colonne(c);
            if (aLeurMinimum.contains(c) || colonne.largeur * reste / total >= colonne.largeurMinimale)
                continue;
            aLeurMinimum.insert(c);
            reste -= colonne.largeurMinimale;
            total -= colonne.largeur;
            retenue = true;
        }
    }
    for (const int c : colonnes) {
        const ColonneGrille& colonne = _grille->modele()->colonne(c);
        // Once all the columns are held `total` is 0, and this test keeps the division below from
        // being reached.
        const bool minimum = aLeurMinimum.contains(c) || total <= 0;
        // The division rounds down, so the shares can fall a little short of the width but not
        // pass it: three columns of 100 in 200 px get 66 each, 198 in all.
        horizontalHeader()->resizeSection(c, minimum ? colonne.largeurMinimale
                                                     : qMax(colonne.largeurMinimale, colonne.largeur * reste / total));
    }
}
