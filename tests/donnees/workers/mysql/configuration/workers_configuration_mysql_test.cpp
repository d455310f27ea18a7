// The reads of the shop's configuration tables on its real schema: default country, country
// names and countries, languages, shops, tax rules groups and image types.
#include "config/exceptions.h"
#include "donnees/workers/mysql/connexion_mysql.h"
#include "donnees/workers/mysql/worker_boutique_mysql.h"
#include "donnees/workers/mysql/worker_configuration_mysql.h"
#include "donnees/workers/mysql/worker_image_type_mysql.h"
#include "donnees/workers/mysql/worker_langue_mysql.h"
#include "donnees/workers/mysql/worker_pays_mysql.h"
#include "donnees/workers/mysql/worker_taxe_mysql.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"
#include "support/attente.h"
#include "support/base_test_mysql.h"

#include <gtest/gtest.h>

namespace {

// Checks the MySQL configuration workers against real tables: a test inserts rows through the
// helpers, builds a worker on the fixture's connection with a chosen table prefix, and waits for
// its coroutine with tests::attendre. It then compares both the value returned and the lines left
// in the journal. Database and journal are shared by the steps of a test, so the journal is
// emptied just before a read whose reports are checked. Failures are provoked with prefixes that
// match no table, which separates the workers that raise MysqlException from those that log and
// return nothing.
class ConfigurationBddMysqlTest : public tests::TestMysql {
protected:
    // Calls connexion() before emptying the journal, so that lines written while the connection is
    // set up are not counted as reports of the read under test.
    void SetUp() override
    {
        TestMysql::SetUp();
        // A fatal assertion in the base SetUp leaves that function alone, not this one. Without
        // this test the fixture would go on to use a database that was not prepared.
        if (HasFatalFailure())
            return;
        connexion();
        viderJournal();
    }

    // The lines above debug level: what a read reports besides its statement.
    QStringList signalements() const
    {
        QStringList lignes;
        for (const QString& ligne : journal()) {
            // Journal lines start with their level and a bar, the same form that ligneCle builds,
            // so the kept lines can be compared with it directly.
            if (!ligne.startsWith(QStringLiteral("debug|")))
                lignes.append(ligne);
        }
        return lignes;
    }

    // The value is a QVariant so that a test can store text, an empty string or, with a
    // default-constructed QVariant, NULL.
    void insererConfiguration(const QString& nom, const QVariant& valeur)
    {
        base().inserer(QStringLiteral("configuration"),
                       {{QStringLiteral("name"), nom}, {QStringLiteral("value"), valeur},
                        {QStringLiteral("date_add"), QStringLiteral("2024-01-01 00:00:00")},
                        {QStringLiteral("date_upd"), QStringLiteral("2024-01-01 00:00:00")}});
    }

    // The three language codes are the first two letters of the name in lower case: "English"
    // gives "en". The id is set by the caller because the default language is recognised by its id
    // in the test of active languages.
    void insererLangue(qint64 id, const QString& nom, bool active, bool rtl = false)
    {
        base().inserer(QStringLiteral("lang"),
                       {{QStringLiteral("id_lang"), id}, {QStringLiteral("name"), nom}, {QStringLiteral("active"), active},
                        {QStringLiteral("iso_code"), nom.left(2).toLower()},
                        {QStringLiteral("language_code"), nom.left(2).toLower()},
                        {QStringLiteral("locale"), nom.left(2).toLower()},
                        {QStringLiteral("date_format_lite"), QStringLiteral("d/m/Y")},
                        {QStringLiteral("date_format_full"), QStringLiteral("d/m/Y H:i:s")}, {QStringLiteral("is_rtl"), rtl}});
    }

    void insererBoutique(qint64 id, const QString& nom, bool active)
    {
        base().inserer(QStringLiteral("shop"),
                       {{QStringLiteral("id_shop"), id}, {QStringLiteral("id_shop_group"), 1}, {QStringLiteral("name"), nom},
                        {QStringLiteral("color"), QStringLiteral("")}, {QStringLiteral("id_category"), 2},
                        {QStringLiteral("theme_name"), QStringLiteral("classic")}, {QStringLiteral("active"), active},
                        {QStringLiteral("deleted"), 0}});
    }

    // No id is given, so the table numbers the rows in insertion order, and the image type test
    // relies on it. One size serves as both width and height; of the usage flags, products varies
    // and manufacturers is the one set to 1.
    void insererTypeImage(const QString& nom, qint64 taille, bool produits)
    {
        base().inserer(QStringLiteral("image_type"),
                       {{QStringLiteral("name"), nom}, {QStringLiteral("width"), taille}, {QStringLiteral("height"), taille},
                        {QStringLiteral("products"), produits}, {QStringLiteral("categories"), 0},
                        {QStringLiteral("manufacturers"), 1}, {QStringLiteral("suppliers"), 0}, {QStringLiteral("stores"), 0}});
    }

    // The rate is passed as text, so the decimal reaches the database as written. The returned id
    // is what insererRegle needs to link the tax to a group.
    qint64 insererTaxe(const QString& taux, bool active)
    {
        return base().inserer(QStringLiteral("tax"), {{QStringLiteral("rate"), taux}, {QStringLiteral("active"), active}});
    }

    // The creation date is a real one and the update date is MySQL's zero date, so one row covers
    // both a date that is read and one that must come back absent.
    qint64 insererGroupe(const QString& nom, bool active)
    {
        return base().inserer(QStringLiteral("tax_rules_group"),
                              {{QStringLiteral("name"), nom}, {QStringLiteral("active"), active ? 1 : 0},
                               {QStringLiteral("deleted"), 0}, {QStringLiteral("date_add"), QStringLiteral("2024-02-03 04:05:06")},
                               {QStringLiteral("date_upd"), QStringLiteral("0000-00-00 00:00:00")}});
    }

    // Rules differ by group, country and tax alone; the remaining columns are constant, so they
    // cannot explain a difference in the rate found.
    void insererRegle(qint64 groupe, qint64 pays, qint64 taxe)
    {
        base().inserer(QStringLiteral("tax_rule"),
                       {{QStringLiteral("id_tax_rules_group"), groupe}, {QStringLiteral("id_country"), pays},
                        {QStringLiteral("id_state"), 0}, {QStringLiteral("zipcode_from"), QStringLiteral("0")},
                        {QStringLiteral("zipcode_to"), QStringLiteral("0")}, {QStringLiteral("id_tax"), taxe},
                        {QStringLiteral("behavior"), 0}, {QStringLiteral("description"), QStringLiteral("")}});
    }

    // Names are given by position: index 0 goes to language 1, index 1 to language 2. Neighbouring
    // flags take opposite values and zone and currency differ, so a read that swaps two of these
    // columns is noticed.
    void insererPays(qint64 id, const QString& iso, const QStringList& nomsParLangue)
    {
        base().inserer(QStringLiteral("country"),
                       {{QStringLiteral("id_country"), id}, {QStringLiteral("id_zone"), 1}, {QStringLiteral("id_currency"), 2},
                        {QStringLiteral("iso_code"), iso}, {QStringLiteral("call_prefix"), 33}, {QStringLiteral("active"), 1},
                        {QStringLiteral("contains_states"), 0}, {QStringLiteral("need_identification_number"), 1},
                        {QStringLiteral("need_zip_code"), 0}, {QStringLiteral("zip_code_format"), QStringLiteral("NNNNN")},
                        {QStringLiteral("display_tax_label"), 1}});
        for (qsizetype langue = 0; langue < nomsParLangue.size(); ++langue) {
            // An empty name inserts no row at all, which is how a country without a translation is
            // made: {QString(), "Kosovo"} writes a row for language 2 and none for language 1.
            if (!nomsParLangue[langue].isEmpty())
                base().inserer(QStringLiteral("country_lang"), {{QStringLiteral("id_country"), id},
                                                                {QStringLiteral("id_lang"), langue + 1},
                                                                {QStringLiteral("name"), nomsParLangue[langue]}});
        }
    }

    // Gives a fresh worker at every call, on the same connection and the same debug service. When
    // used inline in tests::attendre(...), the temporary worker lives until the end of the full
    // expression, so it outlasts the coroutine being waited for.
    template <typename Worker>
    Worker worker(const QString& prefixe = QStringLiteral("ps_"))
    {
        return Worker(connexion(), prefixe, debug());
    }
};

// Builds the journal line expected for a translation key. With an empty parameter it gives the
// beginning of the message, for use with startsWith when the error text that follows is not known
// in advance.
QString ligneCle(const char* niveau, const QString& cle, const ParametresTraduction& parametres = {})
{
    return QString::fromLatin1(niveau) + QLatin1Char('|') + traduire(cle, parametres);
}

// Runs the text read and the id read on the same row, since they differ on one point: text that is
// not a number is returned by the first and gives no id from the second.
TEST_F(ConfigurationBddMysqlTest, LePaysParDefautVientDeLaConfiguration)
{
    const ParametresTraduction cle{{QStringLiteral("cle"), QStringLiteral("PS_COUNTRY_DEFAULT")}};
    const QString nonTrouvee = ligneCle("avertissement", QStringLiteral("erreurs.worker_configuration_mysql_configuration_non_trouvee"), cle);
    const QString vide = ligneCle("avertissement", QStringLiteral("erreurs.worker_configuration_mysql_configuration_vide"), cle);
    struct Cas {
        const char* nom;
        // Two kinds of absence are kept apart: no optional means no row, while an optional holding
        // a null QVariant means a row whose value is NULL. They lead to different warnings.
        std::optional<QVariant> valeur; // no row when absent
        std::optional<QString> texte;
        std::optional<qint64> id;
        QStringList signalements;
    };
    // An empty value and NULL share one warning, and a missing row has its own. "FR" is reported
    // by neither read, even though the id comes back absent.
    const std::vector<Cas> cas = {
        {"un nombre", QVariant(QStringLiteral("8")), QStringLiteral("8"), 8, {}},
        {"pas une ligne", std::nullopt, std::nullopt, std::nullopt, {nonTrouvee}},
        {"une valeur vide", QVariant(QStringLiteral("")), std::nullopt, std::nullopt, {vide}},
        {"une valeur NULL", QVariant(), std::nullopt, std::nullopt, {vide}},
        {"un texte qui n'est pas un nombre", QVariant(QStringLiteral("FR")), QStringLiteral("FR"), std::nullopt, {}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Removes the previous case's row; otherwise the case without a row would still find the
        // "8" of the case before it.
        base().vider();
        // A row under another name, so the table is never empty and a read that ignored the name
        // could return "3".
        insererConfiguration(QStringLiteral("PS_ORDER_PREFIX"), QStringLiteral("3"));
        if (c.valeur)
            insererConfiguration(QStringLiteral("PS_COUNTRY_DEFAULT"), *c.valeur);
        viderJournal();
        EXPECT_EQ(tests::attendre(worker<WorkerConfigurationMysql>().recupererConfigurationGeneriqueBDD()), c.texte);
        EXPECT_EQ(signalements(), c.signalements);
        // Emptied between the two reads so that the second must report its own warning, and the
        // first one's line is not counted twice.
        viderJournal();
        EXPECT_EQ(tests::attendre(worker<WorkerConfigurationMysql>().recupererIdPaysParDefautBDD()), c.id);
        EXPECT_EQ(signalements(), c.signalements);
    }
}

// The configuration worker completes a prefix that lacks its underscore, so "ps" finds the row
// inserted under "ps_". When the query cannot succeed it returns no id and logs one error, where
// other workers raise an exception.
TEST_F(ConfigurationBddMysqlTest, LaConfigurationAccepteUnPrefixeSansSeparateurEtNeLeveJamais)
{
    insererConfiguration(QStringLiteral("PS_COUNTRY_DEFAULT"), QStringLiteral("8"));
    EXPECT_EQ(tests::attendre(worker<WorkerConfigurationMysql>(QStringLiteral("ps")).recupererIdPaysParDefautBDD()), 8);

    // One prefix is well formed but matches no table, the other holds characters foreign to a
    // table name. Both must end in the same way.
    for (const QString& prefixe : {QStringLiteral("xx_"), QStringLiteral("ps;--")}) {
        SCOPED_TRACE(prefixe.toStdString());
        viderJournal();
        EXPECT_EQ(tests::attendre(worker<WorkerConfigurationMysql>(prefixe).recupererIdPaysParDefautBDD()), std::nullopt);
        const QStringList lignes = signalements();
        // Must stop the test here, because first() on an empty list is not allowed.
        ASSERT_EQ(lignes.size(), 1);
        EXPECT_TRUE(lignes.first().startsWith(QStringLiteral("erreur|")));
    }
}

TEST_F(ConfigurationBddMysqlTest, LesNomsDesPaysViennentParPaysPuisLangue)
{
    // Country 8 is inserted before country 3, so the expected order cannot come from insertion.
    // For country 3, "Alemania" would precede "Allemagne" alphabetically, yet it is expected
    // second: the language id decides, not the name.
    insererPays(8, QStringLiteral("FR"), {QStringLiteral("France"), QStringLiteral("Francia")});
    insererPays(3, QStringLiteral("DE"), {QStringLiteral("Allemagne"), QStringLiteral("Alemania")});
    EXPECT_EQ(tests::attendre(worker<WorkerPaysMysql>().recupererTraductionsPaysBDD()),
              (QList<PaysLangue>{{3, 1, QStringLiteral("Allemagne")}, {3, 2, QStringLiteral("Alemania")},
                                 {8, 1, QStringLiteral("France")}, {8, 2, QStringLiteral("Francia")}}));

    // The country worker keeps its prefix as it is: "ps" names no table, and that is raised.
    viderJournal();
    EXPECT_THROW(tests::attendre(worker<WorkerPaysMysql>(QStringLiteral("ps")).recupererTraductionsPaysBDD()), MysqlException);
    const QStringList lignes = signalements();
    ASSERT_EQ(lignes.size(), 1);
    // The error parameter is left empty because the database's own text follows it, and that text
    // is not fixed here.
    EXPECT_TRUE(lignes.first().startsWith(ligneCle("erreur", QStringLiteral("erreurs.worker_pays_recuperation_traductions"),
                                                   {{QStringLiteral("erreur"), QString()}})))
        << lignes.first().toStdString();
}

// A country that has no name in the requested language must stay in the list rather than be
// dropped by the join with the names.
TEST_F(ConfigurationBddMysqlTest, LesPaysSansNomDansLaLangueViennentEnPremierAvecUnNomVide)
{
    insererPays(8, QStringLiteral("FR"), {QStringLiteral("France")});
    insererPays(3, QStringLiteral("DE"), {QStringLiteral("Allemagne")});
    insererPays(12, QStringLiteral("XK"), {QString(), QStringLiteral("Kosovo")});
    // Reads in language 1, where country 12 has no name. The expected order of ids is 12, 3, 8:
    // the missing name first, then Allemagne and France, which matches neither the ids nor the
    // insertion order.
    const QList<Pays> pays = tests::attendre(worker<WorkerPaysMysql>().recupererPaysBDD(1));
    ASSERT_EQ(pays.size(), 3);
    EXPECT_EQ(pays[0].isoCode, QStringLiteral("XK"));
    // Qt treats a null and an empty QString as equal, so either one passes.
    EXPECT_EQ(pays[0].nom, QString());
    EXPECT_EQ(pays[1].nom, QStringLiteral("Allemagne"));
    const Pays& france = pays[2];
    EXPECT_EQ(france.idPays, 8);
    EXPECT_EQ(france.nom, QStringLiteral("France"));
    EXPECT_EQ(france.idZone, 1);
    EXPECT_EQ(france.idCurrency, 2);
    EXPECT_EQ(france.callPrefix, 33);
    EXPECT_TRUE(france.actif);
    EXPECT_FALSE(france.containsStates);
    EXPECT_TRUE(france.needIdentificationNumber);
    EXPECT_FALSE(france.needZipCode);
    EXPECT_EQ(france.zipCodeFormat, QStringLiteral("NNNNN"));
    EXPECT_TRUE(france.displayTaxLabel);
    // This read fills the name for one language and leaves the list of languages empty; the
    // translations come from recupererTraductionsPaysBDD.
    EXPECT_TRUE(france.langues.isEmpty());

    viderJournal();
    EXPECT_THROW(tests::attendre(worker<WorkerPaysMysql>(QStringLiteral("xx_")).recupererPaysBDD(1)), MysqlException);
    ASSERT_EQ(signalements().size(), 1);
    EXPECT_TRUE(signalements().first().startsWith(
        ligneCle("erreur", QStringLiteral("erreurs.worker_pays_recuperation"), {{QStringLiteral("erreur"), QString()}})));
}

// Covers the choice of a group's rate: the rate for the default country if there is one, otherwise
// the lowest active rate, otherwise none. Inactive groups are left out.
TEST_F(ConfigurationBddMysqlTest, LeTauxDUnGroupeEstCeluiDuPaysParDefaut)
{
    const qint64 reduit = insererTaxe(QStringLiteral("5.5"), true);
    const qint64 normal = insererTaxe(QStringLiteral("20"), true);
    const qint64 ancien = insererTaxe(QStringLiteral("19.6"), false);
    const qint64 tva = insererGroupe(QStringLiteral("TVA"), true);
    // With 5.5 for country 3 and 20 for country 8, taking the minimum would give 5.5. Getting 20
    // proves that the default country wins over the lower rate.
    insererRegle(tva, 3, reduit);  // another country's rate, lower
    insererRegle(tva, 8, normal);  // the shop's country
    // No rule for country 8 here, so the lowest active rate is expected: 5.5 out of 5.5 and 20.
    const qint64 sansPays = insererGroupe(QStringLiteral("Autres pays"), true);
    insererRegle(sansPays, 3, reduit);
    insererRegle(sansPays, 4, normal);
    // Its single rule does concern country 8, but the tax is inactive, so the group is listed
    // without a rate instead of showing 19.6.
    const qint64 inactives = insererGroupe(QStringLiteral("Anciennes taxes"), true);
    insererRegle(inactives, 8, ancien);
    // Has an active tax for the right country, so the group's own inactive state is the one reason
    // for its absence from the three results.
    insererRegle(insererGroupe(QStringLiteral("Groupe inactif"), false), 8, normal);

    insererConfiguration(QStringLiteral("PS_COUNTRY_DEFAULT"), QStringLiteral("8"));
    const QList<GroupeTaxes> groupes = tests::attendre(worker<WorkerTaxeMysql>().recupererGroupesTaxesBDD());
    ASSERT_EQ(groupes.size(), 3);
    // Groups come by name, although TVA was inserted first; the indexes below depend on that
    // order.
    EXPECT_EQ(groupes[0].nom, QStringLiteral("Anciennes taxes"));
    EXPECT_EQ(groupes[0].taux, std::nullopt);
    EXPECT_EQ(groupes[1].nom, QStringLiteral("Autres pays"));
    EXPECT_EQ(groupes[1].taux, 5.5);
    EXPECT_EQ(groupes[2].id, tva);
    EXPECT_EQ(groupes[2].taux, 20.0);
    EXPECT_TRUE(groupes[2].active);
    EXPECT_EQ(groupes[2].dateAdd, DateHeure::local(2024, 2, 3, 4, 5, 6));
    // The zero date stored by insererGroupe is read as no date, not as an invalid one.
    EXPECT_EQ(groupes[2].dateUpd, std::nullopt);

    // Without a default country, the lowest active rate, and the configuration's warning.
    base().executer(QStringLiteral("DELETE FROM ps_configuration"));
    // Emptied after the deletion, so that the comparison below sees the lines of the second read
    // alone.
    viderJournal();
    const QList<GroupeTaxes> sansDefaut = tests::attendre(worker<WorkerTaxeMysql>().recupererGroupesTaxesBDD());
    ASSERT_EQ(sansDefaut.size(), 3);
    // The same TVA group falls from 20 to 5.5 once no country has priority.
    EXPECT_EQ(sansDefaut[2].taux, 5.5);
    EXPECT_EQ(signalements(), QStringList({ligneCle("avertissement",
                                                    QStringLiteral("erreurs.worker_configuration_mysql_configuration_non_trouvee"),
                                                    {{QStringLiteral("cle"), QStringLiteral("PS_COUNTRY_DEFAULT")}})}));
}

// Inactive rows are skipped and the rest is sorted by name. Ids are inserted out of step with the
// names, so an order by id would fail.
TEST_F(ConfigurationBddMysqlTest, LesLanguesEtBoutiquesActivesViennentParNom)
{
    insererLangue(2, QStringLiteral("English"), true);
    insererLangue(1, QStringLiteral("Français"), true);
    insererLangue(3, QStringLiteral("Deutsch"), false);
    // The one language inserted with is_rtl set; its Arabic name sorts after the Latin ones, hence
    // index 2 below.
    insererLangue(4, QStringLiteral("العربية"), true, true);
    const QList<Langue> langues = tests::attendre(worker<WorkerLangueMysql>().recupererLanguesBDD());
    ASSERT_EQ(langues.size(), 3);
    EXPECT_EQ(langues[0].nom, QStringLiteral("English"));
    EXPECT_FALSE(langues[0].estParDefaut);
    EXPECT_EQ(langues[1].idLangue, 1);
    // Language 1 is the default here, though this test inserts no configuration row and English
    // comes first in the list.
    EXPECT_TRUE(langues[1].estParDefaut);
    EXPECT_TRUE(langues[1].active);
    EXPECT_EQ(langues[1].direction, QStringLiteral("ltr"));
    EXPECT_EQ(langues[1].dateFormatFull, QStringLiteral("d/m/Y H:i:s"));
    EXPECT_EQ(langues[2].direction, QStringLiteral("rtl"));

    insererBoutique(1, QStringLiteral("Principale"), true);
    insererBoutique(2, QStringLiteral("Outlet"), true);
    insererBoutique(3, QStringLiteral("Fermée"), false);
    // Outlet comes first despite its higher id, and the inactive shop is missing.
    EXPECT_EQ(tests::attendre(worker<WorkerBoutiqueMysql>().recupererBoutiquesBDD()),
              (QList<Boutique>{{2, QStringLiteral("Outlet"), 1, true}, {1, QStringLiteral("Principale"), 1, true}}));
}

// Image types are not filtered by use: home_default is listed although its products flag is off.
// The expected ids 2 and 1 follow from insertion order, while the list follows the names.
TEST_F(ConfigurationBddMysqlTest, TousLesTypesDImageViennentParNom)
{
    insererTypeImage(QStringLiteral("small_default"), 98, true);
    insererTypeImage(QStringLiteral("home_default"), 250, false);
    EXPECT_EQ(tests::attendre(worker<WorkerImageTypeMysql>().recupererTypesImagesBDD()),
              (QList<TypeImage>{{2, QStringLiteral("home_default"), 250, 250, false, false, true, false, false},
                                {1, QStringLiteral("small_default"), 98, 98, false, true, true, false, false}}));
}

// These four workers complete the prefix as the configuration worker does. The country worker is
// not among them, since it takes "ps" literally and fails.
TEST_F(ConfigurationBddMysqlTest, LesPrefixesAvecOuSansSeparateurLisentLesMemesTables)
{
    insererLangue(1, QStringLiteral("Français"), true);
    insererBoutique(1, QStringLiteral("Principale"), true);
    insererTypeImage(QStringLiteral("home_default"), 250, true);
    insererGroupe(QStringLiteral("TVA"), true);
    for (const QString& prefixe : {QStringLiteral("ps_"), QStringLiteral("ps")}) {
        SCOPED_TRACE(prefixe.toStdString());
        EXPECT_EQ(tests::attendre(worker<WorkerLangueMysql>(prefixe).recupererLanguesBDD()).size(), 1);
        EXPECT_EQ(tests::attendre(worker<WorkerBoutiqueMysql>(prefixe).recupererBoutiquesBDD()).size(), 1);
        EXPECT_EQ(tests::attendre(worker<WorkerImageTypeMysql>(prefixe).recupererTypesImagesBDD()).size(), 1);
        EXPECT_EQ(tests::attendre(worker<WorkerTaxeMysql>(prefixe).recupererGroupesTaxesBDD()).size(), 1);
    }
}

// Every worker here logs the failure; what differs is the outcome for the caller. Languages and
// shops give an empty list, while tax groups and image types let the exception through.
TEST_F(ConfigurationBddMysqlTest, UnEchecDeLectureEstJournaliseEtDonneUneListeVideOuEstTransmis)
{
    const QString debutEchec = ligneCle("erreur", QStringLiteral("erreurs.erreur_recuperation_donnees"),
                                        {{QStringLiteral("details"), QString()}});
    struct Cas {
        const char* nom;
        // A lambda coroutine reads its captures from the lambda object, not from its own frame.
        // Keeping the lambdas in a vector that outlives the loop keeps those captures valid until
        // the read ends.
        std::function<QCoro::Task<qsizetype>()> lire;
        bool transmis;
    };
    const QString prefixe = QStringLiteral("xx_");
    const std::vector<Cas> cas = {
        {"langues", [&]() -> QCoro::Task<qsizetype> {
             // The worker is a local of the coroutine, so it stays alive in the frame while the
             // read is suspended.
             auto lecteur = worker<WorkerLangueMysql>(prefixe);
             const auto lus = co_await lecteur.recupererLanguesBDD();
             co_return lus.size(); }, false},
        {"boutiques", [&]() -> QCoro::Task<qsizetype> {
             auto lecteur = worker<WorkerBoutiqueMysql>(prefixe);
             const auto lus = co_await lecteur.recupererBoutiquesBDD();
             co_return lus.size(); }, false},
        {"groupes de taxes", [&]() -> QCoro::Task<qsizetype> {
             auto lecteur = worker<WorkerTaxeMysql>(prefixe);
             const auto lus = co_await lecteur.recupererGroupesTaxesBDD();
             co_return lus.size(); }, true},
        {"types d'image", [&]() -> QCoro::Task<qsizetype> {
             auto lecteur = worker<WorkerImageTypeMysql>(prefixe);
             const auto lus = co_await lecteur.recupererTypesImagesBDD();
             co_return lus.size(); }, true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        viderJournal();
        // The exception appears when the task is waited for, so the wait itself has to stand
        // inside EXPECT_THROW.
        if (c.transmis)
            EXPECT_THROW(tests::attendre(c.lire()), MysqlException);
        else
            EXPECT_EQ(tests::attendre(c.lire()), 0);
        const QStringList lignes = signalements();
        ASSERT_FALSE(lignes.isEmpty());
        // Looks at the last line because a read may log something earlier, as the tax read does
        // when its search for the default country reports a problem.
        EXPECT_TRUE(lignes.last().startsWith(debutEchec)) << lignes.last().toStdString();
        // The message must carry the database's detail, recognised here by the prefix of the table
        // that was not found.
        EXPECT_TRUE(lignes.last().contains(QStringLiteral("xx_"))) << lignes.last().toStdString();
    }
}

} // namespace
