// The import file reader on hostile and plausible files: for each, the time from the file to its
// rows or its refusal, and the peak resident size it took (the growth of the process's peak over
// its size before the read, the file already on disk). The hostile set: a text nested 100,000
// elements deep, one shared string of 8 MiB behind a blank shown by 10,000 cells, a sheet of 16
// million cells deflated to under a megabyte, one of 7.99 million distinct numbers under 1,000
// headers (every cell read into the rows), a CSV line of 5
// million fields, 10.5 million one-character CSV cells, a legacy workbook that makes libfreexl
// crash; the plausible one: a 100,000-product export of 55 columns with its descriptions
// (some 170 MB). Each file is read or refused as expected, with a peak under 1 GB, and within 4
// times its size for the export; a refused file takes seconds. Prints "ratio:", the largest
// peak over its bound (at most 1 in a full run). "--petit" reads smaller files, in the test
// suite, without holding them to the bounds.
#include "support_bench.h"
#include "support/pic_memoire.h"

#include "plateforme/allocation_memoire.h"
#include "services/utils/analyse_fichier_import.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <malloc.h>
#include <minizip/zip.h>

namespace {

constexpr qint64 mo = 1000 * 1000;
constexpr qint64 memoireMax = 1000 * mo;
constexpr double facteurExportMax = 4.0;
constexpr qint64 refusMaxMs = 10'000;

void zipper(const QList<std::pair<QString, QByteArray>>& entrees, const QString& chemin)
{
    zipFile zip = zipOpen64(QFile::encodeName(chemin).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        throw std::runtime_error("zipOpen64");
    for (const auto& [nom, contenu] : entrees) {
        zip_fileinfo info{};
        if (zipOpenNewFileInZip64(zip, nom.toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9, 1) !=
                ZIP_OK ||
            zipWriteInFileInZip(zip, contenu.constData(), static_cast<unsigned>(contenu.size())) != ZIP_OK ||
            zipCloseFileInZip(zip) != ZIP_OK)
            throw std::runtime_error("zip entry");
    }
    if (zipClose(zip, nullptr) != ZIP_OK)
        throw std::runtime_error("zipClose");
}

// A workbook around one sheet's rows and its shared strings.
void classeur(const QString& chemin, const QByteArray& lignes, const QByteArray& chaines = {})
{
    const QByteArray relations =
        "<Relationships><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"http://"
        "schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>"
        "</Relationships>";
    const QByteArray classeur = "<workbook xmlns:r=\"urn:r\"><sheets><sheet name=\"F\" r:id=\"rId1\"/></sheets></workbook>";
    QList<std::pair<QString, QByteArray>> entrees{
        {QStringLiteral("xl/workbook.xml"), classeur},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), relations},
        {QStringLiteral("xl/worksheets/sheet1.xml"), "<worksheet><sheetData>" + lignes + "</sheetData></worksheet>"},
    };
    if (!chaines.isEmpty())
        entrees.append({QStringLiteral("xl/sharedStrings.xml"), "<sst>" + chaines + "</sst>"});
    zipper(entrees, chemin);
}

void ecrire(const QString& chemin, const QByteArray& contenu)
{
    QFile f(chemin);
    if (!f.open(QIODevice::WriteOnly) || f.write(contenu) != contenu.size())
        throw std::runtime_error("cannot write " + chemin.toStdString());
}

// A header row, then `lignes` rows of `colonnes` numeric cells: the header over every column
// and distinct values when `pleine` (every cell goes to the rows read), else a header "a" alone
// and "1" everywhere (the sheet deflates to under a megabyte).
void feuilleDeNombres(const QString& chemin, int lignes, int colonnes, bool pleine)
{
    QByteArray donnees = "<row r=\"1\">";
    for (int c = 0; c < (pleine ? colonnes : 1); ++c)
        donnees += "<c t=\"inlineStr\"><is><t>c" + QByteArray::number(c) + "</t></is></c>";
    donnees += "</row>";
    const QByteArray ligne = "<row>" + QByteArray("<c><v>1</v></c>").repeated(colonnes) + "</row>";
    donnees.reserve(donnees.size() + qsizetype(lignes) * (pleine ? ligne.size() * 2 : ligne.size()));
    for (int l = 0; l < lignes; ++l) {
        if (!pleine) {
            donnees += ligne;
            continue;
        }
        donnees += "<row>";
        for (int c = 0; c < colonnes; ++c)
            donnees += "<c><v>" + QByteArray::number(qint64(l) * colonnes + c) + "</v></c>";
        donnees += "</row>";
    }
    classeur(chemin, donnees);
}

void texteImbrique(const QString& chemin)
{
    const int profondeur = 100000;
    classeur(chemin, "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>",
             "<si><t>" + QByteArray("<b>").repeated(profondeur) + "x" + QByteArray("</b>").repeated(profondeur) + "</t></si>");
}

void chainePartagee(const QString& chemin, int cellules, qint64 taille)
{
    QByteArray lignes = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Texte</t></is></c></row>";
    for (int ligne = 2; ligne <= cellules + 1; ++ligne)
        lignes += "<row r=\"" + QByteArray::number(ligne) + "\"><c r=\"A" + QByteArray::number(ligne) +
                  "\" t=\"s\"><v>0</v></c></row>";
    classeur(chemin, lignes, "<si><t xml:space=\"preserve\"> " + QByteArray(taille, 'x') + "</t></si>");
}

// A product export: 55 columns, about 1 KB of description, 0.3 KB of summary and 0.4 KB for
// the 53 others a row, repeated values among them as a catalogue has.
void exportProduits(const QString& chemin, int produits)
{
    QFile f(chemin);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + chemin.toStdString());
    QByteArrayList entete{"Product ID", "Active (0/1)", "Name *", "Categories (x,y,z...)", "Price tax excluded",
                          "Reference #", "EAN13", "Quantity", "Summary", "Description"};
    for (int i = static_cast<int>(entete.size()); i < 55; ++i)
        entete.append("Colonne " + QByteArray::number(i));
    f.write(entete.join(',') + '\n');
    const QByteArray phrase = "Une tasse en porcelaine fine, cuite deux fois, d'une contenance de 25 cl. ";
    for (int i = 1; i <= produits; ++i) {
        QByteArrayList ligne{QByteArray::number(i), "1", "Produit " + QByteArray::number(i), "\"Cuisine,Salon\"",
                             QByteArray::number(i % 97 + 0.5), "REF-" + QByteArray::number(i),
                             QByteArray::number(3760000000000LL + i), QByteArray::number(i % 40),
                             "\"" + phrase.repeated(4) + "\"", "\"" + phrase.repeated(14) + "\""};
        for (int c = static_cast<int>(ligne.size()); c < 55; ++c)
            ligne.append(c % 3 == 0 ? QByteArray() : QByteArray::number((i * c) % 1000) + ".5");
        f.write(ligne.join(',') + '\n');
    }
}

struct Cas {
    std::string nom;
    QString chemin;
    bool refuse = false;    // expected outcome
    qint64 borne = memoireMax;
    qint64 pic = 0;
    qint64 ms = 0;
    bool lu = false;
};

void lire(benchmark::State& etat, Cas* c)
{
    for (auto _ : etat) {
        malloc_trim(0);
        const qint64 avant = tests::remettrePicMemoire();
        QElapsedTimer minuterie;
        minuterie.start();
        const QString nom = QFileInfo(c->chemin).fileName();
        const AnalyseImport analyse = c->chemin.endsWith(QLatin1String(".csv"))
                                          ? AnalyseFichierImport::analyserCSV(c->chemin, nom)
                                          : AnalyseFichierImport::analyserExcel(c->chemin, nom);
        c->ms = minuterie.elapsed();
        c->pic = tests::champStatutProcessus("VmHWM") - avant;
        c->lu = analyse.resultat.has_value();
        etat.counters["peak_MB"] = static_cast<double>(c->pic) / mo;
    }
}

} // namespace

int main(int argc, char** argv)
{
    reglerAllocationMemoire();
    QCoreApplication application(argc, argv);
    const bench::Options options = bench::Options::lire(argc, argv);
    const bool petit = options.petit;
    QTemporaryDir dossier;
    const auto chemin = [&dossier](const char* nom) { return dossier.filePath(QString::fromLatin1(nom)); };

    QList<Cas> cas;
    texteImbrique(chemin("imbrique.xlsx"));
    cas.append({"nested text", chemin("imbrique.xlsx"), true});
    chainePartagee(chemin("partagee.xlsx"), petit ? 100 : 10000, petit ? 1 << 20 : 8 << 20);
    cas.append({"shared string blow-up", chemin("partagee.xlsx"), false});
    if (petit) {
        feuilleDeNombres(chemin("cellules.xlsx"), 100, 100, true);
        cas.append({"numeric sheet", chemin("cellules.xlsx"), false});
    } else {
        feuilleDeNombres(chemin("seize_millions.xlsx"), 1024, 16384, false);
        cas.append({"16.8M-cell sheet", chemin("seize_millions.xlsx"), true});
        feuilleDeNombres(chemin("huit_millions.xlsx"), 7'990'000 / 1000, 1000, true);
        cas.append({"7.99M-cell sheet", chemin("huit_millions.xlsx"), false});
    }
    ecrire(chemin("large.csv"), QByteArray("a,").repeated(petit ? 20000 : 5 << 20) + "\n1\n");
    cas.append({"wide CSV", chemin("large.csv"), true});
    {
        // 10 columns of one character; 10.5 million cells (20,000 in the small run).
        const int lignes = petit ? 2000 : 1'050'000;
        ecrire(chemin("un_caractere.csv"), "a,b,c,d,e,f,g,h,i,j\n" + QByteArray("1,2,3,4,5,6,7,8,9,0\n").repeated(lignes));
        cas.append({"one-character CSV cells", chemin("un_caractere.csv"), !petit});
    }
    QFile::copy(QStringLiteral(QUORBELIN_SOURCE_DIR "/tests/support/fixtures/import/chaines_option_trompeuse.xls"),
                chemin("endommage.xls"));
    cas.append({"XLS crashing libfreexl", chemin("endommage.xls"), true});
    exportProduits(chemin("export.csv"), petit ? 1000 : 100000);
    const qint64 tailleExport = QFileInfo(chemin("export.csv")).size();
    cas.append({"170 MB product export", chemin("export.csv"), false,
                std::min<qint64>(memoireMax, static_cast<qint64>(facteurExportMax * tailleExport))});

    for (Cas& c : cas)
        benchmark::RegisterBenchmark(("lecture/" + c.nom).c_str(), lire, &c)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    bool concluant = true;
    double ratio = 0;
    for (const Cas& c : cas) {
        const bool issue = c.lu == !c.refuse;
        const bool dansLesBornes = c.pic <= c.borne && (!c.refuse || c.ms <= refusMaxMs);
        std::printf("%s: %s in %lld ms, peak %.1f MB (bound %.0f MB)\n", c.nom.c_str(), c.lu ? "read" : "refused",
                    static_cast<long long>(c.ms), static_cast<double>(c.pic) / mo, static_cast<double>(c.borne) / mo);
        ratio = std::max(ratio, static_cast<double>(c.pic) / static_cast<double>(c.borne));
        if (!issue || (!petit && !dansLesBornes)) {
            std::fprintf(stderr, "lecture_fichiers_import: %s %s\n", c.nom.c_str(),
                         !issue ? (c.refuse ? "was read, not refused" : "was refused, not read") : "out of its bounds");
            concluant = false;
        }
    }
    std::printf("export size: %.1f MB\nratio: %.2f\n", static_cast<double>(tailleExport) / mo, ratio);
    return concluant ? 0 : 1;
}
