// Reading the product cache: lireProduits over 10,000 products of one category (translations,
// combinations, images, features) against the same statements run through the raw sqlite3 C
// API on the same file, reading every column value without building entities.
#include "donnees/workers/worker_produit_sqlite.h"
#include "donnees/workers/worker_sqlite.h"
#include "plateforme/coffre_identifiants_memoire.h"
#include "plateforme/localisateur_services.h"
#include "services/utils/service_debug.h"
#include "services/utils/service_shop_tables.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace {

constexpr int nombreProduits = 10000;

template <typename T>
QCoro::Task<> envelopper(QCoro::Task<T> tache, std::optional<T>* resultat, std::exception_ptr* erreur, QEventLoop* boucle)
{
    try {
        resultat->emplace(co_await std::move(tache));
    } catch (...) {
        *erreur = std::current_exception();
    }
    boucle->quit();
}

QCoro::Task<bool> sansValeur(QCoro::Task<> tache)
{
    co_await std::move(tache);
    co_return true;
}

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

void attendre(QCoro::Task<> tache)
{
    attendre(sansValeur(std::move(tache)));
}

Produit produit(qint64 id)
{
    Produit p;
    p.idProduit = id;
    p.nom = QStringLiteral("Produit %1").arg(id);
    p.prix = 10.0 + id % 100;
    p.prixAchat = 4.0;
    p.stock = id % 50;
    p.reference = QStringLiteral("REF-%1").arg(id, 6, 10, QLatin1Char('0'));
    p.ean13 = QStringLiteral("370000%1").arg(id, 7, 10, QLatin1Char('0'));
    p.active = true;
    p.disponibleCommande = true;
    p.dateCreation = DateHeure::local(2024, 1, 1);
    p.dateModification = DateHeure::local(2024, 6, 1);
    p.idCategorieDefaut = 1;
    p.idCategories = {1};
    p.idTaxRulesGroup = 1;
    p.idsImages = {QString::number(id * 2), QString::number(id * 2 + 1)};
    p.idImagePrincipale = p.idsImages.first();
    p.caracteristiques = {{1, QString(), 1, QString()}, {2, QString(), 3 + id % 2, QString()}};
    for (qint64 langue : {1, 2}) {
        ProduitLangue l;
        l.idProduit = id;
        l.idLangue = langue;
        l.nom = QStringLiteral("Produit %1 (%2)").arg(id).arg(langue);
        l.descriptionCourte = QStringLiteral("<p>Une description courte du produit %1.</p>").arg(id);
        l.description = QStringLiteral("<p>Une longue description du produit %1, avec plusieurs phrases. "
                                       "Elle tient la place d'un vrai texte de fiche produit.</p>")
                            .arg(id);
        l.urlReecrite = QStringLiteral("produit-%1").arg(id);
        p.langues.append(l);
    }
    for (qint64 n : {1, 2}) {
        DeclinaisonProduit d;
        d.idDeclinaison = id * 10 + n;
        d.idProduit = id;
        d.reference = QStringLiteral("REF-%1-%2").arg(id).arg(n);
        d.prixAjout = n;
        d.stock = n * 3;
        d.estParDefaut = n == 1;
        d.attributs = {{n, 1, QString(), QString(), QString(), std::nullopt}, {10, 2, QString(), QString(), QString(), std::nullopt}};
        d.idsImages = {p.idsImages.at(n - 1)};
        p.declinaisons.append(d);
    }
    return p;
}

// The product cache, created and filled once for the whole run.
struct Cache {
    QTemporaryDir dossier;
    std::shared_ptr<ServiceDebug> debug = std::make_shared<ServiceDebug>(nullptr);
    std::unique_ptr<WorkerSqlite> worker;
    std::shared_ptr<BaseSqlite> base;
    std::unique_ptr<WorkerProduitSqlite> produits;
    QByteArray chemin;

    Cache()
    {
        LocalisateurServices::instance().enregistrerSingleton<ServiceShopTables>(std::make_shared<ServiceShopTables>());
        worker = std::make_unique<WorkerSqlite>(debug, std::make_shared<CoffreIdentifiantsMemoire>());
        chemin = dossier.filePath(QStringLiteral("produits.db")).toUtf8();
        worker->definirCheminBaseDonnees(QString::fromUtf8(chemin));
        attendre(worker->initialiserBaseSQLite());
        base = worker->database();
        produits = std::make_unique<WorkerProduitSqlite>(base, debug);

        const QList<Instruction> noms{
            {"INSERT INTO ps_attribute (id_attribute, id_attribute_group, color) VALUES (1, 1, NULL), (2, 1, NULL), (10, 2, '#00ff00')", {}},
            {"INSERT INTO ps_attribute_lang (id_attribute, id_lang, name) VALUES (1, 1, 'S'), (2, 1, 'M'), (10, 1, 'Vert')", {}},
            {"INSERT INTO ps_attribute_group_lang (id_attribute_group, id_lang, name, public_name) VALUES (1, 1, 'Taille', 'Taille'), (2, 1, 'Couleur', 'Couleur')", {}},
            {"INSERT INTO ps_feature (id_feature) VALUES (1), (2)", {}},
            {"INSERT INTO ps_feature_lang (id_feature, id_lang, name) VALUES (1, 1, 'Matière'), (2, 1, 'Contenance')", {}},
            {"INSERT INTO ps_feature_value (id_feature_value, id_feature) VALUES (1, 1), (3, 2), (4, 2)", {}},
            {"INSERT INTO ps_feature_value_lang (id_feature_value, id_lang, value) VALUES (1, 1, 'Céramique'), (3, 1, '25 cl'), (4, 1, '33 cl')", {}},
            {"INSERT INTO ps_category_lang (id_category, id_shop, id_lang, name, link_rewrite) VALUES (1, 1, 1, 'Tasses', 'tasses')", {}},
        };
        attendre(base->lot(noms));
        QList<Produit> lot;
        for (qint64 id = 1; id <= nombreProduits; ++id) {
            lot.append(produit(id));
            if (lot.size() == 1000) {
                attendre(produits->sauvegarderProduits(lot));
                lot.clear();
            }
        }
        if (attendre(produits->lireProduits(1, 1)).size() != nombreProduits)
            throw std::runtime_error("the cache was not filled");
    }
};

Cache& cache()
{
    static Cache c;
    return c;
}

// --- The same statements through the raw C API ---

const char* const selectionProduit =
    "SELECT p.*, pl.name as nom_produit, pl.description_short as description_courte, "
    "pl.description as description_longue, pl.id_lang, COALESCE(sa.quantity, p.quantity, 0) as quantite_stock, "
    "m.name as manufacturer_name, s.name as supplier_name, cl.name as category_name, "
    "COALESCE(ps.price, p.price) as shop_price, COALESCE(ps.wholesale_price, p.wholesale_price) as shop_wholesale_price, "
    "COALESCE(ps.active, p.active) as shop_active, COALESCE(ps.visibility, p.visibility) as shop_visibility, "
    "COALESCE(ps.id_tax_rules_group, p.id_tax_rules_group) as shop_id_tax_rules_group "
    "FROM ps_product p "
    "LEFT JOIN ps_product_lang pl ON p.id_product = pl.id_product AND pl.id_lang = ? AND pl.id_shop = ? "
    "LEFT JOIN ps_stock_available sa ON p.id_product = sa.id_product AND sa.id_product_attribute = 0 AND sa.id_shop = ? "
    "LEFT JOIN ps_manufacturer m ON p.id_manufacturer = m.id_manufacturer "
    "LEFT JOIN ps_supplier s ON p.id_supplier = s.id_supplier "
    "LEFT JOIN ps_category_lang cl ON p.id_category_default = cl.id_category AND cl.id_lang = ? AND cl.id_shop = ? "
    "INNER JOIN ps_product_shop ps ON p.id_product = ps.id_product AND ps.id_shop = ? ORDER BY p.reference ASC";

std::string marqueurs(size_t n)
{
    std::string s;
    s.reserve(n * 2);
    for (size_t i = 0; i < n; ++i)
        s += i ? ",?" : "?";
    return s;
}

// Prepares, binds the leading values then the ids, steps every row and reads every column;
// returns the first column of each row when asked.
std::vector<sqlite3_int64> executerBrut(sqlite3* db, const std::string& sql, const std::vector<sqlite3_int64>& tete,
                                        const std::vector<sqlite3_int64>& ids, bool garderPremiere, int64_t& somme)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    int indice = 1;
    for (sqlite3_int64 v : tete)
        sqlite3_bind_int64(stmt, indice++, v);
    for (sqlite3_int64 v : ids)
        sqlite3_bind_int64(stmt, indice++, v);
    std::vector<sqlite3_int64> premieres;
    const int colonnes = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < colonnes; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                somme += sqlite3_column_int64(stmt, c);
                break;
            case SQLITE_FLOAT:
                somme += static_cast<int64_t>(sqlite3_column_double(stmt, c));
                break;
            case SQLITE_TEXT:
                somme += reinterpret_cast<const char*>(sqlite3_column_text(stmt, c))[0] + sqlite3_column_bytes(stmt, c);
                break;
            default:
                break;
            }
        }
        if (garderPremiere)
            premieres.push_back(sqlite3_column_int64(stmt, 0));
    }
    sqlite3_finalize(stmt);
    return premieres;
}

int64_t lireBrut(sqlite3* db)
{
    int64_t somme = 0;
    executerBrut(db, "SELECT COUNT(*) as count FROM ps_product_shop", {}, {}, false, somme);
    const auto ids = executerBrut(db, selectionProduit, {1, 1, 1, 1, 1, 1}, {}, true, somme);
    const std::string liste = marqueurs(ids.size());
    executerBrut(db, "SELECT id_image, id_product, position, cover FROM ps_image WHERE id_product IN (" + liste
                         + ") ORDER BY id_product, cover DESC, position ASC", {}, ids, false, somme);
    const auto declinaisons = executerBrut(
        db,
        "SELECT pa.id_product_attribute, pa.id_product, pa.reference, pa.ean13, pa.upc, pa.isbn, pa.mpn, pa.price, "
        "pa.wholesale_price, pa.weight, pa.ecotax, pa.unit_price_impact, pa.default_on, pa.supplier_reference, pa.location, "
        "pa.minimal_quantity, pa.low_stock_threshold, pa.low_stock_alert, pa.available_date, "
        "COALESCE(sa.quantity, pa.quantity, 0) as quantity FROM ps_product_attribute pa "
        "LEFT JOIN ps_stock_available sa ON pa.id_product_attribute = sa.id_product_attribute AND pa.id_product = sa.id_product "
        "AND sa.id_shop = ? WHERE pa.id_product IN (" + liste + ") ORDER BY pa.id_product, pa.id_product_attribute",
        {1}, ids, true, somme);
    const std::string listeDeclinaisons = marqueurs(declinaisons.size());
    executerBrut(db,
                 "SELECT pac.id_product_attribute, pac.id_attribute, a.id_attribute_group, al.name as nom_attribut, "
                 "agl.name as nom_groupe_attribut, agl.public_name as nom_public_groupe, a.color as couleur "
                 "FROM ps_product_attribute_combination pac LEFT JOIN ps_attribute a ON pac.id_attribute = a.id_attribute "
                 "LEFT JOIN ps_attribute_lang al ON a.id_attribute = al.id_attribute AND al.id_lang = ? "
                 "LEFT JOIN ps_attribute_group_lang agl ON a.id_attribute_group = agl.id_attribute_group AND agl.id_lang = ? "
                 "WHERE pac.id_product_attribute IN (" + listeDeclinaisons
                     + ") ORDER BY pac.id_product_attribute, a.id_attribute_group, pac.id_attribute",
                 {1, 1}, declinaisons, false, somme);
    executerBrut(db,
                 "SELECT pai.id_product_attribute, pai.id_image FROM ps_product_attribute_image pai "
                 "WHERE pai.id_product_attribute IN (" + listeDeclinaisons + ") ORDER BY pai.id_product_attribute, pai.id_image",
                 {}, declinaisons, false, somme);
    executerBrut(db, "SELECT id_category, id_product FROM ps_category_product WHERE id_product IN (" + liste
                         + ") ORDER BY id_product, position ASC", {}, ids, false, somme);
    executerBrut(db,
                 "SELECT fp.id_product, fp.id_feature, fp.id_feature_value, fl.name as nom_feature, fvl.value as valeur_feature "
                 "FROM ps_feature_product fp INNER JOIN ps_feature f ON fp.id_feature = f.id_feature "
                 "LEFT JOIN ps_feature_lang fl ON f.id_feature = fl.id_feature AND fl.id_lang = ? "
                 "INNER JOIN ps_feature_value fv ON fp.id_feature_value = fv.id_feature_value "
                 "LEFT JOIN ps_feature_value_lang fvl ON fv.id_feature_value = fvl.id_feature_value AND fvl.id_lang = ? "
                 "WHERE fp.id_product IN (" + liste + ") ORDER BY fp.id_product, fp.id_feature",
                 {1, 1}, ids, false, somme);
    executerBrut(db,
                 "SELECT id_product, id_lang, name, description_short, description, link_rewrite, meta_title, meta_description, "
                 "meta_keywords, available_now, available_later, delivery_in_stock, delivery_out_stock FROM ps_product_lang "
                 "WHERE id_product IN (" + liste + ") ORDER BY id_product, id_lang",
                 {}, ids, false, somme);
    executerBrut(db, "SELECT id_product, id_shop FROM ps_product_shop WHERE id_product IN (" + liste
                         + ") ORDER BY id_product, id_shop", {}, ids, false, somme);
    return somme;
}

double secondesNotreCouche = 0;
double secondesBrut = 0;

double duree(std::chrono::steady_clock::time_point debut)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
}

void BM_LireProduits(benchmark::State& state)
{
    Cache& c = cache();
    double total = 0;
    for (auto _ : state) {
        const auto debut = std::chrono::steady_clock::now();
        auto produits = attendre(c.produits->lireProduits(1, 1));
        total += duree(debut);
        benchmark::DoNotOptimize(produits);
    }
    secondesNotreCouche = total / static_cast<double>(state.iterations());
}

void BM_Sqlite3Brut(benchmark::State& state)
{
    Cache& c = cache();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(c.chemin.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open the cache file");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        const auto debut = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(lireBrut(db));
        total += duree(debut);
    }
    sqlite3_close(db);
    secondesBrut = total / static_cast<double>(state.iterations());
}

BENCHMARK(BM_LireProduits)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sqlite3Brut)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (secondesNotreCouche > 0 && secondesBrut > 0) {
        std::printf("lireProduits: %.1f ms\nsqlite3: %.1f ms\nratio: %.2f\n", secondesNotreCouche * 1000,
                    secondesBrut * 1000, secondesNotreCouche / secondesBrut);
    }
    return 0;
}
