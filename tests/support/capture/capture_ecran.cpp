// Draws one screen of the application as a PNG, for a person to look at:
//
//     capture_ecran <screen> <fr|en|es> <out.png>
//
// It starts the application as the program does, in the interface language asked (on the HOME
// it is given, the credential store in memory since no keyring runs here), serves the shop
// double in a thread of its own, saves and connects its web-service profile through the server
// manager, opens the screen and writes it once idle. Screens: "accueil" (the home window),
// "elements" (the empty-state panels and one snackbar of each kind), "serveurs" (the servers
// page), "grille" (a data grid with change marks, frozen columns, switches and its column menu
// open). Ends with 1 and the reason on the standard error when anything fails.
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
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/grille/marques_cellules.h"
#include "presentation/widgets/grille/modele_grille.h"
#include "presentation/widgets/grille/toggle_booleen.h"
#include "presentation/theme_application.h"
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
#include <QHBoxLayout>
#include <QImage>
#include <QHeaderView>
#include <QMainWindow>
#include <QVBoxLayout>
#include <QMenu>
#include <QTableView>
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

// A products grid: the first column frozen at the start, the switches frozen at the end (one
// armed), a pending price, a failed name and a failed price edited again; the column menu of
// the price open over it.
QImage dessinerGrille()
{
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
    marques->appliquerListe({entree(2, QStringLiteral("price"), StatutSynchronisation::enAttente),
                             entree(3, QStringLiteral("name"), StatutSynchronisation::echec),
                             entree(5, QStringLiteral("price"), StatutSynchronisation::echec),
                             entree(5, QStringLiteral("price"), StatutSynchronisation::enAttente)});
    const auto cle = [](const QString& champ) {
        return [champ](const LigneGrille& l) {
            return HelperScreen::genererCleCellule(TypeEntite::produit, l.value(QStringLiteral("id")).toLongLong(), champ);
        };
    };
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
    colonnes.first().figee = PositionFigee::debut;
    colonnes.last().figee = PositionFigee::fin;
    GrilleDonnees* grille = HelperScreen::construireDataGridComplet(true, colonnes, 1, lignes, {});
    colonne->addWidget(grille);
    fenetre.setCentralWidget(page);
    fenetre.resize(820, 480);
    fenetre.show();
    armee->definir(HelperScreen::genererCleCellule(TypeEntite::produit, 1, QStringLiteral("active")));
    grille->definirCelluleCourante(3, 2);
    laisserReposer();

    QHeaderView* entete = grille->vuePrincipale()->horizontalHeader();
    const int prix = grille->modele()->indiceColonne(QStringLiteral("price"));
    const QPoint ancre = entete->mapToGlobal(QPoint(entete->sectionViewportPosition(prix) + 20, entete->height()));
    demarrerDetache(HelperScreen::afficherMenuContextuelHeader(page, ancre, true, QStringLiteral("price"), {}, {}, grille));
    laisserReposer();
    QImage image = fenetre.grab().toImage();
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        QPainter peintre(&image);
        peintre.drawImage(fenetre.mapFromGlobal(menu->pos()), menu->grab().toImage());
        peintre.end();
        menu->close();
        laisserReposer();
    }
    return image;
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
    } else if (demande.ecran == QLatin1String("grille")) {
        image = dessinerGrille();
    } else {
        echouer(QStringLiteral("écran inconnu: ") + demande.ecran +
                QStringLiteral(" (accueil, elements, serveurs, grille)"));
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
