/*
 * Shows the form that creates or edits a product and hands its content to the page as a map.
 * Prices, codes and options live in their widgets, while the translated texts share one set of
 * fields: _textes keeps them by language, and changing language stores the shown texts before
 * loading the next ones. The constructor builds the widgets, then starts detached tasks for the
 * tax group, the shops, the languages and the image; these check after their waits that the dialog
 * still exists. Saving validates, stores the active language, builds the map, calls _onSauvegarder
 * and closes.
 */
#include "presentation/screens/produits/dialog_ajout_produit.h"

#include "config/constantes_interface.h"
#include "entites/configuration_methodes.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/selecteur_fichiers.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/configuration_bloc.h"
#include "presentation/widgets/interrupteur_formulaire.h"
#include "presentation/widgets/images/verification_image_editeur.h"
#include "presentation/widgets/images/zone_image_produit.h"
#include "presentation/widgets/filtres_saisie.h"
#include "presentation/widgets/helper_dialog.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/pictogrammes.h"
#include "presentation/widgets/saisie_decimale.h"
#include "presentation/widgets/selecteurs/selecteur_boutique_popup.h"
#include "presentation/widgets/selecteurs/selecteur_categorie.h"
#include "presentation/widgets/selecteurs/selecteur_langues_popup.h"
#include "presentation/widgets/selecteurs/selecteur_taxe.h"
#include "presentation/widgets/textes_formulaire.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/data_management/service_images_produits.h"
#include "services/utils/helper_texte.h"
#include "services/utils/service_debug.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <exception>

namespace {

const QString sourceDialog = QStringLiteral("DialogAjoutProduit");
const QStringList extensionsImage{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                  QStringLiteral("gif"), QStringLiteral("webp")};

// 12.5 → "12,5" in fr, 0 → "0,0", 10 → "10,0".
QString texteDecimal(double valeur)
{
    return SaisieDecimale::texte(valeur);
}

// An unreadable text gives no value, and the callers decide what that means: an error in
// _validerChamps(), a cleared field in _convertirPrix(), 0 in _construireResultat().
std::optional<double> lireNombre(const QString& texte)
{
    return SaisieDecimale::lire(texte);
}

// A field's hint read from the tables each time it is written.
std::function<QString()> texteTraduit(const char* cle)
{
    // The lambda keeps the pointer and not the characters, so `cle` has to be a string literal or
    // something that lives as long.
    return [cle] { return traduire(QLatin1String(cle)); };
}

std::function<QString()> texteFixe(QString texte)
{
    // Gives a hint that needs no translation the same form as texteTraduit(), so _creerChamp()
    // handles both alike.
    return [texte = std::move(texte)] { return texte; };
}

} // namespace

DialogAjoutProduit::DialogAjoutProduit(ParametresDialogAjoutProduit parametres, QWidget* parent)
    : DialogFermetureUnique(parent),
      _produit(std::move(parametres.produit)),
      _blocCategories(std::move(parametres.categories)),
      _blocConfiguration(std::move(parametres.configuration)),
      _onSauvegarder(std::move(parametres.onSauvegarder))
{
    // A chosen or dropped picture reaches the form through this callback. _imageModifiee marks it
    // as new, which also keeps _chargerImageExistante() from replacing it. _zoneImage is still
    // null here and is read when the callback runs.
    _verificationImage = new VerificationImageEditeur(this, [this](const QString& chemin) {
        _cheminImage = chemin;
        _imageModifiee = true;
        _zoneImage->definirImage(chemin);
    });
    setObjectName(QStringLiteral("dialogAjoutProduit"));
    setModal(true);
    resize(900, 700);
    // Bound before the header is built, because the header's title label copies its text from
    // windowTitle().
    _libelles.lier(this, [this] {
        setWindowTitle(traduire(estModification() ? QStringLiteral("produits.menu_modifier_produit")
                                                  : QStringLiteral("commun.ajouter_produit")));
    });

    // 1. The method of the operation, read once.
    _methode = obtenirInstance<GestionnaireConfigurationMethodes>()->lireMethode(
        estModification() ? TypeOperation::modifierProduit : TypeOperation::ajouterProduit);
    // Has to be known before the widgets are built: the image zone takes it as an argument, while
    // the header and the code fields read _methode.
    _estBaseDonnees = _methode == MethodeOperation::baseDonnees;
    // 2. The category given by the page.
    if (parametres.idCategoriePreselectionnee) {
        // The category chosen in the page becomes both the whole selection and its default.
        _categoriesIds = {*parametres.idCategoriePreselectionnee};
        _categorieDefaut = parametres.idCategoriePreselectionnee;
    }
    // An edited product comes second and so replaces the categories given by the page with its
    // own.
    if (_produit) {
        _categoriesIds = _produit->idCategories;
        _categorieDefaut = _produit->idCategorieDefaut;
        // The selector works with int ids while the product holds qint64, hence the conversion one
        // by one.
        for (const qint64 id : _produit->shopIds)
            _boutiquesIds.append(static_cast<int>(id));
        // A group of 0 is treated like a missing one: _idGroupeTaxes is not written, and
        // _construireResultat() sends null if none is chosen later.
        if (_produit->idTaxRulesGroup && *_produit->idTaxRulesGroup > 0)
            _idGroupeTaxes = static_cast<int>(*_produit->idTaxRulesGroup);
    }

    // The parts below are created without a parent; the layout hands them to the dialog, which
    // then owns them.
    auto* colonne = new QVBoxLayout(this);
    colonne->setSpacing(12);
    colonne->addWidget(_construireEnTete(parametres.langueInitiale));
    colonne->addWidget(_construireCorps(), 1);
    _actions = HelperDialog::construireActionsDialog(false, this, [this] { _validerFormulaire(); },
                                                     traduire(QStringLiteral("commun.enregistrer")),
                                                     ConstantesInterface::couleurVertFonce());
    _libelles.lier(_actions, [this] { _actions->definirLibelleValidation(traduire(QStringLiteral("commun.enregistrer"))); });
    colonne->addWidget(_actions);

    // 3. to 6. The tax group, the languages' fields, the product's values and its image.
    demarrerDetache(_initialiserTaxeParDefaut());
    // QCoro tasks run at once up to their first wait, so they are started after the widgets they
    // write have been built.
    demarrerDetache(_lireNombreBoutiques());
    // The languages can arrive after the dialog has been destroyed; the guarded pointer then turns
    // the callback into nothing.
    QPointer<DialogAjoutProduit> moi(this);
    demarrerDetache(HelperDialog::initialiserControllersPourToutesLesLangues([moi](qint64 id) {
        if (moi)
            moi->_creerControllersPourLangue(id);
    }));
    // The languages' task may have created empty entries already or may do so later. Both orders
    // work: the product's texts overwrite an empty entry, and an entry that exists is not created
    // again.
    if (_produit) {
        _initialiserChampsModification();
        demarrerDetache(_chargerImageExistante());
    }
    // Needed in both modes, as the label of the price excluding taxes gets its text nowhere else
    // during construction.
    _actualiserTaxe();
}

DialogAjoutProduit::~DialogAjoutProduit() = default;

void DialogAjoutProduit::changeEvent(QEvent* evenement)
{
    if (evenement->type() == QEvent::LanguageChange) {
        // Labels and hints only: the fields keep what the user typed (the number fields turn
        // their decimal separator themselves).
        _libelles.retraduire();
        // These labels combine a translated text with the active language or the tax state, so
        // they are written by their own methods and not through _libelles.
        _actualiserLibellesLangue();
        _actualiserTaxe();
        // An error message is rebuilt from its key. The entries of hidden errors are rewritten
        // too, which does not show them.
        for (auto it = _clesErreurs.cbegin(); it != _clesErreurs.cend(); ++it)
            it.key()->setText(traduire(it.value()));
    }
    DialogFermetureUnique::changeEvent(evenement);
}

QLabel* DialogAjoutProduit::_titreSection(const char* cle)
{
    // Created empty and filled by the binding, which also rewrites it when the interface language
    // changes. The key is kept as a bare pointer, so callers pass literals.
    QLabel* titre = TextesFormulaire::titreSection(QString());
    _libelles.lier(titre, [titre, cle] { titre->setText(traduire(QLatin1String(cle))); });
    return titre;
}

void DialogAjoutProduit::_libeller(QLabel* libelle, const char* cle)
{
    _libelles.lier(libelle, [libelle, cle] { libelle->setText(traduire(QLatin1String(cle))); });
}

void DialogAjoutProduit::_montrerErreur(QLabel* erreur, const QString& cle)
{
    // The key is remembered along with the label so that changeEvent() can write a visible error
    // again in the new language.
    _clesErreurs.insert(erreur, cle);
    erreur->setText(traduire(cle));
    erreur->show();
}

QWidget* DialogAjoutProduit::_construireEnTete(const std::optional<Langue>& langueInitiale)
{
    auto* bande = new QWidget;
    auto* rangee = new QHBoxLayout(bande);
    rangee->setContentsMargins(0, 0, 0, 0);
    QWidget* enTete = HelperDialog::construireEnTeteDialog(bande, ConstantesInterface::couleurBleuFonce(),
                                                           estModification() ? Pictogramme::modifier : Pictogramme::ajouter,
                                                           QString(), QString());
    rangee->addWidget(enTete, 1);
    // Title and subtitle are passed empty to the helper, then found by object name and bound. If
    // the helper's names changed, findChild() would return null here.
    auto* titre = enTete->findChild<QLabel*>(QStringLiteral("titreDialog"));
    _libelles.lier(titre, [this, titre] { titre->setText(windowTitle()); });
    auto* sousTitre = enTete->findChild<QLabel*>(QStringLiteral("sousTitreDialog"));
    _libelles.lier(sousTitre, [this, sousTitre] {
        sousTitre->setText(traduire(QStringLiteral("commun.colonnes.methode")) + QStringLiteral(": ") + libelle(_methode));
    });

    // The selectors' callbacks hold this guarded pointer rather than `this`, so a late call finds
    // null instead of a destroyed dialog.
    QPointer<DialogAjoutProduit> moi(this);
    _selecteurLangues = new SelecteurLanguesPopup(
        [moi](const Langue& langue) {
            if (moi)
                moi->_onLangueActiveChanged(langue);
        },
        langueInitiale);
    rangee->addWidget(_selecteurLangues);

    // Through the API a new product cannot leave a shop it was given to.
    const bool restriction = !estModification() && (_methode == MethodeOperation::api || _methode == MethodeOperation::apiSeul);
    // The restriction is given to the selector and checked again in _onBoutiquesChangees(), which
    // works it out from the same condition.
    _selecteurBoutiques = new SelecteurBoutiquePopup(
        _boutiquesIds,
        [moi](QList<int> ids) {
            if (moi)
                moi->_onBoutiquesChangees(std::move(ids));
        },
        true, restriction);
    // Hidden until _lireNombreBoutiques() has counted at least two shops; with one shop there is
    // nothing to choose.
    _selecteurBoutiques->setVisible(false);
    rangee->addWidget(_selecteurBoutiques);
    for (QWidget* selecteur : {static_cast<QWidget*>(_selecteurLangues), static_cast<QWidget*>(_selecteurBoutiques)}) {
        // Tab goes straight to the form's fields. The children need the same policy, since taking
        // focus away from a widget does not take it from those inside it.
        selecteur->setFocusPolicy(Qt::NoFocus);
        for (QWidget* enfant : selecteur->findChildren<QWidget*>())
            enfant->setFocusPolicy(Qt::NoFocus);
    }

    auto* fermer = new QToolButton;
    fermer->setObjectName(QStringLiteral("fermerDialogProduit"));
    fermer->setIcon(Pictogrammes::icone(Pictogramme::fermer, ConstantesInterface::couleurGrisFonce()));
    _libelles.lier(fermer, [fermer] {
        // The tooltip is written first because the accessible name is copied from it.
        fermer->setToolTip(traduire(QStringLiteral("commun.fermer")));
        fermer->setAccessibleName(fermer->toolTip());
    });
    fermer->setAutoRaise(true);
    fermer->setFocusPolicy(Qt::NoFocus);
    connect(fermer, &QToolButton::clicked, this, &QDialog::reject);
    rangee->addWidget(fermer);
    return bande;
}

// Creates the widgets of one field without placing them; _blocChamp() puts them in a layout. The
// Champ is returned by value and holds pointers, so the lambdas capture the widgets and not the
// local variable.
DialogAjoutProduit::Champ DialogAjoutProduit::_creerChamp(const QString& nom, std::function<QString()> indice,
                                                          std::optional<int> longueurMax, const QString& suffixe)
{
    Champ champ;
    champ.libelle = new QLabel;
    // The text is shown literally, so characters that look like markup have no effect in a label.
    champ.libelle->setTextFormat(Qt::PlainText);
    champ.edition = new QLineEdit;
    champ.edition->setObjectName(nom);
    QLineEdit* edition = champ.edition;
    // The hint is a function, called again at each retranslation, and the unit is added after it:
    // a price hint reads "0,00 €" in French.
    _libelles.lier(edition, [edition, indice = std::move(indice), suffixe] {
        edition->setPlaceholderText(suffixe.isEmpty() ? indice() : indice() + QLatin1Char(' ') + suffixe);
    });
    champ.libelle->setBuddy(champ.edition);
    if (longueurMax) {
        champ.edition->setMaxLength(*longueurMax);
        champ.compteur = TextesFormulaire::petitTexte(nom + QStringLiteral("Compteur"), ConstantesInterface::couleurGrisFonce());
        QLabel* compteur = champ.compteur;
        const int maximum = *longueurMax;
        const auto actualiser = [compteur, edition, maximum] {
            compteur->setText(HelperDialog::texteCompteurCaracteres(static_cast<int>(edition->text().size()), maximum));
        };
        // textChanged also fires for setText(), so the counter follows a change of language as
        // well as typing. The label is the receiver, and the connection ends with it.
        connect(champ.edition, &QLineEdit::textChanged, champ.compteur, actualiser);
        // No signal has been sent yet for the empty field, so the counter is written once by hand.
        actualiser();
    }
    champ.erreur = TextesFormulaire::petitTexte(nom + QStringLiteral("Erreur"), QColor(0xE5, 0x39, 0x35));
    champ.erreur->hide();
    QLabel* erreur = champ.erreur;
    // textEdited leaves out setText(): an error goes away when the user corrects the field, not
    // when the program fills it.
    connect(champ.edition, &QLineEdit::textEdited, erreur, [erreur] { erreur->hide(); });
    return champ;
}

QWidget* DialogAjoutProduit::_blocChamp(const Champ& champ)
{
    // The counter exists only for fields created with a maximum length; the error line is placed
    // even while hidden, and takes up room once shown.
    auto* bloc = new QWidget;
    auto* colonne = new QVBoxLayout(bloc);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(2);
    colonne->addWidget(champ.libelle);
    colonne->addWidget(champ.edition);
    if (champ.compteur)
        colonne->addWidget(champ.compteur, 0, Qt::AlignRight);
    colonne->addWidget(champ.erreur);
    return bloc;
}

QPlainTextEdit* DialogAjoutProduit::_creerTexteLong(const QString& nom, const char* cleIndice, int hauteur,
                                                    QLabel** compteur, std::optional<int> longueurMax)
{
    auto* champ = new QPlainTextEdit;
    champ->setObjectName(nom);
    _libelles.lier(champ, [champ, cleIndice] { champ->setPlaceholderText(traduire(QLatin1String(cleIndice))); });
    // Tab would otherwise insert a tab character and keep the keyboard inside the box.
    champ->setTabChangesFocus(true);
    champ->setFixedHeight(hauteur);
    *compteur = TextesFormulaire::petitTexte(nom + QStringLiteral("Compteur"), ConstantesInterface::couleurGrisFonce());
    // QPlainTextEdit has no maximum length of its own, so the limit is set up by a helper. Without
    // a limit the counter receives an empty maximum.
    if (longueurMax)
        TextesFormulaire::limiterTexteLong(champ, *longueurMax);
    // The lambda keeps the label itself and not `compteur`, which is the address of the caller's
    // pointer.
    QLabel* libelle = *compteur;
    const auto actualiser = [libelle, champ, longueurMax] {
        libelle->setText(HelperDialog::texteCompteurCaracteres(static_cast<int>(champ->toPlainText().size()), longueurMax));
    };
    connect(champ, &QPlainTextEdit::textChanged, libelle, actualiser);
    actualiser();
    return champ;
}

QWidget* DialogAjoutProduit::_construireCorps()
{
    auto* corps = new QWidget;
    auto* colonne = new QVBoxLayout(corps);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(10);
    colonne->addWidget(_construirePremiereRangee());
    colonne->addWidget(_construireRangeePrix());
    colonne->addWidget(_construireRangeeCodes());
    colonne->addWidget(_construireZoneLangue(), 1);
    return corps;
}

QWidget* DialogAjoutProduit::_construirePremiereRangee()
{
    auto* rangee = new QWidget;
    auto* grille = new QGridLayout(rangee);
    grille->setContentsMargins(0, 0, 0, 0);
    grille->setHorizontalSpacing(16);

    grille->addWidget(_titreSection("commun.informations"), 0, 0);
    _nom = _creerChamp(QStringLiteral("nomProduit"), texteTraduit("dialogs.produit.hint_nom_traduit"), 128);
    // The filters come from the settings of the `name` column, when there are any; the maximum is
    // set again after them so that 128 is what remains.
    if (const std::optional<FiltresSaisie> filtres = HelperScreen::lireInputFormattersColonne(QStringLiteral("name")))
        filtres->appliquer(_nom.edition);
    _nom.edition->setMaxLength(128);
    // textEdited matters here: showing another language fills the name with setText(), which must
    // not replace that language's stored URL. _url is built later in the construction and is read
    // when the user types.
    connect(_nom.edition, &QLineEdit::textEdited, this, [this](const QString& texte) {
        // The rewritten URL follows every edit of the name.
        _url.edition->setText(HelperTexte::genererSlug(texte));
    });
    _blocNom = _blocChamp(_nom);
    // Hidden until a language is active, because a name typed before that would belong to no entry
    // of _textes.
    _blocNom->setVisible(false);
    grille->addWidget(_blocNom, 1, 0, Qt::AlignTop);

    grille->addWidget(_titreSection("commun.categorie_obligatoire"), 0, 1);
    auto* blocCategorie = new QWidget;
    auto* colonneCategorie = new QVBoxLayout(blocCategorie);
    colonneCategorie->setContentsMargins(0, 0, 0, 0);
    QPointer<DialogAjoutProduit> moi(this);
    // The callback stores the selection and its default together, as the map sends both, and
    // removes the error that an empty selection had caused.
    _selecteurCategorie = new SelecteurCategorie(ParametresSelecteurCategorie{
        .bloc = _blocCategories,
        .idsSelectionnees = _categoriesIds,
        .idCategorieDefaut = _categorieDefaut,
        .onChangedMultiple =
            [moi](QList<qint64> ids, qint64 defaut) {
                if (!moi)
                    return;
                moi->_categoriesIds = std::move(ids);
                moi->_categorieDefaut = defaut;
                moi->_erreurCategorie->hide();
            },
        .clePlaceholder = QStringLiteral("commun.placeholder_categories"),
        .multiple = true});
    colonneCategorie->addWidget(_selecteurCategorie);
    _erreurCategorie = TextesFormulaire::petitTexte(QStringLiteral("categorieErreur"), QColor(0xE5, 0x39, 0x35));
    _erreurCategorie->hide();
    colonneCategorie->addWidget(_erreurCategorie);
    grille->addWidget(blocCategorie, 1, 1, Qt::AlignTop);

    grille->addWidget(_titreSection("commun.colonnes.groupe_taxes"), 0, 2);
    // The handler waits on the configuration, so it is started detached from a plain callback.
    _selecteurTaxe = new SelecteurTaxe(_idGroupeTaxes, [moi](int id) {
        if (moi)
            demarrerDetache(moi->_onGroupeTaxesChange(id));
    });
    grille->addWidget(_selecteurTaxe, 1, 2, Qt::AlignTop);
    grille->setColumnStretch(0, 1);
    grille->setColumnStretch(1, 1);
    return rangee;
}

QWidget* DialogAjoutProduit::_construireRangeePrix()
{
    auto* rangee = new QWidget;
    auto* ligne = new QHBoxLayout(rangee);
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->setSpacing(12);
    const QString euro = QStringLiteral("€");
    // "0,00" in the interface language.
    const auto zero = [] { return SaisieDecimale::texte(0.0, 2); };
    _prixAchat = _creerChamp(QStringLiteral("prixAchat"), zero, std::nullopt, euro);
    _prix = _creerChamp(QStringLiteral("prixHt"), zero, std::nullopt, euro);
    _prixTtc = _creerChamp(QStringLiteral("prixTtc"), zero, std::nullopt, euro);
    _poids = _creerChamp(QStringLiteral("poids"), zero, std::nullopt, QStringLiteral("kg"));
    // The stock has its own integer filter below instead of the decimal entry shared by the prices
    // and the weight.
    _quantite = _creerChamp(QStringLiteral("quantite"), texteFixe(QStringLiteral("0")), std::nullopt);
    // _prix is missing from this series because its label depends on the tax group;
    // _actualiserTaxe() writes it.
    _libeller(_prixAchat.libelle, "commun.colonnes.prix_achat");
    _libeller(_prixTtc.libelle, "commun.colonnes.prix_ttc");
    _libeller(_poids.libelle, "commun.colonnes.poids");
    _libeller(_quantite.libelle, "commun.colonnes.stock");
    for (const Champ* champ : {&_prixAchat, &_prix, &_prixTtc, &_poids})
        SaisieDecimale::appliquer(champ->edition);
    FiltresSaisie{.entier = true}.appliquer(_quantite.edition);
    _quantite.edition->setInputMethodHints(HelperScreen::indicesClavier(TypeClavier::nombre));
    // The two price fields feed each other. Listening to textEdited breaks the circle, since the
    // converted price is written with setText(), which does not send that signal.
    connect(_prix.edition, &QLineEdit::textEdited, this, [this] { _onPrixHTChange(); });
    connect(_prixTtc.edition, &QLineEdit::textEdited, this, [this] { _onPrixTTCChange(); });
    // Kept in a member because _actualiserTaxe() shows or hides the whole block, with its label
    // and error.
    _blocPrixTtc = _blocChamp(_prixTtc);
    // An error line under one field leaves the others where they are.
    for (QWidget* bloc : {_blocChamp(_prixAchat), _blocChamp(_prix), _blocPrixTtc, _blocChamp(_poids), _blocChamp(_quantite)})
        ligne->addWidget(bloc, 1, Qt::AlignTop);
    return rangee;
}

QWidget* DialogAjoutProduit::_construireRangeeCodes()
{
    auto* rangee = new QWidget;
    auto* ligne = new QHBoxLayout(rangee);
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->setSpacing(12);
    const bool api = _methode == MethodeOperation::api || _methode == MethodeOperation::apiSeul;
    _reference = _creerChamp(QStringLiteral("reference"), texteTraduit("dialogs.produit.hint_reference"), 64);
    _libeller(_reference.libelle, "commun.colonnes.reference");
    // The configured limits win; 13 and 12 are used when there is none. The same number goes to
    // the field's counter and to its filter.
    const int limiteEan = HelperScreen::lireLimiteLongueur(QStringLiteral("ean13")).value_or(13);
    const int limiteUpc = HelperScreen::lireLimiteLongueur(QStringLiteral("upc")).value_or(12);
    _ean13 = _creerChamp(QStringLiteral("ean13"), texteFixe(QStringLiteral("1234567890123")), limiteEan);
    _libeller(_ean13.libelle, "commun.label_ean13");
    _upc = _creerChamp(QStringLiteral("upc"), texteFixe(QStringLiteral("123456789012")), limiteUpc);
    _libeller(_upc.libelle, "commun.label_upc");
    // Letters are kept out when the method is one of the two API ones; with the others only the
    // length is limited.
    FiltresSaisie{.chiffresSeulement = api, .longueurMax = limiteEan}.appliquer(_ean13.edition);
    FiltresSaisie{.chiffresSeulement = api, .longueurMax = limiteUpc}.appliquer(_upc.edition);
    ligne->addWidget(_blocChamp(_reference), 2, Qt::AlignTop);
    ligne->addWidget(_blocChamp(_ean13), 1, Qt::AlignTop);
    ligne->addWidget(_blocChamp(_upc), 1, Qt::AlignTop);
    return rangee;
}

QWidget* DialogAjoutProduit::_construireZoneLangue()
{
    // Page 0 is the waiting text and page 1 the form. _onLangueActiveChanged() selects page 1 by
    // number, so the order of the two addWidget() calls counts.
    _zoneLangue = new QStackedWidget;
    auto* attente = new QWidget;
    auto* ligne = new QHBoxLayout(attente);
    auto* icone = new QLabel;
    icone->setPixmap(Pictogrammes::icone(Pictogramme::langue, ConstantesInterface::couleurGrisFonce()).pixmap(24, 24));
    ligne->addStretch();
    ligne->addWidget(icone);
    auto* texte = new QLabel;
    texte->setObjectName(QStringLiteral("chargementLangues"));
    _libeller(texte, "dialogs.chargement_langues");
    ligne->addWidget(texte);
    ligne->addStretch();
    _zoneLangue->addWidget(attente);

    auto* defilement = new QScrollArea;
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    auto* contenu = new QWidget;
    auto* colonnes = new QHBoxLayout(contenu);
    colonnes->setContentsMargins(0, 0, 8, 0);
    colonnes->setSpacing(20);
    auto* gauche = new QVBoxLayout;
    gauche->addWidget(_construireSectionImage());
    gauche->addWidget(_construireSectionSeo());
    gauche->addStretch();
    colonnes->addLayout(gauche, 1);
    // The descriptions fill the right half, and the image and SEO sections share the left; the
    // equal stretch of 1 keeps both columns the same width.
    colonnes->addWidget(_construireSectionDescriptions(), 1);
    defilement->setWidget(contenu);
    _zoneLangue->addWidget(defilement);
    return _zoneLangue;
}

QWidget* DialogAjoutProduit::_construireSectionImage()
{
    auto* section = new QWidget;
    auto* colonne = new QVBoxLayout(section);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(_titreSection("produits.image_titre"));
    _zoneImage = new ZoneImageProduit(_estBaseDonnees);
    // A click and a drop both end in _verificationImage, whose callback in the constructor shows
    // the picture.
    connect(_zoneImage, &ZoneImageProduit::clicDemande, this, [this] { demarrerDetache(_selectionnerImage()); });
    connect(_zoneImage, &ZoneImageProduit::fichiersDeposes, this, &DialogAjoutProduit::_traiterFichierDragDrop);
    connect(_zoneImage, &ZoneImageProduit::imageRetiree, this, [this] {
        _cheminImage.reset();
        _imageModifiee = false;
        _zoneImage->definirImage(std::nullopt);
    });
    colonne->addWidget(_zoneImage);

    auto* options = new QGroupBox;
    _libelles.lier(options, [options] { options->setTitle(traduire(QStringLiteral("commun.options_produit"))); });
    auto* grille = new QGridLayout(options);
    const bool edition = estModification();
    // A new product starts active, available for order and visible in the catalogue; an edited one
    // shows its own values.
    _actif = new InterrupteurFormulaire(QString(), edition ? _produit->active : true);
    _disponibleCommande = new InterrupteurFormulaire(QString(), edition ? _produit->disponibleCommande : true);
    _visibleCatalogue = new InterrupteurFormulaire(QString(), edition ? _produit->visibleCatalogue : true);
    // Off for a new product. The && also avoids reading _produit when there is none.
    _enLigne = new InterrupteurFormulaire(QString(), edition && _produit->enLigne);
    const std::pair<InterrupteurFormulaire*, const char*> libellesInterrupteurs[] = {
        {_actif, "commun.actif"},
        {_disponibleCommande, "commun.colonnes.available_for_order"},
        {_visibleCatalogue, "commun.visible_catalogue"},
        {_enLigne, "commun.colonnes.online_only"}};
    for (const auto& [interrupteur, cle] : libellesInterrupteurs)
        _libelles.lier(interrupteur, [interrupteur, cle] { interrupteur->setText(traduire(QLatin1String(cle))); });
    _actif->setObjectName(QStringLiteral("interrupteurActif"));
    _disponibleCommande->setObjectName(QStringLiteral("interrupteurDisponibleCommande"));
    _visibleCatalogue->setObjectName(QStringLiteral("interrupteurVisibleCatalogue"));
    _enLigne->setObjectName(QStringLiteral("interrupteurEnLigne"));
    grille->addWidget(_actif, 0, 0);
    grille->addWidget(_disponibleCommande, 0, 1);
    grille->addWidget(_visibleCatalogue, 1, 0);
    grille->addWidget(_enLigne, 1, 1);
    colonne->addWidget(options);
    return section;
}

QWidget* DialogAjoutProduit::_construireSectionSeo()
{
    auto* section = new QWidget;
    auto* colonne = new QVBoxLayout(section);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(_titreSection("commun.informations_seo"));
    _url = _creerChamp(QStringLiteral("urlReecrite"), texteTraduit("dialogs.produit.hint_url_reecrite"), 128);
    _metaTitre = _creerChamp(QStringLiteral("metaTitre"), texteTraduit("commun.meta_titre_placeholder"), 128);
    _metaMotsCles = _creerChamp(QStringLiteral("metaMotsCles"), texteTraduit("commun.placeholders.meta_mots_cles"), 255);
    colonne->addWidget(_blocChamp(_url));
    colonne->addWidget(_blocChamp(_metaTitre));
    colonne->addWidget(_blocChamp(_metaMotsCles));
    // Created without text: the labels that name the language are filled by
    // _actualiserLibellesLangue() once one is active.
    _libelleMetaDescription = new QLabel;
    colonne->addWidget(_libelleMetaDescription);
    // The height is two lines of text plus 16 pixels. The call also sets _compteurMetaDescription,
    // so it has to come before the line that adds the counter to the layout.
    _metaDescription = _creerTexteLong(QStringLiteral("metaDescription"), "commun.meta_description_placeholder",
                                       2 * fontMetrics().lineSpacing() + 16, &_compteurMetaDescription, 512);
    _libelleMetaDescription->setBuddy(_metaDescription);
    colonne->addWidget(_metaDescription);
    colonne->addWidget(_compteurMetaDescription, 0, Qt::AlignRight);
    return section;
}

QWidget* DialogAjoutProduit::_construireSectionDescriptions()
{
    auto* section = new QWidget;
    auto* colonne = new QVBoxLayout(section);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(_titreSection("commun.descriptions"));
    _libelleDescriptionCourte = new QLabel;
    colonne->addWidget(_libelleDescriptionCourte);
    // No maximum is given for either description: the counter shows the length without limiting
    // it.
    _descriptionCourte = _creerTexteLong(QStringLiteral("descriptionCourte"), "commun.colonnes.description_courte", 250,
                                         &_compteurDescriptionCourte, std::nullopt);
    colonne->addWidget(_descriptionCourte);
    colonne->addWidget(_compteurDescriptionCourte, 0, Qt::AlignRight);
    _libelleDescription = new QLabel;
    colonne->addWidget(_libelleDescription);
    _description = _creerTexteLong(QStringLiteral("description"), "commun.placeholders.description_produit", 400,
                                   &_compteurDescription, std::nullopt);
    colonne->addWidget(_description);
    colonne->addWidget(_compteurDescription, 0, Qt::AlignRight);
    _texteDisponible = _creerChamp(QStringLiteral("texteDisponible"), texteTraduit("dialogs.produit.hint_texte_disponible"), 255);
    colonne->addWidget(_blocChamp(_texteDisponible));
    colonne->addStretch();
    return section;
}

// ---- Opening

QCoro::Task<> DialogAjoutProduit::_initialiserTaxeParDefaut()
{
    // An edited product keeps the group read in the constructor; the suggested group is for new
    // ones.
    if (estModification())
        co_return;
    QPointer<DialogAjoutProduit> moi(this);
    const std::shared_ptr<GestionnaireConfiguration> configuration = obtenirInstance<GestionnaireConfiguration>();
    // Declared outside the try, so a failed read goes on with 0, which means no tax, and the form
    // remains usable.
    int groupe = 0;
    try {
        groupe = (co_await configuration->lireMeilleurGroupeTaxeProduits()).value_or(0);
    } catch (const std::exception& e) {
        obtenirInstance<ServiceDebug>()->avertissement(QString::fromUtf8(e.what()), sourceDialog);
    }
    // After a wait the dialog may be destroyed or closed. The pointer is tested first because
    // ferme() is a call on the dialog itself.
    if (!moi || ferme())
        co_return;
    // The member is set first, because _actualiserTaxe() and _recalculerPrixTTC() both read it.
    _idGroupeTaxes = groupe;
    _selecteurTaxe->definirIdGroupeTaxes(groupe);
    _actualiserTaxe();
    // Fills the price including taxes if the user typed a price while the group was being read.
    co_await _recalculerPrixTTC();
}

QCoro::Task<> DialogAjoutProduit::_lireNombreBoutiques()
{
    // `moi` is created before the wait, while the dialog certainly exists. If the read fails, the
    // selector stays hidden as it was built.
    QPointer<DialogAjoutProduit> moi(this);
    const std::shared_ptr<GestionnaireConfiguration> configuration = obtenirInstance<GestionnaireConfiguration>();
    try {
        const QList<Boutique> boutiques = co_await configuration->obtenirBoutiques();
        if (moi)
            _selecteurBoutiques->setVisible(boutiques.size() >= 2);
    } catch (const std::exception& e) {
        obtenirInstance<ServiceDebug>()->avertissement(QString::fromUtf8(e.what()), sourceDialog);
    }
}

void DialogAjoutProduit::_creerControllersPourLangue(qint64 idLangue)
{
    // Can be called again for a known language without losing its texts, as it is from the list of
    // languages, from the product's texts and from a language change.
    if (_textes.contains(idLangue))
        return;
    // The order of first arrival is kept apart. _construireResultat() follows it, and its first
    // language gives the product its general name.
    _ordreLangues.append(idLangue);
    _textes.insert(idLangue, {});
}

void DialogAjoutProduit::_initialiserChampsModification()
{
    // Filling with setText() triggers neither the slug nor the price conversion, which both listen
    // to textEdited. The price including taxes is therefore computed separately below.
    const Produit& p = *_produit;
    _reference.edition->setText(p.reference.value_or(QString()));
    _ean13.edition->setText(p.ean13.value_or(QString()));
    _upc.edition->setText(p.upc.value_or(QString()));
    _prixAchat.edition->setText(texteDecimal(p.prixAchat));
    _prix.edition->setText(texteDecimal(p.prix));
    _poids.edition->setText(texteDecimal(p.poids));
    _quantite.edition->setText(QString::number(p.stock));
    for (const ProduitLangue& l : p.langues) {
        _creerControllersPourLangue(l.idLangue);
        // The values are matched to the members by position, so they must follow the order in
        // which TextesLangue declares them, as in _lireTextesAffiches().
        _textes[l.idLangue] = TextesLangue{l.nom,      l.descriptionCourte, l.description,     l.urlReecrite,
                                           l.metaTitre, l.metaMotsCles,     l.metaDescription, l.texteDisponible};
    }
    if (_idGroupeTaxes) {
        QPointer<DialogAjoutProduit> moi(this);
        // Runs once control is back in the event loop, after the constructor has finished.
        QTimer::singleShot(0, this, [moi] {
            if (moi)
                demarrerDetache(moi->_recalculerPrixTTC());
        });
    }
}

QCoro::Task<> DialogAjoutProduit::_chargerImageExistante()
{
    if (!_produit->idImagePrincipale)
        co_return;
    QPointer<DialogAjoutProduit> moi(this);
    // A copy held by the coroutine, because the wait may outlast the dialog and its _produit.
    const Produit produit = *_produit;
    try {
        const std::optional<Serveur> serveur = co_await obtenirInstance<GestionnaireServeurs>()->lireServeurActuel();
        const std::shared_ptr<ServiceImagesProduits> images = obtenirInstance<ServiceImagesProduits>();
        const std::optional<QString> chemin = co_await images->lireImageProduit(serveur, produit);
        // An image chosen meanwhile stays.
        if (!moi || ferme() || !chemin || _imageModifiee)
            co_return;
        // _imageModifiee is left alone: the stored picture is displayed, and saving must not
        // report it as a new one.
        _cheminImage = chemin;
        _zoneImage->definirImage(chemin);
    } catch (const std::exception& e) {
        obtenirInstance<ServiceDebug>()->avertissement(QString::fromUtf8(e.what()), sourceDialog);
    }
}

// ---- Prices and tax

void DialogAjoutProduit::_actualiserTaxe()
{
    // No group and group 0 both mean no tax. The price label then reads simply "price", and the
    // price including taxes disappears.
    const bool taxe = _idGroupeTaxes && *_idGroupeTaxes > 0;
    _prix.libelle->setText(traduire(taxe ? QStringLiteral("commun.colonnes.prix_ht") : QStringLiteral("commun.colonnes.prix")));
    _blocPrixTtc->setVisible(taxe);
}

QCoro::Task<> DialogAjoutProduit::_recalculerPrixTTC()
{
    // Without a tax group an old amount would be misleading, so the field is emptied.
    if (!_idGroupeTaxes || *_idGroupeTaxes < 1) {
        _prixTtc.edition->clear();
        co_return;
    }
    // An unreadable price leaves the other field as it is.
    const std::optional<double> prix = lireNombre(_prix.edition->text());
    if (!prix)
        co_return;
    QPointer<DialogAjoutProduit> moi(this);
    // Copied before the wait, so the calculation does not depend on a member that may change
    // meanwhile.
    const qint64 groupe = *_idGroupeTaxes;
    const double ttc = co_await obtenirInstance<GestionnaireConfiguration>()->calculerPrixTTC(groupe, *prix);
    if (moi && !ferme())
        _prixTtc.edition->setText(SaisieDecimale::texte(ttc, 2));
}

void DialogAjoutProduit::_onPrixHTChange()
{
    if (!_idGroupeTaxes || *_idGroupeTaxes < 1)
        return;
    // One conversion runs at a time. An edit made during it leaves a request instead of starting a
    // second one, and a newer request replaces an older one: `true` goes from the price excluding
    // taxes to the other, `false` the opposite way.
    if (_conversionEnCours) {
        _conversionRelancee = true;
        return;
    }
    demarrerDetache(_convertirPrix(true));
}

void DialogAjoutProduit::_onPrixTTCChange()
{
    if (!_idGroupeTaxes || *_idGroupeTaxes < 1)
        return;
    if (_conversionEnCours) {
        _conversionRelancee = false;
        return;
    }
    demarrerDetache(_convertirPrix(false));
}

// Converts one price field into the other and starts again as long as edits arrived during the
// wait. If the user types "1" and then "12" before the answer for 1 comes back, that answer is
// dropped and the loop runs once more with 12.
QCoro::Task<> DialogAjoutProduit::_convertirPrix(bool versTtc)
{
    QPointer<DialogAjoutProduit> moi(this);
    const std::shared_ptr<GestionnaireConfiguration> configuration = obtenirInstance<GestionnaireConfiguration>();
    std::optional<bool> sens = versTtc;
    _conversionEnCours = true;
    // Checked again on each pass, since during the wait the dialog may have gone or closed and the
    // tax group may have been set to none.
    while (sens && moi && !ferme() && _idGroupeTaxes && *_idGroupeTaxes > 0) {
        // Cleared before the field is read, so that a request found after the wait is certainly
        // newer than the value converted.
        _conversionRelancee.reset();
        // Chosen anew on each pass, because the waiting edit may have been made in the other
        // field.
        QLineEdit* source = *sens ? _prix.edition : _prixTtc.edition;
        QLineEdit* cible = *sens ? _prixTtc.edition : _prix.edition;
        const std::optional<double> valeur = lireNombre(source->text());
        if (!valeur) {
            // An empty or unreadable source empties the other field, so the two do not show
            // unrelated amounts.
            cible->clear();
        } else {
            const qint64 groupe = *_idGroupeTaxes;
            const double converti = *sens ? co_await configuration->calculerPrixTTC(groupe, *valeur)
                                          : co_await configuration->calculerPrixHT(groupe, *valeur);
            // `cible` belongs to the dialog, so the pointer has to be checked between the wait and
            // the write.
            if (!moi)
                co_return;
            // The other field is written only when no newer edit waits.
            if (!_conversionRelancee)
                cible->setText(SaisieDecimale::texte(converti, 2));
        }
        // Takes over the direction of the waiting edit; when there is none it is empty and ends
        // the loop.
        sens = _conversionRelancee;
    }
    if (moi)
        _conversionEnCours = false;
}

QCoro::Task<> DialogAjoutProduit::_onGroupeTaxesChange(int idGroupe)
{
    if (ferme())
        co_return;
    QPointer<DialogAjoutProduit> moi(this);
    // The price excluding taxes is kept and the other one recomputed for the new group.
    _idGroupeTaxes = idGroupe;
    _selecteurTaxe->definirIdGroupeTaxes(idGroupe);
    _actualiserTaxe();
    co_await _recalculerPrixTTC();
    // Only a destroyed dialog stops here. If it was merely closed, the chosen group is still saved
    // below as the one to suggest.
    if (!moi)
        co_return;
    try {
        co_await obtenirInstance<GestionnaireConfiguration>()->sauvegarderMeilleurGroupeTaxeProduits(idGroupe);
        // Asks the configuration bloc to load its data again, so that it takes in the group just
        // saved.
        if (moi && !ferme() && _blocConfiguration)
            _blocConfiguration->add(ChargerDonneesConfiguration{});
    } catch (const std::exception& e) {
        // The choice still applies to this dialog.
        obtenirInstance<ServiceDebug>()->avertissement(QString::fromUtf8(e.what()), sourceDialog);
    }
}

// ---- Languages

DialogAjoutProduit::TextesLangue DialogAjoutProduit::_lireTextesAffiches() const
{
    // Returns the texts exactly as the widgets give them, untrimmed, because they are compared
    // with an earlier reading of the same widgets. The order is that of the members of
    // TextesLangue.
    return TextesLangue{_nom.edition->text(),          _descriptionCourte->toPlainText(),
                        _description->toPlainText(),   _url.edition->text(),
                        _metaTitre.edition->text(),    _metaMotsCles.edition->text(),
                        _metaDescription->toPlainText(), _texteDisponible.edition->text()};
}

void DialogAjoutProduit::_memoriserLangueActive()
{
    // Before the first language is chosen, the fields belong to no entry.
    if (!_idLangueActive)
        return;
    // The members are compared in one loop. A new translated field has to be added here, and also
    // where the texts are read, shown and put in the result.
    static constexpr QString TextesLangue::*membres[] = {
        &TextesLangue::nom,       &TextesLangue::descriptionCourte, &TextesLangue::description,
        &TextesLangue::urlReecrite, &TextesLangue::metaTitre,       &TextesLangue::metaMotsCles,
        &TextesLangue::metaDescription, &TextesLangue::texteDisponible};
    TextesLangue& t = _textes[*_idLangueActive];
    const TextesLangue lus = _lireTextesAffiches();
    // A field left as shown keeps its text exactly as it came (a text box turns CR LF into
    // LF, a trim drops the stored spaces): only what the user typed differs from the product.
    for (QString TextesLangue::*membre : membres) {
        // With "Vase " stored and left alone, both readings are equal and the trailing space
        // survives. Changed to "Vase bleu ", it differs and is stored as "Vase bleu".
        if (lus.*membre != _textesAffiches.*membre)
            t.*membre = (lus.*membre).trimmed();
    }
}

void DialogAjoutProduit::_afficherLangueActive()
{
    // Needs an active language: the optional is read without a test, and the caller sets it just
    // before.
    const TextesLangue t = _textes.value(*_idLangueActive);
    _nom.edition->setText(t.nom);
    _url.edition->setText(t.urlReecrite);
    _metaTitre.edition->setText(t.metaTitre);
    _metaMotsCles.edition->setText(t.metaMotsCles);
    _metaDescription->setPlainText(t.metaDescription);
    _descriptionCourte->setPlainText(t.descriptionCourte);
    _description->setPlainText(t.description);
    _texteDisponible.edition->setText(t.texteDisponible);
    // Read back from the widgets and not copied from `t`, since they may have altered the text,
    // for example its line ends or its length. It has to follow the last setText() to be a valid
    // reference.
    _textesAffiches = _lireTextesAffiches();
    // setText() does not hide the errors by itself, and those shown concerned the previous
    // language.
    for (const Champ* champ : {&_nom, &_url, &_metaTitre, &_metaMotsCles, &_texteDisponible})
        champ->erreur->hide();
}

void DialogAjoutProduit::_actualiserLibellesLangue()
{
    // Adds the active language to the translated label, so the user sees which version is being
    // typed.
    const auto libelle = [this](const char* cle) {
        return HelperDialog::formaterLabelAvecLangue(traduire(QLatin1String(cle)), _langueActive);
    };
    _nom.libelle->setText(libelle("dialogs.produit.label_nom"));
    _url.libelle->setText(libelle("dialogs.produit.label_url_seo"));
    _metaTitre.libelle->setText(libelle("commun.colonnes.meta_titre"));
    _metaMotsCles.libelle->setText(libelle("dialogs.produit.label_mots_cles_seo"));
    _libelleMetaDescription->setText(libelle("commun.colonnes.meta_description"));
    _libelleDescriptionCourte->setText(libelle("commun.colonnes.description_courte"));
    _libelleDescription->setText(libelle("dialogs.produit.label_description_complete"));
    _texteDisponible.libelle->setText(libelle("dialogs.produit.label_texte_disponibilite"));
}

void DialogAjoutProduit::_onLangueActiveChanged(const Langue& langue)
{
    if (ferme())
        return;
    // Must come before _idLangueActive changes, or the texts on screen would be stored under the
    // new language.
    _memoriserLangueActive();
    // A language that has no entry yet gets an empty one, so it also appears in the result.
    _creerControllersPourLangue(langue.idLangue);
    _idLangueActive = langue.idLangue;
    _langueActive = langue;
    _afficherLangueActive();
    _actualiserLibellesLangue();
    // Has an effect the first time: the name and the language page stay hidden until there is an
    // entry to type into.
    _blocNom->setVisible(true);
    _zoneLangue->setCurrentIndex(1);
    QPointer<QLineEdit> nom(_nom.edition);
    // The focus is given once the current event has been handled. With `this` as context, the
    // timer is dropped if the dialog goes first.
    QTimer::singleShot(0, this, [nom] {
        if (nom)
            nom->setFocus();
    });
}

// ---- Shops

void DialogAjoutProduit::_onBoutiquesChangees(QList<int> ids)
{
    if (ferme())
        return;
    const bool restriction = !estModification() && (_methode == MethodeOperation::api || _methode == MethodeOperation::apiSeul);
    // A shorter list means that a shop was removed. It is refused with a warning, and
    // _boutiquesIds keeps its former content.
    if (restriction && ids.size() < _boutiquesIds.size()) {
        HelperScreen::afficherSnackBarWarning(this, traduire(QStringLiteral("erreurs.limitation_api_creation_boutique")));
        return;
    }
    _boutiquesIds = std::move(ids);
}

// ---- Image

QCoro::Task<> DialogAjoutProduit::_selectionnerImage()
{
    QPointer<DialogAjoutProduit> moi(this);
    const std::shared_ptr<SelecteurFichiers> selecteur = obtenirInstance<SelecteurFichiers>();
    std::optional<QString> chemin;
    try {
        // The arguments are named variables of the coroutine, so they exist until the file chooser
        // has answered.
        const QStringList extensions = extensionsImage;
        const std::optional<QString> dossier;
        chemin = co_await selecteur->choisirFichierOuverture(extensions, dossier);
    } catch (const std::exception& e) {
        obtenirInstance<ServiceDebug>()->erreur(QString::fromUtf8(e.what()), sourceDialog);
        if (moi)
            HelperScreen::afficherSnackBarErreur(this, traduire(QStringLiteral("commun.erreur_selection_image")));
        co_return;
    }
    // An empty path is a cancelled choice and changes nothing.
    if (!moi || ferme() || !chemin)
        co_return;
    // The path is not stored here: the checker calls back into the constructor's lambda, which
    // stores it and updates the image zone.
    co_await moi->_verificationImage->verifier(*chemin);
}

void DialogAjoutProduit::_traiterFichierDragDrop(QStringList chemins)
{
    if (chemins.isEmpty() || ferme())
        return;
    // The form holds one picture, so the first of several dropped files is used.
    demarrerDetache(_verificationImage->verifier(chemins.first()));
}


// ---- Saving

bool DialogAjoutProduit::_validerChamps()
{
    // The checks go on after a refusal, so that the user sees the wrong fields together and not
    // one per attempt.
    bool valide = true;
    const auto refuser = [this, &valide](const Champ& champ, const QString& cle) {
        _montrerErreur(champ.erreur, cle);
        valide = false;
    };
    // The name is required in the language on screen; the other languages are not checked here.
    if (_idLangueActive && _nom.edition->text().trimmed().isEmpty())
        refuser(_nom, QStringLiteral("dialogs.produit.nom_obligatoire"));
    // An empty field passes and counts as 0 in the result. A text that is not a number, or is
    // below zero, is refused.
    const auto positif = [](const QString& texte) {
        const std::optional<double> valeur = lireNombre(texte);
        return texte.trimmed().isEmpty() || (valeur && *valeur >= 0);
    };
    if (!positif(_prixAchat.edition->text()))
        refuser(_prixAchat, QStringLiteral("dialogs.produit.prix_invalide"));
    if (!positif(_prix.edition->text()))
        refuser(_prix, QStringLiteral("dialogs.produit.prix_invalide"));
    if (!positif(_poids.edition->text()))
        refuser(_poids, QStringLiteral("dialogs.produit.poids_invalide"));
    const QString quantite = _quantite.edition->text().trimmed();
    bool entier = true;
    // The comma makes the first toLongLong() set `entier` before it is tested. "12" passes, "-3"
    // is refused as negative, and a number too large for 64 bits is refused because the conversion
    // fails.
    if (!quantite.isEmpty() && (quantite.toLongLong(&entier), !entier || quantite.toLongLong() < 0))
        refuser(_quantite, QStringLiteral("dialogs.produit.stock_invalide"));
    return valide;
}

void DialogAjoutProduit::_validerFormulaire()
{
    // A second click during a save, or after the dialog has closed, must not send the product
    // twice.
    if (ferme() || _enregistrement)
        return;
    const bool categories = !_categoriesIds.isEmpty();
    if (!categories) {
        _montrerErreur(_erreurCategorie, QStringLiteral("categories.erreur_selection_requise"));
    }
    // Run even when the category is missing, so both kinds of error appear at once.
    const bool champs = _validerChamps();
    if (!categories || !champs)
        return;
    _enregistrement = true;
    _actions->definirEnregistrement(true);
    try {
        // The texts on screen reach _textes only here or at a change of language; without this
        // call the last ones typed would be missing from the map.
        _memoriserLangueActive();
        QVariantMap resultat = _construireResultat();
        if (estModification())
            resultat.insert(QStringLiteral("id_produit"), _produit->idProduit);
        // The page's callback runs before the dialog closes. If it throws, the form stays open
        // with its content and the buttons are released for another try.
        _onSauvegarder(resultat);
    } catch (const std::exception& e) {
        obtenirInstance<ServiceDebug>()->erreur(QString::fromUtf8(e.what()), sourceDialog);
        _enregistrement = false;
        _actions->definirEnregistrement(false);
        HelperScreen::afficherSnackBarErreur(this, traduire(QStringLiteral("produits.erreur_sauvegarde")));
        return;
    }
    accept();
}

QVariantMap DialogAjoutProduit::_construireResultat() const
{
    // Empty fields, which _validerChamps() lets through, become 0.
    const auto nombre = [](const QLineEdit* champ) { return lireNombre(champ->text()).value_or(0.0); };
    QVariantList traductions;
    // Each known language gets an entry, even when its texts are empty, in the order in which the
    // languages arrived.
    for (const qint64 id : _ordreLangues) {
        const TextesLangue t = _textes.value(id);
        traductions.append(QVariantMap{{QStringLiteral("id_langue"), id},
                                       {QStringLiteral("nom"), t.nom},
                                       {QStringLiteral("description_courte"), t.descriptionCourte},
                                       {QStringLiteral("description"), t.description},
                                       {QStringLiteral("url_reecrite"), t.urlReecrite},
                                       {QStringLiteral("meta_titre"), t.metaTitre},
                                       {QStringLiteral("meta_mots_cles"), t.metaMotsCles},
                                       {QStringLiteral("meta_description"), t.metaDescription},
                                       {QStringLiteral("texte_disponible"), t.texteDisponible}});
    }
    // The ids are copied into variant lists so that the map is made of plain variants.
    QVariantList categories;
    for (const qint64 id : _categoriesIds)
        categories.append(id);
    QVariantList boutiques;
    for (const int id : _boutiquesIds)
        boutiques.append(id);
    bool entier = false;
    // `entier` is false for an empty field, and the stock sent is then 0.
    const qint64 stock = _quantite.edition->text().trimmed().toLongLong(&entier);
    // The price including taxes is left out, being derived from the price and the group. A missing
    // image, default category or tax group is sent as a null variant, which a reader can tell from
    // a group of 0.
    return {
        {QStringLiteral("nom"), traductions.isEmpty() ? QStringLiteral("Produit sans nom")
                                                       : traductions.first().toMap().value(QStringLiteral("nom"))},
        {QStringLiteral("reference"), _reference.edition->text().trimmed()},
        {QStringLiteral("ean13"), _ean13.edition->text().trimmed()},
        {QStringLiteral("upc"), _upc.edition->text().trimmed()},
        {QStringLiteral("prix_achat"), nombre(_prixAchat.edition)},
        {QStringLiteral("prix"), nombre(_prix.edition)},
        {QStringLiteral("poids"), nombre(_poids.edition)},
        {QStringLiteral("stock"), entier ? stock : 0},
        {QStringLiteral("active"), _actif->isChecked()},
        {QStringLiteral("disponible_commande"), _disponibleCommande->isChecked()},
        {QStringLiteral("visible_catalogue"), _visibleCatalogue->isChecked()},
        {QStringLiteral("en_ligne"), _enLigne->isChecked()},
        {QStringLiteral("image_modifiee"), _imageModifiee},
        {QStringLiteral("chemin_image"), _cheminImage ? QVariant(*_cheminImage) : QVariant()},
        {QStringLiteral("methode"), QVariant::fromValue(_methode)},
        {QStringLiteral("traductions"), traductions},
        {QStringLiteral("categories_ids"), categories},
        {QStringLiteral("categorie_defaut"), _categorieDefaut ? QVariant(*_categorieDefaut) : QVariant()},
        {QStringLiteral("id_tax_rules_group"), _idGroupeTaxes ? QVariant(*_idGroupeTaxes) : QVariant()},
        {QStringLiteral("boutiques_ids"), boutiques},
    };
}
