// The combinations page with product writes configured through the shop's database (the
// suite's MariaDB): an added combination, a typed price and quantity, and a deletion land in
// the combination, value-link, per-shop and stock tables as the shop lays them out.
#include "presentation/declinaisons/fixture_ecran_declinaisons.h"

#include "presentation/screens/declinaisons/dialog_selection_attributs.h"
#include "presentation/widgets/dialog_confirmation.h"
#include "services/core/gestionnaire_configuration_methodes.h"

#include <QAbstractItemView>
#include <QPushButton>
#include <QToolButton>

namespace tests {
namespace {

// One stamp for the creation and update columns of both the product row and its shop row.
const QString dateBolEnBase = QStringLiteral("2025-01-01 00:00:00");

// Gives the page's fixture a second place to look: besides the double that feeds the page, tests
// write and read the shop's tables directly in SQL. bolEnBase must run before a test writes, so
// that the tables describe the same product as the double; lire and compter then check what the
// writes left behind. The requests recorded by the double serve as the negative check, since
// combination writes configured for the database must not appear there.
class DeclinaisonsPageBaseDonneesTest : public EcranDeclinaisonsTest {
protected:
    // "Bol" (6) and its 40 combinations in the shop's database as in the double: sold in shop
    // 1, each combination with its size, its shop row and a stock row of 3.
    void bolEnBase()
    {
        // cache_default_attribute names 101, the combination that the loop below marks as default;
        // the two have to agree, here and in the shop row.
        base().inserer(QStringLiteral("product"),
                       {{"id_product", 6}, {"id_tax_rules_group", 0}, {"reference", "BOL"}, {"price", "100"},
                        {"weight", "0.5"}, {"id_category_default", 5}, {"active", 1}, {"cache_default_attribute", 101},
                        {"date_add", dateBolEnBase}, {"date_upd", dateBolEnBase}});
        base().inserer(QStringLiteral("product_shop"),
                       {{"id_product", 6}, {"id_shop", 1}, {"id_tax_rules_group", 0}, {"price", "100"},
                        {"id_category_default", 5}, {"active", 1}, {"cache_default_attribute", 101},
                        {"date_add", dateBolEnBase}, {"date_upd", dateBolEnBase}});
        base().inserer(QStringLiteral("product_lang"), {{"id_product", 6}, {"id_shop", 1}, {"id_lang", 1}, {"name", "Bol"},
                                                        {"link_rewrite", "bol"}});
        base().inserer(QStringLiteral("category_product"), {{"id_category", 5}, {"id_product", 6}, {"position", 0}});
        // Combination 0 stands for the product as a whole. Its 120 is the sum of the rows below,
        // 40 combinations of 3 pieces each.
        base().inserer(QStringLiteral("stock_available"), {{"id_product", 6}, {"id_product_attribute", 0}, {"id_shop", 1},
                                                           {"id_shop_group", 0}, {"quantity", 120}, {"out_of_stock", 2}});
        for (qint64 id = 101; id <= 100 + nombreDeclinaisons; ++id) {
            // Combinations that are not the default hold NULL and not 0, the same form that the
            // test expects of an added one.
            const QVariant defaut = id == 101 ? QVariant(1) : QVariant();
            // The price impact is the id less 100, so 102 costs 2 and 103 costs 3; the test later
            // recognises the untouched 103 by that 3.
            const QString prix = QString::number(id - 100);
            base().inserer(QStringLiteral("product_attribute"),
                           {{"id_product_attribute", id}, {"id_product", 6}, {"reference", "B-" + QString::number(id)},
                            {"price", prix}, {"weight", "0.25"}, {"minimal_quantity", 1}, {"default_on", defaut}});
            base().inserer(QStringLiteral("product_attribute_shop"),
                           {{"id_product_attribute", id}, {"id_product", 6}, {"id_shop", 1}, {"price", prix}, {"weight", "0.25"},
                            {"minimal_quantity", 1}, {"default_on", defaut}});
            // Even ids get value 11, size M, and odd ids value 10, size S: 102 is an M and 103 an
            // S.
            base().inserer(QStringLiteral("product_attribute_combination"),
                           {{"id_product_attribute", id}, {"id_attribute", id % 2 == 0 ? 11 : 10}});
            base().inserer(QStringLiteral("stock_available"), {{"id_product", 6}, {"id_product_attribute", id}, {"id_shop", 1},
                                                               {"id_shop_group", 0}, {"quantity", 3}, {"out_of_stock", 2}});
        }
    }

    // Shortens the queries of the test. Values go through the ? placeholders, in the order of
    // parametres.
    QList<Ligne> lire(const char* sql, const QVariantList& parametres) { return base().lire(QString::fromLatin1(sql), parametres); }
    // Number of rows a table holds for a combination, 0 once they are all gone. The table comes
    // without its ps_ prefix and is inserted into the text, because a placeholder can stand for a
    // value but not for a table name; callers pass literals.
    int compter(const char* table, qint64 idDeclinaison)
    {
        return static_cast<int>(
            base().lire(QStringLiteral("SELECT 1 FROM ps_%1 WHERE id_product_attribute = ?").arg(QLatin1String(table)), {idDeclinaison})
                .size());
    }
};

// One scenario in sequence on one page: an addition, two edits, then a deletion. The later sums
// depend on the earlier steps, so their order matters.
TEST_F(DeclinaisonsPageBaseDonneesTest, AjoutPrixQuantiteEtSuppressionArriventDansLesTablesDeLaBoutique)
{
    ASSERT_NO_FATAL_FAILURE(bolEnBase());
    // Set, and awaited, before the page opens, so that its writes go to the database from the
    // first one.
    attendre(env.methodes->definirMethode(TypeOperation::modifierProduit, MethodeOperation::baseDonnees));
    ASSERT_NO_FATAL_FAILURE(ouvrirEcran());

    // An added combination: its row, its value link, its shop row and a stock row of 0.
    suivreListeAttributs();
    // Ctrl+N opens the add dialog. The tracking of the attribute list starts just before it, so
    // that the list requested by this dialog is seen.
    QTest::keyClick(grille()->vuePrincipale(), Qt::Key_N, Qt::ControlModifier);
    DialogSelectionAttributs* d = nullptr;
    // d is looked up again at every poll and tested before use. The wait ends when the dialog
    // exists, has stopped loading and the list has been received.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (d = ecran()->findChild<DialogSelectionAttributs*>()) && !d->enChargement() && listeAttributsRecue; }, 8000));
    QApplication::processEvents();
    QComboBox* groupes = d->listeAjout();
    groupes->setFocus();
    // Space opens the focused drop-down; its items have a usable position once the popup is
    // visible, hence the wait before the click.
    QTest::keyClick(groupes, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return groupes->view()->isVisible(); }, 2000));
    const QModelIndex taille = groupes->view()->model()->index(groupes->findText(QStringLiteral("Taille")), groupes->modelColumn());
    QTest::mouseClick(groupes->view()->viewport(), Qt::LeftButton, {}, groupes->view()->visualRect(taille).center());
    // No key is sent this time: choosing the group is expected to create the value list of group 1
    // and open it by itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->listeValeurs(1) && d->listeValeurs(1)->view()->isVisible(); }, 3000));
    QComboBox* valeurs = d->listeValeurs(1);
    const QModelIndex m = valeurs->view()->model()->index(valeurs->findText(QStringLiteral("M")), valeurs->modelColumn());
    QTest::mouseClick(valeurs->view()->viewport(), Qt::LeftButton, {}, valeurs->view()->visualRect(m).center());
    ASSERT_EQ(d->attributsSelectionnes().size(), 1);
    // The requests are not cleared again after this point, so both later checks for an empty list
    // cover everything since the validation.
    boutique.viderRequetes();
    QTest::mouseClick(d->boutonValider(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return grille() && grille()->nombreLignes() == nombreDeclinaisons + 1; }, 10000));
    // The seeded ids end at 140, so a greater id singles out the added combination. Decimals are
    // cast to text to compare the stored form, six decimals included, without rounding through a
    // double.
    const QList<Ligne> nouvelles = lire(
        "SELECT id_product_attribute AS id, reference, ean13, CAST(price AS CHAR) AS price, CAST(weight AS CHAR) AS weight, "
        "default_on, minimal_quantity FROM ps_product_attribute WHERE id_product = 6 AND id_product_attribute > ?",
        {100 + nombreDeclinaisons});
    ASSERT_EQ(nouvelles.size(), 1);
    const Ligne& nouvelle = nouvelles.first();
    const qint64 id = nouvelle.valeur("id").toLongLong();
    EXPECT_EQ(nouvelle.valeur("reference").toString(), "");
    EXPECT_EQ(nouvelle.valeur("ean13").toString(), "");
    EXPECT_EQ(nouvelle.valeur("price").toString(), "0.000000");
    EXPECT_EQ(nouvelle.valeur("weight").toString(), "0.000000");
    // The product already has 101 as its default, so the addition must leave this column NULL, as
    // on the seeded rows.
    EXPECT_TRUE(nouvelle.valeur("default_on").isNull());
    EXPECT_EQ(nouvelle.valeur("minimal_quantity").toInt(), 1);
    // The page moved to it: the row is there, and the grid is no longer rebuilt under the user.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return ligneDe(id) >= 0 && grille()->celluleCourante() && grille()->celluleCourante()->ligne == ligneDe(id); }, 3000));
    // Exactly one link is expected, to 11, the size M picked in the dialog.
    const QList<Ligne> liens = lire("SELECT id_attribute FROM ps_product_attribute_combination WHERE id_product_attribute = ?", {id});
    ASSERT_EQ(liens.size(), 1);
    EXPECT_EQ(liens.first().valeur("id_attribute").toLongLong(), 11);
    const QList<Ligne> boutiques = lire(
        "SELECT id_product, id_shop, CAST(price AS CHAR) AS price, default_on FROM ps_product_attribute_shop "
        "WHERE id_product_attribute = ?",
        {id});
    ASSERT_EQ(boutiques.size(), 1);
    EXPECT_EQ(boutiques.first().valeur("id_product").toLongLong(), 6);
    EXPECT_EQ(boutiques.first().valeur("id_shop").toLongLong(), 1);
    EXPECT_TRUE(boutiques.first().valeur("default_on").isNull());
    // The new combination gets its own stock row for shop 1, with out_of_stock at 2 like the
    // seeded rows and a quantity of 0, which leaves the product's total unchanged.
    const QList<Ligne> stocks = lire(
        "SELECT id_product, id_shop, id_shop_group, quantity, depends_on_stock, out_of_stock FROM ps_stock_available "
        "WHERE id_product_attribute = ?",
        {id});
    ASSERT_EQ(stocks.size(), 1);
    EXPECT_EQ(stocks.first().valeur("id_product").toLongLong(), 6);
    EXPECT_EQ(stocks.first().valeur("id_shop").toLongLong(), 1);
    EXPECT_EQ(stocks.first().valeur("id_shop_group").toLongLong(), 0);
    EXPECT_EQ(stocks.first().valeur("quantity").toInt(), 0);
    EXPECT_EQ(stocks.first().valeur("depends_on_stock").toInt(), 0);
    EXPECT_EQ(stocks.first().valeur("out_of_stock").toInt(), 2);
    // Nothing went through the web service.
    EXPECT_TRUE(boutique.requetes(QStringLiteral("/api/combinations")).isEmpty());

    // The offscreen platform gives the activation back to no window once the dialog is gone,
    // as a window manager would: the window is activated again before typing.
    fenetre->activateWindow();
    // Key events depend on the focus of an active window, so typing starts once the activation has
    // taken effect.
    ASSERT_TRUE(QTest::qWaitForWindowActive(fenetre));

    // A typed price: only the impact's column of that combination; a typed quantity: its stock row.
    ASSERT_NO_FATAL_FAILURE(saisir(102, "price", "12,5"));
    // The price entry has to finish before the quantity is typed, so that the two edits do not
    // overlap.
    ASSERT_TRUE(entreeFinie(QStringLiteral("declinaison_prixAjout")));
    ASSERT_NO_FATAL_FAILURE(saisir(102, "quantity", "7"));
    const std::optional<JournalModification> stock = entreeFinie(QStringLiteral("declinaison_stock"));
    ASSERT_TRUE(stock);
    EXPECT_EQ(stock->statut, StatutSynchronisation::synchronise) << stock->messageErreur.value_or("").toStdString();
    // Reads the neighbouring columns too: reference, weight and default must still hold their
    // seeded values, which shows that the write was limited to the price.
    const QList<Ligne> modifiee = lire(
        "SELECT reference, CAST(price AS CHAR) AS price, CAST(weight AS CHAR) AS weight, default_on FROM ps_product_attribute "
        "WHERE id_product_attribute = ?",
        {102});
    ASSERT_EQ(modifiee.size(), 1);
    EXPECT_EQ(modifiee.first().valeur("price").toString(), "12.500000");
    EXPECT_EQ(modifiee.first().valeur("reference").toString(), "B-102");
    EXPECT_EQ(modifiee.first().valeur("weight").toString(), "0.250000");
    EXPECT_TRUE(modifiee.first().valeur("default_on").isNull());
    // Row 103 keeps its seeded 3, so the update was restricted to the edited combination.
    EXPECT_EQ(lire("SELECT CAST(price AS CHAR) AS price FROM ps_product_attribute WHERE id_product_attribute = ?", {103})
                  .first()
                  .valeur("price")
                  .toString(),
              "3.000000");
    // Sorting by combination fixes the positions read below: 0 for the product's own row, 1 for
    // 102 and 2 for 103.
    const QList<Ligne> quantites = lire(
        "SELECT id_product_attribute, quantity FROM ps_stock_available WHERE id_product = 6 AND id_product_attribute IN (0, 102, 103) "
        "ORDER BY id_product_attribute",
        {});
    ASSERT_EQ(quantites.size(), 3);
    // The product's own row holds the sum of its combinations', as the shop keeps it.
    const int somme = lire("SELECT CAST(SUM(quantity) AS SIGNED) AS somme FROM ps_stock_available "
                           "WHERE id_product = 6 AND id_product_attribute <> 0",
                           {})
                          .first()
                          .valeur("somme")
                          .toInt();
    EXPECT_EQ(quantites.at(0).valeur("quantity").toInt(), somme);
    EXPECT_EQ(quantites.at(1).valeur("quantity").toInt(), 7);
    EXPECT_EQ(quantites.at(2).valeur("quantity").toInt(), 3);

    // A deletion from the title bar: every row of the combination goes, the others stay.
    ASSERT_NO_FATAL_FAILURE(cliquerCellule(ligneDe(104), "id_declinaison"));
    // The button acts on the selection, which the click on 104's cell has just set.
    QTest::mouseClick(ecran()->findChild<QToolButton*>("boutonSupprimerDeclinaisons"), Qt::LeftButton);
    QPushButton* confirmer = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (confirmer = ecran()->findChild<QPushButton*>(DialogConfirmation::nomBoutonConfirmer)) && confirmer->isVisible(); }, 3000));
    QTest::mouseClick(confirmer, Qt::LeftButton);
    // The table is awaited first and the grid next, as the row may leave the page at another
    // moment than the database.
    ASSERT_TRUE(QTest::qWaitFor([&] { return compter("product_attribute", 104) == 0; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return grille() && ligneDe(104) < 0; }, 10000));
    for (const char* table : {"product_attribute_combination", "product_attribute_shop", "stock_available"})
        EXPECT_EQ(compter(table, 104), 0) << table;
    // 105 was seeded with one row in each of these tables. Finding exactly one again shows that
    // the deletion was filtered by combination and not by product.
    for (const char* table : {"product_attribute", "product_attribute_combination", "product_attribute_shop", "stock_available"})
        EXPECT_EQ(compter(table, 105), 1) << table;
    // Covers the edits and the deletion as well as the addition, since the record was last cleared
    // before the addition was validated.
    EXPECT_TRUE(boutique.requetes(QStringLiteral("/api/combinations")).isEmpty());
}

} // namespace
} // namespace tests
