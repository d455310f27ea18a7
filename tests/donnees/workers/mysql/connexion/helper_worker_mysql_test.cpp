// The shop database helpers that need no server: the statement log's texts, the converters of
// loosely typed column values, and the checks of table and column names.
#include "config/exceptions.h"
#include "donnees/workers/mysql/helper_worker_mysql.h"
#include "entites/prix_special.h"
#include "plateforme/traductions.h"
#include "support/impression_qt.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

// Checks the static functions of HelperWorkerMysql as tables of input and expected output, without
// opening a database. They cover the two ends of a statement's path: names are verified and quoted
// before they enter SQL and the statement is made into log text, while column values of uncertain
// type are converted on the way back. Converters answer unusable input with an empty result,
// whereas refused names throw. Each call stands alone, with no state shared between tests.
TEST(HelperWorkerMysqlTexte, LaRequeteEstJournaliseeSurUneLigneCoupeeA300Caracteres)
{
    // "SELECT " has 7 characters, and 7 + 293 makes exactly 300, the longest text that is logged
    // whole. The assertion guards that sum, since the cases below depend on it.
    const QString trois_cents = QStringLiteral("SELECT ") + QString(293, QLatin1Char('x'));
    ASSERT_EQ(trois_cents.size(), 300);
    struct Cas {
        const char* nom;
        QString requete;
        QString attendu;
    };
    // With 301 characters the first 300 are kept and three dots added, so the logged text can
    // reach 303. In the last case the raw text has 304 characters, but folding its 11-character
    // start to 7 brings it to 300; cutting before folding would wrongly add the dots.
    const std::vector<Cas> cas = {
        {"300 caractères entiers", trois_cents, trois_cents},
        {"301 caractères coupés", trois_cents + QLatin1Char('y'), trois_cents + QStringLiteral("...")},
        {"sauts de ligne et retraits", QStringLiteral("\n  SELECT a,\n\t\tb\n  FROM   t  \n"),
         QStringLiteral("SELECT a, b FROM t")},
        {"les blancs repliés avant la coupe", QStringLiteral("SELECT\n\n   ") + QString(293, QLatin1Char('x')), trois_cents},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(HelperWorkerMysql::texteRequetePourLog(c.requete), c.attendu);
    }
}

TEST(HelperWorkerMysqlTexte, LesParametresSontEcritsEnClairSaufLesSecrets)
{
    // Without parameters the result is wholly empty, with no label, so it can be appended to any
    // logged statement.
    EXPECT_EQ(HelperWorkerMysql::texteParametresPourLog({}), QString());
    // The null and the empty text are both present to show that they stay distinct: one is written
    // as null, the other leaves nothing after the last comma. The value wrapped by secret()
    // appears only as three stars.
    const QVariantList parametres{7, QStringLiteral("abc"), QVariant(), 12.5,
                                  HelperWorkerMysql::secret(QStringLiteral("$2y$10$hash")), QString()};
    EXPECT_EQ(HelperWorkerMysql::texteParametresPourLog(parametres), QStringLiteral(" | Params: [7, abc, null, 12.5, ***, ]"));
}

TEST(HelperWorkerMysqlConvertisseurs, ParserDateSafe)
{
    // The zero date can arrive as text or as a date value already read from the database; this is
    // the second form, and both must give no date.
    const QVariant zero = QVariant::fromValue(PrixSpecial::dateZero());
    struct Cas {
        const char* nom;
        QVariant valeur;
        std::optional<DateHeure> attendu;
    };
    // The limit falls between the years: 1900-06-01 is a real date yet is dropped, while the first
    // instant of 1901 is kept. Text is trimmed, accepts a space or a T before the time, and takes
    // midnight when only the day is given. Results are local times with the same fields as the
    // input, without any shift of zone.
    const std::vector<Cas> cas = {
        {"NULL", QVariant(), std::nullopt},
        {"date zéro en texte", QStringLiteral("0000-00-00 00:00:00"), std::nullopt},
        {"jour zéro en texte", QStringLiteral("0000-00-00"), std::nullopt},
        {"date zéro lue de la base", zero, std::nullopt},
        {"date-heure invalide du client", QVariant(QDateTime()), std::nullopt},
        {"1900 n'est pas retenue", QStringLiteral("1900-06-01"), std::nullopt},
        {"deux blancs", QStringLiteral("  "), std::nullopt},
        {"des mots", QStringLiteral("pas une date"), std::nullopt},
        {"1901 est retenue", QStringLiteral("1901-01-01 00:00:00"), DateHeure::local(1901, 1, 1)},
        {"séparateur T", QStringLiteral(" 2024-05-06T07:08:09 "), DateHeure::local(2024, 5, 6, 7, 8, 9)},
        {"jour seul", QStringLiteral("2024-05-06"), DateHeure::local(2024, 5, 6)},
        {"valeur date-heure", QVariant::fromValue(DateHeure::local(2023, 2, 3, 4, 5, 6)), DateHeure::local(2023, 2, 3, 4, 5, 6)},
        {"QDateTime", QVariant(QDateTime(QDate(2022, 1, 2), QTime(3, 4, 5))), DateHeure::local(2022, 1, 2, 3, 4, 5)},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(HelperWorkerMysql::parserDateSafe(c.valeur), c.attendu);
    }
}

TEST(HelperWorkerMysqlConvertisseurs, ConvertirVersIntEtVersDouble)
{
    struct Cas {
        const char* nom;
        QVariant valeur;
        std::optional<qint64> entier;
        std::optional<double> reel;
    };
    // The two converters do not accept the same inputs. A fraction is never cut to an integer: 3.5
    // and "4.2" give no integer, and even "12.500000" gives only 12.5 as a real. Booleans become 1
    // or 0 as integers but give no real, and the bytes "17" likewise convert only to an integer.
    const std::vector<Cas> cas = {
        {"NULL", QVariant(), std::nullopt, std::nullopt},
        {"entier", QVariant(qint64(5)), 5, 5.0},
        {"texte entier", QStringLiteral("42"), 42, 42.0},
        {"texte décimal", QStringLiteral("4.2"), std::nullopt, 4.2},
        {"DECIMAL lu en texte", QStringLiteral("12.500000"), std::nullopt, 12.5},
        {"texte qui n'est pas un nombre", QStringLiteral("abc"), std::nullopt, std::nullopt},
        {"vrai", QVariant(true), 1, std::nullopt},
        {"faux", QVariant(false), 0, std::nullopt},
        {"réel", QVariant(3.5), std::nullopt, 3.5},
        {"octets", QVariant(QByteArray("17")), 17, std::nullopt},
        {"date", QVariant::fromValue(DateHeure::local(2024, 1, 1)), std::nullopt, std::nullopt},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(HelperWorkerMysql::convertirVersInt(c.valeur), c.entier);
        EXPECT_EQ(HelperWorkerMysql::convertirVersDouble(c.valeur), c.reel);
    }
}

TEST(HelperWorkerMysqlConvertisseurs, ConvertirBlobVersString)
{
    // A null column stays distinct from an empty text: it gives no value at all.
    EXPECT_EQ(HelperWorkerMysql::convertirBlobVersString(QVariant()), std::nullopt);
    EXPECT_EQ(HelperWorkerMysql::convertirBlobVersString(QStringLiteral("déjà")), QStringLiteral("déjà"));
    // The bytes are read as UTF-8, where c3 a9 is é and c3 a0 is à, so the result equals the text
    // passed directly in the check above.
    EXPECT_EQ(HelperWorkerMysql::convertirBlobVersString(QByteArray("d\xc3\xa9j\xc3\xa0")), QStringLiteral("déjà"));
    // Malformed UTF-8 gives a text with replacement characters, not nothing.
    const std::optional<QString> abime = HelperWorkerMysql::convertirBlobVersString(QByteArray("a\xff" "b"));
    // The byte ff can never occur in UTF-8, so it becomes one U+FFFD while the letters around it
    // survive. The input literal is split in two because the compiler would otherwise read the
    // following b as part of the hexadecimal escape.
    ASSERT_TRUE(abime.has_value());
    EXPECT_EQ(*abime, QStringLiteral("a\uFFFDb"));
    // A value that is neither text nor bytes is written out as text instead of being refused.
    EXPECT_EQ(HelperWorkerMysql::convertirBlobVersString(QVariant(qint64(12))), QStringLiteral("12"));
}

TEST(HelperWorkerMysqlConvertisseurs, ParserShopIdsDepuisGroupConcat)
{
    struct Cas {
        const char* nom;
        QVariant valeur;
        QList<qint64> attendu;
    };
    // Reading is all or nothing: "1,x" gives an empty list, not {1}, so a caller never works with
    // part of the shops. The order of the text is kept, so "3 , 1" gives 3 then 1, unsorted. An
    // empty result therefore means either no shop or an unreadable list.
    const std::vector<Cas> cas = {
        {"deux boutiques", QStringLiteral("1,2"), {1, 2}},
        {"blancs autour, ordre du texte", QStringLiteral("3 , 1"), {3, 1}},
        {"un morceau illisible annule tout", QStringLiteral("1,x"), {}},
        {"aucune boutique", QVariant(), {}},
        {"texte vide", QStringLiteral(""), {}},
        {"le même texte en octets", QVariant(QByteArray("3 , 1")), {3, 1}},
        {"une seule boutique en entier", QVariant(qint64(4)), {4}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(HelperWorkerMysql::parserShopIdsDepuisGroupConcat(c.valeur), c.attendu);
    }
}

TEST(HelperWorkerMysqlNoms, LesTablesEtColonnesSontVerifieesPuisEntreAccentsGraves)
{
    // The prefix and the name are joined first and quoted as a single identifier, so the
    // backquotes surround the full table name.
    EXPECT_EQ(HelperWorkerMysql::table(QStringLiteral("ps_"), QStringLiteral("category_lang")),
              QStringLiteral("`ps_category_lang`"));
    EXPECT_EQ(HelperWorkerMysql::table(QStringLiteral("shop2_"), QStringLiteral("product")), QStringLiteral("`shop2_product`"));
    // CONDITION is a reserved word in MySQL, so a column with this name can be used in a statement
    // only between backquotes.
    EXPECT_EQ(HelperWorkerMysql::identifiant(QStringLiteral("condition")), QStringLiteral("`condition`"));

    const QString refus = traduire(QStringLiteral("erreurs.prefixe_tables_invalide"));
    // Each prefix breaks the rule in its own way: characters that would end the quoted name,
    // nothing at all, a hyphen, and a length of 33 letters that are valid in themselves.
    for (const QString& prefixe : {QStringLiteral("ps_`; DROP TABLE x; -- "), QStringLiteral(""), QStringLiteral("ps-"),
                                   QString(33, QLatin1Char('p'))}) {
        SCOPED_TRACE(prefixe.toStdString());
        try {
            HelperWorkerMysql::table(prefixe, QStringLiteral("product"));
            ADD_FAILURE() << "prefix accepted";
        } catch (const ErreurSimple& erreur) {
            EXPECT_EQ(erreur.message(), refus);
        }
        // The check called alone must refuse the same prefixes as table(), so a prefix can be
        // tested before any table name is built.
        EXPECT_THROW(HelperWorkerMysql::verifierPrefixe(prefixe), ErreurSimple);
    }
    // An accepted prefix is returned unchanged, so the call can be used directly inside an
    // expression.
    EXPECT_EQ(HelperWorkerMysql::verifierPrefixe(QStringLiteral("ps_")), QStringLiteral("ps_"));
    // A bad column or table name raises std::invalid_argument, not the translated ErreurSimple
    // used for a prefix. Code that catches only ErreurSimple will not necessarily catch this one.
    EXPECT_THROW(HelperWorkerMysql::identifiant(QStringLiteral("name`, `passwd")), std::invalid_argument);
    EXPECT_THROW(HelperWorkerMysql::table(QStringLiteral("ps_"), QStringLiteral("product p")), std::invalid_argument);
}

TEST(HelperWorkerMysqlNoms, ColonneInconnueSansAliasDeTable)
{
    // The alias before the dot is removed, so 'cl.meta_keywords' gives the bare column name.
    EXPECT_EQ(HelperWorkerMysql::colonneInconnue(
                  MysqlException(QStringLiteral("Unknown column 'cl.meta_keywords' in 'SELECT'"), 1054)),
              QStringLiteral("meta_keywords"));
    // The clause named after the column varies, here 'field list' instead of 'SELECT', and must
    // not affect the result.
    EXPECT_EQ(HelperWorkerMysql::colonneInconnue(
                  MysqlException(QStringLiteral("Unknown column 'meta_keywords' in 'field list'"), 1054)),
              QStringLiteral("meta_keywords"));
    // The text alone is not enough: with code 1064, a syntax error, the same message gives
    // nothing. Only 1054, MySQL's unknown-column error, is considered.
    EXPECT_EQ(HelperWorkerMysql::colonneInconnue(
                  MysqlException(QStringLiteral("Unknown column 'cl.meta_keywords' in 'SELECT'"), 1064)),
              std::nullopt);
    // The code alone is not enough either. With 1054 but a message of another form there is no
    // column to extract, and the quoted 'x' must not be mistaken for one.
    EXPECT_EQ(HelperWorkerMysql::colonneInconnue(MysqlException(QStringLiteral("Table 'x' doesn't exist"), 1054)),
              std::nullopt);
}

} // namespace
