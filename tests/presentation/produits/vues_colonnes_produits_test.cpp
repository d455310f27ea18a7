// The column views of the real products page, chosen from its toolbar menu with the keyboard:
// a view keeps the column order, the combinations view switches the layout without a reload,
// the default view stored as compact JSON comes back silently on the next start, the
// reorganising dialog's reset gives the initial order back, and the column title's menu.
#include "fixture_page_produits.h"

#include "presentation/screens/produits/colonnes_produits.h"
#include "presentation/screens/produits/grille_produits.h"
#include "presentation/screens/produits/vues_colonnes_produits.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/grille/modele_grille.h"
#include "presentation/widgets/hote_snackbars.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

namespace tests {
namespace {

class VuesColonnesTest : public PageProduitsTest {
protected:
    GrilleDonnees* grille() const { return page->grilleProduits()->grille(); }
    QTableView* vue() const { return grille()->vuePrincipale(); }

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
    // The entries of the menu: six views, a divider, then load and save.
    static constexpr int charger = 6;
    static constexpr int sauvegarder = 7;

    // The shown columns in their screen order.
    QStringList colonnesAffichees() const
    {
        QStringList champs;
        for (const int c : grille()->colonnesVisiblesOrdonnees())
            champs.append(grille()->modele()->colonne(c).champ);
        return champs;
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
    QString vueStockee()
    {
        const QList<Ligne> lignes = attendre(env.worker->database()->requete(
            QStringLiteral("SELECT valeur, type FROM config WHERE cle = 'produits_vue_defaut'")));
        return lignes.isEmpty() ? QString() : lignes.first().valeur("type").toString() + "|" + lignes.first().valeur("valeur").toString();
    }
};

TEST_F(VuesColonnesTest, UneVueGardeLOrdreEtLaVueDeclinaisonsChangeDeDispositionSansRecharger)
{
    ASSERT_NO_FATAL_FAILURE(ouvrirMaison());
    const int chargementsAvant = chargements();
    choisirVue(3); // "prix_poids"
    QStringList attendues;
    const QStringList vue = VuesColonnesProduits::colonnesDeVue("prix_poids");
    for (const QString& cle : page->grilleProduits()->modeleColonnes().ordreColonnes)
        if (cle == "id_produit" || cle == "logo" || vue.contains(cle))
            attendues.append(cle);
    EXPECT_EQ(colonnesAffichees(), attendues);

    choisirVue(1); // "declinaisons"
    EXPECT_TRUE(page->grilleProduits()->modeleColonnes().modeDeclinaisons());
    EXPECT_EQ(page->findChild<QComboBox*>("selecteurModeAffichage")->currentData().toString(), "produits_declinaisons");
    EXPECT_TRUE(colonnesAffichees().contains("idDeclinaison"));
    EXPECT_TRUE(colonnesAffichees().contains("attributs"));
    patienter(std::chrono::milliseconds(200));
    EXPECT_EQ(chargements(), chargementsAvant);
}

TEST_F(VuesColonnesTest, LaVueParDefautSEcritEnJsonCompactEtRevientEnSilenceAuDemarrage)
{
    ASSERT_NO_FATAL_FAILURE(ouvrirMaison());
    // Nothing stored yet: the menu's load says so.
    choisirVue(charger);
    EXPECT_TRUE(QTest::qWaitFor([&] { return texteSnackBar().contains(traduire("produits.vue_defaut_aucune")); }, 2000));

    choisirVue(0); // "essentiel"
    choisirVue(sauvegarder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !vueStockee().isEmpty(); }, 3000));
    EXPECT_EQ(vueStockee(),
              "json|{\"colonnes\":[\"name\",\"reference\",\"ean13\",\"prixAchat\",\"prix\",\"prixTtc\",\"quantity\",\"marque\","
              "\"fournisseur\",\"categorie\",\"active\"],\"affichageMode\":\"produits\",\"filtreCategorieMode\":\"actuelle\"}");
    const QStringList essentiel = colonnesAffichees();

    // Another start: the page shows the stored view on its first visit, without a word.
    etats.reset();
    delete fenetre;
    fenetre = nullptr;
    patienter(std::chrono::milliseconds(50));
    ouvrir();
    cliquer(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chargeDe(5) && grille() && colonnesAffichees() == essentiel; }, 10000))
        << colonnesAffichees().join(',').toStdString();
    EXPECT_FALSE(texteSnackBar().contains(traduire("produits.vue_defaut_chargee")));

    // A stored view of combinations switches the layout when loaded from the menu.
    attendre(env.worker->database()->executer(
        QStringLiteral("UPDATE config SET valeur = ? WHERE cle = 'produits_vue_defaut'"),
        {QStringLiteral("{\"colonnes\":[\"name\"],\"affichageMode\":\"produits_declinaisons\"}")}));
    choisirVue(charger);
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->grilleProduits()->modeleColonnes().modeDeclinaisons(); }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return texteSnackBar().contains(traduire("produits.vue_defaut_chargee")); }, 2000));
}

TEST_F(VuesColonnesTest, LaReinitialisationDuDialogueRendLOrdreInitialEtGardeLaVisibilite)
{
    ASSERT_NO_FATAL_FAILURE(ouvrirMaison());
    auto* reorganiser = page->findChild<QToolButton*>("boutonReorganiserColonnes");
    reorganiser->setFocus();
    QTest::keyClick(reorganiser, Qt::Key_Space);
    QDialog* dialogue = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialogue = page->window()->findChild<QDialog*>("dialogueReorganisationColonnes")); }, 2000));
    auto* liste = dialogue->findChild<QListWidget*>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == liste; }, 2000));
    // The fourth column moved to the top by keys: the page's order follows at each step.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(liste, Qt::Key_Down);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(liste, Qt::Key_Up, Qt::AltModifier);
    const QStringList initial = ColonnesProduits::ordreInitial();
    QStringList attendu = initial;
    attendu.move(3, 0);
    ASSERT_EQ(page->grilleProduits()->modeleColonnes().ordreColonnes, attendu);
    const QHash<QString, bool> visibles = page->grilleProduits()->modeleColonnes().colonnesVisibles;

    QTest::mouseClick(dialogue->findChild<QPushButton*>("boutonOrdreParDefaut"), Qt::LeftButton);
    EXPECT_EQ(page->grilleProduits()->modeleColonnes().ordreColonnes, initial);
    EXPECT_EQ(page->grilleProduits()->modeleColonnes().colonnesVisibles, visibles);
    QTest::mouseClick(dialogue->findChild<QPushButton*>("boutonFermer"), Qt::LeftButton);
}

TEST_F(VuesColonnesTest, LeMenuDuTitreMasqueUneColonne)
{
    ASSERT_NO_FATAL_FAILURE(ouvrirMaison());
    ASSERT_TRUE(colonnesAffichees().contains("reference"));
    // Shift and the menu key on a cell of the column open its title's menu.
    const int c = grille()->modele()->indiceColonne("reference");
    QTest::mouseClick(vue()->viewport(), Qt::LeftButton, {}, vue()->visualRect(vue()->model()->index(0, c)).center());
    QTest::keyClick(vue(), Qt::Key_Menu, Qt::ShiftModifier);
    QMenu* menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }, 2000));
    QAction* masquer = nullptr;
    for (QAction* a : menu->actions())
        if (a->data().toString() == "toggle")
            masquer = a;
    ASSERT_NE(masquer, nullptr);
    EXPECT_EQ(masquer->text(), traduire("commun.masquer_colonne"));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(masquer).center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !colonnesAffichees().contains("reference"); }, 2000));
    EXPECT_TRUE(colonnesAffichees().contains("id_produit"));
}

} // namespace
} // namespace tests
