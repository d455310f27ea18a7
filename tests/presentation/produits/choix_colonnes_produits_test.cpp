// The choices of the products grid's select columns follow their lists on the real page: a
// brand added at the shop and loaded by the brand holder is offered by the brand cell's list,
// and the tax groups are read when a view shows the tax column after the page was shown.
#include "fixture_page_produits.h"

#include "donnees/workers/sqlite/worker_taxe_sqlite.h"
#include "entites/groupe_taxes.h"
#include "presentation/blocs/marques_bloc.h"
#include "presentation/screens/produits/grille_produits.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/grille/modele_grille.h"

#include <QComboBox>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

namespace tests {
namespace {

class ChoixColonnesProduitsTest : public PageProduitsTest {
protected:
    GrilleDonnees* grille() const { return page->grilleProduits()->grille(); }

    QStringList libelles(const QString& champ) const
    {
        QStringList textes;
        if (const ColonneGrille* colonne = grille()->colonne(champ)) {
            for (const ChoixColonne& choix : colonne->choix)
                textes.append(choix.libelle);
        }
        return textes;
    }

    // Opens the views menu with the keyboard and takes its entry `indice` with Down and Enter.
    void choisirVue(int indice)
    {
        auto* bouton = page->findChild<QToolButton*>("boutonVuesColonnes");
        ASSERT_TRUE(bouton->isEnabled());
        bool choisi = false;
        QTimer::singleShot(100, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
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
};

TEST_F(ChoixColonnesProduitsTest, UneMarqueAjouteeEstProposeeParLaCelluleMarque)
{
    boutique.ajouterElement(QStringLiteral("manufacturers"),
                            Ligne{{"id", 1}, {"name", "Atelier Nord"}, {"active", "1"}});
    ASSERT_NO_FATAL_FAILURE(ouvrirMaison());
    ASSERT_TRUE(QTest::qWaitFor([&] { return libelles("marque").contains("Atelier Nord"); }, 5000)) << libelles("marque").join('|').toStdString();
    const GrilleDonnees* avant = grille();

    // Another page adds a brand: the shared brand holder loads the new list.
    boutique.ajouterElement(QStringLiteral("manufacturers"),
                            Ligne{{"id", 2}, {"name", "Maison Sud"}, {"active", "1"}});
    page->blocs().marques->add(ChargerMarques{.forcerSynchronisation = true});
    ASSERT_TRUE(QTest::qWaitFor([&] { return libelles("marque").contains("Maison Sud"); }, 5000)) << libelles("marque").join('|').toStdString();
    EXPECT_EQ(grille(), avant);

    // The cell's list, opened with Enter, offers it.
    const int c = grille()->modele()->indiceColonne("marque");
    QTableView* v = grille()->vuePourColonne(c);
    const QModelIndex index = v->model()->index(0, c);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(index).center());
    QTest::keyClick(v, Qt::Key_Return);
    auto* liste = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_NE(liste, nullptr);
    EXPECT_GE(liste->findText("Maison Sud"), 0);
    QTest::keyClick(liste, Qt::Key_Escape);
}

TEST_F(ChoixColonnesProduitsTest, LesGroupesDeTaxesSontLusQuandUneVueMontreLaColonneTaxe)
{
    GroupeTaxes groupe;
    groupe.id = 1;
    groupe.nom = QStringLiteral("FR 20");
    groupe.active = true;
    groupe.taux = 20.0;
    groupe.dateAdd = DateHeure::local(2025, 1, 1);
    attendre(WorkerTaxeSqlite(env.worker->database()).synchroniserGroupesTaxes({groupe}));
    attendre(env.configuration->forcerRechargementGroupesTaxes());
    ASSERT_NO_FATAL_FAILURE(ouvrirMaison());
    ASSERT_EQ(grille()->colonne("tax"), nullptr);

    ASSERT_NO_FATAL_FAILURE(choisirVue(3)); // "prix_poids", which shows the tax groups
    ASSERT_TRUE(QTest::qWaitFor([&] { return grille() && grille()->colonne("tax"); }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return libelles("tax").contains("FR 20 (20%)"); }, 5000))
        << libelles("tax").join('|').toStdString();
}

} // namespace
} // namespace tests
