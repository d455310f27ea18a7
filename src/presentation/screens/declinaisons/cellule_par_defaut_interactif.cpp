/*
 * Draws the star of the default column and tracks which row's star the pointer is over. `suivre`
 * installs this object as an event filter on the viewports of the grid's three views; mouse moves
 * there become a row id in `_survol`, and a change of it emits redessinerDemande. The painter made
 * by `rendu` reads that id when a cell is drawn. Since `rendu` is needed to build the columns and
 * `suivre` needs the built grid, they are called in that order.
 */
#include "presentation/screens/declinaisons/cellule_par_defaut_interactif.h"

#include "config/constantes_interface.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/grille/modele_grille.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QTableView>
#include <cmath>

namespace {

QPainterPath cheminEtoileParDefaut(const QRectF& zone)
{
    // Five points, the inner radius 0.4 of the outer one, the top point up.
    const QPointF centre = zone.center();
    // Half the smaller side, so the star fits a zone that is not square.
    const qreal rayon = std::min(zone.width(), zone.height()) / 2.0;
    QPainterPath chemin;
    // Ten points, 36 degrees apart, alternate between outer and inner radius. The y axis points
    // down, so -90 degrees is the top. In a 16 px zone centred on (9, 9) the radii are 8 and 3.2:
    // the first point is (9, 1), the second about (10.9, 6.4).
    for (int i = 0; i < 10; ++i) {
        const qreal r = i % 2 == 0 ? rayon : rayon * 0.4;
        const qreal angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF point(centre.x() + r * std::cos(angle), centre.y() + r * std::sin(angle));
        if (i == 0)
            chemin.moveTo(point);
        else
            chemin.lineTo(point);
    }
    chemin.closeSubpath();
    return chemin;
}

} // namespace

CelluleParDefautInteractif::CelluleParDefautInteractif(QString champ, QString champId, QObject* parent)
    : QObject(parent), _champ(std::move(champ)), _champId(std::move(champId))
{
}

void CelluleParDefautInteractif::suivre(GrilleDonnees* grille)
{
    _grille = grille;
    // The hovered id belonged to the previous grid, so it is dropped even when no new grid is
    // given.
    _definirSurvol(std::nullopt);
    if (!grille)
        return;
    for (QTableView* vue : {grille->vueDebut(), grille->vuePrincipale(), grille->vueFin()}) {
        // Without tracking, Qt sends mouse moves only while a button is held. The filter sits on
        // the viewport because that is the widget receiving them, and installing it again on the
        // same one does not double it.
        vue->viewport()->setMouseTracking(true);
        vue->viewport()->installEventFilter(this);
    }
}

// Returns false on all paths: the filter only watches, and the grid still handles its events.
bool CelluleParDefautInteractif::eventFilter(QObject* objet, QEvent* evenement)
{
    if (!_grille)
        return false;
    if (evenement->type() == QEvent::Leave) {
        _definirSurvol(std::nullopt);
    } else if (evenement->type() == QEvent::MouseMove) {
        auto* viewport = static_cast<QWidget*>(objet);
        auto* vue = qobject_cast<QTableView*>(viewport->parentWidget());
        if (!vue)
            return false;
        // The event's position is relative to the viewport, which is what indexAt expects.
        const QModelIndex index = vue->indexAt(static_cast<QMouseEvent*>(evenement)->position().toPoint());
        // Stays empty over another column or below the last row, which clears the hover.
        std::optional<qint64> id;
        const ModeleGrille* modele = _grille->modele();
        if (index.isValid() && index.column() < modele->columnCount() && modele->colonne(index.column()).champ == _champ)
            id = modele->ligne(_grille->ligneModele(index.row())).value(_champId).toLongLong();
        _definirSurvol(id);
    }
    return false;
}

void CelluleParDefautInteractif::_definirSurvol(std::optional<qint64> id)
{
    // Moves within one cell give the same id and stop here, so a redraw is asked for only when the
    // star changes.
    if (id == _survol)
        return;
    _survol = id;
    Q_EMIT redessinerDemande();
}

RenduCellule CelluleParDefautInteractif::rendu(std::function<bool(const LigneGrille&)> estParDefaut,
                                               std::function<void(const LigneGrille&)> onTap) const
{
    // The paint function may outlive this object; it then still draws the star, only without the
    // hover.
    const QPointer<const CelluleParDefautInteractif> moi(this);
    RenduCellule r;
    r.peindre = [moi, estParDefaut, champId = _champId](QPainter& peintre, const ContexteCellule& contexte) {
        // Without a predicate the cell's own value decides.
        const bool defaut = estParDefaut ? estParDefaut(contexte.ligne) : contexte.valeur.toBool();
        const bool survol = moi && moi->_survol && *moi->_survol == contexte.ligne.value(champId).toLongLong();
        QColor couleur = QApplication::palette().color(QPalette::Highlight);
        if (!defaut && survol)
            couleur.setAlphaF(0.5);
        else if (!defaut)
            couleur = ConstantesInterface::couleurGrisFonce();
        // An 18 px square at the origin is moved onto the cell's centre. For a cell at (100, 40)
        // sized 60 by 30, the centre is (130, 55) and the square starts at (121, 46).
        const QRectF zone(QPointF(), QSizeF(taille, taille));
        peindreEtoile(peintre, zone.translated(QRectF(contexte.zone).center() - zone.center()), defaut || survol, couleur);
    };
    r.surClic = std::move(onTap);
    r.sourceRedessin = const_cast<CelluleParDefautInteractif*>(this);
    return r;
}

void CelluleParDefautInteractif::peindreEtoile(QPainter& peintre, const QRectF& zone, bool pleine, const QColor& couleur)
{
    peintre.save();
    peintre.setRenderHint(QPainter::Antialiasing);
    // The 1 px inset leaves room for the outer half of the 1.5 px outline.
    const QPainterPath chemin = cheminEtoileParDefaut(zone.adjusted(1, 1, -1, -1));
    if (pleine) {
        peintre.setPen(Qt::NoPen);
        peintre.setBrush(couleur);
    } else {
        peintre.setPen(QPen(couleur, 1.5));
        peintre.setBrush(Qt::NoBrush);
    }
    peintre.drawPath(chemin);
    peintre.restore();
}
