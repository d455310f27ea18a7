/*
 * Shows a brand's logo in a modal dialog and lets the user add, replace or delete it, sending the
 * change through ServiceMarques at once and then telling the opener by callback. The zone and the
 * buttons are redrawn from shared state: the logo status, the busy flag, the database-only flag
 * and the hover flag, so code that changes one of these must trigger the matching rebuild. Picked
 * and dropped files meet in _traiterFichier, which checks the file before _envoyer uploads it;
 * deletion has its own path. The work runs in detached coroutines that hold a QPointer and test it
 * after waiting, because the dialog may be closed meanwhile.
 */
#include "presentation/screens/marques_fournisseurs/dialog_image_widget.h"

#include "config/constantes_interface.h"
#include "config/exceptions.h"
#include "entites/serveur.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/selecteur_fichiers.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/screens/marques_fournisseurs/images_marques.h"
#include "presentation/widgets/dialog_confirmation.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/images/controle_image_editeur.h"
#include "presentation/widgets/indicateur_rotatif.h"
#include "presentation/widgets/pictogrammes.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/data_management/service_marques.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QColor bleuLogo(0x19, 0x76, 0xD2);
const QColor rougeLogo(0xD3, 0x2F, 0x2F);
const QColor grisLogo(0x75, 0x75, 0x75);

// Builds a centred, wrapping label. The format is forced to plain text because Qt would otherwise
// guess, and a brand name such as <b>X</b> would be rendered as markup instead of shown as typed.
QLabel* texteZone(const QString& texte, int pixels, const QColor& couleur, bool gras, QWidget* parent)
{
    auto* label = new QLabel(texte, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setPixelSize(pixels);
    f.setBold(gras);
    label->setFont(f);
    QPalette palette = label->palette();
    // WindowText is the palette role a QLabel paints its text with, so the colour is set without a
    // style sheet.
    palette.setColor(QPalette::WindowText, couleur);
    label->setPalette(palette);
    return label;
}

QLabel* iconeZone(Pictogramme p, const QColor& couleur, int taille, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(Pictogrammes::icone(p, couleur).pixmap(taille, taille));
    return label;
}

// Puts the colour's #rrggbb name in place of %1: bleuLogo gives "background: #1976d2". The
// :disabled rule replaces that background with grey, so a button that is merely busy needs no
// other colour from the caller.
QString styleBouton(const QColor& couleur)
{
    return QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 6px; padding: 8px 14px; }"
                          "QPushButton:focus { border: 2px solid #0D47A1; }"
                          "QPushButton:disabled { background: #BDBDBD; color: #F5F5F5; }")
        .arg(couleur.name());
}

} // namespace

// Creates the widgets first, then fills them: _traduire, _construireZoneImage and
// _construireBoutonsAction dereference the title, zone layout and buttons, so they must stay below
// their creation.
DialogImageWidget::DialogImageWidget(Marque marque, std::function<void(std::optional<QString>)> onImageModifiee,
                                     std::function<void()> onImageSupprimee, QWidget* parent)
    : QDialog(parent),
      _marque(std::move(marque)),
      _onImageModifiee(std::move(onImageModifiee)),
      _onImageSupprimee(std::move(onImageSupprimee))
{
    setObjectName(QStringLiteral("dialogImageMarque"));
    setModal(true);
    setFixedWidth(500);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(20, 16, 20, 20);
    colonne->setSpacing(14);
    _construireEnTete(colonne);
    _zone = new QFrame(this);
    _zone->setObjectName(QStringLiteral("zoneLogo"));
    _zone->setFixedHeight(200);
    // The zone is a plain QFrame, so its drags, drops and clicks are handled in this dialog's
    // eventFilter instead of a subclass.
    _zone->installEventFilter(this);
    _contenuZone = new QVBoxLayout(_zone);
    _contenuZone->setContentsMargins(8, 8, 8, 8);
    colonne->addWidget(_zone);
    _boutons = new QWidget(this);
    auto* rangee = new QHBoxLayout(_boutons);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->setSpacing(12);
    _boutonAjouter = new QPushButton(_boutons);
    _boutonAjouter->setObjectName(QStringLiteral("boutonAjouterLogo"));
    // Push buttons in a QDialog are auto-default unless told otherwise; without this, Enter could
    // trigger one of them and open the picker or the deletion.
    _boutonAjouter->setAutoDefault(false);
    _boutonSupprimer = new QPushButton(_boutons);
    _boutonSupprimer->setAutoDefault(false);
    _boutonSupprimer->setObjectName(QStringLiteral("boutonSupprimerLogo"));
    rangee->addWidget(_boutonAjouter, 1);
    rangee->addWidget(_boutonSupprimer, 1);
    colonne->addWidget(_boutons);
    // The lambdas capture this guarded pointer by value. It turns null when the dialog is
    // destroyed, which lets a coroutine still waiting at that moment stop instead of touching
    // freed memory.
    QPointer<DialogImageWidget> moi(this);
    connect(_boutonAjouter, &QPushButton::clicked, this, [moi] { demarrerDetache(_ajouterOuModifierImage(moi)); });
    connect(_boutonSupprimer, &QPushButton::clicked, this, [moi] { demarrerDetache(_supprimerImage(moi)); });
    _traduire();
    _construireZoneImage();
    _construireBoutonsAction();
    // These two tasks may finish in either order. Each stores its own flag and redraws both the
    // zone and the buttons, so the last one to finish leaves a display that reflects both results.
    demarrerDetache(_detecterModeConnexion(moi));
    demarrerDetache(_chargerStatutImage(moi));
}

// Joins the brand id and the version counter: brand 12 at version 3 gives "image_marque_12_3". The
// counter rises after a successful upload or deletion, so the key differs although the id stays
// the same.
QString DialogImageWidget::cleImage() const
{
    return QStringLiteral("image_marque_%1_%2").arg(_marque.idMarque).arg(_version);
}

void DialogImageWidget::_construireEnTete(QVBoxLayout* colonne)
{
    auto* rangee = new QHBoxLayout;
    rangee->setSpacing(10);
    rangee->addWidget(iconeZone(Pictogramme::image, bleuLogo, 28, this));
    auto* textes = new QVBoxLayout;
    textes->setSpacing(2);
    // Created empty: _traduire supplies the text, both at construction and after a language
    // change. The brand name below is data and needs no translation.
    _titre = texteZone(QString(), 18, QColor(0x21, 0x21, 0x21), true, this);
    _titre->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    textes->addWidget(_titre);
    auto* nom = texteZone(_marque.nom, 13, grisLogo, false, this);
    nom->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    textes->addWidget(nom);
    rangee->addLayout(textes, 1);
    _fermer = new QPushButton(this);
    _fermer->setObjectName(QStringLiteral("boutonFermerLogo"));
    _fermer->setAutoDefault(false);
    _fermer->setFixedSize(32, 32);
    _fermer->setIcon(Pictogrammes::icone(Pictogramme::fermer, grisLogo));
    _fermer->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; border-radius: 16px; }"
                                          "QPushButton:hover { background: #EEEEEE; }"
                                          "QPushButton:focus { border: 2px solid #1976D2; }"));
    connect(_fermer, &QPushButton::clicked, this, &QDialog::reject);
    rangee->addWidget(_fermer, 0, Qt::AlignTop);
    colonne->addLayout(rangee);
}

// Sets the title label first because the window title is composed from its text, and the tooltip
// before the accessible name, which copies it. The close button shows an icon alone, so that name
// is what a screen reader can announce.
void DialogImageWidget::_traduire()
{
    _titre->setText(traduire(QStringLiteral("configuration.methodes.operations.gestion_images")));
    setWindowTitle(_titre->text() + QStringLiteral(" — ") + _marque.nom);
    _fermer->setToolTip(traduire(QStringLiteral("commun.fermer")));
    _fermer->setAccessibleName(_fermer->toolTip());
}

void DialogImageWidget::showEvent(QShowEvent* evenement)
{
    QDialog::showEvent(evenement);
    // Placed from its content's own size, centred over the window it belongs to (a maximised
    // one too), inside that window's screen.
    const QWidget* fenetre = parentWidget() ? parentWidget()->window() : nullptr;
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Skipping them keeps the dialog where the user moved it.
    if (!fenetre || evenement->spontaneous())
        return;
    // The size must be settled before the frame is measured, or the centring would use outdated
    // dimensions.
    adjustSize();
    QRect place(QPoint(), frameGeometry().size());
    place.moveCenter(fenetre->frameGeometry().center());
    if (const QScreen* ecran = fenetre->screen()) {
        const QRect disponible = ecran->availableGeometry();
        // Keeps the dialog on the screen. With a screen spanning 0 to 1919 and a width of 500,
        // left may run from 0 to 1419. A dialog 2000 wide would give an upper bound of -81;
        // std::max raises it to 0, since std::clamp requires the lower bound not to exceed the
        // upper, and the dialog then sticks to the left edge.
        place.moveLeft(std::clamp(place.left(), disponible.left(), std::max(disponible.left(), disponible.right() - place.width())));
        place.moveTop(std::clamp(place.top(), disponible.top(), std::max(disponible.top(), disponible.bottom() - place.height())));
    }
    move(place.topLeft());
}

void DialogImageWidget::changeEvent(QEvent* evenement)
{
    // Texts in the zone and on the buttons are set while those parts are built, so a language
    // change rebuilds them as well as the header. Testing _titre avoids translating a header that
    // does not exist.
    if (evenement->type() == QEvent::LanguageChange && _titre) {
        _traduire();
        _construireZoneImage();
        _construireBoutonsAction();
    }
    QDialog::changeEvent(evenement);
}

// Refuses drops until the logo status is known, because the status decides whether a drop adds
// directly or asks to replace. The busy flag is not part of this test; the drop handler checks it
// separately.
bool DialogImageWidget::_accepteDepot() const
{
    return !_bddSeul && _statut != StatutLogo::nonVerifie;
}

// Empties the zone and rebuilds it from the status, hover and connection flags. It can be called
// repeatedly and has to be called after one of them changes; the buttons are refreshed separately
// by _construireBoutonsAction.
void DialogImageWidget::_construireZoneImage()
{
    // takeAt hands over ownership of the layout item but does not delete its widget, so both are
    // deleted here. For a stretch, widget() is null and deleting null does nothing.
    while (QLayoutItem* element = _contenuZone->takeAt(0)) {
        delete element->widget();
        delete element;
    }
    _zone->setAcceptDrops(_accepteDepot());
    const QString bordure = _survol ? QStringLiteral("2px solid #1976D2") : QStringLiteral("1px solid #BDBDBD");
    const QString fond = _survol ? QStringLiteral("#E3F2FD") : QStringLiteral("#FAFAFA");
    // The selector names the frame because QLabel derives from QFrame: a bare QFrame rule would
    // also draw a border and background on the labels inside.
    _zone->setStyleSheet(QStringLiteral("QFrame#zoneLogo { border: %1; border-radius: 8px; background: %2; }").arg(bordure, fond));
    // The hand cursor appears where a click opens the picker, matching the MouseButtonRelease test
    // apart from the busy flag.
    _zone->setCursor(_statut == StatutLogo::absent && !_bddSeul ? Qt::PointingHandCursor : Qt::ArrowCursor);
    switch (_statut) {
    case StatutLogo::nonVerifie:
        _contenuZone->addWidget(new IndicateurRotatif(bleuLogo, 32, 3, _zone), 0, Qt::AlignCenter);
        break;
    case StatutLogo::present:
        _construireContenuImageAvecImage();
        break;
    case StatutLogo::absent:
        _construireContenuImageSansImage();
        break;
    }
}

void DialogImageWidget::_construireContenuImageAvecImage()
{
    if (_survol) {
        // Over the logo, what a drop would do.
        _contenuZone->addStretch(1);
        _contenuZone->addWidget(iconeZone(Pictogramme::remplacer, bleuLogo, 40, _zone));
        _contenuZone->addWidget(texteZone(traduire(QStringLiteral("commun.remplacer_image")), 14, bleuLogo, true, _zone));
        _contenuZone->addStretch(1);
        return;
    }
    // A new logo widget is made at each rebuild. The zone is 200 high with margins of 8 above and
    // below, leaving 184, so a height of 180 fits.
    auto* logo = new WidgetImageMarque(_marque, 460, 180, AjustementImage::contenir, Pictogramme::imageBarree, _zone);
    logo->setObjectName(cleImage());
    _contenuZone->addWidget(logo, 1, Qt::AlignCenter);
}

// The hover and idle versions differ in icon and instructions, but both end with the supported
// formats, so that line stays outside the branch.
void DialogImageWidget::_construireContenuImageSansImage()
{
    _contenuZone->addStretch(1);
    if (_survol) {
        _contenuZone->addWidget(iconeZone(Pictogramme::telecharger, bleuLogo, 40, _zone));
        _contenuZone->addWidget(texteZone(traduire(QStringLiteral("commun.drag_drop.deposer_image")), 14, bleuLogo, true, _zone));
    } else {
        _contenuZone->addWidget(iconeZone(Pictogramme::imageBarree, grisLogo, 40, _zone));
        _contenuZone->addWidget(
            texteZone(traduire(QStringLiteral("dialogue_images_produit.aucune_image_selectionnee")), 14, grisLogo, true, _zone));
        _contenuZone->addWidget(texteZone(traduire(QStringLiteral("categories.popup_ajout_modification.cliquer_ajouter_image")),
                                          12, grisLogo, false, _zone));
        _contenuZone->addWidget(texteZone(traduire(QStringLiteral("commun.drag_drop.ou_glisser_deposer")), 12, grisLogo, false, _zone));
    }
    _contenuZone->addWidget(texteZone(traduire(QStringLiteral("commun.drag_drop.formats_supportes")), 11, grisLogo, false, _zone));
    _contenuZone->addStretch(1);
}

// Derives the buttons' whole look from the status, busy and connection flags. They stay hidden
// while the status is unknown; a present logo turns "add" into "replace" and reveals the delete
// button.
void DialogImageWidget::_construireBoutonsAction()
{
    _boutons->setVisible(_statut != StatutLogo::nonVerifie);
    const bool present = _statut == StatutLogo::present;
    const bool actif = !_occupe && !_bddSeul;
    _boutonAjouter->setText(traduire(present ? QStringLiteral("commun.remplacer") : QStringLiteral("commun.ajouter")));
    _boutonAjouter->setIcon(Pictogrammes::icone(present ? Pictogramme::remplacer : Pictogramme::ajouter, Qt::white));
    _boutonSupprimer->setText(traduire(QStringLiteral("commun.supprimer_image")));
    _boutonSupprimer->setIcon(Pictogrammes::icone(Pictogramme::supprimer, Qt::white));
    _boutonSupprimer->setVisible(present);
    // In database-only mode the tooltip explains why the buttons are disabled. Otherwise an empty
    // string clears an explanation set earlier.
    const QString infobulle = _bddSeul ? traduire(QStringLiteral("messages.gestion_images_mode_api_seulement")) : QString();
    for (QPushButton* bouton : {_boutonAjouter, _boutonSupprimer}) {
        bouton->setEnabled(actif);
        bouton->setToolTip(infobulle);
    }
    _boutonAjouter->setStyleSheet(styleBouton(_bddSeul ? QColor(0xBD, 0xBD, 0xBD) : bleuLogo));
    _boutonSupprimer->setStyleSheet(styleBouton(_bddSeul ? QColor(0xBD, 0xBD, 0xBD) : rougeLogo));
}

// Changes the busy flag and the buttons together. Callers raise it before their first wait, so a
// second click or drop handled meanwhile finds it set and is ignored.
void DialogImageWidget::_definirOccupe(bool occupe)
{
    _occupe = occupe;
    _construireBoutonsAction();
}

// Returning true stops the event here, before the frame sees it; events from other objects and
// unhandled types go to the base class.
bool DialogImageWidget::eventFilter(QObject* objet, QEvent* evenement)
{
    if (objet != _zone)
        return QDialog::eventFilter(objet, evenement);
    QPointer<DialogImageWidget> moi(this);
    switch (evenement->type()) {
    case QEvent::DragEnter: {
        auto* entree = static_cast<QDragEnterEvent*>(evenement);
        if (!_accepteDepot() || !entree->mimeData()->hasUrls())
            return true;
        // Without this acceptance Qt would not deliver the drop to the zone.
        entree->acceptProposedAction();
        _survol = true;
        _construireZoneImage();
        return true;
    }
    case QEvent::DragLeave:
        _survol = false;
        _construireZoneImage();
        return true;
    case QEvent::Drop: {
        auto* depot = static_cast<QDropEvent*>(evenement);
        // The highlight is cleared before the checks, so a drop that is then ignored does not
        // leave the zone in its hover look.
        _survol = false;
        _construireZoneImage();
        if (!_accepteDepot() || _occupe)
            return true;
        const QList<QUrl> urls = depot->mimeData()->urls();
        if (urls.isEmpty())
            return true;
        depot->acceptProposedAction();
        // Of several files only the first counts.
        const QString chemin = urls.first().toLocalFile();
        // Replacing an existing logo asks for confirmation first; with no logo there is nothing to
        // lose, so the file goes straight to the check and upload.
        if (_statut == StatutLogo::present)
            demarrerDetache(_traiterFichierGlisseRemplacement(moi, chemin));
        else
            demarrerDetache(_traiterFichier(moi, chemin));
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(evenement)->button() == Qt::LeftButton && _statut == StatutLogo::absent && !_bddSeul
            && !_occupe)
            demarrerDetache(_ajouterOuModifierImage(moi));
        return true;
    default:
        return QDialog::eventFilter(objet, evenement);
    }
}

// Reads the current server and blocks image changes when it is database-only. With no current
// server the flag keeps its value and nothing is redrawn.
QCoro::Task<> DialogImageWidget::_detecterModeConnexion(QPointer<DialogImageWidget> dialogue)
{
    const auto serveurs = obtenirInstance<GestionnaireServeurs>();
    const std::optional<Serveur> serveur = co_await serveurs->lireServeurActuel();
    if (!dialogue || !serveur)
        co_return;
    dialogue->_bddSeul = serveur->modeConnexion == ModeConnexion::bddSeul;
    dialogue->_construireZoneImage();
    dialogue->_construireBoutonsAction();
}

// A failure counts as "no logo". The status can then still leave nonVerifie, so the spinner is
// replaced and the add button becomes visible.
QCoro::Task<bool> DialogImageWidget::_verifierSiMarqueAImage(Marque marque)
{
    try {
        const auto service = obtenirInstance<ServiceMarques>();
        co_return co_await service->imageMarqueExisteLocalement(marque);
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<> DialogImageWidget::_chargerStatutImage(QPointer<DialogImageWidget> dialogue)
{
    // A local copy of the brand, owned by the coroutine, stays valid if the dialog is destroyed
    // during the wait. The dialog must be alive on entry, as it is when the constructor starts
    // this task.
    const Marque marque = dialogue->_marque;
    const bool present = co_await _verifierSiMarqueAImage(marque);
    if (!dialogue)
        co_return;
    dialogue->_statut = present ? StatutLogo::present : StatutLogo::absent;
    dialogue->_construireZoneImage();
    dialogue->_construireBoutonsAction();
}

// Uploads one file already checked by _traiterFichier. A false result is reported to the user
// here, while an exception passes up to _traiterFichier, which shows its text. If the dialog has
// gone, the result is returned without a message or callback.
QCoro::Task<bool> DialogImageWidget::_envoyer(QPointer<DialogImageWidget> dialogue, QString chemin)
{
    const auto service = obtenirInstance<ServiceMarques>();
    const Marque marque = dialogue->_marque;
    const bool envoye = co_await service->uploaderImageMarque(marque, chemin);
    if (!dialogue)
        co_return envoye;
    if (!envoye) {
        HelperScreen::afficherSnackBarErreur(dialogue, traduire(QStringLiteral("dialogue_images_produit.erreur_upload_image")));
        co_return false;
    }
    if (dialogue->_onImageModifiee)
        dialogue->_onImageModifiee(chemin);
    HelperScreen::afficherSnackBarSucces(dialogue, traduire(QStringLiteral("produits.image_uploadee")));
    // The version must rise before the rebuild, since the new logo widget takes its object name
    // from cleImage. The buttons are left to the caller, whose _definirOccupe(false) redraws them
    // with the new status.
    ++dialogue->_version;
    dialogue->_statut = StatutLogo::present;
    dialogue->_construireZoneImage();
    co_return true;
}

QCoro::Task<> DialogImageWidget::_ajouterOuModifierImage(QPointer<DialogImageWidget> dialogue)
{
    if (!dialogue || dialogue->_occupe || dialogue->_bddSeul)
        co_return;
    dialogue->_definirOccupe(true);
    // Stays empty when no file is chosen, and the coroutine then ends without a message.
    std::optional<QString> chemin;
    // The error text is kept and shown after the try block, so success and failure share the same
    // test that the dialog still exists and the same release of the busy flag.
    std::optional<QString> echec;
    try {
        const auto selecteur = obtenirInstance<SelecteurFichiers>();
        const QStringList extensions{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                     QStringLiteral("gif"), QStringLiteral("webp")};
        chemin = co_await selecteur->choisirFichierOuverture(extensions, std::nullopt);
    } catch (...) {
        echec = texteErreur(std::current_exception());
    }
    if (!dialogue)
        co_return;
    // The flag must be lowered before _traiterFichier is called: that method returns at once when
    // it finds the dialog busy, and the picked file would be dropped silently.
    dialogue->_definirOccupe(false);
    if (echec) {
        HelperScreen::afficherSnackBarErreur(dialogue, traduire(QStringLiteral("commun.erreur_selection_image")) +
                                                           QStringLiteral(": ") + *echec);
        co_return;
    }
    // A picked file goes through the same check as a dropped one.
    if (chemin)
        co_await _traiterFichier(dialogue, *chemin);
}

// Common path for picked and dropped files. It stays busy from the check to the end of the upload,
// and lowers the flag on refusal, failure and success alike as long as the dialog exists.
QCoro::Task<> DialogImageWidget::_traiterFichier(QPointer<DialogImageWidget> dialogue, QString chemin)
{
    if (!dialogue || dialogue->_occupe)
        co_return;
    dialogue->_definirOccupe(true);
    // The check yields a message when it refuses the file and nothing when it accepts it, so a
    // value here means stop.
    const std::optional<QString> refus = co_await ControleImageEditeur::refus(chemin);
    if (!dialogue)
        co_return;
    if (refus) {
        HelperScreen::afficherSnackBarErreur(dialogue, *refus);
        dialogue->_definirOccupe(false);
        co_return;
    }
    std::optional<QString> echec;
    try {
        // The returned boolean is not needed: _envoyer has already told the user about a false
        // result. Only an exception still has to be reported below.
        co_await _envoyer(dialogue, chemin);
    } catch (...) {
        echec = texteErreur(std::current_exception());
    }
    if (!dialogue)
        co_return;
    if (echec)
        HelperScreen::afficherSnackBarErreur(dialogue, traduire(QStringLiteral("dialogue_images_produit.erreur_upload_image")) +
                                                           QStringLiteral(": ") + *echec);
    dialogue->_definirOccupe(false);
}

QCoro::Task<> DialogImageWidget::_traiterFichierGlisseRemplacement(QPointer<DialogImageWidget> dialogue, QString chemin)
{
    DemandeConfirmation demande{.titre = traduire(QStringLiteral("commun.confirmer_remplacement")),
                                .texte = traduire(QStringLiteral("commun.dialogue.message_remplacement_image")),
                                .libelleRefus = traduire(QStringLiteral("commun.annuler")),
                                .libelleConfirmation = traduire(QStringLiteral("commun.remplacer")),
                                .couleurConfirmation = bleuLogo};
    // The dialog is not marked busy while the question is open; _traiterFichier tests the flag
    // itself once the user agrees.
    const bool oui = co_await DialogConfirmation::demander(dialogue, std::move(demande));
    if (oui && dialogue)
        co_await _traiterFichier(dialogue, chemin);
}

QCoro::Task<> DialogImageWidget::_supprimerImage(QPointer<DialogImageWidget> dialogue)
{
    if (!dialogue || dialogue->_occupe || dialogue->_bddSeul)
        co_return;
    // Copied because the name is used in both the question and the success message, and the
    // service call needs the brand across the waits.
    const Marque marque = dialogue->_marque;
    DemandeConfirmation demande{
        .titre = traduire(QStringLiteral("dialogue_images_produit.confirmer_suppression_image")),
        .texte = traduire(QStringLiteral("commun.dialogue.message_suppression"), {{QStringLiteral("nom"), marque.nom}}),
        .libelleRefus = traduire(QStringLiteral("commun.annuler")),
        .libelleConfirmation = traduire(QStringLiteral("commun.supprimer_image")),
        .couleurConfirmation = rougeLogo};
    const bool oui = co_await DialogConfirmation::demander(dialogue, std::move(demande));
    if (!oui || !dialogue)
        co_return;
    // Raised after the confirmation, so cancelling needs no clean-up.
    dialogue->_definirOccupe(true);
    std::optional<QString> echec;
    bool supprime = false;
    try {
        const auto service = obtenirInstance<ServiceMarques>();
        supprime = co_await service->supprimerImageMarque(marque);
    } catch (...) {
        echec = texteErreur(std::current_exception());
    }
    if (!dialogue)
        co_return;
    // Three outcomes: an exception shows its text after the general message, a false result shows
    // the general message alone, and success informs the opener and empties the zone. After either
    // failure the status stays unchanged, so the logo remains displayed and deletion can be tried
    // again.
    if (echec) {
        HelperScreen::afficherSnackBarErreur(dialogue, traduire(QStringLiteral("commun.erreur_suppression")) +
                                                           QStringLiteral(": ") + *echec);
    } else if (!supprime) {
        HelperScreen::afficherSnackBarErreur(dialogue, traduire(QStringLiteral("commun.erreur_suppression")));
    } else {
        if (dialogue->_onImageSupprimee)
            dialogue->_onImageSupprimee();
        HelperScreen::afficherSnackBarSucces(
            dialogue, traduire(QStringLiteral("commun.dialogue.image_supprimee_succes"), {{QStringLiteral("nom"), marque.nom}}));
        ++dialogue->_version;
        dialogue->_statut = StatutLogo::absent;
        dialogue->_construireZoneImage();
    }
    // Comes after the status change because it also redraws the buttons: after a successful
    // deletion the delete button disappears and "replace" becomes "add".
    dialogue->_definirOccupe(false);
}
