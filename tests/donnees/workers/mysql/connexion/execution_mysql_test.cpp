// Statements on the shop's real schema: typed values, the statement log, server errors, secret
// parameters, the retry without optional columns and transaction jobs.
#include "config/exceptions.h"
#include "donnees/workers/mysql/colonnes_absentes.h"
#include "donnees/workers/mysql/connexion_mysql.h"
#include "donnees/workers/mysql/helper_worker_mysql.h"
#include "entites/prix_special.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"
#include "support/attente.h"
#include "support/base_test_mysql.h"

#include <gtest/gtest.h>

namespace {

// Passed as the source of the helper calls; the commit test checks that every message of its run
// carries it, the one the job logs itself included.
const QString sourceTest = QStringLiteral("TestMysql");

// Fixture for the default schema. Tests prepare and check rows through base() and run the
// statements under test through the connection from connexion(), then compare journal(), where a
// line reads level, bar, message.
class ExecutionMysqlTest : public tests::TestMysql {
protected:
    // The connection is opened first, so that the log holds only what a test does.
    void SetUp() override
    {
        // A fatal failure in the parent's SetUp only returns from that call, so the state is
        // checked before the connection is used.
        TestMysql::SetUp();
        if (HasFatalFailure())
            return;
        connexion();
        viderJournal();
    }

    // Runs one logged statement and waits for its end. A server error comes out here as a
    // MysqlException, so tests can catch it around this call.
    ResultatMysql avecLogs(const QString& sql, const QVariantList& parametres = {})
    {
        return tests::attendre(HelperWorkerMysql::executerRequeteAvecLogs(connexion(), sql, debug(), sourceTest, parametres));
    }

    // The statements sent, as logged.
    QStringList requetesJournalisees() const
    {
        QStringList requetes;
        // The template rendered with an empty statement and empty parameters leaves its fixed
        // text, used as the prefix to look for. This holds while that fixed text stands before
        // both values.
        const QString debut = traduire(QStringLiteral("logs_debug.requete_mysql"),
                                       {{QStringLiteral("requete"), QString()}, {QStringLiteral("params"), QString()}});
        for (const MessageDebug& m : messages()) {
            // Row counts and retry notices do not start with the prefix and are skipped. What
            // follows it is the statement with its parameters, for example "SELECT ... | Params:
            // [3]".
            if (m.message.startsWith(debut))
                requetes.append(m.message.mid(debut.size()));
        }
        return requetes;
    }

    // The exact journal line expected for a statement. It is built with the helper's own text
    // functions, so it follows their formatting and masking; a test about the masking itself must
    // also compare with literal text.
    static QString ligneRequete(const QString& sql, const QVariantList& parametres = {})
    {
        return QStringLiteral("debug|")
               + traduire(QStringLiteral("logs_debug.requete_mysql"),
                          {{QStringLiteral("requete"), HelperWorkerMysql::texteRequetePourLog(sql)},
                           {QStringLiteral("params"), HelperWorkerMysql::texteParametresPourLog(parametres)}});
    }
    // Expected line after a statement logged as a read; n is the number of rows returned.
    static QString ligneLecture(qint64 n)
    {
        return QStringLiteral("debug|") + traduire(QStringLiteral("logs_debug.reponse_mysql"), {{QStringLiteral("count"), n}});
    }
    // Expected line after a statement logged as a write; n is the number of rows changed, which
    // can be lower than the number matched.
    static QString ligneEcriture(qint64 n)
    {
        return QStringLiteral("debug|")
               + traduire(QStringLiteral("logs_debug.reponse_mysql_ecriture"), {{QStringLiteral("count"), n}});
    }

    // Adds a product through base(), which writes nothing to the journal, so tests can call it
    // after the journal was emptied. The zero date_upd is deliberate test data, and the default
    // price is written with six decimals, as it is read back.
    void insererProduit(qint64 id, const QString& prix = QStringLiteral("10.000000"))
    {
        base().inserer(QStringLiteral("product"), {{QStringLiteral("id_product"), id},
                                                   {QStringLiteral("id_tax_rules_group"), 1},
                                                   {QStringLiteral("price"), prix},
                                                   {QStringLiteral("active"), 1},
                                                   {QStringLiteral("date_add"), QStringLiteral("2024-05-06 07:08:09")},
                                                   {QStringLiteral("date_upd"), QStringLiteral("0000-00-00 00:00:00")}});
    }
};

// Runs on the older schema, where the translation table still has meta_keywords. It does not
// inherit the SetUp above, so its test opens the connection and empties the journal itself.
class ExecutionMysqlAncienTest : public tests::TestMysql {
public:
    ExecutionMysqlAncienTest() : TestMysql(tests::SchemaMysql::ancien) {}
};

// Reads one row holding many column types twice, as plain text and as a prepared statement, and
// expects the same types and values from both.
TEST_F(ExecutionMysqlTest, LesValeursSontTypeesParColonneQueLaRequeteSoitPrepareeOuNon)
{
    // Written as 12.5 and expected back as 12.500000: the column's scale fills in the zeros.
    insererProduit(1, QStringLiteral("12.5"));
    base().executer(QStringLiteral("UPDATE ps_product SET available_date = '2024-06-01', active = 0 WHERE id_product = 1"));
    base().inserer(QStringLiteral("category_lang"), {{QStringLiteral("id_category"), 3},
                                                     {QStringLiteral("id_lang"), 1},
                                                     {QStringLiteral("name"), QStringLiteral("Tasses ☕ 😀")},
                                                     {QStringLiteral("link_rewrite"), QStringLiteral("tasses")}});
    base().inserer(QStringLiteral("api_client"), {{QStringLiteral("client_id"), QStringLiteral("c1")},
                                                  {QStringLiteral("client_name"), QStringLiteral("n1")},
                                                  {QStringLiteral("enabled"), 1},
                                                  {QStringLiteral("scopes"), QStringLiteral("[\"product_read\"]")}});
    // A zero byte and a byte that is not valid UTF-8: handling this column as text would cut or
    // change the value.
    base().executer(QStringLiteral("INSERT INTO ps_customer_message_sync_imap (md5_header) VALUES (x'00ff41')"));

    // The four tables are listed without a join condition, so the result is their product. Each
    // holds one matching row, hence 1 x 1 x 1 x 1 = 1 row; a second row in one of them would break
    // the size check below. %1 takes either the literal or the placeholder.
    const QString sql = QStringLiteral(
        "SELECT p.active, p.price, p.date_add, p.date_upd, p.available_date, p.id_manufacturer, p.id_product, "
        "cl.name, ac.scopes, ac.enabled, m.md5_header, CAST(1.5 AS DOUBLE) AS reel, CAST(2.25 AS FLOAT) AS flottant, "
        "CAST(18446744073709551615 AS UNSIGNED) AS grand "
        "FROM ps_product p, ps_category_lang cl, ps_api_client ac, ps_customer_message_sync_imap m WHERE p.id_product %1");
    struct Cas {
        const char* colonne;
        QVariant attendu;
    };
    // A default QVariant stands for NULL, as for id_manufacturer, which no insert above fills.
    const std::vector<Cas> cas = {
        {"active", QVariant(qlonglong(0))},  // TINYINT(1): an integer, never a flag
        {"enabled", QVariant(qlonglong(1))},
        {"price", QVariant(QStringLiteral("12.500000"))}, // DECIMAL: its exact text
        {"date_add", QVariant::fromValue(DateHeure::local(2024, 5, 6, 7, 8, 9))},
        {"date_upd", QVariant::fromValue(PrixSpecial::dateZero())}, // zero date, apart from NULL
        {"available_date", QVariant::fromValue(DateHeure::local(2024, 6, 1))},
        {"id_manufacturer", QVariant()},
        {"id_product", QVariant(qlonglong(1))},
        {"name", QVariant(QStringLiteral("Tasses ☕ 😀"))},
        {"scopes", QVariant(QByteArray("[\"product_read\"]"))}, // MariaDB sends JSON as binary text
        {"md5_header", QVariant(QByteArray("\x00\xff\x41", 3))},
        {"reel", QVariant(1.5)},
        {"flottant", QVariant(2.25)},
        {"grand", QVariant(qulonglong(18446744073709551615ULL))}, // beyond qint64: unsigned, never negative
    };
    // With no parameters the statement goes out as text, with one it is prepared. The server
    // encodes the rows differently in the two cases, so each has its own decoding to check.
    const std::vector<std::pair<const char*, ResultatMysql>> lectures = {
        {"texte", avecLogs(sql.arg(QStringLiteral("= 1")))},
        {"préparée", avecLogs(sql.arg(QStringLiteral("= ?")), {1})},
    };
    for (const auto& [mode, resultat] : lectures) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(resultat.taille(), 1);
        const LigneResultat ligne = resultat.premiere();
        for (const auto& c : cas) {
            SCOPED_TRACE(c.colonne);
            const QVariant& valeur = ligne.valeur(QString::fromLatin1(c.colonne));
            // QVariant compares numbers across types, so a bool true would equal an integer 1. The
            // type is therefore compared on its own before the value.
            EXPECT_EQ(valeur.typeId(), c.attendu.typeId()) << valeur.typeName();
            EXPECT_EQ(valeur, c.attendu);
        }
        // A read reports no affected rows, even though it returned one.
        EXPECT_EQ(resultat.nombreLignesAffectees(), 0);
    }
    const ResultatMysql resultat = avecLogs(sql.arg(QStringLiteral("= 1")));
    // The JSON column arrives as a QByteArray; this conversion is what gives callers a text.
    EXPECT_EQ(HelperWorkerMysql::convertirBlobVersString(resultat.premiere().valeur(QStringLiteral("scopes"))),
              QStringLiteral("[\"product_read\"]"));
    // The zero date keeps its own value in the result, but the date parser turns it into "no
    // date".
    EXPECT_EQ(HelperWorkerMysql::parserDateSafe(resultat.premiere().valeur(QStringLiteral("date_upd"))), std::nullopt);
    // The row converted to a Ligne; a name it does not hold gives an invalid QVariant, the same as
    // a NULL column.
    const Ligne carte = resultat.lignesResultat().first();
    EXPECT_EQ(carte.valeur(QStringLiteral("cl.name")), QVariant()); // keyed by column name, not alias.column
    EXPECT_EQ(carte.valeur(QStringLiteral("name")), QVariant(QStringLiteral("Tasses ☕ 😀")));
}

// Each logged statement must leave exactly two lines, the statement then its count, and the kind
// of count depends on how the statement begins.
TEST_F(ExecutionMysqlTest, ChaqueRequeteEstJournaliseeAvecSonNombreDeLignes)
{
    for (qint64 id = 1; id <= 5; ++id)
        insererProduit(id);
    struct Cas {
        const char* nom;
        QString sql;
        QVariantList parametres;
        QString reponse;
    };
    // The cases share one table and depend on their order. The first update changes products 1 and
    // 2, so the second finds 20.5 already there and changes 0 rows. Product 9 is inserted,
    // replaced, then deleted. The REPLACE returns no rows and, being logged as a read, shows 0
    // although it does write.
    const std::vector<Cas> cas = {
        {"une lecture de cinq lignes", QStringLiteral("SELECT id_product FROM ps_product"), {}, ligneLecture(5)},
        {"une mise à jour de deux lignes", QStringLiteral("UPDATE ps_product SET price = ? WHERE id_product <= ?"),
         {QStringLiteral("20.5"), 2}, ligneEcriture(2)},
        {"les mêmes valeurs ne changent aucune ligne",
         QStringLiteral("UPDATE ps_product SET price = ? WHERE id_product <= ?"), {QStringLiteral("20.5"), 2},
         ligneEcriture(0)},
        {"une insertion en minuscules après des blancs",
         QStringLiteral("  \n insert into ps_product (id_product, id_tax_rules_group, date_add, date_upd) "
                        "VALUES (9, 1, NOW(), NOW())"),
         {}, ligneEcriture(1)},
        {"un REPLACE compte comme une lecture",
         QStringLiteral("REPLACE INTO ps_product (id_product, id_tax_rules_group, date_add, date_upd) "
                        "VALUES (9, 2, NOW(), NOW())"),
         {}, ligneLecture(0)},
        {"une liste de paramètres vide donne une requête en texte", QStringLiteral("DELETE FROM ps_product WHERE id_product = 9"),
         {}, ligneEcriture(1)},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Emptied for each case, so that the comparison covers the whole journal and would show an
        // extra line.
        viderJournal();
        avecLogs(c.sql, c.parametres);
        EXPECT_EQ(journal(), QStringList({ligneRequete(c.sql, c.parametres), c.reponse}));
    }
    // Back to the five initial products: product 9 was really added and removed by the cases.
    EXPECT_EQ(base().compter(QStringLiteral("product")), 5);
}

// Covers two server errors, a duplicate key and a syntax error, and checks that the server's code
// and message reach the caller.
TEST_F(ExecutionMysqlTest, UneErreurDuServeurDonneMysqlExceptionAvecSonCodeEtLaLigneDeRequete)
{
    insererProduit(1);
    // Binding 1 reuses the id of the product just added, so the primary key refuses the row.
    const QString sql = QStringLiteral("INSERT INTO ps_product (id_product, id_tax_rules_group, date_add, date_upd) "
                                       "VALUES (?, 1, NOW(), NOW())");
    try {
        avecLogs(sql, {1});
        // Reached only if the statement succeeded; without it a missing exception would let the
        // test pass.
        FAIL() << "duplicate key accepted";
    } catch (const MysqlException& erreur) {
        EXPECT_EQ(erreur.code(), 1062);
        EXPECT_EQ(erreur.message(), QStringLiteral("Duplicate entry '1' for key 'PRIMARY'"));
    }
    // The statement's line is there, the helper logs no error line of its own.
    EXPECT_EQ(journal(), QStringList({ligneRequete(sql, {1})}));

    // `condition` is a reserved word: only the quoted column can be written.
    const QString nonQuotee = QStringLiteral("UPDATE ps_product SET condition = ? WHERE id_product = 1");
    try {
        avecLogs(nonQuotee, {QStringLiteral("used")});
        FAIL() << "unquoted reserved word accepted";
    } catch (const MysqlException& erreur) {
        // The server rejects the statement as a syntax error, before looking at any row.
        EXPECT_EQ(erreur.code(), 1064);
    }
    // Same statement with the name passed through identifiant(), which quotes it so that the
    // server reads it as a column.
    const QString quotee = QStringLiteral("UPDATE ps_product SET %1 = ? WHERE id_product = 1")
                               .arg(HelperWorkerMysql::identifiant(QStringLiteral("condition")));
    // One affected row means the value really changed, since rewriting an equal value counts 0.
    EXPECT_EQ(avecLogs(quotee, {QStringLiteral("used")}).nombreLignesAffectees(), 1);
}

// A wrapped secret must reach the database unchanged and still appear neither in the journal nor
// in the exception's message.
TEST_F(ExecutionMysqlTest, UnSecretEstLieMaisNiJournaliseNiLaisseDansLErreur)
{
    const QString secret = QStringLiteral("s3cr3t-client-9f1c");
    const QString sql = QStringLiteral("INSERT INTO ps_api_client (client_id, client_name, client_secret, enabled, scopes, "
                                       "external_issuer) VALUES (?, ?, ?, 1, '[]', '')");
    // The secret also serves as client_id. That column is part of a unique key, so a second insert
    // makes the server quote the secret in its error.
    const QVariantList parametres{HelperWorkerMysql::secret(secret), QStringLiteral("nom"), HelperWorkerMysql::secret(secret)};
    avecLogs(sql, parametres);
    const QVariantList memeIdentifiant{HelperWorkerMysql::secret(secret), QStringLiteral("autre"),
                                       HelperWorkerMysql::secret(secret)};
    // The stored value is the real secret: the mask applies to texts only, not to the bound
    // parameter.
    EXPECT_EQ(base().lire(QStringLiteral("SELECT client_secret FROM ps_api_client")).first().valeur(QStringLiteral("client_secret")),
              QVariant(secret));

    // The server repeats the duplicate key in its message: the secret is masked there.
    try {
        avecLogs(sql, memeIdentifiant);
        FAIL() << "duplicate key accepted";
    } catch (const MysqlException& erreur) {
        EXPECT_EQ(erreur.code(), 1062);
        EXPECT_FALSE(erreur.message().contains(secret)) << erreur.message().toStdString();
        // MySQL joins the parts of a multi-column key with a dash in this message. The dash after
        // the mask is thus the server's text, and only the secret was replaced.
        EXPECT_TRUE(erreur.message().contains(QStringLiteral("'***-'"))) << erreur.message().toStdString();
    }
    const QStringList lignes = journal();
    EXPECT_EQ(lignes.first(), ligneRequete(sql, parametres));
    // Compared with literal text because ligneRequete() uses the helper's own masking and would
    // agree with it even if it masked nothing. The ordinary parameter must stay readable.
    EXPECT_TRUE(lignes.first().endsWith(QStringLiteral("[***, nom, ***]"))) << lignes.first().toStdString();
    // Looks at the whole journal, so the failed insert's line is covered too.
    for (const QString& ligne : lignes)
        EXPECT_FALSE(ligne.contains(secret)) << ligne.toStdString();
}

// Separates two kinds of null parameter: a null QString is written as an empty text, an invalid
// QVariant as NULL.
TEST_F(ExecutionMysqlTest, UnTexteVideEstEcritVideEtNonNull)
{
    // Qt binds a null QString as NULL; the shop's NOT NULL text columns need ''.
    const QString sql = QStringLiteral("INSERT INTO ps_category_lang (id_category, id_lang, name, link_rewrite, description) "
                                       "VALUES (?, ?, ?, ?, ?)");
    // name and link_rewrite get a null QString, description an invalid QVariant.
    avecLogs(sql, {3, 1, QString(), QString(), QVariant()});
    const Ligne ligne = base().lire(QStringLiteral("SELECT name, description FROM ps_category_lang")).first();
    // A NULL would read back as an invalid QVariant, which is not equal to an empty text, so this
    // tells the two apart.
    EXPECT_EQ(ligne.valeur(QStringLiteral("name")), QVariant(QStringLiteral("")));
    EXPECT_EQ(ligne.valeur(QStringLiteral("description")), QVariant());
}

// The test server runs with MySQL 8's strict default; each session of the client keeps the
// strictness but takes the shop's zero dates and the category reads' grouping.
TEST_F(ExecutionMysqlTest, LaSessionGardeLaRigueurDuServeurSansRefuserLesDatesZero)
{
    const QStringList global = base().lire(QStringLiteral("SELECT @@GLOBAL.sql_mode AS m"))
                                   .first().valeur(QStringLiteral("m")).toString().split(QLatin1Char(','));
    // Precondition: if the server did not refuse zero dates by default, their absence from the
    // session's mode would prove nothing.
    ASSERT_TRUE(global.contains(QStringLiteral("NO_ZERO_DATE"))) << global.join(',').toStdString();
    // Read through the client's own connection, since sql_mode can differ from one session to the
    // next.
    const QStringList session =
        avecLogs(QStringLiteral("SELECT @@SESSION.sql_mode AS m")).lignesResultat().first().valeur(QStringLiteral("m"))
            .toString().split(QLatin1Char(','));
    for (const char* retire : {"NO_ZERO_DATE", "NO_ZERO_IN_DATE", "ONLY_FULL_GROUP_BY"})
        EXPECT_FALSE(session.contains(QLatin1String(retire))) << retire;
    // The other modes must survive, so the session has to remove the three above from the server's
    // list and not replace the list with a fixed or empty one.
    for (const char* garde : {"STRICT_TRANS_TABLES", "ERROR_FOR_DIVISION_BY_ZERO", "NO_ENGINE_SUBSTITUTION"})
        EXPECT_TRUE(session.contains(QLatin1String(garde))) << garde;

    // A zero date is written, and strictness still refuses a text in a number column.
    avecLogs(QStringLiteral("INSERT INTO ps_specific_price (id_specific_price_rule, id_cart, id_product, id_shop, "
                            "id_shop_group, id_currency, id_country, id_group, id_customer, id_product_attribute, price, "
                            "from_quantity, reduction, reduction_type, `from`, `to`) "
                            "VALUES (0, 0, 1, 0, 0, 0, 0, 0, 0, 0, -1, 1, 0, 'amount', ?, ?)"),
             {QStringLiteral("0000-00-00 00:00:00"), QStringLiteral("0000-00-00 00:00:00")});
    EXPECT_EQ(base().compter(QStringLiteral("specific_price")), 1);
    // Needs the row inserted just above: the text is converted to a number only when a row is
    // updated, so an empty table would raise no error.
    EXPECT_THROW(avecLogs(QStringLiteral("UPDATE ps_specific_price SET from_quantity = ?"), {QStringLiteral("beaucoup")}),
                 MysqlException);
}

// executerRequete() gives the same results as the logged variant, affected rows and last id,
// without writing to the journal.
TEST_F(ExecutionMysqlTest, LaRequeteSilencieuseNeJournaliseRien)
{
    insererProduit(1);
    const ResultatMysql r = tests::attendre(HelperWorkerMysql::executerRequete(
        connexion(), QStringLiteral("UPDATE ps_product SET price = ? WHERE id_product = 1"), {QStringLiteral("3")}));
    EXPECT_EQ(r.nombreLignesAffectees(), 1);
    viderJournal();
    const ResultatMysql insertion = tests::attendre(HelperWorkerMysql::executerRequete(
        connexion(), QStringLiteral("INSERT INTO ps_api_client (client_id, client_name, enabled, scopes) VALUES ('a', 'b', 1, '[]')")));
    // The first id of an AUTO_INCREMENT column on a table the test found empty.
    EXPECT_EQ(insertion.dernierIdInsere(), 1);
    EXPECT_EQ(journal(), QStringList());
}

// On the 9.1 schema the translation tables have no meta_keywords.
TEST_F(ExecutionMysqlTest, UneColonneOptionnelleAbsenteEstRetireeUneFoisPourLesWorkersDeCeType)
{
    base().inserer(QStringLiteral("category_lang"), {{QStringLiteral("id_category"), 3},
                                                     {QStringLiteral("id_lang"), 1},
                                                     {QStringLiteral("name"), QStringLiteral("Tasses")},
                                                     {QStringLiteral("link_rewrite"), QStringLiteral("tasses")}});
    // The builder receives the columns known to be missing and returns the matching statement.
    // With an empty set %1 becomes ", cl.meta_keywords"; with meta_keywords in the set it becomes
    // nothing. The helper can thus rebuild the statement for its second attempt.
    const ConstructeurRequeteMysql lecture = [](const QSet<QString>& absentes) {
        return QStringLiteral("SELECT cl.name%1 FROM ps_category_lang cl WHERE cl.id_category = ?")
            .arg(absentes.contains(QStringLiteral("meta_keywords")) ? QString() : QStringLiteral(", cl.meta_keywords"));
    };
    // Missing columns are remembered per connection and per kind of worker, under this key.
    const QString typeWorker = QStringLiteral("WorkerCategorieMysql");
    const QVariantList parametres{3};

    // A first worker: one failing statement, one line saying why, the statement without the column.
    const ResultatMysql premier = tests::attendre(HelperWorkerMysql::executerRequeteAvecColonnesOptionnelles(
        connexion()->colonnesAbsentes(typeWorker), connexion(), lecture, debug(), sourceTest, parametres));
    EXPECT_EQ(premier.premiere().valeur(QStringLiteral("name")), QVariant(QStringLiteral("Tasses")));
    // Both attempts are logged with the same parameters, first with the column, then without it.
    EXPECT_EQ(requetesJournalisees(),
              QStringList({lecture({}) + QStringLiteral(" | Params: [3]"), lecture({QStringLiteral("meta_keywords")})
                                                                              + QStringLiteral(" | Params: [3]")}));
    EXPECT_TRUE(journal().contains(QStringLiteral("debug|⚠️ Colonne meta_keywords absente (PS ancienne version), retry sans")));

    // The next worker of that kind on the connection sends one statement, and so do its writes.
    viderJournal();
    // Asked for again as a new worker would do; what the first read learned must already be in it.
    const auto colonnes = connexion()->colonnesAbsentes(typeWorker);
    tests::attendre(HelperWorkerMysql::executerRequeteAvecColonnesOptionnelles(colonnes, connexion(), lecture, debug(),
                                                                               sourceTest, parametres));
    // The extra column takes a literal and not a placeholder, so both forms have one "?" and the
    // same parameter list fits either.
    const ConstructeurRequeteMysql ecriture = [](const QSet<QString>& absentes) {
        const bool sans = absentes.contains(QStringLiteral("meta_keywords"));
        return QStringLiteral("UPDATE ps_category_lang SET name = ?%1 WHERE id_category = 3")
            .arg(sans ? QString() : QStringLiteral(", meta_keywords = ''"));
    };
    const QVariantList nom{QStringLiteral("Bols")};
    tests::attendre(HelperWorkerMysql::executerRequeteAvecColonnesOptionnelles(colonnes, connexion(), ecriture, debug(),
                                                                               sourceTest, nom));
    // One read and one write. A failed attempt on either would add a statement and make it three
    // or more.
    EXPECT_EQ(requetesJournalisees().size(), 2);
    EXPECT_EQ(base().lire(QStringLiteral("SELECT name FROM ps_category_lang")).first().valeur(QStringLiteral("name")),
              QVariant(QStringLiteral("Bols")));

    // Another kind of worker finds out for itself, a write too.
    viderJournal();
    // A different key starts with nothing known, so the write fails once and is sent again: two
    // statements.
    tests::attendre(HelperWorkerMysql::executerRequeteAvecColonnesOptionnelles(
        connexion()->colonnesAbsentes(QStringLiteral("WorkerMarqueMysql")), connexion(), ecriture, debug(), sourceTest, nom));
    EXPECT_EQ(requetesJournalisees().size(), 2);
}

// Only the optional column may trigger a new attempt; a column the builder cannot leave out must
// end in an exception.
TEST_F(ExecutionMysqlTest, UneAutreColonneInconnueEchoueSansNouvelEssai)
{
    // The set only affects meta_keywords; colonne_inconnue stays in the statement whatever the set
    // contains.
    const ConstructeurRequeteMysql lecture = [](const QSet<QString>& absentes) {
        return QStringLiteral("SELECT cl.name%1, cl.colonne_inconnue FROM ps_category_lang cl")
            .arg(absentes.contains(QStringLiteral("meta_keywords")) ? QString() : QStringLiteral(", cl.meta_keywords"));
    };
    auto colonnes = connexion()->colonnesAbsentes(QStringLiteral("WorkerCategorieMysql"));
    try {
        tests::attendre(HelperWorkerMysql::executerRequeteAvecColonnesOptionnelles(colonnes, connexion(), lecture, debug(),
                                                                                   sourceTest));
        FAIL() << "statement succeeded";
    } catch (const MysqlException& erreur) {
        // MySQL's code for an unknown column. The optional column causes the same code, so the
        // code alone cannot decide whether to try again.
        EXPECT_EQ(erreur.code(), 1054);
    }
    // meta_keywords is left out, then the other column fails the statement.
    EXPECT_EQ(requetesJournalisees().size(), 2);
    // What was learned is kept although the call failed in the end.
    EXPECT_TRUE(colonnes->contient(QStringLiteral("meta_keywords")));

    viderJournal();
    // Ignores the set, so a second attempt would send the same text and fail the same way.
    const ConstructeurRequeteMysql autre = [](const QSet<QString>&) {
        return QStringLiteral("SELECT cl.colonne_inconnue FROM ps_category_lang cl");
    };
    EXPECT_THROW(tests::attendre(HelperWorkerMysql::executerRequeteAvecColonnesOptionnelles(colonnes, connexion(), autre,
                                                                                            debug(), sourceTest)),
                 MysqlException);
    // One statement only: the error went straight to the caller.
    EXPECT_EQ(requetesJournalisees().size(), 1);
}

// The opposite case: where the column exists, the full statement works at once and nothing is
// recorded as missing.
TEST_F(ExecutionMysqlAncienTest, UneColonneOptionnellePresenteNeDeclencheAucunNouvelEssai)
{
    const auto cx = connexion();
    // Removes whatever opening the connection logged, which the count of lines below would
    // otherwise include.
    viderJournal();
    base().inserer(QStringLiteral("category_lang"), {{QStringLiteral("id_category"), 3},
                                                     {QStringLiteral("id_lang"), 1},
                                                     {QStringLiteral("name"), QStringLiteral("Tasses")},
                                                     {QStringLiteral("link_rewrite"), QStringLiteral("tasses")},
                                                     {QStringLiteral("meta_keywords"), QStringLiteral("tasse, bol")}});
    const ConstructeurRequeteMysql lecture = [](const QSet<QString>& absentes) {
        return QStringLiteral("SELECT cl.name%1 FROM ps_category_lang cl")
            .arg(absentes.contains(QStringLiteral("meta_keywords")) ? QString() : QStringLiteral(", cl.meta_keywords"));
    };
    auto colonnes = cx->colonnesAbsentes(QStringLiteral("WorkerCategorieMysql"));
    const ResultatMysql r = tests::attendre(
        HelperWorkerMysql::executerRequeteAvecColonnesOptionnelles(colonnes, cx, lecture, debug(), sourceTest));
    EXPECT_EQ(r.premiere().valeur(QStringLiteral("meta_keywords")), QVariant(QStringLiteral("tasse, bol")));
    // The statement and its row count; a retry would add its notice and another statement.
    EXPECT_EQ(journal().size(), 2);
    EXPECT_TRUE(colonnes->valeurs().isEmpty());
}

// A job that succeeds is committed, its return value reaches the caller, and its log lines keep
// the order in which the job produced them.
TEST_F(ExecutionMysqlTest, UneTransactionValideSesRequetesEtJournaliseDansLOrdre)
{
    const QString insertion = QStringLiteral("INSERT INTO ps_api_client (client_id, client_name, enabled, scopes) VALUES (?, ?, 1, '[]')");
    const QString lecture = QStringLiteral("SELECT COUNT(*) AS n FROM ps_api_client");
    // The job captures the local texts by reference. This is valid because the call below waits
    // for the transaction's result before they go out of scope.
    std::function<qint64(TransactionMysql&)> travail = [&](TransactionMysql& t) {
        const qint64 premier = t.executerRequeteAvecLogs(insertion, {QStringLiteral("a"), QStringLiteral("b")}).dernierIdInsere();
        // The silent variant writes its row but has no line in the expected journal.
        t.executerRequete(insertion, {QStringLiteral("c"), QStringLiteral("d")});
        // A line written by the job itself, with its own level; it must come between the
        // statements' lines, at the place where it was called.
        t.journaliser(QStringLiteral("ligne du worker"), NiveauDebug::info);
        t.executerRequeteAvecLogs(lecture);
        return premier;
    };
    const qint64 id = tests::attendre(HelperWorkerMysql::transaction(connexion(), debug(), sourceTest, travail));
    EXPECT_EQ(id, 1);
    // Counted through base() after the end of the job, so both inserts were kept, the silent one
    // too.
    EXPECT_EQ(base().compter(QStringLiteral("api_client")), 2);
    // The COUNT(*) line says 1 because it counts rows returned: one row, whose value is 2.
    EXPECT_EQ(journal(), QStringList({ligneRequete(insertion, {QStringLiteral("a"), QStringLiteral("b")}), ligneEcriture(1),
                                      QStringLiteral("info|ligne du worker"), ligneRequete(lecture), ligneLecture(1)}));
    for (const MessageDebug& m : messages())
        EXPECT_EQ(m.source, sourceTest);
}

// An error inside the job undoes all its changes, reaches the caller, and leaves in the journal
// the lines already written.
TEST_F(ExecutionMysqlTest, UneTransactionQuiEchoueEstAnnuleeEtSesLignesRestent)
{
    insererProduit(1);
    // The trigger fails an insert only for category 5, so the job gets two writes done before it
    // breaks.
    base().declencherEchec(QStringLiteral("category_product"), QStringLiteral("BEFORE INSERT"), QStringLiteral("NEW.id_category = 5"));
    const QString prix = QStringLiteral("UPDATE ps_product SET price = 99 WHERE id_product = 1");
    const QString lien = QStringLiteral("INSERT INTO ps_category_product (id_category, id_product, position) VALUES (?, 1, 0)");
    // The price and category 4 succeed, category 5 throws, and the exception leaves the job before
    // category 6 is sent.
    std::function<void(TransactionMysql&)> travail = [&](TransactionMysql& t) {
        t.executerRequeteAvecLogs(prix);
        t.executerRequeteAvecLogs(lien, {4});
        t.executerRequeteAvecLogs(lien, {5});
        t.executerRequeteAvecLogs(lien, {6});
    };
    try {
        tests::attendre(HelperWorkerMysql::transaction(connexion(), debug(), sourceTest, travail));
        FAIL() << "the trigger did not fail the statement";
    } catch (const MysqlException& erreur) {
        EXPECT_EQ(erreur.message(), tests::BaseTestMysql::messageEchec());
        EXPECT_EQ(erreur.code(), 1644);
    }
    // The link to category 4 had been accepted and is gone: the rollback covers the whole job, not
    // just the failing statement.
    EXPECT_EQ(base().compter(QStringLiteral("category_product")), 0);
    // Back to the inserted price instead of 99.
    EXPECT_EQ(base().lire(QStringLiteral("SELECT price FROM ps_product")).first().valeur(QStringLiteral("price")),
              QVariant(QStringLiteral("10.000000")));
    // The undone statements keep their lines. The failing one has no count after it, and there is
    // no line for category 6.
    EXPECT_EQ(journal(), QStringList({ligneRequete(prix), ligneEcriture(1), ligneRequete(lien, {4}), ligneEcriture(1),
                                      ligneRequete(lien, {5})}));

    // The connection serves on: the next job commits.
    std::function<void(TransactionMysql&)> suivant = [&](TransactionMysql& t) { t.executerRequeteAvecLogs(lien, {4}); };
    tests::attendre(HelperWorkerMysql::transaction(connexion(), debug(), sourceTest, suivant));
    EXPECT_EQ(base().compter(QStringLiteral("category_product")), 1);
}

// Inside a transaction the retry must carry on in the same job: the refused statement must not
// cost the rows around it.
TEST_F(ExecutionMysqlTest, UneColonneOptionnelleAbsenteEstRetireeDansUneTransaction)
{
    // The column name and its value have to disappear together, hence two markers driven by the
    // same flag. The value is a literal, so both forms take three parameters.
    const ConstructeurRequeteMysql insertion = [](const QSet<QString>& absentes) {
        const bool sans = absentes.contains(QStringLiteral("meta_keywords"));
        return QStringLiteral("INSERT INTO ps_category_lang (id_category, id_lang, name, link_rewrite%1) VALUES (?, 1, ?, ?%2)")
            .arg(sans ? QString() : QStringLiteral(", meta_keywords"), sans ? QString() : QStringLiteral(", ''"));
    };
    auto colonnes = connexion()->colonnesAbsentes(QStringLiteral("WorkerCategorieMysql"));
    // Both inserts use the same record of missing columns, so the second one benefits from what
    // the first learned.
    std::function<void(TransactionMysql&)> travail = [&](TransactionMysql& t) {
        t.executerRequeteAvecColonnesOptionnelles(*colonnes, insertion, {3, QStringLiteral("Tasses"), QStringLiteral("tasses")});
        t.executerRequeteAvecColonnesOptionnelles(*colonnes, insertion, {4, QStringLiteral("Bols"), QStringLiteral("bols")});
    };
    tests::attendre(HelperWorkerMysql::transaction(connexion(), debug(), sourceTest, travail));
    EXPECT_EQ(base().compter(QStringLiteral("category_lang")), 2);
    // Two attempts for the first insert and one for the second: 2 + 1 = 3.
    EXPECT_EQ(requetesJournalisees().size(), 3);
    EXPECT_EQ(journal().count(QStringLiteral("debug|⚠️ Colonne meta_keywords absente (PS ancienne version), retry sans")), 1);
}

// Checks the cleaning the other tests rely on when they expect an id of 1, an exact count or no
// leftover trigger.
TEST_F(ExecutionMysqlTest, LaFixtureVideLesTablesModifieesEtRetireLesDeclencheurs)
{
    EXPECT_EQ(base().inserer(QStringLiteral("api_client"), {{QStringLiteral("client_id"), QStringLiteral("a")},
                                                             {QStringLiteral("client_name"), QStringLiteral("b")},
                                                             {QStringLiteral("enabled"), 1},
                                                             {QStringLiteral("scopes"), QStringLiteral("[]")}}),
              1);
    // A second row, written through the client's connection this time, so the cleaning must not
    // depend on which side made the change.
    avecLogs(QStringLiteral("INSERT INTO ps_api_client (client_id, client_name, enabled, scopes) VALUES ('c', 'd', 1, '[]')"));
    // Declared without a condition, so while it exists it fails every insert into this table.
    base().declencherEchec(QStringLiteral("api_client"), QStringLiteral("BEFORE INSERT"));
    base().tuerConnexions();
    base().vider();
    EXPECT_EQ(base().compter(QStringLiteral("api_client")), 0);
    // AUTO_INCREMENT starts again at 1 and the trigger is gone.
    EXPECT_EQ(base().inserer(QStringLiteral("api_client"), {{QStringLiteral("client_id"), QStringLiteral("a")},
                                                             {QStringLiteral("client_name"), QStringLiteral("b")},
                                                             {QStringLiteral("enabled"), 1},
                                                             {QStringLiteral("scopes"), QStringLiteral("[]")}}),
              1);
}

// Uses no fixture, since it checks what happens when the server's settings are absent: the error
// must tell the reader which script to start.
TEST(BaseTestMysqlSansServeur, SansLesVariablesLaSuiteEchoueEnNommantLeScript)
{
    // Saved because the environment belongs to the whole process and tests run afterwards still
    // need it.
    const QByteArray socket = qgetenv("QUORBELIN_MYSQL_SOCKET");
    qunsetenv("QUORBELIN_MYSQL_SOCKET");
    try {
        tests::BaseTestMysql::obtenir(QStringLiteral("SansServeur"));
        // ADD_FAILURE and not FAIL: FAIL would return from the test here and skip the line that
        // restores the variable.
        ADD_FAILURE() << "loaded without a server";
    } catch (const std::runtime_error& erreur) {
        EXPECT_TRUE(QString::fromUtf8(erreur.what()).contains(QStringLiteral("scripts/serveur_mariadb_test.sh start")))
            << erreur.what();
    }
    // Reached after a success as well as after the expected exception, because the checks above do
    // not end the test.
    qputenv("QUORBELIN_MYSQL_SOCKET", socket);
}

} // namespace
