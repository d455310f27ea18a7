// Reading the customer cache: lireClients over 20,000 customers (with their group links and the
// order figures computed from 20,000 cached orders) against the worker's own statements run
// through the raw sqlite3 C API on the same file, reading every column value without building
// entities.
#include "support_bench.h"

#include "donnees/workers/sqlite/worker_client_sqlite.h"
#include "donnees/workers/sqlite/worker_commande_sqlite.h"

namespace {

// Every field derives from the id alone, so each run stores the same customers.
Client client(qint64 id)
{
    Client c;
    c.idClient = id;
    c.prenom = QStringLiteral("Prénom%1").arg(id % 997);
    c.nom = QStringLiteral("Nom%1").arg(id % 1999);
    c.email = QStringLiteral("client%1@exemple.fr").arg(id);
    c.company = id % 5 == 0 ? std::optional<QString>(QStringLiteral("Société %1").arg(id)) : std::nullopt;
    c.passwd = QStringLiteral("$2y$10$empreinte-%1").arg(id);
    c.secureKey = QStringLiteral("%1").arg(id, 32, 16, QLatin1Char('0'));
    // The remainders keep the month in 1 to 12 and the day in 1 to 28, so the date exists in any
    // month: id 59 gives 4 December 1959.
    c.dateNaissance = DateHeure::local(1950 + static_cast<int>(id % 50), 1 + static_cast<int>(id % 12), 1 + static_cast<int>(id % 28));
    c.newsletter = id % 2 == 0;
    c.dateCreation = DateHeure::local(2020, 1, 1).ajouterSecondes(id * 3600);
    c.dateModification = c.dateCreation.ajouterJours(30);
    // Ids divisible by three get two group links, so the link rows outnumber the customers.
    c.groupIds = id % 3 == 0 ? QList<qint64>{1, 3} : QList<qint64>{3};
    return c;
}

Commande commande(qint64 id, qint64 idClient)
{
    Commande c;
    c.idCommande = id;
    c.idCustomer = idClient;
    c.currentState = 1 + id % 5;
    c.payment = QStringLiteral("Carte");
    c.totalPaidTaxIncl = 10.0 + static_cast<double>(id % 90);
    c.totalPaid = c.totalPaidTaxIncl;
    c.reference = QStringLiteral("REF%1").arg(id, 9, 10, QLatin1Char('0'));
    c.dateCreation = DateHeure::local(2024, 1, 1).ajouterSecondes(id * 60);
    return c;
}

// base is declared before clients, so the worker is destroyed before the database it was built on.
struct Cache {
    bench::BaseEssai base;
    std::unique_ptr<WorkerClientSqlite> clients;

    explicit Cache(int nombre)
    {
        clients = std::make_unique<WorkerClientSqlite>(base.base, base.debug);
        WorkerCommandeSqlite commandes(base.base, base.debug);
        QList<Client> lotClients;
        QList<Commande> lotCommandes;
        for (qint64 id = 1; id <= nombre; ++id) {
            lotClients.append(client(id));
            // The customer id stays within 1 to nombre. With 20,000 rows, 7 shares no factor with
            // the count, so each customer gets exactly one order: order 3000 goes to customer
            // 1001.
            lotCommandes.append(commande(id, 1 + (id * 7) % nombre));
        }
        bench::attendre(clients->sauvegarderClients(lotClients));
        bench::attendre(commandes.sauvegarderCommandes(lotCommandes));
        // Reading the customers back stops the run before a partly filled cache can be timed.
        if (bench::attendre(clients->lireClients()).size() != nombre)
            throw std::runtime_error("the cache was not filled");
        base.ouvrirBrute();
    }
};

// Customer 3, with one order and groups 1 and 3, adds 3 + 1 + 1 + 3 = 8.
long long sommeClients(const QList<Client>& clients)
{
    long long s = 0;
    for (const Client& c : clients) {
        s += c.idClient + c.nombreCommandes;
        for (qint64 groupe : c.groupIds)
            s += groupe;
    }
    return s;
}

// lireClients() on the raw API: the same statements with the same bound values; the checksum
// adds up the same values as sommeClients.
long long lireBrut(sqlite3* db)
{
    long long s = 0;
    std::vector<sqlite3_int64> ids;
    // -1 means not looked up yet: the first row resolves both positions by name, and later rows
    // reuse them.
    int colonneId = -1;
    int colonneCommandes = -1;
    bench::executerBrut(db, WorkerClientSqlite::instructionClients(std::nullopt), {}, [&](sqlite3_stmt* r) {
        if (colonneId < 0) {
            colonneId = bench::colonneBrute(r, "id_customer");
            colonneCommandes = bench::colonneBrute(r, "nb_commandes");
        }
        ids.push_back(sqlite3_column_int64(r, colonneId));
        s += sqlite3_column_int64(r, colonneId) + sqlite3_column_int64(r, colonneCommandes);
    });
    // The second statement is built for the number of ids and binds those just collected, so it
    // must run after the first, and is skipped when no customer was read.
    if (!ids.empty())
        bench::executerBrut(db, WorkerClientSqlite::instructionGroupesClients(static_cast<qsizetype>(ids.size())), ids,
                            [&](sqlite3_stmt* r) { s += sqlite3_column_int64(r, 1); });
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    // The allocator as the program sets it.
    reglerAllocationMemoire();
    // Both readers must add up the same values: a term added to sommeClients needs its counterpart
    // in lireBrut.
    return bench::lancerLectureCache<Cache>(
        argc, argv, "lireClients", 300, 20000,
        [](Cache& cache) { return sommeClients(bench::attendre(cache.clients->lireClients())); }, lireBrut);
}
