// The brand editor, alone and from the brand page, on the real holders and services with the
// shop double: what its form refuses, its logo zone, and what an add or an edit sends.
#include "fixture_pages_catalogue.h"

#include "plateforme/selecteur_fichiers.h"
#include "presentation/screens/marques_fournisseurs/dialog_ajout_marque.h"
#include "presentation/widgets/images/zone_image_produit.h"
#include "support/depot_fichiers.h"
#include "support/espion_snackbars.h"
#include "support/fichiers_images.h"
#include "support/selecteur_fichiers_chemins.h"

#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>

namespace tests {
namespace {

// Fills in the brand editor by keyboard, drop and picker, then checks the map it hands back and,
// when it is opened from the brand page, the requests the shop double receives. The first fixture
// opens the dialog alone and collects each saved map in resultats. The derived one finds the
// dialog under the page and follows the save through to the creation, the logo and the journal. In
// both, the connection comes before the dialog, and the form is used only once a language is
// active. The tests keep a strict link between a logo and the brand it was chosen for.
class EditeurMarqueTest : public PagesCatalogueTest {
protected:
    void SetUp() override
    {
        PagesCatalogueTest::SetUp();
        ASSERT_TRUE(dossier.isValid());
        LocalisateurServices::instance().enregistrerSingleton<SelecteurFichiers>(fichiers);
        // Languages are put in the cache before any editor opens, since the helpers wait for an
        // active language before they let a test type.
        languesEnCache();
    }

    void TearDown() override
    {
        // The editor may already have deleted itself on closing; the QPointer is then null and
        // this does nothing.
        delete ouvert;
        PagesCatalogueTest::TearDown();
    }

    // A PNG that decodes, of `taille` bytes.
    QString fichier(const QString& nom, qint64 taille)
    {
        const QString chemin = dossier.filePath(nom);
        EXPECT_TRUE(ecrireImage(chemin, taille));
        return chemin;
    }

    DialogAjoutMarque* ouvrirEditeur(std::optional<Marque> m = std::nullopt)
    {
        // No brand means an addition, a brand means an edit. The callback runs on a save and keeps
        // the whole map for the test to read.
        auto* dialogue = new DialogAjoutMarque({.marque = std::move(m), .onSauvegarder = [this](QVariantMap r) { resultats.append(r); }},
                                               nullptr);
        dialogue->setAttribute(Qt::WA_DeleteOnClose);
        dialogue->open();
        ouvert = dialogue;
        // The wait goes through the QPointer, not the local pointer, so an editor that closes
        // meanwhile reads as null and not as freed memory. Tests do the same after a save.
        EXPECT_TRUE(QTest::qWaitFor([&] { return ouvert && ouvert->idLangueActive().has_value(); }, 5000));
        return dialogue;
    }

    // The zone is a parameter because the page tests drop on an editor they found themselves, not
    // on ouvert.
    static void deposer(QWidget* zone, const QString& chemin)
    {
        deposerFichiers(zone, {chemin});
        QApplication::processEvents();
    }

    // The brand's logo at the double, through its API and as its web server serves it.
    void logoDouble(qint64 id)
    {
        // The id is part of the name, distant3.png for brand 3, so the files of two brands do not
        // overwrite each other in the shared folder.
        QFile f(fichier(QStringLiteral("distant%1.png").arg(id), 2000));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray octets = f.readAll();
        boutique.ajouterImage(QStringLiteral("manufacturers"), id, octets);
        boutique.ajouterFichierImage(QStringLiteral("m"), id, octets);
    }

    static QLineEdit* nomDe(QWidget* dialogue) { return dialogue->findChild<QLineEdit*>(QStringLiteral("nomMarque")); }

    QTemporaryDir dossier;
    // The fixture keeps its own reference to the registered picker, so a test can set ouverture,
    // the path that the next click will get.
    std::shared_ptr<SelecteurFichiersChemins> fichiers = std::make_shared<SelecteurFichiersChemins>();
    QPointer<DialogAjoutMarque> ouvert;
    QList<QVariantMap> resultats;
};

TEST_F(EditeurMarqueTest, UnNomBlancEstRefuseUnNomEntoureDEspacesRevientNet)
{
    connecter(MethodeOperation::api);
    ouvrirEditeur();
    QTest::keyClicks(nomDe(ouvert), QStringLiteral("   "));
    // Return in the name field submits the form, as a user would do without reaching for a button.
    QTest::keyClick(nomDe(ouvert), Qt::Key_Return);
    QApplication::processEvents();
    // The refusal leaves the editor open: the callback was not called, and the same dialog shows
    // the error and takes the next name.
    EXPECT_TRUE(resultats.isEmpty());
    EXPECT_EQ(ouvert->findChild<QLabel*>(QStringLiteral("nomMarqueErreur"))->text(),
              traduire("marques.popup_ajout_modification.erreur_nom_requis"));

    // The selection makes the typed text replace the three blanks instead of following them.
    nomDe(ouvert)->selectAll();
    QTest::keyClicks(nomDe(ouvert), QStringLiteral("  Acme "));
    QTest::keyClick(nomDe(ouvert), Qt::Key_Return);
    // No wait is needed, as the callback runs during the key press. The count of one also confirms
    // that the blank name saved nothing.
    ASSERT_EQ(resultats.size(), 1);
    const QVariantMap r = resultats.first();
    EXPECT_EQ(r.value("nom").toString(), "Acme");
    EXPECT_FALSE(r.value("image_modifiee").toBool());
    // Without a logo the path reads as null, and an addition carries no id_marque at all; an edit
    // does carry it.
    EXPECT_TRUE(r.value("chemin_image").isNull());
    EXPECT_FALSE(r.contains("id_marque"));
    // Every shop language has its entry, blank texts included.
    EXPECT_FALSE(r.value("traductions").toList().isEmpty());
    // The check above keeps this loop from passing on an empty list.
    for (const QVariant& t : r.value("traductions").toList())
        EXPECT_EQ(t.toMap().value("description_courte").toString(), "");
}

TEST_F(EditeurMarqueTest, LeLogoDeposeOuChoisiEstPrisSelonSonFormatEtSaTailleEtLeModeDeConnexion)
{
    const QString texte = dossier.filePath(QStringLiteral("notes.png"));
    ASSERT_TRUE(ecrireTexte(texte));
    const char* tropGrande = "erreurs.image_trop_grande";
    const char* pasUneImage = "commun.drag_drop.erreur_format_image";
    struct Cas {
        QString chemin;
        MethodeOperation methode;
        bool parClic;
        const char* refus; // none: taken in API mode, ignored without image management
    };
    // The limit is tried on both sides by drop and by picker: 5242880 bytes is taken, 5242881 is
    // refused. The same text file, named .png, goes through both ways too. The last two cases are
    // valid images that only the database connection keeps out, without any message.
    for (const Cas& cas : {Cas{fichier(QStringLiteral("pile.PNG"), 5242880), MethodeOperation::api, false, nullptr},
                           Cas{fichier(QStringLiteral("trop.png"), 5242881), MethodeOperation::api, false, tropGrande},
                           Cas{fichier(QStringLiteral("six.png"), 6'000'000), MethodeOperation::api, false, tropGrande},
                           Cas{fichier(QStringLiteral("logo.bmp"), 2000), MethodeOperation::api, false, pasUneImage},
                           Cas{texte, MethodeOperation::api, false, pasUneImage},
                           Cas{fichier(QStringLiteral("choisi.png"), 5242880), MethodeOperation::api, true, nullptr},
                           Cas{fichier(QStringLiteral("choisi_trop.png"), 5242881), MethodeOperation::api, true, tropGrande},
                           Cas{fichier(QStringLiteral("choisi_six.png"), 6'000'000), MethodeOperation::api, true, tropGrande},
                           Cas{texte, MethodeOperation::api, true, pasUneImage},
                           Cas{fichier(QStringLiteral("base.png"), 2000), MethodeOperation::baseDonnees, false, nullptr},
                           Cas{fichier(QStringLiteral("base_clic.png"), 2000), MethodeOperation::baseDonnees, true, nullptr}}) {
        SCOPED_TRACE(cas.chemin.toStdString() + (cas.parClic ? " par le selecteur" : " par depot"));
        // The connection is set again in each turn and before the editor opens, because the method
        // changes from case to case.
        connecter(cas.methode);
        ouvrirEditeur();
        ASSERT_TRUE(ouvert);
        // The spy is in place before the file is given, so it also catches a message that has gone
        // by the time the test looks.
        EspionSnackBars espion(ouvert);
        const bool pris = cas.methode == MethodeOperation::api && !cas.refus;
        ZoneImageProduit* zone = ouvert->zoneImage();
        if (cas.parClic) {
            // Set before the click, since the click is what asks the picker for a path.
            fichiers->ouverture = cas.chemin;
            QTest::mouseClick(zone, Qt::LeftButton, {}, zone->rect().center());
        } else
            deposer(zone, cas.chemin);
        // Three outcomes, three ways to wait: a file taken shows its path, a file refused shows
        // its message. An ignored one shows nothing, so only a short pause is possible before
        // checking that no path was set.
        if (pris)
            EXPECT_TRUE(QTest::qWaitFor([&] { return ouvert->cheminImage() == cas.chemin; }, 5000));
        else if (cas.refus)
            EXPECT_TRUE(QTest::qWaitFor([&] { return espion.textes.contains(traduire(cas.refus)); }, 5000)) << espion.textes.join(" | ").toStdString();
        else
            patienter(std::chrono::milliseconds(100));
        EXPECT_EQ(ouvert->cheminImage().has_value(), pris);
        // The form is then saved in every case: a refused or ignored logo does not block the
        // brand, it only leaves image_modifiee false and the path empty.
        QTest::keyClicks(nomDe(ouvert), QStringLiteral("Acme"));
        QTest::keyClick(nomDe(ouvert), Qt::Key_Return);
        ASSERT_EQ(resultats.size(), 1);
        EXPECT_EQ(resultats.first().value("image_modifiee").toBool(), pris);
        EXPECT_EQ(resultats.first().value("chemin_image").toString(), pris ? cas.chemin : QString());
        resultats.clear();
        // Closing deletes the dialog through the event loop, so it may still exist here. Deleting
        // it now gives the next case a fresh start, and the QPointer becomes null.
        delete ouvert;
    }
}

TEST_F(EditeurMarqueTest, EnModificationLeLogoExistantRevientIntactOuRetireEtLaDescriptionManquanteEstCelleDeLaMarque)
{
    connecter(MethodeOperation::api);
    Marque m = marquePartout(3, QStringLiteral("Acme"));
    m.description = QStringLiteral("propre");
    // The second language loses its description while the brand keeps its own, "propre". The
    // editor must then hand back "propre" for language 2 rather than a blank.
    m.langues[1].description.reset();
    // The logo has to be at the double before the editor opens, as the editor fetches it on its
    // own.
    logoDouble(3);
    ouvrirEditeur(m);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ouvert->cheminImage().has_value(); }, 5000));
    // The path of the fetched logo is not known in advance, so it is read here and compared after
    // the save.
    const QString existant = *ouvert->cheminImage();
    EXPECT_TRUE(ouvert->zoneImage()->boutonRetirer()->isVisible());
    QTest::keyClick(nomDe(ouvert), Qt::Key_Return);
    ASSERT_EQ(resultats.size(), 1);
    // An untouched logo still comes back with its path, so the path alone does not mean a new
    // logo: image_modifiee is what tells.
    EXPECT_FALSE(resultats.first().value("image_modifiee").toBool());
    EXPECT_EQ(resultats.first().value("chemin_image").toString(), existant);
    EXPECT_EQ(resultats.first().value("id_marque").toLongLong(), 3);
    for (const QVariant& t : resultats.first().value("traductions").toList())
        if (t.toMap().value("id_langue").toLongLong() == 2)
            EXPECT_EQ(t.toMap().value("description").toString(), "propre");

    // Emptied so that the count of one below refers to the second save only.
    resultats.clear();
    ouvrirEditeur(m);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ouvert->cheminImage().has_value(); }, 5000));
    QTest::mouseClick(ouvert->zoneImage()->boutonRetirer(), Qt::LeftButton);
    QTest::keyClick(nomDe(ouvert), Qt::Key_Return);
    ASSERT_EQ(resultats.size(), 1);
    // The flag and the path are read together: false with a path keeps the logo, true with a path
    // sets a new one, true with null removes it, and false with null means there was none.
    EXPECT_TRUE(resultats.first().value("image_modifiee").toBool());
    EXPECT_TRUE(resultats.first().value("chemin_image").isNull());
}

// --- From the brand page ---

class PageEditeurMarqueTest : public EditeurMarqueTest {
protected:
    DialogAjoutMarque* attendreDialogue()
    {
        DialogAjoutMarque* dialogue = nullptr;
        // Being visible is not enough: the active language is awaited too, so that the form is
        // ready for typing.
        const bool vu = QTest::qWaitFor(
            [&] { return (dialogue = page->findChild<DialogAjoutMarque*>()) && dialogue->isVisible() && dialogue->idLangueActive(); },
            5000);
        // Gives null on a timeout, even if a dialog was found but not ready, so callers must check
        // it before use.
        return vu ? dialogue : nullptr;
    }

    DialogAjoutMarque* ajouterParClavier()
    {
        // The shortcut goes to the widget that has the focus, as real keys do, or to the view when
        // nothing has it.
        QWidget* cible = QApplication::focusWidget() ? QApplication::focusWidget() : vue();
        QTest::keyClick(cible, Qt::Key_N, Qt::ControlModifier);
        return attendreDialogue();
    }

    // A logo dropped on the editor, taken once its check is over.
    void deposerLogo(DialogAjoutMarque* dialogue)
    {
        const QString chemin = fichier(QStringLiteral("logo.png"), 2000);
        deposer(dialogue->zoneImage(), chemin);
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialogue->cheminImage() == chemin; }, 5000));
    }

    void enregistrer(DialogAjoutMarque* dialogue)
    {
        QTest::keyClick(nomDe(dialogue), Qt::Key_Return);
        // Waits for the page to see its editor closed, not for the shop's answer: requests may
        // still be on their way. The dialog pointer must not be used after this.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !page->dialogueOuvert(); }, 3000));
    }
};

TEST_F(PageEditeurMarqueTest, UneMarqueAjouteeAvecLogoEnvoieLeLogoAElleSeuleSansLogoUnSeulMessage)
{
    connecter(MethodeOperation::api);
    boutiquesEnCache({1});
    marquePartout(1, QStringLiteral("Existante"));
    ouvrirMarques();

    DialogAjoutMarque* dialogue = ajouterParClavier();
    ASSERT_NE(dialogue, nullptr);
    EXPECT_FALSE(dialogue->estModification());
    QTest::keyClicks(nomDe(dialogue), QStringLiteral("Avec logo"));
    deposerLogo(dialogue);
    enregistrer(dialogue);
    // This message covers the creation and the upload together, so once it is shown both requests
    // can be counted without a further wait.
    ASSERT_TRUE(attendreSnackBar(traduire("marques.messages.marque_creee_image_uploadee"), 8000)) << texteSnackBar().toStdString();
    const QList<RequeteRecue> creations = requetesDe("POST", "/api/manufacturers");
    ASSERT_EQ(creations.size(), 1);
    const QList<RequeteRecue> logos = requetesDe("POST", "/api/images/manufacturers");
    ASSERT_EQ(logos.size(), 1);
    // The shop chooses the id, so it is looked up by name in the list the bloc holds. It stays 0
    // if the brand is missing, which the check below catches.
    qint64 idCree = 0;
    for (const Marque& m : blocMarques->listeConservee())
        if (m.nom == QLatin1String("Avec logo"))
            idCree = m.idMarque;
    ASSERT_GT(idCree, 0);
    EXPECT_EQ(logos.first().chemin, QStringLiteral("/api/images/manufacturers/%1").arg(idCree));

    // Without a logo: the creation's own message, and no further logo sent.
    QTest::mouseClick(page->findChild<QToolButton*>(QStringLiteral("boutonAjouter")), Qt::LeftButton);
    dialogue = attendreDialogue();
    ASSERT_NE(dialogue, nullptr);
    QTest::keyClicks(nomDe(dialogue), QStringLiteral("Sans logo"));
    enregistrer(dialogue);
    // The double keeps all its requests, so the second creation brings the total to 2, while the
    // total of logos must stay at 1.
    ASSERT_TRUE(QTest::qWaitFor([&] { return requetesDe("POST", "/api/manufacturers").size() == 2; }, 8000));
    ASSERT_TRUE(attendreSnackBar(traduire("messages_debug.marque_ajoutee_succes"), 8000)) << texteSnackBar().toStdString();
    patienter(std::chrono::milliseconds(300));
    EXPECT_EQ(requetesDe("POST", "/api/images/manufacturers").size(), 1);
}

TEST_F(PageEditeurMarqueTest, UnLogoDontLaCreationAEchoueNEstJamaisEnvoyeAUneCreationSuivante)
{
    connecter(MethodeOperation::api);
    boutiquesEnCache({1});
    marquePartout(1, QStringLiteral("Existante"));
    ouvrirMarques();
    // Only the first creation fails. The path is compared whole, so an upload to
    // /api/images/manufacturers would not match, and with fois at 1 the second creation goes
    // through.
    boutique.programmer(ReponseProgrammee{
        .condition = [](const RequeteRecue& r) { return r.methode == QLatin1String("POST") && r.chemin == QLatin1String("/api/manufacturers"); },
        .statut = 500,
        .fois = 1});

    DialogAjoutMarque* dialogue = ajouterParClavier();
    ASSERT_NE(dialogue, nullptr);
    QTest::keyClicks(nomDe(dialogue), QStringLiteral("Rate"));
    deposerLogo(dialogue);
    enregistrer(dialogue);
    // Either an error or a warning ends the failed creation. The wait matters: the second addition
    // must start after the failure is known, when a logo kept by mistake could still be picked up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::holds_alternative<MarquesErreur>(blocMarques->etat())
                                             || std::holds_alternative<MarquesAvertissement>(blocMarques->etat()); }, 8000));

    // The same name again, without a logo this time: created, and nothing sent as its logo.
    dialogue = ajouterParClavier();
    ASSERT_NE(dialogue, nullptr);
    QTest::keyClicks(nomDe(dialogue), QStringLiteral("Rate"));
    enregistrer(dialogue);
    ASSERT_TRUE(attendreSnackBar(traduire("messages_debug.marque_ajoutee_succes"), 8000)) << texteSnackBar().toStdString();
    patienter(std::chrono::milliseconds(300));
    // No upload from either creation: the failed one never had a brand to give its logo to, and
    // the other had no logo.
    EXPECT_TRUE(requetesDe("POST", "/api/images/manufacturers").isEmpty());
}

TEST_F(PageEditeurMarqueTest, DeuxMarquesDuMemeNomLeLogoVaACelleQueSaDemandeACreeeMemeLente)
{
    connecter(MethodeOperation::api);
    boutiquesEnCache({1});
    marquePartout(1, QStringLiteral("Existante"));
    ouvrirMarques();
    // The first creation is made at once by the shop, its answer comes late.
    boutique.programmer(ReponseProgrammee{
        .condition = [](const RequeteRecue& r) { return r.methode == QLatin1String("POST") && r.chemin == QLatin1String("/api/manufacturers"); },
        .delai = std::chrono::milliseconds(1500),
        .fois = 1});

    DialogAjoutMarque* dialogue = ajouterParClavier();
    ASSERT_NE(dialogue, nullptr);
    QTest::keyClicks(nomDe(dialogue), QStringLiteral("Pareil"));
    deposerLogo(dialogue);
    enregistrer(dialogue);
    // Waits for the request to arrive, not for its answer, so that the second addition starts
    // while the first is still pending.
    ASSERT_TRUE(QTest::qWaitFor([&] { return requetesDe("POST", "/api/manufacturers").size() == 1; }, 5000));

    // The same name again, without a logo: its creation ends first.
    dialogue = ajouterParClavier();
    ASSERT_NE(dialogue, nullptr);
    QTest::keyClicks(nomDe(dialogue), QStringLiteral("Pareil"));
    enregistrer(dialogue);
    const auto crees = [&] {
        QList<qint64> ids;
        for (const Marque& m : blocMarques->listeConservee())
            if (m.nom == QLatin1String("Pareil"))
                ids.append(m.idMarque);
        // Sorted so that first() is the lower id, whatever order the list is in and whichever
        // answer came first.
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return crees().size() == 2; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !requetesDe("POST", "/api/images/manufacturers").isEmpty(); }, 8000));
    // A second upload, to the other brand of the same name, would have time to show before the
    // count.
    patienter(std::chrono::milliseconds(400));
    const QList<RequeteRecue> logos = requetesDe("POST", "/api/images/manufacturers");
    ASSERT_EQ(logos.size(), 1);
    // The double numbers its creations in the order they came: the first request made the lower id.
    EXPECT_EQ(logos.first().chemin, QStringLiteral("/api/images/manufacturers/%1").arg(crees().first()));
}

TEST_F(PageEditeurMarqueTest, UneModificationNEnvoieQueLeChampChangeEtUnLogoRetireEstSupprime)
{
    connecter(MethodeOperation::api);
    boutiquesEnCache({1});
    marquePartout(4, QStringLiteral("Dupont"));
    logoDouble(4);
    ouvrirMarques();

    // The ASSERT inside the lambda only leaves the lambda, so the outer macro is needed to stop
    // the test when the menu has no such entry.
    ASSERT_NO_FATAL_FAILURE(avecMenuLigne(4, [](QMenu* menu) {
        QAction* modifier = action(menu, QStringLiteral("modifier_marque"));
        ASSERT_NE(modifier, nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(modifier).center());
    }));
    DialogAjoutMarque* dialogue = attendreDialogue();
    ASSERT_NE(dialogue, nullptr);
    ASSERT_TRUE(dialogue->estModification());
    // The logo must be loaded before it can be removed, otherwise the click below would have
    // nothing to act on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogue->cheminImage().has_value(); }, 5000));

    nomDe(dialogue)->selectAll();
    QTest::keyClicks(nomDe(dialogue), QStringLiteral("Durand"));
    QTest::mouseClick(dialogue->zoneImage()->boutonRetirer(), Qt::LeftButton);
    enregistrer(dialogue);
    // Removing the logo is a request of its own, a DELETE on brand 4, apart from the change of
    // name.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !requetesDe("DELETE", "/api/images/manufacturers/4").isEmpty(); }, 8000));
    patienter(std::chrono::milliseconds(400));
    QStringList champs;
    for (const JournalModification& j : toutLeJournal())
        champs.append(j.champModifie);
    // The whole list is compared: Dupont to Durand gives one entry, "name". A description sent
    // unchanged, or the logo written as a field, would add another and fail.
    EXPECT_EQ(champs, QStringList{QStringLiteral("name")});
}

} // namespace
} // namespace tests
