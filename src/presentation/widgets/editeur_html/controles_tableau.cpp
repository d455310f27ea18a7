/*
 * Measures a laid-out table in viewport coordinates and lays its add buttons and column handles
 * over it. ControlesTableau::placer drives the rest: it takes the edges from geometrieTableau,
 * moves the two buttons, and gives each handle its table and column through definir before showing
 * it. A handle then works on its own, turning a drag or an arrow key into a new width for
 * OperationsEditeur. placer and cacher look at its drag state, so that neither moves nor hides a
 * handle being dragged. Positions hold until the next scroll or relayout, after which placer has
 * to run again.
 */
#include "presentation/widgets/editeur_html/controles_tableau.h"

#include "config/constantes_interface.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/editeur_html/operations_editeur.h"
#include "presentation/widgets/editeur_html/vocabulaire_document.h"
#include "presentation/widgets/pictogrammes.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QToolButton>
#include <limits>

namespace {

// In pixels. placer centres this width on the column's border, so the pointer can catch it about 6
// pixels to either side.
constexpr int largeurPoigneeColonne = 12;

// Where the block's last line ends: its rectangle leaves out the spacing its line height adds.
qreal basBlocTableau(const QTextBlock& bloc, const QRectF& rect)
{
    const QTextLayout* disposition = bloc.layout();
    // A block without laid-out lines has no last line to measure.
    if (!disposition || disposition->lineCount() == 0)
        return rect.bottom();
    const QTextLine derniere = disposition->lineAt(disposition->lineCount() - 1);
    qreal hauteur = derniere.height();
    const QTextBlockFormat format = bloc.blockFormat();
    // A 20-pixel line at 150 % takes 30 pixels, so the block ends 10 lower than the line's own
    // height says.
    if (format.lineHeightType() == QTextBlockFormat::ProportionalHeight)
        hauteur = hauteur * format.lineHeight() / 100;
    // The larger value wins, so a proportion under 100 % cannot pull the bottom above the block's
    // rectangle.
    return qMax(rect.bottom(), rect.top() + derniere.y() + hauteur);
}

} // namespace

GeometrieTableau geometrieTableau(const QTextEdit* vue, QTextTable* tableau)
{
    // Taken from the cells' own blocks: the frame's bounding rectangle of a table with collapsed
    // borders stands apart from the grid that is drawn.
    GeometrieTableau geometrie;
    auto* disposition = vue->document()->documentLayout();
    // Block rectangles are in document coordinates; taking the scroll off brings them into the
    // viewport, the parent of the controls. Scrolled down by 300, a block at 450 stands at 150.
    const QPointF decalage(-vue->horizontalScrollBar()->value(), -vue->verticalScrollBar()->value());
    const qreal marge = tableau->format().cellPadding();
    constexpr qreal infini = std::numeric_limits<qreal>::max();
    // The extremes give way to the first cell measured. A left or top still infinite after the
    // loop marks a column or row in which no cell begins.
    geometrie.gauches = QList<qreal>(tableau->columns(), infini);
    geometrie.hauts = QList<qreal>(tableau->rows(), infini);
    qreal droite = -infini;
    qreal bas = -infini;
    for (int ligne = 0; ligne < tableau->rows(); ++ligne) {
        for (int colonne = 0; colonne < tableau->columns(); ++colonne) {
            const QTextTableCell cellule = tableau->cellAt(ligne, colonne);
            // cellAt returns a merged cell for each grid position it covers; it is measured once,
            // at its top left position.
            if (cellule.row() != ligne || cellule.column() != colonne)
                continue;
            const QRectF premier =
                disposition->blockBoundingRect(cellule.firstCursorPosition().block()).translated(decalage);
            const QRectF dernier =
                disposition->blockBoundingRect(cellule.lastCursorPosition().block()).translated(decalage);
            // Blocks stand inside the cell's padding, so the padding is added back on each side to
            // reach the cell's edge.
            geometrie.gauches[colonne] = qMin(geometrie.gauches[colonne], premier.left() - marge);
            geometrie.hauts[ligne] = qMin(geometrie.hauts[ligne], premier.top() - marge);
            droite = qMax(droite, premier.right() + marge);
            bas = qMax(bas, basBlocTableau(cellule.lastCursorPosition().block(), dernier) + marge);
        }
    }
    // A column or row that only spanned cells cover starts where the one before ends.
    for (int i = 1; i < geometrie.gauches.size(); ++i)
        if (geometrie.gauches[i] == infini)
            geometrie.gauches[i] = geometrie.gauches[i - 1];
    for (int i = 1; i < geometrie.hauts.size(); ++i)
        if (geometrie.hauts[i] == infini)
            geometrie.hauts[i] = geometrie.hauts[i - 1];
    // Without usable edges the frame stays a null rectangle.
    if (geometrie.gauches.isEmpty() || geometrie.hauts.isEmpty() || droite < geometrie.gauches.first())
        return geometrie;
    geometrie.cadre = QRectF(QPointF(geometrie.gauches.first(), geometrie.hauts.first()), QPointF(droite, bas));
    return geometrie;
}

qreal largeurColonne(const QTextEdit* vue, QTextTable* tableau, int colonne)
{
    // value() gives a variable length for a column without a constraint. That case, like a
    // percentage, goes on to the measured width.
    const QTextLength contrainte = tableau->format().columnWidthConstraints().value(colonne);
    if (contrainte.type() == QTextLength::FixedLength)
        return contrainte.rawValue();
    // With lefts at 10 and 111 and a border of 1, the column is 100 wide.
    const GeometrieTableau geometrie = geometrieTableau(vue, tableau);
    // The laid-out step from border to border holds one border width beside the column.
    return geometrie.droite(colonne) - geometrie.gauches.value(colonne) - tableau->format().border();
}

// ---- The handle of one column --------------------------------------------------------------

PoigneeColonne::PoigneeColonne(QTextEdit* vue, const QColor& accent) : QWidget(vue->viewport()), _vue(vue), _accent(accent)
{
    setObjectName(QStringLiteral("poigneeColonne"));
    // Tab reaches the handle but a click does not focus it, so a mouse drag leaves the keyboard
    // focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::SplitHCursor);
    setFixedWidth(largeurPoigneeColonne);
    retraduire();
    connect(&Traductions::instance(), &Traductions::langueChangee, this, &PoigneeColonne::retraduire);
    // Stays hidden until placer has given it a table and a position.
    hide();
}

void PoigneeColonne::retraduire()
{
    setToolTip(traduire(QStringLiteral("editeur.tableau.largeur_colonne")));
    setAccessibleName(toolTip());
}

// The table is held by a QPointer, which turns null when the table is deleted; the press, release
// and key handlers test it before using it.
void PoigneeColonne::definir(QTextTable* tableau, int colonne)
{
    _tableau = tableau;
    _colonne = colonne;
}

void PoigneeColonne::paintEvent(QPaintEvent*)
{
    QPainter peintre(this);
    const bool actif = hasFocus() || _survolee || _depart;
    if (actif)
        peintre.fillRect(QRectF(width() / 2.0 - 1, 0, 2, height()), _accent);
    // The grip, in the middle of the border.
    const QRectF pastille((width() - largeurPoigneeColonne) / 2.0, height() / 2.0 - 11, largeurPoigneeColonne, 22);
    peintre.setRenderHint(QPainter::Antialiasing);
    peintre.setPen(QPen(actif ? _accent : QColor(0x9E, 0x9E, 0x9E), 1));
    peintre.setBrush(Qt::white);
    // The half-pixel inset puts the 1-pixel outline on pixel centres and keeps it inside the
    // widget.
    peintre.drawRoundedRect(pastille.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    const QIcon grip = Pictogrammes::icone(Pictogramme::poignee, actif ? _accent : ConstantesInterface::couleurGrisFonce());
    grip.paint(&peintre, pastille.adjusted(-2, 1, 2, -1).toRect());
}

void PoigneeColonne::mousePressEvent(QMouseEvent* evenement)
{
    if (evenement->button() != Qt::LeftButton || !_tableau) {
        QWidget::mousePressEvent(evenement);
        return;
    }
    // Global coordinates, because the handle moves during the drag and a position relative to it
    // would shift with each move. From here until the release enGlissement() is true.
    _depart = Depart{largeurColonne(_vue, _tableau, _colonne), evenement->globalPosition().x(), x()};
    update();
}

void PoigneeColonne::mouseMoveEvent(QMouseEvent* evenement)
{
    if (!_depart)
        return;
    // The handle follows the pointer, held at the narrowest width a column may take.
    const qreal ecart = evenement->globalPosition().x() - _depart->xPointeur;
    // From a width of 100 with a minimum of 40, a pointer 80 to the left gives 40, and the handle
    // stops 60 to the left of its start.
    const qreal largeur = qMax(VocabulaireDocument::largeurMinimaleColonne, _depart->largeur + ecart);
    move(_depart->xPoignee + qRound(largeur - _depart->largeur), y());
}

void PoigneeColonne::mouseReleaseEvent(QMouseEvent* evenement)
{
    if (!_depart || evenement->button() != Qt::LeftButton)
        return;
    // The drag ends before the table changes, so a placer call that follows from the change finds
    // the handle free to be moved.
    const Depart depart = *_depart;
    _depart.reset();
    const qreal ecart = evenement->globalPosition().x() - depart.xPointeur;
    // A click, or a shift that rounds to 0, leaves the table alone and puts the handle back, as
    // does a table deleted during the drag.
    if (_tableau && qRound(ecart) != 0)
        OperationsEditeur::definirLargeurColonne(_tableau, _colonne, depart.largeur + ecart);
    else
        move(depart.xPoignee, y());
    update();
}

void PoigneeColonne::keyPressEvent(QKeyEvent* evenement)
{
    const int sens = evenement->key() == Qt::Key_Right ? 1 : evenement->key() == Qt::Key_Left ? -1 : 0;
    // Other keys, and arrows with a modifier, go to the base class, which lets the parent have
    // them.
    if (sens == 0 || !_tableau || evenement->modifiers() != Qt::NoModifier) {
        QWidget::keyPressEvent(evenement);
        return;
    }
    const qreal largeur = largeurColonne(_vue, _tableau, _colonne);
    // With a minimum of 40, Left takes a width of 45 to 40, not 35. A second Left finds the width
    // unchanged and makes no edit.
    const qreal voulue = qMax(VocabulaireDocument::largeurMinimaleColonne, largeur + sens * pasClavier);
    if (voulue != largeur)
        OperationsEditeur::definirLargeurColonne(_tableau, _colonne, voulue);
}

void PoigneeColonne::enterEvent(QEnterEvent* evenement)
{
    QWidget::enterEvent(evenement);
    _survolee = true;
    update();
}

void PoigneeColonne::leaveEvent(QEvent* evenement)
{
    QWidget::leaveEvent(evenement);
    _survolee = false;
    update();
}

// ---- The controls of one table -------------------------------------------------------------

ControlesTableau::ControlesTableau(QTextEdit* vue, const QColor& accent)
    : QObject(vue), _vue(vue), _accent(accent),
      _ajouterColonne(creerBouton(QStringLiteral("editeur.tableau.ajouter_colonne"))),
      _ajouterLigne(creerBouton(QStringLiteral("editeur.tableau.ajouter_ligne")))
{
    // Both add at the end, after the last cell's row or column.
    const auto derniereCellule = [this] {
        // Evaluated at each click, so it follows the table shown at that moment; with no table the
        // cursor is null.
        return _tableau ? _tableau->cellAt(_tableau->rows() - 1, _tableau->columns() - 1).firstCursorPosition()
                        : QTextCursor();
    };
    connect(_ajouterColonne, &QToolButton::clicked, this, [derniereCellule] {
        OperationsEditeur::ajouterColonne(derniereCellule(), true);
    });
    connect(_ajouterLigne, &QToolButton::clicked, this, [derniereCellule] {
        OperationsEditeur::ajouterLigne(derniereCellule(), true);
    });
    QWidget::setTabOrder(_ajouterColonne, _ajouterLigne);
    connect(&Traductions::instance(), &Traductions::langueChangee, this, &ControlesTableau::retraduire);
}

QToolButton* ControlesTableau::creerBouton(const QString& cle)
{
    auto* bouton = new QToolButton(_vue->viewport());
    bouton->setObjectName(cle);
    // The key is kept on the button so that retraduire can look up the tooltip again in the new
    // language.
    bouton->setProperty("cleTooltip", cle);
    bouton->setIcon(Pictogrammes::icone(Pictogramme::ajouter, ConstantesInterface::couleurGrisFonce()));
    bouton->setIconSize(QSize(20, 20));
    bouton->setFixedSize(tailleBouton, tailleBouton);
    bouton->setAutoRaise(true);
    bouton->setFocusPolicy(Qt::TabFocus);
    bouton->setCursor(Qt::PointingHandCursor);
    bouton->setStyleSheet(QStringLiteral("QToolButton { background: white; border: 1px solid #E0E0E0; border-radius: 4px; }"
                                         "QToolButton:hover, QToolButton:focus { border-color: %1; }")
                              .arg(_accent.name()));
    bouton->setToolTip(traduire(cle));
    bouton->setAccessibleName(bouton->toolTip());
    bouton->hide();
    return bouton;
}

void ControlesTableau::retraduire()
{
    for (QToolButton* bouton : {_ajouterColonne, _ajouterLigne}) {
        bouton->setToolTip(traduire(bouton->property("cleTooltip").toString()));
        bouton->setAccessibleName(bouton->toolTip());
    }
}

QList<PoigneeColonne*> ControlesTableau::poignees() const
{
    QList<PoigneeColonne*> visibles;
    // isHidden() reflects hide() and show() on the handle itself, so the answer does not depend on
    // the window being on screen.
    for (PoigneeColonne* poignee : _poignees)
        if (!poignee->isHidden())
            visibles.append(poignee);
    return visibles;
}

bool ControlesTableau::contient(const QPoint& point) const
{
    if (!_tableau)
        return false;
    // The 4 extra pixels cover the gap placer leaves between the table and its buttons: with the
    // frame's right at 300 the button starts at 304 and its zone at 300, so the pointer can cross
    // without leaving the controls.
    for (const QWidget* controle : {static_cast<QWidget*>(_ajouterColonne), static_cast<QWidget*>(_ajouterLigne)})
        if (!controle->isHidden() && controle->geometry().adjusted(-4, -4, 4, 4).contains(point))
            return true;
    for (const PoigneeColonne* poignee : _poignees)
        if (!poignee->isHidden() && poignee->geometry().contains(point))
            return true;
    return false;
}

void ControlesTableau::cacher()
{
    _tableau = nullptr;
    _ajouterColonne->hide();
    _ajouterLigne->hide();
    // A dragged handle stays until its release. It has its own pointer to the table, so clearing
    // _tableau here does not stop the drag.
    for (PoigneeColonne* poignee : std::as_const(_poignees))
        if (!poignee->enGlissement())
            poignee->hide();
}

void ControlesTableau::placer(QTextTable* tableau)
{
    // A table of another document has no position in this view's layout.
    if (!tableau || tableau->document() != _vue->document()) {
        cacher();
        return;
    }
    _tableau = tableau;
    const GeometrieTableau geometrie = geometrieTableau(_vue, tableau);
    const QRect cadre = geometrie.cadre.toAlignedRect();
    const int largeurVue = _vue->viewport()->width();
    // Beside the right edge; inside it when the table takes the whole width.
    int x = cadre.right() + 4;
    // In a viewport 600 wide with the frame's right at 590, the button would end at 620, so it
    // goes to 560 instead.
    if (x + tailleBouton > largeurVue)
        x = cadre.right() - tailleBouton - 4;
    _ajouterColonne->move(x, cadre.center().y() - tailleBouton / 2);
    // Under the bottom edge, in the room the document leaves under every table.
    static_assert(tailleBouton + 2 * 4 <= VocabulaireDocument::margeSousTableau);
    _ajouterLigne->move(cadre.center().x() - tailleBouton / 2, cadre.bottom() + 4);
    _ajouterColonne->show();
    _ajouterLigne->show();
    _ajouterColonne->raise();
    _ajouterLigne->raise();

    // The list grows to the widest table met and does not shrink; handles beyond the current
    // table's columns are hidden below.
    while (_poignees.size() < tableau->columns()) {
        auto* poignee = new PoigneeColonne(_vue, _accent);
        // In the Tab chain after the add buttons, left to right.
        QWidget::setTabOrder(_poignees.isEmpty() ? static_cast<QWidget*>(_ajouterLigne) : _poignees.last(), poignee);
        _poignees.append(poignee);
    }
    for (int colonne = 0; colonne < _poignees.size(); ++colonne) {
        PoigneeColonne* poignee = _poignees.at(colonne);
        // Rebinding or moving this handle would upset the drag, which counts from the column,
        // width and position recorded at the press.
        if (poignee->enGlissement())
            continue;
        if (colonne >= tableau->columns()) {
            poignee->hide();
            continue;
        }
        poignee->definir(tableau, colonne);
        // Centred on the column's right border over the table's full height: a border at 200 puts
        // the handle's left at 194.
        poignee->setGeometry(qRound(geometrie.droite(colonne)) - largeurPoigneeColonne / 2, cadre.top(),
                             largeurPoigneeColonne, cadre.height());
        poignee->show();
        poignee->raise();
    }
}
