/*
 * Builds the dialog that creates or modifies a category, with its texts in several languages, its
 * shops, its parent and its image. One set of visible fields shows a single language, while a
 * hidden line edit per text and per language stores them all; changing language writes the visible
 * texts back to the stores before showing the next ones. Saving does the same, then gathers
 * everything in a map for the caller's callback and closes. The asynchronous steps hold a QPointer
 * to the dialog and test it after each wait, since the dialog may be gone by then.
 */
#include "presentation/screens/categories/dialog_ajout_categorie.h"

#include "config/constantes_interface.h"
#include "config/exceptions.h"
#include "entites/configuration_methodes.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/selecteur_fichiers.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/interrupteur_formulaire.h"
#include "presentation/widgets/images/verification_image_editeur.h"
#include "presentation/widgets/images/zone_image_produit.h"
#include "presentation/widgets/dialog_confirmation.h"
#include "presentation/widgets/dialogs/en_tete_editeur.h"
#include "presentation/widgets/filtres_saisie.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/pictogrammes.h"
#include "presentation/widgets/selecteurs/selecteur_categorie.h"
#include "presentation/widgets/textes_formulaire.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/data_management/service_categories.h"
#include "services/data_management/service_images_categories.h"
#include "services/utils/helper_texte.h"
#include "services/utils/service_debug.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <limits>

namespace {

const QString sourceDialogCategorie = QStringLiteral("DialogAjoutCategorie");
const QStringList extensionsImageCategorie{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                           QStringLiteral("gif"), QStringLiteral("webp")};
const QColor rougeErreurCategorie(0xE5, 0x39, 0x35);

// A language without a field gives a null pointer, read here as an empty text.
QString texteDe(const HelperDialog::ControleursLangue& controleurs, qint64 idLangue)
{
    const QPointer<QLineEdit> champ = controleurs.value(idLangue);
    return champ ? champ->text() : QString();
}

// Writing to a language that has no field does nothing, so the field must be created beforehand.
void ecrire(HelperDialog::ControleursLangue& controleurs, qint64 idLangue, const QString& texte)
{
    if (const QPointer<QLineEdit> champ = controleurs.value(idLangue))
        champ->setText(texte);
}

} // namespace

// The order matters: the title, the method, the parent and the shops are settled first because the
// header and the body read them while they are built. The stores are filled next, and the visible
// fields are loaded from them last.
DialogAjoutCategorie::DialogAjoutCategorie(ParametresDialogAjoutCategorie parametres, QWidget* parent)
    : DialogFermetureUnique(parent),
      _categorie(std::move(parametres.categorie)),
      _bloc(std::move(parametres.bloc)),
      _onSauvegarder(std::move(parametres.onSauvegarder)),
      _onAnnuler(std::move(parametres.onAnnuler)),
      _champInitial(parametres.champInitial)
{
    // A picked file and a dropped file both go through this check, and the path comes back to the
    // dialog by this callback.
    _verificationImage = new VerificationImageEditeur(this, [this](const QString& chemin) { _prendreImage(chemin); });
    setObjectName(QStringLiteral("dialogAjoutCategorie"));
    setModal(true);
    resize(800, 700);
    // Set before the header is built, since _construireEnTete takes its title from the window
    // title.
    if (estModification())
        setWindowTitle(traduire(QStringLiteral("categories.menu_modifier_categorie")));
    else
        setWindowTitle(traduire(parametres.modeCategorieRacine ? QStringLiteral("categories.ajouter_categorie_racine")
                                                               : QStringLiteral("configuration.methodes.operations.ajouter_categorie")));

    // Adding and modifying are configured separately, so the method depends on whether a category
    // was given.
    _methode = obtenirInstance<GestionnaireConfigurationMethodes>()->lireMethode(
        estModification() ? TypeOperation::modifierCategorie : TypeOperation::ajouterCategorie);
    _estBaseDonnees = _methode == MethodeOperation::baseDonnees;
    QList<int> boutiques;
    if (_categorie) {
        _idParent = _categorie->idParent;
        for (const qint64 id : _categorie->shopIds)
            boutiques.append(static_cast<int>(id));
    } else {
        _initialiserCategorieParenteParDefaut(parametres.categories, parametres.idParentPreselectionne);
    }

    auto* colonne = new QVBoxLayout(this);
    colonne->setSpacing(12);
    colonne->addWidget(_construireEnTete(parametres.langue, std::move(boutiques)));
    // In root mode the body has no parent selector; _idParent then keeps the value set above and
    // is sent as it is.
    colonne->addWidget(_construireCorps(!parametres.modeCategorieRacine), 1);
    _actions = HelperDialog::construireActionsDialog(
        false, this, [this] { demarrerDetache(_validerFormulaire()); },
        traduire(estModification() ? QStringLiteral("commun.modifier") : QStringLiteral("commun.enregistrer")),
        ConstantesInterface::couleurVertFonce(), [this] {
            if (_onAnnuler)
                _onAnnuler();
        });
    colonne->addWidget(_actions);

    // Language 1 shows until the languages are known.
    _creerControllersPourLangue(1);
    // The languages may arrive after the dialog has been destroyed; the QPointer makes the late
    // callback harmless.
    QPointer<DialogAjoutCategorie> moi(this);
    demarrerDetache(HelperDialog::initialiserControllersPourToutesLesLangues([moi](qint64 id) {
        if (moi)
            moi->_creerControllersPourLangue(id);
    }));
    // The stores must be filled before _afficherLangueActive, which copies them to the visible
    // fields and remembers what those fields show.
    if (_categorie) {
        _initialiserChampsModification();
        _verifierImageExistante();
    }
    _afficherLangueActive();
    _actualiserLibelles();
    _actualiserImage();
    // Waits for the event loop, so the focus is requested after the constructor has finished and
    // the caller has had a chance to show the dialog.
    QTimer::singleShot(0, this, [moi] {
        if (moi)
            moi->_focuserChamp(moi->_champInitial);
    });
}

DialogAjoutCategorie::~DialogAjoutCategorie()
{
    for (HelperDialog::ControleursLangue* controleurs : _controleursTextes())
        HelperDialog::disposerControllers(*controleurs);
}

// The header owns the choice of shops; the dialog keeps no copy, and saving reads it from there.
const QList<int>& DialogAjoutCategorie::boutiquesIds() const
{
    return _enTete->boutiquesIds();
}

SelecteurLanguesPopup* DialogAjoutCategorie::selecteurLangues() const
{
    return _enTete->selecteurLangues();
}

SelecteurBoutiquePopup* DialogAjoutCategorie::selecteurBoutiques() const
{
    return _enTete->selecteurBoutiques();
}

// ---- Building

QWidget* DialogAjoutCategorie::_construireEnTete(const std::optional<Langue>& langue, QList<int> boutiques)
{
    QPointer<DialogAjoutCategorie> moi(this);
    // Through the API a new category cannot leave a shop it was given to.
    const bool restriction = !estModification() && (_methode == MethodeOperation::api || _methode == MethodeOperation::apiSeul);
    _enTete = new EnTeteEditeur({.titre = windowTitle(),
                                 .modification = estModification(),
                                 .methode = _methode,
                                 .langue = langue,
                                 .boutiquesIds = std::move(boutiques),
                                 .refuserRetraitBoutique = restriction,
                                 .nomFermer = QStringLiteral("fermerDialogCategorie"),
                                 .onLangueChangee =
                                     [moi](const Langue& l) {
                                         if (moi)
                                             moi->_onLangueActiveChanged(l);
                                     }},
                                this);
    return _enTete;
}

// Makes a line field with its label, character counter and error text. The widgets have no parent
// yet: _blocChamp puts them in a layout, which gives them one.
DialogAjoutCategorie::Champ DialogAjoutCategorie::_creerChamp(const QString& nom, const QString& indice, int longueurMax)
{
    Champ champ;
    champ.libelle = new QLabel;
    champ.libelle->setTextFormat(Qt::PlainText);
    champ.edition = new QLineEdit;
    champ.edition->setObjectName(nom);
    champ.edition->setPlaceholderText(indice);
    champ.edition->setMaxLength(longueurMax);
    champ.libelle->setBuddy(champ.edition);
    champ.compteur = TextesFormulaire::petitTexte(nom + QStringLiteral("Compteur"), ConstantesInterface::couleurGrisFonce());
    QLabel* compteur = champ.compteur;
    QLineEdit* edition = champ.edition;
    // Captures the widget pointers rather than the local structure, which is gone once the method
    // returns.
    const auto actualiser = [compteur, edition, longueurMax] {
        compteur->setText(HelperDialog::texteCompteurCaracteres(static_cast<int>(edition->text().size()), longueurMax));
    };
    connect(champ.edition, &QLineEdit::textChanged, champ.compteur, actualiser);
    // Run once by hand, because the counter would otherwise stay empty until the first change.
    actualiser();
    champ.erreur = TextesFormulaire::petitTexte(nom + QStringLiteral("Erreur"), rougeErreurCategorie);
    champ.erreur->hide();
    QLabel* erreur = champ.erreur;
    // textEdited fires for the user's typing but not for setText, so a text written by the code
    // leaves the error showing; _afficherLangueActive hides the errors itself for that reason.
    connect(champ.edition, &QLineEdit::textEdited, erreur, [erreur] { erreur->hide(); });
    return champ;
}

// Stacks the label, the input, the counter and the error. A prefix, such as the slash before the
// URL, shares the line of the input, which takes the remaining width.
QWidget* DialogAjoutCategorie::_blocChamp(const Champ& champ, QWidget* prefixe)
{
    auto* bloc = new QWidget;
    auto* colonne = new QVBoxLayout(bloc);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(2);
    colonne->addWidget(champ.libelle);
    if (prefixe) {
        auto* ligne = new QHBoxLayout;
        ligne->addWidget(prefixe);
        ligne->addWidget(champ.edition, 1);
        colonne->addLayout(ligne);
    } else {
        colonne->addWidget(champ.edition);
    }
    colonne->addWidget(champ.compteur, 0, Qt::AlignRight);
    colonne->addWidget(champ.erreur);
    return bloc;
}

// Returns the text box and hands the counter back through the pointer, which must not be null. The
// caller places both in its layout.
QPlainTextEdit* DialogAjoutCategorie::_creerTexteLong(const QString& nom, const QString& indice, int hauteur,
                                                      QLabel** compteur, std::optional<int> longueurMax)
{
    auto* champ = new QPlainTextEdit;
    champ->setObjectName(nom);
    champ->setPlaceholderText(indice);
    // Tab moves to the next field instead of inserting a tab character.
    champ->setTabChangesFocus(true);
    champ->setFixedHeight(hauteur);
    *compteur = TextesFormulaire::petitTexte(nom + QStringLiteral("Compteur"), ConstantesInterface::couleurGrisFonce());
    // QPlainTextEdit has no maximum length of its own, so a helper enforces it. Without a value
    // the text is unlimited.
    if (longueurMax)
        TextesFormulaire::limiterTexteLong(champ, *longueurMax);
    QLabel* libelle = *compteur;
    const auto actualiser = [libelle, champ, longueurMax] {
        libelle->setText(HelperDialog::texteCompteurCaracteres(static_cast<int>(champ->toPlainText().size()), longueurMax));
    };
    connect(champ, &QPlainTextEdit::textChanged, libelle, actualiser);
    actualiser();
    return champ;
}

// Creates the visible fields and leaves them empty: the constructor fills them once the stores are
// ready. Everything goes into a scroll area, since the form can be taller than the window.
QWidget* DialogAjoutCategorie::_construireCorps(bool afficherParent)
{
    auto* defilement = new QScrollArea;
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    auto* contenu = new QWidget;
    auto* colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(0, 0, 8, 0);
    colonne->setSpacing(10);

    // Name and active switch.
    auto* rangeeNom = new QHBoxLayout;
    _nom = _creerChamp(QStringLiteral("nomCategorie"),
                       traduire(QStringLiteral("categories.popup_ajout_modification.nom_placeholder")), 128);
    // When there are no filters for this column, the limit of 128 characters is the only one on
    // the name.
    if (const std::optional<FiltresSaisie> filtres = HelperScreen::lireInputFormattersColonne(QStringLiteral("name")))
        filtres->appliquer(_nom.edition);
    // Bound to typing only. With textChanged, showing another language would rebuild its URL from
    // its name and replace the stored one. The URL field is created further down, which is fine
    // because this runs only once the user types.
    connect(_nom.edition, &QLineEdit::textEdited, this, [this](const QString& texte) {
        // The rewritten URL of the language shown follows every edit of its name.
        _url.edition->setText(HelperTexte::genererSlug(texte));
    });
    // Enter starts the same save as the button; the guard at the top of _validerFormulaire ignores
    // a second request while one is running.
    connect(_nom.edition, &QLineEdit::returnPressed, this, [this] { demarrerDetache(_validerFormulaire()); });
    rangeeNom->addWidget(_blocChamp(_nom), 1);
    // A new category starts active; an existing one keeps its state.
    _actif = new InterrupteurFormulaire(traduire(QStringLiteral("categories.popup_ajout_modification.active")),
                                        _categorie ? _categorie->active : true);
    _actif->setObjectName(QStringLiteral("interrupteurActifCategorie"));
    _actif->setFocusPolicy(Qt::NoFocus);
    rangeeNom->addWidget(_actif, 0, Qt::AlignTop);
    colonne->addLayout(rangeeNom);

    _libelleDescription = new QLabel;
    colonne->addWidget(_libelleDescription);
    // The description has no limit, so its counter receives no maximum.
    _description = _creerTexteLong(QStringLiteral("descriptionCategorie"),
                                   traduire(QStringLiteral("commun.placeholders.description_categorie")), 180,
                                   &_compteurDescription, std::nullopt);
    _libelleDescription->setBuddy(_description);
    colonne->addWidget(_description);
    colonne->addWidget(_compteurDescription, 0, Qt::AlignRight);

    _url = _creerChamp(QStringLiteral("urlReecriteCategorie"), traduire(QStringLiteral("commun.placeholders.url_reecrite")), 128);
    auto* barre = new QLabel(QStringLiteral("/"));
    colonne->addWidget(_blocChamp(_url, barre));

    if (afficherParent) {
        auto* libelleParent = new QLabel(traduire(QStringLiteral("categories.popup_ajout_modification.label_parente")));
        colonne->addWidget(libelleParent);
        QPointer<DialogAjoutCategorie> moi(this);
        // An id of 0 stands for no parent: it is shown as an empty choice, and clearing the choice
        // writes 0 back to _idParent. The category being modified is left out of the list so that
        // it cannot become its own parent.
        auto* selecteur = new SelecteurCategorie(ParametresSelecteurCategorie{
            .bloc = _bloc,
            .categorieSelectionnee = _idParent > 0 ? std::optional<qint64>(_idParent) : std::nullopt,
            .onChanged =
                [moi](std::optional<qint64> id) {
                    if (moi)
                        moi->_idParent = id.value_or(0);
                },
            .idsExclus = _categorie ? std::optional<QList<qint64>>(QList<qint64>{_categorie->idCategorie}) : std::nullopt,
            .clePlaceholder = QStringLiteral("commun.placeholder_categorie_parente"),
            .multiple = false});
        selecteur->setObjectName(QStringLiteral("selecteurParentCategorie"));
        colonne->addWidget(selecteur);
    }

    colonne->addWidget(TextesFormulaire::titreSection(traduire(QStringLiteral("categories.popup_ajout_modification.seo"))));
    _metaTitre = _creerChamp(QStringLiteral("metaTitreCategorie"), traduire(QStringLiteral("commun.meta_titre_placeholder")), 255);
    colonne->addWidget(_blocChamp(_metaTitre));
    _libelleMetaDescription = new QLabel;
    colonne->addWidget(_libelleMetaDescription);
    // Two lines of text plus 16 pixels: a line spacing of 17 gives a height of 50. The text itself
    // may be longer, up to 512 characters.
    _metaDescription = _creerTexteLong(QStringLiteral("metaDescriptionCategorie"),
                                       traduire(QStringLiteral("commun.meta_description_placeholder")),
                                       2 * fontMetrics().lineSpacing() + 16, &_compteurMetaDescription, 512);
    _libelleMetaDescription->setBuddy(_metaDescription);
    colonne->addWidget(_metaDescription);
    colonne->addWidget(_compteurMetaDescription, 0, Qt::AlignRight);
    _metaMotsClesChamp = _creerChamp(QStringLiteral("metaMotsClesCategorie"),
                                     traduire(QStringLiteral("commun.placeholders.meta_mots_cles")), 255);
    colonne->addWidget(_blocChamp(_metaMotsClesChamp));

    colonne->addWidget(TextesFormulaire::titreSection(traduire(QStringLiteral("categories.popup_ajout_modification.image_titre"))));
    // The zone is told when the database method is in use; in that mode _selectionnerImage and
    // _traiterFichierDragDrop also return without doing anything.
    _zoneImage = new ZoneImageProduit(_estBaseDonnees);
    _zoneImage->setObjectName(QStringLiteral("zoneImageCategorie"));
    _zoneImage->setFocusPolicy(Qt::NoFocus);
    connect(_zoneImage, &ZoneImageProduit::clicDemande, this, [this] { demarrerDetache(_selectionnerImage()); });
    connect(_zoneImage, &ZoneImageProduit::fichiersDeposes, this, &DialogAjoutCategorie::_traiterFichierDragDrop);
    connect(_zoneImage, &ZoneImageProduit::imageRetiree, this, [this] { demarrerDetache(_supprimerImage()); });
    colonne->addWidget(_zoneImage);
    colonne->addStretch();
    // Handed over once its layout is filled, so the scroll area takes a complete content widget.
    defilement->setWidget(contenu);
    return defilement;
}

// ---- Set-up

void DialogAjoutCategorie::_creerControllersPourLangue(qint64 idLangue)
{
    // The names stand for all six stores, which are created together; a language already known
    // keeps its texts. This lets the constructor, the language loading and a change of language
    // all call the method freely.
    if (_noms.contains(idLangue))
        return;
    // The order of arrival is the order of the saved translations. The constructor creates
    // language 1 before the others, so it comes first.
    _ordreLangues.append(idLangue);
    // A QLineEdit stops at 32767 characters by default, which would cut a description of 40000
    // when it is stored.
    for (HelperDialog::ControleursLangue* controleurs : _controleursTextes()) {
        HelperDialog::creerControllerSiNecessaire(*controleurs, idLangue);
        // The fields hold the texts of the languages not shown: no limit of their own.
        if (QLineEdit* champ = controleurs->value(idLangue))
            champ->setMaxLength(std::numeric_limits<int>::max());
    }
}

// Needs a category, which the constructor checks. A language found only in the category's
// translations gets its fields here, so its texts are shown and saved too. The texts go in
// untrimmed, as they came.
void DialogAjoutCategorie::_initialiserChampsModification()
{
    for (const CategorieLang& t : _categorie->traductions.valeurs()) {
        _creerControllersPourLangue(t.idLangue);
        ecrire(_noms, t.idLangue, t.nom);
        ecrire(_descriptions, t.idLangue, t.description);
        ecrire(_urls, t.idLangue, t.urlReecrite);
        ecrire(_metaTitres, t.idLangue, t.metaTitre);
        ecrire(_metaDescriptions, t.idLangue, t.metaDescription);
        ecrire(_metaMotsCles, t.idLangue, t.metaMotsCles);
    }
}

// A preselected parent wins, even if it is not in the list. Otherwise the first root category is
// taken, and without one _idParent is left unchanged.
void DialogAjoutCategorie::_initialiserCategorieParenteParDefaut(const QList<Categorie>& categories,
                                                                 std::optional<qint64> preselection)
{
    if (preselection) {
        _idParent = *preselection;
        return;
    }
    for (const Categorie& c : categories) {
        if (c.estCategorieRacine) {
            _idParent = c.idCategorie;
            return;
        }
    }
}

// A failure of the check counts as no image: it is logged, and the dialog opens all the same.
void DialogAjoutCategorie::_verifierImageExistante()
{
    try {
        _imageExistante = obtenirInstance<ServiceImagesCategories>()->imageExisteLocalement(_categorie->idCategorie);
    } catch (...) {
        obtenirInstance<ServiceDebug>()->avertissement(texteErreur(std::current_exception()), sourceDialogCategorie);
        _imageExistante = false;
    }
}

// ---- Languages

std::array<QString, 6> DialogAjoutCategorie::_lireTextesAffiches() const
{
    // Same order as in _controleursTextes: _memoriserLangueActive pairs the two arrays by index,
    // so a field added or moved in one must be added or moved in the other.
    return {_nom.edition->text(),      _description->toPlainText(),     _url.edition->text(),
            _metaTitre.edition->text(), _metaDescription->toPlainText(), _metaMotsClesChamp.edition->text()};
}

// Pointers to the stores themselves, so that callers can create, fill and dispose of their fields
// in one loop.
std::array<HelperDialog::ControleursLangue*, 6> DialogAjoutCategorie::_controleursTextes()
{
    return {&_noms, &_descriptions, &_urls, &_metaTitres, &_metaDescriptions, &_metaMotsCles};
}

// Copies the visible texts to the stores of the active language, or of language 1 while none has
// been chosen. A stored name with a trailing space keeps it if left alone; once the user changes
// that name, the new text is stored trimmed.
void DialogAjoutCategorie::_memoriserLangueActive()
{
    const qint64 id = _idLangueActive.value_or(1);
    const std::array<QString, 6> lus = _lireTextesAffiches();
    const std::array<HelperDialog::ControleursLangue*, 6> controleurs = _controleursTextes();
    // A field left as shown keeps its text exactly as it came (a text box turns CR LF into LF,
    // a trim drops the stored spaces): only what the user typed differs from the category.
    for (std::size_t i = 0; i < lus.size(); ++i) {
        if (lus.at(i) != _textesAffiches.at(i))
            ecrire(*controleurs.at(i), id, lus.at(i).trimmed());
    }
}

// Loads the visible fields from the stores of the active language. A language without stored texts
// shows empty fields.
void DialogAjoutCategorie::_afficherLangueActive()
{
    const qint64 id = _idLangueActive.value_or(1);
    _nom.edition->setText(texteDe(_noms, id));
    _description->setPlainText(texteDe(_descriptions, id));
    _url.edition->setText(texteDe(_urls, id));
    _metaTitre.edition->setText(texteDe(_metaTitres, id));
    _metaDescription->setPlainText(texteDe(_metaDescriptions, id));
    _metaMotsClesChamp.edition->setText(texteDe(_metaMotsCles, id));
    // Read back from the widgets, not from the stores, because a widget may alter what it
    // receives. A stored meta title of 300 characters shows as 255; compared with the shown 255 it
    // counts as untouched, and the store keeps its 300.
    _textesAffiches = _lireTextesAffiches();
    for (const Champ* champ : {&_nom, &_url, &_metaTitre, &_metaMotsClesChamp})
        champ->erreur->hide();
}

void DialogAjoutCategorie::_actualiserLibelles()
{
    const auto libelleLangue = [this](const QString& texte) { return HelperDialog::formaterLabelAvecLangue(texte, _langueActive); };
    // The star goes in before the language is added to the label; the name is the one text
    // _validerChamps requires.
    _nom.libelle->setText(libelleLangue(traduire(QStringLiteral("commun.colonnes.nom")) + QStringLiteral(" *")));
    _libelleDescription->setText(libelleLangue(traduire(QStringLiteral("commun.colonnes.description"))));
    _url.libelle->setText(libelleLangue(traduire(QStringLiteral("commun.colonnes.url_reecrite"))));
    _metaTitre.libelle->setText(libelleLangue(traduire(QStringLiteral("commun.colonnes.meta_titre"))));
    _libelleMetaDescription->setText(libelleLangue(traduire(QStringLiteral("commun.colonnes.meta_description"))));
    _metaMotsClesChamp.libelle->setText(libelleLangue(traduire(QStringLiteral("commun.colonnes.meta_mots_cles"))));
}

// The old texts must be stored while _idLangueActive still names the old language. Changing the id
// first would write them into the new language.
void DialogAjoutCategorie::_onLangueActiveChanged(const Langue& langue)
{
    if (ferme())
        return;
    _memoriserLangueActive();
    _creerControllersPourLangue(langue.idLangue);
    _idLangueActive = langue.idLangue;
    _langueActive = langue;
    _afficherLangueActive();
    _actualiserLibelles();
    QPointer<DialogAjoutCategorie> moi(this);
    QTimer::singleShot(0, this, [moi] {
        if (moi)
            moi->_focuserChamp(moi->_champInitial);
    });
}

// Without a requested field, or with one not handled here, the focus goes to the name.
void DialogAjoutCategorie::_focuserChamp(std::optional<ChampCategorie> champ)
{
    QLineEdit* cible = _nom.edition;
    if (champ == ChampCategorie::urlReecrite)
        cible = _url.edition;
    else if (champ == ChampCategorie::metaTitre)
        cible = _metaTitre.edition;
    else if (champ == ChampCategorie::metaMotsCles)
        cible = _metaMotsClesChamp.edition;
    // The meta description is a text box, not a line edit, so it needs its own way of moving the
    // cursor to the end.
    if (champ == ChampCategorie::metaDescription) {
        _metaDescription->setFocus();
        _metaDescription->moveCursor(QTextCursor::End);
        return;
    }
    cible->setFocus();
    // Moves the cursor to the end without selecting, so typing adds to the text instead of
    // replacing it.
    cible->end(false);
}

// ---- Image

void DialogAjoutCategorie::_actualiserImage()
{
    // A file chosen in this dialog comes before the image already stored for the category; with
    // neither, the zone is emptied.
    if (_cheminImage) {
        _zoneImage->definirImage(_cheminImage);
        return;
    }
    if (_categorie && _imageExistante.value_or(false)) {
        _zoneImage->definirImage(obtenirInstance<ServiceImagesCategories>()->obtenirCheminImage(_categorie->idCategorie));
        return;
    }
    _zoneImage->definirImage(std::nullopt);
}

// Nothing is sent here: the path and the flag are kept until saving, which passes them to the
// caller.
void DialogAjoutCategorie::_prendreImage(const QString& chemin)
{
    _cheminImage = chemin;
    _imageModifiee = true;
    _imageExistante = true;
    _actualiserImage();
}

// Opens the file picker, then hands the chosen path to the image check, whose callback ends in
// _prendreImage.
QCoro::Task<> DialogAjoutCategorie::_selectionnerImage()
{
    if (_estBaseDonnees)
        co_return;
    QPointer<DialogAjoutCategorie> moi(this);
    const std::shared_ptr<SelecteurFichiers> selecteur = obtenirInstance<SelecteurFichiers>();
    std::optional<QString> chemin;
    std::optional<QString> echec;
    try {
        const QStringList extensions = extensionsImageCategorie;
        const std::optional<QString> dossier;
        chemin = co_await selecteur->choisirFichierOuverture(extensions, dossier);
    } catch (...) {
        echec = texteErreur(std::current_exception());
    }
    // The failure is logged even if the dialog is gone; only the message on screen needs it.
    if (echec) {
        obtenirInstance<ServiceDebug>()->erreur(*echec, sourceDialogCategorie);
        if (moi)
            HelperScreen::afficherSnackBarErreur(
                moi, traduire(QStringLiteral("commun.erreur_selection_image"), {{QStringLiteral("erreur"), *echec}}));
        co_return;
    }
    // The pointer is tested first, because ferme() reads the dialog. No path means that no file
    // was chosen.
    if (!moi || ferme() || !chemin)
        co_return;
    co_await moi->_verificationImage->verifier(*chemin);
}

// Only the first file counts when several are dropped, since a category has one image here.
void DialogAjoutCategorie::_traiterFichierDragDrop(QStringList chemins)
{
    if (chemins.isEmpty() || ferme() || _estBaseDonnees)
        return;
    demarrerDetache(_verificationImage->verifier(chemins.first()));
}


QCoro::Task<> DialogAjoutCategorie::_supprimerImage()
{
    if (_cheminImage) {
        // A file chosen here: forgotten, nothing sent.
        _cheminImage.reset();
        _imageModifiee = true;
        _imageExistante = false;
        _actualiserImage();
        co_return;
    }
    // Nothing to delete for a new category or one without a known image.
    if (!_categorie || !_imageExistante.value_or(false))
        co_return;
    // The category is copied because the deletion goes on across suspensions, during which the
    // dialog and its members may disappear.
    QPointer<DialogAjoutCategorie> moi(this);
    const Categorie categorie = *_categorie;
    const QString nom = categorie.lireNom(1);
    const DemandeConfirmation demande{
        .titre = traduire(QStringLiteral("dialogue_images_produit.confirmer_suppression_image")),
        .texte = traduire(QStringLiteral("commun.dialogue.message_suppression"), {{QStringLiteral("nom"), nom}}),
        .libelleRefus = traduire(QStringLiteral("commun.annuler")),
        .libelleConfirmation = traduire(QStringLiteral("commun.supprimer_image")),
        .couleurConfirmation = ConstantesInterface::couleurRougeClair()};
    const bool confirme = co_await DialogConfirmation::demander(moi, demande);
    if (!moi || !confirme)
        co_return;
    // Marks the dialog as busy, so that _validerFormulaire refuses to save while the image is
    // being deleted.
    _definirEnregistrement(true);
    bool supprimee = false;
    try {
        // An exception is logged and leaves the result false, so it ends in the same error message
        // as a refusal.
        supprimee = co_await obtenirInstance<ServiceCategories>()->supprimerImageCategorie(categorie);
    } catch (...) {
        obtenirInstance<ServiceDebug>()->erreur(texteErreur(std::current_exception()), sourceDialogCategorie);
    }
    if (!moi)
        co_return;
    _definirEnregistrement(false);
    if (!supprimee) {
        HelperScreen::afficherSnackBarErreur(this, traduire(QStringLiteral("commun.erreur_suppression")));
        co_return;
    }
    // Reached once the service has deleted the image. This does not wait for saving, so cancelling
    // the dialog afterwards does not bring the image back.
    _imageModifiee = true;
    _imageExistante = false;
    _actualiserImage();
    HelperScreen::afficherSnackBarSucces(this, traduire(QStringLiteral("commun.dialogue.image_supprimee_succes"),
                                                        {{QStringLiteral("nom"), nom}}));
}

// ---- Saving

void DialogAjoutCategorie::_definirEnregistrement(bool enregistrement)
{
    // The flag stops a second save in the code, while the action bar shows the same state to the
    // user.
    _enregistrement = enregistrement;
    _actions->definirEnregistrement(enregistrement);
}

// Tests both fields before answering, so that the user sees all the errors at once. It reads the
// visible fields, hence the language shown.
bool DialogAjoutCategorie::_validerChamps()
{
    bool valide = true;
    if (_nom.edition->text().trimmed().isEmpty()) {
        _nom.erreur->setText(traduire(QStringLiteral("categories.popup_ajout_modification.erreur_champs_requis")));
        _nom.erreur->show();
        valide = false;
    }
    // Built once and reused. "vins-2" passes, while "Vins rouges" fails on the capital and the
    // space. An empty URL is accepted by the test below.
    static const QRegularExpression regleUrl(QStringLiteral("^[a-z0-9-]+$"));
    const QString url = _url.edition->text();
    if (!url.isEmpty() && !regleUrl.match(url).hasMatch()) {
        _url.erreur->setText(messageUrlInvalide);
        _url.erreur->show();
        valide = false;
    }
    return valide;
}

// Stores the visible texts, builds the result map, calls the callback and closes. A failure on the
// way leaves the dialog open with its texts.
QCoro::Task<> DialogAjoutCategorie::_validerFormulaire()
{
    if (ferme() || _enregistrement || !_validerChamps())
        co_return;
    // Set before the first wait, so that a second click or Enter during the save stops at the
    // guard above.
    _definirEnregistrement(true);
    // The loop below reads the stores, not the visible fields; without this call the latest typing
    // would be missing from the result.
    _memoriserLangueActive();
    QPointer<DialogAjoutCategorie> moi(this);
    std::optional<QString> echec;
    try {
        const std::shared_ptr<GestionnaireConfiguration> configuration = obtenirInstance<GestionnaireConfiguration>();
        QVariantList traductions;
        for (const qint64 id : std::as_const(_ordreLangues)) {
            // Looked up for its code alone; a language that is not found is sent as fr-FR.
            const std::optional<Langue> langue = co_await configuration->lireLangueParId(id);
            if (!moi)
                co_return;
            traductions.append(QVariantMap{
                {QStringLiteral("id_langue"), id},
                {QStringLiteral("nom"), texteDe(_noms, id)},
                {QStringLiteral("description"), texteDe(_descriptions, id)},
                {QStringLiteral("url_reecrite"), texteDe(_urls, id)},
                {QStringLiteral("meta_titre"), texteDe(_metaTitres, id)},
                {QStringLiteral("meta_description"), texteDe(_metaDescriptions, id)},
                {QStringLiteral("meta_mots_cles"), texteDe(_metaMotsCles, id)},
                {QStringLiteral("code_langue"), langue ? langue->languageCode : QStringLiteral("fr-FR")}});
        }
        QVariantList boutiques;
        for (const int id : _enTete->boutiquesIds())
            boutiques.append(id);
        // The single name is that of the first translation, language 1. Without a newly chosen
        // file the path is a null value, so image_modifiee with no path describes a removed image.
        QVariantMap resultat{
            {QStringLiteral("nom"), traductions.isEmpty() ? QString() : traductions.first().toMap().value(QStringLiteral("nom"))},
            {QStringLiteral("active"), _actif->isChecked()},
            {QStringLiteral("image_modifiee"), _imageModifiee},
            {QStringLiteral("chemin_image"), _cheminImage ? QVariant(*_cheminImage) : QVariant()},
            {QStringLiteral("methode"), QVariant::fromValue(_methode)},
            {QStringLiteral("traductions"), traductions}};
        // Present only for a modification, which lets the receiver tell it from a creation.
        if (_categorie)
            resultat.insert(QStringLiteral("id_categorie"), _categorie->idCategorie);
        resultat.insert(QStringLiteral("id_parent"), _idParent);
        resultat.insert(QStringLiteral("boutiques_ids"), boutiques);
        // An exception thrown by the callback is caught below like any other failure, so the
        // dialog stays open and shows it.
        _onSauvegarder(resultat);
    } catch (...) {
        echec = texteErreur(std::current_exception());
    }
    // The callback may itself have led to the destruction of the dialog, so the pointer is tested
    // before any member is used.
    if (!moi)
        co_return;
    if (echec) {
        obtenirInstance<ServiceDebug>()->erreur(*echec, sourceDialogCategorie);
        // Frees the actions again so that the user can correct the form and retry.
        _definirEnregistrement(false);
        HelperScreen::afficherSnackBarErreur(this, traduire(QStringLiteral("commun.erreur_generique"),
                                                            {{QStringLiteral("erreur"), *echec}}));
        co_return;
    }
    // Reached as soon as the callback has returned without throwing; work that it only started is
    // not waited for.
    accept();
}
