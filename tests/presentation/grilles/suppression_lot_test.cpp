// Deleting grid rows as the user does it: rows selected with the mouse, the confirmation
// dialog, one row at a time or a cancellable batch with the shared progress snackbar, Escape
// typed anywhere, and what stays in the change queue. The brand service, the queue and the
// journal are the real ones, on SQLite and the shop double.
#include "fenetre_grille.h"

#include "config/exceptions.h"
#include "entites/journal_modification.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/dialog_confirmation.h"
#include "presentation/widgets/gestionnaire_suppression_globale.h"
#include "presentation/widgets/gestionnaire_touches_application.h"
#include "presentation/widgets/hote_snackbars.h"
#include "services/marques/fixture_marques.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

namespace {

using tests::attendre;

// Checks the predicate about every 10 ms, up to ms / 10 times: 800 rounds for the default 8000.
// The last call gives the result, so a predicate that has just turned true is run once more and
// must bear being repeated. With ms under 10 there is no wait, just that single check.
template <typename Predicat>
bool attendreQueSuppression(Predicat predicat, int ms = 8000)
{
    for (int i = 0; i < ms / 10 && !predicat(); ++i)
        tests::patienter(std::chrono::milliseconds(10));
    return predicat();
}

const QColor rougeSuppressionTest(0xFFE53935);

// Whether the label shows a pictogram drawn in the deletion red.
bool pictogrammeRouge(const QLabel* label)
{
    // A missing label counts as not red, so the callers can pass the result of findChild
    // unchecked.
    if (!label)
        return false;
    const QImage image = label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Only fully opaque pixels are compared, since the smoothed edges of a drawing are
            // partly transparent. A label without a pixmap gives an empty image and so false.
            if (c.alpha() == 255 && c.rgb() == rougeSuppressionTest.rgb())
                return true;
        }
    }
    return false;
}

// A field that records the keys it receives.
class ChampTouches : public QLineEdit {
public:
    // Lets a test tell whether a key reached the field or was taken on the way.
    QList<int> touches;

protected:
    void keyPressEvent(QKeyEvent* evenement) override
    {
        touches.append(evenement->key());
        QLineEdit::keyPressEvent(evenement);
    }
};

// Drives the deletion flow through the real grid and dialog. supprimer() starts it detached,
// repondre() answers the dialog, and the tests poll until fini is set. What happened on the way is
// read from the fields: essais for ids tried one by one, annulees for a cancelled batch,
// marquesLignes for the row marks.
class SuppressionLotTest : public tests::MarquesFournisseursTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, as the brands, the shop double and the connection used
        // below belong to it.
        MarquesFournisseursTest::SetUp();
        // Long enough for a message to be still on screen when a polling test looks at it.
        HoteSnackBars::definirDureeParDefaut(std::chrono::seconds(5));
        connecter(MethodeOperation::api);
        QList<LigneGrille> lignes;
        // Ids run from 1 to 6 while grid rows count from 0, so row r holds brand r + 1. The tests
        // rely on this: selecting row 1 means deleting "Marque 2".
        for (int id = 1; id <= 6; ++id) {
            marquePartout(id, QStringLiteral("Marque %1").arg(id));
            lignes.append({{"id", id}, {"nom", QStringLiteral("Marque %1").arg(id)}, {"ref", "-"}, {"prix", 0}});
        }
        // Shares the page with the grid, so that Escape can be typed in a field while a batch
        // runs.
        champ = new ChampTouches;
        ecran.page->layout()->addWidget(champ);
        ecran.montrer(HelperScreen::construireDataGridComplet(
            true, tests::colonnesExemple(), 1, lignes,
            {.evenements = {.rowColorCallback = [this](const LigneGrille& l) {
                 // An unmarked row passes nullopt rather than a default state, so that absence
                 // stays distinct from the states a row can have.
                 return HelperScreen::couleurFondSuppression(
                     marquesLignes.contains(l.value("id").toLongLong())
                         ? std::optional(marquesLignes.value(l.value("id").toLongLong()))
                         : std::nullopt);
             }}}));
    }

    void TearDown() override
    {
        HoteSnackBars::definirDureeParDefaut(std::chrono::seconds(1));
        MarquesFournisseursTest::TearDown();
    }

    // Clicks the rows (Ctrl held after the first) as the user selects them.
    void selectionner(const QList<int>& lignes)
    {
        QTableView* vue = ecran.grille->vuePrincipale();
        // The first click has no modifier and so replaces an earlier selection; the Ctrl clicks
        // then add to it. A test can therefore select twice in a row without clearing.
        for (int i = 0; i < lignes.size(); ++i)
            QTest::mouseClick(vue->viewport(), Qt::LeftButton, i == 0 ? Qt::NoModifier : Qt::ControlModifier,
                              vue->visualRect(vue->model()->index(lignes[i], 1)).center());
    }

    // Binds the flow's marking callbacks to marquesLignes. The batch callback is set only for
    // enLot; without it the flow falls back on the one-id deletion given by supprimer().
    OptionsSuppressionLot options(bool enLot)
    {
        OptionsSuppressionLot o;
        o.onMarquerSelection = [this](QList<qint64> ids) {
            for (const qint64 id : ids)
                marquesLignes.insert(id, EtatSuppressionLigne::selectionnee);
        };
        o.onMarquerEnCours = [this](QList<qint64> ids) {
            for (const qint64 id : ids)
                marquesLignes.insert(id, EtatSuppressionLigne::enCours);
        };
        o.onNettoyerMarquage = [this] { marquesLignes.clear(); };
        if (enLot)
            o.onConfirmationLot = [this](QList<qint64> ids, std::shared_ptr<DrapeauObservable> annulation,
                                         std::function<QCoro::Task<>(qint64)> parElement) -> QCoro::Task<bool> {
                auto service = marques;
                // The page is watched rather than held: if it is destroyed during the batch, the
                // pointer becomes null instead of dangling.
                QPointer<QWidget> page(ecran.page);
                // Named before the await: GCC 12 destroys a lambda temporary of a co_await twice.
                const std::function<QCoro::Task<>(qint64)> lent = [parElement](qint64 id) -> QCoro::Task<> {
                    co_await parElement(id);
                    // Each deleted brand costs 150 ms more, which leaves the tests time to see the
                    // progress, press Escape or change section in mid-batch. The progress is
                    // reported first, so the pause follows the count.
                    co_await QCoro::sleepFor(std::chrono::milliseconds(150));
                };
                try {
                    co_await service->supprimerMarques(ids, annulation, lent);
                    // Reached only when the whole batch went through; a cancellation jumps to the
                    // handler below and adds no success message.
                    GestionnaireSuppressionGlobale::ajouterMessageSucces(page, QStringLiteral("supprimées"));
                } catch (const SuppressionAnnuleeException& e) {
                    // A cancelled batch arrives as an exception that carries the number of brands
                    // already deleted.
                    annulees = e.supprimes();
                }
                // A cancelled batch also returns true; any other exception leaves the coroutine.
                co_return true;
            };
        return o;
    }

    // Starts the flow; the deletions go through the service one id at a time.
    void supprimer(bool enLot, std::function<QCoro::Task<>(qint64)> nettoyageParId = {})
    {
        // Reset because a test may run two flows, and the second wait would otherwise end at once
        // on the first one's result.
        fini = false;
        auto service = marques;
        // Detached because the flow stops at the dialog: waiting for it here would keep the test
        // from ever answering.
        demarrerDetache(lancer(HelperScreen::supprimerElementsAvecLot(
            QStringLiteral("erreurs.aucune_selection"), ecran.page, QStringLiteral("commun.entites.marque"),
            QStringLiteral("nom"),
            [this, service](qint64 id) -> QCoro::Task<bool> {
                // Noted before the attempt, so a brand the shop refuses is listed too. Batches do
                // not go through here, so a filled list also proves the one-by-one path.
                essais.append(id);
                try {
                    // Parentheses build a list of one element equal to id. Braces would build a
                    // list of two: for id 7, the ids 1 and 7.
                    co_await service->supprimerMarques(QList<qint64>(1, id));
                    co_return true;
                } catch (...) {
                    // A failure becomes a plain false, which lets the flow carry on with the next
                    // id.
                    co_return false;
                }
            },
            [this] { ++apresDialogue; }, ecran.grille, TypeEntite::marque, optionsAvec(enLot, std::move(nettoyageParId)))));
    }

    // An empty function keeps the usual clean-up by kind and id; a filled one takes its place.
    OptionsSuppressionLot optionsAvec(bool enLot, std::function<QCoro::Task<>(qint64)> nettoyageParId)
    {
        OptionsSuppressionLot o = options(enLot);
        o.nettoyageParId = std::move(nettoyageParId);
        return o;
    }

    // Takes the task by value, so the coroutine's frame owns it while it is suspended. If the flow
    // threw, fini would stay false and the waiting test would time out.
    QCoro::Task<> lancer(QCoro::Task<> flux)
    {
        co_await std::move(flux);
        fini = true;
    }

    // Only a visible dialog counts, as one that is closed may still be a child of the page. Gives
    // null when none is open.
    QDialog* dialogue() const
    {
        for (QDialog* d : ecran.page->findChildren<QDialog*>()) {
            if (d->isVisible())
                return d;
        }
        return nullptr;
    }

    // Needs an open dialog, since the result of dialogue() is used unchecked: wait for one first.
    QString texteDialogue() const
    {
        QStringList textes;
        for (QLabel* l : dialogue()->findChildren<QLabel*>())
            textes.append(l->text());
        return textes.join(" | ");
    }

    // Waits for the dialog by itself, so it can directly follow supprimer(). It returns void
    // because ASSERT needs that, and a failed ASSERT leaves only this method, not the calling
    // test.
    void repondre(bool confirmer)
    {
        ASSERT_TRUE(attendreQueSuppression([&] { return dialogue() != nullptr; }));
        QTest::mouseClick(dialogue()->findChild<QPushButton*>(confirmer ? DialogConfirmation::nomBoutonConfirmer
                                                                         : DialogConfirmation::nomBoutonRefuser),
                          Qt::LeftButton);
    }

    // Line breaks become spaces, so expected texts are written on one line whatever the layout of
    // the message.
    QString snackBar() const
    {
        const auto* hote = ecran.fenetre.findChild<HoteSnackBars*>();
        QWidget* snack = hote ? hote->snackBarAffichee() : nullptr;
        return snack ? snack->findChild<QLabel*>("texteSnackBar")->text().replace(u'\n', u' ') : QString();
    }

    // The progress snackbar on screen (one taken away waits a moment for its deletion).
    bool progressionVisible() const
    {
        for (QWidget* snack : ecran.fenetre.findChildren<QWidget*>("snackBarSuppression"))
            if (snack->isVisible())
                return true;
        return false;
    }

    // A change of the brand's name that the shop refused: it waits, failed, in the queue.
    void changementRefuse(qint64 id)
    {
        tests::ReponseProgrammee refus;
        refus.condition = [id](const tests::RequeteRecue& r) {
            // Matching the end of the path with its segment name keeps ids apart:
            // "manufacturers/1" does not match a request for "manufacturers/11".
            return r.methode == QLatin1String("PUT") && r.chemin.endsWith(QStringLiteral("manufacturers/%1").arg(id));
        };
        refus.statut = 500;
        refus.corps = "refus";
        boutique.programmer(refus);
        attendre(marques->modifierMarqueParChamp(QStringLiteral("name"), std::nullopt, id, QStringLiteral("Nouveau")));
        // Makes sure that the entry has really failed before the test goes on; otherwise the later
        // checks on the queue would start from the wrong state.
        ASSERT_EQ(attendreFinEntree().statut, StatutSynchronisation::echec);
    }

    // Lists one id per entry, in journal order, so a brand with two unsent changes would appear
    // twice.
    QList<qint64> idsEnAttente()
    {
        QList<qint64> ids;
        for (const JournalModification& m : toutLeJournal()) {
            if (m.statut == StatutSynchronisation::echec || m.statut == StatutSynchronisation::enAttente)
                ids.append(m.idEntite);
        }
        return ids;
    }

    // The exact text expected for a given progress, used for comparison with snackBar(). Index 0
    // is a batch in which nothing is deleted yet.
    QString progression(int index, int total) const
    {
        return traduire("messages.suppression_en_cours", {{"index", index}, {"total", total}});
    }

    tests::FenetreGrille ecran;
    ChampTouches* champ = nullptr;
    // Row marks by brand id, written by the callbacks of options() and read by the grid's row
    // colour callback. Empty means that no row is marked.
    QHash<qint64, EtatSuppressionLigne> marquesLignes;
    QList<qint64> essais;
    // Goes up once the dialog is answered, whether by yes or by no.
    int apresDialogue = 0;
    // Stays empty unless a batch was cancelled, which keeps "not cancelled" apart from "cancelled
    // after 0".
    std::optional<int> annulees;
    bool fini = false;
};

TEST_F(SuppressionLotTest, SansSelectionLeMessageEtAucunDialogue)
{
    supprimer(true);
    ASSERT_TRUE(attendreQueSuppression([&] { return fini; }));
    EXPECT_EQ(snackBar(), traduire("erreurs.aucune_selection"));
    EXPECT_FALSE(dialogue());
    EXPECT_TRUE(essais.isEmpty());
}

// Batch deletion is offered here, yet a single row must take the one-by-one path: essais holds id
// 2 and no progress text is left. The brand also has a failed change waiting, which must go with
// it.
TEST_F(SuppressionLotTest, UneLigneSansSnackBarDeProgression)
{
    changementRefuse(2);
    selectionner({1});
    supprimer(true);
    ASSERT_TRUE(attendreQueSuppression([&] { return dialogue() != nullptr; }));
    EXPECT_TRUE(texteDialogue().contains(traduire("commun.entites.marque_singulier"))) << texteDialogue().toStdString();
    EXPECT_TRUE(texteDialogue().contains("Nom : Marque 2")) << texteDialogue().toStdString();
    // The question in red with the delete pictogram, the name on its own line in bold.
    const QLabel* titre = dialogue()->findChild<QLabel*>("titre");
    ASSERT_TRUE(titre);
    EXPECT_EQ(titre->text(), traduire("commun.confirmer_suppression"));
    EXPECT_TRUE(titre->font().bold());
    EXPECT_EQ(titre->palette().color(QPalette::WindowText), rougeSuppressionTest);
    EXPECT_TRUE(pictogrammeRouge(dialogue()->findChild<QLabel*>("pictogrammeTitre")));
    const QLabel* texte = dialogue()->findChild<QLabel*>("texte");
    ASSERT_TRUE(texte);
    EXPECT_EQ(texte->text(), traduire("commun.confirmer_suppression_elements",
                                      {{"count", 1}, {"entite", traduire("commun.entites.marque_singulier")}}));
    const QLabel* nom = dialogue()->findChild<QLabel*>("ligneGras");
    ASSERT_TRUE(nom);
    EXPECT_EQ(nom->text(), "Nom : Marque 2");
    EXPECT_TRUE(nom->font().bold());
    // Plain text, so that a brand name containing markup is shown as typed.
    EXPECT_EQ(nom->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialogue()->findChild<QPushButton*>(DialogConfirmation::nomBoutonConfirmer)->text(), traduire("commun.supprimer"));
    // The row is marked while the question is still open, before any answer.
    EXPECT_EQ(marquesLignes.value(2), EtatSuppressionLigne::selectionnee);
    repondre(true);
    ASSERT_TRUE(attendreQueSuppression([&] { return fini; }));
    EXPECT_EQ(essais, (QList<qint64>{2}));
    EXPECT_EQ(apresDialogue, 1);
    EXPECT_NE(snackBar(), progression(0, 1));
    EXPECT_FALSE(boutique.element("manufacturers", 2));
    // The failed name change of brand 2 has left the queue along with the brand.
    EXPECT_TRUE(idsEnAttente().isEmpty());
}

TEST_F(SuppressionLotTest, TroisLignesUnSnackBarPuisLeSuccesRetenu)
{
    selectionner({0, 1, 2});
    supprimer(true);
    repondre(true);
    // Both texts are accepted because the first deletion may finish between two polls, in which
    // case 0 of 3 is never seen.
    ASSERT_TRUE(attendreQueSuppression([&] { return snackBar() == progression(0, 3) || snackBar() == progression(1, 3); }));
    QStringList vus;
    // The predicate also serves as a recorder: at each poll it keeps any new text, so vus holds
    // the distinct messages in order of appearance.
    ASSERT_TRUE(attendreQueSuppression([&] {
        if (!snackBar().isEmpty() && !vus.contains(snackBar()))
            vus.append(snackBar());
        return fini;
    }));
    EXPECT_TRUE(vus.contains(progression(3, 3))) << vus.join(" | ").toStdString();
    EXPECT_TRUE(attendreQueSuppression([&] { return snackBar() == "supprimées"; }));
    // Held back until the batch ended.
    EXPECT_TRUE(!vus.contains("supprimées") || vus.indexOf("supprimées") > vus.indexOf(progression(3, 3)));
    for (const qint64 id : {1, 2, 3})
        EXPECT_FALSE(boutique.element("manufacturers", id)) << id;
    // The count of running batches is shared by the process, and one left open would spoil the
    // tests that follow.
    EXPECT_EQ(GestionnaireSuppressionGlobale::lotsEnCours(), 0);
}

// Escape belongs to the batch while it runs, even with the focus in a text field, and goes back to
// the field afterwards.
TEST_F(SuppressionLotTest, EchapDansUnChampArreteLeLotPuisNEstPlusRetenu)
{
    selectionner({0, 1, 2, 3, 4});
    supprimer(true);
    repondre(true);
    // Waits for one finished deletion, so the cancellation falls inside the batch rather than
    // before it.
    ASSERT_TRUE(attendreQueSuppression([&] { return GestionnaireSuppressionGlobale::etatNotifier().valeur().index >= 1; }));
    QTest::keyClick(champ, Qt::Key_Escape);
    EXPECT_FALSE(champ->touches.contains(Qt::Key_Escape));
    ASSERT_TRUE(attendreQueSuppression([&] { return fini; }));
    ASSERT_TRUE(annulees.has_value());
    // One to four of the five brands may be gone, depending on when the key is taken into account.
    // With ids deleted in order, brand 1 must be gone and brand 5 still there.
    EXPECT_GE(*annulees, 1);
    EXPECT_LT(*annulees, 5);
    EXPECT_FALSE(boutique.element("manufacturers", 1));
    EXPECT_TRUE(boutique.element("manufacturers", 5));

    QTest::keyClick(champ, Qt::Key_Escape);
    EXPECT_TRUE(champ->touches.contains(Qt::Key_Escape));
    // The batch's key handler has been removed, so nothing is left to intercept keys in later
    // tests.
    EXPECT_EQ(GestionnaireTouchesApplication::nombre(), 0);
}

// Drives the shared manager directly, without grid or dialog. Batches of 2 and 3 from two pages
// add up to 5, so one step reads 1 of 5 in a single snackbar.
TEST_F(SuppressionLotTest, DeuxPagesUnSeulSnackBarAuTotal)
{
    QWidget autrePage;
    autrePage.show();
    GestionnaireSuppressionGlobale::demarrerLot(ecran.page, 2);
    GestionnaireSuppressionGlobale::demarrerLot(&autrePage, 3);
    GestionnaireSuppressionGlobale::incrementerProgression();
    tests::patienter(std::chrono::milliseconds(20));
    EXPECT_EQ(snackBar(), progression(1, 5));
    EXPECT_EQ(ecran.fenetre.findChildren<QWidget*>("snackBarSuppression").size(), 1);
    GestionnaireSuppressionGlobale::terminerLot();
    // One batch is still open, so the snackbar stays and keeps the common total.
    EXPECT_EQ(snackBar(), progression(1, 5));
    GestionnaireSuppressionGlobale::terminerLot();
    tests::patienter(std::chrono::milliseconds(20));
    EXPECT_EQ(snackBar(), QString());
    // Once the last batch ends the shared state is back to its default, so the next batch does not
    // start from the old totals.
    EXPECT_EQ(GestionnaireSuppressionGlobale::etatNotifier().valeur(), EtatSuppressionGlobale{});
}

TEST_F(SuppressionLotTest, UnChangementDeSectionPendantLeLotMontreQuandMemeLeSucces)
{
    // The page in the home screen's page stack, beside another section's page.
    auto* pile = new QStackedWidget;
    // Taken out rather than replaced: setting a new central widget would delete the old one, and
    // the page with it.
    QWidget* page = ecran.fenetre.takeCentralWidget();
    pile->addWidget(page);
    auto* autreSection = new QWidget;
    pile->addWidget(autreSection);
    ecran.fenetre.setCentralWidget(pile);
    // Lets the new layout settle, as the row clicks below are aimed at positions on screen.
    QApplication::processEvents();

    selectionner({0, 1, 2});
    supprimer(true);
    repondre(true);
    // The section must change with the batch under way, after the first deletion but well before
    // the third.
    ASSERT_TRUE(attendreQueSuppression([&] { return GestionnaireSuppressionGlobale::etatNotifier().valeur().index >= 1; }));
    pile->setCurrentWidget(autreSection);
    ASSERT_FALSE(page->isVisible());
    ASSERT_TRUE(attendreQueSuppression([&] { return fini; }));

    // The hidden page still exists: the progress goes away and the held-back success shows.
    EXPECT_TRUE(attendreQueSuppression([&] { return snackBar() == "supprimées"; })) << snackBar().toStdString();
    EXPECT_FALSE(progressionVisible());
    for (const qint64 id : {1, 2, 3})
        EXPECT_FALSE(boutique.element("manufacturers", id)) << id;
}

// Snackbars wait their turn, so the batch's progress may end without ever having been shown. It
// must then leave the queue, or it would come up later with nothing left to finish it.
TEST_F(SuppressionLotTest, UnSnackBarDejaAfficheResteEtLaProgressionNeSAttardePas)
{
    // A warning the user has to read is on screen when the batch starts: the progress waits behind it.
    HelperScreen::afficherSnackBarAvecAction(ecran.page, "À lire", QColor(0xFFFF9800), std::chrono::seconds(1), {});
    selectionner({0, 1, 2});
    supprimer(true);
    repondre(true);
    ASSERT_TRUE(attendreQueSuppression([&] { return fini; }));
    tests::patienter(std::chrono::milliseconds(50));
    // The batch's end takes its own snackbar out of the queue, not the warning.
    EXPECT_EQ(snackBar(), "À lire");

    const auto* hote = ecran.fenetre.findChild<HoteSnackBars*>();
    // Closing the warning by its button frees the place, and the success message that waited
    // behind it comes up.
    QTest::mouseClick(hote->snackBarAffichee()->findChild<QPushButton*>("actionSnackBar"), Qt::LeftButton);
    EXPECT_TRUE(attendreQueSuppression([&] { return snackBar() == "supprimées"; })) << snackBar().toStdString();
    // The success goes after its duration and no progress stuck at nought comes up.
    EXPECT_TRUE(attendreQueSuppression([&] { return snackBar().isEmpty(); }, 8000));
    // Leaves time for a leftover message to take the free place before checking that none does.
    tests::patienter(std::chrono::milliseconds(50));
    EXPECT_EQ(snackBar(), QString());
    EXPECT_FALSE(progressionVisible());
}

// Refusing must undo the marks and touch nothing else: the failed change of brand 1 stays queued
// and the shop still has the brand.
TEST_F(SuppressionLotTest, AnnulerLeDialogueEffaceLesMarquesEtGardeLaQueue)
{
    changementRefuse(1);
    selectionner({0, 1});
    supprimer(true);
    ASSERT_TRUE(attendreQueSuppression([&] { return dialogue() != nullptr; }));
    EXPECT_TRUE(texteDialogue().contains(traduire("commun.entites.marque_pluriel")));
    // The bold name line is for a single row; with two, the dialog uses the plural entity name
    // instead.
    EXPECT_FALSE(dialogue()->findChild<QLabel*>("ligneGras"));
    EXPECT_EQ(marquesLignes.size(), 2);
    repondre(false);
    ASSERT_TRUE(attendreQueSuppression([&] { return fini; }));
    EXPECT_TRUE(marquesLignes.isEmpty());
    // The callback runs after a refusal as well, so a page can rely on it to end what it began
    // before the dialog.
    EXPECT_EQ(apresDialogue, 1);
    EXPECT_EQ(idsEnAttente(), (QList<qint64>{1}));
    EXPECT_TRUE(boutique.element("manufacturers", 1));
}

// Deletes two brands one at a time, the first refused by the shop. Both have a failed change
// waiting, which shows that the queue is cleaned per brand and only after a real deletion.
TEST_F(SuppressionLotTest, UnRefusNEmpechePasLeSuivantEtGardeSonChangement)
{
    changementRefuse(1);
    changementRefuse(2);
    tests::ReponseProgrammee refus;
    refus.condition = [](const tests::RequeteRecue& r) {
        // Only the DELETE of brand 1 is refused; that of brand 2 ends in "/2" and goes through.
        return r.methode == QLatin1String("DELETE") && r.chemin.endsWith(QLatin1String("/1"));
    };
    refus.statut = 500;
    refus.corps = "refus";
    boutique.programmer(refus);

    selectionner({0, 1});
    supprimer(false);
    repondre(true);
    ASSERT_TRUE(attendreQueSuppression([&] { return fini; }));
    // Id 2 was tried although id 1 had failed.
    EXPECT_EQ(essais, (QList<qint64>{1, 2}));
    EXPECT_TRUE(marquesLignes.isEmpty());
    EXPECT_TRUE(boutique.element("manufacturers", 1));
    EXPECT_FALSE(boutique.element("manufacturers", 2));
    // The refused brand keeps the user's change; the deleted one's is gone.
    EXPECT_EQ(idsEnAttente(), (QList<qint64>{1}));
}

// A page whose ids are not its entity kind's ids gives its own clean-up: it runs after each
// deleted id, on one row or in a batch, in place of the (kind, id) one.
TEST_F(SuppressionLotTest, UnNettoyageParIdRemplaceCeluiDuType)
{
    // One brand from each case below has a failed change. The usual clean-up would leave one entry
    // after the first case and none after the second; with the page's own clean-up both remain.
    changementRefuse(3);
    changementRefuse(4);
    struct Cas {
        bool enLot;
        QList<int> lignes;
        QList<qint64> nettoyes;
    };
    // Row 2 is brand 3 on the single path, then rows 3 and 4 are brands 4 and 5 in a batch. The
    // second case counts on the grid keeping its rows after the first deletion: were row 2
    // removed, rows 3 and 4 would be brands 5 and 6.
    for (const Cas& c : {Cas{false, {2}, {3}}, Cas{true, {3, 4}, {4, 5}}}) {
        SCOPED_TRACE(c.enLot);
        QList<qint64> nettoyes;
        selectionner(c.lignes);
        supprimer(c.enLot, [&nettoyes](qint64 id) -> QCoro::Task<> {
            nettoyes.append(id);
            co_return;
        });
        repondre(true);
        ASSERT_TRUE(attendreQueSuppression([&] { return fini; }));
        // The clean-up ran once for each deleted id, in the order of the rows.
        EXPECT_EQ(nettoyes, c.nettoyes);
        // The failed changes of the deleted brands stay: the page's clean-up kept them.
        EXPECT_EQ(idsEnAttente().size(), 2);
    }
}

} // namespace
