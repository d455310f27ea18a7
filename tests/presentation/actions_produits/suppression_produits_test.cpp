// Deleting several products from the products page's delete button: the rows tinted while the
// shop deletes them, the shared progress counting each product, the deleted products' waiting
// and failed changes gone from the queue, and the end notice shown.
#include "fixture_actions_produits.h"

#include "presentation/widgets/gestionnaire_suppression_globale.h"
#include "services/utils/service_journal.h"

#include <QToolButton>

namespace tests {
namespace {

class SuppressionProduitsTest : public ActionsProduitsTest {
protected:
    // "Maison" (5): the products 1, 4 and 5.
    void ouvrirMaison()
    {
        produitBoutique(4, QStringLiteral("Lampe de bureau"), 5);
        produitBoutique(5, QStringLiteral("Casserole cuivre"), 5);
        ouvrir();
        cliquer(5);
        ASSERT_TRUE(QTest::qWaitFor([&] { return chargeDe(5) && grille() && vue()->model()->rowCount() == 3; }, 10000));
        suivreSnackBars();
    }
    // A change of the product the shop refused: it waits in the queue for another attempt.
    void changementEchoue(qint64 idProduit)
    {
        JournalModification e = ServiceJournal::nouvelleEntree(TypeEntite::produit, idProduit, QStringLiteral("P"),
                                                               QStringLiteral("price"), QStringLiteral("10.0"),
                                                               QStringLiteral("30.0"), std::nullopt, std::nullopt,
                                                               MethodeOperation::api, serveur.nom, std::nullopt, 1);
        e.statut = StatutSynchronisation::echec;
        e.nombreTentatives = 1;
        attendre(WorkerJournalSqlite(env.worker->database()).sauvegarderModification(e));
    }
    int entreesDe(qint64 idProduit)
    {
        const QList<Ligne> lignes = attendre(env.worker->database()->requete(
            QStringLiteral("SELECT COUNT(*) AS n FROM journal_modifications WHERE id_entite = ? AND statut IN ('enAttente', 'echec')"),
            {idProduit}));
        return lignes.first().valeur("n").toInt();
    }
    QVariant teinte(qint64 idProduit) const
    {
        const int r = ligne(idProduit);
        return r < 0 ? QVariant() : vue()->model()->index(r, 0).data(Qt::BackgroundRole);
    }
};

TEST_F(SuppressionProduitsTest, DeuxProduitsSupprimesAvancentUnParUnVidentLeursChangementsEtAnnoncentLaFin)
{
    ASSERT_NO_FATAL_FAILURE(ouvrirMaison());
    changementEchoue(4);
    ASSERT_EQ(entreesDe(4), 1);
    // Each deletion takes its time at the shop: the tint is seen while it runs.
    boutique.programmer(ReponseProgrammee{
        .condition = [](const RequeteRecue& r) { return r.methode == QLatin1String("DELETE") && r.chemin.startsWith("/api/products"); },
        .delai = std::chrono::milliseconds(400),
        .fois = ReponseProgrammee::toujours});
    QList<int> progression;
    QObject contexte;
    QObject::connect(&GestionnaireSuppressionGlobale::etatNotifier(), &SignalValeurObservable::valeurChangee, &contexte,
                     [&] { progression.append(GestionnaireSuppressionGlobale::etatNotifier().valeur().index); });

    cliquerLigne(1);
    cliquerLigne(4, Qt::ControlModifier);
    QTest::mouseClick(page->findChild<QToolButton*>("boutonSupprimerProduits"), Qt::LeftButton);
    confirmer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !requetesDe("DELETE", "/api/products").isEmpty(); }, 8000));
    EXPECT_TRUE(teinte(1).isValid());
    EXPECT_TRUE(teinte(4).isValid());
    EXPECT_FALSE(teinte(5).isValid());

    const QString fin = traduire("messages.suppression_reussie",
                                 {{"count", 2}, {"nombre", 2}, {"entite", traduire("commun.entites.produit_pluriel")}});
    ASSERT_TRUE(snackBarVue(fin, 10000)) << textesSnackBars.join(" | ").toStdString();
    EXPECT_TRUE(progression.contains(1));
    EXPECT_TRUE(progression.contains(2));
    EXPECT_EQ(entreesDe(4), 0);
    EXPECT_EQ(ligne(1), -1);
    EXPECT_EQ(ligne(4), -1);
    EXPECT_FALSE(teinte(5).isValid());
}

} // namespace
} // namespace tests
