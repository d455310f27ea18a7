/*
 * Shows one order as a full page: a bar of buttons and selectors above a body of cards for header,
 * status, lines, totals and details. The page keeps its own copy of the order in _commande, sends
 * its requests to the bloc as events and copies back what matters from the states it hears. Each
 * change ends in _reconstruire, which chooses between loading view, error view and a fresh set of
 * cards, so no card is updated in place. The bar, the body holder and the bloc listener have to
 * exist before the first load or drawing. Escape is caught by an application-wide handler that
 * lives exactly as long as the page.
 */
#include "presentation/screens/commandes_clients/detail_commande_screen.h"

#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/commandes_bloc.h"
#include "presentation/screens/commandes_clients/corps_fiche.h"
#include "presentation/screens/commandes_clients/detail_client_screen.h"
#include "presentation/screens/commandes_clients/elements_fiches.h"
#include "presentation/screens/commandes_clients/formats_ventes.h"
#include "presentation/widgets/gestionnaire_touches_application.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/navigation/navigateur_pages.h"
#include "presentation/widgets/pictogrammes.h"
#include "presentation/widgets/selecteurs/selecteur_boutique_prestashop.h"
#include "presentation/widgets/selecteurs/selecteur_langue_prestashop.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// The order handed in is moved into _commande, so the body must read the member and never the
// parameter, which is left moved-from. An order that already has its lines is drawn at once; one
// without lines counts as a summary and is fetched, which also happens for an order that truly has
// none.
DetailCommandeScreen::DetailCommandeScreen(qint64 id, Commande commande, QWidget* parent)
    : QWidget(parent), _id(id), _bloc(obtenirInstance<CommandesBloc>()), _commande(std::move(commande))
{
    setObjectName(QStringLiteral("detailCommandeScreen"));
    // A child widget paints no background of its own by default; filling it keeps whatever lies
    // behind the page from showing through.
    setAutoFillBackground(true);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(16, 12, 16, 12);

    auto* barre = new QHBoxLayout;
    barre->addWidget(NavigateurPages::construireBoutonRetour());
    _titre = ElementsFiches::titrePage();
    barre->addWidget(_titre);
    barre->addStretch(1);
    auto* voirClient = ElementsFiches::boutonIcone(Pictogramme::personne, QStringLiteral("detail_commande.voir_client"),
                                                   "boutonVoirClient");
    connect(voirClient, &QToolButton::clicked, this, [this] { _ouvrirFicheClient(); });
    barre->addWidget(voirClient);
    auto* actualiser = ElementsFiches::boutonIcone(Pictogramme::rafraichir, QStringLiteral("commun.actualiser"),
                                                   "boutonActualiserCommande");
    connect(actualiser, &QToolButton::clicked, this, [this] { _chargerCommande(true); });
    barre->addWidget(actualiser);
    // Choosing a language forces a synchronised reload, whereas the LanguageChange event only
    // redraws the order at hand.
    auto* langue = new SelecteurLanguePrestashop([this](const Langue&) { _chargerCommande(true); });
    langue->setFixedHeight(44);
    barre->addWidget(langue);
    barre->addWidget(new SelecteurBoutiquePrestashop(true, static_cast<int>(_commande.idShop)));
    colonne->addLayout(barre);

    // Must come before any drawing: _reconstruire, reached from the listener and from both
    // branches below, goes through _corps in every case.
    _corps = std::make_unique<CorpsFiche>(colonne);

    // Registered before the first request, so that the answer to it cannot be missed.
    _bloc->ecouter(this, [this](const CommandesState&) { _appliquerEtat(); });
    if (!_commande.lignes.isEmpty()) {
        _chargement = false;
        _reconstruire();
    } else {
        _chargerCommande(false);
    }
    // The id is kept because the destructor needs it to take this handler out again.
    _idTouches = GestionnaireTouchesApplication::ajouter([this](QKeyEvent* e) { return _gererTouches(e); });
}

DetailCommandeScreen::~DetailCommandeScreen()
{
    // The handler holds a bare pointer to this page; left registered, it would be called on a
    // destroyed object at the next key press.
    GestionnaireTouchesApplication::retirer(_idTouches);
}

void DetailCommandeScreen::changeEvent(QEvent* evenement)
{
    // Drawn again from the order at hand: its texts, amounts and dates in the new language.
    if (evenement->type() == QEvent::LanguageChange)
        _reconstruire();
    // The base class gets every change event, including the language one already handled above.
    QWidget::changeEvent(evenement);
}

// Starts a load, or a retry after an error. The flag is raised, the old error dropped and the
// loading view drawn before the event is sent: an answer, however quick, is then drawn last and is
// not covered by the loading view.
void DetailCommandeScreen::_chargerCommande(bool forcerSynchronisation)
{
    _chargement = true;
    _erreur.reset();
    _reconstruire();
    _bloc->add(ChargerDetailCommande{.id = _id, .forcerSynchronisation = forcerSynchronisation});
}

// Turns the bloc's current state into page data. Loaded orders and status changes are matched
// against _id, since the bloc can speak of another order than this one; states other than the
// three tested leave the page as it is.
void DetailCommandeScreen::_appliquerEtat()
{
    const CommandesState& etat = _bloc->etat();
    if (const auto* detail = std::get_if<DetailCommandeCharge>(&etat)) {
        if (detail->commande.idCommande != _id)
            return;
        _commande = detail->commande;
        _chargement = false;
        _reconstruire();
    } else if (const auto* erreur = std::get_if<CommandesErreur>(&etat)) {
        // The message stands in place of the cards until _chargerCommande clears it, which is what
        // the retry action does.
        _erreur = erreur->message;
        _chargement = false;
        _reconstruire();
    } else if (const auto* modifie = std::get_if<StatutCommandeModifie>(&etat)) {
        if (modifie->id != _id)
            return;
        // Two fields follow a status change: currentState decides which chip is checked, while
        // statut gives the header badge its name and colour. The event carries the id, so the full
        // record is looked up in the bloc's list.
        _commande.currentState = modifie->statut;
        for (const StatutCommande& s : _bloc->statuts()) {
            if (s.idStatutCommande == modifie->statut) {
                _commande.statut = s;
                break;
            }
        }
        _reconstruire();
        HelperScreen::afficherSnackBarSucces(this, modifie->message);
    }
}

// Draws the page from the fields alone and can be called at any time once _corps exists. Loading
// wins over an error, and an error wins over the cards. The title is set first, so it is right in
// all three cases: the reference, or a translated text with the id when the reference is absent or
// empty.
void DetailCommandeScreen::_reconstruire()
{
    _titre->setText(_commande.reference && !_commande.reference->isEmpty()
                        ? *_commande.reference
                        : traduire(QStringLiteral("detail_commande.titre"), {{QStringLiteral("id"), QString::number(_id)}}));
    if (_chargement) {
        _corps->afficherChargement();
        return;
    }
    if (_erreur) {
        // Retrying asks for a forced synchronisation, like the refresh button.
        _corps->afficherErreur(*_erreur, [this] { _chargerCommande(true); }, QStringLiteral("erreurDetailCommande"));
        return;
    }
    auto* contenu = new QWidget;
    auto* cartes = new QVBoxLayout(contenu);
    cartes->setContentsMargins(16, 16, 16, 16);
    cartes->setSpacing(24);
    cartes->addWidget(_construireEnTete());
    cartes->addWidget(_construireSectionStatut());
    cartes->addWidget(_construireSectionLignes());
    cartes->addWidget(_construireSectionTotaux());
    cartes->addWidget(_construireSectionInfos());
    // The stretch takes up the spare height, so the cards stay packed at the top instead of
    // spreading out.
    cartes->addStretch(1);
    _corps->afficherContenu(contenu);
}

QWidget* DetailCommandeScreen::_construireEnTete()
{
    auto* carte = ElementsFiches::carte(QStringLiteral("enTeteCommande"));
    // The card has to come with a QVBoxLayout: the cast gives null for any other layout, and the
    // rows below are added straight through it. The other sections rely on the same thing.
    auto* colonne = qobject_cast<QVBoxLayout*>(carte->layout());
    auto* ligne = new QHBoxLayout;
    auto* textes = new QVBoxLayout;
    auto* reference = ElementsFiches::texteBoutique(FormatsVentes::reference(_commande));
    reference->setObjectName(QStringLiteral("referenceCommande"));
    reference->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: bold;"));
    textes->addWidget(reference);
    auto* date = new QLabel(FormatsVentes::dateLongue(_commande.dateCreation, traduire(QStringLiteral("detail_commande.motif_date"))));
    date->setObjectName(QStringLiteral("dateCommande"));
    date->setStyleSheet(QStringLiteral("color: #757575;"));
    textes->addWidget(date);
    ligne->addLayout(textes, 1);
    // An order whose status record is absent gets no badge, and the texts take the whole row.
    if (_commande.statut) {
        const QColor couleur = FormatsVentes::couleurStatut(_commande.statut);
        auto* badge = ElementsFiches::texteBoutique(_commande.statut->nom);
        badge->setObjectName(QStringLiteral("badgeStatut"));
        // The two-argument arg fills both uses of %1 with the same colour: pure red gives #ff0000
        // for text and border alike, over a background tinted from that red.
        badge->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: bold; background: %2; border: 1px solid %1;"
                                            " border-radius: 14px; padding: 4px 14px; }")
                                 .arg(couleur.name(), ElementsFiches::teinte(couleur, 0.2)));
        ligne->addWidget(badge, 0, Qt::AlignTop);
    }
    colonne->addLayout(ligne);
    colonne->addWidget(ElementsFiches::separateur());
    auto* client = new QPushButton(Pictogrammes::icone(Pictogramme::personne, ElementsFiches::bleu()),
                                   ElementsFiches::texteBouton(FormatsVentes::nomClient(_commande)) + QStringLiteral("  ›"));
    client->setObjectName(QStringLiteral("lienClient"));
    client->setFlat(true);
    client->setCursor(Qt::PointingHandCursor);
    client->setStyleSheet(QStringLiteral("QPushButton { text-align: left; font-weight: 500; padding: 6px; border: none;"
                                         " background: transparent; color: #212121; }"
                                         " QPushButton:focus { background: rgba(0,0,0,0.06); }"));
    connect(client, &QPushButton::clicked, this, [this] { _ouvrirFicheClient(); });
    colonne->addWidget(client);
    return carte;
}

// Builds one chip per status known to the bloc, the order's own one checked. With currentState 4,
// the chip of status 4 is checked and bold and the rest are plain; an empty list leaves just the
// card's title.
QWidget* DetailCommandeScreen::_construireSectionStatut()
{
    auto* carte = ElementsFiches::carte(QStringLiteral("sectionStatut"));
    auto* colonne = qobject_cast<QVBoxLayout*>(carte->layout());
    colonne->addWidget(ElementsFiches::titreCarte(traduire(QStringLiteral("detail_commande.modifier_statut"))));
    auto* chips = ElementsFiches::rangeeRepliee(8);
    for (const StatutCommande& statut : _bloc->statuts()) {
        const bool choisi = statut.idStatutCommande == _commande.currentState;
        // A status without a valid colour falls back to grey, #9e9e9e; this QColor constructor
        // ignores the leading alpha byte.
        const QColor couleur = statut.couleur.isValid() ? statut.couleur : QColor(0xFF9E9E9E);
        auto* chip = new QPushButton(ElementsFiches::texteBouton(statut.nom));
        chip->setObjectName(QStringLiteral("chipStatut%1").arg(statut.idStatutCommande));
        chip->setCheckable(true);
        chip->setChecked(choisi);
        // Lets a chip take focus from Tab as well as from a click, whatever the style's default;
        // the thicker border then shows where the focus is.
        chip->setFocusPolicy(Qt::StrongFocus);
        // The chosen chip's bold text is measured bold: the chip is as wide as its text.
        chip->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 8px; padding: 6px 12px;"
                                           " background: white; color: #212121; font-weight: %3; }"
                                           " QPushButton:checked { background: %2; }"
                                           " QPushButton:focus { border-width: 2px; }")
                                .arg(couleur.name(), ElementsFiches::teinte(couleur, 0.3),
                                     choisi ? QStringLiteral("bold") : QStringLiteral("normal")));
        // Copied out because the click handler outlives the loop's reference.
        const qint64 id = statut.idStatutCommande;
        // A checkable button toggles itself before clicked is emitted, so the handler first puts
        // the mark back. Clicking an unchosen chip goes to checked, back to unchecked, then sends
        // the event; clicking the chosen one is undone and sends nothing. The chip is touched
        // before the event goes out because the answer redraws the cards. Capturing choisi by
        // value is enough, as a status change builds new chips.
        connect(chip, &QPushButton::clicked, this, [this, chip, choisi, id] {
            // The chips change only when the holder says the state changed.
            chip->setChecked(choisi);
            if (!choisi)
                _bloc->add(ModifierStatutCommande{.id = _id, .statut = id});
        });
        chips->layout()->addWidget(chip);
    }
    colonne->addWidget(chips);
    return carte;
}

// Lists the products under a title carrying their number, with a short notice in place of rows
// when there are none.
QWidget* DetailCommandeScreen::_construireSectionLignes()
{
    auto* carte = ElementsFiches::carte(QStringLiteral("sectionLignes"));
    auto* colonne = qobject_cast<QVBoxLayout*>(carte->layout());
    colonne->addWidget(ElementsFiches::titreCarte(traduire(QStringLiteral("commun.produits_count"),
                                                           {{QStringLiteral("count"), _commande.lignes.size()}})));
    if (_commande.lignes.isEmpty()) {
        auto* aucun = new QLabel(traduire(QStringLiteral("detail_commande.aucun_produit")));
        aucun->setStyleSheet(QStringLiteral("font-style: italic; color: #757575;"));
        colonne->addWidget(aucun);
        return carte;
    }
    bool premiere = true;
    for (const LigneCommande& l : _commande.lignes) {
        // A separator goes before each row but the first: three lines get two separators and none
        // trails at the end.
        if (!premiere)
            colonne->addWidget(ElementsFiches::separateur());
        premiere = false;
        auto* rangee = new QHBoxLayout;
        auto* textes = new QVBoxLayout;
        auto* nom = ElementsFiches::texteBoutique(l.nomProduit);
        nom->setStyleSheet(QStringLiteral("font-weight: 500;"));
        textes->addWidget(nom);
        if (l.reference && !l.reference->isEmpty()) {
            auto* ref = ElementsFiches::texteBoutique(
                traduire(QStringLiteral("detail_commande.ref"), {{QStringLiteral("ref"), *l.reference}}));
            ref->setStyleSheet(QStringLiteral("font-size: 11px; color: #757575;"));
            textes->addWidget(ref);
        }
        // Quantity and unit price with tax, so two pieces read "2 x" followed by the price of one.
        // The amount on the right is the line's stored total, not a product worked out here.
        textes->addWidget(new QLabel(QString::number(l.quantite) + QStringLiteral(" x ")
                                     + FormatsVentes::montant(l.prixUnitaireTtc, _commande.codeDevise)));
        rangee->addLayout(textes, 1);
        auto* total = new QLabel(FormatsVentes::montant(l.totalTtc, _commande.codeDevise));
        total->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold;"));
        rangee->addWidget(total);
        colonne->addLayout(rangee);
    }
    return carte;
}

QWidget* DetailCommandeScreen::_construireSectionTotaux()
{
    auto* carte = ElementsFiches::carte(QStringLiteral("sectionTotaux"), QStringLiteral("#E3F2FD"));
    auto* colonne = qobject_cast<QVBoxLayout*>(carte->layout());
    // Adds one label and amount row to the card. The object name goes on the amount, and fort
    // marks the final total with larger bold text.
    const auto ligneTotal = [colonne](const char* cle, const QString& montant, const char* nomObjet, bool fort = false) {
        auto* rangee = new QHBoxLayout;
        auto* libelle = new QLabel(traduire(QLatin1String(cle)));
        auto* valeur = new QLabel(montant);
        valeur->setObjectName(QLatin1String(nomObjet));
        const QString style = fort ? QStringLiteral("font-size: 18px; font-weight: bold;") : QStringLiteral("font-size: 14px;");
        libelle->setStyleSheet(style);
        valeur->setStyleSheet(style);
        rangee->addWidget(libelle, 1);
        rangee->addWidget(valeur);
        colonne->addLayout(rangee);
    };
    // Every line with tax, as the total: the block adds up.
    ligneTotal("detail_commande.sous_total", FormatsVentes::montant(_commande.totalProductsWt, _commande.codeDevise), "totalProduits");
    // Delivery is listed even at zero, unlike wrapping and discounts, which appear only above
    // zero.
    ligneTotal("detail_commande.livraison", FormatsVentes::montant(_commande.totalShippingTaxIncl, _commande.codeDevise), "totalLivraison");
    if (_commande.totalWrappingTaxIncl > 0)
        ligneTotal("detail_commande.emballage", FormatsVentes::montant(_commande.totalWrappingTaxIncl, _commande.codeDevise), "totalEmballage");
    // The discount is held as a positive figure and gets its minus sign here. Products 50,
    // delivery 5, wrapping 0 and discounts 10 give the rows 50, 5 and -10, with no wrapping row.
    if (_commande.totalDiscountsTaxIncl > 0)
        ligneTotal("detail_commande.remises",
                   QStringLiteral("-") + FormatsVentes::montant(_commande.totalDiscountsTaxIncl, _commande.codeDevise), "totalRemises");
    colonne->addWidget(ElementsFiches::separateur());
    // The total is read from the order rather than summed from the rows above.
    ligneTotal("detail_commande.total_ttc", FormatsVentes::montant(_commande.totalPaidTaxIncl, _commande.codeDevise), "totalTtc", true);
    colonne->addSpacing(8);
    auto* paiement = new QHBoxLayout;
    auto* libelle = new QLabel(traduire(QStringLiteral("detail_commande.paiement")));
    libelle->setStyleSheet(QStringLiteral("color: #757575;"));
    paiement->addWidget(libelle, 1);
    auto* mode = ElementsFiches::texteBoutique(_commande.payment);
    mode->setStyleSheet(QStringLiteral("font-weight: 500;"));
    paiement->addWidget(mode);
    colonne->addLayout(paiement);
    return carte;
}

QWidget* DetailCommandeScreen::_construireSectionInfos()
{
    auto* carte = ElementsFiches::carte(QStringLiteral("sectionInfos"));
    auto* colonne = qobject_cast<QVBoxLayout*>(carte->layout());
    colonne->addWidget(ElementsFiches::titreCarte(traduire(QStringLiteral("commun.informations"))));
    colonne->addLayout(ElementsFiches::ligneInfo(traduire(QStringLiteral("detail_commande.id_commande")),
                                                 QStringLiteral("#%1").arg(_commande.idCommande)));
    // Shows the currency code, or the numeric currency id when the order has no code.
    colonne->addLayout(ElementsFiches::ligneInfo(traduire(QStringLiteral("detail_commande.devise")),
                                                 _commande.codeDevise.value_or(QString::number(_commande.idCurrency))));
    colonne->addLayout(ElementsFiches::ligneInfo(traduire(QStringLiteral("detail_commande.transporteur")),
                                                 QString::number(_commande.idCarrier)));
    // The last change is optional: without a date the row is left out rather than shown empty.
    if (_commande.dateModification)
        colonne->addLayout(ElementsFiches::ligneInfo(traduire(QStringLiteral("detail_commande.derniere_modification")),
                                                     FormatsVentes::dateHeure(*_commande.dateModification)));
    return carte;
}

// Reached from both the bar's icon and the customer row in the header. The customer page gets just
// the id and no customer record.
void DetailCommandeScreen::_ouvrirFicheClient()
{
    auto* page = new DetailClientScreen(_commande.idCustomer, std::nullopt);
    // Raised before the page is pushed and lowered when that page is destroyed; in between,
    // _gererTouches leaves Escape to the customer page.
    _pageEnfantOuverte = true;
    QPointer<DetailCommandeScreen> garde(this);
    // With this page as context, Qt drops the connection if the order page is destroyed first.
    connect(page, &QObject::destroyed, this, [garde] {
        if (garde)
            garde->_pageEnfantOuverte = false;
    });
    NavigateurPages::de(this)->empiler(page);
}

// Returns true when the key is consumed and false to leave it to others. Only a fresh press of
// Escape counts: the release is ignored, and so are auto-repeats, so holding the key down does not
// close one page after another.
bool DetailCommandeScreen::_gererTouches(QKeyEvent* evenement)
{
    if (evenement->key() != Qt::Key_Escape || evenement->type() != QEvent::KeyPress || evenement->isAutoRepeat())
        return false;
    if (_pageEnfantOuverte)
        return false;
    NavigateurPages* navigateur = NavigateurPages::de(this);
    // Covers pages opened on top by other means than _ouvrirFicheClient. Without a navigator the
    // test is skipped and the page may still close itself.
    if (navigateur && navigateur->pageCourante() != this)
        return false;
    // Closing may not destroy the page at once, so the flag keeps a second Escape from closing
    // twice; that press is still consumed.
    if (!_fermeture) {
        _fermeture = true;
        // When the navigator reports that it closed nothing, the widget is closed directly.
        if (!NavigateurPages::fermer(this))
            close();
    }
    return true;
}
