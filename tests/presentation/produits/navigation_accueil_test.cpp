// The home screen drives the products page: a product chosen in the global search (its
// choice goes through the product navigation road) shows the products page with the product's
// category chosen and loaded; Tab from the category tree (past the pane's width handle) goes
// to the grid, before the home screen's own controls.
#include "fixture_page_produits.h"

#include "donnees/workers/sqlite/worker_categorie_sqlite.h"
#include "presentation/screens/accueil_screen.h"
#include "presentation/screens/produits/volet_categories.h"
#include "services/utils/service_import_export_serveurs.h"
#include "services/utils/service_navigation.h"
#include "services/utils/service_navigation_web.h"

namespace tests {
namespace {

class NavigationAccueilTest : public PageProduitsTest {
protected:
    void SetUp() override
    {
        PageProduitsTest::SetUp();
        // What the home screen's other parts (servers page, status bar) ask for.
        auto& localisateur = LocalisateurServices::instance();
        localisateur.enregistrerFabrique<ServeurBloc>([] { return std::make_shared<ServeurBloc>(); });
        localisateur.enregistrerSingleton<WorkerCategorieSqlite>(
            std::make_shared<WorkerCategorieSqlite>(env.worker->database(), env.debug));
        localisateur.enregistrerSingleton<ServiceNavigationWeb>(std::make_shared<ServiceNavigationWeb>(env.debug));
        localisateur.enregistrerSingleton<ServiceImportExportServeurs>(
            std::make_shared<ServiceImportExportServeurs>(env.debug, nullptr));
    }

    void TearDown() override
    {
        delete accueil;
        QApplication::processEvents();
        PageProduitsTest::TearDown();
    }

    // The home screen with the real products page, shown and active.
    void ouvrirAccueil()
    {
        blocProduits = std::make_shared<ProduitsBloc>(service);
        blocCategories = std::make_shared<CategorieBloc>(categories);
        etats = std::make_unique<EnregistreurEtats<ProduitsBloc>>(*blocProduits);
        accueil = new AccueilScreen(
            obtenirInstance<ServeurBloc>(),
            [this](SectionMenu section, QWidget* parent) -> QWidget* {
                if (section != SectionMenu::produits)
                    return new QWidget(parent);
                page = new ProduitsScreen(ProduitsScreen::Blocs{
                    .produits = blocProduits,
                    .categories = blocCategories,
                    .marques = std::make_shared<MarquesBloc>(obtenirInstance<ServiceMarques>()),
                    .fournisseurs = std::make_shared<FournisseursBloc>(obtenirInstance<ServiceFournisseurs>()),
                    .attributs = std::make_shared<AttributsBloc>(obtenirInstance<ServiceAttributs>()),
                    .caracteristiques = std::make_shared<CaracteristiquesBloc>(obtenirInstance<ServiceCaracteristiques>()),
                    .serveur = obtenirInstance<ServeurBloc>()},
                                          parent);
                return page;
            },
            std::chrono::milliseconds(50));
        accueil->resize(1400, 800);
        accueil->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(accueil));
        ASSERT_NE(page, nullptr);
        accueil->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(accueil));
    }

    AccueilScreen* accueil = nullptr;
};

TEST_F(NavigationAccueilTest, UnProduitChoisiDansLaRechercheSAfficheSurLaPageDesProduits)
{
    ASSERT_NO_FATAL_FAILURE(ouvrirAccueil());
    EXPECT_FALSE(page->pageActive());

    attendre(ServiceNavigationProduit::instance().naviguerVersProduit(3, 7));
    EXPECT_EQ(accueil->pageActuelle(), page);
    EXPECT_TRUE(page->pageActive());
    EXPECT_EQ(page->idCategorieSelectionnee(), 7);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chargeDe(7); }, 15000));
    EXPECT_EQ(ids(*charge().produits), QList<qint64>{3});
}

TEST_F(NavigationAccueilTest, TabDepuisLArbreDesCategoriesAtteintLaGrilleEnsuite)
{
    ASSERT_NO_FATAL_FAILURE(ouvrirAccueil());
    attendre(ServiceNavigationProduit::instance().naviguerVersProduit(1, 5));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return chargeDe(5) && page->grilleProduits()->grille() && page->grilleProduits()->grille()->vuePrincipale()->isVisible(); },
        15000));
    QTreeView* arbre = page->arbre()->vue();
    arbre->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(arbre->hasFocus());
    QTest::keyClick(arbre, Qt::Key_Tab);
    // The category pane's width handle, at the pane's edge, comes first; then the grid.
    ASSERT_EQ(QApplication::focusWidget(), page->volet()->poignee());
    QTest::keyClick(page->volet()->poignee(), Qt::Key_Tab);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(page->grilleProduits()->grille()->isAncestorOf(focus))
        << focus->metaObject()->className() << " " << focus->objectName().toStdString();
}

} // namespace
} // namespace tests
