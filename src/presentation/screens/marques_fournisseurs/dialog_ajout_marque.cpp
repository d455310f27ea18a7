#include "presentation/screens/marques_fournisseurs/dialog_ajout_marque.h"

#include "config/constantes_interface.h"
#include "config/exceptions.h"
#include "entites/configuration_methodes.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/selecteur_fichiers.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/filtres_saisie.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/images/zone_image_produit.h"
#include "presentation/widgets/interrupteur_formulaire.h"
#include "presentation/widgets/pictogrammes.h"
#include "presentation/widgets/selecteurs/selecteur_boutique_popup.h"
#include "presentation/widgets/selecteurs/selecteur_langues_popup.h"
#include "presentation/widgets/textes_formulaire.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/data_management/service_marques.h"
#include "services/utils/service_debug.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace {

const QString sourceDialogMarque = QStringLiteral("DialogAjoutMarque");
const QColor rougeErreurMarque(0xE5, 0x39, 0x35);
const QStringList extensionsImageMarque{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                        QStringLiteral("gif"), QStringLiteral("webp")};

QString texteLangueMarque(const HelperDialog::ControleursLangue& controleurs, qint64 idLangue)
{
    const QPointer<QLineEdit> champ = controleurs.value(idLangue);
    return champ ? champ->text() : QString();
}

void ecrireLangueMarque(HelperDialog::ControleursLangue& controleurs, qint64 idLangue, const QString& texte)
{
    if (const QPointer<QLineEdit> champ = controleurs.value(idLangue))
        champ->setText(texte);
}

QWidget* blocLibelleMarque(QLabel* libelle, QWidget* champ)
{
    auto* bloc = new QWidget;
    // The label stays on its field: the column's spare height goes below.
    bloc->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* colonne = new QVBoxLayout(bloc);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(2);
    libelle->setBuddy(champ);
    colonne->addWidget(libelle);
    colonne->addWidget(champ);
    return bloc;
}

QPlainTextEdit* texteLongMarque(const QString& nom, const QString& indication)
{
    auto* champ = new QPlainTextEdit;
    champ->setObjectName(nom);
    champ->setPlaceholderText(indication);
    champ->setTabChangesFocus(true);
    return champ;
}

QLineEdit* champLigneMarque(const QString& nom, const QString& indication, int longueurMax)
{
    auto* champ = new QLineEdit;
    champ->setObjectName(nom);
    champ->setPlaceholderText(indication);
    champ->setMaxLength(longueurMax);
    return champ;
}

} // namespace

DialogAjoutMarque::DialogAjoutMarque(ParametresDialogAjoutMarque parametres, QWidget* parent)
    : QDialog(parent),
      _marque(std::move(parametres.marque)),
      _onSauvegarder(std::move(parametres.onSauvegarder))
{
    setObjectName(QStringLiteral("dialogAjoutMarque"));
    setModal(true);
    setWindowTitle(traduire(estModification() ? QStringLiteral("marques.menu_modifier_marque")
                                              : QStringLiteral("commun.ajouter_marque")));
    _methode = obtenirInstance<GestionnaireConfigurationMethodes>()->lireMethode(
        estModification() ? TypeOperation::modifierMarque : TypeOperation::ajouterMarque);
    // Logos only go through the shop's web service.
    _gestionImageDesactivee = _methode == MethodeOperation::baseDonnees;
    if (_marque) {
        for (const qint64 id : _marque->shopIds)
            _boutiquesIds.append(static_cast<int>(id));
    }

    auto* colonne = new QVBoxLayout(this);
    colonne->setSpacing(12);
    colonne->addWidget(_construireEnTete(parametres.langue));
    colonne->addWidget(_construireCorps(), 1);
    _actions = HelperDialog::construireActionsDialog(false, this, [this] { _valider(); },
                                                     traduire(QStringLiteral("commun.enregistrer")),
                                                     ConstantesInterface::couleurVertFonce());
    colonne->addWidget(_actions);

    QPointer<DialogAjoutMarque> moi(this);
    demarrerDetache(HelperDialog::initialiserControllersPourToutesLesLangues([moi](qint64 id) {
        if (moi)
            moi->_creerControllersPourLangue(id);
    }));
    if (_marque) {
        _initialiserChampsModification();
        demarrerDetache(_chargerLogoExistant(moi, *_marque));
    }
    _afficherLangueActive();

    // 800 by 780, no taller than the screen: the buttons stay reachable.
    const int hauteurEcran = screen() ? screen()->availableGeometry().height() : 780;
    resize(800, qMin(780, hauteurEcran));
    QTimer::singleShot(0, this, [moi] {
        if (moi)
            moi->_nom->setFocus();
    });
}

DialogAjoutMarque::~DialogAjoutMarque()
{
    for (HelperDialog::ControleursLangue* controleurs :
         {&_descriptions, &_descriptionsCourtes, &_metaTitres, &_metaMotsCles, &_metaDescriptions})
        HelperDialog::disposerControllers(*controleurs);
}

void DialogAjoutMarque::done(int resultat)
{
    if (_ferme)
        return;
    _ferme = true;
    QDialog::done(resultat);
}

// ---- Building

QWidget* DialogAjoutMarque::_construireEnTete(const std::optional<Langue>& langue)
{
    auto* bande = new QWidget;
    auto* rangee = new QHBoxLayout(bande);
    rangee->setContentsMargins(0, 0, 0, 0);
    const QString sousTitre = traduire(QStringLiteral("commun.colonnes.methode")) + QStringLiteral(": ") + libelle(_methode);
    rangee->addWidget(HelperDialog::construireEnTeteDialog(bande, ConstantesInterface::couleurBleuFonce(),
                                                           estModification() ? Pictogramme::modifier : Pictogramme::ajouter,
                                                           windowTitle(), sousTitre),
                      1);
    QPointer<DialogAjoutMarque> moi(this);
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
    fermer->setObjectName(QStringLiteral("fermerDialogMarque"));
    fermer->setIcon(Pictogrammes::icone(Pictogramme::fermer, ConstantesInterface::couleurGrisFonce()));
    fermer->setToolTip(traduire(QStringLiteral("commun.fermer")));
    fermer->setAccessibleName(traduire(QStringLiteral("commun.fermer")));
    fermer->setAutoRaise(true);
    fermer->setFocusPolicy(Qt::NoFocus);
    connect(fermer, &QToolButton::clicked, this, &QDialog::reject);
    rangee->addWidget(fermer);
    return bande;
}

QWidget* DialogAjoutMarque::_construireCorps()
{
    auto* corps = new QWidget;
    auto* colonne = new QVBoxLayout(corps);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(10);

    // Name and active switch, always shown.
    auto* rangeeNom = new QHBoxLayout;
    const QString cleNom = QStringLiteral("marques.popup_ajout_modification.nom");
    _nom = champLigneMarque(QStringLiteral("nomMarque"), traduire(cleNom), 64);
    if (const std::optional<FiltresSaisie> filtres = HelperScreen::lireInputFormattersColonne(QStringLiteral("name")))
        filtres->appliquer(_nom);
    _compteurNom = TextesFormulaire::petitTexte(QStringLiteral("nomMarqueCompteur"), ConstantesInterface::couleurGrisFonce());
    const auto compter = [this] {
        _compteurNom->setText(HelperDialog::texteCompteurCaracteres(static_cast<int>(_nom->text().size()), 64));
    };
    connect(_nom, &QLineEdit::textChanged, this, compter);
    compter();
    _erreurNom = TextesFormulaire::petitTexte(QStringLiteral("nomMarqueErreur"), rougeErreurMarque);
    _erreurNom->hide();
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
    _actif = new InterrupteurFormulaire(traduire(QStringLiteral("marques.popup_ajout_modification.active")),
                                        _marque ? _marque->active : true);
    _actif->setObjectName(QStringLiteral("interrupteurActifMarque"));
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
    _pileLangue->addWidget(attente);
    _pileLangue->addWidget(_construireTextesLangue());
    colonne->addWidget(_pileLangue, 1);
    return corps;
}

QWidget* DialogAjoutMarque::_construireTextesLangue()
{
    auto* textes = new QWidget;
    auto* rangee = new QHBoxLayout(textes);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->setSpacing(16);

    // Left: the logo above the SEO texts.
    auto* gauche = new QVBoxLayout;
    gauche->addWidget(TextesFormulaire::titreSection(traduire(QStringLiteral("marques.popup_ajout_modification.image_titre"))));
    _zoneImage = new ZoneImageProduit(_gestionImageDesactivee);
    _zoneImage->setObjectName(QStringLiteral("zoneImageMarque"));
    _zoneImage->setFocusPolicy(Qt::NoFocus);
    connect(_zoneImage, &ZoneImageProduit::clicDemande, this, [this] { demarrerDetache(_selectionnerImage()); });
    connect(_zoneImage, &ZoneImageProduit::fichiersDeposes, this, &DialogAjoutMarque::_traiterFichiersDeposes);
    connect(_zoneImage, &ZoneImageProduit::imageRetiree, this, [this] {
        if (!_gestionImageDesactivee)
            _prendreImage(std::nullopt);
    });
    gauche->addWidget(_zoneImage);
    gauche->addWidget(TextesFormulaire::titreSection(traduire(QStringLiteral("commun.informations_seo"))));
    _libelleMetaTitre = new QLabel;
    _metaTitre = champLigneMarque(QStringLiteral("metaTitreMarque"), traduire(QStringLiteral("commun.meta_titre_placeholder")), 255);
    gauche->addWidget(blocLibelleMarque(_libelleMetaTitre, _metaTitre));
    _libelleMetaMotsCles = new QLabel;
    _metaMotsClesChamp = champLigneMarque(QStringLiteral("metaMotsClesMarque"),
                                          traduire(QStringLiteral("commun.placeholders.meta_mots_cles")), 255);
    gauche->addWidget(blocLibelleMarque(_libelleMetaMotsCles, _metaMotsClesChamp));
    _libelleMetaDescription = new QLabel;
    _metaDescription = texteLongMarque(QStringLiteral("metaDescriptionMarque"),
                                       traduire(QStringLiteral("commun.meta_description_placeholder")));
    _metaDescription->setFixedHeight(_metaDescription->fontMetrics().lineSpacing() * 2 + 16);
    TextesFormulaire::limiterTexteLong(_metaDescription, 512);
    gauche->addWidget(blocLibelleMarque(_libelleMetaDescription, _metaDescription));
    gauche->addStretch();
    rangee->addLayout(gauche, 1);

    // Right: the descriptions.
    auto* droite = new QVBoxLayout;
    droite->addWidget(TextesFormulaire::titreSection(traduire(QStringLiteral("commun.informations"))));
    _libelleDescription = new QLabel;
    _description = texteLongMarque(QStringLiteral("descriptionMarque"),
                                   traduire(QStringLiteral("commun.placeholders.description_marque")));
    _description->setFixedHeight(260);
    droite->addWidget(blocLibelleMarque(_libelleDescription, _description));
    _libelleDescriptionCourte = new QLabel;
    _descriptionCourte = texteLongMarque(QStringLiteral("descriptionCourteMarque"),
                                         traduire(QStringLiteral("commun.colonnes.description_courte")));
    _descriptionCourte->setFixedHeight(160);
    droite->addWidget(blocLibelleMarque(_libelleDescriptionCourte, _descriptionCourte));
    droite->addStretch();
    rangee->addLayout(droite, 1);
    return textes;
}

// ---- Set-up

void DialogAjoutMarque::_creerControllersPourLangue(qint64 idLangue)
{
    if (_descriptions.contains(idLangue))
        return;
    _ordreLangues.append(idLangue);
    for (HelperDialog::ControleursLangue* controleurs :
         {&_descriptions, &_descriptionsCourtes, &_metaTitres, &_metaMotsCles, &_metaDescriptions}) {
        HelperDialog::creerControllerSiNecessaire(*controleurs, idLangue);
        // The fields hold the texts of the languages not shown: no limit of their own.
        if (QLineEdit* champ = controleurs->value(idLangue))
            champ->setMaxLength(std::numeric_limits<int>::max());
    }
}

void DialogAjoutMarque::_initialiserChampsModification()
{
    const Marque& m = *_marque;
    _nom->setText(m.nom);
    for (const MarqueLangue& t : m.langues) {
        _creerControllersPourLangue(t.idLangue);
        // A translation without description shows the brand's own.
        ecrireLangueMarque(_descriptions, t.idLangue, t.description.value_or(m.description.value_or(QString())));
        ecrireLangueMarque(_descriptionsCourtes, t.idLangue, t.descriptionCourte.value_or(QString()));
        ecrireLangueMarque(_metaTitres, t.idLangue, t.metaTitre.value_or(QString()));
        ecrireLangueMarque(_metaMotsCles, t.idLangue, t.metaMotsCles.value_or(QString()));
        ecrireLangueMarque(_metaDescriptions, t.idLangue, t.metaDescription.value_or(QString()));
    }
}

QCoro::Task<> DialogAjoutMarque::_chargerLogoExistant(QPointer<DialogAjoutMarque> dialogue, Marque marque)
{
    // The service logs its own failures and answers none.
    const std::optional<QString> chemin = co_await obtenirInstance<ServiceMarques>()->lireImageMarque(marque);
    if (!dialogue || dialogue->_ferme || !chemin || dialogue->_imageModifiee)
        co_return;
    dialogue->_cheminImage = chemin;
    dialogue->_zoneImage->definirImage(chemin);
}

// ---- Logo

bool DialogAjoutMarque::_accepterTaille(const QString& chemin)
{
    if (QFileInfo(chemin).size() > tailleMaxImage) {
        HelperScreen::afficherSnackBarErreur(this, traduire(QStringLiteral("erreurs.image_trop_grande")));
        return false;
    }
    return true;
}

void DialogAjoutMarque::_prendreImage(std::optional<QString> chemin)
{
    _cheminImage = std::move(chemin);
    _imageModifiee = true;
    _zoneImage->definirImage(_cheminImage);
}

QCoro::Task<> DialogAjoutMarque::_selectionnerImage()
{
    if (_gestionImageDesactivee)
        co_return;
    QPointer<DialogAjoutMarque> moi(this);
    const std::shared_ptr<SelecteurFichiers> selecteur = obtenirInstance<SelecteurFichiers>();
    std::optional<QString> chemin;
    std::optional<QString> echec;
    try {
        const QStringList extensions = extensionsImageMarque;
        const std::optional<QString> dossier;
        chemin = co_await selecteur->choisirFichierOuverture(extensions, dossier);
    } catch (...) {
        echec = texteErreur(std::current_exception());
    }
    if (echec) {
        obtenirInstance<ServiceDebug>()->erreur(*echec, sourceDialogMarque);
        if (moi)
            HelperScreen::afficherSnackBarErreur(
                moi, traduire(QStringLiteral("commun.erreur_selection_image"), {{QStringLiteral("erreur"), *echec}}));
        co_return;
    }
    if (!moi || _ferme || !chemin || !_accepterTaille(*chemin))
        co_return;
    _prendreImage(*chemin);
}

void DialogAjoutMarque::_traiterFichiersDeposes(const QStringList& chemins)
{
    if (chemins.isEmpty() || _ferme || _gestionImageDesactivee)
        return;
    // Only the first file counts.
    const QString chemin = chemins.first();
    const QString minuscules = chemin.toLower();
    const bool image = std::any_of(extensionsImageMarque.cbegin(), extensionsImageMarque.cend(), [&](const QString& extension) {
        return minuscules.endsWith(QLatin1Char('.') + extension);
    });
    if (!image) {
        HelperScreen::afficherSnackBarErreur(this, traduire(QStringLiteral("commun.drag_drop.erreur_format_image")));
        return;
    }
    if (_accepterTaille(chemin))
        _prendreImage(chemin);
}

// ---- Languages

void DialogAjoutMarque::_memoriserLangueActive()
{
    if (!_idLangueActive)
        return;
    const qint64 id = *_idLangueActive;
    ecrireLangueMarque(_descriptions, id, _description->toPlainText());
    ecrireLangueMarque(_descriptionsCourtes, id, _descriptionCourte->toPlainText());
    ecrireLangueMarque(_metaTitres, id, _metaTitre->text());
    ecrireLangueMarque(_metaMotsCles, id, _metaMotsClesChamp->text());
    ecrireLangueMarque(_metaDescriptions, id, _metaDescription->toPlainText());
}

void DialogAjoutMarque::_afficherLangueActive()
{
    if (!_idLangueActive) {
        _pileLangue->setCurrentIndex(0);
        return;
    }
    const qint64 id = *_idLangueActive;
    _description->setPlainText(texteLangueMarque(_descriptions, id));
    _descriptionCourte->setPlainText(texteLangueMarque(_descriptionsCourtes, id));
    _metaTitre->setText(texteLangueMarque(_metaTitres, id));
    _metaMotsClesChamp->setText(texteLangueMarque(_metaMotsCles, id));
    _metaDescription->setPlainText(texteLangueMarque(_metaDescriptions, id));
    const auto libelleLangue = [this](const char* cle) {
        return HelperDialog::formaterLabelAvecLangue(traduire(QString::fromLatin1(cle)), _langueActive);
    };
    _libelleDescription->setText(libelleLangue("commun.colonnes.description"));
    _libelleDescriptionCourte->setText(libelleLangue("commun.colonnes.description_courte"));
    _libelleMetaTitre->setText(libelleLangue("commun.colonnes.meta_titre"));
    _libelleMetaMotsCles->setText(libelleLangue("commun.colonnes.meta_mots_cles"));
    _libelleMetaDescription->setText(libelleLangue("commun.colonnes.meta_description"));
    _pileLangue->setCurrentIndex(1);
}

void DialogAjoutMarque::_onLangueActiveChanged(const Langue& langue)
{
    if (_ferme)
        return;
    _memoriserLangueActive();
    _creerControllersPourLangue(langue.idLangue);
    _idLangueActive = langue.idLangue;
    _langueActive = langue;
    _afficherLangueActive();
    QPointer<DialogAjoutMarque> moi(this);
    QTimer::singleShot(0, this, [moi] {
        if (moi)
            moi->_nom->setFocus();
    });
}

void DialogAjoutMarque::_onBoutiquesChangees(QList<int> ids)
{
    if (_ferme)
        return;
    _boutiquesIds = std::move(ids);
    // The popup reports its first choice from its constructor when the shops are already read.
    if (_selecteurBoutiques)
        _selecteurBoutiques->definirBoutiquesSelectionnees(_boutiquesIds, ++_generationBoutiques);
}

// ---- Saving

void DialogAjoutMarque::_valider()
{
    if (_ferme || _enregistrement)
        return;
    const QString nom = _nom->text().trimmed();
    if (nom.isEmpty()) {
        _erreurNom->setText(traduire(QStringLiteral("marques.popup_ajout_modification.erreur_nom_requis")));
        _erreurNom->show();
        return;
    }
    _enregistrement = true;
    _actions->definirEnregistrement(true);
    _memoriserLangueActive();
    std::optional<QString> echec;
    try {
        QVariantList traductions;
        for (const qint64 id : std::as_const(_ordreLangues))
            traductions.append(
                QVariantMap{{QStringLiteral("id_langue"), id},
                            {QStringLiteral("description"), texteLangueMarque(_descriptions, id).trimmed()},
                            {QStringLiteral("description_courte"), texteLangueMarque(_descriptionsCourtes, id).trimmed()},
                            {QStringLiteral("meta_titre"), texteLangueMarque(_metaTitres, id).trimmed()},
                            {QStringLiteral("meta_mots_cles"), texteLangueMarque(_metaMotsCles, id).trimmed()},
                            {QStringLiteral("meta_description"), texteLangueMarque(_metaDescriptions, id).trimmed()}});
        QVariantList boutiques;
        for (const int id : std::as_const(_boutiquesIds))
            boutiques.append(id);
        QVariantMap resultat{{QStringLiteral("nom"), nom},
                             {QStringLiteral("active"), _actif->isChecked()},
                             {QStringLiteral("image_modifiee"), _imageModifiee},
                             {QStringLiteral("chemin_image"), _cheminImage ? QVariant(*_cheminImage) : QVariant()},
                             {QStringLiteral("methode"), QVariant::fromValue(_methode)},
                             {QStringLiteral("traductions"), traductions},
                             {QStringLiteral("boutiques_ids"), boutiques}};
        if (_marque)
            resultat.insert(QStringLiteral("id_marque"), _marque->idMarque);
        _onSauvegarder(resultat);
    } catch (...) {
        echec = texteErreur(std::current_exception());
    }
    if (echec) {
        // The dialog stays open with every entry kept and can be saved again.
        _enregistrement = false;
        _actions->definirEnregistrement(false);
        obtenirInstance<ServiceDebug>()->erreur(*echec, sourceDialogMarque);
        HelperScreen::afficherSnackBarErreur(this, traduire(QStringLiteral("marques.popup_ajout_modification.erreur_sauvegarde")));
        return;
    }
    accept();
}
