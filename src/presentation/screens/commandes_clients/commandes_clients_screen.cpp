/*
 * Shows orders and customers in two tabs whose data flows one way: a load request goes to a shared
 * bloc, its new state calls the matching _appliquerEtat method, and that copies the list and
 * redraws the figures and the grid. The constructor builds the title bar and tabs before it
 * listens to the blocs, because applying a state writes to the labels, grids and stacks made
 * there. The copied lists also serve a double-click, which finds the record by the row's id and
 * pushes a detail page. While such a page is open, _pageEnfantOuverte makes the Escape handler
 * stand aside.
 */
#include "presentation/screens/commandes_clients/commandes_clients_screen.h"

#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/clients_bloc.h"
#include "presentation/blocs/commandes_bloc.h"
#include "presentation/screens/commandes_clients/colonnes_ventes.h"
#include "presentation/screens/commandes_clients/detail_client_screen.h"
#include "presentation/screens/commandes_clients/detail_commande_screen.h"
#include "presentation/screens/commandes_clients/dialog_ajout_client.h"
#include "presentation/screens/commandes_clients/formats_ventes.h"
#include "presentation/widgets/gestionnaire_touches_application.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/grille/modele_grille.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/indicateur_rotatif.h"
#include "presentation/widgets/navigation/navigateur_pages.h"
#include "presentation/widgets/pictogrammes.h"
#include "presentation/widgets/selecteurs/selecteur_boutique_prestashop.h"
#include "presentation/widgets/selecteurs/selecteur_langue_prestashop.h"
#include "presentation/widgets/widget_etat_vide.h"
#include "services/core/gestionnaire_configuration.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStackedLayout>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor bleuVentes(0xFF1565C0);
const QColor grisTexteVentes(0xFF616161);

// Builds an icon-only button; the caller's layout takes ownership of it.
QToolButton* boutonIconeVentes(Pictogramme pictogramme, const QString& cleInfobulle, const char* nomObjet)
{
    auto* bouton = new QToolButton;
    bouton->setObjectName(QLatin1String(nomObjet));
    bouton->setIcon(Pictogrammes::icone(pictogramme, bleuVentes));
    bouton->setIconSize(QSize(22, 22));
    bouton->setAutoRaise(true);
    // A tool button takes focus by Tab alone by default; this lets a click focus it too.
    bouton->setFocusPolicy(Qt::StrongFocus);
    bouton->setToolTip(traduire(cleInfobulle));
    // With no text on the button, a screen reader has just this name to announce.
    bouton->setAccessibleName(bouton->toolTip());
    return bouton;
}

// The row's own id, whatever the grid's sort and filters.
std::optional<qint64> idDeLigneVentes(const EvenementLigneGrille& evenement, const QString& champ)
{
    const QVariant id = evenement.valeurs.value(champ);
    // A missing field must be told apart here: toLongLong() on an invalid QVariant gives 0, which
    // would then be searched for as if it were an id.
    if (!id.isValid())
        return std::nullopt;
    return id.toLongLong();
}

// The id of the current row, to find it again after the rows were replaced.
std::optional<qint64> idLigneCourante(GrilleDonnees* grille, const QString& champ)
{
    const std::optional<PositionCellule> courante = grille->celluleCourante();
    // The current cell may be unset or lie outside the rows now shown, so its row is checked
    // before it is used as an index.
    if (!courante || courante->ligne < 0 || courante->ligne >= grille->nombreLignes())
        return std::nullopt;
    // The current row counts in the displayed order, while the model is indexed by its own rows;
    // ligneModele translates one into the other.
    return grille->modele()->ligne(grille->ligneModele(courante->ligne)).value(champ).toLongLong();
}

// The rows replaced in the same grid: its sort, filters, current row and focus stay.
void remplacerLignes(GrilleDonnees* grille, QList<LigneGrille> lignes, const QString& champId)
{
    // Position and id are both read before the rows change, since afterwards the same row number
    // may belong to another record. The id finds the row again and the position supplies the
    // column.
    const std::optional<PositionCellule> courante = grille->celluleCourante();
    const std::optional<qint64> idCourant = idLigneCourante(grille, champId);
    grille->definirLignes(std::move(lignes));
    if (!courante || !idCourant)
        return;
    // Walks the displayed rows, so the index found is the one definirCelluleCourante expects. If
    // the record was on row 2 and now sorts to row 5, the cell moves to row 5 in the same column.
    // A record that is gone or filtered out matches nothing, and the grid keeps the current cell
    // it has.
    for (int l = 0; l < grille->nombreLignes(); ++l) {
        if (grille->modele()->ligne(grille->ligneModele(l)).value(champId).toLongLong() == *idCourant) {
            grille->definirCelluleCourante(l, courante->colonne);
            return;
        }
    }
}

} // namespace

CommandesClientsScreen::CommandesClientsScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("commandesClientsScreen"));
    setAutoFillBackground(true);
    // Held as shared pointers, so both blocs stay alive at least as long as this screen.
    _commandesBloc = obtenirInstance<CommandesBloc>();
    _clientsBloc = obtenirInstance<ClientsBloc>();

    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(16, 12, 16, 12);
    colonne->addWidget(_construireBarreTitre());

    _onglets = new QTabWidget;
    _onglets->setObjectName(QStringLiteral("ongletsCommandesClients"));

    OptionsDataGrid optionsCommandes;
    optionsCommandes.configuration = HelperScreen::obtenirConfigurationGrilleLecture(56);
    // The handler captures this, which holds because the grid ends up as a descendant of the
    // screen and is destroyed with it.
    optionsCommandes.evenements.onRowDoubleTap = [this](const EvenementLigneGrille& e) { _ouvrirDetailCommande(e); };
    _ongletCommandes.grille = HelperScreen::construireDataGridComplet(false, ColonnesVentes::colonnesCommandes(), 1, {},
                                                                      std::move(optionsCommandes));
    _ongletCommandes.grille->setObjectName(QStringLiteral("grilleCommandes"));
    OptionsDataGrid optionsClients;
    optionsClients.configuration = HelperScreen::obtenirConfigurationGrilleLecture();
    optionsClients.evenements.onRowDoubleTap = [this](const EvenementLigneGrille& e) { _ouvrirFicheClient(e); };
    _ongletClients.grille =
        HelperScreen::construireDataGridComplet(false, ColonnesVentes::colonnesClients(), 1, {}, std::move(optionsClients));
    _ongletClients.grille->setObjectName(QStringLiteral("grilleClients"));

    // The grid must exist by now: _construireOnglet places it under the figures and fills in the
    // other pointers of the Onglet.
    _onglets->addTab(_construireOnglet(_ongletCommandes, _ongletCommandes.grille, "ongletCommandes"),
                     Pictogrammes::icone(Pictogramme::panier, bleuVentes), traduire(QStringLiteral("commun.commandes")));
    _onglets->addTab(_construireOnglet(_ongletClients, _ongletClients.grille, "ongletClients"),
                     Pictogrammes::icone(Pictogramme::groupe, bleuVentes), traduire(QStringLiteral("commun.clients")));
    colonne->addWidget(_onglets, 1);
    // Connected after the tabs are added, because inserting the first tab already emits
    // currentChanged and would run _onTabChanged during construction.
    connect(_onglets, &QTabWidget::currentChanged, this, [this](int index) { _onTabChanged(index); });

    // The holders outlive the page: it first shows what their current states call for.
    _commandesBloc->ecouter(this, [this](const CommandesState&) { _appliquerEtatCommandes(); });
    _clientsBloc->ecouter(this, [this](const ClientsState&) { _appliquerEtatClients(); });
    _appliquerEtatCommandes();
    _appliquerEtatClients();

    // A shop change reloads without forcing a sync, unlike the refresh button and the language
    // selector. Having this as the context object drops the connection when the screen dies.
    connect(obtenirInstance<GestionnaireConfiguration>().get(), &GestionnaireConfiguration::changementBoutiqueStream,
            this, [this](int) { _rechargerOngletActif(false); });
    // Orders are requested on opening; customers wait until their tab is first shown, see
    // _onTabChanged.
    _chargerCommandes(false);
    // The id returned is what the destructor needs to withdraw the handler.
    _idTouches = GestionnaireTouchesApplication::ajouter([this](QKeyEvent* e) { return _gererTouches(e); });
}

CommandesClientsScreen::~CommandesClientsScreen()
{
    // The registered handler captures this and is not a Qt connection, so it would call into a
    // destroyed screen if it stayed registered.
    GestionnaireTouchesApplication::retirer(_idTouches);
}

std::optional<QList<qint64>> CommandesClientsScreen::idsBoutiques()
{
    // Read from the configuration at each call, so a load uses the shop selected at the moment it
    // is requested.
    const std::optional<int> selectionnee = obtenirInstance<GestionnaireConfiguration>()->idBoutiqueSelectionnee;
    if (!selectionnee || *selectionnee == 0)
        return std::nullopt;
    // Selected shop 3 gives the list {3}; an unset shop or shop 0 has already returned no list at
    // all, rather than an empty one.
    return QList<qint64>{*selectionnee};
}

QWidget* CommandesClientsScreen::_construireBarreTitre()
{
    auto* barre = new QWidget;
    auto* ligne = new QHBoxLayout(barre);
    ligne->setContentsMargins(0, 0, 0, 4);
    ligne->addWidget(NavigateurPages::construireBoutonRetour());
    auto* titre = new QLabel(traduire(QStringLiteral("commandes_clients.titre")));
    QFont police = titre->font();
    police.setPointSizeF(police.pointSizeF() * 1.4);
    police.setBold(true);
    titre->setFont(police);
    ligne->addWidget(titre);
    ligne->addStretch(1);

    _boutonAjouterClient = boutonIconeVentes(Pictogramme::personneAjouter, QStringLiteral("commun.ajouter_client"),
                                             "boutonAjouterClient");
    // An empty space on the orders tab: the bar does not move when the tab changes.
    QSizePolicy politique = _boutonAjouterClient->sizePolicy();
    politique.setRetainSizeWhenHidden(true);
    _boutonAjouterClient->setSizePolicy(politique);
    // Starts hidden because the orders tab is the first one shown; _onTabChanged then follows the
    // tab.
    _boutonAjouterClient->setVisible(false);
    connect(_boutonAjouterClient, &QToolButton::clicked, this, [this] { _ajouterClient(); });
    ligne->addWidget(_boutonAjouterClient);

    auto* actualiser =
        boutonIconeVentes(Pictogramme::rafraichir, QStringLiteral("commun.actualiser"), "boutonActualiserVentes");
    connect(actualiser, &QToolButton::clicked, this, [this] { _rechargerOngletActif(true); });
    ligne->addWidget(actualiser);

    // A new language forces a sync of the active tab, just as the refresh button does.
    auto* langue = new SelecteurLanguePrestashop([this](const Langue&) { _rechargerOngletActif(true); });
    langue->setFixedHeight(44);
    ligne->addWidget(langue);
    // No callback is passed here: the screen reloads on changementBoutiqueStream, connected in the
    // constructor.
    ligne->addWidget(new SelecteurBoutiquePrestashop(false));
    return barre;
}

// Builds the stack of one tab, a spinner and the content, and stores its parts in `onglet` for the
// state methods to switch between. The error panel is absent until a first load fails.
QWidget* CommandesClientsScreen::_construireOnglet(Onglet& onglet, QWidget* grille, const char* nomObjet)
{
    auto* page = new QWidget;
    page->setObjectName(QLatin1String(nomObjet));
    onglet.corps = new QStackedLayout(page);

    auto* chargement = new QWidget;
    auto* centre = new QHBoxLayout(chargement);
    centre->addWidget(new IndicateurRotatif(bleuVentes, 36, 4), 0, Qt::AlignCenter);
    onglet.chargement = chargement;
    // A stacked layout makes its first widget current, so the spinner is what shows until a state
    // is applied.
    onglet.corps->addWidget(chargement);

    onglet.contenu = new QWidget;
    auto* colonne = new QVBoxLayout(onglet.contenu);
    colonne->setContentsMargins(0, 12, 0, 0);
    colonne->setSpacing(12);
    auto* stats = new QHBoxLayout;
    stats->setSpacing(12);
    // The tab is recognized by the address of its Onglet, so callers must pass the member itself;
    // a copy would be taken for the customers tab.
    const bool commandes = &onglet == &_ongletCommandes;
    if (commandes) {
        stats->addWidget(_construireStatCard(1, QStringLiteral("commandes_clients.stats.total_commandes"),
                                             static_cast<int>(Pictogramme::panier), &onglet.valeur1));
        stats->addWidget(_construireStatCard(2, QStringLiteral("commandes_clients.stats.chiffre_affaires"),
                                             static_cast<int>(Pictogramme::euro), &onglet.valeur2));
    } else {
        stats->addWidget(_construireStatCard(1, QStringLiteral("commandes_clients.stats.total_clients"),
                                             static_cast<int>(Pictogramme::groupe), &onglet.valeur1));
        stats->addWidget(_construireStatCard(2, QStringLiteral("commandes_clients.stats.clients_actifs"),
                                             static_cast<int>(Pictogramme::personneLieu), &onglet.valeur2));
    }
    colonne->addLayout(stats);
    colonne->addWidget(grille, 1);
    onglet.corps->addWidget(onglet.contenu);
    return page;
}

// Builds one figure card and hands its value label back through `valeur`, so that the figure can
// be rewritten later without rebuilding the card. The label starts empty.
QWidget* CommandesClientsScreen::_construireStatCard(int rang, const QString& cleLibelle, int pictogramme,
                                                     QLabel** valeur)
{
    auto* carte = new QFrame;
    // The rank gives names such as carteStat1 and valeurStat1. Both tabs use ranks 1 and 2, so a
    // lookup by name has to start from one tab's page.
    carte->setObjectName(QStringLiteral("carteStat%1").arg(rang));
    // The selector uses the card's own name, so the border and background stay on the frame and do
    // not spread to the labels inside it.
    carte->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid #E0E0E0; border-radius: 8px; }")
                             .arg(carte->objectName()));
    auto* ligne = new QHBoxLayout(carte);
    ligne->setContentsMargins(16, 10, 16, 10);
    auto* icone = new QLabel;
    icone->setPixmap(Pictogrammes::icone(static_cast<Pictogramme>(pictogramme), bleuVentes).pixmap(28, 28));
    ligne->addWidget(icone);
    auto* textes = new QVBoxLayout;
    auto* libelle = new QLabel(traduire(cleLibelle));
    libelle->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(grisTexteVentes.name()));
    textes->addWidget(libelle);
    *valeur = new QLabel;
    (*valeur)->setObjectName(QStringLiteral("valeurStat%1").arg(rang));
    (*valeur)->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    (*valeur)->setTextInteractionFlags(Qt::TextSelectableByMouse);
    textes->addWidget(*valeur);
    ligne->addLayout(textes, 1);
    return carte;
}

// Maps the bloc's state to what the tab shows. It runs once from the constructor and again at each
// notification, so it must work from the state alone and not from the event that led to it.
void CommandesClientsScreen::_appliquerEtatCommandes()
{
    const CommandesState& etat = _commandesBloc->etat();
    if (const auto* chargees = std::get_if<CommandesChargees>(&etat)) {
        _ongletCommandes.charge = true;
        // The statuses are indexed by id before the rows are built, because _montrerCommandes
        // passes this table on to fill in an order's state. Clearing first drops statuses the bloc
        // no longer holds; for a repeated id the last one wins.
        _statutsParId.clear();
        for (const StatutCommande& s : _commandesBloc->statuts())
            _statutsParId.insert(s.idStatutCommande, s);
        // Kept as the screen's own copy: the revenue figure and the double-click read it after
        // this state has been replaced.
        _commandes = chargees->commandes;
        _montrerCommandes();
        _ongletCommandes.corps->setCurrentWidget(_ongletCommandes.contenu);
    } else if (std::holds_alternative<CommandesChargement>(etat)) {
        _ongletCommandes.corps->setCurrentWidget(_ongletCommandes.chargement);
    } else if (const auto* erreur = std::get_if<CommandesErreur>(&etat)) {
        HelperScreen::afficherSnackBarErreur(this, erreur->message);
        // A failure takes over the tab just when nothing was ever loaded. After a first success
        // the earlier rows come back in place of the spinner, and the message above is the sole
        // sign of the failure.
        if (!_ongletCommandes.charge)
            _afficherErreur(_ongletCommandes, erreur->message, [this] { _chargerCommandes(false); });
        else
            _ongletCommandes.corps->setCurrentWidget(_ongletCommandes.contenu);
    } else {
        // In the remaining states a tab never loaded gets its figures and grid written from the
        // empty list, so it reads 0 rather than blank. A loaded tab keeps its rows.
        if (!_ongletCommandes.charge)
            _montrerCommandes();
        _ongletCommandes.corps->setCurrentWidget(_ongletCommandes.contenu);
    }
}

// Follows the same rules as _appliquerEtatCommandes, without a status table to prepare.
void CommandesClientsScreen::_appliquerEtatClients()
{
    const ClientsState& etat = _clientsBloc->etat();
    if (const auto* charges = std::get_if<ClientsCharges>(&etat)) {
        _ongletClients.charge = true;
        _clients = charges->clients;
        _montrerClients();
        _ongletClients.corps->setCurrentWidget(_ongletClients.contenu);
    } else if (std::holds_alternative<ClientsChargement>(etat)) {
        _ongletClients.corps->setCurrentWidget(_ongletClients.chargement);
    } else if (const auto* erreur = std::get_if<ClientsErreur>(&etat)) {
        HelperScreen::afficherSnackBarErreur(this, erreur->message);
        // As for orders, the retry panel appears when no customer list has been loaded yet;
        // otherwise the last list stays in view.
        if (!_ongletClients.charge)
            _afficherErreur(_ongletClients, erreur->message, [this] { _chargerClients(false); });
        else
            _ongletClients.corps->setCurrentWidget(_ongletClients.contenu);
    } else {
        if (!_ongletClients.charge)
            _montrerClients();
        _ongletClients.corps->setCurrentWidget(_ongletClients.contenu);
    }
}

void CommandesClientsScreen::_afficherErreur(Onglet& onglet, const QString& message, std::function<void()> reessayer)
{
    // The previous panel is taken out before the new one goes in, so repeated failures do not pile
    // up panels in the stack. deleteLater puts off its destruction, since its own retry button may
    // still be handling the click.
    if (onglet.erreur) {
        onglet.corps->removeWidget(onglet.erreur);
        onglet.erreur->deleteLater();
    }
    // The panel stays in the stack after a later success, simply no longer current, until another
    // failure replaces it.
    onglet.erreur = WidgetEtatVide::erreur(message, std::move(reessayer));
    onglet.erreur->setObjectName(QStringLiteral("erreurVentes"));
    onglet.corps->addWidget(onglet.erreur);
    onglet.corps->setCurrentWidget(onglet.erreur);
}

void CommandesClientsScreen::changeEvent(QEvent* evenement)
{
    QWidget::changeEvent(evenement);
    // The label is null until the orders tab is built, and a language event can arrive before
    // that.
    if (evenement->type() == QEvent::LanguageChange && _ongletCommandes.valeur2)
        _afficherChiffreAffaires();
}

void CommandesClientsScreen::_afficherChiffreAffaires()
{
    // As the shop's own statistics: valid orders only (a canceled or unpaid one is no revenue),
    // in the shop's default currency, each order's total divided by the rate its currency had
    // against the default one when it was placed.
    double chiffre = 0.0;
    // An order of 120 at a rate of 1.2 adds 100. A rate of 0 or less cannot be used as a divisor,
    // so that order adds its total as it stands.
    for (const Commande& c : _commandes) {
        if (c.valid)
            chiffre += c.conversionRate > 0.0 ? c.totalPaidTaxIncl / c.conversionRate : c.totalPaidTaxIncl;
    }
    _ongletCommandes.valeur2->setText(FormatsVentes::montant(chiffre));
}

void CommandesClientsScreen::_montrerCommandes()
{
    // Counts the whole loaded list, invalid orders included, whereas the revenue beside it skips
    // them.
    _ongletCommandes.valeur1->setText(QString::number(_commandes.size()));
    _afficherChiffreAffaires();
    remplacerLignes(_ongletCommandes.grille, ColonnesVentes::lignesCommandes(_commandes, _statutsParId),
                    ColonnesVentes::champIdCommande);
}

void CommandesClientsScreen::_montrerClients()
{
    // The figures come from the list and not from the grid, so filtering the grid does not change
    // them.
    const auto actifs = std::count_if(_clients.cbegin(), _clients.cend(), [](const Client& c) { return c.active; });
    _ongletClients.valeur1->setText(QString::number(_clients.size()));
    _ongletClients.valeur2->setText(QString::number(actifs));
    remplacerLignes(_ongletClients.grille, ColonnesVentes::lignesClients(_clients), QStringLiteral("id_customer"));
}

void CommandesClientsScreen::_onTabChanged(int index)
{
    _boutonAjouterClient->setVisible(index == 1);
    // Loads on the first visit, and tries again on a later visit if the first load failed, since
    // `charge` turns true on success alone. A load already under way is not requested twice.
    if (index == 1 && !_ongletClients.charge && !std::holds_alternative<ClientsChargement>(_clientsBloc->etat()))
        _chargerClients(false);
}

void CommandesClientsScreen::_rechargerOngletActif(bool forcerSync)
{
    // Index 1 is the customers tab, following the order of the addTab calls in the constructor;
    // reordering the tabs means changing this and _onTabChanged.
    if (_onglets->currentIndex() == 1)
        _chargerClients(forcerSync);
    else
        _chargerCommandes(forcerSync);
}

void CommandesClientsScreen::_chargerCommandes(bool forcerSync)
{
    _commandesBloc->add(ChargerCommandes{.forcerSync = forcerSync, .idsBoutiques = idsBoutiques()});
}

void CommandesClientsScreen::_chargerClients(bool forcerSync)
{
    _clientsBloc->add(ChargerClients{.forcerSync = forcerSync, .idsBoutiques = idsBoutiques()});
}

void CommandesClientsScreen::_ouvrirDetailCommande(const EvenementLigneGrille& evenement)
{
    const std::optional<qint64> id = idDeLigneVentes(evenement, ColonnesVentes::champIdCommande);
    if (!id)
        return;
    // The event carries cell values, not the order itself, so the record is looked up in the
    // loaded list. If that list has been replaced and no longer holds the id, the double-click
    // does nothing.
    const auto trouvee = std::find_if(_commandes.cbegin(), _commandes.cend(),
                                      [&](const Commande& c) { return c.idCommande == *id; });
    if (trouvee == _commandes.cend())
        return;
    auto* page = new DetailCommandeScreen(*id, *trouvee);
    // Raised before the page is pushed and lowered when it is destroyed, so Escape belongs to the
    // child page for as long as it exists.
    _pageEnfantOuverte = true;
    // Guards the handler against running on a screen that is itself going away when the child page
    // is destroyed.
    QPointer<CommandesClientsScreen> garde(this);
    connect(page, &QObject::destroyed, this, [garde] {
        if (garde)
            garde->_pageEnfantOuverte = false;
    });
    NavigateurPages::de(this)->empiler(page);
}

void CommandesClientsScreen::_ouvrirFicheClient(const EvenementLigneGrille& evenement)
{
    const std::optional<qint64> id = idDeLigneVentes(evenement, QStringLiteral("id_customer"));
    if (!id)
        return;
    const auto trouve =
        std::find_if(_clients.cbegin(), _clients.cend(), [&](const Client& c) { return c.idClient == *id; });
    if (trouve == _clients.cend())
        return;
    auto* page = new DetailClientScreen(*id, *trouve);
    _pageEnfantOuverte = true;
    QPointer<CommandesClientsScreen> garde(this);
    connect(page, &QObject::destroyed, this, [garde] {
        if (garde)
            garde->_pageEnfantOuverte = false;
    });
    // This callback is stored in the page and is not a connection, so Qt does not cut it when the
    // screen dies; the guard check is what protects it.
    page->definirSurResultat([garde](const ResultatFicheClient& resultat) {
        if (!garde)
            return;
        // The result arrives as the page closes, before its destruction, so this screen can take
        // Escape again without waiting for the destroyed signal.
        garde->_pageEnfantOuverte = false;
        if (resultat.idSupprime) {
            // A deletion goes through the bloc, and the grid follows from the state it publishes.
            garde->_clientsBloc->add(RetirerClientDeLaListe{*resultat.idSupprime});
        } else if (resultat.client) {
            // An edited customer replaces its entry in the local copy first, so the grid and the
            // active count are right at once. The bloc is then told, so that its list agrees with
            // the one shown here.
            for (Client& c : garde->_clients) {
                if (c.idClient == resultat.client->idClient) {
                    c = *resultat.client;
                    garde->_montrerClients();
                    break;
                }
            }
            garde->_clientsBloc->add(MettreAJourClientDansLaListe{*resultat.client});
        }
    });
    NavigateurPages::de(this)->empiler(page);
}

void CommandesClientsScreen::_ajouterClient()
{
    // No customer is passed, which opens the dialog for a creation; the detail page passes one to
    // edit it.
    auto* dialogue = new DialogAjoutClient(std::nullopt, this);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<CommandesClientsScreen> garde(this);
    connect(dialogue, &DialogAjoutClient::clientCree, this, [garde] {
        // The list is read again with a forced sync, rather than adding the new customer to it
        // locally.
        if (garde)
            garde->_chargerClients(true);
    });
    dialogue->open();
}

bool CommandesClientsScreen::_gererTouches(QKeyEvent* evenement)
{
    // Auto-repeat is refused so that an Escape held down to close a child page does not go on to
    // close this one as well.
    if (evenement->key() != Qt::Key_Escape || evenement->type() != QEvent::KeyPress || evenement->isAutoRepeat())
        return false;
    // A page pushed over it takes its own Escape.
    if (_pageEnfantOuverte)
        return false;
    NavigateurPages* navigateur = NavigateurPages::de(this);
    // Without a navigator the page stands on its own and may take the key; with one it must be the
    // page on top.
    if (navigateur && navigateur->pageCourante() != this)
        return false;
    // Closing starts once. A further Escape while the page is leaving is still reported as
    // handled, so it does not fall through to something else.
    if (!_fermeture) {
        _fermeture = true;
        // When the navigator does not close the page, the widget closes itself.
        if (!NavigateurPages::fermer(this))
            close();
    }
    return true;
}
