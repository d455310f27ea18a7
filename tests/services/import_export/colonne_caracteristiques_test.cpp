// The features column read as the product import reads it: escaped separators give names and
// values back whole; an item that can only be pieces of several (a bare ":" or "," of a name
// or value) leaves the whole column unread rather than features made of its pieces.
#include "services/utils/colonne_caracteristiques.h"

#include "entites/declinaison_produit.h"

#include <gtest/gtest.h>

namespace tests {
namespace {

QStringList textes(const ColonneCaracteristiques::Lecture& lecture)
{
    QStringList t;
    for (const ColonneCaracteristiques::Element& e : lecture.elements)
        t.append(e.nom + u'|' + e.valeur + u'|' + QString::number(e.position) + (e.personnalisee ? "|1" : ""));
    return t;
}

TEST(ColonneCaracteristiquesTest, LectureDesElements)
{
    struct Cas {
        const char* colonne;
        QStringList elements;
        std::optional<QString> illisible;
    };
    const QList<Cas> cas{
        {"Matière:Grès:1, Couleur : Bleu :2", {"Matière|Grès|1", "Couleur|Bleu|2"}, std::nullopt},
        {"Couleur:Bleu\\, nuit:1,Format l\\:h:16\\:9:2", {"Couleur|Bleu, nuit|1", "Format l:h|16:9|2"}, std::nullopt},
        // A "\" before anything else is itself; "\\" is one.
        {"Chemin:C\\:\\\\dos\\sier:3", {"Chemin|C:\\dos\\sier|3"}, std::nullopt},
        // A custom value; a name alone, an empty value and empty items are left out.
        {"Gravure:Paul:4:1,Seul,Vide:,,", {"Gravure|Paul|4|1"}, std::nullopt},
        {"Couleur:Bleu:", {"Couleur|Bleu|0"}, std::nullopt},
        // A ":" of a value written bare: its position is no number.
        {"Matière:Grès:1,Format:16:9 large:2", {}, QStringLiteral("Format:16:9 large:2")},
        {"Taille:L:XL:3:1", {}, QStringLiteral("Taille:L:XL:3:1")},
        {"Gravure:Paul:4:oui", {}, QStringLiteral("Gravure:Paul:4:oui")},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.colonne);
        const ColonneCaracteristiques::Lecture lecture = ColonneCaracteristiques::lire(QString::fromUtf8(c.colonne));
        EXPECT_EQ(textes(lecture), c.elements);
        EXPECT_EQ(lecture.illisible, c.illisible);
    }
}

TEST(ColonneCaracteristiquesTest, CeQuiEstEcritSeRelitPareil)
{
    const QList<CaracteristiqueProduit> caracteristiques{{1, QStringLiteral("Couleur"), 5, QStringLiteral("Bleu, nuit")},
                                                        {2, QStringLiteral("Format l:h"), 6, QStringLiteral("16:9")},
                                                        {3, QStringLiteral("Chemin\\"), 7, QStringLiteral("\\, :")}};
    const QString colonne = ColonneCaracteristiques::ecrire(caracteristiques);
    EXPECT_EQ(colonne, "Couleur:Bleu\\, nuit:1,Format l\\:h:16\\:9:2,Chemin\\\\:\\\\\\, \\::3");
    EXPECT_EQ(textes(ColonneCaracteristiques::lire(colonne)),
              (QStringList{"Couleur|Bleu, nuit|1", "Format l:h|16:9|2", "Chemin\\|\\, :|3"}));
}

} // namespace
} // namespace tests
