/*
 * Builds the menu, the stacked pages and the status bar, then moves between sections through one
 * path, _changerSection, which notifies the pages, records the section, and updates the stack and
 * the menu. Menu choices and the two navigation callbacks both go through it; the callbacks then
 * wait before they hand their request to the products page. Stack positions and the _poignees
 * array are both indexed by the numeric value of SectionMenu, so its order and values must stay in
 * step with them.
 */
#include "presentation/screens/accueil_screen.h"

#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/attributs_bloc.h"
#include "presentation/blocs/caracteristiques_bloc.h"
#include "presentation/blocs/categorie_bloc.h"
#include "presentation/blocs/configuration_bloc.h"
#include "presentation/blocs/fournisseurs_bloc.h"
#include "presentation/blocs/marques_bloc.h"
#include "presentation/blocs/produits_bloc.h"
#include "presentation/blocs/serveur_bloc.h"
#include "presentation/screens/categories/categories_screen.h"
#include "presentation/screens/attributs_caracteristiques/attributs_screen.h"
#include "presentation/screens/attributs_caracteristiques/caracteristiques_screen.h"
#include "presentation/screens/configuration/ecran_configuration.h"
#include "presentation/screens/contrat_page.h"
#include "presentation/screens/liste_attente_screen.h"
#include "presentation/screens/marques_fournisseurs/fournisseurs_screen.h"
#include "presentation/screens/marques_fournisseurs/marques_screen.h"
#include "presentation/screens/page_provisoire.h"
#include "presentation/screens/produits/produits_screen.h"
#include "presentation/screens/serveurs_screen.h"
#include "presentation/widgets/core/barre_statut.h"
#include "presentation/widgets/menu/menu_horizontal.h"
#include "services/data_management/service_produits.h"
#include "services/utils/rechargement_images.h"
#include "services/utils/service_debug.h"
#include "services/utils/service_navigation.h"

#include <QCoro/QCoroTimer>
#include <QEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString sourceAccueilScreen = QStringLiteral("AccueilScreen");

// The pages the home screen deactivates, in this order, when another section is chosen.
constexpr std::array pagesEntitesAccueil{SectionMenu::marques,  SectionMenu::fournisseurs, SectionMenu::categories,
                                         SectionMenu::produits, SectionMenu::attributs,    SectionMenu::caracteristiques};

// True for the sections whose page is kept in _poignees and driven through ContratPage. The two
// left out are built directly by _construirePage, which stores no handle for them.
bool aUnePoigneeAccueil(SectionMenu section)
{
    return section != SectionMenu::serveurs && section != SectionMenu::listeAttente;
}

// The settings page with its own state holder; the products page with its own product and
// category holders beside the shared ones; the brand and supplier pages on the shared holders;
// the other entity pages until their screens exist.
QWidget* construirePageAccueilParDefaut(SectionMenu section, const std::shared_ptr<ServeurBloc>& serveurBloc, QWidget* parent)
{
    if (section == SectionMenu::configuration)
        return new EcranConfiguration(obtenirInstance<ConfigurationBloc>(), parent);
    if (section == SectionMenu::produits)
        return new ProduitsScreen(ProduitsScreen::Blocs{
            .produits = std::make_shared<ProduitsBloc>(obtenirInstance<ServiceProduits>()),
            .categories = obtenirInstance<CategorieBloc>(),
            .marques = obtenirInstance<MarquesBloc>(),
            .fournisseurs = obtenirInstance<FournisseursBloc>(),
            .attributs = obtenirInstance<AttributsBloc>(),
            .caracteristiques = obtenirInstance<CaracteristiquesBloc>(),
            .serveur = serveurBloc},
            parent);
    if (section == SectionMenu::categories)
        return new CategoriesScreen(obtenirInstance<CategorieBloc>(), parent);
    if (section == SectionMenu::marques)
        return new MarquesScreen(obtenirInstance<MarquesBloc>(), parent);
    if (section == SectionMenu::fournisseurs)
        return new FournisseursScreen(obtenirInstance<FournisseursBloc>(), parent);
    if (section == SectionMenu::attributs)
        return new AttributsScreen(obtenirInstance<AttributsBloc>(), parent);
    if (section == SectionMenu::caracteristiques)
        return new CaracteristiquesScreen(obtenirInstance<CaracteristiquesBloc>(), parent);
    // Fallback for a section without a branch above.
    return new PageProvisoire(section, parent);
}

} // namespace

// Delegates with a factory that holds its own copy of the holder, since _fabrique outlives this
// call and the products page needs the holder. The holder is copied, not moved, because the order
// in which the arguments are evaluated is not fixed.
AccueilScreen::AccueilScreen(std::shared_ptr<ServeurBloc> serveurBloc, QWidget* parent)
    : AccueilScreen(
          serveurBloc,
          [serveurBloc](SectionMenu section, QWidget* parent) {
              return construirePageAccueilParDefaut(section, serveurBloc, parent);
          },
          attenteNavigationParDefaut, parent)
{
}

AccueilScreen::AccueilScreen(std::shared_ptr<ServeurBloc> serveurBloc, FabriquePage fabrique,
                             std::chrono::milliseconds attenteNavigation, QWidget* parent)
    : QWidget(parent),
      _serveurBloc(std::move(serveurBloc)),
      _debug(obtenirInstance<ServiceDebug>()),
      _fabrique(std::move(fabrique)),
      _attenteNavigation(attenteNavigation),
      _langueConstruction(Traductions::instance().langueActuelle()),
      _colonne(new QVBoxLayout(this)),
      _menu(new MenuHorizontal(_section, [this](SectionMenu section) { _changerSection(section); })),
      _pile(new QStackedWidget)
{
    _colonne->setContentsMargins(0, 0, 0, 0);
    _colonne->setSpacing(0);
    _colonne->addWidget(_menu);
    // The stretch of 1 gives the pages all the spare height; the menu and the band keep their own.
    _colonne->addWidget(_pile, 1);
    // Needs _pile, _fabrique and _langueConstruction, which the initialiser list has already set.
    _construirePages();
    _bandeInferieure = _construireBarreStatut();
    _colonne->addWidget(_bandeInferieure);
    // No notification for the first section: the servers page loads its list by itself.
    _pile->setCurrentIndex(static_cast<int>(_section));
    _enregistrerCallbackNavigationProduit();
    _enregistrerCallbackNavigationCategorie();
}

void AccueilScreen::_construirePages()
{
    // A page is later found by casting its section to int, so the pages must be added in the
    // numeric order of the enumeration, from zero and without gaps.
    for (const SectionMenu section : valeursEnum<SectionMenu>())
        _pile->addWidget(_construirePage(section));
}

QWidget* AccueilScreen::_construirePage(SectionMenu section)
{
    QWidget* page = nullptr;
    switch (section) {
    case SectionMenu::serveurs:
        page = new ServeursScreen(_serveurBloc, _pile);
        break;
    case SectionMenu::listeAttente:
        page = new EcranListeAttente(_pile);
        break;
    default:
        page = _fabrique(section, _pile);
        // A QPointer, so the entry turns null by itself if the page is deleted. A section whose
        // value is 9 or more would make at() throw.
        _poignees.at(static_cast<std::size_t>(section)) = page;
        break;
    }
    // The name carries the language the page was built in; a page that is not rebuilt keeps its
    // first one after a language change.
    page->setObjectName(nomValeur(section) + QLatin1Char('_') + _langueConstruction);
    return page;
}

BarreStatut* AccueilScreen::_construireBarreStatut()
{
    // Built anew at each language change: the new bar runs its own first check.
    auto* barre = new BarreStatut(_serveurBloc);
    barre->setObjectName(QStringLiteral("barre_statut_") + _langueConstruction);
    return barre;
}

QWidget* AccueilScreen::pageActuelle() const
{
    return _pile->currentWidget();
}

void AccueilScreen::changeEvent(QEvent* evenement)
{
    if (evenement->type() == QEvent::LanguageChange)
        _reconstruireApresChangementLangue();
    QWidget::changeEvent(evenement);
}

void AccueilScreen::_reconstruireApresChangementLangue()
{
    // The event also comes for reasons other than our language (a translator installed).
    const QString langue = Traductions::instance().langueActuelle();
    if (langue == _langueConstruction)
        return;
    // Recorded before the rebuild, because the new pages and the new bar put this code in their
    // object names.
    _langueConstruction = langue;
    _remplacerPage(SectionMenu::serveurs);
    _remplacerPage(SectionMenu::listeAttente);
    BarreStatut* barre = _construireBarreStatut();
    // The focus stays with the user (on the language selector when the arrows chose it).
    barre->laisserLeFocus();
    // replaceWidget puts the new bar in the old one's place and hands back the old layout item,
    // which the caller must delete. The old widget is not deleted with it, hence the next line.
    delete _colonne->replaceWidget(_bandeInferieure, barre);
    delete _bandeInferieure;
    _bandeInferieure = barre;
}

// Inserts the new page at the old one's position, which pushes the old one up by one, then removes
// the old one so that the later pages return to their numbers. With the page at 0, the new one
// takes 0, the old one goes to 1, and its removal brings the next page back to 1.
void AccueilScreen::_remplacerPage(SectionMenu section)
{
    const int position = static_cast<int>(section);
    QWidget* ancienne = _pile->widget(position);
    _pile->insertWidget(position, _construirePage(section));
    _pile->removeWidget(ancienne);
    // removeWidget only takes the page off the stack; it does not delete it.
    delete ancienne;
    // Inserting and removing pages can shift the stack's current index, so it is set again from
    // _section.
    _pile->setCurrentIndex(static_cast<int>(_section));
}

void AccueilScreen::_changerSection(SectionMenu section)
{
    // Logged first, while _section still holds the section being left.
    _debug->debug(traduire(QStringLiteral("logs_debug.changement_section"),
                           {{QStringLiteral("ancienne"), texteEnum(_section)}, {QStringLiteral("nouvelle"), texteEnum(section)}}),
                  sourceAccueilScreen);
    // The pages hear of it before the stack shows the chosen one.
    _notifierPageActive(section);
    _section = section;
    _pile->setCurrentIndex(static_cast<int>(section));
    // A navigation callback changes the section without going through the menu, so the menu has to
    // be told.
    _menu->definirSectionActuelle(section);
    forcerRechargementToutesImagesProduits();
}

// Choosing a section already shown is not filtered out: its page is told again that it becomes
// visible. The settings page is told when it is chosen but is not among the pages deactivated
// here, and the waiting list hears nothing because _contrat gives null for it.
void AccueilScreen::_notifierPageActive(SectionMenu section)
{
    _desactiverAutresPages(section);
    if (section == SectionMenu::serveurs) {
        _serveurBloc->add(ChargerListeServeurs{.silencieux = true});
        return;
    }
    if (ContratPage* page = _contrat(section))
        page->onPageDevientVisible();
}

void AccueilScreen::_desactiverAutresPages(SectionMenu section)
{
    for (const SectionMenu autre : pagesEntitesAccueil) {
        if (autre == section)
            continue;
        if (ContratPage* page = _contrat(autre))
            page->desactiverPage();
    }
}

ContratPage* AccueilScreen::_contrat(SectionMenu section) const
{
    if (!aUnePoigneeAccueil(section))
        return nullptr;
    // The cast goes from the widget to its contract, and gives null for a deleted page as for one
    // that does not implement ContratPage.
    return dynamic_cast<ContratPage*>(_poignees.at(static_cast<std::size_t>(section)).data());
}

// The callback is kept by a service that may outlive the screen, so it captures a QPointer instead
// of a bare pointer.
void AccueilScreen::_enregistrerCallbackNavigationProduit()
{
    ServiceNavigationProduit::instance().definirCallback(
        [ecran = QPointer<AccueilScreen>(this)](qint64 idProduit, std::optional<qint64> idCategorieDefaut) {
            return _naviguerVersProduit(ecran, idProduit, idCategorieDefaut);
        });
}

void AccueilScreen::_enregistrerCallbackNavigationCategorie()
{
    ServiceNavigationCategorie::instance().definirCallback(
        [ecran = QPointer<AccueilScreen>(this)](qint64 idCategorie) { return _naviguerVersCategorie(ecran, idCategorie); });
}

// Static, with its arguments held by value, so the coroutine itself does not rely on the screen
// staying alive. The guard is tested before the first use and again after the wait, during which
// the screen may have been destroyed.
QCoro::Task<> AccueilScreen::_naviguerVersProduit(QPointer<AccueilScreen> ecran, qint64 idProduit,
                                                  std::optional<qint64> idCategorieDefaut)
{
    if (!ecran)
        co_return;
    ecran->_changerSection(SectionMenu::produits);
    // Lets the products page show and handle its becoming visible first.
    co_await QCoro::sleepFor(ecran->_attenteNavigation);
    if (!ecran)
        co_return;
    if (ContratPage* page = ecran->_contrat(SectionMenu::produits))
        co_await page->naviguerVersProduit(idProduit, idCategorieDefaut);
}

// Follows the same steps as the product request. A category is also shown on the products page, so
// the section chosen is that one and not the categories section.
QCoro::Task<> AccueilScreen::_naviguerVersCategorie(QPointer<AccueilScreen> ecran, qint64 idCategorie)
{
    if (!ecran)
        co_return;
    ecran->_changerSection(SectionMenu::produits);
    co_await QCoro::sleepFor(ecran->_attenteNavigation);
    if (!ecran)
        co_return;
    if (ContratPage* page = ecran->_contrat(SectionMenu::produits))
        co_await page->naviguerVersCategorie(idCategorie);
}
