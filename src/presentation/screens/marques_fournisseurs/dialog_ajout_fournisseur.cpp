/*
 * Builds a modal form around one supplier, filled from it or empty, and turns the entries into one
 * map for a callback. The constructor makes the header, the scrolling form and the buttons, then
 * starts two detached reads: the shop languages, which open per-language text entries, and the
 * countries, which fill and preselect the list. The reads hold a guarded pointer and test it when
 * they resume, since the dialog may be gone by then. Saving checks the name and the country, calls
 * the callback synchronously and closes the dialog unless the callback throws.
 */
#include "presentation/screens/marques_fournisseurs/dialog_ajout_fournisseur.h"

#include "config/constantes_interface.h"
#include "config/exceptions.h"
#include "entites/configuration_methodes.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/dialogs/en_tete_editeur.h"
#include "presentation/widgets/dialogs/taille_editeur.h"
#include "presentation/widgets/dialogs/textes_editeur_par_langue.h"
#include "presentation/widgets/filtres_saisie.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/interrupteur_formulaire.h"
#include "presentation/widgets/pictogrammes.h"
#include "presentation/widgets/textes_formulaire.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/data_management/service_pays.h"
#include "services/utils/service_debug.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The source name given to the debug service with the errors this dialog logs.
const QString sourceDialogFournisseur = QStringLiteral("DialogAjoutFournisseur");
const QColor rougeErreurFournisseur(0xE5, 0x39, 0x35);

// The per-language texts, in the order of the result's translation maps.
const QStringList clesTextesFournisseur{QStringLiteral("description"), QStringLiteral("meta_titre"),
                                        QStringLiteral("meta_mots_cles"), QStringLiteral("meta_description")};

// A per-language text of the result: trimmed, absent when that leaves nothing.
QVariant texteOuAbsent(const QString& texte)
{
    const QString net = texte.trimmed();
    return net.isEmpty() ? QVariant() : QVariant(net);
}

// Stacks the label, the field and an optional small line under it, such as the country's error.
// The block is returned without a parent: it belongs to nobody until the caller puts it in a
// layout. Making the field the label's buddy sends the label's shortcut focus to that field.
QWidget* blocLibelleFournisseur(QLabel* libelle, QWidget* champ, QLabel* sous = nullptr)
{
    auto* bloc = new QWidget;
    auto* colonne = new QVBoxLayout(bloc);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(2);
    libelle->setBuddy(champ);
    colonne->addWidget(libelle);
    colonne->addWidget(champ);
    if (sous)
        colonne->addWidget(sous);
    return bloc;
}

} // namespace

// The texts object is created in the initialiser list because building the form already registers
// its fields there. The three moved parameters must not be read again below; the language is not
// moved, so the header can still receive it.
DialogAjoutFournisseur::DialogAjoutFournisseur(ParametresDialogAjoutFournisseur parametres, QWidget* parent)
    : DialogFermetureUnique(parent),
      _fournisseur(std::move(parametres.fournisseur)),
      _onSauvegarder(std::move(parametres.onSauvegarder)),
      _onAnnuler(std::move(parametres.onAnnuler)),
      _textes(new TextesEditeurParLangue(this))
{
    setObjectName(QStringLiteral("dialogAjoutFournisseur"));
    setModal(true);
    setWindowTitle(traduire(estModification() ? QStringLiteral("fournisseurs.menu_modifier_fournisseur")
                                              : QStringLiteral("commun.ajouter_fournisseur")));
    // Adding and modifying have separate configured methods. The value is read once here, given to
    // the header and sent back in the result, so the save uses the same method the header was
    // given.
    _methode = obtenirInstance<GestionnaireConfigurationMethodes>()->lireMethode(
        estModification() ? TypeOperation::modifierFournisseur : TypeOperation::ajouterFournisseur);
    QList<int> boutiques;
    if (_fournisseur) {
        // The supplier holds its shop ids as 64-bit values while the header takes plain ints. For
        // a new supplier the list stays empty.
        for (const qint64 id : _fournisseur->shopIds)
            boutiques.append(static_cast<int>(id));
    }

    // Becomes null by itself when the dialog is destroyed. The callbacks and detached tasks below
    // capture it rather than the raw pointer, because they can run after that.
    QPointer<DialogAjoutFournisseur> moi(this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setSpacing(12);
    _enTete = new EnTeteEditeur({.titre = windowTitle(),
                                 .modification = estModification(),
                                 .methode = _methode,
                                 .langue = parametres.langue,
                                 .boutiquesIds = boutiques,
                                 .nomFermer = QStringLiteral("fermerDialogFournisseur"),
                                 .onLangueChangee =
                                     [moi](const Langue& l) {
                                         // Called by the header when its language changes; without
                                         // a living dialog the change is dropped.
                                         if (moi)
                                             moi->_onLangueActiveChanged(l);
                                     }},
                                this);
    colonne->addWidget(_enTete);
    // The form must exist before the steps below: filling in the supplier, reading the countries
    // and setting the focus all write to fields created here.
    QScrollArea* corps = _construireCorps();
    colonne->addWidget(corps, 1);
    _actions = HelperDialog::construireActionsDialog(
        false, this, [this] { _valider(); },
        traduire(estModification() ? QStringLiteral("commun.modifier") : QStringLiteral("commun.ajouter")),
        ConstantesInterface::couleurVertFonce(), [this] {
            // The cancel callback may be left out. The save callback has no such test in _valider,
            // so the caller has to provide one.
            if (_onAnnuler)
                _onAnnuler();
        });
    colonne->addWidget(_actions);

    // Opens a text entry for each language id the helper delivers, whether or not the supplier has
    // a translation in it. A new supplier gets its entries from here, so its translations list
    // follows the languages delivered so far.
    demarrerDetache(HelperDialog::initialiserControllersPourToutesLesLangues([moi](qint64 id) {
        if (moi)
            moi->_textes->creer(id);
    }));
    // Runs before the constructor returns, so an edited supplier's name, address and texts are in
    // place before the dialog is first shown. The country is left to the task started next, as its
    // list is still empty.
    if (_fournisseur)
        _initialiserChampsModification();
    demarrerDetache(_chargerPays(moi));

    // 800 wide, as tall as the whole form, within the window. A scroll area asks for a few lines
    // only: its form's own height takes its place.
    const int hauteur = sizeHint().height() - corps->sizeHint().height() + corps->widget()->sizeHint().height();
    // With a dialog hint of 400, a scroll area hint of 150 and a form hint of 700, the height
    // asked for is 400 - 150 + 700 = 950. The hints are taken after the form is built and filled,
    // so they cover the real content.
    TailleEditeur::ajuster(this, QSize(800, hauteur));
    // A zero timer runs once control is back in the event loop, so the focus is set after the
    // constructor has returned and the caller has had the chance to open the dialog.
    QTimer::singleShot(0, this, [moi] {
        if (moi)
            moi->_nom->setFocus();
    });
}

DialogAjoutFournisseur::~DialogAjoutFournisseur() = default;

const std::optional<qint64>& DialogAjoutFournisseur::idLangueActive() const
{
    // The dialog keeps no active language of its own; the per-language texts are asked each time.
    return _textes->idActif();
}

const QList<int>& DialogAjoutFournisseur::boutiquesIds() const
{
    // The header owns the shop selection from the moment it receives the initial list. _valider
    // reads it from there too, so both see the same choice.
    return _enTete->boutiquesIds();
}

// ---- Building

QLineEdit* DialogAjoutFournisseur::_creerChamp(const QString& nom, int longueurMax)
{
    auto* champ = new QLineEdit;
    champ->setObjectName(nom);
    // Zero, the default, leaves Qt's own length limit in place, as for the city, postcode, street
    // and phone.
    if (longueurMax > 0)
        champ->setMaxLength(longueurMax);
    return champ;
}

QScrollArea* DialogAjoutFournisseur::_construireCorps()
{
    // The form scrolls when the window is lower than the dialog would be: the buttons stay in view.
    auto* defilement = new QScrollArea;
    defilement->setObjectName(QStringLiteral("defilementFournisseur"));
    // Lets the form follow the width of the scroll area instead of keeping its own size.
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    auto* contenu = new QWidget;
    auto* colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(0, 0, 8, 0);
    colonne->setSpacing(10);

    // Name and active switch.
    auto* rangeeNom = new QHBoxLayout;
    // The same 64 is the maximum shown by the counter below; change both together.
    _nom = _creerChamp(QStringLiteral("nomFournisseur"), 64);
    _nom->setPlaceholderText(traduire(QStringLiteral("commun.placeholders.nom_fournisseur")));
    // Applies the input rules configured for the "name" column. When there are none, the length
    // limit alone restricts the field.
    if (const std::optional<FiltresSaisie> filtres = HelperScreen::lireInputFormattersColonne(QStringLiteral("name")))
        filtres->appliquer(_nom);
    _compteurNom = TextesFormulaire::petitTexte(QStringLiteral("nomFournisseurCompteur"), ConstantesInterface::couleurGrisFonce());
    const auto compter = [this] {
        _compteurNom->setText(HelperDialog::texteCompteurCaracteres(static_cast<int>(_nom->text().size()), 64));
    };
    // textChanged also fires for setText, so the counter follows when the supplier's name is
    // filled in by code. The direct call after it gives the first display, as an untouched field
    // emits nothing.
    connect(_nom, &QLineEdit::textChanged, this, compter);
    compter();
    _erreurNom = TextesFormulaire::petitTexte(QStringLiteral("nomFournisseurErreur"), rougeErreurFournisseur);
    _erreurNom->hide();
    // textEdited fires for the user's own edits only. The message therefore disappears at the
    // first keystroke and not when code sets the text.
    connect(_nom, &QLineEdit::textEdited, _erreurNom, &QWidget::hide);
    connect(_nom, &QLineEdit::returnPressed, this, [this] { _valider(); });
    auto* blocNom = new QWidget;
    auto* colonneNom = new QVBoxLayout(blocNom);
    colonneNom->setContentsMargins(0, 0, 0, 0);
    colonneNom->setSpacing(2);
    auto* libelleNom = new QLabel(traduire(QStringLiteral("commun.placeholders.nom_fournisseur")) + QStringLiteral(" *"));
    libelleNom->setBuddy(_nom);
    colonneNom->addWidget(libelleNom);
    colonneNom->addWidget(_nom);
    colonneNom->addWidget(_compteurNom, 0, Qt::AlignRight);
    colonneNom->addWidget(_erreurNom);
    rangeeNom->addWidget(blocNom, 1);
    // A new supplier starts active; an edited one shows its stored state.
    _actif = new InterrupteurFormulaire(traduire(QStringLiteral("fournisseurs.actif_label")),
                                        _fournisseur ? _fournisseur->active : true);
    _actif->setObjectName(QStringLiteral("interrupteurActifFournisseur"));
    // Keeps the switch out of the Tab order, so keyboard entry passes from the name to the address
    // fields.
    _actif->setFocusPolicy(Qt::NoFocus);
    rangeeNom->addWidget(_actif, 0, Qt::AlignTop);
    colonne->addLayout(rangeeNom);

    // The main address.
    colonne->addWidget(TextesFormulaire::titreSection(traduire(QStringLiteral("commun.adresse"))));
    _listePays = new QComboBox;
    _listePays->setObjectName(QStringLiteral("listePaysFournisseur"));
    // Nothing can be chosen before the countries are read; _remplirListePays enables the list once
    // it holds at least one.
    _listePays->setEnabled(false);
    // activated is emitted for a choice made by the user, not for clear or setCurrentIndex.
    // Refilling the list by code therefore leaves _idPays alone, which the currentIndexChanged
    // signal would not allow. The id comes from the item data stored with each name.
    connect(_listePays, &QComboBox::activated, this, [this](int indice) {
        _idPays = _listePays->itemData(indice).toLongLong();
        _erreurPays->hide();
    });
    _erreurPays = TextesFormulaire::petitTexte(QStringLiteral("paysFournisseurErreur"), rougeErreurFournisseur);
    _erreurPays->hide();
    colonne->addWidget(blocLibelleFournisseur(new QLabel(traduire(QStringLiteral("fournisseurs.colonne_pays"))), _listePays, _erreurPays));
    // Digits only, typed or pasted.
    const auto chiffres = [](QLineEdit* champ) {
        // The star also accepts nothing at all, so the field can be emptied. The validator is a
        // child of its field and is destroyed with it.
        champ->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), champ));
    };
    auto* grille = new QGridLayout;
    _ville = _creerChamp(QStringLiteral("villeFournisseur"));
    _codePostal = _creerChamp(QStringLiteral("codePostalFournisseur"));
    chiffres(_codePostal);
    _rue = _creerChamp(QStringLiteral("rueFournisseur"));
    _telephone = _creerChamp(QStringLiteral("telephoneFournisseur"));
    chiffres(_telephone);
    grille->addWidget(blocLibelleFournisseur(new QLabel(traduire(QStringLiteral("commun.colonnes.ville"))), _ville), 0, 0);
    grille->addWidget(blocLibelleFournisseur(new QLabel(traduire(QStringLiteral("commun.colonnes.code_postal"))), _codePostal), 0, 1);
    grille->addWidget(blocLibelleFournisseur(new QLabel(traduire(QStringLiteral("commun.adresse"))), _rue), 1, 0);
    grille->addWidget(blocLibelleFournisseur(new QLabel(traduire(QStringLiteral("commun.colonnes.telephone"))), _telephone), 1, 1);
    colonne->addLayout(grille);

    // The texts of the active language; a hint until one is active.
    _pileLangue = new QStackedWidget;
    auto* attente = new QWidget;
    auto* rangeeAttente = new QHBoxLayout(attente);
    auto* iconeLangue = new QLabel;
    iconeLangue->setPixmap(Pictogrammes::icone(Pictogramme::langue, ConstantesInterface::couleurGrisFonce()).pixmap(20, 20));
    rangeeAttente->addWidget(iconeLangue);
    rangeeAttente->addWidget(new QLabel(traduire(QStringLiteral("commun.selectionner_langue"))), 1);
    // Page 0 of the stack, shown by default as the first page added.
    _pileLangue->addWidget(attente);
    auto* textes = new QWidget;
    auto* colonneTextes = new QVBoxLayout(textes);
    colonneTextes->setContentsMargins(0, 0, 0, 0);
    colonneTextes->addWidget(TextesFormulaire::titreSection(traduire(QStringLiteral("commun.informations"))));
    // The key ties the field to its place in the result; the tables of keys and of stored values
    // are matched by position, so the indices used here must follow any change of order in
    // clesTextesFournisseur.
    colonneTextes->addWidget(_textes->ajouter({.cle = clesTextesFournisseur.at(0),
                                               .nom = QStringLiteral("descriptionFournisseur"),
                                               .cleLibelle = QStringLiteral("commun.colonnes.description"),
                                               .indice = traduire(QStringLiteral("commun.placeholders.description_fournisseur")),
                                               .hauteur = 180}));
    colonneTextes->addWidget(TextesFormulaire::titreSection(traduire(QStringLiteral("commun.seo"))));
    colonneTextes->addWidget(_textes->ajouter({.cle = clesTextesFournisseur.at(1),
                                               .nom = QStringLiteral("metaTitreFournisseur"),
                                               .cleLibelle = QStringLiteral("commun.meta_titre"),
                                               .indice = traduire(QStringLiteral("commun.meta_titre_placeholder")),
                                               .longueurMax = 255}));
    colonneTextes->addWidget(_textes->ajouter({.cle = clesTextesFournisseur.at(2),
                                               .nom = QStringLiteral("metaMotsClesFournisseur"),
                                               .cleLibelle = QStringLiteral("commun.meta_mots_cles"),
                                               .indice = traduire(QStringLiteral("commun.placeholders.meta_mots_cles")),
                                               .longueurMax = 255}));
    // Room for three lines of the dialog's font plus 16 for the frame and margins: with a line
    // spacing of 17 the height is 3 * 17 + 16 = 67.
    colonneTextes->addWidget(_textes->ajouter({.cle = clesTextesFournisseur.at(3),
                                               .nom = QStringLiteral("metaDescriptionFournisseur"),
                                               .cleLibelle = QStringLiteral("commun.meta_description"),
                                               .indice = traduire(QStringLiteral("commun.meta_description_placeholder")),
                                               .longueurMax = 512,
                                               .hauteur = fontMetrics().lineSpacing() * 3 + 16}));
    // Page 1, the index _onLangueActiveChanged switches to. Adding a page before this one would
    // break that switch.
    _pileLangue->addWidget(textes);
    colonne->addWidget(_pileLangue);
    // Takes up spare height, so the fields stay packed at the top of a tall window.
    colonne->addStretch();
    // The scroll area takes ownership of the form. Qt requires the layout to be set on the widget
    // before this call, which is why it comes last.
    defilement->setWidget(contenu);
    return defilement;
}

// ---- Set-up

void DialogAjoutFournisseur::_initialiserChampsModification()
{
    // Requires a supplier: the constructor calls this in edit mode only.
    const Fournisseur& f = *_fournisseur;
    _nom->setText(f.nom);
    // Without a main address the four fields stay empty. The address's country is matched later,
    // in _chargerPays, when there is a list to match it against.
    if (const std::optional<Adresse> adresse = f.lireAdressePrincipale()) {
        _ville->setText(adresse->city);
        _rue->setText(adresse->address1);
        _codePostal->setText(adresse->postcode.value_or(QString()));
        _telephone->setText(adresse->phone.value_or(QString()));
    }
    // value_or replaces an absent description only; one stored as an empty text stays empty. The
    // meta texts have no fallback and show as empty when absent.
    for (const FournisseurLangue& t : f.langues) {
        // The entry is opened here as well because the detached language task may not have reached
        // this language yet, and the texts are written just below.
        _textes->creer(t.idLangue);
        // A translation without description shows the supplier's own.
        const QStringList valeurs{t.description.value_or(f.description.value_or(QString())), t.metaTitre.value_or(QString()),
                                  t.metaMotsCles.value_or(QString()), t.metaDescription.value_or(QString())};
        // Value i goes with key i: 0 is the description, 1 the meta title, 2 the keywords, 3 the
        // meta description. Both lists must keep the same order and length.
        for (int i = 0; i < clesTextesFournisseur.size(); ++i)
            _textes->ecrire(clesTextesFournisseur.at(i), t.idLangue, valeurs.at(i));
    }
}

// Static and given a guarded pointer, so that the coroutine can outlive the dialog without
// touching it. The country chosen is the supplier's own when it is in the list, otherwise the
// configured default.
QCoro::Task<> DialogAjoutFournisseur::_chargerPays(QPointer<DialogAjoutFournisseur> dialogue)
{
    // Held in the coroutine's own frame, which keeps the service alive across both waits.
    const std::shared_ptr<ServicePays> service = obtenirInstance<ServicePays>();
    std::optional<QString> echec;
    try {
        const QList<Pays> pays = co_await service->obtenirPays();
        // The dialog may have been closed or destroyed during the wait. The null test has to come
        // first, as ferme is called through the pointer.
        if (!dialogue || dialogue->ferme())
            co_return;
        dialogue->_pays = pays;
        dialogue->_chargementPays = false;
        dialogue->_remplirListePays();
        std::optional<qint64> choisi;
        if (dialogue->_fournisseur) {
            if (const std::optional<Adresse> adresse = dialogue->_fournisseur->lireAdressePrincipale()) {
                for (const Pays& p : pays) {
                    if (p.idPays == adresse->idCountry)
                        choisi = p.idPays;
                }
            }
        }
        // Reached with no choice for a new supplier, for one without a main address, and for one
        // whose country is not in the list: with countries 1 and 21, an address in country 8
        // matches nothing and the default is read.
        if (!choisi) {
            const std::optional<int> parDefaut = co_await service->lirePaysParDefaut();
            if (!dialogue || dialogue->ferme())
                co_return;
            // The default counts only if the list contains it. With countries 1, 8 and 21, a
            // default of 8 is chosen, while a default of 30 leaves the choice empty and the user
            // has to pick.
            for (const Pays& p : std::as_const(dialogue->_pays)) {
                if (parDefaut && p.idPays == *parDefaut)
                    choisi = p.idPays;
            }
        }
        dialogue->_idPays = choisi;
        dialogue->_remplirListePays();
    } catch (...) {
        echec = texteErreur(std::current_exception());
    }
    if (!echec)
        co_return;
    // The error is logged even if the dialog has gone in the meantime; only the display update
    // below needs it alive.
    obtenirInstance<ServiceDebug>()->erreur(*echec, sourceDialogFournisseur);
    if (dialogue && !dialogue->ferme()) {
        // What remains usable depends on which read failed. If the countries could not be read,
        // _pays is empty and the list stays disabled; if only the default failed, the countries
        // already received can still be picked.
        dialogue->_chargementPays = false;
        dialogue->_remplirListePays();
    }
}

void DialogAjoutFournisseur::_remplirListePays()
{
    // Rebuilt from _pays on each call, so repeated calls do not duplicate rows.
    _listePays->clear();
    for (const Pays& p : std::as_const(_pays))
        _listePays->addItem(p.nom, p.idPays);
    // Qt selects the first row by itself when items are added to an empty list, so -1 is set
    // explicitly to show no choice. With ids 1, 8 and 21, an _idPays of 8 selects row 1; an id
    // that is not found also gives -1.
    _listePays->setCurrentIndex(_idPays ? _listePays->findData(*_idPays) : -1);
    _listePays->setEnabled(!_pays.isEmpty());
}

// ---- Languages

void DialogAjoutFournisseur::_onLangueActiveChanged(const Langue& langue)
{
    if (ferme())
        return;
    // The texts are switched to the new language before their page is shown in place of the hint.
    _textes->afficher(langue);
    _pileLangue->setCurrentIndex(1);
    QPointer<DialogAjoutFournisseur> moi(this);
    // Brings the focus back to the name once the current event, often a click in the header, has
    // been handled.
    QTimer::singleShot(0, this, [moi] {
        if (moi)
            moi->_nom->setFocus();
    });
}

// ---- Saving

bool DialogAjoutFournisseur::_validerChamps()
{
    // Both checks run without an early return, so a form lacking name and country shows the two
    // messages together.
    bool valide = true;
    // A name made of spaces counts as missing, as the result carries the trimmed name.
    if (_nom->text().trimmed().isEmpty()) {
        _erreurNom->setText(traduire(QStringLiteral("fournisseurs.nom_requis")));
        _erreurNom->show();
        valide = false;
    }
    // Also true while the countries are still being read, so saving is refused until one is
    // selected.
    if (!_idPays) {
        _erreurPays->setText(traduire(QStringLiteral("fournisseurs.pays_requis")));
        _erreurPays->show();
        valide = false;
    }
    return valide;
}

void DialogAjoutFournisseur::_valider()
{
    // The validation comes last because it displays messages, which a closed dialog or a running
    // save must not do. Past this line _idPays holds a value, which the address map below relies
    // on.
    if (ferme() || _enregistrement || !_validerChamps())
        return;
    _enregistrement = true;
    _actions->definirEnregistrement(true);
    std::optional<QString> echec;
    try {
        QVariantList traductions;
        // One map per opened language, even when its texts are blank. The four text keys are
        // present in each map; a blank text gives an invalid QVariant, so " Bois " is sent as
        // "Bois" and "  " as no value.
        for (const qint64 id : _textes->ordre()) {
            QVariantMap traduction{{QStringLiteral("id_langue"), id}};
            for (const QString& cle : clesTextesFournisseur)
                traduction.insert(cle, texteOuAbsent(_textes->texte(cle, id)));
            traductions.append(traduction);
        }
        QVariantList boutiques;
        for (const int id : _enTete->boutiquesIds())
            boutiques.append(id);
        // City and street are never sent empty: blank entries become "-". Postcode and phone are
        // trimmed but may be sent as empty texts.
        const auto ouTiret = [](const QString& texte) {
            const QString net = texte.trimmed();
            return net.isEmpty() ? QStringLiteral("-") : net;
        };
        const QVariantMap adresse{{QStringLiteral("id_pays"), *_idPays},
                                  {QStringLiteral("ville"), ouTiret(_ville->text())},
                                  {QStringLiteral("adresse"), ouTiret(_rue->text())},
                                  {QStringLiteral("code_postal"), _codePostal->text().trimmed()},
                                  {QStringLiteral("telephone"), _telephone->text().trimmed()}};
        // Called synchronously: whatever it throws is caught below and keeps the dialog open. The
        // map holds no supplier id, so the caller must know which supplier it opened the dialog
        // for. The method is stored as its enum type and has to be read back as that type.
        _onSauvegarder(QVariantMap{{QStringLiteral("nom"), _nom->text().trimmed()},
                                   {QStringLiteral("active"), _actif->isChecked()},
                                   {QStringLiteral("methode"), QVariant::fromValue(_methode)},
                                   {QStringLiteral("traductions"), traductions},
                                   {QStringLiteral("boutiques_ids"), boutiques},
                                   {QStringLiteral("adresse"), adresse}});
    } catch (...) {
        echec = texteErreur(std::current_exception());
    }
    // Restored on success and failure alike, before the two paths part, so a failed save can be
    // tried again.
    _enregistrement = false;
    _actions->definirEnregistrement(false);
    if (echec) {
        // The dialog stays open with every entry kept, as the other editors do.
        obtenirInstance<ServiceDebug>()->erreur(*echec, sourceDialogFournisseur);
        HelperScreen::afficherSnackBarErreur(this, traduire(QStringLiteral("commun.erreur_generique"),
                                                            {{QStringLiteral("erreur"), *echec}}));
        return;
    }
    // Reached only when the callback returned normally.
    accept();
}
