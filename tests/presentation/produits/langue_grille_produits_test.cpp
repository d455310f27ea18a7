// The products grid of the real products page after a change of the interface language: its
// column titles and the choices' search hint read in the new language, on the same grid.
#include "fixture_page_produits.h"

#include "presentation/screens/produits/grille_produits.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/grille/modele_grille.h"

#include <QHeaderView>

namespace tests {
namespace {

class LangueGrilleProduitsTest : public PageProduitsTest {
protected:
    void TearDown() override
    {
        Traductions::instance().changerLangue(QStringLiteral("fr"));
        PageProduitsTest::TearDown();
    }
    GrilleDonnees* grille() const { return page->grilleProduits()->grille(); }
    // The title the header of the main view shows for that field.
    QString titre(const QString& champ) const
    {
        const int indice = grille()->modele()->indiceColonne(champ);
        return grille()->vuePrincipale()->horizontalHeader()->model()->headerData(indice, Qt::Horizontal).toString();
    }
};

TEST_F(LangueGrilleProduitsTest, LesTitresEtLesChoixSuiventLaLangueDeLInterface)
{
    ASSERT_NO_FATAL_FAILURE(ouvrirMaison());
    const GrilleDonnees* avant = grille();
    EXPECT_EQ(titre("prix"), QStringLiteral("Prix HT"));
    struct Cas {
        QString langue, nom, prix, recherche;
    };
    for (const Cas& cas : {Cas{"en", "Name", "Price (tax excl.)", "Search…"},
                           Cas{"es", "Nombre", "Precio sin IVA", "Buscar…"},
                           Cas{"fr", "Nom", "Prix HT", "Rechercher…"}}) {
        Traductions::instance().changerLangue(cas.langue);
        QApplication::processEvents();
        EXPECT_EQ(titre("name"), cas.nom) << cas.langue.toStdString();
        EXPECT_EQ(titre("prix"), cas.prix) << cas.langue.toStdString();
        EXPECT_EQ(grille()->colonne("marque")->indiceRecherche, cas.recherche) << cas.langue.toStdString();
    }
    // The same grid: rows, sort and filters were not rebuilt.
    EXPECT_EQ(grille(), avant);
}

} // namespace
} // namespace tests
