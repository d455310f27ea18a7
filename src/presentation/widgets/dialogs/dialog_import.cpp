/*
 * Runs an import dialog in three steps: mapping a file's columns, previewing its rows, then
 * sending them. `_etape` (0, 1 or 2) selects the content that `_construireContenuEtape` builds and
 * what the main button does, and `_actualiserCadre` then redraws the buttons from the current
 * state, so it has to follow a change of that state. While `_importEnCours` is set the dialog
 * refuses to close, and the cancel button and the cross ask the run to stop instead.
 * `_resultatParsing` marks a loaded file, after which Escape and outside clicks no longer dismiss.
 * The languages arrive from a detached task that may end after the dialog.
 */
#include "presentation/widgets/dialogs/dialog_import.h"

#include "config/exceptions.h"
#include "presentation/widgets/dialogs/couleurs_import.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "plateforme/attente_fermeture.h"
#include "presentation/widgets/dialogs/indicateur_etapes_import.h"
#include "presentation/widgets/dialogs/modele_mapping_import.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/dialogs/tableaux_import.h"
#include "presentation/widgets/dialogs/zone_depot_import.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/indicateur_rotatif.h"
#include "presentation/widgets/pictogrammes.h"
#include "presentation/widgets/selecteurs/selecteur_boutique_popup.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/utils/service_debug.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>

namespace {

const QColor rougeArretImport(0xFFC62828);
const QColor vertTerminerImport(0xFF2E7D32);

// The disabled rule is needed: with the first rule alone, a disabled button would keep its full
// colour and look pressable.
QString styleBoutonPrincipal(const QColor& couleur)
{
    return QStringLiteral("QPushButton { background-color: %1; color: white; padding: 7px 16px; border-radius: 4px; }"
                          "QPushButton:disabled { background-color: #E0E0E0; color: #9E9E9E; }"
                          "QPushButton:focus { border: 2px solid %2; }")
        .arg(couleur.name(), couleurAccentFonceImport().name());
}

// A button drawn as its text alone (the theme fills push buttons with the accent).
QString styleBoutonTexteImport(const QColor& couleur, bool gras)
{
    // `%2` receives either the bold declaration or nothing, so one sheet serves both weights.
    return QStringLiteral("QPushButton { background: transparent; border: none; color: %1; padding: 7px 12px;%2 }"
                          "QPushButton:hover { background: #F0F0F0; border-radius: 4px; }"
                          "QPushButton:focus { border: 2px solid %3; border-radius: 4px; }")
        .arg(couleur.name(), gras ? QStringLiteral(" font-weight: bold;") : QString(), couleurAccentFonceImport().name());
}

} // namespace

// `_config` reads `_contrat`, not the parameter, which has been moved from by then; this requires
// `_contrat` to be declared before `_config` in the class.
DialogImport::DialogImport(ContratDialogImport contrat, QWidget* parent)
    : DialogFermetureUnique(parent), _contrat(std::move(contrat)), _config(HelperImportMapping::obtenirConfig(_contrat.typeEntite)),
      _serviceMethodes(obtenirInstance<GestionnaireConfigurationMethodes>())
{
    // Set before the header is built, because the shop selector made there asks
    // `_doitForcerToutesBoutiques`, which depends on it.
    _methodeUtilisee = _determinerMethode();
    setModal(true);
    setObjectName(QStringLiteral("dialogImport"));
    const QString titre = traduire(QStringLiteral("import.titre"), {{QStringLiteral("entite"), _contrat.libelleEntite}});
    // Also the source of the header's label, which copies `windowTitle()`: it must come before
    // `_construireEnTete`.
    setWindowTitle(titre);
    // 85 % of the window it opens over (of the screen without one).
    const QSize reference = parent ? parent->window()->size()
                                   : (screen() ? screen()->availableSize() : QSize(1200, 800));
    // Never under 760 by 560: over a window of 1000 by 600, 85 % gives 850 by 510, and the dialog
    // opens at 850 by 560.
    resize(qMax(760, reference.width() * 85 / 100), qMax(560, reference.height() * 85 / 100));

    _animation = new AnimationStatutImport(this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    _construireEnTete(colonne);
    _indicateur = new IndicateurEtapesImport;
    auto* bandeEtapes = new QWidget;
    auto* rangeeEtapes = new QHBoxLayout(bandeEtapes);
    rangeeEtapes->setContentsMargins(24, 12, 24, 8);
    rangeeEtapes->addWidget(_indicateur);
    colonne->addWidget(bandeEtapes);
    _zoneContenu = new QVBoxLayout;
    _zoneContenu->setContentsMargins(24, 8, 24, 8);
    colonne->addLayout(_zoneContenu, 1);
    _construireBarreActions(colonne);

    // Comes after the layout, the step indicator and the buttons exist, since the two calls fill
    // and update them.
    _construireContenuEtape();
    _actualiserCadre();
    // Installed on the application because the clicks to catch land on another window, whose
    // events this dialog would not see otherwise.
    qApp->installEventFilter(this);
    demarrerDetache(_chargerLangues());
}

// Covers a dialog deleted without having been closed; removing a filter that `done` already
// removed has no effect.
DialogImport::~DialogImport()
{
    qApp->removeEventFilter(this);
}

// Opens the dialog without blocking and resumes when it closes; true means it was accepted. The
// dialog belongs to this coroutine, which deletes it after a normal close.
QCoro::Task<bool> DialogImport::afficher(QWidget* parent, ContratDialogImport contrat)
{
    auto* dialogue = new DialogImport(std::move(contrat), parent);
    dialogue->open();
    AttenteFermeture fermeture(dialogue);
    const std::optional<int> resultat = co_await fermeture;
    // Without a result the pointer is not used again, not even to delete the dialog.
    if (!resultat)
        co_return false;
    // Deferred, because the wait may end while the dialog is still inside its own closing.
    dialogue->deleteLater();
    co_return *resultat == QDialog::Accepted;
}

// `accept` and `reject` both pass through here, so this one test holds the dialog open during a
// run, whichever way the close was asked for.
void DialogImport::done(int resultat)
{
    if (_importEnCours)
        return;
    // From here on, clicks elsewhere in the application are no longer examined, even while the
    // closed dialog awaits deletion.
    qApp->removeEventFilter(this);
    DialogFermetureUnique::done(resultat);
}

// Shared by the cross and the cancel button. During a run it asks for the stop and leaves the
// dialog open; closing directly would be ignored by `done`.
void DialogImport::_fermerSansResultat()
{
    if (_importEnCours) {
        _annulerImport();
        return;
    }
    done(QDialog::Rejected);
}

void DialogImport::changeEvent(QEvent* evenement)
{
    // A null `_indicateur` means the frame is not built yet, and there is no text to translate.
    if (evenement->type() == QEvent::LanguageChange && _indicateur)
        _traduireTextes();
    QDialog::changeEvent(evenement);
}

// Sets the frame's texts, then rebuilds the step's content to have it in the new language. The
// current cell and the focus are noted before the rebuild and put back after it.
void DialogImport::_traduireTextes()
{
    // The entity's name comes translated from the caller, in the language it was opened in.
    const QString titre = traduire(QStringLiteral("import.titre"), {{QStringLiteral("entite"), _contrat.libelleEntite}});
    setWindowTitle(titre);
    _titre->setText(titre);
    _fermer->setToolTip(traduire(QStringLiteral("commun.fermer")));
    _fermer->setAccessibleName(traduire(QStringLiteral("commun.fermer")));
    _precedent->setText(traduire(QStringLiteral("commun.precedent")));
    _indicateur->update();
    // The step's grid keeps its current cell, and the focus stays in it.
    GrilleDonnees* grille = _etape == 1 ? _tableauApercu.data() : _etape == 2 ? _tableauImport.data() : nullptr;
    const std::optional<PositionCellule> cellule = grille ? grille->celluleCourante() : std::nullopt;
    const bool focusDansGrille = grille && grille->isAncestorOf(QApplication::focusWidget());
    _construireContenuEtape();
    // Read again: the rebuild may have replaced the grid, and the former one is only waiting for
    // its deletion.
    grille = _etape == 1 ? _tableauApercu.data() : _etape == 2 ? _tableauImport.data() : nullptr;
    if (grille && cellule)
        grille->definirCelluleCourante(cellule->ligne, cellule->colonne);
    if (grille && focusDansGrille)
        grille->vuePrincipale()->setFocus();
    _actualiserCadre();
}

void DialogImport::keyPressEvent(QKeyEvent* evenement)
{
    if (evenement->key() == Qt::Key_Escape && evenement->modifiers() == Qt::NoModifier) {
        // Once a file is loaded only the buttons close: a stray Escape must not lose the mapping.
        evenement->accept();
        // The event is accepted in both cases, so Escape never reaches `QDialog`, which would
        // reject the dialog by itself.
        if (!_resultatParsing && !_importEnCours)
            done(QDialog::Rejected);
        return;
    }
    QDialog::keyPressEvent(evenement);
}

bool DialogImport::eventFilter(QObject* objet, QEvent* evenement)
{
    // The cheap tests come first, as this runs for every event of the application. A press made
    // while a popup is open is left alone below: it is there to close the popup, not the dialog.
    if (evenement->type() == QEvent::MouseButtonPress && isVisible() && !_resultatParsing && !_importEnCours) {
        // The filter also receives events of objects that are not widgets, such as native window
        // objects; the cast gives null for those and they pass through.
        auto* widget = qobject_cast<QWidget*>(objet);
        // A click on the window under the dialog, outside it, dismisses it while no file is loaded.
        if (widget && widget->window() != this && widget->window() == (parentWidget() ? parentWidget()->window() : nullptr)
            && !QApplication::activePopupWidget()) {
            done(QDialog::Rejected);
            // Consumes the press, so the click that dismisses the dialog does not also act on what
            // lies under it.
            return true;
        }
    }
    return QDialog::eventFilter(objet, evenement);
}

// Results stay in locals until the wait is over and the dialog is known to be there and open;
// members are written after that.
QCoro::Task<> DialogImport::_chargerLangues()
{
    QPointer<DialogImport> garde(this);
    QList<Langue> langues;
    qint64 idSelectionnee = 0;
    try {
        const auto configuration = obtenirInstance<GestionnaireConfiguration>();
        langues = co_await configuration->obtenirLangues();
        idSelectionnee = configuration->lireIdLangueSelectionnee();
    } catch (...) {
        // Without the languages the mapping goes on with none: the cause goes to the log only.
        obtenirInstance<ServiceDebug>()->avertissement(texteErreur(std::current_exception()), QStringLiteral("DialogImport"));
        co_return;
    }
    if (!garde || ferme())
        co_return;
    _langues = langues;
    if (!_langues.isEmpty()) {
        // The first language is the fallback when the selected id is not in the list: with ids 1,
        // 2 and 5, a selection of 2 gives 2, and a selection of 9 gives 1.
        _langueChoisie = _langues.first();
        for (const Langue& langue : std::as_const(_langues)) {
            if (langue.idLangue == idSelectionnee)
                _langueChoisie = langue;
        }
    }
    // The content was built by the constructor before the languages were known, so the modes are
    // filled now.
    _remplirModesLangue();
}

// Reads the method configured for adding the contract's kind of entity. Products and variants
// share the product operation, reached by leaving the switch.
MethodeOperation DialogImport::_determinerMethode() const
{
    switch (_contrat.typeEntite) {
    case TypeEntiteImport::categories:
        return _serviceMethodes->lireMethode(TypeOperation::ajouterCategorie);
    case TypeEntiteImport::fournisseurs:
        return _serviceMethodes->lireMethode(TypeOperation::ajouterFournisseur);
    case TypeEntiteImport::marques:
        return _serviceMethodes->lireMethode(TypeOperation::ajouterMarque);
    case TypeEntiteImport::produits:
    case TypeEntiteImport::declinaisons:
        break;
    }
    return _serviceMethodes->lireMethode(TypeOperation::ajouterProduit);
}

// True when the method is one of the two API ones and the entity is a product or a category; the
// other entities keep a free choice of shops.
bool DialogImport::_doitForcerToutesBoutiques() const
{
    const bool api = _methodeUtilisee == MethodeOperation::api || _methodeUtilisee == MethodeOperation::apiSeul;
    return api && (_contrat.typeEntite == TypeEntiteImport::produits || _contrat.typeEntite == TypeEntiteImport::categories);
}

// Takes a report from the shop selector. Under the forced rule a shorter list is refused: with
// three shops held, a report of two shows the warning and the three stay. The list starts empty,
// so the first report always passes.
void DialogImport::_surBoutiquesChangees(QList<int> ids)
{
    if (ferme())
        return;
    if (_doitForcerToutesBoutiques() && ids.size() < _boutiquesIds.size()) {
        HelperScreen::afficherSnackBarWarning(this, traduire(QStringLiteral("erreurs.limitation_api_creation_boutique")),
                                              std::chrono::seconds(4));
        return;
    }
    _boutiquesIds = std::move(ids);
    // The popup reports its first choice from its constructor when the shops are already
    // read: it is not assigned yet, and shows that choice already.
    if (_selecteurBoutiques)
        _selecteurBoutiques->definirBoutiquesSelectionnees(_boutiquesIds, ++_generationBoutiques);
}

void DialogImport::_construireEnTete(QVBoxLayout* colonne)
{
    auto* enTete = new QFrame;
    enTete->setObjectName(QStringLiteral("enTeteImport"));
    // Selected by object name so that the accent stays on the band and does not spread to its
    // labels, which are frames too.
    enTete->setStyleSheet(
        QStringLiteral("QFrame#enTeteImport { background: %1; }").arg(couleurAccentImport().name()));
    auto* rangee = new QHBoxLayout(enTete);
    rangee->setContentsMargins(16, 10, 10, 10);
    rangee->setSpacing(12);
    auto* icone = new QLabel;
    icone->setPixmap(Pictogrammes::icone(Pictogramme::televerser, Qt::white).pixmap(24, 24));
    rangee->addWidget(icone);
    _titre = new QLabel(windowTitle());
    // The title contains the caller's entity label: plain text shows it as written, whatever
    // characters it holds.
    _titre->setTextFormat(Qt::PlainText);
    QFont police = _titre->font();
    police.setBold(true);
    police.setPointSizeF(police.pointSizeF() * 1.3);
    _titre->setFont(police);
    _titre->setStyleSheet(QStringLiteral("color: white;"));
    rangee->addWidget(_titre, 1);
    _selecteurBoutiques = new SelecteurBoutiquePopup(
        _boutiquesIds, [this](QList<int> ids) { _surBoutiquesChangees(std::move(ids)); }, true,
        _doitForcerToutesBoutiques());
    _selecteurBoutiques->setObjectName(QLatin1String(nomSelecteurBoutiques));
    rangee->addWidget(_selecteurBoutiques);
    _fermer = new QToolButton;
    _fermer->setObjectName(QLatin1String(nomBoutonFermer));
    _fermer->setIcon(Pictogrammes::icone(Pictogramme::fermer, Qt::white));
    _fermer->setIconSize(QSize(20, 20));
    _fermer->setAutoRaise(true);
    _fermer->setToolTip(traduire(QStringLiteral("commun.fermer")));
    _fermer->setAccessibleName(traduire(QStringLiteral("commun.fermer")));
    // Not connected to `reject`, which `done` would ignore during a run: the cross has to be able
    // to stop it.
    connect(_fermer, &QToolButton::clicked, this, [this] { _fermerSansResultat(); });
    rangee->addWidget(_fermer);
    colonne->addWidget(enTete);
}

void DialogImport::_construireBarreActions(QVBoxLayout* colonne)
{
    auto* barre = new QWidget;
    barre->setObjectName(QStringLiteral("actionsImport"));
    barre->setStyleSheet(QStringLiteral("QWidget#actionsImport { border-top: 1px solid #E0E0E0; }"));
    auto* rangee = new QHBoxLayout(barre);
    rangee->setContentsMargins(16, 10, 16, 12);
    rangee->setSpacing(12);
    _precedent = new QPushButton(Pictogrammes::icone(Pictogramme::retour, couleurAccentImport()),
                                 traduire(QStringLiteral("commun.precedent")));
    _precedent->setObjectName(QLatin1String(nomBoutonPrecedent));
    // Buttons in a `QDialog` are auto-default unless told otherwise, and Enter typed in a field
    // would then press one. The three buttons of this bar switch it off.
    _precedent->setAutoDefault(false);
    _precedent->setFlat(true);
    _precedent->setStyleSheet(styleBoutonTexteImport(couleurAccentImport(), false));
    // The guards repeat what the button's visibility already says, for a click queued before it
    // was hidden.
    connect(_precedent, &QPushButton::clicked, this, [this] {
        if (!_importEnCours && _etape > 0)
            _allerAEtape(_etape - 1);
    });
    rangee->addWidget(_precedent);
    rangee->addStretch(1);
    // Created without text or style: `_actualiserCadre` gives it "cancel" or "stop" depending on
    // the run.
    _annuler = new QPushButton;
    _annuler->setObjectName(QLatin1String(nomBoutonAnnuler));
    _annuler->setAutoDefault(false);
    _annuler->setFlat(true);
    connect(_annuler, &QPushButton::clicked, this, [this] { _fermerSansResultat(); });
    rangee->addWidget(_annuler);
    _principal = new QPushButton;
    _principal->setObjectName(QLatin1String(nomBoutonPrincipal));
    _principal->setAutoDefault(false);
    // A child of the button but in no layout, so `_actualiserCadre` places it by hand.
    _indicateurPrincipal = new IndicateurRotatif(Qt::white, 16, 2, _principal);
    _indicateurPrincipal->hide();
    connect(_principal, &QPushButton::clicked, this, [this] {
        // A press queued before the button changed does nothing twice.
        if (_importEnCours || _preparationEnCours)
            return;
        // The action is chosen at the click from the state, not stored with the button. On the
        // last step `_nbTraitees` decides: 0 starts the run, so a run that ended before its first
        // row can be started again; from one row on, the button closes the dialog as accepted.
        if (_etape == 0) {
            demarrerDetache(_passerAuPreview());
        } else if (_etape == 1) {
            _passerALImport();
        } else if (_nbTraitees == 0) {
            demarrerDetache(_demarrerImport());
        } else {
            done(QDialog::Accepted);
        }
    });
    rangee->addWidget(_principal);
    colonne->addWidget(barre);
}

// Works out the whole look of the buttons from `_etape`, `_importEnCours`, `_preparationEnCours`,
// `_nbTraitees` and the mapping. It can be called at any moment and repeated; the one thing it
// remembers between calls is the focus to give back.
void DialogImport::_actualiserCadre()
{
    _indicateur->definirEtape(_etape);
    _precedent->setVisible(_etape > 0 && !_importEnCours);
    if (_importEnCours) {
        _annuler->setText(traduire(QStringLiteral("import.arreter")));
        _annuler->setStyleSheet(styleBoutonTexteImport(rougeArretImport, true));
    } else {
        _annuler->setText(traduire(QStringLiteral("commun.annuler")));
        _annuler->setStyleSheet(styleBoutonTexteImport(QColor(0xFF424242), false));
    }
    // Defaults for an enabled "next" button; the preview step uses them as they are, and the other
    // two change what differs.
    QColor couleur = couleurAccentImport();
    bool actif = true;
    bool rotation = false;
    Pictogramme icone = Pictogramme::flecheDroite;
    QString texte = traduire(QStringLiteral("commun.suivant"));
    if (_etape == 0) {
        // One mapped column is enough: entries without a value are columns left aside, and a
        // mapping made only of those keeps the button disabled.
        bool mappee = false;
        for (auto it = _mapping.begin(); it != _mapping.end(); ++it)
            mappee = mappee || it->second.has_value();
        actif = _resultatParsing && mappee && !_preparationEnCours;
    } else if (_etape == 2) {
        if (_importEnCours) {
            texte = traduire(QStringLiteral("import.en_cours_btn"));
            actif = false;
            rotation = true;
        } else if (_nbTraitees == 0) {
            texte = traduire(QStringLiteral("import.lancer_import"));
            icone = Pictogramme::televerser;
        } else {
            texte = traduire(QStringLiteral("commun.terminer"));
            icone = Pictogramme::coche;
            couleur = vertTerminerImport;
        }
    }
    _principal->setText(texte);
    // While the main button is disabled (rows prepared or sent) the keyboard waits on the button
    // beside it, which stops a run, rather than wherever the focus chain would drop it; it comes
    // back to the main button unless the user took it elsewhere meanwhile.
    if (!actif && _principal->hasFocus()) {
        _annuler->setFocus();
        _focusARendre = true;
    }
    _principal->setEnabled(actif);
    // The debt is cleared whether or not the focus moves back, so it cannot pull the focus at some
    // later refresh.
    if (actif && _focusARendre) {
        _focusARendre = false;
        if (_annuler->hasFocus())
            _principal->setFocus();
    }
    _principal->setStyleSheet(styleBoutonPrincipal(couleur));
    if (rotation) {
        // The spinner takes the icon's place: a blank icon keeps the text where it was.
        QPixmap vide(_principal->iconSize());
        // A new pixmap has undefined contents, so it must be filled before it serves as a blank.
        vide.fill(Qt::transparent);
        _principal->setIcon(QIcon(vide));
        // The icon, a 4 px gap and the text form one centred group, and the spinner goes where it
        // begins. With a hint 160 wide, an icon of 16 and a text of 100, the group is 120 wide and
        // starts at 20.
        const int largeurContenu = _principal->iconSize().width() + 4
                                   + _principal->fontMetrics().horizontalAdvance(texte);
        // Uses the size hint, which already reflects the new text, whereas the button's actual
        // width changes when the layout next runs.
        _indicateurPrincipal->move(qMax(0, (_principal->sizeHint().width() - largeurContenu) / 2),
                                   (_principal->sizeHint().height() - _indicateurPrincipal->height()) / 2);
    } else {
        _principal->setIcon(Pictogrammes::icone(icone, actif ? QColor(Qt::white) : QColor(0xFF9E9E9E)));
    }
    _indicateurPrincipal->setVisible(rotation);
}

// `_etape` changes first, since both calls read it. The scroll offsets of the step being left are
// still saved, because they are taken from its widgets and not from the number.
void DialogImport::_allerAEtape(int etape)
{
    _etape = etape;
    _construireContenuEtape();
    _actualiserCadre();
}

// Replaces the content with a new widget for `_etape`, also when the step is unchanged, as after a
// change of language. Offsets are noted before the builder runs, while the old widgets can still
// be read.
void DialogImport::_construireContenuEtape()
{
    // Scroll positions live with the dialog: a step shown again opens where it was left.
    if (_defilementEtape)
        _defilementSelection = _defilementEtape->verticalScrollBar()->value();
    if (_tableauApercu)
        _defilementApercu = _tableauApercu->vuePrincipale()->horizontalScrollBar()->value();
    if (_tableauImport)
        _defilementImport = _tableauImport->vuePrincipale()->horizontalScrollBar()->value();
    // Kept aside while the new content is built and put in place; it leaves the dialog afterwards.
    QWidget* ancien = _contenu;
    // Cleared before the builder runs, so a step that does not set these two leaves them null
    // instead of pointing at the former content.
    _zoneDepot = nullptr;
    _modeleMapping = nullptr;
    switch (_etape) {
    case 0:
        _contenu = _construireEtapeSelection();
        break;
    case 1:
        _contenu = _construireEtapePreview();
        break;
    // Takes every value other than 0 and 1, which makes it the sending step.
    default:
        _contenu = _construireEtapeImport();
        break;
    }
    _zoneContenu->addWidget(_contenu, 1);
    // Shown now, not at the next turn of the event loop: the step is usable as soon as it is set.
    _contenu->show();
    if (ancien) {
        // The focus would otherwise fall to nothing with the widget that held it.
        const bool avaitFocus = ancien->isAncestorOf(QApplication::focusWidget());
        // Out of the dialog at once, deleted once the event that may have led here is over.
        ancien->hide();
        ancien->setParent(nullptr);
        ancien->deleteLater();
        // Uses the answer noted before the old content was hidden, since hiding a widget takes the
        // focus away from it. A focus held elsewhere, on a button for instance, is left where it
        // is.
        if (avaitFocus)
            _contenu->setFocus();
    }
}
