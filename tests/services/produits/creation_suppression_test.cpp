// Product creation through the shop double's web service (with and without the new id in the
// answer) and through MariaDB (shop lists), translation completion, and deletions.
#include "fixture_produits_service.h"

#include "config/exceptions.h"
#include "donnees/workers/sqlite/worker_langue_sqlite.h"
#include "entites/langue.h"
#include "plateforme/drapeau_observable.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/utils/service_debug.h"

#include <gmock/gmock.h>

namespace tests {
namespace {

// The tests use either the web service double, boutique, or MariaDB, chosen by connecter() at the
// start of the test; translation completion needs neither. Results are then compared with the
// local cache, because a creation or deletion has to leave both sides in agreement.
class CreationProduitsTest : public ProduitsServiceTest {
protected:
    void SetUp() override
    {
        // The parent fixture comes first, since the lines below already use its environment and
        // database.
        ProduitsServiceTest::SetUp();
        QList<Langue> langues;
        // Three active languages are what make the completed translation lists three entries long.
        for (const qint64 id : {1, 2, 3}) {
            Langue l;
            l.idLangue = id;
            l.nom = QStringLiteral("Langue %1").arg(id);
            l.isoCode = QStringLiteral("l%1").arg(id);
            l.active = true;
            langues.append(l);
        }
        // The languages must be saved before the configuration is told to reload, or it would
        // reload without them.
        attendre(WorkerLangueSqlite(env.worker->database()).sauvegarderLangues(langues));
        attendre(env.configuration->forcerRechargementLangues());
    }

    // A product with category 2 and a text in language 1 alone. The shop list is left unset, which
    // means every known shop, and the stock defaults to 0; tests change just the field they are
    // about.
    static NouveauProduit nouveau(const QString& nom, qint64 stock = 0)
    {
        NouveauProduit n;
        n.nom = nom;
        n.reference = QStringLiteral("REF-NEUF");
        n.prix = 12.5;
        n.prixAchat = 4;
        n.stock = stock;
        n.idCategorieDefaut = 2;
        n.langues = QList<ProduitLangue>{ProduitLangue{.idLangue = 1, .nom = nom}};
        return n;
    }

    // Narrows the requests the double recorded for a path to one HTTP method, keeping their order.
    // The path may be short: "/api/" is used to look for a DELETE on any resource.
    QList<RequeteRecue> requetesDe(const QString& methode, const QString& chemin) const
    {
        QList<RequeteRecue> resultat;
        for (const RequeteRecue& r : boutique.requetes(chemin)) {
            if (r.methode == methode)
                resultat.append(r);
        }
        return resultat;
    }
};

TEST_F(CreationProduitsTest, TraductionsCompleteesPourChaqueLangue)
{
    // None at all, or an empty list: every language gets the name and its slug.
    for (const std::optional<QList<ProduitLangue>>& aucune :
         {std::optional<QList<ProduitLangue>>(), std::optional<QList<ProduitLangue>>(QList<ProduitLangue>{})}) {
        // Both ways of giving no translation must end in the same result, so a missing list and an
        // empty one run through the same checks.
        const QList<ProduitLangue> t = attendre(service->_completerTraductionsProduit(QStringLiteral("Tasse à thé"), aucune));
        ASSERT_EQ(t.size(), 3);
        for (const ProduitLangue& l : t) {
            EXPECT_EQ(l.nom, QStringLiteral("Tasse à thé"));
            // The slug is lower case, with accents removed and spaces turned into hyphens.
            EXPECT_EQ(l.urlReecrite, QStringLiteral("tasse-a-the"));
            EXPECT_TRUE(l.description.isEmpty());
        }
    }
    // Only language 2 given while language 1 is selected: every other language copies it.
    const QList<ProduitLangue> donnees{ProduitLangue{.idLangue = 2, .nom = QStringLiteral("Tea cup"),
                                                     .description = QStringLiteral("<p>Fine</p>")}};
    // The name passed as argument, "Tasse", must lose to the text given in the list, even though
    // that text is in another language than the selected one.
    const QList<ProduitLangue> t = attendre(service->_completerTraductionsProduit(QStringLiteral("Tasse"), donnees));
    ASSERT_EQ(t.size(), 3);
    for (qsizetype i = 0; i < t.size(); ++i) {
        // The result follows the language ids: index 0 is language 1. Language 2, the only one
        // supplied, is in second place and not at the front.
        EXPECT_EQ(t[i].idLangue, i + 1);
        EXPECT_EQ(t[i].nom, QStringLiteral("Tea cup"));
        // The description is copied with the name, not just the name.
        EXPECT_EQ(t[i].description, QStringLiteral("<p>Fine</p>"));
    }
    // The slug of a copied language comes from the copied name; "tasse" here would mean it was
    // built from the argument.
    EXPECT_EQ(t[0].urlReecrite, QStringLiteral("tea-cup"));
}

TEST_F(CreationProduitsTest, ParLeServiceWebAvecSonIdentifiant)
{
    connecter(MethodeOperation::api);
    boutiquesConnues({1, 2});
    // With product 4 present, the double's next product id is 5, the id the stock row below is
    // already tied to.
    produitBoutique(4, QStringLiteral("Existant"));
    // The shop keeps a stock row per product; the new one will be product 5.
    boutique.ajouterElement(QStringLiteral("stock_availables"),
                            Ligne{{"id", 1}, {"id_product", 5}, {"id_product_attribute", 0}, {"id_shop", 1},
                                  {"id_shop_group", 0}, {"quantity", 0}, {"depends_on_stock", "0"}, {"out_of_stock", 2}});
    // The initial stock of 6 must reach the existing stock row, which starts at 0. Removing the
    // texts is what triggers the warning checked at the end.
    NouveauProduit n = nouveau(QStringLiteral("Théière"), 6);
    n.langues.reset();

    const Produit cree = attendre(service->ajouterProduit(n));

    // This id comes from the shop's answer, in contrast to the next test where the answer has
    // none.
    EXPECT_EQ(cree.idProduit, 5);
    EXPECT_EQ(cree.stock, 6);
    // Exactly one POST: a creation sent twice would leave a duplicate in the shop. The GET that
    // follows shows the service reads products from the shop as well.
    EXPECT_EQ(requetesDe(QStringLiteral("POST"), QStringLiteral("/api/products")).size(), 1);
    EXPECT_FALSE(requetesDe(QStringLiteral("GET"), QStringLiteral("/api/products")).isEmpty());
    // Stock is not part of the product itself in the web service, so the quantity has to be found
    // on its own resource.
    EXPECT_EQ(boutique.element(QStringLiteral("stock_availables"), 1)->champs.valeur("quantity").toString(), "6");
    const std::optional<Produit> local = attendre(workerProduits->lireProduitParId(5));
    // Ends the test before the optional is dereferenced if the cache has no product 5.
    ASSERT_TRUE(local.has_value());
    EXPECT_EQ(local->nom, QStringLiteral("Théière"));
    // No shop list and every shop selected: a row for each known shop.
    EXPECT_EQ(lignesProductShop(), (QList<QPair<qint64, qint64>>{{5, 1}, {5, 2}}));
    // Creating without any text works, but must leave a trace naming the product.
    EXPECT_TRUE(env.journal(NiveauDebug::avertissement)
                    .contains(traduire(QStringLiteral("debug.ajout_produit_sans_traduction"),
                                       {{QStringLiteral("nom"), QStringLiteral("Théière")}})));

    // An initial stock of 0 makes no stock call.
    boutique.viderRequetes();
    // Here the helper's default stock of 0 applies. The requests were emptied just before, because
    // the first product's stock update would otherwise be counted.
    attendre(service->ajouterProduit(nouveau(QStringLiteral("Sous-tasse"))));
    EXPECT_TRUE(requetesDe(QStringLiteral("PUT"), QStringLiteral("/api/stock_availables")).isEmpty());
    EXPECT_TRUE(requetesDe(QStringLiteral("POST"), QStringLiteral("/api/stock_availables")).isEmpty());
}

TEST_F(CreationProduitsTest, ParLeServiceWebSansIdentifiantDansLaReponse)
{
    connecter(MethodeOperation::api);
    boutiquesConnues({1});
    // The shop created it (product 31) but its answer names no id.
    produitBoutique(12, QStringLiteral("Plus ancien"));
    // Product 31 stands for the one just created. Product 12 is there so that picking up just any
    // product of the shop would give the wrong id.
    produitBoutique(31, QStringLiteral("Carafe"));
    // The condition looks at the method alone, so any POST gets this answer: a success status
    // whose body holds a product without an id. The double stores nothing for it, hence the
    // product placed beforehand.
    boutique.programmer(ReponseProgrammee{
        .condition = [](const RequeteRecue& r) { return r.methode == QLatin1String("POST"); },
        .statut = 201,
        .entetes = {{"Content-Type", "text/xml"}},
        .corps = QByteArrayLiteral("<?xml version=\"1.0\"?><prestashop><product><name/></product></prestashop>")});

    const Produit cree = attendre(service->ajouterProduit(nouveau(QStringLiteral("Carafe"))));

    // The service has to find the id by itself, as the answer could not supply it.
    EXPECT_EQ(cree.idProduit, 31);
    // The default category was read again, forced (the shop lists its products).
    bool categorieRelue = false;
    // The filter is searched for the digit and not compared whole, because the web service's
    // syntax puts brackets around ids, as in [2].
    for (const RequeteRecue& r : requetesDe(QStringLiteral("GET"), QStringLiteral("/api/categories")))
        categorieRelue = categorieRelue || r.parametre(QStringLiteral("filter[id]")).contains(u'2');
    EXPECT_TRUE(categorieRelue);
    // A missing id is reported as a partial success, a warning, and the call still returns a
    // product.
    EXPECT_TRUE(env.journal(NiveauDebug::avertissement)
                    .contains(traduire(QStringLiteral("messages_debug.creation_api_succes_partiel"))));
    // The recovered product must be stored under the shop's id, so that later edits address the
    // right one.
    EXPECT_TRUE(attendre(workerProduits->lireProduitParId(31)).has_value());
}

TEST_F(CreationProduitsTest, UneCreationRefuseeEstUnEchec)
{
    connecter(MethodeOperation::api);
    // The refusal has the web service's usual error form, with a 400 status and a code and message
    // in the body.
    boutique.programmer(ReponseProgrammee{
        .condition = [](const RequeteRecue& r) { return r.methode == QLatin1String("POST"); },
        .statut = 400,
        .entetes = {{"Content-Type", "text/xml"}},
        .corps = QByteArrayLiteral("<prestashop><errors><error><code>41</code><message>parameter \"price\" required</message>"
                                   "</error></errors></prestashop>")});
    EXPECT_ANY_THROW(attendre(service->ajouterProduit(nouveau(QStringLiteral("Refusé")))));
    // Nothing may be written to the cache for a product the shop did not create.
    EXPECT_EQ(attendre(workerProduits->compterProduits()), 0);
    // Translating the message with empty details leaves its fixed beginning. The logged line is
    // then tested by that beginning, so the check does not depend on how the shop's error text is
    // rendered.
    const QString prefixe = traduire(QStringLiteral("erreurs.erreur_ajout_produit"), {{QStringLiteral("details"), QString()}});
    const QStringList erreurs = env.journal(NiveauDebug::erreur);
    EXPECT_TRUE(std::any_of(erreurs.begin(), erreurs.end(), [&prefixe](const QString& l) { return l.startsWith(prefixe); }))
        << erreurs.join(u'\n').toStdString();
}

TEST_F(CreationProduitsTest, ParLaBaseDeDonneesSelonLesBoutiques)
{
    connecter(MethodeOperation::baseDonnees);
    // One way of choosing shops, with the shops expected in MariaDB, the product-to-shop rows
    // expected in the cache, and the shop that must carry the local stock row.
    struct Cas {
        const char* nom;
        std::optional<QList<qint64>> shopIds;
        QList<qint64> shopsEnBase;
        QList<QPair<qint64, qint64>> lignesLocales;
        qint64 boutiqueLocale;
    };
    // In the first case shop 4 is not among the known shops 1, 2 and 3, yet an explicit list is
    // followed as given. Without a list, the known shops are used. The local stock row goes to the
    // first shop of either set: 3, then 1.
    const QList<Cas> cas{
        {"liste [3, 4]", QList<qint64>{3, 4}, {3, 4}, {{1, 3}, {1, 4}}, 3},
        {"sans liste, toutes les boutiques", std::nullopt, {1, 2, 3}, {{1, 1}, {1, 2}, {1, 3}}, 1},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Declared again in each round, since the end of the loop empties the stores.
        boutiquesConnues({1, 2, 3});
        NouveauProduit n = nouveau(QStringLiteral("Pichet"), 3);
        n.shopIds = c.shopIds;

        const Produit cree = attendre(service->ajouterProduit(n));

        // The id is 1 in both rounds, so emptying the database must also restart its numbering.
        EXPECT_EQ(cree.idProduit, 1);
        QList<qint64> enBase;
        for (const Ligne& l : base().lire(QStringLiteral("SELECT id_shop FROM ps_product_shop WHERE id_product = 1 ORDER BY id_shop")))
            enBase.append(l.valeur("id_shop").toLongLong());
        EXPECT_EQ(enBase, c.shopsEnBase);
        EXPECT_EQ(lignesProductShop(), c.lignesLocales);
        const QList<Ligne> stock = attendre(env.worker->database()->requete(
            QStringLiteral("SELECT id_shop FROM ps_stock_available WHERE id_product = 1 AND id_product_attribute = 0")));
        // One stock row in the cache, even though the product is sold in two or three shops.
        ASSERT_EQ(stock.size(), 1);
        EXPECT_EQ(stock.first().valeur("id_shop").toLongLong(), c.boutiqueLocale);

        // Both sides are emptied before the next case; a product left over would give the second
        // creation another id or add rows to the lists compared.
        attendre(workerProduits->viderTout());
        base().vider();
    }
}

TEST_F(CreationProduitsTest, ParLaBaseDeDonneesChaqueBoutiqueGardeVisibiliteEtGroupeDeTaxes)
{
    connecter(MethodeOperation::baseDonnees);
    boutiquesConnues({1, 2, 3});
    // Visibility "search" and tax group 7 are chosen to differ from plain defaults, so a shop row
    // filled without looking at the product would be noticed.
    NouveauProduit n = nouveau(QStringLiteral("Pichet"));
    n.visibility = QStringLiteral("search");
    n.idTaxRulesGroup = 7;

    const Produit cree = attendre(service->ajouterProduit(n));

    // Each row is packed into one text such as "1:search:7", which lets a single list comparison
    // check the shops, their order and both settings.
    const QList<Ligne> lignes = base().lire(
        QStringLiteral("SELECT CONCAT_WS(':', id_shop, visibility, id_tax_rules_group) AS l FROM ps_product_shop "
                       "WHERE id_product = ? ORDER BY id_shop"),
        {cree.idProduit});
    QStringList shops;
    for (const Ligne& l : lignes)
        shops.append(l.valeur("l").toString());
    EXPECT_EQ(shops, (QStringList{"1:search:7", "2:search:7", "3:search:7"}));
    // The product row and its shop row agree on what a visit of the removed product gets.
    EXPECT_EQ(base().lire(QStringLiteral("SELECT redirect_type AS r FROM ps_product WHERE id_product = ?"), {cree.idProduit})
                  .value(0)
                  .valeur("r")
                  .toString(),
              QStringLiteral("404"));
    // value(0) yields an empty row when the query finds nothing, where first() would be undefined.
    EXPECT_EQ(base().lire(QStringLiteral("SELECT redirect_type AS r FROM ps_product_shop WHERE id_product = ? AND id_shop = 1"),
                          {cree.idProduit})
                  .value(0)
                  .valeur("r")
                  .toString(),
              QStringLiteral("404"));
}

TEST_F(CreationProduitsTest, Suppressions)
{
    connecter(MethodeOperation::api);
    // Products 1 to 3 exist in both places, whereas product 4 is known to the cache alone, which
    // is what makes the shop refuse it.
    for (const qint64 id : {1, 2, 3}) {
        produitBoutique(id, QStringLiteral("Produit %1").arg(id));
        produitLocal(id, QStringLiteral("Produit %1").arg(id));
    }
    produitLocal(4, QStringLiteral("Inconnu de la boutique"));

    // An empty list only warns.
    attendre(service->supprimerProduits({}));
    // The whole list of warnings is compared, so a second warning would fail the test too.
    EXPECT_EQ(env.journal(NiveauDebug::avertissement), QStringList{traduire(QStringLiteral("debug.service_liste_ids_vide"))});

    // The shop refuses product 4 (it does not have it): product 1 deleted before it leaves the
    // cache, 4 stays, 3 after it is not asked.
    EXPECT_ANY_THROW(attendre(service->supprimerProduits({1, 4, 3})));
    EXPECT_EQ(boutique.element(QStringLiteral("products"), 1), nullptr);
    EXPECT_NE(boutique.element(QStringLiteral("products"), 3), nullptr);
    EXPECT_THAT(ids(attendre(workerProduits->lireProduits())), ::testing::UnorderedElementsAre(2, 3, 4));

    // One by one: each id reported after its deletion; a raised flag stops before the next.
    const auto annulation = std::make_shared<DrapeauObservable>(false);
    // The callback writes to this list by reference, so it must outlive the deletion; the blocking
    // wait below guarantees that.
    QList<qint64> signales;
    // The lambda is a coroutine, and its captures live in the lambda object, not in the
    // coroutine's frame. Keeping it in a named variable keeps them valid while the deletion awaits
    // it.
    const HelperService::RappelSuppression parId = [&signales, annulation](qint64 id) -> QCoro::Task<> {
        signales.append(id);
        annulation->definir(true);
        co_return;
    };
    // Product 2 is deleted, then reported, and the callback raises the flag. The service sees it
    // before product 3 and ends with its own exception type, so a caller can tell a cancellation
    // from a failure.
    EXPECT_THROW(attendre(service->supprimerProduits({2, 3}, annulation, parId)), SuppressionAnnuleeException);
    EXPECT_EQ(signales, QList<qint64>{2});
    // The deletion completed before the cancellation stays done: product 2 is gone and product 3
    // remains.
    EXPECT_THAT(ids(attendre(workerProduits->lireProduits())), ::testing::UnorderedElementsAre(3, 4));
}

TEST_F(CreationProduitsTest, UneSuppressionNommeLeGroupeDesBoutiquesConnues)
{
    connecter(MethodeOperation::api);
    // The two lists run in parallel: with shops {1, 2} and groups {1, 2}, shop 1 is in group 1 and
    // shop 2 in group 2.
    struct Cas {
        const char* nom;
        QList<qint64> boutiques;
        QList<qint64> groupes;
        std::optional<QString> groupeEnvoye; // none: the deletion fails before any request
    };
    // An empty text and no value mean different things: the first lets the deletion go out without
    // a group, the second expects it to fail.
    const QList<Cas> cas{
        {"no shop known: no shop parameter", {}, {}, QString()},
        {"every shop in group 2", {1, 2}, {2, 2}, QStringLiteral("2")},
        {"shops in groups 1 and 2", {1, 2}, {1, 2}, std::nullopt},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        boutiquesConnues(c.boutiques, c.groupes);
        // Created again in each round, because the deletions of the previous one may have removed
        // them from the shop and the cache.
        produitBoutique(1, QStringLiteral("Tasse"));
        produitLocal(1, QStringLiteral("Tasse"));
        // Product 2 is there to own combination 21, so that the same rule is tried on a
        // combination as on a product.
        produitBoutique(2, QStringLiteral("Théière"), 2, {}, QStringLiteral("10.000000"), {21});
        boutique.ajouterElement(QStringLiteral("combinations"), Ligne{{"id", 21}, {"id_product", 2}, {"price", "1.000000"},
                                                                      {"minimal_quantity", 1}});
        produitLocal(2, QStringLiteral("Théière"));
        // Removes the requests caused by the setup, so that the counts below concern the two
        // deletions.
        boutique.viderRequetes();

        // The failure is captured instead of thrown, so both deletions run in every case and each
        // result can be examined after.
        const std::exception_ptr echecProduit = echecDe(service->supprimerProduits({1}));
        const std::exception_ptr echecDeclinaison = echecDe(service->supprimerDeclinaison(21, 2));

        // Shops spread over two groups cannot be named by a single group parameter. Both deletions
        // must then fail with the same message, listing "1, 2".
        if (!c.groupeEnvoye) {
            const QString attendu = traduire(QStringLiteral("erreurs.suppression_boutiques_plusieurs_groupes"),
                                             {{QStringLiteral("groupes"), QStringLiteral("1, 2")}});
            ASSERT_NE(echecProduit, nullptr);
            EXPECT_EQ(texteErreur(echecProduit), attendu);
            ASSERT_NE(echecDeclinaison, nullptr);
            EXPECT_EQ(texteErreur(echecDeclinaison), attendu);
            // No DELETE on any resource: the failure has to come before the shop loses anything,
            // and the checks below find the product on both sides.
            EXPECT_TRUE(requetesDe(QStringLiteral("DELETE"), QStringLiteral("/api/")).isEmpty());
            EXPECT_NE(boutique.element(QStringLiteral("products"), 1), nullptr);
            EXPECT_TRUE(attendre(workerProduits->lireProduitParId(1)).has_value());
            continue;
        }
        EXPECT_EQ(echecProduit, nullptr);
        EXPECT_EQ(echecDeclinaison, nullptr);
        for (const QString chemin : {QStringLiteral("/api/products/1"), QStringLiteral("/api/combinations/21")}) {
            const QList<RequeteRecue> suppressions = requetesDe(QStringLiteral("DELETE"), chemin);
            ASSERT_EQ(suppressions.size(), 1) << chemin.toStdString();
            // With no known shop the parameter must be absent altogether, not sent empty;
            // otherwise it is present and holds the group's id.
            EXPECT_EQ(suppressions.first().aParametre(QStringLiteral("id_shop_group")), !c.groupeEnvoye->isEmpty());
            EXPECT_EQ(suppressions.first().parametre(QStringLiteral("id_shop_group")), *c.groupeEnvoye);
            // The group alone sets the reach of the deletion; a shop id beside it would narrow it
            // to that shop.
            EXPECT_FALSE(suppressions.first().aParametre(QStringLiteral("id_shop")));
        }
        EXPECT_EQ(boutique.element(QStringLiteral("products"), 1), nullptr);
        EXPECT_FALSE(attendre(workerProduits->lireProduitParId(1)).has_value());
        EXPECT_EQ(boutique.element(QStringLiteral("combinations"), 21), nullptr);
        // Product 2 itself stays in the cache, left without combinations.
        EXPECT_TRUE(attendre(workerProduits->lireProduitParId(2)).value().declinaisons.isEmpty());
    }
}

TEST_F(CreationProduitsTest, UneAssociationABoutiqueRefuseeResteUnEchec)
{
    connecter(MethodeOperation::api);
    produitBoutique(7, QStringLiteral("Tasse"));
    produitLocal(7, QStringLiteral("Tasse"));
    const Produit local = attendre(workerProduits->lireProduitParId(7)).value();
    // Only the PUT for shop 3 is refused, so the link to shop 2 goes through and the call meets a
    // failure after a success.
    boutique.programmer(ReponseProgrammee{
        .condition = [](const RequeteRecue& r) {
            return r.methode == QLatin1String("PUT") && r.parametre(QStringLiteral("id_shop")) == QLatin1String("3");
        },
        .statut = 400,
        .entetes = {{"Content-Type", "text/xml"}},
        .corps = QByteArrayLiteral("<prestashop><errors><error><code>90</code><message>refused</message></error></errors>"
                                   "</prestashop>")});

    // The shops are passed as one comma-separated text, "2,3", which the service has to split into
    // one request per shop.
    const std::exception_ptr echec = echecDe(service->modifierEntiteDistante(
        local, QStringLiteral("shopIds"), std::nullopt, std::nullopt, QStringLiteral("2,3"), std::monostate{}));

    ASSERT_NE(echec, nullptr) << "a refused link is not sent";
    // The message names product 7 and the shop that refused, 3, so the user can tell which link is
    // missing.
    EXPECT_EQ(texteErreur(echec), traduire(QStringLiteral("erreurs.association_produit_boutique_refusee"),
                                           {{QStringLiteral("id"), 7}, {QStringLiteral("shop"), 3}}));
    // Two PUTs, one per shop: the accepted link does not hide the refused one, and the refused one
    // is not tried again.
    EXPECT_EQ(requetesDe(QStringLiteral("PUT"), QStringLiteral("/api/products/7")).size(), 2);
}

} // namespace
} // namespace tests
