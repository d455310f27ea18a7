// The values of the product list read as the shop stores them at their edges: NULL beside
// empty texts, zero and partly zero dates, decimals, the largest ids, long UTF-8 texts. Read
// through each shape the main statement takes (prepared with a category or id filter, plain
// text without one).
#include "donnees/workers/mysql/produits/base_produit_mysql.h"

#include "donnees/workers/mysql/worker_produit_mysql.h"
#include "support/attente.h"
#include "support/base_test_mysql.h"

#include <gtest/gtest.h>
#include <vector>

namespace tests_produit_mysql {

namespace {

constexpr qint64 idProduitMaximal = 4294967295; // INT UNSIGNED's largest

const WorkerProduitMysql::OptionsLecture optionsValeursLecture{{QStringLiteral("attributs"), true},
                                                               {QStringLiteral("stock"), true}};

} // namespace

TEST_F(WorkerProduitMysqlTest, LesValeursLimitesSeLisentTellesQueLaBoutiqueLesGarde)
{
    const qint64 id = idProduitMaximal;
    insererProduit(id);
    base().inserer(QStringLiteral("category_product"),
                   {{QStringLiteral("id_category"), 3}, {QStringLiteral("id_product"), id}, {QStringLiteral("position"), 1}});
    base().executer(QStringLiteral("UPDATE ps_product SET reference = NULL, ean13 = '', unity = NULL, "
                                   "price = '123456.789012', wholesale_price = '0.000001', weight = '-0.5', "
                                   "ecotax = '0.123456', id_manufacturer = 4294967294, low_stock_threshold = NULL, "
                                   "date_add = '0000-00-00 00:00:00', date_upd = '2024-03-14 10:22:33', "
                                   "available_date = '2024-05-00' WHERE id_product = ?"),
                    {id});
    base().executer(QStringLiteral("UPDATE ps_product_shop SET price = '123456.789012', wholesale_price = '0.000001' "
                                   "WHERE id_product = ?"),
                    {id});
    // Past the first size the client's buffers are given, with characters of two, three and
    // four bytes.
    const QString nom = QStringLiteral("Tasse émaillée ☕ 𝄞");
    const QString description = QString(1500, QChar(0x00E9)) + QStringLiteral(" ☕𝄞");
    base().executer(QStringLiteral("UPDATE ps_product_lang SET name = ?, description = ?, description_short = NULL, "
                                   "meta_description = NULL, meta_title = '' WHERE id_product = ?"),
                    {nom, description, id});
    base().executer(QStringLiteral("UPDATE ps_stock_available SET quantity = -5 WHERE id_product = ?"), {id});
    const qint64 parDefaut = insererDeclinaison(id, 1);
    const qint64 autre = insererDeclinaison(id);
    base().executer(QStringLiteral("UPDATE ps_product_attribute SET price = '-2.25', available_date = '0000-00-00' "
                                   "WHERE id_product_attribute = ?"),
                    {parDefaut});
    base().executer(QStringLiteral("UPDATE ps_product_attribute SET available_date = '1900-06-01' "
                                   "WHERE id_product_attribute = ?"),
                    {autre});

    struct Cas {
        const char* nom;
        std::optional<qint64> shop;
        std::optional<QList<qint64>> categories;
        std::optional<QList<qint64>> produits;
    };
    const std::vector<Cas> cas{{"category filter", 1, QList<qint64>{3}, std::nullopt},
                               {"id filter", std::nullopt, std::nullopt, QList<qint64>{id}},
                               {"no filter", std::nullopt, std::nullopt, std::nullopt}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        WorkerProduitMysql w = worker();
        const DateHeure avant = DateHeure::maintenant();
        const QList<Produit> produits =
            tests::attendre(w.recupererProduitsBDD(optionsValeursLecture, c.shop, c.categories, c.produits));
        ASSERT_EQ(produits.size(), 1);
        const Produit& p = produits.first();
        EXPECT_EQ(p.idProduit, id);

        // NULL is no value, an empty text is one.
        EXPECT_FALSE(p.reference.has_value());
        EXPECT_EQ(p.ean13, std::optional<QString>(QString()));
        EXPECT_FALSE(p.unity.has_value());
        EXPECT_FALSE(p.lowStockThreshold.has_value());
        EXPECT_EQ(p.idMarque, 4294967294);
        EXPECT_FALSE(p.nomMarque.has_value());

        EXPECT_EQ(p.prix, 123456.789012);
        EXPECT_EQ(p.prixAchat, 0.000001);
        EXPECT_EQ(p.poids, -0.5);
        EXPECT_EQ(p.ecotax, 0.123456);
        EXPECT_EQ(p.stock, -5);

        // The zero creation date reads as now; the partly zero availability as none.
        EXPECT_GE(p.dateCreation, avant);
        EXPECT_LE(p.dateCreation, DateHeure::maintenant());
        EXPECT_EQ(p.dateModification, DateHeure::local(2024, 3, 14, 10, 22, 33));
        EXPECT_FALSE(p.dateDisponibilite.has_value());

        EXPECT_EQ(p.nom, nom);
        EXPECT_EQ(p.description, description);
        ASSERT_EQ(p.langues.size(), 1);
        const ProduitLangue& langue = p.langues.first();
        EXPECT_EQ(langue.nom, nom);
        EXPECT_EQ(langue.description, description);
        EXPECT_EQ(langue.descriptionCourte, QString());
        EXPECT_EQ(langue.metaDescription, QString());
        EXPECT_EQ(langue.metaTitre, QString());

        ASSERT_EQ(p.declinaisons.size(), 2);
        const DeclinaisonProduit& d1 = p.declinaisons.at(0);
        const DeclinaisonProduit& d2 = p.declinaisons.at(1);
        EXPECT_EQ(d1.idDeclinaison, parDefaut);
        EXPECT_TRUE(d1.estParDefaut);
        EXPECT_FALSE(d2.estParDefaut);
        EXPECT_EQ(d1.prixAjout, -2.25);
        // The zero date and a date before 1901 are no date.
        EXPECT_FALSE(d1.dateDisponibilite.has_value());
        EXPECT_FALSE(d2.dateDisponibilite.has_value());
    }
}

} // namespace tests_produit_mysql
