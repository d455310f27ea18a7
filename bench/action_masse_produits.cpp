// A mass deactivation of 1,000 products (100 with "--petit") spread over a local cache of 50,000
// (1,000), journalled block by block as the products page runs it (ServiceProduits::
// modifierBlocProduits: each item's stored values read, its flag written locally, its pending
// journal entry stored, one transaction per block of 100), against a plain loop of the same
// statements on the raw sqlite3 API in the same transactions. While our side runs, a timer ticks
// on the UI thread: the longest gap between two ticks is printed, on the wall clock and as the
// thread's own processor time.
#include "support_bench.h"
#include "support/ecart_defilement.h"

#include "donnees/workers/sqlite/worker_journal_sqlite.h"
#include "plateforme/date_heure.h"
#include "services/data_management/service_produits.h"
#include "services/utils/service_journal.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

// Both sides cut the items by this size, so they open the same number of transactions: 1,000 items
// make ten blocks, 100 make one.
constexpr qsizetype tailleBloc = 100;

// The application's services, the product service and the journal, with a current server.
struct ApplicationActionMasse : bench::ApplicationBench {
    std::shared_ptr<ServiceProduits> service;

    // The product service is built on the base class's debug base and product store. The journal
    // worker must exist before ServiceJournal, which takes it in its constructor.
    ApplicationActionMasse()
    {
        auto& localisateur = LocalisateurServices::instance();
        service = std::make_shared<ServiceProduits>(base.debug, produits);
        localisateur.enregistrerSingleton<ServiceProduits>(service);
        const auto journal = std::make_shared<WorkerJournalSqlite>(base.base);
        localisateur.enregistrerSingleton<WorkerJournalSqlite>(journal);
        localisateur.enregistrerSingleton<ServiceJournal>(std::make_shared<ServiceJournal>(journal, configuration, base.debug));
        Serveur serveur;
        serveur.identifiant = QStringLiteral("bench");
        // The raw loop binds this same name in the journal's serveur column; change the two
        // together.
        serveur.nom = QStringLiteral("Boutique");
        connecter(serveur);
    }
};

// Ids run from 1 to `nombre` without a hole, which main relies on when it computes the ids to
// change. Every product starts active, so the first deactivation has a flag to change.
QList<Produit> produitsLocaux(int nombre)
{
    QList<Produit> liste;
    liste.reserve(nombre);
    for (qint64 id = 1; id <= nombre; ++id) {
        Produit p;
        p.idProduit = id;
        p.nom = QStringLiteral("Produit %1").arg(id);
        p.reference = QStringLiteral("REF-%1").arg(id);
        p.prix = 10;
        p.active = true;
        p.idCategorieDefaut = 2;
        p.idCategories = {2};
        // Shop 1 and language 1 are also what the raw read binds.
        p.shopIds = {1};
        ProduitLangue langue;
        langue.idProduit = id;
        langue.idLangue = 1;
        langue.nom = p.nom;
        langue.urlReecrite = QStringLiteral("produit-%1").arg(id);
        p.langues = {langue};
        liste.append(p);
    }
    return liste;
}

// The deactivation, with the stored flag as the old value, as the page computes it.
QList<ChangementLotProduits> desactiver(const ElementLotProduits&, const ValeursStockeesProduit& stockees)
{
    return {{QStringLiteral("active"), QStringLiteral("0"), stockees.actif ? QStringLiteral("1") : QStringLiteral("0")}};
}

// One statement prepared on the raw connection, run once per item.
class Instruction {
public:
    Instruction(sqlite3* db, const char* sql)
    {
        // When preparing fails, SQLite leaves the handle null, so nothing is lost although a
        // throwing constructor never reaches the destructor.
        if (sqlite3_prepare_v2(db, sql, -1, &_i, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~Instruction() { sqlite3_finalize(_i); }
    // The object owns its statement; a copy would finalize the same handle twice.
    Instruction(const Instruction&) = delete;
    Instruction& operator=(const Instruction&) = delete;

    // The binders return the object so that a call chain can end in executer(). `n` counts the
    // statement's question marks from 1.
    Instruction& entier(int n, sqlite3_int64 v)
    {
        sqlite3_bind_int64(_i, n, v);
        return *this;
    }
    Instruction& texte(int n, const QByteArray& v)
    {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the bytes need not outlive this
        // call.
        sqlite3_bind_text(_i, n, v.constData(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Instruction& nul(int n)
    {
        sqlite3_bind_null(_i, n);
        return *this;
    }
    // Steps to the end; the first row's first column as an integer (0 without a row).
    sqlite3_int64 executer()
    {
        sqlite3_int64 premier = 0;
        bool lu = false;
        int r = 0;
        while ((r = sqlite3_step(_i)) == SQLITE_ROW) {
            if (!lu)
                premier = sqlite3_column_int64(_i, 0);
            lu = true;
        }
        // Reset comes before the error test, so the statement can be bound again whatever the
        // outcome; `r` still holds the result of the last step. Clearing sets every parameter back
        // to NULL, so each run must bind all of its own.
        sqlite3_reset(_i);
        sqlite3_clear_bindings(_i);
        if (r != SQLITE_DONE)
            throw std::runtime_error("raw statement failed");
        return premier;
    }
    // For a read that needs more than the first column: the caller steps the handle and must reset
    // it itself.
    sqlite3_stmt* brute() { return _i; }

private:
    sqlite3_stmt* _i = nullptr;
};

void executerBrut(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// The same items by a plain loop on the raw API: per block one transaction; per item the stored
// values read, the flag written on the product and its shop rows, the pending entry of the same
// field replaced and the new one inserted. The number of entries written.
long long boucleBrute(sqlite3* db, const QList<qint64>& ids)
{
    // The shop's price and flag win over the product's, which COALESCE takes when they are NULL.
    // The left joins keep a product that has no shop row or no text.
    Instruction lecture(db, "SELECT pl.name, COALESCE(ps.price, p.price), COALESCE(ps.active, p.active) FROM ps_product p "
                            "LEFT JOIN ps_product_shop ps ON ps.id_product = p.id_product AND ps.id_shop = ? "
                            "LEFT JOIN ps_product_lang pl ON pl.id_product = p.id_product AND pl.id_lang = ? AND pl.id_shop = ? "
                            "WHERE p.id_product = ?");
    // IS NOT also compares NULL: a row with 1 or NULL is written, a row already at 0 is left
    // alone. From the second repetition on, these updates therefore find nothing to change.
    Instruction produit(db, "UPDATE ps_product SET active = ? WHERE id_product = ? AND active IS NOT ?");
    Instruction boutique(db, "UPDATE ps_product_shop SET active = ? WHERE id_product = ? AND active IS NOT ?");
    Instruction remplacee(db, "SELECT id FROM journal_modifications WHERE type_entite = ? AND id_entite = ? AND "
                              "champ_modifie = ? AND (statut = ? OR statut = ?) AND id_langue IS NULL AND "
                              "id_declinaison IS NULL AND id_shop = ? AND serveur = ? "
                              "ORDER BY date_modification DESC LIMIT 1");
    Instruction effacer(db, "DELETE FROM journal_modifications WHERE id = ?");
    // Thirteen values are bound and four are literals, so parameter numbers and column places part
    // after id_shop: statut is the thirteenth column but parameter 12, and methode_synchronisation
    // is the seventeenth but parameter 13.
    Instruction inserer(db, "INSERT OR REPLACE INTO journal_modifications (type_entite, id_entite, nom_entite, "
                            "type_modification, champ_modifie, ancienne_valeur, nouvelle_valeur, date_modification, "
                            "utilisateur, serveur, id_shop, synchronise, statut, message_erreur, "
                            "date_derniere_tentative, nombre_tentatives, methode_synchronisation) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, NULL, NULL, 0, ?)");
    const QByteArray type = nomValeur(TypeEntite::produit).toUtf8();
    const QByteArray modification = nomValeur(TypeModification::modification).toUtf8();
    const QByteArray enAttente = nomValeur(StatutSynchronisation::enAttente).toUtf8();
    const QByteArray echec = nomValeur(StatutSynchronisation::echec).toUtf8();
    const QByteArray methode = nomValeur(MethodeOperation::api).toUtf8();
    long long ecrites = 0;
    for (qsizetype debut = 0; debut < ids.size(); debut += tailleBloc) {
        // IMMEDIATE takes the write lock at once, so any wait for the other connection happens
        // here, under the busy timeout set in main, and not at the first update.
        executerBrut(db, "BEGIN IMMEDIATE");
        for (const qint64 id : ids.mid(debut, tailleBloc)) {
            lecture.entier(1, 1).entier(2, 1).entier(3, 1).entier(4, id);
            QByteArray nom;
            bool actif = false;
            while (sqlite3_step(lecture.brute()) == SQLITE_ROW) {
                // SQLite's text pointer holds only until the next step or reset, hence the copy.
                nom = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(lecture.brute(), 0)));
                actif = sqlite3_column_int64(lecture.brute(), 2) == 1;
            }
            // Without this reset, the bindings for the next item would be refused.
            sqlite3_reset(lecture.brute());
            // The updates come after the read, because the journal entry needs the flag as it was
            // before.
            produit.entier(1, 0).entier(2, id).entier(3, 0).executer();
            boutique.entier(1, 0).entier(2, id).entier(3, 0).executer();
            const QByteArray champ("active");
            const QByteArray serveur("Boutique");
            // The lookup must precede the insertion, or it could find the entry just written and
            // delete it. It gives 0 when no entry is waiting.
            const sqlite3_int64 ancienne = remplacee.texte(1, type).entier(2, id).texte(3, champ).texte(4, enAttente)
                                               .texte(5, echec).entier(6, 1).texte(7, serveur).executer();
            if (ancienne)
                effacer.entier(1, ancienne).executer();
            inserer.texte(1, type).entier(2, id).texte(3, nom).texte(4, modification).texte(5, champ)
                .texte(6, actif ? "1" : "0").texte(7, "0").texte(8, DateHeure::maintenant().versIso8601().toUtf8())
                .texte(9, "Utilisateur local").texte(10, serveur).entier(11, 1).texte(12, enAttente).texte(13, methode)
                .executer();
            ++ecrites;
        }
        executerBrut(db, "COMMIT");
    }
    return ecrites;
}

} // namespace

int main(int argc, char** argv)
{
    reglerAllocationMemoire();
    QCoreApplication application(argc, argv);
    const bench::Options options = bench::Options::lire(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows; an argument still left over ends the run before
    // any data is built.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    const int nombreProduits = options.petit ? 1000 : 50000;
    const int nombreElements = options.petit ? 100 : 1000;
    bool concluant = false;
    bool fluide = true;
    {
        ApplicationActionMasse app;
        bench::attendre(app.produits->sauvegarderProduits(produitsLocaux(nombreProduits)));
        bench::attendre(app.configuration->definirBoutiqueSelectionnee(Boutique{.idShop = 1, .nom = QStringLiteral("A"), .active = true}));
        QList<qint64> ids;
        QList<ElementLotProduits> elements;
        for (int i = 0; i < nombreElements; ++i) {
            // The ids are spread evenly over the cache: steps of 50 from 1 to 49,951 in the full
            // run, steps of 10 from 1 to 991 in the small one. Both lists take the same id, so
            // both sides change the same products.
            const qint64 id = 1 + static_cast<qint64>(i) * (nombreProduits / nombreElements);
            ids.append(id);
            elements.append({id, std::nullopt});
        }
        sqlite3* brute = nullptr;
        const QByteArray chemin = app.base.dossier.filePath(QStringLiteral("essai.db")).toUtf8();
        // Without SQLITE_OPEN_CREATE, a wrong path fails here instead of creating an empty
        // database.
        if (sqlite3_open_v2(chemin.constData(), &brute, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open the database file");
        sqlite3_busy_timeout(brute, 5000);

        // The UI thread's longest gap while our side runs.
        qint64 ecartMural = 0;
        qint64 ecartFil = 0;
        QElapsedTimer horloge;
        qint64 dernierMural = 0;
        qint64 dernierFil = 0;
        QTimer battement;
        battement.setInterval(5);
        // A late tick shows how long the thread was held: ticks at 5, 10 and 42 ms give a gap of
        // 32. The processor time leaves out the moments when the thread slept or was not
        // scheduled.
        QObject::connect(&battement, &QTimer::timeout, [&] {
            const qint64 mural = horloge.elapsed();
            const qint64 fil = tests::tempsFilMs();
            ecartMural = std::max(ecartMural, mural - dernierMural);
            ecartFil = std::max(ecartFil, fil - dernierFil);
            dernierMural = mural;
            dernierFil = fil;
        });

        const ServiceProduits::CalculLotProduits calcul = &desactiver;
        const BoutiqueJournal boutique{1};
        concluant = bench::comparerEtConclure(
            "actionMasse", options.repetitions, bench::Comparaison(),
            [&] {
                // Both reference points start afresh in each run, or the time spent in the raw
                // loop since the last one would count as a gap.
                horloge.start();
                dernierMural = 0;
                dernierFil = tests::tempsFilMs();
                battement.start();
                long long ecrites = 0;
                for (qsizetype debut = 0; debut < elements.size(); debut += tailleBloc) {
                    const QList<ElementLotProduits> bloc = elements.mid(debut, tailleBloc);
                    const QList<EchecLotProduits> echecs = bench::attendre(app.service->modifierBlocProduits(bloc, calcul, boutique, 1));
                    // Only the items that succeeded count: a block of 100 with 2 failures adds 98.
                    ecrites += bloc.size() - echecs.size();
                }
                // The raw side must run without the heartbeat.
                battement.stop();
                return ecrites;
            },
            [&] { return boucleBrute(brute, ids); });
        // boucleBrute has finalized its statements on return; with one still open, sqlite3_close
        // would refuse to close.
        sqlite3_close(brute);
        std::printf("action masse: %d elements sur %d produits, plus long ecart du fil d'interface: %lld ms de processeur, "
                    "%lld ms d'horloge\n",
                    nombreElements, nombreProduits, ecartFil, ecartMural);
        // Only processor time is judged, as the wall clock also depends on the machine's load: 50
        // ms passes, 51 fails.
        if (!options.petit && ecartFil > 50) {
            std::fprintf(stderr, "action masse: %lld ms of UI thread processor time between two ticks (50 at most)\n", ecartFil);
            fluide = false;
        }
    }
    // The locator shares ownership of the services, so they outlive `app`; they are released here
    // while the Qt application still exists.
    LocalisateurServices::instance().reinitialiser();
    return concluant && fluide ? 0 : 1;
}
