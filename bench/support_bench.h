#pragma once
// What every benchmark of ours shares: waiting for a task without a test framework, the run's
// options, a database of its own, the application's services on it, the comparison of our layer
// with a raw C API (sqlite3, unless the comparison names another), and the program of a cache
// read benchmark.
// Both sides run the same number of times, each after one untimed warm-up run, in alternating
// order; the ratio is that of the median times. Each run gives a checksum of what it read: the
// program fails when the checksums differ, since the sides did not read the same rows.
#include "donnees/workers/sqlite/worker_boutique_sqlite.h"
#include "donnees/workers/sqlite/worker_image_type_sqlite.h"
#include "donnees/workers/sqlite/worker_langue_sqlite.h"
#include "donnees/workers/sqlite/worker_produit_sqlite.h"
#include "donnees/workers/sqlite/worker_sqlite.h"
#include "donnees/workers/sqlite/worker_taxe_sqlite.h"
#include "plateforme/allocation_memoire.h"
#include "plateforme/coffre_identifiants_memoire.h"
#include "plateforme/localisateur_services.h"
#include "services/core/contexte_serveur_api_services.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/core/gestionnaire_connexion_mysql.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/core/travaux_connexion_serveur.h"
#include "services/utils/service_debug.h"
#include "services/utils/service_shop_tables.h"
#include "services/utils/service_test_connexion.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace bench {

template <typename T>
QCoro::Task<> envelopper(QCoro::Task<T> tache, std::optional<T>* resultat, std::exception_ptr* erreur,
                         QEventLoop* boucle)
{
    try {
        resultat->emplace(co_await std::move(tache));
    } catch (...) {
        *erreur = std::current_exception();
    }
    boucle->quit();
}

inline QCoro::Task<bool> sansValeur(QCoro::Task<> tache)
{
    co_await std::move(tache);
    co_return true;
}

// Runs the event loop until the task ends; rethrows its error.
template <typename T>
T attendre(QCoro::Task<T> tache)
{
    std::optional<T> resultat;
    std::exception_ptr erreur;
    QEventLoop boucle;
    auto enveloppe = envelopper<T>(std::move(tache), &resultat, &erreur, &boucle);
    if (!resultat && !erreur)
        boucle.exec();
    if (erreur)
        std::rethrow_exception(erreur);
    return std::move(*resultat);
}

inline void attendre(QCoro::Task<> tache)
{
    attendre(sansValeur(std::move(tache)));
}

// "--petit": the brief run of the test suite (a small data set, one timed run per side); by
// default the full size, measured in a Release build.
struct Options {
    bool petit = false;
    int repetitions = 15;

    // Takes our own options out of the arguments before Google Benchmark reads them.
    static Options lire(int& argc, char** argv)
    {
        Options o;
        int ecrit = 1;
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "--petit") == 0)
                o.petit = true;
            else
                argv[ecrit++] = argv[i];
        }
        argc = ecrit;
        if (o.petit)
            o.repetitions = 1;
        return o;
    }
};

// A local database of its own, opened by WorkerSqlite, and the same file on the raw C API (read
// only). Closed when it ends: a benchmark ends it before the application object.
struct BaseEssai {
    QTemporaryDir dossier;
    std::shared_ptr<ServiceDebug> debug = std::make_shared<ServiceDebug>(nullptr);
    std::unique_ptr<WorkerSqlite> worker;
    std::shared_ptr<BaseSqlite> base;
    sqlite3* brute = nullptr;

    BaseEssai()
    {
        worker = std::make_unique<WorkerSqlite>(debug, std::make_shared<CoffreIdentifiantsMemoire>());
        worker->definirCheminBaseDonnees(dossier.filePath(QStringLiteral("essai.db")));
        attendre(worker->initialiserBaseSQLite());
        base = worker->database();
    }

    // The raw connection, once the data is written.
    sqlite3* ouvrirBrute()
    {
        const QByteArray chemin = dossier.filePath(QStringLiteral("essai.db")).toUtf8();
        if (sqlite3_open_v2(chemin.constData(), &brute, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open the database file");
        return brute;
    }

    ~BaseEssai()
    {
        sqlite3_close(brute);
        base->fermer();
    }
};

// The application's services on a fresh local database, registered as the wiring does, up to
// the product cache; a benchmark registers what else it needs, then connects.
struct ApplicationBench {
    BaseEssai base;
    std::shared_ptr<WorkerSqlite> worker;
    std::shared_ptr<GestionnaireServeurs> serveurs;
    std::shared_ptr<GestionnaireConfigurationMethodes> methodes;
    std::shared_ptr<GestionnaireConfiguration> configuration;
    std::shared_ptr<WorkerProduitSqlite> produits;

    ApplicationBench()
    {
        auto& localisateur = LocalisateurServices::instance();
        worker = std::shared_ptr<WorkerSqlite>(base.worker.get(), [](WorkerSqlite*) {});
        const std::shared_ptr<BaseSqlite> b = base.base;
        const auto testConnexion = std::make_shared<ServiceTestConnexion>(base.debug);
        serveurs = std::make_shared<GestionnaireServeurs>(worker, base.debug, testConnexion);
        methodes = std::make_shared<GestionnaireConfigurationMethodes>(base.debug, worker);
        configuration = std::make_shared<GestionnaireConfiguration>(
            base.debug, std::make_shared<WorkerImageTypeSqlite>(b), std::make_shared<WorkerLangueSqlite>(b),
            std::make_shared<WorkerTaxeSqlite>(b), std::make_shared<WorkerBoutiqueSqlite>(b), worker);
        GestionnaireServeurs* gestionnaire = serveurs.get();
        const auto mysql = std::make_shared<GestionnaireConnexionMysql>(
            base.debug, [gestionnaire] { return gestionnaire->lireServeurActuel(); });
        localisateur.enregistrerSingleton<ServiceDebug>(base.debug);
        localisateur.enregistrerSingleton<WorkerSqlite>(worker);
        localisateur.enregistrerSingleton<ServiceTestConnexion>(testConnexion);
        enregistrerTravauxConnexion(*serveurs, base.debug);
        localisateur.enregistrerSingleton<GestionnaireServeurs>(serveurs);
        ContexteServeurApiServices::enregistrer();
        localisateur.enregistrerSingleton<GestionnaireConfigurationMethodes>(methodes);
        localisateur.enregistrerSingleton<GestionnaireConfiguration>(configuration);
        localisateur.enregistrerSingleton<GestionnaireConnexionMysql>(mysql);
        localisateur.enregistrerSingleton<ServiceShopTables>(std::make_shared<ServiceShopTables>());
        produits = std::make_shared<WorkerProduitSqlite>(b, base.debug);
        localisateur.enregistrerSingleton<WorkerProduitSqlite>(produits);
    }

    ApplicationBench(const ApplicationBench&) = delete;
    ApplicationBench& operator=(const ApplicationBench&) = delete;

    ~ApplicationBench() { LocalisateurServices::instance().reinitialiser(); }

    // The server becomes the current, connected one, every operation through the web service.
    void connecter(Serveur serveur)
    {
        serveur.estActuel = true;
        serveur.etatConnexion = EtatConnexion::connecte;
        attendre(worker->insererServeur(serveur));
        attendre(worker->definirServeurActuel(serveur.identifiant));
        attendre(methodes->configurerApiPourTout());
    }
};

// "?,?,?" for n values.
inline QString marqueursBruts(size_t n)
{
    QString s;
    for (size_t i = 0; i < n; ++i)
        s += i ? QStringLiteral(",?") : QStringLiteral("?");
    return s;
}

// Runs one statement on the raw C API: binds the integers in order, steps every row, reads every
// column (texts as bytes, no conversion) and hands each row to `ligne`.
inline void executerBrut(sqlite3* db, const QString& sql, const std::vector<sqlite3_int64>& valeurs,
                         const std::function<void(sqlite3_stmt*)>& ligne)
{
    const QByteArray texte = sql.toUtf8();
    sqlite3_stmt* instruction = nullptr;
    if (sqlite3_prepare_v2(db, texte.constData(), static_cast<int>(texte.size()), &instruction, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    int indice = 1;
    for (sqlite3_int64 v : valeurs)
        sqlite3_bind_int64(instruction, indice++, v);
    const int colonnes = sqlite3_column_count(instruction);
    long long lu = 0;
    while (sqlite3_step(instruction) == SQLITE_ROW) {
        for (int c = 0; c < colonnes; ++c) {
            switch (sqlite3_column_type(instruction, c)) {
            case SQLITE_INTEGER:
                lu += sqlite3_column_int64(instruction, c);
                break;
            case SQLITE_FLOAT:
                lu += static_cast<long long>(sqlite3_column_double(instruction, c));
                break;
            case SQLITE_TEXT:
                lu += sqlite3_column_bytes(instruction, c) + sqlite3_column_text(instruction, c)[0];
                break;
            default:
                break;
            }
        }
        ligne(instruction);
    }
    benchmark::DoNotOptimize(lu);
    sqlite3_finalize(instruction);
}

// Both sides of a comparison: the time of every run, in seconds, and the checksum of what each
// side read.
struct Comparaison {
    std::string nomBrut = "sqlite3"; // the raw side, in the counters and the printed figures
    std::vector<double> notre;
    std::vector<double> brut;
    std::optional<long long> sommeNotre;
    std::optional<long long> sommeBrut;
    bool constante = true; // every run of a side read what its first run read
};

inline double mediane(std::vector<double> temps)
{
    std::sort(temps.begin(), temps.end());
    const size_t n = temps.size();
    return n % 2 ? temps[n / 2] : (temps[n / 2 - 1] + temps[n / 2]) / 2;
}

// Registers the comparison of our layer (`notre`) with the raw API (`brut`), each returning the
// checksum of what it read. One untimed run of each side first, then `repetitions` rounds of one
// timed run of each side, the order alternating from round to round, so that both sides meet
// the same load of a shared machine. `preparer`, when given, runs untimed before each run of
// our side (a fresh cache, for instance).
inline void comparer(const std::string& nom, int repetitions, Comparaison* c, std::function<long long()> notre,
                     std::function<long long()> brut, std::function<void()> preparer = {})
{
    benchmark::RegisterBenchmark(nom.c_str(), [c, notre, brut, preparer](benchmark::State& etat) {
        if (preparer)
            preparer();
        c->sommeNotre = notre();
        c->sommeBrut = brut();
        auto mesurer = [c, preparer](const std::function<long long()>& lecture, long long attendue, bool prepare) {
            if (prepare && preparer)
                preparer();
            const auto debut = std::chrono::steady_clock::now();
            const long long somme = lecture();
            const double secondes = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
            if (somme != attendue)
                c->constante = false;
            return secondes;
        };
        bool notreDAbord = true;
        for (auto _ : etat) {
            double n = 0;
            double b = 0;
            if (notreDAbord) {
                n = mesurer(notre, *c->sommeNotre, true);
                b = mesurer(brut, *c->sommeBrut, false);
            } else {
                b = mesurer(brut, *c->sommeBrut, false);
                n = mesurer(notre, *c->sommeNotre, true);
            }
            notreDAbord = !notreDAbord;
            c->notre.push_back(n);
            c->brut.push_back(b);
            etat.SetIterationTime(n);
        }
        etat.counters[c->nomBrut + "_ms"] = mediane(c->brut) * 1000;
        etat.counters["ratio"] = mediane(c->notre) / mediane(c->brut);
    })
        ->Iterations(repetitions)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

// Prints both median times and "ratio: X" (ours over the raw API's); false when the comparison
// did not run or the sides did not read the same rows.
inline bool conclure(const char* operation, const Comparaison& c)
{
    if (c.notre.empty() || !c.sommeNotre || !c.sommeBrut) {
        std::fprintf(stderr, "%s: the comparison did not run\n", operation);
        return false;
    }
    if (!c.constante || *c.sommeNotre != *c.sommeBrut) {
        std::fprintf(stderr, "%s: checksums differ (%lld against %lld for %s): the sides read different rows\n",
                     operation, *c.sommeNotre, *c.sommeBrut, c.nomBrut.c_str());
        return false;
    }
    const double notre = mediane(c.notre);
    const double brut = mediane(c.brut);
    std::printf("%s: %.1f ms\n%s: %.1f ms\nchecksum: %lld\nratio: %.2f\n", operation, notre * 1000,
                c.nomBrut.c_str(), brut * 1000, *c.sommeNotre, notre / brut);
    return true;
}

// Registers the comparison, runs it through Google Benchmark and concludes on it.
inline bool comparerEtConclure(const std::string& nom, int repetitions, Comparaison comparaison,
                               std::function<long long()> notre, std::function<long long()> brut,
                               std::function<void()> preparer = {})
{
    comparer(nom, repetitions, &comparaison, std::move(notre), std::move(brut), std::move(preparer));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return conclure(nom.c_str(), comparaison);
}

// The index of the named column in the statement's rows, -1 when it has none.
inline int colonneBrute(sqlite3_stmt* instruction, const char* nom)
{
    for (int c = 0; c < sqlite3_column_count(instruction); ++c) {
        if (std::strcmp(sqlite3_column_name(instruction, c), nom) == 0)
            return c;
    }
    return -1;
}

// The program of a cache read benchmark: the cache of `petit` entities for "--petit", `complet`
// otherwise, built once (`Cache(int)`, holding a BaseEssai `base` with its raw connection open);
// `notre` reads it through our layer, `brut` through the raw connection, each giving its
// checksum. Every service and connection ends before the application object. 0 when the
// comparison concluded.
template <typename Cache>
int lancerLectureCache(int argc, char** argv, const std::string& nom, int petit, int complet,
                       std::function<long long(Cache&)> notre, std::function<long long(sqlite3*)> brut,
                       std::function<void()> enregistrer = {})
{
    QCoreApplication application(argc, argv);
    const Options options = Options::lire(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    if (enregistrer)
        enregistrer();
    bool concluant = false;
    {
        Cache cache(options.petit ? petit : complet);
        concluant = comparerEtConclure(
            nom, options.repetitions, Comparaison(), [&cache, &notre] { return notre(cache); },
            [&cache, &brut] { return brut(cache.base.brute); });
    }
    LocalisateurServices::instance().reinitialiser();
    return concluant ? 0 : 1;
}

} // namespace bench
