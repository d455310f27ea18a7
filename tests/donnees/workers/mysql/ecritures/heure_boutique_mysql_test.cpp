// Dates written on the database road are the shop's local times: its time zone (PS_TIMEZONE,
// here Kiritimati, fourteen hours ahead of UTC all year) is ahead of the database server's.
#include "donnees/workers/mysql/worker_categorie_mysql.h"
#include "donnees/workers/mysql/worker_fournisseur_mysql.h"
#include "donnees/workers/mysql/worker_marque_mysql.h"
#include "donnees/workers/mysql/worker_prix_speciaux_mysql.h"
#include "donnees/workers/mysql/worker_produit_mysql.h"
#include "support/attente.h"
#include "support/base_test_mysql.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Checks that the workers date their rows on the shop's clock. SetUp stores the shop's zone before
// any connection opens, then each test runs workers through connexion() and reads the rows back
// through base(). dates() turns a read date into "column=shop" when it matches the shop's present
// time and keeps the raw value otherwise, so a failed expectation shows the wrong date. Rows
// seeded by hand carry this old date, which tells a column that was left alone from one that was
// rewritten.
const QString dateAncienne = QStringLiteral("2024-01-01 00:00:00");

class HeureBoutiqueMysqlTest : public tests::TestMysql {
protected:
    void SetUp() override
    {
        TestMysql::SetUp();
        // A fatal assertion inside the parent's SetUp only leaves that function, so without this
        // check the insert would run on a base that was never set up.
        if (HasFatalFailure())
            return;
        // Before the connection opens: it reads the zone then.
        base().inserer(QStringLiteral("configuration"),
                       {{QStringLiteral("name"), QStringLiteral("PS_TIMEZONE")},
                        {QStringLiteral("value"), QStringLiteral("Pacific/Kiritimati")},
                        {QStringLiteral("date_add"), dateAncienne}, {QStringLiteral("date_upd"), dateAncienne}});
    }

    // The dates the statement reads, each as "shop" when it is the shop's now (within a
    // minute), else as it is.
    QStringList dates(const QString& sql)
    {
        QStringList textes;
        for (const Ligne& ligne : base().lire(sql)) {
            for (const auto& [colonne, valeur] : ligne.entrees()) {
                // UTC_TIMESTAMP() does not depend on the session's time zone, so adding 14 hours
                // gives Kiritimati's time whatever the server's zone. The limit is strict: 59
                // seconds off passes, 60 does not, and a date written in UTC would be 50400
                // seconds off.
                const QList<Ligne> ecart = base().lire(
                    QStringLiteral("SELECT ABS(TIMESTAMPDIFF(SECOND, UTC_TIMESTAMP() + INTERVAL 14 HOUR, ?)) < 60 AS proche"),
                    {valeur});
                // The column name stays in the text, so that two dates of one row are told apart
                // in an expected list, as in "date_upd=shop" and "shop_upd=shop".
                textes.append(ecart.first().valeur(QStringLiteral("proche")).toInt() == 1
                                  ? colonne + QStringLiteral("=shop")
                                  : colonne + QLatin1Char('=') + valeur.toString());
            }
        }
        return textes;
    }

    // Seeds the product in both tables that carry its dates, each with the old one. The tests read
    // them through a JOIN, which would return nothing if the shop row were missing.
    void insererProduit(qint64 id)
    {
        base().inserer(QStringLiteral("product"), {{QStringLiteral("id_product"), id}, {QStringLiteral("id_tax_rules_group"), 1},
                                                   {QStringLiteral("date_add"), dateAncienne}, {QStringLiteral("date_upd"), dateAncienne}});
        base().inserer(QStringLiteral("product_shop"),
                       {{QStringLiteral("id_product"), id}, {QStringLiteral("id_shop"), 1}, {QStringLiteral("id_tax_rules_group"), 1},
                        {QStringLiteral("date_add"), dateAncienne}, {QStringLiteral("date_upd"), dateAncienne}});
    }
};

TEST_F(HeureBoutiqueMysqlTest, LesCreationsSontDateesALHeureDeLaBoutique)
{
    // This category takes id 1, so the one created below is read back as id 2, and the product
    // case uses 1 as its default category.
    base().inserer(QStringLiteral("category"),
                   {{QStringLiteral("id_category"), 1}, {QStringLiteral("id_parent"), 0}, {QStringLiteral("id_shop_default"), 1},
                    {QStringLiteral("level_depth"), 0}, {QStringLiteral("nleft"), 1}, {QStringLiteral("nright"), 2},
                    {QStringLiteral("active"), 1}, {QStringLiteral("date_add"), dateAncienne},
                    {QStringLiteral("date_upd"), dateAncienne}, {QStringLiteral("position"), 0},
                    {QStringLiteral("is_root_category"), 1}});
    // The creation is held as a function so that it runs inside the loop, under the trace that
    // names its case. The reading is the query that fetches the dates it wrote.
    struct Cas {
        const char* nom;
        std::function<void()> creer;
        QString lecture;
    };
    // The brand, supplier and product readings have no WHERE, so each row they find must carry the
    // shop's time. The product's reading renames the shop table's dates, which keeps four distinct
    // column names in its row.
    const std::vector<Cas> cas = {
        {"une catégorie",
         [this] { tests::attendre(WorkerCategorieMysql(connexion(), QStringLiteral("ps_"), debug()).ajouterCategorie(true, false, 1, {})); },
         QStringLiteral("SELECT date_add, date_upd FROM ps_category WHERE id_category = 2")},
        {"une marque",
         [this] {
             tests::attendre(WorkerMarqueMysql(connexion(), QStringLiteral("ps_"), debug())
                                 .ajouterMarque(QStringLiteral("Marque"), std::nullopt, true, 1));
         },
         QStringLiteral("SELECT date_add, date_upd FROM ps_manufacturer")},
        {"un fournisseur",
         [this] {
             tests::attendre(WorkerFournisseurMysql(connexion(), QStringLiteral("ps_"), debug())
                                 .ajouterFournisseur(QStringLiteral("Fournisseur"), std::nullopt, true, 1));
         },
         QStringLiteral("SELECT date_add, date_upd FROM ps_supplier")},
        {"un produit",
         [this] {
             NouveauProduitMysql produit;
             produit.nom = QStringLiteral("Tasse");
             produit.idCategorieDefaut = 1;
             tests::attendre(WorkerProduitMysql(connexion(), QStringLiteral("ps_"), debug()).ajouterProduit(produit));
         },
         QStringLiteral("SELECT p.date_add, p.date_upd, s.date_add AS shop_add, s.date_upd AS shop_upd FROM ps_product p "
                        "JOIN ps_product_shop s ON s.id_product = p.id_product")},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        c.creer();
        const QStringList lues = dates(c.lecture);
        // An empty reading would let the loop below pass without having checked a single date.
        ASSERT_FALSE(lues.isEmpty());
        for (const QString& date : lues)
            EXPECT_TRUE(date.endsWith(QStringLiteral("=shop"))) << date.toStdString();
    }
}

// A bound typed by the user is the shop's local time, written as typed; an instant (the start
// "now") is written as the shop's time; an open bound stays the zero date. The product is
// dated as changed.
TEST_F(HeureBoutiqueMysqlTest, LesBornesDUnPrixSpecialSontLesHeuresDeLaBoutique)
{
    insererProduit(3);
    WorkerPrixSpeciauxMysql prix(connexion(), QStringLiteral("ps_"), debug());
    PrixSpecial p;
    p.idProduit = 3;
    p.idShop = 1;
    p.reduction = 10;
    p.reductionType = QStringLiteral("percentage");
    // The two bounds take different roads. The local one must come back unchanged, while the UTC
    // one is moved by fourteen hours: 10 February 12:30 becomes 11 February 02:30, so the day
    // changes as well.
    p.from = DateHeure::local(2027, 1, 10);
    p.to = DateHeure::utc(2027, 2, 10, 12, 30);
    const qint64 id = tests::attendre(prix.ajouterPrixSpecial(p));
    // Reading the bounds as text compares what the column holds, without a conversion to a date
    // type, and lets the zero date be compared like the others. The backquotes are needed because
    // both column names are reserved words.
    const QString bornes = QStringLiteral("SELECT CAST(`from` AS CHAR) AS debut, CAST(`to` AS CHAR) AS fin FROM ps_specific_price "
                                          "WHERE id_specific_price = ?");
    const auto lire = [&] {
        const Ligne l = base().lire(bornes, {id}).value(0);
        return l.valeur(QStringLiteral("debut")).toString() + QLatin1Char('/') + l.valeur(QStringLiteral("fin")).toString();
    };
    EXPECT_EQ(lire(), QStringLiteral("2027-01-10 00:00:00/2027-02-11 02:30:00"));
    EXPECT_EQ(dates(QStringLiteral("SELECT p.date_upd, s.date_upd AS shop_upd FROM ps_product p "
                                   "JOIN ps_product_shop s ON s.id_product = p.id_product")),
              (QStringList{QStringLiteral("date_upd=shop"), QStringLiteral("shop_upd=shop")}));

    // The creation has just dated the product within the last minute. Without going back to the
    // old date, the last check would pass even if the update left date_upd alone.
    base().executer(QStringLiteral("UPDATE ps_product SET date_upd = ?"), {dateAncienne});
    p.idSpecificPrice = id;
    p.from = DateHeure::maintenantUtc();
    p.to = PrixSpecial::dateZero();
    tests::attendre(prix.modifierPrixSpecial(p));
    EXPECT_EQ(dates(QStringLiteral("SELECT `from` FROM ps_specific_price")), QStringList{QStringLiteral("from=shop")});
    // Only the part after the slash is compared, since the start is now the time of the run.
    EXPECT_EQ(lire().section(QLatin1Char('/'), 1), QStringLiteral("0000-00-00 00:00:00"));
    EXPECT_EQ(dates(QStringLiteral("SELECT date_upd FROM ps_product")), QStringList{QStringLiteral("date_upd=shop")});
}

} // namespace
