// Reading the product cache: lireProduits over 10,000 products of one category (translations,
// combinations, images, features) against the worker's own statements run through the raw
// sqlite3 C API on the same file, reading every column value without building entities.
#include "support_bench.h"

#include "donnees/workers/sqlite/worker_produit_sqlite.h"
#include "services/utils/service_shop_tables.h"

namespace {

// Builds product `id` with no randomness, so that two fills give the same rows. The ids derived
// from it don't collide between products: images are 2·id and 2·id+1 (product 7 has 14 and 15),
// combinations 10·id+1 and 10·id+2 (71 and 72). The feature values and attributes point to ids
// that Cache inserts with their names; changing one here needs the matching row there.
Produit produit(qint64 id)
{
    Produit p;
    p.idProduit = id;
    p.nom = QStringLiteral("Produit %1").arg(id);
    p.prix = 10.0 + id % 100;
    p.prixAchat = 4.0;
    p.stock = id % 50;
    p.reference = QStringLiteral("REF-%1").arg(id, 6, 10, QLatin1Char('0'));
    // The prefix of 6 digits and the id padded to 7 make 13 characters: product 42 gets
    // 3700000000042. The padding is a minimum width, so an id of 8 digits would make the code too
    // long.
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
    // Feature 1 takes value 1 for every product; feature 2 takes value 3 for an even id and 4 for
    // an odd one, the values Cache declares under feature 2. The texts stay empty here, the labels
    // being in the tables.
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
        d.attributs = {{n, 1, QString(), QString(), QString(), std::nullopt},
                       {10, 2, QString(), QString(), QString(), std::nullopt}};
        // Each combination shows one of the product's own images: n = 1 takes index 0, n = 2 index
        // 1. p.idsImages must therefore be filled before this loop and hold at least as many
        // images as there are combinations.
        d.idsImages = {p.idsImages.at(n - 1)};
        p.declinaisons.append(d);
    }
    return p;
}

// The product cache, created and filled once for the whole run.
struct Cache {
    // Declared before the worker, which is built on its connection: members are destroyed in
    // reverse order, so the worker goes first.
    bench::BaseEssai base;
    std::unique_ptr<WorkerProduitSqlite> produits;

    explicit Cache(int nombreProduits)
    {
        produits = std::make_unique<WorkerProduitSqlite>(base.base, base.debug);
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
        bench::attendre(base.base->lot(noms));
        QList<Produit> lot;
        // Saves in batches of 1000, the last one shorter when the count isn't a multiple: 2,500
        // products go as 1000, 1000 and 500. Each save is awaited before the list is cleared for
        // the next batch.
        for (qint64 id = 1; id <= nombreProduits; ++id) {
            lot.append(produit(id));
            if (lot.size() == 1000 || id == nombreProduits) {
                bench::attendre(produits->sauvegarderProduits(lot));
                lot.clear();
            }
        }
        // A fill that lost products would still give two timings, but of a smaller read, so the
        // count is checked with the same call as the one measured.
        if (bench::attendre(produits->lireProduits(1, 1)).size() != nombreProduits)
            throw std::runtime_error("the cache was not filled");
        base.ouvrirBrute();
    }
};

// Adds up ids and stocks over the whole product tree, so that the result can be compared with the
// sum of lireBrut. Addition doesn't depend on the order of the rows. Prices and texts are left
// out, and a field added here must be added there too.
long long sommeProduits(const QList<Produit>& produits)
{
    long long s = 0;
    for (const Produit& p : produits) {
        s += p.idProduit + p.stock;
        for (const QString& image : p.idsImages)
            s += image.toLongLong();
        for (const DeclinaisonProduit& d : p.declinaisons) {
            s += d.idDeclinaison;
            for (const AttributProduit& a : d.attributs)
                s += a.idAttribut;
            for (const QString& image : d.idsImages)
                s += image.toLongLong();
        }
        for (qint64 categorie : p.idCategories)
            s += categorie;
        for (const CaracteristiqueProduit& c : p.caracteristiques)
            s += c.idValeurFeature;
        for (const ProduitLangue& l : p.langues)
            s += l.idLangue;
        for (qint64 shop : p.shopIds)
            s += shop;
    }
    return s;
}

int indiceColonne(sqlite3_stmt* instruction, const char* nom)
{
    // A missing column stops the run with its name as the message, rather than passing a negative
    // index to sqlite3_column_int64.
    const int colonne = bench::colonneBrute(instruction, nom);
    if (colonne < 0)
        throw std::runtime_error(nom);
    return colonne;
}

// lireProduits(1, 1) on the raw API: the same statements, in the same order, with the same
// bound values; the checksum adds up the same ids as sommeProduits.
long long lireBrut(sqlite3* db)
{
    const auto& i = WorkerProduitSqlite::instructionsLecture();
    long long s = 0;
    // The count of shops decides which of the two product statements runs: the one restricted to a
    // shop as soon as the count is above zero, else the general one.
    bool filtrer = false;
    bench::executerBrut(db, i.compteShops, {}, [&](sqlite3_stmt* r) { filtrer = sqlite3_column_int64(r, 0) > 0; });

    std::vector<sqlite3_int64> ids;
    int colonneId = -1;
    int colonneStock = -1;
    bench::executerBrut(db, filtrer ? i.produitsDuShop : i.produits, {1, 1, 1, 1, 1, 1}, [&](sqlite3_stmt* r) {
        // The positions are looked up by name once, on the first row, since the statement handle
        // is only at hand inside the callback; later rows reuse them.
        if (colonneId < 0) {
            colonneId = indiceColonne(r, "id_product");
            colonneStock = indiceColonne(r, "quantite_stock");
        }
        ids.push_back(sqlite3_column_int64(r, colonneId));
        s += sqlite3_column_int64(r, colonneId) + sqlite3_column_int64(r, colonneStock);
    });
    // Puts the fixed values ahead of the product ids, in the order they are bound: avec({1, 1})
    // over products 5 and 6 gives 1, 1, 5, 6. It works on its own copy, so `ids` stays unchanged
    // for the next statements.
    auto avec = [&ids](std::vector<sqlite3_int64> tete) {
        tete.insert(tete.end(), ids.begin(), ids.end());
        return tete;
    };
    const QString liste = bench::marqueursBruts(ids.size());
    auto additionner = [&s](int colonne) { return [&s, colonne](sqlite3_stmt* r) { s += sqlite3_column_int64(r, colonne); }; };

    bench::executerBrut(db, i.images.arg(liste), ids, additionner(0));
    std::vector<sqlite3_int64> declinaisons;
    bench::executerBrut(db, i.declinaisons.arg(liste), avec({1}), [&](sqlite3_stmt* r) {
        declinaisons.push_back(sqlite3_column_int64(r, 0));
        s += sqlite3_column_int64(r, 0);
    });
    // Without combinations there is no id to list, and both statements are skipped. Otherwise
    // their ids, gathered by the previous statement, are bound here: 10,000 products of two
    // combinations give 20,000 ids, after two fixed values for the attributes and none for the
    // images.
    if (!declinaisons.empty()) {
        const QString listeDeclinaisons = bench::marqueursBruts(declinaisons.size());
        std::vector<sqlite3_int64> avant{1, 1};
        avant.insert(avant.end(), declinaisons.begin(), declinaisons.end());
        bench::executerBrut(db, i.attributsDeclinaisons.arg(listeDeclinaisons), avant, additionner(1));
        bench::executerBrut(db, i.imagesDeclinaisons.arg(listeDeclinaisons), declinaisons, additionner(1));
    }
    bench::executerBrut(db, i.categories.arg(liste), ids, additionner(0));
    bench::executerBrut(db, i.caracteristiques.arg(liste), avec({1, 1}), additionner(2));
    bench::executerBrut(db, i.traductions.arg(liste), ids, additionner(1));
    bench::executerBrut(db, i.shops.arg(liste), ids, additionner(1));
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    // The allocator as the program sets it.
    reglerAllocationMemoire();
    // Both reads handed over return a sum of the same ids and stocks, the first from built
    // entities, the second straight from the columns.
    return bench::lancerLectureCache<Cache>(
        argc, argv, "lireProduits", 50, 10000,
        [](Cache& cache) { return sommeProduits(bench::attendre(cache.produits->lireProduits(1, 1))); }, lireBrut,
        [] {
            LocalisateurServices::instance().enregistrerSingleton<ServiceShopTables>(
                std::make_shared<ServiceShopTables>());
        });
}
