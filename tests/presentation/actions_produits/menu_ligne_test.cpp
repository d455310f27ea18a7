// The row menu of the products grid on the real page: its entries by the selection, an inactive
// product's shop page, the product page opened in the browser, and the deletion of the selected
// products at the shop double.
#include "fixture_actions_produits.h"

#include "presentation/widgets/widget_etat_vide.h"

#include <QToolButton>

namespace tests {
namespace {

// Records the addresses the platform was asked to open.
class Navigateur : public QObject {
    Q_OBJECT
public:
    QList<QUrl> ouvertes;
public Q_SLOTS:
    void ouvrir(const QUrl& url) { ouvertes.append(url); }
};

class MenuLigneTest : public ActionsProduitsTest {
protected:
    // "Maison" (5) chosen: the products 1, 4 and 5; product 4 switched off in the shop.
    void ouvrirMaison()
    {
        produitBoutique(4, QStringLiteral("Lampe de bureau"), 5);
        produitBoutique(5, QStringLiteral("Casserole cuivre"), 5);
        boutique.modifierChamp(QStringLiteral("products"), 4, QStringLiteral("active"), QStringLiteral("0"));
        ouvrir();
        cliquer(5);
        ASSERT_TRUE(QTest::qWaitFor([&] { return chargeDe(5) && grille() && vue()->model()->rowCount() == 3; }, 10000));
    }
};

TEST_F(MenuLigneTest, LesEntreesSuiventLaSelectionEtUnProduitInactifNeSOuvrePasSurLaBoutique)
{
    ouvrirMaison();

    cliquerLigne(1);
    cliquerLigne(4, Qt::ControlModifier);
    cliquerLigne(5, Qt::ControlModifier);
    QMenu* menu = clicDroit(1);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(valeurs(menu), (QStringList{"modifier_prix_masse", "activer_desactiver_masse", "changer_categorie_masse", "supprimer"}));
    EXPECT_EQ(entree(menu, "supprimer")->text(), traduire("produits.menu_supprimer_multiple", {{"count", 3}}));
    QTest::keyClick(menu, Qt::Key_Escape);
    QApplication::processEvents();

    cliquerLigne(4);
    menu = clicDroit(4);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(valeurs(menu), (QStringList{"ouvrir_produit", "modifier_produit", "modifier_images", "gerer_declinaisons",
                                          "gerer_prix_speciaux", "supprimer"}));
    EXPECT_EQ(entree(menu, "supprimer")->text(), traduire("produits.supprimer_produit"));
    QAction* ouvrirProduit = entree(menu, "ouvrir_produit");
    EXPECT_FALSE(ouvrirProduit->isEnabled());
    EXPECT_EQ(ouvrirProduit->toolTip(), traduire("messages.entite_inactive_non_accessible"));
    EXPECT_TRUE(entree(menu, "modifier_produit")->isEnabled());
    QTest::keyClick(menu, Qt::Key_Escape);
}

TEST_F(MenuLigneTest, LaPageDuProduitSOuvreDansLeNavigateur)
{
    Navigateur navigateur;
    for (const char* schema : {"http", "https"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(schema), &navigateur, "ouvrir");
    ouvrirMaison();

    cliquerLigne(1);
    QMenu* menu = clicDroit(1);
    ASSERT_NE(menu, nullptr);
    choisir(menu, "ouvrir_produit");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !navigateur.ouvertes.isEmpty(); }, 5000));
    ASSERT_EQ(navigateur.ouvertes.size(), 1);
    const QString adresse = navigateur.ouvertes.constFirst().toString();
    EXPECT_TRUE(adresse.startsWith(boutique.adresse())) << adresse.toStdString();
    EXPECT_TRUE(adresse.endsWith(QStringLiteral("/index.php?id_product=1&controller=product"))) << adresse.toStdString();
    for (const char* schema : {"http", "https"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(schema));
}

TEST_F(MenuLigneTest, SupprimerTroisProduitsSelectionnesLesEnleveDeLaBoutiqueEtDeLaGrille)
{
    ouvrirMaison();
    suivreSnackBars();
    cliquerLigne(1);
    cliquerLigne(4, Qt::ControlModifier);
    cliquerLigne(5, Qt::ControlModifier);

    // The toolbar's button and the menu's entry lead to the same question.
    QMenu* menu = clicDroit(5);
    ASSERT_NE(menu, nullptr);
    choisir(menu, "supprimer");
    confirmer();

    ASSERT_TRUE(QTest::qWaitFor([&] { return requetesDe("DELETE", "/api/products").size() == 3; }, 15000));
    QStringList chemins;
    for (const RequeteRecue& q : requetesDe("DELETE", "/api/products"))
        chemins.append(q.chemin);
    EXPECT_EQ(chemins, (QStringList{"/api/products/1", "/api/products/4", "/api/products/5"}));
    // The list without them: the empty panel.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->grilleProduits()->findChild<WidgetEtatVide*>("produitsVides")->isVisible(); },
                                10000));
    EXPECT_TRUE(charge().produits->isEmpty());
    EXPECT_EQ(boutique.element(QStringLiteral("products"), 4), nullptr);
}

} // namespace
} // namespace tests

#include "menu_ligne_test.moc"
