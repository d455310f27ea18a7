// The raw rows of the product list read: values kept whole across the storage's blocks, and
// the typed readers giving what the QVariant converters give for the same text.
#include "donnees/workers/mysql/helper_worker_mysql.h"
#include "donnees/workers/mysql/lignes_brutes_mysql.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

// Builds a set of one row and one column, so the tests read their value at (0, 0). No value goes
// through ajouterNul, while an empty text goes through ajouterValeur with size 0: the readers can
// then tell the two apart.
LignesBrutesMysql ligneUniqueBrute(const std::optional<std::string>& valeur)
{
    LignesBrutesMysql lignes(QStringList{QStringLiteral("v")});
    if (valeur)
        lignes.ajouterValeur(valeur->data(), valeur->size());
    else
        lignes.ajouterNul();
    return lignes;
}

} // namespace

TEST(LignesBrutesMysql, ChaqueValeurSeRelitEntiereDUnBlocALAutre)
{
    // Rows of uneven lengths, NULLs anywhere in them and one value larger than a block: rows
    // cut by the end of a block move whole to the next one.
    LignesBrutesMysql lignes(QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // Row after row in one flat list: the value of row i, column c sits at i * 3 + c.
    std::vector<std::optional<std::string>> attendues;
    for (int i = 0; i < 3000; ++i) {
        for (int c = 0; c < 3; ++c) {
            std::optional<std::string> valeur;
            // A cell is NULL when i + c is a multiple of 7, so the NULL moves across columns: row
            // 0 column 0, row 5 column 2, row 6 column 1. Lengths run from 0 to 399; row 0 column
            // 1 holds 101 times 'b'.
            if ((i + c) % 7 != 0)
                valeur = std::string(static_cast<std::size_t>((i * 37 + c * 101) % 400), static_cast<char>('a' + (i + c) % 26));
            // The large value lands in the middle of a row, after column 0 was already added, so
            // the start of the row has to stay readable with it.
            if (i == 1500 && c == 1)
                valeur = std::string(300 * 1024, 'z');
            if (valeur)
                lignes.ajouterValeur(valeur->data(), valeur->size());
            else
                lignes.ajouterNul();
            attendues.push_back(valeur);
        }
    }
    // The size counts rows: 9000 values over three columns.
    ASSERT_EQ(lignes.taille(), 3000);
    for (int i = 0; i < 3000; ++i) {
        for (int c = 0; c < 3; ++c) {
            const std::optional<std::string>& attendue = attendues[static_cast<std::size_t>(i * 3 + c)];
            ASSERT_EQ(lignes.estNul(i, c), !attendue) << i << ' ' << c;
            if (attendue)
                ASSERT_EQ(lignes.texte(i, c), QString::fromStdString(*attendue)) << i << ' ' << c;
        }
    }
    // An unknown name gives -1, and reading column -1 gives no value, so a missing column reads
    // like a NULL.
    EXPECT_EQ(lignes.indice(QStringLiteral("b")), 1);
    EXPECT_EQ(lignes.indice(QStringLiteral("absente")), -1);
    EXPECT_FALSE(lignes.texte(0, -1).has_value());
}

TEST(LignesBrutesMysql, LesLecteursDonnentCeQueDonnentLesConvertisseurs)
{
    // The expected results come from the converters themselves: the test holds the two in
    // agreement and fixes no result of its own.
    const std::vector<std::optional<std::string>> textes{
        std::nullopt, "", "0", "42", " 42 ", "+7", "-3", "4294967295", "-9223372036854775808", "12.5",
        "123456.789012", "-0.500000", "0.000001", "1e3", "abc", "1 2", "Tasse émaillée ☕ 𝄞"};
    for (const std::optional<std::string>& texte : textes) {
        SCOPED_TRACE(texte.value_or("NULL"));
        const LignesBrutesMysql lignes = ligneUniqueBrute(texte);
        // NULL becomes an invalid QVariant, the empty text a valid one.
        const QVariant valeur = texte ? QVariant(QString::fromStdString(*texte)) : QVariant();
        EXPECT_EQ(lignes.entier(0, 0), HelperWorkerMysql::convertirVersInt(valeur));
        EXPECT_EQ(lignes.reel(0, 0), HelperWorkerMysql::convertirVersDouble(valeur));
        EXPECT_EQ(lignes.texte(0, 0), HelperWorkerMysql::convertirBlobVersString(valeur));
    }
}

TEST(LignesBrutesMysql, LesDatesSansJourValideOuAvant1901NeSontPasDesDates)
{
    // Fractions of a second are cut to milliseconds: .123456 gives 123.
    const struct {
        std::optional<std::string> texte;
        std::optional<DateHeure> attendue;
    } cas[] = {
        {"2024-03-14 10:22:33", DateHeure::local(2024, 3, 14, 10, 22, 33)},
        {"2024-03-14 10:22:33.123456", DateHeure::local(2024, 3, 14, 10, 22, 33, 123)},
        {"2024-05-06", DateHeure::local(2024, 5, 6)},
        {"1901-01-01 00:00:00", DateHeure::local(1901, 1, 1)},
        {"0000-00-00 00:00:00", std::nullopt},
        {"0000-00-00", std::nullopt},
        {"2024-05-00", std::nullopt},
        {"2024-02-30 00:00:00", std::nullopt},
        {"1900-12-31 23:59:59", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.texte.value_or("NULL"));
        EXPECT_EQ(ligneUniqueBrute(c.texte).date(0, 0), c.attendue);
    }
}
