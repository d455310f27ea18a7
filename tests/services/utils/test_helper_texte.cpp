/*
 * Table-driven checks of four text functions: slugs, shortening, meta text and HTML stripping. The
 * tests share no state; each walks its own rows of input and expected text. Expectations are
 * non-fatal, so one bad row, named by its trace, does not hide the next.
 */
#include "services/utils/helper_texte.h"

#include <gtest/gtest.h>

namespace {

struct Cas {
    QString entree;
    QString attendu;
};

TEST(HelperTexte, GenererSlug)
{
    // Unmapped letters vanish without leaving a hyphen: "Łódź" loses Ł and ź and gives "od". Each
    // run of blanks or punctuation gives one hyphen, with none kept at the ends.
    const std::vector<Cas> cas = {
        {"  Éléphant Rose & Cie  ", "elephant-rose-cie"},
        {"Crème brûlée – 50 %", "creme-brulee-50"},
        {"Ærø Straße", "aer-strasse"},
        {"---", ""},
        {"", ""},
        {"ŒUVRE Ñandú Ÿ", "oeuvre-nandu-y"},
        {"a\u00A0\tb\u2003c", "a-b-c"},
        {"déjà--vu  !!  -x-", "deja-vu-x"},
        {"Łódź 日本 2024", "od-2024"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.entree.toStdString());
        EXPECT_EQ(HelperTexte::genererSlug(c.entree), c.attendu);
    }
}

TEST(HelperTexte, Tronquer)
{
    struct CasTronquer {
        QString entree;
        int longueurMax;
        QString attendu;
    };
    const QString cent(100, QLatin1Char('x'));
    // At 12 the cut falls in "Bonjour le m" and goes back to the last space; at 10 it falls right
    // before a space, so "le" stays. With the only space far back, after "Un", the word itself is
    // cut.
    const std::vector<CasTronquer> cas = {
        {cent, 100, cent},
        {"Bonjour le monde", 12, "Bonjour le"},
        {"Bonjour le monde", 10, "Bonjour le"},
        {"Bonjour le monde", 16, "Bonjour le monde"},
        {"Un texte_sans_blanc", 12, "Un texte_san"},
        {"Bonjour le monde", 0, ""},
        {"Bonjour", -1, ""},
        // A character outside the BMP counts two units and is never cut in half.
        {QString::fromUtf8("abc😀def"), 4, "abc"},
        {QString::fromUtf8("abc😀def"), 5, QString::fromUtf8("abc😀")},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE((c.entree + QStringLiteral(" / ") + QString::number(c.longueurMax)).toStdString());
        const QString resultat = HelperTexte::tronquer(c.entree, c.longueurMax);
        EXPECT_EQ(resultat, c.attendu);
        EXPECT_LE(resultat.size(), std::max(c.longueurMax, 0));
    }
}

TEST(HelperTexte, NettoyerPourMeta)
{
    const QString trois_cents = QString(300, QLatin1Char('a'));
    // Named entities become blanks while numeric ones stay. Tags go before the 255 limit applies,
    // or the last row would lose three more letters.
    const std::vector<Cas> cas = {
        {"<p>Bonjour&nbsp;<b>monde</b></p>", "Bonjour monde"},
        {"Caf&eacute; &#233;t&eacute;", "Caf &#233;t"},
        {"  ligne 1\n\n<br/>ligne\t2  ", "ligne 1 ligne 2"},
        {"", ""},
        {trois_cents, trois_cents.left(255)},
        {QStringLiteral("<i>") + trois_cents + QStringLiteral("</i>"), trois_cents.left(255)},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.entree.left(60).toStdString());
        EXPECT_EQ(HelperTexte::nettoyerPourMeta(c.entree), c.attendu);
    }
}

TEST(HelperTexte, NettoyerHtml)
{
    // Unlike nettoyerPourMeta, entities stay as written.
    const std::vector<Cas> cas = {
        {"<p>a</p>\n<p>b</p>", "a b"},
        {"", ""},
        {"<div>  Prix&nbsp;: 5 &euro;</div>", "Prix&nbsp;: 5 &euro;"},
        {"sans balise", "sans balise"},
        {"<br><br>", ""},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.entree.toStdString());
        EXPECT_EQ(HelperTexte::nettoyerHtml(c.entree), c.attendu);
    }
}

} // namespace
