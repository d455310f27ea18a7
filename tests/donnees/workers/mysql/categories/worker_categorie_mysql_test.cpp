// The category worker on the shop's real schema (no meta_keywords) and on the older one: the
// tree read, translations and shop links, the move with its renumbering and nested-set rebuild,
// the full update, creation and deletion.
#include "config/exceptions.h"
#include "donnees/workers/api/worker_categorie_api.h"
#include "donnees/workers/mysql/connexion_mysql.h"
#include "donnees/workers/mysql/worker_categorie_mysql.h"
#include "plateforme/date_heure.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"
#include "support/attente.h"
#include "support/base_test_mysql.h"
#include "support/double_boutique.h"
#include "support/double_boutique_catalogue.h"
#include "support/double_boutique_produits.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <vector>

namespace {

// Log lines have the form level, bar, message. This one must match the worker's text exactly,
// because the tests count whole equal lines to know how often a statement was retried without the
// column.
const QString ligneColonneAbsente = QStringLiteral("debug|⚠️ Colonne meta_keywords absente (PS ancienne version), retry sans");

// Builds an expected log line from a translation key, so the checks do not depend on the wording
// of the messages.
QString ligneCleCategorie(const char* niveau, const QString& cle, const ParametresTraduction& parametres = {})
{
    return QString::fromLatin1(niveau) + QLatin1Char('|') + traduire(cle, parametres);
}

// Derives the text fields from the name: "Tasses" gives the address "tasses", the title "Tasses |
// Boutique" and the keywords "tasses, cadeau". The category id stays unset, so a test that saves
// translations directly must fill it in.
CategorieLang texteCategorie(qint64 idLangue, const QString& nom, qint64 idShop = 1)
{
    CategorieLang t;
    t.idShop = idShop;
    t.idLangue = idLangue;
    t.nom = nom;
    t.description = QStringLiteral("<p>") + nom + QStringLiteral("</p>");
    t.urlReecrite = nom.toLower();
    t.metaTitre = nom + QStringLiteral(" | Boutique");
    t.metaDescription = QStringLiteral("Tout sur ") + nom;
    t.metaMotsCles = nom.toLower() + QStringLiteral(", cadeau");
    return t;
}

// nleft, nright, level_depth of a category row.
struct BornesCategorie {
    // Zeros mean that no bounds were computed yet. Tests that leave them this way can tell whether
    // a rebuild ran.
    qint64 nleft = 0;
    qint64 nright = 0;
    qint64 profondeur = 0;
};

// Common ground for both schemas. The insertion helpers write rows directly, one table per helper,
// and `arbre()`, `liensBoutique()` and `textes()` turn the tables back into sorted strings. A test
// can thus compare a whole table before and after a worker call and catch changes to rows it did
// not think of.
class CategoriesMysqlBase : public tests::TestMysql {
protected:
    using TestMysql::TestMysql;

    void SetUp() override
    {
        TestMysql::SetUp();
        // A fatal assertion in the parent's SetUp only leaves that function, so the failure has to
        // be tested before the connection is used.
        if (HasFatalFailure())
            return;
        // The connection is opened here on purpose, before the log is cleared, so that what its
        // opening logs does not mix with the lines a test counts.
        connexion();
        viderJournal();
    }

    // Gives a new worker on the shared connection at each call, so anything remembered between two
    // calls has to live in the connection. A temporary worker is fine inside
    // `tests::attendre(...)`, because it lives until the end of the full expression, after the
    // wait.
    WorkerCategorieMysql worker() { return WorkerCategorieMysql(connexion(), QStringLiteral("ps_"), debug()); }

    void insererLangue(qint64 id, const QString& iso, bool active)
    {
        base().inserer(QStringLiteral("lang"),
                       {{QStringLiteral("id_lang"), id}, {QStringLiteral("name"), iso}, {QStringLiteral("active"), active ? 1 : 0},
                        {QStringLiteral("iso_code"), iso}, {QStringLiteral("language_code"), iso},
                        {QStringLiteral("locale"), iso}, {QStringLiteral("date_format_lite"), QStringLiteral("d/m/Y")},
                        {QStringLiteral("date_format_full"), QStringLiteral("d/m/Y H:i:s")}, {QStringLiteral("is_rtl"), 0}});
    }

    // The position written here is the one of the category table. The position per shop is a
    // separate column, set by `lierBoutique`, and tests of moves must seed both consistently.
    void insererCategorie(qint64 id, qint64 parent, qint64 position, BornesCategorie bornes = {}, bool racine = false,
                          qint64 shopDefaut = 1)
    {
        base().inserer(QStringLiteral("category"),
                       {{QStringLiteral("id_category"), id}, {QStringLiteral("id_parent"), parent},
                        {QStringLiteral("id_shop_default"), shopDefaut}, {QStringLiteral("level_depth"), bornes.profondeur},
                        {QStringLiteral("nleft"), bornes.nleft}, {QStringLiteral("nright"), bornes.nright},
                        {QStringLiteral("active"), 1}, {QStringLiteral("date_add"), QStringLiteral("2024-01-02 03:04:05")},
                        {QStringLiteral("date_upd"), QStringLiteral("2024-06-07 08:09:10")},
                        {QStringLiteral("position"), position}, {QStringLiteral("is_root_category"), racine ? 1 : 0}});
    }

    void lierBoutique(qint64 id, qint64 shop, qint64 position = 0)
    {
        base().inserer(QStringLiteral("category_shop"),
                       {{QStringLiteral("id_category"), id}, {QStringLiteral("id_shop"), shop}, {QStringLiteral("position"), position}});
    }

    // Fills only the keys, the name and the lowercased address. The other columns keep their
    // defaults.
    void insererTexte(qint64 id, qint64 shop, qint64 langue, const QString& nom)
    {
        base().inserer(QStringLiteral("category_lang"),
                       {{QStringLiteral("id_category"), id}, {QStringLiteral("id_shop"), shop}, {QStringLiteral("id_lang"), langue},
                        {QStringLiteral("name"), nom}, {QStringLiteral("link_rewrite"), nom.toLower()}});
    }

    void insererGroupe()
    {
        // The group receives its id from the table. Tests only depend on how many groups exist.
        base().inserer(QStringLiteral("group"), {{QStringLiteral("date_add"), QStringLiteral("2024-01-01 00:00:00")},
                                                 {QStringLiteral("date_upd"), QStringLiteral("2024-01-01 00:00:00")}});
    }

    // Root 1 (parent 0) → home 2 → 3 and 4, bounds left at 0 for the rebuild to write.
    void arbreSimple(qint64 position3 = 0, qint64 position4 = 1)
    {
        // The parent id 0 belongs to no row and marks the top of the tree.
        insererCategorie(1, 0, 0);
        insererCategorie(2, 1, 0, {}, true);
        insererCategorie(3, 2, position3);
        insererCategorie(4, 2, position4);
    }

    // "id:parent/position/nleft/nright/depth", by id.
    QStringList arbre()
    {
        QStringList lignes;
        for (const Ligne& l : base().lire(QStringLiteral("SELECT id_category, id_parent, position, nleft, nright, level_depth "
                                                         "FROM ps_category ORDER BY id_category"))) {
            // For example "4:2/1/5/6/2" is category 4 under parent 2, position 1, bounds 5 and 6,
            // depth 2. Tests that only care about parent and position keep the first two parts
            // between slashes.
            lignes.append(QStringLiteral("%1:%2/%3/%4/%5/%6")
                              .arg(l.valeur(QStringLiteral("id_category")).toLongLong())
                              .arg(l.valeur(QStringLiteral("id_parent")).toLongLong())
                              .arg(l.valeur(QStringLiteral("position")).toLongLong())
                              .arg(l.valeur(QStringLiteral("nleft")).toLongLong())
                              .arg(l.valeur(QStringLiteral("nright")).toLongLong())
                              .arg(l.valeur(QStringLiteral("level_depth")).toLongLong()));
        }
        return lignes;
    }

    // "id@shop:position", by id then shop.
    QStringList liensBoutique()
    {
        QStringList lignes;
        for (const Ligne& l : base().lire(QStringLiteral("SELECT id_category, id_shop, position FROM ps_category_shop "
                                                         "ORDER BY id_category, id_shop"))) {
            // The position here is the link's own, not the category's, so a comparison with
            // `arbre()` shows whether a move kept the two in step.
            lignes.append(QStringLiteral("%1@%2:%3")
                              .arg(l.valeur(QStringLiteral("id_category")).toLongLong())
                              .arg(l.valeur(QStringLiteral("id_shop")).toLongLong())
                              .arg(l.valeur(QStringLiteral("position")).toLongLong()));
        }
        return lignes;
    }

    // "id@shop/lang:name", by id, shop, language.
    QStringList textes()
    {
        QStringList lignes;
        for (const Ligne& l : base().lire(QStringLiteral("SELECT id_category, id_shop, id_lang, name FROM ps_category_lang "
                                                         "ORDER BY id_category, id_shop, id_lang"))) {
            // The name is substituted last: chained `arg` calls scan the result again, so a
            // percent sign in a name inserted earlier could be taken for a placeholder.
            lignes.append(QStringLiteral("%1@%2/%3:%4")
                              .arg(l.valeur(QStringLiteral("id_category")).toLongLong())
                              .arg(l.valeur(QStringLiteral("id_shop")).toLongLong())
                              .arg(l.valeur(QStringLiteral("id_lang")).toLongLong())
                              .arg(l.valeur(QStringLiteral("name")).toString()));
        }
        return lignes;
    }

    QStringList requetesEnvoyees() const
    {
        QStringList requetes;
        // Translates the log message with a marker in place of the SQL and keeps what precedes the
        // marker. This gives the fixed beginning of a statement's log line in whatever language is
        // loaded.
        const QString debut = traduire(QStringLiteral("logs_debug.requete_mysql"),
                                       {{QStringLiteral("requete"), QStringLiteral("§")}, {QStringLiteral("params"), QString()}})
                                  .section(QStringLiteral("§"), 0, 0);
        for (const QString& ligne : journal()) {
            if (ligne.startsWith(QStringLiteral("debug|") + debut))
                requetes.append(ligne.mid(6 + debut.size()));
        }
        return requetes;
    }
};

// Adds nothing but a suite name. The inherited constructor leaves the schema at its default.
class WorkerCategorieMysqlTest : public CategoriesMysqlBase {};

class WorkerCategorieMysqlAncienTest : public CategoriesMysqlBase {
protected:
    // Selects the older schema, whose `category_lang` has the `meta_keywords` column.
    WorkerCategorieMysqlAncienTest() : CategoriesMysqlBase(tests::SchemaMysql::ancien) {}
};

// --- Reads -----------------------------------------------------------------------------------------

TEST_F(WorkerCategorieMysqlTest, LArbreSeLitParNleftAvecProduitsBoutiquesEtTraductions)
{
    insererLangue(1, QStringLiteral("fr"), true);
    insererLangue(2, QStringLiteral("de"), false);
    // The bounds contradict the ids: category 4 opens at 3 and category 3 at 5, so the read must
    // give 1, 2, 4, 3.
    insererCategorie(1, 0, 0, {1, 8, 0});
    insererCategorie(2, 1, 0, {2, 7, 1}, true);
    insererCategorie(3, 2, 1, {5, 6, 2});
    insererCategorie(4, 2, 0, {3, 4, 2});
    lierBoutique(3, 1);
    // The link to shop 2 has position 4 while the category itself has position 1. The read is
    // expected to report 1.
    lierBoutique(3, 2, 4);
    lierBoutique(4, 1);
    for (const qint64 produit : {7, 8})
        base().inserer(QStringLiteral("category_product"),
                       {{QStringLiteral("id_category"), 3}, {QStringLiteral("id_product"), produit}, {QStringLiteral("position"), 0}});
    insererTexte(3, 1, 1, QStringLiteral("Tasses"));
    insererTexte(3, 1, 2, QStringLiteral("Tassen")); // a language that is not active
    insererTexte(4, 1, 1, QStringLiteral("Bols"));

    // The same worker is kept for both reads of this test, so the second one starts with the
    // missing column already known.
    WorkerCategorieMysql lecteur = worker();
    const QList<Categorie> categories = tests::attendre(lecteur.recupererCategoriesBDD());
    QList<qint64> ordre;
    for (const Categorie& c : categories)
        ordre.append(c.idCategorie);
    EXPECT_EQ(ordre, QList<qint64>({1, 2, 4, 3}));
    // The first read fails once on the missing column and is sent again without it. A second such
    // line would mean that the result was not remembered.
    EXPECT_EQ(journal().count(ligneColonneAbsente), 1);

    const Categorie& tasses = categories.at(3);
    EXPECT_EQ(tasses.idParent, 2);
    EXPECT_EQ(tasses.nleft, 5);
    EXPECT_EQ(tasses.nright, 6);
    EXPECT_EQ(tasses.niveauProfondeur, 2);
    EXPECT_EQ(tasses.position, 1);
    // Category 3 has two products, two shops and two languages. Counting over a plain join of
    // these tables would give 2 × 2 × 2 = 8, so the products must be counted separately or as
    // distinct ids.
    EXPECT_EQ(tasses.nombreProduits, 2);
    EXPECT_EQ(tasses.shopIds, QList<qint64>({1, 2}));
    EXPECT_TRUE(tasses.active);
    EXPECT_FALSE(tasses.estCategorieRacine);
    EXPECT_EQ(tasses.dateAjout, DateHeure::local(2024, 1, 2, 3, 4, 5));
    EXPECT_EQ(tasses.dateMiseAJour, DateHeure::local(2024, 6, 7, 8, 9, 10));
    // The tree read keeps language 2 although it is inactive. The reads of a single category and
    // of the full translation list leave inactive languages out.
    ASSERT_EQ(tasses.traductions.cles(), QList<qint64>({1, 2}));
    EXPECT_EQ(tasses.traductions.valeur(1).nom, QStringLiteral("Tasses"));
    EXPECT_EQ(tasses.traductions.valeur(1).urlReecrite, QStringLiteral("tasses"));
    // Without the column the keywords come back empty, and the rest of the translation is still
    // filled.
    EXPECT_EQ(tasses.traductions.valeur(1).metaMotsCles, QString());
    EXPECT_EQ(tasses.traductions.valeur(2).nom, QStringLiteral("Tassen"));

    EXPECT_TRUE(categories.at(1).estCategorieRacine);
    // Category 1 has neither text nor link, and still appears in the tree with empty lists.
    EXPECT_TRUE(categories.at(0).traductions.estVide());
    EXPECT_TRUE(categories.at(0).shopIds.isEmpty());
    EXPECT_EQ(categories.at(2).nombreProduits, 0);

    // The inactive language stays out of the full list; the worker knows the column is missing.
    viderJournal();
    const QList<CategorieLang> toutes = tests::attendre(lecteur.recupererToutesTraductionsCategoriesBDD());
    // Three texts are stored and "Tassen" is dropped with its inactive language, leaving one text
    // for category 3 and one for category 4.
    ASSERT_EQ(toutes.size(), 2);
    EXPECT_EQ(toutes.at(0).idCategorie, 3);
    EXPECT_EQ(toutes.at(0).nom, QStringLiteral("Tasses"));
    EXPECT_EQ(toutes.at(1).idCategorie, 4);
    EXPECT_EQ(toutes.at(1).idLangue, 1);
    EXPECT_EQ(requetesEnvoyees().size(), 1);
}

// The same catalogue in the shop's tables and behind its web service: both roads count the
// products each category holds directly.
TEST_F(WorkerCategorieMysqlTest, LesDeuxRoutesComptentLesMemesProduitsParCategorie)
{
    // The double answers the web service requests for categories and products, so the API worker
    // can run against the same catalogue that is written to the tables below.
    tests::DoubleBoutique boutique;
    boutique.ajouterRessource(tests::ressourceCategories());
    boutique.ajouterRessource(tests::ressourceProduits());
    arbreSimple();
    for (const qint64 id : {1, 2, 3, 4})
        boutique.ajouterElement(QStringLiteral("categories"),
                                Ligne{{QStringLiteral("id"), id}, {QStringLiteral("id_parent"), id == 1 ? 0 : id == 2 ? 1 : 2},
                                      {QStringLiteral("active"), QStringLiteral("1")},
                                      {QStringLiteral("name"), QStringLiteral("C%1").arg(id)},
                                      {QStringLiteral("link_rewrite"), QStringLiteral("c%1").arg(id)}});
    // Product → its categories.
    const QList<std::pair<qint64, QList<qint64>>> liens{{7, {2, 3}}, {8, {3}}, {9, {3, 4}}};
    // The same pairs feed both sides: a row of `category_product` for the database, an association
    // inside the product for the web service.
    for (const auto& [produit, categories] : liens) {
        QVariantList associations;
        for (const qint64 categorie : categories) {
            base().inserer(QStringLiteral("category_product"), {{QStringLiteral("id_category"), categorie},
                                                                {QStringLiteral("id_product"), produit},
                                                                {QStringLiteral("position"), 0}});
            associations.append(QVariant::fromValue(Ligne{{QStringLiteral("id"), categorie}}));
        }
        boutique.ajouterElement(QStringLiteral("products"),
                                Ligne{{QStringLiteral("id"), produit}, {QStringLiteral("price"), QStringLiteral("1")},
                                      {QStringLiteral("name"), QStringLiteral("P%1").arg(produit)},
                                      {QStringLiteral("associations"),
                                       QVariant::fromValue(Ligne{{QStringLiteral("categories"), associations}})}});
    }
    // Compares by category id, so the two workers may return the categories in different orders.
    const auto comptes = [](const QList<Categorie>& categories) {
        QMap<qint64, qint64> n;
        for (const Categorie& c : categories)
            n.insert(c.idCategorie, c.nombreProduits);
        return n;
    };
    // Product 7 counts for 2 and 3, product 8 for 3, product 9 for 3 and 4, hence 1, 3 and 1.
    // Category 1 stays at 0: products of descendants are not added, otherwise both 1 and 2 would
    // show 3.
    const QMap<qint64, qint64> attendus{{1, 0}, {2, 1}, {3, 3}, {4, 1}};
    EXPECT_EQ(comptes(tests::attendre(worker().recupererCategoriesBDD())), attendus);
    WorkerCategorieApi api(debug(), boutique.serveurWebservice());
    EXPECT_EQ(comptes(tests::attendre(api.recupererCategoriesPourBoutiqueAPI(1))), attendus);
}

TEST_F(WorkerCategorieMysqlTest, UneCategorieDePlusieursBoutiquesLitLeTexteDeSaBoutiqueParDefaut)
{
    struct Cas {
        qint64 shopDefaut;
        qint64 shopLu;
    };
    // Default shops 2 and 1 have a text of their own. Default shop 3 has neither text nor link,
    // and the read then falls back to the text of shop 1.
    const std::vector<Cas> cas = {{2, 2}, {3, 1}, {1, 1}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.shopDefaut);
        base().vider();
        insererLangue(1, QStringLiteral("fr"), true);
        insererCategorie(3, 2, 0, {}, false, c.shopDefaut);
        lierBoutique(3, 1);
        lierBoutique(3, 2);
        insererTexte(3, 1, 1, QStringLiteral("Tasses du shop 1"));
        insererTexte(3, 2, 1, QStringLiteral("Tasses du shop 2"));
        const QList<Categorie> categories = tests::attendre(worker().recupererCategoriesBDD());
        ASSERT_EQ(categories.size(), 1);
        EXPECT_EQ(categories.first().traductions.valeur(1).nom, QStringLiteral("Tasses du shop %1").arg(c.shopLu));
        // The translation must also say which shop it came from. In the fallback case that is shop
        // 1 and not the default shop 3.
        EXPECT_EQ(categories.first().traductions.valeur(1).idShop, c.shopLu);
    }
}

TEST_F(WorkerCategorieMysqlTest, LesLiensBoutiqueSeLisentAvecLeurPositionOuDonnentUneListeVide)
{
    // The links are inserted out of order, while the read is expected to start with 3@1 and end
    // with 4@2.
    lierBoutique(4, 2, 3);
    lierBoutique(3, 1, 1);
    lierBoutique(4, 1, 0);
    const QList<Ligne> liens = tests::attendre(worker().recupererCategoryShopBDD());
    ASSERT_EQ(liens.size(), 3);
    EXPECT_EQ(liens.at(0), (Ligne{{QStringLiteral("id_category"), 3}, {QStringLiteral("id_shop"), 1}, {QStringLiteral("position"), 1}}));
    EXPECT_EQ(liens.at(2), (Ligne{{QStringLiteral("id_category"), 4}, {QStringLiteral("id_shop"), 2}, {QStringLiteral("position"), 3}}));

    viderJournal();
    // Renaming the table makes the read fail for real. It gets its name back before the checks, so
    // the following tests find it.
    base().executer(QStringLiteral("RENAME TABLE ps_category_shop TO ps_category_shop_cachee"));
    const QList<Ligne> aucun = tests::attendre(worker().recupererCategoryShopBDD());
    base().executer(QStringLiteral("RENAME TABLE ps_category_shop_cachee TO ps_category_shop"));
    // This read does not throw when it fails: it returns an empty list and logs one error. An
    // empty result alone therefore does not prove that no link exists.
    EXPECT_TRUE(aucun.isEmpty());
    const QStringList erreurs = journal().filter(QStringLiteral("erreur|"));
    ASSERT_EQ(erreurs.size(), 1);
    EXPECT_TRUE(erreurs.first().contains(QStringLiteral("category_shop: "))) << erreurs.first().toStdString();
}

TEST_F(WorkerCategorieMysqlTest, UneCategorieSeLitParSonIdAvecLesTextesDeSaBoutiqueParDefaut)
{
    insererLangue(1, QStringLiteral("fr"), true);
    insererLangue(2, QStringLiteral("de"), false);
    insererLangue(3, QStringLiteral("es"), true);
    // Shop 2 is the default, so the text of shop 1 inserted below must not be returned even though
    // it has the same language.
    insererCategorie(3, 2, 4, {5, 6, 2}, false, 2);
    lierBoutique(3, 2);
    lierBoutique(3, 0); // a link to no shop
    insererTexte(3, 1, 1, QStringLiteral("Tasses du shop 1"));
    insererTexte(3, 2, 1, QStringLiteral("Tasses"));
    insererTexte(3, 2, 2, QStringLiteral("Tassen"));
    insererTexte(3, 2, 3, QStringLiteral("Tazas"));
    base().inserer(QStringLiteral("category_product"),
                   {{QStringLiteral("id_category"), 3}, {QStringLiteral("id_product"), 9}, {QStringLiteral("position"), 0}});

    WorkerCategorieMysql lecteur = worker();
    const std::optional<Categorie> tasses = tests::attendre(lecteur.recupererCategorieParIdBDD(3));
    ASSERT_TRUE(tasses);
    EXPECT_EQ(tasses->position, 4);
    EXPECT_EQ(tasses->nleft, 5);
    EXPECT_EQ(tasses->idBoutiqueDefaut, 2);
    EXPECT_EQ(tasses->nombreProduits, 1);
    // The link with shop 0 is filtered out, so only a real shop id reaches the category.
    EXPECT_EQ(tasses->shopIds, QList<qint64>({2}));
    EXPECT_EQ(tasses->dateAjout, DateHeure::local(2024, 1, 2, 3, 4, 5));
    // Language 2 has a text for the right shop but is inactive, so it is left out here, unlike in
    // the tree read.
    ASSERT_EQ(tasses->traductions.cles(), QList<qint64>({1, 3}));
    EXPECT_EQ(tasses->traductions.valeur(1).nom, QStringLiteral("Tasses"));
    EXPECT_EQ(tasses->traductions.valeur(1).idShop, 2);
    EXPECT_EQ(tasses->traductions.valeur(3).nom, QStringLiteral("Tazas"));

    // An unknown id is an empty optional and not an error.
    EXPECT_EQ(tests::attendre(lecteur.recupererCategorieParIdBDD(99)), std::nullopt);
}

// --- Translations and shop links ----------------------------------------------------------------

TEST_F(WorkerCategorieMysqlTest, LesTraductionsEtLesLiensBoutiqueSEcriventParBoutique)
{
    insererLangue(1, QStringLiteral("fr"), true);
    WorkerCategorieMysql ecrivain = worker();
    CategorieLang tasses = texteCategorie(1, QStringLiteral("Tasses"), 1);
    // The saved entries carry their own category id, because this call takes translations from any
    // category in one list.
    tasses.idCategorie = 3;
    CategorieLang tassesShop2 = texteCategorie(1, QStringLiteral("Tasses 2"), 2);
    tassesShop2.idCategorie = 3;
    // A fresh worker on a shop without meta_keywords: its first statement is this write.
    tests::attendre(ecrivain.sauvegarderTraductionsCategories({tasses, tassesShop2}));
    EXPECT_EQ(textes(), QStringList({"3@1/1:Tasses", "3@2/1:Tasses 2"}));
    // The write meets the missing column, is retried without it, and both texts are stored after a
    // single retry.
    EXPECT_EQ(journal().count(ligneColonneAbsente), 1);
    EXPECT_EQ(base().lire(QStringLiteral("SELECT meta_title FROM ps_category_lang WHERE id_shop = 2")).first().valeur(QStringLiteral("meta_title")),
              QVariant(QStringLiteral("Tasses 2 | Boutique")));

    // Removes the texts of one shop only. Shop 1 keeps its text in the same language.
    tests::attendre(ecrivain.supprimerTraductionsCategorieParShop(3, 2));
    EXPECT_EQ(textes(), QStringList({"3@1/1:Tasses"}));

    tests::attendre(ecrivain.associerCategorieABoutiques(3, {1, 2}, 5));
    // Shop 2 is already linked at position 5. Linking it again without a position must neither
    // fail on the duplicate key nor reset that position.
    tests::attendre(ecrivain.associerCategorieABoutiques(3, {2}));
    EXPECT_EQ(liensBoutique(), QStringList({"3@1:5", "3@2:5"}));
    tests::attendre(ecrivain.dissocierCategorieDeBoutiques(3, {2, 4}));
    EXPECT_EQ(liensBoutique(), QStringList({"3@1:5"}));
    EXPECT_EQ(journal().filter(QStringLiteral("avertissement|")).size(), 1); // shop 4 had no link
}

// --- Move ------------------------------------------------------------------------------------------

TEST_F(WorkerCategorieMysqlTest, LeDeplacementReconstruitLArbreEnOrdreDePositionPuisDId)
{
    // The arguments of a move are the old parent, the category, the new parent and the position.
    // `attendu` is the whole tree afterwards.
    struct Cas {
        const char* nom;
        qint64 position3;
        qint64 position4;
        qint64 ancienParent, categorie, nouveauParent, position;
        QStringList attendu;
    };
    // In the first case the rebuild walks depth first: 1 opens at 1, 2 at 2, 3 takes 3 and 4, 4
    // takes 5 and 6, then 2 closes at 7 and 1 at 8. In the second case 3 ends at position 2 with
    // no sibling at 1: bounds follow the order of positions, not their values. With equal
    // positions the lower id comes first.
    const std::vector<Cas> cas = {
        {"3 avant 4", 0, 1, 2, 4, 2, 1, {"1:0/0/1/8/0", "2:1/0/2/7/1", "3:2/0/3/4/2", "4:2/1/5/6/2"}},
        {"4 avant 3", 1, 0, 2, 4, 2, 0, {"1:0/0/1/8/0", "2:1/0/2/7/1", "3:2/2/5/6/2", "4:2/0/3/4/2"}},
        {"positions égales", 0, 0, 1, 2, 1, 0, {"1:0/0/1/8/0", "2:1/0/2/7/1", "3:2/0/3/4/2", "4:2/0/5/6/2"}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        base().vider();
        arbreSimple(c.position3, c.position4);
        viderJournal();
        tests::attendre(worker().deplacerCategorieBDD(c.ancienParent, c.categorie, c.nouveauParent, c.position));
        EXPECT_EQ(arbre(), c.attendu);
        // The success line must be the last one, as it announces the commit.
        EXPECT_EQ(journal().last(), QStringLiteral("debug|📊 [DÉPLACEMENT] Catégorie %1 déplacée avec succès (transaction COMMIT)")
                                        .arg(c.categorie));
        // The rebuild covers the whole tree of four categories, including those that did not move.
        EXPECT_TRUE(journal().contains(
            QStringLiteral("debug|✅ [NESTED SET] nleft/nright/level_depth mis à jour pour 4 catégories (transaction)")));
    }
}

TEST_F(WorkerCategorieMysqlTest, UnDeplacementDansLeMemeParentDecaleLesSuivantsSansRenumeroter)
{
    arbreSimple();
    // Six children at positions 0 to 5 are linked to two shops with the same positions, so a shift
    // applied to only one shop would show.
    for (qint64 i = 0; i < 6; ++i) {
        insererCategorie(10 + i, 3, i);
        lierBoutique(10 + i, 1, i);
        lierBoutique(10 + i, 2, i);
    }
    // Category 15 goes from 5 to 2. Categories 12, 13 and 14 move from 2, 3, 4 to 3, 4, 5, while
    // 10 and 11 stay.
    tests::attendre(worker().deplacerCategorieBDD(3, 15, 3, 2));
    // Skips categories 1 to 4 of the simple tree. Only the six children matter here, and their
    // bounds are cut off below.
    const QStringList positions = arbre().mid(4);
    QStringList attendues;
    for (const QString& ligne : positions)
        attendues.append(ligne.section(QLatin1Char('/'), 0, 1));
    EXPECT_EQ(attendues, QStringList({"10:3/0", "11:3/1", "12:3/3", "13:3/4", "14:3/5", "15:3/2"}));
    EXPECT_EQ(liensBoutique(), QStringList({"10@1:0", "10@2:0", "11@1:1", "11@2:1", "12@1:3", "12@2:3", "13@1:4", "13@2:4",
                                            "14@1:5", "14@2:5", "15@1:2", "15@2:2"}));
    // The nested set follows the new order: 15 comes third under 3.
    EXPECT_EQ(arbre().at(9), QStringLiteral("15:3/2/8/9/3"));
}

TEST_F(WorkerCategorieMysqlTest, UnDeplacementVersUnAutreParentRenumeroteLAncienParent)
{
    arbreSimple();
    // The gaps are deliberate: once 11 has left, the remaining 0, 5 and 7 must become 0, 1 and 2,
    // which shows a renumbering and not a simple shift by one.
    const QList<qint64> positions{0, 2, 5, 7};
    for (qsizetype i = 0; i < positions.size(); ++i) {
        insererCategorie(10 + i, 3, positions[i]);
        lierBoutique(10 + i, 1, positions[i]);
    }
    insererCategorie(20, 4, 0);
    lierBoutique(20, 1, 0);
    tests::attendre(worker().deplacerCategorieBDD(3, 11, 4, 0));
    // Category 11 takes position 0 under 4 and pushes 20 to 1. With nine categories the root
    // closes at 18. Parent 3 spans 3 to 10 around its three remaining children, and 4 spans 11 to
    // 16 around two.
    EXPECT_EQ(arbre(), QStringList({"1:0/0/1/18/0", "2:1/0/2/17/1", "3:2/0/3/10/2", "4:2/1/11/16/2", "10:3/0/4/5/3",
                                    "11:4/0/12/13/3", "12:3/1/6/7/3", "13:3/2/8/9/3", "20:4/1/14/15/3"}));
    // The links follow the category table: the old parent's children are renumbered and the new
    // parent's are shifted in the shop as well.
    EXPECT_EQ(liensBoutique(), QStringList({"10@1:0", "11@1:0", "12@1:1", "13@1:2", "20@1:1"}));
}

TEST_F(WorkerCategorieMysqlTest, UnDeplacementRefuseOuEnEchecNeChangeRien)
{
    struct Cas {
        const char* nom;
        bool sansRacine;
        const char* declencheur; // condition of a failing trigger on category updates
        qint64 categorie, nouveauParent;
        QString message;
        bool validation;
    };
    // Both circular cases must give this message, whether the target is a descendant or the
    // category itself.
    const QString circulaire = traduire(QStringLiteral("erreurs.deplacement_circulaire"));
    // The trigger condition only matches an update that changes `nleft`. Updates of position or
    // parent pass, and the failure comes when bounds are written, so the unchanged tables prove a
    // rollback. Refusals of circular moves are validation errors on `idParent`, the other two
    // failures are database errors.
    const std::vector<Cas> cas = {
        {"échec d'une requête", false, "NEW.nleft <> OLD.nleft", 4, 3, tests::BaseTestMysql::messageEchec(), false},
        {"pas de racine", true, nullptr, 4, 3, traduire(QStringLiteral("workers.erreur_nested_set_racine_introuvable")), false},
        {"sous un descendant", false, nullptr, 2, 4, circulaire, true},
        {"sous lui-même", false, nullptr, 3, 3, circulaire, true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        base().vider();
        if (c.sansRacine) {
            insererCategorie(2, 1, 0); // 1 is not there
            insererCategorie(3, 2, 0);
            insererCategorie(4, 2, 1);
        } else {
            arbreSimple();
        }
        // Gives links the same positions as the tree: 3 at 0 and 4 at 1. They must be unchanged
        // after the failure too.
        for (const qint64 id : {3, 4})
            lierBoutique(id, 1, id - 3);
        if (c.declencheur)
            base().declencherEchec(QStringLiteral("category"), QStringLiteral("BEFORE UPDATE"), QString::fromLatin1(c.declencheur));
        // The snapshots are taken after the seed and before the call, and compared once the
        // exception has been caught.
        const QStringList avant = arbre();
        const QStringList liensAvant = liensBoutique();
        viderJournal();
        try {
            tests::attendre(worker().deplacerCategorieBDD(2, c.categorie, c.nouveauParent, 0));
            ADD_FAILURE() << "the move went through";
        } catch (const ValidationException& erreur) {
            // The type of the exception matters as much as its text, so a circular move reported
            // as a database error would fail in the other branch.
            EXPECT_TRUE(c.validation);
            EXPECT_EQ(erreur.champ(), QStringLiteral("idParent"));
            EXPECT_EQ(erreur.message(), c.message);
        } catch (const MysqlException& erreur) {
            EXPECT_FALSE(c.validation);
            EXPECT_EQ(erreur.message(), c.message);
        }
        EXPECT_EQ(arbre(), avant);
        EXPECT_EQ(liensBoutique(), liensAvant);
        // The marker cuts the translated message where the error text begins. The line is then
        // checked in two parts: its fixed beginning and the cause it contains.
        const QString echec = ligneCleCategorie("erreur", QStringLiteral("workers.erreur_deplacement_categorie"),
                                                {{QStringLiteral("erreur"), QStringLiteral("§")}});
        EXPECT_TRUE(journal().last().startsWith(echec.section(QStringLiteral("§"), 0, 0)));
        EXPECT_TRUE(journal().last().contains(c.message)) << journal().last().toStdString();
    }
}

// --- Full update --------------------------------------------------------------------------------------

TEST_F(WorkerCategorieMysqlTest, LaModificationCompleteEcritLesTextesDesBoutiquesCiblesEtGardeLeReste)
{
    struct Cas {
        const char* nom;
        std::optional<qint64> idShop;
        QList<qint64> shopIds;
        QStringList attendus;
    };
    // The target shops are chosen in this order: the given shop, else the category's own shops,
    // else shop 1. A given shop 0 counts as no shop. In the third case shop 1 keeps "Tasses",
    // since the given shop 2 wins over the list.
    const std::vector<Cas> cas = {
        {"ni boutique donnée ni boutiques", std::nullopt, {}, {"3@1/1:Mugs", "3@1/2:Cups", "3@2/1:Tasses 2"}},
        {"les boutiques de la catégorie", std::nullopt, {1, 2}, {"3@1/1:Mugs", "3@1/2:Cups", "3@2/1:Mugs", "3@2/2:Cups"}},
        {"la boutique donnée", 2, {1, 2}, {"3@1/1:Tasses", "3@2/1:Mugs", "3@2/2:Cups"}},
        {"boutique 0", 0, {}, {"3@1/1:Mugs", "3@1/2:Cups", "3@2/1:Tasses 2"}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Compares addresses, which works because `c` refers to the element in the vector and is
        // not a copy.
        const bool premier = &c == &cas.front();
        base().vider();
        arbreSimple();
        insererTexte(3, 1, 1, QStringLiteral("Tasses"));
        insererTexte(3, 2, 1, QStringLiteral("Tasses 2"));
        // Fills a column the worker does not know, before the update. Replacing or reinserting the
        // rows would reset it.
        base().executer(QStringLiteral("UPDATE ps_category_lang SET additional_description = 'Bloc du bas'"));

        Categorie tasses;
        tasses.idCategorie = 3;
        tasses.idParent = 2;
        tasses.position = 0;
        tasses.active = false;
        tasses.shopIds = c.shopIds;
        // The texts claim shop 7, yet no expected row has it. The full update ignores the shop of
        // a translation and uses its own targets.
        tasses.traductions.inserer(1, texteCategorie(1, QStringLiteral("Mugs"), 7));
        tasses.traductions.inserer(2, texteCategorie(2, QStringLiteral("Cups"), 7));
        viderJournal();
        tests::attendre(worker().modifierCategorieComplet(tasses, c.idShop));

        EXPECT_EQ(textes(), c.attendus);
        // The rows written over keep the column this worker does not write.
        EXPECT_EQ(base().lire(QStringLiteral("SELECT COUNT(*) AS n FROM ps_category_lang WHERE additional_description = 'Bloc du bas'"))
                      .first()
                      .valeur(QStringLiteral("n")),
                  QVariant(qint64(2)));
        EXPECT_EQ(base().lire(QStringLiteral("SELECT active FROM ps_category WHERE id_category = 3")).first().valeur(QStringLiteral("active")),
                  QVariant(qint64(0)));
        // A fresh worker's first write finds the column missing once; the connection remembers.
        EXPECT_EQ(journal().count(ligneColonneAbsente), premier ? 1 : 0);
        // Parent and position equal the stored ones, so no move is made. The bounds left at 0 show
        // that the rebuild did not run.
        EXPECT_EQ(arbre(), QStringList({"1:0/0/0/0/0", "2:1/0/0/0/0", "3:2/0/0/0/0", "4:2/1/0/0/0"})); // tree untouched
    }
}

TEST_F(WorkerCategorieMysqlTest, LaModificationCompleteDeplaceLaCategorieQuandSonParentOuSaPositionChange)
{
    struct Cas {
        const char* nom;
        qint64 parent;
        qint64 position;
        QStringList arbre;
        QStringList liens;
    };
    // In the first case 4 goes under 3, and 3, now alone under 2, drops from position 1 to 0. In
    // the second, 4 takes position 0 ahead of 3, which keeps 1. The shop links must show the same
    // positions.
    const std::vector<Cas> cas = {
        {"nouveau parent", 3, 0, {"1:0/0/1/8/0", "2:1/0/2/7/1", "3:2/0/3/6/2", "4:3/0/4/5/3"}, {"3@1:0", "4@1:0"}},
        {"nouvelle position", 2, 0, {"1:0/0/1/8/0", "2:1/0/2/7/1", "3:2/1/5/6/2", "4:2/0/3/4/2"}, {"3@1:1", "4@1:0"}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        base().vider();
        arbreSimple(1, 2);
        lierBoutique(3, 1, 1);
        lierBoutique(4, 1, 2);
        // No translations and no shops are set: the change of parent or position alone has to
        // trigger the move.
        Categorie bols;
        bols.idCategorie = 4;
        bols.idParent = c.parent;
        bols.position = c.position;
        bols.active = true;
        tests::attendre(worker().modifierCategorieComplet(bols));
        EXPECT_EQ(arbre(), c.arbre);
        EXPECT_EQ(liensBoutique(), c.liens);
    }

    // Under its own child: refused, and nothing of the change is written.
    base().vider();
    arbreSimple();
    // The change also carries a new active flag and a text, so the checks can tell whether any
    // part of it was written before the move was refused.
    Categorie maison;
    maison.idCategorie = 2;
    maison.idParent = 3;
    maison.active = false;
    maison.traductions.inserer(1, texteCategorie(1, QStringLiteral("Maison")));
    const QStringList avant = arbre();
    EXPECT_THROW(tests::attendre(worker().modifierCategorieComplet(maison)), ValidationException);
    EXPECT_EQ(arbre(), avant);
    EXPECT_EQ(base().compter(QStringLiteral("category_lang")), 0);
    EXPECT_EQ(base().lire(QStringLiteral("SELECT active FROM ps_category WHERE id_category = 2")).first().valeur(QStringLiteral("active")),
              QVariant(qint64(1)));

    // A category the shop no longer has: an error, and no orphan texts.
    Categorie disparue;
    disparue.idCategorie = 99;
    disparue.idParent = 2;
    disparue.traductions.inserer(1, texteCategorie(1, QStringLiteral("Disparue")));
    // The language table would accept a text for an unknown category, so the missing row has to be
    // detected by the worker.
    EXPECT_THROW(tests::attendre(worker().modifierCategorieComplet(disparue)), ErreurSimple);
    EXPECT_EQ(base().compter(QStringLiteral("category_lang")), 0);
}

// --- Creation --------------------------------------------------------------------------------------------

TEST_F(WorkerCategorieMysqlTest, UneCreationOuvreLaPlaceDansLArbreEtSeLieAuxGroupes)
{
    insererLangue(1, QStringLiteral("fr"), true);
    // The bounds leave a free place at 9, between category 4 and the end of category 2. A full
    // rebuild would close it, so the expected result separates a local shift from a rebuild.
    insererCategorie(1, 0, 0, {1, 13, 0});
    insererCategorie(2, 1, 0, {2, 10, 1}, true);
    insererCategorie(3, 2, 0, {3, 4, 2});
    insererCategorie(4, 2, 1, {5, 8, 2});
    insererCategorie(5, 4, 0, {6, 7, 3});
    insererCategorie(6, 1, 1, {11, 12, 1});
    for (int i = 0; i < 3; ++i)
        insererGroupe();

    TraductionsCategorie traductions;
    // The first text has shop 0 and must be stored for shop 1. The second names shop 2 and keeps
    // it. A creation thus respects the shop of a text, while the full update does not.
    traductions.inserer(1, texteCategorie(1, QStringLiteral("Verres"), 0));
    traductions.inserer(2, texteCategorie(2, QStringLiteral("Glasses"), 2));
    WorkerCategorieMysql createur = worker();
    const qint64 id = tests::attendre(createur.ajouterCategorie(true, false, 2, traductions));
    EXPECT_EQ(id, 7);
    // Category 2 closed at 10, so the new one takes 10 and 11 and bounds from 10 upwards grow by
    // 2: category 2 closes at 12, 6 moves to 13 and 14, the root closes at 15. Categories 3, 4 and
    // 5 lie before that point and keep theirs. Position 2 follows the siblings' 0 and 1.
    EXPECT_EQ(arbre(), QStringList({"1:0/0/1/15/0", "2:1/0/2/12/1", "3:2/0/3/4/2", "4:2/1/5/8/2", "5:4/0/6/7/3",
                                    "6:1/1/13/14/1", "7:2/2/10/11/2"}));
    EXPECT_EQ(textes(), QStringList({"7@1/1:Verres", "7@2/2:Glasses"}));
    // The only link is to shop 1, although one text belongs to shop 2, and it carries the same
    // position as the category.
    EXPECT_EQ(liensBoutique(), QStringList({"7@1:2"}));
    // One row per existing customer group, so three here.
    EXPECT_EQ(base().compter(QStringLiteral("category_group")), 3);
    EXPECT_TRUE(journal().contains(ligneCleCategorie("succes", QStringLiteral("workers.categorie_associee_groupes"),
                                                     {{QStringLiteral("count"), 3}, {QStringLiteral("id"), 7}})));

    // A first child gets position 0, the next one the largest plus one.
    EXPECT_EQ(tests::attendre(createur.ajouterCategorie(false, false, 3, {})), 8);
    EXPECT_EQ(tests::attendre(createur.ajouterCategorie(false, false, 3, {})), 9);
    // Ids 8 and 9 are at indexes 7 and 8 because the rows are listed by id from 1 without a hole.
    const QStringList apres = arbre();
    EXPECT_EQ(apres.at(7).section(QLatin1Char('/'), 0, 1), QStringLiteral("8:3/0"));
    EXPECT_EQ(apres.at(8).section(QLatin1Char('/'), 0, 1), QStringLiteral("9:3/1"));
}

TEST_F(WorkerCategorieMysqlTest, UneCreationSansGroupeEstAvertie)
{
    insererCategorie(1, 0, 0, {1, 2, 0});
    // The lack of groups does not stop the creation: the category and its link are written, and
    // only a warning tells that no group was linked.
    const qint64 id = tests::attendre(worker().ajouterCategorie(true, false, 1, {}));
    EXPECT_EQ(id, 2);
    EXPECT_EQ(liensBoutique(), QStringList({"2@1:0"}));
    EXPECT_TRUE(journal().contains(
        ligneCleCategorie("avertissement", QStringLiteral("workers.aucun_groupe_clients_categorie"), {{QStringLiteral("id"), 2}})));
}

TEST_F(WorkerCategorieMysqlTest, UneCreationQuiEchoueNeLaisseNiTrouNiLigne)
{
    insererLangue(1, QStringLiteral("fr"), true);
    insererCategorie(1, 0, 0, {1, 4, 0});
    insererCategorie(2, 1, 0, {2, 3, 1}, true);
    // With a group present, an uncancelled creation could leave a row in `category_group`, which
    // gives the last count of this test a meaning.
    insererGroupe();
    TraductionsCategorie traductions;
    traductions.inserer(1, texteCategorie(1, QStringLiteral("Verres")));
    const QStringList avant = arbre();

    // A parent that does not exist: refused before any write.
    viderJournal();
    try {
        tests::attendre(worker().ajouterCategorie(true, false, 42, traductions));
        ADD_FAILURE() << "created under a missing parent";
    } catch (const ErreurSimple& erreur) {
        EXPECT_EQ(erreur.message(), traduire(QStringLiteral("erreurs.categorie_parent_introuvable"), {{QStringLiteral("idParent"), 42}}));
    }
    // The single statement is the parent lookup. It has to come first, as the position and the
    // bounds of the new row depend on the parent.
    EXPECT_EQ(requetesEnvoyees().size(), 1);
    EXPECT_EQ(arbre(), avant);

    // The shop link fails after the gap was opened and the row written: all of it goes.
    base().declencherEchec(QStringLiteral("category_shop"), QStringLiteral("BEFORE INSERT"));
    EXPECT_THROW(tests::attendre(worker().ajouterCategorie(true, false, 2, traductions)), MysqlException);
    // Opening the gap would have changed the right bounds of 1 and 2. Equal trees show that this
    // shift was undone along with the new row.
    EXPECT_EQ(arbre(), avant);
    EXPECT_EQ(base().compter(QStringLiteral("category_lang")), 0);
    EXPECT_EQ(base().compter(QStringLiteral("category_group")), 0);
}

// --- Deletion ----------------------------------------------------------------------------------------------

TEST_F(WorkerCategorieMysqlTest, UneSuppressionPrendLesEnfantsAvantLeParent)
{
    insererLangue(1, QStringLiteral("fr"), true);
    // Category 5 has children 6 and 7, and 6 has child 8. Parent 1 of category 2 has no row, which
    // this deletion does not need.
    insererCategorie(2, 1, 0);
    insererCategorie(5, 2, 0);
    insererCategorie(6, 5, 0);
    insererCategorie(7, 5, 1);
    insererCategorie(8, 6, 0);
    for (const qint64 id : {2, 5, 6, 7, 8}) {
        lierBoutique(id, 1);
        insererTexte(id, 1, 1, QStringLiteral("C%1").arg(id));
        base().inserer(QStringLiteral("category_group"), {{QStringLiteral("id_category"), id}, {QStringLiteral("id_group"), 1}});
    }
    // Only 5 is requested. Its descendants have to be found by the worker.
    tests::attendre(worker().supprimerCategories({5}));
    QStringList supprimees;
    for (const QString& ligne : journal().filter(QStringLiteral("succes|")))
        supprimees.append(ligne);
    QStringList attendues;
    // The order of the success lines is the order of deletion: 8 before its parent 6, then 7, and
    // 5 last, when nothing is left below it.
    for (const qint64 id : {8, 6, 7, 5})
        attendues.append(ligneCleCategorie("succes", QStringLiteral("messages_workers.entite_supprimee_succes"),
                                           {{QStringLiteral("entite"), QStringLiteral("Catégorie (ID: %1)").arg(id)}}));
    EXPECT_EQ(supprimees, attendues);
    EXPECT_EQ(arbre(), QStringList({"2:1/0/0/0/0"}));
    EXPECT_EQ(liensBoutique(), QStringList({"2@1:0"}));
    EXPECT_EQ(textes(), QStringList({"2@1/1:C2"}));
    // The remaining row is the one of category 2. Links, texts and groups of the four deleted
    // categories went with them.
    EXPECT_EQ(base().compter(QStringLiteral("category_group")), 1);

    // An empty list is accepted and deletes nothing.
    tests::attendre(worker().supprimerCategories({}));
    EXPECT_EQ(base().compter(QStringLiteral("category")), 1);
}

TEST_F(WorkerCategorieMysqlTest, UneSuppressionDansUnArbreQuiBoucleEchoueSansRienSupprimer)
{
    insererCategorie(2, 1, 0);
    // Categories 9 and 10 are each other's parent. A search for descendants that did not remember
    // visited ids would never end.
    insererCategorie(9, 10, 0);
    insererCategorie(10, 9, 0);
    insererCategorie(11, 11, 0); // its own parent
    for (const qint64 id : {9, 11}) {
        SCOPED_TRACE(id);
        viderJournal();
        try {
            // Category 2 is deletable and comes first in the list. It must still be there
            // afterwards, so the loop has to stop the whole request.
            tests::attendre(worker().supprimerCategories({2, id}));
            ADD_FAILURE() << "deleted a looping tree";
        } catch (const ErreurSimple& erreur) {
            // The error names the requested id that led into the loop.
            EXPECT_EQ(erreur.message(), traduire(QStringLiteral("erreurs.arbre_categories_cyclique"), {{QStringLiteral("id"), id}}));
        }
        // All four categories remain and no success line was logged, not even for category 2.
        EXPECT_EQ(base().compter(QStringLiteral("category")), 4);
        EXPECT_TRUE(journal().filter(QStringLiteral("succes|")).isEmpty());
    }
}

// --- The older schema, with meta_keywords ----------------------------------------------------------------

TEST_F(WorkerCategorieMysqlAncienTest, LesMotsClesSeLisentEtSEcrivent)
{
    insererLangue(1, QStringLiteral("fr"), true);
    arbreSimple();
    lierBoutique(3, 1);
    Categorie tasses;
    tasses.idCategorie = 3;
    tasses.idParent = 2;
    tasses.active = true;
    // Gives the full update shop 1 as its target, and the creation below also stores its text
    // there.
    tasses.shopIds = {1};
    tasses.traductions.inserer(1, texteCategorie(1, QStringLiteral("Tasses")));
    WorkerCategorieMysql ecrivain = worker();
    // The update and the creation are separate ways to write a text, so both are used with the
    // same translation.
    tests::attendre(ecrivain.modifierCategorieComplet(tasses));
    const qint64 id = tests::attendre(ecrivain.ajouterCategorie(true, false, 2, tasses.traductions));

    const QList<Categorie> categories = tests::attendre(ecrivain.recupererCategoriesBDD());
    // The category is searched by id because the tree is ordered by bounds, which the seed leaves
    // at 0.
    const auto lueDansLArbre = std::find_if(categories.begin(), categories.end(),
                                            [](const Categorie& c) { return c.idCategorie == 3; });
    ASSERT_NE(lueDansLArbre, categories.end());
    const std::optional<Categorie> lue = tests::attendre(ecrivain.recupererCategorieParIdBDD(id));
    ASSERT_TRUE(lue);
    const QList<CategorieLang> toutes = tests::attendre(ecrivain.recupererToutesTraductionsCategoriesBDD());
    ASSERT_EQ(toutes.size(), 2);
    // Four texts are compared: the updated category from the tree read, the created one from the
    // read by id, and both from the full list. This covers the keywords in both writes and in the
    // three reads.
    for (const CategorieLang& t : {lueDansLArbre->traductions.valeur(1), lue->traductions.valeur(1), toutes.at(0), toutes.at(1)})
        EXPECT_EQ(t.metaMotsCles, QStringLiteral("tasses, cadeau"));
    // The column exists in this schema, so no statement should have been retried without it.
    EXPECT_EQ(journal().count(ligneColonneAbsente), 0);
}

} // namespace
