/*
 * Runs the product worker against a shop double and checks what reaches it for combinations, their
 * stock locations and product images. Each fixture test starts from product 1 with combinations 11
 * and 12, calls the worker, then inspects both the recorded requests and the rows the double now
 * holds. Request lists accumulate, so a test clears them before it counts the requests of the next
 * call. The date conversion is tested on its own, without the fixture.
 */
#include "fixture_produits.h"
#include "config/exceptions.h"
#include "donnees/workers/api/requetes/ressources_essai.h"

#include <QFile>
#include <QTemporaryDir>

namespace tests {
namespace {

class DeclinaisonsProduitsApiTest : public ProduitsApiTest {
protected:
    void SetUp() override
    {
        ProduitsApiTest::SetUp();
        // The base SetUp runs first because the rows are added to the shop it prepares.
        // Combination 11 is the default and owns the only stock row; 12 has none, and the location
        // test depends on that gap.
        boutique.ajouterElement("products", produitDouble(1, "Mug", {11, 12}));
        Ligne defaut = declinaisonDouble(11, 1, {31});
        defaut.inserer("default_on", "1");
        // These three fields have no counterpart set in declinaisonLocale, and an attribute change
        // does not pass them either, so a write that rebuilt the row from its arguments alone
        // would lose them.
        defaut.inserer("upc", "012345678905");
        defaut.inserer("mpn", "MPN-11");
        defaut.inserer("location", "Étagère");
        boutique.ajouterElement("combinations", defaut);
        boutique.ajouterElement("combinations", declinaisonDouble(12, 1, {32}));
        boutique.ajouterElement("stock_availables", stockDouble(5, 1, 11, 4, "A1"));
    }

    // Reads a field from the double after a write, as text whatever type it was stored with. The
    // element must exist, since the returned pointer is dereferenced directly.
    QString champDouble(const QString& ressource, qint64 id, const QString& champ) const
    {
        return lecture::texte(boutique.element(ressource, id)->champs.valeur(champ));
    }

    // The combination as the product service holds it.
    static DeclinaisonProduit declinaisonLocale(qint64 id, const QString& emplacement)
    {
        DeclinaisonProduit d;
        d.idDeclinaison = id;
        d.idProduit = 1;
        d.reference = "REF-" + QString::number(id);
        d.prixAjout = 2.5;
        d.quantiteMinimale = 1;
        d.emplacement = emplacement;
        return d;
    }
};

TEST_F(DeclinaisonsProduitsApiTest, LaNouvelleDeclinaisonParDefautSuitLEffacementDeLAncienne)
{
    // The arguments are the old default, then the new one. The PUT clearing 11 must come before
    // the PUT setting 12, so that two combinations are not both flagged at any moment.
    attendre(worker().definirDeclinaisonParDefaut(11, 12));
    const QList<RequeteRecue> envois = requetesDe("PUT", "/api/combinations/");
    ASSERT_EQ(envois.size(), 2);
    EXPECT_EQ(envois[0].chemin, "/api/combinations/11");
    EXPECT_EQ(champEnvoye(envois[0].corps, "default_on"), "0");
    EXPECT_EQ(envois[1].chemin, "/api/combinations/12");
    EXPECT_EQ(champEnvoye(envois[1].corps, "default_on"), "1");
    EXPECT_EQ(champDouble("combinations", 11, "default_on"), "0");
    EXPECT_EQ(champDouble("combinations", 12, "default_on"), "1");
    EXPECT_EQ(champDouble("combinations", 11, "mpn"), "MPN-11");

    boutique.viderRequetes();
    // When old and new are the same combination there is nothing to clear, so a single PUT is
    // expected instead of two.
    attendre(worker().definirDeclinaisonParDefaut(12, 12));
    EXPECT_EQ(requetesDe("PUT", "/api/combinations/").size(), 1);

    boutique.viderRequetes();
    // An unknown field name and an unknown combination both end in an exception, and neither may
    // send a PUT first.
    EXPECT_NE(echecDe(worker().modifierDeclinaisonParChamp(12, "couleur", "rouge")), nullptr);
    EXPECT_NE(echecDe(worker().modifierDeclinaisonParChamp(99, "reference", "X")), nullptr);
    EXPECT_TRUE(requetesDe("PUT", "/api/").isEmpty());

    // The caller's field name differs from the shop's: dateDisponibilite is written to
    // available_date, and the day-first date becomes 2025-07-14.
    attendre(worker().modifierDeclinaisonParChamp(12, "dateDisponibilite", "14/07/2025"));
    EXPECT_EQ(champDouble("combinations", 12, "available_date"), "2025-07-14");
}

TEST_F(DeclinaisonsProduitsApiTest, LesAttributsRemplacesGardentLeResteDeLaDeclinaison)
{
    // The new list replaces the old one instead of extending it: attribute 32 is not involved, 31
    // goes, and 40 and 41 remain, in the order given.
    attendre(worker().modifierAttributsDeclinaison({AttributProduit{.idAttribut = 40}, AttributProduit{.idAttribut = 41}}, 11));
    const ElementDoubleBoutique* apres = boutique.element("combinations", 11);
    EXPECT_EQ(lecture::texte(apres->champs.valeur("upc")), "012345678905");
    EXPECT_EQ(lecture::texte(apres->champs.valeur("mpn")), "MPN-11");
    EXPECT_EQ(lecture::texte(apres->champs.valeur("location")), "Étagère");
    EXPECT_EQ(lecture::texte(apres->champs.valeur("reference")), "REF-11");
    EXPECT_EQ(lecture::texte(apres->champs.valeur("default_on")), "1");
    const QVariantList valeurs = apres->associations.valeur("product_option_values");
    ASSERT_EQ(valeurs.size(), 2);
    EXPECT_EQ(lecture::texte(valeurs[1].value<Ligne>().valeur("id")), "41");
}

TEST_F(DeclinaisonsProduitsApiTest, LEmplacementVaDansLaLigneDeStockEtSEfface)
{
    // One call writes two resources: the price goes to combination 11, where 2.5 is stored as
    // 2.500000, and the location goes to stock row 5. That row's quantity of 4 must survive the
    // write.
    attendre(worker().modifierDeclinaisonComplete(declinaisonLocale(11, "B7")));
    EXPECT_EQ(champDouble("stock_availables", 5, "location"), "B7");
    EXPECT_EQ(champDouble("stock_availables", 5, "quantity"), "4") << "the quantity goes back as read";
    EXPECT_EQ(champDouble("combinations", 11, "price"), "2.500000");

    // With a stock row present, an empty location is an instruction to erase, not a value to skip.
    // That is why row 5 receives a second PUT.
    attendre(worker().modifierDeclinaisonComplete(declinaisonLocale(11, "")));
    EXPECT_EQ(champDouble("stock_availables", 5, "location"), "");
    EXPECT_EQ(requetesDe("PUT", "/api/stock_availables/5").size(), 2);

    // No stock row: an empty location goes on, a location fails before the combination is sent.
    boutique.viderRequetes();
    attendre(worker().modifierDeclinaisonComplete(declinaisonLocale(12, "")));
    EXPECT_EQ(requetesDe("PUT", "/api/combinations/12").size(), 1);
    boutique.viderRequetes();
    // Combination 12 has no row to hold C1. The row has to be looked up before anything is
    // written, otherwise the combination would be changed while the call reports a failure.
    const std::exception_ptr echec = echecDe(worker().modifierDeclinaisonComplete(declinaisonLocale(12, "C1")));
    ASSERT_NE(echec, nullptr);
    EXPECT_EQ(texteErreur(echec), traduire("workers.stock_introuvable_declinaison", {{"id", "12"}}));
    EXPECT_TRUE(requetesDe("PUT", "/api/").isEmpty());
}

TEST_F(DeclinaisonsProduitsApiTest, CreationEtSuppressionDeDeclinaisons)
{
    attendre(worker().ajouterDeclinaisonAPI({AttributProduit{.idAttribut = 50}}, 1));
    // The double numbers the new combination 13, following 12. The assertion on the pointer stops
    // the test before the dereferences below.
    const ElementDoubleBoutique* creee = boutique.element("combinations", 13);
    ASSERT_TRUE(creee);
    EXPECT_EQ(lecture::texte(creee->champs.valeur("id_product")), "1");
    EXPECT_EQ(creee->associations.valeur("product_option_values").size(), 1);

    // The second argument travels as id_shop_group. A repeated deletion is reported as false, not
    // as an exception.
    EXPECT_TRUE(attendre(worker().supprimerDeclinaisonAPI(13, 2)));
    EXPECT_FALSE(boutique.element("combinations", 13));
    EXPECT_EQ(requetesDe("DELETE", "/api/combinations/13").value(0).parametre("id_shop_group"), "2");
    EXPECT_FALSE(attendre(worker().supprimerDeclinaisonAPI(13, 2))) << "the shop no longer has it";
}

TEST(DateDeDeclinaisonApi, LesFormesLuesDonnentAnneeMoisJour)
{
    // Day-first dates are reordered and a time part is dropped. The zero date, a dash, free text
    // and a day missing from the calendar, such as 31 February, all give an empty string.
    const QList<QPair<QString, QString>> cas{{"14/07/2025", "2025-07-14"},    {"2025-07-14", "2025-07-14"},
                                             {"0000-00-00", ""},              {"-", ""},
                                             {"", ""},                        {"2025-07-14T10:30:00", "2025-07-14"},
                                             {"hier", ""},                    {"31/02/2025", ""}};
    for (const auto& [entree, attendu] : cas)
        EXPECT_EQ(WorkerProduitApi::_formaterDatePourApi(entree), attendu) << entree.toStdString();
}

TEST_F(DeclinaisonsProduitsApiTest, LesImagesDuProduitSontEnvoyeesEtSupprimees)
{
    QTemporaryDir dossier;
    // The upper-case extension is deliberate input: the upload below must accept it like a
    // lower-case one.
    const QString png = dossier.filePath("mug.PNG");
    QFile fichier(png);
    ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
    fichier.write(essai::imagePng());
    // Closing flushes the bytes to disk; the worker and the copy below read the file by its path.
    fichier.close();

    const std::optional<qint64> id = attendre(worker().uploaderImageProduit(1, png));
    ASSERT_TRUE(id);
    EXPECT_TRUE(boutique.images("products", 1).contains(*id));

    const QString bmp = dossier.filePath("mug.bmp");
    // The copy holds the same PNG bytes, so only the extension can explain the refusal. Like the
    // absent file, it must be turned down before any request is made.
    ASSERT_TRUE(QFile::copy(png, bmp));
    boutique.viderRequetes();
    EXPECT_FALSE(attendre(worker().uploaderImageProduit(1, bmp)));
    EXPECT_FALSE(attendre(worker().uploaderImageProduit(1, dossier.filePath("absent.png"))));
    EXPECT_TRUE(boutique.requetes().isEmpty());

    EXPECT_TRUE(attendre(worker().supprimerImageProduit(1, *id)));
    EXPECT_TRUE(boutique.images("products", 1).isEmpty());
    // The shop answers 404 for an image it no longer has.
    ReponseProgrammee absente;
    // The condition matches every DELETE, so the programmed 404 answers the next deletion. The
    // image is already gone, which is the state the caller wanted, hence true.
    absente.condition = [](const RequeteRecue& q) { return q.methode == "DELETE"; };
    absente.statut = 404;
    boutique.programmer(absente);
    EXPECT_TRUE(attendre(worker().supprimerImageProduit(1, *id))) << "an image the shop no longer has";
    // The list was last cleared before the refused uploads, so index 0 is the first, successful
    // deletion.
    EXPECT_EQ(requetesDe("DELETE", "/api/images/products/1/").value(0).entete("content-type"), "application/json");
}

} // namespace
} // namespace tests
