/*
 * Keeps two complete versions of the menu, one row and two rows, as overlapping children, and
 * shows the one that suits the window's width. Each resize compares that width with a threshold;
 * when the answer changes, _appliquerDisposition animates the band's height in parallel with a
 * fade and slide between the two contents. The first answer is applied without animation. The
 * buttons of both versions are in one list, so the current section is marked in the hidden version
 * too, and a click on either set reaches the same callback.
 */
#include "presentation/widgets/menu/menu_horizontal.h"

#include "presentation/widgets/menu/bouton_section.h"
#include "presentation/widgets/menu/selecteur_langue.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QResizeEvent>

namespace {

const QColor bleuMenuHorizontal(0x32, 0x82, 0xDC);

// The five columns of the two-row layout, top cell first; the waiting list sits over the
// language selector.
const QList<std::pair<SectionMenu, std::optional<SectionMenu>>> colonnesMenuDeuxRangees{
    {SectionMenu::serveurs, SectionMenu::configuration},
    {SectionMenu::marques, SectionMenu::fournisseurs},
    {SectionMenu::categories, SectionMenu::produits},
    {SectionMenu::attributs, SectionMenu::caracteristiques},
    {SectionMenu::listeAttente, std::nullopt},
};

// Returns the content's opacity effect, installing one if it has none. The widget owns its effect,
// and installing another or a null one deletes it, so no pointer to it may be kept past that.
QGraphicsOpacityEffect* opaciteContenuMenu(QWidget* contenu)
{
    auto* effet = qobject_cast<QGraphicsOpacityEffect*>(contenu->graphicsEffect());
    if (!effet) {
        effet = new QGraphicsOpacityEffect(contenu);
        contenu->setGraphicsEffect(effet);
    }
    return effet;
}

} // namespace

MenuHorizontal::MenuHorizontal(SectionMenu sectionActuelle, std::function<void(SectionMenu)> surSection, QWidget* parent)
    : QWidget(parent),
      _surSection(std::move(surSection)),
      _animationHauteur(new QPropertyAnimation(this, "hauteurBande", this)),
      _animationDisposition(new QParallelAnimationGroup(this))
{
    setFixedHeight(hauteurUneRangee);
    // Qt no longer clears the background before painting, so paintEvent has to fill the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    _animationHauteur->setDuration(dureeAnimationMs);
    _animationHauteur->setEasingCurve(QEasingCurve::InOutCubic);
    // The one-row content first: the keyboard goes through the buttons in menu order.
    _contenuUneRangee = _construireUneRangee();
    _contenuDeuxRangees = _construireDeuxRangees();
    _contenuDeuxRangees->hide();
    // Must follow the building of both contents, since it goes through the list that
    // _construireBouton fills.
    definirSectionActuelle(sectionActuelle);
}

// Creates a button in the sizes of the requested layout and records it for definirSectionActuelle.
// It has no parent yet: the layout it is added to gives it one. An empty callback makes clicks do
// nothing.
BoutonSection* MenuHorizontal::_construireBouton(SectionMenu section, bool uneRangee)
{
    auto* bouton = new BoutonSection(section, uneRangee ? BoutonSection::gabaritUneRangee : BoutonSection::gabaritDeuxRangees);
    connect(bouton, &QAbstractButton::clicked, this, [this, section] {
        if (_surSection)
            _surSection(section);
    });
    _boutons.append(bouton);
    return bouton;
}

QWidget* MenuHorizontal::_construireUneRangee()
{
    auto* contenu = new QWidget(this);
    auto* rangee = new QHBoxLayout(contenu);
    rangee->setContentsMargins(1, 4, 0, 4);
    rangee->setSpacing(2);
    // No stretch factor: each button gets its whole label first, then an equal share of what
    // is left (a stretch factor would share the whole width equally and cut the long labels).
    for (const SectionMenu section : valeursEnum<SectionMenu>())
        rangee->addWidget(_construireBouton(section, true));
    rangee->addSpacing(14);
    rangee->addWidget(new SelecteurLangueWidget, 0, Qt::AlignVCenter);
    rangee->addSpacing(14);
    return contenu;
}

QWidget* MenuHorizontal::_construireDeuxRangees()
{
    auto* contenu = new QWidget(this);
    auto* grille = new QGridLayout(contenu);
    grille->setContentsMargins(2, 4, 2, 4);
    grille->setHorizontalSpacing(2);
    grille->setVerticalSpacing(2);
    for (int colonne = 0; colonne < colonnesMenuDeuxRangees.size(); ++colonne) {
        const auto& [haut, bas] = colonnesMenuDeuxRangees.at(colonne);
        // The same stretch for each column shares the width evenly, unlike the one-row layout,
        // where the labels decide first.
        grille->setColumnStretch(colonne, 1);
        grille->addWidget(_construireBouton(haut, false), 0, colonne);
        if (bas)
            grille->addWidget(_construireBouton(*bas, false), 1, colonne);
        else
            grille->addWidget(new SelecteurLangueColonneWidget, 1, colonne);
    }
    return contenu;
}

void MenuHorizontal::definirSectionActuelle(SectionMenu section)
{
    for (BoutonSection* bouton : std::as_const(_boutons))
        bouton->definirActuel(bouton->section() == section);
}

void MenuHorizontal::resizeEvent(QResizeEvent* evenement)
{
    QWidget::resizeEvent(evenement);
    // While a transition runs, the slide is moving the new content; setting geometries here would
    // throw it back to the top. The end of the transition catches up with the size.
    if (_animationDisposition->state() != QAbstractAnimation::Running) {
        _contenuUneRangee->setGeometry(rect());
        _contenuDeuxRangees->setGeometry(rect());
    }
    // The top-level window's width decides, not the band's own.
    _appliquerDisposition(window()->width() >= largeurUneRangee);
}

void MenuHorizontal::_appliquerDisposition(bool uneRangee)
{
    // An optional without a value differs from both true and false, so the first call always
    // passes. Later resizes on the same side of the threshold stop here and do not restart a
    // running transition.
    if (_uneRangee == uneRangee)
        return;
    const bool premiere = !_uneRangee.has_value();
    _uneRangee = uneRangee;
    QWidget* nouveau = uneRangee ? _contenuUneRangee : _contenuDeuxRangees;
    QWidget* ancien = uneRangee ? _contenuDeuxRangees : _contenuUneRangee;
    const int hauteur = uneRangee ? hauteurUneRangee : hauteurDeuxRangees;

    // Clears away a transition that may still be running. The animations are stopped and deleted
    // before the effects they act on, and the end handler is disconnected so that it cannot later
    // hide the content that is now coming back.
    _animationHauteur->stop();
    _animationDisposition->stop();
    _animationDisposition->clear();
    disconnect(_finDisposition);
    _contenuUneRangee->setGraphicsEffect(nullptr);
    _contenuDeuxRangees->setGraphicsEffect(nullptr);
    if (premiere) {
        // With nothing on screen to move from, the height and the content are set directly.
        setFixedHeight(hauteur);
        ancien->hide();
        nouveau->setGeometry(0, 0, width(), hauteur);
        nouveau->show();
        return;
    }

    // Starting from the present height lets a change of direction in mid-transition carry on
    // without a jump.
    _animationHauteur->setStartValue(height());
    _animationHauteur->setEndValue(hauteur);
    _animationHauteur->start();

    // The new content fades in while sliding up from 30 % of its height below; the old one
    // fades out.
    nouveau->setGeometry(0, 0, width(), hauteur);
    nouveau->show();
    // Both contents overlap while they cross-fade; the incoming one must be on top to be seen and
    // to receive the clicks.
    nouveau->raise();
    auto* apparition = new QPropertyAnimation(opaciteContenuMenu(nouveau), "opacity");
    apparition->setStartValue(0.0);
    apparition->setEndValue(1.0);
    auto* glissement = new QPropertyAnimation(nouveau, "pos");
    // The multiplication comes first because 3 / 10 alone would be 0 in integers: a height of 60
    // gives 18 px.
    glissement->setStartValue(QPoint(0, hauteur * 3 / 10));
    glissement->setEndValue(QPoint(0, 0));
    auto* disparition = new QPropertyAnimation(opaciteContenuMenu(ancien), "opacity");
    disparition->setStartValue(1.0);
    disparition->setEndValue(0.0);
    // The same duration and curve as the height animation keep the contents and the band in step.
    // The group takes ownership of the three, and its clear() deletes them at the next change.
    for (QPropertyAnimation* animation : {apparition, glissement, disparition}) {
        animation->setDuration(dureeAnimationMs);
        animation->setEasingCurve(QEasingCurve::InOutCubic);
        _animationDisposition->addAnimation(animation);
    }
    _finDisposition = connect(_animationDisposition, &QAbstractAnimation::finished, this, [this, nouveau, ancien] {
        disconnect(_finDisposition);
        ancien->hide();
        // The effects render off-screen at every paint: dropped once the move is over.
        nouveau->setGraphicsEffect(nullptr);
        ancien->setGraphicsEffect(nullptr);
        // Resizes during the transition left the contents alone, so the new one takes the band's
        // present size here.
        nouveau->setGeometry(rect());
    });
    _animationDisposition->start();

}

void MenuHorizontal::paintEvent(QPaintEvent*)
{
    QPainter peintre(this);
    peintre.fillRect(rect(), bleuMenuHorizontal);
}
