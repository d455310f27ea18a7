/*
 * Adds to QTextEdit an accent-coloured caret, a placeholder, a grid over the hovered table, two
 * popup menus and two floating overlays. Mouse moves record the hovered image block and the
 * hovered table; with the text cursor, these decide what the overlays attach to. Caret moves,
 * edits, resizes, scrolls and hover changes do not place the overlays themselves: they start a
 * zero-delay timer that does it once the current event is over. Menu actions hold a copy of the
 * cursor taken when the menu was built, so they act on that spot even if the caret has moved
 * since.
 */
#include "presentation/widgets/editeur_html/vue_editeur_riche.h"

#include "presentation/widgets/editeur_html/controles_tableau.h"
#include "presentation/widgets/editeur_html/document_editeur.h"
#include "presentation/widgets/editeur_html/menu_image_flottant.h"
#include "presentation/widgets/editeur_html/operations_editeur.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/pictogrammes.h"
#include "services/localisation/editeur_riche_localisation.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextTable>
#include <QTimer>

namespace {



// The English wording is what gets looked up in the current localisation, so editing a literal at
// a call site also changes the lookup.
QString texteEditeur(const char* anglais)
{
    return EditeurRicheLocalisation::courante().texte(QString::fromUtf8(anglais));
}

// The name is the English text, passed through texteEditeur only when the menu is built.
struct CouleurFondCelluleEditeur {
    const char* nom;
    QColor couleur;
};

// The background colours of table cells, light enough to read black text on.
const QList<CouleurFondCelluleEditeur>& couleursCellules()
{
    // Built once, on first use. Only colours and untranslated names are kept, so a change of
    // language shows in the next menu.
    static const QList<CouleurFondCelluleEditeur> couleurs{
        {"Gray background", QColor(0xEE, 0xEE, 0xEE)},   {"Brown background", QColor(0xEF, 0xEB, 0xE9)},
        {"Yellow background", QColor(0xFF, 0xF9, 0xC4)}, {"Green background", QColor(0xE8, 0xF5, 0xE9)},
        {"Blue background", QColor(0xE3, 0xF2, 0xFD)},   {"Purple background", QColor(0xF3, 0xE5, 0xF5)},
        {"Pink background", QColor(0xFC, 0xE4, 0xEC)},   {"Red background", QColor(0xFF, 0xEB, 0xEE)}};
    return couleurs;
}

} // namespace

// Both timers are created in the initialiser list, ahead of the calls in the body, because the
// resize and scroll overrides start _placementMenu without a null check.
VueEditeurRiche::VueEditeurRiche(const QColor& accent, QWidget* parent)
    : QTextEdit(parent), _accent(accent), _menuImage(nullptr), _controlesTableau(nullptr), _placementMenu(new QTimer(this)),
      _clignotement(new QTimer(this))
{
    setObjectName(QStringLiteral("vueEditeurRiche"));
    setFrameShape(QFrame::NoFrame);
    // Tab moves to the next widget instead of typing a tab character.
    setTabChangesFocus(true);
    // The page is white with black text whatever the application's theme says.
    QPalette page = palette();
    page.setColor(QPalette::Base, Qt::white);
    page.setColor(QPalette::Text, Qt::black);
    QColor teinte = accent;
    // One fifth opacity lets the black text stay readable through the selection.
    teinte.setAlphaF(0.2);
    page.setColor(QPalette::Highlight, teinte);
    page.setColor(QPalette::HighlightedText, Qt::black);
    setPalette(page);
    QFont police = font();
    police.setPixelSize(16);
    setFont(police);
    // Without tracking, move events come only while a button is held, and hovering an image or a
    // table would go unnoticed.
    viewport()->setMouseTracking(true);
    // The caret is drawn here, in the accent colour, rather than in the text's colour.
    setCursorWidth(0);
    // cursorFlashTime covers a full on-and-off cycle, so each phase lasts half of it: 1000 ms
    // gives a tick every 500. The floor of 100 matters when blinking is turned off and the time is
    // 0, although rallumerCaret does not start the timer then.
    _clignotement->setInterval(qMax(100, QApplication::cursorFlashTime() / 2));
    connect(_clignotement, &QTimer::timeout, this, [this] {
        _caretAllume = !_caretAllume;
        viewport()->update();
    });
    connect(this, &QTextEdit::cursorPositionChanged, this, &VueEditeurRiche::rallumerCaret);
    _menuImage = new MenuImageFlottant(this);
    _controlesTableau = new ControlesTableau(this, accent);
    // Starting a timer that already runs restarts it, so a keystroke that changes the text, the
    // caret and the scroll position leads to a single placement. Both slots then read a layout
    // that has taken in the edit.
    _placementMenu->setSingleShot(true);
    _placementMenu->setInterval(0);
    connect(_placementMenu, &QTimer::timeout, this, &VueEditeurRiche::placerMenuImage);
    connect(_placementMenu, &QTimer::timeout, this, &VueEditeurRiche::placerControlesTableau);
    connect(this, &QTextEdit::cursorPositionChanged, _placementMenu, qOverload<>(&QTimer::start));
    connect(this, &QTextEdit::textChanged, _placementMenu, qOverload<>(&QTimer::start));
    connect(_menuImage, &MenuImageFlottant::fermetureDialogue, _placementMenu, qOverload<>(&QTimer::start));
    // The placeholder follows the caret.
    connect(this, &QTextEdit::cursorPositionChanged, viewport(), qOverload<>(&QWidget::update));
}

// Works from the caret's block only: it must be empty, outside any table, and of a kind that has a
// hint. paintEvent calls this on every repaint, so it must stay cheap and change nothing.
QString VueEditeurRiche::textePlaceholder() const
{
    const QTextCursor curseur = textCursor();
    const QTextBlock bloc = curseur.block();
    // A selection that spans several blocks shows no hint, even when the caret ends in an empty
    // one.
    if (document()->findBlock(curseur.selectionStart()) != document()->findBlock(curseur.selectionEnd()))
        return {};
    // An image or another embedded object counts as one character in the block's text, so such a
    // block is not empty here.
    if (!bloc.text().isEmpty() || VocabulaireDocument::estDansTableau(bloc))
        return {};
    switch (VocabulaireDocument::typeBloc(bloc)) {
    case TypeBloc::paragraphe: return texteEditeur("Enter a / to insert a block, or start typing");
    case TypeBloc::listePuces:
    case TypeBloc::listeNumerotee:
        // A check box item is a list item carrying this extra property, set by the "Checkbox"
        // entry of the block menu.
        return bloc.blockFormat().hasProperty(VocabulaireDocument::caseACocher) ? texteEditeur("To-do")
                                                                                 : texteEditeur("List item");
    default: return {};
    }
}

// Restarting the timer gives a full lit phase after each move, so the caret stays visible while it
// travels. When the system turns blinking off, the timer is left alone and the caret stays lit.
void VueEditeurRiche::rallumerCaret()
{
    _caretAllume = true;
    if (hasFocus() && QApplication::cursorFlashTime() > 0)
        _clignotement->start();
    viewport()->update();
}

// Adds the line's place inside the block to the block's place in the document, then takes off the
// scroll offsets. With a block at 100, a line at 24 within it and a scroll of 60, the caret's top
// is at 64. The result is empty while the block has no laid-out line.
QRectF VueEditeurRiche::rectCaret() const
{
    const QTextCursor curseur = textCursor();
    const QTextBlock bloc = curseur.block();
    const QTextLayout* disposition = bloc.layout();
    if (!disposition || disposition->lineCount() == 0)
        return {};
    const int position = curseur.position() - bloc.position();
    const QTextLine ligne = disposition->lineForTextPosition(position);
    if (!ligne.isValid())
        return {};
    const QRectF rectBloc = document()->documentLayout()->blockBoundingRect(bloc);
    return QRectF(rectBloc.left() + ligne.cursorToX(position), rectBloc.top() + ligne.y(), 2, ligne.height())
        .translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
}

QTextTable* VueEditeurRiche::tableauSurvole() const
{
    return _tableauSurvole.data();
}

// The grid of the hovered table, drawn over the grey one: the outline, the left edge of each
// column and the top edge of each row.
void VueEditeurRiche::peindreGrilleSurvolee(QPainter& peintre)
{
    // The pointer turns null by itself when the table is deleted; the second test drops a table
    // that belongs to a document no longer shown.
    QTextTable* tableau = _tableauSurvole.data();
    if (!tableau || tableau->document() != document())
        return;
    const GeometrieTableau geometrie = geometrieTableau(this, tableau);
    const QRectF& cadre = geometrie.cadre;
    peintre.setPen(QPen(_accent, VocabulaireDocument::largeurBordureTableau));
    peintre.setBrush(Qt::NoBrush);
    peintre.drawRect(cadre);
    // Index 0 is skipped here and for the rows, since the outline already draws the first edge.
    for (int colonne = 1; colonne < geometrie.gauches.size(); ++colonne)
        peintre.drawLine(QPointF(geometrie.gauches[colonne], cadre.top()), QPointF(geometrie.gauches[colonne], cadre.bottom()));
    for (int ligne = 1; ligne < geometrie.hauts.size(); ++ligne)
        peintre.drawLine(QPointF(cadre.left(), geometrie.hauts[ligne]), QPointF(cadre.right(), geometrie.hauts[ligne]));
}

void VueEditeurRiche::paintEvent(QPaintEvent* evenement)
{
    QTextEdit::paintEvent(evenement);
    {
        // This painter lives in its own scope because only one may be active on the viewport at a
        // time, and a second is opened below for the placeholder. Both come after the base class,
        // which would otherwise paint over them.
        QPainter peintre(viewport());
        peindreGrilleSurvolee(peintre);
        if (hasFocus() && _caretAllume && !isReadOnly())
            peintre.fillRect(rectCaret(), _accent);
    }
    const QString placeholder = textePlaceholder();
    if (placeholder.isEmpty())
        return;
    const QTextBlock bloc = textCursor().block();
    const QRectF rect = document()->documentLayout()->blockBoundingRect(bloc).translated(
        -horizontalScrollBar()->value(), -verticalScrollBar()->value());
    const QTextLayout* disposition = bloc.layout();
    // The line's own offset follows the block's indent and alignment; a block not laid out yet
    // falls back to its corner.
    const qreal x = disposition && disposition->lineCount() > 0 ? disposition->lineAt(0).cursorToX(0) : 0;
    const qreal y = disposition && disposition->lineCount() > 0 ? disposition->lineAt(0).y() : 0;
    QPainter peintre(viewport());
    peintre.setPen(QColor(0x9E, 0x9E, 0x9E));
    peintre.setFont(document()->defaultFont());
    const QFontMetricsF mesures(document()->defaultFont());
    // drawText takes a baseline, hence the ascent added to the top of the line. The 2 px on the
    // left leave room for the caret, which is that wide.
    peintre.drawText(QPointF(rect.left() + x + 2, rect.top() + y + mesures.ascent()), placeholder);
}

void VueEditeurRiche::keyPressEvent(QKeyEvent* evenement)
{
    if (evenement->key() == Qt::Key_Escape && evenement->modifiers() == Qt::NoModifier) {
        // Clears the selection and lets the dialog have the key too.
        QTextCursor curseur = textCursor();
        curseur.clearSelection();
        setTextCursor(curseur);
        // An ignored key event goes on to the parent widget.
        evenement->ignore();
        return;
    }
    // These shortcuts are tested before the base class sees the key, and the return keeps it from
    // being handled twice.
    for (const auto& [raccourci, format] : {std::pair{QKeySequence::Bold, FormatTexte::gras},
                                            std::pair{QKeySequence::Italic, FormatTexte::italique},
                                            std::pair{QKeySequence::Underline, FormatTexte::souligne}}) {
        if (evenement->matches(raccourci)) {
            OperationsEditeur::basculerFormat(this, format);
            return;
        }
    }
    // The base class runs first so that the "/" is already in the document when the block is read.
    // The menu opens only if that character is the paragraph's whole text: "/" typed after "a"
    // gives "a/" and no menu.
    QTextEdit::keyPressEvent(evenement);
    if (evenement->text() == QLatin1String("/")) {
        const QTextBlock bloc = textCursor().block();
        if (bloc.text() == QLatin1String("/") && VocabulaireDocument::typeBloc(bloc) == TypeBloc::paragraphe)
            ouvrirMenuBlocs();
    }
}

// Expects the caret in a block whose first character is the "/" just typed, as keyPressEvent has
// checked. The menu is shown without blocking, and the edits happen later, when an entry is
// triggered.
void VueEditeurRiche::ouvrirMenuBlocs()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("menuBlocs"));
    // popup returns at once, so the menu deletes itself on closing; _menuOuvert is a QPointer and
    // goes null with it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QColor gris(0x61, 0x61, 0x61);
    // The "/" typed goes with the choice, in the same edit.
    const QTextCursor barre = [this] {
        QTextCursor c = textCursor();
        c.setPosition(c.block().position());
        c.setPosition(c.block().position() + 1, QTextCursor::KeepAnchor);
        return c;
    }();
    // Wraps an entry's action so that removing the "/" and applying the choice undo as one step.
    // The cursor is captured by value, as the lambda runs after this method has returned.
    const auto choix = [this, menu, barre, gris](Pictogramme icone, const char* texte, std::function<void(QTextCursor&)> action) {
        QAction* a = menu->addAction(Pictogrammes::icone(icone, gris), texteEditeur(texte));
        connect(a, &QAction::triggered, this, [this, barre, action] {
            QTextCursor curseur = barre;
            curseur.beginEditBlock();
            // The selection is read again because the document may have changed while the menu was
            // open; other text is not deleted.
            if (curseur.selectedText() == QLatin1String("/"))
                curseur.removeSelectedText();
            action(curseur);
            curseur.endEditBlock();
            // A fresh cursor on the block puts the caret at its start with no selection.
            setTextCursor(QTextCursor(curseur.block()));
        });
    };
    // Returns the action for a kind and level, both captured by value since it runs later. The
    // cursor is put back at the block's start because the caller then places the caret in the
    // cursor's block.
    const auto type = [](TypeBloc t, int niveau = 0) {
        return [t, niveau](QTextCursor& c) {
            const QTextBlock bloc = c.block();
            VocabulaireDocument::appliquerType(c, bloc, t, niveau);
            c.setPosition(bloc.position());
        };
    };
    choix(Pictogramme::texte, "Text", type(TypeBloc::paragraphe));
    choix(Pictogramme::titre1, "H1", type(TypeBloc::titre, 1));
    choix(Pictogramme::titre2, "H2", type(TypeBloc::titre, 2));
    choix(Pictogramme::titre3, "H3", type(TypeBloc::titre, 3));
    // Delayed to the next pass of the event loop, so that the edit block is closed and the caret
    // is in place before the callback runs. Nothing happens beyond removing the "/" if no callback
    // was given.
    choix(Pictogramme::image, "Image", [this](QTextCursor&) {
        if (_insererImage)
            QTimer::singleShot(0, this, _insererImage);
    });
    choix(Pictogramme::listePuces, "Bulleted List", type(TypeBloc::listePuces));
    choix(Pictogramme::listeNumerotee, "Numbered List", type(TypeBloc::listeNumerotee));
    choix(Pictogramme::caseACocher, "Checkbox", [](QTextCursor& c) {
        const QTextBlock bloc = c.block();
        VocabulaireDocument::appliquerType(c, bloc, TypeBloc::listePuces);
        // The format is read after appliquerType, so that setting it back keeps what the list
        // conversion put there. The marker is Qt's own check box; the property is what
        // textePlaceholder looks for.
        QTextBlockFormat format = c.block().blockFormat();
        format.setMarker(QTextBlockFormat::MarkerType::Unchecked);
        format.setProperty(VocabulaireDocument::caseACocher, true);
        c.setBlockFormat(format);
        c.setPosition(bloc.position());
    });
    choix(Pictogramme::citation, "Quote", type(TypeBloc::citation));
    choix(Pictogramme::separateurHorizontal, "Divider", [](QTextCursor& c) { OperationsEditeur::insererSeparateur(c); });
    choix(Pictogramme::tableau, "Table", [](QTextCursor& c) { OperationsEditeur::insererTable(c); });
    _menuOuvert = menu;
    menu->popup(viewport()->mapToGlobal(cursorRect().bottomLeft()));
}

// Returns null when the cursor is outside a table, which contextMenuEvent takes as the sign to
// show the standard menu. The new menu is a child of the view, but its showing and deletion on
// close are left to the caller.
QMenu* VueEditeurRiche::construireMenuCellule(const QTextCursor& cellule)
{
    if (!cellule.currentTable())
        return nullptr;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("menuCellule"));
    const QColor gris(0x61, 0x61, 0x61);
    // The cell's cursor is captured by copy: a right click does not have to move the caret, and
    // the action still reaches the cell clicked.
    const auto choix = [this, menu, cellule, gris](Pictogramme icone, const char* texte, std::function<void(QTextCursor)> action) {
        QAction* a = menu->addAction(Pictogrammes::icone(icone, gris), texteEditeur(texte));
        connect(a, &QAction::triggered, this, [cellule, action] { action(cellule); });
    };
    choix(Pictogramme::ajouter, "Add before", [](QTextCursor c) { OperationsEditeur::ajouterLigne(c, false); });
    choix(Pictogramme::ajouter, "Add after", [](QTextCursor c) { OperationsEditeur::ajouterLigne(c, true); });
    choix(Pictogramme::supprimer, "Remove", &OperationsEditeur::supprimerLigne);
    choix(Pictogramme::cloner, "Duplicate", &OperationsEditeur::dupliquerLigne);
    QMenu* couleurs = menu->addMenu(Pictogrammes::icone(Pictogramme::couleurFond, gris), texteEditeur("Background Color"));
    for (const CouleurFondCelluleEditeur& c : couleursCellules()) {
        // A plain square of the colour serves as the entry's icon.
        QPixmap carre(16, 16);
        carre.fill(c.couleur);
        QAction* a = couleurs->addAction(QIcon(carre), texteEditeur(c.nom));
        const QColor couleur = c.couleur;
        connect(a, &QAction::triggered, this, [cellule, couleur] { OperationsEditeur::colorerCellule(cellule, couleur); });
    }
    choix(Pictogramme::effacerFormat, "Clear Content", &OperationsEditeur::effacerCellule);
    menu->addSeparator();
    // The same texts, on the cell's column.
    QMenu* colonne = menu->addMenu(Pictogrammes::icone(Pictogramme::colonnes, gris), traduire(QStringLiteral("editeur.menu_colonne")));
    colonne->setObjectName(QStringLiteral("menuColonne"));
    // The explicit std::function gives the three tuples one common type; lambdas and a function
    // pointer would each have their own, and the braced list would not compile.
    for (const auto& [icone, texte, action] :
         {std::tuple{Pictogramme::ajouter, "Add before", std::function<void(QTextCursor)>([](QTextCursor c) { OperationsEditeur::ajouterColonne(c, false); })},
          std::tuple{Pictogramme::ajouter, "Add after", std::function<void(QTextCursor)>([](QTextCursor c) { OperationsEditeur::ajouterColonne(c, true); })},
          std::tuple{Pictogramme::supprimer, "Remove", std::function<void(QTextCursor)>(&OperationsEditeur::supprimerColonne)}}) {
        QAction* a = colonne->addAction(Pictogrammes::icone(icone, gris), texteEditeur(texte));
        // The init-capture copies the structured binding, which a C++17 lambda cannot capture by
        // name.
        connect(a, &QAction::triggered, this, [cellule, action = action] { action(cellule); });
    }
    return menu;
}

void VueEditeurRiche::contextMenuEvent(QContextMenuEvent* evenement)
{
    // The menu key concerns the caret's cell, wherever the pointer happens to be; a click concerns
    // the cell under the pointer.
    QTextCursor cellule = evenement->reason() == QContextMenuEvent::Keyboard ? textCursor()
                                                                               : cursorForPosition(evenement->pos());
    QMenu* menu = construireMenuCellule(cellule);
    if (!menu) {
        QTextEdit::contextMenuEvent(evenement);
        return;
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    _menuOuvert = menu;
    menu->popup(evenement->globalPos());
}

// Takes the position from the layout and the size from DocumentEditeur, so the view must hold a
// document of that class. Any missing piece gives an empty rectangle, which callers read as "no
// image here".
QRectF VueEditeurRiche::rectImage(const QTextBlock& bloc) const
{
    const auto position = VocabulaireDocument::positionImage(bloc);
    const auto* document = qobject_cast<const DocumentEditeur*>(this->document());
    const QTextLayout* disposition = bloc.layout();
    if (!position || !document || !disposition || disposition->lineCount() == 0)
        return {};
    QTextCursor curseur(bloc);
    // charFormat describes the character before the cursor, so the cursor goes just after the
    // image: for an image at 40 it stands at 41.
    curseur.setPosition(*position + 1);
    const QSizeF taille = document->tailleImage(curseur.charFormat());
    const QRectF rectBloc = document->documentLayout()->blockBoundingRect(bloc);
    const QTextLine ligne = disposition->lineAt(0);
    return QRectF(rectBloc.left() + ligne.cursorToX(0), rectBloc.top() + ligne.y(), taille.width(), taille.height())
        .translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
}

// Picks the image in order of priority: the one the menu is forced to keep, then the hovered one,
// then the one holding the caret.
void VueEditeurRiche::placerMenuImage()
{
    QTextCursor image;
    if (_menuImage->estForce()) {
        image = _menuImage->image();
    } else {
        // The stored number may point to another block after an edit, so the block is checked
        // again for an image.
        const QTextBlock survole = document()->findBlockByNumber(_blocSurvole);
        if (_blocSurvole >= 0 && survole.isValid() && VocabulaireDocument::positionImage(survole))
            image = QTextCursor(survole);
        else if (VocabulaireDocument::positionImage(textCursor().block()))
            image = QTextCursor(textCursor().block());
    }
    const QRectF rect = image.isNull() ? QRectF() : rectImage(image.block());
    if (rect.isEmpty()) {
        _menuImage->hide();
        return;
    }
    _menuImage->definirImage(image);
    _menuImage->adjustSize();
    // The menu sits 8 px inside the image's top right corner: with a right edge at 400 and a menu
    // 120 wide, it starts at 272. adjustSize comes first because the width is used here.
    _menuImage->move(qRound(rect.right()) - 8 - _menuImage->width(), qRound(rect.top()) + 8);
    _menuImage->show();
    _menuImage->raise();
}

// The hovered table wins over the one holding the caret. With neither, placer receives a null
// pointer.
void VueEditeurRiche::placerControlesTableau()
{
    QTextTable* tableau = _tableauSurvole.data();
    if (!tableau)
        tableau = textCursor().currentTable();
    // A nested table's controls are those of the table the page holds.
    while (tableau && tableau->parentFrame() && qobject_cast<QTextTable*>(tableau->parentFrame()))
        tableau = qobject_cast<QTextTable*>(tableau->parentFrame());
    _controlesTableau->placer(tableau);
}

void VueEditeurRiche::mouseMoveEvent(QMouseEvent* evenement)
{
    QTextEdit::mouseMoveEvent(evenement);
    int survole = -1;
    // cursorForPosition gives the nearest text position even when the pointer is far from it, so
    // the rectangle must be tested too. For a block without an image that rectangle has no width
    // and contains no point.
    const QTextBlock bloc = cursorForPosition(evenement->position().toPoint()).block();
    if (rectImage(bloc).adjusted(0, 0, 0, 4).contains(evenement->position()))
        survole = bloc.blockNumber();
    else if (_menuImage->isVisible() && _menuImage->geometry().contains(evenement->position().toPoint()))
        survole = _blocSurvole;
    // Only a change of block starts a placement, not every pixel of movement. While the pointer is
    // over the menu the block stays the same, so the menu does not close under it.
    if (survole != _blocSurvole) {
        _blocSurvole = survole;
        _placementMenu->start();
    }
    QTextTable* tableau = nullptr;
    const QPoint point = evenement->position().toPoint();
    // The table stays hovered while the pointer goes to its add buttons, beside and under it.
    const int marge = ControlesTableau::tailleBouton + 8;
    // Only tables directly in the page are tried; a pointer inside a nested table counts for the
    // outer one. The loop does not stop at the first match, so where two enlarged frames overlap,
    // the later table in the list is taken.
    for (QTextFrame* cadre : document()->rootFrame()->childFrames()) {
        auto* candidat = qobject_cast<QTextTable*>(cadre);
        if (candidat && geometrieTableau(this, candidat).cadre.adjusted(0, 0, marge, marge).contains(point))
            tableau = candidat;
    }
    // Covers controls that lie beyond the margin added above.
    if (!tableau && _controlesTableau->contient(point))
        tableau = _controlesTableau->tableau();
    if (tableau != _tableauSurvole.data()) {
        _tableauSurvole = tableau;
        viewport()->update();
        _placementMenu->start();
    }
}

bool VueEditeurRiche::viewportEvent(QEvent* evenement)
{
    // When the pointer leaves the viewport no further move event comes, so the hover must be ended
    // here or the grid would stay drawn.
    if (evenement->type() == QEvent::Leave && _tableauSurvole) {
        _tableauSurvole = nullptr;
        viewport()->update();
        _placementMenu->start();
    }
    return QTextEdit::viewportEvent(evenement);
}

void VueEditeurRiche::focusInEvent(QFocusEvent* evenement)
{
    QTextEdit::focusInEvent(evenement);
    rallumerCaret();
}

void VueEditeurRiche::focusOutEvent(QFocusEvent* evenement)
{
    QTextEdit::focusOutEvent(evenement);
    // paintEvent draws no caret without focus; the repaint erases the one still on screen.
    _clignotement->stop();
    viewport()->update();
}

void VueEditeurRiche::resizeEvent(QResizeEvent* evenement)
{
    QTextEdit::resizeEvent(evenement);
    _placementMenu->start();
}

void VueEditeurRiche::scrollContentsBy(int dx, int dy)
{
    // The base class moves the content first; the overlays are then placed from the new scroll
    // values.
    QTextEdit::scrollContentsBy(dx, dy);
    _placementMenu->start();
}

// Must accept the same formats as insertFromMimeData copies; a clipboard holding only an image is
// refused.
bool VueEditeurRiche::canInsertFromMimeData(const QMimeData* source) const
{
    return source->hasHtml() || source->hasText();
}

void VueEditeurRiche::insertFromMimeData(const QMimeData* source)
{
    // Only markup and text: pasted image data would need a file of its own, which a description
    // cannot point to.
    QMimeData texte;
    if (source->hasHtml())
        texte.setHtml(source->html());
    if (source->hasText())
        texte.setText(source->text());
    // The base class chooses between the two formats. The local object only has to last for this
    // call.
    QTextEdit::insertFromMimeData(&texte);
}
