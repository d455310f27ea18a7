// The category picker and its tree dialog, driven by clicks and keys over a real category
// state holder, the category service and the shop double (the fixture's tree, a second top
// category of smaller position).
#include "plateforme/taches.h"
#include "support/attente_condition.h"
#include "presentation/blocs/categorie_bloc.h"
#include "presentation/widgets/selecteurs/dialog_selection_categorie_arbre.h"
#include "presentation/widgets/selecteurs/selecteur_categorie.h"
#include "services/categories/fixture_categories.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace tests {
namespace {

using Dialogue = DialogSelectionCategorieArbre;

// Runs the multiple-mode opening to its end and keeps what it answered.
QCoro::Task<> ouvrirMultiple(QWidget* contexte, std::shared_ptr<CategorieBloc> bloc, QList<qint64> ids,
                             std::optional<qint64> defaut, std::shared_ptr<std::optional<std::optional<QVariantMap>>> fin)
{
    // The arguments are taken by value, so the coroutine holds its own share of the state holder
    // and of fin while it is suspended. The two levels of fin tell three outcomes apart: outer
    // empty, no answer yet; outer set and inner empty, closed without a choice; both set, the
    // validated map.
    const std::optional<QVariantMap> choix = co_await SelecteurCategorie::ouvrirDialogMultiple(contexte, bloc, ids, defaut);
    *fin = choix;
}

// Runs the picker and its tree dialog over a category state holder that loads from the shop
// double. A test opens the dialog, either by starting ouvrirMultiple detached or by a click or key
// on a picker placed in page, then fetches it with dialogue, acts on rows found by category id,
// and waits for the answer. Dialogs hang below page and share bloc, so page has to be destroyed
// before the holder and the service. Opening and loading are asynchronous, which is why the
// helpers wait before they return.
class SelecteurCategorieTest : public CategoriesServiceTest {
protected:
    void SetUp() override
    {
        CategoriesServiceTest::SetUp();
        connecter(MethodeOperation::api);
        // The tree has to exist in the double before category 2 can be changed and category 3
        // added beside it.
        arbreDouble();
        // A second top category, before the home one.
        boutique.modifierChamp(QStringLiteral("categories"), 2, QStringLiteral("position"), 4);
        // Category 3 has the same parent level as the home category 2 but position 0 against 4, so
        // it must come first among the top rows although its id is larger.
        boutique.ajouterElement(QStringLiteral("categories"),
                                Ligne{{"id", 3}, {"id_parent", 1}, {"level_depth", 1}, {"active", "1"}, {"position", 0},
                                      {"is_root_category", "0"}, {"id_shop_default", 1},
                                      {"name", languesDouble({{1, "Promotions"}, {2, "Sales"}})},
                                      {"link_rewrite", languesDouble({{1, "promotions"}, {2, "sales"}})}});
        bloc = std::make_shared<CategorieBloc>(service);
        page = std::make_unique<QWidget>();
        page->resize(500, 300);
        new QVBoxLayout(page.get());
        page->show();
    }

    // The widgets go first because they use the state holder. The events are then run so that what
    // their destruction queued is done before bloc and, last, the service are released.
    void TearDown() override
    {
        page.reset();
        QApplication::processEvents();
        bloc.reset();
        CategoriesServiceTest::TearDown();
    }

    // A new holder has nothing loaded. Tests that skip this call leave the loading to the dialog.
    void charger()
    {
        bloc->add(ChargerCategories{});
        ASSERT_TRUE(QTest::qWaitFor([&] { return etatCategoriesCharge(bloc->etat()) != nullptr; }, 10000));
    }

    // The open dialog once its tree is drawn and expanded.
    Dialogue* dialogue(QWidget* dans = nullptr)
    {
        QWidget* parent = dans ? dans : page.get();
        Dialogue* d = nullptr;
        // The condition also assigns d, so the dialog found last is kept after the wait. When none
        // appears d stays null, and the callers check for that.
        tests::attendreAuPlus([&] { return (d = parent->findChild<Dialogue*>()) && d->isVisible(); }, 5000);
        if (d)
            tests::attendreAuPlus([&] { return !d->enChargement() && d->modele()->rowCount() > 0; }, 10000);
        // A pause for the expansion and layout to settle, since clicks are aimed at the rows'
        // drawn positions.
        QTest::qWait(200);
        return d;
    }

    // Searches from the first top row down through all levels and stops at the first hit. An id
    // that is not in the tree gives an invalid index, which the exclusion test relies on. Column 0
    // carries the tick and column 1 the default mark.
    static QModelIndex index(Dialogue* d, qint64 id, int colonne = 0)
    {
        const QModelIndexList trouves = d->modele()->match(d->modele()->index(0, 0), Dialogue::roleId, id, 1,
                                                           Qt::MatchExactly | Qt::MatchRecursive);
        return trouves.isEmpty() ? QModelIndex() : trouves.first().siblingAtColumn(colonne);
    }

    static void cliquer(Dialogue* d, qint64 id, int colonne = 0)
    {
        const QModelIndex i = index(d, id, colonne);
        ASSERT_TRUE(i.isValid()) << id;
        // A row outside the visible part has a rectangle outside the viewport, and the click would
        // miss it.
        d->arbre()->scrollTo(i);
        QTest::mouseClick(d->arbre()->viewport(), Qt::LeftButton, {}, d->arbre()->visualRect(i).center());
    }

    // A missing key gives an empty list and not an error.
    static QList<qint64> idsDe(const QVariantMap& resultat)
    {
        return resultat.value(Dialogue::cleIds).value<QList<qint64>>();
    }

    std::shared_ptr<CategorieBloc> bloc;
    std::unique_ptr<QWidget> page;
};

TEST_F(SelecteurCategorieTest, PlusieursSansDefautPrennentLePremierEtDecocherLeDefautLeDeplace)
{
    charger();
    auto fin = std::make_shared<std::optional<std::optional<QVariantMap>>>();
    // No default is given with 5 and 7 ticked, so the first of the list, 5, must come back as the
    // default.
    demarrerDetache(ouvrirMultiple(page.get(), bloc, {5, 7}, std::nullopt, fin));
    Dialogue* d = dialogue();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->size(), QSize(Dialogue::largeur, Dialogue::hauteur));
    QTest::keyClick(d->arbre(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fin->has_value(); }, 5000));
    ASSERT_TRUE(fin->value());
    EXPECT_EQ(idsDe(*fin->value()), (QList<qint64>{5, 7}));
    EXPECT_EQ(fin->value()->value(Dialogue::cleDefaut).toLongLong(), 5);

    // With the default 5: unticking 5 makes 7 the default; unticking 7 leaves none, and
    // nothing ticked cannot be validated.
    fin->reset();
    demarrerDetache(ouvrirMultiple(page.get(), bloc, {5, 7}, 5, fin));
    d = dialogue();
    ASSERT_NE(d, nullptr);
    // A click on a ticked row unticks it. As 5 was also the default, the role passes to 7, the one
    // still ticked.
    cliquer(d, 5);
    EXPECT_EQ(d->idsSelectionnees(), (QList<qint64>{7}));
    EXPECT_EQ(d->idCategorieDefaut(), 7);
    EXPECT_EQ(index(d, 5).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    cliquer(d, 7);
    EXPECT_FALSE(d->idCategorieDefaut());
    QPushButton* valider = d->findChild<QPushButton*>(QStringLiteral("boutonValider"));
    EXPECT_FALSE(valider->isEnabled());
    // Return validates in the first half of this test, but with nothing ticked it must leave the
    // dialog open and the answer unset.
    QTest::keyClick(d->arbre(), Qt::Key_Return);
    QTest::qWait(100);
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(fin->has_value());

    // The mark of an unticked row does nothing; ticking with no default makes the default;
    // ticking another keeps it; the mark of a ticked row moves it. By keyboard too.
    cliquer(d, 8, 1);
    // Column 1 is the default mark: clicking it on an unticked row neither ticks the row nor makes
    // it the default.
    EXPECT_TRUE(d->idsSelectionnees().isEmpty());
    cliquer(d, 6);
    // 6 was ticked while there was no default and so became it. Ticking 8 afterwards does not take
    // that role away.
    cliquer(d, 8);
    EXPECT_EQ(d->idCategorieDefaut(), 6);
    d->arbre()->setCurrentIndex(index(d, 7));
    QTest::keyClick(d->arbre(), Qt::Key_Space);
    // Space ticked row 7, and Ctrl+Space then makes it the default, as a click on its mark would.
    QTest::keyClick(d->arbre(), Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(d->idCategorieDefaut(), 7);
    cliquer(d, 8, 1);
    EXPECT_EQ(d->idCategorieDefaut(), 8);
    EXPECT_TRUE(valider->isEnabled());
    QTest::mouseClick(valider, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fin->has_value(); }, 5000));
    // The ids come back in the order they were ticked, 6, 8, 7, neither sorted nor in tree order.
    // The default 8 is given apart and does not move to the front.
    EXPECT_EQ(idsDe(*fin->value()), (QList<qint64>{6, 8, 7}));
    EXPECT_EQ(fin->value()->value(Dialogue::cleDefaut).toLongLong(), 8);
}

TEST_F(SelecteurCategorieTest, UnChoixSimpleOuvreSurLaRacineDePlusPetitePositionEtSansLesExclues)
{
    // The outer optional tells whether the callback ran, the inner one which category it gave.
    std::optional<std::optional<qint64>> recu;
    auto* champ = new SelecteurCategorie({.bloc = bloc,
                                          .onChanged = [&recu](std::optional<qint64> id) { recu = id; },
                                          .idsExclus = QList<qint64>{5},
                                          .label = QStringLiteral("Parent"),
                                          .requis = true});
    page->layout()->addWidget(champ);
    EXPECT_EQ(champ->texteSelection(), traduire("commun.placeholder_categorie"));

    // The holder had nothing loaded: the dialog asks for it.
    QTest::mouseClick(champ->boite(), Qt::LeftButton);
    Dialogue* d = dialogue();
    ASSERT_NE(d, nullptr);
    // With no selection the dialog starts on category 3, whose position 0 comes before the 4 of
    // category 2.
    EXPECT_EQ(d->categorieSelectionnee(), 3);
    EXPECT_EQ(d->modele()->rowCount(), 2);
    EXPECT_EQ(d->modele()->index(0, 0).data(Dialogue::roleId).toLongLong(), 3);
    // 5 is excluded with its subtree.
    for (const qint64 id : {5, 6, 8})
        EXPECT_FALSE(index(d, id).isValid()) << id;
    // 7 is not below the excluded 5, so it stays.
    EXPECT_TRUE(index(d, 7).isValid());
    QTest::keyClick(d->arbre(), Qt::Key_Enter);
    ASSERT_TRUE(QTest::qWaitFor([&] { return recu.has_value(); }, 5000));
    EXPECT_EQ(*recu, 3);
    EXPECT_EQ(champ->texteSelection(), "Promotions");

    // Down the tree by keyboard, then Enter: the row in focus; a click: that row at once.
    recu.reset();
    champ->boite()->setFocus();
    QTest::keyClick(champ->boite(), Qt::Key_Space);
    d = dialogue();
    ASSERT_NE(d, nullptr);
    // Category 3 has no children in the double, so the row below it is the other top category, 2.
    // Moving the current row moves the selection with it.
    QTest::keyClick(d->arbre(), Qt::Key_Down);
    EXPECT_EQ(d->categorieSelectionnee(), 2);
    QTest::keyClick(d->arbre(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return recu.has_value(); }, 5000));
    EXPECT_EQ(*recu, 2);
    // Without this the next wait would end at once on the previous answer.
    recu.reset();
    QTest::mouseClick(champ->boite(), Qt::LeftButton);
    d = dialogue();
    ASSERT_NE(d, nullptr);
    // In single mode a click on a row answers immediately, with no validation step.
    cliquer(d, 7);
    ASSERT_TRUE(QTest::qWaitFor([&] { return recu.has_value(); }, 5000));
    EXPECT_EQ(*recu, 7);
    EXPECT_EQ(champ->texteSelection(), "Cuisine");
}

TEST_F(SelecteurCategorieTest, UnRechargementGardeLesCochesLeNoeudCourantEtLeFocus)
{
    charger();
    auto fin = std::make_shared<std::optional<std::optional<QVariantMap>>>();
    demarrerDetache(ouvrirMultiple(page.get(), bloc, {7}, std::nullopt, fin));
    Dialogue* d = dialogue();
    ASSERT_NE(d, nullptr);
    // A widget has keyboard focus only in an active window, and the focus is checked again after
    // the reload.
    d->activateWindow();
    d->arbre()->setFocus();
    d->arbre()->setCurrentIndex(index(d, 6));
    QTest::keyClick(d->arbre(), Qt::Key_Space);
    ASSERT_EQ(d->idsSelectionnees(), (QList<qint64>{7, 6}));

    // Kept to check that the reload refills the same model instead of putting another in its
    // place.
    const QAbstractItemModel* modele = d->modele();
    const QSignalSpy remis(modele, &QAbstractItemModel::modelReset);
    bloc->add(ChargerCategories{.forcerSynchronisation = true});
    // The reset marks the moment the new data reached the dialog. Checking earlier would only see
    // the state from before the reload.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !remis.isEmpty(); }, 10000));
    QTest::qWait(200);
    EXPECT_EQ(d->modele(), modele);
    // A model reset makes the old indexes invalid, so the current row has to be found again by its
    // category id.
    EXPECT_EQ(d->arbre()->currentIndex().data(Dialogue::roleId).toLongLong(), 6);
    EXPECT_TRUE(d->arbre()->hasFocus());
    EXPECT_EQ(d->idsSelectionnees(), (QList<qint64>{7, 6}));
    EXPECT_EQ(index(d, 6).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // A tree view forgets its expanded rows on a reset, so they have to be expanded again; 5 is
    // the parent that makes 6 visible.
    EXPECT_TRUE(d->arbre()->isExpanded(index(d, 5)));
    d->reject();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fin->has_value(); }, 5000));
    // Closed without validating: the opening has ended, but with no map.
    EXPECT_FALSE(fin->value());
}

TEST_F(SelecteurCategorieTest, EchapFermeLeSelecteurPasLaFenetreQuiLePorte)
{
    charger();
    auto* editeur = new QDialog(page.get());
    auto* colonne = new QVBoxLayout(editeur);
    bool appele = false;
    auto* champ = new SelecteurCategorie({.bloc = bloc,
                                          .idsSelectionnees = QList<qint64>{5, 7, 8},
                                          .idCategorieDefaut = 7,
                                          .onChangedMultiple = [&appele](QList<qint64>, qint64) { appele = true; },
                                          .largeur = 350,
                                          .multiple = true});
    colonne->addWidget(champ);
    // open() returns at once, so the test can go on driving the window; exec() would block here.
    editeur->open();
    QTest::qWait(50);
    // The default category 7 gives the name, and the other two of {5, 7, 8} are counted as "+2".
    EXPECT_EQ(champ->texteSelection(), "Cuisine (+2)");
    EXPECT_EQ(champ->boite()->width(), 350);

    QTest::mouseClick(champ->boite(), Qt::LeftButton);
    // The picker sits in the editor window, so its dialog is looked for below that window and not
    // only below page.
    Dialogue* d = dialogue(editeur);
    ASSERT_NE(d, nullptr);
    QTest::keyClick(d->arbre(), Qt::Key_Escape);
    QTest::qWait(100);
    // The dialog may already be deleted or just hidden after Escape; both count as closed.
    EXPECT_FALSE(editeur->findChild<Dialogue*>() && editeur->findChild<Dialogue*>()->isVisible());
    EXPECT_TRUE(editeur->isVisible());
    // Escape reports nothing, and the field keeps the text it had.
    EXPECT_FALSE(appele);
    EXPECT_EQ(champ->texteSelection(), "Cuisine (+2)");
}

TEST_F(SelecteurCategorieTest, DesLiensEnBoucleDonnentUnArbreFini)
{
    // The home category under its own child: every category shows once.
    boutique.modifierChamp(QStringLiteral("categories"), 2, QStringLiteral("id_parent"), 7);
    // Loaded after the change, so the tree is built from links that loop: 2 is below 7 and 7 is
    // below 2. Neither can be reached from a parent outside the loop.
    charger();
    auto fin = std::make_shared<std::optional<std::optional<QVariantMap>>>();
    demarrerDetache(ouvrirMultiple(page.get(), bloc, {}, std::nullopt, fin));
    Dialogue* d = dialogue();
    ASSERT_NE(d, nullptr);
    for (const qint64 id : {2, 5, 6, 7, 8}) {
        // The hit limit of -1 asks for all matches, so a category drawn twice gives 2 and a lost
        // one gives 0.
        const QModelIndexList lignes =
            d->modele()->match(d->modele()->index(0, 0), Dialogue::roleId, id, -1, Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_EQ(lignes.size(), 1) << id;
    }
    // The loop is cut below 7: following the link once more would place 2 there again, and so on
    // without end.
    EXPECT_FALSE(d->modele()->index(0, 0, index(d, 7)).isValid());
    d->reject();
}

// The tree dialog gone with the window that carries it (the program ending): the opening answers
// nothing once the window is gone, and no longer holds the state holder.
TEST_F(SelecteurCategorieTest, DetruitAvecSaFenetreLeDialogueNeRepondRien)
{
    charger();
    auto fin = std::make_shared<std::optional<std::optional<QVariantMap>>>();
    demarrerDetache(ouvrirMultiple(page.get(), bloc, {5}, std::nullopt, fin));
    ASSERT_NE(dialogue(), nullptr);
    // Destroying the window destroys the dialog below it while the opening is still suspended,
    // waiting for its answer.
    page.reset();
    // One delivery of the posted events must be enough for the opening to end, as no further event
    // loop turn can be counted on.
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(fin->has_value());
    EXPECT_FALSE(fin->value());
    // Only the test's own reference is left. A coroutine that stayed suspended would still hold
    // the copy it took as an argument.
    EXPECT_EQ(bloc.use_count(), 1);
}

TEST_F(SelecteurCategorieTest, UnIdInconnuSeMontreParSonNumero)
{
    // The categories are loaded first, so 99 is missing from a known list and not merely waiting
    // for one.
    charger();
    auto* champ = new SelecteurCategorie({.bloc = bloc, .categorieSelectionnee = 99});
    page->layout()->addWidget(champ);
    EXPECT_EQ(champ->texteSelection(), "ID: 99");
}

} // namespace
} // namespace tests
