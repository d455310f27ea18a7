// The import reader on hostile files, each read as the dialog reads a dropped file and under a
// memory measure: a text nested 100,000 elements deep (the reader's own gathering recursed once
// per element and overflowed the stack), one shared string of 8 MiB behind a blank shown by 100
// cells (trimmed once per cell, so copied per cell: 1.7 GB), a CSV line of 5 million fields, and a
// sheet of 16 million cells deflated to under a megabyte (kept as a map node per cell up to the
// bound: 1.3 GB). Each is read or refused with its reason, within its memory.
#include "classeurs_essai.h"
#include "support/attente.h"
#include "support/pic_memoire.h"

#include "plateforme/traductions.h"
#include "services/utils/cellule_classeur.h"
#include "services/utils/service_import.h"

#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace tests {
namespace {

constexpr qint64 mo = 1024 * 1024;

QByteArray imbrique(const QByteArray& texte, int profondeur)
{
    return QByteArray("<b>").repeated(profondeur) + texte + QByteArray("</b>").repeated(profondeur);
}

// A header "a" over 16,384 columns × 1,024 rows of "1": 16.8 million cells.
QByteArray seizeMillionsDeCellules()
{
    QByteArray feuille = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c></row>";
    const QByteArray ligne = "<row>" + QByteArray("<c><v>1</v></c>").repeated(LimitesClasseur::colonnesMax) + "</row>";
    feuille.reserve(feuille.size() + 1024 * ligne.size());
    for (int i = 0; i < 1024; ++i)
        feuille += ligne;
    return classeurALaMain(feuille);
}

TEST(LecteursHostilesTest, LuOuRefuseAvecSaRaisonDansSaMemoire)
{
    QTemporaryDir dossier;
    const auto debug = journalMuet();
    const auto selecteur = std::make_shared<SelecteurFichiersEssai>();
    const auto preferences = std::make_shared<QSettings>();
    const QByteArray huitMio(8 * mo, 'x');
    struct Cas {
        QString nom;
        std::function<QByteArray()> contenu;
        QString motif;                // empty: the file is read
        qint64 memoireMax;
        std::function<void(const ResultatParsingImport&)> verifier = {};
    };
    const QString imbriqueRefuse = QStringLiteral("import.texte_trop_imbrique");
    const QList<Cas> cas{
        {QStringLiteral("partagee_imbriquee.xlsx"),
         [] {
             return classeurALaMain("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>",
                                    "<si><t>" + imbrique("x", 100000) + "</t></si>");
         },
         traduire(imbriqueRefuse, {{"fichier", "partagee_imbriquee.xlsx"}, {"limite", 64}}), 64 * mo},
        {QStringLiteral("en_ligne_imbriquee.xlsx"),
         [] {
             return classeurALaMain("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + imbrique("x", 100000) +
                                    "</t></is></c></row>");
         },
         traduire(imbriqueRefuse, {{"fichier", "en_ligne_imbriquee.xlsx"}, {"limite", 64}}), 64 * mo},
        // Just within the bound: rich text of 64 levels is read whole.
        {QStringLiteral("riche.xlsx"),
         [] {
             return classeurALaMain("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row><row r=\"2\"><c r=\"A2\" t=\"inlineStr\">"
                                    "<is><r><t>" + imbrique("y", 61) + "</t></r></is></c></row>",
                                    "<si><t>" + imbrique("Nom", 63) + "</t></si>");
         },
         QString(), 64 * mo,
         [](const ResultatParsingImport& r) {
             EXPECT_EQ(r.colonnes, QStringList{"Nom"});
             ASSERT_EQ(r.lignes.size(), 1);
             EXPECT_EQ(r.lignes.at(0).valeur("Nom"), "y");
         }},
        {QStringLiteral("partagee_100_fois.xlsx"),
         [&huitMio] {
             QByteArray feuille = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Texte</t></is></c></row>";
             for (int ligne = 2; ligne <= 101; ++ligne)
                 feuille += QStringLiteral("<row r=\"%1\"><c r=\"A%1\" t=\"s\"><v>0</v></c></row>").arg(ligne).toUtf8();
             return classeurALaMain(feuille, "<si><t xml:space=\"preserve\"> " + huitMio + "</t></si>");
         },
         QString(), 160 * mo,
         [&huitMio](const ResultatParsingImport& r) {
             ASSERT_EQ(r.lignes.size(), 100);
             EXPECT_EQ(r.lignes.at(0).valeur("Texte"), QString::fromLatin1(huitMio));
             EXPECT_EQ(r.lignes.at(99).valeur("Texte").size(), huitMio.size());
         }},
        {QStringLiteral("large.csv"), [] { return QByteArray("a,").repeated(5 * mo) + "\n1\n"; },
         traduire("import.colonnes_trop_nombreuses", {{"fichier", "large.csv"}, {"limite", QLocale().toString(16384)}}),
         96 * mo},
        // One more field than the widest sheet refuses the line; as many are read.
        {QStringLiteral("16385.csv"), [] { return QByteArray("a,").repeated(16384) + "a\n"; },
         traduire("import.colonnes_trop_nombreuses", {{"fichier", "16385.csv"}, {"limite", QLocale().toString(16384)}}),
         64 * mo},
        {QStringLiteral("16384.csv"), [] { return QByteArray("a,").repeated(16383) + "a\n" + "1\n"; }, QString(), 64 * mo,
         [](const ResultatParsingImport& r) {
             EXPECT_EQ(r.colonnes.size(), 16384);
             ASSERT_EQ(r.lignes.size(), 1);
         }},
        {QStringLiteral("seize_millions.xlsx"), seizeMillionsDeCellules,
         traduire("import.feuille_trop_grande", {{"fichier", "seize_millions.xlsx"}, {"limite", QLocale().toString(8'000'000)}}),
         300 * mo},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom.toStdString());
        const QString chemin = dossier.filePath(c.nom);
        ecrireFichier(chemin, c.contenu());
        ServiceImport lecture(debug, selecteur, preferences);
        const qint64 avant = remettrePicMemoire();
        const std::optional<ResultatParsingImport> r =
            attendre(lecture.parserFichierDepuisChemin(chemin), std::chrono::seconds(120));
        const qint64 pic = champStatutProcessus("VmHWM") - avant;
        EXPECT_LT(pic, c.memoireMax + margeMemoireInstrumentation) << pic / mo << " Mo";
        if (c.motif.isEmpty()) {
            ASSERT_TRUE(r.has_value());
            c.verifier(*r);
        } else {
            EXPECT_FALSE(r.has_value());
            EXPECT_EQ(lecture.motifRefus().value_or(QString()), c.motif);
        }
    }
}

} // namespace
} // namespace tests
