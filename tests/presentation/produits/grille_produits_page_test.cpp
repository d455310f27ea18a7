// The products grid inside the real products page, on the real holders and services with the
// shop double: the grid after a load (the shop column with two shops only), the empty panel,
// a field change that keeps the focused cell, the selection count and Escape, Ctrl+F, and a
// product added through the holder: sorted by id, made current and scrolled to.
#include "fixture_page_produits.h"
#include "presentation/produits/produits_exemple.h"

#include "presentation/screens/produits/cellules_produits.h"
#include "presentation/screens/produits/grille_produits.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/grille/marques_cellules.h"
#include "presentation/widgets/grille/modele_grille.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/grille/vue_grille.h"
#include "presentation/widgets/hote_snackbars.h"
#include "presentation/widgets/widget_etat_vide.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>

namespace tests {
namespace {

class GrilleProduitsPageTest : public PageProduitsTest {
protected:
    // The page open on "Maison" (5), which holds the products 1, 4 and 5.
    void ouvrirMaison()
    {
        produitBoutique(4, QStringLiteral("Lampe de bureau"), 5);
        produitBoutique(5, QStringLiteral("Casserole cuivre"), 5);
        ouvrirSurCategorie(5, 3);
    }
    GrilleProduits* zone() const { return page->grilleProduits(); }
    GrilleDonnees* grille() const { return zone()->grille(); }
    QTableView* vue() const { return grille()->vuePrincipale(); }
    QList<qint64> idsAffiches() const
    {
        QList<qint64> ids;
        const int colonne = grille()->modele()->indiceColonne("id_produit");
        for (int r = 0; r < vue()->model()->rowCount(); ++r)
            ids.append(vue()->model()->index(r, colonne).data(Qt::EditRole).toLongLong());
        return ids;
    }
    void cliquerLigne(int ligne, Qt::KeyboardModifiers modificateurs = {})
    {
        QTest::mouseClick(vue()->viewport(), Qt::LeftButton, modificateurs,
                          vue()->visualRect(vue()->model()->index(ligne, 0)).center());
        QApplication::processEvents();
    }
    QString texteSnackBar() const
    {
        const QWidget* snack = HoteSnackBars::pour(page)->snackBarAffichee();
        if (!snack)
            return {};
        QStringList textes;
        for (const QLabel* l : snack->findChildren<QLabel*>())
            textes.append(l->text());
        return textes.join(' ');
    }
};

TEST_F(GrilleProduitsPageTest, LaGrilleMontreLesProduitsChargesEtLaColonneBoutiquesAvecDeuxBoutiques)
{
    ASSERT_NO_FATAL_FAILURE(ouvrirMaison());
    EXPECT_TRUE(QTest::qWaitFor([&] { return grille()->isVisible(); }, 2000));
    EXPECT_EQ(idsAffiches(), (QList<qint64>{1, 4, 5}));
    EXPECT_EQ(grille()->modele()->columnCount(), 18);
    EXPECT_EQ(grille()->colonne("boutiques"), nullptr);
    EXPECT_EQ(grille()->objectName(), "datagrid_0");
}

TEST_F(GrilleProduitsPageTest, LeBadgePourcentSuitLesMarqueursLus)
{
    attendre(env.worker->database()->executer(
        QStringLiteral("INSERT INTO ps_specific_price (id_specific_price, id_product, \"from\", \"to\") VALUES (1, 4, '', '')")));
    ASSERT_NO_FATAL_FAILURE(ouvrirMaison());
    ASSERT_TRUE(QTest::qWaitFor([&] { return zone()->cellules()->prixSpeciauxCharges(); }, 5000));
    const int colonne = grille()->modele()->indiceColonne("prix");
    const auto infobulle = [&](int ligne) { return vue()->model()->index(ligne, colonne).data(Qt::ToolTipRole).toString(); };
    // Rows 1, 4, 5: only the product with a specific price carries the badge.
    EXPECT_TRUE(infobulle(0).isEmpty());
    EXPECT_EQ(infobulle(1), traduire("produits.menu_gerer_prix_speciaux"));
    EXPECT_TRUE(infobulle(2).isEmpty());
}

TEST_F(GrilleProduitsPageTest, AvecDeuxBoutiquesLaColonneBoutiquesEstConstruite)
{
    boutiquesConnues({1, 2});
    ASSERT_NO_FATAL_FAILURE(ouvrirMaison());
    EXPECT_EQ(grille()->modele()->columnCount(), 19);
    ASSERT_NE(grille()->colonne("boutiques"), nullptr);
    EXPECT_EQ(grille()->ordreChamps().last(), "boutiques");
}

TEST_F(GrilleProduitsPageTest, UnChargementSansProduitMontreLePanneauVidePuisLaGrille)
{
    // The first showing loads no category: nothing to list.
    ouvrir();
    auto* vide = zone()->findChild<WidgetEtatVide*>("produitsVides");
    ASSERT_NE(vide, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return vide->isVisible(); }, 2000));
    EXPECT_EQ(grille(), nullptr);
    cliquer(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chargeDe(5) && grille() && grille()->isVisible(); }, 10000));
    EXPECT_FALSE(vide->isVisible());
}

TEST_F(GrilleProduitsPageTest, UnChangementDeChampGardeLaCelluleCouranteEtLeFocus)
{
    ASSERT_NO_FATAL_FAILURE(ouvrirMaison());
    const int colonne = grille()->modele()->indiceColonne("reference");
    grille()->definirCelluleCourante(1, colonne);
    vue()->setFocus();
    GrilleDonnees* avant = grille();
    // The change is applied to the holder's list in place; reading the product back then
    // publishes a loaded state with the same rows.
    blocProduits->add(ModifierProduitParChamp{.idProduit = 4, .champ = QStringLiteral("reference"), .nouvelleValeur = "LAMPE-9"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return attendre(service->lireProduitParId(4))->reference == "LAMPE-9"; }, 10000));
    blocProduits->add(RafraichirProduit{.idProduit = 4});
    ASSERT_TRUE(QTest::qWaitFor([&] { return vue()->model()->index(1, colonne).data(Qt::EditRole) == "LAMPE-9"; }, 10000));
    EXPECT_EQ(grille(), avant);
    ASSERT_TRUE(grille()->celluleCourante().has_value());
    EXPECT_EQ(*grille()->celluleCourante(), (PositionCellule{1, colonne}));
    EXPECT_TRUE(vue()->hasFocus());
}

// A few thousand products: the refresh of one product (as after its description is saved)
// announces that product's cells only, without a reset of the rows; the cells marked before
// keep their marks, and a mark given after is drawn on the right cell.
TEST_F(GrilleProduitsPageTest, UnProduitRafraichiNAnnonceQueSesCellulesEtGardeLesMarques)
{
    constexpr qint64 premier = 101;
    constexpr qint64 nombre = 2500;
    for (qint64 id = premier; id < premier + nombre; ++id)
        produitBoutique(id, QStringLiteral("Produit %1").arg(id), 5);
    ASSERT_NO_FATAL_FAILURE(ouvrir(false));
    ASSERT_TRUE(attendreChargementFini(90000));
    ASSERT_NO_FATAL_FAILURE(cliquer(5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chargeDe(5) && grille() && grille()->modele()->rowCount() >= nombre; }, 90000));
    ModeleGrille* modele = grille()->modele();
    const auto rangeeDe = [&](qint64 id) {
        for (int r = 0; r < modele->rowCount(); ++r)
            if (modele->ligne(r).value("id_produit").toLongLong() == id)
                return r;
        return -1;
    };
    const int colonnePrix = modele->indiceColonne("prix");
    const auto marque = [&](qint64 id) {
        return static_cast<MarqueCellule>(
            modele->data(modele->index(rangeeDe(id), colonnePrix), ModeleGrille::RoleMarque).toInt());
    };
    const auto clePrix = [](qint64 id) { return HelperScreen::genererCleCellule(TypeEntite::produit, id, "prix"); };
    QSet<int> rangeesAnnoncees;
    QObject::connect(modele, &QAbstractItemModel::dataChanged, page, [&](const QModelIndex& debut, const QModelIndex& fin) {
        for (int r = debut.row(); r <= fin.row(); ++r)
            rangeesAnnoncees.insert(r);
    });
    // The mark's cell is announced, at once or once the marks' index of the new rows is built.
    page->marquerCleOptimiste(clePrix(premier + 10));
    ASSERT_EQ(marque(premier + 10), MarqueCellule::enValidation);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rangeesAnnoncees.contains(rangeeDe(premier + 10)); }, 10000));
    rangeesAnnoncees.clear();

    int remises = 0;
    QObject::connect(modele, &QAbstractItemModel::modelAboutToBeReset, page, [&] { ++remises; });
    QObject::connect(modele, &QAbstractItemModel::layoutAboutToBeChanged, page, [&] { ++remises; });
    const qint64 change = premier + nombre / 2;
    Produit modifie = *attendre(service->lireProduitParId(change));
    modifie.prix = 77.5;
    attendre(workerProduits->sauvegarderProduits({modifie}, 1));
    RafraichirProduit rafraichir;
    rafraichir.idProduit = change;
    blocProduits->add(rafraichir);
    ASSERT_TRUE(QTest::qWaitFor([&] { return modele->ligne(rangeeDe(change)).value("prix").toDouble() == 77.5; }, 10000));
    patienter(std::chrono::milliseconds(200));

    EXPECT_EQ(remises, 0);
    EXPECT_EQ(rangeesAnnoncees, QSet<int>{rangeeDe(change)});
    EXPECT_EQ(grille()->modele(), modele);
    EXPECT_EQ(marque(premier + 10), MarqueCellule::enValidation);
    EXPECT_EQ(marque(change), MarqueCellule::aucune);

    rangeesAnnoncees.clear();
    page->marquerCleOptimiste(clePrix(change));
    page->marquerCleOptimiste(clePrix(premier + nombre - 1));
    EXPECT_EQ(rangeesAnnoncees, (QSet<int>{rangeeDe(change), rangeeDe(premier + nombre - 1)}));
    EXPECT_EQ(marque(change), MarqueCellule::enValidation);
    EXPECT_EQ(marque(premier + nombre - 1), MarqueCellule::enValidation);
    EXPECT_EQ(marque(premier + 10), MarqueCellule::enValidation);
    EXPECT_EQ(marque(premier + 11), MarqueCellule::aucune);
}

TEST_F(GrilleProduitsPageTest, LeNombreDeLignesSelectionneesSuitLaGrilleEtEchapLesRelache)
{
    ASSERT_NO_FATAL_FAILURE(ouvrirMaison());
    auto* supprimer = page->findChild<QToolButton*>("boutonSupprimerProduits");
    EXPECT_FALSE(supprimer->isEnabled());
    cliquerLigne(0);
    EXPECT_EQ(zone()->nombreSelections(), 1);
    EXPECT_TRUE(supprimer->isEnabled());
    cliquerLigne(2, Qt::ControlModifier);
    EXPECT_EQ(zone()->nombreSelections(), 2);
    EXPECT_EQ(zone()->cellules()->nombreSelections(), 2);
    EXPECT_EQ(supprimer->toolTip(), traduire("produits.menu_supprimer_multiple", {{"count", 2}}));

    QTest::keyClick(vue(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(zone()->nombreSelections(), 0);
    EXPECT_FALSE(supprimer->isEnabled());
}

TEST_F(GrilleProduitsPageTest, CtrlFRecreeLaGrilleSansFiltre)
{
    ASSERT_NO_FATAL_FAILURE(ouvrirMaison());
    page->activateWindow();
    grille()->modeleFiltre()->definirFiltre(grille()->modele()->indiceColonne("name"), "Lampe");
    ASSERT_TRUE(QTest::qWaitFor([&] { return vue()->model()->rowCount() == 1; }, 2000));
    QTest::keyClick(vue(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return grille() && grille()->objectName() == "datagrid_1"; }, 2000));
    EXPECT_EQ(vue()->model()->rowCount(), 3);
    EXPECT_FALSE(grille()->modeleFiltre()->aDesFiltres());
    EXPECT_TRUE(QTest::qWaitFor([&] { return texteSnackBar().contains(traduire("commun.filtres_vides")); }, 2000));
}

// What the grid shows is what its filters find, typed in the header's filter field: "10,00"
// the price shown "10,00 €" (so does "10.00"), "12.5" the one shown "12,50 €", "Neuf" the new
// products and "Non" the switched-off ones; the stored words ("new", "true") find nothing.
TEST_F(GrilleProduitsPageTest, LesFiltresCherchentCeQueLaGrilleMontre)
{
    produitBoutique(4, QStringLiteral("Lampe de bureau"), 5, {}, QStringLiteral("20.000000"));
    produitBoutique(5, QStringLiteral("Casserole cuivre"), 5, {}, QStringLiteral("12.500000"));
    boutique.modifierChamp(QStringLiteral("products"), 5, QStringLiteral("condition"), QStringLiteral("used"));
    boutique.modifierChamp(QStringLiteral("products"), 4, QStringLiteral("active"), QStringLiteral("0"));
    ASSERT_NO_FATAL_FAILURE(ouvrirSurCategorie(5, 3));
    zone()->modeleColonnes().colonnesVisibles[QStringLiteral("condition")] = true;
    zone()->reconstruire();
    ASSERT_TRUE(QTest::qWaitFor([&] { return grille() && grille()->colonne(QStringLiteral("condition")); }, 2000));
    page->activateWindow();

    struct Cas {
        const char* champ;
        const char* filtre;
        QList<qint64> ids;
    };
    const QList<Cas> cas{
        {"prix", "10,00", {1}},      {"prix", "10.00", {1}},          {"prix", "12.5", {5}},
        {"prix", "2,50", {5}},       {"prix", "20", {4}},             {"prix", "", {1, 4, 5}},
        {"condition", "Neuf", {1, 4}}, {"condition", "UTILIS", {5}},  {"condition", "new", {}},
        {"condition", "", {1, 4, 5}}, {"active", "Non", {4}},          {"active", "true", {}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.champ) + " « " + c.filtre + " »");
        const int colonne = grille()->modele()->indiceColonne(QLatin1String(c.champ));
        QTableView* v = grille()->vuePourColonne(colonne);
        v->scrollTo(v->model()->index(0, colonne));
        auto* entete = static_cast<EnteteGrille*>(v->horizontalHeader());
        QTest::mouseClick(entete->viewport(), Qt::LeftButton, {}, entete->zoneFiltre(colonne).center());
        auto* champ = qobject_cast<QLineEdit*>(QApplication::activePopupWidget());
        ASSERT_NE(champ, nullptr);
        int appliques = 0;
        const auto connexion = QObject::connect(grille()->modeleFiltre(), &ModeleFiltreGrille::filtresAppliques,
                                                [&] { ++appliques; });
        QTest::keyClick(champ, Qt::Key_A, Qt::ControlModifier);
        if (QString::fromUtf8(c.filtre).isEmpty())
            QTest::keyClick(champ, Qt::Key_Delete);
        else
            QTest::keyClicks(champ, QString::fromUtf8(c.filtre));
        EXPECT_TRUE(QTest::qWaitFor([&] { return appliques > 0; }, 2000));
        QObject::disconnect(connexion);
        QTest::keyClick(champ, Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 1000));
        QList<qint64> ids = idsAffiches();
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, c.ids);
    }
}

TEST_F(GrilleProduitsPageTest, UnProduitAjouteEstTrieParIdRenduCourantEtAmeneALaVue)
{
    for (qint64 id = 10; id < 58; ++id)
        produitBoutique(id, QStringLiteral("Produit %1").arg(id), 5);
    ouvrir();
    cliquer(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chargeDe(5) && grille() && vue()->model()->rowCount() == 49; }, 10000));
    // Sorted the other way first: the added product must come last, by id.
    grille()->trier("name", Qt::DescendingOrder);
    NouveauProduit n;
    n.nom = QStringLiteral("Zèbre en bois");
    n.prix = 12.5;
    n.idCategorieDefaut = 5;
    n.langues = QList<ProduitLangue>{ProduitLangue{.idLangue = 1, .nom = n.nom}};
    const int versionAvant = zone()->versionGrille();
    blocProduits->add(AjouterProduit{.valeurs = n});
    ASSERT_TRUE(QTest::qWaitFor([&] { return zone()->versionGrille() > versionAvant && vue()->model()->rowCount() == 50; }, 15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return grille()->celluleCourante().has_value(); }, 2000));
    const QList<qint64> ids = idsAffiches();
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    const int ligne = grille()->celluleCourante()->ligne;
    EXPECT_EQ(ligne, 49);
    EXPECT_EQ(ids.at(ligne), ids.last());
    EXPECT_GT(ids.last(), 57);
    // Scrolled to 150 ms after the grid was built.
    EXPECT_TRUE(QTest::qWaitFor([&] { return vue()->verticalScrollBar()->value() == vue()->verticalScrollBar()->maximum(); }, 2000));
    EXPECT_GT(vue()->verticalScrollBar()->maximum(), 0);
}

// A long category's list takes a while to read and to turn into rows (off the UI thread, as at
// 50,000 products): meanwhile the page shows its loading state (the progress card over an empty
// area), never the former category's rows; the grid comes back with the new category's rows.
TEST_F(GrilleProduitsPageTest, UnClicDeCategorieMontreLeChargementJamaisLesLignesDeLaPrecedente)
{
    ouvrir();
    // 6,000 products of the local store: the even ids in "Maison" (5), the odd ones in "Salon" (6).
    QList<Produit> produits;
    produits.reserve(6000);
    for (qint64 id = 1001; id <= 7000; ++id) {
        Produit p = produitExemple(id, QStringLiteral("Produit %1").arg(id), 10, 1);
        p.idCategorieDefaut = id % 2 ? 6 : 5;
        p.idCategories = {*p.idCategorieDefaut};
        p.shopIds = {1};
        produits.append(p);
    }
    attendre(workerProduits->sauvegarderProduits(produits, 1), std::chrono::minutes(1));
    // Both categories were read before: a click reads them from the local store.
    attendre(workerProduits->marquerCategoriesSynchronisees({5, 6}, ServiceProduits::optionsCompletes()));
    cliquer(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chargeDe(5) && grille() && zone()->isVisible() && vue()->model()->rowCount() >= 3000; },
                                60000));

    // What the user sees when the load of "Salon" starts, and when the grid shows again.
    struct Temoin : QObject {
        GrilleProduits* zone;
        std::optional<QList<qint64>> premiersIds;
        bool eventFilter(QObject* objet, QEvent* evenement) override
        {
            if (objet == zone && evenement->type() == QEvent::Show && !premiersIds && zone->grille()) {
                const GrilleDonnees* g = zone->grille();
                QList<qint64> ids;
                for (int r = 0; r < std::min(20, g->nombreLignes()); ++r)
                    ids.append(g->modele()->ligne(g->ligneModele(r)).value("id_produit").toLongLong());
                premiersIds = ids;
            }
            return false;
        }
    } temoin;
    temoin.zone = zone();
    zone()->installEventFilter(&temoin);
    int chargementsVus = 0;
    bool lignesSousChargement = false;
    bool carteSousChargement = true;
    blocProduits->ecouter(&temoin, [&](const ProduitsState& etat) {
        if (!std::holds_alternative<ProduitsChargement>(etat))
            return;
        ++chargementsVus;
        lignesSousChargement = lignesSousChargement || zone()->isVisible();
        carteSousChargement = carteSousChargement && page->feedback().etatActuel().estVisible;
    });
    cliquer(6);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chargeDe(6) && zone()->isVisible() && vue()->model()->rowCount() >= 3000; },
                                60000));
    EXPECT_EQ(chargementsVus, 1);
    EXPECT_FALSE(lignesSousChargement);
    EXPECT_TRUE(carteSousChargement);
    ASSERT_TRUE(temoin.premiersIds.has_value());
    ASSERT_FALSE(temoin.premiersIds->isEmpty());
    for (const qint64 id : *temoin.premiersIds)
        EXPECT_TRUE(id == 2 || id % 2 == 1) << id;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page->feedback().etatActuel().estVisible; }, 5000));
}

} // namespace
} // namespace tests
