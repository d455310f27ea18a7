// What the product grid hands to its page, driven by clicks and keys: the row menu (right
// click, the menu key) with the shown active flag and the row's combination, the column menu
// (Shift+Menu), each cell's dialog through its own kind (one open at a time, none while a
// dialog of the page is open), the "%" badge's prices while the amount stays editable, the
// keyboard road (arrows, Enter, Space) and its description in each language; and, in the real
// page, the tint of rows being deleted until the next list.
#include "fixture_page_produits.h"
#include "presentation/produits/produits_exemple.h"

#include "presentation/screens/produits/cellules_produits.h"
#include "presentation/screens/produits/grille_produits.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/grille/marques_cellules.h"
#include "presentation/widgets/grille/modele_grille.h"
#include "presentation/widgets/grille/toggle_booleen.h"
#include "presentation/widgets/helper_screen.h"

#include <QMainWindow>
#include <QTableView>

namespace tests {
namespace {

// One entry for each callback the grid makes. A callback fills only what it receives and the rest
// keeps its default, so idDeclinaison 0 means no combination was handed over, and actif says
// something only in a "menuLigne" entry.
struct Appel {
    QString genre;
    qint64 idProduit = 0;
    qint64 idDeclinaison = 0;
    bool actif = true;
};

// Runs the grid alone in its own window instead of the page: the callbacks write to appels, and
// the tests compare that list with the clicks and keys they sent.
class RappelsGrilleProduitsTest : public PageProduitsTest {
protected:
    // Each test calls this first, as zone and fenetreGrille are null until then. With declinaisons
    // the catalogue gives five rows, Mug taking one for each of its two combinations; without it
    // there are four, row n showing product n + 1.
    void construire(bool declinaisons)
    {
        GrilleProduits::Rappels rappels;
        rappels.actionsCellules = [this](ActionsCellulesProduits& actions) {
            actions.modifierProduitParChamp = [this](qint64 id, QString champ, QVariant, QVariant nouvelle,
                                                     std::optional<qint64>) {
                // The field and the new value are folded into the genre: active set to false for
                // product 3 gives "modification_active_false" with id 3. Nothing is written to the
                // product itself.
                appels.append({"modification_" + champ + "_" + nouvelle.toString(), id});
            };
        };
        // The callbacks outlive this function, so they capture this local lambda by value; a
        // reference to it would dangle.
        const auto noter = [this](const QString& genre, const Produit& p, const std::optional<DeclinaisonProduit>& d) {
            appels.append({genre, p.idProduit, d ? d->idDeclinaison : 0});
        };
        rappels.popups.categories = [this, noter](const Produit& p, PopupsProduits::Fin fin) {
            noter("categories", p, std::nullopt);
            // The end callback is kept rather than run, so the grid considers the dialog open
            // until the test calls finir().
            finEnAttente = fin;
        };
        rappels.popups.caracteristiques = [this, noter](const Produit& p, std::optional<DeclinaisonProduit> d,
                                                        PopupsProduits::Fin fin) {
            noter("caracteristiques", p, d);
            finEnAttente = fin;
        };
        rappels.popups.prixSpeciaux = [this, noter](const Produit& p, std::optional<DeclinaisonProduit> d,
                                                    PopupsProduits::Fin fin) {
            noter("prixSpeciaux", p, d);
            finEnAttente = fin;
        };
        // This kind receives no end callback, so it has nothing to keep and finir() must not
        // follow it.
        rappels.popups.description = [noter](const Produit& p, bool courte) {
            noter(courte ? "descriptionCourte" : "description", p, std::nullopt);
        };
        rappels.popups.images = [this, noter](const Produit& p, PopupsProduits::Fin fin) {
            noter("images", p, std::nullopt);
            finEnAttente = fin;
        };
        // The flag is read through this at each call, so a test can change dialoguePage after the
        // grid is built.
        rappels.dialogueOuvert = [this] { return dialoguePage; };
        rappels.clicDroitProduit = [this](const Produit& p, bool actif, QPoint, std::optional<DeclinaisonProduit> d) {
            appels.append({"menuLigne", p.idProduit, d ? d->idDeclinaison : 0, actif});
        };
        rappels.menuColonne = [this](const QString& champ, QPoint) { appels.append({"menuColonne_" + champ}); };
        fenetreGrille = new QMainWindow;
        fenetreGrille->resize(1700, 600);
        zone = new GrilleProduits(&marques, rappels, fenetreGrille);
        fenetreGrille->setCentralWidget(zone);
        // The mode is set before the products are given, so that the first list shown already has
        // one row for each combination.
        if (declinaisons)
            zone->modeleColonnes().definirModeAffichage(ColonnesProduits::modeDeclinaisons);
        zone->afficherProduits(std::make_shared<const QList<Produit>>(catalogueExemple()));
        fenetreGrille->show();
        QApplication::setActiveWindow(fenetreGrille);
        // Without an active window there is no focus widget, and the key events of the tests would
        // not follow the real focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(fenetreGrille));
        vue()->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The window goes before the base class takes down what the test environment provides, and
        // while marques, to which the grid holds a pointer, still exists. Deleting null is
        // harmless if the window was never made.
        delete fenetreGrille;
        PageProduitsTest::TearDown();
    }

    QTableView* vue() const { return zone->grille()->vuePrincipale(); }
    int colonne(const QString& champ) const { return zone->grille()->modele()->indiceColonne(champ); }
    // The rectangle is in viewport coordinates, which is why the mouse events are sent to the
    // viewport and not to the view.
    QRect rect(int ligne, const QString& champ) const
    {
        return vue()->visualRect(vue()->model()->index(ligne, colonne(champ)));
    }
    void cliquer(int ligne, const QString& champ, Qt::MouseButton bouton = Qt::LeftButton)
    {
        QTest::mouseClick(vue()->viewport(), bouton, {}, rect(ligne, champ).center());
        QApplication::processEvents();
    }
    void clicDroit(int ligne, const QString& champ)
    {
        // A right click reaches a view as its context menu event.
        QContextMenuEvent evenement(QContextMenuEvent::Mouse, rect(ligne, champ).center(),
                                    vue()->viewport()->mapToGlobal(rect(ligne, champ).center()));
        // sendEvent delivers the event before it returns, so an event on the stack is enough here;
        // a posted one would have to be on the heap.
        QApplication::sendEvent(vue()->viewport(), &evenement);
        QApplication::processEvents();
    }
    void touche(Qt::Key touche, Qt::KeyboardModifiers modificateurs = Qt::NoModifier)
    {
        // The target is looked up again for each key: after Enter has opened an editor, Escape
        // must reach the widget that now has the focus, not the view.
        QWidget* cible = QApplication::focusWidget() ? QApplication::focusWidget() : vue();
        QTest::keyClick(cible, touche, modificateurs);
        QApplication::processEvents();
    }
    void allerA(int ligne, const QString& champ) { zone->grille()->definirCelluleCourante(ligne, colonne(champ)); }
    QStringList genres() const
    {
        QStringList g;
        for (const Appel& a : appels)
            g.append(a.genre);
        return g;
    }
    void finir()
    {
        ASSERT_TRUE(finEnAttente);
        // The member is emptied before the callback runs, so a callback that opens another dialog
        // can store a new end without it being wiped. A second finir() with no dialog in between
        // fails the assertion above.
        std::exchange(finEnAttente, {})();
    }

    MarquesCellules marques;
    QMainWindow* fenetreGrille = nullptr;
    GrilleProduits* zone = nullptr;
    QList<Appel> appels;
    PopupsProduits::Fin finEnAttente;
    bool dialoguePage = false;
};

TEST_F(RappelsGrilleProduitsTest, ClicDroitEtToucheMenuOuvrentLeMenuDeLaLigneMajMenuCeluiDeLaColonne)
{
    construire(true);
    // Rows: Mug S (11), Mug M (12), Tee, Carnet, Stylo.
    clicDroit(1, "name");
    ASSERT_EQ(appels.size(), 1);
    EXPECT_EQ(appels.at(0).genre, "menuLigne");
    EXPECT_EQ(appels.at(0).idProduit, 1);
    EXPECT_EQ(appels.at(0).idDeclinaison, 12);
    EXPECT_TRUE(appels.at(0).actif);

    // The switch of the product's active flag changed: the menu gets the shown value.
    cliquer(0, "active");
    // The first click only arms the switch and the second confirms it, so the pair adds a single
    // entry.
    cliquer(0, "active");
    ASSERT_EQ(genres().last(), "modification_active_false");
    allerA(2, "reference");
    touche(Qt::Key_Menu);
    clicDroit(0, "reference");
    // One entry from the first right click, one from the switch, then one each from the menu key
    // and the last right click.
    ASSERT_EQ(appels.size(), 4);
    EXPECT_EQ(appels.at(2).genre, "menuLigne");
    EXPECT_EQ(appels.at(2).idProduit, 2);
    EXPECT_EQ(appels.at(2).idDeclinaison, 0);
    EXPECT_EQ(appels.at(3).idProduit, 1);
    // The catalogue still says Mug is active, since the modification callback only records; false
    // can come only from the value the grid shows.
    EXPECT_FALSE(appels.at(3).actif);

    touche(Qt::Key_Menu, Qt::ShiftModifier);
    EXPECT_EQ(genres().last(), "menuColonne_reference");
}

TEST_F(RappelsGrilleProduitsTest, ChaqueCelluleOuvreSaFenetreUneSeuleALaFois)
{
    construire(false);
    // Enter on a clickable cell opens its dialog, as a click does.
    allerA(0, "categorie");
    touche(Qt::Key_Return);
    ASSERT_EQ(genres(), QStringList{"categories"});
    EXPECT_TRUE(zone->dialogueOuvert());
    cliquer(1, "caracteristiques");
    cliquer(1, "logo");
    // Both clicks fell while the categories dialog had not ended, so neither left an entry.
    EXPECT_EQ(genres(), QStringList{"categories"});
    finir();
    EXPECT_FALSE(zone->dialogueOuvert());

    cliquer(1, "caracteristiques");
    finir();
    // The description's editor does not hold the others back.
    cliquer(2, "descriptionCourte");
    EXPECT_FALSE(zone->dialogueOuvert());
    // A kind the page does not open lets the next one open.
    cliquer(2, "attributs");
    EXPECT_FALSE(zone->dialogueOuvert());
    cliquer(3, "logo");
    finir();
    EXPECT_EQ(genres(), (QStringList{"categories", "caracteristiques", "descriptionCourte", "images"}));
    EXPECT_EQ(appels.at(1).idProduit, 2);
    EXPECT_EQ(appels.at(3).idProduit, 4);

    // A dialog of the page's own: nothing opens, and nothing stays blocked after it.
    dialoguePage = true;
    cliquer(0, "categorie");
    EXPECT_FALSE(zone->dialogueOuvert());
    dialoguePage = false;
    cliquer(0, "categorie");
    EXPECT_EQ(genres().last(), "categories");
    finir();

    // The row menu's entry of specific prices opens them for a combination only.
    zone->ouvrirPopup("prix_speciaux", catalogueExemple().at(1), std::nullopt);
    EXPECT_FALSE(zone->dialogueOuvert());
    EXPECT_EQ(genres().last(), "categories");
}

TEST_F(RappelsGrilleProduitsTest, LeBadgePourcentOuvreLesPrixDeLaLigneLeMontantResteModifiable)
{
    construire(true);
    // Product 2 and combination 12 have specific prices. Row 0 is combination 11 of product 1, in
    // neither set, so it gets no badge.
    zone->cellules()->definirPrixSpeciaux({2}, {12}, true);
    const auto badge = [&](int ligne) {
        const QRect cellule = rect(ligne, "prix");
        // The point lies 17 pixels in from the cell's left edge, at mid-height; a click in the
        // middle of the cell, as cliquer() makes, misses the badge.
        return QPoint(cellule.left() + 8 + 9, cellule.center().y());
    };
    // Mug M (combination 12), then Tee (product 2).
    QTest::mouseClick(vue()->viewport(), Qt::LeftButton, {}, badge(1));
    ASSERT_EQ(genres(), QStringList{"prixSpeciaux"});
    EXPECT_EQ(appels.at(0).idProduit, 1);
    EXPECT_EQ(appels.at(0).idDeclinaison, 12);
    finir();
    QTest::mouseClick(vue()->viewport(), Qt::LeftButton, {}, badge(2));
    ASSERT_EQ(appels.size(), 2);
    EXPECT_EQ(appels.at(1).idProduit, 2);
    EXPECT_EQ(appels.at(1).idDeclinaison, 0);
    finir();
    // Where no badge is drawn, and beside it: the cell's own behaviour.
    QTest::mouseClick(vue()->viewport(), Qt::LeftButton, {}, badge(0));
    cliquer(2, "prix");
    // Still the two entries from the badges: neither of the last clicks opened the prices.
    EXPECT_EQ(appels.size(), 2);
    EXPECT_TRUE(vue()->model()->index(2, colonne("prix")).flags() & Qt::ItemIsEditable);
}

TEST_F(RappelsGrilleProduitsTest, FlechesEntreeEtEspaceAuClavierDecritsDansChaqueLangue)
{
    construire(false);
    allerA(0, "name");
    touche(Qt::Key_Down);
    touche(Qt::Key_Right);
    ASSERT_TRUE(zone->grille()->celluleCourante().has_value());
    // From row 0, Down leads to row 1, and Right from "name" leads to "reference", the next
    // column.
    EXPECT_EQ(*zone->grille()->celluleCourante(), (PositionCellule{1, colonne("reference")}));
    touche(Qt::Key_Return);
    EXPECT_TRUE(zone->grille()->estEnEdition());
    touche(Qt::Key_Escape);
    EXPECT_FALSE(zone->grille()->estEnEdition());

    // Space arms the switch, then confirms it.
    allerA(2, "active");
    touche(Qt::Key_Space);
    // Row 2 is Carnet, product 3. The armed switch is identified by its cell key, and no
    // modification is sent before the second Space.
    EXPECT_EQ(zone->cellules()->toggleArme()->cle(), CellulesProduits::cleCellule(3, "active"));
    EXPECT_TRUE(appels.isEmpty());
    touche(Qt::Key_Space);
    EXPECT_EQ(genres(), QStringList{"modification_active_false"});

    for (const QString langue : {"fr", "en", "es"}) {
        Traductions::instance().changerLangue(langue);
        QApplication::processEvents();
        const QString aide = vue()->accessibleDescription();
        EXPECT_EQ(aide, traduire("produits.aide_clavier_grille")) << langue.toStdString();
        // The equality above would also hold if both sides gave back the bare key, so this checks
        // that a real text was found.
        EXPECT_FALSE(aide.startsWith("produits.")) << langue.toStdString();
    }
    // The translations are a shared instance, so the language is put back for the tests that run
    // after this one in the same process.
    Traductions::instance().changerLangue("fr");
}

class SuppressionGrilleProduitsTest : public PageProduitsTest {};

TEST_F(SuppressionGrilleProduitsTest, LesLignesEnSuppressionSontTeinteesJusquALaListeSuivante)
{
    // The product is added to the shop before the page opens, so that category 5 lists two
    // products, 1 and 4.
    produitBoutique(4, QStringLiteral("Lampe de bureau"), 5);
    ouvrir();
    cliquer(5);
    GrilleProduits* zone = page->grilleProduits();
    // The holder can have its list before the grid has drawn it, so the wait also covers the two
    // rows that fond() reads.
    ASSERT_TRUE(QTest::qWaitFor([&] { return chargeDe(5) && zone->grille() && zone->grille()->nombreLignes() == 2; }, 10000));
    const auto fond = [&](int ligne) {
        const QAbstractItemModel* modele = zone->grille()->vuePrincipale()->model();
        // An invalid value means the row has no tint. The model is asked again at each call, so
        // the answer is the current one.
        return modele->index(ligne, 1).data(Qt::BackgroundRole);
    };
    // Rows 1 and 4.
    zone->marquerSuppression({4}, EtatSuppressionLigne::selectionnee);
    EXPECT_FALSE(fond(0).isValid());
    EXPECT_EQ(fond(1).value<QColor>(), *HelperScreen::couleurFondSuppression(EtatSuppressionLigne::selectionnee));
    // Marking the same product again replaces its earlier state, and the colour follows.
    zone->marquerSuppression({4}, EtatSuppressionLigne::enCours);
    EXPECT_EQ(fond(1).value<QColor>(), *HelperScreen::couleurFondSuppression(EtatSuppressionLigne::enCours));

    blocProduits->add(RafraichirProduit{.idProduit = 4});
    // Nothing unmarks product 4 here: the tint has to go with the list that the refresh brings.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fond(1).isValid(); }, 10000));
}

} // namespace
} // namespace tests
