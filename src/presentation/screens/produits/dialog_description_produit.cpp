/*
 * Lets the user edit one product's long or short description language by language, with a single
 * editor on screen at a time. The constructor builds the header, the content and the buttons, then
 * starts a detached coroutine that loads the languages, fills a table of HTML by language and
 * shows the first one. A change of language reads the shown editor back into that table before
 * replacing the editor, and saving gives the callback the table with the shown editor's current
 * text. The coroutines can outlive the dialog, so each holds a QPointer to it and tests that
 * pointer after its co_await before touching a member.
 */
#include "presentation/screens/produits/dialog_description_produit.h"

#include "config/constantes_interface.h"
#include "config/exceptions.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/editeur_html/editeur_html_riche.h"
#include "presentation/widgets/helper_dialog.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/indicateur_rotatif.h"
#include "presentation/widgets/pictogrammes.h"
#include "presentation/widgets/selecteurs/selecteur_langues_popup.h"
#include "services/core/gestionnaire_configuration.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

DialogEditionDescription::DialogEditionDescription(Produit produit, bool estDescriptionCourte,
                                                   std::function<void(TextesParLangue)> onSauvegarder,
                                                   std::function<void()> onAnnuler, QWidget* parent)
    : DialogFermetureUnique(parent),
      _produit(std::move(produit)),
      _estDescriptionCourte(estDescriptionCourte),
      _onSauvegarder(std::move(onSauvegarder)),
      _onAnnuler(std::move(onAnnuler)),
      _couleur(estDescriptionCourte ? ConstantesInterface::couleurOrangeFonce() : ConstantesInterface::couleurBleuFonce()),
      _modeCodeActif(EditeurHtmlRiche::modeCodeMemorise())
{
    setObjectName(QStringLiteral("dialogEditionDescription"));
    if (parent) {
        // The size comes from the whole window holding the parent, since the parent itself may be
        // a small widget. A 1200×800 window gives a dialog of 1020×680.
        const QSize fenetre = parent->window()->size();
        resize(qRound(fenetre.width() * 0.85), qRound(fenetre.height() * 0.85));
    } else {
        resize(1000, 700);
    }
    _colonne = new QVBoxLayout(this);
    _colonne->setContentsMargins(20, 16, 20, 16);
    _construireEnTete();
    _construireContenu();
    _construireActions();
    // Started last because it ends in _montrerEditeur, which needs the header, the stack and the
    // editor's host to exist.
    demarrerDetache(_initialiserControllers());
}

// The first record with the language's id wins, and its text is returned even when empty; the
// fallback applies only when no record matches. With records for languages 1 and 2, asking for 3
// gives the text of 1. A product without records gives an empty string.
QString DialogEditionDescription::texteDeDepart(const Produit& produit, qint64 idLangue, bool estDescriptionCourte)
{
    const ProduitLangue* trouve = nullptr;
    for (const ProduitLangue& l : produit.langues) {
        if (l.idLangue == idLangue) {
            trouve = &l;
            break;
        }
    }
    if (!trouve && !produit.langues.isEmpty())
        trouve = &produit.langues.constFirst();
    if (!trouve)
        return {};
    return estDescriptionCourte ? trouve->descriptionCourte : trouve->description;
}

// Null until the first editor is shown. Each change of language destroys the editor, so callers
// should not keep the pointer.
EditeurHtmlRiche* DialogEditionDescription::editeur() const
{
    return _editeur.data();
}

// --- Layout ---

void DialogEditionDescription::_construireEnTete()
{
    // Slots 0 and 1 of this row are found again by index when the title or the switch is rebuilt,
    // so nothing may be inserted before them. Both get a placeholder first, because the rebuilding
    // methods replace an existing widget and cannot fill an empty row.
    _enTete = new QWidget(this);
    _rangeeEnTete = new QHBoxLayout(_enTete);
    _rangeeEnTete->setContentsMargins(0, 0, 0, 0);
    _rangeeEnTete->setSpacing(12);
    _rangeeEnTete->addWidget(new QWidget(_enTete), 1); // the title, replaced by _actualiserTitre
    _rangeeEnTete->addWidget(new QWidget(_enTete));    // the mode switch, replaced by _actualiserToggle
    QPointer<DialogEditionDescription> moi(this);
    auto* langues = new SelecteurLanguesPopup(
        [moi](const Langue& langue) {
            if (moi)
                moi->_onLangueActiveChanged(langue);
        },
        std::nullopt, _enTete);
    langues->setObjectName(QString::fromLatin1(nomSelecteurLangues));
    _rangeeEnTete->addWidget(langues);
    auto* fermer = new QToolButton(_enTete);
    fermer->setObjectName(QString::fromLatin1(nomBoutonFermer));
    fermer->setIcon(Pictogrammes::icone(Pictogramme::fermer, ConstantesInterface::couleurGrisFonce()));
    fermer->setAutoRaise(true);
    fermer->setFocusPolicy(Qt::StrongFocus);
    fermer->setToolTip(traduire(QStringLiteral("commun.fermer")));
    fermer->setAccessibleName(fermer->toolTip());
    connect(fermer, &QToolButton::clicked, this, [this] { _fermer(); });
    _rangeeEnTete->addWidget(fermer, 0, Qt::AlignTop);
    _colonne->addWidget(_enTete);
    _actualiserTitre();
    _actualiserToggle();
}

// Rebuilds the title, because it contains the product's name in the active language. Until a
// language is active, the name is read for language id 1.
void DialogEditionDescription::_actualiserTitre()
{
    const QString nom = _produit.lireNom(_langueActive ? _langueActive->idLangue : 1);
    const QString titre = QStringLiteral("Édition ")
                          + (_estDescriptionCourte ? QStringLiteral("Description courte") : QStringLiteral("Description"))
                          + QStringLiteral(" - ") + nom;
    setWindowTitle(titre);
    QWidget* nouveau = HelperDialog::construireEnTeteDialog(
        _enTete, _couleur, _estDescriptionCourte ? Pictogramme::texteCourt : Pictogramme::document, titre);
    // replaceWidget hands back the old layout item without deleting it or its widget, so both are
    // freed here.
    QLayoutItem* ancien = _rangeeEnTete->replaceWidget(_rangeeEnTete->itemAt(0)->widget(), nouveau);
    delete ancien->widget();
    delete ancien;
}

// Builds a new switch for the current _modeCodeActif, so that field must be set before the call.
// The first callback asks for code mode, the second for page mode.
void DialogEditionDescription::_actualiserToggle()
{
    QPointer<DialogEditionDescription> moi(this);
    QWidget* nouveau = EditeurHtmlRiche::construireToggleMode(
        _couleur, _modeCodeActif,
        [moi] {
            if (moi)
                moi->_basculerModeEditeur(true);
        },
        [moi] {
            if (moi)
                moi->_basculerModeEditeur(false);
        });
    nouveau->setParent(_enTete);
    QLayoutItem* ancien = _rangeeEnTete->replaceWidget(_rangeeEnTete->itemAt(1)->widget(), nouveau);
    // The switch is rebuilt from the button it was clicked on: it goes once that click is over.
    ancien->widget()->hide();
    ancien->widget()->deleteLater();
    delete ancien;
    _toggle = nouveau;
}

// Builds a stack of two pages. The loading page is added first and so is the one shown at the
// start; _montrerEditeur later switches to the host, a fixed container in which editors are
// replaced without touching the stack.
void DialogEditionDescription::_construireContenu()
{
    _contenu = new QStackedWidget(this);
    auto* chargement = new QWidget(_contenu);
    auto* centre = new QVBoxLayout(chargement);
    centre->addStretch(1);
    auto* icone = new QLabel(chargement);
    icone->setPixmap(Pictogrammes::icone(Pictogramme::langue, ConstantesInterface::couleurGrisFonce()).pixmap(48, 48));
    centre->addWidget(icone, 0, Qt::AlignCenter);
    auto* texte = new QLabel(traduire(QStringLiteral("dialogs.chargement_langues")), chargement);
    texte->setObjectName(QStringLiteral("chargementLangues"));
    centre->addWidget(texte, 0, Qt::AlignCenter);
    centre->addStretch(1);
    _contenu->addWidget(chargement);
    _hoteEditeur = new QWidget(_contenu);
    auto* disposition = new QVBoxLayout(_hoteEditeur);
    disposition->setContentsMargins(0, 0, 0, 0);
    _contenu->addWidget(_hoteEditeur);
    _colonne->addWidget(_contenu, 1);
}

void DialogEditionDescription::_construireActions()
{
    auto* rangee = new QHBoxLayout;
    rangee->addStretch(1);
    auto* annuler = new QPushButton(traduire(QStringLiteral("commun.annuler")), this);
    annuler->setObjectName(QString::fromLatin1(nomBoutonAnnuler));
    // Inside a QDialog a push button is auto-default, so Enter could trigger it; this is turned
    // off here and on the save button.
    annuler->setAutoDefault(false);
    // The cancel callback runs before the dialog closes. The close button in the header goes
    // straight to _fermer and does not call it.
    connect(annuler, &QPushButton::clicked, this, [this] {
        if (_onAnnuler)
            _onAnnuler();
        _fermer();
    });
    rangee->addWidget(annuler);
    _enregistrer = new QPushButton(traduire(QStringLiteral("commun.enregistrer")), this);
    _enregistrer->setObjectName(QString::fromLatin1(nomBoutonEnregistrer));
    _enregistrer->setAutoDefault(false);
    _enregistrer->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; padding: 6px 16px; border-radius: 4px; }"
                                               "QPushButton:focus { border: 2px solid %2; }")
                                    .arg(ConstantesInterface::couleurVertFonce().name(), _couleur.name()));
    // The layout sits on the button itself, so the spinner appears in its centre, where the label
    // is cleared during a save.
    auto* dedans = new QHBoxLayout(_enregistrer);
    dedans->setContentsMargins(0, 0, 0, 0);
    _indicateur = new IndicateurRotatif(Qt::white, 16, 2, _enregistrer);
    _indicateur->hide();
    dedans->addWidget(_indicateur, 0, Qt::AlignCenter);
    connect(_enregistrer, &QPushButton::clicked, this, [this] { demarrerDetache(_validerFormulaire()); });
    rangee->addWidget(_enregistrer);
    _colonne->addLayout(rangee);
}

// --- Languages ---

QCoro::Task<> DialogEditionDescription::_initialiserControllers()
{
    QPointer<DialogEditionDescription> moi(this);
    // The local shared pointer keeps the service alive while the coroutine is suspended.
    const std::shared_ptr<GestionnaireConfiguration> configuration = obtenirInstance<GestionnaireConfiguration>();
    QList<Langue> langues;
    std::optional<QString> echec;
    try {
        langues = co_await configuration->obtenirLangues();
    } catch (...) {
        // Only the text is kept here; the message waits until the dialog is known to exist still.
        echec = texteErreur(std::current_exception());
    }
    if (!moi)
        co_return;
    if (echec) {
        HelperScreen::afficherSnackBarErreur(
            moi, traduire(QStringLiteral("dialogs.descriptions.erreur_langues"), {{QStringLiteral("erreur"), *echec}}));
        co_return;
    }
    if (langues.isEmpty()) {
        HelperScreen::afficherSnackBarErreur(moi, traduire(QStringLiteral("commun.aucune_langue")));
        co_return;
    }
    if (moi->_produit.langues.isEmpty()) {
        HelperScreen::afficherSnackBarErreur(moi, traduire(QStringLiteral("dialogs.descriptions.produit_sans_traductions")));
        co_return;
    }
    // Every language gets its entry before the first is shown. A filled _clesEditeurs is also what
    // tells _onLangueActiveChanged that the dialog is ready.
    for (const Langue& l : std::as_const(langues))
        moi->_creerControllerPourLangue(l.idLangue);
    moi->_langueActive = langues.constFirst();
    moi->_montrerEditeur();
}

// Runs at loading and again at each change of language, so a known id must return early: inserting
// again would replace the user's edited HTML with the product's text. The list exists beside the
// hash because it fixes the order of the saved texts, which a QHash does not keep.
void DialogEditionDescription::_creerControllerPourLangue(qint64 idLangue)
{
    if (_clesEditeurs.contains(idLangue))
        return;
    _clesEditeurs.append(idLangue);
    _htmlParLangue.insert(idLangue, texteDeDepart(_produit, idLangue, _estDescriptionCourte));
}

void DialogEditionDescription::_onLangueActiveChanged(const Langue& langue)
{
    // Before the languages are known (or when they could not be), the selector changes nothing.
    if (_clesEditeurs.isEmpty())
        return;
    // Only the latest request is kept, and a running _changerLangue picks it up in its loop. If 3
    // and then 4 are chosen while the text of 1 is being read on the way to 2, the dialog shows 2,
    // then 4, and skips 3.
    _langueDemandee = langue;
    if (!_changementLangueEnCours)
        demarrerDetache(_changerLangue());
}

// At most one instance runs at a time, guarded by _changementLangueEnCours, so no other change can
// replace the editor while its text is being read.
QCoro::Task<> DialogEditionDescription::_changerLangue()
{
    QPointer<DialogEditionDescription> moi(this);
    _changementLangueEnCours = true;
    while (_langueDemandee) {
        const Langue langue = *_langueDemandee;
        _langueDemandee.reset();
        // The language already shown (the selector names its first one once it has loaded):
        // the editor stays as the user has it, and a big description is not loaded twice.
        if (_langueActive && _editeur && _langueActive->idLangue == langue.idLangue)
            continue;
        if (_langueActive && _editeur) {
            // A big edited page is written without holding the interface.
            const qint64 idLangue = _langueActive->idLangue;
            const std::optional<QString> html = co_await _editeur->lireHtml();
            if (!moi)
                co_return;
            // When the editor returns no text, the entry already in the table stays as it was.
            if (html)
                _htmlParLangue.insert(idLangue, *html);
        }
        _creerControllerPourLangue(langue.idLangue);
        _langueActive = langue;
        _montrerEditeur();
    }
    _changementLangueEnCours = false;
}

// Destroys the current editor and creates one from the table, so the shown text must already be
// stored there. _changerLangue does that first; at loading there is no editor yet.
void DialogEditionDescription::_montrerEditeur()
{
    if (!_langueActive)
        return;
    delete _editeur;
    QPointer<DialogEditionDescription> moi(this);
    _editeur = new EditeurHtmlRiche(_htmlParLangue.value(_langueActive->idLangue), _couleur,
                                    [moi] {
                                        // The flag covers the whole dialog: it is not cleared by a
                                        // change of language, so an edit in one language still
                                        // counts when another is shown.
                                        if (moi && !moi->_modifie)
                                            moi->_modifie = true;
                                    },
                                    _hoteEditeur);
    _editeur->setObjectName(QStringLiteral("editeurDescription"));
    _hoteEditeur->layout()->addWidget(_editeur);
    _contenu->setCurrentWidget(_hoteEditeur);
    // A text that cannot be read as a page stays in code mode: the switch shows the true mode.
    if (_editeur->modeCode() != _modeCodeActif) {
        _modeCodeActif = _editeur->modeCode();
        _actualiserToggle();
    }
    _actualiserTitre();
}

// The early return keeps a click on the mode already active from marking the dialog as changed.
void DialogEditionDescription::_basculerModeEditeur(bool modeCode)
{
    if (modeCode == _modeCodeActif)
        return;
    if (_langueActive && _editeur)
        _editeur->basculerMode(modeCode);
    _modeCodeActif = modeCode;
    _modifie = true;
    _actualiserToggle();
}

// --- Save and close ---

QCoro::Task<> DialogEditionDescription::_validerFormulaire()
{
    // A second call during a save ends here; the flag is set before the first suspension, so two
    // saves cannot overlap.
    if (_enregistrementEnCours)
        co_return;
    _enregistrementEnCours = true;
    _enregistrer->setEnabled(false);
    _enregistrer->setText(QString());
    _indicateur->show();
    QPointer<DialogEditionDescription> moi(this);
    // Taken before the wait and the callback, so that the success message can appear on the parent
    // once the dialog is closed.
    QPointer<QWidget> hote(parentWidget());
    try {
        // The shown language's text, written without holding the interface; an editor replaced
        // meanwhile by a change of language left its text with the others.
        std::optional<QString> htmlAffiche;
        // The id is fixed before the wait, since the active language may change during it and the
        // text must stay paired with the language it was read from.
        const std::optional<qint64> idAffiche =
            _langueActive && _editeur ? std::optional<qint64>(_langueActive->idLangue) : std::nullopt;
        if (idAffiche) {
            htmlAffiche = co_await _editeur->lireHtml();
            if (!moi)
                co_return;
        }
        TextesParLangue textes;
        // The shown language takes the text just read, or its table entry if none came back; the
        // others come from the table. With languages 1, 2 and 3 and 2 on screen, 1 and 3 are taken
        // from the table.
        for (const qint64 id : std::as_const(_clesEditeurs))
            textes.append({id, id == idAffiche && htmlAffiche ? *htmlAffiche : _htmlParLangue.value(id)});
        if (_onSauvegarder)
            _onSauvegarder(textes);
        // Tested again because the callback is the opener's code and may have destroyed the
        // dialog. A std::exception thrown by it skips the closing, so the dialog stays open with
        // its texts and shows the error.
        if (moi) {
            _fermer();
            const QString message =
                traduire(_estDescriptionCourte ? QStringLiteral("dialogs.descriptions.descriptions_courtes_enregistrees")
                                               : QStringLiteral("dialogs.descriptions.descriptions_enregistrees"));
            HelperScreen::afficherSnackBarSucces(hote ? hote.data() : this, message);
        }
    } catch (const std::exception& e) {
        if (moi)
            HelperScreen::afficherSnackBarErreur(this, traduire(QStringLiteral("dialogs.descriptions.erreur_sauvegarde"),
                                                                {{QStringLiteral("erreur"), QString::fromUtf8(e.what())}}));
    }
    if (!moi)
        co_return;
    // Reached after a success as after a reported error, so the button works again if the dialog
    // is still open.
    _enregistrementEnCours = false;
    _enregistrer->setEnabled(true);
    _enregistrer->setText(traduire(QStringLiteral("commun.enregistrer")));
    _indicateur->hide();
}

// Blocks only this path: the close and cancel buttons and a finished save call _fermer, which does
// not pass through here.
void DialogEditionDescription::reject()
{
    if (_modifie)
        return;
    _fermer();
}

// The result code is Rejected even after a save, so an opener learns of a save from its callback,
// not from the code.
void DialogEditionDescription::_fermer()
{
    done(QDialog::Rejected);
}
