// The road of a product field edit against real peers: the local store, the journal, the
// change queue and the shop double's web service or the suite's MariaDB database; rollback,
// a stopped shop, a stock value that is no number, a shop removal through the web service and
// the product read back from the shop while an edit travels.
#include "services/data_management/fixture_queue_produits.h"

#include "config/exceptions.h"
#include "donnees/workers/api/catalogue/fixture_catalogue.h"
#include "donnees/workers/sqlite/base_sqlite.h"
#include "donnees/workers/sqlite/worker_journal_sqlite.h"
#include "donnees/workers/sqlite/worker_produit_sqlite.h"
#include "entites/categorie.h"
#include "entites/groupe_attribut.h"
#include "entites/groupe_caracteristique.h"
#include "plateforme/taches.h"
#include "services/core/gestionnaire_queue_modifications.h"
#include "services/data_management/service_produits.h"
#include "services/utils/service_journal.h"
#include "support/double_boutique_produits.h"
#include "support/port_ferme.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QSemaphore>
#include <QThread>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <tuple>
#include <gmock/gmock.h>

namespace tests {
namespace {

const QString dateProduitQueue = QStringLiteral("2025-01-01 00:00:00");

class ProduitsQueueTest : public QueueProduitsTest {
protected:
    // Product 8 in the shop at price 10, with its one combination 11 ("REF-11").
    void bolAvecDeclinaisonDansBoutique()
    {
        const Ligne associations{{"categories", QVariantList{QVariant::fromValue(Ligne{{"id", 2}})}},
                                 {"combinations", QVariantList{QVariant::fromValue(Ligne{{"id", 11}})}}};
        boutique.ajouterElement(QStringLiteral("products"),
                                Ligne{{"id", 8}, {"id_category_default", 2}, {"price", "10.000000"}, {"active", "1"},
                                      {"state", 1}, {"id_shop_default", 1}, {"visibility", "both"}, {"condition", "new"},
                                      {"minimal_quantity", 1}, {"name", languesDouble({{1, "Bol"}})},
                                      {"link_rewrite", languesDouble({{1, "bol"}})},
                                      {"associations", QVariant::fromValue(associations)}});
        boutique.ajouterElement(QStringLiteral("combinations"),
                                Ligne{{"id", 11}, {"id_product", 8}, {"reference", "REF-11"}, {"price", "1.500000"},
                                      {"minimal_quantity", 1}, {"default_on", "0"},
                                      {"associations", QVariant::fromValue(Ligne{{"product_option_values", QVariantList{}}})}});
    }

    void SetUp() override
    {
        ServicesTest::SetUp();
        installerQueueProduits(std::chrono::milliseconds(300));
    }
    void TearDown() override
    {
        if (queue)
            queue->dispose();
        patienter(std::chrono::milliseconds(50));
        queue.reset();
        service.reset();
        ServicesTest::TearDown();
    }

    QList<JournalModification> journal() { return attendre(workerJournal->lireModifications()); }
    // Waits until the newest entry leaves the pending states (a few seconds at most).
    JournalModification attendreFinEntree()
    {
        QElapsedTimer chrono;
        chrono.start();
        while (chrono.elapsed() < 8000) {
            const QList<JournalModification> entrees = journal();
            if (!entrees.isEmpty() && entrees.first().statut != StatutSynchronisation::enAttente
                && entrees.first().statut != StatutSynchronisation::enCours)
                return entrees.first();
            patienter(std::chrono::milliseconds(50));
        }
        return journal().value(0);
    }
    QList<RequeteRecue> putsProduit(qint64 id = 7) const
    {
        QList<RequeteRecue> puts;
        for (const RequeteRecue& r : boutique.requetes()) {
            if (r.methode == QLatin1String("PUT") && r.chemin == QStringLiteral("/api/products/") + QString::number(id))
                puts.append(r);
        }
        return puts;
    }
    // Holds every PUT 600 ms, then waits (5 s at most) until the pass sends one for the product.
    // The next PUT's answer is held 600 ms.
    void retenirProchainPut()
    {
        boutique.programmer(ReponseProgrammee{
            .condition = [](const RequeteRecue& r) { return r.methode == QLatin1String("PUT"); },
            .delai = std::chrono::milliseconds(600)});
    }
    void retenirPutsEtAttendreEnvoi(qint64 id)
    {
        retenirProchainPut();
        QElapsedTimer chrono;
        chrono.start();
        while (putsProduit(id).isEmpty() && chrono.elapsed() < 5000)
            patienter(std::chrono::milliseconds(20));
    }
    QString prixDouble() const { return boutique.element(QStringLiteral("products"), 7)->champs.valeur("price").toString(); }

};

TEST_F(ProduitsQueueTest, PrixParLeServiceWebPuisAnnulation)
{
    connecter(MethodeOperation::api);
    produitPartout();
    boutique.viderRequetes();

    EXPECT_TRUE(attendre(service->modifierProduitParChamp(QStringLiteral("price"), 7, QStringLiteral("19.9"),
                                                          QStringLiteral("10"))));
    EXPECT_DOUBLE_EQ(attendre(workerProduits->lireProduitParId(7))->prix, 19.9);
    ASSERT_EQ(journal().size(), 1);
    EXPECT_EQ(journal().first().statut, StatutSynchronisation::enAttente);

    const JournalModification envoyee = attendreFinEntree();
    EXPECT_EQ(envoyee.statut, StatutSynchronisation::synchronise) << envoyee.messageErreur.value_or(QString()).toStdString();
    EXPECT_EQ(putsProduit().size(), 1);
    EXPECT_DOUBLE_EQ(prixDouble().toDouble(), 19.9);

    // Undoing it journals the old price, which the queue sends; the undone entry is cancelled.
    const QList<JournalModification> annulables = attendre(queue->lireModificationsPourRollback());
    ASSERT_EQ(annulables.size(), 1);
    EXPECT_TRUE(attendre(queue->rollbackModification(*annulables.first().id)));
    EXPECT_EQ(attendre(workerJournal->lireModificationParId(*envoyee.id))->statut, StatutSynchronisation::annule);
    const JournalModification restauree = attendreFinEntree();
    EXPECT_EQ(restauree.nouvelleValeur, QStringLiteral("10"));
    EXPECT_EQ(restauree.statut, StatutSynchronisation::synchronise);
    EXPECT_DOUBLE_EQ(prixDouble().toDouble(), 10.0);
    EXPECT_DOUBLE_EQ(attendre(workerProduits->lireProduitParId(7))->prix, 10.0);
}

// The out-of-stock action of the grid reaches the local copy and the shop's database.
TEST_F(ProduitsQueueTest, LActionEnRuptureVaALaCopieLocaleEtEnBase)
{
    connecter(MethodeOperation::baseDonnees);
    produitPartout();
    base().executer(QStringLiteral("UPDATE ps_product SET out_of_stock = 2 WHERE id_product = 7"));
    attendre(service->modifierProduitParChamp(QStringLiteral("outOfStock"), 7, QStringLiteral("0")));
    EXPECT_EQ(attendre(workerProduits->lireProduitParId(7))->outOfStock, 0);
    const JournalModification envoyee = attendreFinEntree();
    EXPECT_EQ(envoyee.statut, StatutSynchronisation::synchronise) << envoyee.messageErreur.value_or(QString()).toStdString();
    EXPECT_EQ(base().lire(QStringLiteral("SELECT out_of_stock FROM ps_product WHERE id_product = 7"))
                  .value(0).valeur(QStringLiteral("out_of_stock")).toInt(),
              0);
}

TEST_F(ProduitsQueueTest, PrixParLaBaseDeDonnees)
{
    connecter(MethodeOperation::baseDonnees);
    produitPartout();
    attendre(service->modifierProduitParChamp(QStringLiteral("price"), 7, QStringLiteral("24.5"), QStringLiteral("10")));
    const JournalModification envoyee = attendreFinEntree();
    EXPECT_EQ(envoyee.statut, StatutSynchronisation::synchronise) << envoyee.messageErreur.value_or(QString()).toStdString();
    EXPECT_DOUBLE_EQ(base().lire(QStringLiteral("SELECT price FROM ps_product WHERE id_product = 7")).first().valeur("price").toDouble(), 24.5);
    EXPECT_DOUBLE_EQ(base().lire(QStringLiteral("SELECT price FROM ps_product_shop WHERE id_product = 7 AND id_shop = 1"))
                         .first().valeur("price").toDouble(),
                     24.5);
}

// The shop an entry was made for: the selected one, or every shop of the product for "all shops"
// (0). The product is in shops 1 and 2; the database road follows.
TEST_F(ProduitsQueueTest, LEntreeVaALaBoutiquePourLaquelleElleAEteFaite)
{
    struct Cas {
        int selection;
        QStringList boutiquesEnvoyees; // the PUTs' id_shop, in order
    };
    const QList<Cas> cas{{2, {QStringLiteral("2")}}, {0, {QStringLiteral("1"), QStringLiteral("2")}}};

    connecter(MethodeOperation::api);
    produitPartout();
    attendre(workerProduits->modifierShopIdsProduit(7, {1, 2}));
    double prix = 10;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.selection);
        env.configuration->idBoutiqueSelectionnee = c.selection;
        boutique.viderRequetes();
        prix += 10;
        attendre(service->modifierProduitParChamp(QStringLiteral("price"), 7, QString::number(prix)));
        const JournalModification envoyee = attendreFinEntree();
        EXPECT_EQ(envoyee.statut, StatutSynchronisation::synchronise) << envoyee.messageErreur.value_or(QString()).toStdString();
        EXPECT_EQ(envoyee.idShop, c.selection);
        QStringList boutiques;
        for (const RequeteRecue& r : putsProduit())
            boutiques.append(r.parametre(QStringLiteral("id_shop")));
        EXPECT_EQ(boutiques, c.boutiquesEnvoyees);
    }
}

TEST_F(ProduitsQueueTest, LEntreeVaALaBoutiquePourLaquelleElleAEteFaiteEnBase)
{
    connecter(MethodeOperation::baseDonnees);
    produitPartout();
    base().inserer(QStringLiteral("product_shop"),
                   {{QStringLiteral("id_product"), 7}, {QStringLiteral("id_shop"), 2}, {QStringLiteral("id_tax_rules_group"), 1},
                    {QStringLiteral("price"), QStringLiteral("10")}, {QStringLiteral("id_category_default"), 2},
                    {QStringLiteral("date_add"), dateProduitQueue}, {QStringLiteral("date_upd"), dateProduitQueue}});
    base().inserer(QStringLiteral("product_lang"),
                   {{QStringLiteral("id_product"), 7}, {QStringLiteral("id_shop"), 2}, {QStringLiteral("id_lang"), 1},
                    {QStringLiteral("name"), QStringLiteral("Tasse")}, {QStringLiteral("link_rewrite"), QStringLiteral("tasse")}});
    attendre(workerProduits->modifierShopIdsProduit(7, {1, 2}));
    const auto prixShop = [this](qint64 shop) {
        return base().lire(QStringLiteral("SELECT price FROM ps_product_shop WHERE id_product = 7 AND id_shop = ?"), {shop})
            .value(0).valeur(QStringLiteral("price")).toDouble();
    };
    struct Cas {
        int selection;
        double prix;
        double prixShop1;
        double prixShop2;
    };
    for (const Cas& c : QList<Cas>{{2, 20, 10, 20}, {0, 30, 30, 30}}) {
        SCOPED_TRACE(c.selection);
        env.configuration->idBoutiqueSelectionnee = c.selection;
        attendre(service->modifierProduitParChamp(QStringLiteral("price"), 7, QString::number(c.prix)));
        const JournalModification envoyee = attendreFinEntree();
        EXPECT_EQ(envoyee.statut, StatutSynchronisation::synchronise) << envoyee.messageErreur.value_or(QString()).toStdString();
        EXPECT_DOUBLE_EQ(prixShop(1), c.prixShop1);
        EXPECT_DOUBLE_EQ(prixShop(2), c.prixShop2);
    }

    // A name for every shop: the rows of shops 1 and 2, none for a shop 0 that does not exist.
    attendre(service->modifierProduitParChamp(QStringLiteral("nom"), 7, QStringLiteral("Grande tasse"), std::nullopt,
                                              std::nullopt, 1));
    const JournalModification nom = attendreFinEntree();
    EXPECT_EQ(nom.statut, StatutSynchronisation::synchronise) << nom.messageErreur.value_or(QString()).toStdString();
    EXPECT_EQ(base().lire(QStringLiteral("SELECT id_shop FROM ps_product_lang WHERE id_product = 7 ORDER BY id_shop")).size(), 2);
    EXPECT_TRUE(base().lire(QStringLiteral("SELECT id_shop FROM ps_product_lang WHERE id_shop = 0")).isEmpty());
}

// An undo goes to the shop of the change it undoes, whichever shop is selected when it is
// undone: a change made in shop 2 is undone in shop 2, one made for every shop (0) in every
// shop. The product is in shops 1 and 2; the web-service road.
TEST_F(ProduitsQueueTest, LAnnulationVaALaBoutiqueDeLaModification)
{
    struct Cas {
        int faite;
        int annulee;
        QStringList boutiquesEnvoyees; // the undo's PUTs' id_shop, in order
    };
    const QList<Cas> cas{{2, 1, {QStringLiteral("2")}},
                         {1, 2, {QStringLiteral("1")}},
                         {0, 1, {QStringLiteral("1"), QStringLiteral("2")}}};

    connecter(MethodeOperation::api);
    produitPartout();
    attendre(workerProduits->modifierShopIdsProduit(7, {1, 2}));
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.faite);
        env.configuration->idBoutiqueSelectionnee = c.faite;
        const double avant = prixDouble().toDouble();
        attendre(service->modifierProduitParChamp(QStringLiteral("price"), 7, QString::number(avant + 5),
                                                  QString::number(avant)));
        const JournalModification envoyee = attendreFinEntree();
        ASSERT_EQ(envoyee.statut, StatutSynchronisation::synchronise) << envoyee.messageErreur.value_or(QString()).toStdString();

        env.configuration->idBoutiqueSelectionnee = c.annulee;
        boutique.viderRequetes();
        EXPECT_TRUE(attendre(queue->rollbackModification(*envoyee.id)));
        const JournalModification restauree = attendreFinEntree();
        EXPECT_NE(restauree.id, envoyee.id);
        EXPECT_EQ(restauree.idShop, c.faite);
        EXPECT_EQ(restauree.statut, StatutSynchronisation::synchronise) << restauree.messageErreur.value_or(QString()).toStdString();
        QStringList boutiques;
        for (const RequeteRecue& r : putsProduit())
            boutiques.append(r.parametre(QStringLiteral("id_shop")));
        EXPECT_EQ(boutiques, c.boutiquesEnvoyees);
        EXPECT_DOUBLE_EQ(prixDouble().toDouble(), avant);
    }
}

// The same through the database, each shop's price read back: the shop of the change has its
// former price again, and the other shop is never written.
TEST_F(ProduitsQueueTest, LAnnulationVaALaBoutiqueDeLaModificationEnBase)
{
    connecter(MethodeOperation::baseDonnees);
    produitPartout();
    base().inserer(QStringLiteral("product_shop"),
                   {{QStringLiteral("id_product"), 7}, {QStringLiteral("id_shop"), 2}, {QStringLiteral("id_tax_rules_group"), 1},
                    {QStringLiteral("price"), QStringLiteral("10")}, {QStringLiteral("id_category_default"), 2},
                    {QStringLiteral("date_add"), dateProduitQueue}, {QStringLiteral("date_upd"), dateProduitQueue}});
    base().inserer(QStringLiteral("product_lang"),
                   {{QStringLiteral("id_product"), 7}, {QStringLiteral("id_shop"), 2}, {QStringLiteral("id_lang"), 1},
                    {QStringLiteral("name"), QStringLiteral("Tasse")}, {QStringLiteral("link_rewrite"), QStringLiteral("tasse")}});
    attendre(workerProduits->modifierShopIdsProduit(7, {1, 2}));
    const auto prixShop = [this](qint64 shop) {
        return base().lire(QStringLiteral("SELECT price FROM ps_product_shop WHERE id_product = 7 AND id_shop = ?"), {shop})
            .value(0).valeur(QStringLiteral("price")).toDouble();
    };
    struct Cas {
        int faite;
        int annulee;
    };
    double prix = 10;
    for (const Cas& c : {Cas{2, 1}, Cas{1, 2}, Cas{0, 1}}) {
        SCOPED_TRACE(c.faite);
        const double avant1 = prixShop(1);
        const double avant2 = prixShop(2);
        env.configuration->idBoutiqueSelectionnee = c.faite;
        prix += 10;
        attendre(service->modifierProduitParChamp(QStringLiteral("price"), 7, QString::number(prix),
                                                  QString::number(c.faite == 2 ? avant2 : avant1)));
        const JournalModification envoyee = attendreFinEntree();
        ASSERT_EQ(envoyee.statut, StatutSynchronisation::synchronise) << envoyee.messageErreur.value_or(QString()).toStdString();
        ASSERT_DOUBLE_EQ(prixShop(c.faite == 0 ? 1 : c.faite), prix);

        env.configuration->idBoutiqueSelectionnee = c.annulee;
        EXPECT_TRUE(attendre(queue->rollbackModification(*envoyee.id)));
        const JournalModification restauree = attendreFinEntree();
        EXPECT_NE(restauree.id, envoyee.id);
        EXPECT_EQ(restauree.idShop, c.faite);
        EXPECT_EQ(restauree.statut, StatutSynchronisation::synchronise) << restauree.messageErreur.value_or(QString()).toStdString();
        EXPECT_DOUBLE_EQ(prixShop(1), avant1);
        EXPECT_DOUBLE_EQ(prixShop(2), avant2);
    }
}

// Every field name the local write takes reaches its column in the database, or the entry fails
// with a message naming it: never a success that wrote nothing.
TEST_F(ProduitsQueueTest, ChaqueNomDeChampEcritSaColonneEnBaseOuEchoue)
{
    connecter(MethodeOperation::baseDonnees);
    produitPartout();
    base().executer(QStringLiteral("UPDATE ps_product_shop SET active = 1, visibility = 'both' WHERE id_product = 7"));
    struct Cas {
        QString champ;
        QString valeur;
        QString colonne; // of ps_product_shop; empty: the entry must fail
        QString attendue;
    };
    const QList<Cas> cas{{QStringLiteral("actif"), QStringLiteral("0"), QStringLiteral("active"), QStringLiteral("0")},
                         {QStringLiteral("visibleCatalogue"), QStringLiteral("none"), QStringLiteral("visibility"),
                          QStringLiteral("none")},
                         {QStringLiteral("inconnu"), QStringLiteral("x"), QString(), QString()}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.champ.toStdString());
        attendre(service->modifierProduitParChamp(c.champ, 7, c.valeur));
        const JournalModification envoyee = attendreFinEntree();
        if (c.colonne.isEmpty()) {
            EXPECT_EQ(envoyee.statut, StatutSynchronisation::echec);
            EXPECT_EQ(envoyee.messageErreur, traduire(QStringLiteral("erreurs.champ_produit_non_modifiable_bdd"),
                                                      {{QStringLiteral("champ"), c.champ}}));
            continue;
        }
        EXPECT_EQ(envoyee.statut, StatutSynchronisation::synchronise) << envoyee.messageErreur.value_or(QString()).toStdString();
        EXPECT_EQ(base().lire(QStringLiteral("SELECT %1 FROM ps_product_shop WHERE id_product = 7 AND id_shop = 1").arg(c.colonne))
                      .value(0).valeur(c.colonne).toString(),
                  c.attendue);
    }
}

TEST_F(ProduitsQueueTest, EchecsDeLEnvoi)
{
    connecter(MethodeOperation::api);
    produitPartout();

    // A stock value that is no number: refused before anything is written or journalled, and
    // an entry holding one (recorded before this check existed) fails without writing stock 0.
    EXPECT_THROW(attendre(service->modifierProduitParChamp(QStringLiteral("quantity"), 7, QStringLiteral("douze"))),
                 ValidationException);
    EXPECT_TRUE(journal().isEmpty());
    ASSERT_TRUE(attendre(workerProduits->lireProduitParId(7)).has_value());
    JournalModification ancienne;
    ancienne.typeEntite = TypeEntite::produit;
    ancienne.idEntite = 7;
    ancienne.champModifie = QStringLiteral("quantity");
    ancienne.nouvelleValeur = QStringLiteral("douze");
    ancienne.dateModification = DateHeure::maintenant();
    ancienne.serveur = QStringLiteral("Boutique A");
    attendre(workerJournal->sauvegarderModification(ancienne));
    boutique.viderRequetes();
    queue->traiterModificationsEnAttenteMaintenant();
    const JournalModification quantite = attendreFinEntree();
    EXPECT_EQ(quantite.statut, StatutSynchronisation::echec);
    EXPECT_THAT(quantite.messageErreur.value_or(QString()).toStdString(), ::testing::HasSubstr("douze"));
    EXPECT_TRUE(boutique.requetes(QStringLiteral("/api/stock_availables")).isEmpty());

    // A shop removal through the web service is refused before anything is written.
    const qsizetype entrees = journal().size();
    EXPECT_THROW(attendre(service->modifierProduitParChamp(QStringLiteral("shopIds"), 7, QStringLiteral("2"))),
                 LimitationApiException);
    EXPECT_EQ(journal().size(), entrees);
    EXPECT_EQ(attendre(workerProduits->lireProduitParId(7))->shopIds, QList<qint64>{1});

    // A stopped shop: the entry holds the connection error and the server is in error.
    boutique.arreter();
    attendre(service->modifierProduitParChamp(QStringLiteral("price"), 7, QStringLiteral("12")));
    const JournalModification coupee = attendreFinEntree();
    EXPECT_EQ(coupee.statut, StatutSynchronisation::echec);
    EXPECT_EQ(coupee.messageErreur, traduire(QStringLiteral("erreurs.erreur_connexion_serveur")));
    // The server's state is written after the entry's failure: wait for it.
    QElapsedTimer chrono;
    chrono.start();
    while (env.lu(QStringLiteral("srv-a")).etatConnexion != EtatConnexion::erreurConnexion && chrono.elapsed() < 5000)
        patienter(std::chrono::milliseconds(20));
    EXPECT_EQ(env.lu(QStringLiteral("srv-a")).etatConnexion, EtatConnexion::erreurConnexion);
}

// A shop that cannot be reached: the first failed connection ends the pass; the entries not
// tried keep their state and attempt count, and no pass follows at once.
TEST_F(ProduitsQueueTest, UneConnexionEchoueeArreteLaPasse)
{
    connecter(MethodeOperation::api);
    for (const qint64 id : {7, 8, 9})
        produitPartout(id);
    boutique.arreter();
    for (const qint64 id : {7, 8, 9}) {
        JournalModification e;
        e.typeEntite = TypeEntite::produit;
        e.idEntite = id;
        e.champModifie = QStringLiteral("price");
        e.nouvelleValeur = QStringLiteral("12");
        e.dateModification = DateHeure::maintenant();
        e.serveur = QStringLiteral("Boutique A");
        attendre(workerJournal->sauvegarderModification(e));
        patienter(std::chrono::milliseconds(5));
    }
    queue->traiterModificationsEnAttenteMaintenant();
    const JournalModification tentee = attendreFinEntree();
    EXPECT_EQ(tentee.idEntite, 9); // newest first
    EXPECT_EQ(tentee.statut, StatutSynchronisation::echec);
    patienter(std::chrono::milliseconds(800));
    for (const JournalModification& e : journal()) {
        SCOPED_TRACE(e.idEntite);
        EXPECT_EQ(e.nombreTentatives, e.idEntite == 9 ? 1 : 0);
        EXPECT_EQ(e.statut, e.idEntite == 9 ? StatutSynchronisation::echec : StatutSynchronisation::enAttente);
    }
}

TEST_F(ProduitsQueueTest, PendantUnEnvoiLent)
{
    connecter(MethodeOperation::api);
    produitPartout(7);
    produitPartout(8);
    attendre(service->modifierProduitParChamp(QStringLiteral("price"), 8, QStringLiteral("15")));
    attendre(service->modifierProduitParChamp(QStringLiteral("price"), 7, QStringLiteral("12")));
    const QList<JournalModification> entrees = journal();
    const qint64 id7 = *entrees.at(0).id;
    const qint64 id8 = *entrees.at(1).id;
    boutique.viderRequetes();
    // Wait for the pass to be sending product 7, newest first.
    retenirPutsEtAttendreEnvoi(7);
    ASSERT_EQ(attendre(workerJournal->lireModificationParId(id7))->statut, StatutSynchronisation::enCours);

    // Cancelled while the pass holds it: never sent. A retry of the entity in flight: skipped.
    EXPECT_EQ(attendre(queue->annulerModification(id8)), IssueAnnulation::annulee);
    EXPECT_FALSE(attendre(queue->retryModification(id7))); // being sent: not retryable
    patienter(std::chrono::milliseconds(1500));
    EXPECT_EQ(attendre(workerJournal->lireModificationParId(id7))->statut, StatutSynchronisation::synchronise);
    EXPECT_EQ(attendre(workerJournal->lireModificationParId(id8))->statut, StatutSynchronisation::annule);
    EXPECT_EQ(putsProduit(7).size(), 1);
    EXPECT_TRUE(putsProduit(8).isEmpty());

    // A refusal with HTTP 400 keeps its text and is never sent again.
    boutique.programmer(ReponseProgrammee{
        .condition = [](const RequeteRecue& r) { return r.methode == QLatin1String("PUT"); },
        .statut = 400,
        .corps = QByteArrayLiteral("<prestashop><errors><error><code>41</code><message>Invalid price</message></error></errors></prestashop>"),
        .fois = ReponseProgrammee::toujours});
    attendre(service->modifierProduitParChamp(QStringLiteral("price"), 7, QStringLiteral("13")));
    const JournalModification refusee = attendreFinEntree();
    EXPECT_EQ(refusee.statut, StatutSynchronisation::echec);
    EXPECT_TRUE(refusee.estErreur400()) << refusee.messageErreur.value_or(QString()).toStdString();
    EXPECT_FALSE(attendre(queue->retryModification(*refusee.id)));
}

// In a pass over several products, each one's read in the shop is made while the one before is
// sent: still one read a product, and every PUT completed with what the shop holds.
TEST_F(ProduitsQueueTest, UnePasseLitChaqueProduitUneSeuleFoisDansLaBoutique)
{
    connecter(MethodeOperation::api);
    for (const qint64 id : {7, 8, 9})
        produitLocalEtBoutique(id);
    boutique.viderRequetes();
    // 7's PUT is held: the changes of 8 and 9 wait for the next pass, which takes both.
    attendre(service->modifierProduitParChamp(QStringLiteral("price"), 7, QStringLiteral("17")));
    retenirPutsEtAttendreEnvoi(7);
    attendre(service->modifierProduitParChamp(QStringLiteral("price"), 8, QStringLiteral("18")));
    attendre(service->modifierProduitParChamp(QStringLiteral("price"), 9, QStringLiteral("19")));
    // 8, sent after 9, was read while 9 was sent: held in the shop, it is marked as being sent,
    // with its attempt counted, as an entry read at its attempt's start is.
    boutique.programmer(ReponseProgrammee{
        .condition = [](const RequeteRecue& r) {
            return r.methode == QLatin1String("PUT") && r.chemin.endsWith(QLatin1String("/products/8"));
        },
        .delai = std::chrono::milliseconds(600)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !putsProduit(8).isEmpty(); }, 8000));
    const QList<JournalModification> pendant = journal();
    const auto huit = std::ranges::find_if(pendant, [](const JournalModification& e) { return e.idEntite == 8; });
    ASSERT_NE(huit, pendant.end());
    EXPECT_EQ(huit->statut, StatutSynchronisation::enCours);
    EXPECT_EQ(huit->nombreTentatives, 1);
    EXPECT_TRUE(huit->dateDerniereTentative.has_value());

    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QList<JournalModification> entrees = journal();
        return std::ranges::all_of(entrees, [](const JournalModification& e) {
            return e.statut == StatutSynchronisation::synchronise;
        });
    }, 8000));
    for (const qint64 id : {7, 8, 9}) {
        SCOPED_TRACE(id);
        const QList<RequeteRecue> requetes = boutique.requetes(QStringLiteral("/api/products/") + QString::number(id));
        EXPECT_EQ(std::ranges::count_if(requetes, [](const RequeteRecue& r) { return r.methode == QLatin1String("GET"); }),
                  1);
        EXPECT_EQ(putsProduit(id).size(), 1);
        const auto* produit = boutique.element(QStringLiteral("products"), id);
        ASSERT_TRUE(produit);
        EXPECT_EQ(produit->champs.valeur("price").toString().toDouble(), 10.0 + id);
        EXPECT_EQ(produit->champs.valeur("visibility").toString(), QStringLiteral("both"));
        EXPECT_EQ(produit->champs.valeur("condition").toString(), QStringLiteral("new"));
    }
}

// The pass reads the next product while it sends the current one. A change of that next
// product recorded in between must leave with it: the read made before is not used.
TEST_F(ProduitsQueueTest, UnChangementEnregistrePendantLEnvoiPrecedentPartAvecLeProduitSuivant)
{
    connecter(MethodeOperation::api);
    produitLocalEtBoutique(7);
    produitLocalEtBoutique(8, QStringLiteral("Bol"));
    attendre(service->modifierProduitParChamp(QStringLiteral("price"), 8, QStringLiteral("15")));
    attendre(service->modifierProduitParChamp(QStringLiteral("price"), 7, QStringLiteral("12")));
    boutique.viderRequetes();
    // Product 7 first, newest first: product 8 is read while 7's PUT is held.
    retenirPutsEtAttendreEnvoi(7);
    attendre(service->modifierProduitParChamp(QStringLiteral("reference"), 8, QStringLiteral("REF-BOL")));

    const JournalModification derniere = attendreFinEntree();
    EXPECT_EQ(derniere.statut, StatutSynchronisation::synchronise);
    const auto* bol = boutique.element(QStringLiteral("products"), 8);
    ASSERT_TRUE(bol);
    EXPECT_EQ(bol->champs.valeur("reference").toString(), QStringLiteral("REF-BOL"));
    EXPECT_EQ(bol->champs.valeur("price").toString().toDouble(), 15.0);
    for (const JournalModification& e : journal())
        EXPECT_EQ(e.statut, StatutSynchronisation::synchronise) << e.champModifie.toStdString();
}

// A change recorded after the pass read the journal for a product, before its row is read for
// the send, leaves with that send: it is closed with it, never sent a second time. The reads
// made ahead for product 8 are stale (the journal gained an entry once 7's PUT had reached the
// shop, which holds its answer), so 8's row is read once its entries are listed; the change
// lands in between.
TEST_F(ProduitsQueueTest, UnChangementEnregistreEntreLaLectureDuJournalEtCelleDeLaLigneEstRegleAvecLEnvoi)
{
    connecter(MethodeOperation::api);
    produitLocalEtBoutique(7);
    produitLocalEtBoutique(8, QStringLiteral("Bol"));
    produitLocalEtBoutique(9, QStringLiteral("Pot"));
    attendre(service->modifierProduitParChamp(QStringLiteral("price"), 8, QStringLiteral("15")));
    attendre(service->modifierProduitParChamp(QStringLiteral("price"), 7, QStringLiteral("12")));
    const JournalModification prix8 = journal().at(1);
    ASSERT_EQ(prix8.idEntite, 8);
    boutique.viderRequetes();
    retenirProchainPut();

    // Recorded as an edit is: the local write and its entry in one transaction.
    const auto enregistrer = [this, prix8](qint64 idProduit, const QString& champ, const QString& valeur) {
        JournalModification e = prix8;
        e.id.reset();
        e.idEntite = idProduit;
        e.champModifie = champ;
        e.ancienneValeur.reset();
        e.nouvelleValeur = valeur;
        e.dateModification = DateHeure::maintenant();
        const std::function<QCoro::Task<>()> ecriture = [this, idProduit, champ, valeur]() -> QCoro::Task<> {
            co_await workerProduits->modifierChampProduit(idProduit, champ, QVariant(valeur));
        };
        return workerJournal->sauvegarderModificationAvecEcriture(e, ecriture);
    };
    std::vector<QCoro::Task<>> enregistrements;
    const QMetaObject::Connection lien =
        QObject::connect(env.debug.get(), &ServiceDebug::nouveauMessage, [&](const MessageDebug& m) {
            if (m.message.startsWith(QStringLiteral("🔄 Sync produit #8")) && enregistrements.size() == 1)
                enregistrements.push_back(enregistrer(8, QStringLiteral("reference"), QStringLiteral("REF-BOL")));
        });
    QElapsedTimer chrono;
    chrono.start();
    while (putsProduit(7).isEmpty() && chrono.elapsed() < 5000)
        patienter(std::chrono::milliseconds(5));
    patienter(std::chrono::milliseconds(50));
    ASSERT_TRUE(putsProduit(8).isEmpty());
    enregistrements.push_back(enregistrer(9, QStringLiteral("reference"), QStringLiteral("REF-POT")));
    while (putsProduit(8).isEmpty() && chrono.elapsed() < 5000)
        patienter(std::chrono::milliseconds(20));
    patienter(std::chrono::milliseconds(300));
    QObject::disconnect(lien);
    for (QCoro::Task<>& t : enregistrements)
        attendre(std::move(t));
    ASSERT_EQ(enregistrements.size(), 2u);

    ASSERT_EQ(putsProduit(8).size(), 1);
    const auto* bol = boutique.element(QStringLiteral("products"), 8);
    ASSERT_TRUE(bol);
    EXPECT_EQ(bol->champs.valeur("reference").toString(), QStringLiteral("REF-BOL"));
    EXPECT_EQ(bol->champs.valeur("price").toString().toDouble(), 15.0);
    for (const JournalModification& e : journal()) {
        if (e.idEntite == 8)
            EXPECT_EQ(e.statut, StatutSynchronisation::synchronise) << e.champModifie.toStdString();
    }

    // The next pass sends product 9's change, and nothing of product 8 again.
    queue->traiterModificationsEnAttenteMaintenant();
    chrono.restart();
    while (putsProduit(9).isEmpty() && chrono.elapsed() < 5000)
        patienter(std::chrono::milliseconds(20));
    patienter(std::chrono::milliseconds(300));
    EXPECT_EQ(putsProduit(9).size(), 1);
    EXPECT_EQ(putsProduit(8).size(), 1);
}

TEST_F(ProduitsQueueTest, UneFileLacheePendantUnEnvoiVitJusquALaFinDeSaPasse)
{
    connecter(MethodeOperation::api);
    produitPartout(7);
    attendre(service->modifierProduitParChamp(QStringLiteral("price"), 7, QStringLiteral("12")));
    const qint64 id = *journal().at(0).id;
    retenirPutsEtAttendreEnvoi(7);
    ASSERT_EQ(putsProduit(7).size(), 1);

    // Its owners let it go while the shop holds the answer, as a closing program does.
    const QPointer<GestionnaireQueueModifications> file(queue.get());
    queue->dispose();
    LocalisateurServices::instance().desenregistrer<GestionnaireQueueModifications>();
    queue.reset();
    EXPECT_FALSE(file.isNull());

    // The pass ends its attempt on live objects, records it, and only then frees the queue.
    QElapsedTimer chrono;
    chrono.start();
    while (!file.isNull() && chrono.elapsed() < 5000)
        patienter(std::chrono::milliseconds(20));
    EXPECT_TRUE(file.isNull());
    EXPECT_EQ(attendre(workerJournal->lireModificationParId(id))->statut, StatutSynchronisation::synchronise);
    EXPECT_DOUBLE_EQ(prixDouble().toDouble(), 12.0);
}

// A job that holds the database thread until it is let go: everything posted after it waits.
struct BarriereBaseQueue {
    std::shared_ptr<std::atomic<bool>> atteinte = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<QSemaphore> liberation = std::make_shared<QSemaphore>(0);
};

QCoro::Task<> tenirBaseQueue(std::shared_ptr<BaseSqlite> base, BarriereBaseQueue barriere)
{
    const std::function<QVariant(ConnexionSqlite&)> attente = [barriere](ConnexionSqlite&) {
        barriere.atteinte->store(true);
        barriere.liberation->acquire();
        return QVariant();
    };
    static_cast<void>(co_await base->sansTransaction(attente));
}

BarriereBaseQueue poserBarriereQueue(const std::shared_ptr<BaseSqlite>& base)
{
    BarriereBaseQueue barriere;
    demarrerDetache(tenirBaseQueue(base, barriere));
    QElapsedTimer chrono;
    chrono.start();
    while (!barriere.atteinte->load() && chrono.elapsed() < 5000)
        QThread::usleep(50);
    EXPECT_TRUE(barriere.atteinte->load());
    return barriere;
}

// Runs what `demarrer` starts one database round trip at a time, until `fini`: each step lets
// the jobs posted so far run, then resumes on this thread whatever they answered, which posts
// the next ones. The interleaving of two sides is then the same on every run, however loaded
// the machine.
void avancerParAllersRetoursQueue(const std::shared_ptr<BaseSqlite>& base, const std::function<void()>& demarrer,
                                  const std::function<bool()>& fini)
{
    BarriereBaseQueue tenue = poserBarriereQueue(base);
    demarrer();
    for (int pas = 0; pas < 1000 && !fini(); ++pas) {
        BarriereBaseQueue suivante;
        demarrerDetache(tenirBaseQueue(base, suivante));
        tenue.liberation->release();
        QElapsedTimer chrono;
        chrono.start();
        while (!suivante.atteinte->load() && chrono.elapsed() < 5000)
            QThread::usleep(50);
        QCoreApplication::processEvents();
        tenue = suivante;
    }
    tenue.liberation->release();
}

QCoro::Task<> reappliquerApresAllersRetoursQueue(std::shared_ptr<ServiceProduits> service,
                                                 std::shared_ptr<BaseSqlite> base, int allersRetours,
                                                 std::shared_ptr<bool> fini)
{
    for (int i = 0; i < allersRetours; ++i)
        static_cast<void>(co_await base->requete(QStringLiteral("SELECT 1")));
    const std::optional<QList<qint64>> ids = QList<qint64>{7};
    co_await service->reappliquerModificationsEnAttente(ids);
    *fini = true;
}

QCoro::Task<> modifierChampQueue(std::shared_ptr<ServiceProduits> service, QString champ, QString valeur,
                                 std::optional<qint64> idLangue, std::shared_ptr<bool> fini)
{
    co_await service->modifierProduitParChamp(champ, 7, valeur, std::nullopt, std::nullopt, idLangue);
    *fini = true;
}

// The user's change of a field whose older value is being sent, recorded while the values
// still waiting are laid again over the product (as a send or a read from the shop does): the
// re-application starts one more database round trip later each time, so that one of them
// reads the journal between the change's local write and its entry. The older value never
// ends over the newer one, a price or a text alike.
TEST_F(ProduitsQueueTest, UnChangementEnregistrePendantUneReapplicationResteSurLaLigne)
{
    connecter(MethodeOperation::api);
    produitPartout();
    // Only this test's two sides write: no pass of the queue.
    queue->dispose();
    const auto base = env.worker->database();
    struct Cas {
        QString champ;
        std::optional<qint64> idLangue;
        QString ancienne;
        QString nouvelle;
        QString lecture; // the local value, as "valeur"
    };
    const QList<Cas> cas{
        {QStringLiteral("price"), std::nullopt, QStringLiteral("30"), QStringLiteral("10"),
         QStringLiteral("SELECT price AS valeur FROM ps_product WHERE id_product = 7")},
        {QStringLiteral("name"), 1, QStringLiteral("Bol"), QStringLiteral("Mug"),
         QStringLiteral("SELECT name AS valeur FROM ps_product_lang WHERE id_product = 7 AND id_lang = 1 AND id_shop = 1")}};
    for (const Cas& c : cas) {
        for (int decalage = 0; decalage <= 16; ++decalage) {
            const std::string contexte = c.champ.toStdString() + " +" + std::to_string(decalage);
            attendre(workerJournal->viderTout());
            attendre(service->modifierProduitParChamp(c.champ, 7, c.ancienne, std::nullopt, std::nullopt, c.idLangue));
            const qint64 envoyee = *journal().first().id;
            // Being sent: the newer change is an entry beside it.
            const WorkerJournalSqlite::DebutTentative debut{DateHeure::maintenant(), 1};
            ASSERT_TRUE(attendre(workerJournal->lireModificationEtEnAttenteEntite(envoyee, debut)).commencee) << contexte;

            auto modifiee = std::make_shared<bool>(false);
            auto reappliquee = std::make_shared<bool>(false);
            const std::function<void()> demarrer = [&] {
                demarrerDetache(modifierChampQueue(service, c.champ, c.nouvelle, c.idLangue, modifiee));
                demarrerDetache(reappliquerApresAllersRetoursQueue(service, base, decalage, reappliquee));
            };
            avancerParAllersRetoursQueue(base, demarrer, [&] { return *modifiee && *reappliquee; });
            ASSERT_TRUE(QTest::qWaitFor([&] { return *modifiee && *reappliquee; }, 5000)) << contexte;

            const QList<Ligne> ligne = attendre(base->requete(c.lecture));
            ASSERT_EQ(ligne.size(), 1) << contexte;
            EXPECT_EQ(ligne.first().valeur("valeur").toString(), c.nouvelle) << contexte;
        }
    }
}

TEST_F(ProduitsQueueTest, EcrituresLocalesDesChampsDeDeclinaisonEtDeLangue)
{
    connecter(MethodeOperation::api);
    Produit p;
    p.idProduit = 7;
    p.nom = QStringLiteral("Tasse");
    p.shopIds = {1};
    DeclinaisonProduit d;
    d.idDeclinaison = 7;
    d.idProduit = 7;
    d.poids = 0.25;
    p.declinaisons = {d};
    attendre(workerProduits->sauvegarderProduits({p}));
    const auto base = env.worker->database();
    const auto lireDeclinaison = [&] {
        return attendre(base->requete(QStringLiteral("SELECT * FROM ps_product_attribute WHERE id_product_attribute = 7")));
    };

    attendre(service->modifierEntiteLocalement(p, QStringLiteral("declinaison_poids"), QStringLiteral("0.75"), std::nullopt, 7));
    EXPECT_DOUBLE_EQ(lireDeclinaison().first().valeur("weight").toDouble(), 0.75);
    const QList<Ligne> avant = lireDeclinaison();
    attendre(service->modifierEntiteLocalement(p, QStringLiteral("declinaison_inconnu"), QStringLiteral("9"), std::nullopt, 7));
    EXPECT_EQ(lireDeclinaison(), avant);

    struct Cas {
        std::optional<int> selection;
        qint64 shopEcrit;
    };
    for (const Cas& c : QList<Cas>{{3, 3}, {std::nullopt, 1}, {0, 0}}) {
        env.configuration->idBoutiqueSelectionnee = c.selection;
        const QString titre = QStringLiteral("Titre ") + QString::number(c.shopEcrit);
        attendre(service->modifierEntiteLocalement(p, QStringLiteral("metaTitre"), titre, 2));
        const QVariantList cles{c.shopEcrit};
        const QList<Ligne> lignes = attendre(base->requete(
            QStringLiteral("SELECT meta_title FROM ps_product_lang WHERE id_product = 7 AND id_lang = 2 AND id_shop = ?"), cles));
        ASSERT_EQ(lignes.size(), 1) << c.shopEcrit;
        EXPECT_EQ(lignes.first().valeur("meta_title").toString(), titre);
    }
}

TEST_F(ProduitsQueueTest, UneEntreeSansAncienneValeurNEstPasAnnulee)
{
    connecter(MethodeOperation::api);
    produitPartout();
    for (const std::optional<QString>& ancienne : {std::optional<QString>(), std::optional<QString>(QString())}) {
        JournalModification e;
        e.typeEntite = TypeEntite::produit;
        e.idEntite = 7;
        e.champModifie = QStringLiteral("reference");
        e.ancienneValeur = ancienne;
        e.nouvelleValeur = QStringLiteral("REF-2");
        e.dateModification = DateHeure::maintenant();
        e.serveur = QStringLiteral("Boutique A");
        e.statut = StatutSynchronisation::synchronise;
        attendre(workerJournal->sauvegarderModification(e));
        const qint64 id = *journal().first().id;
        env.debug->viderMessages();
        EXPECT_FALSE(attendre(queue->rollbackModification(id)));
        EXPECT_EQ(attendre(workerJournal->lireModificationParId(id))->statut, StatutSynchronisation::synchronise);
        EXPECT_THAT(env.journal(NiveauDebug::avertissement),
                    ::testing::Contains(traduire(QStringLiteral("rollback.echec_restauration"))));
    }
    EXPECT_EQ(journal().size(), 2); // nothing new journalled
}

TEST_F(ProduitsQueueTest, ModificationSansServeurOuEcritureLocaleEnEchec)
{
    // No current server: no queue would ever send the entry, so the edit is refused before
    // anything is written.
    produitPartout();
    QString refus;
    try {
        attendre(service->modifierProduitParChamp(QStringLiteral("reference"), 7, QStringLiteral("R-9")));
    } catch (const ErreurSimple& erreur) {
        refus = texteErreur(erreur);
    }
    EXPECT_EQ(refus, traduire(QStringLiteral("erreurs.modification_sans_serveur_actuel")));
    const QList<qint64> categories{2, 3};
    EXPECT_THROW(attendre(service->modifierCategoriesProduit(3, 7, categories)), ErreurSimple);
    EXPECT_TRUE(journal().isEmpty());
    const Produit inchange = *attendre(workerProduits->lireProduitParId(7));
    EXPECT_EQ(inchange.reference, std::nullopt);
    EXPECT_EQ(inchange.idCategorieDefaut, 2);
    EXPECT_EQ(inchange.idCategories, QList<qint64>{2});

    // A current server that cannot be reached: written and journalled under its name, no pass, false.
    Serveur injoignable = profil(QStringLiteral("srv-a"), QStringLiteral("Boutique A"));
    const quint16 port = portFerme();
    injoignable.portMysql = port;
    injoignable.urlApi = QStringLiteral("http://127.0.0.1:%1/api/").arg(port);
    env.enregistrer(injoignable, true);
    attendre(env.worker->mettreAJourEtatConnexionServeur(injoignable.identifiant, EtatConnexion::deconnecte));
    EXPECT_FALSE(attendre(service->modifierProduitParChamp(QStringLiteral("reference"), 7, QStringLiteral("R-9"))));
    patienter(std::chrono::milliseconds(450));
    ASSERT_EQ(journal().size(), 1);
    EXPECT_EQ(journal().first().statut, StatutSynchronisation::enAttente);
    EXPECT_EQ(journal().first().serveur, QStringLiteral("Boutique A"));
    EXPECT_EQ(attendre(workerProduits->lireProduitParId(7))->reference, QStringLiteral("R-9"));

    // A local write that fails journals nothing; a brand's extra parameter is no combination.
    const HelperService::EcritureLocale echoue = []() -> QCoro::Task<> {
        throw ErreurSimple(QStringLiteral("disque plein"));
        co_return;
    };
    EXPECT_THROW(attendre(HelperService::modifierAvecSynchronisation(QStringLiteral("name"), 3, echoue, QStringLiteral("M"),
                                                                     QStringLiteral("N"), TypeEntite::marque,
                                                                     TypeOperation::modifierMarque)),
                 ErreurSimple);
    EXPECT_EQ(journal().size(), 1);
    const HelperService::EcritureLocale rien = []() -> QCoro::Task<> { co_return; };
    attendre(HelperService::modifierAvecSynchronisation(QStringLiteral("name"), 3, rien, QStringLiteral("M"),
                                                        QStringLiteral("N"), TypeEntite::marque,
                                                        TypeOperation::modifierMarque, std::nullopt, 1, 9));
    EXPECT_EQ(journal().first().idDeclinaison, std::nullopt);
}

// The local write and its journal entry are one transaction: when the entry cannot be
// stored, the local value goes back too (a change written without its entry is never sent).
TEST_F(ProduitsQueueTest, UneEntreeDeJournalImpossibleAnnuleLEcritureLocale)
{
    connecter(MethodeOperation::api);
    produitPartout();
    const std::shared_ptr<BaseSqlite> base = env.worker->database();
    attendre(base->executer(QStringLiteral("CREATE TRIGGER journal_plein BEFORE INSERT ON journal_modifications "
                                           "BEGIN SELECT RAISE(ABORT, 'journal plein'); END")));
    for (const QString& champ : {QStringLiteral("reference"), QStringLiteral("price")}) {
        SCOPED_TRACE(champ.toStdString());
        EXPECT_THROW(attendre(service->modifierProduitParChamp(champ, 7, QStringLiteral("42"))), ErreurSimple);
        const Produit local = *attendre(workerProduits->lireProduitParId(7));
        EXPECT_EQ(local.reference, std::nullopt);
        EXPECT_DOUBLE_EQ(local.prix, 10);
    }
    EXPECT_TRUE(journal().isEmpty());

    // Once the journal takes entries again, both are written.
    attendre(base->executer(QStringLiteral("DROP TRIGGER journal_plein")));
    attendre(service->modifierProduitParChamp(QStringLiteral("reference"), 7, QStringLiteral("R-42")));
    EXPECT_EQ(attendre(workerProduits->lireProduitParId(7))->reference, QStringLiteral("R-42"));
    ASSERT_FALSE(journal().isEmpty());
    EXPECT_EQ(journal().first().nouvelleValeur, QStringLiteral("R-42"));
}

TEST_F(ProduitsQueueTest, LaRelectureGardeLesValeursLocalesEtPrendLesDeclinaisonsDeLaBoutique)
{
    connecter(MethodeOperation::api);
    Produit local;
    local.idProduit = 8;
    local.nom = QStringLiteral("Bol");
    local.prix = 19.9; // changed here, not sent yet
    local.shopIds = {1};
    attendre(workerProduits->sauvegarderProduits({local}));
    bolAvecDeclinaisonDansBoutique();
    for (const auto& [id, declinaison, quantite] : {std::tuple{1, 0, 4}, std::tuple{2, 11, 6}})
        boutique.ajouterElement(QStringLiteral("stock_availables"),
                                Ligne{{"id", id}, {"id_product", 8}, {"id_product_attribute", declinaison}, {"id_shop", 1},
                                      {"id_shop_group", 0}, {"quantity", quantite}, {"depends_on_stock", "0"},
                                      {"out_of_stock", 2}});

    const std::optional<Produit> relu = attendre(service->obtenirProduitParIdAvecSync(8));
    ASSERT_TRUE(relu);
    EXPECT_DOUBLE_EQ(relu->prix, 19.9);
    ASSERT_EQ(relu->declinaisons.size(), 1);
    EXPECT_EQ(relu->declinaisons.first().idDeclinaison, 11);

    // A shop that cannot be reached: the local copy as it is.
    boutique.arreter();
    EXPECT_DOUBLE_EQ(attendre(service->obtenirProduitParIdAvecSync(8))->prix, 19.9);
}

QCoro::Task<> lireProduitDistantQueue(std::shared_ptr<ServiceProduits> service, qint64 id, std::shared_ptr<bool> fini)
{
    static_cast<void>(co_await service->obtenirProduitParIdAvecSync(id));
    *fini = true;
}

// A combination's field changed again while its older value is being sent, with a read of the
// catalogue running (the newer change waits for it before its own send): once the shop has
// taken the older value, the local row still shows the newer one.
TEST_F(ProduitsQueueTest, UneDeclinaisonEnvoyeeGardeLaValeurPlusRecenteSurLaLigne)
{
    connecter(MethodeOperation::api);
    Produit local;
    local.idProduit = 8;
    local.nom = QStringLiteral("Bol");
    local.shopIds = {1};
    attendre(workerProduits->sauvegarderProduits({local}));
    bolAvecDeclinaisonDansBoutique();
    ASSERT_TRUE(attendre(service->obtenirProduitParIdAvecSync(8)));
    const auto base = env.worker->database();
    const auto referenceLocale = [&] {
        return attendre(base->requete(QStringLiteral("SELECT reference FROM ps_product_attribute WHERE id_product_attribute = 11")))
            .value(0)
            .valeur("reference")
            .toString();
    };
    ASSERT_EQ(referenceLocale(), QStringLiteral("REF-11"));

    const auto putDeclinaison = [](const RequeteRecue& r) {
        return r.methode == QLatin1String("PUT") && r.chemin == QLatin1String("/api/combinations/11");
    };
    boutique.programmer(ReponseProgrammee{.condition = putDeclinaison, .delai = std::chrono::milliseconds(800)});
    attendre(service->modifierProduitParChamp(QStringLiteral("declinaison_reference"), 8, QStringLiteral("REF-A"),
                                              std::nullopt, 11));
    const qint64 envoyee = *journal().first().id;
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::ranges::any_of(boutique.requetes(), putDeclinaison); }, 5000));

    // A read of the catalogue that the shop holds a while; then the newer value.
    boutique.programmer(ReponseProgrammee{
        .condition = [](const RequeteRecue& r) { return r.chemin == QLatin1String("/api/products") && r.parametre("filter[id]") == QLatin1String("[9]"); },
        .delai = std::chrono::milliseconds(3000)});
    auto lu = std::make_shared<bool>(false);
    demarrerDetache(lireProduitDistantQueue(service, 9, lu));
    attendre(service->modifierProduitParChamp(QStringLiteral("declinaison_reference"), 8, QStringLiteral("REF-B"),
                                              std::nullopt, 11));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return attendre(workerJournal->lireModificationParId(envoyee))->statut == StatutSynchronisation::synchronise; },
        5000));
    EXPECT_FALSE(*lu);
    EXPECT_EQ(referenceLocale(), QStringLiteral("REF-B"));

    // Once the read is over, the newer value reaches the shop too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return *lu; }, 8000));
    const JournalModification derniere = attendreFinEntree();
    EXPECT_EQ(derniere.statut, StatutSynchronisation::synchronise) << derniere.messageErreur.value_or(QString()).toStdString();
    EXPECT_EQ(boutique.element(QStringLiteral("combinations"), 11)->champs.valeur("reference").toString(), QStringLiteral("REF-B"));
    EXPECT_EQ(referenceLocale(), QStringLiteral("REF-B"));
}

QCoro::Task<> changerBoutiqueQueue(std::function<QCoro::Task<>()> changement, std::shared_ptr<bool> fini)
{
    co_await changement();
    *fini = true;
}

// A combination added or deleted, or an image sent, then the product read back from the shop:
// the shop answers that read as it stood before a change typed meanwhile reached it (of another
// combination, of the product's price). Once all is done, the local row and the shop both hold
// the typed value.
TEST_F(ProduitsQueueTest, LaRelectureApresUnChangementDansLaBoutiqueGardeLaValeurTapee)
{
    QTemporaryDir dossier;
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString fichier = dossier.filePath(QStringLiteral("bol.png"));
    ASSERT_TRUE(image.save(fichier, "PNG"));

    connecter(MethodeOperation::api);
    Produit local;
    local.idProduit = 8;
    local.nom = QStringLiteral("Bol");
    local.shopIds = {1};
    attendre(workerProduits->sauvegarderProduits({local}));
    bolAvecDeclinaisonDansBoutique();
    // A second combination, the one the deletion takes.
    boutique.ajouterElement(QStringLiteral("combinations"),
                            Ligne{{"id", 12}, {"id_product", 8}, {"reference", "REF-12"}, {"price", "0.000000"},
                                  {"minimal_quantity", 1}, {"default_on", "0"},
                                  {"associations", QVariant::fromValue(Ligne{{"product_option_values", QVariantList{}}})}});
    boutique.ajouterAssociation(QStringLiteral("products"), 8, QStringLiteral("combinations"),
                                QVariant::fromValue(Ligne{{"id", 12}}));
    const auto base = env.worker->database();
    const auto local11 = [&](const char* colonne) {
        return attendre(base->requete(QStringLiteral("SELECT %1 AS v FROM ps_product_attribute WHERE id_product_attribute = 11")
                                          .arg(QLatin1String(colonne))))
            .value(0)
            .valeur("v")
            .toString();
    };
    const auto localProduit = [&](const char* colonne) {
        return attendre(base->requete(QStringLiteral("SELECT %1 AS v FROM ps_product WHERE id_product = 8").arg(QLatin1String(colonne))))
            .value(0)
            .valeur("v")
            .toString();
    };

    struct Cas {
        const char* nom;
        std::function<QCoro::Task<>(ServiceProduits&)> changement;
        QString cheminChange; // the shop's write of the change
        QString cheminRelu;   // the read held
        QString champ;
        std::optional<qint64> idDeclinaison;
        QString valeur;
        std::function<QString()> valeurLocale;
        std::function<QString()> valeurBoutique;
    };
    const auto reference11Boutique = [this] {
        return boutique.element(QStringLiteral("combinations"), 11)->champs.valeur("reference").toString();
    };
    const QList<Cas> cas{
        {"ajout de declinaison",
         [](ServiceProduits& s) { return s.ajouterDeclinaison(QList<AttributProduit>{AttributProduit{.idAttribut = 3}}, 8); },
         QStringLiteral("/api/combinations"), QStringLiteral("/api/combinations"), QStringLiteral("declinaison_reference"), 11,
         QStringLiteral("REF-A"), [&] { return local11("reference"); }, reference11Boutique},
        {"suppression de declinaison", [](ServiceProduits& s) { return s.supprimerDeclinaison(12, 8); },
         QStringLiteral("/api/combinations"), QStringLiteral("/api/combinations"), QStringLiteral("declinaison_reference"), 11,
         QStringLiteral("REF-S"), [&] { return local11("reference"); }, reference11Boutique},
        {"envoi d'image",
         [fichier](ServiceProduits& s) -> QCoro::Task<> {
             Produit produit;
             produit.idProduit = 8;
             produit.nom = QStringLiteral("Bol");
             static_cast<void>(co_await s.uploaderImageProduit(produit, fichier));
         },
         QStringLiteral("/api/images/products/8"), QStringLiteral("/api/products"), QStringLiteral("price"), std::nullopt,
         QStringLiteral("19.9"), [&] { return QString::number(localProduit("price").toDouble()); },
         [this] { return QString::number(boutique.element(QStringLiteral("products"), 8)->champs.valeur("price").toDouble()); }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        ASSERT_TRUE(attendre(service->obtenirProduitParIdAvecSync(8)));
        ASSERT_NE(c.valeurLocale(), c.valeur);

        // The first read of that path once the shop took the change is held a while.
        boutique.viderRequetes();
        const DoubleBoutique* double_ = &boutique;
        const QString cheminChange = c.cheminChange;
        const QString cheminRelu = c.cheminRelu;
        const auto relecture = [double_, cheminChange, cheminRelu](const RequeteRecue& r) {
            const bool change = std::ranges::any_of(double_->requetes(), [&](const RequeteRecue& e) {
                return e.methode != QLatin1String("GET") && e.chemin.startsWith(cheminChange);
            });
            return change && r.methode == QLatin1String("GET") && r.chemin == cheminRelu;
        };
        boutique.programmer(ReponseProgrammee{.condition = relecture, .delai = std::chrono::milliseconds(1500)});
        auto fini = std::make_shared<bool>(false);
        ServiceProduits& s = *service;
        const auto changement = c.changement;
        demarrerDetache(changerBoutiqueQueue([&s, changement] { return changement(s); }, fini));
        ASSERT_TRUE(QTest::qWaitFor([&] { return std::ranges::any_of(boutique.requetes(), relecture); }, 5000));
        attendre(service->modifierProduitParChamp(c.champ, 8, c.valeur, std::nullopt, c.idDeclinaison));

        ASSERT_TRUE(QTest::qWaitFor([&] { return *fini; }, 8000));
        const JournalModification entree = attendreFinEntree();
        EXPECT_EQ(entree.statut, StatutSynchronisation::synchronise) << entree.messageErreur.value_or(QString()).toStdString();
        EXPECT_EQ(c.valeurLocale(), c.valeur);
        EXPECT_EQ(c.valeurBoutique(), c.valeur);
    }
}

// The edits are sent by the queue only once a read from the shop has saved the product's
// row again over them: what that read brings back is the shop's old value.
class RelectureAvantEnvoiTest : public ProduitsQueueTest {
protected:
    void verifier(MethodeOperation methode)
    {
        const bool parApi = methode == MethodeOperation::api;
        connecter(methode);
        produitPartout();
        base().inserer(QStringLiteral("category_product"), {{QStringLiteral("id_category"), 2},
                                                            {QStringLiteral("id_product"), 7},
                                                            {QStringLiteral("position"), 0}});
        // No pass of its own: the test says when the queue sends.
        queue->dispose();
        queue = std::make_shared<GestionnaireQueueModifications>(
            env.debug, workerJournal, obtenirInstance<ServiceJournal>(),
            DelaisQueueModifications{.periode = std::chrono::hours(1), .regroupement = std::chrono::hours(1)});
        LocalisateurServices::instance().enregistrerSingleton<GestionnaireQueueModifications>(queue);

        attendre(service->modifierProduitParChamp(QStringLiteral("price"), 7, QStringLiteral("19.9")));
        attendre(service->modifierProduitParChamp(QStringLiteral("meta_title"), 7, QStringLiteral("Titre tapé"),
                                                  std::nullopt, std::nullopt, 1));
        const QList<qint64> categorie{2};
        if (parApi)
            attendre(service->recupererProduitsAPI(std::nullopt, std::nullopt, categorie));
        else
            attendre(service->recupererProduitsBDD(ServiceProduits::optionsCompletes(), std::nullopt, categorie));

        // The screens still show what was typed.
        const std::optional<Produit> local = attendre(service->lireProduitComplet(7));
        ASSERT_TRUE(local);
        EXPECT_DOUBLE_EQ(local->prix, 19.9);
        ASSERT_FALSE(local->langues.isEmpty());
        for (const ProduitLangue& l : local->langues)
            EXPECT_EQ(l.metaTitre, QStringLiteral("Titre tapé")) << "shop " << l.idLangue;

        for (int passe = 0; passe < 3 && !attendre(queue->lireModificationsEnAttente()).isEmpty(); ++passe)
            attendre(queue->retryToutesModifications());
        for (const JournalModification& e : journal())
            EXPECT_EQ(e.statut, StatutSynchronisation::synchronise) << e.messageErreur.value_or(QString()).toStdString();
        if (parApi) {
            EXPECT_DOUBLE_EQ(prixDouble().toDouble(), 19.9);
            EXPECT_EQ(boutique.element(QStringLiteral("products"), 7)->textes.value(QStringLiteral("meta_title")).value(1),
                      QStringLiteral("Titre tapé"));
        } else {
            EXPECT_DOUBLE_EQ(base().lire(QStringLiteral("SELECT price FROM ps_product WHERE id_product = 7"))
                                 .first().valeur("price").toDouble(),
                             19.9);
            EXPECT_EQ(base().lire(QStringLiteral("SELECT meta_title FROM ps_product_lang WHERE id_product = 7 "
                                                 "AND id_lang = 1 AND id_shop = 1"))
                          .first().valeur("meta_title").toString(),
                      QStringLiteral("Titre tapé"));
        }
    }
};

TEST_F(RelectureAvantEnvoiTest, ParLeServiceWeb)
{
    verifier(MethodeOperation::api);
}

TEST_F(RelectureAvantEnvoiTest, ParLaBaseDeDonnees)
{
    verifier(MethodeOperation::baseDonnees);
}

// A price the shop answered and refused goes back to the value it replaced, and a later read
// from the shop (of the product, or of the catalogue, which brings the shop's own value: 11,
// changed there meanwhile) does not lay the refused one again. A price that never reached the
// shop is still to be sent: the read keeps it.
TEST_F(ProduitsQueueTest, UnPrixRefuseNeRevientPasAvecUneRelecture)
{
    const QByteArray erreurPrix = QByteArrayLiteral(
        "<prestashop><errors><error><code>41</code><message>Invalid price</message></error></errors></prestashop>");
    // Every PUT of the product gets that answer.
    struct Cas {
        const char* nom;
        std::optional<int> statut; // none: the connection is closed without an answer
        bool refuse;
    };
    const QList<Cas> cas{{"400", 400, true}, {"500", 500, true}, {"connexion coupee", std::nullopt, false}};
    // The read of one product keeps its local row (10 once the refusal put it back) and takes
    // the shop's combinations; the catalogue's read takes the shop's row.
    struct Relecture {
        const char* nom;
        std::function<void(ServiceProduits&, qint64)> lire;
        double prixRefuse;
    };
    const QList<Relecture> relectures{
        {"produit", [](ServiceProduits& s, qint64 id) { static_cast<void>(attendre(s.obtenirProduitParIdAvecSync(id))); },
         10.0},
        {"catalogue",
         [](ServiceProduits& s, qint64) {
             static_cast<void>(attendre(s.recupererProduitsAPI(std::nullopt, std::nullopt, QList<qint64>{2})));
         },
         11.0},
    };
    connecter(MethodeOperation::api);
    qint64 id = 20;
    for (const Cas& c : cas) {
        for (const Relecture& r : relectures) {
            SCOPED_TRACE(std::string(c.nom) + " puis relecture " + r.nom);
            ++id;
            produitPartout(id);
            boutique.modifierChamp(QStringLiteral("products"), id, QStringLiteral("price"), QStringLiteral("11.000000"));
            const QString chemin = QStringLiteral("/api/products/") + QString::number(id);
            boutique.programmer(ReponseProgrammee{
                .condition = [chemin](const RequeteRecue& q) { return q.methode == QLatin1String("PUT") && q.chemin == chemin; },
                .statut = c.statut,
                .corps = c.statut ? erreurPrix : QByteArray(),
                .connexionCoupee = !c.statut,
                .fois = ReponseProgrammee::toujours});
            attendre(service->modifierProduitParChamp(QStringLiteral("price"), id, QStringLiteral("13"), QStringLiteral("10")));
            const JournalModification echouee = attendreFinEntree();
            ASSERT_EQ(echouee.idEntite, id);
            ASSERT_EQ(echouee.statut, StatutSynchronisation::echec);
            ASSERT_EQ(echouee.messageErreur == traduire(QStringLiteral("erreurs.erreur_connexion_serveur")), !c.refuse)
                << echouee.messageErreur.value_or(QString()).toStdString();
            const auto prixLocal = [&] { return attendre(service->lireProduitComplet(id))->prix; };
            // The shop's value is put back just after the entry's failure is written.
            QElapsedTimer chrono;
            chrono.start();
            while (c.refuse && prixLocal() != 10.0 && chrono.elapsed() < 5000)
                patienter(std::chrono::milliseconds(20));
            ASSERT_DOUBLE_EQ(prixLocal(), c.refuse ? 10.0 : 13.0);

            r.lire(*service, id);
            EXPECT_DOUBLE_EQ(prixLocal(), c.refuse ? r.prixRefuse : 13.0);
        }
    }
}

// A value the shop refused (a stock, a reference) never comes back into the local copy, and the
// product's next change (a price) goes through without it while the refused entry stays failed.
TEST_F(ProduitsQueueTest, UnChampRefuseNeRevientPasEtNeBloquePasLeChangementSuivant)
{
    const QByteArray refus = QByteArrayLiteral(
        "<prestashop><errors><error><code>41</code><message>Invalid field</message></error></errors></prestashop>");
    struct Cas {
        const char* nom;
        QString champ;
        QString refusee;
        QString boutiqueTient;
        std::function<bool(const RequeteRecue&)> refuser;
        std::function<QString(const Produit&)> lire;
    };
    const QList<Cas> cas{
        {"stock", QStringLiteral("quantity"), QStringLiteral("15"), QStringLiteral("3"),
         [](const RequeteRecue& q) {
             return q.methode == QLatin1String("PUT") && q.chemin.startsWith(QLatin1String("/api/stock_availables"));
         },
         [](const Produit& p) { return QString::number(p.stock); }},
        {"reference", QStringLiteral("reference"), QStringLiteral("REF-REFUSEE"), QStringLiteral("REF-7"),
         [](const RequeteRecue& q) { return q.methode == QLatin1String("PUT") && q.corps.contains("REF-REFUSEE"); },
         [](const Produit& p) { return p.reference.value_or(QString()); }},
    };
    connecter(MethodeOperation::api);
    qint64 id = 40;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        ++id;
        produitPartout(id);
        boutique.modifierChamp(QStringLiteral("products"), id, QStringLiteral("reference"), QStringLiteral("REF-7"));
        boutique.ajouterElement(QStringLiteral("stock_availables"),
                                Ligne{{"id", 100 + id}, {"id_product", id}, {"id_product_attribute", 0}, {"id_shop", 1},
                                      {"id_shop_group", 0}, {"quantity", 3}, {"depends_on_stock", "0"}, {"out_of_stock", 2}});
        attendre(workerProduits->modifierChampProduit(id, QStringLiteral("reference"), QStringLiteral("REF-7")));
        attendre(workerProduits->modifierChampProduit(id, QStringLiteral("quantity"), 3));
        boutique.programmer(ReponseProgrammee{
            .condition = c.refuser, .statut = 400, .corps = refus, .fois = ReponseProgrammee::toujours});
        const auto local = [&] { return c.lire(*attendre(service->lireProduitComplet(id))); };

        attendre(service->modifierProduitParChamp(c.champ, id, c.refusee, c.boutiqueTient));
        const JournalModification refusee = attendreFinEntree();
        ASSERT_EQ(refusee.champModifie, c.champ);
        ASSERT_EQ(refusee.statut, StatutSynchronisation::echec);
        ASSERT_TRUE(QTest::qWaitFor([&] { return local() == c.boutiqueTient; }, 5000)) << local().toStdString();

        boutique.viderRequetes();
        attendre(service->modifierProduitParChamp(QStringLiteral("price"), id, QStringLiteral("12.5"), QStringLiteral("10")));
        const JournalModification prix = attendreFinEntree();
        EXPECT_EQ(prix.champModifie, QStringLiteral("price"));
        EXPECT_EQ(prix.statut, StatutSynchronisation::synchronise) << prix.messageErreur.value_or(QString()).toStdString();
        EXPECT_DOUBLE_EQ(boutique.element(QStringLiteral("products"), id)->champs.valeur("price").toDouble(), 12.5);
        // The local copy, as the grid and the export read it again, holds the shop's value.
        EXPECT_EQ(local(), c.boutiqueTient);
        EXPECT_EQ(c.lire(*attendre(workerProduits->lireProduitParId(id))), c.boutiqueTient);
        EXPECT_DOUBLE_EQ(attendre(service->lireProduitComplet(id))->prix, 12.5);
        ASSERT_FALSE(putsProduit(id).isEmpty());
        for (const RequeteRecue& q : putsProduit(id))
            EXPECT_FALSE(q.corps.contains("REF-REFUSEE")) << q.corps.toStdString();
        // The refusal stays the user's record: not closed by the price's send.
        EXPECT_EQ(attendre(workerJournal->lireModificationParId(*refusee.id))->statut, StatutSynchronisation::echec);
    }
}

// Price 10 in the shop; 20 typed and, before it leaves, 30 over it; the shop refuses 30: the
// local copy goes back to the shop's 10, never to the 20 it never held.
TEST_F(ProduitsQueueTest, UnRefusApresUnRemplacementRemetLaValeurDeLaBoutique)
{
    connecter(MethodeOperation::api);
    produitPartout();
    boutique.programmer(ReponseProgrammee{
        .condition = [](const RequeteRecue& q) {
            return q.methode == QLatin1String("PUT") && q.chemin == QLatin1String("/api/products/7");
        },
        .statut = 400,
        .corps = QByteArrayLiteral(
            "<prestashop><errors><error><code>41</code><message>Invalid price</message></error></errors></prestashop>"),
        .fois = ReponseProgrammee::toujours});
    attendre(service->modifierProduitParChamp(QStringLiteral("price"), 7, QStringLiteral("20"), QStringLiteral("10")));
    attendre(service->modifierProduitParChamp(QStringLiteral("price"), 7, QStringLiteral("30"), QStringLiteral("20")));
    const JournalModification refusee = attendreFinEntree();
    ASSERT_EQ(journal().size(), 1);
    EXPECT_EQ(refusee.nouvelleValeur, QStringLiteral("30"));
    EXPECT_EQ(refusee.ancienneValeur, QStringLiteral("10"));
    ASSERT_EQ(refusee.statut, StatutSynchronisation::echec);
    const auto prixLocal = [&] { return attendre(service->lireProduitComplet(7))->prix; };
    EXPECT_TRUE(QTest::qWaitFor([&] { return prixLocal() == 10.0; }, 5000)) << prixLocal();
    EXPECT_EQ(prixDouble(), QStringLiteral("10.000000"));
}

// The database road: a statement the shop's database refused (not a lost connection).
TEST_F(ProduitsQueueTest, UnPrixRefuseEnBaseNeRevientPasAvecUneRelecture)
{
    connecter(MethodeOperation::baseDonnees);
    produitPartout();
    base().inserer(QStringLiteral("category_product"), {{QStringLiteral("id_category"), 2},
                                                        {QStringLiteral("id_product"), 7},
                                                        {QStringLiteral("position"), 0}});
    for (const char* table : {"product", "product_shop"}) {
        const QString nom = QLatin1String(table);
        base().executer(QStringLiteral("UPDATE ps_%1 SET price = 11 WHERE id_product = 7").arg(nom));
        base().declencherEchec(nom, QStringLiteral("BEFORE UPDATE"));
    }
    attendre(service->modifierProduitParChamp(QStringLiteral("price"), 7, QStringLiteral("13"), QStringLiteral("10")));
    const JournalModification refusee = attendreFinEntree();
    ASSERT_EQ(refusee.statut, StatutSynchronisation::echec);
    ASSERT_THAT(refusee.messageErreur.value_or(QString()).toStdString(),
                ::testing::HasSubstr(BaseTestMysql::messageEchec().toStdString()));
    const auto prixLocal = [&] { return attendre(service->lireProduitComplet(7))->prix; };
    QElapsedTimer chrono;
    chrono.start();
    while (prixLocal() != 10.0 && chrono.elapsed() < 5000)
        patienter(std::chrono::milliseconds(20));
    ASSERT_DOUBLE_EQ(prixLocal(), 10.0);

    // The product's read keeps its local row; the catalogue's brings the shop's value (11,
    // changed there meanwhile).
    static_cast<void>(attendre(service->obtenirProduitParIdAvecSync(7)));
    EXPECT_DOUBLE_EQ(prixLocal(), 10.0);
    const QList<qint64> categorie{2};
    static_cast<void>(attendre(service->recupererProduitsBDD(ServiceProduits::optionsCompletes(), std::nullopt, categorie)));
    EXPECT_DOUBLE_EQ(prixLocal(), 11.0);
}

// A product the local store does not hold (its row went with a cache reset after the edits):
// only the entries' fields reach the shop, each write over what the shop holds, and every
// entry is closed by the write that carried its value.
class SansLigneLocaleTest : public ProduitsQueueTest {
protected:
    void journaliser(const QString& champ, const QString& valeur, std::optional<qint64> idLangue, qint64 idShop)
    {
        JournalModification e;
        e.typeEntite = TypeEntite::produit;
        e.idEntite = 7;
        e.nomEntite = QStringLiteral("Tasse");
        e.champModifie = champ;
        e.nouvelleValeur = valeur;
        e.idLangue = idLangue;
        e.idShop = idShop;
        e.dateModification = DateHeure::maintenant();
        e.serveur = QStringLiteral("Boutique A");
        attendre(workerJournal->sauvegarderModification(e));
    }
    void envoyerSansLigne()
    {
        attendre(workerProduits->supprimerProduits({7}));
        ASSERT_FALSE(attendre(workerProduits->lireProduitParId(7)).has_value());
        boutique.viderRequetes();
        queue->traiterModificationsEnAttenteMaintenant();
        QElapsedTimer chrono;
        chrono.start();
        while (chrono.elapsed() < 8000 && !attendre(queue->lireModificationsEnAttente()).isEmpty())
            patienter(std::chrono::milliseconds(50));
        for (const JournalModification& e : journal())
            EXPECT_EQ(e.statut, StatutSynchronisation::synchronise)
                << e.champModifie.toStdString() << ": " << e.messageErreur.value_or(QString()).toStdString();
    }
};

TEST_F(SansLigneLocaleTest, LeServiceWebEcritLesValeursDesEntreesSurLeProduitLu)
{
    connecter(MethodeOperation::api);
    produitPartout();
    journaliser(QStringLiteral("price"), QStringLiteral("19.9"), std::nullopt, 1);
    journaliser(QStringLiteral("nom"), QStringLiteral("Grande tasse"), 1, 1);
    journaliser(QStringLiteral("actif"), QStringLiteral("false"), std::nullopt, 1);
    envoyerSansLigne();

    const auto* produit = boutique.element(QStringLiteral("products"), 7);
    ASSERT_TRUE(produit);
    EXPECT_DOUBLE_EQ(produit->champs.valeur("price").toDouble(), 19.9);
    EXPECT_EQ(produit->champs.valeur("active").toString(), QStringLiteral("0"));
    EXPECT_EQ(produit->textes.value(QStringLiteral("name")).value(1), QStringLiteral("Grande tasse"));
    // What no entry changed keeps the shop's value.
    EXPECT_EQ(produit->textes.value(QStringLiteral("link_rewrite")).value(1), QStringLiteral("tasse"));
    EXPECT_EQ(produit->champs.valeur("condition").toString(), QStringLiteral("new"));
    EXPECT_EQ(produit->champs.valeur("id_category_default").toString(), QStringLiteral("2"));
    // Each PUT follows a read of the product in the same shop.
    const QList<RequeteRecue> requetes = boutique.requetes(QStringLiteral("/api/products/7"));
    ASSERT_FALSE(putsProduit().isEmpty());
    for (qsizetype i = 0; i < requetes.size(); ++i) {
        if (requetes[i].methode != QLatin1String("PUT"))
            continue;
        ASSERT_GT(i, 0);
        EXPECT_EQ(requetes[i - 1].methode, QStringLiteral("GET"));
        EXPECT_EQ(requetes[i - 1].parametre(QStringLiteral("id_shop")), QStringLiteral("1"));
        EXPECT_EQ(requetes[i].parametre(QStringLiteral("id_shop")), QStringLiteral("1"));
    }
}

TEST_F(SansLigneLocaleTest, LaBaseDeDonneesEcritSeulementLesColonnesDesEntrees)
{
    connecter(MethodeOperation::baseDonnees);
    produitPartout();
    base().inserer(QStringLiteral("product_shop"),
                   {{QStringLiteral("id_product"), 7}, {QStringLiteral("id_shop"), 2}, {QStringLiteral("id_tax_rules_group"), 1},
                    {QStringLiteral("price"), QStringLiteral("10")}, {QStringLiteral("id_category_default"), 2},
                    {QStringLiteral("date_add"), dateProduitQueue}, {QStringLiteral("date_upd"), dateProduitQueue}});
    base().inserer(QStringLiteral("product_lang"),
                   {{QStringLiteral("id_product"), 7}, {QStringLiteral("id_shop"), 2}, {QStringLiteral("id_lang"), 1},
                    {QStringLiteral("name"), QStringLiteral("Tasse")}, {QStringLiteral("link_rewrite"), QStringLiteral("tasse")}});
    base().executer(QStringLiteral("UPDATE ps_product SET reference = 'R7' WHERE id_product = 7"));
    base().executer(QStringLiteral("UPDATE ps_product_shop SET wholesale_price = 4, active = 1 WHERE id_product = 7"));
    // Every shop (0) for the price and the name.
    journaliser(QStringLiteral("price"), QStringLiteral("30"), std::nullopt, 0);
    journaliser(QStringLiteral("nom"), QStringLiteral("Grande tasse"), 1, 0);
    envoyerSansLigne();

    const QList<Ligne> shops =
        base().lire(QStringLiteral("SELECT id_shop, price, wholesale_price, active FROM ps_product_shop "
                                   "WHERE id_product = 7 ORDER BY id_shop"));
    ASSERT_EQ(shops.size(), 2);
    for (const Ligne& l : shops) {
        SCOPED_TRACE(l.valeur("id_shop").toInt());
        EXPECT_DOUBLE_EQ(l.valeur("price").toDouble(), 30);
        EXPECT_DOUBLE_EQ(l.valeur("wholesale_price").toDouble(), 4);
        EXPECT_EQ(l.valeur("active").toInt(), 1);
    }
    const QList<Ligne> noms = base().lire(
        QStringLiteral("SELECT name, link_rewrite FROM ps_product_lang WHERE id_product = 7 ORDER BY id_shop"));
    ASSERT_EQ(noms.size(), 2);
    for (const Ligne& l : noms) {
        EXPECT_EQ(l.valeur("name").toString(), QStringLiteral("Grande tasse"));
        EXPECT_EQ(l.valeur("link_rewrite").toString(), QStringLiteral("tasse"));
    }
    EXPECT_EQ(base().lire(QStringLiteral("SELECT reference FROM ps_product WHERE id_product = 7")).first().valeur("reference"),
              QStringLiteral("R7"));
    EXPECT_TRUE(base().lire(QStringLiteral("SELECT id_shop FROM ps_product_lang WHERE id_shop = 0")).isEmpty());
}

// The product's category list and default category written through the field change land in
// the local store, in the text form the journal and a rollback carry.
TEST_F(ProduitsQueueTest, LesListesDuProduitSontEcritesLocalement)
{
    connecter(MethodeOperation::api);
    produitPartout();
    attendre(service->modifierProduitParChamp(QStringLiteral("categories"), 7, QStringLiteral("[2, 5]")));
    attendre(service->modifierProduitParChamp(QStringLiteral("categorie"), 7, QStringLiteral("5")));
    const std::optional<Produit> produit = attendre(workerProduits->lireProduitParId(7));
    ASSERT_TRUE(produit);
    EXPECT_EQ(produit->idCategories, (QList<qint64>{2, 5}));
    EXPECT_EQ(produit->idCategorieDefaut, 5);
    EXPECT_THROW(attendre(service->modifierProduitParChamp(QStringLiteral("categories"), 7, QStringLiteral("[2, x]"))),
                 ValidationException);

}

TEST(ModificationChampTest, EnregistrementsEtEntitesAvecUnChampChange)
{
    const ProduitLangue fr{.idProduit = 7, .idLangue = 1, .nom = QStringLiteral("Tasse"), .metaTitre = QStringLiteral("T"),
                           .texteIndisponible = QStringLiteral("bientôt"), .delaiLivraisonStock = QStringLiteral("2 j"),
                           .delaiLivraisonRupture = QStringLiteral("9 j")};
    ProduitLangue en = fr;
    en.idLangue = 2;
    const QList<ProduitLangue> modifiees =
        HelperService::appliquerModificationTraduction(QStringLiteral("meta_title"), 1, QStringLiteral("Nouveau"), QList{fr, en});
    ProduitLangue attendue = fr;
    attendue.metaTitre = QStringLiteral("Nouveau");
    EXPECT_EQ(modifiees, (QList{attendue, en}));

    const AttributGroupeLangue groupe{.idGroupe = 1, .idLangue = 1, .nom = QStringLiteral("Taille")};
    EXPECT_EQ(HelperService::appliquerModificationTraduction(QStringLiteral("position"), 1, QStringLiteral("4"), QList{groupe}),
              QList{groupe});
    CategorieLang categorie;
    categorie.idShop = 3;
    categorie.idLangue = 1;
    const CategorieLang categorieModifiee =
        HelperService::appliquerModificationTraduction(QStringLiteral("name"), 1, QStringLiteral("Maison"), QList{categorie}).first();
    EXPECT_EQ(categorieModifiee.nom, QStringLiteral("Maison"));
    EXPECT_EQ(categorieModifiee.idShop, 1);

    ValeurCaracteristique valeur;
    EXPECT_TRUE(HelperService::appliquerModificationChamp(QStringLiteral("custom"), valeur, std::nullopt, QStringLiteral("1"))
                    .estPersonnalisee);
    EXPECT_EQ(HelperService::appliquerModificationChamp(QStringLiteral("position"), valeur, std::nullopt, QStringLiteral("3")),
              valeur);
    Produit produit;
    produit.nom = QStringLiteral("Tasse");
    EXPECT_EQ(HelperService::appliquerModificationChamp(QStringLiteral("name"), produit, 1, QStringLiteral("Bol")), produit);
    EXPECT_EQ(HelperService::appliquerModificationChamp(QStringLiteral("nom"), produit, std::nullopt, QStringLiteral("Bol")).nom,
              QStringLiteral("Bol"));
}

} // namespace
} // namespace tests
