// Image files on disk and their download from the shop double's public image folders: file
// names and URLs, the typed then untyped requests, one download per id, what a failed
// download leaves, the folder clean-up, the refusal of unsafe type names and folders, the
// registration of the image services and the reload counters.
#include "config/exceptions.h"
#include "config/injection_dependances.h"
#include "donnees/workers/api/helper_worker_api.h"
#include "donnees/workers/sqlite/worker_sqlite.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/core/environnement_serveurs.h"
#include "services/data_management/helper_images.h"
#include "services/data_management/service_images_categories.h"
#include "services/data_management/service_images_marques.h"
#include "services/data_management/service_images_produits.h"
#include "services/utils/rechargement_images.h"
#include "services/utils/service_debug.h"
#include "support/attente.h"
#include "support/double_boutique.h"
#include "support/impression_qt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using tests::attendre;

// The space after \xE0 ends the escape; a hexadecimal digit there would be read as part of it.
const QByteArray octetsImage = QByteArrayLiteral("\xFF\xD8\xFF\xE0 image JPEG");

// Creates the missing parent folders, then replaces the content. The default "ancien" lets a test
// tell an earlier file from a downloaded one. A failed ASSERT leaves this helper but not the test
// that called it.
void ecrireFichierTest(const QString& chemin, const QByteArray& octets = QByteArrayLiteral("ancien"))
{
    QDir().mkpath(QFileInfo(chemin).path());
    QFile fichier(chemin);
    ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
    fichier.write(octets);
}

// A file that cannot be opened gives an empty array, so comparing it with the expected bytes fails
// instead of stopping the test.
QByteArray lireFichierTest(const QString& chemin)
{
    QFile fichier(chemin);
    return fichier.open(QIODevice::ReadOnly) ? fichier.readAll() : QByteArray();
}

// Runs both reads at once: the second starts while the first one's request is out.
QCoro::Task<QList<std::optional<QString>>> deuxLecturesMarque(std::shared_ptr<ServiceImagesMarques> images,
                                                              Serveur serveur, Marque marque)
{
    // A QCoro task starts when it is called and runs to its first suspension, so both reads are
    // under way before either is awaited. Parameters taken by value stay alive in the coroutine
    // while it waits.
    QCoro::Task<std::optional<QString>> premiere = images->lireImageMarque(serveur, marque);
    QCoro::Task<std::optional<QString>> seconde = images->lireImageMarque(serveur, marque);
    QList<std::optional<QString>> chemins;
    // The results keep the order of the calls, whichever read ends first.
    chemins.append(co_await std::move(premiere));
    chemins.append(co_await std::move(seconde));
    co_return chemins;
}

// Runs the image services against a temporary HOME and a local shop double. HOME and the request
// delays belong to the whole process, so SetUp saves them and TearDown puts them back.
class ImagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        _homeInitial = qgetenv("HOME");
        // HOME changes before the environment is installed, so that image folders are made in the
        // temporary directory and not in the account's own Documents.
        qputenv("HOME", home.path().toUtf8());
        env.installer();
        _delaisInitiaux = HelperWorkerApi::delais();
        // Short delays keep a failing request from holding up the suite. A test that needs a
        // tighter limit sets its own; TearDown restores the values saved on the line above.
        HelperWorkerApi::definirDelais({.attenteMax = std::chrono::milliseconds(1500),
                                        .premierePause = std::chrono::milliseconds(10)});
    }

    void TearDown() override
    {
        HelperWorkerApi::definirDelais(_delaisInitiaux);
        env.retirer();
        qputenv("HOME", _homeInitial);
    }

    // Spelled out here rather than asked of HelperImages, so the tests check the place of the
    // folder too.
    QString racineImages() const { return home.filePath(QStringLiteral("Documents/Quorbelin/Images")); }

    // The double's profile saved as the current server.
    Serveur serveurActuel()
    {
        // Needed by the tests that let a service find its server by itself; the others hand
        // boutique.serveurWebservice() to the call.
        Serveur serveur = boutique.serveurWebservice();
        serveur.estActuel = true;
        env.enregistrer(serveur, true);
        return serveur;
    }

    // Lists the image requests in the order received and leaves out the rest. Comparing the whole
    // list therefore checks which names were asked for, in what order and how many times.
    QStringList cheminsDemandes() const
    {
        QStringList chemins;
        for (const tests::RequeteRecue& requete : boutique.requetes(QStringLiteral("/img/")))
            chemins.append(requete.chemin);
        return chemins;
    }

    // Declared before env and boutique, so it is destroyed after them and the folder outlives
    // both.
    QTemporaryDir home;
    tests::EnvironnementServeurs env;
    tests::DoubleBoutique boutique;

private:
    QByteArray _homeInitial;
    DelaisRequetesApi _delaisInitiaux;
};

TEST_F(ImagesTest, LesAdressesDesImagesSuiventLaDispositionDeLaBoutique)
{
    struct CasBase {
        const char* urlApi;
        const char* adresse;
        const char* base;
    };
    const std::vector<CasBase> bases = {
        {"https://boutique.fr/api", "db.fr", "https://boutique.fr"},
        {"https://boutique.fr/api/", "db.fr", "https://boutique.fr"},
        {"https://boutique.fr/shop", "db.fr", "https://boutique.fr/shop"},
        {"", "boutique.fr", "https://boutique.fr"},
        {"  ", "boutique.fr", "https://boutique.fr"},
        {"", "", ""},
    };
    for (const CasBase& c : bases) {
        SCOPED_TRACE(c.urlApi);
        Serveur serveur;
        serveur.urlApi = QString::fromUtf8(c.urlApi);
        serveur.adresse = QString::fromUtf8(c.adresse);
        // Goes through both steps: the first picks the base from the server profile, the second
        // takes /api off.
        EXPECT_EQ(HelperImages::lireUrlBaseSansApi(HelperImages::lireUrlBaseImages(serveur)), QString::fromUtf8(c.base));
    }

    const QString base = QStringLiteral("https://boutique.fr/api/");
    struct CasUrl {
        QString obtenue;
        const char* attendue;
    };
    // A product image sits in one folder per digit of its id: 123 gives 1/2/3/123.jpg and 10 gives
    // 1/0/10.jpg. The other kinds put the file straight in their folder. A missing type and an
    // empty one both give the name without a suffix.
    const std::vector<CasUrl> urls = {
        {HelperImages::construireUrlImageProduit(123, QStringLiteral("home_default"), base),
         "https://boutique.fr/img/p/1/2/3/123-home_default.jpg"},
        {HelperImages::construireUrlImageProduit(123, std::nullopt, base), "https://boutique.fr/img/p/1/2/3/123.jpg"},
        {HelperImages::construireUrlImageProduit(5, QStringLiteral("small"), base), "https://boutique.fr/img/p/5/5-small.jpg"},
        {HelperImages::construireUrlImageProduit(10, QString(), base), "https://boutique.fr/img/p/1/0/10.jpg"},
        {HelperImages::construireUrlImageSimple(7, QStringLiteral("m"), base, QStringLiteral("small_default")),
         "https://boutique.fr/img/m/7-small_default.jpg"},
        {HelperImages::construireUrlImageSimple(3, QStringLiteral("c"), base), "https://boutique.fr/img/c/3.jpg"},
        // A type name from the shop never adds a path segment or a query to the URL.
        {HelperImages::construireUrlImageSimple(3, QStringLiteral("c"), base, QStringLiteral("../x?y")),
         "https://boutique.fr/img/c/3-..%2Fx%3Fy.jpg"},
    };
    for (const CasUrl& c : urls)
        EXPECT_EQ(c.obtenue, QString::fromUtf8(c.attendue));
}

TEST_F(ImagesTest, LesDossiersSontCreesSousLesDocumentsReservesAuCompte)
{
    const auto images = std::make_shared<ServiceImagesProduits>(env.debug);
    EXPECT_EQ(images->repertoireEntite(), racineImages() + QStringLiteral("/p"));
    EXPECT_EQ(images->obtenirCheminImage(42), racineImages() + QStringLiteral("/p/42.jpg"));
    EXPECT_EQ(images->obtenirCheminImage(42, QStringLiteral("home_default")),
              racineImages() + QStringLiteral("/p/42-home_default.jpg"));
    // An empty type counts as no type: the name is 42.jpg, not 42-.jpg.
    EXPECT_EQ(images->obtenirCheminImage(42, QString()), racineImages() + QStringLiteral("/p/42.jpg"));
    for (const QString& dossier : {home.filePath(QStringLiteral("Documents/Quorbelin")), racineImages(),
                                   images->repertoireEntite()}) {
        SCOPED_TRACE(dossier.toStdString());
        // lstat describes the entry itself, so a symbolic link could not pass with the mode of its
        // target. The mask 0777 drops the file type bits and leaves the permissions, here read,
        // write and enter for the owner alone.
        struct stat etat {};
        ASSERT_EQ(::lstat(QFile::encodeName(dossier).constData(), &etat), 0);
        EXPECT_EQ(etat.st_mode & 0777, 0700u);
    }

    // Without HOME the path falls back on /tmp. TearDown sets the variable again, so later tests
    // do not run without it.
    qunsetenv("HOME");
    EXPECT_EQ(HelperImages::lireRepertoireRacineImages(), QStringLiteral("/tmp/Documents/Quorbelin/Images"));
}

// The typed image is missing on the shop: the untyped one is fetched and stored untyped.
TEST_F(ImagesTest, UneImageProduitTypeeAbsenteEstPriseSansType)
{
    // The product is read below with std::nullopt as its server, so the service needs a current
    // one to download from.
    serveurActuel();
    attendre(env.configuration->sauvegarderMeilleurTypeImageProduits(QStringLiteral("home_default")));
    // Stored on the double without a type, so the request for the home_default name, made first,
    // finds nothing.
    boutique.ajouterFichierImage(QStringLiteral("p"), 123, octetsImage);
    const auto images = std::make_shared<ServiceImagesProduits>(env.debug);
    env.debug->viderMessages();

    Produit produit;
    produit.nom = QStringLiteral("Tasse");
    produit.idImagePrincipale = QStringLiteral("123");
    const std::optional<QString> chemin = attendre(images->lireImageProduit(std::nullopt, produit));

    ASSERT_TRUE(chemin.has_value());
    // The file is named after the image that was really fetched, so a later look at the folder
    // does not take it for a home_default one.
    EXPECT_EQ(*chemin, racineImages() + QStringLiteral("/p/123.jpg"));
    EXPECT_EQ(lireFichierTest(*chemin), octetsImage);
    EXPECT_FALSE(QFileInfo::exists(racineImages() + QStringLiteral("/p/123-home_default.jpg")));
    // The typed name is asked for first, then the untyped one, each of them once.
    EXPECT_EQ(cheminsDemandes(),
              (QStringList{QStringLiteral("/img/p/1/2/3/123-home_default.jpg"), QStringLiteral("/img/p/1/2/3/123.jpg")}));
    for (const tests::RequeteRecue& requete : boutique.requetes(QStringLiteral("/img/")))
        EXPECT_EQ(requete.entete(QStringLiteral("user-agent")), QStringLiteral("Quorbelin/1.0"));
    EXPECT_TRUE(env.journal(NiveauDebug::erreur).isEmpty()) << env.journal().join(u'\n').toStdString();

    // Now on disk: read again without any request, through either reader.
    boutique.viderRequetes();
    // The preferred type is still home_default, yet the untyped file on disk is enough to answer.
    EXPECT_EQ(attendre(images->lireImageParId(123)), chemin);
    EXPECT_TRUE(boutique.requetes().isEmpty());

    // A main image id that is not a number is logged and answers nothing.
    produit.idImagePrincipale = QStringLiteral("12a");
    // The whole text has to be a number: the 12 at the start of "12a" is not used.
    EXPECT_EQ(attendre(images->lireImageProduit(std::nullopt, produit)), std::nullopt);
    // The error log was empty until here, so this is the only error of the test.
    EXPECT_EQ(env.journal(NiveauDebug::erreur),
              QStringList{traduire(QStringLiteral("debug.service_images_produits_id_image_invalide"),
                                   {{QStringLiteral("nom"), QStringLiteral("Tasse")}, {QStringLiteral("id"), QStringLiteral("12a")}})});
}

TEST_F(ImagesTest, DeuxLecturesSimultaneesDUneMarqueFontUneSeuleRequete)
{
    boutique.ajouterFichierImage(QStringLiteral("m"), 7, octetsImage);
    // The answer is held back so that the second read arrives while the first one waits.
    boutique.programmer({.condition = [](const tests::RequeteRecue& r) { return r.chemin.startsWith(QLatin1String("/img/")); },
                         .delai = std::chrono::milliseconds(300)});
    const auto images = std::make_shared<ServiceImagesMarques>(env.debug);
    Marque marque;
    marque.idMarque = 7;
    marque.nom = QStringLiteral("Atelier");

    // The answer is held for 300 ms, so the second read finds the download still running; this
    // stays well under the 1500 ms limit of SetUp, so neither read times out.
    const QList<std::optional<QString>> chemins = attendre(deuxLecturesMarque(images, boutique.serveurWebservice(), marque));

    const QString attendu = racineImages() + QStringLiteral("/m/7.jpg");
    // The read that joined the running download gets the same path as the one that started it.
    EXPECT_EQ(chemins, (QList<std::optional<QString>>{attendu, attendu}));
    // No preferred type is saved in this test, so the untyped name is the first and only request.
    EXPECT_EQ(cheminsDemandes(), QStringList{QStringLiteral("/img/m/7.jpg")});
    EXPECT_EQ(lireFichierTest(attendu), octetsImage);

    // The download is over: a new one of the same id asks the shop again.
    QFile::remove(attendu);
    EXPECT_TRUE(attendre(images->telechargerImage(boutique.serveurWebservice(), 7)));
    // The request log was not emptied: one download from the two reads and one from the direct
    // call make 2.
    EXPECT_EQ(cheminsDemandes().size(), 2);
}

// Whatever the untyped request meets, a failed download leaves no file of the id; only a
// failure to get an answer is an error worth a line.
TEST_F(ImagesTest, UnTelechargementEchoueNeLaissePasDeFichier)
{
    struct Cas {
        const char* nom;
        int statut;
        std::chrono::milliseconds delai; // beyond the time limit: no answer in time
    };
    // The first two cases get an answer that refuses the image. The last has a good status but
    // comes after 1000 ms, beyond the 300 ms limit set below.
    const std::vector<Cas> cas = {
        {"404", 404, std::chrono::milliseconds(0)},
        {"500", 500, std::chrono::milliseconds(0)},
        {"délai dépassé", 200, std::chrono::milliseconds(1000)},
    };
    // With a preferred type saved, each download starts with the typed name and goes on to the
    // untyped one, which is the request the cases act on.
    attendre(env.configuration->sauvegarderMeilleurTypeImageMarques(QStringLiteral("small_default")));
    // Tighter than the limit of SetUp, so the case without an answer ends quickly.
    HelperWorkerApi::definirDelais({.attenteMax = std::chrono::milliseconds(300), .premierePause = std::chrono::milliseconds(10)});
    const auto images = std::make_shared<ServiceImagesMarques>(env.debug);
    const QString fichier = images->obtenirCheminImage(9);

    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // A file left by an earlier download is not kept either.
        ecrireFichierTest(fichier);
        boutique.viderRequetes();
        env.debug->viderMessages();
        tests::ReponseProgrammee reponse;
        // Matches the untyped path exactly, so the typed request before it still gets the double's
        // usual answer.
        reponse.condition = [](const tests::RequeteRecue& r) { return r.chemin == QLatin1String("/img/m/9.jpg"); };
        reponse.statut = c.statut;
        // The body is a good image in each case, so just the status or the delay can make the
        // download fail.
        reponse.corps = octetsImage;
        reponse.delai = c.delai;
        boutique.programmer(reponse);

        EXPECT_FALSE(attendre(images->telechargerImage(boutique.serveurWebservice(), 9)));

        EXPECT_FALSE(QFileInfo::exists(fichier));
        // Each name is asked for once: neither the 500 nor the missing answer brings a second try.
        EXPECT_EQ(cheminsDemandes(), (QStringList{QStringLiteral("/img/m/9-small_default.jpg"), QStringLiteral("/img/m/9.jpg")}));
        const QStringList erreurs = env.journal(NiveauDebug::erreur);
        // A 404 or a 500 is still an answer, so it leaves no error line; a request that ran out of
        // time leaves one.
        if (c.delai.count() > 0) {
            ASSERT_EQ(erreurs.size(), 1) << env.journal().join(u'\n').toStdString();
            // The details start with the folder and the id. The text of the network error after
            // them is not compared.
            EXPECT_TRUE(erreurs.first().startsWith(
                traduire(QStringLiteral("erreurs.erreur_telechargement_image"), {{QStringLiteral("details"), QStringLiteral("m 9: ")}})))
                << erreurs.first().toStdString();
        } else {
            EXPECT_TRUE(erreurs.isEmpty()) << erreurs.join(u'\n').toStdString();
        }
    }

    // Without any address to reach, nothing is asked, logged or deleted.
    ecrireFichierTest(fichier);
    boutique.viderRequetes();
    env.debug->viderMessages();
    // With neither an API URL nor an address there is no base URL, as in the last case of the
    // address test.
    Serveur sansAdresse;
    EXPECT_FALSE(attendre(images->telechargerImage(sansAdresse, 9)));
    EXPECT_TRUE(boutique.requetes().isEmpty());
    EXPECT_TRUE(env.journal().isEmpty());
    // The old file survives here, unlike in the cases above: it is given up only when a request
    // can be made.
    EXPECT_TRUE(QFileInfo::exists(fichier));
}

TEST_F(ImagesTest, ViderLeCacheNeSupprimeQueLesJpgDuDossier)
{
    const auto images = std::make_shared<ServiceImagesCategories>(env.debug);
    const QString dossier = images->repertoireEntite();
    // Just the first two names may go. The others differ by an upper-case extension, another
    // extension, an ending after .jpg, or a place in a subfolder.
    for (const char* nom : {"1.jpg", "2-category_default.jpg", "3.JPG", "notes.txt", "4.jpg.bak", "sous/5.jpg"})
        ecrireFichierTest(dossier + u'/' + QString::fromUtf8(nom));

    attendre(images->viderCacheImages());

    QStringList restants;
    // Sorted by name, so the remaining entries can be compared with a fixed list; the folder is
    // listed too, to show that it stays.
    for (const QFileInfo& entree : QDir(dossier).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        restants.append(entree.fileName());
    EXPECT_EQ(restants, (QStringList{QStringLiteral("3.JPG"), QStringLiteral("4.jpg.bak"), QStringLiteral("notes.txt"),
                                     QStringLiteral("sous")}));
    EXPECT_TRUE(QFileInfo::exists(dossier + QStringLiteral("/sous/5.jpg")));
    EXPECT_TRUE(env.journal(NiveauDebug::erreur).isEmpty());

    // One file: the untyped one goes, a typed one stays; an id without file logs nothing.
    ecrireFichierTest(dossier + QStringLiteral("/8.jpg"));
    ecrireFichierTest(dossier + QStringLiteral("/8-small.jpg"));
    env.debug->viderMessages();
    attendre(images->invaliderCacheImage(8));
    attendre(images->invaliderCacheImage(99));
    EXPECT_FALSE(images->imageExisteLocalement(8));
    // The typed file is looked up under its own name and does not depend on the untyped one.
    EXPECT_TRUE(images->imageExisteLocalement(8, QStringLiteral("small")));
    EXPECT_TRUE(env.journal().isEmpty()) << env.journal().join(u'\n').toStdString();
}

// Image type names come from the shop: one that could leave the folder or the URL's path
// segment never makes a file name, and a download asks for the untyped image instead.
TEST_F(ImagesTest, UnTypeDImageDangereuxVenuDeLaBoutiqueEstRefuse)
{
    const auto images = std::make_shared<ServiceImagesProduits>(env.debug);
    struct Cas {
        const char* nomType;
        bool accepte;
    };
    // The accepted names hold nothing but ASCII letters, digits, underscores and hyphens. A dot is
    // enough to be refused, which rules out "..", "../x" and "x.jpg", and so is an accented
    // letter.
    const std::vector<Cas> cas = {
        {"home_default", true}, {"Large-2x", true}, {"../x", false}, {"a/b", false},
        {"..", false},          {"x y", false},     {"x.jpg", false}, {"é", false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nomType);
        const QString nomType = QString::fromUtf8(c.nomType);
        if (c.accepte) {
            EXPECT_EQ(images->obtenirCheminImage(4, nomType), images->repertoireEntite() + QStringLiteral("/4-") + nomType +
                                                                  QStringLiteral(".jpg"));
        } else {
            // A refused name throws, even when the question is just whether the file exists, so a
            // caller cannot mistake it for an absent image.
            EXPECT_THROW(images->obtenirCheminImage(4, nomType), ErreurSimple);
            EXPECT_THROW(images->imageExisteLocalement(4, nomType), ErreurSimple);
        }
    }

    // The same kind of name now comes through the saved preference, the way a download meets it.
    attendre(env.configuration->sauvegarderMeilleurTypeImageProduits(QStringLiteral("../x")));
    boutique.ajouterFichierImage(QStringLiteral("p"), 45, octetsImage);
    env.debug->viderMessages();
    EXPECT_TRUE(attendre(images->telechargerImage(boutique.serveurWebservice(), 45)));
    // The typed request is skipped, not sent in an escaped form: the untyped name is the only one
    // asked for.
    EXPECT_EQ(cheminsDemandes(), QStringList{QStringLiteral("/img/p/4/5/45.jpg")});
    EXPECT_EQ(QDir(images->repertoireEntite()).entryList(QDir::Files), QStringList{QStringLiteral("45.jpg")});
    // The download turns the refusal into one warning that quotes the name, and still succeeds.
    EXPECT_EQ(env.journal(NiveauDebug::avertissement),
              QStringList{traduire(QStringLiteral("logs_debug.type_image_refuse"), {{QStringLiteral("nom"), QStringLiteral("../x")}})});
}

// A folder of the image tree replaced by a symbolic link is never written through.
TEST_F(ImagesTest, UnDossierDImagesEnLienSymboliqueNEstPasSuivi)
{
    QTemporaryDir ailleurs;
    // The root is made by hand so that the link is in place before the service is built and meets
    // its folder.
    QDir().mkpath(racineImages());
    // QFile::link takes the target first and the link second, so m leads to the other directory.
    ASSERT_TRUE(QFile::link(ailleurs.path(), racineImages() + QStringLiteral("/m")));
    boutique.ajouterFichierImage(QStringLiteral("m"), 7, octetsImage);
    const auto images = std::make_shared<ServiceImagesMarques>(env.debug);
    // Drops what building the service may have logged, so the single error below comes from the
    // download.
    env.debug->viderMessages();

    EXPECT_FALSE(attendre(images->telechargerImage(boutique.serveurWebservice(), 7)));

    // Hidden entries are listed too, so a temporary file written through the link would be seen.
    EXPECT_TRUE(QDir(ailleurs.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // The folder is checked before the shop is asked, so a refused folder costs no request.
    EXPECT_TRUE(boutique.requetes().isEmpty());
    const QStringList erreurs = env.journal(NiveauDebug::erreur);
    ASSERT_EQ(erreurs.size(), 1) << env.journal().join(u'\n').toStdString();
    EXPECT_TRUE(erreurs.first().contains(traduire(QStringLiteral("erreurs.repertoire_images_non_sur"),
                                                  {{QStringLiteral("repertoire"), racineImages() + QStringLiteral("/m")}})))
        << erreurs.first().toStdString();

    // A link put where the file goes is replaced, not followed.
    QFile::remove(racineImages() + QStringLiteral("/m"));
    // Removing the link above did not touch the directory it leads to; m now becomes a real
    // folder, and the download can go on.
    QDir().mkpath(racineImages() + QStringLiteral("/m"));
    const QString cible = ailleurs.filePath(QStringLiteral("cible.jpg"));
    ecrireFichierTest(cible);
    // The link now bears the very name the download has to write, and its target holds "ancien".
    ASSERT_TRUE(QFile::link(cible, images->obtenirCheminImage(7)));
    EXPECT_TRUE(attendre(images->telechargerImage(boutique.serveurWebservice(), 7)));
    // The target keeps its old bytes, which shows that the download did not write through the
    // link.
    EXPECT_EQ(lireFichierTest(cible), QByteArrayLiteral("ancien"));
    // The name now belongs to a regular file with the new bytes, not to a link.
    EXPECT_FALSE(QFileInfo(images->obtenirCheminImage(7)).isSymLink());
    EXPECT_EQ(lireFichierTest(images->obtenirCheminImage(7)), octetsImage);
}

TEST_F(ImagesTest, UneImageDeCategorieVientDuDisqueSinonDuServeurActuel)
{
    const auto images = std::make_shared<ServiceImagesCategories>(env.debug);
    Categorie categorie;
    categorie.idCategorie = 12;

    // Without a current server and without the file: nothing, and one warning of its own.
    env.debug->viderMessages();
    EXPECT_EQ(attendre(images->lireImageCategorie(categorie)), std::nullopt);
    QStringList lignesImages;
    for (const MessageDebug& m : env.debug->messages()) {
        // Other sources may log about the missing server as well, so just the lines of this
        // service are compared.
        if (m.source == QLatin1String("ServiceImagesCategories"))
            lignesImages.append(nomValeur(m.niveau) + u'|' + m.message);
    }
    EXPECT_EQ(lignesImages, QStringList{nomValeur(NiveauDebug::avertissement) + u'|' +
                                        traduire(QStringLiteral("logs_debug.aucun_serveur_telechargement_image_categorie"),
                                                 {{QStringLiteral("id"), 12}})});

    serveurActuel();
    attendre(env.configuration->sauvegarderMeilleurTypeImageCategories(QStringLiteral("category_default")));
    // Stored on the double under the typed name alone, so the first request already succeeds.
    boutique.ajouterFichierImage(QStringLiteral("c"), 12, octetsImage, QStringLiteral("category_default"));
    // Although the typed image is the one fetched, it is stored as 12.jpg, the name under which
    // the next read looks for it.
    const QString attendu = racineImages() + QStringLiteral("/c/12.jpg");
    EXPECT_EQ(attendre(images->lireImageCategorie(categorie)), attendu);
    EXPECT_EQ(cheminsDemandes(), QStringList{QStringLiteral("/img/c/12-category_default.jpg")});
    EXPECT_EQ(lireFichierTest(attendu), octetsImage);

    // On disk: answered without the shop.
    boutique.arreter();
    // The double is stopped, so a read that still needed the network could not give this path.
    EXPECT_EQ(attendre(images->lireImageCategorie(categorie)), attendu);
}

// The image services as the application registers them: brands and products as soon as the
// configuration manager exists, categories in the second phase, even without it.
TEST_F(ImagesTest, LesServicesDImagesSontDesSingletonsDuLocalisateur)
{
    // Takes the test environment out first, because the application's own registration follows.
    // TearDown calls retirer() again, so it has to bear a second call.
    env.retirer();
    auto& localisateur = LocalisateurServices::instance();
    attendre(configurerInjectionDependances());
    const auto debug = obtenirInstance<ServiceDebug>();

    try {
        obtenirInstance<ServiceImagesCategories>();
        // ADD_FAILURE records the failure without leaving the test, and the catch below is there
        // to compare the text of the exception.
        ADD_FAILURE() << "the category images were built before the second phase";
    } catch (const std::exception& erreur) {
        EXPECT_EQ(texteErreur(erreur), traduire(QStringLiteral("erreurs.service_doit_etre_initialise_apres_bdd"),
                                                {{QStringLiteral("service"), QStringLiteral("ServiceImagesCategories")}}));
    }
    // Brands need the configuration manager, not there yet: logged, and asked again later.
    EXPECT_ANY_THROW(obtenirInstance<ServiceImagesMarques>());
    ASSERT_FALSE(debug->messages().isEmpty());
    EXPECT_EQ(debug->messages().last().source, QStringLiteral("ServiceImagesMarques"));
    EXPECT_TRUE(debug->messages().last().message.startsWith(
        traduire(QStringLiteral("debug.service_images_erreur_init_config"), {{QStringLiteral("erreur"), QString()}})));

    // Built alone, the category variant does without it.
    const auto seule = std::make_shared<ServiceImagesCategories>(debug);
    // Where brands throw, categories log a warning and are built; without a manager to ask, their
    // preferred type is then no value.
    EXPECT_EQ(debug->messages().last().niveau, NiveauDebug::avertissement);
    EXPECT_EQ(attendre(seule->obtenirMeilleurTypeImage()), std::nullopt);

    // The local database is set up before the second phase, which makes the configuration manager
    // and the category images available.
    attendre(obtenirInstance<WorkerSqlite>()->initialiserBaseSQLite());
    attendre(initialiserServices());
    const auto marques = obtenirInstance<ServiceImagesMarques>();
    const auto produits = obtenirInstance<ServiceImagesProduits>();
    const auto categories = obtenirInstance<ServiceImagesCategories>();
    // Asking again must give the same pointer, not a second object.
    EXPECT_EQ(obtenirInstance<ServiceImagesMarques>(), marques);
    EXPECT_EQ(obtenirInstance<ServiceImagesProduits>(), produits);
    EXPECT_EQ(obtenirInstance<ServiceImagesCategories>(), categories);
    // Saved through the manager and read back through the service: the registered instance is tied
    // to the manager, unlike the one built alone above.
    attendre(obtenirInstance<GestionnaireConfiguration>()->sauvegarderMeilleurTypeImageCategories(QStringLiteral("small")));
    EXPECT_EQ(attendre(categories->obtenirMeilleurTypeImage()), QStringLiteral("small"));
    // Empties the locator of the services this test registered, so that the next test starts from
    // its own environment.
    localisateur.reinitialiser();
}

TEST_F(ImagesTest, ChaqueCompteurDeRechargementNeReveilleQueSonGenre)
{
    // The three spies are set before the first trigger, so a counter woken by another kind's
    // reload would show.
    QSignalSpy categories(&rechargementImagesCategoriesNotifier(), &CompteurRechargementImages::valeurChangee);
    QSignalSpy marques(&rechargementImagesMarquesNotifier(), &CompteurRechargementImages::valeurChangee);
    QSignalSpy produits(&rechargementImagesProduitsNotifier(), &CompteurRechargementImages::valeurChangee);
    // The counters live as long as the process and may have moved in earlier tests, so the check
    // is on the difference.
    const int avant = rechargementImagesProduitsNotifier().valeur();

    forcerRechargementToutesImagesProduits();
    forcerRechargementToutesImagesProduits();
    forcerRechargementToutesImagesMarques();

    // Two calls in a row give two signals: they are not merged into one.
    EXPECT_EQ(produits.count(), 2);
    EXPECT_EQ(rechargementImagesProduitsNotifier().valeur(), avant + 2);
    EXPECT_EQ(marques.count(), 1);
    EXPECT_EQ(categories.count(), 0);
}

} // namespace
