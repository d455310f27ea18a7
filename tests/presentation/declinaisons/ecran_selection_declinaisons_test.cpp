// The combinations page as the user meets it: opened from a combination row of the products
// grid it shows the product's combinations and scrolls to the one it came from; its title bar
// closes it, its views and default view choose the columns, Escape lets go of a selection
// before it closes the page, and every title-bar action is reached by the keyboard.
#include "fixture_ecran_declinaisons.h"

#include "donnees/workers/sqlite/worker_config_sqlite.h"
#include "presentation/screens/declinaisons/cellules_declinaisons.h"
#include "presentation/screens/declinaisons/colonnes_declinaisons.h"
#include "presentation/screens/declinaisons/lignes_declinaisons.h"
#include "presentation/widgets/gestionnaire_touches_application.h"

#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QTimer>
#include <QToolButton>

namespace tests {
namespace {

// Drives the combinations page with real clicks and keys, and reads back the grid, the notices and
// the navigation depth. This class adds what the view tests need: choosing a menu entry by
// keyboard, and reading or writing the stored default view. The other tests use the base fixture
// directly, add refresh events to the product holder and check whether the page keeps its grid or
// replaces it. As the grid can be replaced, it is read again through grille() after each change. A
// pending note, for a default or an added combination, is given to the page before the refresh
// that uses it.
class VuesEcranDeclinaisonsTest : public EcranDeclinaisonsTest {
protected:
    // Opens the views menu with the keyboard and takes its entry `indice` with Down and Enter.
    void choisirVue(int indice)
    {
        auto* bouton = ecran()->findChild<QToolButton*>("boutonVuesDeclinaisons");
        bool choisi = false;
        // Armed before the key that opens the menu, because a menu can hold the caller in its own
        // event loop until it closes. The lambda writes to a local variable, so this method must
        // not return before it has run.
        QTimer::singleShot(100, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // Without a menu `choisi` stays false, and the wait below fails after its two seconds.
            if (!menu)
                return;
            // No entry is active when the menu opens, so the first Down reaches entry 0 and entry
            // `indice` takes `indice` + 1 presses: four for the entry 3.
            for (int i = 0; i <= indice; ++i)
                QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
            choisi = true;
        });
        bouton->setFocus();
        QTest::keyClick(bouton, Qt::Key_Space);
        ASSERT_TRUE(QTest::qWaitFor([&] { return choisi; }, 2000));
        QApplication::processEvents();
    }
    // The entries of the menu: four views, a divider, then load and save.
    static constexpr int codesRef = 3;
    // Numbered right after the four views: Down skips the divider, so it takes no index.
    static constexpr int charger = 4;
    static constexpr int sauvegarder = 5;

    // The stored view as the settings file holds it: "type|value".
    QString vueStockee() const
    {
        // Read by a separate process, which sees only what has been committed to the database
        // file.
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"),
                     {env.worker->obtenirCheminBaseDonnees(),
                      QStringLiteral("SELECT type || '|' || valeur FROM config WHERE cle = 'declinaisons_vue_defaut'")});
        sqlite.waitForFinished(5000);
        // Empty when there is no such row, or when the command gives no output, so a caller
        // waiting for a save can poll until it is not empty. Trimming removes the final line
        // break.
        return QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed();
    }
    void stockerVue(const QString& texte)
    {
        // Waits for the write to end, so that the menu entry chosen next reads this text. The key
        // is the one vueStockee() queries.
        attendre(WorkerConfigSqlite(env.worker->database())
                     .sauvegarderConfig(QStringLiteral("declinaisons_vue_defaut"), texte, QStringLiteral("json")));
    }
};

TEST_F(EcranDeclinaisonsTest, OuverteDepuisUneLigneDeDeclinaisonElleMontreLesDeclinaisonsEtDefileJusquaLaSienne)
{
    // The helpers assert inside functions of their own; without this macro the test would go on
    // with no page open.
    ASSERT_NO_FATAL_FAILURE(ouvrirEnModeDeclinaisons());
    ASSERT_NO_FATAL_FAILURE(ouvrirDepuisCellule(137));
    EXPECT_EQ(pile->currentWidget(), ecran());
    EXPECT_EQ(colonnesAffichees(), ColonnesDeclinaisons::ordreInitial());
    EXPECT_EQ(ecran()->findChild<QLabel*>("badgeDeclinaisons")->text(), "40 déclinaisons");

    // The grid edits the fields of the combination, not the star, labels, totals, switch or date.
    QStringList editables;
    const ModeleGrille* modele = grille()->modele();
    // Asks the model itself which cells can be edited, on the first row, and keeps the names in
    // column order.
    for (int c = 0; c < modele->columnCount(); ++c) {
        if (modele->flags(modele->index(0, c)) & Qt::ItemIsEditable)
            editables.append(modele->colonne(c).champ);
    }
    EXPECT_EQ(editables, QStringList({"reference", "ean13", "upc", "isbn", "mpn", "price", "wholesale_price", "ecotax",
                                      "unit_price_impact", "weight", "quantity", "minimal_quantity", "low_stock_threshold",
                                      "supplier_reference", "location"}));

    // 150 ms after the grid is there, the row it came from is current and in sight.
    const int ligne = ligneDe(137);
    // The row must be far down, otherwise it would be in sight without any scrolling and the check
    // below would prove nothing.
    ASSERT_GE(ligne, 30);
    ASSERT_TRUE(QTest::qWaitFor([&] { return grille()->celluleCourante() && grille()->celluleCourante()->ligne == ligne; }, 3000));
    QTableView* vue = grille()->vuePrincipale();
    // Being current is not enough: the row's rectangle must also overlap the visible part of the
    // view.
    EXPECT_TRUE(vue->viewport()->rect().intersects(vue->visualRect(vue->model()->index(ligne, 1))));

    // The back button closes it; the products page is there again and opens it again.
    QTest::mouseClick(ecran()->findChild<QToolButton*>("boutonRetour"), Qt::LeftButton);
    // Depth 0 means that no page is left above the products page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return navigateur->profondeur() == 0; }, 2000));
    EXPECT_EQ(pile->currentWidget(), page);
    patienter(std::chrono::milliseconds(50));
    // Opened from another row this time, to show that the first visit left nothing behind that
    // blocks a second.
    ASSERT_NO_FATAL_FAILURE(ouvrirDepuisCellule(102));
}

TEST_F(VuesEcranDeclinaisonsTest, LaVueCodesRefEnregistreeSeRelitEnMasquantLeResteDansLOrdreCourant)
{
    ASSERT_NO_FATAL_FAILURE(ouvrirEcran());
    // These three stay visible whatever the view, and the stored list does not name them.
    const QStringList fixes{"id_declinaison", "default_on", "attributs"};
    choisirVue(codesRef);
    EXPECT_EQ(colonnesAffichees(), fixes + QStringList({"reference", "ean13", "upc", "isbn", "mpn", "quantity", "supplier_reference"}));
    choisirVue(sauvegarder);
    // The save ends after the menu has closed, so the stored text is polled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !vueStockee().isEmpty(); }, 3000));
    // Only the seven columns the view turns on are stored, without the three fixed ones.
    EXPECT_EQ(vueStockee(),
              "json|{\"colonnes\":[\"reference\",\"ean13\",\"upc\",\"isbn\",\"mpn\",\"quantity\",\"supplier_reference\"]}");

    // Another order and every column shown: loading hides the rest and keeps that order.
    ModeleColonnesDeclinaisons& modele = ecran()->modeleColonnes();
    // A reference to the page's own model, so the assignment and the moves change the page's
    // state; the grid shows them only after the rebuild.
    modele = ModeleColonnesDeclinaisons::initial();
    // The second move goes to place 1, behind the first, so the order starts with "quantity",
    // "isbn", "id_declinaison".
    modele.ordreColonnes.move(modele.ordreColonnes.indexOf("quantity"), 0);
    modele.ordreColonnes.move(modele.ordreColonnes.indexOf("isbn"), 1);
    ecran()->reconstruireGrille();
    choisirVue(charger);
    // Ten columns are the three fixed ones and the seven stored ones.
    ASSERT_TRUE(QTest::qWaitFor([&] { return colonnesAffichees().size() == 10; }, 3000)) << colonnesAffichees().join(',').toStdString();
    // The stored order, which starts with "reference", is not used: loading decides only which
    // columns are visible, and the order set above stays.
    EXPECT_EQ(colonnesAffichees(), QStringList({"quantity", "isbn", "id_declinaison", "default_on", "attributs", "reference",
                                                "ean13", "upc", "mpn", "supplier_reference"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return texteSnackBar().contains(traduire("produits.vue_defaut_chargee")); }, 2000));
}

TEST_F(VuesEcranDeclinaisonsTest, UneVueStockeeVideLaisseLesTroisColonnesFixesEtUneIllisibleNeChangeRien)
{
    ASSERT_NO_FATAL_FAILURE(ouvrirEcran());
    const QStringList fixes{"id_declinaison", "default_on", "attributs"};
    // An empty list and a missing one both count as a view that shows nothing more than the fixed
    // columns. One entry that is not a text makes the whole view unreadable: "reference" next to
    // the 3 is not applied either.
    const struct {
        const char* stockee;
        bool lisible;
    } cas[] = {
        {R"({"colonnes":[]})", true},
        {R"({})", true},
        {R"({"colonnes":["reference",3]})", false},
        {R"(["reference"])", false},
        {R"(pas du json)", false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.stockee);
        // Starts each case with the initial columns, so that what is hidden at the end comes from
        // this case's load and not from the one before.
        ecran()->modeleColonnes() = ModeleColonnesDeclinaisons::initial();
        ecran()->reconstruireGrille();
        stockerVue(QString::fromUtf8(c.stockee));
        choisirVue(charger);
        const QString attendu = traduire(c.lisible ? "produits.vue_defaut_chargee" : "produits.vue_defaut_aucune");
        ASSERT_TRUE(QTest::qWaitFor([&] { return texteSnackBar().contains(attendu); }, 3000)) << texteSnackBar().toStdString();
        // An unreadable view must leave the initial order complete, with no column hidden.
        EXPECT_EQ(colonnesAffichees(), c.lisible ? fixes : ColonnesDeclinaisons::ordreInitial());
        // The next case waits for this notice to go.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !HoteSnackBars::pour(ecran())->snackBarAffichee(); }, 5000));
    }
}

TEST_F(EcranDeclinaisonsTest, EchapLacheDAbordLaSelectionPuisFermeLaPageUneSeuleFois)
{
    ASSERT_NO_FATAL_FAILURE(ouvrirEcran());
    cliquerCellule(2, "reference");
    // Control adds the row to the selection instead of replacing it, which makes two rows.
    cliquerCellule(4, "reference", Qt::ControlModifier);
    ASSERT_EQ(grille()->lignesSelectionnees().size(), 2);
    // The first Escape only empties the selection; the depth stays at 1, so the page is still
    // open.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(grille()->lignesSelectionnees().isEmpty());
    EXPECT_EQ(navigateur->profondeur(), 1);

    // The next one closes it; a quick second one closes nothing more.
    int depilees = 0;
    // Connected after the first Escape, so only the closings caused by the two keys below are
    // counted.
    QObject::connect(navigateur, &NavigateurPages::pageDepilee, navigateur, [&] { ++depilees; });
    // Taken while the page is still open; the final check expects exactly one handler fewer.
    const int gestionnaires = GestionnaireTouchesApplication::nombre();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Sent with no wait after the first, to catch the page while it may still be leaving; it must
    // not take another page off the stack.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(depilees, 1);
    EXPECT_EQ(navigateur->profondeur(), 0);
    EXPECT_EQ(pile->currentWidget(), page);
    // Once gone, the page no longer listens to the keys.
    EXPECT_TRUE(QTest::qWaitFor([&] { return GestionnaireTouchesApplication::nombre() == gestionnaires - 1; }, 2000));
}

TEST_F(EcranDeclinaisonsTest, EchapFermeSeulementLeDialogueOuLeMenuOuvertSurLaPage)
{
    ASSERT_NO_FATAL_FAILURE(ouvrirEcran());
    // The views menu.
    auto* vues = ecran()->findChild<QToolButton*>("boutonVuesDeclinaisons");
    bool menuOuvert = false;
    // The key goes to the menu from a timer, since opening the menu can keep the call below from
    // returning until it closes.
    QTimer::singleShot(100, [&] {
        if (QWidget* menu = QApplication::activePopupWidget()) {
            menuOuvert = true;
            QTest::keyClick(menu, Qt::Key_Escape);
        }
    });
    vues->setFocus();
    QTest::keyClick(vues, Qt::Key_Space);
    // Checks that the menu did open and has closed again; the depth then shows that its Escape did
    // not reach the page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menuOuvert && !QApplication::activePopupWidget(); }, 2000));
    EXPECT_EQ(navigateur->profondeur(), 1);

    // The organisation dialog, opened with the keyboard.
    auto* organiser = ecran()->findChild<QToolButton*>("boutonOrganiserDeclinaisons");
    organiser->setFocus();
    QTest::keyClick(organiser, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() != nullptr; }, 2000));
    QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
    // Waits for the page's own `dialogueOuvert` state as well as for the widget, before another
    // Escape is sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QApplication::activeModalWidget() && !ecran()->dialogueOuvert(); }, 2000));
    EXPECT_EQ(navigateur->profondeur(), 1);

    // Nothing open any more: Escape closes the page.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : ecran(), Qt::Key_Escape);
    EXPECT_EQ(navigateur->profondeur(), 0);
}

TEST_F(EcranDeclinaisonsTest, LesActionsDeLaBarreDeTitreSeParcourentAuClavierEtLesRaccourcisVontALaPage)
{
    ASSERT_NO_FATAL_FAILURE(ouvrirEcran());
    // Tab goes from the back button through every action, in reading order, to the grid.
    auto* retour = ecran()->findChild<QToolButton*>("boutonRetour");
    retour->setFocus();
    QStringList parcours;
    // Six steps: the five actions of the title bar, then the grid.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // The focus may land on a widget inside the grid, so any descendant is noted as "grille".
        parcours.append(grille()->isAncestorOf(focus) ? QStringLiteral("grille") : focus->objectName());
        // The accessible name is what a screen reader announces for the button, so an empty one
        // fails.
        if (auto* bouton = qobject_cast<QToolButton*>(focus))
            EXPECT_FALSE(bouton->accessibleName().isEmpty()) << focus->objectName().toStdString();
    }
    EXPECT_EQ(parcours, QStringList({"boutonVuesDeclinaisons", "boutonOrganiserDeclinaisons", "boutonSynchroniserDeclinaisons",
                                     "boutonAjouterDeclinaison", "boutonSupprimerDeclinaisons", "grille"}));

    // Space on a focused action runs it; Ctrl+N, Ctrl+Z reach the editing side, Ctrl+F empties the filters.
    QStringList appels;
    // The page's callbacks are replaced by ones that note their name, so the keys are followed up
    // to the call without running the real edits.
    RappelsEditionDeclinaisons& rappels = ecran()->rappelsEdition();
    rappels.ajouter = [&] { appels.append("ajouter"); };
    rappels.rollback = [&] { appels.append("rollback"); };
    rappels.synchroniser = [&] { appels.append("synchroniser"); };
    rappels.supprimerSelection = [&] { appels.append("supprimer"); };
    for (const char* nom : {"boutonSynchroniserDeclinaisons", "boutonAjouterDeclinaison", "boutonSupprimerDeclinaisons"}) {
        auto* bouton = ecran()->findChild<QToolButton*>(nom);
        bouton->setFocus();
        QTest::keyClick(bouton, Qt::Key_Space);
    }
    // Puts the focus in the grid first, so the shortcuts are tried from a cell and not from the
    // title bar.
    cliquerCellule(0, "reference");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    // The first three come from the buttons in the order of the loop; the second "ajouter" is
    // Ctrl+N and "rollback" is Ctrl+Z.
    EXPECT_EQ(appels, QStringList({"synchroniser", "ajouter", "supprimer", "ajouter", "rollback"}));
    // The version must grow after Ctrl+F even though this test has set no filter, and the notice
    // is shown all the same.
    const int version = ecran()->versionGrille();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_GT(ecran()->versionGrille(), version);
    EXPECT_TRUE(QTest::qWaitFor([&] { return texteSnackBar().contains(traduire("commun.filtres_vides")); }, 2000));
}

TEST(LignesDeclinaisonsTest, LesTotauxAjoutentLeProduitEtLesDatesAnciennesOuAbsentesSontUnTiret)
{
    Produit produit;
    produit.idProduit = 3;
    produit.prix = 10;
    produit.poids = 1;
    // The limit lies at the year 2000: its first day is still shown, while the day before gives a
    // dash like a missing date.
    const struct {
        std::optional<DateHeure> date;
        const char* texte;
    } dates[] = {
        {DateHeure::local(2025, 3, 5), "05/03/2025"},
        {DateHeure::local(2000, 1, 1), "01/01/2000"},
        {DateHeure::local(1999, 12, 31), "-"},
        {std::nullopt, "-"},
    };
    for (const auto& d : dates) {
        DeclinaisonProduit declinaison;
        declinaison.idDeclinaison = 8;
        declinaison.prixAjout = 2.5;
        declinaison.poids = 0.25;
        declinaison.dateDisponibilite = d.date;
        // The public name is used when the group has one, so the second attribute reads "Coloris";
        // the first has none and keeps "Taille".
        declinaison.attributs = {AttributProduit{.nomGroupeAttribut = "Taille", .nomAttribut = "M"},
                                 AttributProduit{.nomGroupeAttribut = "Couleur", .nomPublicGroupe = "Coloris", .nomAttribut = "Rouge"}};
        // The product holds a single combination, so first() is its row.
        produit.declinaisons = {declinaison};
        const LigneGrille ligne = LignesDeclinaisons::convertirDeclinaisonsEnRows(produit).first();
        EXPECT_EQ(ligne.value("available_date").toString(), d.texte);
        // The final values add the product and the combination, 10 + 2.5 and 1 + 0.25, while
        // "weight" keeps the combination's own 0.25.
        EXPECT_DOUBLE_EQ(ligne.value("final_price").toDouble(), 12.5);
        EXPECT_DOUBLE_EQ(ligne.value("final_weight").toDouble(), 1.25);
        EXPECT_DOUBLE_EQ(ligne.value("weight").toDouble(), 0.25);
        EXPECT_EQ(ligne.value("attributs").toString(), "Taille: M, Coloris: Rouge");
        // Fixes the number of keys in a row, so adding or removing one means changing this count
        // too.
        EXPECT_EQ(ligne.keys().size(), 22);
    }
    EXPECT_EQ(CellulesDeclinaisons::texteMontant(12.5).right(2), " €");
    // A value that is not a number gives an empty text instead of a zero amount.
    EXPECT_TRUE(CellulesDeclinaisons::texteMontant(QStringLiteral("abc")).isEmpty());
    // The key is made of the product id 3, the combination id 8 and the field, so the same field
    // of two combinations never shares a key.
    EXPECT_EQ(LignesDeclinaisons::cleCellule(3, 8, "prixAjout"), "produit_3_8_declinaison_prixAjout");
}

TEST_F(EcranDeclinaisonsTest, UnEtatChargeGardeLaCelluleCouranteEtLeFocusEtLeDefautChoisiEnAttente)
{
    ASSERT_NO_FATAL_FAILURE(ouvrirEcran());
    // The page places its first current cell shortly after opening; clicking before that would let
    // it move the cell away from row 3.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grille()->celluleCourante().has_value(); }, 3000));
    cliquerCellule(3, "reference");
    const GrilleDonnees* avant = grille();
    const int colonne = grille()->modele()->indiceColonne("reference");

    // The same combinations again: the same grid, cell and focus; the user's default shown.
    ecran()->noterDefautEnAttente(105);
    // The holder is already in a loaded state, so the wait also needs a state newer than this
    // count; otherwise it would end before the refresh.
    const int etatsAvant = static_cast<int>(etats->etats.size());
    blocProduits->add(RafraichirProduit{.idProduit = 6, .synchroniser = false});
    ASSERT_TRUE(QTest::qWaitFor([&] { return static_cast<int>(etats->etats.size()) > etatsAvant
                                             && std::holds_alternative<ProduitsCharges>(blocProduits->etat()); }, 5000));
    // Gives the page time to react to the state before checking that nothing was replaced.
    patienter(std::chrono::milliseconds(50));
    EXPECT_EQ(grille(), avant);
    EXPECT_EQ(grille()->celluleCourante(), (PositionCellule{3, colonne}));
    EXPECT_TRUE(grille()->isAncestorOf(QApplication::focusWidget()));
    // `ligneDe` gives the row as displayed and `ligneModele` turns it into the model's row, which
    // can differ when the grid is sorted.
    const auto defaut = [&](qint64 id) {
        return grille()->modele()->ligne(grille()->ligneModele(ligneDe(id))).value("default_on").toBool();
    };
    // The refresh brought the same combinations, so 105 appears as the default because of the note
    // given to the page before it.
    EXPECT_TRUE(defaut(105));
    EXPECT_FALSE(defaut(101));

    // A new combination at the shop: a new grid, the current cell and focus carried over.
    boutique.ajouterElement(QStringLiteral("combinations"),
                            Ligne{{"id", 141}, {"id_product", 6}, {"reference", "B-141"}, {"price", "0.000000"},
                                  {"minimal_quantity", 1}, {"default_on", "0"},
                                  {"associations", QVariant::fromValue(Ligne{{"product_option_values", QVariantList{}}})}});
    // Linked from the product's side as well, so both ends agree: combination 141 names product 6,
    // and product 6 lists 141.
    boutique.ajouterAssociation(QStringLiteral("products"), 6, QStringLiteral("combinations"), QVariant::fromValue(Ligne{{"id", 141}}));
    // Remembers the combination by id, because a new row can shift the row numbers.
    const qint64 idCourant = grille()->modele()->ligne(grille()->ligneModele(3)).value("id_declinaison").toLongLong();
    blocProduits->add(RafraichirProduit{.idProduit = 6, .synchroniser = true});
    // The row count is the sign that the refreshed data is on screen; until then the old grid may
    // still answer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grille() && grille()->nombreLignes() == nombreDeclinaisons + 1; }, 10000));
    EXPECT_NE(grille(), avant);
    ASSERT_TRUE(grille()->celluleCourante());
    // The cell is carried over by combination and by field, which is why the id and the column
    // name are compared and not their positions.
    EXPECT_EQ(grille()->modele()->ligne(grille()->ligneModele(grille()->celluleCourante()->ligne)).value("id_declinaison").toLongLong(),
              idCourant);
    EXPECT_EQ(grille()->modele()->colonne(grille()->celluleCourante()->colonne).champ, "reference");
    EXPECT_TRUE(grille()->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(ecran()->findChild<QLabel*>("badgeDeclinaisons")->text(), "41 déclinaisons");
}

TEST_F(EcranDeclinaisonsTest, UneDeclinaisonAjouteeEstAnnonceeEtCiblee)
{
    ASSERT_NO_FATAL_FAILURE(ouvrirEcran());
    // Tells the page that an addition is expected. The previous test adds the same combination
    // without this note, and there the current cell stays on its row.
    ecran()->noterAjoutEnAttente();
    boutique.ajouterElement(QStringLiteral("combinations"),
                            Ligne{{"id", 141}, {"id_product", 6}, {"reference", "B-141"}, {"price", "0.000000"},
                                  {"minimal_quantity", 1}, {"default_on", "0"},
                                  {"associations", QVariant::fromValue(Ligne{{"product_option_values", QVariantList{}}})}});
    boutique.ajouterAssociation(QStringLiteral("products"), 6, QStringLiteral("combinations"), QVariant::fromValue(Ligne{{"id", 141}}));
    blocProduits->add(RafraichirProduit{.idProduit = 6, .synchroniser = true});
    ASSERT_TRUE(QTest::qWaitFor([&] { return grille() && grille()->nombreLignes() == nombreDeclinaisons + 1; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return texteSnackBar().contains(traduire("produits.declinaison_ajoutee")); }, 2000));
    // The row of 141 is worked out at each try, since its place depends on the grid then shown.
    EXPECT_TRUE(QTest::qWaitFor([&] { return grille()->celluleCourante() && grille()->celluleCourante()->ligne == ligneDe(141); }, 2000));
}

} // namespace
} // namespace tests
