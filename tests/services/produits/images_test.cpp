// Product images against the shop double's web service (uploads as multipart, refused
// extensions) and MariaDB (the read-back of the images alone), and captions kept local.
#include "fixture_produits_service.h"

#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/utils/service_debug.h"

#include <QImage>
#include <QTemporaryDir>
#include <gmock/gmock.h>

namespace tests {
namespace {

class ImagesProduitsTest : public ProduitsServiceTest {
protected:
    // A small real image of that format in the temporary folder.
    QString fichierImage(const QString& nom, const char* format)
    {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString chemin = dossier.filePath(nom);
        EXPECT_TRUE(image.save(chemin, format));
        return chemin;
    }

    QList<RequeteRecue> envoisImages() const
    {
        QList<RequeteRecue> envois;
        for (const RequeteRecue& r : boutique.requetes(QStringLiteral("/api/images/products"))) {
            if (r.methode == QLatin1String("POST"))
                envois.append(r);
        }
        return envois;
    }

    QTemporaryDir dossier;
};

TEST_F(ImagesProduitsTest, EnvoiParLeServiceWeb)
{
    connecter(MethodeOperation::api);
    produitBoutique(7, QStringLiteral("Tasse"));
    produitLocal(7, QStringLiteral("Tasse"));
    const Produit produit = attendre(workerProduits->lireProduitParId(7)).value();

    EXPECT_TRUE(attendre(service->uploaderImageProduit(produit, fichierImage(QStringLiteral("tasse.png"), "PNG"))));

    const QList<RequeteRecue> envois = envoisImages();
    ASSERT_EQ(envois.size(), 1);
    EXPECT_EQ(envois.first().chemin, QStringLiteral("/api/images/products/7"));
    EXPECT_TRUE(envois.first().entete(QStringLiteral("content-type")).startsWith(QStringLiteral("multipart/form-data")));
    const QList<qint64> idsDouble = boutique.images(QStringLiteral("products"), 7).keys();
    ASSERT_EQ(idsDouble.size(), 1);
    EXPECT_EQ(attendre(workerProduits->lireProduitParId(7))->idsImages, QList<QString>{QString::number(idsDouble.first())});

    // A refused extension: false, a warning, nothing sent, nothing read back.
    boutique.viderRequetes();
    env.debug->viderMessages();
    EXPECT_FALSE(attendre(service->uploaderImageProduit(produit, fichierImage(QStringLiteral("tasse.bmp"), "BMP"))));
    EXPECT_TRUE(boutique.requetes(QStringLiteral("/api/images")).isEmpty());
    EXPECT_TRUE(boutique.requetes(QStringLiteral("/api/products")).isEmpty());
    EXPECT_TRUE(env.journal(NiveauDebug::avertissement)
                    .contains(traduire(QStringLiteral("debug.service_produits_upload_image_echec"),
                                       {{QStringLiteral("nom"), QStringLiteral("Tasse")}})));
}

TEST_F(ImagesProduitsTest, RelectureParLaBaseDesSeulesImages)
{
    connecter(MethodeOperation::baseDonnees);
    produitBoutique(7, QStringLiteral("Tasse"));
    // The local copy: categories, a combination and stock the image read-back must keep.
    Produit local;
    local.idProduit = 7;
    local.nom = QStringLiteral("Tasse");
    local.prix = 10;
    local.idCategorieDefaut = 2;
    local.idCategories = {2, 5};
    local.dateCreation = DateHeure::local(2025, 1, 1);
    local.langues = {ProduitLangue{.idProduit = 7, .idLangue = 1, .nom = QStringLiteral("Tasse")}};
    DeclinaisonProduit rouge;
    rouge.idDeclinaison = 70;
    rouge.idProduit = 7;
    rouge.stock = 4;
    local.declinaisons = {rouge};
    attendre(workerProduits->sauvegarderProduits({local}));
    // The shop's database holds the product with the image the upload made.
    base().inserer(QStringLiteral("product"), {{QStringLiteral("id_product"), 7}, {QStringLiteral("id_tax_rules_group"), 0},
                                               {QStringLiteral("date_add"), QStringLiteral("2025-01-01 00:00:00")},
                                               {QStringLiteral("date_upd"), QStringLiteral("2025-01-01 00:00:00")}});
    base().inserer(QStringLiteral("image"), {{QStringLiteral("id_image"), 1}, {QStringLiteral("id_product"), 7},
                                             {QStringLiteral("position"), 1}, {QStringLiteral("cover"), 1}});
    base().inserer(QStringLiteral("image_lang"), {{QStringLiteral("id_image"), 1}, {QStringLiteral("id_lang"), 1},
                                                  {QStringLiteral("legend"), QStringLiteral("Tasse rouge")}});

    EXPECT_TRUE(attendre(service->uploaderImageProduit(local, fichierImage(QStringLiteral("tasse.jpg"), "JPG"))));

    EXPECT_EQ(envoisImages().size(), 1);
    const Produit apres = attendre(workerProduits->lireProduitParId(7)).value();
    EXPECT_EQ(apres.idsImages, QList<QString>{QStringLiteral("1")});
    EXPECT_EQ(apres.idImagePrincipale, QStringLiteral("1"));
    EXPECT_EQ(apres.idCategories, (QList<qint64>{2, 5}));
    ASSERT_EQ(apres.declinaisons.size(), 1);
    EXPECT_EQ(apres.declinaisons.first().stock, 4);
    EXPECT_EQ(attendre(workerProduits->lireLegendesImages({1})).value(1), QStringLiteral("Tasse rouge"));
}

TEST_F(ImagesProduitsTest, LegendeLocaleSeulement)
{
    connecter(MethodeOperation::api);
    Produit p;
    p.idProduit = 7;
    p.nom = QStringLiteral("Tasse");
    p.dateCreation = DateHeure::local(2025, 1, 1);
    p.idsImages = {QStringLiteral("3")};
    attendre(workerProduits->sauvegarderProduits({p}));
    boutique.viderRequetes();

    EXPECT_TRUE(attendre(service->modifierLegendeImage(3, QStringLiteral("Vue de dessus"))));

    EXPECT_EQ(attendre(workerProduits->lireLegendesImages({3})).value(3), QStringLiteral("Vue de dessus"));
    const QList<Ligne> lignes = attendre(env.worker->database()->requete(
        QStringLiteral("SELECT id_lang FROM ps_image_lang WHERE id_image = 3")));
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_EQ(lignes.first().valeur("id_lang").toLongLong(), 1);
    EXPECT_TRUE(boutique.requetes().isEmpty());
}

} // namespace
} // namespace tests
