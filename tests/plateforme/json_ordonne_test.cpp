#include "plateforme/json_ordonne.h"
#include "plateforme/map_ordonnee.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

TEST(JsonOrdonne, GardeLOrdreDesClesEtLesTypes)
{
    Ligne interieur{{"z", 1}, {"a", QVariant::fromValue(nullptr)}};
    Ligne racine{{"zeta", QString("dernier alphabétiquement")},
                 {"alpha", QVariantList{qint64(1), 2.5, true, QVariant::fromValue(interieur), QVariantList{}}},
                 {"grand", qint64(9007199254740993)},
                 {"entierReel", 2.0},
                 {"vide", QVariant::fromValue(Ligne())},
                 {"absent", QVariant()}};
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
    EXPECT_EQ(ecrireJson(relu), json);
}

TEST(JsonOrdonne, EchappementDesChaines)
{
    const QString texte = QStringLiteral("guillemet \" barre \\ / ligne\n tab\t retour\r ctrl\x01\x1f é 😀");
    const QByteArray json = ecrireJson(texte);
    EXPECT_EQ(json, QByteArray(R"("guillemet \" barre \\ / ligne\n tab\t retour\r ctrl\u0001\u001f é 😀")"));
    EXPECT_EQ(lireJson(json).toString(), texte);

    // Escapes the writer never produces, read all the same.
    EXPECT_EQ(lireJson(R"("\u00e9\ud83d\ude00\/\b\f")").toString(), QStringLiteral("é😀/\b\f"));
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
    EXPECT_EQ(lireJson("-99999999999999999999").typeId(), QMetaType::Double);
    EXPECT_EQ(lireJson("-0").typeId(), QMetaType::LongLong);
}

TEST(JsonOrdonne, EntreesMalformees)
{
    const QByteArray profond = QByteArray(100000, '[') + QByteArray(100000, ']');
    const QByteArray cas[] = {
        "", "   ", "{", "[1,]", R"({"a":1,})", "{'a':1}", R"({"a" 1})", "{1:2}", "01", "1.", "-", "+1", ".5",
        "1e", R"("\x")", R"("abc)", "\"a\nb\"", R"("\u12")", "tru", "nul", "[1] 2", "[1 2]", profond,
    };
    for (const QByteArray& json : cas) {
        SCOPED_TRACE(json.left(40).toStdString());
        QString erreur;
        EXPECT_FALSE(lireJson(json, &erreur).isValid());
        EXPECT_FALSE(erreur.isEmpty());
    }
}

} // namespace
