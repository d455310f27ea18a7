// Customer, order and specific-price reads that the shop answers with a 200 body in none of
// the collection's forms, or with unusable items, leave the cache as it was (unpruned) and mark
// nothing loaded; a genuine empty answer still empties the customers and orders.
#include "fixture_ventes.h"

#include "support/reponses_inutilisables.h"

namespace tests {
namespace {

class LecturesIncompletesVentesTest : public VentesServicesTest {
protected:
    // After a first complete read, each unusable answer of `chemin` fails the forced read and
    // keeps the count; a genuine empty answer brings it to 0.
    // An answer holding unusable items goes through instead: one warning names the kind, the
    // shop and their count, and the usable items are saved without pruning the rest.
    void verifier(const QString& chemin, const QString& cle, const QString& cleType,
                  const std::function<void()>& lireForce, const std::function<qint64()>& compter)
    {
        lireForce();
        const qint64 avant = compter();
        ASSERT_GT(avant, 0);
        for (const LectureIncomplete& c : lecturesIncompletes(cle)) {
            SCOPED_TRACE(c.nom.toStdString());
            const std::shared_ptr<bool> actif = repondreAuxLectures(boutique, chemin, c);
            env.debug->viderMessages();
            if (c.echoue) {
                EXPECT_ANY_THROW(lireForce());
            } else {
                lireForce();
                const QStringList avertissements = env.journal(NiveauDebug::avertissement);
                EXPECT_EQ(avertissements
                              .filter(avertissementElementsEcartes(cleType, HelperService::boutiqueLue(), c.ecartes))
                              .size(),
                          1)
                    << avertissements.join(u'\n').toStdString();
            }
            *actif = false;
            EXPECT_EQ(compter(), avant);
        }
        const std::shared_ptr<bool> vide = repondreAuxLectures(boutique, chemin, 200, QByteArrayLiteral("[]"));
        lireForce();
        *vide = false;
        EXPECT_EQ(compter(), 0) << "a genuine empty answer empties the cache";
    }
};

TEST_F(LecturesIncompletesVentesTest, LesClientsRestentApresUneReponseInutilisable)
{
    connecter(MethodeOperation::api);
    const std::function<void()> lire = [this] { attendre(clients->obtenirClients(true)); };
    const std::function<qint64()> compter = [this] { return attendre(clientsLocaux->compterClients()); };
    verifier(QStringLiteral("/api/customers"), QStringLiteral("customers"), QStringLiteral("commun.entites.client"), lire,
             compter);
}

TEST_F(LecturesIncompletesVentesTest, LesCommandesRestentApresUneReponseInutilisable)
{
    connecter(MethodeOperation::api);
    const std::function<void()> lire = [this] { attendre(commandes->obtenirCommandes(std::nullopt, true)); };
    const std::function<qint64()> compter = [this] { return attendre(commandesLocales->compterCommandes()); };
    verifier(QStringLiteral("/api/orders"), QStringLiteral("orders"), QStringLiteral("commun.entites.commande"), lire,
             compter);
}

TEST_F(LecturesIncompletesVentesTest, DesPrixSpeciauxIllisiblesNeMarquentPasLeProduitCharge)
{
    connecter(MethodeOperation::api);
    for (const LectureIncomplete& c : lecturesIncompletes(QStringLiteral("specific_prices"))) {
        SCOPED_TRACE(c.nom.toStdString());
        const std::shared_ptr<bool> actif = repondreAuxLectures(boutique, QStringLiteral("/api/specific_prices"), c);
        env.configuration->prixSpeciaux.reset();
        // The shop's own answer with an unusable item more gives its usable prices, the product
        // still unloaded.
        EXPECT_EQ(attendre(prix->obtenirTousPrixSpeciauxProduit(12)).estVide(), !c.retoucher);
        *actif = false;
        EXPECT_FALSE(attendre(prixLocaux->estProduitSynchronise(12)));
        EXPECT_FALSE(env.configuration->prixSpeciaux && env.configuration->prixSpeciaux->contains(12));
    }
    // The shop answering again, the product's prices are read and it counts as loaded.
    EXPECT_FALSE(attendre(prix->obtenirTousPrixSpeciauxProduit(12)).estVide());
    EXPECT_TRUE(attendre(prixLocaux->estProduitSynchronise(12)));
}

} // namespace
} // namespace tests
