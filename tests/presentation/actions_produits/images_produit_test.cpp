// The images dialog opened from the products page's row menu, against the shop double's image
// web service: dropped or picked files (only pictures kept, a format the shop refuses, a file
// too large or that is no picture never sent), the reload of every product picture, a
// deletion, a caption kept locally without any request, and the product read again into the
// page's list once the dialog is closed.
#include "fixture_actions_produits.h"

#include "presentation/screens/produits/dialog_images_produit.h"
#include "services/data_management/service_produits.h"
#include "services/utils/rechargement_images.h"
#include "support/fichiers_images.h"

#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QToolButton>

namespace tests {
namespace {

// Opens the dialog on product 1 and feeds it files from a temporary folder of its own, separate
// from the temporary HOME.
class ImagesProduitPageTest : public ActionsProduitsTest {
protected:
    DialogImagesProduitWidget* ouvrirImages()
    {
        ouvrir();
        cliquer(5);
        // The row menu needs the row: the click waits until the load is over and the grid shows
        // its single product.
        EXPECT_TRUE(QTest::qWaitFor([&] { return chargeDe(5) && grille() && vue()->model()->rowCount() == 1; }, 10000));
        cliquerLigne(1);
        QMenu* menu = clicDroit(1);
        EXPECT_NE(menu, nullptr);
        if (!menu)
            return nullptr;
        choisirDansMenu(menu, "modifier_images");
        auto* d = dialogue<DialogImagesProduitWidget>();
        EXPECT_NE(d, nullptr);
        // Waits until the dialog is ready and idle, so that the image ids and the counter read
        // next are settled. Null is returned if the menu or the dialog never came.
        if (d)
            EXPECT_TRUE(QTest::qWaitFor([d] { return d->pret() && !d->occupe(); }, 10000));
        return d;
    }
    // A small real picture (or any bytes for another extension) in the temporary folder.
    QString fichier(const QString& nom)
    {
        const QString chemin = dossier.filePath(nom);
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::blue);
        // QImage picks the format from the extension. A .bmp is therefore a real picture, refused
        // for its format and not for its content; an extension Qt cannot write makes save fail,
        // and plain bytes are written instead.
        if (!image.save(chemin)) {
            QFile f(chemin);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("octets");
        }
        return chemin;
    }
    static void deposer(QWidget* zone, const QStringList& chemins)
    {
        QMimeData donnees;
        QList<QUrl> urls;
        for (const QString& c : chemins)
            urls.append(QUrl::fromLocalFile(c));
        donnees.setUrls(urls);
        const QPointF centre = QRectF(zone->rect()).center();
        // The zone gets the enter event before the drop, as in a real drag. sendEvent returns once
        // the event is handled, so the mime data on the stack outlives both uses.
        QDragEnterEvent entree(centre.toPoint(), Qt::CopyAction, &donnees, Qt::LeftButton, {});
        QApplication::sendEvent(zone, &entree);
        QDropEvent depot(centre, Qt::CopyAction, &donnees, Qt::LeftButton, {});
        QApplication::sendEvent(zone, &depot);
        QApplication::processEvents();
    }
    // An encoded picture in memory, for images the shop double holds before the dialog opens.
    static QByteArray octetsPng()
    {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::green);
        QByteArray octets;
        QBuffer tampon(&octets);
        tampon.open(QIODevice::WriteOnly);
        image.save(&tampon, "PNG");
        return octets;
    }
    // The uploads that reached the shop double since the test began: the tests compare totals, not
    // differences.
    QList<RequeteRecue> envois() const { return requetesDe("POST", "/api/images/products"); }

    QTemporaryDir dossier;
};

TEST_F(ImagesProduitPageTest, TroisFichiersDeposesDontUnBmpEnEnvoientDeuxEtToutesLesImagesSeRechargent)
{
    DialogImagesProduitWidget* d = ouvrirImages();
    ASSERT_NE(d, nullptr);
    suivreSnackBars();
    EXPECT_FALSE(d->ligneCompteur()->isVisible());
    // Taken as a starting value, because only the increase matters: two uploads must add 2.
    const int rechargements = rechargementImagesProduitsNotifier().valeur();

    // Three files dropped, two sent: the .bmp is left out without holding back the .jpg and the
    // .png.
    deposer(d->zoneDepotActive(), {fichier("a.jpg"), fichier("b.png"), fichier("c.bmp")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->idsImages().size() == 2 && !d->occupe(); }, 15000));
    EXPECT_EQ(envois().size(), 2);
    EXPECT_EQ(boutique.images(QStringLiteral("products"), 1).size(), 2);
    EXPECT_EQ(rechargementImagesProduitsNotifier().valeur(), rechargements + 2);
    EXPECT_EQ(d->ligneCompteur()->text(), QStringLiteral("2 images disponibles"));
    EXPECT_TRUE(snackBarVue(traduire("dialogue_images_produit.images_ajoutees_succes", {{"count", 2}})));
    EXPECT_EQ(d->findChildren<ImageProduitLazy*>().size(), 2);

    // A lone file the shop does not take: nothing sent, the list kept.
    deposer(d->zoneDepotActive(), {fichier("d.webp")});
    // The snackbar is awaited first, so the counts below are read after the refusal; they stay at
    // 2, the total from the first drop.
    EXPECT_TRUE(snackBarVue(traduire("dialogue_images_produit.erreur_upload_toutes")));
    EXPECT_EQ(envois().size(), 2);
    EXPECT_EQ(d->idsImages().size(), 2);

    // Only files that are no pictures: refused by the dialog itself.
    deposer(d->zoneDepotActive(), {fichier("e.bmp")});
    // Another message than for the .webp above: with no accepted picture left in the drop, the
    // format error is shown.
    EXPECT_TRUE(snackBarVue(traduire("commun.drag_drop.erreur_format_image")));
    EXPECT_EQ(envois().size(), 2);
}

TEST_F(ImagesProduitPageTest, SixMoEtUnTexteNommePngNePartentNiParLeSelecteurNiParUnDepot)
{
    DialogImagesProduitWidget* d = ouvrirImages();
    ASSERT_NE(d, nullptr);
    suivreSnackBars();
    const QString grande = dossier.filePath(QStringLiteral("grande.png"));
    // Big enough to be refused for its size, while notes.png below has a picture's name but text
    // inside: the extension alone must not let it through.
    ASSERT_TRUE(ecrireImage(grande, 6'000'000));
    const QString notes = dossier.filePath(QStringLiteral("notes.png"));
    ASSERT_TRUE(ecrireTexte(notes));
    const QString photo = fichier(QStringLiteral("photo.jpg"));
    // The expected texts are whole messages, the reason followed by the file's name, because
    // snackBarVue does not search for a part of a text.
    const QString tropGrande = traduire("erreurs.image_trop_grande") + QStringLiteral(": grande.png");
    const QString pasUneImage = traduire("commun.drag_drop.erreur_format_image") + QStringLiteral(": notes.png");
    struct Cas {
        QStringList chemins;
        bool parSelecteur;
        QString refus;
        int envoyes;
    };
    // Each refusal is tried through the chooser and through a drop, since both ways in must apply
    // the same checks. In the fifth case grande.png and notes.png are refused in one message, the
    // size reason first, and photo.jpg is sent.
    const QList<Cas> cas{{{grande}, true, tropGrande, 0},
                         {{notes}, true, pasUneImage, 0},
                         {{grande}, false, tropGrande, 0},
                         {{notes}, false, pasUneImage, 0},
                         // Several at once: the pictures go, the others are named after their reason.
                         {{grande, photo, notes}, false, tropGrande + u' ' + pasUneImage, 1},
                         {{notes, photo}, true, pasUneImage, 1}};
    // The same dialog serves all the cases, so the expected total accumulates: 0, 0, 0, 0, then 1,
    // then 2.
    int envoyes = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.chemins.join(u',').toStdString() + (c.parSelecteur ? " par le selecteur" : " par depot"));
        // The first and third cases expect the same text; without this, the third would pass on
        // the message left by the first.
        textesSnackBars.clear();
        if (c.parSelecteur) {
            // Set before the click, as the chooser answers from this list when the button opens
            // it.
            selecteur->ouvertures = c.chemins;
            QTest::mouseClick(d->findChild<QPushButton*>(QLatin1String(DialogImagesProduitWidget::nomBoutonAjouter)), Qt::LeftButton);
        } else {
            deposer(d->zoneDepotActive(), c.chemins);
        }
        EXPECT_TRUE(snackBarVue(c.refus)) << textesSnackBars.join(" | ").toStdString();
        // The message may come while a picture is still being sent; the counts are read only once
        // the dialog is idle.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !d->occupe(); }, 15000));
        envoyes += c.envoyes;
        EXPECT_EQ(envois().size(), envoyes);
        EXPECT_EQ(d->idsImages().size(), envoyes);
    }
}

TEST_F(ImagesProduitPageTest, UneLegendeResteLocaleEtUneSuppressionConfirmeeEnleveLImage)
{
    // Both images exist before the dialog opens, so it has to load them rather than add them.
    const qint64 premiere = boutique.ajouterImage(QStringLiteral("products"), 1, octetsPng());
    const qint64 seconde = boutique.ajouterImage(QStringLiteral("products"), 1, octetsPng());
    for (const qint64 id : {premiere, seconde}) {
        // The file makes the picture itself available, and the association lists the image under
        // the product.
        boutique.ajouterFichierImage(QStringLiteral("p"), id, octetsPng());
        boutique.ajouterAssociation(QStringLiteral("products"), 1, QStringLiteral("images"), QVariant::fromValue(Ligne{{"id", id}}));
    }
    boutique.modifierChamp(QStringLiteral("products"), 1, QStringLiteral("id_default_image"), premiere);
    DialogImagesProduitWidget* d = ouvrirImages();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->idsImages().size(), 2);
    EXPECT_EQ(d->ligneCompteur()->text(), QStringLiteral("2 images disponibles"));

    // Only reads of picture files may reach the shop meanwhile.
    const auto ecritures = [&] { return requetesDe("POST", "/").size() + requetesDe("PUT", "/").size() + requetesDe("DELETE", "/").size(); };
    // Counted over every path for POST, PUT and DELETE; the same total after the caption shows
    // that nothing was written to the shop.
    const qsizetype avant = ecritures();
    auto* legende = d->findChildren<QLineEdit*>(DialogImagesProduitWidget::nomLegende).value(0);
    ASSERT_NE(legende, nullptr);
    legende->setFocus();
    QTest::keyClicks(legende, QStringLiteral("Vue de face"));
    QTest::keyClick(legende, Qt::Key_Return);
    // The first caption field is taken to belong to the first id in the dialog's list.
    const qint64 idLegende = d->idsImages().constFirst().toLongLong();
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->legendes().value(idLegende) == QStringLiteral("Vue de face"); }, 5000));
    // Read again through the service, so the caption is proved to be stored and not merely held by
    // the dialog.
    const QMap<qint64, QString> lues = attendre(service->lireLegendesImages({idLegende}));
    EXPECT_EQ(lues.value(idLegende), QStringLiteral("Vue de face"));
    EXPECT_EQ(ecritures(), avant);

    auto* tuile = d->findChildren<ImageProduitLazy*>().value(1);
    ASSERT_NE(tuile, nullptr);
    // The delete button is checked only after the tile has finished loading; before that, its
    // visibility would say nothing about the picture.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tuile->enChargement(); }, 10000));
    ASSERT_TRUE(tuile->boutonSupprimer()->isVisible()) << "the tile's picture was not found";
    // Noted before the deletion, after which index 1 no longer exists in a list of one.
    const QString supprimee = d->idsImages().at(1);
    QTest::mouseClick(tuile->boutonSupprimer(), Qt::LeftButton);
    confirmer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->idsImages().size() == 1 && !d->occupe(); }, 10000));
    EXPECT_EQ(requetesDe("DELETE", "/api/images/products").size(), 1);
    EXPECT_FALSE(d->idsImages().contains(supprimee));
    EXPECT_EQ(d->ligneCompteur()->text(), QStringLiteral("1 image disponible"));

    // Closed, the page's list reads the product again: one image left.
    const auto imagesListe = [&] {
        // -1 means the product is missing from the list, which must not be confused with a product
        // that has 0 images.
        for (const Produit& p : *charge().produits) {
            if (p.idProduit == 1)
                return p.idsImages.size();
        }
        return qsizetype(-1);
    };
    // Still 2 although the dialog already shows one: the page's list is not updated while the
    // dialog is open, so the drop to 1 below comes from closing it.
    EXPECT_EQ(imagesListe(), 2);
    QTest::keyClick(d, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return imagesListe() == 1; }, 5000));
}

} // namespace
} // namespace tests
