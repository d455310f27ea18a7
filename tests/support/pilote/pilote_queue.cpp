// A test-only driver of the change queue in a process of its own, so that tests can kill it
// (SIGKILL) at any moment and start it again on the same local database:
//
//     pilote_queue <folder> <shop web-service address> <key> <first value> <count> <period ms> <grouping ms> [manuel]
//     pilote_queue <folder> mysql <database> <first value> <count> <period ms> <grouping ms> [manuel]
//
// It opens the local database of <folder>, saves (or refreshes) a current, connected profile on
// that shop with every operation through the web service (or on that database of the MariaDB
// test server, reached as the QUORBELIN_MYSQL_* variables say, with every operation through the
// database), runs both start-up phases, then journals <count> product edits through the
// product service, with the increasing values <first value>, <first value> + 1, ..., each
// value changing the product and field that modifications_pilote.h gives it, and prints
// "journalise <value>" after each; after every seventh value the products of category 2 are
// read from the shop again. It then lets the queue run, and prints "vide" and ends with
// code 0 once no entry is waiting or being sent (an entry whose attempts are used up is
// retried once first).
//
// With "manuel", nothing is retried on its own: once the edits are journalled the queue runs
// for five periods, the driver prints "en_suspens <id> <status> <attempts>" for each entry not
// yet settled, then "attente", and reads commands on its standard input: "relancer <id>"
// retries that entry (printing "relance <id> <true|false>"), "vider" goes on to the end above.
// Any failure ends it with code 1 and the error on the standard error.
#include "application.h"
#include "config/exceptions.h"
#include "config/injection_dependances.h"
#include "donnees/workers/sqlite/worker_journal_sqlite.h"
#include "donnees/workers/sqlite/worker_produit_sqlite.h"
#include "donnees/workers/sqlite/worker_sqlite.h"
#include "entites/journal_modification.h"
#include "entites/produit.h"
#include "entites/serveur.h"
#include "modifications_pilote.h"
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
#include <iostream>
#include <string>

namespace pilote_queue {

struct Arguments {
    QString dossier;
    QString urlApi;
    QString cleApi;
    QString baseMysql; // set: the shop is reached through this database
    qint64 premiereValeur = 0;
    qint64 nombre = 0;
    DelaisQueueModifications delais;
    bool manuel = false;
};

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

// The edited products in the local store, once.
QCoro::Task<> produitsLocaux()
{
    const auto produits = obtenirInstance<WorkerProduitSqlite>();
    QList<Produit> absents;
    for (const qint64 id : produitsPilote()) {
        const std::optional<Produit> existant = co_await produits->lireProduitParId(id);
        if (existant)
            continue;
        Produit p;
        p.idProduit = id;
        p.nom = QStringLiteral("Tasse ") + QString::number(id);
        p.prix = 10;
        p.prixAchat = 5;
        p.active = true;
        p.idCategorieDefaut = 2;
        p.idCategories = {2};
        p.shopIds = {1};
        p.langues = {ProduitLangue{.idProduit = id,
                                   .idLangue = languePilote,
                                   .nom = p.nom,
                                   .urlReecrite = QStringLiteral("tasse-") + QString::number(id),
                                   .metaTitre = QStringLiteral("0")}};
        absents.append(p);
    }
    if (!absents.isEmpty())
        co_await produits->sauvegarderProduits(absents);
}

QCoro::Task<QList<JournalModification>> entreesNonRegleesPilote()
{
    const QList<StatutSynchronisation> statuts{StatutSynchronisation::enAttente, StatutSynchronisation::enCours,
                                               StatutSynchronisation::echec};
    const QList<JournalModification> entrees = co_await obtenirInstance<WorkerJournalSqlite>()->lireModificationsParStatut(statuts);
    co_return entrees;
}

// True once nothing is left to send. Unless `relancees` is null, an entry whose attempts are
// used up (sent at several process ends) is retried once, as a user does from the waiting list.
QCoro::Task<bool> journalVide(QSet<qint64>* relancees)
{
    const QList<JournalModification> restantes = co_await entreesNonRegleesPilote();
    bool vide = true;
    for (const JournalModification& entree : restantes) {
        const bool epuisee = entree.statut != StatutSynchronisation::enCours && entree.nombreTentatives >= 3;
        if (relancees && epuisee && entree.id && !relancees->contains(*entree.id)) {
            relancees->insert(*entree.id);
            co_await obtenirInstance<GestionnaireQueueModifications>()->retryModification(*entree.id);
            vide = false;
        } else if (entree.statut != StatutSynchronisation::echec) {
            vide = false;
        }
    }
    co_return vide;
}

QCoro::Task<> patienterPilote(std::chrono::milliseconds delai)
{
    QTimer minuterie;
    minuterie.setSingleShot(true);
    minuterie.start(delai);
    co_await minuterie;
}

// The queue runs meanwhile: what it does by itself is over once this prints "attente".
QCoro::Task<> executerCommandes(Arguments arguments)
{
    co_await patienterPilote(5 * arguments.delais.periode);
    const QList<JournalModification> restantes = co_await entreesNonRegleesPilote();
    for (const JournalModification& entree : restantes)
        ecrireLigne(QStringLiteral("en_suspens %1 %2 %3")
                        .arg(entree.id.value_or(0))
                        .arg(nomValeur(entree.statut))
                        .arg(entree.nombreTentatives));
    ecrireLigne(QStringLiteral("attente"));
    std::string ligne;
    while (std::getline(std::cin, ligne)) {
        const QStringList mots = QString::fromStdString(ligne).split(u' ', Qt::SkipEmptyParts);
        if (mots.size() == 2 && mots.at(0) == QLatin1String("relancer")) {
            const qint64 id = mots.at(1).toLongLong();
            const bool relancee = co_await obtenirInstance<GestionnaireQueueModifications>()->retryModification(id);
            ecrireLigne(QStringLiteral("relance %1 %2").arg(id).arg(relancee ? QStringLiteral("true") : QStringLiteral("false")));
        } else if (mots.value(0) == QLatin1String("vider")) {
            break;
        } else {
            throw ErreurSimple(QStringLiteral("unknown command: ") + QString::fromStdString(ligne));
        }
    }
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
    co_await produitsLocaux();
    // The queue runs from now on, as in the application.
    obtenirInstance<GestionnaireQueueModifications>();

    const auto service = obtenirInstance<ServiceProduits>();
    for (qint64 i = 0; i < arguments.nombre; ++i) {
        const qint64 valeur = arguments.premiereValeur + i;
        const ModificationPilote modification = modificationPilote(valeur);
        const QString nouvelle = QString::number(valeur);
        co_await service->modifierProduitParChamp(modification.champ, modification.idProduit, nouvelle, std::nullopt,
                                                  std::nullopt, modification.idLangue);
        ecrireLigne(QStringLiteral("journalise ") + nouvelle);
        // Now and then the products are read from the shop again, as a screen does: the rows
        // saved then must not bring an older value back, neither on screen nor to the shop.
        if (valeur % 7 == 0) {
            const QList<qint64> categorie{2};
            if (arguments.baseMysql.isEmpty())
                co_await service->recupererProduitsAPI(std::nullopt, std::nullopt, categorie);
            else
                co_await service->recupererProduitsBDD(ServiceProduits::optionsCompletes(), std::nullopt, categorie);
        }
    }
    if (arguments.manuel)
        co_await executerCommandes(arguments);
    QSet<qint64> relancees;
    for (;;) {
        const bool vide = co_await journalVide(arguments.manuel ? nullptr : &relancees);
        if (vide)
            break;
        co_await patienterPilote(std::chrono::milliseconds(50));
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
    if (valeurs.size() != 8 && !(valeurs.size() == 9 && valeurs.at(8) == QLatin1String("manuel"))) {
        std::fprintf(stderr, "pilote_queue <dossier> <url> <cle> | mysql <base> <premiere valeur> <nombre> <periode ms> "
                             "<regroupement ms> [manuel]\n");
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
    arguments.manuel = valeurs.size() == 9;
    QTimer::singleShot(0, &application, [arguments] { pilote_queue::lancer(arguments); });
    const int code = QCoreApplication::exec();
    // As the program ends: a queue pass still waiting ends before the services go.
    terminerTachesEnAttente();
    // Every service goes while the application object, which their database needs, still exists.
    LocalisateurServices::instance().reinitialiser();
    return code;
}
