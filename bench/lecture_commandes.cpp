// Reading the order cache: lireCommandes over 20,000 orders (each with the name of its cached
// customer and its state in the language) against the worker's own statements run through the
// raw sqlite3 C API on the same file, reading every column value without building entities.
#include "support_bench.h"

#include "donnees/workers/sqlite/worker_client_sqlite.h"
#include "donnees/workers/sqlite/worker_commande_sqlite.h"

#include <QColor>
#include <unordered_set>

namespace {

constexpr qint64 nombreClients = 2000;
constexpr qint64 nombreEtats = 14;

Commande commande(qint64 id)
{
    Commande c;
    c.idCommande = id;
    c.idCustomer = 1 + id % (nombreClients + 100); // a few customers are not cached
    c.currentState = 1 + id % (nombreEtats + 1);    // one state is not cached
    c.payment = QStringLiteral("Carte bancaire");
    c.moduleName = QStringLiteral("ps_checkout");
    c.secureKey = QStringLiteral("%1").arg(id, 32, 16, QLatin1Char('0'));
    c.totalPaidTaxIncl = 10.0 + static_cast<double>(id % 90);
    c.totalPaid = c.totalPaidTaxIncl;
    c.totalProducts = c.totalPaid / 1.2;
    c.reference = QStringLiteral("REF%1").arg(id, 9, 10, QLatin1Char('0'));
    c.dateCreation = DateHeure::local(2024, 1, 1).ajouterSecondes(id * 60);
    c.dateModification = c.dateCreation.ajouterJours(2);
    c.invoiceDate = id % 2 == 0 ? std::optional<DateHeure>(c.dateCreation.ajouterJours(1)) : std::nullopt;
    c.nomClient = QStringLiteral("Client %1").arg(c.idCustomer);
    return c;
}

struct Cache {
    bench::BaseEssai base;
    std::unique_ptr<WorkerCommandeSqlite> commandes;

    explicit Cache(int nombre)
    {
        commandes = std::make_unique<WorkerCommandeSqlite>(base.base, base.debug);
        QList<Client> clients;
        for (qint64 id = 1; id <= nombreClients; ++id) {
            Client c;
            c.idClient = id;
            c.prenom = QStringLiteral("Prénom%1").arg(id);
            c.nom = QStringLiteral("Nom%1").arg(id);
            c.email = QStringLiteral("client%1@exemple.fr").arg(id);
            c.dateCreation = DateHeure::local(2020, 1, 1);
            clients.append(c);
        }
        bench::attendre(WorkerClientSqlite(base.base, base.debug).sauvegarderClients(clients));
        QList<StatutCommande> statuts;
        for (qint64 id = 1; id <= nombreEtats; ++id) {
            StatutCommande s;
            s.idStatutCommande = id;
            s.nom = QStringLiteral("État %1").arg(id);
            s.couleur = QColor::fromRgb(static_cast<QRgb>(0xFF000000u + static_cast<quint32>(id) * 0x101010u));
            s.payee = id % 2 == 0;
            statuts.append(s);
        }
        bench::attendre(commandes->sauvegarderStatutsCommande(statuts, 1));
        QList<Commande> lot;
        for (qint64 id = 1; id <= nombre; ++id)
            lot.append(commande(id));
        bench::attendre(commandes->sauvegarderCommandes(lot));
        if (bench::attendre(commandes->lireCommandes(1)).size() != nombre)
            throw std::runtime_error("the cache was not filled");
        base.ouvrirBrute();
    }
};

long long sommeCommandes(const QList<Commande>& commandes)
{
    long long s = 0;
    for (const Commande& c : commandes)
        s += c.idCommande + c.currentState + (c.statut ? c.statut->idStatutCommande : 0);
    return s;
}

// lireCommandes(1) on the raw API: the same statements with the same bound values; the states
// are matched to the orders in memory, as the worker does, for the same checksum.
long long lireBrut(sqlite3* db)
{
    struct Ligne {
        sqlite3_int64 id;
        sqlite3_int64 etat;
    };
    std::vector<Ligne> lignes;
    int colonneId = -1;
    int colonneEtat = -1;
    bench::executerBrut(db, WorkerCommandeSqlite::instructionCommandes(std::nullopt), {}, [&](sqlite3_stmt* r) {
        if (colonneId < 0) {
            colonneId = bench::colonneBrute(r, "id_order");
            colonneEtat = bench::colonneBrute(r, "current_state");
        }
        lignes.push_back({sqlite3_column_int64(r, colonneId), sqlite3_column_int64(r, colonneEtat)});
    });
    std::unordered_set<sqlite3_int64> etats;
    bench::executerBrut(db, WorkerCommandeSqlite::instructionStatuts(), {1},
                        [&](sqlite3_stmt* r) { etats.insert(sqlite3_column_int64(r, 0)); });
    long long s = 0;
    for (const Ligne& l : lignes)
        s += l.id + l.etat + (etats.count(l.etat) ? l.etat : 0);
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    // The allocator as the program sets it.
    reglerAllocationMemoire();
    return bench::lancerLectureCache<Cache>(
        argc, argv, "lireCommandes", 300, 20000,
        [](Cache& cache) { return sommeCommandes(bench::attendre(cache.commandes->lireCommandes(1))); }, lireBrut);
}
