/*
 * Prepares the tables a test starts from, hands out a worker on the same connection, and reads
 * back what the worker left in the tables and the log. SetUp must have run first: it opens the
 * connection, then empties the log, so a test sees just the lines written afterwards. The insert
 * helpers write through base(), valeur and texte reduce a query to one value, and requetes picks
 * the statements out of journal(). The derived classes at the end decide which schema these
 * helpers run on.
 */
#pragma once
// The fixture of the product worker's tests on the shop's real schema and on an older shop's
// columns: products, combinations, stock rows and languages inserted as root, and the
// statements the worker ran, read from its log.
#include "donnees/workers/mysql/worker_produit_mysql.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"
#include "support/base_test_mysql.h"

#include <gtest/gtest.h>

namespace tests_produit_mysql {

inline const QString dateProduitTest = QStringLiteral("2024-05-06 07:08:09");

// Expected log lines have the form level|text. The text goes through traduire with the same key
// and parameters, so a reworded translation does not break the comparison.
inline QString ligneProduitTest(const QString& niveau, const QString& cle, const ParametresTraduction& parametres = {})
{
    return niveau + QLatin1Char('|') + traduire(cle, parametres);
}

class BaseProduitMysql : public tests::TestMysql {
protected:
    using tests::TestMysql::TestMysql;

    void SetUp() override
    {
        TestMysql::SetUp();
        // A fatal assertion in the base SetUp only leaves that function. Without this test the
        // lines below would run on a database that was not prepared.
        if (HasFatalFailure())
            return;
        connexion();
        // Cleared last, so that nothing logged during setup counts in requetes() or
        // journal().last().
        viderJournal();
    }

    // Each call builds a new worker. Used as a temporary inside tests::attendre(...), it lives
    // until the end of the full expression, hence through the wait.
    WorkerProduitMysql worker() { return WorkerProduitMysql(connexion(), QStringLiteral("ps_"), debug()); }

    QVariant valeur(const QString& sql, const QVariantList& valeurs = {})
    {
        const QList<Ligne> lignes = base().lire(sql, valeurs);
        // A result without rows gives a visible marker, so a failed comparison tells a missing row
        // from an empty value.
        return lignes.isEmpty() ? QVariant(QStringLiteral("<aucune ligne>")) : lignes.first().entrees().first().second;
    }

    QString texte(const QString& sql) { return valeur(sql).toString(); }

    // Product `id` ("R1", price 10, category 2) in shops 1 and 2, each with its stock row of 3
    // and its name "Tasse" in language 1.
    void insererProduit(qint64 id = 1)
    {
        base().inserer(QStringLiteral("product"),
                       {{QStringLiteral("id_product"), id}, {QStringLiteral("id_tax_rules_group"), 1},
                        {QStringLiteral("reference"), QStringLiteral("R1")}, {QStringLiteral("price"), QStringLiteral("10")},
                        {QStringLiteral("id_category_default"), 2}, {QStringLiteral("date_add"), dateProduitTest},
                        {QStringLiteral("date_upd"), dateProduitTest}});
        // One call leaves two rows each in product_shop, product_lang and stock_available. Tests
        // that count stock rows must include these two.
        for (qint64 shop : {1, 2}) {
            base().inserer(QStringLiteral("product_shop"),
                           {{QStringLiteral("id_product"), id}, {QStringLiteral("id_shop"), shop},
                            {QStringLiteral("id_tax_rules_group"), 1}, {QStringLiteral("price"), QStringLiteral("10")},
                            {QStringLiteral("id_category_default"), 2}, {QStringLiteral("date_add"), dateProduitTest},
                            {QStringLiteral("date_upd"), dateProduitTest}});
            insererStock(id, 0, shop, 3);
            base().inserer(QStringLiteral("product_lang"),
                           {{QStringLiteral("id_product"), id}, {QStringLiteral("id_shop"), shop},
                            {QStringLiteral("id_lang"), 1}, {QStringLiteral("name"), QStringLiteral("Tasse")},
                            {QStringLiteral("link_rewrite"), QStringLiteral("tasse")}});
        }
    }

    // A combination id of 0 marks the stock row of the product itself; any other value ties the
    // row to that combination.
    void insererStock(qint64 produit, qint64 declinaison, qint64 shop, qint64 quantite)
    {
        base().inserer(QStringLiteral("stock_available"),
                       {{QStringLiteral("id_product"), produit}, {QStringLiteral("id_product_attribute"), declinaison},
                        {QStringLiteral("id_shop"), shop}, {QStringLiteral("id_shop_group"), 0},
                        {QStringLiteral("quantity"), quantite}});
    }

    // Returns the generated id for use in dependent rows. Shop, attribute and stock rows are left
    // to the caller. An omitted defaut is stored as NULL, which means not the default; 1 marks the
    // default.
    qint64 insererDeclinaison(qint64 produit, const QVariant& defaut = QVariant())
    {
        return base().inserer(QStringLiteral("product_attribute"),
                              {{QStringLiteral("id_product"), produit}, {QStringLiteral("reference"), QStringLiteral("D")},
                               {QStringLiteral("price"), QStringLiteral("1")}, {QStringLiteral("default_on"), defaut}});
    }

    void insererLangue(qint64 id, bool active)
    {
        base().inserer(QStringLiteral("lang"),
                       {{QStringLiteral("id_lang"), id}, {QStringLiteral("name"), QStringLiteral("L%1").arg(id)},
                        {QStringLiteral("active"), active ? 1 : 0}, {QStringLiteral("iso_code"), QStringLiteral("l%1").arg(id)},
                        {QStringLiteral("language_code"), QStringLiteral("l%1").arg(id)},
                        {QStringLiteral("locale"), QStringLiteral("l%1").arg(id)},
                        {QStringLiteral("date_format_lite"), QStringLiteral("Y-m-d")},
                        {QStringLiteral("date_format_full"), QStringLiteral("Y-m-d H:i:s")}, {QStringLiteral("is_rtl"), 0}});
    }

    // Lines of statements run (the request lines of the log).
    QStringList requetes() const
    {
        QStringList lignes;
        // The text before a statement is found by translating the log message with @@ in place of
        // the statement and keeping what precedes the marker. If the message read "Query: @@", the
        // prefix would be "debug|Query: ".
        const QString prefixe = QStringLiteral("debug|") + traduire(QStringLiteral("logs_debug.requete_mysql"),
                                                                    {{QStringLiteral("requete"), QStringLiteral("@@")},
                                                                     {QStringLiteral("params"), QString()}})
                                                               .section(QStringLiteral("@@"), 0, 0);
        for (const QString& ligne : journal()) {
            // What follows the statement in the message stays in the entry, so callers search it
            // with filter or contains.
            if (ligne.startsWith(prefixe))
                lignes.append(ligne.mid(prefixe.size()));
        }
        return lignes;
    }

public:
    // A translation with meta keywords and a delivery text (columns only some shops have).
    static ProduitLangue langue(qint64 produit, qint64 idLangue, const QString& nom, const QString& url = {})
    {
        // Public and static because free functions outside the fixture call it to build their
        // products.
        ProduitLangue l;
        l.idProduit = produit;
        l.idLangue = idLangue;
        l.nom = nom;
        l.urlReecrite = url;
        l.metaMotsCles = QStringLiteral("mots");
        l.delaiLivraisonStock = QStringLiteral("2 jours");
        return l;
    }

protected:
    // Product 1 as the application holds it after an edit.
    static Produit produitModifie()
    {
        // Matches the default id of insererProduit but differs from its row: reference R1 becomes
        // R2, price 10 becomes 12.5 and the name Tasse becomes Mug.
        Produit p;
        p.idProduit = 1;
        p.reference = QStringLiteral("R2");
        p.prix = 12.5;
        p.prixAchat = 4;
        p.poids = 0.3;
        p.condition = QStringLiteral("used");
        p.active = true;
        p.visibility = QStringLiteral("search");
        p.lowStockAlert = true;
        p.langues = {langue(1, 1, QStringLiteral("Mug"))};
        return p;
    }
};

class WorkerProduitMysqlTest : public BaseProduitMysql {};

class WorkerProduitMysqlAncienTest : public BaseProduitMysql {
protected:
    WorkerProduitMysqlAncienTest() : BaseProduitMysql(tests::SchemaMysql::ancien) {}
};

} // namespace tests_produit_mysql
