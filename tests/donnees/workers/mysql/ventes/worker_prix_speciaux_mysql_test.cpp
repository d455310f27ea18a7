// Specific prices read and written on the shop's real schema: shop filters, open periods, the
// product's own price, and failures that give empty reads.
#include "config/exceptions.h"
#include "donnees/workers/mysql/worker_prix_speciaux_mysql.h"
#include "plateforme/traductions.h"
#include "support/attente.h"
#include "support/base_test_mysql.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Rows go in raw through base() and are read by the worker, or are written by the worker and read
// back raw, so the stored form and the entity form are checked against each other. The journal is
// the second witness: tests count and compare its entries to see which statements were sent and
// how each write ended. Rows build up within a test, so expected ids and journal entries depend on
// the order of the calls.
class WorkerPrixSpeciauxMysqlTest : public tests::TestMysql {
protected:
    void SetUp() override
    {
        TestMysql::SetUp();
        // A fatal assertion only leaves the function it is in, so a failed base set-up still
        // returns here. Without this check, connexion() would run on a fixture that is not ready.
        if (HasFatalFailure())
            return;
        connexion();
        // Cleared after connexion(), so that anything logged while connecting stays out of the
        // exact counts and lists the tests compare.
        viderJournal();
    }

    // Each call builds a new worker, so a write and the read that checks it go through different
    // instances. The prefix is a parameter so that a test can point the worker at tables that do
    // not exist.
    WorkerPrixSpeciauxMysql worker(const QString& prefixe = QStringLiteral("ps_"))
    {
        return WorkerPrixSpeciauxMysql(connexion(), prefixe, debug());
    }

    // Writes a row without the worker, in the shop's own form: a reduction of 0.1 means 10
    // percent, and the zero date as end means no end. No id is given, so rows are numbered by the
    // table in call order, which some tests rely on. The reduction_tax column is left out on
    // purpose and takes its default.
    void insererPrix(qint64 produit, qint64 declinaison, qint64 shop,
                     const QString& debut = QStringLiteral("2024-01-01 00:00:00"),
                     const QString& fin = QStringLiteral("0000-00-00 00:00:00"))
    {
        base().inserer(QStringLiteral("specific_price"), {{QStringLiteral("id_specific_price_rule"), 0},
                                                          {QStringLiteral("id_cart"), 0},
                                                          {QStringLiteral("id_product"), produit},
                                                          {QStringLiteral("id_shop"), shop},
                                                          {QStringLiteral("id_shop_group"), 0},
                                                          {QStringLiteral("id_currency"), 0},
                                                          {QStringLiteral("id_country"), 0},
                                                          {QStringLiteral("id_group"), 0},
                                                          {QStringLiteral("id_customer"), 0},
                                                          {QStringLiteral("id_product_attribute"), declinaison},
                                                          {QStringLiteral("price"), QStringLiteral("-1")},
                                                          {QStringLiteral("from_quantity"), 1},
                                                          {QStringLiteral("reduction"), QStringLiteral("0.1")},
                                                          {QStringLiteral("reduction_type"), QStringLiteral("percentage")},
                                                          {QStringLiteral("from"), debut},
                                                          {QStringLiteral("to"), fin}});
    }

    // The stored start and end of a price, as the server writes them.
    std::pair<QString, QString> bornesStockees(qint64 id)
    {
        // The cast makes the server produce the text, so a zero date arrives as written instead of
        // passing through a client date type that cannot hold it. The backquotes are required
        // because both column names are reserved words.
        const QList<Ligne> l = base().lire(QStringLiteral("SELECT CAST(`from` AS CHAR) AS debut, CAST(`to` AS CHAR) AS fin "
                                                          "FROM ps_specific_price WHERE id_specific_price = ?"),
                                           {id});
        // A missing row gives two null strings, which match no expected period, so the caller's
        // comparison fails instead of an empty list being indexed.
        if (l.isEmpty())
            return {};
        return {l[0].valeur(QStringLiteral("debut")).toString(), l[0].valeur(QStringLiteral("fin")).toString()};
    }

    QStringList lignes(const QString& niveau) const
    {
        // The bar is escaped because a bare one means "or" in a regular expression: "^succes|"
        // would also match the empty string, and so keep every entry. The level itself goes into
        // the pattern unescaped, so it must stay a plain word.
        return journal().filter(QRegularExpression(QStringLiteral("^") + niveau + QStringLiteral("\\|")));
    }

    static QString ligneSucces(const char* cle, qint64 id)
    {
        // The expected text comes from the translations too, so a reworded message does not break
        // the tests, while a wrong key or id does.
        return QStringLiteral("succes|") + traduire(QLatin1String(cle), {{QStringLiteral("id"), id}});
    }
};

TEST_F(WorkerPrixSpeciauxMysqlTest, LesIdsSontFiltresParBoutiqueEtToutesBoutiquesSeulementQuandUneEstDonnee)
{
    insererPrix(10, 0, 2);
    insererPrix(11, 0, 0);
    insererPrix(12, 0, 3);
    // Product 13 has prices on its combinations only. It must therefore be missing from every
    // product set below, while its combinations 5 and 6 are expected in the other sets.
    insererPrix(13, 5, 2);
    insererPrix(13, 6, 0);
    insererPrix(14, 7, 3);

    struct Cas {
        const char* nom;
        std::optional<qint64> shop;
        QSet<qint64> produits;
        QSet<qint64> declinaisons;
    };
    // A given shop keeps its own rows and those of shop 0, which stands for all shops. For shop 2
    // that is products 10 and 11 and combinations 5 and 6; product 12 and combination 7 belong to
    // shop 3 and drop out. With no shop, nothing is filtered.
    const std::vector<Cas> cas = {
        {"boutique 2", 2, {10, 11}, {5, 6}},
        {"boutique 3", 3, {11, 12}, {6, 7}},
        {"sans boutique", std::nullopt, {10, 11, 12}, {5, 6, 7}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Emptied for each case, otherwise the two statements of the previous case would be
        // counted again below.
        viderJournal();
        EXPECT_EQ(tests::attendre(worker().recupererIdsProduitsAvecPrixSpeciauxBDD(c.shop)), c.produits);
        EXPECT_EQ(tests::attendre(worker().recupererIdsDeclinaisonsAvecPrixSpeciauxBDD(c.shop)), c.declinaisons);
        // The statement log shows whether a shop condition and its parameter were sent.
        const QStringList requetes = journal().filter(QStringLiteral("SELECT DISTINCT"));
        // One statement for each of the two reads.
        ASSERT_EQ(requetes.size(), 2);
        for (const QString& r : requetes) {
            EXPECT_EQ(r.contains(QStringLiteral("id_shop = ?")), c.shop.has_value()) << r.toStdString();
            EXPECT_EQ(r.contains(QStringLiteral("Params")), c.shop.has_value()) << r.toStdString();
        }
    }
}

TEST_F(WorkerPrixSpeciauxMysqlTest, UnPrixOuvertGardeSaFinOuverteEtLePrixDuProduitAuFilDesEcritures)
{
    // The ids all differ, so two columns swapped in the write or in the read would show up in the
    // comparison.
    PrixSpecial prix;
    prix.idProduit = 10;
    prix.idDeclinaison = 4;
    prix.idShop = 2;
    prix.idCurrency = 1;
    prix.idCountry = 8;
    prix.idGroup = 3;
    prix.idCustomer = 0;
    prix.price = -1.0; // the product's own price
    prix.fromQuantity = 3;
    prix.reduction = 5.5;
    prix.reductionType = QStringLiteral("amount");
    prix.reductionTax = false;
    prix.from = DateHeure::local(2024, 3, 1, 8, 30);
    prix.to = PrixSpecial::dateZero();

    const qint64 id = tests::attendre(worker().ajouterPrixSpecial(prix));
    ASSERT_GT(id, 0);
    EXPECT_EQ(bornesStockees(id), std::make_pair(QStringLiteral("2024-03-01 08:30:00"), QStringLiteral("0000-00-00 00:00:00")));
    // The entity built above sets nothing for these three columns, yet the row must hold 0 in
    // each, as a price tied to no rule, cart or shop group.
    const QList<Ligne> brut = base().lire(
        QStringLiteral("SELECT id_specific_price_rule, id_cart, id_shop_group FROM ps_specific_price WHERE id_specific_price = ?"), {id});
    ASSERT_EQ(brut.size(), 1);
    for (const char* colonne : {"id_specific_price_rule", "id_cart", "id_shop_group"})
        EXPECT_EQ(brut[0].valeur(QLatin1String(colonne)).toLongLong(), 0) << colonne;

    QList<PrixSpecial> lus = tests::attendre(worker().recupererPrixSpeciauxProduitBDD(10));
    ASSERT_EQ(lus.size(), 1);
    // The generated id is the only difference allowed between what was written and what is read.
    EXPECT_EQ(lus[0], prix.copyWith({.idSpecificPrice = id}));

    // A change keeps the open end and the product's own price.
    const PrixSpecial change = lus[0].copyWith({.fromQuantity = 5, .reduction = 7.0});
    tests::attendre(worker().modifierPrixSpecial(change));
    EXPECT_EQ(bornesStockees(id).second, QStringLiteral("0000-00-00 00:00:00"));
    lus = tests::attendre(worker().recupererPrixSpeciauxProduitBDD(10));
    ASSERT_EQ(lus.size(), 1);
    EXPECT_EQ(lus[0], change);
    EXPECT_TRUE(PrixSpecial::estDateZero(lus[0].to));
    EXPECT_DOUBLE_EQ(lus[0].price, -1.0);

    // The writes are not in the statement log; their outcome is.
    EXPECT_TRUE(journal().filter(QStringLiteral("INSERT INTO")).isEmpty());
    EXPECT_TRUE(journal().filter(QStringLiteral("UPDATE ")).isEmpty());
    // The exact list also proves that the reads in between log no success.
    EXPECT_EQ(lignes(QStringLiteral("succes")),
              (QStringList{ligneSucces("workers.prix_special_ajoute_mysql", id),
                           ligneSucces("workers.prix_special_modifie_mysql", id)}));
}

TEST_F(WorkerPrixSpeciauxMysqlTest, UnPourcentageEstStockeEnFractionEtUnMontantTelQuel)
{
    struct Cas {
        const char* type;
        double reduction;
        const char* stockee;
    };
    // Percentages are divided by 100 on the way in: 20.0 is stored as 0.200000, and 12.3456 as
    // 0.123456, which uses all six decimals of the column. Amounts are stored unscaled.
    const std::vector<Cas> cas = {
        {"percentage", 20.0, "0.200000"},
        {"percentage", 15.0, "0.150000"},
        {"percentage", 12.3456, "0.123456"},
        {"amount", 5.5, "5.500000"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.reduction));
        PrixSpecial prix;
        prix.idProduit = 10;
        prix.reduction = c.reduction;
        prix.reductionType = QString::fromLatin1(c.type);
        prix.from = DateHeure::local(2024, 1, 1);
        prix.to = DateHeure::local(2024, 2, 1);
        const qint64 id = tests::attendre(worker().ajouterPrixSpecial(prix));
        // Queries again on each call, so the same lambda checks the row after the insert and after
        // the change.
        const auto stockee = [this, id] {
            const QList<Ligne> l = base().lire(
                QStringLiteral("SELECT CAST(reduction AS CHAR) AS r FROM ps_specific_price WHERE id_specific_price = ?"), {id});
            return l.isEmpty() ? QString() : l[0].valeur(QStringLiteral("r")).toString();
        };
        EXPECT_EQ(stockee(), QLatin1String(c.stockee));

        const auto lu = [this, id]() -> std::optional<PrixSpecial> {
            for (const PrixSpecial& p : tests::attendre(worker().recupererPrixSpeciauxProduitBDD(10)))
                if (p.idSpecificPrice == id)
                    return p;
            return std::nullopt;
        };
        std::optional<PrixSpecial> relu = lu();
        ASSERT_TRUE(relu.has_value());
        EXPECT_EQ(*relu, prix.copyWith({.idSpecificPrice = id}));

        // A change writes the same scale.
        tests::attendre(worker().modifierPrixSpecial(relu->copyWith({.fromQuantity = 4})));
        EXPECT_EQ(stockee(), QLatin1String(c.stockee));
        relu = lu();
        ASSERT_TRUE(relu.has_value());
        // An exact comparison, with no tolerance: the percent must come back as the very same
        // double after a write, a read and a second write.
        EXPECT_EQ(relu->reduction, c.reduction);
        base().vider();
    }
}

TEST_F(WorkerPrixSpeciauxMysqlTest, LesPrixDUnProduitEtDeSesDeclinaisonsViennentDuDebutLePlusRecent)
{
    // Inserted out of the expected order, as ids 1, 2 and 3. Sorted by latest start they come back
    // as 2 (June), 1 (January), then 3, whose zero start ranks below any real date. Product 11 has
    // the latest start of all and must not appear.
    insererPrix(10, 0, 0, QStringLiteral("2024-01-01 00:00:00"));
    insererPrix(10, 4, 0, QStringLiteral("2024-06-01 00:00:00"), QStringLiteral("2024-07-01 00:00:00"));
    insererPrix(10, 0, 0, QStringLiteral("0000-00-00 00:00:00")); // open start
    insererPrix(11, 0, 0, QStringLiteral("2025-01-01 00:00:00"));

    const QList<PrixSpecial> prix = tests::attendre(worker().recupererPrixSpeciauxProduitBDD(10));
    ASSERT_EQ(prix.size(), 3);
    EXPECT_EQ(prix[0].idSpecificPrice, 2);
    EXPECT_EQ(prix[0].idDeclinaison, 4);
    EXPECT_EQ(prix[0].to, DateHeure::local(2024, 7, 1));
    EXPECT_EQ(prix[1].idSpecificPrice, 1);
    EXPECT_TRUE(PrixSpecial::estDateZero(prix[1].to));
    EXPECT_EQ(prix[2].idSpecificPrice, 3);
    EXPECT_TRUE(PrixSpecial::estDateZero(prix[2].from));
    EXPECT_DOUBLE_EQ(prix[2].reduction, 10.0); // the shop's fraction 0.1, in percent
    EXPECT_EQ(prix[2].reductionType, QStringLiteral("percentage"));
    EXPECT_TRUE(prix[2].reductionTax); // the column's default
}

TEST_F(WorkerPrixSpeciauxMysqlTest, SupprimerUnIdSansLigneReussitEtLeJournalise)
{
    insererPrix(10, 0, 0);
    // No row has id 404, and the delete still completes and logs a success. A success entry
    // therefore does not prove that a row was removed; the count below does that for id 1.
    tests::attendre(worker().supprimerPrixSpecial(404));
    tests::attendre(worker().supprimerPrixSpecial(1));
    EXPECT_EQ(base().compter(QStringLiteral("specific_price")), 0);
    EXPECT_EQ(lignes(QStringLiteral("succes")),
              (QStringList{ligneSucces("workers.prix_special_supprime_mysql", 404),
                           ligneSucces("workers.prix_special_supprime_mysql", 1)}));
}

TEST_F(WorkerPrixSpeciauxMysqlTest, UneLectureEchoueeDonneVideEtUneEcritureEchoueeEstRelancee)
{
    // Tables that do not exist under this prefix: every read fails on the server.
    WorkerPrixSpeciauxMysql sansTables = worker(QStringLiteral("absent_"));
    EXPECT_TRUE(tests::attendre(sansTables.recupererPrixSpeciauxProduitBDD(10)).isEmpty());
    EXPECT_TRUE(tests::attendre(sansTables.recupererIdsProduitsAvecPrixSpeciauxBDD(2)).isEmpty());
    EXPECT_TRUE(tests::attendre(sansTables.recupererIdsDeclinaisonsAvecPrixSpeciauxBDD(std::nullopt)).isEmpty());
    const QStringList erreurs = lignes(QStringLiteral("erreur"));
    // One error for each failed read, in call order. The assertion is fatal because the entries
    // are indexed just below.
    ASSERT_EQ(erreurs.size(), 3) << journal().join('\n').toStdString();
    // Translating with an empty error gives the text that comes before the server's message. The
    // prefix check holds only while the translations keep the error at their end.
    const auto debut = [](const char* cle, const ParametresTraduction& parametres) {
        return QStringLiteral("erreur|") + traduire(QLatin1String(cle), parametres);
    };
    EXPECT_TRUE(erreurs[0].startsWith(debut("workers.erreur_recuperation_prix_speciaux_produit",
                                            {{QStringLiteral("id"), 10}, {QStringLiteral("erreur"), QString()}})));
    EXPECT_TRUE(erreurs[1].startsWith(debut("workers.erreur_recuperation_ids_produits_prix_speciaux",
                                            {{QStringLiteral("erreur"), QString()}})));
    EXPECT_TRUE(erreurs[2].startsWith(debut("workers.erreur_recuperation_ids_declinaisons_prix_speciaux",
                                            {{QStringLiteral("erreur"), QString()}})));

    viderJournal();
    // The table exists this time and only the insert is made to fail, with a message the test can
    // look for in the journal.
    base().declencherEchec(QStringLiteral("specific_price"), QStringLiteral("BEFORE INSERT"));
    PrixSpecial prix;
    prix.idProduit = 10;
    prix.from = DateHeure::local(2024, 1, 1);
    prix.to = DateHeure::local(2024, 2, 1);
    // Unlike a read, a failed write reaches the caller as an exception, and it is logged as well:
    // one error entry carrying the server's message, and no success.
    EXPECT_THROW(tests::attendre(worker().ajouterPrixSpecial(prix)), MysqlException);
    const QStringList echecAjout = lignes(QStringLiteral("erreur"));
    ASSERT_EQ(echecAjout.size(), 1) << journal().join('\n').toStdString();
    EXPECT_TRUE(echecAjout[0].startsWith(debut("workers.erreur_ajout_prix_special_mysql", {{QStringLiteral("erreur"), QString()}})));
    EXPECT_TRUE(echecAjout[0].contains(tests::BaseTestMysql::messageEchec()));
    EXPECT_TRUE(lignes(QStringLiteral("succes")).isEmpty());
}

} // namespace
