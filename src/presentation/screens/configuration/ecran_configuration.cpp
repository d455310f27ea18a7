/*
 * Drives a tabbed settings page from a bloc. Showing a tab adds a load event; the answer comes
 * back through _surEtat, which copies the lists into members and rebuilds the data tabs from them.
 * Loads other than the first display of the shops pass through _demarrerAvecFeedback, and the
 * feedback service's state feeds the progress card. _chargementsDemandes links the two halves: it
 * is set when a load is asked and cleared by the answer, so that an error reaches the tabs that
 * waited for it. Asynchronous steps hold the page by QPointer, since it may be destroyed before
 * they resume.
 */
#include "presentation/screens/configuration/ecran_configuration.h"

#include "config/exceptions.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/screens/configuration_methodes_screen.h"
#include "presentation/widgets/feedback/barre_progression_sync.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/pictogrammes.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/feedback/gestionnaire_feedback_synchronisation.h"
#include "services/utils/service_debug.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor couleurEnTeteConfiguration(0xFF1565C0);

QVariantMap etapeConfiguration(int pourcentage, const QString& cle, Pictogramme icone)
{
    // The text is translated now, so a step list keeps the language it was built in. The icon
    // travels as an int because the map holds plain QVariant values.
    return {{QStringLiteral("pourcentage"), pourcentage},
            {QStringLiteral("message"), traduire(cle)},
            {QStringLiteral("icone"), static_cast<int>(icone)}};
}

// Per tab: its middle step, title, synchronisation type and tab label.
struct DescriptionOngletConfiguration {
    // The two keys are translation keys, not texts: _chargerOuSynchroniser translates them at each
    // start, so a language change needs no update here.
    const char* cleEtape;
    Pictogramme icone;
    const char* cleTitre;
    TypeSynchronisation type;
};

// The entries follow the order of the Onglet enum, which serves as the index. Only the data tabs,
// 0 to 5, have one: at() throws std::out_of_range for the methods tab, 6.
const DescriptionOngletConfiguration& descriptionOngletConfiguration(int index)
{
    static const std::array<DescriptionOngletConfiguration, 6> descriptions{{
        {"commun.langues", Pictogramme::langue, "dialogs.chargement_langues", TypeSynchronisation::langues},
        {"commun.taxes", Pictogramme::pourcentage, "messages_synchronisation.chargement_taxes", TypeSynchronisation::taxes},
        {"sync_etapes.types_images", Pictogramme::image, "messages_synchronisation.chargement_types_images",
         TypeSynchronisation::typesImages},
        {"commun.colonnes.boutiques", Pictogramme::boutique, "messages_synchronisation.chargement_boutiques",
         TypeSynchronisation::boutiques},
        {"commun.adresses", Pictogramme::localisation, "messages_synchronisation.chargement_adresses",
         TypeSynchronisation::adresses},
        {"sync_etapes.pays", Pictogramme::globe, "messages_synchronisation.chargement_pays", TypeSynchronisation::pays},
    }};
    return descriptions.at(static_cast<std::size_t>(index));
}

// The event of a tab's load; the shops' first load has no callback.
ConfigurationEvent evenementOngletConfiguration(int index, bool forcer, RappelProgression rappel)
{
    // The cases repeat the order of the Onglet enum and must change with it. The default stands
    // for the countries, index 5, so callers must pass a data tab's index.
    switch (index) {
    case 0: return ChargerLangues{forcer, std::move(rappel)};
    case 1: return ChargerGroupesTaxes{forcer, std::move(rappel)};
    case 2: return ChargerTypesImages{forcer, std::move(rappel)};
    case 3: return ChargerBoutiques{forcer, std::move(rappel)};
    case 4: return ChargerAdresses{forcer, std::move(rappel)};
    default: return ChargerPays{forcer, std::move(rappel)};
    }
}

} // namespace

// Builds the whole page without loading anything: the first load waits for onPageDevientVisible.
// The order matters, since the header needs the layout of its container, and the labels and tab
// contents need the widgets created before them.
EcranConfiguration::EcranConfiguration(std::shared_ptr<ConfigurationBloc> bloc, QWidget* parent)
    : QWidget(parent),
      _bloc(std::move(bloc)),
      _configuration(obtenirInstance<GestionnaireConfiguration>()),
      _gererServeurs(obtenirInstance<GestionnaireServeurs>()),
      _debug(obtenirInstance<ServiceDebug>()),
      _serviceFeedback(std::make_unique<GestionnaireFeedbackSynchronisation>()),
      _nomServeurVu(std::make_shared<ValeurObservable<std::optional<QString>>>(std::nullopt)),
      _idLangueVue(std::make_shared<ValeurObservable<std::optional<qint64>>>(std::nullopt)),
      _compteurCacheVu(std::make_shared<ValeurObservable<int>>(0))
{
    // The four entities are present from the start with no type, until a load brings a map that is
    // not empty.
    _meilleursTypesParEntite = {{QStringLiteral("categories"), std::nullopt},
                                {QStringLiteral("produits"), std::nullopt},
                                {QStringLiteral("marques"), std::nullopt},
                                {QStringLiteral("fournisseurs"), std::nullopt}};
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    _pile = new QStackedWidget(this);
    colonne->addWidget(_pile);

    auto* contenu = new QWidget(_pile);
    auto* colonneContenu = new QVBoxLayout(contenu);
    colonneContenu->setContentsMargins(0, 0, 0, 0);
    colonneContenu->setSpacing(0);
    _construireEnTete(contenu);
    _onglets = new QTabWidget(contenu);
    _onglets->setObjectName(QStringLiteral("ongletsConfiguration"));
    // These hosts stay for the life of the page; _reconstruireOnglets only replaces what is inside
    // them. The tab texts are left empty for _traduireLibelles to fill.
    for (int i = 0; i < methodes; ++i) {
        auto* hote = new QWidget;
        auto* disposition = new QVBoxLayout(hote);
        disposition->setContentsMargins(0, 0, 0, 0);
        _hotesOnglets.at(static_cast<std::size_t>(i)) = hote;
        _onglets->addTab(hote, QString());
    }
    // Added after the six hosts, this tab gets index 6, the value of methodes.
    _ongletMethodes = new EcranConfigurationMethodes;
    _onglets->addTab(_ongletMethodes, QString());
    colonneContenu->addWidget(_onglets, 1);
    // The content must be the first page of the stack: _surEtat returns to it by index 0.
    _pile->addWidget(contenu);

    // The card starts from the service's current state; later changes reach it through the
    // notifier connected below.
    const EtatSynchronisation etat = _serviceFeedback->etatActuel();
    _carteProgression = new BarreProgressionSync(etat.pourcentage, etat.message, etat.titre, etat.etapesVisuelles,
                                                 etat.progressionEtapes, _pile);
    _pile->addWidget(_carteProgression);
    QObject::connect(&_serviceFeedback->notifierEtat, &SignalValeurObservable::valeurChangee, this,
                     [this] { _actualiserCarteProgression(); });

    _traduireLibelles();
    _reconstruireOnglets();
    // Connected only now because QTabWidget already emits currentChanged when its first tab is
    // added, which would start a load during construction.
    connect(_onglets, &QTabWidget::currentChanged, this, &EcranConfiguration::_gererChangementOnglet);
    _bloc->ecouter(this, [this](const ConfigurationState& etat) { _surEtat(etat); });
    _ecouterChangementsDepuisSelecteurs();
}

EcranConfiguration::~EcranConfiguration()
{
    // The tab controller and the subscriptions end with the widgets; the feedback stops here.
    _serviceFeedback->dispose();
}

EcranConfigurationMethodes* EcranConfiguration::ongletMethodes() const
{
    return _ongletMethodes;
}

// Part of the page contract, but this page has no product to open, so the coroutine ends without
// doing anything.
QCoro::Task<> EcranConfiguration::naviguerVersProduit(qint64, std::optional<qint64>)
{
    co_return;
}

QCoro::Task<> EcranConfiguration::naviguerVersCategorie(qint64)
{
    co_return;
}

// Adds the band to the layout contenu already has, so that layout must exist. It is called before
// the tabs are added, which puts the band above them.
void EcranConfiguration::_construireEnTete(QWidget* contenu)
{
    auto* bande = new QWidget(contenu);
    auto* rangee = new QHBoxLayout(bande);
    rangee->setContentsMargins(16, 8, 16, 8);
    auto* icone = new QLabel(bande);
    icone->setPixmap(Pictogrammes::icone(Pictogramme::parametres, couleurEnTeteConfiguration).pixmap(26, 26));
    rangee->addWidget(icone);
    _titre = new QLabel(bande);
    QFont police = _titre->font();
    police.setPixelSize(22);
    police.setBold(true);
    _titre->setFont(police);
    _titre->setStyleSheet(QStringLiteral("color: %1;").arg(couleurEnTeteConfiguration.name()));
    rangee->addWidget(_titre);
    rangee->addStretch(1);
    _boutonSynchroniserTout = new QToolButton(bande);
    _boutonSynchroniserTout->setObjectName(QStringLiteral("boutonSynchroniserTout"));
    _boutonSynchroniserTout->setIcon(Pictogrammes::icone(Pictogramme::synchronisation, couleurEnTeteConfiguration));
    _boutonSynchroniserTout->setIconSize(QSize(24, 24));
    connect(_boutonSynchroniserTout, &QToolButton::clicked, this, [this] { _synchroniserConfiguration(); });
    rangee->addWidget(_boutonSynchroniserTout);
    contenu->layout()->addWidget(bande);
}

// Sets every text of the header and the tab bar, at construction and again at each language
// change. The icons are set along with the texts, from the same table.
void EcranConfiguration::_traduireLibelles()
{
    _titre->setText(traduire(QStringLiteral("commun.configuration")));
    const QString infobulle = traduire(QStringLiteral("configuration.synchroniser_tout"));
    _boutonSynchroniserTout->setToolTip(infobulle);
    _boutonSynchroniserTout->setAccessibleName(infobulle);
    const QColor couleur = couleurEnTeteConfiguration;
    struct Libelle {
        const char* cle;
        Pictogramme icone;
    };
    // One entry per tab in the order of the Onglet enum, the methods tab included. A null key
    // marks the one label that is not translated.
    static const std::array<Libelle, nombreOnglets> libelles{{{"commun.langues", Pictogramme::langue},
                                                              {nullptr, Pictogramme::pourcentage},
                                                              {"commun.images", Pictogramme::image},
                                                              {"commun.colonnes.boutiques", Pictogramme::boutique},
                                                              {"commun.adresses", Pictogramme::localisation},
                                                              {"commun.colonnes.pays", Pictogramme::globe},
                                                              {"configuration.onglet_methodes", Pictogramme::parametres}}};
    for (int i = 0; i < nombreOnglets; ++i) {
        const Libelle& l = libelles.at(static_cast<std::size_t>(i));
        // "Taxes" reads the same in every language the application speaks.
        _onglets->setTabText(i, l.cle ? traduire(QString::fromLatin1(l.cle)) : QStringLiteral("Taxes"));
        _onglets->setTabIcon(i, Pictogrammes::icone(l.icone, couleur));
    }
}

void EcranConfiguration::changeEvent(QEvent* evenement)
{
    // _titre is null until the header is built, and _traduireLibelles would dereference it. The
    // data tabs are rebuilt too, so that their contents are made again under the new language.
    if (evenement->type() == QEvent::LanguageChange && _titre) {
        _traduireLibelles();
        _reconstruireOnglets();
    }
    QWidget::changeEvent(evenement);
}

// The first visit schedules the load of the current tab. Every visit, the first included, also
// reloads the methods tab and checks whether the server context calls for a reload.
void EcranConfiguration::onPageDevientVisible()
{
    if (!_dejaVisitee) {
        _dejaVisitee = true;
        // The home screen tells the page before its stack shows it: the load starts once it is
        // shown, so that what it reports (no server) reaches the screen.
        QPointer<EcranConfiguration> moi(this);
        QTimer::singleShot(0, this, [moi] {
            if (moi)
                moi->_chargerOngletActuel();
        });
    }
    if (_ongletMethodes)
        _ongletMethodes->rechargerDonnees();
    _verifierServeurSiNecessaire();
}

// Loads a data tab the first time it is shown. The index is -1 when no tab is current, and the
// methods tab has no load here, so both are left out before the flag is read.
void EcranConfiguration::_gererChangementOnglet(int index)
{
    if (index < 0 || index >= methodes || _ongletsCharges.at(static_cast<std::size_t>(index)))
        return;
    // The flag is set when the load is asked, not when it answers, so leaving and returning during
    // a load does not ask twice.
    _ongletsCharges.at(static_cast<std::size_t>(index)) = true;
    _lancerChargement(index);
}

// Unlike _gererChangementOnglet, this loads the current tab even if its flag is already set. It
// serves the first visit and the reload after a server check.
void EcranConfiguration::_chargerOngletActuel()
{
    const int index = _onglets ? _onglets->currentIndex() : 0;
    // The array has seven entries, one more than the data tabs, so the methods tab's index fits as
    // well.
    _ongletsCharges.at(static_cast<std::size_t>(index)) = true;
    if (index == methodes) {
        if (_ongletMethodes)
            _ongletMethodes->rechargerDonnees();
        return;
    }
    _lancerChargement(index);
}

void EcranConfiguration::_lancerChargement(int index)
{
    if (index == boutiques) {
        // The shops come from the local store without a server: no check, no feedback.
        _chargementsDemandes.at(boutiques) = true;
        _bloc->add(ChargerBoutiques{false, {}});
        return;
    }
    _chargerOuSynchroniser(index, false);
}

// Runs one tab's load with the progress feedback. A first display passes forcer as false; the
// value travels unchanged into the bloc event.
void EcranConfiguration::_chargerOuSynchroniser(int index, bool forcer)
{
    const DescriptionOngletConfiguration& d = descriptionOngletConfiguration(index);
    QPointer<EcranConfiguration> moi(this);
    // The coroutine is detached, so nobody waits for it and the page may be gone when the action
    // runs; hence the guard inside. The mark is set in the action, just before the event, so a
    // start that fails earlier leaves no tab waiting for an answer.
    demarrerDetache(_demarrerAvecFeedback(
        [moi, index, forcer] {
            if (!moi)
                return;
            moi->_chargementsDemandes.at(static_cast<std::size_t>(index)) = true;
            moi->_bloc->add(evenementOngletConfiguration(index, forcer, moi->_rappelProgression()));
        },
        _etapesOnglet(QString::fromLatin1(d.cleEtape), d.icone), traduire(QString::fromLatin1(d.cleTitre)), d.type));
}

// Asks for all the settings in one forced event instead of one event per tab.
void EcranConfiguration::_synchroniserConfiguration()
{
    QPointer<EcranConfiguration> moi(this);
    demarrerDetache(_demarrerAvecFeedback(
        [moi] {
            // The screen read once: the compiler takes each read of the guard for a possible null.
            EcranConfiguration* ecran = moi.data();
            if (!ecran)
                return;
            // One answer serves all six data tabs, so each is marked: a failure shows its message
            // in all of them, and a success clears their old errors.
            ecran->_chargementsDemandes.fill(true);
            ecran->_bloc->add(ChargerDonneesConfiguration{true, ecran->_rappelProgression()});
        },
        _obtenirEtapesVisuellesConfiguration(), traduire(QStringLiteral("messages_synchronisation.chargement_configuration")),
        TypeSynchronisation::configuration));
}

// Starts the feedback and the action together and reports a failure to start. The action only adds
// an event to the bloc; the outcome of the load itself arrives in _surEtat, which ends a feedback
// still running.
QCoro::Task<> EcranConfiguration::_demarrerAvecFeedback(std::function<void()> action, QList<QVariantMap> etapes,
                                                        QString titre, TypeSynchronisation type)
{
    // A reload that brought the same lists published no state and so left the feedback running;
    // a running feedback would ignore the new start. A full load still running keeps its own.
    if (_serviceFeedback->etatActuel().estEnCours && !std::holds_alternative<ConfigurationChargement>(_bloc->etat()))
        _serviceFeedback->terminerAvecSucces();
    QPointer<EcranConfiguration> moi(this);
    // Wraps the plain action as the coroutine the helper expects. It captures a copy of the
    // action, and skips it when the page has gone in the meantime.
    const std::function<QCoro::Task<>()> chargement = [moi, action]() -> QCoro::Task<> {
        if (moi)
            action();
        co_return;
    };
    // The exception is kept so that it can be reported after the try block, once the guard has
    // shown that the page still exists.
    std::exception_ptr echec;
    try {
        co_await HelperScreen::demarrerSynchronisationAvecFeedback(chargement, this, std::move(etapes), *_gererServeurs,
                                                                   *_serviceFeedback, std::move(titre), type);
    } catch (...) {
        echec = std::current_exception();
    }
    // The page may have been destroyed during the await. The members and this must not be touched
    // past this point without the test.
    if (!echec || !moi)
        co_return;
    const QString message = traduire(QStringLiteral("erreurs.erreur_synchronisation"),
                                     {{QStringLiteral("details"), texteErreur(echec)}});
    _debug->erreur(message, QStringLiteral("ConfigurationScreen"), std::nullopt, texteErreur(echec));
    HelperScreen::afficherSnackBarErreur(this, message);
}

// Builds the callback a load uses to report its progress. It receives the percentage first,
// whereas mettreAJourProgression takes the step's text first.
RappelProgression EcranConfiguration::_rappelProgression()
{
    QPointer<EcranConfiguration> moi(this);
    return [moi](int pourcentage, const QString& etape) {
        // Progress that arrives once the feedback has ended is dropped, so it cannot alter a
        // finished state.
        if (moi && moi->_serviceFeedback->etatActuel().estEnCours)
            moi->_serviceFeedback->mettreAJourProgression(etape, pourcentage);
    };
}

// The steps sit at 0, 50, 75 and 100 percent; only the one at 50 depends on the tab, for example
// "commun.taxes" with its percent icon for the taxes.
QList<QVariantMap> EcranConfiguration::_etapesOnglet(const QString& cleEtape, Pictogramme icone)
{
    return {etapeConfiguration(0, QStringLiteral("sync_etapes.connexion"), Pictogramme::wifi),
            etapeConfiguration(50, cleEtape, icone),
            etapeConfiguration(75, QStringLiteral("sync_etapes.sauvegarde"), Pictogramme::sauvegarder),
            etapeConfiguration(100, QStringLiteral("sync_etapes.termine"), Pictogramme::succes)};
}

// The steps of the full synchronisation. They differ from a tab's in the second one, placed at 33
// percent and worded for the data as a whole.
QList<QVariantMap> EcranConfiguration::_obtenirEtapesVisuellesConfiguration()
{
    return {etapeConfiguration(0, QStringLiteral("sync_etapes.connexion"), Pictogramme::wifi),
            etapeConfiguration(33, QStringLiteral("sync_etapes.donnees"), Pictogramme::nuageTelechargement),
            etapeConfiguration(75, QStringLiteral("sync_etapes.sauvegarde"), Pictogramme::sauvegarder),
            etapeConfiguration(100, QStringLiteral("sync_etapes.termine"), Pictogramme::succes)};
}

// The helper receives what the last check saw, to compare with the present. The bool it passes to
// the callback is ignored, because any reason leads to the same reload.
void EcranConfiguration::_verifierServeurSiNecessaire()
{
    // Without the shop counter: a change of the selected shop alone does not reload the settings.
    HelperScreen::verifierPageSiNecessaire({_compteurCacheVu, _idLangueVue, _nomServeurVu, nullptr}, this,
                                          &_verificationEnCours, [this](bool) { _rechargerApresVerification(); });
}

void EcranConfiguration::_rechargerApresVerification()
{
    // Whatever the reason, the loads stay unforced; the methods tab keeps its flag.
    for (int i = 0; i < methodes; ++i)
        _ongletsCharges.at(static_cast<std::size_t>(i)) = false;
    // The flags are cleared first, since this call sets the current one again. With the taxes
    // shown, tab 1 loads now and tabs 0 and 2 to 5 load when they are next opened.
    _chargerOngletActuel();
}

// Follows the choices of language, shop and tax group announced by the configuration service. A
// choice is skipped while its list is empty, as there is no row to mark yet, and also when it is
// already the current one, which spares a rebuild.
void EcranConfiguration::_ecouterChangementsDepuisSelecteurs()
{
    connect(_configuration.get(), &GestionnaireConfiguration::changementLangueStream, this, [this](const Langue& langue) {
        if (_langues.isEmpty() || _idLangueSelectionnee == langue.idLangue)
            return;
        _idLangueSelectionnee = langue.idLangue;
        _reconstruire();
    });
    connect(_configuration.get(), &GestionnaireConfiguration::changementBoutiqueStream, this, [this](int idBoutique) {
        // The signal carries a plain int in which 0 stands for no shop, so 0 becomes an empty
        // optional before the comparison.
        const std::optional<qint64> id = idBoutique == 0 ? std::nullopt : std::optional<qint64>(idBoutique);
        if (_boutiques.isEmpty() || _idBoutiqueSelectionnee == id)
            return;
        _idBoutiqueSelectionnee = id;
        _reconstruire();
    });
    connect(_configuration.get(), &GestionnaireConfiguration::changementTaxeStream, this,
            [this](std::optional<int> idGroupe) {
                // Widened from int to qint64 with the empty case kept, to match the type of the
                // member it is compared with.
                const std::optional<qint64> id = idGroupe ? std::optional<qint64>(*idGroupe) : std::nullopt;
                if (_groupesTaxes.isEmpty() || _idGroupeTaxeParDefaut == id)
                    return;
                _idGroupeTaxeParDefaut = id;
                _reconstruire();
            });
}

// Receives each state of the bloc. Loading shows the progress card; any other state brings the
// tabs back, and then an error or a loaded state settles the waiting tabs and ends the feedback.
void EcranConfiguration::_surEtat(const ConfigurationState& etat)
{
    if (std::holds_alternative<ConfigurationChargement>(etat)) {
        _serviceFeedback->mettreAJourProgression(traduire(QStringLiteral("messages_synchronisation.chargement_configuration")),
                                                 50);
        _pile->setCurrentWidget(_carteProgression);
        return;
    }
    _pile->setCurrentIndex(0);
    if (const auto* erreur = std::get_if<ConfigurationErreur>(&etat)) {
        // The first display of the shops runs without feedback, so there may be nothing to end.
        if (_serviceFeedback->etatActuel().estEnCours)
            _serviceFeedback->terminerAvecErreur(erreur->message);
        HelperScreen::afficherSnackBarErreur(this, erreur->message);
        // The tabs that waited for it show the failure rather than an empty list.
        bool attendue = false;
        for (std::size_t i = 0; i < _chargementsDemandes.size(); ++i) {
            // std::exchange reads the mark and clears it in one step. If languages and taxes were
            // waiting, entries 0 and 1 take the message and the other four keep what they had.
            if (std::exchange(_chargementsDemandes.at(i), false)) {
                _erreursOnglets.at(i) = erreur->message;
                attendue = true;
            }
        }
        // When no tab was waiting, no stored message has changed, so the notice above is enough
        // and the tabs are not rebuilt.
        if (attendue)
            _reconstruire();
        return;
    }
    if (const auto* chargee = std::get_if<ConfigurationChargee>(&etat)) {
        // Only the tabs that had asked lose their old error; a message in another tab stays until
        // a load of that tab succeeds.
        for (std::size_t i = 0; i < _chargementsDemandes.size(); ++i) {
            if (std::exchange(_chargementsDemandes.at(i), false))
                _erreursOnglets.at(i).reset();
        }
        if (_serviceFeedback->etatActuel().estEnCours)
            _serviceFeedback->terminerAvecSucces(traduire(QStringLiteral("messages_synchronisation.synchronisation_terminee")));
        _appliquerChargee(*chargee);
    }
}

// Merges a loaded state into the page's copies. Each list is tested by itself, so a state that
// carries only languages replaces the languages and leaves the taxes, countries and others as they
// were.
void EcranConfiguration::_appliquerChargee(const ConfigurationChargee& c)
{
    if (!c.langues.isEmpty())
        _langues = c.langues;
    if (!c.typesImages.isEmpty())
        _typesImages = c.typesImages;
    if (!c.adresses.isEmpty())
        _adresses = c.adresses;
    if (!c.pays.isEmpty())
        _pays = c.pays;
    if (!c.groupesTaxes.isEmpty())
        _groupesTaxes = c.groupesTaxes;
    if (!c.meilleursTypesParEntite.isEmpty())
        _meilleursTypesParEntite = c.meilleursTypesParEntite;
    if (!c.shops.isEmpty()) {
        _boutiques = c.shops;
        // The selection is worked out again from the new list: if the stored shop is 3 and the
        // list holds only 1 and 2, none stays selected.
        _idBoutiqueSelectionnee.reset();
        if (const std::optional<Boutique> choisie = _configuration->lireBoutiqueSelectionnee())
            for (const Boutique& b : _boutiques)
                if (b.idShop == choisie->idShop)
                    _idBoutiqueSelectionnee = b.idShop;
    }
    // The lists are shown at once; the language and tax group selections follow from the
    // coroutine, which rebuilds the tabs again.
    _reconstruire();
    demarrerDetache(_lireSelectionsSession());
}

// Reads the working language and the default tax group of the session. Reading the group can
// suspend, so the guard is taken before it and tested after it.
QCoro::Task<> EcranConfiguration::_lireSelectionsSession()
{
    QPointer<EcranConfiguration> moi(this);
    const std::optional<Langue> langue = _configuration->lireLangueSelectionnee();
    _idLangueSelectionnee = langue ? std::optional<qint64>(langue->idLangue) : std::nullopt;
    // Shows the language without waiting for the tax group, whose reading is awaited below.
    _reconstruire();
    std::optional<int> groupe;
    try {
        groupe = co_await _configuration->lireMeilleurGroupeTaxeProduits();
    } catch (...) {
        // The session settings logged it; no default shown.
        groupe.reset();
    }
    if (!moi)
        co_return;
    const std::optional<qint64> id = groupe ? std::optional<qint64>(*groupe) : std::nullopt;
    // Rebuilds only if the group differs from the one shown; a failed read counts as no group and
    // so removes a previous default.
    if (id != _idGroupeTaxeParDefaut) {
        _idGroupeTaxeParDefaut = id;
        _reconstruire();
    }
}

// Runs at each change the feedback service notifies, and copies the whole state to the card
// whether or not the card is visible.
void EcranConfiguration::_actualiserCarteProgression()
{
    const EtatSynchronisation e = _serviceFeedback->etatActuel();
    _carteProgression->mettreAJour(e.pourcentage, e.message, e.titre, e.etapesVisuelles, e.progressionEtapes);
}

// For changes of data or selection: the counter moves before the tabs are built, so that the new
// grids can take the new number. The constructor and a language change call _reconstruireOnglets
// directly and leave the number as it is.
void EcranConfiguration::_reconstruire()
{
    ++_compteurReconstruction;
    _reconstruireOnglets();
}

void EcranConfiguration::_reconstruireOnglets()
{
    // The order must match the Onglet enum, because the same index picks both the builder and the
    // host that receives its widget.
    const std::array<QWidget* (EcranConfiguration::*)(), methodes> constructeurs{
        &EcranConfiguration::_construireOngletLangues,     &EcranConfiguration::_construireOngletTaxes,
        &EcranConfiguration::_construireOngletTypesImages, &EcranConfiguration::_construireOngletBoutiques,
        &EcranConfiguration::_construireOngletAdresses,    &EcranConfiguration::_construireOngletPays};
    for (std::size_t i = 0; i < constructeurs.size(); ++i) {
        QWidget* hote = _hotesOnglets.at(i);
        QLayout* disposition = hote->layout();
        // takeAt hands over the layout item but leaves the widget a child of the host, so both
        // must be freed. The item can go at once; the widget uses deleteLater because the rebuild
        // may have been started by one of its own signals.
        while (QLayoutItem* element = disposition->takeAt(0)) {
            if (QWidget* ancien = element->widget())
                ancien->deleteLater();
            delete element;
        }
        disposition->addWidget((this->*constructeurs.at(i))());
    }
}
