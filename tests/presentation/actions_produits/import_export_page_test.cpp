// The products page's imports and exports through its actions menu: products and combinations
// imported by the import dialog reach the shop double and reload the grid (products sorted by
// id; after combinations, the list read again from the shop), and the products export writes
// the loaded products through the real options dialog driven by the keyboard.
#include "fixture_actions_produits.h"

#include "presentation/widgets/dialogs/dialog_import.h"
#include "presentation/widgets/grille/marques_cellules.h"
#include "presentation/widgets/dialogs/dialog_options_export.h"
#include "services/utils/service_import.h"
#include "support/options_export_clavier.h"
#include "support/parcours_import.h"

#include <QFile>
#include <QSettings>
#include <QTimer>

namespace tests {
namespace {

class ImportExportPageTest : public ActionsProduitsTest {
protected:
    void SetUp() override
    {
        ActionsProduitsTest::SetUp();
        auto& localisateur = LocalisateurServices::instance();
        localisateur.enregistrerSingleton<DemandeOptionsExport>(std::make_shared<DemandeOptionsExportDialogue>());
        localisateur.enregistrerSingleton<QSettings>(
            std::make_shared<QSettings>(home.filePath(QStringLiteral("preferences.ini")), QSettings::IniFormat));
        localisateur.enregistrerFabrique<ServiceImport>([] {
            return std::make_shared<ServiceImport>(obtenirInstance<ServiceDebug>(), obtenirInstance<SelecteurFichiers>(),
                                                   obtenirInstance<QSettings>());
        });
        // The import maps the names to the shop's languages.
        cacherLangues();
    }

    // "Maison" (5) chosen: product 1 alone.
    void ouvrirMaison()
    {
        ouvrir();
        cliquer(5);
        ASSERT_TRUE(QTest::qWaitFor([&] { return chargeDe(5) && grille() && vue()->model()->rowCount() == 1; }, 10000));
    }

    // The toolbar's actions menu opened by Space, its entry reached by Down and taken by Return.
    // The menu runs its own loop: the keys reach it from a timer.
    void choisirAction(const QString& valeur)
    {
        auto* bouton = page->findChild<QToolButton*>(QStringLiteral("boutonActionsProduits"));
        ASSERT_NE(bouton, nullptr);
        QMenu* menu = bouton->menu();
        const QList<QAction*> actions = menu->actions();
        const auto trouvee =
            std::find_if(actions.cbegin(), actions.cend(), [&](QAction* a) { return a->data().toString() == valeur; });
        ASSERT_NE(trouvee, actions.cend()) << valeur.toStdString();
        const int bas = static_cast<int>(std::distance(actions.cbegin(), trouvee)) + 1;
        bool choisi = false;
        QTimer::singleShot(50, menu, [menu, bas, &choisi] {
            if (QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000)) {
                for (int i = 0; i < bas; ++i)
                    QTest::keyClick(menu, Qt::Key_Down);
                QTest::keyClick(menu, Qt::Key_Return);
            }
            choisi = true;
        });
        bouton->setFocus();
        QTest::keyClick(bouton, Qt::Key_Space);
        ASSERT_TRUE(QTest::qWaitFor([&] { return choisi && !menu->isVisible(); }, 3000));
    }

    // The file dropped on the import dialog, then the preview, the import step, the run, and the
    // closing button: closed by its button, the page's shortcuts come back.
    void importer(const QString& nom, const QByteArray& contenu)
    {
        const QString chemin = home.filePath(nom);
        QFile fichier(chemin);
        ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
        fichier.write(contenu);
        fichier.close();
        auto* dialogue = this->dialogue<DialogImport>();
        ASSERT_NE(dialogue, nullptr);
        ASSERT_NO_FATAL_FAILURE(importerJusquAuBout(dialogue, chemin));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogue->isVisible(); }, 5000));
    }

    QList<qint64> idsAffiches() const
    {
        QList<qint64> ids;
        for (int r = 0; r < vue()->model()->rowCount(); ++r)
            ids.append(grille()->modele()->ligne(grille()->ligneModele(r)).value("id_produit").toLongLong());
        return ids;
    }
};

TEST_F(ImportExportPageTest, TroisProduitsImportesAtteignentLaBoutiqueEtLaGrilleSeRefaitTrieeParId)
{
    ouvrirMaison();
    // The grid sorted otherwise first: by name, descending.
    grille()->trier(QStringLiteral("name"), Qt::DescendingOrder);
    choisirAction(QStringLiteral("importer"));
    importer(QStringLiteral("produits.csv"), "Product ID,Name *,Categories (x,y,z...),Price tax excluded\n"
                                             ",Tabouret,5,30\n,Etagere murale,5,45\n,Miroir,5,60\n");

    QStringList noms;
    for (const RequeteRecue& q : requetesDe("POST", "/api/products"))
        noms.append(QString::fromUtf8(q.corps));
    ASSERT_EQ(noms.size(), 3);
    EXPECT_TRUE(noms.at(0).contains("Tabouret"));
    EXPECT_TRUE(noms.at(1).contains("Etagere murale"));
    EXPECT_TRUE(noms.at(2).contains("Miroir"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chargeDe(5) && grille() && vue()->model()->rowCount() == 4; }, 15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return idsAffiches().constFirst() == 1; }, 5000));
    const QList<qint64> ids = idsAffiches();
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end())) << ids.size();
    EXPECT_EQ(page->idCategorieSelectionnee(), std::optional<qint64>(5));
}

TEST_F(ImportExportPageTest, UneDeclinaisonImporteeAtteintLaBoutiqueEtLaListeEstRelueDeLaBoutique)
{
    ouvrirMaison();
    // Added in the shop since the list was read: only a read from the shop shows it.
    produitBoutique(4, QStringLiteral("Lampe de bureau"), 5);

    choisirAction(QStringLiteral("importer_declinaisons"));
    importer(QStringLiteral("declinaisons.csv"),
             "Product ID*,Attribute (Name:Type:Position)*,Value (Value:Position)*,Quantity\n1,Couleur:color:1,Rouge:3,4\n");

    EXPECT_EQ(requetesDe("POST", "/api/combinations").size(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return chargeDe(5) && grille() && ligne(4) >= 0; }, 15000));
}

TEST_F(ImportExportPageTest, LExportDesProduitsEcritLesProduitsCharges)
{
    produitBoutique(4, QStringLiteral("Lampe de bureau"), 5, {}, QStringLiteral("20.000000"));
    ouvrir();
    cliquer(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chargeDe(5) && grille() && vue()->model()->rowCount() == 2; }, 10000));
    const QString chemin = home.filePath(QStringLiteral("produits.csv"));
    selecteur->enregistrement = chemin;
    choisirAction(QStringLiteral("exporter"));

    // The options by the keyboard: the current language, then CSV.
    auto* options = dialogue<DialogOptionsExport>();
    ASSERT_NE(options, nullptr);
    ASSERT_NO_FATAL_FAILURE(choisirCsvAuClavier(options));

    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(chemin); }, 10000));
    patienter(std::chrono::milliseconds(200));
    const std::optional<ResultatParsingImport> lu = attendre(obtenirInstance<ServiceImport>()->parserFichierDepuisChemin(chemin));
    ASSERT_TRUE(lu.has_value());
    EXPECT_EQ(lu->colonnes.size(), 35);
    EXPECT_EQ(lu->colonnes.value(0), QStringLiteral("Product ID"));
    ASSERT_EQ(lu->lignes.size(), 2);
    QStringList ids;
    QStringList noms;
    for (const LigneFichierImport& l : lu->lignes) {
        ids.append(l.valeur(QStringLiteral("Product ID")));
        noms.append(l.valeur(QStringLiteral("Name *")));
    }
    ids.sort();
    noms.sort();
    EXPECT_EQ(ids, (QStringList{"1", "4"}));
    EXPECT_EQ(noms, (QStringList{"Fauteuil", "Lampe de bureau"}));
}

TEST_F(ImportExportPageTest, UnStockRefuseParLaBoutiqueRetrouveSaValeurEtLExportEcritCelleDeLaBoutique)
{
    boutique.ajouterElement(QStringLiteral("stock_availables"),
                            Ligne{{"id", 31}, {"id_product", 1}, {"id_product_attribute", 0}, {"id_shop", 1},
                                  {"id_shop_group", 0}, {"quantity", 5}, {"depends_on_stock", "0"}, {"out_of_stock", 2}});
    // The shop refuses every stock written.
    boutique.programmer(ReponseProgrammee{
        .condition = [](const RequeteRecue& q) { return q.methode == "PUT" && q.chemin.startsWith("/api/stock_availables"); },
        .statut = 400,
        .corps = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><prestashop><errors><error><code><![CDATA[46]]></code>"
                 "<message><![CDATA[Property StockAvailable->quantity is not valid]]></message></error></errors></prestashop>",
        .fois = ReponseProgrammee::toujours});
    ASSERT_NO_FATAL_FAILURE(ouvrirMaison());
    ASSERT_EQ(valeurCellule(1, "quantity").toLongLong(), 5);

    saisirCellule(1, "quantity", "7");
    const QString cle = CellulesProduits::cleCellule(1, QStringLiteral("quantity"));
    // The refusal: the entry failed, its cell red, the local copy back on the shop's 5.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->marquesCellules()->estEnErreur(cle); }, 10000));
    const std::optional<JournalModification> entree = entreeFinie(QStringLiteral("quantity"));
    ASSERT_TRUE(entree);
    EXPECT_EQ(entree->statut, StatutSynchronisation::echec);
    EXPECT_EQ(boutique.element("stock_availables", 31)->champs.valeur("quantity").toInt(), 5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return attendre(service->lireProduitParId(1))->stock == 5; }, 5000));

    const QString chemin = home.filePath(QStringLiteral("produits.csv"));
    selecteur->enregistrement = chemin;
    choisirAction(QStringLiteral("exporter"));
    auto* options = dialogue<DialogOptionsExport>();
    ASSERT_NE(options, nullptr);
    ASSERT_NO_FATAL_FAILURE(choisirCsvAuClavier(options));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(chemin); }, 10000));
    patienter(std::chrono::milliseconds(200));
    const std::optional<ResultatParsingImport> lu = attendre(obtenirInstance<ServiceImport>()->parserFichierDepuisChemin(chemin));
    ASSERT_TRUE(lu.has_value());
    ASSERT_EQ(lu->lignes.size(), 1);
    EXPECT_EQ(lu->lignes.constFirst().valeur(QStringLiteral("Quantity")), QStringLiteral("5"));
    // The failed entry still shows.
    EXPECT_TRUE(page->marquesCellules()->estEnErreur(cle));
}

} // namespace
} // namespace tests
