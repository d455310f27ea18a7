// Draws one screen of the application as a PNG, for a person to look at:
//
//     capture_ecran <screen> <fr|en|es> <out.png>
//
// It starts the application as the program does, in the interface language asked (on the HOME
// it is given, the credential store in memory since no keyring runs here), serves the shop
// double in a thread of its own, saves and connects its web-service profile through the server
// manager, opens the screen and writes it once idle. Screens: "accueil" (the home window),
// "elements" (the empty-state panels and one snackbar of each kind), "serveurs" (the servers
// page), "debug" (the status bar under the debug window), "signaler_bug" (the bug report with
// the log attached), "recherche" (the search hits with the banner, and the options). Ends with
// 1 and the reason on the standard error when anything fails.
#include "config/exceptions.h"
#include "config/injection_dependances.h"
#include "donnees/workers/worker_sqlite.h"
#include "plateforme/coffre_identifiants_memoire.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/screens/application_quorbelin.h"
#include "presentation/screens/initialisation_screen.h"
#include "presentation/screens/serveurs_screen.h"
#include "presentation/widgets/data_display/carte_serveur.h"
#include "presentation/theme_application.h"
#include "donnees/workers/worker_produit_sqlite.h"
#include "presentation/blocs/serveur_bloc.h"
#include "presentation/widgets/core/barre_statut.h"
#include "presentation/widgets/debug/bouton_debug.h"
#include "presentation/widgets/debug/dialog_signaler_bug.h"
#include "presentation/widgets/debug/fenetre_debug.h"
#include "presentation/widgets/recherche/champ_recherche_globale.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/hote_snackbars.h"
#include "presentation/widgets/widget_etat_vide.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/utils/service_debug.h"
#include "support/double_boutique_catalogue.h"
#include "support/double_boutique_reference.h"
#include "support/double_en_fil.h"

#include <QApplication>
#include <QColor>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QTest>
#include <QCoro/QCoroTimer>
#include <chrono>
#include <cstdio>
#include <memory>

namespace capture_ecran {

using namespace std::chrono_literals;

struct Demande {
    QString ecran;
    QString langue;
    QString sortie;
};

void echouer(const QString& raison)
{
    std::fprintf(stderr, "capture_ecran: %s\n", raison.toUtf8().constData());
}

// Lets the window settle: pending events, timers and animations of a few frames.
void laisserReposer()
{
    QTest::qWait(600);
    QApplication::processEvents();
}

// The program's own start-up, with the credential store in memory.
QCoro::Task<> demarrer(std::unique_ptr<ApplicationQuorbelin>* racine, QString langue)
{
    Traductions::instance().initialiser();
    Traductions::instance().changerLangue(langue);
    co_await configurerInjectionDependances();
    auto& localisateur = LocalisateurServices::instance();
    localisateur.desenregistrer<WorkerSqlite>();
    localisateur.enregistrerSingleton<WorkerSqlite>(
        std::make_shared<WorkerSqlite>(obtenirInstance<ServiceDebug>(), std::make_shared<CoffreIdentifiantsMemoire>()));
    appliquerThemeApplication(*qApp);
    *racine = std::make_unique<ApplicationQuorbelin>();
    (*racine)->afficherFenetre();
}

QCoro::Task<> connecter(Serveur profil)
{
    const auto serveurs = obtenirInstance<GestionnaireServeurs>();
    co_await serveurs->ajouterServeur(profil);
    co_await serveurs->connecterServeur(profil.identifiant);
}

// Runs a task to its end on the event loop; its error comes back as a text.
QString executer(QCoro::Task<> tache)
{
    bool fini = false;
    QString erreur;
    demarrerDetache([](QCoro::Task<> t, bool* f, QString* e) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            *e = texteErreur(std::current_exception());
        }
        *f = true;
    }(std::move(tache), &fini, &erreur));
    if (!QTest::qWaitFor([&] { return fini; }, 60000))
        return QStringLiteral("time-out");
    return erreur;
}

// Both empty-state panels side by side, then one band per snackbar kind, each drawn on the
// window in turn as it shows.
QImage dessinerElements()
{
    QMainWindow fenetre;
    auto* page = new QWidget;
    auto* rangee = new QHBoxLayout(page);
    rangee->addWidget(WidgetEtatVide::aucunResultat([] {}));
    rangee->addWidget(WidgetEtatVide::erreur(traduire(QStringLiteral("erreurs.erreur_generale"),
                                                      {{QStringLiteral("details"), QStringLiteral("HTTP 500")}}),
                                             [] {}));
    fenetre.setCentralWidget(page);
    fenetre.resize(1000, 560);
    fenetre.show();
    laisserReposer();
    QList<QImage> images{fenetre.grab().toImage()};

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
        QWidget* snack = HoteSnackBars::pour(page)->snackBarAffichee();
        if (!snack)
            continue;
        const QRect bande(0, snack->y() - 12, fenetre.width(), snack->height() + 24);
        images.append(fenetre.grab(bande).toImage());
        // The next one takes its place: the shown one goes at once.
        delete snack;
        QApplication::processEvents();
    }
    int hauteur = 0;
    for (const QImage& i : images)
        hauteur += i.height();
    QImage planche(fenetre.width(), hauteur, QImage::Format_ARGB32);
    planche.fill(Qt::white);
    QPainter peintre(&planche);
    int y = 0;
    for (const QImage& i : images) {
        peintre.drawImage(0, y, i);
        y += i.height();
    }
    return planche;
}

// The servers page alone: the failed attempt on an unreachable profile lets the shop go, so the
// page shows the shop's local data, the failed profile and one never connected; under it, the
// card of a connected server (a connection and a failure cannot be stored at once).
QImage dessinerServeurs(ApplicationQuorbelin& racine, const Serveur& connecte)
{
    Serveur injoignable = connecte;
    injoignable.identifiant = QStringLiteral("injoignable");
    injoignable.nom = QStringLiteral("Boutique injoignable");
    injoignable.urlApi = QStringLiteral("http://127.0.0.1:9/api");
    injoignable.estActuel = false;
    injoignable.etatConnexion = EtatConnexion::deconnecte;
    // Its failure is what the card shows.
    static_cast<void>(executer([](Serveur s) -> QCoro::Task<> {
        const auto serveurs = obtenirInstance<GestionnaireServeurs>();
        co_await serveurs->ajouterServeur(s);
        co_await serveurs->connecterServeur(s.identifiant);
    }(injoignable)));
    Serveur base = injoignable;
    base.identifiant = QStringLiteral("base");
    base.nom = QStringLiteral("Entrepôt (base de données)");
    base.modeConnexion = ModeConnexion::bddSeul;
    base.adresse = QStringLiteral("db.entrepot.test");
    base.utilisateurMysql = QStringLiteral("gerant");
    base.nomBaseDonnees = QStringLiteral("prestashop");
    base.motDePasseMysql = QStringLiteral("secret");
    static_cast<void>(executer(obtenirInstance<GestionnaireServeurs>()->ajouterServeur(base)));

    QMainWindow fenetre;
    auto* page = new ServeursScreen(racine.serveurBloc());
    fenetre.setCentralWidget(page);
    fenetre.resize(1000, 560);
    fenetre.show();
    QTest::qWaitFor([&] { return page->findChildren<CarteServeurWidget*>().size() >= 3; }, 10000);
    laisserReposer();
    const QImage pageImage = fenetre.grab().toImage();

    Serveur enLigne = connecte;
    enLigne.nom = QStringLiteral("Boutique en ligne");
    enLigne.estActuel = true;
    enLigne.etatConnexion = EtatConnexion::connecte;
    enLigne.dateDerniereConnexion = DateHeure::maintenant();
    CarteServeurWidget carte(enLigne, false, {});
    carte.resize(484, CarteServeurWidget::hauteur);
    carte.show();
    laisserReposer();
    const QImage carteImage = carte.grab().toImage();

    QImage planche(pageImage.width(), pageImage.height() + carteImage.height() + 32, QImage::Format_ARGB32);
    planche.fill(QColor(0xF5, 0xF5, 0xF5));
    QPainter peintre(&planche);
    peintre.drawImage(0, 0, pageImage);
    peintre.drawImage(16, pageImage.height() + 16, carteImage);
    return planche;
}

// A window with an empty page and the status bar at its bottom.
struct FenetreAvecBarre {
    QMainWindow fenetre;
    BarreStatut* barre = nullptr;

    explicit FenetreAvecBarre(ApplicationQuorbelin& racine)
    {
        auto* centre = new QWidget;
        auto* colonne = new QVBoxLayout(centre);
        colonne->setContentsMargins(0, 0, 0, 0);
        colonne->setSpacing(0);
        auto* page = new QWidget;
        page->setStyleSheet(QStringLiteral("background: #F5F5F5;"));
        colonne->addWidget(page, 1);
        barre = new BarreStatut(racine.serveurBloc());
        colonne->addWidget(barre);
        fenetre.setCentralWidget(centre);
        fenetre.resize(1000, 640);
        fenetre.show();
        racine.serveurBloc()->add(ChargerListeServeurs{.silencieux = true});
        laisserReposer();
    }
};

// The main window with a dialog drawn over its middle.
QImage superposer(const QImage& fond, const QImage& dessus)
{
    QImage planche = fond.convertToFormat(QImage::Format_ARGB32);
    QPainter peintre(&planche);
    peintre.fillRect(planche.rect(), QColor(0, 0, 0, 90));
    peintre.drawImage((planche.width() - dessus.width()) / 2, std::max(0, (planche.height() - 40 - dessus.height()) / 2),
                      dessus);
    return planche;
}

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

QImage dessinerDebug(ApplicationQuorbelin& racine)
{
    messagesExemple();
    FenetreAvecBarre cadre(racine);
    cadre.barre->boutonDebug()->click();
    laisserReposer();
    auto* fenetreDebug = cadre.fenetre.findChild<FenetreDebugDialog*>();
    if (!fenetreDebug)
        return cadre.fenetre.grab().toImage();
    const QImage dialog = fenetreDebug->grab().toImage();
    fenetreDebug->findChild<QPushButton*>(QStringLiteral("boutonAttributions"))->click();
    laisserReposer();
    const QImage fond = superposer(cadre.fenetre.grab().toImage(), dialog);
    auto* attributions = fenetreDebug->findChild<QDialog*>(QStringLiteral("dialogAttributions"));
    if (!attributions)
        return fond;
    // The attributions beside the window, not over it.
    const QImage image = attributions->grab().toImage();
    QImage planche(fond.width() + image.width() + 20, std::max(fond.height(), image.height()), QImage::Format_ARGB32);
    planche.fill(QColor(0x9E, 0x9E, 0x9E));
    QPainter peintre(&planche);
    peintre.drawImage(0, 0, fond);
    peintre.drawImage(fond.width() + 10, 20, image);
    return planche;
}

QImage dessinerSignalerBug(ApplicationQuorbelin& racine)
{
    messagesExemple();
    FenetreAvecBarre cadre(racine);
    DialogSignalerBug dialog(obtenirInstance<ServiceDebug>(), &cadre.fenetre);
    dialog.show();
    dialog.findChild<QPlainTextEdit*>(QStringLiteral("descriptionBug"))
        ->setPlainText(QStringLiteral("Après l'import du fichier de 1 250 produits, la grille reste vide et le bouton "
                                      "« Synchroniser » ne répond plus."));
    dialog.findChild<QCheckBox*>(QStringLiteral("caseInclureMessages"))->setChecked(true);
    dialog.adjustSize();
    laisserReposer();
    return superposer(cadre.fenetre.grab().toImage(), dialog.grab().toImage());
}

QCoro::Task<> executerSqlCapture(std::shared_ptr<BaseSqlite> base, QString sql, QVariantList valeurs)
{
    co_await base->executer(std::move(sql), std::move(valeurs));
}

// Categories and products of the local store, with long names, for the search hits.
QString remplirCatalogueRecherche()
{
    try {
        const auto worker = obtenirInstance<WorkerSqlite>();
        const auto base = worker->database();
        const QStringList categories{QStringLiteral("Tasses et mugs"),
                                     QStringLiteral("Tasses à thé en porcelaine fine décorées à la main, collection d'hiver")};
        const QString sqlCategorie = QStringLiteral(
            "INSERT OR REPLACE INTO ps_category (id_category, id_parent, date_add, date_upd) VALUES (?, 2, '2025-01-01', '2025-01-01')");
        const QString sqlNomCategorie = QStringLiteral(
            "INSERT OR REPLACE INTO ps_category_lang (id_category, id_shop, id_lang, name, link_rewrite) VALUES (?, 1, 1, ?, 'c')");
        for (int i = 0; i < categories.size(); ++i) {
            static_cast<void>(executer(executerSqlCapture(base, sqlCategorie, {20 + i})));
            static_cast<void>(executer(executerSqlCapture(base, sqlNomCategorie, {20 + i, categories.at(i)})));
        }
        QList<Produit> produits;
        const QStringList noms{QStringLiteral("Tasse expresso"), QStringLiteral("Tasse à café « Matin calme » en grès émaillé, "
                                                                                  "lot de six avec soucoupes assorties"),
                               QStringLiteral("Tasse sans référence"), QStringLiteral("Tasse déjeuner XXL")};
        for (int i = 0; i < noms.size(); ++i) {
            Produit p;
            p.idProduit = 100 + i;
            p.nom = noms.at(i);
            p.reference = i == 2 ? QString() : QStringLiteral("TAS-%1").arg(100 + i);
            p.prix = 9.5;
            p.idCategorieDefaut = 20 + (i % 2);
            p.idCategories = {*p.idCategorieDefaut};
            p.dateCreation = DateHeure::local(2025, 1, 1);
            p.langues = {ProduitLangue{.idProduit = p.idProduit, .idLangue = 1, .nom = p.nom}};
            produits.append(p);
        }
        const auto produitsLocaux = std::make_shared<WorkerProduitSqlite>(base, obtenirInstance<ServiceDebug>());
        QString erreur = executer(produitsLocaux->sauvegarderProduits(produits));
        if (erreur.isEmpty())
            erreur = executer(executerSqlCapture(
                base, QStringLiteral("INSERT OR REPLACE INTO ps_image (id_image, id_product, position, cover) VALUES (900, 100, 1, 1)"),
                {}));
        return erreur;
    } catch (...) {
        return texteErreur(std::current_exception());
    }
}

QImage dessinerRecherche(ApplicationQuorbelin& racine)
{
    const QString erreur = remplirCatalogueRecherche();
    if (!erreur.isEmpty())
        echouer(QStringLiteral("catalogue local: ") + erreur);
    FenetreAvecBarre cadre(racine);
    ChampRechercheGlobale* champ = cadre.barre->champRecherche();
    champ->champTexte()->setFocus();
    QTest::keyClicks(champ->champTexte(), QStringLiteral("tasse"));
    QTest::keyClick(champ->champTexte(), Qt::Key_Return);
    QTest::qWaitFor([&] { return champ->panneauResultats() != nullptr; }, 5000);
    QTest::keyClick(champ->champTexte(), Qt::Key_Down);
    QTest::keyClick(champ->champTexte(), Qt::Key_Down);
    QTest::keyClick(champ->champTexte(), Qt::Key_Down);
    laisserReposer();
    const QImage resultats = cadre.fenetre.grab().toImage();
    QTest::keyClick(champ->champTexte(), Qt::Key_Escape);
    champ->boutonOptions()->click();
    laisserReposer();
    const QImage options = cadre.fenetre.grab(QRect(0, 240, cadre.fenetre.width(), cadre.fenetre.height() - 240)).toImage();
    QImage planche(resultats.width(), resultats.height() + options.height(), QImage::Format_ARGB32);
    planche.fill(Qt::white);
    QPainter peintre(&planche);
    peintre.drawImage(0, 0, resultats);
    peintre.drawImage(0, resultats.height(), options);
    return planche;
}

int capturer(const Demande& demande)
{
    if (!Traductions::languesSupportees().contains(demande.langue)) {
        echouer(QStringLiteral("langue inconnue: ") + demande.langue);
        return 1;
    }
    std::unique_ptr<ApplicationQuorbelin> racine;
    QString erreur = executer(demarrer(&racine, demande.langue));
    if (!erreur.isEmpty()) {
        echouer(QStringLiteral("démarrage: ") + erreur);
        return 1;
    }
    // The initialisation screen hands over to the home window once the local database is open.
    if (!QTest::qWaitFor([&] { return racine->findChild<InitialisationScreen*>() == nullptr; }, 30000)) {
        echouer(QStringLiteral("l'écran d'initialisation reste affiché"));
        return 1;
    }

    tests::DoubleEnFil double_([](tests::DoubleBoutique& boutique) {
        for (const tests::DescriptionRessource& ressource : tests::ressourcesReference())
            boutique.ajouterRessource(ressource);
        boutique.ajouterRessource(tests::ressourceCategories());
        boutique.chargerFixture(QStringLiteral("reference.json"));
        for (qint64 id = 1; id <= 2; ++id)
            boutique.ajouterElement(QStringLiteral("categories"), Ligne{{QStringLiteral("id"), id}});
    });
    Serveur profil;
    double_.dans([&] { profil = double_.boutique().serveurWebservice(QStringLiteral("capture")); });
    profil.nom = QStringLiteral("Boutique de démonstration");
    erreur = executer(connecter(profil));
    if (!erreur.isEmpty()) {
        echouer(QStringLiteral("connexion: ") + erreur);
        return 1;
    }
    laisserReposer();

    QImage image;
    if (demande.ecran == QLatin1String("accueil")) {
        image = racine->grab().toImage();
    } else if (demande.ecran == QLatin1String("elements")) {
        image = dessinerElements();
    } else if (demande.ecran == QLatin1String("serveurs")) {
        image = dessinerServeurs(*racine, profil);
    } else if (demande.ecran == QLatin1String("debug")) {
        image = dessinerDebug(*racine);
    } else if (demande.ecran == QLatin1String("signaler_bug")) {
        image = dessinerSignalerBug(*racine);
    } else if (demande.ecran == QLatin1String("recherche")) {
        image = dessinerRecherche(*racine);
    } else {
        echouer(QStringLiteral("écran inconnu: ") + demande.ecran
                + QStringLiteral(" (accueil, elements, serveurs, debug, signaler_bug, recherche)"));
        return 1;
    }
    const bool ecrit = image.save(demande.sortie, "PNG");
    racine.reset();
    LocalisateurServices::instance().reinitialiser();
    if (!ecrit) {
        echouer(QStringLiteral("écriture impossible: ") + demande.sortie);
        return 1;
    }
    return 0;
}

} // namespace capture_ecran

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorbelin"));
    QApplication::setOrganizationName(QStringLiteral("Quorbelin"));
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 4) {
        capture_ecran::echouer(QStringLiteral("usage: capture_ecran <écran> <fr|en|es> <sortie.png>"));
        return 1;
    }
    return capture_ecran::capturer({arguments.at(1), arguments.at(2), arguments.at(3)});
}
