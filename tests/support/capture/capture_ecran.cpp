// Draws one screen of the application as a PNG, for a person to look at:
//
//     capture_ecran <screen> <fr|en|es> <out.png> [window width]
//
// It starts the application as the program does, in the interface language asked (on the HOME
// it is given, the credential store in memory since no keyring runs here), serves the shop
// double in a thread of its own, saves and connects its web-service profile through the server
// manager, opens the screen and writes it once idle. An unknown screen name ends it with 2 and
// the list of the known ones, before anything starts; any other failure ends it with 1 and
// the reason on the standard error.
#include "config/exceptions.h"
#include "support/attente_condition.h"
#include "config/injection_dependances.h"
#include "donnees/workers/sqlite/worker_langue_sqlite.h"
#include "donnees/workers/sqlite/worker_sqlite.h"
#include "plateforme/coffre_identifiants_memoire.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/categorie_bloc.h"
#include "presentation/blocs/serveur_bloc.h"
#include "presentation/screens/application_quorbelin.h"
#include "presentation/screens/configuration/ecran_configuration.h"
#include "presentation/widgets/menu/bouton_section.h"
#include "presentation/screens/configuration_methodes_screen.h"
#include "presentation/screens/initialisation_screen.h"
#include "presentation/screens/liste_attente_screen.h"
#include "presentation/screens/journal_modifications_screen.h"
#include "presentation/widgets/navigation/navigateur_pages.h"
#include "donnees/workers/sqlite/worker_journal_sqlite.h"
#include "presentation/widgets/data_display/widget_item_modification.h"
#include "services/core/gestionnaire_queue_modifications.h"
#include "presentation/screens/serveurs_screen.h"
#include "presentation/widgets/data_display/carte_serveur.h"
#include "presentation/widgets/dialogs/dialog_ajout_serveur.h"
#include "presentation/widgets/feedback/barre_progression_sync.h"
#include "presentation/blocs/helper_operations_bloc.h"
#include "presentation/widgets/dialogs/dialog_modifications_en_attente.h"
#include "presentation/widgets/dialogs/dialog_options_export.h"
#include "presentation/widgets/dialogs/dialog_import.h"
#include "presentation/widgets/dialogs/dialog_rollback.h"
#include "presentation/widgets/dialogs/zone_depot_import.h"
#include "services/utils/resultat_import_ligne.h"
#include "donnees/workers/sqlite/worker_journal_sqlite.h"
#include "presentation/widgets/gestionnaire_suppression_globale.h"
#include "services/core/gestionnaire_queue_modifications.h"
#include "services/feedback/gestionnaire_feedback_synchronisation.h"
#include "presentation/widgets/pictogrammes.h"
#include "presentation/blocs/produits_bloc.h"
#include "presentation/screens/attributs_caracteristiques/attributs_screen.h"
#include "presentation/screens/attributs_caracteristiques/caracteristiques_screen.h"
#include "presentation/screens/categories/categories_screen.h"
#include "presentation/screens/categories/dialog_ajout_categorie.h"
#include "presentation/screens/categories/dialog_edition_description_categorie.h"
#include "presentation/screens/categories/vue_arbre_categories.h"
#include "presentation/screens/produits/arbre_categories_produits.h"
#include "presentation/screens/produits/dialog_ajout_produit.h"
#include "presentation/widgets/images/zone_image_produit.h"
#include "presentation/screens/produits/cellules_produits.h"
#include "presentation/screens/produits/grille_produits.h"
#include "presentation/widgets/navigation/modele_arbre_categories.h"
#include "presentation/screens/produits/produits_screen.h"
#include "presentation/screens/produits/dialog_actions_masse.h"
#include "presentation/screens/produits/dialog_description_produit.h"
#include "presentation/screens/produits/dialog_images_produit.h"
#include "presentation/screens/produits/dialog_prix_speciaux.h"
#include "support/double_boutique_prix_speciaux.h"
#include <QRadioButton>
#include "presentation/screens/produits/volet_categories.h"
#include "presentation/screens/produits/vues_colonnes_produits.h"
#include "presentation/screens/declinaisons/ecran_selection_declinaisons.h"
#include "services/utils/service_navigation.h"
#include "support/double_boutique_produits.h"
#include "presentation/widgets/editeur_html/controles_tableau.h"
#include "presentation/widgets/editeur_html/editeur_html_riche.h"
#include "presentation/widgets/editeur_html/vue_editeur_riche.h"
#include "presentation/widgets/grille/dialogue_reorganisation_colonnes.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/grille/marques_cellules.h"
#include "presentation/widgets/grille/modele_grille.h"
#include "presentation/widgets/grille/toggle_booleen.h"
#include "presentation/theme_application.h"
// The attribute and feature dialogs and the colour picker.
#include "presentation/widgets/dialogs/champ_par_langue.h"
#include "presentation/widgets/dialogs/dialog_ajout_attribut.h"
#include "presentation/widgets/dialogs/dialog_ajout_caracteristique.h"
#include "presentation/widgets/dialogs/dialog_ajout_groupe_attribut.h"
#include "presentation/widgets/dialogs/dialog_ajout_valeur_caracteristique.h"
#include "presentation/widgets/glissiere_degrade.h"
#include "presentation/widgets/selecteur_couleur.h"
#include "donnees/workers/sqlite/worker_produit_sqlite.h"
#include "presentation/blocs/serveur_bloc.h"
#include "presentation/widgets/core/barre_statut.h"
#include "presentation/widgets/debug/bouton_debug.h"
#include "presentation/widgets/debug/dialog_signaler_bug.h"
#include "presentation/widgets/debug/fenetre_debug.h"
#include "presentation/widgets/recherche/champ_recherche_globale.h"
#include "presentation/widgets/recherche/helper_recherche_globale.h"
#include "presentation/screens/marques_fournisseurs/dialog_ajout_fournisseur.h"
#include "presentation/screens/marques_fournisseurs/dialog_ajout_marque.h"
#include "presentation/screens/marques_fournisseurs/dialog_image_widget.h"
#include "presentation/screens/marques_fournisseurs/fournisseurs_screen.h"
#include "presentation/screens/marques_fournisseurs/marques_screen.h"
#include "presentation/widgets/menu/bouton_section.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/hote_snackbars.h"
#include "presentation/widgets/selecteurs/cellule_boutique_selecteur.h"
#include "presentation/widgets/selecteurs/dialog_selection_categorie_arbre.h"
#include "presentation/widgets/selecteurs/selecteur_categorie.h"
#include "presentation/widgets/selecteurs/face_selecteur.h"
#include "presentation/widgets/selecteurs/selecteur_boutique_popup.h"
#include "presentation/widgets/selecteurs/selecteur_boutique_prestashop.h"
#include "presentation/widgets/selecteurs/selecteur_langue_prestashop.h"
#include "presentation/widgets/selecteurs/selecteur_langues_popup.h"
#include "presentation/widgets/selecteurs/selecteur_taxe.h"
#include "presentation/widgets/widget_etat_vide.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/data_management/service_configuration.h"
#include "services/utils/service_debug.h"
#include "support/depot_fichiers.h"
#include "support/double_boutique_catalogue.h"
#include "support/double_boutique_reference.h"
#include "support/double_en_fil.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QColor>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QImage>
#include <QTemporaryDir>
#include <functional>
#include <vector>
#include <QLabel>
#include <QMenu>
#include <QHeaderView>
#include <QMainWindow>
#include <QVBoxLayout>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QTest>
#include <QDir>
#include <QCoro/QCoroTimer>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <memory>
// The attribute and feature selection dialogs.
#include "presentation/blocs/attributs_bloc.h"
#include "presentation/blocs/caracteristiques_bloc.h"
#include "presentation/screens/declinaisons/dialog_selection_attributs.h"
#include "presentation/screens/declinaisons/dialog_selection_features.h"
#include "services/data_management/service_attributs.h"
#include "services/data_management/service_produits.h"
#include "services/data_management/service_caracteristiques.h"
// The orders and customers screens.
#include "presentation/blocs/clients_bloc.h"
#include "presentation/blocs/commandes_bloc.h"
#include "presentation/screens/commandes_clients/bouton_commandes_widget.h"
#include "presentation/screens/commandes_clients/commandes_clients_screen.h"
#include "presentation/screens/commandes_clients/detail_client_screen.h"
#include "presentation/screens/commandes_clients/detail_commande_screen.h"
#include "presentation/screens/commandes_clients/dialog_ajout_client.h"
#include "support/double_boutique_clients.h"
#include "support/double_boutique_commandes.h"
#include <QTabWidget>

namespace capture_ecran {

using namespace std::chrono_literals;

// One command line as main decoded it. capturer checks the language and the screen name before it
// starts anything; the output path is first touched when the finished image is saved.
struct Demande {
    QString ecran;
    QString langue;
    QString sortie;
    // Read by the accueil row of capturer alone, the other screens setting their own sizes. An
    // argument that is not a number becomes 0 in main and so leaves the width as it is.
    int largeur = 0;   // 0: the window's own width
};

// Only prints the reason; it neither stops the program nor sets its exit code. Callers that cannot
// go on return an empty image or a code themselves, others report and still draw what is there.
void echouer(const QString& raison)
{
    std::fprintf(stderr, "capture_ecran: %s\n", raison.toUtf8().constData());
}

// Lets the window settle: pending events, timers and animations of a few frames.
void laisserReposer()
{
    // A fixed pause, not a condition. A scene that depends on a load or a dialog has to wait for
    // that state first and call this afterwards, or it may draw a half-filled window on a slow
    // machine.
    QTest::qWait(600);
    QApplication::processEvents();
}

// The program's own start-up, with the credential store in memory.
QCoro::Task<> demarrer(std::unique_ptr<ApplicationQuorbelin>* racine, QString langue)
{
    // The language is settled before the services and the window are built, so that the texts they
    // translate while being built come out in the language asked.
    Traductions::instance().initialiser();
    Traductions::instance().changerLangue(langue);
    co_await configurerInjectionDependances();
    auto& localisateur = LocalisateurServices::instance();
    // The registration made by the normal configuration has to be removed and replaced at this
    // point: after configurerInjectionDependances, which sets the services up, and before the
    // window exists, so that no screen starts on a worker with the system's credential store.
    localisateur.desenregistrer<WorkerSqlite>();
    localisateur.enregistrerSingleton<WorkerSqlite>(
        std::make_shared<WorkerSqlite>(obtenirInstance<ServiceDebug>(), std::make_shared<CoffreIdentifiantsMemoire>()));
    // Applied before the window is built, so the widgets are created under the final theme and the
    // first paint already shows it.
    appliquerThemeApplication(*qApp);
    *racine = std::make_unique<ApplicationQuorbelin>();
    (*racine)->afficherFenetre();
}

// The profile is taken by value: the coroutine keeps its own copy across the two waits, whatever
// becomes of the caller's object.
QCoro::Task<> connecter(Serveur profil)
{
    const auto serveurs = obtenirInstance<GestionnaireServeurs>();
    // Saving comes first because the connection is then asked for by identifier, not with the
    // profile itself. An error in either step leaves through the task and reaches capturer as a
    // text from executer.
    co_await serveurs->ajouterServeur(profil);
    co_await serveurs->connecterServeur(profil.identifiant);
}

// Runs a task to its end on the event loop; its error comes back as a text.
QString executer(QCoro::Task<> tache)
{
    // Written by the detached coroutine below through pointers and read by the wait, all on the
    // same thread, so a plain bool is enough.
    bool fini = false;
    QString erreur;
    // The lambda captures nothing and gets everything as parameters. Parameters are moved into the
    // coroutine's frame, whereas captures would live in the temporary lambda object, which is gone
    // at the end of this statement while the task is still running.
    demarrerDetache([](QCoro::Task<> t, bool* f, QString* e) -> QCoro::Task<> {
        try {
            // The error is caught here because nobody awaits a detached task: its text is the only
            // way the failure gets back to the caller.
            co_await std::move(t);
        } catch (...) {
            *e = texteErreur(std::current_exception());
        }
        *f = true;
    }(std::move(tache), &fini, &erreur));
    // qWaitFor keeps the event loop turning, which the tasks need in order to resume. After 60
    // seconds the wait gives up and returns a text, so callers treat it like any other failure.
    if (!QTest::qWaitFor([&] { return fini; }, 60000))
        return QStringLiteral("time-out");
    // An empty text means success; callers test isEmpty() and need no exception handling of their
    // own.
    return erreur;
}

// Both empty-state panels side by side, then one band per snackbar kind, each drawn on the
// window in turn as it shows.
QImage dessinerElements()
{
    // The window lives on the stack and owns the page through setCentralWidget, so everything
    // drawn here goes away with the function.
    QMainWindow fenetre;
    auto* page = new QWidget;
    auto* rangee = new QHBoxLayout(page);
    // The panels' buttons get empty callbacks: the scene shows how they look, and nothing would
    // happen on a click.
    rangee->addWidget(WidgetEtatVide::aucunResultat([] {}));
    rangee->addWidget(WidgetEtatVide::erreur(traduire(QStringLiteral("erreurs.erreur_generale"),
                                                      {{QStringLiteral("details"), QStringLiteral("HTTP 500")}}),
                                             [] {}));
    fenetre.setCentralWidget(page);
    fenetre.resize(1000, 560);
    fenetre.show();
    laisserReposer();
    // The page is grabbed before the first snackbar shows, so the top part of the sheet is free of
    // any band.
    QList<QImage> images{fenetre.grab().toImage()};

    // The default display time is raised to a minute because laisserReposer waits 600 ms and more
    // before each grab; a band with a short life could be gone by then. The variant with an action
    // gets its own 60 s in its call.
    HoteSnackBars::definirDureeParDefaut(60s);
    const QString exemple = traduire(QStringLiteral("commun.aucun_resultat_description"));
    const QList<std::function<void()>> snackbars{
        [&] { HelperScreen::afficherSnackBarInfo(page, exemple); },
        [&] { HelperScreen::afficherSnackBarSucces(page, exemple); },
        [&] { HelperScreen::afficherSnackBarErreur(page, QStringLiteral("Boutique 1: HTTP 500: ") + exemple); },
        [&] { HelperScreen::afficherSnackBarWarning(page, exemple); },
        [&] { HelperScreen::afficherSnackBarAvecAction(page, exemple, QColor(0xFFFF9800), 60s, [] {}); },
    };
    for (const auto& afficher : snackbars) {
        afficher();
        laisserReposer();
        // The host belongs to the page and gives the band now shown, which is null when none
        // appeared; that kind is then left out of the sheet.
        QWidget* snack = HoteSnackBars::pour(page)->snackBarAffichee();
        if (!snack)
            continue;
        // Takes the full window width and 12 px above and below the band. A band at y = 490 and 46
        // px high gives a strip from 478 that is 70 px high.
        const QRect bande(0, snack->y() - 12, fenetre.width(), snack->height() + 24);
        images.append(fenetre.grab(bande).toImage());
        // The next one takes its place: the shown one goes at once.
        delete snack;
        // Handles what the deletion left in the event queue before the next band is asked for.
        QApplication::processEvents();
    }
    // The strips are stacked, so their heights add up: a page of 560 px and five strips of 70 px
    // make a sheet of 560 + 350 = 910 px.
    int hauteur = 0;
    for (const QImage& i : images)
        hauteur += i.height();
    QImage planche(fenetre.width(), hauteur, QImage::Format_ARGB32);
    planche.fill(Qt::white);
    QPainter peintre(&planche);
    int y = 0;
    for (const QImage& i : images) {
        peintre.drawImage(0, y, i);
        // y moves down by the height of the image just drawn, so strips of different heights meet
        // without a gap or an overlap.
        y += i.height();
    }
    return planche;
}

// The servers page alone: the failed attempt on an unreachable profile lets the shop go, so the
// page shows the shop's local data, the failed profile and one never connected; under it, the
// card of a connected server (a connection and a failure cannot be stored at once).
QImage dessinerServeurs(ApplicationQuorbelin& racine, const Serveur& connecte)
{
    // Starts from the connected profile so that all other settings are filled in; only the fields
    // that make it a different, unreachable shop are changed.
    Serveur injoignable = connecte;
    // The identifier must differ from the connected profile's, since the manager saves and
    // connects profiles by it.
    injoignable.identifiant = QStringLiteral("injoignable");
    injoignable.nom = QStringLiteral("Boutique injoignable");
    // A loopback address on a port where the scene expects no web service, so that the attempt
    // fails without leaving the machine.
    injoignable.urlApi = QStringLiteral("http://127.0.0.1:9/api");
    injoignable.estActuel = false;
    injoignable.etatConnexion = EtatConnexion::deconnecte;
    // Its failure is what the card shows.
    static_cast<void>(executer([](Serveur s) -> QCoro::Task<> {
        // Adding and connecting run in one task. The connection is meant to fail, so the text
        // executer returns is thrown away; the manager has by then seen the failure itself.
        const auto serveurs = obtenirInstance<GestionnaireServeurs>();
        co_await serveurs->ajouterServeur(s);
        co_await serveurs->connecterServeur(s.identifiant);
    }(injoignable)));
    // Copied from the unreachable profile, so it is already neither current nor connected.
    Serveur base = injoignable;
    base.identifiant = QStringLiteral("base");
    base.nom = QStringLiteral("Entrepôt (base de données)");
    base.modeConnexion = ModeConnexion::bddSeul;
    base.adresse = QStringLiteral("db.entrepot.test");
    base.utilisateurMysql = QStringLiteral("gerant");
    base.nomBaseDonnees = QStringLiteral("prestashop");
    base.motDePasseMysql = QStringLiteral("secret");
    // Saved but not connected, which leaves it without any attempt to show on its card.
    static_cast<void>(executer(obtenirInstance<GestionnaireServeurs>()->ajouterServeur(base)));

    QMainWindow fenetre;
    // The page gets the application's own server state holder, so it follows the same state as the
    // home window.
    auto* page = new ServeursScreen(racine.serveurBloc());
    fenetre.setCentralWidget(page);
    fenetre.resize(1000, 560);
    fenetre.show();
    // Three cards are expected: the demonstration shop, the unreachable one and the database one.
    // If they do not all appear within 10 seconds, the page is drawn as it is.
    tests::attendreAuPlus([&] { return page->findChildren<CarteServeurWidget*>().size() >= 3; }, 10000);
    laisserReposer();
    const QImage pageImage = fenetre.grab().toImage();

    // Built in memory and handed straight to a card, without going through the manager, so the
    // store keeps the state left by the failed attempt.
    Serveur enLigne = connecte;
    enLigne.nom = QStringLiteral("Boutique en ligne");
    enLigne.estActuel = true;
    enLigne.etatConnexion = EtatConnexion::connecte;
    enLigne.dateDerniereConnexion = DateHeure::maintenant();
    CarteServeurWidget carte(enLigne, false, {});
    // The card stands outside any layout, so its size is set by hand: a fixed width of 484 px and
    // the height the class itself declares.
    carte.resize(484, CarteServeurWidget::hauteur);
    carte.show();
    laisserReposer();
    const QImage carteImage = carte.grab().toImage();

    // The 32 extra pixels are two margins of 16, one between page and card and one below the card;
    // the card is drawn 16 px from the left for the same reason.
    QImage planche(pageImage.width(), pageImage.height() + carteImage.height() + 32, QImage::Format_ARGB32);
    planche.fill(QColor(0xF5, 0xF5, 0xF5));
    QPainter peintre(&planche);
    peintre.drawImage(0, 0, pageImage);
    peintre.drawImage(16, pageImage.height() + 16, carteImage);
    return planche;
}

// The editor side by side in its three modes: a new profile (API and database), a saved one in
// API only with the Admin API, a clone in database only with its first save's corrected address;
// then a saved profile whose save the store refused.
QImage dessinerEditeurServeur(const Serveur& connecte)
{
    // Shown because it is the parent of the dialogs opened below; it is not drawn itself.
    QMainWindow fenetre;
    fenetre.resize(1000, 700);
    fenetre.show();
    // An existing profile for edit mode. Its overlong name is there to show how the field cuts it.
    Serveur admin = connecte;
    admin.nom = QStringLiteral("Boutique Admin API — un nom de boutique assez long pour voir la coupe");
    admin.modeConnexion = ModeConnexion::apiSeul;
    admin.typeApi = TypeApi::adminApi;
    admin.clientId = QStringLiteral("client-quorbelin");
    admin.clientSecret = QStringLiteral("secret");
    Serveur base = connecte;
    base.nom = QStringLiteral("Entrepôt");
    base.modeConnexion = ModeConnexion::bddSeul;
    // Typed without a scheme and with a trailing slash, the sort of address that the dialog
    // rewrites when the profile is saved.
    base.urlApi = QStringLiteral("entrepot.test/");
    QList<QImage> images;
    // Each pair is (profile to edit, profile to clone). Both empty opens a new profile, the first
    // filled opens an edit, the second filled opens a clone.
    const QList<std::pair<std::optional<Serveur>, std::optional<Serveur>>> cas{
        {std::nullopt, std::nullopt}, {admin, std::nullopt}, {std::nullopt, base}};
    for (const auto& [aModifier, aCloner] : cas) {
        // The save callback does nothing, so a click on the save button runs the dialog's own
        // checks without storing a profile. The window owns the dialog.
        auto* dialogue = new DialogAjoutServeur(aModifier, aCloner, [](Serveur) {}, {}, &fenetre);
        // open() returns at once, unlike exec(), so the code below can click and grab while the
        // dialog stands.
        dialogue->open();
        if (aCloner)
            QTest::mouseClick(dialogue->findChild<QPushButton*>(QStringLiteral("boutonSauvegarder")), Qt::LeftButton);
        laisserReposer();
        images.append(dialogue->grab().toImage());
        // Closed before the next one opens, so that two modal dialogs do not stand over the same
        // window.
        dialogue->done(QDialog::Rejected);
    }
    // A saved profile whose save the keyring refused: the reason in the dialog, the fields kept.
    auto* refuse = new DialogAjoutServeur(connecte, std::nullopt, [](Serveur) {}, {}, &fenetre);
    refuse->open();
    // The refusal is reported to the dialog directly instead of making the credential store fail,
    // which would need a broken keyring.
    refuse->refuserSauvegarde(traduire(QStringLiteral("erreurs.coffre_identifiants_inaccessible"),
                                       {{QStringLiteral("details"),
                                         QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown")}}));
    laisserReposer();
    images.append(refuse->grab().toImage());
    refuse->done(QDialog::Rejected);
    // Each dialog gets a column of 620 px. The three modes and the refused save make four images,
    // so the sheet is 2480 px wide.
    QImage planche(images.size() * 620, 700, QImage::Format_ARGB32);
    planche.fill(QColor(0x9E, 0x9E, 0x9E));
    QPainter peintre(&planche);
    // Images start 10 px inside their column: x = 10, 630, 1250 and 1870.
    for (int i = 0; i < images.size(); ++i)
        peintre.drawImage(i * 620 + 10, 0, images.at(i));
    return planche;
}

// Draws the tab for choosing methods by itself in a window, without the settings page around it.
QImage dessinerMethodes()
{
    QMainWindow fenetre;
    auto* onglet = new EcranConfigurationMethodes;
    fenetre.setCentralWidget(onglet);
    // The height of 1500 px is there to show the whole tab in one grab, without scrolling.
    fenetre.resize(1100, 1500);
    fenetre.show();
    // The load is asked for here because the tab stands alone, without the page that would
    // normally lead to it.
    onglet->rechargerDonnees();
    laisserReposer();
    return fenetre.grab().toImage();
}

// At 45 %: the first step done, the second running, the third not started.
QImage dessinerBarreSync()
{
    // These texts serve twice: as the messages of the steps and as the keys of the progress map
    // below. They have to be the same strings, or a step would not find its progress.
    const QStringList textes{traduire(QStringLiteral("commun.categories")), traduire(QStringLiteral("commun.produits")),
                             traduire(QStringLiteral("commun.images"))};
    QList<QVariantMap> etapes;
    for (const QString& t : textes)
        etapes.append({{QStringLiteral("message"), t}, {QStringLiteral("icone"), static_cast<int>(Pictogramme::coche)}});
    // The 45 is given, not computed from the steps: done, half done and not started would average
    // 50. The third step has no entry in the map, which is how it shows as not started.
    BarreProgressionSync carte(45, textes.at(1), traduire(QStringLiteral("serveurs.mode_recuperation")), etapes,
                               {{textes.at(0), 1.0}, {textes.at(1), 0.5}});
    carte.resize(640, 560);
    carte.show();
    // A longer pause than laisserReposer gives, so the card is drawn well after it first appears.
    QTest::qWait(2200);
    return carte.grab().toImage();
}

// A page while it synchronises (its progress card), the question about waiting changes laid
// in the page, and a batched deletion's progress snackbar at 2 of 5.
QImage dessinerSuppression()
{
    // A plain widget with a column layout, so the progress card and the question can be put one
    // under the other.
    QWidget fenetre;
    fenetre.resize(900, 820);
    auto* colonne = new QVBoxLayout(&fenetre);
    // A separate feedback manager for this scene, so its invented synchronisation touches none of
    // the application's pages.
    GestionnaireFeedbackSynchronisation feedback;
    colonne->addWidget(
        HelperOperationsBlocVues::construireFeedbackSynchronisation({}, feedback, TypeSynchronisation::marques));
    const QString connexion = traduire(QStringLiteral("sync_etapes.connexion"));
    const QString donnees = traduire(QStringLiteral("sync_etapes.donnees"));
    const int coche = static_cast<int>(Pictogramme::coche);
    // The synchronisation has to be started with its list of steps before progress can be
    // reported; the messages given here are the names used in the two updates that follow.
    feedback.demarrerSynchronisation(TypeSynchronisation::marques, traduire(QStringLiteral("commun.marques")),
                                     {{{QStringLiteral("message"), connexion}, {QStringLiteral("icone"), coche}},
                                      {{QStringLiteral("message"), donnees}, {QStringLiteral("icone"), coche}}});
    // Two steps are advanced by name, to 25 and 50, so the card shows more than its starting
    // state.
    feedback.mettreAJourProgression(connexion, 25);
    feedback.mettreAJourProgression(donnees, 50);
    auto* question = new DialogModificationsEnAttente(3, {TypeEntite::marque},
                                                      *obtenirInstance<GestionnaireQueueModifications>(), &fenetre);
    // A dialog is a window of its own by default. Turning it into a plain widget lets the layout
    // place it inside the page, so that one grab of the window shows it too.
    question->setWindowFlags(Qt::Widget);
    colonne->addWidget(question, 0, Qt::AlignHCenter);
    colonne->addStretch();
    fenetre.show();
    // Announces a batch of five after the window is shown; the two increments that follow bring it
    // to 2 of 5.
    GestionnaireSuppressionGlobale::demarrerLot(&fenetre, 5);
    GestionnaireSuppressionGlobale::incrementerProgression();
    GestionnaireSuppressionGlobale::incrementerProgression();
    QTest::qWait(2200);
    const QImage image = fenetre.grab().toImage();
    // The batch is held by static functions, not by this window, so it is ended by hand once the
    // image is taken.
    GestionnaireSuppressionGlobale::terminerLot();
    return image;
}

// The choosers in a row (toolbar shop and language, read-only shop chip, dialog shop popup and
// language switch, tax selector, then three grid shop cells), and under them the menu of each
// chooser that has one, opened in turn. The shop gets a third shop with a long name; shop 2 is
// the selected one.
QImage dessinerSelecteurs(tests::DoubleEnFil& double_)
{
    // The double works in a thread of its own; changes to its shop are handed to that thread
    // through dans instead of being made from here.
    double_.dans([&] {
        // Shop 2 is made active so that the choosers can offer it and it can be selected below.
        double_.boutique().modifierChamp(QStringLiteral("shops"), 2, QStringLiteral("active"), QStringLiteral("1"));
        double_.boutique().ajouterElement(
            QStringLiteral("shops"),
            Ligne{{QStringLiteral("id"), 3}, {QStringLiteral("id_shop_group"), 1}, {QStringLiteral("id_category"), 2},
                  {QStringLiteral("active"), QStringLiteral("1")}, {QStringLiteral("deleted"), QStringLiteral("0")},
                  {QStringLiteral("name"), QStringLiteral("Atelier & Comptoir des créateurs de la vieille ville")},
                  {QStringLiteral("theme_name"), QStringLiteral("classic")}});
    });
    static_cast<void>(executer([]() -> QCoro::Task<> {
        // The shops are read again, bypassing what the connection had already fetched, since the
        // double has just changed.
        co_await obtenirInstance<ServiceConfiguration>()->obtenirBoutiques(true);
        Boutique deux;
        // Only the identifier is filled in; the selection is made by it, and the other fields keep
        // their defaults.
        deux.idShop = 2;
        co_await obtenirInstance<GestionnaireConfiguration>()->definirBoutiqueSelectionnee(deux);
    }()));

    QMainWindow fenetre;
    auto* page = new QWidget;
    // Gives the row a white ground, so the choosers stand out against the grey of the sheet.
    page->setStyleSheet(QStringLiteral("background: white;"));
    auto* rangee = new QHBoxLayout(page);
    auto* boutique = new SelecteurBoutiquePrestashop;
    auto* langue = new SelecteurLanguePrestashop;
    // The read-only form of the shop chooser, the one without a menu; it is therefore missing from
    // the list of faces clicked further down.
    auto* puce = new SelecteurBoutiquePrestashop(true, 9);
    auto* popup = new SelecteurBoutiquePopup({3, 1}, [](QList<int>) {}, false, false);
    auto* langues = new SelecteurLanguesPopup([](const Langue&) {});
    auto* taxe = new SelecteurTaxe(std::nullopt, [](int) {});
    // Adding each control to the layout also hands it to the page, which frees it with the window.
    for (QWidget* controle : QList<QWidget*>{boutique, langue, puce, popup, langues, taxe})
        rangee->addWidget(controle);
    // An empty label holds the place for the grid cells, which are painted into a pixmap later and
    // put here before the controls are grabbed.
    auto* cellules = new QLabel;
    rangee->addWidget(cellules);
    rangee->addStretch();
    fenetre.setCentralWidget(page);
    fenetre.resize(1200, 80);
    fenetre.show();
    laisserReposer();

    // Grid cells as the delegate draws them: two shops, then all shops with the focus.
    CelluleBoutiqueSelecteur deuxBoutiques({3, 1}, [](QList<int>) {});
    CelluleBoutiqueSelecteur toutes({1, 2, 3}, [](QList<int>) {});
    // The cell objects are not widgets in the layout, so they get a pause of their own between
    // construction and drawing.
    laisserReposer();
    // The two cells are each 100 px wide and 48 px high, at x = 0 and x = 100, on a pixmap 300 px
    // wide; the rest stays white.
    QPixmap imageCellules(300, 48);
    imageCellules.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished with the pixmap before the
        // label takes it.
        QPainter peintre(&imageCellules);
        deuxBoutiques.dessiner(peintre, QRect(0, 0, 100, 48), cellules->font());
        // The last argument asks for the focused look, so the row shows a cell with and one
        // without it.
        toutes.dessiner(peintre, QRect(100, 0, 100, 48), cellules->font(), true);
    }
    cellules->setPixmap(imageCellules);
    laisserReposer();
    QList<QImage> menus;
    // The four choosers that open a menu. The popup and the language switch are reached through
    // their faces just like the toolbar ones.
    for (FaceSelecteur* face : QList<FaceSelecteur*>{boutique->face(), langue->face(), popup->face(), langues->face()}) {
        // Closing a menu may leave the window inactive, so it is activated again before each
        // click.
        fenetre.activateWindow();
        laisserReposer();
        QTest::mouseClick(face, Qt::LeftButton);
        laisserReposer();
        // Null when the click opened nothing; that chooser then has no picture on the sheet
        // instead of stopping the scene.
        if (QMenu* menu = face->menuOuvert()) {
            menus.append(menu->grab().toImage());
            // Closed before the next face is clicked, since an open popup would take the click for
            // itself.
            menu->close();
        }
    }
    // The row is grabbed last, with its menus closed and the cells already in their label.
    const QImage controles = fenetre.grab().toImage();
    int hauteurMenus = 0;
    int largeurMenus = 16;
    for (const QImage& m : menus) {
        hauteurMenus = qMax(hauteurMenus, m.height());
        // Each menu adds its width and a gap of 16 to the first margin of 16. Menus of 200 and 180
        // px give 16 + 216 + 196 = 428.
        largeurMenus += m.width() + 16;
    }
    // The sheet is as wide as the wider of the two parts, and as high as the row plus the tallest
    // menu plus two margins of 16.
    QImage planche(qMax(controles.width(), largeurMenus), controles.height() + hauteurMenus + 32, QImage::Format_ARGB32);
    planche.fill(QColor(0xF5, 0xF5, 0xF5));
    QPainter peintre(&planche);
    peintre.drawImage(0, 0, controles);
    int x = 16;
    for (const QImage& m : menus) {
        peintre.drawImage(x, controles.height() + 16, m);
        // Steps by the same width plus 16 that largeurMenus counted, so the last menu ends 16 px
        // before the computed width.
        x += m.width() + 16;
    }
    return planche;
}

// The description editor with its mode switch: on the page, the caret on the image so that its
// menu shows; under it, the same description in code mode.
QImage dessinerEditeur()
{
    const QColor accent(0x19, 0x76, 0xD2);
    // Holds one of each thing the editor treats differently: inline styles, a link, an image with
    // a size, a list, a table with an empty cell, and a styled div of the kind a shop theme uses.
    const QString description = QStringLiteral(
        "<h1>Chaise longue « Riviera »</h1>"
        "<p>Structure en <strong>teck massif</strong> huilé, toile <em>déperlante</em> et coussin amovible. "
        "Livrée montée, elle se plie à plat pour l'hiver. <a href=\"https://boutique.test/entretien\">Conseils "
        "d'entretien</a>, <span style=\"color: #f44336;\">offre limitée</span>.</p>"
        "<p><img src=\"https://boutique.test/img/p/1/2/12-large_default.jpg\" width=\"320\" height=\"160\" "
        "align=\"center\"></p>"
        "<h2>Caractéristiques</h2><ul><li>Dimensions : 190 × 62 × 35 cm</li><li>Poids : 11 kg</li></ul>"
        "<table border=\"1\"><tr><td>Coloris</td><td>Sable, ardoise</td></tr><tr><td>Garantie</td><td></td></tr></table>"
        "<div class=\"row promo\" style=\"margin: 0 -15px\"><p>Livraison offerte dès 80 €</p></div>");
    QList<QImage> images;
    // A new window and editor for each mode, both destroyed at the end of the turn, so the second
    // image does not depend on the caret or pointer left by the first.
    for (const bool modeCode : {false, true}) {
        QMainWindow fenetre;
        auto* page = new QWidget;
        auto* colonne = new QVBoxLayout(page);
        // The switch is only drawn, with empty callbacks; the mode itself is changed further down
        // by basculerMode, and modeCode keeps the two in agreement.
        colonne->addWidget(EditeurHtmlRiche::construireToggleMode(accent, modeCode, [] {}, [] {}), 0, Qt::AlignRight);
        auto* editeur = new EditeurHtmlRiche(description, accent, [] {});
        colonne->addWidget(editeur, 1);
        fenetre.setCentralWidget(page);
        fenetre.resize(1000, modeCode ? 320 : 760);
        fenetre.show();
        laisserReposer();
        // Called after the window is shown and settled, so the editor changes mode as it would in
        // use.
        editeur->basculerMode(modeCode);
        if (!modeCode) {
            // The caret on the image block shows its menu.
            for (QTextBlock bloc = editeur->vue()->document()->begin(); bloc.isValid(); bloc = bloc.next()) {
                // An image stands in a text document as a single object replacement character, so
                // a block made of nothing else is the image's block.
                if (bloc.text() == QString(QChar::ObjectReplacementCharacter)) {
                    editeur->vue()->setTextCursor(QTextCursor(bloc));
                    break;
                }
            }
            // The pointer on the table shows its add buttons and column handles.
            laisserReposer();
            // The table is found by a word in its first cell. If the text were changed, the search
            // would give no table and the scene would go on without the hover.
            if (QTextTable* tableau = editeur->vue()->document()->find(QStringLiteral("Coloris")).currentTable()) {
                const QPoint centre = geometrieTableau(editeur->vue(), tableau).cadre.center().toPoint();
                // A move event made by hand and sent to the viewport, with no button held. It
                // needs both the local and the global position, and it works without a real
                // pointer over the window.
                QMouseEvent survol(QEvent::MouseMove, centre, editeur->vue()->viewport()->mapToGlobal(centre), Qt::NoButton,
                                   Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(editeur->vue()->viewport(), &survol);
            }
        }
        laisserReposer();
        images.append(fenetre.grab().toImage());
    }
    // Both windows are 1000 px wide, so the first image's width serves for both; the sheet is 760
    // + 320 = 1080 px high when the windows keep the sizes asked.
    QImage planche(images.first().width(), images.first().height() + images.last().height(), QImage::Format_ARGB32);
    planche.fill(Qt::white);
    QPainter peintre(&planche);
    peintre.drawImage(0, 0, images.first());
    peintre.drawImage(0, images.first().height(), images.last());
    return planche;
}

// The editor opened on a 1 MB description of every kind of block: the page, scrolled to its
// middle, then the same description in code mode.
QImage dessinerEditeurGrand()
{
    const QColor accent(0x19, 0x76, 0xD2);
    QString description;
    // Counts characters, not bytes, and stops after the fragment that reaches 1,048,576, so the
    // text ends on a complete fragment. The number i goes into titles, links and table cells,
    // which keeps the fragments different.
    for (int i = 0; description.size() < 1024 * 1024; ++i)
        description += QStringLiteral(
                           "<h2>Caractéristiques %1</h2>\n"
                           "<p>Structure en <strong>teck massif</strong> huilé, toile <em>déperlante</em> ; "
                           "<a href=\"https://boutique.test/entretien-%1\">conseils d'entretien</a>, "
                           "<span style=\"color: #f44336;\">offre limitée</span>. Poids &lt; 12 kg.</p>\n"
                           "<ul><li>Dimensions : 190 × 62 × 35 cm</li><li>Coloris : sable, ardoise</li></ul>\n"
                           "<table border=\"1\"><tr><td>Garantie</td><td>%1 ans</td></tr></table>\n"
                           "<p><img src=\"https://boutique.test/img/p/%1.jpg\" width=\"320\" height=\"120\"></p>\n"
                           "<div class=\"row promo\"><p>Livraison offerte dès 80 €</p></div>\n")
                           .arg(i);
    // The page scrolled halfway; then, after a letter typed, the code while the page is written
    // into it (its progress bar), and once it is whole.
    QList<QImage> images;
    // 0 is the page, 1 the code while it is still being written, 2 the code once finished. Each
    // turn has its own window and its own editor on the same text.
    for (const int vue : {0, 1, 2}) {
        const bool modeCode = vue > 0;
        QMainWindow fenetre;
        auto* page = new QWidget;
        auto* colonne = new QVBoxLayout(page);
        colonne->addWidget(EditeurHtmlRiche::construireToggleMode(accent, modeCode, [] {}, [] {}), 0, Qt::AlignRight);
        auto* editeur = new EditeurHtmlRiche(description, accent, [] {});
        colonne->addWidget(editeur, 1);
        fenetre.setCentralWidget(page);
        fenetre.resize(1000, modeCode ? 320 : 640);
        fenetre.show();
        laisserReposer();
        if (modeCode) {
            // Works through a cursor of its own at the end of the document, leaving the editor's
            // visible caret where it is. The change makes the page differ from the text it was
            // loaded from before the mode is switched.
            QTextCursor fin(editeur->vue()->document());
            fin.movePosition(QTextCursor::End);
            fin.insertText(QStringLiteral("."));
        }
        editeur->basculerMode(modeCode);
        // Grabs early on purpose: a handful of event-loop turns lets the conversion start without
        // finishing it. The continue then skips the wait that the other two views need.
        if (vue == 1) {
            // A few slices in.
            for (int i = 0; i < 5; ++i)
                QApplication::processEvents();
            images.append(fenetre.grab().toImage());
            continue;
        }
        // The conversion works in slices on the event loop, so it has to be waited for. After a
        // minute the view is drawn in whatever state it has reached.
        tests::attendreAuPlus([editeur] { return !editeur->conversionEnCours(); }, 60000);
        laisserReposer();
        if (!modeCode) {
            QScrollBar* barre = editeur->vue()->verticalScrollBar();
            // The middle is taken from the scroll bar's range, which depends on the laid-out
            // height; it is therefore read after the conversion and the pause.
            barre->setValue(barre->maximum() / 2);
        }
        laisserReposer();
        images.append(fenetre.grab().toImage());
    }
    // The images have different heights, 640 for the page and 320 for each code view, so they are
    // summed: 1280 px in all at those sizes.
    int hauteur = 0;
    for (const QImage& image : std::as_const(images))
        hauteur += image.height();
    QImage planche(images.first().width(), hauteur, QImage::Format_ARGB32);
    planche.fill(Qt::white);
    QPainter peintre(&planche);
    int y = 0;
    for (const QImage& image : std::as_const(images)) {
        peintre.drawImage(0, y, image);
        y += image.height();
    }
    return planche;
}

// A window with an empty page and the status bar at its bottom.
struct FenetreAvecBarre {
    // Holds the central widget and with it the bar, so barre stays valid as long as this object
    // does.
    QMainWindow fenetre;
    BarreStatut* barre = nullptr;

    // Builds, shows and settles the window, so a scene can use the bar as soon as the constructor
    // returns.
    explicit FenetreAvecBarre(ApplicationQuorbelin& racine)
    {
        auto* centre = new QWidget;
        auto* colonne = new QVBoxLayout(centre);
        // Without margins and spacing the bar touches the window's edges and the page above it.
        colonne->setContentsMargins(0, 0, 0, 0);
        colonne->setSpacing(0);
        auto* page = new QWidget;
        page->setStyleSheet(QStringLiteral("background: #F5F5F5;"));
        // The stretch of 1 gives the page all spare height and so pushes the bar to the bottom.
        colonne->addWidget(page, 1);
        barre = new BarreStatut(racine.serveurBloc());
        colonne->addWidget(barre);
        fenetre.setCentralWidget(centre);
        fenetre.resize(1000, 640);
        fenetre.show();
        // The profile was connected through the server manager, past this state holder; loading
        // the list lets the bar learn of the connected server. The silent form avoids showing a
        // load in progress.
        racine.serveurBloc()->add(ChargerListeServeurs{.silencieux = true});
        laisserReposer();
    }
};

// The main window with a dialog drawn over its middle.
QImage superposer(const QImage& fond, const QImage& dessus)
{
    // convertToFormat gives a separate image, so the window picture passed in stays as it was and
    // can be used again.
    QImage planche = fond.convertToFormat(QImage::Format_ARGB32);
    QPainter peintre(&planche);
    // Black at 90 of 255, a little over a third, darkens the whole window before the dialog is
    // drawn.
    peintre.fillRect(planche.rect(), QColor(0, 0, 0, 90));
    // Centred across, and 20 px above the middle down. Over a 1000 × 640 window, a 600 × 400
    // dialog lands at x = 200 and y = (640 - 40 - 400) / 2 = 100. A dialog taller than the window
    // starts at y = 0 and loses its lower end.
    peintre.drawImage((planche.width() - dessus.width()) / 2, std::max(0, (planche.height() - 40 - dessus.height()) / 2),
                      dessus);
    return planche;
}

// Puts one message of each of the five levels into the application's log, for the two scenes that
// show it. The first is long enough to be wrapped or cut, and the error text has its key already
// masked.
void messagesExemple()
{
    const auto debug = obtenirInstance<ServiceDebug>();
    debug->info(QStringLiteral("Lecture des produits de la catégorie « Arts de la table — vaisselle et accessoires de "
                               "cuisine en porcelaine »"),
                QStringLiteral("ServiceProduits"), QStringLiteral("obtenirProduits"));
    debug->avertissement(QStringLiteral("⚠️ Boutique 2: délai dépassé"), QStringLiteral("ServiceProduits"));
    debug->erreur(QStringLiteral("GET https://boutique.test/api/products?ws_key=***&display=full: HTTP 500"),
                  QStringLiteral("WorkerProduitApi"));
    debug->debug(QStringLiteral("Requête SQL: 12 ms"), QStringLiteral("WorkerProduitSqlite"));
    debug->succes(QStringLiteral("1 250 produits synchronisés"), QStringLiteral("ServiceProduits"));
}

// Opens the debug window from the status bar's button and then its attributions dialog, and draws
// the two side by side.
QImage dessinerDebug(ApplicationQuorbelin& racine)
{
    // Logged before the window is built, so the messages are there when the debug window opens.
    messagesExemple();
    FenetreAvecBarre cadre(racine);
    cadre.barre->boutonDebug()->click();
    laisserReposer();
    // The click creates the dialog as a child of the window. If it is absent the scene falls back
    // to the bare window.
    auto* fenetreDebug = cadre.fenetre.findChild<FenetreDebugDialog*>();
    if (!fenetreDebug)
        return cadre.fenetre.grab().toImage();
    // Grabbed before the attributions are opened, so the window is drawn as it looks on its own.
    const QImage dialog = fenetreDebug->grab().toImage();
    fenetreDebug->findChild<QPushButton*>(QStringLiteral("boutonAttributions"))->click();
    laisserReposer();
    const QImage fond = superposer(cadre.fenetre.grab().toImage(), dialog);
    auto* attributions = fenetreDebug->findChild<QDialog*>(QStringLiteral("dialogAttributions"));
    if (!attributions)
        return fond;
    // The attributions beside the window, not over it.
    const QImage image = attributions->grab().toImage();
    // Wide enough for both pictures with 10 px on either side of the right one: 1000 and 500 px
    // give a sheet of 1520.
    QImage planche(fond.width() + image.width() + 20, std::max(fond.height(), image.height()), QImage::Format_ARGB32);
    planche.fill(QColor(0x9E, 0x9E, 0x9E));
    QPainter peintre(&planche);
    peintre.drawImage(0, 0, fond);
    peintre.drawImage(fond.width() + 10, 20, image);
    return planche;
}

// Draws the bug report dialog, filled in and with the log messages included, over a window with
// the status bar.
QImage dessinerSignalerBug(ApplicationQuorbelin& racine)
{
    messagesExemple();
    FenetreAvecBarre cadre(racine);
    // On the stack after the frame that owns its parent window, so it is destroyed first and the
    // window does not try to delete it.
    DialogSignalerBug dialog(obtenirInstance<ServiceDebug>(), &cadre.fenetre);
    dialog.show();
    dialog.findChild<QPlainTextEdit*>(QStringLiteral("descriptionBug"))
        ->setPlainText(QStringLiteral("Après l'import du fichier de 1 250 produits, la grille reste vide et le bouton "
                                      "« Synchroniser » ne répond plus."));
    // Ticked so that the report contains the sample messages logged above.
    dialog.findChild<QCheckBox*>(QStringLiteral("caseInclureMessages"))->setChecked(true);
    // The size is computed again after filling in, because the text and the included messages may
    // change what the dialog needs.
    dialog.adjustSize();
    laisserReposer();
    return superposer(cadre.fenetre.grab().toImage(), dialog.grab().toImage());
}

// Wraps one statement in a task that executer can run. All arguments are taken by value, so the
// store and the text stay alive in the coroutine while the statement waits.
QCoro::Task<> executerSqlCapture(std::shared_ptr<BaseSqlite> base, QString sql, QVariantList valeurs)
{
    co_await base->executer(std::move(sql), std::move(valeurs));
}

// Categories and products of the local store, with long names, for the search hits.
QString remplirCatalogueRecherche()
{
    // Fetching the services or building the products can throw as well; the catch below turns that
    // into the same kind of text that executer returns, so callers have a single thing to check.
    try {
        const auto worker = obtenirInstance<WorkerSqlite>();
        const auto base = worker->database();
        const QStringList categories{QStringLiteral("Tasses et mugs"),
                                     QStringLiteral("Tasses à thé en porcelaine fine décorées à la main, collection d'hiver")};
        // REPLACE makes the filling repeatable: running the capture again on the same home
        // directory overwrites these rows instead of stopping on their keys.
        const QString sqlCategorie = QStringLiteral(
            "INSERT OR REPLACE INTO ps_category (id_category, id_parent, date_add, date_upd) VALUES (?, 2, '2025-01-01', '2025-01-01')");
        const QString sqlNomCategorie = QStringLiteral(
            "INSERT OR REPLACE INTO ps_category_lang (id_category, id_shop, id_lang, name, link_rewrite) VALUES (?, 1, 1, ?, 'c')");
        // The two categories get the identifiers 20 and 21. The results are not looked at here, so
        // a failure would first show in the search results.
        for (int i = 0; i < categories.size(); ++i) {
            static_cast<void>(executer(executerSqlCapture(base, sqlCategorie, {20 + i})));
            static_cast<void>(executer(executerSqlCapture(base, sqlNomCategorie, {20 + i, categories.at(i)})));
        }
        QList<Produit> produits;
        const QStringList noms{QStringLiteral("Tasse expresso"), QStringLiteral("Tasse à café « Matin calme » en grès émaillé, "
                                                                                  "lot de six avec soucoupes assorties"),
                               QStringLiteral("Tasse sans référence"), QStringLiteral("Tasse déjeuner XXL")};
        // Products 100 to 103, spread over the two categories by i % 2: 100 and 102 go to category
        // 20, 101 and 103 to category 21.
        for (int i = 0; i < noms.size(); ++i) {
            Produit p;
            p.idProduit = 100 + i;
            p.nom = noms.at(i);
            // The third product is left without a reference, to show how a hit looks when that
            // part is missing.
            p.reference = i == 2 ? QString() : QStringLiteral("TAS-%1").arg(100 + i);
            p.prix = 9.5;
            p.idCategorieDefaut = 20 + (i % 2);
            p.idCategories = {*p.idCategorieDefaut};
            p.dateCreation = DateHeure::local(2025, 1, 1);
            // Names in language 1 alone, which is also the language of the category names above.
            p.langues = {ProduitLangue{.idProduit = p.idProduit, .idLangue = 1, .nom = p.nom}};
            produits.append(p);
        }
        const auto produitsLocaux = std::make_shared<WorkerProduitSqlite>(base, obtenirInstance<ServiceDebug>());
        QString erreur = executer(produitsLocaux->sauvegarderProduits(produits));
        // The cover image refers to product 100, so it is added only once the products are saved;
        // the first error met is the one returned.
        if (erreur.isEmpty())
            erreur = executer(executerSqlCapture(
                base, QStringLiteral("INSERT OR REPLACE INTO ps_image (id_image, id_product, position, cover) VALUES (900, 100, 1, 1)"),
                {}));
        return erreur;
    } catch (...) {
        // Keeps the error as a text, in the same form as a failed statement, so both callers can
        // print it behind the same words.
        return texteErreur(std::current_exception());
    }
}

// Draws the global search twice: its results with a hit highlighted, then the options opened from
// the field.
QImage dessinerRecherche(ApplicationQuorbelin& racine)
{
    // A failed filling is reported but does not stop the scene, which then shows what the search
    // finds without those rows.
    const QString erreur = remplirCatalogueRecherche();
    if (!erreur.isEmpty())
        echouer(QStringLiteral("catalogue local: ") + erreur);
    FenetreAvecBarre cadre(racine);
    ChampRechercheGlobale* champ = cadre.barre->champRecherche();
    champ->champTexte()->setFocus();
    // Types through real key events, so the field reacts as it does to a user; Return starts the
    // search.
    QTest::keyClicks(champ->champTexte(), QStringLiteral("tasse"));
    QTest::keyClick(champ->champTexte(), Qt::Key_Return);
    // The results panel is created when the answer is there. A timeout is not reported: the
    // picture then shows the field without a panel.
    tests::attendreAuPlus([&] { return champ->panneauResultats() != nullptr; }, 5000);
    // Three presses of Down move the highlight into the list, so the picture shows the keyboard
    // selection and not just the hits.
    QTest::keyClick(champ->champTexte(), Qt::Key_Down);
    QTest::keyClick(champ->champTexte(), Qt::Key_Down);
    QTest::keyClick(champ->champTexte(), Qt::Key_Down);
    laisserReposer();
    const QImage resultats = cadre.fenetre.grab().toImage();
    // Escape leaves the results before the options button is used, so the second picture is not
    // covered by the panel.
    QTest::keyClick(champ->champTexte(), Qt::Key_Escape);
    champ->boutonOptions()->click();
    laisserReposer();
    // Cuts off the upper 240 px, where this view holds only the empty page. From a window 640 px
    // high, 400 px remain and the sheet is 1040 px high.
    const QImage options = cadre.fenetre.grab(QRect(0, 240, cadre.fenetre.width(), cadre.fenetre.height() - 240)).toImage();
    QImage planche(resultats.width(), resultats.height() + options.height(), QImage::Format_ARGB32);
    planche.fill(Qt::white);
    QPainter peintre(&planche);
    peintre.drawImage(0, 0, resultats);
    peintre.drawImage(0, resultats.height(), options);
    return planche;
}

// A search that finds nothing: while the local catalogue may be incomplete (the banner and
// its button), then once it is complete (the note alone).
QImage dessinerRechercheVide(ApplicationQuorbelin& racine)
{
    // The same rows as in the search scene, so the word looked for below is missing from a
    // catalogue that is not empty.
    const QString erreur = remplirCatalogueRecherche();
    if (!erreur.isEmpty())
        echouer(QStringLiteral("catalogue local: ") + erreur);
    FenetreAvecBarre cadre(racine);
    ChampRechercheGlobale* champ = cadre.barre->champRecherche();
    // Runs one search and returns the lower part of the window. It clears the field first, so the
    // second call does not append to the first word.
    const auto chercher = [&] {
        champ->champTexte()->setFocus();
        champ->champTexte()->clear();
        QTest::keyClicks(champ->champTexte(), QStringLiteral("introuvable"));
        QTest::keyClick(champ->champTexte(), Qt::Key_Return);
        // The panel may already stand while the search still runs, so both conditions are needed
        // before the note is final.
        tests::attendreAuPlus([&] { return champ->panneauResultats() != nullptr && !champ->rechercheEnCours(); }, 5000);
        laisserReposer();
        // The last 300 px hold the bar and the panel above it; in a window 640 px high the strip
        // starts at 340.
        const int haut = cadre.fenetre.height() - 300;
        return cadre.fenetre.grab(QRect(0, haut, cadre.fenetre.width(), 300)).toImage();
    };
    const QImage avecBandeau = chercher();
    QTest::keyClick(champ->champTexte(), Qt::Key_Escape);
    // Changes the stored mark between two identical searches, so the only difference between the
    // two pictures comes from the catalogue's state.
    static_cast<void>(executer(HelperRechercheGlobale::marquerCatalogueCharge()));
    const QImage note = chercher();
    QImage planche(avecBandeau.width(), avecBandeau.height() + note.height(), QImage::Format_ARGB32);
    planche.fill(Qt::white);
    QPainter peintre(&planche);
    peintre.drawImage(0, 0, avecBandeau);
    peintre.drawImage(0, avecBandeau.height(), note);
    return planche;
}

// The waiting list: a product price the shop refused (opened, with its error) and a waiting
// name change of a long-named product.
QCoro::Task<> remplirJournalListeAttente(QString serveur)
{
    // Writes the entries straight into the journal's store; each copy starts from the one before,
    // so only the differing fields are set.
    auto journal = obtenirInstance<WorkerJournalSqlite>();
    JournalModification refus;
    refus.typeEntite = TypeEntite::produit;
    refus.idEntite = 12;
    refus.nomEntite = QStringLiteral("Tasse en grès émaillé bleu nuit, anse large");
    refus.champModifie = QStringLiteral("price");
    refus.ancienneValeur = QStringLiteral("12.50");
    refus.nouvelleValeur = QStringLiteral("-4");
    refus.serveur = serveur;
    refus.idShop = 1;
    // Status, error text and number of attempts go together: this entry looks like one that was
    // sent once and refused.
    refus.statut = StatutSynchronisation::echec;
    refus.messageErreur = QStringLiteral("HTTP 400: Bad price (products/12)");
    refus.nombreTentatives = 1;
    refus.methodeSynchronisation = MethodeOperation::api;
    // Three hours back, counted from now, so the age shown stays the same whatever the day of the
    // capture.
    refus.dateModification = DateHeure::maintenant().ajouterSecondes(-3 * 3600);
    co_await journal->sauvegarderModification(refus);
    JournalModification attente = refus;
    attente.idEntite = 14;
    attente.nomEntite = QStringLiteral("Plateau de service en chêne massif huilé 45 × 30 cm");
    attente.champModifie = QStringLiteral("name");
    attente.statut = StatutSynchronisation::enAttente;
    // The copy inherits the refusal, so its error, attempts and shop have to be cleared for it to
    // look like a change not yet sent.
    attente.messageErreur.reset();
    attente.nombreTentatives = 0;
    attente.idShop.reset();
    attente.dateModification = DateHeure::maintenant().ajouterSecondes(-40);
    co_await journal->sauvegarderModification(attente);
    // Typed for the shop the profile named before: held for it.
    JournalModification retenue = attente;
    retenue.idEntite = 15;
    retenue.nomEntite = QStringLiteral("Carafe en verre soufflé 1 L");
    retenue.champModifie = QStringLiteral("quantity");
    retenue.ancienneValeur = QStringLiteral("8");
    retenue.nouvelleValeur = QStringLiteral("12");
    // A fingerprint of another shop than the connected one is what marks this entry as held; the
    // label is the readable name to show for it.
    retenue.empreinteBoutique = QStringLiteral("ws|https://ancienne-boutique.example/api");
    retenue.libelleBoutique = QStringLiteral("ancienne-boutique.example/api");
    // Two days back: 2 × 86,400 seconds.
    retenue.dateModification = DateHeure::maintenant().ajouterSecondes(-2 * 86400);
    co_await journal->sauvegarderModification(retenue);
    // The queue manager did not see these writes, so it is told to read the store again before the
    // screen opens.
    co_await obtenirInstance<GestionnaireQueueModifications>()->actualiser();
}

QImage dessinerListeAttente(const Serveur& profil)
{
    // The name of the connected profile is passed on because the entries are stored under it and
    // the list is drawn for that server.
    executer(remplirJournalListeAttente(profil.nom));
    QMainWindow fenetre;
    fenetre.resize(900, 620);
    auto* page = new EcranListeAttente;
    fenetre.setCentralWidget(page);
    fenetre.show();
    // Waits for exactly the three entries written above, waiting, refused and held; when they do
    // not come, the page is drawn as it stands.
    tests::attendreAuPlus([&] { return page->findChildren<WidgetItemModification*>().size() == 3; }, 5000);
    // The refused item is recognised by the colour in its style sheet and unfolded, so its error
    // text shows.
    for (WidgetItemModification* item : page->findChildren<WidgetItemModification*>())
        if (item->styleSheet().contains(QStringLiteral("244,67,54")))
            item->basculer();
    laisserReposer();
    return fenetre.grab().toImage();
}

// The journal of changes as a full page over the home window: entries of several kinds,
// servers and statuses, a long tagged description cut in its cell, one entry without server.
QCoro::Task<> remplirJournalComplet(QString serveur)
{
    // The entries are written to the store before the screen is created, so its first read finds
    // them all.
    const auto journal = obtenirInstance<WorkerJournalSqlite>();
    const DateHeure maintenant = DateHeure::maintenant();
    // A row of the table below. The optional fields allow an entry without an old value, without a
    // server or without a method.
    struct EntreeJournalScene {
        TypeEntite type;
        QString nom;
        QString champ;
        std::optional<QString> ancienne;
        std::optional<QString> nouvelle;
        // Age of the entry in minutes before now; 60 * 26 is a change made 26 hours ago.
        int minutes;
        bool synchronise;
        std::optional<QString> serveur;
        std::optional<MethodeOperation> methode;
    };
    const QList<EntreeJournalScene> lignes{
        {TypeEntite::produit, QStringLiteral("Tasse en grès émaillé bleu nuit, anse large"), QStringLiteral("price"),
         QStringLiteral("12.500000"), QStringLiteral("13.900000"), 2, false, serveur, MethodeOperation::api},
        {TypeEntite::produit, QStringLiteral("Plateau de service en chêne massif huilé 45 × 30 cm"),
         QStringLiteral("description_short"),
         QStringLiteral("<p>Plateau <strong>artisanal</strong> taillé dans un chêne de Bourgogne, finition à "
                        "l'huile de lin, poignées découpées dans la masse.</p>"),
         QStringLiteral("<p>Plateau artisanal en chêne massif, finition huilée.</p>"), 25, true, serveur,
         MethodeOperation::api},
        {TypeEntite::marque, QStringLiteral("Atelier Rivière"), QStringLiteral("name"), QStringLiteral("Atelier riviere"),
         QStringLiteral("Atelier Rivière"), 190, true, serveur, MethodeOperation::bddSeul},
        {TypeEntite::categorie, QStringLiteral("Arts de la table"), QStringLiteral("active"), QStringLiteral("0"),
         QStringLiteral("1"), 60 * 26, true, serveur, MethodeOperation::baseDonnees},
        {TypeEntite::fournisseur, QStringLiteral("Céramiques du Sud"), QStringLiteral("name"), std::nullopt,
         QStringLiteral("Céramiques du Sud"), 60 * 24 * 9, false, std::nullopt, std::nullopt},
        {TypeEntite::produit, QStringLiteral("Bol"), QStringLiteral("quantity"), QStringLiteral("4"),
         QStringLiteral("12"), 60 * 24 * 12, true, QStringLiteral("Boutique de test"), MethodeOperation::apiSeul},
    };
    for (const EntreeJournalScene& l : lignes) {
        JournalModification e;
        e.typeEntite = l.type;
        e.idEntite = 1;
        e.nomEntite = l.nom;
        e.champModifie = l.champ;
        e.ancienneValeur = l.ancienne;
        e.nouvelleValeur = l.nouvelle;
        // Counted back from one reading of the clock, so the distances between entries are exact.
        // The LL suffix makes the product 64 bits wide: 60 * 24 * 12 minutes become 1,036,800
        // seconds.
        e.dateModification = maintenant.ajouterSecondes(-60LL * l.minutes);
        e.serveur = l.serveur;
        e.methodeSynchronisation = l.methode;
        e.synchronise = l.synchronise;
        // The status is derived from the flag, so that the two fields cannot contradict each other
        // within an entry.
        e.statut = l.synchronise ? StatutSynchronisation::synchronise : StatutSynchronisation::enAttente;
        co_await journal->sauvegarderModification(e);
    }
}

QImage dessinerJournal(ApplicationQuorbelin& racine, const Serveur& profil)
{
    executer(remplirJournalComplet(profil.nom));
    // Wide enough for the journal's columns; the page is drawn inside the home window, so that
    // window has to grow.
    racine.resize(1500, 640);
    // Full pages are stacked in a navigator found from the central widget; without it there is
    // nowhere to put the screen.
    NavigateurPages* navigateur = NavigateurPages::de(racine.centralWidget());
    if (!navigateur) {
        echouer(QStringLiteral("pas de pile de pages pleines"));
        // An empty image makes the final save fail, so the program ends with 1 even though this
        // function only reports.
        return {};
    }
    // The navigator takes over the new page, which is why it is not deleted here.
    navigateur->empiler(new JournalModificationsScreen);
    laisserReposer();
    return racine.grab().toImage();
}

// A products grid: the first column frozen at the start, the switches frozen at the end (one
// armed), a pending price, a failed name and a failed price edited again; the column menu of
// the price open over it.
QImage dessinerGrille()
{
    // The grid is built from hand-made rows and marks, with no shop or store behind it.
    QMainWindow fenetre;
    auto* page = new QWidget;
    auto* colonne = new QVBoxLayout(page);
    // The page is the parent of the marks, so they live as long as the cells that look at them.
    auto* marques = new MarquesCellules(page);
    // Makes a journal entry with just the fields that decide which cell is marked and how.
    const auto entree = [](qint64 id, const QString& champ, StatutSynchronisation statut) {
        JournalModification e;
        e.typeEntite = TypeEntite::produit;
        e.idEntite = id;
        e.champModifie = champ;
        e.statut = statut;
        return e;
    };
    // Product 5 has two entries for its price, the failed one first and the waiting one after it;
    // the order matters because the later one is the newer edit of the same cell.
    marques->appliquerListe({entree(2, QStringLiteral("price"), StatutSynchronisation::enAttente),
                             entree(3, QStringLiteral("name"), StatutSynchronisation::echec),
                             entree(5, QStringLiteral("price"), StatutSynchronisation::echec),
                             entree(5, QStringLiteral("price"), StatutSynchronisation::enAttente)});
    // Returns a function that builds the cell's key from the row's id and the column's field. It
    // has to use the same helper as the marks, or no cell would match its entry.
    const auto cle = [](const QString& champ) {
        return [champ](const LigneGrille& l) {
            return HelperScreen::genererCleCellule(TypeEntite::produit, l.value(QStringLiteral("id")).toLongLong(), champ);
        };
    };
    // Shared between the switch's renderer and this function, which arms a cell further down once
    // the grid exists.
    auto armee = std::make_shared<CelluleArmee>();
    ToggleBoolSecurise actif;
    actif.valeur = [](const LigneGrille& l) { return l.value(QStringLiteral("active")).toBool(); };
    actif.cleCellule = cle(QStringLiteral("active"));
    actif.celluleArmee = armee;
    const QStringList noms{QStringLiteral("Tasse en grès émaillé bleu nuit, anse large"), QStringLiteral("Théière"),
                           QStringLiteral("Plateau de service en chêne massif huilé 45 × 30 cm"),
                           QStringLiteral("Bol"), QStringLiteral("Carafe"), QStringLiteral("Sous-tasse"),
                           QStringLiteral("Sucrier"), QStringLiteral("Pot à lait")};
    QList<LigneGrille> lignes;
    // Eight rows with values derived from i: prices from 12.5 to 33.5, stock (i * 7) % 40, so row
    // 6 has 42 % 40 = 2, and the switch off where i % 3 is 1, for the products 2, 5 and 8.
    for (int i = 0; i < noms.size(); ++i)
        lignes.append({{QStringLiteral("id"), i + 1}, {QStringLiteral("name"), noms.at(i)},
                       {QStringLiteral("reference"), QStringLiteral("REF-%1").arg(1000 + i)},
                       {QStringLiteral("price"), 12.5 + i * 3}, {QStringLiteral("quantity"), (i * 7) % 40},
                       {QStringLiteral("ean13"), QStringLiteral("376000%1").arg(1234567 + i)},
                       {QStringLiteral("active"), i % 3 != 1}});
    // The products screen will own these titles; the scene names them in the language asked.
    const QHash<QString, QStringList> titresParLangue{
        {QStringLiteral("fr"), {QStringLiteral("Référence"), QStringLiteral("Prix HT"), QStringLiteral("Stock"),
                                QStringLiteral("Actif")}},
        {QStringLiteral("en"), {QStringLiteral("Reference"), QStringLiteral("Price excl. tax"), QStringLiteral("Stock"),
                                QStringLiteral("Active")}},
        {QStringLiteral("es"), {QStringLiteral("Referencia"), QStringLiteral("Precio sin IVA"), QStringLiteral("Stock"),
                                QStringLiteral("Activo")}}};
    // A language missing from the table falls back to the French titles, so the indexes 0 to 3
    // used below exist.
    const QStringList titres = titresParLangue.value(Traductions::instance().langueActuelle(),
                                                     titresParLangue.value(QStringLiteral("fr")));
    QList<ColonneGrille> colonnes{
        HelperScreen::construireColonne(QStringLiteral("id"), QStringLiteral("ID"), {.width = 70}),
        HelperScreen::construireColonne(QStringLiteral("name"), traduire(QStringLiteral("commun.colonnes.produit")),
                                        HelperScreen::wrapperCelluleAvecValeur({.width = 260, .textAlign = Qt::AlignLeft},
                                                                               marques, cle(QStringLiteral("name")))),
        HelperScreen::construireColonne(QStringLiteral("reference"), titres.at(0), {.width = 130}),
        HelperScreen::construireColonne(QStringLiteral("price"), titres.at(1),
                                        HelperScreen::wrapperCelluleCombinee({.type = TypeColonne::nombre, .width = 110},
                                                                             marques, cle(QStringLiteral("price")))),
        HelperScreen::construireColonne(QStringLiteral("quantity"), titres.at(2), {.width = 90}),
        HelperScreen::construireColonne(QStringLiteral("ean13"), QStringLiteral("EAN-13"), {.width = 160}),
        HelperScreen::construireColonne(QStringLiteral("active"), titres.at(3),
                                        {.type = TypeColonne::booleen, .width = 80, .renderer = actif.rendu()}),
    };
    // The first and the last column are frozen at opposite ends, so the list has to be complete
    // and in order before these two lines.
    colonnes.first().figee = PositionFigee::debut;
    colonnes.last().figee = PositionFigee::fin;
    GrilleDonnees* grille = HelperScreen::construireDataGridComplet(true, colonnes, 1, lignes, {});
    colonne->addWidget(grille);
    fenetre.setCentralWidget(page);
    fenetre.resize(820, 480);
    fenetre.show();
    // Arms the switch of product 1, using the same key that the column's key function gives for
    // that row.
    armee->definir(HelperScreen::genererCleCellule(TypeEntite::produit, 1, QStringLiteral("active")));
    grille->definirCelluleCourante(3, 2);
    laisserReposer();

    QHeaderView* entete = grille->vuePrincipale()->horizontalHeader();
    // Looked up by field, not by position, so adding a column above does not move the menu to the
    // wrong header.
    const int prix = grille->modele()->indiceColonne(QStringLiteral("price"));
    // 20 px inside the price column and at the lower edge of the header, in screen coordinates,
    // where a click on that header would open the menu.
    const QPoint ancre = entete->mapToGlobal(QPoint(entete->sectionViewportPosition(prix) + 20, entete->height()));
    // Started detached because the task lasts until the menu is closed, and the menu has to stay
    // open for the picture.
    demarrerDetache(HelperScreen::afficherMenuContextuelHeader(page, ancre, true, QStringLiteral("price"), {}, {}, grille));
    laisserReposer();
    QImage image = fenetre.grab().toImage();
    // The menu is a separate window and does not appear in the grab of the first one, so it is
    // drawn in at its own position. Null when no menu opened; the grid is then returned without
    // it.
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        QPainter peintre(&image);
        peintre.drawImage(fenetre.mapFromGlobal(menu->pos()), menu->grab().toImage());
        peintre.end();
        menu->close();
        // Gives the detached menu task time to finish before the window it refers to is destroyed.
        laisserReposer();
    }
    return image;
}

// The column-reorganising dialog over a page: one column hidden, the keyboard on its Close button.
QImage dessinerReorganisationColonnes()
{
    // The dialog needs a page under it as its parent; that page stays empty and is not drawn.
    QMainWindow fenetre;
    fenetre.resize(700, 720);
    fenetre.setCentralWidget(new QWidget);
    fenetre.show();
    // Visibility and order are shared pointers because the dialog changes them in place; here
    // nobody reads them afterwards.
    auto visibilite = std::make_shared<QHash<QString, bool>>(QHash<QString, bool>{
        {QStringLiteral("reference"), true}, {QStringLiteral("price"), true}, {QStringLiteral("quantity"), false},
        {QStringLiteral("active"), true}});
    auto ordre = std::make_shared<QStringList>(
        QStringList{QStringLiteral("reference"), QStringLiteral("price"), QStringLiteral("quantity"), QStringLiteral("active")});
    // The dialog works with field names and asks for the titles through a callback, which looks up
    // the translation key here.
    const QHash<QString, QString> cles{{QStringLiteral("reference"), QStringLiteral("commun.colonnes.reference")},
                                       {QStringLiteral("price"), QStringLiteral("commun.colonnes.prix")},
                                       {QStringLiteral("quantity"), QStringLiteral("commun.colonnes.stock")},
                                       {QStringLiteral("active"), QStringLiteral("commun.colonnes.statut")}};
    auto* dialogue = new DialogueReorganisationColonnes(
        visibilite, [cles](const QString& champ) { return traduire(cles.value(champ)); }, [] {}, [] {}, ordre,
        fenetre.centralWidget());
    dialogue->open();
    laisserReposer();
    // The focus is given as if by the Tab key, the reason for which styles draw the keyboard ring.
    if (auto* fermer = dialogue->findChild<QPushButton*>(QStringLiteral("boutonFermer")))
        fermer->setFocus(Qt::TabFocusReason);
    laisserReposer();
    // Taken before close(), while the dialog is still visible.
    QImage image = dialogue->grab().toImage();
    dialogue->close();
    return image;
}

// The settings page of the home window, its six data tabs one under the other.
QImage dessinerConfiguration(ApplicationQuorbelin& racine)
{
    // Uses the menu's button as a user would. The test for visibility passes over buttons of the
    // same section that are not shown at the current window size.
    for (BoutonSection* bouton : racine.findChildren<BoutonSection*>()) {
        if (bouton->section() == SectionMenu::configuration && bouton->isVisible()) {
            QTest::mouseClick(bouton, Qt::LeftButton);
            break;
        }
    }
    auto* ecran = racine.findChild<EcranConfiguration*>();
    if (!ecran) {
        echouer(QStringLiteral("page des réglages absente"));
        return {};
    }
    QList<QImage> vues;
    // Goes through the tabs by index, six in all; their contents are read when shown, hence the
    // longer pause for each.
    for (int onglet = 0; onglet < 6; ++onglet) {
        ecran->onglets()->setCurrentIndex(onglet);
        QTest::qWait(1500);
        laisserReposer();
        vues.append(ecran->grab().toImage());
    }
    // Every tab is the same page at the same size, so the first picture's height serves as the
    // step for all six.
    QImage planche(vues.first().width(), vues.first().height() * static_cast<int>(vues.size()), QImage::Format_ARGB32);
    planche.fill(Qt::white);
    QPainter peintre(&planche);
    for (int i = 0; i < vues.size(); ++i)
        peintre.drawImage(0, i * vues.first().height(), vues.at(i));
    return planche;
}

// The settings page when the shop refuses the languages and none is kept locally: the
// languages tab shows the failure and its retry.
QImage dessinerConfigurationEchec(ApplicationQuorbelin& racine, tests::DoubleEnFil& double_)
{
    double_.dans([&] {
        tests::ReponseProgrammee refus;
        // Matches every request whose path contains the languages resource; the others are still
        // answered, so the rest of the page can load.
        refus.condition = [](const tests::RequeteRecue& r) { return r.chemin.contains(QLatin1String("/api/languages")); };
        refus.statut = 500;
        refus.corps = "refus";
        // The refusal does not wear off after one answer, so retries and later reads get it too.
        refus.fois = tests::ReponseProgrammee::toujours;
        double_.boutique().programmer(refus);
    });
    // With the shop refusing, languages could still come from the local table or from memory. Both
    // are emptied, and the failure then has to show.
    static_cast<void>(executer(WorkerLangueSqlite(obtenirInstance<WorkerSqlite>()->database()).viderTout()));
    obtenirInstance<GestionnaireConfiguration>()->viderCacheMemoire();
    for (BoutonSection* bouton : racine.findChildren<BoutonSection*>()) {
        if (bouton->section() == SectionMenu::configuration && bouton->isVisible()) {
            QTest::mouseClick(bouton, Qt::LeftButton);
            break;
        }
    }
    auto* ecran = racine.findChild<EcranConfiguration*>();
    if (!ecran) {
        echouer(QStringLiteral("page des réglages absente"));
        return {};
    }
    // A fixed wait instead of a condition: the result looked for is an error, and the page has to
    // have tried and given up by then.
    QTest::qWait(2500);
    laisserReposer();
    // The whole window is drawn, not the page alone, so the menu and any message over the page are
    // in the picture too.
    return racine.grab().toImage();
}

// The rollback dialog over the window: recent changes of the current server, with a long shop
// text and an empty old value among them; the first is picked, so its twin price shows blocked.
QImage dessinerRollback(ApplicationQuorbelin& racine, const QString& serveur)
{
    const auto journal = obtenirInstance<WorkerJournalSqlite>();
    // Fills in what all the entries share and saves one. It returns executer's text, so the list
    // below ends up holding the results of the five writes.
    auto enregistrer = [&](JournalModification m, int minute) {
        m.serveur = serveur;
        m.statut = StatutSynchronisation::synchronise;
        m.synchronise = true;
        // The same day and hour for all; the minute alone, from 50 down to 10, puts the entries in
        // order from newest to oldest.
        m.dateModification = DateHeure::local(2025, 3, 4, 9, minute, 5);
        return executer(journal->sauvegarderModification(m));
    };
    const QString longue = QStringLiteral("Tasse à thé en porcelaine fine décorée à la main, collection d'hiver, "
                                          "anse dorée à l'or fin et soucoupe assortie");
    // The elements of a braced list are evaluated from left to right, so the entries are written
    // in the order they stand. The first two change the same price of product 42, the newer one
    // starting from the older one's result.
    QStringList erreurs{
        enregistrer({.typeEntite = TypeEntite::produit, .idEntite = 42, .nomEntite = QStringLiteral("Tasse"),
                     .champModifie = QStringLiteral("price"), .ancienneValeur = QStringLiteral("12.5"),
                     .nouvelleValeur = QStringLiteral("14.9")}, 50),
        enregistrer({.typeEntite = TypeEntite::produit, .idEntite = 42, .nomEntite = QStringLiteral("Tasse"),
                     .champModifie = QStringLiteral("price"), .ancienneValeur = QStringLiteral("11"),
                     .nouvelleValeur = QStringLiteral("12.5"), .idLangue = 2}, 40),
        enregistrer({.typeEntite = TypeEntite::produit, .idEntite = 42, .nomEntite = QStringLiteral("Tasse"),
                     .champModifie = QStringLiteral("name"), .ancienneValeur = longue,
                     .nouvelleValeur = QStringLiteral("Tasse")}, 30),
        enregistrer({.typeEntite = TypeEntite::produit, .idEntite = 42, .nomEntite = QStringLiteral("Tasse"),
                     .champModifie = QStringLiteral("declinaison_quantiteMinimale"), .ancienneValeur = QStringLiteral("1"),
                     .nouvelleValeur = QStringLiteral("6"), .idDeclinaison = 7}, 20),
        enregistrer({.typeEntite = TypeEntite::marque, .idEntite = 3, .nomEntite = QStringLiteral("Porcelaines du Nord"),
                     .champModifie = QStringLiteral("meta_title"), .ancienneValeur = QString(),
                     .nouvelleValeur = QStringLiteral("Porcelaines")}, 10),
    };
    // A successful write gives an empty text; removing those leaves the real errors, of which the
    // first is reported.
    erreurs.removeAll(QString());
    if (!erreurs.isEmpty())
        echouer(erreurs.first());
    auto* dialogue = new DialogRollback(&racine);
    dialogue->open();
    // The check boxes are made once the journal has been read, so the first of them shows that the
    // list is there.
    static_cast<void>(QTest::qWaitFor([&] { return dialogue->findChild<QCheckBox*>(QStringLiteral("caseRollback")); }, 5000));
    // findChild gives the first box, which stands for the newest entry when the list runs from new
    // to old.
    if (auto* premiere = dialogue->findChild<QCheckBox*>(QStringLiteral("caseRollback")))
        QTest::mouseClick(premiere, Qt::LeftButton);
    laisserReposer();
    const QImage image = superposer(racine.grab().toImage(), dialogue->grab().toImage());
    // Deleted here because its parent, the home window, lives on until the end of the program's
    // run.
    delete dialogue;
    return image;
}

// The import dialog over the window at one of its steps: a brand file dropped on it (a long
// cell, a column left unmapped, a row without a name), then the preview, then a run whose rows
// answer success, success with a warning and failure in turn.
QImage dessinerImport(ApplicationQuorbelin& racine, int etape)
{
    // The directory and the file in it are removed when the function ends, after the dialog that
    // reads the file has been deleted.
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("marques_printemps.csv"));
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::WriteOnly)) {
        echouer(QStringLiteral("fichier d'import impossible à écrire"));
        return {};
    }
    // Of the five data rows, four leave the ID empty and one gives 12; one has no name, and the
    // quoted cell holds a comma that must not split it.
    fichier.write("ID,Nom,Description,Remarque interne\n"
                  ",Maison Dubreuil,\"Art de la table depuis trois générations, porcelaine fine décorée à la main\",à relire\n"
                  ",Atelier Morel,Mobilier et objets en bois massif,\n"
                  "12,Verrerie Caron,Verres soufflés,\n"
                  ",,Sans nom,\n"
                  ",Fonderie Lambert,Fonte émaillée,\n");
    // Closed before the dialog opens the file, so that all bytes are written out.
    fichier.close();
    // The row callback may be copied with the contract; a shared counter makes all copies count
    // together.
    auto reponses = std::make_shared<int>(0);
    ContratDialogImport contrat{
        .typeEntite = TypeEntiteImport::marques,
        .libelleEntite = traduire(QStringLiteral("commun.marques")),
        .onImporterLigne = [reponses](DonneesImportLigne, bool) -> QCoro::Task<ResultatImportLigne> {
            // The calls are answered in a cycle of three: first success, second success with a
            // warning, third failure, fourth success again.
            switch ((*reponses)++ % 3) {
            case 0:
                co_return ResultatImportLigne::reussi();
            case 1:
                co_return ResultatImportLigne::succesAvecAvertissement(
                    traduire(QStringLiteral("import.image_echec"), {{QStringLiteral("url"), QStringLiteral("https://exemple.fr/logo.png")},
                                                                     {QStringLiteral("erreur"), QStringLiteral("404")}}));
            default:
                co_return ResultatImportLigne::echec(
                    traduire(QStringLiteral("import.champ_obligatoire_manquant"), {{QStringLiteral("champ"), QStringLiteral("Name *")}}));
            }
        },
        .verifierExistence = [](qint64) -> QCoro::Task<bool> { co_return false; },
        .onTermine = [] {}};
    auto* dialogue = new DialogImport(contrat, &racine);
    dialogue->open();
    laisserReposer();
    // The file is dropped on the zone the way a file manager would do it, so the dialog reads it
    // by its usual path.
    if (auto* zone = dialogue->findChild<ZoneDepotImport*>()) {
        tests::deposerFichiers(zone, {chemin});
    }
    // The file is read asynchronously; the mapping table has rows only once its headers are known.
    const auto mapping = [&] {
        auto* vue = dialogue->findChild<QAbstractItemView*>(QLatin1String(DialogImport::nomTableauMapping));
        return vue && vue->model()->rowCount() > 0;
    };
    // A file that is not read in time is reported, but the dialog is still drawn, which shows what
    // it got stuck on.
    if (!QTest::qWaitFor(mapping, 10000))
        echouer(QStringLiteral("fichier d'import non lu"));
    // One button leads through all steps, so the same pointer is used for the clicks below.
    auto* principal = dialogue->findChild<QPushButton*>(QLatin1String(DialogImport::nomBoutonPrincipal));
    // Step 0 stays on the mapping; 1 and 2 go on to the preview. The wait proves that the step was
    // reached before anything else is clicked.
    if (etape >= 1) {
        QTest::mouseClick(principal, Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return dialogue->etape() == 1; }, 10000))
            echouer(QStringLiteral("aperçu non atteint"));
    }
    // Two clicks on the same button take the preview to a running import; then the end of the run
    // is awaited, so the picture shows the results of the rows.
    if (etape >= 2) {
        QTest::mouseClick(principal, Qt::LeftButton);
        QTest::mouseClick(principal, Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return !dialogue->importEnCours(); }, 10000))
            echouer(QStringLiteral("import non terminé"));
    }
    laisserReposer();
    const QImage image = superposer(racine.grab().toImage(), dialogue->grab().toImage());
    // Deleted before the temporary directory goes, and with it the callbacks that hold the
    // counter.
    delete dialogue;
    return image;
}

// The export options dialog over the window, all languages chosen, the focus on Excel.
QImage dessinerOptionsExport(ApplicationQuorbelin& racine)
{
    auto* dialogue = new DialogOptionsExport(&racine);
    dialogue->open();
    // Options are found by object name; a missing one is skipped and the dialog is drawn with its
    // default choice.
    if (auto* toutes = dialogue->findChild<LigneOptionExport*>(QStringLiteral("toutesLangues")))
        QTest::mouseClick(toutes, Qt::LeftButton);
    // Gives the Excel row the focus without choosing it, so the picture shows focus and selection
    // apart.
    if (auto* excel = dialogue->findChild<LigneOptionExport*>(QStringLiteral("formatExcel")))
        excel->setFocus();
    laisserReposer();
    const QImage image = superposer(racine.grab().toImage(), dialogue->grab().toImage());
    delete dialogue;
    return image;
}

// The category picker: its field empty and with three categories, and over them its tree
// dialog in multiple mode, three categories ticked, the default one marked.
QImage dessinerSelecteurCategorie(tests::DoubleEnFil& double_)
{
    // A flat description of the tree: each node names its parent, and its depth is one more than
    // the parent's.
    struct Noeud {
        qint64 id, parent, profondeur, position;
        QString nom;
    };
    // Parents stand before their children. The deepest path is 1, 2, 5, 6, 8, from depth 0 to
    // depth 4; node 9 has the overlong name.
    const QList<Noeud> arbre{
        {1, 0, 0, 0, QStringLiteral("Racine")},
        {2, 1, 1, 0, QStringLiteral("Accueil")},
        {3, 1, 1, 1, QStringLiteral("Promotions")},
        {5, 2, 2, 0, QStringLiteral("Maison")},
        {6, 5, 3, 0, QStringLiteral("Salon")},
        {8, 6, 4, 0, QStringLiteral("Canapés")},
        {7, 2, 2, 1, QStringLiteral("Cuisine")},
        {9, 7, 3, 0, QStringLiteral("Arts de la table — vaisselle et accessoires de cuisine en porcelaine fine")},
        {10, 2, 2, 2, QStringLiteral("Jardin")},
        {11, 3, 2, 0, QStringLiteral("Soldes d'été")},
    };
    double_.dans([&] {
        // Gives the same text for languages 1 and 2, in the id and value form that the shop uses
        // for translated fields, so the names show whichever of the two is selected.
        const auto langues = [](const QString& texte) {
            QVariantList liste;
            for (const qint64 langue : {1, 2})
                liste.append(QVariant::fromValue(Ligne{{QStringLiteral("id"), langue}, {QStringLiteral("value"), texte}}));
            return liste;
        };
        for (const Noeud& n : arbre)
            double_.boutique().ajouterElement(
                QStringLiteral("categories"),
                Ligne{{QStringLiteral("id"), n.id}, {QStringLiteral("id_parent"), n.parent},
                      {QStringLiteral("level_depth"), n.profondeur}, {QStringLiteral("active"), QStringLiteral("1")},
                      {QStringLiteral("position"), n.position},
                      {QStringLiteral("is_root_category"), n.id == 2 ? QStringLiteral("1") : QStringLiteral("0")},
                      {QStringLiteral("id_shop_default"), 1}, {QStringLiteral("name"), langues(n.nom)},
                      {QStringLiteral("link_rewrite"), langues(n.nom.toLower())}});
    });
    const auto bloc = obtenirInstance<CategorieBloc>();
    // The categories read at connection came from a smaller tree, so the load is forced to go to
    // the shop again.
    bloc->add(ChargerCategories{.forcerSynchronisation = true});
    // The choosers get their names from this state, so it must be loaded before they are built.
    // After 20 seconds the failure is reported and the scene goes on.
    if (!QTest::qWaitFor([&] { return etatCategoriesCharge(bloc->etat()) != nullptr; }, 20000))
        echouer(QStringLiteral("catégories non chargées"));

    QMainWindow fenetre;
    auto* page = new QWidget;
    page->setStyleSheet(QStringLiteral("background: white;"));
    auto* colonne = new QVBoxLayout(page);
    // Two fields on the same state holder, the first with nothing chosen and the second with the
    // categories 5, 7 and 9 and 7 as the default.
    colonne->addWidget(new SelecteurCategorie({.bloc = bloc, .largeur = 350}));
    colonne->addWidget(new SelecteurCategorie({.bloc = bloc,
                                               .idsSelectionnees = QList<qint64>{5, 7, 9},
                                               .idCategorieDefaut = 7,
                                               .largeur = 350,
                                               .label = traduire(QStringLiteral("commun.categories")),
                                               .requis = true,
                                               .multiple = true}));
    colonne->addStretch();
    fenetre.setCentralWidget(page);
    fenetre.resize(900, 780);
    fenetre.show();
    laisserReposer();

    // Gets the same choice as the second field, but through its own configuration; the dialog and
    // the fields do not share their selection here.
    auto* dialogue = new DialogSelectionCategorieArbre(
        {.bloc = bloc, .idsSelectionnees = {5, 7, 9}, .idCategorieDefaut = 7, .multiple = true}, &fenetre);
    dialogue->open();
    laisserReposer();
    // Searches the whole tree from its first row for the node whose id is 6, exactly and at most
    // once. Searching by id does not depend on the order of the rows.
    const QModelIndexList salon = dialogue->modele()->match(dialogue->modele()->index(0, 0), DialogSelectionCategorieArbre::roleId,
                                                            6, 1, Qt::MatchExactly | Qt::MatchRecursive);
    if (!salon.isEmpty())
        dialogue->arbre()->setCurrentIndex(salon.first());
    // Without the focus in the tree, the current row would not be drawn as the keyboard's place.
    dialogue->arbre()->setFocus();
    laisserReposer();
    const QImage image = superposer(fenetre.grab().toImage(), dialogue->grab().toImage());
    delete dialogue;
    return image;
}


// The products grid with its cell drawings on a small catalogue, one row per product above,
// one per combination below: thumbnails, stock badges, the "%" badge of specific prices,
// prices, weights, categories "(+n)", switches, a pending and a failed cell.
QImage dessinerGrilleProduits()
{
    // The few values that differ between products; everything else is the same or computed in the
    // loop below.
    struct Article {
        qint64 id;
        QString nom;
        QString reference;
        double prix;
        qint64 stock;
        int categories;
        QStringList tailles;
    };
    // Chosen for the cells they show: no stock, no reference, sizes that become combinations, and
    // a long name.
    const QList<Article> articles{
        {1, QStringLiteral("Tasse en grès émaillé bleu nuit"), QStringLiteral("TAS-01"), 9.5, 0, 3, {}},
        {2, QStringLiteral("Théière fonte 1,2 L"), {}, 42, 7, 1, {}},
        {3, QStringLiteral("Tablier de cuisine en lin lavé"), QStringLiteral("TAB-LIN"), 24.9, 0, 2,
         {QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("L")}},
        {4, QStringLiteral("Plateau de service en chêne massif huilé 45 × 30 cm"), QStringLiteral("PLA-45"), 10, 31, 1, {}},
    };
    // Shared because both grids below display the same list.
    auto produits = std::make_shared<QList<Produit>>();
    for (const Article& a : articles) {
        Produit p;
        p.idProduit = a.id;
        p.nom = a.nom;
        ProduitLangue l;
        l.idProduit = a.id;
        l.idLangue = 1;
        l.nom = a.nom;
        l.description = QStringLiteral("<p>Fait <b>main</b> en France</p>");
        l.descriptionCourte = QStringLiteral("Série limitée");
        p.langues = {l};
        if (!a.reference.isEmpty())
            p.reference = a.reference;
        // Pads the id to five digits after a fixed start of eight, so product 3 gets
        // 3760123400003, 13 characters long.
        p.ean13 = QStringLiteral("37601234%1").arg(a.id, 5, 10, QLatin1Char('0'));
        p.prix = a.prix;
        p.prixAchat = a.prix / 2;
        // Grows with the id: 0.35 for the first product, 1.40 for the fourth.
        p.poids = 0.35 * a.id;
        p.stock = a.stock;
        p.active = a.id != 2;
        p.idTaxRulesGroup = 1;
        p.nomMarque = QStringLiteral("Atelier Roux");
        p.nomFournisseur = QStringLiteral("Céramiques du Sud");
        p.nomCategorieDefaut = QStringLiteral("Arts de la table");
        // Adds a.categories entries from 10 on: product 1 gets 10, 11 and 12, which a cell shows
        // as one name and two more.
        for (int c = 0; c < a.categories; ++c)
            p.idCategories.append(10 + c);
        p.caracteristiques = {{1, QStringLiteral("Matière"), 1, QStringLiteral("Grès")}};
        for (int t = 0; t < a.tailles.size(); ++t) {
            DeclinaisonProduit d;
            // Combination ids are ten times the product's id plus the position, so the sizes S, M
            // and L of product 3 are 30, 31 and 32, with stocks of 0, 6 and 12 and price additions
            // of 0, 2 and 4.
            d.idDeclinaison = a.id * 10 + t;
            d.idProduit = a.id;
            d.prixAjout = t * 2.0;
            d.stock = t * 6;
            d.poids = 0.2;
            AttributProduit taille;
            taille.nomGroupeAttribut = QStringLiteral("Taille");
            taille.nomAttribut = a.tailles.at(t);
            d.attributs = {taille};
            p.declinaisons.append(d);
        }
        produits->append(p);
    }
    QMainWindow fenetre;
    auto* page = new QWidget;
    auto* colonne = new QVBoxLayout(page);
    auto* marques = new MarquesCellules(page);
    const auto entree = [](qint64 id, const QString& champ, StatutSynchronisation statut) {
        JournalModification e;
        e.typeEntite = TypeEntite::produit;
        e.idEntite = id;
        e.champModifie = champ;
        e.statut = statut;
        return e;
    };
    // Two marks: the price of product 2 is waiting and the name of product 4 failed. The field
    // names have to be those of the grid's columns.
    marques->appliquerListe({entree(2, QStringLiteral("prix"), StatutSynchronisation::enAttente),
                             entree(4, QStringLiteral("name"), StatutSynchronisation::echec)});
    QList<GrilleProduits*> grilles;
    // One grid per display mode, both on the same marks and products, one under the other.
    for (const QString& mode : {ColonnesProduits::modeProduits, ColonnesProduits::modeDeclinaisons}) {
        auto* grille = new GrilleProduits(marques, {}, page);
        grille->modeleColonnes().definirModeAffichage(mode);
        // The category, attribute and switch columns brought into view beside the name.
        QStringList& ordre = grille->modeleColonnes().ordreColonnes;
        // Each column is put right after the name, so the last one moved ends up nearest. When all
        // three start to the right of it, the result is name, categorie, attributs, active.
        for (const QString& cle : {QStringLiteral("active"), QStringLiteral("attributs"), QStringLiteral("categorie")})
            ordre.move(ordre.indexOf(cle), ordre.indexOf(QStringLiteral("name")) + 1);
        // Called after the mode and the order are set, so the grid is filled once with its final
        // columns.
        grille->afficherProduits(produits);
        // Gives the badge to product 1 and to combination 31, the size M of product 3.
        grille->cellules()->definirPrixSpeciaux({1}, {31}, true);
        colonne->addWidget(grille);
        grilles.append(grille);
    }
    fenetre.setCentralWidget(page);
    fenetre.resize(1500, 720);
    fenetre.show();
    laisserReposer();
    // Sets a current cell in the upper grid only, once the window has been laid out.
    grilles.first()->grille()->definirCelluleCourante(1, 3);
    laisserReposer();
    return fenetre.grab().toImage();
}

// The products page reached by the global search's road to a category (4, three cups), its
// products and categories loaded; nullptr when it could not be.
ProduitsScreen* ouvrirPageProduits(ApplicationQuorbelin& racine, tests::DoubleEnFil& double_)
{
    // Like the node of the category scenes, with a product count and an active flag that is true
    // unless a row says otherwise.
    struct Noeud {
        qint64 id, parent, profondeur, position, produits;
        QString nom;
        bool active = true;
    };
    // Category 4 hangs under 3, which hangs under 2; the products below belong to it. One node is
    // inactive and one has an overlong name.
    const QList<Noeud> arbre{
        {2, 1, 1, 0, 0, QStringLiteral("Accueil")},
        {3, 2, 2, 0, 4, QStringLiteral("Vaisselle")},
        {4, 3, 3, 0, 3, QStringLiteral("Tasses et mugs")},
        {5, 3, 3, 1, 0, QStringLiteral("Assiettes creuses, plates et à dessert en porcelaine fine de Limoges")},
        {6, 2, 2, 1, 12, QStringLiteral("Linge de table")},
        {7, 2, 2, 2, 0, QStringLiteral("Archives 2019"), false},
        {8, 1, 1, 1, 2, QStringLiteral("Promotions")},
    };
    // The shop is completed before the page is opened, because opening it starts the reads that
    // need these resources.
    double_.dans([&] {
        auto& boutique = double_.boutique();
        boutique.ajouterRessource(tests::ressourceProduits());
        boutique.ajouterRessource(tests::ressourceDeclinaisons());
        boutique.ajouterRessource(tests::ressourceStocks());
        // The page also reads the brands, suppliers, attributes and features for its columns.
        for (const tests::DescriptionRessource& ressource :
             {tests::ressourceMarques(), tests::ressourceFournisseurs(), tests::ressourceGroupesAttributs(),
              tests::ressourceValeursAttributs(), tests::ressourceCaracteristiques(),
              tests::ressourceValeursCaracteristiques()})
            boutique.ajouterRessource(ressource);
        // The same text in both shop languages, in the form of the web service's translated
        // fields.
        const auto langues = [](const QString& texte) {
            QVariantList liste;
            for (const qint64 langue : {1, 2})
                liste.append(QVariant::fromValue(Ligne{{QStringLiteral("id"), langue}, {QStringLiteral("value"), texte}}));
            return liste;
        };
        for (const Noeud& n : arbre)
            boutique.ajouterElement(
                QStringLiteral("categories"),
                Ligne{{QStringLiteral("id"), n.id}, {QStringLiteral("id_parent"), n.parent},
                      {QStringLiteral("level_depth"), n.profondeur},
                      {QStringLiteral("active"), n.active ? QStringLiteral("1") : QStringLiteral("0")},
                      {QStringLiteral("position"), n.position}, {QStringLiteral("nb_products_recursive"), n.produits},
                      {QStringLiteral("is_root_category"), QStringLiteral("0")}, {QStringLiteral("id_shop_default"), 1},
                      {QStringLiteral("name"), langues(n.nom)}, {QStringLiteral("link_rewrite"), langues(n.nom.toLower())}});
        const QStringList noms{QStringLiteral("Tasse expresso"), QStringLiteral("Mug « Matin calme »"),
                               QStringLiteral("Tasse à thé")};
        for (int i = 0; i < noms.size(); ++i) {
            // The list of categories under associations, next to the default category, is what
            // makes the product belong to category 4.
            const Ligne associations{{QStringLiteral("categories"),
                                      QVariantList{QVariant::fromValue(Ligne{{QStringLiteral("id"), 4}})}}};
            // Three products with the ids 1 to 3, all at 12.50 and active; only the names and
            // links differ.
            boutique.ajouterElement(
                QStringLiteral("products"),
                Ligne{{QStringLiteral("id"), i + 1}, {QStringLiteral("id_category_default"), 4},
                      {QStringLiteral("price"), QStringLiteral("12.500000")}, {QStringLiteral("active"), QStringLiteral("1")},
                      {QStringLiteral("state"), 1}, {QStringLiteral("id_shop_default"), 1},
                      {QStringLiteral("visibility"), QStringLiteral("both")}, {QStringLiteral("condition"), QStringLiteral("new")},
                      {QStringLiteral("minimal_quantity"), 1}, {QStringLiteral("name"), langues(noms.at(i))},
                      {QStringLiteral("link_rewrite"), langues(QStringLiteral("p-%1").arg(i + 1))},
                      {QStringLiteral("associations"), QVariant::fromValue(associations)}});
        }
    });
    // The same call that the global search uses; it changes to the products section and chooses
    // the category, so no menu button is clicked here.
    executer(ServiceNavigationCategorie::instance().naviguerVersCategorie(4));
    auto* page = racine.findChild<ProduitsScreen*>();
    if (!page) {
        echouer(QStringLiteral("page des produits absente"));
        return nullptr;
    }
    // The categories the connection cached came before this tree: read from the shop again.
    page->blocs().categories->add(ChargerCategories{.forcerSynchronisation = true});
    // Three things load separately: the list of products, the category tree and the work reported
    // by the feedback. A picture taken before all of them are done could show an empty tree or a
    // progress card.
    if (!QTest::qWaitFor([&] { return std::holds_alternative<ProduitsCharges>(page->blocs().produits->etat())
                                       && page->arbre()->modele() && !page->feedback().etatActuel().estEnCours; }, 20000)) {
        echouer(QStringLiteral("produits ou catégories non chargés"));
        // Callers take a null pointer as the sign to return an empty image, which ends the program
        // with 1.
        return nullptr;
    }
    return page;
}

// The products page reached by the global search's road to a category: the toolbar, the tree
// opened down to the chosen category, its products counted; then the same page with the
// category pane folded, drawn below.
QImage dessinerProduits(ApplicationQuorbelin& racine, tests::DoubleEnFil& double_)
{
    // The two pictures come from the same page; only the category pane changes between them.
    ProduitsScreen* page = ouvrirPageProduits(racine, double_);
    if (!page)
        return {};
    racine.resize(1400, 760);
    laisserReposer();
    // Opens the path down to the category whose products are shown.
    page->arbre()->developperCheminVersCategorie(4);
    // Puts the tree's current row on another category than the chosen one, so the two markings can
    // be told apart.
    page->arbre()->vue()->setCurrentIndex(page->arbre()->modele()->indexDeCategorie(6));
    page->arbre()->vue()->setFocus();
    laisserReposer();
    const QImage deplie = racine.grab().toImage();
    // Folds the pane with its own button, after the first picture has been taken.
    QTest::mouseClick(page->volet()->boutonPlier(), Qt::LeftButton);
    laisserReposer();
    const QImage replie = racine.grab().toImage();
    // Both grabs have the same width, since the home window keeps its size when the pane is
    // folded.
    QImage image(deplie.width(), deplie.height() + replie.height(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter peintre(&image);
    peintre.drawImage(0, 0, deplie);
    peintre.drawImage(0, deplie.height(), replie);
    peintre.end();
    return image;
}

// A change typed in the products grid: a price with tax turned into the price without, whose
// cell waits orange for the shop, and a price refused with its warning.
QImage dessinerCelluleModifiee(ApplicationQuorbelin& racine, tests::DoubleEnFil& double_)
{
    ProduitsScreen* page = ouvrirPageProduits(racine, double_);
    if (!page)
        return {};
    racine.resize(1400, 600);
    laisserReposer();
    // The inner grid exists once the products are displayed; without it there are no cells to type
    // in.
    GrilleDonnees* grille = page->grilleProduits()->grille();
    if (!grille) {
        echouer(QStringLiteral("grille des produits absente"));
        return {};
    }
    // Types into one cell as a user would: click, Return to open the editor, new text, Return to
    // confirm.
    const auto saisir = [grille](int ligne, const QString& champ, const QString& texte) {
        const int colonne = grille->modele()->indiceColonne(champ);
        // A grid with frozen columns has more than one view, so the one that shows this column has
        // to be asked for.
        QTableView* vue = grille->vuePourColonne(colonne);
        const QModelIndex index = vue->model()->index(ligne, colonne);
        QTest::mouseClick(vue->viewport(), Qt::LeftButton, {}, vue->visualRect(index).center());
        QTest::keyClick(vue, Qt::Key_Return);
        // The open editor is whatever line edit has the focus. When the cell did not open one,
        // nothing is typed, so the keys do not end up elsewhere.
        if (auto* editeur = qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
            // Selects the old value so that the typed text replaces it.
            editeur->selectAll();
            QTest::keyClicks(editeur, texte);
            QTest::keyClick(editeur, Qt::Key_Return);
        }
        QApplication::processEvents();
    };
    // The price with tax of the second row; the page works out the price without tax and marks
    // that cell as waiting.
    saisir(1, QStringLiteral("prixTtc"), QStringLiteral("18"));
    // A lone point is no number, so the third row's price is refused and the warning shows.
    saisir(2, QStringLiteral("prix"), QStringLiteral("."));
    // A short pause only, shorter than laisserReposer, so the picture catches the state just after
    // the two edits.
    QTest::qWait(250);
    QApplication::processEvents();
    return racine.grab().toImage();
}

// The views menu of the products page open over the grid showing the stock view.
QImage dessinerVues(ApplicationQuorbelin& racine, tests::DoubleEnFil& double_)
{
    ProduitsScreen* page = ouvrirPageProduits(racine, double_);
    if (!page)
        return {};
    racine.resize(1400, 600);
    laisserReposer();
    // The stock view is applied first, so the menu opens with that entry as the one in use.
    page->vues()->appliquerVue(QStringLiteral("stock"));
    laisserReposer();
    auto* bouton = page->findChild<QToolButton*>(QStringLiteral("boutonVuesColonnes"));
    // Null until the timer below has filled it; the wait at the end tests just that.
    QImage image;
    // The menu is a window of its own: drawn onto the page where it opens.
    QTimer::singleShot(400, [&] {
        // Runs from a timer because the key press that opens the menu may not return until the
        // menu is closed; the timer still fires inside the menu's own event loop.
        QImage fond = racine.grab().toImage();
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            // value(4) gives a null action when the menu has fewer than five entries, and no entry
            // is then highlighted.
            menu->setActiveAction(menu->actions().value(4));
            QApplication::processEvents();
            QPainter peintre(&fond);
            peintre.drawImage(racine.mapFromGlobal(menu->pos()), menu->grab().toImage());
            peintre.end();
            // Closing the menu here is what lets a key press that is waiting on it return.
            menu->close();
        }
        // Set after the menu has been handled, so a non-null image means that the picture is
        // complete. Without a menu it is the page alone.
        image = fond;
    });
    bouton->setFocus();
    // The button opens its menu from the keyboard; the focus set just before makes sure that it
    // gets the key.
    QTest::keyClick(bouton, Qt::Key_Space);
    tests::attendreAuPlus([&] { return !image.isNull(); }, 3000);
    return image;
}

// The product editor in add mode over the home window: the preferred tax group chosen, a
// name, prices linked through the tax, a quantity and a reference typed, an image dropped on
// its zone, and the quantity's check refusing a sign-less typo left in the weight.
QImage dessinerEditeurProduit(ApplicationQuorbelin& racine)
{
    // The dialog chooses its tax group from this stored preference, so it is written before the
    // dialog is created.
    static_cast<void>(executer(obtenirInstance<GestionnaireConfiguration>()->sauvegarderMeilleurGroupeTaxeProduits(1)));
    // A real image file is needed because the zone takes a path, not pixels. It is removed again
    // at the end of the function.
    const QString image = QDir::temp().filePath(QStringLiteral("capture_editeur_produit.png"));
    QImage degrade(480, 320, QImage::Format_RGB32);
    QPainter peintre(&degrade);
    QLinearGradient fond(0, 0, 480, 320);
    fond.setColorAt(0, QColor(0x4F, 0x8A, 0xC9));
    fond.setColorAt(1, QColor(0xF2, 0xC1, 0x4E));
    peintre.fillRect(degrade.rect(), fond);
    peintre.setBrush(Qt::white);
    peintre.setPen(Qt::NoPen);
    peintre.drawEllipse(QPoint(240, 170), 90, 70);
    // The painter has to be finished before the image is saved from the same object.
    peintre.end();
    degrade.save(image, "PNG");

    // Category 2 is the one chosen in advance; the save callback does nothing, so no product is
    // created even if the form is accepted.
    auto* dialogue = new DialogAjoutProduit({.categories = obtenirInstance<CategorieBloc>(),
                                             .idCategoriePreselectionnee = 2,
                                             .onSauvegarder = [](QVariantMap) {}},
                                            &racine);
    dialogue->open();
    // The fields by language appear once the languages are read, and typing before that would miss
    // them.
    static_cast<void>(QTest::qWaitFor([&] { return dialogue->idLangueActive().has_value(); }, 10000));
    laisserReposer();
    // Finds a field by its object name and types into it; a field that does not exist is skipped
    // without a message.
    const auto saisir = [&](const char* nom, const QString& texte) {
        if (auto* champ = dialogue->findChild<QLineEdit*>(QLatin1String(nom))) {
            champ->setFocus();
            QTest::keyClicks(champ, texte);
        }
    };
    saisir("nomProduit", QStringLiteral("Tasse en porcelaine"));
    // Typing the price without tax lets the dialog fill in the price with tax, as in use.
    saisir("prixHt", QStringLiteral("12.5"));
    saisir("quantite", QStringLiteral("40"));
    saisir("reference", QStringLiteral("TASSE-001"));
    saisir("metaTitre", QStringLiteral("Tasse en porcelaine fine"));
    tests::deposerFichiers(dialogue->zoneImage(), {image});
    // The file is checked off the interface's thread before it is taken.
    static_cast<void>(QTest::qWaitFor([&] { return dialogue->cheminImage().has_value(); }, 5000));
    // A lone point cannot be read as a weight, so the click on the confirm button is refused and
    // the field shows its error.
    saisir("poids", QStringLiteral("."));
    if (auto* valider = dialogue->findChild<QPushButton*>(QStringLiteral("validerDialog")))
        QTest::mouseClick(valider, Qt::LeftButton);
    // The focus leaves the refused field, so the error is shown without a cursor in it.
    dialogue->findChild<QLineEdit*>(QStringLiteral("nomProduit"))->setFocus();
    laisserReposer();
    const QImage resultat = superposer(racine.grab().toImage(), dialogue->grab().toImage());
    delete dialogue;
    // Removed after the dialog is gone, since the dialog still refers to the path while it lives.
    QFile::remove(image);
    return resultat;
}

// ---- The attribute and feature dialogs and the colour picker.

// The dialog over the home window once its first language shows, filled by `remplir`.
QImage dessinerDialogEntite(ApplicationQuorbelin& racine, DialogEntiteLangues* dialogue,
                            const std::function<void()>& remplir)
{
    // Takes over the dialog given by the caller and deletes it before returning. The scenes that
    // use it therefore only build the dialog and say how to fill it.
    dialogue->open();
    static_cast<void>(QTest::qWaitFor([&] { return dialogue->langueActive().has_value(); }, 10000));
    laisserReposer();
    // Called after the language has settled, because the fields to fill depend on the active one.
    remplir();
    laisserReposer();
    const QImage resultat = superposer(racine.grab().toImage(), dialogue->grab().toImage());
    delete dialogue;
    return resultat;
}

// Typed as a paste would be: the key simulation knows no accented letter.
void saisirChamp(ChampParLangue* champ, const QString& texte)
{
    // actif() gives the line edit of the language now shown; the other languages stay as they are.
    champ->actif()->setFocus();
    champ->actif()->insert(texte);
}

// The picker opened on a green, its lightness moved one step by the keyboard.
QImage dessinerSelecteurCouleur(ApplicationQuorbelin& racine)
{
    // The task is kept in a variable although its result is not read: it goes on until the dialog
    // is closed, and this object holds on to it.
    auto tache = SelecteurCouleur::afficher(&racine, QColor(10, 176, 60));
    // Clears itself when the dialog is deleted, so the test below cannot look at a dialog that is
    // gone.
    QPointer<QDialog> dialogue;
    // The task gives no access to its dialog, so the window's visible dialogs are searched for the
    // one that contains a colour picker.
    static_cast<void>(QTest::qWaitFor(
        [&] {
            for (QDialog* d : racine.findChildren<QDialog*>())
                if (d->isVisible() && d->findChild<SelecteurCouleur*>())
                    dialogue = d;
            return dialogue != nullptr;
        },
        5000));
    if (!dialogue)
        return racine.grab().toImage();
    auto* selecteur = dialogue->findChild<SelecteurCouleur*>();
    selecteur->glissiereLuminosite()->setFocus();
    // Page Up is sent to the slider itself, so the change goes through its keyboard handling and
    // the other controls of the picker follow.
    QTest::keyClick(selecteur->glissiereLuminosite(), Qt::Key_PageUp);
    laisserReposer();
    const QImage resultat = superposer(racine.grab().toImage(), dialogue->grab().toImage());
    dialogue->reject();
    // Lets the picker's task see the rejection and end while it is still held here.
    laisserReposer();
    return resultat;
}

// A new group after a highest position of 7: a name typed in French, the public name left
// empty (copied at validation).
QImage dessinerGroupeAttribut(ApplicationQuorbelin& racine)
{
    // The highest position in use is handed over, and the dialog derives the new group's position
    // from it.
    auto* dialogue = new DialogAjoutGroupeAttribut(
        {.onValider = [](QVariantMap) {}, .langueInitiale = obtenirInstance<GestionnaireConfiguration>()->lireLangueSelectionnee(),
         .positionMaximale = 7},
        &racine);
    // The filling captures the pointer by value; dessinerDialogEntite runs it before it deletes
    // the dialog. It types a short text in the public name and a longer one in the other.
    return dessinerDialogEntite(racine, dialogue, [dialogue] {
        saisirChamp(dialogue->nomsPublics(), QStringLiteral("Taille"));
        saisirChamp(dialogue->noms(), QStringLiteral("Taille des vêtements"));
    });
}

// An existing value of a colour group, with its colour and a name too long for the title.
QImage dessinerValeurAttribut(ApplicationQuorbelin& racine)
{
    ValeurAttribut valeur;
    valeur.idValeurAttribut = 12;
    valeur.idGroupe = 2;
    valeur.nom = QStringLiteral("Vert sapin des forêts du Grand Nord");
    // Equal to the green of the colour picker scene: 0A, B0 and 3C are 10, 176 and 60.
    valeur.couleur = QStringLiteral("#0AB03C");
    valeur.position = 3;
    auto* dialogue = new DialogAjoutAttribut({.nomGroupe = QStringLiteral("Couleur"), .idGroupe = 2, .estGroupeCouleur = true,
                                              .typeGroupe = QStringLiteral("color"), .valeurExistante = valeur,
                                              .positionMaximale = 5, .onValider = [](QVariantMap) {}},
                                             &racine);
    // Nothing to type: all fields come from the existing value.
    return dessinerDialogEntite(racine, dialogue, [] {});
}

// A new feature, its name typed, a position the rule refuses.
QImage dessinerCaracteristique(ApplicationQuorbelin& racine)
{
    auto* dialogue = new DialogAjoutCaracteristique({.onValider = [](QVariantMap) {}, .positionMaximale = 4}, &racine);
    // The check runs on the confirm button, so the refusal shows only because the filling ends
    // with a click on it.
    return dessinerDialogEntite(racine, dialogue, [dialogue] {
        saisirChamp(dialogue->noms(), QStringLiteral("Matière"));
        // Selects the proposed position so that the typed -2 replaces it instead of being added to
        // it.
        dialogue->champPosition()->selectAll();
        QTest::keyClicks(dialogue->champPosition(), QStringLiteral("-2"));
        if (auto* valider = dialogue->findChild<QPushButton*>(QStringLiteral("validerDialog")))
            QTest::mouseClick(valider, Qt::LeftButton);
    });
}

// A new value of a feature, its text typed and marked custom.
QImage dessinerValeurCaracteristique(ApplicationQuorbelin& racine)
{
    auto* dialogue = new DialogAjoutValeurCaracteristique(
        {.nomCaracteristique = QStringLiteral("Matière"), .idCaracteristique = 3, .onValider = [](QVariantMap) {}}, &racine);
    // Typing comes first, then the box, and last the focus goes back to the text, so the picture
    // shows all three states.
    return dessinerDialogEntite(racine, dialogue, [dialogue] {
        saisirChamp(dialogue->valeurs(), QStringLiteral("Coton biologique"));
        // Clicks 8 px from the left at half height, where the box itself is drawn. The middle of a
        // widget wider than its label may lie outside the area that reacts.
        QTest::mouseClick(dialogue->casePersonnalisee(), Qt::LeftButton, {}, QPoint(8, dialogue->casePersonnalisee()->height() / 2));
        dialogue->valeurs()->actif()->setFocus();
    });
}

// The categories page chosen in the menu over a tree of four levels with descriptions, SEO
// texts, an inactive category and counts on either side of 99, every node opened; nullptr
// when it could not be.
CategoriesScreen* ouvrirPageCategories(ApplicationQuorbelin& racine, tests::DoubleEnFil& double_)
{
    // Adds the description and the search title to the fields, since this page marks which
    // categories have them.
    struct Noeud {
        qint64 id, parent, profondeur, position, produits;
        QString nom, description, meta;
        bool active = true;
    };
    // Vaisselle has 99 products and its child 100, which shows how the count is written on either
    // side of that limit. Category 5 is the deepest, at level 4.
    const QList<Noeud> arbre{
        {2, 1, 1, 0, 240, QStringLiteral("Accueil"), QStringLiteral("<p>Toute la boutique</p>"), QString()},
        {3, 2, 2, 0, 99, QStringLiteral("Vaisselle"), QStringLiteral("<p>Assiettes, <b>tasses</b> et plats en porcelaine</p>"),
         QStringLiteral("Vaisselle en porcelaine")},
        {4, 3, 3, 0, 100, QStringLiteral("Tasses et mugs"), QString(), QStringLiteral("Tasses")},
        {5, 4, 4, 0, 0, QStringLiteral("Assiettes creuses, plates et à dessert en porcelaine fine de Limoges"), QString(), QString()},
        {6, 2, 2, 1, 12, QStringLiteral("Linge de table"), QStringLiteral("<p>Nappes et serviettes</p>"), QString()},
        {7, 2, 2, 2, 0, QStringLiteral("Archives 2019"), QString(), QString(), false},
    };
    double_.dans([&] {
        auto& boutique = double_.boutique();
        const auto langues = [](const QString& texte) {
            QVariantList liste;
            for (const qint64 langue : {1, 2})
                liste.append(QVariant::fromValue(Ligne{{QStringLiteral("id"), langue}, {QStringLiteral("value"), texte}}));
            return liste;
        };
        // The link is made from the name: lower case, the first 20 characters, spaces turned into
        // hyphens, so "Tasses et mugs" becomes "tasses-et-mugs".
        for (const Noeud& n : arbre)
            boutique.ajouterElement(
                QStringLiteral("categories"),
                Ligne{{QStringLiteral("id"), n.id}, {QStringLiteral("id_parent"), n.parent},
                      {QStringLiteral("level_depth"), n.profondeur},
                      {QStringLiteral("active"), n.active ? QStringLiteral("1") : QStringLiteral("0")},
                      {QStringLiteral("position"), n.position}, {QStringLiteral("nb_products_recursive"), n.produits},
                      {QStringLiteral("is_root_category"), n.id == 2 ? QStringLiteral("1") : QStringLiteral("0")},
                      {QStringLiteral("id_shop_default"), 1}, {QStringLiteral("name"), langues(n.nom)},
                      {QStringLiteral("description"), langues(n.description)},
                      {QStringLiteral("meta_title"), langues(n.meta)},
                      {QStringLiteral("link_rewrite"), langues(n.nom.toLower().left(20).replace(QLatin1Char(' '), QLatin1Char('-')))}});
    });
    // The page is opened by its menu button; hidden buttons of the same section are passed over.
    for (BoutonSection* bouton : racine.findChildren<BoutonSection*>()) {
        if (bouton->section() == SectionMenu::categories && bouton->isVisible()) {
            QTest::mouseClick(bouton, Qt::LeftButton);
            break;
        }
    }
    // Looked for after the click, and reported when the click did not lead to the page.
    auto* page = racine.findChild<CategoriesScreen*>();
    if (!page) {
        echouer(QStringLiteral("page des catégories absente"));
        return nullptr;
    }
    // The categories the connection cached came before this tree: read from the shop again.
    page->bloc().add(ChargerCategories{.forcerSynchronisation = true});
    racine.resize(1400, 760);
    // Category 5 exists only in the tree added above, so a valid index for it shows that the new
    // tree has arrived and not the one cached at connection.
    if (!QTest::qWaitFor([&] { return etatCategoriesCharge(page->bloc().etat()) && page->arbrePret()
                                       && page->modele() && page->modele()->indexDeCategorie(5).isValid(); }, 20000)) {
        echouer(QStringLiteral("catégories non chargées"));
        return nullptr;
    }
    // Opened once the model is complete; nodes that arrive later would stay closed.
    page->vue()->expandAll();
    page->vue()->setFocus();
    return page;
}

// The page itself: a row current, another under the pointer.
QImage dessinerCategories(ApplicationQuorbelin& racine, tests::DoubleEnFil& double_)
{
    CategoriesScreen* page = ouvrirPageCategories(racine, double_);
    if (!page)
        return {};
    // The current row and the row under the pointer are two different categories, 6 and 3, so both
    // looks can be seen at once.
    page->vue()->setCurrentIndex(page->modele()->indexDeCategorie(6));
    laisserReposer();
    // The rectangle is asked for after the pause: it depends on the layout, which changed with the
    // window's size.
    const QRect ligne = page->vue()->visualRect(page->modele()->indexDeCategorie(3));
    QTest::mouseMove(page->vue()->viewport(), ligne.center());
    laisserReposer();
    return racine.grab().toImage();
}

// The category editor over the page, opened with Enter on "Vaisselle" (3).
QImage dessinerCategorieEditeur(ApplicationQuorbelin& racine, tests::DoubleEnFil& double_)
{
    CategoriesScreen* page = ouvrirPageCategories(racine, double_);
    if (!page)
        return {};
    page->vue()->setCurrentIndex(page->modele()->indexDeCategorie(3));
    // Enter on the current row opens the editor, so the row has to be made current first.
    QTest::keyClick(page->vue(), Qt::Key_Return);
    DialogAjoutCategorie* dialogue = nullptr;
    // The condition also sets the pointer: it holds once the editor exists and has an active
    // language, that is, once its fields are there.
    if (!QTest::qWaitFor([&] { return (dialogue = page->findChild<DialogAjoutCategorie*>()) && dialogue->idLangueActive(); },
                         10000)) {
        echouer(QStringLiteral("éditeur de catégorie absent"));
        return {};
    }
    laisserReposer();
    const QImage resultat = superposer(racine.grab().toImage(), dialogue->grab().toImage());
    // Closes the editor before the window is taken down.
    dialogue->reject();
    return resultat;
}

// The description editor of "Vaisselle" (3) over the page, opened from its description text.
QImage dessinerCategorieDescription(ApplicationQuorbelin& racine, tests::DoubleEnFil& double_)
{
    CategoriesScreen* page = ouvrirPageCategories(racine, double_);
    if (!page)
        return {};
    const QRect ligne = page->vue()->visualRect(page->modele()->indexDeCategorie(3));
    // The row is drawn as one item with zones inside it. The view's own geometry gives the
    // description zone, so the click follows the drawing if the layout changes.
    QTest::mouseClick(page->vue()->viewport(), Qt::LeftButton, {},
                      VueArbreCategories::rectangleZone(ligne, ZoneNoeud::description).center());
    DialogEditionDescriptionCategorie* dialogue = nullptr;
    // Two stages: the dialog appears first and its editor later, once the text is there; the scene
    // needs both.
    if (!QTest::qWaitFor([&] { return (dialogue = page->findChild<DialogEditionDescriptionCategorie*>()) && dialogue->editeur(); },
                         10000)) {
        echouer(QStringLiteral("éditeur de description absent"));
        return {};
    }
    laisserReposer();
    const QImage resultat = superposer(racine.grab().toImage(), dialogue->grab().toImage());
    dialogue->reject();
    return resultat;
}

// The menu of the inactive "Archives 2019" (7), opened with the menu key: its site entry off.
QImage dessinerCategorieMenu(ApplicationQuorbelin& racine, tests::DoubleEnFil& double_)
{
    CategoriesScreen* page = ouvrirPageCategories(racine, double_);
    if (!page)
        return {};
    // Room under the last row for the whole menu.
    racine.resize(1400, 920);
    // The larger window needs its new layout before the row is chosen and the menu placed.
    laisserReposer();
    page->vue()->setCurrentIndex(page->modele()->indexDeCategorie(7));
    // The menu key opens the menu at the current row, without needing a pointer position.
    QTest::keyClick(page->vue(), Qt::Key_Menu);
    QMenu* menu = nullptr;
    // Waits for the named menu to exist and to be visible; its position is not settled before
    // that.
    if (!QTest::qWaitFor([&] { return (menu = page->findChild<QMenu*>(QStringLiteral("menuNoeudCategorie"))) && menu->isVisible(); },
                         5000)) {
        echouer(QStringLiteral("menu de catégorie absent"));
        return {};
    }
    laisserReposer();
    // The menu is a window of its own: drawn onto the page where it opens.
    QImage fond = racine.grab().toImage();
    QPainter peintre(&fond);
    // The menu's screen position is turned into one inside the window, which is the coordinate
    // system of the grabbed image.
    peintre.drawImage(racine.mapFromGlobal(menu->pos()), menu->grab().toImage());
    peintre.end();
    menu->close();
    return fond;
}

// The brand and supplier pages: their section chosen in the menu, a few rows from the shop,
// one cell pending and a row selected; the brand logo dialog over the brand page.
void ajouterCatalogueMarquesFournisseurs(tests::DoubleEnFil& double_)
{
    // Adds the resources and the rows in one visit to the double's thread. The pages read them
    // when their section is opened, so this has to be called first.
    double_.dans([&] {
        auto& boutique = double_.boutique();
        boutique.ajouterRessource(tests::ressourceMarques());
        boutique.ajouterRessource(tests::ressourceFournisseurs());
        boutique.ajouterRessource(tests::ressourceAdresses());
        const auto langues = [](const QString& texte) {
            QVariantList liste;
            for (const qint64 langue : {1, 2})
                liste.append(QVariant::fromValue(Ligne{{QStringLiteral("id"), langue}, {QStringLiteral("value"), texte}}));
            return liste;
        };
        const QStringList marques{QStringLiteral("Atelier Dubreuil"), QStringLiteral("Céramiques du Lac"),
                                  QStringLiteral("Maison Verlaine"), QStringLiteral("Porcelaine de Limoges")};
        // Four brands from the same pattern with two exceptions: the third is inactive and the
        // second has no modification date, so both special cells appear.
        for (int i = 0; i < marques.size(); ++i)
            boutique.ajouterElement(QStringLiteral("manufacturers"),
                                    Ligne{{QStringLiteral("id"), i + 1}, {QStringLiteral("name"), marques.at(i)},
                                          {QStringLiteral("active"), i == 2 ? QStringLiteral("0") : QStringLiteral("1")},
                                          {QStringLiteral("date_add"), QStringLiteral("2025-02-1%1 09:30:00").arg(i)},
                                          {QStringLiteral("date_upd"), i == 1 ? QString() : QStringLiteral("2025-06-0%1 14:05:00").arg(i + 1)},
                                          {QStringLiteral("description"), langues(QStringLiteral("Arts de la table depuis 1920, fabrication française"))},
                                          {QStringLiteral("meta_title"), langues(marques.at(i))}});
        const QStringList fournisseurs{QStringLiteral("Dupont & Fils"), QStringLiteral("Emballages Martin"),
                                       QStringLiteral("Logistique Ouest")};
        const QStringList villes{QStringLiteral("Lyon"), QStringLiteral("Nantes"), QStringLiteral("Rennes")};
        for (int i = 0; i < fournisseurs.size(); ++i) {
            // Suppliers 1 to 3. Their addresses are separate rows, 10 to 12, tied to them by
            // id_supplier.
            boutique.ajouterElement(QStringLiteral("suppliers"),
                                    Ligne{{QStringLiteral("id"), i + 1}, {QStringLiteral("name"), fournisseurs.at(i)},
                                          {QStringLiteral("active"), QStringLiteral("1")},
                                          {QStringLiteral("date_add"), QStringLiteral("2024-11-2%1 08:00:00").arg(i)},
                                          {QStringLiteral("description"), langues(QStringLiteral("Fournisseur régional"))}});
            boutique.ajouterElement(QStringLiteral("addresses"),
                                    Ligne{{QStringLiteral("id"), 10 + i}, {QStringLiteral("id_supplier"), i + 1},
                                          {QStringLiteral("id_country"), 1}, {QStringLiteral("alias"), QStringLiteral("Siège")},
                                          {QStringLiteral("lastname"), QStringLiteral("-")}, {QStringLiteral("firstname"), QStringLiteral("-")},
                                          {QStringLiteral("address1"), QStringLiteral("%1 rue des Tanneurs").arg(12 + i)},
                                          {QStringLiteral("postcode"), QStringLiteral("6900%1").arg(i)},
                                          {QStringLiteral("city"), villes.at(i)}, {QStringLiteral("phone"), QStringLiteral("04780000%1").arg(i)}});
        }
    });
}

// Opens a section whose page has a grid and a feedback, and waits for its first rows. The page is
// looked up before the click because the home window holds it already; a section change just shows
// it.
template <typename Page>
Page* montrerSection(ApplicationQuorbelin& racine, SectionMenu section)
{
    auto* page = racine.findChild<Page*>();
    if (!page) {
        echouer(QStringLiteral("page absente: ") + nomValeur(section));
        return nullptr;
    }
    racine.resize(1400, 700);
    for (BoutonSection* bouton : racine.findChildren<BoutonSection*>())
        if (bouton->section() == section && bouton->isVisible()) {
            QTest::mouseClick(bouton, Qt::LeftButton);
            break;
        }
    // Needs at least one row and no work in progress. A timeout is reported, but the page is
    // returned all the same and drawn as it is.
    if (!QTest::qWaitFor([&] { return page->grille() && page->grille()->nombreLignes() > 0 && !page->feedback().etatActuel().estEnCours; }, 20000))
        echouer(QStringLiteral("liste non chargée: ") + nomValeur(section));
    laisserReposer();
    return page;
}

// Serves both the brand and the supplier page, which share a base class; the section decides the
// type looked up and the kind of entity marked.
QImage dessinerPageCatalogue(ApplicationQuorbelin& racine, tests::DoubleEnFil& double_, SectionMenu section)
{
    ajouterCatalogueMarquesFournisseurs(double_);
    // The two calls return different page types. Casting one to the common base gives the
    // conditional a single type.
    PageMarquesFournisseurs* page = section == SectionMenu::marques
                                        ? static_cast<PageMarquesFournisseurs*>(montrerSection<MarquesScreen>(racine, section))
                                        : montrerSection<FournisseursScreen>(racine, section);
    if (!page)
        return {};
    GrilleDonnees* grille = page->grille();
    // Marks the name of the row with id 2 as waiting, as an edit does before the shop has
    // answered; nothing is sent.
    page->marquesCellules()->ajouterCleOptimiste(HelperScreen::genererCleCellule(
        section == SectionMenu::marques ? TypeEntite::marque : TypeEntite::fournisseur, 2, QStringLiteral("name")));
    grille->definirCelluleCourante(0, 2);
    // Focus in the grid makes the current cell visible as the keyboard's place.
    grille->vuePrincipale()->setFocus();
    laisserReposer();
    return racine.grab().toImage();
}

// Draws the logo dialog of the first brand over the brand page.
QImage dessinerLogoMarque(ApplicationQuorbelin& racine, tests::DoubleEnFil& double_)
{
    ajouterCatalogueMarquesFournisseurs(double_);
    auto* page = montrerSection<MarquesScreen>(racine, SectionMenu::marques);
    if (!page)
        return {};
    // value(0) gives an empty brand when the list is empty, so the scene still draws a dialog
    // instead of reading past the end.
    auto* dialogue = new DialogImageWidget(page->marquesAffichees().value(0), {}, {}, &racine);
    dialogue->open();
    // The status changes once the shop has answered about the logo, whether there is one or not;
    // either result is fine for the picture.
    static_cast<void>(QTest::qWaitFor([&] { return dialogue->statut() != DialogImageWidget::StatutLogo::nonVerifie; }, 10000));
    laisserReposer();
    const QImage resultat = superposer(racine.grab().toImage(), dialogue->grab().toImage());
    delete dialogue;
    return resultat;
}

// The supplier editor over the supplier page, on the first supplier, its countries read.
QImage dessinerEditeurFournisseur(ApplicationQuorbelin& racine, tests::DoubleEnFil& double_)
{
    // The suppliers' addresses are part of this catalogue, so the editor has an address to show.
    ajouterCatalogueMarquesFournisseurs(double_);
    auto* page = montrerSection<FournisseursScreen>(racine, SectionMenu::fournisseurs);
    if (!page)
        return {};
    // A low window: the editor fits it, its form scrolling above the buttons.
    racine.resize(1000, 700);
    laisserReposer();
    // No save callback is given: the scene does not confirm the form.
    auto* dialogue = new DialogAjoutFournisseur({.fournisseur = page->fournisseursAffiches().value(0)}, &racine);
    dialogue->open();
    // The countries and the languages are read separately; the form is complete when both are
    // there.
    static_cast<void>(QTest::qWaitFor([&] { return !dialogue->chargementPays() && dialogue->idLangueActive(); }, 10000));
    laisserReposer();
    const QImage resultat = superposer(racine.grab().toImage(), dialogue->grab().toImage());
    delete dialogue;
    return resultat;
}

// The brand editor in edit mode over the brand page, the brand's logo fetched from the double.
QImage dessinerEditeurMarque(ApplicationQuorbelin& racine, tests::DoubleEnFil& double_)
{
    // The catalogue has to be there before the page is opened, as for the other brand scenes.
    ajouterCatalogueMarquesFournisseurs(double_);
    auto* page = montrerSection<MarquesScreen>(racine, SectionMenu::marques);
    if (!page)
        return {};
    // A low window: the editor fits it, its form scrolling above the buttons.
    racine.resize(1000, 700);
    laisserReposer();
    auto* dialogue = new DialogAjoutMarque({.marque = page->marquesAffichees().value(0)}, &racine);
    dialogue->open();
    // The logo is fetched and kept as a file; its path being set is the sign that the image can be
    // drawn.
    static_cast<void>(QTest::qWaitFor([&] { return dialogue->idLangueActive() && dialogue->cheminImage(); }, 10000));
    laisserReposer();
    const QImage resultat = superposer(racine.grab().toImage(), dialogue->grab().toImage());
    delete dialogue;
    return resultat;
}

// The attribute page (its groups, the values of the selected colour group) or the feature
// page, reached through the menu, on the shop double's two shops and two languages.
template <typename Page>
QImage dessinerPageGroupesValeurs(ApplicationQuorbelin& racine, tests::DoubleEnFil& double_, SectionMenu section,
                                  qint64 idSelection, const std::function<void(tests::DoubleBoutique&)>& completer = {})
{
    // All four resources go in for either page, so the same preparation serves attributes and
    // features.
    double_.dans([&] {
        auto& boutique = double_.boutique();
        boutique.ajouterRessource(tests::ressourceGroupesAttributs());
        boutique.ajouterRessource(tests::ressourceValeursAttributs());
        boutique.ajouterRessource(tests::ressourceCaracteristiques());
        boutique.ajouterRessource(tests::ressourceValeursCaracteristiques());
        // The resources have to be declared before the fixture, which fills them with rows.
        boutique.chargerFixture(QStringLiteral("attributs_caracteristiques.json"));
        // The extra changes come last, so they can alter rows that the fixture has just brought
        // in.
        if (completer)
            completer(boutique);
    });
    for (BoutonSection* bouton : racine.findChildren<BoutonSection*>()) {
        if (bouton->section() == section && bouton->isVisible()) {
            QTest::mouseClick(bouton, Qt::LeftButton);
            break;
        }
    }
    auto* page = racine.findChild<Page*>();
    // A missing page and a list that does not load end the same way. The page is tested first,
    // since the wait uses it.
    if (!page || !QTest::qWaitFor([&] { return page->grilleGroupes() && page->grilleGroupes()->nombreLignes() > 0
                                                  && !page->feedback().etatActuel().estEnCours; }, 20000)) {
        echouer(QStringLiteral("page non chargée"));
        return {};
    }
    racine.resize(1400, 820);
    laisserReposer();
    GrilleDonnees* groupes = page->grilleGroupes();
    const QList<ColonneGrille> colonnes = groupes->colonnes();
    // The rows shown can be in another order than the model's, so ligneModele translates each one
    // before its id is read. The id is taken from the second column's field.
    for (int ligne = 0; ligne < groupes->nombreLignes(); ++ligne) {
        // With an id of -1 no row matches and no click follows, so the page keeps the selection it
        // opened with.
        if (groupes->modele()->ligne(groupes->ligneModele(ligne)).value(colonnes.at(1).champ).toLongLong() != idSelection)
            continue;
        QTableView* vue = groupes->vuePourColonne(0);
        QTest::mouseClick(vue->viewport(), Qt::LeftButton, {}, vue->visualRect(vue->model()->index(ligne, 0)).center());
    }
    // Selecting a group starts the load of its values; the page is drawn after 10 seconds even if
    // that has not ended.
    tests::attendreAuPlus([&] { return page->grilleValeurs() && !page->feedbackValeurs().etatActuel().estEnCours; }, 10000);
    laisserReposer();
    return racine.grab().toImage();
}

// The attribute page with every group's values (a colour swatch, a dash without a colour) and
// the row menu of the coloured value, opened by the menu key.
QImage dessinerValeursAttributs(ApplicationQuorbelin& racine, tests::DoubleEnFil& double_)
{
    // Colours on the first shop's values, beside one without.
    const auto colorer = [](tests::DoubleBoutique& boutique) {
        // Only value 10 gets a colour; the others show how a value without one is written.
        boutique.modifierChamp(QStringLiteral("product_option_values"), 10, QStringLiteral("color"), QStringLiteral("#3366CC"));
    };
    // Called for its side effect: it prepares the shop and opens the page. The image is used just
    // to see whether that worked.
    if (dessinerPageGroupesValeurs<AttributsScreen>(racine, double_, SectionMenu::attributs, -1, colorer).isNull())
        return {};
    auto* page = racine.findChild<AttributsScreen*>();
    GrilleDonnees* valeurs = page->grilleValeurs();
    for (int ligne = 0; ligne < valeurs->nombreLignes(); ++ligne) {
        // Looks for value 10 by its id, since its row depends on the order of the list.
        if (valeurs->modele()->ligne(valeurs->ligneModele(ligne)).value(QStringLiteral("id_attribute")).toLongLong() != 10)
            continue;
        valeurs->vuePrincipale()->setFocus();
        valeurs->definirCelluleCourante(ligne, 0);
        // The row menu opens on the current cell, which the two lines above have set together with
        // the focus.
        QTest::keyClick(valeurs->vuePrincipale(), Qt::Key_Menu);
    }
    laisserReposer();
    QImage image = racine.grab().toImage();
    // No open menu is not an error here: the page is then returned without one.
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        QPainter peintre(&image);
        peintre.drawImage(racine.mapFromGlobal(menu->pos()), menu->grab().toImage());
        peintre.end();
        menu->close();
        laisserReposer();
    }
    return image;
}

// The products page's dialogs, each over the home window: the specific prices of a product with
// a running and an ended price, its add form on top; the description editor in code mode; the
// images dialog of a product without images; the mass price change of combinations set to a
// total price.
QImage dessinerPrixSpeciaux(ApplicationQuorbelin& racine, tests::DoubleEnFil& double_)
{
    // The prices are written into the shop before the dialog opens, because it reads them at once.
    double_.dans([&] {
        auto& boutique = double_.boutique();
        boutique.ajouterRessource(tests::ressourcePrixSpeciaux());
        // Dates are counted from today, so the first price is running and the second one over
        // whatever the day of the capture.
        const QDate aujourdhui = QDate::currentDate();
        // Writes one price for product 1 without restricting it to a shop, currency, country,
        // group or customer: those fields are all 0.
        const auto prix = [&](qint64 id, const char* type, const char* reduction, qint64 quantite, QDate debut, QDate fin) {
            boutique.ajouterElement(QStringLiteral("specific_prices"),
                                    Ligne{{"id", id}, {"id_product", 1}, {"id_product_attribute", 0}, {"id_shop", 0},
                                          {"id_shop_group", 0}, {"id_currency", 0}, {"id_country", 0}, {"id_group", 0},
                                          {"id_customer", 0}, {"id_cart", 0}, {"id_specific_price_rule", 0}, {"price", "-1"},
                                          {"from_quantity", quantite}, {"reduction", reduction}, {"reduction_tax", 1},
                                          {"reduction_type", type}, {"from", debut.toString("yyyy-MM-dd") + " 00:00:00"},
                                          {"to", fin.toString("yyyy-MM-dd") + " 00:00:00"}});
        };
        // 15 % off from 3 pieces on, from five days ago until 20 days from now; the next line is
        // 4.5 off that ended 30 days ago.
        prix(1, "percentage", "0.15", 3, aujourdhui.addDays(-5), aujourdhui.addDays(20));
        prix(2, "amount", "4.5", 1, aujourdhui.addDays(-60), aujourdhui.addDays(-30));
    });
    auto* dialogue = new DialogPrixSpeciaux({.idProduit = 1, .idDeclinaison = 0, .sousTitre = QStringLiteral("Mug « Matin calme »")},
                                            &racine);
    dialogue->open();
    // Waits until the dialog has finished reading; a timeout is ignored and the dialog drawn while
    // still loading.
    static_cast<void>(QTest::qWaitFor([&] { return !dialogue->enChargement(); }, 10000));
    laisserReposer();
    // Taken before the form opens, so the list of prices can be seen around the form in the
    // result.
    const QImage liste = superposer(racine.grab().toImage(), dialogue->grab().toImage());
    // A child of the prices dialog, so deleting that one at the end removes the form as well.
    auto* formulaire = new DialogFormulairePrixSpecial(1, 0, 0, dialogue);
    formulaire->open();
    if (auto* reduction = formulaire->findChild<QLineEdit*>(DialogFormulairePrixSpecial::nomReduction)) {
        reduction->setFocus();
        // Select-all from the keyboard, so that the typed reduction replaces the field's default.
        QTest::keyClick(reduction, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(reduction, QStringLiteral("100.5"));
    }
    if (auto* ajouter = formulaire->findChild<QPushButton*>(DialogFormulairePrixSpecial::nomBoutonAjouter))
        QTest::mouseClick(ajouter, Qt::LeftButton);
    laisserReposer();
    // The veil is applied to a picture that already has one, so the window behind both dialogs
    // comes out darker than the dialog in between.
    const QImage resultat = superposer(liste, formulaire->grab().toImage());
    delete dialogue;
    return resultat;
}

// The specific prices dialog whose read the shop refused (HTTP 400 with its JSON errors): the
// error panel and its retry.
QImage dessinerPrixSpeciauxErreur(ApplicationQuorbelin& racine, tests::DoubleEnFil& double_)
{
    double_.dans([&] {
        auto& boutique = double_.boutique();
        boutique.ajouterRessource(tests::ressourcePrixSpeciaux());
        // Every read of the specific prices is refused, however often it is tried, so the dialog
        // cannot recover before the picture is taken.
        boutique.programmer(tests::ReponseProgrammee{
            .condition = [](const tests::RequeteRecue& q) { return q.chemin.startsWith(QLatin1String("/api/specific_prices")); },
            .statut = 400,
            .corps = R"({"errors":[{"code":27,"message":"This call to PrestaShop Web Services failed and returned an HTTP status of 400."}]})",
            .fois = tests::ReponseProgrammee::toujours});
    });
    auto* dialogue = new DialogPrixSpeciaux({.idProduit = 1, .idDeclinaison = 0, .sousTitre = QStringLiteral("Mug « Matin calme »")},
                                            &racine);
    dialogue->open();
    // A refused read may take several attempts, so the limit is 30 seconds, three times that of
    // the scene in which the read succeeds.
    static_cast<void>(QTest::qWaitFor([&] { return !dialogue->enChargement(); }, 30000));
    laisserReposer();
    const QImage resultat = superposer(racine.grab().toImage(), dialogue->grab().toImage());
    delete dialogue;
    return resultat;
}

// Draws the description editor of a product built in memory, with texts in two languages; the shop
// is not asked for it.
QImage dessinerDescription(ApplicationQuorbelin& racine)
{
    Produit produit;
    produit.idProduit = 1;
    produit.nom = QStringLiteral("Mug « Matin calme »");
    // Two descriptions, one per shop language, so the editor has something to show under each.
    produit.langues = {ProduitLangue{.idProduit = 1, .idLangue = 1, .nom = produit.nom,
                                     .description = QStringLiteral("<h2>Un mug pour bien commencer</h2><p>Porcelaine <b>fine</b>, 33 cl.</p>"
                                                                   "<ul><li>Lave-vaisselle</li><li>Micro-ondes</li></ul>")},
                       ProduitLangue{.idProduit = 1, .idLangue = 2, .nom = QStringLiteral("Calm morning mug"),
                                     .description = QStringLiteral("<p>Fine porcelain, 33 cl.</p>")}};
    racine.resize(1300, 800);
    auto* dialogue = new DialogEditionDescription(produit, false, [](TextesParLangue) {}, [] {}, &racine);
    dialogue->open();
    // The editor inside the dialog is built after opening; without it there would be an empty
    // frame.
    static_cast<void>(QTest::qWaitFor([&] { return dialogue->editeur() != nullptr; }, 10000));
    laisserReposer();
    const QImage resultat = superposer(racine.grab().toImage(), dialogue->grab().toImage());
    delete dialogue;
    return resultat;
}

// Draws the images dialog of a product that exists only here, so that its empty state shows.
QImage dessinerImagesProduit(ApplicationQuorbelin& racine)
{
    Produit produit;
    produit.idProduit = 1;
    produit.nom = QStringLiteral("Mug « Matin calme »");
    auto* dialogue = new DialogImagesProduitWidget(produit, {}, &racine);
    dialogue->open();
    // Ready and no longer busy: the second part covers the read that starts on opening.
    static_cast<void>(QTest::qWaitFor([&] { return dialogue->pret() && !dialogue->occupe(); }, 10000));
    laisserReposer();
    const QImage resultat = superposer(racine.grab().toImage(), dialogue->grab().toImage());
    delete dialogue;
    return resultat;
}

// Draws the mass price change for five combinations, with the choices made that ask for a total
// price.
QImage dessinerActionsMasse(ApplicationQuorbelin& racine)
{
    auto* dialogue = new DialogActionsMasse({.typeAction = TypeActionMasse::modifierPrix, .nombreElements = 5,
                                             .cible = CibleActionMasse::declinaisons},
                                            &racine);
    dialogue->open();
    // The order is that of the form: fixed value, then "set to", then entry as a total. The
    // buttons are listed again for each key, so those that appear after an earlier choice are
    // found too.
    for (const char* cle : {"produits.valeur_fixe", "produits.fixer_a", "produits.saisie_total"}) {
        for (QRadioButton* b : dialogue->findChildren<QRadioButton*>())
            if (b->text() == traduire(QString::fromLatin1(cle)))
                b->click();
    }
    // The value field is filled after the choices, since they decide which field is shown.
    if (auto* valeur = dialogue->findChild<QLineEdit*>(DialogActionsMasse::nomValeur)) {
        valeur->setFocus();
        QTest::keyClicks(valeur, QStringLiteral("24.90"));
    }
    laisserReposer();
    const QImage resultat = superposer(racine.grab().toImage(), dialogue->grab().toImage());
    delete dialogue;
    return resultat;
}

// The products grid's row menu open on a selected product, drawn onto the page where it opens.
QImage dessinerMenuLigne(ApplicationQuorbelin& racine, tests::DoubleEnFil& double_)
{
    // The page reads the features, brands and suppliers with its products: none, but each
    // resource answers.
    double_.dans([&] {
        for (const tests::DescriptionRessource& ressource :
             {tests::ressourceCaracteristiques(), tests::ressourceValeursCaracteristiques(), tests::ressourceMarques(),
              tests::ressourceFournisseurs()})
            double_.boutique().ajouterRessource(ressource);
    });
    ProduitsScreen* page = ouvrirPageProduits(racine, double_);
    if (!page)
        return {};
    // The window gets its size before the rows are located, as their rectangles depend on it.
    racine.resize(1400, 600);
    laisserReposer();
    GrilleDonnees* grille = page->grilleProduits()->grille();
    if (!grille) {
        echouer(QStringLiteral("grille des produits absente"));
        return {};
    }
    QTableView* vue = grille->vuePrincipale();
    // The second product's name cell; the column is looked up by field, so hidden or moved columns
    // do not matter.
    const QModelIndex index = vue->model()->index(1, grille->modele()->indiceColonne(QStringLiteral("name")));
    const QPoint position = vue->visualRect(index).center();
    // A left click selects the row first, so the menu is opened on a selected product.
    QTest::mouseClick(vue->viewport(), Qt::LeftButton, {}, position);
    QApplication::processEvents();
    // The context menu event is sent by hand at the same point, with local and screen positions,
    // because a simulated right click does not produce one on every platform.
    QContextMenuEvent clic(QContextMenuEvent::Mouse, position, vue->viewport()->mapToGlobal(position));
    QApplication::sendEvent(vue->viewport(), &clic);
    QMenu* menu = nullptr;
    if (!QTest::qWaitFor(
            [&] {
                // The menu is known only as the active popup; the cast leaves the pointer null for
                // a popup of another kind, and the wait goes on.
                menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                return menu && menu->isVisible();
            },
            3000)) {
        echouer(QStringLiteral("menu de ligne absent"));
        return {};
    }
    // Highlights the second entry, or none if the menu is shorter.
    menu->setActiveAction(menu->actions().value(1));
    laisserReposer();
    QImage fond = racine.grab().toImage();
    QPainter peintre(&fond);
    peintre.drawImage(racine.mapFromGlobal(menu->pos()), menu->grab().toImage());
    peintre.end();
    menu->close();
    // Lets the menu finish closing before the program takes the window down.
    laisserReposer();
    return fond;
}

// The attribute and feature selection dialogs over the home window, on the shop double's groups
// and features: the values of a combination (M, and Rouge with its swatch when the shop shows
// colours), then a product's "Matière" as a custom text.
void chargerGroupesValeursDouble(tests::DoubleEnFil& double_)
{
    double_.dans([&] {
        auto& boutique = double_.boutique();
        boutique.ajouterRessource(tests::ressourceGroupesAttributs());
        boutique.ajouterRessource(tests::ressourceValeursAttributs());
        boutique.ajouterRessource(tests::ressourceCaracteristiques());
        boutique.ajouterRessource(tests::ressourceValeursCaracteristiques());
        boutique.chargerFixture(QStringLiteral("attributs_caracteristiques.json"));
    });
}

// Shows a selection dialog that the caller has built, waits for its values and deletes it;
// attributes and features differ only in the dialog they hand over.
QImage dessinerDialogSelection(ApplicationQuorbelin& racine, DialogSelectionValeurs* dialogue)
{
    dialogue->open();
    // A failure to load is reported, and the dialog still drawn, which shows its loading or error
    // state.
    if (!QTest::qWaitFor([&] { return !dialogue->enChargement(); }, 20000))
        echouer(QStringLiteral("valeurs non chargées"));
    laisserReposer();
    const QImage resultat = superposer(racine.grab().toImage(), dialogue->grab().toImage());
    // Closed in the regular way before deletion, followed by a pause for whatever its closing set
    // off.
    dialogue->reject();
    delete dialogue;
    laisserReposer();
    return resultat;
}

// Draws the attribute dialog with two values ticked from the start, as when an existing
// combination is edited.
QImage dessinerSelectionAttributs(ApplicationQuorbelin& racine, tests::DoubleEnFil& double_)
{
    chargerGroupesValeursDouble(double_);
    // A separate state holder on the application's service, so the load of this dialog does not
    // change the state of the attributes page.
    const auto bloc = std::make_shared<AttributsBloc>(obtenirInstance<ServiceAttributs>());
    // Only identifiers are given; names, groups and colours have to come from the shop's list,
    // which the fixture provides.
    const QList<AttributProduit> initiaux{AttributProduit{.idAttribut = 11}, AttributProduit{.idAttribut = 20}};
    return dessinerDialogSelection(racine, new DialogSelectionAttributs(bloc, initiaux, &racine));
}

// Draws the feature dialog for a product that has a text of its own instead of a listed value.
QImage dessinerSelectionCaracteristiques(ApplicationQuorbelin& racine, tests::DoubleEnFil& double_)
{
    chargerGroupesValeursDouble(double_);
    const auto bloc = std::make_shared<CaracteristiquesBloc>(obtenirInstance<ServiceCaracteristiques>());
    // A value id of 0 together with a text is how a custom value is given; feature 3 is the one it
    // belongs to.
    const QList<CaracteristiqueProduit> initiales{CaracteristiqueProduit{
        .idFeature = 3, .nomFeature = QStringLiteral("Matière"), .idValeurFeature = 0, .valeurFeature = QStringLiteral("Coton bio")}};
    return dessinerDialogSelection(racine, new DialogSelectionFeatures(bloc, initiales, &racine));
}

// The combinations page of a product of the local store: long attribute labels, amounts,
// weights, dates (one before 2000), the low-stock switches and the default star.
QImage dessinerDeclinaisons()
{
    // The product is built in memory, saved to the local store and also handed to the page
    // directly.
    Produit p;
    p.idProduit = 300;
    p.nom = QStringLiteral("Tablier de cuisine en lin lavé");
    p.prix = 24.9;
    p.poids = 0.35;
    p.dateCreation = DateHeure::local(2025, 1, 1);
    p.langues = {ProduitLangue{.idProduit = p.idProduit, .idLangue = 1, .nom = p.nom}};
    const QStringList tailles{QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("L"), QStringLiteral("XL")};
    const QStringList couleurs{QStringLiteral("Bleu nuit"), QStringLiteral("Terracotta délavé"),
                               QStringLiteral("Vert sauge très clair, teinture végétale")};
    // Nine combinations with values derived from i. Size follows i % 4 and colour i % 3, so i = 8
    // is S in the third colour; no pair repeats, since that would take 12 steps.
    for (int i = 0; i < 9; ++i) {
        DeclinaisonProduit d;
        d.idDeclinaison = 3000 + i;
        d.idProduit = p.idProduit;
        d.reference = QStringLiteral("TAB-LIN-%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        if (i % 2 == 0)
            d.ean13 = QStringLiteral("37601234%1").arg(5000 + i);
        // Price additions go 0, 2.5, 5 and start again, and the weights go up in steps of 0.05
        // over four combinations.
        d.prixAjout = (i % 3) * 2.5;
        d.prixAchat = 11 + i % 3;
        d.poids = (i % 4) * 0.05;
        // Gives the stocks 0, 7, 14, 21, 3, 10, 17, 24 and 6, so the first is empty and the fifth
        // stands exactly at the low-stock limit of 3.
        d.stock = (i * 7) % 25;
        d.quantiteMinimale = 1;
        d.seuilStockBas = 3;
        // The alert is on for i = 0, 3 and 6.
        d.alerteStockBas = i % 3 == 0;
        d.estParDefaut = i == 0;
        d.referenceFournisseur = i % 2 ? QStringLiteral("LIN-FR-%1").arg(i) : QString();
        d.emplacement = i < 3 ? QStringLiteral("Allée B, étagère 4") : QString();
        // Dates for i = 1, 4 and 7 fall on 6, 9 and 12 March 2025. i = 5 gets the old date, and
        // the others have none.
        if (i % 3 == 1)
            d.dateDisponibilite = DateHeure::local(2025, 3, 5 + i);
        else if (i == 5)
            d.dateDisponibilite = DateHeure::local(1999, 12, 31);
        AttributProduit taille{.idAttribut = 10 + i % 4, .idGroupeAttribut = 1, .nomGroupeAttribut = QStringLiteral("Taille"),
                               .nomPublicGroupe = QStringLiteral("Taille"), .nomAttribut = tailles.at(i % 4)};
        AttributProduit couleur{.idAttribut = 20 + i % 3, .idGroupeAttribut = 2, .nomGroupeAttribut = QStringLiteral("Couleur"),
                                .nomPublicGroupe = QStringLiteral("Coloris"), .nomAttribut = couleurs.at(i % 3)};
        // The order of the attributes, size before colour, is the order in which the label names
        // them.
        d.attributs = {taille, couleur};
        p.declinaisons.append(d);
    }
    const auto base = obtenirInstance<WorkerSqlite>()->database();
    // The worker is a temporary, but it lives until the end of this statement, and executer
    // returns only after the save has ended or timed out.
    QString erreur = executer(std::make_shared<WorkerProduitSqlite>(base, obtenirInstance<ServiceDebug>())->sauvegarderProduits({p}));
    // The attribute names the local store reads the labels from, in both shop languages.
    for (qint64 langue : {1, 2}) {
        // The first four combinations are enough: they cover all four sizes and, with i % 3, all
        // three colours. Values met twice are simply replaced.
        for (const AttributProduit& a : p.declinaisons.first().attributs + p.declinaisons.at(1).attributs
                                            + p.declinaisons.at(2).attributs + p.declinaisons.at(3).attributs) {
            // The first error stops the inner loop, and each further statement runs only while
            // there is none, so the message names the first cause.
            if (!erreur.isEmpty())
                break;
            erreur = executer(executerSqlCapture(
                base, QStringLiteral("INSERT OR REPLACE INTO ps_attribute (id_attribute, id_attribute_group) VALUES (?, ?)"),
                {a.idAttribut, a.idGroupeAttribut}));
            if (erreur.isEmpty())
                erreur = executer(executerSqlCapture(
                    base, QStringLiteral("INSERT OR REPLACE INTO ps_attribute_lang (id_attribute, id_lang, name) VALUES (?, ?, ?)"),
                    {a.idAttribut, langue, a.nomAttribut}));
            if (erreur.isEmpty())
                erreur = executer(executerSqlCapture(
                    base,
                    QStringLiteral("INSERT OR REPLACE INTO ps_attribute_group_lang (id_attribute_group, id_lang, name, public_name) "
                                   "VALUES (?, ?, ?, ?)"),
                    {a.idGroupeAttribut, langue, a.nomGroupeAttribut, a.nomPublicGroupe}));
        }
    }
    // Reported without stopping: the page still has the product passed to it in memory.
    if (!erreur.isEmpty())
        echouer(QStringLiteral("produit local: ") + erreur);
    QMainWindow fenetre;
    auto* ecran = new EcranSelectionDeclinaisons(
        EcranSelectionDeclinaisons::Blocs{.produits = std::make_shared<ProduitsBloc>(obtenirInstance<ServiceProduits>()),
                                          .attributs = std::make_shared<AttributsBloc>(obtenirInstance<ServiceAttributs>())},
        p, {}, 3004);
    // The columns whose drawings are the page's own, besides the fixed ones.
    ecran->modeleColonnes().montrerSeulement({QStringLiteral("reference"), QStringLiteral("price"), QStringLiteral("final_price"),
                                              QStringLiteral("weight"), QStringLiteral("final_weight"), QStringLiteral("quantity"),
                                              QStringLiteral("low_stock_alert"), QStringLiteral("supplier_reference"),
                                              QStringLiteral("location"), QStringLiteral("available_date")});
    // Changing the visible columns does not redraw the grid by itself, so it is rebuilt before the
    // window shows.
    ecran->reconstruireGrille();
    fenetre.setCentralWidget(ecran);
    fenetre.resize(1500, 560);
    fenetre.show();
    laisserReposer();
    // A further pause on top of the usual ones, because this page reads from the local store after
    // it is shown.
    QTest::qWait(400);
    laisserReposer();
    return fenetre.grab().toImage();
}

// Six order states, four customers (one with a long name and address, one inactive) and eight
// orders of shop 1: one without state, one without reference, one of a customer the shop no
// longer holds, one paid by a long payment text; order 1008 with three lines and a discount.
void ajouterVentes(tests::DoubleEnFil& double_)
{
    double_.dans([&] {
        // Everything is added within one visit to the double's thread, so no request can see
        // orders without their states or customers.
        auto& boutique = double_.boutique();
        // Taken by value on purpose: each description is a copy that the call below can move from.
        for (tests::DescriptionRessource ressource :
             {tests::ressourceClients(), tests::ressourceCommandes(), tests::ressourceDevises(), tests::ressourceEtatsCommandes(),
              tests::ressourceLignesCommandes(), tests::ressourceHistoriquesCommandes()})
            boutique.ajouterRessource(std::move(ressource));
        // Unlike the helpers of the other scenes, this one takes a text per language, since state
        // names differ between French and English.
        const auto langues = [](const QString& fr, const QString& en) {
            return QVariantList{QVariant::fromValue(Ligne{{QStringLiteral("id"), 1}, {QStringLiteral("value"), fr}}),
                                QVariant::fromValue(Ligne{{QStringLiteral("id"), 2}, {QStringLiteral("value"), en}})};
        };
        const struct {
            qint64 id;
            const char* couleur;
            const char* fr;
            const char* en;
        } etats[] = {{1, "#34209E", "En attente du paiement par chèque", "Awaiting check payment"},
                     {2, "#3498D8", "Paiement accepté", "Payment accepted"},
                     {3, "#FF8C00", "En cours de préparation", "Processing in progress"},
                     {4, "#8A2BE2", "Expédié", "Shipped"},
                     {5, "#108510", "Livré", "Delivered"},
                     {6, "#DC143C", "Annulé", "Canceled"}};
        // The C strings hold UTF-8, so names are decoded as such; colours are plain ASCII.
        for (const auto& e : etats)
            boutique.ajouterElement(QStringLiteral("order_states"),
                                    Ligne{{QStringLiteral("id"), e.id}, {QStringLiteral("color"), QString::fromLatin1(e.couleur)},
                                          {QStringLiteral("name"), langues(QString::fromUtf8(e.fr), QString::fromUtf8(e.en))}});
        const struct {
            qint64 id;
            const char* prenom;
            const char* nom;
            const char* email;
            const char* actif;
            const char* newsletter;
            qint64 genre;
            const char* naissance;
            const char* creation;
        } clients[] = {
            {1, "Camille", "Dubois", "camille.dubois@example.test", "1", "1", 2, "1988-04-12", "2024-03-02 10:15:00"},
            {2, "Jean-Baptiste", "de La Rochefoucauld-Montmorency",
             "jean-baptiste.delarochefoucauld-montmorency@maison-de-famille.example", "1", "0", 1, "", "2024-06-21 18:40:00"},
            {3, "Léa", "Martin", "lea.martin@example.test", "0", "0", 0, "1995-11-30", "2025-01-08 08:05:00"},
            {4, "Anne", "Lefèvre", "anne+shop@atelier.online", "1", "1", 2, "1990-06-15", "2025-02-08 09:30:00"}};
        // Customer 2 has the overlong name and address and no birthday; customer 3 is inactive.
        // Orders refer to them by these ids.
        for (const auto& c : clients)
            boutique.ajouterElement(
                QStringLiteral("customers"),
                Ligne{{QStringLiteral("id"), c.id}, {QStringLiteral("firstname"), QString::fromUtf8(c.prenom)},
                      {QStringLiteral("lastname"), QString::fromUtf8(c.nom)}, {QStringLiteral("email"), QString::fromUtf8(c.email)},
                      {QStringLiteral("active"), QString::fromLatin1(c.actif)},
                      {QStringLiteral("newsletter"), QString::fromLatin1(c.newsletter)}, {QStringLiteral("id_gender"), c.genre},
                      {QStringLiteral("birthday"), QString::fromLatin1(c.naissance)}, {QStringLiteral("id_shop"), 1},
                      {QStringLiteral("id_shop_group"), 1}, {QStringLiteral("id_lang"), 1}, {QStringLiteral("deleted"), QStringLiteral("0")},
                      {QStringLiteral("passwd"), QStringLiteral("$2y$10$Q2FwdHVyZV9kZV9sX2VjcmFuX2RlX3ZlbnRlcw")},
                      {QStringLiteral("date_add"), QString::fromLatin1(c.creation)},
                      {QStringLiteral("date_upd"), QString::fromLatin1(c.creation)}});
        const struct {
            qint64 id;
            const char* reference;
            qint64 client;
            qint64 etat;
            double total;
            const char* paiement;
            const char* date;
        } commandes[] = {{1001, "KHWLILZLL", 1, 5, 89.9, "Chèque", "2025-01-14 09:12:00"},
                         {1002, "OHSATSERP", 2, 4, 1249.5, "Virement bancaire", "2025-02-03 16:45:00"},
                         {1003, "", 3, 2, 12.5, "Carte bancaire", "2025-02-19 11:02:00"},
                         {1004, "UOYEVOLI", 99, 6, 45, "Chèque", "2025-03-01 08:30:00"},
                         {1005, "FFATNOMMJ", 4, 0, 230.4, "Paiement par virement bancaire international (SEPA)",
                          "2025-03-10 14:20:00"},
                         {1006, "GQWRTYUIP", 1, 3, 61.8, "Carte bancaire", "2025-03-22 19:55:00"},
                         {1007, "ZXCVBNMAS", 2, 1, 34.2, "Chèque", "2025-04-02 10:00:00"},
                         {1008, "XKBKNABJK", 1, 2, 148.7, "Carte bancaire", "2025-04-18 15:37:00"}};
        // All orders are in currency 1, which has to exist for their amounts to be written with a
        // symbol.
        boutique.ajouterElement(QStringLiteral("currencies"),
                                Ligne{{QStringLiteral("id"), 1}, {QStringLiteral("iso_code"), QStringLiteral("EUR")},
                                      {QStringLiteral("conversion_rate"), QStringLiteral("1.000000")}});
        // The table holds the exceptions: order 1003 has no reference, 1004 belongs to customer
        // 99, who is not in the list, and 1005 has state 0, which is no state.
        for (const auto& c : commandes) {
            // Amounts without tax are the total divided by 1.2. For order 1008 the parts add up:
            // products 145, shipping 8.7, discount 5, so 145 + 8.7 - 5 = 148.7.
            Ligne ligne{{QStringLiteral("id"), c.id}, {QStringLiteral("id_customer"), c.client},
                        {QStringLiteral("current_state"), c.etat}, {QStringLiteral("id_shop"), 1},
                        {QStringLiteral("id_shop_group"), 1}, {QStringLiteral("id_currency"), 1}, {QStringLiteral("id_lang"), 1},
                        {QStringLiteral("id_carrier"), 2}, {QStringLiteral("id_cart"), c.id},
                        {QStringLiteral("id_address_delivery"), 1}, {QStringLiteral("id_address_invoice"), 1},
                        {QStringLiteral("module"), QStringLiteral("ps_checkpayment")},
                        {QStringLiteral("payment"), QString::fromUtf8(c.paiement)},
                        {QStringLiteral("total_paid"), c.total}, {QStringLiteral("total_paid_tax_incl"), c.total},
                        {QStringLiteral("total_paid_tax_excl"), c.total / 1.2}, {QStringLiteral("total_paid_real"), c.total},
                        {QStringLiteral("total_products"), c.id == 1008 ? 145.0 : c.total},
                        {QStringLiteral("total_products_wt"), c.id == 1008 ? 145.0 : c.total},
                        {QStringLiteral("total_shipping"), c.id == 1008 ? 8.7 : 0.0},
                        {QStringLiteral("total_shipping_tax_incl"), c.id == 1008 ? 8.7 : 0.0},
                        {QStringLiteral("total_discounts"), c.id == 1008 ? 5.0 : 0.0},
                        {QStringLiteral("total_discounts_tax_incl"), c.id == 1008 ? 5.0 : 0.0},
                        // Paid, in preparation, shipped and delivered orders count, as the shop's own do.
                        {QStringLiteral("valid"), c.etat >= 2 && c.etat <= 5 ? QStringLiteral("1") : QStringLiteral("0")},
                        {QStringLiteral("conversion_rate"), 1},
                        {QStringLiteral("date_add"), QString::fromLatin1(c.date)},
                        {QStringLiteral("date_upd"), c.id == 1008 ? QStringLiteral("2025-04-19 08:02:00") : QString::fromLatin1(c.date)}};
            // An empty reference is left out of the row altogether, so the application meets a
            // missing field and not an empty one.
            if (*c.reference)
                ligne.inserer(QStringLiteral("reference"), QString::fromLatin1(c.reference));
            boutique.ajouterElement(QStringLiteral("orders"), ligne);
        }
        const struct {
            qint64 id;
            const char* nom;
            const char* reference;
            qint64 quantite;
            double prix;
        } lignes[] = {{1, "Tasse en grès émaillé, bleu de Prusse, fabriquée à la main dans notre atelier de Quimper", "TAS-GRES-BLEU",
                       2, 24.5},
                      {2, "Théière en fonte 1,2 l", "", 1, 68},
                      {3, "Sous-tasse", "SOUS-TASSE-01", 4, 7}};
        // The three lines of order 1008 match its product total: 2 × 24.5 + 1 × 68 + 4 × 7 = 49 +
        // 68 + 28 = 145.
        for (const auto& l : lignes)
            boutique.ajouterElement(QStringLiteral("order_details"),
                                    Ligne{{QStringLiteral("id"), l.id}, {QStringLiteral("id_order"), 1008}, {QStringLiteral("product_id"), l.id},
                                          {QStringLiteral("product_name"), QString::fromUtf8(l.nom)},
                                          {QStringLiteral("product_reference"), QString::fromLatin1(l.reference)},
                                          {QStringLiteral("product_quantity"), l.quantite}, {QStringLiteral("product_price"), l.prix / 1.2},
                                          {QStringLiteral("unit_price_tax_incl"), l.prix}, {QStringLiteral("unit_price_tax_excl"), l.prix / 1.2},
                                          {QStringLiteral("total_price_tax_incl"), l.prix * static_cast<double>(l.quantite)},
                                          {QStringLiteral("total_price_tax_excl"), l.prix * static_cast<double>(l.quantite) / 1.2},
                                          {QStringLiteral("id_shop"), 1}, {QStringLiteral("id_warehouse"), 0}});
    });
}

// The orders and customers screen opened by the status bar's button, its orders shown; the
// customers tab when asked.
CommandesClientsScreen* ouvrirVentes(ApplicationQuorbelin& racine, tests::DoubleEnFil& double_, bool clients)
{
    // The sales are put into the shop before the button is clicked, since opening the screen
    // starts the read.
    ajouterVentes(double_);
    racine.resize(1400, 760);
    // The status bar's button is the entry to this screen; there is no menu section to click.
    auto* bouton = racine.findChild<BoutonCommandesWidget*>();
    if (!bouton) {
        echouer(QStringLiteral("bouton des commandes absent"));
        return nullptr;
    }
    QTest::mouseClick(bouton, Qt::LeftButton);
    auto* ecran = racine.findChild<CommandesClientsScreen*>();
    const auto bloc = obtenirInstance<CommandesBloc>();
    // The state holder is the application's shared one, so its loaded state is also what the
    // screen shows. A missing screen is caught before the wait starts.
    if (!ecran || !QTest::qWaitFor([&] { return std::holds_alternative<CommandesChargees>(bloc->etat()); }, 20000)) {
        echouer(QStringLiteral("commandes non chargées"));
        return nullptr;
    }
    if (clients) {
        // Index 1 is the customers tab; changing to it starts the load that is awaited next.
        ecran->findChild<QTabWidget*>()->setCurrentIndex(1);
        const auto blocClients = obtenirInstance<ClientsBloc>();
        // Unlike the orders above, customers that do not load are only reported, and the screen is
        // still returned.
        if (!QTest::qWaitFor([&] { return std::holds_alternative<ClientsCharges>(blocClients->etat()); }, 20000))
            echouer(QStringLiteral("clients non chargés"));
    }
    laisserReposer();
    return ecran;
}

// The orders tab, the current row on the order without state.
QImage dessinerCommandes(ApplicationQuorbelin& racine, tests::DoubleEnFil& double_)
{
    CommandesClientsScreen* ecran = ouvrirVentes(racine, double_, false);
    if (!ecran)
        return {};
    auto* grille = ecran->findChild<GrilleDonnees*>(QStringLiteral("grilleCommandes"));
    // The fourth row is order 1005 when the newest come first: 1008, 1007, 1006, 1005.
    grille->definirCelluleCourante(3, 0);
    grille->vuePrincipale()->setFocus();
    laisserReposer();
    return racine.grab().toImage();
}

// Order 1008 with its lines, its discount and its last change, pushed over the screen.
QImage dessinerDetailCommande(ApplicationQuorbelin& racine, tests::DoubleEnFil& double_)
{
    CommandesClientsScreen* ecran = ouvrirVentes(racine, double_, false);
    if (!ecran)
        return {};
    racine.resize(1400, 1000);
    // Kept in a local list because the iterator found below points into it and is used until the
    // page is built.
    const QList<Commande> commandes = obtenirInstance<CommandesBloc>()->commandes();
    const auto commande = std::find_if(commandes.cbegin(), commandes.cend(), [](const Commande& c) { return c.idCommande == 1008; });
    // Tested before the iterator is read: without the order there is nothing to open the page
    // with.
    if (commande == commandes.cend()) {
        echouer(QStringLiteral("commande 1008 absente"));
        return {};
    }
    // The order from the list fills the head of the page at once; lines and history are read by
    // its id afterwards.
    auto* detail = new DetailCommandeScreen(1008, *commande);
    NavigateurPages::de(ecran)->empiler(detail);
    // The section of the lines is created when they arrive, so its presence shows that the detail
    // has been read.
    if (!QTest::qWaitFor([&] { return detail->findChild<QWidget*>(QStringLiteral("sectionLignes")) != nullptr; }, 20000))
        echouer(QStringLiteral("détail de commande non chargé"));
    laisserReposer();
    return racine.grab().toImage();
}

// The customer with the long name and address, its orders read, pushed over the customers tab.
QImage dessinerDetailClient(ApplicationQuorbelin& racine, tests::DoubleEnFil& double_)
{
    CommandesClientsScreen* ecran = ouvrirVentes(racine, double_, true);
    if (!ecran)
        return {};
    racine.resize(1400, 900);
    const QList<Client> clients = obtenirInstance<ClientsBloc>()->clients();
    const auto client = std::find_if(clients.cbegin(), clients.cend(), [](const Client& c) { return c.idClient == 2; });
    // Without the customer in the list the page is still opened, by its id alone, and reads the
    // rest itself.
    auto* fiche = new DetailClientScreen(2, client == clients.cend() ? std::nullopt : std::optional<Client>(*client));
    NavigateurPages::de(ecran)->empiler(fiche);
    // Waits for the widget of order 1002, one of the two orders of customer 2, as the sign that
    // the orders are in.
    if (!QTest::qWaitFor([&] { return fiche->findChild<QWidget*>(QStringLiteral("commandeClient1002")) != nullptr; }, 20000))
        echouer(QStringLiteral("commandes du client non chargées"));
    laisserReposer();
    return racine.grab().toImage();
}

// The customer editor creating a customer over the customers tab: the fields typed, a password
// too short refused under its field.
QImage dessinerEditeurClient(ApplicationQuorbelin& racine, tests::DoubleEnFil& double_)
{
    CommandesClientsScreen* ecran = ouvrirVentes(racine, double_, true);
    if (!ecran)
        return {};
    // No customer is passed, which opens the editor in creation mode.
    auto* dialogue = new DialogAjoutClient(std::nullopt, &racine);
    dialogue->open();
    laisserReposer();
    QTest::keyClicks(dialogue->findChild<QLineEdit*>(QStringLiteral("champPrenom")), QStringLiteral("Jean-Baptiste"));
    QTest::keyClicks(dialogue->findChild<QLineEdit*>(QStringLiteral("champNom")), QStringLiteral("de La Rochefoucauld-Montmorency"));
    QTest::keyClicks(dialogue->findChild<QLineEdit*>(QStringLiteral("champEmail")), QStringLiteral("jb.montmorency@exemple"));
    // Four characters, too few for the password rule; the other fields are filled so that they do
    // not hide this refusal behind their own.
    QTest::keyClicks(dialogue->findChild<QLineEdit*>(QStringLiteral("champMotDePasse")), QStringLiteral("abcd"));
    // The checks run on confirmation. As the password is refused, no customer is sent to the shop.
    QTest::mouseClick(dialogue->findChild<QPushButton*>(QStringLiteral("boutonConfirmerClient")), Qt::LeftButton);
    laisserReposer();
    const QImage resultat = superposer(racine.grab().toImage(), dialogue->grab().toImage());
    delete dialogue;
    return resultat;
}

// Runs one capture from start to end: checks the request, starts the application, starts and
// connects the shop double, draws the screen, saves it and takes everything down. Returns the
// program's exit code.
int capturer(const Demande& demande)
{
    // Checked before the application is built, so a wrong language costs nothing and leaves
    // nothing behind.
    if (!Traductions::languesSupportees().contains(demande.langue)) {
        echouer(QStringLiteral("langue inconnue: ") + demande.langue);
        return 1;
    }
    // These three are filled further down, but the table of screens captures them by reference
    // already. Its functions must not be called before the start and the connection are done.
    std::unique_ptr<ApplicationQuorbelin> racine;
    // Optional because the double starts its thread when it is built, which should happen only
    // once the application is up.
    std::optional<tests::DoubleEnFil> double_;
    Serveur profil;
    // One row per screen, in the order the unknown-screen message lists them.
    const std::vector<std::pair<QString, std::function<QImage()>>> ecrans = {
        {QStringLiteral("accueil"),
         [&] {
             // The connection above went past the servers page's state holder: the list is read again.
             racine->serveurBloc()->add(ChargerListeServeurs{.silencieux = true});
             // The height is kept; without a width argument the window stays at the size it opened
             // with.
             if (demande.largeur > 0)
                 racine->resize(demande.largeur, racine->height());
             laisserReposer();
             return racine->grab().toImage();
         }},
        {QStringLiteral("elements"), [&] { return dessinerElements(); }},
        {QStringLiteral("serveurs"), [&] { return dessinerServeurs(*racine, profil); }},
        {QStringLiteral("editeur_serveur"), [&] { return dessinerEditeurServeur(profil); }},
        {QStringLiteral("methodes"), [&] { return dessinerMethodes(); }},
        {QStringLiteral("barre_sync"), [&] { return dessinerBarreSync(); }},
        {QStringLiteral("selecteurs"), [&] { return dessinerSelecteurs(*double_); }},
        {QStringLiteral("editeur"), [&] { return dessinerEditeur(); }},
        {QStringLiteral("editeur_grand"), [&] { return dessinerEditeurGrand(); }},
        {QStringLiteral("debug"), [&] { return dessinerDebug(*racine); }},
        {QStringLiteral("signaler_bug"), [&] { return dessinerSignalerBug(*racine); }},
        {QStringLiteral("recherche"), [&] { return dessinerRecherche(*racine); }},
        {QStringLiteral("recherche_vide"), [&] { return dessinerRechercheVide(*racine); }},
        {QStringLiteral("grille"), [&] { return dessinerGrille(); }},
        {QStringLiteral("suppression"), [&] { return dessinerSuppression(); }},
        {QStringLiteral("configuration"), [&] { return dessinerConfiguration(*racine); }},
        {QStringLiteral("configuration_echec"), [&] { return dessinerConfigurationEchec(*racine, *double_); }},
        {QStringLiteral("rollback"), [&] { return dessinerRollback(*racine, profil.nom); }},
        {QStringLiteral("options_export"), [&] { return dessinerOptionsExport(*racine); }},
        {QStringLiteral("import"), [&] { return dessinerImport(*racine, 0); }},
        {QStringLiteral("import_apercu"), [&] { return dessinerImport(*racine, 1); }},
        {QStringLiteral("import_execution"), [&] { return dessinerImport(*racine, 2); }},
        {QStringLiteral("liste_attente"), [&] { return dessinerListeAttente(profil); }},
        {QStringLiteral("journal"), [&] { return dessinerJournal(*racine, profil); }},
        {QStringLiteral("selecteur_categorie"), [&] { return dessinerSelecteurCategorie(*double_); }},
        {QStringLiteral("produits"), [&] { return dessinerProduits(*racine, *double_); }},
        {QStringLiteral("editeur_produit"), [&] { return dessinerEditeurProduit(*racine); }},
        {QStringLiteral("grille_produits"), [&] { return dessinerGrilleProduits(); }},
        {QStringLiteral("prix_speciaux"), [&] { return dessinerPrixSpeciaux(*racine, *double_); }},
        {QStringLiteral("prix_speciaux_erreur"), [&] { return dessinerPrixSpeciauxErreur(*racine, *double_); }},
        {QStringLiteral("description"), [&] { return dessinerDescription(*racine); }},
        {QStringLiteral("images_produit"), [&] { return dessinerImagesProduit(*racine); }},
        {QStringLiteral("actions_masse"), [&] { return dessinerActionsMasse(*racine); }},
        {QStringLiteral("selecteur_couleur"), [&] { return dessinerSelecteurCouleur(*racine); }},
        {QStringLiteral("groupe_attribut"), [&] { return dessinerGroupeAttribut(*racine); }},
        {QStringLiteral("valeur_attribut"), [&] { return dessinerValeurAttribut(*racine); }},
        {QStringLiteral("reorganisation_colonnes"), [&] { return dessinerReorganisationColonnes(); }},
        {QStringLiteral("caracteristique"), [&] { return dessinerCaracteristique(*racine); }},
        {QStringLiteral("valeur_caracteristique"), [&] { return dessinerValeurCaracteristique(*racine); }},
        {QStringLiteral("attributs"),
         [&] { return dessinerPageGroupesValeurs<AttributsScreen>(*racine, *double_, SectionMenu::attributs, 1); }},
        {QStringLiteral("caracteristiques"),
         [&] { return dessinerPageGroupesValeurs<CaracteristiquesScreen>(*racine, *double_, SectionMenu::caracteristiques, 3); }},
        {QStringLiteral("attributs_valeurs"), [&] { return dessinerValeursAttributs(*racine, *double_); }},
        {QStringLiteral("cellule_modifiee"), [&] { return dessinerCelluleModifiee(*racine, *double_); }},
        {QStringLiteral("vues"), [&] { return dessinerVues(*racine, *double_); }},
        {QStringLiteral("categories"), [&] { return dessinerCategories(*racine, *double_); }},
        {QStringLiteral("marques"), [&] { return dessinerPageCatalogue(*racine, *double_, SectionMenu::marques); }},
        {QStringLiteral("fournisseurs"), [&] { return dessinerPageCatalogue(*racine, *double_, SectionMenu::fournisseurs); }},
        {QStringLiteral("logo_marque"), [&] { return dessinerLogoMarque(*racine, *double_); }},
        {QStringLiteral("menu_ligne"), [&] { return dessinerMenuLigne(*racine, *double_); }},
        {QStringLiteral("categorie_editeur"), [&] { return dessinerCategorieEditeur(*racine, *double_); }},
        {QStringLiteral("categorie_description"), [&] { return dessinerCategorieDescription(*racine, *double_); }},
        {QStringLiteral("categorie_menu"), [&] { return dessinerCategorieMenu(*racine, *double_); }},
        {QStringLiteral("fournisseur_editeur"), [&] { return dessinerEditeurFournisseur(*racine, *double_); }},
        {QStringLiteral("selection_attributs"), [&] { return dessinerSelectionAttributs(*racine, *double_); }},
        {QStringLiteral("selection_caracteristiques"), [&] { return dessinerSelectionCaracteristiques(*racine, *double_); }},
        {QStringLiteral("marque_editeur"), [&] { return dessinerEditeurMarque(*racine, *double_); }},
        {QStringLiteral("declinaisons"), [&] { return dessinerDeclinaisons(); }},
        {QStringLiteral("commandes"), [&] { return dessinerCommandes(*racine, *double_); }},
        {QStringLiteral("detail_commande"), [&] { return dessinerDetailCommande(*racine, *double_); }},
        {QStringLiteral("detail_client"), [&] { return dessinerDetailClient(*racine, *double_); }},
        {QStringLiteral("client_editeur"), [&] { return dessinerEditeurClient(*racine, *double_); }},
    };
    // Collected from the table itself, so a new row is accepted and listed in the message without
    // further changes.
    QStringList connus;
    for (const auto& ecran : ecrans)
        connus.append(ecran.first);
    // Checked before anything starts: the program then has nothing to take down.
    if (!connus.contains(demande.ecran)) {
        echouer(QStringLiteral("écran inconnu: ") + demande.ecran + QStringLiteral(" (") + connus.join(QStringLiteral(", ")) +
                QStringLiteral(")"));
        return 2;
    }
    // A failed start comes back as a text, for example when the local database cannot be set up.
    QString erreur = executer(demarrer(&racine, demande.langue));
    if (!erreur.isEmpty()) {
        echouer(QStringLiteral("démarrage: ") + erreur);
        return 1;
    }
    // The initialisation screen hands over to the home window once the local database is open.
    if (!QTest::qWaitFor([&] { return racine->findChild<InitialisationScreen*>() == nullptr; }, 30000)) {
        // Going on would draw the initialisation screen instead of the one asked for, so this ends
        // the run.
        echouer(QStringLiteral("l'écran d'initialisation reste affiché"));
        return 1;
    }

    // The function fills the shop with the reference data that a connection reads; scenes add
    // their own resources later through dans.
    double_.emplace([](tests::DoubleBoutique& boutique) {
        for (const tests::DescriptionRessource& ressource : tests::ressourcesReference())
            boutique.ajouterRessource(ressource);
        boutique.ajouterRessource(tests::ressourceCategories());
        boutique.chargerFixture(QStringLiteral("reference.json"));
        // Two bare categories, with an identifier and nothing else, so that the first read at
        // connection finds the resource filled.
        for (qint64 id = 1; id <= 2; ++id)
            boutique.ajouterElement(QStringLiteral("categories"), Ligne{{QStringLiteral("id"), id}});
    });
    // The profile carries the address at which the double is listening, so it can be asked for
    // only after the double has started.
    double_->dans([&] { profil = double_->boutique().serveurWebservice(QStringLiteral("capture")); });
    // Renamed before it is saved: the journal and rollback scenes store their entries under this
    // name and have to match the connected server.
    profil.nom = QStringLiteral("Boutique de démonstration");
    // From here on the services work with the double as with a real shop.
    erreur = executer(connecter(profil));
    if (!erreur.isEmpty()) {
        echouer(QStringLiteral("connexion: ") + erreur);
        return 1;
    }
    laisserReposer();

    QImage image;
    // Names are unique in the table, so a single function runs, and the check above makes sure
    // that there is one.
    for (const auto& [nom, dessiner] : ecrans)
        if (nom == demande.ecran)
            image = dessiner();
    // A scene that gave up returned an empty image, which cannot be saved; a missing picture and
    // an unwritable path both end here with 1.
    const bool ecrit = image.save(demande.sortie, "PNG");
    // The window goes first, as its pages use the services, then the services; the double is still
    // running until the function returns, so late requests have someone to answer.
    racine.reset();
    LocalisateurServices::instance().reinitialiser();
    if (!ecrit) {
        echouer(QStringLiteral("écriture impossible: ") + demande.sortie);
        return 1;
    }
    // 0 means that the picture is on disk. Scenes may have printed a warning about something that
    // did not load and still end here.
    return 0;
}

} // namespace capture_ecran

// Decodes the command line and leaves the rest to capturer, whose result becomes the exit code.
int main(int argc, char** argv)
{
    // Has to exist before any widget, font or pixmap is created, and it outlives them all because
    // capturer returns first.
    QApplication application(argc, argv);
    // Names set before the application starts, as Qt derives the places of settings and data from
    // them.
    QApplication::setApplicationName(QStringLiteral("Quorbelin"));
    QApplication::setOrganizationName(QStringLiteral("Quorbelin"));
    // Taken from Qt and not from argv: Qt has already removed its own options, such as the
    // platform choice, so they do not count as arguments.
    const QStringList arguments = QApplication::arguments();
    // The program's name counts as one, so 4 means screen, language and file, and 5 adds the
    // window width.
    if (arguments.size() != 4 && arguments.size() != 5) {
        capture_ecran::echouer(QStringLiteral("usage: capture_ecran <écran> <fr|en|es> <sortie.png> [largeur]"));
        return 1;
    }
    return capture_ecran::capturer(
        {arguments.at(1), arguments.at(2), arguments.at(3), arguments.size() == 5 ? arguments.at(4).toInt() : 0});
}
