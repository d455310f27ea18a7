/*
 * Shows the debug log as a scrolling list of drawn cards, with buttons that act on it.
 * ServiceDebug holds the messages and the verbose mode, and its two connected signals lead to
 * _rafraichir, which reads both again, has ModeleMessagesDebug filter them and chooses between the
 * list and the empty notice. The delegate then takes each row straight from that model to measure
 * and paint it. Clicks that concern the log go to the service and not to the model, so apart from
 * the first fill the display changes when the service announces something.
 */
#include "presentation/widgets/debug/fenetre_debug.h"

#include "plateforme/traductions.h"
#include "presentation/widgets/debug/dialog_signaler_bug.h"
#include "presentation/widgets/debug/niveaux_debug.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/pictogrammes.h"
#include "presentation/widgets/helper_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <climits>

namespace {

const QColor grisDebug(0x75, 0x75, 0x75);
const QColor bleuActifDebug(0x32, 0x82, 0xDC);
// Padding inside a card and side of its pictogram, in pixels. Both the measuring and the painting
// code use them, so a row's height follows when they change.
constexpr int margeCarteDebug = 10;
constexpr int iconeCarteDebug = 20;

// One card per message: level pictogram, source and time, text, then the context.
class DelegueCarteDebug : public QStyledItemDelegate {
public:
    // The view is also the delegate's parent: setItemDelegate takes no ownership, so this is what
    // frees the delegate along with the list.
    explicit DelegueCarteDebug(QListView* vue) : QStyledItemDelegate(vue), _vue(vue) {}

    // Adds up the same vertical steps that paint walks through, so any change to the spacing there
    // must be repeated here. With a source line of 16, a message of 32 and a context line of 14:
    // 20 + 16 + 4 + 32, then 4 + 14, then 6, which makes 96 pixels. Without a context the same row
    // is 78.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The cast is unchecked: the list must have ModeleMessagesDebug as its direct model. With
        // a proxy model in between, index.model() would be the proxy and this would be undefined
        // behaviour.
        const auto* modele = static_cast<const ModeleMessagesDebug*>(index.model());
        const MessageDebug& m = modele->message(index.row());
        const int largeurTexte = largeurTextes();
        int hauteur = 2 * margeCarteDebug + QFontMetrics(policeSource(option.font)).height() + 4;
        hauteur += hauteurMessage(option.font, largeurTexte, m.message);
        if (m.contexte)
            hauteur += 4 + QFontMetrics(policeContexte(option.font)).height();
        // The extra 6 pixels are the 3 left free above and below the card in paint.
        return {largeurTexte, hauteur + 6};
    }

    // Draws from top to bottom with y as the running position: first the line with source and
    // time, then the wrapped message, then the optional context. The painter is shared with the
    // view's other rows, hence the save and restore around the changes of pen, brush, font and
    // render hint.
    void paint(QPainter* peintre, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto* modele = static_cast<const ModeleMessagesDebug*>(index.model());
        const MessageDebug& m = modele->message(index.row());
        peintre->save();
        peintre->setRenderHint(QPainter::Antialiasing);
        // The row's rectangle less its outer gap: 3 pixels above and below, so that neighbouring
        // cards stand 6 apart, and 4 on each side.
        const QRect carte = option.rect.adjusted(4, 3, -4, -3);
        peintre->setPen(QPen(QColor(0xE0, 0xE0, 0xE0), 1));
        peintre->setBrush(option.state & QStyle::State_Selected ? QColor(0xE3, 0xF2, 0xFD) : QColor(Qt::white));
        peintre->drawRoundedRect(carte, 6, 6);

        const QColor couleur = couleurNiveauDebug(m.niveau);
        Pictogrammes::icone(pictogrammeNiveauDebug(m.niveau), couleur)
            .paint(peintre, QRect(carte.left() + margeCarteDebug, carte.top() + margeCarteDebug, iconeCarteDebug,
                                  iconeCarteDebug));

        // Texts start to the right of the pictogram, 10 pixels after it: 10 + 20 + 10 = 40 from
        // the card's left edge.
        const int x = carte.left() + margeCarteDebug + iconeCarteDebug + 10;
        const int largeur = carte.right() - margeCarteDebug - x;
        int y = carte.top() + margeCarteDebug;

        const QFont source = policeSource(option.font);
        const QFont petite = policePetite(option.font);
        const int hauteurLigne = QFontMetrics(source).height();
        const QString horodatage = m.horodatageFormate();
        // The time is measured first because it is always shown whole; the source gets what is
        // left of the line.
        const int largeurHeure = QFontMetrics(petite).horizontalAdvance(horodatage);
        peintre->setFont(petite);
        peintre->setPen(grisDebug);
        peintre->drawText(QRect(x + largeur - largeurHeure, y, largeurHeure, hauteurLigne),
                          Qt::AlignRight | Qt::AlignVCenter, horodatage);
        peintre->setFont(source);
        peintre->setPen(QColor(0x21, 0x21, 0x21));
        // 8 pixels separate source and time. On a line of 600 with a time 60 wide, the source is
        // cut with an ellipsis beyond 600 - 60 - 8 = 532.
        peintre->drawText(QRect(x, y, largeur - largeurHeure - 8, hauteurLigne), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(source).elidedText(m.source, Qt::ElideRight, largeur - largeurHeure - 8));
        y += hauteurLigne + 4;

        peintre->setFont(option.font);
        const int hauteurTexte = hauteurMessage(option.font, largeur, m.message);
        peintre->drawText(QRect(x, y, largeur, hauteurTexte), Qt::TextWordWrap, m.message);
        y += hauteurTexte + 4;

        if (m.contexte) {
            const QFont contexte = policeContexte(option.font);
            peintre->setFont(contexte);
            peintre->setPen(grisDebug);
            const QString texte = traduire(QStringLiteral("debug.contexte"), {{QStringLiteral("contexte"), *m.contexte}});
            // The context keeps to one line, shortened at the end if needed, since sizeHint
            // reserves a single line for it whatever its length.
            peintre->drawText(QRect(x, y, largeur, QFontMetrics(contexte).height()), Qt::AlignLeft,
                              QFontMetrics(contexte).elidedText(texte, Qt::ElideRight, largeur));
        }
        peintre->restore();
    }

private:
    // The height of the wrapped text at that width. Measured from the origin: a box as high as
    // the text may be, placed lower down, would end past the largest integer.
    static int hauteurMessage(const QFont& police, int largeur, const QString& texte)
    {
        return QFontMetrics(police).boundingRect(QRect(0, 0, largeur, INT_MAX), Qt::TextWordWrap, texte).height();
    }
    // Text width worked out from the viewport: minus 8 for the gaps beside the card, twice the
    // padding, the pictogram and the 10 pixels after it. A viewport of 700 gives 700 - 8 - 20 - 20
    // - 10 = 642. The floor of 100 keeps the width positive when the view is very narrow, where
    // wrapping would have no room: 120 would give 62 and becomes 100.
    int largeurTextes() const
    {
        return std::max(100, _vue->viewport()->width() - 8 - 2 * margeCarteDebug - iconeCarteDebug - 10);
    }
    static QFont policeSource(QFont police)
    {
        police.setBold(true);
        return police;
    }
    static QFont policePetite(QFont police)
    {
        police.setPointSizeF(police.pointSizeF() * 0.85);
        return police;
    }
    // Starts from the reduced font, so the context is both smaller and italic: a 10 point font
    // gives 8.5.
    static QFont policeContexte(QFont police)
    {
        police = policePetite(police);
        police.setItalic(true);
        return police;
    }

    QListView* _vue;
};

// A label that acts when clicked (the verbose switch's text).
class LibelleCliquableDebug : public QLabel {
public:
    // Plain text format stops QLabel from guessing that a text with tags is rich text. The action
    // is called without a test, so it must not be empty.
    LibelleCliquableDebug(const QString& texte, std::function<void()> action)
        : QLabel(texte), _action(std::move(action))
    {
        setTextFormat(Qt::PlainText);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Acts on release, like a button: pressing on the label and letting go outside it cancels the
    // click, and the other mouse buttons do nothing.
    void mouseReleaseEvent(QMouseEvent* evenement) override
    {
        if (evenement->button() == Qt::LeftButton && rect().contains(evenement->position().toPoint()))
            _action();
    }

private:
    std::function<void()> _action;
};

QPushButton* boutonEnTeteDebug(Pictogramme icone, const QString& cle, const char* nom)
{
    auto* bouton = new QPushButton(Pictogrammes::icone(icone, bleuActifDebug), traduire(cle));
    bouton->setObjectName(QLatin1String(nom));
    // Push buttons in a QDialog are auto-default, so Enter could otherwise trigger one of these
    // header actions.
    bouton->setAutoDefault(false);
    return bouton;
}

} // namespace

// Replaces the whole list instead of working out differences. The reset calls must enclose the
// change to _visibles, because views drop their indexes and cached layout on them. Order is kept:
// of five messages with the second and fourth important, verbose gives five rows, otherwise two,
// the second then the fourth.
void ModeleMessagesDebug::definir(const QList<MessageDebug>& messages, bool verbose)
{
    beginResetModel();
    _visibles.clear();
    for (const MessageDebug& m : messages)
        if (verbose || m.important)
            _visibles.append(m);
    endResetModel();
}

int ModeleMessagesDebug::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(_visibles.size());
}

QVariant ModeleMessagesDebug::data(const QModelIndex& index, int role) const
{
    // Guards against an invalid index or a row past the end. message() has no such guard, so its
    // callers must pass a row that exists.
    if (!index.isValid() || index.row() >= _visibles.size())
        return {};
    // The accessible text is the message too, as the painted card itself offers nothing to a
    // screen reader.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return _visibles.at(index.row()).message;
    return {};
}

// Builds the widgets, connects the service, then fills the window. After the initialiser list only
// the member _serviceDebug may be used: the parameter of nearly the same name has been moved from.
FenetreDebugDialog::FenetreDebugDialog(std::shared_ptr<ServiceDebug> serviceDebug, QWidget* parent)
    : QDialog(parent), _serviceDebug(std::move(serviceDebug)), _modele(new ModeleMessagesDebug(this))
{
    setObjectName(QStringLiteral("fenetreDebug"));
    setWindowTitle(traduire(QStringLiteral("debug.titre")));
    setModal(true);
    // The size follows the parent's top-level window, since the parent itself may be a small
    // widget inside it. Without a parent the screen's free area serves, or 1000 by 700, which
    // gives a dialog of 800 by 490.
    const QSize reference = parent ? parent->window()->size()
                                   : (screen() ? screen()->availableGeometry().size() : QSize(1000, 700));
    resize(reference.width() * 8 / 10, reference.height() * 7 / 10);

    auto* colonne = new QVBoxLayout(this);
    auto* enTete = new QHBoxLayout;
    enTete->setSpacing(8);
    auto* icone = new QLabel;
    icone->setPixmap(Pictogrammes::icone(Pictogramme::bug, bleuActifDebug).pixmap(24, 24));
    enTete->addWidget(icone);
    auto* titre = new QLabel(traduire(QStringLiteral("debug.titre")));
    titre->setTextFormat(Qt::PlainText);
    QFont gras = titre->font();
    gras.setBold(true);
    gras.setPointSizeF(gras.pointSizeF() * 1.3);
    titre->setFont(gras);
    enTete->addWidget(titre);
    enTete->addStretch();

    _caseVerbose = new QCheckBox;
    _caseVerbose->setObjectName(QStringLiteral("caseVerbose"));
    _caseVerbose->setAccessibleName(traduire(QStringLiteral("commun.verbose")));
    // The clicked signal comes from the user, not from setChecked. With toggled, the setChecked in
    // _rafraichir could call the service again.
    connect(_caseVerbose, &QCheckBox::clicked, this, [this](bool coche) { _serviceDebug->changerModeVerbose(coche); });
    // The label has no state to report, so it asks for the opposite of the service's current mode.
    _libelleVerbose = new LibelleCliquableDebug(traduire(QStringLiteral("commun.verbose")), [this] {
        _serviceDebug->changerModeVerbose(!_serviceDebug->modeVerbose());
    });
    _libelleVerbose->setObjectName(QStringLiteral("libelleVerbose"));
    enTete->addWidget(_caseVerbose);
    enTete->addWidget(_libelleVerbose);

    auto* attributions = boutonEnTeteDebug(Pictogramme::licence, QStringLiteral("attributions.bouton"), "boutonAttributions");
    connect(attributions, &QPushButton::clicked, this, &FenetreDebugDialog::_afficherAttributions);
    auto* signaler = boutonEnTeteDebug(Pictogramme::bug, QStringLiteral("signaler_bug.titre"), "boutonSignalerBug");
    connect(signaler, &QPushButton::clicked, this, &FenetreDebugDialog::_ouvrirSignalement);
    auto* copier = boutonEnTeteDebug(Pictogramme::cloner, QStringLiteral("commun.copier"), "boutonCopierDebug");
    connect(copier, &QPushButton::clicked, this, &FenetreDebugDialog::_copier);
    auto* vider = boutonEnTeteDebug(Pictogramme::viderListe, QStringLiteral("debug.vider"), "boutonViderDebug");
    connect(vider, &QPushButton::clicked, this, &FenetreDebugDialog::_vider);
    auto* fermer = new QToolButton;
    fermer->setObjectName(QStringLiteral("boutonFermerDebug"));
    fermer->setIcon(Pictogrammes::icone(Pictogramme::fermer, grisDebug));
    fermer->setToolTip(traduire(QStringLiteral("commun.fermer")));
    fermer->setAccessibleName(fermer->toolTip());
    fermer->setFocusPolicy(Qt::StrongFocus);
    connect(fermer, &QToolButton::clicked, this, &QDialog::accept);
    // The casts give the braced list a single element type, which the loop needs to deduce it. The
    // order here is the order from left to right.
    for (QWidget* w : {static_cast<QWidget*>(attributions), static_cast<QWidget*>(signaler),
                       static_cast<QWidget*>(copier), static_cast<QWidget*>(vider), static_cast<QWidget*>(fermer)})
        enTete->addWidget(w);
    colonne->addLayout(enTete);

    auto* separation = new QFrame;
    separation->setFrameShape(QFrame::HLine);
    separation->setFrameShadow(QFrame::Sunken);
    colonne->addWidget(separation);

    _liste = new QListView;
    _liste->setObjectName(QStringLiteral("listeMessagesDebug"));
    _liste->setModel(_modele);
    _liste->setItemDelegate(new DelegueCarteDebug(_liste));
    // Lays the rows out again when the view is resized, so the heights, which depend on the
    // viewport's width, are measured anew.
    _liste->setResizeMode(QListView::Adjust);
    _liste->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _liste->setSelectionMode(QAbstractItemView::SingleSelection);
    _liste->setFrameShape(QFrame::NoFrame);
    _liste->setStyleSheet(QStringLiteral("QListView { background: #F5F5F5; }"));
    _vide = new QLabel;
    _vide->setObjectName(QStringLiteral("videDebug"));
    _vide->setTextFormat(Qt::PlainText);
    _vide->setAlignment(Qt::AlignCenter);
    _vide->setStyleSheet(QStringLiteral("color: #757575;"));
    _pile = new QStackedWidget;
    _pile->addWidget(_liste);
    _pile->addWidget(_vide);
    colonne->addWidget(_pile, 1);

    connect(_serviceDebug.get(), &ServiceDebug::listeMessages, this, &FenetreDebugDialog::_rafraichir);
    connect(_serviceDebug.get(), &ServiceDebug::modeVerboseChange, this, &FenetreDebugDialog::_rafraichir);
    // Must stay last: it uses the checkbox, the label, the list, the notice and the stack, all
    // created above.
    _rafraichir();
}

QList<QPair<QString, QString>> FenetreDebugDialog::composantsOpenSource()
{
    // The description editor and the grids are Qt's widgets; the editor reads HTML back with
    // libgumbo; the MySQL client is Qt's QMYSQL driver on MariaDB Connector/C.
    return {{QStringLiteral("Qt 6"), QStringLiteral("LGPLv3")},
            {QStringLiteral("libgumbo"), QStringLiteral("Apache-2.0")},
            {QStringLiteral("MariaDB Connector/C (QMYSQL)"), QStringLiteral("LGPL-2.1")}};
}

// Brings every changing part of the window in line with the service. It runs once at construction
// and then on either signal, and may be repeated freely, as it reads everything afresh.
void FenetreDebugDialog::_rafraichir()
{
    const bool verbose = _serviceDebug->modeVerbose();
    _caseVerbose->setChecked(verbose);
    _libelleVerbose->setStyleSheet(verbose ? QStringLiteral("color: #3282DC; font-weight: bold;")
                                           : QStringLiteral("color: #757575;"));
    _modele->definir(_serviceDebug->messages(), verbose);
    if (_modele->rowCount() == 0) {
        // An empty list means two things: in verbose mode there are no messages, otherwise none of
        // them is marked important.
        _vide->setText(traduire(verbose ? QStringLiteral("messages.aucune_donnee")
                                        : QStringLiteral("debug.aucun_message_important")));
        _pile->setCurrentWidget(_vide);
        return;
    }
    _pile->setCurrentWidget(_liste);
    _liste->scrollToBottom();
    // Once the cards are laid out for the current width.
    QMetaObject::invokeMethod(_liste, &QListView::scrollToBottom, Qt::QueuedConnection);
}

void FenetreDebugDialog::_copier()
{
    const bool copie = _serviceDebug->copierMessagesVersPressePapier();
    if (copie)
        HelperScreen::afficherSnackBarSucces(this, traduire(QStringLiteral("debug.copie_succes")));
    else
        HelperScreen::afficherSnackBarErreur(this, traduire(QStringLiteral("debug.copie_erreur")));
}

// Does not touch the list itself: that is redrawn when the service emits listeMessages.
void FenetreDebugDialog::_vider()
{
    _serviceDebug->viderMessages();
    HelperScreen::afficherSnackBarInfo(this, traduire(QStringLiteral("debug.messages_vides")));
}

// open() returns at once, so the dialog lives on the heap and deletes itself when closed. It
// shares ownership of the service.
void FenetreDebugDialog::_ouvrirSignalement()
{
    auto* dialog = new DialogSignalerBug(_serviceDebug, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void FenetreDebugDialog::_afficherAttributions()
{
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("dialogAttributions"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(traduire(QStringLiteral("attributions.titre")));
    HelperDialog::elargirPourTitre(dialog);
    auto* colonne = new QVBoxLayout(dialog);
    auto* titre = new QLabel(traduire(QStringLiteral("attributions.titre")));
    titre->setTextFormat(Qt::PlainText);
    QFont gras = titre->font();
    gras.setBold(true);
    gras.setPointSizeF(gras.pointSizeF() * 1.2);
    titre->setFont(gras);
    colonne->addWidget(titre);
    auto* contenu = new QWidget;
    // A fixed width gives the wrapped description a definite line length, so its height can be
    // worked out from it.
    contenu->setFixedWidth(450);
    auto* lignes = new QVBoxLayout(contenu);
    lignes->setContentsMargins(0, 0, 0, 0);
    auto* description = new QLabel(traduire(QStringLiteral("attributions.description")));
    description->setTextFormat(Qt::PlainText);
    description->setWordWrap(true);
    description->setStyleSheet(QStringLiteral("color: #757575;"));
    lignes->addWidget(description);
    // One entry per component, in the order of composantsOpenSource: a bullet aligned with the
    // top, the name in bold and the licence beneath it.
    for (const auto& [nom, licence] : composantsOpenSource()) {
        auto* entree = new QHBoxLayout;
        auto* puce = new QLabel(QStringLiteral("•"));
        entree->addWidget(puce, 0, Qt::AlignTop);
        auto* textes = new QVBoxLayout;
        textes->setSpacing(0);
        auto* libelleNom = new QLabel(nom);
        libelleNom->setObjectName(QStringLiteral("composantAttribution"));
        libelleNom->setTextFormat(Qt::PlainText);
        QFont police = libelleNom->font();
        police.setBold(true);
        libelleNom->setFont(police);
        auto* libelleLicence = new QLabel(licence);
        libelleLicence->setTextFormat(Qt::PlainText);
        libelleLicence->setStyleSheet(QStringLiteral("color: #757575; font-size: 11px;"));
        textes->addWidget(libelleNom);
        textes->addWidget(libelleLicence);
        entree->addLayout(textes, 1);
        lignes->addLayout(entree);
    }
    colonne->addWidget(contenu);
    auto* boutons = new QDialogButtonBox;
    auto* fermer = boutons->addButton(traduire(QStringLiteral("commun.fermer")), QDialogButtonBox::AcceptRole);
    fermer->setObjectName(QStringLiteral("fermerAttributions"));
    connect(boutons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    colonne->addWidget(boutons);
    dialog->open();
}
