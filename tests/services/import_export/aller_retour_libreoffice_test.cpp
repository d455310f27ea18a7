// Round trips through LibreOffice (package libreoffice-calc-nogui), one conversion per target
// format: every export, in the current language and in all languages, as CSV and as XLSX,
// re-saved by LibreOffice, reads back with the same cells (a literal "_x0041_" and escaped
// features byte for byte); a flat ODS written here, converted to XLSX and to the legacy XLS,
// reads as the import expects of each cell kind (the XLS through the second reader). Skipped,
// naming the package, where soffice is not installed.
#include "fixture_export.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace tests {
namespace {

const char* const paquetLibreOffice = "libreoffice-calc-nogui";

// Both tests share the path found in SetUp and one soffice profile. They go through `convertir` to
// produce files and through `lire` to read them back with the real import service, so what is
// compared is always the outcome of an import, never raw file bytes.
class AllerRetourLibreOfficeTest : public FixtureExport {
protected:
    // GTEST_SKIP returns from here at once, so without soffice the base fixture is not set up and
    // googletest does not run the test body. The search therefore has to come before the base
    // SetUp.
    void SetUp() override
    {
        soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty())
            GTEST_SKIP() << "soffice is not installed (package " << paquetLibreOffice << ")";
        FixtureExport::SetUp();
    }

    // Converts the files with one soffice run into `sortie`; its own profile, a time limit.
    void convertir(const QStringList& fichiers, const QString& filtre, const QString& sortie,
                   const QString& filtreEntree = QString())
    {
        // With the user's default profile, an already running LibreOffice could take over the
        // request or hold the lock. The option wants a file URL, hence the conversion from the
        // local path.
        QStringList arguments{QStringLiteral("--headless"), QStringLiteral("--norestore"),
                              QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profil.path()).toString()};
        // Left empty, LibreOffice detects the input type itself, which is enough for XLSX and flat
        // ODS. CSV needs an explicit filter, since its separator, encoding and column types are
        // not stored in the file.
        if (!filtreEntree.isEmpty())
            arguments << QStringLiteral("--infilter=") + filtreEntree;
        // Output files keep the base name of their source and take the extension of the target, so
        // `sortie` must differ from the source folder whenever the format stays the same.
        arguments << QStringLiteral("--convert-to") << filtre << QStringLiteral("--outdir") << sortie;
        arguments << fichiers;
        QProcess processus;
        // Merging stderr into stdout lets the single `readAll` of the exit code check report
        // everything soffice printed.
        processus.setProcessChannelMode(QProcess::MergedChannels);
        processus.start(soffice, arguments);
        // ASSERT_TRUE and FAIL leave the function with a bare `return`, so this helper has to stay
        // `void`.
        ASSERT_TRUE(processus.waitForStarted(10000));
        // The base limit of 240000 ms is four minutes for a whole batch, passed through
        // `delaiAjuste`; the default of `waitForFinished` is only 30 seconds. After `kill`, the
        // second wait lets the process end before the QProcess is destroyed.
        if (!processus.waitForFinished(delaiAjuste(std::chrono::milliseconds(240000)).count())) {
            processus.kill();
            processus.waitForFinished();
            FAIL() << "soffice did not finish in time";
        }
        ASSERT_EQ(processus.exitCode(), 0) << processus.readAll().toStdString();
    }

    // Each read builds its own ServiceImport, so no state of the service passes from one file to
    // the next. The debug object is the shared one of `env`, which is how a test can look at the
    // messages of a read afterwards.
    std::optional<ResultatParsingImport> lire(const QString& chemin)
    {
        ServiceImport lecture(env.debug, selecteur, std::make_shared<QSettings>());
        return attendre(lecture.parserFichierDepuisChemin(chemin));
    }

    QString soffice;
    // One temporary folder per test, deleted with the fixture. Successive conversions of a test
    // can reuse it because `convertir` returns only once its process has ended.
    QTemporaryDir profil;
};

// Reduces a result to its header and value pairs, in row order and cell order, so that EXPECT_EQ
// notices a moved cell as well as a changed one. Whatever else a row holds stays out of the
// comparison.
QList<QList<std::pair<QString, QString>>> cellules(const ResultatParsingImport& r)
{
    QList<QList<std::pair<QString, QString>>> lignes;
    for (const LigneFichierImport& l : r.lignes)
        lignes.append(l.entrees());
    return lignes;
}

// All exports are written first, then converted in two batches, then compared. Starting soffice is
// slow, so there is one run per format rather than one per file.
TEST_F(AllerRetourLibreOfficeTest, ChaqueExportReluApresLibreOffice)
{
    languesBoutique();
    const QString base = QStringLiteral("https://shop.test");
    // The spreadsheet escape written literally, separators inside features. (LibreOffice itself
    // keeps a cell's line breaks as LF alone: a CR LF comes back as LF.)
    Produit octets = produitExemple();
    // In XLSX text, `_x0041_` is the escape for the letter A. Unless the writer escapes the
    // underscore itself, the cell comes back as "Ligne 2 A".
    octets.langues[0].description = QStringLiteral("Ligne 1\nLigne 2 _x0041_");
    // The name contains the colon that separates the parts of a feature, and the value contains
    // the comma that separates features. Both must come out with a backslash, as the last check of
    // this test spells out.
    octets.caracteristiques = {{1, QStringLiteral("Format l:h"), 5, QStringLiteral("Bleu, nuit")}};
    // Hides the entity type behind one signature, so nine differently typed exports can go through
    // the same loop. `nom` becomes the start of the file name.
    struct Definition {
        QString nom;
        std::function<bool(const QString&, OptionsExport)> exporter;
    };
    // The lambdas capture `base` and `octets` by reference, which holds because the list is used
    // only inside this test. `octets` must stay third among the products: the checks at the end
    // look for it at row index 2.
    const QList<Definition> definitions{
        {"produits", [&](const QString& f, OptionsExport o) { return exporter(ServiceExport::pourProduits(1, base), QList<Produit>{produitExemple(), produitExemple(), octets}, f, o); }},
        {"declinaisons", [&](const QString& f, OptionsExport o) { return exporter(ServiceExport::pourDeclinaisons(groupesExemple(), base), QList<DeclinaisonProduit>{declinaisonExemple()}, f, o); }},
        {"categories", [&](const QString& f, OptionsExport o) { return exporter(ServiceExport::pourCategories(1, base), QList<Categorie>{categorieExemple()}, f, o); }},
        {"marques", [&](const QString& f, OptionsExport o) { return exporter(ServiceExport::pourMarques(1, base), QList<Marque>{marqueExemple()}, f, o); }},
        {"fournisseurs", [&](const QString& f, OptionsExport o) { return exporter(ServiceExport::pourFournisseurs(1), QList<Fournisseur>{fournisseurExemple()}, f, o); }},
        {"groupes_attributs", [&](const QString& f, OptionsExport o) { return exporter(ServiceExport::pourGroupesAttributs(1), QList<GroupeAttribut>{groupeAttributExemple()}, f, o); }},
        {"valeurs_attributs", [&](const QString& f, OptionsExport o) { return exporter(ServiceExport::pourValeursAttributs(1), QList<ValeurAttribut>{valeurAttributExemple()}, f, o); }},
        {"caracteristiques", [&](const QString& f, OptionsExport o) { return exporter(ServiceExport::pourGroupesCaracteristiques(1), QList<GroupeCaracteristique>{caracteristiqueExemple()}, f, o); }},
        {"valeurs_caracteristiques", [&](const QString& f, OptionsExport o) { return exporter(ServiceExport::pourValeursCaracteristiques(1), QList<ValeurCaracteristique>{valeurCaracteristiqueExemple()}, f, o); }},
    };
    QStringList csv;
    QStringList xlsx;
    for (const Definition& d : definitions) {
        // Nine definitions in two language choices give 18 files per format. The suffix keeps both
        // choices apart, for example "produits_actuelle.csv" and "produits_toutes.csv".
        for (const ChoixLangueExport langue : {ChoixLangueExport::langueActuelle, ChoixLangueExport::toutesLesLangues}) {
            const QString nom = d.nom + (langue == ChoixLangueExport::langueActuelle ? "_actuelle" : "_toutes");
            ASSERT_TRUE(d.exporter(nom + ".csv", {langue, FormatExport::csv})) << nom.toStdString();
            ASSERT_TRUE(d.exporter(nom + ".xlsx", {langue, FormatExport::excel})) << nom.toStdString();
            csv.append(dossier.filePath(nom + ".csv"));
            xlsx.append(dossier.filePath(nom + ".xlsx"));
        }
    }
    // CSV goes to CSV and XLSX to XLSX under unchanged names, so converting in place would
    // overwrite the originals needed for the comparison.
    const QString sortie = dossier.filePath(QStringLiteral("libreoffice"));
    QDir().mkpath(sortie);
    // Every column read as text (format 2), UTF-8 (76), comma and double quote; written back the same way.
    QStringList colonnesTexte;
    // Builds pairs of column number and format, joined below as "1/2/2/2/3/2" and so on. A column
    // past 64 would fall back to automatic detection, where a text such as "3.0" could turn into
    // the number 3; an export with more columns needs a higher bound.
    for (int colonne = 1; colonne <= 64; ++colonne)
        colonnesTexte.append(QStringLiteral("%1/2").arg(colonne));
    // The output filter holds the extension, the filter name and its options, split by colons. In
    // both option strings the 1 after the encoding is the first line to read, so the header row is
    // kept.
    convertir(csv, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1"), sortie,
              QStringLiteral("CSV:44,34,76,1,") + colonnesTexte.join(u'/'));
    convertir(xlsx, QStringLiteral("xlsx"), sortie);

    for (const QString& chemin : csv + xlsx) {
        SCOPED_TRACE(QFileInfo(chemin).fileName().toStdString());
        // The original is read by the same importer as the re-saved file, so a mistake common to
        // both reads would go unnoticed here. The literal checks on the products below cover that
        // for the third row.
        const std::optional<ResultatParsingImport> original = lire(chemin);
        const std::optional<ResultatParsingImport> resauve = lire(QDir(sortie).filePath(QFileInfo(chemin).fileName()));
        ASSERT_TRUE(original.has_value());
        ASSERT_TRUE(resauve.has_value());
        // Two empty results would compare equal, so at least one row is required.
        EXPECT_GT(original->nombreLignes, 0);
        EXPECT_EQ(resauve->colonnes, original->colonnes);
        EXPECT_EQ(cellules(*resauve), cellules(*original));
        if (QFileInfo(chemin).fileName().startsWith(QLatin1String("produits"))) {
            // Must be an ASSERT, because `at(2)` is invalid on a shorter list.
            ASSERT_EQ(resauve->lignes.size(), 3);
            EXPECT_EQ(resauve->lignes.at(2).valeur("Description"), octets.langues[0].description);
            // "Format l:h" becomes `Format l\:h` and "Bleu, nuit" becomes `Bleu\, nuit`, while the
            // colons between name, value and position stay bare.
            EXPECT_EQ(resauve->lignes.at(2).valeur("Feature(Name:Value:Position)"), "Format l\\:h:Bleu\\, nuit:1");
        }
    }
}

// One row of every cell kind, the second column without header.
QByteArray classeurOds()
{
    // 300 characters exceed what a one-byte length can hold, and each "é" takes two bytes in
    // UTF-8, so a cut or a confusion of bytes with characters would show.
    const QString longue(300, QChar(u'é'));
    // Flat ODS is a single XML document, so no archive has to be built. For typed cells the value
    // is in the `office:` attributes, and the style decides the display: `ce1` leads to N1 with
    // one decimal, which shows 3 as "3.0". `%1` is the only place marker, so any text added here
    // must not contain a percent sign followed by a digit.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
               "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
               "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
               "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
               "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\" "
               "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" office:version=\"1.2\" "
               "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\"><office:automatic-styles>"
               "<number:number-style style:name=\"N1\"><number:number number:decimal-places=\"1\" "
               "number:min-integer-digits=\"1\"/></number:number-style>"
               "<number:date-style style:name=\"N2\"><number:year number:style=\"long\"/><number:text>-</number:text>"
               "<number:month number:style=\"long\"/><number:text>-</number:text><number:day number:style=\"long\"/>"
               "</number:date-style>"
               "<number:date-style style:name=\"N3\"><number:year number:style=\"long\"/><number:text>-</number:text>"
               "<number:month number:style=\"long\"/><number:text>-</number:text><number:day number:style=\"long\"/>"
               "<number:text> </number:text><number:hours number:style=\"long\"/><number:text>:</number:text>"
               "<number:minutes number:style=\"long\"/><number:text>:</number:text>"
               "<number:seconds number:style=\"long\"/></number:date-style>"
               "<style:style style:name=\"ce1\" style:family=\"table-cell\" style:data-style-name=\"N1\"/>"
               "<style:style style:name=\"ce2\" style:family=\"table-cell\" style:data-style-name=\"N2\"/>"
               "<style:style style:name=\"ce3\" style:family=\"table-cell\" style:data-style-name=\"N3\"/>"
               "</office:automatic-styles><office:body><office:spreadsheet><table:table table:name=\"Feuille\">"
               "<table:table-row>"
               "<table:table-cell office:value-type=\"string\"><text:p>Texte</text:p></table:table-cell>"
               "<table:table-cell/>"
               "<table:table-cell office:value-type=\"string\"><text:p>Entier</text:p></table:table-cell>"
               "<table:table-cell office:value-type=\"string\"><text:p>Réel</text:p></table:table-cell>"
               "<table:table-cell office:value-type=\"string\"><text:p>Date</text:p></table:table-cell>"
               "<table:table-cell office:value-type=\"string\"><text:p>Moment</text:p></table:table-cell>"
               "<table:table-cell office:value-type=\"string\"><text:p>Booléen</text:p></table:table-cell>"
               "<table:table-cell office:value-type=\"string\"><text:p>Long</text:p></table:table-cell>"
               "</table:table-row><table:table-row>"
               "<table:table-cell office:value-type=\"string\"><text:p>Crème brûlée; café</text:p></table:table-cell>"
               "<table:table-cell office:value-type=\"string\"><text:p>sans en-tête</text:p></table:table-cell>"
               "<table:table-cell office:value-type=\"float\" office:value=\"42\"><text:p>42</text:p></table:table-cell>"
               "<table:table-cell table:style-name=\"ce1\" office:value-type=\"float\" office:value=\"3\">"
               "<text:p>3.0</text:p></table:table-cell>"
               "<table:table-cell table:style-name=\"ce2\" office:value-type=\"date\" office:date-value=\"2024-01-05\">"
               "<text:p>2024-01-05</text:p></table:table-cell>"
               "<table:table-cell table:style-name=\"ce3\" office:value-type=\"date\" "
               "office:date-value=\"2024-01-05T09:07:03\"><text:p>2024-01-05 09:07:03</text:p></table:table-cell>"
               "<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"true\"><text:p>VRAI</text:p>"
               "</table:table-cell>"
               "<table:table-cell office:value-type=\"string\"><text:p>%1</text:p></table:table-cell>"
               "</table:table-row></table:table></office:spreadsheet></office:body></office:document>")
        .arg(longue)
        .toUtf8();
}

TEST_F(AllerRetourLibreOfficeTest, UnOdsConvertiEnXlsxEtEnXls)
{
    const QString source = dossier.filePath(QStringLiteral("cellules.fods"));
    ecrireFichier(source, classeurOds());
    const QString sortie = dossier.filePath(QStringLiteral("libreoffice"));
    QDir().mkpath(sortie);
    // One run takes a single target format, hence two calls; they leave cellules.xlsx and
    // cellules.xls side by side.
    convertir({source}, QStringLiteral("xlsx"), sortie);
    convertir({source}, QStringLiteral("xls"), sortie);

    // Seven names for eight cells in the row: the column without a header must not appear.
    const QStringList colonnes{"Texte", "Entier", "Réel", "Date", "Moment", "Booléen", "Long"};
    for (const QString extension : {"xlsx", "xls"}) {
        SCOPED_TRACE(extension.toStdString());
        // The legacy format stores a whole 3.0 as an integer record, and libfreexl gives no
        // display format beside it: only the XLSX reader sees the decimal place.
        const QString reel = extension == "xlsx" ? QStringLiteral("3.0") : QStringLiteral("3");
        // The boolean is expected as "1" and not as its displayed text "VRAI", dates in ISO order,
        // and 42 without decimals. "sans en-tête" is absent on purpose: the list comparison fails
        // if the import lets that cell through.
        const QList<std::pair<QString, QString>> attendu{
            {"Texte", "Crème brûlée; café"}, {"Entier", "42"}, {"Réel", reel}, {"Date", "2024-01-05"},
            {"Moment", "2024-01-05 09:07:03"}, {"Booléen", "1"}, {"Long", QString(300, QChar(u'é'))}};
        // The reader is recognised below by a debug message, so messages from the previous pass
        // must be gone before this read.
        env.debug->viderMessages();
        const std::optional<ResultatParsingImport> r = lire(QDir(sortie).filePath("cellules." + extension));
        ASSERT_TRUE(r.has_value());
        // Also holds for the .xls file: the reported format does not tell which reader did the
        // work, hence the check on the messages further down.
        EXPECT_EQ(r->format, "xlsx");
        EXPECT_EQ(r->colonnes, colonnes);
        ASSERT_EQ(r->nombreLignes, 1);
        EXPECT_EQ(r->lignes.constFirst().entrees(), attendu);
        // The legacy workbook is read by the second reader.
        const bool secondLecteur = !messagesDe(*env.debug, NiveauDebug::succes, "Excel (fallback)").isEmpty();
        // Checks both directions: the .xls must have gone through the fallback, and the .xlsx must
        // not have needed it.
        EXPECT_EQ(secondLecteur, extension == "xls");
    }
}

} // namespace
} // namespace tests
