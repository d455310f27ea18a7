// The lenient readers every importer shares, the digit check of codes, the phone clean-up and
// the error text a failed row shows: tables of the values a mapped row may hold.
#include "plateforme/date_heure.h"
#include "services/utils/helper_import_entites.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace tests {
namespace {

using H = HelperImportEntites;

// Holds n as a 64-bit integer, where QVariant(12) would hold an int. The held type matters to the
// readers: v(1) reads as true, QVariant(1.0) as nothing.
QVariant v(qint64 n) { return QVariant(n); }

// A value that cannot be read gives nullopt instead of an error or a zero, so a caller can tell
// "0" from "unreadable".
TEST(LectureValeursImport, NombresEntiers)
{
    // The outer optional separates a column the row lacks from one holding an invalid QVariant;
    // both read as nothing. A double loses its fraction, but the text "4.2" is refused whole, not
    // cut to 4.
    const struct {
        std::optional<QVariant> valeur;
        std::optional<qint64> attendu;
    } cas[] = {
        {v(12), 12},
        {QVariant(-7.9), -7},           // toward zero
        {QVariant(7.9), 7},
        {QVariant(QStringLiteral("42")), 42},
        {QVariant(QStringLiteral("4.2")), std::nullopt},
        {QVariant(QStringLiteral("abc")), std::nullopt},
        {QVariant(true), std::nullopt},
        {QVariant(QDateTime::currentDateTime()), std::nullopt},
        {std::nullopt, std::nullopt},
        {QVariant(), std::nullopt},
    };
    for (const auto& c : cas)
        EXPECT_EQ(H::_parseInt(c.valeur), c.attendu) << (c.valeur ? c.valeur->toString().toStdString() : "absent");
}

TEST(LectureValeursImport, NombresDecimauxEtBooleens)
{
    // 3.0, 2.5 and 12.5 are exact in binary, so plain equality is enough. The comma of "12,5" is
    // taken as the decimal separator.
    EXPECT_EQ(H::_parseDouble(v(3)), 3.0);
    EXPECT_EQ(H::_parseDouble(QVariant(2.5)), 2.5);
    EXPECT_EQ(H::_parseDouble(QVariant(QStringLiteral("12,5"))), 12.5);
    EXPECT_EQ(H::_parseDouble(QVariant(QStringLiteral("douze"))), std::nullopt);
    EXPECT_EQ(H::_parseDouble(QVariant(true)), std::nullopt);

    // Among integers just 1 is true: 2 gives false, not nullopt. Texts are compared without regard
    // to case, and an empty text gives false while an absent value stays unknown.
    const struct {
        std::optional<QVariant> valeur;
        std::optional<bool> attendu;
    } cas[] = {
        {QVariant(true), true},         {QVariant(false), false},
        {v(1), true},                   {v(2), false},
        {v(0), false},                  {QVariant(1.0), std::nullopt},
        {QVariant(QStringLiteral("OUI")), true}, {QVariant(QStringLiteral("yes")), true},
        {QVariant(QStringLiteral("True")), true}, {QVariant(QStringLiteral("non")), false},
        {QVariant(QStringLiteral("")), false},    {std::nullopt, std::nullopt},
        {QVariant(QDateTime::currentDateTime()), std::nullopt},
    };
    for (const auto& c : cas)
        EXPECT_EQ(H::_parseBool(c.valeur), c.attendu) << (c.valeur ? c.valeur->toString().toStdString() : "absent");
}

// Dates come as a QDateTime or as ISO-like text, with or without a time; a text without one means
// local midnight.
TEST(LectureValeursImport, Dates)
{
    const QDateTime dt(QDate(2025, 3, 14), QTime(10, 22));
    EXPECT_EQ(H::_parseDate(QVariant(dt)), DateHeure::depuisQDateTime(dt));
    EXPECT_EQ(H::_parseDate(QVariant(QStringLiteral("2025-03-14"))), DateHeure::local(2025, 3, 14));
    EXPECT_EQ(H::_parseDate(QVariant(QStringLiteral("2025-03-14 10:22:00"))), DateHeure::local(2025, 3, 14, 10, 22));
    EXPECT_EQ(H::_parseDate(QVariant(QStringLiteral("demain"))), std::nullopt);
    EXPECT_EQ(H::_parseDate(QVariant(QStringLiteral(""))), std::nullopt);
    // The digits of a date held as a number are not read as a date.
    EXPECT_EQ(H::_parseDate(v(20250314)), std::nullopt);
}

// nullopt stands both for "no value" and for "refused", so the result alone does not tell them
// apart.
TEST(LectureValeursImport, ChiffresUniquement)
{
    EXPECT_EQ(ChampsNumeriques::validerChiffresUniquement(std::nullopt), std::nullopt);
    // Qt treats a null and an empty QString as equal, so this only requires an empty text to come
    // back as a value and not as a refusal.
    EXPECT_EQ(ChampsNumeriques::validerChiffresUniquement(QString()), QString());
    // Outer spaces are trimmed before the check, whereas the inner space of "12 34" refuses the
    // code.
    EXPECT_EQ(ChampsNumeriques::validerChiffresUniquement(QStringLiteral(" 3760001 ")), QStringLiteral("3760001"));
    EXPECT_EQ(ChampsNumeriques::validerChiffresUniquement(QStringLiteral("12 34")), std::nullopt);
    EXPECT_EQ(ChampsNumeriques::validerChiffresUniquement(QStringLiteral("12a")), std::nullopt);
    // Digits of other scripts are not the shop's digits.
    EXPECT_EQ(ChampsNumeriques::validerChiffresUniquement(QStringLiteral("١٢")), std::nullopt);
}

// The function returns the cleaned text and whether cleaning altered more than the outer spaces.
TEST(LectureValeursImport, Telephones)
{
    // "+33 1.23" is traced so: the leading "+" becomes "00", the space and the dot go, leaving
    // "0033123". "abc" keeps no character, which gives nullopt yet counts as a change.
    const struct {
        std::optional<QString> texte;
        std::optional<QString> nettoye;
        bool change;
    } cas[] = {
        {QStringLiteral("+33 1.23"), QStringLiteral("0033123"), true},
        {QStringLiteral("0123456789"), QStringLiteral("0123456789"), false},
        {QStringLiteral(" 0123 "), QStringLiteral("0123"), false},  // only trimmed: no change
        {QStringLiteral("01+23"), QStringLiteral("0123"), true},    // a "+" inside is dropped
        {QStringLiteral("abc"), std::nullopt, true},
        {QString(), QString(), false},
        {std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cas) {
        const auto [nettoye, change] = ChampsTelephone::nettoyerTelephone(c.texte);
        EXPECT_EQ(nettoye, c.nettoye) << c.texte.value_or("absent").toStdString();
        EXPECT_EQ(change, c.change) << c.texte.value_or("absent").toStdString();
    }
}

// Three forms are reduced to the part a user can read: a message element, a text prefixed with
// ApiException, and a text left whole.
TEST(LectureValeursImport, MessageDErreurDeLaBoutique)
{
    // The first message element wins, out of its CDATA and trimmed, and the code 85 is dropped.
    // "ReseauException: délai" keeps its prefix, so a colon alone does not cause a cut.
    const struct {
        QString texte;
        QString attendu;
    } cas[] = {
        {QStringLiteral("Erreur API (HTTP 400) : <?xml?><prestashop><errors><error><code><![CDATA[85]]></code>"
                        "<message><![CDATA[ Validation error: \"name\" is invalid\n]]></message></error></errors></prestashop>"),
         QStringLiteral("Validation error: \"name\" is invalid")},
        {QStringLiteral("HTTP 500 : <message> Erreur interne </message><message>seconde</message>"),
         QStringLiteral("Erreur interne")},
        {QStringLiteral("ApiException [500]: la boutique refuse"), QStringLiteral("la boutique refuse")},
        // The first ":" as the first or the last character: the whole text.
        {QStringLiteral(":ApiException"), QStringLiteral(":ApiException")},
        {QStringLiteral("ApiException:"), QStringLiteral("ApiException:")},
        {QStringLiteral("ReseauException: délai"), QStringLiteral("ReseauException: délai")},
    };
    for (const auto& c : cas)
        EXPECT_EQ(HelperErreurApi::extraireMessageErreur(c.texte), c.attendu) << c.texte.toStdString();
}

TEST(LectureValeursImport, ResultatDUneLigne)
{
    EXPECT_TRUE(ResultatImportLigne::reussi().succes);
    EXPECT_FALSE(ResultatImportLigne::reussi().aDesAvertissements());
    // An empty warning counts as no warning, so a caller may pass its collected text without
    // testing it first.
    EXPECT_FALSE(ResultatImportLigne::succesAvecAvertissement(QString()).aDesAvertissements());
    EXPECT_TRUE(ResultatImportLigne::succesAvecAvertissement(QStringLiteral("x")).aDesAvertissements());
    EXPECT_FALSE(ResultatImportLigne::echec().succes);
    // Without an argument the error is absent, which differs from an empty text.
    EXPECT_EQ(ResultatImportLigne::echec().erreur, std::nullopt);
}

} // namespace
} // namespace tests
