// What the user does to whole combinations on the combinations page, on the real holders,
// services and change queue and the shop double: each entry of the row menu, by a right click
// and by the keyboard's menu key; a specific price created for the combination; the forced
// refresh from the shop; a rollback from Ctrl+Z; a combination added from two values, made the
// default when it is the product's only one.
#include "presentation/declinaisons/fixture_ecran_declinaisons.h"
#include "support/attente_condition.h"

#include "presentation/screens/declinaisons/dialog_selection_attributs.h"
#include "presentation/screens/produits/dialog_prix_speciaux.h"
#include "presentation/widgets/dialog_confirmation.h"
#include "presentation/widgets/dialogs/dialog_rollback.h"
#include "support/double_boutique_prix_speciaux.h"
#include "support/menu_grille.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <functional>

namespace tests {
namespace {

// Drives the combinations page with synthesized clicks and keys, then checks the outcome twice: in
// the grid and in the shop double. SetUp prepares the double and the snack bars; the helpers open
// a row menu, wait for a dialog, pick in a drop-down and read back what the double holds. Work
// finishes asynchronously, so the checks poll the event loop up to a timeout. Several helpers
// assert inside void functions, and a fatal failure there leaves just that function, which is why
// callers wrap them in ASSERT_NO_FATAL_FAILURE.
class ActionsPageDeclinaisonsTest : public EcranDeclinaisonsTest {
protected:
    void SetUp() override
    {
        EcranDeclinaisonsTest::SetUp();
        // The prix_speciaux case creates a specific price and reads it back from the double, so
        // the double is given that resource before a test opens the page.
        boutique.ajouterRessource(ressourcePrixSpeciaux());
        // Saved before it is overwritten: the duration is a static setting that outlives the test,
        // and TearDown needs the earlier value to put it back.
        dureeSnackBarsActions = HoteSnackBars::dureeParDefaut();
        HoteSnackBars::definirDureeParDefaut(std::chrono::milliseconds(400));
    }
    void TearDown() override
    {
        // Undone here so that the 400 ms do not leak into other tests of the same process.
        HoteSnackBars::definirDureeParDefaut(dureeSnackBarsActions);
        EcranDeclinaisonsTest::TearDown();
    }

    // The row menu of a combination: a right click on its reference, or its row made current
    // and the keyboard's menu key.
    QMenu* menuDe(qint64 idDeclinaison, bool parClavier)
    {
        const int r = ligneDe(idDeclinaison);
        // ASSERT macros return void and cannot be used in a function that returns a pointer. The
        // failure is recorded here and the null result makes the caller's own ASSERT stop the
        // test.
        EXPECT_GE(r, 0);
        if (r < 0)
            return nullptr;
        const int c = grille()->modele()->indiceColonne("reference");
        // The view is looked up by column, because the event has to reach the view that displays
        // the reference; the index is then taken from that same view's model.
        QTableView* v = grille()->vuePourColonne(c);
        const QModelIndex index = v->model()->index(r, c);
        // visualRect gives a position outside the viewport for a row that is scrolled away, and a
        // right click sent there would hit nothing. Scrolling comes first for that reason.
        v->scrollTo(index);
        if (parClavier) {
            // The key carries no position, so the row it concerns is set beforehand through the
            // current cell.
            grille()->definirCelluleCourante(r, c);
            v->setFocus();
            QTest::keyClick(v, Qt::Key_Menu);
        } else {
            const QPoint position = v->visualRect(index).center();
            // Mouse events sent by QTest do not make the platform produce a context menu event, so
            // it is built by hand. It takes the position twice: in viewport coordinates, to find
            // the row, and in screen coordinates.
            QContextMenuEvent evenement(QContextMenuEvent::Mouse, position, v->viewport()->mapToGlobal(position));
            QApplication::sendEvent(v->viewport(), &evenement);
        }
        return menuGrilleAffiche();
    }

    // Polls the page's descendants of type T until one is visible and returns it, or null once ms
    // milliseconds have passed. Existing is not enough: a dialog that is built but still hidden is
    // passed over. When several are visible, the last one in child order is returned.
    template <typename T>
    T* dialogueVisible(int ms = 8000)
    {
        T* trouve = nullptr;
        tests::attendreAuPlus(
            [&] {
                // The page is fetched again at every poll and may be null; the empty list then
                // makes this round fail quietly and the wait goes on.
                for (T* d : ecran() ? ecran()->findChildren<T*>() : QList<T*>())
                    if (d->isVisible())
                        trouve = d;
                return trouve != nullptr;
            },
            ms);
        return trouve;
    }

    // Waits up to 3 seconds for the confirmation's button, then clicks it. It returns right after
    // the click, without waiting for the confirmed action, so callers wait for its effect
    // themselves.
    void confirmer()
    {
        QPushButton* bouton = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // The pointer is looked up again at every poll and tested before isVisible, so a
                // button that does not exist yet counts as not ready. After a successful wait it
                // holds the button to click.
                return (bouton = ecran()->findChild<QPushButton*>(DialogConfirmation::nomBoutonConfirmer)) && bouton->isVisible();
            },
            3000));
        QTest::mouseClick(bouton, Qt::LeftButton);
    }

    // Opens the drop-down unless it is open, clicks the item of that text.
    static void choisirDansListe(QComboBox* liste, const QString& texte)
    {
        ASSERT_NE(liste, nullptr);
        if (!liste->view()->isVisible()) {
            liste->setFocus();
            // The space key opens the drop-down of a focused QComboBox, hence the focus just
            // before. Sent to a list already open it could act on the popup instead, which the
            // visibility test avoids.
            QTest::keyClick(liste, Qt::Key_Space);
        }
        // The item's rectangle can be clicked once the popup is laid out and shown, so the
        // position is computed after this wait.
        ASSERT_TRUE(QTest::qWaitFor([&] { return liste->view()->isVisible(); }, 2000));
        const int i = liste->findText(texte);
        // findText returns -1 for an unknown text; the message then names the entry that was
        // looked for.
        ASSERT_GE(i, 0) << texte.toStdString();
        // The popup's view works on the combo's model, and the index must be in the column the
        // combo displays, otherwise visualRect could describe another cell.
        const QModelIndex index = liste->view()->model()->index(i, liste->modelColumn());
        QTest::mouseClick(liste->view()->viewport(), Qt::LeftButton, {}, liste->view()->visualRect(index).center());
        // Lets events posted by the choice run before the caller reads the dialog's new state.
        QApplication::processEvents();
    }

    // The shown attribute dialog once its fresh list came.
    DialogSelectionAttributs* dialogueAttributsPret()
    {
        DialogSelectionAttributs* d = dialogueVisible<DialogSelectionAttributs>();
        // Two conditions hold together: the fixture's flag says the attribute list arrived, and
        // the dialog says it is done loading. Callers run suivreListeAttributs before they open
        // the dialog, so that the flag speaks of this opening. A timeout gives null.
        if (!d || !QTest::qWaitFor([&] { return listeAttributsRecue && !d->enChargement(); }, 8000))
            return nullptr;
        QApplication::processEvents();
        return d;
    }

    // The attribute values the shop double holds for a combination.
    QList<qint64> idsValeursDouble(qint64 idDeclinaison) const
    {
        // Stays empty when the double has no such combination. The order of the association is
        // kept, and the tests rely on it: {11, 40} is compared as a list, so {40, 11} would fail.
        QList<qint64> ids;
        if (const auto element = boutique.element(QStringLiteral("combinations"), idDeclinaison))
            for (const QVariant& v : element->associations.valeur(QStringLiteral("product_option_values")))
                ids.append(v.value<Ligne>().valeur("id").toLongLong());
        return ids;
    }

    // Counts the requests recorded since the last viderRequetes whose method matches exactly and
    // whose path begins with debut. The prefix decides the scope: "/api/combinations" covers the
    // collection and its elements, "/api/combinations/106" aims at one element.
    int requetesDe(const char* methode, const QString& debut) const
    {
        int n = 0;
        for (const RequeteRecue& r : boutique.requetes())
            n += r.methode == QLatin1String(methode) && r.chemin.startsWith(debut);
        return n;
    }

    // The default snack bar duration found at SetUp, kept until TearDown.
    std::chrono::milliseconds dureeSnackBarsActions{};
};

// One page serves the four cases in turn, each on a combination of its own (103 to 106), so the
// changes of one case do not disturb the rows the next ones use. Right click and menu key
// alternate between cases.
TEST_F(ActionsPageDeclinaisonsTest, LeMenuDeLigneOffreQuatreActionsQuiAgissentSurLaLigneCliquee)
{
    ASSERT_NO_FATAL_FAILURE(ouvrirEcran());
    // action is both the value looked up in the menu and the trace label; suite runs once that
    // entry has been chosen.
    struct Cas {
        const char* action;
        qint64 declinaison;
        bool parClavier;
        // What the user does in what opened, then what the shop double shows for it.
        std::function<void()> suite;
    };
    const QList<Cas> cas{
        {"attributs", 103, false,
         [this] {
             // The dialog starts on the combination's size, S; M chosen goes to the shop.
             DialogSelectionAttributs* d = dialogueAttributsPret();
             ASSERT_NE(d, nullptr);
             ASSERT_NE(d->listeValeurs(1), nullptr);
             // A combination of one size shows one chosen attribute, here value 10. After M is
             // picked and validated, the double must hold 11 alone: the new size replaces the old
             // one instead of being added beside it.
             ASSERT_EQ(d->attributsSelectionnes().size(), 1);
             EXPECT_EQ(d->attributsSelectionnes().first().idAttribut, 10);
             ASSERT_NO_FATAL_FAILURE(choisirDansListe(d->listeValeurs(1), QStringLiteral("M")));
             QTest::mouseClick(d->boutonValider(), Qt::LeftButton);
             // The change goes through the queue, so the journal entry is awaited before its
             // status and the double are read. Its error message, if there is one, is printed with
             // a failed status.
             const std::optional<JournalModification> entree = entreeFinie(QStringLiteral("attributs"));
             ASSERT_TRUE(entree);
             EXPECT_EQ(entree->idDeclinaison, 103);
             EXPECT_EQ(entree->statut, StatutSynchronisation::synchronise) << entree->messageErreur.value_or("").toStdString();
             EXPECT_EQ(idsValeursDouble(103), QList<qint64>{11});
         }},
        {"prix_speciaux", 104, true,
         [this] {
             // The dialog of that combination: a 10 % price reaches the shop for it.
             auto* liste = dialogueVisible<DialogPrixSpeciaux>();
             ASSERT_NE(liste, nullptr);
             // The add button is used once the existing prices are loaded; otherwise the size of 1
             // expected further down could be reached at the wrong moment.
             ASSERT_TRUE(QTest::qWaitFor([&] { return !liste->enChargement(); }, 5000));
             QStringList textes;
             for (const QLabel* l : liste->findChildren<QLabel*>())
                 textes.append(l->text());
             EXPECT_TRUE(textes.contains(QStringLiteral("Bol - Taille: M"))) << textes.join('|').toStdString();
             QTest::mouseClick(liste->findChild<QPushButton*>(DialogPrixSpeciaux::nomBoutonAjouter), Qt::LeftButton);
             DialogFormulairePrixSpecial* form = nullptr;
             // The form is a child of the price dialog, not looked up from the page, and it has to
             // be visible before keys are sent to its fields.
             ASSERT_TRUE(QTest::qWaitFor([&] { return (form = liste->findChild<DialogFormulairePrixSpecial*>()) && form->isVisible(); }, 5000));
             auto* reduction = form->findChild<QLineEdit*>(DialogFormulairePrixSpecial::nomReduction);
             reduction->setFocus();
             // Selects what the field already contains, so that the typed 10 replaces it instead
             // of being appended.
             reduction->selectAll();
             QTest::keyClicks(reduction, QStringLiteral("10"));
             QTest::mouseClick(form->findChild<QPushButton*>(DialogFormulairePrixSpecial::nomBoutonAjouter), Qt::LeftButton);
             // The new price is waited for in the dialog's own list, which also supplies the id
             // used to find it in the double.
             ASSERT_TRUE(QTest::qWaitFor([&] { return liste->prix().size() == 1; }, 10000));
             const ElementDoubleBoutique* cree =
                 boutique.element(QStringLiteral("specific_prices"), liste->prix().constFirst().idSpecificPrice);
             ASSERT_NE(cree, nullptr);
             EXPECT_EQ(cree->champs.valeur("id_product").toLongLong(), 6);
             EXPECT_EQ(cree->champs.valeur("id_product_attribute").toLongLong(), 104);
             // The form takes a percentage and the shop stores a fraction: 10 typed becomes 0.10.
             EXPECT_DOUBLE_EQ(cree->champs.valeur("reduction").toDouble(), 0.10);
             // Closed explicitly, because the loop waits for no open dialog before it goes on to
             // the next case.
             QTest::mouseClick(liste->findChild<QToolButton*>(DialogPrixSpeciaux::nomBoutonFermer), Qt::LeftButton);
         }},
        {"par_defaut", 105, false,
         [this] {
             // Read without a wait: the grid has to show the new default at once, before the shop
             // is known to have it. The two waits that follow check the shop, where 101 must also
             // lose the flag, since a product has one default.
             EXPECT_TRUE(valeur(105, "default_on").toBool());
             ASSERT_TRUE(QTest::qWaitFor([&] { return champDouble(105, "default_on") == QLatin1String("1"); }, 8000));
             ASSERT_TRUE(QTest::qWaitFor([&] { return champDouble(101, "default_on") == QLatin1String("0"); }, 8000));
         }},
        {"supprimer", 106, true,
         [this] {
             // Its own confirmation, naming the combination's values.
             QPushButton* bouton = nullptr;
             // The button is awaited here although confirmer waits too: the labels have to be read
             // while the dialog is still open.
             ASSERT_TRUE(QTest::qWaitFor(
                 [&] { return (bouton = ecran()->findChild<QPushButton*>(DialogConfirmation::nomBoutonConfirmer)) && bouton->isVisible(); },
                 3000));
             QStringList textes;
             // Labels are gathered from the whole window that holds the button, so the text is
             // searched for in their joined contents rather than as an exact label.
             for (const QLabel* l : bouton->window()->findChildren<QLabel*>())
                 textes.append(l->text());
             EXPECT_TRUE(textes.join(' ').contains(QStringLiteral("Taille: M"))) << textes.join('|').toStdString();
             ASSERT_NO_FATAL_FAILURE(confirmer());
             ASSERT_TRUE(QTest::qWaitFor([&] { return requetesDe("DELETE", QStringLiteral("/api/combinations/106")) == 1; }, 8000));
             EXPECT_FALSE(boutique.element(QStringLiteral("combinations"), 106));
             // Looking for the neighbour 105 as well keeps an empty or reloading grid from passing
             // for a successful deletion.
             EXPECT_TRUE(QTest::qWaitFor([&] { return grille() && ligneDe(106) < 0 && ligneDe(105) >= 0; }, 8000));
         }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.action);
        // The previous case may still be closing its dialog or reloading the grid, so the row must
        // be present and the page free before the menu is opened.
        ASSERT_TRUE(QTest::qWaitFor([&] { return grille() && ligneDe(c.declinaison) >= 0 && !ecran()->dialogueOuvert(); }, 8000));
        QMenu* menu = menuDe(c.declinaison, c.parClavier);
        ASSERT_NE(menu, nullptr);
        // Compares the order of the entries as well as their presence.
        EXPECT_EQ(valeursMenu(menu), (QStringList{"attributs", "prix_speciaux", "par_defaut", "supprimer"}));
        // Comes before the entry is chosen: the attribute list may be requested as soon as the
        // dialog opens, and tracking begun afterwards could miss it.
        suivreListeAttributs();
        ASSERT_NO_FATAL_FAILURE(choisirDansMenu(menu, QString::fromLatin1(c.action)));
        // Stops at the first fatal failure, as the following cases need the page in the state this
        // one should have left.
        ASSERT_NO_FATAL_FAILURE(c.suite());
    }
}

// A menu opened on a row that belongs to a selection of two offers deletion alone, and that
// deletion concerns the clicked row 103, leaving the other selected row 102 in the grid and in the
// shop.
TEST_F(ActionsPageDeclinaisonsTest, AvecDeuxLignesChoisiesLeMenuNeSupprimeQueLaLigneCliquee)
{
    ASSERT_NO_FATAL_FAILURE(ouvrirEcran());
    ASSERT_NO_FATAL_FAILURE(cliquerCellule(ligneDe(102), "id_declinaison"));
    // Ctrl extends the selection; a plain click would replace 102 by 103 and the menu would be
    // that of a single row.
    ASSERT_NO_FATAL_FAILURE(cliquerCellule(ligneDe(103), "id_declinaison", Qt::ControlModifier));
    ASSERT_EQ(grille()->lignesSelectionnees().size(), 2);
    QMenu* menu = menuDe(103, false);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(valeursMenu(menu), QStringList{"supprimer"});
    // Emptied just before the action so that the count at the end covers this deletion and nothing
    // earlier.
    boutique.viderRequetes();
    ASSERT_NO_FATAL_FAILURE(choisirDansMenu(menu, QStringLiteral("supprimer")));
    ASSERT_NO_FATAL_FAILURE(confirmer());
    ASSERT_TRUE(QTest::qWaitFor([&] { return grille() && ligneDe(103) < 0; }, 8000));
    // The row's disappearance does not prove that no other request follows. This pause gives an
    // unwanted deletion of 102 time to arrive before counting.
    patienter(std::chrono::milliseconds(300));
    // The prefix stops at the slash, so a DELETE on any combination counts: 102 deleted along with
    // 103 would give 2.
    EXPECT_EQ(requetesDe("DELETE", QStringLiteral("/api/combinations/")), 1);
    EXPECT_TRUE(boutique.element(QStringLiteral("combinations"), 102));
    EXPECT_GE(ligneDe(102), 0);
}

TEST_F(ActionsPageDeclinaisonsTest, LaSynchronisationForceeRelitLaBoutiqueEtGardeLaCelluleCourante)
{
    ASSERT_NO_FATAL_FAILURE(ouvrirEcran());
    // The shop changed meanwhile, behind the page's back.
    boutique.modifierChamp(QStringLiteral("combinations"), 120, QStringLiteral("reference"), QStringLiteral("B-NOUVELLE"));
    boutique.modifierChamp(QStringLiteral("combinations"), 120, QStringLiteral("price"), QStringLiteral("42.000000"));
    const int c = grille()->modele()->indiceColonne("reference");
    grille()->definirCelluleCourante(ligneDe(120), c);
    // A QPointer becomes null when its grid is destroyed. A rebuilt grid therefore fails the
    // comparison below, even if it were allocated at the same address.
    const QPointer<GrilleDonnees> avant(grille());
    // Leaves the loading requests of the opening out, so that the GET counts below are those of
    // the refresh.
    boutique.viderRequetes();

    QTest::mouseClick(ecran()->findChild<QToolButton*>("boutonSynchroniserDeclinaisons"), Qt::LeftButton);
    // The new reference marks the end of the refresh for this row. The price is then read with no
    // wait of its own, so both fields have to reach the grid together.
    ASSERT_TRUE(QTest::qWaitFor([&] { return valeur(120, "reference").toString() == QLatin1String("B-NOUVELLE"); }, 10000));
    EXPECT_DOUBLE_EQ(valeur(120, "price").toDouble(), 42.0);
    EXPECT_GE(requetesDe("GET", QStringLiteral("/api/combinations")), 1);
    EXPECT_GE(requetesDe("GET", QStringLiteral("/api/products")), 1);
    // The same grid, its current cell where the user left it.
    EXPECT_EQ(grille(), avant.data());
    const std::optional<PositionCellule> courante = grille()->celluleCourante();
    ASSERT_TRUE(courante);
    // Compared with the row where 120 is now rather than with a saved number: the current cell has
    // to follow the combination.
    EXPECT_EQ(courante->ligne, ligneDe(120));
    EXPECT_EQ(courante->colonne, c);
    // The busy state must end as well; data already shown in the grid does not prove that.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ecran()->feedback().etatActuel().estEnCours; }, 5000));
}

// Combination 107 starts at 7.0. The price goes to 9.5 through the grid, and the rollback has to
// bring 7.0 back first to the shop, then to the grid.
TEST_F(ActionsPageDeclinaisonsTest, CtrlZRemetLAncienPrixALaBoutiqueEtDansLaGrille)
{
    ASSERT_NO_FATAL_FAILURE(ouvrirEcran());
    ASSERT_NO_FATAL_FAILURE(saisir(107, "price", "9,5"));
    // Ctrl+Z waits until the change is finished and synchronised. With 9.5 confirmed at the shop,
    // finding 7.0 later proves a real return and not a change that was never sent.
    const std::optional<JournalModification> entree = entreeFinie(QStringLiteral("declinaison_prixAjout"));
    ASSERT_TRUE(entree);
    ASSERT_EQ(entree->statut, StatutSynchronisation::synchronise);
    ASSERT_DOUBLE_EQ(champDouble(107, "price").toDouble(), 9.5);

    QTest::keyClick(grille()->vuePrincipale(), Qt::Key_Z, Qt::ControlModifier);
    auto* dialogue = dialogueVisible<DialogRollback>();
    ASSERT_NE(dialogue, nullptr);
    // The page's own keys wait while it is open.
    EXPECT_TRUE(ecran()->dialogueOuvert());
    QCheckBox* caseChange = nullptr;
    // The dialog can be visible before its changes are listed, so the check box is awaited
    // separately. One change was made, hence one box.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (caseChange = dialogue->findChild<QCheckBox*>("caseRollback")) != nullptr; }, 5000));
    EXPECT_EQ(dialogue->findChildren<QCheckBox*>("caseRollback").size(), 1);
    QTest::mouseClick(caseChange, Qt::LeftButton);
    QTest::mouseClick(dialogue->findChild<QPushButton*>(DialogRollback::nomBoutonConfirmer), Qt::LeftButton);

    // 7.0 has an exact binary form, so a plain equality is enough in these polls.
    ASSERT_TRUE(QTest::qWaitFor([&] { return champDouble(107, "price").toDouble() == 7.0; }, 10000)) << champDouble(107, "price").toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ecran()->dialogueOuvert(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return valeur(107, "price").toDouble() == 7.0; }, 10000)) << valeur(107, "price").toString().toStdString();
}

TEST_F(ActionsPageDeclinaisonsTest, UneDeclinaisonDeDeuxValeursSeuleDevientLaDefautEtLaSuivanteNon)
{
    // A colour group of this shop beside the sizes.
    boutique.ajouterElement(QStringLiteral("product_options"),
                            Ligne{{"id", 4}, {"is_color_group", "1"}, {"group_type", "color"}, {"position", 2},
                                  {"name", languesDouble({{1, QStringLiteral("Teinte")}, {2, QStringLiteral("Shade")}})},
                                  {"public_name", languesDouble({{1, QStringLiteral("Teinte")}, {2, QStringLiteral("Shade")}})},
                                  {"associations", QVariant::fromValue(Ligne{{"product_option_values",
                                                                              QVariantList{QVariant::fromValue(Ligne{{"id", 40}}),
                                                                                           QVariant::fromValue(Ligne{{"id", 41}})}}})}},
                            {1});
    // Positions follow from the ids: 40 gives 0 and 41 gives 1. The values name group 4 as theirs,
    // and the group above lists the same two ids, so the link reads the same from both ends.
    for (const auto& [id, nom, couleur] : QList<std::tuple<qint64, QString, QString>>{{40, "Bleu", "#0000ff"}, {41, "Vert", "#00ff00"}})
        boutique.ajouterElement(QStringLiteral("product_option_values"),
                                Ligne{{"id", id}, {"id_attribute_group", 4}, {"color", couleur}, {"position", id - 40},
                                      {"name", languesDouble({{1, nom}, {2, nom}})}},
                                {1});
    // "Fauteuil" (1) has no combination: its attributes cell opens an empty page.
    ASSERT_NO_FATAL_FAILURE(ouvrirEnModeDeclinaisons());
    GrilleDonnees* g = grilleProduits();
    int r = -1;
    // Here i is a row of the view, and ligneModele turns it into the model row that holds the
    // data. r stays a view row because the scroll and the click below address the view.
    for (int i = 0; i < g->vuePrincipale()->model()->rowCount(); ++i)
        if (g->modele()->ligne(g->ligneModele(i)).value("id_produit").toLongLong() == 1)
            r = i;
    ASSERT_GE(r, 0);
    const int c = g->modele()->indiceColonne("attributs");
    QTableView* v = g->vuePourColonne(c);
    v->scrollTo(v->model()->index(r, c));
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(r, c)).center());
    // Waits for the page to be on product 1; without that check the empty grid expected next might
    // belong to another state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ecran() && grille() && ecran()->produitActuel().idProduit == 1; }, 5000));
    EXPECT_EQ(grille()->nombreLignes(), 0);

    // Opens the add dialog, picks a value for each group in the order of choix and validates. It
    // returns without waiting for the creation. Its assertions leave the lambda alone, so it is
    // called through ASSERT_NO_FATAL_FAILURE.
    const auto ajouter = [this](const QList<std::pair<QString, QString>>& choix) {
        suivreListeAttributs();
        QTest::mouseClick(ecran()->findChild<QToolButton*>("boutonAjouterDeclinaison"), Qt::LeftButton);
        DialogSelectionAttributs* d = dialogueAttributsPret();
        ASSERT_NE(d, nullptr);
        for (const auto& [groupe, valeurChoisie] : choix) {
            ASSERT_NO_FATAL_FAILURE(choisirDansListe(d->listeAjout(), groupe));
            QComboBox* valeurs = nullptr;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    // Choosing a group brings up a list for its values. It is recognised as a
                    // visible drop-down, other than the group list, that contains the wanted text,
                    // which works because no value name here is shared by two groups.
                    for (QComboBox* l : d->findChildren<QComboBox*>())
                        if (l != d->listeAjout() && l->isVisible() && l->findText(valeurChoisie) >= 0)
                            valeurs = l;
                    return valeurs != nullptr;
                },
                3000));
            ASSERT_NO_FATAL_FAILURE(choisirDansListe(valeurs, valeurChoisie));
        }
        ASSERT_EQ(d->attributsSelectionnes().size(), choix.size());
        // Cleared after the dialog's own requests and before validation, so that the POST counted
        // by the caller is the creation.
        boutique.viderRequetes();
        QTest::mouseClick(d->boutonValider(), Qt::LeftButton);
    };

    ASSERT_NO_FATAL_FAILURE(ajouter({{QStringLiteral("Taille"), QStringLiteral("M")}, {QStringLiteral("Teinte"), QStringLiteral("Bleu")}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return requetesDe("POST", QStringLiteral("/api/combinations")) == 1; }, 8000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return grille() && grille()->nombreLignes() == 1; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return texteSnackBar().contains(traduire("produits.declinaison_ajoutee")); }, 3000))
        << texteSnackBar().toStdString();
    const qint64 premiere = ecran()->produitActuel().declinaisons.first().idDeclinaison;
    // Both values reached the shop, in the order chosen.
    EXPECT_EQ(idsValeursDouble(premiere), (QList<qint64>{11, 40}));
    // The only combination is the default, at the shop too, without a second action.
    ASSERT_TRUE(QTest::qWaitFor([&] { return champDouble(premiere, "default_on") == QLatin1String("1"); }, 8000));
    EXPECT_TRUE(valeur(premiere, "default_on").toBool());
    // The optional is tested before it is read, since the grid may have no current cell while it
    // reloads. The new row becoming current also shows that the page has settled before the next
    // addition.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grille()->celluleCourante() && grille()->celluleCourante()->ligne == ligneDe(premiere); }, 3000));

    // A second one is not the default; the default's star does nothing, the other's moves it.
    ASSERT_NO_FATAL_FAILURE(ajouter({{QStringLiteral("Taille"), QStringLiteral("S")}, {QStringLiteral("Teinte"), QStringLiteral("Vert")}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return grille() && grille()->nombreLignes() == 2; }, 10000));
    qint64 seconde = 0;
    // The second combination is found by excluding the first, which avoids relying on the order of
    // the product's list.
    for (const DeclinaisonProduit& d : ecran()->produitActuel().declinaisons)
        if (d.idDeclinaison != premiere)
            seconde = d.idDeclinaison;
    ASSERT_GT(seconde, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return grille()->celluleCourante() && grille()->celluleCourante()->ligne == ligneDe(seconde); }, 3000));
    // Gives a mistaken change of default time to reach the shop; without the pause the two checks
    // could pass too early.
    patienter(std::chrono::milliseconds(300));
    EXPECT_EQ(champDouble(seconde, "default_on"), "0");
    EXPECT_EQ(champDouble(premiere, "default_on"), "1");
    boutique.viderRequetes();
    ASSERT_NO_FATAL_FAILURE(cliquerCellule(ligneDe(premiere), "default_on"));
    // The absence of a request cannot be awaited, so the test leaves time for a PUT to show up and
    // then expects a count of 0.
    patienter(std::chrono::milliseconds(300));
    EXPECT_EQ(requetesDe("PUT", QStringLiteral("/api/combinations")), 0);
    ASSERT_NO_FATAL_FAILURE(cliquerCellule(ligneDe(seconde), "default_on"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return champDouble(seconde, "default_on") == QLatin1String("1"); }, 8000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return champDouble(premiere, "default_on") == QLatin1String("0"); }, 8000));
}

} // namespace
} // namespace tests
