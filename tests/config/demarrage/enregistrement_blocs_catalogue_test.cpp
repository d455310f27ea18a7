// The catalogue state holders in the locator: the category holder built anew for each page
// that asks, the brand, supplier, attribute and feature holders shared by every page.
#include "config/injection_dependances.h"
#include "donnees/workers/sqlite/worker_sqlite.h"
#include "plateforme/localisateur_services.h"
#include "presentation/blocs/attributs_bloc.h"
#include "presentation/blocs/caracteristiques_bloc.h"
#include "presentation/blocs/categorie_bloc.h"
#include "presentation/blocs/fournisseurs_bloc.h"
#include "presentation/blocs/marques_bloc.h"
#include "support/attente.h"

#include <gtest/gtest.h>

namespace {

// Takes each test through the whole start-up sequence, in the one order that works: the
// registrations first, since the database worker comes out of the locator, then the opening of the
// database, then initialiserServices(), which fails while the database is closed.
class EnregistrementBlocsCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The locator is one object for the whole process, so whatever an earlier test registered
        // goes before anything is registered again.
        LocalisateurServices::instance().reinitialiser();
        tests::attendre(configurerInjectionDependances());
        tests::attendre(obtenirInstance<WorkerSqlite>()->initialiserBaseSQLite());
        tests::attendre(initialiserServices());
    }
    void TearDown() override { LocalisateurServices::instance().reinitialiser(); }
};

TEST_F(EnregistrementBlocsCatalogueTest, UnArbreParPageUneListePartageePourLesAutres)
{
    // Both pointers are held together, so two different addresses can only mean two live objects.
    const auto categoriesPage = obtenirInstance<CategorieBloc>();
    const auto categoriesProduits = obtenirInstance<CategorieBloc>();
    ASSERT_NE(categoriesPage, nullptr);
    EXPECT_NE(categoriesPage, categoriesProduits);
    EXPECT_TRUE(std::holds_alternative<CategorieInitial>(categoriesPage->etat()));

    EXPECT_EQ(obtenirInstance<MarquesBloc>(), obtenirInstance<MarquesBloc>());
    EXPECT_EQ(obtenirInstance<FournisseursBloc>(), obtenirInstance<FournisseursBloc>());
    EXPECT_EQ(obtenirInstance<AttributsBloc>(), obtenirInstance<AttributsBloc>());
    EXPECT_EQ(obtenirInstance<CaracteristiquesBloc>(), obtenirInstance<CaracteristiquesBloc>());
    // Asking for a shared holder starts no load by itself: it is still in its initial state after
    // the lookups above.
    EXPECT_TRUE(std::holds_alternative<MarquesInitial>(obtenirInstance<MarquesBloc>()->etat()));
}

} // namespace
