/*
 * Builds the common frame of the per-language entity dialogs and drives it from opening to
 * closing. A derived constructor calls `_construire` once its own fields exist; the language
 * selector's report then reaches `_onLangueActiveChanged`, which makes that language's fields,
 * shows them in the blocks and turns the stack from the waiting page to the form. The action
 * button leads to `_validerFormulaire`, which runs the rules, builds the map, hands it to the
 * callback and closes. Callbacks and tasks that may end after the dialog hold a `QPointer` to it,
 * and late reports stop on `ferme()`.
 */
#include "presentation/widgets/dialogs/dialog_entite_langues.h"

#include "config/constantes_interface.h"
#include "config/exceptions.h"
#include "entites/configuration_methodes.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/dialogs/champ_par_langue.h"
#include "presentation/widgets/helper_dialog.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/indicateur_rotatif.h"
#include "presentation/widgets/pictogrammes.h"
#include "presentation/widgets/selecteurs/selecteur_boutique_popup.h"
#include "presentation/widgets/selecteurs/selecteur_langues_popup.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/utils/service_debug.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>

namespace {

const QString sourceDialogEntite = QStringLiteral("DialogEntiteLangues");

// A band of the dialog tinted with its accent at 5 %.
QFrame* bandeTeinteeDialogEntite(const QString& nom, const QColor& accent)
{
    // The style sheet selects by object name because labels are frames too: a bare `QFrame` rule
    // would also tint the labels placed in the band.
    auto* bande = new QFrame;
    bande->setObjectName(nom);
    QColor teinte = accent;
    teinte.setAlphaF(0.05);
    // `HexArgb` keeps the alpha in the colour's text; the default form of `name()` drops it and
    // the band would come out in the solid accent.
    bande->setStyleSheet(QStringLiteral("QFrame#%1 { background-color: %2; }").arg(nom, teinte.name(QColor::HexArgb)));
    return bande;
}

bool estMethodeApiDialogEntite(MethodeOperation methode)
{
    return methode == MethodeOperation::api || methode == MethodeOperation::apiSeul;
}

// Keeps a title on one line, drawn cut with an ellipsis at the label's width; the label's
// text stays whole (read aloud, and shown as its tooltip).
class TitreElideDialogEntite : public QObject {
public:
    // The object is its own event filter and a child of the label, so it dies with the label and
    // needs no other owner.
    explicit TitreElideDialogEntite(QLabel* titre) : QObject(titre), _titre(titre)
    {
        titre->setWordWrap(false);
        titre->setMinimumWidth(20);
        // `Ignored` lets the layout give the label less width than its text asks for, down to the
        // 20 px minimum; otherwise a long title would widen the dialog instead of being cut.
        titre->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // Copied once: a text set on the label later is drawn, but the tooltip keeps the first
        // one.
        titre->setToolTip(titre->text());
        titre->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override
    {
        // Everything but the label's own paint event goes on to the label as usual.
        if (objet != _titre || evenement->type() != QEvent::Paint)
            return false;
        QPainter peintre(_titre);
        peintre.setFont(_titre->font());
        peintre.setPen(_titre->palette().color(QPalette::WindowText));
        const QRect zone = _titre->contentsRect();
        // Cut again at each paint from the current width, so a resize needs no other handling; a
        // text that fits comes back from `elidedText` unchanged.
        peintre.drawText(zone, Qt::AlignLeft | Qt::AlignVCenter,
                         _titre->fontMetrics().elidedText(_titre->text(), Qt::ElideRight, zone.width()));
        // Stops the event here: the label would otherwise paint its full text over the cut one.
        return true;
    }

private:
    QLabel* _titre;
};

} // namespace

const QString DialogEntiteLangues::texteInvalide = QStringLiteral("Invalid");

// Stores the callbacks and the mode, and reads the method. The widgets wait for `_construire`,
// since the derived dialog's form does not exist yet while this constructor runs.
DialogEntiteLangues::DialogEntiteLangues(TypeOperation ajout, TypeOperation modification, bool estModeEdition,
                                         std::function<void(QVariantMap)> onValider, std::function<void()> onAnnuler,
                                         std::optional<Langue> langueInitiale, QWidget* parent)
    : DialogFermetureUnique(parent),
      _estModeEdition(estModeEdition),
      _onValider(std::move(onValider)),
      _onAnnuler(std::move(onAnnuler)),
      _langueInitiale(std::move(langueInitiale))
{
    setModal(true);
    // Read once: the header's text and the shop rule both use this value, so they agree for as
    // long as the dialog is open.
    _methodeUtilisee = obtenirInstance<GestionnaireConfigurationMethodes>()->lireMethode(estModeEdition ? modification : ajout);
}

// This body runs before the base class deletes the child widgets, so the blocks are still whole
// when they are told to dispose; a block deleted earlier reads as null and is skipped.
DialogEntiteLangues::~DialogEntiteLangues()
{
    for (const QPointer<ChampParLangue>& champ : std::as_const(_champsLangue))
        if (champ)
            champ->disposer();
}

// Assembles header, stack and actions from `cadre`, then starts the detached work. The order
// matters: the height adjustment needs the three parts in place, and the tasks at the end come
// back to fields set above.
void DialogEntiteLangues::_construire(const CadreDialogEntite& cadre, QWidget* formulaire,
                                      QList<ChampParLangue*> champsLangue)
{
    for (ChampParLangue* champ : champsLangue)
        _champsLangue.append(champ);
    setWindowTitle(cadre.titre);
    _hauteurContenu = cadre.hauteurContenu;
    // A widget's palette colour shows as its background once auto-fill is on, so both are set
    // together.
    if (cadre.fond) {
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, *cadre.fond);
        setPalette(palette);
    }
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);

    // 1. Header: title and method, selectors, close.
    QFrame* enTete = bandeTeinteeDialogEntite(QStringLiteral("bandeEnTete"), cadre.accent);
    auto* rangee = new QHBoxLayout(enTete);
    rangee->setContentsMargins(20, 16, 12, 16);
    const QString methode = libelle(_methodeUtilisee);
    const QString sousTitre =
        cadre.methodeSeule ? methode : traduire(QStringLiteral("commun.colonnes.methode")) + QStringLiteral(": ") + methode;
    QWidget* blocTitre = HelperDialog::construireEnTeteDialog(enTete, cadre.accent, cadre.icone, cadre.titre, sousTitre);
    // The label is looked up by its object name in the block the helper returns; if none has that
    // name, the title stays as the helper made it.
    if (cadre.titreSurUneLigne)
        if (auto* titre = blocTitre->findChild<QLabel*>(QStringLiteral("titreDialog")))
            new TitreElideDialogEntite(titre);
    rangee->addWidget(blocTitre, 1);
    // The selectors and the tasks below capture this guarded pointer instead of `this`, so a call
    // that comes after the dialog is gone does nothing.
    QPointer<DialogEntiteLangues> moi(this);
    _selecteurLangues = new SelecteurLanguesPopup(
        [moi](const Langue& langue) {
            if (moi)
                moi->_onLangueActiveChanged(langue);
        },
        _langueInitiale);
    rangee->addWidget(_selecteurLangues, 0, Qt::AlignTop);
    QList<QWidget*> horsFocus{_selecteurLangues};
    if (cadre.avecBoutiques) {
        _selecteurBoutiques = new SelecteurBoutiquePopup(
            _boutiquesIds,
            [moi](QList<int> ids) {
                if (moi)
                    moi->_onBoutiquesChangees(std::move(ids));
            },
            true, estMethodeApiDialogEntite(_methodeUtilisee));
        // Drawn only once the shop has two shops or more; its preselection is reported anyway.
        _selecteurBoutiques->setVisible(false);
        rangee->addWidget(_selecteurBoutiques, 0, Qt::AlignTop);
        horsFocus.append(_selecteurBoutiques);
    }
    // The header's controls leave the Tab chain, so the keyboard goes through the form and the
    // actions. `_ordonnerTabulation` keeps them out too, as it takes no widget without `TabFocus`.
    // Children are covered as they exist here; one created later by a selector would keep its own
    // policy.
    for (QWidget* selecteur : std::as_const(horsFocus)) {
        selecteur->setFocusPolicy(Qt::NoFocus);
        for (QWidget* enfant : selecteur->findChildren<QWidget*>())
            enfant->setFocusPolicy(Qt::NoFocus);
    }
    auto* fermer = new QToolButton;
    fermer->setObjectName(QStringLiteral("fermerDialog"));
    fermer->setIcon(Pictogrammes::icone(Pictogramme::fermer, ConstantesInterface::couleurGrisFonce()));
    fermer->setToolTip(traduire(QStringLiteral("commun.fermer")));
    fermer->setAccessibleName(traduire(QStringLiteral("commun.fermer")));
    fermer->setAutoRaise(true);
    fermer->setFocusPolicy(Qt::NoFocus);
    connect(fermer, &QToolButton::clicked, this, &QDialog::reject);
    rangee->addWidget(fermer, 0, Qt::AlignTop);
    colonne->addWidget(enTete);
    _enTete = enTete;

    // 2. The loading display, then the form.
    _pile = new QStackedWidget;
    // The waiting page goes in first and the form second: `_onLangueActiveChanged` and
    // `_ajusterHauteur` rely on the form being index 1.
    auto* attente = new QWidget;
    auto* centre = new QVBoxLayout(attente);
    centre->addStretch();
    if (cadre.chargementParIndicateur) {
        centre->addWidget(new IndicateurRotatif(cadre.accent, 24, 3), 0, Qt::AlignCenter);
    } else {
        auto* icone = new QLabel;
        icone->setPixmap(Pictogrammes::icone(Pictogramme::langue, ConstantesInterface::couleurGrisFonce()).pixmap(48, 48));
        centre->addWidget(icone, 0, Qt::AlignCenter);
        auto* texte = new QLabel(traduire(QStringLiteral("dialogs.chargement_langues")));
        texte->setObjectName(QStringLiteral("chargementLangues"));
        centre->addWidget(texte, 0, Qt::AlignCenter);
    }
    centre->addStretch();
    _pile->addWidget(attente);
    auto* defilement = new QScrollArea;
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    // Tab goes from field to field, not through the scrolling frame.
    defilement->setFocusPolicy(Qt::NoFocus);
    defilement->viewport()->setAutoFillBackground(false);
    formulaire->setAutoFillBackground(false);
    auto* marges = new QWidget;
    auto* colonneFormulaire = new QVBoxLayout(marges);
    colonneFormulaire->setContentsMargins(24, 16, 24, 16);
    colonneFormulaire->addWidget(formulaire);
    // Takes the spare height under a short form, so the fields stay at the top instead of
    // spreading out.
    colonneFormulaire->addStretch();
    defilement->setWidget(marges);
    // Set after setWidget, which fills the form with the viewport's base colour: the dialog's
    // panel shows through.
    marges->setAutoFillBackground(false);
    // The margins' widget is kept, not the form itself: its size hint includes the 16 px above and
    // below, which `_ajusterHauteur` must count.
    _contenuFormulaire = marges;
    _pile->addWidget(defilement);
    colonne->addWidget(_pile, 1);

    // 3. Actions.
    QFrame* bandeActions = bandeTeinteeDialogEntite(QStringLiteral("bandeActions"), cadre.accent);
    auto* rangeeActions = new QHBoxLayout(bandeActions);
    rangeeActions->setContentsMargins(20, 12, 20, 12);
    _actions = HelperDialog::construireActionsDialog(
        false, this, [this] { _validerFormulaire(); },
        traduire(_estModeEdition ? QStringLiteral("commun.enregistrer") : QStringLiteral("commun.ajouter")), cadre.accent,
        _onAnnuler);
    rangeeActions->addWidget(_actions);
    colonne->addWidget(bandeActions);
    _bandeActions = bandeActions;

    // Heights are measured against the window the dialog opens over, or against the screen's free
    // area when it has no parent.
    const QWidget* fenetre = parentWidget() ? parentWidget()->window() : nullptr;
    const int hauteurFenetre = fenetre ? fenetre->height() : screen()->availableGeometry().height();
    // The multiplication comes first because these are integers: 7 / 10 alone would be 0. With a
    // window 900 high, the content mode is capped at 630 and the other mode opens at 720.
    if (cadre.hauteurContenu) {
        setFixedWidth(cadre.largeur);
        setMaximumHeight(hauteurFenetre * 7 / 10);
        // A first height, for the waiting page; it is worked out again when the form replaces that
        // page.
        _ajusterHauteur();
    } else {
        resize(cadre.largeur, hauteurFenetre * 8 / 10);
    }

    // Calls back with a language id at a time. The same id can also come from
    // `_onLangueActiveChanged`, before or after this one, so an override of
    // `_creerControllersPourLangue` must cope with a language it already has. New fields land at
    // the end of the focus chain, hence the reordering after each call.
    demarrerDetache(HelperDialog::initialiserControllersPourToutesLesLangues([moi](qint64 id) {
        if (!moi)
            return;
        moi->_creerControllersPourLangue(id);
        moi->_ordonnerTabulation();
    }));
    if (_selecteurBoutiques)
        demarrerDetache(_montrerSelecteurBoutiques());
}

QWidget* DialogEntiteLangues::_titreSection(Pictogramme icone, const QString& texte, const QColor& couleur)
{
    auto* titre = new QWidget;
    auto* rangee = new QHBoxLayout(titre);
    rangee->setContentsMargins(0, 0, 0, 0);
    auto* pictogramme = new QLabel;
    pictogramme->setPixmap(Pictogrammes::icone(icone, couleur).pixmap(20, 20));
    rangee->addWidget(pictogramme);
    auto* libelle = new QLabel(texte);
    // Plain text, so a title holding characters such as `<b>` is shown as written and not read as
    // markup.
    libelle->setTextFormat(Qt::PlainText);
    QFont police = libelle->font();
    police.setBold(true);
    libelle->setFont(police);
    rangee->addWidget(libelle, 1);
    return titre;
}

QWidget* DialogEntiteLangues::_construireSectionPosition(qint64 positionInitiale)
{
    auto* section = new QWidget;
    auto* colonne = new QVBoxLayout(section);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(2);
    auto* rangee = new QHBoxLayout;
    auto* icone = new QLabel;
    icone->setPixmap(Pictogrammes::icone(Pictogramme::ordre, ConstantesInterface::couleurGrisFonce()).pixmap(20, 20));
    rangee->addWidget(icone);
    auto* libelle = new QLabel(traduire(QStringLiteral("commun.colonnes.position")));
    rangee->addWidget(libelle);
    _position = new QLineEdit(QString::number(positionInitiale));
    _position->setObjectName(QStringLiteral("champPosition"));
    _position->setAccessibleName(libelle->text());
    _position->setFixedWidth(80);
    _position->setAlignment(Qt::AlignCenter);
    // Only a hint to on-screen keyboards: letters can still be typed or pasted, which is why
    // `_validerPosition` checks the text.
    _position->setInputMethodHints(Qt::ImhDigitsOnly);
    libelle->setBuddy(_position);
    rangee->addWidget(_position);
    rangee->addStretch();
    auto* indice = new QLabel(traduire(QStringLiteral("dialogs.position_info")));
    indice->setObjectName(QStringLiteral("indicePosition"));
    indice->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; font-style: italic;")
                              .arg(ConstantesInterface::couleurGrisFonce().name()));
    rangee->addWidget(indice);
    colonne->addLayout(rangee);
    _erreurPosition = new QLabel;
    _erreurPosition->setObjectName(QStringLiteral("champPositionErreur"));
    _erreurPosition->setStyleSheet(QStringLiteral("color: #E53935; font-size: 11px;"));
    _erreurPosition->hide();
    // `textEdited` fires for the user's edits and not for `setText`, so the error stays until the
    // user changes the value.
    connect(_position, &QLineEdit::textEdited, _erreurPosition, &QWidget::hide);
    colonne->addWidget(_erreurPosition);
    return section;
}

// A failed conversion also gives 0, so the value means something only once `_validerPosition` has
// passed: " 12 " gives 12, but "abc" gives 0 just like an empty field.
qint64 DialogEntiteLangues::_lirePosition() const
{
    return _position ? _position->text().trimmed().toLongLong() : 0;
}

// Accepts an empty field, read as 0, and any whole number from 0 up. "-1" converts but is refused
// by its sign; "1.5", "abc" or a number too large for 64 bits fail the conversion. Without a
// position row there is nothing to judge.
bool DialogEntiteLangues::_validerPosition()
{
    if (!_position)
        return true;
    const QString texte = _position->text().trimmed();
    // Starts true because the empty case skips the conversion that would set it.
    bool entier = true;
    const qint64 valeur = texte.isEmpty() ? 0 : texte.toLongLong(&entier);
    if (entier && valeur >= 0)
        return true;
    _erreurPosition->setText(texteInvalide);
    _erreurPosition->show();
    return false;
}

// Put before the error's text in the message of `_validerFormulaire`; a derived dialog overrides
// it to name its own operation.
QString DialogEntiteLangues::_prefixeErreur() const
{
    return QStringLiteral("Erreur lors de la validation: ");
}

// Runs for the first language reported and for each later pick, so every step must bear being
// repeated.
void DialogEntiteLangues::_onLangueActiveChanged(const Langue& langue)
{
    if (ferme())
        return;
    _langueActive = langue;
    // The language may be one the detached loading has not reached yet: its fields must exist
    // before the blocks are asked to show it.
    _creerControllersPourLangue(langue.idLangue);
    for (const QPointer<ChampParLangue>& champ : std::as_const(_champsLangue))
        champ->afficher(langue);
    _ordonnerTabulation();
    _pile->setCurrentIndex(1);
    // After the page change, since the height is taken from the page on view.
    if (_hauteurContenu)
        _ajusterHauteur();
    if (_champsLangue.isEmpty())
        return;
    // After the frame that shows the field.
    QPointer<QLineEdit> premier(_champsLangue.first()->actif());
    // Both pointers are guarded because the field or the dialog may go before the timer fires;
    // `ferme()` covers a dialog closed but not yet deleted.
    QPointer<DialogEntiteLangues> moi(this);
    QTimer::singleShot(0, this, [moi, premier] {
        if (moi && !moi->ferme() && premier)
            premier->setFocus();
    });
}

// Used in the content-height mode, where `_construire` has set the maximum. With a cap of 630,
// parts of 70, 400 and 60 give 530; a form of 600 would give 730, so the dialog stops at 630 and
// the form scrolls.
void DialogEntiteLangues::_ajusterHauteur()
{
    // The scrolling frame asks for little height of its own: its content decides.
    const QWidget* corps = _pile->currentIndex() == 1 ? _contenuFormulaire : _pile->currentWidget();
    const int voulue = _enTete->sizeHint().height() + corps->sizeHint().height() + _bandeActions->sizeHint().height();
    resize(width(), std::min(voulue, maximumHeight()));
}

// Rebuilds the Tab order from the current focus chain: where a block stands, its fields are listed
// in the block's own order, and those same fields are passed over where the chain meets them. A
// chain of block, position, button, field A, field B becomes A, B, position, button.
void DialogEntiteLangues::_ordonnerTabulation()
{
    QList<QWidget*> ordre;
    // The focus chain is a ring, so the walk ends on coming back to the dialog.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (auto* bloc = qobject_cast<ChampParLangue*>(w)) {
            for (QLineEdit* champ : bloc->champs())
                ordre.append(champ);
            continue;
        }
        // A field is recognised by having a block as its grandparent. If the block nested its
        // fields at another depth, they would be listed twice and the last place would win.
        const bool champDeBloc = w->parentWidget() && w->parentWidget()->parentWidget() &&
                                 qobject_cast<ChampParLangue*>(w->parentWidget()->parentWidget());
        if (!champDeBloc && (w->focusPolicy() & Qt::TabFocus))
            ordre.append(w);
    }
    // Goes from first to last, since each call places a widget after one already in position. A
    // list of none or one leaves the chain alone.
    for (qsizetype i = 1; i < ordre.size(); ++i)
        QWidget::setTabOrder(ordre.at(i - 1), ordre.at(i));
}

// Takes the shop selector's report. The list starts empty, so the first report always passes the
// API rule; afterwards, with three shops held, a report of two is refused and the three stay.
void DialogEntiteLangues::_onBoutiquesChangees(QList<int> ids)
{
    if (ferme())
        return;
    // Through the API a shop cannot be taken away from the entity.
    if (estMethodeApiDialogEntite(_methodeUtilisee) && ids.size() < _boutiquesIds.size()) {
        HelperScreen::afficherSnackBarWarning(this, traduire(QStringLiteral("erreurs.limitation_api_creation_boutique")),
                                              std::chrono::seconds(4));
        return;
    }
    _boutiquesIds = std::move(ids);
}

// Reads the shops in the background and shows the selector from two up. A failure is logged and
// leaves it hidden, while the rest of the dialog works on.
QCoro::Task<> DialogEntiteLangues::_montrerSelecteurBoutiques()
{
    QPointer<DialogEntiteLangues> moi(this);
    // Held in a local so that the service outlives the wait, whatever happens to the dialog.
    const std::shared_ptr<GestionnaireConfiguration> configuration = obtenirInstance<GestionnaireConfiguration>();
    try {
        const QList<Boutique> boutiques = co_await configuration->obtenirBoutiques();
        // `moi` is tested first: `_selecteurBoutiques` is a member and cannot be read once the
        // dialog is gone.
        if (moi && _selecteurBoutiques)
            _selecteurBoutiques->setVisible(boutiques.size() >= 2);
    } catch (const std::exception& e) {
        obtenirInstance<ServiceDebug>()->avertissement(QString::fromUtf8(e.what()), sourceDialogEntite);
    }
}

// Changes the flag and the action bar together, so the buttons never show another state than the
// one `_validerFormulaire` tests.
void DialogEntiteLangues::_definirEnregistrement(bool enregistrement)
{
    _enregistrement = enregistrement;
    _actions->definirEnregistrement(enregistrement);
}

// Ignored when closed or already saving, so a double press hands over one result. The dialog
// closes when the callback returns normally; an exception keeps it open with its message.
void DialogEntiteLangues::_validerFormulaire()
{
    if (ferme() || _enregistrement)
        return;
    // Every rule runs, so that every error shows at once.
    const bool champs = _validerChamps();
    const bool position = _validerPosition();
    if (!champs || !position)
        return;
    // Raised before the callback, so a press handled while the callback runs stops at the test
    // above.
    _definirEnregistrement(true);
    QPointer<DialogEntiteLangues> moi(this);
    try {
        const QVariantMap resultat = _construireResultat();
        if (_onValider)
            _onValider(resultat);
        // The callback is free to delete the dialog; no member may be touched before this test.
        if (!moi)
            return;
        // Stored before `accept`, because whoever awaits the closing reads `resultat()` as soon as
        // it happens.
        _resultat = resultat;
        accept();
    } catch (...) {
        // Reached by a failure in building the map as well as in the callback. Nothing was stored
        // in `_resultat`, and the flag is lowered below, so the user can correct and validate
        // again.
        if (moi)
            HelperScreen::afficherSnackBarErreur(this, _prefixeErreur() + texteErreur(std::current_exception()));
    }
    // Tested again because closing may have led to the dialog's deletion.
    if (moi)
        _definirEnregistrement(false);
}
