// The configuration data and country services on both roads: the shop double's web service
// and the suite's MariaDB database, with a real local store.
#include "services/data_management/fixture_services.h"

#include "donnees/workers/sqlite/worker_boutique_sqlite.h"
#include "donnees/workers/sqlite/worker_image_type_sqlite.h"
#include "donnees/workers/sqlite/worker_langue_sqlite.h"
#include "donnees/workers/sqlite/worker_pays_sqlite.h"
#include "donnees/workers/sqlite/worker_taxe_sqlite.h"
#include "services/data_management/service_configuration.h"
#include "services/data_management/service_pays.h"
#include "support/reponses_inutilisables.h"

#include <QSignalSpy>
#include <gmock/gmock.h>

namespace tests {
namespace {

using ::testing::ElementsAre;

// Adds the two services under test to the base fixture, both built on the SQLite database of
// env.worker, plus helpers that write rows into MariaDB through base(). A test picks its road with
// connecter(), and the same service objects serve both roads.
class ServicesConfigurationTest : public ServicesTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, since env.worker is read on the next line.
        ServicesTest::SetUp();
        const std::shared_ptr<BaseSqlite> base = env.worker->database();
        // Kept as a member because a test fills and counts the language cache through the very
        // worker the service holds.
        langues = std::make_shared<WorkerLangueSqlite>(base);
        service = std::make_shared<ServiceConfiguration>(env.debug, langues, std::make_shared<WorkerImageTypeSqlite>(base),
                                                         std::make_shared<WorkerTaxeSqlite>(base),
                                                         std::make_shared<WorkerBoutiqueSqlite>(base));
        pays = std::make_shared<ServicePays>(env.debug, std::make_shared<WorkerPaysSqlite>(base));
    }

    void TearDown() override
    {
        // The fixture lets go of its services before the base class takes their environment down.
        pays.reset();
        service.reset();
        ServicesTest::TearDown();
    }

    // Writes a shop that is active and not deleted, so that neither flag is a reason to leave it
    // out of the list.
    void boutiqueEnBase(qint64 id, const QString& nom)
    {
        base().inserer(QStringLiteral("shop"),
                       {{QStringLiteral("id_shop"), id}, {QStringLiteral("id_shop_group"), 1}, {QStringLiteral("name"), nom},
                        {QStringLiteral("color"), QStringLiteral("")}, {QStringLiteral("id_category"), 2},
                        {QStringLiteral("theme_name"), QStringLiteral("classic")}, {QStringLiteral("active"), 1},
                        {QStringLiteral("deleted"), 0}});
    }

    // The position of a name gives its language: index 0 is written with id_lang 1, index 1 with
    // id_lang 2. An empty list writes the country without a name row.
    void paysEnBase(qint64 id, const QString& iso, const QStringList& nomsParLangue)
    {
        base().inserer(QStringLiteral("country"),
                       {{QStringLiteral("id_country"), id}, {QStringLiteral("id_zone"), 1}, {QStringLiteral("iso_code"), iso},
                        {QStringLiteral("display_tax_label"), 1}});
        for (qsizetype langue = 0; langue < nomsParLangue.size(); ++langue)
            base().inserer(QStringLiteral("country_lang"), {{QStringLiteral("id_country"), id},
                                                            {QStringLiteral("id_lang"), langue + 1},
                                                            {QStringLiteral("name"), nomsParLangue[langue]}});
    }

    // Keeps the order of the service's answer, so a comparison with ElementsAre checks the sorting
    // too.
    static QList<qint64> ids(const QList<Boutique>& boutiques)
    {
        QList<qint64> resultat;
        for (const Boutique& b : boutiques)
            resultat.append(b.idShop);
        return resultat;
    }

    // A country without a name still gives an entry, such as "FR=". The result is sorted, so the
    // order in which the service lists countries is not checked.
    static QStringList noms(const QList<Pays>& liste)
    {
        QStringList resultat;
        for (const Pays& p : liste)
            resultat.append(p.isoCode + u'=' + p.nom);
        resultat.sort();
        return resultat;
    }

    std::shared_ptr<WorkerLangueSqlite> langues;
    std::shared_ptr<ServiceConfiguration> service;
    std::shared_ptr<ServicePays> pays;
};

TEST_F(ServicesConfigurationTest, SansServeurLaLectureForceeEchoue)
{
    // Without forcing, an empty cache and no server give an empty list; the forced read below
    // throws instead.
    EXPECT_TRUE(attendre(service->obtenirLangues()).isEmpty());
    try {
        attendre(service->obtenirBoutiques(true));
        FAIL() << "no failure";
    } catch (const ReseauException& e) {
        EXPECT_EQ(e.message(), traduire(QStringLiteral("erreurs.aucun_serveur_connecte")));
    }
    // The log holds the exception's texte(), not its bare message, so the expected text is made
    // from an exception built the same way.
    const QString texte = ReseauException(traduire(QStringLiteral("erreurs.aucun_serveur_connecte"))).texte();
    // The failure is logged twice, first by the general line and then by the one for shops.
    // ElementsAre also proves that the unforced language read logged no error.
    EXPECT_THAT(env.journal(NiveauDebug::erreur),
                ElementsAre(traduire(QStringLiteral("erreurs.erreur_recuperation_donnees"), {{QStringLiteral("details"), texte}}),
                            traduire(QStringLiteral("debug.service_boutiques_erreur_recuperation"),
                                     {{QStringLiteral("erreur"), texte}})));
}

TEST_F(ServicesConfigurationTest, BoutiquesParLApi)
{
    connecter(MethodeOperation::api);
    // Shop 2 of the shop is inactive; the local store lists the active ones, by name.
    for (const auto& [id, nom] : QList<std::pair<int, QString>>{{3, "Atelier"}, {4, "Annexe"}})
        boutique.ajouterElement(QStringLiteral("shops"),
                                Ligne{{QStringLiteral("id"), id}, {QStringLiteral("id_shop_group"), 1},
                                      {QStringLiteral("name"), nom}, {QStringLiteral("active"), QStringLiteral("1")}});
    // The spy starts after the connection, so it counts just the reloads that the reads below
    // cause.
    QSignalSpy recharge(env.configuration.get(), &GestionnaireConfiguration::boutiquesRechargeesStream);
    QList<int> pourcentages;
    const RappelProgression progression = [&pourcentages](int p, const QString&) { pourcentages.append(p); };

    // The ids come in rising order, although Annexe (4) would precede Atelier (3) by name. The
    // missing 2 is the inactive shop.
    EXPECT_THAT(ids(attendre(service->obtenirBoutiques(true, progression))), ElementsAre(1, 3, 4));
    EXPECT_EQ(recharge.count(), 1);
    // The configuration manager must see the three shops the service has just stored.
    EXPECT_EQ(attendre(env.configuration->obtenirBoutiques()).size(), 3);
    // The first report and the last one are both 100; the values between them are not checked.
    EXPECT_EQ(pourcentages.first(), 100);
    EXPECT_EQ(pourcentages.last(), 100);

    // Cached rows: no request, no reload.
    const qsizetype requetes = boutique.requetes().size();
    EXPECT_THAT(ids(attendre(service->obtenirBoutiques())), ElementsAre(1, 3, 4));
    EXPECT_EQ(boutique.requetes().size(), requetes);
    EXPECT_EQ(recharge.count(), 1);
}

TEST_F(ServicesConfigurationTest, BoutiquesEtLanguesParLaBaseDeDonnees)
{
    connecter(MethodeOperation::baseDonnees);
    // Inserted as 3, 1, 2, while the names would sort as 3, 2, 1: the expected 1, 2, 3 can come
    // from neither order.
    boutiqueEnBase(3, QStringLiteral("Atelier"));
    boutiqueEnBase(1, QStringLiteral("Centrale"));
    boutiqueEnBase(2, QStringLiteral("Boutique outlet"));
    QSignalSpy recharge(env.configuration.get(), &GestionnaireConfiguration::boutiquesRechargeesStream);

    EXPECT_THAT(ids(attendre(service->obtenirBoutiques(true))), ElementsAre(1, 2, 3));
    EXPECT_EQ(recharge.count(), 1);
    // The web service of the double saw no request, so the rows came from MariaDB.
    EXPECT_TRUE(boutique.requetes().isEmpty());
}

TEST_F(ServicesConfigurationTest, UneLectureDeLanguesEchoueeGardeLeCache)
{
    Langue francais;
    francais.idLangue = 1;
    francais.nom = QStringLiteral("Français");
    francais.isoCode = QStringLiteral("fr");
    francais.active = true;
    // Fills the cache directly, so the single row expected at the end does not depend on an
    // earlier read from a shop.
    attendre(langues->synchroniserLangues({francais}));
    // The shop's tables carry another prefix than the profile's: the read fails and answers nothing.
    Serveur s = connecter(MethodeOperation::baseDonnees);
    s.prefixeTable = QStringLiteral("absent_");
    // The new prefix sits in the local copy s until it is saved; the next read then looks for
    // tables whose names start with absent_.
    env.enregistrer(s, true);

    // Even when forced, a failed language read does not throw: it answers with the cached rows,
    // unlike the forced reads of shops and tax rule groups.
    const QList<Langue> lues = attendre(service->obtenirLangues(true));
    ASSERT_EQ(lues.size(), 1);
    EXPECT_EQ(lues.first().nom, QStringLiteral("Français"));
    EXPECT_EQ(attendre(langues->compterLangues()), 1);
}

TEST_F(ServicesConfigurationTest, UneLectureDeGroupesDeTaxesInutilisableOuEchoueeGardeLeCache)
{
    // A second worker on the same database, to look at the stored rows without going through the
    // service.
    WorkerTaxeSqlite taxes(env.worker->database());
    connecter(MethodeOperation::api);
    ASSERT_FALSE(attendre(service->obtenirGroupesTaxes(true)).isEmpty());
    // Counted after a complete read, this is the reference for the rest of the test.
    const qint64 avant = attendre(taxes.compterGroupesTaxes());
    // Reads the store again at each call, and hides the fixture's ids(), which takes shops.
    const auto ids = [&taxes] {
        QList<qint64> lus;
        for (const GroupeTaxes& g : attendre(taxes.lireGroupesTaxes()))
            lus.append(g.id);
        return lus;
    };
    const QList<qint64> idsAvant = ids();

    for (const LectureIncomplete& c : lecturesIncompletes(QStringLiteral("tax_rule_groups"))) {
        SCOPED_TRACE(c.nom.toStdString());
        // The shared flag switches the prepared answer off once the case is done, so that it
        // cannot reach the next case or the complete read after the loop.
        const std::shared_ptr<bool> actif = repondreAuxLectures(boutique, QStringLiteral("/api/tax_rule_groups"), c);
        // Emptied for each case, so the single warning expected below belongs to this one.
        env.debug->viderMessages();
        if (c.echoue) {
            EXPECT_ANY_THROW(attendre(service->obtenirGroupesTaxes(true)));
        } else {
            // None is pruned, and one warning says what was left out. (The reader of tax rule
            // groups keeps an item whose id reads as 0: such a row may be added.)
            attendre(service->obtenirGroupesTaxes(true));
            // filter() keeps the lines that contain the expected text, so other warnings do not
            // disturb the count.
            EXPECT_EQ(env.journal(NiveauDebug::avertissement)
                          .filter(avertissementElementsEcartes(QStringLiteral("commun.entites.groupetaxes"),
                                                               HelperService::boutiqueLue(), c.ecartes))
                          .size(),
                      1);
        }
        *actif = false;
        // Looks for the earlier ids rather than for equality, as an added row is allowed. A read
        // that failed has to leave the count unchanged too.
        for (const qint64 id : idsAvant)
            EXPECT_TRUE(ids().contains(id)) << id;
        if (c.echoue)
            EXPECT_EQ(attendre(taxes.compterGroupesTaxes()), avant);
    }
    // A complete read brings the cache back to what the shop holds.
    attendre(service->obtenirGroupesTaxes(true));
    // The count is exact again, so a row added by one of the cases has been pruned.
    EXPECT_EQ(attendre(taxes.compterGroupesTaxes()), avant);

    // The database road: the shop's table out of reach, the read fails.
    connecter(MethodeOperation::baseDonnees);
    base().executer(QStringLiteral("RENAME TABLE ps_tax_rules_group TO ps_tax_rules_group_cachee"));
    // EXPECT_ANY_THROW lets the test go on even if nothing is thrown, so the table gets its name
    // back on the next line.
    EXPECT_ANY_THROW(attendre(service->obtenirGroupesTaxes(true)));
    base().executer(QStringLiteral("RENAME TABLE ps_tax_rules_group_cachee TO ps_tax_rules_group"));
    EXPECT_EQ(attendre(taxes.compterGroupesTaxes()), avant);

    // A shop that has no group empties the cache.
    connecter(MethodeOperation::api);
    // An empty list with status 200 is a valid answer, not an unusable one, so here the pruning
    // must go down to zero rows.
    const std::shared_ptr<bool> vide =
        repondreAuxLectures(boutique, QStringLiteral("/api/tax_rule_groups"), 200, QByteArrayLiteral("[]"));
    attendre(service->obtenirGroupesTaxes(true));
    *vide = false;
    EXPECT_EQ(attendre(taxes.compterGroupesTaxes()), 0);
}

TEST_F(ServicesConfigurationTest, PaysParLApiEtParLaBaseDeDonnees)
{
    connecter(MethodeOperation::api);
    EXPECT_THAT(noms(attendre(pays->obtenirPays(true))), ElementsAre("DE=Allemagne", "FR="));
    EXPECT_EQ(attendre(pays->lirePaysParDefaut()), 8);
    // Reading the default country also leaves its id in the configuration manager.
    EXPECT_EQ(env.configuration->idPaysParDefaut, 8);

    // From memory: nothing asked of the shop.
    const qsizetype requetes = boutique.requetes().size();
    EXPECT_EQ(attendre(pays->obtenirPays()).size(), 2);
    EXPECT_EQ(attendre(pays->lirePaysParDefaut()), 8);
    EXPECT_EQ(boutique.requetes().size(), requetes);

    connecter(MethodeOperation::baseDonnees);
    paysEnBase(14, QStringLiteral("IT"), {QStringLiteral("Italie"), QStringLiteral("Italy")});
    base().inserer(QStringLiteral("configuration"),
                   {{QStringLiteral("name"), QStringLiteral("PS_COUNTRY_DEFAULT")}, {QStringLiteral("value"), QStringLiteral("14")},
                    {QStringLiteral("date_add"), QStringLiteral("2024-01-01 00:00:00")},
                    {QStringLiteral("date_upd"), QStringLiteral("2024-01-01 00:00:00")}});
    // The default 8 is held in memory, as the reads without requests above show; it has to go for
    // the 14 in the database to be read.
    env.configuration->viderCacheMemoire();
    // The name comes from id_lang 1, not from the "Italy" of id_lang 2. DE and FR, cached by the
    // other road, are gone.
    EXPECT_THAT(noms(attendre(pays->obtenirPays(true))), ElementsAre("IT=Italie"));
    EXPECT_EQ(attendre(pays->lirePaysParDefaut()), 14);
}

TEST_F(ServicesConfigurationTest, PaysParDefautSansServeurConnecte)
{
    // Chooses the database for the operations without connecting a server, so the read below has a
    // road but nothing to reach.
    attendre(env.methodes->configurerBddPourTout());
    env.debug->viderMessages();
    // The failure is answered as no value and a line in the log, not as an exception.
    EXPECT_EQ(attendre(pays->lirePaysParDefaut()), std::nullopt);
    ASSERT_FALSE(env.journal(NiveauDebug::erreur).isEmpty());
    // With an empty detail the translation gives the fixed start of the line, whatever reason
    // follows it.
    EXPECT_TRUE(env.journal(NiveauDebug::erreur)
                    .last()
                    .startsWith(traduire(QStringLiteral("service_pays.erreur_recuperation_pays_defaut"),
                                         {{QStringLiteral("erreur"), QString()}})));
}

} // namespace
} // namespace tests
