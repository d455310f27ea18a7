// The brand logo dialog on the real brand service and the shop double: what a drop or the
// picker sends (the size limit on both sides of 5 MiB, the extensions, a content that is no
// image), a drop over a logo that asks first,
// and a server in database-only mode that greys the buttons.
#include "fixture_pages_catalogue.h"

#include "presentation/screens/marques_fournisseurs/dialog_image_widget.h"
#include "presentation/widgets/dialog_confirmation.h"
#include "services/utils/rechargement_images.h"
#include "support/depot_fichiers.h"
#include "support/fichiers_images.h"
#include "support/selecteur_fichiers_chemins.h"

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>

namespace tests {
namespace {

// Drives the logo dialog of one brand with drops, picker choices and clicks, then checks both what
// the dialog shows and what reaches the shop double. Tests set the connection first, then create
// the brand, then call ouvrir, which waits until the logo status is known. A refusal is read in
// the dialog's own snack bar; a success is read in the received requests, the modifiees counter
// and the dialog's status. The last test opens the dialog from the brands grid instead, so
// dialogue stays null there.
class DialogImageMarqueTest : public PagesCatalogueTest {
protected:
    void SetUp() override
    {
        PagesCatalogueTest::SetUp();
        ASSERT_TRUE(dossier.isValid());
    }

    void TearDown() override
    {
        // The dialog goes before the base teardown: it is a child of fenetre, and if the window
        // were destroyed first, Qt would delete the dialog too and this pointer would dangle. It
        // is null, and the delete does nothing, when ouvrir was not called.
        delete dialogue;
        PagesCatalogueTest::TearDown();
    }

    // A PNG that decodes, of `taille` bytes.
    QString fichier(const QString& nom, qint64 taille)
    {
        const QString chemin = dossier.filePath(nom);
        // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
        EXPECT_TRUE(ecrireImage(chemin, taille));
        return chemin;
    }

    void ouvrir(const Marque& marque)
    {
        fenetre = new QWidget;
        fenetre->resize(800, 600);
        fenetre->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(fenetre));
        // The callback ignores the value it is given and only counts, so a test can tell one
        // change from none or from two.
        dialogue = new DialogImageWidget(marque, [this](std::optional<QString>) { ++modifiees; }, {}, fenetre);
        dialogue->open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialogue->statut() != DialogImageWidget::StatutLogo::nonVerifie; }, 5000));
        patienter(std::chrono::milliseconds(100));
    }

    void deposer(const QString& chemin)
    {
        // Handling the drop does not mean the file has been judged: callers must still wait for a
        // message, a status or the end of the busy state.
        deposerFichiers(dialogue->zone(), {chemin});
        QApplication::processEvents();
    }

    // The path has no brand id, yet the requests found carry one (/api/images/manufacturers/3), so
    // this counts logo uploads whichever brand they are for.
    QList<RequeteRecue> envois() const { return requetesDe("POST", "/api/images/manufacturers"); }

    QString texteSnackBarDialogue() const
    {
        // Without a snack bar the result is empty, so a wait for a given message simply goes on
        // until it appears.
        const QWidget* snack = HoteSnackBars::pour(dialogue)->snackBarAffichee();
        if (!snack)
            return {};
        QStringList textes;
        for (const QLabel* l : snack->findChildren<QLabel*>())
            textes.append(l->text());
        return textes.join(' ');
    }

    QTemporaryDir dossier;
    DialogImageWidget* dialogue = nullptr;
    int modifiees = 0;
};

TEST_F(DialogImageMarqueTest, UnDepotDeCinqMioPileEstEnvoyeEtRechargeLesLogosUnOctetDeTropOuUnBmpNon)
{
    connecter(MethodeOperation::api);
    const Marque marque = marquePartout(3, QStringLiteral("Acme"));
    ouvrir(marque);
    ASSERT_EQ(dialogue->statut(), DialogImageWidget::StatutLogo::absent);
    EXPECT_TRUE(dialogue->boutonAjouter()->isEnabled());
    EXPECT_FALSE(dialogue->boutonSupprimer()->isVisible());

    struct Cas {
        const char* nom;
        qint64 taille;
        const char* cleRefus;
    };
    // The limit is 5 x 1024 x 1024 = 5242880 bytes, so trop.png is one byte over. The BMP has only
    // 1000 bytes, so its format alone can refuse it. Each case waits for its own text, which keeps
    // a message left from the previous case from passing for it.
    for (const Cas& cas : {Cas{"trop.png", 5242881, "erreurs.image_trop_grande"},
                           Cas{"logo.bmp", 1000, "commun.drag_drop.erreur_format_image"}}) {
        deposer(fichier(QString::fromLatin1(cas.nom), cas.taille));
        EXPECT_TRUE(QTest::qWaitFor([&] { return texteSnackBarDialogue().contains(traduire(QString::fromLatin1(cas.cleRefus))); }, 3000))
            << cas.nom;
    }
    // A request that must not come cannot be waited for; the pause gives a wrongly sent one time
    // to reach the double.
    patienter(std::chrono::milliseconds(200));
    EXPECT_TRUE(envois().isEmpty());

    // Read before the upload because only the increase matters, whatever the counter held by then.
    const int rechargements = rechargementImagesMarquesNotifier().valeur();
    // One file tests two rules: exactly 5242880 bytes is still accepted, and the extension is
    // recognised in capitals.
    deposer(fichier(QStringLiteral("LOGO.PNG"), 5242880));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogue->statut() == DialogImageWidget::StatutLogo::present && !dialogue->occupe(); },
                                 static_cast<int>(delaiAjuste(std::chrono::milliseconds(10000)).count())));
    ASSERT_EQ(envois().size(), 1);
    EXPECT_EQ(envois().first().chemin, "/api/images/manufacturers/3");
    EXPECT_EQ(modifiees, 1);
    // The key ends with the brand id and then the logo version: brand 3 after its first upload
    // gives 3_1.
    EXPECT_EQ(dialogue->cleImage(), "image_marque_3_1");
    EXPECT_GT(rechargementImagesMarquesNotifier().valeur(), rechargements);
    EXPECT_EQ(dialogue->boutonAjouter()->text(), traduire("commun.remplacer"));
    EXPECT_TRUE(dialogue->boutonSupprimer()->isVisible());

    // Over a logo a drop asks first; "Annuler" leaves everything as it was.
    deposer(fichier(QStringLiteral("autre.png"), 2000));
    QPushButton* refuser = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // The confirmation is a window of its own, so its button is looked for by object name
        // under every top-level widget, and only a visible one counts.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = w->findChild<QPushButton*>(QString::fromLatin1(DialogConfirmation::nomBoutonRefuser)); b && b->isVisible())
                refuser = b;
        return refuser != nullptr;
    }, 3000));
    QTest::mouseClick(refuser, Qt::LeftButton);
    patienter(std::chrono::milliseconds(300));
    // Still the single request and version 1 of the first upload: the refused drop added nothing.
    EXPECT_EQ(envois().size(), 1);
    EXPECT_EQ(dialogue->version(), 1);
}

TEST_F(DialogImageMarqueTest, LeSelecteurRefuseSixMoEtUnTexteNommePngCommeLeDepotAvecLeurRaison)
{
    connecter(MethodeOperation::api);
    auto fichiers = std::make_shared<SelecteurFichiersChemins>();
    // The double replaces the real picker, so a click on the button gets the path set in ouverture
    // and no system window blocks the test.
    LocalisateurServices::instance().enregistrerSingleton<SelecteurFichiers>(fichiers);
    const Marque marque = marquePartout(3, QStringLiteral("Acme"));
    ouvrir(marque);
    ASSERT_EQ(dialogue->statut(), DialogImageWidget::StatutLogo::absent);

    // Text under a .png name: the extension passes, so only reading the content can refuse it.
    const QString texte = dossier.filePath(QStringLiteral("notes.png"));
    ASSERT_TRUE(ecrireTexte(texte));
    struct Cas {
        QString chemin;
        const char* cleRefus;
    };
    // 6'000'000 bytes is 6 MB in decimal units, about 5.7 MiB, hence over the 5242880 limit.
    for (const Cas& cas : {Cas{fichier(QStringLiteral("grand.png"), 6'000'000), "erreurs.image_trop_grande"},
                           Cas{texte, "commun.drag_drop.erreur_format_image"}}) {
        SCOPED_TRACE(cas.chemin.toStdString());
        fichiers->ouverture = cas.chemin;
        QTest::mouseClick(dialogue->boutonAjouter(), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return texteSnackBarDialogue().contains(traduire(QString::fromLatin1(cas.cleRefus))); }, 5000))
            << texteSnackBarDialogue().toStdString();
        // The picker's file must be done with before the same path is dropped, or the drop would
        // meet a busy dialog.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogue->occupe(); }, 5000));
        // The same file dropped: the same refusal.
        deposer(cas.chemin);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogue->occupe(); }, 5000));
    }
    patienter(std::chrono::milliseconds(300));
    // After four attempts, two files each by picker and by drop, there is no request, no callback
    // and no change of status.
    EXPECT_TRUE(envois().isEmpty());
    EXPECT_EQ(modifiees, 0);
    EXPECT_EQ(dialogue->statut(), DialogImageWidget::StatutLogo::absent);
}

TEST_F(DialogImageMarqueTest, EnBaseSeuleLesBoutonsSontGrisAvecLeurInfobulleEtRienNEstPris)
{
    // The profile is built by hand and not through connecter, since this test needs a server whose
    // connection mode is database only.
    Serveur s = profil(QStringLiteral("srv-b"), QStringLiteral("Base"), ModeConnexion::bddSeul);
    s.estActuel = true;
    s.etatConnexion = EtatConnexion::connecte;
    env.enregistrer(s, true);
    const Marque marque = marquePartout(5, QStringLiteral("Zenith"));
    ouvrir(marque);
    // The mode has a wait of its own: ouvrir only guarantees that the logo status is known.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogue->bddSeul(); }, 3000));
    EXPECT_FALSE(dialogue->boutonAjouter()->isEnabled());
    EXPECT_EQ(dialogue->boutonAjouter()->toolTip(), traduire("messages.gestion_images_mode_api_seulement"));
    // A valid, small PNG, so only the mode can explain that nothing is sent. The drop and the
    // click on the zone are the two ways in that do not use the greyed button.
    deposer(fichier(QStringLiteral("logo.png"), 2000));
    QTest::mouseClick(dialogue->zone(), Qt::LeftButton);
    patienter(std::chrono::milliseconds(300));
    EXPECT_TRUE(envois().isEmpty());
    EXPECT_FALSE(dialogue->occupe());
}

// A click on a logo in the brands grid of a maximised window opens the logo dialog as every
// other dialog opens: a window of its own with its title bar, centred over the window.
TEST_F(DialogImageMarqueTest, LeDialogueDuLogoSOuvreCentreSurLaFenetreMaximisee)
{
    connecter(MethodeOperation::api);
    marquePartout(3, QStringLiteral("Acme"));
    ouvrirMarques();
    fenetre->showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fenetre->isMaximized() && fenetre->isVisible(); }, 5000));
    patienter(std::chrono::milliseconds(200));
    // An ASSERT that fails inside a helper only leaves that helper; this macro makes the test stop
    // as well.
    ASSERT_NO_FATAL_FAILURE(cliquerCellule(3, QStringLiteral("logo")));
    DialogImageWidget* ouvert = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (ouvert = page->findChild<DialogImageWidget*>()) && ouvert->isVisible(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ouvert->statut() != DialogImageWidget::StatutLogo::nonVerifie; }, 5000));
    patienter(std::chrono::milliseconds(100));

    EXPECT_TRUE(ouvert->isWindow());
    EXPECT_EQ(ouvert->windowType(), Qt::Dialog);
    EXPECT_FALSE(ouvert->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(ouvert->windowTitle().isEmpty());
    // Both rectangles include the title bar and are in screen coordinates, as both widgets are
    // windows, so they can be compared directly.
    const QRect cadre = fenetre->frameGeometry();
    const QRect place = ouvert->frameGeometry();
    EXPECT_TRUE(cadre.contains(place)) << place.x() << "," << place.y() << " " << place.width() << "x" << place.height();
    // The 50 pixels leave room for the window manager: in a frame 1920 wide starting at 0, the
    // centre is 959 and the dialog's may lie from 909 to 1009.
    EXPECT_LE(std::abs(place.center().x() - cadre.center().x()), 50) << place.center().x() << " " << cadre.center().x();
    EXPECT_LE(std::abs(place.center().y() - cadre.center().y()), 50) << place.center().y() << " " << cadre.center().y();
    ouvert->reject();
}

} // namespace
} // namespace tests
