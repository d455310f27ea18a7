/*
 * Checks how the product worker reads a catalogue: it finds the products of the asked categories,
 * reads their combinations and stock in slices of ids, and joins the rows into Produit values. The
 * tests seed the shop double, run one read, then look at both the result and the requests the
 * double received, since the number and filters of those requests are part of what is checked. A
 * progress callback records each finished batch in the fixture. Some tests also register a local
 * SQLite product worker in the shared service locator, which TearDown removes. The last test feeds
 * JSON straight to the parser, without a read.
 */
#include "config/exceptions.h"
#include "donnees/workers/api/helper_api_catalogue.h"
#include "donnees/workers/sqlite/worker_produit_sqlite.h"
#include "donnees/workers/sqlite/worker_sqlite.h"
#include "fixture_produits.h"
#include "plateforme/localisateur_services.h"
#include "services/utils/service_shop_tables.h"

#include <QElapsedTimer>
#include <QPair>

namespace tests {
namespace {

// Adds to the product fixture a record of the progress calls and an optional local store.
class LecturesProduitsApiTest : public ProduitsApiTest {
protected:
    void TearDown() override
    {
        // The locator is a single shared instance that outlives the fixture, so a service left in
        // it would be found by the next test. Each removal is guarded because only tests that
        // called enregistrerProduitsLocaux have anything registered. It comes before the base
        // TearDown because the local worker was built on the base's database.
        auto& localisateur = LocalisateurServices::instance();
        if (localisateur.estEnregistre<WorkerProduitSqlite>())
            localisateur.desenregistrer<WorkerProduitSqlite>();
        if (localisateur.estEnregistre<ServiceShopTables>())
            localisateur.desenregistrer<ServiceShopTables>();
        ProduitsApiTest::TearDown();
    }

    // The local product worker of the locator, on a real SQLite file.
    void enregistrerProduitsLocaux()
    {
        auto& localisateur = LocalisateurServices::instance();
        localisateur.enregistrerSingleton<ServiceShopTables>(std::make_shared<ServiceShopTables>());
        localisateur.enregistrerSingleton<WorkerProduitSqlite>(
            std::make_shared<WorkerProduitSqlite>(base().worker->database(), debug));
    }

    using Progression = QPair<QString, QPair<int, int>>;
    // Calls in the order they came, as kind, then finished and total: {"stock", {1, 2}} is the
    // first of two stock batches.
    QList<Progression> progression;
    // The callback writes into this fixture, so it must not be called once the test is over.
    WorkerProduitApi::ProgressionLots suivi()
    {
        return [this](int termine, int total, const QString& type) { progression.append({type, {termine, total}}); };
    }
    // Batches of different kinds may end in any order relative to each other; keeping one kind
    // makes the sequence comparable.
    QList<QPair<int, int>> progressionDe(const QString& type) const
    {
        QList<QPair<int, int>> resultat;
        for (const Progression& p : progression) {
            if (p.first == type)
                resultat.append(p.second);
        }
        return resultat;
    }
};

TEST_F(LecturesProduitsApiTest, UneCategorieDonneSesProduitsAvecDeclinaisonsStocksEtEmplacements)
{
    // The category lists 2 before 1, with ids as strings. The request and the result below are
    // both in ascending id order, so the order of the links does not carry through.
    boutique.ajouterElement("categories", Ligne{{"id", 5}, {"active", "1"}, {"name", "Tasses"}, {"link_rewrite", "tasses"},
                                                {"associations", QVariant::fromValue(Ligne{{"products", QVariantList{
                                                    QVariant::fromValue(Ligne{{"id", "2"}}), QVariant::fromValue(Ligne{{"id", "1"}})}}})}});
    boutique.ajouterElement("products", produitDouble(1, "Mug", {11, 12, 13}, {5}));
    boutique.ajouterElement("products", produitDouble(2, "Bol", {}, {5}));
    // In category 2 only, so its presence in the result would mean the category was not applied.
    boutique.ajouterElement("products", produitDouble(3, "Hors catégorie", {}, {2}));
    boutique.ajouterElement("combinations", declinaisonDouble(11, 1, {31}));
    Ligne defaut = declinaisonDouble(12, 1, {32, 33});
    defaut.inserer("default_on", "1");
    boutique.ajouterElement("combinations", defaut);
    // 13 is listed by the product but the shop no longer has it.
    boutique.ajouterElement("stock_availables", stockDouble(1, 1, 0, 9, "Réserve"));
    // Combination 12 gets no stock row: it must still come back, with stock 0 and an empty
    // location.
    boutique.ajouterElement("stock_availables", stockDouble(2, 1, 11, 3, "A1"));
    boutique.ajouterElement("stock_availables", stockDouble(3, 2, 0, 7, "B2"));

    const QList<Produit> produits = attendre(worker().recupererProduitsPourBoutiqueAPI(5, 1, std::nullopt, suivi()));

    ASSERT_EQ(produits.size(), 2);
    const Produit& mug = produits[0];
    EXPECT_EQ(mug.idProduit, 1);
    EXPECT_EQ(mug.nom, "Mug");
    EXPECT_EQ(mug.stock, 9) << "a product with combinations takes its own stock row, as in the read by id";
    EXPECT_EQ(mug.location, "Réserve");
    // Three combinations are listed and two exist: the one that is gone is dropped without failing
    // the read.
    ASSERT_EQ(mug.declinaisons.size(), 2);
    EXPECT_EQ(mug.declinaisons[0].idDeclinaison, 11);
    EXPECT_EQ(mug.declinaisons[0].stock, 3);
    EXPECT_EQ(mug.declinaisons[0].emplacement, "A1");
    EXPECT_FALSE(mug.declinaisons[0].estParDefaut);
    EXPECT_EQ(mug.declinaisons[1].stock, 0);
    EXPECT_EQ(mug.declinaisons[1].emplacement, "");
    EXPECT_TRUE(mug.declinaisons[1].estParDefaut);
    ASSERT_EQ(mug.declinaisons[1].attributs.size(), 2);
    EXPECT_EQ(mug.declinaisons[1].attributs[1].idAttribut, 33);
    EXPECT_EQ(produits[1].idProduit, 2);
    EXPECT_EQ(produits[1].stock, 7);
    EXPECT_EQ(produits[1].location, "B2");

    const QList<RequeteRecue> lectures = requetesDe("GET", "/api/products");
    // Both products come from one request carrying their ids, not one request each.
    ASSERT_EQ(lectures.size(), 1);
    EXPECT_EQ(lectures[0].parametre("filter[id]"), "[1|2]");
    EXPECT_EQ(lectures[0].parametre("id_shop"), "1");
    // The batches run side by side, each moving its kind once it ends: the stock counts the
    // combinations' rows and the products' own.
    EXPECT_EQ(progressionDe("stock"), (QList<QPair<int, int>>{{1, 2}, {2, 2}}));
    EXPECT_EQ(progressionDe("combination"), (QList<QPair<int, int>>{{1, 1}}));
    // Two stock steps and one combination step make three, so no other kind was reported.
    EXPECT_EQ(progression.size(), 3);
}

// 801 is one more than a slice of 800, so the second slice holds a single id, the smallest case
// where a second request is needed.
TEST_F(LecturesProduitsApiTest, HuitCentUneDeclinaisonsFontDeuxLotsDeChaqueSorte)
{
    QList<qint64> ids;
    for (qint64 id = 1; id <= 801; ++id) {
        ids.append(id);
        boutique.ajouterElement("combinations", declinaisonDouble(id, 1));
    }
    // The only stock row belongs to the combination in the second slice, so stock 4 on the last
    // one proves that slice was read and joined to the right combination.
    boutique.ajouterElement("stock_availables", stockDouble(1, 1, 801, 4, "Z9"));
    boutique.ajouterElement("products", produitDouble(1, "Mug", ids));

    const QList<Produit> produits = attendre(worker().recupererProduitsPourBoutiqueAPI(std::nullopt, 1, std::nullopt, suivi()));

    ASSERT_EQ(produits.size(), 1);
    ASSERT_EQ(produits[0].declinaisons.size(), 801);
    EXPECT_EQ(produits[0].declinaisons.last().stock, 4);
    EXPECT_EQ(produits[0].declinaisons.last().emplacement, "Z9");
    // Three stock batches: combinations 1 to 800, combination 801, then the product's own row. The
    // total is 3 from the first call on.
    EXPECT_EQ(progressionDe("stock"), (QList<QPair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(progressionDe("combination"), (QList<QPair<int, int>>{{1, 2}, {2, 2}}));
    EXPECT_EQ(progression.size(), 5);
    const QList<RequeteRecue> stocks = requetesDe("GET", "/api/stock_availables");
    ASSERT_EQ(stocks.size(), 3) << "two batches of combinations, then the product's own row";
    EXPECT_EQ(stocks[1].parametre("filter[id_product_attribute]"), "[801]");
    EXPECT_EQ(stocks[2].parametre("filter[id_product]"), "[1]");
    // Attribute 0 restricts this read to the product's own row, leaving out the rows of its 801
    // combinations.
    EXPECT_EQ(stocks[2].parametre("filter[id_product_attribute]"), "[0]");
}

// A slice of ids may hold more stock rows than ids: a product's combinations have rows of their
// own beside the products' (listed first here), a combination a row in each of two shops (one
// after the other). Every row of every slice is read; a slice whose rows fit in a page takes one
// request.
TEST_F(LecturesProduitsApiTest, UneTrancheAuxLignesPlusNombreusesQueSesIdsEstLueJusquAuBout)
{
    // requetesStock is the exact number of stock requests expected, so both a row left unread and
    // a needless extra request are noticed.
    struct Cas {
        const char* nom;
        int produits;
        int declinaisonsDuPremier;
        bool deuxBoutiques;
        int requetesStock;
    };
    // First case: one request for the 10 combination rows and one for the 800 products' own rows,
    // so 2. Second case: 800 combinations in two shops make 1600 rows, read in two requests, plus
    // one for the single product's row, so 3.
    const QList<Cas> cas{
        {"produits dont un a dix declinaisons", 800, 10, false, 2},
        {"un produit, 800 declinaisons dans deux boutiques", 1, 800, true, 3},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Both cases use the same double, so the items and the recorded requests of the first
        // would otherwise be counted in the second.
        for (const char* ressource : {"products", "combinations", "stock_availables"})
            boutique.viderRessource(ressource);
        boutique.viderRequetes();
        // Gives 3 to 99, never 0, so a row that was not read cannot pass for a right value.
        // Product 1 gets 4, combination 10001 gets 13.
        const auto quantite = [](qint64 id) { return 3 + id % 97; };
        qint64 idStock = 0;
        QList<qint64> declinaisons;
        for (qint64 d = 1; d <= c.declinaisonsDuPremier; ++d) {
            declinaisons.append(10000 + d);
            boutique.ajouterElement("combinations", declinaisonDouble(10000 + d, 1));
            // Both shops' rows carry the same quantity and have consecutive ids, which puts the
            // two rows of a combination side by side.
            for (qint64 shop = 1; shop <= (c.deuxBoutiques ? 2 : 1); ++shop) {
                Ligne ligne = stockDouble(++idStock, 1, 10000 + d, quantite(10000 + d));
                ligne.inserer("id_shop", shop);
                boutique.ajouterElement("stock_availables", ligne);
            }
        }
        for (qint64 id = 1; id <= c.produits; ++id) {
            // Only product 1 has combinations, which is why the checks on them look at produits[0]
            // alone.
            boutique.ajouterElement("products", produitDouble(id, "P" + QString::number(id), id == 1 ? declinaisons : QList<qint64>{}));
            boutique.ajouterElement("stock_availables", stockDouble(++idStock, id, 0, quantite(id)));
        }

        const QList<Produit> produits =
            attendre(worker().recupererProduitsPourBoutiqueAPI(std::nullopt, 1, std::nullopt), std::chrono::seconds(60));

        ASSERT_EQ(produits.size(), c.produits);
        // Mismatches are counted and checked once, so a broken read gives one failure rather than
        // hundreds.
        int faux = 0;
        for (const Produit& p : produits)
            faux += p.stock != quantite(p.idProduit) ? 1 : 0;
        EXPECT_EQ(faux, 0) << "products whose stock is not the shop's";
        ASSERT_EQ(produits[0].declinaisons.size(), c.declinaisonsDuPremier);
        int declinaisonsFausses = 0;
        for (const DeclinaisonProduit& d : produits[0].declinaisons)
            declinaisonsFausses += d.stock != quantite(d.idDeclinaison) ? 1 : 0;
        EXPECT_EQ(declinaisonsFausses, 0) << "combinations whose stock is not the shop's";
        EXPECT_EQ(requetesDe("GET", "/api/stock_availables").size(), c.requetesStock);
    }
}

TEST_F(LecturesProduitsApiTest, DeuxCategoriesLisentLesIdsDeLaBoutiqueParRequetesDeHuitCents)
{
    // Answers of 800 products: the fixture's short limit only where the machine is fast enough.
    DelaisRequetesApi delais = HelperWorkerApi::delais();
    delais.attenteMax = delaiAjuste(delais.attenteMax);
    HelperWorkerApi::definirDelais(delais);
    // The local store knows one product of the categories only: the shop's categories say
    // which products they hold.
    enregistrerProduitsLocaux();
    // One link is enough to tell the sources apart: a read relying on the local store would find
    // product 1 alone instead of 900.
    attendre(base().worker->database()->executer(
        "INSERT INTO ps_category_product (id_category, id_product, position) VALUES (5, 1, 0)"));
    QVariantList dansCinq;
    QVariantList dansHuit;
    // Odd ids go to category 5 and even ones to 8, 450 each, so ids in ascending order can only
    // come from merging the two lists. Each product's stock equals its id, which the last loop
    // relies on.
    for (qint64 id = 1; id <= 900; ++id) {
        (id % 2 ? dansCinq : dansHuit).append(QVariant::fromValue(Ligne{{"id", id}}));
        boutique.ajouterElement("products", produitDouble(id, "P" + QString::number(id)));
        boutique.ajouterElement("stock_availables", stockDouble(id, id, 0, id));
    }
    boutique.ajouterElement("categories", Ligne{{"id", 5}, {"active", "1"}, {"name", "A"}, {"link_rewrite", "a"},
                                                {"associations", QVariant::fromValue(Ligne{{"products", dansCinq}})}});
    boutique.ajouterElement("categories", Ligne{{"id", 8}, {"active", "1"}, {"name", "B"}, {"link_rewrite", "b"},
                                                {"associations", QVariant::fromValue(Ligne{{"products", dansHuit}})}});

    const QList<Produit> produits = attendre(worker().recupererProduitsPourBoutiqueAPI(std::nullopt, 1, QList<qint64>{5, 8}));

    QStringList filtres;
    for (const RequeteRecue& q : requetesDe("GET", "/api/products")) {
        // A slice may be asked for by more than one request, so only distinct filters are kept, in
        // the order they first appeared.
        if (!filtres.contains(q.parametre("filter[id]")))
            filtres.append(q.parametre("filter[id]"));
    }
    ASSERT_EQ(filtres.size(), 2);
    // 799 separators mean 800 ids; the second filter has 99, so the remaining 100 ids, from 801 to
    // 900.
    EXPECT_EQ(filtres[0].count('|'), 799);
    EXPECT_TRUE(filtres[0].startsWith("[1|2|3|"));
    EXPECT_TRUE(filtres[1].startsWith("[801|"));
    EXPECT_EQ(filtres[1].count('|'), 99);
    EXPECT_FALSE(requetesDe("GET", "/api/categories").isEmpty());
    ASSERT_EQ(produits.size(), 900);
    // Position i must hold product i + 1 with stock i + 1, which checks the order and the join of
    // stock across both slices at once.
    for (qsizetype i = 0; i < produits.size(); ++i) {
        ASSERT_EQ(produits[i].idProduit, i + 1);
        ASSERT_EQ(produits[i].stock, i + 1);
    }
}

// Against a slow shop the stock reads of a large catalogue go four at a time, each within its
// own limit, rather than all waiting together.
TEST_F(LecturesProduitsApiTest, LesLecturesDeStockRestentPeuNombreusesEnCours)
{
    // Four full slices plus one product: the last slice holds a single id but still needs a read
    // of its own. No stock rows are seeded, so a slice takes one request.
    const int nombre = 4 * HelperWorkerApi::tailleLot + 1; // five slices of stock rows
    for (int id = 1; id <= nombre; ++id)
        boutique.ajouterElement("products", produitDouble(id, QStringLiteral("P%1").arg(id)));
    // Each stock answer leaves the shop 300 ms after its request came: the fifth read may only
    // come once one of the first four has had its answer.
    QList<qint64> arrivees;
    // The clock and the list of arrivals are captured by reference in the condition below, so they
    // have to stay alive until the read is over.
    QElapsedTimer horloge;
    horloge.start();
    ReponseProgrammee lente;
    // Also serves as a probe: it notes when each stock request came. Requests for other resources
    // return false and so are neither delayed nor counted.
    lente.condition = [&](const RequeteRecue& requete) {
        if (!requete.chemin.startsWith(QStringLiteral("/api/stock_availables")))
            return false;
        arrivees.append(horloge.elapsed());
        return true;
    };
    lente.delai = std::chrono::milliseconds(300);
    // The delay has to apply to each stock answer; slowing just the first would let the other
    // three finish early and free a place for the fifth read.
    lente.fois = ReponseProgrammee::toujours;
    boutique.programmer(lente);

    const QList<Produit> produits =
        attendre(worker().recupererProduitsPourBoutiqueAPI(std::nullopt, 1, std::nullopt, suivi()), std::chrono::seconds(120));
    EXPECT_EQ(produits.size(), nombre);
    EXPECT_EQ(requetesDe("GET", "/api/stock_availables").size(), 5);
    ASSERT_EQ(arrivees.size(), 5);
    // The index 4 below means the first read past the limit. If the limit changes, the build stops
    // here instead of the test measuring the wrong read.
    static_assert(HelperApiCatalogue::lecturesEnVolMax == 4);
    // Four reads start at about 0 ms and the first answer leaves at 300 ms, so the fifth should
    // come some 300 ms after the first; 250 leaves room for timing noise.
    EXPECT_GE(arrivees[4] - arrivees[0], 250) << "the fifth read went with the first four";
}

TEST_F(LecturesProduitsApiTest, SansIdsConnusLaCategorieParDefautFiltre)
{
    enregistrerProduitsLocaux(); // empty local store
    // Neither category carries product links and the local store is empty, so no ids can be found
    // and the read has to filter on the default category instead.
    boutique.ajouterElement("categories", Ligne{{"id", 5}, {"active", "1"}, {"name", "A"}, {"link_rewrite", "a"}});
    boutique.ajouterElement("categories", Ligne{{"id", 8}, {"active", "1"}, {"name", "B"}, {"link_rewrite", "b"}});
    // Its default category without a link to it: no category lists it.
    Ligne defaut8 = produitDouble(4, "Défaut 8", {}, {2});
    defaut8.inserer("id_category_default", 8);
    boutique.ajouterElement("products", defaut8);
    // Default category 2, outside the asked 5 and 8, so the filter must leave it out.
    boutique.ajouterElement("products", produitDouble(6, "Autre", {}, {2}));

    const QList<Produit> produits = attendre(worker().recupererProduitsPourBoutiqueAPI(std::nullopt, 1, QList<qint64>{5, 8}));

    ASSERT_EQ(produits.size(), 1);
    EXPECT_EQ(produits[0].idProduit, 4);
    // value(0) gives an empty request if none was received, so the check fails cleanly instead of
    // reading past the end of the list.
    EXPECT_EQ(requetesDe("GET", "/api/products").value(0).parametre("filter[id_category_default]"), "[5|8]");
}

TEST_F(LecturesProduitsApiTest, UnLotEnEchecFaitEchouerLaLecture)
{
    // One product with a combination and one without, so that all three kinds of batch take place
    // in the same read.
    boutique.ajouterElement("products", produitDouble(1, "Mug", {11}));
    boutique.ajouterElement("products", produitDouble(2, "Bol"));
    boutique.ajouterElement("combinations", declinaisonDouble(11, 1));
    // A batch of combinations, of their stock, and of the stock of products without any.
    const QList<QPair<QString, QString>> cas{{"/api/combinations", "filter[id]"},
                                             {"/api/stock_availables", "filter[id_product_attribute]"},
                                             {"/api/stock_availables", "filter[id_product]"}};
    for (const auto& [chemin, filtre] : cas) {
        SCOPED_TRACE((chemin + " " + filtre).toStdString());
        ReponseProgrammee refus;
        // The path and filter name are captured by copy because the condition is handed to the
        // double, while the loop's own names end with each turn.
        refus.condition = [chemin, filtre](const RequeteRecue& q) { return q.chemin == chemin && q.aParametre(filtre); };
        refus.statut = 503;
        refus.corps = "Service Unavailable";
        boutique.programmer(refus);
        // Messages and progress are emptied for each case, since the checks below expect exact
        // counts.
        debug->viderMessages();
        progression.clear();

        EXPECT_NE(echecDe(worker().recupererProduitsPourBoutiqueAPI(std::nullopt, 1, std::nullopt, suivi())), nullptr);
        // One combination batch and two stock batches, whichever of them was refused.
        EXPECT_EQ(progression.size(), 3) << "the progress still moves for a failed batch";
        // The message is built with an empty cause and trimmed, so the search matches its fixed
        // text whatever the error was. Exactly one match means the failure is logged once, not
        // once per layer it passes through.
        EXPECT_TRUE(messages(NiveauDebug::erreur)
                        .filter(traduire("workers.erreur_recuperation_produits_ids", {{"erreur", ""}}).trimmed())
                        .size() == 1);
    }
}

TEST_F(LecturesProduitsApiTest, LaLectureParIdDonneLeStockDuProduitEtRienPourUnInconnu)
{
    boutique.ajouterElement("products", produitDouble(1, "Mug", {11}));
    boutique.ajouterElement("combinations", declinaisonDouble(11, 1));
    boutique.ajouterElement("stock_availables", stockDouble(1, 1, 0, 12, "Allée 4"));
    boutique.ajouterElement("stock_availables", stockDouble(2, 1, 11, 5));

    const std::optional<Produit> mug = attendre(worker().recupererProduitParIdAPI(1));
    ASSERT_TRUE(mug);
    // 12 is the product's own row; neither the combination's 5 nor the sum of 17 is taken.
    EXPECT_EQ(mug->stock, 12);
    EXPECT_EQ(mug->location, "Allée 4");
    ASSERT_EQ(mug->declinaisons.size(), 1);
    EXPECT_EQ(mug->declinaisons[0].stock, 5);

    // Cleared so the two checks after it concern the unknown id only: not finding a product is an
    // ordinary empty result, with neither a warning nor an error.
    debug->viderMessages();
    EXPECT_FALSE(attendre(worker().recupererProduitParIdAPI(99)));
    EXPECT_TRUE(messages(NiveauDebug::avertissement).isEmpty());
    EXPECT_TRUE(messages(NiveauDebug::erreur).isEmpty());
}

TEST_F(LecturesProduitsApiTest, LesValeursDuProduitSontLuesAvecLeursDefauts)
{
    // Mixes the forms the parser must accept: numbers as strings or bare, a list with one entry
    // given as an object instead of an array, and fields left out so that their defaults show.
    const QString json = QStringLiteral(R"({"products":[
        {"id":"7","price":"19.9","show_catalog":true,"available_date":"0000-00-00","date_add":"2025-01-31 10:00:00",
         "name":[{"id":2,"value":"Tasse"},{"id":1,"value":"Mug"}],"description":[{"id":1,"value":"Blanc"}],
         "associations":{"images":{"image":{"id":"40"}},"combinations":{"combination":{"id":5}},
                         "product_features":{"product_feature":[{"id":3,"id_feature_value":9},{"id":4,"id_feature_value":0}]},
                         "categories":{"category":{"id":"6"}}}},
        {"id":8,"show_price":"0","show_catalog":"1","visibility":"search","out_of_stock":"1","minimal_quantity":"3","low_stock_threshold":"2"},
        {"id":0,"price":"1"},
        "pas un objet"]})");
    const WorkerProduitApi::ProduitsLus lus = worker()._parserProduitsDepuisJson(json);

    // Four entries give two products: the one with id 0 and the one that is not an object are
    // skipped without stopping the rest.
    ASSERT_EQ(lus.produits.size(), 2);
    const Produit& p = lus.produits[0];
    EXPECT_DOUBLE_EQ(p.prix, 19.9);
    // The JSON has no price with tax, so the plain price fills both fields.
    EXPECT_DOUBLE_EQ(p.prixTtc, 19.9);
    EXPECT_TRUE(p.showPrice);
    EXPECT_TRUE(p.visibleCatalogue);
    // An all-zero date means no date, not a parsing error.
    EXPECT_FALSE(p.dateDisponibilite);
    // No modification date is given, so the creation date takes its place.
    EXPECT_EQ(p.dateModification, p.dateCreation);
    EXPECT_EQ(p.dateCreation, DateHeure::local(2025, 1, 31, 10));
    EXPECT_EQ(p.outOfStock, 2);
    EXPECT_EQ(p.minimalQuantity, 1);
    EXPECT_FALSE(p.lowStockThreshold);
    EXPECT_EQ(p.condition, "new");
    EXPECT_EQ(p.visibility, "both");
    ASSERT_EQ(p.langues.size(), 2);
    EXPECT_EQ(p.langues[0].idLangue, 2) << "languages in the order they were met";
    // The product's name is that of the first language met, here language 2, not that of the
    // lowest id.
    EXPECT_EQ(p.nom, "Tasse");
    EXPECT_EQ(p.langues[1].description, "Blanc");
    // Language 2 has a name but no description, which reads as empty rather than borrowing
    // language 1's text.
    EXPECT_EQ(p.langues[0].description, "");
    EXPECT_EQ(p.idsImages, QList<QString>{"40"});
    EXPECT_EQ(p.idImagePrincipale, "40");
    EXPECT_EQ(p.idCategories, QList<qint64>{6});
    // The second feature has value id 0, meaning no value, and is left out.
    ASSERT_EQ(p.caracteristiques.size(), 1);
    EXPECT_EQ(p.caracteristiques[0].idValeurFeature, 9);
    // Combination ids are returned beside the products, keyed by product id, because the JSON
    // holds only links to them.
    EXPECT_EQ(lus.idsDeclinaisons.value(7), QList<qint64>{5});

    const Produit& q = lus.produits[1];
    EXPECT_FALSE(q.showPrice);
    // show_catalog is "1" here, yet a visibility of "search" makes it false; the first product had
    // no visibility, took "both" and was visible.
    EXPECT_FALSE(q.visibleCatalogue);
    EXPECT_EQ(q.visibility, "search") << "the catalogue flag follows the visibility, not show_catalog";
    EXPECT_EQ(q.outOfStock, 1);
    EXPECT_EQ(q.minimalQuantity, 3);
    EXPECT_EQ(q.lowStockThreshold, 2);
    // A product without combinations has no key at all, so test with contains rather than
    // expecting an empty list.
    EXPECT_FALSE(lus.idsDeclinaisons.contains(8));

    EXPECT_THROW(worker()._parserProduitsDepuisJson("pas du json"), ErreurFormat);
    // Messages were not cleared before this, so a count of one also shows that the skipped entries
    // above logged no error.
    EXPECT_EQ(messages(NiveauDebug::erreur).size(), 1);
}

} // namespace
} // namespace tests
