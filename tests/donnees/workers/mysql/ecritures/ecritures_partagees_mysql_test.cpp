// The writes the database workers share, on the shop's real schema: translation upserts, shop
// links and single-field updates, alone and inside a transaction job.
#include "config/exceptions.h"
#include "donnees/workers/mysql/connexion_mysql.h"
#include "donnees/workers/mysql/helper_worker_mysql.h"
#include "donnees/workers/mysql/worker_produit_mysql.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"
#include "support/attente.h"
#include "support/base_test_mysql.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Exercises the static write helpers of HelperWorkerMysql at two levels. The first tests only
// build statements and compare SQL text, parameters and refusal messages; the fixture tests run
// the helpers on a MySQL server, then read the tables back through base() and the log through
// journal() or messages(). Helpers given a connection return tasks that tests::attendre runs to
// the end, letting their exceptions out, while the overloads given a TransactionMysql run inside a
// job. Where a test compares the log, rows are seeded first and viderJournal comes just before the
// call. Expected log lines are built with traduire from the same keys, apart from two literal
// ones.
const QString sourceEcritures = QStringLiteral("WorkerTestMysql");

// "champ" or "champ>colonne", in order.
ChampsColonnesMysql champs(const QStringList& entrees)
{
    ChampsColonnesMysql carte;
    for (const QString& entree : entrees) {
        // An entry without ">" splits into a single part, which is then both first and last:
        // "position" maps to the column position, while "nom>name" maps the field nom to the
        // column name.
        const QStringList parties = entree.split(QLatin1Char('>'));
        carte.inserer(parties.first(), parties.last());
    }
    // Insertion order matters to callers: the refusal message lists the keys in that order, as in
    // "position, value" for the feature value maps below.
    return carte;
}

// The product's maps, as the product worker hands them in.
TablesChampsMysql tablesProduit()
{
    // Reading the worker's own maps, not a copy, keeps the tests in step with it when a field is
    // added or renamed there.
    return WorkerProduitMysql::tablesChamps();
}

// The false flag tells the helper that the translation table has no shop column, and the final
// nullopt that there is no map of shop fields. Both "name" and "nom>name" are listed because the
// helper turns the field name into nom before it looks it up.
TablesChampsMysql tablesGroupeAttributs()
{
    return {QStringLiteral("attribute_group"), QStringLiteral("attribute_group_lang"), QStringLiteral("id_attribute_group"),
            false, champs({"is_color_group", "group_type", "position"}),
            champs({"name", "nom>name", "public_name"}), std::nullopt};
}

// The single translated field is value, so a request for name has nothing to match; the refusal
// test relies on that.
TablesChampsMysql tablesValeurCaracteristique()
{
    return {QStringLiteral("feature_value"), QStringLiteral("feature_value_lang"), QStringLiteral("id_feature_value"),
            false, champs({"position"}), champs({"value"}), std::nullopt};
}

// Three category names of shop 1 and 2, with their link rewrite.
TraductionsMysql traductionsCategorie(const QString& nom = QStringLiteral("Tasses"))
{
    // The list names the value columns only; the id column comes before it, and the flag true adds
    // id_shop to the statement.
    TraductionsMysql t{QStringLiteral("category_lang"), QStringLiteral("id_category"),
                       {QStringLiteral("name"), QStringLiteral("link_rewrite")}, true, {}};
    // A row is id, language, shop, then its values in the order of the columns named above. The
    // last row, {3, 1, 2, ...}, is therefore language 1 in shop 2, and not language 2 in shop 1.
    t.lignes = {{3, 1, 1, {nom, QStringLiteral("tasses")}},
                {3, 2, 1, {QStringLiteral("Cups"), QStringLiteral("cups")}},
                {3, 1, 2, {QStringLiteral("Bols"), QStringLiteral("bols")}}};
    return t;
}

// Joins level and translated text with "|", the form in which journal() returns an entry, so
// expected and actual lines compare as plain strings.
QString ligneJournal(const QString& niveau, const QString& cle, const ParametresTraduction& parametres = {})
{
    return niveau + QLatin1Char('|') + traduire(cle, parametres);
}

// Passes the SQL and parameters through the helper's own log formatting, so a change in how
// statements are printed does not break the tests that compare whole log lines.
QString ligneRequete(const RequeteMysql& requete)
{
    return ligneJournal(QStringLiteral("debug"), QStringLiteral("logs_debug.requete_mysql"),
                        {{QStringLiteral("requete"), HelperWorkerMysql::texteRequetePourLog(requete.sql)},
                         {QStringLiteral("params"), HelperWorkerMysql::texteParametresPourLog(requete.parametres)}});
}

// The line logged after a write, where n is the number of rows the server reports as affected.
QString ligneEcriture(qint64 n)
{
    return ligneJournal(QStringLiteral("debug"), QStringLiteral("logs_debug.reponse_mysql_ecriture"), {{QStringLiteral("count"), n}});
}

// --- Statements, without a server --------------------------------------------------------------

TEST(EcrituresPartageesRequetes, LesTraductionsFontUneRequeteAUnGroupeParLigne)
{
    // The result is optional because a set of translations without rows has no valid INSERT; the
    // assertion must pass before the pointer access below.
    const std::optional<RequeteMysql> avecShop = HelperWorkerMysql::requeteTraductions(QStringLiteral("ps_"), traductionsCategorie());
    ASSERT_TRUE(avecShop);
    // One placeholder for each of id, language, shop and the two values.
    const QString groupe5 = QStringLiteral("(?, ?, ?, ?, ?)");
    // QString::arg replaces every occurrence of %1, so one argument fills the three row groups.
    // The update clause names only the value columns: the key columns decide which row is hit and
    // must stay as they are.
    EXPECT_EQ(avecShop->sql, QStringLiteral("INSERT INTO `ps_category_lang` (`id_category`, `id_lang`, `id_shop`, `name`, "
                                            "`link_rewrite`) VALUES %1, %1, %1 ON DUPLICATE KEY UPDATE "
                                            "`name` = VALUES(`name`), `link_rewrite` = VALUES(`link_rewrite`)")
                                 .arg(groupe5));
    // Three rows of five values make 15 parameters, laid out row after row.
    EXPECT_EQ(avecShop->parametres.size(), 15);
    // Skipping 10 parameters, two rows of five, leaves exactly the third row; its order must match
    // the column list of the INSERT.
    EXPECT_EQ(avecShop->parametres.mid(10),
              QVariantList({3, 1, 2, QStringLiteral("Bols"), QStringLiteral("bols")}));

    // Without the shop column a row takes four placeholders, so three rows give 12 parameters.
    // Rows one and three now share id 3 and language 1, yet both are still sent: the builder does
    // not merge rows that fall on the same key.
    TraductionsMysql sansShop = traductionsCategorie();
    sansShop.avecShop = false;
    const std::optional<RequeteMysql> parLangue = HelperWorkerMysql::requeteTraductions(QStringLiteral("ps_"), sansShop);
    ASSERT_TRUE(parLangue);
    EXPECT_EQ(parLangue->sql.count(QStringLiteral("(?, ?, ?, ?)")), 3);
    EXPECT_EQ(parLangue->parametres.size(), 12);

    sansShop.lignes.clear();
    // No rows gives no statement at all; insererTraductions depends on this to do nothing for an
    // empty set.
    EXPECT_FALSE(HelperWorkerMysql::requeteTraductions(QStringLiteral("ps_"), sansShop));

    // A row short of one value would shift every later value into the wrong column.
    TraductionsMysql decalee = traductionsCategorie();
    decalee.lignes[1].valeurs.removeLast();
    EXPECT_THROW(HelperWorkerMysql::requeteTraductions(QStringLiteral("ps_"), decalee), std::invalid_argument);
}

TEST(EcrituresPartageesRequetes, LeNomDuChampEtLaValeurSontNormalises)
{
    // Only the exact field name is renamed to nom; a longer name that merely contains it, such as
    // public_name, passes through.
    EXPECT_EQ(HelperWorkerMysql::normaliserNomChamp(QStringLiteral("name")), QStringLiteral("nom"));
    EXPECT_EQ(HelperWorkerMysql::normaliserNomChamp(QStringLiteral("public_name")), QStringLiteral("public_name"));
    struct Cas {
        const char* colonne;
        const char* valeur;
        const char* attendu;
    };
    // For the on/off columns, "true" in any letter case and "1" become "1", and the other values
    // tried, "yes" and the empty text included, become "0". Other columns keep their text as
    // given: "true" stays "true" for reference, and for customizable too, which is not treated as
    // an on/off column.
    const std::vector<Cas> cas = {
        {"active", "true", "1"},         {"active", "TRUE", "1"},          {"active", "1", "1"},
        {"active", "yes", "0"},          {"active", "false", "0"},         {"active", "", "0"},
        {"is_virtual", "True", "1"},     {"on_sale", "true", "1"},         {"low_stock_alert", "true", "1"},
        {"advanced_stock_management", "true", "1"}, {"is_color_group", "0", "0"}, {"show_price", "true", "1"},
        {"available_for_order", "true", "1"}, {"online_only", "true", "1"},
        {"reference", "true", "true"},   {"price", "12.5", "12.5"},        {"customizable", "true", "true"},
    };
    for (const auto& c : cas) {
        // Names the failing pair in the output, since the cases share one assertion.
        SCOPED_TRACE(std::string(c.colonne) + " = " + c.valeur);
        EXPECT_EQ(HelperWorkerMysql::normaliserValeurPourBdd(QString::fromLatin1(c.colonne), QString::fromLatin1(c.valeur)),
                  QString::fromLatin1(c.attendu));
    }
}

TEST(EcrituresPartageesRequetes, UnChampQuOnNePeutEcrireEchoueAvantToutSql)
{
    // Keeps the product's field maps but changes the base table to carrier. The field prix is thus
    // found, and the refusal comes from the later step that looks for a shop table.
    TablesChampsMysql sansTableShop = tablesProduit();
    sansTableShop.tableBase = QStringLiteral("carrier");
    // The message lists base fields, then translated fields, then shop fields, so the expected
    // text joins the three key lists in that same order.
    const QString disponiblesProduit = (tablesProduit().champsBase.cles() + tablesProduit().champsLangue.cles()
                                        + tablesProduit().champsShop->cles())
                                           .join(QStringLiteral(", "));
    struct Cas {
        const char* nom;
        TablesChampsMysql tables;
        QString champ;
        std::optional<qint64> idLangue;
        QString message;
    };
    // Messages carry the normalised field, so a request for name is reported as nom. The unknown
    // fields are given language 1 so that a missing language cannot be the reason for their
    // refusal.
    const std::vector<Cas> cas = {
        {"champ de traduction sans langue", tablesProduit(), QStringLiteral("name"), std::nullopt,
         QStringLiteral("idLangue requis pour modifier un champ de traduction: nom")},
        {"champ inconnu du produit", tablesProduit(), QStringLiteral("stock"), 1,
         QStringLiteral("Champ non supporté: stock. Champs disponibles: ") + disponiblesProduit},
        {"name d'une valeur de caractéristique", tablesValeurCaracteristique(), QStringLiteral("name"), 1,
         QStringLiteral("Champ non supporté: nom. Champs disponibles: position, value")},
        {"table de boutique inconnue", sansTableShop, QStringLiteral("prix"), std::nullopt,
         QStringLiteral("Table shop non configurée pour: carrier")},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // A plain try block is used because the text of the exception is compared as well as its
        // type.
        try {
            HelperWorkerMysql::requetesModificationChamp(QStringLiteral("ps_"), c.tables, c.champ, 7, QStringLiteral("x"),
                                                         c.idLangue);
            // ADD_FAILURE records the problem and goes on to the next case; FAIL would return from
            // the test and skip the rest.
            ADD_FAILURE() << "no error";
        } catch (const std::invalid_argument& erreur) {
            EXPECT_EQ(texteErreur(erreur), c.message);
        }
    }
    // The expected list comes from the same maps as the message, so an empty or reordered map
    // would still match it. This fixed beginning pins the order independently.
    EXPECT_TRUE(disponiblesProduit.startsWith(QStringLiteral("reference, quantity, weight, poids, active, ")));
}

// --- On the server ----------------------------------------------------------------------------

class EcrituresPartageesMysqlTest : public tests::TestMysql {
protected:
    void SetUp() override
    {
        TestMysql::SetUp();
        // A fatal assertion inside the parent SetUp only leaves that function, so without this
        // check the setup would carry on with a server that is not ready.
        if (HasFatalFailure())
            return;
        // Called before the journal is emptied, so that whatever reaching the connection logs does
        // not end up among the lines a test compares.
        connexion();
        viderJournal();
    }

    // Returns the first column of the first row, so queries should select one column and order or
    // filter their rows. The marker text for an empty result makes a missing row fail the
    // comparison visibly, distinct from a NULL or an empty value.
    QVariant valeur(const QString& sql, const QVariantList& valeurs = {})
    {
        const QList<Ligne> lignes = base().lire(sql, valeurs);
        return lignes.isEmpty() ? QVariant(QStringLiteral("<aucune ligne>")) : lignes.first().entrees().first().second;
    }

    // Product 1, off, at price 10, in category 2, in shops 1 and 2 with a stock row each, named
    // in language 1 of both shops.
    void insererProduit()
    {
        const Ligne dates{{QStringLiteral("date_add"), QStringLiteral("2024-05-06 07:08:09")},
                          {QStringLiteral("date_upd"), QStringLiteral("2024-05-06 07:08:09")}};
        // The fields active and condition are left to the schema's defaults, and later checks lean
        // on them: active reads back as 0 and condition as "new".
        Ligne produit{{QStringLiteral("id_product"), 1}, {QStringLiteral("id_tax_rules_group"), 1},
                      {QStringLiteral("price"), QStringLiteral("10")}, {QStringLiteral("id_category_default"), 2}};
        for (const auto& [c, v] : dates)
            produit.inserer(c, v);
        base().inserer(QStringLiteral("product"), produit);
        // Both shops start with identical values, so a difference found afterwards can only come
        // from the write under test.
        for (qint64 shop : {1, 2}) {
            Ligne ligneShop{{QStringLiteral("id_product"), 1}, {QStringLiteral("id_shop"), shop},
                            {QStringLiteral("id_tax_rules_group"), 1}, {QStringLiteral("price"), QStringLiteral("10")},
                            {QStringLiteral("id_category_default"), 2}};
            for (const auto& [c, v] : dates)
                ligneShop.inserer(c, v);
            base().inserer(QStringLiteral("product_shop"), ligneShop);
            // The row with id_product_attribute 0 holds the stock of the product as a whole, and
            // is the row the quantity checks read. Its quantity 3 differs from the 7 and 9 the
            // tests write.
            base().inserer(QStringLiteral("stock_available"),
                           {{QStringLiteral("id_product"), 1}, {QStringLiteral("id_product_attribute"), 0},
                            {QStringLiteral("id_shop"), shop}, {QStringLiteral("id_shop_group"), 0},
                            {QStringLiteral("quantity"), 3}});
            base().inserer(QStringLiteral("product_lang"),
                           {{QStringLiteral("id_product"), 1}, {QStringLiteral("id_shop"), shop},
                            {QStringLiteral("id_lang"), 1}, {QStringLiteral("name"), QStringLiteral("Tasse")},
                            {QStringLiteral("link_rewrite"), QStringLiteral("tasse")}});
        }
    }

    // Always targets entity 1, the id that the seeded rows use. The two optional ids keep their
    // meaning from the helper: without a shop, a price goes to shop 1, while shop 0 makes a
    // translated name reach every shop. A failed write throws from here, because attendre lets the
    // task's exception through.
    void modifier(const TablesChampsMysql& tables, const QString& champ, const QString& nouvelle,
                  std::optional<qint64> idLangue = std::nullopt, std::optional<qint64> idShop = std::nullopt)
    {
        tests::attendre(HelperWorkerMysql::modifierChampEntite(connexion(), debug(), sourceEcritures, QStringLiteral("ps_"),
                                                               tables, champ, 1, nouvelle, idLangue, idShop));
    }
};

TEST_F(EcrituresPartageesMysqlTest, LaMemeInsertionDeTraductionsDeuxFoisLaisseLesLignesDeLaPremiere)
{
    // The fixed order makes two reads comparable as whole lists.
    const QString lire = QStringLiteral("SELECT id_category, id_shop, id_lang, name, link_rewrite FROM ps_category_lang "
                                        "ORDER BY id_shop, id_lang");
    tests::attendre(HelperWorkerMysql::insererTraductions(connexion(), debug(), sourceEcritures, QStringLiteral("ps_"),
                                                          traductionsCategorie()));
    const QList<Ligne> premiere = base().lire(lire);
    ASSERT_EQ(premiere.size(), 3);
    // The count is the number of translation rows handed in, three here.
    EXPECT_EQ(journal().last(), ligneJournal(QStringLiteral("succes"),
                                             QStringLiteral("helper_worker_mysql.traductions_inserees_succes"),
                                             {{QStringLiteral("count"), 3}}));

    tests::attendre(HelperWorkerMysql::insererTraductions(connexion(), debug(), sourceEcritures, QStringLiteral("ps_"),
                                                          traductionsCategorie()));
    // Repeating the write neither adds rows nor changes them, since the second pass meets existing
    // keys and rewrites the same values.
    EXPECT_EQ(base().lire(lire), premiere);

    // A changed name rewrites the value columns of its row only.
    tests::attendre(HelperWorkerMysql::insererTraductions(connexion(), debug(), sourceEcritures, QStringLiteral("ps_"),
                                                          traductionsCategorie(QStringLiteral("Mugs"))));
    // Ordered by shop then language, the names are shop 1 language 1, shop 1 language 2 and shop 2
    // language 1. Only the first was passed with a new value, hence "Mugs,Cups,Bols".
    EXPECT_EQ(valeur(QStringLiteral("SELECT GROUP_CONCAT(name ORDER BY id_shop, id_lang) FROM ps_category_lang")),
              QVariant(QStringLiteral("Mugs,Cups,Bols")));

    // Nothing to write: no statement, no line.
    viderJournal();
    TraductionsMysql aucune = traductionsCategorie();
    aucune.lignes.clear();
    tests::attendre(HelperWorkerMysql::insererTraductions(connexion(), debug(), sourceEcritures, QStringLiteral("ps_"), aucune));
    // The empty set returns before the success line too, so a count of 0 is not logged.
    EXPECT_EQ(journal(), QStringList());
}

TEST_F(EcrituresPartageesMysqlTest, UnLienBoutiquePrendLesColonnesDeSonTypeSeulement)
{
    // Offers more columns than a link table may have. The helper picks by kind: the category link
    // stores position, and the brand statement further down contains neither column.
    const Ligne extra{{QStringLiteral("position"), 3}, {QStringLiteral("active"), 1}};
    tests::attendre(HelperWorkerMysql::insererAssociationShop(connexion(), debug(), sourceEcritures, QStringLiteral("ps_"),
                                                              QStringLiteral("category"), 4, 2, extra));
    EXPECT_EQ(valeur(QStringLiteral("SELECT position FROM ps_category_shop WHERE id_category = 4 AND id_shop = 2")),
              QVariant(qlonglong(3)));
    EXPECT_EQ(journal().last(), ligneJournal(QStringLiteral("succes"), QStringLiteral("helper_worker_mysql.entite_associee_boutique"),
                                             {{QStringLiteral("entite"), QStringLiteral("category")},
                                              {QStringLiteral("id"), 4}, {QStringLiteral("shop"), 2}}));

    // An existing link stays as it is.
    const Ligne autrePosition{{QStringLiteral("position"), 5}};
    // The pair category 4, shop 2 is already linked, so the offered position 5 is dropped without
    // an error and 3 remains. Changing the position of an existing link therefore needs another
    // write.
    tests::attendre(HelperWorkerMysql::insererAssociationShop(connexion(), debug(), sourceEcritures, QStringLiteral("ps_"),
                                                              QStringLiteral("category"), 4, 2, autrePosition));
    EXPECT_EQ(valeur(QStringLiteral("SELECT position FROM ps_category_shop WHERE id_category = 4")), QVariant(qlonglong(3)));

    // The brand's link table has no position: the extra column is left out, and shop 1 is the default.
    viderJournal();
    tests::attendre(HelperWorkerMysql::insererAssociationShop(connexion(), debug(), sourceEcritures, QStringLiteral("ps_"),
                                                              QStringLiteral("manufacturer"), 6, 1, extra));
    EXPECT_EQ(valeur(QStringLiteral("SELECT COUNT(*) FROM ps_manufacturer_shop WHERE id_manufacturer = 6 AND id_shop = 1")),
              QVariant(qlonglong(1)));
    // Only the end is compared because the line starts with translated wording. The parameters are
    // the entity id, then the shop.
    EXPECT_TRUE(journal().first().endsWith(QStringLiteral("INSERT IGNORE INTO `ps_manufacturer_shop` (`id_manufacturer`, "
                                                          "`id_shop`) VALUES (?, ?) | Params: [6, 1]")))
        << journal().first().toStdString();

    viderJournal();
    // The kind is checked against a closed list, and the message spells that list out in order;
    // adding a kind to the helper means changing this text.
    const QString message = QStringLiteral("Entité \"carrier\" non supportée. Entités valides: manufacturer, supplier, "
                                           "category, product, attribute, attribute_group, feature, image");
    try {
        tests::attendre(HelperWorkerMysql::insererAssociationShop(connexion(), debug(), sourceEcritures,
                                                                  QStringLiteral("ps_"), QStringLiteral("carrier"), 6));
        FAIL() << "unknown kind accepted";
    } catch (const std::invalid_argument& erreur) {
        EXPECT_EQ(texteErreur(erreur), message);
    }
    // The whole journal is this one error line. With no statement line beside it, the unknown kind
    // was refused before any SQL was sent.
    EXPECT_EQ(journal(), QStringList({ligneJournal(QStringLiteral("erreur"),
                                                   QStringLiteral("helper_worker_mysql.erreur_association_entite_boutique"),
                                                   {{QStringLiteral("entite"), QStringLiteral("carrier")},
                                                    {QStringLiteral("erreur"), message}})}));
}

TEST_F(EcrituresPartageesMysqlTest, DissocierUnLienAbsentAvertitEtReussit)
{
    base().inserer(QStringLiteral("feature_shop"), {{QStringLiteral("id_feature"), 4}, {QStringLiteral("id_shop"), 2}});
    // Both passes name the same link, so the success line and the later warning share these
    // parameters.
    const ParametresTraduction lien{{QStringLiteral("entite"), QStringLiteral("feature")}, {QStringLiteral("id"), 4},
                                    {QStringLiteral("shop"), 2}};
    tests::attendre(HelperWorkerMysql::supprimerAssociationShop(connexion(), debug(), sourceEcritures, QStringLiteral("ps_"),
                                                                QStringLiteral("feature"), 4, 2));
    EXPECT_EQ(base().compter(QStringLiteral("feature_shop")), 0);
    EXPECT_EQ(journal().last(), ligneJournal(QStringLiteral("succes"), QStringLiteral("helper_worker_mysql.entite_dissociee_boutique"), lien));

    viderJournal();
    // The link is already gone, so the DELETE affects no row. The task still completes and only
    // the log level differs, which lets callers remove a link without first checking that it
    // exists.
    tests::attendre(HelperWorkerMysql::supprimerAssociationShop(connexion(), debug(), sourceEcritures, QStringLiteral("ps_"),
                                                                QStringLiteral("feature"), 4, 2));
    EXPECT_EQ(journal().last(), ligneJournal(QStringLiteral("avertissement"),
                                             QStringLiteral("helper_worker_mysql.dissociation_aucune_ligne"), lien));
}

TEST_F(EcrituresPartageesMysqlTest, LesLiensBoutiqueSontGroupesParEntiteEtUnEchecDonneUneCarteVide)
{
    // Inserted out of order on purpose: category 3 gets shop 2 before shop 1, yet the result must
    // list its shops as {1, 2}.
    for (const auto& [categorie, shop] : std::vector<std::pair<int, int>>{{5, 1}, {3, 2}, {3, 1}})
        base().inserer(QStringLiteral("category_shop"),
                       {{QStringLiteral("id_category"), categorie}, {QStringLiteral("id_shop"), shop}});
    const QHash<qint64, QList<qint64>> liens = tests::attendre(HelperWorkerMysql::recupererAssociationsShop(
        connexion(), debug(), sourceEcritures, QStringLiteral("ps_"), QStringLiteral("category")));
    // The extra parentheses are needed because the macro would otherwise split its arguments at
    // the commas inside the braces.
    EXPECT_EQ(liens, (QHash<qint64, QList<qint64>>{{3, {1, 2}}, {5, {1}}}));
    // Counts categories and not links: three links over categories 3 and 5 give 2.
    EXPECT_EQ(journal().last(), QStringLiteral("debug|🏪 Associations category: 2 entité(s) avec boutiques"));

    // A prefix whose tables do not exist: the read fails, is logged and answers nothing.
    viderJournal();
    // A failed read does not throw here. The caller gets an empty map, the same answer as for a
    // table without links, so only the log tells the two apart.
    EXPECT_TRUE(tests::attendre(HelperWorkerMysql::recupererAssociationsShop(connexion(), debug(), sourceEcritures,
                                                                             QStringLiteral("xx_"), QStringLiteral("category")))
                    .isEmpty());
    ASSERT_FALSE(messages().isEmpty());
    const MessageDebug echec = messages().last();
    EXPECT_EQ(echec.niveau, NiveauDebug::erreur);
    // Translating with an empty error gives the fixed part of the message; the server's own text
    // follows it and is not compared word for word.
    EXPECT_TRUE(echec.message.startsWith(traduire(QStringLiteral("multiboutique.erreur_recuperation_associations_shop"),
                                                  {{QStringLiteral("entite"), QStringLiteral("category")},
                                                   {QStringLiteral("erreur"), QString()}})))
        << echec.message.toStdString();
    // The check on donnees comes first because it may be empty. The error text has to name the
    // missing table, which shows that the prefix was applied.
    EXPECT_TRUE(echec.donnees && echec.donnees->valeur(QStringLiteral("erreur")).toString().contains(QStringLiteral("xx_category_shop")));

    // An unknown kind is the caller's mistake, not a failed read.
    EXPECT_THROW(tests::attendre(HelperWorkerMysql::recupererAssociationsShop(connexion(), debug(), sourceEcritures,
                                                                              QStringLiteral("ps_"), QStringLiteral("carrier"))),
                 std::invalid_argument);
}

TEST_F(EcrituresPartageesMysqlTest, UnChampDeProduitVaDansLaTableQueDesigneSaCarte)
{
    // A query and the value expected after the write; a case holds several, so that rows which
    // must stay unchanged are checked along with the one written.
    struct Verification {
        QString sql;
        QVariant attendu;
    };
    struct Cas {
        const char* nom;
        QString champ;
        QString valeur;
        std::optional<qint64> idLangue;
        std::optional<qint64> idShop;
        std::vector<Verification> verifications;
    };
    const QString prixShop = QStringLiteral("SELECT price FROM ps_product_shop WHERE id_shop = %1");
    // Chained calls to arg fill the lowest marker first, so the column must be given before the
    // shop. The condition case passes its column in backquotes because CONDITION is a reserved
    // word in MySQL.
    const QString colonneShop = QStringLiteral("SELECT %1 FROM ps_product_shop WHERE id_shop = %2");
    const QString stock = QStringLiteral("SELECT quantity FROM ps_stock_available WHERE id_product_attribute = 0 AND id_shop = %1");
    const QString nom = QStringLiteral("SELECT name FROM ps_product_lang WHERE id_lang = 1 AND id_shop = %1");
    // Prices come back with six decimals, so "12.5" reads as "12.500000". Without a shop, prix
    // changes the product row and shop 1 and leaves shop 2 at "10.000000". With shop 2, active
    // changes that shop's row alone, while categorie also changes the product row. For a name,
    // shop 2 limits the write to one row, and shop 0 gives "Mug" in both.
    const std::vector<Cas> cas = {
        {"le prix va dans la ligne du produit et celle de la boutique 1", QStringLiteral("prix"), QStringLiteral("12.5"),
         std::nullopt, std::nullopt,
         {{QStringLiteral("SELECT price FROM ps_product"), QStringLiteral("12.500000")},
          {prixShop.arg(1), QStringLiteral("12.500000")},
          {prixShop.arg(2), QStringLiteral("10.000000")}}},
        {"active true pour la boutique 2 n'écrit que sa ligne", QStringLiteral("active"), QStringLiteral("true"),
         std::nullopt, 2,
         {{colonneShop.arg(QStringLiteral("active")).arg(2), qlonglong(1)},
          {colonneShop.arg(QStringLiteral("active")).arg(1), qlonglong(0)},
          {QStringLiteral("SELECT active FROM ps_product"), qlonglong(0)}}},
        {"isVirtual true s'écrit 1", QStringLiteral("isVirtual"), QStringLiteral("true"), std::nullopt, std::nullopt,
         {{QStringLiteral("SELECT is_virtual FROM ps_product"), qlonglong(1)}}},
        {"condition, mot réservé, est écrite", QStringLiteral("condition"), QStringLiteral("used"), std::nullopt,
         std::nullopt,
         {{colonneShop.arg(QStringLiteral("`condition`")).arg(1), QStringLiteral("used")},
          {colonneShop.arg(QStringLiteral("`condition`")).arg(2), QStringLiteral("new")}}},
        {"la quantité va dans le stock de la boutique 1 puis le produit", QStringLiteral("quantity"), QStringLiteral("7"),
         std::nullopt, std::nullopt,
         {{stock.arg(1), qlonglong(7)}, {stock.arg(2), qlonglong(3)},
          {QStringLiteral("SELECT quantity FROM ps_product"), qlonglong(7)}}},
        {"la catégorie par défaut suit dans la boutique donnée", QStringLiteral("categorie"), QStringLiteral("5"),
         std::nullopt, 2,
         {{QStringLiteral("SELECT id_category_default FROM ps_product"), qlonglong(5)},
          {colonneShop.arg(QStringLiteral("id_category_default")).arg(2), qlonglong(5)},
          {colonneShop.arg(QStringLiteral("id_category_default")).arg(1), qlonglong(2)}}},
        {"le nom d'une langue et d'une boutique", QStringLiteral("name"), QStringLiteral("Mug"), 1, 2,
         {{nom.arg(2), QStringLiteral("Mug")}, {nom.arg(1), QStringLiteral("Tasse")}}},
        {"le nom d'une langue dans toutes les boutiques", QStringLiteral("nom"), QStringLiteral("Mug"), 1, 0,
         {{nom.arg(2), QStringLiteral("Mug")}, {nom.arg(1), QStringLiteral("Mug")}}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Cases must not inherit rows: the last two both write "Mug", and the second would find
        // its value in shop 2 already there if the first one's rows had stayed.
        base().vider();
        insererProduit();
        modifier(tablesProduit(), c.champ, c.valeur, c.idLangue, c.idShop);
        for (const Verification& v : c.verifications) {
            // Adds the query to the case name, as a case may fail on one table and pass on the
            // others.
            SCOPED_TRACE(v.sql.toStdString());
            EXPECT_EQ(valeur(v.sql), v.attendu);
        }
    }
}

TEST_F(EcrituresPartageesMysqlTest, UnChampDeTraductionSansColonneDeBoutiqueIgnoreLaBoutique)
{
    // Two languages are seeded so that a rename which ignored the language would show up as well.
    for (qint64 langue : {1, 2})
        base().inserer(QStringLiteral("attribute_group_lang"),
                       {{QStringLiteral("id_attribute_group"), 1}, {QStringLiteral("id_lang"), langue},
                        {QStringLiteral("name"), QStringLiteral("Couleur")}, {QStringLiteral("public_name"), QStringLiteral("Couleur")}});
    // Shop 2 is passed although the table has no id_shop column. The false flag in the maps keeps
    // the shop out of the condition, so language 1 is renamed and language 2 keeps "Couleur".
    modifier(tablesGroupeAttributs(), QStringLiteral("name"), QStringLiteral("Teinte"), 1, 2);
    EXPECT_EQ(valeur(QStringLiteral("SELECT GROUP_CONCAT(name ORDER BY id_lang) FROM ps_attribute_group_lang")),
              QVariant(QStringLiteral("Teinte,Couleur")));
}

TEST_F(EcrituresPartageesMysqlTest, UneModificationJournaliseSaBoutiqueSesLignesEtAvertitQuandRienNeChange)
{
    insererProduit();
    viderJournal();
    modifier(tablesProduit(), QStringLiteral("active"), QStringLiteral("1"), std::nullopt, 2);
    // Builds the same statement a second time without running it, only to obtain the SQL and
    // parameters expected in the log.
    const ModificationChampMysql m = HelperWorkerMysql::requetesModificationChamp(
        QStringLiteral("ps_"), tablesProduit(), QStringLiteral("active"), 1, QStringLiteral("1"), std::nullopt, 2);
    // With a shop given, active needs a single statement, on that shop's row. The check also
    // protects the call to first() below.
    ASSERT_EQ(m.requetes.size(), 1);
    const QString terminee = QStringLiteral("helper_worker_mysql.modification_terminee_lignes");
    // Comparing the whole journal fixes the order as well as the content: the shop concerned, the
    // statement, its affected rows, then success with the total.
    EXPECT_EQ(journal(), QStringList({ligneJournal(QStringLiteral("debug"), QStringLiteral("helper_worker_mysql.modification_multiboutique"),
                                                   {{QStringLiteral("champ"), QStringLiteral("active")}, {QStringLiteral("shop"), 2}}),
                                      ligneRequete(m.requetes.first()), ligneEcriture(1),
                                      ligneJournal(QStringLiteral("succes"), terminee, {{QStringLiteral("lignes"), 1}})}));

    // The same value again changes no row.
    viderJournal();
    // "true" is normalised to "1", the value stored by the first call. MySQL counts changed rows
    // and not matched ones, so the total is 0.
    modifier(tablesProduit(), QStringLiteral("active"), QStringLiteral("true"), std::nullopt, 2);
    // Zero rows is not an error: the success line is still logged and the warning follows it. The
    // count alone cannot tell an unchanged row from an id that does not exist.
    EXPECT_EQ(journal().mid(journal().size() - 2),
              QStringList({ligneJournal(QStringLiteral("succes"), terminee, {{QStringLiteral("lignes"), 0}}),
                           ligneJournal(QStringLiteral("avertissement"), QStringLiteral("helper_worker_mysql.aucune_ligne_affectee"),
                                        {{QStringLiteral("id"), 1}})}));
}

TEST_F(EcrituresPartageesMysqlTest, UnChampDeTraductionSansLangueEchoueAvantToutSql)
{
    insererProduit();
    viderJournal();
    const QString message = QStringLiteral("idLangue requis pour modifier un champ de traduction: nom");
    try {
        modifier(tablesProduit(), QStringLiteral("name"), QStringLiteral("Mug"));
        FAIL() << "no language id accepted";
    } catch (const std::invalid_argument& erreur) {
        EXPECT_EQ(texteErreur(erreur), message);
    }
    // The log line quotes the field as the caller wrote it, name, while the message inside it uses
    // the normalised nom. No statement line comes with it, so nothing was sent.
    EXPECT_EQ(journal(), QStringList({ligneJournal(QStringLiteral("erreur"), QStringLiteral("workers.erreur_modification_champ"),
                                                   {{QStringLiteral("champ"), QStringLiteral("name")},
                                                    {QStringLiteral("erreur"), message}})}));
    // Both shops keep their name, confirming on the data what the log says.
    EXPECT_EQ(valeur(QStringLiteral("SELECT GROUP_CONCAT(name) FROM ps_product_lang")), QVariant(QStringLiteral("Tasse,Tasse")));
}

// A side statement (stock row, product price) and its main statement stand or fall together.
TEST_F(EcrituresPartageesMysqlTest, UneInstructionAnnexeEstAnnuleeQuandLaPrincipaleEchoue)
{
    // The failing table is the one written last, and the reading looks at the table written just
    // before it.
    struct Cas {
        const char* nom;
        QString tableEnEchec;
        QString champ;
        QString valeur;
        QString lecture;
        QVariant inchangee;
    };
    // For quantity the stock row is written first and the product second; for prix the product
    // comes first and the shop row second. Blocking the second write shows whether the first is
    // undone: the stock must return to 3 and the price to 10.
    const std::vector<Cas> cas = {
        {"quantité", QStringLiteral("product"), QStringLiteral("quantity"), QStringLiteral("7"),
         QStringLiteral("SELECT quantity FROM ps_stock_available WHERE id_shop = 1"), qlonglong(3)},
        {"prix", QStringLiteral("product_shop"), QStringLiteral("prix"), QStringLiteral("12.5"),
         QStringLiteral("SELECT price FROM ps_product"), QStringLiteral("10.000000")},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        base().vider();
        insererProduit();
        // Makes the next UPDATE on that table fail on the server, so the first statement has
        // really run by the time the error occurs.
        base().declencherEchec(c.tableEnEchec, QStringLiteral("BEFORE UPDATE"));
        viderJournal();
        EXPECT_THROW(modifier(tablesProduit(), c.champ, c.valeur), MysqlException);
        EXPECT_EQ(valeur(c.lecture), c.inchangee);
        // The failure is logged once the field is known, and the expected text is built from an
        // exception with the same message and number as the one the blocked update raises.
        EXPECT_EQ(journal().last(),
                  ligneJournal(QStringLiteral("erreur"), QStringLiteral("workers.erreur_modification_champ"),
                               {{QStringLiteral("champ"), c.champ},
                                {QStringLiteral("erreur"), MysqlException(tests::BaseTestMysql::messageEchec(), 1644).texte()}}));
        // The error text is also kept on its own in the attached data, apart from the translated
        // sentence that contains it.
        EXPECT_EQ(messages().last().donnees->valeur(QStringLiteral("erreur")),
                  QVariant(MysqlException(tests::BaseTestMysql::messageEchec(), 1644).texte()));
    }
}

TEST_F(EcrituresPartageesMysqlTest, ChaqueEcritureJournaliseSonEchecEtLeTransmet)
{
    const QString texteEchec = MysqlException(tests::BaseTestMysql::messageEchec(), 1644).texte();
    // Linking and unlinking report their failure with the same parameters, so the two cases share
    // them.
    const ParametresTraduction categorie{{QStringLiteral("entite"), QStringLiteral("category")},
                                         {QStringLiteral("erreur"), texteEchec}};
    struct Cas {
        const char* nom;
        QString table;
        QString moment;
        // Held as a function so that the write starts only once the rows are seeded and the
        // failure is armed; a task created in the table of cases would come too early.
        std::function<QCoro::Task<>()> ecrire;
        QString cle;
        ParametresTraduction parametres;
    };
    // The translation message names only its table, so the cause of that failure is found in the
    // attached data alone. The other messages carry the error text as a parameter too.
    const std::vector<Cas> cas = {
        {"traductions", QStringLiteral("category_lang"), QStringLiteral("BEFORE INSERT"),
         [&] { return HelperWorkerMysql::insererTraductions(connexion(), debug(), sourceEcritures, QStringLiteral("ps_"),
                                                            traductionsCategorie()); },
         QStringLiteral("helper_worker_mysql.erreur_insertion_traductions"),
         {{QStringLiteral("table"), QStringLiteral("category_lang")}}},
        {"lien", QStringLiteral("category_shop"), QStringLiteral("BEFORE INSERT"),
         [&] { return HelperWorkerMysql::insererAssociationShop(connexion(), debug(), sourceEcritures, QStringLiteral("ps_"),
                                                                QStringLiteral("category"), 4); },
         QStringLiteral("helper_worker_mysql.erreur_association_entite_boutique"), categorie},
        {"déliaison", QStringLiteral("category_shop"), QStringLiteral("BEFORE DELETE"),
         [&] { return HelperWorkerMysql::supprimerAssociationShop(connexion(), debug(), sourceEcritures,
                                                                  QStringLiteral("ps_"), QStringLiteral("category"), 3, 1); },
         QStringLiteral("helper_worker_mysql.erreur_dissociation_entite_boutique"), categorie},
        {"champ", QStringLiteral("product"), QStringLiteral("BEFORE UPDATE"),
         [&] { return HelperWorkerMysql::modifierChampEntite(connexion(), debug(), sourceEcritures, QStringLiteral("ps_"),
                                                             tablesProduit(), QStringLiteral("reference"), 1,
                                                             QStringLiteral("REF-1")); },
         QStringLiteral("workers.erreur_modification_champ"),
         {{QStringLiteral("champ"), QStringLiteral("reference")}, {QStringLiteral("erreur"), texteEchec}}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        base().vider();
        insererProduit();
        // The unlinking case needs this row, because a BEFORE DELETE trigger fires per deleted row
        // and nothing would fail without one. It must be inserted before the failure is armed, as
        // the link case blocks inserts into this same table.
        base().inserer(QStringLiteral("category_shop"), {{QStringLiteral("id_category"), 3}, {QStringLiteral("id_shop"), 1}});
        base().declencherEchec(c.table, c.moment);
        viderJournal();
        // The original exception type has to reach the caller: logging the failure does not
        // replace passing it on.
        EXPECT_THROW(tests::attendre(c.ecrire()), MysqlException);
        ASSERT_FALSE(messages().isEmpty());
        const MessageDebug echec = messages().last();
        EXPECT_EQ(echec.message, traduire(c.cle, c.parametres));
        EXPECT_EQ(echec.niveau, NiveauDebug::erreur);
        EXPECT_EQ(echec.source, sourceEcritures);
        // Stops here when no data is attached, since the next line dereferences it.
        ASSERT_TRUE(echec.donnees);
        EXPECT_EQ(echec.donnees->valeur(QStringLiteral("erreur")), QVariant(texteEchec));
    }
}

TEST_F(EcrituresPartageesMysqlTest, LesEcrituresPartageesSeCombinentDansUneTransaction)
{
    insererProduit();
    const Ligne position{{QStringLiteral("position"), 2}};
    // One job body shared by the failing and the successful run. These overloads take the open
    // transaction and are called directly, without a task to wait for. The last call removes a
    // link that was never created, which must only warn and leave the transaction usable.
    const auto ecrire = [&](TransactionMysql& t) {
        HelperWorkerMysql::insererAssociationShop(t, QStringLiteral("ps_"), QStringLiteral("category"), 3, 1, position);
        HelperWorkerMysql::insererTraductions(t, QStringLiteral("ps_"), traductionsCategorie());
        HelperWorkerMysql::modifierChampEntite(t, QStringLiteral("ps_"), tablesProduit(), QStringLiteral("quantity"), 1,
                                               QStringLiteral("9"));
        HelperWorkerMysql::supprimerAssociationShop(t, QStringLiteral("ps_"), QStringLiteral("category"), 8, 1);
    };

    // A later failure of the job takes every shared write back with it; their lines stay.
    std::function<void(TransactionMysql&)> echoue = [&](TransactionMysql& t) {
        // The writes are complete before the exception is thrown, so what gets undone is finished
        // work and not a statement that failed.
        ecrire(t);
        throw std::runtime_error("fin du travail");
    };
    // The job's own exception comes out with its type intact, although it has nothing to do with
    // MySQL.
    EXPECT_THROW(tests::attendre(HelperWorkerMysql::transaction(connexion(), debug(), sourceEcritures, echoue)),
                 std::runtime_error);
    // Both tables were empty before the job and must be empty again; the stock, seeded at 3 and
    // set to 9 in the job, must read 3.
    EXPECT_EQ(base().compter(QStringLiteral("category_shop")), 0);
    EXPECT_EQ(base().compter(QStringLiteral("category_lang")), 0);
    EXPECT_EQ(valeur(QStringLiteral("SELECT quantity FROM ps_stock_available WHERE id_shop = 1")), QVariant(qlonglong(3)));
    // Log lines are not part of the transaction, so a success line written inside a job does not
    // prove that its rows were committed.
    EXPECT_TRUE(journal().contains(ligneJournal(QStringLiteral("succes"), QStringLiteral("helper_worker_mysql.traductions_inserees_succes"),
                                                {{QStringLiteral("count"), 3}})));

    // The failed run left the same lines in the journal, and they would satisfy the checks below
    // if they stayed.
    viderJournal();
    std::function<QHash<qint64, QList<qint64>>(TransactionMysql&)> reussit = [&](TransactionMysql& t) {
        ecrire(t);
        // Reads within the same transaction, so it sees the link just inserted before anything is
        // committed. What the job returns becomes the result of transaction.
        return HelperWorkerMysql::recupererAssociationsShop(t, QStringLiteral("ps_"), QStringLiteral("category"));
    };
    const QHash<qint64, QList<qint64>> liens =
        tests::attendre(HelperWorkerMysql::transaction(connexion(), debug(), sourceEcritures, reussit));
    EXPECT_EQ(liens, (QHash<qint64, QList<qint64>>{{3, {1}}}));
    // The query needs no filter because exactly one link exists: category 3 in shop 1, as the
    // removal for category 8 touched nothing.
    EXPECT_EQ(valeur(QStringLiteral("SELECT position FROM ps_category_shop")), QVariant(qlonglong(2)));
    EXPECT_EQ(base().compter(QStringLiteral("category_lang")), 3);
    // The product row holds the total as well as the stock row, so this confirms that the second
    // of the two quantity statements was committed.
    EXPECT_EQ(valeur(QStringLiteral("SELECT quantity FROM ps_product")), QVariant(qlonglong(9)));
    const QStringList lignes = journal();
    EXPECT_TRUE(lignes.contains(ligneJournal(QStringLiteral("avertissement"), QStringLiteral("helper_worker_mysql.dissociation_aucune_ligne"),
                                             {{QStringLiteral("entite"), QStringLiteral("category")},
                                              {QStringLiteral("id"), 8}, {QStringLiteral("shop"), 1}})));
    // One category has links, hence the count 1. As it is the last line, the commit that follows
    // the read adds nothing to the log.
    EXPECT_EQ(lignes.last(), QStringLiteral("debug|🏪 Associations category: 1 entité(s) avec boutiques"));
    // The overloads taking a transaction receive no source of their own, so their messages must
    // carry the one given to transaction.
    for (const MessageDebug& m : messages())
        EXPECT_EQ(m.source, sourceEcritures);
}

} // namespace
