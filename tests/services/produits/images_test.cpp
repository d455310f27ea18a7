// Product images against the shop double's web service (uploads as multipart, refused
// extensions) and MariaDB (the read-back of the images alone), and captions kept local.
#include "fixture_produits_service.h"

#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/data_management/service_images_produits.h"
#include "services/utils/rechargement_images.h"
#include "services/utils/service_debug.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gmock/gmock.h>

namespace tests {
namespace {

// Runs each test with HOME in a temporary folder and with its own registered image service, so
// files written under the home folder stay out of the user's real one.
class ImagesProduitsTest : public ProduitsServiceTest {
protected:
    void SetUp() override
    {
        // HOME changes before the base SetUp and before the image service is built, so whatever
        // reads it while being set up already gets the temporary folder.
        _homeInitial = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        ProduitsServiceTest::SetUp();
        images = std::make_shared<ServiceImagesProduits>(env.debug);
        // Registered so that code looking the service up works on the instance the tests inspect
        // through `images`.
        LocalisateurServices::instance().enregistrerSingleton<ServiceImagesProduits>(images);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: HOME comes back last, so the base teardown still runs against
        // the temporary folder.
        images.reset();
        ProduitsServiceTest::TearDown();
        qputenv("HOME", _homeInitial);
    }

    // A file in the product image folder.
    void fichierLocal(const QString& nom)
    {
        // The home folder is new for each test, so the image folder may not exist yet; mkpath also
        // succeeds when it does. The content is not a real image, which is enough for tests that
        // only ask whether a file is there.
        QDir().mkpath(images->repertoireEntite());
        QFile fichier(QDir(images->repertoireEntite()).filePath(nom));
        // A failed ASSERT leaves this helper only; the calling test goes on, marked as failed.
        ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
        fichier.write("jpeg");
    }

    // A small real image of that format in the temporary folder.
    QString fichierImage(const QString& nom, const char* format)
    {
        // The format is passed to save explicitly, so the content follows `format` and not the
        // extension in `nom`. The fill is needed because a new QImage has uninitialised pixels.
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString chemin = dossier.filePath(nom);
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(image.save(chemin, format));
        return chemin;
    }

    // Only POST counts as an upload; requests with another method under the same path are left
    // out.
    QList<RequeteRecue> envoisImages() const
    {
        QList<RequeteRecue> envois;
        for (const RequeteRecue& r : boutique.requetes(QStringLiteral("/api/images/products"))) {
            if (r.methode == QLatin1String("POST"))
                envois.append(r);
        }
        return envois;
    }

    // Holds the source pictures, apart from `home`, so a picture waiting to be uploaded is not
    // mistaken for one in the local image folder. Both folders are deleted with the fixture.
    QTemporaryDir dossier;
    QTemporaryDir home;
    std::shared_ptr<ServiceImagesProduits> images;

private:
    QByteArray _homeInitial;
};

TEST_F(ImagesProduitsTest, EnvoiParLeServiceWeb)
{
    connecter(MethodeOperation::api);
    // Product 7 is built on both sides: the double needs it to attach the image, and the local
    // store needs it to receive the new image id.
    produitBoutique(7, QStringLiteral("Tasse"));
    produitLocal(7, QStringLiteral("Tasse"));
    const Produit produit = attendre(workerProduits->lireProduitParId(7)).value();
    // Later checks compare with this starting value, so they do not depend on reloads counted
    // before this point.
    const int compteur = rechargementImagesProduitsNotifier().valeur();

    EXPECT_TRUE(attendre(service->uploaderImageProduit(produit, fichierImage(QStringLiteral("tasse.png"), "PNG"))));
    EXPECT_EQ(rechargementImagesProduitsNotifier().valeur(), compteur + 1);

    const QList<RequeteRecue> envois = envoisImages();
    ASSERT_EQ(envois.size(), 1);
    EXPECT_EQ(envois.first().chemin, QStringLiteral("/api/images/products/7"));
    EXPECT_TRUE(envois.first().entete(QStringLiteral("content-type")).startsWith(QStringLiteral("multipart/form-data")));
    // The double picks the image id, so the id expected in the local store is taken from it
    // instead of being written here.
    const QList<qint64> idsDouble = boutique.images(QStringLiteral("products"), 7).keys();
    ASSERT_EQ(idsDouble.size(), 1);
    EXPECT_EQ(attendre(workerProduits->lireProduitParId(7))->idsImages, QList<QString>{QString::number(idsDouble.first())});

    // A refused extension: false, a warning, nothing sent, nothing read back.
    boutique.viderRequetes();
    // Requests and messages are both emptied, so the checks below see only what the refused upload
    // caused.
    env.debug->viderMessages();
    EXPECT_FALSE(attendre(service->uploaderImageProduit(produit, fichierImage(QStringLiteral("tasse.bmp"), "BMP"))));
    // Still one above the start: the first upload counted, the refused one did not.
    EXPECT_EQ(rechargementImagesProduitsNotifier().valeur(), compteur + 1);
    EXPECT_TRUE(boutique.requetes(QStringLiteral("/api/images")).isEmpty());
    EXPECT_TRUE(boutique.requetes(QStringLiteral("/api/products")).isEmpty());
    EXPECT_TRUE(env.journal(NiveauDebug::avertissement)
                    .contains(traduire(QStringLiteral("debug.service_produits_upload_image_echec"),
                                       {{QStringLiteral("nom"), QStringLiteral("Tasse")}})));
}

TEST_F(ImagesProduitsTest, SuppressionEtFichiersLocaux)
{
    connecter(MethodeOperation::api);
    produitBoutique(7, QStringLiteral("Tasse"));
    // Two images, so that deleting one can be shown to leave the other's id and file in place.
    const qint64 premiere = boutique.ajouterImage(QStringLiteral("products"), 7, QByteArrayLiteral("png"));
    const qint64 seconde = boutique.ajouterImage(QStringLiteral("products"), 7, QByteArrayLiteral("png"));
    Produit produit;
    produit.idProduit = 7;
    produit.nom = QStringLiteral("Tasse");
    produit.dateCreation = DateHeure::local(2025, 1, 1);
    produit.idsImages = {QString::number(premiere), QString::number(seconde)};
    produit.idImagePrincipale = QString::number(premiere);
    attendre(workerProduits->sauvegarderProduits({produit}));
    fichierLocal(QStringLiteral("%1.jpg").arg(premiere));
    fichierLocal(QStringLiteral("%1.jpg").arg(seconde));

    // Files are named by image id: a file named by the product id is not the product's image.
    EXPECT_TRUE(attendre(service->imageProduitExisteLocalement(produit)));
    // The copy still lists both images, whose files exist, yet the answer must be false: the main
    // image id, here 999, decides.
    Produit sansFichier = produit;
    sansFichier.idImagePrincipale = QStringLiteral("999");
    fichierLocal(QStringLiteral("7.jpg"));
    EXPECT_FALSE(attendre(service->imageProduitExisteLocalement(sansFichier)));

    const int compteur = rechargementImagesProduitsNotifier().valeur();
    // The deletion returns the product as it stands afterwards. Both that result and the stored
    // row are checked, since a caller may use either.
    const std::optional<Produit> relu = attendre(service->supprimerImageProduit(produit, seconde));

    // ASSERT stops the test here when the optional is empty, because the next line dereferences
    // it.
    ASSERT_TRUE(relu.has_value());
    EXPECT_EQ(relu->idsImages, QList<QString>{QString::number(premiere)});
    EXPECT_EQ(attendre(workerProduits->lireProduitParId(7))->idsImages, QList<QString>{QString::number(premiere)});
    EXPECT_FALSE(images->imageExisteLocalement(seconde));
    EXPECT_TRUE(images->imageExisteLocalement(premiere));
    EXPECT_EQ(rechargementImagesProduitsNotifier().valeur(), compteur + 1);

    // An image the shop no longer has: nothing.
    EXPECT_FALSE(attendre(service->supprimerImageProduit(produit, 4242)).has_value());
}

// In database mode the upload still goes out as one web service POST, while the images are read
// back from MariaDB.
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
    // Category 5, and the combination and stock set below, exist only in this local copy; the
    // double lists product 7 with category 2 and no combination. A read-back that replaced the
    // whole product would lose them.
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
    // Inserted before the upload because the double and the MariaDB database are separate: a POST
    // to the double adds no row here. The cover flag is what should make image 1 the main one.
    base().inserer(QStringLiteral("image"), {{QStringLiteral("id_image"), 1}, {QStringLiteral("id_product"), 7},
                                             {QStringLiteral("position"), 1}, {QStringLiteral("cover"), 1}});
    base().inserer(QStringLiteral("image_lang"), {{QStringLiteral("id_image"), 1}, {QStringLiteral("id_lang"), 1},
                                                  {QStringLiteral("legend"), QStringLiteral("Tasse rouge")}});

    EXPECT_TRUE(attendre(service->uploaderImageProduit(local, fichierImage(QStringLiteral("tasse.jpg"), "JPG"))));

    EXPECT_EQ(envoisImages().size(), 1);
    const Produit apres = attendre(workerProduits->lireProduitParId(7)).value();
    // The ids, the main image and the caption checked below all come from the rows inserted above.
    EXPECT_EQ(apres.idsImages, QList<QString>{QStringLiteral("1")});
    EXPECT_EQ(apres.idImagePrincipale, QStringLiteral("1"));
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // comma inside the braces.
    EXPECT_EQ(apres.idCategories, (QList<qint64>{2, 5}));
    // Guards the call to first() below, which must not be made on an empty list.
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
    // The product already holds image 3 locally, so the caption is set on an image the store
    // knows.
    p.idsImages = {QStringLiteral("3")};
    attendre(workerProduits->sauvegarderProduits({p}));
    // From here on, a recorded request could only come from the caption change.
    boutique.viderRequetes();

    EXPECT_TRUE(attendre(service->modifierLegendeImage(3, QStringLiteral("Vue de dessus"))));

    EXPECT_EQ(attendre(workerProduits->lireLegendesImages({3})).value(3), QStringLiteral("Vue de dessus"));
    // Read from the table to see the language as well: the caption must fill exactly one row, for
    // language 1.
    const QList<Ligne> lignes = attendre(env.worker->database()->requete(
        QStringLiteral("SELECT id_lang FROM ps_image_lang WHERE id_image = 3")));
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_EQ(lignes.first().valeur("id_lang").toLongLong(), 1);
    // Called without a path, so a request to any resource would fail the check, not just one to
    // the images.
    EXPECT_TRUE(boutique.requetes().isEmpty());
}

} // namespace
} // namespace tests
