// Specific prices of a product: the load marker, the grouping by combination, the shop filter,
// and creations, changes and deletions through the shop double and through MariaDB.
#include "fixture_ventes.h"

#include "config/exceptions.h"
#include "plateforme/traductions.h"

#include <gmock/gmock.h>

namespace tests {
namespace {

using ::testing::UnorderedElementsAre;

// Keeps the order and any duplicates of the list, so a test comparing the result with == also
// checks the read order, while UnorderedElementsAre or count() checks only the content.
QList<qint64> idsPrix(const QList<PrixSpecial>& liste)
{
    QList<qint64> ids;
    for (const PrixSpecial& p : liste)
        ids.append(p.idSpecificPrice);
    return ids;
}

// A price of product 40 ending on that day of 2030, so that the local read (latest end first)
// gives them in the order of the days, latest first.
PrixSpecial prixLocal(qint64 id, qint64 declinaison, qint64 shop, int jourFin)
{
    // Fields not named here keep the defaults of PrixSpecial. The product is fixed at 40, so a
    // test needing another one overrides it with a further copyWith, and jourFin must be a valid
    // day of January.
    return PrixSpecial{}.copyWith({.idSpecificPrice = id,
                                   .idProduit = 40,
                                   .idDeclinaison = declinaison,
                                   .idShop = shop,
                                   .reduction = 10.0,
                                   .from = DateHeure::local(2025, 1, 1),
                                   .to = DateHeure::local(2030, 1, jourFin)});
}

// A loaded product leaves two traces, which the tests check separately: an entry in the
// configuration's in-memory map and a marker in the local store. Resetting the map alone simulates
// a restart, since the marker stays.
class ServicePrixSpeciauxTest : public VentesServicesTest {
protected:
    // The map is optional and has no value until something is loaded or after a reset, so its
    // presence is tested before it is dereferenced.
    bool enMemoire(qint64 idProduit) const
    {
        return env.configuration->prixSpeciaux && env.configuration->prixSpeciaux->contains(idProduit);
    }

    // Counts the recorded GET requests whatever their answer, including refused ones, and also
    // those whose path goes on after the prefix.
    qsizetype lecturesPrix() const { return requetesDe(QStringLiteral("GET"), QStringLiteral("/api/specific_prices")).size(); }

    // A new percentage price of product 12 for every shop, open-ended.
    static PrixSpecial nouveauPrix()
    {
        // No price id is set, as a creation needs. Tests that change the price add the id with
        // copyWith and keep the other values.
        return PrixSpecial{}.copyWith({.idProduit = 12,
                                       .idDeclinaison = 0,
                                       .idShop = 0,
                                       .fromQuantity = 2,
                                       .reduction = 15.0,
                                       .reductionType = QStringLiteral("percentage"),
                                       .from = DateHeure::local(2025, 5, 1),
                                       .to = PrixSpecial::dateZero()});
    }

    // Writes the row straight into MariaDB, past the service, so neither the memory nor the local
    // store knows of it. The reduction is stored as the fraction 0.1, which the service reads back
    // as 10.0 percent, and the end is passed as text so that a zero date reaches the column
    // unchanged.
    void insererPrixEnBase(qint64 produit, const QString& fin)
    {
        base().inserer(QStringLiteral("specific_price"),
                       {{QStringLiteral("id_specific_price_rule"), 0}, {QStringLiteral("id_cart"), 0},
                        {QStringLiteral("id_product"), produit}, {QStringLiteral("id_shop"), 0},
                        {QStringLiteral("id_shop_group"), 0}, {QStringLiteral("id_currency"), 0},
                        {QStringLiteral("id_country"), 0}, {QStringLiteral("id_group"), 0},
                        {QStringLiteral("id_customer"), 0}, {QStringLiteral("id_product_attribute"), 0},
                        {QStringLiteral("price"), QStringLiteral("-1")}, {QStringLiteral("from_quantity"), 1},
                        {QStringLiteral("reduction"), QStringLiteral("0.1")},
                        {QStringLiteral("reduction_type"), QStringLiteral("percentage")},
                        {QStringLiteral("from"), QStringLiteral("2025-01-01 00:00:00")}, {QStringLiteral("to"), fin}});
    }
};

TEST_F(ServicePrixSpeciauxTest, UnProduitSansPrixEstLuUneFoisPuisMarqueCharge)
{
    connecter(MethodeOperation::api);

    const PrixSpeciauxParDeclinaison groupes = attendre(prix->obtenirTousPrixSpeciauxProduit(99));

    EXPECT_TRUE(groupes.estVide());
    // Product 99 has no price in the shop, so the empty result must come from a single real read.
    // The marker and the memory entry then record "read and empty", which differs from "not read
    // yet".
    EXPECT_EQ(lecturesPrix(), 1);
    EXPECT_TRUE(attendre(prixLocaux->estProduitSynchronise(99)));
    EXPECT_TRUE(enMemoire(99));

    // After a restart (memory empty) the marker spares the shop.
    env.configuration->prixSpeciaux.reset();
    // The count of 1 checked next is what proves the marker was used, because an empty result
    // alone could also come from a second read of the shop.
    EXPECT_TRUE(attendre(prix->obtenirTousPrixSpeciauxProduit(99)).estVide());
    EXPECT_EQ(lecturesPrix(), 1);
}

TEST_F(ServicePrixSpeciauxTest, UneLectureEnEchecNeMarquePasLeProduitEtLaSuivanteRelit)
{
    connecter(MethodeOperation::api);
    // The flag is shared with the condition below, so the test can end the outage later while the
    // programmed answer stays registered. Once it is false the condition no longer matches and the
    // double answers normally.
    const auto panne = std::make_shared<bool>(true);
    ReponseProgrammee erreur;
    erreur.condition = [panne](const RequeteRecue& q) {
        return *panne && q.methode == "GET" && q.chemin.startsWith(QLatin1String("/api/specific_prices"));
    };
    erreur.statut = 500;
    erreur.corps = "Internal Server Error";
    // The error must not run out, otherwise a repeated attempt within the same read could succeed
    // and hide the failure.
    erreur.fois = ReponseProgrammee::toujours;
    boutique.programmer(erreur);

    // The failed read does not throw: the caller gets an empty result, as for a product without
    // prices. Only the missing marker, the missing memory entry and the logged error tell the two
    // apart.
    EXPECT_TRUE(attendre(prix->obtenirTousPrixSpeciauxProduit(12)).estVide());
    EXPECT_FALSE(attendre(prixLocaux->estProduitSynchronise(12)));
    EXPECT_FALSE(enMemoire(12));
    EXPECT_EQ(env.journal(NiveauDebug::erreur).filter(QStringLiteral("12")).size(), 1)
        << env.journal().join(u'\n').toStdString();

    *panne = false;
    // The count is taken as a baseline because the failed read has already recorded requests. Only
    // the difference shows that the next call asks the shop once more.
    const qsizetype avant = lecturesPrix();
    const PrixSpeciauxParDeclinaison groupes = attendre(prix->obtenirTousPrixSpeciauxProduit(12));
    EXPECT_EQ(lecturesPrix(), avant + 1);
    // Key 0 groups the prices set on the product itself, and key 4 those of its combination 4.
    EXPECT_THAT(groupes.cles(), UnorderedElementsAre(0, 4));
    EXPECT_TRUE(attendre(prixLocaux->estProduitSynchronise(12)));
    EXPECT_TRUE(enMemoire(12));
}

TEST_F(ServicePrixSpeciauxTest, LesPrixSeGroupentParDeclinaisonDansLOrdreLu)
{
    // Ids follow the position in declinaisons, starting at 1. For 0, 5, 0 the prices 1, 2, 3 end
    // on days 28, 27, 26 and are read in that order, so group 0 holds 1 and 3 and group 5 holds 2.
    // The second case starts with 5 to show that keys follow their first appearance, not their
    // numeric order.
    struct Cas {
        const char* nom;
        QList<qint64> declinaisons; // in the order read
        QList<qint64> cles;
        QList<qint64> idsPremierGroupe;
    };
    const QList<Cas> cas{
        {"0, 5, 0", {0, 5, 0}, {0, 5}, {1, 3}},
        {"5, 0, 5", {5, 0, 5}, {5, 0}, {1, 3}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Both cases reuse ids 1 to 3 and product 40, so the store and the memory must be emptied,
        // or the second case would see the groups of the first.
        attendre(prixLocaux->viderTout());
        env.configuration->prixSpeciaux.reset();
        QList<PrixSpecial> liste;
        for (int i = 0; i < c.declinaisons.size(); ++i)
            liste.append(prixLocal(i + 1, c.declinaisons.at(i), 0, 28 - i));
        attendre(prixLocaux->sauvegarderPrixSpeciaux(liste));
        // The marker makes the service take product 40 from the local store. Without it the
        // product would count as never read, and the final check that the shop received no request
        // would not hold.
        attendre(prixLocaux->marquerProduitSynchronise(40));

        const PrixSpeciauxParDeclinaison groupes = attendre(prix->obtenirTousPrixSpeciauxProduit(40));
        EXPECT_EQ(groupes.cles(), c.cles);
        EXPECT_EQ(idsPrix(groupes.valeur(c.cles.first())), c.idsPremierGroupe);
        // The middle price is alone in its group in both cases, hence the single id 2.
        EXPECT_EQ(idsPrix(groupes.valeur(c.cles.last())), QList<qint64>{2});
    }
    EXPECT_TRUE(boutique.requetes().isEmpty());
}

TEST_F(ServicePrixSpeciauxTest, LaLectureLocaleSuitLaBoutiqueSelectionnee)
{
    // One price for every shop (0), one for shop 1 and one for shop 2. With shop 2 selected, 1 and
    // 3 remain; with 0 or no selection, nothing is filtered out. The end days 3, 2, 1 give the
    // read order 1, 2, 3.
    attendre(prixLocaux->sauvegarderPrixSpeciaux({prixLocal(1, 0, 0, 3), prixLocal(2, 0, 1, 2), prixLocal(3, 0, 2, 1)}));
    attendre(prixLocaux->marquerProduitSynchronise(40));
    struct Cas {
        std::optional<int> boutique;
        QList<qint64> ids;
    };
    for (const Cas& c : {Cas{2, {1, 3}}, Cas{0, {1, 2, 3}}, Cas{std::nullopt, {1, 2, 3}}}) {
        SCOPED_TRACE(c.boutique.value_or(-1));
        // The groups in memory were built for the previous selection, so they are dropped before
        // the shop changes to force a new local read.
        env.configuration->prixSpeciaux.reset();
        env.configuration->idBoutiqueSelectionnee = c.boutique;
        const PrixSpeciauxParDeclinaison groupes = attendre(prix->obtenirTousPrixSpeciauxProduit(40));
        EXPECT_EQ(idsPrix(groupes.valeur(0)), c.ids);
    }
}

TEST_F(ServicePrixSpeciauxTest, CreationModificationEtSuppressionParLeServiceWeb)
{
    // The product is loaded before each of the three writes, so that finding it absent from memory
    // afterwards proves the write dropped it.
    connecter(MethodeOperation::api);
    attendre(prix->obtenirTousPrixSpeciauxProduit(12));
    ASSERT_TRUE(enMemoire(12));

    const qint64 id = attendre(prix->ajouterPrixSpecial(nouveauPrix()));
    EXPECT_EQ(id, 4);
    ASSERT_NE(boutique.element(QStringLiteral("specific_prices"), 4), nullptr);
    // This read shows the new price without putting the product back in memory, which is why the
    // absence can still be checked after it. obtenirTousPrixSpeciauxProduit is the call that fills
    // the memory.
    EXPECT_EQ(idsPrix(attendre(prix->obtenirPrixSpeciauxProduit(12))).count(4), 1);
    EXPECT_FALSE(enMemoire(12));

    // The open end stays open in the shop after a change.
    attendre(prix->obtenirTousPrixSpeciauxProduit(12));
    // The change carries a complete price, not only the new quantity: every other field comes from
    // nouveauPrix, including the zero end date checked below.
    attendre(prix->modifierPrixSpecial(nouveauPrix().copyWith({.idSpecificPrice = 4, .fromQuantity = 5})));
    const ElementDoubleBoutique* modifie = boutique.element(QStringLiteral("specific_prices"), 4);
    ASSERT_NE(modifie, nullptr);
    EXPECT_EQ(modifie->champs.valeur(QStringLiteral("to")).toString(), QStringLiteral("0000-00-00 00:00:00"));
    EXPECT_EQ(modifie->champs.valeur(QStringLiteral("from_quantity")).toLongLong(), 5);
    EXPECT_FALSE(enMemoire(12));

    attendre(prix->obtenirTousPrixSpeciauxProduit(12));
    attendre(prix->supprimerPrixSpecial(4, 12));
    EXPECT_EQ(boutique.element(QStringLiteral("specific_prices"), 4), nullptr);
    EXPECT_EQ(idsPrix(attendre(prix->obtenirPrixSpeciauxProduit(12))).count(4), 0);
    EXPECT_FALSE(enMemoire(12));
}

TEST_F(ServicePrixSpeciauxTest, UneSuppressionRefuseeGardeLaLigneLocale)
{
    connecter(MethodeOperation::api);
    attendre(prix->obtenirTousPrixSpeciauxProduit(12));
    // Every attempt is refused, so a repeated DELETE cannot succeed.
    refuser(QStringLiteral("DELETE"), QStringLiteral("/api/specific_prices/1"), 500, ReponseProgrammee::toujours);

    // The refusal reaches the caller as an exception, and the local row must survive it. Deleting
    // locally before the shop has accepted would make the price vanish here while it still exists
    // there.
    EXPECT_THROW(attendre(prix->supprimerPrixSpecial(1, 12)), std::exception);

    EXPECT_EQ(idsPrix(attendre(prix->obtenirPrixSpeciauxProduit(12))).count(1), 1);
    EXPECT_NE(boutique.element(QStringLiteral("specific_prices"), 1), nullptr);
    // Nothing changed, so the memory entry is still valid and stays, unlike after a successful
    // deletion.
    EXPECT_TRUE(enMemoire(12));
    EXPECT_FALSE(env.journal(NiveauDebug::erreur).isEmpty());
}

TEST_F(ServicePrixSpeciauxTest, UneCreationSansIdEnReponsePrendLIdDeLaBoutique)
{
    connecter(MethodeOperation::api);
    // The shop stores the price but its answer names no id.
    boutique.ajouterElement(QStringLiteral("specific_prices"),
                            Ligne{{QStringLiteral("id"), 9}, {QStringLiteral("id_product"), 12},
                                  {QStringLiteral("id_product_attribute"), 0}, {QStringLiteral("id_shop"), 0},
                                  {QStringLiteral("id_currency"), 0}, {QStringLiteral("id_country"), 0},
                                  {QStringLiteral("id_group"), 0}, {QStringLiteral("id_customer"), 0},
                                  {QStringLiteral("price"), QStringLiteral("-1.000000")},
                                  {QStringLiteral("from_quantity"), 2}, {QStringLiteral("reduction"), QStringLiteral("0.150000")},
                                  {QStringLiteral("reduction_tax"), QStringLiteral("1")},
                                  {QStringLiteral("reduction_type"), QStringLiteral("percentage")},
                                  {QStringLiteral("from"), QStringLiteral("2025-05-01 00:00:00")},
                                  {QStringLiteral("to"), QStringLiteral("0000-00-00 00:00:00")}});
    // The element added above stands for the row this POST would have created: its values match
    // nouveauPrix, with 15 percent written as 0.150000. Only the POST is intercepted, so the reads
    // that look for the id still reach the double and can find 9.
    ReponseProgrammee sansId;
    sansId.condition = [](const RequeteRecue& q) { return q.methode == "POST" && q.chemin == "/api/specific_prices"; };
    sansId.statut = 201;
    sansId.entetes = {{"Content-Type", "text/xml;charset=utf-8"}};
    sansId.corps = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<prestashop><specific_price></specific_price></prestashop>";
    boutique.programmer(sansId);

    const qint64 id = attendre(prix->ajouterPrixSpecial(nouveauPrix()));

    EXPECT_EQ(id, 9);
    const QList<qint64> locaux = idsPrix(attendre(prix->obtenirPrixSpeciauxProduit(12)));
    // Product 12 was not loaded beforehand, so 1 and 2 also had to be fetched from the shop, along
    // with the new price.
    EXPECT_THAT(locaux, UnorderedElementsAre(1, 2, 9));
    EXPECT_FALSE(enMemoire(12));
}

TEST_F(ServicePrixSpeciauxTest, CreationModificationEtSuppressionDansLaBase)
{
    connecter(MethodeOperation::baseDonnees);
    // The first row of the table takes id 1, so the price created by the service is expected to
    // get 2.
    insererPrixEnBase(12, QStringLiteral("0000-00-00 00:00:00"));
    attendre(prix->obtenirTousPrixSpeciauxProduit(12));
    ASSERT_TRUE(enMemoire(12));

    const qint64 id = attendre(prix->ajouterPrixSpecial(nouveauPrix()));
    EXPECT_EQ(id, 2);
    EXPECT_EQ(base().compter(QStringLiteral("specific_price")), 2);
    EXPECT_FALSE(enMemoire(12));

    // 15 % is the shop's fraction 0.15 in the row, and both prices read back in percent.
    const auto reductionStockee = [this, id] {
        // The cast returns the decimal exactly as stored, so the comparison is on text and not on
        // a rounded double. The lambda queries again at each call and thus serves both after the
        // creation and after the change.
        return base()
            .lire(QStringLiteral("SELECT CAST(reduction AS CHAR) AS r FROM ps_specific_price WHERE id_specific_price = ?"), {id})
            .value(0)
            .valeur(QStringLiteral("r"))
            .toString();
    };
    EXPECT_EQ(reductionStockee(), QStringLiteral("0.150000"));
    const PrixSpeciauxParDeclinaison lus = attendre(prix->obtenirTousPrixSpeciauxProduit(12));
    QMap<qint64, double> reductions;
    for (const PrixSpecial& p : lus.valeur(0))
        reductions.insert(p.idSpecificPrice, p.reduction);
    // The inserted 0.1 reads back as 10.0 and the created 0.15 as 15.0. The map, keyed by price
    // id, makes the check independent of the read order.
    EXPECT_EQ(reductions, (QMap<qint64, double>{{1, 10.0}, {id, 15.0}}));

    attendre(prix->modifierPrixSpecial(nouveauPrix().copyWith({.idSpecificPrice = id, .fromQuantity = 7})));
    // A change must convert the percentage exactly once: skipping the conversion would store 15,
    // and doing it twice 0.0015.
    EXPECT_EQ(reductionStockee(), QStringLiteral("0.150000"));
    // The column name to is a reserved word in SQL and needs the backticks. Casting it to text
    // keeps the zero date comparable, as it is no valid date value.
    const QList<Ligne> lu = base().lire(
        QStringLiteral("SELECT from_quantity, CAST(`to` AS CHAR) AS fin FROM ps_specific_price WHERE id_specific_price = ?"),
        {id});
    ASSERT_EQ(lu.size(), 1);
    EXPECT_EQ(lu[0].valeur(QStringLiteral("from_quantity")).toLongLong(), 7);
    EXPECT_EQ(lu[0].valeur(QStringLiteral("fin")).toString(), QStringLiteral("0000-00-00 00:00:00"));
    EXPECT_FALSE(enMemoire(12));

    attendre(prix->obtenirTousPrixSpeciauxProduit(12));
    attendre(prix->supprimerPrixSpecial(id, 12));
    EXPECT_EQ(base().compter(QStringLiteral("specific_price")), 1);
    EXPECT_EQ(idsPrix(attendre(prix->obtenirPrixSpeciauxProduit(12))), QList<qint64>{1});
    EXPECT_FALSE(enMemoire(12));
    EXPECT_TRUE(boutique.requetes().isEmpty());
}

TEST_F(ServicePrixSpeciauxTest, LesIdsAvecPrixSuiventLaMethodeEtLaBoutique)
{
    // Through the web-service method, the local store answers.
    connecter(MethodeOperation::api);
    // Price 1 is on product 40 for shop 1, price 2 on combination 6 of product 40 for shop 2, and
    // price 3 on product 41 for shop 2. No product is marked as loaded, and the id lists do not
    // need it.
    attendre(prixLocaux->sauvegarderPrixSpeciaux({prixLocal(1, 0, 1, 3), prixLocal(2, 6, 2, 2), prixLocal(3, 0, 2, 1)
                                                      .copyWith({.idProduit = 41})}));
    env.configuration->idBoutiqueSelectionnee = 2;
    // Product 40 is left out although shop 2 has a price for it, because that price belongs to
    // combination 6 and is reported by the combination list instead. With shop 0 selected below,
    // price 1 counts again and brings 40 back.
    EXPECT_THAT(attendre(prix->recupererIdsProduitsAvecPrixSpeciaux()), UnorderedElementsAre(41));
    EXPECT_THAT(attendre(prix->recupererIdsDeclinaisonsAvecPrixSpeciaux()), UnorderedElementsAre(6));
    env.configuration->idBoutiqueSelectionnee = 0;
    EXPECT_THAT(attendre(prix->recupererIdsProduitsAvecPrixSpeciaux()), UnorderedElementsAre(40, 41));
    EXPECT_TRUE(boutique.requetes().isEmpty());

    // Through the database method, the shop's database answers.
    attendre(env.methodes->configurerBddPourTout());
    insererPrixEnBase(55, QStringLiteral("0000-00-00 00:00:00"));
    // Products 40 and 41 are still in the local store, so getting 55 alone shows that the database
    // answer replaces the local one and is not merged with it.
    EXPECT_THAT(attendre(prix->recupererIdsProduitsAvecPrixSpeciaux()), UnorderedElementsAre(55));
}

TEST_F(ServicePrixSpeciauxTest, ViderLeCacheOublieLesPrixEtLesMarqueurs)
{
    connecter(MethodeOperation::api);
    attendre(prix->obtenirTousPrixSpeciauxProduit(12));
    attendre(prix->viderCacheSQLite());

    // The whole map is gone, not just the entry of product 12. This has to be checked before the
    // next read, which fills it again.
    EXPECT_FALSE(env.configuration->prixSpeciaux.has_value());
    EXPECT_FALSE(attendre(prixLocaux->estProduitSynchronise(12)));
    const PrixSpeciauxParDeclinaison groupes = attendre(prix->obtenirTousPrixSpeciauxProduit(12));
    EXPECT_THAT(groupes.cles(), UnorderedElementsAre(0, 4));
    // One read before the clearing and one after it: with the marker forgotten as well, the local
    // store can no longer spare the shop.
    EXPECT_EQ(lecturesPrix(), 2);
}

} // namespace
} // namespace tests
