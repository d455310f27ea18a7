/*
 * Lists the special prices of one product variant in a dialog, with a card for each, and lets the
 * user add or delete them through ServicePrixSpeciaux. Adding opens a second dialog, the form,
 * which checks the input and hands back a PrixSpecial; the list dialog sends it, then reads the
 * whole list again, as it does after a deletion. The work runs in static coroutines that receive
 * the dialog as a QPointer and test it after a wait, since the dialog may be closed or destroyed
 * meanwhile. Loading, empty, filled and failed states are pages of one stacked widget.
 */
#include "presentation/screens/produits/dialog_prix_speciaux.h"

#include "config/constantes_interface.h"
#include "config/exceptions.h"
#include "plateforme/attente_fermeture.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/dialog_confirmation.h"
#include "presentation/widgets/helper_dialog.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/indicateur_rotatif.h"
#include "presentation/widgets/pictogrammes.h"
#include "presentation/widgets/raison_erreur.h"
#include "presentation/widgets/saisie_decimale.h"
#include "presentation/widgets/selecteur_date.h"
#include "presentation/widgets/widget_etat_vide.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/data_management/service_prix_speciaux.h"
#include "services/utils/service_debug.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

const QString sourcePrixSpeciaux = QStringLiteral("DialogPrixSpeciaux");
// Shared by the cards of the list and the date buttons of the form, so both show a day the same
// way, e.g. 05/03/2025.
const QString formatDate = QStringLiteral("dd/MM/yyyy");
// How many days after today the date pickers of the form reach, for the start and the end alike.
constexpr qint64 joursFenetre = 365;

QString dateCourte(const DateHeure& date)
{
    return date.versQDateTime().toString(formatDate);
}

// The reduction as typed, 0 when it does not read.
double lireReduction(const QString& texte)
{
    // _valider calls this after validerReduction has already parsed the same text with the same
    // reader, so the 0 is a fallback that a validated form does not reach.
    return SaisieDecimale::lire(texte).value_or(0.0);
}

// What a specific price does, its amounts in the interface language.
QString descriptionPrix(const PrixSpecial& prix)
{
    // A price of 0 or more is a fixed price and hides any reduction. A negative one means that the
    // reduction applies: the form below writes -1.0, so what it creates is described by the second
    // sentence.
    if (prix.price >= 0)
        return traduire(QStringLiteral("produits.prix_speciaux.description_prix_fixe"),
                        {{QStringLiteral("montant"), SaisieDecimale::montant(prix.price)}});
    // Any type other than "percentage" is shown as an amount of money.
    const QString valeur = prix.reductionType == QLatin1String("percentage")
                               ? QString::number(std::llround(prix.reduction)) + QStringLiteral(" %")
                               : SaisieDecimale::montant(prix.reduction);
    return traduire(QStringLiteral("produits.prix_speciaux.description_reduction"), {{QStringLiteral("valeur"), valeur}});
}

// Builds the message line placed under an input field. It starts hidden, so it takes no room in
// the layout until montrerErreur gives it a text. Plain text format keeps Qt from reading markup
// in the message.
QLabel* libelleErreur(const char* nom, QWidget* parent)
{
    auto* erreur = new QLabel(parent);
    erreur->setObjectName(QString::fromLatin1(nom));
    erreur->setTextFormat(Qt::PlainText);
    QPalette palette = erreur->palette();
    // A dark red: the message must read well on the form's light background.
    palette.setColor(QPalette::WindowText, QColor(0xC6, 0x28, 0x28));
    erreur->setPalette(palette);
    erreur->hide();
    return erreur;
}

// An empty text means that the field is valid: it clears the line and hides it again. The
// validators return an empty string in that case, so their result can be passed here untested.
void montrerErreur(QLabel* libelle, const QString& texte)
{
    libelle->setText(texte);
    libelle->setVisible(!texte.isEmpty());
}

} // namespace

// --- The list ---

DialogPrixSpeciaux::DialogPrixSpeciaux(ParametresPrixSpeciaux parametres, QWidget* parent)
    : DialogFermetureUnique(parent),
      _parametres(std::move(parametres)),
      _service(obtenirInstance<ServicePrixSpeciaux>()),
      _debug(obtenirInstance<ServiceDebug>())
{
    setObjectName(QStringLiteral("dialogPrixSpeciaux"));
    setWindowTitle(traduire(QStringLiteral("produits.prix_speciaux.titre")));
    resize(700, 600);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(20, 20, 20, 20);

    auto* enTete = new QHBoxLayout;
    enTete->addWidget(HelperDialog::construireEnTeteDialog(this, ConstantesInterface::couleurBleuFonce(), Pictogramme::offre,
                                                           traduire(QStringLiteral("produits.prix_speciaux.titre")),
                                                           _parametres.sousTitre),
                      1);
    auto* fermer = new QToolButton(this);
    fermer->setObjectName(QString::fromLatin1(nomBoutonFermer));
    fermer->setIcon(Pictogrammes::icone(Pictogramme::fermer, ConstantesInterface::couleurGrisFonce()));
    fermer->setAutoRaise(true);
    fermer->setToolTip(traduire(QStringLiteral("commun.fermer")));
    fermer->setAccessibleName(fermer->toolTip());
    // Goes through reject() like the Escape key, so the wait in afficher ends the same way for
    // both.
    connect(fermer, &QToolButton::clicked, this, &QDialog::reject);
    enTete->addWidget(fermer, 0, Qt::AlignTop);
    colonne->addLayout(enTete);

    auto* trait = new QFrame(this);
    trait->setFrameShape(QFrame::HLine);
    trait->setFrameShadow(QFrame::Sunken);
    colonne->addWidget(trait);

    auto* ajouter = new QPushButton(Pictogrammes::icone(Pictogramme::ajouter, Qt::white),
                                    traduire(QStringLiteral("produits.prix_speciaux.ajouter")), this);
    ajouter->setObjectName(QString::fromLatin1(nomBoutonAjouter));
    ajouter->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; padding: 8px 16px; border-radius: 6px; }"
                                          "QPushButton:focus { border: 2px solid %2; }")
                               .arg(ConstantesInterface::couleurBleuFonce().name(), ConstantesInterface::couleurOrangeFonce().name()));
    // The click handlers and the first load pass this guarded pointer to coroutines that may
    // outlive the dialog. A plain this would dangle after a wait, whereas the QPointer turns null
    // once the dialog is destroyed.
    QPointer<DialogPrixSpeciaux> moi(this);
    connect(ajouter, &QPushButton::clicked, this, [moi] { demarrerDetache(_ajouterPrixSpecial(moi)); });
    colonne->addWidget(ajouter, 0, Qt::AlignLeft);

    // The order in which the pages are added matters, because the code selects them by number: 0
    // is the spinner, 1 the "none" label, 2 the scrolling list. The error page is appended later,
    // after these three, so creating or deleting it does not shift their numbers. A new fixed page
    // must go after the list, or the setCurrentIndex calls must change with it.
    _contenu = new QStackedWidget(this);
    auto* chargement = new QWidget(_contenu);
    auto* centre = new QVBoxLayout(chargement);
    centre->addWidget(new IndicateurRotatif(ConstantesInterface::couleurBleuFonce(), 32, 3, chargement), 0, Qt::AlignCenter);
    _contenu->addWidget(chargement);
    auto* aucun = new QLabel(traduire(QStringLiteral("commun.aucun")), _contenu);
    aucun->setObjectName(QString::fromLatin1(nomAucun));
    aucun->setAlignment(Qt::AlignCenter);
    _contenu->addWidget(aucun);
    auto* defilement = new QScrollArea(_contenu);
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    _pageListe = new QWidget(defilement);
    _colonneCartes = new QVBoxLayout(_pageListe);
    _colonneCartes->setContentsMargins(0, 0, 0, 0);
    // This stretch keeps the cards at the top and stays the last item of the column for the life
    // of the dialog. _afficherListe counts on it, both when it empties the column and when it
    // fills it.
    _colonneCartes->addStretch(1);
    defilement->setWidget(_pageListe);
    _contenu->addWidget(defilement);
    colonne->addWidget(_contenu, 1);

    // Comes last because a QCoro task runs at once up to its first real suspension: the coroutine
    // uses _contenu straight away, so the pages must already exist.
    demarrerDetache(_chargerPrixSpeciaux(moi));
}

// Opens the dialog without blocking the event loop and finishes when it closes. The parameters are
// taken by value, so they belong to the coroutine and do not depend on the caller's variables.
QCoro::Task<> DialogPrixSpeciaux::afficher(QWidget* parent, ParametresPrixSpeciaux parametres)
{
    auto* dialogue = new DialogPrixSpeciaux(std::move(parametres), parent);
    dialogue->open();
    AttenteFermeture fermeture(dialogue);
    const std::optional<int> resultat = co_await fermeture;
    // The dialog is touched again only when the wait gives a result. With none, the pointer is
    // left alone, since nothing here shows that it still points to a live dialog.
    if (resultat)
        dialogue->deleteLater();
}

QCoro::Task<> DialogPrixSpeciaux::_chargerPrixSpeciaux(QPointer<DialogPrixSpeciaux> dialogue)
{
    if (!dialogue)
        co_return;
    // Puts the spinner back in front, also on a retry or a reload after an addition or a deletion.
    dialogue->_chargement = true;
    dialogue->_contenu->setCurrentIndex(0);
    // The service and the product id are copied into the coroutine before the wait, so the call in
    // progress needs nothing from the dialog even if it is destroyed meanwhile.
    const std::shared_ptr<ServicePrixSpeciaux> service = dialogue->_service;
    const qint64 idProduit = dialogue->_parametres.idProduit;
    // The exception is kept instead of being handled in the catch block, so that success and
    // failure both pass through the same check that the dialog is still there before any widget is
    // touched.
    std::exception_ptr echec;
    PrixSpeciauxParDeclinaison groupes;
    try {
        groupes = co_await service->lireTousPrixSpeciauxProduit(idProduit);
    } catch (...) {
        echec = std::current_exception();
    }
    // The two tests cover different cases: the pointer is null once the dialog is destroyed, while
    // ferme() covers a dialog that is closed but still exists. In both, the answer is dropped.
    if (!dialogue || dialogue->ferme())
        co_return;
    dialogue->_chargement = false;
    if (echec) {
        // The shop's own answer is for the debug window; the panel says in a few words what happened.
        const QString message = traduire(QStringLiteral("produits.prix_speciaux.erreur_chargement"),
                                         {{QStringLiteral("erreur"), texteErreur(echec)}});
        dialogue->_debug->erreur(message, sourcePrixSpeciaux);
        dialogue->_afficherErreur(raisonCourteErreur(echec) + u'\n' + traduire(QStringLiteral("erreurs.raisons.details_debug")));
        co_return;
    }
    // The service answers for the whole product, grouped by variant; the dialog keeps just the
    // group of the variant it was opened for.
    dialogue->_prix = groupes.valeur(dialogue->_parametres.idDeclinaison);
    dialogue->_afficherListe();
}

void DialogPrixSpeciaux::_afficherErreur(const QString& raison)
{
    // A list that could not be read is never shown as empty: the reason, and a retry.
    delete _erreur;
    QPointer<DialogPrixSpeciaux> moi(this);
    _erreur = WidgetEtatVide::erreur(TexteEtatVide::cle(QStringLiteral("produits.prix_speciaux.lecture_impossible")), raison,
                                     [moi] { demarrerDetache(_chargerPrixSpeciaux(moi)); }, _contenu);
    _erreur->setObjectName(QString::fromLatin1(nomErreur));
    // Appended after the three fixed pages and selected by pointer, so its number does not matter.
    // The page from an earlier failure was deleted above, which also takes it out of the stack, so
    // repeated retries do not pile up pages.
    _contenu->addWidget(_erreur);
    _contenu->setCurrentWidget(_erreur);
    // Lets a keyboard user retry at once. The test is needed because the page can return no
    // button.
    if (QPushButton* reessayer = _erreur->boutonAction())
        reessayer->setFocus();
}

void DialogPrixSpeciaux::_afficherListe()
{
    // Removes the old cards and stops at one item, the final stretch. takeAt hands over the layout
    // item but does not delete the widget it holds, so both are deleted here; without the first
    // delete the old card would stay visible on the page, outside the layout.
    while (_colonneCartes->count() > 1) {
        QLayoutItem* element = _colonneCartes->takeAt(0);
        delete element->widget();
        delete element;
    }
    // Inserting at count - 1 puts the card just before the stretch and keeps the order of _prix.
    // With the stretch alone the count is 1 and the first card goes to position 0; the count is
    // then 2 and the second card goes to position 1.
    for (const PrixSpecial& p : std::as_const(_prix))
        _colonneCartes->insertWidget(_colonneCartes->count() - 1, _construireCartePrixSpecial(p));
    _contenu->setCurrentIndex(_prix.isEmpty() ? 1 : 2);
}

QWidget* DialogPrixSpeciaux::_construireCartePrixSpecial(const PrixSpecial& prix)
{
    auto* carte = new QFrame(_pageListe);
    carte->setObjectName(QString::fromLatin1(nomCarte));
    const bool pourcentage = prix.reductionType == QLatin1String("percentage");
    // The style is tied to the object name because QLabel derives from QFrame: a plain QFrame
    // selector would also paint the background and rounded corners on the labels inside the card.
    carte->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 8px; }")
                             .arg(QString::fromLatin1(nomCarte),
                                  (pourcentage ? ConstantesInterface::couleurVertUltraClair()
                                               : ConstantesInterface::couleurBleuTresClair())
                                      .name()));
    auto* rangee = new QHBoxLayout(carte);
    // Worked out once, when the card is built. A price that starts or expires while the dialog
    // stays open keeps its icon until the list is rebuilt.
    const bool actif = prix.estActif();
    auto* icone = new QLabel(carte);
    icone->setObjectName(actif ? QStringLiteral("iconeActif") : QStringLiteral("iconeExpire"));
    icone->setPixmap(Pictogrammes::icone(actif ? Pictogramme::succes : Pictogramme::horlogeAttente,
                                         actif ? ConstantesInterface::couleurVertFonce() : ConstantesInterface::couleurGrisFonce())
                         .pixmap(24, 24));
    rangee->addWidget(icone);
    auto* textes = new QVBoxLayout;
    auto* description = new QLabel(descriptionPrix(prix), carte);
    description->setObjectName(QStringLiteral("descriptionPrix"));
    description->setTextFormat(Qt::PlainText);
    QFont gras = description->font();
    gras.setBold(true);
    description->setFont(gras);
    textes->addWidget(description);
    auto* dates = new QLabel(QStringLiteral("Du ") + dateCourte(prix.from) + QStringLiteral(" au ") + dateCourte(prix.to), carte);
    dates->setObjectName(QStringLiteral("datesPrix"));
    textes->addWidget(dates);
    // A minimum of 1 applies to any purchase and is left out; from 2 upwards the card states it.
    if (prix.fromQuantity > 1) {
        auto* quantite = new QLabel(traduire(QStringLiteral("produits.prix_speciaux.a_partir_de"),
                                             {{QStringLiteral("count"), prix.fromQuantity},
                                              {QStringLiteral("quantite"), prix.fromQuantity}}),
                                    carte);
        quantite->setObjectName(QStringLiteral("quantitePrix"));
        textes->addWidget(quantite);
    }
    rangee->addLayout(textes, 1);
    auto* supprimer = new QToolButton(carte);
    supprimer->setObjectName(QString::fromLatin1(nomBoutonSupprimer));
    supprimer->setIcon(Pictogrammes::icone(Pictogramme::supprimer, ConstantesInterface::couleurRougeClair()));
    supprimer->setAutoRaise(true);
    supprimer->setFocusPolicy(Qt::StrongFocus);
    supprimer->setToolTip(traduire(QStringLiteral("commun.supprimer")));
    supprimer->setAccessibleName(supprimer->toolTip());
    QPointer<DialogPrixSpeciaux> moi(this);
    // The price is captured by value, not by reference to an element of _prix, because a reload
    // replaces that list while a deletion may still be waiting.
    connect(supprimer, &QToolButton::clicked, this, [moi, prix] { demarrerDetache(_supprimerPrixSpecial(moi, prix)); });
    rangee->addWidget(supprimer);
    return carte;
}

QCoro::Task<> DialogPrixSpeciaux::_ajouterPrixSpecial(QPointer<DialogPrixSpeciaux> dialogue)
{
    if (!dialogue)
        co_return;
    const std::optional<Boutique> boutique = obtenirInstance<GestionnaireConfiguration>()->lireBoutiqueSelectionnee();
    // The new price is tied to the selected shop. When no shop is selected, or its id is below 1,
    // 0 is used instead.
    const qint64 idShop = boutique && boutique->idShop >= 1 ? boutique->idShop : 0;
    const std::optional<PrixSpecial> prix = co_await DialogFormulairePrixSpecial::demander(
        dialogue, dialogue->_parametres.idProduit, dialogue->_parametres.idDeclinaison, idShop);
    // An empty answer means that the form gave no price, for instance because it was cancelled.
    // The dialog is tested as well, as it may have gone while the form was open.
    if (!prix || !dialogue)
        co_return;
    const std::shared_ptr<ServicePrixSpeciaux> service = dialogue->_service;
    const PrixSpecial nouveau = *prix;
    // The error is kept as text so that the dialog can be tested before a message is shown on it.
    // C++ also forbids co_await inside a catch block, so any later wait has to stay outside it.
    std::optional<QString> echec;
    try {
        co_await service->ajouterPrixSpecial(nouveau);
    } catch (...) {
        echec = texteErreur(std::current_exception());
    }
    // The service call is over by now, whatever its outcome. If the dialog was closed meanwhile,
    // neither message nor reload follows.
    if (!dialogue || dialogue->ferme())
        co_return;
    if (echec) {
        HelperScreen::afficherSnackBarErreur(
            dialogue, traduire(QStringLiteral("commun.erreur_generique"), {{QStringLiteral("erreur"), *echec}}));
        co_return;
    }
    HelperScreen::afficherSnackBarSucces(dialogue, traduire(QStringLiteral("produits.prix_speciaux.ajoute_succes")));
    // The list is read again rather than extended with the price just sent: that object carries
    // idSpecificPrice 0, while deleting a card relies on this id.
    co_await _chargerPrixSpeciaux(dialogue);
}

// The price is a by-value parameter, so it lives in the coroutine through the confirmation and the
// service call, even if the card that started it is deleted by a reload.
QCoro::Task<> DialogPrixSpeciaux::_supprimerPrixSpecial(QPointer<DialogPrixSpeciaux> dialogue, PrixSpecial prix)
{
    if (!dialogue)
        co_return;
    // The description of the price is added under the question, so the user can check which card
    // is about to go.
    const DemandeConfirmation demande{
        .titre = traduire(QStringLiteral("commun.confirmer_suppression")),
        .texte = traduire(QStringLiteral("produits.prix_speciaux.message_suppression")) + QStringLiteral("\n\n") + descriptionPrix(prix),
        .libelleRefus = traduire(QStringLiteral("commun.annuler")),
        .libelleConfirmation = traduire(QStringLiteral("commun.supprimer")),
        .couleurConfirmation = ConstantesInterface::couleurRougeClair()};
    const bool confirme = co_await DialogConfirmation::demander(dialogue, demande);
    // Refusing stops here, before the service is called. The dialog is tested too, because it may
    // have been destroyed during the question.
    if (!confirme || !dialogue)
        co_return;
    const std::shared_ptr<ServicePrixSpeciaux> service = dialogue->_service;
    std::optional<QString> echec;
    try {
        co_await service->supprimerPrixSpecial(prix.idSpecificPrice, prix.idProduit);
    } catch (...) {
        echec = texteErreur(std::current_exception());
    }
    if (!dialogue || dialogue->ferme())
        co_return;
    if (echec) {
        HelperScreen::afficherSnackBarErreur(
            dialogue, traduire(QStringLiteral("commun.erreur_generique"), {{QStringLiteral("erreur"), *echec}}));
        co_return;
    }
    HelperScreen::afficherSnackBarSucces(dialogue, traduire(QStringLiteral("produits.prix_speciaux.supprime_succes")));
    co_await _chargerPrixSpeciaux(dialogue);
}

// --- The form ---

DialogFormulairePrixSpecial::DialogFormulairePrixSpecial(qint64 idProduit, qint64 idDeclinaison, qint64 idShop, QWidget* parent)
    : DialogFermetureUnique(parent),
      _idProduit(idProduit),
      _idDeclinaison(idDeclinaison),
      _idShop(idShop),
      // Until a day is chosen the price starts now: an instant, which the database road writes
      // as the shop's time. A chosen day is the shop's own date, written as typed.
      _debut(QDateTime::currentDateTimeUtc()),
      _fin(_debut.addSecs(30 * 24 * 3600))
{
    // _fin is computed from _debut in the initialiser list: 30 * 24 * 3600 = 2,592,000 seconds, or
    // 30 days later. Members are initialised in the order of their declaration, so _debut must
    // stay declared before _fin in the class.
    setObjectName(QStringLiteral("formulairePrixSpecial"));
    setWindowTitle(traduire(QStringLiteral("produits.prix_speciaux.nouveau")));
    setFixedWidth(400);
    auto* colonne = new QVBoxLayout(this);
    auto* titre = new QLabel(windowTitle(), this);
    QFont gras = titre->font();
    gras.setBold(true);
    gras.setPointSizeF(gras.pointSizeF() * 1.3);
    titre->setFont(gras);
    colonne->addWidget(titre);

    colonne->addWidget(new QLabel(traduire(QStringLiteral("produits.prix_speciaux.type_reduction")), this));
    _type = new QComboBox(this);
    _type->setObjectName(QString::fromLatin1(nomType));
    // The second argument is the value that _actualiser and _valider read back and that goes into
    // the price, so it must not be translated. The first is just the label on screen.
    _type->addItem(traduire(QStringLiteral("produits.prix_speciaux.pourcentage")), QStringLiteral("percentage"));
    _type->addItem(traduire(QStringLiteral("produits.prix_speciaux.montant_fixe")), QStringLiteral("amount"));
    // Connected after the items are added: the first addItem on an empty combo box already changes
    // the current index, and _actualiser would then use the labels and date buttons before they
    // are created.
    connect(_type, &QComboBox::currentIndexChanged, this, [this] { _actualiser(); });
    colonne->addWidget(_type);

    _libelleReduction = new QLabel(this);
    colonne->addWidget(_libelleReduction);
    _reduction = new QLineEdit(QStringLiteral("0"), this);
    _reduction->setObjectName(QString::fromLatin1(nomReduction));
    SaisieDecimale::appliquer(_reduction);
    colonne->addWidget(_reduction);
    _libelleReduction->setBuddy(_reduction);
    _erreurReduction = libelleErreur(nomErreurReduction, this);
    colonne->addWidget(_erreurReduction);

    auto* libelleQuantite = new QLabel(traduire(QStringLiteral("commun.quantite_minimale")), this);
    colonne->addWidget(libelleQuantite);
    _quantite = new QLineEdit(QStringLiteral("1"), this);
    _quantite->setObjectName(QString::fromLatin1(nomQuantite));
    _quantite->setInputMethodHints(Qt::ImhDigitsOnly);
    // Accepts digits only, which rules out signs and separators, but still lets through an empty
    // field, 0 and numbers too large to convert. validerQuantite catches those.
    _quantite->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), _quantite));
    libelleQuantite->setBuddy(_quantite);
    colonne->addWidget(_quantite);
    _erreurQuantite = libelleErreur(nomErreurQuantite, this);
    colonne->addWidget(_erreurQuantite);

    QPointer<DialogFormulairePrixSpecial> moi(this);
    // The first pass builds the start button and the second the end button. The flag is captured
    // by value in the click handler, so each button opens the picker for its own date.
    for (const bool debut : {true, false}) {
        colonne->addWidget(new QLabel(traduire(debut ? QStringLiteral("produits.prix_speciaux.date_debut")
                                                     : QStringLiteral("produits.prix_speciaux.date_fin")),
                                      this));
        auto* bouton = new QPushButton(Pictogrammes::icone(Pictogramme::calendrier, ConstantesInterface::couleurBleuFonce()),
                                       QString(), this);
        bouton->setObjectName(QString::fromLatin1(debut ? nomDebut : nomFin));
        bouton->setStyleSheet(QStringLiteral("text-align: left; padding: 6px;"));
        connect(bouton, &QPushButton::clicked, this, [moi, debut] { demarrerDetache(_choisirDate(moi, debut)); });
        colonne->addWidget(bouton);
        (debut ? _boutonDebut : _boutonFin) = bouton;
    }

    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    auto* annuler = new QPushButton(traduire(QStringLiteral("commun.annuler")), this);
    annuler->setObjectName(QString::fromLatin1(nomBoutonAnnuler));
    QFont grasBouton = annuler->font();
    grasBouton.setBold(true);
    annuler->setFont(grasBouton);
    // Without this, Cancel would become the default button when it takes the focus, and Enter
    // would close the form instead of adding the price.
    annuler->setAutoDefault(false);
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    boutons->addWidget(annuler);
    auto* ajouter = new QPushButton(traduire(QStringLiteral("commun.ajouter")), this);
    ajouter->setObjectName(QString::fromLatin1(nomBoutonAjouter));
    ajouter->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; padding: 6px 16px; border-radius: 4px; }"
                                          "QPushButton:focus { border: 2px solid %2; }")
                               .arg(ConstantesInterface::couleurVertFonce().name(), ConstantesInterface::couleurOrangeFonce().name()));
    ajouter->setDefault(true);
    connect(ajouter, &QPushButton::clicked, this, [this] { _valider(); });
    boutons->addWidget(ajouter);
    colonne->addLayout(boutons);
    // The reduction label and both date buttons were created without text; this first call fills
    // them in.
    _actualiser();
}

// Shows the form and returns the price it built. _valider stores that price before accept(), so it
// is ready when the wait ends. It is copied out before deleteLater, and the caller therefore owns
// a value that does not depend on the form.
QCoro::Task<std::optional<PrixSpecial>> DialogFormulairePrixSpecial::demander(QWidget* parent, qint64 idProduit,
                                                                            qint64 idDeclinaison, qint64 idShop)
{
    auto* formulaire = new DialogFormulairePrixSpecial(idProduit, idDeclinaison, idShop, parent);
    formulaire->open();
    AttenteFermeture fermeture(formulaire);
    const std::optional<int> resultat = co_await fermeture;
    if (!resultat)
        co_return std::nullopt;
    const std::optional<PrixSpecial> prix = formulaire->_resultat;
    formulaire->deleteLater();
    co_return prix;
}

// QDialog sends both accept() and reject() through here, so this one test keeps the form open for
// Enter, Escape and its buttons alike while a date is being chosen.
void DialogFormulairePrixSpecial::done(int resultat)
{
    // The picker of a date answers first.
    if (_choixDateOuvert)
        return;
    DialogFermetureUnique::done(resultat);
}

// Returns the message to show, or an empty string when the text is valid. Zero is accepted, and
// the upper limit of 100, itself allowed, concerns percentages alone: 101 is refused as a
// percentage but passes as an amount. The empty text is tested first so that it gets its own
// message rather than the one for an unreadable number.
QString DialogFormulairePrixSpecial::validerReduction(const QString& texte, bool pourcentage)
{
    if (texte.isEmpty())
        return traduire(QStringLiteral("commun.requis"));
    const std::optional<double> valeur = SaisieDecimale::lire(texte);
    if (!valeur || *valeur < 0)
        return traduire(QStringLiteral("produits.prix_speciaux.valeur_invalide"));
    if (pourcentage && *valeur > 100)
        return traduire(QStringLiteral("produits.prix_speciaux.max_pourcentage"));
    return {};
}

// Returns an empty string for a whole number of at least 1. "0" gives the minimum message, and so
// does a row of digits too long for a 64-bit integer, because the conversion then reports failure
// through ok.
QString DialogFormulairePrixSpecial::validerQuantite(const QString& texte)
{
    if (texte.isEmpty())
        return QStringLiteral("Requis");
    bool ok = false;
    const qint64 valeur = texte.toLongLong(&ok);
    if (!ok || valeur < 1)
        return QStringLiteral("Min 1");
    return {};
}

// Brings the labels in line with the chosen type and the two dates. It does not change the values,
// so it can be called after any change. The accessible names are rebuilt along with the texts, as
// a screen reader would otherwise announce the previous type or day.
void DialogFormulairePrixSpecial::_actualiser()
{
    const bool pourcentage = _type->currentData().toString() == QLatin1String("percentage");
    _libelleReduction->setText(traduire(pourcentage ? QStringLiteral("produits.prix_speciaux.reduction_pourcent")
                                                    : QStringLiteral("produits.prix_speciaux.reduction_montant")));
    _reduction->setAccessibleName(_libelleReduction->text());
    _boutonDebut->setText(_debut.toLocalTime().toString(formatDate));
    _boutonDebut->setAccessibleName(traduire(QStringLiteral("produits.prix_speciaux.date_debut")) + QLatin1Char(' ') + _boutonDebut->text());
    _boutonFin->setText(_fin.toLocalTime().toString(formatDate));
    _boutonFin->setAccessibleName(traduire(QStringLiteral("produits.prix_speciaux.date_fin")) + QLatin1Char(' ') + _boutonFin->text());
}

QCoro::Task<> DialogFormulairePrixSpecial::_choisirDate(QPointer<DialogFormulairePrixSpecial> formulaire, bool debut)
{
    // One picker at a time: a second click while one is open does nothing. The same flag makes
    // done() refuse to close the form.
    if (!formulaire || formulaire->_choixDateOuvert)
        co_return;
    formulaire->_choixDateOuvert = true;
    const QDate aujourdhui = QDate::currentDate();
    // The limit counts from today, not from the chosen start: on 1 March 2025 both pickers end at
    // 1 March 2026.
    const QDate dernier = aujourdhui.addDays(joursFenetre);
    const QDate premier = debut ? aujourdhui : formulaire->_debut.toLocalTime().date();
    const QDate initiale = (debut ? formulaire->_debut : formulaire->_fin).toLocalTime().date();
    const QString titre = traduire(debut ? QStringLiteral("produits.prix_speciaux.date_debut")
                                         : QStringLiteral("produits.prix_speciaux.date_fin"));
    const std::optional<QDate> choisie = co_await choisirDate(formulaire, titre, premier, initiale, dernier);
    // The form must be tested before the flag is cleared, since the flag belongs to it.
    if (!formulaire)
        co_return;
    // Cleared before the test for a cancelled choice. Otherwise giving up on a date would leave
    // the flag set, and the form could neither close nor open a picker again.
    formulaire->_choixDateOuvert = false;
    if (!choisie)
        co_return;
    // Without a time zone argument QDateTime uses local time, so this is midnight on the user's
    // machine, and the toLocalTime() calls elsewhere give back the same day.
    const QDateTime minuit(*choisie, QTime(0, 0));
    if (debut) {
        // With a start on 1 March and the end on 31 March, choosing 20 March leaves the end alone,
        // while choosing 10 April moves it to 10 April.
        formulaire->_debut = minuit;
        // A price never ends before it starts: a later start pulls the end along.
        if (formulaire->_fin < minuit)
            formulaire->_fin = minuit;
    } else {
        formulaire->_fin = minuit;
    }
    formulaire->_actualiser();
}

void DialogFormulairePrixSpecial::_valider()
{
    const bool pourcentage = _type->currentData().toString() == QLatin1String("percentage");
    // Both fields are checked before returning, so two mistakes show together, and a field
    // corrected since the last attempt loses its message.
    const QString erreurReduction = validerReduction(_reduction->text(), pourcentage);
    const QString erreurQuantite = validerQuantite(_quantite->text());
    montrerErreur(_erreurReduction, erreurReduction);
    montrerErreur(_erreurQuantite, erreurQuantite);
    if (!erreurReduction.isEmpty() || !erreurQuantite.isEmpty())
        return;
    bool ok = false;
    const qint64 quantite = _quantite->text().toLongLong(&ok);
    // The price of -1.0 marks "no fixed price", which makes descriptionPrix show the reduction.
    // The reduction keeps the scale in which it was typed: 10 as a percentage is stored as 10.0,
    // not 0.1. The id is 0 because the price is new.
    _resultat = PrixSpecial{}.copyWith({.idSpecificPrice = 0,
                                        .idProduit = _idProduit,
                                        .idDeclinaison = _idDeclinaison,
                                        .idShop = _idShop,
                                        .idCurrency = 0,
                                        .idCountry = 0,
                                        .idGroup = 0,
                                        .idCustomer = 0,
                                        .price = -1.0,
                                        .fromQuantity = ok ? quantite : 1,
                                        .reduction = lireReduction(_reduction->text()),
                                        .reductionType = _type->currentData().toString(),
                                        .reductionTax = true,
                                        .from = DateHeure::depuisQDateTime(_debut),
                                        .to = DateHeure::depuisQDateTime(_fin)});
    // Must come after _resultat is set: closing the form ends the wait in demander, which then
    // reads it.
    accept();
}
