// Lazily shown entity images on real files in a temporary folder: the placeholder, the picture
// and the broken image; a reload counter that reloads its own kind only and shows a file's new
// content; the rebinding rules (a file rewritten seconds ago, not half a minute ago); the size
// of pictograms and the tap action; and a slow look-up of an entity the view has left, which
// must not win.
#include "presentation/widgets/images/widget_image_lazy.h"
#include "services/utils/rechargement_images.h"
#include "support/attente.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Contenu = ChargeurImageLazy::Contenu;

// What the views are bound to. The loader reads it through the functions of the configuration, and
// a test that does not care about dates leaves the date empty.
struct EntiteImage {
    qint64 id = 0;
    std::optional<QDateTime> date;
};

// The image files of one kind of entity, and the look-ups made for them.
class BancImages {
public:
    explicit BancImages(CompteurRechargementImages& compteur)
    {
        configuration.compteur = &compteur;
        // The look-up captures this bench, so a bench must stay where it was built and outlive its
        // views; the tests declare it before them.
        configuration.chargeurChemin = [this](const EntiteImage& e) { return chercher(e.id); };
        configuration.identite = [](const EntiteImage& e) { return QVariant(e.id); };
        configuration.dateModification = [](const EntiteImage& e) { return e.date; };
        configuration.pictogramme = Pictogramme::usine;
    }

    QString ecrireImage(qint64 id, const QColor& couleur)
    {
        // The path depends on the id alone: writing id 1 twice overwrites 1.png, which gives new
        // content under an unchanged path.
        const QString chemin = dossier.filePath(QStringLiteral("%1.png").arg(id));
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(couleur);
        image.save(chemin, "PNG");
        chemins.insert(id, chemin);
        return chemin;
    }

    // Holds the look-up of that id until liberer.
    void retenir(qint64 id) { retenues.insert(id, std::make_shared<QPromise<void>>()); }
    // The id must have been held by retenir first, as a missing entry yields a null pointer here.
    // Finishing the promise lets the suspended look-up go on.
    void liberer(qint64 id)
    {
        retenues.value(id)->start();
        retenues.value(id)->finish();
    }

    QCoro::Task<std::optional<QString>> chercher(qint64 id)
    {
        // Counted before any suspension, so a look-up that is still held already shows in the
        // total.
        ++recherches[id];
        // The local copy of the shared pointer keeps the promise alive while the coroutine is
        // suspended. The path is read after the wait, so a held look-up returns what the table
        // contains at its release.
        if (const auto retenue = retenues.value(id))
            co_await retenue->future();
        // No known path is a different answer from a path whose file is absent, though the first
        // test expects the placeholder for both.
        if (!chemins.contains(id))
            co_return std::nullopt;
        co_return chemins.value(id);
    }

    QTemporaryDir dossier;
    QHash<qint64, QString> chemins;
    QHash<qint64, int> recherches;
    QHash<qint64, std::shared_ptr<QPromise<void>>> retenues;
    ConfigurationImageLazy<EntiteImage> configuration;
};

bool charge(const WidgetImageLazy& vue)
{
    // The condition is tested before any waiting, so this returns at once when no load is running.
    // It relies on a load being marked as running as soon as the view is bound, which the last
    // test checks directly.
    return QTest::qWaitFor([&] { return !vue.chargeur().enChargement(); }, 3000);
}

QColor couleurAuCentre(WidgetImageLazy& vue)
{
    // Grabbing renders the widget itself, and the centre pixel, (20, 20) in a box of 40 by 40,
    // falls inside the picture rather than on an edge.
    return vue.grab().toImage().pixelColor(vue.width() / 2, vue.height() / 2);
}

TEST(ImageLazy, LaBoiteMontreLImageLeSubstitutOuLImageCassee)
{
    BancImages banc(rechargementImagesProduitsNotifier());
    banc.ecrireImage(1, Qt::red);
    // This file exists but cannot be decoded, unlike id 3, whose path leads to a file never
    // written, and id 4, which has no path at all.
    QFile corrompu(banc.dossier.filePath(QStringLiteral("2.png")));
    ASSERT_TRUE(corrompu.open(QIODevice::WriteOnly));
    corrompu.write("pas une image");
    corrompu.close();
    banc.chemins.insert(2, corrompu.fileName());
    banc.chemins.insert(3, banc.dossier.filePath(QStringLiteral("absent.png")));

    struct Cas {
        qint64 id;
        Contenu contenu;
    };
    for (const Cas& c : {Cas{1, Contenu::image}, Cas{2, Contenu::imageCassee}, Cas{3, Contenu::substitut},
                         Cas{4, Contenu::substitut}}) {
        SCOPED_TRACE(c.id);
        WidgetImageLazy vue(EntiteImage{c.id}, banc.configuration, {.taille = QSize(40, 40)});
        vue.show();
        ASSERT_TRUE(charge(vue));
        EXPECT_EQ(vue.contenuAffiche(), c.contenu);
        // The absent state goes with the placeholder alone: a file that is there but unreadable is
        // not absent.
        EXPECT_EQ(vue.chargeur().absent(), c.contenu == Contenu::substitut);
    }

    // The file of a shown picture goes: the broken image.
    WidgetImageLazy vue(EntiteImage{1}, banc.configuration, {.taille = QSize(40, 40)});
    // The load has to be over before the file goes. A file already missing at look-up gives the
    // placeholder, as with id 3, while one lost afterwards gives the broken image without another
    // load.
    ASSERT_TRUE(charge(vue));
    ASSERT_TRUE(QFile::remove(banc.chemins.value(1)));
    EXPECT_EQ(vue.contenuAffiche(), Contenu::imageCassee);
}

TEST(ImageLazy, LesPictogrammesFontLeQuartDuTourDeLaBoiteEtUnClicLanceLAction)
{
    BancImages banc(rechargementImagesProduitsNotifier());
    // The expected size is a quarter of width plus height: (40 + 40) / 4 = 20 and (100 + 60) / 4 =
    // 40. Id 9 has no path, so it is the pictogram that fills the box.
    for (const auto& [taille, pictogramme] : {std::pair{QSize(40, 40), 20}, std::pair{QSize(100, 60), 40}}) {
        WidgetImageLazy vue(EntiteImage{9}, banc.configuration, {.taille = taille});
        EXPECT_EQ(vue.size(), taille);
        EXPECT_EQ(vue.taillePictogramme(), pictogramme);
        EXPECT_EQ(vue.cursor().shape(), Qt::ArrowCursor);
    }

    int clics = 0;
    WidgetImageLazy vue(EntiteImage{9}, banc.configuration, {.taille = QSize(40, 40), .surClic = [&clics] { ++clics; }});
    vue.show();
    EXPECT_EQ(vue.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(&vue, Qt::LeftButton);
    EXPECT_EQ(clics, 1);
}

TEST(ImageLazy, UnCompteurRechargeSesVuesSeulementEtMontreLeNouveauFichier)
{
    // The three benches use the same id in separate folders, so the counter is the one thing that
    // can tell which view has to reload.
    BancImages marques(rechargementImagesMarquesNotifier());
    BancImages produits(rechargementImagesProduitsNotifier());
    BancImages categories(rechargementImagesCategoriesNotifier());
    marques.ecrireImage(1, Qt::red);
    produits.ecrireImage(1, Qt::red);
    categories.ecrireImage(1, Qt::red);
    WidgetImageLazy logo(EntiteImage{1}, marques.configuration, {.taille = QSize(40, 40)});
    WidgetImageLazy vignette(EntiteImage{1}, produits.configuration, {.taille = QSize(40, 40)});
    WidgetImageLazy dossier(EntiteImage{1}, categories.configuration, {.taille = QSize(40, 40)});
    for (WidgetImageLazy* vue : {&logo, &vignette, &dossier}) {
        vue->show();
        ASSERT_TRUE(charge(*vue));
    }
    EXPECT_EQ(couleurAuCentre(logo), QColor(Qt::red));

    // A new logo under the same path.
    marques.ecrireImage(1, Qt::blue);
    // Called once the new file is on disk. The path has not changed, so a picture kept from the
    // first load would still be red.
    forcerRechargementToutesImagesMarques();
    ASSERT_TRUE(charge(logo));
    // One look-up when the view was built and one for the counter; the other two kinds stay at
    // their first.
    EXPECT_EQ(marques.recherches.value(1), 2);
    EXPECT_EQ(produits.recherches.value(1), 1);
    EXPECT_EQ(categories.recherches.value(1), 1);
    EXPECT_EQ(couleurAuCentre(logo), QColor(Qt::blue));
}

TEST(ImageLazy, LaMemeEntiteSeRechargeSiSonFichierVientDEtreRecrit)
{
    BancImages banc(rechargementImagesProduitsNotifier());
    const QString chemin = banc.ecrireImage(1, Qt::red);
    // A fixed date makes the rebound entity equal to the first, which leaves the age of the file
    // as the only difference between the cases.
    const QDateTime date(QDate(2024, 5, 1), QTime(10, 0));
    WidgetImageLazy vue(EntiteImage{1, date}, banc.configuration, {.taille = QSize(40, 40)});
    ASSERT_TRUE(charge(vue));
    ASSERT_EQ(banc.recherches.value(1), 1);

    struct Cas {
        const char* nom;
        int secondes;
        int recherches;
    };
    // The counts are cumulative, so the order matters: the file aged 30 s leaves the total at 1,
    // then the one aged 3 s brings it to 2.
    for (const Cas& c : {Cas{"récrit il y a 30 s", 30, 1}, Cas{"récrit il y a 3 s", 3, 2}}) {
        SCOPED_TRACE(c.nom);
        QFile fichier(chemin);
        ASSERT_TRUE(fichier.open(QIODevice::ReadWrite));
        // The file must be open for its time to be set, and ReadWrite keeps the content. It is
        // closed before the view is rebound.
        ASSERT_TRUE(fichier.setFileTime(QDateTime::currentDateTime().addSecs(-c.secondes), QFileDevice::FileModificationTime));
        fichier.close();
        vue.definirEntite(EntiteImage{1, date}, banc.configuration);
        ASSERT_TRUE(charge(vue));
        EXPECT_EQ(banc.recherches.value(1), c.recherches);
    }

    // Another date or another entity loads again whatever the file's age.
    vue.definirEntite(EntiteImage{1, date.addDays(1)}, banc.configuration);
    ASSERT_TRUE(charge(vue));
    vue.definirEntite(EntiteImage{2, date.addDays(1)}, banc.configuration);
    ASSERT_TRUE(charge(vue));
    // The third look-up of entity 1 comes from its new date. Entity 2 has no file on the bench,
    // hence one look-up and the placeholder.
    EXPECT_EQ(banc.recherches.value(1), 3);
    EXPECT_EQ(banc.recherches.value(2), 1);
    EXPECT_EQ(vue.contenuAffiche(), Contenu::substitut);
}

TEST(ImageLazy, LaRechercheLenteDUneEntiteQuitteeNeRemplacePasLaSuivante)
{
    BancImages banc(rechargementImagesProduitsNotifier());
    banc.ecrireImage(1, Qt::red);
    const QString cheminB = banc.ecrireImage(2, Qt::green);
    // Must precede the view, whose constructor already starts the look-up.
    banc.retenir(1);
    WidgetImageLazy vue(EntiteImage{1}, banc.configuration, {.taille = QSize(40, 40)});
    vue.show();
    EXPECT_TRUE(vue.chargeur().enChargement());
    EXPECT_EQ(vue.contenuAffiche(), Contenu::chargement);

    // The second entity loads completely while the look-up of the first is still suspended, so the
    // older answer is certain to arrive last.
    vue.definirEntite(EntiteImage{2}, banc.configuration);
    ASSERT_TRUE(charge(vue));
    EXPECT_EQ(vue.chargeur().cheminLocal(), cheminB);

    banc.liberer(1);
    // Leaves the late answer time to arrive; without this pause the checks below could pass before
    // it had any chance to replace the picture.
    tests::patienter(std::chrono::milliseconds(50));
    EXPECT_EQ(vue.chargeur().cheminLocal(), cheminB);
    EXPECT_EQ(couleurAuCentre(vue), QColor(Qt::green));
}

} // namespace
