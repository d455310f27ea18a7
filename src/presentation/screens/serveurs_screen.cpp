/*
 * Shows the saved servers as a two-column grid of cards and turns clicks into events for the
 * ServeurBloc. Its states come back through _surEtat, which rebuilds the whole body (cards, empty
 * view, error or loading view) and then shows the message a state carries. The selected card is
 * the page's own state in _selectionne, so selecting rebuilds the body directly. Dialogs, import,
 * export and cache clearing run as detached coroutines; after a wait they must check their
 * QPointer before touching the page, and they hold their own shared pointers to the services they
 * are waiting on.
 */
#include "presentation/screens/serveurs_screen.h"

#include "config/exceptions.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/serveur_bloc.h"
#include "presentation/widgets/data_display/carte_serveur.h"
#include "presentation/widgets/dialog_confirmation.h"
#include "presentation/widgets/dialogs/dialog_ajout_serveur.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/ordre_tabulation.h"
#include "presentation/widgets/indicateur_rotatif.h"
#include "presentation/widgets/pictogrammes.h"
#include "presentation/widgets/recherche/champ_recherche_globale.h"
#include "presentation/widgets/widget_etat_vide.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/core/gestionnaire_synchronisation.h"
#include "services/utils/service_debug.h"
#include "services/utils/service_import_export_serveurs.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QColor rougeServeurs(0xE5, 0x39, 0x35);
const QColor orangeServeurs(0xFF, 0x98, 0x00);
const QColor bleuServeurs(0x21, 0x96, 0xF3);

// The button is created without a parent; the header's layout gives it one when it is added. The
// object name is a fixed identifier, independent of the translated text.
QPushButton* boutonEnTeteServeurs(Pictogramme p, const QString& cle, const char* nom)
{
    // White on the theme's blue buttons.
    auto* bouton = new QPushButton(Pictogrammes::icone(p, Qt::white), traduire(cle));
    bouton->setObjectName(QLatin1String(nom));
    return bouton;
}

// The card that holds the focus widget, if any.
const CarteServeurWidget* carteAvecFocus()
{
    // The focus is often on a button inside a card rather than on the card, so the search climbs
    // through the parents. With no focus widget the loop doesn't run and the result is null.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (const auto* carte = qobject_cast<const CarteServeurWidget*>(w))
            return carte;
    return nullptr;
}

// The questions are built outside the coroutines that ask them: the compiler mishandles
// string literals inside an awaited expression.
DemandeConfirmation demandeSuppressionServeur(const Serveur& serveur)
{
    // Designated initialisers must follow the order in which DemandeConfirmation declares its
    // members, so a field can't be moved here freely.
    return {.titre = traduire(QStringLiteral("commun.confirmer_suppression")),
            .texte = traduire(QStringLiteral("serveurs.message_suppression"), {{QStringLiteral("nom"), serveur.nom}}),
            .libelleRefus = traduire(QStringLiteral("commun.annuler")),
            .libelleConfirmation = traduire(QStringLiteral("serveurs.supprimer_serveur")),
            .couleurConfirmation = rougeServeurs};
}

DemandeConfirmation demandeViderCaches()
{
    return {.titre = traduire(QStringLiteral("cache.vider_caches")),
            .texte = traduire(QStringLiteral("cache.confirmation_vidage_message")),
            .libelleRefus = traduire(QStringLiteral("commun.annuler")),
            .libelleConfirmation = traduire(QStringLiteral("commun.vider")),
            .couleurConfirmation = orangeServeurs};
}

// Numbers written in decimal.
DemandeConfirmation demandeImportPartiel(qsizetype existants, qsizetype nouveaux, qsizetype total)
{
    return {.titre = traduire(QStringLiteral("commun.importer")),
            .texte = traduire(QStringLiteral("serveurs.import_certains_existants"),
                              {{QStringLiteral("existants"), QString::number(existants)},
                               {QStringLiteral("nouveaux"), QString::number(nouveaux)},
                               {QStringLiteral("total"), QString::number(total)}}),
            .libelleRefus = traduire(QStringLiteral("commun.annuler")),
            .libelleConfirmation = traduire(QStringLiteral("commun.importer"))};
}

} // namespace

ServeursScreen::ServeursScreen(std::shared_ptr<ServeurBloc> bloc, QWidget* parent)
    : QWidget(parent),
      _bloc(std::move(bloc)),
      _gestionnaire(obtenirInstance<GestionnaireServeurs>()),
      _importExport(obtenirInstance<ServiceImportExportServeurs>())
{
    // After a connection the user goes on in the status bar's search field.
    connect(this, &ServeursScreen::focusRechercheDemande, this, [] { ChampRechercheGlobale::demanderFocus(); });
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);

    auto* entete = new QWidget;
    entete->setObjectName(QStringLiteral("enTeteServeurs"));
    entete->setFixedHeight(60);
    auto* ligne = new QHBoxLayout(entete);
    ligne->setContentsMargins(16, 0, 16, 0);
    auto* icone = new QLabel;
    icone->setPixmap(Pictogrammes::icone(Pictogramme::serveurs, bleuServeurs).pixmap(24, 24));
    ligne->addWidget(icone);
    auto* titre = new QLabel(traduire(QStringLiteral("serveurs.titre")));
    QFont police = titre->font();
    police.setBold(true);
    police.setPointSizeF(police.pointSizeF() * 1.3);
    titre->setFont(police);
    ligne->addWidget(titre);
    ligne->addStretch();
    auto* importer = boutonEnTeteServeurs(Pictogramme::telecharger, QStringLiteral("commun.importer"), "boutonImporter");
    auto* exporter = boutonEnTeteServeurs(Pictogramme::televerser, QStringLiteral("commun.exporter"), "boutonExporter");
    auto* ajouter = boutonEnTeteServeurs(Pictogramme::ajouter, QStringLiteral("commun.ajouter"), "boutonAjouter");
    connect(importer, &QPushButton::clicked, this, [this] { demarrerDetache(_importerServeurs()); });
    connect(exporter, &QPushButton::clicked, this, [this] { demarrerDetache(_exporterServeurs()); });
    connect(ajouter, &QPushButton::clicked, this, [this] { demarrerDetache(_afficherFormulaireServeur()); });
    ligne->addWidget(importer);
    ligne->addWidget(exporter);
    ligne->addWidget(ajouter);
    colonne->addWidget(entete);

    _zoneCorps = new QVBoxLayout;
    // The stretch of 1 gives the body all the height left under the 60-pixel header. _zoneCorps
    // holds one body at a time, which _construireCorps swaps.
    colonne->addLayout(_zoneCorps, 1);

    // The order matters: listen first, so that no state is missed, then draw a body from the state
    // the holder already has, and only then ask for the list. Without the middle step the page
    // would stay blank until the first answer.
    _bloc->ecouter(this, [this](const EtatServeur& etat) { _surEtat(etat); });
    _construireCorps();
    _bloc->add(ChargerListeServeurs{false});
}

ServeursScreen::~ServeursScreen() = default;

void ServeursScreen::_surEtat(const EtatServeur& etat)
{
    // Done for each state, before any message, so that a message appears over the body that
    // matches it.
    _construireCorps();
    if (const auto* erreur = std::get_if<EtatServeurErreur>(&etat)) {
        HelperScreen::afficherSnackBarErreur(this, erreur->message);
    } else if (const auto* operation = std::get_if<EtatServeurOperation>(&etat)) {
        HelperScreen::afficherSnackBarSucces(this, operation->message);
    } else if (std::holds_alternative<EtatServeurConnexionReussie>(etat)) {
        // After the frame that shows the connected card.
        QTimer::singleShot(0, this, [this] { Q_EMIT focusRechercheDemande(); });
    }
}

void ServeursScreen::_construireCorps()
{
    // The rebuilt card of the server whose card had the focus takes it back.
    std::optional<QString> focus;
    // A focused card counts only if it is inside this page's current body. The server's identifier
    // is kept rather than the card's pointer, because the card is about to be replaced.
    if (const CarteServeurWidget* carte = carteAvecFocus(); carte && _corps && _corps->isAncestorOf(carte))
        focus = carte->serveur().identifiant;

    QWidget* nouveau = nullptr;
    const EtatServeur& etat = _bloc->etat();
    // An absent list and an empty one differ: the empty list leads to the empty view, the absent
    // one to the error or loading view. The list is tried first, so an error state that still
    // yields one keeps the cards on screen, and the error is then seen only in the message from
    // _surEtat.
    if (const auto liste = _obtenirServeursDepuisEtat(etat))
        nouveau = liste->isEmpty() ? _construireVueVide() : _construireGrille(*liste);
    else if (const auto* erreur = std::get_if<EtatServeurErreur>(&etat))
        nouveau = _construireVueErreur(erreur->message);
    else
        nouveau = _construireVueChargement();
    // The old body must not be deleted on the spot: a rebuild can start from a click on one of its
    // own cards, as in _selectionnerServeur, and that card's handler is still running. It is
    // hidden because it remains a child of the page until the event loop deletes it.
    if (_corps) {
        _zoneCorps->removeWidget(_corps);
        _corps->hide();
        _corps->deleteLater();
    }
    _corps = nouveau;
    _zoneCorps->addWidget(_corps);
    OrdreTabulation::suivreLecture(this);
    // At once, not at the layout's next pass: the focus can only go to a shown card.
    if (isVisible())
        _corps->show();
    if (focus) {
        // If the server has left the list, no card matches and the focus is simply not restored.
        for (CarteServeurWidget* carte : _corps->findChildren<CarteServeurWidget*>())
            if (carte->serveur().identifiant == *focus)
                carte->setFocus();
    }
}

QWidget* ServeursScreen::_construireGrille(const QList<Serveur>& serveurs)
{
    auto* defilement = new QScrollArea;
    defilement->setObjectName(QStringLiteral("grilleServeurs"));
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    auto* contenu = new QWidget;
    auto* grille = new QGridLayout(contenu);
    grille->setContentsMargins(16, 16, 16, 16);
    grille->setSpacing(16);
    for (qsizetype i = 0; i < serveurs.size(); ++i) {
        // The actions below capture this copy. The list passed in is a local of _construireCorps
        // and is gone long before a card is clicked.
        const Serveur serveur = serveurs.at(i);
        // The position of the argument decides what the form does: cloning passes nullopt first
        // and the server second, editing passes the server first. Clearing the caches takes no
        // server, so it does the same from whichever card it is started.
        ActionsCarteServeur actions{
            .selectionner = [this, serveur] { _selectionnerServeur(serveur); },
            .connecter = [this, serveur] { _connecterServeur(serveur); },
            .cloner = [this, serveur] { demarrerDetache(_afficherFormulaireServeur(std::nullopt, serveur)); },
            .modifier = [this, serveur] { demarrerDetache(_afficherFormulaireServeur(serveur)); },
            .supprimer = [this, serveur] { demarrerDetache(_supprimerServeur(serveur)); },
            .viderCaches = [this] { demarrerDetache(_viderCachesServeur()); },
        };
        auto* carte = new CarteServeurWidget(serveur, _selectionne == serveur, std::move(actions));
        // Fills two cards per row: index 3 goes to row 1, column 1.
        grille->addWidget(carte, static_cast<int>(i / 2), static_cast<int>(i % 2));
    }
    // Equal stretches keep both columns the same width, whatever the cards contain.
    grille->setColumnStretch(0, 1);
    grille->setColumnStretch(1, 1);
    // The first unused row takes the spare height, which keeps the cards at the top. Three servers
    // fill rows 0 and 1, and (3 + 1) / 2 = 2 is the row that stretches.
    grille->setRowStretch(static_cast<int>((serveurs.size() + 1) / 2), 1);
    defilement->setWidget(contenu);
    return defilement;
}

QWidget* ServeursScreen::_construireVueErreur(const QString& message)
{
    // The retry sends the same event as the constructor, and the states that follow replace this
    // view through _surEtat. The message is passed as it came, while the title and the button are
    // given as translation keys.
    auto* vue = new WidgetEtatVide(Pictogramme::erreurContour, TexteEtatVide::cle(QStringLiteral("commun.erreur")), message,
                                   TexteEtatVide::cle(QStringLiteral("commun.reessayer")),
                                   [this] { _bloc->add(ChargerListeServeurs{false}); }, rougeServeurs);
    vue->setObjectName(QStringLiteral("vueErreurServeurs"));
    return vue;
}

QWidget* ServeursScreen::_construireVueChargement()
{
    auto* vue = new QWidget;
    vue->setObjectName(QStringLiteral("vueChargementServeurs"));
    auto* colonne = new QVBoxLayout(vue);
    // This stretch and the one at the end share the free height, which centres the spinner and its
    // text vertically.
    colonne->addStretch();
    auto* rond = new IndicateurRotatif(bleuServeurs, 36, 3);
    colonne->addWidget(rond, 0, Qt::AlignHCenter);
    auto* texte = new QLabel(traduire(QStringLiteral("messages_synchronisation.chargement_serveurs")));
    texte->setAlignment(Qt::AlignCenter);
    colonne->addWidget(texte);
    colonne->addStretch();
    return vue;
}

QWidget* ServeursScreen::_construireVueVide()
{
    // Handed to the empty view as an extra widget beside its own button: one loads the demo
    // servers, the other opens the form for a first server.
    auto* demo = new QPushButton(traduire(QStringLiteral("serveurs.charger_serveurs_demo")));
    demo->setObjectName(QStringLiteral("boutonServeursDemo"));
    connect(demo, &QPushButton::clicked, this, [this] { demarrerDetache(_chargerServeursDemo()); });
    auto* vue = new WidgetEtatVide(Pictogramme::serveurs, TexteEtatVide::cle(QStringLiteral("erreurs.aucun_serveur_connecte")),
                                   TexteEtatVide::cle(QStringLiteral("serveurs.message_vide")),
                                   TexteEtatVide::cle(QStringLiteral("serveurs.ajouter_premier")), [this] { demarrerDetache(_afficherFormulaireServeur()); },
                                   std::nullopt, demo);
    vue->setObjectName(QStringLiteral("vueVideServeurs"));
    return vue;
}

void ServeursScreen::_connecterServeur(const Serveur& serveur)
{
    // A connection still running stops at its next checkpoint; the holder runs this one next.
    _gestionnaire->annulerConnexionEnCours();
    _bloc->add(ConnecterServeur{serveur});
}

void ServeursScreen::_selectionnerServeur(const Serveur& serveur)
{
    // Choosing the card that is already selected clears the selection, so at most one server is
    // selected at a time.
    if (_selectionne == serveur)
        _selectionne.reset();
    else
        _selectionne = serveur;
    // The holder knows nothing of the selection and sends no state for it, so the body has to be
    // rebuilt here for the cards to show it.
    _construireCorps();
}

// With no argument the form adds a server, with the first it edits that server, and with the
// second it clones it. The parameters are taken by value, because the coroutine needs its own
// copies once it has waited.
QCoro::Task<> ServeursScreen::_afficherFormulaireServeur(std::optional<Serveur> serveurAModifier,
                                                         std::optional<Serveur> serveurACloner)
{
    QPointer<ServeursScreen> garde(this);
    // A clone starts under a name no saved server holds: a second "Copie de …" would be refused.
    std::optional<QString> nomCopie;
    // Only cloning waits for an answer; adding and editing reach the dialog without a pause, which
    // is why the page is checked again only inside this branch.
    if (serveurACloner && !serveurAModifier) {
        // This copy keeps the manager alive during the wait even if the page, and its member with
        // it, is destroyed.
        const std::shared_ptr<GestionnaireServeurs> gestionnaire = _gestionnaire;
        try {
            nomCopie = co_await gestionnaire->nomCopieLibre(serveurACloner->nom);
        } catch (...) {
            // The saved names could not be read: the dialog's own "Copie de …" stands, and the
            // store says at save time if it is taken.
            obtenirInstance<ServiceDebug>()->erreur(traduire(QStringLiteral("erreurs.erreur_chargement_serveurs")),
                                                    QStringLiteral("ServeursScreen"), std::nullopt,
                                                    texteErreur(std::current_exception()));
        }
        // The rest uses this, both as the dialog's parent and in its callback, so it can't go on
        // without the page.
        if (!garde)
            co_return;
    }
    // Read before serveurAModifier is moved into the dialog, and then captured by value, so that
    // each save knows which event to send.
    const bool modification = serveurAModifier.has_value();
    // The dialog stays open until the store answers: it closes once the server is stored, and
    // shows a refusal's reason with every field as typed.
    auto dialogue = std::make_shared<QPointer<DialogAjoutServeur>>();
    // This callback is needed to construct the dialog, yet has to refer to it; hence the shared
    // holder, which is empty here, filled below and read only when the user saves. Capturing this
    // is sound because the dialog is a child of the page and is destroyed with it.
    const auto sauvegarder = [this, dialogue, modification](Serveur serveur) {
        const QPointer<DialogAjoutServeur> cible = *dialogue;
        // The store's answer: no value means the server was stored and the dialog closes, a text
        // is the reason for a refusal. The dialog may be gone by the time the answer arrives, so
        // it is held through a QPointer.
        const ReponseEnregistrementServeur reponse = std::make_shared<const std::function<void(std::optional<QString>)>>(
            [cible](std::optional<QString> refus) {
                if (!cible)
                    return;
                if (refus)
                    cible->refuserSauvegarde(*refus);
                else
                    cible->accept();
            });
        if (modification)
            _bloc->add(ModifierServeur{std::move(serveur), reponse});
        else
            _bloc->add(AjouterServeur{std::move(serveur), reponse});
    };
    *dialogue = new DialogAjoutServeur(std::move(serveurAModifier), std::move(serveurACloner), sauvegarder, {}, this);
    // Set before the dialog opens, so the user sees the free name from the start. If the lookup
    // failed, nomCopie is empty and this step is skipped.
    if (nomCopie)
        (*dialogue)->definirNomCopie(*nomCopie);
    (*dialogue)->open();
}

QCoro::Task<> ServeursScreen::_supprimerServeur(Serveur serveur)
{
    QPointer<ServeursScreen> garde(this);
    const bool oui = co_await DialogConfirmation::demander(this, demandeSuppressionServeur(serveur));
    // The order of the test matters little, but both are needed: the page can vanish while the
    // question is open, and the lines below use its members.
    if (!garde || !oui)
        co_return;
    _bloc->add(SupprimerServeur{serveur.identifiant});
    // Otherwise _selectionne would go on holding a server that is being removed from the list.
    if (_selectionne == serveur)
        _selectionne.reset();
}

QCoro::Task<> ServeursScreen::_viderCachesServeur()
{
    QPointer<ServeursScreen> garde(this);
    // The final reload goes to this holder even when the page is gone meanwhile.
    const std::shared_ptr<ServeurBloc> bloc = _bloc;
    const std::shared_ptr<GestionnaireServeurs> gestionnaire = _gestionnaire;
    const bool oui = co_await DialogConfirmation::demander(this, demandeViderCaches());
    // The page is deliberately not required here: after a yes the work runs to its end without it.
    // Nothing below may therefore use this or a member; only the messages go through garde.
    if (!oui)
        co_return;
    // Keeps the exception beyond the handler, so that its text can be put into the message at the
    // end.
    std::exception_ptr echec;
    try {
        co_await obtenirInstance<GestionnaireSynchronisation>()->viderTousLesCache();
        // Sent once the caches are empty and before anything is fetched again. The success message
        // that follows speaks of the clearing alone; a later failure in the synchronisation still
        // produces the error message.
        obtenirInstance<GestionnaireConfiguration>()->notifierDonneesRechargees();
        if (garde)
            HelperScreen::afficherSnackBarSucces(garde, traduire(QStringLiteral("cache.vidage_reussi")));
        // Without a connection there is nothing to fetch, and the list is still reloaded. Although
        // its name speaks of the background, the category synchronisation is awaited here, so the
        // reload comes after that task completes.
        if (co_await gestionnaire->assurerConnexion()) {
            co_await gestionnaire->synchroniserDonneesConfiguration(true);
            co_await gestionnaire->synchroniserCategoriesEnArrierePlan();
        }
        bloc->add(ChargerListeServeurs{false});
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec && garde)
        HelperScreen::afficherSnackBarErreur(
            garde, traduire(QStringLiteral("cache.vidage_echec"), {{QStringLiteral("erreur"), texteErreur(echec)}}));
}

// A state that yields no list gives an empty set, and the import and demo paths then count every
// server they read as new.
QSet<QString> ServeursScreen::_obtenirIdentifiantsServeursExistants() const
{
    QSet<QString> identifiants;
    if (const auto liste = _obtenirServeursDepuisEtat(_bloc->etat()))
        for (const Serveur& s : *liste)
            identifiants.insert(s.identifiant);
    return identifiants;
}

QCoro::Task<> ServeursScreen::_importerServeurs()
{
    QPointer<ServeursScreen> garde(this);
    // Kept locally so that the service outlives the page if the page is closed during the import.
    const std::shared_ptr<ServiceImportExportServeurs> importExport = _importExport;
    bool echec = false;
    try {
        // The names already taken: an imported server that shares one is renamed.
        const QList<Serveur> enregistres = _obtenirServeursDepuisEtat(_bloc->etat()).value_or(QList<Serveur>());
        const ServiceImportExportServeurs::ServeursLus lus = co_await importExport->importerServeurs(enregistres);
        const QList<Serveur>& fichier = lus.serveurs;
        // An empty result ends the import without a message, as does the loss of the page.
        if (!garde || fichier.isEmpty())
            co_return;
        // Taken after the wait rather than derived from enregistres, because the list may have
        // changed while the file was being chosen and read.
        const QSet<QString> existants = _obtenirIdentifiantsServeursExistants();
        QList<Serveur> nouveaux;
        // The identifier decides what is already present, not the name: a shared name leads to a
        // renaming, a shared identifier to the server being left out.
        for (const Serveur& s : fichier)
            if (!existants.contains(s.identifiant))
                nouveaux.append(s);
        if (nouveaux.isEmpty()) {
            HelperScreen::afficherSnackBarInfo(this, traduire(QStringLiteral("serveurs.import_tous_deja_existants")));
            co_return;
        }
        // Asks only when some of the servers are left out. With five read and three of them new,
        // the question gets 2 existing, 3 new and 5 in total; if all five are new they are added
        // without a question.
        if (nouveaux.size() < fichier.size()) {
            const bool oui = co_await DialogConfirmation::demander(
                this, demandeImportPartiel(fichier.size() - nouveaux.size(), nouveaux.size(), fichier.size()));
            if (!garde || !oui)
                co_return;
        }
        // The whole batch goes in one event, after the last wait, so the page is known to exist
        // here and in the announcement that follows.
        _bloc->add(AjouterServeurs{nouveaux});
        _annoncerRenommages(lus.renommages);
    } catch (...) {
        // Only the fact of a failure is kept, since the message below is the same for all of them.
        echec = true;
    }
    if (echec && garde)
        HelperScreen::afficherSnackBarErreur(garde, traduire(QStringLiteral("serveurs.erreur_import_serveurs")));
}

// Follows the same path as _importerServeurs, with two differences: the servers come from the
// application's assets, and when only some are new those are added without asking.
QCoro::Task<> ServeursScreen::_chargerServeursDemo()
{
    QPointer<ServeursScreen> garde(this);
    const std::shared_ptr<ServiceImportExportServeurs> importExport = _importExport;
    bool echec = false;
    try {
        const QList<Serveur> enregistres = _obtenirServeursDepuisEtat(_bloc->etat()).value_or(QList<Serveur>());
        const ServiceImportExportServeurs::ServeursLus lus = co_await importExport->chargerServeursDemoDepuisAssets(enregistres);
        const QList<Serveur>& demo = lus.serveurs;
        if (!garde || demo.isEmpty())
            co_return;
        const QSet<QString> existants = _obtenirIdentifiantsServeursExistants();
        QList<Serveur> nouveaux;
        for (const Serveur& s : demo)
            if (!existants.contains(s.identifiant))
                nouveaux.append(s);
        if (nouveaux.isEmpty()) {
            HelperScreen::afficherSnackBarInfo(this, traduire(QStringLiteral("serveurs.import_tous_deja_existants")));
        } else {
            _bloc->add(AjouterServeurs{nouveaux});
            _annoncerRenommages(lus.renommages);
        }
    } catch (...) {
        echec = true;
    }
    if (echec && garde)
        HelperScreen::afficherSnackBarErreur(garde, traduire(QStringLiteral("serveurs.erreur_import_serveurs")));
}

void ServeursScreen::_annoncerRenommages(const QStringList& renommages)
{
    // Changes are sent by server name: the user learns under which name each one now is.
    if (!renommages.isEmpty())
        HelperScreen::afficherSnackBarInfo(this, renommages.join(QLatin1Char('\n')));
}

QCoro::Task<> ServeursScreen::_exporterServeurs()
{
    // The list is copied from the state here, so the export writes the servers as they were at the
    // click even if the state changes meanwhile. No wait has taken place yet, so this can be used
    // directly.
    const auto liste = _obtenirServeursDepuisEtat(_bloc->etat());
    if (!liste || liste->isEmpty()) {
        HelperScreen::afficherSnackBarWarning(this, traduire(QStringLiteral("erreurs.aucun_serveur_exporter")));
        co_return;
    }
    QPointer<ServeursScreen> garde(this);
    const std::shared_ptr<ServiceImportExportServeurs> importExport = _importExport;
    std::exception_ptr echec;
    try {
        const bool ecrit = co_await importExport->exporterServeurs(*liste);
        // A result of false means that nothing was written, and it is passed over without a
        // message; only an exception leads to the error below.
        if (garde && ecrit) {
            const auto nombre = static_cast<qint64>(liste->size());
            // The same count is given under two names, so a translation is filled in whichever of
            // the two placeholders it uses; the error message below does likewise with its text.
            HelperScreen::afficherSnackBarSucces(
                garde, traduire(QStringLiteral("serveurs.export_succes"),
                                {{QStringLiteral("count"), nombre}, {QStringLiteral("nombre"), nombre}}));
        }
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec && garde) {
        const QString texte = texteErreur(echec);
        HelperScreen::afficherSnackBarErreur(garde, traduire(QStringLiteral("erreurs.erreur_export"),
                                                             {{QStringLiteral("erreur"), texte}, {QStringLiteral("details"), texte}}));
    }
}
