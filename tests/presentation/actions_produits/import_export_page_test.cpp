// The products page's imports and exports through its actions menu: products and combinations
// imported by the import dialog reach the shop double and reload the grid (products sorted by
// id; after combinations, the list read again from the shop), and the products export writes
// the loaded products through the real options dialog driven by the keyboard. An updated
// quantity reaches the shop's stock row; a refused update leaves the local copy as the shop
// holds it; an export dropped back on the import dialog (CSV and XLSX) changes nothing.
#include "fixture_actions_produits.h"

#include "presentation/widgets/dialogs/dialog_import.h"
#include "presentation/widgets/grille/marques_cellules.h"
#include "presentation/widgets/dialogs/dialog_options_export.h"
#include "services/data_management/service_caracteristiques.h"
#include "services/utils/ecriture_export.h"
#include "services/utils/service_import.h"
#include "support/options_export_clavier.h"
#include "support/parcours_import.h"

#include <QDir>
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

    // Product 4 in "Maison" (5) with what a round trip must keep: two features whose name or
    // value holds "," or ":", descriptions with CR LF in both languages, a quantity of 5 on its
    // stock row. The features are synchronised as a visit of their page leaves them.
    void produitAllerRetour()
    {
        // Every product of a shop has its stock row; an exported quantity goes back to it.
        boutique.ajouterElement(QStringLiteral("stock_availables"),
                                Ligne{{"id", 10}, {"id_product", 1}, {"id_product_attribute", 0}, {"id_shop", 1},
                                      {"id_shop_group", 0}, {"quantity", 0}, {"depends_on_stock", "0"}, {"out_of_stock", 2}});
        boutique.ajouterElement(QStringLiteral("product_features"),
                                Ligne{{"id", 1}, {"position", 0}, {"name", languesDouble({{1, "Couleur"}, {2, "Colour"}})}});
        boutique.ajouterElement(QStringLiteral("product_features"),
                                Ligne{{"id", 2}, {"position", 1}, {"name", languesDouble({{1, "Format l:h"}, {2, "Ratio w:h"}})}});
        boutique.ajouterElement(QStringLiteral("product_feature_values"),
                                Ligne{{"id", 10}, {"id_feature", 1}, {"custom", "0"},
                                      {"value", languesDouble({{1, "Bleu, nuit"}, {2, "Navy, blue"}})}});
        boutique.ajouterElement(QStringLiteral("product_feature_values"),
                                Ligne{{"id", 11}, {"id_feature", 2}, {"custom", "0"}, {"value", languesDouble({{1, "16:9"}, {2, "16:9"}})}});
        Ligne associations{{"categories", QVariantList{QVariant::fromValue(Ligne{{"id", 5}})}},
                           {"product_features", QVariantList{QVariant::fromValue(Ligne{{"id", 1}, {"id_feature_value", 10}}),
                                                             QVariant::fromValue(Ligne{{"id", 2}, {"id_feature_value", 11}})}}};
        boutique.ajouterElement(
            QStringLiteral("products"),
            Ligne{{"id", 4}, {"id_category_default", 5}, {"price", "20.000000"}, {"active", "1"}, {"state", 1},
                  {"id_shop_default", 1}, {"visibility", "both"}, {"condition", "new"}, {"minimal_quantity", 1},
                  {"reference", "REF-4"}, {"name", languesDouble({{1, "Lampe"}, {2, "Lamp"}})},
                  {"description", languesDouble({{1, "Ligne 1\r\nLigne 2"}, {2, "Line 1\r\nLine 2"}})},
                  {"link_rewrite", languesDouble({{1, "lampe"}, {2, "lamp"}})},
                  {"associations", QVariant::fromValue(associations)}});
        boutique.ajouterElement(QStringLiteral("stock_availables"),
                                Ligne{{"id", 40}, {"id_product", 4}, {"id_product_attribute", 0}, {"id_shop", 1},
                                      {"id_shop_group", 0}, {"quantity", 5}, {"depends_on_stock", "0"}, {"out_of_stock", 2}});
        const ServiceCaracteristiques::OptionsLecture synchronisation{.forcerSynchronisation = true};
        ASSERT_EQ(attendre(obtenirInstance<ServiceCaracteristiques>()->obtenirCaracteristiques(synchronisation)).size(), 2);
    }

    // What the shop holds of product 4 that a round trip could change.
    QStringList produitQuatreBoutique() const
    {
        const ElementDoubleBoutique* p = boutique.element(QStringLiteral("products"), 4);
        if (!p)
            return {QStringLiteral("<absent>")};
        QStringList etat{p->champs.valeur("price").toString(), p->champs.valeur("reference").toString(),
                         boutique.element(QStringLiteral("stock_availables"), 40)->champs.valeur("quantity").toString()};
        for (const QString& champ : {"name", "description", "link_rewrite"}) {
            const QMap<qint64, QString> textes = p->textes.value(champ);
            for (auto it = textes.cbegin(); it != textes.cend(); ++it)
                etat.append(champ + QString::number(it.key()) + u'=' + it.value());
        }
        for (const QVariant& c : p->associations.valeur(QStringLiteral("product_features"))) {
            const Ligne lien = c.value<Ligne>();
            etat.append(QStringLiteral("feature %1=%2").arg(lien.valeur("id").toString(), lien.valeur("id_feature_value").toString()));
        }
        return etat;
    }

    // The import run to its end, whatever its rows' results, then closed by its button.
    void importerSansVerifier(const QString& nom, const QByteArray& contenu)
    {
        const QString chemin = home.filePath(nom);
        QFile fichier(chemin);
        ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
        fichier.write(contenu);
        fichier.close();
        auto* dialogue = this->dialogue<DialogImport>();
        ASSERT_NE(dialogue, nullptr);
        ASSERT_NO_FATAL_FAILURE(lancerImport(dialogue, chemin));
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialogue->etape() == 2 && !dialogue->importEnCours(); }, 20000));
        lignesImportees = dialogue->lignes();
        QTest::mouseClick(boutonPrincipalImport(dialogue), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogue->isVisible(); }, 5000));
    }

    QList<LigneImport> lignesImportees;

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

// "Maison" (5) holds product 1 and 799 more, one slice of ids, whose stock rows outnumber them:
// product 100's ten combinations have rows of their own, listed first. Every product's own stock
// is read, shown in the grid, kept in the local store and exported.
TEST_F(ImportExportPageTest, ChaqueStockDUneTrancheDeProduitsEstLuAfficheGardeEtExporte)
{
    qint64 idStock = 0;
    const auto ligneStock = [&idStock](qint64 idProduit, qint64 idDeclinaison, qint64 quantite) {
        return Ligne{{"id", ++idStock}, {"id_product", idProduit}, {"id_product_attribute", idDeclinaison},
                     {"id_shop", 1}, {"id_shop_group", 0}, {"quantity", quantite}, {"depends_on_stock", "0"},
                     {"out_of_stock", 2}};
    };
    QList<qint64> declinaisons;
    for (qint64 d = 5001; d <= 5010; ++d) {
        declinaisons.append(d);
        boutique.ajouterElement(QStringLiteral("combinations"),
                                Ligne{{"id", d}, {"id_product", 100}, {"price", "0.000000"}, {"minimal_quantity", 1}});
        boutique.ajouterElement(QStringLiteral("stock_availables"), ligneStock(100, d, 1));
    }
    QHash<qint64, qint64> attendus;
    for (qint64 id = 1; id < 899; id = id == 1 ? 100 : id + 1) {
        if (id != 1)
            produitBoutique(id, QStringLiteral("Produit %1").arg(id), 5, {}, QStringLiteral("10.000000"),
                            id == 100 ? declinaisons : QList<qint64>{});
        // A product's own row holds the sum of its combinations', as the shop keeps it.
        attendus.insert(id, id == 100 ? declinaisons.size() : 3 + id % 97);
        boutique.ajouterElement(QStringLiteral("stock_availables"), ligneStock(id, 0, attendus.value(id)));
    }
    ASSERT_EQ(attendus.size(), 800);

    // The products whose value differs from the shop's, with what was found.
    const auto ecarts = [&attendus](const QHash<qint64, qint64>& lus) {
        QStringList differents;
        for (auto it = attendus.cbegin(); it != attendus.cend(); ++it) {
            if (!lus.contains(it.key()) || lus.value(it.key()) != it.value())
                differents.append(QStringLiteral("%1: %2").arg(it.key()).arg(lus.contains(it.key()) ? QString::number(lus.value(it.key())) : QStringLiteral("absent")));
        }
        differents.sort();
        return differents.join(QStringLiteral(", ")).toStdString();
    };

    ASSERT_NO_FATAL_FAILURE(ouvrirSurCategorie(5, 800));
    QHash<qint64, qint64> grilleLue;
    for (auto it = attendus.cbegin(); it != attendus.cend(); ++it)
        grilleLue.insert(it.key(), valeurCellule(it.key(), QStringLiteral("quantity")).toLongLong());
    EXPECT_EQ(ecarts(grilleLue), "") << "in the grid";

    // The store keeps a product's own row, or its combinations' rows.
    QHash<qint64, qint64> stockeLocalement;
    const QList<Ligne> lignes = attendre(env.worker->database()->requete(
        QStringLiteral("SELECT id_product, SUM(quantity) AS quantite FROM ps_stock_available GROUP BY id_product")));
    for (const Ligne& l : lignes)
        stockeLocalement.insert(l.valeur("id_product").toLongLong(), l.valeur("quantite").toLongLong());
    EXPECT_EQ(ecarts(stockeLocalement), "") << "in the local store";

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
    QHash<qint64, qint64> exporte;
    for (const LigneFichierImport& l : lu->lignes)
        exporte.insert(l.valeur(QStringLiteral("Product ID")).toLongLong(), l.valeur(QStringLiteral("Quantity")).toLongLong());
    EXPECT_EQ(ecarts(exporte), "") << "in the export";
}

// A description longer than an XLSX cell holds: the XLSX export stops before writing and says so
// in a message the user closes, naming the product and the column; its button takes the CSV
// export, which writes the whole text; its refusal writes nothing.
TEST_F(ImportExportPageTest, UnTexteTropLongPourXlsxLeDitEtProposeLeCsv)
{
    const QString longue(40000, u'x');
    boutique.ajouterElement(QStringLiteral("products"),
                            Ligne{{"id", 4}, {"id_category_default", 5}, {"price", "20.000000"}, {"active", "1"}, {"state", 1},
                                  {"id_shop_default", 1}, {"visibility", "both"}, {"condition", "new"}, {"minimal_quantity", 1},
                                  {"name", languesDouble({{1, "Lampe"}, {2, "Lamp"}})},
                                  {"description", languesDouble({{1, longue}, {2, "Short"}})},
                                  {"link_rewrite", languesDouble({{1, "lampe"}, {2, "lamp"}})},
                                  {"associations", QVariant::fromValue(Ligne{{"categories", QVariantList{QVariant::fromValue(Ligne{{"id", 5}})}}})}});
    ouvrir();
    cliquer(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chargeDe(5) && grille() && vue()->model()->rowCount() == 2; }, 10000));
    for (const bool csv : {false, true}) {
        SCOPED_TRACE(csv);
        const QString chemin = home.filePath(csv ? QStringLiteral("produits.csv") : QStringLiteral("refus.csv"));
        selecteur->enregistrement = chemin;
        choisirAction(QStringLiteral("exporter"));
        auto* options = dialogue<DialogOptionsExport>();
        ASSERT_NE(options, nullptr);
        ASSERT_NO_FATAL_FAILURE(choisirXlsxAuClavier(options));

        // The message stays until the user answers it.
        QPushButton* confirmer = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = w->findChild<QPushButton*>(DialogConfirmation::nomBoutonConfirmer); b && b->isVisible())
                    confirmer = b;
            return confirmer != nullptr;
        }, 10000));
        QDialog* message = qobject_cast<QDialog*>(confirmer->window());
        ASSERT_NE(message, nullptr);
        patienter(std::chrono::milliseconds(300));
        EXPECT_TRUE(message->isVisible());
        QString textes;
        for (const QLabel* l : message->findChildren<QLabel*>())
            textes += l->text() + u'\n';
        EXPECT_TRUE(textes.contains(QStringLiteral("4 « Lampe »"))) << textes.toStdString();
        EXPECT_TRUE(textes.contains(QStringLiteral("« Description »"))) << textes.toStdString();
        EXPECT_EQ(confirmer->text(), traduire("commun.exporter_en_csv"));
        if (csv) {
            QTest::mouseClick(confirmer, Qt::LeftButton);
        } else {
            QTest::mouseClick(message->findChild<QPushButton*>(DialogConfirmation::nomBoutonRefuser), Qt::LeftButton);
            patienter(std::chrono::milliseconds(500));
            EXPECT_FALSE(QFile::exists(chemin));
            continue;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(chemin); }, 10000));
        patienter(std::chrono::milliseconds(200));
        const std::optional<ResultatParsingImport> lu = attendre(obtenirInstance<ServiceImport>()->parserFichierDepuisChemin(chemin));
        ASSERT_TRUE(lu.has_value());
        ASSERT_EQ(lu->lignes.size(), 2);
        QString description;
        for (const LigneFichierImport& l : lu->lignes)
            if (l.valeur(QStringLiteral("Product ID")) == QLatin1String("4"))
                description = l.valeur(QStringLiteral("Description"));
        EXPECT_EQ(description, longue);
    }
    QDir dossier(home.path());
    EXPECT_TRUE(dossier.entryList({QStringLiteral("*.xlsx")}, QDir::Files).isEmpty());
}

// A row that updates a product's quantity reaches the shop's stock row, not only the local copy.
TEST_F(ImportExportPageTest, UneQuantiteImporteeAtteintLeStockDeLaBoutique)
{
    ASSERT_NO_FATAL_FAILURE(produitAllerRetour());
    ouvrir();
    cliquer(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chargeDe(5) && grille() && ligne(4) >= 0; }, 10000));
    choisirAction(QStringLiteral("importer"));
    importer(QStringLiteral("stock.csv"), "Product ID,Name *,Quantity\n4,Lampe,42\n");

    EXPECT_EQ(boutique.element(QStringLiteral("stock_availables"), 40)->champs.valeur("quantity").toString(), "42");
    EXPECT_EQ(attendre(service->lireProduitParId(4))->stock, 42);
}

// A row the shop refuses fails, and the local copy stays what the shop holds: neither the
// refused price nor the refused reference, nor a quantity never sent.
TEST_F(ImportExportPageTest, UneMiseAJourRefuseeLaisseLaCopieLocaleEgaleALaBoutique)
{
    ASSERT_NO_FATAL_FAILURE(produitAllerRetour());
    ouvrir();
    cliquer(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chargeDe(5) && grille() && ligne(4) >= 0; }, 10000));
    ReponseProgrammee refus;
    refus.condition = [](const RequeteRecue& r) { return r.methode == QLatin1String("PUT") && r.chemin == "/api/products/4"; };
    refus.statut = 400;
    refus.corps = QByteArrayLiteral("<?xml version=\"1.0\"?><prestashop><errors><error><message>Bad price</message>"
                                    "</error></errors></prestashop>");
    refus.fois = ReponseProgrammee::toujours;
    boutique.programmer(refus);
    choisirAction(QStringLiteral("importer"));
    importerSansVerifier(QStringLiteral("refus.csv"),
                         "Product ID,Name *,Price tax excluded,Reference #,Quantity\n4,Lampe,99,NEW-REF,42\n");
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_EQ(lignesImportees.size(), 1);
    EXPECT_EQ(lignesImportees.constFirst().statut, StatutImportLigne::erreur);
    const std::optional<Produit> local = attendre(service->lireProduitParId(4));
    ASSERT_TRUE(local.has_value());
    EXPECT_DOUBLE_EQ(local->prix, 20);
    EXPECT_EQ(local->reference, std::optional<QString>("REF-4"));
    EXPECT_EQ(local->stock, 5);
    EXPECT_EQ(boutique.element(QStringLiteral("stock_availables"), 40)->champs.valeur("quantity").toString(), "5");
}

// Five products exported, a price and a name changed in the file, the file dropped back: five
// products updated and none in error. The quantities the file leaves as they were are not
// written: the shop refuses a stock write there, as it does for a product without a stock row.
TEST_F(ImportExportPageTest, CinqProduitsReimportesApresDeuxRetouchesSontCinqMisesAJour)
{
    for (qint64 id = 4; id <= 7; ++id)
        produitBoutique(id, QStringLiteral("Produit %1").arg(id), 5, {}, QStringLiteral("20.000000"));
    ouvrir();
    cliquer(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chargeDe(5) && grille() && vue()->model()->rowCount() == 5; }, 10000));
    const QString chemin = home.filePath(QStringLiteral("produits.csv"));
    selecteur->enregistrement = chemin;
    choisirAction(QStringLiteral("exporter"));
    auto* options = dialogue<DialogOptionsExport>();
    ASSERT_NE(options, nullptr);
    ASSERT_NO_FATAL_FAILURE(choisirCsvAuClavier(options));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(chemin); }, 10000));
    patienter(std::chrono::milliseconds(200));

    // The file retouched as a spreadsheet would: product 4's price, product 5's name.
    const std::optional<ResultatParsingImport> lu = attendre(obtenirInstance<ServiceImport>()->parserFichierDepuisChemin(chemin));
    ASSERT_TRUE(lu.has_value());
    ASSERT_EQ(lu->lignes.size(), 5);
    QList<QStringList> lignes;
    for (const LigneFichierImport& l : lu->lignes) {
        QStringList cellules;
        for (const QString& colonne : lu->colonnes) {
            QString valeur = l.valeur(colonne);
            const QString id = l.valeur(QStringLiteral("Product ID"));
            if (id == QLatin1String("4") && colonne == QLatin1String("Price tax excluded"))
                valeur = QStringLiteral("24.5");
            if (id == QLatin1String("5") && colonne == QLatin1String("Name *"))
                valeur = QStringLiteral("Produit cinq");
            cellules.append(valeur);
        }
        lignes.append(cellules);
    }
    boutique.viderRequetes();
    choisirAction(QStringLiteral("importer"));
    importerSansVerifier(QStringLiteral("retouche.csv"), EcritureExport::texteCSV(lu->colonnes, lignes));
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_EQ(lignesImportees.size(), 5);
    for (const LigneImport& l : std::as_const(lignesImportees)) {
        EXPECT_TRUE(l.estMiseAJour);
        EXPECT_EQ(l.statut, StatutImportLigne::succes)
            << l.erreur.value_or(l.avertissement.value_or(QString())).toStdString();
    }
    EXPECT_TRUE(requetesDe("PUT", "/api/stock_availables").isEmpty());
    EXPECT_TRUE(requetesDe("POST", "/api/stock_availables").isEmpty());
    EXPECT_EQ(boutique.element(QStringLiteral("products"), 4)->champs.valeur("price").toDouble(), 24.5);
    EXPECT_EQ(boutique.element(QStringLiteral("products"), 5)->textes.value("name").value(1), "Produit cinq");
}

// A product exported in the current language by the page, then its file dropped back on the
// import dialog in the mode it opens in: the shop ends as it was. Its features (names and
// values holding "," and ":") are found again rather than created from pieces, its CR LF
// descriptions come back byte for byte, and the other language keeps its own texts.
class AllerRetourPageTest : public ImportExportPageTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AllerRetourPageTest, UnExportReimporteNeChangeRienALaBoutique)
{
    const bool xlsx = GetParam();
    ASSERT_NO_FATAL_FAILURE(produitAllerRetour());
    ouvrir();
    cliquer(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chargeDe(5) && grille() && vue()->model()->rowCount() == 2; }, 10000));
    const QStringList avant = produitQuatreBoutique();

    const QString chemin = home.filePath(xlsx ? QStringLiteral("produits.xlsx") : QStringLiteral("produits.csv"));
    selecteur->enregistrement = chemin;
    choisirAction(QStringLiteral("exporter"));
    auto* options = dialogue<DialogOptionsExport>();
    ASSERT_NE(options, nullptr);
    ASSERT_NO_FATAL_FAILURE(xlsx ? choisirXlsxAuClavier(options) : choisirCsvAuClavier(options));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(chemin); }, 10000));
    patienter(std::chrono::milliseconds(200));

    boutique.viderRequetes();
    choisirAction(QStringLiteral("importer"));
    auto* dialogueImport = dialogue<DialogImport>();
    ASSERT_NE(dialogueImport, nullptr);
    ASSERT_NO_FATAL_FAILURE(importerJusquAuBout(dialogueImport, chemin));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogueImport->isVisible(); }, 5000));

    EXPECT_TRUE(requetesDe("POST", "/api/product_features").isEmpty());
    EXPECT_TRUE(requetesDe("POST", "/api/product_feature_values").isEmpty());
    EXPECT_EQ(produitQuatreBoutique(), avant);
    // The features' change, journalled for the queue, names the same two values.
    const std::optional<Produit> local = attendre(service->lireProduitParId(4));
    ASSERT_TRUE(local.has_value());
    QList<std::pair<qint64, qint64>> liens;
    for (const CaracteristiqueProduit& c : local->caracteristiques)
        liens.append({c.idFeature, c.idValeurFeature});
    EXPECT_EQ(liens, (QList<std::pair<qint64, qint64>>{{1, 10}, {2, 11}}));
}

INSTANTIATE_TEST_SUITE_P(Formats, AllerRetourPageTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Xlsx" : "Csv"; });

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
