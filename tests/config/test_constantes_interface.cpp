/*
 * Checks the interface constants by their exact values: colours as 32-bit ARGB numbers, button
 * styles field by field, then the compacting of a style and the formatting of dates. The functions
 * are called directly and the tests share no state, so each can run alone. A button style is a
 * plain value made of three colours, a border width, an optional minimum size and a compact flag;
 * compacterBouton() takes one and returns a changed copy. The date test runs one table of inputs
 * through formaterDateSimple().
 */
#include "config/constantes_interface.h"

#include <gtest/gtest.h>

namespace {

TEST(ConstantesInterface, CouleursDepuisLeursValeursArgb)
{
    EXPECT_EQ(ConstantesInterface::couleurVertTransparence30().alpha(), 0x4D);
    // The top byte is the opacity: 0x4D is 77 of 255, about 30 %. In the same way 0x0D gives about
    // 5 %, 0x66 gives 40 % and 0x33 gives 20 %.
    EXPECT_EQ(ConstantesInterface::couleurVertTransparence30().rgba(), 0x4D4CAF50u);
    EXPECT_EQ(ConstantesInterface::couleurVertTransparence05().rgba(), 0x0D4CAF50u);
    EXPECT_EQ(ConstantesInterface::couleurBleuTransparence40().rgba(), 0x662196F3u);
    EXPECT_EQ(ConstantesInterface::couleurGrisFonce().rgba(), 0xFF616161u);
    // Two names for one colour: changing only one of them breaks this check.
    EXPECT_EQ(ConstantesInterface::couleurBleuMoyen(), ConstantesInterface::couleurBleuClair());
    EXPECT_EQ(ConstantesInterface::couleurVertMoyen(), ConstantesInterface::couleurVertClair());
    EXPECT_EQ(ConstantesInterface::couleurBlancTransparence20().rgba(), 0x33FFFFFFu);
}

TEST(ConstantesInterface, StylesDesBoutons)
{
    const StyleBoutonIcone premier = ConstantesInterface::styleBoutonAjout();
    const StyleBoutonIcone second = ConstantesInterface::styleBoutonAjout();
    // Two separate calls give equal styles, so the comparison is by content.
    EXPECT_EQ(premier, second);
    EXPECT_EQ(premier.couleurIcone.rgba(), 0xFF388E3Cu);
    EXPECT_EQ(premier.couleurFond.rgba(), 0xFFC8E6C9u);
    EXPECT_EQ(premier.couleurBordure.rgba(), 0x804CAF50u);
    EXPECT_EQ(premier.largeurBordure, 1);
    EXPECT_FALSE(premier.tailleMinimale.has_value());
    EXPECT_FALSE(premier.compact);

    EXPECT_EQ(ConstantesInterface::styleBoutonSuppression().couleurIcone.rgba(), 0xFFF44336u);
    EXPECT_EQ(ConstantesInterface::styleBoutonCaracteristiques().couleurFond.rgba(), 0xFFEAD1F0u);
    EXPECT_EQ(ConstantesInterface::styleBoutonGroupes().couleurBordure.rgba(), 0x80FF9800u);
    EXPECT_EQ(ConstantesInterface::styleBoutonDesactive().couleurIcone.rgba(), 0xFF9E9E9Eu);
}

TEST(ConstantesInterface, CompacterBoutonNeChangeQueLaTaille)
{
    const StyleBoutonIcone origine = ConstantesInterface::styleBoutonGroupes();
    const StyleBoutonIcone compact = ConstantesInterface::compacterBouton(origine);
    // An empty optional never equals a size, so this also checks that a minimum size has been set.
    EXPECT_EQ(compact.tailleMinimale, QSize(32, 32));
    EXPECT_TRUE(compact.compact);
    EXPECT_EQ(compact.couleurIcone, origine.couleurIcone);
    EXPECT_EQ(compact.couleurFond, origine.couleurFond);
    EXPECT_EQ(compact.couleurBordure, origine.couleurBordure);
    EXPECT_EQ(compact.largeurBordure, origine.largeurBordure);
    // The style passed in keeps its own flag: only the returned copy is compact.
    EXPECT_FALSE(origine.compact);
}

TEST(ConstantesInterface, FormaterDateSimple)
{
    struct Cas {
        QString entree;
        QString attendu;
    };
    // An offset is brought to UTC: 00:30 at +02:00 becomes 22:30 the day before, and 23:30 at
    // -0100 passes into the next year. Without an offset the time is kept. Missing parts become
    // zero, fractions of a second are dropped, and a text that is not recognised comes back
    // unchanged. Month 13 of 2024 is January 2025; 30 February 2024, a leap year, is 1 March. In
    // the zero date, month 0 steps back to December of year -1 and day 0 to 30 November.
    const std::vector<Cas> cas = {
        {"2024-03-05T07:08:09.123", "2024-03-05 07:08:09"},
        {"2024-03-05 07:08:09", "2024-03-05 07:08:09"},
        {"2024-03-05", "2024-03-05 00:00:00"},
        {"2024-03-05T07:08", "2024-03-05 07:08:00"},
        {"2024-03-05T07:08:09.123456Z", "2024-03-05 07:08:09"},
        {"2024-03-05T00:30:00+02:00", "2024-03-04 22:30:00"},
        {"2024-12-31T23:30:00-0100", "2025-01-01 00:30:00"},
        {"pas une date", "pas une date"},
        {"", ""},
        {"2024-03-05T07Z", "2024-03-05 07:00:00"},
        {"2024-03-05 07:08:09 Z", "2024-03-05 07:08:09"},
        // The shop's dates: fields out of range carry over, the zero date is a moment long past.
        {"2024-13-05", "2025-01-05 00:00:00"},
        {"2024-02-30 10:00:00", "2024-03-01 10:00:00"},
        {"2024-03-05T25:00:00", "2024-03-06 01:00:00"},
        {"0000-00-00 00:00:00", "-1-11-30 00:00:00"},
        {"05/03/2024", "05/03/2024"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.entree.toStdString());
        EXPECT_EQ(ConstantesInterface::formaterDateSimple(c.entree), c.attendu);
    }
}

} // namespace
