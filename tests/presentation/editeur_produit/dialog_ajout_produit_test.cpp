// The product editor driven by keys and clicks over the real configuration, method and server
// managers, the local store and the shop double (three shops, three languages, a 20 % tax
// group): the fields and their checks, the price link, the tax choice, the image by picker and
// by drop, the shops through the API, and the map handed to the page.
#include "donnees/workers/sqlite/worker_categorie_sqlite.h"
#include "entites/configuration_methodes.h"
#include "plateforme/selecteur_fichiers.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/categorie_bloc.h"
#include "presentation/screens/produits/dialog_ajout_produit.h"
#include "presentation/widgets/interrupteur_formulaire.h"
#include "presentation/widgets/images/controle_image_editeur.h"
#include "presentation/widgets/images/zone_image_produit.h"
#include "presentation/widgets/saisie_decimale.h"
#include "support/espion_snackbars.h"
#include "support/fichiers_images.h"
#include "support/langue_interface.h"
#include "presentation/selecteurs/fixture_selecteurs.h"
#include "presentation/widgets/hote_snackbars.h"
#include "presentation/widgets/selecteurs/selecteur_boutique_popup.h"
#include "presentation/widgets/selecteurs/selecteur_langues_popup.h"
#include "presentation/widgets/selecteurs/selecteur_taxe.h"
#include "services/data_management/service_categories.h"
#include "services/data_management/service_images_categories.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QToolTip>

namespace tests {
namespace {

// Answers the open panel with the path set here; none is a cancelled panel.
class SelecteurFichiersDialogue : public SelecteurFichiers {
public:
    // Saving a file plays no part in these tests, so this panel answers as if cancelled.
    QCoro::Task<std::optional<QString>> choisirFichierEnregistrement(QString, QString, QStringList) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> choisirFichierOuverture(QStringList, std::optional<QString>) override
    {
        // Counted before answering, so a test can tell that the panel was opened even when no path
        // comes back.
        ++appels;
        co_return ouverture;
    }
    std::optional<QString> ouverture;
    int appels = 0;
};

// Every test gets its own store, services and dialog. The dialog is a child of the root view, its
// results pass through a callback into resultats, and its closings are counted in fermetures.
// Tests act through named child widgets and then read those two members.
class DialogAjoutProduitTest : public SelecteursTest {
protected:
    void SetUp() override
    {
        SelecteursTest::SetUp();
        remplirCache();
        // A single active group at 20 % is written to the local store first, and the configuration
        // is told to reload afterwards. In the other order it would still hold the list read
        // before the group existed.
        GroupeTaxes groupe;
        groupe.id = 1;
        groupe.nom = QStringLiteral("FR 20");
        groupe.active = true;
        groupe.taux = 20.0;
        groupe.dateAdd = DateHeure::local(2025, 1, 1);
        attendre(WorkerTaxeSqlite(env.worker->database()).synchroniserGroupesTaxes({groupe}));
        attendre(env.configuration->forcerRechargementGroupesTaxes());
        selecteur = std::make_shared<SelecteurFichiersDialogue>();
        // The double is registered before any dialog opens. The fixture keeps its own pointer to
        // it, so a test can change the answer between two clicks.
        LocalisateurServices::instance().enregistrerSingleton<SelecteurFichiers>(selecteur);
        LocalisateurServices::instance().enregistrerSingleton<ServiceImagesCategories>(
            std::make_shared<ServiceImagesCategories>(env.debug));
        categories = std::make_shared<CategorieBloc>(std::make_shared<ServiceCategories>(
            env.debug, std::make_shared<WorkerCategorieSqlite>(env.worker->database(), env.debug)));
        // The default duration is shared by the whole process. It is kept here and restored in
        // TearDown, and the short value lets one message go before a later step waits for the
        // next.
        dureeSnackBars = HoteSnackBars::dureeParDefaut();
        HoteSnackBars::definirDureeParDefaut(std::chrono::milliseconds(150));
    }

    void TearDown() override
    {
        // The dialog goes before its parent view, and pending events run while the category bloc
        // is still there. Deleting through the QPointer is harmless when a test has already
        // destroyed the dialog, because the pointer is then null.
        delete dialogue;
        racine.reset();
        QApplication::processEvents();
        categories.reset();
        HoteSnackBars::definirDureeParDefaut(dureeSnackBars);
        SelecteursTest::TearDown();
    }

    // The dialog over the root view, its languages loaded and its first one active.
    void ouvrirDialogue(std::optional<Produit> produit = std::nullopt, std::optional<qint64> categorie = 2)
    {
        // Builds the root view the dialog is parented to. A test that opens several dialogs in a
        // row deletes the dialog and resets the view first, then comes back through here.
        ouvrir({});
        dialogue = new DialogAjoutProduit({.categories = categories,
                                           .produit = std::move(produit),
                                           .idCategoriePreselectionnee = categorie,
                                           .onSauvegarder =
                                               [this](QVariantMap r) {
                                                   // A throw from the callback is how the page refuses
                                                   // a save. Nothing is added to resultats then, so its
                                                   // size counts the accepted saves.
                                                   if (refuser)
                                                       throw std::runtime_error("refus de la page");
                                                   resultats.append(r);
                                               }},
                                          racine.get());
        // finished is emitted for an accepted and for a rejected dialog alike, so the counter
        // covers both ways of closing.
        QObject::connect(dialogue, &QDialog::finished, [this](int) { ++fermetures; });
        // open() returns immediately, unlike exec(), so the test keeps control while the dialog is
        // shown.
        dialogue->open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialogue));
        // Languages and tax groups load asynchronously. Typing before a language is active would
        // leave no translation to type into, so the helper returns once both are ready.
        ASSERT_TRUE(attendreQue([this] { return dialogue->idLangueActive().has_value(); }, 10000));
        ASSERT_TRUE(attendreQue([this] { return !dialogue->selecteurTaxe()->enChargement(); }));
        patienter(std::chrono::milliseconds(50));
    }

    QLineEdit* champ(const char* nom) const { return dialogue->findChild<QLineEdit*>(QLatin1String(nom)); }
    // An error label carries the name of its field followed by "Erreur": "prixHt" gives
    // "prixHtErreur". The same rule serves the category picker, which is not a line edit.
    QLabel* erreur(const char* nom) const { return dialogue->findChild<QLabel*>(QLatin1String(nom) + QStringLiteral("Erreur")); }
    // Replaces the content key by key, so each character meets the field's own filtering as it
    // would for a user; setText would go around that. An empty text sends no key at all, hence the
    // explicit Delete on the selection.
    void saisir(const char* nom, const QString& texte)
    {
        QLineEdit* c = champ(nom);
        c->setFocus();
        c->selectAll();
        if (texte.isEmpty())
            QTest::keyClick(c, Qt::Key_Delete);
        else
            QTest::keyClicks(c, texte);
    }
    // The click is handled before this returns, so the result or the error labels can be checked
    // on the next line.
    void enregistrer() { QTest::mouseClick(dialogue->findChild<QPushButton*>("validerDialog"), Qt::LeftButton); }
    // Reads the message shown at this moment, with line breaks turned into spaces so that wrapping
    // does not affect the comparison. It is empty when nothing is shown, which lets callers poll
    // it.
    QString snackBar() const
    {
        QWidget* snack = HoteSnackBars::pour(dialogue)->snackBarAffichee();
        return snack ? snack->findChild<QLabel*>("texteSnackBar")->text().replace(u'\n', u' ') : QString();
    }
    // A picture of that many bytes in the temporary folder.
    QString fichier(const QString& nom, qint64 taille)
    {
        const QString chemin = dossier.filePath(nom);
        EXPECT_TRUE(ecrireImage(chemin, taille));
        return chemin;
    }
    // Writes plain text under whatever name is given, including one ending in .png, to separate
    // the check of the content from that of the extension.
    QString texte(const QString& nom)
    {
        const QString chemin = dossier.filePath(nom);
        EXPECT_TRUE(ecrireTexte(chemin));
        return chemin;
    }
    // The files dropped on the image zone as a file manager drops them.
    void deposer(const QStringList& chemins)
    {
        ZoneImageProduit* zone = dialogue->zoneImage();
        QMimeData donnees;
        QList<QUrl> urls;
        for (const QString& c : chemins)
            urls.append(QUrl::fromLocalFile(c));
        donnees.setUrls(urls);
        const QPoint centre = zone->rect().center();
        QDragEnterEvent entree(centre, Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(zone, &entree);
        EXPECT_TRUE(zone->survolGlisser());
        QDropEvent depot(QPointF(centre), Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(zone, &depot);
        EXPECT_FALSE(zone->survolGlisser());
    }

    std::shared_ptr<SelecteurFichiersDialogue> selecteur;
    std::shared_ptr<CategorieBloc> categories;
    // Becomes null by itself when the dialog is destroyed, either directly or with its parent
    // view.
    QPointer<DialogAjoutProduit> dialogue;
    // One map for each accepted save, in order. Tests that loop over cases clear it before each
    // one.
    QList<QVariantMap> resultats;
    int fermetures = 0;
    bool refuser = false;
    QTemporaryDir dossier;
    std::chrono::milliseconds dureeSnackBars{};
};

// Fills the form by keyboard and mouse and then checks the whole map key by key, including the
// values of fields left alone.
TEST_F(DialogAjoutProduitTest, EnAjoutLaCarteRenduePourUnProduitSaisiAuClavier)
{
    // Stored before the dialog opens, because the preselected tax group is taken from this
    // preference.
    attendre(env.configuration->sauvegarderMeilleurGroupeTaxeProduits(1));
    ouvrirDialogue();
    EXPECT_EQ(dialogue->windowTitle(), traduire("commun.ajouter_produit"));
    EXPECT_EQ(dialogue->size(), QSize(900, 700));
    EXPECT_EQ(dialogue->languesRencontrees(), (QList<qint64>{1, 2, 3}));
    EXPECT_TRUE(dialogue->selecteurBoutiques()->isVisible());
    // The preferred group is chosen: the price is the price without tax.
    ASSERT_TRUE(attendreQue([&] { return dialogue->idGroupeTaxes() == 1; }));
    EXPECT_EQ(dialogue->selecteurTaxe()->liste()->currentData().toInt(), 1);
    EXPECT_EQ(champ("prixHt")->parentWidget()->findChild<QLabel*>()->text(), traduire("commun.colonnes.prix_ht"));
    EXPECT_TRUE(champ("prixTtc")->isVisible());

    // Tab goes from field to field from the name on.
    ASSERT_TRUE(attendreQue([&] { return champ("nomProduit")->hasFocus(); }));
    QTest::keyClicks(champ("nomProduit"), QStringLiteral("Mug Ete 2"));
    // The address follows the name as it is typed, in lower case with hyphens for spaces. "Mug Ete
    // 2" has 9 characters, which is what the counter shows.
    EXPECT_EQ(champ("urlReecrite")->text(), QStringLiteral("mug-ete-2"));
    EXPECT_EQ(dialogue->findChild<QLabel*>("nomProduitCompteur")->text(), QStringLiteral("(9/128)"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), champ("nomProduit"));
    saisir("prixAchat", QStringLiteral("4.5"));
    // The minus sign and the letter are refused as they are typed, so "-1a0" leaves "10".
    saisir("prixHt", QStringLiteral("-1a0"));
    EXPECT_EQ(champ("prixHt")->text(), QStringLiteral("10"));
    // The leading zeros are dropped when the number is read, and the stock comes out as 7. The
    // spaces around the reference on the next line are likewise removed at the save.
    saisir("quantite", QStringLiteral("007"));
    saisir("reference", QStringLiteral(" REF-1 "));
    saisir("ean13", QStringLiteral("12a34"));
    EXPECT_EQ(champ("ean13")->text(), QStringLiteral("1234"));
    // Both switches are flipped once, one with the mouse and one with the space bar. The map then
    // has en_ligne true and active false, so a new product starts active and not online.
    QTest::mouseClick(dialogue->findChild<InterrupteurFormulaire*>("interrupteurEnLigne"), Qt::LeftButton);
    auto* actif = dialogue->findChild<InterrupteurFormulaire*>("interrupteurActif");
    actif->setFocus();
    QTest::keyClick(actif, Qt::Key_Space);

    // Enter in the name saves.
    champ("nomProduit")->setFocus();
    QTest::keyClick(champ("nomProduit"), Qt::Key_Return);
    ASSERT_EQ(resultats.size(), 1);
    EXPECT_EQ(fermetures, 1);
    const QVariantMap r = resultats.first();
    // Twenty keys for a new product. The identifier is absent altogether, not present with a null
    // value; an edited product has it as a twenty-first key.
    EXPECT_EQ(r.size(), 20);
    EXPECT_FALSE(r.contains("id_produit"));
    EXPECT_EQ(r["nom"].toString(), QStringLiteral("Mug Ete 2"));
    EXPECT_EQ(r["reference"].toString(), QStringLiteral("REF-1"));
    EXPECT_EQ(r["ean13"].toString(), QStringLiteral("1234"));
    EXPECT_EQ(r["upc"].toString(), QString());
    EXPECT_DOUBLE_EQ(r["prix_achat"].toDouble(), 4.5);
    EXPECT_DOUBLE_EQ(r["prix"].toDouble(), 10.0);
    EXPECT_DOUBLE_EQ(r["poids"].toDouble(), 0.0);
    EXPECT_EQ(r["stock"].toLongLong(), 7);
    EXPECT_EQ(r["active"].toBool(), false);
    EXPECT_EQ(r["disponible_commande"].toBool(), true);
    EXPECT_EQ(r["visible_catalogue"].toBool(), true);
    EXPECT_EQ(r["en_ligne"].toBool(), true);
    EXPECT_EQ(r["image_modifiee"].toBool(), false);
    EXPECT_TRUE(r["chemin_image"].isNull());
    EXPECT_EQ(r["methode"].value<MethodeOperation>(), MethodeOperation::api);
    // Category 2 is the one ouvrirDialogue preselects by default, and it serves as both the list
    // and the default category.
    EXPECT_EQ(r["categories_ids"].toList(), (QVariantList{2}));
    EXPECT_EQ(r["categorie_defaut"].toLongLong(), 2);
    EXPECT_EQ(r["id_tax_rules_group"].toInt(), 1);
    EXPECT_EQ(r["boutiques_ids"].toList(), (QVariantList{1, 2, 3}));
    const QVariantList traductions = r["traductions"].toList();
    // There is one translation per shop language even where nothing was typed, so the third is
    // present with an empty name.
    ASSERT_EQ(traductions.size(), 3);
    const QVariantMap premiere = traductions.first().toMap();
    EXPECT_EQ(premiere["id_langue"].toLongLong(), 1);
    EXPECT_EQ(premiere["url_reecrite"].toString(), QStringLiteral("mug-ete-2"));
    EXPECT_EQ(premiere.size(), 9);
    EXPECT_EQ(traductions[2].toMap()["nom"].toString(), QString());
}

// Typing in either price recomputes the other, and choosing no tax hides the second price
// altogether.
TEST_F(DialogAjoutProduitTest, LeLienDesDeuxPrixEtLeChoixSansTaxe)
{
    attendre(env.configuration->sauvegarderMeilleurGroupeTaxeProduits(1));
    ouvrirDialogue();
    saisir("prixHt", QStringLiteral("10"));
    // 10 without tax at 20 % gives 12.00. The conversion is asynchronous, hence the wait.
    ASSERT_TRUE(attendreQue([&] { return champ("prixTtc")->text() == QStringLiteral("12.00"); }));
    saisir("prixTtc", QStringLiteral("12"));
    // The field held "10" as typed. It turns into "10.00" once the reverse conversion of 12 has
    // written its result, so this wait cannot be met by the earlier text.
    ASSERT_TRUE(attendreQue([&] { return champ("prixHt")->text() == QStringLiteral("10.00"); }));
    saisir("prixHt", QString());
    ASSERT_TRUE(attendreQue([&] { return champ("prixTtc")->text().isEmpty(); }));
    // Keys typed faster than the conversions: the last text wins.
    champ("prixHt")->setFocus();
    // The "2" alone would give 2.40 and the full "25" gives 30.00. A late answer for the first key
    // must not replace the one for the second.
    QTest::keyClicks(champ("prixHt"), QStringLiteral("25"));
    ASSERT_TRUE(attendreQue([&] { return champ("prixTtc")->text() == QStringLiteral("30.00"); }));

    // "No tax": the plain price, no price with tax, 0 stored as the preferred group.
    QComboBox* liste = dialogue->selecteurTaxe()->liste();
    liste->setFocus();
    // The entry for no tax sits just above the single group in the list.
    QTest::keyClick(liste, Qt::Key_Up);
    ASSERT_TRUE(attendreQue([&] { return dialogue->idGroupeTaxes() == 0; }));
    EXPECT_FALSE(champ("prixTtc")->isVisible());
    EXPECT_EQ(champ("prixHt")->parentWidget()->findChild<QLabel*>()->text(), traduire("commun.colonnes.prix"));
    // The preference is written in the background, so it is read again until the 0 has arrived.
    ASSERT_TRUE(attendreQue([&] { return attendre(env.configuration->lireMeilleurGroupeTaxeProduits()) == 0; }));
}

// One wrong field at a time, then a missing category. A refused save shows the message under the
// field concerned and leaves the dialog open.
TEST_F(DialogAjoutProduitTest, LesVerificationsDeLEnregistrement)
{
    struct Cas {
        const char* nom;
        const char* champ;
        QString texte;
        const char* erreur; // none: saved
    };
    // A point with no digit is not a number and is refused, whereas a separator after a digit is
    // accepted. An empty price is accepted too, unlike an empty name.
    const QList<Cas> cas{
        {"a lone point as price", "prixHt", ".", "dialogs.produit.prix_invalide"},
        {"a lone point as cost", "prixAchat", ".", "dialogs.produit.prix_invalide"},
        {"a lone point as weight", "poids", ".", "dialogs.produit.poids_invalide"},
        {"no name", "nomProduit", "", "dialogs.produit.nom_obligatoire"},
        {"only spaces as name", "nomProduit", "   ", "dialogs.produit.nom_obligatoire"},
        {"an empty price", "prixHt", "", nullptr},
        {"a price with a trailing point", "prixHt", "3.", nullptr},
        {"a price with a trailing comma", "prixHt", "3,", nullptr},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        resultats.clear();
        fermetures = 0;
        ouvrirDialogue();
        // A valid name goes in first so that the field under test is the sole reason for a
        // refusal. The two name cases then overwrite it.
        saisir("nomProduit", QStringLiteral("Carnet"));
        saisir(c.champ, c.texte);
        enregistrer();
        if (c.erreur) {
            EXPECT_TRUE(resultats.isEmpty());
            EXPECT_TRUE(erreur(c.champ)->isVisible());
            EXPECT_EQ(erreur(c.champ)->text(), traduire(QLatin1String(c.erreur)));
            EXPECT_TRUE(dialogue->isVisible());
        } else {
            ASSERT_EQ(resultats.size(), 1);
        }
        // The root view goes with the dialog, so the next case starts from a fresh window without
        // text or error left over.
        delete dialogue;
        racine.reset();
    }

    // Without a category the picker says so, and nothing goes.
    resultats.clear();
    // With neither a product nor a preselected category, the picker starts empty although the rest
    // of the form is valid.
    ouvrirDialogue(std::nullopt, std::nullopt);
    saisir("nomProduit", QStringLiteral("Carnet"));
    enregistrer();
    EXPECT_TRUE(resultats.isEmpty());
    EXPECT_TRUE(erreur("categorie")->isVisible());
    EXPECT_EQ(erreur("categorie")->text(), traduire("categories.erreur_selection_requise"));
}

// The callback throws once and then accepts, so the same dialog goes through a failed save
// followed by a good one.
TEST_F(DialogAjoutProduitTest, UnRefusDeLaPageGardeLeDialogueEtSesSaisies)
{
    ouvrirDialogue();
    saisir("nomProduit", QStringLiteral("Carnet"));
    refuser = true;
    enregistrer();
    EXPECT_TRUE(dialogue->isVisible());
    EXPECT_EQ(fermetures, 0);
    EXPECT_TRUE(attendreQue([&] { return snackBar() == traduire("produits.erreur_sauvegarde"); }));
    EXPECT_EQ(champ("nomProduit")->text(), QStringLiteral("Carnet"));
    auto* valider = dialogue->findChild<QPushButton*>("validerDialog");
    // The save button has to be usable again after a failure, otherwise the second attempt below
    // would do nothing.
    EXPECT_TRUE(valider->isEnabled());
    refuser = false;
    enregistrer();
    EXPECT_EQ(resultats.size(), 1);
    EXPECT_EQ(fermetures, 1);
    // A close after the save is ignored.
    dialogue->reject();
    EXPECT_EQ(fermetures, 1);
}

// Text is typed under two languages and must come back under the right one, without leaking into
// the fields shown after the switch.
TEST_F(DialogAjoutProduitTest, LesTextesDeChaqueLangueRestentLeurs)
{
    ouvrirDialogue();
    saisir("metaTitre", QStringLiteral("Titre FR"));
    // The second language: its fields are empty, and its name alone is enough.
    choisirALaSouris(dialogue->selecteurLangues()->face(), 1);
    ASSERT_EQ(dialogue->idLangueActive(), 2);
    EXPECT_TRUE(champ("metaTitre")->text().isEmpty());
    saisir("nomProduit", QStringLiteral("Notebook"));
    auto* courte = dialogue->findChild<QPlainTextEdit*>("descriptionCourte");
    courte->setFocus();
    QTest::keyClicks(courte, QStringLiteral("Court"));
    enregistrer();
    ASSERT_EQ(resultats.size(), 1);
    const QVariantList t = resultats.first()["traductions"].toList();
    // The name at the top of the map is that of the first language, even when it is empty and
    // another language has one.
    EXPECT_EQ(resultats.first()["nom"].toString(), QString());
    EXPECT_EQ(t[0].toMap()["meta_titre"].toString(), QStringLiteral("Titre FR"));
    EXPECT_EQ(t[1].toMap()["nom"].toString(), QStringLiteral("Notebook"));
    // The address is derived for the language being edited, from that language's own name.
    EXPECT_EQ(t[1].toMap()["url_reecrite"].toString(), QStringLiteral("notebook"));
    EXPECT_EQ(t[1].toMap()["description_courte"].toString(), QStringLiteral("Court"));
}

// Goes through picker and drop with refused and accepted files. After each refusal the dialog must
// still hold no image.
TEST_F(DialogAjoutProduitTest, LImageParLeSelecteurEtParDepot)
{
    // These two files differ by one byte. The maximum itself is accepted and one byte more is
    // refused.
    const QString limite = fichier(QStringLiteral("limite.png"), ControleImageEditeur::tailleMax);
    const QString tropGrand = fichier(QStringLiteral("grand.png"), ControleImageEditeur::tailleMax + 1);
    // The extension is in capitals and the file is accepted all the same when dropped.
    const QString majuscules = fichier(QStringLiteral("IMG.JPG"), 200);
    const QString notes = texte(QStringLiteral("notes.txt"));
    ouvrirDialogue();
    ZoneImageProduit* zone = dialogue->zoneImage();

    // Picker: cancelled, too large, then at the limit; Space on the zone opens it too.
    QTest::mouseClick(zone, Qt::LeftButton);
    // No path was set, so the panel answers as cancelled. The call count proves that it was
    // opened, as a cancelled choice leaves no other trace.
    EXPECT_TRUE(attendreQue([&] { return selecteur->appels == 1; }));
    EXPECT_FALSE(dialogue->cheminImage());
    selecteur->ouverture = tropGrand;
    QTest::mouseClick(zone, Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return snackBar() == traduire("erreurs.image_trop_grande"); }));
    EXPECT_FALSE(dialogue->cheminImage());
    selecteur->ouverture = limite;
    zone->setFocus();
    QTest::keyClick(zone, Qt::Key_Space);
    ASSERT_TRUE(attendreQue([&] { return dialogue->cheminImage() == limite; }));
    EXPECT_TRUE(zone->boutonRetirer()->isVisible());

    // Removed, then dropped: only the first file counts.
    QTest::mouseClick(zone->boutonRetirer(), Qt::LeftButton);
    EXPECT_FALSE(dialogue->cheminImage());
    // The first file is not a picture, so the drop is refused although the second one would be
    // valid. The reverse order further down is accepted.
    deposer({notes, majuscules});
    EXPECT_TRUE(attendreQue([&] { return snackBar() == traduire("commun.drag_drop.erreur_format_image"); }));
    EXPECT_FALSE(dialogue->cheminImage());
    deposer({tropGrand});
    EXPECT_TRUE(attendreQue([&] { return snackBar() == traduire("erreurs.image_trop_grande"); }));
    EXPECT_FALSE(dialogue->cheminImage());
    deposer({majuscules, notes});
    EXPECT_TRUE(attendreQue([&] { return dialogue->cheminImage() == majuscules; }));
    // Clears the image first, so the wait after the next drop depends on that drop.
    zone->boutonRetirer()->click();
    deposer({limite});
    EXPECT_TRUE(attendreQue([&] { return dialogue->cheminImage() == limite; }));

    saisir("nomProduit", QStringLiteral("Carnet"));
    enregistrer();
    ASSERT_EQ(resultats.size(), 1);
    EXPECT_EQ(resultats.first()["chemin_image"].toString(), limite);
    EXPECT_TRUE(resultats.first()["image_modifiee"].toBool());
}

// Runs the same three files through both routes, so that picker and drop apply the same checks
// with the same messages.
TEST_F(DialogAjoutProduitTest, SixMoEtUnTexteNommePngSontRefusesParLeSelecteurCommeParDepot)
{
    struct Cas {
        QString chemin;
        const char* refus; // none: taken
    };
    // The first file is a picture above the size limit. The second has a picture's extension over
    // plain text, so its refusal depends on the content. The third is ordinary and must be taken.
    const QList<Cas> cas{{fichier(QStringLiteral("photo.png"), 6'000'000), "erreurs.image_trop_grande"},
                         {texte(QStringLiteral("notes.png")), "commun.drag_drop.erreur_format_image"},
                         {fichier(QStringLiteral("photo.jpg"), 40'000), nullptr}};
    ouvrirDialogue();
    // Keeps the messages shown on the dialog in a list. The list is emptied before each case, so a
    // message from the previous one cannot satisfy the wait.
    EspionSnackBars espion(dialogue);
    ZoneImageProduit* zone = dialogue->zoneImage();
    for (const bool parSelecteur : {true, false}) {
        for (const Cas& c : cas) {
            SCOPED_TRACE(c.chemin.toStdString() + (parSelecteur ? " par le selecteur" : " par depot"));
            espion.textes.clear();
            if (parSelecteur) {
                selecteur->ouverture = c.chemin;
                QTest::mouseClick(zone, Qt::LeftButton);
            } else {
                deposer({c.chemin});
            }
            if (!c.refus) {
                ASSERT_TRUE(attendreQue([&] { return dialogue->cheminImage() == c.chemin; }));
                // Removing the accepted image brings the next case back to an empty zone;
                // otherwise the checks that no path is held after a refusal would fail.
                zone->boutonRetirer()->click();
                continue;
            }
            EXPECT_TRUE(attendreQue([&] { return espion.textes.contains(traduire(c.refus)); })) << espion.textes.join(" | ").toStdString();
            EXPECT_FALSE(dialogue->cheminImage());
        }
    }
    // Nothing refused reaches the page, which would send it to the shop.
    saisir("nomProduit", QStringLiteral("Gourde"));
    enregistrer();
    ASSERT_EQ(resultats.size(), 1);
    // An image was taken and removed again during the loop, and the save still reports no change
    // of image.
    EXPECT_FALSE(resultats.first()["image_modifiee"].toBool());
    EXPECT_TRUE(resultats.first()["chemin_image"].toString().isEmpty());
}

// The same click on the same menu row is refused while adding and applied while editing.
TEST_F(DialogAjoutProduitTest, ParLApiUneBoutiqueChoisieReste)
{
    ouvrirDialogue();
    // Nothing given: the selector chose every shop itself.
    ASSERT_TRUE(attendreQue([&] { return dialogue->boutiquesIds() == QList<int>{1, 2, 3}; }));
    // Menu rows: 0 all shops, 1 the divider, 2.. the shops.
    choisirALaSouris(dialogue->selecteurBoutiques()->face(), 3);
    EXPECT_TRUE(attendreQue([&] { return snackBar() == traduire("erreurs.limitation_api_creation_boutique"); }));
    EXPECT_EQ(dialogue->boutiquesIds(), (QList<int>{1, 2, 3}));

    // Editing, any change applies.
    delete dialogue;
    racine.reset();
    Produit produit;
    produit.idProduit = 7;
    produit.shopIds = {1, 2};
    produit.idCategories = {2};
    produit.idCategorieDefaut = 2;
    ouvrirDialogue(produit, std::nullopt);
    // The product starts with shops 1 and 2. The click on row 3 takes shop 2 away and leaves 1.
    choisirALaSouris(dialogue->selecteurBoutiques()->face(), 3);
    EXPECT_EQ(dialogue->boutiquesIds(), (QList<int>{1}));
}

// Opens an existing product and checks what the fields show, then what the map returns after one
// edit.
TEST_F(DialogAjoutProduitTest, EnModificationLesValeursDuProduit)
{
    Produit produit;
    produit.idProduit = 7;
    produit.prix = 12.5;
    produit.prixAchat = 0.0;
    produit.poids = 10.0;
    produit.stock = 4;
    produit.reference = QStringLiteral("R-7");
    produit.active = false;
    produit.visibleCatalogue = true;
    // The default category is deliberately not the first of the list, as the saved list must keep
    // its order of 3 then 2.
    produit.idCategories = {3, 2};
    produit.idCategorieDefaut = 2;
    produit.shopIds = {1};
    ProduitLangue en;
    en.idProduit = 7;
    en.idLangue = 2;
    en.nom = QStringLiteral("Notebook");
    en.metaTitre = QStringLiteral("Meta");
    produit.langues = {en};
    ouvrirDialogue(produit, std::nullopt);

    EXPECT_EQ(dialogue->windowTitle(), traduire("produits.menu_modifier_produit"));
    // The product's languages first, then the shop's others.
    EXPECT_EQ(dialogue->languesRencontrees(), (QList<qint64>{2, 1, 3}));
    EXPECT_EQ(champ("prixHt")->text(), QStringLiteral("12.5"));
    // Numbers are shown with at least one decimal, so 0 reads "0.0" and 10 reads "10.0". The stock
    // is a whole number and has none.
    EXPECT_EQ(champ("prixAchat")->text(), QStringLiteral("0.0"));
    EXPECT_EQ(champ("poids")->text(), QStringLiteral("10.0"));
    EXPECT_EQ(champ("quantite")->text(), QStringLiteral("4"));
    // The product has no tax group, so the price with tax stays hidden and the saved group below
    // is null, not 0.
    EXPECT_FALSE(champ("prixTtc")->isVisible());
    EXPECT_FALSE(dialogue->findChild<InterrupteurFormulaire*>("interrupteurActif")->isChecked());
    saisir("nomProduit", QStringLiteral("Carnet"));
    enregistrer();
    ASSERT_EQ(resultats.size(), 1);
    const QVariantMap r = resultats.first();
    EXPECT_EQ(r.size(), 21);
    EXPECT_EQ(r["id_produit"].toLongLong(), 7);
    EXPECT_TRUE(r["id_tax_rules_group"].isNull());
    EXPECT_EQ(r["categories_ids"].toList(), (QVariantList{3, 2}));
    EXPECT_EQ(r["boutiques_ids"].toList(), (QVariantList{1}));
    // The languages are ordered 2, 1, 3, but the one active at opening is 1. "Carnet" therefore
    // lands in the second translation, while language 2 keeps "Notebook" and, being first,
    // supplies the name at the top of the map.
    EXPECT_EQ(r["nom"].toString(), QStringLiteral("Notebook"));
    EXPECT_EQ(r["traductions"].toList()[0].toMap()["meta_titre"].toString(), QStringLiteral("Meta"));
    EXPECT_EQ(r["traductions"].toList()[1].toMap()["nom"].toString(), QStringLiteral("Carnet"));
}

// Checks typing, saving and reopening under three interface languages, with the separators mixed
// within a case where the language allows it.
TEST_F(DialogAjoutProduitTest, LesNombresSaisisDansLaLangueDeLInterface)
{
    struct Cas {
        const char* langue;
        const char* prix;
        const char* achat;
        const char* poids;
        double attenduPrix;
        double attenduAchat;
        double attenduPoids;
        const char* affiche;   // the price field once the product is open again
    };
    // French and Spanish accept both the comma and the point; the English case uses the point. The
    // price shown on reopening takes the language's own separator and drops the final zero: 14,20
    // typed returns as "14,2".
    const QList<Cas> cas{
        {"fr", "14,20", "3.5", "0,75", 14.20, 3.5, 0.75, "14,2"},
        {"es", "14,20", "3,5", "0.75", 14.20, 3.5, 0.75, "14,2"},
        {"en", "14.20", "3.5", "0.75", 14.20, 3.5, 0.75, "14.2"},
    };
    std::optional<LangueInterface> langue;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.langue);
        // The previous case's language object is destroyed before the next is built, so the two do
        // not overlap.
        langue.reset();
        langue.emplace(QString::fromLatin1(c.langue));
        resultats.clear();
        ouvrirDialogue();
        saisir("nomProduit", QStringLiteral("Carnet"));
        saisir("prixHt", QString::fromLatin1(c.prix));
        saisir("prixAchat", QString::fromLatin1(c.achat));
        saisir("poids", QString::fromLatin1(c.poids));
        EXPECT_EQ(champ("prixHt")->text(), QString::fromLatin1(c.prix));
        // A character that is no part of a number is refused where the user sees it.
        QToolTip::hideText();
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
        QTest::keyClick(champ("poids"), Qt::Key_X);
        EXPECT_EQ(champ("poids")->text(), QString::fromLatin1(c.poids));
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text(),
                  traduire("erreurs.caractere_refuse_nombre", {{"caracteres", SaisieDecimale::caracteresAcceptes()}}));
        enregistrer();
        ASSERT_EQ(resultats.size(), 1);
        EXPECT_DOUBLE_EQ(resultats.first()["prix"].toDouble(), c.attenduPrix);
        EXPECT_DOUBLE_EQ(resultats.first()["prix_achat"].toDouble(), c.attenduAchat);
        EXPECT_DOUBLE_EQ(resultats.first()["poids"].toDouble(), c.attenduPoids);
        delete dialogue;
        racine.reset();

        // The saved price is fed back as an existing product, to check how the same number is
        // displayed when it is read and not typed.
        Produit produit;
        produit.idProduit = 7;
        produit.prix = c.attenduPrix;
        produit.idCategories = {2};
        produit.idCategorieDefaut = 2;
        produit.shopIds = {1};
        ouvrirDialogue(produit, std::nullopt);
        EXPECT_EQ(champ("prixHt")->text(), QString::fromLatin1(c.affiche));
        delete dialogue;
        racine.reset();
    }
    // In English a comma is no decimal separator: refused, never read as a thousands one.
    ouvrirDialogue();
    QToolTip::hideText();
    ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
    // The 1 and the 5 are kept and the comma is dropped, leaving "15". The tooltip tells the user
    // that a character was refused.
    saisir("prixHt", QStringLiteral("1,5"));
    EXPECT_EQ(champ("prixHt")->text(), QStringLiteral("15"));
    EXPECT_TRUE(QToolTip::isVisible());
}

// The stock typed in the interface language: kept as typed, and what is no whole number of
// at least 0 refused whole at the save under the field, the dialog open; never saved as 15
// or 5. A letter is refused where it is typed, with the price field's tooltip.
TEST_F(DialogAjoutProduitTest, LeStockTapeEstGardeTelQuelEtRefuseEntierSIlNEstPasUnEntier)
{
    struct Cas {
        const char* tape;
        std::optional<qint64> enregistre; // none: refused
    };
    // The first three use characters the field accepts but do not make a whole number of at least
    // 0, so they pass while typing and fail at the save.
    const QList<Cas> cas{{"1,5", std::nullopt}, {"-5", std::nullopt}, {"-", std::nullopt}, {"12", 12}};
    std::optional<LangueInterface> langue;
    for (const char* code : {"fr", "es"}) {
        langue.reset();
        langue.emplace(QString::fromLatin1(code));
        for (const Cas& c : cas) {
            SCOPED_TRACE(std::string(code) + " " + c.tape);
            resultats.clear();
            ouvrirDialogue();
            saisir("nomProduit", QStringLiteral("Carnet"));
            QToolTip::hideText();
            ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
            saisir("quantite", QString::fromLatin1(c.tape));
            EXPECT_EQ(champ("quantite")->text(), QString::fromLatin1(c.tape));
            // No tooltip yet: the comma and the minus sign count as accepted characters here. It
            // appears with the letter typed next.
            EXPECT_FALSE(QToolTip::isVisible());
            QTest::keyClick(champ("quantite"), Qt::Key_Q);
            EXPECT_EQ(champ("quantite")->text(), QString::fromLatin1(c.tape));
            EXPECT_TRUE(QToolTip::isVisible());
            // The stock field's message lists the sign among the accepted characters, hence the
            // option that the price field's message does without.
            EXPECT_EQ(QToolTip::text(), traduire("erreurs.caractere_refuse_nombre",
                                                 {{"caracteres", SaisieDecimale::caracteresAcceptes({.signe = true})}}));
            enregistrer();
            if (c.enregistre) {
                ASSERT_EQ(resultats.size(), 1);
                EXPECT_EQ(resultats.first()["stock"].toLongLong(), *c.enregistre);
            } else {
                EXPECT_TRUE(resultats.isEmpty());
                EXPECT_TRUE(erreur("quantite")->isVisible());
                EXPECT_EQ(erreur("quantite")->text(), traduire("dialogs.produit.stock_invalide"));
                EXPECT_TRUE(dialogue->isVisible());
                // The refused text is left in place for the user to correct, not cleared or
                // rounded.
                EXPECT_EQ(champ("quantite")->text(), QString::fromLatin1(c.tape));
            }
            delete dialogue;
            racine.reset();
        }
    }
}

// The interface language changed while the editor is open, as the language menu does: every
// label, hint, title, button and error shown follows, and what was typed stays, each number in
// the new language's decimal separator so that it still saves as the same value.
TEST_F(DialogAjoutProduitTest, UnChangementDeLangueRetraduitLEditeurOuvertSansPerdreLesSaisies)
{
    attendre(env.configuration->sauvegarderMeilleurGroupeTaxeProduits(1));
    LangueInterface langue(QStringLiteral("fr"));
    ouvrirDialogue();
    ASSERT_TRUE(attendreQue([&] { return dialogue->idGroupeTaxes() == 1; }));
    saisir("nomProduit", QStringLiteral("Carnet"));
    saisir("prixHt", QStringLiteral("14,20"));
    // 14.20 at 20 % gives 17.04, written with the French comma.
    ASSERT_TRUE(attendreQue([&] { return champ("prixTtc")->text() == QStringLiteral("17,04"); }));
    saisir("poids", QStringLiteral("0.75"));
    dialogue->findChild<QPlainTextEdit*>("descriptionCourte")->setPlainText(QStringLiteral("Petit carnet"));
    // A lone point is refused at the save. This puts an error message on screen, so the language
    // change has one to translate.
    saisir("prixAchat", QStringLiteral("."));
    enregistrer();
    ASSERT_TRUE(erreur("prixAchat")->isVisible());
    ASSERT_TRUE(resultats.isEmpty());

    // The texts the editor shows, read from its widgets.
    const auto textes = [&] {
        return QStringList{
            dialogue->windowTitle(),
            dialogue->findChild<QLabel*>("titreDialog")->text(),
            dialogue->findChild<QLabel*>("sousTitreDialog")->text(),
            champ("prixHt")->parentWidget()->findChild<QLabel*>()->text(),
            champ("prixAchat")->parentWidget()->findChild<QLabel*>()->text(),
            // "Nom du produit (FR)": the shop language's code stays.
            champ("nomProduit")->parentWidget()->findChild<QLabel*>()->text().section(QStringLiteral(" ("), 0, 0),
            champ("nomProduit")->placeholderText(),
            champ("prixHt")->placeholderText(),
            dialogue->findChild<QPlainTextEdit*>("description")->placeholderText(),
            erreur("prixAchat")->text(),
            dialogue->findChild<InterrupteurFormulaire*>("interrupteurActif")->text(),
            dialogue->findChild<QPushButton*>("validerDialog")->text(),
            dialogue->findChild<QPushButton*>("annulerDialog")->text(),
            dialogue->findChild<QToolButton*>("fermerDialogProduit")->toolTip(),
        };
    };
    // The texts are looked up when the lambda is called, so the same function gives the French
    // list now and the English one after the change. Its order must match that of the widgets read
    // above.
    const auto attendus = [&] {
        return QStringList{
            traduire("commun.ajouter_produit"),
            traduire("commun.ajouter_produit"),
            traduire("commun.colonnes.methode") + QStringLiteral(": ") + libelle(dialogue->methode()),
            traduire("commun.colonnes.prix_ht"),
            traduire("commun.colonnes.prix_achat"),
            traduire("dialogs.produit.label_nom"),
            traduire("dialogs.produit.hint_nom_traduit"),
            SaisieDecimale::texte(0.0, 2) + QStringLiteral(" €"),
            traduire("commun.placeholders.description_produit"),
            traduire("dialogs.produit.prix_invalide"),
            traduire("commun.actif"),
            traduire("commun.enregistrer"),
            traduire("commun.annuler"),
            traduire("commun.fermer"),
        };
    };
    // Comparing once before the change shows that both lists line up, so a later difference comes
    // from the change of language.
    const QStringList enFrancais = attendus();
    ASSERT_EQ(textes(), enFrancais);

    Traductions::instance().changerLangue(QStringLiteral("en"));
    ASSERT_TRUE(attendreQue([&] { return dialogue->windowTitle() == traduire("commun.ajouter_produit"); }));
    patienter(std::chrono::milliseconds(50));
    const QStringList enAnglais = attendus();
    // Each expected text must differ between the two languages. Without this check, a widget left
    // in French could pass wherever both languages share a wording.
    for (qsizetype i = 0; i < enAnglais.size(); ++i)
        EXPECT_NE(enAnglais[i], enFrancais[i]) << enAnglais[i].toStdString();
    EXPECT_EQ(textes(), enAnglais);
    EXPECT_EQ(champ("nomProduit")->text(), QStringLiteral("Carnet"));
    EXPECT_EQ(champ("urlReecrite")->text(), QStringLiteral("carnet"));
    EXPECT_EQ(dialogue->findChild<QPlainTextEdit*>("descriptionCourte")->toPlainText(), QStringLiteral("Petit carnet"));
    // The separator changes but the digits stay as typed, final zero included. The weight was
    // typed with a point under French, so it reads the same in English.
    EXPECT_EQ(champ("prixHt")->text(), QStringLiteral("14.20"));
    EXPECT_EQ(champ("prixTtc")->text(), QStringLiteral("17.04"));
    EXPECT_EQ(champ("poids")->text(), QStringLiteral("0.75"));
    EXPECT_EQ(dialogue->idGroupeTaxes(), 1);

    // Back to a comma language, then saved: the values are the ones typed.
    Traductions::instance().changerLangue(QStringLiteral("es"));
    ASSERT_TRUE(attendreQue([&] { return dialogue->windowTitle() == traduire("commun.ajouter_produit"); }));
    patienter(std::chrono::milliseconds(50));
    EXPECT_EQ(champ("prixHt")->text(), QStringLiteral("14,20"));
    EXPECT_EQ(champ("poids")->text(), QStringLiteral("0,75"));
    // The cost still holds the lone point, which would block this save as it did the first one.
    saisir("prixAchat", QStringLiteral("3,5"));
    enregistrer();
    ASSERT_EQ(resultats.size(), 1);
    const QVariantMap r = resultats.first();
    EXPECT_DOUBLE_EQ(r["prix"].toDouble(), 14.2);
    EXPECT_DOUBLE_EQ(r["poids"].toDouble(), 0.75);
    EXPECT_DOUBLE_EQ(r["prix_achat"].toDouble(), 3.5);
    EXPECT_EQ(r["nom"].toString(), QStringLiteral("Carnet"));
    EXPECT_EQ(r["traductions"].toList().first().toMap()["description_courte"].toString(), QStringLiteral("Petit carnet"));
}

} // namespace
} // namespace tests
