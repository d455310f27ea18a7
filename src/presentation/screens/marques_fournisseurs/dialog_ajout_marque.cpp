/*
 * Builds a modal form around one brand, with its name, state, shops, logo and per-language texts,
 * and passes the entries to a callback as one map. Detached tasks open the language entries and,
 * for an existing brand, fetch its current logo. A logo picked in the file selector or dropped on
 * the image zone goes through the same check before it becomes the dialog's path, and a flag
 * records that the user touched it. Saving requires a name, calls the callback synchronously and
 * closes the dialog unless it throws.
 */
#include "presentation/screens/marques_fournisseurs/dialog_ajout_marque.h"

#include "config/constantes_interface.h"
#include "config/exceptions.h"
#include "entites/configuration_methodes.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/selecteur_fichiers.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/dialogs/en_tete_editeur.h"
#include "presentation/widgets/dialogs/taille_editeur.h"
#include "presentation/widgets/dialogs/textes_editeur_par_langue.h"
#include "presentation/widgets/filtres_saisie.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/images/verification_image_editeur.h"
#include "presentation/widgets/images/zone_image_produit.h"
#include "presentation/widgets/interrupteur_formulaire.h"
#include "presentation/widgets/pictogrammes.h"
#include "presentation/widgets/textes_formulaire.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/data_management/service_marques.h"
#include "services/utils/service_debug.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString sourceDialogMarque = QStringLiteral("DialogAjoutMarque");
const QColor rougeErreurMarque(0xE5, 0x39, 0x35);
// Given to the file selector only. Dropped files do not pass through this list; they go straight
// to the image check.
const QStringList extensionsImageMarque{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                        QStringLiteral("gif"), QStringLiteral("webp")};

QLineEdit* champLigneMarque(const QString& nom, const QString& indication, int longueurMax)
{
    auto* champ = new QLineEdit;
    champ->setObjectName(nom);
    champ->setPlaceholderText(indication);
    champ->setMaxLength(longueurMax);
    return champ;
}

// The per-language texts, in the order of the result's translation maps.
const QStringList clesTextesMarque{QStringLiteral("description"), QStringLiteral("description_courte"),
                                   QStringLiteral("meta_titre"), QStringLiteral("meta_mots_cles"),
                                   QStringLiteral("meta_description")};

} // namespace

// The texts object is created in the initialiser list because the form registers its fields there
// while it is built. The two moved parameters must not be read again below; the language is copied
// for the header from what remains.
DialogAjoutMarque::DialogAjoutMarque(ParametresDialogAjoutMarque parametres, QWidget* parent)
    : DialogFermetureUnique(parent),
      _marque(std::move(parametres.marque)),
      _onSauvegarder(std::move(parametres.onSauvegarder)),
      _textes(new TextesEditeurParLangue(this))
{
    // Both ways of choosing a logo end in this checker, and its callback is how a path comes back
    // to the dialog.
    _verificationImage = new VerificationImageEditeur(this, [this](const QString& chemin) { _prendreImage(chemin); });
    setObjectName(QStringLiteral("dialogAjoutMarque"));
    setModal(true);
    setWindowTitle(traduire(estModification() ? QStringLiteral("marques.menu_modifier_marque")
                                              : QStringLiteral("commun.ajouter_marque")));
    // Adding and modifying have separate configured methods. This must be read before the form is
    // built, because the image zone receives the resulting disabled flag in its constructor.
    _methode = obtenirInstance<GestionnaireConfigurationMethodes>()->lireMethode(
        estModification() ? TypeOperation::modifierMarque : TypeOperation::ajouterMarque);
    // Logos only go through the shop's web service.
    _gestionImageDesactivee = _methode == MethodeOperation::baseDonnees;
    QList<int> boutiques;
    if (_marque) {
        // The brand's ids are 64-bit and the header takes ints. A new brand starts with an empty
        // list.
        for (const qint64 id : _marque->shopIds)
            boutiques.append(static_cast<int>(id));
    }

    // Turns null when the dialog is destroyed, so the callbacks and tasks that outlive it do
    // nothing.
    QPointer<DialogAjoutMarque> moi(this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setSpacing(12);
    _enTete = new EnTeteEditeur({.titre = windowTitle(),
                                 .modification = estModification(),
                                 .methode = _methode,
                                 .langue = parametres.langue,
                                 .boutiquesIds = boutiques,
                                 .nomFermer = QStringLiteral("fermerDialogMarque"),
                                 .onLangueChangee =
                                     [moi](const Langue& l) {
                                         if (moi)
                                             moi->_onLangueActiveChanged(l);
                                     }},
                                this);
    colonne->addWidget(_enTete);
    // Comes before the steps that fill the brand in, load its logo and set the focus, since they
    // use fields created here.
    colonne->addWidget(_construireCorps(), 1);
    _actions = HelperDialog::construireActionsDialog(false, this, [this] { _valider(); },
                                                     traduire(QStringLiteral("commun.enregistrer")),
                                                     ConstantesInterface::couleurVertFonce());
    colonne->addWidget(_actions);

    // Opens a text entry for each language delivered, so that a brand can receive texts in
    // languages it has no translation for yet.
    demarrerDetache(HelperDialog::initialiserControllersPourToutesLesLangues([moi](qint64 id) {
        if (moi)
            moi->_textes->creer(id);
    }));
    if (_marque) {
        _initialiserChampsModification();
        // The brand is copied into the coroutine, which may still be running when the dialog and
        // its _marque are gone. The current logo is requested even when changing it is disabled,
        // so it can still be seen.
        demarrerDetache(_chargerLogoExistant(moi, *_marque));
    }

    // A fixed wanted size, unlike a height computed from the content: the form scrolls when it
    // needs more.
    TailleEditeur::ajuster(this, QSize(800, 780));
    // Deferred to the event loop, so the name gets the focus after the constructor has returned.
    QTimer::singleShot(0, this, [moi] {
        if (moi)
            moi->_nom->setFocus();
    });
}

DialogAjoutMarque::~DialogAjoutMarque() = default;

const std::optional<qint64>& DialogAjoutMarque::idLangueActive() const
{
    // The active language lives in the per-language texts; no copy is kept here that could differ
    // from it.
    return _textes->idActif();
}

const QList<int>& DialogAjoutMarque::boutiquesIds() const
{
    // The header holds the shop selection, starting from the brand's shops; _valider reads the
    // same list.
    return _enTete->boutiquesIds();
}

// ---- Building

QWidget* DialogAjoutMarque::_construireCorps()
{
    // The form scrolls when the window is lower than the dialog would be: the buttons stay in view.
    auto* defilement = new QScrollArea;
    defilement->setObjectName(QStringLiteral("defilementMarque"));
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    auto* corps = new QWidget;
    auto* colonne = new QVBoxLayout(corps);
    colonne->setContentsMargins(0, 0, 8, 0);
    colonne->setSpacing(10);

    // Name and active switch, always shown.
    auto* rangeeNom = new QHBoxLayout;
    const QString cleNom = QStringLiteral("marques.popup_ajout_modification.nom");
    // The limit of 64 is repeated in the counter below and both must change together.
    _nom = champLigneMarque(QStringLiteral("nomMarque"), traduire(cleNom), 64);
    // Applies the input rules configured for the "name" column, if there are some.
    if (const std::optional<FiltresSaisie> filtres = HelperScreen::lireInputFormattersColonne(QStringLiteral("name")))
        filtres->appliquer(_nom);
    _compteurNom = TextesFormulaire::petitTexte(QStringLiteral("nomMarqueCompteur"), ConstantesInterface::couleurGrisFonce());
    const auto compter = [this] {
        _compteurNom->setText(HelperDialog::texteCompteurCaracteres(static_cast<int>(_nom->text().size()), 64));
    };
    // Follows changes made by code as well, such as the stored name being filled in; the call on
    // the next line covers the initial state, for which no signal is sent.
    connect(_nom, &QLineEdit::textChanged, this, compter);
    compter();
    _erreurNom = TextesFormulaire::petitTexte(QStringLiteral("nomMarqueErreur"), rougeErreurMarque);
    _erreurNom->hide();
    // Hides the message as soon as the user edits the name; text set by code does not trigger it.
    connect(_nom, &QLineEdit::textEdited, _erreurNom, &QWidget::hide);
    connect(_nom, &QLineEdit::returnPressed, this, [this] { _valider(); });
    auto* blocNom = new QWidget;
    auto* colonneNom = new QVBoxLayout(blocNom);
    colonneNom->setContentsMargins(0, 0, 0, 0);
    colonneNom->setSpacing(2);
    auto* libelleNom = new QLabel(traduire(cleNom) + QStringLiteral(" *"));
    libelleNom->setBuddy(_nom);
    colonneNom->addWidget(libelleNom);
    colonneNom->addWidget(_nom);
    colonneNom->addWidget(_compteurNom, 0, Qt::AlignRight);
    colonneNom->addWidget(_erreurNom);
    rangeeNom->addWidget(blocNom, 1);
    // A new brand starts active.
    _actif = new InterrupteurFormulaire(traduire(QStringLiteral("marques.popup_ajout_modification.active")),
                                        _marque ? _marque->active : true);
    _actif->setObjectName(QStringLiteral("interrupteurActifMarque"));
    // Leaves the switch out of the Tab order, so it does not interrupt keyboard entry between the
    // name and the texts.
    _actif->setFocusPolicy(Qt::NoFocus);
    rangeeNom->addWidget(_actif, 0, Qt::AlignTop);
    colonne->addLayout(rangeeNom);

    // The logo and the texts of the active language; a hint until one is active.
    _pileLangue = new QStackedWidget;
    auto* attente = new QWidget;
    auto* rangeeAttente = new QHBoxLayout(attente);
    auto* iconeLangue = new QLabel;
    iconeLangue->setPixmap(Pictogrammes::icone(Pictogramme::langue, ConstantesInterface::couleurGrisFonce()).pixmap(20, 20));
    rangeeAttente->addWidget(iconeLangue, 0, Qt::AlignTop);
    auto* texteAttente = new QLabel(traduire(QStringLiteral("dialogs.chargement_langues")));
    texteAttente->setObjectName(QStringLiteral("chargementLanguesMarque"));
    rangeeAttente->addWidget(texteAttente, 1, Qt::AlignTop);
    // Page 0, the waiting hint, is shown until a language becomes active. The page added next is
    // page 1, the index _onLangueActiveChanged selects, so the two must stay in this order.
    _pileLangue->addWidget(attente);
    _pileLangue->addWidget(_construireTextesLangue());
    colonne->addWidget(_pileLangue, 1);
    // Done last because Qt wants the layout in place before the widget is handed over; the scroll
    // area then owns the form.
    defilement->setWidget(corps);
    return defilement;
}

QWidget* DialogAjoutMarque::_construireTextesLangue()
{
    // Two columns of equal width. Fields are linked to the result by their key and not by their
    // position on screen, so they can be moved between the columns without changing what is saved.
    auto* textes = new QWidget;
    auto* rangee = new QHBoxLayout(textes);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->setSpacing(16);

    // Left: the logo above the SEO texts.
    auto* gauche = new QVBoxLayout;
    gauche->addWidget(TextesFormulaire::titreSection(traduire(QStringLiteral("marques.popup_ajout_modification.image_titre"))));
    // The zone is told at construction whether images are disabled. The handlers for a click, a
    // drop and a removal test the flag again themselves, so no image change gets through even if
    // the zone emits a signal.
    _zoneImage = new ZoneImageProduit(_gestionImageDesactivee);
    _zoneImage->setObjectName(QStringLiteral("zoneImageMarque"));
    _zoneImage->setFocusPolicy(Qt::NoFocus);
    // The selection waits for the user, so it runs as a detached coroutine and the click handler
    // returns at once.
    connect(_zoneImage, &ZoneImageProduit::clicDemande, this, [this] { demarrerDetache(_selectionnerImage()); });
    connect(_zoneImage, &ZoneImageProduit::fichiersDeposes, this, &DialogAjoutMarque::_traiterFichiersDeposes);
    // Taking no path while marking the image as modified is how a removal is told apart from a
    // logo that was left alone.
    connect(_zoneImage, &ZoneImageProduit::imageRetiree, this, [this] {
        if (!_gestionImageDesactivee)
            _prendreImage(std::nullopt);
    });
    gauche->addWidget(_zoneImage);
    gauche->addWidget(TextesFormulaire::titreSection(traduire(QStringLiteral("commun.informations_seo"))));
    // The indices follow clesTextesMarque: 2, 3 and 4 are the meta title, keywords and meta
    // description here, 0 and 1 the two descriptions in the right column.
    gauche->addWidget(_textes->ajouter({.cle = clesTextesMarque.at(2),
                                        .nom = QStringLiteral("metaTitreMarque"),
                                        .cleLibelle = QStringLiteral("commun.colonnes.meta_titre"),
                                        .indice = traduire(QStringLiteral("commun.meta_titre_placeholder")),
                                        .longueurMax = 255}));
    gauche->addWidget(_textes->ajouter({.cle = clesTextesMarque.at(3),
                                        .nom = QStringLiteral("metaMotsClesMarque"),
                                        .cleLibelle = QStringLiteral("commun.colonnes.meta_mots_cles"),
                                        .indice = traduire(QStringLiteral("commun.placeholders.meta_mots_cles")),
                                        .longueurMax = 255}));
    // Two lines of the dialog's font plus 16: with a line spacing of 17 the height is 2 * 17 + 16
    // = 50.
    gauche->addWidget(_textes->ajouter({.cle = clesTextesMarque.at(4),
                                        .nom = QStringLiteral("metaDescriptionMarque"),
                                        .cleLibelle = QStringLiteral("commun.colonnes.meta_description"),
                                        .indice = traduire(QStringLiteral("commun.meta_description_placeholder")),
                                        .longueurMax = 512,
                                        .hauteur = fontMetrics().lineSpacing() * 2 + 16}));
    gauche->addStretch();
    rangee->addLayout(gauche, 1);

    // Right: the descriptions.
    auto* droite = new QVBoxLayout;
    droite->addWidget(TextesFormulaire::titreSection(traduire(QStringLiteral("commun.informations"))));
    droite->addWidget(_textes->ajouter({.cle = clesTextesMarque.at(0),
                                        .nom = QStringLiteral("descriptionMarque"),
                                        .cleLibelle = QStringLiteral("commun.colonnes.description"),
                                        .indice = traduire(QStringLiteral("commun.placeholders.description_marque")),
                                        .hauteur = 260}));
    droite->addWidget(_textes->ajouter({.cle = clesTextesMarque.at(1),
                                        .nom = QStringLiteral("descriptionCourteMarque"),
                                        .cleLibelle = QStringLiteral("commun.colonnes.description_courte"),
                                        .indice = traduire(QStringLiteral("commun.colonnes.description_courte")),
                                        .hauteur = 160}));
    droite->addStretch();
    rangee->addLayout(droite, 1);
    return textes;
}

// ---- Set-up

void DialogAjoutMarque::_initialiserChampsModification()
{
    // Requires a brand; the constructor calls this in edit mode only.
    const Marque& m = *_marque;
    _nom->setText(m.nom);
    // Only an absent description falls back to the brand's own; an empty one is shown empty. The
    // other four texts have no fallback.
    for (const MarqueLangue& t : m.langues) {
        // Opened here too, since the detached language task may not have created this language's
        // entry before its texts are written.
        _textes->creer(t.idLangue);
        // A translation without description shows the brand's own.
        const QStringList valeurs{t.description.value_or(m.description.value_or(QString())),
                                  t.descriptionCourte.value_or(QString()), t.metaTitre.value_or(QString()),
                                  t.metaMotsCles.value_or(QString()), t.metaDescription.value_or(QString())};
        // Value i belongs to key i, from 0 for the description to 4 for the meta description, so
        // both lists need the same order and length.
        for (int i = 0; i < clesTextesMarque.size(); ++i)
            _textes->ecrire(clesTextesMarque.at(i), t.idLangue, valeurs.at(i));
    }
}

// Static, with the brand by value and a guarded pointer, so nothing in it depends on the dialog
// still existing when the answer arrives.
QCoro::Task<> DialogAjoutMarque::_chargerLogoExistant(QPointer<DialogAjoutMarque> dialogue, Marque marque)
{
    // The service logs its own failures and answers none.
    const std::optional<QString> chemin = co_await obtenirInstance<ServiceMarques>()->lireImageMarque(marque);
    // Besides a vanished dialog or a missing logo, this covers a user who chose or removed an
    // image during the wait: the late answer must not replace that choice.
    if (!dialogue || dialogue->ferme() || !chemin || dialogue->_imageModifiee)
        co_return;
    // Set directly rather than through _prendreImage, which would mark the image as modified. A
    // save without any change thus sends this path with image_modifiee false.
    dialogue->_cheminImage = chemin;
    dialogue->_zoneImage->definirImage(chemin);
}

// ---- Logo

void DialogAjoutMarque::_prendreImage(std::optional<QString> chemin)
{
    // The path and the flag are read together in the result. Flag true with a path means a new
    // logo, flag true without a path means the logo was removed, and flag false means it was not
    // touched.
    _cheminImage = std::move(chemin);
    _imageModifiee = true;
    // Uses the member, as the parameter has just been moved from.
    _zoneImage->definirImage(_cheminImage);
}

QCoro::Task<> DialogAjoutMarque::_selectionnerImage()
{
    if (_gestionImageDesactivee)
        co_return;
    // Taken before the first wait: after it, this may point to a destroyed dialog and only the
    // guarded pointer can tell.
    QPointer<DialogAjoutMarque> moi(this);
    const std::shared_ptr<SelecteurFichiers> selecteur = obtenirInstance<SelecteurFichiers>();
    std::optional<QString> chemin;
    std::optional<QString> echec;
    try {
        // Named locals live in the coroutine's frame, so they stay valid for the whole wait even
        // if the selector keeps references to them. The folder is left without a value.
        const QStringList extensions = extensionsImageMarque;
        const std::optional<QString> dossier;
        chemin = co_await selecteur->choisirFichierOuverture(extensions, dossier);
    } catch (...) {
        echec = texteErreur(std::current_exception());
    }
    if (echec) {
        // Logged in any case, while the message needs a living dialog to appear in.
        obtenirInstance<ServiceDebug>()->erreur(*echec, sourceDialogMarque);
        if (moi)
            HelperScreen::afficherSnackBarErreur(
                moi, traduire(QStringLiteral("commun.erreur_selection_image"), {{QStringLiteral("erreur"), *echec}}));
        co_return;
    }
    // The pointer is tested first because ferme is a member call and needs the dialog to exist. No
    // path means that there is nothing to check, and the current logo stays.
    if (!moi || ferme() || !chemin)
        co_return;
    co_await moi->_verificationImage->verifier(*chemin);
}

void DialogAjoutMarque::_traiterFichiersDeposes(const QStringList& chemins)
{
    // The test for an empty list also protects the call to first below, which requires at least
    // one element.
    if (chemins.isEmpty() || ferme() || _gestionImageDesactivee)
        return;
    // Only the first file counts.
    demarrerDetache(_verificationImage->verifier(chemins.first()));
}


// ---- Languages

void DialogAjoutMarque::_onLangueActiveChanged(const Langue& langue)
{
    // A language change arriving after closing is ignored.
    if (ferme())
        return;
    // The fields receive the new language's texts before their page replaces the hint.
    _textes->afficher(langue);
    _pileLangue->setCurrentIndex(1);
    QPointer<DialogAjoutMarque> moi(this);
    // The focus returns to the name after the event that changed the language has been processed.
    QTimer::singleShot(0, this, [moi] {
        if (moi)
            moi->_nom->setFocus();
    });
}

// ---- Saving

void DialogAjoutMarque::_valider()
{
    // The flag stops a second save from starting while the callback is still running, for instance
    // through the Enter key in the name field.
    if (ferme() || _enregistrement)
        return;
    // Trimmed once, then used both for the test and for the result: " Acier " is saved as "Acier"
    // and "  " is refused.
    const QString nom = _nom->text().trimmed();
    if (nom.isEmpty()) {
        _erreurNom->setText(traduire(QStringLiteral("marques.popup_ajout_modification.erreur_nom_requis")));
        _erreurNom->show();
        return;
    }
    _enregistrement = true;
    _actions->definirEnregistrement(true);
    std::optional<QString> echec;
    try {
        QVariantList traductions;
        // One map per opened language, each holding the language id and the five texts. A blank
        // text is sent here as an empty string, not as an absent value.
        for (const qint64 id : _textes->ordre()) {
            QVariantMap traduction{{QStringLiteral("id_langue"), id}};
            for (const QString& cle : clesTextesMarque)
                traduction.insert(cle, _textes->texte(cle, id).trimmed());
            traductions.append(traduction);
        }
        QVariantList boutiques;
        for (const int id : _enTete->boutiquesIds())
            boutiques.append(id);
        // image_modifiee has to be read before chemin_image: the path alone may simply be the
        // existing logo. A missing path is sent as an invalid QVariant, and the method keeps its
        // enum type.
        QVariantMap resultat{{QStringLiteral("nom"), nom},
                             {QStringLiteral("active"), _actif->isChecked()},
                             {QStringLiteral("image_modifiee"), _imageModifiee},
                             {QStringLiteral("chemin_image"), _cheminImage ? QVariant(*_cheminImage) : QVariant()},
                             {QStringLiteral("methode"), QVariant::fromValue(_methode)},
                             {QStringLiteral("traductions"), traductions},
                             {QStringLiteral("boutiques_ids"), boutiques}};
        // The id is present in edit mode only, so the receiver can tell a changed brand from a new
        // one.
        if (_marque)
            resultat.insert(QStringLiteral("id_marque"), _marque->idMarque);
        // Runs to its end before the dialog closes. An exception from it is turned into text just
        // below and handled after the catch.
        _onSauvegarder(resultat);
    } catch (...) {
        echec = texteErreur(std::current_exception());
    }
    if (echec) {
        // The dialog stays open with every entry kept and can be saved again.
        _enregistrement = false;
        // Gives the buttons back after a failure. On success neither they nor the flag are reset,
        // as the dialog closes.
        _actions->definirEnregistrement(false);
        // The details go to the log; the user sees a general message without them.
        obtenirInstance<ServiceDebug>()->erreur(*echec, sourceDialogMarque);
        HelperScreen::afficherSnackBarErreur(this, traduire(QStringLiteral("marques.popup_ajout_modification.erreur_sauvegarde")));
        return;
    }
    // Reached only if the callback did not throw.
    accept();
}
