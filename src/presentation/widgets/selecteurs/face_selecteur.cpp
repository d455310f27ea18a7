/*
 * Paints a compact button with an icon, a short text and an optional arrow, and runs the menu it
 * may open. The layout and the painting both take their measures from taille(), so the box drawn
 * matches the room asked for. Clicks and opening keys meet in _basculerMenu(), which fills a new
 * QMenu and keeps it in _menu until it hides. That pointer is the open state: it decides between
 * opening and closing, and paintEvent() reads it for the arrow's direction.
 */
#include "presentation/widgets/selecteurs/face_selecteur.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int hauteurFace = 32;
constexpr int margeFace = 8;
constexpr int taillePictogrammeFace = 18;
constexpr int espaceFace = 4;

const QColor couleurFondFace(0xF5, 0xF5, 0xF5);
const QColor couleurBordFace(0xE0, 0xE0, 0xE0);
const QColor couleurFocusFace(0x32, 0x82, 0xDC);
const QColor couleurEncreFace(0x61, 0x61, 0x61);

// Measuring and drawing both get their font here, so an enlarged text is also measured enlarged:
// 10 points become 13 in both places.
QFont policeTexteFace(const QFont& police, const ContenuFace& contenu)
{
    QFont resultat = police;
    if (contenu.texteAgrandi)
        resultat.setPointSizeF(resultat.pointSizeF() * 1.3);
    return resultat;
}

} // namespace

FaceSelecteur::FaceSelecteur(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { _basculerMenu(false); });
}

void FaceSelecteur::definirContenu(const ContenuFace& contenu)
{
    _contenu = contenu;
    setText(contenu.texte);
    // The size policy is fixed, so the layout follows a longer or shorter text only once told that
    // the hint changed; update() covers a new content of the same size.
    updateGeometry();
    update();
}

void FaceSelecteur::definirDescription(const QString& description)
{
    setAccessibleName(description);
    // Escaped inside a paragraph: a tooltip would take a shop's "<b>" for markup.
    setToolTip(description.isEmpty() ? QString() : QStringLiteral("<p>%1</p>").arg(description.toHtmlEscaped()));
}

void FaceSelecteur::definirMenu(std::function<void(QMenu*)> remplir, Qt::Alignment alignement)
{
    _remplir = std::move(remplir);
    _alignement = alignement;
    // An empty function turns the face back into a chip, so focus and cursor are set both ways.
    setFocusPolicy(_remplir ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(_remplir ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QSize FaceSelecteur::sizeHint() const
{
    return taille(_contenu, font());
}

QSize FaceSelecteur::taille(const ContenuFace& contenu, const QFont& police)
{
    const QFontMetrics mesures(policeTexteFace(police, contenu));
    // The advance is rounded: a little room keeps the text whole.
    int largeur = margeFace + taillePictogrammeFace + espaceFace + mesures.horizontalAdvance(contenu.texte) + 2 + margeFace;
    // A text 20 pixels wide gives 8 + 18 + 4 + 20 + 2 + 8 = 60, and 78 with the arrow. dessiner()
    // lays out the same parts, so a change here needs its match there.
    if (contenu.fleche)
        largeur += taillePictogrammeFace;
    return {largeur, hauteurFace};
}

void FaceSelecteur::dessiner(QPainter& peintre, const QRect& cadre, const ContenuFace& contenu, const QFont& police,
                             bool menuOuvert, bool focus)
{
    // The painter may belong to a caller with more to draw, so its pen, font and hints are put
    // back at the end.
    peintre.save();
    peintre.setRenderHint(QPainter::Antialiasing);
    const QSize voulue = taille(contenu, police);
    // A frame smaller than the wanted size shrinks the box, a larger one leaves it at that size,
    // centred.
    QRect boite(cadre.topLeft(), QSize(qMin(voulue.width(), cadre.width()), qMin(voulue.height(), cadre.height())));
    boite.moveCenter(cadre.center());
    QPainterPath contour;
    // The half-pixel inset puts the centre of a 1-pixel line in the middle of a pixel; on whole
    // coordinates antialiasing would spread it over two.
    contour.addRoundedRect(QRectF(boite).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    peintre.fillPath(contour, couleurFondFace);
    peintre.setPen(QPen(focus ? couleurFocusFace : couleurBordFace, focus ? 1.5 : 1));
    peintre.drawPath(contour);

    int x = boite.left() + margeFace;
    const int yPictogramme = boite.top() + (boite.height() - taillePictogrammeFace) / 2;
    Pictogrammes::icone(contenu.icone, couleurEncreFace)
        .paint(&peintre, QRect(x, yPictogramme, taillePictogrammeFace, taillePictogrammeFace));
    x += taillePictogrammeFace + espaceFace;
    // QRect::right() is the last pixel inside the box, hence the + 1 below. In a box 78 wide
    // starting at 0, right is 77, droite 51 and x 30: the text gets 22 pixels and the arrow starts
    // at 52.
    const int droite = boite.right() - margeFace - (contenu.fleche ? taillePictogrammeFace : 0);
    peintre.setFont(policeTexteFace(police, contenu));
    peintre.setPen(couleurEncreFace);
    // A very narrow frame would make the width negative; at 0 the text simply has no room.
    const QRect zoneTexte(x, boite.top(), qMax(0, droite - x + 1), boite.height());
    peintre.drawText(zoneTexte, Qt::AlignVCenter | Qt::AlignLeft,
                     peintre.fontMetrics().elidedText(contenu.texte, Qt::ElideRight, zoneTexte.width()));
    if (contenu.fleche)
        Pictogrammes::icone(menuOuvert ? Pictogramme::flecheHaut : Pictogramme::flecheBas, couleurEncreFace)
            .paint(&peintre, QRect(droite + 1, yPictogramme, taillePictogrammeFace, taillePictogrammeFace));
    peintre.restore();
}

void FaceSelecteur::paintEvent(QPaintEvent*)
{
    QPainter peintre(this);
    dessiner(peintre, rect(), _contenu, font(), _menu != nullptr, hasFocus());
}

void FaceSelecteur::keyPressEvent(QKeyEvent* evenement)
{
    if (_remplir && (evenement->key() == Qt::Key_Return || evenement->key() == Qt::Key_Enter ||
                     evenement->key() == Qt::Key_Down || evenement->key() == Qt::Key_Space)) {
        // Returning here keeps Space from the base class, which would take it as a button press
        // and click on release.
        _basculerMenu(true);
        return;
    }
    QAbstractButton::keyPressEvent(evenement);
}

bool FaceSelecteur::eventFilter(QObject* objet, QEvent* evenement)
{
    // A press on the face closes the open menu; it must not reach the face again and reopen it.
    if (objet == _menu && evenement->type() == QEvent::MouseButtonPress) {
        // An open popup receives the presses made outside it, in its own coordinates, so the point
        // goes through global ones to be compared with the face. The event is still passed on, as
        // the menu needs it to close.
        const auto* souris = static_cast<QMouseEvent*>(evenement);
        if (rect().contains(mapFromGlobal(souris->globalPosition().toPoint())))
            _menu->setAttribute(Qt::WA_NoMouseReplay);
    }
    return QAbstractButton::eventFilter(objet, evenement);
}

void FaceSelecteur::_basculerMenu(bool parClavier)
{
    if (!_remplir)
        return;
    if (_menu) {
        _menu->close();
        return;
    }
    auto* menu = new QMenu(this);
    _remplir(menu);
    // A menu without entries is never shown, so aboutToHide would not come to delete it; it goes
    // at once and _menu stays null.
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    _menu = menu;
    menu->installEventFilter(this);
    // The signal comes while the menu still runs its own code, hence deleteLater(). _menu is
    // cleared right away, so the next click opens a new menu instead of closing the dying one.
    connect(menu, &QMenu::aboutToHide, this, [this, menu] {
        menu->deleteLater();
        if (_menu == menu)
            _menu = nullptr;
        update();
    });
    const QSize tailleMenu = menu->sizeHint();
    // A face 60 wide with a menu 200 wide gives x = -140, which lines up their right edges.
    const int x = (_alignement & Qt::AlignRight) ? width() - tailleMenu.width() : 0;
    menu->popup(mapToGlobal(QPoint(x, height())));
    // popup() returns at once, so the first usable entry can be made active for the arrow keys;
    // after a mouse click none is.
    if (parClavier) {
        for (QAction* action : menu->actions()) {
            if (action->isEnabled() && !action->isSeparator()) {
                menu->setActiveAction(action);
                break;
            }
        }
    }
    update();
}

QString texteEntreeMenu(const QString& texte, const QFont& police, int largeur)
{
    // The cut comes before the doubling: the other way round, the added "&" would count in the
    // width and a pair could be split. "A & B" becomes "A && B".
    QString resultat = largeur > 0 ? QFontMetrics(police).elidedText(texte, Qt::ElideRight, largeur) : texte;
    resultat.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return resultat;
}
