// The home screen drives the products page: a product chosen in the global search (its
// choice goes through the product navigation road) shows the products page with the product's
// category chosen and loaded.
#include "fixture_page_produits.h"

#include "donnees/workers/sqlite/worker_categorie_sqlite.h"
#include "presentation/screens/accueil_screen.h"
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

    AccueilScreen* accueil = nullptr;
};

TEST_F(NavigationAccueilTest, UnProduitChoisiDansLaRechercheSAfficheSurLaPageDesProduits)
{
    blocProduits = std::make_shared<ProduitsBloc>(service);
    blocCategories = std::make_shared<CategorieBloc>(categories);
    etats = std::make_unique<EnregistreurEtats<ProduitsBloc>>(*blocProduits);
    accueil = new AccueilScreen(
        obtenirInstance<ServeurBloc>(),
        [this](SectionMenu section) -> QWidget* {
            if (section != SectionMenu::produits)
                return new QWidget;
            page = new ProduitsScreen(ProduitsScreen::Blocs{
                .produits = blocProduits,
                .categories = blocCategories,
                .marques = std::make_shared<MarquesBloc>(obtenirInstance<ServiceMarques>()),
                .fournisseurs = std::make_shared<FournisseursBloc>(obtenirInstance<ServiceFournisseurs>()),
                .attributs = std::make_shared<AttributsBloc>(obtenirInstance<ServiceAttributs>()),
                .caracteristiques = std::make_shared<CaracteristiquesBloc>(obtenirInstance<ServiceCaracteristiques>()),
                .serveur = obtenirInstance<ServeurBloc>()});
            return page;
        },
        std::chrono::milliseconds(50));
    accueil->resize(1400, 800);
    accueil->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(accueil));
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->pageActive());

    attendre(ServiceNavigationProduit::instance().naviguerVersProduit(3, 7));
    EXPECT_EQ(accueil->pageActuelle(), page);
    EXPECT_TRUE(page->pageActive());
    EXPECT_EQ(page->idCategorieSelectionnee(), 7);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chargeDe(7); }, 15000));
    EXPECT_EQ(ids(*charge().produits), QList<qint64>{3});
}

} // namespace
} // namespace tests
