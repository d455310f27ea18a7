/*
 * Edits one category's description in several languages with a single editor widget, recreated at
 * each change of language. `_textes` holds the text of the languages not on screen, and
 * _changerLangue() moves the shown text there before it builds the next editor. The constructor
 * lays out the window with a waiting page, then _initialiserControllers() loads the languages and
 * asks for the first. Saving merges the editor's live text with `_textes` and passes the map to
 * `_onSauvegarder`. Since the dialog can go away while a coroutine waits, the coroutines check
 * `moi` and ferme() on resuming. `_modifie` and `_fermetureVoulue` together decide whether
 * reject() may close.
 */
#include "presentation/screens/categories/dialog_edition_description_categorie.h"

#include "config/constantes_interface.h"
#include "config/exceptions.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/editeur_html/editeur_html_riche.h"
#include "presentation/widgets/helper_dialog.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/pictogrammes.h"
#include "presentation/widgets/selecteurs/selecteur_langues_popup.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/utils/service_debug.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString sourceDescriptionCategorie = QStringLiteral("DialogEditionDescriptionCategorie");

} // namespace

DialogEditionDescriptionCategorie::DialogEditionDescriptionCategorie(Categorie categorie,
                                                                     std::function<void(QMap<qint64, QString>)> onSauvegarder,
                                                                     QWidget* parent)
    : DialogFermetureUnique(parent), _categorie(std::move(categorie)), _onSauvegarder(std::move(onSauvegarder)),
      _modeCode(EditeurHtmlRiche::modeCodeMemorise())
{
    setObjectName(QStringLiteral("dialogEditionDescriptionCategorie"));
    setModal(true);
    // 85 % of the parent's window: 1600 x 900 gives 1360 x 765. Multiplying first keeps the
    // integer division from yielding 0.
    if (QWidget* fenetre = parent ? parent->window() : nullptr)
        resize(fenetre->width() * 85 / 100, fenetre->height() * 85 / 100);
    else
        resize(1000, 700);

    auto* colonne = new QVBoxLayout(this);
    auto* bande = new QWidget(this);
    auto* rangee = new QHBoxLayout(bande);
    rangee->setContentsMargins(0, 0, 0, 0);
    _entete = new QWidget(bande);
    _colonneEntete = new QVBoxLayout(_entete);
    _colonneEntete->setContentsMargins(0, 0, 0, 0);
    rangee->addWidget(_entete, 1);
    _bascule = new QWidget(bande);
    new QHBoxLayout(_bascule);
    _bascule->layout()->setContentsMargins(0, 0, 0, 0);
    rangee->addWidget(_bascule);
    // The selector's callback holds a guarded pointer, so a call that arrives after the dialog is
    // gone does nothing.
    QPointer<DialogEditionDescriptionCategorie> moi(this);
    _selecteurLangues = new SelecteurLanguesPopup([moi](const Langue& langue) {
        if (moi)
            moi->_onLangueActiveChanged(langue);
    });
    rangee->addWidget(_selecteurLangues);
    auto* fermer = new QToolButton(bande);
    fermer->setObjectName(QLatin1String(nomBoutonFermer));
    fermer->setIcon(Pictogrammes::icone(Pictogramme::fermer, ConstantesInterface::couleurGrisFonce()));
    fermer->setToolTip(traduire(QStringLiteral("commun.fermer")));
    fermer->setAccessibleName(traduire(QStringLiteral("commun.fermer")));
    fermer->setAutoRaise(true);
    connect(fermer, &QToolButton::clicked, this, [this] {
        // Raised before reject(), which would otherwise refuse to close after a change.
        _fermetureVoulue = true;
        reject();
    });
    rangee->addWidget(fermer);
    colonne->addWidget(bande);

    _corps = new QStackedWidget(this);
    auto* attente = new QWidget(_corps);
    auto* ligne = new QHBoxLayout(attente);
    auto* icone = new QLabel(attente);
    icone->setPixmap(Pictogrammes::icone(Pictogramme::langue, ConstantesInterface::couleurGrisFonce()).pixmap(24, 24));
    ligne->addStretch();
    ligne->addWidget(icone);
    auto* texte = new QLabel(traduire(QStringLiteral("dialogs.chargement_langues")), attente);
    texte->setObjectName(QStringLiteral("chargementLangues"));
    ligne->addWidget(texte);
    ligne->addStretch();
    _corps->addWidget(attente);
    colonne->addWidget(_corps, 1);

    _actions = HelperDialog::construireActionsDialog(false, this, [this] { demarrerDetache(_validerFormulaire()); },
                                                     traduire(QStringLiteral("commun.enregistrer")),
                                                     ConstantesInterface::couleurVertFonce(), [this] { _fermetureVoulue = true; });
    colonne->addWidget(_actions);
    // Seen before the action row's own filter, which makes Escape the cancel button.
    installEventFilter(this);
    // No language is active yet, so the first title uses the name in language 1.
    _actualiserTitre();
    // Passing the current mode just builds the switch: nothing counts as changed.
    _basculerModeEditeur(_modeCode);
    // Started last: a QCoro task runs at once up to its first suspension, so the widgets it uses
    // must already exist.
    demarrerDetache(_initialiserControllers());
}

DialogEditionDescriptionCategorie::~DialogEditionDescriptionCategorie() = default;

EditeurHtmlRiche* DialogEditionDescriptionCategorie::editeur() const
{
    return _editeur;
}

bool DialogEditionDescriptionCategorie::eventFilter(QObject* objet, QEvent* evenement)
{
    // Stopped here as well as in reject(): the action row would turn Escape into its cancel
    // button, which raises `_fermetureVoulue` and would get past reject().
    if (objet == this && evenement->type() == QEvent::KeyPress && _modifie
        && static_cast<QKeyEvent*>(evenement)->matches(QKeySequence::Cancel))
        return true;
    return QDialog::eventFilter(objet, evenement);
}

void DialogEditionDescriptionCategorie::reject()
{
    // Escape after a change would lose it: only the close and cancel buttons close then.
    if (_modifie && !_fermetureVoulue)
        return;
    QDialog::reject();
}

void DialogEditionDescriptionCategorie::_actualiserTitre()
{
    // findChildren() returns a separate list, so it can be walked while the children are deleted;
    // the old header leaves the layout at once, before the new one is added.
    for (QWidget* ancien : _entete->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete ancien;
    const qint64 langue = _langueActive ? _langueActive->idLangue : 1;
    const QString titre = traduire(QStringLiteral("categories.editer_description")) + QStringLiteral(" - ")
                          + _categorie.lireNom(langue);
    setWindowTitle(titre);
    _colonneEntete->addWidget(HelperDialog::construireEnTeteDialog(_entete, ConstantesInterface::couleurBleuFonce(),
                                                                   Pictogramme::document, titre));
}

QCoro::Task<> DialogEditionDescriptionCategorie::_initialiserControllers()
{
    QPointer<DialogEditionDescriptionCategorie> moi(this);
    const std::shared_ptr<GestionnaireConfiguration> configuration = obtenirInstance<GestionnaireConfiguration>();
    QList<Langue> langues;
    std::optional<QString> echec;
    try {
        langues = co_await configuration->obtenirLangues();
    } catch (...) {
        // Kept for later rather than shown here, since the dialog may have closed while the list
        // was loading.
        echec = texteErreur(std::current_exception());
    }
    if (!moi || ferme())
        co_return;
    if (echec) {
        obtenirInstance<ServiceDebug>()->erreur(*echec, sourceDescriptionCategorie);
        HelperScreen::afficherSnackBarErreur(
            this, traduire(QStringLiteral("dialogs.descriptions.erreur_langues"), {{QStringLiteral("erreur"), *echec}}));
        co_return;
    }
    // Without a language there is no first one to ask for, and first() must not be called on an
    // empty list.
    if (langues.isEmpty()) {
        HelperScreen::afficherSnackBarErreur(this, traduire(QStringLiteral("commun.aucune_langue")));
        co_return;
    }
    // Each language gets its stored text up front, so the map saved later also covers those the
    // user does not open.
    for (const Langue& langue : std::as_const(langues))
        _creerControllerPourLangue(langue.idLangue);
    _onLangueActiveChanged(langues.first());
}

void DialogEditionDescriptionCategorie::_creerControllerPourLangue(qint64 idLangue)
{
    // A second call must not put the stored description back over a text already edited in this
    // dialog.
    if (_ordreLangues.contains(idLangue))
        return;
    _ordreLangues.append(idLangue);
    _textes.insert(idLangue, _categorie.lireDescription(idLangue));
}

void DialogEditionDescriptionCategorie::_onLangueActiveChanged(const Langue& langue)
{
    if (ferme())
        return;
    _langueDemandee = langue;
    // A running _changerLangue() picks up `_langueDemandee` by itself. With 1 shown, choosing 2,
    // then 3 and 4 while the text of 1 is read, shows 2 and then 4; 3 is overwritten.
    if (!_changementLangueEnCours)
        demarrerDetache(_changerLangue());
}

QCoro::Task<> DialogEditionDescriptionCategorie::_changerLangue()
{
    QPointer<DialogEditionDescriptionCategorie> moi(this);
    _changementLangueEnCours = true;
    while (_langueDemandee) {
        const Langue langue = *_langueDemandee;
        // Emptied before waiting, so a value found at the next turn of the loop is a newer
        // request.
        _langueDemandee.reset();
        // The language already shown (the selector names its first one once it has loaded):
        // the editor stays as the user has it, and a big description is not loaded twice.
        if (_langueActive && _editeur && _langueActive->idLangue == langue.idLangue)
            continue;
        if (_langueActive && _editeur) {
            // A big edited page is written without holding the interface.
            const qint64 idLangue = _langueActive->idLangue;
            const std::optional<QString> html = co_await _editeur->lireHtml();
            if (!moi || ferme())
                co_return;
            // With no text read, the entry already in `_textes` is kept.
            if (html)
                _textes.insert(idLangue, *html);
        }
        _creerControllerPourLangue(langue.idLangue);
        // Set before the two calls below, which take the text and the title's language from it.
        _langueActive = langue;
        _afficherEditeur();
        _actualiserTitre();
    }
    // Nothing suspends between the loop's last test and this line, so no request falls between the
    // two.
    _changementLangueEnCours = false;
}

void DialogEditionDescriptionCategorie::_afficherEditeur()
{
    if (_editeur) {
        _corps->removeWidget(_editeur);
        delete _editeur;
    }
    QPointer<DialogEditionDescriptionCategorie> moi(this);
    _editeur = new EditeurHtmlRiche(_textes.value(_langueActive->idLangue), ConstantesInterface::couleurBleuFonce(), [moi] {
        if (moi)
            moi->_modifie = true;
    });
    _editeur->setObjectName(QStringLiteral("editeurDescriptionCategorie"));
    // A new editor is told the mode in use, so the choice carries over from one language to the
    // next.
    _editeur->basculerMode(_modeCode);
    _corps->addWidget(_editeur);
    _corps->setCurrentWidget(_editeur);
}

// Applies a mode and rebuilds the switch. A real change also sets `_modifie`, so Escape is refused
// from then on. The old switch is removed with deleteLater() because this method can be running
// from its own click.
void DialogEditionDescriptionCategorie::_basculerModeEditeur(bool modeCode)
{
    const bool change = modeCode != _modeCode;
    if (change) {
        if (_editeur)
            _editeur->basculerMode(modeCode);
        _modeCode = modeCode;
        _modifie = true;
    }
    // The switch shows the mode of the moment.
    for (QWidget* ancien : _bascule->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        ancien->deleteLater();
    QPointer<DialogEditionDescriptionCategorie> moi(this);
    QWidget* bascule = EditeurHtmlRiche::construireToggleMode(
        ConstantesInterface::couleurBleuFonce(), _modeCode,
        [moi] {
            if (moi)
                moi->_basculerModeEditeur(true);
        },
        [moi] {
            if (moi)
                moi->_basculerModeEditeur(false);
        });
    bascule->setParent(_bascule);
    _bascule->layout()->addWidget(bascule);
}

QCoro::Task<> DialogEditionDescriptionCategorie::_validerFormulaire()
{
    if (ferme() || _actions->enregistrement())
        co_return;
    _actions->definirEnregistrement(true);
    QPointer<DialogEditionDescriptionCategorie> moi(this);
    try {
        // The shown language's text, written without holding the interface; an editor replaced
        // meanwhile by a change of language left its text with the others.
        std::optional<QString> htmlAffiche;
        // Noted before waiting, as `_langueActive` may have changed when the text arrives.
        const std::optional<qint64> idAffiche =
            _editeur && _langueActive ? std::optional<qint64>(_langueActive->idLangue) : std::nullopt;
        if (idAffiche) {
            htmlAffiche = co_await _editeur->lireHtml();
            if (!moi || ferme())
                co_return;
        }
        QMap<qint64, QString> resultat;
        // With languages 1 and 2 and 1 on screen, 1 takes the text just read and 2 its entry in
        // `_textes`; 1 falls back on its entry too when nothing was read.
        for (const qint64 id : std::as_const(_ordreLangues))
            resultat.insert(id, id == idAffiche && htmlAffiche ? *htmlAffiche : _textes.value(id));
        // Called inside the try: if it throws, the catch reports the error, re-enables saving and
        // leaves the dialog open with its texts.
        _onSauvegarder(resultat);
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        obtenirInstance<ServiceDebug>()->erreur(texte, sourceDescriptionCategorie);
        _actions->definirEnregistrement(false);
        HelperScreen::afficherSnackBarErreur(
            this, traduire(QStringLiteral("dialogs.descriptions.erreur_sauvegarde"), {{QStringLiteral("erreur"), texte}}));
        co_return;
    }
    _fermetureVoulue = true;
    accept();
}
