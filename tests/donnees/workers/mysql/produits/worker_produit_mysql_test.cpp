// The product and combination table writes on the shop's real schema, and on an older shop's
// columns where the two differ.
#include "donnees/workers/mysql/produits/base_produit_mysql.h"

#include "config/exceptions.h"
#include "donnees/workers/mysql/worker_produit_mysql.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_connexion_mysql.h"
#include "services/utils/service_debug.h"
#include "support/attente.h"
#include "support/base_test_mysql.h"

#include <gtest/gtest.h>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tests_produit_mysql {

// --- Products -----------------------------------------------------------------------------------

TEST_F(WorkerProduitMysqlTest, LaModificationCompleteEcritLesColonnesDesChampsModifies)
{
    // Fifteen values in one line: five from the product row, three from shop 1's row, five from
    // shop 2's row, then the name in each shop. CONCAT_WS skips a NULL instead of leaving a gap,
    // so a column that became NULL would shift what follows and fail the comparison. The inner
    // joins need a row in both shops.
    const QString etat = QStringLiteral(
        "SELECT CONCAT_WS('/', p.reference, p.price, p.wholesale_price, p.`condition`, p.id_category_default, "
        "s1.price, s1.active, s1.id_category_default, s2.price, s2.active, s2.visibility, s2.`condition`, "
        "s2.id_category_default, l1.name, l2.name) FROM ps_product p "
        "JOIN ps_product_shop s1 ON s1.id_product = p.id_product AND s1.id_shop = 1 "
        "JOIN ps_product_shop s2 ON s2.id_product = p.id_product AND s2.id_shop = 2 "
        "JOIN ps_product_lang l1 ON l1.id_product = p.id_product AND l1.id_shop = 1 "
        "JOIN ps_product_lang l2 ON l2.id_product = p.id_product AND l2.id_shop = 2");
    // One change and the whole state it must leave. The message text is kept apart because it
    // repeats the requested field names, not the columns written.
    struct Cas {
        const char* nom;
        std::optional<QStringList> champs;
        std::optional<qint64> shop;
        QString attendu;
        QString succes;
    };
    // The inserted product has price 10 and name Tasse in both shops. The price sent for shop 2
    // turns the product's and shop 2's prices into 12.5 and leaves shop 1's at 10. Without a set
    // of fields, shop 2 and the product take the other columns too, but both names stay Tasse.
    const std::vector<Cas> cas = {
        {"le prix, boutique 2: la ligne de la boutique puis le prix du produit", QStringList{QStringLiteral("prix")}, 2,
         QStringLiteral("R1/12.500000/0.000000/new/2/10.000000/0/2/12.500000/0/both/new/2/Tasse/Tasse"),
         QStringLiteral("prix")},
        {"le nom: les textes de la boutique donnée seulement", QStringList{QStringLiteral("nom")}, 2,
         QStringLiteral("R1/10.000000/0.000000/new/2/10.000000/0/2/10.000000/0/both/new/2/Tasse/Mug"),
         QStringLiteral("nom")},
        {"le nom sans boutique: la boutique 1", QStringList{QStringLiteral("nom")}, std::nullopt,
         QStringLiteral("R1/10.000000/0.000000/new/2/10.000000/0/2/10.000000/0/both/new/2/Mug/Tasse"),
         QStringLiteral("nom")},
        {"la catégorie: la ligne du produit seulement", QStringList{QStringLiteral("categorie")}, 2,
         QStringLiteral("R1/10.000000/0.000000/new/2/10.000000/0/2/10.000000/0/both/new/2/Tasse/Tasse"),
         QStringLiteral("categorie")},
        {"un champ inconnu n'écrit rien", QStringList{QStringLiteral("stock")}, std::nullopt,
         QStringLiteral("R1/10.000000/0.000000/new/2/10.000000/0/2/10.000000/0/both/new/2/Tasse/Tasse"),
         QStringLiteral("stock")},
        {"sans ensemble: toutes les colonnes, condition comprise, aucun texte", std::nullopt, 2,
         QStringLiteral("R2/12.500000/4.000000/used/2/10.000000/0/2/12.500000/1/search/used/2/Tasse/Tasse"),
         QStringLiteral("tous les champs")},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        insererProduit();
        // Emptied after the inserts, so that the statements counted below are those of the change
        // alone.
        viderJournal();
        tests::attendre(worker().modifierProduitComplet(produitModifie(), c.champs, c.shop));
        EXPECT_EQ(texte(etat), c.attendu);
        // The success line names the field even when it wrote nothing, as with stock here.
        EXPECT_EQ(journal().last(), QStringLiteral("succes|✅ Produit #1 modifié en lot (%1)").arg(c.succes));
        if (c.champs == QStringList{QStringLiteral("prix")}) {
            // The order matters to the reader of the log and to the failure tests: the shop's row
            // is written before the product's, and both dates come last. The size is asserted
            // first because the lines below index the list.
            const QStringList lignes = requetes();
            ASSERT_EQ(lignes.size(), 4);
            EXPECT_TRUE(lignes[0].startsWith(QStringLiteral("UPDATE `ps_product_shop` SET `price` = ?")));
            EXPECT_TRUE(lignes[1].startsWith(QStringLiteral("UPDATE `ps_product` SET `price` = ? WHERE")));
            // Then the product's date, as the shop's own save leaves it.
            EXPECT_TRUE(lignes[2].startsWith(QStringLiteral("UPDATE `ps_product` SET `date_upd` = ? WHERE")));
            EXPECT_TRUE(lignes[3].startsWith(QStringLiteral("UPDATE `ps_product_shop` SET `date_upd` = ? WHERE")));
        }
        base().vider();
    }
    // Without a change set, the low-stock columns are written too.
    insererProduit();
    // Neither fields nor shop are given here, the broadest form of the call. The weight is read
    // with the alert to show that ordinary columns went through in the same save.
    tests::attendre(worker().modifierProduitComplet(produitModifie()));
    EXPECT_EQ(texte(QStringLiteral("SELECT CONCAT_WS('/', low_stock_alert, weight) FROM ps_product")),
              QStringLiteral("1/0.300000"));
}

TEST_F(WorkerProduitMysqlTest, LaModificationCompleteJournaliseSonEchecEtLeTransmet)
{
    insererProduit();
    // The failure is placed on the shop rows, which a price change writes first.
    base().declencherEchec(QStringLiteral("product_shop"), QStringLiteral("BEFORE UPDATE"));
    EXPECT_THROW(tests::attendre(worker().modifierProduitComplet(produitModifie(), QStringList{QStringLiteral("prix")})),
                 MysqlException);
    // The caller gets the exception and the log gets a line as well: the prefix with the product's
    // id, then the database's own message.
    EXPECT_TRUE(journal().last().startsWith(QStringLiteral("erreur|❌ Erreur de modification en lot du produit #1: ")))
        << journal().last().toStdString();
    EXPECT_TRUE(journal().last().contains(tests::BaseTestMysql::messageEchec()));
}

// A send the shop's database refuses in part leaves nothing of it: a name too long for its
// column (or one that fails a later statement) in the same send as a price keeps the old price
// in every table.
TEST_F(WorkerProduitMysqlTest, UnEnvoiRefuseEnPartieNEcritRien)
{
    // The subqueries gather the prices and names of all the product's shops, ordered by shop, so a
    // write left behind in either shop shows up in the line.
    const QString etat = QStringLiteral(
        "SELECT CONCAT_WS('/', p.reference, p.price, "
        "(SELECT GROUP_CONCAT(s.price ORDER BY s.id_shop) FROM ps_product_shop s WHERE s.id_product = p.id_product), "
        "(SELECT GROUP_CONCAT(l.name ORDER BY l.id_shop) FROM ps_product_lang l WHERE l.id_product = p.id_product)) "
        "FROM ps_product p");
    // The one expected state for all the cases: the old reference, the old price in three places
    // and the old name in both shops.
    const QString avant = QStringLiteral("R1/10.000000/10.000000,10.000000/Tasse,Tasse");
    // The step that prepares the failure is stored as a function because it has to run after the
    // product's rows are inserted, once per case.
    struct Cas {
        const char* nom;
        QString nomProduit;
        std::function<void()> preparer;
        std::optional<qint64> shop;
    };
    // The first case needs no planted failure: the column's own length refuses the 129 characters.
    // That depends on the server rejecting a text that is too long; outside strict mode MySQL
    // would shorten it with a warning and the send would succeed.
    const std::vector<Cas> cas = {
        {"un nom trop long pour sa colonne", QString(129, QLatin1Char('x')), [] {}, 0},
        {"le texte de la seconde boutique refusé", QStringLiteral("Mug"),
         [this] {
             // Shop 0 targets all shops, and the condition lets shop 1's text through and refuses
             // shop 2's. A text already written for shop 1 has to be undone.
             base().declencherEchec(QStringLiteral("product_lang"), QStringLiteral("BEFORE UPDATE"),
                                    QStringLiteral("NEW.id_shop = 2"));
         },
         0},
        {"le prix de la ligne du produit refusé après celles des boutiques", QStringLiteral("Mug"),
         [this] {
             // The condition refuses an update of the product row only if it moves the price from
             // 10 to 12.5. An update of that row leaving the price alone would pass, so the
             // failure is tied to the price itself.
             base().declencherEchec(QStringLiteral("product"), QStringLiteral("BEFORE UPDATE"),
                                    QStringLiteral("NEW.price <> OLD.price"));
         },
         1},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        insererProduit();
        c.preparer();
        Produit p = produitModifie();
        // Replaces the texts of the sample product with a single one in language 1, carrying the
        // name of the case.
        p.langues = {langue(1, 1, c.nomProduit)};
        // The three fields reach three tables: the reference goes to the product row, the price to
        // the product and shop rows, the name to the text rows. A failure in one must undo the
        // others, which takes a single transaction around the whole send.
        EXPECT_THROW(tests::attendre(worker().modifierProduitComplet(
                         p, QStringList{QStringLiteral("reference"), QStringLiteral("prix"), QStringLiteral("nom")}, c.shop)),
                     MysqlException);
        EXPECT_EQ(texte(etat), avant);
        EXPECT_TRUE(journal().last().startsWith(QStringLiteral("erreur|❌ Erreur de modification en lot du produit #1: ")));
        // Clears the planted failure along with the rows; otherwise the next case would start with
        // the former one still active.
        base().vider();
    }
}

// A combination's stock write is whole too: its row, the product's total and the physical
// quantities, or none of them.
TEST_F(WorkerProduitMysqlTest, LeStockDUneDeclinaisonRefuseNEcritRien)
{
    insererProduit();
    const qint64 a = insererDeclinaison(1);
    // Product 1, combination a, shop 1, quantity 2. The product's own rows, with combination 0,
    // come from insererProduit.
    insererStock(1, a, 1, 2);
    // One entry per stock row, as combination:shop:quantity:physical quantity, in a fixed order so
    // that two readings can be compared as text.
    const QString lignes = QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS(':', id_product_attribute, id_shop, quantity, "
                                          "physical_quantity) ORDER BY id_shop, id_product_attribute) "
                                          "FROM ps_stock_available WHERE id_product = 1");
    // Read from the database instead of written out, so the comparison also covers the physical
    // quantities the inserts left.
    const QString avant = texte(lignes);
    // Two places to fail: the product's total, which is the row with combination 0, and any update
    // that moves a physical quantity. In both cases the combination's new quantity of 10 must not
    // remain.
    for (const QString& condition : {QStringLiteral("NEW.id_product_attribute = 0"),
                                     QStringLiteral("NEW.physical_quantity <> OLD.physical_quantity")}) {
        SCOPED_TRACE(condition.toStdString());
        base().declencherEchec(QStringLiteral("stock_available"), QStringLiteral("BEFORE UPDATE"), condition);
        EXPECT_THROW(tests::attendre(worker().modifierStockDeclinaison(a, 1, 10)), MysqlException);
        EXPECT_EQ(texte(lignes), avant);
        // The rows are built again for the next condition. The id a is reused while the new id is
        // ignored, so this relies on the numbering starting again after vider; with another id the
        // call would fail as "not found" instead of with a database error.
        base().vider();
        insererProduit();
        insererDeclinaison(1);
        insererStock(1, a, 1, 2);
    }
}

// The active flag goes where the shop's own save writes it: each targeted shop's row, and the
// product's row when its default shop (1) is among them.
TEST_F(WorkerProduitMysqlTest, UneDesactivationVaAuxBoutiquesViseesEtAuProduitDeSaBoutiqueParDefaut)
{
    // The product's flag, a slash, then the flags of its shops in order of id: 0/0,1 is a product
    // and shop 1 switched off, with shop 2 still on.
    const QString etat = QStringLiteral(
        "SELECT CONCAT_WS('/', p.active, (SELECT GROUP_CONCAT(s.active ORDER BY s.id_shop) FROM ps_product_shop s "
        "WHERE s.id_product = p.id_product)) FROM ps_product p");
    // The same expected state serves three writes: the full change under each of two field names,
    // and the single-field change.
    struct Cas {
        const char* nom;
        std::optional<qint64> shop;
        QString attendu;
    };
    // Shop 0 stands for all shops and no shop for shop 1. Shop 2 alone leaves the product's own
    // flag at 1, since the product's default shop is not touched.
    const std::vector<Cas> cas = {
        {"la boutique par défaut", 1, QStringLiteral("0/0,1")},
        {"une autre boutique", 2, QStringLiteral("1/1,0")},
        {"toutes les boutiques", 0, QStringLiteral("0/0,0")},
        {"sans boutique: la boutique 1", std::nullopt, QStringLiteral("0/0,1")},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        insererProduit();
        // The flags are raised first, because the inserted shop rows are inactive and switching
        // them off would show nothing.
        base().executer(QStringLiteral("UPDATE ps_product SET active = 1"));
        base().executer(QStringLiteral("UPDATE ps_product_shop SET active = 1"));
        Produit p = produitModifie();
        p.active = false;
        // Both names of the field must be accepted. The second pass runs on rows the first has
        // already switched off and must leave the same state.
        for (const char* champ : {"active", "actif"}) {
            tests::attendre(worker().modifierProduitComplet(p, QStringList{QLatin1String(champ)}, c.shop));
            EXPECT_EQ(texte(etat), c.attendu) << champ;
        }
        // The single-field road (an import's) likewise.
        base().executer(QStringLiteral("UPDATE ps_product SET active = 1"));
        // Raised again, so that the single-field write has something to switch off in its turn.
        base().executer(QStringLiteral("UPDATE ps_product_shop SET active = 1"));
        // The value travels as text, "0", then come the language, which does not apply here, and
        // the shop. With no shop this flag goes to shop 1 alone, while a text or a location
        // written the same way goes to both shops.
        tests::attendre(worker().modifierProduitParChamp(1, QStringLiteral("active"), QStringLiteral("0"), std::nullopt, c.shop));
        EXPECT_EQ(texte(etat), c.attendu) << "un seul champ";
        base().vider();
    }
}

// A save dates the product and its targeted shop rows at the shop's time (its time zone ahead
// of the database server's), and a change of an indexed value leaves them for re-indexing.
TEST_F(WorkerProduitMysqlTest, UneModificationDateLeProduitALHeureDeLaBoutiqueEtLeRendAIndexer)
{
    // Kiritimati is 14 hours ahead of UTC all year, without summer time, so a date taken from the
    // server's clock in a usual zone falls hours outside the one-minute margin of the query below.
    base().inserer(QStringLiteral("configuration"),
                   {{QStringLiteral("name"), QStringLiteral("PS_TIMEZONE")}, {QStringLiteral("value"), QStringLiteral("Pacific/Kiritimati")},
                    {QStringLiteral("date_add"), dateProduitTest}, {QStringLiteral("date_upd"), dateProduitTest}});
    // The clock is read once per connection. Closing it here makes the next worker open a new one
    // and find the time zone just inserted.
    tests::attendre(gestionnaire()->fermerConnexion());
    // Each row: whether its date is the shop's now (within a minute), and its index flag.
    const QString etat = QStringLiteral(
        "SELECT GROUP_CONCAT(CONCAT_WS(':', t, ABS(TIMESTAMPDIFF(SECOND, UTC_TIMESTAMP() + INTERVAL 14 HOUR, date_upd)) < 60, "
        "indexed) ORDER BY t SEPARATOR ' ') FROM (SELECT 'p' AS t, date_upd, indexed FROM ps_product "
        "UNION ALL SELECT CONCAT('s', id_shop), date_upd, indexed FROM ps_product_shop) lignes");
    // Each case holds its write as a function, because two different calls, the full change and
    // the single-field one, share the same checks.
    struct Cas {
        const char* nom;
        std::function<void(WorkerProduitMysql&)> ecrire;
        QString attendu;
    };
    // Builds the write of a full change. The fields and the shop are captured by copy: the
    // returned function runs later, in the loop, when the parameters of this lambda no longer
    // exist.
    const auto complet = [](QStringList champs, std::optional<qint64> shop) {
        return [champs, shop](WorkerProduitMysql& w) { tests::attendre(w.modifierProduitComplet(produitModifie(), champs, shop)); };
    };
    // The same for a single field. The captured pointers stay valid because the callers below pass
    // string literals, which live as long as the program; a pointer into a temporary string would
    // not.
    const auto champ = [](const char* nom, const char* valeur, std::optional<qint64> langue, std::optional<qint64> shop) {
        return [nom, valeur, langue, shop](WorkerProduitMysql& w) {
            tests::attendre(w.modifierProduitParChamp(1, QLatin1String(nom), QLatin1String(valeur), langue, shop));
        };
    };
    // Each group reads row:dated:indexed. For the price of shop 2, p:1:1 s1:0:1 s2:1:1 means the
    // product and shop 2 got the new date, shop 1 did not, and nothing needs indexing. The name of
    // shop 2 turns the flag to 0 on the same two rows. The stock touches neither date nor flag.
    const std::vector<Cas> cas = {
        {"le prix de la boutique 2", complet({QStringLiteral("prix")}, 2), QStringLiteral("p:1:1 s1:0:1 s2:1:1")},
        {"le nom de la boutique 2", complet({QStringLiteral("nom")}, 2), QStringLiteral("p:1:0 s1:0:1 s2:1:0")},
        {"la référence sans boutique", complet({QStringLiteral("reference")}, std::nullopt),
         QStringLiteral("p:1:0 s1:1:0 s2:0:1")},
        {"le poids de toutes les boutiques", complet({QStringLiteral("poids")}, 0), QStringLiteral("p:1:1 s1:1:1 s2:1:1")},
        {"un seul champ: la description", champ("description", "Texte", 1, std::nullopt),
         QStringLiteral("p:1:0 s1:1:0 s2:1:0")},
        {"un seul champ: l'EAN de la boutique 2", champ("ean13", "123", std::nullopt, 2), QStringLiteral("p:1:0 s1:0:1 s2:1:0")},
        {"un seul champ: le stock laisse la date", champ("quantity", "9", std::nullopt, std::nullopt),
         QStringLiteral("p:0:1 s1:0:1 s2:0:1")},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        insererProduit();
        // The flags start at 1, so a 0 in the result can only come from the write under test.
        base().executer(QStringLiteral("UPDATE ps_product SET indexed = 1"));
        base().executer(QStringLiteral("UPDATE ps_product_shop SET indexed = 1"));
        // The worker needs a name here: the stored function takes it by non-const reference, which
        // a temporary cannot bind to.
        WorkerProduitMysql w = worker();
        c.ecrire(w);
        EXPECT_EQ(texte(etat), c.attendu);
        base().vider(); // the connection keeps the clock it read
    }

    // A combination's reference is indexed too; its price only dates the product.
    for (const auto& [champ, attendu] : {std::pair<const char*, const char*>{"reference", "p:1:0 s1:1:0 s2:1:0"},
                                          {"prixAjout", "p:1:1 s1:1:1 s2:1:1"}}) {
        SCOPED_TRACE(champ);
        insererProduit();
        base().executer(QStringLiteral("UPDATE ps_product SET indexed = 1"));
        base().executer(QStringLiteral("UPDATE ps_product_shop SET indexed = 1"));
        // The reference and the price are both filled in on each pass, and the field list alone
        // decides which is written. A price that also carried the reference would drop the index
        // flag and give p:1:0 in place of p:1:1.
        DeclinaisonProduit d;
        d.idDeclinaison = insererDeclinaison(1);
        d.idProduit = 1;
        d.reference = QStringLiteral("D2");
        d.prixAjout = 3;
        // No shop is given, and both shop rows of the product are dated all the same.
        tests::attendre(worker().modifierDeclinaisonComplete(d, QStringList{QLatin1String(champ)}));
        EXPECT_EQ(texte(etat), QLatin1String(attendu));
        base().vider();
    }
}

// A product or a combination the shop deleted meanwhile: the change fails as "not found", as
// through the web service, and leaves no new row behind.
TEST_F(WorkerProduitMysqlTest, UneModificationDUneLigneQueLaBoutiqueNAPlusEchoue)
{
    // Built from the same translation key and id as the error, so the comparison holds in whatever
    // language the tests run.
    const QString produitIntrouvable = traduire(QStringLiteral("workers.erreur_produit_introuvable"), {{QStringLiteral("id"), 1}});
    // No expected result is stored: all the cases must end in the same error.
    struct Cas {
        const char* nom;
        std::optional<QStringList> champs;
    };
    // No product has been inserted at this point, so each of these writes aims at a missing row.
    // The cases take different roads: a text row, the shop and product rows, the product row
    // alone, and all columns.
    const std::vector<Cas> cas = {
        {"le nom: aucun texte écrit", QStringList{QStringLiteral("nom")}},
        {"le prix", QStringList{QStringLiteral("prix")}},
        {"la référence", QStringList{QStringLiteral("reference")}},
        {"sans ensemble", std::nullopt},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        viderJournal();
        // Caught by hand because the message is checked as well as the type. An exception of
        // another type, such as a database error, is not caught here and fails the test.
        try {
            tests::attendre(worker().modifierProduitComplet(produitModifie(), c.champs, 2));
            ADD_FAILURE() << "no error";
        } catch (const ErreurSimple& erreur) {
            EXPECT_EQ(erreur.message(), produitIntrouvable);
        }
        EXPECT_TRUE(journal().last().startsWith(QStringLiteral("erreur|❌ Erreur de modification en lot du produit #1: ")));
        // A text written without checking the product would leave an orphan row here.
        EXPECT_EQ(base().compter(QStringLiteral("product_lang")), 0);
    }

    // The same values again on a product that is there change no row and succeed.
    insererProduit();
    // Sent twice on purpose. By default MySQL counts the rows an update changed, not those it
    // matched, so the second save may report zero for the reference even though the product
    // exists. A zero count must not be taken for a missing product.
    tests::attendre(worker().modifierProduitComplet(produitModifie(), QStringList{QStringLiteral("reference")}));
    tests::attendre(worker().modifierProduitComplet(produitModifie(), QStringList{QStringLiteral("reference")}));
    EXPECT_EQ(journal().last(), QStringLiteral("succes|✅ Produit #1 modifié en lot (reference)"));

    const qint64 declinaison = insererDeclinaison(1);
    DeclinaisonProduit d;
    // One past the id just inserted, so no row carries it.
    d.idDeclinaison = declinaison + 1; // deleted
    d.idProduit = 1;
    d.reference = QStringLiteral("D1");
    d.emplacement = QStringLiteral("A-1");
    const QString declinaisonIntrouvable =
        traduire(QStringLiteral("workers.erreur_declinaison_introuvable"), {{QStringLiteral("id"), declinaison + 1}});
    // Three roads that must each notice the missing combination: a column of its own row, the
    // location kept in the stock row, and the full save without a field list.
    for (const std::optional<QStringList>& champs :
         {std::optional<QStringList>(QStringList{QStringLiteral("reference")}),
          std::optional<QStringList>(QStringList{QStringLiteral("declinaison_emplacement")}), std::optional<QStringList>()}) {
        SCOPED_TRACE(champs ? champs->join(',').toStdString() : std::string("toutes"));
        try {
            tests::attendre(worker().modifierDeclinaisonComplete(d, champs));
            ADD_FAILURE() << "no error";
        } catch (const ErreurSimple& erreur) {
            EXPECT_EQ(erreur.message(), declinaisonIntrouvable);
        }
    }
    // Its stock: no row for a combination that is gone, nor for one of another product.
    const qint64 stocks = base().compter(QStringLiteral("stock_available"));
    // In the first pair the combination does not exist. In the second it exists but belongs to
    // product 1, not 2: the pair has to match, or a stock row would link the combination to the
    // wrong product.
    for (const auto& [id, produit] : {std::pair<qint64, qint64>{declinaison + 1, 1}, {declinaison, 2}}) {
        try {
            tests::attendre(worker().modifierStockDeclinaison(id, produit, 5));
            ADD_FAILURE() << "no error for " << id << "/" << produit;
        } catch (const ErreurSimple& erreur) {
            EXPECT_EQ(erreur.message(),
                      traduire(QStringLiteral("workers.erreur_declinaison_introuvable"), {{QStringLiteral("id"), id}}));
        }
        EXPECT_TRUE(journal().last().startsWith(QStringLiteral("erreur|")));
    }
    // Compared with the count taken before the two refused calls, which includes the product's own
    // rows.
    EXPECT_EQ(base().compter(QStringLiteral("stock_available")), stocks);

    // The combination that is there: unchanged values succeed, and its stock row is created.
    d.idDeclinaison = declinaison;
    tests::attendre(worker().modifierDeclinaisonComplete(d, QStringList{QStringLiteral("reference")}));
    tests::attendre(worker().modifierDeclinaisonComplete(d, QStringList{QStringLiteral("reference")}));
    // The combination had no stock row until now, so this call adds exactly one. It also shows
    // that the refusals above came from the ids, not from the missing stock row.
    tests::attendre(worker().modifierStockDeclinaison(declinaison, 1, 5));
    EXPECT_EQ(base().compter(QStringLiteral("stock_available")), stocks + 1);
}

TEST_F(WorkerProduitMysqlTest, LesTraductionsSEcriventSansLesColonnesQueLaBoutiqueNAPas)
{
    insererProduit();
    // The first text has no link of its own and gets one made from its name: "Mug à café" gives
    // mug-a-cafe, without accents or spaces. The second brings tasse-en, which is kept as it is.
    const QList<ProduitLangue> langues{langue(1, 1, QStringLiteral("Mug à café")), langue(1, 2, QStringLiteral("Cup"), QStringLiteral("tasse-en"))};
    tests::attendre(worker().sauvegarderTraductionsProduits(langues));
    // Shop 2 keeps its old text, since the two texts went to shop 1. Its entry is one field
    // shorter because CONCAT_WS leaves out the NULL delivery text.
    EXPECT_EQ(texte(QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS(':', id_shop, id_lang, name, link_rewrite, delivery_in_stock) "
                                   "ORDER BY id_shop, id_lang) FROM ps_product_lang")),
              QStringLiteral("1:1:Mug à café:mug-a-cafe:2 jours,1:2:Cup:tasse-en:2 jours,2:1:Tasse:tasse"));
    EXPECT_EQ(journal().last(), ligneProduitTest(QStringLiteral("succes"), QStringLiteral("helper_worker_mysql.traductions_inserees_succes"),
                                                 {{QStringLiteral("count"), 2}}));

    // The next worker on the connection leaves the missing column out from the start.
    viderJournal();
    tests::attendre(worker().sauvegarderTraductionsProduits(langues));
    const QStringList lignes = requetes();
    // One statement carries both texts. A failed try with the missing column followed by a second
    // try would make two.
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_FALSE(lignes.first().contains(QStringLiteral("meta_keywords")));

    viderJournal();
    // An empty list stops before anything is logged, success line included.
    tests::attendre(worker().sauvegarderTraductionsProduits({}));
    EXPECT_EQ(journal(), QStringList());
}

TEST_F(WorkerProduitMysqlAncienTest, LesTraductionsEcriventLesMotsClesDUneAncienneBoutique)
{
    insererProduit();
    // Here the table has the keywords column, so the sample text's keywords reach it. The same
    // call on the newer schema leaves them out.
    tests::attendre(worker().sauvegarderTraductionsProduits({langue(1, 1, QStringLiteral("Mug"))}));
    EXPECT_EQ(texte(QStringLiteral("SELECT CONCAT_WS(':', name, meta_keywords) FROM ps_product_lang WHERE id_shop = 1")),
              QStringLiteral("Mug:mots"));
}

TEST_F(WorkerProduitMysqlAncienTest, LaModificationCompleteReussitSansLesColonnesDeStockBas)
{
    insererProduit();
    // The save without a field list includes the low-stock columns this shop lacks. They are
    // dropped and the rest is written, where a single failing statement would have lost the
    // reference and the price too.
    tests::attendre(worker().modifierProduitComplet(produitModifie()));
    EXPECT_EQ(texte(QStringLiteral("SELECT CONCAT_WS('/', reference, price, `condition`) FROM ps_product")),
              QStringLiteral("R2/12.500000/used"));
    EXPECT_EQ(journal().last(), QStringLiteral("succes|✅ Produit #1 modifié en lot (tous les champs)"));

    // Only a missing column changed: nothing is left to write.
    viderJournal();
    // This is another worker, yet it sends nothing: what was learned about the missing column
    // outlives the worker that met it. The product's date is not written either.
    tests::attendre(worker().modifierProduitComplet(produitModifie(), QStringList{QStringLiteral("lowStockAlert")}));
    EXPECT_EQ(requetes(), QStringList());
}

TEST_F(WorkerProduitMysqlTest, LesCategoriesGardentLeurPlaceEtLesNouvellesVontALaFin)
{
    insererProduit();
    // Each link reads category@position, for product 1 only: the link of product 9 has to be
    // checked apart.
    const QString liens = QStringLiteral("SELECT GROUP_CONCAT(CONCAT(id_category, '@', position) ORDER BY id_category) "
                                         "FROM ps_category_product WHERE id_product = 1");
    // Inserts a link directly with a chosen position, so the expected positions do not depend on
    // the code under test.
    const auto lier = [this](qint64 categorie, qint64 produit, qint64 position) {
        base().inserer(QStringLiteral("category_product"), {{QStringLiteral("id_category"), categorie},
                                                            {QStringLiteral("id_product"), produit},
                                                            {QStringLiteral("position"), position}});
    };
    lier(3, 1, 7);
    lier(4, 1, 2);
    // Another product already in category 5, at position 4. It makes the end of that category
    // differ from 0, and it shows whether a change to product 1 touches links of others.
    lier(5, 9, 4);

    // An id that is not a number: nothing runs.
    EXPECT_THROW(tests::attendre(worker().modifierProduitParChamp(1, QStringLiteral("categories"), QStringLiteral("[3,x]"))),
                 std::invalid_argument);
    // The first id, 3, is valid, so the whole list has to be read before the first statement runs.
    EXPECT_EQ(journal(), QStringList());

    // A failing insert leaves the former links.
    base().declencherEchec(QStringLiteral("category_product"), QStringLiteral("BEFORE INSERT"), QStringLiteral("NEW.id_category = 5"));
    // Category 4 is missing from the new list and would be removed, then the insert for category 5
    // fails. Both links must still be there with their positions, so the removal is undone with
    // the insert.
    EXPECT_THROW(tests::attendre(worker().modifierProduitParChamp(1, QStringLiteral("categories"), QStringLiteral("[3, 5]"))),
                 MysqlException);
    EXPECT_EQ(texte(liens), QStringLiteral("3@7,4@2"));
    // Removes the planted failure and all the links, which are then inserted again as before.
    base().vider();
    lier(3, 1, 7);
    lier(4, 1, 2);
    lier(5, 9, 4);

    // Category 3 is given twice and linked once, keeping its position 7. Category 4 goes away.
    // Category 5 ends at position 4 for product 9, so product 1 takes 5.
    tests::attendre(worker().modifierProduitParChamp(1, QStringLiteral("categories"), QStringLiteral("[3, 5, 3]")));
    EXPECT_EQ(texte(liens), QStringLiteral("3@7,5@5"));
    // A new category's first product is at 0.
    tests::attendre(worker().modifierProduitParChamp(1, QStringLiteral("categories"), QStringLiteral("[5,8]")));
    // Category 5 was already linked and keeps position 5 instead of moving to the end; category 3,
    // no longer listed, is gone.
    EXPECT_EQ(texte(liens), QStringLiteral("5@5,8@0"));
    // An empty list, even with spaces around it, removes all the product's links. The one that
    // remains is product 9's.
    tests::attendre(worker().modifierProduitParChamp(1, QStringLiteral("categories"), QStringLiteral(" [] ")));
    EXPECT_EQ(base().compter(QStringLiteral("category_product")), 1);
}

TEST_F(WorkerProduitMysqlTest, UnChampSeulVaDansSesTables)
{
    insererProduit();
    WorkerProduitMysql w = worker();
    // A location without a shop is written in three places: the product row and its stock row in
    // each shop.
    tests::attendre(w.modifierProduitParChamp(1, QStringLiteral("emplacement"), QStringLiteral("A-3")));
    EXPECT_EQ(texte(QStringLiteral("SELECT CONCAT_WS('/', p.location, GROUP_CONCAT(s.location ORDER BY s.id_shop)) FROM "
                                   "ps_product p JOIN ps_stock_available s ON s.id_product = p.id_product")),
              QStringLiteral("A-3/A-3,A-3"));

    // Unlike the location, a quantity without a shop goes to shop 1 and the product row only. Shop
    // 2 keeps its 3.
    tests::attendre(w.modifierProduitParChamp(1, QStringLiteral("quantity"), QStringLiteral("8")));
    EXPECT_EQ(texte(QStringLiteral("SELECT CONCAT_WS('/', p.quantity, GROUP_CONCAT(s.quantity ORDER BY s.id_shop)) FROM "
                                   "ps_product p JOIN ps_stock_available s ON s.id_product = p.id_product")),
              QStringLiteral("8/8,3"));

    // The last argument is the language. With no shop given, the text of that language changes in
    // both shops, whereas the full change without a shop writes shop 1's alone.
    tests::attendre(w.modifierProduitParChamp(1, QStringLiteral("nom"), QStringLiteral("Bol"), 1));
    EXPECT_EQ(texte(QStringLiteral("SELECT GROUP_CONCAT(name) FROM ps_product_lang")), QStringLiteral("Bol,Bol"));

    // The single-field road refuses a name it does not know before writing. The full change
    // accepts the same name and writes nothing for it.
    EXPECT_THROW(tests::attendre(w.modifierProduitParChamp(1, QStringLiteral("stock"), QStringLiteral("8"))),
                 std::invalid_argument);

    // A translated column this shop lacks: reported once, then skipped without a word.
    viderJournal();
    // The field is given by the application's name and reported by the column's name,
    // meta_keywords. The call itself succeeds: a column this shop lacks is not an error.
    tests::attendre(w.modifierProduitParChamp(1, QStringLiteral("metaMotsCles"), QStringLiteral("a, b"), 1));
    EXPECT_EQ(journal().last(), ligneProduitTest(QStringLiteral("avertissement"), QStringLiteral("workers.colonne_absente_version_ancienne"),
                                                 {{QStringLiteral("colonne"), QStringLiteral("meta_keywords")}}));
    viderJournal();
    // A new worker, and the column's own name this time: the silence shows that both names lead to
    // the same column and that the absence is remembered beyond one worker.
    tests::attendre(worker().modifierProduitParChamp(1, QStringLiteral("meta_keywords"), QStringLiteral("a, b"), 1));
    EXPECT_EQ(journal(), QStringList());
}

TEST_F(WorkerProduitMysqlAncienTest, UnEmplacementSansColonneDeStockVaAuProduitSeulement)
{
    insererProduit();
    // One worker is kept through the test, because the second write depends on what the first one
    // learned.
    WorkerProduitMysql w = worker();
    // This shop's stock table has no location column. The write to the stock row is given up, but
    // the product row still takes the value and the call succeeds.
    tests::attendre(w.modifierProduitParChamp(1, QStringLiteral("location"), QStringLiteral("A-3")));
    EXPECT_EQ(texte(QStringLiteral("SELECT location FROM ps_product")), QStringLiteral("A-3"));

    // The worker now knows: the stock row is not tried again.
    viderJournal();
    tests::attendre(w.modifierProduitParChamp(1, QStringLiteral("location"), QStringLiteral("B-1")));
    EXPECT_EQ(texte(QStringLiteral("SELECT location FROM ps_product")), QStringLiteral("B-1"));
    // Looks through all the statements since the log was emptied: a renewed try on the stock table
    // would appear even if its error were swallowed.
    for (const QString& ligne : requetes())
        EXPECT_FALSE(ligne.contains(QStringLiteral("stock_available"))) << ligne.toStdString();

    // Where the column exists, the one-field write of a translated keyword goes through.
    tests::attendre(w.modifierProduitParChamp(1, QStringLiteral("metaMotsCles"), QStringLiteral("a"), 1));
    // The keywords reach the text rows of both shops, as no shop was given.
    EXPECT_EQ(texte(QStringLiteral("SELECT GROUP_CONCAT(meta_keywords) FROM ps_product_lang")), QStringLiteral("a,a"));
}

TEST_F(WorkerProduitMysqlTest, LesCaracteristiquesSontRemplaceesEtLesValeursLibresCreees)
{
    insererProduit();
    // Languages 1 and 2 are active and 3 is not. The texts of a created value are expected in the
    // first two only.
    insererLangue(1, true);
    insererLangue(2, true);
    insererLangue(3, false);
    base().inserer(QStringLiteral("shop"), {{QStringLiteral("id_shop"), 1}, {QStringLiteral("id_shop_group"), 1},
                                            {QStringLiteral("name"), QStringLiteral("Boutique")},
                                            {QStringLiteral("color"), QStringLiteral("#fff")}, {QStringLiteral("id_category"), 2},
                                            {QStringLiteral("theme_name"), QStringLiteral("classic")},
                                            {QStringLiteral("active"), 1}, {QStringLiteral("deleted"), 0}});
    // A link from before the change, on a feature that is not in the new list. It has to
    // disappear, since the list replaces the links instead of adding to them.
    base().inserer(QStringLiteral("feature_product"), {{QStringLiteral("id_feature"), 9}, {QStringLiteral("id_product"), 1},
                                                       {QStringLiteral("id_feature_value"), 90}});
    // One link of each kind: a value that has its id, 40; a free text with id 0, for which a value
    // is created; an id 0 with no text, which gives no link; then a second free text.
    const QList<CaracteristiqueProduit> liens{{4, QStringLiteral("Matière"), 40, QStringLiteral("Coton")},
                                              {5, QStringLiteral("Style"), 0, QStringLiteral("Rétro")},
                                              {6, QStringLiteral("Usage"), 0, QString()},
                                              {7, QStringLiteral("Motif"), 0, QStringLiteral("Fleurs")}};
    tests::attendre(worker().modifierCaracteristiquesProduit(liens, 1));
    // Features 5 and 7 get the created values 1 and 2, in list order. Feature 6 has no row, having
    // neither id nor text, and the former link 9:90 is gone.
    EXPECT_EQ(texte(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(id_feature, ':', id_feature_value) ORDER BY id_feature) "
                                   "FROM ps_feature_product WHERE id_product = 1")),
              QStringLiteral("4:40,5:1,7:2"));
    // Only the two free texts created a value, marked custom. The link to 40 uses that id as it is
    // and adds no row here.
    EXPECT_EQ(texte(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(id_feature_value, ':', id_feature, ':', custom) "
                                   "ORDER BY id_feature_value) FROM ps_feature_value")),
              QStringLiteral("1:5:1,2:7:1"));
    // The same text is copied to each active language, as the link holds only one. Language 3 gets
    // none.
    EXPECT_EQ(texte(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(id_feature_value, ':', id_lang, ':', value) "
                                   "ORDER BY id_feature_value, id_lang) FROM ps_feature_value_lang")),
              QStringLiteral("1:1:Rétro,1:2:Rétro,2:1:Fleurs,2:2:Fleurs"));
    // This shop has no shop table for feature values: noted once for the connection.
    const QString absente = ligneProduitTest(QStringLiteral("debug"), QStringLiteral("workers.table_absente_ignoree"),
                                             {{QStringLiteral("table"), QStringLiteral("feature_value_shop")}});
    // Two values were created, so the missing table was met twice at most and must be noted once.
    EXPECT_EQ(journal().count(absente), 1);
    // The number logged is that of the links received, 4, although feature 6 was passed over and 3
    // rows were written.
    EXPECT_EQ(journal().last(), ligneProduitTest(QStringLiteral("succes"), QStringLiteral("workers.caracteristiques_produit_synchronisees"),
                                                 {{QStringLiteral("id_produit"), 1}, {QStringLiteral("nb_caracteristiques"), 4}}));

    // A failing link leaves the former links and creates no value.
    base().declencherEchec(QStringLiteral("feature_product"), QStringLiteral("BEFORE INSERT"), QStringLiteral("NEW.id_feature = 7"));
    viderJournal();
    // The list still has id 0 for features 5 and 7, so new values are needed again. The link of
    // feature 7 fails after the links before it, and everything must be undone: 3 links and 2
    // values remain from the first call.
    EXPECT_THROW(tests::attendre(worker().modifierCaracteristiquesProduit(liens, 1)), MysqlException);
    EXPECT_EQ(base().compter(QStringLiteral("feature_product")), 3);
    EXPECT_EQ(base().compter(QStringLiteral("feature_value")), 2);
    // This is another worker on the same connection: the absence was already noted and is not
    // repeated.
    EXPECT_EQ(journal().count(absente), 0);
    EXPECT_TRUE(journal().last().startsWith(QStringLiteral("erreur|")));
    EXPECT_TRUE(journal().last().contains(tests::BaseTestMysql::messageEchec()));

    // An empty list is a valid request that removes every link of the product, and it is logged as
    // a success with a count of 0.
    tests::attendre(worker().modifierCaracteristiquesProduit({}, 1));
    EXPECT_EQ(base().compter(QStringLiteral("feature_product")), 0);
    EXPECT_EQ(journal().last(), ligneProduitTest(QStringLiteral("succes"), QStringLiteral("workers.caracteristiques_produit_synchronisees"),
                                                 {{QStringLiteral("id_produit"), 1}, {QStringLiteral("nb_caracteristiques"), 0}}));
}

TEST_F(WorkerProduitMysqlTest, LierAuxBoutiquesCreeLesLignesUneFois)
{
    // The join asks for a shop row and a stock row of the product itself, combination 0, in the
    // same shop. If either were missing, the shop would drop out of the line.
    const QString etat = QStringLiteral(
        "SELECT GROUP_CONCAT(CONCAT_WS(':', ps.id_shop, ps.id_tax_rules_group, ps.active, ps.visibility, ps.price, "
        "ps.id_category_default, s.quantity, s.out_of_stock) ORDER BY ps.id_shop) FROM ps_product_shop ps "
        "JOIN ps_stock_available s ON s.id_product = ps.id_product AND s.id_shop = ps.id_shop "
        "AND s.id_product_attribute = 0");
    // For each shop the line reads tax group 3, active, visibility search, price 9.5, category 4,
    // quantity 5. The final 2 is the out-of-stock setting, which is not an argument: new stock
    // rows get it by themselves.
    tests::attendre(worker().associerProduitABoutiques(7, {1, 2}, true, true, false, 9.5, 3, 4, QStringLiteral("search"), 5, 3));
    EXPECT_EQ(texte(etat), QStringLiteral("1:3:1:search:9.500000:4:5:2,2:3:1:search:9.500000:4:5:2"));
    EXPECT_EQ(texte(QStringLiteral("SELECT GROUP_CONCAT(physical_quantity) FROM ps_stock_available")), QStringLiteral("5,5"));

    // Different values for the same two shops change nothing: the call creates missing rows and
    // leaves those that exist. It is not a way to update a product.
    tests::attendre(worker().associerProduitABoutiques(7, {1, 2}, false, true, false, 1, 1, 8, QStringLiteral("both"), 9));
    EXPECT_EQ(texte(etat), QStringLiteral("1:3:1:search:9.500000:4:5:2,2:3:1:search:9.500000:4:5:2"));
    EXPECT_EQ(base().compter(QStringLiteral("stock_available")), 2);

    // Without a tax rules group, group 1.
    tests::attendre(worker().associerProduitABoutiques(8, {1}, true, true, true, 1, 1, 2, QStringLiteral("both")));
    EXPECT_EQ(texte(QStringLiteral("SELECT id_tax_rules_group FROM ps_product_shop WHERE id_product = 8")), QStringLiteral("1"));

    viderJournal();
    // No shop means nothing to do, and nothing is logged.
    tests::attendre(worker().associerProduitABoutiques(9, {}, true, true, true, 1, 1, 2, QStringLiteral("both")));
    EXPECT_EQ(journal(), QStringList());

    // Only the shop row goes away. The stock rows stay at three: product 7 in shops 1 and 2, and
    // product 8 in shop 1.
    tests::attendre(worker().dissocierProduitDeBoutiques(7, {2}));
    EXPECT_EQ(texte(QStringLiteral("SELECT GROUP_CONCAT(id_shop) FROM ps_product_shop WHERE id_product = 7")), QStringLiteral("1"));
    EXPECT_EQ(base().compter(QStringLiteral("stock_available")), 3);
}

// --- Combinations -------------------------------------------------------------------------------

TEST_F(WorkerProduitMysqlTest, LEmplacementDUneDeclinaisonVaDansSaLigneDeStock)
{
    insererProduit();
    const qint64 declinaison = insererDeclinaison(1);
    // The combination needs a stock row of its own in shop 1, beside the product's, to show which
    // of the two takes the location.
    insererStock(1, declinaison, 1, 0);
    DeclinaisonProduit d;
    d.idDeclinaison = declinaison;
    d.idProduit = 1;
    d.emplacement = QStringLiteral("C-2");
    tests::attendre(worker().modifierDeclinaisonComplete(d, QStringList{QStringLiteral("declinaison_emplacement")}));
    // The product's own row, combination 0, keeps an empty location, and the combination's row
    // takes C-2.
    EXPECT_EQ(texte(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(id_product_attribute, ':', location) ORDER BY id_stock_available) "
                                   "FROM ps_stock_available WHERE id_shop = 1")),
              QStringLiteral("0:,%1:C-2").arg(declinaison));
    EXPECT_EQ(journal().last(), ligneProduitTest(QStringLiteral("succes"), QStringLiteral("workers.declinaison_champ_modifie"),
                                                 {{QStringLiteral("id"), declinaison},
                                                  {QStringLiteral("champ"), QStringLiteral("declinaison_emplacement")}}));
    // The stock row's update is all that runs: a location does not date the product.
    EXPECT_EQ(requetes().size(), 1);
}

TEST_F(WorkerProduitMysqlAncienTest, LEmplacementDUneDeclinaisonVaDansSaLigneSansColonneDeStock)
{
    insererProduit();
    const qint64 declinaison = insererDeclinaison(1);
    DeclinaisonProduit d;
    d.idDeclinaison = declinaison;
    d.idProduit = 1;
    d.emplacement = QStringLiteral("C-2");
    d.mpn = QStringLiteral("M-1");
    d.prixAjout = 2;
    // With no location column in the stock table, the value goes to the combination's own row. The
    // location is also accepted here under the name of the column.
    tests::attendre(worker().modifierDeclinaisonComplete(d, QStringList{QStringLiteral("location")}));
    EXPECT_EQ(texte(QStringLiteral("SELECT location FROM ps_product_attribute")), QStringLiteral("C-2"));

    // A column this shop lacks is reported and the others are written.
    viderJournal();
    // Two fields in one call, the first on a column this shop does not have. Dropping it must not
    // cost the second.
    tests::attendre(worker().modifierDeclinaisonComplete(d, QStringList{QStringLiteral("mpn"), QStringLiteral("prixAjout")}));
    EXPECT_EQ(texte(QStringLiteral("SELECT price FROM ps_product_attribute")), QStringLiteral("2.000000"));
    EXPECT_TRUE(journal().contains(ligneProduitTest(QStringLiteral("avertissement"), QStringLiteral("workers.colonne_absente_version_ancienne"),
                                                    {{QStringLiteral("colonne"), QStringLiteral("mpn")}})));
    // The success line repeats both requested fields, including the one that was left out; the
    // warning is what tells that mpn was not written.
    EXPECT_EQ(journal().last(), ligneProduitTest(QStringLiteral("succes"), QStringLiteral("workers.declinaison_champ_modifie"),
                                                 {{QStringLiteral("id"), declinaison},
                                                  {QStringLiteral("champ"), QStringLiteral("mpn, prixAjout")}}));

    // mpn alone: nothing more runs.
    viderJournal();
    tests::attendre(worker().modifierDeclinaisonComplete(d, QStringList{QStringLiteral("mpn")}));
    EXPECT_EQ(requetes().size(), 1);

    // This shop keeps the combination's quantity on its row too.
    tests::attendre(worker().modifierStockDeclinaison(declinaison, 1, 6));
    // The quantity is kept in two tables here and both must agree. The combination had no stock
    // row before, so the second query also shows that one was created.
    EXPECT_EQ(texte(QStringLiteral("SELECT quantity FROM ps_product_attribute")), QStringLiteral("6"));
    EXPECT_EQ(texte(QStringLiteral("SELECT quantity FROM ps_stock_available WHERE id_product_attribute = %1").arg(declinaison)),
              QStringLiteral("6"));
}

TEST_F(WorkerProduitMysqlTest, LaDeclinaisonEcritSesColonnesChangeesOuToutes)
{
    insererProduit();
    // The second argument marks the default combination; left out, the mark is NULL.
    const qint64 premiere = insererDeclinaison(1, 1);
    const qint64 seconde = insererDeclinaison(1);
    // The columns that may be NULL are spelled out with IFNULL. CONCAT_WS would skip them, and a
    // missing mpn could then pass for a missing date.
    const QString etat = QStringLiteral("SELECT CONCAT_WS('/', reference, price, wholesale_price, IFNULL(mpn, 'NULL'), low_stock_alert, "
                                        "IFNULL(default_on, 'NULL'), IFNULL(available_date, 'NULL')) FROM ps_product_attribute "
                                        "WHERE id_product_attribute = ?");
    DeclinaisonProduit d;
    d.idDeclinaison = seconde;
    d.idProduit = 1;
    d.reference = QStringLiteral("D2");
    d.prixAjout = 3.5;
    d.prixAchat = 1.25;
    d.mpn = QStringLiteral("M");
    d.alerteStockBas = true;
    // The time of day is given on purpose: the column holds a date, and 2025-03-14 is what must be
    // read back.
    d.dateDisponibilite = DateHeure::local(2025, 3, 14, 10, 22, 33);

    // All the fields of d are filled in, but only the price is listed, so the reference stays D
    // and the rest keeps its first values.
    tests::attendre(worker().modifierDeclinaisonComplete(d, QStringList{QStringLiteral("declinaison_prixAjout")}));
    EXPECT_EQ(valeur(etat, {seconde}).toString(), QStringLiteral("D/3.500000/0.000000/NULL/0/NULL/NULL"));

    // Everything: a combination that is not the default holds NULL, never 0.
    tests::attendre(worker().modifierDeclinaisonComplete(d));
    EXPECT_EQ(valeur(etat, {seconde}).toString(), QStringLiteral("D2/3.500000/1.250000/M/1/NULL/2025-03-14"));
    EXPECT_EQ(journal().last(), ligneProduitTest(QStringLiteral("succes"), QStringLiteral("workers.declinaison_champ_modifie"),
                                                 {{QStringLiteral("id"), seconde}, {QStringLiteral("champ"), QStringLiteral("complete")}}));

    // A copy aimed at the other combination. Its date is emptied, and in a full save an absent
    // date is written as NULL instead of being skipped.
    DeclinaisonProduit defaut = d;
    defaut.idDeclinaison = premiere;
    defaut.estParDefaut = true;
    defaut.dateDisponibilite.reset();
    tests::attendre(worker().modifierDeclinaisonComplete(defaut));
    EXPECT_EQ(valeur(etat, {premiere}).toString(), QStringLiteral("D2/3.500000/1.250000/M/1/1/NULL"));

    // The stock field is written by the stock change: here nothing runs.
    viderJournal();
    tests::attendre(worker().modifierDeclinaisonComplete(d, QStringList{QStringLiteral("declinaison_stock")}));
    EXPECT_EQ(requetes(), QStringList());

    // A second default takes the mark off the first: the product keeps one.
    d.estParDefaut = true;
    // Saving one combination changes another one: the first loses its mark, to NULL and not 0,
    // while the second takes 1. Nothing else moves in the first row.
    tests::attendre(worker().modifierDeclinaisonComplete(d, QStringList{QStringLiteral("estParDefaut")}));
    EXPECT_EQ(valeur(etat, {premiere}).toString(), QStringLiteral("D2/3.500000/1.250000/M/1/NULL/NULL"));
    EXPECT_EQ(valeur(etat, {seconde}).toString(), QStringLiteral("D2/3.500000/1.250000/M/1/1/2025-03-14"));

    // A failure is reported and passed on.
    viderJournal();
    // From here on every update of the combination table fails, so this stays the last step of the
    // test.
    base().declencherEchec(QStringLiteral("product_attribute"), QStringLiteral("BEFORE UPDATE"));
    EXPECT_THROW(tests::attendre(worker().modifierDeclinaisonComplete(d, QStringList{QStringLiteral("reference")})),
                 MysqlException);
    EXPECT_TRUE(journal().last().startsWith(QStringLiteral("erreur|")));
}

// The shop's pages and web service read a combination's prices, weight and quantities from its
// row of the shop: an edit of one shop reads back there, the other shop keeps its own values.
TEST_F(WorkerProduitMysqlTest, LaDeclinaisonSEcritDansLesLignesDesBoutiquesVisees)
{
    insererProduit();
    const qint64 premiere = insererDeclinaison(1, 1);
    const qint64 seconde = insererDeclinaison(1);
    // Four rows, one for each combination in each shop, all with price 1, weight 0.5 and minimal
    // quantity 1. An edit then stands out in the one row that differs.
    for (const qint64 declinaison : {premiere, seconde}) {
        for (const qint64 shop : {1, 2})
            base().inserer(QStringLiteral("product_attribute_shop"),
                           {{QStringLiteral("id_product"), 1}, {QStringLiteral("id_product_attribute"), declinaison},
                            {QStringLiteral("id_shop"), shop}, {QStringLiteral("price"), QStringLiteral("1")},
                            {QStringLiteral("weight"), QStringLiteral("0.5")}, {QStringLiteral("minimal_quantity"), 1},
                            {QStringLiteral("default_on"), declinaison == premiere ? QVariant(1) : QVariant()}});
    }
    // One entry per shop, as shop/price/weight/minimal quantity/default mark, with a dash where
    // the mark is NULL.
    const QString lignes = QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS('/', id_shop, price, weight, minimal_quantity, "
                                          "IFNULL(default_on, '-')) ORDER BY id_shop) FROM ps_product_attribute_shop "
                                          "WHERE id_product_attribute = ?");
    DeclinaisonProduit d;
    d.idDeclinaison = seconde;
    d.idProduit = 1;
    d.prixAjout = 25.5;
    d.poids = 2.25;
    d.quantiteMinimale = 3;
    // Three fields that exist both on the combination's row and on its row of each shop.
    const QStringList champs{QStringLiteral("declinaison_prixAjout"), QStringLiteral("declinaison_poids"),
                             QStringLiteral("declinaison_quantiteMinimale")};
    tests::attendre(worker().modifierDeclinaisonComplete(d, champs, 2));
    // Shop 1's entry still holds the inserted values; only shop 2's has the three new ones.
    EXPECT_EQ(valeur(lignes, {seconde}).toString(),
              QStringLiteral("1/1.000000/0.500000/1/-,2/25.500000/2.250000/3/-"));

    // Both roads read the row of the shop they read.
    const WorkerProduitMysql::OptionsLecture options{{QStringLiteral("declinaisons"), true}};
    // Reads the second combination back through the product list, for a given shop. If the list is
    // empty, value(0) gives an empty product, the loop finds nothing and the text in brackets
    // comes back, so a failure shows clearly in place of a crash.
    const auto lue = [&](std::optional<qint64> shop) {
        const QList<Produit> produits = tests::attendre(worker().recupererProduitsBDD(options, shop));
        for (const DeclinaisonProduit& c : produits.value(0).declinaisons) {
            if (c.idDeclinaison == seconde)
                return QStringLiteral("%1/%2/%3").arg(c.prixAjout).arg(c.poids).arg(c.quantiteMinimale);
        }
        return QStringLiteral("<absente>");
    };
    // The same combination gives different values for each shop, so the read takes the shop's row
    // and not the combination's own.
    EXPECT_EQ(lue(2), QStringLiteral("25.5/2.25/3"));
    EXPECT_EQ(lue(1), QStringLiteral("1/0.5/1"));

    // Every shop: each of its rows; a new default leaves the product one, in each table.
    d.prixAjout = 4;
    d.estParDefaut = true;
    // Shop 0 reaches both shop rows. Only the price and the mark are listed: the price becomes 4
    // in both, while the weights stay at 0.5 and 2.25 from before, although d still holds 2.25.
    tests::attendre(worker().modifierDeclinaisonComplete(
        d, QStringList{QStringLiteral("declinaison_prixAjout"), QStringLiteral("declinaison_estParDefaut")}, 0));
    EXPECT_EQ(valeur(lignes, {seconde}).toString(),
              QStringLiteral("1/4.000000/0.500000/1/1,2/4.000000/2.250000/3/1"));
    // The former default loses its mark in both shops, although the call only named the other
    // combination.
    EXPECT_EQ(valeur(lignes, {premiere}).toString(),
              QStringLiteral("1/1.000000/0.500000/1/-,2/1.000000/0.500000/1/-"));
    // The mark is also moved in the table without shops, where a single combination must hold it.
    EXPECT_EQ(texte(QStringLiteral("SELECT GROUP_CONCAT(id_product_attribute) FROM ps_product_attribute WHERE default_on = 1")),
              QString::number(seconde));

    // Without a shop: shop 1, as the web service writes the default shop.
    d.prixAjout = 6;
    // The price becomes 6 in shop 1 only; shop 2 keeps the 4 of the previous step.
    tests::attendre(worker().modifierDeclinaisonComplete(d, QStringList{QStringLiteral("prixAjout")}));
    EXPECT_EQ(valeur(lignes, {seconde}).toString(),
              QStringLiteral("1/6.000000/0.500000/1/1,2/4.000000/2.250000/3/1"));

    // A failing shop row leaves the combination row as it was.
    base().declencherEchec(QStringLiteral("product_attribute_shop"), QStringLiteral("BEFORE UPDATE"));
    d.prixAjout = 9;
    EXPECT_THROW(tests::attendre(worker().modifierDeclinaisonComplete(d, QStringList{QStringLiteral("prixAjout")}, 2)),
                 MysqlException);
    // Still 6, the price of the last successful save. The combination's row and its shop rows must
    // change together or not at all, or the two tables would disagree on the price.
    EXPECT_EQ(valeur(QStringLiteral("SELECT price FROM ps_product_attribute WHERE id_product_attribute = ?"), {seconde}).toString(),
              QStringLiteral("6.000000"));
}

TEST_F(WorkerProduitMysqlTest, LeStockDUneDeclinaisonNAjouteUneLigneQueSiElleNEnAAucune)
{
    insererProduit();
    // Three situations: a stock row in shop 1, none at all, and one in shop 2 only.
    const qint64 avecLigne = insererDeclinaison(1);
    const qint64 sansLigne = insererDeclinaison(1);
    const qint64 autreBoutique = insererDeclinaison(1);
    insererStock(1, avecLigne, 1, 2);
    insererStock(1, autreBoutique, 2, 4);
    // One entry per stock row, as shop:shop group:quantity:out-of-stock setting. An unwanted extra
    // row would appear as a second entry.
    const QString lignes = QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS(':', id_shop, id_shop_group, quantity, out_of_stock) "
                                          "ORDER BY id_shop) FROM ps_stock_available WHERE id_product_attribute = ?");
    struct Cas {
        const char* nom;
        qint64 declinaison;
        qint64 quantite;
        QString attendu;
    };
    // The cases run in order on the same rows, so the second repeats the first and changes
    // nothing. In the last one the quantity is already 4 in shop 2: no row is changed, yet none
    // may be added for shop 1. Whether a row exists decides this, not how many rows the update
    // changed.
    const std::vector<Cas> cas = {
        {"la ligne existante prend la quantité", avecLigne, 7, QStringLiteral("1:0:7:0")},
        {"la même quantité deux fois: une ligne, pas d'erreur", avecLigne, 7, QStringLiteral("1:0:7:0")},
        {"sans ligne: une pour la boutique 1", sansLigne, 5, QStringLiteral("1:0:5:2")},
        {"une ligne d'une autre boutique à la même quantité: rien de plus", autreBoutique, 4, QStringLiteral("2:0:4:0")},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        viderJournal();
        // No shop is passed: the call finds the combination's rows by itself, and shop 1 is only
        // used when there are none.
        tests::attendre(worker().modifierStockDeclinaison(c.declinaison, 1, c.quantite));
        EXPECT_EQ(valeur(lignes, {c.declinaison}).toString(), c.attendu);
        EXPECT_EQ(journal().last(), ligneProduitTest(QStringLiteral("succes"), QStringLiteral("workers.stock_declinaison_modifie"),
                                                     {{QStringLiteral("id_declinaison"), c.declinaison},
                                                      {QStringLiteral("nouveau_stock"), c.quantite}}));
    }

    // The failure is reported and passed on.
    base().declencherEchec(QStringLiteral("stock_available"), QStringLiteral("BEFORE UPDATE"));
    // The quantity 1 differs from the stored 7, so the update really has a row to change when it
    // fails.
    EXPECT_THROW(tests::attendre(worker().modifierStockDeclinaison(avecLigne, 1, 1)), MysqlException);
    EXPECT_TRUE(journal().last().startsWith(QStringLiteral("erreur|")));
}

// The product's own stock row is what lists and the shop's product pages show: it follows its
// combinations, shop by shop, and every quantity keeps the back office's physical quantity.
TEST_F(WorkerProduitMysqlTest, LeStockDUneDeclinaisonTotaliseCeluiDuProduit)
{
    insererProduit(); // product rows of 3 in shops 1 and 2
    const qint64 a = insererDeclinaison(1);
    const qint64 b = insererDeclinaison(1);
    // Before the changes, a has 2 in shop 1, and b has 5 in shop 1 and 7 in shop 2. The product's
    // total must be worked out per shop, not over both.
    insererStock(1, a, 1, 2);
    insererStock(1, b, 1, 5);
    insererStock(1, b, 2, 7);
    // One unit of b is reserved, which makes its physical quantity differ from its quantity: the
    // physical one is the quantity plus what is reserved.
    base().executer(QStringLiteral("UPDATE ps_stock_available SET reserved_quantity = 1 WHERE id_product_attribute = ?"), {b});
    const QString lignes = QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS(':', id_product_attribute, id_shop, quantity, "
                                          "physical_quantity) ORDER BY id_shop, id_product_attribute) "
                                          "FROM ps_stock_available WHERE id_product = 1");

    // Shop 1's total becomes 15. The rows of b keep their quantities, 5 and 7, and show 6 and 8 as
    // physical quantities because of the reserved unit.
    tests::attendre(worker().modifierStockDeclinaison(a, 1, 10));
    // Shop 1: 10 + 5; shop 2, where the combination has no row, keeps its quantity.
    EXPECT_EQ(texte(lignes), QStringLiteral("0:1:15:15,%1:1:10:10,%2:1:5:6,0:2:3:3,%2:2:7:8").arg(a).arg(b));

    // Combination b has a row in both shops and both take 1. Shop 1's total is 10 + 1 = 11 and
    // shop 2's is 1, since a has no row there. The physical quantity of b is 2 in each shop.
    tests::attendre(worker().modifierStockDeclinaison(b, 1, 1));
    EXPECT_EQ(texte(lignes), QStringLiteral("0:1:11:11,%1:1:10:10,%2:1:1:2,0:2:1:1,%2:2:1:2").arg(a).arg(b));

    // The product's own quantity keeps its physical quantity too.
    tests::attendre(worker().modifierProduitParChamp(1, QStringLiteral("quantity"), QStringLiteral("40"), std::nullopt, 2));
    // Nothing is reserved on the product's own row, so its two quantities are equal.
    EXPECT_EQ(texte(QStringLiteral("SELECT CONCAT_WS(':', quantity, physical_quantity) FROM ps_stock_available "
                                   "WHERE id_product = 1 AND id_product_attribute = 0 AND id_shop = 2")),
              QStringLiteral("40:40"));
}

TEST_F(WorkerProduitMysqlAncienTest, LeStockDUneDeclinaisonTotaliseSansQuantitePhysique)
{
    insererProduit();
    const qint64 a = insererDeclinaison(1);
    // The combination's only stock row is in shop 2.
    insererStock(1, a, 2, 2);
    // The quantity goes to the existing row of shop 2 and no row is added for shop 1. The
    // product's total follows in shop 2, from 3 to 9, and stays at 3 in shop 1. The missing
    // physical column must not make the call fail.
    tests::attendre(worker().modifierStockDeclinaison(a, 1, 9));
    EXPECT_EQ(texte(QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS(':', id_product_attribute, id_shop, quantity) "
                                   "ORDER BY id_shop, id_product_attribute) FROM ps_stock_available")),
              QStringLiteral("0:1:3,0:2:9,%1:2:9").arg(a));
    EXPECT_TRUE(journal().last().startsWith(QStringLiteral("succes|")));
}

TEST_F(WorkerProduitMysqlTest, LesAttributsDUneDeclinaisonSontRemplacesEnUneFois)
{
    insererProduit();
    const qint64 declinaison = insererDeclinaison(1);
    // GROUP_CONCAT gives NULL when there is no row; IFNULL turns that into an empty text, which is
    // what the last check compares with.
    const QString attributs = QStringLiteral("SELECT IFNULL(GROUP_CONCAT(id_attribute ORDER BY id_attribute), '') "
                                             "FROM ps_product_attribute_combination WHERE id_product_attribute = ?");
    AttributProduit taille;
    taille.idAttribut = 3;
    AttributProduit couleur;
    couleur.idAttribut = 8;
    tests::attendre(worker().modifierAttributsDeclinaison({taille, couleur}, declinaison));
    EXPECT_EQ(valeur(attributs, {declinaison}).toString(), QStringLiteral("3,8"));

    AttributProduit autre;
    autre.idAttribut = 9;
    base().declencherEchec(QStringLiteral("product_attribute_combination"), QStringLiteral("BEFORE INSERT"),
                           QStringLiteral("NEW.id_attribute = 9"));
    // Attribute 3 can be written and 9 is refused. The former pair 3,8 must come back whole:
    // losing 8 would mean that the removal was kept although the insert failed.
    EXPECT_THROW(tests::attendre(worker().modifierAttributsDeclinaison({taille, autre}, declinaison)), MysqlException);
    EXPECT_EQ(valeur(attributs, {declinaison}).toString(), QStringLiteral("3,8"));
    EXPECT_TRUE(journal().last().startsWith(QStringLiteral("erreur|")));

    // An empty list removes all the attributes and counts as a success, with 0 logged.
    tests::attendre(worker().modifierAttributsDeclinaison({}, declinaison));
    EXPECT_EQ(valeur(attributs, {declinaison}).toString(), QString());
    EXPECT_EQ(journal().last(), ligneProduitTest(QStringLiteral("succes"), QStringLiteral("workers.attributs_declinaison_synchronises"),
                                                 {{QStringLiteral("id_declinaison"), declinaison}, {QStringLiteral("nb_attributs"), 0}}));
}

TEST_F(WorkerProduitMysqlTest, LePrechargementDonneLesAttributsTriesParDeclinaison)
{
    const qint64 a = insererDeclinaison(1);
    const qint64 b = insererDeclinaison(2);
    insererDeclinaison(3); // without attribute values
    // Inserted out of order, both between the combinations and within each one, so the sorted
    // lists below cannot come from the insertion order.
    for (const auto& [declinaison, attribut] : QList<std::pair<qint64, qint64>>{{b, 7}, {a, 5}, {b, 2}, {a, 1}})
        base().inserer(QStringLiteral("product_attribute_combination"),
                       {{QStringLiteral("id_product_attribute"), declinaison}, {QStringLiteral("id_attribute"), attribut}});

    QMap<qint64, QList<qint64>> tous{{a, {1, 5}}, {b, {2, 7}}};
    // A missing list and an empty one both mean no filter. The combination without attribute
    // values has no key in the map, so a caller must not expect to find each combination there.
    EXPECT_EQ(tests::attendre(worker()._prechargerAttributsDeclinaisonsIds()), tous);
    EXPECT_EQ(tests::attendre(worker()._prechargerAttributsDeclinaisonsIds(QList<qint64>())), tous);
    QMap<qint64, QList<qint64>> deux{{b, {2, 7}}};
    // The id 2 selects b. The id 3 leads to no attribute values and 4 to no row at all: both are
    // simply absent from the result, with no empty list in their place.
    EXPECT_EQ(tests::attendre(worker()._prechargerAttributsDeclinaisonsIds(QList<qint64>{2, 3, 4})), deux);

    // A failing read is reported and gives nothing.
    viderJournal();
    // No table has this prefix, so the query itself fails. Unlike the writes, this read does not
    // throw: an empty map can mean a failure as well as no data, and only the log tells them
    // apart.
    WorkerProduitMysql ailleurs(connexion(), QStringLiteral("xx_"), debug());
    EXPECT_TRUE(tests::attendre(ailleurs._prechargerAttributsDeclinaisonsIds()).isEmpty());
    EXPECT_TRUE(journal().last().startsWith(QStringLiteral("erreur|❌ Erreur au préchargement des attributs des déclinaisons: ")));
}

} // namespace tests_produit_mysql
