// The customer and order lists are built straight from the statement's values, the single reads
// from row maps: for the awkward values a cache can hold (NULL against an empty text, texts in
// number columns, dates the shop writes oddly, decimals, bytes), both roads must give the same
// entity, or fail on the same column.
#include "donnees/workers/sqlite/catalogue/fixture_worker_cache.h"
#include "donnees/workers/sqlite/worker_client_sqlite.h"
#include "donnees/workers/sqlite/worker_commande_sqlite.h"
#include "entites/lecture_valeurs.h"
#include "support/impression_qt.h"

#include <functional>

namespace {

using tests::attendre;

struct ValeurStockee {
    const char* colonne;
    QVariant valeur; // bound as is: the column's affinity decides what SQLite keeps
};

const QByteArray octetsDate = QByteArrayLiteral("2024-05-06 07:08:09");

// What a read gave: the entity's columns as it writes them back, or the column it failed on.
struct Lecture {
    std::optional<Ligne> colonnes;
    QString colonneEnErreur;
};

template <typename Entite>
Lecture lire(const std::function<Entite()>& lecture, const std::function<Ligne(const Entite&)>& colonnes)
{
    try {
        return {colonnes(lecture()), {}};
    } catch (const ErreurTypeValeur& e) {
        return {std::nullopt, e.colonne()};
    }
}

void comparer(const Lecture& liste, const Lecture& seule, const ValeurStockee& cas)
{
    SCOPED_TRACE(std::string(cas.colonne) + " = " + cas.valeur.toString().toStdString());
    EXPECT_EQ(liste.colonneEnErreur, seule.colonneEnErreur);
    ASSERT_EQ(liste.colonnes.has_value(), seule.colonnes.has_value());
    if (liste.colonnes)
        EXPECT_EQ(*liste.colonnes, *seule.colonnes);
}

// Every field a customer is read into; the computed figures come after the table's columns.
Ligne colonnesClient(const Client& c)
{
    Ligne l = c.versMap();
    l.inserer(QStringLiteral("nb_commandes"), c.nombreCommandes);
    l.inserer(QStringLiteral("total_depense"), c.totalDepense);
    return l;
}

Ligne colonnesCommande(const Commande& c)
{
    return c.versMap();
}

class LectureListeTest : public tests::WorkerCacheTest<WorkerClientSqlite> {
protected:
    void SetUp() override
    {
        tests::WorkerCacheTest<WorkerClientSqlite>::SetUp();
        commandes = std::make_unique<WorkerCommandeSqlite>(base, debug);
    }

    void TearDown() override
    {
        commandes.reset();
        tests::WorkerCacheTest<WorkerClientSqlite>::TearDown();
    }

    std::unique_ptr<WorkerCommandeSqlite> commandes;
};

TEST_F(LectureListeTest, ACustomerReadsTheSameInTheListAsAlone)
{
    const QList<ValeurStockee> cas{
        {"company", QString()},                       // NULL
        {"company", QStringLiteral("")},              // an empty text stays one
        {"siret", QStringLiteral("  ")},
        {"lastname", QStringLiteral("Ødegård-Łukasz 東京")},
        {"firstname", 42},                            // a number in a text column
        {"id_gender", QStringLiteral("")},            // an empty text in an integer column
        {"id_gender", QStringLiteral(" 7 ")},
        {"id_risk", QStringLiteral("sept")},          // fails on the column
        {"id_risk", 2.5},                             // a real is not an integer
        {"max_payment_days", QStringLiteral("")},
        {"outstanding_allow_amount", 19.99},
        {"outstanding_allow_amount", 0.1},
        {"outstanding_allow_amount", QStringLiteral("")},
        {"outstanding_allow_amount", QStringLiteral("12,5")},
        {"outstanding_allow_amount", 7},
        {"newsletter", QStringLiteral("true")},
        {"newsletter", QStringLiteral("TRUE")},
        {"newsletter", QStringLiteral("oui")},
        {"newsletter", 2},
        {"newsletter", 1.5},
        {"active", QStringLiteral("")},
        {"optin", QStringLiteral("1")},
        {"birthday", QStringLiteral("0000-00-00")},  // the shop's zero date: no date
        {"birthday", QStringLiteral("1980-02-30")},  // carries over
        {"birthday", QStringLiteral("")},
        {"birthday", QStringLiteral("pas une date")},
        {"newsletter_date_add", QStringLiteral("2024-03-04 05:06:07")},
        {"newsletter_date_add", QStringLiteral("2024-03-04T05:06:07.123456Z")},
        {"newsletter_date_add", QStringLiteral("2024-03-04T05:06:07+02:00")},
        {"newsletter_date_add", octetsDate},          // bytes
        {"date_upd", 20240304},                       // a number in a date column
        {"reset_password_validity", QStringLiteral("0000-00-00 00:00:00")},
        {"note", QByteArrayLiteral("\x00\xff")},
    };
    Client c;
    c.idClient = 1;
    c.prenom = QStringLiteral("Jean");
    c.nom = QStringLiteral("Martin");
    c.email = QStringLiteral("jean@exemple.fr");
    c.dateCreation = DateHeure::local(2024, 1, 2, 3, 4, 5);
    attendre(worker->sauvegarderClients({c}));
    executer("INSERT INTO ps_orders (id_order, id_customer, payment, date_add, total_paid_tax_incl, valid) "
             "VALUES (1, 1, 'Carte', '2024-01-01T00:00:00.000', 0.1, 1), (2, 1, 'Carte', '2024-01-01', 0.2, 1)");
    const std::function<Ligne(const Client&)> colonnes = colonnesClient;
    for (const ValeurStockee& v : cas) {
        executer(QStringLiteral("UPDATE ps_customer SET %1 = ? WHERE id_customer = 1").arg(QLatin1String(v.colonne)),
                 {v.valeur});
        const std::function<Client()> dansLaListe = [this] { return attendre(worker->lireClients()).value(0); };
        const std::function<Client()> seul = [this] { return *attendre(worker->lireClientParId(1)); };
        comparer(lire(dansLaListe, colonnes), lire(seul, colonnes), v);
        attendre(worker->sauvegarderClients({c}));
    }

    // A few of them pinned: NULL against the empty text, the integer column's empty text.
    executer("UPDATE ps_customer SET company = '', siret = NULL, id_gender = '', birthday = '0000-00-00'");
    const Client lu = attendre(worker->lireClients()).value(0);
    EXPECT_EQ(lu.company, std::optional<QString>(QString()));
    EXPECT_EQ(lu.siret, std::nullopt);
    EXPECT_EQ(lu.idGender, 0);
    EXPECT_EQ(lu.dateNaissance, std::nullopt);
    EXPECT_DOUBLE_EQ(lu.totalDepense, 0.1 + 0.2);
}

TEST_F(LectureListeTest, EachCustomerOfTheListGetsItsOwnGroups)
{
    const QList<QList<qint64>> groupes{{3, 1}, {}, {2}, {6, 4, 5}, {1}};
    QList<Client> clients;
    for (qint64 id = 1; id <= groupes.size(); ++id) {
        Client c;
        c.idClient = id;
        c.prenom = QStringLiteral("Prénom");
        c.nom = QStringLiteral("Nom%1").arg(id);
        c.email = QStringLiteral("c%1@exemple.fr").arg(id);
        c.groupIds = groupes.at(id - 1);
        clients.append(c);
    }
    attendre(worker->sauvegarderClients(clients));

    const QList<Client> lus = attendre(worker->lireClients());
    ASSERT_EQ(lus.size(), groupes.size());
    for (const Client& lu : lus) {
        SCOPED_TRACE(lu.idClient);
        EXPECT_EQ(lu.groupIds, attendre(worker->lireClientParId(lu.idClient))->groupIds);
    }
    EXPECT_EQ(lus.at(3).groupIds, (QList<qint64>{4, 5, 6}));
    EXPECT_TRUE(lus.at(1).groupIds.isEmpty());
}

TEST_F(LectureListeTest, AnOrderReadsTheSameInTheListAsAlone)
{
    const QList<ValeurStockee> cas{
        {"secure_key", QString()},
        {"secure_key", QStringLiteral("")},
        {"shipping_number", 12345},
        {"payment", QStringLiteral("Carte « cadeau » 🎁")},
        {"id_carrier", QStringLiteral("")},
        {"id_carrier", QStringLiteral("trois")},
        {"invoice_number", QVariant()},
        {"invoice_number", QStringLiteral("")},
        {"invoice_number", 2.0},                      // an integral real becomes an integer
        {"delivery_number", 2.25},
        {"conversion_rate", QStringLiteral("")},      // the default rate
        {"conversion_rate", 1.123456789012345},
        {"total_paid_tax_incl", 0.1},
        {"total_paid_tax_incl", QStringLiteral("vingt")},
        {"total_products", 1e-7},
        {"gift", QStringLiteral("true")},
        {"gift", 2},
        {"valid", 1.0},
        {"valid", QStringLiteral("")},
        {"invoice_date", QStringLiteral("0000-00-00 00:00:00")},
        {"invoice_date", QStringLiteral("2024-13-01 00:00:00")},
        {"delivery_date", QVariant()},
        {"delivery_date", QStringLiteral("")},
        {"delivery_date", octetsDate},
        {"date_upd", QStringLiteral("2024-03-04T05:06:07Z")},
        {"date_upd", QStringLiteral("n'importe quoi")},
        {"note", QByteArrayLiteral("\x00\xff")},
        {"customer_name", QStringLiteral("")},
    };
    Commande c;
    c.idCommande = 1;
    c.idCustomer = 5;
    c.payment = QStringLiteral("Carte");
    c.dateCreation = DateHeure::local(2024, 1, 2, 3, 4, 5);
    c.nomClient = QStringLiteral("Nom enregistré");
    attendre(commandes->sauvegarderCommandes({c}));
    const std::function<Ligne(const Commande&)> colonnes = colonnesCommande;
    for (const ValeurStockee& v : cas) {
        executer(QStringLiteral("UPDATE ps_orders SET %1 = ? WHERE id_order = 1").arg(QLatin1String(v.colonne)),
                 {v.valeur});
        const std::function<Commande()> dansLaListe = [this] { return attendre(commandes->lireCommandes(1)).value(0); };
        const std::function<Commande()> seule = [this] { return *attendre(commandes->lireCommandeParId(1, 1)); };
        comparer(lire(dansLaListe, colonnes), lire(seule, colonnes), v);
        attendre(commandes->sauvegarderCommandes({c}));
    }

    // The cached customer's name wins over the stored one, on both roads.
    executer("INSERT INTO ps_customer (id_customer, firstname, lastname, email, date_add) "
             "VALUES (5, 'Anne', '', 'a@exemple.fr', '2024-01-01')");
    EXPECT_EQ(attendre(commandes->lireCommandes(1)).value(0).nomClient, QStringLiteral("Anne "));
    EXPECT_EQ(attendre(commandes->lireCommandeParId(1, 1))->nomClient, QStringLiteral("Anne "));
}

} // namespace
