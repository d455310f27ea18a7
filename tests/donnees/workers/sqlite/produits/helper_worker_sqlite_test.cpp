// Flag conversions, the shop-filter test, the deletion of rows absent from a complete list and
// the shop link rows.
#include "donnees/workers/sqlite/helper_worker_sqlite.h"
#include "fixture_cache.h"

#include <stdexcept>

namespace {

// One row holds an input and the result expected from each helper. The two default columns differ
// just for inputs the conversion does not recognise, where convertirVersBool hands back its second
// argument.
struct CasConversion {
    QVariant valeur;
    int entier;               // convertirBoolVersInt
    bool siDefautFaux;        // convertirVersBool(valeur, false)
    bool siDefautVrai;        // convertirVersBool(valeur, true)
};

TEST(HelperWorkerSqlite, FlagConversionsFollowTheirTable)
{
    // The kind of the value counts, not just its content. Integer 1 and the text "1" are true, but
    // the double 1.0 is not recognised and gives the default, as a null QVariant does. Integer 2
    // and "yes" are recognised as false, so the default does not apply to them. Text is compared
    // without case but is not trimmed, so " 1" is false.
    const QList<CasConversion> cas{
        {QVariant(), 0, false, true},
        {true, 1, true, true},
        {false, 0, false, false},
        {1, 1, true, true},
        {qint64(1), 1, true, true},
        {2, 0, false, false},
        {0, 0, false, false},
        {QStringLiteral("TRUE"), 1, true, true},
        {QStringLiteral("true"), 1, true, true},
        {QStringLiteral("1"), 1, true, true},
        {QStringLiteral(" 1"), 0, false, false},
        {QStringLiteral("yes"), 0, false, false},
        {1.0, 0, false, true},
    };
    for (const auto& c : cas) {
        // The type name is part of the trace because 1, qint64(1), 1.0 and "1" all print as 1.
        SCOPED_TRACE(QStringLiteral("%1 (%2)").arg(c.valeur.toString(), QString::fromLatin1(c.valeur.metaType().name())).toStdString());
        EXPECT_EQ(HelperWorkerSqlite::convertirBoolVersInt(c.valeur), c.entier);
        EXPECT_EQ(HelperWorkerSqlite::convertirVersBool(c.valeur, false), c.siDefautFaux);
        EXPECT_EQ(HelperWorkerSqlite::convertirVersBool(c.valeur, true), c.siDefautVrai);
    }
}

// The suite name must differ from HelperWorkerSqlite, since GoogleTest does not allow TEST and
// TEST_F in one suite. The conversions above need no database and so use no fixture.
class HelperWorkerSqliteBase : public tests::CacheTest {};

TEST_F(HelperWorkerSqliteBase, ShopFilterAppliesToAGivenShopOnceTheLinkTableHasRows)
{
    const auto filtre = [this](std::optional<qint64> shop) {
        return tests::attendre(HelperWorkerSqlite::doitAppliquerFiltreShop(base, QStringLiteral("ps_product_shop"), shop));
    };
    EXPECT_FALSE(filtre(3)) << "empty link table";
    // The only link row belongs to shop 1, so the true result for shop 3 depends on the table
    // having rows, not on shop 3 having some.
    executer("INSERT INTO ps_product_shop (id_product, id_shop) VALUES (1, 1)");
    EXPECT_TRUE(filtre(3)) << "rows of shop 1 only still filter shop 3";
    EXPECT_TRUE(filtre(1));
    // Shop 0 and an absent shop both mean no filter, even though the table now has a row.
    EXPECT_FALSE(filtre(0));
    EXPECT_FALSE(filtre(std::nullopt));
    EXPECT_THROW(tests::attendre(HelperWorkerSqlite::doitAppliquerFiltreShop(base, QStringLiteral("ps_x; DROP TABLE ps_product"), 1)),
                 std::invalid_argument);
}

TEST_F(HelperWorkerSqliteBase, ObsoleteRowsAreDeletedFromAssociatedTablesThenTheMainTable)
{
    // The removed ids 5 and 30 lie on either side of the kept 8 and 21, so a deletion limited to
    // one end of the range would show.
    for (int id : {5, 8, 21, 30}) {
        executer("INSERT INTO ps_country (id_country, iso_code, zip_code_format, date_add, date_upd) VALUES (?, 'X', '', '', '')", {id});
        executer("INSERT INTO ps_country_lang (id_country, id_lang, name) VALUES (?, 1, 'n')", {id});
    }
    const QStringList associees{QStringLiteral("ps_country_lang")};
    tests::attendre(HelperWorkerSqlite::supprimerEntitesObsoletes(base, "ps_country", "id_country", {8, 21}, associees));
    EXPECT_EQ(colonne("SELECT id_country FROM ps_country ORDER BY id_country"), (QVariantList{8, 21}));
    EXPECT_EQ(colonne("SELECT id_country FROM ps_country_lang ORDER BY id_country"), (QVariantList{8, 21}));

    // An empty kept list means that nothing is kept: both tables are emptied. A caller must
    // therefore pass a list known to be complete.
    tests::attendre(HelperWorkerSqlite::supprimerEntitesObsoletes(base, "ps_country", "id_country", {}, associees));
    EXPECT_EQ(compter("ps_country"), 0);
    EXPECT_EQ(compter("ps_country_lang"), 0);
}

TEST_F(HelperWorkerSqliteBase, AKeptListBeyondTheParameterLimitKeepsTheSameRows)
{
    for (int id : {1, 2, 40001, 50000})
        executer("INSERT INTO ps_lang (id_lang, name, iso_code, language_code, locale, date_format_lite, date_format_full) "
                 "VALUES (?, 'l', 'x', 'x', 'x', 'd', 'd')",
                 {id});
    QList<qint64> conserves;
    // These 40000 ids exceed SQLite's default limit of 32766 bound parameters in a statement.
    // Deleting chunk by chunk whatever is not in the current chunk would lose rows kept by another
    // chunk; 2 and 40001, the two ends of the list, would reveal it.
    for (qint64 id = 2; id <= 40001; ++id)
        conserves.append(id);
    tests::attendre(HelperWorkerSqlite::supprimerEntitesObsoletes(base, "ps_lang", "id_lang", conserves));
    EXPECT_EQ(colonne("SELECT id_lang FROM ps_lang ORDER BY id_lang"), (QVariantList{2, 40001}));
}

TEST_F(HelperWorkerSqliteBase, ShopLinksAreReplacedAndUnknownKindsRefusedOrIgnored)
{
    ServiceShopTables service;
    const Ligne colonnes{{QStringLiteral("id_product"), 4}, {QStringLiteral("cover"), 0}};
    tests::attendre(service.insererAssociationsShop(base, "image", {10, 11}, 2, colonnes));
    const Ligne couverture{{QStringLiteral("id_product"), 4}, {QStringLiteral("cover"), 1}};
    // The second call hits the existing row for image 10 and shop 2. It must replace it, so cover
    // goes from 0 to 1 while the table keeps two rows.
    tests::attendre(service.insererAssociationsShop(base, "image", {10}, 2, couverture));
    EXPECT_EQ(colonne("SELECT cover FROM ps_image_shop WHERE id_image = 10 AND id_shop = 2"), QVariantList{1});
    EXPECT_EQ(compter("ps_image_shop"), 2);

    // A try block is used instead of EXPECT_THROW because the message, which quotes the refused
    // kind, is compared too.
    try {
        tests::attendre(service.insererAssociationsShop(base, "order", {1}, 1, {}));
        FAIL() << "an unknown kind must be refused";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Entité \"order\" non supportée"));
    }

    executer("INSERT INTO ps_product_shop (id_product, id_shop) VALUES (4, 1), (4, 2), (5, 1)");
    // Unlike the insertion, a deletion for an unknown kind does nothing and does not throw, so the
    // three rows stay.
    tests::attendre(service.supprimerAssociationsShop(base, "order", {4}));
    EXPECT_EQ(compter("ps_product_shop"), 3);
    // No shop is given: product 4 loses its links to shops 1 and 2, and the row of product 5
    // remains.
    tests::attendre(service.supprimerAssociationsShop(base, "product", {4}));
    EXPECT_EQ(colonne("SELECT id_product FROM ps_product_shop"), QVariantList{5});
}

} // namespace
