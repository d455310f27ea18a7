// The exports: the columns of each definition read back as CSV, the CSV quoting, the options
// and save dialogs cancelled, the all-languages columns from the configuration manager's
// languages, the XLSX workbook's one sheet, header style and text cells, the image addresses
// of a base address carrying a key, and a text over a spreadsheet cell's limit.
#include "fixture_export.h"

#include "plateforme/traductions.h"
#include "services/utils/colonne_caracteristiques.h"
#include "services/utils/ecriture_export.h"
#include "services/utils/service_export.h"
#include "services/utils/service_import.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <minizip/unzip.h>

namespace tests {
namespace {

class ExportTest : public FixtureExport {};

// The inflated entry of a zip file on disk.
QByteArray entreeZip(const QString& chemin, const char* nom)
{
    unzFile zip = unzOpen64(QFile::encodeName(chemin).constData());
    if (!zip)
        return {};
    QByteArray contenu;
    if (unzLocateFile(zip, nom, 1) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
        char tampon[8192];
        int lus = 0;
        while ((lus = unzReadCurrentFile(zip, tampon, sizeof tampon)) > 0)
            contenu.append(tampon, lus);
        unzCloseCurrentFile(zip);
    }
    unzClose(zip);
    return contenu;
}


TEST(EcritureCsvTest, RegleDesGuillemets)
{
    struct Cas {
        QString texte;
        QString champ;
    };
    for (const Cas& c : QList<Cas>{{"simple", "simple"},
                                   {"", ""},
                                   {"a,b", "\"a,b\""},
                                   {"il dit \"oui\"", "\"il dit \"\"oui\"\"\""},
                                   {"deux\nlignes", "\"deux\nlignes\""},
                                   {"point;virgule", "point;virgule"},
                                   {" espaces ", " espaces "}})
        EXPECT_EQ(EcritureExport::champCSV(c.texte), c.champ) << c.texte.toStdString();
    // Every line ends with a line feed, the last one too; an empty value is nothing between two
    // commas, never a pair of quotes; no byte-order mark.
    EXPECT_EQ(EcritureExport::texteCSV({"Id", "Categories (x,y,z...)", "Vide"}, {{"1", "2", ""}, {"2", "", "x"}}),
              QByteArray("Id,\"Categories (x,y,z...)\",Vide\n1,2,\n2,,x\n"));
    EXPECT_EQ(EcritureExport::texteCSV({"Nom"}, {{"Café"}}), QByteArray("Nom\nCaf\xc3\xa9\n"));
}

TEST_F(ExportTest, LesDefinitionsRelitesEnCsv)
{
    struct Cas {
        const char* nom;
        std::function<bool()> exporter;
        int colonnes;
    };
    const QList<Cas> cas{
        {"produits", [&] { return exporter(ServiceExport::pourProduits(1, "https://shop.test"), QList<Produit>{produitExemple()}, "p.csv", {}); }, 35},
        {"declinaisons", [&] { return exporter(ServiceExport::pourDeclinaisons(groupesExemple(), std::nullopt), QList<DeclinaisonProduit>{declinaisonExemple()}, "d.csv", {}); }, 20},
        {"categories", [&] { return exporter(ServiceExport::pourCategories(1, "https://shop.test"), QList<Categorie>{categorieExemple()}, "c.csv", {}); }, 12},
        {"marques", [&] { return exporter(ServiceExport::pourMarques(1, std::nullopt), QList<Marque>{marqueExemple()}, "m.csv", {}); }, 9},
        {"fournisseurs", [&] { return exporter(ServiceExport::pourFournisseurs(1), QList<Fournisseur>{fournisseurExemple()}, "f.csv", {}); }, 12},
        {"groupes", [&] { return exporter(ServiceExport::pourGroupesAttributs(1), QList<GroupeAttribut>{groupeAttributExemple()}, "g.csv", {}); }, 5},
        {"valeurs", [&] { return exporter(ServiceExport::pourValeursAttributs(1), QList<ValeurAttribut>{valeurAttributExemple()}, "v.csv", {}); }, 5},
        {"caracteristiques", [&] { return exporter(ServiceExport::pourGroupesCaracteristiques(1), QList<GroupeCaracteristique>{caracteristiqueExemple()}, "k.csv", {}); }, 3},
        {"valeurs de caracteristiques", [&] { return exporter(ServiceExport::pourValeursCaracteristiques(1), QList<ValeurCaracteristique>{valeurCaracteristiqueExemple()}, "w.csv", {}); }, 4},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        ASSERT_TRUE(c.exporter());
        const ResultatParsingImport r = relire(QFileInfo(*selecteur->enregistrement).fileName());
        EXPECT_EQ(r.colonnes.size(), c.colonnes);
        ASSERT_EQ(r.nombreLignes, 1);
        EXPECT_EQ(r.lignes.constFirst().taille(), c.colonnes);
        EXPECT_EQ(selecteur->extensionsDemandees, QStringList{"csv"});
    }
    EXPECT_EQ(selecteur->titres.constFirst(), "Exporter les produits en CSV");
    EXPECT_EQ(selecteur->nomsProposes.constFirst(),
              "products_export_" + QDate::currentDate().toString("yyyy-MM-dd") + ".csv");
}

TEST_F(ExportTest, ValeursDesProduitsEtDesDeclinaisons)
{
    // A key and a query in the shop's address never reach the file.
    const ServiceExport produits = ServiceExport::pourProduits(1, "https://KEY@shop.test/api?x=1");
    const QStringList ligne = produits.ligne(produitExemple());
    EXPECT_EQ(ligne.at(0), "7");
    EXPECT_EQ(ligne.at(1), "1");
    EXPECT_EQ(ligne.at(3), "3");
    EXPECT_EQ(ligne.at(4), "12.500000");
    EXPECT_EQ(ligne.at(16), "");
    EXPECT_EQ(ligne.at(22), "Une tasse, en grès\nsolide");
    // A "," of a value is escaped: the import reads the column back to the same two features.
    EXPECT_EQ(ligne.at(33), "Matière:Grès:1,Couleur:Bleu\\, nuit:2");
    EXPECT_EQ(ligne.at(34), "https://shop.test/img/p/7/7.jpg,https://shop.test/img/p/4/2/42.jpg");
    EXPECT_EQ(ServiceExport::pourProduits(1, std::nullopt).ligne(produitExemple()).at(34), "");
    EXPECT_EQ(ServiceExport::pourProduits(1, QString()).ligne(produitExemple()).at(34), "");
    EXPECT_EQ(ServiceExport::pourCategories(1, "https://u:p@shop.test/api/").ligne(categorieExemple()).at(10),
              "https://shop.test/img/c/3.jpg");

    const QStringList declinaison =
        ServiceExport::pourDeclinaisons(groupesExemple(), "https://shop.test").ligne(declinaisonExemple());
    // The group missing from the map: "select" and 0; its value: 0.
    EXPECT_EQ(declinaison.at(1), "Taille:radio:2, Motif:select:0");
    EXPECT_EQ(declinaison.at(2), "M:3, Rayé:0");
    EXPECT_EQ(declinaison.at(14), "1");
    EXPECT_EQ(declinaison.at(15), "2024-03-09");
    EXPECT_EQ(declinaison.at(17), "https://shop.test/img/p/1/2/3/123.jpg");
    EXPECT_THROW(produits.ligne(categorieExemple()), ErreurSimple);
}

TEST_F(ExportTest, DialoguesAnnulesEtListeVide)
{
    const ServiceExport marques = ServiceExport::pourMarques(1, std::nullopt);
    // Options dismissed: no save dialog, no file.
    options->reponse.reset();
    EXPECT_FALSE(attendre(marques.exporter(QList<Marque>{marqueExemple()}, nullptr)));
    EXPECT_EQ(selecteur->enregistrementsDemandes, 0);
    // Save dialog cancelled: no file.
    options->reponse = OptionsExport{ChoixLangueExport::langueActuelle, FormatExport::excel};
    selecteur->enregistrement.reset();
    EXPECT_FALSE(attendre(marques.exporter(QList<Marque>{marqueExemple()}, nullptr)));
    EXPECT_EQ(selecteur->enregistrementsDemandes, 1);
    EXPECT_EQ(selecteur->titres.constLast(), "Exporter les marques en Excel");
    EXPECT_TRUE(QDir(dossier.path()).isEmpty());
    // An empty list fails before any dialog.
    const int demandes = options->demandes;
    try {
        attendre(marques.exporter(QList<Marque>{}, nullptr));
        ADD_FAILURE() << "no failure";
    } catch (const ErreurSimple& e) {
        EXPECT_EQ(e.message(), traduire("erreurs.aucune_donnee_exporter"));
    }
    EXPECT_EQ(options->demandes, demandes);
}

TEST_F(ExportTest, ToutesLesLangues)
{
    languesBoutique();
    const OptionsExport toutes{ChoixLangueExport::toutesLesLangues, FormatExport::csv};
    ASSERT_TRUE(exporter(ServiceExport::pourGroupesAttributs(1), QList<GroupeAttribut>{groupeAttributExemple()}, "g.csv", toutes));
    const ResultatParsingImport groupes = relire("g.csv");
    EXPECT_EQ(groupes.colonnes, (QStringList{"Attribute Group ID", "Name *", "Public name", "Attribute type", "Position",
                                             "Name * (EN)", "Public name (EN)", "Name * (ES)", "Public name (ES)"}));
    EXPECT_EQ(groupes.lignes.constFirst().valeurs(),
              (QStringList{"1", "Taille", "Taille", "radio", "2", "Size", "Size", "Talla", "Talla"}));

    // Combinations have no multilingual column: the same 20 columns.
    ASSERT_TRUE(exporter(ServiceExport::pourDeclinaisons(groupesExemple(), std::nullopt),
                         QList<DeclinaisonProduit>{declinaisonExemple()}, "d.csv", toutes));
    EXPECT_EQ(relire("d.csv").colonnes.size(), 20);

    // In XLSX too.
    ASSERT_TRUE(exporter(ServiceExport::pourProduits(1, std::nullopt), QList<Produit>{produitExemple()}, "p.xlsx",
                         {ChoixLangueExport::toutesLesLangues, FormatExport::excel}));
    const ResultatParsingImport produits = relire("p.xlsx");
    EXPECT_EQ(produits.colonnes.size(), 35 + 2 * 11);
    EXPECT_EQ(produits.lignes.constFirst().valeur("Name * (ES)"), "Taza");
    EXPECT_EQ(produits.lignes.constFirst().valeur("Description (EN)"), "A \"sturdy\" mug");
}

// The configuration manager picks a selected language whenever it holds some: the shop
// without a known language is the case left.
TEST_F(ExportTest, ToutesLesLanguesSansLangueConnueDonneLaLangueActuelle)
{
    ASSERT_TRUE(exporter(ServiceExport::pourGroupesAttributs(1), QList<GroupeAttribut>{groupeAttributExemple()}, "g.xlsx",
                         {ChoixLangueExport::toutesLesLangues, FormatExport::excel}));
    EXPECT_EQ(relire("g.xlsx").colonnes.size(), 5);
}

TEST_F(ExportTest, ClasseurXlsx)
{
    ASSERT_TRUE(exporter(ServiceExport::pourProduits(1, std::nullopt), QList<Produit>{produitExemple()}, "p.xlsx",
                         {ChoixLangueExport::langueActuelle, FormatExport::excel}));
    const QString chemin = dossier.filePath("p.xlsx");
    EXPECT_EQ(selecteur->extensionsDemandees, QStringList{"xlsx"});
    const QByteArray classeur = entreeZip(chemin, "xl/workbook.xml");
    EXPECT_EQ(classeur.count("<sheet "), 1);
    EXPECT_TRUE(classeur.contains("name=\"Données\""));
    const QByteArray styles = entreeZip(chemin, "xl/styles.xml");
    EXPECT_TRUE(styles.contains("<b/>"));
    EXPECT_TRUE(styles.contains("rgb=\"FFD3D3D3\""));
    const QByteArray feuille = entreeZip(chemin, "xl/worksheets/sheet1.xml");
    // Every cell a text cell, numbers included; the header cells styled, the others not.
    EXPECT_EQ(feuille.count("<c "), feuille.count(" t=\"s\""));
    EXPECT_EQ(feuille.count(" s=\"1\""), 35);
    EXPECT_EQ(feuille.count(" s="), 35);
    const ResultatParsingImport relu = relire("p.xlsx");
    EXPECT_EQ(relu.lignes.constFirst().valeur("Price tax excluded"), "12.500000");
    EXPECT_EQ(relu.lignes.constFirst().valeur("Quantity"), "12");

    // Over a cell's limit the user is told, naming the product and the column, before any
    // file: declined, nothing is written; taken, the CSV export holds the whole text.
    Produit long_ = produitExemple();
    long_.langues[0].description = QString(40000, u'x');
    QString produit = traduire("commun.entites.produit_singulier");
    produit[0] = produit.at(0).toUpper();
    const QString raison = traduire("erreurs.texte_trop_long_xlsx_nom",
                                    {{"entite", produit}, {"id", "7"}, {"nom", long_.lireNom(1)}, {"colonne", "Description"},
                                     {"longueur", QLocale().toString(40000)}, {"limite", QLocale().toString(32767)}});
    for (const bool csv : {false, true}) {
        SCOPED_TRACE(csv);
        options->raisons.clear();
        options->prendreCSV = csv;
        selecteur->extensionsDemandees.clear();
        const bool ecrit = exporter(ServiceExport::pourProduits(1, std::nullopt), QList<Produit>{long_, produitExemple()},
                                    "long.csv", {ChoixLangueExport::langueActuelle, FormatExport::excel});
        EXPECT_EQ(ecrit, csv);
        EXPECT_EQ(options->raisons, QStringList{raison});
        EXPECT_EQ(QFile::exists(dossier.filePath("long.csv")), csv);
        EXPECT_EQ(selecteur->extensionsDemandees, csv ? QStringList{"csv"} : QStringList{});
    }
    const ResultatParsingImport reluCsv = relire("long.csv");
    ASSERT_EQ(reluCsv.lignes.size(), 2);
    EXPECT_EQ(reluCsv.lignes.constFirst().valeur("Description"), long_.langues[0].description);
}

// The program's own files give back every text as it was: line ends (CR LF, a lone CR),
// a tab, the spreadsheet format's escape written literally (alone, overlapping, the escaped
// underscore itself), and a features column whose names and values hold "," ":" and "\".
TEST_F(ExportTest, LesTextesRelusSontCeuxEcrits)
{
    Produit p = produitExemple();
    p.langues[0].description = QStringLiteral("Ligne 1\r\nLigne 2\rLigne 3\tfin");
    p.langues[0].descriptionCourte = QStringLiteral("_x0041_ puis _x0041_x0042_, _x005F_ et _x000d_ _xZZZZ_ _x12_");
    p.caracteristiques = {{1, QStringLiteral("Couleur"), 5, QStringLiteral("Bleu, nuit")},
                          {2, QStringLiteral("Format l:h"), 6, QStringLiteral("16:9")},
                          {3, QStringLiteral("Chemin"), 7, QStringLiteral("C:\\dossier\\")}};
    for (const auto& [nom, format] : {std::pair{"p.csv", FormatExport::csv}, std::pair{"p.xlsx", FormatExport::excel}}) {
        SCOPED_TRACE(nom);
        ASSERT_TRUE(exporter(ServiceExport::pourProduits(1, std::nullopt), QList<Produit>{p}, nom,
                             {ChoixLangueExport::langueActuelle, format}));
        const LigneFichierImport ligne = relire(nom).lignes.constFirst();
        EXPECT_EQ(ligne.valeur("Description"), p.langues[0].description);
        EXPECT_EQ(ligne.valeur("Summary"), p.langues[0].descriptionCourte);
        const ColonneCaracteristiques::Lecture lues =
            ColonneCaracteristiques::lire(ligne.valeur("Feature(Name:Value:Position)"));
        ASSERT_FALSE(lues.illisible.has_value()) << lues.illisible->toStdString();
        QStringList textes;
        for (const ColonneCaracteristiques::Element& e : lues.elements)
            textes.append(e.nom + u'|' + e.valeur + u'|' + QString::number(e.position));
        EXPECT_EQ(textes, (QStringList{"Couleur|Bleu, nuit|1", "Format l:h|16:9|2", "Chemin|C:\\dossier\\|3"}));
    }
}

} // namespace
} // namespace tests
