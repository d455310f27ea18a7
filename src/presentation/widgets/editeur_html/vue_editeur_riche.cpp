#include "presentation/widgets/editeur_html/vue_editeur_riche.h"

#include "presentation/widgets/editeur_html/document_editeur.h"
#include "presentation/widgets/editeur_html/menu_image_flottant.h"
#include "presentation/widgets/editeur_html/operations_editeur.h"
#include "presentation/widgets/pictogrammes.h"
#include "services/localisation/editeur_riche_localisation.h"

#include <QAbstractTextDocumentLayout>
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



QString texteEditeur(const char* anglais)
{
    return EditeurRicheLocalisation::courante().texte(QString::fromUtf8(anglais));
}

struct CouleurFondCelluleEditeur {
    const char* nom;
    QColor couleur;
};

// The background colours of table cells, light enough to read black text on.
const QList<CouleurFondCelluleEditeur>& couleursCellules()
{
    static const QList<CouleurFondCelluleEditeur> couleurs{
        {"Gray background", QColor(0xEE, 0xEE, 0xEE)},   {"Brown background", QColor(0xEF, 0xEB, 0xE9)},
        {"Yellow background", QColor(0xFF, 0xF9, 0xC4)}, {"Green background", QColor(0xE8, 0xF5, 0xE9)},
        {"Blue background", QColor(0xE3, 0xF2, 0xFD)},   {"Purple background", QColor(0xF3, 0xE5, 0xF5)},
        {"Pink background", QColor(0xFC, 0xE4, 0xEC)},   {"Red background", QColor(0xFF, 0xEB, 0xEE)}};
    return couleurs;
}

} // namespace

VueEditeurRiche::VueEditeurRiche(const QColor& accent, QWidget* parent)
    : QTextEdit(parent), _accent(accent), _menuImage(nullptr), _placementMenu(new QTimer(this))
{
    setObjectName(QStringLiteral("vueEditeurRiche"));
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(true);
    QPalette page = palette();
    page.setColor(QPalette::Base, Qt::white);
    page.setColor(QPalette::Text, Qt::black);
    QColor teinte = accent;
    teinte.setAlphaF(0.2);
    page.setColor(QPalette::Highlight, teinte);
    page.setColor(QPalette::HighlightedText, Qt::black);
    setPalette(page);
    QFont police = font();
    police.setPixelSize(16);
    setFont(police);
    viewport()->setMouseTracking(true);
    _menuImage = new MenuImageFlottant(this);
    _placementMenu->setSingleShot(true);
    _placementMenu->setInterval(0);
    connect(_placementMenu, &QTimer::timeout, this, &VueEditeurRiche::placerMenuImage);
    connect(this, &QTextEdit::cursorPositionChanged, _placementMenu, qOverload<>(&QTimer::start));
    connect(this, &QTextEdit::textChanged, _placementMenu, qOverload<>(&QTimer::start));
    connect(_menuImage, &MenuImageFlottant::fermetureDialogue, _placementMenu, qOverload<>(&QTimer::start));
    // The placeholder follows the caret.
    connect(this, &QTextEdit::cursorPositionChanged, viewport(), qOverload<>(&QWidget::update));
}

QString VueEditeurRiche::textePlaceholder() const
{
    const QTextCursor curseur = textCursor();
    const QTextBlock bloc = curseur.block();
    if (document()->findBlock(curseur.selectionStart()) != document()->findBlock(curseur.selectionEnd()))
        return {};
    if (!bloc.text().isEmpty() || VocabulaireDocument::estDansTableau(bloc))
        return {};
    switch (VocabulaireDocument::typeBloc(bloc)) {
    case TypeBloc::paragraphe: return texteEditeur("Enter a / to insert a block, or start typing");
    case TypeBloc::listePuces:
    case TypeBloc::listeNumerotee:
        return bloc.blockFormat().hasProperty(VocabulaireDocument::caseACocher) ? texteEditeur("To-do")
                                                                                 : texteEditeur("List item");
    default: return {};
    }
}

void VueEditeurRiche::paintEvent(QPaintEvent* evenement)
{
    QTextEdit::paintEvent(evenement);
    const QString placeholder = textePlaceholder();
    if (placeholder.isEmpty())
        return;
    const QTextBlock bloc = textCursor().block();
    const QRectF rect = document()->documentLayout()->blockBoundingRect(bloc).translated(
        -horizontalScrollBar()->value(), -verticalScrollBar()->value());
    const QTextLayout* disposition = bloc.layout();
    const qreal x = disposition && disposition->lineCount() > 0 ? disposition->lineAt(0).cursorToX(0) : 0;
    const qreal y = disposition && disposition->lineCount() > 0 ? disposition->lineAt(0).y() : 0;
    QPainter peintre(viewport());
    peintre.setPen(QColor(0x9E, 0x9E, 0x9E));
    peintre.setFont(document()->defaultFont());
    const QFontMetricsF mesures(document()->defaultFont());
    peintre.drawText(QPointF(rect.left() + x + 2, rect.top() + y + mesures.ascent()), placeholder);
}

void VueEditeurRiche::keyPressEvent(QKeyEvent* evenement)
{
    if (evenement->key() == Qt::Key_Escape && evenement->modifiers() == Qt::NoModifier) {
        // Clears the selection and lets the dialog have the key too.
        QTextCursor curseur = textCursor();
        curseur.clearSelection();
        setTextCursor(curseur);
        evenement->ignore();
        return;
    }
    for (const auto& [raccourci, format] : {std::pair{QKeySequence::Bold, FormatTexte::gras},
                                            std::pair{QKeySequence::Italic, FormatTexte::italique},
                                            std::pair{QKeySequence::Underline, FormatTexte::souligne}}) {
        if (evenement->matches(raccourci)) {
            OperationsEditeur::basculerFormat(this, format);
            return;
        }
    }
    QTextEdit::keyPressEvent(evenement);
    if (evenement->text() == QLatin1String("/")) {
        const QTextBlock bloc = textCursor().block();
        if (bloc.text() == QLatin1String("/") && VocabulaireDocument::typeBloc(bloc) == TypeBloc::paragraphe)
            ouvrirMenuBlocs();
    }
}

void VueEditeurRiche::ouvrirMenuBlocs()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("menuBlocs"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QColor gris(0x61, 0x61, 0x61);
    // The "/" typed goes with the choice, in the same edit.
    const QTextCursor barre = [this] {
        QTextCursor c = textCursor();
        c.setPosition(c.block().position());
        c.setPosition(c.block().position() + 1, QTextCursor::KeepAnchor);
        return c;
    }();
    const auto choix = [this, menu, barre, gris](Pictogramme icone, const char* texte, std::function<void(QTextCursor&)> action) {
        QAction* a = menu->addAction(Pictogrammes::icone(icone, gris), texteEditeur(texte));
        connect(a, &QAction::triggered, this, [this, barre, action] {
            QTextCursor curseur = barre;
            curseur.beginEditBlock();
            if (curseur.selectedText() == QLatin1String("/"))
                curseur.removeSelectedText();
            action(curseur);
            curseur.endEditBlock();
            setTextCursor(QTextCursor(curseur.block()));
        });
    };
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
    choix(Pictogramme::image, "Image", [this](QTextCursor&) {
        if (_insererImage)
            QTimer::singleShot(0, this, _insererImage);
    });
    choix(Pictogramme::listePuces, "Bulleted List", type(TypeBloc::listePuces));
    choix(Pictogramme::listeNumerotee, "Numbered List", type(TypeBloc::listeNumerotee));
    choix(Pictogramme::caseACocher, "Checkbox", [](QTextCursor& c) {
        const QTextBlock bloc = c.block();
        VocabulaireDocument::appliquerType(c, bloc, TypeBloc::listePuces);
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

QMenu* VueEditeurRiche::construireMenuCellule(const QTextCursor& cellule)
{
    if (!cellule.currentTable())
        return nullptr;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("menuCellule"));
    const QColor gris(0x61, 0x61, 0x61);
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
        QPixmap carre(16, 16);
        carre.fill(c.couleur);
        QAction* a = couleurs->addAction(QIcon(carre), texteEditeur(c.nom));
        const QColor couleur = c.couleur;
        connect(a, &QAction::triggered, this, [cellule, couleur] { OperationsEditeur::colorerCellule(cellule, couleur); });
    }
    choix(Pictogramme::effacerFormat, "Clear Content", &OperationsEditeur::effacerCellule);
    return menu;
}

void VueEditeurRiche::contextMenuEvent(QContextMenuEvent* evenement)
{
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

QRectF VueEditeurRiche::rectImage(const QTextBlock& bloc) const
{
    const auto position = VocabulaireDocument::positionImage(bloc);
    const auto* document = qobject_cast<const DocumentEditeur*>(this->document());
    const QTextLayout* disposition = bloc.layout();
    if (!position || !document || !disposition || disposition->lineCount() == 0)
        return {};
    QTextCursor curseur(bloc);
    curseur.setPosition(*position + 1);
    const QSizeF taille = document->tailleImage(curseur.charFormat());
    const QRectF rectBloc = document->documentLayout()->blockBoundingRect(bloc);
    const QTextLine ligne = disposition->lineAt(0);
    return QRectF(rectBloc.left() + ligne.cursorToX(0), rectBloc.top() + ligne.y(), taille.width(), taille.height())
        .translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
}

void VueEditeurRiche::placerMenuImage()
{
    QTextCursor image;
    if (_menuImage->estForce()) {
        image = _menuImage->image();
    } else {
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
    _menuImage->move(qRound(rect.right()) - 8 - _menuImage->width(), qRound(rect.top()) + 8);
    _menuImage->show();
    _menuImage->raise();
}

void VueEditeurRiche::mouseMoveEvent(QMouseEvent* evenement)
{
    QTextEdit::mouseMoveEvent(evenement);
    int survole = -1;
    const QTextBlock bloc = cursorForPosition(evenement->position().toPoint()).block();
    if (rectImage(bloc).adjusted(0, 0, 0, 4).contains(evenement->position()))
        survole = bloc.blockNumber();
    else if (_menuImage->isVisible() && _menuImage->geometry().contains(evenement->position().toPoint()))
        survole = _blocSurvole;
    if (survole != _blocSurvole) {
        _blocSurvole = survole;
        _placementMenu->start();
    }
}

void VueEditeurRiche::resizeEvent(QResizeEvent* evenement)
{
    QTextEdit::resizeEvent(evenement);
    _placementMenu->start();
}

void VueEditeurRiche::scrollContentsBy(int dx, int dy)
{
    QTextEdit::scrollContentsBy(dx, dy);
    _placementMenu->start();
}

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
    QTextEdit::insertFromMimeData(&texte);
}
