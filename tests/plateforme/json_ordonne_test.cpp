/*
 * Checks the JSON writer ecrireJson and the reader lireJson against each other: a Ligne, an object
 * that keeps its keys in order, must become text in that order and read back with the same keys,
 * values and types. The tests compare the writer's exact bytes, then look at the type of what the
 * reader returns. Others cover repeated keys, escapes, indentation, numbers with no JSON form and
 * malformed text, for which the reader returns an invalid QVariant and fills the error string.
 */
#include "plateforme/json_ordonne.h"
#include "plateforme/map_ordonnee.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

TEST(JsonOrdonne, GardeLOrdreDesClesEtLesTypes)
{
    Ligne interieur{{"z", 1}, {"a", QVariant::fromValue(nullptr)}};
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold: a detour through
    // double would turn it into 9007199254740992.
    Ligne racine{{"zeta", QString("dernier alphabétiquement")},
                 {"alpha", QVariantList{qint64(1), 2.5, true, QVariant::fromValue(interieur), QVariantList{}}},
                 {"grand", qint64(9007199254740993)},
                 {"entierReel", 2.0},
                 {"vide", QVariant::fromValue(Ligne())},
                 {"absent", QVariant()}};
    // The real 2.0 keeps its fraction in the text. Written as 2 it would read back as LongLong and
    // fail the type check on entierReel.
    const QByteArray attendu =
        R"({"zeta":"dernier alphabétiquement","alpha":[1,2.5,true,{"z":1,"a":null},[]],)"
        R"("grand":9007199254740993,"entierReel":2.0,"vide":{},"absent":null})";
    const QByteArray json = ecrireJson(QVariant::fromValue(racine));
    EXPECT_EQ(json, attendu);

    QString erreur;
    const QVariant relu = lireJson(json, &erreur);
    ASSERT_TRUE(relu.isValid()) << erreur.toStdString();
    ASSERT_EQ(relu.typeId(), qMetaTypeId<Ligne>());
    const Ligne ligne = relu.value<Ligne>();
    EXPECT_EQ(ligne.cles(), (QList<QString>{"zeta", "alpha", "grand", "entierReel", "vide", "absent"}));
    EXPECT_EQ(ligne.valeur("grand").typeId(), QMetaType::LongLong);
    EXPECT_EQ(ligne.valeur("grand").toLongLong(), 9007199254740993);
    EXPECT_EQ(ligne.valeur("entierReel").typeId(), QMetaType::Double);
    EXPECT_EQ(ligne.valeur("absent").typeId(), QMetaType::Nullptr);
    const QVariantList liste = ligne.valeur("alpha").toList();
    EXPECT_EQ(liste[0].typeId(), QMetaType::LongLong);
    EXPECT_EQ(liste[1].typeId(), QMetaType::Double);
    EXPECT_EQ(liste[2].typeId(), QMetaType::Bool);
    EXPECT_EQ(liste[3].value<Ligne>().cles(), (QList<QString>{"z", "a"}));
    // A second write must give the same bytes, which also covers values not examined above, such
    // as the empty object.
    EXPECT_EQ(ecrireJson(relu), json);
}

// The items of an answer repeat their keys: each object still answers with its own keys and
// values, whether it repeats the members of the one before, differs by one key or by their
// order, gives a key twice or writes one with an escape.
TEST(JsonOrdonne, ObjetsQuiRepetentLeursCles)
{
    const auto objet = [](const QStringList& cles, int valeur) {
        QStringList membres;
        for (qsizetype i = 0; i < cles.size(); ++i)
            membres.append(QStringLiteral("\"%1\":%2").arg(cles[i]).arg(valeur * 100 + i));
        return QLatin1Char('{') + membres.join(u',') + QLatin1Char('}');
    };
    const QStringList dix{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    QStringList autreCle = dix;
    autreCle[9] = "k";
    QStringList autreOrdre = dix;
    std::swap(autreOrdre[0], autreOrdre[1]);
    QStringList doublon = dix;
    doublon[9] = "a";
    QStringList echappee = dix;
    echappee[2] = "\\u0063";
    // dix returns between and after the variants, so a reader that reuses the keys of the previous
    // object is tested both when it leaves them and when it goes back.
    const QList<QStringList> objets{dix, dix, autreCle, dix, autreOrdre, doublon, echappee, dix};
    QStringList elements;
    for (qsizetype n = 0; n < objets.size(); ++n)
        elements.append(objet(objets[n], int(n)));

    QString erreur;
    const QVariantList lus = lireJson(('[' + elements.join(u',') + ']').toUtf8(), &erreur).toList();
    ASSERT_EQ(lus.size(), objets.size()) << erreur.toStdString();
    for (qsizetype n = 0; n < objets.size(); ++n) {
        SCOPED_TRACE(n);
        const Ligne ligne = lus[n].value<Ligne>();
        QStringList cles = objets[n];
        if (n == 5)
            cles.removeLast(); // "a" again: its first place, its last value
        if (n == 6)
            cles[2] = "c";
        EXPECT_EQ(ligne.cles(), cles);
        for (qsizetype i = 0; i < cles.size(); ++i)
            EXPECT_EQ(ligne.valeur(cles[i]).toLongLong(), n * 100 + (n == 5 && i == 0 ? 9 : i)) << cles[i].toStdString();
        // k belongs to object 2 alone, which lost j in exchange, so a key carried over from a
        // neighbour would be found here.
        EXPECT_FALSE(ligne.contient(n == 2 ? "j" : "k"));
    }
}

TEST(JsonOrdonne, EchappementDesChaines)
{
    const QString texte = QStringLiteral("guillemet \" barre \\ / ligne\n tab\t retour\r ctrl\x01\x1f é 😀");
    const QByteArray json = ecrireJson(texte);
    EXPECT_EQ(json, QByteArray(R"("guillemet \" barre \\ / ligne\n tab\t retour\r ctrl\u0001\u001f é 😀")"));
    EXPECT_EQ(lireJson(json).toString(), texte);

    // Escapes the writer never produces, read all the same.
    EXPECT_EQ(lireJson(R"("\u00e9\ud83d\ude00\/\b\f")").toString(), QStringLiteral("é😀/\b\f"));
    // A high surrogate with no low one after it is read as the replacement character, not refused.
    EXPECT_EQ(lireJson(R"("\ud83d")").toString(), QStringLiteral("\uFFFD"));
    EXPECT_EQ(lireJson("\xEF\xBB\xBF" R"({"a":1})").value<Ligne>().valeur("a").toLongLong(), 1);
}

TEST(JsonOrdonne, Indentation)
{
    const Ligne ligne{{"b", QVariantList{1, 2}}, {"a", QVariant::fromValue(Ligne{{"c", QVariantList{}}})}};
    EXPECT_EQ(ecrireJson(QVariant::fromValue(ligne), true), QByteArray("{\n"
                                                                       "  \"b\": [\n"
                                                                       "    1,\n"
                                                                       "    2\n"
                                                                       "  ],\n"
                                                                       "  \"a\": {\n"
                                                                       "    \"c\": []\n"
                                                                       "  }\n"
                                                                       "}"));
}

TEST(JsonOrdonne, NombresSansFormeJsonDeviennentNull)
{
    EXPECT_EQ(ecrireJson(std::nan("")), "null");
    EXPECT_EQ(ecrireJson(INFINITY), "null");
    EXPECT_EQ(ecrireJson(1e20), "1e+20");
    EXPECT_EQ(lireJson("1e+20").typeId(), QMetaType::Double);
    // This is below the 64-bit minimum of about -9.2e18, so it is read as a double. -0 has neither
    // fraction nor exponent, so it stays an integer and loses its sign.
    EXPECT_EQ(lireJson("-99999999999999999999").typeId(), QMetaType::Double);
    EXPECT_EQ(lireJson("-0").typeId(), QMetaType::LongLong);
}

TEST(JsonOrdonne, EntreesMalformees)
{
    // The brackets match, so the reader has to refuse this text for its depth; recursion to 100000
    // levels could exhaust the stack.
    const QByteArray profond = QByteArray(100000, '[') + QByteArray(100000, ']');
    const QByteArray cas[] = {
        "", "   ", "{", "[1,]", R"({"a":1,})", "{'a':1}", R"({"a" 1})", "{1:2}", "01", "1.", "-", "+1", ".5",
        "1e", R"("\x")", R"("abc)", "\"a\nb\"", R"("\u12")", "tru", "nul", "[1] 2", "[1 2]", profond,
    };
    for (const QByteArray& json : cas) {
        // Cut to 40 bytes because profond alone would put 200000 in the trace.
        SCOPED_TRACE(json.left(40).toStdString());
        QString erreur;
        EXPECT_FALSE(lireJson(json, &erreur).isValid());
        EXPECT_FALSE(erreur.isEmpty());
    }
}

} // namespace
