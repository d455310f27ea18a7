// A test-only driver of the change queue in a process of its own, so that tests can kill it
// (SIGKILL) at any moment and start it again on the same local database:
//
//     pilote_queue <folder> <shop web-service address> <key> <first value> <count> <period ms> <grouping ms>
//     pilote_queue <folder> mysql <database> <first value> <count> <period ms> <grouping ms>
//
// It opens the local database of <folder>, saves (or refreshes) a current, connected profile on
// that shop with every operation through the web service (or on that database of the MariaDB
// test server, reached as the QUORBELIN_MYSQL_* variables say, with every operation through the
// database), runs both start-up phases, then
// journals <count> price edits of product 7 through the product service, with the increasing
// values <first value>, <first value> + 1, ..., printing "journalise <value>" after each. It then
// lets the queue run, and prints "vide" and ends with code 0 once no entry is waiting or being
// sent (an entry whose attempts are used up is retried once first). Any failure ends it with
// code 1 and the error on the standard error.
#include "config/exceptions.h"
#include "config/injection_dependances.h"
#include "donnees/workers/worker_journal_sqlite.h"
#include "donnees/workers/worker_produit_sqlite.h"
#include "donnees/workers/worker_sqlite.h"
#include "entites/journal_modification.h"
#include "entites/produit.h"
#include "entites/serveur.h"
#include "plateforme/coffre_identifiants_memoire.h"
#include "plateforme/localisateur_services.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/core/gestionnaire_queue_modifications.h"
#include "services/data_management/service_produits.h"
#include "services/utils/service_debug.h"
#include "services/utils/service_journal.h"

#include <QCoreApplication>
#include <QDir>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QCoro/QCoroTimer>
#include <chrono>
#include <cstdio>

namespace pilote_queue {

struct Arguments {
    QString dossier;
    QString urlApi;
    QString cleApi;
    QString baseMysql; // set: the shop is reached through this database
    qint64 premiereValeur = 0;
    qint64 nombre = 0;
    DelaisQueueModifications delais;
};

constexpr qint64 idProduitPilote = 7;

void ecrireLigne(const QString& ligne)
{
    std::printf("%s\n", ligne.toUtf8().constData());
    std::fflush(stdout);
}

// The local store and the queue on this folder and with these delays, before the second phase.
void remplacerEnregistrements(const Arguments& arguments)
{
    auto& localisateur = LocalisateurServices::instance();
    auto worker = std::make_shared<WorkerSqlite>(obtenirInstance<ServiceDebug>(), std::make_shared<CoffreIdentifiantsMemoire>());
    worker->definirCheminBaseDonnees(QDir(arguments.dossier).filePath(QStringLiteral("Quorbelin-DATA.db")));
    localisateur.desenregistrer<WorkerSqlite>();
    localisateur.enregistrerSingleton<WorkerSqlite>(worker);
    const DelaisQueueModifications delais = arguments.delais;
    localisateur.desenregistrer<GestionnaireQueueModifications>();
    localisateur.enregistrerSingletonParesseux<GestionnaireQueueModifications>(
        [delais] {
            return std::make_shared<GestionnaireQueueModifications>(
                obtenirInstance<ServiceDebug>(), obtenirInstance<WorkerJournalSqlite>(), obtenirInstance<ServiceJournal>(),
                delais);
        },
        [](GestionnaireQueueModifications& queue) { queue.dispose(); });
}

// The credential store lives in this process only: the profile is saved again at each start.
QCoro::Task<> enregistrerProfil(Arguments arguments)
{
    const auto worker = obtenirInstance<WorkerSqlite>();
    Serveur s;
    s.identifiant = QStringLiteral("pilote");
    s.nom = QStringLiteral("Boutique pilote");
    if (arguments.baseMysql.isEmpty()) {
        s.urlApi = arguments.urlApi;
        s.cleApi = arguments.cleApi;
        s.modeConnexion = ModeConnexion::apiSeul;
    } else {
        s.adresse = QStringLiteral("127.0.0.1");
        s.portMysql = qEnvironmentVariable("QUORBELIN_MYSQL_PORT").toLongLong();
        s.nomBaseDonnees = arguments.baseMysql;
        s.utilisateurMysql = qEnvironmentVariable("QUORBELIN_MYSQL_UTILISATEUR");
        s.motDePasseMysql = qEnvironmentVariable("QUORBELIN_MYSQL_MOT_DE_PASSE");
        s.modeConnexion = ModeConnexion::bddSeul;
    }
    s.estActuel = true;
    s.etatConnexion = EtatConnexion::connecte;
    co_await worker->insererServeur(s);
    co_await worker->definirServeurActuel(s.identifiant);
}

QCoro::Task<> produitLocal()
{
    const auto produits = obtenirInstance<WorkerProduitSqlite>();
    const std::optional<Produit> existant = co_await produits->lireProduitParId(idProduitPilote);
    if (existant)
        co_return;
    Produit p;
    p.idProduit = idProduitPilote;
    p.nom = QStringLiteral("Tasse");
    p.prix = 10;
    p.active = true;
    p.idCategorieDefaut = 2;
    p.idCategories = {2};
    p.shopIds = {1};
    p.langues = {ProduitLangue{.idProduit = idProduitPilote, .idLangue = 1, .nom = QStringLiteral("Tasse")}};
    const QList<Produit> liste{p};
    co_await produits->sauvegarderProduits(liste);
}

// True once nothing is left to send. An entry whose attempts are used up (sent at several
// process ends) is retried once, as a user does from the waiting list.
QCoro::Task<bool> journalVide(QSet<qint64>* relancees)
{
    const QList<StatutSynchronisation> statuts{StatutSynchronisation::enAttente, StatutSynchronisation::enCours,
                                               StatutSynchronisation::echec};
    const QList<JournalModification> restantes = co_await obtenirInstance<WorkerJournalSqlite>()->lireModificationsParStatut(statuts);
    bool vide = true;
    for (const JournalModification& entree : restantes) {
        const bool epuisee = entree.statut != StatutSynchronisation::enCours && entree.nombreTentatives >= 3;
        if (epuisee && entree.id && !relancees->contains(*entree.id)) {
            relancees->insert(*entree.id);
            co_await obtenirInstance<GestionnaireQueueModifications>()->retryModification(*entree.id);
            vide = false;
        } else if (entree.statut != StatutSynchronisation::echec) {
            vide = false;
        }
    }
    co_return vide;
}

QCoro::Task<> executer(Arguments arguments)
{
    co_await configurerInjectionDependances();
    remplacerEnregistrements(arguments);
    co_await obtenirInstance<WorkerSqlite>()->initialiserBaseSQLite();
    co_await enregistrerProfil(arguments);
    co_await initialiserServices();
    const auto methodes = obtenirInstance<GestionnaireConfigurationMethodes>();
    if (arguments.baseMysql.isEmpty())
        co_await methodes->configurerApiPourTout();
    else
        co_await methodes->configurerBddPourTout();
    co_await produitLocal();
    // The queue runs from now on, as in the application.
    obtenirInstance<GestionnaireQueueModifications>();

    const auto service = obtenirInstance<ServiceProduits>();
    for (qint64 i = 0; i < arguments.nombre; ++i) {
        const qint64 valeur = arguments.premiereValeur + i;
        const QString nouvelle = QString::number(valeur);
        const QString ancienne = QString::number(valeur - 1);
        co_await service->modifierProduitParChamp(QStringLiteral("price"), idProduitPilote, nouvelle, ancienne);
        ecrireLigne(QStringLiteral("journalise ") + nouvelle);
    }
    QTimer minuterie;
    QSet<qint64> relancees;
    for (;;) {
        const bool vide = co_await journalVide(&relancees);
        if (vide)
            break;
        minuterie.start(std::chrono::milliseconds(50));
        co_await minuterie;
    }
    ecrireLigne(QStringLiteral("vide"));
}

QCoro::Task<> lancer(Arguments arguments)
{
    int code = 0;
    try {
        co_await executer(std::move(arguments));
    } catch (const std::exception& erreur) {
        std::fprintf(stderr, "pilote_queue: %s\n", texteErreur(erreur).toUtf8().constData());
        code = 1;
    }
    QCoreApplication::exit(code);
}

} // namespace pilote_queue

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList valeurs = QCoreApplication::arguments();
    if (valeurs.size() != 8) {
        std::fprintf(stderr, "pilote_queue <dossier> <url> <cle> | mysql <base> <premiere valeur> <nombre> <periode ms> <regroupement ms>\n");
        return 2;
    }
    pilote_queue::Arguments arguments;
    arguments.dossier = valeurs.at(1);
    if (valeurs.at(2) == QLatin1String("mysql")) {
        arguments.baseMysql = valeurs.at(3);
    } else {
        arguments.urlApi = valeurs.at(2);
        arguments.cleApi = valeurs.at(3);
    }
    arguments.premiereValeur = valeurs.at(4).toLongLong();
    arguments.nombre = valeurs.at(5).toLongLong();
    arguments.delais.periode = std::chrono::milliseconds(valeurs.at(6).toLongLong());
    arguments.delais.regroupement = std::chrono::milliseconds(valeurs.at(7).toLongLong());
    QTimer::singleShot(0, &application, [arguments] { pilote_queue::lancer(arguments); });
    const int code = QCoreApplication::exec();
    // Every service goes while the application object, which their database needs, still exists.
    LocalisateurServices::instance().reinitialiser();
    return code;
}
