// Editing on the combinations page, opened from the products page as a user opens it, on the
// real holders, services and change queue and the shop double: a typed price journalled as the
// combination's impact and pending until the shop has it, refused and padded values, the
// low-stock switch, a picked date, the stars, an added combination and a deletion of the
// selected rows that keeps another product's pending change.
#include "presentation/declinaisons/fixture_ecran_declinaisons.h"

#include "donnees/workers/sqlite/worker_journal_sqlite.h"
#include "presentation/screens/declinaisons/dialog_selection_attributs.h"
#include "presentation/screens/declinaisons/edition_cellule_declinaison.h"
#include "presentation/widgets/dialog_confirmation.h"
#include "presentation/widgets/grille/marques_cellules.h"
#include "services/core/gestionnaire_configuration_methodes.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace tests {
namespace {

// Every test here runs with a 400 ms default snack bar duration, set before the body and put back
// afterwards. The tests read the snack bar text both to find a message and to prove that none was
// shown.
class EditionDeclinaisonsTest : public EcranDeclinaisonsTest {
protected:
    void SetUp() override
    {
        EcranDeclinaisonsTest::SetUp();
        // The default is read through a static call and so outlives the test; it must be saved
        // before the next line overwrites it, or TearDown would restore 400 ms.
        dureeSnackBars = HoteSnackBars::dureeParDefaut();
        HoteSnackBars::definirDureeParDefaut(std::chrono::milliseconds(400));
    }
    void TearDown() override
    {
        HoteSnackBars::definirDureeParDefaut(dureeSnackBars);
        EcranDeclinaisonsTest::TearDown();
    }

    std::chrono::milliseconds dureeSnackBars{};
};

TEST_F(EditionDeclinaisonsTest, UnPrixTapeVaAuJournalEnAttenteJusquAuPutEtLePrixFinalLeSuit)
{
    // An ASSERT inside a helper leaves that helper alone and lets the caller go on, so each helper
    // call is wrapped to stop the test at the first fatal failure.
    ASSERT_NO_FATAL_FAILURE(ouvrirEcran());
    // The shop takes its time with the combination: the pending state lasts.
    boutique.programmer(ReponseProgrammee{
        .condition = [](const RequeteRecue& r) { return r.methode == QLatin1String("PUT") && r.chemin.startsWith("/api/combinations"); },
        .delai = std::chrono::milliseconds(1500)});
    // The price is typed with a decimal comma, while the pending value and the journal are
    // expected with a point: "12,5" becomes "12.5".
    ASSERT_NO_FATAL_FAILURE(saisir(101, "price", "12,5"));
    // The final price follows the impact at once (100 + 12.5), with its own amount.
    EXPECT_DOUBLE_EQ(valeur(101, "final_price").toDouble(), 112.5);

    // One edit marks two cells: the impact that was typed and the final price computed from it.
    EXPECT_EQ(marque(101, "price"), MarqueCellule::enValidation);
    EXPECT_EQ(marque(101, "final_price"), MarqueCellule::enValidation);
    // The key is built from the product (6), the combination (101) and the journal's field name,
    // "prixAjout", not the column name "price". A missing pending value falls back to an empty
    // string and fails the comparison.
    EXPECT_EQ(ecran()->marques()->valeurEnAttente(EditionCelluleDeclinaison::cleCellule(6, 101, "prixAjout")).value_or(""),
              "12.5");
    // Orange while the shop has not got it.
    bool orangeSansPut = false;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (marque(101, "price") == MarqueCellule::enValidation && champDouble(101, "price").toDouble() != 12.5)
                orangeSansPut = true;
            return marque(101, "price") == MarqueCellule::aucune;
        },
        10000));
    EXPECT_TRUE(orangeSansPut);
    EXPECT_DOUBLE_EQ(champDouble(101, "price").toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(valeur(101, "final_price").toDouble(), 112.5);

    // The entry carries the product in idEntite and the combination in idDeclinaison. The old
    // value "1" is the impact before the edit, so the final price went from 101 to 112.5.
    const std::optional<JournalModification> entree = entreeFinie(QStringLiteral("declinaison_prixAjout"));
    ASSERT_TRUE(entree);
    EXPECT_EQ(entree->idEntite, 6);
    EXPECT_EQ(entree->idDeclinaison, 101);
    EXPECT_EQ(entree->nouvelleValeur.value_or(""), "12.5");
    EXPECT_EQ(entree->ancienneValeur.value_or(""), "1");
    EXPECT_EQ(entree->statut, StatutSynchronisation::synchronise) << entree->messageErreur.value_or("").toStdString();
}

TEST_F(EditionDeclinaisonsTest, LePoidsTotalSuitLImpactDePoidsTape)
{
    ASSERT_NO_FATAL_FAILURE(ouvrirEcran());
    ASSERT_NO_FATAL_FAILURE(montrer("weight"));
    ASSERT_NO_FATAL_FAILURE(montrer("final_weight"));
    // The starting total is the product's 0.5 plus an impact of 0.25. Typing 1.5 replaces that
    // impact rather than adding to it: 0.5 + 1.5 = 2.0, not 2.25.
    EXPECT_DOUBLE_EQ(valeur(102, "final_weight").toDouble(), 0.75);
    ASSERT_NO_FATAL_FAILURE(saisir(102, "weight", "1,5"));
    // The product's 0.5 kg plus the new impact; the other rows keep theirs.
    EXPECT_DOUBLE_EQ(valeur(102, "final_weight").toDouble(), 2.0);
    EXPECT_DOUBLE_EQ(valeur(103, "final_weight").toDouble(), 0.75);
    ASSERT_TRUE(QTest::qWaitFor([&] { return champDouble(102, "weight").toDouble() == 1.5; }, 10000));
    // Checked again once the shop holds the new impact, so that a total which falls back to 0.75
    // or counts the impact twice after the synchronisation is caught.
    EXPECT_DOUBLE_EQ(valeur(102, "final_weight").toDouble(), 2.0);
}

TEST_F(EditionDeclinaisonsTest, ValeursRefuseesEtIsbnSelonLaMethode)
{
    ASSERT_NO_FATAL_FAILURE(ouvrirEcran());
    ASSERT_NO_FATAL_FAILURE(montrer("isbn"));
    // A quantity that is no whole number is refused whole.
    const QVariant stock = valeur(102, "quantity");
    ASSERT_NO_FATAL_FAILURE(saisir(102, "quantity", "1.5"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return texteSnackBar().contains(traduire("erreurs.valeur_numerique_invalide")); }, 2000))
        << texteSnackBar().toStdString();
    EXPECT_EQ(valeur(102, "quantity"), stock);
    EXPECT_EQ(marque(102, "quantity"), MarqueCellule::aucune);
    // A change sent to the journal by mistake could arrive late, hence the pause before looking.
    // This check has to come before the ISBN edit, which does add an entry.
    patienter(std::chrono::milliseconds(200));
    EXPECT_TRUE(journal().isEmpty());

    // The web service: a 5-digit ISBN padded to 13, in the cell and in the change.
    ASSERT_NO_FATAL_FAILURE(saisir(102, "isbn", "12345"));
    // Eight zeros are put in front of the five digits. The same 13 characters must then be found
    // in the journal and at the shop, so the padding happens before the change is recorded.
    EXPECT_EQ(valeur(102, "isbn").toString(), "0000000012345");
    std::optional<JournalModification> isbn = entreeFinie(QStringLiteral("declinaison_isbn"));
    ASSERT_TRUE(isbn);
    EXPECT_EQ(isbn->nouvelleValeur.value_or(""), "0000000012345");
    EXPECT_EQ(champDouble(102, "isbn"), "0000000012345");
}

TEST_F(EditionDeclinaisonsTest, IsbnTelQuelEnModeBaseDeDonnees)
{
    // The method for product changes is set before the screen opens. It is the one difference that
    // matters from the previous test, where the same "12345" is padded.
    attendre(env.methodes->definirMethode(TypeOperation::modifierProduit, MethodeOperation::baseDonnees));
    ASSERT_NO_FATAL_FAILURE(ouvrirEcran());
    ASSERT_NO_FATAL_FAILURE(montrer("isbn"));
    ASSERT_NO_FATAL_FAILURE(saisir(103, "isbn", "12345"));
    EXPECT_EQ(valeur(103, "isbn").toString(), "12345");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The journal is polled because the entry may not be there right after typing. The
            // first ISBN entry decides the result, which is enough since this test makes a single
            // ISBN edit.
            for (const JournalModification& e : journal())
                if (e.champModifie == QLatin1String("declinaison_isbn"))
                    return e.nouvelleValeur.value_or("") == QLatin1String("12345");
            return false;
        },
        5000));
}

TEST_F(EditionDeclinaisonsTest, InterrupteurEnDeuxClicsEtDateChoisie)
{
    ASSERT_NO_FATAL_FAILURE(ouvrirEcran());
    ASSERT_NO_FATAL_FAILURE(montrer("low_stock_alert"));
    ASSERT_NO_FATAL_FAILURE(montrer("available_date"));
    const int r = ligneDe(104);
    // One click arms the switch; a click elsewhere disarms it; two on the same cell change it.
    ASSERT_NO_FATAL_FAILURE(cliquerCellule(r, "low_stock_alert"));
    patienter(std::chrono::milliseconds(250));
    ASSERT_NO_FATAL_FAILURE(cliquerCellule(r, "reference"));
    patienter(std::chrono::milliseconds(250));
    ASSERT_NO_FATAL_FAILURE(cliquerCellule(ligneDe(104), "low_stock_alert"));
    patienter(std::chrono::milliseconds(250));
    // Three clicks so far, two of them on the switch, and still no change: the click on the
    // reference cell in between cancelled the first, so the third merely arms the switch again.
    // The next click is the second in a row on that cell and turns 0 into 1.
    EXPECT_TRUE(journal().isEmpty());
    ASSERT_NO_FATAL_FAILURE(cliquerCellule(ligneDe(104), "low_stock_alert"));
    std::optional<JournalModification> alerte = entreeFinie(QStringLiteral("declinaison_alerteStockBas"));
    ASSERT_TRUE(alerte);
    EXPECT_EQ(alerte->nouvelleValeur.value_or(""), "1");
    EXPECT_EQ(alerte->ancienneValeur.value_or(""), "0");
    EXPECT_EQ(alerte->idDeclinaison, 104);

    // The picker opens on the shown date (none: today), in French, from 2000 to 2100.
    ASSERT_NO_FATAL_FAILURE(cliquerCellule(ligneDe(104), "available_date"));
    QDialog* selecteur = nullptr;
    // The lambda also stores the dialog it finds, so the pointer is usable once the wait succeeds.
    // Being visible is required too, as the object can exist before it is shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (selecteur = ecran()->findChild<QDialog*>("selecteurDate")) && selecteur->isVisible(); }, 3000));
    auto* calendrier = selecteur->findChild<QCalendarWidget*>("calendrier");
    EXPECT_EQ(calendrier->minimumDate(), QDate(2000, 1, 1));
    EXPECT_EQ(calendrier->maximumDate(), QDate(2100, 1, 1));
    EXPECT_EQ(calendrier->locale().language(), QLocale::French);
    EXPECT_EQ(calendrier->selectedDate(), QDate::currentDate());
    // Escape closes the picker only.
    QTest::keyClick(calendrier, Qt::Key_Escape);
    // Waits until the dialog is no longer a child of the screen, not just hidden; otherwise the
    // search after the next click could return this closed picker instead of the new one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ecran()->findChild<QDialog*>("selecteurDate"); }, 3000));
    EXPECT_TRUE(ecran()->isVisible());

    ASSERT_NO_FATAL_FAILURE(cliquerCellule(ligneDe(104), "available_date"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return (selecteur = ecran()->findChild<QDialog*>("selecteurDate")) && selecteur->isVisible(); }, 3000));
    calendrier = selecteur->findChild<QCalendarWidget*>("calendrier");
    calendrier->setSelectedDate(QDate(2025, 3, 5));
    // The key goes to the calendar's inner widget that holds the focus, where a user's key press
    // would land, and to the calendar itself if there is none. Return confirms the date selected
    // by the line above.
    QTest::keyClick(calendrier->focusWidget() ? calendrier->focusWidget() : calendrier, Qt::Key_Return);
    const std::optional<JournalModification> date = entreeFinie(QStringLiteral("declinaison_dateDisponibilite"));
    ASSERT_TRUE(date);
    EXPECT_EQ(date->nouvelleValeur.value_or(""), "2025-03-05");
    // The fallback "-" tells an absent old value from an empty one: the entry must record an empty
    // string for a combination that had no date.
    EXPECT_EQ(date->ancienneValeur.value_or("-"), "");
    // Only the start is compared, so a time after the date in the shop's field does not matter.
    EXPECT_TRUE(champDouble(104, "available_date").startsWith("2025-03-05")) << champDouble(104, "available_date").toStdString();
}

TEST_F(EditionDeclinaisonsTest, EtoilesDuDefaut)
{
    ASSERT_NO_FATAL_FAILURE(ouvrirEcran());
    // The default's star does nothing.
    ASSERT_NO_FATAL_FAILURE(cliquerCellule(ligneDe(101), "default_on"));
    patienter(std::chrono::milliseconds(300));
    EXPECT_EQ(champDouble(101, "default_on"), "1");
    EXPECT_TRUE(texteSnackBar().isEmpty()) << texteSnackBar().toStdString();

    // Another star: shown at once, set at the shop; Space on the current star does the same.
    ASSERT_NO_FATAL_FAILURE(cliquerCellule(ligneDe(105), "default_on"));
    // Read without waiting: the grid moves the star by itself, lighting 105 and clearing 101
    // before the shop has answered. The two waits that follow check the same exchange at the shop.
    EXPECT_TRUE(valeur(105, "default_on").toBool());
    EXPECT_FALSE(valeur(101, "default_on").toBool());
    ASSERT_TRUE(QTest::qWaitFor([&] { return champDouble(105, "default_on") == QLatin1String("1"); }, 8000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return champDouble(101, "default_on") == QLatin1String("0"); }, 8000));
    // The grid or the row may be missing for a moment after the change of default, so both are
    // awaited before the row index is used.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grille() && ligneDe(106) >= 0; }, 5000));
    const int c = grille()->modele()->indiceColonne("default_on");
    grille()->definirCelluleCourante(ligneDe(106), c);
    // The key is sent to the view that shows this column, which the grid gives by column index,
    // after the cell has been made current.
    QTest::keyClick(grille()->vuePourColonne(c), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return champDouble(106, "default_on") == QLatin1String("1"); }, 8000));
}

TEST_F(EditionDeclinaisonsTest, AjoutDepuisUneValeurPuisSuppressionDeDeuxLignes)
{
    ASSERT_NO_FATAL_FAILURE(ouvrirEcran());
    // Tracking starts before the dialog opens, so that the attribute list's arrival, awaited below
    // through listeAttributsRecue, cannot be missed.
    suivreListeAttributs();
    // Ctrl+N: the attribute dialog; a size chosen.
    QTest::keyClick(ecran(), Qt::Key_N, Qt::ControlModifier);
    DialogSelectionAttributs* d = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (d = ecran()->findChild<DialogSelectionAttributs*>()) && !d->enChargement(); }, 8000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return listeAttributsRecue; }, 8000));
    QApplication::processEvents();
    // Picks an entry as a user does, with a click in the open popup. Space opens the popup if it
    // is closed; for a list that is already open, as the values list is below, the key is skipped.
    const auto choisir = [](QComboBox* liste, const QString& texte) {
        ASSERT_NE(liste, nullptr);
        if (!liste->view()->isVisible()) {
            liste->setFocus();
            QTest::keyClick(liste, Qt::Key_Space);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return liste->view()->isVisible(); }, 2000));
        const QModelIndex index = liste->view()->model()->index(liste->findText(texte), liste->modelColumn());
        QTest::mouseClick(liste->view()->viewport(), Qt::LeftButton, {}, liste->view()->visualRect(index).center());
        QApplication::processEvents();
    };
    ASSERT_NO_FATAL_FAILURE(choisir(d->listeAjout(), QStringLiteral("Taille")));
    // Choosing "Taille" is enough to bring up the list of its values with its popup already open,
    // so no click is needed between the two choices.
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->listeValeurs(1) && d->listeValeurs(1)->view()->isVisible(); }, 3000));
    ASSERT_NO_FATAL_FAILURE(choisir(d->listeValeurs(1), QStringLiteral("M")));
    ASSERT_EQ(d->attributsSelectionnes().size(), 1);
    // Past requests are dropped so that the first one to the combinations address is the POST
    // caused by the button, not a read made while the screen loaded.
    boutique.viderRequetes();
    QTest::mouseClick(d->boutonValider(), Qt::LeftButton);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !boutique.requetes(QStringLiteral("/api/combinations")).isEmpty(); }, 8000));
    EXPECT_EQ(boutique.requetes(QStringLiteral("/api/combinations")).first().methode, "POST");
    ASSERT_TRUE(QTest::qWaitFor([&] { return grille() && grille()->nombreLignes() == nombreDeclinaisons + 1; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return texteSnackBar().contains(traduire("produits.declinaison_ajoutee")); }, 3000))
        << texteSnackBar().toStdString();

    // Another product's failed change whose id is a deleted combination's.
    const std::shared_ptr<WorkerJournalSqlite> journalSqlite = obtenirInstance<WorkerJournalSqlite>();
    JournalModification autre;
    autre.typeEntite = TypeEntite::produit;
    // Here 102 is a product id, equal on purpose to the id of a combination deleted below. A
    // clean-up that matched on the number alone would take this entry away too.
    autre.idEntite = 102;
    autre.nomEntite = QStringLiteral("Autre");
    autre.typeModification = TypeModification::modification;
    autre.champModifie = QStringLiteral("reference");
    autre.ancienneValeur = QStringLiteral("A");
    autre.nouvelleValeur = QStringLiteral("B");
    autre.dateModification = DateHeure::maintenant();
    autre.serveur = serveur.nom;
    attendre(journalSqlite->sauvegarderModification(autre));
    // The id is found by searching the journal for the saved entry; 0 stands for not found and
    // stops the test before a status is set on a wrong entry.
    qint64 idAutre = 0;
    for (const JournalModification& e : journal())
        if (e.idEntite == 102 && e.champModifie == QLatin1String("reference"))
            idAutre = e.id.value_or(0);
    ASSERT_GT(idAutre, 0);
    attendre(journalSqlite->mettreAJourStatut(idAutre, StatutSynchronisation::echec));
    // Rows 102 and 103 selected, deleted after the confirmation.
    ASSERT_NO_FATAL_FAILURE(cliquerCellule(ligneDe(102), "id_declinaison"));
    // The Control key adds the second row to the selection; a plain click would be expected to
    // replace the first.
    ASSERT_NO_FATAL_FAILURE(cliquerCellule(ligneDe(103), "id_declinaison", Qt::ControlModifier));
    boutique.viderRequetes();
    auto* supprimer = ecran()->findChild<QToolButton*>("boutonSupprimerDeclinaisons");
    ASSERT_NE(supprimer, nullptr);
    QTest::mouseClick(supprimer, Qt::LeftButton);
    QPushButton* confirmer = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (confirmer = ecran()->findChild<QPushButton*>(DialogConfirmation::nomBoutonConfirmer)) && confirmer->isVisible(); }, 3000));
    QTest::mouseClick(confirmer, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Counts the DELETE requests sent to single combinations since the list was cleared.
            // The count must be exactly 2, one for each selected row.
            int n = 0;
            for (const RequeteRecue& r : boutique.requetes())
                n += r.methode == QLatin1String("DELETE") && r.chemin.startsWith(QLatin1String("/api/combinations/"));
            return n == 2;
        },
        10000));
    EXPECT_FALSE(boutique.element(QStringLiteral("combinations"), 102));
    EXPECT_FALSE(boutique.element(QStringLiteral("combinations"), 103));
    // Leaves time for any journal clean-up that follows the deletions, so that finding the other
    // product's entry afterwards means it was really kept.
    patienter(std::chrono::milliseconds(300));
    EXPECT_TRUE(attendre(journalSqlite->lireModificationParId(idAutre)).has_value());
}

} // namespace
} // namespace tests
