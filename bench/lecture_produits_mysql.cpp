// Reading the product list from the shop's database: recupererProduitsBDD with every option, shop
// 1 and one category, against the same statements (the id lookup, the seven preloads, the main
// statement) sent as plain SELECTs through the MariaDB C client, touching every byte of every
// value and converting nothing, on a connection of its own. Both sides give a checksum of the
// ids, languages and quantities they read.
//
// Needs the MariaDB test server (QUORBELIN_MYSQL_*; scripts/serveur_mariadb_test.sh). Fills a
// database of its own with 3000 products in category 3 of shop 1 (300 with --petit), two
// languages, three combinations each with two attribute values and an image, two images with
// legends, two features and stock rows; drops it at the end.
#include "support_bench.h"

#include "donnees/workers/mysql/connexion_mysql.h"
#include "donnees/workers/mysql/worker_produit_mysql.h"
#include "entites/serveur.h"
#include "services/core/gestionnaire_connexion_mysql.h"
#include "services/utils/service_debug.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <mysql.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// The database of this name is dropped without asking at the start and at the end of a run, so
// nothing else may be kept under it.
const char* const baseBench = "b_lecture_produits_mysql";

std::string variableBench(const char* nom)
{
    // An empty variable counts as unset: both end with the message giving the command to run,
    // before any connection is tried with a blank value.
    const char* valeur = std::getenv(nom);
    if (!valeur || !*valeur)
        throw std::runtime_error(std::string(nom) + " is not set: start the server with "
                                 "eval \"$(bash scripts/serveur_mariadb_test.sh start)\"");
    return valeur;
}

void requeteBrute(MYSQL* client, const std::string& sql)
{
    if (mysql_real_query(client, sql.data(), sql.size()) != 0)
        throw std::runtime_error(sql.substr(0, 120) + ": " + mysql_error(client));
    // Multi-statement texts (the schema) leave one result per statement.
    do {
        // Null for a statement that returns no rows, such as CREATE or INSERT. A result that does
        // exist has to be fetched and freed, or the client refuses the next command as out of
        // sync.
        if (MYSQL_RES* r = mysql_store_result(client))
            mysql_free_result(r);
    } while (mysql_next_result(client) == 0);
    // The loop stops both when no result is left (-1) and when a later statement fails (above 0).
    // The error number tells the two apart; without this test, a schema failing halfway would pass
    // for a loaded one.
    if (mysql_errno(client) != 0)
        throw std::runtime_error(sql.substr(0, 120) + ": " + mysql_error(client));
}

// The bench's database, created, filled and dropped through the root client on the socket.
struct BaseBench {
    MYSQL* racine = mysql_init(nullptr);

    // Connects, recreates the database, loads the schema, then fills the tables, in that order
    // since each step works on what the one before made. The null host and the socket path make it
    // a local connection, without a password. CLIENT_MULTI_STATEMENTS is required because the
    // schema file is sent as one text of many statements.
    explicit BaseBench(int nombreProduits)
    {
        const std::string socket = variableBench("QUORBELIN_MYSQL_SOCKET");
        if (!mysql_real_connect(racine, nullptr, "root", nullptr, nullptr, 0, socket.c_str(), CLIENT_MULTI_STATEMENTS))
            throw std::runtime_error(std::string("root connection: ") + mysql_error(racine));
        // An interrupted run may have left its database behind, and CREATE DATABASE would then
        // fail.
        requeteBrute(racine, std::string("DROP DATABASE IF EXISTS ") + baseBench);
        requeteBrute(racine, std::string("CREATE DATABASE ") + baseBench
                                 + " CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci");
        // The connection was opened without a default database, and the INSERT statements of
        // remplir name their tables without one.
        requeteBrute(racine, std::string("USE ") + baseBench);
        QFile schema(QString::fromStdString(variableBench("QUORBELIN_MYSQL_SCHEMA")));
        if (!schema.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read the schema");
        requeteBrute(racine, schema.readAll().toStdString());
        remplir(nombreProduits);
    }

    ~BaseBench()
    {
        // Calls the client directly and ignores the outcome, where requeteBrute would throw: an
        // exception leaving a destructor ends the process.
        mysql_query(racine, (std::string("DROP DATABASE IF EXISTS ") + baseBench).c_str());
        mysql_close(racine);
    }

    // Fills each table with one INSERT ... SELECT over number sequences, so the server makes the
    // rows itself and no product crosses the connection. The ids are computed from the product
    // number, which keeps the checksums the same from run to run.
    void remplir(int nombreProduits)
    {
        // A table of MariaDB's Sequence engine, which yields the integers 1 to the given count in
        // its column `seq` without being created first. A plain MySQL server has no such tables.
        const std::string p = "seq_1_to_" + std::to_string(nombreProduits);
        // The order counts: legends are selected from ps_image, and the attributes, images and
        // stocks of combinations from ps_product_attribute. Product 2 gets images 3 and 4 and
        // combinations 4, 5 and 6. Combination 4 takes attributes 11 and 21 (4 % 3 = 1) and image
        // 3 (4 % 2 = 0), combination 5 image 4: always one of its own product's images. Stock is
        // seq % 50 on the product's row, where the combination id is 0, and 3 on each
        // combination's.
        const std::vector<std::string> lignes = {
            "INSERT INTO ps_category_lang (id_category, id_shop, id_lang, name, link_rewrite) VALUES "
            "(3, 1, 1, 'Tasses', 'tasses'), (3, 1, 2, 'Cups', 'cups')",
            "INSERT INTO ps_manufacturer (id_manufacturer, name, active, date_add, date_upd) VALUES (1, 'Faïencerie', 1, NOW(), NOW())",
            "INSERT INTO ps_product (id_product, id_manufacturer, id_category_default, id_tax_rules_group, reference, ean13, "
            "price, wholesale_price, weight, active, date_add, date_upd) SELECT seq, 1, 3, 1, CONCAT('REF-', seq), "
            "CONCAT('370000', LPAD(seq, 7, '0')), 10 + seq % 100, 4, 0.3, 1, NOW(), NOW() FROM " + p,
            "INSERT INTO ps_product_shop (id_product, id_shop, id_category_default, id_tax_rules_group, price, "
            "wholesale_price, active, date_add, date_upd) SELECT seq, 1, 3, 1, 10 + seq % 100, 4, 1, NOW(), NOW() FROM " + p,
            "INSERT INTO ps_product_lang (id_product, id_shop, id_lang, name, description_short, description, link_rewrite, "
            "meta_title, meta_description) SELECT p.seq, 1, l.seq, CONCAT('Produit ', p.seq, ' (', l.seq, ')'), "
            "CONCAT('<p>Une description courte du produit ', p.seq, '.</p>'), "
            "CONCAT('<p>Une longue description du produit ', p.seq, ', avec plusieurs phrases. "
            "Elle tient la place d''un vrai texte de fiche produit.</p>'), CONCAT('produit-', p.seq), "
            "CONCAT('Produit ', p.seq), 'Description' FROM " + p + " p JOIN seq_1_to_2 l",
            "INSERT INTO ps_category_product (id_category, id_product, position) SELECT 3, seq, seq FROM " + p,
            "INSERT INTO ps_image (id_image, id_product, position, cover) SELECT (p.seq - 1) * 2 + k.seq, p.seq, k.seq, "
            "IF(k.seq = 1, 1, NULL) FROM " + p + " p JOIN seq_1_to_2 k",
            "INSERT INTO ps_image_lang (id_image, id_lang, legend) SELECT i.id_image, l.seq, CONCAT('Vue ', i.position) "
            "FROM ps_image i JOIN seq_1_to_2 l",
            "INSERT INTO ps_feature_product (id_feature, id_product, id_feature_value) SELECT f.seq, p.seq, f.seq * 10 "
            "FROM " + p + " p JOIN seq_1_to_2 f",
            "INSERT INTO ps_product_attribute (id_product_attribute, id_product, reference, price, default_on) "
            "SELECT (p.seq - 1) * 3 + k.seq, p.seq, CONCAT('REF-', p.seq, '-', k.seq), k.seq, IF(k.seq = 1, 1, NULL) "
            "FROM " + p + " p JOIN seq_1_to_3 k",
            "INSERT INTO ps_product_attribute_combination (id_attribute, id_product_attribute) "
            "SELECT a.seq * 10 + pa.id_product_attribute % 3, pa.id_product_attribute FROM ps_product_attribute pa "
            "JOIN seq_1_to_2 a",
            "INSERT INTO ps_product_attribute_image (id_product_attribute, id_image) "
            "SELECT id_product_attribute, (id_product - 1) * 2 + 1 + id_product_attribute % 2 FROM ps_product_attribute",
            "INSERT INTO ps_stock_available (id_product, id_product_attribute, id_shop, id_shop_group, quantity) "
            "SELECT seq, 0, 1, 0, seq % 50 FROM " + p,
            "INSERT INTO ps_stock_available (id_product, id_product_attribute, id_shop, id_shop_group, quantity, location) "
            "SELECT id_product, id_product_attribute, 1, 0, 3, 'A1' FROM ps_product_attribute",
        };
        // Runs them in list order and stops at the first failure, whose exception carries the
        // start of the statement at fault.
        for (const std::string& sql : lignes)
            requeteBrute(racine, sql);
    }
};

Serveur serveurBench()
{
    Serveur s;
    s.identifiant = QStringLiteral("bench");
    s.nom = QStringLiteral("Bench");
    // The numeric address makes the client go through TCP and the port; "localhost" would make the
    // C client use the Unix socket instead. lectureBrute's connection uses the same address, so
    // both sides pay for the same transport.
    s.adresse = QStringLiteral("127.0.0.1");
    // std::stoll throws on text that isn't a number; as the context is built inside main's try
    // block, this ends as a printed error.
    s.portMysql = std::stoll(variableBench("QUORBELIN_MYSQL_PORT"));
    s.nomBaseDonnees = QString::fromLatin1(baseBench);
    s.utilisateurMysql = QString::fromStdString(variableBench("QUORBELIN_MYSQL_UTILISATEUR"));
    s.motDePasseMysql = QString::fromStdString(variableBench("QUORBELIN_MYSQL_MOT_DE_PASSE"));
    // Has to match the tables remplir fills and the prefix given to the worker in
    // lireProduitsBench.
    s.prefixeTable = QStringLiteral("ps_");
    s.estActuel = true;
    s.etatConnexion = EtatConnexion::connecte;
    return s;
}

// The filled database, our connection to it through the connection manager, and the C client's
// own connection. Released before the application object ends.
struct Contexte {
    // First member, so built first and destroyed last: the connections below need the filled
    // database to open, and it is dropped only after the C client is closed and this object has
    // let go of its connection and manager.
    BaseBench base;
    std::shared_ptr<ServiceDebug> debug = std::make_shared<ServiceDebug>(nullptr);
    std::shared_ptr<GestionnaireConnexionMysql> gestionnaire;
    std::shared_ptr<ConnexionMysql> connexion;
    MYSQL* client = mysql_init(nullptr);

    explicit Contexte(int nombreProduits)
        : base(nombreProduits)
    {
        const Serveur s = serveurBench();
        // The manager learns which server to use by calling this coroutine. It holds its own copy
        // of `s`, as the local variable is gone once the constructor returns and the manager may
        // call it later.
        gestionnaire = std::make_shared<GestionnaireConnexionMysql>(
            debug, [s]() -> QCoro::Task<std::optional<Serveur>> { co_return std::optional<Serveur>(s); });
        connexion = bench::attendre(gestionnaire->lireConnexion());
        if (!mysql_real_connect(client, "127.0.0.1", s.utilisateurMysql.toUtf8().constData(),
                                s.motDePasseMysql.toUtf8().constData(), baseBench, static_cast<unsigned>(s.portMysql),
                                nullptr, 0)) {
            // The message is copied before mysql_close, which frees the handle that owns it. The
            // close is done by hand because the destructor doesn't run for an object whose
            // constructor throws; the members already built are still destroyed, and BaseBench
            // drops the database.
            const std::string erreur = mysql_error(client);
            mysql_close(client);
            throw std::runtime_error("C client connection: " + erreur);
        }
        // Asks for the character set the database was created with, so that the bytes received
        // don't depend on the client library's default.
        mysql_set_character_set(client, "utf8mb4");
    }

    // The body runs before the members are destroyed, so this connection is closed before
    // BaseBench drops the database.
    ~Contexte() { mysql_close(client); }
};

QCoro::Task<QList<Produit>> lireProduitsBench(std::shared_ptr<ConnexionMysql> connexion, std::shared_ptr<ServiceDebug> debug)
{
    // The worker lives in the coroutine's frame, as do the two shared pointers, taken by value so
    // that they stay valid while the read is suspended.
    WorkerProduitMysql worker(connexion, QStringLiteral("ps_"), debug);
    const WorkerProduitMysql::OptionsLecture options{{QStringLiteral("categorie"), true},
                                                     {QStringLiteral("logo"), true},
                                                     {QStringLiteral("caracteristiques"), true},
                                                     {QStringLiteral("attributs"), true},
                                                     {QStringLiteral("stock"), true}};
    // The category remplir puts every product in, and the one written in the statements of
    // lectureBrute: changing it means changing all three.
    const QList<qint64> categories{3};
    // Awaiting here, rather than handing back the worker's task, keeps the worker, the options and
    // the category list alive until the read is over.
    co_return co_await worker.recupererProduitsBDD(options, 1, categories);
}

// What both sides add up: every product id and language, category, feature value, image,
// combination, attribute value and combination image id, and every quantity.
long long sommeProduitsBench(const QList<Produit>& produits)
{
    // For product 1, the rows BaseBench fills come to 157: id 1, category 3, feature values 10 +
    // 20, images 1 + 2, languages 1 + 2, combinations 1 + 2 + 3, attributes 96, combination images
    // 2 + 1 + 2, and quantities 1 + 3 × 3. Prices and texts aren't in the sum, so a difference
    // there wouldn't show.
    long long s = 0;
    for (const Produit& p : produits) {
        s += p.idProduit + p.stock;
        for (const qint64 id : p.idCategories)
            s += id;
        for (const CaracteristiqueProduit& c : p.caracteristiques)
            s += c.idValeurFeature;
        for (const QString& id : p.idsImages)
            s += id.toLongLong();
        for (const ProduitLangue& l : p.langues)
            s += l.idLangue;
        for (const DeclinaisonProduit& d : p.declinaisons) {
            // The raw side adds product and combination quantities in one pass over
            // ps_stock_available, so both must be counted here: product 7 has 7 of its own and 3
            // for each of three combinations, 16 in all.
            s += d.idDeclinaison + d.stock;
            for (const AttributProduit& a : d.attributs)
                s += a.idAttribut;
            for (const QString& id : d.idsImages)
                s += id.toLongLong();
        }
    }
    return s;
}

// --- The same statements through the C client ---

long long entierBrut(const char* texte, unsigned long longueur)
{
    // A plain SELECT returns numbers as text, and SQL NULL as a null pointer, counted as 0.
    // Copying exactly `longueur` bytes bounds what strtoll reads to this value.
    return texte ? std::strtoll(std::string(texte, longueur).c_str(), nullptr, 10) : 0;
}

// Runs a plain SELECT, reads every row as it streams, touches every byte of every value and
// hands each row to `ligne`.
void lireBrut(MYSQL* client, const std::string& sql,
              const std::function<void(MYSQL_ROW, const unsigned long*)>& ligne)
{
    if (mysql_real_query(client, sql.data(), sql.size()) != 0)
        throw std::runtime_error(sql.substr(0, 120) + ": " + mysql_error(client));
    // Rows come from the server one at a time instead of being stored first. Until the last one is
    // read, the connection accepts no other statement, so `ligne` must not send one on the same
    // client.
    MYSQL_RES* resultat = mysql_use_result(client);
    if (!resultat)
        throw std::runtime_error(mysql_error(client));
    const unsigned colonnes = mysql_num_fields(resultat);
    uint64_t octets = 0;
    while (MYSQL_ROW valeurs = mysql_fetch_row(resultat)) {
        // The lengths belong to the current row and are replaced by the next fetch, like the
        // values themselves: `ligne` has to copy what it wants to keep. They are needed because a
        // value may contain zero bytes.
        const unsigned long* longueurs = mysql_fetch_lengths(resultat);
        for (unsigned c = 0; c < colonnes; ++c) {
            if (!valeurs[c])
                continue;
            // Going through each byte makes this side pay for reading long descriptions too, not
            // only for receiving them.
            for (unsigned long i = 0; i < longueurs[c]; ++i)
                octets += static_cast<unsigned char>(valeurs[c][i]);
        }
        ligne(valeurs, longueurs);
    }
    // Nothing else uses the total; without this line the compiler could remove the loop over the
    // bytes.
    benchmark::DoNotOptimize(octets);
    // Frees the connection for the next statement: lectureBrute sends nine in a row on the same
    // one.
    mysql_free_result(resultat);
}

// The sum of one column of every row.
std::function<void(MYSQL_ROW, const unsigned long*)> ajouterColonneBrute(long long& somme, unsigned colonne)
{
    // The returned function keeps a reference to `somme`, so it must not outlive it. `colonne`
    // counts from 0 in the SELECT list and isn't checked against it.
    return [&somme, colonne](MYSQL_ROW v, const unsigned long* n) { somme += entierBrut(v[colonne], n[colonne]); };
}

// recupererProduitsBDD's statements; the checksum adds up the same values as sommeProduitsBench.
long long lectureBrute(MYSQL* client)
{
    // The first statement collects the product ids, the seven preloads are restricted to that
    // list, and the main statement filters on the category by itself. Each callback picks the
    // column holding the value that sommeProduitsBench adds, so reordering a SELECT list means
    // changing the index with it.
    long long s = 0;
    std::string ids;
    lireBrut(client, "SELECT DISTINCT cp.`id_product` FROM `ps_category_product` cp WHERE cp.`id_category` IN (3) "
                     "ORDER BY cp.`id_product`",
             [&ids](MYSQL_ROW v, const unsigned long* n) {
                 // Builds the text put between the parentheses of each IN, such as 1,2,3. An empty
                 // list would give IN (), which MariaDB rejects; main has checked that products
                 // are there before this runs.
                 if (!ids.empty())
                     ids.push_back(',');
                 ids.append(v[0], n[0]);
             });
    lireBrut(client, "SELECT cp.`id_product`, cp.`id_category`, cl.`name` AS nom_categorie, cp.`position` "
                     "FROM `ps_category_product` cp LEFT JOIN `ps_category_lang` cl ON cp.`id_category` = cl.`id_category` "
                     "AND cl.`id_lang` = 1 AND cl.`id_shop` = 1 WHERE cp.`id_product` IN (" + ids + ") "
                     "ORDER BY cp.`id_product`, cp.`position`", ajouterColonneBrute(s, 1));
    // One row per image and language: each image counts once.
    std::unordered_set<long long> images;
    lireBrut(client, "SELECT i.`id_image`, i.`id_product`, i.`position`, i.`cover`, il.`id_lang`, il.`legend` "
                     "FROM `ps_image` i LEFT JOIN `ps_image_lang` il ON i.`id_image` = il.`id_image` "
                     "WHERE i.`id_product` IN (" + ids + ") ORDER BY i.`id_product`, i.`cover` DESC, i.`position` ASC",
             [&s, &images](MYSQL_ROW v, const unsigned long* n) {
                 const long long id = entierBrut(v[0], n[0]);
                 // insert().second is true only the first time an id is seen. With two legends per
                 // image, product 1 gives the rows 1, 1, 2, 2 and adds 1 + 2 = 3, as the entity
                 // lists each image once.
                 if (images.insert(id).second)
                     s += id;
             });
    lireBrut(client, "SELECT fp.`id_product`, fp.`id_feature`, fp.`id_feature_value` FROM `ps_feature_product` fp "
                     "WHERE fp.`id_product` IN (" + ids + ") ORDER BY fp.`id_product`, fp.`id_feature`",
             ajouterColonneBrute(s, 2));
    // With pa.*, column 0 is whatever the schema declares first in the table. The sum relies on
    // that being id_product_attribute.
    lireBrut(client, "SELECT pa.* FROM `ps_product_attribute` pa WHERE pa.`id_product` IN (" + ids + ") "
                     "ORDER BY pa.`id_product`, pa.`id_product_attribute`", ajouterColonneBrute(s, 0));
    lireBrut(client, "SELECT pac.`id_product_attribute`, pac.`id_attribute` FROM `ps_product_attribute_combination` pac "
                     "INNER JOIN `ps_product_attribute` pa ON pa.`id_product_attribute` = pac.`id_product_attribute` "
                     "WHERE pa.`id_product` IN (" + ids + ") ORDER BY pac.`id_product_attribute`, pac.`id_attribute`",
             ajouterColonneBrute(s, 1));
    // No duplicates are removed here, unlike for the product's images: the other side adds an
    // image under each combination showing it. Combinations 1, 2 and 3 of product 1 show images 2,
    // 1 and 2, which adds 5.
    lireBrut(client, "SELECT pai.`id_product_attribute`, pai.`id_image` FROM `ps_product_attribute_image` pai "
                     "INNER JOIN `ps_product_attribute` pa ON pai.`id_product_attribute` = pa.`id_product_attribute` "
                     "WHERE pa.`id_product` IN (" + ids + ") ORDER BY pai.`id_product_attribute`, pai.`id_image`",
             ajouterColonneBrute(s, 1));
    // Column 2 is the quantity, from the product's own row and from those of its combinations
    // alike.
    lireBrut(client, "SELECT sa.`id_product`, sa.`id_product_attribute`, sa.`quantity`, sa.`location` "
                     "FROM `ps_stock_available` sa WHERE sa.`id_product` IN (" + ids + ") AND sa.`id_shop` = 1 "
                     "ORDER BY sa.`id_product`, sa.`id_product_attribute`", ajouterColonneBrute(s, 2));
    // One row per product and language, a product's rows together: each product counts once,
    // each language with a name once.
    long long dernier = -1;
    lireBrut(client,
             "SELECT DISTINCT p.`id_product`, pl.`id_lang` AS langue_produit_id, pl.`name` AS nom_produit,"
             " pl.`description_short` AS description_courte, pl.`description` AS description_longue, p.`reference`,"
             " CASE WHEN ps.`price` > 0 THEN ps.`price` ELSE p.`price` END AS price,"
             " CASE WHEN ps.`wholesale_price` > 0 THEN ps.`wholesale_price` ELSE p.`wholesale_price` END AS wholesale_price,"
             " p.`weight`, ps.`active`, p.`on_sale`, p.`condition`, p.`show_price`, p.`available_for_order`, p.`date_add`,"
             " p.`date_upd`, p.`id_manufacturer`, m.`name` AS nom_marque, p.`id_supplier`, s.`name` AS nom_fournisseur,"
             " p.`id_category_default`, cl.`name` AS nom_categorie_defaut, p.`ean13`, p.`upc`, ps.`visibility`,"
             " p.`online_only`, p.`id_tax_rules_group`, p.`isbn`, p.`supplier_reference`, p.`minimal_quantity`,"
             " p.`width`, p.`height`, p.`depth`, p.`ecotax`, p.`unity`, p.`unit_price_ratio`,"
             " p.`additional_shipping_cost`, p.`location`, p.`out_of_stock`, p.`is_virtual`, p.`customizable`,"
             " p.`uploadable_files`, p.`text_fields`, p.`advanced_stock_management`, p.`available_date`,"
             " pl.`link_rewrite`, pl.`meta_title`, pl.`meta_description`, pl.`available_now`, pl.`available_later`,"
             " p.`low_stock_threshold`, p.`low_stock_alert`, pl.`delivery_in_stock`, pl.`delivery_out_stock`"
             " FROM `ps_product` p LEFT JOIN `ps_product_lang` pl ON p.`id_product` = pl.`id_product` AND pl.`id_shop` = 1"
             " LEFT JOIN `ps_manufacturer` m ON p.`id_manufacturer` = m.`id_manufacturer`"
             " LEFT JOIN `ps_supplier` s ON p.`id_supplier` = s.`id_supplier`"
             " LEFT JOIN `ps_category_lang` cl ON p.`id_category_default` = cl.`id_category`"
             " AND cl.`id_lang` = COALESCE(pl.`id_lang`, 1) AND cl.`id_shop` = 1"
             " INNER JOIN `ps_product_shop` ps ON p.`id_product` = ps.`id_product` AND ps.`id_shop` = 1"
             " LEFT JOIN `ps_category_product` cp ON p.`id_product` = cp.`id_product` WHERE cp.`id_category` IN (3)"
             " ORDER BY p.`id_product` DESC",
             [&s, &dernier](MYSQL_ROW v, const unsigned long* n) {
                 const long long produit = entierBrut(v[0], n[0]);
                 // Comparing with the previous row is enough because ORDER BY keeps a product's
                 // rows together, and the starting value -1 matches no product, ids beginning at
                 // 1. Product 3000 comes as two rows and adds 3000 + 1 + 2 = 3003; without the
                 // sort, an id could be counted again.
                 if (produit != dernier)
                     s += produit;
                 dernier = produit;
                 // The language is null when the LEFT JOIN found no translation. One whose name is
                 // null or empty is not counted either.
                 if (v[1] && v[2] && n[2] > 0)
                     s += entierBrut(v[1], n[1]);
             });
    return s;
}

} // namespace

// Fills the database, checks one read, compares the two sides, then tears down. The exit code is 0
// only when the comparison concludes favourably.
int main(int argc, char** argv)
{
    // The allocator as the program sets it.
    reglerAllocationMemoire();
    // Created before any connection and declared outside the try block, so that it is still there
    // when the context is destroyed.
    QCoreApplication application(argc, argv);
    const bench::Options options = bench::Options::lire(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Stops on an argument nobody took, before the test server is touched.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    // Stays false if anything throws, so a failed setup gives exit code 1 like a failed
    // comparison.
    bool concluant = false;
    // Catching here also makes sure the stack is unwound, and so the database dropped: with an
    // uncaught exception, the language doesn't guarantee that destructors run.
    try {
        const int nombre = options.petit ? 300 : 3000;
        Contexte contexte(nombre);
        // The first read of the connection learns the columns this shop lacks; the comparison's
        // warm-up run comes after it.
        const QList<Produit> premiers = bench::attendre(lireProduitsBench(contexte.connexion, contexte.debug));
        // The size is tested first, so first() isn't called on an empty list. The side data is
        // checked on one product, against the counts remplir gives each: three combinations, two
        // languages, two images.
        if (premiers.size() != nombre || premiers.first().declinaisons.size() != 3
            || premiers.first().langues.size() != 2 || premiers.first().idsImages.size() != 2)
            throw std::runtime_error("the read did not give every product with its side data");
        bench::Comparaison comparaison;
        comparaison.nomBrut = "client_mariadb";
        concluant = bench::comparerEtConclure(
            "recupererProduitsBDD", options.repetitions, comparaison,
            [&contexte] {
                // Each run includes building the entities and adding them up; the other side adds
                // its values while the rows arrive.
                return sommeProduitsBench(bench::attendre(lireProduitsBench(contexte.connexion, contexte.debug)));
            },
            [&contexte] { return lectureBrute(contexte.client); });
    } catch (const std::exception& erreur) {
        std::fprintf(stderr, "%s\n", erreur.what());
    }
    // Comes after the try block, when the context is already gone, and before the application
    // object ends, on success as on failure.
    LocalisateurServices::instance().reinitialiser();
    return concluant ? 0 : 1;
}
