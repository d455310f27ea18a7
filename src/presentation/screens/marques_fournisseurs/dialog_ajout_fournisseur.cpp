#include "presentation/screens/marques_fournisseurs/dialog_ajout_fournisseur.h"

#include "config/constantes_interface.h"
#include "config/exceptions.h"
#include "entites/configuration_methodes.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/filtres_saisie.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/interrupteur_formulaire.h"
#include "presentation/widgets/pictogrammes.h"
#include "presentation/widgets/selecteurs/selecteur_boutique_popup.h"
#include "presentation/widgets/selecteurs/selecteur_langues_popup.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/data_management/service_pays.h"
#include "services/utils/service_debug.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <limits>

namespace {

const QString sourceDialogFournisseur = QStringLiteral("DialogAjoutFournisseur");
const QColor rougeErreurFournisseur(0xE5, 0x39, 0x35);

QLabel* titreSectionFournisseur(const QString& texte)
{
    auto* titre = new QLabel(texte);
    titre->setTextFormat(Qt::PlainText);
    QFont police = titre->font();
    police.setBold(true);
    police.setPixelSize(14);
    titre->setFont(police);
    return titre;
}

QLabel* petitTexteFournisseur(const QString& nom, const QColor& couleur)
{
    auto* texte = new QLabel;
    texte->setObjectName(nom);
    texte->setTextFormat(Qt::PlainText);
    texte->setWordWrap(true);
    texte->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(couleur.name()));
    return texte;
}

QString texteLangueFournisseur(const HelperDialog::ControleursLangue& controleurs, qint64 idLangue)
{
    const QPointer<QLineEdit> champ = controleurs.value(idLangue);
    return champ ? champ->text() : QString();
}

void ecrireLangueFournisseur(HelperDialog::ControleursLangue& controleurs, qint64 idLangue, const QString& texte)
{
    if (const QPointer<QLineEdit> champ = controleurs.value(idLangue))
        champ->setText(texte);
}

// A per-language text of the result: trimmed, absent when that leaves nothing.
QVariant texteOuAbsent(const QString& texte)
{
    const QString net = texte.trimmed();
    return net.isEmpty() ? QVariant() : QVariant(net);
}

QWidget* blocLibelle(QLabel* libelle, QWidget* champ, QLabel* sous = nullptr)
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

DialogAjoutFournisseur::DialogAjoutFournisseur(ParametresDialogAjoutFournisseur parametres, QWidget* parent)
    : QDialog(parent),
      _fournisseur(std::move(parametres.fournisseur)),
      _onSauvegarder(std::move(parametres.onSauvegarder)),
      _onAnnuler(std::move(parametres.onAnnuler))
{
    setObjectName(QStringLiteral("dialogAjoutFournisseur"));
    setModal(true);
    setWindowTitle(traduire(estModification() ? QStringLiteral("fournisseurs.menu_modifier_fournisseur")
                                              : QStringLiteral("commun.ajouter_fournisseur")));
    _methode = obtenirInstance<GestionnaireConfigurationMethodes>()->lireMethode(
        estModification() ? TypeOperation::modifierFournisseur : TypeOperation::ajouterFournisseur);
    if (_fournisseur) {
        for (const qint64 id : _fournisseur->shopIds)
            _boutiquesIds.append(static_cast<int>(id));
    }

    auto* colonne = new QVBoxLayout(this);
    colonne->setSpacing(12);
    colonne->addWidget(_construireEnTete(parametres.langue));
    colonne->addWidget(_construireCorps(), 1);
    _actions = HelperDialog::construireActionsDialog(
        false, this, [this] { _valider(); },
        traduire(estModification() ? QStringLiteral("commun.modifier") : QStringLiteral("commun.ajouter")),
        ConstantesInterface::couleurVertFonce(), [this] {
            if (_onAnnuler)
                _onAnnuler();
        });
    colonne->addWidget(_actions);

    QPointer<DialogAjoutFournisseur> moi(this);
    demarrerDetache(HelperDialog::initialiserControllersPourToutesLesLangues([moi](qint64 id) {
        if (moi)
            moi->_creerControllersPourLangue(id);
    }));
    if (_fournisseur)
        _initialiserChampsModification();
    _afficherLangueActive();
    demarrerDetache(_chargerPays(moi));

    // 800 wide, as tall as the content up to the screen's height.
    const int hauteurEcran = screen() ? screen()->availableGeometry().height() : 900;
    resize(800, qMin(sizeHint().height(), hauteurEcran));
    QTimer::singleShot(0, this, [moi] {
        if (moi)
            moi->_nom->setFocus();
    });
}

DialogAjoutFournisseur::~DialogAjoutFournisseur()
{
    for (HelperDialog::ControleursLangue* controleurs : {&_descriptions, &_metaTitres, &_metaMotsCles, &_metaDescriptions})
        HelperDialog::disposerControllers(*controleurs);
}

void DialogAjoutFournisseur::done(int resultat)
{
    if (_ferme)
        return;
    _ferme = true;
    QDialog::done(resultat);
}

// ---- Building

QWidget* DialogAjoutFournisseur::_construireEnTete(const std::optional<Langue>& langue)
{
    auto* bande = new QWidget;
    auto* rangee = new QHBoxLayout(bande);
    rangee->setContentsMargins(0, 0, 0, 0);
    const QString sousTitre = traduire(QStringLiteral("commun.colonnes.methode")) + QStringLiteral(": ") + libelle(_methode);
    rangee->addWidget(HelperDialog::construireEnTeteDialog(bande, ConstantesInterface::couleurBleuFonce(),
                                                           estModification() ? Pictogramme::modifier : Pictogramme::ajouter,
                                                           windowTitle(), sousTitre),
                      1);
    QPointer<DialogAjoutFournisseur> moi(this);
    _selecteurLangues = new SelecteurLanguesPopup(
        [moi](const Langue& l) {
            if (moi)
                moi->_onLangueActiveChanged(l);
        },
        langue);
    rangee->addWidget(_selecteurLangues);
    _selecteurBoutiques = new SelecteurBoutiquePopup(_boutiquesIds, [moi](QList<int> ids) {
        if (moi)
            moi->_onBoutiquesChangees(std::move(ids));
    });
    rangee->addWidget(_selecteurBoutiques);
    for (QWidget* selecteur : {static_cast<QWidget*>(_selecteurLangues), static_cast<QWidget*>(_selecteurBoutiques)}) {
        selecteur->setFocusPolicy(Qt::NoFocus);
        for (QWidget* enfant : selecteur->findChildren<QWidget*>())
            enfant->setFocusPolicy(Qt::NoFocus);
    }
    auto* fermer = new QToolButton;
    fermer->setObjectName(QStringLiteral("fermerDialogFournisseur"));
    fermer->setIcon(Pictogrammes::icone(Pictogramme::fermer, ConstantesInterface::couleurGrisFonce()));
    fermer->setToolTip(traduire(QStringLiteral("commun.fermer")));
    fermer->setAccessibleName(traduire(QStringLiteral("commun.fermer")));
    fermer->setAutoRaise(true);
    fermer->setFocusPolicy(Qt::NoFocus);
    connect(fermer, &QToolButton::clicked, this, &QDialog::reject);
    rangee->addWidget(fermer);
    return bande;
}

QLineEdit* DialogAjoutFournisseur::_creerChamp(const QString& nom, int longueurMax)
{
    auto* champ = new QLineEdit;
    champ->setObjectName(nom);
    if (longueurMax > 0)
        champ->setMaxLength(longueurMax);
    return champ;
}

QWidget* DialogAjoutFournisseur::_construireCorps()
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
    _nom = _creerChamp(QStringLiteral("nomFournisseur"), 64);
    _nom->setPlaceholderText(traduire(QStringLiteral("commun.placeholders.nom_fournisseur")));
    if (const std::optional<FiltresSaisie> filtres = HelperScreen::lireInputFormattersColonne(QStringLiteral("name")))
        filtres->appliquer(_nom);
    _compteurNom = petitTexteFournisseur(QStringLiteral("nomFournisseurCompteur"), ConstantesInterface::couleurGrisFonce());
    const auto compter = [this] {
        _compteurNom->setText(HelperDialog::texteCompteurCaracteres(static_cast<int>(_nom->text().size()), 64));
    };
    connect(_nom, &QLineEdit::textChanged, this, compter);
    compter();
    _erreurNom = petitTexteFournisseur(QStringLiteral("nomFournisseurErreur"), rougeErreurFournisseur);
    _erreurNom->hide();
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
    _actif = new InterrupteurFormulaire(traduire(QStringLiteral("fournisseurs.actif_label")),
                                        _fournisseur ? _fournisseur->active : true);
    _actif->setObjectName(QStringLiteral("interrupteurActifFournisseur"));
    _actif->setFocusPolicy(Qt::NoFocus);
    rangeeNom->addWidget(_actif, 0, Qt::AlignTop);
    colonne->addLayout(rangeeNom);

    // The main address.
    colonne->addWidget(titreSectionFournisseur(traduire(QStringLiteral("commun.adresse"))));
    _listePays = new QComboBox;
    _listePays->setObjectName(QStringLiteral("listePaysFournisseur"));
    _listePays->setEnabled(false);
    connect(_listePays, &QComboBox::activated, this, [this](int indice) {
        _idPays = _listePays->itemData(indice).toLongLong();
        _erreurPays->hide();
    });
    _erreurPays = petitTexteFournisseur(QStringLiteral("paysFournisseurErreur"), rougeErreurFournisseur);
    _erreurPays->hide();
    colonne->addWidget(blocLibelle(new QLabel(traduire(QStringLiteral("fournisseurs.colonne_pays"))), _listePays, _erreurPays));
    // Digits only, typed or pasted.
    const auto chiffres = [](QLineEdit* champ) {
        champ->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), champ));
    };
    auto* grille = new QGridLayout;
    _ville = _creerChamp(QStringLiteral("villeFournisseur"));
    _codePostal = _creerChamp(QStringLiteral("codePostalFournisseur"));
    chiffres(_codePostal);
    _rue = _creerChamp(QStringLiteral("rueFournisseur"));
    _telephone = _creerChamp(QStringLiteral("telephoneFournisseur"));
    chiffres(_telephone);
    grille->addWidget(blocLibelle(new QLabel(traduire(QStringLiteral("commun.colonnes.ville"))), _ville), 0, 0);
    grille->addWidget(blocLibelle(new QLabel(traduire(QStringLiteral("commun.colonnes.code_postal"))), _codePostal), 0, 1);
    grille->addWidget(blocLibelle(new QLabel(traduire(QStringLiteral("commun.adresse"))), _rue), 1, 0);
    grille->addWidget(blocLibelle(new QLabel(traduire(QStringLiteral("commun.colonnes.telephone"))), _telephone), 1, 1);
    colonne->addLayout(grille);

    // The texts of the active language; a hint until one is active.
    _pileLangue = new QStackedWidget;
    auto* attente = new QWidget;
    auto* rangeeAttente = new QHBoxLayout(attente);
    auto* iconeLangue = new QLabel;
    iconeLangue->setPixmap(Pictogrammes::icone(Pictogramme::langue, ConstantesInterface::couleurGrisFonce()).pixmap(20, 20));
    rangeeAttente->addWidget(iconeLangue);
    rangeeAttente->addWidget(new QLabel(traduire(QStringLiteral("commun.selectionner_langue"))), 1);
    _pileLangue->addWidget(attente);
    auto* textes = new QWidget;
    auto* colonneTextes = new QVBoxLayout(textes);
    colonneTextes->setContentsMargins(0, 0, 0, 0);
    colonneTextes->addWidget(titreSectionFournisseur(traduire(QStringLiteral("commun.informations"))));
    _libelleDescription = new QLabel;
    _description = new QPlainTextEdit;
    _description->setObjectName(QStringLiteral("descriptionFournisseur"));
    _description->setPlaceholderText(traduire(QStringLiteral("commun.placeholders.description_fournisseur")));
    _description->setTabChangesFocus(true);
    _description->setFixedHeight(180);
    colonneTextes->addWidget(blocLibelle(_libelleDescription, _description));
    colonneTextes->addWidget(titreSectionFournisseur(traduire(QStringLiteral("commun.seo"))));
    _libelleMetaTitre = new QLabel;
    _metaTitre = _creerChamp(QStringLiteral("metaTitreFournisseur"), 255);
    _metaTitre->setPlaceholderText(traduire(QStringLiteral("commun.meta_titre_placeholder")));
    colonneTextes->addWidget(blocLibelle(_libelleMetaTitre, _metaTitre));
    _libelleMetaMotsCles = new QLabel;
    _metaMotsClesChamp = _creerChamp(QStringLiteral("metaMotsClesFournisseur"), 255);
    _metaMotsClesChamp->setPlaceholderText(traduire(QStringLiteral("commun.placeholders.meta_mots_cles")));
    colonneTextes->addWidget(blocLibelle(_libelleMetaMotsCles, _metaMotsClesChamp));
    _libelleMetaDescription = new QLabel;
    _metaDescription = new QPlainTextEdit;
    _metaDescription->setObjectName(QStringLiteral("metaDescriptionFournisseur"));
    _metaDescription->setPlaceholderText(traduire(QStringLiteral("commun.meta_description_placeholder")));
    _metaDescription->setTabChangesFocus(true);
    _metaDescription->setFixedHeight(_metaDescription->fontMetrics().lineSpacing() * 3 + 16);
    QPlainTextEdit* metaDescription = _metaDescription;
    connect(_metaDescription, &QPlainTextEdit::textChanged, _metaDescription, [metaDescription] {
        const QString texte = metaDescription->toPlainText();
        if (texte.size() > 512)
            metaDescription->setPlainText(texte.left(512));
    });
    colonneTextes->addWidget(blocLibelle(_libelleMetaDescription, _metaDescription));
    _pileLangue->addWidget(textes);
    colonne->addWidget(_pileLangue);
    colonne->addStretch();
    defilement->setWidget(contenu);
    return defilement;
}

// ---- Set-up

void DialogAjoutFournisseur::_creerControllersPourLangue(qint64 idLangue)
{
    if (_descriptions.contains(idLangue))
        return;
    _ordreLangues.append(idLangue);
    for (HelperDialog::ControleursLangue* controleurs : {&_descriptions, &_metaTitres, &_metaMotsCles, &_metaDescriptions}) {
        HelperDialog::creerControllerSiNecessaire(*controleurs, idLangue);
        // The fields hold the texts of the languages not shown: no limit of their own.
        if (QLineEdit* champ = controleurs->value(idLangue))
            champ->setMaxLength(std::numeric_limits<int>::max());
    }
}

void DialogAjoutFournisseur::_initialiserChampsModification()
{
    const Fournisseur& f = *_fournisseur;
    _nom->setText(f.nom);
    if (const std::optional<Adresse> adresse = f.lireAdressePrincipale()) {
        _ville->setText(adresse->city);
        _rue->setText(adresse->address1);
        _codePostal->setText(adresse->postcode.value_or(QString()));
        _telephone->setText(adresse->phone.value_or(QString()));
    }
    for (const FournisseurLangue& t : f.langues) {
        _creerControllersPourLangue(t.idLangue);
        ecrireLangueFournisseur(_descriptions, t.idLangue, t.description.value_or(f.description.value_or(QString())));
        ecrireLangueFournisseur(_metaTitres, t.idLangue, t.metaTitre.value_or(QString()));
        ecrireLangueFournisseur(_metaMotsCles, t.idLangue, t.metaMotsCles.value_or(QString()));
        ecrireLangueFournisseur(_metaDescriptions, t.idLangue, t.metaDescription.value_or(QString()));
    }
}

QCoro::Task<> DialogAjoutFournisseur::_chargerPays(QPointer<DialogAjoutFournisseur> dialogue)
{
    const std::shared_ptr<ServicePays> service = obtenirInstance<ServicePays>();
    std::optional<QString> echec;
    try {
        const QList<Pays> pays = co_await service->obtenirPays();
        if (!dialogue || dialogue->_ferme)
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
        if (!choisi) {
            const std::optional<int> parDefaut = co_await service->lirePaysParDefaut();
            if (!dialogue || dialogue->_ferme)
                co_return;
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
    obtenirInstance<ServiceDebug>()->erreur(*echec, sourceDialogFournisseur);
    if (dialogue && !dialogue->_ferme) {
        dialogue->_chargementPays = false;
        dialogue->_remplirListePays();
    }
}

void DialogAjoutFournisseur::_remplirListePays()
{
    _listePays->clear();
    for (const Pays& p : std::as_const(_pays))
        _listePays->addItem(p.nom, p.idPays);
    _listePays->setCurrentIndex(_idPays ? _listePays->findData(*_idPays) : -1);
    _listePays->setEnabled(!_pays.isEmpty());
}

// ---- Languages

void DialogAjoutFournisseur::_memoriserLangueActive()
{
    if (!_idLangueActive)
        return;
    const qint64 id = *_idLangueActive;
    ecrireLangueFournisseur(_descriptions, id, _description->toPlainText());
    ecrireLangueFournisseur(_metaTitres, id, _metaTitre->text());
    ecrireLangueFournisseur(_metaMotsCles, id, _metaMotsClesChamp->text());
    ecrireLangueFournisseur(_metaDescriptions, id, _metaDescription->toPlainText());
}

void DialogAjoutFournisseur::_afficherLangueActive()
{
    if (!_idLangueActive) {
        _pileLangue->setCurrentIndex(0);
        return;
    }
    const qint64 id = *_idLangueActive;
    _description->setPlainText(texteLangueFournisseur(_descriptions, id));
    _metaTitre->setText(texteLangueFournisseur(_metaTitres, id));
    _metaMotsClesChamp->setText(texteLangueFournisseur(_metaMotsCles, id));
    _metaDescription->setPlainText(texteLangueFournisseur(_metaDescriptions, id));
    const auto libelleLangue = [this](const char* cle) {
        return HelperDialog::formaterLabelAvecLangue(traduire(QString::fromLatin1(cle)), _langueActive);
    };
    _libelleDescription->setText(libelleLangue("commun.colonnes.description"));
    _libelleMetaTitre->setText(libelleLangue("commun.meta_titre"));
    _libelleMetaMotsCles->setText(libelleLangue("commun.meta_mots_cles"));
    _libelleMetaDescription->setText(libelleLangue("commun.meta_description"));
    _pileLangue->setCurrentIndex(1);
}

void DialogAjoutFournisseur::_onLangueActiveChanged(const Langue& langue)
{
    if (_ferme)
        return;
    _memoriserLangueActive();
    _creerControllersPourLangue(langue.idLangue);
    _idLangueActive = langue.idLangue;
    _langueActive = langue;
    _afficherLangueActive();
    QPointer<DialogAjoutFournisseur> moi(this);
    QTimer::singleShot(0, this, [moi] {
        if (moi)
            moi->_nom->setFocus();
    });
}

void DialogAjoutFournisseur::_onBoutiquesChangees(QList<int> ids)
{
    if (_ferme)
        return;
    _boutiquesIds = std::move(ids);
    // The popup reports its first choice from its constructor when the shops are already read.
    if (_selecteurBoutiques)
        _selecteurBoutiques->definirBoutiquesSelectionnees(_boutiquesIds, ++_generationBoutiques);
}

// ---- Saving

bool DialogAjoutFournisseur::_validerChamps()
{
    bool valide = true;
    if (_nom->text().trimmed().isEmpty()) {
        _erreurNom->setText(traduire(QStringLiteral("fournisseurs.nom_requis")));
        _erreurNom->show();
        valide = false;
    }
    if (!_idPays) {
        _erreurPays->setText(traduire(QStringLiteral("fournisseurs.pays_requis")));
        _erreurPays->show();
        valide = false;
    }
    return valide;
}

void DialogAjoutFournisseur::_valider()
{
    if (_ferme || _enregistrement || !_validerChamps())
        return;
    _enregistrement = true;
    _actions->definirEnregistrement(true);
    _memoriserLangueActive();
    std::optional<QString> echec;
    try {
        QVariantList traductions;
        for (const qint64 id : std::as_const(_ordreLangues))
            traductions.append(QVariantMap{{QStringLiteral("id_langue"), id},
                                           {QStringLiteral("description"), texteOuAbsent(texteLangueFournisseur(_descriptions, id))},
                                           {QStringLiteral("meta_titre"), texteOuAbsent(texteLangueFournisseur(_metaTitres, id))},
                                           {QStringLiteral("meta_mots_cles"), texteOuAbsent(texteLangueFournisseur(_metaMotsCles, id))},
                                           {QStringLiteral("meta_description"),
                                            texteOuAbsent(texteLangueFournisseur(_metaDescriptions, id))}});
        QVariantList boutiques;
        for (const int id : std::as_const(_boutiquesIds))
            boutiques.append(id);
        const auto ouTiret = [](const QString& texte) {
            const QString net = texte.trimmed();
            return net.isEmpty() ? QStringLiteral("-") : net;
        };
        const QVariantMap adresse{{QStringLiteral("id_pays"), *_idPays},
                                  {QStringLiteral("ville"), ouTiret(_ville->text())},
                                  {QStringLiteral("adresse"), ouTiret(_rue->text())},
                                  {QStringLiteral("code_postal"), _codePostal->text().trimmed()},
                                  {QStringLiteral("telephone"), _telephone->text().trimmed()}};
        _onSauvegarder(QVariantMap{{QStringLiteral("nom"), _nom->text().trimmed()},
                                   {QStringLiteral("active"), _actif->isChecked()},
                                   {QStringLiteral("methode"), QVariant::fromValue(_methode)},
                                   {QStringLiteral("traductions"), traductions},
                                   {QStringLiteral("boutiques_ids"), boutiques},
                                   {QStringLiteral("adresse"), adresse}});
    } catch (...) {
        echec = texteErreur(std::current_exception());
    }
    _enregistrement = false;
    _actions->definirEnregistrement(false);
    if (echec) {
        // The dialog stays open with every entry kept, as the other editors do.
        obtenirInstance<ServiceDebug>()->erreur(*echec, sourceDialogFournisseur);
        HelperScreen::afficherSnackBarErreur(this, traduire(QStringLiteral("commun.erreur_generique"),
                                                            {{QStringLiteral("erreur"), *echec}}));
        return;
    }
    accept();
}
