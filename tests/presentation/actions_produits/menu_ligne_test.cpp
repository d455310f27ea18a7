// The row menu of the products grid on the real page: its entries by the selection, an inactive
// product's shop page, the product and combination pages opened in the browser, the product
// editor's changes, and the deletion of the selected products at the shop double.
#include "fixture_actions_produits.h"

#include "presentation/screens/produits/dialog_ajout_produit.h"
#include "presentation/widgets/selecteurs/selecteur_taxe.h"
#include "presentation/widgets/widget_etat_vide.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

namespace tests {
namespace {

// Records the addresses the platform was asked to open.
class Navigateur : public QObject {
    Q_OBJECT
public:
    // Grows over a whole test and is not emptied between cases, so a check compares its size
    // before and after a click instead of expecting a fixed count.
    QList<QUrl> ouvertes;
public Q_SLOTS:
    // Must stay a slot with this exact name and a single QUrl argument: QDesktopServices finds it
    // at run time from the string "ouvrir" given to setUrlHandler, so a rename here would still
    // compile but no address would arrive.
    void ouvrir(const QUrl& url) { ouvertes.append(url); }
};

// Each test starts from ouvrirMaison, then works through clicks, keys and the row menu, and checks
// what the shop double holds or received.
class MenuLigneTest : public ActionsProduitsTest {
protected:
    // "Maison" (5) chosen: the products 1, 4 and 5; product 4 switched off in the shop.
    void ouvrirMaison(int lignes = 3)
    {
        // The shop's data comes first: the page reads it when it opens and when the category is
        // clicked, so a product added later would be missing from the grid. Product 1 is not
        // created here and has to be in the double already.
        produitBoutique(4, QStringLiteral("Lampe de bureau"), 5);
        produitBoutique(5, QStringLiteral("Casserole cuivre"), 5);
        boutique.modifierChamp(QStringLiteral("products"), 4, QStringLiteral("active"), QStringLiteral("0"));
        ouvrir();
        cliquer(5);
        // Waits for the category's load, the grid and the row count together, since a grid can
        // exist before its rows do. The default 3 stands for 1, 4 and 5; a test that adds a
        // product to the category passes its own count, as with 4 below. ASSERT_TRUE compiles only
        // in a function returning void.
        ASSERT_TRUE(QTest::qWaitFor([&] { return chargeDe(5) && grille() && vue()->model()->rowCount() == lignes; }, 10000));
    }
};

TEST_F(MenuLigneTest, LesEntreesSuiventLaSelectionEtUnProduitInactifNeSOuvrePasSurLaBoutique)
{
    ouvrirMaison();

    // The plain click starts a new selection and the two Ctrl clicks add to it, which leaves three
    // rows selected before the right click on one of them.
    cliquerLigne(1);
    cliquerLigne(4, Qt::ControlModifier);
    cliquerLigne(5, Qt::ControlModifier);
    QMenu* menu = clicDroit(1);
    ASSERT_NE(menu, nullptr);
    // The lists are compared in order, so moving an entry in the menu fails here as much as adding
    // or removing one.
    EXPECT_EQ(valeursMenu(menu), (QStringList{"modifier_prix_masse", "activer_desactiver_masse", "changer_categorie_masse", "supprimer"}));
    EXPECT_EQ(entreeMenu(menu, "supprimer")->text(), traduire("produits.menu_supprimer_multiple", {{"count", 3}}));
    QTest::keyClick(menu, Qt::Key_Escape);
    QApplication::processEvents();

    // Without Ctrl the click replaces the three rows by product 4 alone, and the menu changes from
    // the bulk entries to those of a single product.
    cliquerLigne(4);
    menu = clicDroit(4);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(valeursMenu(menu), (QStringList{"ouvrir_produit", "modifier_produit", "modifier_images", "gerer_declinaisons",
                                          "gerer_prix_speciaux", "supprimer"}));
    EXPECT_EQ(entreeMenu(menu, "supprimer")->text(), traduire("produits.supprimer_produit"));
    // For the inactive product the entry stays in the menu but is disabled, and its tooltip gives
    // the reason; editing remains possible.
    QAction* ouvrirProduit = entreeMenu(menu, "ouvrir_produit");
    EXPECT_FALSE(ouvrirProduit->isEnabled());
    EXPECT_EQ(ouvrirProduit->toolTip(), traduire("messages.entite_inactive_non_accessible"));
    EXPECT_TRUE(entreeMenu(menu, "modifier_produit")->isEnabled());
    QTest::keyClick(menu, Qt::Key_Escape);
}

TEST_F(MenuLigneTest, LaPageDuProduitOuDeSaDeclinaisonSOuvreDansLeNavigateur)
{
    Navigateur navigateur;
    // Handlers are registered per scheme and for the whole process. Both schemes are taken so that
    // no real browser opens whichever one the address uses, and both are released at the end of
    // the test.
    for (const char* schema : {"http", "https"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(schema), &navigateur, "ouvrir");
    // "Bol" (6) and its combination 11.
    produitBoutique(6, QStringLiteral("Bol"), 5, {}, QStringLiteral("100.000000"), {11});
    // The id 11 has to match the one listed in product 6 above, and id_product points back to 6.
    boutique.ajouterElement(QStringLiteral("combinations"),
                            Ligne{{"id", 11}, {"id_product", 6}, {"reference", "D-11"}, {"price", "10.000000"},
                                  {"minimal_quantity", 1}, {"default_on", "1"},
                                  {"associations", QVariant::fromValue(Ligne{{"product_option_values", QVariantList{}}})}});
    ouvrirMaison(4);

    // A declinaison of 0 means the product's own row. Only the end of the address is written here,
    // because its start is the double's address, known at run time.
    struct Cas {
        const char* nom;
        qint64 produit;
        qint64 declinaison;
        const char* fin;
    };
    // The order counts: the product case runs in the initial display mode, then the second case
    // switches the grid to combination rows and nothing switches it back.
    const QList<Cas> cas{{"produit", 1, 0, "/index.php?id_product=1&controller=product"},
                         {"déclinaison", 6, 11, "/index.php?id_product=6&controller=product&id_product_attribute=11"}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        if (c.declinaison != 0) {
            // The rows of the combinations.
            auto* mode = page->findChild<QComboBox*>(QStringLiteral("selecteurModeAffichage"));
            mode->setFocus();
            QTest::keyClick(mode, Qt::Key_Down);
            ASSERT_TRUE(QTest::qWaitFor([&] { return ligne(c.produit, c.declinaison) >= 0; }, 5000));
        }
        const qsizetype avant = navigateur.ouvertes.size();
        cliquerLigne(c.produit, {}, c.declinaison);
        QMenu* menu = clicDroit(c.produit, c.declinaison);
        ASSERT_NE(menu, nullptr);
        choisirDansMenu(menu, "ouvrir_produit");
        ASSERT_TRUE(QTest::qWaitFor([&] { return navigateur.ouvertes.size() > avant; }, 5000));
        // The wait ends as soon as the list has grown; this line then rejects a click that opened
        // two pages. The sizes go from 0 to 1, then from 1 to 2.
        ASSERT_EQ(navigateur.ouvertes.size(), avant + 1);
        const QString adresse = navigateur.ouvertes.constLast().toString();
        EXPECT_TRUE(adresse.startsWith(boutique.adresse())) << adresse.toStdString();
        EXPECT_TRUE(adresse.endsWith(QString::fromUtf8(c.fin))) << adresse.toStdString();
    }
    for (const char* schema : {"http", "https"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(schema));
}

TEST_F(MenuLigneTest, LEditeurDuProduitNEnvoieQueCeQuiAChange)
{
    boutique.ajouterElement(QStringLiteral("stock_availables"),
                            Ligne{{"id", 31}, {"id_product", 1}, {"id_product_attribute", 0}, {"id_shop", 1},
                                  {"id_shop_group", 0}, {"quantity", 5}, {"depends_on_stock", "0"}, {"out_of_stock", 2}});
    cacherLangues();
    ouvrirMaison();
    suivreSnackBars();
    // Returns null when the menu or the dialog did not appear, and the caller asserts on it, as
    // ASSERT macros cannot be used in a lambda that returns a value. The wait for the language and
    // the taxes keeps the test from saving a form that is still filling.
    const auto ouvrirEditeur = [this]() -> DialogAjoutProduit* {
        cliquerLigne(1);
        QMenu* menu = clicDroit(1);
        EXPECT_NE(menu, nullptr);
        if (!menu)
            return nullptr;
        choisirDansMenu(menu, "modifier_produit");
        auto* editeur = dialogue<DialogAjoutProduit>();
        if (editeur)
            EXPECT_TRUE(QTest::qWaitFor([&] { return editeur->idLangueActive().has_value() && !editeur->selecteurTaxe()->enChargement(); },
                                        10000));
        return editeur;
    };
    const auto ecritures = [this] {
        return requetesDe("PUT", "/api/products").size() + requetesDe("PUT", "/api/stock_availables").size()
               + requetesDe("PATCH", "/api/products").size();
    };

    // Nothing touched: nothing sent, the save still said.
    DialogAjoutProduit* editeur = ouvrirEditeur();
    ASSERT_NE(editeur, nullptr);
    auto* quantite = editeur->findChild<QLineEdit*>(QStringLiteral("quantite"));
    ASSERT_NE(quantite, nullptr);
    EXPECT_EQ(quantite->text(), QStringLiteral("5"));
    QTest::mouseClick(editeur->findChild<QPushButton*>(QStringLiteral("validerDialog")), Qt::LeftButton);
    ASSERT_TRUE(snackBarVue(traduire("messages.produit_modifie")));
    // The absence of a request cannot be waited for, so a late write gets 300 ms to show up before
    // the counts are read.
    patienter(std::chrono::milliseconds(300));
    EXPECT_TRUE(journal().isEmpty());
    EXPECT_EQ(ecritures(), 0);

    // The quantity 5 becomes 7 at the shop, and only the quantity.
    textesSnackBars.clear();
    editeur = ouvrirEditeur();
    ASSERT_NE(editeur, nullptr);
    quantite = editeur->findChild<QLineEdit*>(QStringLiteral("quantite"));
    quantite->setFocus();
    // The typed 7 has to replace the 5, not join it as 57 or 75.
    quantite->selectAll();
    QTest::keyClicks(quantite, QStringLiteral("7"));
    QTest::mouseClick(editeur->findChild<QPushButton*>(QStringLiteral("validerDialog")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return boutique.element(QStringLiteral("stock_availables"), 31)->champs.valeur("quantity").toInt() == 7; }, 10000));
    // Each journal entry becomes "field=value", so one comparison proves both the new quantity and
    // that no other field was written.
    QStringList champs;
    for (const auto& [champ, langue, valeur] : journal())
        champs.append(champ + QLatin1Char('=') + valeur);
    EXPECT_EQ(champs, QStringList{QStringLiteral("quantity=7")});
    EXPECT_TRUE(snackBarVue(traduire("messages.produit_modifie")));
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
    choisirDansMenu(menu, "supprimer");
    confirmer();

    // One request is expected per product, not one for the whole selection.
    ASSERT_TRUE(QTest::qWaitFor([&] { return requetesDe("DELETE", "/api/products").size() == 3; }, 15000));
    QStringList chemins;
    for (const RequeteRecue& q : requetesDe("DELETE", "/api/products"))
        chemins.append(q.chemin);
    EXPECT_EQ(chemins, (QStringList{"/api/products/1", "/api/products/4", "/api/products/5"}));
    // The list without them: the empty panel.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->grilleProduits()->findChild<WidgetEtatVide*>("produitsVides")->isVisible(); },
                                10000));
    EXPECT_TRUE(charge().produits->isEmpty());
    // Product 4, inactive in the shop, is deleted like the others; the double answers null for an
    // element it no longer holds.
    EXPECT_EQ(boutique.element(QStringLiteral("products"), 4), nullptr);
}

} // namespace
} // namespace tests

#include "menu_ligne_test.moc"
