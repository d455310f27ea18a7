/*
 * Provides the common window of the selection dialogs: a stack with a progress page and a body
 * page, above the cancel and validate buttons. _redessiner throws the current body away and has
 * the derived class fill a new one through _remplir, then restores a sensible tab order and
 * keyboard focus. The derived class must call _terminerChargement before _redessiner, otherwise
 * the progress page stays. Its data must outlive the widgets, since any redraw, a language change
 * included, destroys them.
 */
#include "presentation/screens/declinaisons/dialog_selection_valeurs.h"

#include "config/constantes_interface.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/indicateur_rotatif.h"
#include "presentation/widgets/pictogrammes.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor bleuSelection(0x32, 0x82, 0xDC);

// These values are also the positions in the stack: page 0 is inserted once by the constructor,
// page 1 again at each redraw.
enum PageSelection { pageSelectionChargement = 0, pageSelectionContenu = 1 };

} // namespace

// Builds everything except the body: _remplir is pure virtual and cannot be reached from this
// constructor, so the derived class asks for the first _redessiner itself.
DialogSelectionValeurs::DialogSelectionValeurs(QString cleTitre, QWidget* parent)
    : DialogFermetureUnique(parent),
      _cleTitre(std::move(cleTitre)),
      _titre(new QLabel),
      _pile(new QStackedWidget),
      _annuler(new QPushButton),
      _valider(new QPushButton)
{
    setModal(true);
    // With a side of 600, the window opens at 640 by 710, which leaves room around the square
    // stack for margins, title and buttons.
    resize(cote + 40, cote + 110);
    auto* colonne = new QVBoxLayout(this);
    QFont police = _titre->font();
    police.setBold(true);
    police.setPointSizeF(police.pointSizeF() * 1.2);
    _titre->setFont(police);
    colonne->addWidget(_titre);

    auto* chargement = new QWidget;
    auto* centre = new QVBoxLayout(chargement);
    centre->addWidget(new IndicateurRotatif(bleuSelection, 32, 3), 0, Qt::AlignCenter);
    _pile->insertWidget(pageSelectionChargement, chargement);
    _pile->setMinimumSize(cote, cote);
    colonne->addWidget(_pile, 1);

    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    _annuler->setObjectName(QStringLiteral("boutonAnnuler"));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter typed in a text field
    // would then press one of them. The same goes for the validate button.
    _annuler->setAutoDefault(false);
    QFont gras = _annuler->font();
    gras.setBold(true);
    _annuler->setFont(gras);
    connect(_annuler, &QPushButton::clicked, this, &QDialog::reject);
    boutons->addWidget(_annuler);
    _valider->setObjectName(QStringLiteral("boutonValider"));
    _valider->setAutoDefault(false);
    // The lambda defers the virtual call to the click, when the derived object is complete.
    connect(_valider, &QPushButton::clicked, this, [this] { _validerEtFermer(); });
    boutons->addWidget(_valider);
    colonne->addLayout(boutons);
    _retraduire();
}

// Searches the current body alone; a replaced body still waiting for deletion could hold a
// drop-down of the same name.
QComboBox* DialogSelectionValeurs::listeAjout() const
{
    return _contenu ? _contenu->findChild<QComboBox*>(QStringLiteral("listeAjout")) : nullptr;
}

// While loading it just shows the progress page, so callers may call it at any time. Otherwise it
// replaces the body completely: anything to be kept across a redraw has to be in the derived
// class's members, not in the widgets.
void DialogSelectionValeurs::_redessiner()
{
    if (_chargement) {
        _pile->setCurrentIndex(pageSelectionChargement);
        return;
    }
    // The old body goes once its events are delivered: a drop-down may be the sender.
    bool focusDansLeCorps = false;
    if (_contenu) {
        // Read before hide, since hiding the body takes the focus away from its controls.
        focusDansLeCorps = _contenu->isAncestorOf(focusWidget());
        _pile->removeWidget(_contenu);
        _contenu->hide();
        _contenu->deleteLater();
    }
    _contenu = new QWidget;
    auto* colonne = new QVBoxLayout(_contenu);
    colonne->setContentsMargins(0, 0, 0, 0);
    auto* cartes = new QVBoxLayout;
    auto* ajout = new QVBoxLayout;
    auto* interieur = new QWidget;
    auto* colonneCartes = new QVBoxLayout(interieur);
    colonneCartes->setContentsMargins(0, 0, 8, 0);
    colonneCartes->addLayout(cartes);
    colonneCartes->addStretch();
    // Called before the page is laid out, because whether `cartes` received anything decides the
    // arrangement below. _defilement still returns the previous scrolling area during this call.
    _remplir(cartes, ajout);

    _zoneCartes = new QScrollArea;
    _zoneCartes->setObjectName(QStringLiteral("zoneCartes"));
    _zoneCartes->setWidgetResizable(true);
    _zoneCartes->setFrameShape(QFrame::NoFrame);
    _zoneCartes->setWidget(interieur);
    if (!cartes->isEmpty()) {
        colonne->addWidget(_zoneCartes, 1);
        auto* trait = new QFrame;
        trait->setFrameShape(QFrame::HLine);
        trait->setFrameShadow(QFrame::Sunken);
        colonne->addWidget(trait);
    } else {
        // With no card the area is hidden but still belongs to the body, so _defilement stays
        // usable and the area is destroyed along with the body.
        _zoneCartes->hide();
        colonne->addWidget(_zoneCartes);
    }
    colonne->addLayout(ajout);
    if (cartes->isEmpty())
        colonne->addStretch();
    // The old body has left the stack by now, so the new one lands at position 1 again.
    _pile->insertWidget(pageSelectionContenu, _contenu);
    _pile->setCurrentIndex(pageSelectionContenu);
    _ordonnerTabulation(focusDansLeCorps);
}

// Walks the focus chain from the body until it leaves it, noting the first and last controls that
// accept Tab, then chains the two buttons after the last one.
void DialogSelectionValeurs::_ordonnerTabulation(bool focusDansLAncienCorps)
{
    // The buttons were made before any body: without this, Tab reached them before the cards.
    QWidget* premier = nullptr;
    // Stays null when the body holds nothing reachable by Tab; the order is then left as it is.
    QWidget* dernier = nullptr;
    for (QWidget* w = _contenu->nextInFocusChain(); w && w != _contenu && _contenu->isAncestorOf(w); w = w->nextInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus))
            continue;
        // The scrolling area itself is no control to start on.
        if (!premier && w != _zoneCartes)
            premier = w;
        dernier = w;
    }
    if (!dernier)
        return;
    setTabOrder(dernier, _annuler);
    setTabOrder(_annuler, _valider);
    // The first body after the loading, or a body rebuilt under the keyboard (the reload asked
    // when the dialog opens on groups already read): the keyboard starts on the cards, not on
    // a button. A shop without any group offers nothing before the buttons.
    QWidget* focus = focusWidget();
    // Focus moves on the first body or when the old body had it, and even then not if another
    // control, such as a custom text field, has it already.
    if (premier && (!_premierCorpsAffiche || focusDansLAncienCorps) && (!focus || focus == _annuler || focus == _valider))
        premier->setFocus(Qt::TabFocusReason);
    _premierCorpsAffiche = true;
}

QLabel* DialogSelectionValeurs::_entete(const QString& cle)
{
    auto* entete = new QLabel(traduire(cle));
    QFont police = entete->font();
    police.setBold(true);
    entete->setFont(police);
    return entete;
}

// The derived class adds its content to the returned frame's vertical layout, below the title row.
QWidget* DialogSelectionValeurs::_carte(const QString& titre, const QString& nomObjet, std::function<void()> retirer)
{
    auto* carte = new QFrame;
    // The name doubles as the selector of the style sheet below. QLabel is a QFrame too, so a rule
    // on QFrame alone would draw the border around the labels inside the card.
    carte->setObjectName(nomObjet);
    carte->setFrameShape(QFrame::StyledPanel);
    // A white card on the dialog's grey: a light border alone does not show on that ground.
    carte->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1px solid %2; border-radius: 8px; }")
                             .arg(nomObjet, ConstantesInterface::couleurGrisClair().name()));
    auto* colonne = new QVBoxLayout(carte);
    auto* entete = new QHBoxLayout;
    auto* libelle = new QLabel(titre);
    // Titles come from data: as plain text, a name containing "<b>" is shown as written.
    libelle->setTextFormat(Qt::PlainText);
    QFont police = libelle->font();
    police.setBold(true);
    libelle->setFont(police);
    entete->addWidget(libelle, 1);
    auto* fermer = new QToolButton;
    fermer->setObjectName(QStringLiteral("retirer"));
    fermer->setIcon(Pictogrammes::icone(Pictogramme::fermer, QColor(0x75, 0x75, 0x75)));
    fermer->setAutoRaise(true);
    fermer->setFocusPolicy(Qt::StrongFocus);
    fermer->setToolTip(traduire(QStringLiteral("commun.supprimer")));
    fermer->setAccessibleName(fermer->toolTip());
    // `retirer` may redraw the body while this click is still being handled; the button survives
    // that because _redessiner defers the deletion.
    connect(fermer, &QToolButton::clicked, this, [retirer = std::move(retirer)] { retirer(); });
    entete->addWidget(fermer);
    colonne->addLayout(entete);
    return carte;
}

QComboBox* DialogSelectionValeurs::_listeAjout(const QString& nomObjet, const QString& cleIndice,
                                               const QList<std::pair<QString, qint64>>& items,
                                               std::function<void(qint64)> choisir)
{
    auto* liste = new QComboBox;
    // Each addition draws a fresh drop-down, with no choice shown.
    liste->setObjectName(QStringLiteral("listeAjout"));
    liste->setProperty("cle", nomObjet);
    liste->setPlaceholderText(traduire(cleIndice));
    for (const auto& [texte, id] : items)
        liste->addItem(texte, id);
    liste->setCurrentIndex(-1);
    // Reacts to the user's pick and passes the id stored with the row, so the callback does not
    // depend on row order. Setting the index to -1 from code does not trigger it.
    connect(liste, &QComboBox::activated, this, [liste, choisir = std::move(choisir)](int index) {
        if (index >= 0)
            choisir(liste->itemData(index).toLongLong());
    });
    return liste;
}

// The body holds translated texts that _retraduire does not reach, so it is rebuilt; during
// loading the redraw leaves the progress page in place.
void DialogSelectionValeurs::changeEvent(QEvent* evenement)
{
    QDialog::changeEvent(evenement);
    if (evenement->type() == QEvent::LanguageChange) {
        _retraduire();
        _redessiner();
    }
}

void DialogSelectionValeurs::_retraduire()
{
    const QString titre = traduire(_cleTitre);
    _titre->setText(titre);
    setWindowTitle(titre);
    _annuler->setText(traduire(QStringLiteral("commun.annuler")));
    _valider->setText(traduire(QStringLiteral("commun.valider")));
}
