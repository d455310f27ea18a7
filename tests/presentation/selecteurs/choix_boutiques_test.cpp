// The shop multi-choosers on the real configuration manager and local store: the dialogs'
// shop popup (default choice, the last shop kept, forced mode, mirroring into the application's
// selection, owner updates by generation, its face) and the grid's shop cell (texts, chip,
// menu, the ids a rebuilt grid hands it).
#include "fixture_selecteurs.h"

#include "plateforme/traductions.h"
#include "presentation/widgets/selecteurs/cellule_boutique_selecteur.h"
#include "presentation/widgets/selecteurs/selecteur_boutique_popup.h"
#include "presentation/widgets/selecteurs/selecteur_boutique_prestashop.h"

namespace tests {
namespace {

// Adds to the shared fixture a way to swap the stored shops for a list of a chosen size, so the
// texts and faces that depend on the number of shops can be tested.
class ChoixBoutiquesTest : public SelecteursTest {
protected:
    // Shops 1 to n in the local store, the manager's memory dropped.
    void boutiquesNumerotees(int nombre)
    {
        QList<Boutique> boutiques;
        // Ids run from 1 without gaps, so in a menu the shop with id n sits at row n + 1, after
        // the all-shops row and the divider.
        for (int id = 1; id <= nombre; ++id) {
            Boutique b;
            b.idShop = id;
            b.nom = QStringLiteral("Boutique %1").arg(id);
            b.idShopGroup = 1;
            b.active = true;
            boutiques.append(b);
        }
        // The store is written and awaited before the manager's cache is dropped; in the other
        // order a load in between could cache the old shops again.
        attendre(WorkerBoutiqueSqlite(env.worker->database()).synchroniserBoutiques(boutiques));
        env.configuration->invaliderCacheBoutiques();
    }
};

// Runs one table of cases through a fresh popup each: store the application's shop, open the
// popup, click the listed menu rows, then compare the callback's calls, the ticks, the face and
// the stored shop.
TEST_F(ChoixBoutiquesTest, LePopupDeDialogue)
{
    // One scenario. In globale and globaleApres, 0 stands for all shops. The inner lists of appels
    // are the successive callback arguments, in order, so a default choice made without a click
    // also counts as a call.
    struct Cas {
        const char* nom;
        QList<int> initiaux;
        bool forcer;
        bool synchroniser;
        std::optional<int> globale;
        QList<int> entrees; // menu rows: 0 all shops, 1 the divider, 2.. the shops
        QList<QList<int>> appels;
        QList<int> cochesApres;
        QString face;
        std::optional<int> globaleApres;
    };
    const QString toutes = SelecteurBoutiquePrestashop::marqueToutesBoutiques;
    // Row 0 toggles: with all of 3 chosen it falls back to {1}, and from {1} it gives {1, 2, 3}.
    // In forced mode a reduction is reported but not kept: after the call with {1}, clicking shop
    // 2 starts from {1, 2, 3} again and reports {1, 3}. With mirroring, one shop or all shops
    // reach the stored selection (2 or 0), while two of three leave it at 1.
    const QList<Cas> cas{
        {"the one chosen shop again", {2}, false, false, 0, {3}, {{2}}, {2}, "2", 0},
        {"all of 3, then all again", {1, 2, 3}, false, false, 0, {0, 0}, {{1}, {1, 2, 3}}, {1, 2, 3}, toutes, 0},
        {"forced, all of 3: all, then shop 2", {1, 2, 3}, true, false, 0, {0, 3}, {{1}, {1, 3}}, {1, 2, 3}, toutes, 0},
        {"forced appends an unchosen shop", {1, 2}, true, false, 0, {4}, {{1, 2, 3}}, {1, 2, 3}, toutes, 0},
        {"default from the application's shop", {}, false, false, 3, {}, {{3}}, {3}, "3", 3},
        {"default for all shops", {}, false, false, 0, {}, {{1, 2, 3}}, {1, 2, 3}, toutes, 0},
        {"forced default", {}, true, false, 2, {}, {{1, 2, 3}}, {1, 2, 3}, toutes, 2},
        {"mirroring one shop", {1, 2}, false, true, 0, {2}, {{2}}, {2}, "2", 2},
        {"mirroring all shops", {1}, false, true, 1, {0}, {{1, 2, 3}}, {1, 2, 3}, toutes, 0},
        {"mirroring two of three", {1}, false, true, 1, {3}, {{1, 2}}, {1, 2}, "1,2", 1},
    };
    remplirCache();
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Stored before the popup is built, because an empty initial list takes its default from
        // this value when the popup is not forced.
        stockerBoutique(c.globale.value_or(0));
        QList<QList<int>> appels;
        auto* popup = new SelecteurBoutiquePopup(c.initiaux, [&appels](QList<int> ids) { appels.append(ids); },
                                                 c.synchroniser, c.forcer);
        ouvrir({popup});
        // Waiting for the end of loading and for a non-empty choice covers the cases with no
        // initial shops, whose default has to be filled in first.
        ASSERT_TRUE(attendreQue([&] { return !popup->enChargement() && !popup->boutiquesChoisies().isEmpty(); }));
        for (const int entree : c.entrees) {
            choisirALaSouris(popup->face(), entree);
            EXPECT_EQ(popup->face()->menuOuvert(), nullptr);
        }
        // The pause gives a late or surplus callback time to arrive, so the exact comparison of
        // appels would catch it.
        patienter(std::chrono::milliseconds(50));
        EXPECT_EQ(appels, c.appels);
        EXPECT_EQ(popup->boutiquesChoisies(), c.cochesApres);
        EXPECT_EQ(popup->face()->text(), c.face);
        EXPECT_EQ(idBoutiqueStocke(), c.globaleApres);
        // The callback refers to this iteration's appels, so the window is dropped before that
        // list goes out of scope.
        racine.reset();
    }
}

// Starts from {3, 1}, deliberately unsorted, to show that the popup keeps the order of choice on
// its face and in what it reports.
TEST_F(ChoixBoutiquesTest, LeMenuDuPopupCocheEtSeManieAuClavier)
{
    remplirCache();
    QList<QList<int>> appels;
    auto* popup = new SelecteurBoutiquePopup({3, 1}, [&appels](QList<int> ids) { appels.append(ids); }, false, false);
    ouvrir({popup});
    ASSERT_TRUE(attendreQue([&] { return !popup->enChargement(); }));
    EXPECT_EQ(popup->face()->text(), "3,1");
    EXPECT_EQ(popup->face()->contenu().icone, Pictogramme::boutique);

    popup->face()->setFocus();
    QTest::keyClick(popup->face(), Qt::Key_Return);
    QMenu* menu = popup->face()->menuOuvert();
    ASSERT_NE(menu, nullptr);
    // The divider is listed as "|". The ampersand in a shop name is doubled because Qt menus take
    // a single one as a shortcut marker; the tags stay as literal text.
    EXPECT_EQ(textesMenu(menu), (QStringList{traduire("commun.toutes_boutiques"), "|", "1 - Boutique principale",
                                             "2 - Boutique outlet", "3 - Atelier && <b>Co</b>"}));
    QList<bool> coches;
    for (const QAction* a : menu->actions())
        coches.append(a->isChecked());
    // Rows 2 and 4 are shops 1 and 3. The all-shops row stays unticked because shop 2 is missing.
    EXPECT_EQ(coches, (QList<bool>{false, false, true, false, true}));
    QTest::keyClick(menu, Qt::Key_Escape);
    ASSERT_TRUE(attendreQue([&] { return popup->face()->menuOuvert() == nullptr; }));
    EXPECT_TRUE(appels.isEmpty());

    // Down past the divider to shop 2.
    choisirAuClavier(popup->face(), 2);
    // The new shop is appended rather than sorted in, giving {3, 1, 2}; the face still recognises
    // the full set whatever its order.
    EXPECT_EQ(appels, (QList<QList<int>>{{3, 1, 2}}));
    EXPECT_EQ(popup->face()->text(), SelecteurBoutiquePrestashop::marqueToutesBoutiques);
    EXPECT_TRUE(popup->face()->contenu().texteAgrandi);
}

TEST_F(ChoixBoutiquesTest, LaFaceDuPopupEtLesListesDuProprietaire)
{
    remplirCache();
    boutiquesNumerotees(5);
    // Four of five shops keep the face off the all-shops mark, so it shows the first three ids in
    // their order, followed by dots.
    auto* popup = new SelecteurBoutiquePopup({4, 1, 2, 5}, [](QList<int>) {}, false, false);
    ouvrir({popup});
    ASSERT_TRUE(attendreQue([&] { return !popup->enChargement(); }));
    EXPECT_EQ(popup->face()->text(), "4,1,2...");

    // The owner's list of the same generation leaves the popup's choice; a new one replaces it.
    popup->definirBoutiquesSelectionnees({2}, 0);
    EXPECT_EQ(popup->boutiquesChoisies(), (QList<int>{4, 1, 2, 5}));
    popup->definirBoutiquesSelectionnees({2}, 1);
    EXPECT_EQ(popup->boutiquesChoisies(), QList<int>{2});
    EXPECT_EQ(popup->face()->text(), "2");
    // Generation 1 was taken by the previous list, so a different list under the same number is
    // ignored and {2} stays.
    popup->definirBoutiquesSelectionnees({1, 3}, 1);
    EXPECT_EQ(popup->boutiquesChoisies(), QList<int>{2});

    // Reloaded shops: fewer than two show nothing.
    boutiquesNumerotees(1);
    attendre(env.configuration->forcerRechargementBoutiques());
    // The popup takes in the reloaded shops by itself; its own list is awaited, as the reload
    // finishing need not mean the popup has been updated.
    ASSERT_TRUE(attendreQue([&] { return popup->boutiques().size() == 1; }));
    // Checks visibility relative to the popup, so the result does not depend on the state of the
    // window around it.
    EXPECT_FALSE(popup->face()->isVisibleTo(popup));
}

TEST_F(ChoixBoutiquesTest, LesTextesDeLaCellule)
{
    remplirCache();
    struct Cas {
        int boutiques;
        QList<int> choisis;
        QString compact;
        QString affichage;
        bool menu;
        Pictogramme icone;
    };
    // The compact text lists two ids sorted but replaces three of four with their count, "3",
    // whereas the display text spells them out. With a single shop there is no menu and the icon
    // is the storefront even when nothing is chosen.
    const QList<Cas> cas{
        {4, {3, 1}, "1, 3", "1, 3", true, Pictogramme::boutique},
        {4, {2, 1, 3}, "3", "1, 2, 3", true, Pictogramme::boutique},
        {4, {4, 3, 2, 1}, "*", "Toutes", true, Pictogramme::devanture},
        {4, {}, "-", "-", true, Pictogramme::boutique},
        {1, {1}, "*", "Toutes", false, Pictogramme::devanture},
        {1, {}, "-", "-", false, Pictogramme::devanture},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.choisis.size());
        boutiquesNumerotees(c.boutiques);
        // Built after the shops are replaced, so that it loads this case's number of shops.
        CelluleBoutiqueSelecteur cellule(c.choisis, [](QList<int>) {});
        ASSERT_TRUE(attendreQue([&] { return !cellule.enChargement(); }));
        EXPECT_EQ(cellule._construireTexteCompact(), c.compact);
        EXPECT_EQ(cellule._construireTexteAffichage(), c.affichage);
        EXPECT_EQ(cellule.aUnMenu(), c.menu);
        // The face with a menu shows the compact text and an arrow; the chip the display text.
        EXPECT_EQ(cellule.contenu().texte, c.menu ? c.compact : c.affichage);
        EXPECT_EQ(cellule.contenu().fleche, c.menu);
        EXPECT_EQ(cellule.contenu().icone, c.icone);
        // Any row is painted alike from the loaded shops, without an object of its own.
        EXPECT_EQ(CelluleBoutiqueSelecteur::contenu(c.choisis, cellule.boutiques()).texte, cellule.contenu().texte);
    }
}

TEST_F(ChoixBoutiquesTest, LaCelluleSuitLaGrilleEtSonMenu)
{
    // The comparison ignores order but counts duplicates: {1, 3} equals {3, 1} and differs from
    // {1, 3, 3}.
    EXPECT_TRUE(CelluleBoutiqueSelecteur::_sontEgaux({1, 3}, {3, 1}));
    EXPECT_FALSE(CelluleBoutiqueSelecteur::_sontEgaux({1, 3}, {1, 3, 3}));
    EXPECT_FALSE(CelluleBoutiqueSelecteur::_sontEgaux({1, 2}, {1, 3}));

    remplirCache();
    QList<QList<int>> appels;
    CelluleBoutiqueSelecteur cellule({3, 1}, [&appels](QList<int> ids) { appels.append(ids); });
    ASSERT_TRUE(attendreQue([&] { return !cellule.enChargement(); }));
    // Attached once loading has ended, so redraws caused by the load do not disturb the counts
    // below.
    QSignalSpy redessins(&cellule, &CelluleBoutiqueSelecteur::aRedessiner);

    // The rebuilt grid hands the same ids in another order: kept; other ids: replaced.
    cellule.definirBoutiquesIds({1, 3});
    EXPECT_EQ(cellule.boutiquesChoisies(), (QList<int>{3, 1}));
    EXPECT_EQ(redessins.count(), 0);
    cellule.definirBoutiquesIds({2});
    EXPECT_EQ(cellule.boutiquesChoisies(), QList<int>{2});
    EXPECT_EQ(redessins.count(), 1);

    // The menu below the cell: shop 2 alone stays; all shops; all again gives the first.
    QWidget vue;
    vue.resize(300, 200);
    vue.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&vue));
    const QRect cadre(10, 10, 120, 48);
    // Starting from {2}: row 3 is shop 2, the last one, and stays; row 0 selects all three; row 0
    // again leaves {1}; row 4 adds shop 3, giving {1, 3}.
    for (const int entree : {3, 0, 0, 4}) {
        activer(&vue);
        QMenu* menu = cellule.ouvrirMenu(&vue, cadre);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->actions().size(), 5);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().at(entree)).center());
        // The menu must be gone before the next turn opens another one for the same cell.
        ASSERT_TRUE(attendreQue([&] { return cellule.menuOuvert() == nullptr; }));
    }
    EXPECT_EQ(appels, (QList<QList<int>>{{2}, {1, 2, 3}, {1}, {1, 3}}));
    EXPECT_EQ(cellule._construireTexteCompact(), "1, 3");
    // No mirroring: the application's selection is untouched.
    EXPECT_EQ(idBoutiqueStocke(), std::nullopt);
}

} // namespace
} // namespace tests
