/*
 * Displays one customer, whose record and orders are read by two coroutines, with editing and
 * deletion. State lives in a few members (the customer, the orders, the error and the loading
 * flags); code that changes them calls _reconstruire, which redraws the bar and picks the body's
 * view. The orders are read once the customer has been found. On leaving, _fermer hands the opener
 * a result, either the edited customer, the deleted id or neither, so definirSurResultat has to be
 * called before the page closes.
 */
#include "presentation/screens/commandes_clients/detail_client_screen.h"

#include "config/exceptions.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/screens/commandes_clients/corps_fiche.h"
#include "presentation/screens/commandes_clients/detail_commande_screen.h"
#include "presentation/screens/commandes_clients/dialog_ajout_client.h"
#include "presentation/screens/commandes_clients/elements_fiches.h"
#include "presentation/screens/commandes_clients/formats_ventes.h"
#include "presentation/widgets/dialog_confirmation.h"
#include "presentation/widgets/gestionnaire_touches_application.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/indicateur_rotatif.h"
#include "presentation/widgets/navigation/navigateur_pages.h"
#include "presentation/widgets/pictogrammes.h"
#include "presentation/widgets/selecteurs/selecteur_boutique_prestashop.h"
#include "presentation/widgets/selecteurs/selecteur_langue_prestashop.h"
#include "services/data_management/service_clients.h"
#include "services/data_management/service_commandes.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor vertFicheClient(0xFF2E7D32);
const QColor rougeFicheClient(0xFFC62828);

// A line of the contact card: the value large, its label under it.
QWidget* ligneContactFiche(Pictogramme pictogramme, const QString& valeur, const QString& libelle, const char* nomObjet)
{
    auto* ligne = new QWidget;
    auto* rangee = new QHBoxLayout(ligne);
    rangee->setContentsMargins(0, 2, 0, 2);
    auto* icone = new QLabel;
    icone->setPixmap(Pictogrammes::icone(pictogramme, ElementsFiches::bleu()).pixmap(22, 22));
    rangee->addWidget(icone);
    auto* textes = new QVBoxLayout;
    auto* texte = ElementsFiches::texteBoutique(valeur);
    texte->setObjectName(QLatin1String(nomObjet));
    texte->setStyleSheet(QStringLiteral("font-size: 15px;"));
    // Lets the user select the value with the mouse and copy it.
    texte->setTextInteractionFlags(Qt::TextSelectableByMouse);
    textes->addWidget(texte);
    auto* sous = new QLabel(libelle);
    sous->setStyleSheet(QStringLiteral("font-size: 11px; color: #757575;"));
    textes->addWidget(sous);
    rangee->addLayout(textes, 1);
    return ligne;
}

} // namespace

// A customer handed in by the opener fills the title and the edit and delete buttons at once; with
// the id alone they wait for the read. In both cases the record is read again.
DetailClientScreen::DetailClientScreen(qint64 idClient, std::optional<Client> client, QWidget* parent)
    : QWidget(parent), _idClient(idClient), _serviceClients(obtenirInstance<ServiceClients>()),
      _serviceCommandes(obtenirInstance<ServiceCommandes>()), _client(std::move(client))
{
    setObjectName(QStringLiteral("detailClientScreen"));
    setAutoFillBackground(true);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(16, 12, 16, 12);

    auto* barre = new QHBoxLayout;
    _boutonRetour = new QToolButton;
    _boutonRetour->setObjectName(QStringLiteral("boutonRetourFicheClient"));
    _boutonRetour->setIcon(Pictogrammes::icone(Pictogramme::retour, ElementsFiches::bleu()));
    _boutonRetour->setIconSize(QSize(22, 22));
    _boutonRetour->setAutoRaise(true);
    _boutonRetour->setFocusPolicy(Qt::StrongFocus);
    // The back button goes through the same path as Escape, so an edit is reported to the opener
    // either way.
    connect(_boutonRetour, &QToolButton::clicked, this, [this] { _fermerSelonModification(); });
    barre->addWidget(_boutonRetour);
    _titre = ElementsFiches::titrePage();
    barre->addWidget(_titre);
    barre->addStretch(1);
    _boutonModifier = ElementsFiches::boutonIcone(Pictogramme::modifier, QStringLiteral("dialog_client.modifier_titre"),
                                                  "boutonModifierClient");
    connect(_boutonModifier, &QToolButton::clicked, this, [this] { _ouvrirDialogModification(); });
    barre->addWidget(_boutonModifier);
    _boutonSupprimer = ElementsFiches::boutonIcone(
        Pictogramme::supprimer, QStringLiteral("detail_client.confirmer_suppression_titre"), "boutonSupprimerClient");
    // The button does not wait for the coroutine, which runs on its own after the click returns.
    connect(_boutonSupprimer, &QToolButton::clicked, this, [this] { demarrerDetache(_confirmerSuppression()); });
    barre->addWidget(_boutonSupprimer);
    auto* actualiser = ElementsFiches::boutonIcone(Pictogramme::rafraichir, QStringLiteral("commun.actualiser"),
                                                   "boutonActualiserClient");
    connect(actualiser, &QToolButton::clicked, this, [this] { demarrerDetache(_chargerClient()); });
    barre->addWidget(actualiser);
    // A new language reads the orders again but not the customer record.
    auto* langue = new SelecteurLanguePrestashop([this](const Langue&) { demarrerDetache(_chargerCommandesClient()); });
    langue->setFixedHeight(44);
    barre->addWidget(langue);
    // An empty holder that keeps the shop selector's place in the bar; _reconstruire replaces what
    // is in it once the customer is known.
    _selecteurBoutique = new QWidget;
    auto* zoneBoutique = new QHBoxLayout(_selecteurBoutique);
    zoneBoutique->setContentsMargins(0, 0, 0, 0);
    barre->addWidget(_selecteurBoutique);
    colonne->addLayout(barre);

    // Must exist before _reconstruire, which always ends by giving it a view.
    _corps = std::make_unique<CorpsFiche>(colonne);

    _idTouches = GestionnaireTouchesApplication::ajouter([this](QKeyEvent* e) { return _gererTouches(e); });
    // Draws the bar first; the load started next raises its flag and redraws at once with the
    // spinner in the body.
    _reconstruire();
    demarrerDetache(_chargerClient());
}

void DetailClientScreen::changeEvent(QEvent* evenement)
{
    // Drawn again from the customer at hand: its texts, figures and dates in the new language.
    if (evenement->type() == QEvent::LanguageChange)
        _reconstruire();
    QWidget::changeEvent(evenement);
}

DetailClientScreen::~DetailClientScreen()
{
    // The handler captures this, so it has to be withdrawn before the page is gone.
    GestionnaireTouchesApplication::retirer(_idTouches);
}

void DetailClientScreen::definirSurResultat(std::function<void(const ResultatFicheClient&)> surResultat)
{
    // Replaces an earlier callback; _fermer calls it at most once.
    _surResultat = std::move(surResultat);
}

QCoro::Task<> DetailClientScreen::_chargerClient()
{
    // The page can be destroyed while the read is pending. After the co_await no member may be
    // touched until this guard has been checked.
    QPointer<DetailClientScreen> garde(this);
    _chargement = true;
    // Cleared so that a retry shows the spinner, and so that an earlier failure does not come back
    // once the read succeeds.
    _erreur.reset();
    _reconstruire();
    // This local copy lives in the coroutine's frame and keeps the service alive during the read,
    // even if the page and its own pointer are gone.
    auto service = _serviceClients;
    std::optional<QString> erreur;
    std::optional<Client> lu;
    try {
        lu = co_await service->lireClientParId(_idClient);
    } catch (...) {
        // The failure is kept as text and dealt with below, after the guard check, because a
        // handler here could be running for a destroyed page.
        erreur = texteErreur(std::current_exception());
    }
    if (!garde)
        co_return;
    _chargement = false;
    if (erreur) {
        // The customer already held is left alone: the title and buttons stay, while the body
        // shows the error with its retry.
        _erreur = erreur;
        _reconstruire();
        co_return;
    }
    // A read that succeeds without finding anyone clears the customer, which hides the edit and
    // delete buttons and leads to the "not found" view.
    _client = lu;
    _reconstruire();
    // Orders are requested just for a customer that exists; this second read runs on its own and
    // redraws the page when it ends.
    if (_client)
        demarrerDetache(_chargerCommandesClient());
}

QCoro::Task<> DetailClientScreen::_chargerCommandesClient()
{
    QPointer<DetailClientScreen> garde(this);
    // Has its own flag, apart from _chargement, so the page stays readable and a small spinner
    // shows in the orders card alone.
    _chargementCommandes = true;
    _reconstruire();
    auto service = _serviceCommandes;
    // The optional separates a failure from an empty answer: a failed read leaves it unset and the
    // old orders remain, while an empty list is a real result and replaces them.
    std::optional<QList<Commande>> lues;
    try {
        lues = co_await service->lireCommandesClient(_idClient);
    } catch (...) {
        // The previous list stays; the service has logged the failure.
    }
    if (!garde)
        co_return;
    _chargementCommandes = false;
    if (lues)
        _commandes = *lues;
    _reconstruire();
}

void DetailClientScreen::_ouvrirDialogModification()
{
    if (!_client)
        return;
    auto* dialogue = new DialogAjoutClient(*_client, this);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    // The saved customer comes with the signal, so the page is redrawn from it without another
    // read. The orders are not reloaded.
    connect(dialogue, &DialogAjoutClient::clientModifie, this, [this](const Client& client) {
        // Kept until the page closes: a later refresh still hands the opener the customer.
        _modifie = true;
        _client = client;
        _reconstruire();
        HelperScreen::afficherSnackBarSucces(this, traduire(QStringLiteral("detail_client.client_modifie")));
    });
    dialogue->open();
}

QCoro::Task<> DetailClientScreen::_confirmerSuppression()
{
    // Two waits follow, the dialog and the deletion, and the page may disappear during either, so
    // the guard is checked after each.
    QPointer<DetailClientScreen> garde(this);
    // Held in the coroutine's frame, so it outlives the wait even if the dialog keeps a reference
    // to it.
    const DemandeConfirmation demande{
        .titre = traduire(QStringLiteral("detail_client.confirmer_suppression_titre")),
        .texte = traduire(QStringLiteral("detail_client.confirmer_suppression_message"),
                          {{QStringLiteral("nom"), _client ? _client->nomComplet() : QString()}}),
        .libelleRefus = traduire(QStringLiteral("commun.annuler")),
        .libelleConfirmation = traduire(QStringLiteral("commun.supprimer")),
        .couleurConfirmation = rougeFicheClient};
    const bool confirme = co_await DialogConfirmation::demander(this, demande);
    // The guard comes first; a refusal and a vanished page both end here with nothing deleted.
    if (!garde || !confirme)
        co_return;
    auto service = _serviceClients;
    // A named local rather than a temporary, so the list stays valid for as long as the deletion
    // is awaited.
    const QList<qint64> ids{_idClient};
    std::optional<QString> erreur;
    try {
        co_await service->supprimerClients(ids);
    } catch (...) {
        erreur = texteErreur(std::current_exception());
    }
    if (!garde)
        co_return;
    // After a failed deletion the page stays open with the customer still shown, and the opener is
    // told nothing.
    if (erreur) {
        HelperScreen::afficherSnackBarErreur(this, *erreur);
        co_return;
    }
    // Shown on the parent, since this page is about to close and would take the message with it.
    // Without a parent the page itself is the one place left.
    HelperScreen::afficherSnackBarSucces(parentWidget() ? parentWidget() : this,
                                         traduire(QStringLiteral("detail_client.client_supprime")));
    // Closes directly instead of through _fermerSelonModification: the result carries the deleted
    // id and no customer, even if the customer was edited earlier.
    _fermer(ResultatFicheClient{.idSupprime = _idClient});
}

// Redraws the whole page from the members and can be called at any time after construction. The
// bar's widgets are updated in place, while the shop selector and the body's view are made anew,
// so no pointer to something inside them should be kept across a call.
void DetailClientScreen::_reconstruire()
{
    _boutonRetour->setToolTip(traduire(QStringLiteral("commun.retour")));
    _boutonRetour->setAccessibleName(_boutonRetour->toolTip());
    // Without a customer the title falls back to a translated text with the id in it.
    _titre->setText(_client ? _client->nomComplet()
                            : traduire(QStringLiteral("detail_client.titre"),
                                       {{QStringLiteral("id"), QString::number(_idClient)}}));
    _boutonModifier->setVisible(_client.has_value());
    _boutonSupprimer->setVisible(_client.has_value());
    // Direct children alone are collected: a deeper widget is destroyed with its parent, and
    // listing it too would delete it twice. The holder's layout is not a widget, so it survives
    // and takes the next selector.
    const auto enfants = _selecteurBoutique->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    qDeleteAll(enfants);
    if (_client)
        _selecteurBoutique->layout()->addWidget(new SelecteurBoutiquePrestashop(true, static_cast<int>(_client->idShop)));

    // The order of the tests matters. Loading hides an earlier result, and an error comes before
    // the customer test, so a failed refresh shows the error panel even though a customer is still
    // held.
    if (_chargement) {
        _corps->afficherChargement();
    } else if (_erreur) {
        // The retry runs the full load again, customer first and then orders.
        _corps->afficherErreur(*_erreur, [this] { demarrerDetache(_chargerClient()); }, QStringLiteral("erreurFicheClient"));
    } else if (!_client) {
        auto* introuvable = new QLabel(traduire(QStringLiteral("detail_client.client_introuvable")));
        introuvable->setObjectName(QStringLiteral("clientIntrouvable"));
        introuvable->setAlignment(Qt::AlignCenter);
        _corps->afficher(introuvable);
    } else {
        _corps->afficherContenu(_construireContenu());
    }
}

// Requires _client to be set, as do the card builders it calls; _reconstruire gets here after
// ruling out the empty case.
QWidget* DetailClientScreen::_construireContenu()
{
    auto* contenu = new QWidget;
    auto* cartes = new QVBoxLayout(contenu);
    cartes->setContentsMargins(16, 16, 16, 16);
    cartes->setSpacing(16);
    cartes->addWidget(_construireEnTete());
    cartes->addWidget(_construireStatistiques());
    cartes->addWidget(_construireContact());
    // A customer without addresses gets no address card, whereas the orders card is always there
    // and says when it is empty.
    if (!_client->adresses.isEmpty())
        cartes->addWidget(_construireAdresses());
    cartes->addWidget(_construireCommandes());
    // Takes up the spare height, so short content stays at the top instead of the cards being
    // stretched.
    cartes->addStretch(1);
    return contenu;
}

QWidget* DetailClientScreen::_construireEnTete()
{
    auto* carte = ElementsFiches::carte(QStringLiteral("enTeteClient"));
    auto* rangee = new QHBoxLayout;
    auto* avatar = ElementsFiches::texteBoutique(_client->initiales());
    avatar->setObjectName(QStringLiteral("initialesClient"));
    avatar->setFixedSize(64, 64);
    avatar->setAlignment(Qt::AlignCenter);
    // The radius of 32 is half the fixed side of 64, which turns the square label into a disc;
    // changing one means changing the other.
    avatar->setStyleSheet(QStringLiteral("QLabel { border-radius: 32px; background: %1; color: %2; font-size: 24px;"
                                         " font-weight: bold; }")
                              .arg(ElementsFiches::teinte(ElementsFiches::bleu(), 0.12), ElementsFiches::bleu().name()));
    rangee->addWidget(avatar);
    auto* textes = new QVBoxLayout;
    auto* nom = ElementsFiches::texteBoutique(_client->nomComplet());
    nom->setObjectName(QStringLiteral("nomClient"));
    nom->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: bold;"));
    textes->addWidget(nom);
    auto* statut = new QHBoxLayout;
    // One color serves both the icon and the text of the status, so they cannot disagree.
    const QColor couleur = _client->active ? vertFicheClient : rougeFicheClient;
    auto* icone = new QLabel;
    icone->setPixmap(
        Pictogrammes::icone(_client->active ? Pictogramme::succes : Pictogramme::annuler, couleur).pixmap(16, 16));
    statut->addWidget(icone);
    auto* etat = new QLabel(traduire(_client->active ? QStringLiteral("commun.actif") : QStringLiteral("detail_client.inactif")));
    etat->setObjectName(QStringLiteral("statutClient"));
    etat->setStyleSheet(QStringLiteral("color: %1; font-weight: 500;").arg(couleur.name()));
    statut->addWidget(etat);
    // The date's pattern is itself a translated text, so its layout follows the language along
    // with the sentence around it.
    auto* inscrit = new QLabel(traduire(QStringLiteral("detail_client.inscrit_le"),
                                        {{QStringLiteral("date"),
                                          FormatsVentes::dateLongue(_client->dateCreation,
                                                                   traduire(QStringLiteral("detail_client.motif_date")))}}));
    inscrit->setObjectName(QStringLiteral("inscriptionClient"));
    inscrit->setStyleSheet(QStringLiteral("color: #757575; margin-left: 12px;"));
    statut->addWidget(inscrit);
    statut->addStretch(1);
    textes->addLayout(statut);
    rangee->addLayout(textes, 1);
    // Relies on ElementsFiches::carte giving its card a vertical layout; with another kind the
    // cast would yield null. The other cards depend on the same thing.
    qobject_cast<QVBoxLayout*>(carte->layout())->addLayout(rangee);
    return carte;
}

QWidget* DetailClientScreen::_construireStatistiques()
{
    auto* rangee = new QWidget;
    auto* ligne = new QHBoxLayout(rangee);
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->setSpacing(16);
    // Builds one figure card. The value label is named after the card, so statCommandes holds a
    // label named statCommandesValeur.
    const auto stat = [](const QString& nomObjet, Pictogramme pictogramme, const QString& valeur, const QString& libelle) {
        auto* carte = ElementsFiches::carte(nomObjet);
        auto* colonne = qobject_cast<QVBoxLayout*>(carte->layout());
        auto* icone = new QLabel;
        icone->setPixmap(Pictogrammes::icone(pictogramme, ElementsFiches::bleu()).pixmap(26, 26));
        colonne->addWidget(icone);
        auto* texte = new QLabel(valeur);
        texte->setObjectName(nomObjet + QStringLiteral("Valeur"));
        texte->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
        colonne->addWidget(texte);
        auto* sous = new QLabel(libelle);
        sous->setStyleSheet(QStringLiteral("color: #757575;"));
        colonne->addWidget(sous);
        return carte;
    };
    // The count comes from the customer record and not from _commandes, so it is right before the
    // orders have been read and when their read fails.
    ligne->addWidget(stat(QStringLiteral("statCommandes"), Pictogramme::panier,
                          QString::number(_client->nombreCommandes), traduire(QStringLiteral("commun.commandes"))));
    ligne->addWidget(stat(QStringLiteral("statDepense"), Pictogramme::euro, FormatsVentes::montant(_client->totalDepense),
                          traduire(QStringLiteral("detail_client.total_depense"))));
    return rangee;
}

QWidget* DetailClientScreen::_construireContact()
{
    auto* carte = ElementsFiches::carte(QStringLiteral("contactClient"));
    auto* colonne = qobject_cast<QVBoxLayout*>(carte->layout());
    colonne->addWidget(ElementsFiches::titreCarte(traduire(QStringLiteral("detail_client.contact"))));
    colonne->addWidget(ligneContactFiche(Pictogramme::courriel, _client->email,
                                        traduire(QStringLiteral("commun.adresse_email")), "emailClient"));
    // The birth date is optional, and its line is left out rather than shown empty.
    if (_client->dateNaissance)
        colonne->addWidget(ligneContactFiche(Pictogramme::gateau, FormatsVentes::date(*_client->dateNaissance),
                                            traduire(QStringLiteral("commun.date_naissance")), "naissanceClient"));
    colonne->addWidget(ligneContactFiche(Pictogramme::document,
                                        traduire(_client->newsletter ? QStringLiteral("commun.oui") : QStringLiteral("commun.non")),
                                        traduire(QStringLiteral("commun.newsletter")), "newsletterClient"));
    return carte;
}

QWidget* DetailClientScreen::_construireAdresses()
{
    auto* carte = ElementsFiches::carte(QStringLiteral("adressesClient"));
    auto* colonne = qobject_cast<QVBoxLayout*>(carte->layout());
    colonne->addWidget(ElementsFiches::titreCarte(traduire(QStringLiteral("commun.compteur_adresses"),
                                                           {{QStringLiteral("count"), _client->adresses.size()}})));
    for (int i = 0; i < _client->adresses.size(); ++i) {
        const Adresse& a = _client->adresses.at(i);
        // Separators go between entries, so none comes before the first.
        if (i > 0)
            colonne->addWidget(ElementsFiches::separateur());
        auto* rangee = new QHBoxLayout;
        auto* icone = new QLabel;
        icone->setPixmap(Pictogrammes::icone(Pictogramme::localisation, ElementsFiches::bleu()).pixmap(22, 22));
        rangee->addWidget(icone, 0, Qt::AlignTop);
        auto* textes = new QVBoxLayout;
        // An address without an alias is titled by its position counted from 1: the second one, at
        // index 1, becomes "Adresse 2".
        auto* titre = ElementsFiches::texteBoutique(a.alias.isEmpty() ? QStringLiteral("Adresse %1").arg(i + 1) : a.alias);
        titre->setObjectName(QStringLiteral("titreAdresse%1").arg(i + 1));
        titre->setStyleSheet(QStringLiteral("font-weight: 500;"));
        textes->addWidget(titre);
        textes->addWidget(ElementsFiches::texteBoutique(a.address1));
        textes->addWidget(ElementsFiches::texteBoutique(a.postcode.value_or(QString()) + u' ' + a.city));
        rangee->addLayout(textes, 1);
        colonne->addLayout(rangee);
    }
    return carte;
}

// Lists the orders as clickable rows. During a reload the earlier rows stay under a title with a
// spinner, so the card does not empty and fill again.
QWidget* DetailClientScreen::_construireCommandes()
{
    auto* carte = ElementsFiches::carte(QStringLiteral("commandesClient"));
    auto* colonne = qobject_cast<QVBoxLayout*>(carte->layout());
    auto* entete = new QHBoxLayout;
    entete->addWidget(ElementsFiches::titreCarte(traduire(QStringLiteral("detail_client.commandes_client"))), 1);
    if (_chargementCommandes)
        entete->addWidget(new IndicateurRotatif(ElementsFiches::bleu(), 16, 2));
    colonne->addLayout(entete);
    // The "no order" note waits for the end of the read; before that an empty list means the
    // answer is not known yet.
    if (_commandes.isEmpty() && !_chargementCommandes) {
        auto* aucune = new QLabel(traduire(QStringLiteral("detail_client.aucune_commande")));
        aucune->setObjectName(QStringLiteral("aucuneCommande"));
        aucune->setStyleSheet(QStringLiteral("font-style: italic; color: #757575;"));
        colonne->addWidget(aucune);
        return carte;
    }
    for (int i = 0; i < _commandes.size(); ++i) {
        const Commande& c = _commandes.at(i);
        if (i > 0)
            colonne->addWidget(ElementsFiches::separateur());
        const QColor couleur = FormatsVentes::couleurStatut(c.statut);
        // Each row is a button with labels laid out inside it, which gives it keyboard focus and
        // activation that a plain widget would lack.
        auto* ligne = new QPushButton;
        ligne->setObjectName(QStringLiteral("commandeClient%1").arg(c.idCommande));
        ligne->setFlat(true);
        ligne->setCursor(Qt::PointingHandCursor);
        ligne->setFocusPolicy(Qt::StrongFocus);
        // The button has no text of its own, so the order's reference becomes its accessible name.
        ligne->setAccessibleName(FormatsVentes::reference(c));
        // A push button takes its size from its own text and icon and ignores a layout placed in
        // it; without this minimum the two lines of text could be cut off.
        ligne->setMinimumHeight(52);
        ligne->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; background: transparent; }"
                                            " QPushButton:focus, QPushButton:hover { background: rgba(0,0,0,0.05); }"));
        auto* rangee = new QHBoxLayout(ligne);
        rangee->setContentsMargins(6, 4, 6, 4);
        auto* badge = new QLabel;
        badge->setFixedSize(36, 36);
        badge->setAlignment(Qt::AlignCenter);
        badge->setPixmap(Pictogrammes::icone(Pictogramme::sacCourses, couleur).pixmap(20, 20));
        // The radius of 18 is half the badge's side of 36, which makes it round.
        badge->setStyleSheet(QStringLiteral("border-radius: 18px; background: %1;").arg(ElementsFiches::teinte(couleur, 0.15)));
        rangee->addWidget(badge);
        auto* textes = new QVBoxLayout;
        textes->addWidget(ElementsFiches::texteBoutique(FormatsVentes::reference(c)));
        auto* date = new QLabel(FormatsVentes::date(c.dateCreation));
        date->setStyleSheet(QStringLiteral("color: #757575; font-size: 11px;"));
        textes->addWidget(date);
        rangee->addLayout(textes, 1);
        auto* droite = new QVBoxLayout;
        // The amount is shown with the order's own currency code, so rows of the same customer may
        // differ in currency.
        auto* total = new QLabel(FormatsVentes::montant(c.totalPaidTaxIncl, c.codeDevise));
        total->setObjectName(QStringLiteral("montantCommande"));
        total->setStyleSheet(QStringLiteral("font-weight: bold;"));
        total->setAlignment(Qt::AlignRight);
        droite->addWidget(total);
        // An order without a known status shows its total alone on the right.
        if (c.statut) {
            auto* etat = ElementsFiches::texteBoutique(c.statut->nom);
            etat->setAlignment(Qt::AlignRight);
            etat->setStyleSheet(QStringLiteral("font-size: 11px; color: %1;").arg(couleur.name()));
            droite->addWidget(etat);
        }
        rangee->addLayout(droite);
        // Mouse events pass through the labels to the button, so the whole row reacts to a hover
        // or a click, wherever the pointer is. This has to come after the last label is added,
        // since later ones would not be found.
        for (QLabel* l : ligne->findChildren<QLabel*>())
            l->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The click handler keeps its own copy: c refers to an element of _commandes, and a reload
        // can replace that list.
        const Commande commande = c;
        connect(ligne, &QPushButton::clicked, this, [this, commande] { _ouvrirDetailCommande(commande); });
        colonne->addWidget(ligne);
    }
    return carte;
}

void DetailClientScreen::_ouvrirDetailCommande(const Commande& commande)
{
    auto* page = new DetailCommandeScreen(commande.idCommande, commande);
    // Makes _gererTouches leave Escape to the order page until that page is destroyed.
    _detailCommandeOuvert = true;
    QPointer<DetailClientScreen> garde(this);
    connect(page, &QObject::destroyed, this, [garde] {
        if (garde)
            garde->_detailCommandeOuvert = false;
    });
    NavigateurPages::de(this)->empiler(page);
}

void DetailClientScreen::_fermerSelonModification()
{
    ResultatFicheClient resultat;
    // An unchanged customer gives an empty result, so the opener has nothing to update. _modifie
    // is never reset, so a refresh after an edit hands over the customer as last read.
    if (_modifie)
        resultat.client = _client;
    _fermer(std::move(resultat));
}

void DetailClientScreen::_fermer(ResultatFicheClient resultat)
{
    // Back button, Escape and deletion all end here, and a second request while the page is
    // leaving must not report a result twice.
    if (_fermeture)
        return;
    // Set before the callback runs, so a close triggered from inside it stops at the test above.
    _fermeture = true;
    // The opener is told while the page still exists, before any closing begins.
    if (_surResultat)
        _surResultat(resultat);
    // When the navigator does not close the page, it closes as a plain widget.
    if (!NavigateurPages::fermer(this))
        close();
}

bool DetailClientScreen::_gererTouches(QKeyEvent* evenement)
{
    // Reacts to a fresh press of Escape; the repeats of a held key are refused, so closing an
    // order page does not close this one in the same gesture.
    if (evenement->key() != Qt::Key_Escape || evenement->type() != QEvent::KeyPress || evenement->isAutoRepeat())
        return false;
    if (_detailCommandeOuvert)
        return false;
    NavigateurPages* navigateur = NavigateurPages::de(this);
    // With a navigator the page must be the one on top; without one it takes the key directly.
    if (navigateur && navigateur->pageCourante() != this)
        return false;
    _fermerSelonModification();
    return true;
}
