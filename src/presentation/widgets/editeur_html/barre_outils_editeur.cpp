/*
 * Builds the toolbar and turns its buttons into calls to OperationsEditeur on the view's cursor or
 * on the view itself. State flows back the other way: the view's signals call mettreAJour, which
 * reads the formats at the cursor and redraws the format buttons. The link and image buttons start
 * coroutines that wait for a dialog, so they save the cursor first and check what still exists
 * afterwards. Each button is registered under its translation key, which serves for lookup and for
 * translating again when the language changes.
 */
#include "presentation/widgets/editeur_html/barre_outils_editeur.h"

#include "config/constantes_interface.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/editeur_html/dialogs_editeur.h"
#include "presentation/widgets/editeur_html/disposition_flux.h"
#include "presentation/widgets/editeur_html/operations_editeur.h"
#include "presentation/widgets/pictogrammes.h"

#include <QFrame>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QTextEdit>
#include <QToolButton>

namespace {

QIcon iconeCarreCouleur(const QColor& couleur)
{
    QPixmap carre(24, 24);
    carre.fill(Qt::transparent);
    QPainter peintre(&carre);
    peintre.setPen(QColor(0x9E, 0x9E, 0x9E));
    peintre.setBrush(couleur);
    // The one-pixel pen is centred on the outline, so the half-pixel offset makes it cover whole
    // pixels: from 0.5 to 23.5 the border fills pixels 0 to 23, with no blur or clipping.
    peintre.drawRect(QRectF(0.5, 0.5, 23, 23));
    return QIcon(carre);
}

} // namespace

// The view is kept as a plain pointer, not owned, and is used at once for the connections and the
// first update, so it must not be null.
BarreOutilsEditeur::BarreOutilsEditeur(QTextEdit* vue, const QColor& accent, QWidget* parent)
    : QWidget(parent), _vue(vue), _accent(accent)
{
    setAutoFillBackground(true);
    QPalette fond = palette();
    fond.setColor(QPalette::Window, Qt::white);
    setPalette(fond);
    // Installed before any button: ajouterBouton and ajouterSeparateur add to layout().
    auto* disposition = new DispositionFlux(this, 2);
    disposition->setContentsMargins(6, 4, 6, 4);

    using OperationsEditeur::appliquerAlignement;
    using OperationsEditeur::appliquerBloc;
    // A click flips a checkable button by itself, whatever the text became; mettreAJour then sets
    // it from the real format. The icon is stored with the format because mettreAJour redraws it
    // in another colour.
    const auto format = [this](Pictogramme icone, const char* cle, FormatTexte f) {
        QToolButton* b = ajouterBouton(icone, QString::fromLatin1(cle), [this, f] {
            OperationsEditeur::basculerFormat(_vue, f);
            mettreAJour();
        });
        b->setCheckable(true);
        _boutonsFormat.insert(b, {icone, f});
    };
    format(Pictogramme::gras, "editeur.toolbar.bold", FormatTexte::gras);
    format(Pictogramme::italique, "editeur.toolbar.italic", FormatTexte::italique);
    format(Pictogramme::souligne, "editeur.toolbar.underline", FormatTexte::souligne);
    format(Pictogramme::barre, "editeur.toolbar.strikethrough", FormatTexte::barre);
    ajouterSeparateur();
    // The level matters for headings, 1 to 3; lists and quotes pass 0. A block change can alter
    // the character format, hence the update.
    const auto bloc = [this](Pictogramme icone, const char* cle, TypeBloc type, int niveau) {
        ajouterBouton(icone, QString::fromLatin1(cle), [this, type, niveau] {
            appliquerBloc(_vue->textCursor(), type, niveau);
            mettreAJour();
        });
    };
    bloc(Pictogramme::titre1, "editeur.toolbar.header_h1", TypeBloc::titre, 1);
    bloc(Pictogramme::titre2, "editeur.toolbar.header_h2", TypeBloc::titre, 2);
    bloc(Pictogramme::titre3, "editeur.toolbar.header_h3", TypeBloc::titre, 3);
    ajouterSeparateur();
    bloc(Pictogramme::listePuces, "editeur.toolbar.bullet_list", TypeBloc::listePuces, 0);
    bloc(Pictogramme::listeNumerotee, "editeur.toolbar.numbered_list", TypeBloc::listeNumerotee, 0);
    bloc(Pictogramme::citation, "editeur.toolbar.block_quote", TypeBloc::citation, 0);
    ajouterSeparateur();
    // No update follows: only the buttons in _boutonsFormat show a state, and alignments are not
    // among them.
    const auto alignement = [this](Pictogramme icone, const char* cle, Qt::Alignment a) {
        ajouterBouton(icone, QString::fromLatin1(cle), [this, a] { appliquerAlignement(_vue->textCursor(), a); });
    };
    alignement(Pictogramme::alignerGauche, "editeur.toolbar.align_left", Qt::AlignLeft);
    alignement(Pictogramme::alignerCentre, "editeur.toolbar.align_center", Qt::AlignHCenter);
    alignement(Pictogramme::alignerDroite, "editeur.toolbar.align_right", Qt::AlignRight);
    ajouterSeparateur();
    for (const bool fondCouleur : {false, true}) {
        QToolButton* b = ajouterBouton(fondCouleur ? Pictogramme::couleurFond : Pictogramme::couleurTexte,
                                       fondCouleur ? QStringLiteral("editeur.toolbar.background_color")
                                                   : QStringLiteral("editeur.toolbar.font_color"),
                                       {});
        b->setMenu(menuCouleurs(fondCouleur));
        b->setPopupMode(QToolButton::InstantPopup);
        b->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    }
    ajouterSeparateur();
    ajouterBouton(Pictogramme::lien, QStringLiteral("editeur.toolbar.hyperlink"),
                  [this] { demarrerDetache(afficherDialogLien()); });
    ajouterSeparateur();
    ajouterBouton(Pictogramme::tableau, QStringLiteral("editeur.toolbar.add_table"),
                  [this] { OperationsEditeur::insererTable(_vue->textCursor()); });
    ajouterBouton(Pictogramme::image, QStringLiteral("editeur.toolbar.insert_image"),
                  [this] { demarrerDetache(insererImageParDialogue()); });
    ajouterSeparateur();
    ajouterBouton(Pictogramme::effacerFormat, QStringLiteral("editeur.toolbar.clear_format"), [this] {
        OperationsEditeur::nettoyerFormatage(_vue->textCursor());
        mettreAJour();
    });

    // Moving the cursor or the selection is not enough: the current format can also change in
    // place, for instance by a keyboard shortcut, which the third signal covers.
    connect(_vue, &QTextEdit::cursorPositionChanged, this, &BarreOutilsEditeur::mettreAJour);
    connect(_vue, &QTextEdit::selectionChanged, this, &BarreOutilsEditeur::mettreAJour);
    connect(_vue, &QTextEdit::currentCharFormatChanged, this, &BarreOutilsEditeur::mettreAJour);
    connect(&Traductions::instance(), &Traductions::langueChangee, this, &BarreOutilsEditeur::retraduire);
    mettreAJour();
}

QToolButton* BarreOutilsEditeur::bouton(const QString& cleTooltip) const
{
    return _boutons.value(cleTooltip);
}

// The key is at once the object name, the lookup key and the source of the tooltip, so it must be
// unique: a second button with the same key would replace the first in _boutons, and retraduire
// would miss it.
QToolButton* BarreOutilsEditeur::ajouterBouton(Pictogramme icone, const QString& cle, std::function<void()> action)
{
    auto* b = new QToolButton(this);
    b->setObjectName(cle);
    b->setIcon(Pictogrammes::icone(icone, ConstantesInterface::couleurGrisFonce()));
    b->setIconSize(QSize(20, 20));
    b->setAutoRaise(true);
    // Reached with Tab; a click leaves the focus, and the selection, in the document.
    b->setFocusPolicy(Qt::TabFocus);
    b->setProperty("cleTooltip", cle);
    // The accent at alpha 40 of 255, about 16%, written as #AARRGGBB: an accent of #1976d2 gives
    // #281976d2.
    b->setStyleSheet(QStringLiteral("QToolButton:checked { background-color: %1; border-radius: 4px; }")
                         .arg(QColor(_accent.red(), _accent.green(), _accent.blue(), 40).name(QColor::HexArgb)));
    if (action)
        connect(b, &QToolButton::clicked, this, std::move(action));
    layout()->addWidget(b);
    _boutons.insert(cle, b);
    b->setToolTip(traduire(cle));
    b->setAccessibleName(traduire(cle));
    return b;
}

void BarreOutilsEditeur::ajouterSeparateur()
{
    auto* trait = new QFrame(this);
    trait->setFrameShape(QFrame::VLine);
    trait->setFixedSize(9, 24);
    trait->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    layout()->addWidget(trait);
}

// The bar owns the menu, as setMenu does not take ownership. The colour and the target are
// captured by value, since the loop variable is gone when an action is triggered.
QMenu* BarreOutilsEditeur::menuCouleurs(bool fond)
{
    auto* menu = new QMenu(this);
    menu->setToolTipsVisible(true);
    for (const QColor& couleur : OperationsEditeur::paletteCouleurs()) {
        QAction* action = menu->addAction(iconeCarreCouleur(couleur), couleur.name());
        action->setData(couleur);
        connect(action, &QAction::triggered, this, [this, couleur, fond] {
            OperationsEditeur::appliquerCouleur(_vue, couleur, fond);
            // Gives the keyboard back to the document after the menu, so typing goes on there.
            _vue->setFocus();
        });
    }
    return menu;
}

void BarreOutilsEditeur::mettreAJour()
{
    for (auto it = _boutonsFormat.cbegin(); it != _boutonsFormat.cend(); ++it) {
        const bool actif = OperationsEditeur::estFormatActif(_vue, it.value().second);
        // setChecked emits toggled but not clicked, so this update does not run the button's
        // action again.
        it.key()->setChecked(actif);
        it.key()->setIcon(Pictogrammes::icone(it.value().first, actif ? _accent : ConstantesInterface::couleurGrisFonce()));
    }
}

// The key is read back from the property, as the tooltip holds only translated text. The colour
// menus need nothing: their entries are named by colour codes.
void BarreOutilsEditeur::retraduire()
{
    for (QToolButton* b : std::as_const(_boutons)) {
        b->setToolTip(traduire(b->property("cleTooltip").toString()));
        b->setAccessibleName(b->toolTip());
    }
}

QCoro::Task<> BarreOutilsEditeur::afficherDialogLien()
{
    // The bar can be destroyed while the dialog is open; the guard then becomes null. The cursor
    // is a copy kept in the coroutine, so the link goes to the text selected at the click, even if
    // the view's selection moves meanwhile.
    QPointer<BarreOutilsEditeur> garde(this);
    const QTextCursor selection = _vue->textCursor();
    const auto resultat = co_await DialogsEditeur::demanderLien(
        window(), OperationsEditeur::texteSelectionne(selection), OperationsEditeur::lienSelection(selection));
    // Without an answer, or with a blank address, the document stays as it is, including a link
    // already on the selection.
    if (!garde || !resultat || resultat->adresse.trimmed().isEmpty())
        co_return;
    OperationsEditeur::appliquerLien(selection, resultat->texte, resultat->adresse.trimmed());
}

QCoro::Task<> BarreOutilsEditeur::insererImageParDialogue()
{
    QPointer<BarreOutilsEditeur> garde(this);
    // The place is taken before the dialog opens; it follows the edits made meanwhile.
    QTextCursor place = _vue->textCursor();
    // Drops the selection and keeps its end: with characters 5 to 12 selected the cursor stands at
    // 12, so the selected text is not replaced.
    place.setPosition(place.selectionEnd());
    QPointer<QTextDocument> document(place.document());
    const auto adresse = co_await DialogsEditeur::demanderAdresse(
        window(), traduire(QStringLiteral("editeur.toolbar.insert_image")), traduire(QStringLiteral("commun.url")), QString());
    // The order matters: garde is tested before garde->_vue is read. The last test gives up when
    // the view has been handed another document while the dialog was open, as the saved place
    // belongs to the old one.
    if (!garde || !document || !adresse || adresse->trimmed().isEmpty() || place.isNull()
        || place.document() != garde->_vue->document())
        co_return;
    OperationsEditeur::insererImage(place, adresse->trimmed());
}
