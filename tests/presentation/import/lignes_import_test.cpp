// The import dialog's preview and run, driven as a user drives them: the rows prepared from the
// file (creations and updates, invalid rows kept or left out), the preview with its totals, and
// the run through the page's callback with its counters, progress, stop and summary.
#include "presentation/import/fixture_import.h"

#include "donnees/workers/sqlite/worker_marque_sqlite.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/grille/modele_grille.h"
#include "services/data_management/service_images_marques.h"
#include "services/data_management/service_marques.h"
#include "services/utils/helper_import_entites.h"
#include "presentation/widgets/selecteurs/selecteur_boutique_popup.h"

#include <QCheckBox>
#include <QProgressBar>
#include <QTableView>

namespace tests {
namespace {

// Drives the dialog through its steps, 0 for the mapping, 1 for the preview and 2 for the run, and
// checks what the widgets show against what the page's callbacks received. One main button leads
// through them all, its effect depending on the current step, so versApercu, versImport and
// lancerEtAttendre only work in that order on an open dialog. The fixture's settings (existants,
// existenceEchoue, reponses, dureeImport) must be in place before the step that reads them. Calls
// made by the run land in recues, and its end is counted in terminaisons.
class LignesImportTest : public ImportTest {
protected:
    // Loads the CSV and goes to the preview with the main button.
    void versApercu(const QStringList& lignes)
    {
        // A failed assertion returns from this helper alone; the calling test goes on with its
        // next statement, so the first failure reported is the one to read.
        ASSERT_TRUE(charger(ecrire(QStringLiteral("marques.csv"), csv(lignes))));
        QTest::mouseClick(principal(), Qt::LeftButton);
        // Leaving the selection step goes through the page's existence check, a coroutine, so the
        // step is waited for and not read right after the click.
        ASSERT_TRUE(attendreQue([&] { return dialogue->etape() == 1; }));
    }
    void versImport()
    {
        QTest::mouseClick(principal(), Qt::LeftButton);
        // Nothing is awaited between the preview and the run step: the step must have changed by
        // the time the click returns.
        ASSERT_EQ(dialogue->etape(), 2);
    }
    // Needs step 2. importEnCours() is also false before a run begins, so the wait asks for the
    // end callback too. terminaisons is not reset here: a second run in the same test would find
    // the first one's count.
    void lancerEtAttendre(int ms = 8000)
    {
        QTest::mouseClick(principal(), Qt::LeftButton);
        ASSERT_TRUE(attendreQue([&] { return !dialogue->importEnCours() && terminaisons > 0; }, ms));
    }
    QList<StatutImportLigne> statuts() const
    {
        // Read from the dialog's own rows, not from a table, so the statuses are checked apart
        // from how they are displayed.
        QList<StatutImportLigne> s;
        for (const LigneImport& l : dialogue->lignes())
            s.append(l.statut);
        return s;
    }
    QString stat(const char* nom) const
    {
        // A missing block gives a text that no expected total equals, so the comparison fails
        // legibly. A block that exists must hold a label named valeurStat, as it is read without a
        // check.
        QWidget* bloc = dialogue->findChild<QWidget*>(QLatin1String(nom));
        return bloc ? bloc->findChild<QLabel*>(QStringLiteral("valeurStat"))->text() : QStringLiteral("<absent>");
    }
    static QStringList marques(int nombre)
    {
        // The header takes index 0, so row i of the file is also lignes[i]. The id is left empty,
        // which makes each row a creation.
        QStringList lignes{QStringLiteral("ID,Name *")};
        for (int i = 1; i <= nombre; ++i)
            lignes.append(QStringLiteral(",Marque %1").arg(i));
        return lignes;
    }
};

TEST_F(LignesImportTest, DeuxCentCinquanteLignesEnApercuCentEtDesTotauxSurToutes)
{
    ASSERT_NE(ouvrirDialogue(), nullptr);
    QStringList lignes = marques(250);
    lignes[5] = QStringLiteral("abc,"); // row 5: no name, kept in red while invalid rows are kept
    versApercu(lignes);
    EXPECT_EQ(texte(DialogImport::nomInfoApercu), "250 lignes seront importées");
    GrilleDonnees* apercu = grille(DialogImport::nomTableauApercu);
    ASSERT_NE(apercu, nullptr);
    // The preview table stops at 100 rows, while the information line above and the totals below
    // speak of all 250.
    EXPECT_EQ(apercu->modele()->rowCount(), 100);
    // Two separate splits of the same 250 rows: 249 valid and 1 invalid, then 250 creations and 0
    // updates. The invalid row still counts as a creation, since "abc" is no id to look up.
    EXPECT_EQ(stat("stat_total"), "250");
    EXPECT_EQ(stat("stat_valides"), "249");
    EXPECT_EQ(stat("stat_erreurs"), "1");
    EXPECT_EQ(stat("stat_creations"), "250");
    EXPECT_EQ(stat("stat_mises_a_jour"), "0");
    // Row 5 of the file is row 4 of the model, which counts from 0; it lies within the hundred
    // rows shown.
    const QModelIndex invalide = apercu->modele()->index(4, 1);
    EXPECT_EQ(apercu->modele()->data(invalide, Qt::BackgroundRole).value<QColor>(), QColor(0xFFFFEBEE));
    EXPECT_EQ(apercu->modele()->data(invalide, Qt::ToolTipRole).toString(), "Champ obligatoire manquant : Name *");
    versImport();
    // The run's table has no such limit: all 250 rows are in it, the invalid one included.
    EXPECT_EQ(grille(DialogImport::nomTableauImport)->modele()->rowCount(), 250);
    EXPECT_EQ(texte(DialogImport::nomProgression), traduire("import.pret"));
    EXPECT_EQ(texte(DialogImport::nomPourcentage), "0%");
}

TEST_F(LignesImportTest, SansLesLignesInvalidesUneLigneInvalideNEstNiMontreeNiImportee)
{
    ASSERT_NE(ouvrirDialogue(), nullptr);
    // The second of the three rows is the invalid one: "abc," leaves the required name empty.
    ASSERT_TRUE(charger(ecrire(QStringLiteral("marques.csv"), csv({"ID,Name *", ",A", "abc,", ",C"}))));
    QTest::mouseClick(principal(), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return dialogue->etape() == 1; }));
    // The option is read when the selection step is left: untick it, go back, forward again.
    QTest::mouseClick(dialogue->findChild<QCheckBox*>(QLatin1String(DialogImport::nomIgnorerErreurs)), Qt::LeftButton);
    // Going back puts the dialog at step 0 again, so the wait for step 1 below can only be met by
    // a fresh preparation of the rows.
    QTest::mouseClick(bouton(DialogImport::nomBoutonPrecedent), Qt::LeftButton);
    QTest::mouseClick(principal(), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return dialogue->etape() == 1; }));
    GrilleDonnees* apercu = grille(DialogImport::nomTableauApercu);
    ASSERT_EQ(apercu->modele()->rowCount(), 2);
    // The rows keep their place in the file.
    EXPECT_EQ(apercu->modele()->ligne(0).value("numero").toInt(), 1);
    // The row left out leaves a gap: the second row shown is number 3, not 2.
    EXPECT_EQ(apercu->modele()->ligne(1).value("numero").toInt(), 3);
    versImport();
    lancerEtAttendre();
    ASSERT_EQ(recues.size(), 2);
    // The keys are the names of the fields, not the file's headers: the "Name *" column reached
    // "nom" without the test choosing a mapping.
    EXPECT_EQ(recues.at(0).first["nom"], QVariant("A"));
    EXPECT_EQ(recues.at(1).first["nom"], QVariant("C"));
}

TEST_F(LignesImportTest, LIdentifiantDecideEntreCreationEtMiseAJour)
{
    // Set before the preview, because existe() answers from this set while the rows are being
    // prepared.
    existants = {15};
    ASSERT_NE(ouvrirDialogue(), nullptr);
    versApercu({"ID,Name *", "15,Existe", "16,Absente", "0,Zero", "-3,Negatif", "abc,Texte", ",Vide"});
    // Only the ids of at least 1 are asked for, one after the other.
    EXPECT_EQ(verifies, (QList<qint64>{15, 16}));
    QList<bool> misesAJour;
    for (const LigneImport& l : dialogue->lignes())
        misesAJour.append(l.estMiseAJour);
    // Only 15 is both asked for and found, hence one update. 16 is asked for and not found; 0 and
    // -3 are below 1, "abc" is no number and the last id is empty, so these become creations
    // without a question to the page.
    EXPECT_EQ(misesAJour, (QList<bool>{true, false, false, false, false, false}));
    EXPECT_EQ(stat("stat_mises_a_jour"), "1");
    EXPECT_EQ(stat("stat_creations"), "5");
    // One debug line for each id asked for, in the file's order; the four other rows log nothing
    // here.
    EXPECT_EQ(journal("DialogImport", NiveauDebug::debug),
              (QStringList{traduire("import.id_existe_mise_a_jour", {{"id", 15}}),
                           traduire("import.id_inexistant_ajout", {{"id", 16}})}));
    EXPECT_EQ(grille(DialogImport::nomTableauApercu)->modele()->ligne(0).value("action").toString(), traduire("import.mode_maj"));
}

// The page's check throws from inside its coroutine. The dialog has to turn that into a message
// and stay usable, rather than move on with rows whose update flag is unknown.
TEST_F(LignesImportTest, UneVerificationQuiEchoueLaisseLeMessageEtLEtapeDeSelection)
{
    existenceEchoue = true;
    ASSERT_NE(ouvrirDialogue(), nullptr);
    ASSERT_TRUE(charger(ecrire(QStringLiteral("marques.csv"), csv({"ID,Name *", "4,A", "5,B"}))));
    QTest::mouseClick(principal(), Qt::LeftButton);
    // The fixture shortens the snack bar to one second, so its text is read again at once below,
    // while it is still up.
    EXPECT_TRUE(attendreQue([&] { return snackBar().contains("base indisponible"); }));
    EXPECT_TRUE(snackBar().startsWith("Impossible de vérifier les éléments existants")) << snackBar().toStdString();
    EXPECT_EQ(dialogue->etape(), 0);
    EXPECT_TRUE(principal()->isEnabled());
    // Pressed again, the rows are prepared from the start.
    existenceEchoue = false;
    // existe() notes the id before it throws, so the list already holds something from the failed
    // attempt. Emptied here, it shows the second attempt alone.
    verifies.clear();
    QTest::mouseClick(principal(), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return dialogue->etape() == 1; }));
    EXPECT_EQ(verifies, (QList<qint64>{4, 5}));
    // Two rows and not more: the second preparation replaces the first instead of adding to it.
    EXPECT_EQ(dialogue->lignes().size(), 2);
}

TEST_F(LignesImportTest, SuccesAvertissementEtEchecDonnentLeursCompteurs)
{
    // importer() takes one answer per row from the front of this list: A succeeds, B gets the
    // warning, C fails and D succeeds.
    reponses = {ResultatImportLigne::reussi(), ResultatImportLigne::succesAvecAvertissement(QStringLiteral("Image ignorée")),
                ResultatImportLigne::echec(), ResultatImportLigne::reussi()};
    ASSERT_NE(ouvrirDialogue(), nullptr);
    versApercu({"ID,Name *", "7,A", ",B", ",C", ",D"});
    versImport();
    lancerEtAttendre();
    EXPECT_EQ(statuts(), (QList<StatutImportLigne>{StatutImportLigne::succes, StatutImportLigne::avertissement,
                                                   StatutImportLigne::erreur, StatutImportLigne::succes}));
    EXPECT_EQ(terminaisons, 1);
    // The rows' messages, and each row's update flag as the preview decided it.
    ModeleGrille* modele = grille(DialogImport::nomTableauImport)->modele();
    EXPECT_EQ(modele->ligne(0).value("message").toString(), "Créé");
    EXPECT_EQ(modele->ligne(1).value("message").toString(), "Image ignorée");
    // echec() is given no text, so the row shows the general failure message.
    EXPECT_EQ(modele->ligne(2).value("message").toString(), "Échec de l'import");
    // Row A carries the id 7, but existants is empty: an id in the file is not enough to make an
    // update.
    EXPECT_EQ(recues.at(0).second, false);
    EXPECT_EQ(texte(DialogImport::nomProgression), traduire("import.termine"));
    // The percentage counts the rows handled, whatever their outcome: the failed row does not hold
    // it below 100%.
    EXPECT_EQ(texte(DialogImport::nomPourcentage), "100%");
    auto* barre = dialogue->findChild<QProgressBar*>(QLatin1String(DialogImport::nomBarre));
    EXPECT_EQ(barre->value(), barre->maximum());
    EXPECT_EQ(barre->property("couleurBarre").value<QColor>(), QColor(0xFFFF9800));
    QWidget* resume = dialogue->findChild<QWidget*>(QLatin1String(DialogImport::nomResume));
    ASSERT_TRUE(resume->isVisible());
    EXPECT_EQ(resume->property("niveau").toString(), "erreur");
    // The figures add up to 5 for 4 rows because a row with a warning counts twice: 2 plain
    // successes and 1 warning make 3 successes, then the warning is given again on its own, beside
    // the 1 error.
    EXPECT_EQ(resume->findChild<QLabel*>(QStringLiteral("texteResumeImport"))->text(),
              "Import terminé : 3 réussies, 1 avec avertissement, 1 en erreur");
    EXPECT_EQ(principal()->text(), traduire("commun.terminer"));
    // After the run the same button finishes: it closes the dialog, whose answer to the page is
    // true.
    QTest::mouseClick(principal(), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return page->resultats.size() == 1; }));
    EXPECT_EQ(page->resultats, QList<bool>{true});
}

TEST_F(LignesImportTest, UnArretPendantLaQuatriemeLigneLaisseSixLignesEnAttente)
{
    // Each row lasts 60 ms, which leaves the time to press stop while one is under way.
    dureeImport = std::chrono::milliseconds(60);
    ASSERT_NE(ouvrirDialogue(), nullptr);
    versApercu(marques(10));
    versImport();
    QTest::mouseClick(principal(), Qt::LeftButton);
    EXPECT_FALSE(principal()->isEnabled());
    EXPECT_EQ(principal()->text(), traduire("import.en_cours_btn"));
    // The cancel button becomes the stop button for as long as the run lasts; it is the same
    // widget under the same name.
    QPushButton* arreter = bouton(DialogImport::nomBoutonAnnuler);
    EXPECT_EQ(arreter->text(), traduire("import.arreter"));
    EXPECT_FALSE(bouton(DialogImport::nomBoutonPrecedent)->isVisible());
    // importer() notes the row before it sleeps, so a size of 4 means that the fourth row has
    // started, not that it is done.
    ASSERT_TRUE(attendreQue([&] { return recues.size() == 4; }));
    QTest::mouseClick(arreter, Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return !dialogue->importEnCours(); }));
    // The stop takes effect between two rows: the fourth one ends normally and the fifth is never
    // sent, which gives 4 successes and 6 rows waiting.
    EXPECT_EQ(recues.size(), 4);
    EXPECT_EQ(statuts().count(StatutImportLigne::succes), 4);
    EXPECT_EQ(statuts().count(StatutImportLigne::enAttente), 6);
    // The table shows each row's number, and its status as the run left it.
    const ModeleGrille* modele = grille(DialogImport::nomTableauImport)->modele();
    const int numero = modele->indiceColonne("numero");
    const int statut = modele->indiceColonne("statut");
    const int message = modele->indiceColonne("message");
    for (int r = 0; r < 10; ++r) {
        SCOPED_TRACE(r);
        const bool importee = r < 4;
        EXPECT_EQ(modele->data(modele->index(r, numero)).toInt(), r + 1);
        EXPECT_EQ(modele->data(modele->index(r, statut)).toInt(),
                  static_cast<int>(importee ? StatutImportLigne::succes : StatutImportLigne::enAttente));
        // Only a handled row has a background and a message; a waiting row has neither, so the
        // user can tell where the run stopped.
        EXPECT_EQ(modele->data(modele->index(r, statut), Qt::BackgroundRole).isValid(), importee);
        EXPECT_EQ(modele->data(modele->index(r, message)).toString().isEmpty(), !importee);
    }
    // The page is told of the end after a stop too, as four rows have already been imported by
    // then.
    EXPECT_EQ(terminaisons, 1);
    EXPECT_EQ(texte(DialogImport::nomProgression), traduire("import.termine"));
    // 4 rows handled out of 10: a stopped run keeps its real progress instead of jumping to 100%.
    EXPECT_EQ(texte(DialogImport::nomPourcentage), "40%");
    EXPECT_EQ(principal()->text(), traduire("commun.terminer"));
    EXPECT_TRUE(dialogue->isVisible()) << "a stop does not close";
}

TEST_F(LignesImportTest, LaLigneEnFocusGardeLeFocusPendantLImport)
{
    // Twelve rows of 30 ms make a run of at least 360 ms, long enough to click in the table while
    // its rows are still changing.
    dureeImport = std::chrono::milliseconds(30);
    ASSERT_NE(ouvrirDialogue(), nullptr);
    versApercu(marques(12));
    versImport();
    GrilleDonnees* tableau = grille(DialogImport::nomTableauImport);
    QTableView* vue = tableau->vuePrincipale();
    const QModelIndex cinquieme = vue->model()->index(4, 0);
    // The step is laid out at the next turn of the event loop, as the user sees it.
    ASSERT_TRUE(attendreQue([&] { return vue->viewport()->rect().contains(vue->visualRect(cinquieme).center()); }));
    QTest::mouseClick(principal(), Qt::LeftButton);
    ASSERT_FALSE(vue->hasFocus()) << "the click on the row below is what brings the focus there";
    QTest::mouseClick(vue->viewport(), Qt::LeftButton, {}, vue->visualRect(cinquieme).center());
    ASSERT_TRUE(vue->hasFocus());
    ASSERT_TRUE(attendreQue([&] { return !dialogue->importEnCours(); }));
    // The end of the run enables the main button again, but must not take the focus from a table
    // the user has moved to.
    EXPECT_TRUE(vue->hasFocus());
    EXPECT_EQ(vue->currentIndex().row(), 4);
    EXPECT_EQ(tableau, grille(DialogImport::nomTableauImport)) << "the table is updated, never rebuilt";
}

TEST_F(LignesImportTest, UnChangementDeLangueTraduitChaqueEtapeSurPlace)
{
    // Back to French whatever happens: the other tests read French texts.
    struct RetourFrancais {
        ~RetourFrancais() { Traductions::instance().changerLangue(QStringLiteral("fr")); }
    } retour;
    // Qt posts the change to each window: it is there once the events are delivered.
    const auto changerLangue = [](const char* langue) {
        Traductions::instance().changerLangue(QString::fromLatin1(langue));
        QApplication::processEvents();
    };
    // Looks for the title in whichever column holds it, so the check does not depend on the order
    // of the columns.
    const auto titreColonne = [](GrilleDonnees* tableau, const QString& titre) {
        const ModeleGrille* modele = tableau->modele();
        for (int c = 0; c < modele->columnCount(); ++c) {
            if (modele->headerData(c, Qt::Horizontal).toString() == titre)
                return true;
        }
        return false;
    };
    // Each step, in each language: the frame's texts and the step's own, none left in French.
    const auto verifier = [&](const char* langue) {
        SCOPED_TRACE(langue);
        changerLangue(langue);
        // The entity's name stays as the page gave it.
        EXPECT_EQ(dialogue->windowTitle(), traduire("import.titre", {{QStringLiteral("entite"), contrat.libelleEntite}}));
        EXPECT_EQ(bouton(DialogImport::nomBoutonAnnuler)->text(), traduire("commun.annuler"));
        // Only the current step's texts are checked. The texts of step 2 are those shown before
        // the start, so this check does not fit a run under way or finished.
        switch (dialogue->etape()) {
        case 0:
            EXPECT_EQ(principal()->text(), traduire("commun.suivant"));
            EXPECT_TRUE([&] {
                for (QLabel* l : dialogue->findChildren<QLabel*>())
                    if (l->text() == traduire("import.mapping_colonnes"))
                        return true;
                return false;
            }());
            break;
        case 1:
            // The 12 is the number of rows in the file loaded below; the two must change together.
            EXPECT_EQ(texte(DialogImport::nomInfoApercu), traduire("import.preview_info", {{QStringLiteral("nb"), 12}}));
            EXPECT_TRUE(titreColonne(grille(DialogImport::nomTableauApercu), traduire("commun.colonnes.statut")));
            break;
        default:
            EXPECT_EQ(principal()->text(), traduire("import.lancer_import"));
            EXPECT_EQ(texte(DialogImport::nomProgression), traduire("import.pret"));
            EXPECT_TRUE(titreColonne(grille(DialogImport::nomTableauImport), traduire("commun.colonnes.message")));
            break;
        }
    };
    ASSERT_NE(ouvrirDialogue(), nullptr);
    ASSERT_TRUE(charger(ecrire(QStringLiteral("marques.csv"), csv(marques(12)))));
    const QString annulerFr = bouton(DialogImport::nomBoutonAnnuler)->text();
    verifier("en");
    // The checks above compare with traduire(), which would also agree if the language had not
    // changed at all. This one proves that the text is no longer the French one.
    EXPECT_NE(bouton(DialogImport::nomBoutonAnnuler)->text(), annulerFr);
    verifier("es");
    // The preview is first built in French, so the checks that follow see it translated in place
    // and not merely created in the right language.
    changerLangue("fr");
    QTest::mouseClick(principal(), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return dialogue->etape() == 1; }));
    verifier("en");
    verifier("es");
    versImport();
    verifier("en");

    // During a run the focused row keeps the focus and stays current through the change.
    dureeImport = std::chrono::milliseconds(40);
    QTableView* vue = grille(DialogImport::nomTableauImport)->vuePrincipale();
    ASSERT_TRUE(attendreQue([&] { return vue->viewport()->rect().contains(vue->visualRect(vue->model()->index(4, 0)).center()); }));
    QTest::mouseClick(principal(), Qt::LeftButton);
    QTest::mouseClick(vue->viewport(), Qt::LeftButton, {}, vue->visualRect(vue->model()->index(4, 0)).center());
    ASSERT_TRUE(vue->hasFocus());
    // The change of language below only tests what it should if it falls within the run, at least
    // 480 ms long for 12 rows of 40 ms.
    ASSERT_TRUE(dialogue->importEnCours());
    changerLangue("es");
    EXPECT_EQ(bouton(DialogImport::nomBoutonAnnuler)->text(), traduire("import.arreter"));
    EXPECT_EQ(principal()->text(), traduire("import.en_cours_btn"));
    // The table is looked up again after the change, so the focus and the current row are checked
    // on the one the dialog now shows.
    vue = grille(DialogImport::nomTableauImport)->vuePrincipale();
    EXPECT_TRUE(vue->hasFocus());
    EXPECT_EQ(vue->currentIndex().row(), 4);
    ASSERT_TRUE(attendreQue([&] { return !dialogue->importEnCours(); }));
    EXPECT_EQ(statuts().count(StatutImportLigne::succes), 12);
    EXPECT_EQ(texte(DialogImport::nomProgression), traduire("import.termine"));
    EXPECT_EQ(principal()->text(), traduire("commun.terminer"));
}

TEST_F(LignesImportTest, LesBoutiquesChoisiesVontAvecChaqueLigne)
{
    ASSERT_NE(ouvrirDialogue(), nullptr);
    // The selector has all three shops ticked once its list is loaded; a click before that would
    // act on an incomplete list.
    ASSERT_TRUE(attendreQue([&] { return dialogue->boutiquesIds() == QList<int>{1, 2, 3}; }));
    choisirALaSouris(dialogue->findChild<SelecteurBoutiquePopup*>()->face(), 3);
    ASSERT_EQ(dialogue->boutiquesIds(), (QList<int>{1, 3}));
    versApercu(marques(2));
    versImport();
    lancerEtAttendre();
    ASSERT_EQ(recues.size(), 2);
    for (const auto& [ligne, miseAJour] : recues)
        EXPECT_EQ(ligne["boutiques_ids"], QVariant(QVariantList{1, 3}));
}

TEST_F(LignesImportTest, ToutLeParcoursAuClavier)
{
    ASSERT_NE(ouvrirDialogue(), nullptr);
    // The file chooser answers with this path, so it must be set before the selection button is
    // pressed.
    selecteur->ouverture = ecrire(QStringLiteral("marques.csv"), csv({"ID,Name *", ",A", ",B"}));
    // Tab until the named control has the focus, then Space; false when it never comes.
    const auto activer = [&](const char* nom) {
        // The focus is looked at before Tab is sent, so a control that already has it is pressed
        // at once. The limit of 40 ends the search when the control is not in the tab order.
        for (int i = 0; i < 40; ++i) {
            QWidget* focus = QApplication::focusWidget();
            if (focus && focus->objectName() == QLatin1String(nom)) {
                QTest::keyClick(focus, Qt::Key_Space);
                return true;
            }
            QTest::keyClick(focus ? focus : dialogue.data(), Qt::Key_Tab);
        }
        return false;
    };
    dialogue->activateWindow();
    ASSERT_TRUE(activer(DialogImport::nomBoutonSelectionner));
    ASSERT_TRUE(attendreQue([&] { return vueMapping() && vueMapping()->model()->rowCount() > 0; }));
    ASSERT_TRUE(activer(DialogImport::nomBoutonPrincipal));
    ASSERT_TRUE(attendreQue([&] { return dialogue->etape() == 1; }));
    ASSERT_TRUE(activer(DialogImport::nomIgnorerErreurs));
    EXPECT_FALSE(dialogue->findChild<QCheckBox*>(QLatin1String(DialogImport::nomIgnorerErreurs))->isChecked());
    ASSERT_TRUE(activer(DialogImport::nomBoutonPrecedent));
    ASSERT_EQ(dialogue->etape(), 0);
    ASSERT_TRUE(activer(DialogImport::nomBoutonPrincipal));
    ASSERT_TRUE(attendreQue([&] { return dialogue->etape() == 1; }));
    ASSERT_TRUE(activer(DialogImport::nomBoutonPrincipal));
    ASSERT_EQ(dialogue->etape(), 2);
    ASSERT_TRUE(activer(DialogImport::nomBoutonPrincipal));
    ASSERT_TRUE(attendreQue([&] { return terminaisons == 1 && !dialogue->importEnCours(); }));
    // Both rows are valid, so unticking the option on the way leaves none of them out.
    EXPECT_EQ(recues.size(), 2);
    // The button pressed to start is disabled during the run; at its end the keyboard is back on
    // it, so the next key press finishes.
    ASSERT_EQ(QApplication::focusWidget(), principal());
    QTest::keyClick(principal(), Qt::Key_Space);
    ASSERT_TRUE(attendreQue([&] { return page->resultats.size() == 1; }));
    EXPECT_EQ(page->resultats, QList<bool>{true});
}

TEST_F(LignesImportTest, UnVraiImportEnvoieLesTroisMarquesALaBoutique)
{
    auto& localisateur = LocalisateurServices::instance();
    // Real services over the test database take over here, so the rows go through the
    // application's own import code up to the test shop's web service.
    localisateur.enregistrerSingleton<ServiceImagesMarques>(std::make_shared<ServiceImagesMarques>(env.debug));
    localisateur.enregistrerSingleton<ServiceMarques>(std::make_shared<ServiceMarques>(
        env.debug, std::make_shared<WorkerMarqueSqlite>(env.worker->database(), env.debug)));
    // As the brand page opens the import.
    const auto importeur = std::make_shared<HelperImportEntites>(env.debug);
    // The importer is captured by shared pointer, so it lives as long as the callback kept in the
    // contract.
    contrat.onImporterLigne = [importeur](DonneesImportLigne ligne, bool estMiseAJour) {
        return importeur->importerMarque(std::move(ligne), estMiseAJour);
    };
    // This lambda is a coroutine and captures nothing: captures would stay in the lambda object
    // and not in the coroutine's frame, whereas id, passed by value, is copied into the frame.
    contrat.verifierExistence = [](qint64 id) -> QCoro::Task<bool> {
        const std::optional<Marque> marque = co_await obtenirInstance<ServiceMarques>()->lireMarqueParId(id);
        co_return marque.has_value();
    };
    ASSERT_NE(ouvrirDialogue(), nullptr);
    versApercu({"ID,Name *,Description", ",Maison Dubreuil,Art de la table", ",Atelier Morel,Bois",
                ",Verrerie Caron,Verre soufflé"});
    versImport();
    // Emptied after the preview, so that the requests counted below come from the run alone.
    boutique.viderRequetes();
    lancerEtAttendre(20000);
    EXPECT_EQ(terminaisons, 1);
    EXPECT_EQ(statuts(), QList<StatutImportLigne>(3, StatutImportLigne::succes))
        << grille(DialogImport::nomTableauImport)->modele()->ligne(0).value("message").toString().toStdString();
    QStringList creees;
    // The same address may also be read from, so only the POST requests are kept: they are the
    // creations.
    for (const RequeteRecue& r : boutique.requetes(QStringLiteral("/api/manufacturers"))) {
        if (r.methode == QLatin1String("POST"))
            creees.append(QString::fromUtf8(r.corps));
    }
    // One creation per brand, in the order of the file's rows, although three shops are available.
    ASSERT_EQ(creees.size(), 3);
    EXPECT_TRUE(creees.at(0).contains("Maison Dubreuil"));
    EXPECT_TRUE(creees.at(1).contains("Atelier Morel"));
    EXPECT_TRUE(creees.at(2).contains("Verrerie Caron"));
    EXPECT_EQ(grille(DialogImport::nomTableauImport)->modele()->ligne(2).value("message").toString(), "Créé");
}

} // namespace
} // namespace tests
