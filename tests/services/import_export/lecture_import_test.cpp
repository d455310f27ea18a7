// The import file reader on real files in a temporary folder: the CSV rules (delimiter, quotes,
// byte-order mark, Windows line ends, strict UTF-8, repeated and empty headers), spreadsheets
// written by libxlsxwriter and zipped by hand (cell kinds, dates, cached formulas, the format's
// escapes, sparse and far cells), the second reader's flag, the file dialog's folder and the value conversion.
#include "classeurs_essai.h"
#include "support/attente.h"

#include "plateforme/traductions.h"
#include "services/utils/lecture_xlsx.h"
#include "services/utils/service_import.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

namespace tests {
namespace {

using Lignes = QList<QList<std::pair<QString, QString>>>;

Lignes lignesDe(const ResultatParsingImport& r)
{
    Lignes lignes;
    for (const LigneFichierImport& l : r.lignes) {
        QList<std::pair<QString, QString>> paires;
        for (const auto& e : l)
            paires.append(e);
        lignes.append(paires);
    }
    return lignes;
}

class LectureImportTest : public ::testing::Test {
protected:
    std::optional<ResultatParsingImport> lire(const QString& nom, const QByteArray& contenu)
    {
        const QString chemin = dossier.filePath(nom);
        ecrireFichier(chemin, contenu);
        service = std::make_unique<ServiceImport>(debug, selecteur, preferences);
        return attendre(service->parserFichierDepuisChemin(chemin));
    }

    QTemporaryDir dossier;
    std::shared_ptr<ServiceDebug> debug = journalMuet();
    std::shared_ptr<SelecteurFichiersEssai> selecteur = std::make_shared<SelecteurFichiersEssai>();
    std::shared_ptr<QSettings> preferences = std::make_shared<QSettings>();
    std::unique_ptr<ServiceImport> service;
};

TEST_F(LectureImportTest, FichiersCsv)
{
    struct Cas {
        const char* nom;
        QByteArray contenu;
        QStringList colonnes;
        Lignes lignes;
    };
    const QList<Cas> cas{
        {"two ';' and one ',' on the first line: ';'", "a;b;c,d\n1;2;3,4\n", {"a", "b", "c,d"}, {{{"a", "1"}, {"b", "2"}, {"c,d", "3,4"}}}},
        {"a tie: ','", "a;b,c\n1;2,3\n", {"a;b", "c"}, {{{"a;b", "1;2"}, {"c", "3"}}}},
        {"neither on the first line: ',' even when later lines hold ';'", "abc\n1;2\n", {"abc"}, {{{"abc", "1;2"}}}},
        {"quoted delimiters count on the first line", "\"x;y;z\",b\n1,2\n", {"x;y;z,b"}, {{{"x;y;z,b", "1,2"}}}},
        {"byte-order mark gone from the first header", "\xEF\xBB\xBFName,Prix\nTasse,12\n", {"Name", "Prix"},
         {{{"Name", "Tasse"}, {"Prix", "12"}}}},
        {"Windows line ends", "Name,Prix\r\nTasse,12\r\nBol,7\r\n", {"Name", "Prix"},
         {{{"Name", "Tasse"}, {"Prix", "12"}}, {{"Name", "Bol"}, {"Prix", "7"}}}},
        {"quotes: delimiters, doubled quotes and line ends inside a field", "a,b\n\"x,y\",\"il dit \"\"oui\"\"\nensuite\"\n",
         {"a", "b"}, {{{"a", "x,y"}, {"b", "il dit \"oui\"\nensuite"}}}},
        {"three Name headers, one with spaces", "Name, Name ,Name\n1,2,3\n", {"Name", "Name (2)", "Name (3)"},
         {{{"Name", "1"}, {"Name (2)", "2"}, {"Name (3)", "3"}}}},
        // A numbered header that the file already holds is numbered on: every column keeps its values.
        {"a numbered header equal to a header of the file", "Prix,Prix,Prix (2)\n1,2,3\n", {"Prix", "Prix (3)", "Prix (2)"},
         {{{"Prix", "1"}, {"Prix (3)", "2"}, {"Prix (2)", "3"}}}},
        {"an empty header stays", "a,,c\n1,2,3\n", {"a", "", "c"}, {{{"a", "1"}, {"", "2"}, {"c", "3"}}}},
        {"blank rows skipped, short and long rows", "a,b,c\n\n , \n1,2\n1,2,3,4\n", {"a", "b", "c"},
         {{{"a", "1"}, {"b", "2"}}, {{"a", "1"}, {"b", "2"}, {"c", "3"}}}},
        {"no line end at the end", "a\n1", {"a"}, {{{"a", "1"}}}},
        {"header only", "a,b\n", {"a", "b"}, {}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        debug->viderMessages();
        const std::optional<ResultatParsingImport> r = lire(QStringLiteral("fichier.csv"), c.contenu);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->colonnes, c.colonnes);
        EXPECT_EQ(lignesDe(*r), c.lignes);
        EXPECT_EQ(r->nombreLignes, c.lignes.size());
        EXPECT_EQ(r->format, "csv");
        EXPECT_EQ(r->nomFichier, "fichier.csv");
        EXPECT_EQ(r->dossier, QDir(dossier.path()).absolutePath());
        EXPECT_EQ(messagesDe(*debug, NiveauDebug::succes).size(), 1);
    }
}

// The file is read by pieces of 1 MiB: a letter or a doubled quote cut by the end of a piece
// reads as it would whole.
TEST_F(LectureImportTest, LesMorceauxDuFichierNeCoupentNiLettreNiGuillemets)
{
    constexpr qsizetype morceau = 1 << 20;
    QByteArray contenu = "a,b\n";
    contenu += QByteArray(morceau - 1 - contenu.size(), 'x') + "\xC3\xA9,\"y\"\"z\"\n";
    ASSERT_EQ(contenu.indexOf("\xC3"), morceau - 1);
    const QByteArray premier = contenu.sliced(4, morceau - 5);
    contenu += "\"" + QByteArray(2 * morceau - 1 - contenu.size() - 1, 'q') + "\"\"r\",s\n";
    ASSERT_EQ(contenu.indexOf("\"\"r"), 2 * morceau - 1);
    const std::optional<ResultatParsingImport> r = lire(QStringLiteral("grand.csv"), contenu);
    ASSERT_TRUE(r.has_value());
    ASSERT_EQ(r->lignes.size(), 2);
    EXPECT_EQ(r->lignes.at(0).valeur("a"), QString::fromLatin1(premier) + QStringLiteral("é"));
    EXPECT_EQ(r->lignes.at(0).valeur("b"), "y\"z");
    EXPECT_EQ(r->lignes.at(1).valeur("a").size(), morceau - 9);
    EXPECT_TRUE(r->lignes.at(1).valeur("a").endsWith("q\"r"));
    EXPECT_EQ(r->lignes.at(1).valeur("b"), "s");
}

TEST_F(LectureImportTest, CsvRefusesOuVides)
{
    // A single-byte code page with accented letters, or UTF-16, is refused, never read as mangled
    // text; the user is told to save the file as UTF-8.
    const QString prefixe = traduire("import.erreur_parsing_csv", {{"details", ""}});
    struct Cas {
        const char* nom;
        QByteArray contenu;
    };
    const QList<Cas> cas{
        {"cp1252.csv", "Nom,Prix\nCaf\xe9,3\n"},
        {"utf16.csv", QByteArray("\xFF\xFEN\0o\0m\0\n\0A\0\n\0", 14)},
        {"coupe.csv", "Nom\nCaf\xC3"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        debug->viderMessages();
        EXPECT_FALSE(lire(QString::fromLatin1(c.nom), c.contenu).has_value());
        EXPECT_EQ(messagesDe(*debug, NiveauDebug::erreur, prefixe).size(), 1);
        EXPECT_EQ(service->motifRefus(), traduire("import.csv_non_utf8", {{"fichier", c.nom}}));
    }

    debug->viderMessages();
    EXPECT_FALSE(lire(QStringLiteral("vide.csv"), "").has_value());
    EXPECT_EQ(messagesDe(*debug, NiveauDebug::avertissement, traduire("import.fichier_vide")).size(), 1);
    EXPECT_FALSE(service->lectureExcelEchouee());
}

// A workbook written by libxlsxwriter: header with an empty second cell, numbers, dates, a
// boolean, a formula with its cached value, a blank row.
QByteArray classeurXlsxwriter(const QString& chemin)
{
    lxw_workbook* classeur = workbook_new(QFile::encodeName(chemin).constData());
    lxw_worksheet* feuille = workbook_add_worksheet(classeur, "Première");
    workbook_add_worksheet(classeur, "Seconde");
    lxw_format* date = workbook_add_format(classeur);
    format_set_num_format(date, "dd/mm/yyyy");
    lxw_format* dateHeure = workbook_add_format(classeur);
    format_set_num_format(dateHeure, "yyyy-mm-dd hh:mm:ss");
    const char* entetes[] = {"Name", nullptr, "Prix", "Date", "Moment", "Actif", "Total", "Note"};
    for (int i = 0; i < 8; ++i) {
        if (entetes[i])
            worksheet_write_string(feuille, 0, i, entetes[i], nullptr);
    }
    worksheet_write_string(feuille, 1, 0, "  Tasse  ", nullptr);
    worksheet_write_string(feuille, 1, 1, "jamais lu", nullptr);
    worksheet_write_number(feuille, 1, 2, 12.5, nullptr);
    lxw_datetime jour{2024, 1, 5, 0, 0, 0};
    worksheet_write_datetime(feuille, 1, 3, &jour, date);
    lxw_datetime moment{2024, 1, 5, 9, 7, 3};
    worksheet_write_datetime(feuille, 1, 4, &moment, dateHeure);
    worksheet_write_boolean(feuille, 1, 5, 1, nullptr);
    worksheet_write_formula_num(feuille, 1, 6, "=C2*2", nullptr, 25);
    // Row 3 is blank but for the column without header; row 4 holds one value.
    worksheet_write_string(feuille, 2, 1, "hors colonne", nullptr);
    worksheet_write_number(feuille, 3, 2, 3, nullptr);
    worksheet_write_boolean(feuille, 3, 5, 0, nullptr);
    if (workbook_close(classeur) != LXW_NO_ERROR)
        throw std::runtime_error("workbook_close");
    return lireFichier(chemin);
}

TEST_F(LectureImportTest, ClasseurEcritParLibxlsxwriter)
{
    const QByteArray octets = classeurXlsxwriter(dossier.filePath(QStringLiteral("source.xlsx")));
    // The extension is compared lower-cased.
    const std::optional<ResultatParsingImport> r = lire(QStringLiteral("Classeur.XLSX"), octets);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->format, "xlsx");
    EXPECT_EQ(r->colonnes, (QStringList{"Name", "Prix", "Date", "Moment", "Actif", "Total", "Note"}));
    const Lignes attendu{
        {{"Name", "Tasse"}, {"Prix", "12.5"}, {"Date", "2024-01-05"}, {"Moment", "2024-01-05 09:07:03"}, {"Actif", "1"},
         {"Total", "25"}, {"Note", ""}},
        {{"Name", ""}, {"Prix", "3"}, {"Date", ""}, {"Moment", ""}, {"Actif", "0"}, {"Total", ""}, {"Note", ""}},
    };
    EXPECT_EQ(lignesDe(*r), attendu);
    EXPECT_EQ(messagesDe(*debug, NiveauDebug::debug, "📂 Feuilles trouvées: Première, Seconde").size(), 1);
    EXPECT_EQ(messagesDe(*debug, NiveauDebug::debug, "📂 Feuille sélectionnée: Première").size(), 1);
    EXPECT_FALSE(service->lectureExcelEchouee());
}

TEST_F(LectureImportTest, ClasseursZippesALaMain)
{
    const QByteArray styles = "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"[$-40C]d\\ mmmm\\ yyyy;@\"/>"
                              "</numFmts><cellXfs count=\"4\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/>"
                              "<xf numFmtId=\"22\"/><xf numFmtId=\"2\"/></cellXfs>";
    struct Cas {
        const char* nom;
        QByteArray feuille;
        QByteArray chaines;
        QByteArray proprietes;
        QStringList colonnes;
        Lignes lignes;
    };
    const QList<Cas> cas{
        {"inline and shared strings (rich runs, phonetic runs left out), float, cached formulas",
         "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t> Nom </t></is></c><c r=\"B1\" t=\"s\"><v>0</v></c>"
         "<c r=\"C1\" t=\"s\"><v>1</v></c><c r=\"D1\" t=\"inlineStr\"><is><t>Texte</t></is></c></row>"
         "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\"><v>3.0</v></c><c r=\"C2\"><f>B2*2</f><v>6</v></c>"
         "<c r=\"D2\" t=\"str\"><f>A2&amp;\"!\"</f><v>Bol!</v></c></row>",
         "<si><t>Prix</t></si><si><r><t>Dou</t></r><r><t>ble</t></r><rPh><t>ダブル</t></rPh></si><si><t>Bol</t></si>",
         {}, {"Nom", "Prix", "Double", "Texte"}, {{{"Nom", "Bol"}, {"Prix", "3.0"}, {"Double", "6"}, {"Texte", "Bol!"}}}},
        {"booleans, errors, ISO dates, dates by built-in and custom formats",
         "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>b</t></is></c>"
         "<c r=\"C1\" t=\"inlineStr\"><is><t>c</t></is></c><c r=\"D1\" t=\"inlineStr\"><is><t>d</t></is></c>"
         "<c r=\"E1\" t=\"inlineStr\"><is><t>e</t></is></c><c r=\"F1\" t=\"inlineStr\"><is><t>f</t></is></c>"
         "<c r=\"G1\" t=\"inlineStr\"><is><t>g</t></is></c><c r=\"H1\" t=\"inlineStr\"><is><t>h</t></is></c></row>"
         "<row r=\"2\"><c r=\"A2\" t=\"b\"><v>1</v></c><c r=\"B2\" t=\"e\"><v>#DIV/0!</v></c>"
         "<c r=\"C2\" t=\"d\"><v>2024-01-05T09:07:03</v></c><c r=\"D2\" s=\"1\"><v>45296</v></c>"
         "<c r=\"E2\" s=\"2\"><v>45296</v></c><c r=\"F2\" s=\"3\"><v>45296.379895833335</v></c>"
         "<c r=\"G2\" s=\"4\"><v>3</v></c><c r=\"H2\"><v>3</v></c></row>",
         {}, {}, {"a", "b", "c", "d", "e", "f", "g", "h"},
         // A whole number shown with decimal places is a floating-point cell.
         {{{"a", "1"}, {"b", "#DIV/0!"}, {"c", "2024-01-05 09:07:03"}, {"d", "2024-01-05"}, {"e", "2024-01-05"},
           {"f", "2024-01-05 09:07:03"}, {"g", "3.0"}, {"h", "3"}}}},
        {"the 1904 date system", "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>d</t></is></c></row>"
                                 "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>43834</v></c></row>",
         {}, "<workbookPr date1904=\"1\"/>", {"d"}, {{{"d", "2024-01-05"}}}},
        {"cells and rows without reference, a missing header cell",
         "<row><c t=\"inlineStr\"><is><t>a</t></is></c><c/><c t=\"inlineStr\"><is><t>c</t></is></c></row>"
         "<row><c><v>1</v></c><c><v>2</v></c><c><v>3</v></c></row>",
         {}, {}, {"a", "c"}, {{{"a", "1"}, {"c", "3"}}}},
        // As Excel and LibreOffice write a CR; "_x005F_" is the underscore of a literal one.
        {"the format's _xHHHH_ escapes undone in shared, inline and formula texts",
         "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>b</t></is></c>"
         "<c r=\"C1\" t=\"inlineStr\"><is><t>c</t></is></c></row>"
         "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\" t=\"inlineStr\"><is><t>_x005F_x0041_ _x00e9_</t></is></c>"
         "<c r=\"C2\" t=\"str\"><f>A2</f><v>_x0041__xZZZZ__x41_</v></c></row>",
         "<si><t>Ligne 1_x000D_\nLigne 2</t></si>", {}, {"a", "b", "c"},
         {{{"a", "Ligne 1\r\nLigne 2"}, {"b", "_x0041_ é"}, {"c", "A_xZZZZ__x41_"}}}},
        // A row whose only value lies in a column without header is blank.
        {"the farthest cell of a sheet allocates nothing",
         "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c></row>"
         "<row r=\"1048576\"><c r=\"XFD1048576\" t=\"inlineStr\"><is><t>loin</t></is></c></row>"
         "<row r=\"1048575\"><c r=\"XFD1048575\" t=\"inlineStr\"><is><t>loin</t></is></c>"
         "<c r=\"A1048575\" t=\"inlineStr\"><is><t>près</t></is></c></row>",
         {}, {}, {"a"}, {{{"a", "près"}}}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const std::optional<ResultatParsingImport> r =
            lire(QStringLiteral("main.xlsx"), classeurALaMain(c.feuille, c.chaines, styles, c.proprietes));
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->colonnes, c.colonnes);
        EXPECT_EQ(lignesDe(*r), c.lignes);
        EXPECT_FALSE(service->lectureExcelEchouee());
    }
}

TEST_F(LectureImportTest, ClasseursRefusesEtDrapeauDuSecondLecteur)
{
    const QString erreurExcel = traduire("import.erreur_parsing_excel", {{"details", ""}});
    struct Cas {
        const char* nom;
        QByteArray contenu;
        bool resultat;
        bool drapeau;
        QString journal;
        NiveauDebug niveau;
    };
    const QList<Cas> cas{
        {"neither reader reads it", "ceci n'est pas un classeur", false, true, erreurExcel, NiveauDebug::erreur},
        {"a column beyond the sheet's limits", classeurALaMain("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>"), false, true,
         erreurExcel, NiveauDebug::erreur},
        {"a shared string that does not exist", classeurALaMain("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c></row>"), false,
         true, erreurExcel, NiveauDebug::erreur},
        {"no header: the first reader's warning, the flag stays down",
         classeurALaMain("<row r=\"2\"><c r=\"A2\"><v>1</v></c></row>"), false, false, traduire("import.entetes_vides"),
         NiveauDebug::avertissement},
        {"no row", classeurALaMain(""), false, false, traduire("import.fichier_vide"), NiveauDebug::avertissement},
        {"an empty legacy workbook saved by LibreOffice: empty, not unreadable",
         lireFichier(QStringLiteral(QUORBELIN_SOURCE_DIR "/tests/support/fixtures/import/vide.xls")), false, false,
         traduire("import.fichier_vide"), NiveauDebug::avertissement},
        {"a header only", classeurALaMain("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c></row>"), true,
         false, QString(), NiveauDebug::succes},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        debug->viderMessages();
        const std::optional<ResultatParsingImport> r = lire(QStringLiteral("classeur.xls"), c.contenu);
        EXPECT_EQ(r.has_value(), c.resultat);
        if (r)
            EXPECT_EQ(r->nombreLignes, 0);
        EXPECT_EQ(service->lectureExcelEchouee(), c.drapeau);
        EXPECT_EQ(messagesDe(*debug, c.niveau, c.journal).size(), 1);
    }
}

TEST_F(LectureImportTest, UneBombeXmlEstRefusee)
{
    // A billion copies of one letter through nested entities, in the workbook's sheet name.
    QByteArray entites = "<!ENTITY e0 \"a\">";
    for (int i = 1; i <= 9; ++i)
        entites += QStringLiteral("<!ENTITY e%1 \"%2\">").arg(i).arg(QStringLiteral("&e%1;").arg(i - 1).repeated(10)).toUtf8();
    const QByteArray bombe = zipper(
        {{QStringLiteral("xl/workbook.xml"), "<?xml version=\"1.0\"?><!DOCTYPE workbook [" + entites +
                                                 "]><workbook xmlns:r=\"urn:r\"><sheets><sheet name=\"&e9;\" r:id=\"rId1\"/>"
                                                 "</sheets></workbook>"},
         {QStringLiteral("xl/_rels/workbook.xml.rels"), "<Relationships/>"}});
    QElapsedTimer minuterie;
    minuterie.start();
    EXPECT_FALSE(lire(QStringLiteral("entites.xlsx"), bombe).has_value());
    EXPECT_LT(minuterie.elapsed(), 5000);
    EXPECT_TRUE(service->lectureExcelEchouee());
    EXPECT_EQ(messagesDe(*debug, NiveauDebug::debug, "📂 Erreur initiale: XML invalide").size(), 1);
}

TEST_F(LectureImportTest, UneBombeZipEstRefuseeSansToutDecompresser)
{
    // 300 MB of zeros, deflated to well under a megabyte, as the workbook's first entry.
    const QByteArray zeros(300 * 1024 * 1024, '0');
    const QByteArray bombe = zipper({{QStringLiteral("xl/workbook.xml"), zeros},
                                     {QStringLiteral("xl/_rels/workbook.xml.rels"), "<Relationships/>"}});
    ASSERT_LT(bombe.size(), 2 * 1024 * 1024);
    EXPECT_FALSE(lire(QStringLiteral("bombe.xlsx"), bombe).has_value());
    // Too big is no damage: the user is told so, not advised to save it as CSV.
    EXPECT_FALSE(service->lectureExcelEchouee());
    EXPECT_EQ(service->motifRefus(), traduire("import.feuille_trop_grande",
                                              {{"fichier", "bombe.xlsx"}, {"limite", QLocale().toString(8'000'000)}}));
    EXPECT_TRUE(messagesDe(*debug, NiveauDebug::debug, "Erreur initiale").isEmpty());
}

// The sheet's cells are counted as they are read, empty ones too, and the bound refuses the
// sheet before more are kept; a cell whose text is empty is never kept.
TEST(LectureXlsxTest, LesCellulesSontCompteesEtLesVidesNeSontPasGardees)
{
    QByteArray donnees = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c></row><row r=\"2\">";
    for (int i = 0; i < 50; ++i)
        donnees += "<c><v/></c><c t=\"inlineStr\"><is><t> </t></is></c>";
    donnees += "</row><row r=\"3\"><c r=\"A3\"><v>7</v></c></row>";
    const QByteArray classeur = classeurALaMain(donnees);
    EXPECT_THROW(LectureXlsx::lire(classeur, 101), FeuilleTropGrande);
    const Classeur lu = LectureXlsx::lire(classeur, 102);
    ASSERT_TRUE(lu.premiereFeuille.has_value());
    const FeuilleClasseur& feuille = *lu.premiereFeuille;
    ASSERT_EQ(feuille.nombreCellules(), 2);
    EXPECT_EQ(feuille.cellule(0).ligne, 0);
    EXPECT_EQ(feuille.cellule(1).ligne, 2);
    EXPECT_EQ(feuille.nombreLignes, 3);
    EXPECT_EQ(feuille.nombreColonnes, 100);
    // Shared strings are bounded alike.
    EXPECT_THROW(LectureXlsx::lire(classeurALaMain("", "<si><t>a</t></si><si><t>b</t></si>"), 1), FeuilleTropGrande);
}

// A FORMAT record whose string is longer than the record (two bytes of the sample workbook
// changed) made the legacy library read past its buffer: the workbook is refused before the
// library sees it, while the sample itself still reads.
TEST_F(LectureImportTest, UnClasseurXlsAuxLongueursTrompeusesEstRefuse)
{
    const QString exemples = QStringLiteral(QUORBELIN_SOURCE_DIR "/tests/support/fixtures/import/");
    const std::optional<ResultatParsingImport> sain = lire(QStringLiteral("sain.xls"), lireFichier(exemples + "cellules.xls"));
    ASSERT_TRUE(sain.has_value());
    EXPECT_GT(sain->nombreLignes, 0);

    debug->viderMessages();
    EXPECT_FALSE(lire(QStringLiteral("format.xls"), lireFichier(exemples + "cellules_format_trompeur.xls")).has_value());
    EXPECT_TRUE(service->lectureExcelEchouee());
    EXPECT_EQ(messagesDe(*debug, NiveauDebug::erreur, "texte plus long que son enregistrement").size(), 1);
}

// A workbook LibreOffice saved in the legacy format: the formulas read as their cached results
// (a number in the formula's record, a text in the record after it, a boolean, an error, an
// empty text), a whole number as the integer (an EAN13 typed as a number). A formula whose text
// result is missing refuses the workbook rather than show an empty cell.
TEST_F(LectureImportTest, UnXlsDeLibreOfficeDonneLesResultatsDeSesFormules)
{
    const QByteArray formules = lireFichier(QStringLiteral(QUORBELIN_SOURCE_DIR "/tests/support/fixtures/import/formules.xls"));
    const std::optional<ResultatParsingImport> r = lire(QStringLiteral("formules.xls"), formules);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->colonnes, (QStringList{"Reference", "Double", "Quart", "Texte", "Vrai", "Erreur", "Vide", "EAN13"}));
    const Lignes attendu{
        {{"Reference", "TAS-1"}, {"Double", "42"}, {"Quart", "2.5"}, {"Texte", "REF-7"}, {"Vrai", "1"},
         {"Erreur", "#DIV/0!"}, {"Vide", ""}, {"EAN13", "1234567890123"}},
        {{"Reference", "TAS-2"}, {"Double", "43"}, {"Quart", "5"}, {"Texte", "Crème brûlée œuf"}, {"Vrai", "0"},
         {"Erreur", "#N/A"}, {"Vide", ""}, {"EAN13", "4006381333931"}},
    };
    EXPECT_EQ(lignesDe(*r), attendu);

    // The text result's record (STRING) given another type.
    QByteArray sansTexte = formules;
    const qsizetype texte = sansTexte.indexOf("REF-7");
    ASSERT_GT(texte, 7);
    ASSERT_EQ(sansTexte.mid(texte - 7, 2), QByteArray("\x07\x02", 2));
    sansTexte[texte - 7] = '\x7F';
    debug->viderMessages();
    EXPECT_FALSE(lire(QStringLiteral("sans_texte.xls"), sansTexte).has_value());
    EXPECT_EQ(service->motifRefus(), traduire("import.formule_illisible", {{"fichier", "sans_texte.xls"}}));
    EXPECT_EQ(messagesDe(*debug, NiveauDebug::avertissement, *service->motifRefus()).size(), 1);
}

// One byte of a LibreOffice workbook changed (a shared string's option byte inside a CONTINUE
// record) made libfreexl read past its buffers and crash, and the program with it: the library
// now reads in a process of its own, and the workbook is refused with the advice to save it as CSV.
TEST_F(LectureImportTest, UnXlsQuiFaitTomberLaBibliothequeEstRefuse)
{
    const QString exemples = QStringLiteral(QUORBELIN_SOURCE_DIR "/tests/support/fixtures/import/");
    const std::optional<ResultatParsingImport> sain = lire(QStringLiteral("chaines.xls"), lireFichier(exemples + "chaines.xls"));
    ASSERT_TRUE(sain.has_value());
    EXPECT_EQ(sain->nombreLignes, 130);
    EXPECT_EQ(sain->lignes.at(3).valeur("Nom"), "Œuvre n°3 — “série”");

    debug->viderMessages();
    EXPECT_FALSE(lire(QStringLiteral("endommage.xls"), lireFichier(exemples + "chaines_option_trompeuse.xls")).has_value());
    EXPECT_TRUE(service->lectureExcelEchouee());
    EXPECT_FALSE(service->motifRefus().has_value());
    EXPECT_EQ(messagesDe(*debug, NiveauDebug::erreur, "le lecteur s'est arrêté dessus").size(), 1);
}

TEST_F(LectureImportTest, LeChoixDuFichierRetientSonDossier)
{
    QDir(dossier.path()).mkpath(QStringLiteral("a/b"));
    const QString chemin = dossier.filePath(QStringLiteral("a/b/produits.csv"));
    ecrireFichier(chemin, "Name\nTasse\n");
    ServiceImport premier(debug, selecteur, preferences);
    selecteur->ouverture = chemin;
    const std::optional<ResultatParsingImport> r = attendre(premier.selectionnerEtParserFichier());
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->nomFichier, "produits.csv");
    EXPECT_EQ(selecteur->extensionsDemandees, (QStringList{"csv", "xlsx", "xls"}));

    // A cancelled pick: nothing, unlogged, and the next one starts in the remembered folder.
    const qsizetype avant = debug->messages().size();
    selecteur->ouverture.reset();
    ServiceImport second(debug, selecteur, std::make_shared<QSettings>());
    EXPECT_FALSE(attendre(second.selectionnerEtParserFichier()).has_value());
    EXPECT_EQ(debug->messages().size(), avant);
    EXPECT_EQ(selecteur->dossiersInitiaux, (QList<std::optional<QString>>{std::nullopt, QFileInfo(chemin).absolutePath()}));

    // A text file picked: its extension named in the error; dropped, it is ignored silently.
    const QString texte = dossier.filePath(QStringLiteral("notes.txt"));
    ecrireFichier(texte, "x");
    selecteur->ouverture = texte;
    EXPECT_FALSE(attendre(second.selectionnerEtParserFichier()).has_value());
    EXPECT_EQ(messagesDe(*debug, NiveauDebug::erreur, traduire("import.format_non_supporte", {{"format", "txt"}})).size(), 1);
    const qsizetype apresTexte = debug->messages().size();
    EXPECT_FALSE(attendre(second.parserFichierDepuisChemin(texte)).has_value());
    EXPECT_EQ(debug->messages().size(), apresTexte);
}

TEST(ConversionValeurImportTest, ParType)
{
    struct Cas {
        QString valeur;
        QString type;
        QVariant attendu;
    };
    const QList<Cas> cas{
        {"12,50", "double", 12.5},   {"abc", "double", QVariant()}, {" 42 ", "int", qint64(42)},
        {"-3", "int", qint64(-3)},   {"abc", "int", QVariant()},    {"4.5", "int", QVariant()},
        {"Oui", "bool", true},       {"yes", "bool", true},         {"TRUE", "bool", true},
        {"2", "bool", false},        {"non", "bool", false},        {"texte", "string", "texte"},
        {"2024-01-05", "date", "2024-01-05"},
        {"2024-01-05T09:07:03", "datetime", QDateTime(QDate(2024, 1, 5), QTime(9, 7, 3))},
        {"2024-01-05", "datetime", QDate(2024, 1, 5).startOfDay()},
        {"demain", "datetime", QVariant()},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE((c.valeur + " as " + c.type).toStdString());
        EXPECT_EQ(ServiceImport::convertirValeur(c.valeur, c.type), c.attendu);
    }
    for (const QString type : {"int", "double", "bool", "datetime", "string", "date"})
        EXPECT_FALSE(ServiceImport::convertirValeur(QString(), type).isValid()) << type.toStdString();
}

} // namespace
} // namespace tests
