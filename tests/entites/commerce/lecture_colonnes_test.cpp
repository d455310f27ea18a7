// The column readers shared by the catalogue, customer and order row maps.
#include "entites/lecture_valeurs.h"

#include <QDateTime>
#include <QStringList>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Wherever a value is expected to decide by itself, the default is set to the opposite of the
// expected result, so that falling back on the default by mistake can't pass unseen.
struct CasBooleen {
    const char* nom;
    QVariant valeur;
    bool defaut;
    bool attendu;
};

// Only null and reals fall back on the default. An integer is true only when it is 1, so 2 is
// false, and a text is true only for "1" or "true" in whatever case. Other texts, the empty one
// included, are false and do not use the default.
TEST(LectureColonnes, booleenShopSuitLaRegleDeLaBoutique)
{
    const CasBooleen cas[] = {
        {"null donne le défaut vrai", QVariant(), true, true},
        {"null donne le défaut faux", QVariant(), false, false},
        {"booléen gardé", QVariant(true), false, true},
        {"booléen faux gardé", QVariant(false), true, false},
        {"entier 1", QVariant(qint64(1)), false, true},
        {"entier 2 est faux", QVariant(qint64(2)), true, false},
        {"entier 0", QVariant(0), true, false},
        {"texte TRUE", QVariant(QStringLiteral("TRUE")), false, true},
        {"texte True", QVariant(QStringLiteral("True")), false, true},
        {"texte 1", QVariant(QStringLiteral("1")), false, true},
        {"texte oui est faux", QVariant(QStringLiteral("oui")), true, false},
        {"texte vide non nul est faux", QVariant(QStringLiteral("")), true, false},
        {"réel donne le défaut", QVariant(1.0), false, false},
        {"réel donne le défaut vrai", QVariant(0.0), true, true},
    };
    for (const auto& c : cas)
        EXPECT_EQ(lecture::booleenShop(c.valeur, c.defaut), c.attendu) << c.nom;
}

// This test is narrower than booleenShop() in one way and wider in another: the real 1.0 is
// accepted, but the boolean true and the text "1" are refused.
TEST(LectureColonnes, vautUnNAccepteQueLeNombreUn)
{
    EXPECT_TRUE(lecture::vautUn(QVariant(qint64(1))));
    EXPECT_TRUE(lecture::vautUn(QVariant(1.0)));
    EXPECT_FALSE(lecture::vautUn(QVariant(true)));
    EXPECT_FALSE(lecture::vautUn(QVariant(QStringLiteral("1"))));
    EXPECT_FALSE(lecture::vautUn(QVariant()));
    EXPECT_FALSE(lecture::vautUn(QVariant(2)));
}

// The two expectations are separate because the floating types are numbers without being integers.
// An integer type must satisfy both.
struct CasGenre {
    const char* nom;
    QVariant valeur;
    bool entier;
    bool nombre;
};

TEST(LectureColonnes, lesGenresNumeriquesSontReconnusQuelleQueSoitLaLargeur)
{
    // The C++ long types are distinct from qint64 and quint64 even where they have the same width,
    // so they carry their own QVariant type and must be recognised by name. They go through
    // fromValue() because QVariant has no constructor for them. Booleans, and texts or bytes
    // holding digits, are not numeric types here.
    const CasGenre cas[] = {
        {"short", QVariant::fromValue(short(-3)), true, true},
        {"ushort", QVariant::fromValue(ushort(3)), true, true},
        {"int", QVariant(3), true, true},
        {"uint", QVariant(3u), true, true},
        {"qint64", QVariant(qint64(3)), true, true},
        {"quint64", QVariant(quint64(3)), true, true},
        {"long", QVariant::fromValue(3L), true, true},
        {"ulong", QVariant::fromValue(3UL), true, true},
        {"float", QVariant(3.0f), false, true},
        {"double", QVariant(3.0), false, true},
        {"booléen", QVariant(true), false, false},
        {"texte", QVariant(QStringLiteral("3")), false, false},
        {"octets", QVariant(QByteArray("3")), false, false},
        {"nul", QVariant(), false, false},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(lecture::estTypeEntier(c.valeur), c.entier) << c.nom;
        EXPECT_EQ(lecture::estTypeNombre(c.valeur), c.nombre) << c.nom;
        // Every integer width reads through the lenient readers alike.
        if (c.entier) {
            EXPECT_EQ(lecture::entierStrict(c.valeur), c.valeur.toLongLong()) << c.nom;
            EXPECT_EQ(lecture::reelOptionnel(c.valeur), c.valeur.toDouble()) << c.nom;
        }
    }
}

// Readers accept nearby kinds when the meaning is clear: digits in a text under a number column,
// an integer under a real one, a number under a text one.
TEST(LectureColonnes, lesValeursDuBonGenreSontLuesAvecIndulgence)
{
    const Ligne ligne{
        {"entier", qint64(12)},
        {"entier_non_signe", QVariant(quint32(7))},
        {"entier_texte", QStringLiteral(" 42 ")},
        {"entier_vide", QStringLiteral("")},
        {"reel_entier", 12},
        {"reel_texte", QStringLiteral("3.5")},
        {"texte_nombre", 75001},
        {"texte_vide", QStringLiteral("")},
        {"nul", QVariant()},
    };
    EXPECT_EQ(lecture::colonneEntier(ligne, "entier"), 12);
    EXPECT_EQ(lecture::colonneEntier(ligne, "entier_non_signe"), 7);
    EXPECT_EQ(lecture::colonneEntier(ligne, "entier_texte"), 42);
    // An empty text under an integer column counts as no value, so the default given, 5, is used
    // as for a missing column.
    EXPECT_EQ(lecture::colonneEntier(ligne, "entier_vide", 5), 5);
    EXPECT_EQ(lecture::colonneEntier(ligne, "absent", 9), 9);
    EXPECT_EQ(lecture::colonneEntierOptionnel(ligne, "nul"), std::nullopt);
    EXPECT_DOUBLE_EQ(lecture::colonneReel(ligne, "reel_entier"), 12.0);
    EXPECT_DOUBLE_EQ(lecture::colonneReel(ligne, "reel_texte"), 3.5);
    EXPECT_DOUBLE_EQ(lecture::colonneReel(ligne, "absent", 1.0), 1.0);
    EXPECT_EQ(lecture::colonneTexte(ligne, "texte_nombre"), "75001");
    // Under a text column the empty text is a real value and is kept. Only null gives an absent
    // result.
    EXPECT_EQ(lecture::colonneTexteOptionnel(ligne, "texte_vide"), std::optional<QString>(""));
    EXPECT_EQ(lecture::colonneTexteOptionnel(ligne, "nul"), std::nullopt);
    EXPECT_EQ(lecture::colonneTexte(ligne, "absent"), "");
}

// When a value can't stand for the column's kind, the reader throws an error that tells the
// expected kind without quoting the value, since columns may hold private data.
TEST(LectureColonnes, uneValeurDUnAutreGenreEchoueSansMontrerLaValeur)
{
    const Ligne ligne{
        {"id", QStringLiteral("secret-abc")},
        {"montant", true},
        {"nom", QVariant(QVariantList{1, 2})},
        {"date", qint64(1700000000)},
        {"flag", true},
    };
    struct Cas {
        const char* nom;
        std::function<void()> lire;
        ErreurTypeValeur::Attendu attendu;
    };
    // The lambdas hold the row by reference and run later in this same function, while the row is
    // still alive. Two cases refuse a boolean, though QVariant itself could turn it into a number.
    // A missing required column is reported as an error of presence, not of type.
    const Cas cas[] = {
        {"texte sous un entier", [&] { lecture::colonneEntier(ligne, "id"); }, ErreurTypeValeur::Attendu::entier},
        {"booléen sous un entier", [&] { lecture::colonneEntier(ligne, "flag"); }, ErreurTypeValeur::Attendu::entier},
        {"booléen sous un réel", [&] { lecture::colonneReel(ligne, "montant"); }, ErreurTypeValeur::Attendu::reel},
        {"liste sous un texte", [&] { lecture::colonneTexte(ligne, "nom"); }, ErreurTypeValeur::Attendu::texte},
        {"nombre sous une date", [&] { lecture::colonneDate(ligne, "date"); }, ErreurTypeValeur::Attendu::date},
        {"colonne requise absente", [&] { lecture::colonneTexteRequis(ligne, "alias"); },
         ErreurTypeValeur::Attendu::presence},
    };
    for (const auto& c : cas) {
        try {
            c.lire();
            // This records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << c.nom << ": aucune erreur";
        } catch (const ErreurTypeValeur& e) {
            EXPECT_EQ(e.attendu(), c.attendu) << c.nom;
            EXPECT_FALSE(e.texte().contains("secret-abc")) << c.nom;
        }
    }
}

// Texts without a zone are read as local time, with either a T or a space in the middle, whereas a
// QDateTime in UTC stays in UTC. A text that can't be read gives no date and no error.
TEST(LectureColonnes, datesTextesValeursEtDatesZero)
{
    const QDateTime qdt(QDate(2024, 5, 6), QTime(7, 8, 9, 10), Qt::UTC);
    const Ligne ligne{
        {"iso", QStringLiteral("2024-05-06T07:08:09.010")},
        {"blanc", QStringLiteral("2024-05-06 07:08:09")},
        {"illisible", QStringLiteral("hier")},
        {"vide", QStringLiteral("")},
        {"qdatetime", qdt},
        {"zero", QStringLiteral("0000-00-00 00:00:00")},
    };
    EXPECT_EQ(lecture::colonneDate(ligne, "iso"), DateHeure::local(2024, 5, 6, 7, 8, 9, 10));
    EXPECT_EQ(lecture::colonneDate(ligne, "blanc"), DateHeure::local(2024, 5, 6, 7, 8, 9));
    EXPECT_EQ(lecture::colonneDate(ligne, "illisible"), std::nullopt);
    EXPECT_EQ(lecture::colonneDate(ligne, "vide"), std::nullopt);
    EXPECT_EQ(lecture::colonneDate(ligne, "qdatetime"), DateHeure::utc(2024, 5, 6, 7, 8, 9, 10));
    // Outside the places that say otherwise, the zero date is a moment long past.
    ASSERT_TRUE(lecture::colonneDate(ligne, "zero").has_value());
    // Only an upper bound on the year is fixed. The presence check just before it guards the
    // dereference.
    EXPECT_LT(lecture::colonneDate(ligne, "zero")->annee(), 1);

    // This reader never comes back empty: an unreadable text gives the current moment, which is
    // bounded here by an instant taken before the read and one taken after it.
    const DateHeure avant = DateHeure::maintenant();
    const DateHeure lue = lecture::colonneDateOuMaintenant(ligne, "illisible");
    EXPECT_FALSE(lue.estAvant(avant));
    EXPECT_FALSE(lue.estApres(DateHeure::maintenant()));

    EXPECT_TRUE(lecture::estDateZero(QStringLiteral("0000-00-00")));
    EXPECT_TRUE(lecture::estDateZero(QStringLiteral("0000-00-00 00:00:00")));
    // Empty month and day are not enough, since a year of 2000 means the text is not the zero
    // date. Null is not a zero date either.
    EXPECT_FALSE(lecture::estDateZero(QStringLiteral("2000-00-00")));
    EXPECT_FALSE(lecture::estDateZero(QVariant()));
}

// The text is the shortest one that reads back to the same double. That leaves 19.9 short but
// requires seventeen digits for 0.1 + 0.2. Whole values get ".0", and large ones have no digit
// grouping.
TEST(LectureColonnes, texteReelLePlusCourtAvecUnPoint)
{
    const std::pair<double, const char*> cas[] = {
        {20.0, "20.0"}, {19.9, "19.9"}, {0.1 + 0.2, "0.30000000000000004"}, {-3.0, "-3.0"}, {1234567.25, "1234567.25"},
    };
    for (const auto& [valeur, attendu] : cas)
        EXPECT_EQ(lecture::texteReel(valeur), attendu);
}

} // namespace

// A decimal text reads to the very double QString::toDouble gives, and is refused where it
// refuses it: the shop's plain form, the forms only Qt reads, and texts neither reads.
TEST(LectureColonnes, unDecimalEnTexteSeLitCommeQStringToDouble)
{
    // The list includes numbers that a simple digit-by-digit reading would get wrong.
    // 9007199254740993 is 2^53 + 1, which a double can't hold, so it must round as Qt rounds it,
    // and the longest texts have more digits than a 64-bit integer can store.
    const QStringList textes{
        QStringLiteral("12.500000"), QStringLiteral("0.1"), QStringLiteral("-0.000001"), QStringLiteral("-0"),
        QStringLiteral(" 3.5 "), QStringLiteral("007"), QStringLiteral("0.30000000000000004"),
        QStringLiteral("9007199254740993"), QStringLiteral("123456789012345678901234567890.5"),
        QStringLiteral("1234567890123456789012345678901234567890123.25"), QStringLiteral("1e3"),
        QStringLiteral("+2"), QStringLiteral(".5"), QStringLiteral("5."), QStringLiteral("1.2.3"),
        QStringLiteral("-"), QStringLiteral("--1"), QStringLiteral("1-"), QStringLiteral("abc"),
        QStringLiteral("1,5"), QStringLiteral("inf"), QStringLiteral("\u0661\u0662"), QStringLiteral(" ")};
    for (const QString& texte : textes) {
        bool ok = false;
        // Spaces are removed first, so " 3.5 " is expected to read as 3.5 and a lone space as
        // nothing.
        const double attendu = texte.trimmed().toDouble(&ok);
        const std::optional<double> lu = lecture::reelOptionnel(QVariant(texte));
        // A refused text must give an empty optional and not an exception. The check stops the
        // test at the first disagreement.
        ASSERT_EQ(lu.has_value(), ok && !texte.trimmed().isEmpty()) << qPrintable(texte);
        if (lu) {
            // Bytes are compared because == treats 0.0 and -0.0 as equal, so a lost sign on "-0"
            // would go unnoticed. It also shows a difference in the last bit.
            EXPECT_EQ(std::memcmp(&*lu, &attendu, sizeof(double)), 0) << qPrintable(texte);
        }
    }
}
